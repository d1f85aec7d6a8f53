// The admissible positions of an unknown pulse count: the sets of first, later and last
// pulses over every count the series admits, and the sets each pass of accumulated costs
// runs over. Every series of a simulation has the same geometry, so the sets of the last
// geometry are kept per thread and copied.
#pragma once

#include "engine/position_set.h"
#include "model/series_header.h"

#include <cstdint>

namespace mirokel {

// The admissible positions of an unknown pulse count l = wMinPulses … wMaxPulses: first
// pulses (minus), second to last pulses (tilda), last pulses (plus), and the sets each
// pass of accumulated costs runs over.
struct OmegaSets {
    PositionSet* minus = nullptr;
    PositionSet* tilda = nullptr;
    PositionSet* plus = nullptr;
    PositionSet* matched = nullptr;   // minus ∪ tilda: positions that get an own cost
    PositionSet* firstOnly = nullptr; // minus − tilda
    PositionSet* either = nullptr;    // minus ∩ tilda
    PositionSet* laterOnly = nullptr; // tilda − minus

    OmegaSets() = default;
    OmegaSets(const OmegaSets&) = delete;
    OmegaSets& operator=(const OmegaSets&) = delete;
    ~OmegaSets();

    // Builds the sets for the series with the given interval bounds. False when memory
    // runs out (the sets are then released).
    bool build(const SeriesHeader& series, std::int32_t tmin, std::int32_t tmax);

private:
    bool compute(const SeriesHeader& series, std::int32_t tmin, std::int32_t tmax);
};

// Calls visit(first, last) for the ranges of 0 … size − 1 that must hold the sentinel cost
// before the passes run: the passes write every position of omega_tilda (either and
// laterOnly) but no other, and the pass over `either` may read positions of laterOnly up to
// its own last position before the later pass writes them.
template <class Visit>
void forEachUnwrittenRange(const OmegaSets& sets, std::int32_t size, Visit&& visit)
{
    const PositionSet& either = *sets.either;
    const std::int32_t lastEither = either.count == 0 ? -1 : std::int32_t{either.ends[either.count - 1]};
    if (lastEither >= 0) visit(0, std::min(lastEither, size - 1));
    forEachGap(*sets.tilda, lastEither + 1, size - 1, visit);
}

} // namespace mirokel
