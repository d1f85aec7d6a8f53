// Static initialisation and the derivations shared by start-up and the commands.
#include "app/app_state.h"

namespace mirokel {

namespace {

// The table's element 0 holds the choice count, so a 1-based selector index reads its choice
// directly: dwNoiseLevelIndex 1 gives 20, dwLostDataIndex 2 gives 25.
std::int32_t tableValue(const ChoiceTable& table, std::int32_t index) { return table[static_cast<std::size_t>(index)]; }

} // namespace

// Each selector's table value becomes both the chosen setting and the level in force. The energy
// defaults follow the lost-data level: the default index 2 gives 25, so both energies are 75.
void initialiseStaticState(AppState& s)
{
    s.dwSeriesLengthSetting = tableValue(dwSeriesLengthTable, s.dwSeriesLengthIndex);
    s.dwSeriesLength = s.dwSeriesLengthSetting;
    s.wNoiseSetting = static_cast<std::int16_t>(tableValue(dwNoiseLevelTable, s.dwNoiseLevelIndex));
    s.wNoiseLevel = s.wNoiseSetting;
    s.wLostDataSetting = static_cast<std::int16_t>(tableValue(dwLostDataTable, s.dwLostDataIndex));
    s.wLostDataLevel = s.wLostDataSetting;
    s.wMakeEnergyDefault = energyLevelAfterLoss(s.wLostDataLevel);
    s.wMakeEnergyLevel = s.wMakeEnergyDefault;
    s.wProcEnergyDefault = energyLevelAfterLoss(s.wLostDataLevel);
    s.wProcEnergyLevel = s.wProcEnergyDefault;
    s.dwSelectedEtalon = s.dwDefaultEtalon;
}

void derivePulseCountBounds(AppState& s)
{
    const auto length = static_cast<std::uint32_t>(s.dwSeriesLength);
    // This takes the ceiling of (length + wImpulseSize − 1) over wTmax, and for the maximum counts
    // the starts wTmin apart that leave room for a whole pulse. With 1200, 20, 40 and 181, 1219 /
    // 181 gives 6 and 1220 / 40 gives 30.
    s.wMinPulses = static_cast<std::uint16_t>((length + s.wImpulseSize - 1u) / s.wTmax);
    s.wMaxPulses = static_cast<std::uint16_t>((length - s.wImpulseSize + s.wTmin) / s.wTmin);
}

void chooseSeriesLength(AppState& s, std::int32_t length)
{
    // Only the setting changes; dwSeriesLength, the length of the current series, stays until a
    // build adopts it.
    s.dwSeriesLengthSetting = length;
    const auto chosen = static_cast<std::uint32_t>(length);
    // For 200 samples the bounds are 219 / 181 = 1 and 220 / 40 = 5, so the midpoint is 3.
    s.wMinPulses = static_cast<std::uint16_t>((chosen + s.wImpulseSize - 1u) / s.wTmax);
    s.wMaxPulses = static_cast<std::uint16_t>((chosen - s.wImpulseSize + s.wTmin) / s.wTmin);
    s.wPulsesNumber = pulsesNumberMidpoint(s);
}

std::uint16_t pulsesNumberMidpoint(const AppState& s)
{
    // The sum is taken in 32 bits so that two large 16-bit bounds cannot wrap before halving; 6
    // and 30 give 18.
    return static_cast<std::uint16_t>((std::int32_t{s.wMinPulses} + std::int32_t{s.wMaxPulses}) / 2);
}

void clampImpulseQuantity(AppState& s)
{
    s.wImpulseQuantity = s.wPulsesNumber;
    // A requested count left over from other bounds falls back to the midpoint of the current
    // bounds.
    if (s.wImpulseQuantity > s.wMaxPulses || s.wImpulseQuantity < s.wMinPulses)
        s.wImpulseQuantity = pulsesNumberMidpoint(s);
}

void deriveProcessingMode(AppState& s) { s.wProcessingMode = processingModeFor(s.wTaskType, s.wSeriesType); }

void deriveEnergyLevels(AppState& s)
{
    const std::int16_t level = energyLevelAfterLoss(s.wLostDataLevel);
    s.wMakeEnergyDefault = s.wMakeEnergyInput = s.wMakeEnergyLevel = level;
    s.wProcEnergyDefault = s.wProcEnergyInput = s.wProcEnergyLevel = level;
}

void chooseLostDataSetting(AppState& s, std::int16_t level)
{
    s.wLostDataSetting = level;
    s.wMakeEnergyDefault = s.wProcEnergyDefault = energyLevelAfterLoss(level);
}

void resetWholePulseLevels(AppState& s)
{
    // Index 1 selects the table's 0 percent, matching the setting, so every energy level becomes
    // 100.
    s.dwLostDataIndex = 1;
    s.wLostDataSetting = 0;
    s.wLostDataLevel = s.wLostDataSetting;
    deriveEnergyLevels(s);
}

void setInUseFlagsFromList(AppState& s)
{
    // The flags are cleared first, so etalons absent from the list end up 0. Numbers outside 1 …
    // alphabetSlots are skipped, and duplicates just set the same flag again.
    s.awEtalonInUse.fill(0);
    for (std::uint16_t i = 0; i < s.wRequiredCount && s.lpRequiredList != nullptr; ++i) {
        const std::uint16_t number = s.lpRequiredList[i];
        if (number >= 1 && number <= alphabetSlots) s.awEtalonInUse[number - 1u] = 1;
    }
}

void setListFromInUseFlags(AppState& s)
{
    // The count is reset before the null check, so a missing list reads as empty. The list is
    // rebuilt in ascending etalon order, and flags beyond wRequiredCapacity are dropped.
    s.wRequiredCount = 0;
    if (s.lpRequiredList == nullptr) return;
    for (std::uint16_t i = 0; i < s.wAlphabetSize && i < alphabetSlots; ++i) {
        if (s.awEtalonInUse[i] == 1 && s.wRequiredCount < s.wRequiredCapacity)
            s.lpRequiredList[s.wRequiredCount++] = static_cast<std::uint16_t>(i + 1);
    }
}

void deriveStatView(AppState& s)
{
    // Summary adds 1 to each base: restoring gives 0/1, detection 2/3, and recognition error 4/5,
    // or 12/13 when the bounds are drawn.
    const bool summary = s.dwViewCase == 2;
    switch (s.dwHandlingCase) {
    case 2: s.dwStatView = summary ? 3 : 2; break;
    case 3: s.dwStatView = s.dwBoundsIncluded != 0 ? (summary ? 13 : 12) : (summary ? 5 : 4); break;
    default: s.dwStatView = summary ? 1 : 0; break;
    }
}

void applyStartupSettings(AppState& s)
{
    s.wSeriesType = series_type::fixedTuples;
    s.wTaskType = task_type::recognition;
    deriveProcessingMode(s);
    s.wResultKind = result_kind::series;
    // Every non-detection mode uses the whole alphabet; detection uses only the default etalon.
    if (s.wProcessingMode != processing_mode::detection) {
        for (std::uint16_t i = 0; i < s.wAlphabetSize && i < alphabetSlots; ++i) s.awEtalonInUse[i] = 1;
    } else {
        s.dwSelectedEtalon = s.dwDefaultEtalon;
        s.awEtalonInUse.fill(0);
        s.awEtalonInUse[static_cast<std::size_t>(s.dwDefaultEtalon - 1)] = 1;
    }
    s.dwViewMode = isTupleMode(s.wProcessingMode) ? view_mode::subsetPanel : view_mode::alphabet;
    setListFromInUseFlags(s);

    // Element 0 is the choice count, 3, so this selects the last choice, 1200.
    s.dwSeriesLengthIndex = dwSeriesLengthTable[0];
    s.dwSeriesLengthSetting = tableValue(dwSeriesLengthTable, s.dwSeriesLengthIndex);
    s.dwSeriesLength = s.dwSeriesLengthSetting;
    derivePulseCountBounds(s);
    s.wPulsesNumber = pulsesNumberMidpoint(s);
    s.wImpulseQuantity = s.wPulsesNumber;

    s.dwNoiseLevelIndex = 1;
    s.wNoiseSetting = static_cast<std::int16_t>(tableValue(dwNoiseLevelTable, s.dwNoiseLevelIndex));
    s.wNoiseLevel = s.wNoiseSetting;

    // The 25 percent choice is kept only for cut-off series types; any other type reverts to index
    // 1 and 0 percent.
    s.dwLostDataIndex = 2;
    s.wLostDataSetting = static_cast<std::int16_t>(tableValue(dwLostDataTable, s.dwLostDataIndex));
    if (!isCutOffSeriesType(s.wSeriesType)) {
        s.dwLostDataIndex = 1;
        s.wLostDataSetting = 0;
    }
    s.wLostDataLevel = s.wLostDataSetting;
    // The energy levels are derived last, from the lost-data level finally chosen.
    deriveEnergyLevels(s);
}

} // namespace mirokel
