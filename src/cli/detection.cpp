// The searches on a caller's own data: checks of the request, the choice of the routine
// through the routine table, the series and chains records filled and read back.
#include "cli/detection.h"

#include "app/app_state.h"
#include "app/input_checks.h"
#include "engine/chains_header.h"
#include "engine/processing_routine.h"
#include "model/series_header.h"
#include "platform/scripted/scripted_window.h"

#include <algorithm>
#include <array>

namespace mirokel::cli {

namespace {

struct TaskName {
    std::uint16_t code;
    const char* name;
};

constexpr std::array<TaskName, 3> taskNames{{{task_type::detection, "detection"},
                                             {task_type::recognition, "recognition"},
                                             {task_type::jointDetection, "joint"}}};

// The row count is checked before anything else reads a row, so `front()` is reached only with at
// least one etalon. Every other row is measured against the first: rows of 5, 5 and 4 samples are
// refused, naming etalon 3 with 4 samples.
std::string checkEtalonRows(const DetectRequest& r)
{
    const auto rows = static_cast<std::int64_t>(r.etalons.size());
    if (rows < 1 || rows > mostDetectEtalons)
        return formatText("The etalons must be 1 to %lld rows (%lld given).", static_cast<long long>(mostDetectEtalons),
                          static_cast<long long>(rows));
    const std::size_t length = r.etalons.front().size();
    for (std::size_t k = 0; k < r.etalons.size(); ++k)
        if (r.etalons[k].size() != length)
            return formatText("Every etalon must have the length of the first (%zu samples); etalon %zu has %zu.",
                              length, k + 1, r.etalons[k].size());
    return {};
}

// Absent tuples pass unchecked. Joint detection refuses any tuple. Each refusal is returned at
// once, so only the first fault found is reported, and every number must name one of the caller's
// etalons.
std::string checkTuples(const DetectRequest& r)
{
    if (!r.tuples) return {};
    const std::vector<NumberList>& tuples = *r.tuples;
    if (r.taskType == task_type::jointDetection)
        return "Tuples are detected (task detection) or recognised (task recognition), not jointly detected.";
    // Tuple detection takes exactly one tuple; tuple recognition takes up to
    // `dwReservedSubsetsMax` tuples.
    const std::size_t most = r.taskType == task_type::detection ? 1 : static_cast<std::size_t>(dwReservedSubsetsMax);
    if (tuples.empty() || tuples.size() > most)
        return formatText("The %s needs 1 to %zu tuples (%zu given).",
                          r.taskType == task_type::detection ? "tuple detection" : "tuple recognition", most,
                          tuples.size());
    for (const NumberList& tuple : tuples) {
        if (tuple.empty() || tuple.size() > static_cast<std::size_t>(subsetMembersMax))
            return formatText("A tuple must hold 1 to %d etalon numbers (%zu given).", subsetMembersMax, tuple.size());
        for (const std::int64_t number : tuple) {
            std::string refusal = checkEtalonNumberInput(number, static_cast<std::int64_t>(r.etalons.size()));
            if (!refusal.empty()) return refusal;
        }
    }
    return {};
}

// Two questions pick one of six series types. If tuples are given, the type is the fixed or
// unfixed tuple type, depending on whether the pulse count is known, and the energy is not
// consulted. Otherwise an energy at or above `fullEnergyInput` means whole pulses and a lower one
// means cut-off pulses, each again fixed or unfixed by the known count.
std::uint16_t seriesTypeOf(const DetectRequest& r)
{
    const bool known = r.pulses.has_value();
    if (r.tuples) return known ? series_type::fixedTuples : series_type::unfixedTuples;
    const bool whole = r.energy >= fullEnergyInput;
    if (known) return whole ? series_type::fixedWhole : series_type::fixedCutOff;
    return whole ? series_type::unfixedWhole : series_type::unfixedCutOff;
}

// The caller's etalons as an alphabet: row k is etalon number k + 1. The rows are not
// copied; the headers point into them and live no longer than the request.
std::vector<PulseHeader> alphabetOf(const DetectRequest& r)
{
    // `wMaxLength` equals `wLength` because each row is used whole; numbers start at 1 to match
    // the numbering used by tuples and results.
    std::vector<PulseHeader> alphabet(r.etalons.size());
    for (std::size_t k = 0; k < alphabet.size(); ++k) {
        const auto length = static_cast<std::uint16_t>(r.etalons[k].size());
        alphabet[k].wMaxLength = alphabet[k].wLength = length;
        alphabet[k].wNumber = static_cast<std::uint16_t>(k + 1);
        // The searches only read the samples through the alphabet.
        alphabet[k].lpData = const_cast<std::int16_t*>(r.etalons[k].data());
    }
    return alphabet;
}

// The tuples in the layout of the tuple routines: sizes and rows of 32-bit numbers.
struct TupleLists {
    // `rows` own the numbers, and `pointers` point into them, so a `TupleLists` must outlive every
    // `ProcessingInputs` that was given its pointers.
    std::vector<std::vector<std::int32_t>> rows;
    std::vector<std::int32_t> sizes;
    std::vector<const std::int32_t*> pointers;
};

// Narrows the 64-bit tuple numbers to 32 bits. Here they are already etalon numbers checked by
// `checkTuples`.
TupleLists tupleListsOf(const std::vector<NumberList>& tuples)
{
    TupleLists lists;
    for (const NumberList& tuple : tuples) {
        lists.rows.emplace_back(tuple.begin(), tuple.end());
        lists.sizes.push_back(static_cast<std::int32_t>(tuple.size()));
    }
    // The pointers are taken only once every row is in place, so each one is read from the row's
    // final storage.
    for (const auto& row : lists.rows) lists.pointers.push_back(row.data());
    return lists;
}

// Copies the first `count` values into a JSON array; a count of zero gives `[]`.
template <class Value>
Json arrayOf(const Value* values, std::int64_t count)
{
    Json array = Json::array();
    for (std::int64_t i = 0; i < count; ++i) array.push_back(values[i]);
    return array;
}

// Gives one `[first, last]` pair per detected pulse. For example, a count of 2 gives `[[first[0],
// last[0]], [first[1], last[1]]]`.
Json cutsOf(const std::int16_t* first, const std::int16_t* last, std::int64_t count)
{
    Json cuts = Json::array();
    for (std::int64_t i = 0; i < count; ++i) cuts.push_back(Json::array({first[i], last[i]}));
    return cuts;
}

// Builds one object per pretender chain, in the chains record's own order.
Json rankedChains(const ChainsHeader& h)
{
    Json chains = Json::array();
    for (std::uint16_t i = 0; i < h.wPretenders; ++i) {
        // A stored size outside 0…`wMaxPulses` is clamped before it is used as a count. For
        // example, 7 with `wMaxPulses` 5 reads 5 entries, and a negative size gives empty arrays.
        const std::int64_t size = std::clamp<std::int32_t>(h.lpChainSizes[i], 0, h.wMaxPulses);
        Json chain = Json::object();
        chain["measure"] = h.distance[i];
        chain["positions"] = arrayOf(h.lpChainPositions[i], size);
        chain["etalons"] = arrayOf(h.pulsesList[i], size);
        chain["cuts"] = cutsOf(h.lpChainCutStart[i], h.lpChainCutEnd[i], size);
        chains.push_back(std::move(chain));
    }
    return chains;
}

// Returns null when no tuples were asked for, so the settings tell "no tuple search" apart from a
// list.
Json tuplesJson(const std::optional<std::vector<NumberList>>& tuples)
{
    if (!tuples) return nullptr;
    Json lists = Json::array();
    for (const NumberList& tuple : *tuples) lists.push_back(tuple);
    return lists;
}

// The settings that decided the numbers, named as the options are.
Json detectSettings(const DetectRequest& r, std::uint16_t seriesType, std::uint16_t mode, const char* routine)
{
    Json s = Json::object();
    s["task"] = detectTaskName(r.taskType);
    s["taskType"] = r.taskType;
    s["seriesType"] = seriesType;
    s["processingMode"] = mode;
    s["routine"] = routine;
    s["length"] = r.series.size();
    s["impulseSize"] = r.etalons.front().size();
    s["etalonCount"] = r.etalons.size();
    s["tmin"] = r.tmin;
    s["tmax"] = r.tmax;
    // Null records an unknown pulse count, which is the unfixed series types.
    s["pulses"] = r.pulses ? Json(*r.pulses) : Json(nullptr);
    s["energy"] = r.energy;
    s["tuples"] = tuplesJson(r.tuples);
    s["proceeding"] = r.proceeding;
    s["chains"] = r.chains;
    return s;
}

// The records a search works on, released when done.
struct SearchRecords {
    // The destructor runs on every return from `runDetection`, the early failures included, so
    // both records are released with the window that made them. Copying is deleted so that the
    // release happens once.
    explicit SearchRecords(Window& window) : window(window) {}
    ~SearchRecords()
    {
        freeSeriesHeader(series);
        freeChainsHeader(window, chains);
    }
    SearchRecords(const SearchRecords&) = delete;
    SearchRecords& operator=(const SearchRecords&) = delete;

    Window& window;
    SeriesHeader* series = nullptr;
    ChainsHeader* chains = nullptr;
};

// The admissible start range of each of `pulses` pulses, as the series builder records it
// for a series of this geometry: at least tmin apart inside the series (k·tmin …
// N − L − tmin·(P − k − 1)), with no gap longer than tmax at either end (N − tmax·(P − k) …
// (k + 1)·tmax − L). The known-count searches look for pulse k there.
void recordStartRanges(SeriesHeader& s, std::int32_t pulses, std::int32_t tmin, std::int32_t tmax)
{
    // For example, with N 1000, L 50, tmin 100, tmax 300 and P 4: pulse 0 gets max(0, −200) = 0 …
    // min(250, 650) = 250, and pulse 3 gets max(300, 700) = 700 … min(1150, 950) = 950.
    const std::int32_t size = s.dwSeriesSize, length = s.wImpulseSize;
    for (std::int32_t k = 0; k < pulses; ++k) {
        s.lpMinPositions[k] = static_cast<std::int16_t>(std::max(k * tmin, size - tmax * (pulses - k)));
        s.lpMaxPositions[k] =
            static_cast<std::int16_t>(std::min((k + 1) * tmax - length, size - length - tmin * (pulses - k - 1)));
    }
}

// Prefers the window's last message, which says why a record could not be made, over the generic
// text.
std::string failureText(const ScriptedWindow& scripted, const char* fallback)
{
    return scripted.messages().empty() ? fallback : scripted.messages().back().text;
}

} // namespace

// Exact, case-sensitive match against the three table names.
std::optional<std::uint16_t> detectTaskCode(std::string_view name)
{
    for (const TaskName& task : taskNames)
        if (name == task.name) return task.code;
    return std::nullopt;
}

// The empty name for an unknown code is what `checkDetectRequest` tests to refuse the task.
const char* detectTaskName(std::uint16_t taskType)
{
    for (const TaskName& task : taskNames)
        if (taskType == task.code) return task.name;
    return "";
}

// Each check runs only while nothing has been refused, in an order where later checks may rely on
// earlier ones. The rows come first because the geometry reads the first etalon's length, and the
// pulse-count bounds are computed only for a geometry that passed, before its values are narrowed
// to 16 bits.
std::string checkDetectRequest(const DetectRequest& r)
{
    if (detectTaskName(r.taskType)[0] == '\0')
        return formatText("The task (%d) must be one of detection (1), recognition (2) and joint (4).", r.taskType);
    std::string refusal = checkEtalonRows(r);
    if (refusal.empty())
        refusal = checkSeriesGeometryInput(static_cast<std::int64_t>(r.series.size()), r.tmin, r.tmax,
                                           static_cast<std::int64_t>(r.etalons.front().size()));
    if (refusal.empty() && r.pulses) {
        const PulseCountBounds bounds =
            seriesPulseCountBounds(static_cast<std::uint32_t>(r.series.size()),
                                   static_cast<std::uint16_t>(r.etalons.front().size()),
                                   static_cast<std::uint16_t>(r.tmin), static_cast<std::uint16_t>(r.tmax));
        refusal = checkRangeInput("The pulse count", *r.pulses, bounds.minPulses, bounds.maxPulses);
    }
    if (refusal.empty()) refusal = checkRangeInput("The energy level", r.energy, 0, fullEnergyInput);
    if (refusal.empty()) refusal = checkRangeInput("The number of chains", r.chains, 1, mostRankedChains);
    if (refusal.empty()) refusal = checkRangeInput("The subset proceeding", r.proceeding, 1, 2);
    if (refusal.empty()) refusal = checkTuples(r);
    return refusal;
}

// The order matters. The series type picks the processing mode, and the two pick the routine. The
// series record is made and filled before the chains record, which is sized from it. The routine
// runs on both, and only then is the result read back from them.
DetectOutcome runDetection(const DetectRequest& r, Clock& clock)
{
    DetectOutcome outcome;
    // Read before the records are made, so the run's times span the whole search including its
    // setup.
    const std::int64_t started = clock.secondsNow();
    const std::uint16_t seriesType = seriesTypeOf(r);
    const std::uint16_t mode = processingModeFor(r.taskType, seriesType);
    const ProcessingRoutine routine = routineFor(mode, seriesType);
    const auto size = static_cast<std::uint16_t>(r.etalons.front().size());
    const auto tmin = static_cast<std::uint16_t>(r.tmin), tmax = static_cast<std::uint16_t>(r.tmax);

    ScriptedWindow scripted;
    SearchRecords records(scripted.window());
    records.series = getCutOffSeriesHeader(scripted.window(), static_cast<std::uint16_t>(r.etalons.size()), size, tmin,
                                           tmax, static_cast<std::uint32_t>(r.series.size()), nullptr);
    if (records.series == nullptr) {
        outcome.failure = failureText(scripted, "the series record could not be made");
        return outcome;
    }
    SeriesHeader& series = *records.series;
    // Overwrites the record's size and impulse fields with the caller's exact geometry; the
    // samples are copied into the record's own buffer.
    series.dwSeriesSize = static_cast<std::int32_t>(r.series.size());
    std::copy(r.series.begin(), r.series.end(), series.lpNoisyData);
    series.wImpulseSize = size;
    // An unknown count is stored as 0, so `recordStartRanges` writes no range.
    series.wImpulseQuantity = static_cast<std::uint16_t>(r.pulses.value_or(0));
    recordStartRanges(series, series.wImpulseQuantity, tmin, tmax);
    // The chains record is sized by the series record's `wMaxPulses`, which is why it is made
    // second.
    records.chains = getChainsHeader(scripted.window(), static_cast<std::uint16_t>(r.chains), series.wMaxPulses, nullptr);
    if (records.chains == nullptr) {
        outcome.failure = failureText(scripted, "the chains record could not be made");
        return outcome;
    }

    // Detection searches the first etalon alone; recognition and joint detection all of them.
    const std::vector<PulseHeader> alphabet = alphabetOf(r);
    // Detection gets the list [1]; recognition and joint detection get 1…n for n etalons.
    std::vector<std::uint16_t> list(r.taskType == task_type::detection ? 1 : r.etalons.size());
    for (std::size_t k = 0; k < list.size(); ++k) list[k] = static_cast<std::uint16_t>(k + 1);
    const TupleLists tuples = tupleListsOf(r.tuples.value_or(std::vector<NumberList>{}));
    ProcessingInputs in;
    in.alphabet = alphabet;
    in.listCount = static_cast<std::uint16_t>(list.size());
    in.list = list.data();
    // The first tuple is also given as the single tuple, alongside the full lists for the routines
    // that take several.
    if (!tuples.rows.empty()) {
        in.tupleSize = tuples.sizes.front();
        in.tuple = tuples.rows.front().data();
        in.tupleCount = static_cast<std::int32_t>(tuples.rows.size());
        in.tupleSizes = tuples.sizes.data();
        in.tuples = tuples.pointers.data();
    }
    in.proceeding = static_cast<std::uint16_t>(r.proceeding);
    in.tmin = tmin;
    in.tmax = tmax;
    in.procEnergy = static_cast<std::uint16_t>(r.energy);
    // The routine's return value is used only as the recognised number below.
    const std::int32_t value = runProcessingRoutine(routine, scripted.window(), in, records.chains, records.series);
    // Any message the routine left in the scripted window counts as a failure, whatever it
    // returned.
    if (!scripted.messages().empty()) {
        outcome.failure = scripted.messages().back().text;
        return outcome;
    }

    const ChainsHeader& chains = *records.chains;
    Json& out = outcome.result;
    out["routine"] = routineName(routine);
    out["task"] = detectTaskName(r.taskType);
    out["seriesType"] = seriesType;
    out["processingMode"] = mode;
    out["pulses"] = series.wDetPulses;
    out["positions"] = arrayOf(series.lpDetPositions, series.wDetPulses);
    out["etalons"] = arrayOf(series.lpDetEtalonNumbers, series.wDetPulses);
    out["cuts"] = cutsOf(series.lpDetFirstSamples, series.lpDetLastSamples, series.wDetPulses);
    // The best chain's measure, or null when the search kept no pretender.
    out["measure"] = chains.wPretenders > 0 ? Json(chains.distance[0]) : Json(nullptr);
    // Recognition gives the etalon (or the 1-based tuple) it recognised; none is 0 or −1.
    if (r.taskType == task_type::recognition) out["recognized"] = value > 0 ? Json(value) : Json(nullptr);
    if (r.tuples) {
        Json groups = Json::array();
        // One `[first, last]` pair per detected tuple, as the series record holds them.
        for (std::uint16_t t = 0; t < series.wDetTuples; ++t)
            groups.push_back(Json::array({series.lpTupleFirst[t], series.lpTupleLast[t]}));
        out["tupleGroups"] = std::move(groups);
    }
    // The ranked list is added only when more than the single best chain was asked for.
    if (r.chains > 1) out["chains"] = rankedChains(chains);
    Json run = Json::object();
    run["program"] = programName();
    run["settings"] = detectSettings(r, seriesType, mode, routineName(routine));
    run["started"] = isoUtcTime(started);
    run["finished"] = isoUtcTime(clock.secondsNow());
    out["run"] = std::move(run);
    return outcome;
}

} // namespace mirokel::cli
