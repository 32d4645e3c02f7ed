/*
 * Chooses which rows the inspector shows for the current selection and wires their controls to it.
 * Observations lead to observed, which handles gradient, arc and closed-circle changes itself and
 * sends the rest to chooseRows. That picks the row identifiers for no layer, one layer or several,
 * then reloads the table, which comes back through tableViewViewForRow and configureCell for its
 * cells. Several layers are inspected through one proxy, pathGroupArray_, so controls bind to
 * selectedPathContainer in both cases. The flags rebuilding_ and replacingInspected_ keep the
 * notices set off by a change of selection from starting needless passes.
 */
#include "inspector/PMSelectorViewController.h"

#include "canvas/PMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "foundation/ui/ZVPopoverHelpViewController.h"
#include "inspector/DragDropImageView.h"
#include "inspector/InspectorBindings.h"
#include "inspector/PMCircleArcView.h"
#include "inspector/PMPathGroupArray.h"
#include "inspector/PMSelectorBindWells.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZTGradientColorWell.h"
#include "layers/ZVCanvasServices.h"
#include "layers/ZVPathGroup.h"
#include "platform/cg/Font.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/ColorPanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSet>
#include <QTextEdit>

#include <algorithm>
#include <set>
#include <utility>

namespace {

const QString kSelectedPathContainer = QStringLiteral("selectedPathContainer");
const QString kSelectedPathContainers = QStringLiteral("selectedPathContainers");
const QString kSelectedPathContainerDot = QStringLiteral("selectedPathContainer.");
const QString kFillColorTypePath = QStringLiteral("selectedPathContainer.fillColorType");
const QString kLineJoinStylePath = QStringLiteral("selectedPathContainer.lineJoinStyle");
const QString kGradientIndexPath = QStringLiteral("selectedPathContainer.currentSelectedGradientLocationIndex");
const QString kClosedCirclePath = QStringLiteral("selectedPathContainer.closedCircle");
const QString kUpdateGradientSelector = QStringLiteral("updateInstanceGradientCell");
constexpr double kGradientRefreshDelay = 0.05;

// observed matches these with contains, and one entry can be the beginning of another: a change of
// selectedPathContainer.gradientType also matches selectedPathContainer.gradient. The path of the
// selected stop's index matches none of them, so it gets its own step there.
const QStringList& gradientKeyPaths() {
    static const QStringList paths{QStringLiteral("selectedPathContainer.initialGradientRelativeLocation"),
                                   QStringLiteral("selectedPathContainer.endGradientRelativeLocation"),
                                   QStringLiteral("selectedPathContainer.gradient"),
                                   QStringLiteral("selectedPathContainer.gradientType"),
                                   QStringLiteral("selectedPathContainer.initialRadialGradientRelativeRadius"),
                                   QStringLiteral("selectedPathContainer.endRadialGradientRelativeRadius")};
    return paths;
}

const QStringList& arcKeyPaths() {
    static const QStringList paths{QStringLiteral("currentArcView.startAngle"), QStringLiteral("currentArcView.endAngle"),
                                   QStringLiteral("currentArcView.closed")};
    return paths;
}

// Compares the recorded selection with the present one, order included. When either was not set,
// they count as the same if both were unset or both lists are empty. A recorded layer that has
// since been destroyed locks to null and so differs from a live layer at the same index.
bool sameLayers(const std::vector<std::weak_ptr<ZVPathGroup>>& recorded, bool recordedSet,
                const std::vector<std::shared_ptr<ZVPathGroup>>& now, bool nowSet) {
    if (!recordedSet || !nowSet)
        return recordedSet == nowSet || (recorded.empty() && now.empty());
    if (recorded.size() != now.size())
        return false;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (recorded[i].lock() != now[i])
            return false;
    return true;
}

} // namespace

// Walks the text once, with depth counting open braces and skipDepth holding the depth of the
// outermost group being left out, or -1. For {\rtf1{\fonttbl{\f0 Arial;}}Hi\par Bob} the font
// table opens at depth 2, its inner group closes at 3 without ending the skip, and the brace that
// closes depth 2 ends it; the result is Hi and Bob on two lines.
QString plainTextOfRtf(const QString& rtf) {
    // Enough of RTF for help text: groups, control words and escaped characters.
    QString out;
    int depth = 0;
    int skipDepth = -1;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const QChar c = rtf[i];
        if (c == u'{') {
            ++depth;
            // Font and colour tables and the like carry no text.
            if (rtf.mid(i + 1, 2) == QStringLiteral("\\*") || rtf.mid(i + 1, 8) == QStringLiteral("\\fonttbl") ||
                rtf.mid(i + 1, 9) == QStringLiteral("\\colortbl"))
                skipDepth = skipDepth < 0 ? depth : skipDepth;
        } else if (c == u'}') {
            if (depth == skipDepth)
                skipDepth = -1;
            --depth;
        } else if (c == u'\\') {
            qsizetype j = i + 1;
            // A backslash before a non-letter escapes one character. Moving i onto that character
            // lets the loop step past it, so an escaped brace does not change depth.
            if (j < rtf.size() && !rtf[j].isLetter()) {
                if (skipDepth < 0 && (rtf[j] == u'\\' || rtf[j] == u'{' || rtf[j] == u'}'))
                    out += rtf[j];
                i = j;
                continue;
            }
            while (j < rtf.size() && rtf[j].isLetter())
                ++j;
            // The word is taken whole, so \pard does not count as \par. Its numeric argument and
            // one following space belong to it and are not text; a second space is.
            const QString word = rtf.mid(i + 1, j - i - 1);
            while (j < rtf.size() && (rtf[j].isDigit() || rtf[j] == u'-'))
                ++j;
            if (j < rtf.size() && rtf[j] == u' ')
                ++j;
            if (skipDepth < 0 && (word == QStringLiteral("par") || word == QStringLiteral("line")))
                out += u'\n';
            i = j - 1;
        } else if (skipDepth < 0 && c != u'\n' && c != u'\r') {
            out += c;
        }
    }
    return out.trimmed();
}

NS_DEFINE_CLASS(PMSelectorViewController, PMAbstractSelectorViewController) {
    // The arc editor wired to the oval row, as an observable key ("currentArcView.startAngle").
    cls.boxed("currentArcView", ns::ValueKind::Object, [](const PMSelectorViewController& c) {
        return ns::Value(std::static_pointer_cast<ns::Object>(c.currentArcState()));
    });
}

std::shared_ptr<PMSelectorViewController> PMSelectorViewController::make() {
    return std::make_shared<PMSelectorViewController>();
}

// Sets the first rows, then registers the observations, the help popovers and the notification
// handlers. Each notification handler holds a weak reference to alive_ and tests it before it
// touches a member, so a call that comes after destruction does nothing.
PMSelectorViewController::PMSelectorViewController() {
    setIdentifiers(initialRows());
    startObserving();
    animatePathHelpText_ = plainTextOfRtf(
        QString::fromUtf8(ns::Bundle::mainBundle().dataForResource(kAnimatePathHelpResource, QStringLiteral("rtf"))));
    makeHelpPopovers();
    auto& center = ns::NotificationCenter::defaultCenter();
    std::weak_ptr<int> alive = alive_;
    tokens_.push_back(center.addObserver(kZTImageDroppedNotification, ns::Value(), [this, alive](const ns::Notification& n) {
        if (!alive.expired())
            imageDropped(n);
    }));
    tokens_.push_back(center.addObserver(kZTColorWellActivateNotification, ns::Value(), [this, alive](const ns::Notification& n) {
        if (!alive.expired())
            colorWellActivated(n);
    }));
    // Several selected layers are not observed one by one: the gradient editor, which shows
    // the first's stops, reads them again after an undo or redo.
    for (const QString& name : {ns::UndoManager::kDidUndoChangeNotification, ns::UndoManager::kDidRedoChangeNotification})
        tokens_.push_back(center.addObserver(name, ns::Value(), [this, alive](const ns::Notification&) {
            if (alive.expired() || !gradientStopsView_)
                return;
            if (std::shared_ptr<ZVPathGroup> l = layer(); l && isProxy(l.get()))
                updateGradientStopsView();
        }));
    // The target platform decides the font list.
    tokens_.push_back(center.addObserver(kCodeTypeChangedNotification, ns::Value(), [this, alive](const ns::Notification&) {
        if (!alive.expired() && tableView()) {
            tableView()->reloadData();
            // This path does not contain selectedPathContainer, so the call can change the
            // gradient well but does not choose rows again; the reload before it is what refills
            // the font list.
            observed(QStringLiteral("pathView.codeGenerator.codeType"));
        }
    }));
    PMSelectorTableView* table = tableView();
    table->setObjectName(QStringLiteral("propertyInspector"));
    table->setBoundsChangedHandler([this, alive] {
        if (!alive.expired())
            boundDidChange();
    });
    if (!PMGlobalHelper::isDarkMode())
        table->setBackgroundColor(QColor(0xEB, 0xEB, 0xEB));
    table->setMinimumWidth(250);
}

PMSelectorViewController::~PMSelectorViewController() {
    // alive_ goes first, so the handlers that test it are already inert while the observations,
    // notification tokens and delayed requests are taken back. The observation handlers capture
    // this without such a test, so they depend on observations_ being cleared here.
    alive_.reset();
    observations_.clear();
    for (const auto& token : tokens_)
        ns::NotificationCenter::defaultCenter().removeObserver(token);
    PMGlobalHelper::sharedInstance().runLoop().cancelPreviousPerformRequests(this);
}

PMStepTextField* PMSelectorViewController::widthTextField() const { return widthTextField_; }

void PMSelectorViewController::makeHelpPopovers() {
    // The path-animation help: the text is given to its view once, which then only shows it.
    animatePathPopover_ = new ui::Popover(tableView());
    auto* text = new QTextEdit;
    text->setObjectName(QStringLiteral("animateHelpTextView"));
    text->setReadOnly(false);
    text->clear();
    if (!animatePathHelpText_.isEmpty())
        text->setPlainText(animatePathHelpText_);
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setFixedSize(300, 180);
    animateHelpTextView_ = text;
    animatePathPopover_->setContentWidget(text);
    // The multiple-selection help is its own controller's view.
    popoverViewCtrl_ = std::make_unique<ZVPopoverHelpViewController>(
        QObject::tr("Values typed here apply to every selected layer. A field that shows no value stands for layers "
                    "whose values differ; typing a value gives it to all of them."));
    popover_ = new ui::Popover(tableView());
    popover_->setContentWidget(popoverViewCtrl_->view());
}

QStringList PMSelectorViewController::allHeaderIdentifiers() const {
    return {QStringLiteral("fillHeader"),     QStringLiteral("textHeader"),       QStringLiteral("borderHeader"),
            QStringLiteral("contentsHeader"), QStringLiteral("attributesHeader"), QStringLiteral("shadowHeader"),
            QStringLiteral("header")};
}

// The proxy is handed around as a layer like the others, so its address is what tells it apart.
// Null is not the proxy, and no layer is before the first multiple selection has made one.
bool PMSelectorViewController::isProxy(const ZVPathGroup* layer) const {
    return layer && pathGroupArray_ && layer == pathGroupArray_.get();
}

std::shared_ptr<PMCircleArcState> PMSelectorViewController::currentArcState() const {
    return currentArcView_ ? currentArcView_->state() : nullptr;
}

// ---- Row lists ----

QStringList PMSelectorViewController::fillRows() {
    return {QStringLiteral("fillHeader"),   QStringLiteral("fill"),        QStringLiteral("borderHeader"),
            QStringLiteral("border"),       QStringLiteral("strokeCell"),  QStringLiteral("patternCell"),
            QStringLiteral("shadowHeader"), QStringLiteral("shadow")};
}

QStringList PMSelectorViewController::emptySelectionRows() {
    return {QStringLiteral("selectionName"), QStringLiteral("fillHeader"), QStringLiteral("borderHeader"),
            QStringLiteral("shadowHeader")};
}

QStringList PMSelectorViewController::initialRows() {
    return {QStringLiteral("selectionName"), QStringLiteral("fillHeader"),   QStringLiteral("textHeader"),
            QStringLiteral("borderHeader"),  QStringLiteral("shadowHeader"), QStringLiteral("header")};
}

// The group flag matters to the basic and view kinds alone. A kind without its own list gives an
// empty one, which is a signal rather than a failure: chooseRows then builds the rows from the
// layer's shape type.
QStringList PMSelectorViewController::identifiersForLayerType(int kind, bool isGroupLayer) {
    switch (kind) {
    case ZVLayerKindBasic:
    case ZVLayerKindView:
        if (isGroupLayer)
            return {QStringLiteral("nameCell"), QStringLiteral("positionCell"), QStringLiteral("rotationCell")};
        return {QStringLiteral("selectionName"), QStringLiteral("nameCell"),       QStringLiteral("positionCell"),
                QStringLiteral("rotationCell"),  QStringLiteral("radiusCell"),     QStringLiteral("anchorCell"),
                QStringLiteral("clipBounds"),    QStringLiteral("attributesHeader"), QStringLiteral("viewCell"),
                QStringLiteral("contentsHeader"), QStringLiteral("contentsCell"),  QStringLiteral("shadowHeader"),
                QStringLiteral("shadow"),        QStringLiteral("filter")};
    case ZVLayerKindReplicator:
        return {QStringLiteral("selectionName"),    QStringLiteral("nameCell"),
                QStringLiteral("positionCell"),     QStringLiteral("rotationCell"),
                QStringLiteral("groupOpacityCell"), QStringLiteral("instanceTransformCell"),
                QStringLiteral("frameTransform"),   QStringLiteral("shadowHeader"),
                QStringLiteral("shadow")};
    case ZVLayerKindEmitter:
        return {QStringLiteral("selectionName"), QStringLiteral("nameCell"), QStringLiteral("positionCell"),
                QStringLiteral("emitterLayer"), QStringLiteral("emitterCell")};
    case ZVLayerKindTransform:
        // It draws only its sublayers: no fill, border or shadow rows.
        return {QStringLiteral("selectionName"), QStringLiteral("nameCell"), QStringLiteral("positionCell"),
                QStringLiteral("rotationCell"), QStringLiteral("anchorCell")};
    case ZVLayerKindEffect:
        return {QStringLiteral("selectionName"),    QStringLiteral("nameCell"),     QStringLiteral("positionCell"),
                QStringLiteral("anchorCell"),       QStringLiteral("groupOpacityCell"), QStringLiteral("shadowHeader"),
                QStringLiteral("shadow"),           QStringLiteral("Sublayers SettingHeader"),
                QStringLiteral("effectSublayersCell")};
    case ZVLayerKindMask:
        return {QStringLiteral("selectionName"), QStringLiteral("nameCell"),     QStringLiteral("positionCell"),
                QStringLiteral("rotationCell"),  QStringLiteral("anchorCell"),   QStringLiteral("groupOpacityCell"),
                QStringLiteral("maskHeader"),    QStringLiteral("invertMask"),   QStringLiteral("mask"),
                QStringLiteral("shadowHeader"),  QStringLiteral("shadow")};
    default:
        return {};
    }
}

// The local fillRows lambda hides the static method of that name, so each shape that ends in
// fillRows() gets the gradient editor as well. The join style and the group flag have no effect on
// the result. Shape types without a case, the plain path among them, get the fill rows alone.
QStringList PMSelectorViewController::identifiersForShapeType(int shapeType, int fillColorType, int /*lineJoinStyle*/,
                                                              bool advancedText, bool /*isAGroup*/) {
    // A gradient fill has its editor (type, stops, radii) under the fill row.
    auto fillRows = [fillColorType] {
        QStringList rows = PMSelectorViewController::fillRows();
        // The list starts with fillHeader and fill, so for a fill type of 1 gradientCell goes in
        // at index 2, ahead of borderHeader.
        if (fillColorType == 1)
            rows.insert(rows.indexOf(QStringLiteral("fill")) + 1, QStringLiteral("gradientCell"));
        return rows;
    };
    switch (shapeType) {
    case PMShapeTypeRoundedRect:
        return QStringList{QStringLiteral("radiusCell")} + fillRows();
    case PMShapeTypePolygon:
        return QStringList{QStringLiteral("polygonCell")} + fillRows();
    case PMShapeTypeStar:
        return QStringList{QStringLiteral("polygonCell"), QStringLiteral("starCell")} + fillRows();
    case PMShapeTypeOval:
        return QStringList{QStringLiteral("circleArc")} + fillRows();
    case PMShapeTypeText: {
        // moreTextHead does not contain the word Header, so tableViewViewForRow treats it as an
        // ordinary row: it sets no title on it and includes its controls in the Tab order.
        QStringList rows{QStringLiteral("textHeader"), QStringLiteral("textCell"), QStringLiteral("moreTextHead")};
        if (advancedText)
            rows << QStringLiteral("moreTextCell");
        rows << QStringLiteral("shadowHeader");
        if (fillColorType == 1)
            rows << QStringLiteral("shadowGradientType");
        rows << QStringLiteral("shadow");
        return rows;
    }
    case PMShapeTypeGroup:
        return {QStringLiteral("groupOpacityCell"), QStringLiteral("shadowHeader"), QStringLiteral("shadow")};
    default:
        return fillRows();
    }
}

QStringList PMSelectorViewController::identifiersFromPathGroups(const std::vector<std::shared_ptr<ZVPathGroup>>& layers) {
    // Layers of one kind (and group flag) add the same rows: each combination is asked once,
    // so a selection of thousands of layers costs a handful of row lists. The same pass finds
    // the layer that decides the shape rows: the last one that is not skipped, the last one
    // whose shape is not text when there is any, else the last text layer.
    QStringList collected;
    QSet<QString> seen;
    std::set<std::pair<int, bool>> kindsAdded;
    const ZVPathGroup* decider = nullptr;
    int deciderShape = 0;
    bool otherShapeSeen = false;
    for (const auto& layer : layers) {
        const int kind = layer->layerType();
        int shape = layer->shapeType();
        const bool group = shape == PMShapeTypeGroup;
        // The pair is the key for rows already added. Replicator and emitter rows do not depend on
        // the group flag, so it is stored as false for them and a second such layer adds nothing,
        // whatever its shape.
        if (kindsAdded.insert({kind, kind == ZVLayerKindReplicator || kind == ZVLayerKindEmitter ? false : group}).second) {
            QStringList rows;
            switch (kind) {
            case ZVLayerKindReplicator:
                rows = {QStringLiteral("selectionName"), QStringLiteral("nameCell"), QStringLiteral("positionCell"),
                        QStringLiteral("rotationCell"), QStringLiteral("groupOpacityCell")};
                break;
            case ZVLayerKindEmitter:
                rows = {QStringLiteral("selectionName"), QStringLiteral("nameCell"), QStringLiteral("positionCell")};
                break;
            default:
                rows = identifiersForLayerType(kind, group);
            }
            for (const QString& r : rows)
                if (!seen.contains(r)) {
                    seen.insert(r);
                    collected << r;
                }
        }
        // Layers of these kinds add rows to the collected list but do not decide the shape rows.
        // If the selection holds no others, that list is the answer.
        if (kind == ZVLayerKindBasic || kind == ZVLayerKindReplicator || kind == ZVLayerKindEmitter ||
            kind == ZVLayerKindEffect || kind == ZVLayerKindView || kind == ZVLayerKindTransform)
            continue;
        // Rectangles, rounded rectangles and ovals count as plain paths here, so several selected
        // layers get the fill rows without radiusCell or circleArc.
        if (shape == PMShapeTypeRect || shape == PMShapeTypeRoundedRect || shape == PMShapeTypeOval)
            shape = PMShapeTypePath;
        // A text layer after another shape is passed over, while another shape replaces a text
        // layer found before it. Text, star, text gives the star; star, polygon gives the polygon;
        // text, text gives the second text.
        if (shape == PMShapeTypeText && otherShapeSeen)
            continue;
        if (shape != PMShapeTypeText)
            otherShapeSeen = true;
        decider = layer.get();
        deciderShape = shape;
    }
    if (!decider)
        return collected;
    // Once a layer decides, the collected rows are dropped. A basic layer selected with a deciding
    // star that has a colour fill gives selectionName, positionCell, rotationCell, polygonCell,
    // starCell and the fill rows, without the basic layer's nameCell or filter.
    return QStringList{QStringLiteral("selectionName"), QStringLiteral("positionCell"), QStringLiteral("rotationCell")} +
           identifiersForShapeType(deciderShape, decider->fillColorType(), int(decider->lineJoinStyle()),
                                   decider->advancedTextAttributesEnabled(), deciderShape == PMShapeTypeGroup);
}

// ---- Observation and rebuilding ----

void PMSelectorViewController::startObserving() {
    QStringList paths{kSelectedPathContainer,
                      kSelectedPathContainers,
                      kFillColorTypePath,
                      kLineJoinStylePath,
                      QStringLiteral("selectedPathContainer.advancedTextAttributesEnabled"),
                      kGradientIndexPath,
                      kClosedCirclePath};
    paths += arcKeyPaths();
    paths += gradientKeyPaths();
    // The handler reads what it needs itself: asking for the new value would read every
    // selected layer through the proxy once per key path for nothing.
    for (const QString& path : paths)
        observations_.push_back(observe(path, 0, [this](const QString& keyPath, ns::Object*, const ns::Change&) {
            observed(keyPath);
        }));
}

// Cancelling the pending request before adding a new one restarts the delay, so a burst of changes
// ends in one refresh. Changes at 0, 0.02 and 0.04 seconds lead to a single update at about 0.09.
// The cancel has to name the same target, selector and argument as the request.
void PMSelectorViewController::scheduleGradientRefresh() {
    ns::RunLoop& loop = PMGlobalHelper::sharedInstance().runLoop();
    loop.cancelPreviousPerformRequests(this, kUpdateGradientSelector, ns::Value());
    std::weak_ptr<int> alive = alive_;
    loop.perform(this, kUpdateGradientSelector, ns::Value(), kGradientRefreshDelay, [this, alive] {
        if (!alive.expired())
            updateInstanceGradientCell();
    });
}

// Takes one changed key path through a fixed order of steps, several of which end the call. The
// gradient, arc and closed-circle steps come first because they update controls or the layer in
// place; what falls through and concerns the inspected layer or the selection can choose the rows
// anew. The name selectedPathContainers contains selectedPathContainer, so the filter before the
// rebuilding part lets both in.
void PMSelectorViewController::observed(const QString& keyPath) {
    std::shared_ptr<ZVPathGroup> layer = selectedPathContainer();
    bool gradientKey = false;
    for (const QString& g : gradientKeyPaths())
        gradientKey = gradientKey || keyPath.contains(g);
    const bool wellShowsGradient = gradientWell_ && gradientWell_->gradient();
    // Read only when it decides something: through the proxy it visits every selected layer.
    const int fillType = !layer || !(gradientKey || wellShowsGradient) ? 0
                         : isProxy(layer.get())                       ? int(layer->valueForKeyPath(QStringLiteral("fillColorType")).toInteger())
                                                                      : int(layer->fillColorType());
    // 2. Gradient values: the gradient well follows a moment later, once.
    if (fillType == 1 && gradientKey) {
        scheduleGradientRefresh();
        return;
    }
    // 3. A colour fill shows no gradient (several layers: the first with a gradient fill shows).
    if (fillType == 0 && wellShowsGradient) {
        // This step does not return: a change to a colour fill must still reach the rebuilding
        // below, which takes gradientCell out of the rows.
        if (isProxy(layer.get()))
            updateInstanceGradientCell();
        else
            gradientWell_->setGradient(nullptr);
    }
    // 4. The selected gradient stop's colour goes to the panel through the gradient well.
    if (keyPath == kGradientIndexPath) {
        if (layer && !isProxy(layer.get()) && layer->canUseInstanceGradientValue() && gradientWell_) {
            // The index is checked against both ends of the colour list before use: with three
            // colours, 0 to 2 are passed on, while -1 or 3 leaves the well's colour alone.
            const std::int64_t index = layer->valueForKey(QStringLiteral("currentSelectedGradientLocationIndex")).toInteger();
            const std::vector<cg::Color> colors = layer->gradientColors();
            if (index >= 0 && index < std::int64_t(colors.size()))
                gradientWell_->_setHiddenColorWellColor(colors[std::size_t(index)]);
        }
        updateGradientStopsView();
        return;
    }
    // 5. The arc editor's angles go to the layer it is wired to.
    if (layer && prevSelectionForArcView_.lock() == layer) {
        // The test of prevSelectionForArcView_ keeps the angles of one layer's editor from being
        // written to another layer. A change of any one of the three keys writes all three values.
        for (const QString& a : arcKeyPaths())
            if (keyPath.contains(a)) {
                if (std::shared_ptr<PMCircleArcState> arc = currentArcState()) {
                    layer->setValueForKey(ns::Value(arc->startAngle()), QStringLiteral("startCircleAngle"));
                    layer->setValueForKey(ns::Value(arc->endAngle()), QStringLiteral("endCircleAngle"));
                    layer->setValueForKey(ns::Value(arc->closed()), QStringLiteral("closedCircle"));
                }
                return;
            }
    }
    // 6. The model's closed flag goes to the arc editor without echo.
    if (keyPath == kClosedCirclePath) {
        if (std::shared_ptr<PMCircleArcState> arc = currentArcState(); arc && layer)
            arc->setClosed2(layer->valueForKeyPath(QStringLiteral("closedCircle")).toBool());
        return;
    }
    if (!keyPath.contains(kSelectedPathContainer))
        return;
    // 7. Rebuilding. While the rows are being chosen, the chooser takes in what it changes
    // itself. A new inspected object is reported to every observation of a key path through
    // it; once the rows were chosen for it, the others have nothing left to choose.
    if (rebuilding_)
        return;
    if (replacingInspected_ > 0 && rowsChosenForReplacement_ && keyPath.startsWith(kSelectedPathContainerDot))
        return;
    const std::vector<std::shared_ptr<ZVPathGroup>> selected = selectedPathContainers();
    if (!layer && selected.empty()) {
        // An emptied selection can be reported under several key paths; the flag lets the first of
        // them choose the empty rows and the others stop here.
        if (!prevPathContainerAlreadyNil_) {
            prevPathContainerAlreadyNil_ = true;
            chooseRows();
        }
        return;
    }
    if (keyPath == kSelectedPathContainers || keyPath == kSelectedPathContainer) {
        // The layers recorded at the last empty selection say nothing while the proxy still
        // stands for other layers (several selected, then none): it must let them go, or the
        // inspector goes on showing, and editing, layers that are no longer selected.
        const bool proxyOutOfStep = isProxy(layer.get()) && pathGroupArray_->pathGroups() != selected;
        const bool nowSet = selectedPathContainersSet();
        if (!proxyOutOfStep && sameLayers(prevSelectedPathGroups_, prevSelectedPathGroupsSet_, selected, nowSet))
            return;
    } else if (keyPath == kLineJoinStylePath) {
        return;
    }
    // Any change of the fill type can change the rows (a text layer's shadow row follows it
    // both ways), so every one rebuilds.
    prevPathContainerAlreadyNil_ = false;
    chooseRows();
}

// Null is refused while the proxy is inspected and hasSelectedPathContainers(2) holds, so that
// several selected layers go on being edited through it. chooseRows itself passes null when the
// selection is empty, to let go of the proxy.
void PMSelectorViewController::setSelectedPathContainer(const std::shared_ptr<ZVPathGroup>& layer) {
    if (!layer && isProxy(selectedPathContainer().get()) && hasSelectedPathContainers(2))
        return;
    inspect(layer);
}

// Brackets a change of the inspected object so that observed can tell the notices it causes from
// other changes. The counter allows one replacement to start inside another, as when chooseRows
// swaps in the proxy. rowsChosenForReplacement_ starts false for each, and the outer value is put
// back afterwards; otherwise an inner replacement could find the outer one's true and ignore its
// own key paths.
void PMSelectorViewController::inspect(const std::shared_ptr<ZVPathGroup>& layer) {
    const bool outerRowsChosen = std::exchange(rowsChosenForReplacement_, false);
    ++replacingInspected_;
    PMAbstractSelectorViewController::setSelectedPathContainer(layer);
    --replacingInspected_;
    rowsChosenForReplacement_ = outerRowsChosen;
}

void PMSelectorViewController::rebuild() {
    prevPathContainerAlreadyNil_ = false;
    chooseRows();
}

// Works out the rows for the inspected object and hands them to the table. With no layer but
// several selected, or with a proxy left for fewer than two, it sets another inspected object and
// returns instead; the notice from that change comes back through observed into a second call,
// which chooses the rows. Past the first test, every way out resets rebuilding_, or later calls
// would return at once.
void PMSelectorViewController::chooseRows() {
    if (rebuilding_)
        return;
    rebuilding_ = true;
    if (replacingInspected_ > 0)
        rowsChosenForReplacement_ = true;
    std::shared_ptr<ZVPathGroup> layer = selectedPathContainer();
    std::vector<std::shared_ptr<ZVPathGroup>> selected = selectedPathContainers();
    // Reads through the proxy for new layers, by the announcement and by the rows, read each
    // key of the layers once.
    std::optional<PMPathGroupArray::SharedReads> reads;

    // The proxy stands for the layers selected now, or for nothing.
    if (layer && isProxy(layer.get())) {
        if (selected.size() < 2) {
            pathGroupArray_->setPathGroups({});
            // Lowered before the inspected object changes, because observed chooses no rows while
            // the flag is set and the new object would be left with the old ones.
            rebuilding_ = false;
            setSelectedPathContainer(selected.size() == 1 ? selected.front() : nullptr);
            return;
        }
        if (pathGroupArray_->pathGroups() != selected) {
            // Here rebuilding_ stays set during inspect, so the notices for the new layers do not
            // start another pass; the rows are chosen further down from the proxy. After the move,
            // selected no longer holds the selection, but the branches below that read it run only
            // without a layer.
            pathGroupArray_->setPathGroups(std::move(selected));
            // The same proxy for other layers: every bound control reads its value anew.
            reads.emplace(pathGroupArray_);
            inspect(pathGroupArray_);
        }
    }

    QStringList rows;
    bool reload = true;
    if (layer && !isProxy(layer.get())) {
        const int kind = layer->layerType();
        const bool group = layer->shapeType() == PMShapeTypeGroup;
        // The false asks for the full list of the kind, not the short group one. A group, or a
        // kind with an empty list, gets the common rows and those of its shape: a group's rows end
        // in groupOpacityCell, shadowHeader and shadow.
        const QStringList kindRows = identifiersForLayerType(kind, false);
        if (!group && !kindRows.isEmpty()) {
            rows = kindRows;
        } else {
            rows = QStringList{QStringLiteral("selectionName"), QStringLiteral("nameCell"), QStringLiteral("positionCell"),
                               QStringLiteral("rotationCell"),  QStringLiteral("anchorCell"), QStringLiteral("clipBounds")} +
                   identifiersForShapeType(layer->shapeType(), layer->fillColorType(), int(layer->lineJoinStyle()),
                                           layer->advancedTextAttributesEnabled(), group);
        }
    } else if (layer) {
        rows = identifiersFromPathGroups(pathGroupArray_->pathGroups());
    } else if (selected.size() >= 2) {
        if (!pathGroupArray_) {
            pathGroupArray_ = PMPathGroupArray::make<PMPathGroupArray>();
            if (std::shared_ptr<PMPathView> canvas = pathView()) {
                pathGroupArray_->setUndoManager(canvas->undoManager());
                pathGroupArray_->setDelegate(canvas);
                pathGroupArray_->setPathView(canvas);
            }
        }
        pathGroupArray_->setPathGroups(std::move(selected));
        rebuilding_ = false;
        // The controls and the rows read the selected layers' values once for all of them.
        reads.emplace(pathGroupArray_);
        setSelectedPathContainer(pathGroupArray_);
        return;
    } else {
        rows = emptySelectionRows();
        // The record lets observed recognise the same selection later. One layer can be in
        // selected here, when it is selected but not inspected.
        prevSelectedPathGroups_.clear();
        for (const auto& l : selected)
            prevSelectedPathGroups_.push_back(l);
        prevSelectedPathGroupsSet_ = selectedPathContainersSet();
    }
    // Set before the reload, because tableViewViewForRow looks its rows up in identifiers() and
    // the rotation cell searches them for groupOpacityCell.
    setIdentifiers(rows);
    // The same rows for the same object again: the bound controls follow by themselves.
    if (shownOnce_ && rows == shownIdentifiers_ && shownObject_.lock() == layer && !isProxy(layer.get()))
        reload = false;
    // The proxy always reloads, since it is the same object for different layers and comparing
    // pointers proves nothing about it. What is shown is recorded even when there is no table to
    // reload.
    if (reload) {
        shownIdentifiers_ = rows;
        shownObject_ = layer;
        shownOnce_ = true;
        // The table goes with the window that shows it; the rows are kept for the next one.
        if (PMSelectorTableView* table = tableView())
            table->reloadData();
    }
    rebuilding_ = false;
}

// ---- Cells ----

QWidget* PMSelectorViewController::tableViewViewForRow(int row) {
    if (row < 0 || row >= identifiers().size())
        return nullptr;
    const QString identifier = identifiers()[row];
    PMSelectorTableCellView* cell = reuseCellWithIdentifier(identifier);
    if (identifier.contains(QStringLiteral("Header"))) {
        if (cell->titleLabel)
            cell->titleLabel->setText(headerTitleForIdentifier(identifier));
    }
    configureCell(cell, identifier);
    setHeight(cell->height(), row);
    // Tab runs through the rows' controls in row order.
    if (row == 0)
        prevCell_ = nullptr;
    // The chain relies on rows being asked for in ascending order from 0, as reloadData does. A
    // row without controls leaves prevCell_ alone, so the link jumps over it: a row with a1 and
    // a2, one with none and one with c1 give a1, a2, c1. The controls are listed after
    // configureCell, which may have hidden some.
    if (!identifier.contains(QStringLiteral("Header"))) {
        const QList<QWidget*> controls = cell->focusableControls();
        if (!controls.isEmpty()) {
            if (prevCell_) {
                const QList<QWidget*> before = static_cast<PMSelectorTableCellView*>(prevCell_.data())->focusableControls();
                if (!before.isEmpty())
                    QWidget::setTabOrder(before.back(), controls.front());
            }
            for (int i = 1; i < controls.size(); ++i)
                QWidget::setTabOrder(controls[i - 1], controls[i]);
            prevCell_ = cell;
        }
    }
    return cell;
}

// Wires one reused cell to the inspected layer, by identifier. Bindings go through this controller
// and a path such as selectedPathContainer.fillColor rather than to the layer itself, so the same
// binding serves a single layer and the proxy. shared_from_this needs the controller to be owned
// by a shared_ptr, as make provides.
void PMSelectorViewController::configureCell(PMSelectorTableCellView* cell, const QString& identifier) {
    std::shared_ptr<ZVPathGroup> layer = selectedPathContainer();
    const bool proxy = isProxy(layer.get());
    std::shared_ptr<ns::Object> self = shared_from_this();
    const bool panelVisible = ui::ColorPanel::sharedColorPanelExists() && ui::ColorPanel::shared().isVisible();
    auto wellWithTag = [cell](int tag) { return qobject_cast<ZTGradientColorWell*>(cell->viewWithTag(tag)); };
    const QString path = QStringLiteral("selectedPathContainer.");

    if (identifier == QStringLiteral("pathSetting")) {
        animateHelpButton_ = qobject_cast<QAbstractButton*>(cell->viewWithTag(10));
    } else if (identifier == QStringLiteral("popoverHelpCell")) {
        popoverHelpButton_ = qobject_cast<QAbstractButton*>(cell->viewWithTag(10));
    } else if (identifier == QStringLiteral("fill") || identifier == QStringLiteral("fillLite")) {
        if (!layer || proxy) {
            if (cell->colorWell)
                InspectorBinders::bindColorWell(cell->colorWell, InspectorBinders::kColor, self, path + QStringLiteral("fillColor"));
            pmShowBindTitle(cell->colorWell, *this, identifier);
            // The gradient editor's chosen stop takes the colour panel through it, for several
            // selected layers too; it shows the first one's gradient, as the editor does.
            if (proxy) {
                gradientWell_ = cell->gradientWell;
                updateInstanceGradientCell();
            }
            return;
        }
        if (panelVisible && identifier == lastColorWellIdentifier_)
            if (ZTGradientColorWell* w = wellWithTag(10))
                w->setActivated(false);
        if (cell->colorWell)
            InspectorBinders::bindColorWell(cell->colorWell, InspectorBinders::kColor, self, path + QStringLiteral("fillColor"));
        pmShowBindTitle(cell->colorWell, *this, identifier);
        gradientWell_ = cell->gradientWell;
        updateInstanceGradientCell();
        // With the colour panel open, the well that fits the fill type becomes active again: tag
        // 10 for type 0, tag 11 for other types, after switching 10 off. prevColorWellIdentifier_
        // is updated after the test, so here it still holds the value from before this call.
        if (panelVisible && prevColorWellIdentifier_ == identifier) {
            if (layer->fillColorType() == 0) {
                if (ZTGradientColorWell* w = wellWithTag(10))
                    w->setActivated(true);
            } else {
                if (ZTGradientColorWell* w = wellWithTag(10))
                    w->setActivated(false);
                if (ZTGradientColorWell* w = wellWithTag(11))
                    w->setActivated(true);
            }
        }
        prevColorWellIdentifier_ = identifier;
    } else if (identifier == QStringLiteral("gradientCell")) {
        gradientStopsView_ = cell->findChild<ZTGradientStopsView*>();
        updateGradientStopsView();
    } else if (identifier == QStringLiteral("viewCell")) {
        if (layer && cell->colorWell && cell->toColorWell) {
            InspectorBinders::bindColorWell(cell->colorWell, InspectorBinders::kColor, self, path + QStringLiteral("fillColor"));
            InspectorBinders::bindColorWell(cell->toColorWell, InspectorBinders::kColor, self, path + QStringLiteral("borderColor"));
        }
    } else if (identifier == QStringLiteral("border")) {
        if (layer && cell->colorWell)
            InspectorBinders::bindColorWell(cell->colorWell, InspectorBinders::kColor, self, path + QStringLiteral("borderColor"));
        pmShowBindTitle(cell->colorWell, *this, identifier);
    } else if (identifier == QStringLiteral("shadow")) {
        if (layer && cell->colorWell)
            InspectorBinders::bindColorWell(cell->colorWell, InspectorBinders::kColor, self,
                                            path + QStringLiteral("currentShadowColor"));
        // Visibility is set both ways, because the reused cell may have had its colour well and
        // label hidden for an inverted mask before.
        const bool hide = layer && layer->layerType() == ZVLayerKindMask && layer->invertMask();
        if (cell->colorWell)
            cell->colorWell->setVisible(!hide);
        if (cell->subText1)
            cell->subText1->setVisible(!hide);
    } else if (identifier == QStringLiteral("rotationCell")) {
        // Where the rows also show the group opacity, that row is the opacity's one field.
        const bool shownBelow = identifiers().contains(QStringLiteral("groupOpacityCell"));
        for (int tag : {11, 12})
            if (QWidget* w = cell->viewWithTag(tag))
                w->setVisible(!shownBelow);
    } else if (identifier == QStringLiteral("textCell")) {
        if (layer && cell->colorWell)
            InspectorBinders::bindColorWell(cell->colorWell, InspectorBinders::kColor, self, path + QStringLiteral("fillColor"));
        updateFontPopups(cell);
    } else if (identifier == QStringLiteral("moreTextCell")) {
        if (cell->colorWell)
            InspectorBinders::bindColorWell(cell->colorWell, InspectorBinders::kColor, self,
                                            path + QStringLiteral("textStrokeColor"));
        if (cell->toColorWell)
            InspectorBinders::bindColorWell(cell->toColorWell, InspectorBinders::kColor, self,
                                            path + QStringLiteral("textUnderlineColor"));
    } else if (identifier == QStringLiteral("circleArc")) {
        auto* arc = cell->findChild<PMCircleArcView*>();
        if (!arc || !layer || layer->shapeType() != PMShapeTypeOval)
            return;
        // A null angle is taken as 0. The values go in through startAngle2, endAngle2 and
        // setClosed2, while startObserving watches startAngle, endAngle and closed, the way back
        // to the layer.
        const ns::Dictionary nullZero{{QString::fromLatin1(ns::kNullPlaceholderBindingOption), ns::Value(0.0)}};
        arc->state()->bind(QStringLiteral("startAngle2"), self, path + QStringLiteral("startCircleAngle"), nullZero);
        arc->state()->bind(QStringLiteral("endAngle2"), self, path + QStringLiteral("endCircleAngle"), nullZero);
        arc->state()->setStartAngle2(layer->valueForKeyPath(QStringLiteral("startCircleAngle")).toDouble());
        arc->state()->setEndAngle2(layer->valueForKeyPath(QStringLiteral("endCircleAngle")).toDouble());
        arc->state()->setClosed2(layer->valueForKeyPath(QStringLiteral("closedCircle")).toBool());
        // A drag is one undo step.
        std::weak_ptr<int> alive = alive_;
        // arcDragDepth_ counts the undo groups opened here, so the end handler closes one only if
        // a start handler found an undo manager and opened it. A drag that began without a canvas
        // leaves the count at 0, and its end does nothing. The weak alive_ covers a drag that
        // outlasts the controller.
        arc->setDragHandlers(
            [this, alive] {
                if (alive.expired())
                    return;
                if (auto canvas = pathView(); canvas && canvas->undoManager()) {
                    canvas->undoManager()->beginUndoGrouping();
                    ++arcDragDepth_;
                }
            },
            [this, alive] {
                if (alive.expired() || arcDragDepth_ == 0)
                    return;
                --arcDragDepth_;
                if (auto canvas = pathView(); canvas && canvas->undoManager())
                    canvas->undoManager()->endUndoGrouping();
            });
        if (currentArcView_ != arc) {
            // announce lives to the end of this block, so the pointer is replaced while the change
            // of currentArcView is being announced. prevSelectionForArcView_ is set afterwards;
            // until then observed still compares with the layer wired before, and does not write
            // the editor's values to a layer it has just met.
            auto announce = announceChange(QStringLiteral("currentArcView"));
            currentArcView_ = arc;
        }
        prevSelectionForArcView_ = layer;
    } else if (identifier == QStringLiteral("instanceTransformCell") || identifier == QStringLiteral("frameTransform")) {
        // The replicator's live values: bound only while a replicator is inspected, since
        // reading them from another kind of layer would make it a live replicator.
        const bool replicator = layer && !proxy && layer->layerType() == ZVLayerKindReplicator;
        const char* keys[] = {"instanceCount", "instanceDelay"};
        const char* offsets[] = {"instanceRedOffset", "instanceGreenOffset", "instanceBlueOffset", "instanceAlphaOffset"};
        const bool first = identifier == QStringLiteral("instanceTransformCell");
        // Tags start at 1: instanceTransformCell uses 1 and 2 for the count and delay,
        // frameTransform 1 to 4 for the offsets. For other kinds of layer the fields are unbound,
        // because the reused cell may still be bound from a replicator.
        const int n = first ? 2 : 4;
        for (int i = 0; i < n; ++i) {
            auto* field = qobject_cast<PMStepTextField*>(cell->viewWithTag(i + 1));
            if (!field)
                continue;
            if (replicator)
                field->bindValue(self, path + QStringLiteral("replicatorLayer.") + QString::fromLatin1(first ? keys[i] : offsets[i]));
            else
                field->unbindValue();
        }
        if (first) {
            // The static instance transform, through its components (each change one undo step).
            const char* transformKeys[] = {"xTranslation", "yTranslation_InvertIfIOS", "zTranslation",
                                           "zRotation",    "xScale",                   "yScale"};
            // The components take tags 30 to 35 in the order of transformKeys, so xScale, at index
            // 4, has tag 34. They also need an instanceTransform; without one the fields are
            // unbound even for a replicator.
            for (int i = 0; i < 6; ++i)
                if (auto* field = qobject_cast<PMStepTextField*>(cell->viewWithTag(30 + i))) {
                    if (replicator && layer->instanceTransform())
                        field->bindValue(self, path + QStringLiteral("instanceTransform.") + QString::fromLatin1(transformKeys[i]));
                    else
                        field->unbindValue();
                }
            if (panelVisible && identifier == lastColorWellIdentifier_)
                if (ZTGradientColorWell* w = wellWithTag(10))
                    w->setActivated(false);
            if (ZTGradientColorWell* w = wellWithTag(10)) {
                if (replicator)
                    InspectorBinders::bindColorWell(w, InspectorBinders::kCGColor, self,
                                                    path + QStringLiteral("replicatorLayer.instanceColor"));
                else if (ControlBinding* b = ControlBinding::find(w))
                    b->unbind(InspectorBinders::kCGColor);
            }
        }
    }
}

// Runs at once from configureCell and observed, and delayed from scheduleGradientRefresh. It does
// nothing before a fill cell has given gradientWell_, or without a layer; in the latter case the
// well keeps what it shows.
void PMSelectorViewController::updateInstanceGradientCell() {
    std::shared_ptr<ZVPathGroup> layer = selectedPathContainer();
    if (!gradientWell_ || !layer)
        return;
    // Several selected layers: the editor's refresh shows the first one's gradient in the well.
    if (!isProxy(layer.get()))
        showGradientInWell(layer);
    updateGradientStopsView();
}

// The reads stand between startUseGradientInstanceVar and endUseGradientInstanceVar, the writes
// between startBatchUpdate and endBatchUpdate; nothing may return in between, or a pair stays
// open. A null layer clears the well before either pair is opened.
void PMSelectorViewController::showGradientInWell(const std::shared_ptr<ZVPathGroup>& layer) {
    if (!gradientWell_)
        return;
    if (!layer) {
        gradientWell_->setGradient(nullptr);
        return;
    }
    layer->startUseGradientInstanceVar();
    gradientWell_->startBatchUpdate();
    gradientWell_->setGradient(layer->gradient());
    gradientWell_->setInitialRelativePoint(layer->initialGradientRelativeLocation());
    gradientWell_->setEndRelativePoint(layer->endGradientRelativeLocation());
    gradientWell_->setGradientType(int(layer->gradientType()));
    gradientWell_->setInitialRadialGradientRelativeRadius(layer->initialRadialGradientRelativeRadius());
    gradientWell_->setEndRadialGradientRelativeRadius(layer->endRadialGradientRelativeRadius());
    gradientWell_->endBatchUpdate();
    layer->endUseGradientInstanceVar();
}

void PMSelectorViewController::boundDidChange() {
    PMGlobalHelper::sharedInstance().setLastSelectorViewBoundChangeDate(ns::Date::now());
}

// ---- Fonts ----

QStringList PMSelectorViewController::fontFamiliesForCodeType(int codeType) {
    // Code type 0 takes the families from a bundled list, not from this system, so the pop-up can
    // offer fonts that are not installed here. Entries that are not strings are skipped, and if no
    // list can be read the result is kSanFrancisco alone.
    if (codeType != 0)
        return QFontDatabase::families();
    QStringList families;
    const ns::Value list = ns::Bundle::mainBundle().propertyListForResource(kIOSFontsResource, QStringLiteral("txt"));
    if (list.isCollection())
        for (const ns::Value& v : list.toArray())
            if (v.kind() == ns::ValueKind::String)
                families << v.toString();
    // The system face of the target is offered first, on every system this runs on.
    families.removeAll(kSanFrancisco);
    // With the removal before it, this leaves the name in the list once, whether or not the
    // resource has it: Arial, kSanFrancisco, Courier becomes kSanFrancisco, Arial, Courier.
    families.prepend(kSanFrancisco);
    return families;
}

QStringList PMSelectorViewController::fontFacesForFamily(const QString& family) {
    if (family.toLower() == QStringLiteral("san francisco"))
        return {QStringLiteral("Regular"), QStringLiteral("UltraLight"), QStringLiteral("Thin"),  QStringLiteral("Light"),
                QStringLiteral("Medium"),  QStringLiteral("Bold"),       QStringLiteral("Heavy"), QStringLiteral("Black")};
    QStringList styles = QFontDatabase::styles(family);
    // A family this system lacks is drawn in the family that stands in for it: offer its faces.
    if (styles.isEmpty() && !family.isEmpty())
        styles = QFontDatabase::styles(QFontInfo(QFont(family)).family());
    return styles;
}

// Fills the family pop-up, then the faces of the layer's family, and selects the current values.
// Tag 1 must be a PMFontPopupButton; if either control is not found, nothing changes. findText
// matches the whole text with case, and a family that is not in the list gives -1, which leaves no
// item selected.
void PMSelectorViewController::updateFontPopups(PMSelectorTableCellView* cell) {
    auto* family = qobject_cast<PMFontPopupButton*>(cell->viewWithTag(1));
    auto* face = qobject_cast<QComboBox*>(cell->viewWithTag(2));
    if (!family || !face)
        return;
    std::shared_ptr<ZVPathGroup> layer = selectedPathContainer();
    std::shared_ptr<PMPathView> canvas = pathView();
    const int codeType = canvas ? zvCodeType(canvas->codeGenerator().get()) : 0;
    const QStringList families = fontFamiliesForCodeType(codeType);
    const QString familyName = layer ? layer->valueForKeyPath(QStringLiteral("fontFamilyName")).toString() : QString();
    family->clear();
    family->addItemsWithTitles(families);
    family->setCurrentIndex(family->findText(familyName));
    // The face chosen before is noted because clear drops it. It is restored if the new list has
    // it, but the layer's own face comes later and wins: with Light before and Bold in the layer,
    // Bold ends up selected when both are listed.
    const QString previous = face->currentText();
    face->clear();
    face->addItems(fontFacesForFamily(familyName));
    if (face->findText(previous) >= 0)
        face->setCurrentIndex(face->findText(previous));
    const QString faceName = layer ? layer->valueForKeyPath(QStringLiteral("fontTypeName")).toString() : QString();
    if (!faceName.isEmpty() && face->findText(faceName) >= 0)
        face->setCurrentIndex(face->findText(faceName));
    else if (faceName.isEmpty() && face->count() > 0)
        face->setCurrentIndex(std::max(0, face->findText(drawnFaceName(familyName, faceName))));
}

// Outside the system family, it asks the font system which style would be drawn and takes that if
// the list names it. Otherwise common names for an upright face are tried in order, and the first
// face is the last resort. With faces Bold, Italic and Roman and a drawn style of Regular, the
// names Regular and Book fail and Roman is returned. An empty list gives an empty string.
QString PMSelectorViewController::drawnFaceName(const QString& family, const QString& face) {
    // A layer without a face of its own is drawn in its family's regular member, which the
    // list need not name first (an italic face may sort before it).
    const QStringList faces = fontFacesForFamily(family);
    if (faces.isEmpty())
        return {};
    if (family.toLower() == QStringLiteral("san francisco"))
        return faces.contains(face) ? face : QStringLiteral("Regular");
    const QString drawn = QFontInfo(PMPathGroup::fontForFamilyName(family, face, cg::Font::kDefaultSize).toQFont()).styleName();
    if (faces.contains(drawn))
        return drawn;
    for (const char* regular : {"Regular", "Book", "Roman", "Normal", "Medium"})
        if (faces.contains(QString::fromLatin1(regular)))
            return QString::fromLatin1(regular);
    return faces.front();
}
