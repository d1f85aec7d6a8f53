// _mirokel: the compiled part of the Python module `mirokel`. It drives the same headless
// session, settings checks and commands as mirokel-cli (the mirokel_batch library) and the
// same searches; the Python package around it names the arguments, converts codes and
// arrays and documents the functions. Every refusal of the workbench arrives here as its
// text and leaves as a ValueError, before anything runs.
//
// Sections: conversions; alphabet; run; simulate; detect; the module.
#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/input_checks.h"
#include "app/result_files.h"
#include "app/startup.h"
#include "cli/detection.h"
#include "cli/session.h"
#include "cli/settings.h"
#include "cli/simulation_run.h"
#include "engine/simulation.h"
#include "model/alphabet.h"
#include "platform/clock.h"
#include "platform/scripted/scripted_window.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <optional>

namespace py = pybind11;
using namespace mirokel;
using namespace mirokel::cli;

#ifndef MIROKEL_VERSION
// Used as the module's __version__ when the build passes no version of its own.
#define MIROKEL_VERSION "unknown"
#endif

namespace {

// ---- Conversions ----

py::object toPython(const Json& value)
{
    // Converts a parsed JSON value into the matching Python object, recursing through arrays and
    // objects. Signed and unsigned integers are read through separate branches, so an unsigned
    // value above the int64 range still becomes an exact Python int. Any other kind of value
    // becomes None.
    switch (value.type()) {
    case Json::value_t::null: return py::none();
    case Json::value_t::boolean: return py::bool_(value.get<bool>());
    case Json::value_t::number_integer: return py::int_(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return py::int_(value.get<std::uint64_t>());
    case Json::value_t::number_float: return py::float_(value.get<double>());
    case Json::value_t::string: return py::str(value.get_ref<const std::string&>());
    case Json::value_t::array: {
        py::list list;
        // Items are appended in array order, each one converted by the same recursion.
        for (const Json& item : value) list.append(toPython(item));
        return list;
    }
    case Json::value_t::object: {
        py::dict dict;
        // Keys are always strings in JSON objects, so each key becomes a Python str.
        for (const auto& [key, item] : value.items()) dict[py::str(key)] = toPython(item);
        return dict;
    }
    default: return py::none();
    }
}

// Gives each recorded message box as a (caption, text) tuple, starting at index `from`. A `from`
// at or beyond the end gives an empty list.
py::list messagesOf(const std::vector<RecordedMessage>& messages, std::size_t from = 0)
{
    py::list list;
    for (std::size_t i = from; i < messages.size(); ++i)
        list.append(py::make_tuple(messages[i].caption, messages[i].text));
    return list;
}

// The settings by the module's keyword names, in the order they are applied.
struct SettingField {
    // The keyword name, which is also the key looked up in the dict the caller passes.
    const char* name;
    // Exactly one of `number` and `list` is set in each entry, and settingsOf picks the member by
    // testing `number`.
    std::optional<std::int64_t> SettingOptions::*number;
    std::optional<NumberList> SettingOptions::*list;
};

// "reserved" is not in this table because it holds a list of lists; settingsOf reads it
// separately, after these fields.
constexpr SettingField settingFields[] = {
    {"series_type", &SettingOptions::seriesType, nullptr},
    {"selected", &SettingOptions::selected, nullptr},
    {"task", &SettingOptions::task, nullptr},
    {"etalons", nullptr, &SettingOptions::etalons},
    {"tmin", &SettingOptions::tmin, nullptr},
    {"tmax", &SettingOptions::tmax, nullptr},
    {"length", &SettingOptions::length, nullptr},
    {"pulses", &SettingOptions::pulses, nullptr},
    {"noise", &SettingOptions::noise, nullptr},
    {"lost", &SettingOptions::lost, nullptr},
    {"employment", &SettingOptions::employment, nullptr},
    {"init_position", &SettingOptions::initPosition, nullptr},
    {"proceeding", &SettingOptions::proceeding, nullptr},
    {"subset", nullptr, &SettingOptions::subset},
    {"current", &SettingOptions::current, nullptr},
};

// Every grid option is a plain number, so one member pointer is enough.
struct GridField {
    const char* name;
    std::optional<std::int64_t> GridOptions::*number;
};

// The keys are the module's names for the fields of GridOptions.
constexpr GridField gridFields[] = {
    {"min_pulses", &GridOptions::minPulses},         {"max_pulses", &GridOptions::maxPulses},
    {"pulses_increment", &GridOptions::pulsesIncrement}, {"noise_initial", &GridOptions::noiseInitial},
    {"noise_steps", &GridOptions::noiseSteps},       {"noise_increment", &GridOptions::noiseIncrement},
    {"repeats", &GridOptions::repeats},
};

// The Python package has checked the names and the types; values are whole numbers and
// lists of them, and a value of None is a setting not given.
SettingOptions settingsOf(const py::dict& given)
{
    // Starts with every optional empty, so a setting that is not given stays unset.
    SettingOptions s;
    for (const SettingField& field : settingFields) {
        // A missing key and an explicit None are treated the same: the setting is skipped.
        if (!given.contains(field.name) || given[field.name].is_none()) continue;
        // Writes through the member pointer into whichever optional this entry names.
        if (field.number != nullptr) s.*field.number = given[field.name].cast<std::int64_t>();
        else s.*field.list = given[field.name].cast<NumberList>();
    }
    // Read after the table, so it is the last setting filled.
    if (given.contains("reserved") && !given["reserved"].is_none())
        s.reserved = given["reserved"].cast<std::vector<NumberList>>();
    // Only fills the options; checking them is left to checkSettings.
    return s;
}

GridOptions gridOf(const py::dict& given)
{
    // A grid field that is absent or None leaves its optional empty.
    GridOptions g;
    for (const GridField& field : gridFields)
        if (given.contains(field.name) && !given[field.name].is_none())
            g.*field.number = given[field.name].cast<std::int64_t>();
    return g;
}

void refuseIf(const std::string& refusal)
{
    // An empty text means the check passed. Any other text is raised as a ValueError, so a chain
    // of these calls stops at the first refusal, before any work is done.
    if (!refusal.empty()) throw py::value_error(refusal);
}

// A headless session whose message boxes are kept for the caller.
struct RecordedSession {
    // Declared before `session`, so it is constructed first and already exists when `session` is
    // given it.
    RecordingMessageBox messages;
    Session session{messages};

    void start()
    {
        // On failure, the last recorded message box becomes the error text, or a generic text when
        // none was shown.
        if (!session.start())
            throw std::runtime_error(messages.messages.empty() ? "the workbench could not start"
                                                               : messages.messages.back().text);
    }
};

// ---- Alphabet ----

py::array_t<std::int16_t> alphabet(std::int64_t amplitude, std::int64_t size, std::int64_t length)
{
    // All three ranges are checked before anything is allocated; the pulse length must be at least
    // 2.
    refuseIf(checkRangeInput("amplitude", amplitude, 1, INT16_MAX));
    refuseIf(checkRangeInput("size", size, 1, alphabetSlots));
    refuseIf(checkRangeInput("length", length, 2, maxSeriesLength));
    AppState initial;
    // The etalon seed is taken from a freshly initialised state, so the alphabet is drawn from the
    // same stream a new session would use.
    initialiseStaticState(initial);
    std::uint16_t stream = initial.streams.wSeedRandomEtalons;
    std::array<PulseHeader, alphabetSlots> slots{};
    ScriptedWindow scripted;
    // A return of 0 means no alphabet was made; the last message box, if any, explains why.
    if (makeAlphabet(scripted.window(), static_cast<std::int16_t>(amplitude), static_cast<std::uint16_t>(size),
                     static_cast<std::uint16_t>(length), slots, stream) == 0)
        throw std::runtime_error(scripted.messages().empty() ? "the alphabet could not be made"
                                                             : scripted.messages().back().text);
    // One row per etalon: size 3 with length 20 gives a 3×20 int16 array.
    py::array_t<std::int16_t> out({size, length});
    auto view = out.mutable_unchecked<2>();
    // Copies each slot's samples into its row, so the array owns its data before the slots are
    // released.
    for (py::ssize_t k = 0; k < size; ++k)
        for (py::ssize_t i = 0; i < length; ++i) view(k, i) = slots[static_cast<std::size_t>(k)].lpData[i];
    // Releases only the first `size` slots, the ones that were filled.
    releaseAlphabet(slots, static_cast<std::uint16_t>(size));
    return out;
}

// ---- Run ----

// The note of mirokel-cli run when a tuple mode had nothing to process, or empty.
std::string unprocessedTuplesNote(const AppState& state)
{
    // A composed subset exists, so neither tuple mode lacks input and there is no note.
    if (state.dwSubsetSize != 0) return {};
    if (state.wProcessingMode == processing_mode::tupleDetection)
        return "processing mode 36 needs a composed subset (subset=...): the series were built but not processed";
    if (state.wProcessingMode == processing_mode::tupleRecognition)
        return "processing mode 40 needs a composed subset (subset=...) and reserved subsets (reserved=...): the "
               "recognition routine did not run";
    return {};
}

// The lines of `mirokel-cli run`, the message boxes shown and the notes; raises when a
// command could not do its work.
py::tuple run(const py::dict& given, std::int64_t runs, std::int64_t same)
{
    // The session is started first because the settings are checked against its state.
    RecordedSession recorded;
    recorded.start();
    Session& session = recorded.session;
    const SettingOptions settings = settingsOf(given);
    refuseIf(checkSettings(settings, session.state()));
    // Both checks raise before any setting is applied or any command runs.
    refuseIf(checkRunOptions({runs, same}));

    std::vector<std::string> notes;
    std::vector<std::string> lines;
    bool failed = false;
    {
        // Only C++ containers are touched inside this block, so the interpreter can be released
        // for the whole run.
        py::gil_scoped_release released;
        if (applySettings(session.app(), settings) == SubsetCommit::nothingToHandOver)
            notes.emplace_back("the subset panel's \" OK \" had nothing to hand over: processing mode 40 hands over "
                               "the reserved subsets (reserved=...), the other modes the composed subset (subset=...)");
        const AppState& state = session.state();
        // Runs one command and records its output line; the line is appended even when the command
        // then counts as failed.
        auto perform = [&](std::uint16_t id, const char* name, std::int64_t index) {
            // Cleared before each command, so a refusal is charged only to the command that caused
            // it.
            session.app().seriesRefused = false;
            onCommand(session.app(), id);
            // At most one tuple note is kept, and none is added when a note already exists.
            if (std::string note = unprocessedTuplesNote(state); !note.empty() && notes.empty()) notes.push_back(note);
            lines.push_back(runLineJson(name, index, state, session.app().runs.record));
            // A missing series header or chains header, or a refused series, ends both loops.
            failed = state.lpSeriesHeader == nullptr || state.lpChainsHeader == nullptr || session.app().seriesRefused;
        };
        // "next" runs come first, then "same" runs, each numbered from 0: runs=2 with same=1 gives
        // next 0, next 1, same 0.
        for (std::int64_t i = 0; i < runs && !failed; ++i) perform(command::processingNextData, "next", i);
        for (std::int64_t i = 0; i < same && !failed; ++i) perform(command::processingSameData, "same", i);
    }
    const std::vector<RecordedMessage>& shown = recorded.messages.messages;
    if (failed) {
        // The last message box shown explains the failure when there is one.
        const std::string why = shown.empty() ? "the command could not build or process its series" : shown.back().text;
        // A refused series is a problem with the input, so it is raised as ValueError; any other
        // failure as RuntimeError.
        if (session.app().seriesRefused) throw py::value_error(why);
        throw std::runtime_error(why);
    }
    py::list results;
    // Each output line is JSON text, parsed back and converted to a Python dict.
    for (const std::string& line : lines) results.append(toPython(Json::parse(line)));
    return py::make_tuple(results, messagesOf(shown), py::cast(notes));
}

// ---- Simulate ----

// The progress and Ctrl-C of a run with the interpreter released: each report of the
// engine (on the calling thread) takes the interpreter back, runs its signal handlers and
// the caller's callback; an exception from either (KeyboardInterrupt among them) cancels
// the run through the same flag as the window's Cancel and is raised once the run ends.
class SimulationWatch {
public:
    // `progress` may be None; the interpreter's signals are checked on every report even then.
    explicit SimulationWatch(py::object progress) : progress(std::move(progress)) {}

    void attach(SimulationControl& control)
    {
        // The engine watches this flag, so setting it in report() cancels the run.
        control.cancel = &cancelled;
        control.progress = [this](std::int64_t done, std::int64_t total) { report(done, total, true); };
        // Planning reports only check for signals; the caller's callback is not called for them.
        control.planning = [this](std::int64_t walked, std::int64_t total) { report(walked, total, false); };
    }

    // Raises what stopped the run, if anything did.
    void raiseStop()
    {
        if (stop) {
            // The stored error is moved out and cleared before it is thrown, so a second call
            // raises nothing.
            py::error_already_set error = std::move(*stop);
            stop.reset();
            throw error;
        }
    }

private:
    void report(std::int64_t done, std::int64_t total, bool progressing)
    {
        // Once something has stopped the run, later reports return at once without taking the
        // interpreter.
        if (stop) return;
        py::gil_scoped_acquire held;
        try {
            // A nonzero result means a signal handler raised, for example KeyboardInterrupt;
            // error_already_set captures that pending exception.
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            if (progressing && !progress.is_none()) progress(done, total);
        } catch (py::error_already_set& error) {
            stop.emplace(std::move(error));
            // The error is stored before the flag is set, so a stopped run always has its reason
            // kept.
            cancelled.store(true);
        }
    }

    py::object progress;
    std::atomic<bool> cancelled{false};
    std::optional<py::error_already_set> stop;
};

py::tuple simulate(const py::dict& given, const py::dict& grid, std::optional<std::int64_t> threads,
                   std::optional<std::pair<std::int64_t, std::int64_t>> shard, py::object progress)
{
    RecordedSession recorded;
    recorded.start();
    Session& session = recorded.session;
    const SettingOptions settings = settingsOf(given);
    SimulateOptions options;
    options.grid = gridOf(grid);
    options.threads = threads;
    if (shard) {
        const auto [k, n] = *shard;
        // Accepts (2, 4); refuses (0, 4), (5, 4) and any N above mostShards.
        if (n < 1 || n > mostShards || k < 1 || k > n)
            throw py::value_error(formatText("shard (%lld, %lld) must be (K, N) with 1 <= K <= N <= %lld",
                                             static_cast<long long>(k), static_cast<long long>(n),
                                             static_cast<long long>(mostShards)));
        options.shardIndex = k;
        options.shardCount = n;
    }
    refuseIf(checkSettings(settings, session.state()));
    refuseIf(checkSimulateOptions(settings, options, session.state()));
    // The grid-memory check comes after the settings and options checks.
    refuseIf(checkGridMemory(settings, options, session.state()));

    Application& app = session.app();
    // Declared outside the released block, so raiseStop can rethrow after the interpreter is held
    // again.
    SimulationWatch watch(std::move(progress));
    SimulationSums sums;
    double seconds = 0.0;
    {
        py::gil_scoped_release released;
        applySettings(app, settings);
        // Pre-answers the dialogs the simulation command asks, taking the answers from the
        // settings and the grid.
        queueSimulationAnswers(session.dialogs(), settings, options.grid);
        app.simulation.threads = workerThreads(threads);
        watch.attach(app.simulation);
        if (shard) {
            app.simulation.shareIndex = options.shardIndex;
            app.simulation.shareCount = options.shardCount;
            // The engine adds the shard's sums into this local object, which shardJson reads
            // afterwards.
            app.simulation.sums = &sums;
        }
        const auto start = std::chrono::steady_clock::now();
        onCommand(app, command::statisticalSimulation);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        seconds = sourceDateEpoch() ? 0.0 : elapsed.count(); // with a fixed time, no time passes
        // Resets the control so the application keeps no pointers to the watch's flag and
        // callbacks, or to `sums`.
        app.simulation = SimulationControl{};
    }
    // Raised before the results are read, so a cancelled run reports its own exception rather than
    // "did not complete".
    watch.raiseStop();

    // The session's refusals come first, then the message boxes, in the order they were shown.
    std::vector<RecordedMessage> shown = session.refusals();
    shown.insert(shown.end(), recorded.messages.messages.begin(), recorded.messages.messages.end());
    const RestErrorHeader* errors = session.state().lpRestErrorHeader;
    // A missing or incomplete error table means the command did not finish the grid.
    if (errors == nullptr || errors->ifComplete == 0)
        throw std::runtime_error(shown.empty() ? "the simulation did not complete"
                                               : "the simulation did not complete: " + shown.back().text);
    const std::string result = simulationJson(session.state().simulationRecord, *errors, seconds);
    // For a shard, the parsed result is wrapped together with the shard's sums and its (K, N).
    const Json printed =
        shard ? shardJson(Json::parse(result), sums, options.shardIndex, options.shardCount) : Json::parse(result);
    return py::make_tuple(toPython(printed), messagesOf(shown));
}

// ---- Detect ----

py::dict detect(py::array_t<std::int16_t, py::array::c_style> series, py::array_t<std::int16_t, py::array::c_style> etalons,
                std::int64_t tmin, std::int64_t tmax, std::uint16_t task, std::optional<std::int64_t> pulses,
                std::int64_t energy, std::optional<std::vector<NumberList>> tuples, std::int64_t chains,
                std::int64_t proceeding)
{
    // The arrays are c_style, so each etalon row is contiguous and can be copied by pointer range.
    if (series.ndim() != 1) throw py::value_error("x must be a 1-D series");
    if (etalons.ndim() != 2) throw py::value_error("etalons must be a 2-D array, one etalon per row");
    DetectRequest request;
    // The samples are copied into the request, so the engine uses no Python buffer while the
    // interpreter is released.
    request.series.assign(series.data(), series.data() + series.size());
    for (py::ssize_t k = 0; k < etalons.shape(0); ++k)
        request.etalons.emplace_back(etalons.data(k, 0), etalons.data(k, 0) + etalons.shape(1));
    request.tmin = tmin;
    request.tmax = tmax;
    request.taskType = task;
    request.pulses = pulses;
    request.energy = energy;
    request.tuples = std::move(tuples);
    request.chains = chains;
    request.proceeding = proceeding;
    // Every field is checked before the detection runs.
    refuseIf(checkDetectRequest(request));
    SystemClock clock;
    DetectOutcome outcome;
    {
        py::gil_scoped_release released;
        // The interpreter is released only around the detection itself.
        outcome = runDetection(request, clock);
    }
    // A non-empty failure text means the detection did not produce a result.
    if (!outcome.failure.empty()) throw std::runtime_error(outcome.failure);
    return toPython(outcome.result).cast<py::dict>();
}

} // namespace

// ---- The module ----

PYBIND11_MODULE(_mirokel, m)
{
    m.doc() = "The compiled part of mirokel; use the functions of the mirokel package.";
    m.attr("__version__") = MIROKEL_VERSION;
    // Limits exposed to the Python package.
    m.attr("most_etalons") = mostDetectEtalons;
    m.attr("most_chains") = mostRankedChains;
    m.attr("longest_series") = maxSeriesLength;
    // No argument has a default, so the package always passes every argument by these names.
    m.def("alphabet", &alphabet, py::arg("amplitude"), py::arg("size"), py::arg("length"));
    m.def("run", &run, py::arg("settings"), py::arg("runs"), py::arg("same"));
    m.def("simulate", &simulate, py::arg("settings"), py::arg("grid"), py::arg("threads"), py::arg("shard"),
          py::arg("progress"));
    m.def("detect", &detect, py::arg("x"), py::arg("etalons"), py::arg("tmin"), py::arg("tmax"), py::arg("task"),
          py::arg("pulses"), py::arg("energy"), py::arg("tuples"), py::arg("chains"), py::arg("proceeding"));
}
