// Allocation with a failure hook. Worker threads allocate too, so the counts are kept in
// per-thread shards (a shared counter bounced between cores on every allocation of a
// simulation) and summed when read; the hook itself is one shared word that stays
// read-only until a test arms it.
#include "platform/allocation.h"

#include <malloc.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

namespace mirokel {
namespace {

struct alignas(64) Counts {
    std::atomic<std::int64_t> attempts{0};
    std::atomic<std::int64_t> live{0}; // may go negative where blocks of other threads are released
};

constexpr std::size_t shardCount = 64;
std::array<Counts, shardCount> shards;
std::atomic<std::size_t> nextShard{0};

// Attempts left before the failing one, counting it; 0 when the hook is not armed, −1
// when every attempt fails.
std::atomic<std::int64_t> attemptsToFailure{0};
std::atomic<bool> failingOn{false}; // the failing attempt is followed by failing ones
std::atomic<std::int64_t> failures{0};
thread_local int hookPauses = 0;

Counts& ownCounts()
{
    thread_local Counts& counts = shards[nextShard.fetch_add(1) % shardCount];
    return counts;
}

// True when the hook makes this attempt fail.
bool hookFails()
{
    ownCounts().attempts.fetch_add(1, std::memory_order_relaxed);
    if (hookPauses > 0) return false;
    // Count down to the failing attempt; after it, 0 or −1 (every attempt fails).
    std::int64_t left = attemptsToFailure.load(std::memory_order_relaxed);
    while (left > 0 && !attemptsToFailure.compare_exchange_weak(left, left > 1 ? left - 1 : failingOn.load() ? -1 : 0)) {
    }
    const bool fails = left == 1 || left < 0;
    if (fails) failures.fetch_add(1);
    return fails;
}

void* counted(void* block)
{
    if (block != nullptr) ownCounts().live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

// Large blocks released on a thread inside a reuse scope, kept for the next request of
// about their size; small blocks go back to malloc, whose thread caches serve them well.
class ReusePool {
public:
    static constexpr std::size_t smallest = 4096;

    ~ReusePool() { drain(); }

    bool active() const { return depth > 0; }

    void enter() { ++depth; }

    void leave()
    {
        if (--depth == 0) drain();
    }

    // A kept block of at least `bytes` and at most twice that many; null when none.
    void* take(std::size_t bytes)
    {
        std::size_t best = count;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t size = sizes[i];
            if (size >= bytes && size / 2 <= bytes && (best == count || size < sizes[best])) best = i;
        }
        if (best == count) return nullptr;
        void* block = blocks[best];
        --count;
        blocks[best] = blocks[count];
        sizes[best] = sizes[count];
        return block;
    }

    // Keeps the block when it is large and there is room; false when the caller frees it.
    bool keep(void* block)
    {
        const std::size_t size = malloc_usable_size(block);
        if (!active() || size < smallest || count == capacity) return false;
        blocks[count] = block;
        sizes[count] = size;
        ++count;
        return true;
    }

private:
    void drain()
    {
        for (std::size_t i = 0; i < count; ++i) std::free(blocks[i]);
        count = 0;
    }

    static constexpr std::size_t capacity = 32;
    std::array<void*, capacity> blocks{};
    std::array<std::size_t, capacity> sizes{};
    std::size_t count = 0;
    int depth = 0;
};

thread_local ReusePool pool;

// A block of `bytes` from the pool or from malloc, after the hook; null on failure.
void* obtain(std::size_t bytes, bool zeroed)
{
    if (hookFails()) return nullptr;
    if (bytes == 0) bytes = 1;
    void* block = bytes >= ReusePool::smallest && pool.active() ? pool.take(bytes) : nullptr;
    if (block != nullptr && zeroed) std::memset(block, 0, bytes);
    if (block == nullptr) block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    return counted(block);
}

template <class Field>
std::int64_t total(Field field)
{
    std::int64_t sum = 0;
    for (const Counts& counts : shards) sum += (counts.*field).load();
    return sum;
}

} // namespace

void* allocateZeroed(std::size_t bytes) { return obtain(bytes, true); }

void* allocateUninitialized(std::size_t bytes) { return obtain(bytes, false); }

void releaseMemory(void* block)
{
    if (block == nullptr) return;
    ownCounts().live.fetch_sub(1, std::memory_order_relaxed);
    if (!pool.keep(block)) std::free(block);
}

BlockReuseScope::BlockReuseScope() { pool.enter(); }

BlockReuseScope::~BlockReuseScope() { pool.leave(); }

bool hookRefusesAllocation() { return hookFails(); }

AllocationHookPause::AllocationHookPause() { ++hookPauses; }

AllocationHookPause::~AllocationHookPause() { --hookPauses; }

void failAllocationAt(std::int64_t k)
{
    failingOn.store(false);
    attemptsToFailure.store(k <= 0 ? 0 : k);
}

void failAllocationsFrom(std::int64_t k)
{
    failingOn.store(k > 0);
    attemptsToFailure.store(k <= 0 ? 0 : k);
}

std::int64_t allocationFailures() { return failures.load(); }

std::int64_t allocationAttempts() { return total(&Counts::attempts); }

std::int64_t liveAllocations() { return total(&Counts::live); }

std::uint64_t usableMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    std::uint64_t most = pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                                   : std::numeric_limits<std::uint64_t>::max();
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limit {};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            most = std::min<std::uint64_t>(most, limit.rlim_cur);
    }
    return most;
}

} // namespace mirokel
