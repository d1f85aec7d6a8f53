// Runs the built mirokel-cli as a script would and checks what it prints and how it
// exits: the JSON lines of `run`, the tables and CSV of `simulate`, the refusals and the
// usage errors.
#include "fixed_time.h"
#include "scratch_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Result of one child run: the exit code as the program returned it, or -1 when the shell could
// not be started or the child did not exit normally (killed by a signal), plus everything it wrote
// to each stream.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps the argument in single quotes for the shell; each single quote inside becomes '\'' (close,
// escaped quote, reopen), so "it's" turns into 'it'\''s' and spaces, semicolons and other shell
// characters reach the program literally.
std::string quoted(const std::string& arg)
{
    std::string text = "'";
    for (const char c : arg) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

using mirokel::test::readFile;

// Every caller removes the returned directory with fs::remove_all once it has read what it needs.
fs::path scratchDirectory() { return mirokel::test::scratchDirectory("mirokel_cli"); }

// Runs mirokel-cli with `args`; stdout and stderr captured apart. `launcher` goes before
// the program (a `timeout` that interrupts it, say).
Outcome runCli(const std::vector<std::string>& args, const std::string& launcher = "")
{
    // The two output files live in a scratch directory that is removed before returning, so each
    // call leaves nothing behind and only the captured text survives.
    const fs::path dir = scratchDirectory();
    // The launcher is pasted in unquoted, so it can be an environment assignment such as
    // "MIROKEL_KERNELS=plain " or a wrapper command; it must end in a space to stay apart from the
    // program path.
    std::string command = launcher + quoted(MIROKEL_CLI_PATH);
    for (const std::string& arg : args) command.append(" ").append(quoted(arg));
    command.append(" >").append(quoted((dir / "out").string()));
    // Standard input comes from /dev/null so a program that tries to read input sees end of file
    // at once instead of waiting on the test's terminal.
    command.append(" 2>").append(quoted((dir / "err").string())).append(" </dev/null");
    const int raw = std::system(command.c_str());
    Outcome outcome;
    // WEXITSTATUS is read only when the child exited normally; a signal death or a failed
    // std::system reports -1, which no test expects.
    outcome.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = readFile(dir / "out");
    outcome.err = readFile(dir / "err");
    fs::remove_all(dir);
    return outcome;
}

// Splits on whitespace only, so an empty argument or one holding a space cannot be written this
// way; such argument lists are written as brace lists instead.
std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The left list is taken by value and extended, which lets tests chain argument lists, as in
// {"run"} + options + split("--threads 2").
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each line of output must be a complete JSON document; json::parse throws on anything else, which
// fails the calling test as an error.
std::vector<json> jsonLines(const std::string& text)
{
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

// Used as the message of failed status checks, so a failure shows what the program wrote on
// standard error.
std::string describe(const Outcome& o) { return "status " + std::to_string(o.status) + ", stderr:\n" + o.err; }

// Every array of a line has the length its count gives, and the per-pulse fields are
// the ones named (starts within their admissible range, kept samples within the pulse).
void expectConsistent(const json& line)
{
    // at() throws when a key is absent, so a missing field fails here rather than reading as null.
    const json& s = line.at("series");
    ASSERT_TRUE(s.is_object());
    // Six per-pulse arrays are all sized by impulseQuantity.
    const auto p = s.at("impulseQuantity").get<std::size_t>();
    for (const char* key :
         {"positions", "etalonNumbers", "firstSamples", "lastSamples", "minPositions", "maxPositions"})
        EXPECT_EQ(s.at(key).size(), p) << key;
    for (std::size_t i = 0; i < p; ++i) {
        // The unchecked s[...] lookups below are reached only after the at() loop above has
        // confirmed those keys exist.
        const json& position = s["positions"].at(i);
        EXPECT_LE(s["minPositions"].at(i), position);
        EXPECT_LE(position, s["maxPositions"].at(i));
        EXPECT_LE(0, s["firstSamples"].at(i));
        EXPECT_LE(s["firstSamples"].at(i), s["lastSamples"].at(i));
        // Sample indices are zero-based within one pulse, so the last kept sample must be below
        // impulseSize.
        EXPECT_LT(s["lastSamples"].at(i), s["impulseSize"]);
    }
    const auto n = s.at("seriesSize").get<std::size_t>();
    EXPECT_EQ(s.at("pureData").size(), n);
    EXPECT_EQ(s.at("noisyData").size(), n);
    // Detected pulses have their own count, independent of the built one, and their own four
    // arrays.
    const auto d = s.at("detPulses").get<std::size_t>();
    for (const char* key : {"detPositions", "detEtalonNumbers", "detFirstSamples", "detLastSamples"})
        EXPECT_EQ(s.at(key).size(), d) << key;
    const auto t = s.at("detTuples").get<std::size_t>();
    EXPECT_EQ(s.at("tupleFirst").size(), t);
    EXPECT_EQ(s.at("tupleLast").size(), t);
    // The shown subset is capped at maxPulses: a selectedSubsetSize of 7 with maxPulses 5 must
    // give an array of 5.
    EXPECT_EQ(s.at("selectedSubset").size(),
              std::min(s.at("selectedSubsetSize").get<std::size_t>(), s.at("maxPulses").get<std::size_t>()));
    EXPECT_EQ(s.at("subsets").size(), s.at("subsetsCount").get<std::size_t>());

    const json& c = line.at("chains");
    ASSERT_TRUE(c.is_object());
    // Each chain candidate is one entry of chains.chains; their number may not exceed maxSize.
    const auto pretenders = c.at("pretenders").get<std::size_t>();
    EXPECT_LE(pretenders, c.at("maxSize").get<std::size_t>());
    ASSERT_EQ(c.at("chains").size(), pretenders);
    for (const json& chain : c["chains"]) {
        const auto size = chain.at("size").get<std::size_t>();
        // Every chain's four arrays share its own size, which is bounded by the chain block's
        // maxPulses.
        EXPECT_LE(size, c.at("maxPulses").get<std::size_t>());
        for (const char* key : {"etalons", "positions", "cutStart", "cutEnd"})
            EXPECT_EQ(chain.at(key).size(), size) << key;
    }
}

// Option sets covering every processing mode and both series classes.
const std::vector<std::string> runOptionSets[] = {
    {},                                                                  // start-up: tuple recognition, no subsets
    split("--series-type 1 --task 2"),                                   // recognition
    split("--series-type 4 --task 4 --noise 35"),                        // joint detection, unfixed count
    split("--series-type 8 --lost 25 --task 1 --selected 5"),            // detection of cut-off pulses
    split("--series-type 2 --task 64 --length 600"),                     // series processing
    split("--task 1 --subset 2,5,7"),                                    // tuple detection
    {"--subset", "2,5", "--reserved", "2,5;3,4,1", "--current", "1"},    // tuple recognition
    {"--series-type", "40", "--subset", "4,6", "--reserved", "4,6;1,2"}, // tuple recognition, unfixed count
};

TEST(CliRun, FirstLineShowsTheStartUpState)
{
    // With no options, run prints exactly one line: the first "next" step.
    const Outcome o = runCli({"run"});
    ASSERT_EQ(o.status, 0) << describe(o);
    const std::vector<json> lines = jsonLines(o.out);
    ASSERT_EQ(lines.size(), 1u);
    const json& line = lines[0];
    EXPECT_EQ(line["command"], "next");
    EXPECT_EQ(line["index"], 0);
    json requiredList = json::array();
    // The start-up required list is every etalon from 1 to 20 in order.
    for (int k = 1; k <= 20; ++k) requiredList.push_back(k);
    const json state = {{"taskType", 2},        {"seriesType", 36},      {"processingMode", 40},
                        {"viewMode", 6},        {"resultKind", 1},       {"impulseQuantity", 18},
                        {"seriesLength", 1200}, {"noiseLevel", 20},      {"lostDataLevel", 0},
                        {"makeEnergyLevel", 100}, {"procEnergyLevel", 100}, {"requiredList", requiredList}};
    EXPECT_EQ(line["state"], state);
    const json& series = line["series"];
    const std::pair<const char*, int> startUpSeries[] = {{"seriesSize", 1200}, {"tmin", 40},     {"tmax", 181},
                                                         {"impulseSize", 20},  {"impulseQuantity", 18},
                                                         {"minPulses", 6},     {"maxPulses", 30}, {"noiseLevel", 20},
                                                         {"amplitude", 128}};
    // Structured bindings give each key and its expected number; the key is streamed on failure to
    // name the field.
    for (const auto& [key, value] : startUpSeries) EXPECT_EQ(series.at(key), value) << key;
    EXPECT_EQ(line["chains"]["seriesType"], 36);
    EXPECT_EQ(line["chains"]["processingMode"], 40);
    EXPECT_EQ(line["chains"]["seriesName"], "known number of whole pulses tuples");
    // Samples are signed 16-bit values.
    const std::vector<int> pure = series["pureData"].get<std::vector<int>>();
    // Both a negative and a positive sample must appear, so the data cannot be stored as unsigned
    // or shifted values.
    EXPECT_LT(*std::min_element(pure.begin(), pure.end()), 0);
    EXPECT_GT(*std::max_element(pure.begin(), pure.end()), 0);
}

TEST(CliRun, EveryLineHasArraysOfTheLengthsItsCountsGive)
{
    for (const std::vector<std::string>& options : runOptionSets) {
        SCOPED_TRACE(testing::PrintToString(options));
        // --runs 2 makes two "next" lines indexed 0 and 1, then --same 1 adds one "same" line
        // indexed 0, hence three lines in that order.
        const Outcome o = runCli(std::vector<std::string>{"run", "--runs", "2", "--same", "1"} + options);
        ASSERT_EQ(o.status, 0) << describe(o);
        const std::vector<json> lines = jsonLines(o.out);
        ASSERT_EQ(lines.size(), 3u);
        const std::pair<const char*, int> order[] = {{"next", 0}, {"next", 1}, {"same", 0}};
        for (std::size_t k = 0; k < lines.size(); ++k) {
            EXPECT_EQ(lines[k]["command"], order[k].first);
            EXPECT_EQ(lines[k]["index"], order[k].second);
            expectConsistent(lines[k]);
        }
    }
}

TEST(CliRun, SameOptionsPrintTheSameLines)
{
    for (const std::vector<std::string>& options : runOptionSets) {
        SCOPED_TRACE(testing::PrintToString(options));
        // Two separate processes with identical arguments must agree byte for byte on both
        // streams, so nothing may depend on the clock, process id or other run-to-run state.
        const std::vector<std::string> args = std::vector<std::string>{"run", "--runs", "2"} + options;
        const Outcome first = runCli(args);
        const Outcome second = runCli(args);
        ASSERT_EQ(first.status, 0) << describe(first);
        EXPECT_EQ(first.out, second.out);
        EXPECT_EQ(first.err, second.err);
    }
}

TEST(CliRun, SameDataGivesTheSameChainsAndNextDataNewOnes)
{
    const std::vector<std::string> processed[] = {split("--series-type 1 --task 2"),
                                                  split("--series-type 4 --task 4"),
                                                  {"--subset", "2,5", "--reserved", "2,5;3,4,1"}};
    for (const std::vector<std::string>& options : processed) {
        SCOPED_TRACE(testing::PrintToString(options));
        // Two "next" lines then two "same" lines: four in all.
        const Outcome o = runCli(std::vector<std::string>{"run", "--runs", "2", "--same", "2"} + options);
        ASSERT_EQ(o.status, 0) << describe(o);
        const std::vector<json> lines = jsonLines(o.out);
        ASSERT_EQ(lines.size(), 4u);
        // Chains must exist on the second line, or the inequality and equality checks on chains
        // below would hold trivially.
        ASSERT_GT(lines[1]["chains"]["pretenders"], 0);
        // A "next" step builds fresh noisy data, so the first two lines differ in data and in the
        // chains found.
        EXPECT_NE(lines[0]["series"]["noisyData"], lines[1]["series"]["noisyData"]);
        EXPECT_NE(lines[0]["chains"]["chains"], lines[1]["chains"]["chains"]);
        for (std::size_t k = 2; k < 4; ++k) {
            EXPECT_EQ(lines[k]["chains"], lines[1]["chains"]);
            EXPECT_EQ(lines[k]["series"], lines[1]["series"]);
        }
    }
}

TEST(CliRun, SettingsReachTheStateAndTheSeries)
{
    struct Case {
        const char* description;
        std::vector<std::string> options;
        // Keys are JSON pointers such as "/state/seriesLength", resolved with json::json_pointer
        // against the single output line.
        std::vector<std::pair<const char*, json>> expected; // JSON pointer → value in the first line
    };
    // Start-up length 1200 gives bounds 6 and 30 with quantity 18; length 600 halves the bounds to
    // 3 and 15, and the quantity is their midpoint, 9. A lost level of 25 leaves both energy
    // levels at 100 - 25 = 75.
    const Case cases[] = {
        {"length derives bounds and midpoint", split("--length 600"),
         {{"/state/seriesLength", 600},
          {"/series/minPulses", 3},
          {"/series/maxPulses", 15},
          {"/state/impulseQuantity", 9}}},
        {"pulses after length", split("--length 600 --pulses 12"), {{"/state/impulseQuantity", 12}}},
        {"etalons in use, exactly", split("--series-type 1 --etalons 7,3"),
         {{"/state/requiredList", json::array({3, 7})}, {"/state/processingMode", 2}}},
        {"detection keeps the selected etalon", split("--series-type 1 --selected 5 --task 1"),
         {{"/state/requiredList", json::array({5})}, {"/state/taskType", 1}, {"/state/processingMode", 1}}},
        {"lost data and energies", split("--series-type 8 --lost 25"),
         {{"/state/seriesType", 8}, {"/state/lostDataLevel", 25}, {"/state/makeEnergyLevel", 75},
          {"/state/procEnergyLevel", 75}, {"/chains/makeEnergy", 75}}},
        {"settings apply in their order, not as typed", split("--lost 50 --series-type 1"),
         {{"/state/seriesType", 1}, {"/state/lostDataLevel", 50}, {"/state/makeEnergyLevel", 50}}},
        {"noise and intervals", split("--noise 35 --tmin 30 --tmax 100"),
         {{"/state/noiseLevel", 35}, {"/series/noiseLevel", 35}, {"/series/tmin", 30}, {"/series/tmax", 100}}},
        {"series processing", split("--series-type 4 --task 64"),
         {{"/state/taskType", 64}, {"/state/processingMode", 64}}},
        {"tuple detection with a subset", split("--task 1 --subset 2,5,7 --employment 2"),
         {{"/state/processingMode", 36}, {"/series/selectedSubset", {2, 5, 7}}, {"/series/subsetEmployment", 2}}},
        {"reserved subsets, the first current", {"--subset", "2,5", "--reserved", "2,5;3,4,1", "--current", "1"},
         {{"/series/subsetsCount", 2}, {"/series/subsets", {{2, 5}, {3, 4, 1}}}, {"/series/selectedSubset", {2, 5}}}},
        {"reserved subsets, the last current", {"--subset", "2,5", "--reserved", "2,5;3,4,1"},
         {{"/series/selectedSubset", {3, 4, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const Outcome o = runCli(std::vector<std::string>{"run"} + c.options);
        ASSERT_EQ(o.status, 0) << describe(o);
        const std::vector<json> lines = jsonLines(o.out);
        ASSERT_EQ(lines.size(), 1u);
        for (const auto& [pointer, value] : c.expected)
            EXPECT_EQ(lines[0].at(json::json_pointer(pointer)), value) << pointer;
    }
    // A setting before the subcommand is the same setting.
    EXPECT_EQ(runCli({"--noise", "50", "run"}).out, runCli({"run", "--noise", "50"}).out);
}

// Recognition of a series built with Tmin 40, processed with Tmin 71: no chain, so no
// pulse is claimed and no position is shown.
TEST(CliRun, RecognitionWithoutAChainDetectsNoPulse)
{
    // --runs 0 with --same 2; the loop checks whichever lines appear rather than their count.
    const Outcome o = runCli(split("run --series-type 2 --task 2 --tmin 71 --runs 0 --same 2"));
    ASSERT_EQ(o.status, 0) << describe(o);
    for (const json& line : jsonLines(o.out)) {
        // With a Tmin above the one used for building, nothing is recognised, so the detected
        // count and position list must both be empty.
        EXPECT_EQ(line["series"]["detPulses"], 0);
        EXPECT_TRUE(line["series"]["detPositions"].empty());
    }
}

TEST(CliErrors, RefusedValuesExitWith2AndTheMessageBeforeAnyOutput)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each message is matched as a substring of standard error, so only the distinctive part of
    // the text is listed.
    const Case cases[] = {
        {split("run --tmin 0"), "Tmin must be at least 1"},
        {split("run --tmax 10 --tmin 5"), "pulse length"},
        {split("run --tmin 70000"), "Tmin (70000)"},
        {split("run --length 40000"), "series length (40000)"},
        {split("run --series-type 1 --task 1 --length 20"), "No pulse count fits a series of 20 samples"},
        {split("run --length 59"), "No pulse count fits a series of 59 samples"},
        {split("simulate --length 59"), "No pulse count fits a series of 59 samples"},
        {split("run --noise 20000"), "noise level (20000)"},
        {split("run --series-type 3"), "series type (3)"},
        {split("run --task 3"), "task type (3)"},
        {split("run --selected 21"), "etalon number (21)"},
        {split("run --etalons 0,1"), "etalon number (0)"},
        {{"run", "--etalons", ""}, "0 given"},
        {split("run --lost 101"), "lost-data level (101)"},
        {split("run --employment 6"), "subset employment (6)"},
        {split("run --init-position 0"), "init position"},
        {split("run --subset 1,2,3,4,5,6,7,8,9,10,11"), "11 given"},
        {{"run", "--reserved", "1;2;3;4;5;6;7;8;9;10;11"}, "reserved subsets"},
        {{"run", "--reserved", "1;2", "--current", "3"}, "current reserved subset (3)"},
        {split("run --runs -1"), "--runs (-1)"},
        {split("simulate --noise-steps 1"), "at least 2 noise steps"},
        {split("simulate --repeats 0"), "repeats must be at least 1"},
        {split("simulate --repeats 70000"), "--repeats (70000)"},
        {split("simulate --min-pulses 2"), "pulse counts"},
        {split("simulate --noise-initial 10000 --noise-increment 1000"), "noise levels"},
        {split("simulate --threads 0"), "--threads (0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome o = runCli(c.args);
        // Refused values share exit code 2 with usage errors, but print nothing on standard output
        // and no usage text; the "Usage" check keeps the two kinds of failure apart.
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("Usage"), std::string::npos) << o.err;
    }
}

TEST(CliErrors, UsageErrorsExitWith2AndAUsageLine)
{
    // Options of one subcommand given to the other are usage errors, not silently ignored
    // settings.
    const std::vector<std::string> cases[] = {
        {},                                // no subcommand
        split("run --bogus"),              // unknown option
        split("run --tmin abc"),           // malformed number
        split("run --tmin 40x"),           // trailing garbage
        split("run --etalons 1,,2"),       // malformed list
        {"run", "--reserved", "1;x"},      // malformed list of lists
        split("run --min-pulses 3"),       // a grid option is not for run
        split("simulate --runs 2"),        // nor --runs for simulate
        split("run extra"),                // no positional arguments
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome o = runCli(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        // Unlike a refused value, a usage error must print the usage line on standard error.
        EXPECT_NE(o.err.find("Usage: mirokel-cli"), std::string::npos) << o.err;
    }
}

TEST(CliHelp, HelpDocumentsEveryOptionAndVersion)
{
    const Outcome help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    // Each name is searched as a substring of the help text on standard output.
    for (const char* option :
         {"--series-type", "--selected", "--task", "--etalons", "--tmin", "--tmax", "--length", "--pulses", "--noise",
          "--lost", "--employment", "--init-position", "--proceeding", "--subset", "--reserved", "--current", "--runs",
          "--same", "--min-pulses", "--max-pulses", "--pulses-increment", "--noise-initial", "--noise-steps",
          "--noise-increment", "--repeats", "--csv", "--threads", "--shard", "merge", "--version", "snapshot", "--view", "--size", "--out",
          "--handling", "--view-case", "--bounds", "--upper-bound"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    const Outcome version = runCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 tests that the version output starts with the program name and a
    // space.
    EXPECT_EQ(version.out.rfind("mirokel-cli ", 0), 0u) << version.out;
}

// Pulse counts 4, 5 and 6 at noise levels 60 and 120, each point repeated twice: a 2 by 3 grid
// small enough to run quickly.
const std::vector<std::string> tinyGrid =
    split("--length 600 --min-pulses 4 --max-pulses 6 --noise-steps 2 --noise-initial 60 --noise-increment 60 "
          "--repeats 2");

// Index 1 (series type 4, task 4) is the mode the CSV tests use whenever a run has to complete.
const std::vector<std::string> simulatedModes[] = {
    split("--series-type 1 --task 2"),
    split("--series-type 4 --task 4"),
    {"--subset", "2,5", "--reserved", "2,5;3,4,1"},
};

json simulate(const std::vector<std::string>& args)
{
    // EXPECT rather than ASSERT, because a helper that returns a value cannot use fatal
    // assertions; callers check that the result is an object.
    const Outcome o = runCli(std::vector<std::string>{"simulate"} + args);
    EXPECT_EQ(o.status, 0) << describe(o);
    // The simulation prints its parameter summary on standard error, so its presence shows the run
    // actually started.
    EXPECT_NE(o.err.find("[getPulseEstAsRepeats] Create series parameters:"), std::string::npos) << o.err;
    const std::vector<json> lines = jsonLines(o.out);
    EXPECT_EQ(lines.size(), 1u);
    // A null JSON value comes back when nothing parsed, so callers' is_object checks fail clearly
    // instead of indexing an empty vector.
    return lines.empty() ? json() : lines[0];
}

void expectTable(const json& table, std::size_t rows, std::size_t columns)
{
    // ASSERT in a void helper returns from the helper only, skipping the row checks when the row
    // count is already wrong.
    ASSERT_EQ(table.size(), rows);
    for (const json& row : table) EXPECT_EQ(row.size(), columns);
}

TEST(CliSimulate, TablesHaveTheGridsShapeAndDoNotDependOnThreads)
{
    for (const std::vector<std::string>& mode : simulatedModes) {
        SCOPED_TRACE(testing::PrintToString(mode));
        json one = simulate(tinyGrid + mode + split("--threads 1"));
        json two = simulate(tinyGrid + mode + split("--threads 2"));
        ASSERT_TRUE(one.is_object());
        // The grid's axes as derived from tinyGrid: three pulse counts, then two noise levels
        // starting at 60 in steps of 60.
        EXPECT_EQ(one["pulseValues"], json({4, 5, 6}));
        EXPECT_EQ(one["noiseLevels"], json({60, 120}));
        // Each error table has one row per noise level and one column per pulse count.
        for (const char* table : {"errors", "detErrors", "recErrors"}) expectTable(one[table], 2, 3);
        EXPECT_EQ(one["repeats"], 2);
        EXPECT_EQ(one["state"]["seriesLength"], 600);
        // simulate reports result kind 2, while the start-up state of run reports 1.
        EXPECT_EQ(one["state"]["resultKind"], 2);
        EXPECT_EQ(one["seriesType"], one["state"]["seriesType"]);
        EXPECT_EQ(one["processingMode"], one["state"]["processingMode"]);
        EXPECT_TRUE(one["elapsedSeconds"].is_number());
        // Elapsed time differs from run to run, so it is dropped before comparing the one-thread
        // and two-thread results.
        one.erase("elapsedSeconds");
        two.erase("elapsedSeconds");
        EXPECT_EQ(one, two);
    }
}

// Every kernel set gives the same numbers: simulate prints the same JSON with each, and
// --version names the set in use on standard error.
TEST(CliSimulate, EveryKernelSetPrintsTheSameJson)
{
    // The launcher prefix sets MIROKEL_KERNELS for the child process only; every value must be
    // accepted and --version must report a kernel set on standard error.
    for (const std::string kernels : {"plain", "avx2", "avx512", "best"}) {
        const Outcome version = runCli({"--version"}, "MIROKEL_KERNELS=" + kernels + " ");
        EXPECT_EQ(version.status, 0);
        EXPECT_NE(version.err.find("kernels: "), std::string::npos) << version.err;
    }
    EXPECT_NE(runCli({"--version"}, "MIROKEL_KERNELS=plain ").err.find("kernels: plain"), std::string::npos);
    // Cut-off pulses, so that the search of the best part of every etalon runs too.
    std::vector<std::vector<std::string>> modes(std::begin(simulatedModes), std::end(simulatedModes));
    // A lost-data mode is added so that the cut-off pulse search runs under each kernel set as
    // well.
    modes.push_back(split("--series-type 8 --task 4 --lost 25"));
    for (const std::vector<std::string>& mode : modes) {
        SCOPED_TRACE(testing::PrintToString(mode));
        const auto simulateWith = [&](const std::string& kernels) {
            // Two threads on every set, so only the kernel choice differs between the compared
            // runs.
            const Outcome o = runCli(std::vector<std::string>{"simulate"} + tinyGrid + mode + split("--threads 2"),
                                     "MIROKEL_KERNELS=" + kernels + " ");
            EXPECT_EQ(o.status, 0) << describe(o);
            const std::vector<json> lines = jsonLines(o.out);
            if (lines.size() != 1) return json();
            json result = lines[0];
            result.erase("elapsedSeconds");
            return result;
        };
        const json plain = simulateWith("plain");
        ASSERT_TRUE(plain.is_object());
        EXPECT_EQ(simulateWith("avx2"), plain);
        EXPECT_EQ(simulateWith("avx512"), plain);
        EXPECT_EQ(simulateWith("best"), plain);
    }
}

TEST(CliSimulate, CsvHoldsOneRowPerNoiseLevelAndPulseCount)
{
    const fs::path dir = scratchDirectory();
    const fs::path csv = dir / "errors.csv";
    const json result = simulate(tinyGrid + simulatedModes[1] + std::vector<std::string>{"--csv", csv.string()});
    std::ifstream in(csv);
    std::vector<std::string> rows, comments;
    // Lines beginning with "# " are the run record and go to comments; every other line is a table
    // row.
    for (std::string row; std::getline(in, row);) (row.rfind("# ", 0) == 0 ? comments : rows).push_back(row);
    // The record of the run comes first, as "# key: value" lines: the same as the JSON's.
    ASSERT_FALSE(comments.empty());
    // The record starts with the program line and ends with the finish line, both matching the
    // JSON's run block.
    EXPECT_EQ(comments.front(), "# program: " + result["run"]["program"].get<std::string>());
    EXPECT_EQ(comments.back(), "# finished: " + result["run"]["finished"].get<std::string>());
    // dump() renders each setting as JSON, which is how the CSV record is expected to write its
    // values.
    for (const char* setting : {"seriesType", "tmin", "tmax", "noiseSteps", "repeats"})
        EXPECT_NE(std::find(comments.begin(), comments.end(),
                            std::string("# settings.") + setting + ": " + result["run"]["settings"][setting].dump()),
                  comments.end())
            << setting;
    // One header row, then one row for each of the 2 noise levels times 3 pulse counts: 7 rows.
    ASSERT_EQ(rows.size(), 1u + 2 * 3);
    EXPECT_EQ(rows[0], "noise_level,pulses,restoring_error,detection_error,recognition_errors");
    std::size_t next = 1;
    for (std::size_t level = 0; level < 2; ++level) {
        for (std::size_t point = 0; point < 3; ++point) {
            std::ostringstream expected;
            // Streaming a json writes its JSON text, so each expected field has the same number
            // formatting as the JSON output.
            expected << result["noiseLevels"][level] << ',' << result["pulseValues"][point] << ','
                     << result["errors"][level][point] << ',' << result["detErrors"][level][point] << ','
                     << result["recErrors"][level][point];
            EXPECT_EQ(rows[next++], expected.str());
        }
    }
    fs::remove_all(dir);
}



// The grid split into 1, 2 and 7 shards (each on its own number of threads), merged in
// any order: exactly what one simulate prints, the CSV and the run's record included.
TEST(CliShards, ShardsMergeIntoTheWholeRun)
{
    // Held for the whole test, so the whole run and every shard report the same start and finish
    // time and can be compared exactly.
    const mirokel::test::FixedTime fixed("1765000000");
    const std::vector<std::string> grid =
        split("--series-type 36 --task 2 --subset 2,5,3 --reserved 2,5,3;3,4,1 --employment 3") + tinyGrid;
    const fs::path dir = scratchDirectory();
    json whole = simulate(grid + std::vector<std::string>{"--csv", (dir / "whole.csv").string()});
    EXPECT_EQ(whole["elapsedSeconds"], 0.0) << "with a fixed time, no time passes";
    EXPECT_EQ(whole["run"]["started"], "2025-12-06T05:46:40Z");
    EXPECT_EQ(whole["run"]["finished"], "2025-12-06T05:46:40Z");
    whole.erase("elapsedSeconds");
    for (const int count : {1, 2, 7}) {
        SCOPED_TRACE(count);
        std::vector<std::string> files;
        // Shards are produced from last to first and merged in that order, so merging must not
        // depend on file order; threads cycle through k % 3 + 1, giving 2, 1, 3, 2, 1, 3, 2 for
        // the seven shards.
        for (int k = count; k >= 1; --k) { // in reverse order
            const Outcome o = runCli(std::vector<std::string>{"simulate", "--shard",
                                                              std::to_string(k) + "/" + std::to_string(count),
                                                              "--threads", std::to_string(k % 3 + 1)} +
                                     grid);
            ASSERT_EQ(o.status, 0) << describe(o);
            files.push_back((dir / ("shard" + std::to_string(k) + ".json")).string());
            // The shard's JSON output is stored as a file, since merge reads shards from files.
            std::ofstream(files.back()) << o.out;
        }
        const fs::path csv = dir / ("merged" + std::to_string(count) + ".csv");
        const Outcome merged = runCli(std::vector<std::string>{"merge", "--csv", csv.string()} + files);
        ASSERT_EQ(merged.status, 0) << describe(merged);
        const std::vector<json> lines = jsonLines(merged.out);
        ASSERT_EQ(lines.size(), 1u);
        json result = lines[0];
        // Merge reports its own elapsed time, so only its type is checked before it is dropped.
        EXPECT_TRUE(result["elapsedSeconds"].is_number());
        result.erase("elapsedSeconds");
        EXPECT_EQ(result, whole);
        // The merged CSV must equal the one written by the single whole run, record lines
        // included.
        EXPECT_EQ(readFile(csv), readFile(dir / "whole.csv"));
    }
    // Shards run at other times: the merged record runs from the earliest start to the
    // latest end.
    std::vector<std::string> files;
    for (const char* share : {"2/2", "1/2"}) {
        // Shard 1/2 is run at a later fixed time than shard 2/2, so the earliest start and the
        // latest end come from different shards.
        const mirokel::test::FixedTime at(share[0] == '1' ? "1765000100" : "1765000000");
        files.push_back((dir / (std::string("at") + share[0] + ".json")).string());
        std::ofstream(files.back()) << runCli(std::vector<std::string>{"simulate", "--shard", share} + grid).out;
    }
    // json::parse throws if merge prints anything other than a single JSON document.
    const json merged = json::parse(runCli(std::vector<std::string>{"merge"} + files).out);
    EXPECT_EQ(merged["run"]["started"], "2025-12-06T05:46:40Z");
    EXPECT_EQ(merged["run"]["finished"], "2025-12-06T05:48:20Z");
    fs::remove_all(dir);
}

TEST(CliShards, MergeRefusesMissingRepeatedAndForeignShards)
{
    const fs::path dir = scratchDirectory();
    // Writes one shard's output into dir under `name` and returns its path; every shard uses
    // tinyGrid with task 1, and `more` adds the series type.
    const auto shard = [&](const std::string& name, const std::string& share, const std::vector<std::string>& more) {
        const Outcome o = runCli(std::vector<std::string>{"simulate", "--shard", share} + tinyGrid + more +
                                 split("--task 1"));
        EXPECT_EQ(o.status, 0) << describe(o);
        std::ofstream(dir / name) << o.out;
        return (dir / name).string();
    };
    const std::string one = shard("1.json", "1/2", split("--series-type 4"));
    const std::string two = shard("2.json", "2/2", split("--series-type 4"));
    // A different series type makes this a shard of another grid even though its share, 2/2, fits
    // the others.
    const std::string other = shard("other.json", "2/2", split("--series-type 1"));
    std::ofstream(dir / "text.json") << "not json";
    struct Case {
        std::vector<std::string> files;
        const char* message;
    };
    const Case cases[] = {
        {{one}, "shard 2 of 2 is missing"},
        {{one, two, one}, "shard 1 is given twice"},
        {{one, other}, "is a shard of another grid"},
        {{one, (dir / "text.json").string()}, "is not a shard file"},
        {{one, (dir / "absent.json").string()}, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome o = runCli(std::vector<std::string>{"merge"} + c.files);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    }
    // Out-of-range indices, a missing count, non-numbers and a zero count are each refused and
    // named as --shard.
    for (const std::string share : {"0/2", "3/2", "1", "a/b", "1/0"}) {
        const Outcome o = runCli({"simulate", "--shard", share});
        EXPECT_EQ(o.status, 2) << share;
        EXPECT_NE(o.err.find("--shard"), std::string::npos) << o.err;
    }
    // A shard run may not write a CSV; only merge writes it.
    const Outcome csv = runCli(split("simulate --shard 1/2 --csv x.csv"));
    EXPECT_EQ(csv.status, 2);
    EXPECT_NE(csv.err.find("--csv is written by mirokel-cli merge"), std::string::npos) << csv.err;
    fs::remove_all(dir);
}

// A --csv path of each kind before a run: nothing there, a file of the user's, a link to
// one. Returns the path to pass.
fs::path prepareCsvPath(const fs::path& dir, const std::string& kind)
{
    const fs::path target = dir / "mine.csv";
    if (kind != "new") std::ofstream(target) << "keep\n";
    if (kind == "link") {
        fs::create_symlink("mine.csv", dir / "link.csv");
        return dir / "link.csv";
    }
    return target;
}

// Tuple recognition without a composed subset stops with its message: the path is left
// exactly as it was. A completed run replaces the file (a link's target, the link kept).
TEST(CliSimulate, CsvPathChangesOnlyWhenTheRunCompletes)
{
    const std::string header = "noise_level,pulses,restoring_error,detection_error,recognition_errors\n";
    for (const std::string kind : {"new", "file", "link"}) {
        SCOPED_TRACE(kind);
        const fs::path dir = scratchDirectory();
        const fs::path csv = prepareCsvPath(dir, kind);
        // Without a mode option the default is tuple recognition with no composed subset, so this
        // run stops with exit code 1 before writing any CSV.
        const Outcome failed = runCli(std::vector<std::string>{"simulate", "--csv", csv.string()} + tinyGrid);
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.out, "");
        EXPECT_NE(failed.err.find("the simulation did not complete"), std::string::npos) << failed.err;
        // A path that was empty stays empty, and a file of the user's keeps its contents.
        EXPECT_EQ(fs::exists(dir / "mine.csv"), kind != "new");
        if (kind != "new") {
            EXPECT_EQ(readFile(dir / "mine.csv"), "keep\n");
        }
        EXPECT_EQ(fs::is_symlink(csv), kind == "link");

        simulate(tinyGrid + simulatedModes[1] + std::vector<std::string>{"--csv", csv.string()});
        // The header follows a newline because the "# " record lines come before it.
        EXPECT_NE(readFile(dir / "mine.csv").find("\n" + header), std::string::npos);
        EXPECT_EQ(fs::is_symlink(csv), kind == "link");
        // A link leaves two entries (the link and its target); otherwise only the CSV itself
        // remains, so no temporary file may be left.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), kind == "link" ? 2 : 1)
            << "no temporary file is left behind";
        fs::remove_all(dir);
    }
}

TEST(CliSimulate, CsvToAStreamFollowsTheJsonAndADeviceStaysADevice)
{
    const Outcome o = runCli(std::vector<std::string>{"simulate", "--csv", "/dev/stdout"} + tinyGrid +
                             simulatedModes[1]);
    EXPECT_EQ(o.status, 0) << describe(o);
    // With the CSV sent to standard output, the JSON line must come first and the CSV record must
    // start on the next line.
    const std::size_t csvStart = o.out.find("\n# program: ");
    const std::size_t tableStart = o.out.find("\nnoise_level,pulses,");
    ASSERT_NE(csvStart, std::string::npos) << o.out;
    ASSERT_NE(tableStart, std::string::npos) << o.out;
    EXPECT_EQ(jsonLines(o.out.substr(0, csvStart + 1)).size(), 1u);
    // From the header onward there must be exactly the header plus 2 times 3 rows, each ending in
    // a newline.
    EXPECT_EQ(std::count(o.out.begin() + static_cast<std::ptrdiff_t>(tableStart + 1), o.out.end(), '\n'), 1 + 2 * 3);

    for (const bool completes : {false, true}) {
        const Outcome n = runCli(std::vector<std::string>{"simulate", "--csv", "/dev/null"} + tinyGrid +
                                 (completes ? simulatedModes[1] : std::vector<std::string>{}));
        EXPECT_EQ(n.status, completes ? 0 : 1) << describe(n);
        // Whether or not the run completes, /dev/null must still be a character device afterward,
        // not replaced by a regular file.
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
    }
}

TEST(CliSimulate, CsvPathThatCannotBeWrittenIsRefusedBeforeTheRun)
{
    const fs::path dir = scratchDirectory();
    // A directory and a file inside a missing directory are the two unwritable paths tried.
    for (const fs::path& csv : {dir, dir / "missing" / "errors.csv"}) {
        SCOPED_TRACE(csv.string());
        const Outcome o = runCli(std::vector<std::string>{"simulate", "--csv", csv.string()} + tinyGrid +
                                 simulatedModes[1]);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("cannot write the CSV file"), std::string::npos) << o.err;
        // The simulation's summary is absent, showing the refusal came before any simulation
        // started.
        EXPECT_EQ(o.err.find("getPulseEstAsRepeats"), std::string::npos) << "no run: " << o.err;
    }
    // Neither attempt may create anything inside the scratch directory.
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

// Ctrl-C in the middle of a long simulation (the default grid with 2000 repeats).
TEST(CliSimulate, InterruptedSimulationExitsWith1SaysHowFarAndKeepsTheCsvPath)
{
    const fs::path dir = scratchDirectory();
    const fs::path csv = prepareCsvPath(dir, "file");
    const Outcome o = runCli(split("simulate --series-type 8 --task 4 --lost 25 --threads 2 --repeats 2000") +
                                 std::vector<std::string>{"--csv", csv.string()},
                             "timeout --foreground --preserve-status -s INT 2 ");
    EXPECT_EQ(o.status, 1) << describe(o);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("the simulation was interrupted"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("[ Statistical Simulation ] Simulation cancelled after "), std::string::npos) << o.err;
    // The cancellation message must state the total number of series the run was to process.
    EXPECT_NE(o.err.find(" of 1450000 series."), std::string::npos) << o.err;
    EXPECT_EQ(readFile(csv), "keep\n");
    fs::remove_all(dir);
}

// A series-type command keeps processing mode 40: without tuples the simulation is
// refused with the tuple message; with a composed subset and patterns it runs.
TEST(CliSimulate, TupleModeOnAPlainSeriesTypeIsRefusedWithoutTuplesAndRunsWithThem)
{
    // A series-type option alone leaves processing mode 40, so each type must fail with the tuple
    // message when no subset is composed.
    for (const char* type : {"1", "2", "4", "8"}) {
        SCOPED_TRACE(type);
        const Outcome o = runCli(std::vector<std::string>{"simulate", "--series-type", type} + tinyGrid);
        EXPECT_EQ(o.status, 1) << describe(o);
        EXPECT_NE(o.err.find("[ About selectedSubset ] Error: selected Subset is absence!"), std::string::npos)
            << o.err;
    }
    const json result = simulate(tinyGrid + std::vector<std::string>{"--series-type", "1", "--subset", "2,5",
                                                                    "--reserved", "2,5;3,4,1"});
    // With a composed subset and reserved patterns the same mode runs, and the result still
    // reports mode 40 alongside the chosen series type.
    EXPECT_EQ(result["processingMode"], 40);
    EXPECT_EQ(result["seriesType"], 1);
}

// ---- snapshot ----

// A shell command's standard output (standard error dropped) and exit status.
Outcome runTool(const std::string& command)
{
    const fs::path dir = scratchDirectory();
    // Standard error goes to /dev/null; only standard output and the exit code are kept.
    const int raw = std::system((command + " >" + quoted((dir / "out").string()) + " 2>/dev/null").c_str());
    Outcome outcome;
    outcome.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = readFile(dir / "out");
    fs::remove_all(dir);
    return outcome;
}

// "WxH" of a picture as ImageMagick's identify reads it.
std::string identifiedSize(const fs::path& file)
{
    // identify's "%wx%h" format prints width and height, such as "900x700", with no trailing
    // newline.
    return runTool("identify -format '%wx%h' " + quoted(file.string())).out;
}

// The number of pixels in which two pictures differ, by ImageMagick's compare.
std::string differingPixels(const fs::path& a, const fs::path& b)
{
    // compare prints the count on standard error and exits 1 when the pictures differ.
    const fs::path dir = scratchDirectory();
    // The AE metric counts differing pixels, and the "null:" output discards the difference image;
    // the count is read from the captured standard error.
    const std::string command = "compare -metric AE " + quoted(a.string()) + " " + quoted(b.string()) + " null: 2>" +
                                quoted((dir / "count").string());
    [[maybe_unused]] const int status = std::system(command.c_str());
    const std::string count = readFile(dir / "count");
    fs::remove_all(dir);
    return count;
}

// Each test gets a scratch directory for its pictures, removed in TearDown even when an assertion
// fails.
class CliSnapshot : public testing::Test {
protected:
    fs::path dir = scratchDirectory();
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(CliSnapshot, EveryViewIsPaintedAtTheGivenSize)
{
    // Every view must write nothing on standard output and produce a picture of exactly the
    // requested size.
    for (const std::string view : {"alphabet", "series", "subsets", "params"}) {
        const fs::path png = dir / (view + ".png");
        const Outcome o = runCli(split("snapshot --size 900x700 --view " + view + " --out " + png.string()));
        ASSERT_EQ(o.status, 0) << view << ": " << describe(o);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(identifiedSize(png), "900x700") << view;
    }
    // Different views are different pictures.
    EXPECT_NE(differingPixels(dir / "alphabet.png", dir / "subsets.png"), "0");
    EXPECT_NE(differingPixels(dir / "alphabet.png", dir / "series.png"), "0");
}

// The BMP and the PNG hold the same pixels; the PCX is the same picture in two colours:
// white, and one colour for every other. (Readers differ on which colour a 1-bit PCX's
// bits show, whatever its palette: ImageMagick 6 shows a 1, the background, black.)
TEST_F(CliSnapshot, BmpPngAndPcxOfOneViewAgree)
{
    const std::string view = "snapshot --series-type 4 --task 1 --noise 35 --view series --out ";
    // "UPPER.BMP" checks that the extension is recognised in upper case too.
    for (const char* name : {"s.bmp", "s.png", "s.pcx", "UPPER.BMP"})
        ASSERT_EQ(runCli(split(view + (dir / name).string())).status, 0) << name;
    // Without --size the picture is 1280 by 960.
    EXPECT_EQ(identifiedSize(dir / "s.bmp"), "1280x960");
    EXPECT_EQ(identifiedSize(dir / "s.pcx"), "1280x960");
    EXPECT_EQ(differingPixels(dir / "s.bmp", dir / "s.png"), "0");
    EXPECT_EQ(differingPixels(dir / "UPPER.BMP", dir / "s.png"), "0");
    const fs::path twoColours = dir / "two.png";
    // Every pixel that is not white becomes black, making a two-colour version of the PNG to
    // compare with the PCX.
    ASSERT_EQ(runTool("convert " + quoted((dir / "s.png").string()) + " -fill black +opaque white " +
                      quoted(twoColours.string()))
                  .status,
              0);
    const fs::path inverted = dir / "inverted.png";
    // The inverted copy covers readers that show the PCX's bits the other way round; either
    // version matching is accepted.
    ASSERT_EQ(runTool("convert " + quoted(twoColours.string()) + " -negate " + quoted(inverted.string())).status, 0);
    const std::string differing = differingPixels(dir / "s.pcx", twoColours);
    EXPECT_TRUE(differing == "0" || differingPixels(dir / "s.pcx", inverted) == "0") << differing;
    // The picture is not all one colour: the series view has black lines and blue curves.
    EXPECT_NE(differingPixels(dir / "s.pcx", dir / "s.png"), "0");
}

// `format` of the picture of the pixels inside `area` of `file`, dark (below half grey) or light.
std::string inkProperty(const fs::path& file, const std::string& area, const std::string& format)
{
    // The bracket suffix crops the picture to `area`, given as ImageMagick geometry "WxH+X+Y".
    const std::string picture = quoted(file.string() + "[" + area + "]");
    // Grey conversion and a 50% threshold leave only black and white, so the chosen format
    // measures dark against light pixels.
    return runTool("convert " + picture + " -colorspace gray -threshold 50% -format '" + format + "' info:")
        .out;
}

// The bounding box "WxH+X+Y" of the dark pixels inside `area`, which must hold light ones too.
std::string inkBox(const fs::path& file, const std::string& area) { return inkProperty(file, area, "%@"); }

// True when every pixel inside `area` is dark.
bool allInk(const fs::path& file, const std::string& area) { return inkProperty(file, area, "%[fx:maxima]") == "0"; }

// The SVG of a view, rasterised by rsvg-convert, has the picture's size, the frame lines
// of the graphs exactly where the PNG has them, and its text lines inked in the same
// places (to a pixel: the two font renderers round glyph edges differently).
TEST_F(CliSnapshot, SvgRasterisedShowsTheLinesAndTextOfThePng)
{
    const std::string view = "snapshot --size 900x700 --view series --out ";
    const fs::path png = dir / "s.png", svg = dir / "s.svg", rendered = dir / "s-svg.png";
    ASSERT_EQ(runCli(split(view + png.string())).status, 0);
    const Outcome o = runCli(split(view + svg.string()));
    ASSERT_EQ(o.status, 0) << describe(o);
    EXPECT_EQ(readFile(svg).rfind("<?xml", 0), 0u);
    ASSERT_EQ(runTool("rsvg-convert " + quoted(svg.string()) + " -o " + quoted(rendered.string())).status, 0);
    EXPECT_EQ(identifiedSize(rendered), "900x700");
    // The three graph frames and the axes, along a column and a row.
    for (const char* line : {"1x1+300+59", "1x1+300+135", "1x1+300+211", "1x1+300+387", "1x1+300+463",
                             "1x1+300+539", "581x1+18+387", "1x153+18+59"}) {
        EXPECT_TRUE(allInk(png, line)) << line;
        EXPECT_TRUE(allInk(rendered, line)) << line;
    }
    // The title line and the first result line.
    for (const char* text : {"420x14+20+2", "300x14+15+555"}) {
        // Two boxes of dark pixels, one per renderer, each parsed from "WxH+X+Y" into width,
        // height, left and top.
        int w1 = 0, h1 = 0, x1 = 0, y1 = 0, w2 = 0, h2 = 0, x2 = 0, y2 = 0;
        ASSERT_EQ(std::sscanf(inkBox(png, text).c_str(), "%dx%d+%d+%d", &w1, &h1, &x1, &y1), 4) << text;
        ASSERT_EQ(std::sscanf(inkBox(rendered, text).c_str(), "%dx%d+%d+%d", &w2, &h2, &x2, &y2), 4) << text;
        EXPECT_GT(w1, 100) << text; // a line of text, not a speck
        // The left, top, right and bottom edges may each differ by at most one pixel between the
        // two renderers.
        for (const auto& [a, b] : {std::pair{x1, x2}, {y1, y2}, {x1 + w1, x2 + w2}, {y1 + h1, y2 + h2}})
            EXPECT_LE(std::abs(a - b), 1) << text << ": " << inkBox(png, text) << " vs " << inkBox(rendered, text);
    }
}

TEST_F(CliSnapshot, StatisticsViewAfterTheSimulation)
{
    const fs::path png = dir / "stats.png";
    // The stats view runs a small simulation first, so grid options are accepted here as well as
    // the view settings.
    const Outcome o = runCli(split("snapshot --series-type 4 --task 2 --view stats --handling 3 --view-case 2 "
                                   "--bounds 1 --upper-bound 0.5 --min-pulses 6 --max-pulses 8 --noise-steps 3 "
                                   "--repeats 2 --size 1000x800 --out ") +
                             std::vector<std::string>{png.string()});
    ASSERT_EQ(o.status, 0) << describe(o);
    // The summary printed on standard error shows the simulation ran before the picture was
    // painted.
    EXPECT_NE(o.err.find("[getPulseEstAsRepeats]"), std::string::npos) << o.err; // the summary box
    EXPECT_EQ(identifiedSize(png), "1000x800");
}

// Without its window font (a font configuration that offers none), a snapshot says so and
// fails instead of writing a picture of empty boxes.
TEST_F(CliSnapshot, WithoutItsFontSaysSoAndWritesNothing)
{
    const fs::path config = dir / "no-fonts.conf";
    // A font configuration with no font directories, passed through FONTCONFIG_FILE, leaves no
    // fonts to find.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const fs::path png = dir / "boxes.png";
    const Outcome o = runCli(split("snapshot --view series --out " + png.string()),
                             "FONTCONFIG_FILE=" + quoted(config.string()) + " ");
    EXPECT_EQ(o.status, 1) << describe(o);
    EXPECT_NE(o.err.find("the window font DejaVu Sans is not available"), std::string::npos) << o.err;
    // No picture file may exist after the failure.
    EXPECT_FALSE(fs::exists(png));
}

TEST_F(CliSnapshot, RefusedBeforeAnythingIsWritten)
{
    const std::string out = (dir / "a.png").string();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"snapshot --view graph --out " + out, "--view must be"},
        {"snapshot --size 640x480 --out " + out, "--size must be WxH"},
        {"snapshot --size 1280 --out " + out, "--size must be WxH"},
        {"snapshot --out " + (dir / "a.gif").string(), "--out must end in .bmp, .pcx, .png or .svg"},
        {"snapshot --out " + (dir / "missing" / "a.png").string(), "cannot write the picture"},
        {"snapshot --view series --handling 1 --out " + out, "apply to --view stats only"},
        {"snapshot --view stats --task 1 --series-type 4 --handling 3 --out " + out, "3 needs --task 2"},
        {"snapshot --view stats --runs 2 --out " + out, "--runs does not apply"},
        {"snapshot --noise 20000 --out " + out, ""},
    };
    for (const auto& [command, message] : cases) {
        const Outcome o = runCli(split(command));
        EXPECT_EQ(o.status, 2) << command << ": " << describe(o);
        EXPECT_NE(o.err.find(message), std::string::npos) << command << ": " << o.err;
    }
    // With no --out at all the command is refused too.
    EXPECT_EQ(runCli(split("snapshot --view series")).status, 2); // --out is required
    // None of the refused commands may leave a file behind.
    EXPECT_TRUE(fs::is_empty(dir));
}

} // namespace
