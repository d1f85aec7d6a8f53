// Checks of typed input that the system cannot use. Each returns an empty text when the
// input is usable, or a clear message that refuses it; the dialogs and the batch command
// line refuse such input before any member changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirokel {

constexpr std::int32_t maxNoiseLevelInput = 10922;   // keeps the noise draws within 32 bits
constexpr std::int32_t maxUnsigned16Input = 65535;   // the widest value a 16-bit setting holds
constexpr std::int32_t fullEnergyInput = 100;        // saved energy levels are percentages
constexpr double leastUpperBound = 0.001;            // the fixed upper bound of the statistics graph, …
constexpr double greatestUpperBound = 1.0;           // … a fraction of the error

// ---- Typed text ----
// The fields of the dialogs and the Tmin entry take a number only when the whole text is
// one: "12a", "0.25x", "1e3", "0x10", a lone sign and empty or blank text are refused with
// the field's message, which quotes what was typed, rather than read as the digits they
// start with (or 0).

// A whole number: blanks (spaces, tabs) around it, an optional sign, decimal digits and
// nothing else. Its value saturates at ±10^15, beyond every field's range, so that a number
// of any length is refused by its range check rather than wrapped into it.
std::optional<std::int64_t> readWholeNumber(std::string_view text);

// A decimal fraction: blanks around it, an optional sign, digits with at most one decimal
// point and at least one digit ("0.25", ".5", "2", "3."). No exponent ("1e3"), no "inf" or
// "nan", no hexadecimal, nothing after it: a bound is typed as the dialog shows it for
// the usual values, and a text that is only partly a number is not guessed at. Beyond the
// range of a double it is infinite, below it 0.
std::optional<double> readDecimalFraction(std::string_view text);

// The typed text as a refusal quotes it: without the blanks around it, and cut after 40
// characters (with "...") so that a pasted page does not fill the message box.
std::string quotedTyped(std::string_view text);

// The text of a field that must hold a whole number from `least` to `greatest`: empty when
// it does, else `what` must be a whole number, not "12a". / `what` (99999999999) must lie
// between 1 and 65535.
std::string checkTypedNumber(const char* what, std::string_view text, std::int64_t least, std::int64_t greatest);

// The entries of a list of etalon numbers that a dialog reads (`what` names the list):
// the first `needed` must be etalon numbers from 1 to the alphabet size; the others must be
// too when they are there at all (an empty entry between separators is there). Each entry
// is the text between separators, as readTypedEntries cuts it.
std::string checkEtalonEntries(const char* what, const std::vector<std::string>& entries, std::size_t needed,
                               std::int64_t alphabetSize);

// ---- Numbers ----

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

// A saved energy level, in percent of a pulse's energy: 0 to 100.
std::string checkEnergyLevelInput(std::int64_t level);

// The grid of a simulation: at least 2 noise steps, at least 1 repeat, a highest noise
// level within 10922, and pulse counts from … to within the bounds of the geometry.
std::string checkSimulationGridInput(std::int64_t pulsesFrom, std::int64_t pulsesTo, std::int64_t noiseInitial,
                                     std::int64_t noiseSteps, std::int64_t noiseIncrement, std::int64_t repeats,
                                     std::int64_t length, std::int64_t tmin, std::int64_t tmax,
                                     std::int64_t impulseSize);

// The text of the fixed upper bound of the statistics graph: a decimal fraction
// (readDecimalFraction) from 0.001 to 1.
std::string checkUpperBoundText(std::string_view text);

// A subset init position from 1 on (placement starts at position − 1).
std::string checkInitPositionInput(std::int64_t position);

} // namespace mirokel
