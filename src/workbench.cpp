// Wiring of the application to the main window.
#include "workbench.h"

#include "app/command_ids.h"
#include "app/main_menu.h"
#include "app/startup.h"
#include "platform/qt/qt_text_engine.h"
#include "ui/layout.h"
#include "ui/mouse.h"
#include "ui/paint.h"
#include "ui/tooltips.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QtGlobal>

#include <thread>

namespace mirokel {

namespace {

// Where the README and the pictures of the views lie: installed beside the program
// (share/doc/mirokel), else in the source tree the program was built from.
QString documentationDirectory()
{
    const QString installed = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/doc/mirokel"));
    if (QFileInfo::exists(installed + QStringLiteral("/README.md"))) return QDir::cleanPath(installed);
    return QStringLiteral(MIROKEL_SOURCE_DIR);
}

} // namespace

std::string aboutText()
{
    const QString docs = documentationDirectory();
    return QStringLiteral("Mirokel %1\nBuild type: %2\nQt %3 (built with %4)\n\n"
                          "README: %5/README.md\nGuide to the views (pictures): %5/docs\n"
                          "Guide to the batch command line: mirokel-cli --help")
        .arg(QStringLiteral(MIROKEL_VERSION), QStringLiteral(MIROKEL_BUILD_TYPE), QString::fromLatin1(qVersion()),
             QStringLiteral(QT_VERSION_STR), docs)
        .toStdString();
}

Workbench::Workbench()
{
    main = std::make_unique<MainWindow>(handlers, mainMenu());
    // Below this client size the faces and the selectors, or the statistics view's labels
    // and its parameters, lie over each other.
    main->clientArea().setMinimumSize(leastClientWidth, leastClientHeight);
    app = std::make_unique<Application>(Application{main->window(), appState, clock});
    app->simulation.threads = std::max(1u, std::thread::hardware_concurrency());
    app->simulation.cancel = &cancel;
    app->simulation.progress = [this](std::int64_t done, std::int64_t total) {
        main->reportProgress(done, total, cancel);
    };
    app->simulation.planning = [this](std::int64_t walked, std::int64_t total) {
        main->reportPlanning(walked, total, cancel);
    };
    handlers.paint = [this](Canvas& canvas, std::int32_t width, std::int32_t height) {
        onPaint(main->window(), appState, canvas, clock, width, height);
    };
    handlers.command = [this](std::uint16_t id) {
        if (id == command::about) {
            QMessageBox::about(main.get(), QStringLiteral("About Mirokel"), QString::fromStdString(aboutText()));
            return;
        }
        cancel = false;
        onCommand(*app, id);
        main->endProgress();
    };
    handlers.buttonDown = [this](std::int16_t x, std::int16_t y) { onLButtonDown(*app, 0, x, y); };
    handlers.buttonUp = [this](std::int16_t x, std::int16_t y) { onLButtonUp(*app, x, y); };
    handlers.mouseMove = [this](std::int16_t x, std::int16_t y) { onMouseMove(*app, x, y); };
    handlers.tminEntered = [this] { onTminEditEnter(*app); };
    handlers.keyDown = [this](int key) { onKeyDown(*app, key); };
    handlers.tooltip = [this](std::int32_t x, std::int32_t y) { return tooltipAt(appState, x, y); };
    handlers.closing = [this] {
        if (started) shutDownApplication(main->window(), appState);
        started = false;
    };
}

Workbench::~Workbench()
{
    if (started) shutDownApplication(main->window(), appState);
}

bool Workbench::start()
{
    initialiseStaticState(appState);
    started = startApplication(main->window(), appState);
    if (!started) {
        shutDownApplication(main->window(), appState);
        return false;
    }
    // Maximized whatever the launch asks; the screen's size is given first so that the
    // window is large even where no window manager maximizes it.
    if (const QScreen* screen = main->screen()) main->setGeometry(screen->availableGeometry());
    main->showMaximized();
    // A window without its font still works; it says once why its text looks wrong.
    if (std::string fault = QtTextEngine::windowFontFault(); !fault.empty()) {
        fault.front() = 'T'; // "the window font …" opens the message
        fault += '.';
        showMessage(main->window(), fault, " Mirokel ", MessageIcon::exclamation);
    }
    return true;
}

} // namespace mirokel
