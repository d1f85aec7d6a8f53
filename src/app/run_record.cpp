// Taking the record of a run from the application state.
#include "app/run_record.h"

#include "app/app_state.h"

#include <algorithm>
#include <ctime>

#ifndef MIROKEL_VERSION
// Without a version from the build, programName gives "mirokel unknown".
#define MIROKEL_VERSION "unknown"
#endif

namespace mirokel {

namespace {

template <class T>
std::vector<T> firstOf(const T* values, std::int64_t count)
{
    // A null source or a count of zero or less gives an empty vector without touching the pointer.
    if (values == nullptr || count <= 0) return {};
    return std::vector<T>(values, values + count);
}

} // namespace

RunSettings runSettingsOf(const AppState& s, bool simulation)
{
    RunSettings r;
    r.seriesType = s.wSeriesType;
    r.taskType = s.wTaskType;
    r.processingMode = s.wProcessingMode;
    r.length = s.dwSeriesLength;
    r.impulseSize = s.wImpulseSize;
    r.tmin = s.wTmin;
    r.tmax = s.wTmax;
    r.pulses = s.wPulsesNumber;
    r.minPulses = s.wMinPulses;
    r.maxPulses = s.wMaxPulses;
    r.noise = s.wNoiseSetting;
    r.lost = s.wLostDataLevel;
    r.makeEnergy = s.wMakeEnergyLevel;
    r.procEnergy = s.wProcEnergyLevel;
    r.amplitude = s.wAmplitude;
    // Counts are clamped to their capacity: 8 required entries with capacity 6 copy the first 6.
    r.etalons = firstOf(s.lpRequiredList, std::min(s.wRequiredCount, s.wRequiredCapacity));
    r.subset = firstOf(s.selectedSubset, std::min(s.dwSubsetSize, s.dwSubsetCapacity));
    const std::int32_t reserved = std::min(s.dwReservedCount, s.dwReservedCapacity);
    // The loop stops at once if either table of reserved rows is missing, and each row is cut to
    // the subset capacity.
    for (std::int32_t k = 0; k < reserved && s.lpReservedSubsets != nullptr && s.selectedSubsetArraySize != nullptr; ++k)
        r.reserved.push_back(firstOf(s.lpReservedSubsets[k], std::min(s.selectedSubsetArraySize[k], s.dwSubsetCapacity)));
    r.employment = s.wSubsetEmployment;
    r.initPosition = s.wSubsetInitPosition;
    r.proceeding = s.wSubsetProceeding;
    // Only a simulation records the grid, which writeSettings then writes as five extra keys.
    if (simulation) r.grid = RunGrid{s.wPulsesIncrement, s.wNoiseInitial, s.wNoiseSteps, s.wNoiseIncrement, s.wRepeats};
    return r;
}

StateFields stateFieldsOf(const AppState& s)
{
    return {s.wTaskType,       s.wSeriesType,    s.wProcessingMode,  s.dwViewMode,       s.wResultKind,
            s.wImpulseQuantity, s.dwSeriesLength, s.wNoiseLevel,      s.wLostDataLevel,   s.wMakeEnergyLevel,
            s.wProcEnergyLevel, firstOf(s.lpRequiredList, std::min(s.wRequiredCount, s.wRequiredCapacity))};
}

std::string programName() { return std::string("mirokel ") + MIROKEL_VERSION; }

std::string isoUtcTime(std::int64_t seconds)
{
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    char text[32] = "";
    // gmtime_r converts without shared static storage. On failure the text stays empty; the
    // 32-byte buffer holds the 20 characters of the format.
    if (gmtime_r(&time, &utc) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace mirokel
