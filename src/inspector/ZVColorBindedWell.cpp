/*
 * Draws a colour well that can carry a name, and turns clicks, menu choices and inline edits into
 * changes of the well's colour and title plus calls to its delegate. Colour and title change
 * together through setNewColor, the title alone through setTitleWithUndo; both register their own
 * inverse, so undo and redo pass through the same code. Both name fields end in renameTo, which
 * settles a unique name before the delegate hears of it. Notifications about named colours keep
 * the title from outliving the colour it names. Rectangles from the base class have y pointing up,
 * so painting and mouse code flip them against height().
 */
#include "inspector/ZVColorBindedWell.h"

#include "bindings/ZVBindContainer.h"
#include "foundation/PMGlobalHelper.h"
#include "inspector/InspectorBindings.h"
#include "inspector/ZVBindDragView.h"
#include "inspector/ZVColorPopupView.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UndoScopes.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>

ZVWellNameField::ZVWellNameField(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(QStringLiteral("Name"));
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    setFrame(false);
}

// Escape is consumed here and reaches neither QLineEdit nor the parent; other keys, Return
// included, go to the base class, which emits returnPressed.
void ZVWellNameField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

ZVColorBindedWell::ZVColorBindedWell(QWidget* parent) : ZTGradientColorWell(parent) {
    setIndicatorWidth(8.0);
    setFocusPolicy(Qt::NoFocus);
    auto& center = ns::NotificationCenter::defaultCenter();
    // The lambdas capture this, so the destructor must take the observers out again. The empty
    // object means removals from every container arrive here, and bindPropertyRemoved has to sort
    // out the ones that matter.
    center.addObserver(this, kZVBindPropertyRemovedNotification, ns::Value(),
                       [this](const ns::Notification& n) { bindPropertyRemoved(n); });
    center.addObserver(this, kZVBindPropertyAddedNotification, ns::Value(), [this](const ns::Notification&) { update(); });
}

ZVColorBindedWell::~ZVColorBindedWell() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

void ZVColorBindedWell::setTitle(const QString& title) {
    title_ = title;
    update();
}

// The given container is held weakly. Once it is gone, or if none was set, the shared helper's
// current container is used, and the result may be null.
std::shared_ptr<ZVBindContainer> ZVColorBindedWell::bindContainer() const {
    if (std::shared_ptr<ZVBindContainer> given = container_.lock())
        return given;
    return std::dynamic_pointer_cast<ZVBindContainer>(PMGlobalHelper::sharedInstance().bindContainer());
}

std::shared_ptr<ns::UndoManager> ZVColorBindedWell::undoManager() const {
    std::shared_ptr<ZVBindContainer> c = bindContainer();
    return c ? c->undoManager() : nullptr;
}

// ---- Menus ----

QMenu* ZVColorBindedWell::popupMenu() {
    // The menu is built afresh on each call so its rows match the current colours. The old one
    // goes through deleteLater because it may still be delivering the signal that led here.
    if (currentMenu_)
        currentMenu_->deleteLater();
    auto* menu = new QMenu(QStringLiteral("Color Menu"), this);
    menu->setObjectName(QStringLiteral("Color Menu"));
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(12);
    menu->setFont(font);
    if (std::shared_ptr<ZVBindContainer> container = bindContainer())
        for (const auto& property : container->colorBindings()) {
            if (property->bindType() != ZVBindTypeColor)
                continue;
            auto* action = new QWidgetAction(menu);
            action->setText(property->name());
            auto* row = ZVColorPopupView::viewWithFrame({{0, 0}, {150, 20}}, property->object().toColor(),
                                                        property->name(), menu);
            row->setAction(action);
            row->setObjectName(property->uniqueIdentifier());
            action->setDefaultWidget(row);
            // The menu can stay around after a named colour is removed. The weak pointer keeps the
            // action from extending the colour's life, and a choice whose colour is gone does
            // nothing.
            std::weak_ptr<ZVBindProperty> weak = property;
            QPointer<ZVColorPopupView> rowPointer(row);
            connect(action, &QAction::triggered, this, [this, weak, rowPointer] {
                if (std::shared_ptr<ZVBindProperty> p = weak.lock())
                    colorClicked(p, rowPointer);
            });
            menu->addAction(action);
        }
    // The keyboard's row is the highlighted one.
    connect(menu, &QMenu::hovered, menu, [menu](QAction* hovered) {
        // Each row is set, not just the hovered one, so the previous highlight goes out. Hovering
        // the entry for a new colour matches no row and clears them all.
        for (QAction* a : menu->actions())
            if (auto* wa = qobject_cast<QWidgetAction*>(a))
                if (auto* row = qobject_cast<ZVColorPopupView*>(wa->defaultWidget()))
                    row->setHighlighted(a == hovered);
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Add New Color..."), this, [this] { handleAddNewColor(); });
    currentMenu_ = menu;
    return menu;
}

QMenu* ZVColorBindedWell::renameMenu() {
    if (renameMenu_)
        renameMenu_->deleteLater();
    auto* menu = new QMenu(QStringLiteral("Rename Menu"), this);
    menu->setObjectName(QStringLiteral("Rename Menu"));
    if (!title_.isEmpty()) {
        menu->addAction(QStringLiteral("Rename"), this, [this] { handleRename(); });
        menu->addAction(QStringLiteral("Remove Color"), this, [this] { handleRemoveColor(); });
    } else {
        menu->addAction(QStringLiteral("Add New Color"), this, [this] { handleAddNewColor(); });
    }
    renameMenu_ = menu;
    return menu;
}

void ZVColorBindedWell::popUp(QMenu* menu) {
    // popup() returns at once, and the choice arrives later through the action's triggered signal.
    // The menu opens 4 pixels below the well's bottom edge.
    if (!popsUpMenus_ || !menu)
        return;
    menu->popup(mapToGlobal(QPoint(0, height() + 4)));
}

// ---- Actions ----

void ZVColorBindedWell::colorClicked(const std::shared_ptr<ZVBindProperty>& property, ZVColorPopupView* row) {
    if (!property)
        return;
    // One row serves two purposes: a press to the right of the close rectangle's left edge deletes
    // the colour, anything else chooses it. Without a row the call is always a choice.
    if (row && row->prevClickedLocation().x > row->closeRect().origin.x) {
        handleDeleteProperty(property);
        return;
    }
    // Choosing a named colour is one step (none when it is already the one bound).
    ns::UndoActionNameScope name(undoManager(), tr("Bind Color"));
    // Colour and title change before anything is bound, so the delegate is handed a well that
    // already shows the choice.
    setNewColor(property->object().toColor(), property->name());
    // A well whose "value" is bound binds the bound owner itself (as a dropped connector does);
    // otherwise its delegate, the inspector, decides what the choice binds.
    const ControlBinding* binding = ControlBinding::find(this);
    if (binding && binding->infoForBinding(InspectorBinders::kValue))
        ZVBindDragView::handleBindProperty(property, this);
    else if (delegate_.handleToBindProperty)
        delegate_.handleToBindProperty(*this, property);
    // The well's own click, which shows the named colour in the colour panel.
    hiddenColorWell().setColor(color());
    ZTGradientColorWell::buttonClicked(*this);
    clearFocus();
    if (nameTextField_)
        nameTextField_->clearFocus();
    makeNameTextFieldTopFrontWithTitle(property->name());
}

void ZVColorBindedWell::handleAddNewColor() {
    // Checked before anything is created: with nobody to bind the new colour, none is added to the
    // container.
    if (!delegate_.handleToBindProperty)
        return;
    std::shared_ptr<ZVBindContainer> container = bindContainer();
    if (!container)
        return;
    const QString name = PMGlobalHelper::sharedInstance().sharedVarNameForCurrentBindContainer(std::nullopt, 1).value_or(
        QStringLiteral("color"));
    // Opened before addColor so that adding the colour, binding it and changing the title all
    // happen under this action name.
    ns::UndoActionNameScope step(container->undoManager(), tr("Add Color"));
    std::shared_ptr<ZVBindProperty> property = container->addColor(ns::Value(color()), name);
    if (!property)
        return;
    delegate_.handleToBindProperty(*this, property);
    setTitleWithUndo(name);
    makeNameTextFieldTopFrontWithTitle(name);
}

void ZVColorBindedWell::handleRename() { makeNameTextFieldTopFrontWithTitle(title_); }

void ZVColorBindedWell::handleRemoveColor() {
    ns::UndoActionNameScope name(undoManager(), tr("Remove Color"));
    if (delegate_.handleRemoveBindProperty)
        delegate_.handleRemoveBindProperty(*this);
}

void ZVColorBindedWell::handleDeleteProperty(const std::shared_ptr<ZVBindProperty>& property) {
    if (!property)
        return;
    ns::UndoActionNameScope name(undoManager(), tr("Remove Color"));
    // The title is cleared before the colour is removed. When the removal notification comes,
    // bindPropertyRemoved finds an empty title and returns, so the title change is registered for
    // undo once.
    if (property->name() == title_)
        setTitleWithUndo(QString());
    if (std::shared_ptr<ZVBindContainer> container = property->owner())
        container->removeBindProperty(property);
}

void ZVColorBindedWell::setTitleWithUndo(const QString& title) {
    // An unchanged title returns before registering, which avoids an undo entry that does nothing.
    if (title == title_)
        return;
    if (std::shared_ptr<ns::UndoManager> um = undoManager()) {
        QPointer<ZVColorBindedWell> self(this);
        // Undo calls this same method, which registers the opposite change as redo. Going from "A"
        // to "B" stores "A"; undoing it sets "A" and stores "B". The QPointer makes the entry
        // harmless after the well is destroyed.
        um->registerUndo(this, [self, old = title_] {
            if (self)
                self->setTitleWithUndo(old);
        });
    }
    setTitle(title);
}

void ZVColorBindedWell::setNewColor(const cg::Color& newColor, const QString& newTitle) {
    // Both must match to skip: a named colour with the same value but another name still has to
    // change the title.
    if (newColor == color() && newTitle == title_)
        return;
    if (std::shared_ptr<ns::UndoManager> um = undoManager()) {
        QPointer<ZVColorBindedWell> self(this);
        um->registerUndo(this, [self, old = color(), oldTitle = title_] {
            if (self)
                self->setNewColor(old, oldTitle);
        });
    }
    setColor(newColor);
    setTitle(newTitle);
}

// ---- Inline rename ----

cg::Rect ZVColorBindedWell::textRect() const {
    const cg::Rect fill = fillRect();
    // The swatch is a square as wide as the fill is high, so this is its right edge. With a fill
    // at x 4, 150 wide and 20 high, e is 24 and the arrow starts at 140; the text then runs from
    // 29 for 109 points and ends at 138, 2 before the arrow. In a very narrow well the width stops
    // at 0.
    const double e = fill.origin.x + fill.size.height;
    return {{e + 5, 0}, {std::max(0.0, menuRect().origin.x - 2 - e - 5), double(height())}};
}

cg::Rect ZVColorBindedWell::menuRect() const {
    const cg::Rect fill = fillRect();
    constexpr double kArrowWidth = 14;
    return {{fill.origin.x + fill.size.width - kArrowWidth, fill.origin.y}, {kArrowWidth, fill.size.height}};
}

void ZVColorBindedWell::makeNameTextFieldTopFrontWithTitle(const QString& name) {
    // An open field is reused with the new text, so its signals are connected once per field.
    if (!nameTextFieldTop_) {
        nameTextFieldTop_ = new ZVWellNameField(this);
        connect(nameTextFieldTop_, &QLineEdit::returnPressed, this, [this] {
            if (nameTextFieldTop_)
                commitRename(nameTextFieldTop_->text());
        });
        connect(nameTextFieldTop_, &ZVWellNameField::cancelled, this, [this] { cancelRename(); });
        // editingFinished comes both with Return and with loss of focus. While the field still has
        // focus the event is Return's, which returnPressed already handles.
        connect(nameTextFieldTop_, &QLineEdit::editingFinished, this, [this] {
            // Leaving the field commits as Return does.
            if (nameTextFieldTop_ && !nameTextFieldTop_->hasFocus())
                commitRename(nameTextFieldTop_->text());
        });
    }
    const cg::Rect r = textRect();
    nameTextFieldTop_->setGeometry(int(r.origin.x - 2), 2, std::max(20, int(r.size.width)), height() - 4);
    nameTextFieldTop_->setText(name);
    nameTextFieldTop_->selectAll();
    nameTextFieldTop_->show();
    nameTextFieldTop_->raise();
    // Focus is needed for more than typing: leaving the field is what commits it, and that cannot
    // happen if it never had focus.
    nameTextFieldTop_->setFocus(Qt::OtherFocusReason);
}

void ZVColorBindedWell::commitRename(const QString& text) {
    if (!nameTextFieldTop_)
        return;
    // The field goes first. Losing focus during its removal then finds nameTextFieldTop_ null, and
    // the rename runs once.
    removeNameField();
    renameTo(text);
}

ZVWellNameField* ZVColorBindedWell::nameTextField() {
    if (!nameTextField_) {
        nameTextField_ = new ZVWellNameField(textContainerView_ ? textContainerView_.data() : this);
        nameTextField_->hide();
        // Return is the one signal connected here, so leaving this field does not rename, unlike
        // the field over the title.
        connect(nameTextField_, &QLineEdit::returnPressed, this, [this] {
            if (nameTextField_) {
                nameTextField_->clearFocus();
                renameTo(nameTextField_->text());
            }
        });
    }
    return nameTextField_;
}

QWidget* ZVColorBindedWell::textContainerView() {
    if (!textContainerView_) {
        textContainerView_ = new QWidget(this);
        textContainerView_->setFixedSize(150, 22);
        textContainerView_->hide();
        // textContainerView_ is already set, so a field made now is born inside the holder; one
        // made earlier was a child of the well and is moved by setParent. A widget is hidden by a
        // change of parent, hence the show() below.
        ZVWellNameField* field = nameTextField();
        field->setParent(textContainerView_);
        field->setGeometry(2, 1, 150 - 4, 22 - 2);
        field->show();
    }
    return textContainerView_;
}

void ZVColorBindedWell::renameTo(const QString& text) {
    std::shared_ptr<ZVBindContainer> container = bindContainer();
    // The colour currently carrying the title is looked up so that uniqueNameFor can leave it out
    // of the comparison. It stays null when the title is empty or matches no colour.
    std::shared_ptr<ZVBindProperty> own;
    if (container)
        for (const auto& p : container->colorBindings())
            if (p->name() == title_)
                own = p;
    const QString name = container ? container->uniqueNameFor(text, own) : text.trimmed();
    // Ending the edit without a real change leaves no undo step. An empty title does not stop
    // here, because the name may be the first one given.
    if (!title_.isEmpty() && title_ == name)
        return;
    // A name given where no named colour was bound makes one.
    const std::size_t colours = container ? container->colorBindings().size() : 0;
    ns::UndoActionNameScope step(undoManager(), tr("Rename Color"));
    setTitleWithUndo(name);
    if (delegate_.handleNameChanged)
        if (std::shared_ptr<ZVBindProperty> named = delegate_.handleNameChanged(*this, name))
            if (currentMenu_)
                for (QAction* a : currentMenu_->actions())
                    if (auto* wa = qobject_cast<QWidgetAction*>(a))
                        if (auto* row = qobject_cast<ZVColorPopupView*>(wa->defaultWidget());
                            row && row->objectName() == named->uniqueIdentifier())
                            row->setTitle(name);
    if (container && container->colorBindings().size() > colours)
        step.setName(tr("Add Color"));
    update();
}

void ZVColorBindedWell::cancelRename() { removeNameField(); }

void ZVColorBindedWell::removeNameField() {
    if (!nameTextFieldTop_)
        return;
    ZVWellNameField* field = nameTextFieldTop_;
    // Cleared before hide() and clearFocus(), because either can make the field emit
    // editingFinished. That handler tests this pointer; were it still set, cancelling with Escape
    // would commit the text.
    nameTextFieldTop_ = nullptr;
    field->hide();
    field->clearFocus();
    // Deferred because this often runs inside one of the field's own signals.
    field->deleteLater();
}

// ---- Events ----

void ZVColorBindedWell::buttonClicked(ZTColorSource& sender) {
    ZTGradientColorWell::buttonClicked(sender);
    // The cast gives both sides the same base type to compare. A click from another colour source
    // drops an open rename without committing it.
    if (&sender != static_cast<ZTColorSource*>(this))
        removeNameField();
}

void ZVColorBindedWell::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    // Stored with y up: in a well 24 high, a press at y 6 is kept as 18.
    clickedLocation_ = {p.x(), double(height()) - p.y()};
    // With the indicator width of 8 this is the last 12 pixels: in a well 160 wide, x above 148.
    // It is tested before the arrow, so it wins wherever the two overlap.
    if (event->button() == Qt::LeftButton && p.x() > width() - (indicatorWidth() + 4.0)) {
        // The indicator: the well's own click, without the menu.
        hiddenColorWell().setColor(color());
        ZTGradientColorWell::buttonClicked(*this);
        event->accept();
        return;
    }
    const cg::Rect menu = menuRect();
    // Only x is compared, so the arrow responds over the well's full height.
    if (event->button() == Qt::LeftButton && clickedLocation_.x >= menu.origin.x &&
        clickedLocation_.x <= menu.origin.x + menu.size.width) {
        // The arrow: the named colours, without taking the colour panel.
        popUp(popupMenu());
        event->accept();
        return;
    }
    ZTGradientColorWell::mousePressEvent(event);
}

void ZVColorBindedWell::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = renameMenu();
    if (popsUpMenus_)
        menu->popup(event->globalPos());
    event->accept();
}

// Ignoring the event lets Qt pass the key on to the parent widget.
void ZVColorBindedWell::keyPressEvent(QKeyEvent* event) { event->ignore(); }

void ZVColorBindedWell::bindPropertyRemoved(const ns::Notification& n) {
    auto property = n.object.toObjectOf<ZVBindProperty>();
    if (!property || property->bindType() != ZVBindTypeColor || title_.isEmpty() || property->name() != title_)
        return;
    std::shared_ptr<ns::UndoManager> um = undoManager();
    // Another document may have a colour of the same name. Comparing undo managers limits the
    // reaction to this well's own document; without an undo manager the title stays.
    if (!um || property->undoManager() != um)
        return;
    setTitleWithUndo(QString());
}

void ZVColorBindedWell::drawCellInsideRect(QPainter& painter, const cg::Rect& rect) {
    if (title_.isEmpty()) {
        ZTGradientColorWell::drawCellInsideRect(painter, rect);
        return;
    }
    // A square swatch as high as the fill rectangle, the name beside it.
    const double side = rect.size.height;
    // Flips the y-up rectangle into Qt's y-down space: with height 24, origin y 2 and side 20, the
    // top is at 24 - 2 - 20 = 2.
    const QRectF r(rect.origin.x, height() - rect.origin.y - side, side, side);
    QPainterPath path;
    path.addRoundedRect(r, 3, 3);
    painter.fillPath(path, color().toQColor());
    painter.strokePath(path, QPen(QColor(0x8A, 0x8A, 0x8A), 1));
}

void ZVColorBindedWell::paintEvent(QPaintEvent* event) {
    ZTGradientColorWell::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    {
        // The menu arrow on a plate of the button's colour, so it reads on any swatch.
        const cg::Rect m = menuRect();
        const QRectF plate(m.origin.x, height() - m.origin.y - m.size.height, m.size.width, m.size.height);
        QPainterPath platePath;
        // The half-pixel inset keeps the outline, which is stroked centred on the path, inside the
        // plate.
        platePath.addRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter.fillPath(platePath, palette().color(QPalette::Button));
        painter.strokePath(platePath, QPen(QColor(0x8A, 0x8A, 0x8A), 0.5));
        const QPointF c = plate.center();
        QPainterPath arrow;
        arrow.moveTo(c.x() - 3.5, c.y() - 1.5);
        arrow.lineTo(c.x() + 3.5, c.y() - 1.5);
        arrow.lineTo(c.x(), c.y() + 2.5);
        arrow.closeSubpath();
        painter.fillPath(arrow, palette().color(QPalette::ButtonText));
    }
    // While the inline field is open it covers the title area, so the name is not painted beneath
    // it.
    if (title_.isEmpty() || nameTextFieldTop_)
        return;
    QFont font(QFontDatabase::hasFamily(QStringLiteral("Helvetica Neue")) ? QStringLiteral("Helvetica Neue")
                                                                         : QStringLiteral("Helvetica"));
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::ButtonText));
    const cg::Rect r = textRect();
    // The full height is used, so the text centres vertically and no y flip is needed.
    const QRectF area(r.origin.x, 0, r.size.width, height());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(title_, Qt::ElideRight, int(area.width())));
}
