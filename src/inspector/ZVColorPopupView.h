#pragma once
// ZVColorPopupView: one row of the bound colour well's "Color Menu" — a swatch, the named
// colour's name, a blue highlight under the mouse and, while highlighted, a small cross at the
// right whose click deletes the named colour. The rows of a menu keep one highlight between
// them through "ZVColorPopupMouseEnterNotification". A release in the row stores where it fell
// (prevClickedLocation) and triggers the row's menu action, which closes the menu.
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/NotificationCenter.h"

#include <QPointer>
#include <QWidget>

class QAction;

inline const QString kZVColorPopupMouseEnterNotification = QStringLiteral("ZVColorPopupMouseEnterNotf");

class ZVColorPopupView : public QWidget {
    Q_OBJECT
public:
    // A row of `frame`'s size showing `color` and `title`.
    static ZVColorPopupView* viewWithFrame(cg::Rect frame, const cg::Color& color, const QString& title,
                                           QWidget* parent = nullptr);
    ~ZVColorPopupView() override;

    const cg::Color& color() const { return color_; }
    // Stores without redrawing.
    void setColor(const cg::Color& color) { color_ = color; }
    const QString& title() const { return title_; }
    // Redraws only for a different title.
    void setTitle(const QString& title);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    // Where the last release in the row fell, in the row's y-up points.
    cg::Point prevClickedLocation() const { return prevClickedLocation_; }
    // The delete cross: (maxX − 16, 5, 10, 10), y up.
    cg::Rect closeRect() const;
    // The menu action the row stands for (triggered on release).
    void setAction(QAction* action) { action_ = action; }
    QAction* action() const { return action_; }
    int redrawCount() const { return redraws_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit ZVColorPopupView(QWidget* parent);
    void mouseEnteredNotification(const ns::Notification& n);
    void redraw();

    cg::Color color_;
    QString title_;
    bool highlighted_ = false;
    cg::Point prevClickedLocation_{};
    QPointer<QAction> action_;
    int redraws_ = 0;
};
