// The geometry of the main window: button column, alphabet grid and selector boxes.
#include "ui/layout.h"

namespace mirokel {

namespace {

constexpr std::int32_t margin = 10;          // space around and between cells and boxes
constexpr std::int32_t buttonRowStep = 42;   // from one face's top to the next one's
constexpr std::int32_t buttonColumnLeft = 154; // left edge of the faces, from the right
constexpr std::int32_t buttonColumnRight = 11;
constexpr std::int32_t selectorLines = 6;    // height of a selector box, lines

Rect faceRowAt(std::int32_t clientWidth, std::int32_t top)
{
    // The face spans clientWidth − 154 to clientWidth − 11 inclusive, 144 pixels, and 32 rows from
    // top to top + 31.
    return {clientWidth - buttonColumnLeft, top, clientWidth - buttonColumnRight, top + buttonFaceHeight - 1};
}

} // namespace

AlphabetGridShape alphabetGridShape(std::uint16_t etalonCount)
{
    std::int32_t i = 1;
    while (i * (i + 1) < etalonCount) ++i;
    return {i + 1, i};
}

bool hasSelectFace(std::uint16_t processingMode)
{
    return processingMode != processing_mode::detection && !isTupleMode(processingMode);
}

void layOutButtonColumn(AppState& s, std::int32_t clientWidth, std::int32_t clientHeight)
{
    // At a client height of 420: Exit at 378, Next at 336, the select face at 294 and Restart at
    // 252; without a select face Restart takes 294.
    const std::int32_t bottomRow = clientHeight - margin - buttonFaceHeight; // B − 42
    s.rcExitButton = faceRowAt(clientWidth, bottomRow);
    s.rcNextButton = faceRowAt(clientWidth, bottomRow - buttonRowStep);
    std::int32_t restartTop = bottomRow - 2 * buttonRowStep;
    if (hasSelectFace(s.wProcessingMode)) {
        // Both faces share one rectangle; which one is shown is decided elsewhere.
        s.rcSelectAllButton = s.rcUnselectAllButton = faceRowAt(clientWidth, restartTop);
        restartTop -= buttonRowStep;
    }
    s.rcRestartButton = faceRowAt(clientWidth, restartTop);
    // Always the third row from the bottom, whatever the mode, so the column's bottom is that
    // row's bottom edge and its top lies one step above Restart.
    const Rect selectRow = faceRowAt(clientWidth, bottomRow - 2 * buttonRowStep);
    s.rcButtonColumn = {selectRow.left, restartTop - buttonRowStep, selectRow.right, selectRow.bottom};
}

void layOutAlphabetGrid(AppState& s, std::int32_t clientWidth, std::int32_t clientHeight)
{
    const AlphabetGridShape grid = alphabetGridShape(s.wAlphabetSize);
    const std::int32_t availableWidth = clientWidth - 173;  // x = 10 … R − 164
    const std::int32_t availableHeight = clientHeight - 19; // y = 10 … B − 10
    // Integer division truncates: width 798 with 20 etalons gives (625 − 60) / 5 = 113, and height
    // 420 gives (401 − 50) / 4 = 87.
    s.wCellWidth = static_cast<std::uint16_t>((availableWidth - margin * (grid.columns + 1)) / grid.columns);
    s.wCellHeight = static_cast<std::uint16_t>((availableHeight - margin * (grid.rows + 1)) / grid.rows);
    s.wCellInnerWidth = static_cast<std::uint16_t>(s.wCellWidth - margin);
    s.wCellInnerHeight = static_cast<std::uint16_t>(s.wCellHeight - margin);

    // The sizes are read back unsigned, so an unsettled (negative) size gives a huge area.
    const std::int32_t cellWidth = s.wCellWidth;
    const std::int32_t cellHeight = s.wCellHeight;
    const std::int32_t gridWidth = cellWidth * grid.columns + margin * (grid.columns + 1);
    const std::int32_t gridHeight = cellHeight * grid.rows + margin * (grid.rows + 1);
    // With cells of 113 the grid is 625 wide, so rcGraph runs from 10 to 634 and the selector
    // boxes start at 644.
    s.rcGraph = {margin, margin, margin + gridWidth - 1, margin + gridHeight - 1};

    // Bounded by the cell array as well, so an alphabet size larger than the array fills only the
    // cells it has.
    for (std::int32_t i = 0; i < s.wAlphabetSize && i < static_cast<std::int32_t>(s.arcAlphabetCells.size()); ++i) {
        // Cells fill row by row from 20, one margin inside rcGraph: with 5 columns, cell 7 is
        // column 2 of row 1.
        const std::int32_t left = 2 * margin + (i % grid.columns) * (cellWidth + margin);
        const std::int32_t top = 2 * margin + (i / grid.columns) * (cellHeight + margin);
        s.arcAlphabetCells[i] = {left, top, left + cellWidth - 1, top + cellHeight - 1};
    }
}

void layOutSelectorBoxes(AppState& s, std::int32_t clientWidth, bool withLostData)
{
    const std::int32_t left = s.rcGraph.right + margin;
    const std::int32_t right = clientWidth - margin;
    // With a 12-pixel line each box is 72 pixels high and the next starts 12 pixels below it.
    const std::int32_t height = selectorLines * s.dwLineHeight;
    s.rcSeriesLengthBox = {left, s.rcGraph.top, right, s.rcGraph.top + height};
    const std::int32_t noiseTop = s.rcSeriesLengthBox.bottom + s.dwLineHeight;
    s.rcNoiseBox = {left, noiseTop, right, noiseTop + height};
    if (!withLostData) return;
    const std::int32_t lostDataTop = s.rcNoiseBox.bottom + s.dwLineHeight;
    s.rcLostDataBox = {left, lostDataTop, right, lostDataTop + height};
}

} // namespace mirokel
