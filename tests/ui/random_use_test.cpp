// Long seeded sequences of random use of the headless workbench: menu commands with
// random dialog answers, clicks all over the client area in every view, drags and hovers,
// client sizes, pictures saved. After each event the records must hold together (counts
// within capacities, positions within the series, chains ranked by their measure) and the
// paint must leave every pixel outside the invalidated region as it was. The number of
// events is MIROKEL_RANDOM_USE_EVENTS (a few thousand by default; more on demand).
#include "app/command_ids.h"
#include "app/main_menu.h"
#include "app/parameter_dialogs.h"
#include "app_bench.h"
#include "engine/chains_header.h"
#include "platform/canvas.h"
#include "scratch_files.h"
#include "ui/mouse.h"
#include "ui/paint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace mirokel {
namespace {

namespace id = dialog_id;

// The surface never changes size; a resize only changes the client width and height handed to the
// paint and to the random clicks, so every pixel index below stays within this 1024 × 768 buffer.
constexpr std::int32_t surfaceWidth = 1024;
constexpr std::int32_t surfaceHeight = 768;

// Walks the menu tree depth first, appending the id of every item except exit and descending into
// each popup's own entries; leaving exit out keeps a random command from closing the application
// in the middle of a sequence.
void collectItems(const std::vector<MenuEntry>& entries, std::vector<std::uint16_t>& ids)
{
    for (const MenuEntry& e : entries) {
        if (e.kind == MenuEntry::Kind::item && e.id != command::exit) ids.push_back(e.id);
        if (e.kind == MenuEntry::Kind::popup) collectItems(e.entries, ids);
    }
}

class RandomUse {
public:
    // The picture service is pointed at the surface before any command can save, and one paint
    // runs before the first step so the pixel check of step one compares against a drawn surface.
    explicit RandomUse(std::uint32_t seed) : random(seed)
    {
        app.scripted.services.picture = &surface;
        collectItems(mainMenu(), menuItems);
        paint();
    }

    bool started() const { return app.started; }

    // One random event, then a paint of what it invalidated.
    void step(std::int64_t event)
    {
        // Leftover messages and unused dialog answers of the previous event are dropped, so this
        // event's dialogs see only the answers queued for it.
        app.scripted.clearMessages();
        app.scripted.dialogs.answers.clear();
        // The roll 0 … 99 splits events as 30 menu commands, 45 clicks, 15 drags, 7 resizes and 3
        // picture saves in a hundred.
        const std::uint32_t kind = pick(100);
        if (kind < 30) {
            menuCommand();
        } else if (kind < 75) {
            click(pick(static_cast<std::uint32_t>(width)), pick(static_cast<std::uint32_t>(height)));
        } else if (kind < 90) {
            drag();
        } else if (kind < 97) {
            resize();
        } else {
            savePicture(event);
        }
        paint();
    }

    // What must hold after every event; the first fault found, or empty.
    std::string fault() const
    {
        // The series record is checked first, then the chains record, then the required list, and
        // the paint result last, so a broken record is reported ahead of a stray pixel; an absent
        // record is skipped.
        const AppState& s = app.state;
        if (const SeriesHeader* series = s.lpSeriesHeader) {
            if (std::string f = seriesFault(*series); !f.empty()) return f;
        }
        if (const ChainsHeader* chains = s.lpChainsHeader) {
            if (std::string f = chainsFault(*chains); !f.empty()) return f;
        }
        // Required etalon numbers count from 1, so each must lie within 1 … wAlphabetSize; the
        // null check ends the loop at once when there is no list.
        for (std::int32_t i = 0; i < s.wRequiredCount && s.lpRequiredList != nullptr; ++i)
            if (s.lpRequiredList[i] < 1 || s.lpRequiredList[i] > s.wAlphabetSize) return "a required etalon outside the alphabet";
        // Empty unless some paint of this run drew outside its region; once set it stays set for
        // the rest of the run.
        return outsidePixels;
    }

    void paint()
    {
        // The before image and the pending invalidations are both taken before the paint, so the
        // check compares against the rectangles that were pending when this paint began.
        const std::vector<std::uint32_t> before(surface.pixels(), surface.pixels() + pixelCount());
        const std::vector<RecordedInvalidation> invalid = app.scripted.services.invalidations;
        app.scripted.services.paintInvalidated(canvas, [&] {
            onPaint(app.scripted.window(), app.state, canvas, app.clock, width, height);
        });
        // Every pixel outside the invalidated rectangles is as it was.
        std::vector<std::uint32_t> allowed = before;
        // The allowed image is the before image with each invalidated rectangle copied from the
        // after image; any byte that still differs changed outside every rectangle.
        for (const RecordedInvalidation& i : invalid) {
            const Rect whole{0, 0, surfaceWidth, surfaceHeight};
            // An area of {0, 0, −1, −1} is taken as the whole surface, and every area is clipped
            // to the surface so the loops never index past it; for example {1000, 700, 1100, 800}
            // becomes {1000, 700, 1024, 768}.
            const Rect area = intersection(i.area == Rect{0, 0, -1, -1} ? whole : i.area, whole);
            for (std::int32_t y = area.top; y < area.bottom; ++y)
                for (std::int32_t x = area.left; x < area.right; ++x) allowed[index(x, y)] = surface.pixels()[index(x, y)];
        }
        // Only the first such paint is recorded; the byte count is four per 32-bit pixel.
        if (outsidePixels.empty() && std::memcmp(allowed.data(), surface.pixels(), allowed.size() * 4) != 0)
            outsidePixels = "a paint drew outside the invalidated region";
    }

private:
    // Gives 0 … n − 1; n must not be zero, so the menu must yield at least one item.
    std::uint32_t pick(std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); }

    std::size_t pixelCount() const { return static_cast<std::size_t>(surfaceWidth) * surfaceHeight; }
    // Row-major: (3, 2) is 2 × 1024 + 3 = 2051.
    std::size_t index(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(y) * surfaceWidth + static_cast<std::size_t>(x);
    }

    std::string number(std::int32_t low, std::int32_t high)
    {
        // Both ends are included: number(10, 80) picks from 71 values, 0 … 70, and adds 10.
        return std::to_string(low + static_cast<std::int32_t>(pick(static_cast<std::uint32_t>(high - low + 1))));
    }

    // A dialog answer of plausible values, OK or now and then Cancel; the simulation's
    // grid stays small.
    DialogAnswer answer()
    {
        DialogAnswer a;
        // OK seven times in eight, Cancel otherwise.
        a.ok = pick(8) != 0;
        const std::int32_t fields[] = {id::seriesLength, id::minInterval, id::maxInterval, id::etalonNumber,
                                       id::makeEnergy, id::procEnergy, id::pulsesNumber, id::noiseLevel,
                                       id::requiredCount, id::initPosition};
        // Each listed field is filled one time in three and otherwise left out of the texts; the
        // pulse range, noise steps and repeats below are always given, with from drawn from 1 … 4
        // and to from 4 … 6, so from never exceeds to.
        for (const std::int32_t field : fields) {
            if (pick(3) != 0) continue;
            switch (field) {
            case id::seriesLength: a.texts[field] = number(100, 1500); break;
            case id::minInterval: a.texts[field] = number(10, 80); break;
            case id::maxInterval: a.texts[field] = number(20, 250); break;
            case id::noiseLevel: a.texts[field] = number(0, 200); break;
            default: a.texts[field] = number(0, 30); break;
            }
        }
        a.texts[id::pulsesFrom] = number(1, 4);
        a.texts[id::pulsesTo] = number(4, 6);
        a.texts[id::noiseSteps] = std::string("2");
        a.texts[id::repeats] = std::string("1");
        const std::int32_t choices[] = {id::singleRandom, id::complete, id::shiftedComplete, id::restoringError,
                                        id::detectionError, id::summaryView, id::highlightDetected, id::dottedFrame};
        // Half the answers also click one of the eight choices.
        if (pick(2) == 0) a.clicks.push_back(choices[pick(std::size(choices))]);
        return a;
    }

    void menuCommand()
    {
        // Four answers are queued so a command that opens up to four dialogs in a row finds one
        // for each.
        for (int i = 0; i < 4; ++i) app.scripted.dialogs.answers.push_back(answer());
        app.command(menuItems[pick(static_cast<std::uint32_t>(menuItems.size()))]);
    }

    void click(std::uint32_t x, std::uint32_t y)
    {
        for (int i = 0; i < 4; ++i) app.scripted.dialogs.answers.push_back(answer());
        // Press and release at the same point; x and y are below 1024 and fit in int16.
        onLButtonDown(app.app, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
        onLButtonUp(app.app, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    }

    // A press, a few moves and a release: drags in the series parameters view, hovers
    // everywhere.
    void drag()
    {
        auto x = static_cast<std::int16_t>(pick(static_cast<std::uint32_t>(width)));
        auto y = static_cast<std::int16_t>(pick(static_cast<std::uint32_t>(height)));
        onLButtonDown(app.app, 0, x, y);
        for (int i = 0; i < 4; ++i) {
            // Each move shifts by −20 … +20 on each axis, so a drag can leave the client area and
            // even reach negative coordinates, which the handlers receive as they are.
            x = static_cast<std::int16_t>(x + static_cast<std::int32_t>(pick(41)) - 20);
            y = static_cast<std::int16_t>(y + static_cast<std::int32_t>(pick(41)) - 20);
            onMouseMove(app.app, x, y);
        }
        onLButtonUp(app.app, x, y);
        // One drag in four is followed by a typed Tmin of 10 … 90 entered in its edit.
        if (pick(4) == 0) {
            app.scripted.services.tminEditTyped = number(10, 90);
            onTminEditEnter(app.app);
        }
    }

    void resize()
    {
        // The width is 500 … 1024 (a pick of 525 values) and the height 400 … 768 (a pick of 369);
        // the whole client is invalidated so the next paint may redraw all of it.
        width = 500 + static_cast<std::int32_t>(pick(surfaceWidth - 500 + 1));
        height = 400 + static_cast<std::int32_t>(pick(surfaceHeight - 400 + 1));
        app.scripted.services.invalidateAll();
    }

    void savePicture(std::int64_t event)
    {
        const char* endings[] = {".bmp", ".pcx", ".svg", ".txt"};
        // Names cycle through three by event number, so later saves overwrite earlier files, each
        // time with one of four endings.
        app.scripted.dialogs.saveFileNames.push_back(
            (directory / ("picture" + std::to_string(event % 3) + endings[pick(4)])).string());
        app.command(command::saveImage);
    }

    static std::string seriesFault(const SeriesHeader& s)
    {
        // The signed size is checked for negatives before the cast, so a negative size cannot pass
        // as a large unsigned value.
        if (s.dwSeriesSize < 0 || static_cast<std::uint32_t>(s.dwSeriesSize) > s.dwMaxSeriesSize)
            return "the series is longer than its record";
        if (s.wImpulseQuantity > s.wPulsesCapacity) return "more pulses than the record holds";
        if (s.wDetPulses > s.wPulsesCapacity) return "more detected pulses than the record holds";
        // The last position at which a whole pulse fits: a series of 10 with pulses of 3 gives 7,
        // so positions 0 … 7 pass.
        const std::int32_t lastStart = s.dwSeriesSize - s.wImpulseSize;
        for (std::int32_t i = 0; i < s.wImpulseQuantity; ++i)
            if (s.lpPositions[i] < 0 || s.lpPositions[i] > lastStart) return "a pulse outside the series";
        // A build resets the detected positions to −1 until processing writes them.
        for (std::int32_t i = 0; i < s.wDetPulses; ++i)
            if (s.lpDetPositions[i] < -1 || s.lpDetPositions[i] > lastStart) return "a detected pulse outside the series";
        return {};
    }

    static std::string chainsFault(const ChainsHeader& c)
    {
        // Chains must be ranked by a non-decreasing measure: distances −1000, −900 pass; −900,
        // −1000 fail at i = 1.
        if (c.wPretenders > c.wMaxSize) return "more pretenders than the chains record holds";
        for (std::int32_t i = 0; i < c.wPretenders; ++i) {
            if (c.lpChainSizes[i] < 0 || c.lpChainSizes[i] > c.wMaxPulses) return "a chain longer than its row";
            if (i > 0 && c.distance[i - 1] > c.distance[i]) return "chains out of the order of their measure";
        }
        return {};
    }

    // Declaration order matters: random is seeded first, and the canvas is built after the surface
    // and text engine it is given.
    std::mt19937 random;
    test::AppBench app;
    std::vector<std::uint16_t> menuItems;
    Surface surface{surfaceWidth, surfaceHeight};
    RecordingTextEngine text;
    Canvas canvas{surface, text};
    // The client size passed to onPaint and used for clicks; it starts at the full surface.
    std::int32_t width = surfaceWidth;
    std::int32_t height = surfaceHeight;
    std::filesystem::path directory = test::scratchDirectory("mirokel_random_use");
    std::string outsidePixels;
};

std::int64_t eventsWanted()
{
    const char* text = std::getenv("MIROKEL_RANDOM_USE_EVENTS");
    // An unset, non-numeric, zero or negative value gives 2000 events; each of the two seeds runs
    // half, so 2000 means 1000 per seed and an odd count loses one.
    const std::int64_t wanted = text != nullptr ? std::atoll(text) : 0;
    return wanted > 0 ? wanted : 2000;
}

TEST(RandomUse, LongSequencesKeepTheRecordsWholeAndPaintOnlyWhatWasInvalidated)
{
    const std::int64_t events = eventsWanted();
    // Each seed gets a fresh RandomUse, so the seed and event number in a failure message
    // reproduce the same sequence.
    for (const std::uint32_t seed : {20261213u, 7u}) {
        RandomUse use(seed);
        ASSERT_TRUE(use.started());
        for (std::int64_t event = 0; event < events / 2; ++event) {
            use.step(event);
            const std::string fault = use.fault();
            ASSERT_TRUE(fault.empty()) << "seed " << seed << ", event " << event << ": " << fault;
        }
        // One last paint with no event before it, checked like the others.
        use.paint();
        EXPECT_TRUE(use.fault().empty());
    }
}

} // namespace
} // namespace mirokel
