// The results as data, written alike by mirokel-cli and by the window's " Save results
// as...": the application state, the series record, the chains record and the
// simulation's error tables as JSON (keys in the documented order), and the error tables
// as CSV. Arrays are cut to the counts the records give.
#pragma once

#include "app/app_state.h"
#include "app/run_record.h"
#include "engine/chains_header.h"
#include "engine/rest_error_header.h"
#include "model/series_header.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <string>

namespace mirokel {

// The JSON of the command line's own compositions (shards, merges): objects are built
// from Json::object(), never by filling a null value, which when memory runs out while it
// becomes an object is left broken and crashes when destroyed.
using Json = nlohmann::ordered_json;

// One line of `run`: {"command", "index", "state", "series", "chains"}, compact. state:
// taskType, seriesType, processingMode, viewMode, resultKind, impulseQuantity,
// seriesLength, noiseLevel, lostDataLevel, makeEnergyLevel, procEnergyLevel,
// requiredList; series: the series record, or null; chains: the chains record with one
// object per pretender in rank order, or null.
// run: the record of the command's run.
std::string runLineJson(const char* command, std::int64_t index, const AppState& state, const RunRecord& run);

// The result of `simulate`, compact: the state as the run was shown, the grid, the three
// tables [noise step][pulse point], the labels of the run, the time it took and the run's
// record.
std::string simulationJson(const SimulationRecord& record, const RestErrorHeader& errors, double elapsedSeconds);

// noise_level,pulses,restoring_error,detection_error,recognition_errors, then one row per
// noise level and pulse count, in table order.
void writeSimulationCsv(std::ostream& out, const RestErrorHeader& errors);

// The record of a run as a JSON object: "program", "settings" (named as mirokel-cli's
// options), "streams" (their states when the run started), "started" and "finished"
// (ISO 8601, UTC).
std::string runRecordJson(const RunRecord& record);

// The record's JSON object as "# key: value" lines for the head of a CSV, nested keys
// joined by dots ("# settings.tmin: 40"); nothing for a value that is not an object.
std::string runCsvComments(const Json& run);
std::string runCsvComments(const RunRecord& record);

// Compact one-line text (label bytes that are not UTF-8 are replaced, never thrown on).
std::string jsonText(const Json& value);

} // namespace mirokel
