// The chunk plan of the statistical simulation, without threads: the chunks cover the
// share once, in the grid's order, within one grid point each when several workers take
// them, and start from the streams a sequential run that builds every series has at the
// start of their grid point.
#include "engine/simulation_grid.h"

#include "model/series_builder.h"
#include "model/subsets.h"
#include "model_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirokel {
namespace {

constexpr std::int32_t repeats = 40;

// The etalons in use, a series record of length 1200 holding three candidate tuples, the
// error tables of a grid of 3 pulse counts × 2 noise levels × 40 repeats, and its walk.
class GridBench : public test::AlphabetBench {
public:
    explicit GridBench(std::uint16_t mode)
        : grid({*errors, 20, slots, static_cast<std::uint16_t>(list.size()), list.data(), mode, 128, 75, 1200}, tuples)
    {
        const std::vector<std::vector<std::int32_t>> candidates{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
        std::vector<std::int32_t> sizes;
        std::vector<const std::int32_t*> rows;
        for (const auto& row : candidates) {
            sizes.push_back(static_cast<std::int32_t>(row.size()));
            rows.push_back(row.data());
        }
        addSomeSelectedSubsetToSeriesHeader(window(), sizes.data(), rows.data(), 3, 10, 10, 2, 4, 1, series);
        initRestErrHeader(window(), 3, 8, 6, 2, 10, 25, repeats, errors);
        tuples.prepare(window(), *series, true);
    }
    ~GridBench()
    {
        freeSeriesHeader(series);
        freeRestErrHeader(window(), errors);
    }

    // The streams at the start of every series of the grid when each is built in turn.
    std::vector<RandomStreams> streamsOfBuiltSeries()
    {
        SeriesHeader* scratch = copySeriesHeader(window(), *series, nullptr);
        EtalonSequence sequence;
        EXPECT_TRUE(sequence.allocate(scratch->wMaxPulses));
        RandomStreams walked = streams;
        std::vector<RandomStreams> at;
        grid.forEachSeries(*scratch, sequence, 0, [&](const SeriesJob& job) {
            at.push_back(walked);
            return grid.buildSeries(window(), *scratch, sequence, walked, job);
        });
        freeSeriesHeader(scratch);
        return at;
    }

    std::vector<std::uint16_t> list{1, 2, 3, 4, 5};
    SeriesHeader* series = getCutOffSeriesHeader(window(), 20, 20, 40, 181, 1200, nullptr);
    RestErrorHeader* errors = getRestErrHeader(window(), 3, 2, repeats, nullptr);
    SimulationTuples tuples;
    SimulationGrid grid;
};

TEST(ChunkPlan, CoversTheShareOnceInGridOrderFromTheStreamsOfItsGridPoints)
{
    struct Case {
        const char* what;
        std::uint16_t mode;
        ShareOfGrid share;
    };
    const Case cases[] = {
        {"one worker takes the whole grid", 1, {0, 240, 1}},
        {"two workers: chunks of 7, cut at grid points", 1, {0, 240, 2}},
        {"three workers, a share inside a grid point", 4, {37, 101, 3}},
        {"eight workers: chunks of one series", 40, {200, 40, 8}},
        {"two workers, the last share", 40, {160, 80, 2}},
        {"one worker, a share from the middle", 4, {121, 77, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridBench bench(c.mode);
        ASSERT_EQ(bench.grid.total(), 240);
        const std::vector<RandomStreams> expected = bench.streamsOfBuiltSeries();
        ASSERT_EQ(expected.size(), 240u);

        ChunkList chunks;
        ASSERT_TRUE(chunks.allocate(chunkSizing(c.share.size, c.share.workers, repeats).most));
        SeriesHeader* scratch = copySeriesHeader(bench.window(), *bench.series, nullptr);
        EtalonSequence sequence;
        ASSERT_TRUE(sequence.allocate(scratch->wMaxPulses));
        RandomStreams streams = bench.streams;
        ASSERT_TRUE(planChunks(bench.grid, c.share, *scratch, sequence, streams, {}, chunks));
        freeSeriesHeader(scratch);

        ASSERT_GE(chunks.count, 1);
        if (c.share.workers == 1) {
            EXPECT_EQ(chunks.count, 1);
        }
        std::int64_t next = c.share.begin;
        for (std::int64_t i = 0; i < chunks.count; ++i) {
            const Chunk& chunk = chunks.chunks[i];
            SCOPED_TRACE(testing::Message() << "chunk " << i << ": " << chunk.begin << " … " << chunk.end);
            EXPECT_EQ(chunk.begin, next);
            EXPECT_LT(chunk.begin, chunk.end);
            EXPECT_EQ(chunk.pointStart, chunk.begin - chunk.begin % repeats);
            if (c.share.workers > 1) {
                EXPECT_LE(chunk.end, chunk.pointStart + repeats);
            }
            EXPECT_TRUE(chunk.streams == expected[static_cast<std::size_t>(chunk.pointStart)]);
            next = chunk.end;
        }
        EXPECT_EQ(next, c.share.begin + c.share.size);
    }
}

TEST(ChunkPlan, AnEmptyShareHasNoChunks)
{
    GridBench bench(1);
    ChunkList chunks;
    ASSERT_TRUE(chunks.allocate(chunkSizing(0, 2, repeats).most));
    RandomStreams streams = bench.streams;
    EtalonSequence sequence;
    ASSERT_TRUE(sequence.allocate(bench.series->wMaxPulses));
    EXPECT_TRUE(planChunks(bench.grid, {240, 0, 2}, *bench.series, sequence, streams, {}, chunks));
    EXPECT_EQ(chunks.count, 0);
    EXPECT_TRUE(streams == bench.streams);
}

} // namespace
} // namespace mirokel
