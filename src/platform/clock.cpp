// The machine's calendar clock.
#include "platform/clock.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace mirokel {

std::optional<std::int64_t> sourceDateEpoch()
{
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (text == nullptr || *text == '\0') return std::nullopt;
    std::int64_t seconds = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, seconds);
    // Trailing characters, values beyond 64 bits and negative seconds all yield nullopt, so a
    // value like "12x" or "-5" leaves the machine clock in use, as an unset or empty variable
    // does.
    if (error != std::errc() || stop != end || seconds < 0) return std::nullopt;
    return seconds;
}

std::int64_t SystemClock::secondsNow()
{
    return sourceDateEpoch().value_or(static_cast<std::int64_t>(std::time(nullptr)));
}

std::string SystemClock::localTimeText(std::int64_t seconds)
{
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    // strftime returns 0 when the text would not fit in the 64 bytes, so the result is then an
    // empty string rather than a cut one.
    const std::size_t length = std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
    return std::string(text, length);
}

} // namespace mirokel
