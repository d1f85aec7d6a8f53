// The error measures of the statistical simulation and the tables made of their sums.
#include "engine/error_measures.h"

#include "model/wrapping.h"
#include "platform/allocation.h"
#include "platform/vector_clones.h"

#include <algorithm>

namespace mirokel {

namespace {

// What detected pulse i reconstructs at offset j of its window: its etalon's sample
// within its cut, 0 elsewhere or without an etalon.
class ReconstructedPulse {
public:
    ReconstructedPulse(const SeriesHeader& s, std::int32_t i)
    {
        const std::int32_t number = s.lpDetEtalonNumbers[i];
        if (number < 1 || number > s.wPulsesListSize || s.lpPulsesList == nullptr) return;
        const PulseHeader* etalon = s.lpPulsesList[number - 1];
        if (etalon == nullptr || etalon->lpData == nullptr) return;
        data = etalon->lpData;
        first = std::max<std::int32_t>(s.lpDetFirstSamples[i], 0);
        last = std::min<std::int32_t>(s.lpDetLastSamples[i], etalon->wLength - 1);
    }

    std::int32_t at(std::int32_t j) const { return j >= first && j <= last ? data[j] : 0; }

    const std::int16_t* data = nullptr;
    std::int32_t first = 0;
    std::int32_t last = -1; // offsets first … last reconstruct the etalon's samples
};

// Σ pure[k]² over k < count, 32-bit.
MIROKEL_VECTOR_CLONES
std::int32_t pureEnergy(const std::int16_t* pure, std::int32_t count)
{
    std::uint32_t sum = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        const auto p = static_cast<std::uint32_t>(std::int32_t{pure[k]});
        sum += p * p;
    }
    return static_cast<std::int32_t>(sum);
}

// Σ (pure[j] − data[j])² − pure[j]² over from ≤ j < to, 32-bit: what reconstructing those
// samples changes in the error.
MIROKEL_VECTOR_CLONES
std::int32_t reconstructionChange(const std::int16_t* pure, const std::int16_t* data, std::int32_t from,
                                  std::int32_t to)
{
    std::uint32_t sum = 0;
    for (std::int32_t j = from; j < to; ++j) {
        const auto p = static_cast<std::uint32_t>(std::int32_t{pure[j]});
        const auto d = static_cast<std::uint32_t>(std::int32_t{pure[j]} - std::int32_t{data[j]});
        sum += d * d - p * p;
    }
    return static_cast<std::int32_t>(sum);
}

} // namespace

void storeErrorTables(RestErrorHeader& errors, const SimulationSums& sums)
{
    const std::int64_t u = static_cast<std::uint16_t>(errors.repeats);
    for (std::int32_t k = 0; k < errors.wNoiseLevels; ++k) {
        for (std::int32_t j = 0; j < errors.wVariousPulses; ++j) {
            const std::size_t cell = static_cast<std::size_t>(k) * static_cast<std::size_t>(errors.wVariousPulses) +
                                     static_cast<std::size_t>(j);
            if (cell >= sums.restoring.size() || cell >= sums.detection.size() || cell >= sums.misrecognised.size())
                return;
            errors.lpErrors[k][j] = u == 0 ? 0 : static_cast<std::int32_t>((2 * sums.restoring[cell] + u) / (2 * u));
            errors.lpDetErrors[k][j] = static_cast<std::int32_t>(sums.detection[cell] / 128);
            errors.lpRecErrors[k][j] = sums.misrecognised[cell];
        }
    }
}

std::int32_t restoringError(Window& /*window*/, const SeriesHeader& s)
{
    const std::int32_t size = s.dwSeriesSize;
    const std::int32_t n = s.wImpulseSize;
    const std::int32_t pulses = std::min<std::int32_t>(s.wDetPulses, s.wPulsesCapacity);
    // Every sample counts its pure square; a sample a detected pulse reconstructs counts
    // its difference instead. The sample belongs to the last pulse whose window holds it.
    // With increasing starts (what the searches give) that is the pulse's window up to the
    // next start, since the next window reaches further; otherwise every later window is
    // asked. A sample reconstructed as 0 counts its pure square either way, so only the
    // pulse's cut changes the sum; 32-bit sums wrap alike in any order.
    std::int32_t sum = pureEnergy(s.lpPureData, size);
    bool increasing = true;
    for (std::int32_t i = 1; i < pulses && increasing; ++i) increasing = s.lpDetPositions[i - 1] < s.lpDetPositions[i];
    for (std::int32_t i = 0; i < pulses; ++i) {
        const std::int32_t start = s.lpDetPositions[i];
        const std::int32_t owned =
            increasing && i + 1 < pulses ? std::min<std::int32_t>(n, s.lpDetPositions[i + 1] - start) : n;
        const ReconstructedPulse pulse(s, i);
        const std::int32_t from = std::max({0, -start, pulse.first});
        const std::int32_t to = std::min({owned, size - start, pulse.last + 1});
        if (pulse.data == nullptr || from >= to) continue;
        if (increasing) {
            sum = wrapAdd(sum, reconstructionChange(s.lpPureData + start, pulse.data, from, to));
            continue;
        }
        for (std::int32_t j = from; j < to; ++j) {
            const std::int32_t k = start + j;
            bool mine = true;
            for (std::int32_t later = i + 1; later < pulses && mine; ++later)
                mine = !(s.lpDetPositions[later] <= k && k < s.lpDetPositions[later] + n);
            if (!mine) continue;
            const std::int32_t pure = s.lpPureData[k];
            const std::int32_t difference = pure - pulse.at(j);
            sum = wrapAdd(sum, wrapSub(wrapMul(difference, difference), wrapMul(pure, pure)));
        }
    }
    return sum;
}

std::int64_t detectionError(const SeriesHeader& s, std::int32_t pulses, std::int32_t found)
{
    if (pulses <= 0) return 0;
    const std::int32_t compared = std::min({pulses, found, std::int32_t{s.wPulsesCapacity}});
    std::int64_t h = 0;
    for (std::int32_t m = 0; m < compared; ++m) {
        const std::int64_t d = std::int64_t{s.lpPositions[m]} - s.lpDetPositions[m];
        h += d * d;
    }
    return (pulses + 256 * h) / (2 * std::int64_t{pulses});
}

ErrorSums::~ErrorSums()
{
    releaseMemory(restoring);
    releaseMemory(misrecognised);
}

bool ErrorSums::allocate(std::int32_t levels, std::int32_t pointCount)
{
    points = static_cast<std::size_t>(pointCount);
    const std::size_t cells = static_cast<std::size_t>(levels) * points;
    restoring = allocateArray<std::int64_t>(2 * cells);
    misrecognised = allocateArray<std::int32_t>(cells);
    detection = restoring != nullptr ? restoring + cells : nullptr;
    return restoring != nullptr && misrecognised != nullptr;
}

} // namespace mirokel
