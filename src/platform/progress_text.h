// What the progress dialog of a simulation shows: one percentage, computed once, for both
// its text and its bar, so that the two never disagree.
#pragma once

#include <cstdint>
#include <string>

namespace mirokel {

// done: 0 … total series built and processed; total: the series of the whole run.
// The share done in whole percent, rounded down: 0 … 100 (100 when there is nothing to do).
std::int32_t progressPercent(std::int64_t done, std::int64_t total);

// "1234 of 5000 series, 24 %\nelapsed 0:12, left about 0:37": the percentage of
// progressPercent, the time since the start and the time the rest takes at the same pace.
std::string progressText(std::int64_t done, std::int64_t total, std::int64_t elapsedSeconds);

// While the run is planned: "Planning the run: 1234 of 5000 series walked, 24 %\nelapsed
// 0:03", the percentage of progressPercent.
std::string planningText(std::int64_t walked, std::int64_t total, std::int64_t elapsedSeconds);

} // namespace mirokel
