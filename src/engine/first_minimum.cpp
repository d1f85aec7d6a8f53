// The first lowest value of a run: a plain loop that vectorizes, and an AVX-512 kernel.
#include "engine/first_minimum.h"

#include "platform/vector_clones.h"

#include <algorithm>

namespace mirokel {

#ifdef MIROKEL_AVX2_KERNELS

namespace {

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

} // namespace

#endif

// The lowest value first, in a loop that vectorizes, then the first position holding it.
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

} // namespace mirokel
