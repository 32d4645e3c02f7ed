/*
 * Works out where dialogs, sheets and popovers go and moves them there as they show. The geometry
 * functions turn an anchor or window rectangle into a frame rectangle; the Placer, an event filter
 * on the dialog, calls them with live widget positions, screen area and frame margins.
 * attachAsSheet, openBeside and openCentredOn only record a request in the dialog's Placer, so
 * they have to run before the dialog shows. The move itself happens in the Show event, and again
 * on resizes until that show is over.
 */
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ui {

namespace {

// The gap between a control and what opens beside it.
constexpr int kGap = 4;

// QRect::right() and bottom() name the last pixel inside, hence the + 1 on the far sides. With an
// anchor at left 100 and 50 wide, right() is 149 and MaxX gives 149 + 1 + 4 = 154; a 200 wide
// window at MinX gives 100 - 4 - 200 = -104, which the caller has to bring back.
QPoint atEdge(const QRect& a, const QSize& size, Edge edge) {
    switch (edge) {
    case Edge::MinX: return {a.left() - kGap - size.width(), a.center().y() - size.height() / 2};
    case Edge::MaxX: return {a.right() + 1 + kGap, a.center().y() - size.height() / 2};
    case Edge::MinY: return {a.center().x() - size.width() / 2, a.top() - kGap - size.height()};
    case Edge::MaxY: break;
    }
    return {a.center().x() - size.width() / 2, a.bottom() + 1 + kGap};
}

Edge opposite(Edge edge) {
    switch (edge) {
    case Edge::MinX: return Edge::MaxX;
    case Edge::MaxX: return Edge::MinX;
    case Edge::MinY: return Edge::MaxY;
    case Edge::MaxY: break;
    }
    return Edge::MinY;
}

} // namespace

// ---- Geometry ----

QPoint placementBeside(const QRect& anchor, const QSize& size, Edge edge, const QRect& available) {
    QPoint p = atEdge(anchor, size, edge);
    if (available.isEmpty())
        return p;
    // Where the asked edge leaves no room, the window opens at the opposite edge if that has
    // room; either way it then slides along the screen to lie wholly inside it, as near its
    // control as it can.
    const bool horizontal = edge == Edge::MinX || edge == Edge::MaxX;
    // Tests only the axis the window opens along; overflow on the other axis is no reason to
    // change edges, since the slide below deals with it.
    auto fitsAcross = [&](QPoint q) {
        return horizontal ? q.x() >= available.left() && q.x() + size.width() - 1 <= available.right()
                          : q.y() >= available.top() && q.y() + size.height() - 1 <= available.bottom();
    };
    if (!fitsAcross(p) && fitsAcross(atEdge(anchor, size, opposite(edge))))
        p = atEdge(anchor, size, opposite(edge));
    if (!available.contains(QRect(p, size))) {
        // std::clamp needs an upper bound no lower than its lower one, so the inner max covers a
        // window larger than the area, which then lines up with the left or top edge.
        p.setX(std::clamp(p.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
        p.setY(std::clamp(p.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    }
    return p;
}

QRect frameInside(QRect frame, const QRect& available) {
    if (available.isEmpty())
        return frame;
    // Shrinking comes first: once the frame is no larger than the area, pulling in its right or
    // bottom edge cannot push the left or top one out.
    frame.setSize(frame.size().boundedTo(available.size()));
    if (frame.right() > available.right())
        frame.moveRight(available.right());
    if (frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    if (frame.left() < available.left())
        frame.moveLeft(available.left());
    if (frame.top() < available.top())
        frame.moveTop(available.top());
    return frame;
}

QRect sheetFrame(const QRect& windowContent, const QSize& frameSize, const QRect& available) {
    const QPoint topCentre(windowContent.left() + (windowContent.width() - frameSize.width()) / 2, windowContent.top());
    return frameInside(QRect(topCentre, frameSize), available);
}

QRect centredFrame(const QRect& over, const QSize& frameSize, const QRect& available) {
    const QPoint centred(over.left() + (over.width() - frameSize.width()) / 2,
                         over.top() + (over.height() - frameSize.height()) / 2);
    return frameInside(QRect(centred, frameSize), available);
}

// ---- Windows ----

namespace {

QMargins shownFrameMargins(const QWidget* window) {
    if (!window || !window->isVisible() || !window->windowHandle())
        return {};
    return window->windowHandle()->frameMargins();
}

// Places a dialog as it shows, the way it was last asked to; a child of the dialog, so it goes
// with it.
class Placer : public QObject {
public:
    enum class Kind { Sheet, Beside, Centred };

    // Keeps one Placer per dialog, so a later request replaces the earlier one instead of
    // competing with it.
    static Placer& of(QWidget* dialog) {
        for (QObject* child : dialog->children())
            if (auto* placer = dynamic_cast<Placer*>(child))
                return *placer;
        return *new Placer(dialog);
    }
    // Placed at the next show, or at every show.
    void arm(Kind kind, QWidget* reference, Edge edge, bool everyShow) {
        kind_ = kind;
        reference_ = reference;
        edge_ = edge;
        everyShow_ = everyShow;
        armed_ = true;
    }

protected:
    // A show lasts from Show to ShowToParent, or to Hide if that comes sooner. Only resizes in
    // between place the dialog again, so a user's later resizing is left alone. The result is
    // false throughout, so the dialog still handles the events itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // Before the window system maps the window, and before a dialog's own show
            // handling: a dialog placed here is not centred by Qt again.
            if (armed_ && !event->spontaneous()) {
                showing_ = true;
                place();
            }
            break;
        case QEvent::Resize:
            // A message box takes its size as it shows: placed again at that size.
            if (showing_)
                place();
            break;
        case QEvent::ShowToParent:
        case QEvent::Hide:
            if (showing_) {
                showing_ = false;
                // A sheet stays armed for its next show; a one-time request is used up here, even
                // if place() found no reference to go by.
                armed_ = everyShow_;
            }
            break;
        default: break;
        }
        return false;
    }

private:
    explicit Placer(QWidget* dialog) : QObject(dialog), dialog_(dialog) { dialog->installEventFilter(this); }

    void place() {
        // The setGeometry below can send a Resize, which would come back here through the filter.
        if (placing_)
            return;
        const QMargins margins = frameMargins(dialog_);
        const QSize frameSize = dialog_->size().grownBy(margins);
        QRect frame;
        switch (kind_) {
        case Kind::Sheet: {
            QWidget* window = reference_ ? reference_->window() : nullptr;
            if (!window || window == dialog_)
                return;
            frame = sheetFrame(window->geometry(), frameSize, availableGeometry(window));
            break;
        }
        case Kind::Beside: {
            if (!reference_ || !reference_->isVisible())
                return;
            const QRect anchor(reference_->mapToGlobal(QPoint(0, 0)), reference_->size());
            const QRect area = availableGeometry(reference_);
            frame = frameInside(QRect(placementBeside(anchor, frameSize, edge_, area), frameSize), area);
            break;
        }
        case Kind::Centred: {
            QWidget* window = reference_ ? reference_->window() : QApplication::activeWindow();
            if (!window || window == dialog_ || !window->isVisible())
                return;
            frame = centredFrame(window->frameGeometry(), frameSize, availableGeometry(window));
            break;
        }
        }
        placing_ = true;
        // setGeometry takes the area within the frame, so the margins come off again. With margins
        // of 1 left, 30 top, 1 right and 1 bottom, a 300 by 200 dialog has a 302 by 231 frame;
        // that frame at 500, 100 gives a geometry at 501, 130 of 300 by 200.
        dialog_->setGeometry(QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), frame.size().shrunkBy(margins)));
        placing_ = false;
    }

    QWidget* dialog_;
    QPointer<QWidget> reference_;
    Kind kind_ = Kind::Centred;
    Edge edge_ = Edge::MaxY;
    bool everyShow_ = false;
    bool armed_ = false;
    bool showing_ = false;
    bool placing_ = false;
};

} // namespace

QMargins frameMargins(const QWidget* window) {
    const QMargins own = shownFrameMargins(window);
    if (!own.isNull())
        return own;
    // A dialog that isn't mapped yet has no margins of its own, so those of a visible normal
    // window stand in; dialogs, tools and popups are passed over.
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isWindow() && other->windowType() == Qt::Window)
            if (const QMargins margins = shownFrameMargins(other); !margins.isNull())
                return margins;
    return {};
}

QRect availableGeometry(const QWidget* widget) {
    const QWidget* window = widget ? widget->window() : nullptr;
    const QScreen* screen = window ? QGuiApplication::screenAt(window->frameGeometry().center()) : nullptr;
    if (!screen && window)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
}

void attachAsSheet(QWidget* sheet, QWidget* window) {
    if (sheet && window)
        Placer::of(sheet).arm(Placer::Kind::Sheet, window, Edge::MaxY, true);
}

void openBeside(QWidget* dialog, QWidget* control, Edge edge) {
    if (dialog && control)
        Placer::of(dialog).arm(Placer::Kind::Beside, control, edge, false);
}

void openCentredOn(QWidget* dialog, QWidget* window) {
    if (dialog)
        Placer::of(dialog).arm(Placer::Kind::Centred, window, Edge::MaxY, false);
}

} // namespace ui
