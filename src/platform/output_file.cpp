// Writing a file whole or not at all.
#include "platform/output_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mirokel {

namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string systemFault(const char* what, const std::string& path, int error)
{
    return std::string(what) + " " + quoted(path) + ": " + std::strerror(error);
}

// Writes all of `contents` to an open descriptor; the errno of a failure, or 0.
int writeAll(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// The standard output or error when `path` is the same file (/dev/stdout, /proc/self/fd/1,
// or the file either is redirected to), else -1. Written through that descriptor, the
// contents follow what the process has printed instead of overwriting it.
int standardDescriptorOf(const std::string& path)
{
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return -1;
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat standard {};
        if (::fstat(fd, &standard) == 0 && standard.st_dev == file.st_dev && standard.st_ino == file.st_ino) return fd;
    }
    return -1;
}

std::string writeDirect(const OutputTarget& target, std::string_view contents)
{
    const std::string& path = target.path;
    if (target.descriptor >= 0) {
        std::fflush(nullptr); // what was printed comes first
        const int error = writeAll(target.descriptor, contents);
        return error == 0 ? std::string{} : systemFault("writing failed on", path, error);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return systemFault("cannot open", path, errno);
    const int error = writeAll(fd, contents);
    ::close(fd);
    return error == 0 ? std::string{} : systemFault("writing failed on", path, error);
}

// The permissions a new file gets: those of the file it replaces, or 0666 less the umask.
mode_t newFileMode(const std::string& path)
{
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Ctrl-C and SIGTERM held back while it lives, and delivered when it ends: a temporary
// file is then always renamed or removed first. A handler rather than a blocked mask, so
// that a signal that reaches another thread of the process is held back too.
std::atomic<int> heldSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void holdSignal(int signal) { heldSignal.store(signal); }

class HeldSignals {
public:
    HeldSignals()
    {
        struct sigaction hold {};
        hold.sa_handler = holdSignal;
        hold.sa_flags = SA_RESTART;
        sigemptyset(&hold.sa_mask);
        for (std::size_t i = 0; i < std::size(signals); ++i) ::sigaction(signals[i], &hold, &previous[i]);
    }
    ~HeldSignals()
    {
        for (std::size_t i = 0; i < std::size(signals); ++i) ::sigaction(signals[i], &previous[i], nullptr);
        if (const int signal = heldSignal.exchange(0); signal != 0) ::raise(signal);
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    static constexpr int signals[] = {SIGINT, SIGTERM};
    struct sigaction previous[std::size(signals)] {};
};

// The longest file name the folder of `path` takes.
std::size_t nameMaxBeside(const std::string& path)
{
    const fs::path folder = fs::path(path).has_parent_path() ? fs::path(path).parent_path() : fs::path(".");
    const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return most > 0 ? static_cast<std::size_t>(most) : 255;
}

// Creates the temporary file beside `path` and opens it for writing; its name in `name`.
int createTemporary(const std::string& path, std::string& name)
{
    std::string pattern = temporaryNameFor(path, nameMaxBeside(path));
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    name = buffer.data();
    return fd;
}

std::string writeReplacing(const std::string& path, std::string_view contents)
{
    const HeldSignals held;
    std::string temporary;
    const int fd = createTemporary(path, temporary);
    if (fd < 0) return systemFault("cannot create a temporary file beside", path, errno);
    int error = writeAll(fd, contents);
    if (error == 0 && ::fchmod(fd, newFileMode(path)) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error == 0) return {};
    ::unlink(temporary.c_str());
    return systemFault("writing failed on", path, error);
}

// The file that `path` names once its links are followed, whether that file exists or
// not (a link may lead to a name that is still free); empty after too many links.
fs::path followLinks(fs::path file)
{
    for (int links = 0; links < 40; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(file, error))) return file;
        const fs::path next = fs::read_symlink(file, error);
        if (error) return {};
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return {};
}

// Checks that a new file of the name `file` can be made in its folder: the name fits,
// and a temporary file can be created there (it is removed at once).
std::string checkCreatable(const std::string& path, const fs::path& file)
{
    if (file.filename().string().size() > nameMaxBeside(file.string()))
        return systemFault("cannot create", path, ENAMETOOLONG);
    const HeldSignals held;
    std::string probe;
    const int fd = createTemporary(file.string(), probe);
    if (fd < 0) return systemFault("cannot create a file in the folder of", path, errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

} // namespace

std::string checkOutputPath(const std::string& path, OutputTarget& target)
{
    if (path.empty()) return "the output file name is empty";
    if (path == "-") {
        target = {path, true, STDOUT_FILENO};
        return {};
    }
    std::error_code ignored; // a path that does not exist yet has no status
    const fs::file_status status = fs::status(path, ignored); // follows links
    if (fs::is_directory(status)) return quoted(path) + " is a directory";
    if (const int standard = standardDescriptorOf(path); standard >= 0) {
        target = {path, true, standard};
        return {};
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (::access(path.c_str(), W_OK) != 0) return systemFault("cannot write", path, errno);
        target = {path, true, -1};
        return {};
    }
    // A regular file is replaced where it lies, also when a link leads to it; a link to a
    // free name creates the file it leads to.
    const fs::path file = followLinks(path);
    if (file.empty()) return systemFault("cannot follow the links of", path, ELOOP);
    if (file.filename().empty() || file.filename() == "." || file.filename() == "..")
        return quoted(path) + " names a folder, not a file";
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        if (file == fs::path(path)) return "the folder of " + quoted(path) + " does not exist";
        return "the folder of " + quoted(file.string()) + ", where the link " + quoted(path) + " leads, does not exist";
    }
    if (::access(folder.c_str(), W_OK) != 0) return systemFault("cannot write in the folder of", path, errno);
    if (fs::exists(status) && ::access(file.c_str(), W_OK) != 0) return systemFault("cannot write", path, errno);
    if (std::string fault = checkCreatable(path, file); !fault.empty()) return fault;
    target = {file.string(), false, -1};
    return {};
}

std::string writeOutputFile(const OutputTarget& target, std::string_view contents)
{
    return target.direct ? writeDirect(target, contents) : writeReplacing(target.path, contents);
}

bool sameFile(const OutputTarget& target, const std::string& path)
{
    struct stat output {}, other {};
    const bool outputExists = target.descriptor >= 0 ? ::fstat(target.descriptor, &output) == 0
                                                     : ::stat(target.path.c_str(), &output) == 0;
    return outputExists && ::stat(path.c_str(), &other) == 0 && output.st_dev == other.st_dev &&
           output.st_ino == other.st_ino;
}

std::string temporaryNameFor(const std::string& path, std::size_t nameMax, std::string_view suffix)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(nameStart);
    const std::string_view infix = ".mirokel-";
    const std::size_t extra = 1 + infix.size() + suffix.size();
    if (name.size() + extra > nameMax) {
        std::size_t keep = nameMax > extra ? nameMax - extra : 0;
        // Never cut a character of several bytes in two.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
        name.resize(keep);
    }
    return path.substr(0, nameStart) + "." + name + std::string(infix) + std::string(suffix);
}

} // namespace mirokel
