// Kelvane: builds animated layer scenes and turns them into source code.
#include "foundation/ValueTransformers.h"
#include "foundation/WarningAlert.h"
#include "foundation/ui/MessageBoxAlertPresenter.h"
#include "platform/ns/RunLoop.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvane"));
    QApplication::setOrganizationName(QStringLiteral("Kelvane"));
    // Delayed calls, timers and by-event undo groups run on Qt's event loop.
    ns::RunLoop::main().attachToEventDispatcher();
    // Bindings look their value transformers up by name; warnings are shown as alerts.
    registerFoundationValueTransformers();
    setAlertPresenter(std::make_shared<MessageBoxAlertPresenter>());

    // A new document opens in an empty window until the document window is composed.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Untitled"));
    window.resize(1024, 768);
    window.show();
    return QApplication::exec();
}
