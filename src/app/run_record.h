// The record of the run that produced a result, so that a result alone says how to repeat
// it: the settings that decided its numbers (named as mirokel-cli's options are), the
// random streams when it started, its start and end times, and the program's version.
// The statistics view draws from the record of its simulation, and every saved result
// carries the record of its run.
#pragma once

#include "model/random_streams.h"
#include "model/series_header.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirokel {

struct AppState;

// The grid of a simulation: its pulse counts, noise levels and repeats.
struct RunGrid {
    std::uint16_t pulsesIncrement = 0;
    std::uint16_t noiseInitial = 0;
    std::uint16_t noiseSteps = 0;
    std::uint16_t noiseIncrement = 0;
    std::uint16_t repeats = 0;
};

struct RunSettings {
    std::uint16_t seriesType = 0;
    std::uint16_t taskType = 0;
    std::uint16_t processingMode = 0;
    std::int32_t length = 0;       // samples
    std::uint16_t impulseSize = 0; // samples of every etalon
    std::uint16_t tmin = 0;
    std::uint16_t tmax = 0;
    std::uint16_t pulses = 0;      // the pulse count asked for
    std::uint16_t minPulses = 0;
    std::uint16_t maxPulses = 0;
    std::int16_t noise = 0;        // standard deviation, sample units
    std::int16_t lost = 0;         // percent
    std::int16_t makeEnergy = 0;   // percent
    std::int16_t procEnergy = 0;   // percent
    std::int16_t amplitude = 0;
    std::vector<std::uint16_t> etalons;             // in use, in the order of the required list
    std::vector<std::int32_t> subset;               // the composed subset
    std::vector<std::vector<std::int32_t>> reserved; // the reserved subsets, in order
    std::uint16_t employment = 0;
    std::uint16_t initPosition = 0;
    std::uint16_t proceeding = 0;
    std::optional<RunGrid> grid; // a simulation's only
};

struct RunRecord {
    RunSettings settings;
    RandomStreams streams;    // when the run started
    std::int64_t started = 0; // seconds since the epoch
    std::int64_t finished = 0;
};

// The application state as the "state" of a result shows it.
struct StateFields {
    std::uint16_t taskType = 0;
    std::uint16_t seriesType = 0;
    std::uint16_t processingMode = 0;
    std::int32_t viewMode = 0;
    std::uint16_t resultKind = 0;
    std::uint16_t impulseQuantity = 0;
    std::int32_t seriesLength = 0;
    std::int16_t noiseLevel = 0;
    std::int16_t lostDataLevel = 0;
    std::int16_t makeEnergyLevel = 0;
    std::int16_t procEnergyLevel = 0;
    std::vector<std::uint16_t> requiredList;
};

// A completed simulation, published with its tables (lpRestErrorHeader) only when the run
// completes: what the statistics view draws besides the tables and what saved results
// say of the run. Settings changed since do not reach it.
struct SimulationRecord {
    RunRecord run;
    StateFields state;              // as the run was shown
    SeriesHeader* series = nullptr; // owned: the series record as the run left it
};

// The settings in force in `state`, with the simulation's grid when `simulation`.
RunSettings runSettingsOf(const AppState& state, bool simulation);

StateFields stateFieldsOf(const AppState& state);

// "mirokel <version>".
std::string programName();

// ISO 8601 in UTC: "2026-12-13T08:30:00Z".
std::string isoUtcTime(std::int64_t seconds);

} // namespace mirokel
