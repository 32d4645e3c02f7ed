/*
 * Keeps one shared colour in step between three mode pages and the clients that are active. A pick
 * on a page runs through pickedFromPage to userPickedColor, which stores it with setColor and then
 * feeds the clients; a colour set by code stops at setColor. Either way a changed colour is
 * written back into the pages, and updatingPages_ keeps the signals this raises from counting as
 * new picks. Pages and window are built on first use, so state set earlier, such as the mode, is
 * applied while building. Clients are borrowed pointers that leave the active list before they are
 * told so.
 */
#include "platform/ui/ColorPanel.h"

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

// Null until shared() is first called; the client destructor checks it so that a dying client does
// not create the panel.
ColorPanel* gSharedColorPanel = nullptr;

// The icons of the mode items, drawn so that the panel needs no image files.
QIcon modeIcon(int mode) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (mode) {
    case 0: { // a hue wheel
        QConicalGradient wheel(12, 12, 0);
        // Seven stops at 0, 1/6 up to 1; fmod turns the last hue from 1 to 0, so the wheel closes
        // on the red it began with.
        for (int i = 0; i <= 6; ++i)
            wheel.setColorAt(i / 6.0, QColor::fromHsvF(std::fmod(i / 6.0, 1.0), 1, 1));
        p.setBrush(wheel);
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
        break;
    }
    case 1: { // three sliders
        const QColor colors[] = {QColor(220, 60, 60), QColor(60, 170, 60), QColor(60, 90, 220)};
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(QColor(110, 110, 110), 2));
            p.drawLine(QPointF(3, 6 + 6 * i), QPointF(21, 6 + 6 * i));
            p.setPen(Qt::NoPen);
            p.setBrush(colors[i]);
            p.drawEllipse(QPointF(7 + 5 * i, 6 + 6 * i), 3, 3);
        }
        break;
    }
    default: { // a swatch grid
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                p.setPen(QPen(QColor(90, 90, 90), 0.5));
                p.setBrush(QColor::fromHsvF((r * 3 + c) / 9.0, 0.8, 0.9));
                p.drawRect(QRectF(2.5 + 7 * c, 2.5 + 7 * r, 5, 5));
            }
        break;
    }
    }
    return QIcon(pixmap);
}

// The swatch grid's colours: greys, then hues at two strengths.
std::vector<QColor> swatchColors() {
    std::vector<QColor> out;
    // Dividing by 7 makes the eight greys run from black to white inclusive. The hues divide by 8
    // instead, since a hue of 1 would repeat red. Together that is 8 + 2 * 8 = 24 colours, three
    // full rows of the grid.
    for (int i = 0; i < 8; ++i)
        out.push_back(QColor::fromRgbF(i / 7.0f, i / 7.0f, i / 7.0f));
    for (float value : {1.0f, 0.6f})
        for (int h = 0; h < 8; ++h)
            out.push_back(QColor::fromHsvF(h / 8.0f, 0.85f, value));
    return out;
}

} // namespace

ColorPanelClient::~ColorPanelClient() {
    // Takes the pointer out of the active list before it dangles. The derived part is already
    // destroyed here, so the notification runs the base class's empty version and not the client's
    // override.
    if (gSharedColorPanel)
        gSharedColorPanel->deactivate(this);
}

ColorPanel& ColorPanel::shared() {
    // Made once and kept for the life of the process: its window and pages are not torn down
    // while the application itself is going away.
    if (!gSharedColorPanel)
        gSharedColorPanel = new ColorPanel();
    return *gSharedColorPanel;
}

bool ColorPanel::sharedColorPanelExists() { return gSharedColorPanel != nullptr; }

ColorPanel::ColorPanel() {
    // The index in this list is also the page index, so the order must match the order in which
    // buildContent adds its pages.
    modes_ = {Mode{QStringLiteral("picker"), tr("Colour Picker"), modeIcon(0)},
              Mode{QStringLiteral("sliders"), tr("Colour Sliders"), modeIcon(1)},
              Mode{QStringLiteral("swatches"), tr("Swatches"), modeIcon(2)}};
}

ColorPanel::~ColorPanel() {
    // The list is emptied before anyone is told, so a callback that asks isActive gets false and
    // one that calls deactivate does nothing.
    for (ColorPanelClient* client : std::exchange(active_, {}))
        client->colorPanelDidDeactivate();
    // Content that was taken belongs to its new parent. The QPointers read null if a widget is
    // already gone, which makes the delete harmless.
    if (!contentTaken_)
        delete content_.data();
    delete window_.data();
    if (gSharedColorPanel == this)
        gSharedColorPanel = nullptr;
}

// ---- Colour ----

void ColorPanel::setColor(const cg::Color& color) {
    // An equal colour neither rewrites the pages nor emits the signal; userPickedColor still feeds
    // its clients in that case.
    if (color_ == color)
        return;
    color_ = color;
    showColorInPages();
    emit colorChanged();
}

void ColorPanel::userPickedColor(const cg::Color& color) {
    setColor(color);
    // A client may activate another one while it handles the colour: feed a snapshot.
    const std::vector<ColorPanelClient*> clients = active_;
    // The check skips a client that an earlier one in the snapshot has deactivated. Each receives
    // color_ as it is at that moment, so a colour set during the loop reaches the clients after
    // it.
    for (ColorPanelClient* client : clients)
        if (isActive(client))
            client->colorPanelDidPickColor(color_);
}

void ColorPanel::setShowsAlpha(bool shows) {
    showsAlpha_ = shows;
    if (picker_)
        picker_->setOption(QColorDialog::ShowAlphaChannel, shows);
    // The slider's parent is its row, so the label is hidden with it. The list is empty until
    // buildContent has run.
    if (sliders_.size() == 4)
        sliders_[3]->parentWidget()->setVisible(shows);
}

// ---- Clients ----

void ColorPanel::activate(ColorPanelClient* client, bool exclusive) {
    if (!client)
        return;
    if (exclusive) {
        // The others are collected first and told only once active_ is final, so their callbacks
        // may change the list without disturbing a loop over it. With clients 1 and 2 active,
        // activating 2 exclusively leaves 2 in place and notifies only 1.
        std::vector<ColorPanelClient*> others;
        for (ColorPanelClient* c : active_)
            if (c != client)
                others.push_back(c);
        active_.erase(std::remove_if(active_.begin(), active_.end(), [client](auto* c) { return c != client; }),
                      active_.end());
        for (ColorPanelClient* c : others)
            c->colorPanelDidDeactivate();
    }
    // A client that is already active is not entered twice, so a single erase in deactivate is
    // enough to remove it.
    if (!isActive(client))
        active_.push_back(client);
}

void ColorPanel::showFor(ColorPanelClient* client, const cg::Color& color) {
    if (!client)
        return;
    activate(client, true);
    setColor(color);
    if (!contentTaken_)
        orderFront();
}

void ColorPanel::deactivate(ColorPanelClient* client) {
    // A client that is not active is ignored, which lets every client destructor call this,
    // whether or not it was ever activated.
    auto it = std::find(active_.begin(), active_.end(), client);
    if (it == active_.end())
        return;
    active_.erase(it);
    client->colorPanelDidDeactivate();
}

bool ColorPanel::isActive(const ColorPanelClient* client) const {
    return std::find(active_.begin(), active_.end(), client) != active_.end();
}

// ---- Modes ----

QString ColorPanel::selectedModeIdentifier() const {
    return mode_ >= 0 && mode_ < int(modes_.size()) ? modes_[mode_].identifier : QString();
}

void ColorPanel::setMode(int index) {
    if (index < 0 || index >= int(modes_.size()) || index == mode_)
        return;
    // Must be stored before the tab bar is changed: the bar's currentChanged calls setMode again,
    // and that call ends at the index == mode_ test.
    mode_ = index;
    if (pages_)
        pages_->setCurrentIndex(index);
    if (windowModeBar_ && windowModeBar_->currentIndex() != index)
        windowModeBar_->setCurrentIndex(index);
    emit modeChanged(index);
}

// ---- Window and content ----

QWidget* ColorPanel::contentView() {
    // content_ also reads null after an owner has destroyed the view, and the pages are then built
    // anew.
    if (!content_)
        buildContent();
    return content_;
}

QWidget* ColorPanel::takeContentView(QWidget* newParent) {
    QWidget* content = contentView();
    content->setParent(newParent);
    // setParent hides a widget, so it has to be shown again.
    content->show();
    contentTaken_ = true;
    return content;
}

QWidget* ColorPanel::window() {
    if (!window_) {
        auto* w = new QWidget(nullptr, Qt::Tool);
        w->setWindowTitle(tr("Colours"));
        // Closing only hides the window, so the same one with its pages can be shown again.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->installEventFilter(this);
        auto* layout = new QVBoxLayout(w);
        layout->setContentsMargins(4, 4, 4, 4);
        auto* bar = new QTabBar(w);
        for (const Mode& m : modes_) {
            const int i = bar->addTab(m.icon, QString());
            bar->setTabToolTip(i, m.toolTip);
        }
        // Set before connecting, so that filling the bar does not call setMode.
        bar->setCurrentIndex(mode_);
        connect(bar, &QTabBar::currentChanged, this, [this](int i) { setMode(i); });
        layout->addWidget(bar);
        windowModeBar_ = bar;
        if (!contentTaken_)
            layout->addWidget(contentView(), 1);
        window_ = w;
    }
    return window_;
}

bool ColorPanel::eventFilter(QObject* watched, QEvent* event) {
    // Both orderOut and closing the window arrive here as a hide. Spontaneous hides come from the
    // window system, for instance on minimising, and leave the clients active.
    if (watched == window_ && event->type() == QEvent::Hide && !event->spontaneous())
        for (ColorPanelClient* client : std::exchange(active_, {}))
            client->colorPanelDidDeactivate();
    return QObject::eventFilter(watched, event);
}

bool ColorPanel::isVisible() const { return window_ && window_->isVisible(); }

void ColorPanel::orderFront() {
    // window() creates the window when needed, so window_ is set on the next line.
    window()->show();
    window_->raise();
}

void ColorPanel::orderOut() {
    if (window_)
        window_->hide();
}

void ColorPanel::buildContent() {
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("colorPanelView"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pages = new QStackedWidget(content);
    layout->addWidget(pages);

    // The full picker: the toolkit's colour dialog, embedded as a plain child widget.
    auto* picker = new QColorDialog(pages);
    // A dialog is a top-level window by default; the plain widget flag makes it a child that the
    // stack can hold. The native dialog is ruled out below because it could not be embedded.
    picker->setWindowFlags(Qt::Widget);
    picker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog |
                       (showsAlpha_ ? QColorDialog::ShowAlphaChannel : QColorDialog::ColorDialogOptions()));
    connect(picker, &QColorDialog::currentColorChanged, this, [this](const QColor& c) { pickedFromPage(c); });
    pages->addWidget(picker);

    // Sliders: red, green, blue and opacity.
    auto* sliderPage = new QWidget(pages);
    auto* grid = new QGridLayout(sliderPage);
    const char* names[] = {"Red", "Green", "Blue", "Opacity"};
    // A rebuild would otherwise append to the old entries, and the tests for exactly four sliders
    // would fail.
    sliders_.clear();
    for (int i = 0; i < 4; ++i) {
        auto* row = new QWidget(sliderPage);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(new QLabel(tr(names[i]), row));
        auto* slider = new QSlider(Qt::Horizontal, row);
        slider->setRange(0, 255);
        slider->setAccessibleName(tr(names[i]));
        rowLayout->addWidget(slider, 1);
        grid->addWidget(row, i, 0);
        // Moving one slider reads all four, as a colour needs every component. The order in
        // sliders_ is therefore fixed: red, green, blue, alpha.
        connect(slider, &QSlider::valueChanged, this, [this] {
            if (updatingPages_)
                return;
            auto value = [this](int i) { return static_cast<QSlider*>(sliders_[i])->value(); };
            pickedFromPage(QColor(value(0), value(1), value(2), value(3)));
        });
        sliders_.push_back(slider);
    }
    grid->setRowStretch(4, 1);
    pages->addWidget(sliderPage);

    // Swatches.
    auto* swatchPage = new QWidget(pages);
    auto* swatchGrid = new QGridLayout(swatchPage);
    swatchGrid->setSpacing(3);
    const std::vector<QColor> swatches = swatchColors();
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        auto* button = new QPushButton(swatchPage);
        button->setFixedSize(22, 22);
        button->setToolTip(swatches[i].name());
        button->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #8A8A8A;").arg(swatches[i].name()));
        // Copied into the lambda because the swatch vector ends with this method. Swatches are
        // opaque, so a click also sets alpha to 1.
        const QColor c = swatches[i];
        connect(button, &QPushButton::clicked, this, [this, c] { pickedFromPage(c); });
        // Eight to a row: swatch 10 lands in row 1, column 2.
        swatchGrid->addWidget(button, int(i / 8), int(i % 8));
    }
    // With 24 swatches this is row 4, below the last used row 2; it takes the spare height and
    // keeps the swatches together at the top.
    swatchGrid->setRowStretch(int(swatches.size() / 8) + 1, 1);
    pages->addWidget(swatchPage);

    pages->setCurrentIndex(mode_);
    // Must be set before showColorInPages, which returns at once while content_ is null.
    content_ = content;
    pages_ = pages;
    picker_ = picker;
    showColorInPages();
}

void ColorPanel::showColorInPages() {
    if (!content_)
        return;
    // Without the flag the first slider set would report a mix of new and old components as a
    // pick, and 8-bit slider values would overwrite the finer stored colour: 0.5 has no exact step
    // in 0 to 255.
    updatingPages_ = true;
    const QColor c = color_.toQColor();
    if (picker_)
        picker_->setCurrentColor(c);
    if (sliders_.size() == 4) {
        const int values[] = {c.red(), c.green(), c.blue(), c.alpha()};
        for (int i = 0; i < 4; ++i)
            static_cast<QSlider*>(sliders_[i])->setValue(values[i]);
    }
    updatingPages_ = false;
}

void ColorPanel::pickedFromPage(const QColor& color) {
    // The picker's signal has no check of its own, so this one stops it while the pages are being
    // updated.
    if (updatingPages_)
        return;
    const QColor rgb = color.toRgb();
    userPickedColor(cg::Color::colorWithCalibratedRed(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()));
}

} // namespace ui
