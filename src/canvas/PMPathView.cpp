// PMPathView: core state, numbered names, wiring, queries and change reports.
#include "canvas/PMPathView.h"

#include "layers/ZVPathGroup.h"
#include "pathmodel/PMBezierElement.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UUID.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// Only the ASCII digits count. QChar::isDigit would also accept digits of other scripts, which are
// kept in the base here.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The number a name carries for its base: its trailing digits, 1 without any.
int numberOfName(const QString& name, const QString& base) {
    // A bare name stands for number 1, so "rect" and "rect1" carry the same number.
    if (name.size() == base.size())
        return 1;
    bool ok = false;
    // The name is cut at the length of the base without comparing the text, so callers pass a base
    // taken from this very name. A suffix that is 0 or too large for an int gives 1: "rect0" and
    // "rect99999999999" both carry 1.
    const int n = QStringView(name).mid(base.size()).toInt(&ok);
    return ok && n > 0 ? n : 1;
}

// A base that cannot start an identifier is replaced by the default one.
QString usableBase(const QString& base) {
    // The test is for a letter, so a base starting with an underscore or a digit is replaced too.
    if (base.isEmpty() || !base.front().isLetter())
        return PMPathView::kLayerBaseName;
    return base;
}

// Post-order over a layer and its descendants, children in order, without recursion.
template <class F>
void forEachChildrenFirst(const std::shared_ptr<PMPathGroup>& top, F&& body) {
    if (!top)
        return;
    // Each entry pairs a layer with the index of its next child to visit. Deep trees thus use heap
    // memory rather than the call stack.
    std::vector<std::pair<std::shared_ptr<PMPathGroup>, std::size_t>> stack{{top, 0}};
    while (!stack.empty()) {
        // Both names refer into the vector, and pushing a child may move its storage. They must
        // not be used after the emplace_back below, which is why the index is advanced and the
        // child copied first.
        auto& [node, next] = stack.back();
        if (next < node->children().size()) {
            std::shared_ptr<PMPathGroup> child = node->children()[next++];
            if (child)
                stack.emplace_back(std::move(child), 0);
            continue;
        }
        // The layer is copied out before its entry is popped, as `node` refers to that entry. The
        // body then runs with all of the layer's children already handled.
        std::shared_ptr<PMPathGroup> done = node;
        stack.pop_back();
        body(done);
    }
}

} // namespace

// The setters below announce their own changes, so the keys are registered as manual. A new way of
// changing one of these values has to announce it as well, or bound views miss it.
NS_DEFINE_CLASS(PMPathView, ns::Object) {
    using V = PMPathView;
    cls.boxed("selectedIndexPaths", ns::ValueKind::Array, [](const V& v) { return ns::Value(v.selectedIndexPathValues()); },
              [](V& v, const ns::Value& paths) { v.setSelectedIndexPaths(indexPathsFromValue(paths)); })
        .manual();
    // An empty selection reads as a null value here, not as an empty array.
    cls.boxed("selectedPathContainers", ns::ValueKind::Array, [](const V& v) {
           ns::Array out = objectsOf(v.selectedPathContainers());
           return out.empty() ? ns::Value() : ns::Value(std::move(out));
       }).manual();
    cls.readOnly("selectedPathContainer", &V::selectedPathContainer).manual();
    // The root layers; announced where a whole scene takes their place.
    cls.boxed("pathContainers", ns::ValueKind::Array, [](const V& v) { return ns::Value(objectsOf(v.roots())); })
        .manual();
    cls.property("scale", &V::scale, &V::setScale).manual();
    // setFrame changes the model size but announces only "frame". The dependency declared here and
    // for the height carries that change to observers of these two keys.
    cls.property("width", &V::width, &V::setWidth).manual().affectedBy({QStringLiteral("frame")});
    cls.property("height", &V::height, &V::setHeight).manual().affectedBy({QStringLiteral("frame")});
    cls.property("frame", &V::frame, &V::setFrame).manual();
    cls.property("canvasColor", &V::canvasColor, &V::setCanvasColor).manual();
    cls.property("gridBlockWidth", &V::gridBlockWidth, &V::setGridBlockWidth).manual();
    cls.property("exportMode", &V::exportMode, &V::setExportMode).manual();
    cls.property("vertexMode", &V::vertexMode, &V::setVertexMode).manual();
    cls.property("currentExportFrame", &V::currentExportFrame, &V::setCurrentExportFrame).manual();
    cls.boxed("selectedBezierElement", ns::ValueKind::Object, [](const V& v) {
           return ns::Value(std::static_pointer_cast<ns::Object>(v.selectedBezierElement()));
       }).manual();
    cls.boxed("vertexesSelected", ns::ValueKind::Array, [](const V& v) { return ns::Value(v.vertexesSelectedValue()); })
        .manual();
    cls.property("vertexHandleMoveBehaviour", &V::vertexHandleMoveBehaviour, &V::setVertexHandleMoveBehaviour).manual();
}

ns::Array PMPathView::objectsOf(const GroupList& layers) {
    ns::Array out;
    out.reserve(layers.size());
    for (const auto& layer : layers)
        out.emplace_back(layer);
    return out;
}

// The announcement is held in a local so that the assignment falls within its lifetime. The
// element itself is kept weakly: once its owner drops it, the getter answers null.
void PMPathView::setSelectedBezierElement(const std::shared_ptr<PMBezierElement>& element) {
    auto announce = announceChange(QStringLiteral("selectedBezierElement"));
    selectedBezierElement_ = element;
}

void PMPathView::setVertexesSelected(std::vector<VertexSelection> selection) {
    auto announce = announceChange(QStringLiteral("vertexesSelected"));
    vertexesSelected_ = std::move(selection);
}

ns::Array PMPathView::vertexesSelectedValue() const {
    ns::Array out;
    out.reserve(vertexesSelected_.size());
    for (const VertexSelection& v : vertexesSelected_)
        out.push_back(ns::Value(ns::Dictionary{{QStringLiteral("pathContainerIndex"), ns::Value(std::int64_t(v.pathContainerIndex))},
                                               {QStringLiteral("vertexIndexes"), ns::Value(v.vertexIndexes)}}));
    return out;
}

void PMPathView::setVertexHandleMoveBehaviour(std::int32_t behaviour) {
    auto announce = announceChange(QStringLiteral("vertexHandleMoveBehaviour"));
    vertexHandleMoveBehaviour_ = behaviour;
}

// Only what needs no shared pointer to the canvas is set up here, as shared_from_this cannot be
// used in a constructor. The observers are registered in awake().
PMPathView::PMPathView()
    : undoManager_(std::make_shared<ns::UndoManager>(&PMGlobalHelper::sharedInstance().runLoop())),
      backingLayer_(std::make_shared<ca::Layer>()),
      uniqueId_(ns::UUID::makeString()),
      canvasColor_(cg::Color::colorWithDeviceRed(1, 1, 1)) {
    // The layer has to be given the first colour directly: setCanvasColor returns early for an
    // equal colour, so a later call with white would not reach it.
    backingLayer_->setBackgroundColor(canvasColor_);
    // The handles start at the origin of the null rectangle rather than at (0, 0), which is a real
    // place on the canvas.
    selectionControlPoints_.fill(cg::kRectNull.origin);
}

// Works with the raw pointer, as self() can no longer make a shared one during destruction.
PMPathView::~PMPathView() {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    runLoop().cancelPreviousPerformRequests(this);
}

ns::RunLoop& PMPathView::runLoop() const { return PMGlobalHelper::sharedInstance().runLoop(); }

// Runs once the object is owned by a shared pointer, which the observers and the weak captures
// need. An override has to call this version, or tree edits no longer reach the selection and the
// numbered names.
void PMPathView::awake() {
    auto& center = ns::NotificationCenter::defaultCenter();
    std::shared_ptr<PMPathView> me = self();
    center.addObserver(me, &PMPathView::childDidAdded, PMPathNotification::ChildAdd);
    center.addObserver(me, &PMPathView::childDidRemoved, PMPathNotification::ChildRemove);
    center.addObserver(me, &PMPathView::childDidMoved, PMPathNotification::ChildMoved);
    center.addObserver(me, &PMPathView::childrenDidAdded, PMPathNotification::ChildrenAdd);
    center.addObserver(me, &PMPathView::childDidMoved, PMPathNotification::ChildrenMoved);
    center.addObserver(me, &PMPathView::childrenDidRemoved, PMPathNotification::ChildrenRemove);
    center.addObserver(me, &PMPathView::pathGroupNameChanged, PMPathNotification::NameChanged);
    center.addObserver(me, &PMPathView::mainResponderChanged, kMainResponderChangedNotification);
    const auto& defaults = ns::UserDefaults::standardUserDefaults();
    pathAnimationDuration_ = defaults->floatForKey(QStringLiteral("pathAnimationDuration"));
    // A stored 0 is taken as no setting. The setter then uses 3 seconds and also writes that to
    // the defaults.
    if (pathAnimationDuration_ == 0)
        setPathAnimationDuration(3.0);
    showCanvasObjectsWhenAnimatePath_ = defaults->boolForKey(QStringLiteral("showCanvasObjectsWhenAnimatePath"));
    // The canvas owns this observation, so a strong capture in its block would keep the canvas
    // alive for good.
    std::weak_ptr<PMPathView> weak = me;
    // The new list is the stored one when the follow-up hears of it (it is told first): read
    // as it is, rather than boxed into values and back for each change.
    selectionObservation_ = observe(QStringLiteral("selectedIndexPaths"), 0,
                                    [weak](const QString&, ns::Object*, const ns::Change&) {
                                        if (auto canvas = weak.lock())
                                            canvas->selectionFollowUp(canvas->selectedIndexPaths());
                                    });
}

// ---- Display and geometry ----

void PMPathView::setNeedsDisplay(bool flag) {
    // A request cannot be withdrawn: false does nothing.
    if (!flag)
        return;
    // Counted even when no handler is installed, so a canvas without a widget still records its
    // requests.
    ++displayRequests_;
    if (displayHandler_)
        displayHandler_();
}

// Takes view points and derives the model size with the current scale: a frame of 800 x 600 at
// scale 2 gives a width of 400 and a height of 300. The width, height and canvas size setters all
// end here.
void PMPathView::setFrame(cg::Rect frame) {
    willChangeValueForKey(QStringLiteral("frame"));
    frame_ = frame;
    width_ = scale_ > 0 ? frame.size.width / scale_ : 0;
    height_ = scale_ > 0 ? frame.size.height / scale_ : 0;
    // A canvas with a model height of 50 or less leaves the shared global frame as it was. At
    // scale 2, a view height of 100 gives exactly 50 and is not passed on.
    if (height_ > 50)
        PMGlobalHelper::sharedInstance().setGlobalFrame({0, 0, width_, height_});
    // The layer works in model units and starts at (0, 0), wherever the view itself lies.
    backingLayer_->setFrame({0, 0, width_, height_});
    didChangeValueForKey(QStringLiteral("frame"));
    setNeedsDisplay(true);
}

// The width is in model units: 400 at scale 2 makes the view 800 wide, and setFrame divides it
// back to 400. The height is derived again from the unchanged view height.
void PMPathView::setWidth(double w) {
    cg::Rect f = frame_;
    f.size.width = w * scale_;
    setFrame(f);
}

void PMPathView::setHeight(double h) {
    cg::Rect f = frame_;
    f.size.height = h * scale_;
    setFrame(f);
}

void PMPathView::setScale(double scale) {
    // Written as a negated comparison so that NaN is refused as well. Infinity passes that test
    // and is caught by isfinite.
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    willChangeValueForKey(QStringLiteral("scale"));
    // The frame and the stored width and height stay as they are until setFrame runs again, while
    // pathViewHeight() divides by the new scale at once.
    scale_ = scale;
    didChangeValueForKey(QStringLiteral("scale"));
    setNeedsDisplay(true);
}

void PMPathView::setCanvasColor(const cg::Color& color) {
    // An equal colour causes no announcement and no redraw.
    if (color == canvasColor_)
        return;
    willChangeValueForKey(QStringLiteral("canvasColor"));
    canvasColor_ = color;
    backingLayer_->setBackgroundColor(color);
    didChangeValueForKey(QStringLiteral("canvasColor"));
    setNeedsDisplay(true);
}

void PMPathView::setGridBlockWidth(double width) {
    // NaN fails the comparison too and becomes 20.
    if (!(width > 0))
        width = 20;
    // The old width is captured before it is overwritten. Undo goes through this same setter,
    // which registers the width being replaced, and that becomes the redo. The weak pointer lets a
    // step left on the stack outlive the canvas.
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), old = gridBlockWidth_] {
        if (auto canvas = weak.lock())
            canvas->setGridBlockWidth(old);
    });
    willChangeValueForKey(QStringLiteral("gridBlockWidth"));
    gridBlockWidth_ = width;
    didChangeValueForKey(QStringLiteral("gridBlockWidth"));
    setNeedsDisplay(true);
}

// The size is in model units and the view origin is kept. Without a code generator the canvas
// counts as iOS here, whereas the two flip functions below then change nothing.
void PMPathView::setCanvasSize(cg::Size size) {
    std::shared_ptr<PMCodeGeneratorInterface> generator = codeGenerator();
    const bool ios = !generator || generator->codeType() == ZVCodeTypeIOS;
    // The positions have to be saved before the height changes and restored after it, so the two
    // loops must stay on either side of setFrame.
    if (ios)
        for (const auto& root : pathContainers_)
            root->saveCurrentYPos();
    setFrame({frame_.origin.x, frame_.origin.y, size.width * scale_, size.height * scale_});
    if (ios)
        for (const auto& root : pathContainers_)
            root->restoreYPos();
}

void PMPathView::setNilValueForKey(const QString& key) {
    if (key == QStringLiteral("width") || key == QStringLiteral("height")) {
        // Writing the present value back runs the normal setter, whose "frame" announcement makes
        // a cleared field read the number again.
        setValueForKey(valueForKey(key), key);
        return;
    }
    ns::Object::setNilValueForKey(key);
}

void PMPathView::setShowFirstPathPoint(bool show) {
    // Returning early keeps an unchanged value from adding an empty undo step.
    if (show == showFirstPathPoint_)
        return;
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), old = showFirstPathPoint_] {
        if (auto canvas = weak.lock())
            canvas->setShowFirstPathPoint(old);
    });
    showFirstPathPoint_ = show;
    // Undo and redo pass here too, so the stored default follows them.
    ns::UserDefaults::standardUserDefaults()->setBool(show, QStringLiteral("PMShowFirstPointKey"));
    setNeedsDisplay(true);
}

void PMPathView::setPathAnimationDuration(double seconds) {
    pathAnimationDuration_ = seconds;
    // Any value is used by this canvas, but only a positive one other than double(INT64_MAX) is
    // remembered. A stored 0 would be read as no setting by awake(). The default holds a float, so
    // the value read back may be slightly rounded.
    if (seconds > 0 && seconds != double(INT64_MAX))
        ns::UserDefaults::standardUserDefaults()->setFloat(float(seconds), QStringLiteral("pathAnimationDuration"));
}

void PMPathView::setShowCanvasObjectsWhenAnimatePath(bool show) {
    showCanvasObjectsWhenAnimatePath_ = show;
    ns::UserDefaults::standardUserDefaults()->setBool(show, QStringLiteral("showCanvasObjectsWhenAnimatePath"));
}

// ---- Change reports ----

void PMPathView::pathContainerDidUpdate(PMPathContainer& container, std::int32_t type) {
    // The type is recorded before the redraw is asked for, so a display handler that runs at once
    // finds the new type on the layer.
    if (auto* group = dynamic_cast<PMPathGroup*>(&container))
        group->setCurrentUpdateType(type);
    // Highlight and lock reports cause no redraw of the canvas here.
    if (type != PMPathUpdateTypeHighlight && type != PMPathUpdateTypeLocked)
        setNeedsDisplay(true);
}

// ---- Queries ----

PMPathView::GroupList PMPathView::recursivePathContainers() const {
    // All roots come before any descendant: roots A (holding B, which holds C) and D give A, D, B,
    // C. The result is a list of its own, so callers may edit the tree while going through it.
    GroupList out(pathContainers_.begin(), pathContainers_.end());
    for (const auto& root : pathContainers_) {
        GroupList below = root->descendants();
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// Follows the path one index per level: {1, 0, 2} is the third child of the first child of the
// second root. An empty path or an index past the end at any level gives null.
std::shared_ptr<PMPathGroup> PMPathView::pathContainerOfIndexPath(const ns::IndexPath& path) const {
    if (path.isEmpty() || path.indexAtPosition(0) >= pathContainers_.size())
        return nullptr;
    std::shared_ptr<PMPathGroup> layer = pathContainers_[path.indexAtPosition(0)];
    for (std::size_t i = 1; i < path.length() && layer; ++i) {
        const std::size_t index = path.indexAtPosition(i);
        layer = index < layer->children().size() ? layer->children()[index] : nullptr;
    }
    return layer;
}

// Paths that lead nowhere are left out, so the result can be shorter than `paths` and must not be
// matched with it by position.
PMPathView::GroupList PMPathView::pathContainersAtIndexPaths(const IndexPaths& paths) const {
    GroupList out;
    out.reserve(paths.size());
    for (const ns::IndexPath& p : paths)
        if (auto layer = pathContainerOfIndexPath(p))
            out.push_back(std::move(layer));
    return out;
}

// Both walk the tree as recursivePathContainers lists it: the roots, then each root's
// descendants depth first.
std::shared_ptr<PMPathGroup> PMPathView::pathGroupNamed(const QString& name) const {
    // With equal names the first layer in this order is answered. Each call lists the whole tree,
    // so it is costly inside a loop over layers.
    for (const auto& layer : recursivePathContainers())
        if (layer->name() == name)
            return layer;
    return nullptr;
}

std::shared_ptr<PMPathGroup> PMPathView::pathGroupWithUniqueId(const QString& identifier) const {
    // A parent pointer alone does not prove that a layer is in the tree. Each parent has to list
    // the node among its children, up to a node that is one of the roots.
    auto isInTree = [this](const std::shared_ptr<PMPathGroup>& layer) {
        std::shared_ptr<PMPathGroup> node = layer;
        while (std::shared_ptr<PMPathGroup> parent = node->parent()) {
            if (std::find(parent->children().begin(), parent->children().end(), node) == parent->children().end())
                return false;
            node = std::move(parent);
        }
        return std::find(pathContainers_.begin(), pathContainers_.end(), node) != pathContainers_.end();
    };
    // The index holds weak pointers and is not updated by tree edits, so an entry is believed only
    // if the layer still exists, still has this identifier and is still in the tree.
    auto indexed = [&]() -> std::shared_ptr<PMPathGroup> {
        auto it = layersByUniqueId_.find(identifier);
        if (it == layersByUniqueId_.end())
            return nullptr;
        std::shared_ptr<PMPathGroup> layer = it->second.lock();
        auto* scene = dynamic_cast<ZVPathGroup*>(layer.get());
        return scene && scene->uniqueIdentifier() == identifier && isInTree(layer) ? layer : nullptr;
    };
    if (std::shared_ptr<PMPathGroup> layer = indexed())
        return layer;
    // Walked in the order of recursivePathContainers: the last layer with an identifier wins.
    layersByUniqueId_.clear();
    for (const auto& layer : recursivePathContainers())
        if (auto* scene = dynamic_cast<ZVPathGroup*>(layer.get()))
            layersByUniqueId_[scene->uniqueIdentifier()] = layer;
    // The index is fresh now, so null means that no scene layer of the tree has the identifier.
    // Each such miss costs a full walk.
    return indexed();
}

std::shared_ptr<PMPathGroup> PMPathView::pathContainerAtPoint(cg::Point p) const {
    // Only roots are tested, in list order, and the first one whose path holds the point wins.
    // Whether it can be selected is not asked.
    for (const auto& root : pathContainers_)
        if (root->bezierPath().containsPoint(p))
            return root;
    return nullptr;
}

// The answers are positions in the root list, not index paths.
ns::IndexSet PMPathView::indexesOfGraphicsIntersectingRect(cg::Rect rect) const {
    ns::IndexSet out;
    for (std::size_t i = 0; i < pathContainers_.size(); ++i)
        if (pathContainers_[i]->canBeSelected() && pathContainers_[i]->isBezierPathIntersectRect(rect))
            out.addIndex(i);
    return out;
}

PMPathView::IndexPaths PMPathView::indexPathsOfPathContainersIntersectingRect(cg::Rect rect,
                                                                              const std::shared_ptr<PMPathGroup>& parent) const {
    // Works on a copy, as the parent's children are appended to it. The parent itself may be among
    // the roots and is left out below, so that a marquee does not pick a layer together with its
    // own children.
    GroupList candidates = pathContainers_;
    if (parent)
        candidates.insert(candidates.end(), parent->children().begin(), parent->children().end());
    IndexPaths out;
    for (const auto& layer : candidates)
        if (layer != parent && layer->canBeSelected() && layer->isBezierPathIntersectRect(rect))
            if (std::optional<ns::IndexPath> p = layer->indexPath())
                out.push_back(*p);
    return out;
}

std::optional<cg::BezierPath> PMPathView::bezierPathForPathContainerIndexes(const ns::IndexSet& indexes) const {
    if (indexes.isEmpty())
        return std::nullopt;
    cg::BezierPath path;
    // Indexes past the end are skipped. A set holding only such indexes gives an empty path, not
    // nullopt.
    for (std::size_t i : indexes.toVector())
        if (i < pathContainers_.size())
            path.appendBezierPath(pathContainers_[i]->bezierPath());
    return path;
}

cg::Rect PMPathView::flipRectIfIsCodeTypeUI(cg::Rect rect, cg::Rect mainRect) const {
    std::shared_ptr<PMCodeGeneratorInterface> generator = codeGenerator();
    if (generator && generator->codeType() == ZVCodeTypeIOS)
        rect.origin.y = mainRect.size.height - cg::rectGetMaxY(rect);
    return rect;
}

cg::Point PMPathView::flipPointIfIsCodeTypeUI(cg::Point p, cg::Rect mainRect) const {
    std::shared_ptr<PMCodeGeneratorInterface> generator = codeGenerator();
    if (generator && generator->codeType() == ZVCodeTypeIOS)
        p.y = mainRect.size.height - p.y;
    return p;
}

// ---- Wiring ----

void PMPathView::setupInitialStateForPathContainer(const std::shared_ptr<PMPathGroup>& layer) {
    // The canvas serves each layer both as its path view and as the delegate that receives its
    // change reports.
    std::shared_ptr<PMPathView> me = self();
    forEachChildrenFirst(layer, [&](const std::shared_ptr<PMPathGroup>& node) {
        node->setPathView(me);
        node->setDelegate(me);
        node->setUndoManager(undoManager_);
    });
}

void PMPathView::setupInitialStateForPathContainers(const GroupList& layers) {
    for (const auto& layer : layers)
        setupInitialStateForPathContainer(layer);
}

void PMPathView::observeRootFrame(const std::shared_ptr<PMPathGroup>& root) {
    // The observation is kept by the canvas, so its block holds the canvas weakly. Observing a
    // root twice would run the follow-up twice per change.
    std::weak_ptr<PMPathView> weak = self();
    rootFrameObservations_.push_back(root->observe(QStringLiteral("frame"), ns::ObservingOptionNew,
                                                   [weak](const QString&, ns::Object*, const ns::Change&) {
                                                       if (auto canvas = weak.lock())
                                                           canvas->rootFrameChanged();
                                                   }));
}

void PMPathView::rootFrameChanged() {
    // The stored bound lies 4 units inside the selection on each side: 100 x 80 at (10, 10)
    // becomes 92 x 72 at (14, 14).
    selectionsBound_ = cg::rectInset(boundOfSelectedPathContainers(), 4, 4);
    setNeedsDisplay(true);
}

void PMPathView::_setPathContainers(const GroupList& given) {
    // `given` must not be the canvas's own root list, as that list is emptied before `given` is
    // read. Null entries are dropped, so the loop below can use each root without a check.
    pathContainers_.clear();
    for (const auto& layer : given)
        if (layer)
            pathContainers_.push_back(layer);
    // The numbers and observations belong to the former scene. They have to go before the loop,
    // which numbers the new layers from 1 and adds their observations.
    sharedVarNames_.clear();
    rootFrameObservations_.clear();
    std::unordered_set<const PMPathGroup*> emptyGroups;
    for (const auto& root : pathContainers_) {
        if (root->shapeType() == PMShapeTypeGroup && root->children().empty())
            emptyGroups.insert(root.get());
        observeRootFrame(root);
        setupInitialStateForPathContainer(root);
        setupNumberedNameOfPathContainer(root);
    }
    // The empty groups are only noted in the loop and removed here, as erasing there would upset
    // the iteration. The other roots keep their order.
    std::erase_if(pathContainers_, [&](const std::shared_ptr<PMPathGroup>& root) {
        return emptyGroups.contains(root.get());
    });
    setNeedsDisplay(true);
    updateIconsLater(given);
}

// ---- Numbered names ----

QString PMPathView::baseOfName(const QString& name) {
    // All trailing digits go: "rect12" gives "rect", and "123" gives an empty base, which
    // usableBase turns into "layer".
    qsizetype end = name.size();
    while (end > 0 && isDigit(name[end - 1]))
        --end;
    return name.left(end);
}

QString PMPathView::takeNumberedName(QString base) {
    base = usableBase(base);
    PMNumberRuns& taken = sharedVarNames_[base];
    // Gaps are filled first: with 1, 2 and 4 taken, "rect" gets "rect3" and then "rect5". The
    // number is marked as taken at once, so two calls in a row never give the same name. Number 1
    // is left unwritten.
    const int n = taken.smallestFree();
    taken.insert(n);
    return n == 1 ? base : base + QString::number(n);
}

QString PMPathView::sharedNumberedVarName(const QString& name) {
    // A null name gives an empty string and takes no number.
    if (name.isNull())
        return QStringLiteral("");
    // The first character is never taken for a digit of the number.
    qsizetype end = name.size();
    // For "7" the base stays "7", which does not start with a letter, so the name is numbered from
    // "layer".
    while (end > 1 && isDigit(name[end - 1]))
        --end;
    return takeNumberedName(name.left(end));
}

void PMPathView::setupNumberedNameOfPathContainer(const std::shared_ptr<PMPathGroup>& layer) {
    // The default names made here come from the count, as the names given below do: a layer
    // named this way does not search the tree for a holder of its name, which made naming
    // thousands of layers take time in the square of their number.
    ++numberingNames_;
    // The count goes down however the function is left, even by an exception. It is a count rather
    // than a flag, so that a nested call does not end the state for the outer one.
    const struct Done {
        int& depth;
        ~Done() { --depth; }
    } done{numberingNames_};
    forEachChildrenFirst(layer, [this](const std::shared_ptr<PMPathGroup>& node) {
        if (node->storedName().isEmpty()) {
            // A layer without a name makes its default one through this canvas, numbered.
            (void)node->name();
            // The default name was numbered by the canvas when it was made. Going on would take a
            // second number for the same layer.
            if (!node->storedName().isEmpty())
                return;
        }
        // The number in the old name is not kept: "rect7" becomes "rect" when 1 is free. A
        // name-change report would make pathGroupNameChanged release the old name's number, which
        // another layer may hold.
        node->setNameWithoutNotification(takeNumberedName(baseOfName(node->storedName())));
    });
}

void PMPathView::setupNumberedNameOfPathContainers(const GroupList& layers) {
    for (const auto& layer : layers)
        setupNumberedNameOfPathContainer(layer);
}

void PMPathView::removeNumberedNameOfNamed(const QString& name) {
    if (name.isNull())
        return;
    const QString base = baseOfName(name);
    // The runs are stored under the usable base, while the number is read with the raw one: "123"
    // releases number 123 of "layer". Using find avoids creating an entry for a base not seen
    // before.
    auto it = sharedVarNames_.find(usableBase(base));
    if (it != sharedVarNames_.end())
        it->second.erase(numberOfName(name, base));
}

void PMPathView::removeNumberedNameOfPathContainer(const std::shared_ptr<PMPathGroup>& layer) {
    // Reads the stored name, as name() could make a default one and take a number in the middle of
    // releasing them.
    forEachChildrenFirst(layer, [this](const std::shared_ptr<PMPathGroup>& node) { removeNumberedNameOfNamed(node->storedName()); });
}

std::set<int> PMPathView::numbersInUseForBase(const QString& base) const {
    // The base is looked up as given. An empty one is not turned into "layer" and finds nothing.
    auto it = sharedVarNames_.find(base);
    return it == sharedVarNames_.end() ? std::set<int>{} : it->second.numbers();
}

// ---- Notifications ----

bool PMPathView::isOwnNotification(const ns::Notification& n) const {
    // The notification center is shared, so each canvas hears the edits of every other one. A
    // report without a sender is treated as foreign.
    auto it = n.userInfo.find(QStringLiteral("sender"));
    return it != n.userInfo.end() && it->second.toString() == uniqueId_;
}

void PMPathView::postTree(const QString& name, const ns::Value& object, ns::Dictionary userInfo) {
    // The identifier replaces a "sender" the caller may have put in. Without it the handlers of
    // this canvas would ignore the report.
    userInfo[QStringLiteral("sender")] = ns::Value(uniqueId_);
    ns::NotificationCenter::defaultCenter().postNotificationName(name, object, userInfo);
}

ns::Array PMPathView::indexPathArray(const IndexPaths& paths) const {
    ns::Array out;
    out.reserve(paths.size());
    for (const auto& p : paths)
        out.emplace_back(p);
    return out;
}

PMPathView::IndexPaths PMPathView::indexPathsFromValue(const ns::Value& value) {
    IndexPaths out;
    // Accepts one index path or a collection of them. Entries of another kind are skipped, and any
    // other value gives an empty list.
    if (value.kind() == ns::ValueKind::IndexPath)
        out.push_back(value.toIndexPath());
    else if (value.isCollection())
        for (const ns::Value& v : value.toArray())
            if (v.kind() == ns::ValueKind::IndexPath)
                out.push_back(v.toIndexPath());
    return out;
}

void PMPathView::retakeNumberedNamesOfPathContainers(const GroupList& layers) {
    // The names stay as they are and only their numbers are marked as taken. That makes the
    // visiting order unimportant, so a plain stack will do, and taking a number twice changes
    // nothing.
    GroupList work = layers;
    while (!work.empty()) {
        std::shared_ptr<PMPathGroup> layer = work.back();
        work.pop_back();
        if (!layer)
            continue;
        const QString name = layer->storedName();
        // A layer without a name takes no number, but its children are still visited.
        if (!name.isEmpty()) {
            const QString base = baseOfName(name);
            sharedVarNames_[usableBase(base)].insert(numberOfName(name, base));
        }
        work.insert(work.end(), layer->children().begin(), layer->children().end());
    }
}

void PMPathView::childDidAdded(const ns::Notification& n) {
    if (!isOwnNotification(n))
        return;
    // A layer back in the tree (an undone removal, a regrouped child) holds its name again.
    retakeNumberedNamesOfPathContainers(pathContainersAtIndexPaths(indexPathsFromValue(n.object)));
    // The flag is up only while the selection changes, for whatever reads disableNameChangeNotf()
    // during that time.
    disableNameChangeNotf_ = true;
    changeSelectionIndexPaths(indexPathsFromValue(n.object));
    disableNameChangeNotf_ = false;
}

void PMPathView::childDidRemoved(const ns::Notification& n) {
    if (!isOwnNotification(n))
        return;
    removeFromSelectionIndexPaths(indexPathsFromValue(n.object));
    // The index path no longer leads to the removed layer, so its name has to come with the
    // notification.
    auto it = n.userInfo.find(QStringLiteral("name"));
    if (it != n.userInfo.end())
        removeNumberedNameOfNamed(it->second.toString());
}

void PMPathView::childDidMoved(const ns::Notification& n) {
    // A move changes neither names nor the selection here and only asks for a redraw.
    if (isOwnNotification(n))
        setNeedsDisplay(true);
}

void PMPathView::childrenDidAdded(const ns::Notification& n) {
    if (!isOwnNotification(n))
        return;
    // The numbers are taken before the selection changes, so an observer of the selection that
    // asks for a new name cannot be given one of these.
    retakeNumberedNamesOfPathContainers(pathContainersAtIndexPaths(indexPathsFromValue(n.object)));
    changeSelectionIndexPaths(indexPathsFromValue(n.object));
}

void PMPathView::childrenDidRemoved(const ns::Notification& n) {
    if (!isOwnNotification(n))
        return;
    removeFromSelectionIndexPaths(indexPathsFromValue(n.object));
    // A removal of several layers brings its names as a list, and each is released in turn.
    auto it = n.userInfo.find(QStringLiteral("names"));
    if (it != n.userInfo.end() && it->second.isCollection())
        for (const ns::Value& name : it->second.toArray())
            removeNumberedNameOfNamed(name.toString());
    setNeedsDisplay(true);
}

void PMPathView::pathGroupNameChanged(const ns::Notification& n) {
    if (!isOwnNotification(n))
        return;
    // The old number has to be released before the new one is taken. Renaming "rect" to "rect1"
    // keeps number 1 of the same base, and the reverse order would leave it free while the layer
    // still holds it.
    auto old = n.userInfo.find(QStringLiteral("oldName"));
    if (old != n.userInfo.end())
        removeNumberedNameOfNamed(old->second.toString());
    auto now = n.userInfo.find(QStringLiteral("name"));
    // An empty new name takes no number.
    if (now != n.userInfo.end() && !now->second.toString().isEmpty()) {
        const QString name = now->second.toString();
        const QString base = baseOfName(name);
        sharedVarNames_[usableBase(base)].insert(numberOfName(name, base));
    }
    nameDidChange();
}

// The focus follows the pane that took it; a timeline reports with the identifier of its own
// canvas, so that another document's canvas keeps its focus.
void PMPathView::mainResponderChanged(const ns::Notification& n) {
    // A report from another canvas fails this test and, unless it carries this canvas's
    // identifier, the one below too, so the focus stays as it was.
    if (n.object.toObject().get() == this) {
        mainFirstResponder_ = PMMainFirstResponderCanvas;
        return;
    }
    auto it = n.userInfo.find(QStringLiteral("UUID"));
    if (it != n.userInfo.end() && it->second.toString() == uniqueId_)
        mainFirstResponder_ = PMMainFirstResponderTimeline;
}
