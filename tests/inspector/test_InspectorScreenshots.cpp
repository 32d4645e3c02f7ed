// Writes pictures of the inspector's views for a person to look at: the wells (linear and
// radial), the arc editor, and the inspector for a text layer and for a multiple selection.
// They go to $KELVANE_SCREENSHOT_DIR, or to "inspector-screenshots" in the working folder.
#include "InspectorTestSupport.h"

#include "inspector/PMCircleArcView.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZTGradientColorWell.h"

#include <QDir>

namespace {

using inspectortest::InspectorTest;
using inspectortest::Kind;

QString screenshotDir() {
    QString dir = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::current().filePath(QStringLiteral("inspector-screenshots"));
    QDir().mkpath(dir);
    return dir;
}

void save(QWidget& w, const QString& name) {
    const QImage image = w.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QDir(screenshotDir()).filePath(name)));
}

std::shared_ptr<const cg::Gradient> sampleGradient() {
    return std::make_shared<cg::Gradient>(cg::Color::colorWithCalibratedRed(1, 0.3, 0.1),
                                          cg::Color::colorWithCalibratedRed(0.1, 0.2, 0.9));
}

TEST(InspectorScreenshots, Wells) {
    for (int type : {0, 1}) {
        ZTGradientColorWell well;
        well.resize(120, 40);
        well.setFillType(1);
        well.setGradient(sampleGradient());
        well.setGradientType(type);
        well.setInitialRelativePoint({type ? 0.5 : 0.0, 0.5});
        well.setEndRelativePoint({type ? 0.5 : 1.0, 0.5});
        well.setInitialRadialGradientRelativeRadius(0);
        well.setEndRadialGradientRelativeRadius(1);
        if (type == 1)
            well.setActivated(true);
        save(well, type ? QStringLiteral("well-radial.png") : QStringLiteral("well-linear.png"));
    }
}

TEST(InspectorScreenshots, ArcEditor) {
    PMCircleArcView arc;
    arc.resize(120, 120);
    arc.state()->setStartAngle2(30);
    arc.state()->setEndAngle2(300);
    arc.state()->setClosed2(true);
    save(arc, QStringLiteral("arc-editor.png"));
}

TEST_F(InspectorTest, ScreenshotsOfTheInspector) {
    auto layers = install({Kind::Text, Kind::Rect, Kind::Oval});
    inspector->tableView()->resize(300, 620);
    select({0});
    save(*inspector->tableView(), QStringLiteral("inspector-text.png"));
    select({1, 2});
    save(*inspector->tableView(), QStringLiteral("inspector-multiple.png"));
    select({2});
    save(*inspector->tableView(), QStringLiteral("inspector-oval.png"));
    // The rotation field with the mouse over it: the stepper at its right edge.
    for (auto* field : inspector->tableView()->findChildren<PMStepTextField*>()) {
        const auto info = field->infoForBinding(PMTextField::kValueBinding);
        if (info && info->keyPath == QStringLiteral("selectedPathContainer.rotation") && field->isVisibleTo(inspector->tableView())) {
            field->mouseEnteredField();
            QWidget* row = field->parentWidget();
            save(*row, QStringLiteral("step-field-hovered.png"));
            field->mouseExitedField();
            break;
        }
    }
}

} // namespace
