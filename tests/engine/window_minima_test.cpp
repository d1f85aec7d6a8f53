// Window minima by blocks against a scan of every window, over random rows, ranges and
// window widths (one position wide, wider than the row, and everything between): the
// minima of a known pulse count, and the first minimum with its position of an unknown one.
#include "engine/first_min_window.h"
#include "engine/window_minima.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace mirokel {
namespace {

std::int32_t scannedMinimum(const std::vector<std::int32_t>& values, std::int32_t valuesLow, std::int32_t valuesHigh,
                            std::int32_t m, std::int32_t tmin, std::int32_t tmax, std::int32_t ceiling)
{
    std::int32_t best = ceiling;
    for (std::int32_t q = std::max(m - tmax, valuesLow); q <= std::min(m - tmin, valuesHigh); ++q)
        best = std::min(best, values[static_cast<std::size_t>(q)]);
    return best;
}

TEST(WindowMinima, EveryWindowEqualsItsScan)
{
    std::mt19937 random(20261211);
    constexpr std::int32_t size = 400;
    std::vector<std::int32_t> values(size), prefix(size), suffix(size), costs(size), row(size);
    for (int trial = 0; trial < 3000; ++trial) {
        // Few distinct values, so that ties and the ceiling are common.
        std::uniform_int_distribution<std::int32_t> value(-5, 12);
        for (std::int32_t& v : values) v = value(random);
        auto pick = [&](std::int32_t lo, std::int32_t hi) {
            return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
        };
        const std::int32_t tmin = pick(1, 60);
        const std::int32_t tmax = tmin + (trial % 3 == 0 ? 0 : pick(0, 120));
        const std::int32_t valuesLow = pick(0, size - 1);
        const std::int32_t valuesHigh = pick(valuesLow - 3, size - 1); // sometimes empty
        const std::int32_t low = pick(0, size - 1);
        const std::int32_t high = pick(low, size - 1);
        const std::int32_t ceiling = pick(0, 10);
        for (std::int32_t& cost : costs) cost = pick(-3, 3);
        WindowMinima minima(prefix.data(), suffix.data());
        // The values and the row are held from their first position on.
        minima.prepare(values.data() + valuesLow, valuesLow, valuesHigh, low, high, tmin, tmax, ceiling);
        minima.addTo(costs.data(), row.data() + low, low, high);
        for (std::int32_t m = low; m <= high; ++m)
            ASSERT_EQ(row[static_cast<std::size_t>(m)] - costs[static_cast<std::size_t>(m)],
                      scannedMinimum(values, valuesLow, valuesHigh, m, tmin, tmax, ceiling))
                << "trial " << trial << " m " << m << " tmin " << tmin << " tmax " << tmax << " values " << valuesLow
                << "…" << valuesHigh << " range " << low << "…" << high;
    }
}

// The sliding window of the unknown-count passes: positions pushed one after the other
// from any start, the low edge one window behind the last push (or not yet reached), and
// the first position of the minimum among ties.
TEST(FirstMinWindow, EveryWindowHasTheFirstMinimumOfItsScan)
{
    std::mt19937 random(1211);
    constexpr std::int32_t size = 600;
    std::vector<std::int32_t> values(size), positions(size), storage(size);
    auto pick = [&](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
    };
    for (int trial = 0; trial < 2000; ++trial) {
        for (std::int32_t& v : values) v = pick(-4, 4);
        const std::int32_t tmin = pick(1, 30);
        const std::int32_t tmax = tmin + (trial % 4 == 0 ? 0 : pick(0, 200));
        FirstMinWindow window(positions.data(), storage.data(), tmax - tmin + 1);
        window.clear();
        const std::int32_t start = pick(0, 50);
        std::int32_t nextPush = start;
        for (std::int32_t m = start + tmin; m < size; m += pick(1, 3)) {
            for (; nextPush <= m - tmin; ++nextPush) window.push(nextPush, values[static_cast<std::size_t>(nextPush)]);
            window.dropBelow(m - tmax);
            std::int32_t best = INT32_MAX, at = -1;
            for (std::int32_t q = std::max(m - tmax, start); q <= m - tmin; ++q) {
                if (values[static_cast<std::size_t>(q)] < best) {
                    best = values[static_cast<std::size_t>(q)];
                    at = q;
                }
            }
            std::int32_t lowered = INT32_MAX, position = -1;
            window.lower(lowered, position);
            ASSERT_EQ(lowered, best) << "trial " << trial << " m " << m;
            ASSERT_EQ(position, at) << "trial " << trial << " m " << m;
            std::int32_t kept = best, keptPosition = -1; // an equal value does not lower
            window.lower(kept, keptPosition);
            ASSERT_EQ(keptPosition, -1);
        }
    }
}

} // namespace
} // namespace mirokel
