// Every row of the property inspector, for every kind of layer, edited through its own
// controls as a user does: in the turn of the event loop the edit came in, before any delayed
// request of the run loop runs, the live layers already draw what they draw once everything
// has settled and the layer was selected again, and when that drawing changed the canvas
// widget repainted.
#include "InspectorTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/PMStepTextField.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/render/Renderer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

using inspectortest::InspectorTest;
using inspectortest::Kind;

struct KindCase {
    Kind kind;
    const char* name;
};

const KindCase kKinds[] = {
    {Kind::Rect, "rectangle"},  {Kind::RoundedRect, "rounded rectangle"},
    {Kind::Oval, "oval"},       {Kind::Star, "star"},
    {Kind::Polygon, "polygon"}, {Kind::Text, "text"},
    {Kind::Basic, "basic"},     {Kind::View, "view"},
    {Kind::Replicator, "replicator"}, {Kind::Emitter, "emitter"},
    {Kind::Effect, "effect"},   {Kind::Transform, "transform"},
};

class RowsRedrawCanvas : public InspectorTest {
protected:
    RowsRedrawCanvas() {
        PMGlobalHelper::sharedInstance().setMainPathView(canvas);
        widget = std::make_unique<KMPathCanvasWidget>(canvas);
        widget->show();
        settle();
    }
    ~RowsRedrawCanvas() override {
        widget.reset();
        PMGlobalHelper::sharedInstance().setMainPathView(nullptr);
    }

    // Everything delayed has run and every requested paint is done.
    void settle() {
        endEvent();
        loop.advance(2.0);
        QApplication::processEvents();
    }

    // The scene's root layers as the canvas draws them now.
    QImage drawn() const {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ca::Renderer renderer;
        for (const auto& root : canvas->roots())
            if (auto* layer = dynamic_cast<ZVPathGroup*>(root.get()))
                compose(image, renderer.render(*layer->layer(), 0, 1, image.size()));
        return image;
    }
    static void compose(QImage& onto, const QImage& layer) {
        QPainter p(&onto);
        p.drawImage(0, 0, layer);
    }
    // Pixels that differ by more than a little (antialiasing of two separate builds).
    static int differingPixels(const QImage& a, const QImage& b) {
        if (a.size() != b.size())
            return a.width() * a.height();
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                    std::abs(qBlue(p) - qBlue(q)) > 24 || std::abs(qAlpha(p) - qAlpha(q)) > 24)
                    ++n;
            }
        return n;
    }

    // Edits one control as a user would; false when it takes no edit now.
    bool edit(QWidget* control) {
        if (auto* step = qobject_cast<PMStepTextField*>(control)) {
            if (!step->infoForBinding(PMTextField::kValueBinding) || step->boundValueIsMixed())
                return false;
            bool ok = false;
            const double now = step->text().toDouble(&ok);
            if (!ok)
                return false;
            const double inc = std::max(step->increment(), 0.05);
            double next = std::clamp(now + 3 * inc, step->minValue(), step->maxValue());
            if (next == now)
                next = std::clamp(now - 3 * inc, step->minValue(), step->maxValue());
            if (next == now)
                return false;
            type(step, QString::number(next));
            return true;
        }
        if (auto* field = qobject_cast<PMTextField*>(control)) {
            if (field->isReadOnly())
                return false;
            type(field, QStringLiteral("Kelvane 5"));
            return true;
        }
        if (auto* box = qobject_cast<QComboBox*>(control)) {
            if (box->count() < 2)
                return false;
            const int next = (box->currentIndex() + 1) % box->count();
            box->setCurrentIndex(next);
            emit box->activated(next);
            return true;
        }
        if (auto* check = qobject_cast<QCheckBox*>(control)) {
            check->click();
            return true;
        }
        if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            if (radio->isChecked())
                return false;
            radio->click();
            return true;
        }
        return false;
    }
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    std::unique_ptr<KMPathCanvasWidget> widget;
};

TEST_F(RowsRedrawCanvas, EveryRowOfEveryKindRedrawsTheCanvasAtOnce) {
    QStringList stale, unpainted, untried;
    for (const KindCase& k : kKinds) {
        // Each row edits a layer of its own, so what one row does never hides another's fault.
        auto installFresh = [&] {
            std::shared_ptr<ZVPathGroup> layer = inspectortest::makeLayer(k.kind, QStringLiteral("layer"), 60);
            // The layers that draw what they hold get a square to draw (a replicator its fan).
            if (k.kind == Kind::Replicator || k.kind == Kind::Effect || k.kind == Kind::Transform) {
                std::shared_ptr<ZVPathGroup> square = inspectortest::makeLayer(Kind::Rect, QStringLiteral("square"), 0);
                square->setFillColor(cg::Color::colorWithSRGBRed(0.9, 0.2, 0.1));
                layer->addChild(square);
            }
            canvas->_setPathContainers({layer});
            settle();
            select({0});
            settle();
        };
        installFresh();
        bool tried = false;
        const QStringList rows = inspector->identifiers();
        for (const QString& row : rows) {
            if (row.contains(QStringLiteral("Header")))
                continue;
            installFresh();
            PMSelectorTableCellView* cell = inspector->reuseCellWithIdentifier(row);
            if (!cell || !inspector->identifiers().contains(row))
                continue;
            // The controls as the row holds them now (an edit may change the rows).
            QList<QPointer<QWidget>> controls;
            for (QWidget* w : cell->findChildren<QWidget*>())
                if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) ||
                    qobject_cast<QRadioButton*>(w))
                    if (!qobject_cast<QComboBox*>(w->parentWidget()))
                        controls.push_back(w);
            for (const QPointer<QWidget>& control : controls) {
                if (!control || !control->isEnabled() || !control->isVisibleTo(cell) ||
                    !inspector->identifiers().contains(row))
                    continue;
                const QString what =
                    QStringLiteral("%1 / %2 / %3").arg(QString::fromLatin1(k.name), row, control->objectName());
                settle();
                const QImage before = drawn();
                const int paints = widget->paintCount();
                if (!edit(control))
                    continue;
                tried = true;
                // The turn of the event loop the edit came in: paints run, delayed requests
                // of the run loop do not (its clock stands still).
                QApplication::processEvents();
                const bool repainted = widget->paintCount() != paints;
                const QImage after = drawn();
                // What the canvas shows once every delayed request has run and the layer
                // was selected again: the model as the canvas reads it afresh.
                settle();
                select({});
                select({0});
                settle();
                if (differingPixels(after, drawn()) > 0)
                    stale << what;
                else if (differingPixels(before, after) > 0 && !repainted)
                    unpainted << what;
            }
        }
        if (!tried)
            untried << QString::fromLatin1(k.name);
    }
    EXPECT_TRUE(untried.isEmpty()) << "no row edited: " << untried.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(stale.isEmpty()) << "drawn from a stale live layer: " << stale.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(unpainted.isEmpty()) << "not repainted: " << unpainted.join(QStringLiteral("; ")).toStdString();
}

} // namespace
