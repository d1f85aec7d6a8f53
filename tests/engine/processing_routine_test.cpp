// The routines of the processing table: on a series where no chain exists none of them
// claims a detected pulse; a chains record of one pretender gets the same best chain as
// a record of ten.
#include "engine/processing_routine.h"

#include "search_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace mirokel {
namespace {

using test::SearchBench;

// A series of 1200 samples built with intervals of 40 … 181, searched with intervals of
// exactly 1190 samples: no chain at these distances spans the series. The series first
// holds the detection of a search that succeeded, so that stale counts would show.
TEST(ProcessingRoutines, NoChainMeansNoDetectedPulse)
{
    const std::array<std::int32_t, 3> tuple{3, 7, 5};
    const std::array<std::int32_t, 2> sizes{3, 3};
    const std::array<std::int32_t, 3> other{5, 9, 11};
    const std::int32_t* const candidates[] = {tuple.data(), other.data()};
    const std::uint16_t list[] = {3, 5, 7};
    for (const ProcessingRoutine routine :
         {ProcessingRoutine::detectKnownCount, ProcessingRoutine::recognizeKnownCount,
          ProcessingRoutine::detectTuplesKnownCount, ProcessingRoutine::recognizeTuplesKnownCount,
          ProcessingRoutine::detectUnknownCount, ProcessingRoutine::recognizeUnknownCount,
          ProcessingRoutine::detectTuplesUnknownCount, ProcessingRoutine::recognizeTuplesUnknownCount}) {
        SCOPED_TRACE(routineName(routine));
        SearchBench bench;
        bench.build({}, {3, 7, 5});
        ProcessingInputs in;
        in.alphabet = bench.slots;
        in.listCount = 3;
        in.list = list;
        in.tupleSize = 3;
        in.tuple = tuple.data();
        in.tupleCount = 2;
        in.tupleSizes = sizes.data();
        in.tuples = candidates;
        in.tmin = 40;
        in.tmax = 181;
        runProcessingRoutine(routine, bench.window(), in, bench.chains, bench.series);
        ASSERT_GT(bench.series->wDetPulses, 0);

        in.tmin = in.tmax = 1190;
        runProcessingRoutine(routine, bench.window(), in, bench.chains, bench.series);
        EXPECT_EQ(bench.series->wDetPulses, 0);
        EXPECT_EQ(bench.series->wDetTuples, 0);
    }
}

// What a routine leaves of its best chain: its value, the series record (samples,
// placements and detected pulses), the detected counts, the chains record's seeking count
// and its pretender 0.
std::vector<std::int32_t> bestChainOutcome(std::int32_t result, const SeriesHeader& s, const ChainsHeader& h)
{
    std::vector<std::int32_t> o{result,           s.wDetPulses, s.wDetTuples, s.wDetSubset, h.wSeekingPulsesQuantity,
                                h.wPretenders > 0};
    o.insert(o.end(), s.lpPureData, s.lpPureData + 2 * s.dwMaxSeriesSize + perPulseArrays * s.wPulsesCapacity);
    if (h.wPretenders > 0) {
        const std::int32_t size = std::clamp<std::int32_t>(h.lpChainSizes[0], 0, h.wMaxPulses);
        o.insert(o.end(), {h.distance[0], size});
        for (std::int16_t** row : {h.pulsesList, h.lpChainPositions, h.lpChainCutStart, h.lpChainCutEnd})
            o.insert(o.end(), row[0], row[0] + size);
    }
    return o;
}

// The simulation's workers keep one pretender, and the searches skip the chains such a
// record would not keep. Over many seeded series of every routine (whole and cut-off
// pulses, known and unknown counts, lists that repeat etalons as the simulation's do,
// complete and shifted tuple proceeding), the one-pretender record must give the best
// chain, the detected pulses and the value that the record of ten gives.
TEST(ProcessingRoutines, OnePretenderRecordGetsTheBestChainOfTen)
{
    struct Case {
        test::SeriesSettings settings;
        std::uint16_t procEnergy;
        std::uint16_t proceeding;
    };
    const Case cases[] = {
        {{1200, 40, 181, 100, 20, false}, 100, 1}, {{1200, 40, 181, 75, 35, true}, 75, 1},
        {{600, 20, 60, 50, 10, true}, 60, 2},      {{800, 30, 90, 100, 50, false}, 100, 2},
        {{400, 50, 50, 75, 5, false}, 25, 1},      {{1000, 20, 250, 25, 40, true}, 0, 2},
    };
    const std::array<std::int32_t, 3> tupleA{3, 7, 5};
    const std::array<std::int32_t, 3> tupleB{5, 9, 11};
    const std::array<std::int32_t, 2> tupleC{2, 8};
    const std::array<std::int32_t, 3> sizes{3, 3, 2};
    const std::int32_t* const candidates[] = {tupleA.data(), tupleB.data(), tupleC.data()};
    const std::vector<std::uint16_t> list{3, 7, 3, 5, 5, 9, 7, 11, 3, 2};
    std::uint16_t draw = 77;
    for (const ProcessingRoutine routine :
         {ProcessingRoutine::detectKnownCount, ProcessingRoutine::recognizeKnownCount,
          ProcessingRoutine::detectTuplesKnownCount, ProcessingRoutine::recognizeTuplesKnownCount,
          ProcessingRoutine::detectUnknownCount, ProcessingRoutine::recognizeUnknownCount,
          ProcessingRoutine::detectTuplesUnknownCount, ProcessingRoutine::recognizeTuplesUnknownCount}) {
        for (const Case& c : cases) {
            SearchBench bench;
            for (int series = 0; series < 8; ++series) {
                SCOPED_TRACE(testing::Message() << routineName(routine) << ", length " << c.settings.length
                                                << ", energy " << c.procEnergy << ", series " << series);
                test::SeriesSettings settings = c.settings;
                settings.noise = static_cast<std::int16_t>(settings.noise + next15(draw) % 30);
                bench.build(settings, list);
                ProcessingInputs in;
                in.alphabet = bench.slots;
                in.listCount = static_cast<std::uint16_t>(1 + next15(draw) % list.size());
                in.list = list.data();
                in.tupleSize = 3;
                in.tuple = tupleA.data();
                in.tupleCount = 3;
                in.tupleSizes = sizes.data();
                in.tuples = candidates;
                in.proceeding = c.proceeding;
                in.tmin = bench.series->wTmin;
                in.tmax = bench.series->wTmax;
                in.procEnergy = c.procEnergy;

                SeriesHeader& s = *bench.series;
                s.wDetPulses = s.wDetTuples = 0;
                s.wDetSubset = 0;
                const std::vector<std::int16_t> before(s.lpPureData, s.lpPureData + 2 * s.dwMaxSeriesSize +
                                                                         perPulseArrays * s.wPulsesCapacity);
                const std::int32_t ten = runProcessingRoutine(routine, bench.window(), in, bench.chains, &s);
                const std::vector<std::int32_t> expected = bestChainOutcome(ten, s, *bench.chains);
                EXPECT_GT(bench.chains->wMaxSize, 1);

                std::copy(before.begin(), before.end(), s.lpPureData);
                s.wDetPulses = s.wDetTuples = 0;
                s.wDetSubset = 0;
                ChainsHeader* one = getChainsHeader(bench.window(), 1, s.wMaxPulses, nullptr);
                ASSERT_NE(one, nullptr);
                const std::int32_t single = runProcessingRoutine(routine, bench.window(), in, one, &s);
                EXPECT_EQ(bestChainOutcome(single, s, *one), expected);
                freeChainsHeader(bench.window(), one);
                EXPECT_TRUE(bench.scripted.messages().empty());
            }
        }
    }
}

} // namespace
} // namespace mirokel
