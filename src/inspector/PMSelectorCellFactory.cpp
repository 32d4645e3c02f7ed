// The property inspector's cell prototypes: what an interface file would hold. Every
// identifier a row list names has one; the controls of each cell are bound here to key paths
// of the inspector beginning "selectedPathContainer.", and wired to the inspector's actions.
// What depends on the inspected object (the wells' bindings, the arc editor, the font lists,
// the replicator's and emitter's live values) is configured per row in tableViewViewForRow.
#include "inspector/DragDropImageView.h"
#include "inspector/InspectorBindings.h"
#include "inspector/PMCircleArcView.h"
#include "inspector/PMSelectorBindWells.h"
#include "inspector/PMSelectorCellBuilder.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/PMSelectorViewController.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZTGradientColorWell.h"
#include "inspector/ZTGradientStopsView.h"
#include "layers/ZVPathGroup.h"
#include "platform/cg/Image.h"
#include "platform/ns/ValueTransformer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Bindings made by hand below use this full path, while the builder's own controls put `b.prefix`
// before their key. The two agree as long as the prefix keeps its default: pathTo("name") gives
// "selectedPathContainer.name". An empty key gives the bare prefix, which the emitter row uses to
// restore it.
QString pathTo(const char* key) { return QStringLiteral("selectedPathContainer.") + QString::fromLatin1(key); }

using CellBuilder = PMSelectorCellBuilder;

// A pop-up of titled string values bound to `key`: it shows the title of the value there and
// writes the value of the title chosen.
QComboBox* choice(CellBuilder& b, const QString& title, const char* key, const std::vector<std::pair<QString, QString>>& items) {
    // Unlike the builder's popup(), which binds the index of the item, this binds the string kept
    // as the item's data. Items can therefore be reordered or retitled without changing what is
    // stored; changing a value string does change it.
    b.label(title);
    auto* box = new QComboBox(b.cell);
    box->setObjectName(QString::fromLatin1(key));
    // The shown title and the stored value travel together in one item. Choosing "Circle" in the
    // emitter's shape list writes "circle", whatever the title is translated to.
    for (const auto& [text, value] : items)
        box->addItem(text, value);
    // This is the model-to-control direction. findData() returns -1 for a string that no item
    // carries, and a value that is not a string is mapped to -1 here, so in both cases the pop-up
    // shows no choice rather than a wrong one.
    ControlBinding::of(box)->bind(InspectorBinders::kSelectedValue, b.owner, b.prefix + QString::fromLatin1(key), {},
                                  [box](const ns::Value& v) {
                                      box->setCurrentIndex(v.kind() == ns::ValueKind::String ? box->findData(v.toString()) : -1);
                                  });
    // The control-to-model direction uses activated, which Qt emits for a user's choice and not
    // for setCurrentIndex(). The update above therefore does not write its own value back. The
    // binding is looked up at the time of the choice, so nothing is written if the box has none by
    // then.
    QObject::connect(box, &QComboBox::activated, box, [box](int index) {
        if (ControlBinding* binding = ControlBinding::find(box); binding && index >= 0)
            binding->write(InspectorBinders::kSelectedValue, ns::Value(box->itemData(index).toString()));
    });
    b.place(box);
    return box;
}

// The transformer that shows an angle kept in radians as degrees.
const QString kRadiansAsDegrees = QStringLiteral("ZVRadiansAsDegrees");

// The static local makes the registration happen on the first call; later calls do nothing, so
// each angle field can call this freely. The first function turns the stored radians into degrees
// for display (π/2 becomes 90) and the second turns typed degrees back (90 becomes π/2). A value
// that is not a number passes through both unchanged.
void registerRadiansAsDegrees() {
    static const bool registered = [] {
        ns::ValueTransformer::setValueTransformer(
            ns::ValueTransformer::make(
                [](const ns::Value& v) { return v.isNumber() ? ns::Value(v.toDouble() * 180 / M_PI) : v; },
                [](const ns::Value& v) { return v.isNumber() ? ns::Value(v.toDouble() * M_PI / 180) : v; }),
            kRadiansAsDegrees);
        return true;
    }();
    (void)registered;
}

// A number field of an angle kept in radians, shown and typed in degrees.
PMStepTextField* degrees(CellBuilder& b, const QString& title, const char* key, double min, double max) {
    // The binding further down names its transformer by string, so the transformer has to be
    // registered under that name before the field is bound.
    registerRadiansAsDegrees();
    b.label(title);
    auto* field = new PMStepTextField(b.cell);
    field->setObjectName(QString::fromLatin1(key));
    field->setIncrement(1);
    // The limits are in the field's own unit, degrees, not in the radians that are stored: a
    // caller passes 360 for a full turn, not 2π.
    field->setMinValue(min);
    field->setMaxValue(max);
    field->setMinimumWidth(44);
    // Same path rule as the builder's number(), with the transformer as an extra option. The
    // prefix is read now, so it must be set before this is called: with
    // "selectedPathContainer.selectedEmitterCell." and the key "spin" the field edits the selected
    // cell's spin.
    field->bindValue(b.owner, b.prefix + QString::fromLatin1(key),
                     {{QString::fromLatin1(ns::kValueTransformerNameBindingOption), ns::Value(kRadiansAsDegrees)}});
    b.place(field);
    return field;
}

} // namespace

// Builds a new cell on each call by comparing the identifier with one row name after another.
// Apart from the header and blank rows, a branch creates one CellBuilder, which fixes the height
// and installs the grid, and then adds controls from left to right, row by row. Widgets that are
// needed later are handed over through the cell's members and tags. The selectionName and
// positionCell branches also store widgets in the controller, so the latest cell built replaces
// the earlier pointers.
PMSelectorTableCellView* PMSelectorViewController::makeCellFromPrototype(const QString& id) {
    // Without a table view the cell is created with no parent, and then no Qt parent deletes it:
    // whoever receives the cell has to give it one or delete it.
    QWidget* parent = tableView() ? tableView()->documentView() : nullptr;
    // shared_from_this() requires that the controller is already held by a shared_ptr, so this
    // method cannot be used from its constructor.
    std::shared_ptr<ns::Object> self = shared_from_this();
    // Signal handlers and well actions capture this weak pointer and lock it on each use. A
    // widget's handler thus does not keep the inspector alive, and a click that arrives after the
    // inspector is gone does nothing.
    std::weak_ptr<PMSelectorViewController> weak = std::static_pointer_cast<PMSelectorViewController>(self);
    // A button's action on the inspector (the button's checked state is not passed on).
    auto act = [weak](auto method) {
        // `method` is a pointer to a member function without parameters. Handlers that must pass
        // an argument, such as a stop's index or the widget clicked, cannot use this and are
        // written out as lambdas.
        return [weak, method] {
            if (auto c = weak.lock())
                ((*c).*method)();
        };
    };

    // The header has no bound controls, so it uses a plain horizontal layout and returns before
    // the common path. Its title is left empty here and is reached through `titleLabel`.
    if (id == QStringLiteral("header")) {
        auto* cell = new PMSelectorTableCellView(id, parent);
        cell->setFixedHeight(24);
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(8, 4, 8, 0);
        auto* title = new QLabel(cell);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        layout->addWidget(title);
        auto* line = new QFrame(cell);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        // The stretch factor of 1 gives the rule all the width that the title does not need.
        layout->addWidget(line, 1);
        cell->titleLabel = title;
        return cell;
    }

    // "fill" and "textCell" get the PMSelectorCellView subclass. "fillLite" shares the layout
    // branch of "fill" further down but stays a plain table cell, so code there must not assume
    // the subclass.
    const bool panel = id == QStringLiteral("fill") || id == QStringLiteral("textCell");
    // The cell has no layout yet. The builder installs one in its constructor, and a widget takes
    // a single layout, so a branch must not create a second builder for the same cell.
    PMSelectorTableCellView* cell = panel ? new PMSelectorCellView(id, parent) : new PMSelectorTableCellView(id, parent);

    if (id == QStringLiteral("selectionName")) {
        CellBuilder b(cell, self, 30);
        auto* title = new QLabel(cell);
        QFont f = title->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.15);
        title->setFont(f);
        b.place(title);
        cell->titleLabel = title;
        selectorNameLabel_ = title;
        // A nil or null name means that nothing is selected and shows the placeholder. An empty
        // name is neither, so it leaves the title blank.
        ControlBinding::of(title)->bind(InspectorBinders::kValue, self, pathTo("name"), {}, [title](const ns::Value& v) {
            title->setText(v.isNilOrNull() ? QStringLiteral("No Selection") : v.toString());
        });
    } else if (id == QStringLiteral("nameCell")) {
        CellBuilder b(cell, self, 30);
        b.label(QObject::tr("Name"));
        auto* field = new PMTextField(cell);
        field->setObjectName(QStringLiteral("name"));
        InspectorBinders::bindTextField(field, self, pathTo("name"));
        b.place(field);
    } else if (id == QStringLiteral("positionCell")) {
        CellBuilder b(cell, self, 56);
        b.number(QObject::tr("X"), "xPos");
        // Y as the target platform measures it: from the canvas's top edge for iOS.
        b.number(QObject::tr("Y"), "yPosInvertIfIOS");
        b.nextRow();
        // The width field is kept in the controller as well as in the grid. Width and height start
        // at 0, while the X and Y above keep the builder's default range of -10000 to 10000.
        widthTextField_ = b.number(QObject::tr("W"), "width", 1, 0);
        b.number(QObject::tr("H"), "height", 1, 0);
        auto* lock = new QToolButton(cell);
        lock->setText(QObject::tr("Lock"));
        lock->setCheckable(true);
        lock->setObjectName(QStringLiteral("lockRatioEnabled"));
        lock->setToolTip(QObject::tr("Keep the width and height in proportion"));
        // setChecked() does not emit clicked, so showing a new value here does not run the click
        // handler below. The click itself is passed to the controller with the button, rather than
        // written through this binding.
        ControlBinding::of(lock)->bind(InspectorBinders::kValue, self, pathTo("lockRatioEnabled"), {},
                                       [lock](const ns::Value& v) { lock->setChecked(v.toBool()); });
        QObject::connect(lock, &QToolButton::clicked, lock, [weak, lock] {
            if (auto c = weak.lock())
                c->lockRatioClicked(lock);
        });
        // Tags are told apart within one cell, not across the inspector: 10 is the lock here and a
        // colour well in several other rows.
        cell->setTag(lock, 10);
        lockRatioButton_ = lock;
        b.place(lock);
    } else if (id == QStringLiteral("rotationCell")) {
        CellBuilder b(cell, self, 30);
        // The layer's turn in degrees: its setter turns the live layer, with undo (the archived
        // "degreeRotation" field is a plain store that nothing draws).
        b.number(QObject::tr("Rotation"), "rotation");
        // The layer's overall opacity is its fill opacity (what the live layer shows, 1 for a
        // new layer); the archived second "opacity" field starts at 0 and is not shown. Rows
        // that also show "groupOpacityCell" hide it there (configureCell): one field a value.
        PMStepTextField* opacity = b.number(QObject::tr("Opacity"), "fillColorOpacity", 0.1, 0, 1);
        cell->setTag(opacity, 11);
        // The label is found by its place in the grid. Each number() takes two columns, so after
        // Rotation (0 and 1) and Opacity (2 and 3) the next free column is 4, and 4 - 2 = 2 is the
        // Opacity label. With tags 11 and 12 the field and its title can be hidden together. A
        // control added between the opacity field and this line would shift the result.
        cell->setTag(b.grid->itemAtPosition(b.row, b.column - 2)->widget(), 12);
    } else if (id == QStringLiteral("groupOpacityCell")) {
        CellBuilder b(cell, self, 30);
        b.number(QObject::tr("Group opacity"), "fillColorOpacity", 0.1, 0, 1);
        // The stretch goes to the column after the last one in use. With a label in 0 and a field
        // in 1 that is column 2, which is empty and takes the spare width, so the controls stay
        // together on the left.
        b.stretch();
    } else if (id == QStringLiteral("radiusCell")) {
        CellBuilder b(cell, self, 30);
        b.number(QObject::tr("Corner radius"), "cornerRadius", 1, 0);
        b.stretch();
    } else if (id == QStringLiteral("anchorCell")) {
        CellBuilder b(cell, self, 30);
        b.number(QObject::tr("Anchor X"), "xAnchorPoint", 0.1, -100, 100);
        b.number(QObject::tr("Y"), "yAnchorPointInvertIfIOS", 0.1, -100, 100);
    } else if (id == QStringLiteral("clipBounds")) {
        CellBuilder b(cell, self, 28);
        b.check(QObject::tr("Clip sublayers to bounds"), "clipToBounds");
        b.stretch();
    } else if (id == QStringLiteral("polygonCell")) {
        CellBuilder b(cell, self, 30);
        // The field does not go below 3, the fewest sides a polygon can have, nor above 100.
        b.number(QObject::tr("Sides"), "polygonSideCount", 1, 3, 100);
        b.stretch();
    } else if (id == QStringLiteral("starCell")) {
        CellBuilder b(cell, self, 30);
        b.number(QObject::tr("Inner radius"), "radius", 0.05, 0, 1);
        b.stretch();
    } else if (id == QStringLiteral("circleArc")) {
        CellBuilder b(cell, self, 96);
        auto* arc = new PMCircleArcView(cell);
        // The builder leaves margins of 3 above and below, so a height of 96 gives 90 to the grid,
        // and the 86-point view fits without being cut.
        arc->setFixedSize(86, 86);
        b.place(arc);
        b.check(QObject::tr("Closed"), "closedCircle", 1);
        b.stretch();
    } else if (id == QStringLiteral("fill") || id == QStringLiteral("fillLite")) {
        CellBuilder b(cell, self, 86);
        auto* colour = new QRadioButton(QObject::tr("Colour"), cell);
        auto* gradient = new QRadioButton(QObject::tr("Gradient"), cell);
        colour->setObjectName(QStringLiteral("fillColorRadio"));
        gradient->setObjectName(QStringLiteral("fillGradientRadio"));
        // One observer sets both buttons: type 0 checks Colour and type 1 checks Gradient. The
        // binding belongs to the Colour button alone, so a lookup of the Gradient button's binding
        // would not find this one.
        auto showType = [colour, gradient](const ns::Value& v) {
            colour->setChecked(v.isNumber() && v.toInteger() == 0);
            gradient->setChecked(v.isNumber() && v.toInteger() == 1);
        };
        ControlBinding::of(colour)->bind(InspectorBinders::kValue, self, pathTo("fillColorType"), {}, showType);
        // The two buttons are one fill-type control whose rows are colour (0) and gradient
        // (1): a click sets the type through its own button's action, then the control
        // reports its selected row.
        QObject::connect(colour, &QRadioButton::clicked, colour, [weak, colour] {
            if (auto c = weak.lock()) {
                c->fillColorRadioClicked(colour);
                c->fillColorTypeClicked(0);
            }
        });
        QObject::connect(gradient, &QRadioButton::clicked, gradient, [weak, gradient] {
            if (auto c = weak.lock()) {
                c->fillColorGradientClicked(gradient);
                c->fillColorTypeClicked(1);
            }
        });
        b.place(colour);
        ZTGradientColorWell* colorWell = b.well(QString(), 10, true);
        // The cast is valid because the `true` passed to well() makes it create a
        // ZVColorBindedWell. If that argument is dropped, the well is of the base class and this
        // line is undefined behaviour.
        static_cast<ZVColorBindedWell*>(colorWell)->setDelegate(pmSelectorBindDelegate(weak));
        // colorWellFillClicked() runs before the handler that receives the colour source. The
        // Background well of "viewCell" makes the same two calls in the same order, so change both
        // together.
        colorWell->setAction([weak](ZTColorSource& s, const QString&) {
            if (auto c = weak.lock()) {
                c->colorWellFillClicked();
                c->fillColorWellClicked(s);
            }
        });
        cell->colorWell = colorWell;
        // Each type on a row of its own: side by side the two wells leave the titles no room.
        b.nextRow();
        b.place(gradient);
        ZTGradientColorWell* gradientWell = b.well(QString(), 11);
        gradientWell->setFillType(1);
        gradientWell->setSenderType(1);
        // The action ignores the source it is given and passes the well itself, since a gradient
        // is taken from the well and not from a single colour. Capturing the raw pointer is sound
        // because the action is stored in that same well.
        gradientWell->setAction([weak, gradientWell](ZTColorSource&, const QString&) {
            if (auto c = weak.lock()) {
                c->colorWellFillClicked();
                c->gradientWellClicked(*gradientWell);
            }
        });
        cell->gradientWell = gradientWell;
        b.nextRow();
        b.number(QObject::tr("Opacity"), "fillColorOpacity", 0.1, 0, 1);
        b.stretch();
    } else if (id == QStringLiteral("gradientCell")) {
        CellBuilder b(cell, self, 92);
        // The pop-up is bound by index, so the order of the titles is the stored value: Linear is
        // 0 and Radial is 1. Insert or reorder titles and existing values show under another name.
        b.popup(QObject::tr("Type"), "gradientType", {QObject::tr("Linear"), QObject::tr("Radial")});
        // The two stop buttons sit together beside the type.
        auto* buttons = new QWidget(cell);
        auto* buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        buttonRow->setSpacing(2);
        // Captures by reference, which holds because it is called just below while `buttons` and
        // `buttonRow` are still in scope. It also adds the button to the row, so the order of the
        // calls is the order on screen.
        auto button = [&](const QString& text, const char* name, const QString& tip) {
            auto* w = new QToolButton(buttons);
            w->setText(text);
            w->setObjectName(QString::fromLatin1(name));
            w->setToolTip(tip);
            w->setFixedWidth(26);
            buttonRow->addWidget(w);
            return w;
        };
        QToolButton* add = button(QStringLiteral("+"), "addGradientStop", QObject::tr("Add a stop beside the chosen one"));
        QToolButton* remove = button(QStringLiteral("\u2212"), "removeGradientStop", QObject::tr("Remove the chosen stop"));
        b.place(buttons);
        QObject::connect(add, &QToolButton::clicked, add, act(&PMSelectorViewController::addGradientStopBesideSelected));
        // The chosen stop's index is read when the button is clicked, not when the cell is built,
        // so the stop removed is the one chosen at that moment.
        QObject::connect(remove, &QToolButton::clicked, remove, [weak] {
            if (auto c = weak.lock())
                c->removeGradientStop(int(c->selectedGradientStopIndex()));
        });
        // Called after the first row, while three columns are in use (label, pop-up, buttons), so
        // column 3 becomes the stretching one. This also raises the grid's column count to 4,
        // which the width of the stops view below relies on.
        b.stretch();
        b.nextRow();
        auto* stops = new ZTGradientStopsView(cell);
        stops->setObjectName(QStringLiteral("gradientStops"));
        // The span is the column count after stretch(), 4 here, so the stops view covers the
        // stretching column too and uses the full width of the row. The radius fields below then
        // fill the same four columns as two pairs of label and field.
        b.place(stops, b.grid->columnCount());
        // The stops view reports gestures and the controller changes the gradient; no handler here
        // touches the view's stops. A drag arrives as a begin, a series of moves and an end. The
        // begin and end are forwarded without the stop's index, while a move carries the index and
        // the new position.
        QObject::connect(stops, &ZTGradientStopsView::stopSelected, stops, [weak](int i) {
            if (auto c = weak.lock())
                c->selectGradientStop(i);
        });
        QObject::connect(stops, &ZTGradientStopsView::stopDragBegan, stops, [weak](int) {
            if (auto c = weak.lock())
                c->beginGradientStopDrag();
        });
        QObject::connect(stops, &ZTGradientStopsView::stopMoved, stops, [weak](int i, double t) {
            if (auto c = weak.lock())
                c->moveGradientStop(i, t);
        });
        QObject::connect(stops, &ZTGradientStopsView::stopDragEnded, stops, [weak](int) {
            if (auto c = weak.lock())
                c->endGradientStopDrag();
        });
        QObject::connect(stops, &ZTGradientStopsView::addStopRequested, stops, [weak](double t) {
            if (auto c = weak.lock())
                c->addGradientStop(t);
        });
        QObject::connect(stops, &ZTGradientStopsView::removeStopRequested, stops, [weak](int i) {
            if (auto c = weak.lock())
                c->removeGradientStop(i);
        });
        b.nextRow();
        // The radial radii, as fractions of half the layer's width.
        b.number(QObject::tr("Start radius"), "initialRadialGradientRelativeRadius", 0.05, 0, 100);
        b.number(QObject::tr("End radius"), "endRadialGradientRelativeRadius", 0.05, 0, 100);
    } else if (id == QStringLiteral("border")) {
        CellBuilder b(cell, self, 30);
        ZTGradientColorWell* w = b.well(QString(), 10, true);
        // As in the fill row, the cast depends on the `true` passed to well() in the line above.
        static_cast<ZVColorBindedWell*>(w)->setDelegate(pmSelectorBindDelegate(weak));
        // The border announces itself with colorWellClicked(), where the fill wells use
        // colorWellFillClicked(). Keep the two apart when copying an action from one row to
        // another.
        w->setAction([weak](ZTColorSource& s, const QString&) {
            if (auto c = weak.lock()) {
                c->colorWellClicked();
                c->borderColorWellClicked(s);
            }
        });
        cell->colorWell = w;
        b.number(QObject::tr("Width"), "borderWidth", 1, 0);
        b.number(QObject::tr("Opacity"), "borderColorOpacity", 0.1, 0, 1);
    } else if (id == QStringLiteral("strokeCell")) {
        CellBuilder b(cell, self, 30);
        // Both line styles are stored as the index of the title: Miter 0, Round 1, Bevel 2 for the
        // join, and Butt 0, Round 1, Square 2 for the cap.
        b.popup(QObject::tr("Join"), "lineJoinStyle", {QObject::tr("Miter"), QObject::tr("Round"), QObject::tr("Bevel")});
        b.popup(QObject::tr("Cap"), "lineCapStyle", {QObject::tr("Butt"), QObject::tr("Round"), QObject::tr("Square")});
        b.number(QObject::tr("Miter"), "miterLimit", 1, 0);
    } else if (id == QStringLiteral("patternCell")) {
        CellBuilder b(cell, self, 30);
        b.number(QObject::tr("Dash"), "lineDash", 1, 0);
        b.number(QObject::tr("Gap"), "lineGap", 1, 0);
        // Dash and gap are lengths and start at 0; the phase is an offset and keeps the default
        // range, so it may be negative.
        b.number(QObject::tr("Phase"), "linePhase");
    } else if (id == QStringLiteral("shadow")) {
        CellBuilder b(cell, self, 56);
        b.check(QString(), "currentShadowEnabled", 1);
        // The well takes the last two columns, which below hold a short title and a field.
        ZTGradientColorWell* w = b.well(QString(), 10);
        // well() has already put the well in one grid cell, so it is taken out before being added
        // again with a wider span. The check box took column 0 and the well column 1, which leaves
        // `column` at 2; the well returns at 2 - 1 = 1 and spans columns 1 and 2. The increment
        // then moves `column` to 3, so the "Colour" label does not land on top of the well.
        b.grid->removeWidget(w);
        b.grid->addWidget(w, b.row, b.column - 1, 1, 2, Qt::AlignLeft);
        ++b.column;
        w->setAction([weak](ZTColorSource& s, const QString&) {
            if (auto c = weak.lock())
                c->shadowColorWellClicked(s);
        });
        cell->colorWell = w;
        auto* sub = new QLabel(QObject::tr("Colour"), cell);
        cell->subText1 = sub;
        b.place(sub);
        b.number(QObject::tr("Blur"), "currentShadowBlurRadius", 1, 0);
        b.nextRow();
        // Three pairs of label and field fill columns 0 to 5, the same six that the first row uses
        // up to its Blur field.
        b.number(QObject::tr("X"), "currentShadowXOffset");
        b.number(QObject::tr("Y"), "currentShadowYOffset");
        b.number(QObject::tr("Opacity"), "currentShadowOpacity", 0.1, 0, 1);
    } else if (id == QStringLiteral("shadowGradientType")) {
        CellBuilder b(cell, self, 30);
        QComboBox* type = b.popup(QObject::tr("Shadow of"), "shadowFillType", {QObject::tr("Text"), QObject::tr("Gradient")});
        // The choice is bound like any pop-up, and in addition the controller is told of it. As
        // activated comes from the user alone, showing another layer's value does not call the
        // controller.
        QObject::connect(type, &QComboBox::activated, type,
                         [weak, type] { if (auto c = weak.lock()) c->shadowGradientTypeChanged(type); });
        b.stretch();
    } else if (id == QStringLiteral("textCell")) {
        CellBuilder b(cell, self, 114);
        // The layer's text, written when the field's editing ends (one undo step).
        b.label(QObject::tr("Text"));
        auto* text = new PMTextField(cell);
        text->setObjectName(QStringLiteral("text"));
        // Whether the editing that ends changed the text: the binding clears the field's
        // modified flag as it writes, so it is taken before.
        auto changed = std::make_shared<bool>(false);
        // Qt runs the slots of a signal in the order they were connected, so the order of these
        // three steps matters: take the flag, let the binding write the text, then grow the boxes.
        // Connected after the binding, this slot would find the flag already cleared, and the
        // boxes would not grow after an edit.
        QObject::connect(text, &QLineEdit::editingFinished, text, [text, changed] { *changed = text->isModified(); });
        InspectorBinders::bindTextField(text, self, pathTo("text"));
        // std::exchange reads the flag and resets it in one step, so one edit grows the boxes
        // once. Leaving the field without typing finds false and returns.
        QObject::connect(text, &QLineEdit::editingFinished, text, [weak, changed] {
            if (!std::exchange(*changed, false))
                return;
            if (auto c = weak.lock())
                c->growTextBoxesToHoldText();
        });
        // The rows of this cell share four columns. A label or the colour well takes column 0 and
        // a wide control spans 1 to 3; in the last row Size and Align take two columns each.
        b.place(text, 3);
        b.nextRow();
        ZTGradientColorWell* w = b.well(QString(), 10);
        w->setAction([weak](ZTColorSource& s, const QString&) {
            if (auto c = weak.lock())
                c->textColorWellClicked(s);
        });
        cell->colorWell = w;
        auto* family = new PMFontPopupButton(cell);
        family->setObjectName(QStringLiteral("fontFamily"));
        // The family pop-up has tag 1 and the face pop-up tag 2, and both are also reachable
        // through members of the cell. Their lists stay empty here, as they depend on the
        // inspected layer.
        cell->setTag(family, 1);
        cell->fontPopup = family;
        b.place(family, 3);
        b.nextRow();
        b.label(QObject::tr("Face"));
        auto* face = new QComboBox(cell);
        face->setObjectName(QStringLiteral("fontFace"));
        cell->setTag(face, 2);
        cell->fontTypePopup = face;
        b.place(face, 3);
        // Neither font pop-up is bound: a choice goes straight to the controller with the pop-up
        // that made it. Filling the lists or setting their index from code does not emit
        // activated, so it does not change the layer's font.
        QObject::connect(family, &QComboBox::activated, family,
                         [weak, family] { if (auto c = weak.lock()) c->fontNameChanged(family); });
        QObject::connect(face, &QComboBox::activated, face,
                         [weak, face] { if (auto c = weak.lock()) c->fontTypeChanged(face); });
        b.nextRow();
        b.number(QObject::tr("Size"), "fontSize", 1, 1, 1000);
        // The index is stored: Left 0, Centre 1, Right 2, Justified 3, Natural 4. New alignments
        // belong at the end unless the stored values change with them.
        b.popup(QObject::tr("Align"), "textAlignment", {QObject::tr("Left"), QObject::tr("Centre"), QObject::tr("Right"), QObject::tr("Justified"), QObject::tr("Natural")});
    } else if (id == QStringLiteral("moreTextHead")) {
        CellBuilder b(cell, self, 28);
        b.check(QObject::tr("More text attributes"), "advancedTextAttributesEnabled");
        b.stretch();
    } else if (id == QStringLiteral("moreTextCell")) {
        CellBuilder b(cell, self, 56);
        b.label(QObject::tr("Stroke"));
        ZTGradientColorWell* stroke = b.well(QString(), 10);
        stroke->setAction([weak](ZTColorSource& s, const QString&) {
            if (auto c = weak.lock())
                c->strokeColorWellClicked(s);
        });
        cell->colorWell = stroke;
        // No minimum is given, so this width may be negative, unlike the border width, which
        // starts at 0.
        b.number(QObject::tr("Width"), "textStrokeWidth");
        b.nextRow();
        b.label(QObject::tr("Underline"));
        ZTGradientColorWell* underline = b.well(QString(), 11);
        underline->setAction([weak](ZTColorSource& s, const QString&) {
            if (auto c = weak.lock())
                c->underlineColorWellClicked(s);
        });
        // A cell has one `colorWell`, so the second well of a row goes in `toColorWell`. The
        // "viewCell" row keeps its border well there as well.
        cell->toColorWell = underline;
        b.number(QObject::tr("Kerning"), "textKerning", 0.1);
    } else if (id == QStringLiteral("instanceTransformCell")) {
        CellBuilder b(cell, self, 86);
        b.label(QObject::tr("Instances"));
        // Built by hand because the builder's number() binds its field at once. Here a field gets
        // its name, limits and tag, and no binding yet.
        auto* count = new PMStepTextField(cell);
        count->setObjectName(QStringLiteral("instanceCount"));
        count->setMinValue(0);
        count->setMinimumWidth(40);
        cell->setTag(count, 1);
        b.place(count);
        b.label(QObject::tr("Delay"));
        auto* delay = new PMStepTextField(cell);
        delay->setObjectName(QStringLiteral("instanceDelay"));
        delay->setIncrement(0.1);
        delay->setMinimumWidth(40);
        cell->setTag(delay, 2);
        b.place(delay);
        ZTGradientColorWell* w = b.well(QString(), 10);
        w->setAction([weak](ZTColorSource& s, const QString&) {
            if (auto c = weak.lock())
                c->instanceColorWellClicked(s);
        });
        cell->colorWell = w;
        // The static step from one instance to the next: a move, a turn about z and a scale
        // (the fields are bound in configureCell while a replicator is inspected).
        const char* keys[] = {"xTranslation", "yTranslation_InvertIfIOS", "zTranslation", "zRotation", "xScale", "yScale"};
        // The three arrays run in parallel: entry i of each describes the same field. For i = 3
        // that is "zRotation", titled "Turn °", with steps of 1. An entry added to one has to be
        // added to the others, and the loop's count of 6 changed with them.
        const QString titles[] = {QObject::tr("Move X"), QObject::tr("Y"), QObject::tr("Z"),
                                  QObject::tr("Turn °"), QObject::tr("Scale X"), QObject::tr("Y")};
        const double increments[] = {1, 1, 1, 1, 0.05, 0.05};
        // A new grid row starts at i = 0 and i = 3, so the moves stand on one row and the turn and
        // scales on the next. The tags follow the index, from 30 for Move X to 35 for the Y scale;
        // reordering the arrays therefore changes which tag belongs to which value.
        for (int i = 0; i < 6; ++i) {
            if (i % 3 == 0)
                b.nextRow();
            b.label(titles[i]);
            auto* f = new PMStepTextField(cell);
            f->setObjectName(QString::fromLatin1(keys[i]));
            f->setIncrement(increments[i]);
            f->setMinimumWidth(40);
            cell->setTag(f, 30 + i);
            b.place(f);
        }
    } else if (id == QStringLiteral("frameTransform")) {
        CellBuilder b(cell, self, 30);
        const char* keys[] = {"instanceRedOffset", "instanceGreenOffset", "instanceBlueOffset", "instanceAlphaOffset"};
        const char* titles[] = {"R", "G", "B", "A"};
        for (int i = 0; i < 4; ++i) {
            b.label(QString::fromLatin1(titles[i]));
            auto* f = new PMStepTextField(cell);
            f->setObjectName(QString::fromLatin1(keys[i]));
            f->setIncrement(0.1);
            f->setMinValue(-1);
            f->setMaxValue(1);
            // Tags run from 1 (red) to 4 (alpha). They start at 1 rather than 0, in line with the
            // builder's well(), which takes 0 to mean no tag.
            cell->setTag(f, i + 1);
            b.place(f);
        }
    } else if (id == QStringLiteral("emitterLayer")) {
        // The live emitter: its shape and mode, where it emits from (the layer's own points)
        // and over what size, and the multiplier of every cell's birth rate. The fields bind
        // to the emitter's wrapper, which writes the live layer with undo.
        CellBuilder b(cell, self, 86);
        // The prefix applies to controls made after it is set, so its place among the calls
        // matters. From here "emitterShape" is bound as
        // "selectedPathContainer.emitter.emitterShape".
        b.prefix = pathTo("emitter.");
        choice(b, QObject::tr("Shape"), "emitterShape",
               {{QObject::tr("Point"), QStringLiteral("point")},
                {QObject::tr("Line"), QStringLiteral("line")},
                {QObject::tr("Rectangle"), QStringLiteral("rectangle")},
                {QObject::tr("Circle"), QStringLiteral("circle")},
                {QObject::tr("Cuboid"), QStringLiteral("cuboid")},
                {QObject::tr("Sphere"), QStringLiteral("sphere")}});
        choice(b, QObject::tr("Mode"), "emitterMode",
               {{QObject::tr("Points"), QStringLiteral("points")},
                {QObject::tr("Outline"), QStringLiteral("outline")},
                {QObject::tr("Surface"), QStringLiteral("surface")},
                {QObject::tr("Volume"), QStringLiteral("volume")}});
        b.nextRow();
        b.number(QObject::tr("Emitter X"), "emitterXPos");
        b.number(QObject::tr("Y"), "emitterYPosFlipIfNeeded");
        b.nextRow();
        // The emitter's width and height are read from the container itself, not from the
        // emitter's wrapper, so the prefix goes back to "selectedPathContainer." for these two
        // fields.
        b.prefix = pathTo("");
        b.number(QObject::tr("Emitter W"), "emitterLayerWidth", 1, 0);
        b.number(QObject::tr("H"), "emitterLayerHeight", 1, 0);
        b.nextRow();
        // Set again so that the rate is bound at "selectedPathContainer.emitter.birthRate";
        // without it the key would be looked for on the container.
        b.prefix = pathTo("emitter.");
        b.number(QObject::tr("Birth rate ×"), "birthRate", 0.1, 0, 1000);
        b.stretch();
    } else if (id == QStringLiteral("emitterCell")) {
        CellBuilder b(cell, self, 236);
        auto* cells = new QComboBox(cell);
        cells->setObjectName(QStringLiteral("emitterCells"));
        // The pop-up has two bindings: this one rebuilds its items from the list of cell names,
        // and the next one carries the name chosen. The old items are cleared first, so a value
        // that is not a collection leaves the list empty.
        ControlBinding::of(cells)->bind(QStringLiteral("contentValues"), self, pathTo("emitterCellNames"), {},
                                        [cells](const ns::Value& v) {
                                            cells->clear();
                                            if (v.isCollection())
                                                for (const ns::Value& n : v.toArray())
                                                    cells->addItem(n.toString());
                                        });
        InspectorBinders::bindPopUpValue(cells, self, pathTo("selectedEmitterCellName"));
        b.place(cells, 3);
        auto* add = new QPushButton(QObject::tr("+"), cell);
        add->setObjectName(QStringLiteral("addEmitterCell"));
        add->setFixedWidth(28);
        QObject::connect(add, &QPushButton::clicked, add, act(&PMSelectorViewController::addEmitterCell));
        b.place(add);
        auto* remove = new QPushButton(QObject::tr("−"), cell);
        remove->setObjectName(QStringLiteral("deleteEmitterCell"));
        remove->setFixedWidth(28);
        QObject::connect(remove, &QPushButton::clicked, remove, act(&PMSelectorViewController::deleteEmitterCell));
        b.place(remove);
        b.nextRow();
        // The selected cell's image: shown, and replaced by a dropped picture (one undo step).
        auto* image = new DragDropImageView(cell);
        image->setObjectName(QStringLiteral("selectedEmitterImage"));
        image->setFixedSize(52, 52);
        image->setToolTip(QObject::tr("Drop an image file here"));
        cell->setTag(image, 20);
        // A missing or invalid picture is shown as a null QImage, which empties the view instead
        // of leaving the image of the cell selected before.
        ControlBinding::of(image)->bind(InspectorBinders::kValue, self, pathTo("selectedEmitterImage"), {},
                                        [image](const ns::Value& v) {
                                            const std::shared_ptr<cg::Image> picture = v.toImage();
                                            image->setImage(picture && picture->isValid() ? picture->cgImage() : QImage());
                                        });
        // The handler reads the picture back from the view, so it relies on the view holding the
        // dropped image by the time the signal is sent. A null image is not written, so a drop
        // cannot replace the cell's picture with nothing.
        QObject::connect(image, &DragDropImageView::imageDropped, image, [image] {
            if (ControlBinding* binding = ControlBinding::find(image); binding && !image->image().isNull())
                binding->write(InspectorBinders::kValue, ns::Value(std::make_shared<cg::Image>(image->image())));
        });
        // The selected cell's own values, through the cell's wrapper (undo included). The
        // image, the colour and the alpha speed share one strip across the row.
        b.prefix = pathTo("selectedEmitterCell.");
        auto* strip = new QWidget(cell);
        auto* line = new QHBoxLayout(strip);
        line->setContentsMargins(0, 0, 0, 0);
        // The image was created on the cell but not placed in its grid. Adding it to the strip's
        // layout makes the strip its parent, so it moves and hides with the strip; its tag on the
        // cell stays as set.
        line->addWidget(image);
        line->addWidget(new QLabel(QObject::tr("Colour"), strip));
        auto* colour = new ZTGradientColorWell(strip);
        colour->setObjectName(QStringLiteral("emitterCellColor"));
        // This well does not come from the builder's well(), so the identifier, size and tag that
        // the builder would set are given by hand.
        colour->setIdentifier(id);
        colour->setFixedSize(52, 24);
        cell->setTag(colour, 10);
        InspectorBinders::bindColorWell(colour, InspectorBinders::kColor, self, b.prefix + QStringLiteral("color"));
        // As every well: what the panel picks for the active well is written, a click only
        // makes the well active.
        colour->setAction([colour](ZTColorSource& source, const QString&) {
            if (ControlBinding* binding = ControlBinding::find(colour); binding && colour->isActive())
                binding->write(InspectorBinders::kColor, ns::Value(source.color()));
        });
        cell->colorWell = colour;
        line->addWidget(colour);
        line->addWidget(new QLabel(QObject::tr("Alpha speed"), strip));
        auto* alphaSpeed = new PMStepTextField(strip);
        alphaSpeed->setObjectName(QStringLiteral("alphaSpeed"));
        alphaSpeed->setIncrement(0.1);
        alphaSpeed->setMinValue(-10);
        alphaSpeed->setMaxValue(10);
        alphaSpeed->setMinimumWidth(48);
        // Bound by hand with the same prefix as the builder's fields, giving
        // "selectedPathContainer.selectedEmitterCell.alphaSpeed". The prefix stays in force for
        // the remaining fields of this row.
        alphaSpeed->bindValue(self, b.prefix + QStringLiteral("alphaSpeed"));
        line->addWidget(alphaSpeed);
        line->addStretch(1);
        // Six columns are the width of the fullest rows below, which hold three pairs of label and
        // field. In the grid the strip counts as one widget, so its contents do not widen those
        // columns.
        b.place(strip, 6);
        b.nextRow();
        b.number(QObject::tr("Births/s"), "birthRate", 1, 0, 10000);
        b.number(QObject::tr("Lifetime"), "lifetime", 0.1, 0, 1000);
        b.number(QObject::tr("±"), "lifetimeRange", 0.1, 0, 1000);
        b.nextRow();
        // The velocity may be negative, but the spread beside it starts at 0. The other "±" fields
        // also have 0 as their lowest value.
        b.number(QObject::tr("Velocity"), "velocity", 1);
        b.number(QObject::tr("±"), "velocityRange", 1, 0);
        b.nextRow();
        // These angles are stored in radians and edited in degrees: a stored π/2 shows as 90, and
        // typing 180 stores π. The direction may be turned either way up to 360, while its spread
        // runs from 0 to 360.
        degrees(b, QObject::tr("Angle °"), "emissionLongitude", -360, 360);
        degrees(b, QObject::tr("±"), "emissionRange", 0, 360);
        b.nextRow();
        b.number(QObject::tr("Scale"), "scale", 0.05, 0, 100);
        b.number(QObject::tr("±"), "scaleRange", 0.05, 0, 100);
        b.number(QObject::tr("Speed"), "scaleSpeed", 0.05, -100, 100);
        b.nextRow();
        // The limit of 3600 degrees a second is ten full turns a second in either direction,
        // stored as about 62.8 radians.
        degrees(b, QObject::tr("Spin °/s"), "spin", -3600, 3600);
        degrees(b, QObject::tr("±"), "spinRange", 0, 3600);
        b.nextRow();
        b.number(QObject::tr("Red ±"), "redRange", 0.05, 0, 1);
        b.number(QObject::tr("Green ±"), "greenRange", 0.05, 0, 1);
        b.number(QObject::tr("Blue ±"), "blueRange", 0.05, 0, 1);
        b.nextRow();
        b.number(QObject::tr("Alpha ±"), "alphaRange", 0.05, 0, 1);
        b.stretch();
    } else if (id == QStringLiteral("effectSublayersCell")) {
        CellBuilder b(cell, self, 32);
        auto* rename = new QPushButton(QObject::tr("Rename Sublayers…"), cell);
        rename->setObjectName(QStringLiteral("renameSublayers"));
        QObject::connect(rename, &QPushButton::clicked, rename, act(&PMSelectorViewController::renameSublayers));
        cell->button1 = rename;
        b.place(rename, 2);
        b.stretch();
    } else if (id == QStringLiteral("invertMask")) {
        CellBuilder b(cell, self, 28);
        b.check(QObject::tr("Invert mask"), "invertMask");
        b.stretch();
    } else if (id == QStringLiteral("mask")) {
        CellBuilder b(cell, self, 28);
        b.check(QObject::tr("Resize mask path to frame"), "resizeMaskPathToFrame");
        b.stretch();
    } else if (id == QStringLiteral("viewCell")) {
        CellBuilder b(cell, self, 56);
        ZTGradientColorWell* background = b.well(QObject::tr("Background"), 10);
        // Uses the same two controller calls as the Colour well of the fill row, so both rows
        // change the fill by one route.
        background->setAction([weak](ZTColorSource& s, const QString&) {
            if (auto c = weak.lock()) {
                c->colorWellFillClicked();
                c->fillColorWellClicked(s);
            }
        });
        cell->colorWell = background;
        ZTGradientColorWell* border = b.well(QObject::tr("Border"), 11);
        border->setAction([weak](ZTColorSource& s, const QString&) {
            if (auto c = weak.lock()) {
                c->colorWellClicked();
                c->borderColorWellClicked(s);
            }
        });
        cell->toColorWell = border;
        b.nextRow();
        // The width and radius use the same keys and limits as the "border" and "radiusCell" rows,
        // so a change to one of these ranges should be made in both places.
        b.number(QObject::tr("Border"), "borderWidth", 1, 0);
        b.number(QObject::tr("Radius"), "cornerRadius", 1, 0);
    } else if (id == QStringLiteral("contentsCell")) {
        // Tall enough for the 64-point image well and the Gravity row below it.
        CellBuilder b(cell, self, 100);
        // The well shows the layer's picture; a file dropped on it names the picture in code.
        auto* image = new DragDropImageView(cell);
        image->setObjectName(QStringLiteral("contentsImage"));
        image->setFixedSize(64, 64);
        image->setToolTip(QObject::tr("Drop an image file here"));
        cell->setTag(image, 20);
        // This binding shows the layer's picture and writes nothing itself. As in the emitter row,
        // a missing or invalid picture empties the view, so the previous layer's picture does not
        // stay behind.
        ControlBinding::of(image)->bind(InspectorBinders::kValue, self, pathTo("contentsImage"), {},
                                        [image](const ns::Value& v) {
                                            const std::shared_ptr<cg::Image> picture = v.toImage();
                                            image->setImage(picture && picture->isValid() ? picture->cgImage() : QImage());
                                        });
        b.place(image);
        auto* name = new QLabel(cell);
        name->setObjectName(QStringLiteral("contentsImageName"));
        ControlBinding::of(name)->bind(InspectorBinders::kValue, self, pathTo("contentsImageName"), {},
                                       [name](const ns::Value& v) { name->setText(v.isNilOrNull() ? QString() : v.toString()); });
        cell->subText1 = name;
        b.place(name);
        b.nextRow();
        // Gravity is stored as the index in this list, from Centre at 0 through Bottom Right at 8
        // to Resize Aspect Fill at 11. Keep the order when changing titles.
        b.popup(QObject::tr("Gravity"), "contentsGravity",
                {QObject::tr("Centre"), QObject::tr("Top"), QObject::tr("Bottom"), QObject::tr("Left"), QObject::tr("Right"), QObject::tr("Top Left"), QObject::tr("Top Right"),
                 QObject::tr("Bottom Left"), QObject::tr("Bottom Right"), QObject::tr("Resize"), QObject::tr("Resize Aspect"), QObject::tr("Resize Aspect Fill")});
    } else if (id == QStringLiteral("filter")) {
        CellBuilder b(cell, self, 28);
        b.label(QObject::tr("Filter"));
        auto* filter = new QLabel(cell);
        ControlBinding::of(filter)->bind(InspectorBinders::kValue, self, pathTo("filterType"), {},
                                         [filter](const ns::Value& v) {
                                             // A type of 3 reads "Filter 3". Zero, a negative
                                             // number and a value that is not a number all read
                                             // "None".
                                             filter->setText(v.isNumber() && v.toInteger() > 0
                                                                 ? QObject::tr("Filter %1").arg(v.toInteger())
                                                                 : QObject::tr("None"));
                                         });
        b.place(filter);
        b.stretch();
    } else if (id == QStringLiteral("pathSetting") || id == QStringLiteral("popoverHelpCell")) {
        // A help button: what it explains opens beside it.
        const bool path = id == QStringLiteral("pathSetting");
        CellBuilder b(cell, self, 28);
        b.label(path ? QObject::tr("Animating a path") : QObject::tr("Several layers"));
        auto* help = new QToolButton(cell);
        help->setText(QStringLiteral("?"));
        help->setObjectName(path ? QStringLiteral("animateHelpButton") : QStringLiteral("popoverHelpButton"));
        help->setToolTip(QObject::tr("Help"));
        // The method is chosen while the cell is built, not at the click. Both must have the same
        // signature, since the conditional needs one pointer type for its two sides.
        QObject::connect(help, &QToolButton::clicked, help,
                         act(path ? &PMSelectorViewController::showAnimatePathHelp : &PMSelectorViewController::showPopoverHelp));
        cell->setTag(help, 10);
        b.place(help);
        b.stretch();
    } else {
        // Identifiers without controls of their own keep a blank row.
        cell->setFixedHeight(8);
    }
    return cell;
}
