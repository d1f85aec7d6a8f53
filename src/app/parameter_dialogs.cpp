// The eight parameter dialogs: their controls, what they show when they open, how clicks
// change the working choices, which input is refused on OK, and what OK writes back.
// Every dialog reads its values from the state only when it opens and writes only after
// an accepted OK, so a Cancel or a refusal leaves the state as it was.
//
// Sections: controls; reading and writing values; "Create Series" (parameters);
// " Location Parameters"; the statistics dialogs; number lists; the dialogs.
#include "app/parameter_dialogs.h"

#include "app/input_checks.h"
#include "model/series_header.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace mirokel {

namespace {

constexpr std::size_t numberListLimit = 99; // characters of a number list that are read
constexpr int upperBoundDigits = 5;          // significant digits the bound is shown with

const DialogClick noClicks = [](std::int32_t, DialogValues&) {};

// ---- Controls ----

DialogControl groupBox(std::string text) { return {ControlKind::groupBox, 0, std::move(text)}; }
DialogControl label(std::string text, std::int32_t id = 0) { return {ControlKind::staticText, id, std::move(text)}; }
DialogControl edit(std::int32_t id) { return {ControlKind::edit, id, {}}; }
DialogControl radio(std::int32_t id, std::string text, std::int32_t group)
{
    return {ControlKind::radioButton, id, std::move(text), true, group};
}
DialogControl checkBox(std::int32_t id, std::string text) { return {ControlKind::checkBox, id, std::move(text)}; }

DialogControl disabled(DialogControl control)
{
    control.enabled = false;
    return control;
}

// ---- Reading and writing values ----

// A field that holds a whole number: what its refusals call it and the range it takes.
// The range is the setting's own where the dialog knows it, else the width the setting is
// kept in, so that no number is stored wrapped into another.
struct NumberField {
    std::int32_t id;
    const char* what;
    std::int64_t least;
    std::int64_t greatest;
};

// The refusal of the first field whose text is not a number in its range; empty when none.
std::string refuseNumberFields(const DialogValues& typed, std::initializer_list<NumberField> fields)
{
    for (const NumberField& field : fields) {
        std::string refusal = checkTypedNumber(field.what, typed.text(field.id), field.least, field.greatest);
        if (!refusal.empty()) return refusal;
    }
    return {};
}

// The number a field holds, once its check has accepted it.
std::int64_t typedValue(const DialogValues& values, std::int32_t id)
{
    return readWholeNumber(values.text(id)).value_or(0);
}

std::string decimal(std::int64_t value) { return std::to_string(value); }

// The upper bound as "%.5g" writes it, independent of the process locale (the window
// system may switch the C locale to one with a decimal comma).
std::string formatFraction(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                      upperBoundDigits);
    return std::string(buffer, result.ptr);
}

// The number of entries of an owned array that a dialog may show and read: `wanted`, but
// never past the entries allocated.
std::int32_t entriesWithin(const std::uint16_t* array, std::int32_t wanted, std::int32_t allocated)
{
    return array == nullptr ? 0 : std::clamp(wanted, 0, allocated);
}

// Entries of a list once checkEtalonEntries has accepted them, into `numbers`.
void storeEntries(const std::vector<std::string>& entries, std::uint16_t* numbers)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        numbers[i] = static_cast<std::uint16_t>(readWholeNumber(entries[i]).value_or(0));
}

// ---- "Create Series" (parameters) ----

std::string refuseSeriesParameters(const DialogValues& typed, const AppState& s)
{
    using namespace dialog_id;
    std::string refusal = refuseNumberFields(
        typed, {{seriesLength, "The series length", s.wImpulseSize, maxSeriesLength},
                {minInterval, "Tmin", 1, maxUnsigned16Input},
                {maxInterval, "Tmax", 1, maxUnsigned16Input},
                {etalonNumber, "The etalon number", 1, s.wAlphabetSize},
                {makeEnergy, "The saved energy level", 0, fullEnergyInput},
                {procEnergy, "The saved energy level", 0, fullEnergyInput}});
    if (!refusal.empty()) return refusal;
    return checkSeriesGeometryInput(typedValue(typed, seriesLength), typedValue(typed, minInterval),
                                    typedValue(typed, maxInterval), s.wImpulseSize);
}

// ---- " Location Parameters" ----

// Every field within its range; the pulse counts must fit the geometry the command is
// setting up (the working copies of the "Create Series" parameters); the noise grid must
// stay within the loudest level.
std::string refuseLocationParameters(const DialogValues& typed, const AppState& s)
{
    using namespace dialog_id;
    std::string refusal =
        refuseNumberFields(typed, {{pulsesFrom, "The least pulse count", 0, maxUnsigned16Input},
                                   {pulsesTo, "The greatest pulse count", 0, maxUnsigned16Input},
                                   {pulsesIncrement, "The pulse count increment", 0, maxUnsigned16Input},
                                   {noiseInitial, "The initial noise level", 0, maxNoiseLevelInput},
                                   {noiseSteps, "The number of noise steps", 2, maxUnsigned16Input},
                                   {noiseIncrement, "The noise increment", 0, maxNoiseLevelInput},
                                   {repeats, "The number of repeats", 1, maxUnsigned16Input}});
    if (!refusal.empty()) return refusal;
    return checkSimulationGridInput(typedValue(typed, pulsesFrom), typedValue(typed, pulsesTo),
                                    typedValue(typed, noiseInitial), typedValue(typed, noiseSteps),
                                    typedValue(typed, noiseIncrement), typedValue(typed, repeats),
                                    s.dwSeriesLengthInput, s.wTminInput, s.wTmaxInput, s.wImpulseSize);
}

// ---- The statistics dialogs ----

struct StatisticsChoice {
    std::int32_t handling, view, fixedBound, boundsIncluded;
};

std::int32_t checkedFlag(const DialogValues& values, std::int32_t id) { return values.checked(id) ? 1 : 0; }

} // namespace

// ---- Number lists ----

std::string formatNumberList(const std::uint16_t* numbers, std::int32_t count)
{
    std::string text;
    for (std::int32_t i = 0; numbers != nullptr && i < count; ++i) text += decimal(numbers[i]) + ",";
    if (!text.empty()) text.pop_back();
    return text;
}

std::vector<std::string> readTypedEntries(const std::string& text, std::int32_t count)
{
    const std::string_view field = std::string_view(text).substr(0, numberListLimit);
    std::vector<std::string> entries;
    for (std::size_t at = 0; at < field.size() && std::cmp_less(entries.size(), count);) {
        const std::size_t separator = std::min(field.find_first_of(", ", at), field.size());
        entries.emplace_back(field.substr(at, separator - at));
        at = separator + 1;
    }
    return entries;
}

// ---- The dialogs ----

bool runCreateSeriesDialog(Window& window, AppState& s)
{
    using namespace dialog_id;
    const std::string energyLabel = "Saved Energy Level (from 0 to 100)";
    const DialogDescription description{
        "Create Series",
        {groupBox("Parameters for creating series"), label("Samples Length"), edit(seriesLength),
         label("Min Length of Interval"), edit(minInterval), label("Max Length of Interval"), edit(maxInterval),
         label("Etalon Number"), edit(etalonNumber), label(energyLabel), edit(makeEnergy),
         groupBox("Parameters for processing series"), label(energyLabel), edit(procEnergy)}};
    DialogValues values;
    values.texts = {{seriesLength, decimal(s.dwSeriesLength)}, {minInterval, decimal(s.wTmin)},
                    {maxInterval, decimal(s.wTmax)},           {makeEnergy, decimal(s.wMakeEnergyLevel)},
                    {procEnergy, decimal(s.wProcEnergyLevel)},  {etalonNumber, decimal(s.dwSelectedEtalon)}};
    const bool accepted = window.dialogs.runDialog(description, values, noClicks, [&s](const DialogValues& typed) {
        return refuseSeriesParameters(typed, s);
    });
    s.dwDialogAccepted = accepted ? 1 : 0;
    if (!accepted) return false;

    // Checked above: each fits its setting.
    s.dwSeriesLengthInput = static_cast<std::int32_t>(typedValue(values, seriesLength));
    s.wTminInput = static_cast<std::uint16_t>(typedValue(values, minInterval));
    s.wTmaxInput = static_cast<std::uint16_t>(typedValue(values, maxInterval));
    s.wMakeEnergyInput = static_cast<std::int16_t>(typedValue(values, makeEnergy));
    // The setting itself: the command makes it the selected etalon.
    s.dwDefaultEtalon = static_cast<std::int32_t>(typedValue(values, etalonNumber));
    s.wProcEnergyInput = static_cast<std::int16_t>(typedValue(values, procEnergy));
    return true;
}

bool runSeriesStructureDialog(Window& window, AppState& s)
{
    using namespace dialog_id;
    const std::string pulsesText =
        formatText("Number of Pulses in Series (from %d to %d)", s.wMinPulsesInput, s.wMaxPulsesInput);
    const std::string sequenceText = formatText("Sequence of Etalons in Series (values from 1 to %d)", s.wAlphabetSize);
    const DialogDescription description{"Create Series",
                                        {groupBox(" Series structure "), label(pulsesText, pulsesLabel),
                                         edit(pulsesNumber), label(sequenceText, sequenceLabel), edit(sequence),
                                         label("Noise Level"), edit(noiseLevel)}};
    // The list holds the pulse count shown at opening; a different typed count does not
    // change how many entries are read back, but a smaller one needs only that many.
    const std::int32_t entries = entriesWithin(s.lpEtalonSequenceInput, s.wPulsesNumber, s.wEtalonSequenceInputSize);
    DialogValues values;
    values.texts = {{pulsesLabel, pulsesText},
                    {pulsesNumber, decimal(s.wPulsesNumber)},
                    {sequenceLabel, sequenceText},
                    {sequence, formatNumberList(s.lpEtalonSequenceInput, entries)},
                    {noiseLevel, decimal(s.wNoiseLevel)}};
    const auto typedSequence = [&](const DialogValues& typed) { return readTypedEntries(typed.text(sequence), entries); };
    const auto refuse = [&](const DialogValues& typed) {
        std::string refusal =
            refuseNumberFields(typed, {{pulsesNumber, "The number of pulses", s.wMinPulsesInput, s.wMaxPulsesInput}});
        if (refusal.empty()) {
            const auto needed = std::min<std::int64_t>(typedValue(typed, pulsesNumber), entries);
            refusal = checkEtalonEntries("The sequence of etalons", typedSequence(typed),
                                         static_cast<std::size_t>(std::max<std::int64_t>(needed, 0)), s.wAlphabetSize);
        }
        if (refusal.empty())
            refusal = refuseNumberFields(typed, {{noiseLevel, "The noise level", 0, maxNoiseLevelInput}});
        return refusal;
    };
    const bool accepted = window.dialogs.runDialog(description, values, noClicks, refuse);
    s.dwDialogAccepted = accepted ? 1 : 0;
    if (!accepted) return false;

    // Checked above: a count within the bounds shown, etalon numbers, a noise level within
    // 0 … 10922. Entries the list no longer holds beyond the count keep their values.
    s.wPulsesNumberInput = static_cast<std::uint16_t>(typedValue(values, pulsesNumber));
    storeEntries(typedSequence(values), s.lpEtalonSequenceInput);
    s.wNoiseLevelInput = static_cast<std::int16_t>(typedValue(values, noiseLevel));
    return true;
}

bool runRequiredEtalonsDialog(Window& window, AppState& s)
{
    using namespace dialog_id;
    const std::string listText = formatText("List of Required Etalons (from 1 to %d)", s.wAlphabetSize);
    const DialogDescription description{"List of Required Etalons",
                                        {label("Number of Required Etalons"), edit(requiredCount),
                                         label(listText, requiredLabel), edit(requiredList)}};
    DialogValues values;
    values.texts = {{requiredCount, decimal(s.wRequiredCount)},
                    {requiredLabel, listText},
                    {requiredList, formatNumberList(s.lpRequiredList, entriesWithin(s.lpRequiredList, s.wRequiredCount,
                                                                                    s.wRequiredCapacity))}};
    // A count from 1 to the capacity of the list, and that many etalon numbers: the
    // searches look each one up in the alphabet.
    const std::int32_t capacity = entriesWithin(s.lpRequiredList, s.wRequiredCapacity, s.wRequiredCapacity);
    const auto typedList = [&s, capacity](const DialogValues& typed) {
        const auto count = static_cast<std::int32_t>(std::clamp<std::int64_t>(typedValue(typed, requiredCount), 0, capacity));
        return readTypedEntries(typed.text(requiredList), count);
    };
    const auto refuse = [&s, capacity, &typedList](const DialogValues& typed) {
        std::string refusal =
            refuseNumberFields(typed, {{requiredCount, "The number of required etalons", 1, capacity}});
        if (!refusal.empty()) return refusal;
        return checkEtalonEntries("The list of required etalons", typedList(typed),
                                  static_cast<std::size_t>(typedValue(typed, requiredCount)), s.wAlphabetSize);
    };
    const bool accepted = window.dialogs.runDialog(description, values, noClicks, refuse);
    s.dwDialogAccepted = accepted ? 1 : 0;
    if (!accepted) return false;

    s.wRequiredCount = static_cast<std::uint16_t>(typedValue(values, requiredCount)); // checked: 1 … capacity
    storeEntries(typedList(values), s.lpRequiredList);
    return true;
}

bool runLocationParametersDialog(Window& window, AppState& s)
{
    using namespace dialog_id;
    const DialogDescription description{
        " Location Parameters",
        {groupBox(" Number of Pulses in Series "), label("from"), edit(pulsesFrom), label("to"), edit(pulsesTo),
         label("incr."), edit(pulsesIncrement), groupBox(" Noise parameters "), label("Initial Level"),
         edit(noiseInitial), label("Number of Steps in Simulation"), edit(noiseSteps),
         label("Noise Increment per Step"), edit(noiseIncrement), label("Number of Repeats"), edit(repeats)}};
    DialogValues values;
    values.texts = {{pulsesFrom, decimal(s.wMinPulsesInput)},    {pulsesTo, decimal(s.wMaxPulsesInput)},
                    {pulsesIncrement, decimal(s.wPulsesIncrement)}, {noiseInitial, decimal(s.wNoiseInitial)},
                    {noiseSteps, decimal(s.wNoiseSteps)},         {noiseIncrement, decimal(s.wNoiseIncrement)},
                    {repeats, decimal(s.wRepeats)}};
    const bool accepted = window.dialogs.runDialog(description, values, noClicks, [&s](const DialogValues& typed) {
        return refuseLocationParameters(typed, s);
    });
    s.dwDialogAccepted = accepted ? 1 : 0;
    if (!accepted) return false;

    // Checked above: each fits in 16 bits.
    const auto kept = [&values](std::int32_t id) { return static_cast<std::uint16_t>(typedValue(values, id)); };
    s.wMinPulsesInput = kept(pulsesFrom);
    s.wMaxPulsesInput = kept(pulsesTo);
    s.wPulsesIncrement = kept(pulsesIncrement); // 0 is replaced by the command
    s.wNoiseInitial = kept(noiseInitial);
    s.wNoiseSteps = kept(noiseSteps);
    s.wNoiseIncrement = kept(noiseIncrement);
    s.wRepeats = kept(repeats);
    return true;
}

bool runSubsetSettingsDialog(Window& window, AppState& s)
{
    using namespace dialog_id;
    constexpr std::int32_t employmentGroup = 1, proceedingGroup = 2;
    const DialogDescription description{
        "Subset settings",
        {groupBox(" Subset employment "), radio(singleRandom, "Single random ", employmentGroup),
         radio(singleFixed, "Single fixed", employmentGroup), radio(multipleRandom, "Multiple random", employmentGroup),
         radio(complete, "Complete ", employmentGroup), radio(shiftedComplete, "Shifted complete", employmentGroup),
         disabled(label("Subset init position")), disabled(edit(initPosition)), groupBox(" Subset proceeding "),
         radio(proceedingComplete, "Complete ", proceedingGroup),
         radio(proceedingShifted, "Probably shifted complete", proceedingGroup)}};
    // Employment 1 … 5 have the radios 1015 … 1019 in order; any other value shows
    // "Complete " (4); proceeding other than 2 shows "Complete " (1). The working choices
    // start as the radios show them: OK applies what the dialog shows.
    const bool knownEmployment = s.wSubsetEmployment >= 1 && s.wSubsetEmployment <= 5;
    std::uint16_t employment = knownEmployment ? s.wSubsetEmployment : std::uint16_t{complete - singleRandom + 1};
    std::uint16_t proceeding = s.wSubsetProceeding == 2 ? 2 : 1;
    DialogValues values;
    for (std::int32_t id = singleRandom; id <= shiftedComplete; ++id)
        values.checks[id] = id == singleRandom + employment - 1;
    values.checks[proceedingComplete] = proceeding == 1;
    values.checks[proceedingShifted] = proceeding == 2;
    values.texts[initPosition] = decimal(s.wSubsetInitPosition);

    const DialogClick onClick = [&](std::int32_t id, DialogValues&) {
        if (id >= singleRandom && id <= shiftedComplete) employment = static_cast<std::uint16_t>(id - singleRandom + 1);
        if (id == proceedingComplete) proceeding = 1;
        if (id == proceedingShifted) proceeding = 2;
    };
    if (!window.dialogs.runDialog(description, values, onClick, {})) return false;

    // The edit is disabled: the position stays the one it showed, whatever text a script
    // may have put there.
    s.wSubsetEmployment = employment;
    s.wSubsetProceeding = proceeding;
    return true;
}

bool runDrawingSettingsDialog(Window& window, AppState& s)
{
    using namespace dialog_id;
    constexpr std::int32_t highlightGroup = 1;
    const DialogDescription description{
        "Drawing settings",
        {checkBox(frameGraphFields, "frame graph fields"), checkBox(shadedOriginal, "shaded original pulses"),
         checkBox(highlightDetected, "highlight detected pulses"), checkBox(specialGraphSize, "special graph size"),
         groupBox(" Highlight detected tuples "), radio(dottedFrame, "dotted frame", highlightGroup),
         radio(colouredBackground, "coloured background", highlightGroup), radio(noHighlight, "none", highlightGroup)}};
    // The working values start as the controls show them (a highlight other than 0 and 1
    // shows "coloured background", 2): OK applies what the dialog shows.
    const auto shownFlag = [](std::int32_t flag) { return flag != 0 ? 1 : 0; };
    std::int32_t frame = shownFlag(s.dwFrameGraphFields), shaded = shownFlag(s.dwShadedOriginalPulses),
                 highlight = shownFlag(s.dwHighlightDetectedPulses), special = shownFlag(s.dwSpecialGraphSize);
    std::uint16_t tuples = s.wTupleHighlight <= 1 ? s.wTupleHighlight : std::uint16_t{2};
    DialogValues values;
    values.checks = {{frameGraphFields, frame != 0},  {shadedOriginal, shaded != 0},
                     {highlightDetected, highlight != 0}, {specialGraphSize, special != 0},
                     {dottedFrame, tuples == 1},       {colouredBackground, tuples == 2},
                     {noHighlight, tuples == 0}};

    const DialogClick onClick = [&](std::int32_t id, DialogValues& shown) {
        if (id == frameGraphFields) frame = checkedFlag(shown, id);
        if (id == shadedOriginal) shaded = checkedFlag(shown, id);
        if (id == highlightDetected) highlight = checkedFlag(shown, id);
        if (id == specialGraphSize) special = checkedFlag(shown, id);
        if (id == dottedFrame) tuples = 1;
        if (id == colouredBackground) tuples = 2;
        if (id == noHighlight) tuples = 0;
    };
    if (!window.dialogs.runDialog(description, values, onClick, {})) return false;

    s.dwFrameGraphFields = frame;
    s.dwShadedOriginalPulses = shaded;
    s.dwHighlightDetectedPulses = highlight;
    s.dwSpecialGraphSize = special;
    s.wTupleHighlight = tuples;
    return true;
}

bool runStatisticsDialog(Window& window, AppState& s, bool withRecognition)
{
    using namespace dialog_id;
    constexpr std::int32_t handlingGroup = 1, viewGroup = 2;
    DialogDescription description;
    description.title = withRecognition ? "Show Statistical Simulation" : " Show Statistical Simulation parameters";
    description.controls = {groupBox(" Handling case "), radio(restoringError, "restoring error", handlingGroup),
                            radio(detectionError, "detection error", handlingGroup)};
    if (withRecognition) description.controls.push_back(radio(recognitionError, "recognition error", handlingGroup));
    description.controls.insert(
        description.controls.end(),
        {groupBox(" View case "), radio(componentwise, "componentwise", viewGroup),
         radio(summaryView, "summary view", viewGroup), groupBox(" Upper bound case "),
         checkBox(fixedUpperBound, "fixed upper bound"), label("upper bound"), edit(upperBound)});
    if (withRecognition) description.controls.push_back(checkBox(boundsIncluded, "bounds incl."));

    // Handling 3 has a radio only in the dialog with recognition; elsewhere it shows
    // "restoring error", like every other unknown case. The working choices start as the
    // controls show them, so that OK applies what the dialog shows: the view then draws
    // that error, not a recognition error the dialog did not offer.
    const bool knownHandling = s.dwHandlingCase == 2 || (withRecognition && s.dwHandlingCase == 3);
    StatisticsChoice choice{knownHandling ? s.dwHandlingCase : 1, s.dwViewCase == 2 ? 2 : 1,
                            s.dwFixedUpperBound != 0 ? 1 : 0, s.dwBoundsIncluded != 0 ? 1 : 0};
    DialogValues values;
    values.checks = {{restoringError, choice.handling == 1},
                     {detectionError, choice.handling == 2},
                     {componentwise, choice.view == 1},
                     {summaryView, choice.view == 2},
                     {fixedUpperBound, choice.fixedBound != 0}};
    if (withRecognition) {
        values.checks[recognitionError] = choice.handling == 3;
        values.checks[boundsIncluded] = choice.boundsIncluded != 0;
    }
    values.texts[upperBound] = formatFraction(s.dUpperBound);

    const DialogClick onClick = [&choice](std::int32_t id, DialogValues& shown) {
        if (id == restoringError) choice.handling = 1;
        if (id == detectionError) choice.handling = 2;
        if (id == recognitionError) choice.handling = 3;
        if (id == componentwise) choice.view = 1;
        if (id == summaryView) choice.view = 2;
        if (id == fixedUpperBound) choice.fixedBound = checkedFlag(shown, id);
        if (id == boundsIncluded) choice.boundsIncluded = checkedFlag(shown, id);
    };
    const DialogCheck onOk = [&choice](const DialogValues& typed) {
        return choice.fixedBound == 0 ? std::string() : checkUpperBoundText(typed.text(upperBound));
    };
    if (!window.dialogs.runDialog(description, values, onClick, onOk)) return false;

    s.dwHandlingCase = choice.handling;
    s.dwViewCase = choice.view;
    s.dwFixedUpperBound = choice.fixedBound;
    if (choice.fixedBound != 0) s.dUpperBound = readDecimalFraction(values.text(upperBound)).value_or(s.dUpperBound);
    if (withRecognition) s.dwBoundsIncluded = choice.boundsIncluded;
    return true;
}

} // namespace mirokel
