// Every kernel on every kernel set this processor runs against the plain one: the pass of
// accumulated costs (also against a direct window search), the prefix rows and best parts
// of a chunk, the match tables, the window minima, and the noise runs, over widths and
// offsets that cross every vector and block boundary, with random values, values at the
// limits of their type, and ties.
#include "engine/best_parts.h"
#include "engine/etalon_match.h"
#include "engine/known_count_ranges.h"
#include "engine/prefix_rows.h"
#include "engine/search_costs.h"
#include "engine/unknown_count_pass.h"
#include "engine/window_minima.h"
#include "engine/work_block.h"
#include "model/random_streams.h"
#include "model/wrapping.h"
#include "platform/kernel_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace mirokel {
namespace {

constexpr std::int32_t widths[] = {1, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 200, 256, 300};
constexpr std::int32_t offsets[] = {0, 1, 13};

enum class Values { random, extreme, ties };
constexpr Values allValues[] = {Values::random, Values::extreme, Values::ties};
const char* nameOf(Values v) { return v == Values::random ? "random" : v == Values::extreme ? "extreme" : "ties"; }

// Puts the kernel set in use back when it leaves.
class KernelSetScope {
public:
    ~KernelSetScope() { chooseKernelSet(saved); }

private:
    KernelSet saved = kernelSet();
};

// The outputs of `compute` with every set this processor runs equal those with plain.
template <class Compute>
void expectEverySetGivesThePlainResult(Compute compute)
{
    const KernelSetScope scope;
    ASSERT_TRUE(chooseKernelSet(KernelSet::plain));
    const auto plain = compute();
    for (const KernelSet set : runnableKernelSets()) {
        if (set == KernelSet::plain) continue;
        ASSERT_TRUE(chooseKernelSet(set));
        EXPECT_EQ(compute(), plain) << "kernel set " << kernelSetName(set);
    }
}

template <class T>
std::vector<T> valuesOf(Values kind, std::size_t count, T low, T high, std::mt19937& random)
{
    std::vector<T> values(count);
    std::uniform_int_distribution<std::int64_t> any(low, high);
    std::uniform_int_distribution<int> pick(0, 2);
    for (T& v : values) {
        switch (kind) {
        case Values::random: v = static_cast<T>(any(random)); break;
        case Values::extreme: v = pick(random) == 0 ? low : pick(random) == 0 ? T{0} : high; break;
        case Values::ties: v = static_cast<T>(pick(random) - 1); break;
        }
    }
    return values;
}

TEST(Kernels, PlainAlwaysRunsAndOnlyRunnableSetsAreChosen)
{
    const std::vector<KernelSet> sets = runnableKernelSets();
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.front(), KernelSet::plain);
    EXPECT_EQ(parseKernelSet("plain"), KernelSet::plain);
    EXPECT_EQ(parseKernelSet("avx2"), KernelSet::avx2);
    EXPECT_EQ(parseKernelSet("avx512"), KernelSet::avx512);
    EXPECT_EQ(parseKernelSet("best"), bestKernelSet());
    EXPECT_FALSE(parseKernelSet("AVX2").has_value());
    EXPECT_FALSE(parseKernelSet("").has_value());
    const KernelSetScope scope;
    EXPECT_EQ(bestKernelSet(), sets.back());
    for (const KernelSet set : {KernelSet::plain, KernelSet::avx2, KernelSet::avx512}) {
        EXPECT_EQ(chooseKernelSet(set), kernelSetRuns(set)) << kernelSetName(set);
        if (kernelSetRuns(set)) {
            EXPECT_EQ(kernelSet(), set);
        }
    }
}

// The pass of accumulated costs over a set of two intervals, on every kernel set, against
// the first cheapest cost of each window found by looking at every position of it.
TEST(Kernels, PassOfAccumulatedCostsFindsTheFirstCheapestOfEachWindow)
{
    std::mt19937 random(20261213);
    for (const Values kind : allValues) {
        for (const std::int32_t width : widths) {
            for (const std::int32_t tmin : {1, 3, 40}) {
                SCOPED_TRACE(testing::Message() << nameOf(kind) << ", window " << width << ", tmin " << tmin);
                const std::int32_t tmax = tmin + width - 1;
                const std::int32_t size = 3 * width + 2 * tmin + 50;
                const std::int32_t startCost = kind == Values::ties ? 0 : 1000;
                const std::vector<std::int32_t> initial =
                    valuesOf<std::int32_t>(kind, static_cast<std::size_t>(size), INT32_MIN, INT32_MAX, random);
                const std::vector<std::int32_t> own =
                    valuesOf<std::int32_t>(kind, static_cast<std::size_t>(size), INT32_MIN, INT32_MAX, random);
                PositionSet* set = resetSet(nullptr, 4);
                ASSERT_NE(set, nullptr);
                addInterval(set, 0, static_cast<std::uint16_t>(size / 3));
                addInterval(set, static_cast<std::uint16_t>(size / 3 + 2), static_cast<std::uint16_t>(size - 1));

                std::vector<std::int32_t> expected = initial;
                std::vector<std::int32_t> expectedLinks(initial.size(), 7);
                forEachPosition(*set, [&](std::int32_t m) {
                    std::int32_t cheapest = startCost;
                    std::int32_t link = chainStartsHere;
                    for (std::int32_t p = std::max(0, m - tmax); p <= m - tmin; ++p) {
                        if (expected[p] < cheapest) {
                            cheapest = expected[p];
                            link = p;
                        }
                    }
                    expected[m] = wrapAdd(cheapest, own[m]);
                    expectedLinks[m] = link;
                });
                expectEverySetGivesThePlainResult([&] {
                    std::vector<std::int32_t> accumulated = initial;
                    std::vector<std::int32_t> links(initial.size(), 7);
                    std::vector<std::int64_t> prefix(initial.size()), suffix(initial.size());
                    accumulatePass(*set, startCost, own.data(), tmin, tmax,
                                   {accumulated.data(), links.data(), prefix.data(), suffix.data()});
                    EXPECT_EQ(accumulated, expected);
                    EXPECT_EQ(links, expectedLinks);
                    return accumulated;
                });
                freeSet(set);
            }
        }
    }
}

// One etalon of n samples matched against a series, and the arrays of one chunk.
struct ChunkBench {
    ChunkBench(Values kind, std::int32_t width, std::int32_t offset, std::uint16_t procEnergy, std::mt19937& random)
        : width(width), stride(width + 5)
    {
        // Series samples up to the limits of 16 bits; etalon samples small enough that no
        // sum leaves 32 bits (20·1000²·100 and 2·20·1000·32768 + 20·1000² stay below 2³¹),
        // where the engine uses these kernels.
        series = valuesOf<std::int16_t>(kind, static_cast<std::size_t>(offset + width + n), INT16_MIN, INT16_MAX,
                                        random);
        samples = valuesOf<std::int16_t>(kind == Values::ties ? Values::random : kind, n, -1000, 1000, random);
        etalon.wMaxLength = etalon.wLength = n;
        etalon.wNumber = 1;
        etalon.lpData = samples.data();
        EtalonMatchers::reserve(block, 1, n);
        EXPECT_TRUE(block.allocate());
        const std::uint16_t list[] = {1};
        matchers.prepare(block, std::span<const PulseHeader>(&etalon, 1), 1, list, n, procEnergy, series.data(),
                         static_cast<std::int32_t>(series.size()));
        x = series.data() + offset;
        for (std::vector<std::int32_t>* v : {&correlation, &suffixMin, &suffixEnd, &partCost, &partStart, &partEnd})
            v->assign(static_cast<std::size_t>(stride), 0);
        prefix.assign(static_cast<std::size_t>(stride) * (n + 1u), 0);
    }

    ChunkArrays arrays()
    {
        return {prefix.data(),  correlation.data(), suffixMin.data(), suffixEnd.data(),
                partCost.data(), partStart.data(),  partEnd.data(),   stride};
    }

    const EtalonMatcher& matcher() const { return matchers.matcher(0); }

    // The rows the search reads, then the best part of every position.
    std::vector<std::int32_t> prefixRowsAndBestParts()
    {
        const ChunkArrays a = arrays();
        computePrefixRows(matcher(), n, x, width, a);
        findBestParts(matcher(), n, width, a);
        std::vector<std::int32_t> out;
        for (std::int32_t j = 0; j <= n; ++j)
            if (matcher().prefixNeeded[j] != 0)
                out.insert(out.end(), prefix.begin() + j * stride, prefix.begin() + j * stride + width);
        for (const std::vector<std::int32_t>* v : {&partCost, &partStart, &partEnd})
            out.insert(out.end(), v->begin(), v->begin() + width);
        return out;
    }

    static constexpr std::uint16_t n = 20;
    std::int32_t width;
    std::int32_t stride;
    std::vector<std::int16_t> series, samples;
    PulseHeader etalon;
    WorkBlock block;
    EtalonMatchers matchers;
    const std::int16_t* x = nullptr;
    std::vector<std::int32_t> prefix, correlation, suffixMin, suffixEnd, partCost, partStart, partEnd;
};

TEST(Kernels, PrefixRowsAndBestPartsEqualThePlainOnes)
{
    std::mt19937 random(20261213);
    for (const Values kind : allValues) {
        for (const std::uint16_t procEnergy : {100, 60}) {
            for (const std::int32_t width : widths) {
                for (const std::int32_t offset : offsets) {
                    SCOPED_TRACE(testing::Message() << nameOf(kind) << ", energy " << procEnergy << ", width " << width
                                                    << ", offset " << offset);
                    ChunkBench bench(kind, width, offset, procEnergy, random);
                    ASSERT_TRUE(bench.matcher().prefixMinimumExact);
                    expectEverySetGivesThePlainResult([&] { return bench.prefixRowsAndBestParts(); });
                }
            }
        }
    }
}

// Six etalons of n samples matched against a series: the table of every listed etalon
// and the table of the best listed etalon over a range of positions. The list repeats
// etalons, as the simulation's lists do, and two etalons have the same samples; one
// etalon holds a large sample (too large for the sweep, whose doubled samples must fit
// 16 bits) and, with n = 45 and a low saved energy, parts start at more samples than the
// sweep keeps, so that the sweep's fallbacks take turns with it; the lists without that
// etalon are swept whole, five distinct etalons as a group of four and one more, and a
// list of one etalon repeated fills the best match as that etalon's own row.
struct MatchBench {
    MatchBench(Values kind, std::int32_t n, std::int32_t width, std::int32_t offset, std::uint16_t procEnergy,
               std::vector<std::uint16_t> inUse, std::mt19937& random)
        : n(n), first(offset), last(offset + width - 1), list(std::move(inUse))
    {
        series = valuesOf<std::int16_t>(kind, static_cast<std::size_t>(offset + width + n - 1), -8000, 8000, random);
        for (std::size_t k = 0; k < etalons.size(); ++k) {
            samples[k] = valuesOf<std::int16_t>(kind == Values::ties ? Values::random : kind,
                                                static_cast<std::size_t>(n), -1000, 1000, random);
            etalons[k].wMaxLength = etalons[k].wLength = static_cast<std::uint16_t>(n);
            etalons[k].wNumber = static_cast<std::uint16_t>(k + 1);
            etalons[k].lpData = samples[k].data();
        }
        samples[2][static_cast<std::size_t>(n) / 2] = 20000;
        samples[3] = samples[0]; // equal costs everywhere: the earlier listed etalon wins
        const auto count = static_cast<std::uint16_t>(list.size());
        const auto length = static_cast<std::uint16_t>(n);
        const std::int32_t positions = offset + width;
        EtalonMatchers::reserve(block, count, length);
        MatchTable::reserve(block, count, positions);
        MatchTable::reserve(block, count, positions);
        EXPECT_TRUE(block.allocate());
        matchers.prepare(block, etalons, count, list.data(), length, procEnergy, series.data(),
                         static_cast<std::int32_t>(series.size()));
        each.prepare(block, count, positions);
        best.prepare(block, count, positions);
    }

    // The match of every listed etalon, then the best one, at every position of the range,
    // and the costs of the positions before it, which the fills must leave as they were (a
    // vector block may reach back over them).
    std::vector<std::int32_t> tables()
    {
        for (std::uint16_t r = 0; r < list.size(); ++r) std::fill_n(each.row(r).costs, first, untouched);
        std::fill_n(best.row(0).costs, first, untouched);
        each.fillRange(matchers, first, last);
        best.fillCombinedRange(matchers, first, last);
        std::vector<std::int32_t> out;
        auto add = [&](const MatchTable& table, std::uint16_t row) {
            out.insert(out.end(), table.row(row).costs, table.row(row).costs + first);
            for (std::int32_t m = first; m <= last; ++m) {
                const Match match = table.at(row, m);
                out.insert(out.end(), {match.cost, match.slot, match.cutStart, match.cutEnd});
            }
        };
        for (std::uint16_t r = 0; r < list.size(); ++r) add(each, r);
        add(best, 0);
        return out;
    }

    static constexpr std::int32_t untouched = -123456789;
    std::int32_t n, first, last;
    std::vector<std::uint16_t> list;
    std::vector<std::int16_t> series;
    std::array<std::vector<std::int16_t>, 6> samples;
    std::array<PulseHeader, 6> etalons{};
    WorkBlock block;
    EtalonMatchers matchers;
    MatchTable each, best;
};

TEST(Kernels, MatchTablesEqualThePlainOnes)
{
    std::mt19937 random(20261217);
    for (const Values kind : allValues) {
        for (const std::int32_t n : {20, 45}) {
            for (const std::uint16_t procEnergy : {100, 75, 30, 0}) {
                for (const std::int32_t width : widths) {
                    for (const std::int32_t offset : offsets) {
                        for (const auto& list : {std::vector<std::uint16_t>{2, 1, 2, 4, 1, 4},
                                                 std::vector<std::uint16_t>{3, 1, 2, 3, 4, 1},
                                                 std::vector<std::uint16_t>{5, 1, 2, 6, 4, 1},
                                                 std::vector<std::uint16_t>{4, 4}}) {
                            SCOPED_TRACE(testing::Message()
                                         << nameOf(kind) << ", n " << n << ", energy " << procEnergy << ", width "
                                         << width << ", offset " << offset << ", list from " << list[0]);
                            MatchBench bench(kind, n, width, offset, procEnergy, list, random);
                            expectEverySetGivesThePlainResult([&] { return bench.tables(); });
                        }
                    }
                }
            }
        }
    }
}

TEST(Kernels, WindowMinimaEqualThePlainOnes)
{
    std::mt19937 random(20261214);
    for (const Values kind : allValues) {
        for (const std::int32_t width : widths) {
            for (const std::int32_t offset : offsets) {
                SCOPED_TRACE(testing::Message() << nameOf(kind) << ", window " << width << ", offset " << offset);
                const std::int32_t size = 3 * width + 40 + offset;
                const std::vector<std::int32_t> values =
                    valuesOf<std::int32_t>(kind, static_cast<std::size_t>(size), INT32_MIN, INT32_MAX, random);
                const std::vector<std::int32_t> costs =
                    valuesOf<std::int32_t>(kind, static_cast<std::size_t>(size), INT32_MIN, INT32_MAX, random);
                const std::int32_t tmin = 1 + offset;
                const std::int32_t tmax = tmin + width - 1;
                // Every position over every value, a range of positions past both ends of a
                // shorter run of values, whose windows start and end outside it, and a run
                // shorter than a window.
                expectEverySetGivesThePlainResult([&] {
                    std::vector<std::int32_t> prefix(values.size()), suffix(values.size()), row(values.size(), 0);
                    WindowMinima window(prefix.data(), suffix.data());
                    window.prepare(values.data() + offset, offset, size - 1, 0, size - 1, tmin, tmax, INT32_MAX - offset);
                    window.addTo(costs.data(), row.data(), 0, size - 1);
                    window.prepare(values.data(), width / 2, size - width - 20, width / 3, size - 7, tmin, tmax,
                                   INT32_MAX - offset);
                    window.addTo(costs.data(), row.data(), width / 3, size - 7);
                    window.prepare(values.data(), 5, 5 + width / 2, 0, size - 1, tmin, tmax, INT32_MAX);
                    window.addTo(costs.data(), row.data(), 0, size - 1);
                    return row;
                });
            }
        }
    }
}

// The end of a known-count chain and its retrace, over rows accumulated from costs of few
// distinct values (ties), of values at and near the sentinels, and of random ones, with
// ranges of every width; a range of one position leaves the next pulse without any
// predecessor. The chain retraced from the end found costs its measure, with every gap in
// tmin … tmax.
TEST(Kernels, KnownCountEndsAndRetracesEqualThePlainOnes)
{
    std::mt19937 random(20261218);
    constexpr std::int32_t pulses = 6;
    constexpr std::int32_t size = 700;
    constexpr std::int32_t tmin = 20;
    WorkBlock block;
    MatchTable::reserve(block, pulses, size);
    ASSERT_TRUE(block.allocate());
    MatchTable table;
    table.prepare(block, pulses, size);
    const std::array<std::uint16_t, pulses> rowOfPulse{0, 1, 2, 3, 4, 5};
    const PulseRows rowOf{rowOfPulse.data(), pulses, 0};
    for (const Values kind : allValues) {
        for (const std::int32_t width : widths) {
            for (const std::int32_t offset : offsets) {
                SCOPED_TRACE(testing::Message() << nameOf(kind) << ", range " << width << ", offset " << offset);
                const std::int32_t tmax = tmin + width;
                for (std::uint16_t j = 0; j < pulses; ++j) {
                    const std::vector<std::int32_t> costs = valuesOf<std::int32_t>(kind, size, -50, 50, random);
                    std::copy(costs.begin(), costs.end(), table.row(j).costs);
                    // Some costs at the sentinels: never a predecessor or an end.
                    for (std::int32_t k = 0; k < size; k += 7 + j) table.row(j).costs[k] = k % 2 == 0 ? 999'999 : 9'999'999;
                }
                std::vector<std::int32_t> low(pulses), high(pulses);
                for (std::int32_t j = 0; j < pulses; ++j) {
                    low[j] = offset + j * 40;
                    high[j] = std::min(size - 1, low[j] + width - 1);
                }
                const PulseRanges ranges{low.data(), high.data(), low.front(), high.back()};
                const auto retraces = [&] {
                    std::vector<std::int32_t> costs(ranges.totalWidth(pulses)), prefix(size), suffix(size);
                    std::vector<std::int32_t*> rows(pulses);
                    ranges.layOutRows(pulses, costs.data(), rows.data());
                    WindowMinima window(prefix.data(), suffix.data());
                    accumulateKnownCount(ranges, pulses, table, rowOf, tmin, tmax, rows.data(), window);
                    std::vector<std::int16_t> chain(4 * pulses);
                    ChainBuffer buffer{chain.data(), chain.data() + pulses, chain.data() + 2 * pulses,
                                       chain.data() + 3 * pulses, pulses};
                    std::int32_t measure = 0;
                    const std::int32_t end = findKnownCountEnd(ranges, pulses, rows.data(), measure);
                    std::vector<std::int32_t> out{end, measure};
                    if (end >= 0 && retraceKnownCount(ranges, pulses, table, rowOf, end, tmin, tmax, rows.data(), buffer)) {
                        std::int32_t total = 0;
                        for (std::int32_t j = 0; j < pulses; ++j)
                            total = wrapAdd(total, table.row(static_cast<std::uint16_t>(j)).costs[buffer.positions[j]]);
                        for (std::int32_t j = 1; j < pulses; ++j) {
                            EXPECT_GE(buffer.positions[j] - buffer.positions[j - 1], tmin);
                            EXPECT_LE(buffer.positions[j] - buffer.positions[j - 1], tmax);
                        }
                        EXPECT_EQ(total, measure);
                    }
                    for (std::int32_t last = low.back(); last <= high.back(); last += 5) {
                        out.push_back(retraceKnownCount(ranges, pulses, table, rowOf, last, tmin, tmax, rows.data(),
                                                        buffer));
                        out.insert(out.end(), buffer.positions, buffer.positions + pulses);
                    }
                    return out;
                };
                expectEverySetGivesThePlainResult(retraces);
            }
        }
    }
}

TEST(Kernels, NoiseRunsEqualThePlainOnes)
{
    std::mt19937 random(20261215);
    for (const Values kind : allValues) {
        for (const std::int16_t sigma : {std::int16_t{0}, std::int16_t{1}, std::int16_t{50}, std::int16_t{10922},
                                         std::numeric_limits<std::int16_t>::max(),
                                         std::numeric_limits<std::int16_t>::min()}) {
            for (const std::int32_t width : widths) {
                for (const std::int32_t offset : offsets) {
                    SCOPED_TRACE(testing::Message() << nameOf(kind) << ", sigma " << sigma << ", count " << width
                                                    << ", offset " << offset);
                    const std::vector<std::int16_t> pure = valuesOf<std::int16_t>(
                        kind, static_cast<std::size_t>(width + offset), INT16_MIN, INT16_MAX, random);
                    // Starts anywhere on the generator's cycles, the end of one among them.
                    const auto start = static_cast<std::uint16_t>(random() % 32768);
                    expectEverySetGivesThePlainResult([&] {
                        std::vector<std::int16_t> noisy(pure.size(), 0);
                        std::uint16_t stream = start;
                        addGaussNoise(pure.data() + offset, noisy.data() + offset, width, sigma, stream);
                        noisy.push_back(static_cast<std::int16_t>(stream));
                        return noisy;
                    });
                }
            }
        }
    }
}

// A count longer than a generator cycle crosses from one cycle's end into its start.
TEST(Kernels, NoiseRunsAcrossTheCycleEndEqualThePlainOnes)
{
    std::mt19937 random(20261216);
    const std::vector<std::int16_t> pure =
        valuesOf<std::int16_t>(Values::random, 40000, INT16_MIN, INT16_MAX, random);
    expectEverySetGivesThePlainResult([&] {
        std::vector<std::int16_t> noisy(pure.size(), 0);
        std::uint16_t stream = 12345;
        addGaussNoise(pure.data(), noisy.data(), static_cast<std::int32_t>(pure.size()), 300, stream);
        noisy.push_back(static_cast<std::int16_t>(stream));
        return noisy;
    });
}

} // namespace
} // namespace mirokel
