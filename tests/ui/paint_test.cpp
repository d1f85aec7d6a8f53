// The main window's paint, headless: the layout members it stores for several client sizes
// and alphabets, the faces of each view and processing mode, the value selectors and the
// alphabet panel, checked through the stored rectangles, the recorded text runs and the
// pixels of an offscreen surface.
#include "ui/paint.h"

#include "app/application.h"
#include "app/command_ids.h"
#include "app/parameter_dialogs.h"
#include "app/startup.h"
#include "block_text_engine.h"
#include "engine/chains_header.h"
#include "platform/allocation.h"
#include "platform/scripted/scripted_clock.h"
#include "platform/scripted/scripted_window.h"
#include "ui/button_faces.h"
#include "ui/layout.h"
#include "ui/selectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace mirokel {

// These overloads let gtest print a Rect as (left, top, right, bottom) and a Color as RGB(r, g, b)
// in failure messages. Each channel goes through int{}, so it prints as a number even if its type
// is a character type.
static void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

static void PrintTo(const Color& c, std::ostream* os)
{
    *os << "RGB(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}

namespace {

constexpr std::int32_t surfaceWidth = 1280;
constexpr std::int32_t surfaceHeight = 960;
constexpr Rect untouched{-7, -7, -7, -7}; // a layout member the paint must leave alone

constexpr std::uint16_t recognitionMode = 2; // a processing mode with a select face

// facesDrawn counts only runs whose text is one of these captions. Selector captions, choice
// values and cell captions therefore never count as faces.
const std::set<std::string> faceCaptions{"Next", "Exit", "Restart", "Select All", "Unselect All"};

// A started application painted on a 1280 × 960 surface with a text engine of 7 × 16
// characters (line height 15); shutdown must release everything.
class PaintBench {
public:
    // Static state must be initialised before startApplication. `started` records whether the
    // start succeeded, so each test can ASSERT on it. builtAlphabetSize keeps the alphabet size
    // the start produced, before any test overwrites it.
    PaintBench()
    {
        initialiseStaticState(state);
        started = startApplication(scripted.window(), state);
        builtAlphabetSize = state.wAlphabetSize;
    }
    // Tests overwrite wAlphabetSize to shape the grid. Putting back the size the start built lets
    // shutdown work on the alphabet it actually set up. The allocation count is then compared with
    // the one taken when the bench was made.
    ~PaintBench()
    {
        state.wAlphabetSize = builtAlphabetSize;
        shutDownApplication(scripted.window(), state);
        EXPECT_EQ(liveAllocations(), live) << "shutdown releases every owned object";
    }

    // The recorded runs are cleared first, so textsIn, drew and facesDrawn see only this paint.
    // width and height are the client size handed to onPaint, so a paint can lay out for a client
    // smaller than the 1280 × 960 surface.
    void paint(std::int32_t width = surfaceWidth, std::int32_t height = surfaceHeight)
    {
        text.runs.clear();
        onPaint(scripted.window(), state, canvas, clock, width, height);
    }

    // The first `count` entries are marked in use and all others not in use. `count` must not
    // exceed the array's size, or fill_n would write past its end.
    void useEtalons(std::int32_t count)
    {
        state.awEtalonInUse.fill(0);
        std::fill_n(state.awEtalonInUse.begin(), count, std::uint16_t{1});
    }

    // The texts drawn with their top-left corner inside `area` (inclusive).
    std::vector<std::string> textsIn(const Rect& area) const
    {
        std::vector<std::string> found;
        // Only a run's starting point is tested, so a long text that starts inside counts even if
        // it runs out. A one-point rectangle {x, y, x, y} finds the runs that start exactly there.
        for (const TextRun& run : text.runs)
            if (run.x >= area.left && run.x <= area.right && run.y >= area.top && run.y <= area.bottom)
                found.push_back(run.text);
        return found;
    }

    bool drew(std::string_view wanted) const
    {
        // The match is exact, so the leading and trailing spaces of captions such as " noise
        // level: " must be given.
        return std::any_of(text.runs.begin(), text.runs.end(), [&](const TextRun& run) { return run.text == wanted; });
    }

    std::multiset<std::string> facesDrawn() const
    {
        // A multiset, so a caption drawn twice would show up twice and fail an equality check.
        std::multiset<std::string> found;
        for (const TextRun& run : text.runs)
            if (faceCaptions.contains(run.text)) found.insert(run.text);
        return found;
    }

    Color pixel(std::int32_t x, std::int32_t y) const { return canvas.getPixel(x, y); }

    // Declared first so the count is taken before any member below allocates, since members are
    // initialised in declaration order. The same order builds surface and text before canvas,
    // which is given both.
    const std::int64_t live = liveAllocations();
    ScriptedWindow scripted;
    AppState state;
    ScriptedClock clock;
    bool started = false;
    std::uint16_t builtAlphabetSize = 0;
    Surface surface{surfaceWidth, surfaceHeight};
    RecordingTextEngine text;
    Canvas canvas{surface, text};
};

// ---- Layout ----

TEST(Layout, GridShapeIsTheSmallestOfIRowsAndIPlusOneColumns)
{
    // Each case pairs an etalon count with the expected grid: the least i with i × (i + 1) ≥
    // count, as i + 1 columns by i rows, never below 2 × 1. For 7 etalons, 3 × 2 holds only 6, so
    // 4 × 3 (12 cells) is expected. 13 needs 5 × 4.
    const struct {
        std::uint16_t etalons;
        std::int32_t columns, rows;
    } cases[] = {{0, 2, 1}, {1, 2, 1}, {2, 2, 1}, {3, 3, 2}, {6, 3, 2}, {7, 4, 3}, {12, 4, 3}, {13, 5, 4}, {20, 5, 4}};
    for (const auto& c : cases) {
        const AlphabetGridShape shape = alphabetGridShape(c.etalons);
        EXPECT_EQ(shape.columns, c.columns) << c.etalons << " etalons";
        EXPECT_EQ(shape.rows, c.rows) << c.etalons << " etalons";
    }
}

TEST(Layout, GraphAreaAndCellsForClientSizesAndAlphabets)
{
    // The expected values lay the cells out row by row from (20, 20), with a stride of the cell
    // size plus 10. For 20 etalons the last cell, index 19, sits in column 4 and row 3. It starts
    // at 20 + 4 × 219 = 896 and 20 + 3 × 232 = 716, and its right edge 1104 stays 10 inside the
    // graph's 1114.
    const struct {
        const char* what;
        std::int32_t width, height;
        std::uint16_t etalons;
        std::uint16_t cellWidth, cellHeight;
        Rect graph;
        Rect lastCell;
    } cases[] = {
        {"20 etalons, 5 x 4", 1280, 960, 20, 209, 222, {10, 10, 1114, 947}, {896, 716, 1104, 937}},
        {"7 etalons, 4 x 3", 1024, 768, 7, 200, 236, {10, 10, 859, 757}, {440, 266, 639, 501}},
        {"6 etalons, 3 x 2", 800, 600, 6, 195, 275, {10, 10, 634, 589}, {430, 305, 624, 579}},
        {"2 etalons, 2 x 1", 640, 480, 2, 218, 441, {10, 10, 475, 470}, {248, 20, 465, 460}},
        {"1 etalon, 2 x 1", 640, 480, 1, 218, 441, {10, 10, 475, 470}, {20, 20, 237, 460}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PaintBench bench;
        ASSERT_TRUE(bench.started);
        bench.state.wAlphabetSize = c.etalons;
        // Filling every cell with `untouched` shows whether the paint writes cells past the
        // alphabet size.
        bench.state.arcAlphabetCells.fill(untouched);
        bench.paint(c.width, c.height);

        const AppState& s = bench.state;
        EXPECT_EQ(s.wCellWidth, c.cellWidth);
        EXPECT_EQ(s.wCellHeight, c.cellHeight);
        EXPECT_EQ(s.wCellInnerWidth, c.cellWidth - 10);
        EXPECT_EQ(s.wCellInnerHeight, c.cellHeight - 10);
        EXPECT_EQ(s.rcGraph, c.graph);
        EXPECT_EQ(s.arcAlphabetCells[0], (Rect{20, 20, 20 + c.cellWidth - 1, 20 + c.cellHeight - 1}));
        // c.etalons - 1 needs at least one etalon, which every case here has.
        EXPECT_EQ(s.arcAlphabetCells[c.etalons - 1], c.lastCell);
        if (c.etalons < alphabetSlots) {
            EXPECT_EQ(s.arcAlphabetCells[c.etalons], untouched) << "cells beyond the alphabet keep their value";
        }
    }
}

TEST(Layout, EmptyAlphabetKeepsATwoByOneGridWithoutCells)
{
    // With no etalons the grid keeps the 2 × 1 shape of the smallest alphabets, so rcGraph matches
    // the 640 × 480 cases above. No cell is written or drawn. With none in use, the select face
    // shows Select All.
    PaintBench bench;
    ASSERT_TRUE(bench.started);
    bench.state.wAlphabetSize = 0;
    bench.state.wProcessingMode = recognitionMode;
    bench.state.dwViewMode = 5; // the alphabet panel
    bench.state.arcAlphabetCells.fill(untouched);
    bench.paint(640, 480);

    EXPECT_EQ(bench.state.rcGraph, (Rect{10, 10, 475, 470}));
    EXPECT_EQ(bench.state.arcAlphabetCells[0], untouched);
    EXPECT_TRUE(bench.textsIn(bench.state.rcGraph).empty()) << "no cell is drawn";
    EXPECT_EQ(bench.state.dwSelectAllShown, 1);
    EXPECT_EQ(bench.textsIn(bench.state.rcSelectAllButton), std::vector<std::string>{"Select All"});
}

TEST(Layout, LineHeightAndCharacterWidthComeFromTheWindowFont)
{
    PaintBench bench;
    // The leading of 2 and the engine's 16-pixel character height give dwLineHeight 16 + 2 - 1 =
    // 17. A Symbol font is selected first, to check that the paint draws every run in its own font
    // and selects the earlier font back.
    bench.text.externalLeading = 2;
    bench.canvas.selectFont(FontSpec{"Symbol", 20});
    bench.paint();

    EXPECT_EQ(bench.state.dwLineHeight, 16 + 2 - 1);
    EXPECT_EQ(bench.state.dwCharWidth, 7);
    ASSERT_FALSE(bench.text.runs.empty());
    for (const TextRun& run : bench.text.runs) EXPECT_EQ(run.font, (FontSpec{"", 0})) << run.text;
    // selectFont returns the font it replaces, so this reads which font the paint left selected.
    EXPECT_EQ(bench.canvas.selectFont(FontSpec{}), (FontSpec{"Symbol", 20})) << "the previous font is put back";
}

TEST(Layout, RestartMovesDownWhereTheModeHasNoSelectFace)
{
    // In the expected layout, modes 1, 36 and 40 have no select face, while 2, 4 and 64 have one.
    const struct {
        std::uint16_t processingMode;
        bool selectFace;
    } cases[] = {{1, false}, {36, false}, {40, false}, {2, true}, {4, true}, {64, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "processing mode " << c.processingMode);
        PaintBench bench;
        AppState& s = bench.state;
        s.dwViewMode = 6;
        s.wProcessingMode = c.processingMode;
        // Pre-filled so that a mode without a select face can be seen to leave these rectangles
        // alone.
        s.rcSelectAllButton = s.rcUnselectAllButton = untouched;
        bench.paint();

        // Faces are 144 × 32 on a 42-pixel stride upward from Exit at 918: Next at 876, the select
        // row at 834, and Restart at 792 when a select face exists. Without a select face, Restart
        // moves down into the select row.
        EXPECT_EQ(s.rcExitButton, (Rect{1126, 918, 1269, 949}));
        EXPECT_EQ(s.rcNextButton, (Rect{1126, 876, 1269, 907}));
        const Rect selectRow{1126, 834, 1269, 865};
        if (c.selectFace) {
            EXPECT_EQ(s.rcSelectAllButton, selectRow);
            EXPECT_EQ(s.rcUnselectAllButton, selectRow);
            EXPECT_EQ(s.rcRestartButton, (Rect{1126, 792, 1269, 823}));
            EXPECT_EQ(s.rcButtonColumn, (Rect{1126, 750, 1269, 865}));
            // Select All and Unselect All share one rectangle, and exactly one of the two captions
            // is drawn.
            EXPECT_EQ(bench.facesDrawn().count("Select All") + bench.facesDrawn().count("Unselect All"), 1u);
        } else {
            EXPECT_EQ(s.rcSelectAllButton, untouched);
            EXPECT_EQ(s.rcUnselectAllButton, untouched);
            EXPECT_EQ(s.rcRestartButton, selectRow);
            EXPECT_EQ(s.rcButtonColumn, (Rect{1126, 792, 1269, 865}));
            EXPECT_EQ(bench.facesDrawn(), (std::multiset<std::string>{"Restart", "Next", "Exit"}));
        }
        EXPECT_EQ(bench.textsIn(s.rcRestartButton), std::vector<std::string>{"Restart"});
    }
}

// Whether two inclusive rectangles share a pixel.
bool overlap(const Rect& a, const Rect& b)
{
    // Edges are inclusive, so rectangles that share only a border column or row count as
    // overlapping.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The faces, the selector boxes (with the frame one pixel right of and below each) and the
// graph area of the layout for a client size, in the mode with the most of them: the
// select face and the lost data selector.
std::vector<std::pair<std::string, Rect>> layoutRegions(std::int32_t width, std::int32_t height, std::int32_t line)
{
    // A bare AppState is laid out directly, with no paint. 20 etalons, the recognition mode and
    // the `true` argument give the fullest layout: the select face and the lost data box.
    AppState s;
    s.wAlphabetSize = 20;
    s.wProcessingMode = recognitionMode;
    s.dwLineHeight = line;
    layOutButtonColumn(s, width, height);
    layOutAlphabetGrid(s, width, height);
    layOutSelectorBoxes(s, width, true);
    // Each selector box is widened by one pixel right and down, because its frame is drawn one
    // pixel outside it. The overlap check then covers the frame too.
    const auto framed = [](Rect r) { return Rect{r.left, r.top, r.right + 1, r.bottom + 1}; };
    return {{"Exit", s.rcExitButton},
            {"Next", s.rcNextButton},
            {"Select", s.rcSelectAllButton},
            {"Restart", s.rcRestartButton},
            {"graph area", s.rcGraph},
            {"series length", framed(s.rcSeriesLengthBox)},
            {"noise", framed(s.rcNoiseBox)},
            {"lost data", framed(s.rcLostDataBox)}};
}

// "" when no two regions overlap and all lie in the client area; else the first fault.
std::string layoutFault(std::int32_t width, std::int32_t height, std::int32_t line)
{
    const auto regions = layoutRegions(width, height, line);
    // Regions are checked in list order and each pair only once (j > i). A fault therefore names
    // the earlier region first, as in "Restart over lost data".
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const auto& [name, r] = regions[i];
        // Right and bottom are inclusive, so an edge equal to width or height is already outside.
        // Inverted rectangles also count as outside.
        if (r.left < 0 || r.top < 0 || r.right >= width || r.bottom >= height || r.right < r.left || r.bottom < r.top)
            return name + " outside the client area";
        for (std::size_t j = i + 1; j < regions.size(); ++j)
            if (overlap(r, regions[j].second)) return name + " over " + regions[j].first;
    }
    return {};
}

TEST(Layout, TheLeastClientSizeIsTheSmallestWithoutOverlaps)
{
    // At the least client size nothing collides. With one pixel less height, Restart reaches the
    // lost data frame. At 400 × 300 the Next face already reaches it.
    EXPECT_EQ(layoutFault(leastClientWidth, leastClientHeight, 12), "");
    EXPECT_EQ(layoutFault(leastClientWidth, leastClientHeight - 1, 12), "Restart over lost data");
    EXPECT_EQ(layoutFault(400, 300, 12), "Next over lost data") << "the faces cover the selectors";
    // Other line heights need the height the formula gives them.
    for (const std::int32_t line : {10, 15, 20}) {
        // leastClientHeightFor gives the least height for a line height. One pixel less must
        // produce some fault, whatever its text.
        EXPECT_EQ(layoutFault(leastClientWidth, leastClientHeightFor(line), line), "") << line;
        EXPECT_NE(layoutFault(leastClientWidth, leastClientHeightFor(line) - 1, line), "") << line;
    }
}

// ---- Faces per view mode ----

TEST(Paint, FacesOfEachViewModeAndSelectorsInEvery)
{
    using Faces = std::multiset<std::string>;
    // `lower` is the set of faces without Restart. View modes 7, 8, 0 and 11 draw no face, and the
    // pixel inside the Exit rectangle stays white. The selector captions are drawn in every mode.
    const Faces lower{"Next", "Exit", "Select All"};
    const struct {
        std::int32_t viewMode;
        Faces faces;
    } cases[] = {{5, lower},      {6, {"Restart", "Next", "Exit", "Select All"}},
                 {9, lower},      {10, lower},
                 {7, {}},         {8, {}},
                 {0, {}},         {11, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "view mode " << c.viewMode);
        PaintBench bench;
        bench.state.dwViewMode = c.viewMode;
        bench.state.wProcessingMode = recognitionMode;
        // 3 of 20 in use is at most half, so the select face reads Select All.
        bench.useEtalons(3);
        bench.paint();

        EXPECT_EQ(bench.facesDrawn(), c.faces);
        EXPECT_TRUE(bench.drew(" series length: "));
        EXPECT_TRUE(bench.drew(" noise level: "));
        const Rect& exit = bench.state.rcExitButton;
        const Color expectedFace = c.faces.empty() ? colors::white : Color{192, 192, 192};
        EXPECT_EQ(bench.pixel(exit.left + 5, exit.top + 5), expectedFace);
    }
}

TEST(Paint, ResultViewClearsTypeMoreDetailsOnlyOutsideTheStatisticsView)
{
    // dwTypeMoreDetails starts at 1 in every case. In view mode 6 with result kind 1 the paint
    // clears it. Result kind 2, and view mode 5, keep it.
    const struct {
        const char* what;
        std::int32_t viewMode;
        std::uint16_t resultKind, processingMode, seriesType;
        std::int32_t typeMoreDetails;
    } cases[] = {
        {"series view", 6, 1, 40, 36, 0},
        {"series processing of a plain type", 6, 1, 64, 2, 0},
        {"series processing of a tuple type: no view", 6, 1, 64, 36, 0},
        {"statistics view", 6, 2, 40, 36, 1},
        {"alphabet", 5, 1, 40, 36, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PaintBench bench;
        AppState& s = bench.state;
        s.dwViewMode = c.viewMode;
        s.wResultKind = c.resultKind;
        s.wProcessingMode = c.processingMode;
        s.wSeriesType = c.seriesType;
        s.dwTypeMoreDetails = 1;
        bench.paint();
        EXPECT_EQ(s.dwTypeMoreDetails, c.typeMoreDetails);
    }
}

// The statistics view is the picture of its own run: a run cancelled part way (on one
// worker and on two) and settings changed since leave it pixel for pixel as it was.
TEST(Paint, StatisticsViewStaysThePictureOfItsOwnRun)
{
    // The same run is made on one worker and on two, to cover cancelling under both.
    for (const std::uint32_t threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        PaintBench bench;
        AppState& s = bench.state;
        Application app{bench.scripted.window(), s, bench.clock};
        std::atomic<bool> cancel{false};
        app.simulation.threads = threads;
        app.simulation.cancel = &cancel;
        onCommand(app, command::unfixedWhole);
        onCommand(app, command::recognition);
        const auto simulate = [&](const char* repeats) {
            // Three answers are queued for the simulation's dialogs: the series length; then the
            // pulse range, noise steps and repeats; then a click on the recognition error.
            bench.scripted.dialogs.answers.push_back({{}, {{dialog_id::seriesLength, "300"}}, true});
            bench.scripted.dialogs.answers.push_back({{},
                                                      {{dialog_id::pulsesFrom, "2"},
                                                       {dialog_id::pulsesTo, "4"},
                                                       {dialog_id::noiseSteps, "3"},
                                                       {dialog_id::repeats, repeats}},
                                                      true});
            bench.scripted.dialogs.answers.push_back({{dialog_id::recognitionError}, {}, true});
            onCommand(app, command::statisticalSimulation);
        };
        simulate("3");
        ASSERT_EQ(s.wResultKind, 2);
        bench.paint();
        // This is the full frame after the first run. Later paints are compared with it pixel for
        // pixel.
        const std::vector<std::uint32_t> before(bench.surface.pixels(),
                                                bench.surface.pixels() + surfaceWidth * surfaceHeight);
        const auto unchanged = [&] {
            bench.paint();
            return std::equal(before.begin(), before.end(), bench.surface.pixels());
        };

        // Settings change: a typed Tmin, fewer etalons in use, another amplitude.
        s.wTmin = 35;
        s.wRequiredCount = 3;
        s.wAmplitude = 100;
        EXPECT_TRUE(unchanged()) << "settings changed since the run";

        std::atomic<int> built{0};
        // Built series are counted in an atomic, since two workers may call this. Cancel is set at
        // the 20th build, part way through the 30-repeat run below.
        app.simulation.built = [&](std::int64_t, const SeriesHeader&) {
            if (++built == 20) cancel = true;
        };
        // Messages are cleared so that the two counted come from this run alone. The second must
        // say the previous results are kept, and wResultKind stays 2.
        bench.scripted.clearMessages();
        simulate("30");
        ASSERT_EQ(bench.scripted.messages().size(), 2u);
        EXPECT_NE(bench.scripted.messages()[1].text.find("the previous results are kept"), std::string::npos);
        EXPECT_EQ(s.wResultKind, 2);
        EXPECT_TRUE(unchanged()) << "after the cancelled run";
    }
}

TEST(Paint, StatisticsResultDrawsTheViewOfTheLastSimulation)
{
    PaintBench bench;
    AppState& s = bench.state;
    Application app{bench.scripted.window(), s, bench.clock};
    onCommand(app, command::unfixedWhole);
    onCommand(app, command::detection);
    // Each answer holds the clicks first and the field texts second, and is accepted.
    auto answer = [&](std::map<std::int32_t, std::string> texts, std::vector<std::int32_t> clicks = {}) {
        bench.scripted.dialogs.answers.push_back({std::move(clicks), std::move(texts), true});
    };
    answer({{dialog_id::seriesLength, "300"}});
    answer({{dialog_id::pulsesFrom, "2"}, {dialog_id::pulsesTo, "3"}, {dialog_id::noiseSteps, "2"},
            {dialog_id::repeats, "1"}});
    // Clicking the detection error and the summary view leads to dwStatView 3, as asserted below.
    answer({}, {dialog_id::detectionError, dialog_id::summaryView});
    onCommand(app, command::statisticalSimulation);
    ASSERT_EQ(s.wResultKind, 2);
    ASSERT_EQ(s.dwViewMode, 6);
    ASSERT_EQ(s.dwStatView, 3);
    // -1 is a value the paint must overwrite. After painting, it must equal dwSimEndTime -
    // dwSimStartTime.
    s.dwSimElapsed = -1;
    bench.paint();

    EXPECT_TRUE(bench.drew(" statistical simulation for detection in series with unknown number of whole pulses "));
    EXPECT_TRUE(bench.drew(" detection error, agregate form"));
    EXPECT_TRUE(bench.drew("e(s)=E||h-<h>||2/||h||2"));
    EXPECT_EQ(s.dwSimElapsed, s.dwSimEndTime - s.dwSimStartTime);
    EXPECT_EQ(bench.facesDrawn(), (std::multiset<std::string>{"Restart", "Next", "Exit"}))
        << "detection has no select face";
}

TEST(Paint, SelectFaceFollowsTheShareOfEtalonsInUse)
{
    const struct {
        std::uint16_t alphabet;
        std::int32_t inUse;
        const char* caption;
    } cases[] = {{20, 0, "Select All"},  {20, 10, "Select All"}, {20, 11, "Unselect All"},
                 {20, 20, "Unselect All"}, {6, 3, "Select All"},  {6, 4, "Unselect All"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inUse << " of " << c.alphabet << " in use");
        PaintBench bench;
        bench.state.wAlphabetSize = c.alphabet;
        bench.state.wProcessingMode = recognitionMode;
        bench.useEtalons(c.inUse);
        bench.paint();

        EXPECT_EQ(bench.state.dwSelectAllShown, std::string_view(c.caption) == "Select All" ? 1 : 0);
        EXPECT_EQ(bench.textsIn(bench.state.rcSelectAllButton), std::vector<std::string>{c.caption});
    }
}

TEST(Paint, ButtonFaceIsAGreyButtonWithItsCaptionCentred)
{
    const struct {
        std::uint16_t resource;
        const char* caption;
    } cases[] = {{101, "Next"}, {102, "Exit"}, {103, "Restart"}, {108, "Unselect All"}, {109, "Select All"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // Each face is drawn on its own small surface and canvas, apart from any application
        // state.
        Surface surface{400, 100};
        RecordingTextEngine text;
        Canvas canvas{surface, text};
        canvas.selectFont(FontSpec{"", 0});
        const std::int32_t left = 50, top = 20;
        ASSERT_TRUE(drawButtonFace(canvas, c.resource, left, top));

        ASSERT_EQ(text.runs.size(), 1u);
        const TextRun& run = text.runs[0];
        // Captions are centred in a 144 × 32 face with 7 × 16 characters. "Next" is 4 × 7 = 28
        // wide, so it starts at 50 + (144 - 28) / 2 = 108. Every caption's top is 20 + (32 - 16) /
        // 2 = 28.
        const auto width = static_cast<std::int32_t>(7 * std::string_view(c.caption).size());
        EXPECT_EQ(run.text, c.caption);
        EXPECT_EQ(run.x, left + (144 - width) / 2);
        EXPECT_EQ(run.y, top + (32 - 16) / 2);
        EXPECT_EQ(run.color, colors::black);
        EXPECT_EQ(run.mode, BackgroundMode::transparent) << "the caption lies on the grey face";

        EXPECT_EQ(canvas.getPixel(left, top), (Color{64, 64, 64})) << "dark frame";
        EXPECT_EQ(canvas.getPixel(left + 143, top + 31), (Color{64, 64, 64}));
        EXPECT_EQ(canvas.getPixel(left + 5, top + 5), (Color{192, 192, 192})) << "grey face";
        // The pixels just past the right and bottom edges stay white, fixing the face at exactly
        // 144 × 32.
        EXPECT_EQ(canvas.getPixel(left + 144, top + 16), colors::white) << "144 pixels wide";
        EXPECT_EQ(canvas.getPixel(left + 72, top + 32), colors::white) << "32 pixels high";
        // Each setter returns the setting it replaces. These calls show that the face put back an
        // opaque text mode and a black pen.
        EXPECT_EQ(canvas.setBackgroundMode(BackgroundMode::opaque), BackgroundMode::opaque) << "text mode put back";
        EXPECT_EQ(canvas.selectPen(colors::red), colors::black) << "pen put back";
    }
}

TEST(Paint, ButtonFaceOfAnUnknownResourceDrawsNothing)
{
    Surface surface{200, 60};
    RecordingTextEngine text;
    Canvas canvas{surface, text};
    // Resource 104 is not one of the faces, so the call returns false, records no text and leaves
    // the surface white.
    EXPECT_FALSE(drawButtonFace(canvas, 104, 10, 10));
    EXPECT_TRUE(text.runs.empty());
    EXPECT_EQ(canvas.getPixel(10, 10), colors::white);
}

// ---- Selectors ----

constexpr Color grey{163, 163, 163}; // the dot of a value not yet in force

// Centre of the dot of a choice rectangle, line height 15.
Color dotCentre(const PaintBench& bench, const Rect& option)
{
    // The offset 7 lands inside the dot drawn for a choice rectangle of this height.
    return bench.pixel(option.left + 7, option.top + 7);
}

// ---- Repaint of what was invalidated ----

// A run of joint detection whose first chain is as long as the table shows (19 pulses),
// painted whole; then the graph and the select face are repainted (command 213, as after a
// press on the alphabet). Only those two rectangles may change: the other faces and the
// selectors between them keep their pixels, although the paint draws the selectors again
// and they lie in the rectangles' bounding box.
TEST(Repaint, OnlyTheInvalidatedRectanglesChangeNotTheirBoundingBox)
{
    // Built by hand instead of with PaintBench, because this paint goes through
    // test::BlockTextEngine, whose runs sit in text.recorder.
    ScriptedWindow scripted;
    AppState state;
    initialiseStaticState(state);
    ASSERT_TRUE(startApplication(scripted.window(), state));
    ScriptedClock clock;
    Application app{scripted.window(), state, clock};
    // These three commands leave view mode 6 with a chains header, as asserted next.
    for (const std::uint16_t id : {command::jointDetection, command::unfixedCutOff, command::processingNextData})
        onCommand(app, id);
    ASSERT_EQ(state.dwViewMode, 6);
    ASSERT_NE(state.lpChainsHeader, nullptr);
    ASSERT_GE(state.lpChainsHeader->wMaxPulses, 19);
    // The first chain is set to 19 pulses, which fits within wMaxPulses as asserted.
    state.lpChainsHeader->lpChainSizes[0] = 19;

    Surface surface{surfaceWidth, surfaceHeight};
    test::BlockTextEngine text;
    Canvas canvas{surface, text};
    const auto paint = [&] { onPaint(scripted.window(), state, canvas, clock, surfaceWidth, surfaceHeight); };
    paint();
    // The first paint's invalidations are dropped, so only those raised by the repaint command are
    // examined.
    scripted.services.invalidations.clear();

    constexpr Color kept{1, 2, 3}; // a colour no view draws
    // After this fill, any pixel the repaint writes differs from `kept`, so changed pixels can be
    // told apart from pixels left alone.
    surface.fill({0, 0, surfaceWidth, surfaceHeight}, kept);
    onCommand(app, command::repaintGraphAndButtons);
    const std::vector<RecordedInvalidation> invalid = scripted.services.invalidations;
    ASSERT_EQ(invalid.size(), 2u) << "the graph and the select face";
    const auto isInvalid = [&](std::int32_t x, std::int32_t y) {
        return std::any_of(invalid.begin(), invalid.end(), [&](const RecordedInvalidation& i) {
            // Recorded invalidation areas are half-open, with right and bottom excluded, unlike
            // the inclusive layout rectangles.
            return x >= i.area.left && x < i.area.right && y >= i.area.top && y < i.area.bottom;
        });
    };
    text.recorder.runs.clear();
    // The paint runs again, limited to what was invalidated. Its recorded runs show what it tried
    // to draw.
    scripted.services.paintInvalidated(canvas, paint);

    const std::vector<TextRun>& runs = text.recorder.runs;
    const Rect& noise = state.rcNoiseBox;
    const bool selectorDrawnBetween = std::any_of(runs.begin(), runs.end(), [&](const TextRun& run) {
        return run.x >= noise.left && run.x <= noise.right && run.y >= noise.top && run.y <= noise.bottom;
    });
    EXPECT_TRUE(selectorDrawnBetween) << "the paint draws the noise selector again";
    EXPECT_FALSE(isInvalid(noise.left + 5, noise.top + 5));
    EXPECT_GT(noise.top, state.rcGraph.top);
    // The noise box lies below the graph's top and above the select face, so it sits inside the
    // bounding box of the two invalidated rectangles without being in either one.
    EXPECT_LT(noise.bottom, state.rcSelectAllButton.top) << "between the rectangles: inside their bounding box";
    std::int64_t changedOutside = 0, changedInside = 0;
    for (std::int32_t y = 0; y < surfaceHeight; ++y) {
        for (std::int32_t x = 0; x < surfaceWidth; ++x) {
            if (canvas.getPixel(x, y) == kept) continue;
            // Every changed pixel is counted as inside or outside the invalidated areas. Only
            // inside changes are allowed, and there must be some.
            ++(isInvalid(x, y) ? changedInside : changedOutside);
        }
    }
    EXPECT_EQ(changedOutside, 0) << "pixels changed outside the invalidated rectangles";
    EXPECT_GT(changedInside, 0);
    shutDownApplication(scripted.window(), state);
}

TEST(Selector, BoxesChoicesAndCaptionsOfTheSeriesLengthSelector)
{
    PaintBench bench;
    bench.state.dwViewMode = 7;
    bench.paint();
    const AppState& s = bench.state;

    // The expected boxes run from x 1124 to 1270. Choices are 22 high on a 22-pixel stride,
    // beginning 22 below the box top and 10 right of its left. The noise box begins 15 below the
    // series length box, at 100 + 15 = 115.
    EXPECT_EQ(s.rcSeriesLengthBox, (Rect{1124, 10, 1270, 100}));
    EXPECT_EQ(s.rcNoiseBox, (Rect{1124, 115, 1270, 205}));
    EXPECT_EQ(s.arcSeriesLengthOptions[0], (Rect{1134, 32, 1261, 53}));
    EXPECT_EQ(s.arcSeriesLengthOptions[1], (Rect{1134, 54, 1261, 75}));
    EXPECT_EQ(s.arcSeriesLengthOptions[2], (Rect{1134, 76, 1261, 97}));
    EXPECT_EQ(s.arcNoiseOptions[0], (Rect{1134, 137, 1261, 158}));

    // The caption starts 5 right of the box and 7 above it. Each choice's value text starts 30
    // right of its choice rectangle.
    EXPECT_EQ(bench.textsIn({1129, 3, 1129, 3}), std::vector<std::string>{" series length: "});
    EXPECT_EQ(bench.textsIn({1164, 32, 1164, 32}), std::vector<std::string>{"   200 "});
    EXPECT_EQ(bench.textsIn({1164, 76, 1164, 76}), std::vector<std::string>{"  1200 "});

    // The frame closes one pixel right of and below the box.
    EXPECT_EQ(bench.pixel(1124, 50), colors::black);
    EXPECT_EQ(bench.pixel(1271, 101), colors::black);
    EXPECT_EQ(bench.pixel(1200, 101), colors::black);
    // Two pixels right of the box the surface is still white, so the frame is one pixel wide
    // there.
    EXPECT_EQ(bench.pixel(1272, 50), colors::white);
    // Empty circles around the choices not chosen.
    EXPECT_EQ(bench.pixel(1134, 54 + 7), colors::black);
    EXPECT_EQ(dotCentre(bench, s.arcSeriesLengthOptions[0]), colors::white);
}

TEST(Selector, DotIsBlackWhenTheChosenValueIsInForceElseGrey)
{
    // dwSeriesLengthIndex counts from 1: index 2 puts the dot on choice 1, and index 3 on choice
    // 2. Index 0, index 4 (past the three choices) and -1 fall back to choice 0. The dot is black
    // only when its choice's value equals dwSeriesLength. So -1 falls to 200, which differs from
    // the 600 in force, and the dot turns grey.
    const struct {
        const char* what;
        std::int32_t index, lengthInForce;
        std::int32_t dotOn;
        Color dot;
    } cases[] = {
        {"600 chosen and in force", 2, 600, 1, colors::black},
        {"600 chosen, 1200 in force", 2, 1200, 1, grey},
        {"1200 chosen and in force", 3, 1200, 2, colors::black},
        {"index 0 chooses the first", 0, 200, 0, colors::black},
        {"index above the count chooses the first", 4, 200, 0, colors::black},
        {"negative index chooses the first", -1, 600, 0, grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PaintBench bench;
        bench.state.dwViewMode = 7;
        bench.state.dwSeriesLengthIndex = c.index;
        bench.state.dwSeriesLength = c.lengthInForce;
        bench.paint();
        for (std::int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(dotCentre(bench, bench.state.arcSeriesLengthOptions[i]), i == c.dotOn ? c.dot : colors::white)
                << "choice " << i;
    }
}

TEST(Selector, NoiseAndLostDataCompareWithTheirLevelsInForce)
{
    PaintBench bench;
    AppState& s = bench.state;
    s.dwViewMode = 7;
    // A cut-off series type makes the lost data selector appear. By the expected colours, noise
    // index 2 picks the second choice, whose value is the 35 in force, so its dot is black. Lost
    // data index 3 picks the third choice, which differs from 25, so its dot is grey.
    s.wSeriesType = series_type::fixedCutOff;
    s.dwNoiseLevelIndex = 2;
    s.wNoiseLevel = 35;
    s.dwLostDataIndex = 3;
    s.wLostDataLevel = 25;
    bench.paint();
    EXPECT_EQ(dotCentre(bench, s.arcNoiseOptions[1]), colors::black);
    EXPECT_EQ(dotCentre(bench, s.arcLostDataOptions[2]), grey);
}

TEST(Selector, LostDataSelectorOnlyForCutOffSeries)
{
    const std::uint16_t types[] = {1, 2, 4, 8, 16, 32, 36, 40};
    for (const std::uint16_t type : types) {
        SCOPED_TRACE(testing::Message() << "series type " << type);
        // Only series types 2 and 8 show the lost data box. It is placed 15 below the noise box,
        // at 205 + 15 = 220.
        const bool shown = type == 2 || type == 8;
        PaintBench bench;
        AppState& s = bench.state;
        s.wSeriesType = type;
        s.rcLostDataBox = untouched;
        s.arcLostDataOptions.fill(untouched);
        bench.paint();

        EXPECT_EQ(bench.drew(" lost data level: "), shown);
        EXPECT_EQ(s.rcLostDataBox, shown ? Rect({1124, 220, 1270, 310}) : untouched);
        EXPECT_EQ(s.arcLostDataOptions[0], shown ? Rect({1134, 242, 1261, 263}) : untouched);
    }
}

TEST(Selector, WithoutChoicesOnlyTheFrameAndCaptionAreDrawn)
{
    Surface surface{200, 200};
    RecordingTextEngine text;
    Canvas canvas{surface, text};
    // Pre-filled so that the call can be seen to leave every choice rectangle alone.
    std::array<Rect, 3> options;
    options.fill(untouched);
    const std::int32_t values[] = {1, 2, 3};
    // The 0 after the caption gives no choices, so the call draws no choice rectangle and records
    // only the caption.
    EXPECT_EQ(drawSelector(canvas, 15, {20, 20, 150, 110}, options, " none: ", 0, values, 1, 1), 1);
    EXPECT_EQ(options[0], untouched);
    ASSERT_EQ(text.runs.size(), 1u);
    EXPECT_EQ(text.runs[0].text, " none: ");
    // This point is where the first choice's dot centre would fall: the box at (20, 20), plus the
    // choice offset of 10 and 22, plus 7.
    EXPECT_EQ(canvas.getPixel(20 + 10 + 7, 20 + 22 + 7), colors::white) << "no dot";
}

// ---- Alphabet panel ----

TEST(AlphabetPanel, EtalonsInUseHaveABrightCurveAndAThreePixelGreyFrame)
{
    PaintBench bench;
    AppState& s = bench.state;
    s.dwViewMode = 5;
    // Etalon 1 in use and etalon 2 not in use compares both looks within one paint.
    bench.useEtalons(1); // etalon 1 in use, etalon 2 not
    bench.paint();

    const std::int32_t L = s.dwLineHeight;
    const std::int32_t H = s.wCellHeight;
    for (std::int32_t i = 0; i < 2; ++i) {
        const bool inUse = i == 0;
        SCOPED_TRACE(inUse ? "in use" : "not in use");
        const Rect& cell = s.arcAlphabetCells[i];
        const std::int32_t midY = cell.top + H / 2;
        // In use: the frame is lighter grey and the outlines either side of the cell's own edge
        // take the frame colour, giving a three-pixel frame. Not in use: the frame is darker and
        // only one pixel thick, with white beside it.
        const Color frame = inUse ? Color{163, 163, 163} : Color{127, 127, 127};
        const Color ring = inUse ? frame : colors::white; // the outlines either side of the cell's own
        EXPECT_EQ(bench.pixel(cell.left - 1, midY), ring);
        EXPECT_EQ(bench.pixel(cell.left, midY), frame);
        EXPECT_EQ(bench.pixel(cell.left + 1, midY), ring);
        EXPECT_EQ(bench.pixel(cell.left + s.wCellWidth, midY), frame);

        // A sample in the middle of the curve.
        const PulseHeader& pulse = s.aEtalons[i];
        // The curve maps sample index j across w - 6 pixels, and value v in -A..A onto h pixels,
        // with higher values nearer the top. v = 0 lands at y + h/2 and v = A at y. j = n / 2
        // picks a middle sample, and n must be at least 2 so that n - 1 is not zero.
        const std::int32_t n = pulse.wLength, j = n / 2;
        // The curve area starts 5 inside the cell and one line height below its top, under the
        // caption.
        const std::int32_t x = cell.left + 5, y = cell.top + 5 + L;
        const std::int32_t w = s.wCellInnerWidth, h = s.wCellInnerHeight - L, A = s.wAmplitude;
        const std::int32_t px = x + (w - 6) * j / (n - 1);
        const std::int32_t py = y + h - (pulse.lpData[j] + A) * h / (2 * A);
        const Color curve = inUse ? Color{0, 0, 255} : Color{0, 0, 127};
        EXPECT_EQ(bench.pixel(px, py), curve);
        EXPECT_EQ(bench.pixel(px + 1, py), curve) << "the pass shifted right";
        EXPECT_EQ(bench.pixel(px, py - 1), curve) << "the pass shifted up";

        // The caption shows the etalon's number from 1 and, in brackets, the sum of the squares of
        // its samples.
        std::int32_t energy = 0;
        for (std::int32_t k = 0; k < n; ++k) energy += pulse.lpData[k] * pulse.lpData[k];
        EXPECT_EQ(bench.textsIn({x, cell.top + 5, x, cell.top + 5}),
                  std::vector<std::string>{" pulse " + std::to_string(i + 1) + " [" + std::to_string(energy) + "]"});
    }
}

TEST(AlphabetPanel, FramesTheGraphAreaAndDrawsEveryCell)
{
    PaintBench bench;
    AppState& s = bench.state;
    s.dwViewMode = 5;
    bench.paint();

    const Rect& g = s.rcGraph;
    EXPECT_EQ(bench.pixel(g.left, g.top + 100), colors::black);
    // The graph frame, like the selector frames, closes one pixel right of and below its inclusive
    // rectangle.
    EXPECT_EQ(bench.pixel(g.right + 1, g.bottom + 1), colors::black) << "the frame closes one pixel outside";
    EXPECT_EQ(bench.pixel(g.left + 100, g.bottom + 1), colors::black);
    std::int32_t cellsCaptioned = 0;
    // Each cell draws one caption starting with " pulse ", so the count must equal the alphabet
    // size.
    for (const TextRun& run : bench.text.runs) cellsCaptioned += run.text.starts_with(" pulse ") ? 1 : 0;
    EXPECT_EQ(cellsCaptioned, s.wAlphabetSize);
    // The horizontal axis of the last cell, right of the curve.
    const Rect& last = s.arcAlphabetCells[19];
    // The horizontal axis lies halfway down the curve area of the last cell. It is checked at w -
    // 2 inside, which is to the right of the curve's w - 6 span.
    const std::int32_t axisY = last.top + 5 + s.dwLineHeight + (s.wCellInnerHeight - s.dwLineHeight) / 2;
    EXPECT_EQ(bench.pixel(last.left + 5 + s.wCellInnerWidth - 2, axisY), colors::black);
}

} // namespace
} // namespace mirokel
