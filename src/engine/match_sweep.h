// The matches of a run of positions in one ascending sweep over each etalon's samples,
// with everything a position needs kept in vector registers: no prefix rows are stored.
// It runs under the avx2 and avx512 kernel sets.
//
// The sweep goes up the prefix sums S[j] of every position. A start g joins the pool of
// starts once the end reaches its least admitted end; the pool keeps its greatest S[g]
// (the first such g on ties). Each admitted end h then offers the part cost
// S[h + 1] − max S[g], taken when strictly cheaper. The pool's choice only moves to later
// starts, so this finds the least cost with the lowest start and then the lowest end: the
// part that the examination by start and end, and the search of best_parts.h, choose.
// Where no part cost can leave 32 bits (prefixMinimumExact) every sum is exact, so the
// order of summing does not matter.
//
// Positions are held as 32 per block (16 under AVX2), even positions in one register and
// odd ones in another: a multiply-add of a pair of 16-bit samples then takes two
// consecutive etalon samples of 16 (8) positions from one load, with no shuffle.
#pragma once

#include "engine/etalon_match.h"

#include <cstdint>

namespace mirokel {

// Starts the sweep keeps at most: their prefix sums wait in memory of the sweep's stack.
constexpr std::int32_t sweepMostStarts = 32;

// Whether the sweep gives the matches of etalon e exactly: no part cost leaves 32 bits,
// every doubled sample fits 16 bits (so no pair of products overflows), and its parts
// start at no more than sweepMostStarts samples.
bool sweepMatchesExactly(const EtalonMatcher& e, std::int32_t n);

// Whether the kernel set in use runs the sweep over positions up to `last`: the AVX-512
// sweep always, the AVX2 one where the series holds the block of 16 positions that ends
// at `last`.
bool sweepRuns(std::int32_t last);

// At every position first … last: the best match over etalons[0 … count − 1], each one's
// best part where strictly cheaper than its whole, an earlier etalon winning on equal
// costs; written to `out`. x is the series. Where sweepRuns(last), for etalons the sweep
// matches exactly.
void sweepBestMatches(const EtalonMatcher* const* etalons, std::int32_t count, std::int32_t n, const std::int16_t* x,
                      std::int32_t first, std::int32_t last, const MatchRow& out);

// The whole etalon's match of each of etalons[0 … count − 1] at every position first …
// last, into outs[0 … count − 1] (only the costs where costsOnly[k]): for etalons without
// admitted parts that the sweep matches exactly, where sweepRuns(last). Up to eight
// etalons (four under AVX2) share each load of the series.
void sweepWholeMatches(const EtalonMatcher* const* etalons, std::int32_t count, std::int32_t n, const std::int16_t* x,
                       std::int32_t first, std::int32_t last, const MatchRow* outs, const bool* costsOnly);

} // namespace mirokel
