// The command dispatcher and the repaint requests the commands share.
#include "app/application.h"
#include "app/command_ids.h"
#include "platform/out_of_memory.h"

namespace mirokel {

void onCommand(Application& app, std::uint16_t id)
{
    // The groups are tried in turn: simulation only when processing does not claim the id, and
    // settings only when neither does, so an id runs in at most one group.
    runGuarded(app.window, [&] {
        if (runProcessingCommand(app, id)) return;
        if (runSimulationCommand(app, id)) return;
        runSettingsCommand(app, id); // ids of no group do nothing
    });
}

void repaintGraph(Application& app, bool erase)
{
    Rect area = app.state.rcGraph;
    // The area reaches 10 units above the graph's rectangle, so a strip just above the graph is
    // repainted along with it.
    area.top -= 10;
    app.window.services.invalidate(area, erase);
}

void repaintRect(Application& app, const Rect& area) { app.window.services.invalidate(area, true); }

void repaintEnlarged(Application& app, const Rect& area)
{
    // The area is widened by one unit to the right and downward, so the column's last column and
    // row are repainted as well.
    app.window.services.invalidate({area.left, area.top, area.right + 1, area.bottom + 1}, true);
}

void repaintFlaggedBoxes(Application& app)
{
    AppState& s = app.state;
    // flags[i] and boxes[i] pair up by index. Each box whose flag is nonzero is repainted and its
    // flag cleared, so a later call skips it until the flag is set again.
    std::int32_t* flags[] = {&s.dwRepaintSeriesLengthBox, &s.dwRepaintNoiseBox, &s.dwRepaintLostDataBox};
    const Rect* boxes[] = {&s.rcSeriesLengthBox, &s.rcNoiseBox, &s.rcLostDataBox};
    for (std::size_t i = 0; i < 3; ++i) {
        if (*flags[i] == 0) continue;
        repaintRect(app, *boxes[i]);
        *flags[i] = 0;
    }
    // Only the value 1 triggers this repaint, where the box flags above repaint on any nonzero
    // value.
    if (s.dwRepaintButtonColumn == 1) {
        repaintEnlarged(app, s.rcButtonColumn);
        s.dwRepaintButtonColumn = 0;
    }
}

} // namespace mirokel
