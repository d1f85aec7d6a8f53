// The allocation helper: zero-filled blocks, the failure hook and the live-block count.
#include "platform/allocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace mirokel {
namespace {

TEST(Allocation, BlocksAreZeroedAndCounted)
{
    const std::int64_t live = liveAllocations();
    auto* words = allocateArray<std::int32_t>(64);
    ASSERT_NE(words, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(words[i], 0);
    EXPECT_EQ(liveAllocations(), live + 1);
    releaseMemory(words);
    releaseMemory(nullptr);
    EXPECT_EQ(liveAllocations(), live);
}

TEST(Allocation, HookFailsExactlyTheKthAllocationOnce)
{
    failAllocationAt(3);
    void* first = allocateZeroed(8);
    void* second = allocateZeroed(8);
    void* third = allocateZeroed(8);
    void* fourth = allocateZeroed(8);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_NE(fourth, nullptr);
    for (void* block : {first, second, fourth}) releaseMemory(block);
}

TEST(Allocation, HookCanBeDisarmedAndOversizedArraysFail)
{
    failAllocationAt(1);
    failAllocationAt(0);
    void* block = allocateZeroed(8);
    EXPECT_NE(block, nullptr);
    releaseMemory(block);
    EXPECT_EQ(allocateArray<std::int64_t>(SIZE_MAX / 4), nullptr);
}

// Inside a reuse scope a large block released is handed out again for a request of about
// its size, zero-filled where asked; every request still passes the hook, the counts see
// the kept block as released, and small blocks are not kept.
TEST(Allocation, ReuseScopeHandsLargeBlocksOutAgain)
{
    const std::int64_t live = liveAllocations();
    {
        const BlockReuseScope reuse;
        auto* large = static_cast<std::uint8_t*>(allocateUninitialized(100'000));
        ASSERT_NE(large, nullptr);
        std::fill_n(large, 100'000, std::uint8_t{7});
        releaseMemory(large);
        EXPECT_EQ(liveAllocations(), live);

        failAllocationAt(1);
        EXPECT_EQ(allocateZeroed(100'000), nullptr) << "the hook fails a request a kept block could serve";
        void* smaller = allocateUninitialized(10'000);
        EXPECT_NE(smaller, large) << "a block far larger than asked is kept for a larger request";
        releaseMemory(smaller);

        auto* again = static_cast<std::uint8_t*>(allocateZeroed(90'000));
        EXPECT_EQ(again, large);
        EXPECT_TRUE(std::all_of(again, again + 90'000, [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(liveAllocations(), live + 1);
        releaseMemory(again);

        void* small = allocateUninitialized(64);
        releaseMemory(small);
        void* other = allocateUninitialized(64);
        EXPECT_EQ(liveAllocations(), live + 1);
        releaseMemory(other);
    }
    EXPECT_EQ(liveAllocations(), live);
}

// Working storage that grows from round to round (a simulation's pulse counts) must not
// stay kept once per size: what the scope keeps after a round is about that round's blocks.
TEST(Allocation, ReuseScopeKeepsAboutOneRoundWhenSizesGrow)
{
    const BlockReuseScope reuse;
    for (std::size_t round = 0; round < 40; ++round) {
        const std::size_t small = 8192 + round * 1024, large = 3 * small;
        void* first = allocateUninitialized(small);
        void* second = allocateUninitialized(large);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        releaseMemory(first);
        releaseMemory(second);
        EXPECT_GE(keptReuseBytes(), small + large) << "round " << round;
        EXPECT_LE(keptReuseBytes(), small + large + 2 * 4096) << "round " << round;
    }
}

// Storage that shrinks from round to round: a block that a whole round did not use is
// given back at its end, while one used in every round stays kept and is handed out again.
TEST(Allocation, ReuseScopeGivesBackWhatARoundDidNotUse)
{
    const BlockReuseScope reuse;
    void* steady = allocateUninitialized(20'000);
    releaseMemory(steady);
    std::size_t size = 400'000;
    for (int round = 0; round < 12; ++round, size = size * 4 / 5) {
        EXPECT_EQ(allocateUninitialized(20'000), steady) << "round " << round;
        void* shrinking = allocateUninitialized(size);
        ASSERT_NE(shrinking, nullptr);
        releaseMemory(shrinking);
        releaseMemory(steady);
        BlockReuseScope::endRound();
        // This round's blocks, the larger one at most twice its request.
        EXPECT_LE(keptReuseBytes(), 20'000 + 2 * size + 2 * 4096) << "round " << round;
    }
}

// A scope full of blocks that fit no request still keeps the blocks released now, in
// place of those kept longest, and gives everything back when it ends.
TEST(Allocation, FullReuseScopeMakesRoomForNewBlocks)
{
    {
        const BlockReuseScope reuse;
        std::vector<void*> large;
        for (int i = 0; i < 40; ++i) large.push_back(allocateUninitialized(100'000));
        for (void* block : large) releaseMemory(block);
        const std::size_t full = keptReuseBytes();
        EXPECT_GE(full, 32 * std::size_t{100'000});
        void* block = allocateUninitialized(5000);
        ASSERT_NE(block, nullptr);
        releaseMemory(block);
        EXPECT_GE(keptReuseBytes(), full - 100'000 - 4096 + 5000) << "the new block is kept, one old one given back";
        EXPECT_EQ(allocateUninitialized(5000), block) << "and it serves the next request of its size";
        releaseMemory(block);
    }
    EXPECT_EQ(keptReuseBytes(), 0u);
}

} // namespace
} // namespace mirokel
