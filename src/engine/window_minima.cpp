// Blocks of running minima for the windows of a row of costs.
#include "engine/window_minima.h"

#include "model/wrapping.h"
#include "platform/vector_clones.h"

#include <algorithm>
#include <array>

namespace mirokel {

void WindowMinima::prepare(const std::int32_t* values, std::int32_t valuesLow, std::int32_t valuesHigh,
                           std::int32_t low, std::int32_t high, std::int32_t windowTmin, std::int32_t windowTmax,
                           std::int32_t windowCeiling)
{
    tmin = windowTmin;
    tmax = windowTmax;
    ceiling = windowCeiling;
    // Only the values some window of low … high reaches are needed.
    first = std::max(valuesLow, low - tmax);
    count = std::max(0, std::min(valuesHigh, high - tmin) - first + 1);
    const std::int32_t width = tmax - tmin + 1;
    lastBlock = count == 0 ? 0 : (count - 1) / width * width;
    if (count == 0) return;
    const std::int32_t* from = values + (first - valuesLow);
#ifdef MIROKEL_AVX2_KERNELS
    const bool avx2 = avx2Kernels();
    const bool avx512 = avx512Kernels();
    // The minima addTo reads: from the block's start at the window ends m − tmin (a window
    // that ends past the last value reads the last one), to the block's end at the window
    // starts m − tmax, for m in low … high (relative to first).
    const std::int32_t prefixLow = std::min(low - tmin - first, count - 1), prefixHigh = high - tmin - first;
    const std::int32_t suffixLow = low - tmax - first, suffixHigh = high - tmax - first;
#endif
    for (std::int32_t start = 0; start < count; start += width) {
        const std::int32_t length = std::min(width, count - start);
#ifdef MIROKEL_AVX2_KERNELS
        const std::int32_t end = start + length - 1;
        const bool prefixes = start <= prefixHigh && end >= prefixLow;
        const bool suffixes = start <= suffixHigh && end >= suffixLow;
        if (avx512) {
            blockAvx512(from, start, length, prefixes, suffixes);
            continue;
        }
        if (avx2) {
            blockAvx2(from, start, length, prefixes, suffixes);
            continue;
        }
#endif
        block(from, start, length);
    }
}

#ifdef MIROKEL_AVX2_KERNELS

namespace {

// In-register scans of eight values: the minimum of each lane with the lanes before it
// (forwards) or after it (backwards), lanes beyond the register counting as `ceiling`.
__attribute__((target("avx2"))) inline __m256i scanForwards(__m256i v, __m256i ceiling)
{
    v = _mm256_min_epi32(v, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)), ceiling, 0x01));
    v = _mm256_min_epi32(v, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 0, 1, 2, 3, 4, 5)), ceiling, 0x03));
    return _mm256_min_epi32(v, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 3)), ceiling, 0x0F));
}

__attribute__((target("avx2"))) inline __m256i scanBackwards(__m256i v, __m256i ceiling)
{
    v = _mm256_min_epi32(v, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7)), ceiling, 0x80));
    v = _mm256_min_epi32(v, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(2, 3, 4, 5, 6, 7, 7, 7)), ceiling, 0xC0));
    return _mm256_min_epi32(v, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(4, 5, 6, 7, 7, 7, 7, 7)), ceiling, 0xF0));
}

} // namespace

// The running minima of a block eight values at a time, each register scanned in place
// and joined to the minimum carried from the registers before it; only the minima from
// the start (`prefixes`) or to the end (`suffixes`) that addTo reads. The carry takes in
// each register's own last minimum, so that one register waits for the one before it
// only through a single minimum.
__attribute__((target("avx2"))) void WindowMinima::blockAvx2(const std::int32_t* from, std::int32_t start,
                                                             std::int32_t length, bool prefixes, bool suffixes)
{
    const __m256i top = _mm256_set1_epi32(ceiling);
    const std::int32_t end = start + length;
    // Held locally: the stores through them could otherwise be taken to change the members.
    std::int32_t* const prefixMinima = prefix;
    std::int32_t* const suffixMinima = suffix;
    __m256i carry = top;
    std::int32_t i = start;
    for (; prefixes && i + 8 <= end; i += 8) {
        const __m256i scanned = scanForwards(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)), top);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefixMinima + i), _mm256_min_epi32(scanned, carry));
        carry = _mm256_min_epi32(carry, _mm256_permutevar8x32_epi32(scanned, _mm256_set1_epi32(7)));
    }
    for (std::int32_t run = _mm256_cvtsi256_si32(carry); prefixes && i < end; ++i)
        prefixMinima[i] = run = std::min(run, from[i]);
    if (!suffixes) return;
    carry = top;
    i = end;
    for (; i - 8 >= start; i -= 8) {
        const __m256i scanned = scanBackwards(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i - 8)), top);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(suffixMinima + i - 8), _mm256_min_epi32(scanned, carry));
        carry = _mm256_min_epi32(carry, _mm256_permutevar8x32_epi32(scanned, _mm256_setzero_si256()));
    }
    for (std::int32_t run = _mm256_cvtsi256_si32(carry); i > start; --i)
        suffixMinima[i - 1] = run = std::min(run, from[i - 1]);
}

namespace {

// In-register scans of eight values, lanes beyond the register counting as `top`: each
// step aligns the register with the ceiling, shifted by 1, 2 and 4 lanes. (Measured on a
// Zen 4, these scans take less time per value than sixteen-lane ones in 512 bits.)
MIROKEL_AVX512_TARGET inline __m256i forwards(__m256i v, __m256i top)
{
    v = _mm256_min_epi32(v, _mm256_alignr_epi32(v, top, 7));
    v = _mm256_min_epi32(v, _mm256_alignr_epi32(v, top, 6));
    return _mm256_min_epi32(v, _mm256_alignr_epi32(v, top, 4));
}

MIROKEL_AVX512_TARGET inline __m256i backwards(__m256i v, __m256i top)
{
    v = _mm256_min_epi32(v, _mm256_alignr_epi32(top, v, 1));
    v = _mm256_min_epi32(v, _mm256_alignr_epi32(top, v, 2));
    return _mm256_min_epi32(v, _mm256_alignr_epi32(top, v, 4));
}

} // namespace

// The running minima of a block eight values at a time, as the AVX2 kernel does; the
// scans shift in the ceiling with one lane alignment per step, and the values a block
// leaves over at its end (forwards) or start (backwards) go through the same steps with
// the missing lanes at the ceiling.
MIROKEL_AVX512_TARGET void WindowMinima::blockAvx512(const std::int32_t* from, std::int32_t start, std::int32_t length,
                                                     bool prefixes, bool suffixes)
{
    const __m256i top = _mm256_set1_epi32(ceiling);
    const __m256i lastLane = _mm256_set1_epi32(7);
    const __m256i firstLane = _mm256_setzero_si256();
    const std::int32_t end = start + length;
    // Held locally: the stores through them could otherwise be taken to change the members.
    std::int32_t* const prefixMinima = prefix;
    std::int32_t* const suffixMinima = suffix;
    __m256i carry = top;
    std::int32_t i = start;
    for (; prefixes && i + 8 <= end; i += 8) {
        const __m256i scanned = forwards(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)), top);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefixMinima + i), _mm256_min_epi32(scanned, carry));
        carry = _mm256_min_epi32(carry, _mm256_permutexvar_epi32(lastLane, scanned));
    }
    if (prefixes && i < end) {
        const auto lanes = static_cast<__mmask8>((1u << (end - i)) - 1);
        const __m256i scanned = forwards(_mm256_mask_loadu_epi32(top, lanes, from + i), top);
        _mm256_mask_storeu_epi32(prefixMinima + i, lanes, _mm256_min_epi32(scanned, carry));
    }
    if (!suffixes) return;
    carry = top;
    i = end;
    for (; i - 8 >= start; i -= 8) {
        const __m256i scanned = backwards(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i - 8)), top);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(suffixMinima + i - 8), _mm256_min_epi32(scanned, carry));
        carry = _mm256_min_epi32(carry, _mm256_permutexvar_epi32(firstLane, scanned));
    }
    if (i > start) {
        const auto lanes = static_cast<__mmask8>((1u << (i - start)) - 1);
        const __m256i scanned = backwards(_mm256_mask_loadu_epi32(top, lanes, from + start), top);
        _mm256_mask_storeu_epi32(suffixMinima + start, lanes, _mm256_min_epi32(scanned, carry));
    }
}

#endif

// The running minima of a block forwards and backwards. Each direction runs over both
// halves at once, as four independent chains; then the second half's minima from the
// start take in the first half's, and the first half's to the end the second half's.
MIROKEL_VECTOR_CLONES
void WindowMinima::block(const std::int32_t* from, std::int32_t start, std::int32_t length)
{
    const std::int32_t half = length / 2;
    const std::int32_t middle = start + half;
    const std::int32_t last = start + length - 1;
    std::int32_t forwards = ceiling, laterForwards = ceiling;
    std::int32_t backwards = ceiling, earlierBackwards = ceiling;
    for (std::int32_t i = 0; i < half; ++i) {
        prefix[start + i] = forwards = std::min(forwards, from[start + i]);
        prefix[middle + i] = laterForwards = std::min(laterForwards, from[middle + i]);
        suffix[last - i] = backwards = std::min(backwards, from[last - i]);
        suffix[middle - 1 - i] = earlierBackwards = std::min(earlierBackwards, from[middle - 1 - i]);
    }
    if (length % 2 != 0) { // the second half is one longer
        prefix[last] = std::min(laterForwards, from[last]);
        suffix[middle] = std::min(backwards, from[middle]);
    }
    if (half == 0) return;
    const std::int32_t firstHalf = prefix[middle - 1];
    const std::int32_t secondHalf = suffix[middle];
    for (std::int32_t i = middle; i <= last; ++i) prefix[i] = std::min(prefix[i], firstHalf);
    for (std::int32_t i = start; i < middle; ++i) suffix[i] = std::min(suffix[i], secondHalf);
}

// The positions split into segments where each window is found the same way, so that
// each segment is one plain loop.
std::int32_t WindowMinima::segments(std::int32_t low, std::int32_t high, std::array<Segment, 6>& out) const
{
    const std::int32_t reach = tmin + first; // window end relative to first: m − reach
    const std::int32_t start = tmax + first; // window start relative to first: m − start
    std::array<std::int32_t, 6> bounds{
        reach,             // from here the window ends at a value
        start,             // from here it starts at one
        start + lastBlock, // from here it starts in the last block
        start + count,     // from here it holds none
        reach + count,     // from here its end is cut to the last value
        high + 1,
    };
    // Sorted by a fixed network of exchanges: no branches to mispredict.
    constexpr std::array<std::array<std::size_t, 2>, 12> exchanges{{
        {0, 5}, {1, 3}, {2, 4}, {1, 2}, {3, 4}, {0, 3}, {2, 5}, {0, 1}, {2, 3}, {4, 5}, {1, 2}, {3, 4},
    }};
    for (const auto& [a, b] : exchanges) {
        const std::int32_t lower = std::min(bounds[a], bounds[b]);
        bounds[b] = std::max(bounds[a], bounds[b]);
        bounds[a] = lower;
    }
    const std::int32_t lastValue = count - 1;
    std::int32_t from = low;
    std::int32_t found = 0;
    for (const std::int32_t bound : bounds) {
        const std::int32_t to = std::min(bound, high + 1) - 1;
        if (from > to) continue;
        const std::int32_t a = from - start;
        const std::int32_t b = from - reach;
        const bool endCut = b > lastValue;
        Source source = Source::suffixAndLastPrefix;
        if (count == 0 || b < 0 || a >= count)
            source = Source::ceiling;
        else if (a < 0 && !endCut)
            source = Source::prefix;
        else if (a < 0)
            source = Source::lastPrefix;
        else if (a >= lastBlock)
            source = Source::suffix;
        else if (!endCut)
            source = Source::suffixAndPrefix;
        out[static_cast<std::size_t>(found++)] = {from, to, source};
        from = to + 1;
    }
    return found;
}

MIROKEL_VECTOR_CLONES
void WindowMinima::addTo(const std::int32_t* costs, std::int32_t* row, std::int32_t low, std::int32_t high) const
{
#ifdef MIROKEL_AVX2_KERNELS
    if (avx512Kernels()) {
        addToAvx512(costs, row, low, high);
        return;
    }
#endif
    auto fill = [&](std::int32_t from, std::int32_t to, auto minimum) {
        for (std::int32_t m = from; m <= to; ++m) row[m - low] = wrapAdd(minimum(m), costs[m]);
    };
    const std::int32_t reach = tmin + first;
    const std::int32_t start = tmax + first;
    const std::int32_t lastValue = count - 1;
    std::array<Segment, 6> parts;
    const std::int32_t found = segments(low, high, parts);
    for (std::int32_t k = 0; k < found; ++k) {
        const auto [from, to, source] = parts[static_cast<std::size_t>(k)];
        switch (source) {
        case Source::ceiling: fill(from, to, [&](std::int32_t) { return ceiling; }); break;
        case Source::prefix: fill(from, to, [&](std::int32_t m) { return prefix[m - reach]; }); break;
        case Source::lastPrefix: fill(from, to, [&](std::int32_t) { return prefix[lastValue]; }); break;
        case Source::suffix: fill(from, to, [&](std::int32_t m) { return suffix[m - start]; }); break;
        case Source::suffixAndPrefix:
            fill(from, to, [&](std::int32_t m) { return std::min(suffix[m - start], prefix[m - reach]); });
            break;
        case Source::suffixAndLastPrefix:
            fill(from, to, [&](std::int32_t m) { return std::min(suffix[m - start], prefix[lastValue]); });
            break;
        }
    }
}

#ifdef MIROKEL_AVX2_KERNELS

namespace {

MIROKEL_AVX512_TARGET inline __m256i loadEight(const std::int32_t* from)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

// row[k] = min(a[k] or aValue, b[k] or bValue) + costs[k] (wrapping) for k < count, eight
// at a time and the rest under a mask. (Measured on a Zen 4, 256-bit accesses take less
// time here than 512-bit ones, which cross a cache line at every unaligned access.)
template <bool ArrayA, bool ArrayB>
MIROKEL_AVX512_TARGET void addMinimaAvx512(std::int32_t* row, const std::int32_t* costs, std::int32_t count,
                                           const std::int32_t* a, std::int32_t aValue, const std::int32_t* b,
                                           std::int32_t bValue)
{
    const __m256i aConstant = _mm256_set1_epi32(aValue);
    const __m256i bConstant = _mm256_set1_epi32(bValue);
    std::int32_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256i fromA = ArrayA ? loadEight(a + k) : aConstant;
        const __m256i fromB = ArrayB ? loadEight(b + k) : bConstant;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + k),
                            _mm256_add_epi32(_mm256_min_epi32(fromA, fromB), loadEight(costs + k)));
    }
    if (k < count) {
        const auto lanes = static_cast<__mmask8>((1u << (count - k)) - 1);
        const __m256i fromA = ArrayA ? _mm256_maskz_loadu_epi32(lanes, a + k) : aConstant;
        const __m256i fromB = ArrayB ? _mm256_maskz_loadu_epi32(lanes, b + k) : bConstant;
        _mm256_mask_storeu_epi32(
            row + k, lanes,
            _mm256_add_epi32(_mm256_min_epi32(fromA, fromB), _mm256_maskz_loadu_epi32(lanes, costs + k)));
    }
}

} // namespace

// The segments of addTo, each one pass of eight lanes: a window's minimum is the lesser
// of an array's value (or a constant) and another array's value (or a constant).
MIROKEL_AVX512_TARGET void WindowMinima::addToAvx512(const std::int32_t* costs, std::int32_t* row, std::int32_t low,
                                                     std::int32_t high) const
{
    const std::int32_t reach = tmin + first;
    const std::int32_t start = tmax + first;
    const std::int32_t lastValue = count - 1;
    std::array<Segment, 6> parts;
    const std::int32_t found = segments(low, high, parts);
    for (std::int32_t k = 0; k < found; ++k) {
        const auto [from, to, source] = parts[static_cast<std::size_t>(k)];
        const std::int32_t length = to - from + 1;
        std::int32_t* out = row + (from - low);
        const std::int32_t* own = costs + from;
        switch (source) {
        case Source::ceiling:
            addMinimaAvx512<false, false>(out, own, length, nullptr, ceiling, nullptr, ceiling);
            break;
        case Source::prefix:
            addMinimaAvx512<true, false>(out, own, length, prefix + (from - reach), 0, nullptr, INT32_MAX);
            break;
        case Source::lastPrefix:
            addMinimaAvx512<false, false>(out, own, length, nullptr, prefix[lastValue], nullptr, INT32_MAX);
            break;
        case Source::suffix:
            addMinimaAvx512<true, false>(out, own, length, suffix + (from - start), 0, nullptr, INT32_MAX);
            break;
        case Source::suffixAndPrefix:
            addMinimaAvx512<true, true>(out, own, length, suffix + (from - start), 0, prefix + (from - reach), 0);
            break;
        case Source::suffixAndLastPrefix:
            addMinimaAvx512<true, false>(out, own, length, suffix + (from - start), 0, nullptr, prefix[lastValue]);
            break;
        }
    }
}

#endif

} // namespace mirokel
