// Position sets, passes of accumulated costs, and retraces shared by the chain searches.
#include "engine/search_support.h"

#include "engine/unknown_count_pass.h"
#include "platform/vector_clones.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace mirokel {

namespace {

// Adds the range, cut to the positions a pulse can start at, to the set.
void addRange(PositionSet* set, const PulseStartRange& range, std::int32_t lastStart)
{
    const std::int32_t lo = std::max(range.low, 0);
    const std::int32_t hi = std::min(range.high, lastStart);
    if (lo <= hi) addInterval(set, static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>(hi));
}

PositionSet* derivedSet(const PositionSet* from, std::int32_t (*operation)(PositionSet*, const PositionSet*),
                        const PositionSet* other)
{
    PositionSet* set = copySet(nullptr, from);
    if (set != nullptr) operation(set, other);
    return set;
}

} // namespace

OmegaSets::~OmegaSets()
{
    for (PositionSet* set : {minus, tilda, plus, matched, firstOnly, either, laterOnly}) freeSet(set);
}

namespace {

// The sets of the last geometry built on this thread, outside the records' memory: every
// series of a simulation has the same geometry, so its sets are built once per worker and
// copied after. Copies take the same allocations, in the same order, as a build.
class OmegaSetsMemo {
public:
    using Key = std::array<std::int32_t, 6>;

    bool holds(const Key& key) const { return valid && stored == key; }

    void keep(const Key& key, const std::array<const PositionSet*, 7>& sets)
    {
        valid = false;
        try {
            for (std::size_t i = 0; i < sets.size(); ++i) {
                capacities[i] = sets[i]->capacity;
                starts[i].assign(sets[i]->starts, sets[i]->starts + sets[i]->count);
                ends[i].assign(sets[i]->ends, sets[i]->ends + sets[i]->count);
            }
        } catch (const std::bad_alloc&) {
            return; // nothing kept: the next series builds its sets again
        }
        stored = key;
        valid = true;
    }

    PositionSet* copy(std::size_t i) const
    {
        PositionSet* set = resetSet(nullptr, capacities[i]);
        if (set == nullptr) return nullptr;
        std::copy(starts[i].begin(), starts[i].end(), set->starts);
        std::copy(ends[i].begin(), ends[i].end(), set->ends);
        set->count = static_cast<std::uint16_t>(starts[i].size());
        return set;
    }

private:
    bool valid = false;
    Key stored{};
    std::array<std::uint16_t, 7> capacities{};
    std::array<std::vector<std::uint16_t>, 7> starts;
    std::array<std::vector<std::uint16_t>, 7> ends;
};

thread_local OmegaSetsMemo omegaMemo;

} // namespace

bool OmegaSets::build(const SeriesHeader& series, std::int32_t tmin, std::int32_t tmax)
{
    const OmegaSetsMemo::Key key{series.dwSeriesSize, series.wImpulseSize, series.wMinPulses,
                                 series.wMaxPulses,  tmin,                tmax};
    if (omegaMemo.holds(key)) {
        minus = omegaMemo.copy(0);
        tilda = omegaMemo.copy(1);
        plus = omegaMemo.copy(2);
        if (minus == nullptr || tilda == nullptr || plus == nullptr) return false;
        matched = omegaMemo.copy(3);
        firstOnly = omegaMemo.copy(4);
        either = omegaMemo.copy(5);
        laterOnly = omegaMemo.copy(6);
        return matched != nullptr && firstOnly != nullptr && either != nullptr && laterOnly != nullptr;
    }
    if (!compute(series, tmin, tmax)) return false;
    omegaMemo.keep(key, {minus, tilda, plus, matched, firstOnly, either, laterOnly});
    return true;
}

bool OmegaSets::compute(const SeriesHeader& series, std::int32_t tmin, std::int32_t tmax)
{
    const std::int32_t n = series.wImpulseSize;
    const std::int32_t size = series.dwSeriesSize;
    const std::int32_t lastStart = size - n;
    minus = resetSet(nullptr, series.wMaxPulses);
    tilda = resetSet(nullptr, series.wMaxPulses);
    plus = resetSet(nullptr, series.wMaxPulses);
    if (minus == nullptr || tilda == nullptr || plus == nullptr) return false;
    // The first pulses of every count l, the later ones, and the last ones.
    for (std::int32_t l = series.wMinPulses; l <= series.wMaxPulses; ++l) {
        addRange(minus, pulseStartRange(size, n, tmin, tmax, l, 0), lastStart);
        for (std::int32_t j = 1; j <= l - 1; ++j) addRange(tilda, pulseStartRange(size, n, tmin, tmax, l, j), lastStart);
        addRange(plus, pulseStartRange(size, n, tmin, tmax, l, l - 1), lastStart);
    }
    matched = derivedSet(minus, uniteSets, tilda);
    firstOnly = derivedSet(minus, subtractSet, tilda);
    either = derivedSet(minus, intersectSets, tilda);
    laterOnly = derivedSet(tilda, subtractSet, minus);
    return matched != nullptr && firstOnly != nullptr && either != nullptr && laterOnly != nullptr;
}

void UnknownCountArrays::reserve(WorkBlock& block, std::int32_t seriesSize)
{
    for (int i = 0; i < 8; ++i) block.reserve<std::int32_t>(static_cast<std::size_t>(seriesSize));
}

void UnknownCountArrays::prepare(WorkBlock& block, std::int32_t seriesSize)
{
    const auto size = static_cast<std::size_t>(seriesSize);
    // Filled before each search, or written before they are read.
    accumulated = block.takeScratch<std::int32_t>(size);
    predecessor = block.takeScratch<std::int32_t>(size);
    suffixValues = block.takeScratch<std::int32_t>(size);
    suffixPositions = block.takeScratch<std::int32_t>(size);
    keptMeasures = block.takeScratch<std::int32_t>(size);
    keptEnds = block.takeScratch<std::int32_t>(size);
    prefixValues = block.takeScratch<std::int32_t>(size);
    prefixPositions = block.takeScratch<std::int32_t>(size);
}

namespace {

} // namespace

void accumulateUnknownCount(const OmegaSets& sets, const MatchTable& matches, std::uint16_t row,
                            std::int32_t seriesSize, std::int32_t tmin, std::int32_t tmax, UnknownCountArrays& a)
{
    std::fill_n(a.accumulated, seriesSize, unreachedCost);
    std::fill_n(a.predecessor, seriesSize, unreachedCost);
    forEachPosition(*sets.firstOnly, [&](std::int32_t m) {
        a.accumulated[m] = matches.at(row, m).cost;
        a.predecessor[m] = firstPulseOnly;
    });
    const std::int32_t* costs = matches.row(row).costs;
    const PassArrays arrays{a.accumulated,     a.predecessor,  a.prefixValues,
                            a.prefixPositions, a.suffixValues, a.suffixPositions};
    accumulatePass(*sets.either, 0, costs, tmin, tmax, arrays);
    accumulatePass(*sets.laterOnly, unreachedCost, costs, tmin, tmax, arrays);
}

void ChainBuffer::reserve(WorkBlock& block, std::int32_t capacity)
{
    for (int i = 0; i < 4; ++i) block.reserve<std::int16_t>(static_cast<std::size_t>(capacity));
}

void ChainBuffer::prepare(WorkBlock& block, std::int32_t chainCapacity)
{
    const auto count = static_cast<std::size_t>(chainCapacity);
    etalons = block.take<std::int16_t>(count);
    positions = block.take<std::int16_t>(count);
    cutStart = block.take<std::int16_t>(count);
    cutEnd = block.take<std::int16_t>(count);
    capacity = chainCapacity;
    size = 0;
}

namespace {

// The predecessor of m in a chain, or −1 where the chain starts. A position that never
// got a predecessor (its set lost an interval to a full set) also starts its chain.
std::int32_t chainPredecessor(const UnknownCountArrays& a, std::int32_t m)
{
    const std::int32_t q = a.predecessor[m];
    return q >= 0 && q < m ? q : -1;
}

// Follows predecessors from `end` back to the chain's first pulse.
void retraceUnknownCount(const UnknownCountArrays& a, std::int32_t end, ChainBuffer& chain)
{
    std::int32_t count = 0;
    for (std::int32_t m = end; m >= 0 && count < chain.capacity; m = chainPredecessor(a, m)) ++count;
    chain.size = count;
    std::int32_t m = end;
    for (std::int32_t k = count - 1; k >= 0; --k, m = chainPredecessor(a, m))
        chain.positions[k] = static_cast<std::int16_t>(m);
}

} // namespace

namespace {

// The ends offered to a chains record that it keeps: inserting every end in turn keeps
// the best wMaxSize of the pretenders it held and the ends, by measure, an equal measure
// ranking after the earlier (held pretenders first). The same ranking over the measures
// alone finds them, before any chain is retraced.
class KeptEnds {
public:
    KeptEnds(const ChainsHeader& header, std::int32_t* measureStorage, std::int32_t* endStorage)
        : held(header.distance), keptHeld(header.wPretenders), capacity(header.wMaxSize), measures(measureStorage),
          ends(endStorage)
    {
    }

    void offer(std::int32_t measure, std::int32_t end)
    {
        if (keptHeld + count == capacity && !(measure < worstKept())) return;
        std::int32_t at = count;
        for (; at > 0 && measure < measures[at - 1]; --at) {
            measures[at] = measures[at - 1];
            ends[at] = ends[at - 1];
        }
        measures[at] = measure;
        ends[at] = end;
        if (++count + keptHeld <= capacity) return;
        // One too many: the last of the ranking drops out.
        if (keptHeld == 0 || measures[count - 1] >= held[keptHeld - 1])
            --count;
        else
            --keptHeld;
    }

    // The kept ends in the order they were offered (ascending).
    std::int32_t sortByEnd()
    {
        std::sort(ends, ends + count);
        return count;
    }
    const std::int32_t* keptEnds() const { return ends; }

private:
    std::int32_t worstKept() const
    {
        std::int32_t worst = INT32_MIN;
        if (keptHeld > 0) worst = held[keptHeld - 1];
        if (count > 0) worst = std::max(worst, measures[count - 1]);
        return worst;
    }

    const std::int32_t* held; // measures of the held pretenders, ascending
    std::int32_t keptHeld;    // held pretenders still among the best
    std::int32_t capacity;
    std::int32_t* measures;   // kept ends by rank
    std::int32_t* ends;
    std::int32_t count = 0;
};

} // namespace

void offerUnknownCountChains(ChainsHeader& header, const PositionSet& plus, const MatchTable& matches,
                             std::uint16_t row, const UnknownCountArrays& arrays, ChainBuffer& chain)
{
    KeptEnds kept(header, arrays.keptMeasures, arrays.keptEnds);
    forEachPosition(plus, [&](std::int32_t m) { kept.offer(arrays.accumulated[m], m); });
    const std::int32_t count = kept.sortByEnd();
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t m = kept.keptEnds()[k];
        retraceUnknownCount(arrays, m, chain);
        chain.describe(matches, PulseRows::single(row));
        insertPretender(header, arrays.accumulated[m], chain.pulses());
    }
}

void PulseRanges::reserve(WorkBlock& block, std::int32_t pulses)
{
    block.reserve<std::int32_t>(static_cast<std::size_t>(pulses));
    block.reserve<std::int32_t>(static_cast<std::size_t>(pulses));
}

void PulseRanges::take(WorkBlock& block, std::int32_t pulses)
{
    low = block.take<std::int32_t>(static_cast<std::size_t>(pulses));
    high = block.take<std::int32_t>(static_cast<std::size_t>(pulses));
}

// Cuts every range to 0 … lastStart and finds the span of the non-empty ones.
void PulseRanges::cut(std::int32_t pulses, std::int32_t lastStart)
{
    first = lastStart;
    last = 0;
    for (std::int32_t j = 0; j < pulses; ++j) {
        low[j] = std::max(low[j], 0);
        high[j] = std::min(high[j], lastStart);
        if (low[j] > high[j]) continue;
        first = std::min(first, low[j]);
        last = std::max(last, high[j]);
    }
}

void PulseRanges::fillFromSeries(const SeriesHeader& series)
{
    const std::int32_t pulses = series.wImpulseQuantity;
    for (std::int32_t j = 0; j < pulses; ++j) {
        low[j] = series.lpMinPositions[j];
        high[j] = series.lpMaxPositions[j];
    }
    cut(pulses, series.dwSeriesSize - series.wImpulseSize);
}

void PulseRanges::fillFromGeometry(const SeriesHeader& series, std::int32_t tmin, std::int32_t tmax)
{
    const std::int32_t pulses = series.wImpulseQuantity;
    const std::int32_t size = series.dwSeriesSize;
    const std::int32_t n = series.wImpulseSize;
    for (std::int32_t j = 0; j < pulses; ++j) {
        const PulseStartRange range = pulseStartRange(size, n, tmin, tmax, pulses, j);
        low[j] = range.low;
        high[j] = range.high;
    }
    cut(pulses, size - n);
}

void accumulateKnownCount(const PulseRanges& r, std::int32_t pulses, const MatchTable& matches,
                          const PulseRows& rowOf, std::int32_t tmin, std::int32_t tmax, std::int32_t* const* rows,
                          WindowMinima& window)
{
    const std::int32_t* firstCosts = matches.row(rowOf(0)).costs;
    for (std::int32_t m = r.low[0]; m <= r.high[0]; ++m) rows[0][m] = firstCosts[m];
    for (std::int32_t j = 1; j < pulses; ++j) {
        const std::int32_t* costs = matches.row(rowOf(j)).costs;
        window.prepare(rows[j - 1], r.low[j - 1], r.high[j - 1], r.low[j], r.high[j], tmin, tmax, noPredecessorCost);
        window.addTo(costs, rows[j], r.low[j], r.high[j]);
    }
}

std::int32_t findKnownCountEnd(const PulseRanges& r, std::int32_t pulses, std::int32_t* const* rows,
                               std::int32_t& measure)
{
    measure = noEndCost;
    std::int32_t end = -1;
    const std::int32_t j = pulses - 1;
    for (std::int32_t m = r.low[j]; m <= r.high[j]; ++m) {
        if (rows[j][m] < measure) {
            measure = rows[j][m];
            end = m;
        }
    }
    return end;
}

namespace {

// The first position of the lowest value of values[from … to] below `ceiling`, or −1: the
// lowest value first, in a loop that vectorizes, then the first position holding it.
MIROKEL_VECTOR_CLONES
std::int32_t firstMinimumBelow(const std::int32_t* values, std::int32_t from, std::int32_t to, std::int32_t ceiling)
{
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

} // namespace

bool retraceKnownCount(const PulseRanges& r, std::int32_t pulses, std::int32_t end, std::int32_t tmin,
                       std::int32_t tmax, std::int32_t* const* rows, ChainBuffer& chain)
{
    chain.size = pulses;
    chain.positions[pulses - 1] = static_cast<std::int16_t>(end);
    for (std::int32_t j = pulses - 2; j >= 0; --j) {
        const std::int32_t next = chain.positions[j + 1];
        const std::int32_t found = firstMinimumBelow(rows[j], std::max(next - tmax, r.low[j]),
                                                     std::min(next - tmin, r.high[j]), noPredecessorCost);
        if (found < 0) return false;
        chain.positions[j] = static_cast<std::int16_t>(found);
    }
    return true;
}

} // namespace mirokel
