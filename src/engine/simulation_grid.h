// The grid of a statistical simulation as a sequence of series: the order in which its
// series are built, the etalon sequence and the tuple each series is built with, building
// a series and skipping one without building it, and cutting a share of the grid into
// chunks that start from the random streams a sequential run has there.
//
// Sections: the run's storage of sequences and tuples; the grid walk; the chunk plan.
#pragma once

#include "engine/rest_error_header.h"
#include "engine/simulation.h"
#include "model/alphabet.h"
#include "model/random_streams.h"
#include "model/series_header.h"
#include "platform/window.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace mirokel {

// ---- The run's storage of sequences and tuples ----------------------------------------

// The etalon of every pulse of the series built, with the counter that picks it from
// the list in use.
struct EtalonSequence {
    std::uint16_t* counters = nullptr;
    std::uint16_t* etalons = nullptr;
    std::int32_t size = 0;

    EtalonSequence() = default;
    EtalonSequence(const EtalonSequence&) = delete;
    EtalonSequence& operator=(const EtalonSequence&) = delete;
    ~EtalonSequence();

    // pulses: 0 … 65535; false when memory runs out.
    bool allocate(std::int32_t pulses);
    void reset(const std::uint16_t* list);
    void takeEtalons(const std::uint16_t* list);
    // All counters one step on, from n back to 1.
    void advanceAll(std::int32_t n);
    // The counters as an odometer: the first one step on, a counter passing n returns to
    // 1 and carries into the next.
    void advanceOdometer(std::int32_t n);
};

// The tuples of a tuple series as 32-bit numbers: the detection tuple and, for tuple
// recognition, every candidate in rows of the longest candidate's length.
struct SimulationTuples {
    std::int32_t* values = nullptr;     // the detection tuple, then the candidate rows
    std::int32_t** rows = nullptr;      // candidate rows, followed by the candidates' sizes
    std::int32_t* sizes = nullptr;
    std::int32_t detectionSize = 0;
    std::int32_t count = 0;

    SimulationTuples() = default;
    SimulationTuples(const SimulationTuples&) = delete;
    SimulationTuples& operator=(const SimulationTuples&) = delete;
    ~SimulationTuples();

    // Copies the tuples out of the series; false after a message.
    bool prepare(Window& window, const SeriesHeader& s, bool candidates);
    // Makes candidate e (1-based) the series' selected subset.
    void select(SeriesHeader& s, std::int32_t e) const;
};

// ---- The grid walk ------------------------------------------------------------------------

// One series of the grid: where it lies and what processing it needs besides the series.
struct SeriesJob {
    std::int32_t point = 0;   // pulse-count point j
    std::int32_t level = 0;   // noise level index k
    std::int32_t pulses = 0;  // K
    std::int32_t trueTuple = 0;
    std::int64_t index = 0;   // place in the order of the grid
    std::array<std::uint16_t, alphabetSlots> list{}; // etalons of the chain searches
    std::uint16_t listCount = 0;
};

// What a run builds: the grid of `errors` (every pulse-count point, within it every noise
// level, within that `repeats` series), the etalons and the processing mode that decide
// each series' etalon sequence and tuple, and what building one needs.
struct GridSettings {
    const RestErrorHeader& errors;
    std::uint16_t alphabetSize;
    std::span<const PulseHeader> alphabet;
    std::uint16_t listCount;     // 1 … 20 etalons in use
    const std::uint16_t* list;
    std::uint16_t mode;          // processing mode
    std::int16_t amplitude;      // wAmplitude
    std::uint16_t makeEnergy;    // saved energy level for making, percent
    std::int32_t seriesSize;     // N of every series, samples
};

class SimulationGrid {
public:
    // tuples: filled before the walk when the mode processes tuples.
    SimulationGrid(const GridSettings& settings, const SimulationTuples& tuples);

    std::uint16_t repeats() const { return repeatCount; }
    std::int64_t total() const { return seriesCount; } // P × L × repeats

    // Visits the series of the grid in order from the start of the grid point that holds
    // series `from`, with the etalon sequence and the tuple of `series` stepped as the
    // repeats go; stops when `visit` returns false.
    template <class Visit>
    void forEachSeries(SeriesHeader& series, EtalonSequence& sequence, std::int64_t from, Visit visit) const;

    // Builds and noises the job's series in `series` from `streams`; false when the builder
    // refused it (its message is shown on `window`).
    bool buildSeries(Window& window, SeriesHeader& series, const EtalonSequence& sequence, RandomStreams& streams,
                     const SeriesJob& job) const;

    // Counts the draws of the job's series and places its subset in the sequence, as
    // building it would, without building it.
    void skipSeries(SeriesHeader& series, EtalonSequence& sequence, RandomStreams& streams,
                    const SeriesJob& job) const;

    // The etalons the job's chain search gets: the list in use, or the first ones of the
    // sequence the series was built from (fromSequence), never past its end.
    void takeList(SeriesJob& job, const EtalonSequence& sequence, bool fromSequence) const;

private:
    void startPoint(SeriesHeader& series, EtalonSequence& sequence, std::int32_t pulses, std::int32_t& period,
                    std::int32_t& trueTuple) const;
    void stepSequence(SeriesHeader& series, EtalonSequence& sequence, std::int32_t repeat, std::int32_t pulses,
                      std::int32_t period, std::int64_t& nextChange, std::int32_t& trueTuple) const;

    GridSettings settings;
    const SimulationTuples& tuples;
    std::uint16_t repeatCount;
    std::int64_t seriesCount;
};

template <class Visit>
void SimulationGrid::forEachSeries(SeriesHeader& series, EtalonSequence& steps, std::int64_t from,
                                   Visit visit) const
{
    const RestErrorHeader& errors = settings.errors;
    const std::int64_t firstPoint = repeatCount == 0 ? 0 : from / repeatCount;
    const auto firstJ = static_cast<std::int32_t>(firstPoint / errors.wNoiseLevels);
    const auto firstK = static_cast<std::int32_t>(firstPoint % errors.wNoiseLevels);
    std::int64_t index = firstPoint * repeatCount;
    for (std::int32_t j = firstJ; j < errors.wVariousPulses; ++j) {
        const std::int32_t pulses = errors.wPulseValues[j];
        for (std::int32_t k = j == firstJ ? firstK : 0; k < errors.wNoiseLevels; ++k) {
            std::int32_t period = 0;
            std::int32_t trueTuple = 1;
            startPoint(series, steps, pulses, period, trueTuple);
            std::int64_t nextChange = period;
            for (std::int32_t r = 0; r < repeatCount; ++r, ++index) {
                stepSequence(series, steps, r, pulses, period, nextChange, trueTuple);
                if (!visit(SeriesJob{j, k, pulses, trueTuple, index, {}, 0})) return;
            }
        }
    }
}

// ---- The chunk plan -----------------------------------------------------------------------

// A piece of the share that one worker takes at a time: the series begin … end − 1 in the
// order of the grid, reached from the start of the grid point holding `begin`, at series
// `pointStart`, where the streams stand as `streams`.
struct Chunk {
    std::int64_t pointStart = 0;
    std::int64_t begin = 0;
    std::int64_t end = 0;
    RandomStreams streams;
};

// The share cut into chunks, which the workers take in order as they become free: the cost
// of a series grows with its pulse count, so equal parts in the grid's order would leave
// one worker with the long series.
struct ChunkList {
    Chunk* chunks = nullptr;
    std::int64_t count = 0;
    std::int64_t capacity = 0;

    ChunkList() = default;
    ChunkList(const ChunkList&) = delete;
    ChunkList& operator=(const ChunkList&) = delete;
    ~ChunkList();

    // Room for `most` chunks; false when memory runs out.
    bool allocate(std::int64_t most);
};

// How a share of shareSize series is cut for `workers` workers: one worker takes it whole;
// several take chunks of at most a grid point, small enough that about sixteen fall to
// each worker. A chunk ends after `length` series, at the end of its grid point or of the
// share, so a share has at most `most` chunks.
struct ChunkSizing {
    std::int64_t length;
    std::int64_t most;
};
ChunkSizing chunkSizing(std::int64_t shareSize, std::size_t workers, std::int64_t repeats);

// The share of the grid's series shareBegin … shareBegin + shareSize − 1 and how many
// workers take it.
struct ShareOfGrid {
    std::int64_t begin = 0;
    std::int64_t size = 0;
    std::size_t workers = 1;
};

// Cuts the share into chunks (`chunks` allocated for chunkSizing(…).most) and walks the
// grid from its start up to the start of the last of them, counting the draws of every
// series without building it, for the streams at the start of each chunk's grid point.
// series, sequence: scratch for the walk; streams: those at the start of the grid, left
// where the walk stopped. Reports through control.planning and polls control.cancel;
// false when cancelled.
bool planChunks(const SimulationGrid& grid, const ShareOfGrid& share, SeriesHeader& series, EtalonSequence& sequence,
                RandomStreams& streams, const SimulationControl& control, ChunkList& chunks);

} // namespace mirokel
