// The vector sweep of the matches, under AVX-512 and under AVX2. A list's best match: two
// blocks at a time (of 32 positions under AVX-512, of 16 under AVX2), the etalons in list
// order, each one's result folded into the blocks' best match in registers and stored
// once. Whole etalons: one block at a time, up to eight etalons on shared series loads
// (four under AVX2), each into its own row.
#include "engine/match_sweep.h"

#include "platform/vector_clones.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

namespace mirokel {

bool sweepMatchesExactly(const EtalonMatcher& e, std::int32_t n)
{
    if (!e.prefixMinimumExact || e.admittedStarts > sweepMostStarts) return false;
    for (std::int32_t i = 0; i < n; ++i)
        if (std::abs(std::int32_t{e.samples[i]}) > INT16_MAX / 2) return false;
    return true;
}

#ifdef MIROKEL_AVX2_KERNELS

namespace {

// A lane of a doubled negated sample in its low (or high) 16 bits, the other half 0: a
// multiply-add of series pairs with it takes the product of their low (or high) value.
inline std::int32_t lowHalf(std::int32_t value) { return static_cast<std::uint16_t>(value); }
inline std::int32_t highHalf(std::int32_t value)
{
    return static_cast<std::int32_t>(std::uint32_t{static_cast<std::uint16_t>(value)} << 16);
}

// Values of `Blocks` blocks of 32 positions: register 2·b holds the even positions 0, 2,
// … 30 of block b, register 2·b + 1 its odd positions 1, 3, … 31.
template <int Blocks>
struct Lanes {
    static constexpr int count = 2 * Blocks;
    __m512i r[count];
};

// The match of one etalon at the blocks' positions: cost, and cut start | cut end << 16.
template <int Blocks>
struct BlockMatch {
    Lanes<Blocks> cost;
    Lanes<Blocks> cut;
};

template <bool Tail>
MIROKEL_AVX512_TARGET inline __m512i loadSamples(const std::int16_t* p, __mmask32 mask)
{
    if constexpr (Tail)
        return _mm512_maskz_loadu_epi16(mask, p);
    else
        return _mm512_loadu_si512(p);
}

// The sweep of one etalon over the blocks: the running sums, the pool of starts and the
// best part of every position. Several blocks at once keep several multiply-add chains
// going.
template <int Blocks>
class EtalonSweep {
public:
    static constexpr int count = Lanes<Blocks>::count;

    // saved: room for the prefix sums of sweepMostStarts starts.
    MIROKEL_AVX512_TARGET EtalonSweep(const EtalonMatcher& e, Lanes<Blocks>* saved)
        : e(e), starts(e.admittedStarts), firstEnd(e.firstAdmittedEnd[0] + 1), saved(saved)
    {
        for (int k = 0; k < count; ++k) {
            sum.r[k] = _mm512_setzero_si512();
            poolMax.r[k] = _mm512_set1_epi32(INT32_MIN);
            poolStart.r[k] = _mm512_setzero_si512();
            partCost.r[k] = _mm512_set1_epi32(INT32_MAX);
            partCut.r[k] = _mm512_setzero_si512();
        }
    }

    // Takes S[j]: keeps it for a start, lets the starts whose least end is j − 1 join the
    // pool, and offers the part ending at j − 1.
    MIROKEL_AVX512_TARGET void visit(std::int32_t j)
    {
        const __m512i energy = _mm512_set1_epi32(e.energy[j]);
        for (int k = 0; k < count; ++k) prefix.r[k] = _mm512_add_epi32(sum.r[k], energy);
        if (j < starts) saved[j] = prefix;
        for (; joined < starts && e.firstAdmittedEnd[joined] + 1 == j; ++joined) {
            const __m512i start = _mm512_set1_epi32(joined);
            for (int k = 0; k < count; ++k) {
                const __m512i value = saved[joined].r[k];
                const __mmask16 higher = _mm512_cmpgt_epi32_mask(value, poolMax.r[k]);
                poolMax.r[k] = _mm512_max_epi32(poolMax.r[k], value);
                poolStart.r[k] = _mm512_mask_mov_epi32(poolStart.r[k], higher, start);
            }
        }
        if (j < firstEnd) return;
        const __m512i end = _mm512_set1_epi32(highHalf(j - 1));
        for (int k = 0; k < count; ++k) {
            const __m512i cost = _mm512_sub_epi32(prefix.r[k], poolMax.r[k]);
            const __mmask16 cheaper = _mm512_cmplt_epi32_mask(cost, partCost.r[k]);
            partCost.r[k] = _mm512_min_epi32(partCost.r[k], cost);
            partCut.r[k] = _mm512_mask_or_epi32(partCut.r[k], cheaper, poolStart.r[k], end);
        }
    }

    // Adds sample i alone: values[b] holds the series values i … i + 31 of block b.
    MIROKEL_AVX512_TARGET void addOne(const __m512i* values, std::int32_t doubled)
    {
        const __m512i low = _mm512_set1_epi32(lowHalf(doubled));
        const __m512i high = _mm512_set1_epi32(highHalf(doubled));
        for (int b = 0; b < Blocks; ++b) {
            sum.r[2 * b] = _mm512_dpwssd_epi32(sum.r[2 * b], values[b], low);
            sum.r[2 * b + 1] = _mm512_dpwssd_epi32(sum.r[2 * b + 1], values[b], high);
        }
    }

    // Adds samples i and i + 1: now[b] holds the values of block b from i, next[b] those
    // from i + 1.
    MIROKEL_AVX512_TARGET void addPair(const __m512i* now, const __m512i* next, std::int32_t doubled,
                                       std::int32_t nextDoubled)
    {
        const __m512i pair = _mm512_set1_epi32(lowHalf(doubled) | highHalf(nextDoubled));
        for (int b = 0; b < Blocks; ++b) {
            sum.r[2 * b] = _mm512_dpwssd_epi32(sum.r[2 * b], now[b], pair);
            sum.r[2 * b + 1] = _mm512_dpwssd_epi32(sum.r[2 * b + 1], next[b], pair);
        }
    }

    // After visit(n): the whole etalon unless a part is strictly cheaper.
    MIROKEL_AVX512_TARGET BlockMatch<Blocks> result(std::int32_t n) const
    {
        const __m512i wholeCut = _mm512_set1_epi32(highHalf(n - 1));
        BlockMatch<Blocks> match;
        for (int k = 0; k < count; ++k) {
            const __mmask16 part = _mm512_cmplt_epi32_mask(partCost.r[k], prefix.r[k]);
            match.cost.r[k] = _mm512_mask_mov_epi32(prefix.r[k], part, partCost.r[k]);
            match.cut.r[k] = _mm512_mask_mov_epi32(wholeCut, part, partCut.r[k]);
        }
        return match;
    }

private:
    const EtalonMatcher& e;
    std::int32_t starts;     // starts of parts
    std::int32_t firstEnd;   // the least j = h + 1 of an admitted part
    std::int32_t joined = 0; // starts in the pool
    Lanes<Blocks> sum;       // Σ (−2·e[i])·x[m + i] over the samples so far
    Lanes<Blocks> prefix;    // S[j] of the last visit; after visit(n) the whole etalon's cost
    Lanes<Blocks> poolMax;   // the greatest S[g] of the pool
    Lanes<Blocks> poolStart; // its first start
    Lanes<Blocks> partCost;  // the best part so far
    Lanes<Blocks> partCut;   // its start | end << 16
    Lanes<Blocks>* saved;    // S[g] of the starts, until they join the pool
};

// Positions m … m + 32·Blocks − 1 of x (with a tail block, `width` of them valid; the
// rest computed from zeros and never stored). Two samples per multiply-add where no
// prefix sum is wanted between them. The loads read no series value beyond the last
// valid position's: a pair load at i reads values i … i + 32 of its block, and its even
// lanes use values up to the last valid position + 1, sample i + 1 ≤ n − 1 of that
// position; every other load uses values up to the last valid position alone.
template <int Blocks, bool Tail>
struct BlockLoads {
    MIROKEL_AVX512_TARGET explicit BlockLoads(std::int32_t width)
        : pairMask(Tail && width < 31 ? (__mmask32{1} << (width + 1)) - 1 : ~__mmask32{0}),
          ownMask(Tail ? (__mmask32{1} << width) - 1 : ~__mmask32{0})
    {
    }
    // The values from i of every block, for a sample taken alone.
    MIROKEL_AVX512_TARGET void one(const std::int16_t* x, std::int32_t i, __m512i* now) const
    {
        for (int b = 0; b < Blocks; ++b) now[b] = loadSamples<Tail>(x + 32 * b + i, ownMask);
    }
    // The values from i and from i + 1 of every block, for samples i and i + 1.
    MIROKEL_AVX512_TARGET void pair(const std::int16_t* x, std::int32_t i, __m512i* now, __m512i* next) const
    {
        for (int b = 0; b < Blocks; ++b) {
            now[b] = loadSamples<Tail>(x + 32 * b + i, pairMask);
            next[b] = loadSamples<Tail>(x + 32 * b + i + 1, ownMask);
        }
    }
    __mmask32 pairMask;
    __mmask32 ownMask;
};

// Adds samples i and i + 1 of the etalon to `sum`; i is even.
template <int Blocks, bool Tail>
__attribute__((always_inline)) MIROKEL_AVX512_TARGET inline void addWholePair(const EtalonMatcher& e,
                                                                              const std::int16_t* x, std::int32_t i,
                                                                              const BlockLoads<Blocks, Tail>& loads,
                                                                              Lanes<Blocks>& sum)
{
    __m512i now[Blocks], next[Blocks];
    loads.pair(x, i, now, next);
    const __m512i pair = _mm512_set1_epi32(e.samplePairs[i / 2]);
    for (int b = 0; b < Blocks; ++b) {
        sum.r[2 * b] = _mm512_dpwssd_epi32(sum.r[2 * b], now[b], pair);
        sum.r[2 * b + 1] = _mm512_dpwssd_epi32(sum.r[2 * b + 1], next[b], pair);
    }
}

// An etalon without admitted parts: the whole etalon's cost, S[n], summed in two
// interleaved halves so that twice as many multiply-add chains run at once.
template <int Blocks, bool Tail>
__attribute__((always_inline)) MIROKEL_AVX512_TARGET inline BlockMatch<Blocks> wholeEtalon(const EtalonMatcher& e,
                                                                                           std::int32_t n,
                                                                                           const std::int16_t* x,
                                                                                           std::int32_t width)
{
    constexpr int lanes = Lanes<Blocks>::count;
    const BlockLoads<Blocks, Tail> loads(width);
    Lanes<Blocks> sum, other;
    for (int k = 0; k < lanes; ++k) sum.r[k] = other.r[k] = _mm512_setzero_si512();
    std::int32_t i = 0;
    for (; i + 3 < n; i += 4) {
        addWholePair(e, x, i, loads, sum);
        addWholePair(e, x, i + 2, loads, other);
    }
    if (i + 1 < n) {
        addWholePair(e, x, i, loads, sum);
        i += 2;
    }
    if (i < n) {
        __m512i now[Blocks];
        loads.one(x, i, now);
        const std::int32_t doubled = -2 * std::int32_t{e.samples[i]};
        const __m512i low = _mm512_set1_epi32(lowHalf(doubled));
        const __m512i high = _mm512_set1_epi32(highHalf(doubled));
        for (int b = 0; b < Blocks; ++b) {
            other.r[2 * b] = _mm512_dpwssd_epi32(other.r[2 * b], now[b], low);
            other.r[2 * b + 1] = _mm512_dpwssd_epi32(other.r[2 * b + 1], now[b], high);
        }
    }
    const __m512i energy = _mm512_set1_epi32(e.energy[n]);
    const __m512i wholeCut = _mm512_set1_epi32(highHalf(n - 1));
    BlockMatch<Blocks> match;
    for (int k = 0; k < lanes; ++k) {
        match.cost.r[k] = _mm512_add_epi32(_mm512_add_epi32(sum.r[k], other.r[k]), energy);
        match.cut.r[k] = wholeCut;
    }
    return match;
}

template <int Blocks, bool Tail>
__attribute__((always_inline)) MIROKEL_AVX512_TARGET inline BlockMatch<Blocks> sweepEtalon(
    const EtalonMatcher& e, std::int32_t n, const std::int16_t* x, std::int32_t width, Lanes<Blocks>* saved)
{
    static_assert(!Tail || Blocks == 1);
    if (!e.anyPart) return wholeEtalon<Blocks, Tail>(e, n, x, width);
    const BlockLoads<Blocks, Tail> loads(width);
    EtalonSweep<Blocks> sweep(e, saved);
    __m512i now[Blocks], next[Blocks];
    for (std::int32_t i = 0; i < n;) {
        if (e.prefixNeeded[i] != 0) sweep.visit(i);
        const std::int32_t doubled = -2 * std::int32_t{e.samples[i]};
        if (i + 1 == n || e.prefixNeeded[i + 1] != 0) {
            loads.one(x, i, now);
            sweep.addOne(now, doubled);
            ++i;
            continue;
        }
        loads.pair(x, i, now, next);
        sweep.addPair(now, next, doubled, -2 * std::int32_t{e.samples[i + 1]});
        i += 2;
    }
    sweep.visit(n);
    return sweep.result(n);
}

// The 16-bit values of the low (or high) halves of even and odd lanes, in position order.
MIROKEL_AVX512_TARGET inline __m512i lowHalvesInOrder(__m512i even, __m512i odd)
{
    return _mm512_mask_blend_epi16(0xAAAAAAAAu, even, _mm512_slli_epi32(odd, 16));
}
MIROKEL_AVX512_TARGET inline __m512i highHalvesInOrder(__m512i even, __m512i odd)
{
    return _mm512_mask_blend_epi16(0xAAAAAAAAu, _mm512_srli_epi32(even, 16), odd);
}

// The best match over the etalons at positions m … m + 32·Blocks − 1 (`width` of them
// with a tail block), stored in position order.
template <int Blocks, bool Tail>
MIROKEL_AVX512_TARGET void sweepBlocks(const EtalonMatcher* const* etalons, std::int32_t count, std::int32_t n,
                                       const std::int16_t* x, std::int32_t m, std::int32_t width, const MatchRow& out)
{
    constexpr int lanes = Lanes<Blocks>::count;
    Lanes<Blocks> saved[sweepMostStarts];
    BlockMatch<Blocks> best = sweepEtalon<Blocks, Tail>(*etalons[0], n, x + m, width, saved);
    Lanes<Blocks> slot;
    for (int k = 0; k < lanes; ++k) slot.r[k] = _mm512_set1_epi32(etalons[0]->slot);
    for (std::int32_t d = 1; d < count; ++d) {
        const BlockMatch<Blocks> match = sweepEtalon<Blocks, Tail>(*etalons[d], n, x + m, width, saved);
        const __m512i etalonSlot = _mm512_set1_epi32(etalons[d]->slot);
        for (int k = 0; k < lanes; ++k) {
            const __mmask16 cheaper = _mm512_cmplt_epi32_mask(match.cost.r[k], best.cost.r[k]);
            best.cost.r[k] = _mm512_mask_mov_epi32(best.cost.r[k], cheaper, match.cost.r[k]);
            best.cut.r[k] = _mm512_mask_mov_epi32(best.cut.r[k], cheaper, match.cut.r[k]);
            slot.r[k] = _mm512_mask_mov_epi32(slot.r[k], cheaper, etalonSlot);
        }
    }
    const __m512i front = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i back = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    for (int b = 0; b < Blocks; ++b) {
        const int even = 2 * b, odd = 2 * b + 1;
        const std::int32_t at = m + 32 * b;
        const __m512i costFront = _mm512_permutex2var_epi32(best.cost.r[even], front, best.cost.r[odd]);
        const __m512i costBack = _mm512_permutex2var_epi32(best.cost.r[even], back, best.cost.r[odd]);
        const __m512i slots = lowHalvesInOrder(slot.r[even], slot.r[odd]);
        const __m512i cutStarts = lowHalvesInOrder(best.cut.r[even], best.cut.r[odd]);
        const __m512i cutEnds = highHalvesInOrder(best.cut.r[even], best.cut.r[odd]);
        if constexpr (Tail) {
            const __mmask32 valid = (__mmask32{1} << width) - 1;
            _mm512_mask_storeu_epi32(out.costs + at, static_cast<__mmask16>(valid), costFront);
            _mm512_mask_storeu_epi32(out.costs + at + 16, static_cast<__mmask16>(valid >> 16), costBack);
            _mm512_mask_storeu_epi16(out.slots + at, valid, slots);
            _mm512_mask_storeu_epi16(out.cutStarts + at, valid, cutStarts);
            _mm512_mask_storeu_epi16(out.cutEnds + at, valid, cutEnds);
        } else {
            _mm512_storeu_si512(out.costs + at, costFront);
            _mm512_storeu_si512(out.costs + at + 16, costBack);
            _mm512_storeu_si512(out.slots + at, slots);
            _mm512_storeu_si512(out.cutStarts + at, cutStarts);
            _mm512_storeu_si512(out.cutEnds + at, cutEnds);
        }
    }
}

// The costs of one block of 32 positions in position order, from their even and odd lanes.
template <bool Tail>
MIROKEL_AVX512_TARGET inline void storeCosts(const MatchRow& out, std::int32_t at, std::int32_t width, __m512i costEven,
                                             __m512i costOdd)
{
    const __m512i front = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i back = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    const __m512i costFront = _mm512_permutex2var_epi32(costEven, front, costOdd);
    const __m512i costBack = _mm512_permutex2var_epi32(costEven, back, costOdd);
    if constexpr (Tail) {
        const __mmask32 valid = (__mmask32{1} << width) - 1;
        _mm512_mask_storeu_epi32(out.costs + at, static_cast<__mmask16>(valid), costFront);
        _mm512_mask_storeu_epi32(out.costs + at + 16, static_cast<__mmask16>(valid >> 16), costBack);
    } else {
        _mm512_storeu_si512(out.costs + at, costFront);
        _mm512_storeu_si512(out.costs + at + 16, costBack);
    }
}

// The costs, and the 16-bit slots and cuts in position order.
template <bool Tail>
MIROKEL_AVX512_TARGET inline void storeBlock(const MatchRow& out, std::int32_t at, std::int32_t width, __m512i costEven,
                                             __m512i costOdd, __m512i slots, __m512i cutStarts, __m512i cutEnds)
{
    storeCosts<Tail>(out, at, width, costEven, costOdd);
    if constexpr (Tail) {
        const __mmask32 valid = (__mmask32{1} << width) - 1;
        _mm512_mask_storeu_epi16(out.slots + at, valid, slots);
        _mm512_mask_storeu_epi16(out.cutStarts + at, valid, cutStarts);
        _mm512_mask_storeu_epi16(out.cutEnds + at, valid, cutEnds);
    } else {
        _mm512_storeu_si512(out.slots + at, slots);
        _mm512_storeu_si512(out.cutStarts + at, cutStarts);
        _mm512_storeu_si512(out.cutEnds + at, cutEnds);
    }
}

// The whole costs of `Group` etalons without admitted parts at one block of 32
// positions, every load of the series shared by the group: cost[g] holds the even and
// the odd positions of etalon g.
template <int Group, bool Tail>
__attribute__((always_inline)) MIROKEL_AVX512_TARGET inline void wholeCosts(const EtalonMatcher* const* etalons,
                                                                            std::int32_t n, const std::int16_t* x,
                                                                            std::int32_t width,
                                                                            __m512i (&cost)[Group][2])
{
    const BlockLoads<1, Tail> loads(width);
    for (int g = 0; g < Group; ++g) cost[g][0] = cost[g][1] = _mm512_setzero_si512();
    __m512i now[1], next[1];
    std::int32_t i = 0;
    for (; i + 1 < n; i += 2) {
        loads.pair(x, i, now, next);
        for (int g = 0; g < Group; ++g) {
            const __m512i pair = _mm512_set1_epi32(etalons[g]->samplePairs[i / 2]);
            cost[g][0] = _mm512_dpwssd_epi32(cost[g][0], now[0], pair);
            cost[g][1] = _mm512_dpwssd_epi32(cost[g][1], next[0], pair);
        }
    }
    if (i < n) {
        loads.one(x, i, now);
        for (int g = 0; g < Group; ++g) {
            const std::int32_t doubled = -2 * std::int32_t{etalons[g]->samples[i]};
            cost[g][0] = _mm512_dpwssd_epi32(cost[g][0], now[0], _mm512_set1_epi32(lowHalf(doubled)));
            cost[g][1] = _mm512_dpwssd_epi32(cost[g][1], now[0], _mm512_set1_epi32(highHalf(doubled)));
        }
    }
    for (int g = 0; g < Group; ++g) {
        const __m512i energy = _mm512_set1_epi32(etalons[g]->energy[n]);
        cost[g][0] = _mm512_add_epi32(cost[g][0], energy);
        cost[g][1] = _mm512_add_epi32(cost[g][1], energy);
    }
}

// The whole etalon's match of each of `Group` etalons at one block, into its own row.
template <int Group, bool Tail>
MIROKEL_AVX512_TARGET void wholeRowsBlock(const EtalonMatcher* const* etalons, std::int32_t n, const std::int16_t* x,
                                          std::int32_t m, std::int32_t width, const MatchRow* outs,
                                          const bool* costsOnly)
{
    __m512i cost[Group][2];
    wholeCosts<Group, Tail>(etalons, n, x + m, width, cost);
    const __m512i cutStarts = _mm512_setzero_si512();
    const __m512i cutEnds = _mm512_set1_epi16(static_cast<std::int16_t>(n - 1));
    for (int g = 0; g < Group; ++g) {
        if (costsOnly[g])
            storeCosts<Tail>(outs[g], m, width, cost[g][0], cost[g][1]);
        else
            storeBlock<Tail>(outs[g], m, width, cost[g][0], cost[g][1], _mm512_set1_epi16(etalons[g]->slot), cutStarts,
                             cutEnds);
    }
}

template <int Group>
void wholeRows(const EtalonMatcher* const* etalons, std::int32_t n, const std::int16_t* x, std::int32_t first,
               std::int32_t last, const MatchRow* outs, const bool* costsOnly)
{
    std::int32_t m = first;
    for (; m + 32 <= last + 1; m += 32) wholeRowsBlock<Group, false>(etalons, n, x, m, 32, outs, costsOnly);
    if (m <= last) wholeRowsBlock<Group, true>(etalons, n, x, m, last - m + 1, outs, costsOnly);
}

// The etalons from d on in groups of `Group` while they last, then in at most one group of
// each smaller power of two: rows(group, d) matches the group from etalon d, the group's
// size a std::integral_constant.
template <int Group, class Rows>
void inGroups(std::int32_t d, std::int32_t count, const Rows& rows)
{
    for (; d + Group <= count; d += Group) rows(std::integral_constant<int, Group>{}, d);
    if constexpr (Group > 1) inGroups<Group / 2>(d, count, rows);
}

// The AVX2 sweep: blocks of 16 positions, the even positions 0, 2, … 14 in one register
// and the odd ones in another, as in the AVX-512 blocks; a multiply-add of 16-bit pairs
// followed by an add gives the same 32-bit sums as the AVX-512 one. A best match takes
// two blocks at a time, which spills some of the sweep's registers but halves its
// bookkeeping per position; whole etalons go one block at a time in groups of up to four.
namespace avx2 {

constexpr std::int32_t blockWidth = 16;

// Values of `Blocks` blocks: r[2·b] the even positions of block b, r[2·b + 1] its odd ones.
template <int Blocks>
struct Lanes {
    static constexpr int count = 2 * Blocks;
    __m256i r[count];
};

// The match of one etalon at the blocks' positions: cost, and cut start | cut end << 16.
template <int Blocks>
struct BlockMatch {
    Lanes<Blocks> cost;
    Lanes<Blocks> cut;
};

MIROKEL_AVX2_TARGET inline __m256i loadValues(const std::int16_t* from)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

template <int Blocks>
MIROKEL_AVX2_TARGET inline Lanes<Blocks> everywhere(__m256i value)
{
    Lanes<Blocks> lanes;
    for (int k = 0; k < Lanes<Blocks>::count; ++k) lanes.r[k] = value;
    return lanes;
}

// The sweep of one etalon over the blocks, as the AVX-512 EtalonSweep: the running sums,
// the pool of starts and the best part of every position.
template <int Blocks>
class EtalonSweep {
public:
    static constexpr int count = Lanes<Blocks>::count;

    // saved: room for the prefix sums of sweepMostStarts starts.
    MIROKEL_AVX2_TARGET EtalonSweep(const EtalonMatcher& e, Lanes<Blocks>* saved)
        : e(e), starts(e.admittedStarts), firstEnd(e.firstAdmittedEnd[0] + 1), saved(saved),
          sum(everywhere<Blocks>(_mm256_setzero_si256())), poolMax(everywhere<Blocks>(_mm256_set1_epi32(INT32_MIN))),
          poolStart(everywhere<Blocks>(_mm256_setzero_si256())),
          partCost(everywhere<Blocks>(_mm256_set1_epi32(INT32_MAX))),
          partCut(everywhere<Blocks>(_mm256_setzero_si256()))
    {
    }

    // Takes S[j]: keeps it for a start, lets the starts whose least end is j − 1 join the
    // pool, and offers the part ending at j − 1.
    MIROKEL_AVX2_TARGET void visit(std::int32_t j)
    {
        const __m256i energy = _mm256_set1_epi32(e.energy[j]);
        for (int k = 0; k < count; ++k) prefix.r[k] = _mm256_add_epi32(sum.r[k], energy);
        if (j < starts) saved[j] = prefix;
        for (; joined < starts && e.firstAdmittedEnd[joined] + 1 == j; ++joined) {
            const __m256i start = _mm256_set1_epi32(joined);
            for (int k = 0; k < count; ++k) {
                const __m256i value = saved[joined].r[k];
                const __m256i higher = _mm256_cmpgt_epi32(value, poolMax.r[k]);
                poolMax.r[k] = _mm256_max_epi32(poolMax.r[k], value);
                poolStart.r[k] = _mm256_blendv_epi8(poolStart.r[k], start, higher);
            }
        }
        if (j < firstEnd) return;
        const __m256i end = _mm256_set1_epi32(highHalf(j - 1));
        for (int k = 0; k < count; ++k) {
            const __m256i cost = _mm256_sub_epi32(prefix.r[k], poolMax.r[k]);
            const __m256i cheaper = _mm256_cmpgt_epi32(partCost.r[k], cost);
            partCost.r[k] = _mm256_min_epi32(partCost.r[k], cost);
            partCut.r[k] = _mm256_blendv_epi8(partCut.r[k], _mm256_or_si256(poolStart.r[k], end), cheaper);
        }
    }

    // Adds sample i alone: values[b] holds the series values i … i + 15 of block b.
    MIROKEL_AVX2_TARGET void addOne(const __m256i* values, std::int32_t doubled)
    {
        const __m256i low = _mm256_set1_epi32(lowHalf(doubled));
        const __m256i high = _mm256_set1_epi32(highHalf(doubled));
        for (int b = 0; b < Blocks; ++b) {
            sum.r[2 * b] = _mm256_add_epi32(sum.r[2 * b], _mm256_madd_epi16(values[b], low));
            sum.r[2 * b + 1] = _mm256_add_epi32(sum.r[2 * b + 1], _mm256_madd_epi16(values[b], high));
        }
    }

    // Adds samples i and i + 1: now[b] holds the values of block b from i, next[b] those
    // from i + 1.
    MIROKEL_AVX2_TARGET void addPair(const __m256i* now, const __m256i* next, std::int32_t doubled,
                                     std::int32_t nextDoubled)
    {
        const __m256i pair = _mm256_set1_epi32(lowHalf(doubled) | highHalf(nextDoubled));
        for (int b = 0; b < Blocks; ++b) {
            sum.r[2 * b] = _mm256_add_epi32(sum.r[2 * b], _mm256_madd_epi16(now[b], pair));
            sum.r[2 * b + 1] = _mm256_add_epi32(sum.r[2 * b + 1], _mm256_madd_epi16(next[b], pair));
        }
    }

    // After visit(n): the whole etalon unless a part is strictly cheaper.
    MIROKEL_AVX2_TARGET BlockMatch<Blocks> result(std::int32_t n) const
    {
        const __m256i wholeCut = _mm256_set1_epi32(highHalf(n - 1));
        BlockMatch<Blocks> match;
        for (int k = 0; k < count; ++k) {
            const __m256i part = _mm256_cmpgt_epi32(prefix.r[k], partCost.r[k]);
            match.cost.r[k] = _mm256_blendv_epi8(prefix.r[k], partCost.r[k], part);
            match.cut.r[k] = _mm256_blendv_epi8(wholeCut, partCut.r[k], part);
        }
        return match;
    }

private:
    const EtalonMatcher& e;
    std::int32_t starts;     // starts of parts
    std::int32_t firstEnd;   // the least j = h + 1 of an admitted part
    std::int32_t joined = 0; // starts in the pool
    Lanes<Blocks>* saved;    // S[g] of the starts, until they join the pool
    Lanes<Blocks> sum;       // Σ (−2·e[i])·x[m + i] over the samples so far
    Lanes<Blocks> prefix;    // S[j] of the last visit; after visit(n) the whole etalon's cost
    Lanes<Blocks> poolMax;   // the greatest S[g] of the pool
    Lanes<Blocks> poolStart; // its first start
    Lanes<Blocks> partCost;  // the best part so far
    Lanes<Blocks> partCut;   // its start | end << 16
};

// The whole costs of `Group` etalons at positions 0 … 15 of x, every load of the series
// shared by the group: cost[g] holds the even and the odd positions of etalon g.
template <int Group>
__attribute__((always_inline)) MIROKEL_AVX2_TARGET inline void wholeCosts(const EtalonMatcher* const* etalons,
                                                                          std::int32_t n, const std::int16_t* x,
                                                                          Lanes<1> (&cost)[Group])
{
    for (int g = 0; g < Group; ++g) cost[g] = everywhere<1>(_mm256_setzero_si256());
    std::int32_t i = 0;
    for (; i + 1 < n; i += 2) {
        const __m256i now = loadValues(x + i);
        const __m256i next = loadValues(x + i + 1);
        for (int g = 0; g < Group; ++g) {
            const __m256i pair = _mm256_set1_epi32(etalons[g]->samplePairs[i / 2]);
            cost[g].r[0] = _mm256_add_epi32(cost[g].r[0], _mm256_madd_epi16(now, pair));
            cost[g].r[1] = _mm256_add_epi32(cost[g].r[1], _mm256_madd_epi16(next, pair));
        }
    }
    if (i < n) {
        const __m256i now = loadValues(x + i);
        for (int g = 0; g < Group; ++g) {
            const std::int32_t doubled = -2 * std::int32_t{etalons[g]->samples[i]};
            const __m256i low = _mm256_set1_epi32(lowHalf(doubled)), high = _mm256_set1_epi32(highHalf(doubled));
            cost[g].r[0] = _mm256_add_epi32(cost[g].r[0], _mm256_madd_epi16(now, low));
            cost[g].r[1] = _mm256_add_epi32(cost[g].r[1], _mm256_madd_epi16(now, high));
        }
    }
    for (int g = 0; g < Group; ++g) {
        const __m256i energy = _mm256_set1_epi32(etalons[g]->energy[n]);
        for (int k = 0; k < 2; ++k) cost[g].r[k] = _mm256_add_epi32(cost[g].r[k], energy);
    }
}

// Etalon e at positions 0 … 16·Blocks − 1 of x. The loads read values up to the last
// position's last sample.
template <int Blocks>
MIROKEL_AVX2_TARGET inline BlockMatch<Blocks> sweepEtalon(const EtalonMatcher& e, std::int32_t n, const std::int16_t* x,
                                                          Lanes<Blocks>* saved)
{
    if (!e.anyPart) {
        const EtalonMatcher* const etalons[1] = {&e};
        BlockMatch<Blocks> match{{}, everywhere<Blocks>(_mm256_set1_epi32(highHalf(n - 1)))};
        for (int b = 0; b < Blocks; ++b) {
            Lanes<1> cost[1];
            wholeCosts<1>(etalons, n, x + blockWidth * b, cost);
            match.cost.r[2 * b] = cost[0].r[0];
            match.cost.r[2 * b + 1] = cost[0].r[1];
        }
        return match;
    }
    EtalonSweep<Blocks> sweep(e, saved);
    __m256i now[Blocks], next[Blocks];
    for (std::int32_t i = 0; i < n;) {
        if (e.prefixNeeded[i] != 0) sweep.visit(i);
        const std::int32_t doubled = -2 * std::int32_t{e.samples[i]};
        for (int b = 0; b < Blocks; ++b) now[b] = loadValues(x + blockWidth * b + i);
        if (i + 1 == n || e.prefixNeeded[i + 1] != 0) {
            sweep.addOne(now, doubled);
            ++i;
            continue;
        }
        for (int b = 0; b < Blocks; ++b) next[b] = loadValues(x + blockWidth * b + i + 1);
        sweep.addPair(now, next, doubled, -2 * std::int32_t{e.samples[i + 1]});
        i += 2;
    }
    sweep.visit(n);
    return sweep.result(n);
}

// Entries skip … 15 of a block whose entries of type T, in position order, fill
// `values`, stored at `to`.
template <class T, int Registers = blockWidth * sizeof(T) / sizeof(__m256i)>
MIROKEL_AVX2_TARGET inline void storeEntries(const __m256i (&values)[Registers], std::int32_t skip, T* to)
{
    constexpr int perRegister = blockWidth / Registers;
    if (skip == 0) {
        for (int r = 0; r < Registers; ++r)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + perRegister * r), values[r]);
        return;
    }
    alignas(32) T block[blockWidth];
    for (int r = 0; r < Registers; ++r)
        _mm256_store_si256(reinterpret_cast<__m256i*>(block + perRegister * r), values[r]);
    std::copy(block + skip, block + blockWidth, to + skip);
}

// Positions skip … 15 of a block's costs, in position order, from its even and odd lanes.
MIROKEL_AVX2_TARGET inline void storeCosts(__m256i even, __m256i odd, std::int32_t skip, std::int32_t* to)
{
    const __m256i low = _mm256_unpacklo_epi32(even, odd);  // 0 1 2 3 | 8 9 10 11
    const __m256i high = _mm256_unpackhi_epi32(even, odd); // 4 5 6 7 | 12 13 14 15
    const __m256i ordered[2] = {_mm256_permute2x128_si256(low, high, 0x20), _mm256_permute2x128_si256(low, high, 0x31)};
    storeEntries(ordered, skip, to);
}

// The 16-bit low (or high) halves of a block's even and odd lanes, in position order.
MIROKEL_AVX2_TARGET inline void storeLowHalves(__m256i even, __m256i odd, std::int32_t skip, std::int16_t* to)
{
    const __m256i ordered[1] = {_mm256_blend_epi16(even, _mm256_slli_epi32(odd, 16), 0xAA)};
    storeEntries(ordered, skip, to);
}
MIROKEL_AVX2_TARGET inline void storeHighHalves(__m256i even, __m256i odd, std::int32_t skip, std::int16_t* to)
{
    const __m256i ordered[1] = {_mm256_blend_epi16(_mm256_srli_epi32(even, 16), odd, 0xAA)};
    storeEntries(ordered, skip, to);
}

// The best match over the etalons at positions m + skip … m + 16·Blocks − 1 (skip = 0
// unless Blocks = 1).
template <int Blocks>
MIROKEL_AVX2_TARGET void bestBlocks(const EtalonMatcher* const* etalons, std::int32_t count, std::int32_t n,
                                    const std::int16_t* x, std::int32_t m, std::int32_t skip, const MatchRow& out)
{
    constexpr int lanes = Lanes<Blocks>::count;
    Lanes<Blocks> saved[sweepMostStarts];
    BlockMatch<Blocks> best = sweepEtalon<Blocks>(*etalons[0], n, x + m, saved);
    Lanes<Blocks> slot = everywhere<Blocks>(_mm256_set1_epi32(etalons[0]->slot));
    for (std::int32_t d = 1; d < count; ++d) {
        const BlockMatch<Blocks> match = sweepEtalon<Blocks>(*etalons[d], n, x + m, saved);
        const __m256i etalonSlot = _mm256_set1_epi32(etalons[d]->slot);
        for (int k = 0; k < lanes; ++k) {
            const __m256i cheaper = _mm256_cmpgt_epi32(best.cost.r[k], match.cost.r[k]);
            best.cost.r[k] = _mm256_blendv_epi8(best.cost.r[k], match.cost.r[k], cheaper);
            best.cut.r[k] = _mm256_blendv_epi8(best.cut.r[k], match.cut.r[k], cheaper);
            slot.r[k] = _mm256_blendv_epi8(slot.r[k], etalonSlot, cheaper);
        }
    }
    for (int b = 0; b < Blocks; ++b) {
        const int even = 2 * b, odd = 2 * b + 1;
        const std::int32_t at = m + blockWidth * b;
        storeCosts(best.cost.r[even], best.cost.r[odd], skip, out.costs + at);
        storeLowHalves(slot.r[even], slot.r[odd], skip, out.slots + at);
        storeLowHalves(best.cut.r[even], best.cut.r[odd], skip, out.cutStarts + at);
        storeHighHalves(best.cut.r[even], best.cut.r[odd], skip, out.cutEnds + at);
    }
}

// The whole etalon's match of each of `Group` etalons at positions m + skip … m + 15,
// into its own row.
template <int Group>
MIROKEL_AVX2_TARGET void wholeRowsBlock(const EtalonMatcher* const* etalons, std::int32_t n, const std::int16_t* x,
                                        std::int32_t m, std::int32_t skip, const MatchRow* outs, const bool* costsOnly)
{
    Lanes<1> cost[Group];
    wholeCosts<Group>(etalons, n, x + m, cost);
    for (int g = 0; g < Group; ++g) {
        const MatchRow& out = outs[g];
        storeCosts(cost[g].r[0], cost[g].r[1], skip, out.costs + m);
        if (costsOnly[g]) continue;
        const std::int32_t from = m + skip, count = blockWidth - skip;
        std::fill_n(out.slots + from, count, etalons[g]->slot);
        std::fill_n(out.cutStarts + from, count, std::int16_t{0});
        std::fill_n(out.cutEnds + from, count, static_cast<std::int16_t>(n - 1));
    }
}

// Positions first … last in runs of `Blocks` blocks, then single blocks: block(m, skip)
// matches from position m + skip on. A last partial block is taken as the block that
// ends at `last`, with its positions before `first` skipped: it reads no series value
// beyond those of `last`, and those before `first` exist where last ≥ 15 (rangeFits).
template <int Blocks, class Block>
void inBlocks(std::int32_t first, std::int32_t last, const Block& block)
{
    std::int32_t m = first;
    for (; m + blockWidth * Blocks <= last + 1; m += blockWidth * Blocks)
        block(std::integral_constant<int, Blocks>{}, m, 0);
    for (; m + blockWidth <= last + 1; m += blockWidth) block(std::integral_constant<int, 1>{}, m, 0);
    const std::int32_t start = last + 1 - blockWidth;
    if (m <= last) block(std::integral_constant<int, 1>{}, start, m - start);
}

bool rangeFits(std::int32_t last) { return last + 1 >= blockWidth; }

} // namespace avx2

} // namespace

bool sweepRuns(std::int32_t last) { return avx512Kernels() || (avx2Kernels() && avx2::rangeFits(last)); }

void sweepBestMatches(const EtalonMatcher* const* etalons, std::int32_t count, std::int32_t n, const std::int16_t* x,
                      std::int32_t first, std::int32_t last, const MatchRow& out)
{
    if (count <= 0) return;
    if (!avx512Kernels()) {
        avx2::inBlocks<2>(first, last, [&](auto blocks, std::int32_t m, std::int32_t skip) {
            avx2::bestBlocks<decltype(blocks)::value>(etalons, count, n, x, m, skip, out);
        });
        return;
    }
    std::int32_t m = first;
    for (; m + 64 <= last + 1; m += 64) sweepBlocks<2, false>(etalons, count, n, x, m, 64, out);
    for (; m + 32 <= last + 1; m += 32) sweepBlocks<1, false>(etalons, count, n, x, m, 32, out);
    if (m <= last) sweepBlocks<1, true>(etalons, count, n, x, m, last - m + 1, out);
}

void sweepWholeMatches(const EtalonMatcher* const* etalons, std::int32_t count, std::int32_t n, const std::int16_t* x,
                       std::int32_t first, std::int32_t last, const MatchRow* outs, const bool* costsOnly)
{
    if (avx512Kernels()) {
        inGroups<8>(0, count, [&](auto group, std::int32_t d) {
            wholeRows<decltype(group)::value>(etalons + d, n, x, first, last, outs + d, costsOnly + d);
        });
        return;
    }
    inGroups<4>(0, count, [&](auto group, std::int32_t d) {
        avx2::inBlocks<1>(first, last, [&](auto, std::int32_t m, std::int32_t skip) {
            avx2::wholeRowsBlock<decltype(group)::value>(etalons + d, n, x, m, skip, outs + d, costsOnly + d);
        });
    });
}

#else

bool sweepRuns(std::int32_t) { return false; }

void sweepWholeMatches(const EtalonMatcher* const*, std::int32_t, std::int32_t, const std::int16_t*, std::int32_t,
                       std::int32_t, const MatchRow*, const bool*)
{
}

void sweepBestMatches(const EtalonMatcher* const*, std::int32_t, std::int32_t, const std::int16_t*, std::int32_t,
                      std::int32_t, const MatchRow&)
{
}

#endif

} // namespace mirokel
