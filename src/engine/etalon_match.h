// The best admitted part of an etalon at one position of a series (the match), and the
// table of matches of every listed etalon over a range of positions, computed once per
// series and shared by the searches.
//
// The part cost of etalon e at position m over samples g … h is
//     C(g, h) = Σ_{i=g..h} e[i]·(e[i] − 2·x[m + i]),
// a 32-bit signed value. Candidates are examined in a fixed order — the whole etalon,
// then its parts by first sample g, then by last sample h — and replace the best only
// when strictly cheaper. A part is admitted when its energy exceeds the saved share of
// the etalon's energy. With prefix sums S of the per-sample terms, C(g, h) = S[h + 1] −
// S[g], and for each g the admitted h form a suffix, so the best h of each g is a suffix
// minimum: O(n) per etalon and position instead of O(n³).
#pragma once

#include "engine/position_set.h"
#include "engine/work_block.h"
#include "model/alphabet.h"

#include <array>
#include <cstdint>
#include <span>

namespace mirokel {

// One match: cost, 0-based alphabet slot, cut first … last.
struct Match {
    std::int32_t cost;
    std::int16_t slot;
    std::int16_t cutStart;
    std::int16_t cutEnd;
};

// Precomputed facts of one listed etalon.
struct EtalonMatcher {
    const std::int16_t* samples;    // n samples (zeros for a slot without data)
    std::int16_t slot;              // 0-based alphabet slot
    std::int32_t* energy;           // [n + 1] partial energies P[j] = e[0]² + … + e[j − 1]²
    std::int32_t threshold;         // P[n] · procEnergy / 100
    std::int16_t* firstAdmittedEnd; // [n] for each g the least admitted h, or −1
    bool anyPart;                   // some part is admitted
    std::int32_t admittedStarts;    // parts start at g = 0 … admittedStarts − 1
    std::uint8_t* prefixNeeded;     // [n + 1] prefix sums the search of the best part reads
    bool prefixMinimumExact;        // no part cost can leave 32 bits: the fast search is exact
    bool sweeps;                    // the sweep matches it exactly (match_sweep.h)
    std::int32_t* samplePairs;      // [n / 2] −2·e[2k] and −2·e[2k + 1] as 16-bit halves, for the sweep
};

// Where matches are written: arrays indexed by absolute position.
struct MatchRow {
    std::int32_t* costs;
    std::int16_t* slots;
    std::int16_t* cutStarts;
    std::int16_t* cutEnds;

    void store(std::int32_t m, const Match& match) const
    {
        costs[m] = match.cost;
        slots[m] = match.slot;
        cutStarts[m] = match.cutStart;
        cutEnds[m] = match.cutEnd;
    }
    Match at(std::int32_t m) const { return {costs[m], slots[m], cutStarts[m], cutEnds[m]}; }
};

class MatchTable;

// The matchers of a list of etalons and the series samples they are matched against. A
// repeated etalon matches alike, so each distinct etalon has one matcher, in the order of
// its first listing.
class EtalonMatchers {
public:
    // Space the matchers take in a work block, and their set-up from it.
    static void reserve(WorkBlock& block, std::uint16_t listCount, std::uint16_t n);
    void prepare(WorkBlock& block, std::span<const PulseHeader> alphabet, std::uint16_t listCount,
                 const std::uint16_t* list, std::uint16_t n, std::uint16_t procEnergy, const std::int16_t* series,
                 std::int32_t seriesSize);

    std::uint16_t count() const { return listCount; }
    std::uint16_t distinct() const { return distinctCount; }
    const EtalonMatcher& matcher(std::uint16_t listIndex) const { return matchers[distinctOf[listIndex]]; }
    // The listed entry whose matches entry `listIndex` repeats: its first listing.
    std::uint16_t firstListing(std::uint16_t listIndex) const { return firstListed[distinctOf[listIndex]]; }

    // The best match of listed etalon `listIndex` at every position first … last.
    void matchRange(std::uint16_t listIndex, std::int32_t first, std::int32_t last, const MatchRow& out) const;

    // The best match of every distinct etalon at every position first … last, into the
    // table's row of its first listing.
    void matchDistinctRange(std::int32_t first, std::int32_t last, MatchTable& table) const;

    // The best match over all listed etalons at every position first … last: the earlier
    // listed etalon wins on equal costs.
    void matchBestRange(std::int32_t first, std::int32_t last, const MatchRow& out) const;

private:
    static constexpr std::int32_t chunkWidth = 256; // positions matched together

    void prepareMatcher(EtalonMatcher& e, WorkBlock& block, const PulseHeader& etalon, std::uint16_t procEnergy);
    template <bool keepCheaper>
    void matchChunk(const EtalonMatcher& e, std::int32_t first, std::int32_t width, const MatchRow& out) const;
    Match matchByExamination(const EtalonMatcher& e, std::int32_t m) const;
    // Whether the sweep matches the distinct etalons from … to − 1 at positions up to last.
    bool sweepsAll(std::uint16_t from, std::uint16_t to, std::int32_t last) const;
    // Whether the sweep of whole etalons matches distinct etalon d at positions up to last.
    bool sweepsWhole(std::uint16_t d, std::int32_t last) const
    {
        return !matchers[d].anyPart && sweepsAll(d, d + 1, last);
    }
    // The slot and cut of every match of distinct etalon d matched whole.
    Match wholeShape(std::uint16_t d) const { return {0, matchers[d].slot, 0, static_cast<std::int16_t>(n - 1)}; }

    EtalonMatcher* matchers = nullptr;         // [distinctCount]
    const EtalonMatcher** sweepList = nullptr; // [distinctCount] the matchers in order, for the sweep
    std::uint16_t* distinctOf = nullptr;       // [listCount] the matcher of each listed entry
    std::uint16_t* firstListed = nullptr;      // [distinctCount] the first listing of each matcher
    std::uint16_t distinctCount = 0;
    std::int16_t* zeros = nullptr;  // samples of a slot without data
    std::int64_t* prefix = nullptr; // [n + 1] scratch of one examined match
    // Scratch of a chunk of positions: prefix sums S[j] (rows of chunkWidth), the running
    // correlation, and per position the suffix minimum and the best part so far.
    std::int32_t* chunkPrefix = nullptr;
    std::int32_t* chunkCorrelation = nullptr;
    std::int32_t* suffixMin = nullptr;
    std::int32_t* suffixEnd = nullptr;
    std::int32_t* partCost = nullptr;
    std::int32_t* partStart = nullptr;
    std::int32_t* partEnd = nullptr;
    // The arrays of chunkWidth entries, in the order they are taken.
    static constexpr std::array<std::int32_t * EtalonMatchers::*, 6> chunkArrays{
        &EtalonMatchers::chunkCorrelation, &EtalonMatchers::suffixMin, &EtalonMatchers::suffixEnd,
        &EtalonMatchers::partCost,         &EtalonMatchers::partStart, &EtalonMatchers::partEnd};
    std::uint16_t listCount = 0;
    std::int32_t n = 0;
    const std::int16_t* x = nullptr;
    std::int32_t maxAbsSample = 0;
};

// Matches of listed etalons over positions 0 … positions − 1, one row per etalon. A row
// whose entries all have one slot and cut (an etalon without admitted parts, matched whole
// everywhere, and its positions never matched) keeps that shape once and writes only its
// costs; at() reads it.
class MatchTable {
public:
    static void reserve(WorkBlock& block, std::uint16_t rows, std::int32_t positions);
    void prepare(WorkBlock& block, std::uint16_t rows, std::int32_t positions);

    // Sets the entries of a row outside the positions `matched` holds to `empty`: what a
    // position that is never matched reads. The positions of `matched` are left to the fill.
    void clearOutside(std::uint16_t r, const Match& empty, const PositionSet& matched);

    // Row r holds the match of listed etalon r at every position first … last.
    void fillRange(const EtalonMatchers& matchers, std::int32_t first, std::int32_t last);

    // Row 0 holds the best match over all listed etalons at every position first … last:
    // the earlier listed etalon wins on equal costs.
    void fillCombinedRange(const EtalonMatchers& matchers, std::int32_t first, std::int32_t last);

    Match at(std::uint16_t r, std::int32_t m) const
    {
        if (shapeKinds[r] != uniformShape) return row(r).at(m);
        Match match = shapes[r];
        match.cost = row(r).costs[m];
        return match;
    }

    // The arrays of row r; the slots and cuts of a row of one shape are not written.
    MatchRow row(std::uint16_t r) const
    {
        const std::size_t base = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        return {costs + base, slots + base, cutStarts + base, cutEnds + base};
    }

    // Lets row r take entries of the shape (slot and cut) of `shape` by their costs alone;
    // false when the row holds entries of another shape: it then has every slot and cut
    // written, and the new entries must write theirs too.
    bool takeShape(std::uint16_t r, const Match& shape);
    // Row r has every slot and cut written, from now on.
    void writeShapes(std::uint16_t r);

private:
    // What the slots and cuts of a row's written entries are.
    static constexpr std::uint8_t noShape = 0;       // nothing written yet
    static constexpr std::uint8_t uniformShape = 1;  // all as shapes[r]; not written
    static constexpr std::uint8_t writtenShapes = 2; // written in the arrays

    std::int32_t* costs = nullptr;
    std::int16_t* slots = nullptr;
    std::int16_t* cutStarts = nullptr;
    std::int16_t* cutEnds = nullptr;
    std::uint8_t* shapeKinds = nullptr; // [rows]
    Match* shapes = nullptr;            // [rows]
    std::uint16_t rows = 0;
    std::int32_t width = 0;
};

} // namespace mirokel
