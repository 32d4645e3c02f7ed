/*
 * Shows the shared colour panel's content inside an ordinary widget, with one tab per panel mode,
 * and lets colour buttons edit through the same panel. The picker takes the panel's content view
 * when it is built, and its tabs then switch the panel's mode. A clicked well registers with the
 * panel and passes its colour on; a pick arrives in colorPanelDidPickColor(), which stores it and
 * emits colorChanged().
 */
#include "inspector/ZTColorPickerView.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTabBar>
#include <QVBoxLayout>

#include <mutex>

namespace {
QPointer<ZTColorPickerView> gSharedPicker;
} // namespace

ZTColorPickerView* ZTColorPickerView::sharedColorPickerWithFrame(const QRect& frame) {
    // Main thread only, but the making happens once whatever calls it.
    static std::once_flag once;
    // `frame` counts only when a view is made; an existing one keeps its geometry. The QPointer
    // does not own the view and turns null when it is destroyed.
    std::call_once(once, [&] { gSharedPicker = new ZTColorPickerView(frame); });
    if (!gSharedPicker) // the one view was destroyed with the window that held it
        gSharedPicker = new ZTColorPickerView(frame);
    return gSharedPicker;
}

ZTColorPickerView::ZTColorPickerView(const QRect& frame) {
    setGeometry(frame);
    loadView();
}

ZTColorPickerView::~ZTColorPickerView() = default;

void ZTColorPickerView::loadView() {
    ui::ColorPanel& panel = ui::ColorPanel::shared();
    if (panel.isVisible())
        panel.orderOut();
    colorPanel_ = &panel;
    panel.setShowsAlpha(true);

    int selected = 0;
    auto* bar = new QTabBar(this);
    bar->setExpanding(false);
    bar->setDrawBase(false);
    const auto& modes = panel.modes();
    for (std::size_t i = 0; i < modes.size(); ++i) {
        // Tabs are added in mode order, so a tab's index is also its mode's index;
        // tabBarSelectionChanged() relies on this.
        const int tab = bar->addTab(modes[i].icon, QString());
        bar->setTabToolTip(tab, modes[i].toolTip);
        if (modes[i].identifier == panel.selectedModeIdentifier())
            selected = int(i);
    }
    bar->setCurrentIndex(selected);
    bar->setFixedHeight(kTabBarHeight);
    // Connected after the initial selection, so building the bar does not set the panel's mode.
    connect(bar, &QTabBar::currentChanged, this, [this] { tabBarSelectionChanged(); });
    tabbar_ = bar;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    QWidget* content = panel.takeContentView(this);
    content->setMinimumHeight(100);
    layout->addWidget(content, 1);
    colorPanelView_ = content;
}

void ZTColorPickerView::tabBarSelectionChanged() {
    if (!tabbar_ || tabbar_->currentIndex() == -1)
        return;
    colorPanel_->setMode(tabbar_->currentIndex());
}

// ---- ZTColorWell ----

ZTColorWell::ZTColorWell(QWidget* parent) : QPushButton(parent) {
    setMinimumSize(30, 20);
    connect(this, &QPushButton::clicked, this, [this] { activate(false); });
}

// Emits nothing, unlike a pick in the panel, so a colorChanged() handler may call it without
// starting a loop.
void ZTColorWell::setColor(const cg::Color& color) {
    if (color_ == color)
        return;
    color_ = color;
    if (isActive())
        ui::ColorPanel::shared().setColor(color);
    update();
}

bool ZTColorWell::isActive() const {
    // The existence test comes first, so a mere repaint does not call shared() while there is no
    // panel.
    return ui::ColorPanel::sharedColorPanelExists() && ui::ColorPanel::shared().isActive(this);
}

void ZTColorWell::activate(bool) {
    ui::ColorPanel& panel = ui::ColorPanel::shared();
    panel.activate(this, true);
    panel.setColor(color_);
    update();
}

void ZTColorWell::colorPanelDidPickColor(const cg::Color& color) {
    color_ = color;
    update();
    emit colorChanged();
}

void ZTColorWell::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter p(this);
    // The inset leaves the button's frame visible: at the minimum size of 30 by 20 the swatch is
    // 20 by 10.
    const QRectF swatch = QRectF(rect()).adjusted(5, 5, -5, -5);
    p.fillRect(swatch, color_.toQColor());
    p.setPen(QPen(isActive() ? QColor(0x22, 0xFE, 0x08) : QColor(0x8A, 0x8A, 0x8A), 1));
    p.drawRect(swatch);
}
