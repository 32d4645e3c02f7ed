/*
 * Presents a form for a canvas's size and colour and keeps its popup, orientation buttons, text
 * fields and default checkbox in agreement. A choice in the popup or the orientation buttons
 * passes through updateSize(), which fills the fields and sets the canvas size; typed numbers go
 * the other way, first selecting the matching name and then setting the size. setCanvasSize()
 * announces the property and calls the size handler, while showCanvasSize() takes in a size from
 * outside without calling it. The state can be written to a dictionary and restored from it, and
 * the default size lives in the user defaults.
 */
#include "inspector/ZVCanvasOptionView.h"

#include "inspector/PMStepTextField.h"
#include "inspector/ZTGradientColorWell.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/UserDefaults.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

#include <cmath>

// Both properties are marked manual because their setters announce the change themselves through
// announceChange().
NS_DEFINE_CLASS(ZVCanvasOptionView, ns::Object) {
    using V = ZVCanvasOptionView;
    cls.abstract();
    cls.boxed(
        "canvasSize", ns::ValueKind::Size, [](const V& v) { return ns::Value(v.canvasSize()); },
        [](V& v, const ns::Value& value) { v.setCanvasSize(value.toSize()); }).manual();
    cls.boxed(
        "canvasColor", ns::ValueKind::Color, [](const V& v) { return ns::Value(v.canvasColor()); },
        [](V& v, const ns::Value& value) { v.setCanvasColor(value.toColor()); }).manual();
}

namespace {

// These keys serve both the preset rows and the dictionary that saves the current choice, so a
// preset row can be copied into a saved choice as it is.
const QString kName = QStringLiteral("name");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kOrientation = QStringLiteral("orientation");

// A missing key gives an empty value instead of an error, which the kind checks in usablePresets()
// then refuse.
ns::Value entry(const ns::Dictionary& d, const QString& key) {
    auto it = d.find(key);
    return it == d.end() ? ns::Value() : it->second;
}

// Tested as float, the precision in which updateSize() later reads the side. Zero, negative,
// infinite and NaN sides are refused.
bool usableSide(const ns::Value& v) {
    if (!v.isNumber())
        return false;
    const float side = v.toFloat();
    return std::isfinite(side) && side > 0;
}

// The platform number's text of a single-precision value: "375", "667.5".
QString numberText(double v) { return QString::number(v, 'g', 7); }

bool usableSize(cg::Size s) {
    return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0;
}

} // namespace

// Presets handed in replace the bundled list even when they are an empty array. The list is
// filtered before the names are taken from it, and the view is built before setNameList() and
// setCanvasColor(), which fill its popup and colour well.
ZVCanvasOptionView::ZVCanvasOptionView(std::optional<ns::Array> presets) {
    deviceSizes_ = usablePresets(presets ? ns::Value(*presets)
                                         : ns::Bundle::mainBundle().propertyListForResource(kCanvasSizesResource));
    buildView();
    QStringList names;
    for (const ns::Value& preset : deviceSizes_)
        names << entry(preset.toDictionary(), kName).toString();
    setNameList(names);
    setCanvasColor(cg::Color::whiteColor());
}

// A view placed in a window belongs to its parent widget, which deletes it; only a view that was
// never given a parent, or lost it, is deleted here.
ZVCanvasOptionView::~ZVCanvasOptionView() {
    if (view_ && !view_->parent())
        delete view_.data();
}

// Unfit rows are skipped one by one and the rest keep their order, so later code can read name,
// width and height without checking them again. A list that is not an array gives no presets.
ns::Array ZVCanvasOptionView::usablePresets(const ns::Value& list) {
    ns::Array out;
    if (list.kind() != ns::ValueKind::Array)
        return out;
    for (const ns::Value& row : list.toArray()) {
        if (row.kind() != ns::ValueKind::Dictionary)
            continue;
        const ns::Dictionary& d = row.toDictionary();
        const ns::Value name = entry(d, kName);
        if (name.kind() != ns::ValueKind::String || name.toString().isEmpty() || !usableSide(entry(d, kWidth)) ||
            !usableSide(entry(d, kHeight)))
            continue;
        out.push_back(row);
    }
    return out;
}

void ZVCanvasOptionView::buildView() {
    view_ = new QWidget;
    view_->setObjectName(QStringLiteral("canvasOptionView"));
    auto* grid = new QGridLayout(view_);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(6);

    namePopup_ = new QComboBox(view_);
    namePopup_->setObjectName(QStringLiteral("namePopup"));
    grid->addWidget(new QLabel(QObject::tr("Size"), view_), 0, 0);
    grid->addWidget(namePopup_, 0, 1, 1, 3);
    // activated() comes from the user's choice and not from setCurrentIndex(), so selecting a name
    // in code does not run popupClicked().
    QObject::connect(namePopup_, qOverload<int>(&QComboBox::activated), view_, [this](int) { popupClicked(); });

    typeSegmentedView_ = new QWidget(view_);
    typeSegmentedView_->setObjectName(QStringLiteral("typeSegmented"));
    auto* segments = new QHBoxLayout(typeSegmentedView_);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    typeSegmented_ = new QButtonGroup(typeSegmentedView_);
    typeSegmented_->setExclusive(true);
    const QString titles[] = {QObject::tr("Portrait"), QObject::tr("Landscape")};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton(typeSegmentedView_);
        b->setText(titles[i]);
        b->setCheckable(true);
        b->setObjectName(i == 0 ? QStringLiteral("portrait") : QStringLiteral("landscape"));
        // The button ids double as the stored orientation: 0 is portrait, 1 is landscape.
        typeSegmented_->addButton(b, i);
        segments->addWidget(b);
    }
    typeSegmented_->button(0)->setChecked(true);
    // idClicked() is not emitted by setChecked(), so setSelectedSegment() can restore the
    // orientation without recomputing the size.
    QObject::connect(typeSegmented_, &QButtonGroup::idClicked, view_, [this](int) { typeSegmentClicked(); });
    grid->addWidget(new QLabel(QObject::tr("Orientation"), view_), 1, 0);
    grid->addWidget(typeSegmentedView_, 1, 1, 1, 3);

    auto field = [this](const QString& name) {
        auto* f = new PMStepTextField(view_);
        f->setObjectName(name);
        f->setMinValue(1);
        f->setMaxValue(100000);
        f->setMinimumWidth(64);
        // A typed size selects its preset (or "Custom") and becomes the canvas size.
        QObject::connect(f, &QLineEdit::editingFinished, view_, [this] {
            // The name is selected before the size is set, so whoever is told of the new canvas
            // size already finds the matching popup entry.
            sizeEdited();
            // The size is checked again because text that does not parse reads as 0; such an entry
            // leaves the canvas size alone.
            const cg::Size typed = typedSize();
            if (usableSize(typed))
                setCanvasSize(typed);
        });
        return f;
    };
    widthTextField_ = field(QStringLiteral("widthTextField"));
    heightTextField_ = field(QStringLiteral("heightTextField"));
    grid->addWidget(new QLabel(QObject::tr("Width"), view_), 2, 0);
    grid->addWidget(widthTextField_, 2, 1);
    grid->addWidget(new QLabel(QObject::tr("Height"), view_), 2, 2);
    grid->addWidget(heightTextField_, 2, 3);

    defaultCheckbox_ = new QCheckBox(QObject::tr("Use as default size"), view_);
    defaultCheckbox_->setObjectName(QStringLiteral("defaultCheckbox"));
    QObject::connect(defaultCheckbox_, &QCheckBox::clicked, view_, [this](bool) { defaultCheckboxClicked(); });
    grid->addWidget(defaultCheckbox_, 3, 1, 1, 3);

    colorWell_ = new ZTGradientColorWell(view_);
    colorWell_->setObjectName(QStringLiteral("colorWell"));
    colorWell_->setMinimumSize(44, 22);
    colorWell_->setAction([this](ZTColorSource& sender, const QString&) { colorClicked(sender.color()); });
    grid->addWidget(new QLabel(QObject::tr("Colour"), view_), 4, 0);
    grid->addWidget(colorWell_, 4, 1);
    grid->setRowStretch(5, 1);
}

// ---- Names ----

void ZVCanvasOptionView::setNameList(const QStringList& names) {
    // An empty list leaves the popup as it was, without the two fixed titles. A view made without
    // usable presets therefore starts with an empty popup, a case currentSizeDict() allows for.
    if (names.isEmpty())
        return;
    nameList_ = names;
    nameList_ << kDefaultTitle << kCustomTitle;
    QSignalBlocker block(namePopup_);
    namePopup_->clear();
    namePopup_->addItems(nameList_);
}

// checkedId() is -1 when no button is checked; that counts as portrait.
int ZVCanvasOptionView::selectedSegment() const { return std::max(0, typeSegmented_->checkedId()); }

// Any number other than 1 selects portrait, so a stray stored orientation cannot ask for a button
// that does not exist.
void ZVCanvasOptionView::setSelectedSegment(int segment) {
    if (QAbstractButton* b = typeSegmented_->button(segment == 1 ? 1 : 0))
        b->setChecked(true);
}

// The first preset wins when names repeat. Null tells the callers that the title is the default,
// the custom one or unknown.
const ns::Dictionary* ZVCanvasOptionView::presetNamed(const QString& title) const {
    for (const ns::Value& preset : deviceSizes_)
        if (entry(preset.toDictionary(), kName).toString() == title)
            return &preset.toDictionary();
    return nullptr;
}

// ---- Colour ----

void ZVCanvasOptionView::setCanvasColor(const cg::Color& color) {
    auto announce = announceChange(QStringLiteral("canvasColor"));
    canvasColor_ = color;
    if (colorWell_)
        colorWell_->setColor(color);
}

void ZVCanvasOptionView::colorClicked(const cg::Color& picked) { setCanvasColor(picked); }

// ---- Sizes ----

cg::Size ZVCanvasOptionView::defaultSize() {
    // 0 by 0 marks a default that has not been read yet; later calls return the cached size
    // without asking the user defaults.
    if (defaultSize_.width == 0 && defaultSize_.height == 0) {
        cg::Size stored = ns::UserDefaults::standardUserDefaults()->sizeForKey(kDefaultSizeKey);
        // Missing, unreadable, zero, negative or non-finite: the default of new documents.
        if (!usableSize(stored))
            stored = {100, 100};
        // Goes through the setter, so the fallback of 100 by 100 is also written to the user
        // defaults: a mere read can store a value.
        setDefaultSize(stored);
    }
    return defaultSize_;
}

void ZVCanvasOptionView::setDefaultSize(cg::Size size) {
    defaultSize_ = size;
    ns::UserDefaults::standardUserDefaults()->setSize(size, kDefaultSizeKey);
}

void ZVCanvasOptionView::setCanvasSize(cg::Size size) {
    // Compared before the assignment below, which would make the two equal.
    const bool changed = size != canvasSize_;
    {
        // The block ends the announcement before the handler runs, so observers have been told by
        // then. The announcement is made even for an equal size, the handler is called for a real
        // change.
        auto announce = announceChange(QStringLiteral("canvasSize"));
        canvasSize_ = size;
    }
    if (changed && sizeHandler_)
        sizeHandler_(size);
}

// Text that is no number reads as 0, which usableSize() refuses; callers that store the result
// have to make that check.
cg::Size ZVCanvasOptionView::typedSize() const {
    return {double(widthTextField_->text().toFloat()), double(heightTextField_->text().toFloat())};
}

// setText() does not emit editingFinished, so filling the fields does not come back as a typed
// size.
void ZVCanvasOptionView::showSize(cg::Size size) {
    widthTextField_->setText(numberText(size.width));
    heightTextField_->setText(numberText(size.height));
}

// ---- Actions ----

void ZVCanvasOptionView::popupClicked() {
    updateSize();
    checkAndHandleDefaultCheckbox();
}

void ZVCanvasOptionView::typeSegmentClicked() {
    updateSize();
    checkAndHandleDefaultCheckbox();
}

void ZVCanvasOptionView::updateSize() {
    const QString title = namePopup_->currentText();
    cg::Size size;
    if (const ns::Dictionary* preset = presetNamed(title)) {
        const double w = entry(*preset, kWidth).toFloat();
        const double h = entry(*preset, kHeight).toFloat();
        // Presets are listed in portrait: 375 by 667 stays so for segment 0 and becomes 667 by 375
        // for segment 1.
        size = selectedSegment() == 0 ? cg::Size{w, h} : cg::Size{h, w};
        typeSegmentedView_->setEnabled(true);
    } else {
        // Orientation applies to presets alone, so the buttons are disabled for the other titles.
        // Those take the default size or, for "Custom", a starting size of 500 by 500.
        typeSegmentedView_->setEnabled(false);
        size = title.startsWith(kDefaultTitle) ? defaultSize() : cg::Size{500, 500};
    }
    showSize(size);
    setCanvasSize(size);
}

// An unknown name returns false and changes nothing. A known one also sets the canvas size through
// updateSize(), called directly because a selection made in code does not trigger the popup's
// handler.
bool ZVCanvasOptionView::setName(const QString& name) {
    const int index = namePopup_->findText(name, Qt::MatchExactly);
    if (index < 0)
        return false;
    {
        QSignalBlocker block(namePopup_);
        namePopup_->setCurrentIndex(index);
    }
    updateSize();
    return true;
}

// Selects the name that fits the typed numbers and leaves the canvas size to the caller.
void ZVCanvasOptionView::sizeEdited() {
    const float w = widthTextField_->text().toFloat();
    const float h = heightTextField_->text().toFloat();
    QString name = kCustomTitle;
    for (const ns::Value& preset : deviceSizes_) {
        const ns::Dictionary& d = preset.toDictionary();
        // Both sides are narrowed to float before comparing: a preset side of 375.1 held as a
        // double would not equal the same text parsed as a float.
        if (entry(d, kWidth).toFloat() == w && entry(d, kHeight).toFloat() == h) {
            name = entry(d, kName).toString();
            if (name.isEmpty())
                name = kCustomTitle;
            break;
        }
    }
    typeSegmentedView_->setEnabled(!name.startsWith(kCustomTitle) && !name.startsWith(kDefaultTitle));
    {
        QSignalBlocker block(namePopup_);
        const int index = namePopup_->findText(name, Qt::MatchExactly);
        if (index >= 0)
            namePopup_->setCurrentIndex(index);
    }
    checkAndHandleDefaultCheckbox();
}

void ZVCanvasOptionView::defaultCheckboxClicked() {
    const cg::Size typed = typedSize();
    // An unusable entry must not reach the user defaults, so the earlier default stays.
    if (usableSize(typed))
        setDefaultSize(typed);
}

// The checkbox reports whether the fields show the default size. setChecked() does not emit
// clicked(), so updating it here does not store a new default.
void ZVCanvasOptionView::checkAndHandleDefaultCheckbox() {
    const cg::Size d = defaultSize();
    const cg::Size typed = typedSize();
    defaultCheckbox_->setChecked(float(d.width) == float(typed.width) && float(d.height) == float(typed.height));
}

// Without a description nothing but the checkbox is brought up to date; name, size and orientation
// stay.
void ZVCanvasOptionView::setCurrentSizeDict(const std::optional<ns::Dictionary>& description) {
    if (!description || description->empty()) {
        checkAndHandleDefaultCheckbox();
        return;
    }
    const ns::Dictionary& d = *description;
    const QString name = entry(d, kName).toString();
    // The orientation first, so that a preset's size is the one of the restored orientation.
    setSelectedSegment(int(entry(d, kOrientation).toInteger()));
    setName(name);
    // For these titles setName() has just put in the current default or 500 by 500, so the
    // recorded sides have to follow it and replace that size. With unusable sides the size from
    // setName() remains.
    if (name == kCustomTitle || name.startsWith(kDefaultTitle)) {
        const cg::Size size{entry(d, kWidth).toDouble(), entry(d, kHeight).toDouble()};
        if (usableSize(size)) {
            showSize(size);
            setCanvasSize(size);
        }
    }
    checkAndHandleDefaultCheckbox();
}

// Follows a size changed elsewhere. A size equal to the present one in float precision returns at
// once, which also keeps the popup's current title.
void ZVCanvasOptionView::showCanvasSize(cg::Size size) {
    if (!usableSize(size) || (float(size.width) == float(canvasSize_.width) && float(size.height) == float(canvasSize_.height)))
        return;
    const float w = float(size.width), h = float(size.height);
    QString name;
    int segment = 0;
    for (const ns::Value& preset : deviceSizes_) {
        const ns::Dictionary& d = preset.toDictionary();
        const float pw = entry(d, kWidth).toFloat(), ph = entry(d, kHeight).toFloat();
        if (pw == w && ph == h) {
            name = entry(d, kName).toString();
            break;
        }
        // The turned match makes a canvas of 667 by 375 show the preset 375 by 667 in landscape. A
        // square size is caught by the test above and stays portrait.
        if (pw == h && ph == w) {
            name = entry(d, kName).toString();
            segment = 1;
            break;
        }
    }
    const cg::Size d = defaultSize();
    // The default title is kept only if it is already selected and the size still equals the
    // default; otherwise a size without a preset shows as "Custom".
    if (name.isEmpty())
        name = namePopup_->currentText().startsWith(kDefaultTitle) && float(d.width) == w && float(d.height) == h
                   ? namePopup_->currentText()
                   : kCustomTitle;
    const bool preset = presetNamed(name) != nullptr;
    if (preset)
        setSelectedSegment(segment);
    {
        QSignalBlocker block(namePopup_);
        const int index = namePopup_->findText(name, Qt::MatchExactly);
        if (index >= 0)
            namePopup_->setCurrentIndex(index);
    }
    typeSegmentedView_->setEnabled(preset);
    showSize(size);
    {
        // Assigns the field directly instead of calling setCanvasSize(): observers hear of the
        // change, but the size handler does not, as the size did not originate in this form.
        auto announce = announceChange(QStringLiteral("canvasSize"));
        canvasSize_ = size;
    }
    checkAndHandleDefaultCheckbox();
}

ns::Dictionary ZVCanvasOptionView::currentSizeDict() const {
    const QString title = namePopup_->currentText();
    const int segment = selectedSegment();
    if (const ns::Dictionary* preset = presetNamed(title)) {
        // The sides stay in the preset's own order and the orientation is added beside them: 375
        // by 667 with orientation 1 is turned to 667 by 375 when setCurrentSizeDict() restores it
        // through updateSize().
        ns::Dictionary d = *preset;
        d[kOrientation] = ns::Value(segment);
        return d;
    }
    // Nothing selected (no presets and no names) describes what is shown, as "Custom".
    const bool custom = title.isEmpty() || title == kCustomTitle;
    cg::Size size = canvasSize_;
    if (!custom && segment == 1)
        std::swap(size.width, size.height);
    return {{kName, ns::Value(title.isEmpty() ? kCustomTitle : title)},
            {kWidth, ns::Value(size.width)},
            {kHeight, ns::Value(size.height)},
            {kOrientation, ns::Value(segment)}};
}
