// The codes that say which series is built and how it is processed: series types, task
// types and processing modes, with the questions every layer asks of them. Each code is
// named here once; the builder, the engine, the views and the commands use these names.
#pragma once

#include <cstdint>

namespace mirokel {

namespace series_type {
constexpr std::uint16_t fixedWhole = 1, fixedCutOff = 2, unfixedWhole = 4, unfixedCutOff = 8;
// A fixed or unfixed whole-pulse series whose etalon sequence the user gave.
constexpr std::uint16_t fixedGivenSequence = 16, unfixedGivenSequence = 32;
constexpr std::uint16_t fixedTuples = 36, unfixedTuples = 40;
} // namespace series_type

namespace task_type {
constexpr std::uint16_t detection = 1, recognition = 2, jointDetection = 4, seriesProcessing = 64;
} // namespace task_type

// A processing mode is its task type's code, except that detection and recognition of a
// tuple series become the tuple modes. 8, 16 and 32 are never derived from a task type;
// the result records still label them.
namespace processing_mode {
constexpr std::uint16_t detection = task_type::detection, recognition = task_type::recognition,
                        jointDetection = task_type::jointDetection, seriesProcessing = task_type::seriesProcessing;
constexpr std::uint16_t jointEstimation = 8, jointEstimationOfSequence = 16, blindDetection = 32;
constexpr std::uint16_t tupleDetection = 36, tupleRecognition = 40;
} // namespace processing_mode

// Whether a series type draws its pulse count (types 4, 8 and 40).
constexpr bool isUnfixedSeriesType(std::int32_t seriesType)
{
    return seriesType == series_type::unfixedWhole || seriesType == series_type::unfixedCutOff ||
           seriesType == series_type::unfixedTuples;
}

// Whether a series type repeats tuples of etalons (types 36 and 40).
constexpr bool isTupleSeriesType(std::int32_t seriesType)
{
    return seriesType == series_type::fixedTuples || seriesType == series_type::unfixedTuples;
}

// Whether a series type cuts its pulses to the saved energy level (types 2 and 8).
constexpr bool isCutOffSeriesType(std::int32_t seriesType)
{
    return seriesType == series_type::fixedCutOff || seriesType == series_type::unfixedCutOff;
}

// Whether the chain searches of a series type look for an unknown pulse count (types 4
// and 8; the tuple searches also take type 40 as unknown).
constexpr bool searchesUnknownCount(std::int32_t seriesType)
{
    return seriesType == series_type::unfixedWhole || seriesType == series_type::unfixedCutOff;
}

// Whether a processing mode processes tuples (modes 36 and 40).
constexpr bool isTupleMode(std::int32_t processingMode)
{
    return processingMode == processing_mode::tupleDetection || processingMode == processing_mode::tupleRecognition;
}

// The processing mode of a task type and a series type.
constexpr std::uint16_t processingModeFor(std::uint16_t taskType, std::uint16_t seriesType)
{
    const bool tuples = isTupleSeriesType(seriesType);
    if (tuples && taskType == task_type::detection) return processing_mode::tupleDetection;
    if (tuples && taskType == task_type::recognition) return processing_mode::tupleRecognition;
    return taskType;
}

} // namespace mirokel
