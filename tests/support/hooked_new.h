// The test binary replaces the global operator new: while a StandardAllocationsHooked is
// alive, every allocation of the standard library's strings and containers passes the
// allocation hook too, on every thread, so that a test can make them run out of memory.
#pragma once

namespace mirokel::test {

class StandardAllocationsHooked {
public:
    StandardAllocationsHooked();
    ~StandardAllocationsHooked();
    StandardAllocationsHooked(const StandardAllocationsHooked&) = delete;
    StandardAllocationsHooked& operator=(const StandardAllocationsHooked&) = delete;
};

} // namespace mirokel::test
