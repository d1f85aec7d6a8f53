// Text of the canvas drawn and measured with Qt's fonts. The window font is DejaVu Sans at
// 11 pixels: its 13-pixel line and about 5.6 pixels a character are the metrics the
// layout's formulas are made for. (Measured: DejaVu Sans at 12 and 13 pixels has a 14- and
// 15-pixel line and 6.0 and 6.5 pixels a character; Liberation Sans at 12 a 14-pixel line
// and an average width of 7, at 11 a 12-pixel line; DejaVu Sans Condensed at 12 a 14-pixel
// line.) A font of a given height is DejaVu Sans whose cell (ascent + descent) is at most
// that height, at its regular weight; a font with the face "Symbol" is drawn condensed and
// maps Latin letters to their Greek counterparts before drawing.
#pragma once

#include "platform/canvas.h"

#include <QFont>
#include <QString>

#include <string>

namespace mirokel {

class QtTextEngine final : public TextEngine {
public:
    static constexpr int windowFontPixels = 11;

    TextMetrics metrics(const FontSpec& font) override;
    TextSize extent(const FontSpec& font, std::string_view text) override;
    void draw(Surface& surface, const ClipRegion& clip, const TextRun& run) override;
    TextFace face(const FontSpec& font, std::string_view text) override;

    static QFont qtFont(const FontSpec& font);

    // Empty when the font system gives the window font that was asked for, with glyphs;
    // otherwise what it gave instead (a broken font cache can give another face, or one
    // that draws every character as an empty box). Needs a Gui application.
    static std::string windowFontFault();
    static QString shownText(const FontSpec& font, std::string_view text);
};

} // namespace mirokel
