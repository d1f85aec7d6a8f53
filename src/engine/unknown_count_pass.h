// One pass of accumulated costs of an unknown pulse count: each position m of a set, in
// ascending order, takes the first cheapest accumulated cost in m − tmax … m − tmin when
// it is below the pass's start cost (its position is the predecessor), or starts a chain.
//
// Every cost is read as a 64-bit key, the cost in the high half and its position in the
// low half, so that the least key is the first cheapest cost: the tie rule needs no branch.
// Positions m … m + tmin − 1 read only positions below m, which the pass has finished,
// so the set is taken in runs of up to tmin positions. Before a run, the positions its
// windows end at get their least key from the start of their block (blocks as wide as a
// window), and each completed block its least key from every position to its end; then
// each window is the lesser of the two keys at its ends.
//
// The tuple searches run the same pass over layers, one per tuple member: layer l takes
// its predecessors from layer l − 1 (layer 0 from the last), and since every layer reads
// its predecessor layer only up to m − tmin, each run of positions is finished in every
// layer before the next run starts.
#pragma once

#include "engine/position_set.h"

#include <cstdint>

namespace mirokel {

struct PassArrays {
    std::int32_t* accumulated; // [N] read and written
    std::int32_t* predecessor; // [N] written
    std::int64_t* prefixKeys;  // [N] scratch: least key from the block start
    std::int64_t* suffixKeys;  // [N] scratch: least key to the block end
};

void accumulatePass(const PositionSet& set, std::int32_t startCost, const std::int32_t* costs, std::int32_t tmin,
                    std::int32_t tmax, const PassArrays& arrays);

// How far a pass has taken its block minima: kept for every layer between the runs of a
// layered pass.
struct PassProgress {
    std::int32_t pushed;     // window ends below this have their block minima
    std::int32_t blockStart; // block of the next window end
    std::int64_t runKey;     // least key of that block so far
};

// The arrays of a layered pass over N positions.
struct LayeredPassArrays {
    std::int32_t layers;
    std::int32_t size;                 // N
    std::int32_t* const* accumulated;  // [layers][N] read and written
    std::int32_t* const* predecessor;  // [layers][N] written
    const std::int32_t* const* costs;  // [layers][N] own costs of each layer's member
    std::int64_t* scratch;             // [layers][2][N] block minima of each layer
    PassProgress* progress;            // [layers]
};

// Where a position of a layered pass finds no predecessor below the start cost.
enum class LayerStarts {
    everyLayer,     // every layer starts a chain there, at the start cost plus its own cost
    firstLayerOnly, // layer 0 starts a chain at its own cost (a first pulse only); every
                    // other layer is left at `unreached` without a predecessor
};

void accumulateLayeredPass(const PositionSet& set, std::int32_t startCost, LayerStarts starts,
                           std::int32_t unreached, std::int32_t tmin, std::int32_t tmax,
                           const LayeredPassArrays& arrays);

} // namespace mirokel
