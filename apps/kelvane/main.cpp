// Kelvane: builds animated layer scenes and turns them into source code.
#include "canvas/KMPathViewImport.h"
#include "shell/PMExportViewController.h"
#include "platform/ca/render/Renderer.h"
#include "shell/ZVAppDelegate.h"
#include "shell/ZVApplicationInstance.h"
#include "shell/ZVDocumentController.h"
#include "shell/ZVDocumentWindow.h"
#include "shell/ZVEndOfSession.h"
#include "foundation/ValueTransformers.h"
#include "foundation/WarningAlert.h"
#include "foundation/ui/MessageBoxAlertPresenter.h"
#include "inspector/InspectorPanels.h"
#include "platform/cg/PagePictures.h"
#include "platform/ns/Memory.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/ClipboardPasteboard.h"
#include "timeline/ZVAnimatorPanelViewController.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    ns::keepFreedMemoryForReuse();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvane"));
    QApplication::setOrganizationName(QStringLiteral("Kelvane"));
    QApplication::setApplicationVersion(ZVAppDelegate::applicationVersion());
    // The desktop entry the windows belong to (kelvane.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvane"));

    // The documents named on the command line (the desktop's way of handing files over), as
    // absolute paths: a Kelvane already running for this user and display takes them, opens
    // them and comes to the front, and this process ends.
    const QStringList documents = ZVAppDelegate::documentsToOpen(QApplication::arguments(), QDir::currentPath());
    ZVApplicationInstance instance;
    if (instance.handOverOrListen(documents))
        return 0;
    // Closing the last window ends the application; each window asks about its own changes
    // as it closes, and Quit asks about every changed document first.
    QApplication::setQuitOnLastWindowClosed(true);
    // Delayed calls, timers and by-event undo groups run on Qt's event loop.
    ns::RunLoop::main().attachToEventDispatcher();
    // Bindings look their value transformers up by name; warnings are shown as alerts.
    registerFoundationValueTransformers();
    setAlertPresenter(std::make_shared<MessageBoxAlertPresenter>());
    // Copy and paste go through the desktop's clipboard.
    ns::Pasteboard::setGeneralPasteboard(std::make_shared<ui::ClipboardPasteboard>());

    // The panels of other libraries register their factories here, before the first window.
    registerInspectorPanels();
    registerExportPanel();
    registerTimelinePanel();
    // SVG files open as documents through temporary scene canvases.
    registerCanvasImporters();

    // A page shown larger than its pixels is drawn sharper on a worker; the canvases show it
    // once drawn instead of waiting for it.
    ca::setSharperPagesAside([] {
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->inherits("KMPathCanvasWidget"))
                widget->update();
    });
    ZVAppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();

    ZVDocumentController& controller = ZVDocumentController::sharedController();
    // Logout and termination keep every changed document in a recovery copy.
    ZVEndOfSession::install(app);
    // What saves stopped by a crash or a kill left beside the documents goes first.
    controller.removeLeftoverSaveFiles();
    // The page program started ahead of the next PDF picture goes with the application.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { cg::endWaitingPageProgram(); });
    // Later starts' documents open here.
    QObject::connect(&instance, &ZVApplicationInstance::openRequested, &controller,
                     [&controller](const QStringList& paths) { controller.openHandedOverDocuments(paths); });
    // The command line's documents open; changes recovered from an earlier run are offered;
    // otherwise a new document.
    int opened = ZVAppDelegate::openDocuments(documents);
    opened += int(controller.offerRecovery().size());
    if (opened == 0)
        controller.newDocument();
    return QApplication::exec();
}
