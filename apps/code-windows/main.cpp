// The code windows on their own: the generated-code window showing the view class that the
// generator writes for a scene with one root layer, and the export-code window with the same
// generator. With "--grab <folder>" both windows are drawn into PNG files there and the
// program quits.
#include "codeemit/ui/PMExportCodeWindowController.h"
#include "codeemit/ui/ZVCodeGeneratorWindow.h"
#include "codegen/ZVCodeGenerator.h"
#include "platform/ns/RunLoop.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvane"));
    ns::RunLoop::main().attachToEventDispatcher();
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("Draw both windows into <folder> and quit."),
                                  QStringLiteral("folder"));
    parser.addOption(grab);
    parser.process(app);

    auto generator = std::make_shared<ZVCodeGenerator>();
    generator->generateAttributeTextFromPathContainers(ZVCodeGenerator::Roots(1), 0);

    ZVCodeGeneratorWindow codeWindow;
    codeWindow.setCodeGenerator(generator);
    codeWindow.showGeneratedCode();
    codeWindow.show();

    ZVExportViewController exportWindow;
    exportWindow.showWithCodeGenerator(generator, {}, cg::Rect{});
    exportWindow.move(codeWindow.frameGeometry().topRight());

    if (parser.isSet(grab)) {
        const QDir folder(parser.value(grab));
        QTimer::singleShot(300, &app, [&] {
            const bool ok = codeWindow.grab().save(folder.filePath(QStringLiteral("generated-code-window.png"))) &&
                            exportWindow.grab().save(folder.filePath(QStringLiteral("export-code-window.png")));
            QApplication::exit(ok ? 0 : 1);
        });
    }
    return QApplication::exec();
}
