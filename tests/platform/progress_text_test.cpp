// Tests of the progress dialog's text: one percentage for the text and the bar.
#include "platform/progress_text.h"

#include <gtest/gtest.h>

namespace mirokel {
namespace {

// The percentage is rounded down, so 945 of 5000 (18.9 %) shows 18 and 999 of 1000 shows 99; the
// bar reaches 100 only when done equals total, and a total of 0 counts as 100. The time left is
// elapsed × remaining / done: 12 × 4055 / 945 ≈ 51.5 shows "0:51". Minutes are not wrapped into
// hours ("60:00").
TEST(ProgressText, OnePercentageRoundedDownForTextAndBar)
{
    const struct {
        std::int64_t done, total, elapsed;
        std::int32_t percent;
        const char* text;
    } cases[] = {
        {0, 5000, 0, 0, "0 of 5000 series, 0 %\nelapsed 0:00, left about 0:00"},
        {945, 5000, 12, 18, "945 of 5000 series, 18 %\nelapsed 0:12, left about 0:51"}, // 18.9 %: not 19
        {999, 1000, 125, 99, "999 of 1000 series, 99 %\nelapsed 2:05, left about 0:00"},
        {1000, 1000, 3600, 100, "1000 of 1000 series, 100 %\nelapsed 60:00, left about 0:00"},
        {0, 0, 0, 100, "0 of 0 series, 100 %\nelapsed 0:00, left about 0:00"},
        {72500, 72500 * 2, 61, 50, "72500 of 145000 series, 50 %\nelapsed 1:01, left about 1:01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(progressPercent(c.done, c.total), c.percent) << c.done << " of " << c.total;
        EXPECT_EQ(progressText(c.done, c.total, c.elapsed), c.text);
    }
    // The planning text rounds the same way (189 of 1000 is 18) and shows no estimate of the time
    // left.
    EXPECT_EQ(planningText(189, 1000, 4), "Planning the run: 189 of 1000 series walked, 18 %\nelapsed 0:04");
}

} // namespace
} // namespace mirokel
