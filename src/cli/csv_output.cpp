// Checking and writing the CSV of the error tables.
#include "cli/csv_output.h"

#include "app/result_files.h"
#include "cli/stderr_output.h"

#include <sstream>

namespace mirokel::cli {

// With no path, target stays unset and write does nothing. The path is refused when
// checkOutputPath reports a fault or when it names the same file as any input. target is set only
// after every check passes.
std::string CsvOutput::prepare(const std::optional<std::string>& path, const std::vector<std::string>& inputs)
{
    if (!path) return {};
    OutputTarget checked;
    if (std::string fault = checkOutputPath(*path, checked); !fault.empty())
        return "cannot write the CSV file: " + fault;
    for (const std::string& input : inputs)
        if (sameFile(checked, input))
            return "cannot write the CSV file: \"" + *path + "\" is the input \"" + input + "\"";
    target = checked;
    return {};
}

// The whole text is built in memory, comment lines first, and is written by a single
// writeOutputFile call.
bool CsvOutput::write(const RestErrorHeader& errors, const std::string& comments) const
{
    if (!target) return true;
    std::ostringstream csv;
    csv << comments;
    writeSimulationCsv(csv, errors);
    if (std::string fault = writeOutputFile(*target, csv.str()); !fault.empty()) {
        printError("the CSV file was not written: " + fault);
        return false;
    }
    return true;
}

} // namespace mirokel::cli
