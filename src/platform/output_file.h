// Files of results and pictures, written so that nothing of the user's is lost: a new name
// or a regular file gets a temporary file beside it, `.NAME.mirokel-XXXXXX`, that is
// renamed over it only once it is complete; a device or a pipe (/dev/null, /dev/stdout, a
// FIFO) is written straight to, and `-` is the standard output. A link is written through
// to the file it leads to, whether that file exists yet or not. Nothing is ever removed
// but our own temporary file, and Ctrl-C or SIGTERM during the write waits until the
// temporary file is renamed or removed.
#pragma once

#include <string>
#include <string_view>

namespace mirokel {

struct OutputTarget {
    std::string path;    // the file to write: the given path, or the file a link leads to
    bool direct = false; // a device, a pipe or a socket: written straight to
    int descriptor = -1; // the process's own standard output or error, when the path names it
};

// Checks, before the work that produces its contents, that `path` can be written: not
// empty, not a directory, in a folder that exists and where a file can be created (a
// temporary one is created and removed to find out), with a name the file system takes,
// and not a read-only file. Returns an empty text with `target` set, or a message that
// names the path and the reason.
std::string checkOutputPath(const std::string& path, OutputTarget& target);

// Writes `contents` to the target. Returns an empty text, or a clear message after which
// the path is as it was before (a device or a pipe may have taken part of the contents).
std::string writeOutputFile(const OutputTarget& target, std::string_view contents);

// Whether the target is the same file as the one at `path` (same device and inode), so
// that a command can refuse to write over one of its own inputs.
bool sameFile(const OutputTarget& target, const std::string& path);

// The name of the temporary file written beside `path` before the rename, with `suffix`
// in place of the six X of mkstemp: `.NAME.mirokel-XXXXXX`, the name part shortened
// (at a character boundary) so that the whole stays within `nameMax` bytes.
std::string temporaryNameFor(const std::string& path, std::size_t nameMax, std::string_view suffix = "XXXXXX");

} // namespace mirokel
