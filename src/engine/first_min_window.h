// Sliding-window minimum that keeps the first (lowest) position among equal minima, as a
// scan in ascending order with strict comparison would. Positions are pushed one after
// the other, each with the value it holds at that moment, and the window's low edge only
// moves up; the window never spans more than `width` positions.
//
// The pushed positions fall into blocks of `width`: the window covers the end of the
// previous block and the start of the current one. The current block's first minimum is
// kept as values arrive; when a block is complete, a backward pass stores the first
// minimum from each of its positions to its end. Constant time per position, with no
// data-dependent loop.
#pragma once

#include <algorithm>
#include <cstdint>

namespace mirokel {

class FirstMinWindow {
public:
    FirstMinWindow() = default;
    // storage: room for every position that will be pushed (indexed by position).
    FirstMinWindow(std::int32_t* positionStorage, std::int32_t* valueStorage, std::int32_t windowWidth)
        : suffixPositions(positionStorage), values(valueStorage), width(std::max(windowWidth, 1))
    {
    }

    void clear()
    {
        filled = 0;
        previousBlock = false;
        low = INT32_MIN;
    }

    // position: one more than the last pushed, or any position after a clear.
    void push(std::int32_t position, std::int32_t value)
    {
        if (filled == width) completeBlock();
        if (filled == 0) blockStart = position;
        values[position] = value;
        if (filled == 0 || value < runValue) {
            runValue = value;
            runPosition = position;
        }
        ++filled;
        last = position;
    }

    void dropBelow(std::int32_t lowest)
    {
        if (lowest > low) low = lowest;
    }

    // best and its position become the window's first minimum where that is lower than
    // best. Where the window reaches into the previous block, that block's first minimum
    // from the low edge wins unless the current block's is lower (an equal one is
    // earlier). Selections, not branches: which one wins depends on the data.
    void lower(std::int32_t& best, std::int32_t& position) const
    {
        if (filled == 0 || low > last) return;
        std::int32_t value = runValue;
        std::int32_t at = runPosition;
        if (previousBlock && low < blockStart) {
            const std::int32_t earlier = values[low];
            const bool takeEarlier = !(runValue < earlier);
            value = takeEarlier ? earlier : value;
            at = takeEarlier ? suffixPositions[low] : at;
        }
        const bool lowerThanBest = value < best;
        best = lowerThanBest ? value : best;
        position = lowerThanBest ? at : position;
    }

private:

    // The first minimum from every position of the full current block to its end,
    // over its values in place.
    void completeBlock()
    {
        const std::int32_t end = blockStart + width - 1;
        suffixPositions[end] = end;
        for (std::int32_t p = end - 1; p >= blockStart; --p) {
            const bool own = values[p] <= values[p + 1];
            suffixPositions[p] = own ? p : suffixPositions[p + 1];
            values[p] = own ? values[p] : values[p + 1];
        }
        previousBlock = true;
        filled = 0;
    }

    std::int32_t* suffixPositions = nullptr; // previous block: first minimum's position to its end
    std::int32_t* values = nullptr;          // current block: values; previous block: minima to its end
    std::int32_t width = 1;
    std::int32_t filled = 0;      // positions pushed into the current block
    std::int32_t blockStart = 0;
    std::int32_t last = -1;
    std::int32_t low = INT32_MIN;
    bool previousBlock = false;
    std::int32_t runValue = 0;    // first minimum of the current block so far
    std::int32_t runPosition = 0;
};

} // namespace mirokel
