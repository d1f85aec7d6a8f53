// Checks of typed input.
#include "app/input_checks.h"

#include "model/series_header.h"
#include "platform/window.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace mirokel {

namespace {

// An inclusive range of pulse counts.
struct Bounds {
    std::int64_t least;
    std::int64_t greatest;
};

// Pulse counts a series of this geometry can hold; the least raised to 1.
Bounds pulseCountBounds(std::int64_t length, std::int64_t tmin, std::int64_t tmax, std::int64_t impulseSize)
{
    // least is the length plus one pulse less a sample, divided by Tmax. greatest is the length
    // less a pulse plus Tmin, divided by Tmin. With length 1000, Tmin 50, Tmax 200 and pulses of
    // 20 samples, least = 1019 / 200 = 5 and greatest = 1030 / 50 = 20.
    const std::int64_t least = (length + impulseSize - 1) / tmax;
    return {least == 0 ? 1 : least, (length - impulseSize + tmin) / tmin};
}

// Whether the geometry gives a usable pulse count: the builder takes the counts of the
// bounds above, and the selectors and the simulation propose the midpoint of the bounds
// with the least not raised to 1, which must not be 0 either.
bool pulseCountFits(std::int64_t length, std::int64_t tmin, std::int64_t tmax, std::int64_t impulseSize)
{
    const Bounds b = pulseCountBounds(length, tmin, tmax, impulseSize);
    // For the example above, proposed = (5 + 20) / 2 = 12. With length 10, Tmin 10, Tmax 100 and
    // pulses of 5 samples, the bounds are 1 … 1, but proposed = (14 / 100 + 1) / 2 = 0, so this
    // geometry is refused.
    const std::int64_t proposed = ((length + impulseSize - 1) / tmax + b.greatest) / 2;
    return b.least <= b.greatest && proposed >= 1;
}

// b and c default to 0 so that messages with fewer numbers can call it with one or two.
std::string text(const char* format, long long a, long long b = 0, long long c = 0)
{
    return formatText(format, a, b, c);
}

// Clamping at each digit keeps magnitude * 10 + 9 far inside 64 bits, so no text is long enough to
// overflow the reading.
constexpr std::int64_t typedSaturation = 1'000'000'000'000'000; // 10^15: beyond every field
constexpr std::size_t quotedLimit = 40;                          // characters of typed text a message quotes

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view withoutBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The sign of a number, taken off the text: true when it is "-".
bool takeSign(std::string_view& text)
{
    // Only one sign is taken: "--5" leaves "-5", whose digit check then fails.
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

} // namespace

std::optional<std::int64_t> readWholeNumber(std::string_view text)
{
    text = withoutBlanks(text);
    const bool negative = takeSign(text);
    // A lone sign and empty or blank text leave nothing here and are refused.
    if (text.empty()) return std::nullopt;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        // Digits beyond the sixteenth keep the magnitude pinned at 10^15. So
        // "99999999999999999999" reads as 10^15, and the caller's range check refuses it instead
        // of seeing a wrapped value.
        magnitude = std::min(magnitude * 10 + (c - '0'), typedSaturation);
    }
    return negative ? -magnitude : magnitude;
}

std::optional<double> readDecimalFraction(std::string_view text)
{
    text = withoutBlanks(text);
    const bool negative = takeSign(text);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    // Without a point, the whole text is the whole part and the fraction is empty. "3." gives the
    // whole part "3" and an empty fraction, and ".5" gives an empty whole part.
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto allDigits = [](std::string_view part) {
        for (const char c : part)
            if (!isDigit(c)) return false;
        return true;
    };
    // A second point ends up in the fraction and fails its digit check. A lone "." has no digits
    // at all and is refused.
    if (whole.size() + fraction.size() == 0 || !allDigits(whole) || !allDigits(fraction)) return std::nullopt;

    double value = 0.0;
    // The sign was taken off above, and the fixed format reads no exponent, so only the digits and
    // the point are handed to from_chars.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        // Too many digits for a double: infinite when a digit before the point is not 0,
        // else too small to tell from 0.
        const bool large = whole.find_first_not_of('0') != std::string_view::npos;
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    // A negative result is returned as read; refusing it is left to the caller's range check.
    return negative ? -value : value;
}

std::string quotedTyped(std::string_view text)
{
    text = withoutBlanks(text);
    // The limit counts bytes, not displayed characters.
    if (text.size() <= quotedLimit) return std::string(text);
    std::size_t cut = quotedLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut; // not inside a UTF-8 character
    return std::string(text.substr(0, cut)) + "...";
}

std::string checkTypedNumber(const char* what, std::string_view text, std::int64_t least, std::int64_t greatest)
{
    const std::optional<std::int64_t> number = readWholeNumber(text);
    // Text that is not a whole number is refused before its range is looked at, with its own
    // message.
    if (!number) return formatText("%s must be a whole number, not \"%s\".", what, quotedTyped(text).c_str());
    if (*number >= least && *number <= greatest) return {};
    return formatText("%s (%s) must lie between %lld and %lld.", what, quotedTyped(text).c_str(),
                      static_cast<long long>(least), static_cast<long long>(greatest));
}

std::string checkEtalonEntries(const char* what, const std::vector<std::string>& entries, std::size_t needed,
                               std::int64_t alphabetSize)
{
    // The loop runs to the larger of `needed` and the entries present. Below `needed`, a missing
    // entry ends the check. Beyond it, only entries that are there are checked. With needed 3,
    // alphabet 4 and entries "2", "5", the refusal names number 2 as "5". With entries "1", "2",
    // number 3 is missing.
    for (std::size_t i = 0; i < std::max(needed, entries.size()); ++i) {
        if (i >= entries.size())
            return formatText("%s must hold %zu etalon numbers from 1 to %lld; number %zu is missing.", what, needed,
                              static_cast<long long>(alphabetSize), i + 1);
        const std::optional<std::int64_t> number = readWholeNumber(entries[i]);
        if (number && *number >= 1 && *number <= alphabetSize) continue;
        return formatText("%s must hold etalon numbers from 1 to %lld; number %zu is \"%s\".", what,
                          static_cast<long long>(alphabetSize), i + 1, quotedTyped(entries[i]).c_str());
    }
    return {};
}

std::string checkRangeInput(const char* what, std::int64_t value, std::int64_t least, std::int64_t greatest)
{
    if (value >= least && value <= greatest) return {};
    return formatText("%s (%lld) must lie between %lld and %lld.", what, static_cast<long long>(value),
                      static_cast<long long>(least), static_cast<long long>(greatest));
}

std::string checkSeriesGeometryInput(std::int64_t length, std::int64_t tmin, std::int64_t tmax,
                                     std::int64_t impulseSize)
{
    // Below 1 the geometry's own message is the clearer one; above 16 bits only this one.
    if (tmin > maxUnsigned16Input) return checkRangeInput("Tmin", tmin, 1, maxUnsigned16Input);
    if (tmax > maxUnsigned16Input) return checkRangeInput("Tmax", tmax, 1, maxUnsigned16Input);
    // seriesGeometryFault takes impulse size, Tmin, Tmax and length, in that order, unlike this
    // function's parameters.
    std::string fault = seriesGeometryFault(impulseSize, tmin, tmax, length);
    if (!fault.empty()) return fault;
    // Reached only once seriesGeometryFault has returned empty text.
    if (!pulseCountFits(length, tmin, tmax, impulseSize))
        return text("No pulse count fits a series of %lld samples with Tmin %lld and Tmax %lld.", length, tmin, tmax);
    return {};
}

std::string checkNoiseLevelInput(std::int64_t level)
{
    if (level < 0 || level > maxNoiseLevelInput)
        return text("The noise level (%lld) must lie between 0 and %lld.", level, maxNoiseLevelInput);
    return {};
}

std::string checkEtalonNumberInput(std::int64_t number, std::int64_t alphabetSize)
{
    if (number < 1 || number > alphabetSize)
        return text("The etalon number (%lld) must lie between 1 and %lld.", number, alphabetSize);
    return {};
}

std::string checkEnergyLevelInput(std::int64_t level)
{
    return checkRangeInput("The saved energy level", level, 0, fullEnergyInput);
}

std::string checkSimulationGridInput(std::int64_t pulsesFrom, std::int64_t pulsesTo, std::int64_t noiseInitial,
                                     std::int64_t noiseSteps, std::int64_t noiseIncrement, std::int64_t repeats,
                                     std::int64_t length, std::int64_t tmin, std::int64_t tmax,
                                     std::int64_t impulseSize)
{
    if (noiseSteps < 2) return "The simulation needs at least 2 noise steps.";
    if (repeats < 1) return "The number of repeats must be at least 1.";
    // highest is the level of the last step. Initial 100, increment 50 and 5 steps give 100 + 50 ·
    // 4 = 300.
    const std::int64_t highest = noiseInitial + noiseIncrement * (noiseSteps - 1);
    if (noiseInitial < 0 || highest > maxNoiseLevelInput)
        return text("The noise levels run from %lld to %lld; they must lie between 0 and %lld.", noiseInitial, highest,
                    maxNoiseLevelInput);
    // The geometry is checked before the pulse counts, because the bounds below divide by its Tmin
    // and Tmax.
    if (std::string fault = checkSeriesGeometryInput(length, tmin, tmax, impulseSize); !fault.empty()) return fault;
    const Bounds b = pulseCountBounds(length, tmin, tmax, impulseSize);
    // These bounds have the least raised to 1. With bounds 5 … 20, "from 4 to 10" and "from 12 to
    // 8" are both refused.
    if (pulsesFrom > pulsesTo || pulsesFrom < b.least || pulsesTo > b.greatest)
        return text("The pulse counts must run upward within %lld … %lld for this series.", b.least, b.greatest) +
               text(" (from %lld to %lld was given)", pulsesFrom, pulsesTo);
    return {};
}

std::string checkUpperBoundText(std::string_view text)
{
    const std::optional<double> bound = readDecimalFraction(text);
    if (!bound)
        return formatText("The upper bound must be a decimal number such as 0.25, not \"%s\".", quotedTyped(text).c_str());
    // The graph draws errors as fractions up to 1 and scales them by 1000 / (1000 · bound)
    // in whole numbers: above 1 every curve would lie flat on the axis.
    if (!(*bound >= leastUpperBound && *bound <= greatestUpperBound))
        return formatText("The upper bound (%s) must lie between 0.001 and 1.", quotedTyped(text).c_str());
    return {};
}

std::string checkInitPositionInput(std::int64_t position)
{
    if (position < 1 || position > 65535) return "The subset init position must be at least 1.";
    return {};
}

} // namespace mirokel
