// The message of an operation stopped by a memory failure.
#include "platform/out_of_memory.h"

namespace mirokel {

void reportOutOfMemory(Window& window) noexcept
{
    try {
        showMessage(window, "Not enough memory: the operation was stopped.", " Out of memory ",
                    MessageIcon::exclamation);
    } catch (...) {
        // Nothing more can be said; the program goes on.
    }
}

} // namespace mirokel
