// The chains an unknown-count search offers to a chains record: a record of one pretender
// keeps the chain that pretender 0 of a larger record gets, over ends of few distinct
// measures (ties inside and across the intervals of the last-pulse set), with and without
// a pretender held from an earlier offer.
#include "engine/unknown_count_arrays.h"

#include "engine/search_costs.h"
#include "platform/scripted/scripted_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace mirokel {
namespace {

// Pretender 0 of the record: measure, size and rows, or nothing when it holds none.
std::vector<std::int32_t> pretender0(const ChainsHeader& h)
{
    if (h.wPretenders == 0) return {};
    const std::int32_t size = h.lpChainSizes[0];
    std::vector<std::int32_t> p{h.distance[0], size};
    for (std::int16_t** row : {h.pulsesList, h.lpChainPositions, h.lpChainCutStart, h.lpChainCutEnd})
        p.insert(p.end(), row[0], row[0] + size);
    return p;
}

TEST(UnknownCountOffer, OnePretenderKeepsPretender0OfTen)
{
    constexpr std::int32_t size = 300;
    constexpr std::uint16_t pulses = 12;
    ScriptedWindow scripted;
    Window& window = scripted.window();
    WorkBlock block;
    UnknownCountArrays::reserve(block, size);
    MatchTable::reserve(block, 1, size);
    ChainBuffer::reserve(block, pulses);
    ASSERT_TRUE(block.allocate());
    UnknownCountArrays arrays{};
    arrays.prepare(block, size);
    MatchTable matches;
    matches.prepare(block, 1, size);
    ChainBuffer chain{};
    chain.prepare(block, pulses);
    for (std::int32_t m = 0; m < size; ++m) {
        matches.row(0).costs[m] = 0;
        matches.row(0).slots[m] = static_cast<std::int16_t>(m % 20);
        matches.row(0).cutStarts[m] = static_cast<std::int16_t>(m % 3);
        matches.row(0).cutEnds[m] = static_cast<std::int16_t>(19 - m % 5);
    }
    ChainsHeader* ten = getChainsHeader(window, 10, pulses, nullptr);
    ChainsHeader* one = getChainsHeader(window, 1, pulses, nullptr);
    PositionSet* plus = resetSet(nullptr, 16);
    ASSERT_TRUE(ten != nullptr && one != nullptr && plus != nullptr);

    std::mt19937 random(20261219);
    auto pick = [&](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
    };
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        resetSet(plus, 16);
        for (std::int32_t from = pick(0, 40); from < size;) {
            const std::int32_t to = std::min(size - 1, from + pick(0, 30));
            addInterval(plus, static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to));
            from = to + pick(2, 40);
        }
        for (std::int32_t m = 0; m < size; ++m) {
            arrays.accumulated[m] = trial % 4 == 0 ? unreachedCost : pick(-3, 3);
            arrays.predecessor[m] = m > 0 && pick(0, 2) != 0 ? pick(std::max(0, m - 60), m - 1) : firstPulseOnly;
        }
        // Half the trials offer to a record that holds a pretender already.
        const std::int32_t heldMeasure = pick(-4, 3);
        for (ChainsHeader* h : {ten, one}) {
            startChainsRun(*h, 0, 0, pulses);
            const std::int16_t held[] = {7};
            if (trial % 2 == 1) insertPretender(*h, heldMeasure, {held, held, held, held, 1});
        }
        offerUnknownCountChains(*ten, *plus, matches, 0, arrays, chain);
        offerUnknownCountChains(*one, *plus, matches, 0, arrays, chain);
        EXPECT_EQ(pretender0(*one), pretender0(*ten));
    }
    freeSet(plus);
    freeChainsHeader(window, ten);
    freeChainsHeader(window, one);
}

} // namespace
} // namespace mirokel
