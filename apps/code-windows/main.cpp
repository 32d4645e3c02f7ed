// The code windows on their own: the generated-code window showing the view class that the
// generator writes for a scene with one root layer, and the export-code window with the same
// generator exporting the drawing code of a small scene of shapes (a filled rectangle, a star
// with a gradient and a shadow, a group with opacity and a text). With "--grab <folder>" both
// windows are drawn into PNG files there and the program quits.
#include "codeemit/ui/PMExportCodeWindowController.h"
#include "codeemit/ui/ZVCodeGeneratorWindow.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/PMGlobalHelper.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/cg/Shadow.h"
#include "platform/ns/RunLoop.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

namespace {

// The canvas the scene's shapes belong to: its height is what iOS code flips against.
struct SceneCanvas : PMPathViewInterface {
    PMMainFirstResponder mainFirstResponder() const override { return PMMainFirstResponderCanvas; }
    QString uniqueId() const override { return QStringLiteral("code-windows-scene"); }
    std::shared_ptr<PMAnimationListInterface> animationListController() const override { return nullptr; }
    double scale() const override { return 1; }
    double pathViewHeight() const override { return 240; }
    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const override { return nullptr; }
};

PMCodeGenerator::PathGroups sceneShapes(const std::shared_ptr<SceneCanvas>& canvas) {
    auto named = [&](std::shared_ptr<PMPathGroup> shape, const QString& name) {
        shape->setPathView(canvas);
        shape->setName(name);
        return shape;
    };
    const cg::Rect boxFrame{{20, 140}, {80, 60}};
    auto box = named(PMPathGroup::pathRectWithFrame(boxFrame, boxFrame), QStringLiteral("Box"));
    box->setFillColor(cg::Color::colorWithCalibratedRed(0.2, 0.5, 0.9));
    box->setBorderWidth(2);
    const cg::Rect starFrame{{130, 130}, {80, 80}};
    auto star = named(PMPathGroup::pathStarWithFrame(starFrame, starFrame, 5, 0.5, 0), QStringLiteral("Star"));
    star->setFillColorType(1);
    star->setOuterShadowEnabled(true);
    const cg::Rect dotFrame{{30, 60}, {40, 40}};
    auto group = named(PMPathGroup::make(), QStringLiteral("Faded"));
    group->setShapeType(PMShapeTypeGroup);
    group->addChildren({named(PMPathGroup::pathCircleWithFrame(dotFrame, dotFrame), QStringLiteral("Dot"))});
    group->setFillColorOpacity(0.5);
    const cg::Rect titleFrame{{100, 40}, {120, 30}};
    auto title = named(PMPathGroup::pathTextWithText(QStringLiteral("Hello"), titleFrame, titleFrame), QStringLiteral("Title"));
    return {box, star, group, title};
}

} // namespace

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

    PMGlobalHelper::sharedInstance().setRunLoop(&ns::RunLoop::main());
    auto canvas = std::make_shared<SceneCanvas>();
    ZVExportViewController exportWindow;
    exportWindow.showWithCodeGenerator(generator, sceneShapes(canvas), cg::Rect{});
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
