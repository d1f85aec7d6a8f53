// The pass of accumulated costs in runs of positions, over blocks of least keys.
#include "engine/unknown_count_pass.h"

#include "engine/key_minima.h"
#include "engine/search_costs.h"
#include "model/wrapping.h"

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

// What a position without a predecessor below the start cost gets.
struct Starts {
    std::int32_t mark;  // its predecessor
    bool chains;        // it starts a chain at the start cost plus its own cost…
    std::int32_t unreached; // …or else gets this accumulated cost
};

constexpr Starts chainStarts{chainStartsHere, true, 0};

// The pass over the positions of a set that reads the accumulated costs of `previous`
// (its own, or those of its predecessor layer) and writes those of `a`.
class Pass {
public:
    Pass(std::int32_t startCost, Starts starts, const std::int32_t* costs, std::int32_t tmin, std::int32_t tmax,
         const PassArrays& arrays, const std::int32_t* previous, const PassProgress& progress)
        : kernels(keyKernels()), previous(previous), tmin(tmin), tmax(tmax), width(std::max(tmax - tmin + 1, 1)),
          query{arrays.prefixKeys, arrays.suffixKeys, costs,     arrays.accumulated, arrays.predecessor, tmin,
                tmax,              startCost,         starts.mark, starts.chains,    starts.unreached},
          prefixKeys(arrays.prefixKeys), suffixKeys(arrays.suffixKeys), pushed(progress.pushed), blockStart(progress.blockStart), runKey(progress.runKey)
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

    PassProgress progress() const { return {pushed, blockStart, runKey}; }

private:
    // Block minima for every window end up to `end`.
    void extendTo(std::int32_t end)
    {
        while (pushed <= end) {
            const std::int32_t blockEnd = blockStart + width - 1;
            if (pushed == blockStart) runKey = noKey;
            const std::int32_t last = std::min(end, blockEnd);
            runKey = kernels.prefixScan(previous, prefixKeys, pushed, last, runKey);
            pushed = last + 1;
            if (pushed > blockEnd) {
                kernels.suffixScan(previous, suffixKeys, blockStart, blockEnd);
                blockStart += width;
            }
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
                kernels.spanningBlocks(query, m, reaching);
                m = reaching + 1;
                continue;
            }
            const std::int32_t to = std::min(last, blockLast);
            kernels.withinBlock(query, m, to);
            m = to + 1;
        }
    }

    // Positions whose windows hold no position yet.
    void startChains(std::int32_t from, std::int32_t to) const
    {
        for (std::int32_t m = from; m <= to; ++m) {
            query.accumulated[m] = query.startsChains ? wrapAdd(query.startCost, query.own[m]) : query.unreached;
            query.predecessor[m] = query.startMark;
        }
    }

    const KeyKernels& kernels;
    const std::int32_t* previous;
    const std::int32_t tmin;
    const std::int32_t tmax;
    const std::int32_t width;
    const WindowQuery query;
    std::int64_t* prefixKeys; // written by the scans, read by the query
    std::int64_t* suffixKeys;
    std::int32_t pushed;     // window ends below this have their block minima
    std::int32_t blockStart; // block of the next window end
    std::int64_t runKey;     // least key of that block so far
};

} // namespace

void accumulatePass(const PositionSet& set, std::int32_t startCost, const std::int32_t* costs, std::int32_t tmin,
                    std::int32_t tmax, const PassArrays& arrays)
{
    Pass pass(startCost, chainStarts, costs, tmin, tmax, arrays, arrays.accumulated, PassProgress{0, 0, noKey});
    forEachInterval(set, [&](std::int32_t first, std::int32_t last) { pass.interval(first, last); });
}

void accumulateLayeredPass(const PositionSet& set, std::int32_t startCost, LayerStarts starts,
                           std::int32_t unreached, std::int32_t tmin, std::int32_t tmax,
                           const LayeredPassArrays& arrays)
{
    const auto size = static_cast<std::size_t>(arrays.size);
    for (std::int32_t l = 0; l < arrays.layers; ++l) arrays.progress[l] = PassProgress{0, 0, noKey};
    // Without a predecessor below the start cost, layer 0 of the second kind starts only
    // first pulses, and its other layers are unreached.
    const auto startsOf = [&](std::int32_t l) {
        if (starts == LayerStarts::everyLayer) return chainStarts;
        return l == 0 ? Starts{firstPulseOnly, true, 0} : Starts{chainStartsHere, false, unreached};
    };
    const auto runLayers = [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t l = 0; l < arrays.layers; ++l) {
            const std::int32_t previousLayer = l == 0 ? arrays.layers - 1 : l - 1;
            std::int64_t* scratch = arrays.scratch + 2 * size * static_cast<std::size_t>(l);
            const PassArrays layer{arrays.accumulated[l], arrays.predecessor[l], scratch, scratch + size};
            Pass pass(startCost, startsOf(l), arrays.costs[l], tmin, tmax, layer, arrays.accumulated[previousLayer],
                      arrays.progress[l]);
            pass.run(first, last);
            arrays.progress[l] = pass.progress();
        }
    };
    forEachInterval(set, [&](std::int32_t from, std::int32_t to) { forEachRun(from, to, tmin, runLayers); });
}

} // namespace mirokel
