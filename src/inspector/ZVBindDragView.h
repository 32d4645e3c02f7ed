#pragma once
// ZVBindDragView: the handle of a row of the bindings panel. Dragging from it draws a connector
// from the handle to the pointer over the whole window (an overlay widget above every other);
// a control that can take the dragged named value is outlined while the pointer is over it
// and binds to the value on release, through its "value" binding; a release over a layer of
// the canvas gives the layer the value. "willDragConnector" and "didDragConnector" (object:
// the named value) bracket every drag, also one that drops nothing.
//
// The dragged value is the objectValue of the handle's row (ZVBindRowView).
#include "platform/cg/Geometry.h"
#include "platform/ui/ColorPanel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ZVBindProperty;

inline const QString kZVWillDragConnectorNotification = QStringLiteral("willDragConnector");
inline const QString kZVDidDragConnectorNotification = QStringLiteral("didDragConnector");

// A row of the bindings panel: the named value it shows. A click on a named colour's swatch
// opens the colour panel for that colour alone: what the user picks there becomes the named
// colour's value (one undo step each), until the panel closes or another well takes it.
class ZVBindRowView : public QWidget, public ui::ColorPanelClient {
    Q_OBJECT
public:
    explicit ZVBindRowView(const std::shared_ptr<ZVBindProperty>& property, QWidget* parent = nullptr);
    ~ZVBindRowView() override;
    std::shared_ptr<ZVBindProperty> objectValue() const { return property_.lock(); }
    // The swatch, in the row's coordinates.
    static QRectF swatchRect() { return QRectF(28.5, 4.5, 15, 15); }
    // Opens the colour panel for the row's named colour (nothing for a value that is no colour).
    void editColor();
    void colorPanelDidPickColor(const cg::Color& color) override;
    void colorPanelDidDeactivate() override { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::weak_ptr<ZVBindProperty> property_;
};

// The connector and the outline, drawn over the window.
class ZVBindConnectorOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ZVBindConnectorOverlay(QWidget* window);
    void setConnector(QPointF start, QPointF end);
    void setHighlight(const QRectF& rect); // empty: none
    void clear();
    QPointF start() const { return start_; }
    QPointF end() const { return end_; }
    const QRectF& highlight() const { return highlight_; }
    bool hasConnector() const { return hasConnector_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF start_, end_;
    QRectF highlight_;
    bool hasConnector_ = false;
};

class ZVBindDragView : public QWidget {
    Q_OBJECT
public:
    explicit ZVBindDragView(QWidget* parent = nullptr);

    // The window's content: the widget connector and outline are drawn over.
    QWidget* rootView() const;
    // The view that takes `point` (root coordinates) within `view`: null when the view does not
    // contain it, else the deepest view along the first branch that holds a match below its
    // top (steppers skipped); among leaves, the last containing the point.
    static QWidget* checkIfContainPoint(QPoint point, QWidget* view, QWidget* root);
    // Whether a widget accepts a dropped named value: numeric step fields take numbers.
    static bool canBindToBindProperty(QWidget* target, const ZVBindProperty& property);
    // Binds the target's "value" binding to the named value (nothing without one).
    static bool handleBindProperty(const std::shared_ptr<ZVBindProperty>& property, QWidget* target);

    ZVBindConnectorOverlay* overlay() const { return overlay_; }
    // The drag's steps (the mouse handlers call them; tests feed points in root coordinates).
    void beginDrag();
    void dragTo(QPoint rootPoint);
    void endDrag(QPoint rootPoint);
    QWidget* currentTarget() const { return target_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<ZVBindProperty> draggedProperty() const;

    QPointer<ZVBindConnectorOverlay> overlay_;
    QPointer<QWidget> target_;
    std::shared_ptr<ZVBindProperty> dragging_;
    bool dropAllowed_ = false;
    bool inDrag_ = false;
};
