// The searches on a caller's own data, for `mirokel-cli detect` and the Python module's
// detect: the task, the pulse count and the tuples choose a series type and a processing
// mode, the routine table chooses the search, and the search runs on a series record
// filled from the caller's samples, with the caller's etalons as the alphabet.
#pragma once

#include "app/result_files.h"
#include "cli/options.h"
#include "platform/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirokel::cli {

constexpr std::int64_t mostDetectEtalons = 20;    // etalons of one search, as the alphabet holds
constexpr std::int64_t mostRankedChains = 1000;   // ranked chains one search keeps at most

// "detection" 1, "recognition" 2, "joint" 4 (the task-type codes); nothing for another name.
std::optional<std::uint16_t> detectTaskCode(std::string_view name);
const char* detectTaskName(std::uint16_t taskType);

struct DetectRequest {
    std::vector<std::int16_t> series;               // the samples searched
    std::vector<std::vector<std::int16_t>> etalons; // one etalon per row, all of one length; row k is etalon k + 1
    std::int64_t tmin = 0;                          // least distance between pulse starts, samples
    std::int64_t tmax = 0;                          // greatest distance between pulse starts, samples
    std::uint16_t taskType = 4;                     // 1 detection, 2 recognition, 4 joint
    std::optional<std::int64_t> pulses;             // known pulse count; absent: unknown count
    std::int64_t energy = 100;                      // least share of an etalon's energy a pulse keeps, percent
    std::optional<std::vector<NumberList>> tuples;  // etalon numbers (1-based); tuple searches when given
    std::int64_t chains = 1;                        // ranked chains reported: 1 … mostRankedChains
    std::int64_t proceeding = 1;                    // tuple phase: 1 complete, 2 probably shifted complete
};

// The refusal of the first part of the request the searches cannot use, or an empty text.
std::string checkDetectRequest(const DetectRequest& request);

// What a search gave, or why it gave nothing.
struct DetectOutcome {
    Json result = Json::object(); // routine, seriesType, processingMode, task, pulses, positions, etalons, cuts,
                                  // measure, recognized, tupleGroups, chains (when asked for more than one), run
    std::string failure;          // the message of a search that could not run (out of memory), or empty
};

// Runs the search of a checked request. `clock` gives the times of the run record.
DetectOutcome runDetection(const DetectRequest& request, Clock& clock);

} // namespace mirokel::cli
