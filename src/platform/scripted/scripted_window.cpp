// Recorders and the scripted dialogs of the headless window. What they record, and the
// answers they replay, stand for the window system and the user: the allocation hook lets
// their own allocations through, so that a test making an operation run out of memory
// fails the operation and not its observer.
#include "platform/scripted/scripted_window.h"

#include "platform/allocation.h"

#include <optional>

namespace mirokel {

void RecordingMessageBox::showMessage(std::string_view text, std::string_view caption, MessageIcon icon)
{
    // The pause lets the string copies and the push allocate even when a test has set the
    // allocation hook to fail, and the mutex serializes callers that show messages at the same
    // time.
    const AllocationHookPause pause;
    const std::lock_guard<std::mutex> guard(lock);
    messages.push_back({std::string(text), std::string(caption), icon});
}

void RecordingWindowServices::invalidate(const Rect& area, bool erase)
{
    const AllocationHookPause pause;
    invalidations.push_back({area, erase});
}

void RecordingWindowServices::invalidateAll()
{
    const AllocationHookPause pause;
    // The rectangle {0, 0, -1, -1} marks "everything"; paintInvalidated replaces it with the whole
    // surface, and it always asks for erasing.
    invalidations.push_back({{0, 0, -1, -1}, true});
}

void RecordingWindowServices::closeWindow() { closeRequested = true; }

void RecordingWindowServices::checkMenuItem(std::uint16_t id, bool checked)
{
    const AllocationHookPause pause;
    menuChecks[id] = checked;
}

bool RecordingWindowServices::loadButtonImage(std::uint16_t resourceId)
{
    // A listed id fails before anything is recorded, so loadedImages holds only the images that
    // loaded.
    if (missingImages.count(resourceId) != 0) return false;
    const AllocationHookPause pause;
    loadedImages.push_back(resourceId);
    return true;
}

void RecordingWindowServices::createTminEdit() { tminEditCreated = true; }

void RecordingWindowServices::setTminEditText(std::string_view text)
{
    const AllocationHookPause pause;
    tminEditTyped = std::string(text);
}

std::string RecordingWindowServices::tminEditText()
{
    const AllocationHookPause pause;
    return tminEditTyped;
}

void RecordingWindowServices::showTminEdit(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    tminEditShown = true;
    // The place is kept as right and bottom edges: x = 10, width = 50 gives left 10, right 60.
    tminEditPlace = {x, y, x + width, y + height};
}

void RecordingWindowServices::hideTminEdit()
{
    tminEditShown = false;
    tminEditPlace = {};
}

void RecordingWindowServices::captureMouse(bool captured) { mouseCaptured = captured; }

// Hands back the shape in force before the call, so the caller can restore it later.
CursorShape RecordingWindowServices::setCursor(CursorShape shape)
{
    const CursorShape previous = cursor;
    cursor = shape;
    return previous;
}

std::string RecordingWindowServices::encodePng(const std::uint32_t* pixels, std::int32_t width, std::int32_t height)
{
    // With no encoder installed, the result is an empty string.
    return pngEncoder ? pngEncoder(pixels, width, height) : std::string();
}

bool RecordingWindowServices::recordFullPaint(PaintRecord& record)
{
    // With no recorder installed, the paint counts as not recorded.
    return fullPaintRecorder && fullPaintRecorder(record);
}

void RecordingWindowServices::paintInvalidated(Canvas& canvas, const std::function<void()>& paint)
{
    // Held in an optional so it can be released around the paint callback and then taken again.
    std::optional<AllocationHookPause> pause{std::in_place};
    Surface& surface = canvas.surface();
    const Rect whole{0, 0, surface.width(), surface.height()};
    ClipRegion invalid;
    for (const RecordedInvalidation& i : invalidations) {
        const Rect area = i.area == Rect{0, 0, -1, -1} ? whole : i.area;
        // Erasing areas are filled white before any painting, so the callback draws onto a cleared
        // background, as the window system would give it.
        if (i.erase) surface.fill(area, colors::white);
        invalid.add(area);
    }
    // Cleared so that the next paint sees only what was invalidated after this one.
    invalidations.clear();
    canvas.setClip(invalid);
    pause.reset();
    // The callback runs outside the pause, so its own allocations meet the hook as the code under
    // test would.
    paint();
    pause.emplace();
    // The clip goes back to the whole surface, so drawing outside a paint is not limited to the
    // last invalid area.
    canvas.setClip(whole);
}

namespace {

// A click as the window system performs it: a radio button becomes the only checked one
// of its group, a check box toggles.
void click(const DialogDescription& description, DialogValues& values, std::int32_t id)
{
    // Every control carrying the id is visited; an unknown id or a control of another kind leaves
    // the values unchanged.
    for (const DialogControl& control : description.controls) {
        if (control.id != id) continue;
        if (control.kind == ControlKind::checkBox) {
            values.checks[id] = !values.checked(id);
        } else if (control.kind == ControlKind::radioButton) {
            // Unchecks every radio button of the clicked one's group, the clicked one included,
            // before checking it, so exactly one stays checked.
            for (const DialogControl& other : description.controls)
                if (other.kind == ControlKind::radioButton && other.group == control.group) values.checks[other.id] = false;
            values.checks[id] = true;
        }
    }
}

} // namespace

bool ScriptedDialogs::runDialog(const DialogDescription& description, DialogValues& values, const DialogClick& onClick,
                                const DialogCheck& onOk)
{
    std::optional<AllocationHookPause> pause{std::in_place};
    // Title and values are recorded as they were on entry, before any scripted click changes them.
    titles.push_back(description.title);
    shown.push_back(values);
    // With no answer queued, the dialog behaves as if cancelled.
    if (answers.empty()) return false;
    const DialogAnswer answer = answers.front();
    answers.pop_front();
    for (const std::int32_t id : answer.clicks) {
        click(description, values, id);
        pause.reset();
        if (onClick) onClick(id, values);
        pause.emplace();
    }
    // Typed texts are applied after all clicks and overwrite any earlier text of the same control.
    for (const auto& [id, text] : answer.texts) values.texts[id] = text;
    pause.reset();
    if (!answer.ok) return false;
    // A non-empty refusal from the OK check is shown like the window system's message box, with
    // the dialog's title, and the dialog ends as cancelled; the answer is still used up.
    const std::string refusal = onOk ? onOk(values) : std::string();
    if (refusal.empty()) return true;
    refusals.showMessage(refusal, description.title, MessageIcon::exclamation);
    return false;
}

std::string ScriptedDialogs::chooseSaveFile(const SaveFileRequest& request)
{
    const AllocationHookPause pause;
    saveRequests.push_back(request);
    // An empty queue gives an empty name, which stands for a cancelled save dialog.
    if (saveFileNames.empty()) return {};
    std::string name = saveFileNames.front();
    saveFileNames.pop_front();
    return name;
}

} // namespace mirokel
