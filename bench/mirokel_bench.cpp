// mirokel-bench: whole-run benchmarks of the engine. Each processing scenario builds a
// pool of noised series as the workbench would, then processes the pool again and again
// with the fast routine and with its direct transcription, and reports series per second
// for both and their ratio (single thread).
//
// The simulation scenarios run the statistical simulation over the default grid on one
// thread and on every core, alternately, and report the median durations, µs per series,
// the scaling, and the ratio of the processing scenario of the same routine.
//
// --scaling runs the four simulation scenarios on one thread over smaller grids instead,
// and prints µs per series as one setting changes at a time: the series length (1200 …
// 32767, pulse counts over the range each length admits), the etalons in use (1, 5, 20)
// and Tmax (61 … 721, Tmin 40), with the grid of every row.
//
// Usage: mirokel-bench [--seconds S] [--runs R] [--fast-only] [scenario …]
//        mirokel-bench --scaling
//        (default: every scenario, 2 s for each routine, 3 runs of each simulation)
#include "direct_searches.h"
#include "direct_tuples.h"
#include "engine/chain_searches.h"
#include "engine/simulation.h"
#include "engine/tuple_searches.h"
#include "model/series_builder.h"
#include "model/subsets.h"
#include "platform/kernel_set.h"
#include "platform/scripted/scripted_window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace mirokel;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t seriesLength = 1200;
constexpr std::uint16_t impulseSize = 20;
constexpr std::uint16_t tmin = 40;
constexpr std::uint16_t tmax = 181;
constexpr std::int16_t noiseLevel = 20;
constexpr int poolSize = 16;

using TupleRecognition = std::int32_t (*)(Window&, std::span<const PulseHeader>, const std::int32_t*,
                                          const std::int32_t* const*, std::int32_t, std::uint16_t, std::uint16_t,
                                          std::uint16_t, std::uint16_t, ChainsHeader*, SeriesHeader*);

// The tuples of the tuple scenarios, with tuple series placing them as the workbench's
// " Tuples of pulses" setting does (employment 4).
const std::int32_t benchTuples[3][3] = {{3, 7, 5}, {5, 9, 11}, {2, 8, 14}};

// Gives the series the bench tuples as its subsets, the first one selected.
void addBenchTuples(Window& window, SeriesHeader* series)
{
    const std::int32_t sizes[3] = {3, 3, 3};
    const std::int32_t* rows[3] = {benchTuples[0], benchTuples[1], benchTuples[2]};
    addSomeSelectedSubsetToSeriesHeader(window, sizes, rows, 3, 10, 10, 1, 4, 1, series);
}

// A tuple recognition with unknown count in the shape of the known-count ones, its
// debugging flag kept here.
template <auto Search>
std::int32_t withoutDebugging(Window& window, std::span<const PulseHeader> alphabet, const std::int32_t* sizes,
                              const std::int32_t* const* tuples, std::int32_t count, std::uint16_t proceeding,
                              std::uint16_t tmin, std::uint16_t tmax, std::uint16_t energy, ChainsHeader* header,
                              SeriesHeader* series)
{
    std::int32_t debugRepeat = 0;
    return Search(window, alphabet, sizes, tuples, count, proceeding, tmin, tmax, energy, header, series, debugRepeat);
}

struct Scenario {
    const char* name;
    const char* description;
    bool unfixed;              // the builder draws the pulse count
    std::uint16_t energyLevel; // making and processing, percent
    std::uint16_t etalons;     // listed etalons 1 … etalons
    bool oneEtalonSeries;      // every pulse of a series is the first drawn etalon
    bool tuples;               // the series place the bench tuples; the routines recognise them
    ChainSearch fast = nullptr;
    ChainSearch direct = nullptr;
    TupleRecognition fastTuples = nullptr;
    TupleRecognition directTuples = nullptr;
};

const Scenario scenarios[] = {
    {"detect-unknown-whole", "unknown-count detection, whole pulses, one etalon", true, 100, 1, true, false,
     detectUnknownCount, direct::detectUnknownCount},
    {"joint-cutoff", "joint detection and identification, cut-off pulses (25% lost), 20 etalons", true, 75, 20,
     false, false, detectUnknownCount, direct::detectUnknownCount},
    {"detect-known", "known-count detection, whole pulses, one etalon", false, 100, 1, true, false, detectKnownCount,
     direct::detectKnownCount},
    {"recognize-unknown", "recognition with unknown count, whole pulses, 20 etalons", true, 100, 20, true, false,
     recognizeUnknownCount, direct::recognizeUnknownCount},
    {"tuples-known", "recognition of the tuples 3,7,5; 5,9,11; 2,8,14, known count", false, 100, 14, false, true,
     nullptr, nullptr, recognizeTuplesKnownCount, direct::recognizeTuplesKnownCount},
    {"tuples-unknown", "recognition of the tuples 3,7,5; 5,9,11; 2,8,14, unknown count", true, 100, 14, false, true,
     nullptr, nullptr, withoutDebugging<recognizeTuplesUnknownCount>,
     withoutDebugging<direct::recognizeTuplesUnknownCount>},
};

enum class Routine { fast, direct };

// The alphabet, a pool of series built from the fixed-seed streams, and a chains record.
class Workbench {
public:
    explicit Workbench(const Scenario& scenario) : scenario(scenario)
    {
        makeAlphabet(scripted.window(), 128, alphabetSlots, impulseSize, slots, streams.wSeedRandomEtalons);
        for (std::uint16_t k = 1; k <= scenario.etalons; ++k) list.push_back(k);
        for (SeriesHeader*& series : pool) series = buildSeries();
        chains = getChainsHeader(scripted.window(), 10, pool[0]->wMaxPulses, nullptr);
    }

    ~Workbench()
    {
        for (SeriesHeader* series : pool) freeSeriesHeader(series);
        freeChainsHeader(scripted.window(), chains);
        releaseAlphabet(slots, alphabetSlots);
    }

    void process(Routine routine, int index)
    {
        SeriesHeader* series = pool[static_cast<std::size_t>(index % poolSize)];
        const bool fast = routine == Routine::fast;
        if (scenario.tuples) {
            const std::int32_t sizes[3] = {3, 3, 3};
            const std::int32_t* rows[3] = {benchTuples[0], benchTuples[1], benchTuples[2]};
            (fast ? scenario.fastTuples : scenario.directTuples)(scripted.window(), slots, sizes, rows, 3, 1, tmin,
                                                                 tmax, scenario.energyLevel, chains, series);
            return;
        }
        (fast ? scenario.fast : scenario.direct)(scripted.window(), slots, static_cast<std::uint16_t>(list.size()),
                                                 list.data(), tmin, tmax, scenario.energyLevel, chains, series);
    }

    bool quiet() const { return scripted.messages().empty(); }

private:
    SeriesHeader* buildSeries()
    {
        std::array<std::uint16_t, 64> sequence{};
        for (std::uint16_t& etalon : sequence)
            etalon = list[static_cast<std::size_t>((nextSequenceRandom(streams.dwSequenceState) >> 3) % list.size())];
        if (scenario.oneEtalonSeries) sequence.fill(sequence[0]);
        SeriesHeader* series = nullptr;
        if (scenario.tuples) {
            series = getCutOffSeriesHeader(scripted.window(), alphabetSlots, impulseSize, tmin, tmax, seriesLength,
                                           nullptr);
            addBenchTuples(scripted.window(), series);
        }
        auto* build = scenario.unfixed ? makeUnfixedSeries : getCutOffSeries;
        series = build(scripted.window(), alphabetSlots, slots, impulseSize, tmin, tmax, seriesLength, 18, sequence,
                       128, scenario.energyLevel, series, streams, nullptr);
        addNoise(scripted.window(), noiseLevel, 128, series, streams.wNoiseSeed);
        return series;
    }

    const Scenario& scenario;
    ScriptedWindow scripted;
    RandomStreams streams;
    std::array<PulseHeader, alphabetSlots> slots{};
    std::vector<std::uint16_t> list;
    std::array<SeriesHeader*, poolSize> pool{};
    ChainsHeader* chains = nullptr;
};

// Series per second of `step` run for about `seconds` (at least one full pool).
double measure(double seconds, const std::function<void(int)>& step)
{
    int count = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        step(count++);
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds || count < poolSize);
    return count / elapsed;
}

// The scenario's fast and direct rates; its ratio is stored in `ratio` (0 without direct).
bool runScenario(const Scenario& scenario, double seconds, bool withDirect, bool print, double& ratio)
{
    Workbench bench(scenario);
    const double fast = measure(seconds, [&](int i) { bench.process(Routine::fast, i); });
    ratio = 0;
    if (!withDirect) {
        if (print) std::printf("%-22s fast %10.1f series/s   (%s)\n", scenario.name, fast, scenario.description);
        std::fflush(stdout);
        return bench.quiet();
    }
    const double direct = measure(seconds, [&](int i) { bench.process(Routine::direct, i); });
    ratio = fast / direct;
    if (print)
        std::printf("%-22s fast %10.1f series/s   direct %9.1f series/s   ratio %6.1fx   (%s)\n", scenario.name,
                    fast, direct, ratio, scenario.description);
    std::fflush(stdout);
    return bench.quiet();
}

// ---- Simulations over the default grid ----------------------------------------------------
// Pulse counts 6 … 30, 29 noise levels from 0 in steps of 5, 100 repeats, length 1200:
// 72 500 series built in order and processed on every core.

struct SimulationScenario {
    const char* name;
    const char* description;
    std::uint16_t seriesType;
    std::uint16_t processingMode;
    std::uint16_t energyLevel;
    std::uint16_t etalons;  // etalons in use: 1 … etalons
    const char* processing; // the processing scenario of the same routine
};

const SimulationScenario simulations[] = {
    {"simulate-detect-unknown-whole", "detection of whole pulses, unknown count", 4, 1, 100, 1,
     "detect-unknown-whole"},
    {"simulate-joint-cutoff", "joint detection of cut-off pulses (25% lost), 20 etalons", 8, 4, 75, 20,
     "joint-cutoff"},
    {"simulate-tuples-known", "recognition of the tuples 3,7,5; 5,9,11; 2,8,14, known count", 36, 40, 100, 14,
     "tuples-known"},
    {"simulate-tuples-unknown", "recognition of the tuples 3,7,5; 5,9,11; 2,8,14, unknown count", 40, 40, 100, 14,
     "tuples-unknown"},
};

// What a simulation runs over: the series geometry, the etalons in use (0: those of the
// scenario) and the grid.
struct SimulationSetting {
    std::int32_t length = seriesLength;
    std::uint16_t wTmax = tmax;
    std::uint16_t etalons = 0;
    std::uint16_t firstPulses = 6;
    std::uint16_t pulsesIncrement = 1;
    std::uint16_t pulsePoints = 25;
    std::uint16_t noiseLevels = 29;
    std::uint16_t noiseIncrement = 5;
    std::int32_t repeats = 100;

    std::int64_t series() const { return std::int64_t{pulsePoints} * noiseLevels * repeats; }
    std::int32_t lastPulses() const { return firstPulses + pulsesIncrement * (pulsePoints - 1); }
};

// Runs the simulation of the scenario on `threads` threads; its duration in seconds, or a
// negative value when it did not complete.
double timeSimulation(const SimulationScenario& scenario, std::uint32_t threads, const SimulationSetting& setting = {})
{
    ScriptedWindow scripted;
    Window& window = scripted.window();
    RandomStreams streams;
    std::array<PulseHeader, alphabetSlots> slots{};
    makeAlphabet(window, 128, alphabetSlots, impulseSize, slots, streams.wSeedRandomEtalons);
    std::vector<std::uint16_t> list;
    const std::uint16_t etalons = setting.etalons != 0 ? setting.etalons : scenario.etalons;
    for (std::uint16_t k = 1; k <= etalons; ++k) list.push_back(k);
    SeriesHeader* series =
        getCutOffSeriesHeader(window, alphabetSlots, impulseSize, tmin, setting.wTmax, setting.length, nullptr);
    addBenchTuples(window, series);
    RestErrorHeader* errors =
        getRestErrHeader(window, setting.pulsePoints, setting.noiseLevels, setting.repeats, nullptr);
    initRestErrHeader(window, setting.pulsePoints, setting.firstPulses, setting.pulsesIncrement, setting.noiseLevels, 0,
                      setting.noiseIncrement, setting.repeats, errors);
    SystemClock clock;
    std::int64_t start = 0, end = 0;
    SimulationControl control;
    control.threads = threads;
    SimulationContext context{streams, 128, 1, clock, start, end, control};

    const auto begin = Clock::now();
    const std::int32_t complete = statCutoffDavrune(window, errors, alphabetSlots, slots,
                                                    static_cast<std::uint16_t>(list.size()), list.data(),
                                                    scenario.seriesType, scenario.processingMode, scenario.energyLevel,
                                                    scenario.energyLevel, series, context);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    freeRestErrHeader(window, errors);
    freeSeriesHeader(series);
    releaseAlphabet(slots, alphabetSlots);
    return complete == 1 && scripted.messages().empty() ? seconds : -1.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The scenario `runs` times on one thread and on every core, alternately: the median
// times with µs per series, the scaling, and the ratio of its processing routine to the
// direct transcription (0 when not measured).
bool runSimulation(const SimulationScenario& scenario, std::uint32_t cores, int runs, double ratio)
{
    constexpr double series = 72500;
    std::vector<double> ones, alls;
    for (int run = 0; run < runs; ++run) {
        ones.push_back(timeSimulation(scenario, 1));
        alls.push_back(cores > 1 ? timeSimulation(scenario, cores) : ones.back());
        if (ones.back() < 0 || alls.back() < 0) {
            std::printf("%-30s did not complete\n", scenario.name);
            return false;
        }
    }
    const double one = median(ones);
    const double all = median(alls);
    std::printf("%-30s 1 thread %6.2f s (%5.1f us/series)   %u threads %6.2f s (%5.1f us/series)   scaling %.2fx",
                scenario.name, one, one * 1e6 / series, cores, all, all * 1e6 / series, one / all);
    if (ratio > 0) std::printf("   processing %.1fx direct", ratio);
    std::printf("   (%s; median of %d)\n", scenario.description, runs);
    std::fflush(stdout);
    return true;
}

// ---- Scaling: µs per series as one setting changes ----------------------------------------

// The grid of a setting: pulse counts over the range its geometry admits in at most 25
// points (6 … 30 in steps of 1 at length 1200, Tmax 181; proportional to the length),
// and about `budget` × 1200 / length series, as up to 8 noise levels over 0 … 140 and
// the repeats that fill the budget: about as many samples at every length.
SimulationSetting scalingGrid(SimulationSetting setting, std::int64_t budget)
{
    const PulseCountBounds bounds = seriesPulseCountBounds(static_cast<std::uint32_t>(setting.length), impulseSize,
                                                           tmin, setting.wTmax);
    const std::int32_t span = bounds.maxPulses - bounds.minPulses;
    setting.firstPulses = bounds.minPulses;
    setting.pulsesIncrement = static_cast<std::uint16_t>(std::max(1, (span + 23) / 24));
    setting.pulsePoints = static_cast<std::uint16_t>(span / setting.pulsesIncrement + 1);
    const std::int64_t perPoint = std::max<std::int64_t>(2, budget * seriesLength / setting.length / setting.pulsePoints);
    setting.noiseLevels = static_cast<std::uint16_t>(std::min<std::int64_t>(8, perPoint));
    setting.noiseIncrement = static_cast<std::uint16_t>(140 / (setting.noiseLevels - 1));
    setting.repeats = static_cast<std::int32_t>(perPoint / setting.noiseLevels);
    return setting;
}

// One row: the setting, its grid and µs per series of every simulation scenario (single
// thread). False when a simulation did not complete.
bool scalingRow(const char* label, const SimulationSetting& setting)
{
    const std::string counts = std::to_string(setting.firstPulses) + "-" + std::to_string(setting.lastPulses()) +
                               "/" + std::to_string(setting.pulsesIncrement);
    const std::string noise = std::to_string(setting.noiseLevels) + "x" + std::to_string(setting.repeats);
    std::printf("%-12s %-12s %-8s %7lld", label, counts.c_str(), noise.c_str(),
                static_cast<long long>(setting.series()));
    std::fflush(stdout);
    bool ok = true;
    for (const SimulationScenario& scenario : simulations) {
        const double seconds = timeSimulation(scenario, 1, setting);
        if (seconds < 0) {
            std::printf(" %9s", "failed");
            ok = false;
        } else {
            std::printf(" %9.1f", seconds * 1e6 / static_cast<double>(setting.series()));
        }
        std::fflush(stdout);
    }
    std::printf("\n");
    return ok;
}

void scalingHeader(const char* title, const char* label)
{
    std::printf("\n%s\n%-12s %-12s %-8s %7s", title, label, "counts/step", "noise*r", "series");
    for (std::size_t i = 0; i < std::size(simulations); ++i) std::printf(" %8s%zu", "S", i + 1);
    std::printf("\n");
}

// The scaling tables: one row per setting, one column per simulation scenario.
bool runScaling()
{
    constexpr std::int64_t budget = 16000; // series at length 1200
    std::printf("single thread, microseconds per series; counts first-last/step, noise levels x repeats\n");
    for (std::size_t i = 0; i < std::size(simulations); ++i)
        std::printf("S%zu %s: %s\n", i + 1, simulations[i].name, simulations[i].description);
    bool ok = true;
    scalingHeader("Series length (Tmin 40, Tmax 181, the scenario's etalons):", "length");
    for (const std::int32_t length : {1200, 2400, 4800, 9600, 19200, 32767}) {
        SimulationSetting setting;
        setting.length = length;
        ok = scalingRow(std::to_string(length).c_str(), scalingGrid(setting, budget)) && ok;
    }
    scalingHeader("Etalons in use (length 1200, Tmin 40, Tmax 181):", "etalons");
    for (const std::uint16_t etalons : {1, 5, 20}) {
        SimulationSetting setting;
        setting.etalons = etalons;
        ok = scalingRow(std::to_string(etalons).c_str(), scalingGrid(setting, budget)) && ok;
    }
    scalingHeader("Tmax (length 1200, Tmin 40, the scenario's etalons):", "Tmax");
    for (const std::uint16_t t : {61, 101, 181, 361, 721}) {
        SimulationSetting setting;
        setting.wTmax = t;
        ok = scalingRow(std::to_string(t).c_str(), scalingGrid(setting, budget)) && ok;
    }
    return ok;
}

const Scenario* findScenario(const char* name)
{
    for (const Scenario& scenario : scenarios)
        if (std::strcmp(scenario.name, name) == 0) return &scenario;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 2.0;
    int runs = 3;
    bool withDirect = true;
    bool scaling = false;
    std::vector<std::string> chosen;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--fast-only") == 0) {
            withDirect = false;
        } else if (std::strcmp(argv[i], "--scaling") == 0) {
            scaling = true;
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: mirokel-bench [--seconds S] [--runs R] [--fast-only] [scenario …]\n"
                                 "       mirokel-bench --scaling\n");
            return 2;
        } else {
            chosen.emplace_back(argv[i]);
        }
    }
    auto wanted = [&](const char* name) {
        return chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end();
    };
    std::printf("kernels: %s (MIROKEL_KERNELS=plain|avx2|avx512|best)\n", std::string(kernelSetName(kernelSet())).c_str());
    if (scaling) return runScaling() ? 0 : 1;
    bool ok = true;
    std::map<std::string, double> ratios;
    for (const Scenario& scenario : scenarios)
        if (wanted(scenario.name)) ok = runScenario(scenario, seconds, withDirect, true, ratios[scenario.name]) && ok;
    const std::uint32_t threads = std::max(1u, std::thread::hardware_concurrency());
    for (const SimulationScenario& scenario : simulations) {
        if (!wanted(scenario.name)) continue;
        // The ratio of the routine, measured here when its scenario was not chosen.
        if (withDirect && ratios.count(scenario.processing) == 0)
            ok = runScenario(*findScenario(scenario.processing), seconds, true, false, ratios[scenario.processing]) && ok;
        ok = runSimulation(scenario, threads, runs, ratios[scenario.processing]) && ok;
    }
    return ok ? 0 : 1;
}
