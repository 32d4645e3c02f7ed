/*
 * Runs the export panel: a column of rows where the user sets the export frame, its margins and
 * the output, and from which images, an animated GIF or code are exported. The canvas holds the
 * frame and the layers to export; setters send edits to it, and its change notifications come back
 * through followCanvasFrame, which copies the frame into the members that refreshFields shows.
 * setExportType decides which rows appear; rows are built on first use and then kept. The picture
 * exports check the canvas, ask for a folder and hand the work to the image, capture and GIF
 * helpers.
 */
#include "shell/PMExportViewController.h"

#include "canvas/KMPathView.h"
#include "codeemit/ui/PMExportCodeWindowController.h"
#include "codegen/ZVCodeGenerator.h"
#include "document/ZVGifExporter.h"
#include "document/ZVImageExport.h"
#include "document/ZVVideoCapture.h"
#include "shell/ZVExportFileWriting.h"
#include "foundation/ColorHexString.h"
#include "foundation/PMGlobalHelper.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/FilePanel.h"
#include "platform/ui/WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The output row's colour well: shows its colour, takes the shared colour panel when clicked.
class ExportColorWell : public QPushButton, public ui::ColorPanelClient {
public:
    explicit ExportColorWell(QWidget* parent) : QPushButton(parent) {
        // The tag is how setBackgroundColor finds the well again within its row.
        setProperty("tag", PMExportViewController::kColorWellTag);
        setObjectName(QStringLiteral("backgroundColorWell"));
        setFixedSize(44, 22);
        connect(this, &QPushButton::clicked, this, [this] {
            ui::ColorPanel& panel = ui::ColorPanel::shared();
            panel.setColor(color_.value_or(cg::Color::whiteColor()));
            panel.activate(this, true);
            // Asked for before orderFront because the position is applied as the panel's window
            // shows; a panel that is already up stays where it is.
            ui::openBeside(panel.window(), this, ui::Edge::MinX);
            panel.orderFront();
        });
        showColor();
    }
    ~ExportColorWell() override {
        // The panel must not keep a destroyed well as its client; without a shared panel there is
        // nothing to leave.
        if (ui::ColorPanel::sharedColorPanelExists())
            ui::ColorPanel::shared().deactivate(this);
    }
    const std::optional<cg::Color>& color() const { return color_; }
    // Changes the well without calling onPick, so the controller can set it from its own colour
    // and get no callback; only a pick in the panel reports back.
    void setColor(const std::optional<cg::Color>& color) {
        color_ = color;
        showColor();
    }
    std::function<void(const cg::Color&)> onPick;
    void colorPanelDidPickColor(const cg::Color& color) override {
        setColor(color);
        if (onPick)
            onPick(color);
    }

private:
    void showColor() {
        const QColor shown = color_ ? color_->toQColor() : QColor(Qt::white);
        setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #8A8A8A; }")
                          .arg(shown.name(QColor::HexArgb)));
    }
    std::optional<cg::Color> color_;
};

QString numberText(double v) {
    if (!std::isfinite(v))
        return QString();
    QString text = QString::number(v, 'f', 2);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// ---- Start ----

PMExportViewController::PMExportViewController(const ZVPanelContext& context)
    : window_(context.window), context_(std::make_unique<QObject>()) {
    // While this is set, setExportType doesn't write to the user defaults, so opening the panel
    // only reads the stored type. It has to cover setPathView too, which can reach setExportType
    // through followCanvasFrame and setOutsetEnabled.
    initialising_ = true;
    outputResizePercentage_ = 100.0;
    exportType_ = ns::UserDefaults::standardUserDefaults()->integerForKey(kExportTypeDefaultsKey);
    exportCodeWindowController_ = new ZVExportViewController();
    buildView();
    setExportType(exportType_);
    if (context.canvas)
        setPathView(context.canvas);
    initialising_ = false;
}

PMExportViewController::~PMExportViewController() {
    // The observation callbacks use this controller, so they end before anything else is torn
    // down.
    observations_.clear();
    // Connections go with the context, before any widget of the view is taken down.
    context_.reset();
    delete exportCodeWindowController_.data();
    // A parented widget belongs to its parent; only what has none is deleted here. Deleting the
    // view takes its rows along, and their pointers in cells_ then read as null, so the loop below
    // is left with cells that never entered the layout.
    if (view_ && !view_->parent())
        delete view_.data();
    for (auto& [identifier, cell] : cells_)
        if (cell && !cell->parent())
            delete cell.data();
    if (extensionAccessoryView_ && !extensionAccessoryView_->parent())
        delete extensionAccessoryView_.data();
}

QWidget* PMExportViewController::view() const { return view_; }
QWidget* PMExportViewController::extensionAccessoryView() const { return extensionAccessoryView_; }
QComboBox* PMExportViewController::extensionPopupButton() const { return extensionPopupButton_; }
PMExportCodeWindowController* PMExportViewController::exportCodeWindowController() const {
    return exportCodeWindowController_;
}

void PMExportViewController::buildView() {
    view_ = new QWidget;
    view_->setObjectName(QStringLiteral("exportPanel"));
    auto* layout = new QVBoxLayout(view_);
    layout->setContentsMargins(0, 0, 0, 0);
    tableView_ = new QScrollArea(view_);
    tableView_->setObjectName(QStringLiteral("exportTableView"));
    tableView_->setWidgetResizable(true);
    tableView_->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("exportRows"));
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(8, 8, 8, 8);
    rowsLayout_->setSpacing(6);
    // The stretch stays last: reloadData inserts rows at indexes from 0 up, which pushes the
    // stretch down and keeps the rows at the top.
    rowsLayout_->addStretch(1);
    tableView_->setWidget(rows);
    layout->addWidget(tableView_);

    // The file-type chooser shown inside the folder panel: PNG first, JPEG second.
    extensionAccessoryView_ = new QWidget;
    // Made without a parent because the folder panel borrows it for each image export;
    // chooseFolder takes it back, and the destructor deletes it if it has no parent then.
    extensionAccessoryView_->setObjectName(QStringLiteral("extensionAccessoryView"));
    auto* accessoryLayout = new QHBoxLayout(extensionAccessoryView_);
    accessoryLayout->addWidget(new QLabel(QObject::tr("Format:"), extensionAccessoryView_));
    extensionPopupButton_ = new QComboBox(extensionAccessoryView_);
    extensionPopupButton_->setObjectName(QStringLiteral("extensionPopupButton"));
    extensionPopupButton_->addItems({QStringLiteral("PNG"), QStringLiteral("JPEG")});
    QObject::connect(extensionPopupButton_, &QComboBox::activated, context_.get(), [this](int) { extensionTypeClicked(); });
    accessoryLayout->addWidget(extensionPopupButton_);
    accessoryLayout->addStretch(1);
}

// ---- Canvas ----

void PMExportViewController::setPathView(const std::shared_ptr<KMPathView>& canvas) {
    // Ends the watch on the previous canvas first, so its changes no longer reach this panel, even
    // when the new canvas is null.
    observations_.clear();
    pathView_ = canvas;
    if (!canvas)
        return;
    // The reactions read the canvas afresh and ignore the reported change, so they can also be
    // called directly, as followCanvasFrame is below.
    auto watch = [&](const QString& key, void (PMExportViewController::*reaction)()) {
        observations_.push_back(canvas->observe(key, ns::ObservingOptionNew,
                                                [this, reaction](const QString&, ns::Object*, const ns::Change&) {
                                                    (this->*reaction)();
                                                }));
    };
    watch(QStringLiteral("currentExportFrame"), &PMExportViewController::followCanvasFrame);
    watch(QStringLiteral("exportMode"), &PMExportViewController::exportModeChanged);
    watch(QStringLiteral("selectedIndexPaths"), &PMExportViewController::selectionChanged);
    canvas->setCurrentExportFrame(canvas->currentExportFrame());
    followCanvasFrame();
    // Setting a canvas also resets the name; one typed for the previous canvas is dropped.
    setExportName(QStringLiteral("Image"));
    if (tableView_) {
        // Light panels get the grey of an inspector; dark ones keep the palette's.
        tableView_->widget()->setAutoFillBackground(!PMGlobalHelper::isDarkMode());
        if (!PMGlobalHelper::isDarkMode()) {
            QPalette palette = tableView_->widget()->palette();
            palette.setColor(QPalette::Window, QColor(QStringLiteral("#EBEBEB")));
            tableView_->widget()->setPalette(palette);
        }
    }
}

// Copies the canvas's frame into the members the fields show and sends no frame back, which keeps
// a canvas change from turning into another edit.
void PMExportViewController::followCanvasFrame() {
    std::shared_ptr<KMPathView> canvas = pathView();
    if (!canvas)
        return;
    const cg::Rect frame = canvas->currentExportFrame();
    currentX_ = frame.origin.x;
    currentY_ = frame.origin.y;
    currentHeight_ = frame.size.height;
    currentWidth_ = frame.size.width;
    // The percentage is what stays fixed when the frame changes; setting it again refreshes the
    // output size shown beside it.
    setOutputResizePercentage(outputResizePercentage_);
    const cg::Rect content = contentBounds();
    // The layers' left margin less half of the spare width, which is zero when they sit centred
    // across the frame. Layers at x 20 and 100 wide in a frame at 10 and 120 wide give 20 - 10 -
    // 10 = 0 and turn the margins on; the same frame at 0 gives 10 and turns them off. The 0.2
    // below lets a tiny difference still count as centred.
    const double offCentre =
        content.origin.x - frame.origin.x - (frame.size.width - content.size.width) / 2;
    setOutsetEnabled(std::abs(offCentre) < 0.2);
    refreshFields();
}

void PMExportViewController::exportModeChanged() {
    std::shared_ptr<KMPathView> canvas = pathView();
    if (canvas && !canvas->exportMode() && exportCodeWindowController_)
        exportCodeWindowController_->hide();
}

void PMExportViewController::selectionChanged() {
    // Layers selected while the panel is open (Select All, a click in the outline) are the
    // ones it exports, in a frame around them; an emptied selection keeps the last ones.
    std::shared_ptr<KMPathView> canvas = pathView();
    if (!canvas || !canvas->exportMode())
        return;
    const auto selected = canvas->selectedPathContainers();
    if (selected.empty())
        return;
    // Set before any framing, since contentBounds reads the list of layers back from the canvas.
    canvas->setToExportPathContainers(selected);
    // With margins on, the present outsets are kept around the new layers; without them the frame
    // is exactly the layers' bounds. Both ways use sendFrame and not editFrame, as the user typed
    // no frame here.
    if (outsetEnabled_)
        frameContentWithOutsets(false);
    else
        sendFrame(canvas->precisionBoundOfPathContainers(selected));
}

// Without a canvas this is the zero rectangle, so a caller needs no check of its own before
// measuring.
cg::Rect PMExportViewController::contentBounds() const {
    std::shared_ptr<KMPathView> canvas = pathView();
    return canvas ? canvas->precisionBoundOfPathContainers(canvas->toExportPathContainers()) : cg::kRectZero;
}

void PMExportViewController::sendFrame(cg::Rect frame) {
    if (std::shared_ptr<KMPathView> canvas = pathView())
        canvas->setCurrentExportFrame(frame);
}

// A frame the user typed (or centred, or sized by its margins): an edit with its undo step.
void PMExportViewController::editFrame(cg::Rect frame) {
    if (std::shared_ptr<KMPathView> canvas = pathView())
        canvas->changeCurrentExportFrame(frame, QStringLiteral("Export Frame"));
}

void PMExportViewController::updateCurrentFrame() { editFrame(currentFrame()); }

// This setter and the three below change one member but send the whole frame, so the other three
// have to be up to date; followCanvasFrame keeps them so.
void PMExportViewController::setCurrentX(double v) {
    currentX_ = v;
    updateCurrentFrame();
    refreshFields();
}

void PMExportViewController::setCurrentY(double v) {
    currentY_ = v;
    updateCurrentFrame();
    refreshFields();
}

void PMExportViewController::setCurrentWidth(double v) {
    currentWidth_ = v;
    updateCurrentFrame();
    refreshFields();
}

void PMExportViewController::setCurrentHeight(double v) {
    currentHeight_ = v;
    updateCurrentFrame();
    refreshFields();
}

// ---- Outsets and centring ----

void PMExportViewController::setOutsetWidth(double w) {
    outsetWidth_ = w;
    frameContentWithOutsets(true);
}

void PMExportViewController::setOutsetHeight(double h) {
    outsetHeight_ = h;
    frameContentWithOutsets(true);
}

// Builds the frame outwards from the layers, adding the outset on both sides. Layers at 20, 20 of
// 100 by 50 with outsets 10 and 5 give a size of 120 by 60 around the middle 70, 45, so the frame
// starts at 10, 15. With edit set it goes out as a user's change, otherwise as a plain update. The
// current position and size members aren't written here; they follow from the canvas's
// notification.
void PMExportViewController::frameContentWithOutsets(bool edit) {
    const cg::Rect content = contentBounds();
    const cg::Size size{content.size.width + 2 * outsetWidth_, content.size.height + 2 * outsetHeight_};
    const cg::Rect frame{cg::rectGetMidX(content) - size.width / 2, cg::rectGetMidY(content) - size.height / 2, size.width,
                         size.height};
    edit ? editFrame(frame) : sendFrame(frame);
    refreshFields();
}

// The early return matters: followCanvasFrame calls this for every frame it takes over, and the
// rows would otherwise be rebuilt each time. A real change goes through setExportType because that
// is where the margins row is added or dropped.
void PMExportViewController::setOutsetEnabled(bool enabled) {
    if (enabled == outsetEnabled_)
        return;
    outsetEnabled_ = enabled;
    setExportType(exportType_);
}

void PMExportViewController::centerFrame() {
    std::shared_ptr<KMPathView> canvas = pathView();
    if (!canvas || canvas->toExportPathContainers().empty())
        return;
    const cg::Rect content = contentBounds();
    // Kept in locals because each setter sends a frame to the canvas, whose notification may
    // rewrite the current members before the next setter runs.
    const double w = currentWidth_, h = currentHeight_;
    setCurrentX(cg::rectGetMidX(content) - w / 2);
    setCurrentY(cg::rectGetMidY(content) - h / 2);
    setCurrentHeight(h);
    setCurrentWidth(w);
    setOutsetEnabled(true);
    // Written straight to the members, as setOutsetWidth and setOutsetHeight would each edit the
    // frame once more. Layers 100 wide in a frame 140 wide give an outset of 20; a frame smaller
    // than the layers gives a negative one.
    outsetWidth_ = (w - content.size.width) / 2;
    outsetHeight_ = (h - content.size.height) / 2;
    refreshFields();
}

// ---- Output ----

void PMExportViewController::setOutputResizePercentage(double percentage) {
    outputResizePercentage_ = percentage;
    refreshFields();
}

// Only the percentage is stored, so a typed width is turned into one and applies to the height as
// well: 300 for a frame 200 wide gives 150 %. A frame without width is left alone, which avoids a
// division by zero.
void PMExportViewController::setOutputResizeWidth(double width) {
    if (currentWidth_ > 0)
        setOutputResizePercentage(width / currentWidth_ * 100.0);
}

void PMExportViewController::setOutputResizeHeight(double height) {
    if (currentHeight_ > 0)
        setOutputResizePercentage(height / currentHeight_ * 100.0);
}

// Also the way to rebuild the panel: the identifiers listed here are its rows from top to bottom.
// Type 0 ends with the image output row and 1 with the GIF row; any other value gets no output
// row, and kNotFound isn't stored in the defaults either. Each identifier must be one makeCell
// knows, or its row comes out empty.
void PMExportViewController::setExportType(std::int64_t type) {
    exportType_ = type;
    if (type != kNotFound && !initialising_)
        ns::UserDefaults::standardUserDefaults()->setInteger(type, kExportTypeDefaultsKey);
    rowIdentifiers_ = {QStringLiteral("mainCell"), QStringLiteral("typeCell"), QStringLiteral("positionCell")};
    if (outsetEnabled_)
        rowIdentifiers_ << QStringLiteral("outsetCell");
    if (type == 0)
        rowIdentifiers_ << QStringLiteral("outputCell");
    else if (type == 1)
        rowIdentifiers_ << QStringLiteral("videoOutputCell");
    reloadData();
}

void PMExportViewController::setExport2xEnabled(bool on) {
    export2xEnabled_ = on;
    refreshFields();
}

void PMExportViewController::setExport3xEnabled(bool on) {
    export3xEnabled_ = on;
    refreshFields();
}

void PMExportViewController::setExportName(const QString& name) {
    exportName_ = name;
    refreshFields();
}

void PMExportViewController::setUseBackgroundColor(bool on) {
    useBackgroundColor_ = on;
    refreshFields();
}

void PMExportViewController::setBackgroundColor(const std::optional<cg::Color>& color) {
    backgroundColor_ = color;
    // The well is updated only if its row has been built; makeCell hands the stored colour to one
    // built later.
    auto it = cells_.find(QStringLiteral("outputCell"));
    if (it != cells_.end() && it->second)
        if (auto* well = dynamic_cast<ExportColorWell*>(viewWithTag(it->second, kColorWellTag)))
            well->setColor(color);
}

void PMExportViewController::setNilValueForKey(const QString&) {
    // The property keeps its value; the field shows it again.
    refreshFields();
}

// ---- Rows ----

void PMExportViewController::reloadData() {
    if (!rowsLayout_)
        return;
    // Cells taken out of the layout are hidden but live on as children of the rows widget, so a
    // row that returns still has its controls and connections.
    for (auto& [identifier, cell] : cells_)
        if (cell) {
            rowsLayout_->removeWidget(cell);
            cell->hide();
        }
    for (int row = 0; row < numberOfRows(); ++row) {
        QWidget* cell = viewForRow(row);
        rowsLayout_->insertWidget(row, cell);
        cell->setFixedHeight(heightOfRow(row));
        cell->show();
    }
    refreshFields();
}

QWidget* PMExportViewController::viewForRow(int row) {
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    const QString& identifier = rowIdentifiers_[row];
    return reuseCellWithIdentifier(identifier.contains(QStringLiteral("Header")) ? QStringLiteral("header") : identifier);
}

int PMExportViewController::heightOfRow(int row) {
    QWidget* cell = viewForRow(row);
    return cell ? cell->sizeHint().height() : 0;
}

// An entry whose widget was deleted elsewhere reads as null and is built anew; numberField then
// replaces that row's pointers in fields_ too.
QWidget* PMExportViewController::reuseCellWithIdentifier(const QString& identifier) {
    auto it = cells_.find(identifier);
    if (it != cells_.end() && it->second)
        return it->second;
    QWidget* cell = makeCell(identifier);
    cells_[identifier] = cell;
    return cell;
}

// A widget without the property reads as 0, so a search for tag 0 would match the first untagged
// child; tags in use have to be nonzero.
QWidget* PMExportViewController::viewWithTag(QWidget* cell, int tag) {
    if (!cell)
        return nullptr;
    for (QWidget* child : cell->findChildren<QWidget*>())
        if (child->property("tag").toInt() == tag)
            return child;
    return nullptr;
}

// The key ties a field together: it is the object name, the index into fields_ that refreshFields
// uses, and the entry in the setter table below. A new number needs a line in both tables, or it
// is never filled in or its input is ignored.
QLineEdit* PMExportViewController::numberField(QWidget* parent, const QString& key) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(key);
    field->setAlignment(Qt::AlignRight);
    field->setMinimumWidth(56);
    fields_[key] = field;
    // editingFinished comes on Return or when the field loses focus. Having the context object as
    // receiver means the connection ends when the destructor resets it.
    QObject::connect(field, &QLineEdit::editingFinished, context_.get(), [this, field, key] {
        bool ok = false;
        const double value = field->text().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            setNilValueForKey(key);
            return;
        }
        static const std::map<QString, void (PMExportViewController::*)(double)> setters = {
            {QStringLiteral("currentX"), &PMExportViewController::setCurrentX},
            {QStringLiteral("currentY"), &PMExportViewController::setCurrentY},
            {QStringLiteral("currentWidth"), &PMExportViewController::setCurrentWidth},
            {QStringLiteral("currentHeight"), &PMExportViewController::setCurrentHeight},
            {QStringLiteral("outsetWidth"), &PMExportViewController::setOutsetWidth},
            {QStringLiteral("outsetHeight"), &PMExportViewController::setOutsetHeight},
            {QStringLiteral("outputResizePercentage"), &PMExportViewController::setOutputResizePercentage},
            {QStringLiteral("outputResizeWidth"), &PMExportViewController::setOutputResizeWidth},
            {QStringLiteral("outputResizeHeight"), &PMExportViewController::setOutputResizeHeight},
        };
        auto setter = setters.find(key);
        if (setter != setters.end())
            (this->*(setter->second))(value);
    });
    return field;
}

// Builds the row for one identifier and connects its controls through the context object. The
// helper lambdas run only during this call, so they may capture by reference; the handlers they
// connect outlive it and hold the controller and the member pointer by value.
QWidget* PMExportViewController::makeCell(const QString& identifier) {
    auto* cell = new QWidget;
    cell->setObjectName(identifier);
    auto* box = new QVBoxLayout(cell);
    box->setContentsMargins(4, 4, 4, 4);
    QObject* ctx = context_.get();
    auto button = [&](const QString& name, const QString& title, void (PMExportViewController::*action)()) {
        auto* b = new QPushButton(title, cell);
        b->setObjectName(name);
        QObject::connect(b, &QPushButton::clicked, ctx, [this, action] { (this->*action)(); });
        return b;
    };
    auto check = [&](const QString& name, const QString& title, void (PMExportViewController::*setter)(bool)) {
        auto* c = new QCheckBox(title, cell);
        c->setObjectName(name);
        QObject::connect(c, &QCheckBox::toggled, ctx, [this, setter](bool on) { (this->*setter)(on); });
        return c;
    };
    auto pair = [&](const QString& a, const QString& aKey, const QString& b, const QString& bKey) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(a, cell));
        row->addWidget(numberField(cell, aKey));
        row->addWidget(new QLabel(b, cell));
        row->addWidget(numberField(cell, bKey));
        box->addLayout(row);
    };
    if (identifier == QStringLiteral("mainCell")) {
        box->addWidget(caption(QObject::tr("Export"), cell));
        auto* nameRow = new QHBoxLayout;
        nameRow->addWidget(new QLabel(QObject::tr("Name"), cell));
        auto* name = new QLineEdit(cell);
        name->setObjectName(QStringLiteral("exportName"));
        QObject::connect(name, &QLineEdit::editingFinished, ctx, [this, name] {
            // A blank name is refused and the previous one shown again, so this field cannot empty
            // exportName_.
            if (name->text().trimmed().isEmpty())
                setNilValueForKey(QStringLiteral("exportName"));
            else
                setExportName(name->text().trimmed());
        });
        nameRow->addWidget(name);
        box->addLayout(nameRow);
        auto* codeRow = new QHBoxLayout;
        codeRow->addWidget(button(QStringLiteral("exportSelectedCode"), QObject::tr("Code of Frame…"),
                                  &PMExportViewController::exportSelectedCode));
        codeRow->addWidget(
            button(QStringLiteral("exportAllCode"), QObject::tr("All Code…"), &PMExportViewController::exportAllCode));
        box->addLayout(codeRow);
    } else if (identifier == QStringLiteral("typeCell")) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QObject::tr("Type"), cell));
        auto* type = new QComboBox(cell);
        type->setObjectName(QStringLiteral("exportTypePopup"));
        // The order of the entries is the type value itself, index 0 for images and 1 for the GIF,
        // as setExportType tests them.
        type->addItems({QObject::tr("Images (PNG, JPEG)"), QObject::tr("Animated GIF")});
        QObject::connect(type, &QComboBox::activated, ctx, [this](int index) { setExportType(index); });
        row->addWidget(type, 1);
        box->addLayout(row);
    } else if (identifier == QStringLiteral("positionCell")) {
        box->addWidget(caption(QObject::tr("Frame"), cell));
        pair(QStringLiteral("X"), QStringLiteral("currentX"), QStringLiteral("Y"), QStringLiteral("currentY"));
        pair(QObject::tr("W"), QStringLiteral("currentWidth"), QObject::tr("H"), QStringLiteral("currentHeight"));
        auto* row = new QHBoxLayout;
        // Ticking this adds the margins row but doesn't move the frame; that waits for an outset
        // to be entered or the selection to change.
        row->addWidget(check(QStringLiteral("outsetEnabled"), QObject::tr("Margins"), &PMExportViewController::setOutsetEnabled));
        row->addStretch(1);
        row->addWidget(button(QStringLiteral("centerFrame"), QObject::tr("Center"), &PMExportViewController::centerFrame));
        box->addLayout(row);
    } else if (identifier == QStringLiteral("outsetCell")) {
        box->addWidget(caption(QObject::tr("Margins around the layers"), cell));
        pair(QObject::tr("Horizontal"), QStringLiteral("outsetWidth"), QObject::tr("Vertical"), QStringLiteral("outsetHeight"));
    } else if (identifier == QStringLiteral("outputCell")) {
        box->addWidget(caption(QObject::tr("Output"), cell));
        auto* percent = new QHBoxLayout;
        percent->addWidget(new QLabel(QObject::tr("Size %"), cell));
        percent->addWidget(numberField(cell, QStringLiteral("outputResizePercentage")));
        percent->addStretch(1);
        box->addLayout(percent);
        pair(QObject::tr("W"), QStringLiteral("outputResizeWidth"), QObject::tr("H"), QStringLiteral("outputResizeHeight"));
        auto* scales = new QHBoxLayout;
        scales->addWidget(check(QStringLiteral("export2xEnabled"), QObject::tr("@2x"), &PMExportViewController::setExport2xEnabled));
        scales->addWidget(check(QStringLiteral("export3xEnabled"), QObject::tr("@3x"), &PMExportViewController::setExport3xEnabled));
        scales->addStretch(1);
        box->addLayout(scales);
        auto* background = new QHBoxLayout;
        background->addWidget(check(QStringLiteral("useBackgroundColor"), QObject::tr("Background"),
                                    &PMExportViewController::setUseBackgroundColor));
        auto* well = new ExportColorWell(cell);
        well->setColor(backgroundColor_);
        // The panel's colour and the well's are one: a pick in the well sets the panel's.
        well->onPick = [this](const cg::Color& color) { backgroundColor_ = color; };
        QObject::connect(well, &QPushButton::clicked, ctx, [this] { backgroundColorClicked(); });
        background->addWidget(well);
        background->addStretch(1);
        box->addLayout(background);
        box->addWidget(button(QStringLiteral("exportSelection"), QObject::tr("Export Images…"),
                              &PMExportViewController::exportSelection));
    } else if (identifier == QStringLiteral("videoOutputCell")) {
        box->addWidget(caption(QObject::tr("Animated GIF"), cell));
        box->addWidget(new QLabel(QObject::tr("%1 seconds at %2 frames per second").arg(kGifDuration).arg(kGifFrameRate), cell));
        box->addWidget(button(QStringLiteral("exportSelectionVideo"), QObject::tr("Export GIF…"),
                              &PMExportViewController::exportSelectionVideo));
    } else if (identifier == QStringLiteral("header")) {
        box->addWidget(caption(QString(), cell));
    }
    return cell;
}

// Writes the members out to whatever controls exist. Rows not built yet are skipped and get their
// values from the reloadData that first shows them. setText doesn't emit editingFinished, so the
// text fields need no signal blocking.
void PMExportViewController::refreshFields() {
    const std::map<QString, double> numbers = {
        {QStringLiteral("currentX"), currentX_},
        {QStringLiteral("currentY"), currentY_},
        {QStringLiteral("currentWidth"), currentWidth_},
        {QStringLiteral("currentHeight"), currentHeight_},
        {QStringLiteral("outsetWidth"), outsetWidth_},
        {QStringLiteral("outsetHeight"), outsetHeight_},
        {QStringLiteral("outputResizePercentage"), outputResizePercentage_},
        {QStringLiteral("outputResizeWidth"), outputResizeWidth()},
        {QStringLiteral("outputResizeHeight"), outputResizeHeight()},
    };
    for (const auto& [key, value] : numbers) {
        auto it = fields_.find(key);
        if (it != fields_.end() && it->second)
            it->second->setText(numberText(value));
    }
    auto setChecked = [&](const QString& identifier, const QString& name, bool on) {
        auto it = cells_.find(identifier);
        if (it == cells_.end() || !it->second)
            return;
        if (auto* box = it->second->findChild<QCheckBox*>(name)) {
            // setChecked emits toggled, which would call the setter and, through it, this method
            // again.
            const QSignalBlocker block(box);
            box->setChecked(on);
        }
    };
    setChecked(QStringLiteral("positionCell"), QStringLiteral("outsetEnabled"), outsetEnabled_);
    setChecked(QStringLiteral("outputCell"), QStringLiteral("export2xEnabled"), export2xEnabled_);
    setChecked(QStringLiteral("outputCell"), QStringLiteral("export3xEnabled"), export3xEnabled_);
    setChecked(QStringLiteral("outputCell"), QStringLiteral("useBackgroundColor"), useBackgroundColor_);
    auto main = cells_.find(QStringLiteral("mainCell"));
    if (main != cells_.end() && main->second)
        if (auto* name = main->second->findChild<QLineEdit*>(QStringLiteral("exportName")))
            name->setText(exportName_);
    auto type = cells_.find(QStringLiteral("typeCell"));
    if (type != cells_.end() && type->second)
        if (auto* popup = type->second->findChild<QComboBox*>(QStringLiteral("exportTypePopup"))) {
            const QSignalBlocker block(popup);
            popup->setCurrentIndex(exportType_ == 1 ? 1 : 0);
        }
}

// ---- Exports ----

void PMExportViewController::warn(const QString& informative) {
    ZVShowExportWarning(informative, view_ ? view_->window() : window_);
}

void PMExportViewController::handleEmptyObjectToExport() { ZVShowNothingToExport(view_ ? view_->window() : window_); }

// Shows the message itself, so a caller that gets false just stops. Layers are checked before the
// size, so an empty export is reported as such and not as a bad frame.
bool PMExportViewController::checkExportable() {
    std::shared_ptr<KMPathView> canvas = pathView();
    if (!canvas || canvas->toExportPathContainers().empty()) {
        handleEmptyObjectToExport();
        return false;
    }
    const QString refused = ZVImageExport::refusal(canvas->currentExportFrame(), outputResizePercentage_);
    if (!refused.isEmpty()) {
        warn(refused);
        return false;
    }
    return true;
}

// Reads the popup instead of the signal's index, so chooseFolder can call it too; an index other
// than 0 or 1 leaves the type as it was.
void PMExportViewController::extensionTypeClicked() {
    if (!extensionPopupButton_)
        return;
    const int index = extensionPopupButton_->currentIndex();
    if (index == 0)
        bitmapType_ = cg::BitmapImageFileType::PNG;
    else if (index == 1)
        bitmapType_ = cg::BitmapImageFileType::JPEG;
}

// Returns the chosen folder, or an empty string when the panel gives none, which callers take as a
// cancelled export.
QString PMExportViewController::chooseFolder(bool withChooser) {
    ui::FilePanelOptions options;
    options.kind = ui::FilePanelOptions::Kind::Folder;
    options.title = QObject::tr("Export Image");
    options.prompt = QObject::tr("Export");
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = false;
    options.canCreateDirectories = true;
    if (withChooser && extensionPopupButton_) {
        // The popup keeps its choice from the last export, while the caller has just set
        // bitmapType_ to PNG; reading the popup here makes the two agree before the panel opens.
        extensionTypeClicked();
        options.allowedFileTypes = {extensionPopupButton_->currentText().toLower()};
        options.accessoryView = extensionAccessoryView_;
    }
    const std::optional<QStringList> chosen = ui::filePanels().runModal(options, view_ ? view_->window() : window_);
    // Taken back from the panel so that it doesn't go when the panel does and can be lent again.
    if (extensionAccessoryView_)
        extensionAccessoryView_->setParent(nullptr);
    if (!chosen || chosen->isEmpty())
        return {};
    return chosen->front();
}

void PMExportViewController::handleExportSelectionQuartz() {
    if (!checkExportable())
        return;
    std::shared_ptr<KMPathView> canvas = pathView();
    bitmapType_ = cg::BitmapImageFileType::PNG;
    const QString folder = chooseFolder(true);
    if (folder.isEmpty())
        return;
    // Read only after the folder panel has closed, so the pictures show the frame and layers as
    // they are then.
    const cg::Rect frame = canvas->currentExportFrame();
    const auto layers = canvas->toExportPathContainers();
    // Ticked without a colour chosen, the well shows white: white is what is painted.
    const std::optional<cg::Color> background =
        useBackgroundColor_ ? std::optional<cg::Color>(backgroundColor_.value_or(cg::Color::whiteColor())) : std::nullopt;
    ZVImageExport::Settings settings;
    settings.exportName = exportName_;
    settings.percentage = outputResizePercentage_;
    settings.export2x = export2xEnabled_;
    settings.export3x = export3xEnabled_;
    settings.bitmapType = bitmapType_;
    lastImageSizes_.clear();
    QString why;
    // The callback draws the frame at the scale imageFiles asks for and notes the pixel size of
    // each picture. It refers to locals of this method, so it must not be called after imageFiles
    // has returned. On failure there is no file set and the reason is in why.
    std::optional<ZVExportFileSet> files = ZVImageExport::imageFiles(
        folder, frame, settings, KMPathView::backingScaleFactor(),
        [&](double scale) {
            QImage picture = canvas->getCurrentFrameImageWithFrame(frame, layers, scale, background);
            lastImageSizes_.emplace_back(picture.width(), picture.height());
            return picture;
        },
        &why);
    if (!files) {
        warn(why);
        return;
    }
    ZVWriteExportFiles(*files, view_ ? view_->window() : window_);
}

cg::Rect PMExportViewController::captureFrameOf(cg::Rect exportFrame) {
    return ZVVideoCapture::pictureRectOf(exportFrame);
}

void PMExportViewController::exportSelectionVideo() {
    if (!checkExportable())
        return;
    std::shared_ptr<KMPathView> canvas = pathView();
    const QString folder = chooseFolder(false);
    if (folder.isEmpty())
        return;
    const QString name = ZVImageExport::gifFileName(exportName_);
    const QString output = QDir(folder).filePath(name);
    QWidget* parent = view_ ? view_->window() : window_;
    // Asked before the capture starts, so a refusal costs no work and the existing file stays as
    // it is.
    if (QFileInfo::exists(output) && !ZVConfirmReplacing({name}, parent))
        return;
    const cg::Rect frame = canvas->currentExportFrame();
    // The capture controller is shared, so the settings are given anew before the start; one left
    // out would carry over from an earlier capture.
    ZVVideoCapture& capture = ZVVideoCapture::sharedController();
    capture.setFrameRate(kGifFrameRate);
    capture.setCaptureFrame(PMExportViewController::captureFrameOf(frame));
    capture.setBeginTime(0.0);
    capture.setPathGroups(canvas->toExportPathContainers());
    capture.setPathView(canvas);
    capture.setSavedFilePath(output);
    capture.setImageCompressionFactor(kGifCompressionFactor);
    // The callbacks hold this guarded pointer and a copy of the path instead of the controller, so
    // the panel may go while they are pending; the pointer reads as null once the window is gone.
    QPointer<QWidget> warnParent = parent;
    capture.startImagesCaptureOfDuration(kGifDuration, {}, [output, warnParent](const std::vector<cg::Image>& images,
                                                                                const ns::Error& error) {
        auto warnOf = [warnParent](const QString& text) {
            ui::AlertOptions options;
            options.style = ui::AlertOptions::Style::Informational;
            options.messageText = QObject::tr("Warning");
            options.informativeText = text;
            ui::alerts().beginSheet(options, warnParent, [](int) {});
        };
        // A failed or empty capture ends here with a warning. Only with images does the GIF
        // exporter run, and its own error gets a separate message; a successful export shows none.
        if (error.isSet() || images.empty()) {
            warnOf(QObject::tr("The animation could not be captured: %1").arg(error.description));
            return;
        }
        ZVGifExporter::sharedController().exportToGifWithImages(
            images, output, kGifFrameRate, {}, [warnOf, output](const ns::Dictionary&, const ns::Error& gifError) {
                if (gifError.isSet())
                    warnOf(QObject::tr("“%1” could not be written: %2")
                               .arg(QFileInfo(output).fileName(), gifError.description));
            });
    });
}

void PMExportViewController::exportSelectedCode() {
    std::shared_ptr<KMPathView> canvas = pathView();
    if (!canvas || canvas->toExportPathContainers().empty()) {
        handleEmptyObjectToExport();
        return;
    }
    // If the canvas has no generator of this type, nothing opens. The centring is requested before
    // the window shows, because openCentredOn takes effect at the next show.
    if (auto generator = std::dynamic_pointer_cast<PMCodeGenerator>(canvas->sceneCodeGenerator())) {
        ui::openCentredOn(exportCodeWindowController_, view_);
        exportCodeWindowController_->showWithCodeGenerator(generator, canvas->toExportPathContainers(),
                                                           canvas->currentExportFrame());
    }
}

void PMExportViewController::exportAllCode() {
    std::shared_ptr<KMPathView> canvas = pathView();
    // Tests the roots and not the layers to export, so it works with nothing chosen for export;
    // the zero rectangle is passed in place of the export frame.
    if (!canvas || canvas->roots().empty()) {
        handleEmptyObjectToExport();
        return;
    }
    if (auto generator = std::dynamic_pointer_cast<PMCodeGenerator>(canvas->sceneCodeGenerator())) {
        ui::openCentredOn(exportCodeWindowController_, view_);
        exportCodeWindowController_->showWithCodeGenerator(generator, canvas->roots(), cg::kRectZero);
    }
}

void registerExportPanel() {
    // Each call of the factory makes a new controller, owned by the shared pointer it returns.
    // Registration has to come before the registry is asked for this panel.
    ZVPanelRegistry::setFactory(ZVPanelRole::ExportPanel, [](const ZVPanelContext& context) {
        return std::make_shared<PMExportViewController>(context);
    });
}
