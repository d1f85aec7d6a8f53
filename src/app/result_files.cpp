// JSON and CSV of the records, for mirokel-cli and " Save results as...".
#include "app/result_files.h"

#include "app/json_writer.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace mirokel {

namespace {

// A table of the error record: L rows of P values.
void writeTable(JsonWriter& w, std::int32_t* const* rows, const RestErrorHeader& errors)
{
    // An absent table (null rows) still gives an empty array "[]". Otherwise there is one inner
    // array per noise level, each holding wVariousPulses values with that same number as its
    // capacity. So 3 noise levels and 4 pulse points give three inner arrays of four values, in
    // [noise step][pulse point] order.
    w.beginArray();
    if (rows != nullptr)
        for (std::int64_t i = 0; i < errors.wNoiseLevels; ++i) w.array(rows[i], errors.wVariousPulses, errors.wVariousPulses);
    w.endArray();
}

void writePatternSubsets(JsonWriter& w, const SeriesHeader& s)
{
    // Both per-subset arrays must be present, or the subsets come out as an empty array. Row i
    // writes selectedSubsetSize[i] values of selectedSubsetList[i] against the shared
    // wSubsetCapacity.
    w.beginArray();
    if (s.selectedSubsetSize != nullptr && s.selectedSubsetList != nullptr) {
        // The stored count is clamped to the allocated number of rows: a count of 7 with capacity
        // 5 writes only rows 0 to 4.
        const std::int64_t count = std::min<std::int64_t>(s.wSubsetsCount, s.wSubsetsCapacity);
        for (std::int64_t i = 0; i < count; ++i)
            w.array(s.selectedSubsetList[i], s.selectedSubsetSize[i], s.wSubsetCapacity);
    }
    w.endArray();
}

void writePretender(JsonWriter& w, const ChainsHeader& c, std::int64_t i)
{
    // A missing table of chain sizes makes the size 0, and the lambda below hands null for any
    // missing row table, so absent tables are never indexed. All four row arrays share this size
    // and wMaxPulses as their capacity.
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

template <class T>
JsonWriter& writeList(JsonWriter& w, const std::vector<T>& values)
{
    // Count and capacity are both the vector's size. The writer is returned so the call can take
    // w.key(...) directly as its first argument.
    const auto count = static_cast<std::int64_t>(values.size());
    return w.array(values.data(), count, count);
}

void writeState(JsonWriter& w, const StateFields& s)
{
    // Member order follows the key order listed for "state" in result_files.h.
    w.beginObject();
    w.member("taskType", s.taskType);
    w.member("seriesType", s.seriesType);
    w.member("processingMode", s.processingMode);
    w.member("viewMode", s.viewMode);
    w.member("resultKind", s.resultKind);
    w.member("impulseQuantity", s.impulseQuantity);
    w.member("seriesLength", s.seriesLength);
    w.member("noiseLevel", s.noiseLevel);
    w.member("lostDataLevel", s.lostDataLevel);
    w.member("makeEnergyLevel", s.makeEnergyLevel);
    w.member("procEnergyLevel", s.procEnergyLevel);
    writeList(w.key("requiredList"), s.requiredList);
    w.endObject();
}

void writeSettings(JsonWriter& w, const RunSettings& r)
{
    w.beginObject();
    w.member("seriesType", r.seriesType);
    w.member("taskType", r.taskType);
    w.member("processingMode", r.processingMode);
    w.member("length", r.length);
    w.member("impulseSize", r.impulseSize);
    w.member("tmin", r.tmin);
    w.member("tmax", r.tmax);
    w.member("pulses", r.pulses);
    w.member("minPulses", r.minPulses);
    w.member("maxPulses", r.maxPulses);
    w.member("noise", r.noise);
    w.member("lost", r.lost);
    w.member("makeEnergy", r.makeEnergy);
    w.member("procEnergy", r.procEnergy);
    w.member("amplitude", r.amplitude);
    writeList(w.key("etalons"), r.etalons);
    writeList(w.key("subset"), r.subset);
    // Each reserved subset becomes its own inner array, so an empty reserved list gives [] and two
    // subsets give two inner arrays.
    w.key("reserved").beginArray();
    for (const std::vector<std::int32_t>& tuple : r.reserved) writeList(w, tuple);
    w.endArray();
    w.member("employment", r.employment);
    w.member("initPosition", r.initPosition);
    w.member("proceeding", r.proceeding);
    // The five grid keys appear only when the settings carry a grid, which runSettingsOf sets for
    // a simulation only, so series runs omit them.
    if (r.grid) {
        w.member("pulsesIncrement", r.grid->pulsesIncrement);
        w.member("noiseInitial", r.grid->noiseInitial);
        w.member("noiseSteps", r.grid->noiseSteps);
        w.member("noiseIncrement", r.grid->noiseIncrement);
        w.member("repeats", r.grid->repeats);
    }
    w.endObject();
}

void writeStreams(JsonWriter& w, const RandomStreams& r)
{
    w.beginObject();
    w.member("randomEtalons", r.wSeedRandomEtalons);
    w.member("placement", r.wSeedPlacement);
    w.member("cutStart", r.wSeedCutStart);
    w.member("cutEnd", r.wSeedCutEnd);
    w.member("pulseCount", r.wSeedPulseCount);
    w.member("subsetShift", r.wSeedSubsetShift);
    w.member("subsetRepeat", r.wSeedSubsetRepeat);
    w.member("noise", r.wNoiseSeed);
    w.member("sequence", r.dwSequenceState);
    w.endObject();
}

void writeRunRecord(JsonWriter& w, const RunRecord& record)
{
    w.beginObject();
    // The key order program, settings, streams, started, finished is what runRecordJson emits and
    // what runCsvComments turns into comment lines. A time that gmtime_r cannot convert is written
    // as an empty string.
    w.key("program").text(programName().c_str());
    writeSettings(w.key("settings"), record.settings);
    writeStreams(w.key("streams"), record.streams);
    w.key("started").text(isoUtcTime(record.started).c_str());
    w.key("finished").text(isoUtcTime(record.finished).c_str());
    w.endObject();
}

// "# key: value" lines of an object's members, nested keys joined by dots.
void writeCommentLines(std::ostream& out, const Json& object, const std::string& prefix)
{
    // Nested objects are flattened by recursion, adding the key and a dot to the prefix, so
    // {"settings":{"tmin":40}} becomes "# settings.tmin: 40". An empty nested object writes
    // nothing, and arrays are not entered.
    for (const auto& [key, value] : object.items()) {
        if (value.is_object()) {
            writeCommentLines(out, value, prefix + key + ".");
            continue;
        }
        // Strings are written bare, without quotes; any other value, arrays included, is written
        // as compact JSON, so etalons [1,2] give "# settings.etalons: [1,2]".
        out << "# " << prefix << key << ": " << (value.is_string() ? value.get<std::string>() : jsonText(value))
            << '\n';
    }
}

void writeSeries(JsonWriter& w, const SeriesHeader* series)
{
    // An absent series is written as JSON null, so the "series" key is present in every line.
    if (series == nullptr) {
        w.null();
        return;
    }
    const SeriesHeader& s = *series;
    // Pulse arrays are cut to wImpulseQuantity, or to wDetPulses for the detected ones, against
    // the pulse capacity. Sample arrays are cut to dwSeriesSize against dwMaxSeriesSize.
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
    // Tuple bounds are counted by wDetTuples but share the pulse capacity.
    w.key("tupleFirst").array(s.lpTupleFirst, s.wDetTuples, pulsesCapacity);
    w.key("tupleLast").array(s.lpTupleLast, s.wDetTuples, pulsesCapacity);
    w.member("detSubset", s.wDetSubset);
    w.member("selectedSubsetSize", s.wSelectedSubsetSize);
    // The selected subset is cut to at most wMaxPulses: a size of 9 with wMaxPulses 6 writes 6
    // values, while the member above still reports 9.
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
    // Only the pretenders that fit in the wMaxSize allocated rows are written: 12 pretenders with
    // wMaxSize 10 give 10 objects, while "pretenders" above still reports 12.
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

std::string runLineJson(const char* command, std::int64_t index, const AppState& state, const RunRecord& run)
{
    // The state is read at the moment of the call, through stateFieldsOf and the live series and
    // chains records, so the line shows the application as it is now.
    std::string text;
    JsonWriter w(text);
    w.beginObject();
    w.key("command").text(command);
    w.member("index", index);
    writeState(w.key("state"), stateFieldsOf(state));
    writeSeries(w.key("series"), state.lpSeriesHeader);
    writeChains(w.key("chains"), state.lpChainsHeader);
    writeRunRecord(w.key("run"), run);
    w.endObject();
    return text;
}

std::string simulationJson(const SimulationRecord& record, const RestErrorHeader& e, double elapsedSeconds)
{
    constexpr double millisecondsPerSecond = 1000.0;
    std::string text;
    JsonWriter w(text);
    w.beginObject();
    writeState(w.key("state"), record.state);
    // Pulse points are cut to wVariousPulses against wReservedPulses, and noise levels to
    // wNoiseLevels against wReservedLevels. These are the sizes writeTable uses for the columns
    // and rows of the three tables.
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
    // Elapsed time is rounded to whole milliseconds: 2.34567 s gives round(2345.67) = 2346,
    // written as 2.346.
    w.key("elapsedSeconds").number(std::round(elapsedSeconds * millisecondsPerSecond) / millisecondsPerSecond);
    writeRunRecord(w.key("run"), record.run);
    w.endObject();
    return text;
}

void writeSimulationCsv(std::ostream& out, const RestErrorHeader& e)
{
    // The header row is written even when a table is missing, in which case no rows follow.
    out << "noise_level,pulses,restoring_error,detection_error,recognition_errors\n";
    if (e.lpNoiseLevels == nullptr || e.wPulseValues == nullptr || e.lpErrors == nullptr || e.lpDetErrors == nullptr ||
        e.lpRecErrors == nullptr)
        return;
    // Rows run noise level by noise level, each over every pulse point: 2 levels and 3 points give
    // 6 rows, (n0,p0), (n0,p1), (n0,p2), (n1,p0) and so on.
    for (std::int64_t i = 0; i < e.wNoiseLevels; ++i) {
        for (std::int64_t k = 0; k < e.wVariousPulses; ++k) {
            out << e.lpNoiseLevels[i] << ',' << e.wPulseValues[k] << ',' << e.lpErrors[i][k] << ','
                << e.lpDetErrors[i][k] << ',' << e.lpRecErrors[i][k] << '\n';
        }
    }
}

std::string runRecordJson(const RunRecord& record)
{
    std::string text;
    JsonWriter w(text);
    writeRunRecord(w, record);
    return text;
}

// The record is written to text and parsed back so both overloads share one flattening.
// ordered_json keeps the writer's key order, so the comment lines follow the JSON's order.
std::string runCsvComments(const RunRecord& record) { return runCsvComments(Json::parse(runRecordJson(record))); }

std::string runCsvComments(const Json& run)
{
    std::ostringstream out;
    // Anything other than an object, such as null or an array, gives an empty string.
    if (run.is_object()) writeCommentLines(out, run, "");
    return out.str();
}

std::string jsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

} // namespace mirokel
