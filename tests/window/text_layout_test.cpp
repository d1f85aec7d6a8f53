// Text with the window's own font stays where the layout puts it: in the default run of
// every series type and task, and in the statistics view, at two window sizes, no text of
// a view reaches into the alphabet box, the selectors or the faces; the position labels of
// neighbouring pulses do not overlap; the error graph's labels do not overlap each other.
#include "app/command_ids.h"
#include "app/parameter_dialogs.h"
#include "app/subset_panel_state.h"
#include "model/series_codes.h"
#include "platform/paint_record.h"
#include "platform/qt/qt_text_engine.h"
#include "ui/layout.h"
#include "ui/paint.h"
#include "views/graph_helpers.h"

#include "app_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mirokel {
namespace {

struct TextBox {
    Rect cell; // right and bottom exclusive
    std::string text;
};

std::vector<TextBox> textBoxes(const PaintRecord& record)
{
    std::vector<TextBox> boxes;
    // What shows of each run: its cell cut to the bounds of the clip it was drawn with.
    for (const RecordedShape& s : record.shapes) {
        if (s.kind != ShapeKind::text || s.run.text.empty()) continue;
        Rect cell{s.run.x, s.run.y, s.run.x + s.face.width, s.run.y + s.face.height};
        const std::vector<Rect>& parts = record.clips[s.clip].rects();
        if (parts.empty()) continue;
        Rect bounds = parts.front();
        for (const Rect& part : parts)
            bounds = {std::min(bounds.left, part.left), std::min(bounds.top, part.top),
                      std::max(bounds.right, part.right), std::max(bounds.bottom, part.bottom)};
        cell = {std::max(cell.left, bounds.left), std::max(cell.top, bounds.top), std::min(cell.right, bounds.right),
                std::min(cell.bottom, bounds.bottom)};
        if (cell.left < cell.right && cell.top < cell.bottom) boxes.push_back({cell, s.run.text});
    }
    return boxes;
}

bool overlap(const Rect& a, const Rect& b, std::int32_t slack = 0)
{
    return std::min(a.right, b.right) - std::max(a.left, b.left) > slack &&
           std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > slack;
}

// A box's own texts (its title on its frame, its items) lie within its columns.
bool ownText(const Rect& text, const Rect& box) { return text.left >= box.left && text.right <= box.right; }

std::string describe(const TextBox& box)
{
    return "\"" + box.text + "\" at (" + std::to_string(box.cell.left) + ", " + std::to_string(box.cell.top) + ")-(" +
           std::to_string(box.cell.right) + ", " + std::to_string(box.cell.bottom) + ")";
}

// An inclusive rectangle of the layout as a cell, right and bottom exclusive.
Rect cellOf(const Rect& r) { return {r.left, r.top, r.right + 1, r.bottom + 1}; }

// Texts that reach into one of the boxes from outside it (a box's own texts lie inside it).
std::vector<std::string> textsReachingInto(const std::vector<TextBox>& texts, const std::map<std::string, Rect>& boxes)
{
    std::vector<std::string> faults;
    for (const TextBox& text : texts)
        for (const auto& [name, box] : boxes)
            if (overlap(text.cell, box, 2) && !ownText(text.cell, box))
                faults.push_back(describe(text) + " reaches into the " + name);
    return faults;
}

bool isNumber(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Numbers on one line that overlap their neighbours on that line.
std::vector<std::string> overlappingNumbers(const std::vector<TextBox>& texts)
{
    std::map<std::int32_t, std::vector<TextBox>> lines;
    for (const TextBox& text : texts)
        if (isNumber(text.text)) lines[text.cell.top].push_back(text);
    std::vector<std::string> faults;
    for (auto& [top, line] : lines) {
        std::sort(line.begin(), line.end(), [](const TextBox& a, const TextBox& b) { return a.cell.left < b.cell.left; });
        for (std::size_t i = 1; i < line.size(); ++i)
            if (line[i].cell.left < line[i - 1].cell.right)
                faults.push_back(describe(line[i - 1]) + " overlaps " + describe(line[i]));
    }
    return faults;
}

// Any two texts that overlap by more than the pixel by which neighbouring cells touch.
std::vector<std::string> overlappingTexts(const std::vector<TextBox>& texts)
{
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            if (overlap(texts[i].cell, texts[j].cell, 2))
                faults.push_back(describe(texts[i]) + " overlaps " + describe(texts[j]));
    return faults;
}


std::string trimmed(const std::string& t)
{
    const std::size_t first = t.find_first_not_of(' '), last = t.find_last_not_of(' ');
    return first == std::string::npos ? std::string{} : t.substr(first, last - first + 1);
}

// The labels of the error graph's axes: the error labels ("0.25"), the noise levels (the
// row of numbers with the most members) and the symbols σ and Σ; and every text that is
// not a curve's label, so that a label over a line of text shows too.
std::vector<TextBox> axisLabels(const std::vector<TextBox>& texts)
{
    std::map<std::int32_t, std::vector<TextBox>> rows;
    for (const TextBox& t : texts)
        if (isNumber(trimmed(t.text))) rows[t.cell.top].push_back(t);
    // The curves' labels share one column; the noise levels stand side by side.
    const auto columns = [](const std::vector<TextBox>& row) {
        std::set<std::int32_t> lefts;
        for (const TextBox& t : row) lefts.insert(t.cell.left);
        return lefts.size();
    };
    std::vector<TextBox> noise;
    for (const auto& [top, row] : rows)
        if (columns(row) > columns(noise)) noise = row;
    std::vector<TextBox> labels = noise;
    for (const TextBox& t : texts)
        if (!isNumber(trimmed(t.text))) labels.push_back(t);
    return labels;
}

struct Size {
    std::int32_t width, height;
};
const Size sizes[] = {{1280, 1024}, {1000, 700}, {leastClientWidth, leastClientHeight}};

class Painted {
public:
    explicit Painted(test::AppBench& bench, Size size) : bench(bench), size(size) {}

    std::vector<TextBox> paint()
    {
        Surface surface{size.width, size.height};
        QtTextEngine text;
        Canvas canvas{surface, text};
        record = {};
        canvas.record(&record);
        onPaint(bench.scripted.window(), bench.state, canvas, bench.clock, size.width, size.height);
        return textBoxes(record);
    }

    // The selectors, the faces and (when `etalons` are shown) the alphabet box of the view.
    std::map<std::string, Rect> protectedBoxes(std::uint16_t etalons) const
    {
        const AppState& s = bench.state;
        std::map<std::string, Rect> boxes = {{"series length selector", cellOf(s.rcSeriesLengthBox)},
                                             {"noise selector", cellOf(s.rcNoiseBox)},
                                             {"restart face", cellOf(s.rcRestartButton)},
                                             {"next face", cellOf(s.rcNextButton)},
                                             {"exit face", cellOf(s.rcExitButton)}};
        if (isCutOffSeriesType(s.wSeriesType)) boxes["lost data selector"] = cellOf(s.rcLostDataBox);
        if (etalons > 0) {
            // Its frame as drawn: the layout gives its columns; a box of pattern tuples below
            // it may shorten it.
            const AlphabetBoxLayout a = alphabetBoxLayout(s.rcGraph, etalons, s.dwLineHeight);
            for (const RecordedShape& shape : record.shapes)
                if (shape.kind == ShapeKind::rectangle && shape.x0 == a.ax && shape.x1 == a.ax + a.aw + 1)
                    boxes["alphabet box"] = {shape.x0, shape.y0, shape.x1, shape.y1};
            EXPECT_TRUE(boxes.contains("alphabet box"));
        }
        return boxes;
    }

private:
    test::AppBench& bench;
    Size size;
    PaintRecord record;
};

struct Routine {
    const char* name;
    std::uint16_t seriesType;
    std::uint16_t task;
};

const Routine routines[] = {
    {"fixed whole, detection", command::fixedWhole, command::detection},
    {"fixed whole, recognition", command::fixedWhole, command::recognition},
    {"unfixed whole, joint", command::unfixedWhole, command::jointDetection},
    {"unfixed whole, series processing", command::unfixedWhole, command::seriesProcessing},
    {"fixed cut-off, joint", command::fixedCutOff, command::jointDetection},
    {"unfixed cut-off, recognition", command::unfixedCutOff, command::recognition},
    {"unfixed cut-off, detection", command::unfixedCutOff, command::detection},
    {"fixed tuples, detection", command::fixedTuples, command::detection},
    {"fixed tuples, recognition", command::fixedTuples, command::recognition},
    {"unfixed tuples, recognition", command::unfixedTuples, command::recognition},
};

TEST(TextLayout, SeriesViewTextsStayInTheirPlaces)
{
    for (const Size size : sizes) {
        for (const Routine& routine : routines) {
            SCOPED_TRACE(std::string(routine.name) + " at " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            test::AppBench bench;
            bench.command(routine.seriesType);
            bench.command(routine.task);
            if (routine.seriesType == command::fixedTuples || routine.seriesType == command::unfixedTuples) {
                bench.reserve({3, 7, 5});
                bench.reserve({5, 9, 11});
                bench.composeSubset({3, 7, 5});
                commitSubsetPanel(bench.scripted.window(), bench.state);
            }
            Painted painted(bench, size);
            painted.paint();
            bench.command(command::processingNextData);
            ASSERT_EQ(bench.state.dwViewMode, 6);
            const std::vector<TextBox> texts = painted.paint();
            EXPECT_EQ(textsReachingInto(texts, painted.protectedBoxes(bench.state.wRequiredCount)),
                      std::vector<std::string>{});
            EXPECT_EQ(overlappingNumbers(texts), std::vector<std::string>{});
        }
    }
}

TEST(TextLayout, StatisticsViewLabelsDoNotOverlap)
{
    for (const Size size : sizes) {
        for (const std::int32_t handling : {dialog_id::restoringError, dialog_id::recognitionError}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + ", handling " +
                         std::to_string(handling));
            test::AppBench bench;
            bench.command(command::unfixedCutOff);
            bench.command(command::recognition);
            bench.answer({});
            bench.answer({{dialog_id::repeats, "1"}}); // the default grid, one series a point
            bench.answer({}, true, {handling});
            bench.command(command::statisticalSimulation);
            ASSERT_EQ(bench.state.wResultKind, 2);
            Painted painted(bench, size);
            const std::vector<TextBox> texts = painted.paint();
            EXPECT_EQ(overlappingTexts(axisLabels(texts)), std::vector<std::string>{});
            EXPECT_EQ(textsReachingInto(texts, painted.protectedBoxes(bench.state.wRequiredCount)),
                      std::vector<std::string>{});
        }
    }
}

} // namespace
} // namespace mirokel
