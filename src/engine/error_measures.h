// The error measures of the statistical simulation: how far the detected pulses of one
// series restore its pure samples and its pulse starts, the sums of those errors over the
// repeats of every grid point, and the tables of the result store made of the sums.
#pragma once

#include "engine/rest_error_header.h"
#include "model/series_header.h"
#include "platform/window.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirokel {

// The errors of a run summed over the repeats of every grid point, cells [noise step]
// [pulse point] in rows of the grid's pulse points: integer sums, so that the sums of
// shares of a grid add up to those of the whole grid.
struct SimulationSums {
    std::vector<std::int64_t> restoring;
    std::vector<std::int64_t> detection;
    std::vector<std::int32_t> misrecognised;
};

// The tables of `errors` from the sums of its grid: the mean restoring error rounded, the
// detection error sum over 128, and the count of misrecognised tuples.
void storeErrorTables(RestErrorHeader& errors, const SimulationSums& sums);

// Σ over the samples of (pure sample − reconstruction)², 32-bit: the reconstruction puts
// the matched part of every detected pulse at its position (later pulses over earlier
// ones, zeros outside the matched part) and zeros elsewhere. A pulse with an etalon
// number outside the series' alphabet reconstructs zeros.
std::int32_t restoringError(Window& window, const SeriesHeader& series);

// 128·H / K rounded, with H the squared distances of the first min(K, found) detected
// starts from the true ones; 64-bit.
std::int64_t detectionError(const SeriesHeader& series, std::int32_t pulses, std::int32_t found);

// One worker's error sums, [level][point], in memory of the allocation helper so that a
// run without memory for them stops with its message. Integers, so that the sums of the
// workers' shares add up to those of one sequential run.
struct ErrorSums {
    std::int64_t* restoring = nullptr; // then the detection sums in the same block
    std::int64_t* detection = nullptr;
    std::int32_t* misrecognised = nullptr;
    std::size_t points = 0;

    ErrorSums() = default;
    ErrorSums(const ErrorSums&) = delete;
    ErrorSums& operator=(const ErrorSums&) = delete;
    ~ErrorSums();

    // levels × pointCount zeroed cells; false when memory runs out.
    bool allocate(std::int32_t levels, std::int32_t pointCount);

    std::size_t cell(std::int32_t level, std::int32_t point) const
    {
        return static_cast<std::size_t>(level) * points + static_cast<std::size_t>(point);
    }
};

} // namespace mirokel
