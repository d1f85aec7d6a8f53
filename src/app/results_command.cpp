// " Save results as...": the data of the current view written to a file the user names,
// by the writers mirokel-cli prints with.
#include "app/application.h"
#include "app/result_files.h"
#include "platform/output_file.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

namespace mirokel {

namespace {

constexpr const char* caption = " Save results as ";

bool endsWithIgnoringCase(const std::string& name, std::string_view ending)
{
    // The name must be longer than the ending, so a bare ".csv" does not match. Each name
    // character is lowered before the comparison, so the ending must be given in lower case, and
    // "Out.CSV" matches ".csv".
    return name.size() > ending.size() &&
           std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char e, char c) { return std::tolower(static_cast<unsigned char>(c)) == e; });
}

bool hasStatistics(const AppState& s)
{
    // Statistics can be saved only from the result view showing statistics, with an error table
    // that is present and complete.
    return s.dwViewMode == view_mode::result && s.wResultKind == result_kind::statistics && s.lpRestErrorHeader != nullptr &&
           s.lpRestErrorHeader->ifComplete != 0;
}

bool hasRun(const Application& app)
{
    const AppState& s = app.state;
    // A run can be saved from any other result kind once a command has been recorded in runs.last.
    return s.dwViewMode == view_mode::result && s.wResultKind != result_kind::statistics && app.runs.last != nullptr;
}

// The file's contents for `name`, or nothing when its extension is not one of the view.
std::optional<std::string> contentsFor(const Application& app, const std::string& name)
{
    const AppState& s = app.state;
    if (hasStatistics(s)) {
        const RestErrorHeader& errors = *s.lpRestErrorHeader;
        const RunRecord& run = s.simulationRecord.run;
        if (endsWithIgnoringCase(name, ".csv")) {
            std::ostringstream csv;
            csv << runCsvComments(run);
            writeSimulationCsv(csv, errors);
            return csv.str();
        }
        // Start and finish are whole seconds, so the elapsed time written is a whole number of
        // seconds.
        const auto seconds = static_cast<double>(run.finished - run.started);
        if (endsWithIgnoringCase(name, ".json")) return simulationJson(s.simulationRecord, errors, seconds) + "\n";
        return std::nullopt;
    }
    const bool next = std::string_view(app.runs.last) == "next";
    // The index is the last command's counter minus one: after "next" with runs.next at 5 it is 4.
    // Any other command uses runs.same.
    const std::int64_t index = (next ? app.runs.next : app.runs.same) - 1;
    if (endsWithIgnoringCase(name, ".json")) return runLineJson(app.runs.last, index, s, app.runs.record) + "\n";
    return std::nullopt;
}

} // namespace

void saveResults(Application& app)
{
    const bool statistics = hasStatistics(app.state);
    if (!statistics && !hasRun(app)) {
        showMessage(app.window, "Nothing to save: results are saved from the series view after a run, or from the "
                                "statistics view after a simulation.", caption);
        return;
    }
    SaveFileRequest request;
    request.title = "Results File Name";
    // The CSV filter is offered, and is the default, only for statistics; a run's results are JSON
    // alone.
    if (statistics) request.filters.push_back({"CSV Files (*.csv)", "*.csv"});
    request.filters.push_back({"JSON Files (*.json)", "*.json"});
    request.defaultExtension = statistics ? "csv" : "json";
    const std::string name = app.window.dialogs.chooseSaveFile(request);
    // An empty name means no file was chosen, and nothing is shown.
    if (name.empty()) return;
    const std::optional<std::string> contents = contentsFor(app, name);
    if (!contents) {
        showMessage(app.window,
                    statistics ? "Nothing was saved: the name must end in .csv or .json"
                               : "Nothing was saved: the name must end in .json",
                    caption);
        return;
    }
    OutputTarget target;
    // The path is checked before writing, and a fault from either step is reported with nothing
    // saved.
    std::string fault = checkOutputPath(name, target);
    if (fault.empty()) fault = writeOutputFile(target, *contents);
    if (!fault.empty()) showMessage(app.window, "Nothing was saved: " + fault, caption);
}

} // namespace mirokel
