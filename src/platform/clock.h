// The calendar clock: the current time in seconds and its local-time text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mirokel {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t secondsNow() = 0;
    // The local time of `seconds` as text, e.g. "Fri Dec 11 11:09:15 2026".
    virtual std::string localTimeText(std::int64_t seconds) = 0;
};

// The time that SOURCE_DATE_EPOCH gives (seconds since the epoch, the reproducible-builds
// convention), when it is set to a number; then every time shown or written is that time,
// so that pictures and files are the same from run to run.
std::optional<std::int64_t> sourceDateEpoch();

// The machine's clock, or SOURCE_DATE_EPOCH when it is set.
class SystemClock final : public Clock {
public:
    std::int64_t secondsNow() override;
    std::string localTimeText(std::int64_t seconds) override;
};

} // namespace mirokel
