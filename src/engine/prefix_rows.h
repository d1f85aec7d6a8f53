// The prefix rows of a chunk of positions: the correlation of an etalon with the series,
// accumulated sample by sample for every position of the chunk at once, and the prefix
// sums S[j] = P[j] − 2·Σ_{i<j} e[i]·x[m + i] kept where the search of parts reads them.
// Used only where no part cost can leave 32 bits, so the sums are exact in any order.
#pragma once

#include "engine/etalon_match.h"
#include "platform/vector_clones.h"

#include <cstdint>

namespace mirokel {

// The arrays of one chunk of positions. Every pointer names its own array, so the loops
// over positions vectorize.
struct ChunkArrays {
    std::int32_t* __restrict prefix;      // rows j = 0 … n of S[j], chunk width apart
    std::int32_t* __restrict correlation; // running Σ_{i<j} e[i]·x[m + i]
    std::int32_t* __restrict suffixMin;
    std::int32_t* __restrict suffixEnd;
    std::int32_t* __restrict partCost;
    std::int32_t* __restrict partStart;
    std::int32_t* __restrict partEnd;
    std::int32_t rowStride;
};

void computePrefixRows(const EtalonMatcher& e, std::int32_t n, const std::int16_t* x, std::int32_t width,
                       const ChunkArrays& a);

} // namespace mirokel
