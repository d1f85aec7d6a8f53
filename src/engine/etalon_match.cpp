// Matching etalons against a series: exact part costs by prefix sums and suffix minima,
// with a direct examination of every admitted part where the costs could leave 32 bits.
#include "engine/etalon_match.h"

#include "engine/best_parts.h"
#include "engine/match_sweep.h"
#include "engine/prefix_rows.h"

#include "model/wrapping.h"

#include <algorithm>
#include <cstdlib>

namespace mirokel {

namespace {

constexpr std::int64_t int32Limit = INT32_MAX;

// The largest |x[i]| of a series.
MIROKEL_VECTOR_CLONES
std::int32_t largestMagnitude(const std::int16_t* x, std::int32_t size)
{
    std::int32_t largest = 0;
    for (std::int32_t i = 0; i < size; ++i) largest = std::max(largest, std::abs(std::int32_t{x[i]}));
    return largest;
}

} // namespace

void EtalonMatchers::reserve(WorkBlock& block, std::uint16_t listCount, std::uint16_t n)
{
    block.reserve<EtalonMatcher>(listCount);
    block.reserve<const EtalonMatcher*>(listCount);
    block.reserve<std::uint16_t>(listCount);
    block.reserve<std::uint16_t>(listCount);
    block.reserve<std::int16_t>(n);
    block.reserve<std::int64_t>(n + 1u);
    block.reserve<std::int32_t>((n + 1u) * chunkWidth);
    reserveArrays(block, chunkArrays, chunkWidth);
    for (std::uint16_t i = 0; i < listCount; ++i) {
        block.reserve<std::int32_t>(n + 1u);
        block.reserve<std::int16_t>(n);
        block.reserve<std::uint8_t>(n + 1u);
        block.reserve<std::int32_t>(n / 2u);
    }
}

void EtalonMatchers::prepare(WorkBlock& block, std::span<const PulseHeader> alphabet, std::uint16_t count,
                             const std::uint16_t* list, std::uint16_t length, std::uint16_t procEnergy,
                             const std::int16_t* series, std::int32_t seriesSize)
{
    listCount = count;
    n = length;
    x = series;
    matchers = block.take<EtalonMatcher>(count);
    sweepList = block.take<const EtalonMatcher*>(count);
    distinctOf = block.take<std::uint16_t>(count);
    firstListed = block.take<std::uint16_t>(count);
    zeros = block.take<std::int16_t>(length);
    prefix = block.take<std::int64_t>(length + 1u);
    // A chunk's arrays are written before they are read: the prefix rows and the correlation
    // by the rows' pass, the minima and best parts by the search of parts, which alone
    // reads them.
    chunkPrefix = block.takeScratch<std::int32_t>((length + 1u) * chunkWidth);
    takeScratchArrays(block, *this, chunkArrays, chunkWidth);
    maxAbsSample = largestMagnitude(x, seriesSize);
    distinctCount = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        const auto slot = static_cast<std::int16_t>(list[i] - 1);
        std::uint16_t d = 0;
        while (d < distinctCount && matchers[d].slot != slot) ++d;
        distinctOf[i] = d;
        if (d < distinctCount) continue;
        prepareMatcher(matchers[d], block, alphabet[static_cast<std::size_t>(slot)], procEnergy);
        matchers[d].slot = slot;
        sweepList[d] = &matchers[d];
        firstListed[d] = i;
        ++distinctCount;
    }
}

void EtalonMatchers::prepareMatcher(EtalonMatcher& e, WorkBlock& block, const PulseHeader& etalon,
                                    std::uint16_t procEnergy)
{
    // A slot without samples (or with fewer than n) matches as zeros.
    e.samples = etalon.lpData != nullptr && etalon.wLength >= n ? etalon.lpData : zeros;
    // Every entry of these arrays is written below.
    e.energy = block.takeScratch<std::int32_t>(n + 1u);
    e.firstAdmittedEnd = block.takeScratch<std::int16_t>(n);
    e.prefixNeeded = block.takeScratch<std::uint8_t>(n + 1u);
    e.samplePairs = block.takeScratch<std::int32_t>(static_cast<std::size_t>(n / 2));
    for (std::int32_t k = 0; k < n / 2; ++k) {
        const auto low = static_cast<std::uint16_t>(-2 * std::int32_t{e.samples[2 * k]});
        const auto high = static_cast<std::uint16_t>(-2 * std::int32_t{e.samples[2 * k + 1]});
        e.samplePairs[k] = static_cast<std::int32_t>(low | std::uint32_t{high} << 16);
    }
    std::int64_t sumSquares = 0;
    std::int64_t sumMagnitudes = 0;
    e.energy[0] = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t v = e.samples[j];
        e.energy[j + 1] = wrapAdd(e.energy[j], v * v);
        sumSquares += std::int64_t{v} * v;
        sumMagnitudes += std::abs(v);
    }
    e.threshold = wrapMul(e.energy[n], procEnergy) / 100;
    e.anyPart = false;
    e.admittedStarts = 0;
    std::fill_n(e.prefixNeeded, n + 1, std::uint8_t{0});
    // Partial energies that never wrap grow with j, so the least admitted end of a later
    // start is never below an earlier start's: its search can go on from there.
    const bool growing = sumSquares <= int32Limit;
    std::int32_t lowestEnd = n;
    std::int32_t previousEnd = 0;
    for (std::int32_t g = 0; g < n; ++g) {
        e.firstAdmittedEnd[g] = -1;
        if (!(wrapSub(e.energy[n], e.energy[g]) > e.threshold)) continue;
        std::int32_t h = growing ? std::max(g, previousEnd) : g;
        while (!(wrapSub(e.energy[h + 1], e.energy[g]) > e.threshold)) ++h;
        e.firstAdmittedEnd[g] = static_cast<std::int16_t>(h);
        previousEnd = h;
        e.anyPart = true;
        e.admittedStarts = g + 1;
        e.prefixNeeded[g] = 1;
        lowestEnd = std::min(lowestEnd, h);
    }
    // Every end from the lowest admitted one on is read.
    std::fill(e.prefixNeeded + lowestEnd + 1, e.prefixNeeded + n + 1, std::uint8_t{1});
    e.prefixNeeded[n] = 1;
    // Every part cost is bounded by Σ |e|·(|e| + 2·max|x|); below 2³¹ nothing wraps, and
    // with a threshold that did not wrap either, the partial energies grow monotonically:
    // the admitted starts are a prefix 0 … admittedStarts − 1, the least admitted end grows
    // with the start, and the suffix-minimum search is exact.
    const std::int64_t bound = sumSquares + 2 * std::int64_t{maxAbsSample} * sumMagnitudes;
    e.prefixMinimumExact = bound < int32Limit && sumSquares * procEnergy < int32Limit;
    e.sweeps = sweepMatchesExactly(e, n);
}

bool EtalonMatchers::sweepsAll(std::uint16_t from, std::uint16_t to, std::int32_t last) const
{
    if (!sweepRuns(last)) return false;
    for (std::uint16_t d = from; d < to; ++d)
        if (!matchers[d].sweeps) return false;
    return true;
}

void EtalonMatchers::matchRange(std::uint16_t listIndex, std::int32_t first, std::int32_t last,
                                const MatchRow& out) const
{
    const std::uint16_t d = distinctOf[listIndex];
    const EtalonMatcher& e = matchers[d];
    if (sweepsAll(d, d + 1, last)) {
        sweepBestMatches(sweepList + d, 1, n, x, first, last, out);
        return;
    }
    if (!e.prefixMinimumExact) {
        for (std::int32_t m = first; m <= last; ++m) out.store(m, matchByExamination(e, m));
        return;
    }
    for (std::int32_t chunk = first; chunk <= last; chunk += chunkWidth)
        matchChunk<false>(e, chunk, std::min(chunkWidth, last - chunk + 1), out);
}

// Runs of distinct etalons without parts go through the sweep of whole etalons together.
void EtalonMatchers::matchDistinctRange(std::int32_t first, std::int32_t last, MatchTable& table) const
{
    constexpr std::uint16_t most = 8;
    for (std::uint16_t d = 0; d < distinctCount;) {
        const std::uint16_t r = firstListed[d];
        if (!sweepsWhole(d, last)) {
            // Every path writes slots and cuts; an etalon without parts still gives its
            // row one shape, so that a later sweep may leave them out.
            if (matchers[d].anyPart || !table.takeShape(r, wholeShape(d))) table.writeShapes(r);
            matchRange(r, first, last, table.row(r));
            ++d;
            continue;
        }
        MatchRow outs[most];
        bool costsOnly[most];
        std::uint16_t end = d;
        for (; end < distinctCount && end - d < most && sweepsWhole(end, last); ++end) {
            const std::uint16_t row = firstListed[end];
            costsOnly[end - d] = table.takeShape(row, wholeShape(end));
            outs[end - d] = table.row(row);
        }
        sweepWholeMatches(sweepList + d, end - d, n, x, first, last, outs, costsOnly);
        d = end;
    }
}

// Chunk by chunk, every distinct etalon in list order: each later one takes a position
// only where it is strictly cheaper, so that an earlier listing wins on equal costs.
void EtalonMatchers::matchBestRange(std::int32_t first, std::int32_t last, const MatchRow& out) const
{
    if (sweepsAll(0, distinctCount, last)) {
        sweepBestMatches(sweepList, distinctCount, n, x, first, last, out);
        return;
    }
    for (std::int32_t chunk = first; chunk <= last; chunk += chunkWidth) {
        const std::int32_t width = std::min(chunkWidth, last - chunk + 1);
        for (std::uint16_t d = 0; d < distinctCount; ++d) {
            const EtalonMatcher& e = matchers[d];
            if (e.prefixMinimumExact) {
                if (d == 0)
                    matchChunk<false>(e, chunk, width, out);
                else
                    matchChunk<true>(e, chunk, width, out);
                continue;
            }
            for (std::int32_t m = chunk; m < chunk + width; ++m) {
                const Match match = matchByExamination(e, m);
                if (d == 0 || match.cost < out.costs[m]) out.store(m, match);
            }
        }
    }
}

namespace {

// Writes the match of every position: the best part where it is strictly cheaper than
// the whole etalon, else the whole etalon. With `keepCheaper`, only where that match is
// strictly cheaper than the one written before.
MIROKEL_VECTOR_CLONES
void storeMatches(const EtalonMatcher& e, std::int32_t n, std::int32_t width, const ChunkArrays& a, const MatchRow& out,
                  std::int32_t first, bool keepCheaper)
{
    const std::int32_t* __restrict whole = a.prefix + static_cast<std::size_t>(n) * a.rowStride;
    std::int32_t* __restrict costs = out.costs + first;
    std::int16_t* __restrict slots = out.slots + first;
    std::int16_t* __restrict cutStarts = out.cutStarts + first;
    std::int16_t* __restrict cutEnds = out.cutEnds + first;
    const std::int16_t slot = e.slot;
    const auto lastSample = static_cast<std::int16_t>(n - 1);
    const bool anyPart = e.anyPart;
    const std::int32_t* __restrict partCost = a.partCost;
    const std::int32_t* __restrict partStart = a.partStart;
    const std::int32_t* __restrict partEnd = a.partEnd;
    // Without admitted parts the part arrays hold nothing of this etalon: the part is
    // taken as never cheaper.
    auto part = [&](std::int32_t k) { return anyPart && partCost[k] < whole[k]; };
    if (!keepCheaper) {
        for (std::int32_t k = 0; k < width; ++k) {
            const bool cut = part(k);
            costs[k] = cut ? partCost[k] : whole[k];
            slots[k] = slot;
            cutStarts[k] = static_cast<std::int16_t>(cut ? partStart[k] : 0);
            cutEnds[k] = static_cast<std::int16_t>(cut ? partEnd[k] : lastSample);
        }
        return;
    }
    for (std::int32_t k = 0; k < width; ++k) {
        const bool cut = part(k);
        const std::int32_t cost = cut ? partCost[k] : whole[k];
        const bool cheaper = cost < costs[k];
        costs[k] = cheaper ? cost : costs[k];
        slots[k] = cheaper ? slot : slots[k];
        cutStarts[k] = cheaper ? static_cast<std::int16_t>(cut ? partStart[k] : 0) : cutStarts[k];
        cutEnds[k] = cheaper ? static_cast<std::int16_t>(cut ? partEnd[k] : lastSample) : cutEnds[k];
    }
}

} // namespace

// Matches `width` positions from `first` together.
template <bool keepCheaper>
void EtalonMatchers::matchChunk(const EtalonMatcher& e, std::int32_t first, std::int32_t width,
                                const MatchRow& out) const
{
    const ChunkArrays arrays{chunkPrefix, chunkCorrelation, suffixMin, suffixEnd,
                             partCost,    partStart,        partEnd,   chunkWidth};
    computePrefixRows(e, n, x + first, width, arrays);
    if (e.anyPart) findBestParts(e, n, width, arrays);
    storeMatches(e, n, width, arrays, out, first, keepCheaper);
}

// Every admitted part in the order of examination, with 32-bit wrap-around sums.
Match EtalonMatchers::matchByExamination(const EtalonMatcher& e, std::int32_t m) const
{
    const std::int16_t* xm = x + m;
    prefix[0] = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t v = e.samples[i];
        const std::int32_t term = wrapMul(v, wrapSub(v, wrapMul(2, xm[i])));
        prefix[i + 1] = wrapAdd(static_cast<std::int32_t>(prefix[i]), term);
    }
    auto cost = [this](std::int32_t g, std::int32_t h) {
        return wrapSub(static_cast<std::int32_t>(prefix[h + 1]), static_cast<std::int32_t>(prefix[g]));
    };
    Match best{cost(0, n - 1), e.slot, 0, static_cast<std::int16_t>(n - 1)};
    for (std::int32_t g = 0; g < n; ++g) {
        if (!(wrapSub(e.energy[n], e.energy[g]) > e.threshold)) continue;
        for (std::int32_t h = g; h < n; ++h) {
            if (!(wrapSub(e.energy[h + 1], e.energy[g]) > e.threshold)) continue;
            const std::int32_t c = cost(g, h);
            if (c < best.cost) best = {c, e.slot, static_cast<std::int16_t>(g), static_cast<std::int16_t>(h)};
        }
    }
    return best;
}

void MatchTable::reserve(WorkBlock& block, std::uint16_t rows, std::int32_t positions)
{
    const std::size_t entries = std::size_t{rows} * static_cast<std::size_t>(std::max(positions, 0));
    block.reserve<std::int32_t>(entries);
    block.reserve<std::int16_t>(entries);
    block.reserve<std::int16_t>(entries);
    block.reserve<std::int16_t>(entries);
    block.reserve<std::uint8_t>(rows);
    block.reserve<Match>(rows);
}

void MatchTable::prepare(WorkBlock& block, std::uint16_t rowCount, std::int32_t positions)
{
    rows = rowCount;
    width = std::max(positions, 0);
    const std::size_t entries = std::size_t{rowCount} * static_cast<std::size_t>(width);
    // Every search clears or fills the rows over the positions it reads.
    costs = block.takeScratch<std::int32_t>(entries);
    slots = block.takeScratch<std::int16_t>(entries);
    cutStarts = block.takeScratch<std::int16_t>(entries);
    cutEnds = block.takeScratch<std::int16_t>(entries);
    shapeKinds = block.take<std::uint8_t>(rowCount); // noShape
    shapes = block.take<Match>(rowCount);
}

bool MatchTable::takeShape(std::uint16_t r, const Match& shape)
{
    const Match& kept = shapes[r];
    const bool same = kept.slot == shape.slot && kept.cutStart == shape.cutStart && kept.cutEnd == shape.cutEnd;
    if (shapeKinds[r] == noShape || (shapeKinds[r] == uniformShape && same)) {
        shapeKinds[r] = uniformShape;
        shapes[r] = {0, shape.slot, shape.cutStart, shape.cutEnd};
        return true;
    }
    writeShapes(r);
    return false;
}

// A row of one shape writes that shape into every entry's slot and cut first.
void MatchTable::writeShapes(std::uint16_t r)
{
    if (shapeKinds[r] == uniformShape) {
        const MatchRow target = row(r);
        const auto count = static_cast<std::size_t>(width);
        std::fill_n(target.slots, count, shapes[r].slot);
        std::fill_n(target.cutStarts, count, shapes[r].cutStart);
        std::fill_n(target.cutEnds, count, shapes[r].cutEnd);
    }
    shapeKinds[r] = writtenShapes;
}

void MatchTable::clearOutside(std::uint16_t r, const Match& empty, const PositionSet& matched)
{
    const bool oneShape = takeShape(r, empty);
    const MatchRow target = row(r);
    forEachGap(matched, 0, width - 1, [&](std::int32_t first, std::int32_t last) {
        const auto count = static_cast<std::size_t>(last - first + 1);
        std::fill_n(target.costs + first, count, empty.cost);
        if (oneShape) return;
        std::fill_n(target.slots + first, count, empty.slot);
        std::fill_n(target.cutStarts + first, count, empty.cutStart);
        std::fill_n(target.cutEnds + first, count, empty.cutEnd);
    });
}

// Each distinct etalon is matched into the row of its first listing; a repeated listing
// copies that row.
void MatchTable::fillRange(const EtalonMatchers& matchers, std::int32_t first, std::int32_t last)
{
    matchers.matchDistinctRange(first, last, *this);
    const auto count = static_cast<std::size_t>(last - first + 1);
    for (std::uint16_t li = 0; li < matchers.count(); ++li) {
        const std::uint16_t original = matchers.firstListing(li);
        if (original == li) continue;
        const MatchRow from = row(original);
        const MatchRow to = row(li);
        std::copy_n(from.costs + first, count, to.costs + first);
        if (shapeKinds[original] == uniformShape && takeShape(li, shapes[original])) continue;
        writeShapes(li);
        if (shapeKinds[original] == uniformShape) {
            std::fill_n(to.slots + first, count, shapes[original].slot);
            std::fill_n(to.cutStarts + first, count, shapes[original].cutStart);
            std::fill_n(to.cutEnds + first, count, shapes[original].cutEnd);
            continue;
        }
        std::copy_n(from.slots + first, count, to.slots + first);
        std::copy_n(from.cutStarts + first, count, to.cutStarts + first);
        std::copy_n(from.cutEnds + first, count, to.cutEnds + first);
    }
}

// A list of one distinct etalon fills row 0 as its own row.
void MatchTable::fillCombinedRange(const EtalonMatchers& matchers, std::int32_t first, std::int32_t last)
{
    if (matchers.distinct() == 1) {
        matchers.matchDistinctRange(first, last, *this);
        return;
    }
    writeShapes(0);
    matchers.matchBestRange(first, last, row(0));
}

} // namespace mirokel
