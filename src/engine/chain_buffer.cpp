// The storage of a chain under construction.
#include "engine/chain_buffer.h"

namespace mirokel {

void ChainBuffer::reserve(WorkBlock& block, std::int32_t chainCapacity)
{
    reserveArrays(block, arrays, static_cast<std::size_t>(chainCapacity));
}

void ChainBuffer::prepare(WorkBlock& block, std::int32_t chainCapacity)
{
    takeArrays(block, *this, arrays, static_cast<std::size_t>(chainCapacity));
    capacity = chainCapacity;
    size = 0;
}

} // namespace mirokel
