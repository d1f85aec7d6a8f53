// The output file helper: which file a path leads to, which paths it refuses before any
// work, the name of its temporary file, and a write that Ctrl-C cannot cut short.
#include "platform/output_file.h"

#include "scratch_files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace mirokel {
namespace {

namespace fs = std::filesystem;

// Lists the entry names of a folder, sorted so that a test can compare them with an expected
// vector whatever order the directory iteration gives.
std::vector<std::string> namesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The temporary name is the target's name with a leading dot and the suffix ".mirokel-XXXXXX", in
// the target's folder. The dot and suffix take 16 bytes, so with nameMax 255 at most 239 bytes of
// the name remain: a name of 240 loses one byte, and one of 254 loses the ".csv" as well. With
// nameMax 19 only 3 bytes remain, and "ab" plus the first byte of a two-byte character becomes
// ".ab".
TEST(OutputFile, TemporaryNameIsADotFileThatFitsTheFolder)
{
    const std::string cyrillic = "\xd0\x96"; // one character of two bytes
    const struct {
        std::string path;
        std::size_t nameMax;
        std::string expected;
    } cases[] = {
        {"errors.csv", 255, ".errors.csv.mirokel-XXXXXX"},
        {"out/errors.csv", 255, "out/.errors.csv.mirokel-XXXXXX"},
        {"/a/b/" + std::string(239, 'n'), 255, "/a/b/." + std::string(239, 'n') + ".mirokel-XXXXXX"},
        {std::string(240, 'n'), 255, "." + std::string(239, 'n') + ".mirokel-XXXXXX"},
        {std::string(250, 'n') + ".csv", 255, "." + std::string(239, 'n') + ".mirokel-XXXXXX"},
        // The cut falls inside the two bytes of the last character kept: it goes whole.
        {"ab" + cyrillic + "cd", 19, ".ab.mirokel-XXXXXX"},
        {"abc" + cyrillic + "d", 20, ".abc.mirokel-XXXXXX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string name = temporaryNameFor(c.path, c.nameMax);
        EXPECT_EQ(name, c.expected);
        // Only the file name part has to fit nameMax; the folder prefix may make the whole path
        // longer.
        EXPECT_LE(fs::path(name).filename().string().size(), c.nameMax);
    }
}

// Each refusal is checked by a part of its message, so the rest of the wording may change. The
// last name has 256 bytes, one past the usual limit for a file name.
TEST(OutputFile, PathsThatCannotBeWrittenAreRefusedBeforeAnyWork)
{
    const fs::path dir = test::scratchDirectory("output_file");
    fs::create_directory(dir / "folder");
    // The link is dangling and relative: the check must follow it and refuse because the folder it
    // leads into is missing.
    fs::create_symlink("missing/new.csv", dir / "to-missing-folder.csv");
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {"", "empty"},
        {(dir / "folder").string(), "is a directory"},
        {(dir / "folder/").string(), "is a directory"},
        {(dir / "missing/x.csv").string(), "does not exist"},
        {(dir / "to-missing-folder.csv").string(), "where the link"},
        {(dir / std::string(256, 'n')).string(), "File name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        OutputTarget target;
        const std::string fault = checkOutputPath(c.path, target);
        EXPECT_NE(fault.find(c.reason), std::string::npos) << fault;
    }
    // After all the checks the folder holds only what the test made itself: a check creates no
    // probe or temporary file.
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"folder", "to-missing-folder.csv"})) << "a check leaves nothing";
    fs::remove_all(dir);
}

// A link to a file not yet made, and a name of 254 bytes whose temporary name has to be cut. Both
// must write their contents where the path leads.
TEST(OutputFile, LinkIsWrittenThroughToItsTargetAndStaysALink)
{
    const fs::path dir = test::scratchDirectory("output_file");
    fs::create_directory(dir / "real");
    fs::create_symlink("real/new.csv", dir / "link.csv");
    const std::string longName = (dir / (std::string(250, 'n') + ".csv")).string();
    for (const std::string& path : {(dir / "link.csv").string(), longName}) {
        SCOPED_TRACE(path);
        OutputTarget target;
        ASSERT_EQ(checkOutputPath(path, target), "");
        EXPECT_EQ(writeOutputFile(target, "a,b\n"), "");
        EXPECT_EQ(test::readFile(path), "a,b\n");
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_EQ(test::readFile(dir / "real/new.csv"), "a,b\n");
    EXPECT_EQ(namesIn(dir / "real"), std::vector<std::string>{"new.csv"});
    // The folder holds "real", the link and the long file; any fourth entry would be a temporary
    // file left behind.
    EXPECT_EQ(namesIn(dir).size(), 3u) << "no temporary file is left";

    OutputTarget target;
    ASSERT_EQ(checkOutputPath((dir / "link.csv").string(), target), "");
    // sameFile compares the file the check resolved with another path. The link's target and a
    // path through ".." to the link both name it; the long file does not.
    EXPECT_TRUE(sameFile(target, (dir / "real/new.csv").string()));
    EXPECT_TRUE(sameFile(target, (dir / "real/../link.csv").string()));
    EXPECT_FALSE(sameFile(target, longName));
    fs::remove_all(dir);
}

TEST(OutputFile, DashIsTheStandardOutput)
{
    OutputTarget target;
    ASSERT_EQ(checkOutputPath("-", target), "");
    // "-" is written to directly, with no temporary file and no rename.
    EXPECT_TRUE(target.direct);
    EXPECT_EQ(target.descriptor, STDOUT_FILENO);
}

// Ctrl-C while a large file is written: the process ends by the signal only once the file
// is complete under its name, and no temporary file is left beside it.
TEST(OutputFile, InterruptDuringTheWriteWaitsForTheRename)
{
    const fs::path dir = test::scratchDirectory("output_file");
    const std::string path = (dir / "large.csv").string();
    // 96 MiB, so that the write lasts long enough for the interrupt to arrive while it runs.
    const std::string contents(std::size_t{96} << 20, 'x');
    OutputTarget target;
    ASSERT_EQ(checkOutputPath(path, target), "");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child needs the default SIGINT action, so that ending by the signal is what the
        // parent sees. _exit leaves the test framework's own exit handling out of the child; 3
        // marks a failed write.
        signal(SIGINT, SIG_DFL);
        _exit(writeOutputFile(target, contents).empty() ? 0 : 3);
    }
    // The interrupt comes as soon as the temporary file appears.
    bool seen = false;
    // Up to 20000 polls of 200 µs, about four seconds, for a name starting with the temporary
    // prefix.
    for (int i = 0; i < 20000 && !seen; ++i) {
        for (const std::string& name : namesIn(dir)) seen = seen || name.rfind(".large.csv.mirokel-", 0) == 0;
        if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(seen);
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    // Dying by SIGINT, not exiting, shows the signal was held back and then acted on; the listing
    // and size show it acted only after the complete file took its name.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "the signal is delivered after the write";
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"large.csv"});
    EXPECT_EQ(fs::file_size(path), contents.size());
    fs::remove_all(dir);
}

} // namespace
} // namespace mirokel
