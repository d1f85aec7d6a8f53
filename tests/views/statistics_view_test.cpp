// The statistics view and its error graph, drawn after small statistical simulations run
// through the application's own commands and dialogs: the parameter lines, the figures and
// times, the fonts, the geometry, the axis scale and labels, and the curves of every
// selector checked pixel by pixel against the formulas over the stored tables.
#include "views/statistics_view.h"

#include "app/application.h"
#include "app/command_ids.h"
#include "app/parameter_dialogs.h"
#include "app/startup.h"
#include "app/subset_panel_state.h"
#include "platform/allocation.h"
#include "platform/scripted/scripted_clock.h"
#include "platform/scripted/scripted_window.h"
#include "views/error_graph.h"
#include "views/graph_helpers.h"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace mirokel {
namespace {

namespace id = dialog_id;

// The view is drawn into this rectangle of the 1280 × 1024 surface, and the row positions below
// count from its top edge of 10.
constexpr Rect area{10, 10, 1115, 949}; // W 1106, H 940
// This line height is handed to the view as dwLineHeight, and the view's text rows stand fh + 1 =
// 16 pixels apart, as the row formulas in the tests use.
constexpr std::int32_t fh = 15;

// The grid of a simulation as typed into " Location Parameters".
struct Grid {
    // Each field is typed into the dialog as decimal text. noiseSteps is the number of levels: the
    // detection run's 5 steps print as " number of 5 noise levels" running from 0 to 160.
    std::int32_t length = 300;
    std::int32_t pulsesFrom = 2, pulsesTo = 6, pulsesIncrement = 2;
    std::int32_t noiseInitial = 0, noiseSteps = 4, noiseIncrement = 20;
    std::int32_t repeats = 3;
};

// The headless application after a completed simulation, and a white surface with recorded
// texts to draw the view on.
class StatsBench {
public:
    // `setup`: task and series type commands; `statsClicks`: the choice in the statistics dialog.
    StatsBench(std::initializer_list<std::uint16_t> setup, const Grid& grid, std::vector<std::int32_t> statsClicks = {},
               const std::vector<std::vector<std::int32_t>>& subsets = {})
    {
        // The constructor replays a session in this order: static state, startup, subset panel,
        // setup commands, reserved subsets, the three queued dialog answers, and only then the
        // simulation command that consumes them.
        initialiseStaticState(state);
        started = startApplication(scripted.window(), state);
        prepareSubsetPanel(scripted.window(), state);
        for (std::uint16_t c : setup)
            onCommand(app, c);
        for (const auto& members : subsets)
            reserve(members);
        // The panel is committed only when subsets were given, so `committed` stays false for runs
        // without pattern subsets.
        if (!subsets.empty())
            committed = commitSubsetPanel(scripted.window(), state);
        // Answers are queued in the order the simulation opens its dialogs: the series length
        // first, then the location parameters, then the statistics choice.
        answer({{id::seriesLength, std::to_string(grid.length)}});
        answer({{id::pulsesFrom, std::to_string(grid.pulsesFrom)},
                {id::pulsesTo, std::to_string(grid.pulsesTo)},
                {id::pulsesIncrement, std::to_string(grid.pulsesIncrement)},
                {id::noiseInitial, std::to_string(grid.noiseInitial)},
                {id::noiseSteps, std::to_string(grid.noiseSteps)},
                {id::noiseIncrement, std::to_string(grid.noiseIncrement)},
                {id::repeats, std::to_string(grid.repeats)}});
        // The statistics dialog gets no texts, only its clicks. With none it is accepted as it
        // opened, which leaves dwStatView at 0 in the detection run.
        answer({}, std::move(statsClicks));
        // Once this returns, the tests read the result and series headers directly, so the whole
        // simulation has run by this point.
        onCommand(app, command::statisticalSimulation);
        // The drawing area and line height are set after the run. They are what settings() hands
        // to the view.
        state.rcGraph = area;
        state.dwLineHeight = fh;
    }
    // The application is shut down against the same scripted window it was started on.
    ~StatsBench() { shutDownApplication(scripted.window(), state); }
    // Copying is deleted. The run helpers can still return a bench by value because a returned
    // prvalue is constructed in place under C++17's guaranteed elision.
    StatsBench(const StatsBench&) = delete;
    StatsBench& operator=(const StatsBench&) = delete;

    // Queues one dialog answer: the control clicks, then the texts keyed by control id, then a
    // third member that is always true here.
    void answer(std::map<std::int32_t, std::string> texts, std::vector<std::int32_t> clicks = {})
    {
        scripted.dialogs.answers.push_back({std::move(clicks), std::move(texts), true});
    }

    // Copies the members into the selection array and sets its size. The count that reserveSubset
    // returns becomes the new dwReservedCount.
    void reserve(const std::vector<std::int32_t>& members)
    {
        std::copy(members.begin(), members.end(), state.selectedSubset);
        state.dwSubsetSize = static_cast<std::int32_t>(members.size());
        state.dwReservedCount = reserveSubset(state.selectedSubset, state.dwSubsetSize, state.selectedSubsetArraySize,
                                              state.lpReservedSubsets, state.dwReservedCount,
                                              state.dwReservedCapacity);
    }

    // Built fresh on each draw from the state. The fixed-bound flag is any nonzero
    // dwFixedUpperBound, the elapsed time is passed by address so the view writes dwSimElapsed
    // back, and the reserved-list rectangles go with their capacity so the view can store the
    // pattern rows there.
    StatisticsViewSettings settings()
    {
        return {state.rcGraph,      state.dwLineHeight, state.dwFixedUpperBound != 0,
                state.dUpperBound,  state.dwSimStartTime, state.dwSimEndTime,
                &state.dwSimElapsed, {state.lpReservedListRect, state.dwReservedCapacity}};
    }

    // Clears the recorded texts and whitens the whole surface, so each draw is checked alone
    // rather than over an earlier one. It returns what the view returns: 1 after drawing, 0 when
    // its working arrays cannot be allocated.
    std::int32_t draw()
    {
        text.runs.clear();
        surface.fill({0, 0, surface.width(), surface.height()}, colors::white);
        return DrawDetectionArrayZ(scripted.window(), canvas, clock, state.wAmplitude, state.dwStatView,
                                   state.wRequiredCount, state.lpRequiredList, state.lpRestErrorHeader,
                                   state.lpSeriesHeader, settings());
    }

    // The texts drawn at (x, y), in drawing order.
    std::vector<std::string> textsAt(std::int32_t x, std::int32_t y) const
    {
        // Both coordinates must match exactly. Several runs at one point, such as curve labels
        // ending at the same height, all come back.
        std::vector<std::string> found;
        for (const TextRun& run : text.runs)
            if (run.x == x && run.y == y)
                found.push_back(run.text);
        return found;
    }
    const TextRun* run(const std::string& s) const
    {
        // Returns the first run with exactly this text, or nullptr when none was drawn.
        const auto it = std::find_if(text.runs.begin(), text.runs.end(), [&](const TextRun& r) { return r.text == s; });
        return it == text.runs.end() ? nullptr : &*it;
    }
    Color at(std::int32_t x, std::int32_t y) const
    {
        // Pixels are stored row by row, with surface.width() pixels to a row.
        return Color::fromRgb32(surface.pixels()[y * surface.width() + x]);
    }

    // Both dereference pointers that the simulation set, so they are usable only after a completed
    // run; the first test asserts this.
    RestErrorHeader& results() { return *state.lpRestErrorHeader; }
    SeriesHeader& series() { return *state.lpSeriesHeader; }

    ScriptedWindow scripted;
    AppState state;
    ScriptedClock clock;
    // app is built from scripted, state and clock, which are declared, and so initialised, before
    // it.
    Application app{scripted.window(), state, clock};
    // Set by the constructor from startApplication and commitSubsetPanel; the latter runs only
    // when subsets were given.
    bool started = false;
    bool committed = false;
    Surface surface{1280, 1024};
    RecordingTextEngine text;
    // canvas draws into surface and records into text, both of which are declared above it and
    // therefore already constructed.
    Canvas canvas{surface, text};
};

// ---- the runs the tests look at -----------------------------------------------------

// Detection of an unknown number of whole pulses: points 2, 4, 6 (or 2 … 6 with
// increment 1), noise 0, 40 … 160, three repeats; series of 300 samples.
StatsBench detectionRun(std::int32_t pulsesIncrement = 2)
{
    // Five levels in steps of 40 from 0 give 0, 40, 80, 120 and 160, the " from 0 to 160 with step
    // 40" line.
    Grid grid;
    grid.pulsesIncrement = pulsesIncrement;
    grid.noiseSteps = 5;
    grid.noiseIncrement = 40;
    // The commands unfixedWhole and then detection run with no statistics clicks, so the selector
    // stays 0.
    return StatsBench({command::unfixedWhole, command::detection}, grid);
}

// Tuple recognition over two pattern subsets, with bounds: points 4 and 6, five noise
// levels from `noiseInitial` in steps of 60, eight repeats.
StatsBench recognitionRun(std::int32_t noiseInitial = 0)
{
    // Pulses 4 to 6 in steps of 2 give the points 4 and 6. With noiseInitial 100 the levels are
    // 100, 160, 220, 280 and 340.
    Grid grid;
    grid.pulsesFrom = 4;
    grid.noiseInitial = noiseInitial;
    grid.noiseSteps = 5;
    grid.noiseIncrement = 60;
    grid.repeats = 8;
    // The statistics dialog is clicked at recognitionError, and two subsets are reserved: pulses 2
    // and 4, and pulses 5, 6 and 7. The tuple test expects selector 12 afterwards.
    return StatsBench({}, grid, {id::recognitionError}, {{2, 4}, {5, 6, 7}});
}

// 29 noise levels from 5 in steps of 5, one point, one repeat.
StatsBench twentyNineStepsRun()
{
    // Twenty-nine levels from 5 in steps of 5 end at 5 + 28 × 5 = 145.
    Grid grid;
    grid.pulsesFrom = grid.pulsesTo = 4;
    grid.noiseInitial = 5;
    grid.noiseSteps = 29;
    grid.noiseIncrement = 5;
    grid.repeats = 1;
    return StatsBench({command::unfixedWhole, command::detection}, grid);
}

// Where the texts below the parameters stand (x = L0 + mx, mx = 13 for this area).
constexpr std::int32_t figuresX = 23;
// Ten parameter rows of fh below the top edge plus one pixel give 10 + 150 + 1 = 161. The rows
// below follow 16 apart: start at 209, end at 225, elapsed at 257, and the box or formula at 305.
constexpr std::int32_t figuresY = 10 + 10 * fh + 1;
constexpr std::int32_t startY = figuresY + 3 * (fh + 1);
constexpr std::int32_t endY = startY + fh + 1;
constexpr std::int32_t elapsedY = endY + 2 * (fh + 1);
constexpr std::int32_t boxTop = elapsedY + 3 * (fh + 1);

// The recording engine's font B: 7 pixels a character, lines of 16 (lh 15).
constexpr std::int32_t aw = 7, lh = 15;
// ((15 + 1) >> 1) + 1 = 9 pixels, the raise that the labels of selectors 0 and 2 get above their
// last curve point.
constexpr std::int32_t dotR = ((lh + 1) >> 1) + 1;

// Reads back energy, Rmin and Rmax from the single figures line. When that line is missing,
// doubled or only partly matching, the fields not read keep what a default-constructed
// EtalonFigures holds.
EtalonFigures printedFigures(const StatsBench& b)
{
    const std::vector<std::string> line = b.textsAt(figuresX, figuresY);
    EtalonFigures f;
    if (line.size() == 1)
        std::sscanf(line[0].c_str(), "etEnergy=%d, Rmin=%d, Rmax=%d", &f.energy, &f.rmin, &f.rmax);
    return f;
}

// Recomputes the layout from the same area and line height, so tests find the graph by formula
// instead of searching the picture.
ErrorGraphFrame frameOf(StatsBench& b)
{
    return statisticsViewLayout(area, fh, b.state.wRequiredCount, b.results().wNoiseLevels).graph;
}

// The top of the axis as its top label reads, in thousandths.
std::uint32_t printedTop(const StatsBench& b, const ErrorGraphFrame& g)
{
    // yl = 9 centres a label of line height 15 on its grid line, and x = gx − (21 + 1 + 1) = gx −
    // 23. The top label stands ten ysteps up, so "0.50" parses to 0.5 and gives 500. Anything
    // other than exactly one text there gives 0.
    const std::int32_t yl = ((lh + 1) >> 1) + 1;
    const std::vector<std::string> top = b.textsAt(g.gx - (3 * aw + (aw >> 2) + 1), g.gy + g.gh - yl - 10 * g.ystep);
    return top.size() == 1 ? static_cast<std::uint32_t>(std::lround(std::atof(top[0].c_str()) * 1000)) : 0;
}

// ---- the parameter lines, figures, times and fonts ----------------------------------------

TEST(StatisticsView, ParameterLinesOfADetectionRun)
{
    StatsBench b = detectionRun();
    ASSERT_TRUE(b.started);
    ASSERT_NE(b.state.lpRestErrorHeader, nullptr);
    ASSERT_EQ(b.state.dwStatView, 0) << "the dialog answered as it opened: restoring error, componentwise";
    ASSERT_EQ(b.draw(), 1);
    const std::vector<std::string> expected{
        " statistical simulation for detection in series with unknown number of whole pulses ",
        " series length 300, ",
        " involves  2, 4, 6 pulses from [1-8],",
        " with length 20, amplitude 128",
        " Tmin=40, Tmax=181,",
        " number of 5 noise levels",
        " from 0 to 160 with step 40",
        " restored error, componentwise case",
        " for volume of  3 repeats",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::int32_t y = 10 - (fh >> 1) + static_cast<std::int32_t>(i) * (fh + 1);
        EXPECT_EQ(b.textsAt(20, y), std::vector<std::string>{expected[i]}) << "line " << i;
    }
    EXPECT_TRUE(b.textsAt(20, 10 - (fh >> 1) + 9 * (fh + 1)).empty()) << "an empty line follows";
}

TEST(StatisticsView, PulseCountsListThreeInFullAndMoreAsFirstTwoAndLast)
{
    struct Case {
        std::int32_t increment;
        const char* line;
    };
    // Increment 1 gives five points, 2 to 6, printed as the first two, an ellipsis and the last.
    // Increment 4 gives only 2 and 6.
    const Case cases[] = {
        {2, " involves  2, 4, 6 pulses from [1-8],"},      // the comma after 6 gives way
        {1, " involves  2, 3,..., 6 pulses from [1-8],"},  // the blank after 6 gives way
        {4, " involves  2, 6 pulses from [1-8],"},
    };
    for (const Case& c : cases) {
        // Each increment needs its own run, since the points are fixed when the simulation runs.
        StatsBench b = detectionRun(c.increment);
        b.draw();
        EXPECT_EQ(b.textsAt(20, 10 - (fh >> 1) + 2 * (fh + 1)), std::vector<std::string>{c.line})
            << "increment " << c.increment;
    }
}

TEST(StatisticsView, CaseTitleAndFormulaFollowTheSelector)
{
    struct Case {
        std::int32_t statView;
        const char* title;
        const char* formula; // "" for none
    };
    // Selectors 12 and 13 share the titles of 4 and 5. No recognition selector prints a formula,
    // and selector 7 draws one empty title run.
    const Case cases[] = {
        {0, " restored error, componentwise case", "e(s)=E||C-<C>||2/||C||2"},
        {1, " restored error, agregate form", "e(s)=E||C-<C>||2/||C||2"},
        {2, " detection error, componentwise case", "e(s)=E||h-<h>||2/||h||2"},
        {3, " detection error, agregate form", "e(s)=E||h-<h>||2/||h||2"},
        {4, " recognition error, componentwise case", ""},
        {5, " recognition error, agregate form", ""},
        {12, " recognition error, componentwise case", ""},
        {13, " recognition error, agregate form", ""},
        {7, "", ""},
    };
    // One run serves all cases. Only the selector changes between draws, and draw() clears the
    // runs and whitens the surface each time.
    StatsBench b = detectionRun();
    for (const Case& c : cases) {
        b.state.dwStatView = c.statView;
        b.draw();
        EXPECT_EQ(b.textsAt(20, 10 - (fh >> 1) + 7 * (fh + 1)), std::vector<std::string>{c.title}) << c.statView;
        // Without a pattern box the formula follows directly under the time lines.
        std::vector<std::string> formula;
        if (*c.formula != '\0')
            formula.push_back(c.formula);
        EXPECT_EQ(b.textsAt(figuresX, boxTop), formula) << c.statView;
    }
}

TEST(StatisticsView, TwentyNineNoiseStepsFromFiveInStepsOfFive)
{
    StatsBench b = twentyNineStepsRun();
    b.draw();
    // Rows 5 and 6 carry the level count and the range. The last level is 5 + 28 × 5.
    EXPECT_EQ(b.textsAt(20, 10 - (fh >> 1) + 5 * (fh + 1)), std::vector<std::string>{" number of 29 noise levels"});
    EXPECT_EQ(b.textsAt(20, 10 - (fh >> 1) + 6 * (fh + 1)),
              std::vector<std::string>{" from 5 to 145 with step 5"});
}

TEST(StatisticsView, FiguresAndTimesThroughTheClock)
{
    struct Case {
        std::int64_t start, end;
        const char* elapsed;
    };
    // 1725 − 1000 = 725 s, printed as 0:12:05. 3659 s prints as 1:00:59, and equal times print as
    // zero.
    const Case cases[] = {
        {1000, 1725, "elapsed time 0:12:05"},
        {50, 50 + 3600 + 59, "elapsed time 1:00:59"},
        {7, 7, "elapsed time 0:00:00"},
    };
    StatsBench b = detectionRun();
    for (const Case& c : cases) {
        b.state.dwSimStartTime = c.start;
        b.state.dwSimEndTime = c.end;
        b.draw();
        // Start and end are printed through the scripted clock's local-time text, so the expected
        // strings are built the same way.
        EXPECT_EQ(b.textsAt(figuresX, startY), std::vector<std::string>{b.clock.localTimeText(c.start)});
        EXPECT_EQ(b.textsAt(figuresX, endY), std::vector<std::string>{b.clock.localTimeText(c.end)});
        EXPECT_EQ(b.textsAt(figuresX, elapsedY), std::vector<std::string>{c.elapsed});
        // The view writes the difference back through the pointer that settings() passes.
        EXPECT_EQ(b.state.dwSimElapsed, c.end - c.start);
    }
}

TEST(StatisticsView, FiguresOfOneEtalonCorrelateItWithItself)
{
    StatsBench b = detectionRun();
    b.draw();
    const SeriesHeader& s = b.series();
    ASSERT_EQ(b.state.wRequiredCount, 1);
    // lpRequiredList holds 1-based pulse numbers, and the single required pulse must be the first
    // etalon.
    const PulseHeader& etalon = *s.lpPulsesList[b.state.lpRequiredList[0] - 1];
    ASSERT_EQ(s.lpFirstEtalon, &etalon);
    // Rmin starts at 0, so it is never positive. Rmax of one etalon against itself is expected to
    // print as 0.
    std::int32_t energy = 0, rmin = 0;
    for (std::int32_t i = 0; i < s.wImpulseSize; ++i)
        energy += etalon.lpData[i] * etalon.lpData[i];
    // Shifts of −20 to 20 over 20 samples cover every overlap of the etalon with itself; the end
    // shifts contribute 0.
    for (std::int32_t shift = -20; shift <= 20; ++shift)
        rmin = std::min(rmin, crossCorrelation(etalon.lpData, etalon.lpData, 20, shift));
    EXPECT_EQ(b.textsAt(figuresX, figuresY),
              std::vector<std::string>{formatText("etEnergy=%d, Rmin=%d, Rmax=0", energy, rmin)});
}

TEST(StatisticsView, TupleRecognitionTakesItsFiguresFromThePatternSubsetsAndShowsThem)
{
    StatsBench b = recognitionRun();
    ASSERT_TRUE(b.committed);
    // Clicking recognitionError with the subsets committed selects 12, whose title is the
    // componentwise recognition one.
    ASSERT_EQ(b.state.dwStatView, 12);
    b.draw();
    const SeriesHeader& s = b.series();
    ASSERT_EQ(s.wSubsetsCount, 2);
    // The energy is the largest over all shapes of both subsets. Rmin and Rmax range over pairs
    // taken across the two subsets only and start from 0, so Rmin ≤ 0 ≤ Rmax.
    std::int32_t energy = 0, rmin = 0, rmax = 0;
    // The subset lists hold 1-based pulse numbers.
    auto shape = [&](std::int32_t k, std::int32_t j) { return s.lpPulsesList[s.selectedSubsetList[k][j] - 1]->lpData; };
    for (std::int32_t k = 0; k < 2; ++k)
        for (std::int32_t j = 0; j < s.selectedSubsetSize[k]; ++j) {
            std::int32_t e = 0;
            for (std::int32_t i = 0; i < 20; ++i)
                e += shape(k, j)[i] * shape(k, j)[i];
            energy = std::max(energy, e);
        }
    for (std::int32_t j1 = 0; j1 < s.selectedSubsetSize[0]; ++j1)
        for (std::int32_t j2 = 0; j2 < s.selectedSubsetSize[1]; ++j2)
            for (std::int32_t shift = -20; shift <= 20; ++shift) {
                const std::int32_t c = crossCorrelation(shape(0, j1), shape(1, j2), 20, shift);
                rmin = std::min(rmin, c);
                rmax = std::max(rmax, c);
            }
    EXPECT_EQ(printedFigures(b), (EtalonFigures{energy, 0, rmin, rmax}));

    // The subsets' box under the times, its rows stored for the clicks; font B's line
    // moves down by its height and two margins.
    const AlphabetBoxLayout a = alphabetBoxLayout(area, b.state.wRequiredCount, fh);
    const PatternBoxLayout box = patternTuplesBoxLayout(b.canvas, a, s, std::nullopt, fh);
    const std::int32_t bx = figuresX;
    ASSERT_NE(b.run(" pattern tuples "), nullptr);
    // Row 1, the second subset, lies one row of pch + py below row 0, whose top is half a margin
    // below boxTop.
    EXPECT_EQ(b.state.lpReservedListRect[1],
              (Rect{bx + box.px, boxTop + (box.py >> 1) + box.pch + box.py, bx + box.px + box.bw,
                    boxTop + (box.py >> 1) + 2 * (box.pch + box.py)}));
    const std::int32_t formulaLine = 16 - 1 + 1; // font A's line height and one pixel
    // With the box, the heights line moves down by bh and two margins. " 43 -> 16" is font H asked
    // for at 43 for H 940, followed by the 16 that came back.
    EXPECT_EQ(b.textsAt(figuresX, boxTop + box.bh + 2 * a.my + formulaLine), std::vector<std::string>{" 43 -> 16"});
}

TEST(StatisticsView, FontsFollowTheAreaHeight)
{
    struct Case {
        Rect area;
        std::int32_t fh;
        std::int32_t fontH, fontA;
    };
    const Case cases[] = {
        {{10, 10, 1115, 709}, 13, 32, 28},  // H 700
        {area, fh, 43, 38},                 // H 940
        {{10, 10, 1115, 309}, 15, 17, 17},  // H 300: both below fh + 1, raised to fh + 2
    };
    StatsBench b = detectionRun();
    for (const Case& c : cases) {
        b.state.rcGraph = c.area;
        b.state.dwLineHeight = c.fh;
        b.draw();
        // The layout is asked for with one required pulse and four levels, and only its fonts are
        // compared.
        const StatisticsViewLayout l = statisticsViewLayout(c.area, c.fh, 1, 4);
        EXPECT_EQ(l.fontH, c.fontH);
        EXPECT_EQ(l.formulaFont, c.fontA);
        const TextRun* formula = b.run("e(s)=E||C-<C>||2/||C||2");
        ASSERT_NE(formula, nullptr);
        // The formula is drawn in font A and the heights line in font H, both in the Symbol face.
        EXPECT_EQ(formula->font, (FontSpec{"Symbol", c.fontA}));
        const TextRun* heights = b.run(formatText(" %d -> 16", c.fontH));
        ASSERT_NE(heights, nullptr) << "the height asked for, then the one the platform gave";
        EXPECT_EQ(heights->font, (FontSpec{"Symbol", c.fontH}));
        EXPECT_EQ(heights->y, formula->y + 16) << "font A's line height and one pixel lower";
        EXPECT_EQ(b.run(" series length 300, ")->font, FontSpec{}) << "the parameters in the window font";
        EXPECT_EQ(b.canvas.selectFont(FontSpec{}), FontSpec{}) << "the window font is back";
    }
}

// ---- geometry and axes ----------------------------------------------------------------

TEST(StatisticsView, GraphGeometry)
{
    struct Case {
        const char* what;
        Rect area;
        std::uint16_t levels;
        ErrorGraphFrame graph;
    };
    // mx 13, my 14, alphabet box at 935; gh0 833, gw0 454, ystep 84.
    const Case cases[] = {
        {"4 levels: xstep from the height", area, 4, {804, 39, 54, 840, 18, 84}},
        {"29 levels: xstep from the width", area, 29, {410, 39, 448, 840, 16, 84}},
        {"one level: no columns", area, 1, {858, 39, 0, 840, 0, 84}},
    };
    // The fields run gx, gy, gw, gh, xstep, ystep. In every case gh = 10 × ystep = 840, and gw =
    // (levels − 1) × xstep (3 × 18 = 54, 28 × 16 = 448, or 0). The right edge gx + gw stays at
    // 858.
    for (const Case& c : cases)
        EXPECT_EQ(statisticsViewLayout(c.area, fh, 20, c.levels).graph, c.graph) << c.what;
}

TEST(ErrorAxis, TopTickAndScale)
{
    struct Case {
        std::uint32_t u;
        bool fixed;
        double bound;
        ErrorAxis axis;
    };
    // Fields: the top in thousandths, the label step top / 5, and the scale 1000 / top truncated.
    // For example 500 gives 100 and 2, 250 gives 50 and 4, and 2000 gives 400 and 0.
    const Case cases[] = {
        {500, false, 0, {500, 100, 2}},
        {300, false, 0, {500, 100, 2}},
        {79, false, 0, {100, 20, 10}},  // 5 × 79 and 2 × 79 both exceed 100
        {240, false, 0, {250, 50, 4}},  // 1000 halved twice
        {50, false, 0, {50, 10, 20}},
        {1500, false, 0, {2000, 400, 0}}, // 10000 divided by 5: a top above 1000 scales to 0
        {500, true, 0.25, {250, 50, 4}},
        {500, true, 0.3, {300, 60, 3}}, // k truncates 3.33
        {500, true, 0.0005, {0, 0, 0}}, // no top: nothing may be scaled by it
        {79, true, 0.0, {100, 20, 10}}, // a fixed bound of 0 is not used
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorAxis(c.u, c.fixed, c.bound), c.axis) << c.u << " " << c.fixed << " " << c.bound;
}

TEST(ErrorGraph, AxisLabelsAndGridForTwentyNineSteps)
{
    StatsBench b = twentyNineStepsRun();
    b.state.dwStatView = 4; // recognition: a top of 0.50 whatever the data
    b.draw();
    const ErrorGraphFrame g = frameOf(b);
    const RestErrorHeader& r = b.results();
    // Noise labels stand 15 − 4 − 2 = 9 pixels below the bottom edge, and back = 7 + 3 − 1 = 9
    // pixels left of their step.
    const std::int32_t y = g.gy + g.gh + fh - ((fh + 1) >> 2) - ((fh + 1) >> 3);
    const std::int32_t back = aw + (aw >> 1) - 1;
    std::int32_t labels = 0;
    // Only every fourth step is labelled: 0, 4, … 28, which makes eight labels among 29 steps.
    for (std::int32_t l = 0; l < 29; ++l) {
        const std::vector<std::string> at = b.textsAt(g.gx + l * g.xstep - back, y);
        if (l % 4 == 0) {
            EXPECT_EQ(at, std::vector<std::string>{formatText("%3d", r.lpNoiseLevels[l])}) << "step " << l;
            ++labels;
        } else {
            EXPECT_TRUE(at.empty()) << "step " << l;
        }
    }
    EXPECT_EQ(labels, 8);
    // σ stands four steps past the last step, 28, and one line higher than the noise labels.
    EXPECT_EQ(b.textsAt(g.gx + 32 * g.xstep - back, y - lh), std::vector<std::string>{"s"});
    EXPECT_EQ(b.run("s")->font.face, "Symbol") << "σ in the window";

    const std::int32_t yl = ((lh + 1) >> 1) + 1;
    // Six labels placed every second ystep climb by 0.10 each, so the tenth ystep reads 0.50.
    const char* values[] = {"0.00", "0.10", "0.20", "0.30", "0.40", "0.50"};
    for (std::int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(b.textsAt(g.gx - (3 * aw + 1 + 1), g.gy + g.gh - yl - i * 2 * g.ystep),
                  std::vector<std::string>{values[i]});

    // Vertical grid lines at steps 0, 2 … 26, dots every 4 rows; none at odd steps.
    const std::int32_t row = g.gy + g.gh - 8;
    // Row gh − 8 is a dot row of the vertical grid lines, and row + 2 lies between two dots.
    for (std::int32_t l = 0; l < 28; ++l)
        EXPECT_EQ(b.at(g.gx + l * g.xstep, row), l % 2 == 0 ? colors::black : colors::white) << "step " << l;
    EXPECT_EQ(b.at(g.gx + 2 * g.xstep, row + 2), colors::white) << "between two dots";
    // Horizontal grid lines at every tenth, dots every 4 columns.
    EXPECT_EQ(b.at(g.gx + 4, g.gy + g.gh - 3 * g.ystep), colors::black);
    EXPECT_EQ(b.at(g.gx + 6, g.gy + g.gh - 3 * g.ystep), colors::white);
}

TEST(ErrorGraph, ValueLabelsFollowTheFixedUpperBound)
{
    struct Case {
        double bound;
        std::int32_t extraWidth; // labels of three decimals stand one character further left
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {0.25, 0, {"0.00", "0.05", "0.10", "0.15", "0.20", "0.25"}},
        {0.03, aw, {"0.000", "0.006", "0.012", "0.018", "0.024", "0.030"}},
    };
    // Selector 2 with the bound fixed, so the axis top follows dUpperBound alone: 0.03 gives a top
    // of 30 and a label step of 0.006.
    StatsBench b = detectionRun();
    b.state.dwStatView = 2;
    b.state.dwFixedUpperBound = 1;
    for (const Case& c : cases) {
        b.state.dUpperBound = c.bound;
        b.draw();
        const ErrorGraphFrame g = frameOf(b);
        const std::int32_t yl = ((lh + 1) >> 1) + 1;
        for (std::int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(b.textsAt(g.gx - (3 * aw + 1 + 1 + c.extraWidth), g.gy + g.gh - yl - i * 2 * g.ystep),
                      std::vector<std::string>{c.labels[i]})
                << c.bound;
    }
}

// ---- curves -----------------------------------------------------------------------------

// What the formulas give for point v at noise step l, from the stored tables.
std::int32_t expectedY(std::int32_t view, const RestErrorHeader& r, const SeriesHeader& s, const EtalonFigures& f,
                       std::uint32_t k, std::int32_t gh, std::int32_t l, std::int32_t v)
{
    // Returns a y offset from gy: gh at zero error, which is the bottom edge, and smaller as the
    // error rises. k = 1000 / top turns an error share into a fraction of gh.
    const std::uint32_t reps = static_cast<std::uint16_t>(r.repeats);
    const std::uint32_t V = r.wVariousPulses;
    // nrmR = 2 · MaxPulses · (E − Rmin) scales the restoring error, and nrmD = (Tmax − L)² scales
    // the detection error.
    const auto nrmR = static_cast<std::uint32_t>(2 * s.wMaxPulses * (f.energy - f.rmin));
    const double nrmD = static_cast<double>((s.wTmax - s.wImpulseSize) * (s.wTmax - s.wImpulseSize));
    const auto ugh = static_cast<std::uint32_t>(gh);
    double share = 0;
    std::uint32_t count = 0;
    switch (view) {
    // scaledPoint forms k · error · gh / norm in 64 bits, as the overflow test shows.
    case 0: return gh - scaledPoint(k, static_cast<std::uint32_t>(r.lpErrors[l][v]), ugh, nrmR);
    case 1:
        // The aggregate form takes the mean of the V relative errors.
        for (std::uint32_t w = 0; w < V; ++w) share += static_cast<double>(r.lpErrors[l][w]) / nrmR;
        return gh - static_cast<std::int32_t>(k * (share / V) * gh);
    // The square root of the detection error per repeat, relative to (Tmax − L)².
    case 2: return gh - static_cast<std::int32_t>(k * std::sqrt(r.lpDetErrors[l][v] / double(reps) / nrmD) * gh);
    case 3:
        for (std::uint32_t w = 0; w < V; ++w) share += r.lpDetErrors[l][w];
        return gh - static_cast<std::int32_t>(k * std::sqrt(share / (V * nrmD * reps)) * gh);
    case 4:
    // The error count per repeat. With top 0.50, k 2 and gh 840, 4 misses in 8 repeats give 4 · 2
    // · 840 / 8 = 840, so the point stands at y 0, the top.
    case 12: return gh - scaledPoint(static_cast<std::uint32_t>(r.lpRecErrors[l][v]), k, ugh, reps);
    default:
        // Selectors 5 and 13 take all misses over V · reps trials, in 32-bit unsigned arithmetic.
        for (std::uint32_t w = 0; w < V; ++w) count += static_cast<std::uint32_t>(r.lpRecErrors[l][w]);
        return gh - static_cast<std::int32_t>(count * k * ugh / (reps * V));
    }
}

// A curve point of an error whose product with the scale and the graph height leaves 32
// bits lies above the graph, where the error is, not wrapped back into it.
TEST(ErrorGraph, LargeErrorsRiseAboveTheGraphInsteadOfWrappingIntoIt)
{
    const std::uint32_t k = 4, gh = 700, norm = 2 * 30 * 72000;
    const std::uint32_t error = 3'000'000; // 4 × 3 000 000 × 700 leaves 32 bits
    // 4 · 3 000 000 · 700 = 8.4·10⁹, above 2³². In 64 bits, divided by 4 320 000, it gives 1944,
    // far above gh 700.
    EXPECT_EQ(scaledPoint(k, error, gh, norm), static_cast<std::int32_t>(std::uint64_t{k} * error * gh / norm));
    EXPECT_GT(scaledPoint(k, error, gh, norm), static_cast<std::int32_t>(gh)) << "above the top of the graph";
    // A quotient beyond int32 saturates at its maximum, and a zero norm gives 0.
    EXPECT_EQ(scaledPoint(1000, 4'000'000'000u, 60'000, 1), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(scaledPoint(1, 2, 3, 0), 0);
}

// The two bounds at step l ≥ 1: P1, then P2.
std::pair<std::int32_t, std::int32_t> expectedBounds(const RestErrorHeader& r, const SeriesHeader& s,
                                                     const EtalonFigures& f, std::int32_t gh, std::int32_t l)
{
    // d1 is (E − Rmin) / 2 and d2 is (E − Rmax) / 4, each rounded to nearest by the added half.
    const std::int32_t d1 = (4 + 4 * (f.energy - f.rmin)) / 8;
    std::int32_t d2 = (8 + 4 * (f.energy - f.rmax)) / 16;
    // Outside those series-type and processing-mode values, d2 comes instead from the larger of
    // wMakeEnergy percent of E, rounded, and the smallest squared sample of the first etalon,
    // capped by E.
    if (r.wSeriesType != 36 && r.wProcessingMode != 40) {
        std::int32_t e0 = f.energy;
        for (std::int32_t i = 0; i < s.wImpulseSize; ++i)
            e0 = std::min(e0, s.lpFirstEtalon->lpData[i] * s.lpFirstEtalon->lpData[i]);
        d2 = (8 + 4 * std::max((f.energy * r.wMakeEnergy + 50) / 100, e0)) / 16;
    }
    // σ² is the square of the noise level at step l. The callers use steps where that level is
    // positive in these runs.
    const double sigma2 = static_cast<double>(r.lpNoiseLevels[l]) * r.lpNoiseLevels[l];
    const double p1 = 0.5 - 0.5 * std::sqrt(1 - std::exp(-(d1 * s.wMaxPulses) / sigma2));
    const double p2 = 0.5 * std::exp(-(d2 * s.wMinPulses) / sigma2);
    // Probabilities are mapped onto the recognition axis, whose top is 0.50, so p stands 2 · p ·
    // gh pixels above the bottom; for example, p = 0.25 lies halfway.
    return {gh - 2 * static_cast<std::int32_t>(gh * p1), gh - 2 * static_cast<std::int32_t>(gh * p2)};
}

using Picture = std::vector<std::uint32_t>;

// Copies every pixel, so later draws leave the copy as it was.
Picture pictureOf(const Surface& s) { return {s.pixels(), s.pixels() + s.width() * s.height()}; }

// The view drawn with every table entry 0, every curve then lying on the bottom edge.
Picture pictureWithoutData(StatsBench& b)
{
    // Saves every entry of the three tables in order, zeroes them, draws, and restores them in the
    // same walk of wNoiseLevels rows by wVariousPulses columns. The surface keeps the zeroed
    // picture, so the caller draws again.
    RestErrorHeader& r = b.results();
    std::vector<std::int32_t> kept;
    for (std::int32_t** table : {r.lpErrors, r.lpDetErrors, r.lpRecErrors})
        for (std::int32_t l = 0; l < r.wNoiseLevels; ++l)
            for (std::int32_t v = 0; v < r.wVariousPulses; ++v) {
                kept.push_back(table[l][v]);
                table[l][v] = 0;
            }
    b.draw();
    const Picture base = pictureOf(b.surface);
    auto next = kept.begin();
    for (std::int32_t** table : {r.lpErrors, r.lpDetErrors, r.lpRecErrors})
        for (std::int32_t l = 0; l < r.wNoiseLevels; ++l)
            for (std::int32_t v = 0; v < r.wVariousPulses; ++v) table[l][v] = *next++;
    return base;
}

// Checks a curve point whose pixels the data alone decide (white without data): black at
// (x, y) and at each stroke's offset from it. Returns whether it was checked.
bool checkPoint(const StatsBench& b, const Picture& base, std::int32_t x, std::int32_t y, bool wide,
                const std::string& what)
{
    // The strokes are (0, 0) and (0, 1), plus (1, 0) for wide curves.
    std::vector<std::pair<std::int32_t, std::int32_t>> pixels{{x, y}, {x, y + 1}};
    if (wide)
        pixels.emplace_back(x + 1, y);
    // A point is skipped when any of its pixels is not white without data, because the frame,
    // grid, labels or zero curves could blacken it there.
    for (const auto& [px, py] : pixels)
        if (base[py * b.surface.width() + px] != colors::white.rgb32())
            return false;
    for (const auto& [px, py] : pixels)
        EXPECT_EQ(b.at(px, py), colors::black) << what << " at " << px << ", " << py;
    return true;
}

TEST(ErrorGraph, CurvesOfEverySelectorFollowTheStoredTables)
{
    struct Case {
        std::int32_t view;
        bool recognition; // which run
        bool wide;        // a (1, 0) stroke besides (0, 0) and (0, 1)
        std::int32_t labelRaise;
        bool summary;
    };
    // Summary selectors 1, 3, 5 and 13 draw one curve. The recognition selectors and selector 2
    // use the wide stroke, and only 0 and 2 raise their labels by dotR.
    const Case cases[] = {
        {0, false, false, dotR, false}, {1, false, false, 0, true},  {2, false, true, dotR, false},
        {3, false, false, 0, true},     {4, true, true, 0, false},   {5, true, true, 0, true},
        {12, true, true, 0, false},     {13, true, true, 0, true},
    };
    StatsBench detection = detectionRun();
    StatsBench recognition = recognitionRun();
    for (const Case& c : cases) {
        StatsBench& b = c.recognition ? recognition : detection;
        const RestErrorHeader& r = b.results();
        const SeriesHeader& s = b.series();
        b.state.dwStatView = c.view;
        // The zero-data picture is taken with the selector already set, so it holds that
        // selector's own grid, bounds and labels.
        const Picture base = pictureWithoutData(b);
        b.draw();
        const ErrorGraphFrame g = frameOf(b);
        const EtalonFigures f = printedFigures(b);
        const std::uint32_t top = printedTop(b, g);
        ASSERT_GT(top, 0u) << c.view;
        // The same scale the axis uses: 1000 divided by the printed top, for example 2 for 0.50.
        const std::uint32_t k = 1000 / top;
        const std::int32_t nL = r.wNoiseLevels;
        const std::int32_t curves = c.summary ? 1 : r.wVariousPulses;
        std::int32_t checked = 0;
        for (std::int32_t v = 0; v < curves; ++v) {
            // Inner points: the last one ends the polylines and is not drawn itself.
            for (std::int32_t l = 1; l + 1 < nL; ++l)
                checked += checkPoint(b, base, g.gx + l * g.xstep, g.gy + expectedY(c.view, r, s, f, k, g.gh, l, v),
                                      c.wide, formatText("selector %d, point %d, step %d", c.view, v, l));
            // The label one step right of the last point.
            const std::int32_t x = g.gx + nL * g.xstep;
            const std::int32_t y = g.gy + expectedY(c.view, r, s, f, k, g.gh, nL - 1, v) - c.labelRaise;
            // Curves ending at the same height share the place of their labels.
            const std::vector<std::string> labels = b.textsAt(x, y);
            std::string label;
            // Selectors 0, 2, 4 and 12 label each curve with its pulse value, 3 labels its one
            // curve with the number of values, 5 and 13 use S, and 1 has no label.
            if (c.view == 0 || c.view == 2 || c.view == 4 || c.view == 12)
                label = formatText("%d", r.wPulseValues[v]);
            if (c.view == 3)
                label = formatText("%d", r.wVariousPulses);
            if (c.view == 5 || c.view == 13)
                label = "S";
            if (label.empty())
                EXPECT_TRUE(labels.empty()) << "selector " << c.view << ": no label";
            else
                EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end())
                    << "selector " << c.view << ", point " << v;
        }
        EXPECT_GE(checked, 2) << "selector " << c.view << ": too few points away from the grid";
    }
}

TEST(ErrorGraph, BoundsFollowTheEtalonFigures)
{
    struct Case {
        const char* what;
        std::function<StatsBench()> run;
    };
    const Case cases[] = {
        {"tuple run: d2 from E − Rmax", [] { return recognitionRun(); }},
        {"recognition of whole pulses: d2 from the kept energy", [] {
             Grid grid;
             grid.noiseSteps = 5;
             grid.noiseIncrement = 60;
             // The commands fixedWhole and processingNextData, then recognitionError clicked in
             // the statistics dialog.
             return StatsBench({command::fixedWhole, command::processingNextData}, grid, {id::recognitionError});
         }},
    };
    for (const Case& c : cases) {
        StatsBench b = c.run();
        // In 12 and 13 only, drawn over the curves of 4 and 5.
        for (const auto& [with, without] : {std::pair{12, 4}, {13, 5}}) {
            b.state.dwStatView = without;
            b.draw();
            // The picture without bounds: pixels white there but black under 12 or 13 belong to a
            // bound.
            const Picture base = pictureOf(b.surface);
            b.state.dwStatView = with;
            b.draw();
            const ErrorGraphFrame g = frameOf(b);
            const EtalonFigures f = printedFigures(b);
            std::int32_t checked = 0;
            // Step 0 and the last step are left out, as with the curves.
            for (std::int32_t l = 1; l + 1 < b.results().wNoiseLevels; ++l) {
                const auto [p1, p2] = expectedBounds(b.results(), b.series(), f, g.gh, l);
                for (std::int32_t y : {p1, p2})
                    checked += checkPoint(b, base, g.gx + l * g.xstep, g.gy + y, true,
                                          formatText("%s: selector %d, step %d", c.what, with, l));
            }
            EXPECT_GE(checked, 2) << c.what << ": selector " << with;
        }
    }
}

TEST(ErrorGraph, BoundsStartFromTheCornerAndSkipStepZero)
{
    StatsBench b = recognitionRun(100); // noise 100 at step 0: a bound there would stand high
    b.state.dwStatView = 12;
    RestErrorHeader& r = b.results(); // without errors the recognition curves lie on the bottom edge
    for (std::int32_t l = 0; l < r.wNoiseLevels; ++l)
        for (std::int32_t v = 0; v < r.wVariousPulses; ++v) r.lpRecErrors[l][v] = 0;
    b.draw();
    const ErrorGraphFrame g = frameOf(b);
    const EtalonFigures f = printedFigures(b);
    // Step 0's point of P2, were it drawn, would rise straight from the corner in column
    // gx + 1 (the (1, 0) stroke): that column stays white up to there.
    const auto [p1, p2] = expectedBounds(r, b.series(), f, g.gh, 0);
    // Ensures the step-0 bound would stand more than 150 pixels above the bottom, so the white
    // stretch checked below is long enough to tell.
    ASSERT_LT(std::min(p1, p2), g.gh - 150);
    for (std::int32_t y = std::min(p1, p2) + 2; y < g.gh - 100; ++y)
        EXPECT_EQ(b.at(g.gx + 1, g.gy + y), colors::white) << "row " << y;
    EXPECT_EQ(b.at(g.gx + 1, g.gy + g.gh), colors::black) << "the strokes start at the corner";
}

// ---- what cannot be scaled, and the working arrays -----------------------------------------

// Whether any pixel inside the graph lies in an odd column from gx: the grid uses only
// even ones, so such a pixel belongs to a curve.
bool curvePixels(const StatsBench& b, const ErrorGraphFrame& g)
{
    // Scans rows strictly between the top and bottom edges, and odd columns from gx + 1 up to the
    // right edge.
    for (std::int32_t y = g.gy + 1; y < g.gy + g.gh; ++y)
        for (std::int32_t x = g.gx + 1; x < g.gx + g.gw; x += 2)
            if (b.at(x, y) != colors::white)
                return true;
    return false;
}

TEST(ErrorGraph, AMeasureThatCannotBeScaledDrawsOneLineInPlaceOfTheCurves)
{
    struct Case {
        const char* what;
        std::int32_t view;
        std::function<void(StatsBench&)> spoil;
        const char* line;
    };
    // Each spoil zeroes one divisor or the axis top: Tmax = L makes (Tmax − L)² zero, an all-zero
    // etalon makes E and Rmin zero, and a bound of 0.0005 gives a top of 0.
    const Case cases[] = {
        {"Tmax = L", 2, [](StatsBench& b) { b.series().wTmax = b.series().wImpulseSize; },
         "(Tmax - L)^2 = 0: the detection error cannot be scaled"},
        {"an etalon without energy", 1,
         [](StatsBench& b) {
             // The etalon is found through the 1-based required list; the next draw reads its
             // zeroed samples.
             PulseHeader& e = b.state.aEtalons[b.state.lpRequiredList[0] - 1];
             std::fill_n(e.lpData, e.wLength, std::int16_t{0});
         },
         "2 MaxPulses (E - Rmin) = 0: the restoring error cannot be scaled"},
        {"a fixed bound below 0.001", 0,
         [](StatsBench& b) {
             b.state.dwFixedUpperBound = 1;
             b.state.dUpperBound = 0.0005;
         },
         "axis top 0 (upper bound below 0.001): the error cannot be scaled"},
    };
    for (const Case& c : cases) {
        StatsBench b = detectionRun();
        b.state.dwStatView = c.view;
        b.draw();
        const ErrorGraphFrame g = frameOf(b);
        // Before the spoil the selector does draw curves, so their absence afterwards comes from
        // the spoil.
        ASSERT_TRUE(curvePixels(b, g)) << c.what << ": the curves before";
        c.spoil(b);
        b.draw();
        EXPECT_FALSE(curvePixels(b, g)) << c.what;
        const TextRun* line = b.run(c.line);
        ASSERT_NE(line, nullptr) << c.what;
        EXPECT_EQ(line->font, FontSpec{}) << c.what << ": in the window font, not in Greek";
        EXPECT_EQ(line->x, g.gx + aw);
        // The message stands one character in from the left edge and one line above the graph's
        // middle.
        EXPECT_EQ(line->y, g.gy + (g.gh >> 1) - fh);
        // With five levels the curve labels would stand at gx + 5 × xstep, and nothing may be
        // drawn in that column.
        EXPECT_EQ(std::count_if(b.text.runs.begin(), b.text.runs.end(),
                                [&](const TextRun& r) { return r.x == g.gx + 5 * g.xstep; }),
                  0)
            << c.what << ": no curve label";
        EXPECT_NE(b.run(" number of 5 noise levels"), nullptr) << c.what << ": the rest of the view stays";
        EXPECT_EQ(b.at(g.gx - 1, g.gy + 5), colors::black) << c.what << ": the frame stays";
    }
}

TEST(StatisticsView, WorkingArraysThatCannotBeAllocatedStopTheView)
{
    // The first and then the second allocation of a draw fail, each case on a fresh bench.
    for (std::int64_t failing : {1, 2}) {
        StatsBench b = detectionRun();
        // Messages left from the run are dropped, so only the draw's own message is counted.
        b.scripted.clearMessages();
        // Counted before the draw, so any array still held after the failure shows up.
        const std::int64_t live = liveAllocations();
        failAllocationAt(failing);
        EXPECT_EQ(b.draw(), 0);
        // Failure injection is switched off before any further allocation, such as the bench's
        // shutdown.
        failAllocationAt(0);
        EXPECT_EQ(liveAllocations(), live) << "array " << failing << ": nothing kept";
        ASSERT_EQ(b.scripted.messages().size(), 1u);
        // Both failures report the same message and caption.
        EXPECT_EQ(b.scripted.messages()[0],
                  (RecordedMessage{"No memory to RestoredErrorNormalizer", " ERROR in DrawDetectionArrayZ "}));
        EXPECT_TRUE(b.text.runs.empty());
        EXPECT_EQ(b.at(area.left, 500), colors::white) << "not even the frame";
    }
}

TEST(StatisticsView, CrossCorrelationSumsOverTheOverlap)
{
    const std::int16_t a[] = {1, 2, 3};
    const std::int16_t b[] = {4, 5, 6};
    // crossCorrelation(a, b, n, shift) sums a[i] · b[i − shift] over the overlap. Shift 1 gives
    // 2·4 + 3·5 = 23, shift −1 gives 1·5 + 2·6 = 17, and |shift| ≥ n gives 0.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 32}, {1, 2 * 4 + 3 * 5}, {2, 3 * 4}, {3, 0}, {-1, 1 * 5 + 2 * 6}, {-2, 1 * 6}, {-3, 0}};
    for (const auto& [shift, sum] : cases)
        EXPECT_EQ(crossCorrelation(a, b, 3, shift), sum) << "shift " << shift;
    const std::int16_t big[] = {32767, 32767, 32767};
    // 32767² = 1 073 676 289. Three of them make 3 221 028 867, which exceeds INT32_MAX and is
    // expected as its 32-bit wrap.
    EXPECT_EQ(crossCorrelation(big, big, 3, 0), static_cast<std::int32_t>(3u * 1073676289u)) << "wraps in 32 bits";
}


} // namespace
} // namespace mirokel
