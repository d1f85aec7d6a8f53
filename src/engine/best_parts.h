// The best admitted part of an etalon at every position of a chunk, from the chunk's
// prefix rows: into the part cost, start and end arrays of the chunk.
#pragma once

#include "engine/prefix_rows.h"

#include <cstdint>

namespace mirokel {

void findBestParts(const EtalonMatcher& e, std::int32_t n, std::int32_t width, const ChunkArrays& a);

} // namespace mirokel
