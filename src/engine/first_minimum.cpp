// The first lowest value of a run and the first position of a value: plain loops that
// vectorize, and AVX-512 kernels.
#include "engine/first_minimum.h"

#include "platform/vector_clones.h"

#include <algorithm>

namespace mirokel {

#ifdef MIROKEL_AVX2_KERNELS

namespace {

// As firstEqual, sixteen values at a time, the last ones under a mask.
MIROKEL_AVX512_TARGET std::int32_t firstEqualAvx512(const std::int32_t* values, std::int32_t from, std::int32_t to,
                                                    std::int32_t target)
{
    const std::int32_t count = to - from + 1;
    const std::int32_t* v = values + from;
    const __m512i wanted = _mm512_set1_epi32(target);
    std::int32_t k = 0;
    for (; k + 16 <= count; k += 16) {
        const __mmask16 holds = _mm512_cmpeq_epi32_mask(_mm512_loadu_si512(v + k), wanted);
        if (holds != 0) return from + k + static_cast<std::int32_t>(__builtin_ctz(holds));
    }
    const auto tail = static_cast<__mmask16>((1u << (count - k)) - 1);
    const __mmask16 holds = _mm512_mask_cmpeq_epi32_mask(tail, _mm512_maskz_loadu_epi32(tail, v + k), wanted);
    return holds != 0 ? from + k + static_cast<std::int32_t>(__builtin_ctz(holds)) : -1;
}

// The lowest of values[from … to] and `ceiling`, sixteen values at a time.
MIROKEL_AVX512_TARGET std::int32_t lowestAvx512(const std::int32_t* values, std::int32_t from, std::int32_t to,
                                                std::int32_t ceiling)
{
    const std::int32_t count = to - from + 1;
    const std::int32_t* v = values + from;
    const std::int32_t whole = count / 16 * 16;
    const auto tail = static_cast<__mmask16>((1u << (count - whole)) - 1);
    __m512i lowest = _mm512_set1_epi32(ceiling);
    for (std::int32_t k = 0; k < whole; k += 16) lowest = _mm512_min_epi32(lowest, _mm512_loadu_si512(v + k));
    lowest = _mm512_min_epi32(lowest, _mm512_mask_loadu_epi32(lowest, tail, v + whole));
    return _mm512_reduce_min_epi32(lowest);
}

} // namespace

#endif

// The lowest value first, in a loop that vectorizes, then the first position holding it.
MIROKEL_VECTOR_CLONES
std::int32_t firstMinimumBelow(const std::int32_t* values, std::int32_t from, std::int32_t to, std::int32_t ceiling)
{
    if (from > to) return -1;
    std::int32_t lowest = ceiling;
#ifdef MIROKEL_AVX2_KERNELS
    if (avx512Kernels())
        lowest = lowestAvx512(values, from, to, ceiling);
    else
#endif
        for (std::int32_t q = from; q <= to; ++q) lowest = std::min(lowest, values[q]);
    return lowest < ceiling ? firstEqual(values, from, to, lowest) : -1;
}

// Sixteen positions at a time up to the block that holds the value, then one by one.
MIROKEL_VECTOR_CLONES
std::int32_t firstEqual(const std::int32_t* values, std::int32_t from, std::int32_t to, std::int32_t target)
{
    if (from > to) return -1;
#ifdef MIROKEL_AVX2_KERNELS
    if (avx512Kernels()) return firstEqualAvx512(values, from, to, target);
#endif
    constexpr std::int32_t block = 16;
    std::int32_t q = from;
    for (; q + block - 1 <= to; q += block) {
        bool holds = false;
        for (std::int32_t k = 0; k < block; ++k) holds |= values[q + k] == target;
        if (holds) break;
    }
    for (; q <= to; ++q)
        if (values[q] == target) return q;
    return -1;
}

} // namespace mirokel
