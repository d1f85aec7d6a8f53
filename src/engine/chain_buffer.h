// A chain of pulses under construction, and which match-table row holds the etalon of each
// of its pulses: what every search retraces into before it offers or writes a chain.
#pragma once

#include "engine/chains_header.h"
#include "engine/etalon_match.h"
#include "engine/work_block.h"

#include <array>
#include <cstdint>

namespace mirokel {

// Which match-table row holds the etalon of pulse j: the same row for every pulse, or
// the members of a tuple in turn from a phase.
struct PulseRows {
    const std::uint16_t* memberRows; // [members] match-table row of each member
    std::int32_t members;
    std::int32_t phase;

    std::uint16_t operator()(std::int32_t j) const { return memberRows[(phase + j) % members]; }
    static PulseRows single(const std::uint16_t& row) { return {&row, 1, 0}; }
};

// A chain under construction: positions, etalon numbers and cuts, first pulse first.
struct ChainBuffer {
    std::int16_t* etalons;
    std::int16_t* positions;
    std::int16_t* cutStart;
    std::int16_t* cutEnd;
    std::int32_t capacity;
    std::int32_t size = 0;

    // The arrays of `capacity` entries each, in the order they are taken.
    static constexpr std::array<std::int16_t* ChainBuffer::*, 4> arrays{
        &ChainBuffer::etalons, &ChainBuffer::positions, &ChainBuffer::cutStart, &ChainBuffer::cutEnd};

    static void reserve(WorkBlock& block, std::int32_t capacity);
    void prepare(WorkBlock& block, std::int32_t capacity);
    ChainPulses pulses() const { return {etalons, positions, cutStart, cutEnd, size}; }

    // Fills etalon numbers and cuts of every pulse k from row rowOf(k) of the match table.
    template <class RowOf>
    void describe(const MatchTable& matches, RowOf rowOf)
    {
        for (std::int32_t k = 0; k < size; ++k) {
            const Match match = matches.at(rowOf(k), positions[k]);
            etalons[k] = static_cast<std::int16_t>(match.slot + 1);
            cutStart[k] = match.cutStart;
            cutEnd[k] = match.cutEnd;
        }
    }
};

} // namespace mirokel
