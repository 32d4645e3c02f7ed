#pragma once
// UNZoomView: a view that zooms the scroll area around it about a point. Command (Ctrl) with
// the wheel zooms in or out around the pointer; zoomViewByFactor sets an absolute scale about
// the centre of what is visible. The scale is clamped to [0.25, 32] (the minimum and maximum
// properties are stored only), and every change posts "UNZoomViewDidChangeScale".
//
// The view is the scroll area's widget: its size is its base size times the scale, its
// drawing (drawContents, for subclasses) is magnified by the scale, and the visible part —
// the clip view's bounds, in the view's unscaled coordinates — is moved so that the point
// under the pointer stays where it was on screen.
#include "platform/cg/Geometry.h"

#include <QString>
#include <QWidget>

class QScrollArea;

class UNZoomView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDidChangeScaleNotification = QStringLiteral("UNZoomViewDidChangeScale");
    static constexpr double kMinimumScale = 0.25;
    static constexpr double kMaximumScale = 32.0;

    // Made from code: limits 0.25 and 32.
    explicit UNZoomView(QSize baseSize, QWidget* parent = nullptr);
    // As an interface file makes it: the limits keep what the file gives (0 here).
    static UNZoomView* fromInterfaceFile(QSize baseSize, QWidget* parent = nullptr);

    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }
    double minimumScale() const { return minimumScale_; }
    void setMinimumScale(double v) { minimumScale_ = v; }
    double maximumScale() const { return maximumScale_; }
    void setMaximumScale(double v) { maximumScale_ = v; }

    // Command held: zooms about the event's place; otherwise the scroll area scrolls.
    void scrollWheel(bool command, double deltaY, QPoint viewportPosition);
    // The event's place (viewport pixels) in clip-view coordinates, then the zoom there.
    void zoom(float scale, QPoint viewportPosition);
    void zoomAtPoint(double scale, cg::Point point);
    void zoomViewByFactor(double scale);
    // What is visible, in the view's unscaled coordinates.
    cg::Rect clipBounds() const;
    // The new clip bounds of a zoom: the fractions of `point` in `bounds` stay, the size is
    // the frame's divided by the clamped scale.
    static cg::Rect zoomedBounds(cg::Rect bounds, cg::Size frame, double scale, cg::Point point);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Subclasses draw here in unscaled coordinates.
    virtual void drawContents(QPainter&) {}
    // Called after each change of the scale.
    virtual void viewDidChangeScale() {}

private:
    QScrollArea* scrollArea() const;

    QSize baseSize_;
    double scale_ = 1.0;
    double minimumScale_ = kMinimumScale;
    double maximumScale_ = kMaximumScale;
};
