#pragma once
// ZTColorPickerView: the shared colour panel shown inside an inspector row instead of as a
// floating window. It takes the panel's content view into itself and puts a tab bar of the
// panel's picker modes across its top (34 points); choosing a tab switches the panel's mode
// as the panel's own mode items do. One picker view exists per process; building it closes
// the floating panel, which stays without its content from then on.
//
// ZTColorWell: a small colour well whose activation is always exclusive (every other client of
// the panel is deactivated).
#include "platform/ui/ColorPanel.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QTabBar;

class ZTColorPickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabBarHeight = 34;

    // The one shared picker view, made on the first call with that call's frame.
    static ZTColorPickerView* sharedColorPickerWithFrame(const QRect& frame);
    ~ZTColorPickerView() override;

    ui::ColorPanel& colorPanel() const { return *colorPanel_; }
    QTabBar* tabbar() const { return tabbar_; }
    QWidget* colorPanelView() const { return colorPanelView_; }
    // The tab bar's selection changed: the panel switches to that mode (-1 changes nothing).
    void tabBarSelectionChanged();

private:
    explicit ZTColorPickerView(const QRect& frame);
    void loadView();

    ui::ColorPanel* colorPanel_ = nullptr;
    QPointer<QTabBar> tabbar_;
    QPointer<QWidget> colorPanelView_;
};

class ZTColorWell : public QPushButton, public ui::ColorPanelClient {
    Q_OBJECT
public:
    explicit ZTColorWell(QWidget* parent = nullptr);

    const cg::Color& color() const { return color_; }
    void setColor(const cg::Color& color);
    bool isActive() const;
    // Always exclusive, whatever is asked.
    void activate(bool exclusive);

    void colorPanelDidPickColor(const cg::Color& color) override;
    void colorPanelDidDeactivate() override { update(); }

signals:
    void colorChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    cg::Color color_ = cg::Color::colorWithCalibratedWhite(1, 1);
};
