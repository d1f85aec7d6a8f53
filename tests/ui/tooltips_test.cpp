// The tooltips of the faces and the selectors: what a click there does, for the faces the
// view shows and the choices of the selectors, and nothing elsewhere.
#include "ui/tooltips.h"

#include "app/command_ids.h"
#include "app_bench.h"
#include "platform/canvas.h"
#include "ui/paint.h"

#include <gtest/gtest.h>

namespace mirokel {
namespace {

struct Spot {
    std::int32_t x, y;
};

Spot centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(Tooltips, FacesAndSelectorsSayWhatAClickDoes)
{
    test::AppBench bench;
    bench.command(command::unfixedCutOff);
    bench.command(command::recognition);
    bench.command(command::processingNextData);
    Surface surface{1280, 960};
    RecordingTextEngine text;
    Canvas canvas{surface, text};
    onPaint(bench.scripted.window(), bench.state, canvas, bench.clock, 1280, 960);
    const AppState& s = bench.state;
    ASSERT_EQ(s.dwViewMode, 6);

    const struct {
        const char* what;
        Spot at;
        const char* tip; // its beginning; empty: no tooltip
    } cases[] = {
        {"restart face", centre(s.rcRestartButton), "Restart: back to the alphabet"},
        {"next face", centre(s.rcNextButton), "Next: a new series"},
        {"exit face", centre(s.rcExitButton), "Exit: close the workbench"},
        {"select face", centre(s.rcSelectAllButton), s.dwSelectAllShown == 1 ? "Select All: " : "Unselect All: "},
        {"series length 600", centre(s.arcSeriesLengthOptions[1]), "Series length 600: "},
        {"noise level 50", centre(s.arcNoiseOptions[2]), "Noise level 50: "},
        {"lost data level 25", centre(s.arcLostDataOptions[1]), "Lost data level 25: "},
        {"the graph area", centre(s.rcGraph), ""},
        {"the series length box's frame", {s.rcSeriesLengthBox.left + 1, s.rcSeriesLengthBox.top + 1}, ""},
    };
    for (const auto& c : cases) {
        const std::string tip = tooltipAt(s, c.at.x, c.at.y);
        if (*c.tip == '\0') {
            EXPECT_EQ(tip, "") << c.what;
        } else {
            EXPECT_EQ(tip.rfind(c.tip, 0), 0u) << c.what << ": " << tip;
        }
    }

    bench.state.dwViewMode = 5; // the alphabet shows no Restart face
    EXPECT_EQ(tooltipAt(s, centre(s.rcRestartButton).x, centre(s.rcRestartButton).y), "");
}

} // namespace
} // namespace mirokel
