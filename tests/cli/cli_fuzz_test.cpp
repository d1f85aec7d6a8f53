// Random and hostile command lines for the built mirokel-cli: every option of every
// subcommand with empty, signed, huge, long, non-ASCII and malformed values, unknown and
// repeated options, odd subcommands, and merges of damaged shard files. Whatever it is
// given, the program must end by itself with 0, 1 or 2, never by a signal or an uncaught
// exception, and a refusal (2) must say why on standard error, print nothing on standard
// output and write no file.
//
// The random part is seeded; MIROKEL_FUZZ_RUNS sets how many random command lines it runs
// (default 150). A failure prints the command line, which reproduces it on its own.
#include "fixed_time.h"
#include "scratch_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using json = nlohmann::ordered_json; // keeps the keys in the order mirokel-cli wrote them
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

constexpr auto runLimit = std::chrono::seconds(20); // a run still going after this hangs
constexpr int defaultRandomRuns = 150;

fs::path scratchDirectory() { return mirokel::test::scratchDirectory("mirokel_cli_fuzz"); }

struct Ending {
    bool hung = false;
    int signal = 0;  // the signal that ended the process, 0 when it exited
    int status = -1; // its exit status
    std::string out;
    std::string err;
    std::chrono::milliseconds afterSignal{0}; // how long the process lived after Launch::signal
};

// How the process is started: standard output to a file of ours, to a given file or closed,
// an address-space limit, and a signal sent once it has run for a while.
struct Launch {
    std::string stdoutPath;  // empty: captured
    bool closeStdout = false;
    rlim_t memoryLimit = 0;  // bytes of address space; 0: no limit
    int signal = 0;
    std::chrono::microseconds signalAfter{0};

    static Launch limited(rlim_t bytes)
    {
        Launch launch;
        launch.memoryLimit = bytes;
        return launch;
    }
    static Launch printingTo(const std::string& path)
    {
        Launch launch;
        launch.stdoutPath = path;
        return launch;
    }
    static Launch stdoutClosed()
    {
        Launch launch;
        launch.closeStdout = true;
        return launch;
    }
    Launch signalled(int number, std::chrono::microseconds after) const
    {
        Launch launch = *this;
        launch.signal = number;
        launch.signalAfter = after;
        return launch;
    }
};

// Runs mirokel-cli with `args` in `workDir` (so that relative paths it writes land there),
// standard input empty, and kills it when it outlives runLimit.
Ending runCliIn(const fs::path& workDir, const fs::path& captureDir, const Args& args, const Launch& launch = {})
{
    const std::string program = MIROKEL_CLI_PATH;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string outPath = launch.stdoutPath.empty() ? (captureDir / "out").string() : launch.stdoutPath;
    const std::string errPath = (captureDir / "err").string();
    const std::string dir = workDir.string();

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        if (launch.closeStdout) close(1);
        if (launch.memoryLimit != 0) {
            const struct rlimit limit = {launch.memoryLimit, launch.memoryLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Ending ending;
    if (child < 0) return ending;
    int raw = 0;
    const auto deadline = start + runLimit;
    std::optional<std::chrono::steady_clock::time_point> signalled;
    while (waitpid(child, &raw, WNOHANG) == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (launch.signal != 0 && !signalled && now >= start + launch.signalAfter) {
            kill(child, launch.signal);
            signalled = now;
        }
        if (now > deadline) {
            ending.hung = true;
            kill(child, SIGKILL);
            waitpid(child, &raw, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (signalled)
        ending.afterSignal =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *signalled);
    if (WIFSIGNALED(raw)) ending.signal = WTERMSIG(raw);
    if (WIFEXITED(raw)) ending.status = WEXITSTATUS(raw);
    if (launch.stdoutPath.empty()) ending.out = mirokel::test::readFile(captureDir / "out");
    ending.err = mirokel::test::readFile(captureDir / "err");
    return ending;
}

// The command line as a shell would take it back, for the failure message.
std::string shellLine(const Args& args)
{
    std::string line = "mirokel-cli";
    for (const std::string& arg : args) {
        line += " '";
        for (const char c : arg) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "'";
    }
    return line;
}

std::vector<std::string> filesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) names.push_back(entry.path().string());
    return names;
}

// What the program left on standard error that only an uncaught exception, a sanitizer
// or a crash prints.
const char* const crashTraces[] = {"internal error", "terminate called", "what():", "exception", "std::",
                                   "Sanitizer", "runtime error:", "Aborted", "core dumped",
                                   "Segmentation fault"};

// Runs `args` in a fresh working directory and checks what every ending must satisfy.
Ending runAndCheck(const Args& args)
{
    SCOPED_TRACE(shellLine(args));
    const fs::path work = scratchDirectory();
    const fs::path capture = scratchDirectory();
    const Ending e = runCliIn(work, capture, args);
    EXPECT_FALSE(e.hung) << "still running after " << runLimit.count() << " s";
    EXPECT_EQ(e.signal, 0) << "ended by signal " << e.signal << "; stderr:\n" << e.err;
    EXPECT_TRUE(e.status == 0 || e.status == 1 || e.status == 2) << "exit status " << e.status << "; stderr:\n"
                                                                 << e.err;
    for (const char* trace : crashTraces)
        EXPECT_EQ(e.err.find(trace), std::string::npos) << "stderr holds \"" << trace << "\":\n" << e.err;
    if (e.status == 2) {
        EXPECT_NE(e.err.find("mirokel-cli: "), std::string::npos) << "a refusal says why:\n" << e.err;
        EXPECT_EQ(e.out, "") << "a refusal prints no result";
        EXPECT_EQ(filesIn(work), std::vector<std::string>{}) << "a refusal writes no file";
    }
    fs::remove_all(work);
    fs::remove_all(capture);
    return e;
}

// ---------------------------------------------------------------------------------------
// The options and their values

enum class Kind {
    number, // any number the workbench refuses or uses cheaply
    costly, // a number whose accepted values can ask for long work: only refused or cheap ones
    list,   // etalon numbers separated by commas
    lists,  // lists separated by semicolons
    shard,  // K/N
    size,   // WxH; large accepted sizes are costly
    text,   // a word or a fraction
    path,   // a file written
};

struct OptionSpec {
    const char* name;
    Kind kind;
    std::vector<std::string> usable; // values the workbench accepts and runs quickly
};

const OptionSpec settingOptions[] = {
    {"--series-type", Kind::number, {"1", "2", "4", "8", "36", "40"}},
    {"--selected", Kind::number, {"1", "7", "20"}},
    {"--task", Kind::number, {"1", "2", "4", "64"}},
    {"--etalons", Kind::list, {"1", "1,2,3", "20,1", "5,5"}},
    {"--tmin", Kind::costly, {"1", "20", "40", "181"}},
    {"--tmax", Kind::costly, {"20", "181", "400", "1200"}},
    {"--length", Kind::costly, {"20", "59", "100", "600", "1200", "2400"}},
    {"--pulses", Kind::number, {"1", "6", "18", "30"}},
    {"--noise", Kind::number, {"0", "35", "10922"}},
    {"--lost", Kind::number, {"0", "25", "100"}},
    {"--employment", Kind::number, {"1", "3", "5"}},
    {"--init-position", Kind::number, {"1", "2", "30", "65535"}},
    {"--proceeding", Kind::number, {"1", "2"}},
    {"--subset", Kind::list, {"1", "2,5,7", "3,3,3", "1,2,3,4,5,6,7,8,9,10"}},
    {"--reserved", Kind::lists, {"2,5;3,4,1", ";;", "1", "1;1;1"}},
    {"--current", Kind::number, {"0", "1", "2"}},
};

const OptionSpec runOptions[] = {
    {"--runs", Kind::costly, {"0", "1", "3"}},
    {"--same", Kind::costly, {"0", "2"}},
};

const OptionSpec gridOptions[] = {
    {"--min-pulses", Kind::costly, {"1", "4", "6", "30"}},
    {"--max-pulses", Kind::costly, {"4", "7", "30"}},
    {"--pulses-increment", Kind::number, {"0", "1", "3", "65535"}},
    {"--noise-initial", Kind::number, {"0", "60", "10000"}},
    {"--noise-steps", Kind::costly, {"2", "3"}},
    {"--noise-increment", Kind::number, {"0", "60", "461"}},
    {"--repeats", Kind::costly, {"1", "2"}},
    {"--threads", Kind::costly, {"1", "2", "64"}},
};

const OptionSpec simulateOptions[] = {
    {"--csv", Kind::path, {"errors.csv", "-", "/dev/null"}},
    {"--shard", Kind::shard, {"1/1", "1/2", "2/2", "3/7"}},
};

const OptionSpec snapshotOptions[] = {
    {"--runs", Kind::costly, {"0", "1", "2"}},
    {"--view", Kind::text, {"alphabet", "series", "subsets", "params", "stats"}},
    {"--size", Kind::size, {"800x600", "900x700"}},
    {"--out", Kind::path, {"picture.png", "picture.bmp", "picture.pcx", "picture.svg"}},
    {"--handling", Kind::number, {"1", "2", "3"}},
    {"--view-case", Kind::number, {"1", "2"}},
    {"--bounds", Kind::number, {"0", "1"}},
    {"--upper-bound", Kind::text, {"0.001", "0.5", "2", "1e308"}},
};

const OptionSpec mergeOptions[] = {
    {"--csv", Kind::path, {"merged.csv"}},
};

// Texts that no option may take as a number, or that are out of every range; each is
// refused wherever it goes, so costly options may take them too.
const std::vector<std::string> refusedEverywhere = {
    "", " ", "-", "+", "+-1", "--", "-1", "-0x1", "abc", "1e3", "0x10", "1.5", "1 2", "\t5", "5\t", " 4 0",
    "2147483648", "9223372036854775807", "9223372036854775808", "-9223372036854775809",
    "99999999999999999999999999999999", std::string(150, '9'), std::string(120, 'a'), "\xd0\x96\xd0\xb6",
    "\xff\xfe\xfd", "\xc3", "\xe6\x97\xa5", "%s%n%d", "1,,2", ",", ";;", "0/0", "3/2", "x", "0x0",
    "99999x99999", "NaN", "inf", "-inf", "1e400", "'", "\"", "\\", "\n", "\xd0\x96" + std::string(200, '7'),
};

// Texts that some options accept: in range for one, out of range or cheap for another.
const std::vector<std::string> borderNumbers = {"0", "-0", "+0", "1", "+7", "007", "2", "3", "19", "20", "21",
                                                "32767", "32768", "65535", "65536", "70000", "2147483647",
                                                "-2147483648", "10922", "10923"};

class Fuzzer {
public:
    explicit Fuzzer(std::uint64_t seed) : random(seed) {}

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    template <class T>
    const T& pick(const std::vector<T>& items)
    {
        return items[below(items.size())];
    }

    // Up to 120 bytes of digits, signs, blanks, separators, letters, multibyte and broken
    // UTF-8, now and then a long run of one of them; never a NUL, which no argument holds.
    std::string randomText()
    {
        static const std::vector<std::string> pieces = {
            "0", "1", "5", "9", "42", "65535", "-", "+", " ", "\t", ",", ";", "/", "x", "e", ".", "a", "Z",
            "\xd0\x96", "\xe6\x97\xa5", "\xff", "\x80", "\xc3", "%", "'", "=", "\n"};
        std::string text;
        const std::size_t parts = below(12);
        for (std::size_t i = 0; i < parts && text.size() < 120; ++i) {
            const std::string& piece = pick(pieces);
            text += chance(10) ? repeated(piece, 1 + below(60)) : piece;
        }
        if (chance(15)) text = std::to_string(std::uniform_int_distribution<std::int64_t>(-100000, 100000)(random));
        return text;
    }

    // A value for the option: hostile at the rate given (percent), else one it can use.
    std::string valueFor(const OptionSpec& option, int hostility = 75)
    {
        if (!chance(hostility)) return pick(option.usable);
        const bool cheapOnly = option.kind == Kind::costly || option.kind == Kind::size;
        if (cheapOnly || chance(40)) {
            if (!cheapOnly && chance(40)) return pick(borderNumbers);
            return chance(60) ? pick(refusedEverywhere) : spoiled(randomText());
        }
        std::string text = randomText();
        if (option.kind == Kind::path) {
            // Relative, so that whatever it names lies in the run's own directory.
            while (!text.empty() && text.front() == '/') text.erase(0, 1);
            if (chance(50)) text += pick(std::vector<std::string>{".png", ".bmp", ".pcx", ".svg", ".csv", "/"});
        }
        if (option.kind == Kind::list || option.kind == Kind::lists) text = randomList(option.kind == Kind::lists);
        return text;
    }

    // Etalon numbers, in range or not, with empty and repeated members.
    std::string randomList(bool ofLists)
    {
        std::string text;
        const std::size_t members = below(14);
        for (std::size_t i = 0; i < members; ++i) {
            if (i > 0) text += ofLists && chance(25) ? ";" : ",";
            if (chance(8)) continue; // an empty member
            text += chance(80) ? std::to_string(below(23)) : pick(borderNumbers);
        }
        return text;
    }

private:
    static std::string repeated(const std::string& piece, std::size_t times)
    {
        std::string text;
        for (std::size_t i = 0; i < times; ++i) text += piece;
        return text;
    }
    // A letter somewhere, so that no option can take it as a number.
    std::string spoiled(std::string text)
    {
        text.insert(below(text.size() + 1), 1, 'q');
        return text;
    }

    std::mt19937_64 random;
};

template <class Array>
void addAll(std::vector<const OptionSpec*>& into, const Array& options)
{
    for (const OptionSpec& option : options) into.push_back(&option);
}

std::vector<const OptionSpec*> optionsOf(const std::string& subcommand)
{
    std::vector<const OptionSpec*> options;
    if (subcommand == "merge") {
        addAll(options, mergeOptions);
        return options;
    }
    addAll(options, settingOptions);
    if (subcommand == "run") addAll(options, runOptions);
    if (subcommand == "simulate") addAll(options, simulateOptions);
    if (subcommand == "simulate" || subcommand == "snapshot") addAll(options, gridOptions);
    if (subcommand == "snapshot") addAll(options, snapshotOptions);
    return options;
}

bool hasOption(const Args& args, const std::string& name)
{
    for (const std::string& arg : args)
        if (arg == name || arg.rfind(name + "=", 0) == 0) return true;
    return false;
}

// Shard files for merge: two shares of one tiny grid, the whole grid as one share, and
// damaged copies of that one.
class ShardFiles {
public:
    ShardFiles()
    {
        for (const char* share : {"1/2", "2/2", "1/1"}) {
            Args args = {"simulate", "--shard", share, "--series-type", "1", "--task", "2", "--repeats", "1",
                         "--noise-steps", "2", "--min-pulses", "6", "--max-pulses", "7"};
            const Ending e = runCliIn(dir, dir, args);
            EXPECT_EQ(e.status, 0) << e.err;
            good.push_back(write(std::string("share") + share[0] + "of" + share[2] + ".json", e.out));
        }
        const json whole = json::parse(mirokel::test::readFile(good[2]), nullptr, false);
        reordered = write("reordered.json", nlohmann::json::parse(whole.dump()).dump(2)); // keys sorted, as jq -S
        for (const auto& [what, damage] : damages()) {
            json copy = whole;
            if (!copy.is_discarded()) damage(copy);
            damaged.push_back({what, write("damaged" + std::to_string(damaged.size()) + ".json", copy.dump())});
        }
        damaged.push_back({"not JSON", write("text.json", "not json")});
        damaged.push_back({"empty", write("empty.json", "")});
        damaged.push_back({"JSON of another kind", write("array.json", "[1, 2, 3]")});
        damaged.push_back({"truncated", write("cut.json", whole.dump().substr(0, 40))});
    }
    ~ShardFiles() { fs::remove_all(dir); }
    ShardFiles(const ShardFiles&) = delete;
    ShardFiles& operator=(const ShardFiles&) = delete;

    struct Damaged {
        std::string what;
        std::string path;
    };
    using Damage = void (*)(json&);

    static std::vector<std::pair<std::string, Damage>> damages()
    {
        return {
            {"sums an array", [](json& j) { j["sums"] = json::array({1}); }},
            {"sums empty", [](json& j) { j["sums"] = json::object(); }},
            {"a table missing", [](json& j) { j["sums"].erase("detection"); }},
            {"a table of numbers", [](json& j) { j["sums"]["restoring"] = json::array({1, 2}); }},
            {"a sum that is text", [](json& j) { j["sums"]["restoring"][0][0] = "x"; }},
            {"a sum that is a fraction", [](json& j) { j["sums"]["restoring"][0][0] = 1e300; }},
            {"a sum beyond 64 bits", [](json& j) { j["sums"]["detection"][0][0] = 18446744073709551615ull; }},
            {"a negative count", [](json& j) { j["sums"]["misrecognised"][0][0] = -5; }},
            {"a count above the repeats", [](json& j) { j["sums"]["misrecognised"][0][0] = 1000; }},
            {"time that is text", [](json& j) { j["elapsedSeconds"] = "x"; }},
            {"negative time", [](json& j) { j["elapsedSeconds"] = -1; }},
            {"repeats that are text", [](json& j) { j["repeats"] = "x"; }},
            {"no repeats", [](json& j) { j["repeats"] = 0; }},
            {"negative repeats", [](json& j) { j["repeats"] = -3; }},
            {"repeats beyond 32 bits", [](json& j) { j["repeats"] = 1099511627776ll; }},
            {"pulse counts that are text", [](json& j) { j["pulseValues"] = json::array({"a", "b"}); }},
            {"pulse counts beyond 16 bits", [](json& j) { j["pulseValues"] = json::array({70000, -1}); }},
            {"pulse counts not an array", [](json& j) { j["pulseValues"] = 5; }},
            {"no pulse counts", [](json& j) { j["pulseValues"] = json::array(); }},
            {"70000 pulse counts", [](json& j) { j["pulseValues"] = json(std::vector<int>(70000, 6)); }},
            {"noise levels that are text", [](json& j) { j["noiseLevels"] = "abc"; }},
            {"noise levels beyond 16 bits", [](json& j) { j["noiseLevels"] = json::array({0, 40000}); }},
            {"no noise levels", [](json& j) { j["noiseLevels"] = json::array(); }},
            {"share beyond its count", [](json& j) { j["shard"]["index"] = 2; }},
            {"share 0 of 0", [](json& j) { j["shard"] = {{"index", 0}, {"count", 0}}; }},
            {"a count of shares beyond 32 bits", [](json& j) { j["shard"]["count"] = 1000000000000000000ll; }},
            {"a share that is text", [](json& j) { j["shard"]["index"] = "1"; }},
            {"the share an array", [](json& j) { j["shard"] = json::array({1, 2}); }},
        };
    }

    fs::path dir = scratchDirectory();
    std::vector<std::string> good; // shares 1/2, 2/2 and 1/1
    std::string reordered;         // share 1/1 with its keys in another order
    std::vector<Damaged> damaged;

private:
    std::string write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
};

// Settings under which run, simulate and snapshot process their series.
const std::vector<Args> runningModes = {
    {"--series-type", "1", "--task", "2"},
    {"--series-type", "4", "--task", "4"},
    {"--series-type", "8", "--task", "1"},
    {"--series-type", "2", "--task", "64"},
    {"--task", "1", "--subset", "2,5,7"},
    {"--subset", "2,5", "--reserved", "2,5;3,4,1"},
    {"--series-type", "40", "--subset", "4,6", "--reserved", "4,6;1,2"},
};

int randomRuns()
{
    const char* text = std::getenv("MIROKEL_FUZZ_RUNS");
    if (text == nullptr || *text == '\0') return defaultRandomRuns;
    const int runs = std::atoi(text);
    return runs > 0 ? runs : defaultRandomRuns;
}

// ---------------------------------------------------------------------------------------

TEST(CliFuzz, HostileCommandLinesEndCleanly)
{
    const std::vector<Args> cases = {
        {},
        {""},
        {"RUN"},
        {"run", "run"},
        {"simulate", "merge"},
        {"--tmin"},
        {"run", "--tmin"},
        {"run", "--tmin", "--tmax", "40"},
        {"run", "--tmin=", "--tmax=181"},
        {"run", "--etalons", "1,,2"},
        {"run", "--etalons", "1,1,1"},
        {"run", "--etalons", "21"},
        {"run", "--etalons", "1,2", "--etalons", "3"},
        {"run", "--subset", "3,3,3"},
        {"run", "--subset", "21"},
        {"run", "--subset", ""},
        {"run", "--reserved", ";;"},
        {"run", "--reserved", ";;", "--subset", "1"},
        {"run", "--reserved", "1,2;;3", "--subset", "1,2", "--current", "2"},
        {"run", "--reserved", ";", "--current", "2"},
        {"run", "--subset", "1,2,3,4,5,6,7,8,9,10", "--init-position", "65535", "--employment", "5"},
        {"run", "--series-type", "40", "--reserved", "1;2;3;4;5;6;7;8;9;10", "--subset", "1", "--runs", "2"},
        {"run", "--tmin", "99999999999999999999999"},
        {"run", "--tmin", "-99999999999999999999"},
        {"run", "--tmin", "65576", "--tmax", "65600"},
        {"run", "--tmin", "40", "--tmax", "65717"},
        {"run", "--length", "0"},
        {"run", "--length", "-1200"},
        {"run", "--noise", "\xd0\x96"},
        {"run", "--noise", "\xff\xfe"},
        {"run", "--lost", "-1"},
        {"run", "--pulses", "0"},
        {"run", "--pulses", "65536"},
        {"run", "--runs", "0", "--same", "0"},
        {"run", "--runs", "-5"},
        {"simulate", "--shard", "0/0"},
        {"simulate", "--shard", "3/2"},
        {"simulate", "--shard", "1/0"},
        {"simulate", "--shard", "/"},
        {"simulate", "--shard", "1/99999999999999999999"},
        {"simulate", "--threads", "0"},
        {"simulate", "--threads", "100000"},
        {"simulate", "--repeats", "0"},
        {"simulate", "--noise-steps", "65538", "--repeats", "1"},
        {"simulate", "--repeats", "65537", "--noise-steps", "2"},
        {"simulate", "--noise-initial", "-1", "--repeats", "1", "--noise-steps", "2"},
        {"simulate", "--min-pulses", "7", "--max-pulses", "6", "--repeats", "1", "--noise-steps", "2"},
        {"simulate", "--csv", "", "--repeats", "1", "--noise-steps", "2", "--series-type", "1", "--task", "2"},
        {"simulate", "--csv", "no/such/dir/x.csv", "--repeats", "1", "--noise-steps", "2"},
        {"simulate", "--csv", ".", "--repeats", "1", "--noise-steps", "2"},
        {"snapshot", "--size", "0x0", "--out", "a.png"},
        {"snapshot", "--size", "99999x99999", "--out", "a.png"},
        {"snapshot", "--size", "800x600x1", "--out", "a.png"},
        {"snapshot", "--size", "-800x-600", "--out", "a.png"},
        {"snapshot", "--out", ""},
        {"snapshot", "--out", "a.gif"},
        {"snapshot", "--out", "\xd0\x96.png", "--view", "\xd0\x96"},
        {"snapshot", "--out", "a.png", "--handling", "2"},
        {"snapshot", "--out", "a.png", "--view", "stats", "--repeats", "1", "--noise-steps", "2", "--upper-bound",
         "x"},
        {"snapshot", "--out", "a.png", "--view", "stats", "--repeats", "1", "--noise-steps", "2", "--series-type",
         "1", "--task", "2", "--upper-bound", "0.0001"},
        {"snapshot", "--out", "a.png", "--view", "stats", "--repeats", "1", "--noise-steps", "2", "--series-type",
         "1", "--task", "2", "--upper-bound", "inf"},
        {"snapshot", "--out", "a.png", "--view", "params", "--tmin", "1", "--tmax", "20"},
        {"snapshot", "--out", "a.png", "--view", "subsets", "--subset", "1,2,3,4,5,6,7,8,9,10", "--reserved",
         "1;2;3;4;5;6;7;8;9;10"},
        {"merge"},
        {"merge", ""},
        {"merge", "no-such-shard.json"},
        {"merge", "."},
        {"merge", "/dev/null"},
        {"--bogus"},
        {"run", "--bogus", "1"},
        {"run", "--", "--tmin", "40"},
        {"run", "-"},
        {"--help", "run"},
        {"--version", "--bogus"},
    };
    for (const Args& args : cases) runAndCheck(args);
}

TEST(CliFuzz, DamagedShardFilesAreRefused)
{
    const ShardFiles shards;
    ASSERT_EQ(shards.good.size(), 3u);
    const Ending halves = runAndCheck({"merge", shards.good[0], shards.good[1]});
    EXPECT_EQ(halves.status, 0) << halves.err;
    const Ending whole = runAndCheck({"merge", shards.good[2]});
    EXPECT_EQ(whole.status, 0) << whole.err;
    const Ending reordered = runAndCheck({"merge", shards.reordered});
    EXPECT_EQ(reordered.status, 0) << "the order of the keys does not matter: " << reordered.err;
    const auto result = [](const Ending& e) {
        nlohmann::json j = nlohmann::json::parse(e.out, nullptr, false);
        if (j.is_object()) j.erase("elapsedSeconds");
        return j;
    };
    EXPECT_EQ(result(reordered), result(whole));
    for (const ShardFiles::Damaged& damaged : shards.damaged) {
        SCOPED_TRACE(damaged.what);
        const Ending e = runAndCheck({"merge", damaged.path});
        EXPECT_EQ(e.status, 2) << e.err;
    }
}

// One random command line. A tidy line names each option once, with a value, among the
// subcommand's own, and takes a hostile value rarely, so that it reaches the commands; an
// untidy one also repeats options, leaves values out and mixes in unknown ones.
Args randomCommandLine(Fuzzer& fuzz, const std::vector<std::string>& shardPaths)
{
    static const std::vector<std::string> subcommands = {"run",      "run",      "run",     "simulate",
                                                         "simulate", "snapshot", "snapshot", "merge"};
    static const std::vector<std::string> oddSubcommands = {"", "bogus", "Run", "-h", "--version"};
    static const std::vector<std::string> strayArguments = {"--bogus", "-x", "--", "-", "---tmin", "--TMIN"};
    std::vector<const OptionSpec*> everyOption = optionsOf("snapshot");
    addAll(everyOption, runOptions);
    addAll(everyOption, simulateOptions);

    const std::string subcommand = fuzz.chance(5) ? fuzz.pick(oddSubcommands) : fuzz.pick(subcommands);
    const std::vector<const OptionSpec*> own = optionsOf(subcommand);
    const bool tidy = fuzz.chance(40);
    const int hostility = tidy ? 10 : fuzz.pick(std::vector<int>{30, 75});
    Args options;
    const std::size_t count = fuzz.below(6);
    for (std::size_t i = 0; i < count; ++i) {
        if (!tidy && fuzz.chance(4)) {
            options.push_back(fuzz.pick(strayArguments));
            continue;
        }
        const OptionSpec& option = *(tidy || fuzz.chance(85) ? fuzz.pick(own) : fuzz.pick(everyOption));
        if (tidy && hasOption(options, option.name)) continue;
        const std::string value = fuzz.valueFor(option, hostility);
        if (fuzz.chance(10)) {
            options.push_back(std::string(option.name) + "=" + value);
        } else if (!tidy && fuzz.chance(4)) {
            options.push_back(option.name); // its value missing
        } else {
            options.insert(options.end(), {option.name, value});
        }
    }
    // Settings may come before the subcommand too.
    const auto before = static_cast<std::ptrdiff_t>(!tidy && fuzz.chance(15) ? fuzz.below(options.size() + 1) : 0);
    Args args(options.begin(), options.begin() + before);
    if (!subcommand.empty() || fuzz.chance(50)) args.push_back(subcommand);
    args.insert(args.end(), options.begin() + before, options.end());

    // Often a processing mode that runs, so that the values reach the commands.
    if (subcommand != "merge" && fuzz.chance(50)) {
        const Args& mode = fuzz.pick(runningModes);
        for (std::size_t i = 0; i + 1 < mode.size(); i += 2)
            if (!hasOption(args, mode[i])) args.insert(args.end(), {mode[i], mode[i + 1]});
    }
    // A small grid unless the options chose their own, and the file a snapshot needs.
    if (subcommand == "simulate" || subcommand == "snapshot") {
        for (const auto& [name, value] : {std::pair{"--repeats", "1"}, std::pair{"--noise-steps", "2"}})
            if (!hasOption(args, name)) args.insert(args.end(), {name, value});
    }
    if (subcommand == "snapshot" && !hasOption(args, "--out") && fuzz.chance(90))
        args.insert(args.end(), {"--out", "picture.png"});
    if (subcommand == "merge") {
        const std::size_t files = fuzz.below(4);
        for (std::size_t i = 0; i < files; ++i)
            args.push_back(fuzz.chance(85) ? fuzz.pick(shardPaths) : fuzz.valueFor(mergeOptions[0]));
    }
    return args;
}

TEST(CliFuzz, RandomCommandLinesEndCleanly)
{
    const ShardFiles shards;
    std::vector<std::string> shardPaths = shards.good;
    for (const ShardFiles::Damaged& damaged : shards.damaged) shardPaths.push_back(damaged.path);

    Fuzzer fuzz(20240611);
    std::array<int, 3> endings{};
    for (int run = randomRuns(); run > 0; --run) {
        const Ending e = runAndCheck(randomCommandLine(fuzz, shardPaths));
        if (e.status >= 0 && e.status <= 2) ++endings[static_cast<std::size_t>(e.status)];
        if (testing::Test::HasFailure()) break; // the first failing line is the one to reproduce
    }
    // How far the command lines got: done, failed, refused.
    RecordProperty("endings", std::to_string(endings[0]) + " done, " + std::to_string(endings[1]) + " failed, " +
                                  std::to_string(endings[2]) + " refused");
}

// ---------------------------------------------------------------------------------------
// Hostile files, output paths and signals

const Args tinyGrid = {"--series-type", "1", "--task", "2", "--repeats", "1", "--noise-steps", "2",
                       "--min-pulses", "6", "--max-pulses", "7"};

Args operator+(Args a, const Args& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Shard files that would exhaust the stack or the memory if they were read whole and then
// checked: each is refused (2) with its reason, also under an address-space limit of 1 GiB,
// which makes a file above 64 MiB larger than any shard the merge takes.
TEST(CliFuzz, NestedAndOversizedShardFilesAreRefusedAsTheyAreRead)
{
    const fs::path dir = scratchDirectory();
    const auto write = [&dir](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    const std::string nested = write("nested.json", "{\"a\":" + std::string(60000, '[') + std::string(60000, ']') + ",\"b\":1}");
    std::string longArray = "{\"state\":{\"x\":[";
    for (int i = 0; i < 3000000; ++i) longArray += i == 0 ? "1" : ",1";
    const std::string wide = write("wide.json", longArray + "]}}");
    const std::string sparse = (dir / "sparse.json").string();
    { std::ofstream(sparse) << "{"; }
    fs::resize_file(sparse, std::uintmax_t{100} << 20); // no disk taken: a hole

    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {nested, "nested too deep"},
        {wide, "more than 65535 values"},
        {sparse, "larger than"},
        {"/dev/zero", "no JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Ending e = runCliIn(dir, dir, {"merge", c.path}, Launch::limited(rlim_t{1} << 30));
        EXPECT_EQ(e.signal, 0);
        EXPECT_EQ(e.status, 2) << e.err;
        EXPECT_TRUE(contains(e.err, c.reason)) << e.err;
        EXPECT_EQ(e.out, "");
    }
    fs::remove_all(dir);
}

// Every --csv path is checked before the run and written whole, through links, under long
// names, to standard output for "-"; a full device is a failure, an empty name and a path
// that is one of merge's inputs are refused.
TEST(CliFuzz, OutputPathsAreCheckedFirstAndWrittenWhole)
{
    const fs::path dir = scratchDirectory();
    fs::create_directory(dir / "real");
    fs::create_symlink("real/new.csv", dir / "link.csv");
    fs::create_symlink("missing/new.csv", dir / "lost.csv");
    const std::string longName = std::string(246, 'n') + ".csv", tooLong = std::string(252, 'n') + ".csv";
    const struct {
        std::string csv;
        int status;
        std::string written; // the file that holds the CSV afterwards, "-" for standard output
    } cases[] = {
        {"", 2, ""},
        {"-", 0, "-"},
        {"link.csv", 0, "real/new.csv"},
        {"lost.csv", 2, ""},
        {longName, 0, longName},
        {tooLong, 2, ""},
        {"/dev/full", 1, ""},
    };
    const std::string header = "noise_level,pulses,restoring_error,detection_error,recognition_errors\n";
    for (const auto& c : cases) {
        SCOPED_TRACE("--csv '" + c.csv.substr(0, 20) + "'");
        const Ending e = runCliIn(dir, dir, Args{"simulate", "--csv", c.csv} + tinyGrid);
        EXPECT_EQ(e.status, c.status) << e.err;
        if (c.status == 2) {
            EXPECT_EQ(e.out, "") << "refused before the run";
        }
        if (c.status == 1) {
            EXPECT_TRUE(contains(e.err, "the CSV file was not written")) << e.err;
        }
        if (c.written == "-") {
            const std::size_t json = e.out.find('\n');
            EXPECT_EQ(e.out.substr(json + 1, 11), "# program: ") << "the CSV follows the JSON";
        } else if (!c.written.empty()) {
            EXPECT_NE(mirokel::test::readFile(dir / c.written).find("\n" + header), std::string::npos);
        }
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_FALSE(fs::exists(dir / "-"));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file is left: " << entry.path();

    // merge never writes over one of its shard files, however the path names it.
    const Ending shard = runCliIn(dir, dir, Args{"simulate", "--shard", "1/1"} + tinyGrid);
    std::ofstream(dir / "shard.json", std::ios::binary) << shard.out;
    fs::create_symlink("shard.json", dir / "shard-link.json");
    for (const std::string& csv : Args{"./shard.json", "shard-link.json", (dir / "shard.json").string()}) {
        SCOPED_TRACE(csv);
        const Ending e = runCliIn(dir, dir, {"merge", "shard.json", "--csv", csv});
        EXPECT_EQ(e.status, 2) << e.err;
        EXPECT_TRUE(contains(e.err, "is the input")) << e.err;
        EXPECT_EQ(mirokel::test::readFile(dir / "shard.json"), shard.out);
    }
    fs::remove_all(dir);
}

// A result that cannot be written to standard output (a full device, standard output
// closed) is a failure with a message, for every command that prints one.
TEST(CliFuzz, StandardOutputThatCannotBeWrittenIsAFailure)
{
    const fs::path dir = scratchDirectory();
    const Ending shard = runCliIn(dir, dir, Args{"simulate", "--shard", "1/1"} + tinyGrid);
    std::ofstream(dir / "shard.json", std::ios::binary) << shard.out;
    const std::vector<Args> commands = {{"run"}, Args{"simulate"} + tinyGrid, {"merge", "shard.json"}, {"--version"}};
    for (const Args& args : commands) {
        for (const Launch& launch : {Launch::printingTo("/dev/full"), Launch::stdoutClosed()}) {
            SCOPED_TRACE(shellLine(args) + (launch.closeStdout ? " >&-" : " > /dev/full"));
            const Ending e = runCliIn(dir, dir, args, launch);
            EXPECT_EQ(e.status, 1) << e.err;
            EXPECT_TRUE(contains(e.err, "cannot write to standard output")) << e.err;
        }
    }
    fs::remove_all(dir);
}

// Ctrl-C and SIGTERM at random moments around the end of a run that writes a CSV: the path
// afterwards is either absent or the complete CSV, and nothing else is left beside it.
TEST(CliFuzz, InterruptsAroundTheWriteLeaveNoTemporaryFile)
{
    const fs::path dir = scratchDirectory(); // every run records the same time (fixed_time.h)
    const Args args = {"simulate", "--series-type", "1", "--task", "2", "--repeats", "1", "--noise-steps", "300",
                       "--min-pulses", "6", "--max-pulses", "17", "--threads", "1", "--csv", "errors.csv"};
    const auto start = std::chrono::steady_clock::now();
    const Ending whole = runCliIn(dir, dir, args, Launch::printingTo("/dev/null"));
    const auto duration = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string complete = mirokel::test::readFile(dir / "errors.csv");
    std::mt19937_64 random(20261213);
    for (int kill = 0; kill < 20; ++kill) {
        fs::remove(dir / "errors.csv");
        const auto at = std::chrono::microseconds(static_cast<std::int64_t>(
            static_cast<double>(duration.count()) * std::uniform_real_distribution<double>(0.85, 1.05)(random)));
        const int signal = kill % 2 == 0 ? SIGINT : SIGTERM;
        SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(at.count()) + " us");
        const Ending e = runCliIn(dir, dir, args, Launch::printingTo("/dev/null").signalled(signal, at));
        EXPECT_FALSE(e.hung);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        left.erase(std::remove(left.begin(), left.end(), "err"), left.end());
        if (left.empty()) continue;
        EXPECT_EQ(left, std::vector<std::string>{"errors.csv"});
        EXPECT_EQ(mirokel::test::readFile(dir / "errors.csv"), complete);
    }
    fs::remove_all(dir);
}

// Ctrl-C while a large grid of long series is planned, before its first series: heard
// within a second, with how far the run got and exit 1.
TEST(CliFuzz, CtrlCIsHeardWhileALargeGridIsPlanned)
{
    const fs::path dir = scratchDirectory();
    const Args args = {"simulate", "--series-type", "8", "--task", "4", "--lost", "25", "--length", "32767",
                       "--repeats", "65535", "--threads", "2"};
    const Ending e = runCliIn(dir, dir, args, Launch().signalled(SIGINT, std::chrono::seconds(1)));
    EXPECT_FALSE(e.hung);
    EXPECT_EQ(e.status, 1) << e.err;
    EXPECT_LT(e.afterSignal, std::chrono::milliseconds(1000));
    EXPECT_TRUE(contains(e.err, "cancelled after 0 of")) << e.err;
    EXPECT_TRUE(contains(e.err, "interrupted")) << e.err;
    fs::remove_all(dir);
}


// ---------------------------------------------------------------------------------------
// detect on hostile files

// A series or etalons file for detect: numbers in and out of 16 bits, words, blanks, empty
// and long lines, several columns, binary bytes, and WAV files with damaged headers.
class DetectFileMaker {
public:
    explicit DetectFileMaker(Fuzzer& fuzz) : fuzz(fuzz) {}

    std::string seriesText()
    {
        hostile = fuzz.chance(50);
        if (fuzz.chance(20)) return waveBytes();
        std::string text = fuzz.chance(20) ? "value\n" : "";
        const std::size_t lines = fuzz.chance(10) ? 0 : fuzz.below(fuzz.chance(10) ? 3000 : 400);
        for (std::size_t i = 0; i < lines; ++i) text += line(1) + (fuzz.chance(3) ? "\r\n" : "\n");
        return text;
    }

    std::string etalonsText()
    {
        hostile = fuzz.chance(50);
        std::string text;
        const std::size_t rows = fuzz.below(fuzz.chance(5) ? 30 : 5);
        const std::size_t length = 1 + fuzz.below(fuzz.chance(10) ? 500 : 30);
        for (std::size_t i = 0; i < rows; ++i) text += line(fuzz.chance(90) ? length : 1 + fuzz.below(40)) + "\n";
        return text;
    }

private:
    // `values` comma-separated values, now and then a hostile one.
    std::string line(std::size_t values)
    {
        std::string text;
        for (std::size_t i = 0; i < values; ++i) {
            if (i > 0) text += ",";
            if (hostile && fuzz.chance(2)) text += fuzz.chance(50) ? fuzz.pick(refusedEverywhere) : fuzz.randomText();
            else if (hostile && fuzz.chance(2)) text += fuzz.pick(borderNumbers);
            else text += std::to_string(static_cast<int>(fuzz.below(400)) - 200);
        }
        return text;
    }

    std::string waveBytes()
    {
        auto le = [](std::uint32_t value, int bytes) {
            std::string out;
            for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
            return out;
        };
        const std::uint32_t frames = static_cast<std::uint32_t>(fuzz.below(3000));
        std::string data;
        for (std::uint32_t i = 0; i < frames * 2; ++i) data += static_cast<char>(fuzz.below(256));
        const std::uint32_t channels = fuzz.chance(80) ? 1 : static_cast<std::uint32_t>(fuzz.below(4));
        const std::uint32_t bits = fuzz.chance(80) ? 16 : static_cast<std::uint32_t>(fuzz.below(40));
        std::string fmt = le(fuzz.chance(90) ? 1 : 3, 2) + le(channels, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) +
                          le(bits, 2);
        std::string body = "WAVE" + std::string("fmt ") + le(static_cast<std::uint32_t>(fmt.size()), 4) + fmt +
                           "data" + le(fuzz.chance(80) ? static_cast<std::uint32_t>(data.size()) : 0xFFFFFFF0u, 4) +
                           data;
        std::string file = "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
        if (fuzz.chance(30)) file.resize(fuzz.below(file.size() + 1)); // cut anywhere
        if (fuzz.chance(20) && !file.empty()) file[fuzz.below(file.size())] = static_cast<char>(fuzz.below(256));
        return file;
    }

    Fuzzer& fuzz;
    bool hostile = false; // the file of the moment holds hostile values
};

const OptionSpec detectOptions[] = {
    {"--tmin", Kind::number, {"1", "20", "30", "60"}},
    {"--tmax", Kind::number, {"20", "60", "120", "400"}},
    {"--task", Kind::text, {"detection", "recognition", "joint", "1", "2", "4"}},
    {"--pulses", Kind::number, {"1", "3", "8"}},
    {"--energy", Kind::number, {"0", "50", "100"}},
    {"--tuples", Kind::lists, {"1", "1,2;2,1", "1,1,1"}},
    {"--chains", Kind::number, {"1", "3", "1000"}},
    {"--proceeding", Kind::number, {"1", "2"}},
};

// Whatever files and values detect is given, it ends by itself with 0, 1 or 2, and a
// refusal names the file, line and column (or byte) when a file is at fault.
TEST(CliFuzz, HostileDetectFilesEndCleanly)
{
    const fs::path inputs = scratchDirectory();
    Fuzzer fuzz(20261213);
    DetectFileMaker maker(fuzz);
    std::array<int, 3> endings{};
    for (int run = randomRuns(); run > 0; --run) {
        const fs::path series = inputs / ("series" + std::to_string(run));
        const fs::path etalons = inputs / ("etalons" + std::to_string(run));
        std::ofstream(series, std::ios::binary) << maker.seriesText();
        std::ofstream(etalons, std::ios::binary) << maker.etalonsText();
        Args args = {"detect", "--series", series.string(), "--etalons", etalons.string()};
        for (const OptionSpec& option : detectOptions)
            if (std::string(option.name) == "--tmin" || std::string(option.name) == "--tmax" || fuzz.chance(40))
                args.insert(args.end(), {option.name, fuzz.valueFor(option, 20)});
        const Ending e = runAndCheck(args);
        if (e.status >= 0 && e.status <= 2) ++endings[static_cast<std::size_t>(e.status)];
        if (e.status == 2 && contains(e.err, inputs.string())) {
            // A file at fault is named with its line and column, its byte, or what is wrong with all of it.
            EXPECT_TRUE(contains(e.err, "byte") || contains(e.err, "no samples") || contains(e.err, "no etalons") ||
                        std::count(e.err.begin(), e.err.end(), ':') >= 3)
                << shellLine(args) << "\n" << e.err;
        }
        if (testing::Test::HasFailure()) break;
    }
    RecordProperty("endings", std::to_string(endings[0]) + " done, " + std::to_string(endings[1]) + " failed, " +
                                  std::to_string(endings[2]) + " refused");
    EXPECT_GT(endings[0], 0) << "some files were searched";
    fs::remove_all(inputs);
}

} // namespace
