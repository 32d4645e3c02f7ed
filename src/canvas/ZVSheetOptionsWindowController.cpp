// The layer sheets: building each sheet's controls, showing it window-modal over the sender
// window, and the three layouts (rename, grid, arrange along a path) with undo through the
// layers' own setters.
#include "canvas/ZVSheetOptionsWindowController.h"

#include "foundation/BezierPathGeometry.h"
#include "foundation/IdentifierSanitizer.h"
#include "foundation/WarningAlert.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMModelChecks.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/WheelGuard.h"
#include "platform/ui/WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLocale>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Kept in the user defaults, so the arrange choices outlast the sheet and need no member variables
// here.
const QString kUseRotationKey = QStringLiteral("useRotation");
const QString kInverseRotationKey = QStringLiteral("inverseRotation");
const QString kReversePathKey = QStringLiteral("reversePath");

bool sheetDefaultBool(const QString& key) { return ns::UserDefaults::standardUserDefaults()->boolForKey(key); }
void setSheetDefaultBool(const QString& key, bool v) { ns::UserDefaults::standardUserDefaults()->setBool(v, key); }

cg::Point sheetRectMid(cg::Rect r) { return {cg::rectGetMidX(r), cg::rectGetMidY(r)}; }

} // namespace

ZVSheetOptionsWindowController& ZVSheetOptionsWindowController::sharedController() {
    static ZVSheetOptionsWindowController controller;
    return controller;
}

ZVSheetOptionsWindowController::ZVSheetOptionsWindowController() = default;

ZVSheetOptionsWindowController::~ZVSheetOptionsWindowController() {
    if (sheet_)
        delete sheet_.data();
}

bool ZVSheetOptionsWindowController::useRotation() const { return sheetDefaultBool(kUseRotationKey); }
void ZVSheetOptionsWindowController::setUseRotation(bool v) { setSheetDefaultBool(kUseRotationKey, v); }
bool ZVSheetOptionsWindowController::inverseRotation() const { return sheetDefaultBool(kInverseRotationKey); }
void ZVSheetOptionsWindowController::setInverseRotation(bool v) { setSheetDefaultBool(kInverseRotationKey, v); }
bool ZVSheetOptionsWindowController::reversePath() const { return sheetDefaultBool(kReversePathKey); }
void ZVSheetOptionsWindowController::setReversePath(bool v) { setSheetDefaultBool(kReversePathKey, v); }

// ---- Showing and ending ----

void ZVSheetOptionsWindowController::beginWithSheetType(ZVSheetType type, const GroupList& targets,
                                                        QWidget* senderWindow) {
    // The canvas comes from the first target. Without one, renaming still works and a grid only
    // moves the given layers, while arranging and grid options do nothing.
    std::shared_ptr<PMPathView> canvas;
    if (!targets.empty())
        canvas = std::dynamic_pointer_cast<PMPathView>(targets.front()->pathViewModel());
    beginWithSheetType(type, canvas, targets, senderWindow);
}

void ZVSheetOptionsWindowController::beginWithSheetType(ZVSheetType type, const std::shared_ptr<PMPathView>& pathView,
                                                        const GroupList& targets, QWidget* senderWindow) {
    pathView_ = pathView;
    // cancel resets the type and the targets, so an open sheet is ended before the new ones are
    // stored.
    if (sheet_)
        cancel();
    sheetType_ = type;
    targetPathGroups_ = targets;
    lastSenderWindow_ = senderWindow;
    pathTitles_.clear();
    if (type == ZVSheetTypeArrangeLayers && pathView) {
        // The last chosen path stays selected while the canvas still has that name. With "Curve"
        // remembered and the names "Line" and "Oval", "Line" is taken; with no names the title
        // becomes empty.
        pathTitles_ = pathView->allShapeLayerIndexPathNames();
        if (std::find(pathTitles_.begin(), pathTitles_.end(), selectedTitle_) == pathTitles_.end())
            selectedTitle_ = pathTitles_.empty() ? QString() : pathTitles_.front();
    }
    // Starts from the canvas's present width, cut to its whole part: 12.5 is shown as 12.
    if (type == ZVSheetTypeGridOptions && pathView)
        gridSize_ = std::int64_t(pathView->gridBlockWidth());
    // Without a sender window no sheet opens, but the state is set and apply can be called
    // directly.
    if (senderWindow) {
        sheet_ = makeSheet(senderWindow);
        sheet_->setWindowModality(Qt::WindowModal);
        sheet_->open();
    }
}

void ZVSheetOptionsWindowController::cancel() {
    if (sheet_) {
        // The buttons' own signals lead here, so the dialog cannot be deleted at once while it is
        // still emitting; deleteLater waits for the event loop. The member is cleared first, so
        // sheet_ no longer points to a dialog on its way out.
        QDialog* sheet = sheet_.data();
        sheet_.clear();
        sheet->hide();
        sheet->deleteLater();
    }
    sheetType_ = ZVSheetTypeNone;
    targetPathGroups_.clear();
}

// Runs the layout chosen by beginWithSheetType, then ends the sheet through cancel, also when the
// layout returned early without changing anything. cancel empties the targets, so the layouts must
// run first.
void ZVSheetOptionsWindowController::apply() {
    switch (sheetType_) {
    case ZVSheetTypeRenameSublayers: handleRenameSublayers(prefixText_); break;
    case ZVSheetTypeMakeGrid: handleMakeGrid(); break;
    case ZVSheetTypeArrangeLayers: handleArrangeLayersAtPath(); break;
    case ZVSheetTypeGridOptions:
        if (std::shared_ptr<PMPathView> canvas = pathView_.lock())
            canvas->setGridBlockWidth(double(gridSize_));
        break;
    default: break;
    }
    cancel();
}

// ---- Number fields ----

void ZVSheetOptionsWindowController::setNilValueForKey(const QString&) {
    // The field was emptied: the property keeps its present value.
}

void ZVSheetOptionsWindowController::setNumberFieldText(const QString& key, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        setNilValueForKey(key);
        return;
    }
    bool ok = false;
    const double v = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return;
    // A count beyond the integers a count field holds is refused like text that is no number
    // (converting it would be undefined).
    const bool count = key == QStringLiteral("gridSize") || key == QStringLiteral("rowCount") ||
                       key == QStringLiteral("colCount");
    // The bound is 2^31: 2147483647 passes and 2147483648 does not. Fractions are cut by the casts
    // below, so 3.9 becomes 3.
    if (count && !(std::fabs(v) < 2147483648.0))
        return;
    if (key == QStringLiteral("gridSize"))
        setGridSize(std::int64_t(v));
    else if (key == QStringLiteral("rowCount"))
        setRowCount(std::int64_t(v));
    else if (key == QStringLiteral("colCount"))
        setColCount(std::int64_t(v));
    else if (key == QStringLiteral("rowMargin"))
        setRowMargin(v);
    else if (key == QStringLiteral("colMargin"))
        setColMargin(v);
    else if (key == QStringLiteral("xOutset"))
        setXOutset(v);
    else if (key == QStringLiteral("yOutset"))
        setYOutset(v);
}

// ---- Layouts ----

void ZVSheetOptionsWindowController::handleRenameSublayers(const QString& prefix) {
    for (const auto& layer : targetPathGroups_) {
        auto scene = std::dynamic_pointer_cast<ZVPathGroup>(layer);
        if (!scene || scene->layerType() != ZVLayerKind(6))
            continue;
        const auto children = layer->children();
        // Numbers start again at 1 for each target: the prefix "btn" gives "btn1", "btn2" and so
        // on before sanitizing.
        for (std::size_t i = 0; i < children.size(); ++i)
            children[i]->setName(sanitizedIdentifier(prefix + QString::number(i + 1), QStringLiteral("layer")));
    }
}

QString ZVSheetOptionsWindowController::gridTooLargeMessage(std::int64_t rows, std::int64_t columns) {
    return QStringLiteral("A grid of %1 rows and %2 columns holds more layers than a document can hold (%3): no "
                          "layer was copied or moved.")
        .arg(rows)
        .arg(columns)
        .arg(ns::KeyedUnarchiver::kMaxObjects);
}

void ZVSheetOptionsWindowController::handleMakeGrid() {
    GroupList layers = targetPathGroups_;
    std::shared_ptr<PMPathView> canvas = pathView_.lock();
    if (layers.empty())
        return;
    // Counts below 1 are treated as 1. Counts taken from the fields are under 2^31, so their
    // product is under 2^62 and fits in 64 bits.
    const std::int64_t C = std::max<std::int64_t>(1, colCount_), R = std::max<std::int64_t>(1, rowCount_);
    // Every layer is at least one object of the document's archive, so a grid with more cells
    // than an archive may hold could never be saved and opened again (and copying that many
    // layers would exhaust memory first): it is refused before anything is copied.
    if (R * C > std::int64_t(ns::KeyedUnarchiver::kMaxObjects)) {
        showWarningText(gridTooLargeMessage(R, C));
        return;
    }
    // The first layer's origin is the corner from which the cells are laid out; without a finite
    // one no layer is copied or moved.
    const cg::Point O = layers.front()->presentationFrame().origin;
    if (!pmIsFinite(O))
        return;
    // Too few layers are made up with copies of the last one: 2 rows by 3 columns with 2 layers
    // need 4 more. Surplus layers are kept and run on into further rows.
    if (canvas && R * C > std::int64_t(layers.size())) {
        const std::size_t missing = std::size_t(R * C) - layers.size();
        GroupList copies;
        std::vector<std::shared_ptr<PMPathContainer>> moved;
        for (std::size_t k = 0; k < missing; ++k)
            if (auto copy = std::dynamic_pointer_cast<PMPathGroup>(layers.back()->copy())) {
                copies.push_back(copy);
                moved.push_back(copy);
            }
        // This shift does not affect where a layer ends up once it is centred in its cell below,
        // as its bounds are measured again there.
        PMPathContainer::translatePathContainers(moved, {1.0, 1.0});
        canvas->setupInitialStateForPathContainers(copies);
        canvas->setupNumberedNameOfPathContainers(copies);
        canvas->addPathContainerss(copies);
        layers.insert(layers.end(), copies.begin(), copies.end());
        canvas->selectPathContainers(layers);
    }
    // The cells share one size, the greatest width and the greatest height plus the margins.
    // Layers of 40 by 20 and 30 by 50 with a column margin of 10 and a row margin of 5 give cells
    // of 50 by 55.
    double W = 0, H = 0;
    for (const auto& layer : layers) {
        const cg::Rect f = layer->presentationFrame();
        if (pmIsFinite(f)) {
            W = std::max(W, f.size.width);
            H = std::max(H, f.size.height);
        }
    }
    W += colMargin_;
    H += rowMargin_;
    for (std::size_t k = 0; k < layers.size(); ++k) {
        // Cells fill row by row. With three columns layer 4, counted from 0, falls in column 1 and
        // row 1; with cells of 50 by 55 and the origin at (0, 0) its centre is (75, 82.5).
        const double column = double(std::int64_t(k) % C), row = double(std::int64_t(k) / C);
        const cg::Point cellMid{O.x + W * column + W / 2, O.y + H * row + H / 2};
        const cg::Point mid = sheetRectMid(layers[k]->bezierPathBounds());
        if (!pmIsFinite(mid) || !pmIsFinite(cellMid))
            continue;
        // Moved by the distance between the two centres, since the layer's position need not be
        // the middle of its path's bounds.
        layers[k]->setXPos(layers[k]->xPos() + (cellMid.x - mid.x));
        layers[k]->setYPos(layers[k]->yPos() + (cellMid.y - mid.y));
    }
    // Includes the copies, so laying out the same grid again on these targets would not copy a
    // second time.
    targetPathGroups_ = layers;
    if (canvas)
        canvas->setNeedsDisplay(true);
}

void ZVSheetOptionsWindowController::handleArrangeLayersAtPath() {
    std::shared_ptr<PMPathView> canvas = pathView_.lock();
    if (!canvas || targetPathGroups_.empty())
        return;
    std::shared_ptr<PMPathGroup> pathLayer = canvas->pathGroupNamed(selectedTitle_);
    if (!pathLayer)
        return;
    cg::BezierPath path = pathLayer->bezierPath();
    if (reversePath())
        path = path.bezierPathByReversingPath();
    const double length = BezierPathGeometry::length(path);
    // Written as a negated test so that a NaN length is refused too, along with a path of no
    // length.
    if (!(length > 0) || !std::isfinite(length))
        return;
    // Dividing by the number of layers, not by one less, leaves the last one a step short of the
    // end: three layers on a path of length 300 stand at 0, 100 and 200. On a closed path the
    // first and last therefore do not share a point.
    const double step = length / double(targetPathGroups_.size());
    const bool rotate = useRotation(), inverse = inverseRotation();
    for (std::size_t i = 0; i < targetPathGroups_.size(); ++i) {
        const auto& layer = targetPathGroups_[i];
        double slope = 0;
        const cg::Point p = BezierPathGeometry::pointOnPathAtLength(path, step * double(i), &slope);
        // The layer's height is taken off y: for a point (50, 80) and a height of 20 the position
        // is (50, 60).
        const cg::Point position{p.x, p.y - layer->height()};
        if (!pmIsFinite(position))
            continue;
        layer->setPositionInGlobalFrameWithUndoStack(position);
        // The slope is taken as an angle in radians: π/2 gives 90 degrees, or 270 when inverted. A
        // slope that is not finite leaves the rotation alone.
        if (rotate && std::isfinite(slope))
            layer->setRotation(slope * 180.0 / M_PI + (inverse ? 180.0 : 0.0));
    }
    // The shared parent's bounds are updated after the loop, when the layers have their final
    // places.
    const std::shared_ptr<PMPathGroup> parent = targetPathGroups_.front()->parent();
    if (parent && std::all_of(targetPathGroups_.begin(), targetPathGroups_.end(),
                              [&](const auto& l) { return l->parent() == parent; }))
        parent->updateParentGroupBounds();
    canvas->setNeedsDisplay(true);
}

// ---- The sheets' controls ----

QDialog* ZVSheetOptionsWindowController::makeSheet(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    ui::attachAsSheet(dialog, parent);
    ui::guardWheel(dialog);
    auto* layout = new QVBoxLayout(dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto numberField = [&](const QString& label, const QString& key, double value, bool integer) {
        auto* field = new QLineEdit(QString::number(value), dialog);
        field->setObjectName(key);
        QValidator* validator = integer ? static_cast<QValidator*>(new QIntValidator(1, 100000, field))
                                        : new QDoubleValidator(field);
        // The field is written and read with a decimal point (as every number field is), so
        // its validator does not follow the user's language, which may write a comma.
        validator->setLocale(QLocale::c());
        field->setValidator(validator);
        // The field and key are captured by value because the connection outlives this function.
        QObject::connect(field, &QLineEdit::editingFinished, dialog,
                         [this, field, key] { setNumberFieldText(key, field->text()); });
        form->addRow(label, field);
        return field;
    };
    auto check = [&](const QString& label, bool value, std::function<void(bool)> setter) {
        auto* box = new QCheckBox(label, dialog);
        box->setChecked(value);
        QObject::connect(box, &QCheckBox::toggled, dialog, [setter](bool on) { setter(on); });
        form->addRow(box);
    };
    std::vector<std::pair<QLineEdit*, QString>> fields;
    switch (sheetType_) {
    case ZVSheetTypeRenameSublayers: {
        dialog->setWindowTitle(QStringLiteral("Rename Sublayers"));
        auto* prefix = new QLineEdit(prefixText_, dialog);
        prefix->setObjectName(QStringLiteral("mainTextField"));
        // Stored at every change of the text, so the prefix needs no entry in fields.
        QObject::connect(prefix, &QLineEdit::textChanged, dialog, [this](const QString& t) { prefixText_ = t; });
        form->addRow(QStringLiteral("Prefix:"), prefix);
        break;
    }
    case ZVSheetTypeMakeGrid:
        dialog->setWindowTitle(QStringLiteral("Make Grid"));
        fields.emplace_back(numberField(QStringLiteral("Rows:"), QStringLiteral("rowCount"), double(rowCount_), true),
                            QStringLiteral("rowCount"));
        fields.emplace_back(numberField(QStringLiteral("Columns:"), QStringLiteral("colCount"), double(colCount_), true),
                            QStringLiteral("colCount"));
        fields.emplace_back(numberField(QStringLiteral("Row margin:"), QStringLiteral("rowMargin"), rowMargin_, false),
                            QStringLiteral("rowMargin"));
        fields.emplace_back(numberField(QStringLiteral("Column margin:"), QStringLiteral("colMargin"), colMargin_, false),
                            QStringLiteral("colMargin"));
        check(QStringLiteral("Use margin-based selection frame"), useMarginBasedSelectionFrame_,
              [this](bool on) { useMarginBasedSelectionFrame_ = on; });
        check(QStringLiteral("Boxed to highest size"), boxedToHighestSize_, [this](bool on) { boxedToHighestSize_ = on; });
        break;
    case ZVSheetTypeArrangeLayers: {
        dialog->setWindowTitle(QStringLiteral("Arrange Layers on Path"));
        auto* popup = new QComboBox(dialog);
        popup->setObjectName(QStringLiteral("titlePopupButton"));
        for (const QString& t : pathTitles_)
            popup->addItem(t);
        popup->setCurrentText(selectedTitle_);
        // Connected only after the list is filled: adding the first item to an empty combo box
        // makes it current, and the signal would overwrite selectedTitle_ with that title.
        QObject::connect(popup, &QComboBox::currentTextChanged, dialog, [this](const QString& t) { selectedTitle_ = t; });
        form->addRow(QStringLiteral("Path:"), popup);
        check(QStringLiteral("Rotate along the path"), useRotation(), [this](bool on) { setUseRotation(on); });
        check(QStringLiteral("Inverse rotation"), inverseRotation(), [this](bool on) { setInverseRotation(on); });
        check(QStringLiteral("Reverse path"), reversePath(), [this](bool on) { setReversePath(on); });
        break;
    }
    case ZVSheetTypeGridOptions:
        dialog->setWindowTitle(QStringLiteral("Grid Options"));
        fields.emplace_back(numberField(QStringLiteral("Grid size:"), QStringLiteral("gridSize"), double(gridSize_), true),
                            QStringLiteral("gridSize"));
        break;
    default: break;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    // fields is copied into the handler, as the local vector is gone when OK is clicked. apply
    // ends in cancel, whose deleteLater keeps the dialog and its fields alive until this handler
    // returns.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [this, fields] {
        // A field still being edited counts too.
        for (const auto& [field, key] : fields)
            setNumberFieldText(key, field->text());
        apply();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, [this] { cancel(); });
    return dialog;
}
