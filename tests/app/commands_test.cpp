// The application driven as a user drives it, headless: menu and internal command ids,
// dialog answers by control id, OK and Cancel; checked through the state, the series,
// the chains record, the recorded message boxes, repaint requests and menu checks.
#include "app/application.h"
#include "app_bench.h"

#include "app/command_ids.h"
#include "app/main_menu.h"
#include "app/parameter_dialogs.h"
#include "app/startup.h"
#include "app/subset_panel_state.h"
#include "engine/chains_header.h"
#include "engine/rest_error_header.h"
#include "platform/allocation.h"
#include "platform/scripted/scripted_clock.h"
#include "platform/scripted/scripted_window.h"
#include "ui/paint.h"

#include "hostile_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace mirokel {
namespace {

namespace id = dialog_id;

using test::AppBench;

TEST(Startup, LoadsFacesChecksMenusAndBuildsTheFirstSeries)
{
    AppBench bench;
    // ASSERT rather than EXPECT: every later check reads state that exists only after a successful
    // start.
    ASSERT_TRUE(bench.started);
    const RecordingWindowServices& services = bench.scripted.services;
    // A vector compares as a sequence, so the images must be loaded in exactly this order, not
    // just all of them.
    EXPECT_EQ(services.loadedImages, (std::vector<std::uint16_t>{103, 102, 101, 109, 108}));
    // Compared as a whole map, so a test fails for a wrong mark, for an item that should be marked
    // but is not, and for any extra item that gets a mark.
    const std::map<std::uint16_t, bool> checks{{40008, false}, {40009, false}, {40010, false}, {40011, false},
                                               {40028, true},  {40032, false}, {40005, false}, {40006, true},
                                               {40007, false}, {40027, false}};
    EXPECT_EQ(services.menuChecks, checks);
    EXPECT_TRUE(services.tminEditCreated);
    ASSERT_NE(bench.state.lpChainsHeader, nullptr);
    EXPECT_EQ(bench.state.lpChainsHeader->wMaxSize, 10);
    EXPECT_EQ(bench.state.lpChainsHeader->wMaxPulses, 30);
    EXPECT_EQ(bench.state.dwViewMode, 9);
    // The first series carries 18 etalon entries, and every one is etalon 1.
    EXPECT_EQ(bench.etalons(), std::vector<std::int16_t>(18, 1));
    EXPECT_TRUE(bench.scripted.messages().empty());
}

// Drives startApplication directly on a fresh state rather than through AppBench, so the failed
// start can be observed.
TEST(Startup, MissingButtonFaceFailsWithItsName)
{
    ScriptedWindow scripted;
    // The scripted services report image 109 as absent and serve every other image.
    scripted.services.missingImages = {109};
    AppState state;
    initialiseStaticState(state);
    EXPECT_FALSE(startApplication(scripted.window(), state));
    // Loading stops at the missing image. The three images before it are recorded, 109 is not, and
    // 108, which follows it in the normal order, is never asked for.
    EXPECT_EQ(scripted.services.loadedImages, (std::vector<std::uint16_t>{103, 102, 101}));
    ASSERT_EQ(scripted.messages().size(), 1u);
    // Exactly one box names the missing image under "Fatal Error", with no icon.
    EXPECT_EQ(scripted.messages()[0], (RecordedMessage{"No Bitmap <IDB_BITMAP5>", "Fatal Error", MessageIcon::none}));
    // Shutdown still runs on the state the failed start left behind.
    shutDownApplication(scripted.window(), state);
}

// Repaint commands and the ids that do nothing.
TEST(Dispatcher, RepaintRequestsAndIdsWithoutEffect)
{
    // The expected list is exact and ordered: rectangle plus flag for each request. An empty list
    // means the command must request no repaint at all.
    struct Case {
        std::uint16_t id;
        std::vector<RecordedInvalidation> expected;
    };
    AppBench bench;
    AppState& s = bench.state;
    // Rectangles are set by hand so the requests can be traced. For example, 222 asks for the
    // graph 10,50,500,400 with its top raised to 40, and 212 asks for the first alphabet cell
    // 100,100,140,140 as 99,99,143,143, plus the select-all button.
    s.rcGraph = {10, 50, 500, 400};
    s.rcSubsetStrip = {20, 300, 480, 340};
    s.rcSelectAllButton = {600, 10, 700, 40};
    s.arcAlphabetCells[0] = {100, 100, 140, 140};
    const Case cases[] = {
        {206, {{{0, 0, -1, -1}, true}}},
        {222, {{{10, 40, 500, 400}, true}}},
        {223, {{{10, 40, 500, 400}, false}}},
        {221, {{{20, 300, 480, 340}, true}}},
        {212, {{{99, 99, 143, 143}, true}, {{600, 10, 700, 40}, true}}},
        {213, {{{10, 40, 500, 400}, true}, {{600, 10, 700, 40}, true}}},
        {40014, {}}, {207, {}}, {217, {}}, {219, {}}, {220, {}}, {12345, {}},
    };
    // Recorded requests are cleared before each command, so only that command's requests are
    // compared. The streamed id names the failing case.
    for (const Case& c : cases) {
        bench.scripted.services.invalidations.clear();
        bench.command(c.id);
        EXPECT_EQ(bench.scripted.services.invalidations, c.expected) << "command " << c.id;
    }
    // Exit only asks the scripted window to close; the flag records that request.
    bench.command(command::exit);
    EXPECT_TRUE(bench.scripted.services.closeRequested);
}

TEST(Dispatcher, TaskTypeDetectionKeepsOnlyTheSelectedEtalon)
{
    AppBench bench;
    AppState& s = bench.state;
    // The series type is chosen first because detection's mode number depends on it: the same
    // command gives mode 1 here and mode 36 after fixedTuples.
    bench.command(command::fixedWhole);
    // A known selected etalon, so the single entry that must remain in the required list is known
    // in advance.
    s.dwSelectedEtalon = 7;
    bench.command(command::detection);
    EXPECT_EQ(s.wProcessingMode, 1);
    EXPECT_EQ(s.wRequiredCount, 1);
    EXPECT_EQ(s.lpRequiredList[0], 7);
    EXPECT_TRUE(bench.scripted.services.menuChecks[40005]);
    EXPECT_FALSE(bench.scripted.services.menuChecks[40006]);
    // Switching to recognition changes the mode to 2 but leaves the one-entry list as detection
    // made it.
    bench.command(command::recognition);
    EXPECT_EQ(s.wProcessingMode, 2);
    EXPECT_EQ(s.wRequiredCount, 1) << "recognition keeps the single etalon";

    bench.command(command::fixedTuples);
    bench.command(command::detection);
    EXPECT_EQ(s.wProcessingMode, 36);
}

// The items of a menu, popups included, in order.
void collectItems(const std::vector<MenuEntry>& entries, std::vector<const MenuEntry*>& items)
{
    // Depth first: a popup's items are inserted where the popup stands, so the order is the menu's
    // reading order. Entries of any other kind add nothing. The pointers refer into the entries
    // passed in.
    for (const MenuEntry& entry : entries) {
        if (entry.kind == MenuEntry::Kind::item) items.push_back(&entry);
        if (entry.kind == MenuEntry::Kind::popup) collectItems(entry.entries, items);
    }
}

// A menu item shows a check box exactly when start-up or some command checks or unchecks
// it: every menu item and internal id is run once and the menu checks they set are kept.
TEST(MainMenu, ItemsAreCheckableExactlyWhereCommandsPutChecks)
{
    std::vector<const MenuEntry*> items;
    collectItems(mainMenu(), items);
    // 34 items are expected, matching the streamed note.
    ASSERT_EQ(items.size(), 34u) << "menu ids 40001 … 40035 but 40013";
    std::set<std::uint16_t> checkable;
    for (const MenuEntry* item : items)
        if (item->checkable) checkable.insert(item->id);

    AppBench bench;
    // Running every item once, and then every internal id from exitRequest to repaintReservedRows,
    // gives each command its chance to set a mark. menuChecks keeps every id that was ever marked.
    for (const MenuEntry* item : items) bench.command(item->id);
    for (std::uint16_t id = command::exitRequest; id <= command::repaintReservedRows; ++id) bench.command(id);
    std::set<std::uint16_t> checked;
    // Only the ids are kept, not the mark. An item a command only ever unchecks still counts as
    // one the commands control.
    for (const auto& [id, mark] : bench.scripted.services.menuChecks) checked.insert(id);

    // Set equality works in both directions: a checkable item that no command marks fails, and so
    // does a mark placed on an item the menu shows as plain.
    EXPECT_EQ(checkable, checked);
    // Matches the whole text, leading and trailing spaces included, and returns null when no item
    // has that text.
    const auto find = [&](std::string_view text) {
        const auto found = std::find_if(items.begin(), items.end(), [&](const MenuEntry* e) { return e->text == text; });
        return found == items.end() ? nullptr : *found;
    };
    for (const char* plain : {" Exit", " Save image as...", " Save results as...", " Subset settings ...",
                              " Processing Next Data "}) {
        ASSERT_NE(find(plain), nullptr) << plain;
        EXPECT_FALSE(find(plain)->checkable) << plain;
    }
    for (const char* toggled : {" Detection", " Fixed Number of Whole Pulses Tuples "}) {
        ASSERT_NE(find(toggled), nullptr) << toggled;
        EXPECT_TRUE(find(toggled)->checkable) << toggled;
    }
}

TEST(Dispatcher, SeriesTypeResetsLevelsOnlyForWholePulses)
{
    AppBench bench;
    AppState& s = bench.state;
    // Index 3 is chosen, but the settings change only after applySelectors and the refresh run.
    // Both lost-data and energy levels then read 50.
    s.dwLostDataIndex = 3;
    bench.command(command::applySelectors);
    bench.command(command::refreshSettings); // the levels come into force with a run
    EXPECT_EQ(s.wLostDataSetting, 50);
    // Cut-off pulses leave both levels as the run set them.
    bench.command(command::unfixedCutOff);
    EXPECT_EQ(s.wLostDataSetting, 50);
    EXPECT_EQ(s.wMakeEnergyLevel, 50);
    // Whole pulses reset the levels: lost data to 0, energy to 100 and the selector index to 1.
    bench.command(command::fixedWhole);
    EXPECT_EQ(s.wLostDataSetting, 0);
    EXPECT_EQ(s.wMakeEnergyLevel, 100);
    EXPECT_EQ(s.dwLostDataIndex, 1);
}

TEST(Processing, NextDataDrawsOneEtalonForDetectionAndOnePerPulseForJointDetection)
{
    AppBench bench;
    // Joint detection draws an etalon for each pulse. More than three distinct values is expected
    // of the random draw, not forced by the code.
    bench.command(command::fixedWhole);
    bench.command(command::jointDetection);
    bench.command(command::processingNextData);
    std::set<std::int16_t> distinct;
    for (std::int16_t e : bench.etalons()) distinct.insert(e);
    EXPECT_GT(distinct.size(), 3u);
    EXPECT_EQ(bench.state.dwViewMode, 6);
    EXPECT_STREQ(bench.state.lpChainsHeader->lpTaskName, "joint detection and identification");

    // Plain detection draws one etalon for the whole series, and every pulse is reported as
    // detected.
    bench.command(command::detection);
    bench.command(command::processingNextData);
    const std::vector<std::int16_t> etalons = bench.etalons();
    EXPECT_EQ(std::set<std::int16_t>(etalons.begin(), etalons.end()).size(), 1u);
    EXPECT_EQ(bench.state.lpSeriesHeader->wDetPulses, bench.state.lpSeriesHeader->wImpulseQuantity);
}

TEST(Processing, SameDataGivesTheSameResultTwice)
{
    AppBench bench;
    bench.command(command::unfixedCutOff);
    bench.command(command::jointDetection);
    bench.command(command::processingNextData);
    // The snapshot is the chain record's wMaxSize distances followed by the detected positions.
    // Together these are what processing produces.
    auto snapshot = [&] {
        const ChainsHeader& h = *bench.state.lpChainsHeader;
        const SeriesHeader& s = *bench.state.lpSeriesHeader;
        std::vector<std::int32_t> v(h.distance, h.distance + h.wMaxSize);
        v.insert(v.end(), s.lpDetPositions, s.lpDetPositions + s.wDetPulses);
        return v;
    };
    const auto first = snapshot();
    // The streams are copied before the rerun. Processing the same data must leave every seed and
    // the sequence state unchanged.
    const RandomStreams streams = bench.state.streams;
    bench.command(command::processingSameData);
    EXPECT_EQ(snapshot(), first);
    EXPECT_EQ(bench.state.streams, streams) << "processing draws nothing";
}

TEST(Processing, TupleModesWithoutSubsetsShowThePanel)
{
    {   // Mode 36: a new noised series, then the panel, and no processing.
        AppBench bench;
        bench.command(command::detection); // tuples: mode 36
        // A new noised series must move the noise seed, even though nothing is processed
        // afterwards.
        const std::uint16_t noiseBefore = bench.state.streams.wNoiseSeed;
        bench.command(command::processingNextData);
        EXPECT_NE(bench.state.streams.wNoiseSeed, noiseBefore);
        EXPECT_EQ(bench.state.dwViewMode, 9);
        // With no reserved subsets, mode 36 stops at the panel: no pulses are labelled and view
        // mode 9 stays.
        EXPECT_EQ(bench.state.lpChainsHeader->wProcessed, 0) << "no labels";
    }
    {   // Mode 40: no routine, the record relabelled, the result view.
        AppBench bench;
        bench.command(command::processingNextData);
        // Mode 40 is in force from the start. The record ends with 2 processed, no pretenders, and
        // the result view 6.
        EXPECT_EQ(bench.state.lpChainsHeader->wProcessed, 2);
        EXPECT_EQ(bench.state.lpChainsHeader->wPretenders, 0);
        EXPECT_EQ(bench.state.dwViewMode, 6);
    }
    {   // Mode 40 with reserved subsets: the tuple the series repeats is recognised.
        AppBench bench;
        // Two tuples are reserved and committed. The ASSERT stops the case if the panel refuses
        // the commit.
        bench.reserve({2, 4});
        bench.reserve({5, 6, 7});
        ASSERT_TRUE(commitSubsetPanel(bench.scripted.window(), bench.state));
        bench.command(command::processingNextData);
        // The detected subset is numbered 2, and the series starts with etalon 5, the first member
        // of {5, 6, 7}.
        EXPECT_EQ(bench.state.lpSeriesHeader->wDetSubset, 2);
        EXPECT_EQ(bench.etalons()[0], 5);
    }
}

TEST(CreateSeries, CommitsBothDialogsAndFollowsTheUserSequence)
{
    AppBench bench;
    AppState& s = bench.state;
    bench.command(command::fixedWhole);
    // Answers are queued in dialog order: this one for the first dialog of createSeries, the next
    // for the second. Fields left out keep what the dialog shows.
    bench.answer({{id::seriesLength, "600"}, {id::minInterval, "30"}, {id::maxInterval, "90"}, {id::etalonNumber, "3"}});
    bench.answer({{id::pulsesNumber, "10"}, {id::sequence, "3,4,5,3,4,5,3,4,5,3"}, {id::noiseLevel, "0"}});
    bench.command(command::createSeries);
    EXPECT_EQ(s.dwSeriesLengthSetting, 600);
    EXPECT_EQ(s.wTmin, 30);
    EXPECT_EQ(s.wTmax, 90);
    // Typing a sequence makes the series type fixedGivenSequence, even though fixedWhole was
    // chosen before.
    EXPECT_EQ(s.wSeriesType, series_type::fixedGivenSequence);
    EXPECT_EQ(s.wPulsesNumber, 10);
    ASSERT_NE(s.lpSeriesHeader, nullptr);
    EXPECT_EQ(s.lpSeriesHeader->wImpulseQuantity, 10);
    // The sequence 3,4,5,3,… gives etalon 3 at position 0 and etalon 5 at position 2.
    EXPECT_EQ(bench.etalons()[0], 3);
    EXPECT_EQ(bench.etalons()[2], 5);
    EXPECT_EQ(s.lpSeriesHeader->wNoiseLevel, 0);
    EXPECT_EQ(s.dwViewMode, 6);
}

TEST(CreateSeries, CancelOfTheSecondDialogRestoresThePulseCountOnly)
{
    AppBench bench;
    AppState& s = bench.state;
    const std::uint16_t pulses = s.wPulsesNumber;
    const std::uint16_t tmin = s.wTmin;
    const SeriesHeader* series = s.lpSeriesHeader;
    bench.answer({{id::seriesLength, "600"}, {id::minInterval, "30"}});
    // The second dialog is answered with Cancel; false is the OK/Cancel argument.
    bench.answer({}, false);
    bench.command(command::createSeries);
    // After the cancel, the pulse count, Tmin and the length setting all hold their earlier
    // values. The series record is the same object, so nothing was rebuilt.
    EXPECT_EQ(s.wPulsesNumber, pulses);
    EXPECT_EQ(s.wTmin, tmin);
    EXPECT_EQ(s.dwSeriesLengthSetting, 1200);
    EXPECT_EQ(s.lpSeriesHeader, series);
    // Both dialogs were shown, so the cancel happened in the second one.
    EXPECT_EQ(bench.scripted.dialogs.titles.size(), 2u);
}

// Typed input the system cannot use is refused with a message and changes nothing.
TEST(CreateSeries, UnusableInputIsRefused)
{
    // Each map is one answer to the first dialog that the command must refuse.
    const std::vector<std::map<std::int32_t, std::string>> first = {
        {{id::minInterval, "0"}},
        {{id::minInterval, "200"}},
        {{id::maxInterval, "10"}, {id::minInterval, "5"}},
        {{id::seriesLength, "40000"}},
        {{id::seriesLength, "10"}},
        {{id::etalonNumber, "21"}},
    };
    for (const auto& texts : first) {
        // A fresh bench per case, so one refusal cannot leave state behind for the next.
        AppBench bench;
        const std::uint16_t tmin = bench.state.wTmin;
        bench.answer(texts);
        bench.command(command::createSeries);
        EXPECT_EQ(bench.scripted.messages().size(), 1u);
        EXPECT_EQ(bench.state.wTmin, tmin);
        EXPECT_EQ(bench.state.dwSeriesLengthSetting, 1200);
        // Only one dialog title is recorded, so the second dialog never opened after the refusal.
        EXPECT_EQ(bench.scripted.dialogs.titles.size(), 1u) << "the command stops after the refusal";
    }
    AppBench bench;
    bench.answer({});
    // The first dialog keeps its defaults. The noise level of 20000 in the second dialog is
    // refused, and the setting stays at 20.
    bench.answer({{id::noiseLevel, "20000"}});
    bench.command(command::createSeries);
    EXPECT_EQ(bench.scripted.messages().size(), 1u);
    EXPECT_EQ(bench.state.wNoiseSetting, 20);
}

TEST(Simulation, SummaryOfTheDefaultsAndCancelKeepThePreviousResults)
{
    AppBench bench;
    std::atomic<bool> cancel{true};
    // The run reads the flag through this pointer. The local atomic must outlive every command
    // that uses it. With the flag already set, the run is cancelled before any series is built.
    bench.app.simulation.cancel = &cancel;
    bench.answer({});
    bench.answer({});
    bench.command(command::statisticalSimulation);
    ASSERT_FALSE(bench.scripted.messages().empty());
    const RecordedMessage& summary = bench.scripted.messages()[0];
    // The summary is shown before the run starts, so it appears even for a cancelled run. Its
    // pulse line is consistent: from 6 to 30 in steps of 1 gives 30 − 6 + 1 = 25 counts.
    EXPECT_EQ(summary.caption, "getPulseEstAsRepeats");
    EXPECT_EQ(summary.text, "Create series parameters:\n"
                            "длина серии: 1200\n"
                            "wTmin: 40\n"
                            "wTmax: 181\n"
                            "длина эталона: 20\n"
                            "MinPulses: 6 -> 6\n"
                            "MaxPulses: 30 -> 30\n"
                            "\n"
                            "pulses: 25, from 6 to 30 incr 1 \n"
                            "noise level: from 0 to 29 incr 5\n"
                            "number of repeats: 100\n");
    EXPECT_EQ(bench.state.lpRestErrorHeader, nullptr) << "a cancelled run stores nothing";

    // A small simulation completes and is shown; a cancelled one after it keeps it.
    cancel = false;
    // Three answers are queued: length, grid and the display dialog that opens after a completed
    // run.
    bench.command(command::unfixedWhole);
    bench.command(command::detection);
    bench.answer({{id::seriesLength, "600"}});
    bench.answer({{id::pulsesFrom, "4"}, {id::pulsesTo, "6"}, {id::noiseSteps, "2"}, {id::repeats, "2"},
                  {id::pulsesIncrement, "0"}});
    bench.answer({});
    bench.command(command::statisticalSimulation);
    const RestErrorHeader* results = bench.state.lpRestErrorHeader;
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->ifComplete, 1);
    // An increment of 0 is stored as 1, so 4 to 6 gives the three pulse counts 4, 5 and 6 that
    // wVariousPulses reports.
    EXPECT_EQ(bench.state.wPulsesIncrement, 1) << "an increment of 0 is stored as 1";
    EXPECT_EQ(results->wVariousPulses, 3);
    EXPECT_EQ(bench.state.wResultKind, 2);
    EXPECT_EQ(bench.state.dwViewMode, 6);
    cancel = true;
    bench.answer({});
    bench.answer({});
    bench.command(command::statisticalSimulation);
    // The cancelled run leaves the completed results in place: it is the same pointer.
    EXPECT_EQ(bench.state.lpRestErrorHeader, results);
}

TEST(Simulation, ShowBeforeAnySimulationDoesNothingAndGridRefusals)
{
    AppBench bench;
    // With no simulation yet, the show command opens no dialog and the result kind stays 1.
    bench.command(command::showStatisticalSimulation);
    EXPECT_TRUE(bench.scripted.dialogs.titles.empty());
    EXPECT_EQ(bench.state.wResultKind, 1);

    const std::vector<std::map<std::int32_t, std::string>> grids = {
        {{id::noiseSteps, "1"}}, {{id::repeats, "0"}}, {{id::noiseIncrement, "1000"}},
        {{id::pulsesFrom, "2"}}, {{id::pulsesTo, "40"}},
    };
    for (const auto& grid : grids) {
        // The same bench is reused, so messages are cleared first. The count then covers this grid
        // alone.
        bench.scripted.clearMessages();
        bench.answer({});
        bench.answer(grid);
        bench.command(command::statisticalSimulation);
        // Only one message appears: the grid is refused before the summary would be shown.
        EXPECT_EQ(bench.scripted.messages().size(), 1u) << "the refusal only, no summary";
        // The defaults of 100 repeats and 29 noise steps survive every refusal.
        EXPECT_EQ(bench.state.wRepeats, 100);
        EXPECT_EQ(bench.state.wNoiseSteps, 29);
    }
}

// After a recognition simulation shown with "recognition error", another task offers no
// such choice: its dialog shows "restoring error", and OK draws that.
TEST(Simulation, TheStatisticsDialogAppliesTheChoiceItShows)
{
    AppBench bench;
    bench.command(command::fixedWhole);
    bench.command(command::recognition);
    bench.answer({{id::seriesLength, "600"}});
    bench.answer({{id::pulsesFrom, "4"}, {id::pulsesTo, "6"}, {id::noiseSteps, "2"}, {id::repeats, "2"}});
    // The third argument lists the choices to tick in the display dialog that opens after the run;
    // here it is recognition error.
    bench.answer({}, true, {id::recognitionError});
    bench.command(command::statisticalSimulation);
    // Handling case 3 follows from choosing recognition error.
    ASSERT_EQ(bench.state.dwHandlingCase, 3);
    ASSERT_EQ(bench.scripted.dialogs.titles.back(), "Show Statistical Simulation");

    // After switching to joint detection, the show command uses a different dialog title and
    // offers restoring error, already ticked.
    bench.command(command::jointDetection);
    bench.answer({});
    bench.command(command::showStatisticalSimulation);
    ASSERT_EQ(bench.scripted.dialogs.titles.back(), " Show Statistical Simulation parameters");
    EXPECT_TRUE(bench.scripted.dialogs.shown.back().checked(id::restoringError));
    // Accepting that dialog unchanged applies the ticked choice: handling case 1 and view 0.
    EXPECT_EQ(bench.state.dwHandlingCase, 1);
    EXPECT_EQ(bench.state.dwStatView, 0) << "the restoring error, componentwise";

    // Cancel changes nothing: the choice in force stays, as the view drew it.
    bench.command(command::recognition);
    // Recognition error is made the choice in force again before the joint-detection dialog is
    // cancelled.
    bench.answer({}, true, {id::recognitionError});
    bench.command(command::showStatisticalSimulation);
    bench.command(command::jointDetection);
    const std::int32_t view = bench.state.dwStatView;
    bench.answer({}, false);
    bench.command(command::showStatisticalSimulation);
    EXPECT_EQ(bench.state.dwHandlingCase, 3);
    EXPECT_EQ(bench.state.dwStatView, view);
}

// A small simulation of joint detection of cut-off pulses through its three dialogs.
void simulateSmall(AppBench& bench)
{
    // With 3 pulse counts (4 to 6), 3 noise steps and 4 repeats, this is the run the cancel test
    // counts as 36 series.
    bench.answer({{id::seriesLength, "600"}});
    bench.answer({{id::pulsesFrom, "4"}, {id::pulsesTo, "6"}, {id::noiseSteps, "3"}, {id::repeats, "4"}});
    bench.answer({});
    bench.command(command::statisticalSimulation);
}

void prepareJointDetection(AppBench& bench)
{
    bench.command(command::unfixedCutOff);
    bench.command(command::jointDetection);
    bench.command(command::processingNextData);
}

// The series record as the views and the next commands see it.
std::vector<std::int64_t> seriesRecord(const AppState& s)
{
    // Header values first, then each array over the length the header gives. int64 lets every
    // field share one vector, so records compare in a single check.
    const SeriesHeader& h = *s.lpSeriesHeader;
    std::vector<std::int64_t> v{h.dwSeriesSize, h.wImpulseQuantity, h.wDetPulses, h.wTmin, h.wNoiseLevel};
    v.insert(v.end(), h.lpNoisyData, h.lpNoisyData + h.dwSeriesSize);
    v.insert(v.end(), h.lpPositions, h.lpPositions + h.wImpulseQuantity);
    v.insert(v.end(), h.lpDetPositions, h.lpDetPositions + h.wDetPulses);
    v.insert(v.end(), h.lpDetEtalonNumbers, h.lpDetEtalonNumbers + h.wDetPulses);
    return v;
}

// The series record and the random streams: what decides the numbers of the next run.
std::vector<std::int64_t> seriesAndStreams(const AppState& s)
{
    std::vector<std::int64_t> v = seriesRecord(s);
    const RandomStreams& r = s.streams;
    // The seven seeds and the sequence state of the streams are what the next run draws from.
    v.insert(v.end(), {r.wSeedPlacement, r.wSeedCutStart, r.wSeedCutEnd, r.wSeedPulseCount, r.wNoiseSeed,
                       r.wSeedSubsetShift, r.wSeedSubsetRepeat, r.dwSequenceState});
    return v;
}

// Everything a simulation that does not complete must give back: the series record, the
// streams, the etalon sequence with its first-run flag, the view mode, the chains record.
std::vector<std::int64_t> leftBehind(const AppState& s)
{
    std::vector<std::int64_t> v = seriesAndStreams(s);
    v.insert(v.end(), {s.dwViewMode, s.dwFirstSimulation, s.wEtalonSequenceSize});
    v.insert(v.end(), s.lpEtalonSequence, s.lpEtalonSequence + s.wEtalonSequenceSize);
    const ChainsHeader& c = *s.lpChainsHeader;
    // Only the pretender entries of the distances are compared; the rest of the array is not
    // included.
    v.insert(v.end(), c.distance, c.distance + c.wPretenders);
    return v;
}

std::vector<std::int32_t> tables(const RestErrorHeader& e)
{
    std::vector<std::int32_t> v;
    // Noise level by pulse count, with the three error tables interleaved per cell. Equal vectors
    // mean equal tables in every cell.
    for (std::int32_t k = 0; k < e.wNoiseLevels; ++k)
        for (std::int32_t j = 0; j < e.wVariousPulses; ++j)
            v.insert(v.end(), {e.lpErrors[k][j], e.lpDetErrors[k][j], e.lpRecErrors[k][j]});
    return v;
}

// Cancelled half way, the run gives back everything it changed and says how far it got;
// the same simulation run to the end afterwards gives what a run never cancelled gives.
TEST(Simulation, CancelledRunChangesNothingAndTheNextRunIsAsIfItHadNeverStarted)
{
    // Run with one and with two worker threads. The trace tags every failure with the count.
    for (const std::uint32_t threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        // A reference bench that is never cancelled: what a clean run gives from the same start.
        AppBench never;
        never.app.simulation.threads = threads;
        prepareJointDetection(never);
        simulateSmall(never);
        ASSERT_NE(never.state.lpRestErrorHeader, nullptr);

        AppBench bench;
        bench.app.simulation.threads = threads;
        prepareJointDetection(bench);
        const std::vector<std::int64_t> before = leftBehind(bench.state);
        std::atomic<bool> cancel{false};
        bench.app.simulation.cancel = &cancel;
        std::atomic<int> built{0};
        // The counter is atomic because the callback may run on worker threads. Reaching 18 sets
        // the flag halfway through the 36 series.
        bench.app.simulation.built = [&](std::int64_t, const SeriesHeader&) {
            if (++built == 18) cancel = true; // half of the 36 series
        };
        bench.scripted.clearMessages();
        simulateSmall(bench);
        EXPECT_EQ(bench.state.lpRestErrorHeader, nullptr);
        EXPECT_EQ(leftBehind(bench.state), before);
        // The display dialog never opens, so its queued answer is still waiting. It is cleared so
        // it cannot feed the next run.
        EXPECT_EQ(bench.scripted.dialogs.answers.size(), 1u) << "the display dialog does not open";
        bench.scripted.dialogs.answers.clear();
        // Two messages: the summary, then the cancel notice with how many of the 36 series were
        // built.
        ASSERT_EQ(bench.scripted.messages().size(), 2u);
        const RecordedMessage& m = bench.scripted.messages()[1];
        EXPECT_EQ(m.caption, " Statistical Simulation ");
        EXPECT_EQ(m.text.rfind("Simulation cancelled after ", 0), 0u) << m.text;
        EXPECT_NE(m.text.find(" of 36 series."), std::string::npos) << m.text;

        cancel = false;
        bench.app.simulation.built = nullptr;
        simulateSmall(bench);
        ASSERT_NE(bench.state.lpRestErrorHeader, nullptr);
        // Matching tables, series and streams show that the cancelled run gave back every draw it
        // took.
        EXPECT_EQ(tables(*bench.state.lpRestErrorHeader), tables(*never.state.lpRestErrorHeader));
        EXPECT_EQ(seriesAndStreams(bench.state), seriesAndStreams(never.state));

        // Cancelled again, the completed results stay and the message says so.
        cancel = true;
        bench.scripted.clearMessages();
        simulateSmall(bench);
        bench.scripted.dialogs.answers.clear();
        EXPECT_EQ(tables(*bench.state.lpRestErrorHeader), tables(*never.state.lpRestErrorHeader));
        ASSERT_EQ(bench.scripted.messages().size(), 2u);
        // Cancelled before its first series, the run builds 0 of 36 and says the completed results
        // are kept.
        EXPECT_EQ(bench.scripted.messages()[1].text,
                  "Simulation cancelled after 0 of 36 series; the previous results are kept.");
    }
}

// A failure inside the run (here no tuple for processing mode 40 on a plain series, or
// memory for what the run must be able to give back) leaves everything as it was.
TEST(Simulation, RunThatFailsGivesBackTheSeriesAndSaysWhyOnce)
{
    AppBench bench;
    // Whole pulses with mode 40 and no reserved tuple: the run cannot process its series and must
    // refuse.
    bench.command(command::fixedWhole); // mode 40 stays in force
    const std::vector<std::int64_t> before = leftBehind(bench.state);
    bench.scripted.clearMessages();
    simulateSmall(bench);
    bench.scripted.dialogs.answers.clear();
    EXPECT_EQ(bench.state.lpRestErrorHeader, nullptr);
    EXPECT_EQ(leftBehind(bench.state), before) << "the working series went back to the 1200-sample one";
    // The summary comes first, then the refusal; nothing else is shown.
    ASSERT_EQ(bench.scripted.messages().size(), 2u) << "the summary and the refusal only";
    EXPECT_EQ(bench.scripted.messages()[1].text, "Error: selected Subset is absence!");

    // Each allocation that keeps what the run must give back fails in turn, until the
    // run gets as far as its summary.
    std::set<std::string> shown;
    // failAllocationAt(k) makes the k-th allocation fail, and 0 turns that off again. The loop
    // moves the failure one allocation later each time, until the run gets as far as its summary.
    for (std::int64_t k = 1;; ++k) {
        bench.scripted.clearMessages();
        failAllocationAt(k);
        simulateSmall(bench);
        failAllocationAt(0);
        bench.scripted.dialogs.answers.clear();
        ASSERT_FALSE(bench.scripted.messages().empty());
        if (bench.scripted.messages()[0].caption == "getPulseEstAsRepeats") break;
        // Each failing attempt shows exactly one message and leaves the state as it was before.
        EXPECT_EQ(bench.scripted.messages().size(), 1u);
        shown.insert(bench.scripted.messages()[0].text);
        EXPECT_EQ(leftBehind(bench.state), before);
    }
    // Exactly these two messages appear across all the failing attempts.
    EXPECT_EQ(shown, (std::set<std::string>{"Нет памяти для copySeriesHeader!", "Нет памяти для lpEtalonSequence!"}));
}

// A build the builder refuses stops the run: the previous series stays whole, nothing
// is noised or processed, and the application says so to its callers.
TEST(Processing, RefusedBuildStopsTheRunAndKeepsThePreviousSeries)
{
    AppBench bench;
    bench.command(command::fixedWhole);
    bench.command(command::detection);
    bench.command(command::processingNextData);
    const std::vector<std::int64_t> before = seriesRecord(bench.state);
    const std::int32_t processed = bench.state.lpChainsHeader->wProcessed;
    bench.scripted.clearMessages();
    // A series of 20 samples with a count of 0 pulses, which the builder refuses.
    chooseSeriesLength(bench.state, 20);
    bench.state.wPulsesNumber = 0; // within the unraised bounds 0 … 1 of a 20-sample series
    bench.command(command::processingNextData);
    // The refusal is visible to callers through seriesRefused, and it is reported once, under the
    // builder's caption.
    EXPECT_TRUE(bench.app.seriesRefused);
    ASSERT_EQ(bench.scripted.messages().size(), 1u);
    EXPECT_EQ(bench.scripted.messages()[0].caption, " makeExtSeries ");
    // The previous series stays whole, header included, and nothing new is processed.
    EXPECT_EQ(seriesRecord(bench.state), before) << "the record, its header too, is the previous series";
    EXPECT_EQ(bench.state.lpChainsHeader->wProcessed, processed);

    // With one pulse the same length builds. The flag clears and the series holds 20 samples.
    bench.state.wPulsesNumber = 1;
    bench.command(command::processingNextData);
    EXPECT_FALSE(bench.app.seriesRefused);
    EXPECT_EQ(bench.state.lpSeriesHeader->dwSeriesSize, 20);
}

TEST(Dispatcher, NewPulsesCancelStillRepairsTheList)
{
    AppBench bench;
    AppState& s = bench.state;
    // A list of three etalons, where 25 lies outside the etalons the typed-input test accepts (1
    // to 20).
    s.wRequiredCount = 3;
    s.lpRequiredList[0] = 2;
    s.lpRequiredList[1] = 25;
    s.lpRequiredList[2] = 4;
    // Cancel the dialog.
    bench.answer({}, false);
    bench.command(command::newPulses);
    // The out-of-range entry is still replaced, here by 2.
    EXPECT_EQ(s.lpRequiredList[1], 2);
    std::vector<std::uint16_t> inUse(s.awEtalonInUse.begin(), s.awEtalonInUse.begin() + 5);
    // Of the first five in-use flags, only indices 1 and 3 are set.
    EXPECT_EQ(inUse, (std::vector<std::uint16_t>{0, 1, 0, 1, 0}));
}

// Hostile and random text typed into one field of " New pulses... " or "Create series..."
// (the other fields as shown), and the commands go on as a user's would. Accepted text
// must build and process a series without another message (and, under the sanitizers,
// without a fault); refused text shows its message, and nothing is built.
TEST(TypedInputFuzz, TypedTextReachesTheCommandsSafely)
{
    struct Field {
        const char* what;
        std::uint16_t command;
        // Only the dialog with this index gets the typed text; any other dialog of the command is
        // answered with its defaults.
        std::size_t dialog; // 0 or 1: the dialog of the command the text goes to
        std::int32_t id;
    };
    const Field fields[] = {
        {"length", command::createSeries, 0, id::seriesLength},
        {"Tmin", command::createSeries, 0, id::minInterval},
        {"Tmax", command::createSeries, 0, id::maxInterval},
        {"etalon", command::createSeries, 0, id::etalonNumber},
        {"saved energy", command::createSeries, 0, id::makeEnergy},
        {"processed energy", command::createSeries, 0, id::procEnergy},
        {"pulse count", command::createSeries, 1, id::pulsesNumber},
        {"etalon sequence", command::createSeries, 1, id::sequence},
        {"noise level", command::createSeries, 1, id::noiseLevel},
        {"required count", command::newPulses, 0, id::requiredCount},
        {"required list", command::newPulses, 0, id::requiredList},
    };
    // Random texts only when asked for: each case starts the whole application.
    std::vector<std::string> texts = test::boundaryTexts();
    // A fixed seed makes the random texts repeat from run to run. fuzzRuns(0) sets how many are
    // added, by default none beyond the boundary texts.
    std::mt19937_64 random(20240611);
    for (int i = test::fuzzRuns(0); i > 0; --i) texts.push_back(test::randomText(random));
    for (const Field& f : fields) {
        for (const std::string& typed : texts) {
            SCOPED_TRACE(std::string(f.what) + ": \"" + typed + "\"");
            AppBench bench;
            bench.command(command::fixedWhole);
            bench.command(command::recognition);
            const RandomStreams streams = bench.state.streams;
            // createSeries shows two dialogs and newPulses one. One answer is queued for each
            // dialog.
            for (std::size_t dialog = 0; dialog < (f.command == command::createSeries ? 2u : 1u); ++dialog)
                bench.answer(dialog == f.dialog ? std::map<std::int32_t, std::string>{{f.id, typed}}
                                                : std::map<std::int32_t, std::string>{});
            bench.command(f.command);
            // Any message at all counts as a refusal, since an accepted command must show none.
            const bool refused = !bench.scripted.messages().empty();
            // newPulses builds nothing by itself, so accepted text is followed by a run that
            // builds and processes a series.
            if (f.command == command::newPulses && !refused) bench.command(command::processingNextData);
            // The window paints what an accepted command left.
            if (!refused) {
                Surface surface{800, 600}; // the smallest window
                RecordingTextEngine text;
                Canvas canvas{surface, text};
                // Painting the smallest window exercises the views on whatever the accepted
                // command left.
                onPaint(bench.scripted.window(), bench.state, canvas, bench.clock, 800, 600);
            }
            // Refused or accepted, every entry of the required list in use must be an etalon from
            // 1 to 20.
            for (std::uint16_t i = 0; i < bench.state.wRequiredCount; ++i)
                EXPECT_TRUE(bench.state.lpRequiredList[i] >= 1 && bench.state.lpRequiredList[i] <= 20)
                    << "the list in use holds etalon " << bench.state.lpRequiredList[i];
            const auto& messages = bench.scripted.messages();
            if (refused) {
                EXPECT_EQ(messages.size(), 1u) << "the refusal alone";
                EXPECT_EQ(bench.state.streams, streams) << "no series was built";
            } else {
                // On failure, the first message's caption and text are streamed to show what was
                // unexpectedly reported.
                EXPECT_TRUE(messages.empty()) << messages.front().caption << messages.front().text;
                EXPECT_FALSE(bench.app.seriesRefused);
                EXPECT_NE(bench.state.streams, streams) << "a series was built";
                EXPECT_EQ(bench.state.dwViewMode, 6) << "and processed: the result view";
            }
            // Stop at the first failing text, so one bad input does not repeat its failures across
            // every field and text.
            if (testing::Test::HasFailure()) return;
        }
    }
}

} // namespace
} // namespace mirokel
