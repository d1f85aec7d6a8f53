// The one application state: every setting with its default and every current object.
// Commands, dialogs and the mouse handling change members; the builder, the processing
// routines and the views read them. Member names carry their width: w 16-bit, dw 32-bit
// signed, lp owning pointer, d double.
#pragma once

#include "app/run_record.h"
#include "app/view_modes.h"
#include "model/alphabet.h"
#include "model/params_header.h"
#include "model/random_streams.h"
#include "model/series_codes.h"
#include "model/series_header.h"
#include "platform/rect.h"
#include "platform/window_services.h"

#include <array>
#include <cstdint>
#include <string>

namespace mirokel {

struct ChainsHeader;
struct RestErrorHeader;

// A choice table of the value selectors: element 0 is the number of choices, 1 … 3 the choices.
using ChoiceTable = std::array<std::int32_t, 4>;

constexpr ChoiceTable dwSeriesLengthTable{3, 200, 600, 1200};
constexpr ChoiceTable dwNoiseLevelTable{3, 20, 35, 50};
constexpr ChoiceTable dwLostDataTable{3, 0, 25, 50}; // percent

constexpr std::int32_t dwReservedSubsetsMax = 10; // reserved subsets kept at most
constexpr std::int32_t subsetMembersMax = 10;     // members of a composed subset

// Members are grouped by who owns them: the settings (menus, dialogs, selectors and the
// batch line set them; everything else reads them), the current objects (what the commands
// build, run and show), the layout of the last paint (written by the paint, read by the
// mouse handling), the flags of the mouse handling and the repaints, and the dialogs'
// working copies.
struct AppState {
    // ==== Settings ==========================================================================

    // ---- Value selectors (1-based indexes into the choice tables) ----
    std::int32_t dwSeriesLengthIndex = 3;   // 1 … 3 into dwSeriesLengthTable
    std::int32_t dwNoiseLevelIndex = 1;     // 1 … 3 into dwNoiseLevelTable
    std::int32_t dwLostDataIndex = 2;       // 1 … 3 into dwLostDataTable

    // ---- Series geometry ----
    std::int32_t dwSeriesLengthSetting = 0; // series length chosen by the user, samples
    std::uint16_t wImpulseSize = 20;        // length of every etalon, samples
    std::int16_t wAmplitude = 128;          // amplitude of the alphabet and of the series, sample units
    std::uint16_t wTmin = 40;               // shortest distance between neighbouring pulse starts, samples; 1 … wTmax
    std::uint16_t wTmax = 181;              // longest distance between neighbouring pulse starts, samples; ≥ wImpulseSize
    std::uint16_t wMinPulses = 0;           // least pulse count of a series of this length (derived)
    std::uint16_t wMaxPulses = 0;           // greatest pulse count of a series of this length (derived)
    std::uint16_t wPulsesNumber = 0;        // pulse count the user asks for

    // ---- Noise and energy levels ----
    std::int16_t wNoiseSetting = 0;         // noise level chosen, standard deviation in sample units
    std::int16_t wNoiseLevel = 0;           // noise level of the current series, standard deviation in sample units
    std::int16_t wLostDataSetting = 0;      // lost-data level chosen, percent
    std::int16_t wLostDataLevel = 0;        // lost-data level in use, percent
    std::int16_t wMakeEnergyDefault = 0;    // default of wMakeEnergyLevel, percent (energyLevelAfterLoss)
    std::int16_t wMakeEnergyLevel = 0;      // share of each etalon's energy a placed pulse keeps, percent
    std::int16_t wProcEnergyDefault = 0;    // default of wProcEnergyLevel, percent (energyLevelAfterLoss)
    std::int16_t wProcEnergyLevel = 0;      // saved energy level passed to processing, percent

    // ---- Etalons in use ----
    std::uint16_t wAlphabetSize = 20;       // etalons in the alphabet, at most 20
    std::uint16_t* lpRequiredList = nullptr; // etalon numbers (1-based) the builder may draw from
    std::uint16_t wRequiredCapacity = 20;   // entries allocated in lpRequiredList
    std::uint16_t wRequiredCount = 20;      // entries used in lpRequiredList
    std::array<std::uint16_t, alphabetSlots> awEtalonInUse{}; // entry i: 1 when etalon i + 1 is in use, else 0
    std::int32_t dwDefaultEtalon = 1;       // fill value of new etalon sequences, 1 … 20
    std::int32_t dwSelectedEtalon = 0;      // the current etalon number, 1 … 20

    // ---- Task type, series type, processing mode ----
    std::uint16_t wTaskType = task_type::recognition;     // task_type code
    std::uint16_t wSeriesType = series_type::fixedTuples; // series_type code
    std::uint16_t wProcessingMode = 0;      // processing_mode code, derived by deriveProcessingMode

    // ---- Views ----
    std::int32_t dwStatView = 2;            // statistics graph: 0 … 5, 12, 13 (deriveStatView)
    std::int32_t dwHandlingCase = 1;        // 1 restoring, 2 detection, 3 recognition error
    std::int32_t dwViewCase = 1;            // 1 componentwise, 2 summary
    std::int32_t dwBoundsIncluded = 1;      // flag: the error graph draws the theoretical bounds
    std::int32_t dwFixedUpperBound = 0;     // flag: the error graph's upper bound is dUpperBound
    double dUpperBound = 0.25;              // fixed upper bound of the error graph, fraction; ≥ 0.001
    std::uint16_t wTupleHighlight = 2;      // 0 none, 1 dotted frame, 2 coloured background
    std::int32_t dwFrameGraphFields = 1;    // flag: frames around the graph fields
    std::int32_t dwShadedOriginalPulses = 1; // flag: the placed pulses are shaded
    std::int32_t dwHighlightDetectedPulses = 0; // flag: the detected pulses are highlighted
    std::int32_t dwSpecialGraphSize = 0;    // flag: graphs of the fixed special size

    // ---- Statistical simulation parameters ----
    std::uint16_t wRepeats = 100;           // series per grid point, at least 1
    std::uint16_t wPulsesIncrement = 1;     // step of the pulse count, at least 1
    std::uint16_t wNoiseInitial = 0;        // first noise level, standard deviation in sample units
    std::uint16_t wNoiseSteps = 29;         // noise levels, at least 2
    std::uint16_t wNoiseIncrement = 5;      // noise increment per step, sample units
    std::uint16_t wPulseSteps = 0;          // pulse-count points (derived)
    std::int32_t dwFirstSimulation = 1;     // flag: cleared when simulation parameters are first accepted

    // ---- Subset settings ----
    std::uint16_t wSubsetEmployment = 4;    // 1 single random … 5 shifted complete
    std::uint16_t wSubsetInitPosition = 1;  // 1-based pulse where placement starts
    std::uint16_t wSubsetProceeding = 1;    // 1 complete, 2 probably shifted complete

    // ---- Chains sizing ----
    std::uint16_t wChainsDepth = 10;        // pretenders a chains record keeps
    std::uint16_t wChainsLength = 0;        // pulses of its longest chain (wMaxPulses)

    // ==== Current objects ===================================================================

    RandomStreams streams;                  // the random streams, advanced by every build and noise
    std::array<PulseHeader, alphabetSlots> aEtalons{}; // the alphabet
    std::int32_t dwAlphabetReady = 1;       // flag: the last alphabet build succeeded
    std::int32_t dwSeriesLength = 0;        // length of the series being built or shown, samples
    std::uint16_t wImpulseQuantity = 0;     // pulse count of the current series
    std::uint16_t* lpEtalonSequence = nullptr;       // etalon number (1-based) of each pulse position
    std::uint16_t wEtalonSequenceSize = 0;           // entries allocated in lpEtalonSequence
    SeriesHeader* lpSeriesHeader = nullptr;          // the current series
    ChainsHeader* lpChainsHeader = nullptr;          // the chains of the last processing run
    RestErrorHeader* lpRestErrorHeader = nullptr;    // the tables of the last simulation
    SimulationRecord simulationRecord;      // what decided lpRestErrorHeader's tables, published with them
    ParamsHeader* lpParamsHeader = nullptr;          // the series parameters view's record
    std::string szSnapshotFileName;         // the name last chosen in the snapshot's save dialog
    std::int32_t dwButtonImagesLoaded = 0;  // flag: the five button faces exist

    // ---- What the window shows ----
    std::int32_t dwViewMode = view_mode::alphabet;     // view_mode code
    std::uint16_t wResultKind = result_kind::series;   // result_kind code of view_mode::result

    // ---- Flags of the next processing run ----
    std::int32_t dwDebugRepeat = 0;         // flag: "Debugging repeat"; the tuple routines clear it
    std::int32_t dwMoreDetails = 0;         // flag: "More details"; cleared after the repaint request
    std::int32_t dwTypeMoreDetails = 0;     // flag: repaint without erase; the series view clears it

    // ---- Statistical simulation times ----
    std::int64_t dwSimStartTime = 0;        // start of the last run, seconds
    std::int64_t dwSimEndTime = 0;          // end of the last run, seconds
    std::int64_t dwSimElapsed = 0;          // end − start, seconds, written by the statistics view

    // ---- Subset selection panel ----
    std::int32_t dwSubsetCapacity = 0;      // member slots: 0 until the storage exists, then 10
    std::int32_t dwSubsetSize = 0;          // members composed, 0 … dwSubsetCapacity
    std::int32_t* selectedSubset = nullptr; // etalon numbers of the members; the marks follow
    std::int32_t* adwSubsetMarks = nullptr; // flag per member: marked
    std::int32_t dwReservedCapacity = 0;    // reserved subsets that can be kept (then 10)
    std::int32_t dwReservedCount = 0;       // reserved subsets kept, 0 … dwReservedCapacity
    std::int32_t* selectedSubsetArraySize = nullptr; // members of each reserved subset
    std::int32_t** lpReservedSubsets = nullptr;      // rows of dwSubsetCapacity + 1 members
    std::int32_t dwCurrentReserved = 0;     // 1-based current reserved subset (0 none)

    // ==== Layout of the last paint (inclusive rectangles, client pixels) =====================

    std::int32_t dwLineHeight = 0;          // text line height of the window font, pixels
    std::int32_t dwCharWidth = 0;           // average character width of the window font, pixels
    Rect rcGraph;                           // graph area of the current view
    std::uint16_t wCellWidth = 0, wCellHeight = 0;           // one alphabet cell, pixels
    std::uint16_t wCellInnerWidth = 0, wCellInnerHeight = 0; // cell less 10 pixels
    std::array<Rect, alphabetSlots> arcAlphabetCells{};     // the alphabet's cells
    Rect rcExitButton, rcNextButton, rcRestartButton, rcSelectAllButton, rcUnselectAllButton; // button faces
    Rect rcButtonColumn;                    // upper part of the button column
    std::int32_t dwSelectAllShown = 1;      // 1 "Select All", 0 "Unselect All"
    Rect rcSeriesLengthBox, rcNoiseBox, rcLostDataBox; // the three selectors
    std::array<Rect, 3> arcSeriesLengthOptions{}, arcNoiseOptions{}, arcLostDataOptions{}; // their choices
    Rect* possibleSubsetRect = nullptr;     // slot rectangles of the strip (allocated with the subset)
    Rect** possibleSubsetArrayRect = nullptr;        // rows of member rectangles, then the frame
    Rect* lpReservedListRect = nullptr;     // one per reserved subset, from the result views
    std::array<Rect, alphabetSlots> arcSubsetCells{}; // the subset panel's pulse cells
    Rect rcSubsetStrip;                     // the strip of composed members
    Rect* ButtonsWhileSelectedSubsetRect = nullptr;  // the subset panel's buttons
    std::int32_t dwPanelButtons = 0;        // 4 plain panel, 6 tuple panel
    Rect rcParamsCancel, rcParamsOk;        // the series parameters view's two buttons

    // ==== Flags of the mouse handling and the repaints ======================================

    std::int32_t dwRepaintSeriesLengthBox = 0; // flag: repaint that selector with the next processing
    std::int32_t dwRepaintNoiseBox = 0;        // flag: the same for the noise selector
    std::int32_t dwRepaintLostDataBox = 0;     // flag: the same for the lost-data selector
    std::int32_t dwRepaintButtonColumn = 0;    // flag: repaint the button column
    std::int32_t dwPreviousEtalon = 0;      // the etalon selected before the last click, 1 … 20 (0 none)
    std::int32_t dwJustAccepted = 0;        // flag: after " Accept " or " Clear All " until the next paint
    CursorShape hSavedCursor = CursorShape::arrow; // put back when the pointer leaves a handle or line

    // ==== Dialog working copies =============================================================

    std::uint16_t wPulsesNumberInput = 40;  // pulse count typed in the series-structure dialog
    std::uint16_t* lpEtalonSequenceInput = nullptr;  // the series-structure dialog's etalon sequence
    std::uint16_t wEtalonSequenceInputSize = 0;      // entries allocated in lpEtalonSequenceInput
    std::int32_t dwSeriesLengthInput = 0;   // samples
    std::uint16_t wTminInput = 0;           // samples
    std::uint16_t wTmaxInput = 0;           // samples
    std::int16_t wMakeEnergyInput = 0;      // percent
    std::int16_t wProcEnergyInput = 0;      // percent
    std::int16_t wNoiseLevelInput = 0;      // standard deviation in sample units
    std::uint16_t wMinPulsesInput = 0;      // pulses
    std::uint16_t wMaxPulsesInput = 0;      // pulses
    std::uint16_t wPulsesNumberSaved = 0;   // wPulsesNumber when the dialog opened
    std::int32_t dwDialogAccepted = 0;      // flag: the last dialog closed with OK
};

// The members set before the window exists, in their order: selected table values, their
// levels, the energy defaults and the selected etalon.
void initialiseStaticState(AppState& state);

// Pulse-count bounds of dwSeriesLength: 32-bit unsigned divisions kept in 16 bits (no
// raising of 0 to 1). Sets wMinPulses and wMaxPulses.
void derivePulseCountBounds(AppState& state);

// A series length chosen (by a selector, a command or the batch line): it becomes
// dwSeriesLengthSetting, the pulse-count bounds follow from it (no raising of 0 to 1) and
// the pulse count asked for becomes their midpoint.
void chooseSeriesLength(AppState& state, std::int32_t length);

// (wMinPulses + wMaxPulses) / 2.
std::uint16_t pulsesNumberMidpoint(const AppState& state);

// wImpulseQuantity = wPulsesNumber, or the midpoint when that lies outside the bounds.
void clampImpulseQuantity(AppState& state);

// wProcessingMode from the task type and the series type (processingModeFor).
void deriveProcessingMode(AppState& state);

// Levels of a whole-pulse series type: lost data 0, every saved energy level 100.
void resetWholePulseLevels(AppState& state);

// The energy level a placed pulse keeps, and processing assumes, when lostDataLevel percent
// of it is lost: 100 − lostDataLevel, in 16 bits. The energy defaults follow the lost-data
// level by this rule wherever it changes.
constexpr std::int16_t energyLevelAfterLoss(std::int16_t lostDataLevel)
{
    return static_cast<std::int16_t>(100 - lostDataLevel);
}

// A lost-data setting chosen (by a selector, a command or the batch line): it becomes
// wLostDataSetting and both energy defaults follow it; the levels in force stay.
void chooseLostDataSetting(AppState& state, std::int16_t level);

// Sets the energy defaults, inputs and levels to 100 − wLostDataLevel.
void deriveEnergyLevels(AppState& state);

// In-use flags from lpRequiredList, and lpRequiredList from the in-use flags.
void setInUseFlagsFromList(AppState& state);
void setListFromInUseFlags(AppState& state);

// dwStatView from the handling case, the view case and whether bounds are included.
void deriveStatView(AppState& state);

// The start-up values that need no window: task and series type, processing mode, etalons
// in use, view mode, series length and pulse counts, noise and lost-data levels. The
// required list must already hold wRequiredCapacity entries.
void applyStartupSettings(AppState& state);

} // namespace mirokel
