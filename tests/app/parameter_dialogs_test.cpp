// Tests of the parameter dialogs on the headless window: the number lists and numbers they
// read, the controls each dialog is made of, what each shows when it opens, what OK writes
// and Cancel leaves, the refusals of input the system cannot use (which leave the state
// untouched) and the limits that are still accepted.
#include "app/parameter_dialogs.h"

#include "app/startup.h"
#include "model/subsets.h"
#include "platform/scripted/scripted_window.h"

#include "hostile_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace mirokel {
namespace {

using Numbers = std::vector<std::uint16_t>;

// ---------------------------------------------------------------------------------------
// Number lists and numbers

TEST(NumberListTest, FormatJoinsTheNumbersWithCommasAndReadsThemBack)
{
    // A list and the exact text formatNumberList must give for it.
    struct Case {
        Numbers numbers;
        const char* text;
    };
    // An empty list gives an empty text, and 0 and 65535 test both ends of the 16-bit range.
    const Case cases[] = {{{}, ""}, {{7}, "7"}, {{1, 20, 3}, "1,20,3"}, {{0, 65535, 12}, "0,65535,12"}};
    for (const Case& c : cases) {
        // Formatting and reading back must round-trip: reading exactly as many entries as were
        // formatted gives each number as its decimal text.
        const std::string text = formatNumberList(c.numbers.data(), static_cast<std::int32_t>(c.numbers.size()));
        EXPECT_EQ(text, c.text);
        std::vector<std::string> expected;
        for (const std::uint16_t n : c.numbers) expected.push_back(std::to_string(n));
        // readTypedEntries only splits the text; its entries are strings, with no conversion or
        // check.
        EXPECT_EQ(readTypedEntries(text, static_cast<std::int32_t>(c.numbers.size())), expected) << text;
    }
}

TEST(NumberListTest, EntriesEndAtTheNextCommaOrSpace)
{
    using Entries = std::vector<std::string>;
    struct Case {
        const char* what;
        const char* text;
        std::int32_t count;
        Entries entries;
    };
    // For example "1, 2": the comma ends "1", the space then ends an empty entry, and "2" is the
    // third entry. A count smaller than the text stops reading early, and a count larger than the
    // text gives fewer entries.
    const Case cases[] = {
        {"commas", "1,2,3", 3, {"1", "2", "3"}},
        {"a single space separates like a comma", "4 5 6", 3, {"4", "5", "6"}},
        {"two commas in a row hold an empty entry", "4,,6", 3, {"4", "", "6"}},
        {"a comma then a space hold an empty entry", "1, 2", 3, {"1", "", "2"}},
        {"a text that ends early holds fewer entries", "1,2", 4, {"1", "2"}},
        {"a separator at the end starts no entry", "1,2,", 4, {"1", "2"}},
        {"entries are taken as typed", "x,3a,-1,70000", 4, {"x", "3a", "-1", "70000"}},
        {"no more entries than asked for", "8,9,10", 1, {"8"}},
        {"none of an empty text", "", 3, {}},
    };
    // The case's description names it when it fails.
    for (const Case& c : cases) EXPECT_EQ(readTypedEntries(c.text, c.count), c.entries) << c.what;
}

TEST(NumberListTest, OnlyTheFirst99CharactersAreRead)
{
    // 49 copies of "1," take 98 characters, so index 98, the 99th character, is the first digit of
    // 23.
    std::string text;
    for (int i = 0; i < 49; ++i) text += "1,";
    // The entry is cut to "2" and the ",5" past the limit is never read, even though 51 entries
    // are asked for.
    text += "23,5"; // character 99 is the "2" of 23
    // Confirms the arithmetic above, so a change to the text cannot quietly move the cut.
    ASSERT_EQ(text.substr(98, 1), "2");
    std::vector<std::string> expected(49, "1");
    expected.push_back("2");
    EXPECT_EQ(readTypedEntries(text, 51), expected);
}

// ---------------------------------------------------------------------------------------
// The test bench: the scripted window with the descriptions of the dialogs recorded, and
// the state as start-up leaves it, with the working copies of a 1200-sample geometry.

class CapturingDialogs final : public Dialogs {
public:
    // Sits between the window and the scripted dialogs. It records each description and then lets
    // the scripted answers drive the dialog, so tests can inspect the controls as well as the
    // results.
    explicit CapturingDialogs(Dialogs& answering) : answering(answering) {}

    bool runDialog(const DialogDescription& description, DialogValues& values, const DialogClick& onClick,
                   const DialogCheck& onOk) override
    {
        // Recorded before answering, so a cancelled dialog is recorded too.
        descriptions.push_back(description);
        return answering.runDialog(description, values, onClick, onOk);
    }

    // Save-file requests pass straight through unrecorded.
    std::string chooseSaveFile(const SaveFileRequest& request) override { return answering.chooseSaveFile(request); }

    std::vector<DialogDescription> descriptions;

private:
    // Held by reference, so the answering dialogs must outlive this object. DialogBench declares
    // scripted before capturing for this reason.
    Dialogs& answering;
};

using RunDialog = bool (*)(Window&, AppState&);

// Fit runStatisticsDialog to the RunDialog signature. The flag chooses the variant with the
// recognition-error radio and the bounds check box, as the layout test shows.
bool runStatisticsParameters(Window& window, AppState& s) { return runStatisticsDialog(window, s, false); }
bool runStatisticsWithRecognition(Window& window, AppState& s) { return runStatisticsDialog(window, s, true); }

using StateSetup = std::function<void(AppState&)>;
// Changes nothing, so the case sees the state exactly as DialogBench builds it.
const StateSetup asStarted = [](AppState&) {};

using Members = std::map<std::string, std::string>;

// Integers become their decimal text, so members of every integral width compare as strings.
template <class Integer>
    requires std::is_integral_v<Integer>
std::string text(Integer value)
{
    return std::to_string(value);
}
std::string text(double value)
{
    // %.17g prints enough significant digits to round-trip any double, so two doubles compare
    // equal as text only when they are equal; 0.12346 and the value it was rounded from differ.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}
// Joins the first count numbers with commas and no trailing comma, the same form as
// formatNumberList; a count of 0 gives "".
std::string text(const std::uint16_t* numbers, std::size_t count)
{
    std::string joined;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) joined += ',';
        joined += std::to_string(numbers[i]);
    }
    return joined;
}

// Every member a dialog writes, and the settings the working copies stand for (which no
// dialog may change).
Members membersOf(const AppState& s)
{
// The stringised member name is the key, so a difference names the member exactly as it appears in
// AppState.
#define MEMBER(name) {#name, text(s.name)}
    // Arrays are printed over their full size, not just their used count. Entries past the count,
    // which a dialog must leave alone, are therefore checked too.
    return {MEMBER(dwSeriesLengthInput),
            MEMBER(wTminInput),
            MEMBER(wTmaxInput),
            MEMBER(wMakeEnergyInput),
            MEMBER(wProcEnergyInput),
            MEMBER(dwDefaultEtalon),
            MEMBER(wPulsesNumberInput),
            MEMBER(wNoiseLevelInput),
            MEMBER(wMinPulsesInput),
            MEMBER(wMaxPulsesInput),
            MEMBER(wPulsesIncrement),
            MEMBER(wNoiseInitial),
            MEMBER(wNoiseSteps),
            MEMBER(wNoiseIncrement),
            MEMBER(wRepeats),
            MEMBER(wRequiredCount),
            MEMBER(wSubsetEmployment),
            MEMBER(wSubsetProceeding),
            MEMBER(wSubsetInitPosition),
            MEMBER(dwFrameGraphFields),
            MEMBER(dwShadedOriginalPulses),
            MEMBER(dwHighlightDetectedPulses),
            MEMBER(dwSpecialGraphSize),
            MEMBER(wTupleHighlight),
            MEMBER(dwHandlingCase),
            MEMBER(dwViewCase),
            MEMBER(dwFixedUpperBound),
            MEMBER(dUpperBound),
            MEMBER(dwBoundsIncluded),
            MEMBER(dwDialogAccepted),
            MEMBER(dwSeriesLength),
            MEMBER(dwSeriesLengthSetting),
            MEMBER(wTmin),
            MEMBER(wTmax),
            MEMBER(dwSelectedEtalon),
            MEMBER(wPulsesNumber),
            MEMBER(wNoiseSetting),
            MEMBER(wNoiseLevel),
            MEMBER(wMakeEnergyLevel),
            MEMBER(wProcEnergyLevel),
            MEMBER(wMinPulses),
            MEMBER(wMaxPulses),
            {"lpEtalonSequenceInput", text(s.lpEtalonSequenceInput, s.wEtalonSequenceInputSize)},
            {"lpEtalonSequence", text(s.lpEtalonSequence, s.wEtalonSequenceSize)},
            {"lpRequiredList", text(s.lpRequiredList, s.wRequiredCapacity)},
            {"awEtalonInUse", text(s.awEtalonInUse.data(), s.awEtalonInUse.size())}};
#undef MEMBER
}

// Replaces or adds each changed member. The result is what the state must read after a case, with
// every other member unchanged.
Members overlaid(Members members, const Members& changes)
{
    for (const auto& [name, value] : changes) members[name] = value;
    return members;
}

// "name: expected → actual" for every member that differs; empty when none does.
std::string differences(const Members& expected, const Members& actual)
{
    std::string lines;
    for (const auto& [name, value] : expected) {
        // Both maps come from membersOf and hold the same keys; "(missing)" would show a member
        // absent from the actual state.
        const std::string found = actual.count(name) != 0 ? actual.at(name) : "(missing)";
        if (found != value) lines += "\n  " + name + ": " + value + " → " + found;
    }
    return lines;
}

// One bench per case, so that every case starts from the same state.
class DialogBench {
public:
    // Repeats the start-up steps on a fresh state, so every case begins from the same settings and
    // freshly allocated sequences.
    DialogBench()
    {
        initialiseStaticState(state);
        state.lpRequiredList = getRequiredList(window, state.wRequiredCapacity, nullptr);
        applyStartupSettings(state);
        allocateEtalonSequences(window, state, state.wMaxPulses);
        // Entry i holds i + 1, so that the entries a dialog reads stand out from the rest.
        for (std::uint16_t i = 0; i < state.wEtalonSequenceInputSize; ++i)
            state.lpEtalonSequenceInput[i] = static_cast<std::uint16_t>(i + 1);
        state.dwSeriesLengthInput = state.dwSeriesLength; // 1200 samples: pulse counts 6 … 30
        // The working copies start equal to the settings, so a dialog opened and accepted as shown
        // writes back the same values.
        state.wTminInput = state.wTmin;
        state.wTmaxInput = state.wTmax;
        state.wMinPulsesInput = state.wMinPulses;
        state.wMaxPulsesInput = state.wMaxPulses;
        state.dwDialogAccepted = -1; // neither 0 nor 1: shows whether a dialog sets it
    }
    // Copying is deleted because window refers to scripted and capturing, and capturing refers to
    // scripted.dialogs; a copy would still point at the original's members.
    DialogBench(const DialogBench&) = delete;
    DialogBench& operator=(const DialogBench&) = delete;
    // Each case ends with the application's own shut-down of the state the constructor built.
    ~DialogBench() { shutDownApplication(window, state); }

    // Runs `run` once, answered by `answer`.
    bool runAnswered(RunDialog run, const DialogAnswer& answer)
    {
        // The answer waits in the queue for the next dialog to open. With no answer queued the
        // dialog is cancelled, as the layout test relies on.
        scripted.dialogs.answers.push_back(answer);
        return run(window, state);
    }

    // Declaration order is construction order: scripted first, then capturing built on its
    // dialogs, then window built on all three.
    ScriptedWindow scripted;
    CapturingDialogs capturing{scripted.dialogs};
    Window window{scripted.messageBox, scripted.services, capturing};
    AppState state;
};

// ---------------------------------------------------------------------------------------
// Controls

// One line per control: "G text" group box, "S text" or "S1008 text" static, "E1000" edit,
// "R1015/1 text" radio button of group 1, "C1044 text" check box; "~" marks a disabled one.
std::vector<std::string> layoutOf(const DialogDescription& description)
{
    // A disabled control's line starts with "~", and each kind writes the fields that tell it
    // apart from the others.
    std::vector<std::string> lines;
    for (const DialogControl& c : description.controls) {
        std::string line = c.enabled ? "" : "~";
        // An id of 0 is left out, so a label without an id prints as "S text" while one with an id
        // prints as "S1008 text".
        const std::string id = c.id == 0 ? "" : std::to_string(c.id);
        switch (c.kind) {
        case ControlKind::groupBox: line += "G" + c.text; break;
        case ControlKind::staticText: line += "S" + id + " " + c.text; break;
        case ControlKind::edit: line += "E" + id; break;
        case ControlKind::radioButton: line += "R" + id + "/" + std::to_string(c.group) + " " + c.text; break;
        case ControlKind::checkBox: line += "C" + id + " " + c.text; break;
        }
        lines.push_back(line);
    }
    return lines;
}

// A dialog, the title it must show and its controls in order, in the format of layoutOf.
TEST(ParameterDialogTest, EachDialogHasItsTitleControlsAndLabels)
{
    struct Case {
        RunDialog run;
        const char* title;
        std::vector<std::string> layout;
    };
    // The same label appears twice in Create Series, once for creating and once for processing.
    const std::string energy = "Saved Energy Level (from 0 to 100)";
    const Case cases[] = {
        {runCreateSeriesDialog,
         "Create Series",
         {"GParameters for creating series", "S Samples Length", "E1000", "S Min Length of Interval", "E1001",
          "S Max Length of Interval", "E1003", "S Etalon Number", "E1004", "S " + energy, "E1005",
          "GParameters for processing series", "S " + energy, "E1006"}},
        {runSeriesStructureDialog,
         "Create Series",
         {"G Series structure ", "S1008 Number of Pulses in Series (from 4 to 25)", "E1007",
          "S1009 Sequence of Etalons in Series (values from 1 to 12)", "E1010", "S Noise Level", "E1011"}},
        {runRequiredEtalonsDialog,
         "List of Required Etalons",
         {"S Number of Required Etalons", "E1014", "S1012 List of Required Etalons (from 1 to 12)", "E1013"}},
        {runLocationParametersDialog,
         " Location Parameters",
         {"G Number of Pulses in Series ", "S from", "E1015", "S to", "E1016", "S incr.", "E1017",
          "G Noise parameters ", "S Initial Level", "E1019", "S Number of Steps in Simulation", "E1018",
          "S Noise Increment per Step", "E1020", "S Number of Repeats", "E1021"}},
        {runSubsetSettingsDialog,
         "Subset settings",
         {"G Subset employment ", "R1015/1 Single random ", "R1016/1 Single fixed", "R1017/1 Multiple random",
          "R1018/1 Complete ", "R1019/1 Shifted complete", "~S Subset init position", "~E1020",
          "G Subset proceeding ", "R1021/2 Complete ", "R1022/2 Probably shifted complete"}},
        {runDrawingSettingsDialog,
         "Drawing settings",
         {"C1044 frame graph fields", "C1024 shaded original pulses", "C1023 highlight detected pulses",
          "C1043 special graph size", "G Highlight detected tuples ", "R1025/1 dotted frame",
          "R1026/1 coloured background", "R1027/1 none"}},
        {runStatisticsParameters,
         " Show Statistical Simulation parameters",
         {"G Handling case ", "R1028/1 restoring error", "R1029/1 detection error", "G View case ",
          "R1030/2 componentwise", "R1031/2 summary view", "G Upper bound case ", "C1032 fixed upper bound",
          "S upper bound", "E1033"}},
        {runStatisticsWithRecognition,
         "Show Statistical Simulation",
         {"G Handling case ", "R1028/1 restoring error", "R1029/1 detection error", "R1034/1 recognition error",
          "G View case ", "R1030/2 componentwise", "R1031/2 summary view", "G Upper bound case ",
          "C1032 fixed upper bound", "S upper bound", "E1033", "C1042 bounds incl."}},
    };
    for (const Case& c : cases) {
        DialogBench bench;
        // Bounds 4 … 25 and alphabet 12 differ from the bench's 6 … 30 and 20, so labels built
        // from them, such as "(from 4 to 25)", show where each number comes from.
        bench.state.wMinPulsesInput = 4;
        bench.state.wMaxPulsesInput = 25;
        bench.state.wAlphabetSize = 12;
        // No answer is queued, so each dialog is only described and cancelled.
        EXPECT_FALSE(c.run(bench.window, bench.state)) << "no answer queued: cancelled";
        // Exactly one dialog must have opened, or the checks on index 0 would mean nothing.
        ASSERT_EQ(bench.capturing.descriptions.size(), 1u);
        EXPECT_EQ(bench.capturing.descriptions[0].title, c.title);
        EXPECT_EQ(layoutOf(bench.capturing.descriptions[0]), c.layout) << c.title;
    }
}

// ---------------------------------------------------------------------------------------
// What each dialog shows when it opens

TEST(ParameterDialogTest, EachDialogShowsTheStateWhenItOpens)
{
    // A dialog opened over a prepared state, and what its fields and check controls must show.
    struct Case {
        const char* what;
        RunDialog run;
        StateSetup setup;
        std::map<std::int32_t, std::string> texts; // exactly the texts shown
        std::map<std::int32_t, bool> checks;       // exactly the check states shown
    };
    // Radios 1015 … 1019 stand for employment 1 … 5 and 1021 … 1022 for proceeding 1 … 2. The
    // default shows employment 4 and proceeding 1.
    const std::map<std::int32_t, bool> subsetDefault = {{1015, false}, {1016, false}, {1017, false}, {1018, true},
                                                         {1019, false}, {1021, true},  {1022, false}};
    // Frame and shade are checked by default. Radios 1025, 1026 and 1027 stand for tuple
    // highlights 1, 2 and 0, and 1026 is chosen by default.
    const std::map<std::int32_t, bool> drawingDefault = {{1044, true},  {1024, true},  {1023, false}, {1043, false},
                                                          {1025, false}, {1026, true}, {1027, false}};
    // 1028, 1029 and 1034 stand for handling cases 1, 2 and 3, and 1030 and 1031 for view cases 1
    // and 2. The fixed bound is unchecked by default, while bounds included (1042, recognition
    // variant only) is checked.
    const std::map<std::int32_t, bool> statisticsDefault = {
        {1028, true}, {1029, false}, {1030, true}, {1031, false}, {1032, false}};
    const std::map<std::int32_t, bool> recognitionDefault = {{1028, true},  {1029, false}, {1034, false}, {1030, true},
                                                              {1031, false}, {1032, false}, {1042, true}};
    // Returns a copy of the defaults with the named controls changed.
    const auto with = [](std::map<std::int32_t, bool> checks, const std::map<std::int32_t, bool>& changes) {
        for (const auto& [id, checked] : changes) checks[id] = checked;
        return checks;
    };
    const Case cases[] = {
        {"create series: the settings, the selected etalon rather than the default one", runCreateSeriesDialog,
         [](AppState& s) {
             // The etalon field shows the selected etalon 4, not the default 9.
             s.dwSeriesLength = 600;
             s.wTmin = 30;
             s.wTmax = 150;
             s.dwSelectedEtalon = 4;
             s.dwDefaultEtalon = 9;
             s.wMakeEnergyLevel = 75;
             s.wProcEnergyLevel = 60;
         },
         {{1000, "600"}, {1001, "30"}, {1003, "150"}, {1004, "4"}, {1005, "75"}, {1006, "60"}},
         {}},
        {"series structure: bounds of the inputs, the first wPulsesNumber entries, the noise setting",
         runSeriesStructureDialog,
         [](AppState& s) {
             // Labels take their bounds from the working inputs 4 and 20. The count shows
             // wPulsesNumber (5), not the input (40). The list shows the first 5 entries, which
             // the bench set to 1 … 5. The noise shown is wNoiseLevel.
             s.wMinPulsesInput = 4;
             s.wMaxPulsesInput = 20;
             s.wPulsesNumber = 5;
             s.wPulsesNumberInput = 40;
             s.wNoiseLevel = 35;
             s.wAlphabetSize = 12;
         },
         {{1008, "Number of Pulses in Series (from 4 to 20)"},
          {1007, "5"},
          {1009, "Sequence of Etalons in Series (values from 1 to 12)"},
          {1010, "1,2,3,4,5"},
          {1011, "35"}},
         {}},
        {"required etalons: the count, the alphabet size and the list in use", runRequiredEtalonsDialog,
         [](AppState& s) {
             // The list shows just the first wRequiredCount entries, in their order, and the label
             // takes its upper bound from the alphabet size 15.
             s.wRequiredCount = 3;
             s.lpRequiredList[0] = 7;
             s.lpRequiredList[1] = 2;
             s.lpRequiredList[2] = 9;
             s.wAlphabetSize = 15;
         },
         {{1014, "3"}, {1012, "List of Required Etalons (from 1 to 15)"}, {1013, "7,2,9"}},
         {}},
        {"location parameters: pulse-count inputs and the simulation grid", runLocationParametersDialog,
         [](AppState& s) {
             // Each location field shows its member as it stands; none is clamped to the bench's
             // pulse range 6 … 30.
             s.wMinPulsesInput = 7;
             s.wMaxPulsesInput = 21;
             s.wPulsesIncrement = 2;
             s.wNoiseInitial = 10;
             s.wNoiseSteps = 12;
             s.wNoiseIncrement = 4;
             s.wRepeats = 50;
         },
         {{1015, "7"}, {1016, "21"}, {1017, "2"}, {1019, "10"}, {1018, "12"}, {1020, "4"}, {1021, "50"}},
         {}},
        {"subset: defaults", runSubsetSettingsDialog, asStarted, {{1020, "1"}}, subsetDefault},
        {"subset: employment 1 and proceeding 2, init position 7", runSubsetSettingsDialog,
         [](AppState& s) {
             // Employment 1 checks 1015 and proceeding 2 checks 1022, and the disabled position
             // still shows 7.
             s.wSubsetEmployment = 1;
             s.wSubsetProceeding = 2;
             s.wSubsetInitPosition = 7;
         },
         {{1020, "7"}},
         with(subsetDefault, {{1015, true}, {1018, false}, {1021, false}, {1022, true}})},
        {"subset: employment 5", runSubsetSettingsDialog, [](AppState& s) { s.wSubsetEmployment = 5; }, {{1020, "1"}},
         with(subsetDefault, {{1019, true}, {1018, false}})},
        {"subset: employment 0 and proceeding 0 show the defaults", runSubsetSettingsDialog,
         [](AppState& s) {
             // Values just outside 1 … 5 and 1 … 2, here and in the next case, fall back to the
             // default radios.
             s.wSubsetEmployment = 0;
             s.wSubsetProceeding = 0;
         },
         {{1020, "1"}}, subsetDefault},
        {"subset: employment 6 and proceeding 3 show the defaults", runSubsetSettingsDialog,
         [](AppState& s) {
             s.wSubsetEmployment = 6;
             s.wSubsetProceeding = 3;
         },
         {{1020, "1"}}, subsetDefault},
        {"drawing: defaults", runDrawingSettingsDialog, asStarted, {}, drawingDefault},
        {"drawing: every flag inverted, no tuple highlight", runDrawingSettingsDialog,
         [](AppState& s) {
             // Each flag is flipped from its default, and highlight 0 checks "none" (1027).
             s.dwFrameGraphFields = 0;
             s.dwShadedOriginalPulses = 0;
             s.dwHighlightDetectedPulses = 1;
             s.dwSpecialGraphSize = 1;
             s.wTupleHighlight = 0;
         },
         {},
         {{1044, false}, {1024, false}, {1023, true}, {1043, true}, {1025, false}, {1026, false}, {1027, true}}},
        {"drawing: dotted frame", runDrawingSettingsDialog, [](AppState& s) { s.wTupleHighlight = 1; }, {},
         with(drawingDefault, {{1025, true}, {1026, false}})},
        {"drawing: an unknown highlight shows the coloured background", runDrawingSettingsDialog,
         [](AppState& s) { s.wTupleHighlight = 7; }, {}, drawingDefault},
        {"statistics: defaults", runStatisticsParameters, asStarted, {{1033, "0.25"}}, statisticsDefault},
        {"statistics: detection error, summary view, fixed bound", runStatisticsParameters,
         [](AppState& s) {
             // Handling 2 checks 1029, view 2 checks 1031, and the fixed bound shows 0.5.
             s.dwHandlingCase = 2;
             s.dwViewCase = 2;
             s.dwFixedUpperBound = 1;
             s.dUpperBound = 0.5;
         },
         {{1033, "0.5"}},
         {{1028, false}, {1029, true}, {1030, false}, {1031, true}, {1032, true}}},
        {"statistics: handling 3 has no radio here and shows restoring error", runStatisticsParameters,
         [](AppState& s) { s.dwHandlingCase = 3; }, {{1033, "0.25"}}, statisticsDefault},
        {"statistics: unknown handling and view cases show the first radios", runStatisticsParameters,
         [](AppState& s) {
             // 0 and 9 match no radio, so the first radio of each group is checked.
             s.dwHandlingCase = 0;
             s.dwViewCase = 9;
         },
         {{1033, "0.25"}}, statisticsDefault},
        {"statistics with recognition: defaults", runStatisticsWithRecognition, asStarted, {{1033, "0.25"}},
         recognitionDefault},
        {"statistics with recognition: recognition error, bounds excluded", runStatisticsWithRecognition,
         [](AppState& s) {
             // Only the recognition variant has a radio for handling 3, so it shows 1034 checked.
             s.dwHandlingCase = 3;
             s.dwBoundsIncluded = 0;
         },
         {{1033, "0.25"}}, with(recognitionDefault, {{1028, false}, {1034, true}, {1042, false}})},
        {"statistics with recognition: detection error", runStatisticsWithRecognition,
         [](AppState& s) { s.dwHandlingCase = 2; }, {{1033, "0.25"}},
         with(recognitionDefault, {{1028, false}, {1029, true}})},
        {"statistics with recognition: an unknown handling case shows restoring error", runStatisticsWithRecognition,
         [](AppState& s) { s.dwHandlingCase = 4; }, {{1033, "0.25"}}, recognitionDefault},
    };
    // Each case cancels, since no answer is queued. The shown texts and checks are compared as
    // whole maps, so an extra or missing control fails too.
    for (const Case& c : cases) {
        DialogBench bench;
        c.setup(bench.state);
        EXPECT_FALSE(c.run(bench.window, bench.state)) << c.what;
        ASSERT_EQ(bench.scripted.dialogs.shown.size(), 1u) << c.what;
        EXPECT_EQ(bench.scripted.dialogs.shown[0].texts, c.texts) << c.what;
        EXPECT_EQ(bench.scripted.dialogs.shown[0].checks, c.checks) << c.what;
    }
}

TEST(ParameterDialogTest, TheUpperBoundIsShownWithFiveSignificantDigits)
{
    // Five significant digits with trailing zeros dropped: 0.123456789 shows 0.12346, 2.0 shows 2,
    // and 1234567 switches to exponent form 1.2346e+06.
    const std::map<double, std::string> cases = {{0.25, "0.25"},         {2.0, "2"},
                                                  {0.123456789, "0.12346"}, {0.00012345678, "0.00012346"},
                                                  {1234567.0, "1.2346e+06"}, {100000.0, "1e+05"}};
    for (const auto& [bound, shown] : cases) {
        DialogBench bench;
        bench.state.dUpperBound = bound;
        runStatisticsParameters(bench.window, bench.state);
        // at(0) throws when no dialog was shown, failing the case instead of reading past the end.
        EXPECT_EQ(bench.scripted.dialogs.shown.at(0).text(1033), shown);
    }
}

// ---------------------------------------------------------------------------------------
// What OK writes and Cancel leaves

TEST(ParameterDialogTest, OkWritesTheTypedValuesAndCancelLeavesEverything)
{
    // A dialog, its prepared state, the answer (clicks, typed texts, OK or Cancel) and the exact
    // members that must change.
    struct Case {
        const char* what;
        RunDialog run;
        StateSetup setup;
        DialogAnswer answer;
        Members changes; // every member that changes; all others must keep their values
    };
    // Builds an answer that clicks and types and then presses Cancel.
    const auto cancelled = [](std::vector<std::int32_t> clicks, std::map<std::int32_t, std::string> texts = {}) {
        return DialogAnswer{std::move(clicks), std::move(texts), false};
    };
    // The required list as start-up leaves it holds 1 … 20 in order; these are its entries 4 … 20,
    // which a dialog writing only the first entries must leave in place.
    const std::string requiredRest = "4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20";
    // Two required etalons at the start, so a typed count of 2 is no change.
    const StateSetup twoRequired = [](AppState& s) { s.wRequiredCount = 2; };
    // Every case is traced below by comparing all members before and after; only the members named
    // in the case may change.
    const Case cases[] = {
        {"create series: the typed parameters, the etalon number into the setting itself", runCreateSeriesDialog,
         asStarted,
         {{}, {{1000, "600"}, {1001, "30"}, {1003, "150"}, {1004, "3"}, {1005, "80"}, {1006, "70"}}},
         {{"dwSeriesLengthInput", "600"},
          {"wTminInput", "30"},
          {"wTmaxInput", "150"},
          {"dwDefaultEtalon", "3"},
          {"wMakeEnergyInput", "80"},
          {"wProcEnergyInput", "70"},
          {"dwDialogAccepted", "1"}}},
        {"create series: OK as shown copies the settings and the selected etalon", runCreateSeriesDialog,
         [](AppState& s) {
             // OK with nothing typed copies the shown settings into the working copies, and the
             // selected etalon 5 into dwDefaultEtalon.
             s.dwSeriesLength = 600;
             s.wTmin = 30;
             s.wTmax = 150;
             s.dwSelectedEtalon = 5;
             s.wMakeEnergyLevel = 90;
             s.wProcEnergyLevel = 80;
         },
         {},
         {{"dwSeriesLengthInput", "600"},
          {"wTminInput", "30"},
          {"wTmaxInput", "150"},
          {"dwDefaultEtalon", "5"},
          {"wMakeEnergyInput", "90"},
          {"wProcEnergyInput", "80"},
          {"dwDialogAccepted", "1"}}},
        {"create series: energy levels from none to all of a pulse", runCreateSeriesDialog, asStarted,
         {{}, {{1005, "0"}, {1006, "100"}}},
         {{"wMakeEnergyInput", "0"}, {"wProcEnergyInput", "100"}, {"dwDialogAccepted", "1"}}},
        {"create series: Cancel", runCreateSeriesDialog, asStarted, cancelled({}, {{1000, "600"}, {1004, "3"}}),
         {{"dwDialogAccepted", "0"}}},
        {"series structure: the count, the shown entries of the list, the noise level", runSeriesStructureDialog,
         asStarted, {{}, {{1007, "25"}, {1010, "3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20"}, {1011, "35"}}},
         {{"wPulsesNumberInput", "25"},
          {"lpEtalonSequenceInput", "3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,19,20,21,22,23,24,25,26,27,28,29,30"},
          {"wNoiseLevelInput", "35"},
          {"dwDialogAccepted", "1"}}},
        {"series structure: a smaller count needs only its entries; the others keep their values",
         runSeriesStructureDialog, asStarted, {{}, {{1007, "6"}, {1010, "9 8,7,6,5,4"}}},
         {{"wPulsesNumberInput", "6"},
          {"lpEtalonSequenceInput", "9,8,7,6,5,4,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30"},
          {"wNoiseLevelInput", "20"},
          {"dwDialogAccepted", "1"}}},
        {"series structure: blanks around a number", runSeriesStructureDialog, asStarted,
         {{}, {{1007, " 7\t"}, {1010, "2,2,2,2,2,2,2"}, {1011, "\t+35 "}}},
         {{"wPulsesNumberInput", "7"},
          {"lpEtalonSequenceInput", "2,2,2,2,2,2,2,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30"},
          {"wNoiseLevelInput", "35"},
          {"dwDialogAccepted", "1"}}},
        {"series structure: a typed count of 20 reads only the 18 entries shown", runSeriesStructureDialog, asStarted,
         {{}, {{1007, "20"}, {1010, "7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7"}}},
         {{"wPulsesNumberInput", "20"},
          {"lpEtalonSequenceInput", "7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,19,20,21,22,23,24,25,26,27,28,29,30"},
          {"wNoiseLevelInput", "20"},
          {"dwDialogAccepted", "1"}}},
        {"series structure: Cancel", runSeriesStructureDialog, asStarted,
         cancelled({}, {{1007, "20"}, {1010, "9,9"}}), {{"dwDialogAccepted", "0"}}},
        {"required etalons: the count and that many entries", runRequiredEtalonsDialog, asStarted,
         {{}, {{1014, "3"}, {1013, "4,5,6"}}},
         {{"wRequiredCount", "3"}, {"lpRequiredList", "4,5,6," + requiredRest}, {"dwDialogAccepted", "1"}}},
        {"required etalons: entries past the count are not read", runRequiredEtalonsDialog, twoRequired,
         {{}, {{1014, "2"}, {1013, "9,8,x"}}},
         {{"lpRequiredList", "9,8,3," + requiredRest}, {"dwDialogAccepted", "1"}}},
        {"required etalons: Cancel", runRequiredEtalonsDialog, asStarted, cancelled({}, {{1014, "3"}, {1013, "4"}}),
         {{"dwDialogAccepted", "0"}}},
        {"location parameters: every field", runLocationParametersDialog, asStarted,
         {{},
          {{1015, "8"}, {1016, "25"}, {1017, "3"}, {1019, "10"}, {1018, "5"}, {1020, "7"}, {1021, "50"}}},
         {{"wMinPulsesInput", "8"},
          {"wMaxPulsesInput", "25"},
          {"wPulsesIncrement", "3"},
          {"wNoiseInitial", "10"},
          {"wNoiseSteps", "5"},
          {"wNoiseIncrement", "7"},
          {"wRepeats", "50"},
          {"dwDialogAccepted", "1"}}},
        {"location parameters: an increment of 0 is left for the command to replace", runLocationParametersDialog,
         asStarted, {{}, {{1017, "0"}}}, {{"wPulsesIncrement", "0"}, {"dwDialogAccepted", "1"}}},
        {"location parameters: Cancel", runLocationParametersDialog, asStarted,
         cancelled({}, {{1015, "8"}, {1021, "50"}}), {{"dwDialogAccepted", "0"}}},
        {"subset: the clicked choices; the disabled position is written back as shown", runSubsetSettingsDialog,
         [](AppState& s) { s.wSubsetInitPosition = 3; }, {{1016, 1022}, {{1020, "0"}}},
         {{"wSubsetEmployment", "2"}, {"wSubsetProceeding", "2"}}},
        {"subset: the last click of a group counts", runSubsetSettingsDialog,
         [](AppState& s) { s.wSubsetProceeding = 2; }, {{1019, 1015, 1017, 1021}, {}},
         {{"wSubsetEmployment", "3"}, {"wSubsetProceeding", "1"}}},
        {"subset: every employment radio", runSubsetSettingsDialog, asStarted, {{1019}, {}},
         {{"wSubsetEmployment", "5"}}},
        {"subset: OK without a click applies the radios shown for values no radio stands for",
         runSubsetSettingsDialog,
         [](AppState& s) {
             s.wSubsetEmployment = 9;
             s.wSubsetProceeding = 0;
         },
         {}, {{"wSubsetEmployment", "4"}, {"wSubsetProceeding", "1"}}},
        {"subset: Cancel after clicks", runSubsetSettingsDialog, asStarted, cancelled({1015, 1022}, {{1020, "5"}}),
         {}},
        {"drawing: every control toggled", runDrawingSettingsDialog, asStarted, {{1044, 1024, 1023, 1043, 1025}, {}},
         {{"dwFrameGraphFields", "0"},
          {"dwShadedOriginalPulses", "0"},
          {"dwHighlightDetectedPulses", "1"},
          {"dwSpecialGraphSize", "1"},
          {"wTupleHighlight", "1"}}},
        {"drawing: no tuple highlight", runDrawingSettingsDialog, asStarted, {{1027}, {}}, {{"wTupleHighlight", "0"}}},
        {"drawing: coloured background", runDrawingSettingsDialog, [](AppState& s) { s.wTupleHighlight = 0; },
         {{1026}, {}}, {{"wTupleHighlight", "2"}}},
        {"drawing: a check box clicked twice is back where it was", runDrawingSettingsDialog, asStarted,
         {{1023, 1023}, {}}, {}},
        {"drawing: Cancel after toggling every control", runDrawingSettingsDialog, asStarted,
         cancelled({1044, 1024, 1023, 1043, 1025, 1027, 1026, 1025}), {}},
        {"statistics: the clicked cases and the typed fixed bound", runStatisticsParameters, asStarted,
         {{1029, 1031, 1032}, {{1033, "0.5"}}},
         {{"dwHandlingCase", "2"}, {"dwViewCase", "2"}, {"dwFixedUpperBound", "1"}, {"dUpperBound", "0.5"}}},
        {"statistics: back to the first radios", runStatisticsParameters,
         [](AppState& s) {
             // Clicking 1029 and then 1028 ends on the first radio, and 1030 likewise, so both
             // cases go back to 1.
             s.dwHandlingCase = 2;
             s.dwViewCase = 2;
         },
         {{1029, 1028, 1030}, {}}, {{"dwHandlingCase", "1"}, {"dwViewCase", "1"}}},
        {"statistics: a bound typed while it is not fixed is not read", runStatisticsParameters, asStarted,
         {{}, {{1033, "0.7"}}}, {}},
        {"statistics: unfixing the bound leaves it, however small the text", runStatisticsParameters,
         [](AppState& s) { s.dwFixedUpperBound = 1; }, {{1032}, {{1033, "0.0001"}}}, {{"dwFixedUpperBound", "0"}}},
        {"statistics: a fixed bound accepted as shown keeps 5 significant digits", runStatisticsParameters,
         [](AppState& s) {
             // The bound is shown as 0.12346 and OK reads the shown text back, so the stored value
             // is the rounded one.
             s.dwFixedUpperBound = 1;
             s.dUpperBound = 0.123456789;
         },
         {}, {{"dUpperBound", text(0.12346)}}},
        {"statistics: the bound is read as a decimal fraction", runStatisticsParameters,
         [](AppState& s) { s.dwFixedUpperBound = 1; }, {{}, {{1033, " .015 "}}}, {{"dUpperBound", text(0.015)}}},
        {"statistics: OK without a click applies restoring error, which the dialog shows for handling 3",
         runStatisticsParameters, [](AppState& s) { s.dwHandlingCase = 3; }, {}, {{"dwHandlingCase", "1"}}},
        {"statistics: OK applies the first radios shown for unknown cases and the flags as shown",
         runStatisticsParameters,
         [](AppState& s) {
             // A fixed-bound flag of 5 shows checked, so OK writes 1; the unknown cases become the
             // first radios shown.
             s.dwHandlingCase = 0;
             s.dwViewCase = 9;
             s.dwFixedUpperBound = 5;
         },
         {}, {{"dwHandlingCase", "1"}, {"dwViewCase", "1"}, {"dwFixedUpperBound", "1"}}},
        {"statistics with recognition: OK without a click keeps handling 3, which it shows",
         runStatisticsWithRecognition, [](AppState& s) { s.dwHandlingCase = 3; }, {}, {}},
        {"statistics with recognition: an unknown handling case becomes the restoring error shown",
         runStatisticsWithRecognition, [](AppState& s) { s.dwHandlingCase = 4; }, {}, {{"dwHandlingCase", "1"}}},
        {"drawing: OK without a click applies what is shown for values no control stands for",
         runDrawingSettingsDialog,
         [](AppState& s) {
             // Highlight 7 shows the coloured background, so OK writes 2. A graph-size flag of 3
             // shows checked, so OK writes 1.
             s.wTupleHighlight = 7;
             s.dwSpecialGraphSize = 3;
         },
         {}, {{"wTupleHighlight", "2"}, {"dwSpecialGraphSize", "1"}}},
        {"statistics: bounds included is not touched without its check box", runStatisticsParameters,
         [](AppState& s) { s.dwBoundsIncluded = 0; }, {{1029}, {}}, {{"dwHandlingCase", "2"}}},
        {"statistics: Cancel after every click", runStatisticsParameters, asStarted,
         cancelled({1029, 1031, 1032}, {{1033, "0.5"}}), {}},
        {"statistics with recognition: recognition error, bounds excluded", runStatisticsWithRecognition, asStarted,
         {{1034, 1042}, {}}, {{"dwHandlingCase", "3"}, {"dwBoundsIncluded", "0"}}},
        {"statistics with recognition: Cancel after every click", runStatisticsWithRecognition, asStarted,
         cancelled({1034, 1042, 1031, 1032}, {{1033, "0.5"}}), {}},
    };
    // Snapshot, run with the answer, then compare: the return must equal ok, the state must equal
    // the snapshot with the case's changes laid over it, and no message may appear.
    for (const Case& c : cases) {
        DialogBench bench;
        c.setup(bench.state);
        const Members before = membersOf(bench.state);
        EXPECT_EQ(bench.runAnswered(c.run, c.answer), c.answer.ok) << c.what;
        EXPECT_EQ(differences(overlaid(before, c.changes), membersOf(bench.state)), "") << c.what;
        EXPECT_TRUE(bench.scripted.messages().empty()) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Refusals and the limits that are still accepted

struct LimitCase {
    // The description, and the dialog with the state and answer it is run with.
    const char* what;
    RunDialog run;
    StateSetup setup;
    DialogAnswer answer;
    const char* mentions; // a word of the refusal; null when the input is accepted
};

// Valid parameters to which a case adds the faulty one.
DialogAnswer seriesParameters(std::map<std::int32_t, std::string> typed)
{
    // A valid create-series answer of 1200 samples, Tmin 40, Tmax 181 and etalon 1, with the
    // energies as shown; a case replaces one text to make it faulty or extreme.
    std::map<std::int32_t, std::string> texts = {{1000, "1200"}, {1001, "40"}, {1003, "181"}, {1004, "1"}};
    for (const auto& [id, value] : typed) texts[id] = value;
    // No clicks, and OK pressed.
    return {{}, texts, true};
}

// OK pressed after the given texts and clicks.
DialogAnswer typed(std::map<std::int32_t, std::string> texts, std::vector<std::int32_t> clicks = {})
{
    return {std::move(clicks), std::move(texts), true};
}

// The fixed bound starts checked, so its edit is read without clicking 1032, which would uncheck
// it.
const StateSetup fixedBound = [](AppState& s) { s.dwFixedUpperBound = 1; };
const StateSetup shortSeriesInput = [](AppState& s) { s.dwSeriesLengthInput = 100; }; // pulse counts (0 →) 1 … 3

// Cases with a mention must be refused; those with null, after the blank line, are limits that
// must be accepted. Inputs such as 65536, 65537 or 65576 become in-range values once cut to 16
// bits. Their refusals, quoting the typed number, show that each field is checked before it is
// narrowed.
const LimitCase limitCases[] = {
    {"create series: Tmin 0", runCreateSeriesDialog, asStarted, seriesParameters({{1001, "0"}}), "Tmin"},
    {"create series: a Tmin that is 0 in 16 bits", runCreateSeriesDialog, asStarted,
     seriesParameters({{1001, "65536"}}), "Tmin"},
    {"create series: Tmin above Tmax", runCreateSeriesDialog, asStarted, seriesParameters({{1001, "182"}}), "Tmin"},
    {"create series: Tmax below the pulse length", runCreateSeriesDialog, asStarted,
     seriesParameters({{1001, "10"}, {1003, "19"}}), "pulse length"},
    {"create series: a series shorter than a pulse", runCreateSeriesDialog, asStarted,
     seriesParameters({{1000, "19"}}), "series length"},
    {"create series: a series longer than 32767", runCreateSeriesDialog, asStarted,
     seriesParameters({{1000, "32768"}}), "32767"},
    {"create series: etalon 0", runCreateSeriesDialog, asStarted, seriesParameters({{1004, "0"}}), "etalon"},
    {"create series: an etalon past the alphabet", runCreateSeriesDialog, asStarted,
     seriesParameters({{1004, "21"}}), "etalon"},
    {"create series: no pulse count fits (least 60 / 30 = 2, greatest 51 / 30 = 1)", runCreateSeriesDialog,
     asStarted, seriesParameters({{1000, "41"}, {1001, "30"}, {1003, "30"}}), "pulse count"},
    {"create series: a Tmin that would be 40 in 16 bits", runCreateSeriesDialog, asStarted,
     seriesParameters({{1001, "65576"}}), "Tmin (65576)"},
    {"create series: a Tmax that would be 181 in 16 bits", runCreateSeriesDialog, asStarted,
     seriesParameters({{1003, "65717"}}), "Tmax (65717)"},
    {"create series: a length beyond 32 bits", runCreateSeriesDialog, asStarted,
     seriesParameters({{1000, "99999999999999999999"}}), "series length"},
    {"create series: a saved energy above all of it", runCreateSeriesDialog, asStarted,
     seriesParameters({{1005, "101"}}), "energy level (101)"},
    {"create series: a saved energy that would be 4464 in 16 bits", runCreateSeriesDialog, asStarted,
     seriesParameters({{1005, "70000"}}), "energy level (70000)"},
    {"create series: a negative saved energy for processing", runCreateSeriesDialog, asStarted,
     seriesParameters({{1006, "-1"}}), "energy level (-1)"},
    {"required etalons: an empty member", runRequiredEtalonsDialog, asStarted,
     typed({{1014, "3"}, {1013, "1,,2"}}), "number 2 is \"\""},
    {"required etalons: fewer numbers than the count", runRequiredEtalonsDialog, asStarted,
     typed({{1014, "3"}, {1013, "1,2"}}), "must hold 3 etalon numbers from 1 to 20; number 3 is missing"},
    {"required etalons: an etalon past the alphabet", runRequiredEtalonsDialog, asStarted,
     typed({{1014, "2"}, {1013, "1,21"}}), "number 2 is \"21\""},
    {"required etalons: an etalon that would be 1 in 16 bits", runRequiredEtalonsDialog, asStarted,
     typed({{1014, "1"}, {1013, "65537"}}), "number 1 is \"65537\""},
    {"required etalons: a count of 0", runRequiredEtalonsDialog, asStarted, typed({{1014, "0"}, {1013, "5"}}),
     "The number of required etalons (0) must lie between 1 and 20."},
    {"required etalons: a count above the capacity", runRequiredEtalonsDialog, asStarted,
     typed({{1014, "21"}, {1013, "5"}}), "The number of required etalons (21) must lie between 1 and 20."},
    {"series structure: a sequence shorter than the count", runSeriesStructureDialog, asStarted,
     typed({{1007, "8"}, {1010, "1,2,3,4,5,6,7"}}), "must hold 8 etalon numbers from 1 to 20; number 8 is missing"},
    {"series structure: an etalon past the alphabet in the sequence", runSeriesStructureDialog, asStarted,
     typed({{1007, "6"}, {1010, "1,2,3,4,5,25"}}), "The sequence of etalons must hold etalon numbers from 1 to 20; "
                                                      "number 6 is \"25\"."},
    {"series structure: entries past a smaller count are still read", runSeriesStructureDialog, asStarted,
     typed({{1007, "6"}, {1010, "1,2,3,4,5,6,0"}}), "number 7 is \"0\""},
    {"series structure: a count above the bounds shown", runSeriesStructureDialog, asStarted,
     typed({{1007, "31"}}), "The number of pulses (31) must lie between 6 and 30."},
    {"series structure: noise 10923", runSeriesStructureDialog, asStarted, typed({{1011, "10923"}}), "noise"},
    {"series structure: noise -1", runSeriesStructureDialog, asStarted, typed({{1011, "-1"}}), "noise"},
    {"series structure: noise 40000, negative in 16 bits", runSeriesStructureDialog, asStarted,
     typed({{1011, "40000"}}), "noise"},
    {"location parameters: one noise step", runLocationParametersDialog, asStarted, typed({{1018, "1"}}),
     "noise steps"},
    {"location parameters: no repeats", runLocationParametersDialog, asStarted, typed({{1021, "0"}}), "repeats"},
    {"location parameters: the highest noise level 10000 + 462 x 2", runLocationParametersDialog, asStarted,
     typed({{1019, "10000"}, {1018, "3"}, {1020, "462"}}), "noise"},
    {"location parameters: pulse counts from 10 to 8", runLocationParametersDialog, asStarted,
     typed({{1015, "10"}, {1016, "8"}}), "pulse counts"},
    {"location parameters: from below the least count 6", runLocationParametersDialog, asStarted,
     typed({{1015, "5"}}), "pulse counts"},
    {"location parameters: to above the greatest count 30", runLocationParametersDialog, asStarted,
     typed({{1016, "31"}}), "pulse counts"},
    {"location parameters: from 0 when the least count 0 is raised to 1", runLocationParametersDialog,
     shortSeriesInput, typed({{1015, "0"}, {1016, "3"}}), "pulse counts"},
    {"location parameters: steps that would be 2 in 16 bits", runLocationParametersDialog, asStarted,
     typed({{1018, "65538"}}), "noise steps (65538)"},
    {"location parameters: repeats that would be 1 in 16 bits", runLocationParametersDialog, asStarted,
     typed({{1021, "65537"}}), "repeats (65537)"},
    {"location parameters: a count from that would be 6 in 16 bits", runLocationParametersDialog, asStarted,
     typed({{1015, "65542"}}), "least pulse count (65542)"},
    {"location parameters: a noise level that would be 0 in 16 bits", runLocationParametersDialog, asStarted,
     typed({{1019, "65536"}}), "initial noise level (65536)"},
    {"location parameters: a negative increment", runLocationParametersDialog, asStarted, typed({{1017, "-1"}}),
     "increment (-1)"},
    {"statistics: a fixed bound below 0.001", runStatisticsParameters, asStarted,
     typed({{1033, "0.0009"}}, {1032}), "upper bound"},
    {"statistics: a fixed bound that is not a number", runStatisticsParameters, fixedBound, typed({{1033, "abc"}}),
     "upper bound"},
    {"statistics with recognition: a fixed bound of 0", runStatisticsWithRecognition, fixedBound,
     typed({{1033, "0"}}, {1034}), "upper bound"},
    {"statistics with recognition: an infinite fixed bound", runStatisticsWithRecognition, fixedBound,
     typed({{1033, "inf"}}), "upper bound"},
    {"statistics: a fixed bound above 1, where every curve would lie flat", runStatisticsParameters, fixedBound,
     typed({{1033, "1.5"}}), "The upper bound (1.5) must lie between 0.001 and 1."},
    {"statistics: a fixed bound of more digits than a double holds", runStatisticsParameters, fixedBound,
     typed({{1033, std::string(400, '9')}}), "must lie between 0.001 and 1"},
    {"statistics with recognition: a fixed bound that is no number at all", runStatisticsWithRecognition,
     fixedBound, typed({{1033, "nan"}}), "upper bound"},

    {"create series: a series of 32767 samples", runCreateSeriesDialog, asStarted,
     seriesParameters({{1000, "32767"}, {1001, "1"}, {1003, "20"}}), nullptr},
    {"create series: a series of one pulse, Tmin = Tmax = pulse length", runCreateSeriesDialog, asStarted,
     seriesParameters({{1000, "20"}, {1001, "20"}, {1003, "20"}}), nullptr},
    {"create series: the last etalon", runCreateSeriesDialog, asStarted, seriesParameters({{1004, "20"}}), nullptr},
    {"create series: Tmin and Tmax as wide as 16 bits go", runCreateSeriesDialog, asStarted,
     seriesParameters({{1000, "32767"}, {1001, "32747"}, {1003, "65535"}}), nullptr},
    {"required etalons: every etalon of the alphabet", runRequiredEtalonsDialog, asStarted,
     typed({{1014, "20"}, {1013, "20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1"}}), nullptr},
    {"required etalons: repeated etalons", runRequiredEtalonsDialog, asStarted,
     typed({{1014, "3"}, {1013, "3 3,3"}}), nullptr},
    {"location parameters: an increment as wide as 16 bits go", runLocationParametersDialog, asStarted,
     typed({{1017, "65535"}}), nullptr},
    {"series structure: noise 10922", runSeriesStructureDialog, asStarted, typed({{1011, "10922"}}), nullptr},
    {"series structure: noise 0", runSeriesStructureDialog, asStarted, typed({{1011, "0"}}), nullptr},
    {"location parameters: the highest noise level 10000 + 461 x 2", runLocationParametersDialog, asStarted,
     typed({{1019, "10000"}, {1018, "3"}, {1020, "461"}}), nullptr},
    {"location parameters: 2 steps, 1 repeat, the whole pulse-count range", runLocationParametersDialog, asStarted,
     typed({{1018, "2"}, {1021, "1"}, {1015, "6"}, {1016, "30"}}), nullptr},
    {"location parameters: from 1 when the least count 0 is raised to 1", runLocationParametersDialog,
     shortSeriesInput, typed({{1015, "1"}, {1016, "3"}}), nullptr},
    {"statistics: a fixed bound of 0.001", runStatisticsParameters, fixedBound, typed({{1033, "0.001"}}), nullptr},
    {"statistics: a fixed bound of 1", runStatisticsParameters, fixedBound, typed({{1033, "1"}}), nullptr},
    {"series structure: the bounds shown", runSeriesStructureDialog, asStarted, typed({{1007, "30"}}), nullptr},
    {"series structure: the least count shown", runSeriesStructureDialog, asStarted,
     typed({{1007, "6"}, {1010, "1,2,3,4,5,6"}}), nullptr},
    {"subset: nothing is refused", runSubsetSettingsDialog, asStarted, typed({{1020, "0"}}), nullptr},
};

TEST(ParameterDialogTest, RefusedInputChangesNothingAndLimitsAreAccepted)
{
    for (const LimitCase& c : limitCases) {
        DialogBench bench;
        c.setup(bench.state);
        // Starting the flag at 0 rather than the bench's -1 means a refusal that leaves it at 0
        // counts as no change.
        bench.state.dwDialogAccepted = 0;
        const Members before = membersOf(bench.state);
        const bool accepted = bench.runAnswered(c.run, c.answer);
        const auto& messages = bench.scripted.messages();
        // An accepted limit must return true with no message; the values it wrote are checked
        // elsewhere.
        if (c.mentions == nullptr) {
            EXPECT_TRUE(accepted) << c.what;
            EXPECT_TRUE(messages.empty()) << c.what << ": " << (messages.empty() ? "" : messages[0].text);
            continue;
        }
        EXPECT_FALSE(accepted) << c.what;
        // A refusal must leave every member as it was, arrays included.
        EXPECT_EQ(differences(before, membersOf(bench.state)), "") << c.what;
        ASSERT_EQ(messages.size(), 1u) << c.what;
        // The message box carries the title of the refused dialog, as recorded by the scripted
        // dialogs, and an exclamation icon.
        EXPECT_EQ(messages[0].caption, bench.scripted.dialogs.titles.at(0)) << c.what;
        EXPECT_EQ(messages[0].icon, MessageIcon::exclamation) << c.what;
        // Only a word or phrase is matched, so the rest of the message may change.
        EXPECT_NE(messages[0].text.find(c.mentions), std::string::npos) << c.what << ": " << messages[0].text;
    }
}

// ---------------------------------------------------------------------------------------
// Text that is not a number of its field, in every edit field (the disabled subset init
// position cannot be typed into): refused with the field's message, which quotes what was
// typed, and nothing changes.

struct TypedField {
    // A dialog, the answer that makes its other fields valid, the field to type into and its
    // refusal quotes.
    const char* what;
    RunDialog run;
    DialogAnswer answer; // usable texts for the other fields, and the clicks
    std::int32_t field;
    const char* justOutside; // a number just outside the field's range
    const char* outsideQuote = nullptr; // how its refusal quotes it, when not "(number)"
    bool list = false;                  // a list of etalon numbers
};

TEST(ParameterDialogTest, EveryFieldRefusesTextThatIsNotANumberOfItsRangeAndQuotesIt)
{
    using namespace dialog_id;
    // series makes the create-series fields valid, asShown presses OK with nothing typed, and
    // boundFixed clicks 1032 so the bound edit is read.
    const DialogAnswer series = seriesParameters({});
    const DialogAnswer asShown{{}, {}, true};
    const DialogAnswer boundFixed{{fixedUpperBound}, {}, true};
    // Each justOutside lies one step past its field's range. Tmax 39 falls below Tmin 40 and gets
    // its own message, and a pulse count of 5 or 31 is quoted as the whole range given.
    const TypedField fields[] = {
        {"series length", runCreateSeriesDialog, series, seriesLength, "19"},
        {"Tmin", runCreateSeriesDialog, series, minInterval, "0"},
        {"Tmax", runCreateSeriesDialog, series, maxInterval, "39", "Tmax (39) must not be below Tmin (40)"},
        {"etalon number", runCreateSeriesDialog, series, etalonNumber, "21"},
        {"saved energy for creating", runCreateSeriesDialog, series, makeEnergy, "101"},
        {"saved energy for processing", runCreateSeriesDialog, series, procEnergy, "-1"},
        {"number of pulses", runSeriesStructureDialog, asShown, pulsesNumber, "5"},
        {"sequence of etalons", runSeriesStructureDialog, asShown, sequence, "21", nullptr, true},
        {"noise level", runSeriesStructureDialog, asShown, noiseLevel, "10923"},
        {"number of required etalons", runRequiredEtalonsDialog, asShown, requiredCount, "21"},
        {"list of required etalons", runRequiredEtalonsDialog, asShown, requiredList, "0", nullptr, true},
        {"least pulse count", runLocationParametersDialog, asShown, pulsesFrom, "5", "(from 5 to 30 was given)"},
        {"greatest pulse count", runLocationParametersDialog, asShown, pulsesTo, "31", "(from 6 to 31 was given)"},
        {"pulse count increment", runLocationParametersDialog, asShown, pulsesIncrement, "65536"},
        {"initial noise level", runLocationParametersDialog, asShown, noiseInitial, "10923"},
        {"noise steps", runLocationParametersDialog, asShown, noiseSteps, "1"},
        {"noise increment", runLocationParametersDialog, asShown, noiseIncrement, "10923"},
        {"repeats", runLocationParametersDialog, asShown, repeats, "0"},
        {"upper bound", runStatisticsParameters, boundFixed, upperBound, "0.0009"},
        {"upper bound with recognition", runStatisticsWithRecognition, boundFixed, upperBound, "1.0001"},
    };
    for (const TypedField& f : fields) {
        // Eleven digits, past any 32-bit value: it is still refused with the digits quoted in
        // brackets as typed.
        const std::string past31Bits = "99999999999";
        // The braced list holds C strings, and each one is copied into typed.
        for (const std::string typed : {"xyz", "", "   ", "12a", "0.25x", "1e3", "+", "-", "0x10", past31Bits.c_str(),
                                        f.justOutside}) {
            SCOPED_TRACE(std::string(f.what) + ": \"" + typed + "\"");
            // A list quotes its first entry; a field quotes a number in brackets, other text
            // in quotes, without the blanks around it.
            const bool number = typed == past31Bits || typed == f.justOutside;
            // Only "   " has blanks around it; it is quoted trimmed, as "".
            const std::string trimmed = typed == "   " ? "" : typed;
            std::string quote = number ? "(" + typed + ")" : "not \"" + trimmed + "\"";
            if (typed == f.justOutside && f.outsideQuote != nullptr) quote = f.outsideQuote;
            // A list field quotes its first entry: an empty text has none and is "missing", while
            // "   " splits into empty entries and is quoted as "".
            if (f.list) quote = typed.empty() ? "number 1 is missing" : "number 1 is \"" + trimmed + "\"";

            // A fresh bench for every text, so one refusal cannot affect the next.
            DialogBench bench;
            bench.state.dwDialogAccepted = 0;
            const Members before = membersOf(bench.state);
            DialogAnswer answer = f.answer;
            answer.texts[f.field] = typed;
            // Every text here must be refused, including the ones for which the field has a usable
            // default.
            EXPECT_FALSE(bench.runAnswered(f.run, answer));
            EXPECT_EQ(differences(before, membersOf(bench.state)), "");
            const auto& messages = bench.scripted.messages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].caption, bench.scripted.dialogs.titles.at(0));
            EXPECT_EQ(messages[0].icon, MessageIcon::exclamation);
            // The message and the expected quote are both printed, so a wrong quote can be read
            // directly.
            EXPECT_NE(messages[0].text.find(quote), std::string::npos) << messages[0].text << "\nwants: " << quote;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Random and hostile text in every edit field: each is either refused, with the dialog's
// message and nothing changed, or accepted with a value the workbench can use.

bool sameNumber(long double typed, std::int64_t kept) { return typed == static_cast<long double>(kept); }

// The number typed, blanks and tabs around it left out.
long double typedNumber(const std::string& typed)
{
    // A text of blanks only reads as 0; otherwise the helper reads from the first character that
    // is not a blank.
    const std::size_t start = typed.find_first_not_of(" \t");
    return start == std::string::npos ? 0 : test::typedNumber(typed.substr(start));
}

// What an accepted field must have left: empty when the state is usable, else the fault.
using UsableCheck = std::function<std::string(const AppState&, const std::string& typed)>;

// A field, the state and answer it is typed into, and the check an accepted value must pass.
struct FuzzedField {
    const char* what;
    RunDialog run;
    StateSetup setup;
    DialogAnswer answer; // usable texts for the other fields, and the clicks
    std::int32_t field;
    UsableCheck usable;
};

// Empty means usable, so checks can be chained and the first fault returned.
std::string unless(bool usable, const std::string& fault) { return usable ? std::string() : fault; }

// A kept field equals the number typed, and lies in least … greatest.
UsableCheck keptAsTyped(std::function<std::int64_t(const AppState&)> kept, std::int64_t least, std::int64_t greatest)
{
    // The stored value is compared with the typed number as a long double. A text that is accepted
    // only after wrapping, such as Tmin 65576 kept as 40, is reported as "kept as 40".
    return [kept, least, greatest](const AppState& s, const std::string& typed) {
        const std::int64_t value = kept(s);
        if (!sameNumber(typedNumber(typed), value)) return "kept as " + std::to_string(value);
        return unless(value >= least && value <= greatest, "kept " + std::to_string(value) + " out of range");
    };
}

// The series geometry the working copies hold can build a series.
std::string usableGeometry(const AppState& s)
{
    // A series can be built only with 1 ≤ Tmin ≤ Tmax, a Tmax at least one pulse long, and a
    // length from one pulse up to 32767 samples.
    const bool usable = s.wTminInput >= 1 && s.wTminInput <= s.wTmaxInput && s.wTmaxInput >= s.wImpulseSize &&
                        s.dwSeriesLengthInput >= s.wImpulseSize && s.dwSeriesLengthInput <= 32767;
    return unless(usable, "geometry " + std::to_string(s.dwSeriesLengthInput) + "/" + std::to_string(s.wTminInput) +
                              "/" + std::to_string(s.wTmaxInput));
}

// The grid " Location Parameters" keeps for a 1200-sample series, Tmin 40, Tmax 181:
// pulse counts upward within 6 … 30, at least 2 noise steps up to 10922, a repeat.
std::string usableGrid(const AppState& s)
{
    // Computed in 64 bits so the highest level cannot wrap: initial 10000, increment 462 and 3
    // steps give 10924, which is unusable, while 461 gives 10922, which is just usable.
    const std::int64_t highest = std::int64_t{s.wNoiseInitial} + std::int64_t{s.wNoiseIncrement} * (s.wNoiseSteps - 1);
    const bool usable = s.wMinPulsesInput >= 6 && s.wMinPulsesInput <= s.wMaxPulsesInput &&
                        s.wMaxPulsesInput <= 30 && s.wNoiseSteps >= 2 && highest <= 10922 && s.wRepeats >= 1;
    return unless(usable, "an unusable grid");
}

std::vector<FuzzedField> fuzzedFields()
{
    using namespace dialog_id;
    // The whole-state check runs first; the field's own check runs only when the state is usable.
    const auto geometryAnd = [](UsableCheck check) {
        return [check](const AppState& s, const std::string& typed) {
            const std::string fault = usableGeometry(s);
            return fault.empty() ? check(s, typed) : fault;
        };
    };
    const auto gridAnd = [](UsableCheck check) {
        return [check](const AppState& s, const std::string& typed) {
            const std::string fault = usableGrid(s);
            return fault.empty() ? check(s, typed) : fault;
        };
    };
    // Both energy fields are typed as 100, the top of their range, so the other create-series
    // fields are tested beside extreme energies.
    const DialogAnswer seriesAnswer = seriesParameters({{makeEnergy, "100"}, {procEnergy, "100"}});
    const DialogAnswer asShown{{}, {}, true};
    const DialogAnswer boundFixed{{fixedUpperBound}, {}, true};
    // Used for both the count and the list fields: the count must fit the capacity and every
    // counted entry must lie in 1 … alphabet size.
    const UsableCheck requiredList = [](const AppState& s, const std::string&) {
        if (s.wRequiredCount < 1 || s.wRequiredCount > s.wRequiredCapacity) return std::string("a count out of range");
        for (std::uint16_t i = 0; i < s.wRequiredCount; ++i)
            if (s.lpRequiredList[i] < 1 || s.lpRequiredList[i] > s.wAlphabetSize)
                return "etalon " + std::to_string(s.lpRequiredList[i]) + " in the list";
        return std::string();
    };
    const UsableCheck upperBound = [](const AppState& s, const std::string& typed) {
        // The C library's reading, in the "C" locale of the tests.
        const double read = std::strtod(std::string(typed.c_str()).c_str(), nullptr);
        // Written as a negation so a NaN bound, which fails every comparison, is caught too.
        if (!(s.dUpperBound >= 0.001 && s.dUpperBound <= 1)) return "bound " + text(s.dUpperBound);
        return unless(s.dUpperBound == read, "bound " + text(s.dUpperBound) + ", typed " + text(read));
    };
    // Only the first wPulsesNumberInput entries are checked; the rest are not part of the series.
    const UsableCheck sequenceOfEtalons = [](const AppState& s, const std::string&) {
        for (std::uint16_t i = 0; i < s.wPulsesNumberInput; ++i)
            if (s.lpEtalonSequenceInput[i] < 1 || s.lpEtalonSequenceInput[i] > s.wAlphabetSize)
                return "etalon " + std::to_string(s.lpEtalonSequenceInput[i]) + " in the sequence";
        return std::string();
    };
    // Ranges follow the valid answer: Tmin may go up to Tmax 181, and Tmax from Tmin 40 up. The
    // disabled init position must stay 1 whatever is typed, and an unfixed bound must stay 0.25
    // because its edit is never read.
    return {
        {"length", runCreateSeriesDialog, asStarted, seriesAnswer, seriesLength,
         geometryAnd(keptAsTyped([](const AppState& s) { return s.dwSeriesLengthInput; }, 20, 32767))},
        {"Tmin", runCreateSeriesDialog, asStarted, seriesAnswer, minInterval,
         geometryAnd(keptAsTyped([](const AppState& s) { return s.wTminInput; }, 1, 181))},
        {"Tmax", runCreateSeriesDialog, asStarted, seriesAnswer, maxInterval,
         geometryAnd(keptAsTyped([](const AppState& s) { return s.wTmaxInput; }, 40, 65535))},
        {"etalon", runCreateSeriesDialog, asStarted, seriesAnswer, etalonNumber,
         keptAsTyped([](const AppState& s) { return s.dwDefaultEtalon; }, 1, 20)},
        {"saved energy", runCreateSeriesDialog, asStarted, seriesAnswer, makeEnergy,
         keptAsTyped([](const AppState& s) { return s.wMakeEnergyInput; }, 0, 100)},
        {"processed energy", runCreateSeriesDialog, asStarted, seriesAnswer, procEnergy,
         keptAsTyped([](const AppState& s) { return s.wProcEnergyInput; }, 0, 100)},
        {"pulse count", runSeriesStructureDialog, asStarted, asShown, pulsesNumber,
         keptAsTyped([](const AppState& s) { return s.wPulsesNumberInput; }, 6, 30)},
        {"etalon sequence", runSeriesStructureDialog, asStarted, asShown, sequence, sequenceOfEtalons},
        {"noise level", runSeriesStructureDialog, asStarted, asShown, noiseLevel,
         keptAsTyped([](const AppState& s) { return s.wNoiseLevelInput; }, 0, 10922)},
        {"required count", runRequiredEtalonsDialog, asStarted, asShown, requiredCount, requiredList},
        {"required list", runRequiredEtalonsDialog, asStarted, asShown, dialog_id::requiredList, requiredList},
        {"pulses from", runLocationParametersDialog, asStarted, asShown, pulsesFrom,
         gridAnd(keptAsTyped([](const AppState& s) { return s.wMinPulsesInput; }, 6, 30))},
        {"pulses to", runLocationParametersDialog, asStarted, asShown, pulsesTo,
         gridAnd(keptAsTyped([](const AppState& s) { return s.wMaxPulsesInput; }, 6, 30))},
        {"pulse increment", runLocationParametersDialog, asStarted, asShown, pulsesIncrement,
         gridAnd(keptAsTyped([](const AppState& s) { return s.wPulsesIncrement; }, 0, 65535))},
        {"initial noise", runLocationParametersDialog, asStarted, asShown, noiseInitial,
         gridAnd(keptAsTyped([](const AppState& s) { return s.wNoiseInitial; }, 0, 10922))},
        {"noise steps", runLocationParametersDialog, asStarted, asShown, noiseSteps,
         gridAnd(keptAsTyped([](const AppState& s) { return s.wNoiseSteps; }, 2, 65535))},
        {"noise increment", runLocationParametersDialog, asStarted, asShown, noiseIncrement,
         gridAnd(keptAsTyped([](const AppState& s) { return s.wNoiseIncrement; }, 0, 10922))},
        {"repeats", runLocationParametersDialog, asStarted, asShown, repeats,
         gridAnd(keptAsTyped([](const AppState& s) { return s.wRepeats; }, 1, 65535))},
        {"init position (disabled)", runSubsetSettingsDialog, asStarted, asShown, initPosition,
         [](const AppState& s, const std::string&) { return unless(s.wSubsetInitPosition == 1, "position changed"); }},
        {"fixed upper bound", runStatisticsParameters, asStarted, boundFixed, dialog_id::upperBound, upperBound},
        {"fixed upper bound with recognition", runStatisticsWithRecognition, fixedBound, asShown,
         dialog_id::upperBound, upperBound},
        {"upper bound not fixed", runStatisticsWithRecognition, asStarted, asShown, dialog_id::upperBound,
         [](const AppState& s, const std::string&) { return unless(s.dUpperBound == 0.25, "bound read"); }},
    };
}

// Types `typed` into the field, presses OK and checks the outcome; false after a fault.
bool typeIntoField(const FuzzedField& f, const std::string& typed)
{
    SCOPED_TRACE(std::string(f.what) + ": \"" + typed + "\"");
    DialogBench bench;
    f.setup(bench.state);
    // Starts at 0 so a refusal that leaves the flag at 0 shows no difference.
    bench.state.dwDialogAccepted = 0;
    const Members before = membersOf(bench.state);
    DialogAnswer answer = f.answer;
    answer.texts[f.field] = typed;
    const bool accepted = bench.runAnswered(f.run, answer);
    const auto& messages = bench.scripted.messages();
    if (accepted) {
        // gtest evaluates the streamed message only on failure, so front() is called only when
        // there is a message.
        EXPECT_TRUE(messages.empty()) << messages.front().text;
        const std::string fault = f.usable(bench.state, typed);
        EXPECT_EQ(fault, "") << "accepted, but the workbench cannot use it";
        // False stops this field's loop after its first fault.
        return messages.empty() && fault.empty();
    }
    EXPECT_EQ(differences(before, membersOf(bench.state)), "") << "refused, but the state changed";
    EXPECT_EQ(messages.size(), 1u) << "a refusal shows one message";
    // A refusal counts as told only when exactly one non-empty message appears in the dialog's
    // exclamation box.
    const bool told = messages.size() == 1 && messages[0].icon == MessageIcon::exclamation &&
                      messages[0].caption == bench.scripted.dialogs.titles.at(0) && !messages[0].text.empty();
    EXPECT_TRUE(told) << "the refusal is the dialog's exclamation box";
    return told && differences(before, membersOf(bench.state)).empty();
}

TEST(TypedInputFuzz, EveryDialogFieldTakesHostileText)
{
    // The hostile texts come from the shared test helper; each field stops at its first fault.
    for (const FuzzedField& f : fuzzedFields())
        for (const std::string& typed : test::hostileTexts())
            if (!typeIntoField(f, typed)) break; // the first fault of a field is enough
}

TEST(TypedInputFuzz, EveryDialogFieldTakesRandomText)
{
    // A fixed seed makes every run type the same texts, so a failure can be repeated; fuzzRuns
    // sets how many texts each field gets.
    std::mt19937_64 random(20240611);
    const int runs = test::fuzzRuns(200);
    for (const FuzzedField& f : fuzzedFields())
        for (int i = 0; i < runs; ++i)
            if (!typeIntoField(f, test::randomText(random))) break;
}

} // namespace
} // namespace mirokel
