// Kelvane: builds animated layer scenes and turns them into source code.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvane"));
    QApplication::setOrganizationName(QStringLiteral("Kelvane"));

    // A new document opens in an empty window until the document window is composed.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Untitled"));
    window.resize(1024, 768);
    window.show();
    return QApplication::exec();
}
