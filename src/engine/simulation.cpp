// The statistical simulation driver and its error measures.
#include "engine/simulation.h"

#include "engine/chains_header.h"
#include "engine/processing_routine.h"
#include "model/series_builder.h"
#include "model/series_codes.h"
#include "model/wrapping.h"
#include "platform/allocation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace mirokel {

namespace {

constexpr const char* chainsCaption = " About ChainsHeader ";
constexpr const char* subsetCaption = " About selectedSubset ";
constexpr const char* driverCaption = " About statCutoffDavrune ";

// ---- Error measures ----------------------------------------------------------------------

// What detected pulse i reconstructs at offset j of its window: its etalon's sample
// within its cut, 0 elsewhere or without an etalon.
class ReconstructedPulse {
public:
    ReconstructedPulse(const SeriesHeader& s, std::int32_t i)
    {
        const std::int32_t number = s.lpDetEtalonNumbers[i];
        if (number < 1 || number > s.wPulsesListSize || s.lpPulsesList == nullptr) return;
        const PulseHeader* etalon = s.lpPulsesList[number - 1];
        if (etalon == nullptr || etalon->lpData == nullptr) return;
        data = etalon->lpData;
        first = std::max<std::int32_t>(s.lpDetFirstSamples[i], 0);
        last = std::min<std::int32_t>(s.lpDetLastSamples[i], etalon->wLength - 1);
    }

    std::int32_t at(std::int32_t j) const { return j >= first && j <= last ? data[j] : 0; }

private:
    const std::int16_t* data = nullptr;
    std::int32_t first = 0;
    std::int32_t last = -1;
};

// ---- The run's private storage ----------------------------------------------------------

// The etalon of every pulse of the series built, with the counter that picks it from
// the list in use.
struct EtalonSequence {
    std::uint16_t* counters = nullptr;
    std::uint16_t* etalons = nullptr;
    std::int32_t size = 0;

    ~EtalonSequence() { releaseMemory(counters); }

    bool allocate(std::int32_t pulses)
    {
        counters = allocateArray<std::uint16_t>(2 * static_cast<std::size_t>(pulses));
        if (counters == nullptr) return false;
        etalons = counters + pulses;
        size = pulses;
        return true;
    }

    void reset(const std::uint16_t* list)
    {
        std::fill_n(counters, size, std::uint16_t{1});
        std::fill_n(etalons, size, list[0]);
    }

    void takeEtalons(const std::uint16_t* list)
    {
        for (std::int32_t i = 0; i < size; ++i) etalons[i] = list[counters[i] - 1];
    }

    // All counters one step on, from n back to 1.
    void advanceAll(std::int32_t n)
    {
        for (std::int32_t i = 0; i < size; ++i) counters[i] = static_cast<std::uint16_t>(counters[i] % n + 1);
    }

    // The counters as an odometer: the first one step on, a counter passing n returns to
    // 1 and carries into the next.
    void advanceOdometer(std::int32_t n)
    {
        for (std::int32_t i = 0; i < size; ++i) {
            if (counters[i] < n) {
                ++counters[i];
                return;
            }
            counters[i] = 1;
        }
    }
};

// The tuples of a tuple series as 32-bit numbers: the detection tuple and, for tuple
// recognition, every candidate in rows of the longest candidate's length.
struct SimulationTuples {
    std::int32_t* values = nullptr;     // the detection tuple, then the candidate rows
    std::int32_t** rows = nullptr;      // candidate rows, followed by the candidates' sizes
    std::int32_t* sizes = nullptr;
    std::int32_t detectionSize = 0;
    std::int32_t count = 0;

    ~SimulationTuples()
    {
        releaseMemory(values);
        releaseMemory(static_cast<void*>(rows));
    }

    // Copies the tuples out of the series; false after a message.
    bool prepare(Window& window, const SeriesHeader& s, bool candidates)
    {
        detectionSize = s.wSelectedSubsetSize;
        if (detectionSize == 0 || (candidates && s.wSubsetsCount == 0)) {
            showMessage(window, "Error: selected Subset is absence!", subsetCaption);
            return false;
        }
        std::int32_t rowLength = 0;
        if (candidates) {
            count = s.wSubsetsCount;
            for (std::int32_t t = 0; t < count; ++t) rowLength = std::max<std::int32_t>(rowLength, s.selectedSubsetSize[t]);
            rows = allocateArray<std::int32_t*>(2 * static_cast<std::size_t>(count));
            if (rows == nullptr) {
                showMessage(window, "Ошибка selectedSubsetList!", subsetCaption);
                return false;
            }
        }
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
            rows[t] = values + detectionSize + static_cast<std::size_t>(t) * static_cast<std::size_t>(rowLength);
            sizes[t] = s.selectedSubsetSize[t];
            std::copy_n(s.selectedSubsetList[t], sizes[t], rows[t]);
        }
        return true;
    }

    // Makes candidate e (1-based) the series' selected subset.
    void select(SeriesHeader& s, std::int32_t e) const
    {
        const std::int32_t size = sizes[e - 1];
        for (std::int32_t i = 0; i < size && i < s.wPulsesCapacity; ++i)
            s.lpSelectedSubset[i] = static_cast<std::int16_t>(rows[e - 1][i]);
        s.wSelectedSubsetSize = static_cast<std::uint16_t>(size);
    }
};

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

// The errors summed over the repeats of every grid point: [level][point], integers, so
// that the sums of the workers' shares add up to those of one sequential run.
struct ErrorSums {
    std::int64_t* restoring = nullptr; // then the detection sums in the same block
    std::int64_t* detection = nullptr;
    std::int32_t* misrecognised = nullptr;
    std::size_t points = 0;

    ~ErrorSums()
    {
        releaseMemory(restoring);
        releaseMemory(misrecognised);
    }

    bool allocate(std::int32_t levels, std::int32_t pointCount)
    {
        points = static_cast<std::size_t>(pointCount);
        const std::size_t cells = static_cast<std::size_t>(levels) * points;
        restoring = allocateArray<std::int64_t>(2 * cells);
        misrecognised = allocateArray<std::int32_t>(cells);
        detection = restoring != nullptr ? restoring + cells : nullptr;
        return restoring != nullptr && misrecognised != nullptr;
    }

    std::size_t cell(const SeriesJob& job) const
    {
        return static_cast<std::size_t>(job.level) * points + static_cast<std::size_t>(job.point);
    }
};

// Tells the caller how far the planning walk has gone, about every 20 ms: a long walk (a
// large grid of long series) keeps the progress shown and the cancel heard.
class PlanningReport {
public:
    PlanningReport(const SimulationControl& control, std::int64_t total) : control(control), total(total) {}

    void walked(std::int64_t series)
    {
        if (!control.planning || ++sinceLook < seriesPerLook) return;
        sinceLook = 0;
        const auto now = std::chrono::steady_clock::now();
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

    ~ChunkList() { releaseMemory(chunks); }

    bool allocate(std::int64_t most)
    {
        chunks = static_cast<Chunk*>(allocateUninitialized(static_cast<std::size_t>(most) * sizeof(Chunk)));
        if (chunks == nullptr) return false;
        std::uninitialized_default_construct_n(chunks, most);
        capacity = most;
        return true;
    }
};

// A worker builds its series in its own record with its own streams and etalon sequence,
// and processes them with its own chains record. Aligned apart, so that one worker's
// streams never share a cache line with another's.
struct alignas(128) Worker {
    RandomStreams streams;
    std::atomic<std::int64_t> processed{0}; // series done, counted apart so that no line is shared
    SeriesHeader* series = nullptr;
    ChainsHeader* chains = nullptr;
    EtalonSequence sequence;
    ErrorSums sums;
    std::thread thread;
};

constexpr std::size_t maxWorkers = 64;

// The message boxes the workers raise: kept while the run goes on and shown by the calling
// thread once the workers have stopped, so that no worker ever waits on the window, and
// each shown once however many workers raise it. A routine or a build shows a message
// only when it could not do its work, so any message stops the run.
class WorkerMessages final : public MessageBox {
public:
    void showMessage(std::string_view text, std::string_view caption, MessageIcon icon) override
    {
        raised.store(true);
        try {
            const std::lock_guard<std::mutex> guard(lock);
            for (const Kept& k : kept)
                if (k.text == text && k.caption == caption) return;
            kept.push_back({std::string(text), std::string(caption), icon});
        } catch (const std::exception&) {
            unkept.store(true); // the run stops all the same; its end says memory ran out
        }
    }

    bool any() const { return raised.load(); }
    bool lost() const { return unkept.load(); }

    // Shows the kept messages in the order they came; calling thread only.
    void showOn(Window& window) const
    {
        for (const Kept& k : kept) mirokel::showMessage(window, k.text, k.caption, k.icon);
    }

private:
    struct Kept {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };
    std::mutex lock;
    std::vector<Kept> kept;
    std::atomic<bool> raised{false};
    std::atomic<bool> unkept{false};
};

// ---- The run ------------------------------------------------------------------------------

class SimulationRun {
public:
    SimulationRun(Window& window, RestErrorHeader& errors, std::uint16_t alphabetSize,
                  std::span<const PulseHeader> alphabet, std::uint16_t listCount, const std::uint16_t* list,
                  std::uint16_t seriesType, std::uint16_t processingMode, std::uint16_t makeEnergy,
                  std::uint16_t procEnergy, SeriesHeader& series, SimulationContext& context)
        : window(window), errors(errors), alphabetSize(alphabetSize), alphabet(alphabet), listCount(listCount),
          list(list), seriesType(seriesType), mode(processingMode), makeEnergy(makeEnergy), procEnergy(procEnergy),
          s(series), context(context), routine(routineFor(processingMode, seriesType))
    {
    }

    ~SimulationRun()
    {
        stopping.store(true);
        for (std::size_t w = 0; w < workerCount; ++w) {
            if (workers[w].thread.joinable()) workers[w].thread.join();
            freeChainsHeader(window, workers[w].chains);
            freeSeriesHeader(workers[w].series);
        }
    }

    std::int32_t run();

private:
    bool checkInputs();
    bool prepare();
    bool prepareWorkers();
    bool prepareChunks();
    template <class Visit>
    void forEachSeries(SeriesHeader& series, EtalonSequence& sequence, std::int64_t from, Visit visit) const;
    void skipSeries(Worker& worker, const SeriesJob& job) const;
    void startPoint(SeriesHeader& series, EtalonSequence& sequence, std::int32_t pulses, std::int32_t& period,
                    std::int32_t& trueTuple) const;
    void stepSequence(SeriesHeader& series, EtalonSequence& sequence, std::int32_t repeat, std::int32_t pulses,
                      std::int32_t period, std::int64_t& nextChange, std::int32_t& trueTuple) const;
    void work(Worker& worker);
    bool workChunk(Worker& worker, const Chunk& chunk);
    void workGuarded(Worker& worker);
    bool buildSeries(Worker& worker, const SeriesJob& job);
    void takeList(SeriesJob& job, const EtalonSequence& sequence) const;
    bool process(Worker& worker, const SeriesJob& job);
    bool runWorkers();
    std::size_t startThreads();
    bool fail();
    bool stopped() const;
    void reportProgress(bool final);
    std::int64_t processedSeries() const;
    void tellProgress(std::int64_t done) noexcept;
    void storeTables();

    Window& window;
    WorkerMessages workerMessages;
    Window workerWindow{workerMessages, window.services, window.dialogs}; // what the workers show goes here
    RestErrorHeader& errors;
    std::uint16_t alphabetSize;
    std::span<const PulseHeader> alphabet;
    std::uint16_t listCount;
    const std::uint16_t* list;
    std::uint16_t seriesType;
    std::uint16_t mode;
    std::uint16_t makeEnergy;
    std::uint16_t procEnergy;
    SeriesHeader& s;
    SimulationContext& context;
    ProcessingRoutine routine;

    SimulationTuples tuples;
    std::uint16_t repeats = 0;
    std::int64_t total = 0;     // series of the grid
    std::int64_t shareBegin = 0; // the share this run computes: series shareBegin …
    std::int64_t shareSize = 0;  // … shareBegin + shareSize − 1
    std::int64_t lastReported = -1;

    std::array<Worker, maxWorkers> workers;
    std::size_t workerCount = 0;
    ChunkList chunks;
    std::atomic<std::int64_t> nextChunk{0};
    std::size_t lastWorker = 0; // the worker that took the last chunk
    std::mutex finishing;
    std::condition_variable finishedSignal;
    std::size_t finished = 0;  // threads done with their work, under `finishing`
    bool onCallingThread = false; // the one worker runs on the calling thread and reports progress
    std::atomic<bool> stopping{false};     // a worker failed: the others stop too
    std::atomic<bool> failed{false};
    std::atomic<bool> exhausted{false};    // a worker ran out of memory outside the records
};

bool SimulationRun::checkInputs()
{
    if (listCount == 0 || list == nullptr) {
        showMessage(window, "The list of etalons in use is empty.", "statCutoffDavrune", MessageIcon::exclamation);
        return false;
    }
    // Every grid point must fit the record as it is, so that no build reallocates it.
    const std::uint16_t length = alphabet[list[0] - 1u].wLength;
    const PulseCountBounds bounds =
        seriesPulseCountBounds(static_cast<std::uint32_t>(s.dwSeriesSize), length, s.wTmin, s.wTmax);
    const bool fits = s.lpPureData != nullptr && bounds.maxPulses <= s.wPulsesCapacity &&
                      static_cast<std::uint32_t>(s.dwSeriesSize) <= s.dwMaxSeriesSize &&
                      alphabetSize <= s.wPulsesListCapacity;
    if (fits) return true;
    showMessage(window, "The series record is too small for the simulated series.", "statCutoffDavrune",
                MessageIcon::exclamation);
    return false;
}

bool SimulationRun::prepare()
{
    repeats = static_cast<std::uint16_t>(errors.repeats);
    total = std::int64_t{errors.wVariousPulses} * errors.wNoiseLevels * repeats;
    if (!prepareWorkers()) return false;
    addInitRestErrHeader(window, seriesType, mode, makeEnergy, procEnergy, &errors);
    // The tuple modes need their tuples whatever the series type: a series-type command
    // leaves the processing mode as it was, so mode 40 may meet a plain series.
    if (isTupleMode(mode) && !tuples.prepare(window, s, mode == processing_mode::tupleRecognition)) return false;
    return prepareChunks();
}

// Each worker gets its chains record, its copy of the series record, its etalon sequence
// and its sums, all before the run; there are no more workers than series.
bool SimulationRun::prepareWorkers()
{
    const std::int64_t shares = std::max<std::int64_t>(1, context.control.shareCount);
    const std::int64_t index = std::clamp<std::int64_t>(context.control.shareIndex, 1, shares);
    shareBegin = total * (index - 1) / shares;
    shareSize = total * index / shares - shareBegin;
    const std::int64_t wanted = std::clamp<std::int64_t>(context.control.threads, 1, maxWorkers);
    workerCount = static_cast<std::size_t>(std::max<std::int64_t>(1, std::min(wanted, shareSize)));
    for (std::size_t w = 0; w < workerCount; ++w) {
        Worker& worker = workers[w];
        worker.chains = getChainsHeader(window, 10, s.wMaxPulses, nullptr);
        if (worker.chains == nullptr) {
            showMessage(window, "Error getChainsHeader!", chainsCaption);
            return false;
        }
        addToChainsHeader(window, seriesType, mode, makeEnergy, procEnergy, worker.chains);
        worker.series = copySeriesHeader(window, s, nullptr);
        if (worker.series == nullptr) return false;
        if (!worker.sequence.allocate(s.wMaxPulses)) {
            showMessage(window, "Ошибка lpEtalonNumbersList!", driverCaption);
            return false;
        }
        if (!worker.sums.allocate(errors.wNoiseLevels, errors.wVariousPulses)) {
            showMessage(window, "Нет памяти для ErrorSums!", driverCaption);
            return false;
        }
    }
    return true;
}

// Cuts the share into chunks and walks the grid up to the start of the last of them,
// counting the draws of every series without building it, for the streams at the start of
// each chunk's grid point. One worker takes the share whole; several take chunks of at
// most a grid point, small enough that about sixteen fall to each worker.
bool SimulationRun::prepareChunks()
{
    const bool alone = workerCount == 1;
    const std::int64_t length =
        alone ? std::max<std::int64_t>(1, shareSize)
              : std::clamp<std::int64_t>(shareSize / (16 * static_cast<std::int64_t>(workerCount)), 1, repeats);
    // A chunk ends after `length` series, at the end of its grid point or of the share.
    const std::int64_t most = alone ? 1 : shareSize / length + shareSize / std::max<std::int64_t>(1, repeats) + 3;
    if (!chunks.allocate(most)) {
        showMessage(window, "Нет памяти для statCutoffDavrune!", driverCaption);
        return false;
    }
    const std::int64_t shareEnd = shareBegin + shareSize;
    if (shareSize == 0) return true;
    Worker& walker = workers[0];
    walker.streams = context.streams;
    RandomStreams pointStreams = walker.streams;
    std::int64_t pointStart = 0;
    std::int64_t next = shareBegin; // where the next chunk starts
    PlanningReport report(context.control, alone ? shareBegin : shareEnd - length);
    bool going = true;
    forEachSeries(*walker.series, walker.sequence, 0, [&](const SeriesJob& job) {
        if (job.index % repeats == 0) {
            pointStreams = walker.streams;
            pointStart = job.index;
        }
        if (job.index == next) {
            const std::int64_t end = alone ? shareEnd : std::min({next + length, pointStart + repeats, shareEnd});
            chunks.chunks[chunks.count++] = Chunk{pointStart, next, end, pointStreams};
            next = end;
            if (next == shareEnd || chunks.count == chunks.capacity) return false;
        }
        if (stopped()) return going = false;
        report.walked(job.index);
        skipSeries(walker, job);
        return true;
    });
    return going;
}

std::int32_t SimulationRun::run()
{
    context.reach = {};
    if (!checkInputs()) return 0;
    const bool prepared = prepare();
    // A run cancelled while it was planned has a reach of none of its series.
    if (!prepared && stopped() && !failed.load()) context.reach.total = shareSize;
    if (!prepared) return 0;
    const std::uint16_t selectedAtEntry = s.wSelectedSubsetSize;
    context.startTime = context.endTime = context.clock.secondsNow();
    context.reach.total = shareSize;
    const bool complete = runWorkers();
    context.reach.processed = processedSeries();
    s.wSelectedSubsetSize = selectedAtEntry;
    if (!complete) return 0;
    // The record and the streams are left as the last series of the grid left them.
    const Worker& last = workers[lastWorker];
    if (shareSize > 0) copySeriesHeader(window, *last.series, &s); // same capacities: nothing is allocated
    s.wSelectedSubsetSize = selectedAtEntry;
    context.streams = last.streams;
    context.endTime = context.clock.secondsNow();
    reportProgress(true);
    try {
        storeTables();
    } catch (const std::bad_alloc&) {
        showMessage(window, "Нет памяти для statCutoffDavrune!", driverCaption);
        return 0;
    }
    errors.ifComplete = 1;
    return 1;
}

// Visits the series of the grid in order from the start of the grid point that holds
// series `from`, with the etalon sequence and the tuple of `series` stepped as the repeats
// go; stops when `visit` returns false.
template <class Visit>
void SimulationRun::forEachSeries(SeriesHeader& series, EtalonSequence& steps, std::int64_t from, Visit visit) const
{
    const std::int64_t firstPoint = repeats == 0 ? 0 : from / repeats;
    const auto firstJ = static_cast<std::int32_t>(firstPoint / errors.wNoiseLevels);
    const auto firstK = static_cast<std::int32_t>(firstPoint % errors.wNoiseLevels);
    std::int64_t index = firstPoint * repeats;
    for (std::int32_t j = firstJ; j < errors.wVariousPulses; ++j) {
        const std::int32_t pulses = errors.wPulseValues[j];
        for (std::int32_t k = j == firstJ ? firstK : 0; k < errors.wNoiseLevels; ++k) {
            std::int32_t period = 0;
            std::int32_t trueTuple = 1;
            startPoint(series, steps, pulses, period, trueTuple);
            std::int64_t nextChange = period;
            for (std::int32_t r = 0; r < repeats; ++r, ++index) {
                stepSequence(series, steps, r, pulses, period, nextChange, trueTuple);
                if (!visit(SeriesJob{j, k, pulses, trueTuple, index, {}, 0})) return;
            }
        }
    }
}

// The change period and the subset of the series at the start of a grid point.
void SimulationRun::startPoint(SeriesHeader& series, EtalonSequence& steps, std::int32_t pulses,
                               std::int32_t& period, std::int32_t& trueTuple) const
{
    const std::int32_t u = repeats;
    switch (mode) {
    case processing_mode::detection: series.wSelectedSubsetSize = 0; break;
    case processing_mode::recognition:
        period = (listCount + 2 * u) / (2 * listCount);
        series.wSelectedSubsetSize = 0;
        break;
    case processing_mode::tupleDetection: period = u; break;
    case processing_mode::tupleRecognition:
        trueTuple = 1;
        period = (tuples.count + 2 * u) / (2 * tuples.count);
        tuples.select(series, 1);
        break;
    default: period = wrapMul(u, pulses) >> (pulses % 32); break;
    }
    steps.reset(list);
}

// Recognition steps every pulse through the list every period; joint detection turns the
// counters as an odometer; tuple recognition steps through the candidates.
void SimulationRun::stepSequence(SeriesHeader& series, EtalonSequence& steps, std::int32_t repeat,
                                 std::int32_t pulses, std::int32_t period, std::int64_t& nextChange,
                                 std::int32_t& trueTuple) const
{
    if (mode == processing_mode::recognition && repeat >= nextChange) {
        steps.advanceAll(listCount);
        steps.takeEtalons(list);
        nextChange += period;
    } else if (mode == processing_mode::jointDetection && std::int64_t{repeat} * pulses >= nextChange) {
        nextChange += period;
        steps.advanceOdometer(listCount);
        steps.takeEtalons(list);
    } else if (mode == processing_mode::tupleRecognition && repeat >= nextChange) {
        trueTuple = trueTuple % tuples.count + 1;
        tuples.select(series, trueTuple);
        nextChange += period;
    }
}

// Known-count detection gets the list in use; the other chain searches the first n
// etalons of the sequence the series was built from, as the build left it (its subset
// placed), never past its end.
void SimulationRun::takeList(SeriesJob& job, const EtalonSequence& steps) const
{
    const bool fromSequence = routine == ProcessingRoutine::detectUnknownCount ||
                              routine == ProcessingRoutine::recognizeUnknownCount ||
                              routine == ProcessingRoutine::recognizeKnownCount;
    job.listCount = static_cast<std::uint16_t>(
        std::min<std::int32_t>(listCount, fromSequence ? steps.size : std::int32_t{listCount}));
    std::copy_n(fromSequence ? steps.etalons : list, job.listCount, job.list.begin());
}

// Marks the run failed and stops every worker; false, for the visit that stops.
bool SimulationRun::fail()
{
    failed.store(true);
    stopping.store(true);
    return false;
}

bool SimulationRun::stopped() const
{
    return stopping.load() || (context.control.cancel != nullptr && context.control.cancel->load());
}

// Counts the draws of the job's series and places its subset in the worker's sequence,
// as building it would, without building it.
void SimulationRun::skipSeries(Worker& worker, const SeriesJob& job) const
{
    const std::span<std::uint16_t> etalons(worker.sequence.etalons, static_cast<std::size_t>(worker.sequence.size));
    skipSeriesBuild(*worker.series, alphabetSize, static_cast<std::uint16_t>(job.pulses), etalons, worker.streams);
    worker.streams.wNoiseSeed = advance15(worker.streams.wNoiseSeed, 12 * static_cast<std::uint64_t>(s.dwSeriesSize));
}

// Takes chunks in order until none is left or the run stops.
void SimulationRun::work(Worker& worker)
{
    for (;;) {
        const std::int64_t c = nextChunk.fetch_add(1);
        if (c >= chunks.count || stopped()) return;
        if (!workChunk(worker, chunks.chunks[c])) return;
        if (c == chunks.count - 1) lastWorker = static_cast<std::size_t>(&worker - workers.data());
    }
}

// Builds and processes the chunk's series. The series of its grid point before it are
// walked through without being built, so that it starts from the streams and the sequence
// a sequential run would have. A series the builder refuses (its message is shown) stops
// every worker. False when the run stops.
bool SimulationRun::workChunk(Worker& worker, const Chunk& chunk)
{
    bool going = true;
    worker.streams = chunk.streams;
    forEachSeries(*worker.series, worker.sequence, chunk.pointStart, [&](SeriesJob job) {
        if (job.index < chunk.begin) {
            if (stopped()) return going = false;
            skipSeries(worker, job);
            return true;
        }
        if (job.index >= chunk.end) return false;
        if (stopped()) return going = false;
        if (!buildSeries(worker, job)) return going = fail();
        takeList(job, worker.sequence);
        if (!process(worker, job)) return going = fail();
        if (onCallingThread) reportProgress(false);
        return true;
    });
    return going;
}

// A worker whose messages or searches run out of memory stops the run; nothing escapes
// its thread.
void SimulationRun::workGuarded(Worker& worker)
{
    const BlockReuseScope reuse; // the searches' storage of one series serves the next
    try {
        work(worker);
    } catch (const std::exception&) {
        exhausted.store(true);
        fail();
    }
}

// Builds and noises the job's series in the worker's record. A series the builder refuses
// (its message is shown) stops the run.
bool SimulationRun::buildSeries(Worker& worker, const SeriesJob& job)
{
    SeriesHeader& series = *worker.series;
    const std::span<std::uint16_t> etalons(worker.sequence.etalons, static_cast<std::size_t>(worker.sequence.size));
    const std::uint16_t length = alphabet[list[0] - 1u].wLength;
    getCutOffSeriesHeader(workerWindow, alphabetSize, length, series.wTmin, series.wTmax,
                          static_cast<std::uint32_t>(series.dwSeriesSize), &series);
    if (makeExtSeries(workerWindow, alphabetSize, alphabet, length, series.wTmin, series.wTmax, series.dwSeriesSize,
                      static_cast<std::uint16_t>(job.pulses), etalons, context.amplitude, makeEnergy, series,
                      worker.streams) == 0)
        return false;
    addNoise(workerWindow, static_cast<std::int16_t>(errors.lpNoiseLevels[job.level]), context.amplitude, &series,
             worker.streams.wNoiseSeed);
    if (context.control.built) context.control.built(job.index, series);
    return true;
}

// Processes the job's series and adds its errors to the worker's sums; false when the
// routine could not process it (its message is kept).
bool SimulationRun::process(Worker& worker, const SeriesJob& job)
{
    SeriesHeader& series = *worker.series;
    ProcessingInputs inputs;
    inputs.alphabet = alphabet;
    inputs.listCount = job.listCount;
    inputs.list = job.list.data();
    inputs.tupleSize = tuples.detectionSize;
    inputs.tuple = tuples.values;
    inputs.tupleCount = tuples.count;
    inputs.tupleSizes = tuples.sizes;
    inputs.tuples = tuples.rows;
    inputs.proceeding = context.proceeding;
    inputs.tmin = series.wTmin;
    inputs.tmax = series.wTmax;
    inputs.procEnergy = procEnergy;
    const std::int32_t result = runProcessingRoutine(routine, workerWindow, inputs, worker.chains, &series);
    if (workerMessages.any()) return false;
    const std::size_t cell = worker.sums.cell(job);
    worker.sums.restoring[cell] += restoringError(workerWindow, series);
    worker.sums.detection[cell] += detectionError(series, job.pulses, worker.chains->wSeekingPulsesQuantity);
    worker.sums.misrecognised[cell] += mode == processing_mode::tupleRecognition && result != job.trueTuple ? 1 : 0;
    worker.processed.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// One worker runs on the calling thread; several run on threads of their own while the
// calling thread reports progress every 20 ms, and shows the workers' messages once they
// have stopped. The workers take the chunks as they come, so a thread that cannot
// be started only leaves the work to the others; when none can, the calling thread does
// it all. True when every series was processed.
bool SimulationRun::runWorkers()
{
    std::size_t started = 0;
    if (workerCount > 1) started = startThreads();
    if (started == 0) {
        onCallingThread = true;
        workGuarded(workers[0]);
    } else {
        std::unique_lock lock(finishing);
        while (finished < started) {
            if (finishedSignal.wait_for(lock, std::chrono::milliseconds(20)) != std::cv_status::timeout) continue;
            if (!context.control.progress) continue;
            lock.unlock();
            tellProgress(processedSeries());
            lock.lock();
        }
    }
    for (std::size_t w = 0; w < started; ++w) workers[w].thread.join();
    workerMessages.showOn(window);
    if (exhausted.load() || workerMessages.lost()) showMessage(window, "Нет памяти для statCutoffDavrune!", driverCaption);
    return !failed.load() && !stopped() && processedSeries() == shareSize;
}

// Starts a thread for each worker, in order, until one cannot be started; the number
// started.
std::size_t SimulationRun::startThreads()
{
    for (std::size_t w = 0; w < workerCount; ++w) {
        try {
            workers[w].thread = std::thread([this, &worker = workers[w]] {
                workGuarded(worker);
                {
                    const std::lock_guard lock(finishing);
                    ++finished;
                }
                finishedSignal.notify_one();
            });
        } catch (const std::exception&) { // no thread, or no memory for its start
            return w;
        }
    }
    return workerCount;
}

std::int64_t SimulationRun::processedSeries() const
{
    std::int64_t done = 0;
    for (std::size_t w = 0; w < workerCount; ++w) done += workers[w].processed.load(std::memory_order_relaxed);
    return done;
}

// Reports about every thousandth of the run, and once at its end.
void SimulationRun::reportProgress(bool final)
{
    if (!context.control.progress) return;
    const std::int64_t now = final ? shareSize : processedSeries();
    const std::int64_t step = std::max<std::int64_t>(1, shareSize / 1000);
    if (!final && now - lastReported < step) return;
    lastReported = now;
    tellProgress(now);
}

// Hands the progress to the caller; a report that runs out of memory is left out, since
// nothing of the run depends on it.
void SimulationRun::tellProgress(std::int64_t done) noexcept
{
    try {
        context.control.progress(done, shareSize);
    } catch (const std::exception&) {
    }
}

// The workers' sums added up, into the tables and the caller's sums.
void SimulationRun::storeTables()
{
    const std::size_t cells = static_cast<std::size_t>(errors.wNoiseLevels) * static_cast<std::size_t>(errors.wVariousPulses);
    SimulationSums local;
    SimulationSums& sums = context.control.sums != nullptr ? *context.control.sums : local;
    sums.restoring.assign(cells, 0);
    sums.detection.assign(cells, 0);
    sums.misrecognised.assign(cells, 0);
    for (std::size_t cell = 0; cell < cells; ++cell) {
        for (std::size_t w = 0; w < workerCount; ++w) {
            sums.restoring[cell] += workers[w].sums.restoring[cell];
            sums.detection[cell] += workers[w].sums.detection[cell];
            sums.misrecognised[cell] += workers[w].sums.misrecognised[cell];
        }
    }
    storeErrorTables(errors, sums);
}

} // namespace

void storeErrorTables(RestErrorHeader& errors, const SimulationSums& sums)
{
    const std::int64_t u = static_cast<std::uint16_t>(errors.repeats);
    for (std::int32_t k = 0; k < errors.wNoiseLevels; ++k) {
        for (std::int32_t j = 0; j < errors.wVariousPulses; ++j) {
            const std::size_t cell = static_cast<std::size_t>(k) * static_cast<std::size_t>(errors.wVariousPulses) +
                                     static_cast<std::size_t>(j);
            if (cell >= sums.restoring.size() || cell >= sums.detection.size() || cell >= sums.misrecognised.size())
                return;
            errors.lpErrors[k][j] = u == 0 ? 0 : static_cast<std::int32_t>((2 * sums.restoring[cell] + u) / (2 * u));
            errors.lpDetErrors[k][j] = static_cast<std::int32_t>(sums.detection[cell] / 128);
            errors.lpRecErrors[k][j] = sums.misrecognised[cell];
        }
    }
}

std::uint64_t simulationBytesPerCell(std::uint32_t threads)
{
    constexpr std::uint64_t tables = 3 * sizeof(std::int32_t);
    constexpr std::uint64_t sums = 2 * sizeof(std::int64_t) + sizeof(std::int32_t);
    // The plan holds at most about one chunk per grid point beyond its sixteen per worker.
    return tables + (std::uint64_t{threads} + 1) * sums + sizeof(Chunk);
}

std::int32_t restoringError(Window& /*window*/, const SeriesHeader& s)
{
    const std::int32_t size = s.dwSeriesSize;
    const std::int32_t n = s.wImpulseSize;
    const std::int32_t pulses = std::min<std::int32_t>(s.wDetPulses, s.wPulsesCapacity);
    // Every sample counts its pure square; a sample a detected pulse reconstructs counts
    // its difference instead. The sample belongs to the last pulse whose window holds it.
    // With increasing starts (what the searches give) that is the pulse's window up to the
    // next start, since the next window reaches further; otherwise every later window is
    // asked.
    std::int32_t sum = 0;
    for (std::int32_t k = 0; k < size; ++k) sum = wrapAdd(sum, wrapMul(s.lpPureData[k], s.lpPureData[k]));
    bool increasing = true;
    for (std::int32_t i = 1; i < pulses && increasing; ++i) increasing = s.lpDetPositions[i - 1] < s.lpDetPositions[i];
    for (std::int32_t i = 0; i < pulses; ++i) {
        const std::int32_t start = s.lpDetPositions[i];
        const std::int32_t owned =
            increasing && i + 1 < pulses ? std::min<std::int32_t>(n, s.lpDetPositions[i + 1] - start) : n;
        const ReconstructedPulse pulse(s, i);
        for (std::int32_t j = std::max(0, -start); j < owned && start + j < size; ++j) {
            const std::int32_t k = start + j;
            bool mine = true;
            for (std::int32_t later = i + 1; later < pulses && mine && !increasing; ++later)
                mine = !(s.lpDetPositions[later] <= k && k < s.lpDetPositions[later] + n);
            if (!mine) continue;
            const std::int32_t pure = s.lpPureData[k];
            const std::int32_t difference = pure - pulse.at(j);
            sum = wrapAdd(sum, wrapSub(wrapMul(difference, difference), wrapMul(pure, pure)));
        }
    }
    return sum;
}

std::int64_t detectionError(const SeriesHeader& s, std::int32_t pulses, std::int32_t found)
{
    if (pulses <= 0) return 0;
    const std::int32_t compared = std::min({pulses, found, std::int32_t{s.wPulsesCapacity}});
    std::int64_t h = 0;
    for (std::int32_t m = 0; m < compared; ++m) {
        const std::int64_t d = std::int64_t{s.lpPositions[m]} - s.lpDetPositions[m];
        h += d * d;
    }
    return (pulses + 256 * h) / (2 * std::int64_t{pulses});
}

std::int32_t statCutoffDavrune(Window& window, RestErrorHeader* errors, std::uint16_t alphabetSize,
                               std::span<const PulseHeader> alphabet, std::uint16_t listCount,
                               const std::uint16_t* list, std::uint16_t seriesType, std::uint16_t processingMode,
                               std::uint16_t makeEnergy, std::uint16_t procEnergy, SeriesHeader* series,
                               SimulationContext& context)
{
    if (errors == nullptr) {
        showMessage(window, "Absence of RestoreErrorHeader!", "statCutoffDavrune");
        return 0;
    }
    if (series == nullptr) {
        showMessage(window, "Absence of the series record!", "statCutoffDavrune");
        return 0;
    }
    SimulationRun run(window, *errors, alphabetSize, alphabet, listCount, list, seriesType, processingMode,
                      makeEnergy, procEnergy, *series, context);
    return run.run();
}

} // namespace mirokel
