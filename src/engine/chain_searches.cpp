// The chain searches. Each allocates all its working storage before it touches the
// chains record or the series, so a memory failure changes nothing. Matches are computed
// once per position (and listed etalon) and shared by every pass, pulse index and etalon.
#include "engine/chain_searches.h"

#include "engine/search_storage.h"

#include <algorithm>

namespace mirokel {

namespace {

// What the searches need of their inputs; anything else is refused without a change.
bool searchable(std::span<const PulseHeader> alphabet, std::uint16_t listCount, const std::uint16_t* list,
                std::uint16_t tmin, std::uint16_t tmax, const ChainsHeader* header, const SeriesHeader* series)
{
    // The searches need a chains record, a series with noisy data, and a non-empty list of
    // etalons; any of these missing refuses the search before anything is changed.
    if (header == nullptr || series == nullptr || list == nullptr || listCount == 0) return false;
    // A zero least gap, or a least gap above the greatest, leaves no admitted distance between
    // pulses, so it is refused too.
    if (tmin == 0 || tmin > tmax || series->lpNoisyData == nullptr) return false;
    // A series shorter than one pulse has no position where a pulse could start.
    if (series->wImpulseSize == 0 || series->dwSeriesSize < series->wImpulseSize) return false;
    // Listed etalon numbers count from 1; with an alphabet of 4 pulses, 1 to 4 pass, while 0 or 5
    // refuses the whole search.
    return std::all_of(list, list + listCount, [&](std::uint16_t k) { return k >= 1 && k <= alphabet.size(); });
}

} // namespace

// Returns 1 when the search ran and 0 when it was refused or memory ran short; all listed etalons
// share one combined match row, and the chains found are offered to the header as pretenders.
std::int32_t detectUnknownCount(Window& window, std::span<const PulseHeader> alphabet, std::uint16_t listCount,
                                const std::uint16_t* list, std::uint16_t tmin, std::uint16_t tmax,
                                std::uint16_t procEnergy, ChainsHeader* header, SeriesHeader* series)
{
    if (!searchable(alphabet, listCount, list, tmin, tmax, header, series)) return 0;
    SeriesHeader& s = *series;
    const SearchRequest request{alphabet, listCount, list, procEnergy, s};
    UnknownCountStorage storage;
    // A failed allocation shows the message passed here and returns before the header or the
    // series is touched.
    if (!storage.listed.allocate(window, request, "Нет памяти для EtalonsPartialEnergyFromBeginning!")) return 0;
    // Both allocations come before prepare and startChainsRun, so a failure here still leaves the
    // chains record as it was.
    if (!storage.allocate(s, tmin, tmax, 1)) {
        showMessage(window, "Нет памяти для indexes!", "");
        return 0;
    }
    storage.listed.prepare(request);
    const EtalonMatchers& matchers = storage.listed.matchers;
    // The chains record is reset only here, once every allocation has succeeded.
    startChainsRun(*header, 0, 0, s.wMaxPulses);

    MatchTable& matches = storage.matches;
    // Row 0 holds the combined match; positions outside the matched set are given the unmatched
    // value, so the accumulation can read every position.
    matches.clearOutside(0, unmatched(0, s.wImpulseSize), *storage.sets.matched);
    // Matches are computed only on the intervals of the matched set.
    forEachInterval(*storage.sets.matched,
                    [&](std::int32_t first, std::int32_t last) { matches.fillCombinedRange(matchers, first, last); });
    accumulateUnknownCount(storage.sets, matches, 0, s.dwSeriesSize, tmin, tmax, storage.arrays);
    offerUnknownCountChains(*header, *storage.sets.plus, matches, 0, storage.arrays, storage.chain);
    // The seeking count is taken from the best pretender before pretender 0 is written into the
    // series.
    setSeekingFromBest(*header);
    publishPretender0(*header, s);
    return 1;
}

// The count is known, so a series whose pulse quantity is 0 is refused. Returns 1 when the search
// ran, 0 otherwise.
std::int32_t detectKnownCount(Window& window, std::span<const PulseHeader> alphabet, std::uint16_t listCount,
                              const std::uint16_t* list, std::uint16_t tmin, std::uint16_t tmax,
                              std::uint16_t procEnergy, ChainsHeader* header, SeriesHeader* series)
{
    if (!searchable(alphabet, listCount, list, tmin, tmax, header, series) || series->wImpulseQuantity == 0) return 0;
    SeriesHeader& s = *series;
    const std::int32_t pulses = s.wImpulseQuantity;
    KnownCountStorage storage;
    // The storage is prepared with a single match row; a failure returns 0 with nothing changed.
    if (!storage.prepare(window, {alphabet, listCount, list, procEnergy, s}, 1, StartRanges::fromSeries(),
                         "Нет памяти для EtalonsPartialEnergyFromBeginning!"))
        return 0;
    const EtalonMatchers& matchers = storage.matchers();
    startChainsRun(*header, s.wImpulseQuantity, s.wImpulseQuantity, s.wImpulseQuantity);

    // With the count known, matches are needed only over the ranges where some pulse can start.
    storage.matches.fillCombinedRange(matchers, storage.ranges.first, storage.ranges.last);
    const std::uint16_t row = 0;
    std::int32_t measure = 0;
    // Without an end below its sentinel, or a predecessor below 999 999 at some pulse,
    // there is no chain: nothing is offered and the series gets 0 detected pulses.
    if (searchKnownCount(storage, pulses, PulseRows::single(row), tmin, tmax, measure)) {
        // The single chain found becomes the only pretender, with its measure as the cost.
        insertPretender(*header, measure, storage.chain.pulses());
    } else {
        header->wSeekingPulsesQuantity = 0;
    }
    publishPretender0(*header, s);
    return 1;
}

// Returns the listed etalon number whose best accumulated cost is lowest. It returns -1 on
// refusal, on memory failure, or when no etalon reaches a cost below noEndCost.
std::int32_t recognizeUnknownCount(Window& window, std::span<const PulseHeader> alphabet, std::uint16_t listCount,
                                   const std::uint16_t* list, std::uint16_t tmin, std::uint16_t tmax,
                                   std::uint16_t procEnergy, ChainsHeader* header, SeriesHeader* series)
{
    if (!searchable(alphabet, listCount, list, tmin, tmax, header, series)) return -1;
    SeriesHeader& s = *series;
    const SearchRequest request{alphabet, listCount, list, procEnergy, s};
    UnknownCountStorage storage;
    if (!storage.listed.allocate(window, request, "Нет памяти для indexes!")) return -1;
    // The header is reset before the second allocation, so the failure path below can still
    // publish an empty result.
    header->wPretenders = 0;
    header->wQuanPulses = s.wImpulseQuantity;
    header->wSeekingPulsesQuantity = 0;
    // Without the per-position arrays no etalon is examined and the series gets 0 detected
    // pulses; the user is told why rather than shown an empty result as if it were one.
    if (!storage.allocate(s, tmin, tmax, listCount)) {
        publishPretender0(*header, s);
        showMessage(window, "Not enough memory for the recognition's working arrays: no etalon was examined.", "");
        return -1;
    }
    storage.listed.prepare(request);
    const EtalonMatchers& matchers = storage.listed.matchers;
    MatchTable& matches = storage.matches;
    // Each listed etalon has its own row li; unmatched takes the zero-based etalon number list[li]
    // - 1.
    for (std::uint16_t li = 0; li < listCount; ++li)
        matches.clearOutside(li, unmatched(list[li] - 1, s.wImpulseSize), *storage.sets.matched);
    forEachInterval(*storage.sets.matched,
                    [&](std::int32_t first, std::int32_t last) { matches.fillRange(matchers, first, last); });

    // A strict comparison below keeps the earlier listed etalon on a tie. With costs 40 and 40,
    // the first one stays recognised.
    std::int32_t best = noEndCost;
    std::int32_t recognised = -1;
    const std::int32_t* accumulated = storage.arrays.accumulated;
    for (std::uint16_t li = 0; li < listCount; ++li) {
        accumulateUnknownCount(storage.sets, matches, li, s.dwSeriesSize, tmin, tmax, storage.arrays);
        std::int32_t etalonBest = unreachedCost;
        forEachPosition(*storage.sets.plus, [&](std::int32_t m) { etalonBest = std::min(etalonBest, accumulated[m]); });
        if (etalonBest < best) {
            best = etalonBest;
            recognised = list[li];
        }
        // Every etalon offers its chains to the same header, so pretenders compete across etalons,
        // and the seeking count is renewed after each pass.
        offerUnknownCountChains(*header, *storage.sets.plus, matches, li, storage.arrays, storage.chain);
        setSeekingFromBest(*header);
    }
    publishPretender0(*header, s);
    return recognised;
}

// Every listed etalon is accumulated and given a pretender. The detected placement follows the
// last etalon that both improved the measure and could be retraced.
std::int32_t recognizeKnownCount(Window& window, std::span<const PulseHeader> alphabet, std::uint16_t listCount,
                                 const std::uint16_t* list, std::uint16_t tmin, std::uint16_t tmax,
                                 std::uint16_t procEnergy, ChainsHeader* header, SeriesHeader* series)
{
    if (!searchable(alphabet, listCount, list, tmin, tmax, header, series) || series->wImpulseQuantity == 0) return -1;
    SeriesHeader& s = *series;
    const std::int32_t pulses = s.wImpulseQuantity;
    KnownCountStorage storage;
    if (!storage.prepare(window, {alphabet, listCount, list, procEnergy, s}, listCount, StartRanges::fromSeries(),
                         "Нет памяти для indexes!"))
        return -1;
    const EtalonMatchers& matchers = storage.matchers();
    startChainsRun(*header, s.wImpulseQuantity, s.wImpulseQuantity, s.wImpulseQuantity);

    const PulseRanges& ranges = storage.ranges;
    MatchTable& matches = storage.matches;
    matches.fillRange(matchers, ranges.first, ranges.last);
    // The window minima reuse the same prefix and suffix arrays for every etalon.
    WindowMinima minima(storage.windowPrefix, storage.windowSuffix);
    // This buffer carries only the etalon numbers into each pretender; a retraced placement is
    // written into the pretender's slot later.
    ChainBuffer& pretender = storage.second;
    pretender.size = pulses;

    std::int32_t best = noEndCost;
    std::int32_t recognised = -1;
    bool placed = false;
    for (std::uint16_t li = 0; li < listCount; ++li) {
        accumulateKnownCount(ranges, pulses, matches, PulseRows::single(li), tmin, tmax, storage.rows, minima);
        std::int32_t measure = 0;
        const std::int32_t end = findKnownCountEnd(ranges, pulses, storage.rows, measure);
        std::fill_n(pretender.etalons, pulses, static_cast<std::int16_t>(list[li]));
        // Each etalon is inserted whatever its measure. A negative slot means the header did not
        // keep it, and no placement is written for it then.
        const std::int32_t slot = insertPretender(*header, measure, pretender.pulses());
        // Ties keep the earlier etalon, as in the unknown-count recognition.
        if (!(measure < best)) continue;
        best = measure;
        recognised = list[li];
        // An improving etalon whose chain cannot be retraced leaves the detected
        // placement as it was and its pretender without positions.
        if (!retraceKnownCount(ranges, pulses, matches, PulseRows::single(li), end, tmin, tmax, storage.rows,
                               storage.chain))
            continue;
        storage.chain.describe(matches, PulseRows::single(li));
        writeDetectedPlacement(storage.chain, s);
        placed = true;
        if (slot >= 0) writePretenderPlacement(*header, slot, storage.chain);
    }
    // Every detected etalon number becomes the recognised one, which is -1 when no measure fell
    // below noEndCost.
    std::fill_n(s.lpDetEtalonNumbers, pulses, static_cast<std::int16_t>(recognised));
    // Without a retraced chain nothing was detected: no placement of this series exists.
    s.wDetPulses = placed ? s.wImpulseQuantity : 0;
    return recognised;
}

} // namespace mirokel
