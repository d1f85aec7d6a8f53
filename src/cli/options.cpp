// The options of mirokel-cli and their help texts, declared with CLI11. The settings
// belong to the top level and are accepted after `run` and `simulate` too (the
// subcommands let options they do not know fall through to the top level).
#include "cli/options.h"

#include "cli/stderr_output.h"
#include "platform/kernel_set.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <functional>

#ifndef MIROKEL_VERSION
// When the build does not define MIROKEL_VERSION, --version prints "mirokel-cli unknown".
#define MIROKEL_VERSION "unknown"
#endif

namespace mirokel::cli {

namespace {

// The app description, printed at the head of the help text; the exit statuses it lists are the
// ones parseCommandLine and the commands return.
constexpr const char* description =
    "Mirokel's batch command line. It runs the workbench's own commands headless: dialogs are\n"
    "answered by the options, message boxes go to standard error as \"[caption] text\".\n"
    "Every invocation starts from the start-up state (series type 36, task type 2, processing\n"
    "mode 40, length 1200, all 20 etalons in use, fixed random seeds), so the same options\n"
    "always print the same numbers.\n"
    "Exit status: 0 done; 1 a command failed (e.g. the simulation did not complete);\n"
    "2 an unknown option, a malformed number or a value the workbench refuses.";

// Set as the help footer in parseCommandLine, so it follows the generated option lists.
constexpr const char* synopsis =
    "Usage:\n"
    "  mirokel-cli run      [settings] [--runs K] [--same K]\n"
    "  mirokel-cli simulate [settings] [grid] [--csv FILE] [--threads N] [--shard K/N]\n"
    "  mirokel-cli merge    SHARD.json... [--csv FILE]\n"
    "  mirokel-cli snapshot [settings] [grid] [--runs K] [--view alphabet|series|subsets|params|stats]\n"
    "                       [--size WxH] --out FILE.bmp|FILE.pcx|FILE.png|FILE.svg\n"
    "  mirokel-cli detect   --series FILE --etalons FILE --tmin T --tmax T [--task detection|recognition|joint]\n"
    "                       [--pulses K] [--energy P] [--tuples \"L1;L2\"] [--chains N]\n"
    "  mirokel-cli --help | --version\n"
    "The settings may come before or after the subcommand; mirokel-cli --help lists them.";

// Printed on standard error after the message of any parse error, so a failed invocation points to
// --help instead of dumping the whole help.
constexpr const char* usageLine =
    "Usage: mirokel-cli run|simulate|merge|snapshot|detect [settings] [options]; see mirokel-cli --help";

// The help group heading shared by every option that addSettingOptions registers on the top-level
// app.
constexpr const char* settingsGroup =
    "Settings of run, simulate and snapshot (before or after the subcommand), applied in this order";

// Strips only ' ' characters from both ends; tabs and newlines stay and then make parseDecimal
// fail. Example: "  12 " becomes "12"; "   " becomes empty.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A whole decimal number, optionally signed, with spaces around it.
std::optional<std::int64_t> parseDecimal(std::string_view text)
{
    // Trimming happens before the '+' check, so " +40 " is accepted, but "+ 40" leaves " 40",
    // which from_chars rejects.
    text = trimmed(text);
    // std::from_chars accepts a leading '-' but not '+', so the plus sign is removed here;
    // negative numbers pass through as negative values.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Catches both blank input and a lone "+", which would otherwise reach from_chars with nothing
    // to read.
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects values beyond int64 (from_chars reports an error) and any trailing characters:
    // "0x20" stops at 'x' and "12abc" at 'a', so both fail; "040" reads as 40, not 32.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An option holding one decimal number. CLI11's own conversion would also read hex and
// octal ("040" as 32); typed values are decimal, as in the window's dialogs.
CLI::Option* addNumber(CLI::App& app, const std::string& names, std::function<void(std::int64_t)> store,
                       const std::string& help, const std::string& typeName)
{
    // The option names are copied so the callback, which CLI11 keeps after this function returns,
    // can quote them in its error message.
    const std::string name = names;
    // The option takes raw text so CLI11 performs no numeric conversion of its own; the callback
    // parses it with parseDecimal and hands the value to store.
    CLI::Option* option = app.add_option_function<std::string>(
        names,
        [name, store](const std::string& text) {
            // A ConversionError is a CLI::ParseError, so it ends up in the catch block of
            // parseCommandLine and gives exit status 2.
            const std::optional<std::int64_t> value = parseDecimal(text);
            if (!value) throw CLI::ConversionError(name + ": \"" + text + "\" is not a decimal number");
            // store is only reached after a successful parse, so a malformed value never
            // overwrites the target.
            store(*value);
        },
        help);
    // The type name is only the placeholder shown after the option in the help text, e.g.
    // "--series-type T".
    option->type_name(typeName);
    return option;
}

// The target is captured by reference, so it must outlive app.parse; in parseCommandLine every
// target is a member of outcome.commandLine, which does.
CLI::Option* addNumber(CLI::App& app, const std::string& names, std::optional<std::int64_t>& target,
                       const std::string& help, const std::string& typeName)
{
    return addNumber(app, names, [&target](std::int64_t value) { target = value; }, help, typeName);
}

// An option naming a file written; given empty, it is kept empty so that the command can
// refuse it.
CLI::Option* addPath(CLI::App& app, const std::string& names, std::optional<std::string>& target,
                     const std::string& help)
{
    // The text is stored verbatim, without trimming and even when empty, leaving the check to the
    // command that writes the file.
    CLI::Option* option =
        app.add_option_function<std::string>(names, [&target](const std::string& text) { target = text; }, help);
    option->type_name("FILE");
    return option;
}

// Registers an option whose value is a comma-separated list of decimals, parsed with
// parseNumberList; a failed parse throws a ConversionError naming the option.
CLI::Option* addList(CLI::App& app, const std::string& names, std::optional<NumberList>& target,
                     const std::string& help, const std::string& typeName)
{
    const std::string name = names;
    CLI::Option* option = app.add_option_function<std::string>(
        names,
        [name, &target](const std::string& text) {
            // The target is assigned before the check, so on a failed parse it holds nullopt when
            // the exception leaves the callback.
            target = parseNumberList(text);
            if (!target)
                throw CLI::ConversionError(name + ": \"" + text + "\" is not a comma-separated list of numbers");
        },
        help);
    option->type_name(typeName);
    return option;
}

// Every setting is registered on the top-level app. Options given after run, simulate or snapshot
// reach these through the subcommands' fallthrough; after merge or detect they do not.
void addSettingOptions(CLI::App& app, SettingOptions& s)
{
    addNumber(app, "--series-type", s.seriesType,
              "Series type 1, 2, 4, 8, 36 or 40, selected as the Settings menu\n"
              "does it (1, 4, 36 and 40 reset the lost-data level to 0 and the\n"
              "energy levels to 100)", "T")->group(settingsGroup);
    addNumber(app, "--selected", s.selected, "dwSelectedEtalon: the selected etalon number (1..20)", "E")
        ->group(settingsGroup);
    addNumber(app, "--task", s.task,
              "Task type 1 detection, 2 recognition, 4 joint detection and\n"
              "discrimination, 64 series processing, selected as the Settings\n"
              "menu does it (detection with a non-tuple series type keeps only\n"
              "the selected etalon in use)", "K")->group(settingsGroup);
    addList(app, "--etalons", s.etalons,
            "The etalons in use become exactly LIST (comma-separated etalon\n"
            "numbers); the required list is rebuilt from them", "LIST")->group(settingsGroup);
    addNumber(app, "--tmin", s.tmin, "wTmin: least distance between neighbouring pulse starts, samples", "T")
        ->group(settingsGroup);
    addNumber(app, "--tmax", s.tmax, "wTmax: greatest distance between neighbouring pulse starts", "T")
        ->group(settingsGroup);
    addNumber(app, "--length", s.length,
              "dwSeriesLengthSetting: series length in samples (pulse length\n"
              "..32767); the pulse-count bounds and the pulse count (their\n"
              "midpoint) follow, as a series-length selector click sets them", "N")
        ->group(settingsGroup);
    addNumber(app, "--pulses", s.pulses,
              "wPulsesNumber: pulses per series (after --length); a count\n"
              "outside the bounds of the length gives their midpoint", "P")->group(settingsGroup);
    addNumber(app, "--noise", s.noise, "wNoiseSetting: noise standard deviation, sample units (0..10922)", "S")
        ->group(settingsGroup);
    addNumber(app, "--lost", s.lost,
              "wLostDataSetting: lost-data level in percent (0..100); both\n"
              "energy defaults become 100 - P", "P")
        ->group(settingsGroup);
    addNumber(app, "--employment", s.employment,
              "wSubsetEmployment: 1 single random, 2 single fixed, 3 multiple\n"
              "random, 4 complete, 5 shifted complete", "K")->group(settingsGroup);
    addNumber(app, "--init-position", s.initPosition, "wSubsetInitPosition: 1-based pulse where a subset is placed",
              "K")->group(settingsGroup);
    addNumber(app, "--proceeding", s.proceeding, "wSubsetProceeding: 1 complete, 2 probably shifted complete", "K")
        ->group(settingsGroup);
    addList(app, "--subset", s.subset,
            "The composed subset of the subset panel (1..10 comma-separated\n"
            "etalon numbers); tuple detection (mode 36) and tuple recognition\n"
            "(mode 40) need it", "LIST")->group(settingsGroup);
    // --reserved is built inline instead of through addList because its value is a list of lists,
    // parsed with parseListOfLists. Example: "1,2;5" yields {{1,2},{5}}.
    const std::string reservedName = "--reserved";
    app.add_option_function<std::string>(
           reservedName,
           [reservedName, &s](const std::string& text) {
               s.reserved = parseListOfLists(text);
               if (!s.reserved)
                   throw CLI::ConversionError(reservedName + ": \"" + text +
                                              "\" is not a ';'-separated list of comma-separated numbers");
           },
           "The reserved subsets of tuple recognition, in order (at most 10\n"
           "of at most 10 etalons each); the current one is the last unless\n"
           "--current. After --subset or --reserved the subset panel's \" OK \"\n"
           "commit hands the subsets to the series")
        ->type_name("\"L1;L2;...\"")
        ->group(settingsGroup);
    // Given as a decimal number; 0 is described as meaning no current reserved subset.
    addNumber(app, "--current", s.current,
              "dwCurrentReserved: 1-based current reserved subset (0 none)", "K")->group(settingsGroup);
}

// Uses the callback form of addNumber, which assigns each parsed value straight to its RunOptions
// field.
void addRunOptions(CLI::App& run, RunOptions& r)
{
    addNumber(run, "--runs", [&r](std::int64_t k) { r.runs = k; },
              "\" Processing Next Data \" commands (default 1)", "K");
    addNumber(run, "--same", [&r](std::int64_t k) { r.same = k; },
              "\" Processing Same Data \" commands after them (default 0)", "K");
}

// Called for both simulate and snapshot with the same SimulateOptions (line.simulate), so
// --threads and the grid fields are accepted after either subcommand and land in one place.
void addGridOptions(CLI::App& simulate, SimulateOptions& o)
{
    // Only the grid fields share this help group heading; --threads below stays in the
    // subcommand's ungrouped options.
    const std::string grid = "Grid (\" Location Parameters\"; a field not given keeps what the dialog shows)";
    addNumber(simulate, "--min-pulses", o.grid.minPulses, "Least pulse count (\"from\")", "A")->group(grid);
    addNumber(simulate, "--max-pulses", o.grid.maxPulses, "Greatest pulse count (\"to\")", "B")->group(grid);
    addNumber(simulate, "--pulses-increment", o.grid.pulsesIncrement, "Step of the pulse count (\"incr.\"; 0 is 1)",
              "I")->group(grid);
    addNumber(simulate, "--noise-initial", o.grid.noiseInitial, "First noise level (\"Initial Level\")", "X")
        ->group(grid);
    addNumber(simulate, "--noise-steps", o.grid.noiseSteps, "Noise levels, at least 2 (\"Number of Steps\")", "S")
        ->group(grid);
    addNumber(simulate, "--noise-increment", o.grid.noiseIncrement, "Noise increment per step", "D")->group(grid);
    addNumber(simulate, "--repeats", o.grid.repeats, "Series per grid point, at least 1 (\"Number of Repeats\")", "R")
        ->group(grid);
    addNumber(simulate, "--threads", o.threads,
              "Worker threads, at most one per core (default: all cores); the\n"
              "tables are the same for every count", "N");
}

// Adds the grid options first, then the simulate-only options --csv and --shard.
void addSimulateOptions(CLI::App& simulate, SimulateOptions& o)
{
    addGridOptions(simulate, o);
    addPath(simulate, "--csv", o.csvPath,
            "Also write one row per (noise level, pulse count) to FILE (- is\n"
            "standard output, after the JSON):\n"
            "noise_level,pulses,restoring_error,detection_error,recognition_errors");
    // parseShard does the checking. Example: "2/4" sets shardIndex 2 and shardCount 4, while
    // "0/3", "5/4" or "3" are rejected with a ValidationError, which is also a ParseError and
    // gives exit status 2.
    simulate.add_option_function<std::string>(
                "--shard",
                [&o](const std::string& text) {
                    const auto shard = parseShard(text);
                    if (!shard) throw CLI::ValidationError("--shard", "K/N with 1 <= K <= N expected, \"" + text + "\" given");
                    o.shardIndex = shard->first;
                    o.shardCount = shard->second;
                },
                "Compute only the K-th of N shares of the grid's series and print\n"
                "its partial sums as one JSON object, for mirokel-cli merge")
        ->type_name("K/N");
}

// merge has no fallthrough, so top-level settings are only accepted before the word merge; after
// it only the shard files and --csv are.
void addMergeOptions(CLI::App& merge, MergeOptions& o)
{
    // A required positional option: at least one shard path has to be given, and every positional
    // argument after merge is collected into shardPaths.
    merge.add_option("shards", o.shardPaths, "The shard files of one grid, in any order")->type_name("SHARD.json")->required();
    addPath(merge, "--csv", o.csvPath, "Also write the CSV that simulate --csv writes (- is standard output)");
}

void addSnapshotOptions(CLI::App& snapshot, SnapshotOptions& o)
{
    // The default stated in the help is not set here; the field stays unset when --runs is not
    // given.
    addNumber(snapshot, "--runs", o.runs,
              "\" Processing Next Data \" commands before the view is chosen\n"
              "(default 1 for --view series, else 0; not for stats)", "K");
    // The view name is stored as given; the names listed in the help are not checked while
    // parsing.
    snapshot.add_option("--view", o.view,
                        "The view painted: alphabet (default; view mode 5 as the \"Restart\"\n"
                        "face leads to it), series (the result view), subsets (\" Select set\n"
                        "of pulses\"), params (\" View series parameters...\") or stats (the\n"
                        "simulation of simulate, then \" Show Statistical Simulation\")")
        ->type_name("VIEW");
    // The size is kept as text such as "1280x960"; it is not split into width and height here.
    snapshot.add_option("--size", o.size, "Client area in pixels (default 1280x960, at least 798x420)")
        ->type_name("WxH");
    // required() makes a missing --out a parse error, exit status 2.
    snapshot.add_option("--out", o.outPath,
                        "The picture: .bmp and .pcx as \" Save image as...\" writes them,\n"
                        ".png with the same pixels, .svg as a vector picture of the same paint")
        ->type_name("FILE")
        ->required();
    const std::string show = "The statistics view (--view stats): \" Show Statistical Simulation\" answered with";
    addNumber(snapshot, "--handling", o.handling,
              "1 restoring error, 2 detection error, 3 recognition error\n(task type 2)", "1|2|3")->group(show);
    addNumber(snapshot, "--view-case", o.viewCase, "1 componentwise, 2 summary view", "1|2")->group(show);
    addNumber(snapshot, "--bounds", o.bounds, "\"bounds incl.\" off or on (task type 2)", "0|1")->group(show);
    // The upper bound is stored as raw text, with no numeric parsing here, unlike the other
    // numbers of this group.
    snapshot.add_option_function<std::string>(
                "--upper-bound", [&o](const std::string& text) { o.upperBound = text; },
                "A fixed upper bound of the graph (\"fixed upper bound\" checked)")
        ->type_name("X")
        ->group(show);
}

// detect has no fallthrough, so its --tmin, --tmax, --task, --pulses and --proceeding after the
// subcommand fill DetectOptions. The same names before the subcommand still set the top-level
// settings.
void addDetectOptions(CLI::App& detect, DetectOptions& o)
{
    detect.add_option("--series", o.seriesPath,
                      "The series: one number per line (text, or a CSV column with an optional\n"
                      "heading), or a 16-bit mono PCM WAV")
        ->type_name("FILE")
        ->required();
    detect.add_option("--etalons", o.etalonsPath, "The etalons: one per line, comma-separated, all of one length")
        ->type_name("FILE")
        ->required();
    // Both bounds are required, so detect fails to parse without them, even though the top-level
    // --tmin and --tmax are optional.
    addNumber(detect, "--tmin", [&o](std::int64_t t) { o.tmin = t; }, "Least distance between pulse starts, samples", "T")
        ->required();
    addNumber(detect, "--tmax", [&o](std::int64_t t) { o.tmax = t; }, "Greatest distance between pulse starts", "T")
        ->required();
    // Unlike the numeric top-level --task, this one takes a string, so a task name or a task type
    // number is stored as the same text.
    detect.add_option("--task", o.task,
                      "detection (pulses of the first etalon), recognition (every pulse the\n"
                      "same etalon, which one unknown) or joint (each pulse any etalon;\n"
                      "default); or the task type 1, 2 or 4")
        ->type_name("TASK");
    addNumber(detect, "--pulses", o.pulses, "The pulse count, when known (default: unknown count)", "K");
    addNumber(detect, "--energy", [&o](std::int64_t p) { o.energy = p; },
              "Least share of an etalon's energy a pulse keeps, percent (default\n"
              "100: whole pulses; below 100 cut-off parts are admitted)", "P");
    // Parsed like --reserved: semicolons separate tuples and commas separate etalon line numbers.
    detect.add_option_function<std::string>(
              "--tuples",
              [&o](const std::string& text) {
                  o.tuples = parseListOfLists(text);
                  if (!o.tuples)
                      throw CLI::ConversionError("--tuples: \"" + text +
                                                 "\" is not a ';'-separated list of comma-separated numbers");
              },
              "Tuples of etalon line numbers: detection of the one tuple with --task\n"
              "detection, recognition among them with --task recognition")
        ->type_name("\"L1;L2;...\"");
    addNumber(detect, "--chains", [&o](std::int64_t n) { o.chains = n; }, "Ranked chains printed (default 1: the best)",
              "N");
    addNumber(detect, "--proceeding", [&o](std::int64_t k) { o.proceeding = k; },
              "Tuple phase: 1 complete (default), 2 probably shifted complete", "K");
}

} // namespace

// Splits at the first '/', so "1/2/3" fails because "2/3" is not a decimal. Spaces around either
// number are allowed: " 2 / 4 " gives {2, 4}. K must be at least 1 and at most N, and N at most
// mostShards.
std::optional<std::pair<std::int64_t, std::int64_t>> parseShard(const std::string& text)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::optional<std::int64_t> k = parseDecimal(std::string_view(text).substr(0, slash));
    const std::optional<std::int64_t> n = parseDecimal(std::string_view(text).substr(slash + 1));
    if (!k || !n || *k < 1 || *k > *n || *n > mostShards) return std::nullopt;
    return std::pair{*k, *n};
}

// Blank or all-space text gives an empty list, not a failure. Otherwise every comma-separated
// field must be a decimal: "3, 7,12" gives {3, 7, 12}, but "1,,2" and "1," fail on their empty
// field.
std::optional<NumberList> parseNumberList(const std::string& text)
{
    NumberList numbers;
    if (trimmed(text).empty()) return numbers;
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        // With no comma left, substr(0, npos) takes the whole remainder as the last field.
        const std::optional<std::int64_t> number = parseDecimal(rest.substr(0, comma));
        if (!number) return std::nullopt;
        numbers.push_back(*number);
        if (comma == std::string_view::npos) return numbers;
        rest.remove_prefix(comma + 1);
    }
}

// Each ';'-separated part goes through parseNumberList, so an empty part becomes an empty list
// instead of an error: "1,2;;3" gives {{1,2},{},{3}}, and "" gives one empty list.
std::optional<std::vector<NumberList>> parseListOfLists(const std::string& text)
{
    std::vector<NumberList> lists;
    std::string_view rest = text;
    while (true) {
        const std::size_t semicolon = rest.find(';');
        // A std::string is built because parseNumberList takes a const std::string&.
        std::optional<NumberList> list = parseNumberList(std::string(rest.substr(0, semicolon)));
        if (!list) return std::nullopt;
        lists.push_back(std::move(*list));
        if (semicolon == std::string_view::npos) return lists;
        rest.remove_prefix(semicolon + 1);
    }
}

// Builds the CLI11 app with the settings on the top level and one app per subcommand, all storing
// into outcome.commandLine, then parses. proceed is set only after a successful parse; help,
// version and errors return with exitStatus filled in instead.
ParseOutcome parseCommandLine(int argc, const char* const* argv)
{
    ParseOutcome outcome;
    CommandLine& line = outcome.commandLine;

    CLI::App app{description, "mirokel-cli"};
    // Called with no arguments, this removes the default help flag, so that the next line can bind
    // -h and --help to the help that also lists every subcommand's options.
    app.set_help_flag();
    app.set_help_all_flag("-h,--help", "Print this help (every option of every subcommand) and exit");
    // The version alone on standard output; the kernel set in use as a note on standard error.
    app.set_version_flag(
        "--version",
        [] {
            // Runs only when --version is given. The note about the kernel set goes to standard
            // error, while the returned string is what CLI11 prints as the version on standard
            // output.
            const std::string kernels = "kernels: " + std::string(kernelSetName(kernelSet())) +
                                        " (MIROKEL_KERNELS=plain|avx2|avx512|best)";
            printNote(kernels.c_str());
            return std::string("mirokel-cli ") + MIROKEL_VERSION;
        },
        "Print the version and exit; the kernel set in use goes to standard error");
    // Exactly one subcommand: none, or a second one, is a parse error (status 2). --help and
    // --version still work without one.
    app.require_subcommand(1);
    app.footer(synopsis);
    // Registered before the subcommands exist, so the setting options are known to the parent that
    // fallthrough passes unknown options to.
    addSettingOptions(app, line.settings);

    CLI::App* run = app.add_subcommand(
        "run", "Perform \" Processing Next Data \" --runs times, then \" Processing Same Data \" --same times;\n"
               "print one line of JSON (\"command\", \"index\", \"state\", \"series\", \"chains\") after each");
    // Options run does not know, such as --length, are handed to the top-level app, which lets the
    // settings follow the subcommand.
    run->fallthrough();
    addRunOptions(*run, line.run);

    CLI::App* simulate = app.add_subcommand(
        "simulate", "Perform \" Statistical Simulation \" over the grid (the \"Create Series\" dialog takes\n"
                    "--length, --tmin and --tmax when given) and print one JSON object with the error tables,\n"
                    "indexed [noise step][pulse-count point]; the summary box goes to standard error");
    simulate->fallthrough();
    addSimulateOptions(*simulate, line.simulate);

    CLI::App* merge = app.add_subcommand(
        "merge", "Sum the shard files of one grid (simulate --shard K/N, K = 1 ... N, in any order) and print\n"
                 "what one simulate of the whole grid prints (--csv included)");
    // merge gets no fallthrough, so settings after it are rejected as unknown options.
    addMergeOptions(*merge, line.merge);

    CLI::App* snapshot = app.add_subcommand(
        "snapshot", "Bring the window to a view as a user would, paint it at --size as the window does and\n"
                    "write the picture to --out (the grid options make the simulation of --view stats)");
    snapshot->fallthrough();
    // snapshot's grid options write into line.simulate, the same SimulateOptions simulate uses,
    // which is where the --view stats simulation takes its grid from.
    addGridOptions(*snapshot, line.simulate);
    addSnapshotOptions(*snapshot, line.snapshot);

    CLI::App* detect = app.add_subcommand(
        "detect", "Run the search the routine table chooses for --task (and --tuples) on the series of\n"
                  "--series with the etalons of --etalons, known count with --pulses, unknown without;\n"
                  "print one JSON object with the detected pulses, their measure and the run record");
    addDetectOptions(*detect, line.detect);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 signals help and version requests as ParseErrors with exit code 0. app.exit prints
        // the help or version text and returns that 0.
        if (error.get_exit_code() == 0) {
            outcome.exitStatus = app.exit(error); // help or version, on standard output
            return outcome;
        }
        // Any other parse error, such as an unknown option, a malformed number or a missing
        // required option, is reported on one line, followed by usageLine, with exit status 2.
        std::fprintf(stderr, "mirokel-cli: %s\n%s\n", error.what(), usageLine);
        outcome.exitStatus = 2;
        return outcome;
    }

    // require_subcommand(1) leaves exactly one of these checks true, so the order of the ifs does
    // not matter.
    if (run->parsed()) line.subcommand = Subcommand::run;
    if (simulate->parsed()) line.subcommand = Subcommand::simulate;
    if (merge->parsed()) line.subcommand = Subcommand::merge;
    if (snapshot->parsed()) line.subcommand = Subcommand::snapshot;
    if (detect->parsed()) line.subcommand = Subcommand::detect;
    outcome.proceed = true;
    return outcome;
}

} // namespace mirokel::cli
