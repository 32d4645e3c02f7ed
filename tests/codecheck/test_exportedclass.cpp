// The class the export-code window writes must compile: its templates with the drawing code
// placed in each form, the layer declarations placed in each of their places, and the drawing
// animation, for both platforms. The drawing statements here are fixed texts; what is checked
// is how the window assembles them into the class.
#include "ObjCSyntaxCheck.h"
#include "codeemit/ui/PMExportCodeWindowController.h"
#include "platform/ns/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCheckBox>

using codecheck::Platform;

namespace {

// Stands in for a real generator: the overrides ignore the shapes they are given and return fixed
// statements for one layer, starLayer, and one path, star. The texts vary only with the code type
// and the property declare type, so those two settings must reach the generator before the window
// asks for text.
class FixedDrawingGenerator : public PMCodeGenerator {
public:
    using PMCodeGenerator::PMCodeGenerator;
    QString generateTextFromPathContainers(const PathGroups&) override {
        return path();
    }
    QString propertyDeclarationForPathContainers(const PathGroups&, int) override {
        return (propertyDeclareType() == PMPropertyDeclareInstanceVariable
                    ? QStringLiteral("CAShapeLayer *")
                    : QStringLiteral("@property (nonatomic, strong) CAShapeLayer *")) +
               QStringLiteral("starLayer;");
    }
    // On macOS a view has no layer until it asks for one, and adding a sublayer to nil does
    // nothing, so setWantsLayer comes first. With a property the next statement reads
    // "self.starLayer = [CAShapeLayer layer];".
    QString setupShapeLayerTextForPathContainers(const PathGroups&, int) override {
        const QString layer = prefix() + QStringLiteral("starLayer");
        return (codeType() == ZVCodeTypeMacOS ? QStringLiteral("[self setWantsLayer:YES];\n") : QString()) +
               QStringLiteral("%1 = [CAShapeLayer layer];\n%1.lineWidth = 2;\n[self.layer addSublayer:%1];\n").arg(layer);
    }
    // The path text ends without a line break, so the assignment brings its own. It relies on the
    // local variable star that the path text declares.
    QString setupGeneratedPathForShapeLayerTextForPathContainers(const PathGroups&, int) override {
        return QStringLiteral("\n") + path() +
               (codeType() == ZVCodeTypeIOS ? QStringLiteral("\n%1starLayer.path = star.CGPath;").arg(prefix()) : QString());
    }
    // The bare name without "self.", which must stay the one used in the declaration and setup
    // texts.
    QStringList shapeLayerVariableNamesForPathContainers(const PathGroups&) override {
        return {QStringLiteral("starLayer")};
    }

private:
    // Has to agree with the declaration: an instance variable is reached by its bare name, a
    // property through self.
    QString prefix() const {
        return propertyDeclareType() == PMPropertyDeclareInstanceVariable ? QString() : QStringLiteral("self.");
    }
    // The same three steps for both platforms; only the class and the line method differ, as in
    // "[star lineToPoint:CGPointMake(10, 10)];" for macOS.
    QString path() const {
        const bool macOS = codeType() == ZVCodeTypeMacOS;
        return QStringLiteral("%1 *star = [%1 bezierPath];\n[star moveToPoint:CGPointMake(0, 0)];\n"
                              "[star %2:CGPointMake(10, 10)];\n[star closePath];")
            .arg(macOS ? QStringLiteral("NSBezierPath") : QStringLiteral("UIBezierPath"),
                 macOS ? QStringLiteral("lineToPoint") : QStringLiteral("addLineToPoint"));
    }
};

// Draw-method form runs with one declare value and shape-layer form with three. With animation on
// and off and two platforms, that makes 4 x 2 x 2 = 16 classes.
TEST(ExportedCode, TheExportedClassCompilesInEveryForm) {
    for (Platform platform : {Platform::iOS, Platform::macOS}) {
        for (int form : {PMCodeDrawTypeDrawMethod, PMCodeDrawTypeShapeLayer}) {
            for (int declare : {0, 1, 2}) {
                if (form == PMCodeDrawTypeDrawMethod && declare > 0)
                    continue;
                for (bool animate : {false, true}) {
                    auto generator = std::make_shared<FixedDrawingGenerator>(std::make_shared<ns::UserDefaults>());
                    PMExportCodeWindowController window;
                    // No shapes and an empty frame are enough, since the generator's texts don't
                    // depend on them.
                    window.showWithCodeGenerator(generator, {}, cg::Rect{});
                    window.codeTypeChanged(platform == Platform::macOS ? ZVCodeTypeMacOS : ZVCodeTypeIOS);
                    window.codeDrawingTypeChanged(form);
                    window.propertyDeclareChanged(declare);
                    ASSERT_TRUE(window.setClassTitle(QStringLiteral("StarView")));
                    window.setShowAnimatePathDrawing(animate);
                    const QString what = QStringLiteral("%1 form %2 declared %3%4")
                                             .arg(platform == Platform::iOS ? QStringLiteral("iOS") : QStringLiteral("macOS"))
                                             .arg(form)
                                             .arg(declare)
                                             .arg(animate ? QStringLiteral(" animated") : QString());
                    // This is the last statement of the fixed path, so finding it shows that the
                    // drawing was placed in the class. A template left empty could compile as
                    // well.
                    ASSERT_TRUE(window.implementationText().contains(QStringLiteral("[star closePath];"))) << what.toStdString();
                    const QString errors = codecheck::objcSyntaxErrors(
                        {{QStringLiteral("StarView.h"), window.headerText()},
                         {QStringLiteral("StarView.m"), window.implementationText()}},
                        platform);
                    EXPECT_TRUE(errors.isEmpty()) << what.toStdString() << "\n" << errors.toStdString() << "\n"
                                                  << window.headerText().toStdString() << "\n"
                                                  << window.implementationText().toStdString();
                }
            }
        }
    }
}

} // namespace
