// The key kernels: plain loops, and the same loops built for AVX2 and for AVX-512, where
// the scans run eight (four) keys at a time in registers.
#include "engine/key_minima.h"

#include "model/wrapping.h"
#include "platform/vector_clones.h"

#include <algorithm>

namespace mirokel {

namespace {

// ---- Plain loops, also the bodies of the vectorized window loops ------------------------

std::int64_t prefixScanPlain(const std::int32_t* costs, std::int64_t* keys, std::int32_t first, std::int32_t last,
                             std::int64_t carry)
{
    // Keeps a running minimum from first to last seeded with `carry`, so one run split over
    // several calls goes on where the last call stopped. The returned carry is the least key
    // scanned so far; with first > last it is the seed itself.
    for (std::int32_t p = first; p <= last; ++p) keys[p] = carry = std::min(carry, costKey(costs[p], p));
    return carry;
}

void suffixScanPlain(const std::int32_t* costs, std::int64_t* keys, std::int32_t first, std::int32_t last)
{
    // Starting from noKey, each position gets the least key from itself to last; a cost tie goes
    // to the lowest position, which is part of the key.
    std::int64_t carry = noKey;
    for (std::int32_t p = last; p >= first; --p) keys[p] = carry = std::min(carry, costKey(costs[p], p));
}

// What each position from … to gets from its window's least key; `spanning` windows also
// read the suffix key at their start.
template <bool spanning>
__attribute__((always_inline)) inline void answerWindows(const WindowQuery& q, std::int32_t from, std::int32_t to)
{
    const std::int64_t* __restrict prefixKeys = q.prefixKeys;
    const std::int64_t* __restrict suffixKeys = q.suffixKeys;
    const std::int32_t* __restrict own = q.own;
    std::int32_t* __restrict accumulated = q.accumulated;
    std::int32_t* __restrict predecessor = q.predecessor;
    // Copied, so that the stores above cannot be taken to change them.
    const std::int32_t near = q.tmin, far = q.tmax, start = q.startCost, mark = q.startMark;
    const std::int32_t unreached = q.unreached;
    const bool startsChains = q.startsChains;
    const std::int64_t startKey = costKey(start, 0);
    // The window of m is positions m − tmax … m − tmin. The prefix key at m − tmin covers its end
    // side, and where it crosses into the previous block the suffix key at m − tmax covers its
    // start side.
    for (std::int32_t m = from; m <= to; ++m) {
        std::int64_t key = prefixKeys[m - near];
        if constexpr (spanning) key = std::min(key, suffixKeys[m - far]);
        // The start wins ties, since a key of the start's cost at any position above 0 compares
        // above startKey. Example: start 10 and a key of cost 10 at position 5 give not lower, so
        // the entry gets wrapAdd(10, own[m]) and predecessor mark.
        const bool lower = key < startKey;
        const std::int32_t sum = wrapAdd(lower ? keyCost(key) : start, own[m]);
        // With no cheaper key, the position counts as reached only when the start may begin
        // chains; otherwise it reads `unreached`.
        accumulated[m] = lower || startsChains ? sum : unreached;
        predecessor[m] = lower ? keyPosition(key) : mark;
    }
}

// The plain window kernels are answerWindows itself. The AVX2 ones below compile the same template
// for AVX2, leaving its vectorizing to the compiler.
void withinBlockPlain(const WindowQuery& q, std::int32_t from, std::int32_t to) { answerWindows<false>(q, from, to); }
void spanningPlain(const WindowQuery& q, std::int32_t from, std::int32_t to) { answerWindows<true>(q, from, to); }

// The kernel table holds, in this order: prefix scan, suffix scan, windows within a block, and
// windows spanning two blocks.
constexpr KeyKernels plainKeyKernels{prefixScanPlain, suffixScanPlain, withinBlockPlain, spanningPlain};

#ifdef MIROKEL_AVX2_KERNELS

// ---- AVX2: four keys to a register ------------------------------------------------------

__attribute__((target("avx2"))) inline __m256i min64(__m256i a, __m256i b)
{
    // The comparison is signed 64-bit, so keys of negative costs order below those of positive
    // ones. blendv takes b in the lanes where a > b.
    return _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi64(a, b));
}

// The keys of four costs from costs[p].
__attribute__((target("avx2"))) inline __m256i keysAvx2(const std::int32_t* costs, std::int32_t p)
{
    // Reads costs[p … p + 3]. Each key holds the sign-extended cost in its high half and the
    // position in its low half, so the least key is the lowest cost at its first position.
    const __m256i wide = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(costs + p)));
    return _mm256_or_si256(_mm256_slli_epi64(wide, 32), _mm256_setr_epi64x(p, p + 1, p + 2, p + 3));
}

__attribute__((target("avx2"))) std::int64_t prefixScanAvx2(const std::int32_t* costs, std::int64_t* keys,
                                                            std::int32_t first, std::int32_t last, std::int64_t carry)
{
    const __m256i top = _mm256_set1_epi64x(noKey);
    __m256i run = _mm256_set1_epi64x(carry);
    std::int32_t p = first;
    // A log-step prefix minimum inside the register: the first min pairs each lane with the one
    // before, the second with the one two before. Example: costs 5, 3, 3, 7 at 0 … 3 become keys
    // of cost 5, 3, 3, 3, the last three all at position 1.
    for (; p + 3 <= last; p += 4) {
        __m256i v = keysAvx2(costs, p);
        v = min64(v, _mm256_blend_epi32(_mm256_permute4x64_epi64(v, _MM_SHUFFLE(2, 1, 0, 0)), top, 0x03));
        v = min64(v, _mm256_blend_epi32(_mm256_permute4x64_epi64(v, _MM_SHUFFLE(1, 0, 0, 0)), top, 0x0F));
        // The carry from one register to the next waits on one minimum only.
        const __m256i last = _mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 3, 3, 3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(keys + p), min64(v, run));
        run = min64(run, last);
    }
    // run starts as a broadcast and only meets broadcasts, so all its lanes are equal. Lane 0
    // seeds the plain loop for the last fewer than four positions.
    return prefixScanPlain(costs, keys, p, last, _mm256_extract_epi64(run, 0));
}

__attribute__((target("avx2"))) void suffixScanAvx2(const std::int32_t* costs, std::int64_t* keys,
                                                    std::int32_t first, std::int32_t last)
{
    const __m256i top = _mm256_set1_epi64x(noKey);
    __m256i run = top;
    std::int32_t p = last + 1; // keys from p on are done
    // Mirrors the prefix scan. The shifts toward lane 0 fill the upper lanes with noKey, so lane i
    // ends as the least of lanes i … 3, and lane 0 carries into the next register down.
    for (; p - 4 >= first; p -= 4) {
        __m256i v = keysAvx2(costs, p - 4);
        v = min64(v, _mm256_blend_epi32(_mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 3, 2, 1)), top, 0xC0));
        v = min64(v, _mm256_blend_epi32(_mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 3, 3, 2)), top, 0xF0));
        const __m256i first = _mm256_permute4x64_epi64(v, _MM_SHUFFLE(0, 0, 0, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(keys + p - 4), min64(v, run));
        run = min64(run, first);
    }
    // The fewer than four positions left below p are handled one by one, downward from the carried
    // key.
    for (std::int64_t carry = _mm256_extract_epi64(run, 0); p > first; --p)
        keys[p - 1] = carry = std::min(carry, costKey(costs[p - 1], p - 1));
}

__attribute__((target("avx2"))) void withinBlockAvx2(const WindowQuery& q, std::int32_t from, std::int32_t to)
{
    answerWindows<false>(q, from, to);
}

__attribute__((target("avx2"))) void spanningAvx2(const WindowQuery& q, std::int32_t from, std::int32_t to)
{
    answerWindows<true>(q, from, to);
}

constexpr KeyKernels avx2KeyKernels{prefixScanAvx2, suffixScanAvx2, withinBlockAvx2, spanningAvx2};

// ---- AVX-512: eight keys to a register, tails under masks -------------------------------

// The keys of the costs from costs[p] in the lanes of `lanes` (the others zero).
MIROKEL_AVX512_TARGET inline __m512i keysAvx512(const std::int32_t* costs, std::int32_t p, __mmask8 lanes)
{
    // Inactive lanes load a zero cost but still get their position.
    const __m512i wide = _mm512_cvtepi32_epi64(_mm256_maskz_loadu_epi32(lanes, costs + p));
    return _mm512_or_si512(_mm512_slli_epi64(wide, 32),
                           _mm512_add_epi64(_mm512_set1_epi64(p), _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7)));
}

MIROKEL_AVX512_TARGET inline __mmask8 firstLanes(std::int32_t count)
{
    // Example: count 3 gives the mask 0b111.
    return count >= 8 ? __mmask8{0xFF} : static_cast<__mmask8>((1u << count) - 1u);
}

MIROKEL_AVX512_TARGET std::int64_t prefixScanAvx512(const std::int32_t* costs, std::int64_t* keys,
                                                    std::int32_t first, std::int32_t last, std::int64_t carry)
{
    const __m512i top = _mm512_set1_epi64(noKey);
    __m512i run = _mm512_set1_epi64(carry);
    for (std::int32_t p = first; p <= last; p += 8) {
        const std::int32_t count = std::min(8, last - p + 1);
        const __mmask8 lanes = firstLanes(count);
        __m512i v = keysAvx512(costs, p, lanes);
        // alignr with top shifts v up one lane, filling lane 0 from top. After shifts of one, two
        // and four lanes, each lane holds the least of itself and every lane below it. The
        // inactive lanes lie above count − 1, so they never reach an active lane.
        v = _mm512_min_epi64(v, _mm512_alignr_epi64(v, top, 7)); // each lane with the one before
        v = _mm512_min_epi64(v, _mm512_alignr_epi64(v, top, 6));
        v = _mm512_min_epi64(v, _mm512_alignr_epi64(v, top, 4));
        // The carry from one register to the next waits on one minimum only.
        const __m512i last = _mm512_permutexvar_epi64(_mm512_set1_epi64(count - 1), v);
        _mm512_mask_storeu_epi64(keys + p, lanes, _mm512_min_epi64(v, run));
        run = _mm512_min_epi64(run, last);
    }
    // run stays a broadcast, so lane 0 is the carry; with first > last it is the seed unchanged.
    return _mm_cvtsi128_si64(_mm512_castsi512_si128(run));
}

MIROKEL_AVX512_TARGET void suffixScanAvx512(const std::int32_t* costs, std::int64_t* keys, std::int32_t first,
                                            std::int32_t last)
{
    const __m512i top = _mm512_set1_epi64(noKey);
    __m512i run = top;
    for (std::int32_t end = last + 1; end > first; end -= 8) { // keys from end on are done
        const std::int32_t p = std::max(first, end - 8);
        const __mmask8 lanes = firstLanes(end - p);
        // Here the inactive lanes are the high ones, which a suffix scan would carry down into the
        // active lanes. They are therefore set to noKey before scanning.
        __m512i v = _mm512_mask_mov_epi64(top, lanes, keysAvx512(costs, p, lanes));
        // Each shift brings higher lanes down toward lane 0, after which each lane holds the least
        // of itself and every lane above it.
        v = _mm512_min_epi64(v, _mm512_alignr_epi64(top, v, 1)); // each lane with the one after
        v = _mm512_min_epi64(v, _mm512_alignr_epi64(top, v, 2));
        v = _mm512_min_epi64(v, _mm512_alignr_epi64(top, v, 4));
        // Lane 0, the least key of this register's positions, is broadcast to carry into the next
        // lower register.
        const __m512i first = _mm512_permutexvar_epi64(_mm512_setzero_si512(), v);
        _mm512_mask_storeu_epi64(keys + p, lanes, _mm512_min_epi64(v, run));
        run = _mm512_min_epi64(run, first);
    }
}

// The windows of eight positions at a time, the last ones under a mask: no loop of
// leftovers after the vector loop, which matters for runs as short as tmin.
template <bool spanning>
MIROKEL_AVX512_TARGET inline void answerWindowsAvx512(const WindowQuery& q, std::int32_t from, std::int32_t to)
{
    const __m512i startKey = _mm512_set1_epi64(costKey(q.startCost, 0));
    const __m256i start = _mm256_set1_epi32(q.startCost);
    const __m256i mark = _mm256_set1_epi32(q.startMark);
    const __m256i unreached = _mm256_set1_epi32(q.unreached);
    const __mmask8 startsChains = q.startsChains ? __mmask8{0xFF} : __mmask8{0};
    for (std::int32_t m = from; m <= to; m += 8) {
        const __mmask8 lanes = firstLanes(to - m + 1);
        // Inactive lanes load zero keys, but their results are never stored because every store is
        // masked by `lanes`.
        __m512i key = _mm512_maskz_loadu_epi64(lanes, q.prefixKeys + m - q.tmin);
        if constexpr (spanning) key = _mm512_min_epi64(key, _mm512_maskz_loadu_epi64(lanes, q.suffixKeys + m - q.tmax));
        const __mmask8 lower = _mm512_cmplt_epi64_mask(key, startKey);
        // The arithmetic shift keeps the cost's sign, and narrowing to 32 bits then drops nothing.
        const __m256i cost = _mm512_cvtepi64_epi32(_mm512_srai_epi64(key, 32));
        const __m256i position = _mm512_cvtepi64_epi32(key);
        const __m256i sum = _mm256_add_epi32(_mm256_mask_blend_epi32(lower, start, cost),
                                             _mm256_maskz_loadu_epi32(lanes, q.own + m));
        // lower | startsChains picks the sum under the same rule as the plain loop.
        _mm256_mask_storeu_epi32(q.accumulated + m, lanes,
                                 _mm256_mask_blend_epi32(lower | startsChains, unreached, sum));
        _mm256_mask_storeu_epi32(q.predecessor + m, lanes, _mm256_mask_blend_epi32(lower, mark, position));
    }
}

MIROKEL_AVX512_TARGET void withinBlockAvx512(const WindowQuery& q, std::int32_t from, std::int32_t to)
{
    answerWindowsAvx512<false>(q, from, to);
}

MIROKEL_AVX512_TARGET void spanningAvx512(const WindowQuery& q, std::int32_t from, std::int32_t to)
{
    answerWindowsAvx512<true>(q, from, to);
}

constexpr KeyKernels avx512KeyKernels{prefixScanAvx512, suffixScanAvx512, withinBlockAvx512, spanningAvx512};

#endif

} // namespace

// Gives the least key of costs[first … last], or noKey when the run is empty.
MIROKEL_VECTOR_CLONES
std::int64_t leastKey(const std::int32_t* costs, std::int32_t first, std::int32_t last)
{
    std::int64_t least = noKey;
    for (std::int32_t p = first; p <= last; ++p) least = std::min(least, costKey(costs[p], p));
    return least;
}

const KeyKernels& keyKernels()
{
#ifdef MIROKEL_AVX2_KERNELS
    // Without MIROKEL_AVX2_KERNELS, and for any set the switch does not name, the plain kernels
    // are used.
    switch (kernelSet()) {
    case KernelSet::plain: return plainKeyKernels;
    case KernelSet::avx2: return avx2KeyKernels;
    case KernelSet::avx512: return avx512KeyKernels;
    }
#endif
    return plainKeyKernels;
}

} // namespace mirokel
