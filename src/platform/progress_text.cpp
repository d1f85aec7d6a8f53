// The progress dialog's text and percentage.
#include "platform/progress_text.h"

#include "platform/window.h"

#include <algorithm>

namespace mirokel {

namespace {

// Minutes and seconds, with minutes not wrapped into hours: 754 seconds gives "12:34", 3725 gives
// "62:05".
std::string duration(std::int64_t seconds)
{
    return formatText("%lld:%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
}

} // namespace

std::int32_t progressPercent(std::int64_t done, std::int64_t total)
{
    // An empty run counts as finished, and this also keeps the division below from dividing by
    // zero.
    if (total <= 0) return 100;
    // The clamp keeps the result within 0 … 100 even when `done` runs past `total`; 1234 of 5000
    // gives 123400 / 5000 = 24.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(done, 0, total) * 100 / total);
}

std::string progressText(std::int64_t done, std::int64_t total, std::int64_t elapsedSeconds)
{
    // The rest takes the pace so far: 12 seconds for 1234 of 5000 gives 12 × 3766 / 1234 = 36.
    // With nothing done yet there is no pace, so it shows 0.
    const std::int64_t left = done > 0 ? elapsedSeconds * std::max<std::int64_t>(total - done, 0) / done : 0;
    return formatText("%lld of %lld series, %d %%\n", static_cast<long long>(done), static_cast<long long>(total),
                      progressPercent(done, total)) +
           "elapsed " + duration(elapsedSeconds) + ", left about " + duration(left);
}

std::string planningText(std::int64_t walked, std::int64_t total, std::int64_t elapsedSeconds)
{
    // While planning there is no pace of series yet, so no time left is shown.
    return formatText("Planning the run: %lld of %lld series walked, %d %%\n", static_cast<long long>(walked),
                      static_cast<long long>(total), progressPercent(walked, total)) +
           "elapsed " + duration(elapsedSeconds);
}

} // namespace mirokel
