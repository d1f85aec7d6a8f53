// A started application on the headless window, for the tests that drive it as a user
// does: commands by id, dialog answers by control id; shutdown must release everything.
#pragma once

#include "app/application.h"
#include "app/startup.h"
#include "app/subset_panel_state.h"
#include "model/subsets.h"
#include "platform/allocation.h"
#include "platform/scripted/scripted_clock.h"
#include "platform/scripted/scripted_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace mirokel::test {

// A test builds one bench, drives the application through it and checks the state and the scripted
// window afterwards.
class AppBench {
public:
    // The order is needed: static state first, then the start on the scripted window, then the
    // subset panel. Whether the start succeeded is kept in started for the test to check.
    AppBench()
    {
        initialiseStaticState(state);
        started = startApplication(scripted.window(), state);
        prepareSubsetPanel(scripted.window(), state);
    }
    // After shutdown the live count must equal the one taken before any member was built.
    ~AppBench()
    {
        shutDownApplication(scripted.window(), state);
        EXPECT_EQ(liveAllocations(), live) << "shutdown releases every owned object";
    }

    void command(std::uint16_t commandId) { onCommand(app, commandId); }

    // Queues one scripted dialog answer: control texts by id, the controls clicked, and whether
    // the dialog ends with OK.
    void answer(std::map<std::int32_t, std::string> texts, bool ok = true, std::vector<std::int32_t> clicks = {})
    {
        scripted.dialogs.answers.push_back({std::move(clicks), std::move(texts), ok});
    }

    void composeSubset(std::vector<std::int32_t> members)
    {
        std::copy(members.begin(), members.end(), state.selectedSubset);
        state.dwSubsetSize = static_cast<std::int32_t>(members.size());
    }

    // Stores the count reserveSubset returns and makes the newest reservation the current one.
    void reserve(std::vector<std::int32_t> members)
    {
        composeSubset(members);
        state.dwReservedCount = reserveSubset(state.selectedSubset, state.dwSubsetSize, state.selectedSubsetArraySize,
                                              state.lpReservedSubsets, state.dwReservedCount,
                                              state.dwReservedCapacity);
        state.dwCurrentReserved = state.dwReservedCount;
    }

    // A copy of the current series' etalon numbers, wImpulseQuantity of them.
    std::vector<std::int16_t> etalons() const
    {
        const SeriesHeader& s = *state.lpSeriesHeader;
        return {s.lpEtalonNumbers, s.lpEtalonNumbers + s.wImpulseQuantity};
    }

    // Declared first, so it is initialised before the window, the state and the application
    // allocate anything.
    const std::int64_t live = liveAllocations();
    ScriptedWindow scripted;
    AppState state;
    ScriptedClock clock;
    // Declared after the window, the state and the clock, so they exist when the application is
    // built with them.
    Application app{scripted.window(), state, clock};
    bool started = false;
};

} // namespace mirokel::test
