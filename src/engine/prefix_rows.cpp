// The prefix rows of a chunk: a plain loop over positions that the compiler vectorizes,
// and on processors with AVX2 a kernel that keeps 64 positions' correlations in registers
// and takes two samples per multiply-add.
#include "engine/prefix_rows.h"

namespace mirokel {

namespace {

// Positions from … width − 1 of the chunk, one sample at a time.
MIROKEL_VECTOR_CLONES
void prefixRowsFrom(const EtalonMatcher& e, std::int32_t n, const std::int16_t* x, std::int32_t from,
                    std::int32_t width, const ChunkArrays& a)
{
    std::int32_t* __restrict correlation = a.correlation;
    for (std::int32_t k = from; k < width; ++k) correlation[k] = 0;
    if (e.prefixNeeded[0] != 0)
        for (std::int32_t k = from; k < width; ++k) a.prefix[k] = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t sample = e.samples[i];
        const std::int16_t* __restrict xs = x + i;
        for (std::int32_t k = from; k < width; ++k) correlation[k] += sample * xs[k];
        if (e.prefixNeeded[i + 1] == 0) continue;
        std::int32_t* __restrict row = a.prefix + static_cast<std::size_t>(i + 1) * a.rowStride;
        const std::int32_t energy = e.energy[i + 1];
        for (std::int32_t k = from; k < width; ++k) row[k] = energy - 2 * correlation[k];
    }
}

#ifdef MIROKEL_AVX2_KERNELS

// Row j of the groups: S[j] = P[j] − 2·correlation, positions back in order.
template <int Groups>
__attribute__((target("avx2"), always_inline)) inline void storeRow(const EtalonMatcher& e, std::int32_t j,
                                                                   const __m256i* low, const __m256i* high,
                                                                   std::int32_t first, const ChunkArrays& a)
{
    std::int32_t* row = a.prefix + static_cast<std::size_t>(j) * a.rowStride + first;
    const __m256i energy = _mm256_set1_epi32(e.energy[j]);
    for (int g = 0; g < Groups; ++g) {
        const __m256i front = _mm256_permute2x128_si256(low[g], high[g], 0x20);
        const __m256i back = _mm256_permute2x128_si256(low[g], high[g], 0x31);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 16 * g),
                            _mm256_sub_epi32(energy, _mm256_slli_epi32(front, 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 16 * g + 8),
                            _mm256_sub_epi32(energy, _mm256_slli_epi32(back, 1)));
    }
}

// `Groups` groups of 16 positions from `first`. For a pair of samples i, i + 1 the series
// values of both are interleaved as 16-bit pairs and one multiply-add takes both
// products of eight positions; the interleaving leaves positions 0–3 and 8–11 of a group
// in one register and 4–7 and 12–15 in the other, put back in order when a row is
// stored. A sample whose row is kept is taken alone (paired with zero).
template <int Groups>
__attribute__((target("avx2"))) void prefixRowsAvx2(const EtalonMatcher& e, std::int32_t n, const std::int16_t* x,
                                                    std::int32_t first, const ChunkArrays& a)
{
    __m256i low[Groups], high[Groups];
    for (int g = 0; g < Groups; ++g) low[g] = high[g] = _mm256_setzero_si256();
    if (e.prefixNeeded[0] != 0) storeRow<Groups>(e, 0, low, high, first, a); // P[0] = 0, no correlation yet
    for (std::int32_t i = 0; i < n;) {
        const bool alone = i + 1 == n || e.prefixNeeded[i + 1] != 0;
        const auto lowSample = static_cast<std::uint16_t>(e.samples[i]);
        const auto highSample = static_cast<std::uint16_t>(alone ? 0 : e.samples[i + 1]);
        const __m256i pair = _mm256_set1_epi32(static_cast<int>(lowSample | (std::uint32_t{highSample} << 16)));
        for (int g = 0; g < Groups; ++g) {
            const std::int16_t* xs = x + first + 16 * g + i;
            const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xs));
            // Alone, the partner is multiplied by zero: any loaded value does.
            const __m256i next = alone ? now : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xs + 1));
            low[g] = _mm256_add_epi32(low[g], _mm256_madd_epi16(_mm256_unpacklo_epi16(now, next), pair));
            high[g] = _mm256_add_epi32(high[g], _mm256_madd_epi16(_mm256_unpackhi_epi16(now, next), pair));
        }
        i += alone ? 1 : 2;
        if (e.prefixNeeded[i] != 0) storeRow<Groups>(e, i, low, high, first, a);
    }
}

#endif

} // namespace

void computePrefixRows(const EtalonMatcher& e, std::int32_t n, const std::int16_t* x, std::int32_t width,
                       const ChunkArrays& a)
{
    std::int32_t done = 0;
#ifdef MIROKEL_AVX2_KERNELS
    if (avx2Kernels()) {
        for (; done + 64 <= width; done += 64) prefixRowsAvx2<4>(e, n, x, done, a);
        for (; done + 16 <= width; done += 16) prefixRowsAvx2<1>(e, n, x, done, a);
    }
#endif
    if (done < width) prefixRowsFrom(e, n, x, done, width, a);
}

} // namespace mirokel
