/*
 * Turns row descriptors into live inspector cells. When the table asks for a row's height or view,
 * the descriptor is matched against cells_, a missing view is built and registered, and
 * resetupCellView then points the controls at key paths that start at the controller. Number,
 * text, check box and ordinary pop-up rows work through bindings, while colour wells, image views
 * and stand-alone pop-ups call action methods that look up their registration in cells_. Because
 * the bindings and callbacks come from shared_from_this, a shared_ptr must own the controller
 * before the first row is built.
 */
#include "inspector/ZTDynamicTableViewController.h"

#include "inspector/DragDropImageView.h"
#include "inspector/InspectorBindings.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZTGradientColorWell.h"
#include "layers/ZVPathGroup.h"
#include "platform/cg/Image.h"
#include "platform/ns/ValueTransformer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>

// Both properties are marked manual, and their setters make the change announcement themselves. A
// new property handled this way needs its own announceChange call, or bindings through it will not
// hear of the change.
NS_DEFINE_CLASS(ZTDynamicTableViewController, ns::Object) {
    using C = ZTDynamicTableViewController;
    cls.abstract();
    cls.boxed(
           "selectedPathContainer", ns::ValueKind::Object,
           [](const C& c) { return ns::Value(std::static_pointer_cast<ns::Object>(c.selectedPathContainer())); },
           [](C& c, const ns::Value& v) { c.setSelectedPathContainer(v.toObjectOf<ZVPathGroup>()); })
        .notCopied()
        .manual();
    // Travels as one ns::Value, so that "no selection was given" (an empty value) stays distinct
    // from "an empty selection" (an empty array).
    cls.boxed(
           "selectedPathContainers", ns::ValueKind::Array, [](const C& c) { return c.selectedPathContainersValue(); },
           [](C& c, const ns::Value& v) { c.setSelectedPathContainersValue(v); })
        .notCopied()
        .manual();
}

namespace {

// Must stay equal to the property name registered above plus a dot, since each key path built here
// is resolved from the controller through that property.
const QString kSource = QStringLiteral("selectedPathContainer.");

QLabel* smallLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    QFont f = l->font();
    // Scales the widget's default font, so a 10 point default gives 8.5 point subtitles.
    f.setPointSizeF(f.pointSizeF() * 0.85);
    l->setFont(f);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return l;
}

// The first control of that class in the view (the view itself included).
template <class T>
T* firstOf(QWidget* view) {
    // findChild looks at descendants and not at the widget itself, hence the separate test first.
    // It searches all depths, so a prototype with two controls of the same class would yield just
    // one of them.
    if (auto* self = qobject_cast<T*>(view))
        return self;
    return view->findChild<T*>();
}

} // namespace

// ---- ZTDynamicCellView ----

ZTDynamicCellView::ZTDynamicCellView(const QString& identifier, QWidget* parent) : QWidget(parent) {
    // The object name doubles as the cell's identifier. setupFirstTimeCellAttribute later replaces
    // it with the main title for cells built from the descriptor's own cell identifier.
    setObjectName(identifier);
}

QString ZTDynamicCellView::description() const {
    return QStringLiteral("title = %1, subtitle1 = %2, desc = %3")
        .arg(titleField ? titleField->text() : QString(), subTitleField1 ? subTitleField1->text() : QString(),
             objectName());
}

// ---- Controller ----

ZTDynamicTableViewController::ZTDynamicTableViewController() : tableView_(new PMNoRespTableView) {
    // The table holds a plain pointer back to the controller, which the destructor has to clear.
    tableView_->setDataSource(this);
}

ZTDynamicTableViewController::~ZTDynamicTableViewController() {
    if (tableView_) {
        // A table that sits in a window can outlive the controller, so it must stop asking it for
        // rows.
        tableView_->setDataSource(nullptr);
        // With a parent, the table belongs to that parent and is left alone; without one nobody
        // else would delete it. The QPointer is already null if the parent destroyed the table
        // earlier.
        if (!tableView_->parent())
            delete tableView_.data();
    }
}

// The layer is held weakly: the inspector does not keep it alive, and selectedPathContainer()
// answers null once its owners let go. The announcement is kept in a local so that it spans the
// assignment.
void ZTDynamicTableViewController::setSelectedPathContainer(const std::shared_ptr<ZVPathGroup>& layer) {
    auto announce = announceChange(QStringLiteral("selectedPathContainer"));
    selectedPathContainer_ = layer;
}

ns::Value ZTDynamicTableViewController::selectedPathContainersValue() const {
    if (!hasSelectedPathContainers_)
        return {};
    ns::Array out;
    // Layers released since the selection was set are left out, so the array can be shorter than
    // the one passed in, or even empty.
    for (const auto& weak : selectedPathContainers_)
        if (auto layer = weak.lock())
            out.emplace_back(std::static_pointer_cast<ns::Object>(layer));
    return ns::Value(std::move(out));
}

void ZTDynamicTableViewController::setSelectedPathContainersValue(const ns::Value& layers) {
    auto announce = announceChange(QStringLiteral("selectedPathContainers"));
    selectedPathContainers_.clear();
    // Anything that is not a collection returns the property to its unset state, whereas an empty
    // array counts as a selection of nothing.
    hasSelectedPathContainers_ = layers.isCollection();
    // Elements that are not a ZVPathGroup are dropped without notice.
    for (const ns::Value& v : layers.toArray())
        if (auto layer = v.toObjectOf<ZVPathGroup>())
            selectedPathContainers_.push_back(layer);
}

// Replaces the row list but leaves cells_ untouched, so rows equal to earlier ones get their old
// views back during the reload.
void ZTDynamicTableViewController::setCurrentCellAttributes(std::vector<Attr> rows) {
    currentCellAttributes_ = std::move(rows);
    if (tableView_)
        tableView_->reloadData();
}

void ZTDynamicTableViewController::setHeight(double height, int row) {
    if (row < 0)
        return;
    // Fills skipped rows with 10 so the index exists. On an empty list, setHeight(30, 2) gives 10,
    // 10, 30.
    while (int(heights_.size()) <= row)
        heights_.push_back(10);
    heights_[std::size_t(row)] = height;
}

// Asking for a height builds the view if needed and rebinds it, so this is not a cheap query. The
// result is the fixed height the prototype set, or 0 for a row out of range or without a
// prototype.
double ZTDynamicTableViewController::tableViewHeightOfRow(int row) {
    if (row < 0 || row >= int(currentCellAttributes_.size()))
        return 0;
    ZTDynamicCellView* view = reuseCellWithCellAttribute(currentCellAttributes_[std::size_t(row)]);
    return view ? view->height() : 0;
}

QWidget* ZTDynamicTableViewController::tableViewViewForRow(int row) {
    if (row < 0 || row >= int(currentCellAttributes_.size()))
        return nullptr;
    return reuseCellWithCellAttribute(currentCellAttributes_[std::size_t(row)]);
}

// ---- Descriptors and views ----

bool ZTDynamicTableViewController::isEqualTo(SPCellAttribute& a, SPCellAttribute& b) {
    // Descriptors that differ only in something not compared here, such as the key or the slider
    // range, count as equal and share one view. Add a field here if it must lead to a view of its
    // own.
    return &a == &b || (a.celltype() == b.celltype() && a.titles() == b.titles() && a.keypathHint() == b.keypathHint() &&
                        a.isHeaderCell() == b.isHeaderCell() && a.cellIdentifier() == b.cellIdentifier() &&
                        a.overriddenCellIdentifier() == b.overriddenCellIdentifier() && a.mainTitle() == b.mainTitle());
}

// Finds a registration by value. Entries whose view has been destroyed are passed over, so a fresh
// view gets made for them. The pointer leads into cells_ and is good only until the next
// push_back.
const ZTDynamicTableViewController::Registration* ZTDynamicTableViewController::registrationOf(const Attr& attr) const {
    for (const Registration& r : cells_)
        if (r.view && r.attr && isEqualTo(*r.attr, *attr))
            return &r;
    return nullptr;
}

// Unlike registrationOf, this matches the very same descriptor object, not an equal one. The
// answer can be null even for a registered descriptor if its view was destroyed.
ZTDynamicCellView* ZTDynamicTableViewController::cellWithCellAttribute(const Attr& attr) const {
    for (const Registration& r : cells_)
        if (r.attr == attr)
            return r.view;
    return nullptr;
}

// The table's way to a cell: look up, build on a miss, then bind. Null comes back for a null
// descriptor or an identifier without a prototype, and in the latter case nothing is registered,
// so the next call tries again.
ZTDynamicCellView* ZTDynamicTableViewController::reuseCellWithCellAttribute(const Attr& attr) {
    if (!attr)
        return nullptr;
    ZTDynamicCellView* view = nullptr;
    if (const Registration* r = registrationOf(attr)) {
        view = r->view;
    } else {
        view = setupFirstTimeCellAttribute(attr);
        if (view)
            cells_.push_back({view, attr});
    }
    // Runs for reused views as well, because the descriptor passed in may be a new object with
    // another key or variant than the one the view was last bound to.
    if (view)
        resetupCellView(view, attr);
    return view;
}

// Makes and registers a view without looking for an equal one first, so callers check for an
// existing descriptor beforehand.
void ZTDynamicTableViewController::addCellAttribute(const Attr& attr) {
    if (ZTDynamicCellView* view = setupFirstTimeCellAttribute(attr))
        cells_.push_back({view, attr});
}

// Builds a view and does the work needed once per view: slider limits, pop-up items and the
// stand-alone pop-up's connection. It does not register the view; the callers do that. The
// descriptor must not be null.
ZTDynamicCellView* ZTDynamicTableViewController::setupFirstTimeCellAttribute(const Attr& attr) {
    // Header rows get a title and return before any binding is made here.
    if (attr->isHeaderCell()) {
        ZTDynamicCellView* view = makeViewWithIdentifier(kHeaderIdentifier);
        if (view && view->titleField)
            view->titleField->setText(displayTitle(attr->mainTitle()));
        return view;
    }
    ZTDynamicCellView* view = nullptr;
    // An overridden identifier takes the prototype as it is: the slider limits, pop-up items and
    // object name set in the other branch are not applied.
    if (!attr->overriddenCellIdentifier().isEmpty()) {
        view = makeViewWithIdentifier(attr->overriddenCellIdentifier());
    } else {
        const QString identifier = attr->cellIdentifier();
        view = identifier.isEmpty() ? nullptr : makeViewWithIdentifier(identifier);
        if (view && attr->celltype() == SPCellTypeOneFloatSlider && view->slider) {
            view->slider->setMinimum(int(attr->sliderRange().location));
            view->slider->setMaximum(int(attr->sliderRange().length));
        }
        if (view && (attr->celltype() == SPCellTypePopup || attr->celltype() == SPCellTypePopupAlone)) {
            if (auto* popup = firstOf<QComboBox>(view)) {
                popup->clear();
                // The items go in before resetupCellView binds the pop-up below, so a bound value
                // or index has something to select.
                popup->addItems(attr->titles());
                if (attr->celltype() == SPCellTypePopupAlone) {
                    // Held weakly because the connection lives as long as the pop-up; a strong
                    // pointer would keep the controller alive from inside its own table.
                    std::weak_ptr<ZTDynamicTableViewController> weak =
                        std::static_pointer_cast<ZTDynamicTableViewController>(shared_from_this());
                    // QComboBox emits activated for a choice by the user and not for a change made
                    // in code, so setting the current item elsewhere does not run the action.
                    QObject::connect(popup, qOverload<int>(&QComboBox::activated), popup, [weak, popup](int) {
                        if (auto c = weak.lock())
                            c->popupAloneClicked(popup);
                    });
                }
            }
            view->setObjectName(attr->mainTitle());
        }
    }
    if (view)
        resetupCellView(view, attr);
    return view;
}

// With hint "shadow" and title "x" the result is "selectedPathContainer.shadow.x"; with hint
// "position" and title "X" it is "selectedPathContainer.positionX". An index past the titles gives
// an empty string, which the field and text bindings take as "no such component". A negative index
// uses the key.
QString ZTDynamicTableViewController::keypathOfCellAttribute(const Attr& attr, int index) const {
    const QString hint = attr->keypathHintWithExtraCheck();
    QString base = kSource;
    if (!hint.isEmpty()) {
        base += hint;
        if (!hint.endsWith(QStringLiteral("position")) && !hint.endsWith(QStringLiteral("rotation")))
            base += QLatin1Char('.');
    }
    if (index < 0)
        return base + attr->key();
    return index < attr->titles().size() ? base + attr->titles().at(index) : QString();
}

// Puts a dot after any hint, also after "position" and "rotation", which is where it differs from
// keypathOfCellAttribute with index -1.
QString ZTDynamicTableViewController::defaultKeypathOfCellAttribute(const Attr& attr) const {
    const QString hint = attr->keypathHintWithExtraCheck();
    return hint.isEmpty() ? kSource + attr->key() : kSource + hint + QLatin1Char('.') + attr->key();
}

// Starts a new word at each capital, so a run of them is split too: "RGBColor" becomes "R G B
// Color". Empty input gives an empty string.
QString ZTDynamicTableViewController::displayTitle(const QString& title) {
    QStringList words;
    QString word;
    for (const QChar c : title) {
        if (c.isUpper() && !word.isEmpty()) {
            words << word;
            word.clear();
        }
        word += c;
    }
    if (!word.isEmpty())
        words << word;
    // Words are stored only when not empty, so the first character exists.
    for (QString& w : words)
        w[0] = w[0].toUpper();
    return words.join(QLatin1Char(' '));
}

// Points every control the cell has at the descriptor's current key paths. It is called again on
// reuse and after a stand-alone pop-up changes the variant, so anything added here must bear being
// repeated on the same view. Outlets the prototype did not fill are null and are skipped.
void ZTDynamicTableViewController::resetupCellView(QWidget* widget, const Attr& attr) {
    auto* view = qobject_cast<ZTDynamicCellView*>(widget);
    if (!view || !attr)
        return;
    std::shared_ptr<ns::Object> self = shared_from_this();
    const QString title = attr->mainTitle().isEmpty() ? attr->key() : attr->mainTitle();
    if (view->titleField)
        view->titleField->setText(displayTitle(title));
    ns::Dictionary options;
    const QString transformer = attr->transformerClassString();
    // The transformer is passed on only if one is registered under that name; an unknown name
    // leaves the binding untransformed.
    const bool transformed = !transformer.isEmpty() && ns::ValueTransformer::valueTransformerForName(transformer);
    if (transformed)
        options[QString::fromLatin1(ns::kValueTransformerNameBindingOption)] = ns::Value(transformer);
    // A component without a display title gets an empty label, which also clears text left from an
    // earlier descriptor.
    auto subtitle = [&](QLabel* label, int i) {
        if (label)
            label->setText(attr->displayTitleAtIndex(i).value_or(QString()));
    };
    auto bindField = [&](PMTextField* field, int i) {
        const QString path = keypathOfCellAttribute(attr, i);
        if (field && !path.isEmpty())
            field->bindValue(self, path, options);
    };
    if (view->textView) {
        const QString path = keypathOfCellAttribute(attr, 0);
        if (!path.isEmpty()) {
            QPointer<QPlainTextEdit> text = view->textView;
            // Sets up the direction from the layer to the editor; typing goes back through the
            // textChanged connection made with the "longText" prototype. Setting equal text is
            // avoided because setPlainText would move the cursor and emit textChanged again,
            // sending the value round once more.
            ControlBinding::of(text)->bind(InspectorBinders::kValue, self, path, options, [text](const ns::Value& v) {
                if (text && text->toPlainText() != v.toString())
                    text->setPlainText(v.toString());
            });
        }
    } else if (view->textField1) {
        bindField(view->textField1, 0);
        subtitle(view->subTitleField1, 0);
        // The slider shares the first field's key path, so moving one is reflected in the other
        // through the layer.
        if (view->slider && !keypathOfCellAttribute(attr, 0).isEmpty())
            InspectorBinders::bindSlider(view->slider, self, keypathOfCellAttribute(attr, 0), 1, options);
    }
    bindField(view->textField2, 1);
    subtitle(view->subTitleField2, 1);
    bindField(view->textField3, 2);
    subtitle(view->subTitleField3, 2);
    // A check box edits the descriptor's key itself rather than a titled component, hence index
    // -1.
    if (auto* box = qobject_cast<QCheckBox*>(view->segmentedControl.data()))
        InspectorBinders::bindCheckBox(box, self, keypathOfCellAttribute(attr, -1), options);

    // SPCellTypePopupAlone has no case here: its choice selects which variant the node's other
    // rows edit and is handled by popupAloneClicked instead of a binding.
    switch (attr->celltype()) {
    case SPCellTypePopup:
        if (auto* popup = firstOf<QComboBox>(view)) {
            if (attr->extraOptions() & SPCellAttribute::kPopupBindsSelectedIndex)
                InspectorBinders::bindPopUpIndex(popup, self, keypathOfCellAttribute(attr, -1), options);
            else
                InspectorBinders::bindPopUpValue(popup, self, keypathOfCellAttribute(attr, -1), options);
        }
        break;
    case SPCellTypeColor:
        if (auto* well = firstOf<ZTGradientColorWell>(view)) {
            well->setSenderType(1);
            // The descriptor's address serves as a tag by which colorWellClicked finds the
            // registration. It is compared as a number and never turned back into a pointer.
            well->setProperty("cellAttribute", QVariant::fromValue(quintptr(attr.get())));
            std::weak_ptr<ZTDynamicTableViewController> weak =
                std::static_pointer_cast<ZTDynamicTableViewController>(self);
            QPointer<ZTGradientColorWell> target = well;
            well->addColorWellTarget([weak, target](ZTColorSource&, const QString&) {
                if (auto c = weak.lock(); c && target)
                    c->colorWellClicked(target);
            });
            // The well shows the value while it is a colour (and follows it, undo included).
            ControlBinding::of(well)->bind(InspectorBinders::kColor, self, defaultKeypathOfCellAttribute(attr), {},
                                           [target](const ns::Value& v) {
                                               // Other kinds of value, an empty one included, leave
                                               // the well showing its last colour.
                                               if (target && v.kind() == ns::ValueKind::Color)
                                                   target->setColor(v.toColor());
                                           });
        }
        break;
    case SPCellTypeImage:
        if (view->imageView) {
            view->imageView->setProperty("cellAttribute", QVariant::fromValue(quintptr(attr.get())));
            // The controller is the image view's target (once per view).
            if (!view->imageView->property("targetSet").toBool()) {
                view->imageView->setProperty("targetSet", true);
                std::weak_ptr<ZTDynamicTableViewController> weak =
                    std::static_pointer_cast<ZTDynamicTableViewController>(self);
                QPointer<DragDropImageView> sender = view->imageView;
                QObject::connect(view->imageView, &DragDropImageView::imageDropped, view->imageView, [weak, sender] {
                    if (auto c = weak.lock(); c && sender)
                        c->imageViewImageChanged(sender);
                });
            }
            // The image is read once per setup and not bound. A value that is not an image clears
            // the view by way of a null QImage.
            const ns::Value v = valueForKeyPath(defaultKeypathOfCellAttribute(attr));
            std::shared_ptr<cg::Image> image = v.kind() == ns::ValueKind::Image ? v.toImage() : nullptr;
            view->imageView->setImage(image ? image->cgImage() : QImage());
        }
        break;
    default: break;
    }
}

// The identifier is compared with main titles, ignoring case. A descriptor made here is returned
// even if no prototype exists for it, but then it is not registered and a later call makes
// another.
ZTDynamicTableViewController::Attr ZTDynamicTableViewController::cellAttributeForCellIdentifier(const QString& identifier,
                                                                                                bool makeWhenMissing) {
    for (const Registration& r : cells_)
        if (r.attr && r.attr->mainTitle().compare(identifier, Qt::CaseInsensitive) == 0)
            return r.attr;
    if (!makeWhenMissing)
        return nullptr;
    Attr made = SPCellAttribute::celAttributeForCellIdentifier(identifier);
    addCellAttribute(made);
    return made;
}

ZTDynamicTableViewController::Attr ZTDynamicTableViewController::cellAttributeForMainTitle(const QString& title,
                                                                                           bool makeWhenMissing) {
    // Node descriptors come before registered ones, so the object returned is the one its node
    // owns, even if an equal one is registered.
    for (const auto& node : nodeAttributes_)
        for (const Attr& a : node->attributes())
            if (a->mainTitle().compare(title, Qt::CaseInsensitive) == 0)
                return a;
    for (const Registration& r : cells_)
        if (r.attr && r.attr->mainTitle().compare(title, Qt::CaseInsensitive) == 0)
            return r.attr;
    if (!makeWhenMissing)
        return nullptr;
    const qsizetype header = title.indexOf(QStringLiteral("Header"));
    // A title ending in "Header" makes a header row named by what comes before it: "shadowHeader"
    // gives a header titled "shadow".
    Attr made = title.endsWith(QStringLiteral("Header")) ? SPCellAttribute::headerAttributeTitled(title.left(header))
                                                         : SPCellAttribute::celAttributeForMainTitle(title);
    if (made)
        addCellAttribute(made);
    return made;
}

// ---- Actions ----

void ZTDynamicTableViewController::popupAloneClicked(QComboBox* sender) {
    if (!sender)
        return;
    for (const Registration& r : cells_) {
        QWidget* cell = r.view.data();
        // The pop-up has to be a direct child of its cell, or the cell itself. Nesting it in a
        // further container would leave its choice without effect.
        if (!cell || (cell != sender->parentWidget() && cell != static_cast<QWidget*>(sender)))
            continue;
        // The variant must be stored before the rows are set up again, because their key paths are
        // built from the hint that contains it.
        r.attr->setPopupAloneCurrentTitle(sender->currentText());
        // The other rows of the node now edit the chosen variant.
        if (std::shared_ptr<SPNodeBaseAttribute> node = r.attr->nodeAttributeOwner())
            for (const Attr& a : node->attributes())
                if (ZTDynamicCellView* v = cellWithCellAttribute(a))
                    resetupCellView(v, a);
        return;
    }
}

void ZTDynamicTableViewController::colorWellClicked(ZTGradientColorWell* sender) {
    // Clicks that the well reports as coming from its button write nothing.
    if (!sender || sender->clickedFromButton())
        return;
    const quintptr tag = sender->property("cellAttribute").value<quintptr>();
    for (const Registration& r : cells_)
        if (r.attr && quintptr(r.attr.get()) == tag) {
            setValueForKeyPath(ns::Value(sender->color()), defaultKeypathOfCellAttribute(r.attr));
            return;
        }
}

// Gives the dropped image a free name, registers it, writes it to the layer and tells the layer
// the name, in that order. An empty string means there was no image or no registered descriptor
// carried the view's tag.
QString ZTDynamicTableViewController::imageViewImageChanged(DragDropImageView* sender) {
    if (!sender || sender->image().isNull())
        return {};
    const quintptr tag = sender->property("cellAttribute").value<quintptr>();
    for (const Registration& r : cells_) {
        if (!r.attr || quintptr(r.attr.get()) != tag)
            continue;
        // The name the image is known by: the dropped file's, made a safe identifier (it can
        // reach generated code), with "_" in front while another image has it.
        QString name = sender->fileURL().isEmpty() ? QStringLiteral("image") : imageNameFromFileURL(sender->fileURL());
        // Adds one underscore per round until the name is free: with "logo" and "_logo" taken, the
        // image becomes "__logo".
        while (cg::Image::imageNamed(name))
            name.prepend(u'_');
        const cg::Image image(sender->image());
        // Registered before the write, so the name can already be looked up when the layer's
        // setter and setImagePath run.
        cg::Image::registerImageNamed(name, image);
        setValueForKeyPath(ns::Value(std::make_shared<cg::Image>(image)), defaultKeypathOfCellAttribute(r.attr));
        const QString hint = r.attr->keypathHintWithExtraCheck();
        // The same path as the default key path, but without the "selectedPathContainer." prefix,
        // since the receiver is the layer itself.
        const QString relative = hint.isEmpty() ? r.attr->key() : hint + u'.' + r.attr->key();
        if (auto* receiver = dynamic_cast<ZTImagePathReceiver*>(selectedPathContainer().get()))
            receiver->setImagePath(name, relative);
        return name;
    }
    return {};
}

// ---- Prototypes ----

ZTDynamicCellView* ZTDynamicTableViewController::makeViewWithIdentifier(const QString& identifier) {
    QWidget* parent = tableView_ ? tableView_->documentView() : nullptr;
    auto* view = new ZTDynamicCellView(identifier, parent);
    view->hide();
    auto* grid = new QGridLayout(view);
    grid->setContentsMargins(8, 3, 8, 3);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    auto title = [&] {
        view->titleField = new QLabel(view);
        view->titleField->setMinimumWidth(70);
        grid->addWidget(view->titleField, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    };
    // Lays out up to three step fields in columns 1 to 3 with their subtitles in the row below.
    // Unused slots stay null, so the outlets beyond count are null too. The count must not exceed
    // 3, the size of the arrays.
    auto numbers = [&](int count, bool fraction) {
        title();
        PMTextField* fields[3] = {};
        QLabel* subs[3] = {};
        for (int i = 0; i < count; ++i) {
            auto* f = new PMStepTextField(view);
            f->setMinimumWidth(52);
            if (fraction)
                f->setIncrement(0.1);
            fields[i] = f;
            subs[i] = smallLabel(view);
            grid->addWidget(f, 0, 1 + i);
            grid->addWidget(subs[i], 1, 1 + i);
        }
        view->textField1 = fields[0];
        view->textField2 = fields[1];
        view->textField3 = fields[2];
        view->subTitleField1 = subs[0];
        view->subTitleField2 = subs[1];
        view->subTitleField3 = subs[2];
        view->setFixedHeight(40);
    };

    if (identifier == kHeaderIdentifier) {
        view->titleField = new QLabel(view);
        QFont f = view->titleField->font();
        f.setBold(true);
        view->titleField->setFont(f);
        auto* line = new QFrame(view);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        grid->addWidget(view->titleField, 0, 0);
        grid->addWidget(line, 0, 1);
        grid->setColumnStretch(1, 1);
        view->setFixedHeight(24);
    } else if (identifier == QStringLiteral("oneFloat")) {
        numbers(1, false);
    } else if (identifier == QStringLiteral("oneFloatFract")) {
        numbers(1, true);
    } else if (identifier == QStringLiteral("twoFloat")) {
        numbers(2, false);
    } else if (identifier == QStringLiteral("threeFloat")) {
        numbers(3, false);
    } else if (identifier == QStringLiteral("oneFloatSlider")) {
        numbers(1, false);
        view->slider = new QSlider(Qt::Horizontal, view);
        view->slider->setFocusPolicy(Qt::TabFocus);
        // Column 2 is free because a single number takes column 1 only.
        grid->addWidget(view->slider, 0, 2);
    } else if (identifier == QStringLiteral("bool")) {
        title();
        auto* box = new QCheckBox(view);
        view->segmentedControl = box;
        grid->addWidget(box, 0, 1);
        view->setFixedHeight(30);
    } else if (identifier == QStringLiteral("popup") || identifier == QStringLiteral("popupAlone")) {
        title();
        // The combo box has no outlet; firstOf finds it by class, as it does the colour well
        // below.
        grid->addWidget(new QComboBox(view), 0, 1);
        view->setFixedHeight(30);
    } else if (identifier == QStringLiteral("color")) {
        title();
        auto* well = new ZTGradientColorWell(view);
        well->setFixedSize(52, 24);
        grid->addWidget(well, 0, 1);
        view->setFixedHeight(32);
    } else if (identifier == QStringLiteral("image")) {
        title();
        view->imageView = new DragDropImageView(view);
        view->imageView->setFixedSize(48, 48);
        grid->addWidget(view->imageView, 0, 1);
        view->setFixedHeight(56);
    } else if (identifier == QStringLiteral("text")) {
        title();
        view->textField1 = new PMTextField(view);
        grid->addWidget(view->textField1, 0, 1);
        view->setFixedHeight(30);
    } else if (identifier == QStringLiteral("longText")) {
        title();
        view->textView = new QPlainTextEdit(view);
        view->textView->setTabChangesFocus(true);
        grid->addWidget(view->textView, 0, 1);
        view->setFixedHeight(80);
        QPointer<QPlainTextEdit> text = view->textView;
        QObject::connect(text, &QPlainTextEdit::textChanged, text, [text] {
            // No binding exists until resetupCellView has run, so text changes before that are not
            // written anywhere.
            if (ControlBinding* b = ControlBinding::find(text))
                b->write(InspectorBinders::kValue, ns::Value(text->toPlainText()));
        });
    } else if (identifier == QStringLiteral("custom")) {
        title();
        view->accessoryView = new QWidget(view);
        grid->addWidget(view->accessoryView, 0, 1);
        view->setFixedHeight(30);
    } else {
        // An unknown identifier yields null, which subclasses and callers can test for; deleting
        // the view also removes it from the document view.
        delete view;
        return nullptr;
    }
    // Stretches the column after the last used one, so spare width collects at the right. With
    // three fields, columns 0 to 3 are in use and column 4 stretches.
    grid->setColumnStretch(grid->columnCount(), 1);
    return view;
}
