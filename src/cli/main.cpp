// mirokel-cli: the workbench's batch command line (see `mirokel-cli --help`).
#include "cli/commands.h"
#include "cli/options.h"

#include <cstdio>
#include <exception>
#include <new>

int main(int argc, char** argv)
{
    using namespace mirokel::cli;
    try {
        const ParseOutcome outcome = parseCommandLine(argc, argv);
        if (!outcome.proceed) return outcome.exitStatus;
        switch (outcome.commandLine.subcommand) {
        case Subcommand::run: return runCommand(outcome.commandLine);
        case Subcommand::simulate: return simulateCommand(outcome.commandLine);
        case Subcommand::merge: return mergeCommand(outcome.commandLine);
        case Subcommand::snapshot: return snapshotCommand(outcome.commandLine);
        }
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
