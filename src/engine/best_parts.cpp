// The best admitted part of every position of a chunk: ends are swept from n down,
// keeping the first index of the suffix minimum of the prefix sums; each start g is
// examined once its least admitted end is reached. Starts come in descending order, so
// an equal cost moves the choice to the lower start, as an ascending examination would
// keep it. A plain version whose loops the compiler vectorizes, and on processors with
// AVX2 one that keeps the running minima and the best parts of 16 positions in registers
// over the whole sweep.
#include "engine/best_parts.h"

namespace mirokel {

namespace {

// Branch-free selection, so that the compiler turns the loops over positions into
// vector code: maskIf gives all ones for true, select picks by such a mask.
inline std::int32_t maskIf(bool condition) { return -static_cast<std::int32_t>(condition); }
inline std::int32_t select(std::int32_t mask, std::int32_t ifSet, std::int32_t ifClear)
{
    return (ifSet & mask) | (ifClear & ~mask);
}

// Takes S[j] into the suffix minimum of every position; the lower index wins on ties.
inline void lowerSuffixMinimum(const std::int32_t* __restrict prefixJ, std::int32_t* __restrict suffixMin,
                               std::int32_t* __restrict suffixEnd, std::int32_t j, std::int32_t from,
                               std::int32_t width)
{
    for (std::int32_t k = from; k < width; ++k) {
        const std::int32_t lower = maskIf(prefixJ[k] <= suffixMin[k]);
        suffixMin[k] = select(lower, prefixJ[k], suffixMin[k]);
        suffixEnd[k] = select(lower, j, suffixEnd[k]);
    }
}

// Examines the best part starting at g of every position; an equal cost takes the lower
// start, which is examined later.
inline void examineStart(const std::int32_t* __restrict suffixMin, const std::int32_t* __restrict suffixEnd,
                         const std::int32_t* __restrict prefixG, std::int32_t* __restrict partCost,
                         std::int32_t* __restrict partStart, std::int32_t* __restrict partEnd, std::int32_t g,
                         std::int32_t from, std::int32_t width)
{
    for (std::int32_t k = from; k < width; ++k) {
        const std::int32_t cost = suffixMin[k] - prefixG[k];
        const std::int32_t better = maskIf(cost <= partCost[k]);
        partCost[k] = select(better, cost, partCost[k]);
        partStart[k] = select(better, g, partStart[k]);
        partEnd[k] = select(better, suffixEnd[k] - 1, partEnd[k]);
    }
}

// Positions from … width − 1, each step a loop over arrays.
MIROKEL_VECTOR_CLONES
void bestPartsFrom(const EtalonMatcher& e, std::int32_t n, std::int32_t from, std::int32_t width, const ChunkArrays& a)
{
    const std::int32_t* __restrict whole = a.prefix + static_cast<std::size_t>(n) * a.rowStride;
    std::int32_t* __restrict suffixMin = a.suffixMin;
    std::int32_t* __restrict suffixEnd = a.suffixEnd;
    std::int32_t* __restrict partCost = a.partCost;
    std::int32_t* __restrict partStart = a.partStart;
    std::int32_t* __restrict partEnd = a.partEnd;
    for (std::int32_t k = from; k < width; ++k) {
        suffixMin[k] = whole[k];
        suffixEnd[k] = n;
        partCost[k] = INT32_MAX;
        partStart[k] = 0;
        partEnd[k] = 0;
    }
    std::int32_t g = e.admittedStarts - 1;
    for (std::int32_t j = n; g >= 0; --j) {
        const std::int32_t* __restrict prefixJ = a.prefix + static_cast<std::size_t>(j) * a.rowStride;
        if (j < n) {
            lowerSuffixMinimum(prefixJ, suffixMin, suffixEnd, j, from, width);
        }
        for (; g >= 0 && e.firstAdmittedEnd[g] + 1 == j; --g) {
            const std::int32_t* __restrict prefixG = a.prefix + static_cast<std::size_t>(g) * a.rowStride;
            examineStart(suffixMin, suffixEnd, prefixG, partCost, partStart, partEnd, g, from, width);
        }
    }
}

#ifdef MIROKEL_AVX2_KERNELS

// 16 positions from `first`, two registers of eight. Comparisons are "greater than",
// so each choice keeps the old value where the new one is greater and takes the new one
// on ties, as the plain version does.
__attribute__((target("avx2"))) void bestPartsAvx2(const EtalonMatcher& e, std::int32_t n, std::int32_t first,
                                                   const ChunkArrays& a)
{
    auto row = [&](std::int32_t j, int half) {
        return a.prefix + static_cast<std::size_t>(j) * a.rowStride + first + 8 * half;
    };
    __m256i suffixMin[2], suffixEnd[2], partCost[2], partStart[2], partEnd[2];
    for (int h = 0; h < 2; ++h) {
        suffixMin[h] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row(n, h)));
        suffixEnd[h] = _mm256_set1_epi32(n);
        partCost[h] = _mm256_set1_epi32(INT32_MAX);
        partStart[h] = partEnd[h] = _mm256_setzero_si256();
    }
    const __m256i one = _mm256_set1_epi32(1);
    std::int32_t g = e.admittedStarts - 1;
    for (std::int32_t j = n; g >= 0; --j) {
        if (j < n) {
            const __m256i end = _mm256_set1_epi32(j);
            for (int h = 0; h < 2; ++h) {
                const __m256i prefixJ = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row(j, h)));
                const __m256i higher = _mm256_cmpgt_epi32(prefixJ, suffixMin[h]);
                suffixMin[h] = _mm256_blendv_epi8(prefixJ, suffixMin[h], higher);
                suffixEnd[h] = _mm256_blendv_epi8(end, suffixEnd[h], higher);
            }
        }
        for (; g >= 0 && e.firstAdmittedEnd[g] + 1 == j; --g) {
            const __m256i start = _mm256_set1_epi32(g);
            for (int h = 0; h < 2; ++h) {
                const __m256i prefixG = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row(g, h)));
                const __m256i cost = _mm256_sub_epi32(suffixMin[h], prefixG);
                const __m256i worse = _mm256_cmpgt_epi32(cost, partCost[h]);
                partCost[h] = _mm256_blendv_epi8(cost, partCost[h], worse);
                partStart[h] = _mm256_blendv_epi8(start, partStart[h], worse);
                partEnd[h] = _mm256_blendv_epi8(_mm256_sub_epi32(suffixEnd[h], one), partEnd[h], worse);
            }
        }
    }
    for (int h = 0; h < 2; ++h) {
        const std::int32_t k = first + 8 * h;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a.partCost + k), partCost[h]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a.partStart + k), partStart[h]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a.partEnd + k), partEnd[h]);
    }
}

#endif

} // namespace

void findBestParts(const EtalonMatcher& e, std::int32_t n, std::int32_t width, const ChunkArrays& a)
{
    std::int32_t done = 0;
#ifdef MIROKEL_AVX2_KERNELS
    if (avx2Kernels())
        for (; done + 16 <= width; done += 16) bestPartsAvx2(e, n, done, a);
#endif
    if (done < width) bestPartsFrom(e, n, done, width, a);
}

} // namespace mirokel
