// " Statistical Simulation " as mirokel-cli performs it, for `simulate` and for the
// statistics view of `snapshot`.
#pragma once

#include "app/result_files.h"
#include "cli/options.h"
#include "cli/session.h"
#include "engine/simulation.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mirokel::cli {

// Queues the answers to the three dialogs of the command, in the order they open:
// "Create Series" accepted as shown with the geometry options typed, " Location
// Parameters" with the grid options typed, and the statistics display dialog accepted
// unchanged.
void queueSimulationAnswers(ScriptedDialogs& dialogs, const SettingOptions& settings, const GridOptions& grid);

// Runs the command with a progress bar on a terminal and Ctrl-C as its cancel; the
// seconds it took.
double runSimulation(Session& session, const std::optional<std::int64_t>& threads);

// Whether Ctrl-C stopped the last run.
bool simulationInterrupted();

// The worker threads of a run: --threads, at most one per core; all cores when not given.
std::uint32_t workerThreads(const std::optional<std::int64_t>& asked);

// Refuses, before the run, a grid whose tables the machine cannot hold; empty when they fit.
std::string checkGridMemory(const SettingOptions& settings, const SimulateOptions& o, const AppState& state);

// What one shard prints: the result of simulate (`result`, parsed) with the share and its
// sums in place of the three tables, which only the sums of every share give.
Json shardJson(const Json& result, const SimulationSums& sums, std::int64_t index, std::int64_t count);

} // namespace mirokel::cli
