// A text engine for pixel tests: the fixed metrics of the recording engine, and each run
// painted as a block of its extent in its text colour, cut to the clip region the canvas
// hands over, so that a test sees on the surface where text lands.
#pragma once

#include "platform/canvas.h"

#include <algorithm>

namespace mirokel::test {

class BlockTextEngine final : public TextEngine {
public:
    TextMetrics metrics(const FontSpec& font) override { return recorder.metrics(font); }
    TextSize extent(const FontSpec& font, std::string_view text) override
    {
        TextSize size = recorder.extent(font, text);
        if (oneWidth > 0)
            size.cx -= static_cast<std::int32_t>(std::count(text.begin(), text.end(), '1')) * (recorder.charWidth - oneWidth);
        return size;
    }
    void draw(Surface& surface, const ClipRegion& clip, const TextRun& run) override
    {
        recorder.draw(surface, clip, run);
        const TextSize size = extent(run.font, run.text);
        const Rect block{run.x, run.y, run.x + size.cx, run.y + size.cy};
        for (const Rect& area : clip.rects()) surface.fill(intersection(area, block), run.color);
    }

    RecordingTextEngine recorder; // keeps the runs drawn
    std::int32_t oneWidth = 0;    // when set, the width of a '1', narrower as in a proportional font
};

} // namespace mirokel::test
