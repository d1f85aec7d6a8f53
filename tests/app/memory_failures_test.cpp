// Memory that runs out anywhere in an operation of the user's: the allocation hook fails
// the 1st, 2nd, … allocation of the operation (the record allocations and the standard
// library's alike), once alone and once with every later allocation failing too, until
// the operation runs without a failure. Each failure must be said in a message, leave
// nothing allocated behind, and leave the application usable: the next command works.
#include "app/command_ids.h"
#include "app/parameter_dialogs.h"
#include "app_bench.h"
#include "hooked_new.h"
#include "platform/allocation.h"
#include "platform/canvas.h"
#include "scratch_files.h"
#include "ui/mouse.h"
#include "ui/paint.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace mirokel {
namespace {

using test::AppBench;
namespace id = dialog_id;

// The application with a client picture to paint into and to save.
struct PaintedApp : AppBench {
    // The scripted services see the picture through this surface, so saving an image has something
    // painted to read.
    PaintedApp() { scripted.services.picture = &surface; }

    // The size passed matches the surface, so paint covers the whole client area.
    void paint() { onPaint(scripted.window(), state, canvas, clock, 1280, 960); }

    // The surface and text engine are declared before the canvas, which is built from both;
    // members are constructed in declaration order.
    Surface surface{1280, 960};
    RecordingTextEngine text;
    Canvas canvas{surface, text};
};

// Only the allocations made by run are numbered. prepare runs before the hook is armed, so
// anything it allocates is never failed.
struct Operation {
    std::string name;
    std::function<void(PaintedApp&)> prepare; // before the hook is armed
    std::function<void(PaintedApp&)> run;      // under the hook
};

// once fails just the k-th allocation, so the code must recover from a single failure. fromThenOn
// also fails every later one, as when memory stays short.
enum class Failing { once, fromThenOn };

// Runs the operation with the hook failing its k-th allocation; true when the hook failed
// one. The application must have said so and must do the next run of new data after it.
bool runFailing(const Operation& op, std::int64_t k, Failing failing)
{
    // For example "create series, allocation 3 alone". SCOPED_TRACE attaches it to every
    // expectation below.
    const std::string what = op.name + ", allocation " + std::to_string(k) +
                             (failing == Failing::once ? " alone" : " and every later one");
    SCOPED_TRACE(what);
    PaintedApp app;
    // A bench that could not start leaves nothing to test; this counts as a fault and ends the
    // sweep.
    if (!app.started) {
        ADD_FAILURE() << "the application did not start";
        return false;
    }
    if (op.prepare) op.prepare(app);
    // Messages left by prepare are cleared, so the check below sees only those of the hooked run.
    app.scripted.clearMessages();
    // When k is past the last allocation the operation makes, this count stays the same. That is
    // how the sweep learns that it has run out of allocations to fail.
    const std::int64_t failuresBefore = allocationFailures();
    {
        const test::StandardAllocationsHooked hooked;
        if (failing == Failing::once)
            failAllocationAt(k);
        else
            failAllocationsFrom(k);
        // The failure may come from a record allocation or from the standard library's; both go
        // through the hook in this scope.
        op.run(app);
        failAllocationAt(0);
    }
    // With nothing failed, the operation ran whole and there is nothing to recover from; returning
    // false ends the sweep for this mode.
    if (allocationFailures() == failuresBefore) return false;
    EXPECT_FALSE(app.scripted.messages().empty()) << "the failure is said";
    app.scripted.clearMessages();
    // Dialog answers the failed run left unused are dropped, so they cannot answer a dialog of the
    // recovery run.
    app.scripted.dialogs.answers.clear();
    // The recovery check: a new run of data and a paint must succeed with no message and leave a
    // series behind.
    app.command(command::processingNextData);
    app.paint();
    EXPECT_TRUE(app.scripted.messages().empty())
        << "the next run of new data says " << app.scripted.messages().front().text;
    EXPECT_NE(app.state.lpSeriesHeader, nullptr);
    return true;
}

// For each mode, k rises from 1 until a run fails nothing. Every allocation position of the
// operation is therefore failed once.
void sweep(const Operation& op)
{
    for (const Failing failing : {Failing::once, Failing::fromThenOn}) {
        std::int64_t k = 1;
        while (runFailing(op, k, failing)) {
            if (::testing::Test::HasFailure()) return; // the first fault is enough to read
            ++k;
        }
    }
}

// Wraps a command id as an Operation whose run sends only that command. An empty prepare is
// skipped by runFailing.
Operation command(std::string name, std::uint16_t id, std::function<void(PaintedApp&)> prepare = {})
{
    return {std::move(name), std::move(prepare), [id](PaintedApp& app) { app.command(id); }};
}

// Start-up is swept without PaintedApp, so startApplication itself runs under the hook and its
// allocations are the ones counted.
TEST(MemoryFailures, StartUpFailsWithAMessageAndLeavesNothing)
{
    for (const Failing failing : {Failing::once, Failing::fromThenOn}) {
        for (std::int64_t k = 1;; ++k) {
            // Taken before anything is built, so after shutDownApplication the count must be back
            // to this value whether start-up succeeded or not, with nothing leaked.
            const std::int64_t live = liveAllocations();
            const std::int64_t failuresBefore = allocationFailures();
            ScriptedWindow scripted;
            AppState state;
            initialiseStaticState(state);
            bool started = false;
            {
                const test::StandardAllocationsHooked hooked;
                // A conditional expression used only for the call it makes.
                failing == Failing::once ? failAllocationAt(k) : failAllocationsFrom(k);
                started = startApplication(scripted.window(), state);
                failAllocationAt(0);
            }
            const bool failed = allocationFailures() != failuresBefore;
            if (failed) {
                EXPECT_FALSE(scripted.messages().empty()) << "allocation " << k;
            }
            // Shut-down runs after a failed start too, so it must handle a half-started state.
            shutDownApplication(scripted.window(), state);
            EXPECT_EQ(liveAllocations(), live) << "allocation " << k;
            // The first k that fails nothing ends the loop, and start-up must then have succeeded.
            if (!failed) {
                EXPECT_TRUE(started);
                break;
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// New data in every series type with every task type.
TEST(MemoryFailures, NextDataInEverySeriesTypeAndTask)
{
    const std::pair<const char*, std::uint16_t> seriesTypes[] = {
        {"fixed whole", command::fixedWhole},       {"unfixed whole", command::unfixedWhole},
        {"fixed cut-off", command::fixedCutOff},    {"unfixed cut-off", command::unfixedCutOff},
        {"fixed tuples", command::fixedTuples},     {"unfixed tuples", command::unfixedTuples}};
    const std::pair<const char*, std::uint16_t> tasks[] = {{"detection", command::detection},
                                                           {"recognition", command::recognition},
                                                           {"joint detection", command::jointDetection},
                                                           {"series processing", command::seriesProcessing}};
    // Six series types by four tasks make 24 sweeps, ending at the first one with a fault.
    for (const auto& [seriesName, seriesType] : seriesTypes) {
        for (const auto& [taskName, task] : tasks) {
            sweep(command(std::string("next data, ") + seriesName + ", " + taskName, command::processingNextData,
                          [seriesType, task](PaintedApp& app) {
                              app.command(seriesType);
                              app.command(task);
                              app.reserve({3, 7, 5});
                              app.reserve({5, 9, 11});
                              app.command(command::processingNextData);
                              app.scripted.services.invalidations.clear();
                          }));
            if (HasFailure()) return;
        }
    }
}

TEST(MemoryFailures, CreateSeriesAndTheSimulation)
{
    // Answers are queued in the order the dialogs open: length 900 in the first, noise 30 in the
    // second. Every other field keeps what its dialog shows.
    const auto createSeries = [](PaintedApp& app) {
        app.answer({{id::seriesLength, "900"}});
        app.answer({{id::noiseLevel, "30"}});
    };
    sweep({"create series", createSeries, [](PaintedApp& app) { app.command(command::createSeries); }});
    // The simulation is swept at one thread and at three.
    for (const std::uint32_t threads : {1u, 3u}) {
        const auto simulate = [threads](PaintedApp& app) {
            app.app.simulation.threads = threads;
            app.command(command::unfixedWhole);
            app.command(command::detection);
            app.answer({{id::seriesLength, "600"}});
            app.answer({{id::pulsesFrom, "4"}, {id::pulsesTo, "5"}, {id::noiseSteps, "2"}, {id::repeats, "2"}});
            // An empty answer presses OK on the third dialog without typing anything.
            app.answer({});
        };
        sweep({"simulation on " + std::to_string(threads) + " threads", simulate,
               [](PaintedApp& app) { app.command(command::statisticalSimulation); }});
    }
}

// Each view painted after the command that opens it.
TEST(MemoryFailures, EveryViewAndPanelPaints)
{
    // The view is opened in prepare with the hook unarmed, so only the allocations of the paint
    // are failed.
    const auto paintAfter = [](std::string name, std::function<void(PaintedApp&)> open) {
        return Operation{std::move(name), std::move(open), [](PaintedApp& app) { app.paint(); }};
    };
    // With no prepare, this paints the state as start-up leaves it.
    sweep(paintAfter("the alphabet", {}));
    sweep(paintAfter("the series view", [](PaintedApp& app) { app.command(command::processingNextData); }));
    sweep(paintAfter("the subset panel", [](PaintedApp& app) { app.command(command::selectSetOfPulses); }));
    sweep(paintAfter("the series parameters view", [](PaintedApp& app) { app.command(command::viewSeriesParameters); }));
    sweep(paintAfter("the statistics view", [](PaintedApp& app) {
        app.command(command::unfixedWhole);
        app.command(command::detection);
        app.answer({{id::seriesLength, "600"}});
        app.answer({{id::pulsesFrom, "4"}, {id::pulsesTo, "6"}, {id::noiseSteps, "3"}, {id::repeats, "2"}});
        app.answer({});
        app.command(command::statisticalSimulation);
    }));
}

TEST(MemoryFailures, SavingAPictureAndResults)
{
    // All the saves below write into this one scratch directory.
    const std::filesystem::path dir = test::scratchDirectory("mirokel_memory_failures");
    // One sweep per file type, chosen by the extension.
    for (const char* name : {"view.bmp", "view.pcx", "view.svg"}) {
        sweep({std::string("save image as ") + name,
               [&dir, name](PaintedApp& app) {
                   app.command(command::processingNextData);
                   app.paint();
                   // The save dialog's file name is queued in prepare, so the swept save command
                   // finds it waiting.
                   app.scripted.dialogs.saveFileNames.push_back((dir / name).string());
               },
               [](PaintedApp& app) { app.command(command::saveImage); }});
    }
    sweep({"save results as",
           [&dir](PaintedApp& app) {
               app.command(command::processingNextData);
               app.scripted.dialogs.saveFileNames.push_back((dir / "run.json").string());
           },
           [](PaintedApp& app) { app.command(command::saveResults); }});
}

} // namespace
} // namespace mirokel
