// Lifecycle of the chains record and the ranking of pretenders.
#include "engine/chains_header.h"

#include "model/series_codes.h"
#include "platform/allocation.h"

#include <algorithm>
#include <new>

namespace mirokel {

namespace {

// Caption shown with every message that getChainsHeader raises, including the message of a failed
// allocation in rebuildStorage.
constexpr const char* chainsCaption = " getChainsHeader ";
constexpr std::size_t rowKinds = 4; // etalons, positions, cut starts, cut ends

// Frees the three blocks and nulls every pointer that aliases them, so a later release or rebuild
// sees nulls instead of freed memory.
void releaseStorage(ChainsHeader& h)
{
    releaseMemory(h.distance);
    releaseMemory(static_cast<void*>(h.pulsesList));
    releaseMemory(h.lpRowBlock);
    h.distance = h.lpChainSizes = nullptr;
    h.pulsesList = h.lpChainPositions = h.lpChainCutStart = h.lpChainCutEnd = nullptr;
    h.lpRowBlock = nullptr;
}

// Replaces the three blocks by ones for maxSize pretenders of maxPulses pulses. Returns
// the message of the allocation that failed, or null.
const char* rebuildStorage(ChainsHeader& h, std::uint16_t maxSize, std::uint16_t maxPulses)
{
    // Releasing first means a failure below leaves some blocks null and others allocated;
    // releaseStorage copes with both when the caller frees the header.
    releaseStorage(h);
    h.distance = allocateArray<std::int32_t>(2 * std::size_t{maxSize});
    if (h.distance == nullptr) return "Нет памяти для newChainsHeader->distance!";
    // One block holds both arrays: distances in [0, maxSize) and chain sizes in [maxSize,
    // 2·maxSize).
    h.lpChainSizes = h.distance + maxSize;
    h.pulsesList = allocateArray<std::int16_t*>(rowKinds * maxSize);
    if (h.pulsesList == nullptr) return "Нет памяти для newChainsHeader->pulsesList!";
    h.lpRowBlock = allocateArray<std::int16_t>(rowKinds * maxSize * maxPulses);
    if (h.lpRowBlock == nullptr) return "Нет памяти для newChainsHeader->pulsesList[0]!";
    // The pointer block is split into four runs of maxSize row pointers: etalons, positions, cut
    // starts and cut ends.
    h.lpChainPositions = h.pulsesList + maxSize;
    h.lpChainCutStart = h.lpChainPositions + maxSize;
    h.lpChainCutEnd = h.lpChainCutStart + maxSize;
    // Row r starts r·maxPulses into the shared block. For example, with maxSize 3 and maxPulses 5,
    // the positions row of pretender 1 is r = 4 and starts at offset 20.
    for (std::size_t r = 0; r < rowKinds * maxSize; ++r) h.pulsesList[r] = h.lpRowBlock + r * maxPulses;
    h.wMaxSize = maxSize;
    h.wMaxPulses = maxPulses;
    return nullptr;
}

// Moves pretender `from` into slot `to` with its measure, size and used row entries.
void movePretender(ChainsHeader& h, std::size_t from, std::size_t to)
{
    h.distance[to] = h.distance[from];
    h.lpChainSizes[to] = h.lpChainSizes[from];
    // The stored size is clamped to [0, wMaxPulses], so a bad size can never copy past a row.
    const auto used = static_cast<std::size_t>(std::clamp<std::int32_t>(h.lpChainSizes[from], 0, h.wMaxPulses));
    for (std::int16_t** rows : {h.pulsesList, h.lpChainPositions, h.lpChainCutStart, h.lpChainCutEnd})
        std::copy_n(rows[from], used, rows[to]);
}

} // namespace

// Storage is reused unless either bound grows, so wMaxSize and wMaxPulses may stay larger than
// this call's arguments.
ChainsHeader* getChainsHeader(Window& window, std::uint16_t maxSize, std::uint16_t maxPulses, ChainsHeader* header)
{
    const bool fresh = header == nullptr;
    if (fresh) {
        header = allocateArray<ChainsHeader>(1);
        if (header == nullptr) {
            showMessage(window, "Нет памяти для newChainsHeader!", chainsCaption);
            return nullptr;
        }
        // The allocation helper returns raw memory, so the header is built in place;
        // freeChainsHeader runs the destructor before releasing it.
        new (header) ChainsHeader{};
    }
    // A new header always gets its storage, even for zero sizes.
    if (fresh || maxSize > header->wMaxSize || maxPulses > header->wMaxPulses) {
        if (const char* failure = rebuildStorage(*header, maxSize, maxPulses)) {
            // This frees the header even when the caller passed it in, so on a null return the
            // caller's pointer must not be used again.
            freeChainsHeader(window, header);
            showMessage(window, failure, chainsCaption);
            return nullptr;
        }
    }
    header->wPretenders = 0;
    header->wQuanPulses = 0;
    header->wSeekingPulsesQuantity = 0;
    std::fill_n(header->distance, 2 * std::size_t{maxSize}, 0);
    std::fill_n(header->lpRowBlock, rowKinds * maxSize * maxPulses, std::int16_t{0});
    return header;
}

std::int32_t addToChainsHeader(Window& window, std::uint16_t seriesType, std::uint16_t processingMode,
                               std::uint16_t makeEnergy, std::uint16_t procEnergy, ChainsHeader* header)
{
    if (header == nullptr) {
        showMessage(window, "Не определен lpChainsHeader!", " addToChainsHeader ");
        return 0;
    }
    // An unknown processing mode passes a null task label to writeRunLabels.
    writeRunLabels(*header, seriesType, processingMode, chainsTaskLabel(processingMode), makeEnergy, procEnergy);
    return 1;
}

std::int32_t freeChainsHeader(Window& /*window*/, ChainsHeader* header)
{
    if (header == nullptr) return 1;
    // Storage goes first because releaseStorage reads pointers held in the header, which must
    // still be alive.
    releaseStorage(*header);
    header->~ChainsHeader();
    releaseMemory(header);
    return 1;
}

const char* seriesTypeLabel(std::uint16_t seriesType)
{
    switch (seriesType) {
    case series_type::fixedWhole: return "known number of whole pulses";
    case series_type::fixedCutOff: return "known number of cut-off pulses";
    case series_type::unfixedWhole: return "unknown number of whole pulses";
    case series_type::unfixedCutOff: return "unknown number of cut-off pulses";
    case series_type::fixedTuples: return "known number of whole pulses tuples";
    case series_type::unfixedTuples: return "unknown number of whole pulses tuples";
    // Unknown series types give null, never an empty label.
    default: return nullptr;
    }
}

const char* chainsTaskLabel(std::uint16_t processingMode)
{
    switch (processingMode) {
    case processing_mode::detection:
    case processing_mode::blindDetection:
    // The three detection modes share one label.
    case processing_mode::tupleDetection: return "detection";
    case processing_mode::recognition:
    case processing_mode::tupleRecognition: return "recognition";
    case processing_mode::jointDetection: return "joint detection and identification";
    default: return nullptr;
    }
}

void startChainsRun(ChainsHeader& h, std::uint16_t quanPulses, std::uint16_t seekingPulses,
                    std::uint16_t clearedPulses)
{
    h.wPretenders = 0;
    h.wQuanPulses = quanPulses;
    h.wSeekingPulsesQuantity = seekingPulses;
    // Only the first `cleared` entries of each row are zeroed; entries past them keep what the
    // last run left there.
    const std::size_t cleared = std::min(clearedPulses, h.wMaxPulses);
    for (std::size_t i = 0; i < h.wMaxSize; ++i) {
        h.distance[i] = 0;
        for (std::int16_t** rows : {h.pulsesList, h.lpChainPositions, h.lpChainCutStart, h.lpChainCutEnd})
            std::fill_n(rows[i], cleared, std::int16_t{0});
    }
}

std::int32_t insertPretender(ChainsHeader& h, std::int32_t d, const ChainPulses& chain)
{
    std::size_t slot = 0;
    while (slot < h.wPretenders && !(d < h.distance[slot])) ++slot;
    // The slot reaches wMaxSize only when the list is full and d is no smaller than every stored
    // distance, or when wMaxSize is 0.
    if (slot >= h.wMaxSize) return -1;
    // When the list is full the last pretender falls off. For example, with capacity 3, distances
    // {5, 8, 9} and d = 7: slot 1, last 2, pretender 1 moves to slot 2 (9 is dropped), and the
    // result is {5, 7, 8}.
    const std::size_t last = std::min<std::size_t>(h.wPretenders, h.wMaxSize - 1u);
    // Shifting from the back moves each pretender before its old slot is overwritten.
    for (std::size_t j = last; j > slot; --j) movePretender(h, j - 1, j);

    const auto size = static_cast<std::size_t>(std::clamp<std::int32_t>(chain.size, 0, h.wMaxPulses));
    h.distance[slot] = d;
    h.lpChainSizes[slot] = static_cast<std::int32_t>(size);
    std::copy_n(chain.etalons, size, h.pulsesList[slot]);
    std::copy_n(chain.positions, size, h.lpChainPositions[slot]);
    std::copy_n(chain.cutStart, size, h.lpChainCutStart[slot]);
    std::copy_n(chain.cutEnd, size, h.lpChainCutEnd[slot]);
    if (h.wPretenders < h.wMaxSize) ++h.wPretenders;
    return static_cast<std::int32_t>(slot);
}

bool wouldAcceptPretender(const ChainsHeader& h, std::int32_t d)
{
    if (h.wMaxSize == 0) return false;
    // This gives the same verdict as insertPretender: the list is sorted ascending, so when full,
    // a slot exists only if d is below the last distance.
    return h.wPretenders < h.wMaxSize || d < h.distance[h.wMaxSize - 1];
}

// Copies the best pretender, slot 0, into the series' detected arrays.
void publishPretender0(const ChainsHeader& h, SeriesHeader& series)
{
    // Never more pulses than the rows or the series' arrays hold.
    const std::uint16_t count =
        h.wMaxSize == 0 ? 0 : std::min({h.wSeekingPulsesQuantity, h.wMaxPulses, series.wPulsesCapacity});
    // For example, with 12 pulses sought, rows of 10 and a series capacity of 16, 10 pulses are
    // published.
    series.wDetPulses = count;
    std::copy_n(h.lpChainPositions[0], count, series.lpDetPositions);
    std::copy_n(h.pulsesList[0], count, series.lpDetEtalonNumbers);
    std::copy_n(h.lpChainCutStart[0], count, series.lpDetFirstSamples);
    std::copy_n(h.lpChainCutEnd[0], count, series.lpDetLastSamples);
}

} // namespace mirokel
