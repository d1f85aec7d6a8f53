// The grid of a statistical simulation: its order, building and skipping its series, and
// the chunk plan.
#include "engine/simulation_grid.h"

#include "model/series_builder.h"
#include "model/series_codes.h"
#include "model/wrapping.h"
#include "platform/allocation.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace mirokel {

namespace {

constexpr const char* subsetCaption = " About selectedSubset ";

// Tells the caller how far the planning walk has gone, about every 20 ms: a long walk (a
// large grid of long series) keeps the progress shown and the cancel heard.
class PlanningReport {
public:
    PlanningReport(const SimulationControl& control, std::int64_t total) : control(control), total(total) {}

    void walked(std::int64_t series)
    {
        // Returns at once when no planning callback is set; otherwise the clock is read only on
        // every sixteenth series, so a walk of short series does not pay for a clock read each
        // time.
        if (!control.planning || ++sinceLook < seriesPerLook) return;
        sinceLook = 0;
        const auto now = std::chrono::steady_clock::now();
        // A report is made only when at least 20 ms have passed since the previous one.
        if (now - last < interval) return;
        last = now;
        try {
            control.planning(series, total);
        } catch (const std::exception&) { // a report without memory is left out
        }
    }

private:
    static constexpr std::int64_t seriesPerLook = 16;
    static constexpr std::chrono::milliseconds interval{20};
    const SimulationControl& control;
    std::int64_t total;
    std::int64_t sinceLook = seriesPerLook - 1; // the first series is reported at once
    std::chrono::steady_clock::time_point last{};
};

} // namespace

// ---- The run's storage of sequences and tuples ----------------------------------------

EtalonSequence::~EtalonSequence() { releaseMemory(counters); }

// One allocation holds both arrays, counters first and etalons from offset `pulses`, so releasing
// `counters` in the destructor frees both.
bool EtalonSequence::allocate(std::int32_t pulses)
{
    counters = allocateArray<std::uint16_t>(2 * static_cast<std::size_t>(pulses));
    if (counters == nullptr) return false;
    etalons = counters + pulses;
    size = pulses;
    return true;
}

// Every counter is 1 and every etalon the first of the list, which keeps the rule that counter c
// picks list[c − 1].
void EtalonSequence::reset(const std::uint16_t* list)
{
    std::fill_n(counters, size, std::uint16_t{1});
    std::fill_n(etalons, size, list[0]);
}

void EtalonSequence::takeEtalons(const std::uint16_t* list)
{
    // Counters are 1-based: a counter of 3 picks list[2].
    for (std::int32_t i = 0; i < size; ++i) etalons[i] = list[counters[i] - 1];
}

void EtalonSequence::advanceAll(std::int32_t n)
{
    // With n = 3 each counter goes 1 → 2, 2 → 3, 3 → 1, since 3 % 3 + 1 = 1.
    for (std::int32_t i = 0; i < size; ++i) counters[i] = static_cast<std::uint16_t>(counters[i] % n + 1);
}

// With n = 2, counters [2, 2, 1] become [1, 1, 2]; when every counter is at n, all return to 1 and
// the carry is dropped.
void EtalonSequence::advanceOdometer(std::int32_t n)
{
    for (std::int32_t i = 0; i < size; ++i) {
        if (counters[i] < n) {
            ++counters[i];
            return;
        }
        counters[i] = 1;
    }
}

SimulationTuples::~SimulationTuples()
{
    releaseMemory(values);
    releaseMemory(static_cast<void*>(rows));
}

bool SimulationTuples::prepare(Window& window, const SeriesHeader& s, bool candidates)
{
    detectionSize = s.wSelectedSubsetSize;
    // Tuple modes need a detection subset, and tuple recognition also at least one candidate;
    // false here stops the run after the message.
    if (detectionSize == 0 || (candidates && s.wSubsetsCount == 0)) {
        showMessage(window, "Error: selected Subset is absence!", subsetCaption);
        return false;
    }
    std::int32_t rowLength = 0;
    if (candidates) {
        count = s.wSubsetsCount;
        // Every row gets the longest candidate's length, so each row lies at a fixed stride in
        // `values`.
        for (std::int32_t t = 0; t < count; ++t) rowLength = std::max<std::int32_t>(rowLength, s.selectedSubsetSize[t]);
        // 2 × count pointer slots: the row pointers, then the candidates' sizes as 32-bit numbers
        // in the slots after them.
        rows = allocateArray<std::int32_t*>(2 * static_cast<std::size_t>(count));
        if (rows == nullptr) {
            showMessage(window, "Ошибка selectedSubsetList!", subsetCaption);
            return false;
        }
    }
    // Without candidates `count` stays 0, so only the detection tuple is allocated.
    values = allocateArray<std::int32_t>(static_cast<std::size_t>(detectionSize) +
                                         static_cast<std::size_t>(count) * static_cast<std::size_t>(rowLength));
    if (values == nullptr) {
        showMessage(window, "Ошибка selectedSubset!", subsetCaption);
        return false;
    }
    // Entries beyond the stored ones of a subset longer than the series read as 0.
    for (std::int32_t i = 0; i < detectionSize && i < s.wPulsesCapacity; ++i) values[i] = s.lpSelectedSubset[i];
    sizes = reinterpret_cast<std::int32_t*>(rows + count);
    for (std::int32_t t = 0; t < count; ++t) {
        // Row t starts at detectionSize + t × rowLength; with detectionSize 4 and rowLength 3 the
        // rows start at 4, 7 and 10.
        rows[t] = values + detectionSize + static_cast<std::size_t>(t) * static_cast<std::size_t>(rowLength);
        sizes[t] = s.selectedSubsetSize[t];
        std::copy_n(s.selectedSubsetList[t], sizes[t], rows[t]);
    }
    return true;
}

void SimulationTuples::select(SeriesHeader& s, std::int32_t e) const
{
    // The full candidate size is recorded even when fewer entries fit in the series' pulse
    // capacity.
    const std::int32_t size = sizes[e - 1];
    for (std::int32_t i = 0; i < size && i < s.wPulsesCapacity; ++i)
        s.lpSelectedSubset[i] = static_cast<std::int16_t>(rows[e - 1][i]);
    s.wSelectedSubsetSize = static_cast<std::uint16_t>(size);
}

// ---- The grid walk ------------------------------------------------------------------------

SimulationGrid::SimulationGrid(const GridSettings& settings, const SimulationTuples& tuples)
    : settings(settings), tuples(tuples), repeatCount(static_cast<std::uint16_t>(settings.errors.repeats)),
      seriesCount(std::int64_t{settings.errors.wVariousPulses} * settings.errors.wNoiseLevels * repeatCount)
{
}

// The change period and the subset of the series at the start of a grid point.
void SimulationGrid::startPoint(SeriesHeader& series, EtalonSequence& steps, std::int32_t pulses,
                                std::int32_t& period, std::int32_t& trueTuple) const
{
    const std::int32_t u = repeatCount;
    const std::int32_t listCount = settings.listCount;
    switch (settings.mode) {
    case processing_mode::detection: series.wSelectedSubsetSize = 0; break;
    case processing_mode::recognition:
        // The rounded quotient of repeats and etalons: u = 10, listCount = 3 gives (3 + 20) / 6 =
        // 3; u = 1, listCount = 3 gives 0, and then stepSequence steps on every repeat.
        period = (listCount + 2 * u) / (2 * listCount);
        series.wSelectedSubsetSize = 0;
        break;
    case processing_mode::tupleDetection: period = u; break;
    case processing_mode::tupleRecognition:
        trueTuple = 1;
        period = (tuples.count + 2 * u) / (2 * tuples.count);
        // Each grid point of tuple recognition starts with candidate 1 as the series' subset.
        tuples.select(series, 1);
        break;
    default: period = wrapMul(u, pulses) >> (pulses % 32); break;
    }
    // Every grid point restarts the etalon sequence, so a point's series do not depend on the
    // points before it; this is what lets forEachSeries start at any point.
    steps.reset(settings.list);
}

// Recognition steps every pulse through the list every period; joint detection turns the
// counters as an odometer; tuple recognition steps through the candidates.
void SimulationGrid::stepSequence(SeriesHeader& series, EtalonSequence& steps, std::int32_t repeat,
                                  std::int32_t pulses, std::int32_t period, std::int64_t& nextChange,
                                  std::int32_t& trueTuple) const
{
    const std::uint16_t mode = settings.mode;
    // nextChange starts at `period`: with period 3 the etalons step at repeats 3, 6 and 9.
    if (mode == processing_mode::recognition && repeat >= nextChange) {
        steps.advanceAll(settings.listCount);
        steps.takeEtalons(settings.list);
        nextChange += period;
    } else if (mode == processing_mode::jointDetection && std::int64_t{repeat} * pulses >= nextChange) {
        nextChange += period;
        steps.advanceOdometer(settings.listCount);
        steps.takeEtalons(settings.list);
    } else if (mode == processing_mode::tupleRecognition && repeat >= nextChange) {
        // The candidates wrap around: with 3 candidates, 3 is followed by 1.
        trueTuple = trueTuple % tuples.count + 1;
        tuples.select(series, trueTuple);
        nextChange += period;
    }
}

bool SimulationGrid::buildSeries(Window& window, SeriesHeader& series, const EtalonSequence& sequence,
                                 RandomStreams& streams, const SeriesJob& job) const
{
    const std::span<std::uint16_t> etalons(sequence.etalons, static_cast<std::size_t>(sequence.size));
    // The frame length is that of the first etalon in the list; etalon numbers are 1-based in the
    // alphabet.
    const std::uint16_t length = settings.alphabet[settings.list[0] - 1u].wLength;
    getCutOffSeriesHeader(window, settings.alphabetSize, length, series.wTmin, series.wTmax,
                          static_cast<std::uint32_t>(series.dwSeriesSize), &series);
    // On refusal the series is left unnoised and the streams stand where the builder stopped.
    if (makeExtSeries(window, settings.alphabetSize, settings.alphabet, length, series.wTmin, series.wTmax,
                      series.dwSeriesSize, static_cast<std::uint16_t>(job.pulses), etalons, settings.amplitude,
                      settings.makeEnergy, series, streams) == 0)
        return false;
    addNoise(window, static_cast<std::int16_t>(settings.errors.lpNoiseLevels[job.level]), settings.amplitude, &series,
             streams.wNoiseSeed);
    return true;
}

void SimulationGrid::skipSeries(SeriesHeader& series, EtalonSequence& sequence, RandomStreams& streams,
                                const SeriesJob& job) const
{
    const std::span<std::uint16_t> etalons(sequence.etalons, static_cast<std::size_t>(sequence.size));
    skipSeriesBuild(series, settings.alphabetSize, static_cast<std::uint16_t>(job.pulses), etalons, streams);
    // The noise draws are counted as 12 per sample of seriesSize; the chunks match a sequential
    // run only while this equals what addNoise draws.
    streams.wNoiseSeed = advance15(streams.wNoiseSeed, 12 * static_cast<std::uint64_t>(settings.seriesSize));
}

void SimulationGrid::takeList(SeriesJob& job, const EtalonSequence& steps, bool fromSequence) const
{
    const std::uint16_t listCount = settings.listCount;
    // The count is capped by the sequence length, so copying never reads past its etalons: a list
    // of 5 with a 3-pulse sequence gives 3.
    job.listCount = static_cast<std::uint16_t>(
        std::min<std::int32_t>(listCount, fromSequence ? steps.size : std::int32_t{listCount}));
    std::copy_n(fromSequence ? steps.etalons : settings.list, job.listCount, job.list.begin());
}

// ---- The chunk plan -----------------------------------------------------------------------

ChunkList::~ChunkList() { releaseMemory(chunks); }

bool ChunkList::allocate(std::int64_t most)
{
    // Raw storage, then default-constructed chunks in place, so each Chunk is a valid object
    // before planChunks assigns it.
    chunks = static_cast<Chunk*>(allocateUninitialized(static_cast<std::size_t>(most) * sizeof(Chunk)));
    if (chunks == nullptr) return false;
    std::uninitialized_default_construct_n(chunks, most);
    capacity = most;
    return true;
}

ChunkSizing chunkSizing(std::int64_t shareSize, std::size_t workers, std::int64_t repeats)
{
    const bool alone = workers == 1;
    // Example: 1000 series, 4 workers, 50 repeats give length 1000 / 64 = 15 (clamped to 1 … 50).
    const std::int64_t length =
        alone ? std::max<std::int64_t>(1, shareSize)
              : std::clamp<std::int64_t>(shareSize / (16 * static_cast<std::int64_t>(workers)), 1, repeats);
    // Chunks end by length (at most shareSize / length), at a grid point's end (at most shareSize
    // / repeats), or at the share's end, with slack for partial points: 66 + 20 + 3 = 89 for the
    // example above.
    const std::int64_t most = alone ? 1 : shareSize / length + shareSize / std::max<std::int64_t>(1, repeats) + 3;
    return {length, most};
}

bool planChunks(const SimulationGrid& grid, const ShareOfGrid& share, SeriesHeader& series, EtalonSequence& sequence,
                RandomStreams& streams, const SimulationControl& control, ChunkList& chunks)
{
    // An empty share needs no chunks and counts as planned.
    if (share.size == 0) return true;
    const bool alone = share.workers == 1;
    const std::int64_t repeats = grid.repeats();
    const std::int64_t length = chunkSizing(share.size, share.workers, repeats).length;
    const std::int64_t shareEnd = share.begin + share.size;
    // Holds the streams as they stood at the first series of the current grid point.
    RandomStreams pointStreams = streams;
    std::int64_t pointStart = 0;
    std::int64_t next = share.begin; // where the next chunk starts
    // The walk's reported end: alone it only reaches the share's start; otherwise about the start
    // of the last chunk, shareEnd − length.
    PlanningReport report(control, alone ? share.begin : shareEnd - length);
    bool going = true;
    // The walk starts at series 0 because `streams` are those at the start of the grid.
    grid.forEachSeries(series, sequence, 0, [&](const SeriesJob& job) {
        if (job.index % repeats == 0) {
            // The snapshot is taken before skipSeries consumes the point's first series.
            pointStreams = streams;
            pointStart = job.index;
        }
        if (job.index == next) {
            // With repeats 50 and length 15, a chunk starting at 145 in the point starting at 100
            // ends at min(160, 150, shareEnd) = 150.
            const std::int64_t end = alone ? shareEnd : std::min({next + length, pointStart + repeats, shareEnd});
            chunks.chunks[chunks.count++] = Chunk{pointStart, next, end, pointStreams};
            next = end;
            // Returning false here stops the walk before this series is skipped, so `streams`
            // stand at the start of the last chunk's series.
            if (next == shareEnd || chunks.count == chunks.capacity) return false;
        }
        // `going` tells a cancelled walk from one that stopped at its last chunk.
        if (control.cancel != nullptr && control.cancel->load()) return going = false;
        report.walked(job.index);
        // Advancing the streams and sequence past this series gives the next series the streams a
        // sequential run would have there.
        grid.skipSeries(series, sequence, streams, job);
        return true;
    });
    return going;
}

} // namespace mirokel
