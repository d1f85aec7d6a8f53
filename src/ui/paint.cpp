// The paint dispatch: layout, view, faces, selectors.
#include "ui/paint.h"

#include "platform/out_of_memory.h"
#include "ui/alphabet_panel.h"
#include "ui/button_faces.h"
#include "ui/layout.h"
#include "ui/params_view.h"
#include "ui/selectors.h"
#include "ui/subset_panel.h"
#include "views/series_view.h"
#include "views/statistics_view.h"

#include <span>

namespace mirokel {

namespace {

// Puts the drawing defaults of the window in place for one paint: black pen, white brush,
// black text on an opaque white background; the previous settings come back at the end.
class PaintDefaults {
public:
    explicit PaintDefaults(Canvas& canvas)
        : canvas(canvas), pen(canvas, colors::black), brush(canvas, Brush{colors::white}),
          textColor(canvas.setTextColor(colors::black)), background(canvas.setBackgroundColor(colors::white)),
          mode(canvas.setBackgroundMode(BackgroundMode::opaque))
    {
    }
    ~PaintDefaults()
    {
        canvas.setBackgroundMode(mode);
        canvas.setBackgroundColor(background);
        canvas.setTextColor(textColor);
    }
    PaintDefaults(const PaintDefaults&) = delete;
    PaintDefaults& operator=(const PaintDefaults&) = delete;

private:
    Canvas& canvas;
    PenScope pen;
    BrushScope brush;
    Color textColor;
    Color background;
    BackgroundMode mode;
};

void readFontMetrics(AppState& s, Canvas& canvas)
{
    const TextMetrics metrics = canvas.textMetrics();
    s.dwLineHeight = metrics.height + metrics.externalLeading - 1;
    s.dwCharWidth = metrics.aveCharWidth;
}

void drawFaceAt(Canvas& canvas, std::uint16_t resourceId, const Rect& place)
{
    drawButtonFace(canvas, resourceId, place.left, place.top);
}

// Next, Exit, then the select face where the processing mode has one.
void drawLowerFaces(Canvas& canvas, AppState& s)
{
    drawFaceAt(canvas, button_face::next, s.rcNextButton);
    drawFaceAt(canvas, button_face::exit, s.rcExitButton);
    if (hasSelectFace(s.wProcessingMode)) drawSelectFace(canvas, s);
}

// Series processing shows a series view only for the four plain series types.
bool seriesViewShown(const AppState& s)
{
    if (s.wProcessingMode != processing_mode::seriesProcessing) return true;
    return s.wSeriesType == series_type::fixedWhole || s.wSeriesType == series_type::fixedCutOff ||
           s.wSeriesType == series_type::unfixedWhole || s.wSeriesType == series_type::unfixedCutOff;
}

SeriesViewSettings seriesViewSettings(const AppState& s)
{
    return {s.rcGraph,
            s.dwLineHeight,
            s.dwHighlightDetectedPulses != 0,
            s.dwShadedOriginalPulses != 0,
            s.dwFrameGraphFields != 0,
            s.dwSpecialGraphSize != 0,
            s.wTupleHighlight,
            s.dwCurrentReserved,
            s.lpReservedListRect,
            s.dwReservedCapacity};
}

StatisticsViewSettings statisticsViewSettings(AppState& s)
{
    return {s.rcGraph,
            s.dwLineHeight,
            s.dwFixedUpperBound != 0,
            s.dUpperBound,
            s.simulationRecord.run.started,
            s.simulationRecord.run.finished,
            &s.dwSimElapsed,
            {s.lpReservedListRect, s.dwReservedCapacity}};
}

// The statistics view leaves dwTypeMoreDetails as it is; the series view clears it.
void drawResultView(Window& window, AppState& s, Canvas& canvas, Clock& clock)
{
    if (s.wResultKind == result_kind::statistics) {
        // The simulation's own record, not the settings in force now: a change since the run
        // does not relabel its tables.
        const SimulationRecord& record = s.simulationRecord;
        const RunSettings& run = record.run.settings;
        DrawDetectionArrayZ(window, canvas, clock, run.amplitude, s.dwStatView,
                            static_cast<std::uint16_t>(run.etalons.size()), run.etalons.data(), s.lpRestErrorHeader,
                            record.series, statisticsViewSettings(s));
        return;
    }
    if (seriesViewShown(s))
        drawSeriesView(window, canvas, s.wRequiredCount, s.lpRequiredList, s.lpChainsHeader, s.lpSeriesHeader,
                       seriesViewSettings(s));
    s.dwTypeMoreDetails = 0;
}

// Keeps what a view draws inside the view's own area (the graph area with the 10-pixel
// margin above it that its repaints erase, and the frame one pixel outside its right and
// bottom edges) while it lives: text longer than the view never lands on the selectors or
// the faces, nor stays behind them after a view change.
class ViewClip {
public:
    ViewClip(Canvas& canvas, const Rect& graph) : canvas(canvas), previous(canvas.clip())
    {
        canvas.setClip(previous.intersected(Rect{graph.left, graph.top - 10, graph.right + 2, graph.bottom + 2}));
    }
    ~ViewClip() { canvas.setClip(previous); }
    ViewClip(const ViewClip&) = delete;
    ViewClip& operator=(const ViewClip&) = delete;

private:
    Canvas& canvas;
    ClipRegion previous;
};

// The view of the view mode, clipped to its area.
void drawViewInItsArea(Window& window, AppState& s, Canvas& canvas, Clock& clock)
{
    const ViewClip clip(canvas, s.rcGraph);
    switch (s.dwViewMode) {
    case view_mode::alphabet: drawAlphabetPanel(canvas, s); break;
    case view_mode::result: drawResultView(window, s, canvas, clock); break;
    case view_mode::subsetPanel:
        // Each panel prepares the panel's storage first.
        if (s.wProcessingMode == processing_mode::tupleRecognition) {
            drawTupleSubsetPanel(window, canvas, s);
        } else {
            drawSubsetPanel(window, canvas, s);
        }
        break;
    case view_mode::seriesParams: drawParamsView(window, canvas, s, s.lpParamsHeader); break;
    default: break; // 7, 8 and any other mode: the empty graph area
    }
}

void drawView(Window& window, AppState& s, Canvas& canvas, Clock& clock)
{
    // The Tmin entry belongs to the series parameters view: however the view was left, it
    // does not stay over another.
    if (s.dwViewMode != view_mode::seriesParams) window.services.hideTminEdit();
    drawViewInItsArea(window, s, canvas, clock);
    switch (s.dwViewMode) {
    case view_mode::result:
        drawFaceAt(canvas, button_face::restart, s.rcRestartButton);
        drawLowerFaces(canvas, s);
        break;
    case view_mode::alphabet:
    case view_mode::subsetPanel:
    case view_mode::seriesParams: drawLowerFaces(canvas, s); break;
    default: break; // no face
    }
}

std::span<const std::int32_t> choicesOf(const ChoiceTable& table) { return std::span(table).subspan(1); }

void drawSelectors(AppState& s, Canvas& canvas, std::int32_t clientWidth)
{
    const bool withLostData = isCutOffSeriesType(s.wSeriesType);
    layOutSelectorBoxes(s, clientWidth, withLostData);
    const std::int32_t L = s.dwLineHeight;
    drawSelector(canvas, L, s.rcSeriesLengthBox, s.arcSeriesLengthOptions, " series length: ", dwSeriesLengthTable[0],
                 choicesOf(dwSeriesLengthTable), s.dwSeriesLengthIndex, s.dwSeriesLength);
    drawSelector(canvas, L, s.rcNoiseBox, s.arcNoiseOptions, " noise level: ", dwNoiseLevelTable[0],
                 choicesOf(dwNoiseLevelTable), s.dwNoiseLevelIndex, s.wNoiseLevel);
    if (!withLostData) return;
    drawSelector(canvas, L, s.rcLostDataBox, s.arcLostDataOptions, " lost data level: ", dwLostDataTable[0],
                 choicesOf(dwLostDataTable), s.dwLostDataIndex, s.wLostDataLevel);
}

} // namespace

void onPaint(Window& window, AppState& s, Canvas& canvas, Clock& clock, std::int32_t clientWidth,
             std::int32_t clientHeight)
{
    const FontSpec previousFont = canvas.selectFont(FontSpec{"", 0});
    runGuarded(window, [&] {
        PaintDefaults defaults(canvas);
        readFontMetrics(s, canvas);
        layOutButtonColumn(s, clientWidth, clientHeight);
        layOutAlphabetGrid(s, clientWidth, clientHeight);
        drawView(window, s, canvas, clock);
        drawSelectors(s, canvas, clientWidth);
    });
    canvas.selectFont(previousFont);
}

} // namespace mirokel
