// Memory that runs out outside the allocation helper: the strings and containers of the
// standard library throw std::bad_alloc. Each operation of the user's (a command, a paint,
// a click, a key, start-up) runs guarded, so that such a failure ends that operation with
// a message instead of ending the program; what the allocation helper refuses is reported
// where it happens, with the object's own message.
#pragma once

#include "platform/window.h"

#include <new>

namespace mirokel {

// Shows that the operation ran out of memory; a message box that cannot be shown either
// is given up silently.
void reportOutOfMemory(Window& window) noexcept;

// Runs `operation`; true when it ran to its end, false after reporting a memory failure.
template <class Operation>
bool runGuarded(Window& window, Operation&& operation) noexcept
{
    try {
        operation();
        return true;
    } catch (const std::bad_alloc&) {
        reportOutOfMemory(window);
        return false;
    }
}

} // namespace mirokel
