// The results as data, written alike by mirokel-cli and by the window's " Save results
// as...": the application state, the series record, the chains record and the
// simulation's error tables as JSON (keys in the documented order), and the error tables
// as CSV. Arrays are cut to the counts the records give.
#pragma once

#include "app/app_state.h"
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
std::string runLineJson(const char* command, std::int64_t index, const AppState& state);

// The result of `simulate`, compact: the state, the grid, the three tables [noise step]
// [pulse point], the labels of the run and the time it took.
std::string simulationJson(const AppState& state, const RestErrorHeader& errors, double elapsedSeconds);

// noise_level,pulses,restoring_error,detection_error,recognition_errors, then one row per
// noise level and pulse count, in table order.
void writeSimulationCsv(std::ostream& out, const RestErrorHeader& errors);

// "# " comment lines for the head of a saved CSV: the version, the settings and the grid
// of the run, and its start and end times (local time).
std::string simulationCsvComments(const AppState& state, const RestErrorHeader& errors);

// Compact one-line text (label bytes that are not UTF-8 are replaced, never thrown on).
std::string jsonText(const Json& value);

} // namespace mirokel
