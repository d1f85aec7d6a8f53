// Checks of typed input that the system cannot use. Each returns an empty text when the
// input is usable, or a clear message that refuses it; the dialogs and the batch command
// line refuse such input before any member changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirokel {

constexpr std::int32_t maxNoiseLevelInput = 10922;   // keeps the noise draws within 32 bits
constexpr std::int32_t maxUnsigned16Input = 65535;   // the widest value a 16-bit setting holds
constexpr std::int32_t fullEnergyInput = 100;        // saved energy levels are percentages

// A typed number from `least` to `greatest`: the range of a setting, or the width it is
// kept in, so that no number is stored wrapped into another. `what` names it for the
// message ("Tmin (70000) must lie between 1 and 65535.").
std::string checkRangeInput(const char* what, std::int64_t value, std::int64_t least, std::int64_t greatest);

// Series length, Tmin and Tmax for etalons of `impulseSize` samples: Tmin at least 1 and
// not above Tmax, both within 16 bits, Tmax not below the pulse length, the length from
// the pulse length to 32767, and a feasible pulse count that the proposed count (the
// midpoint of the bounds) does not miss.
std::string checkSeriesGeometryInput(std::int64_t length, std::int64_t tmin, std::int64_t tmax,
                                     std::int64_t impulseSize);

// A noise level from 0 to 10922.
std::string checkNoiseLevelInput(std::int64_t level);

// An etalon number from 1 to the alphabet size.
std::string checkEtalonNumberInput(std::int64_t number, std::int64_t alphabetSize);

// A list of etalon numbers typed into a dialog (`what` names it): each from 1 to the
// alphabet size.
std::string checkEtalonListInput(const char* what, const std::vector<std::int32_t>& numbers,
                                 std::int64_t alphabetSize);

// A saved energy level, in percent of a pulse's energy: 0 to 100.
std::string checkEnergyLevelInput(std::int64_t level);

// The grid of a simulation: at least 2 noise steps, at least 1 repeat, a highest noise
// level within 10922, and pulse counts from … to within the bounds of the geometry.
std::string checkSimulationGridInput(std::int64_t pulsesFrom, std::int64_t pulsesTo, std::int64_t noiseInitial,
                                     std::int64_t noiseSteps, std::int64_t noiseIncrement, std::int64_t repeats,
                                     std::int64_t length, std::int64_t tmin, std::int64_t tmax,
                                     std::int64_t impulseSize);

// The fixed upper bound of the statistics graph: at least 0.001.
std::string checkUpperBoundInput(double bound);

// A subset init position from 1 on (placement starts at position − 1).
std::string checkInitPositionInput(std::int64_t position);

} // namespace mirokel
