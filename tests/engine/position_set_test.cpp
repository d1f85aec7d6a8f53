// Position sets: the interval operations on worked examples, refusals that must leave a set
// unchanged, the set-to-set operations, reuse of storage, iteration order, unsigned 16-bit
// bounds, and a randomized comparison with a plain set of positions.
#include "engine/position_set.h"

#include "platform/allocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirokel {
namespace {

using Intervals = std::vector<std::pair<int, int>>;

// Reads only the first `count` slots, in stored order. Stale bounds left past the count, such as
// those after a clip, never appear here, so each comparison checks the exact list of intervals in
// use, touching ones included.
Intervals intervalsOf(const PositionSet& s)
{
    Intervals result;
    for (std::uint16_t i = 0; i < s.count; ++i) result.emplace_back(s.starts[i], s.ends[i]);
    return result;
}

// Expands every interval into single positions. Touching intervals such as [10, 19] and [20, 30]
// therefore give the same result as [10, 30], which lets the property test compare meaning rather
// than layout.
std::set<int> positionsOf(const PositionSet& s)
{
    std::set<int> result;
    forEachPosition(s, [&](std::int32_t m) { result.insert(m); });
    return result;
}

// Intervals in use are closed, sorted and share no position (touching is allowed).
::testing::AssertionResult isSortedAndDisjoint(const PositionSet& s)
{
    // Checked before the loop so that an inconsistent count never makes the loop read past the
    // slots.
    if (s.count > s.capacity)
        return ::testing::AssertionFailure() << s.count << " intervals in " << s.capacity << " slots";
    for (std::uint16_t i = 0; i < s.count; ++i) {
        if (s.starts[i] > s.ends[i])
            return ::testing::AssertionFailure() << "interval " << i << " is [" << s.starts[i] << ", " << s.ends[i]
                                                 << "]";
        // The strict `>=` lets touching intervals such as [10, 20] and [21, 30] pass. Two
        // intervals that share position 20 fail, and so does any pair out of order.
        if (i > 0 && s.ends[i - 1] >= s.starts[i])
            return ::testing::AssertionFailure() << "intervals " << i - 1 << " and " << i << " overlap or are unsorted";
    }
    return ::testing::AssertionSuccess();
}

// Every set created through `make` or `keep` is freed when the test ends. The live allocation
// count must then equal its value at construction, so a leak in any position-set function fails
// the test that caused it.
class PositionSetTest : public ::testing::Test {
protected:
    // Runs after the test body, so the allocation check also covers sets made late in a test and
    // any storage grown by `copySet` or `resetSet`.
    ~PositionSetTest() override
    {
        for (PositionSet* s : owned) freeSet(s);
        EXPECT_EQ(liveAllocations(), liveBefore);
    }

    // A set of `capacity` slots holding `intervals` (each must be accepted).
    PositionSet* make(std::uint16_t capacity, const Intervals& intervals = {})
    {
        PositionSet* s = keep(resetSet(nullptr, capacity));
        EXPECT_NE(s, nullptr);
        // Each interval must be accepted on its own. Given lists therefore fit their capacity
        // exactly; for example, capacity 2 takes {{10, 20}, {30, 40}} with no slot to spare.
        for (const auto& [lo, hi] : intervals)
            EXPECT_EQ(addInterval(s, static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>(hi)), 1)
                << "building [" << lo << ", " << hi << "]";
        // The stored intervals must equal the given list. Lists must be sorted and disjoint, and
        // touching pairs like {3, 4} and {5, 9} stay two intervals.
        EXPECT_EQ(intervalsOf(*s), intervals);
        return s;
    }

    PositionSet* keep(PositionSet* s)
    {
        if (s != nullptr) owned.push_back(s);
        return s;
    }

    // Initialised when the fixture is constructed, before any `make` call, so only allocations
    // made during the test count against the destructor's check.
    const std::int64_t liveBefore = liveAllocations();
    std::vector<PositionSet*> owned;
};

enum class Operation { add, subtract, clip };

// Used only to label failure messages.
const char* nameOf(Operation op)
{
    switch (op) {
    case Operation::add: return "add";
    case Operation::subtract: return "subtract";
    case Operation::clip: return "clip";
    }
    return "?";
}

// Sends one operation to its position-set function and passes its 1 or 0 back unchanged. The -1 is
// reached only for a value outside the enum.
std::int32_t apply(Operation op, PositionSet* s, std::uint16_t lo, std::uint16_t hi)
{
    switch (op) {
    case Operation::add: return addInterval(s, lo, hi);
    case Operation::subtract: return subtractInterval(s, lo, hi);
    case Operation::clip: return clipToInterval(s, lo, hi);
    }
    return -1;
}

TEST_F(PositionSetTest, IntervalOperationsOnExamples)
{
    // `result` is the expected return: 1 when the operation is accepted and 0 when it is refused.
    // `after` is the exact interval list expected afterwards.
    struct Case {
        const char* description;
        std::uint16_t capacity;
        Intervals before;
        Operation op;
        int lo, hi;
        std::int32_t result;
        Intervals after;
    };
    const Case cases[] = {
        {"add overlapping the first interval from below", 4, {{10, 20}, {30, 40}}, Operation::add, 5, 12, 1,
         {{5, 20}, {30, 40}}},
        {"add sharing the end position", 4, {{10, 20}, {30, 40}}, Operation::add, 20, 25, 1, {{10, 25}, {30, 40}}},
        {"add touching the last interval stays separate", 4, {{10, 20}, {30, 40}}, Operation::add, 41, 45, 1,
         {{10, 20}, {30, 40}, {41, 45}}},
        {"add touching the first interval from below stays separate", 4, {{10, 20}}, Operation::add, 5, 9, 1,
         {{5, 9}, {10, 20}}},
        {"add filling a gap exactly is an insertion", 4, {{10, 20}, {30, 40}}, Operation::add, 21, 29, 1,
         {{10, 20}, {21, 29}, {30, 40}}},
        {"add needing a slot in a full set is refused", 2, {{10, 20}, {30, 40}}, Operation::add, 21, 29, 0,
         {{10, 20}, {30, 40}}},
        {"add merging in a full set needs no slot", 2, {{10, 20}, {30, 40}}, Operation::add, 15, 35, 1, {{10, 40}}},
        {"add swallowing two intervals", 4, {{6, 12}, {18, 24}, {31, 32}}, Operation::add, 1, 21, 1,
         {{1, 24}, {31, 32}}},
        {"add inside an interval changes nothing", 2, {{10, 20}}, Operation::add, 12, 14, 1, {{10, 20}}},
        {"add with lo > hi is refused", 4, {{10, 20}}, Operation::add, 30, 25, 0, {{10, 20}}},
        {"add a single position to an empty set", 1, {}, Operation::add, 7, 7, 1, {{7, 7}}},

        {"subtract the tail of an interval", 2, {{23, 32}}, Operation::subtract, 32, 53, 1, {{23, 31}}},
        {"subtract the head of an interval in a full set", 1, {{10, 20}}, Operation::subtract, 5, 12, 1,
         {{13, 20}}},
        {"subtract splitting with a free slot", 3, {{10, 20}}, Operation::subtract, 12, 15, 1, {{10, 11}, {16, 20}}},
        {"subtract splitting in a full set is refused", 2, {{10, 20}, {30, 40}}, Operation::subtract, 12, 15, 0,
         {{10, 20}, {30, 40}}},
        {"subtract across several intervals keeps head and tail", 3, {{10, 20}, {30, 40}, {50, 60}},
         Operation::subtract, 15, 55, 1, {{10, 14}, {56, 60}}},
        {"subtract exactly one interval removes it", 3, {{10, 20}, {30, 40}, {50, 60}}, Operation::subtract, 30, 40,
         1, {{10, 20}, {50, 60}}},
        {"subtract in a gap changes nothing", 2, {{10, 20}, {30, 40}}, Operation::subtract, 21, 29, 1,
         {{10, 20}, {30, 40}}},
        {"subtract everything", 3, {{10, 20}, {30, 40}}, Operation::subtract, 0, 100, 1, {}},
        {"subtract with lo > hi is refused", 2, {{10, 20}}, Operation::subtract, 15, 12, 0, {{10, 20}}},

        {"clip keeps a single position and a whole interval", 3, {{9, 14}, {40, 55}, {57, 59}}, Operation::clip, 55,
         61, 1, {{55, 55}, {57, 59}}},
        {"clip cuts intervals on both sides", 3, {{9, 14}, {40, 55}, {57, 59}}, Operation::clip, 12, 58, 1,
         {{12, 14}, {40, 55}, {57, 58}}},
        {"clip to a gap empties the set", 3, {{9, 14}, {40, 55}}, Operation::clip, 20, 30, 1, {}},
        {"clip with lo > hi is refused", 3, {{9, 14}, {40, 55}}, Operation::clip, 50, 10, 0, {{9, 14}, {40, 55}}},

        // Bounds compared as signed 16-bit values would sort 40000 and above before 100.
        {"add above 32767 sorts after small positions", 3, {{100, 200}}, Operation::add, 40000, 65535, 1,
         {{100, 200}, {40000, 65535}}},
        {"add between small and large positions", 3, {{100, 200}, {40000, 65535}}, Operation::add, 30000, 39999, 1,
         {{100, 200}, {30000, 39999}, {40000, 65535}}},
        {"subtract the top position 65535", 2, {{40000, 65535}}, Operation::subtract, 65535, 65535, 1,
         {{40000, 65534}}},
        {"subtract position 0", 2, {{0, 5}}, Operation::subtract, 0, 0, 1, {{1, 5}}},
        {"subtract from 32767 up", 2, {{100, 65535}}, Operation::subtract, 32767, 65535, 1, {{100, 32766}}},
        {"clip to the upper half", 3, {{100, 200}, {30000, 50000}}, Operation::clip, 32768, 65535, 1,
         {{32768, 50000}}},
    };
    // Each case builds a fresh set, so no case depends on another. The fixture frees all of them
    // at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        PositionSet* s = make(c.capacity, c.before);
        EXPECT_EQ(apply(c.op, s, static_cast<std::uint16_t>(c.lo), static_cast<std::uint16_t>(c.hi)), c.result)
            << nameOf(c.op) << " [" << c.lo << ", " << c.hi << "]";
        EXPECT_EQ(intervalsOf(*s), c.after);
        // Neither a refusal nor an operation that empties the set may change the capacity.
        EXPECT_EQ(s->capacity, c.capacity);
        EXPECT_TRUE(isSortedAndDisjoint(*s));
    }
}

// Each operation on a null set returns 0. The valid `s` makes sure the set-to-set calls are
// refused because of the null destination, not because of the source. `freeSet(nullptr)` only has
// to return.
TEST_F(PositionSetTest, NullSetIsRefusedEverywhere)
{
    PositionSet* s = make(2, {{1, 2}});
    EXPECT_EQ(addInterval(nullptr, 1, 2), 0);
    EXPECT_EQ(subtractInterval(nullptr, 1, 2), 0);
    EXPECT_EQ(clipToInterval(nullptr, 1, 2), 0);
    EXPECT_EQ(uniteSets(nullptr, s), 0);
    EXPECT_EQ(subtractSet(nullptr, s), 0);
    EXPECT_EQ(intersectSets(nullptr, s), 0);
    freeSet(nullptr);
}

// [18, 32] bridges [10, 20] and [30, 40] into [10, 40]. [41, 50] touches that interval but stays
// separate. [0, 4] and [100, 120] are inserted, giving five of the six slots.
TEST_F(PositionSetTest, UniteSetsAddsEveryIntervalInOrder)
{
    PositionSet* s = make(6, {{10, 20}, {30, 40}, {60, 70}});
    const PositionSet* other = make(4, {{0, 4}, {18, 32}, {41, 50}, {100, 120}});
    EXPECT_EQ(uniteSets(s, other), 1);
    EXPECT_EQ(intervalsOf(*s), (Intervals{{0, 4}, {10, 40}, {41, 50}, {60, 70}, {100, 120}}));
    EXPECT_EQ(intervalsOf(*other), (Intervals{{0, 4}, {18, 32}, {41, 50}, {100, 120}})) << "other unchanged";
}

// Each interval of the other set is added on its own: one that needs a slot of a full set
// is refused, later ones that merge still go in.
TEST_F(PositionSetTest, UniteSetsIntoAFullSetAddsWhatFits)
{
    // [0, 4] needs a third slot and is refused, yet the call continues. [15, 25] extends [10, 20]
    // to [10, 25] and [38, 45] extends [30, 40] to [30, 45]. The overall result is 0 because one
    // addition was refused.
    PositionSet* s = make(2, {{10, 20}, {30, 40}});
    const PositionSet* other = make(3, {{0, 4}, {15, 25}, {38, 45}});
    EXPECT_EQ(uniteSets(s, other), 0);
    EXPECT_EQ(intervalsOf(*s), (Intervals{{10, 25}, {30, 45}}));
}

TEST_F(PositionSetTest, SubtractSetRemovesEveryIntervalInOrder)
{
    // [10, 20] splits [0, 50] into [0, 9] and [21, 50], using a third slot. [45, 65] trims that to
    // [21, 44] and cuts [60, 80] to [66, 80]. [80, 90] then removes 80, leaving [66, 79].
    PositionSet* s = make(4, {{0, 50}, {60, 80}});
    const PositionSet* other = make(3, {{10, 20}, {45, 65}, {80, 90}});
    EXPECT_EQ(subtractSet(s, other), 1);
    EXPECT_EQ(intervalsOf(*s), (Intervals{{0, 9}, {21, 44}, {66, 79}}));
}

TEST_F(PositionSetTest, IntersectSetsKeepsThePositionsInBoth)
{
    // Traced pairwise: [0, 10] ∩ [5, 25] = [5, 10], [20, 30] ∩ [5, 25] = [20, 25], [40, 50] ∩ [45,
    // 60] = [45, 50]. [70, 80] overlaps nothing in `s`.
    PositionSet* s = make(4, {{0, 10}, {20, 30}, {40, 50}});
    const PositionSet* other = make(3, {{5, 25}, {45, 60}, {70, 80}});
    EXPECT_EQ(intersectSets(s, other), 1);
    EXPECT_EQ(intervalsOf(*s), (Intervals{{5, 10}, {20, 25}, {45, 50}}));

    // Intersecting with an empty set succeeds and leaves no interval.
    const PositionSet* empty = make(2);
    EXPECT_EQ(intersectSets(s, empty), 1);
    EXPECT_EQ(s->count, 0);
}

// Pieces cut from one interval by two touching intervals of the other set stay separate.
TEST_F(PositionSetTest, IntersectSetsWithTouchingIntervalsKeepsThemSeparate)
{
    // Capacity 3 leaves room for the two pieces. The test checks that they are not joined into
    // [10, 30].
    PositionSet* s = make(3, {{0, 100}});
    const PositionSet* other = make(2, {{10, 19}, {20, 30}});
    EXPECT_EQ(intersectSets(s, other), 1);
    EXPECT_EQ(intervalsOf(*s), (Intervals{{10, 19}, {20, 30}}));
}

// The gaps of a set within a range are every position of the range outside the set, in
// longest ranges and ascending order; touching intervals leave no gap between them.
TEST_F(PositionSetTest, GapsAreTheRangeOutsideTheSet)
{
    // [3, 4] and [5, 9] touch, so no gap lies between them. In the case 11…25, position 11 is a
    // gap, 12 is in the set, 13…19 is a gap and 20…25 is in the set. A range with from > to, such
    // as 5…4, yields no gap.
    const PositionSet* set = make(5, {{3, 4}, {5, 9}, {12, 12}, {20, 30}});
    const struct {
        int from, to;
        Intervals gaps;
    } cases[] = {
        {0, 40, {{0, 2}, {10, 11}, {13, 19}, {31, 40}}},
        {3, 30, {{10, 11}, {13, 19}}},
        {6, 12, {{10, 11}}},
        {11, 25, {{11, 11}, {13, 19}}},
        {21, 25, {}},
        {31, 31, {{31, 31}}},
        {5, 4, {}},
    };
    for (const auto& c : cases) {
        Intervals gaps;
        forEachGap(*set, c.from, c.to, [&](std::int32_t first, std::int32_t last) { gaps.emplace_back(first, last); });
        EXPECT_EQ(gaps, c.gaps) << c.from << " … " << c.to;
    }
}

TEST_F(PositionSetTest, CopySetGivesTheSourceIntervals)
{
    const PositionSet* source = make(5, {{3, 4}, {10, 20}});

    // A null destination makes `copySet` return a new set with the source's capacity. `keep` hands
    // it to the fixture to be freed.
    PositionSet* fresh = keep(copySet(nullptr, source));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->capacity, 5);
    EXPECT_EQ(intervalsOf(*fresh), (Intervals{{3, 4}, {10, 20}}));
    EXPECT_NE(fresh->starts, source->starts) << "own storage";

    // A destination with more slots than the source keeps its storage pointer and its capacity of
    // 8. Only its intervals are replaced.
    PositionSet* larger = make(8, {{100, 200}, {300, 400}, {500, 600}});
    const std::uint16_t* storage = larger->starts;
    EXPECT_EQ(copySet(larger, source), larger);
    EXPECT_EQ(larger->capacity, 8) << "a larger destination keeps its capacity";
    EXPECT_EQ(larger->starts, storage);
    EXPECT_EQ(intervalsOf(*larger), (Intervals{{3, 4}, {10, 20}}));

    // A destination with too few slots is grown to at least the source's capacity. The same record
    // is returned, so the caller's pointer stays valid.
    PositionSet* smaller = make(1, {{7, 7}});
    EXPECT_EQ(copySet(smaller, source), smaller);
    EXPECT_GE(smaller->capacity, 5);
    EXPECT_EQ(intervalsOf(*smaller), (Intervals{{3, 4}, {10, 20}}));

    // A null source yields nullptr whether or not a destination is given. `untouched` is still
    // owned by the fixture and freed there.
    EXPECT_EQ(copySet(nullptr, nullptr), nullptr);
    PositionSet* untouched = make(2, {{1, 1}});
    EXPECT_EQ(copySet(untouched, nullptr), nullptr);
}

TEST_F(PositionSetTest, ResetSetKeepsLargeEnoughStorageAndZeroesEverySlot)
{
    // Slots past the count keep stale bounds after a clip; a reset must zero them too.
    PositionSet* s = make(6, {{1, 2}, {4, 5}, {7, 8}, {10, 11}, {13, 14}, {16, 17}});
    // The clip leaves [1, 2] and [4, 5]. Slots 2 to 5 still hold the old bounds from 7 to 17.
    ASSERT_EQ(clipToInterval(s, 0, 5), 1);
    ASSERT_EQ(s->count, 2);
    const std::uint16_t* storage = s->starts;
    // Taken just before the reset, so any allocation by the shrinking reset would show.
    const std::int64_t attempts = allocationAttempts();
    EXPECT_EQ(resetSet(s, 4), s);
    EXPECT_EQ(allocationAttempts(), attempts) << "nothing is allocated";
    EXPECT_EQ(s->starts, storage);
    // Asking for 4 slots keeps all 6; storage is never shrunk.
    EXPECT_EQ(s->capacity, 6);
    EXPECT_EQ(s->count, 0);
    for (std::uint16_t i = 0; i < s->capacity; ++i) {
        EXPECT_EQ(s->starts[i], 0) << "slot " << i;
        EXPECT_EQ(s->ends[i], 0) << "slot " << i;
    }

    ASSERT_EQ(addInterval(s, 9, 9), 1);
    // Growing to 10 may replace the storage, but the record pointer must stay the same. The
    // capacity then becomes exactly 10.
    EXPECT_EQ(resetSet(s, 10), s) << "the record itself is kept";
    EXPECT_EQ(s->capacity, 10);
    EXPECT_EQ(s->count, 0);
    for (std::uint16_t i = 0; i < s->capacity; ++i) {
        EXPECT_EQ(s->starts[i], 0) << "slot " << i;
        EXPECT_EQ(s->ends[i], 0) << "slot " << i;
    }
    // All ten slots are usable.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(addInterval(s, static_cast<std::uint16_t>(10 * i), static_cast<std::uint16_t>(10 * i + 1)), 1) << i;
    // Ten separate intervals, [0, 1], [10, 11] … [90, 91], fill all ten slots.
    EXPECT_EQ(s->count, 10);
    // [200, 201] touches nothing and would need an eleventh slot, so it is refused.
    EXPECT_EQ(addInterval(s, 200, 201), 0);
}

TEST_F(PositionSetTest, ForEachPositionVisitsAscendingUpTo65535)
{
    // The bounds straddle 32767/32768 and end at 65535. The expected list shows that iteration
    // stops after 65535, with no extra visits.
    const PositionSet* s = make(4, {{0, 2}, {9, 9}, {32767, 32768}, {65533, 65535}});
    std::vector<std::int32_t> visited;
    forEachPosition(*s, [&](std::int32_t m) { visited.push_back(m); });
    EXPECT_EQ(visited, (std::vector<std::int32_t>{0, 1, 2, 9, 32767, 32768, 65533, 65534, 65535}));

    const PositionSet* whole = make(1, {{0, 65535}});
    std::int64_t visits = 0;
    std::int32_t last = -1;
    bool ascending = true;
    forEachPosition(*whole, [&](std::int32_t m) {
        // Starting `last` at -1 forces the first visit to be 0, and each later visit to be exactly
        // one more than the one before.
        ascending = ascending && m == last + 1;
        last = m;
        ++visits;
    });
    // 65536 visits means every unsigned 16-bit value is visited exactly once.
    EXPECT_EQ(visits, 65536);
    EXPECT_TRUE(ascending);
}

// Random sequences of operations on small sets, compared with a plain set of positions.
// Whenever an operation succeeds the set must denote exactly the model's positions; a
// refused single-interval operation must leave the intervals as they were, and may only
// happen for a full set.
TEST(PositionSetProperty, RandomOperationsMatchAPlainSetOfPositions)
{
    // Only 48 positions, with capacities of 1 to 8, so sets fill up often enough to produce
    // refusals.
    constexpr int positions = 48;
    constexpr int sequences = 1500;
    constexpr int steps = 30;
    const std::int64_t liveBefore = liveAllocations();
    std::mt19937 random(20240611);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Each interval covers 1 to 11 positions and is clamped so that it never passes position 47.
    auto randomInterval = [&] {
        const int lo = uniform(0, positions - 1);
        return std::pair<int, int>{lo, std::min(positions - 1, lo + uniform(0, 10))};
    };
    // Another set of a few intervals with room for all of them.
    auto randomOther = [&](std::set<int>& modelOther) {
        // 16 slots is more than the at most 3 additions below, so building `other` is never
        // refused. Zero additions gives an empty other set.
        PositionSet* other = resetSet(nullptr, 16);
        for (int n = uniform(0, 3); n > 0; --n) {
            const auto [lo, hi] = randomInterval();
            addInterval(other, static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>(hi));
        }
        // The model is taken from what `other` actually holds, so merged or touching additions do
        // not matter.
        modelOther = positionsOf(*other);
        return other;
    };

    int refusals = 0, successes = 0;
    for (int sequence = 0; sequence < sequences && !::testing::Test::HasFatalFailure(); ++sequence) {
        const auto capacity = static_cast<std::uint16_t>(uniform(1, 8));
        PositionSet* s = resetSet(nullptr, capacity);
        ASSERT_NE(s, nullptr);
        std::set<int> model;
        for (int step = 0; step < steps; ++step) {
            SCOPED_TRACE("sequence " + std::to_string(sequence) + " step " + std::to_string(step) + " capacity " +
                         std::to_string(capacity));
            const Intervals before = intervalsOf(*s);
            // Kinds 0 to 2 are add, subtract and clip with a single interval. Kinds 3 to 5 are
            // unite, subtract and intersect with another set.
            const int kind = uniform(0, 5);
            std::int32_t result = 0;
            // Starts from the model as it was before this step. The loops below apply the
            // operation's meaning to it position by position.
            std::set<int> expected = model;
            bool singleInterval = true;
            if (kind <= 2) {
                const auto [lo, hi] = randomInterval();
                const auto op = kind == 0 ? Operation::add : kind == 1 ? Operation::subtract : Operation::clip;
                result = apply(op, s, static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>(hi));
                for (int m = 0; m < positions; ++m) {
                    const bool inside = lo <= m && m <= hi;
                    if (op == Operation::add && inside) expected.insert(m);
                    if (op == Operation::subtract && inside) expected.erase(m);
                    if (op == Operation::clip && !inside) expected.erase(m);
                }
                if (op == Operation::clip) {
                    // Clipping keeps at most one piece of each interval, so the count cannot grow
                    // and a full set still accepts it.
                    ASSERT_EQ(result, 1) << "clipping never needs a slot";
                }
            } else {
                singleInterval = false;
                std::set<int> modelOther;
                PositionSet* other = randomOther(modelOther);
                ASSERT_NE(other, nullptr);
                for (int m = 0; m < positions; ++m) {
                    const bool inOther = modelOther.count(m) > 0;
                    if (kind == 3 && inOther) expected.insert(m);
                    if (kind == 4 && inOther) expected.erase(m);
                    if (kind == 5 && !inOther) expected.erase(m);
                }
                // The expected positions are computed before the call while `other` is still
                // valid, and `other` is freed right after use.
                result = kind == 3 ? uniteSets(s, other) : kind == 4 ? subtractSet(s, other) : intersectSets(s, other);
                freeSet(other);
            }
            ASSERT_TRUE(isSortedAndDisjoint(*s));
            // No operation, whether accepted or refused, may change the capacity.
            ASSERT_EQ(s->capacity, capacity);
            if (result == 1) {
                ++successes;
                ASSERT_EQ(positionsOf(*s), expected);
                model = expected;
            } else {
                ++refusals;
                if (singleInterval) {
                    ASSERT_EQ(intervalsOf(*s), before) << "a refused operation changes nothing";
                    // A single-interval refusal is allowed only when all the set's slots were
                    // already in use.
                    ASSERT_EQ(before.size(), capacity) << "only a full set refuses";
                }
                // A refused set operation may have added or removed some intervals, as the
                // full-set union example shows. The model is rebuilt from what the set actually
                // holds.
                model = positionsOf(*s); // a partly applied set operation: carry on from what it left
            }
        }
        freeSet(s);
    }
    // The sequences exercise both outcomes.
    EXPECT_GT(refusals, 100);
    // Successes must outnumber refusals more than tenfold, while the line above requires over 100
    // refusals. Together they keep the random mix from drifting to either extreme.
    EXPECT_GT(successes, 10 * refusals);
    // Every `s` and every `other` was freed inside the loop, so the count must be back where it
    // started.
    EXPECT_EQ(liveAllocations(), liveBefore);
}

} // namespace
} // namespace mirokel
