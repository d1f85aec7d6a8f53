// The one table of processing routines and the call of each.
#include "engine/processing_routine.h"

#include "engine/chain_searches.h"
#include "engine/tuple_searches.h"
#include "model/series_codes.h"

namespace mirokel {

// Only the tuple modes also count the unfixed tuples series type as unknown, so one series type
// can lead to a known-count chain routine but an unknown-count tuple routine. Any mode other than
// recognition, tuple detection and tuple recognition falls to the default and gets one of the two
// detection routines.
ProcessingRoutine routineFor(std::uint16_t processingMode, std::uint16_t seriesType)
{
    const bool unknownCount = searchesUnknownCount(seriesType);
    const bool unknownTupleCount = unknownCount || seriesType == series_type::unfixedTuples;
    switch (processingMode) {
    case processing_mode::recognition:
        return unknownCount ? ProcessingRoutine::recognizeUnknownCount : ProcessingRoutine::recognizeKnownCount;
    case processing_mode::tupleDetection:
        return unknownTupleCount ? ProcessingRoutine::detectTuplesUnknownCount
                                 : ProcessingRoutine::detectTuplesKnownCount;
    case processing_mode::tupleRecognition:
        return unknownTupleCount ? ProcessingRoutine::recognizeTuplesUnknownCount
                                 : ProcessingRoutine::recognizeTuplesKnownCount;
    default:
        return unknownCount ? ProcessingRoutine::detectUnknownCount : ProcessingRoutine::detectKnownCount;
    }
}

// Returns the enumerator's own spelling. A value that no case names gets the empty string rather
// than null, so callers can print the result without a check.
const char* routineName(ProcessingRoutine routine)
{
    switch (routine) {
    case ProcessingRoutine::detectUnknownCount: return "detectUnknownCount";
    case ProcessingRoutine::detectKnownCount: return "detectKnownCount";
    case ProcessingRoutine::recognizeUnknownCount: return "recognizeUnknownCount";
    case ProcessingRoutine::recognizeKnownCount: return "recognizeKnownCount";
    case ProcessingRoutine::detectTuplesUnknownCount: return "detectTuplesUnknownCount";
    case ProcessingRoutine::detectTuplesKnownCount: return "detectTuplesKnownCount";
    case ProcessingRoutine::recognizeTuplesUnknownCount: return "recognizeTuplesUnknownCount";
    case ProcessingRoutine::recognizeTuplesKnownCount: return "recognizeTuplesKnownCount";
    }
    return "";
}

// Chain routines read the etalon list. Tuple detection reads the single tuple. Tuple recognition
// reads the candidate tuples with their sizes. The proceeding value goes only to the four tuple
// routines.
std::int32_t runProcessingRoutine(ProcessingRoutine routine, Window& window, const ProcessingInputs& in,
                                  ChainsHeader* header, SeriesHeader* series)
{
    std::int32_t noDebugging = 0;
    // Without a caller's flag the reference binds to a local zero. The two unknown-count tuple
    // routines may then read and write it freely, and their writes are lost when this call
    // returns.
    std::int32_t& debugRepeat = in.debugRepeat != nullptr ? *in.debugRepeat : noDebugging;
    switch (routine) {
    case ProcessingRoutine::detectUnknownCount:
        return detectUnknownCount(window, in.alphabet, in.listCount, in.list, in.tmin, in.tmax, in.procEnergy, header,
                                  series);
    case ProcessingRoutine::detectKnownCount:
        return detectKnownCount(window, in.alphabet, in.listCount, in.list, in.tmin, in.tmax, in.procEnergy, header,
                                series);
    case ProcessingRoutine::recognizeUnknownCount:
        return recognizeUnknownCount(window, in.alphabet, in.listCount, in.list, in.tmin, in.tmax, in.procEnergy,
                                     header, series);
    case ProcessingRoutine::recognizeKnownCount:
        return recognizeKnownCount(window, in.alphabet, in.listCount, in.list, in.tmin, in.tmax, in.procEnergy,
                                   header, series);
    case ProcessingRoutine::detectTuplesUnknownCount:
        return detectTuplesUnknownCount(window, in.alphabet, in.tupleSize, in.tuple, in.proceeding, in.tmin, in.tmax,
                                        in.procEnergy, header, series, debugRepeat);
    case ProcessingRoutine::detectTuplesKnownCount:
        return detectTuplesKnownCount(window, in.alphabet, in.tupleSize, in.tuple, in.proceeding, in.tmin, in.tmax,
                                      in.procEnergy, header, series);
    case ProcessingRoutine::recognizeTuplesUnknownCount:
        return recognizeTuplesUnknownCount(window, in.alphabet, in.tupleSizes, in.tuples, in.tupleCount,
                                           in.proceeding, in.tmin, in.tmax, in.procEnergy, header, series,
                                           debugRepeat);
    case ProcessingRoutine::recognizeTuplesKnownCount:
        return recognizeTuplesKnownCount(window, in.alphabet, in.tupleSizes, in.tuples, in.tupleCount, in.proceeding,
                                         in.tmin, in.tmax, in.procEnergy, header, series);
    }
    // Reached only for a routine value outside the enumeration, which then yields 0.
    return 0;
}

} // namespace mirokel
