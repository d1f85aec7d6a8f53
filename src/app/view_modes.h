// What the main window shows: the view modes (dwViewMode) and, in the result view, the
// result kinds (wResultKind). The commands set them, the paint and the mouse handling
// dispatch on them; each is named here once.
#pragma once

#include <cstdint>

namespace mirokel {

namespace view_mode {
constexpr std::int32_t alphabet = 5;      // the alphabet panel with the selectors
constexpr std::int32_t result = 6;        // the result of the last run (see result_kind)
constexpr std::int32_t subsetPanel = 9;   // the subset selection panel
constexpr std::int32_t seriesParams = 10; // the series parameters view
} // namespace view_mode

namespace result_kind {
constexpr std::uint16_t series = 1;     // the series view of a single processing run
constexpr std::uint16_t statistics = 2; // the statistics view of a statistical simulation
} // namespace result_kind

} // namespace mirokel
