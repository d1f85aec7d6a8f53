// JSON and CSV of the records, for mirokel-cli and " Save results as...".
#include "app/result_files.h"

#include "app/json_writer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sstream>

#ifndef MIROKEL_VERSION
#define MIROKEL_VERSION "unknown"
#endif

namespace mirokel {

namespace {

// A table of the error record: L rows of P values.
void writeTable(JsonWriter& w, std::int32_t* const* rows, const RestErrorHeader& errors)
{
    w.beginArray();
    if (rows != nullptr)
        for (std::int64_t i = 0; i < errors.wNoiseLevels; ++i) w.array(rows[i], errors.wVariousPulses, errors.wVariousPulses);
    w.endArray();
}

void writePatternSubsets(JsonWriter& w, const SeriesHeader& s)
{
    w.beginArray();
    if (s.selectedSubsetSize != nullptr && s.selectedSubsetList != nullptr) {
        const std::int64_t count = std::min<std::int64_t>(s.wSubsetsCount, s.wSubsetsCapacity);
        for (std::int64_t i = 0; i < count; ++i)
            w.array(s.selectedSubsetList[i], s.selectedSubsetSize[i], s.wSubsetCapacity);
    }
    w.endArray();
}

void writePretender(JsonWriter& w, const ChainsHeader& c, std::int64_t i)
{
    const std::int32_t size = c.lpChainSizes == nullptr ? 0 : c.lpChainSizes[i];
    auto row = [&c, i](std::int16_t* const* rows) { return rows == nullptr ? nullptr : rows[i]; };
    w.beginObject();
    w.member("distance", c.distance == nullptr ? 0 : c.distance[i]);
    w.member("size", size);
    w.key("etalons").array(row(c.pulsesList), size, c.wMaxPulses);
    w.key("positions").array(row(c.lpChainPositions), size, c.wMaxPulses);
    w.key("cutStart").array(row(c.lpChainCutStart), size, c.wMaxPulses);
    w.key("cutEnd").array(row(c.lpChainCutEnd), size, c.wMaxPulses);
    w.endObject();
}

void writeState(JsonWriter& w, const AppState& s)
{
    w.beginObject();
    w.member("taskType", s.wTaskType);
    w.member("seriesType", s.wSeriesType);
    w.member("processingMode", s.wProcessingMode);
    w.member("viewMode", s.dwViewMode);
    w.member("resultKind", s.wResultKind);
    w.member("impulseQuantity", s.wImpulseQuantity);
    w.member("seriesLength", s.dwSeriesLength);
    w.member("noiseLevel", s.wNoiseLevel);
    w.member("lostDataLevel", s.wLostDataLevel);
    w.member("makeEnergyLevel", s.wMakeEnergyLevel);
    w.member("procEnergyLevel", s.wProcEnergyLevel);
    w.key("requiredList").array(s.lpRequiredList, s.wRequiredCount, s.wRequiredCapacity);
    w.endObject();
}

void writeSeries(JsonWriter& w, const SeriesHeader* series)
{
    if (series == nullptr) {
        w.null();
        return;
    }
    const SeriesHeader& s = *series;
    const std::int64_t pulsesCapacity = s.wPulsesCapacity;
    const std::int64_t samplesCapacity = s.dwMaxSeriesSize;
    w.beginObject();
    w.member("seriesSize", s.dwSeriesSize);
    w.member("tmin", s.wTmin);
    w.member("tmax", s.wTmax);
    w.member("impulseSize", s.wImpulseSize);
    w.member("impulseQuantity", s.wImpulseQuantity);
    w.member("minPulses", s.wMinPulses);
    w.member("maxPulses", s.wMaxPulses);
    w.member("noiseLevel", s.wNoiseLevel);
    w.member("amplitude", s.wAmplitude);
    const std::int64_t p = s.wImpulseQuantity;
    w.key("positions").array(s.lpPositions, p, pulsesCapacity);
    w.key("etalonNumbers").array(s.lpEtalonNumbers, p, pulsesCapacity);
    w.key("firstSamples").array(s.lpFirstSamples, p, pulsesCapacity);
    w.key("lastSamples").array(s.lpLastSamples, p, pulsesCapacity);
    w.key("minPositions").array(s.lpMinPositions, p, pulsesCapacity);
    w.key("maxPositions").array(s.lpMaxPositions, p, pulsesCapacity);
    w.key("pureData").array(s.lpPureData, s.dwSeriesSize, samplesCapacity);
    w.key("noisyData").array(s.lpNoisyData, s.dwSeriesSize, samplesCapacity);
    const std::int64_t d = s.wDetPulses;
    w.member("detPulses", s.wDetPulses);
    w.key("detPositions").array(s.lpDetPositions, d, pulsesCapacity);
    w.key("detEtalonNumbers").array(s.lpDetEtalonNumbers, d, pulsesCapacity);
    w.key("detFirstSamples").array(s.lpDetFirstSamples, d, pulsesCapacity);
    w.key("detLastSamples").array(s.lpDetLastSamples, d, pulsesCapacity);
    w.member("detTuples", s.wDetTuples);
    w.key("tupleFirst").array(s.lpTupleFirst, s.wDetTuples, pulsesCapacity);
    w.key("tupleLast").array(s.lpTupleLast, s.wDetTuples, pulsesCapacity);
    w.member("detSubset", s.wDetSubset);
    w.member("selectedSubsetSize", s.wSelectedSubsetSize);
    w.key("selectedSubset").array(s.lpSelectedSubset, std::min(s.wSelectedSubsetSize, s.wMaxPulses), pulsesCapacity);
    w.member("subsetEmployment", s.wSubsetEmployment);
    w.member("subsetsCount", s.wSubsetsCount);
    writePatternSubsets(w.key("subsets"), s);
    w.endObject();
}

void writeChains(JsonWriter& w, const ChainsHeader* chains)
{
    if (chains == nullptr) {
        w.null();
        return;
    }
    const ChainsHeader& c = *chains;
    w.beginObject();
    w.member("maxSize", c.wMaxSize);
    w.member("maxPulses", c.wMaxPulses);
    w.member("pretenders", c.wPretenders);
    w.member("quanPulses", c.wQuanPulses);
    w.member("seekingPulsesQuantity", c.wSeekingPulsesQuantity);
    w.member("processed", c.wProcessed);
    w.member("seriesType", c.wSeriesType);
    w.member("processingMode", c.wProcessingMode);
    w.key("taskName").text(c.lpTaskName);
    w.key("seriesName").text(c.lpSeriesName);
    w.member("makeEnergy", c.wMakeEnergy);
    w.member("procEnergy", c.wProcEnergy);
    w.key("chains").beginArray();
    const std::int64_t pretenders = std::min(c.wPretenders, c.wMaxSize);
    for (std::int64_t i = 0; i < pretenders; ++i) writePretender(w, c, i);
    w.endArray();
    w.endObject();
}

// The values as a JSON array.
template <class T>
std::string arrayText(const T* values, std::int64_t count, std::int64_t capacity)
{
    std::string text;
    JsonWriter(text).array(values, count, capacity);
    return text;
}

} // namespace

std::string runLineJson(const char* command, std::int64_t index, const AppState& state)
{
    std::string text;
    JsonWriter w(text);
    w.beginObject();
    w.key("command").text(command);
    w.member("index", index);
    writeState(w.key("state"), state);
    writeSeries(w.key("series"), state.lpSeriesHeader);
    writeChains(w.key("chains"), state.lpChainsHeader);
    w.endObject();
    return text;
}

std::string simulationJson(const AppState& state, const RestErrorHeader& e, double elapsedSeconds)
{
    constexpr double millisecondsPerSecond = 1000.0;
    std::string text;
    JsonWriter w(text);
    w.beginObject();
    writeState(w.key("state"), state);
    w.key("pulseValues").array(e.wPulseValues, e.wVariousPulses, e.wReservedPulses);
    w.key("noiseLevels").array(e.lpNoiseLevels, e.wNoiseLevels, e.wReservedLevels);
    writeTable(w.key("errors"), e.lpErrors, e);
    writeTable(w.key("detErrors"), e.lpDetErrors, e);
    writeTable(w.key("recErrors"), e.lpRecErrors, e);
    w.member("repeats", e.repeats);
    w.member("seriesType", e.wSeriesType);
    w.member("processingMode", e.wProcessingMode);
    w.key("taskName").text(e.lpTaskName);
    w.key("seriesName").text(e.lpSeriesName);
    w.key("elapsedSeconds").number(std::round(elapsedSeconds * millisecondsPerSecond) / millisecondsPerSecond);
    w.endObject();
    return text;
}

void writeSimulationCsv(std::ostream& out, const RestErrorHeader& e)
{
    out << "noise_level,pulses,restoring_error,detection_error,recognition_errors\n";
    if (e.lpNoiseLevels == nullptr || e.wPulseValues == nullptr || e.lpErrors == nullptr || e.lpDetErrors == nullptr ||
        e.lpRecErrors == nullptr)
        return;
    for (std::int64_t i = 0; i < e.wNoiseLevels; ++i) {
        for (std::int64_t k = 0; k < e.wVariousPulses; ++k) {
            out << e.lpNoiseLevels[i] << ',' << e.wPulseValues[k] << ',' << e.lpErrors[i][k] << ','
                << e.lpDetErrors[i][k] << ',' << e.lpRecErrors[i][k] << '\n';
        }
    }
}

std::string simulationCsvComments(const AppState& s, const RestErrorHeader& e)
{
    auto localTime = [](std::int64_t seconds) {
        const auto time = static_cast<std::time_t>(seconds);
        std::tm local{};
        char text[32] = "";
        if (localtime_r(&time, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return std::string(text);
    };
    std::ostringstream out;
    out << "# mirokel " << MIROKEL_VERSION << '\n';
    out << "# settings: series type " << e.wSeriesType << ", processing mode " << e.wProcessingMode << ", task "
        << (e.lpTaskName ? e.lpTaskName : "-") << ", series " << (e.lpSeriesName ? e.lpSeriesName : "-")
        << ", series length " << s.dwSeriesLength << ", Tmin " << s.wTmin << ", Tmax " << s.wTmax
        << ", make energy " << e.wMakeEnergy << ", proc energy " << e.wProcEnergy << ", etalons in use "
        << arrayText(s.lpRequiredList, s.wRequiredCount, s.wRequiredCapacity) << '\n';
    out << "# grid: pulses " << arrayText(e.wPulseValues, e.wVariousPulses, e.wReservedPulses)
        << ", noise levels " << arrayText(e.lpNoiseLevels, e.wNoiseLevels, e.wReservedLevels) << ", repeats "
        << e.repeats << '\n';
    out << "# run: from " << localTime(s.dwSimStartTime) << " to " << localTime(s.dwSimEndTime) << '\n';
    return out.str();
}

std::string jsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

} // namespace mirokel
