// Printing JSON lines, and the checks of standard output.
#include "cli/json_lines.h"

#include "cli/commands.h"
#include "cli/stderr_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace mirokel::cli {

namespace {

bool outputFailed = false; // a write to standard output failed, and was reported

bool reportOutputFault(int error)
{
    if (!outputFailed) printError(std::string("cannot write to standard output: ") + std::strerror(error));
    outputFailed = true;
    return false;
}

} // namespace

bool printJsonLine(const Json& value) { return printJsonLine(jsonText(value)); }

bool printJsonLine(const std::string& text)
{
    if (outputFailed) return false;
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                         std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
    return written || reportOutputFault(errno != 0 ? errno : EIO);
}

void reserveStandardStreams()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Opened for reading only, standard output refuses every write with EBADF.
        const int opened = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

int finishStandardOutput(int status)
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) reportOutputFault(errno != 0 ? errno : EIO);
    return outputFailed && status == exitDone ? exitFailed : status;
}

} // namespace mirokel::cli
