// The --csv file of simulate and merge: its path checked before any work, the file written
// only once the tables are complete.
#pragma once

#include "engine/rest_error_header.h"
#include "platform/output_file.h"

#include <optional>
#include <string>
#include <vector>

namespace mirokel::cli {

class CsvOutput {
public:
    // Checks the path when one was given; `inputs` are the files the command reads, which
    // the CSV must not replace. Empty, or the refusal.
    std::string prepare(const std::optional<std::string>& path, const std::vector<std::string>& inputs = {});

    // Writes the CSV when a path was given: the comment lines of the run's record, then the
    // tables; false after saying why on standard error.
    bool write(const RestErrorHeader& errors, const std::string& comments) const;

private:
    std::optional<OutputTarget> target;
};

} // namespace mirokel::cli
