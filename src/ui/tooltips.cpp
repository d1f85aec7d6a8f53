// The tooltips of the faces and the value selectors.
#include "ui/tooltips.h"

#include "ui/layout.h"

#include <span>

namespace mirokel {

namespace {

// Edges count as inside: a point on the right or bottom edge of a rectangle still hits it.
bool inside(const Rect& r, std::int32_t x, std::int32_t y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Only in these four view modes are the Next, Exit and Select All faces tested.
bool showsLowerFaces(std::int32_t viewMode)
{
    return viewMode == view_mode::alphabet || viewMode == view_mode::result || viewMode == view_mode::subsetPanel ||
           viewMode == view_mode::seriesParams;
}

std::string faceTip(const AppState& s, std::int32_t x, std::int32_t y)
{
    const bool tuples = isTupleSeriesType(s.wSeriesType);
    // Restart is tested first and only in the result view; its text depends on whether the series
    // type is a tuple one.
    if (s.dwViewMode == view_mode::result && inside(s.rcRestartButton, x, y))
        return tuples ? "Restart: compose the tuples again on the subset panel"
                      : "Restart: back to the alphabet, to choose the etalons in use";
    if (!showsLowerFaces(s.dwViewMode)) return {};
    if (inside(s.rcNextButton, x, y))
        return "Next: a new series with the settings in force, and the search on it";
    if (inside(s.rcExitButton, x, y)) return "Exit: close the workbench";
    // Select All is tested only when the processing mode has that face; a dwSelectAllShown of 1
    // gives the Select All text, any other value the Unselect All text.
    if (hasSelectFace(s.wProcessingMode) && inside(s.rcSelectAllButton, x, y))
        return s.dwSelectAllShown == 1 ? "Select All: every etalon of the alphabet in use, shown on the alphabet"
                                       : "Unselect All: no etalon in use; click the etalons to use on the alphabet";
    return {};
}

// The choice of a selector under (x, y): "<what> <value>: <effect>".
std::string choiceTip(std::span<const Rect> options, const ChoiceTable& table, std::int32_t x, std::int32_t y,
                      const char* what, const char* effect)
{
    // table[0] holds the count of choices and option i shows table[i + 1]; the loop stops at the
    // smaller of the rectangle count and that count. For example, a table {3, …} with five
    // rectangles tests only the first three.
    for (std::size_t i = 0; i < options.size() && static_cast<std::int32_t>(i) < table[0]; ++i)
        if (inside(options[i], x, y)) return formatText("%s %d: %s", what, table[i + 1], effect);
    return {};
}

} // namespace

// The first non-empty tip wins: the faces, then series length, then noise level, then lost data.
std::string tooltipAt(const AppState& s, std::int32_t x, std::int32_t y)
{
    if (std::string tip = faceTip(s, x, y); !tip.empty()) return tip;
    if (std::string tip = choiceTip(s.arcSeriesLengthOptions, dwSeriesLengthTable, x, y, "Series length",
                                    "samples in the next series, which is built and searched at once");
        !tip.empty())
        return tip;
    if (std::string tip = choiceTip(s.arcNoiseOptions, dwNoiseLevelTable, x, y, "Noise level",
                                    "the standard deviation of the noise of the next series, built and searched at once");
        !tip.empty())
        return tip;
    // The lost-data selector is consulted only for the two cut-off series types; for any other
    // type a point over its rectangles gives no tip.
    if (s.wSeriesType == series_type::fixedCutOff || s.wSeriesType == series_type::unfixedCutOff)
        return choiceTip(s.arcLostDataOptions, dwLostDataTable, x, y, "Lost data level",
                         "percent of each pulse's energy cut off in the next series, built and searched at once");
    return {};
}

} // namespace mirokel
