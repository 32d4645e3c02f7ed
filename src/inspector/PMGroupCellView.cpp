#include "inspector/PMGroupCellView.h"

#include "pathmodel/PMPathGroup.h"
#include "platform/cg/Image.h"
#include "platform/ns/UndoScopes.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

constexpr int kIconSize = 18;

// The eye and the padlock, drawn in the text colour (no icon font is needed).
QIcon flagIcon(bool eye, const QColor& color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.4));
    if (eye) {
        QPainterPath lid;
        lid.moveTo(4, 16);
        lid.quadTo(16, 4, 28, 16);
        lid.quadTo(16, 28, 4, 16);
        p.drawPath(lid);
        p.setBrush(color);
        p.drawEllipse(QPointF(16, 16), 4, 4);
    } else {
        p.drawArc(QRectF(10, 4, 12, 14), 0, 180 * 16);
        p.drawLine(QPointF(10, 11), QPointF(10, 15));
        p.drawLine(QPointF(22, 11), QPointF(22, 15));
        p.setBrush(color);
        p.drawRoundedRect(QRectF(7, 14, 18, 14), 2, 2);
    }
    return QIcon(pixmap);
}

// Every row shows the same two icons: they are drawn once per colour.
QIcon cachedFlagIcon(bool eye, const QColor& color) {
    static QHash<QPair<bool, QRgb>, QIcon> icons;
    const QPair<bool, QRgb> key(eye, color.rgba());
    auto it = icons.constFind(key);
    if (it == icons.constEnd())
        it = icons.insert(key, flagIcon(eye, color));
    return *it;
}

QToolButton* flagButton(QWidget* parent, const QString& name, bool eye, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(cachedFlagIcon(eye, parent->palette().color(QPalette::WindowText)));
    b->setIconSize(QSize(14, 14));
    b->setToolTip(tip);
    // Hidden buttons keep their place, so the eyes and locks of all rows line up.
    QSizePolicy policy = b->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    b->setSizePolicy(policy);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(20, 20);
    b->hide();
    return b;
}

} // namespace

// ---- PMGroupCellView ----

PMGroupCellView::PMGroupCellView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("groupCell"));
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 4, 1);
    row->setSpacing(4);
    iconImageView_ = new QLabel(this);
    iconImageView_->setObjectName(QStringLiteral("iconImageView"));
    iconImageView_->setFixedSize(kIconSize, kIconSize);
    iconImageView_->setScaledContents(true);
    row->addWidget(iconImageView_);
    titleField_ = new QLineEdit(this);
    titleField_->setObjectName(QStringLiteral("titleField"));
    titleField_->setFrame(false);
    titleField_->setReadOnly(true);
    titleField_->setFocusPolicy(Qt::NoFocus);
    // Not editable, the field lets clicks through to the row (selection, drags, double clicks).
    titleField_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Not being edited, the name shows on the row's own background. A palette rather than a
    // style sheet: a style sheet per cell costs each of the many rows a style of its own.
    editingPalette_ = titleField_->palette();
    readOnlyPalette_ = editingPalette_;
    readOnlyPalette_.setColor(QPalette::Base, Qt::transparent);
    titleField_->setPalette(readOnlyPalette_);
    titleField_->installEventFilter(this);
    row->addWidget(titleField_, 1);
    extraSignTextField_ = new QLabel(this);
    extraSignTextField_->setObjectName(QStringLiteral("extraSignTextField"));
    extraSignTextField_->hide();
    row->addWidget(extraSignTextField_);
    showEyeButton_ = flagButton(this, QStringLiteral("showEyeButton"), true, tr("Hide or show the layer"));
    lockedButton_ = flagButton(this, QStringLiteral("lockedButton"), false, tr("Lock or unlock the layer"));
    row->addWidget(showEyeButton_);
    row->addWidget(lockedButton_);

    // A button stays visible while it is on and disappears when switched off.
    connect(showEyeButton_, &QToolButton::toggled, this, [this] { buttonStateChanged(showEyeButton_); });
    connect(lockedButton_, &QToolButton::toggled, this, [this] { buttonStateChanged(lockedButton_); });
    // A click sets the layer's flag with undo; the buttons then follow the flags.
    connect(showEyeButton_, &QToolButton::clicked, this, [this](bool on) {
        if (auto layer = pathGroupOwner()) {
            ns::UndoActionNameScope name(layer->undoManager(), on ? tr("Hide") : tr("Show"));
            layer->setHiddenFromInspector(on);
        }
    });
    connect(lockedButton_, &QToolButton::clicked, this, [this](bool on) {
        if (auto layer = pathGroupOwner()) {
            ns::UndoActionNameScope name(layer->undoManager(), on ? tr("Lock") : tr("Unlock"));
            layer->setLockedFromInspector(on);
        }
    });
    connect(titleField_, &QLineEdit::editingFinished, this, [this] { controlTextDidEndEditing(); });

    enterToken_ = ns::NotificationCenter::defaultCenter().addObserver(
        kMouseEnterNotification, ns::Value(), [this](const ns::Notification& n) { groupCellMouseEntered(n); });
}

PMGroupCellView::~PMGroupCellView() {
    flagObservations_.clear();
    enterToken_.reset();
    if (auto layer = pathGroupOwner(); layer && underMouse())
        layer->setHighlighted(false);
}

void PMGroupCellView::setPathGroupOwner(const std::shared_ptr<PMPathGroup>& layer) {
    pathGroupOwner_ = layer;
    flagObservations_.clear();
    if (!layer)
        return;
    titleField_->setText(layer->name());
    if (!layer->icon())
        layer->setIcon(layer->generateIconImage());
    setIconImage(layer->icon());
    setExtraSign(layer->extraSignString());
    for (const char* key : {"hidden", "locked"})
        flagObservations_.push_back(layer->observe(QString::fromLatin1(key), ns::ObservingOptionNew,
                                                   [this](const QString&, ns::Object*, const ns::Change&) { followFlags(); }));
    // The canvas draws a layer's icon again when its look changes (fill, gradient, border,
    // path); the row shows each new one, and only this row repaints.
    flagObservations_.push_back(layer->observe(QStringLiteral("icon"), 0,
                                               [this](const QString&, ns::Object*, const ns::Change&) {
                                                   if (auto owner = pathGroupOwner())
                                                       setIconImage(owner->icon());
                                               }));
    followFlags();
}

void PMGroupCellView::followFlags() {
    auto layer = pathGroupOwner();
    if (!layer)
        return;
    QSignalBlocker eye(showEyeButton_), lock(lockedButton_);
    showEyeButton_->setChecked(layer->hidden());
    lockedButton_->setChecked(layer->locked());
    buttonStateChanged(showEyeButton_);
    buttonStateChanged(lockedButton_);
}

void PMGroupCellView::setIconImage(const std::shared_ptr<cg::Image>& image) {
    iconImage_ = image;
    if (image && image->isValid())
        iconImageView_->setPixmap(QPixmap::fromImage(image->cgImage()));
    else
        iconImageView_->clear();
}

void PMGroupCellView::setExtraSign(const QString& sign) {
    extraSignTextField_->setText(sign);
    extraSignTextField_->setVisible(!sign.isEmpty());
}

void PMGroupCellView::buttonStateChanged(QToolButton* button) {
    // While the mouse is over the row a switched-off button stays for the hover.
    if (button->isChecked())
        button->show();
    else if (!underMouse() || renaming_)
        button->hide();
}

// ---- Hover ----

void PMGroupCellView::createTrackingArea() {
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        mouseEntered();
    else
        mouseExited();
}

void PMGroupCellView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    mouseEntered();
}

void PMGroupCellView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    mouseExited();
}

void PMGroupCellView::mouseEntered() {
    if (isTextFieldInFocus()) {
        showEyeButton_->hide();
        lockedButton_->hide();
        return;
    }
    hovered_ = true;
    // A visible, non-empty extra sign takes the eye button's place.
    if (extraSignTextField_->isHidden() || extraSignTextField_->text().isEmpty())
        showEyeButton_->show();
    lockedButton_->show();
    if (auto layer = pathGroupOwner())
        layer->setHighlighted(true);
    ns::NotificationCenter::defaultCenter().postNotificationName(
        kMouseEnterNotification, ns::Value(),
        {{kCellKey, ns::Value(qint64(reinterpret_cast<quintptr>(this)))}});
}

void PMGroupCellView::mouseExited() {
    hovered_ = false;
    if (!showEyeButton_->isChecked())
        showEyeButton_->hide();
    if (!lockedButton_->isChecked())
        lockedButton_->hide();
    if (auto layer = pathGroupOwner())
        layer->setHighlighted(false);
}

void PMGroupCellView::groupCellMouseEntered(const ns::Notification& n) {
    auto it = n.userInfo.find(kCellKey);
    if (it != n.userInfo.end() && it->second.toInteger() == qint64(reinterpret_cast<quintptr>(this)))
        return;
    auto layer = pathGroupOwner();
    if (showEyeButton_->isVisible() && !(layer && layer->hidden()) && extraSignTextField_->isHidden())
        showEyeButton_->hide();
    if (lockedButton_->isVisible() && !(layer && layer->locked()))
        lockedButton_->hide();
}

// ---- Renaming ----

bool PMGroupCellView::isTextFieldInFocus() const { return renaming_ && titleField_->hasFocus(); }

void PMGroupCellView::startRenaming() {
    renaming_ = true;
    titleField_->setReadOnly(false);
    titleField_->setPalette(editingPalette_);
    titleField_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    titleField_->setFocusPolicy(Qt::StrongFocus);
    titleField_->setFocus(Qt::OtherFocusReason);
    titleField_->selectAll();
    showEyeButton_->hide();
    lockedButton_->hide();
}

void PMGroupCellView::controlTextDidEndEditing() {
    if (!renaming_)
        return;
    renaming_ = false;
    auto layer = pathGroupOwner();
    const QString text = titleField_->text();
    titleField_->setReadOnly(true);
    titleField_->setPalette(readOnlyPalette_);
    titleField_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    titleField_->setFocusPolicy(Qt::NoFocus);
    titleField_->clearFocus();
    if (layer && text != layer->name()) {
        ns::UndoActionNameScope name(layer->undoManager(), tr("Rename"));
        layer->setName(text);
    }
    // The model may have numbered or cleaned the name.
    if (layer)
        titleField_->setText(layer->name());
    followFlags();
}

bool PMGroupCellView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == titleField_ && renaming_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape gives up the edit: the name stays as it was.
        if (auto layer = pathGroupOwner())
            titleField_->setText(layer->name());
        controlTextDidEndEditing();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Rows ----

void PMGroupTableRowView::drawSelectionInRect(QPainter& painter, const QRect& rect, const QTreeView& outline) {
    if (outline.selectionMode() == QAbstractItemView::NoSelection)
        return;
    painter.fillRect(rect, outline.palette().color(QPalette::Active, QPalette::Highlight));
}

PMGroupOutlineView::PMGroupOutlineView(QWidget* parent) : PMOutlineView(parent) {
    setObjectName(QStringLiteral("outlineView"));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setAlternatingRowColors(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void PMGroupOutlineView::keyPressEvent(QKeyEvent* event) {
    PMOutlineView::keyPressEvent(event);
    // The item view moves the selection for these and then lets them on to its parents, where
    // the window would hand them to the canvas: here they are the outline's alone.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: event->accept(); break;
    default: break;
    }
}

QColor PMGroupOutlineView::rowBackground(int row) const {
    return row % 2 == 0 ? palette().color(QPalette::Base) : palette().color(QPalette::AlternateBase);
}

void PMGroupOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect full(0, option.rect.top(), viewport()->width(), option.rect.height());
    const int row = option.rect.top() >= 0 ? (option.rect.top() + verticalOffset()) / std::max(1, option.rect.height()) : 0;
    painter->fillRect(full, rowBackground(row));
    if (selectionModel() && selectionModel()->isSelected(index))
        PMGroupTableRowView::drawSelectionInRect(*painter, full, *this);
    QStyleOptionViewItem plain = option;
    // The selection is drawn above; the base class draws the branch and the cell.
    plain.state &= ~QStyle::State_Selected;
    PMOutlineView::drawRow(painter, plain, index);
}

QRect PMGroupOutlineView::disclosureRect(const QRect& branches) const {
    // The triangle takes the last step of the indentation, next to the cell.
    return QRect(branches.right() + 1 - indentation(), branches.top(), indentation(), branches.height());
}



// ---- PMNoRespTableView ----

PMNoRespTableView::PMNoRespTableView(QWidget* parent) : PMSelectorTableView(parent) { setup(); }

void PMNoRespTableView::setup() {
    setFocusPolicy(Qt::NoFocus);
    // A light scheme is one whose window colour is light.
    light_ = qApp->palette().color(QPalette::Window).lightness() >= 128;
    if (light_)
        setBackgroundColor(kLightBackground);
}
