// The match table's rows of one shape: a row whose entries share a slot and cut keeps it
// once and writes only costs. Every sequence of clears and fills must read, entry by
// entry, what a table that writes every slot and cut reads, whatever the shapes of the
// clears and of the etalons matched (whole etalons, etalons with parts, repeated ones, a
// clear of another shape than the fill, a row filled as a list's own row and then as the
// best of a list), under every kernel set.
#include "engine/etalon_match.h"

#include "platform/kernel_set.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace mirokel {
namespace {

constexpr std::uint16_t n = 20;
constexpr std::int32_t positions = 300;
constexpr std::uint16_t rows = 4;

struct Tables {
    explicit Tables(std::mt19937& random)
    {
        std::uniform_int_distribution<int> sample(-300, 300);
        for (auto& v : series) v = static_cast<std::int16_t>(sample(random));
        for (std::size_t k = 0; k < etalons.size(); ++k) {
            for (auto& v : samples[k]) v = static_cast<std::int16_t>(sample(random));
            etalons[k].wMaxLength = etalons[k].wLength = n;
            etalons[k].wNumber = static_cast<std::uint16_t>(k + 1);
            etalons[k].lpData = samples[k].data();
        }
        MatchTable::reserve(block, rows, positions);
        MatchTable::reserve(block, rows, positions);
        EXPECT_TRUE(block.allocate());
        kept.prepare(block, rows, positions);
        written.prepare(block, rows, positions);
        for (std::uint16_t r = 0; r < rows; ++r) written.writeShapes(r);
    }

    // Matchers of `list` in a block of their own.
    struct Listed {
        WorkBlock block;
        EtalonMatchers matchers;
    };
    void prepare(Listed& l, const std::vector<std::uint16_t>& list, std::uint16_t procEnergy)
    {
        EtalonMatchers::reserve(l.block, static_cast<std::uint16_t>(list.size()), n);
        ASSERT_TRUE(l.block.allocate());
        l.matchers.prepare(l.block, etalons, static_cast<std::uint16_t>(list.size()), list.data(), n, procEnergy,
                           series.data(), static_cast<std::int32_t>(series.size()));
    }

    template <class Step>
    void both(Step step)
    {
        step(kept);
        step(written);
    }

    void expectSame(const char* after)
    {
        for (std::uint16_t r = 0; r < rows; ++r) {
            for (std::int32_t m = 0; m < positions; ++m) {
                const Match a = kept.at(r, m), b = written.at(r, m);
                ASSERT_TRUE(a.cost == b.cost && a.slot == b.slot && a.cutStart == b.cutStart && a.cutEnd == b.cutEnd)
                    << after << ": row " << r << ", position " << m;
            }
        }
    }

    std::array<std::int16_t, positions + n> series{};
    std::array<std::array<std::int16_t, n>, 6> samples{};
    std::array<PulseHeader, 6> etalons{};
    WorkBlock block;
    MatchTable kept, written;
};

Match unmatchedAs(std::int32_t slot) { return {99'999'999, static_cast<std::int16_t>(slot), 0, n - 1}; }

TEST(MatchTable, RowsOfOneShapeReadAsRowsWrittenWhole)
{
    std::mt19937 random(20261220);
    PositionSet* matched = resetSet(nullptr, 8);
    ASSERT_NE(matched, nullptr);
    addInterval(matched, 10, 90);
    addInterval(matched, 120, 200);
    addInterval(matched, 230, 280);
    const KernelSet inUse = kernelSet();
    for (const KernelSet set : runnableKernelSets()) {
        ASSERT_TRUE(chooseKernelSet(set));
        SCOPED_TRACE(kernelSetName(set));
        for (const std::uint16_t procEnergy : {100, 75}) {
            Tables t(random);
            Tables::Listed each, one, several;
            t.prepare(each, {3, 5, 3, 6}, procEnergy);
            t.prepare(one, {4, 4}, procEnergy);
            t.prepare(several, {2, 5, 2}, procEnergy);
            // Clears of the rows' own etalons, but row 2 (etalon 3 again) as etalon 2 and
            // row 3 (etalon 6) as etalon 1.
            const std::array<std::int32_t, rows> clearSlots{2, 4, 1, 0};
            t.both([&](MatchTable& table) {
                for (std::uint16_t r = 0; r < rows; ++r) table.clearOutside(r, unmatchedAs(clearSlots[r]), *matched);
                forEachInterval(*matched, [&](std::int32_t first, std::int32_t last) {
                    table.fillRange(each.matchers, first, last);
                });
            });
            t.expectSame("own rows");
            // Row 0 cleared as etalon 1 and filled by a list of one etalon, then by several.
            t.both([&](MatchTable& table) {
                table.clearOutside(0, unmatchedAs(0), *matched);
                forEachInterval(*matched, [&](std::int32_t first, std::int32_t last) {
                    table.fillCombinedRange(one.matchers, first, last);
                });
            });
            t.expectSame("one etalon's best");
            t.both([&](MatchTable& table) { table.fillCombinedRange(several.matchers, 40, 250); });
            t.expectSame("several etalons' best");
            t.both([&](MatchTable& table) { table.fillRange(each.matchers, 0, positions - 1); });
            t.expectSame("own rows again");
        }
    }
    chooseKernelSet(inUse);
    freeSet(matched);
}

} // namespace
} // namespace mirokel
