// The drawing-code corpus must compile: a scene with every kind of shape and style the drawing
// code writes (simple and rotated shapes, free paths, dashes, caps, even-odd fills, linear and
// radial gradients, inner and outer shadows, groups with opacity and shadow, texts stroked,
// rotated, shadowed and gradient-filled, and names that are not identifiers) exported as a
// class in the draw-method form and the shape-layer form, with absolute and relative points,
// for iOS and macOS; and the path-only text in Objective-C and Swift for both platforms.
#include "../codegen/DrawingShapes.h"
#include "ObjCSyntaxCheck.h"
#include "SwiftSyntaxCheck.h"
#include "codeemit/ui/PMExportCodeWindowController.h"
#include "codegen/ZVCodeGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>

using codecheck::Platform;

namespace drawing_corpus_test {

using drawing_test::Shapes;

// Every shape is made by the Shapes object the caller passes in, and that same object makes the
// generator in both tests. A new one is built for each combination, so no setting on a shape
// carries over from one export to the next.
PMCodeGenerator::PathGroups corpus(Shapes& f) {
    PMCodeGenerator::PathGroups shapes;
    auto red = cg::Color::colorWithCalibratedRed(1, 0, 0);
    auto box = f.rect("Box", {{10, 10}, {40, 30}});
    box->setFillColor(red);
    box->setBorderWidth(2);
    shapes.push_back(box);
    shapes.push_back(f.oval("Oval", {{60, 10}, {20, 20}}));
    shapes.push_back(f.roundedRect("Round Box", {{90, 10}, {30, 20}}, 4));

    // Rotation, dash, cap, join and fill rule all sit on one shape, so their statements have to
    // compile next to each other.
    auto turned = f.rect("Turned", {{10, 50}, {30, 20}});
    turned->setRotation(15);
    turned->setLineDash(4);
    turned->setLineGap(2);
    turned->setLineCapStyle(1);
    turned->setLineJoinStyle(2);
    turned->setFillRule(1);
    shapes.push_back(turned);

    // Only the fill color type is set, which leaves the gradient type at its starting value. The
    // radial shapes below set that as well.
    auto linear = f.star("Linear Star", {{50, 50}, {40, 40}});
    linear->setFillColorType(1);
    Shapes::setOuterShadow(*linear);
    shapes.push_back(linear);

    auto radial = f.freePath("Radial Wave");
    radial->setFillColorType(1);
    radial->setGradientType(1);
    Shapes::setInnerShadow(*radial);
    shapes.push_back(radial);
    // A second radial fill, this time on a rotated frame that is not square (60 by 20).
    auto turnedRadial = f.rect("Turned Radial", {{130, 10}, {60, 20}});
    turnedRadial->setFillColorType(1);
    turnedRadial->setGradientType(1);
    turnedRadial->setRotation(25);
    shapes.push_back(turnedRadial);

    // Both shadows on one shape; the shapes above carry at most one, so this is where the two
    // pieces of shadow code meet.
    auto shaded = f.star("Shaded", {{100, 50}, {40, 40}});
    shaded->setFillColor(red);
    Shapes::setInnerShadow(*shaded);
    Shapes::setOuterShadow(*shaded);
    shapes.push_back(shaded);

    auto child = f.rect("Child", {{10, 100}, {20, 20}});
    // The star repeats the name of the rectangle beside it. Two variables declared under one name
    // in the same scope would not compile, so the generated names have to differ.
    auto other = f.star("Child", {{40, 100}, {20, 20}});
    auto group = f.group("Group", {child, other});
    group->setFillColorOpacity(0.5);
    Shapes::setOuterShadow(*group);
    shapes.push_back(group);
    // Opacity without a shadow, and a single child, where the group above has both effects and two
    // children.
    auto faded = f.group("Faded", {f.oval("Dot", {{70, 100}, {10, 10}})});
    faded->setFillColorOpacity(0.25);
    shapes.push_back(faded);

    // The text holds quotes, a line break and a backslash. Each must be escaped in the generated
    // string literal, or the literal would end early or change its meaning.
    shapes.push_back(f.text("Caption", "Plain \"quoted\"\ntext \\ here", {{10, 140}, {100, 20}}));
    auto fancy = f.text("Fancy", "Fancy", {{10, 170}, {100, 20}});
    fancy->setBorderWidth(1);
    fancy->setRotation(20);
    fancy->setTextHorizontalInset(3.6);
    Shapes::setOuterShadow(*fancy);
    shapes.push_back(fancy);
    // The two passes differ only in the shadow fill type. Name, text and frame are the same, so
    // this also gives two texts with one name.
    for (std::int32_t shadowFill : {0, 1}) {
        auto gradient = f.text("Gradient Text", "Gradient", {{120, 140}, {100, 30}});
        gradient->setFillColorType(1);
        gradient->setShadowFillType(shadowFill);
        Shapes::setOuterShadow(*gradient);
        shapes.push_back(gradient);
    }
    auto radialText = f.text("Radial Text", "Radial", {{120, 180}, {100, 30}});
    radialText->setFillColorType(1);
    radialText->setGradientType(1);
    shapes.push_back(radialText);
    // A name that is no identifier, with a line break that must not end a comment.
    shapes.push_back(f.star("3 \"odd\"\nname", {{150, 10}, {30, 30}}));
    return shapes;
}

// Labels a failure with its combination, numbers as passed: form 0, declare -1 and distance 2 on
// iOS give "iOS form 0 declared -1 distance 2".
QString what(Platform platform, int form, int declare, int distance) {
    return QStringLiteral("%1 form %2 declared %3 distance %4")
        .arg(platform == Platform::iOS ? QStringLiteral("iOS") : QStringLiteral("macOS"))
        .arg(form)
        .arg(declare)
        .arg(distance);
}

// Exports the whole corpus through the window once per combination and compiles the resulting
// class. Generator, shapes and window are all new in each pass, so a failure depends on the
// labelled combination and not on the passes before it.
TEST(DrawingCode, TheExportedCorpusCompilesInEveryFormAndOrigin) {
    for (Platform platform : {Platform::iOS, Platform::macOS}) {
        for (int distance : {0, 2}) {
            for (int form : {PMCodeDrawTypeDrawMethod, PMCodeDrawTypeShapeLayer}) {
                // -1: the generator's language is Swift (the class is still Objective-C).
                for (int declare : {-1, 0, 1, 2}) {
                    // The draw-method form runs for -1 and 0 only, the shape-layer form for all
                    // four values. That is 6 exports for each platform and distance, 24 in total.
                    if (form == PMCodeDrawTypeDrawMethod && declare > 0)
                        continue;
                    Shapes f;
                    // The default lives in a shared object and outlasts the pass, so it is set
                    // again each time before the shapes are built. The generator gets the same
                    // value, which keeps the two in agreement.
                    PMGlobalHelper::sharedInstance().setDefaultAttributeDistanceType(distance);
                    auto generator = f.generator(platform == Platform::macOS ? ZVCodeTypeMacOS : ZVCodeTypeIOS,
                                                 declare < 0 ? ZVCodeLanguageSwift : ZVCodeLanguageObjC);
                    generator->setAttributeDistanceType(distance);
                    const auto shapes = corpus(f);
                    PMExportCodeWindowController window;
                    // An export frame: its lower-left corner becomes the origin of the code.
                    window.showWithCodeGenerator(generator, shapes, cg::Rect{{5, 5}, {300, 190}});
                    // The choices are made on a window that already shows the generator, and the
                    // texts are read only after the last of them.
                    window.codeTypeChanged(platform == Platform::macOS ? ZVCodeTypeMacOS : ZVCodeTypeIOS);
                    window.codeDrawingTypeChanged(form);
                    // The Swift pass has -1 here, which is raised to 0, so it declares its layers
                    // as the first Objective-C pass does.
                    window.propertyDeclareChanged(std::max(declare, 0));
                    // The title matches the file names given to the compiler below, so an import
                    // of the class header can be resolved.
                    ASSERT_TRUE(window.setClassTitle(QStringLiteral("SceneView")));
                    window.setShowAnimatePathDrawing(form == PMCodeDrawTypeShapeLayer);
                    const QString label = what(platform, form, declare, distance);
                    const QString& code = window.implementationText();
                    // A class with no drawing in it would compile too, so this makes sure the
                    // corpus reached the text before the compiler's verdict counts.
                    ASSERT_TRUE(code.contains(QStringLiteral("closePath"))) << label.toStdString();
                    // Objective-C formatting writes "(null)" for a nil object. Inside a comment or
                    // a string literal it would still compile, so it is searched for separately.
                    EXPECT_FALSE(code.contains(QStringLiteral("(null)"))) << label.toStdString();
                    const QString errors = codecheck::objcSyntaxErrors(
                        {{QStringLiteral("SceneView.h"), window.headerText()},
                         {QStringLiteral("SceneView.m"), code}},
                        platform);
                    EXPECT_TRUE(errors.isEmpty()) << label.toStdString() << "\n" << errors.toStdString() << "\n"
                                                  << window.headerText().toStdString() << "\n" << code.toStdString();
                }
            }
        }
    }
}

// Asks the generator directly, without the window, so the result is bare statements. Each language
// needs its own wrapper before a compiler or parser can take them.
TEST(DrawingCode, PathOnlyTextCompilesInBothLanguages) {
    for (Platform platform : {Platform::iOS, Platform::macOS}) {
        for (int distance : {0, 2}) {
            for (std::int32_t language : {ZVCodeLanguageObjC, ZVCodeLanguageSwift}) {
                Shapes f;
                PMGlobalHelper::sharedInstance().setDefaultAttributeDistanceType(distance);
                auto generator = f.generator(platform == Platform::macOS ? ZVCodeTypeMacOS : ZVCodeTypeIOS, language);
                generator->setAttributeDistanceType(distance);
                const QString paths = generator->generatePathOnlyWithLowerLeftOrigin(true, corpus(f));
                // There is no form here, so -1 fills its place, and the number after "declared" is
                // the language.
                const QString label = what(platform, -1, language, distance);
                // The shorter word matches both languages: closePath in Objective-C and close() in
                // Swift.
                ASSERT_TRUE(paths.contains(QStringLiteral("close"))) << label.toStdString();
                if (language == ZVCodeLanguageSwift) {
                    // Without the grammar no Swift could be checked, so its absence fails the test
                    // instead of passing unnoticed.
                    ASSERT_TRUE(codecheck::swiftGrammarAvailable());
                    const QString kit = platform == Platform::iOS ? QStringLiteral("UIKit") : QStringLiteral("AppKit");
                    // Both arguments go in with one arg call, which replaces the markers in a
                    // single pass, so a percent sign with a digit inside the paths stays as it is.
                    const QString file = QStringLiteral("import %1\n\nfunc paths() {\n%2}\n").arg(kit, paths);
                    // The result is optional: no value means the file parsed, and a value is the
                    // error to print.
                    const auto error = codecheck::swiftSyntaxError(file);
                    EXPECT_FALSE(error) << label.toStdString() << "\n" << error.value_or(QString()).toStdString() << "\n"
                                        << file.toStdString();
                    continue;
                }
                // The shape-layer form is Core Animation's, which a file imports itself.
                const QString header = (platform == Platform::iOS ? QStringLiteral("#import <UIKit/UIKit.h>\n")
                                                                  : QStringLiteral("#import <Cocoa/Cocoa.h>\n")) +
                                       QStringLiteral("#import <QuartzCore/QuartzCore.h>\n");
                // The helper is added only when the paths call it, and it goes ahead of the
                // function because C needs a declaration before the use. If the template can't be
                // read the text stays empty, and the call is left without a definition.
                QString helper;
                if (paths.contains(QStringLiteral("ZTPointForRectAndAttributeWithFactor(")))
                    helper = ZVCodeGenerator::bundleTemplate(QStringLiteral("DrawingPointHelper")).value_or(QString());
                // Pasted paths are not used further in this wrapper.
                const QString file = header + QStringLiteral("#pragma clang diagnostic ignored \"-Wunused-variable\"\n") +
                                     helper + QStringLiteral("\nvoid paths(void)\n{\n") + paths + QStringLiteral("}\n");
                const QString errors = codecheck::objcSyntaxErrors({{QStringLiteral("Paths.m"), file}}, platform);
                EXPECT_TRUE(errors.isEmpty()) << label.toStdString() << "\n" << errors.toStdString() << "\n"
                                              << file.toStdString();
            }
        }
    }
}

} // namespace drawing_corpus_test
