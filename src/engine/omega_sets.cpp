// The position sets of an unknown pulse count, built once per geometry and thread.
#include "engine/omega_sets.h"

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

OmegaSets::~OmegaSets()
{
    for (PositionSet* set : {minus, tilda, plus, matched, firstOnly, either, laterOnly}) freeSet(set);
}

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

} // namespace mirokel
