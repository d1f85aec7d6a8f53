// Checks and application of the command line's settings.
#include "cli/settings.h"

#include "app/command_ids.h"
#include "app/input_checks.h"
#include "app/subset_panel_state.h"
#include "platform/window.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace mirokel::cli {

namespace {

// Upper bound for --threads in checkSimulateOptions; workerThreads later clamps whatever passes to
// the machine's cores.
constexpr std::int64_t maxThreads = 1024;
constexpr std::int64_t employmentKinds = 5; // 1 single random … 5 shifted complete
constexpr std::int64_t proceedingKinds = 2; // 1 complete, 2 probably shifted complete

// A menu command of the Settings menu and the value it selects.
struct MenuChoice {
    // The code compared with a typed --series-type or --task value.
    std::int64_t value;
    // The menu command sent through onCommand, so the choice takes effect the way the menu item
    // would apply it.
    std::uint16_t command;
};

// Accepted series types. A value not listed here is refused by checkTypes, and the refusal message
// names the accepted codes.
constexpr std::array<MenuChoice, 6> seriesTypeChoices{{{series_type::fixedWhole, command::fixedWhole},
                                                       {series_type::unfixedWhole, command::unfixedWhole},
                                                       {series_type::fixedCutOff, command::fixedCutOff},
                                                       {series_type::unfixedCutOff, command::unfixedCutOff},
                                                       {series_type::fixedTuples, command::fixedTuples},
                                                       {series_type::unfixedTuples, command::unfixedTuples}}};

// Accepted task types, refused by checkTypes the same way when a value is not listed.
constexpr std::array<MenuChoice, 4> taskTypeChoices{{{task_type::detection, command::detection},
                                                     {task_type::recognition, command::recognition},
                                                     {task_type::jointDetection, command::jointDetection},
                                                     {task_type::seriesProcessing, command::seriesProcessing}}};

// Linear search by value that returns nullptr when nothing matches. applySettings dereferences the
// result without a test, so it relies on checkTypes having refused unknown codes first.
template <std::size_t n>
const MenuChoice* findChoice(const std::array<MenuChoice, n>& choices, std::int64_t value)
{
    const auto found =
        std::find_if(choices.begin(), choices.end(), [value](const MenuChoice& c) { return c.value == value; });
    return found == choices.end() ? nullptr : &*found;
}

// Refuses a list whose length falls outside least … greatest before it checks any member. It then
// checks each member against the current alphabet size and returns the first member's refusal.
// Duplicates are not refused here.
std::string checkEtalons(const char* what, const NumberList& numbers, std::size_t least, std::size_t greatest,
                         const AppState& state)
{
    if (numbers.size() < least || numbers.size() > greatest)
        return formatText("%s must hold %zu to %zu etalon numbers (%zu given).", what, least, greatest,
                          numbers.size());
    for (const std::int64_t number : numbers) {
        std::string refusal = checkEtalonNumberInput(number, state.wAlphabetSize);
        if (!refusal.empty()) return refusal;
    }
    return {};
}

// The series geometry the settings leave: each value given, or the one in force.
struct Geometry {
    // Every field holds either the value typed or the value in force.
    std::int64_t length, tmin, tmax;
};

// --length falls back to dwSeriesLengthSetting here, whereas dialogPulseCounts falls back to
// dwSeriesLength.
Geometry settingsGeometry(const SettingOptions& s, const AppState& state)
{
    return {s.length.value_or(state.dwSeriesLengthSetting), s.tmin.value_or(state.wTmin),
            s.tmax.value_or(state.wTmax)};
}

// Checks run in this order and stop at the first refusal. The --etalons list must hold 1 to
// alphabetSlots numbers.
std::string checkTypes(const SettingOptions& s, const AppState& state)
{
    if (s.seriesType && findChoice(seriesTypeChoices, *s.seriesType) == nullptr)
        return formatText("The series type (%lld) must be one of 1, 2, 4, 8, 36 and 40.",
                          static_cast<long long>(*s.seriesType));
    if (s.selected) {
        std::string refusal = checkEtalonNumberInput(*s.selected, state.wAlphabetSize);
        if (!refusal.empty()) return refusal;
    }
    if (s.task && findChoice(taskTypeChoices, *s.task) == nullptr)
        return formatText("The task type (%lld) must be one of 1, 2, 4 and 64.", static_cast<long long>(*s.task));
    if (s.etalons) return checkEtalons("The list of etalons in use", *s.etalons, 1, alphabetSlots, state);
    return {};
}

// The geometry is always checked, even when none of --length, --tmin and --tmax is given, because
// missing values are taken from the state. This means a single new --tmin is checked against the
// length and tmax already in force.
std::string checkLevels(const SettingOptions& s, const AppState& state)
{
    const Geometry g = settingsGeometry(s, state);
    std::string refusal = checkSeriesGeometryInput(g.length, g.tmin, g.tmax, state.wImpulseSize);
    // The pulse count must be at least 1, while the lost-data level below may be 0.
    if (refusal.empty() && s.pulses) refusal = checkRangeInput("The pulse count", *s.pulses, 1, maxUnsigned16Input);
    if (refusal.empty() && s.noise) refusal = checkNoiseLevelInput(*s.noise);
    if (refusal.empty() && s.lost) refusal = checkRangeInput("The lost-data level", *s.lost, 0, fullEnergyInput);
    return refusal;
}

// Ranges checked here: employment 1 … 5, proceeding 1 … 2, and a composed subset of 1 …
// subsetMembersMax members. A reserved subset may be empty (least 0).
std::string checkSubsets(const SettingOptions& s, const AppState& state)
{
    if (s.employment) {
        std::string refusal = checkRangeInput("The subset employment", *s.employment, 1, employmentKinds);
        if (!refusal.empty()) return refusal;
    }
    if (s.initPosition) {
        std::string refusal = checkInitPositionInput(*s.initPosition);
        if (!refusal.empty()) return refusal;
    }
    if (s.proceeding) {
        std::string refusal = checkRangeInput("The subset proceeding", *s.proceeding, 1, proceedingKinds);
        if (!refusal.empty()) return refusal;
    }
    if (s.subset) {
        std::string refusal = checkEtalons("The composed subset", *s.subset, 1, subsetMembersMax, state);
        if (!refusal.empty()) return refusal;
    }
    // Stays 0 when --reserved is absent, so --current alone can only be 0.
    std::size_t reservedCount = 0;
    if (s.reserved) {
        reservedCount = s.reserved->size();
        // The count is checked before any member, so an oversized list is refused even when its
        // members are valid.
        if (reservedCount > static_cast<std::size_t>(dwReservedSubsetsMax))
            return formatText("At most %d reserved subsets can be kept (%zu given).", dwReservedSubsetsMax,
                              reservedCount);
        for (const NumberList& members : *s.reserved) {
            std::string refusal = checkEtalons("A reserved subset", members, 0, subsetMembersMax, state);
            if (!refusal.empty()) return refusal;
        }
    }
    // A --current of 0 means no current subset. Otherwise it is a 1-based index, so with three
    // reserved subsets the accepted range is 0 … 3.
    if (s.current)
        return checkRangeInput("The current reserved subset", *s.current, 0, static_cast<std::int64_t>(reservedCount));
    return {};
}

// Narrowing casts only. They are used after the range checks, so the values they receive already
// fit.
std::int32_t toInt32(std::int64_t value) { return static_cast<std::int32_t>(value); }
std::uint16_t toUnsigned16(std::int64_t value) { return static_cast<std::uint16_t>(value); }
std::int16_t toSigned16(std::int64_t value) { return static_cast<std::int16_t>(value); }

// --length as a series-length selector click sets it: the bounds come from the chosen
// length (not the one in force), 32-bit unsigned divisions kept in 16 bits, and the
// pulse count asked for is their midpoint.
void useExactlyEtalons(AppState& state, const NumberList& etalons)
{
    // Etalon numbers are 1-based, so etalon 1 sets slot 0. A repeated number sets the same flag
    // again. Clearing every flag first makes the list given the exact set in use.
    state.awEtalonInUse.fill(0);
    for (const std::int64_t number : etalons) state.awEtalonInUse[static_cast<std::size_t>(number - 1)] = 1;
    // Rebuilds the state's list of etalons in use from the flags just written.
    setListFromInUseFlags(state);
}

void composeSubset(AppState& state, const NumberList& members)
{
    // Clears the subset and its marks over the whole capacity, so that nothing from an earlier
    // composition remains past the new members.
    std::fill_n(state.selectedSubset, state.dwSubsetCapacity, 0);
    std::fill_n(state.adwSubsetMarks, state.dwSubsetCapacity, 0);
    std::transform(members.begin(), members.end(), state.selectedSubset, toInt32);
    // The size is written last; noteUnprocessedTuples in run_command uses a zero size to mean
    // nothing is composed.
    state.dwSubsetSize = static_cast<std::int32_t>(members.size());
}

// The reserved subsets replace any kept before; the current one is the last, as after
// " Accept ".
void reserveSubsets(AppState& state, const std::vector<NumberList>& subsets)
{
    // Starting from 0 drops any subsets kept before. The count is then taken from each
    // reserveSubset return value, not incremented here.
    state.dwReservedCount = 0;
    for (const NumberList& members : subsets) {
        std::vector<std::int32_t> row(members.size());
        std::transform(members.begin(), members.end(), row.begin(), toInt32);
        state.dwReservedCount = reserveSubset(row.data(), static_cast<std::int32_t>(row.size()),
                                              state.selectedSubsetArraySize, state.lpReservedSubsets,
                                              state.dwReservedCount, state.dwReservedCapacity);
    }
    // With three subsets given, the current one becomes 3, the last. A later --current in
    // applySettings overrides this.
    state.dwCurrentReserved = state.dwReservedCount;
}

} // namespace

// Checks run in this order: types, then levels, then subsets. The first refusal is returned, and
// an empty string means every setting is accepted. Nothing in the state changes here.
std::string checkSettings(const SettingOptions& settings, const AppState& state)
{
    std::string refusal = checkTypes(settings, state);
    if (refusal.empty()) refusal = checkLevels(settings, state);
    if (refusal.empty()) refusal = checkSubsets(settings, state);
    return refusal;
}

std::string checkRunOptions(const RunOptions& run)
{
    // Zero is accepted for both options and means no commands of that kind.
    std::string refusal = checkRangeInput("--runs", run.runs, 0, INT32_MAX);
    if (refusal.empty()) refusal = checkRangeInput("--same", run.same, 0, INT32_MAX);
    return refusal;
}

// Computed in 32-bit unsigned arithmetic and truncated to 16 bits. Example: length 1000, impulse
// size 10, tmin 20, tmax 50 give from = 1009/50 = 20 and to = 1010/20 = 50.
DialogPulseCounts dialogPulseCounts(const SettingOptions& settings, const AppState& state)
{
    // The "Create Series" field shows dwSeriesLength unless --length is typed into it.
    const auto length = static_cast<std::uint32_t>(settings.length.value_or(state.dwSeriesLength));
    const auto tmin = toUnsigned16(settings.tmin.value_or(state.wTmin));
    const auto tmax = toUnsigned16(settings.tmax.value_or(state.wTmax));
    const std::uint16_t size = state.wImpulseSize;
    return {static_cast<std::uint16_t>((length + size - 1u) / tmax),
            static_cast<std::uint16_t>((length - size + tmin) / tmin)};
}

std::string checkSimulateOptions(const SettingOptions& settings, const SimulateOptions& simulate,
                                 const AppState& state)
{
    const GridOptions& g = simulate.grid;
    const std::pair<const char*, const std::optional<std::int64_t>*> fields[] = {
        {"--min-pulses", &g.minPulses},     {"--max-pulses", &g.maxPulses},
        {"--pulses-increment", &g.pulsesIncrement}, {"--noise-initial", &g.noiseInitial},
        {"--noise-steps", &g.noiseSteps},   {"--noise-increment", &g.noiseIncrement},
        {"--repeats", &g.repeats}};
    // Each grid field that is given must lie in 0 … maxUnsigned16Input before the grid as a whole
    // is checked. Fields not given are skipped here.
    for (const auto& [name, value] : fields) {
        if (!*value) continue;
        std::string refusal = checkRangeInput(name, **value, 0, maxUnsigned16Input);
        if (!refusal.empty()) return refusal;
    }
    if (simulate.threads) {
        std::string refusal = checkRangeInput("--threads", *simulate.threads, 1, maxThreads);
        if (!refusal.empty()) return refusal;
    }
    // Grid fields not given take the values the dialog would show: the pulse range from
    // dialogPulseCounts and the noise and repeat fields from the state.
    const DialogPulseCounts shown = dialogPulseCounts(settings, state);
    return checkSimulationGridInput(
        g.minPulses.value_or(shown.from), g.maxPulses.value_or(shown.to), g.noiseInitial.value_or(state.wNoiseInitial),
        g.noiseSteps.value_or(state.wNoiseSteps), g.noiseIncrement.value_or(state.wNoiseIncrement),
        g.repeats.value_or(state.wRepeats), settings.length.value_or(state.dwSeriesLength),
        settings.tmin.value_or(state.wTmin), settings.tmax.value_or(state.wTmax), state.wImpulseSize);
}

// Values are applied in member order, so each step sees the earlier ones. For example,
// chooseSeriesLength runs after tmin and tmax are stored. The series and task types go through
// their menu commands.
SubsetCommit applySettings(Application& app, const SettingOptions& s)
{
    AppState& state = app.state;
    if (s.seriesType) onCommand(app, findChoice(seriesTypeChoices, *s.seriesType)->command);
    if (s.selected) state.dwSelectedEtalon = toInt32(*s.selected);
    if (s.task) onCommand(app, findChoice(taskTypeChoices, *s.task)->command);
    if (s.etalons) useExactlyEtalons(state, *s.etalons);
    if (s.tmin) state.wTmin = toUnsigned16(*s.tmin);
    if (s.tmax) state.wTmax = toUnsigned16(*s.tmax);
    if (s.length) chooseSeriesLength(state, toInt32(*s.length));
    if (s.pulses) state.wPulsesNumber = toUnsigned16(*s.pulses);
    if (s.noise) state.wNoiseSetting = toSigned16(*s.noise);
    if (s.lost) chooseLostDataSetting(state, toSigned16(*s.lost));
    if (s.employment) state.wSubsetEmployment = toUnsigned16(*s.employment);
    if (s.initPosition) state.wSubsetInitPosition = toUnsigned16(*s.initPosition);
    if (s.proceeding) state.wSubsetProceeding = toUnsigned16(*s.proceeding);
    if (s.subset) composeSubset(state, *s.subset);
    if (s.reserved) reserveSubsets(state, *s.reserved);
    if (s.current) state.dwCurrentReserved = toInt32(*s.current);
    // notRun when neither --subset nor --reserved is given. Otherwise the subset panel commit
    // reports whether it had anything to hand over.
    if (!s.subset && !s.reserved) return SubsetCommit::notRun;
    return commitSubsetPanel(app.window, state) ? SubsetCommit::handedOver : SubsetCommit::nothingToHandOver;
}

} // namespace mirokel::cli
