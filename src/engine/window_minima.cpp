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
#endif
    for (std::int32_t start = 0; start < count; start += width) {
        const std::int32_t length = std::min(width, count - start);
#ifdef MIROKEL_AVX2_KERNELS
        if (avx2) {
            blockAvx2(from, start, length);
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
// and joined to the minimum carried from the registers before it.
__attribute__((target("avx2"))) void WindowMinima::blockAvx2(const std::int32_t* from, std::int32_t start,
                                                             std::int32_t length)
{
    const __m256i top = _mm256_set1_epi32(ceiling);
    const std::int32_t end = start + length;
    __m256i carry = top;
    std::int32_t i = start;
    for (; i + 8 <= end; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i minima = _mm256_min_epi32(scanForwards(v, top), carry);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefix + i), minima);
        carry = _mm256_permutevar8x32_epi32(minima, _mm256_set1_epi32(7));
    }
    for (std::int32_t run = _mm256_cvtsi256_si32(carry); i < end; ++i) prefix[i] = run = std::min(run, from[i]);
    carry = top;
    i = end;
    for (; i - 8 >= start; i -= 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i - 8));
        const __m256i minima = _mm256_min_epi32(scanBackwards(v, top), carry);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(suffix + i - 8), minima);
        carry = _mm256_permutevar8x32_epi32(minima, _mm256_setzero_si256());
    }
    for (std::int32_t run = _mm256_cvtsi256_si32(carry); i > start; --i) suffix[i - 1] = run = std::min(run, from[i - 1]);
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
MIROKEL_VECTOR_CLONES
void WindowMinima::addTo(const std::int32_t* costs, std::int32_t* row, std::int32_t low, std::int32_t high) const
{
    auto fill = [&](std::int32_t from, std::int32_t to, auto minimum) {
        for (std::int32_t m = from; m <= to; ++m) row[m - low] = wrapAdd(minimum(m), costs[m]);
    };
    const std::int32_t reach = tmin + first;  // window end relative to first: m − reach
    const std::int32_t start = tmax + first;  // window start relative to first: m − start
    std::array<std::int32_t, 6> bounds{
        reach,                      // from here the window ends at a value
        start,                      // from here it starts at one
        start + lastBlock,          // from here it starts in the last block
        start + count,              // from here it holds none
        reach + count,              // from here its end is cut to the last value
        high + 1,
    };
    std::sort(bounds.begin(), bounds.end());
    const std::int32_t lastValue = count - 1;
    std::int32_t from = low;
    for (const std::int32_t bound : bounds) {
        const std::int32_t to = std::min(bound, high + 1) - 1;
        if (from > to) continue;
        const std::int32_t a = from - start;
        const std::int32_t b = from - reach;
        const bool endCut = b > lastValue;
        if (count == 0 || b < 0 || a >= count)
            fill(from, to, [&](std::int32_t) { return ceiling; });
        else if (a < 0 && !endCut)
            fill(from, to, [&](std::int32_t m) { return prefix[m - reach]; });
        else if (a < 0)
            fill(from, to, [&](std::int32_t) { return prefix[lastValue]; });
        else if (a >= lastBlock)
            fill(from, to, [&](std::int32_t m) { return suffix[m - start]; });
        else if (!endCut)
            fill(from, to, [&](std::int32_t m) { return std::min(suffix[m - start], prefix[m - reach]); });
        else
            fill(from, to, [&](std::int32_t m) { return std::min(suffix[m - start], prefix[lastValue]); });
        from = to + 1;
    }
}

} // namespace mirokel
