// What a click does, for the window's tooltips over its faces and its value selectors.
#pragma once

#include "app/app_state.h"

#include <cstdint>
#include <string>

namespace mirokel {

// The tooltip at (x, y) of the client area as the last paint laid it out: the face shown
// there in the view mode, or the choice of a selector; empty elsewhere.
std::string tooltipAt(const AppState& state, std::int32_t x, std::int32_t y);

} // namespace mirokel
