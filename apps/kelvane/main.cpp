// Kelvane: builds animated layer scenes and turns them into source code.
#include "canvas/ZVDocumentWindow.h"
#include "foundation/ValueTransformers.h"
#include "foundation/WarningAlert.h"
#include "foundation/ui/MessageBoxAlertPresenter.h"
#include "platform/ns/Memory.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/ClipboardPasteboard.h"

#include <QApplication>

int main(int argc, char** argv) {
    ns::keepFreedMemoryForReuse();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvane"));
    QApplication::setOrganizationName(QStringLiteral("Kelvane"));
    // Delayed calls, timers and by-event undo groups run on Qt's event loop.
    ns::RunLoop::main().attachToEventDispatcher();
    // Bindings look their value transformers up by name; warnings are shown as alerts.
    registerFoundationValueTransformers();
    setAlertPresenter(std::make_shared<MessageBoxAlertPresenter>());
    // Copy and paste go through the desktop's clipboard.
    ns::Pasteboard::setGeneralPasteboard(std::make_shared<ui::ClipboardPasteboard>());

    // Documents named on the command line open (the desktop's way of handing files over);
    // otherwise a new document.
    int opened = 0;
    for (const QString& path : QApplication::arguments().mid(1)) {
        if (ZVDocumentWindow* window = ZVDocumentWindow::openDocument(path)) {
            window->show();
            ++opened;
        }
    }
    if (opened == 0)
        ZVDocumentWindow::newDocument()->show();
    return QApplication::exec();
}
