// Runs of mirokel-cli with one recorded time: SOURCE_DATE_EPOCH fixes every time the
// program records, so that the outputs of separate runs compare equal.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace mirokel::test {

// SOURCE_DATE_EPOCH set to `seconds` while it lives: every run records that time.
class FixedTime {
public:
    explicit FixedTime(const char* seconds)
    {
        if (const char* before = std::getenv("SOURCE_DATE_EPOCH")) previous = before;
        setenv("SOURCE_DATE_EPOCH", seconds, 1);
    }
    ~FixedTime()
    {
        if (previous) {
            setenv("SOURCE_DATE_EPOCH", previous->c_str(), 1);
        } else {
            unsetenv("SOURCE_DATE_EPOCH");
        }
    }
    FixedTime(const FixedTime&) = delete;
    FixedTime& operator=(const FixedTime&) = delete;

private:
    std::optional<std::string> previous;
};

// The runs of every test record one time, so that the outputs of separate runs compare
// equal; a test that needs other times sets them with FixedTime.
inline const FixedTime everyRun("1765000000");

} // namespace mirokel::test
