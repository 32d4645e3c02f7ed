/*
 * Builds an Objective-C view class in the export window from small fixed templates and a generator
 * with fixed output, so the composed header and implementation can be compared as exact text. The
 * fixture shows the window once; the tests then work its controls, which recompose the two texts,
 * and read the results back. The export tests write into temporary folders and look at what
 * remains on disk after success and after failure. The text helpers are also called directly,
 * without a generator in between.
 */
#include "codeemit/ui/PMExportCodeWindowController.h"

#include "codeemit/ui/PMCodeHiglightingStorage.h"
#include "platform/ns/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>

namespace {

// A drawing-code generator whose shapes are fixed texts: the window's flows do not depend on
// how the statements are made.
class FakeDrawingGenerator : public PMCodeGenerator {
public:
    using PMCodeGenerator::PMCodeGenerator;
    // The path groups are ignored here and in the overrides below, which is why the tests can show
    // the window with an empty group list.
    QString generateTextFromPathContainers(const PathGroups&) override {
        return QStringLiteral("UIBezierPath *star = [UIBezierPath bezierPath];\n[star fill];");
    }
    QString propertyDeclarationForPathContainers(const PathGroups&, int) override {
        return declarePrefix() + QStringLiteral("starLayer;");
    }
    QString setupShapeLayerTextForPathContainers(const PathGroups&, int) override {
        return layerPrefix() + QStringLiteral("starLayer = [CAShapeLayer layer];");
    }
    QString setupGeneratedPathForShapeLayerTextForPathContainers(const PathGroups&, int) override {
        return QStringLiteral("UIBezierPath *star = [UIBezierPath bezierPath];");
    }
    // Two names come back although only one layer is declared, so that the animation test can see
    // one statement per name.
    QStringList shapeLayerVariableNamesForPathContainers(const PathGroups&) override {
        return {QStringLiteral("starLayer"), QStringLiteral("moonLayer")};
    }

private:
    // Type 0 gives a plain instance variable and any other type a strong property. The window
    // decides where the line goes, or whether it appears at all.
    QString declarePrefix() const {
        return propertyDeclareType() == 0 ? QStringLiteral("CAShapeLayer *")
                                          : QStringLiteral("@property (nonatomic, strong) CAShapeLayer *");
    }
    // Must agree with the declaration: an instance variable is used by its bare name, a property
    // through self.
    QString layerPrefix() const { return propertyDeclareType() == 0 ? QString() : QStringLiteral("self."); }
};

// Takes the place of stored template files and answers by name, with an empty optional for a name
// it does not know. The texts hold the places that the tests expect to be filled or used as
// anchors: the date mark, the class name, the interface line and "@end".
std::optional<QString> templates(const QString& name) {
    if (name == u"DrawRectRef.h")
        return QStringLiteral("//  CustomView.h  <DATE>\n#import <UIKit/UIKit.h>\n\n@interface CustomView : UIView\n\n@end\n");
    // "MyCustomViewHelper" contains the class name inside a longer word, so that the renaming test
    // can show it is left alone. The end of the initialiser is where the generated methods are
    // expected to follow.
    if (name == u"DrawRectRef.m")
        return QStringLiteral("#import \"CustomView.h\"\n// MyCustomViewHelper\n\n@interface CustomView ()\n\n@end\n\n"
                              "@implementation CustomView\n\n- (instancetype)init\n{\nreturn self;\n}\n\n@end\n");
    if (name == u"AnimateParallelTemplate")
        return QStringLiteral("CABasicAnimation *pathAnimation = nil;\n");
    if (name == u"DrawingPointHelper")
        return QStringLiteral("static CGPoint ZTPointForRectAndAttributeWithFactor(CGRect r, int a, CGPoint f);\n");
    if (name == u"QuartzPathCategory")
        return QStringLiteral("@interface NSBezierPath (Quartz)\n@end\n");
    return std::nullopt;
}

// A window already showing the fake generator's code, with property type 1 and a rectangle at (10,
// 20) of size 300 by 400. The members are initialised before the constructor body uses them, and
// the window is destroyed before the fixture gives up its share of the generator.
struct ExportFixture {
    ExportFixture() {
        // Set before the window is shown, so that the first texts are already built with this
        // type.
        generator->setPropertyDeclareType(1);
        window.showWithCodeGenerator(generator, {}, cg::Rect{{10, 20}, {300, 400}});
    }
    std::shared_ptr<FakeDrawingGenerator> generator =
        std::make_shared<FakeDrawingGenerator>(std::make_shared<ns::UserDefaults>());
    PMExportCodeWindowController window{nullptr, &templates};
};

// A file that cannot be opened reads as a marker text, which keeps it apart from an existing but
// empty file.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

TEST(PMExportCodeWindowController, ShowingSetsTheOriginAndBuildsTheDrawRectForm) {
    ExportFixture f;
    EXPECT_EQ(f.generator->codeOrigin(), (cg::Point{10, 20}));
    // Only the height of the rectangle is passed on with the origin; the width of 300 is not
    // looked at here.
    EXPECT_EQ(f.generator->codeOriginHeight(), 400);
    const QString today = QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy"));
    EXPECT_EQ(f.window.headerText(), QStringLiteral("//  CustomView.h  %1\n#import <UIKit/UIKit.h>\n\n"
                                                    "@interface CustomView : UIView\n\n@end\n")
                                         .arg(today));
    // The method lands between the initialiser and "@end", and each statement gets one tab for the
    // brace it stands in.
    EXPECT_TRUE(f.window.implementationText().contains(
        QStringLiteral("return self;\n}\n\n- (void)drawRect:(CGRect)rect\n{\n"
                       "\tUIBezierPath *star = [UIBezierPath bezierPath];\n\t[star fill];\n}\n\n@end")));
    // The preview shows the implementation, coloured by its storage.
    EXPECT_EQ(f.window.previewTextView()->toPlainText(), f.window.implementationText());
    // The view must hold the storage itself as its document; equal text alone would not show that
    // the colours come from it.
    EXPECT_EQ(f.window.previewTextView()->document(), f.window.textStorage());
    // Segment 0 switches the preview from the implementation to the header.
    f.window.sourceSegmentClicked(0);
    EXPECT_EQ(f.window.previewTextView()->toPlainText(), f.window.headerText());
    // There is nothing to show for index 5, so the preview must keep the header.
    f.window.sourceSegmentClicked(5);
    EXPECT_EQ(f.window.previewTextView()->toPlainText(), f.window.headerText());

    // All shapes: the empty rectangle puts the origin at zero.
    f.window.showWithCodeGenerator(f.generator, {}, cg::Rect{});
    EXPECT_EQ(f.generator->codeOrigin(), (cg::Point{0, 0}));
    EXPECT_EQ(f.generator->codeOriginHeight(), 0);
}

TEST(PMExportCodeWindowController, ShapeLayerFormPlacesDeclarationsByKind) {
    // One property type with the text expected around the declaration, in the header or in the
    // implementation.
    struct Case {
        int declareType;
        QString inHeader, inImplementation; // empty: nothing expected there
    };
    // Type 0 puts the variable in braces under the implementation line, 1 puts the property in the
    // class extension, 2 puts it in the public interface, and 3 declares nothing.
    const Case cases[] = {
        {0, {}, QStringLiteral("@implementation CustomView\n{\n\tCAShapeLayer *starLayer;\n}\n")},
        {1, {}, QStringLiteral("@interface CustomView ()\n\n@property (nonatomic, strong) CAShapeLayer *starLayer;\n")},
        {2, QStringLiteral("@interface CustomView : UIView\n\n@property (nonatomic, strong) CAShapeLayer *starLayer;\n"),
         {}},
        {3, {}, {}},
    };
    for (const Case& c : cases) {
        // A new window for each type, so that a declaration from the former case cannot be counted
        // again.
        ExportFixture f;
        f.window.codeDrawingTypeChanged(1);
        f.window.propertyDeclareChanged(c.declareType);
        EXPECT_EQ(f.generator->codeDrawType(), 1);
        // Counting over both files joined shows that the declaration is in one place only; the
        // checks on the single files then tell which place. The searched ending fits the variable
        // and the property alike.
        const QString both = f.window.headerText() + f.window.implementationText();
        EXPECT_EQ(both.count(QStringLiteral("CAShapeLayer *starLayer;")), c.declareType < 3 ? 1 : 0) << c.declareType;
        if (!c.inHeader.isEmpty())
            EXPECT_TRUE(f.window.headerText().contains(c.inHeader)) << f.window.headerText().toStdString();
        if (!c.inImplementation.isEmpty())
            EXPECT_TRUE(f.window.implementationText().contains(c.inImplementation))
                << f.window.implementationText().toStdString();
        // Wake, layer and path methods follow the initialiser in that order, brace-indented.
        const QString& m = f.window.implementationText();
        const qsizetype wake = m.indexOf(QStringLiteral("- (void)awakeFromNib{\n\t[self setupShapeLayer];\n\t[self setupPaths];\n}"));
        const qsizetype layers = m.indexOf(QStringLiteral("- (void)setupShapeLayer{"));
        const qsizetype paths = m.indexOf(QStringLiteral("- (void)setupPaths{\n\tUIBezierPath *star"));
        // The chain also proves that the three methods exist: indexOf gives -1 for a missing one,
        // and no index is smaller than that, so the comparison with the text before it would fail.
        EXPECT_TRUE(m.indexOf(QStringLiteral("return self;")) < wake && wake < layers && layers < paths) << m.toStdString();
    }
}

TEST(PMExportCodeWindowController, RenamingFollowsBlanksAndQuotesOnly) {
    ExportFixture f;
    EXPECT_TRUE(f.window.setClassTitle(QStringLiteral("Wave")));
    EXPECT_TRUE(f.window.headerText().contains(QStringLiteral("@interface Wave : UIView")));
    EXPECT_TRUE(f.window.headerText().contains(QStringLiteral("//  Wave.h")));
    // Here the old name stood between a quote and a dot, in the interface line between blanks;
    // both places must take the new name.
    EXPECT_TRUE(f.window.implementationText().contains(QStringLiteral("#import \"Wave.h\"")));
    EXPECT_TRUE(f.window.implementationText().contains(QStringLiteral("@implementation Wave\n")));
    // The old name inside this word follows a letter, so it stays.
    EXPECT_TRUE(f.window.implementationText().contains(QStringLiteral("MyCustomViewHelper")));
    // The name survives a rebuild by another control, and the platform switch rewrites the view class.
    f.window.codeTypeChanged(1);
    EXPECT_EQ(f.generator->codeType(), 1);
    EXPECT_TRUE(f.window.headerText().contains(QStringLiteral("#import <Cocoa/Cocoa.h>\n\n@interface Wave : NSView")));
    // Names that are not identifiers (and so not safe file names) are refused.
    for (const char* bad : {"../Evil", "My View", "", "3D", "class", "Wave\"; system(\"x"}) {
        // A refusal must return false and also leave the current name in place, so each round
        // expects "Wave" again.
        EXPECT_FALSE(f.window.setClassTitle(QString::fromUtf8(bad))) << bad;
        EXPECT_EQ(f.window.classTitle(), QStringLiteral("Wave"));
    }
}

TEST(PMExportCodeWindowController, DrawingAnimationIsAddedAndDroppedByRebuilds) {
    ExportFixture f;
    f.window.codeDrawingTypeChanged(1);
    // Ticking the box from code does not emit Qt's clicked signal, so the action is called by hand
    // afterwards.
    f.window.animateCheckBox()->setChecked(true);
    ASSERT_TRUE(f.window.showAnimatePathDrawing());
    const QString& m = f.window.implementationText();
    // The template's statement comes first, then one line for each layer name the generator
    // returned. The layers are reached through self because the fixture chose property type 1, and
    // the whole body is indented by one tab.
    EXPECT_TRUE(m.contains(QStringLiteral("return self;\n}\n\n- (IBAction)animateDrawingPath:(id)sender{\n"
                                          "\tCABasicAnimation *pathAnimation = nil;\n"
                                          "\t[self.starLayer addAnimation:pathAnimation forKey:@\"strokeEnd\"];\n"
                                          "\t[self.moonLayer addAnimation:pathAnimation forKey:@\"strokeEnd\"];\n}")))
        << m.toStdString();
    // The header needs two additions: the duration property directly after the interface line, and
    // the action's declaration directly before "@end".
    EXPECT_TRUE(f.window.headerText().contains(
        QStringLiteral("@interface CustomView : UIView\n\n@property (nonatomic, assign) CGFloat animationDuration;\n")));
    EXPECT_TRUE(f.window.headerText().contains(QStringLiteral("\n- (IBAction)animateDrawingPath:(id)sender;\n@end")));
    // Another control rebuilds the texts without the action, and the switch follows.
    f.window.codeTypeChanged(1);
    // Both texts are composed anew by the control, so whatever the animation had inserted is lost;
    // the box has to be cleared to match.
    EXPECT_FALSE(f.window.implementationText().contains(QStringLiteral("animateDrawingPath")));
    EXPECT_FALSE(f.window.animateCheckBox()->isChecked());
}

TEST(PMExportCodeWindowController, ExportWritesBothFilesAsUtf8) {
    ExportFixture f;
    QTemporaryDir dir;
    f.window.classTitleTextField()->setText(QStringLiteral("Étoile")); // a letter, not an ASCII identifier
    // The name was typed into the field without going through setClassTitle, so the export itself
    // has to refuse it.
    EXPECT_FALSE(f.window.exportCodeToFolder(dir.path()));
    // The window is never shown in this test, so isVisible would be false in any case. isVisibleTo
    // tells whether the label would appear together with the window.
    EXPECT_TRUE(f.window.statusLabel()->isVisibleTo(&f.window));
    // The refusal comes before anything is written: not even one of the two files may exist.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // The field's name is taken on export; text beyond ASCII in the code survives as UTF-8.
    f.window.classTitleTextField()->setText(QStringLiteral("Wave"));
    // The last argument picks the text to change, "m" for the implementation and "h" for the
    // header. The new words contain characters that take two and three bytes in UTF-8.
    f.window.replaceText(QStringLiteral("// MyCustomViewHelper"), QStringLiteral("// Étoile ★"), QStringLiteral("m"));
    ASSERT_TRUE(f.window.exportCodeToFolder(dir.path())) << f.window.errorMessage().toStdString();
    // The file is opened without text translation, so its line ends are compared as they were
    // written.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("Wave.h"))), f.window.headerText());
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("Wave.m"))), f.window.implementationText());
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("Wave.m"))).contains(QStringLiteral("// Étoile ★")));
    // A successful export also takes back the message of the refused one.
    EXPECT_FALSE(f.window.statusLabel()->isVisibleTo(&f.window));
}

TEST(PMExportCodeWindowController, AFailedExportSaysSoAndLeavesTheFolderAsItWas) {
    ExportFixture f;
    QTemporaryDir dir;
    // A folder that does not exist.
    EXPECT_FALSE(f.window.exportCodeToFolder(dir.filePath(QStringLiteral("missing"))));
    // The message names the file that could not be written, and here the header is the one
    // reported.
    EXPECT_TRUE(f.window.errorMessage().contains(QStringLiteral("CustomView.h")));

    // The implementation cannot be written (a folder holds its name): the header keeps what it held.
    {
        // The inner block closes the file before the export runs, so its content has reached the
        // disk by then.
        QFile old(dir.filePath(QStringLiteral("CustomView.h")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("// the user's own header\n");
    }
    // A folder of that name blocks the file whatever rights the user running the test has, which
    // makes the failure dependable.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("CustomView.m")));
    EXPECT_FALSE(f.window.exportCodeToFolder(dir.path()));
    EXPECT_TRUE(f.window.errorMessage().contains(QStringLiteral("CustomView.m"))) << f.window.errorMessage().toStdString();
    // The two files go together: if the implementation fails, a header that was there before must
    // read exactly as it did.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("CustomView.h"))), QStringLiteral("// the user's own header\n"));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("CustomView.h")});

    // Without a former header, the new one is taken away again.
    QFile::remove(dir.filePath(QStringLiteral("CustomView.h")));
    EXPECT_FALSE(f.window.exportCodeToFolder(dir.path()));
    // The filter lists files only, so the folder that blocks the implementation does not count.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(PMExportCodeWindowController, TextHelpers) {
    // The leading "}" has no partner and must not push the depth below zero. "} else {" closes one
    // level and opens another, so it stays at the margin itself while "b" and "c" around it get
    // one tab.
    QString text = QStringLiteral("}\na {\nb\n} else {\nc\n}\n");
    PMExportCodeWindowController::appendTabWhenBracket(text, false);
    EXPECT_EQ(text, QStringLiteral("}\na {\n\tb\n} else {\n\tc\n}\n"));
    QString forced = QStringLiteral("x\ny");
    // With the flag set, lines get a tab although no brace surrounds them.
    PMExportCodeWindowController::appendTabWhenBracket(forced, true);
    EXPECT_EQ(forced, QStringLiteral("\tx\n\ty"));
    QString lines = QStringLiteral("a\n\nb");
    // Empty lines are indented too: the middle one becomes two tabs.
    PMExportCodeWindowController::appendTabEachLine(lines, 2);
    EXPECT_EQ(lines, QStringLiteral("\t\ta\n\t\t\n\t\tb"));
    // A count of zero must leave the text as it is, so the same expectation is repeated.
    PMExportCodeWindowController::appendTabEachLine(lines, 0);
    EXPECT_EQ(lines, QStringLiteral("\t\ta\n\t\t\n\t\tb"));
    // The number picks the ownership word: 3 gives assign and 9 gives weak. One blank is put
    // between type and name, which is why "UIView *" ends up with a blank after the star.
    EXPECT_EQ(PMExportCodeWindowController::propertyNamed(QStringLiteral("d"), QStringLiteral("CGFloat"), 3),
              QStringLiteral("@property (nonatomic, assign) CGFloat d;"));
    EXPECT_EQ(PMExportCodeWindowController::propertyNamed(QStringLiteral("v"), QStringLiteral("UIView *"), 9),
              QStringLiteral("@property (nonatomic, weak) UIView * v;"));

    ExportFixture f;
    const QString header = f.window.headerText();
    // With an anchor that does not occur, both insert helpers must do nothing; neither may fall
    // back to the start or the end of the text.
    f.window.insertTextAfterText(QStringLiteral("X"), QStringLiteral("no such anchor"), QStringLiteral("\n"),
                                 QStringLiteral("h"));
    f.window.insertTextBeforeText(QStringLiteral("X"), QStringLiteral("no such anchor"), {}, QStringLiteral("h"));
    EXPECT_EQ(f.window.headerText(), header);
    // When inserting before an anchor the separator goes between the new text and the anchor, so
    // "@end" moves to a line of its own.
    f.window.insertTextBeforeText(QStringLiteral("- (void)go;"), QStringLiteral("@end"), QStringLiteral("\n"),
                                  QStringLiteral("h"));
    EXPECT_TRUE(f.window.headerText().endsWith(QStringLiteral("UIView\n\n- (void)go;\n@end\n")));
}

// The drawing code's own helpers go into the class file, before the class, only when called.
class HelperCallingGenerator : public FakeDrawingGenerator {
public:
    using FakeDrawingGenerator::FakeDrawingGenerator;
    // Calls the point helper only in the drawing form, while the override below uses quartzPath
    // only in the shape-layer form. Each form should therefore bring its own helper and not the
    // other one.
    QString generateTextFromPathContainers(const PathGroups&) override {
        return QStringLiteral("CGPoint p1 = ZTPointForRectAndAttributeWithFactor(bounds, kRectUpperLeft, CGPointMake(0, 0));");
    }
    QString setupGeneratedPathForShapeLayerTextForPathContainers(const PathGroups&, int) override {
        return QStringLiteral("self.starLayer.path = star.quartzPath;");
    }
};

TEST(PMExportCodeWindowController, HelpersTheCodeCallsComeWithTheClass) {
    // The window is set up by hand because the fixture always uses the plain generator.
    auto generator = std::make_shared<HelperCallingGenerator>(std::make_shared<ns::UserDefaults>());
    PMExportCodeWindowController window{nullptr, &templates};
    window.showWithCodeGenerator(generator, {}, cg::Rect{});
    const QString& m = window.implementationText();
    const qsizetype helper = m.indexOf(QStringLiteral("static CGPoint ZTPointForRectAndAttributeWithFactor"));
    EXPECT_GE(helper, 0) << m.toStdString();
    // The helper must stand before the implementation, since a C function has to be declared above
    // the code that calls it.
    EXPECT_LT(helper, m.indexOf(QStringLiteral("@implementation CustomView")));
    EXPECT_FALSE(m.contains(QStringLiteral("(Quartz)")));

    // Platform and drawing form are both switched before the check, so the final text is the macOS
    // shape-layer one, which mentions quartzPath.
    window.codeTypeChanged(ZVCodeTypeMacOS);
    window.codeDrawingTypeChanged(PMCodeDrawTypeShapeLayer);
    EXPECT_TRUE(window.implementationText().contains(QStringLiteral("@interface NSBezierPath (Quartz)")));
    // The rebuilt text no longer calls the point helper, so the earlier copy must be gone as well.
    EXPECT_FALSE(window.implementationText().contains(QStringLiteral("static CGPoint ZTPoint")));

    // The counter-check: the plain generator calls neither helper, so neither may appear.
    ExportFixture plain;
    EXPECT_FALSE(plain.window.implementationText().contains(QStringLiteral("ZTPoint")));
    EXPECT_FALSE(plain.window.implementationText().contains(QStringLiteral("(Quartz)")));
}

} // namespace
