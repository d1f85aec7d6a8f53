// `detect`: the searches on the caller's series and etalons files, one JSON object.
#include "cli/commands.h"
#include "cli/detect_files.h"
#include "cli/detection.h"
#include "cli/json_lines.h"
#include "cli/stderr_output.h"

#include <charconv>

namespace mirokel::cli {

namespace {

// The settings of run and simulate decide nothing here; given with detect, they are a mistake.
bool anySetting(const SettingOptions& s)
{
    // Any setting option that was given makes detect refuse.
    return s.seriesType || s.selected || s.task || s.etalons || s.tmin || s.tmax || s.length || s.pulses || s.noise ||
           s.lost || s.employment || s.initPosition || s.proceeding || s.subset || s.reserved || s.current;
}

// "joint" or 4 → 4; nothing for another text.
std::optional<std::uint16_t> taskOf(const std::string& text)
{
    // A task name is tried first. Otherwise the whole text must be a decimal number: "2x" fails
    // because from_chars stops before the end. "4" is accepted only when detectTaskName(4) is not
    // empty.
    if (std::optional<std::uint16_t> code = detectTaskCode(text)) return code;
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (detectTaskName(static_cast<std::uint16_t>(number))[0] == '\0' || number < 0) return std::nullopt;
    return static_cast<std::uint16_t>(number);
}

} // namespace

// Every problem with the options or the two files goes to refuse before any search runs. A failed
// search prints its failure on standard error and gives exitFailed, and so does a JSON line that
// cannot be printed.
int detectCommand(const CommandLine& line)
{
    const DetectOptions& o = line.detect;
    if (anySetting(line.settings))
        return refuse("detect takes only its own options (--series, --etalons, --tmin, --tmax, --task, --pulses, "
                      "--energy, --tuples, --chains, --proceeding), after the subcommand");
    const std::optional<std::uint16_t> task = taskOf(o.task);
    if (!task) return refuse("--task: \"" + o.task + "\" must be detection, recognition or joint (or 1, 2 or 4)");

    DetectRequest request;
    if (std::string fault = readSeriesFile(o.seriesPath, request.series); !fault.empty()) return refuse(fault);
    // A file that parses without fault but yields no samples is still refused.
    if (request.series.empty()) return refuse(o.seriesPath + ": holds no samples");
    if (std::string fault = readEtalonsFile(o.etalonsPath, request.etalons); !fault.empty()) return refuse(fault);
    if (request.etalons.empty()) return refuse(o.etalonsPath + ": holds no etalons");
    request.tmin = o.tmin;
    request.tmax = o.tmax;
    request.taskType = *task;
    request.pulses = o.pulses;
    request.energy = o.energy;
    request.tuples = o.tuples;
    request.chains = o.chains;
    request.proceeding = o.proceeding;
    if (std::string refusal = checkDetectRequest(request); !refusal.empty()) return refuse(refusal);

    SystemClock clock;
    const DetectOutcome outcome = runDetection(request, clock);
    if (!outcome.failure.empty()) {
        printError(outcome.failure);
        return exitFailed;
    }
    return printJsonLine(outcome.result) ? exitDone : exitFailed;
}

} // namespace mirokel::cli
