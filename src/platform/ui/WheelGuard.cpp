#include "platform/ui/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace ui {
namespace {

const char* const kGuardedPanel = "kelvaneWheelGuardedPanel";

bool isValueControl(const QWidget* w) {
    if (qobject_cast<const QScrollBar*>(w))
        return false; // a scroll bar is how the panel scrolls
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QComboBox*>(w);
}

bool isGuardedPanel(const QWidget* w) { return w->property(kGuardedPanel).toBool(); }

// The outermost value control from `w` up to its guarded panel (a pop-up's or spin box's own
// line edit counts as the pop-up or spin box); null outside a guarded panel or over no control.
QWidget* guardedValueControl(QWidget* w) {
    QWidget* control = nullptr;
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (isValueControl(p))
            control = p;
        if (isGuardedPanel(p))
            return control;
        if (p->isWindow())
            break;
    }
    return nullptr;
}

bool insideGuardedPanel(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (isGuardedPanel(p))
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

// A pop-up or a slider is clicked to choose, not to type into: it takes no focus from the click
// (or the next turn of the wheel to scroll the panel would change what was just chosen), only
// from Tab. A field keeps click and Tab focus. None takes the focus from a turn of the wheel.
void dropWheelFocus(QWidget* w) {
    const auto* combo = qobject_cast<const QComboBox*>(w);
    if ((combo && !combo->isEditable()) || qobject_cast<const QAbstractSlider*>(w)) {
        const Qt::FocusPolicy tabOnly = (w->focusPolicy() & Qt::TabFocus) ? Qt::TabFocus : Qt::NoFocus;
        if (w->focusPolicy() != tabOnly)
            w->setFocusPolicy(tabOnly);
        return;
    }
    if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        w->setFocusPolicy(Qt::StrongFocus);
}

class WheelFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Wheel && type != QEvent::Polish && type != QEvent::ParentChange)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (type == QEvent::Polish) {
            if (isValueControl(widget) && guardedValueControl(widget))
                dropWheelFocus(widget);
            return false;
        }
        if (type == QEvent::ParentChange) {
            // A panel's view put into a guarded panel brings its controls along.
            if (insideGuardedPanel(widget)) {
                if (isValueControl(widget))
                    dropWheelFocus(widget);
                const QList<QWidget*> inside = widget->findChildren<QWidget*>();
                for (QWidget* w : inside)
                    if (isValueControl(w))
                        dropWheelFocus(w);
            }
            return false;
        }
        QWidget* control = guardedValueControl(widget);
        if (!control)
            return false;
        const QWidget* focused = QApplication::focusWidget();
        if (focused && (focused == control || control->isAncestorOf(focused)))
            return false; // the focused control takes the wheel
        // The wheel scrolls the nearest scroll area around the control, or does nothing.
        auto* wheel = static_cast<QWheelEvent*>(event);
        for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(p);
            if (!area)
                continue;
            QWidget* viewport = area->viewport();
            QWheelEvent scroll(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                               wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                               wheel->phase(), wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(viewport, &scroll);
            break;
        }
        event->accept();
        return true;
    }
};

} // namespace

void guardWheel(QWidget* panel) {
    if (!panel)
        return;
    static QPointer<QObject> filter; // the application owns it
    if (!filter && qApp) {
        filter = new WheelFilter(qApp);
        qApp->installEventFilter(filter);
    }
    panel->setProperty(kGuardedPanel, true);
    const QList<QWidget*> inside = panel->findChildren<QWidget*>();
    for (QWidget* w : inside)
        if (isValueControl(w))
            dropWheelFocus(w);
}

} // namespace ui
