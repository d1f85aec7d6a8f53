// Minima of the windows [m − tmax, m − tmin] of a row of costs for every m of a range, in
// constant time per position: the row is cut into blocks as wide as a window, so that a
// window covers the end of one block and the start of the next, and the running minima
// from each block's start and towards each block's end answer every window with two reads.
#pragma once

#include "platform/vector_clones.h"

#include <array>
#include <cstdint>

namespace mirokel {

class WindowMinima {
public:
    // storage: two arrays of room for as many values as a row holds.
    WindowMinima(std::int32_t* prefixStorage, std::int32_t* suffixStorage)
        : prefix(prefixStorage), suffix(suffixStorage)
    {
    }

    // Prepares the windows of [m − tmax, m − tmin] for m in low … high over the values
    // at positions valuesLow … valuesHigh, held as values[0 … valuesHigh − valuesLow]; a
    // window holding no value, or only values not below `ceiling`, gives `ceiling`.
    // The storage needs room for the values some window reaches.
    void prepare(const std::int32_t* values, std::int32_t valuesLow, std::int32_t valuesHigh, std::int32_t low,
                 std::int32_t high, std::int32_t tmin, std::int32_t tmax, std::int32_t ceiling);

    // row[m − low] = the minimum of the window of m + costs[m] (wrapping), for m in
    // low … high of the last prepare: `costs` is indexed by position, `row` from low.
    void addTo(const std::int32_t* costs, std::int32_t* row, std::int32_t low, std::int32_t high) const;

private:
    // Where the minimum of a segment's windows comes from.
    enum class Source { ceiling, prefix, lastPrefix, suffix, suffixAndPrefix, suffixAndLastPrefix };
    // Positions from … to whose windows are found the same way.
    struct Segment {
        std::int32_t from;
        std::int32_t to;
        Source source;
    };
    // The segments of low … high in ascending order; their number.
    std::int32_t segments(std::int32_t low, std::int32_t high, std::array<Segment, 6>& out) const;

    void block(const std::int32_t* from, std::int32_t start, std::int32_t length);
#ifdef MIROKEL_AVX2_KERNELS
    void blockAvx2(const std::int32_t* from, std::int32_t start, std::int32_t length, bool prefixes, bool suffixes);
    void blockAvx512(const std::int32_t* from, std::int32_t start, std::int32_t length, bool prefixes,
                     bool suffixes);
    void addToAvx512(const std::int32_t* costs, std::int32_t* row, std::int32_t low, std::int32_t high) const;
#endif

    std::int32_t* prefix; // minimum from the block's start up to here
    std::int32_t* suffix; // minimum from here up to the block's end
    std::int32_t first = 0;     // position of prefix[0] and suffix[0]
    std::int32_t count = 0;     // values a window can reach
    std::int32_t lastBlock = 0; // start of the last block
    std::int32_t tmin = 0;
    std::int32_t tmax = 0;
    std::int32_t ceiling = 0;
};

} // namespace mirokel
