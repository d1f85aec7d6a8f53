// The extreme settings the workbench accepts, in every series type with every task: the
// longest series with Tmin equal to the pulse length, pulses back to back (Tmax = Tmin),
// the largest noise, all twenty etalons, tuples of ten with ten reserved, lost data 99 and
// 100. Each run must build, process and describe its series without a message (and,
// under the sanitizers, without an overflow or a stray read).
#include "app/command_ids.h"
#include "app_bench.h"
#include "engine/chains_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirokel {
namespace {

using test::AppBench;

struct Geometry {
    std::int32_t length;
    std::uint16_t tmin, tmax;
    std::int16_t lost;
};

// The record after a run: pulses and detected pulses within the series and the chains
// ranked by their measure.
void expectWhole(const AppState& state, const std::string& what)
{
    const SeriesHeader* series = state.lpSeriesHeader;
    ASSERT_NE(series, nullptr) << what;
    const SeriesHeader& s = *series;
    const std::int32_t lastStart = s.dwSeriesSize - s.wImpulseSize;
    ASSERT_LE(s.wDetPulses, s.wPulsesCapacity) << what;
    for (std::int32_t i = 0; i < s.wImpulseQuantity; ++i) ASSERT_LE(s.lpPositions[i], lastStart) << what;
    for (std::int32_t i = 0; i < s.wDetPulses; ++i) {
        ASSERT_GE(s.lpDetPositions[i], 0) << what;
        ASSERT_LE(s.lpDetPositions[i], lastStart) << what;
    }
    const ChainsHeader& c = *state.lpChainsHeader;
    for (std::int32_t i = 1; i < c.wPretenders; ++i) ASSERT_LE(c.distance[i - 1], c.distance[i]) << what;
}

TEST(ExtremeSettings, EverySeriesTypeWithEveryTaskRunsWithoutAMessage)
{
    const std::uint16_t seriesTypes[] = {command::fixedWhole,  command::unfixedWhole, command::fixedCutOff,
                                         command::unfixedCutOff, command::fixedTuples, command::unfixedTuples};
    const std::uint16_t tasks[] = {command::detection, command::recognition, command::jointDetection,
                                   command::seriesProcessing};
    // No pulse count can be drawn when Tmax = Tmin: those series have the fixed count.
    const Geometry geometries[] = {{32767, 20, 40, 99}, {6000, 20, 20, 100}};
    for (const Geometry& g : geometries) {
        for (const std::uint16_t seriesType : seriesTypes) {
            for (const std::uint16_t task : tasks) {
                const bool unfixed = seriesType == command::unfixedWhole || seriesType == command::unfixedCutOff ||
                                     seriesType == command::unfixedTuples;
                if (unfixed && g.tmin == g.tmax) continue;
                const std::string what = "length " + std::to_string(g.length) + ", series type command " +
                                         std::to_string(seriesType) + ", task command " + std::to_string(task);
                AppBench bench;
                AppState& s = bench.state;
                bench.command(seriesType);
                bench.command(task);
                s.awEtalonInUse.fill(1);
                setListFromInUseFlags(s);
                s.wTmin = g.tmin;
                s.wTmax = g.tmax;
                chooseSeriesLength(s, g.length);
                s.wPulsesNumber = s.wMinPulses; // the fewest pulses keep the known-count ranges short
                s.wNoiseSetting = 10922;
                s.wLostDataSetting = g.lost;
                s.wMakeEnergyDefault = s.wProcEnergyDefault = static_cast<std::int16_t>(100 - g.lost);
                for (int t = 0; t < 10; ++t) {
                    std::vector<std::int32_t> tuple;
                    for (int k = 0; k < 10; ++k) tuple.push_back(1 + (t * 7 + k * 3) % 20);
                    bench.reserve(tuple);
                }
                ASSERT_TRUE(commitSubsetPanel(bench.scripted.window(), s)) << what;
                bench.command(command::processingNextData);
                EXPECT_TRUE(bench.scripted.messages().empty())
                    << what << ": " << bench.scripted.messages().front().text;
                expectWhole(s, what);
                if (HasFailure()) return;
            }
        }
    }
}

} // namespace
} // namespace mirokel
