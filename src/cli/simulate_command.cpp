// `simulate`: " Statistical Simulation " with its dialogs answered from the options, a
// progress bar on a terminal, Ctrl-C as the cancel of the run, and the results as JSON
// and CSV.
#include "app/command_ids.h"
#include "app/parameter_dialogs.h"
#include "cli/commands.h"
#include "app/result_files.h"
#include "cli/csv_output.h"
#include "cli/json_lines.h"
#include "cli/session.h"
#include "cli/settings.h"
#include "cli/simulation_run.h"
#include "engine/simulation.h"
#include "platform/allocation.h"
#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace mirokel::cli {

namespace {

// Set by Ctrl-C; the simulation polls it between series. A second Ctrl-C ends the
// process at once.
std::atomic<bool> interrupted{false};
// A signal handler may only touch lock-free atomics, so the build fails on a platform where this
// flag is not lock-free.
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void onInterrupt(int)
{
    interrupted.store(true);
    // Restoring the default action means a second Ctrl-C ends the process instead of waiting for
    // the simulation to poll the flag.
    std::signal(SIGINT, SIG_DFL);
}

// Catches Ctrl-C while it lives.
class InterruptCatcher {
public:
    // Saves the handler in place before this one. The destructor restores it, or the default
    // action if installing failed with SIG_ERR.
    InterruptCatcher() { previous = std::signal(SIGINT, onInterrupt); }
    ~InterruptCatcher() { std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous); }
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

private:
    void (*previous)(int) = SIG_DFL;
};

// "[#########           ]  45%  (2250/5000 series)", redrawn when the percentage moves;
// before it, while the run is planned, "planning [####     ]  10%  (500/5000 series)".
class ProgressBar {
public:
    void show(std::int64_t done, std::int64_t total) { draw("", done, total); }
    void showPlanning(std::int64_t walked, std::int64_t total) { draw("planning ", walked, total); }
    void finish() { endProgressLine(); }

private:
    // Example: done 2250 of 5000 gives 45 %, so 45 × 40 / 100 = 18 '#' followed by 22 spaces. A
    // total of 0 shows 100 %.
    void draw(const char* phase, std::int64_t done, std::int64_t total)
    {
        constexpr std::int64_t width = 40;
        const std::int64_t percent = total > 0 ? std::clamp<std::int64_t>(done * 100 / total, 0, 100) : 100;
        // A redraw happens only when the percentage or the phase changes. The phase is compared by
        // pointer, and only the two literals passed by show and showPlanning ever reach it.
        if (percent == shownPercent && phase == shownPhase) return;
        shownPercent = percent;
        shownPhase = phase;
        const auto filled = static_cast<std::size_t>(percent * width / 100);
        std::string line = formatText("%s[%s%s] %3lld%%  (%lld/%lld series)", phase, std::string(filled, '#').c_str(),
                                      std::string(static_cast<std::size_t>(width) - filled, ' ').c_str(),
                                      static_cast<long long>(percent), static_cast<long long>(done),
                                      static_cast<long long>(total));
        widest = std::max(widest, line.size());
        // The line is padded to the widest line drawn so far, so moving from the planning line to
        // the shorter run line leaves no stray characters.
        line.resize(widest, ' '); // covers what a longer line left
        showProgressLine(line);
    }

    // -1 never equals a computed percentage, so the first call always draws.
    std::int64_t shownPercent = -1;
    const char* shownPhase = nullptr;
    std::size_t widest = 0;
};

void typeNumber(DialogAnswer& answer, std::int32_t control, const std::optional<std::int64_t>& value)
{
    // A field that is not given is left untyped, so the dialog keeps its own value.
    if (value) answer.texts[control] = std::to_string(*value);
}

std::uint32_t machineCores()
{
    // hardware_concurrency returns 0 when the count is unknown, and one worker is assumed then.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1u : cores;
}

// The bytes of output a grid cell takes at most: its three table entries in the JSON text,
// for a shard the parsed result and its sums besides, and a row of the CSV text.
std::uint64_t outputBytesPerCell(const SimulateOptions& o)
{
    // A shard with a CSV path would take 36 + 159 + 128 = 323 bytes per cell; a plain run takes
    // 36.
    constexpr std::uint64_t jsonText = 3 * 12, parsedShard = 2 * 3 * 16 + 3 * 21, csvRow = 2 * 64;
    return jsonText + (o.shardCount > 0 ? parsedShard : 0) + (o.csvPath ? csvRow : 0);
}

} // namespace

// At most one worker per core: more only share the cores and take memory for their stacks
// and arenas, which can make a run that fits fail.
std::uint32_t workerThreads(const std::optional<std::int64_t>& asked)
{
    if (!asked) return machineCores();
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(*asked, 1, machineCores()));
}

// Example: pulses 10 to 50 in steps of 5 give 40/5 + 1 = 9 points, and 4 noise steps give 36
// cells. An increment of 0 counts as 1, and to below from counts as a single point. An empty
// string means the tables fit.
std::string checkGridMemory(const SettingOptions& settings, const SimulateOptions& o, const AppState& state)
{
    const DialogPulseCounts shown = dialogPulseCounts(settings, state);
    const std::int64_t from = o.grid.minPulses.value_or(shown.from), to = o.grid.maxPulses.value_or(shown.to);
    const std::int64_t increment = std::max<std::int64_t>(1, o.grid.pulsesIncrement.value_or(state.wPulsesIncrement));
    const std::int64_t points = std::max<std::int64_t>(0, to - from) / increment + 1;
    const std::int64_t levels = o.grid.noiseSteps.value_or(state.wNoiseSteps);
    const std::uint64_t cells = static_cast<std::uint64_t>(points) * static_cast<std::uint64_t>(levels);
    const std::uint64_t needed = cells * (simulationBytesPerCell(workerThreads(o.threads)) + outputBytesPerCell(o));
    const std::uint64_t usable = usableMemoryBytes();
    if (needed <= usable) return {};
    constexpr double gib = 1024.0 * 1024.0 * 1024.0;
    return formatText("the grid of %lld pulse counts x %lld noise levels needs about %.1f GiB for its tables, more "
                      "than the %.1f GiB this process may use",
                      static_cast<long long>(points), static_cast<long long>(levels),
                      static_cast<double>(needed) / gib, static_cast<double>(usable) / gib);
}

// The three answers are queued in the order the simulation's dialogs come up: "Create Series",
// then the location grid, then a third dialog answered with nothing typed. A different dialog
// order would type values into the wrong fields.
void queueSimulationAnswers(ScriptedDialogs& dialogs, const SettingOptions& settings, const GridOptions& grid)
{
    DialogAnswer createSeries;
    typeNumber(createSeries, dialog_id::seriesLength, settings.length);
    typeNumber(createSeries, dialog_id::minInterval, settings.tmin);
    typeNumber(createSeries, dialog_id::maxInterval, settings.tmax);
    DialogAnswer location;
    typeNumber(location, dialog_id::pulsesFrom, grid.minPulses);
    typeNumber(location, dialog_id::pulsesTo, grid.maxPulses);
    typeNumber(location, dialog_id::pulsesIncrement, grid.pulsesIncrement);
    typeNumber(location, dialog_id::noiseInitial, grid.noiseInitial);
    typeNumber(location, dialog_id::noiseSteps, grid.noiseSteps);
    typeNumber(location, dialog_id::noiseIncrement, grid.noiseIncrement);
    typeNumber(location, dialog_id::repeats, grid.repeats);
    dialogs.answers.insert(dialogs.answers.end(), {createSeries, location, DialogAnswer{}});
}

bool simulationInterrupted() { return interrupted.load(); }

namespace {

// A table of sums [noise step][pulse point] from the cells of the grid.
template <class Value>
Json sumsTable(const std::vector<Value>& cells, std::size_t points)
{
    Json table = Json::array();
    for (std::size_t start = 0; start + points <= cells.size() && points > 0; start += points)
        table.push_back(std::vector<Value>(cells.begin() + static_cast<std::ptrdiff_t>(start),
                                           cells.begin() + static_cast<std::ptrdiff_t>(start + points)));
    return table;
}

} // namespace

// Copies the run's JSON. detErrors and recErrors are dropped. Where "errors" occurs, the shard's
// index and count and its three sums tables are added instead, giving the per-cell sums in place
// of the error tables.
Json shardJson(const Json& result, const SimulationSums& sums, std::int64_t index, std::int64_t count)
{
    const std::size_t points = result["pulseValues"].size();
    Json shard = Json::object();
    for (const auto& [key, value] : result.items()) {
        if (key == "errors") {
            shard["shard"] = {{"index", index}, {"count", count}};
            shard["sums"] = {{"restoring", sumsTable(sums.restoring, points)},
                             {"detection", sumsTable(sums.detection, points)},
                             {"misrecognised", sumsTable(sums.misrecognised, points)}};
        } else if (key != "detErrors" && key != "recErrors") {
            shard[key] = value;
        }
    }
    return shard;
}

double runSimulation(Session& session, const std::optional<std::int64_t>& threads)
{
    Application& app = session.app();
    app.simulation.threads = workerThreads(threads);
    app.simulation.cancel = &interrupted;
    ProgressBar bar;
    // Progress is drawn only when standard error is a terminal, so redirected output gets no bar.
    if (isatty(STDERR_FILENO) == 1) {
        app.simulation.progress = [&bar](std::int64_t done, std::int64_t total) { bar.show(done, total); };
        app.simulation.planning = [&bar](std::int64_t walked, std::int64_t total) { bar.showPlanning(walked, total); };
    }

    // Ctrl-C is caught only while the command runs. The previous handler is back once this
    // function returns.
    const InterruptCatcher catcher;
    const auto start = std::chrono::steady_clock::now();
    onCommand(app, command::statisticalSimulation);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    bar.finish();
    // The callbacks capture the local bar by reference, so they are cleared before it goes out of
    // scope.
    app.simulation.progress = nullptr;
    app.simulation.planning = nullptr;
    // When sourceDateEpoch is set, the elapsed time is reported as 0.
    return sourceDateEpoch() ? 0.0 : elapsed.count(); // with a fixed time, no time passes
}

int simulateCommand(const CommandLine& line)
{
    Session session;
    if (!session.start()) return exitFailed;
    std::string refusal = checkSettings(line.settings, session.state());
    if (refusal.empty()) refusal = checkSimulateOptions(line.settings, line.simulate, session.state());
    if (!refusal.empty()) return refuse(refusal);

    // The run is one shard of a split grid only when a shard count was given.
    const bool shard = line.simulate.shardCount > 0;
    if (shard && line.simulate.csvPath)
        return refuse("--csv is written by mirokel-cli merge from the shards, not by one shard");
    // The memory check comes after the option checks but before the CSV file and the settings are
    // touched, so a grid that cannot fit changes nothing.
    if (std::string fault = checkGridMemory(line.settings, line.simulate, session.state()); !fault.empty())
        return refuse(fault);

    // The CSV path is checked first, so that a path that cannot be written costs no run;
    // it is written only once the run has completed.
    CsvOutput csv;
    if (std::string fault = csv.prepare(line.simulate.csvPath); !fault.empty()) return refuse(fault);

    // Settings are applied only after every check has passed, then the dialog answers are queued
    // for the command that follows.
    noteSubsetCommit(applySettings(session.app(), line.settings));
    queueSimulationAnswers(session.dialogs(), line.settings, line.simulate.grid);
    SimulationSums sums;
    if (shard) {
        session.app().simulation.shareIndex = line.simulate.shardIndex;
        session.app().simulation.shareCount = line.simulate.shardCount;
        session.app().simulation.sums = &sums;
    }
    const double seconds = runSimulation(session, line.simulate.threads);
    // The sums live on this function's stack, so the application is left holding no pointer to
    // them.
    session.app().simulation.sums = nullptr;
    session.forwardRefusals();

    const RestErrorHeader* errors = session.state().lpRestErrorHeader;
    // A missing error header or one not marked complete counts as failure. The message depends on
    // whether Ctrl-C set the flag.
    if (errors == nullptr || errors->ifComplete == 0) {
        printError(interrupted.load() ? "the simulation was interrupted" : "the simulation did not complete");
        return exitFailed;
    }
    const SimulationRecord& record = session.state().simulationRecord;
    const std::string result = simulationJson(record, *errors, seconds);
    // A shard re-parses the JSON text it just built so that shardJson can reshape it.
    const bool printed =
        shard ? printJsonLine(shardJson(Json::parse(result), sums, line.simulate.shardIndex, line.simulate.shardCount))
              : printJsonLine(result);
    if (!printed) return exitFailed;
    // The CSV is written only after the JSON line has printed.
    if (!csv.write(*errors, runCsvComments(record.run))) return exitFailed;
    return exitDone;
}

} // namespace mirokel::cli
