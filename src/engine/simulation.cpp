// The statistical simulation driver: the workers, the run and its messages.
//
// Sections: workers and their messages; the run; the driver and its memory.
#include "engine/simulation.h"

#include "engine/chains_header.h"
#include "engine/processing_routine.h"
#include "engine/simulation_grid.h"
#include "model/series_codes.h"
#include "platform/allocation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace mirokel {

namespace {

constexpr const char* chainsCaption = " About ChainsHeader ";
constexpr const char* driverCaption = " About statCutoffDavrune ";

// ---- Workers and their messages --------------------------------------------------------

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
          s(series), context(context), routine(routineFor(processingMode, seriesType)),
          grid({errors, alphabetSize, alphabet, listCount, list, processingMode, context.amplitude, makeEnergy,
                series.dwSeriesSize},
               tuples)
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
    SimulationGrid grid;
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
    total = grid.total();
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
        // A series' errors read only its best chain: the record keeps that one, and the
        // searches leave out the chains it would not keep.
        worker.chains = getChainsHeader(window, 1, s.wMaxPulses, nullptr);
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

// Cuts the share into chunks (see planChunks), worker 0's record, sequence and streams
// serving the walk through the grid.
bool SimulationRun::prepareChunks()
{
    if (!chunks.allocate(chunkSizing(shareSize, workerCount, grid.repeats()).most)) {
        showMessage(window, "Нет памяти для statCutoffDavrune!", driverCaption);
        return false;
    }
    if (shareSize == 0) return true;
    Worker& walker = workers[0];
    walker.streams = context.streams;
    return planChunks(grid, {shareBegin, shareSize, workerCount}, *walker.series, walker.sequence, walker.streams,
                      context.control, chunks);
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

// Known-count detection gets the list in use; the other chain searches the first n
// etalons of the sequence the series was built from, as the build left it (its subset
// placed), never past its end.
void SimulationRun::takeList(SeriesJob& job, const EtalonSequence& steps) const
{
    const bool fromSequence = routine == ProcessingRoutine::detectUnknownCount ||
                              routine == ProcessingRoutine::recognizeUnknownCount ||
                              routine == ProcessingRoutine::recognizeKnownCount;
    grid.takeList(job, steps, fromSequence);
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
    grid.forEachSeries(*worker.series, worker.sequence, chunk.pointStart, [&](SeriesJob job) {
        if (job.index < chunk.begin) {
            if (stopped()) return going = false;
            grid.skipSeries(*worker.series, worker.sequence, worker.streams, job);
            return true;
        }
        if (job.index >= chunk.end) return false;
        if (stopped()) return going = false;
        if (!buildSeries(worker, job)) return going = fail();
        takeList(job, worker.sequence);
        if (!process(worker, job)) return going = fail();
        BlockReuseScope::endRound(); // storage no series of this size asked for is given back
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
    if (!grid.buildSeries(workerWindow, *worker.series, worker.sequence, worker.streams, job)) return false;
    if (context.control.built) context.control.built(job.index, *worker.series);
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
    const std::size_t cell = worker.sums.cell(job.level, job.point);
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

// ---- The driver and its memory ---------------------------------------------------------

std::uint64_t simulationBytesPerCell(std::uint32_t threads)
{
    constexpr std::uint64_t tables = 3 * sizeof(std::int32_t);
    constexpr std::uint64_t sums = 2 * sizeof(std::int64_t) + sizeof(std::int32_t);
    // The plan holds at most about one chunk per grid point beyond its sixteen per worker.
    return tables + (std::uint64_t{threads} + 1) * sums + sizeof(Chunk);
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
