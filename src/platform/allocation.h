// The one allocation helper of the core: returns null instead of throwing, and has a
// test hook that makes the k-th allocation from now fail, so that every out-of-memory
// path of the system can be reached in a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mirokel {

// Allocates `bytes` bytes filled with zero; null on failure (or when the hook says so).
void* allocateZeroed(std::size_t bytes);

// Allocates `bytes` bytes left as they are, with the same hook and counts; null on failure.
void* allocateUninitialized(std::size_t bytes);

// Releases memory from allocateZeroed or allocateUninitialized; accepts null.
void releaseMemory(void* block);

// Zero-filled array of `count` elements of a trivially constructible type; null on failure.
template <class T>
T* allocateArray(std::size_t count)
{
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(allocateZeroed(count * sizeof(T)));
}

// While one is alive on a thread, large blocks released on that thread are kept and
// handed out again for requests of about their size (zero-filled where asked), instead of
// going back to the system and coming back as fresh pages: a simulation allocates the
// same working storage for every series. Each request still passes the failure hook and
// the counts see kept blocks as released. The last scope of a thread frees what it kept.
// What is kept follows the sizes in use rather than every size seen: a request that no
// kept block serves gives back the kept blocks smaller than it, and a block kept through
// a whole round of work without being handed out is given back at the round's end.
class BlockReuseScope {
public:
    BlockReuseScope();
    ~BlockReuseScope();
    BlockReuseScope(const BlockReuseScope&) = delete;
    BlockReuseScope& operator=(const BlockReuseScope&) = delete;

    // Ends a round of work on the calling thread (a simulation's series): the blocks kept
    // since the end of the round before, and not handed out in this one, are given back.
    static void endRound();
};

// Bytes of the blocks a reuse scope of the calling thread keeps for reuse.
std::size_t keptReuseBytes();

// Releases a block of the helper when it goes out of scope, also when an exception passes.
struct MemoryReleaser {
    void operator()(void* block) const { releaseMemory(block); }
};
template <class T>
using OwnedArray = std::unique_ptr<T[], MemoryReleaser>;

// Test hook: the k-th allocation from now fails (k = 1 is the next one); k = 0 disables.
void failAllocationAt(std::int64_t k);

// Test hook: the k-th allocation from now and every later one fail, until disabled with
// failAllocationAt(0).
void failAllocationsFrom(std::int64_t k);

// Number of allocations the hook has made fail since start.
std::int64_t allocationFailures();

// Counts an allocation attempt made elsewhere (a test's replacement of operator new) and
// tells whether the hook makes it fail.
bool hookRefusesAllocation();

// While one is alive on a thread, the hook lets that thread's attempts through: for the
// recorders of a headless window, which observe a test and must not fail inside it.
class AllocationHookPause {
public:
    AllocationHookPause();
    ~AllocationHookPause();
    AllocationHookPause(const AllocationHookPause&) = delete;
    AllocationHookPause& operator=(const AllocationHookPause&) = delete;
};

// The memory the process may use at most: the machine's physical memory, or less when a
// resource limit (address space, data) says so.
std::uint64_t usableMemoryBytes();

// Number of allocations attempted since start (failed ones included).
std::int64_t allocationAttempts();

// Number of blocks allocated and not yet released.
std::int64_t liveAllocations();

} // namespace mirokel
