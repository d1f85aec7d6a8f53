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
//
// What is kept must not pile up when the sizes move on. The working storage of a
// simulation grows and shrinks with the pulse count of its grid point, so the blocks of
// one point may fit no request of the next. A request that no kept block serves gives
// back the kept blocks smaller than itself (when sizes grow, before the new block is
// made); a block kept through a whole round of work (a series) without being handed out
// is given back at the round's end; a full pool makes room for a released block by
// giving back the one kept longest. What stays kept is then about one series' storage.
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

    // A kept block of at least `bytes` and at most twice that many; null when none, after
    // the kept blocks smaller than `bytes` are given back.
    void* take(std::size_t bytes)
    {
        std::size_t best = count;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t size = entries[i].size;
            if (size >= bytes && size / 2 <= bytes && (best == count || size < entries[best].size)) best = i;
        }
        if (best == count) {
            giveBackIf([bytes](const Entry& e) { return e.size < bytes; });
            return nullptr;
        }
        void* block = entries[best].block;
        remove(best);
        return block;
    }

    // Keeps the block when it is large, giving back the one kept longest when the pool is
    // full; false when the caller frees it.
    bool keep(void* block)
    {
        const std::size_t size = malloc_usable_size(block);
        if (!active() || size < smallest) return false;
        if (count == capacity) {
            std::free(entries[0].block);
            remove(0);
        }
        entries[count++] = {block, size, false};
        kept += size;
        return true;
    }

    // Gives back the blocks that were kept at the end of the last round and not handed
    // out since; the others are kept into the next round, marked as kept at this end.
    void endRound()
    {
        giveBackIf([](const Entry& e) { return e.idle; });
        for (std::size_t i = 0; i < count; ++i) entries[i].idle = true;
    }

    std::size_t keptBytes() const { return kept; }

private:
    struct Entry {
        void* block;
        std::size_t size;
        bool idle; // kept at the end of the last round, and not handed out since
    };

    // Takes entry i out, keeping the others in the order they were kept.
    void remove(std::size_t i)
    {
        kept -= entries[i].size;
        --count;
        for (std::size_t j = i; j < count; ++j) entries[j] = entries[j + 1];
    }

    template <class Stale>
    void giveBackIf(Stale stale)
    {
        for (std::size_t i = 0; i < count;) {
            if (!stale(entries[i])) {
                ++i;
                continue;
            }
            std::free(entries[i].block);
            remove(i);
        }
    }

    void drain()
    {
        giveBackIf([](const Entry&) { return true; });
    }

    static constexpr std::size_t capacity = 32;
    std::array<Entry, capacity> entries{};
    std::size_t count = 0;
    std::size_t kept = 0; // bytes of the kept blocks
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

void BlockReuseScope::endRound() { pool.endRound(); }

std::size_t keptReuseBytes() { return pool.keptBytes(); }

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
