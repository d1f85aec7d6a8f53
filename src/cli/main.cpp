// mirokel-cli: the workbench's batch command line (see `mirokel-cli --help`).
#include "cli/commands.h"
#include "cli/json_lines.h"
#include "cli/options.h"

#include <cstdio>
#include <exception>
#include <new>

namespace {

int runSubcommand(const mirokel::cli::CommandLine& line)
{
    using namespace mirokel::cli;
    switch (line.subcommand) {
    case Subcommand::run: return runCommand(line);
    case Subcommand::simulate: return simulateCommand(line);
    case Subcommand::merge: return mergeCommand(line);
    case Subcommand::snapshot: return snapshotCommand(line);
    case Subcommand::detect: return detectCommand(line);
    }
    return exitFailed;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace mirokel::cli;
    reserveStandardStreams();
    try {
        const ParseOutcome outcome = parseCommandLine(argc, argv);
        if (!outcome.proceed) return finishStandardOutput(outcome.exitStatus);
        return finishStandardOutput(runSubcommand(outcome.commandLine));
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "mirokel-cli: not enough memory\n");
    } catch (const std::exception& error) {
        // Every refusal and failure the commands expect is reported where it happens; what
        // arrives here is a fault of the program, reported as one.
        std::fprintf(stderr, "mirokel-cli: internal error: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "mirokel-cli: internal error\n");
    }
    return exitFailed;
}
