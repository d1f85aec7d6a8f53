// The ordered start-up and shutdown sequences of the application state.
#include "app/startup.h"

#include "app/command_ids.h"
#include "app/subset_panel_state.h"
#include "engine/chains_header.h"
#include "engine/rest_error_header.h"
#include "model/series_builder.h"
#include "model/subsets.h"
#include "platform/allocation.h"
#include "platform/out_of_memory.h"

#include <algorithm>

namespace mirokel {

namespace {

// Frees the working and the input etalon sequences together and sets both pointers to null and
// both sizes to 0, so later code sees no buffer that has already been released.
void releaseEtalonSequences(AppState& s)
{
    releaseMemory(s.lpEtalonSequence);
    releaseMemory(s.lpEtalonSequenceInput);
    s.lpEtalonSequence = s.lpEtalonSequenceInput = nullptr;
    s.wEtalonSequenceSize = s.wEtalonSequenceInputSize = 0;
}

// The series type chooses the builder, and both builders get the etalon sequence as a span of its
// current size. The current lpSeriesHeader is passed in, and the header each builder returns
// becomes the new lpSeriesHeader.
void buildFirstSeries(Window& window, AppState& s)
{
    const std::span<std::uint16_t> sequence(s.lpEtalonSequence, s.wEtalonSequenceSize);
    if (isUnfixedSeriesType(s.wSeriesType)) {
        s.lpSeriesHeader = makeUnfixedSeries(window, s.wAlphabetSize, s.aEtalons, s.wImpulseSize, s.wTmin, s.wTmax,
                                             s.dwSeriesLength, s.wImpulseQuantity, sequence, s.wAmplitude,
                                             static_cast<std::uint16_t>(s.wMakeEnergyLevel), s.lpSeriesHeader,
                                             s.streams);
        // Only the unfixed builder reports its own impulse count, which replaces wImpulseQuantity.
        // When it returns null, the previous count stays.
        if (s.lpSeriesHeader != nullptr) s.wImpulseQuantity = s.lpSeriesHeader->wImpulseQuantity;
    } else {
        s.lpSeriesHeader = getCutOffSeries(window, s.wAlphabetSize, s.aEtalons, s.wImpulseSize, s.wTmin, s.wTmax,
                                           s.dwSeriesLength, s.wImpulseQuantity, sequence, s.wAmplitude,
                                           static_cast<std::uint16_t>(s.wMakeEnergyLevel), s.lpSeriesHeader,
                                           s.streams);
    }
}

// The five button faces, in the order they are loaded, with the names their failure gives.
struct ButtonFace {
    std::uint16_t resource;
    const char* name;
};
// The order matters: loadButtonFaces stops at the first face that fails, so no face after it is
// tried.
constexpr ButtonFace buttonFaces[] = {
    {103, "ButtonStart"}, {102, "ButtonExit"}, {101, "IDB_BITMAP1"}, {109, "IDB_BITMAP5"}, {108, "IDB_BITMAP4"}};

// Returns false at the first image that does not load, after a "Fatal Error" message naming that
// face.
bool loadButtonFaces(Window& window)
{
    for (const ButtonFace& face : buttonFaces) {
        if (window.services.loadButtonImage(face.resource)) continue;
        showMessage(window, formatText("No Bitmap <%s>", face.name), "Fatal Error");
        return false;
    }
    return true;
}

// Clears the checks of every series-type and task-type item, then checks fixedTuples and
// recognition. The menu therefore starts with those two checked and the other listed items
// unchecked.
void checkStartupMenuItems(Window& window)
{
    for (const std::uint16_t item : command::seriesTypeItems) window.services.checkMenuItem(item, false);
    window.services.checkMenuItem(command::fixedTuples, true);
    for (const std::uint16_t item : command::taskTypeItems) window.services.checkMenuItem(item, false);
    window.services.checkMenuItem(command::recognition, true);
}

} // namespace

// Releases any previous pair first. Both arrays must be allocated or both are released, leaving
// null pointers and zero sizes. On success both are filled with dwDefaultEtalon cut to 16 bits,
// and both sizes become `size`.
bool allocateEtalonSequences(Window& window, AppState& s, std::uint16_t size)
{
    releaseEtalonSequences(s);
    s.lpEtalonSequence = allocateArray<std::uint16_t>(size);
    s.lpEtalonSequenceInput = allocateArray<std::uint16_t>(size);
    if (s.lpEtalonSequence == nullptr || s.lpEtalonSequenceInput == nullptr) {
        releaseEtalonSequences(s);
        showMessage(window, "Нет памяти для lpEtalonSequence!", " allocateEtalonSequences ", MessageIcon::exclamation);
        return false;
    }
    const auto fill = static_cast<std::uint16_t>(s.dwDefaultEtalon);
    std::fill_n(s.lpEtalonSequence, size, fill);
    std::fill_n(s.lpEtalonSequenceInput, size, fill);
    s.wEtalonSequenceSize = s.wEtalonSequenceInputSize = size;
    return true;
}

namespace {

// The order holds dependencies. The alphabet is rebuilt before the required list is sized to the
// alphabet. The etalon sequences and the chains header take wMaxPulses as it stands after
// applyStartupSettings. buildFirstSeries runs last because it reads the etalon sequence.
bool startParts(Window& window, AppState& s)
{
    if (!loadButtonFaces(window)) return false;
    s.dwButtonImagesLoaded = 1;
    releaseAlphabet(s.aEtalons, s.wAlphabetSize);
    s.dwAlphabetReady = makeAlphabet(window, s.wAmplitude, s.wAlphabetSize, s.wImpulseSize, s.aEtalons,
                                     s.streams.wSeedRandomEtalons);
    // The alphabet view is chosen only when makeAlphabet reports a built alphabet.
    if (s.dwAlphabetReady != 0) s.dwViewMode = view_mode::alphabet;

    // The required list starts with its count and capacity both equal to the alphabet size.
    s.wRequiredCount = s.wRequiredCapacity = s.wAlphabetSize;
    s.lpRequiredList = getRequiredList(window, s.wRequiredCount, s.lpRequiredList);

    checkStartupMenuItems(window);
    applyStartupSettings(s);
    if (!allocateEtalonSequences(window, s, s.wMaxPulses)) return false;
    s.wChainsDepth = 10;
    s.wChainsLength = s.wMaxPulses;
    s.lpChainsHeader = getChainsHeader(window, s.wChainsDepth, s.wChainsLength, s.lpChainsHeader);
    buildFirstSeries(window, s);
    window.services.createTminEdit();
    return true;
}

} // namespace

// started stays false unless startParts ran to its end. The result is therefore true only when the
// guard reports success and startParts returned true.
bool startApplication(Window& window, AppState& s)
{
    bool started = false;
    return runGuarded(window, [&] { started = startParts(window, s); }) && started;
}

// Each owned object is freed and its pointer cleared, so nothing still points at released memory.
void shutDownApplication(Window& window, AppState& s)
{
    s.dwButtonImagesLoaded = 0;
    releaseAlphabet(s.aEtalons, s.wAlphabetSize);
    freeRequiredList(s.lpRequiredList);
    s.lpRequiredList = nullptr;
    s.wRequiredCount = 0;
    releaseEtalonSequences(s);
    freeSeriesHeader(s.lpSeriesHeader);
    s.lpSeriesHeader = nullptr;
    freeChainsHeader(window, s.lpChainsHeader);
    s.lpChainsHeader = nullptr;
    freeRestErrHeader(window, s.lpRestErrorHeader);
    s.lpRestErrorHeader = nullptr;
    // The record's series is freed before the record is reset, since resetting it to {} would drop
    // the only pointer to that series.
    freeSeriesHeader(s.simulationRecord.series);
    s.simulationRecord = {};
    releaseSubsetPanel(s);
    freeParamsHeader(s.lpParamsHeader);
    s.lpParamsHeader = nullptr;
}

} // namespace mirokel
