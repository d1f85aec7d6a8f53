// The ranking of the chain ends an unknown-count search offers to a chains record: which
// of them the record keeps, found from their measures alone before any chain is retraced.
#pragma once

#include "engine/chains_header.h"

#include <algorithm>
#include <cstdint>

namespace mirokel {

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

} // namespace mirokel
