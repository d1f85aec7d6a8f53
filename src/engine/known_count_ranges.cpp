// The start ranges, accumulated costs and retrace of a known pulse count.
#include "engine/known_count_ranges.h"

#include "engine/search_costs.h"
#include "platform/vector_clones.h"

#include <algorithm>

namespace mirokel {

void PulseRanges::reserve(WorkBlock& block, std::int32_t pulses)
{
    reserveArrays(block, arrays, static_cast<std::size_t>(pulses));
}

void PulseRanges::take(WorkBlock& block, std::int32_t pulses)
{
    takeArrays(block, *this, arrays, static_cast<std::size_t>(pulses));
}

// Cuts every range to 0 … lastStart and finds the span of the non-empty ones.
void PulseRanges::cut(std::int32_t pulses, std::int32_t lastStart)
{
    first = lastStart;
    last = 0;
    for (std::int32_t j = 0; j < pulses; ++j) {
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
    const std::int32_t* firstCosts = matches.row(rowOf(0)).costs;
    for (std::int32_t m = r.low[0]; m <= r.high[0]; ++m) rows[0][m] = firstCosts[m];
    for (std::int32_t j = 1; j < pulses; ++j) {
        const std::int32_t* costs = matches.row(rowOf(j)).costs;
        window.prepare(rows[j - 1], r.low[j - 1], r.high[j - 1], r.low[j], r.high[j], tmin, tmax, noPredecessorCost);
        window.addTo(costs, rows[j], r.low[j], r.high[j]);
    }
}

namespace {

#ifdef MIROKEL_AVX2_KERNELS

// As firstMinimumBelow, sixteen values at a time, the last ones under a mask.
MIROKEL_AVX512_TARGET std::int32_t firstMinimumBelowAvx512(const std::int32_t* values, std::int32_t from,
                                                           std::int32_t to, std::int32_t ceiling)
{
    const std::int32_t count = to - from + 1;
    const std::int32_t* v = values + from;
    const std::int32_t whole = count / 16 * 16;
    const auto tail = static_cast<__mmask16>((1u << (count - whole)) - 1);
    __m512i lowest = _mm512_set1_epi32(ceiling);
    for (std::int32_t k = 0; k < whole; k += 16) lowest = _mm512_min_epi32(lowest, _mm512_loadu_si512(v + k));
    lowest = _mm512_min_epi32(lowest, _mm512_mask_loadu_epi32(lowest, tail, v + whole));
    const std::int32_t least = _mm512_reduce_min_epi32(lowest);
    if (!(least < ceiling)) return -1;
    const __m512i target = _mm512_set1_epi32(least);
    for (std::int32_t k = 0; k < whole; k += 16) {
        const __mmask16 holds = _mm512_cmpeq_epi32_mask(_mm512_loadu_si512(v + k), target);
        if (holds != 0) return from + k + static_cast<std::int32_t>(__builtin_ctz(holds));
    }
    const __mmask16 holds = _mm512_mask_cmpeq_epi32_mask(tail, _mm512_maskz_loadu_epi32(tail, v + whole), target);
    return from + whole + static_cast<std::int32_t>(__builtin_ctz(holds));
}

#endif

// The first position of the lowest value of values[from … to] below `ceiling`, or −1: the
// lowest value first, in a loop that vectorizes, then the first position holding it.
MIROKEL_VECTOR_CLONES
std::int32_t firstMinimumBelow(const std::int32_t* values, std::int32_t from, std::int32_t to, std::int32_t ceiling)
{
#ifdef MIROKEL_AVX2_KERNELS
    if (avx512Kernels()) return from <= to ? firstMinimumBelowAvx512(values, from, to, ceiling) : -1;
#endif
    std::int32_t lowest = ceiling;
    for (std::int32_t q = from; q <= to; ++q) lowest = std::min(lowest, values[q]);
    if (!(lowest < ceiling)) return -1;
    // Sixteen positions at a time up to the block that holds it, then one by one.
    constexpr std::int32_t block = 16;
    std::int32_t q = from;
    for (; q + block - 1 <= to; q += block) {
        bool holds = false;
        for (std::int32_t k = 0; k < block; ++k) holds |= values[q + k] == lowest;
        if (holds) break;
    }
    while (values[q] != lowest) ++q;
    return q;
}

} // namespace

std::int32_t findKnownCountEnd(const PulseRanges& r, std::int32_t pulses, std::int32_t* const* rows,
                               std::int32_t& measure)
{
    const std::int32_t j = pulses - 1;
    const std::int32_t end = firstMinimumBelow(rows[j], r.low[j], r.high[j], noEndCost);
    measure = end < 0 ? noEndCost : rows[j][end];
    return end;
}

bool retraceKnownCount(const PulseRanges& r, std::int32_t pulses, std::int32_t end, std::int32_t tmin,
                       std::int32_t tmax, std::int32_t* const* rows, ChainBuffer& chain)
{
    chain.size = pulses;
    chain.positions[pulses - 1] = static_cast<std::int16_t>(end);
    for (std::int32_t j = pulses - 2; j >= 0; --j) {
        const std::int32_t next = chain.positions[j + 1];
        const std::int32_t found = firstMinimumBelow(rows[j], std::max(next - tmax, r.low[j]),
                                                     std::min(next - tmin, r.high[j]), noPredecessorCost);
        if (found < 0) return false;
        chain.positions[j] = static_cast<std::int16_t>(found);
    }
    return true;
}

} // namespace mirokel
