// Presses of the left button and keys, headless: a started application is painted on a
// 1280 × 960 surface and clicked inside the rectangles that paint stored; the effects are
// checked through the state, the repaint requests and whether the next data was built.
#include "ui/mouse.h"

#include "app/command_ids.h"
#include "app_bench.h"
#include "app/startup.h"
#include "app/subset_panel_state.h"
#include "model/random_streams.h"
#include "platform/allocation.h"
#include "platform/scripted/scripted_clock.h"
#include "platform/scripted/scripted_window.h"
#include "ui/paint.h"
#include "ui/subset_panel_clicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <vector>

namespace mirokel {

// Lets googletest print a rectangle as its four edges, left, top, right, bottom, when a comparison
// such as the invalidation checks below fails, instead of dumping its bytes.
static void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// Prints a recorded repaint request as its area followed by "erase" or "keep", so that two vectors
// of requests that differ only in the erase flag can still be told apart in a failure message.
static void PrintTo(const RecordedInvalidation& i, std::ostream* os)
{
    // Reuses the rectangle printer, so that areas look the same whether they are printed alone or
    // inside a request.
    PrintTo(i.area, os);
    *os << (i.erase ? " erase" : " keep");
}

namespace {

// The headless surface every paint draws on; the random presses also draw their coordinates below
// these two bounds.
constexpr std::int32_t surfaceWidth = 1280;
constexpr std::int32_t surfaceHeight = 960;
// The values of dwViewMode for the views the presses are aimed at; views 7 and 8 appear only as
// raw numbers, in the tests where nothing but the selectors may react.
constexpr std::int32_t alphabetView = 5, resultView = 6, subsetPanelView = 9, paramsView = 10;
// The request recorded when the whole window is to repaint with erasing: the rectangle {0, 0, -1,
// -1}. Keys 0 and 1, and a selector choice with no etalon in use, leave exactly this one request.
constexpr RecordedInvalidation wholeWindow{{0, 0, -1, -1}, true};

// The etalon numbers 1 to count, one-based like the members of a subset; etalonsUpTo(3) gives {1,
// 2, 3}, and a count of 0 gives an empty vector.
std::vector<std::int32_t> etalonsUpTo(std::int32_t count)
{
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 1);
    return numbers;
}

// A started application with the panel's storage, painted once; shutdown must release
// everything.
class MouseBench : public test::AppBench {
public:
    // Paints once at construction because every press is aimed at a rectangle that only a paint
    // stores; without it the first click would hit the rectangles left from start-up.
    MouseBench() { paint(); }

    void paint()
    {
        // Always paints the full 1280 × 960 surface, so the stored layout does not depend on what
        // was invalidated before.
        onPaint(scripted.window(), state, canvas, clock, surfaceWidth, surfaceHeight);
    }

    // Paints as the window does after a press: only what the press invalidated (nothing is
    // drawn when it invalidated nothing; the layout is stored anyway).
    void paintInvalidated() { scripted.services.paintInvalidated(canvas, [this] { paint(); }); }

    // Menu task and series types, as the user chooses them.
    void configure(std::uint16_t taskCommand, std::uint16_t seriesCommand)
    {
        // The series type is chosen before the task, and the processing mode is derived from both
        // of them only after both commands have run.
        command(seriesCommand);
        command(taskCommand);
        deriveProcessingMode(state);
    }

    // Enters a view the way the program does, then paints it.
    void enterView(std::int32_t view)
    {
        // The panel and the series parameters view are entered through their commands, so whatever
        // those commands set up for them is done; any other view is only written into dwViewMode.
        if (view == subsetPanelView) {
            command(command::selectSetOfPulses);
        } else if (view == paramsView) {
            command(command::viewSeriesParameters);
        } else {
            state.dwViewMode = view;
        }
        // Paints right away so that the rectangles stored in the state belong to the view just
        // entered.
        paint();
    }

    void useEtalons(std::int32_t count)
    {
        // Clears every in-use flag first, so that useEtalons(3) leaves exactly etalons 1, 2 and 3
        // in use and useEtalons(0) leaves none; the required list is then rebuilt from these
        // flags.
        state.awEtalonInUse.fill(0);
        std::fill_n(state.awEtalonInUse.begin(), count, std::uint16_t{1});
        setListFromInUseFlags(state);
    }

    void compose(const std::vector<std::int32_t>& members, const std::vector<std::int32_t>& marks = {})
    {
        // Zeroes twice the subset capacity of entries from selectedSubset before the members are
        // written at the front; the subset size comes from members alone, so marks may be shorter
        // than members or empty.
        std::fill_n(state.selectedSubset, 2 * state.dwSubsetCapacity, 0);
        std::copy(members.begin(), members.end(), state.selectedSubset);
        std::copy(marks.begin(), marks.end(), state.adwSubsetMarks);
        state.dwSubsetSize = static_cast<std::int32_t>(members.size());
    }

    void reserve(const std::vector<std::int32_t>& members)
    {
        compose(members);
        // reserveSubset returns the new count of reserved rows, which is stored back; the current
        // reserved index is then set to that count, the one-based number of the row just added, as
        // the Accept button does (one row kept gives a current index of 1).
        state.dwReservedCount = reserveSubset(state.selectedSubset, state.dwSubsetSize, state.selectedSubsetArraySize,
                                              state.lpReservedSubsets, state.dwReservedCount,
                                              state.dwReservedCapacity);
        state.dwCurrentReserved = state.dwReservedCount;
    }

    // A press at (x, y); the repaint requests and the sequence generator are read afresh.
    void click(std::int32_t x, std::int32_t y)
    {
        // Clears the recorded repaint requests, so that every check after a click sees only what
        // this press asked for.
        invalidations().clear();
        // Remembers the state of the etalon sequence generator; processed() compares against it,
        // since only building new data moves it.
        sequenceBefore = state.streams.dwSequenceState;
        // The coordinates are cast to 16 bits as onLButtonDown takes them; every point used here
        // lies inside the surface, so none of them overflows.
        onLButtonDown(app, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    }
    // Presses at the centre of a stored rectangle; {10, 20, 30, 40} is pressed at (20, 30).
    void clickIn(const Rect& area) { click((area.left + area.right) / 2, (area.top + area.bottom) / 2); }
    // Index into the panel's buttons as the cases use them: 0 Delete All, 1 Delete, 2 Cancel, 3
    // OK, 4 Accept, 5 Clear All.
    void clickButton(std::int32_t button) { clickIn(state.ButtonsWhileSelectedSubsetRect[button]); }

    // Whether the last press built new data (command 205 draws a new etalon sequence).
    bool processed() const { return state.streams.dwSequenceState != sequenceBefore; }

    // Returned by reference, so that click() and the key test can clear the recorded requests
    // between presses.
    std::vector<RecordedInvalidation>& invalidations() { return scripted.services.invalidations; }
    bool invalidated(const Rect& area) const
    {
        const auto& all = scripted.services.invalidations;
        // Matches on the area alone and ignores the erase flag; the order of the requests does not
        // matter here, unlike in the whole-vector comparisons.
        return std::any_of(all.begin(), all.end(), [&](const RecordedInvalidation& i) { return i.area == area; });
    }
    // Some areas are invalidated one pixel wider and taller than they are stored: {0, 0, 100, 50}
    // is looked for as {0, 0, 101, 51}.
    bool invalidatedEnlarged(const Rect& r) const { return invalidated({r.left, r.top, r.right + 1, r.bottom + 1}); }

    // Command 221: the strip alone.
    std::vector<RecordedInvalidation> stripRepaint() const { return {{state.rcSubsetStrip, true}}; }
    // Command 224: every reserved row frame, then the strip.
    std::vector<RecordedInvalidation> rowsRepaint() const
    {
        // The rows come in index order over the whole capacity, kept or not, and the strip comes
        // last; the tests compare whole vectors, so this order has to match the order of the
        // requests exactly.
        std::vector<RecordedInvalidation> expected;
        for (std::int32_t i = 0; i < state.dwReservedCapacity; ++i)
            expected.push_back({state.possibleSubsetArrayRect[i][state.dwSubsetCapacity], true});
        expected.push_back({state.rcSubsetStrip, true});
        return expected;
    }

    std::vector<std::int32_t> members() const
    {
        // Only the first dwSubsetSize entries count; anything stored past them is left out of the
        // comparison.
        return {state.selectedSubset, state.selectedSubset + state.dwSubsetSize};
    }
    std::vector<std::int32_t> marks() const
    {
        return {state.adwSubsetMarks, state.adwSubsetMarks + state.dwSubsetSize};
    }
    std::vector<std::int32_t> reservedRow(std::int32_t i) const
    {
        // The length of reserved row i is kept in selectedSubsetArraySize[i], so an empty reserved
        // subset gives an empty vector.
        return {state.lpReservedSubsets[i], state.lpReservedSubsets[i] + state.selectedSubsetArraySize[i]};
    }
    std::vector<std::uint16_t> requiredList() const
    {
        return {state.lpRequiredList, state.lpRequiredList + state.wRequiredCount};
    }
    std::vector<std::int32_t> etalonsInUse() const
    {
        // Gives the one-based numbers of the etalons whose flag is exactly 1, in order, so that
        // the result can be compared with the required list.
        std::vector<std::int32_t> numbers;
        for (std::int32_t i = 0; i < state.wAlphabetSize; ++i)
            if (state.awEtalonInUse[static_cast<std::size_t>(i)] == 1) numbers.push_back(i + 1);
        return numbers;
    }

    // Declared before the canvas, which refers to both the surface and the text engine; members
    // are built in declaration order, so moving the canvas above them would hand it objects not
    // yet built.
    Surface surface{surfaceWidth, surfaceHeight};
    RecordingTextEngine text;
    Canvas canvas{surface, text};
    std::uint32_t sequenceBefore = 0;
};

// ---- The subset selection panel ----

TEST(MouseSubsetPanel, PulseCellsComposeATupleInClickOrder)
{
    MouseBench bench;
    ASSERT_TRUE(bench.started);
    // Start-up leaves the application in tuple recognition, with the panel as its view.
    ASSERT_EQ(bench.state.dwViewMode, subsetPanelView) << "tuple recognition starts on the panel";
    // Pulse cell i adds pulse i + 1 at the end of the subset, and a pulse may be added again:
    // cells 3, 1 and 3 give the members 4, 2 and 4.
    for (const std::int32_t cell : {3, 1, 3}) {
        bench.clickIn(bench.state.arcSubsetCells[static_cast<std::size_t>(cell)]);
        EXPECT_EQ(bench.invalidations(), bench.stripRepaint()) << "only the strip repaints";
        EXPECT_FALSE(bench.processed());
        // Repaints after each press so the strip's stored slots follow the members just added.
        bench.paint();
    }
    EXPECT_EQ(bench.members(), (std::vector<std::int32_t>{4, 2, 4}));
    EXPECT_EQ(bench.marks(), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(bench.state.dwViewMode, subsetPanelView);
}

TEST(MouseSubsetPanel, MarkingDeletingAndReplacingMembers)
{
    enum class Target { slot, stripCorner, pulseCell, button };
    const struct {
        const char* what;
        std::vector<std::int32_t> members, marks;
        Target target;
        std::int32_t index;
        std::vector<std::int32_t> expectedMembers, expectedMarks;
    } cases[] = {
        {"a member's slot marks it alone", {3, 5, 7}, {1, 0, 0}, Target::slot, 2, {3, 5, 7}, {0, 0, 1}},
        {"the strip outside every member clears the marks", {3, 5, 7}, {0, 1, 1}, Target::stripCorner, 0, {3, 5, 7},
         {0, 0, 0}},
        {"a slot past the members clears the marks", {3, 5}, {1, 0}, Target::slot, 4, {3, 5}, {0, 0}},
        {"a pulse replaces the marked member at the end", {3, 5, 7}, {0, 1, 0}, Target::pulseCell, 8, {3, 7, 9},
         {0, 0, 0}},
        {"every marked member makes room", {3, 5, 7, 2}, {1, 0, 1, 0}, Target::pulseCell, 0, {5, 2, 1}, {0, 0, 0}},
        {"ten members, none marked: a pulse changes nothing", etalonsUpTo(10), {}, Target::pulseCell, 12,
         etalonsUpTo(10), std::vector<std::int32_t>(10, 0)},
        {"ten members, one marked: it is replaced", etalonsUpTo(10), {0, 0, 0, 1}, Target::pulseCell, 12,
         {1, 2, 3, 5, 6, 7, 8, 9, 10, 13}, std::vector<std::int32_t>(10, 0)},
        {"Delete removes the marked members", {3, 5, 7}, {1, 0, 1}, Target::button, 1, {5}, {0}},
        {"Delete with none marked keeps every member", {3, 5}, {0, 0}, Target::button, 1, {3, 5}, {0, 0}},
        {"Delete All empties the subset", {3, 5, 7}, {0, 1, 0}, Target::button, 0, {}, {}},
    };
    // Each case gets a fresh bench so that no state carries over from the one before. Worked case:
    // members {3, 5, 7, 2} with 3 and 7 marked lose both marked members, leaving {5, 2}, and pulse
    // cell 0 then appends 1, giving {5, 2, 1}. With ten members, the capacity of the subset, a
    // pulse is only taken in place of a marked member, so the case with 4 marked gives {1, 2, 3,
    // 5, 6, 7, 8, 9, 10, 13}.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MouseBench bench;
        bench.compose(c.members, c.marks);
        // Paints after composing, so the member slots and the strip are stored for these members.
        bench.paint();
        const AppState& s = bench.state;
        switch (c.target) {
        case Target::slot: bench.clickIn(s.possibleSubsetRect[c.index]); break;
        // Presses the bottom-right corner of the strip, which still counts as inside it because
        // stored edges are inclusive, yet lies outside every member's slot.
        case Target::stripCorner: bench.click(s.rcSubsetStrip.right, s.rcSubsetStrip.bottom); break;
        case Target::pulseCell: bench.clickIn(s.arcSubsetCells[static_cast<std::size_t>(c.index)]); break;
        case Target::button: bench.clickButton(c.index); break;
        }
        EXPECT_EQ(bench.members(), c.expectedMembers);
        EXPECT_EQ(bench.marks(), c.expectedMarks);
        // Every kind of target here, the Delete buttons included, asks for the strip alone to
        // repaint.
        EXPECT_EQ(bench.invalidations(), bench.stripRepaint());
        EXPECT_EQ(s.dwViewMode, subsetPanelView);
    }
}

TEST(MouseSubsetPanel, AcceptAndClearAllKeepAndDropReservedSubsets)
{
    MouseBench bench;
    AppState& s = bench.state;
    // Tuple recognition draws six buttons, so Accept (4) and Clear All (5) exist and can be
    // pressed.
    ASSERT_EQ(s.dwPanelButtons, 6) << "tuple recognition draws the tuple panel";

    bench.compose({2, 4});
    // Accept keeps the composed subset as a new reserved row and makes that row the current one.
    bench.clickButton(4);
    EXPECT_EQ(s.dwReservedCount, 1);
    EXPECT_EQ(bench.reservedRow(0), (std::vector<std::int32_t>{2, 4}));
    EXPECT_EQ(s.dwCurrentReserved, 1);
    EXPECT_EQ(s.dwJustAccepted, 1);
    EXPECT_EQ(bench.invalidations(), bench.rowsRepaint());

    bench.compose({});
    bench.clickButton(4);
    // Accept does not check the size of the composed subset: zero members are stored as a row of
    // length zero.
    EXPECT_EQ(s.dwReservedCount, 2) << "an empty composed subset is kept as an empty reserved subset";
    EXPECT_TRUE(bench.reservedRow(1).empty());
    EXPECT_EQ(s.dwCurrentReserved, 2);

    while (s.dwReservedCount < s.dwReservedCapacity) bench.reserve({7});
    // Points the current index elsewhere, to show that a refused Accept still moves it to the last
    // row.
    s.dwCurrentReserved = 3;
    bench.compose({1, 2, 3});
    bench.clickButton(4);
    EXPECT_EQ(s.dwReservedCount, 10) << "every row is taken: nothing is stored";
    EXPECT_EQ(bench.reservedRow(9), (std::vector<std::int32_t>{7}));
    EXPECT_EQ(s.dwCurrentReserved, 10) << "the last row becomes the current one";

    // Zeroed first so that the check below shows Clear All sets the just-accepted flag itself.
    s.dwJustAccepted = 0;
    s.dwCurrentReserved = 4;
    bench.clickButton(5);
    EXPECT_EQ(s.dwReservedCount, 0);
    EXPECT_EQ(s.dwCurrentReserved, 4) << "Clear All leaves the current index alone";
    EXPECT_EQ(s.dwJustAccepted, 1);
    EXPECT_EQ(bench.invalidations(), bench.rowsRepaint());
    EXPECT_EQ(bench.members(), (std::vector<std::int32_t>{1, 2, 3})) << "the composed subset stays";
}

TEST(MouseSubsetPanel, AcceptAndClearAllOnlyInTheTuplePanel)
{
    MouseBench bench;
    AppState& s = bench.state;
    bench.compose({2, 4});
    // Both rectangles are saved while the six-button panel is on screen.
    const Rect accept = s.ButtonsWhileSelectedSubsetRect[4], clearAll = s.ButtonsWhileSelectedSubsetRect[5];
    // Keeps one row, so a Clear All that did react would show up as a count of zero.
    bench.reserve({5});
    bench.compose({2, 4});
    // With four panel buttons, the saved Accept and Clear All rectangles are no longer targets,
    // although the state still holds them.
    s.dwPanelButtons = 4; // the plain panel was drawn last; the two rectangles are left over
    bench.clickIn(accept);
    EXPECT_EQ(s.dwReservedCount, 1);
    bench.clickIn(clearAll);
    EXPECT_EQ(s.dwReservedCount, 1);
    EXPECT_EQ(s.dwJustAccepted, 0);
    EXPECT_TRUE(bench.invalidations().empty()) << "the press falls through to nothing";
}

TEST(MouseSubsetPanel, AKeptRowFrameBecomesTheCurrentReservedSubset)
{
    MouseBench bench;
    AppState& s = bench.state;
    // Three rows are kept; the frames of all ten rows are stored by the paint that follows.
    for (const auto& row : {std::vector{1, 2}, std::vector{3}, std::vector{4, 5, 6}}) bench.reserve(row);
    bench.paint();

    // The frame of row index 1 makes row 2 current, since the current index is one-based.
    bench.clickIn(s.possibleSubsetArrayRect[1][s.dwSubsetCapacity]);
    EXPECT_EQ(s.dwCurrentReserved, 2);
    EXPECT_EQ(bench.invalidations(), bench.rowsRepaint());

    // Row index 6 has a stored frame but holds no subset, so pressing it leaves the current index
    // as it was.
    bench.clickIn(s.possibleSubsetArrayRect[6][s.dwSubsetCapacity]);
    EXPECT_EQ(s.dwCurrentReserved, 2) << "a row that keeps no subset is no target";
}

TEST(MouseSubsetPanel, OkCommitsOrKeepsThePanelAndCancelLeavesWithoutCommit)
{
    const struct {
        const char* what;
        std::uint16_t taskCommand;
        std::vector<std::int32_t> members;
        std::vector<std::vector<std::int32_t>> reserved;
        std::int32_t button;
        bool panelStays;
        std::vector<std::int32_t> membersAfter;
        bool lengthBoxRepainted; // OK clears only the lost data box's flag, Cancel all three
    } cases[] = {
        {"OK in tuple recognition without a reserved subset", command::recognition, {1, 2}, {}, 3, true, {1, 2}, false},
        {"OK in tuple detection with an empty subset", command::detection, {}, {}, 3, true, {}, false},
        {"OK in tuple recognition with a reserved subset", command::recognition, {1, 2}, {{1, 2}}, 3, false, {1, 2},
         true},
        {"OK in tuple detection with a subset", command::detection, {3, 4}, {}, 3, false, {3, 4}, true},
        {"Cancel empties the subset and keeps the reserved ones", command::recognition, {1, 2}, {{1, 2}, {3}}, 2,
         false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MouseBench bench;
        AppState& s = bench.state;
        bench.configure(c.taskCommand, command::fixedTuples);
        for (const auto& row : c.reserved) bench.reserve(row);
        bench.compose(c.members);
        bench.enterView(subsetPanelView);
        // All three repaint flags are raised, so the checks can see which boxes each button leaves
        // to be repainted.
        s.dwRepaintSeriesLengthBox = s.dwRepaintNoiseBox = s.dwRepaintLostDataBox = 1;
        bench.clickButton(c.button);
        EXPECT_EQ(bench.members(), c.membersAfter);
        // Neither OK nor Cancel changes how many reserved rows are kept.
        EXPECT_EQ(s.dwReservedCount, static_cast<std::int32_t>(c.reserved.size()));
        if (c.panelStays) {
            EXPECT_EQ(s.dwViewMode, subsetPanelView);
            EXPECT_FALSE(bench.processed());
            // When OK has nothing to commit, the panel stays and only the row frames and the strip
            // are asked to repaint.
            EXPECT_EQ(bench.invalidations(), bench.rowsRepaint());
        } else {
            EXPECT_TRUE(bench.processed());
            EXPECT_EQ(bench.invalidated(s.rcSeriesLengthBox), c.lengthBoxRepainted);
            // The lost data box's flag is cleared by OK and by Cancel alike, so that box is never
            // invalidated here.
            EXPECT_FALSE(bench.invalidated(s.rcLostDataBox));
            // Only OK is checked for a move to the result view; where Cancel leaves the view is
            // not asserted.
            if (c.button == 3) {
                EXPECT_EQ(s.dwViewMode, resultView);
            }
        }
    }
}

// ---- The button column ----

TEST(MouseButtons, NextInEachViewMode)
{
    const struct {
        const char* what;
        std::uint16_t taskCommand, seriesCommand;
        std::int32_t view;
        std::int32_t inUse;
        std::vector<std::int32_t> members;
        std::vector<std::vector<std::int32_t>> reserved;
        std::int32_t viewAfter;
        bool processes;
    } cases[] = {
        {"alphabet, no etalon in use: nothing visible", command::recognition, command::fixedWhole, alphabetView, 0, {},
         {}, alphabetView, false},
        {"alphabet, etalons in use", command::recognition, command::fixedWhole, alphabetView, 3, {}, {}, resultView,
         true},
        {"alphabet, tuple series without a subset: the panel", command::recognition, command::unfixedTuples,
         alphabetView, 20, {}, {}, subsetPanelView, false},
        {"result, type 40 without a subset: processed directly", command::recognition, command::unfixedTuples,
         resultView, 20, {}, {}, resultView, true},
        {"result, type 36 without a subset: the panel", command::recognition, command::fixedTuples, resultView, 20, {},
         {}, subsetPanelView, false},
        {"result, type 36 with a subset", command::detection, command::fixedTuples, resultView, 20, {1, 2}, {},
         resultView, true},
        {"panel, nothing to commit: the panel stays", command::recognition, command::fixedTuples, subsetPanelView, 20,
         {1}, {}, subsetPanelView, false},
        {"panel, the subset is committed", command::detection, command::fixedTuples, subsetPanelView, 20, {1, 2}, {},
         resultView, true},
        {"panel, the reserved subsets are committed", command::recognition, command::unfixedTuples, subsetPanelView,
         20, {1, 2}, {{1, 2}}, resultView, true},
        {"series parameters, tuple series without a subset: the panel", command::recognition, command::unfixedTuples,
         paramsView, 20, {}, {}, subsetPanelView, false},
        {"series parameters, plain series", command::jointDetection, command::fixedWhole, paramsView, 5, {}, {},
         resultView, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MouseBench bench;
        AppState& s = bench.state;
        bench.configure(c.taskCommand, c.seriesCommand);
        // Sets the etalons in use before the subsets are composed, since useEtalons rebuilds the
        // required list.
        bench.useEtalons(c.inUse);
        for (const auto& row : c.reserved) bench.reserve(row);
        bench.compose(c.members);
        bench.enterView(c.view);
        // The noise box's flag is raised so that the check below shows a processing Next leaves
        // the selector pictures alone even so.
        s.dwRepaintSeriesLengthBox = s.dwRepaintNoiseBox = 1;
        bench.clickIn(s.rcNextButton);
        EXPECT_EQ(s.dwViewMode, c.viewAfter);
        EXPECT_EQ(bench.processed(), c.processes);
        if (c.processes) {
            // Processing repaints the button column, stored rectangle widened by one pixel,
            // because its buttons follow the view.
            EXPECT_TRUE(bench.invalidatedEnlarged(s.rcButtonColumn)) << "the button column follows the view";
            EXPECT_FALSE(bench.invalidated(s.rcNoiseBox)) << "the selectors keep their pictures";
        }
        // Entering the panel from another view repaints the graph area extended 10 pixels above
        // its top.
        if (c.viewAfter == subsetPanelView && c.view != subsetPanelView) {
            EXPECT_TRUE(bench.invalidated({s.rcGraph.left, s.rcGraph.top - 10, s.rcGraph.right, s.rcGraph.bottom}));
        }
        // With no etalon in use, Next asks for no repaint at all.
        if (c.inUse == 0) {
            EXPECT_TRUE(bench.invalidations().empty());
        }
    }
}

TEST(MouseButtons, RestartAndExit)
{
    const struct {
        const char* what;
        std::uint16_t seriesCommand;
        std::int32_t view;
        std::int32_t viewAfterRestart;
    } cases[] = {
        {"result view, plain series", command::fixedWhole, resultView, alphabetView},
        {"result view, tuple series", command::fixedTuples, resultView, subsetPanelView},
        {"panel opened on a plain series", command::unfixedCutOff, subsetPanelView, alphabetView},
        {"panel, tuple series", command::unfixedTuples, subsetPanelView, subsetPanelView},
        {"series parameters, plain series", command::unfixedWhole, paramsView, alphabetView},
        {"series parameters, tuple series", command::fixedTuples, paramsView, subsetPanelView},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MouseBench bench;
        AppState& s = bench.state;
        bench.configure(command::recognition, c.seriesCommand);
        // Restart never builds new data: it goes back to the panel for tuple series and to the
        // alphabet panel otherwise.
        bench.enterView(c.view);
        bench.clickIn(s.rcRestartButton);
        EXPECT_EQ(s.dwViewMode, c.viewAfterRestart);
        EXPECT_FALSE(bench.processed());
        if (c.viewAfterRestart == alphabetView) {
            EXPECT_TRUE(bench.invalidatedEnlarged(s.rcButtonColumn));
        }
        // Restart must not request closing the window; only Exit does.
        EXPECT_FALSE(bench.scripted.services.closeRequested);

        // Enters the case's view again, since Restart has just changed it.
        bench.enterView(c.view);
        bench.clickIn(s.rcExitButton);
        EXPECT_TRUE(bench.scripted.services.closeRequested);
    }
    // The cases never start on the alphabet panel, so Exit is also pressed there once.
    MouseBench bench;
    bench.configure(command::recognition, command::fixedWhole);
    bench.enterView(alphabetView);
    bench.clickIn(bench.state.rcExitButton);
    EXPECT_TRUE(bench.scripted.services.closeRequested) << "Exit on the alphabet panel";
}

TEST(MouseButtons, AResultListEntryBecomesTheCurrentReservedSubsetAndIsProcessed)
{
    MouseBench bench;
    AppState& s = bench.state;
    for (const auto& row : {std::vector{1, 2}, std::vector{3, 4, 5}, std::vector{6}}) bench.reserve(row);
    bench.enterView(subsetPanelView);
    // OK commits the three rows; the result view then stores one list entry per reserved row.
    bench.clickButton(3); // OK: the reserved subsets go to the series, which the result view lists
    ASSERT_EQ(s.dwViewMode, resultView);
    bench.paint();
    const Rect entry = s.lpReservedListRect[1];
    // An entry whose left edge is not below its right edge would mean the result view stored no
    // list.
    ASSERT_LT(entry.left, entry.right) << "the result view stored the list";
    // Presses the entry's bottom-left corner, inside because stored edges are inclusive; entry
    // index 1 makes row 2 current and processes it.
    bench.click(entry.left, entry.bottom);
    EXPECT_EQ(s.dwCurrentReserved, 2);
    EXPECT_TRUE(bench.processed());
    EXPECT_EQ(s.dwViewMode, resultView);
}

// ---- The alphabet panel ----

TEST(MouseAlphabet, CellClicksInDetectionAndOtherModes)
{
    const struct {
        const char* what;
        std::uint16_t taskCommand;
        std::vector<std::int32_t> inUse;
        std::int32_t selected, cell;
        std::vector<std::int32_t> inUseAfter;
    } cases[] = {
        {"detection: the clicked etalon becomes the only one in use", command::detection, {1}, 1, 4, {5}},
        {"detection: the etalon in use stays the only one", command::detection, {5}, 2, 4, {5}},
        {"recognition: a click takes an etalon out of use", command::recognition, {1, 2, 3}, 1, 1, {1, 3}},
        {"recognition: a click puts an etalon in use", command::recognition, {1, 3}, 1, 1, {1, 2, 3}},
        {"joint detection: the last etalon out of use", command::jointDetection, {7}, 7, 6, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MouseBench bench;
        AppState& s = bench.state;
        bench.configure(c.taskCommand, command::fixedWhole);
        s.awEtalonInUse.fill(0);
        // The case lists one-based etalon numbers, so etalon n is flag n - 1.
        for (const std::int32_t n : c.inUse) s.awEtalonInUse[static_cast<std::size_t>(n - 1)] = 1;
        setListFromInUseFlags(s);
        s.dwSelectedEtalon = c.selected;
        bench.enterView(alphabetView);
        s.dwRepaintSeriesLengthBox = s.dwRepaintNoiseBox = s.dwRepaintLostDataBox = 1;
        // Zeroed so that the check below shows that detection raises the column's flag itself.
        s.dwRepaintButtonColumn = 0;
        // Alphabet cell i is etalon i + 1: cell 4 is etalon 5, and in detection it becomes the
        // only etalon in use, or stays so when it already was.
        bench.clickIn(s.arcAlphabetCells[static_cast<std::size_t>(c.cell)]);

        EXPECT_EQ(bench.etalonsInUse(), c.inUseAfter);
        const std::vector<std::uint16_t> list(c.inUseAfter.begin(), c.inUseAfter.end());
        EXPECT_EQ(bench.requiredList(), list) << "the list follows the flags";
        EXPECT_EQ(s.dwSelectedEtalon, c.cell + 1);
        // The etalon selected before the press becomes the previous one, in every mode.
        EXPECT_EQ(s.dwPreviousEtalon, c.selected);
        EXPECT_EQ(s.dwViewMode, alphabetView);
        EXPECT_FALSE(bench.processed());
        const Rect& cell = s.arcAlphabetCells[static_cast<std::size_t>(c.cell)];
        // The repaint area of a cell is larger than the cell: one pixel to the left and above,
        // three to the right and below.
        EXPECT_TRUE(bench.invalidated({cell.left - 1, cell.top - 1, cell.right + 3, cell.bottom + 3}));
        const bool detection = c.taskCommand == command::detection;
        EXPECT_EQ(s.dwRepaintButtonColumn, detection ? 1 : 0);
        // Detection clears all three box flags and raises the column's; the other modes leave the
        // flags as they were set above.
        EXPECT_EQ(s.dwRepaintSeriesLengthBox + s.dwRepaintNoiseBox + s.dwRepaintLostDataBox, detection ? 0 : 3);
    }
}

TEST(MouseAlphabet, SelectAllAndUnselectAll)
{
    MouseBench bench;
    AppState& s = bench.state;
    bench.configure(command::recognition, command::fixedWhole);
    bench.useEtalons(3);
    bench.enterView(alphabetView);
    // With only three of twenty etalons in use, the face is Select All.
    ASSERT_EQ(s.dwSelectAllShown, 1);
    bench.clickIn(s.rcSelectAllButton);
    EXPECT_EQ(bench.etalonsInUse(), etalonsUpTo(20));
    const std::vector<std::int32_t> all = etalonsUpTo(20);
    EXPECT_EQ(bench.requiredList(), std::vector<std::uint16_t>(all.begin(), all.end()));
    EXPECT_TRUE(bench.invalidated({s.rcGraph.left, s.rcGraph.top - 10, s.rcGraph.right, s.rcGraph.bottom}));
    EXPECT_FALSE(bench.invalidatedEnlarged(s.rcButtonColumn)) << "the column stays on the alphabet panel";

    bench.paint();
    // Once every etalon is in use, the next paint shows the Unselect All face in its place.
    ASSERT_EQ(s.dwSelectAllShown, 0);
    bench.clickIn(s.rcUnselectAllButton);
    EXPECT_TRUE(bench.etalonsInUse().empty());
    EXPECT_EQ(s.wRequiredCount, 0);

    // From the result view the face leads back to the alphabet panel with its column.
    bench.useEtalons(2);
    // The same face pressed from the result view goes back to the alphabet panel, without building
    // anything.
    bench.enterView(resultView);
    bench.clickIn(s.rcSelectAllButton);
    EXPECT_EQ(s.wRequiredCount, 20);
    EXPECT_EQ(s.dwViewMode, alphabetView);
    EXPECT_TRUE(bench.invalidatedEnlarged(s.rcButtonColumn));
    EXPECT_FALSE(bench.processed());

    // Detection has no select face: its old place is no target.
    const Rect oldFace = s.rcSelectAllButton;
    bench.configure(command::detection, command::fixedWhole);
    bench.enterView(alphabetView);
    const std::vector<std::int32_t> before = bench.etalonsInUse();
    bench.clickIn(oldFace);
    EXPECT_EQ(bench.etalonsInUse(), before);
}

// ---- The value selectors ----

TEST(MouseSelectors, ChoicesApplyAtOnceAndStartTheNextData)
{
    enum class Selector { length, noise, lostData };
    const struct {
        const char* what;
        std::uint16_t taskCommand, seriesCommand;
        std::int32_t view, inUse;
        std::vector<std::int32_t> members;
        std::vector<std::vector<std::int32_t>> reserved;
        Selector selector;
        std::int32_t option;
        bool processes, boxRepainted;
        std::int32_t viewAfter;
    } cases[] = {
        {"no etalon in use: the choice is only applied", command::recognition, command::fixedWhole, alphabetView, 0, {},
         {}, Selector::length, 0, false, false, alphabetView},
        {"a new length", command::recognition, command::fixedWhole, alphabetView, 3, {}, {}, Selector::length, 1, true,
         true, resultView},
        {"the chosen length again", command::recognition, command::fixedWhole, resultView, 3, {}, {},
         Selector::length, 2, true, false, resultView},
        {"a new noise level", command::jointDetection, command::unfixedWhole, resultView, 4, {}, {}, Selector::noise,
         2, true, true, resultView},
        {"the chosen noise level again", command::jointDetection, command::unfixedWhole, alphabetView, 4, {}, {},
         Selector::noise, 0, true, false, resultView},
        {"a new lost data level", command::recognition, command::fixedCutOff, resultView, 2, {}, {},
         Selector::lostData, 2, true, true, resultView},
        {"the chosen lost data level again", command::detection, command::unfixedCutOff, resultView, 1, {}, {},
         Selector::lostData, 0, true, false, resultView},
        {"tuple series without a subset: the panel", command::recognition, command::fixedTuples, resultView, 20, {},
         {}, Selector::noise, 1, false, false, subsetPanelView},
        {"in the panel with nothing to commit: the panel stays", command::recognition, command::fixedTuples,
         subsetPanelView, 20, {1}, {}, Selector::length, 0, false, false, subsetPanelView},
        {"in the panel with a commit", command::recognition, command::fixedTuples, subsetPanelView, 20, {1},
         {{1, 2}}, Selector::length, 0, true, true, resultView},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MouseBench bench;
        AppState& s = bench.state;
        bench.configure(c.taskCommand, c.seriesCommand);
        bench.useEtalons(c.inUse);
        for (const auto& row : c.reserved) bench.reserve(row);
        bench.compose(c.members);
        // Indices 3, 1 and 1 are applied before the press, so the "again" cases choose exactly
        // these: length option 2 gives index 3 and noise option 0 gives index 1, and then the box
        // is not repainted.
        s.dwSeriesLengthIndex = 3;
        s.dwNoiseLevelIndex = 1;
        s.dwLostDataIndex = 1;
        // Applies the indices so the settings are in force before the press.
        bench.command(command::applySelectors);
        bench.enterView(c.view);
        const Rect* box = nullptr;
        const std::size_t option = static_cast<std::size_t>(c.option);
        switch (c.selector) {
        case Selector::length: bench.clickIn(s.arcSeriesLengthOptions[option]); box = &s.rcSeriesLengthBox; break;
        case Selector::noise: bench.clickIn(s.arcNoiseOptions[option]); box = &s.rcNoiseBox; break;
        case Selector::lostData: bench.clickIn(s.arcLostDataOptions[option]); box = &s.rcLostDataBox; break;
        }
        // Selector indices are one-based: option i on screen is index i + 1.
        const std::int32_t chosen = c.option + 1;
        EXPECT_EQ(c.selector == Selector::length ? s.dwSeriesLengthIndex
                  : c.selector == Selector::noise ? s.dwNoiseLevelIndex
                                                  : s.dwLostDataIndex,
                  chosen);
        EXPECT_EQ(bench.processed(), c.processes);
        EXPECT_EQ(bench.invalidated(*box), c.boxRepainted);
        EXPECT_EQ(s.dwViewMode, c.viewAfter);
        if (c.inUse == 0) {
            // A choice with no etalon in use only applies the setting and asks for the whole
            // window.
            EXPECT_EQ(bench.invalidations(), std::vector{wholeWindow}) << "command 211 alone";
        }
        if (c.processes) {
            // The column is repainted only when the press changed the view, since the result
            // view's column is already on screen.
            EXPECT_EQ(bench.invalidatedEnlarged(s.rcButtonColumn), c.view != resultView);
        }

        // The choice is the setting in force for the series just built.
        switch (c.selector) {
        case Selector::length:
            EXPECT_EQ(s.dwSeriesLengthSetting, dwSeriesLengthTable[option + 1]);
            // The pulse count follows the new length; for example a length of 1200, pulses of 20
            // and a minimum of 40 give (1200 - 20 + 40) / 40 = 30.
            EXPECT_EQ(s.wMaxPulses, (dwSeriesLengthTable[option + 1] - s.wImpulseSize + s.wTmin) / s.wTmin);
            if (c.processes) {
                EXPECT_EQ(s.dwSeriesLength, s.dwSeriesLengthSetting);
            }
            break;
        case Selector::noise:
            EXPECT_EQ(s.wNoiseSetting, dwNoiseLevelTable[option + 1]);
            if (c.processes) {
                EXPECT_EQ(s.wNoiseLevel, s.wNoiseSetting);
            }
            break;
        case Selector::lostData:
            EXPECT_EQ(s.wLostDataSetting, dwLostDataTable[option + 1]);
            // Both energy defaults are 100 minus the lost data percentage.
            EXPECT_EQ(s.wMakeEnergyDefault, 100 - dwLostDataTable[option + 1]);
            EXPECT_EQ(s.wProcEnergyDefault, 100 - dwLostDataTable[option + 1]);
            break;
        }
    }
}

TEST(MouseSelectors, LostDataIsNoTargetOnWholePulseSeriesAndMissesDoNothing)
{
    MouseBench bench;
    AppState& s = bench.state;
    bench.configure(command::recognition, command::fixedCutOff);
    bench.useEtalons(3);
    bench.enterView(resultView);
    // The lost data choices are stored only while a cut-off series is shown; this rectangle is
    // kept over for the whole-pulse series that follows.
    const Rect lostDataChoice = s.arcLostDataOptions[2];
    bench.configure(command::recognition, command::fixedWhole);
    bench.enterView(resultView);
    const std::int32_t index = s.dwLostDataIndex;
    // On a whole-pulse series the leftover rectangle is no target: no index changes and nothing
    // repaints.
    bench.clickIn(lostDataChoice);
    EXPECT_EQ(s.dwLostDataIndex, index);
    EXPECT_FALSE(bench.processed());
    EXPECT_TRUE(bench.invalidations().empty());

    // Views 7 and 8 react only to the selectors; a noise choice builds new data and goes to the
    // result view.
    for (const std::int32_t view : {7, 8}) {
        SCOPED_TRACE(view);
        bench.enterView(view);
        bench.clickIn(s.rcNextButton);
        EXPECT_EQ(s.dwViewMode, view) << "only the selectors are targets";
        EXPECT_FALSE(bench.processed());
        bench.clickIn(s.arcNoiseOptions[1]);
        EXPECT_EQ(s.dwViewMode, resultView);
        EXPECT_TRUE(bench.processed());
        EXPECT_TRUE(bench.invalidatedEnlarged(s.rcButtonColumn));
    }
}

TEST(MouseSelectors, EdgesOfAStoredRectangleAreInside)
{
    const Rect r{10, 20, 30, 40};
    const struct {
        std::int32_t x, y;
        bool inside;
    } cases[] = {{10, 20, true}, {30, 40, true}, {10, 40, true}, {30, 20, true}, {20, 30, true},
                 {9, 30, false}, {31, 30, false}, {20, 19, false}, {20, 41, false}};
    // All four corners and the centre are inside; one pixel past any edge is outside.
    for (const auto& c : cases) EXPECT_EQ(pointInRect(r, c.x, c.y), c.inside) << c.x << ", " << c.y;
}

// ---- Keys ----

TEST(MouseKeys, CodesZeroAndOneRepaintTheWholeWindow)
{
    const struct {
        std::int32_t key;
        bool repaints;
    } cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}, {13, false}, {65, false}, {0x70, false}};
    MouseBench bench;
    for (const auto& c : cases) {
        bench.invalidations().clear();
        onKeyDown(bench.app, c.key);
        // Only codes 0 and 1 ask for a repaint, and then for the whole window.
        EXPECT_EQ(bench.invalidations(), c.repaints ? std::vector{wholeWindow} : std::vector<RecordedInvalidation>{})
            << "key " << c.key;
    }
}

// ---- A long random sequence of presses ----

// The rectangles the last paint stored for the current view mode, as press targets.
std::vector<Rect> storedTargets(const AppState& s)
{
    // The buttons and selector choices are taken in every view, stale or not, so presses can also
    // land on rectangles the current view no longer uses.
    std::vector<Rect> targets{s.rcNextButton, s.rcExitButton, s.rcRestartButton, s.rcSelectAllButton};
    targets.insert(targets.end(), s.arcSeriesLengthOptions.begin(), s.arcSeriesLengthOptions.end());
    targets.insert(targets.end(), s.arcNoiseOptions.begin(), s.arcNoiseOptions.end());
    targets.insert(targets.end(), s.arcLostDataOptions.begin(), s.arcLostDataOptions.end());
    // Only as many cells as the alphabet has etalons.
    if (s.dwViewMode == alphabetView)
        targets.insert(targets.end(), s.arcAlphabetCells.begin(), s.arcAlphabetCells.begin() + s.wAlphabetSize);
    // The panel's rectangles are read only once the panel's storage exists, as a null
    // possibleSubsetRect shows.
    if (s.dwViewMode == subsetPanelView && s.possibleSubsetRect != nullptr) {
        // One subset cell per etalon in the required list.
        targets.insert(targets.end(), s.arcSubsetCells.begin(), s.arcSubsetCells.begin() + s.wRequiredCount);
        targets.push_back(s.rcSubsetStrip);
        targets.insert(targets.end(), s.possibleSubsetRect, s.possibleSubsetRect + s.dwSubsetCapacity);
        if (s.ButtonsWhileSelectedSubsetRect != nullptr)
            targets.insert(targets.end(), s.ButtonsWhileSelectedSubsetRect,
                           s.ButtonsWhileSelectedSubsetRect + s.dwPanelButtons);
        for (std::int32_t i = 0; i < s.dwReservedCapacity; ++i)
            targets.push_back(s.possibleSubsetArrayRect[i][s.dwSubsetCapacity]);
    }
    return targets;
}

// The invariants every press keeps.
void expectInvariants(const AppState& s)
{
    EXPECT_GE(s.dwSubsetSize, 0);
    EXPECT_LE(s.dwSubsetSize, s.dwSubsetCapacity);
    EXPECT_GE(s.dwReservedCount, 0);
    EXPECT_LE(s.dwReservedCount, s.dwReservedCapacity);
    EXPECT_LE(s.wRequiredCount, s.wRequiredCapacity);
    for (std::int32_t j = 0; j < s.dwSubsetSize; ++j) {
        EXPECT_GE(s.selectedSubset[j], 1);
        EXPECT_LE(s.selectedSubset[j], s.wAlphabetSize);
    }

    // The list is what the in-use flags give.
    AppState probe;
    // Rebuilds the list from the flags on a fresh state with its own buffer, so that the live list
    // can be compared with what the flags give.
    probe.wAlphabetSize = s.wAlphabetSize;
    probe.awEtalonInUse = s.awEtalonInUse;
    probe.wRequiredCapacity = s.wRequiredCapacity;
    // The buffer is sized at the capacity and cut down afterwards to the count the rebuild
    // reports.
    std::vector<std::uint16_t> rebuilt(s.wRequiredCapacity);
    probe.lpRequiredList = rebuilt.data();
    setListFromInUseFlags(probe);
    rebuilt.resize(probe.wRequiredCount);
    EXPECT_EQ(std::vector<std::uint16_t>(s.lpRequiredList, s.lpRequiredList + s.wRequiredCount), rebuilt);
}

TEST(MouseRandomPresses, ThousandsOfPressesInEveryViewAndModeKeepTheState)
{
    const struct {
        std::uint16_t taskCommand, seriesCommand;
    } configurations[] = {
        {command::recognition, command::fixedTuples},  {command::detection, command::fixedTuples},
        {command::recognition, command::unfixedTuples}, {command::detection, command::fixedWhole},
        {command::recognition, command::fixedCutOff},  {command::jointDetection, command::unfixedCutOff},
        {command::seriesProcessing, command::unfixedWhole},
    };
    constexpr std::int32_t pressesPerBurst = 60;
    constexpr std::int32_t pressesPerVisit = 10; // most presses leave the view: it is entered again
    MouseBench bench;
    AppState& s = bench.state;
    // A fixed seed makes every run press the same points, so any failure can be reproduced.
    std::uint16_t seed = 4242;
    // Returns 0 when below is zero or less, which avoids a modulo by zero and handles rectangles
    // whose right edge is not past their left edge.
    const auto draw = [&](std::int32_t below) { return below <= 0 ? 0 : std::int32_t{next15(seed)} % below; };
    for (const auto& configuration : configurations) {
        bench.configure(configuration.taskCommand, configuration.seriesCommand);
        // Every view from the alphabet panel to the series parameters, 7 and 8 included.
        for (const std::int32_t view : {5, 6, 7, 8, 9, 10}) {
            for (std::int32_t press = 0; press < pressesPerBurst; ++press) {
                if (press % pressesPerVisit == 0) bench.enterView(view);
                std::int32_t x = draw(surfaceWidth), y = draw(surfaceHeight);
                if (draw(2) == 0) { // half the presses aim at something the paint stored
                    const std::vector<Rect> targets = storedTargets(s);
                    const Rect& t = targets[static_cast<std::size_t>(draw(static_cast<std::int32_t>(targets.size())))];
                    // Both edges of the rectangle can be drawn, since stored edges count as
                    // inside.
                    x = t.left + draw(t.right - t.left + 1);
                    y = t.top + draw(t.bottom - t.top + 1);
                }
                bench.click(x, y);
                // Opened after the press but before the checks, so every failure in them carries
                // the view and the point.
                SCOPED_TRACE(testing::Message() << "view " << view << ", press at " << x << ", " << y);
                expectInvariants(s);
                // Repaints only what the press invalidated, as the window would, so the next press
                // aims at the layout that paint stored.
                bench.paintInvalidated();
                // Stops at the first failure rather than repeating it over thousands of presses.
                if (HasFailure()) return;
            }
        }
    }
}

} // namespace
} // namespace mirokel
