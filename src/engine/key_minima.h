// Costs keyed with their positions, and the kernels of the pass of accumulated costs that
// scan and compare the keys. A key holds the cost in its high half and the position in its
// low half, so that the least of several keys is the first of their cheapest costs.
#pragma once

#include <cstdint>
#include <limits>

namespace mirokel {

inline std::int64_t costKey(std::int32_t cost, std::int32_t position)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(cost)) << 32 |
                                     static_cast<std::uint32_t>(position));
}

inline std::int32_t keyCost(std::int64_t key) { return static_cast<std::int32_t>(key >> 32); }

inline std::int32_t keyPosition(std::int64_t key)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(key)));
}

// Above every key: the start of a scan.
constexpr std::int64_t noKey = std::numeric_limits<std::int64_t>::max();

// The windows [m − tmax, m − tmin] of positions m, answered from the block minima, and
// what each position gets from its window's least key.
struct WindowQuery {
    const std::int64_t* prefixKeys; // least key from the block start
    const std::int64_t* suffixKeys; // least key to the block end
    const std::int32_t* own;        // own cost of every position
    std::int32_t* accumulated;      // written
    std::int32_t* predecessor;      // written
    std::int32_t tmin;
    std::int32_t tmax;
    std::int32_t startCost;         // a key below it gives its position as predecessor
    std::int32_t startMark;         // the predecessor of a position without one
    bool startsChains;              // a position without predecessor starts a chain at start + own…
    std::int32_t unreached;         // …or else gets this accumulated cost
};

struct KeyKernels {
    // keys[p] = the least of `carry` and the keys of costs[first … p], for p in first … last;
    // gives keys[last] (carry when the range is empty).
    std::int64_t (*prefixScan)(const std::int32_t* costs, std::int64_t* keys, std::int32_t first, std::int32_t last,
                               std::int64_t carry);
    // keys[p] = the least key of costs[p … last], for p in first … last.
    void (*suffixScan)(const std::int32_t* costs, std::int64_t* keys, std::int32_t first, std::int32_t last);
    // Positions from … to whose windows lie in the block of their end: prefixKeys[m − tmin].
    void (*withinBlock)(const WindowQuery& query, std::int32_t from, std::int32_t to);
    // Positions whose windows reach into the block before: the lesser of
    // suffixKeys[m − tmax] and prefixKeys[m − tmin].
    void (*spanningBlocks)(const WindowQuery& query, std::int32_t from, std::int32_t to);
};

// The kernels of the kernel set in use.
const KeyKernels& keyKernels();

// The least key of costs[first … last] (noKey for an empty range): its first cheapest cost.
std::int64_t leastKey(const std::int32_t* costs, std::int32_t first, std::int32_t last);

} // namespace mirokel
