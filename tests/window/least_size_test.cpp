// The least client size with the window's own font: at it the statistics view of the
// default simulation keeps the labels of its error axis off the lines of its parameters,
// and one pixel narrower it does not; the window does not shrink below it.
#include "app/command_ids.h"
#include "app/parameter_dialogs.h"
#include "platform/paint_record.h"
#include "platform/qt/qt_text_engine.h"
#include "ui/layout.h"
#include "ui/paint.h"
#include "workbench.h"

#include "app_bench.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mirokel {
namespace {

struct TextBox {
    Rect cell; // right and bottom exclusive
    std::string text;
};

// The labels of the error axis ("0.25") that lie over a line of text at the left edge of
// the view by more than the 2 pixels by which neighbouring text cells touch.
std::vector<std::string> labelsOverParameters(const PaintRecord& record, const Rect& graphArea)
{
    std::vector<TextBox> labels, lines;
    for (const RecordedShape& s : record.shapes) {
        if (s.kind != ShapeKind::text) continue;
        const TextBox box{{s.run.x, s.run.y, s.run.x + s.face.width, s.run.y + s.face.height}, s.run.text};
        if (s.run.text.size() == 4 && s.run.text[1] == '.') labels.push_back(box);
        else if (s.run.x <= graphArea.left + 10) lines.push_back(box);
    }
    std::vector<std::string> faults;
    for (const TextBox& label : labels)
        for (const TextBox& line : lines) {
            const std::int32_t across = std::min(label.cell.right, line.cell.right) - std::max(label.cell.left, line.cell.left);
            const std::int32_t down = std::min(label.cell.bottom, line.cell.bottom) - std::max(label.cell.top, line.cell.top);
            if (across > 2 && down > 2) faults.push_back(label.text + " over \"" + line.text + "\"");
        }
    return faults;
}

TEST(LeastSize, StatisticsLabelsStayOffTheParametersDownToTheLeastWidth)
{
    test::AppBench bench;
    bench.command(command::unfixedCutOff); // with the lost data selector
    bench.command(command::recognition);   // a simulation with the recognition error
    bench.answer({});
    bench.answer({{dialog_id::repeats, "1"}}); // the default grid, one series a point
    bench.answer({}, true, {dialog_id::recognitionError});
    bench.command(command::statisticalSimulation);
    ASSERT_EQ(bench.state.wResultKind, 2) << (bench.scripted.messages().empty() ? "" : bench.scripted.messages().back().text);

    const auto faultsAt = [&bench](std::int32_t width, std::int32_t height) {
        Surface surface{width, height};
        QtTextEngine text;
        Canvas canvas{surface, text};
        PaintRecord record;
        canvas.record(&record);
        onPaint(bench.scripted.window(), bench.state, canvas, bench.clock, width, height);
        return labelsOverParameters(record, bench.state.rcGraph);
    };
    EXPECT_EQ(faultsAt(leastClientWidth, leastClientHeight), std::vector<std::string>{});
    EXPECT_EQ(bench.state.dwLineHeight, 12) << "the line height the least height is made for";
    EXPECT_FALSE(faultsAt(leastClientWidth - 1, leastClientHeight).empty());
    EXPECT_FALSE(faultsAt(700, 500).empty());
    EXPECT_EQ(faultsAt(1280, 960), std::vector<std::string>{});
}

TEST(LeastSize, TheWindowDoesNotShrinkBelowIt)
{
    Workbench workbench;
    ASSERT_TRUE(workbench.start());
    MainWindow& window = workbench.mainWindow();
    window.showNormal();
    window.resize(300, 200);
    QTest::qWait(100);
    EXPECT_GE(window.clientArea().width(), leastClientWidth);
    EXPECT_GE(window.clientArea().height(), leastClientHeight);
}

} // namespace
} // namespace mirokel
