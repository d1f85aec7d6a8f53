// Allocation and layout of the searches' working storage.
#include "engine/search_storage.h"

#include <algorithm>
#include <new>

namespace mirokel {

// tmin must be positive. Example: a series of 1000 samples, pulses of 100 and tmin 300 give 900 /
// 300 + 1 = 4 pulses, starting at 0, 300, 600 and 900.
std::int32_t longestChain(const SeriesHeader& s, std::int32_t tmin)
{
    return (s.dwSeriesSize - s.wImpulseSize) / tmin + 1;
}

// The cut runs from sample 0 to n − 1. With n = 64 it spans 0 … 63, so an unmatched position
// covers the whole etalon at the sentinel cost.
Match unmatched(std::int32_t slot, std::int32_t n)
{
    return {unreachedCost, static_cast<std::int16_t>(slot), 0, static_cast<std::int16_t>(n - 1)};
}

// The pulse count of pretender 0 is narrowed to 16 bits.
void setSeekingFromBest(ChainsHeader& header)
{
    header.wSeekingPulsesQuantity =
        header.wPretenders > 0 ? static_cast<std::uint16_t>(header.lpChainSizes[0]) : std::uint16_t{0};
}

// Writes chain.size entries with no cap, so the series must hold that many. Etalon numbers and
// wDetPulses are left untouched.
void writeDetectedPlacement(const ChainBuffer& chain, SeriesHeader& s)
{
    std::copy_n(chain.positions, chain.size, s.lpDetPositions);
    std::copy_n(chain.cutStart, chain.size, s.lpDetFirstSamples);
    std::copy_n(chain.cutEnd, chain.size, s.lpDetLastSamples);
}

void writeDetectedChain(const ChainBuffer& chain, SeriesHeader& s)
{
    const auto count = std::min<std::int32_t>(chain.size, s.wPulsesCapacity);
    std::copy_n(chain.positions, count, s.lpDetPositions);
    std::copy_n(chain.etalons, count, s.lpDetEtalonNumbers);
    std::copy_n(chain.cutStart, count, s.lpDetFirstSamples);
    std::copy_n(chain.cutEnd, count, s.lpDetLastSamples);
    s.wDetPulses = static_cast<std::uint16_t>(count);
}

// Example: 7 pulses, tupleSize 3, firstGroup 1 give groups (1,1), (2,4) and (5,7), and wDetTuples
// becomes 3. Zero pulses give no groups. At most wPulsesCapacity groups are written, so a long
// chain can lose its last groups.
void writeTupleGroups(SeriesHeader& s, std::int32_t pulses, std::int32_t tupleSize, std::int32_t firstGroup)
{
    std::int32_t groups = 0;
    std::int32_t first = 1;
    std::int32_t last = std::min(firstGroup, pulses);
    while (first <= pulses && groups < s.wPulsesCapacity) {
        s.lpTupleFirst[groups] = static_cast<std::int16_t>(first);
        s.lpTupleLast[groups] = static_cast<std::int16_t>(last);
        ++groups;
        first = last + 1;
        last = std::min(first + tupleSize - 1, pulses);
    }
    s.wDetTuples = static_cast<std::uint16_t>(groups);
}

void copyChain(ChainBuffer& to, const ChainBuffer& from)
{
    to.size = from.size;
    std::copy_n(from.etalons, from.size, to.etalons);
    std::copy_n(from.positions, from.size, to.positions);
    std::copy_n(from.cutStart, from.size, to.cutStart);
    std::copy_n(from.cutEnd, from.size, to.cutEnd);
}

// At most wMaxPulses entries are copied. The pretender's size and etalon numbers are not written
// here.
void writePretenderPlacement(ChainsHeader& h, std::int32_t slot, const ChainBuffer& chain)
{
    const auto count = static_cast<std::size_t>(std::min<std::int32_t>(chain.size, h.wMaxPulses));
    std::copy_n(chain.positions, count, h.lpChainPositions[slot]);
    std::copy_n(chain.cutStart, count, h.lpChainCutStart[slot]);
    std::copy_n(chain.cutEnd, count, h.lpChainCutEnd[slot]);
}

// Sizes the block for listCount matchers of wImpulseSize samples each. The failure is shown with
// an empty caption.
bool ListedMatchers::allocate(Window& window, const SearchRequest& r, const char* failure)
{
    EtalonMatchers::reserve(block, r.listCount, r.series.wImpulseSize);
    if (block.allocate()) return true;
    showMessage(window, failure, "");
    return false;
}

// Valid only after a successful allocate, because the matchers are laid out in that block over the
// noisy series.
void ListedMatchers::prepare(const SearchRequest& r)
{
    const SeriesHeader& s = r.series;
    matchers.prepare(block, r.alphabet, r.listCount, r.list, s.wImpulseSize, r.procEnergy, s.lpNoisyData,
                     s.dwSeriesSize);
}

// Returns false without a message, either when the position sets cannot be built (before anything
// is reserved) or when the block fails. The takes below follow the reservations one for one and in
// the same order, so a new array needs both at matching places.
bool UnknownCountStorage::allocate(const SeriesHeader& s, std::int32_t tmin, std::int32_t tmax, std::uint16_t rows,
                                   std::int32_t layers)
{
    const std::int32_t size = s.dwSeriesSize;
    const auto perLayer = static_cast<std::size_t>(size);
    const auto layerCount = static_cast<std::size_t>(layers);
    // Start positions of a whole pulse. With 1000 samples and pulses of 100 there are 901.
    const std::int32_t positions = size - s.wImpulseSize + 1;
    const std::int32_t chainCapacity = longestChain(s, tmin);
    if (!sets.build(s, tmin, tmax)) return false;
    UnknownCountArrays::reserve(block, size);
    block.reserve<std::int32_t*>(layerCount);
    block.reserve<std::int32_t*>(layerCount);
    block.reserve<const std::int32_t*>(layerCount);
    block.reserve<std::int32_t>(layerCount * perLayer); // costs
    block.reserve<std::int32_t>(layerCount * perLayer); // predecessors
    // Two int64 arrays of the series length per layer, one pair for each layered pass.
    block.reserve<std::int64_t>(2 * layerCount * perLayer);
    block.reserve<PassProgress>(layerCount);
    block.reserve<std::int16_t>(static_cast<std::size_t>(chainCapacity));
    MatchTable::reserve(block, rows, positions);
    ChainBuffer::reserve(block, chainCapacity);
    ChainBuffer::reserve(block, chainCapacity);
    if (!block.allocate()) return false;
    arrays.prepare(block, size);
    layerCosts = block.take<std::int32_t*>(layerCount);
    layerPredecessors = block.take<std::int32_t*>(layerCount);
    layerOwnCosts = block.take<const std::int32_t*>(layerCount);
    // Filled before each search; the passes write every position they later read.
    std::int32_t* costs = block.takeScratch<std::int32_t>(layerCount * perLayer);
    std::int32_t* links = block.takeScratch<std::int32_t>(layerCount * perLayer);
    layerScratch = block.takeScratch<std::int64_t>(2 * layerCount * perLayer);
    layerProgress = block.take<PassProgress>(layerCount);
    // Cuts the two flat arrays into rows of the series length. Layer l starts at l · size in each
    // array.
    for (std::size_t l = 0; l < layerCount; ++l) {
        layerCosts[l] = costs + l * perLayer;
        layerPredecessors[l] = links + l * perLayer;
    }
    chainLayers = block.take<std::int16_t>(static_cast<std::size_t>(chainCapacity));
    matches.prepare(block, rows, positions);
    chain.prepare(block, chainCapacity);
    best.prepare(block, chainCapacity);
    return true;
}

// The matchers are prepared only after both allocations succeed. A failure of the rows leaves the
// matchers' block allocated.
bool KnownCountStorage::prepare(Window& window, const SearchRequest& r, std::uint16_t matchRows,
                                StartRanges startRanges, const char* matchersFailure, const char* rowsFailure)
{
    if (!listed.allocate(window, r, matchersFailure)) return false;
    if (const char* failure = allocate(r.series, matchRows, startRanges, rowsFailure)) {
        showMessage(window, failure, "");
        return false;
    }
    listed.prepare(r);
    return true;
}

// Returns the message of the allocation that failed, or null. The ranges come first, so
// that the rows take the sum of their widths.
const char* KnownCountStorage::allocate(const SeriesHeader& s, std::uint16_t matchRows, StartRanges startRanges,
                                        const char* rowsFailure)
{
    // The ranges must be filled before the second block is sized, because the cost rows take their
    // total width and the window arrays their widest range.
    const std::int32_t pulses = s.wImpulseQuantity;
    const std::int32_t positions = s.dwSeriesSize - s.wImpulseSize + 1;
    pointerBlock.reserve<std::int32_t*>(static_cast<std::size_t>(pulses));
    PulseRanges::reserve(pointerBlock, pulses);
    if (!pointerBlock.allocate()) return "Нет памяти для ppDw!";
    rows = pointerBlock.take<std::int32_t*>(static_cast<std::size_t>(pulses));
    ranges.take(pointerBlock, pulses);
    // Stored ranges come from the series builder. Otherwise they are derived from the series'
    // geometry and the given interval bounds.
    if (startRanges.stored)
        ranges.fillFromSeries(s);
    else
        ranges.fillFromGeometry(s, startRanges.tmin, startRanges.tmax);

    const std::size_t costs = ranges.totalWidth(pulses);
    const auto widest = static_cast<std::size_t>(ranges.widest(pulses));
    block.reserve<std::int32_t>(costs);
    block.reserve<std::int32_t>(widest);
    block.reserve<std::int32_t>(widest);
    MatchTable::reserve(block, matchRows, positions);
    ChainBuffer::reserve(block, pulses);
    ChainBuffer::reserve(block, pulses);
    if (!block.allocate()) return rowsFailure;
    // Each pulse's row is written over its range before any read of it.
    ranges.layOutRows(pulses, block.takeScratch<std::int32_t>(costs), rows);
    // The two window arrays need only the widest range, since one row is processed at a time.
    windowPrefix = block.take<std::int32_t>(widest);
    windowSuffix = block.take<std::int32_t>(widest);
    matches.prepare(block, matchRows, positions);
    chain.prepare(block, pulses);
    second.prepare(block, pulses);
    return nullptr;
}

// Fills every pulse's row of accumulated costs, using the window minima over the two working
// arrays. It then picks the end of the last row and sets measure.
std::int32_t findKnownCountChainEnd(KnownCountStorage& st, std::int32_t pulses, const PulseRows& rowOf,
                                    std::int32_t tmin, std::int32_t tmax, std::int32_t& measure)
{
    WindowMinima window(st.windowPrefix, st.windowSuffix);
    accumulateKnownCount(st.ranges, pulses, st.matches, rowOf, tmin, tmax, st.rows, window);
    return findKnownCountEnd(st.ranges, pulses, st.rows, measure);
}

// The chain is described from the match table only after a full retrace.
bool retraceKnownCountChain(KnownCountStorage& st, std::int32_t pulses, const PulseRows& rowOf, std::int32_t end,
                            std::int32_t tmin, std::int32_t tmax)
{
    if (!retraceKnownCount(st.ranges, pulses, st.matches, rowOf, end, tmin, tmax, st.rows, st.chain)) return false;
    st.chain.describe(st.matches, rowOf);
    return true;
}

// The retrace runs only when an end was found. measure is set by the first half even when the
// result is false.
bool searchKnownCount(KnownCountStorage& st, std::int32_t pulses, const PulseRows& rowOf, std::int32_t tmin,
                      std::int32_t tmax, std::int32_t& measure)
{
    const std::int32_t end = findKnownCountChainEnd(st, pulses, rowOf, tmin, tmax, measure);
    return end >= 0 && retraceKnownCountChain(st, pulses, rowOf, end, tmin, tmax);
}

} // namespace mirokel
