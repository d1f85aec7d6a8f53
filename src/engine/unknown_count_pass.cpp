// The pass of accumulated costs in runs of positions, over blocks of first minima.
#include "engine/unknown_count_pass.h"

#include "engine/search_costs.h"
#include "model/wrapping.h"
#include "platform/vector_clones.h"

#include <algorithm>

namespace mirokel {

namespace {

// Positions first … last of an interval in runs of up to tmin, each of which reads only
// positions below its first.
template <class Run>
void forEachRun(std::int32_t from, std::int32_t to, std::int32_t tmin, Run run)
{
    const std::int32_t length = std::max(tmin, 1);
    for (std::int32_t first = from; first <= to; first += length) run(first, std::min(to, first + length - 1));
}

// The pass over the positions of a set that reads the accumulated costs of `previous`
// (its own, or those of its predecessor layer) and writes those of `a`.
class Pass {
public:
    Pass(std::int32_t startCost, const std::int32_t* costs, std::int32_t tmin, std::int32_t tmax,
         const PassArrays& arrays, const std::int32_t* previous, const PassProgress& progress)
        : start(startCost), costs(costs), previous(previous), tmin(tmin), tmax(tmax),
          width(std::max(tmax - tmin + 1, 1)), a(arrays), pushed(progress.pushed), blockStart(progress.blockStart),
          runValue(progress.runValue), runPosition(progress.runPosition)
    {
    }

    // Positions from … to of the set, in runs that read only finished positions.
    void interval(std::int32_t from, std::int32_t to)
    {
        forEachRun(from, to, tmin, [this](std::int32_t first, std::int32_t last) { run(first, last); });
    }

    // One run: positions first … last − tmin are finished.
    void run(std::int32_t first, std::int32_t last)
    {
        extendTo(last - tmin);
        positions(first, last);
    }

    PassProgress progress() const { return {pushed, blockStart, runValue, runPosition}; }

private:
    // Block minima for every window end up to `end`. The running minimum is kept in
    // locals: the arrays written here could otherwise hold it for all the compiler knows.
    void extendTo(std::int32_t end)
    {
        const std::int32_t* accumulated = previous;
        std::int32_t* prefixValues = a.prefixValues;
        std::int32_t* prefixPositions = a.prefixPositions;
        std::int32_t value = runValue;
        std::int32_t position = runPosition;
        std::int32_t p = pushed;
        while (p <= end) {
            const std::int32_t blockEnd = blockStart + width - 1;
            if (p == blockStart) {
                value = accumulated[p];
                position = p;
            }
            for (const std::int32_t last = std::min(end, blockEnd); p <= last; ++p) {
                const bool lower = accumulated[p] < value;
                value = lower ? accumulated[p] : value;
                position = lower ? p : position;
                prefixValues[p] = value;
                prefixPositions[p] = position;
            }
            if (p > blockEnd) {
                completeBlock(blockStart);
                blockStart += width;
            }
        }
        pushed = p;
        runValue = value;
        runPosition = position;
    }

    // The first minimum from every position of the finished block to its end; an equal
    // value takes the lower position.
    __attribute__((noinline)) void completeBlock(std::int32_t block) const
    {
        const std::int32_t* accumulated = previous;
        std::int32_t* suffixValues = a.suffixValues;
        std::int32_t* suffixPositions = a.suffixPositions;
        const std::int32_t end = block + width - 1;
        std::int32_t value = accumulated[end];
        std::int32_t position = end;
        suffixValues[end] = value;
        suffixPositions[end] = position;
        for (std::int32_t p = end - 1; p >= block; --p) {
            const bool own = accumulated[p] <= value;
            value = own ? accumulated[p] : value;
            position = own ? p : position;
            suffixValues[p] = value;
            suffixPositions[p] = position;
        }
    }

    // Positions first … last, split where the window's end enters a new block or its
    // start leaves the previous one, so that each piece is one loop.
    void positions(std::int32_t first, std::int32_t last)
    {
        std::int32_t m = first;
        while (m <= last) {
            const std::int32_t end = m - tmin; // the window's last position
            if (end < 0) {
                const std::int32_t to = std::min(last, tmin - 1);
                startChains(m, to);
                m = to + 1;
                continue;
            }
            const std::int32_t block = end / width * width; // start of the end's block
            const std::int32_t blockLast = block + width - 1 + tmin; // last m of that block
            // While m − tmax is in the previous block, the window reaches into it.
            const std::int32_t reaching = std::min({last, blockLast, block + tmax - 1});
            if (block > 0 && m <= reaching) {
                spanningBlocks(m, reaching);
                m = reaching + 1;
                continue;
            }
            const std::int32_t to = std::min(last, blockLast);
            withinBlock(m, to);
            m = to + 1;
        }
    }

    void startChains(std::int32_t from, std::int32_t to) const
    {
        for (std::int32_t m = from; m <= to; ++m) {
            a.accumulated[m] = wrapAdd(start, costs[m]);
            a.predecessor[m] = chainStartsHere;
        }
    }

    // Windows from the previous block into the end's block: the earlier minimum wins ties.
    MIROKEL_VECTOR_CLONES
    void spanningBlocks(std::int32_t from, std::int32_t to) const
    {
        const std::int32_t* __restrict prefixValues = a.prefixValues;
        const std::int32_t* __restrict prefixPositions = a.prefixPositions;
        const std::int32_t* __restrict suffixValues = a.suffixValues;
        const std::int32_t* __restrict suffixPositions = a.suffixPositions;
        const std::int32_t* __restrict own = costs;
        std::int32_t* __restrict accumulated = a.accumulated;
        std::int32_t* __restrict predecessor = a.predecessor;
        const std::int32_t near = tmin, far = tmax, startCost = start; // not re-read after each store
        for (std::int32_t m = from; m <= to; ++m) {
            const std::int32_t end = m - near;
            const std::int32_t begin = m - far;
            const bool earlier = !(prefixValues[end] < suffixValues[begin]);
            const std::int32_t value = earlier ? suffixValues[begin] : prefixValues[end];
            const std::int32_t position = earlier ? suffixPositions[begin] : prefixPositions[end];
            const bool lower = value < startCost;
            accumulated[m] = wrapAdd(lower ? value : startCost, own[m]);
            predecessor[m] = lower ? position : chainStartsHere;
        }
    }

    // Windows that start at or before the end's block start and reach no earlier block.
    MIROKEL_VECTOR_CLONES
    void withinBlock(std::int32_t from, std::int32_t to) const
    {
        const std::int32_t* __restrict prefixValues = a.prefixValues;
        const std::int32_t* __restrict prefixPositions = a.prefixPositions;
        const std::int32_t* __restrict own = costs;
        std::int32_t* __restrict accumulated = a.accumulated;
        std::int32_t* __restrict predecessor = a.predecessor;
        const std::int32_t near = tmin, startCost = start; // not re-read after each store
        for (std::int32_t m = from; m <= to; ++m) {
            const std::int32_t value = prefixValues[m - near];
            const bool lower = value < startCost;
            accumulated[m] = wrapAdd(lower ? value : startCost, own[m]);
            predecessor[m] = lower ? prefixPositions[m - near] : chainStartsHere;
        }
    }

    const std::int32_t start;
    const std::int32_t* costs;
    const std::int32_t* previous;
    const std::int32_t tmin;
    const std::int32_t tmax;
    const std::int32_t width;
    const PassArrays& a;
    std::int32_t pushed;     // window ends below this have their block minima
    std::int32_t blockStart; // block of the next window end
    std::int32_t runValue;
    std::int32_t runPosition;
};

} // namespace

void accumulatePass(const PositionSet& set, std::int32_t startCost, const std::int32_t* costs, std::int32_t tmin,
                    std::int32_t tmax, const PassArrays& arrays)
{
    Pass pass(startCost, costs, tmin, tmax, arrays, arrays.accumulated, PassProgress{});
    forEachInterval(set, [&](std::int32_t first, std::int32_t last) { pass.interval(first, last); });
}

namespace {

// Positions first … last of a layer that found no predecessor below the start cost: a
// first pulse only in layer 0, left unreached in the others.
void restrictStarts(std::int32_t* accumulated, std::int32_t* predecessor, bool firstLayer, std::int32_t unreached,
                    std::int32_t first, std::int32_t last)
{
    for (std::int32_t m = first; m <= last; ++m) {
        if (predecessor[m] != chainStartsHere) continue;
        if (firstLayer)
            predecessor[m] = firstPulseOnly;
        else
            accumulated[m] = unreached;
    }
}

} // namespace

void accumulateLayeredPass(const PositionSet& set, std::int32_t startCost, LayerStarts starts,
                           std::int32_t unreached, std::int32_t tmin, std::int32_t tmax,
                           const LayeredPassArrays& arrays)
{
    const auto size = static_cast<std::size_t>(arrays.size);
    for (std::int32_t l = 0; l < arrays.layers; ++l) arrays.progress[l] = PassProgress{};
    const auto runLayers = [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t l = 0; l < arrays.layers; ++l) {
            const std::int32_t previousLayer = l == 0 ? arrays.layers - 1 : l - 1;
            std::int32_t* scratch = arrays.scratch + 4 * size * static_cast<std::size_t>(l);
            const PassArrays layer{arrays.accumulated[l], arrays.predecessor[l], scratch,
                                   scratch + size,        scratch + 2 * size,    scratch + 3 * size};
            Pass pass(startCost, arrays.costs[l], tmin, tmax, layer, arrays.accumulated[previousLayer],
                      arrays.progress[l]);
            pass.run(first, last);
            arrays.progress[l] = pass.progress();
            if (starts == LayerStarts::firstLayerOnly)
                restrictStarts(layer.accumulated, layer.predecessor, l == 0, unreached, first, last);
        }
    };
    forEachInterval(set, [&](std::int32_t from, std::int32_t to) { forEachRun(from, to, tmin, runLayers); });
}

} // namespace mirokel
