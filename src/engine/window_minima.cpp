// Blocks of running minima for the windows of a row of costs.
#include "engine/window_minima.h"

#include "model/wrapping.h"
#include "platform/vector_clones.h"

#include <algorithm>
#include <array>

namespace mirokel {

void WindowMinima::prepare(const std::int32_t* values, std::int32_t valuesLow, std::int32_t valuesHigh,
                           std::int32_t low, std::int32_t high, std::int32_t windowTmin, std::int32_t windowTmax,
                           std::int32_t windowCeiling)
{
    tmin = windowTmin;
    tmax = windowTmax;
    ceiling = windowCeiling;
    // Only the values some window of low … high reaches are needed.
    first = std::max(valuesLow, low - tmax);
    count = std::max(0, std::min(valuesHigh, high - tmin) - first + 1);
    const std::int32_t width = tmax - tmin + 1;
    lastBlock = count == 0 ? 0 : (count - 1) / width * width;
    const std::int32_t* from = values + first;
    std::int32_t start = 0;
    for (; start + 2 * width <= count; start += 2 * width) twoBlocks(from, start, width);
    for (; start < count; start += width) oneBlock(from, start, std::min(width, count - start));
}

// The running minima of a block forwards and backwards, as two independent chains.
void WindowMinima::oneBlock(const std::int32_t* from, std::int32_t start, std::int32_t length)
{
    std::int32_t forwards = ceiling;
    std::int32_t backwards = ceiling;
    const std::int32_t last = start + length - 1;
    for (std::int32_t i = 0; i < length; ++i) {
        prefix[start + i] = forwards = std::min(forwards, from[start + i]);
        suffix[last - i] = backwards = std::min(backwards, from[last - i]);
    }
}

// Two whole neighbouring blocks at once: four independent chains.
void WindowMinima::twoBlocks(const std::int32_t* from, std::int32_t start, std::int32_t width)
{
    std::int32_t forwards = ceiling, backwards = ceiling;
    std::int32_t nextForwards = ceiling, nextBackwards = ceiling;
    const std::int32_t next = start + width;
    const std::int32_t last = next - 1;
    const std::int32_t nextLast = next + width - 1;
    for (std::int32_t i = 0; i < width; ++i) {
        prefix[start + i] = forwards = std::min(forwards, from[start + i]);
        suffix[last - i] = backwards = std::min(backwards, from[last - i]);
        prefix[next + i] = nextForwards = std::min(nextForwards, from[next + i]);
        suffix[nextLast - i] = nextBackwards = std::min(nextBackwards, from[nextLast - i]);
    }
}

// The positions split into segments where each window is found the same way, so that
// each segment is one plain loop.
MIROKEL_VECTOR_CLONES
void WindowMinima::addTo(const std::int32_t* costs, std::int32_t* row, std::int32_t low, std::int32_t high) const
{
    auto fill = [&](std::int32_t from, std::int32_t to, auto minimum) {
        for (std::int32_t m = from; m <= to; ++m) row[m] = wrapAdd(minimum(m), costs[m]);
    };
    const std::int32_t reach = tmin + first;  // window end relative to first: m − reach
    const std::int32_t start = tmax + first;  // window start relative to first: m − start
    std::array<std::int32_t, 6> bounds{
        reach,                      // from here the window ends at a value
        start,                      // from here it starts at one
        start + lastBlock,          // from here it starts in the last block
        start + count,              // from here it holds none
        reach + count,              // from here its end is cut to the last value
        high + 1,
    };
    std::sort(bounds.begin(), bounds.end());
    const std::int32_t lastValue = count - 1;
    std::int32_t from = low;
    for (const std::int32_t bound : bounds) {
        const std::int32_t to = std::min(bound, high + 1) - 1;
        if (from > to) continue;
        const std::int32_t a = from - start;
        const std::int32_t b = from - reach;
        const bool endCut = b > lastValue;
        if (count == 0 || b < 0 || a >= count)
            fill(from, to, [&](std::int32_t) { return ceiling; });
        else if (a < 0 && !endCut)
            fill(from, to, [&](std::int32_t m) { return prefix[m - reach]; });
        else if (a < 0)
            fill(from, to, [&](std::int32_t) { return prefix[lastValue]; });
        else if (a >= lastBlock)
            fill(from, to, [&](std::int32_t m) { return suffix[m - start]; });
        else if (!endCut)
            fill(from, to, [&](std::int32_t m) { return std::min(suffix[m - start], prefix[m - reach]); });
        else
            fill(from, to, [&](std::int32_t m) { return std::min(suffix[m - start], prefix[lastValue]); });
        from = to + 1;
    }
}

} // namespace mirokel
