// The allocation helper: zero-filled blocks, the failure hook and the live-block count.
#include "platform/allocation.h"

#include <gtest/gtest.h>

#include <algorithm>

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

} // namespace
} // namespace mirokel
