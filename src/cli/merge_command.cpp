// `merge`: the shard files of one grid, as `simulate --shard K/N` prints them, summed into
// exactly what one `simulate` of the whole grid prints, --csv included.
#include "app/input_checks.h"
#include "app/result_files.h"
#include "cli/commands.h"
#include "cli/csv_output.h"
#include "cli/json_lines.h"
#include "cli/stderr_output.h"
#include "engine/simulation.h"
#include "platform/allocation.h"
#include "platform/scripted/scripted_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <array>
#include <istream>
#include <memory>
#include <streambuf>
#include <sys/stat.h>

namespace mirokel::cli {

namespace {

constexpr double longestSeconds = 1e9; // a shard's time, far beyond any run
// Arrays and objects nested in a shard: itself, the sums, a table, a row; or itself, the
// run's record, its settings, the reserved tuples, a tuple.
constexpr std::size_t shardDepth = 5;
// Sums of the restoring and detection errors stay within this magnitude, in a shard and
// added over the shards: far above what a grid of 16-bit repeats can give (below 2^56),
// and far enough below 2^63 that neither the sum of two nor the tables' rounding overflow.
constexpr std::int64_t largestSum = std::int64_t{1} << 60;

struct Shard {
    std::string path;
    Json json;
};

// An integer (not a fraction) from least to greatest; greatest is not negative.
bool integerWithin(const Json& value, std::int64_t least, std::int64_t greatest)
{
    if (value.is_number_unsigned()) {
        const std::uint64_t v = value.get<std::uint64_t>();
        return v <= static_cast<std::uint64_t>(greatest) && static_cast<std::int64_t>(v) >= least;
    }
    if (!value.is_number_integer()) return false;
    const std::int64_t v = value.get<std::int64_t>();
    return v >= least && v <= greatest;
}

bool arrayOfIntegersWithin(const Json& value, std::int64_t least, std::int64_t greatest)
{
    if (!value.is_array() || value.empty() || value.size() > static_cast<std::size_t>(maxUnsigned16Input)) return false;
    return std::all_of(value.begin(), value.end(),
                       [&](const Json& item) { return integerWithin(item, least, greatest); });
}

// What a file must hold to be a shard that simulate --shard prints: its share, a grid
// within the sizes the simulation keeps, and three tables of sums of that grid's shape;
// the reason when it does not.
std::string shardShapeFault(const Json& j)
{
    if (!j.is_object()) return "no JSON object";
    for (const char* key : {"shard", "sums", "pulseValues", "noiseLevels", "repeats", "elapsedSeconds"})
        if (!j.contains(key)) return std::string("no \"") + key + "\"";
    const Json& share = j["shard"];
    if (!share.is_object() || !share.contains("index") || !share.contains("count") ||
        !integerWithin(share["count"], 1, mostShards) ||
        !integerWithin(share["index"], 1, share["count"].get<std::int64_t>()))
        return formatText("no share K of N with 1 <= K <= N <= %lld", static_cast<long long>(mostShards));
    if (!arrayOfIntegersWithin(j["pulseValues"], 0, maxUnsigned16Input)) return "no pulse counts from 0 to 65535";
    if (!arrayOfIntegersWithin(j["noiseLevels"], 0, maxNoiseLevelInput))
        return formatText("no noise levels from 0 to %d", maxNoiseLevelInput);
    if (!integerWithin(j["repeats"], 1, maxUnsigned16Input)) return "no repeats from 1 to 65535";
    const Json& seconds = j["elapsedSeconds"];
    if (!seconds.is_number() || !(seconds.get<double>() >= 0.0 && seconds.get<double>() <= longestSeconds))
        return "no time in seconds";
    const Json& sums = j["sums"];
    if (!sums.is_object()) return "no tables of sums";
    const std::size_t levels = j["noiseLevels"].size(), points = j["pulseValues"].size();
    const struct {
        const char* name;
        std::int64_t least, greatest;
    } tables[] = {{"restoring", -largestSum, largestSum},
                  {"detection", -largestSum, largestSum},
                  {"misrecognised", 0, j["repeats"].get<std::int64_t>()}};
    for (const auto& table : tables) {
        const std::string name = std::string("the \"") + table.name + "\" sums";
        if (!sums.contains(table.name)) return name + " are missing";
        const Json& rows = sums[table.name];
        const auto shaped = [points](const Json& row) { return row.is_array() && row.size() == points; };
        if (!rows.is_array() || rows.size() != levels || !std::all_of(rows.begin(), rows.end(), shaped))
            return name + " do not have the shape of the grid";
        for (const Json& row : rows)
            for (const Json& cell : row)
                if (!integerWithin(cell, table.least, table.greatest)) return name + " are out of range";
    }
    return {};
}

// The JSON parse of a shard file, refusing while it reads what no shard holds: values
// nested deeper than a shard's, arrays or objects longer than a grid's. However deep or
// long a file is, the value built stays small and shallow.
class ShardSax {
public:
    explicit ShardSax(Json& result) : dom(result, false) {}

    bool null() { return entry() && dom.null(); }
    bool boolean(bool value) { return entry() && dom.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return entry() && dom.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return entry() && dom.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        return entry() && dom.number_float(value, text);
    }
    bool string(Json::string_t& value) { return entry() && dom.string(value); }
    bool binary(Json::binary_t& value) { return entry() && dom.binary(value); }
    bool start_object(std::size_t size) { return open() && dom.start_object(size); }
    bool key(Json::string_t& name) { return dom.key(name); }
    bool end_object() { return close() && dom.end_object(); }
    bool start_array(std::size_t size) { return open() && dom.start_array(size); }
    bool end_array() { return close() && dom.end_array(); }
    bool parse_error(std::size_t position, const std::string& last, const nlohmann::detail::exception& error)
    {
        if (fault.empty()) fault = "no JSON";
        return dom.parse_error(position, last, error);
    }

    // Why the parse stopped: empty when the file held JSON within a shard's shape.
    const std::string& refusal() const { return fault; }

private:
    bool entry()
    {
        if (entries.empty() || ++entries.back() <= mostEntries) return true;
        fault = "more than " + std::to_string(mostEntries) + " values in one array or object";
        return false;
    }
    bool open()
    {
        if (!entry()) return false;
        if (entries.size() == shardDepth) {
            fault = "values nested too deep";
            return false;
        }
        entries.push_back(0);
        return true;
    }
    bool close()
    {
        entries.pop_back();
        return true;
    }

    static constexpr std::size_t mostEntries = maxUnsigned16Input; // pulse counts, noise levels, a row
    nlohmann::detail::json_sax_dom_parser<Json> dom;
    std::vector<std::size_t> entries; // values in each open array or object, outermost first
    std::string fault;
};

// The bytes of the largest shard file a merge on this machine takes: no more than the
// largest grid can print (a row of 21-character sums per cell, within a grid of at most
// 32767 pulse counts and 10923 noise levels), and no more than a sixteenth of the memory,
// which its parsed values may take.
std::uint64_t largestShardBytes()
{
    constexpr std::uint64_t greatestCells = std::uint64_t{32767} * 10923;
    constexpr std::uint64_t bytesPerCell = 2 * 21 + 6, fixedPart = std::uint64_t{1} << 20;
    return std::min(greatestCells * bytesPerCell + fixedPart, usableMemoryBytes() / 16);
}

// A stream over a file that stops after `most` bytes, and tells whether the file went on.
class CappedFileBuffer : public std::streambuf {
public:
    CappedFileBuffer(std::FILE* file, std::uint64_t most) : file(file), left(most) {}
    bool cutShort() const { return cut; }
    bool failed() const { return std::ferror(file) != 0; }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (left == 0) {
            cut = std::fgetc(file) != EOF;
            return traits_type::eof();
        }
        const std::size_t got = std::fread(buffer.data(), 1, static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())), file);
        if (got == 0) return traits_type::eof();
        left -= got;
        setg(buffer.data(), buffer.data(), buffer.data() + got);
        return traits_type::to_int_type(buffer[0]);
    }

private:
    std::FILE* file;
    std::uint64_t left;
    bool cut = false;
    std::array<char, 65536> buffer{};
};

// The shard file's JSON object, or an empty text with the reason. The file is parsed as it
// is read, never held whole: a file larger than any shard is refused before it is read,
// and one that grows beyond it (a pipe, a device) as soon as it does.
std::string readShard(const std::string& path, Shard& shard)
{
    const std::uint64_t most = largestShardBytes();
    const auto refused = [&path](const std::string& why) {
        return "\"" + path + "\" is not a shard file of mirokel-cli simulate --shard (" + why + ")";
    };
    const std::string tooLarge = formatText("larger than %llu bytes", static_cast<unsigned long long>(most));
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > most)
        return refused(tooLarge);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (file == nullptr) return "cannot read \"" + path + "\"";
    CappedFileBuffer buffer(file.get(), most);
    std::istream stream(&buffer);
    shard.path = path;
    ShardSax sax(shard.json);
    const bool parsed = Json::sax_parse(stream, &sax);
    if (buffer.failed()) return "cannot read \"" + path + "\"";
    if (buffer.cutShort()) return refused(tooLarge);
    if (!parsed || !sax.refusal().empty()) return refused(sax.refusal().empty() ? "no JSON" : sax.refusal());
    const std::string fault = shardShapeFault(shard.json);
    return fault.empty() ? std::string{} : refused(fault);
}

// What every shard of one grid has alike: everything but its share, its sums and its time,
// with the keys in one order (a file rewritten by another tool may have them in another).
nlohmann::json gridOf(const Json& shard)
{
    Json grid = shard;
    for (const char* key : {"shard", "sums", "elapsedSeconds"}) grid.erase(key);
    if (grid.contains("run") && grid["run"].is_object())
        for (const char* key : {"started", "finished"}) grid["run"].erase(key);
    return nlohmann::json::parse(grid.dump());
}

// Refuses a missing, repeated or foreign shard; empty when the shards make one grid.
std::string checkShards(const std::vector<Shard>& shards)
{
    const std::int64_t count = shards[0].json["shard"]["count"];
    const nlohmann::json grid = gridOf(shards[0].json);
    std::map<std::int64_t, std::string> seen;
    for (const Shard& s : shards) {
        const std::int64_t index = s.json["shard"]["index"];
        if (s.json["shard"]["count"] != count || gridOf(s.json) != grid)
            return "\"" + s.path + "\" is a shard of another grid than \"" + shards[0].path + "\"";
        if (const auto [at, fresh] = seen.emplace(index, s.path); !fresh)
            return "shard " + std::to_string(index) + " is given twice: \"" + at->second + "\" and \"" + s.path + "\"";
    }
    for (std::int64_t k = 1; k <= count; ++k)
        if (seen.count(k) == 0) return "shard " + std::to_string(k) + " of " + std::to_string(count) + " is missing";
    return {};
}

// The cells of one table of sums added over the checked shards, each total kept from
// least to greatest; false when one leaves that range (shards of no real run).
template <class Value>
bool addSums(const std::vector<Shard>& shards, const char* table, std::int64_t least, std::int64_t greatest,
             std::vector<Value>& cells)
{
    const std::size_t levels = shards[0].json["noiseLevels"].size();
    const std::size_t points = shards[0].json["pulseValues"].size();
    std::vector<std::int64_t> totals(levels * points, 0);
    for (const Shard& s : shards) {
        const Json& rows = s.json["sums"][table];
        for (std::size_t k = 0; k < levels; ++k) {
            for (std::size_t j = 0; j < points; ++j) {
                // Each sum and each total lie within ±2^60: the addition cannot overflow.
                std::int64_t& total = totals[k * points + j];
                total += rows[k][j].get<std::int64_t>();
                if (total < least || total > greatest) return false;
            }
        }
    }
    cells.resize(totals.size());
    std::transform(totals.begin(), totals.end(), cells.begin(), [](std::int64_t v) { return static_cast<Value>(v); });
    return true;
}

// The error record of the grid (a checked shard), its tables from the summed sums.
RestErrorHeader* mergedErrors(Window& window, const Json& grid, const SimulationSums& sums)
{
    const Json& pulses = grid["pulseValues"];
    const Json& levels = grid["noiseLevels"];
    const auto points = static_cast<std::uint16_t>(pulses.size());
    const auto steps = static_cast<std::uint16_t>(levels.size());
    const std::int32_t repeats = grid["repeats"].get<std::int32_t>();
    RestErrorHeader* errors = getRestErrHeader(window, points, steps, repeats, nullptr);
    if (errors == nullptr) return nullptr;
    errors->wVariousPulses = points;
    errors->wNoiseLevels = steps;
    errors->repeats = repeats;
    for (std::uint16_t j = 0; j < points; ++j) errors->wPulseValues[j] = pulses[j].get<std::uint16_t>();
    for (std::uint16_t k = 0; k < steps; ++k) errors->lpNoiseLevels[k] = levels[k].get<std::int16_t>();
    storeErrorTables(*errors, sums);
    errors->ifComplete = 1;
    return errors;
}

// What simulate prints, in its order: the tables where the shards have their sums, the
// shards' times added up.
Json mergedJson(const Json& first, const Json& tables, double seconds, const Json& run)
{
    Json merged = Json::object();
    for (const auto& [key, value] : first.items()) {
        if (key == "shard") continue;
        if (key == "sums") {
            for (const char* table : {"errors", "detErrors", "recErrors"}) merged[table] = tables[table];
        } else if (key == "elapsedSeconds") {
            merged[key] = std::round(seconds * 1000.0) / 1000.0;
        } else if (key == "run") {
            merged[key] = run;
        } else {
            merged[key] = value;
        }
    }
    return merged;
}

// The record of the whole run: the shards' common record, from the earliest start to the
// latest end (the times are ISO 8601 texts of one form, ordered as texts).
Json mergedRun(const std::vector<Shard>& shards)
{
    const Json& first = shards[0].json;
    if (!first.contains("run") || !first["run"].is_object()) return nullptr;
    Json run = first["run"];
    for (const Shard& s : shards) {
        const Json& other = s.json["run"];
        for (const auto& [key, earliest] : {std::pair{"started", true}, std::pair{"finished", false}}) {
            if (!other.contains(key) || !other[key].is_string() || !run[key].is_string()) continue;
            const std::string time = other[key];
            if (earliest ? time < run[key].get<std::string>() : time > run[key].get<std::string>()) run[key] = time;
        }
    }
    return run;
}

} // namespace

int mergeCommand(const CommandLine& line)
{
    const MergeOptions& o = line.merge;
    CsvOutput csv;
    if (std::string fault = csv.prepare(o.csvPath, o.shardPaths); !fault.empty()) return refuse(fault);
    std::vector<Shard> shards(o.shardPaths.size());
    for (std::size_t i = 0; i < shards.size(); ++i)
        if (std::string fault = readShard(o.shardPaths[i], shards[i]); !fault.empty()) return refuse(fault);
    if (std::string fault = checkShards(shards); !fault.empty()) return refuse(fault);

    const Json& grid = shards[0].json;
    SimulationSums sums;
    if (!addSums(shards, "restoring", -largestSum, largestSum, sums.restoring) ||
        !addSums(shards, "detection", -largestSum, largestSum, sums.detection) ||
        !addSums(shards, "misrecognised", 0, grid["repeats"].get<std::int64_t>(), sums.misrecognised))
        return refuse("the shards' sums add up beyond what their grid can give");
    double seconds = 0;
    for (const Shard& s : shards) seconds += s.json["elapsedSeconds"].get<double>();

    ScriptedWindow scripted;
    RestErrorHeader* errors = mergedErrors(scripted.window(), grid, sums);
    if (errors == nullptr) {
        printError("no memory for the merged tables");
        return exitFailed;
    }
    const Json tables = Json::parse(simulationJson(SimulationRecord{}, *errors, 0));
    const Json run = mergedRun(shards);
    const bool written =
        printJsonLine(mergedJson(shards[0].json, tables, seconds, run)) && csv.write(*errors, runCsvComments(run));
    freeRestErrHeader(scripted.window(), errors);
    return written ? exitDone : exitFailed;
}

} // namespace mirokel::cli
