// The start ranges, accumulated costs and retrace of a known pulse count.
#include "engine/known_count_ranges.h"

#include "engine/first_minimum.h"
#include "engine/search_costs.h"
#include "model/wrapping.h"

#include <algorithm>

namespace mirokel {

// Reserves one entry per pulse for each array named in `arrays`; take must be called with the same
// pulse count.
void PulseRanges::reserve(WorkBlock& block, std::int32_t pulses)
{
    reserveArrays(block, arrays, static_cast<std::size_t>(pulses));
}

void PulseRanges::take(WorkBlock& block, std::int32_t pulses)
{
    // Takes the arrays from the block in the same order as reserve reserved them.
    takeArrays(block, *this, arrays, static_cast<std::size_t>(pulses));
}

std::size_t PulseRanges::totalWidth(std::int32_t pulses) const
{
    std::size_t total = 0;
    // An empty range has width 0, so it adds nothing to the total.
    for (std::int32_t j = 0; j < pulses; ++j) total += static_cast<std::size_t>(width(j));
    return total;
}

std::int32_t PulseRanges::widest(std::int32_t pulses) const
{
    std::int32_t most = 0;
    for (std::int32_t j = 0; j < pulses; ++j) most = std::max(most, width(j));
    return most;
}

void PulseRanges::layOutRows(std::int32_t pulses, std::int32_t* costs, std::int32_t** rows) const
{
    // Rows are laid end to end, so `costs` needs totalWidth entries. An empty range's row points
    // where the next row starts but owns no entries.
    std::size_t offset = 0;
    for (std::int32_t j = 0; j < pulses; ++j) {
        rows[j] = costs + offset;
        offset += static_cast<std::size_t>(width(j));
    }
}

// Cuts every range to 0 … lastStart and finds the span of the non-empty ones.
void PulseRanges::cut(std::int32_t pulses, std::int32_t lastStart)
{
    // Start the span inverted, so only non-empty ranges can set it. When every range is empty,
    // first stays lastStart and last stays 0.
    first = lastStart;
    last = 0;
    for (std::int32_t j = 0; j < pulses; ++j) {
        // For example, low −3, high 10 and lastStart 8 give 0 … 8, a width of 9.
        low[j] = std::max(low[j], 0);
        high[j] = std::min(high[j], lastStart);
        if (low[j] > high[j]) continue;
        first = std::min(first, low[j]);
        last = std::max(last, high[j]);
    }
}

void PulseRanges::fillFromSeries(const SeriesHeader& series)
{
    const std::int32_t pulses = series.wImpulseQuantity;
    for (std::int32_t j = 0; j < pulses; ++j) {
        low[j] = series.lpMinPositions[j];
        high[j] = series.lpMaxPositions[j];
    }
    // N − n is the last start at which a whole pulse of n samples still fits in the series.
    cut(pulses, series.dwSeriesSize - series.wImpulseSize);
}

void PulseRanges::fillFromGeometry(const SeriesHeader& series, std::int32_t tmin, std::int32_t tmax)
{
    const std::int32_t pulses = series.wImpulseQuantity;
    const std::int32_t size = series.dwSeriesSize;
    const std::int32_t n = series.wImpulseSize;
    for (std::int32_t j = 0; j < pulses; ++j) {
        const PulseStartRange range = pulseStartRange(size, n, tmin, tmax, pulses, j);
        low[j] = range.low;
        high[j] = range.high;
    }
    cut(pulses, size - n);
}

void accumulateKnownCount(const PulseRanges& r, std::int32_t pulses, const MatchTable& matches,
                          const PulseRows& rowOf, std::int32_t tmin, std::int32_t tmax, std::int32_t* const* rows,
                          WindowMinima& window)
{
    // Pulse 0 has no predecessor, so its accumulated cost is its own cost over low[0] … high[0].
    std::copy_n(matches.row(rowOf(0)).costs + r.low[0], r.width(0), rows[0]);
    for (std::int32_t j = 1; j < pulses; ++j) {
        const std::int32_t* costs = matches.row(rowOf(j)).costs;
        // Row j − 1 is indexed from low[j − 1], so its range bounds are passed along with it.
        window.prepare(rows[j - 1], r.low[j - 1], r.high[j - 1], r.low[j], r.high[j], tmin, tmax, noPredecessorCost);
        window.addTo(costs, rows[j], r.low[j], r.high[j]);
    }
}

std::int32_t findKnownCountEnd(const PulseRanges& r, std::int32_t pulses, std::int32_t* const* rows,
                               std::int32_t& measure)
{
    const std::int32_t j = pulses - 1;
    // `found` is an entry of the row; adding low[j] turns it back into a series position.
    const std::int32_t found = firstMinimumBelow(rows[j], 0, r.width(j) - 1, noEndCost);
    measure = found < 0 ? noEndCost : rows[j][found];
    return found < 0 ? -1 : r.low[j] + found;
}

bool retraceKnownCount(const PulseRanges& r, std::int32_t pulses, const MatchTable& matches, const PulseRows& rowOf,
                       std::int32_t end, std::int32_t tmin, std::int32_t tmax, std::int32_t* const* rows,
                       ChainBuffer& chain)
{
    chain.size = pulses;
    chain.positions[pulses - 1] = static_cast<std::int16_t>(end);
    for (std::int32_t j = pulses - 2; j >= 0; --j) {
        const std::int32_t next = chain.positions[j + 1];
        // Subtracting the pulse's own cost from its accumulated cost gives the cheapest
        // accumulated cost in its window.
        const std::int32_t cheapest =
            wrapSub(rows[j + 1][next - r.low[j + 1]], matches.row(rowOf(j + 1)).costs[next]);
        if (!(cheapest < noPredecessorCost)) return false;
        const std::int32_t low = r.low[j];
        // The window next − tmax … next − tmin is clipped to pulse j's range and turned into
        // entries. For example, next 50, tmin 10, tmax 20, low 35 and high 60 give positions 35 …
        // 40, which are entries 0 … 5.
        const std::int32_t found = firstEqual(rows[j], std::max(next - tmax, low) - low,
                                              std::min(next - tmin, r.high[j]) - low, cheapest);
        if (found < 0) return false;
        chain.positions[j] = static_cast<std::int16_t>(low + found);
    }
    return true;
}

} // namespace mirokel
