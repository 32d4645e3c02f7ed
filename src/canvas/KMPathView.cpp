// KMPathView: the live layer tree, change reports and the code-text refresh of the scene.
#include "canvas/KMPathView.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerKeyframeTrackAdapter.h"
#include "animation/ZVLayerTimelines.h"
#include "codegen/ZVCodeGenerator.h"
#include "codeemit/ZVSceneCodeWriter.h"
#include "layers/ZVLiveLayerBuilding.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/Transaction.h"
#include "platform/cg/Image.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// One factor for the whole process, shared by all canvases and starting at 1. It is handed out by
// reference, so the static getter and setter further down work on the same variable.
double& backingScale() {
    static double factor = 1;
    return factor;
}

using NoActions = ZVActionsDisabled;

// The fill is white at alpha 0, so only the 2 point black stroke shows what lies beneath it. The
// layer comes back without a superlayer; pathLayer() and pathLayer2() hang it under the backing
// layer and keep it.
std::shared_ptr<ca::ShapeLayer> makeOverlay(double zPosition, cg::Rect bounds) {
    auto layer = std::make_shared<ca::ShapeLayer>();
    layer->setFrame(bounds);
    layer->setFillColor(cg::Color::colorWithDeviceRed(1, 1, 1, 0));
    layer->setStrokeColor(cg::Color::colorWithDeviceRed(0, 0, 0));
    layer->setLineWidth(2);
    layer->setLineCap(QStringLiteral("round"));
    layer->setLineJoin(QStringLiteral("round"));
    layer->setZPosition(zPosition);
    return layer;
}

// Gives a borrowed pointer, valid only while the caller holds the shared one. Null comes back both
// for an empty pointer and for a group that is not a ZVPathGroup, so callers need a single test
// for the two cases.
ZVPathGroup* scene(const std::shared_ptr<PMPathGroup>& layer) { return dynamic_cast<ZVPathGroup*>(layer.get()); }

// A child's live layer under its parent's: a mask layer as the parent's mask, any other on
// top of the parent's sublayers. False for a layer that is not a scene layer.
bool attachLiveChild(ca::Layer& parentLive, const std::shared_ptr<PMPathGroup>& child) {
    ZVPathGroup* s = scene(child);
    if (!s)
        return false;
    // A mask is a property of the parent's live layer and not one of its sublayers, which is why
    // detaching and restacking treat it apart. A parent has one mask, so with several mask
    // children the one attached last stays.
    if (s->layerType() == ZVLayerKindMask)
        parentLive.setMask(s->layer());
    else
        parentLive.addSublayer(s->layer());
    // True also tells the tree walks below that they may go on into this child's own children; on
    // false they leave out its whole subtree.
    return true;
}

} // namespace

namespace {
// One document animation as the code generator reads it: its timelines in runs by layer,
// each run with the layer's group row.
class CodeAnimation : public ZVCodeAnimationInterface {
public:
    explicit CodeAnimation(std::shared_ptr<ZVAnimation> animation) : animation(std::move(animation)) {}
    QString title() const override { return animation->title(); }
    // The address of the animation itself, not of this adapter, so two adapters of one animation
    // count as the same.
    const void* identity() const override { return animation.get(); }
    std::shared_ptr<ns::Object> externalObject() const override { return animation->externalObject(); }
    void setExternalObject(const std::shared_ptr<ns::Object>& object) override { animation->setExternalObject(object); }
    // One entry per layer, in the order the layers first appear. A stored animation need not
    // keep a layer's timelines together (they are sorted only as the list is edited), and two
    // entries of one layer would declare its group twice and add the second over the first.
    std::vector<ZVCodeLayerTimelines> layerTimelines() const override {
        std::vector<ZVCodeLayerTimelines> runs;
        // Maps a layer to the index of its entry in runs. For runs of layers A, B, A the first two
        // calls add entries 0 and 1; the third emplace finds A already there, leaves added false
        // and appends its timelines to entry 0.
        std::unordered_map<const ZVPathGroup*, std::size_t> entryOf; // the runs hold the layers
        animation->enumerateTimelinesUsingBlock(
            [&](const ZVAnimation::TimelineList& timelines, const std::shared_ptr<ZVPathGroup>& owner) {
                // Timelines reported without an owning layer have no entry to go into and are left
                // out of the code.
                if (!owner)
                    return;
                // runs.size() is read before the push below, so the stored index is exactly the
                // place the new entry takes.
                auto [it, added] = entryOf.emplace(owner.get(), runs.size());
                if (added)
                    runs.push_back({owner, {}, ZVLayerTimelines::groupKeyframeAttributeIfMade(*owner)});
                for (const auto& t : timelines)
                    runs[it->second].timelines.push_back({t, t->enabled()});
            });
        return runs;
    }
    const std::shared_ptr<ZVAnimation> animation;
};
} // namespace

// The document's animation list as the code generator reads it.
class KMPathView::CodeAnimations : public ZVCodeAnimationListInterface {
public:
    // One adapter per animation for as long as the animation is in the list: the generator
    // reads the list many times in one run and must meet the same objects each time.
    std::vector<std::shared_ptr<ZVCodeAnimationInterface>> animations() const override {
        std::vector<std::shared_ptr<CodeAnimation>> kept;
        if (auto controller = list.lock()) {
            // Keyed by the animations the old adapters hold alive while the map lives.
            std::unordered_map<const ZVAnimation*, std::shared_ptr<CodeAnimation>> known;
            for (const auto& adapter : adapters_)
                known.emplace(adapter->animation.get(), adapter);
            for (const auto& a : controller->animations()) {
                if (!a)
                    continue;
                // An animation met before keeps its adapter, and only a new one gets a fresh
                // adapter. Making them anew on each call would change the objects under a
                // generator that is still reading.
                const auto it = known.find(a.get());
                kept.push_back(it != known.end() ? it->second : std::make_shared<CodeAnimation>(a));
            }
        }
        // Adapters of animations that left the list are dropped here, together with the strong
        // reference they held. When the controller is gone, kept is still empty, so the call
        // returns no animations and forgets the old adapters.
        adapters_ = std::move(kept);
        return {adapters_.begin(), adapters_.end()};
    }
    double totalDurationFromAnimationIncludingGroupAnimation(const ZVCodeAnimationInterface& animation) const override {
        auto controller = list.lock();
        // Only adapters made by this class lead back to a ZVAnimation. An animation of another
        // class, or a list whose controller is gone, gives a duration of 0.
        auto* known = dynamic_cast<const CodeAnimation*>(&animation);
        return controller && known ? controller->totalDurationFromAnimationIncludingGroupAnimation(*known->animation) : 0;
    }
    // Weak, so the adapter does not keep the document's list alive. setAnimationListController
    // points it at the current list.
    std::weak_ptr<ZVAnimationListController> list;

private:
    // Mutable because the const animations() swaps in the new set of adapters on each call.
    mutable std::vector<std::shared_ptr<CodeAnimation>> adapters_;
};

// What the code generator reads of its canvas.
class KMPathView::CodeCanvas : public ZVCodeCanvasInterface {
public:
    // The canvas owns this object and also gives it to the generator it owns, so a strong pointer
    // back would form a cycle that keeps the canvas alive. Once the canvas is gone, the getters
    // return an empty string, 0, nullopt or null.
    explicit CodeCanvas(std::weak_ptr<KMPathView> canvas) : canvas_(std::move(canvas)) {}
    QString uniqueId() const override {
        auto c = canvas_.lock();
        return c ? c->uniqueId() : QString();
    }
    double pathViewHeight() const override {
        auto c = canvas_.lock();
        return c ? c->pathViewHeight() : 0;
    }
    std::optional<cg::Color> rootLayerBackgroundColor() const override {
        auto c = canvas_.lock();
        return c ? std::optional<cg::Color>(c->canvasColor()) : std::nullopt;
    }
    // codeAnimations_ exists from the canvas's construction on, so the test is on the document's
    // list: without one the generator is given null rather than an empty list. The answer changes
    // when a list is set, which is why setAnimationListController passes it on again.
    std::shared_ptr<ZVCodeAnimationListInterface> animationListController() const override {
        auto c = canvas_.lock();
        return c && c->documentAnimationList() ? c->codeAnimations_ : nullptr;
    }
    std::shared_ptr<ZVCodeBindContainerInterface> bindContainer() const override {
        auto c = canvas_.lock();
        return c ? std::dynamic_pointer_cast<ZVCodeBindContainerInterface>(c->bindContainer()) : nullptr;
    }
    // The root layers' live layers sit under the backing layer: iOS flips compare with it.
    std::shared_ptr<ca::Layer> rootLayer() const override {
        auto c = canvas_.lock();
        return c ? c->layer() : nullptr;
    }
    // Motion paths and path morphs name other layers by identifier.
    std::shared_ptr<ZVPathGroup> pathGroupWithUniqueId(const QString& identifier) const override {
        auto c = canvas_.lock();
        return c ? c->pathGroupWithUniqueId(identifier) : nullptr;
    }

private:
    std::weak_ptr<KMPathView> canvas_;
};

// Keys marked manual() are announced by the willChange and didChange pairs, or the announceChange
// call, in the methods below. Code that writes one of the fields behind them directly leaves
// observers with the old value.
NS_DEFINE_CLASS(KMPathView, PMPathView) {
    using V = KMPathView;
    cls.readOnly("codeAttributedText", &V::codeAttributedText).manual();
    // Observed through ("codeGenerator.codeType"): the generator the canvas has (none before
    // its first use).
    cls.boxed("codeGenerator", ns::ValueKind::Object,
              [](const V& v) { return ns::Value(std::static_pointer_cast<ns::Object>(v.codeGenerator_)); })
        .manual();
    cls.property("codeTextViewVisible", &V::codeTextViewVisible, &V::setCodeTextViewVisible).manual();
    cls.property("generatedFileType", &V::generatedFileType, &V::setGeneratedFileType).manual();
    cls.property("selectedKeyframeAttribute", &V::selectedKeyframeAttribute, &V::setSelectedKeyframeAttribute).manual();
    cls.property("selectedKeytimeIndex", &V::selectedKeytimeIndex, &V::setSelectedKeytimeIndex).manual();
    cls.property("canShowPathGroupsHandle", &V::canShowPathGroupsHandle, &V::setCanShowPathGroupsHandle).manual();
    cls.property("secondPerPoint", &V::secondPerPoint, &V::setSecondPerPoint);
}

// shared_from_this() cannot be used yet in a constructor, so whatever needs a weak pointer to the
// canvas waits for awake().
KMPathView::KMPathView() : codeAnimations_(std::make_shared<CodeAnimations>()) {
    backingLayer_->setZPosition(10001);
    // Removed before the canvas goes (the destructor), so the handler never outlives it.
    liveTreeHandler_ = ca::Layer::addTreeChangeHandler(backingLayer_.get(), [this] { liveTreeChanged(); });
}

// Pictures still being read for the canvas are not wanted any more.
KMPathView::~KMPathView() {
    ca::Layer::removeTreeChangeHandler(liveTreeHandler_);
    cancelPictureReading();
}

void KMPathView::liveTreeChanged() {
    // Layers lent out to be drawn alone come back to where they were: nothing shown changed.
    if (sublayerLoans_ > 0)
        return;
    // A plain count of changes to what is shown. Relaxed order is enough for the number itself,
    // but a reader on another thread may not conclude from it that other canvas data has been
    // written.
    shownChanges_.fetch_add(1, std::memory_order_relaxed);
    if (liveTreeChangeHandler_)
        liveTreeChangeHandler_();
}

// Builds a usable canvas: awake() calls shared_from_this(), so it can run only after make_shared
// has given the object an owner. A KMPathView built any other way must be owned by a shared_ptr
// and awakened before its code is generated.
std::shared_ptr<KMPathView> KMPathView::make(cg::Rect frame) {
    auto canvas = std::make_shared<KMPathView>();
    canvas->awake();
    canvas->setFrame(frame);
    return canvas;
}

double KMPathView::backingScaleFactor() { return backingScale(); }
// Zero, negative and NaN factors become 1. The call only stores the value; text layers take it up
// the next time their contents scale is set, for example through setScale.
void KMPathView::setBackingScaleFactor(double factor) { backingScale() = factor > 0 ? factor : 1; }

double KMPathView::pagePictureScale() const {
    // Without a Qt application object there is no screen to ask, and the screen's ratio counts as
    // 1.
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    // The larger of the two ratios wins. With a backing scale of 1, a screen ratio of 2 and a zoom
    // of 1.5, pageScaleForDevice is asked for 2 * 1.5 = 3, and its answer is then capped at
    // kPageDrawingScale. A negative zoom counts as 0.
    const double ratio = std::max(backingScale(), screen ? screen->devicePixelRatio() : 1.0);
    // Past the scale documents keep, the renderer draws the page again while it is shown
    // rather than the picture holding that many pixels for good.
    return std::min(cg::Image::kPageDrawingScale, cg::Image::pageScaleForDevice(ratio * std::max(scale(), 0.0)));
}

void KMPathView::awake() {
    PMPathView::awake();
    // Must be set before the forced update at the end of awake(): that makes the generator, and
    // sceneCodeGenerator() dereferences codeCanvas_.
    codeCanvas_ = std::make_shared<CodeCanvas>(std::static_pointer_cast<KMPathView>(shared_from_this()));
    textCodeUpdateInterval_ = 1.0;
    // The number of fraction digits of either kind of code changes what is generated.
    std::weak_ptr<KMPathView> weak = std::static_pointer_cast<KMPathView>(shared_from_this());
    for (const char* key : {"PMDecimalPoint", "ZVDecimalPoint"})
        defaultsObservations_.push_back(ns::UserDefaults::standardUserDefaults()->observe(
            QString::fromLatin1(key), ns::ObservingOptionNew, [weak](const QString&, ns::Object*, const ns::Change&) {
                if (auto canvas = weak.lock())
                    canvas->updateCodeText();
            }));
    // Even with the code view hidden this call makes the generator, since sceneCodeGenerator()
    // runs before the test for visibility. Force skips the minimum interval between runs.
    updateCodeTextForceUpdate(true, false);
    observeKeypathChanges();
}

// ---- Code ----

std::shared_ptr<ZVCodeGenerator> KMPathView::sceneCodeGenerator() {
    // Made on first use and kept. The animation controller given here is null when the canvas has
    // no document list yet; setAnimationListController supplies it later.
    if (!codeGenerator_) {
        codeGenerator_ = std::make_shared<ZVCodeGenerator>();
        // Without the scene writer the generator knows no layers and writes empty classes.
        ZVSceneCodeWriter::installOn(*codeGenerator_);
        codeGenerator_->setPathView(codeCanvas_);
        codeGenerator_->setAnimationController(codeCanvas_->animationListController());
        observeGenerator();
    }
    return codeGenerator_;
}

// Does not make a generator: the result is null until sceneCodeGenerator() has run or one has been
// set.
std::shared_ptr<PMCodeGeneratorInterface> KMPathView::codeGenerator() const { return codeGenerator_; }

void KMPathView::setCodeGenerator(const std::shared_ptr<ZVCodeGenerator>& generator) {
    auto announcement = announceChange(QStringLiteral("codeGenerator"));
    codeGenerator_ = generator;
    // A generator that already carries a scene writer keeps it. Null is accepted as well: it drops
    // the present generator and its observation, and the next sceneCodeGenerator() call makes a
    // new one.
    if (codeGenerator_ && !codeGenerator_->sceneCodeWriter())
        ZVSceneCodeWriter::installOn(*codeGenerator_);
    if (codeGenerator_) {
        codeGenerator_->setPathView(codeCanvas_);
        codeGenerator_->setAnimationController(codeCanvas_->animationListController());
    }
    observeGenerator();
}

void KMPathView::setAnimationListController(const std::shared_ptr<PMAnimationListInterface>& list) {
    PMPathView::setAnimationListController(list);
    // The adapter is pointed at the new list before the generator is given its controller again,
    // so a generator that reads the list at once meets the new one.
    codeAnimations_->list = documentAnimationList();
    if (codeGenerator_)
        codeGenerator_->setAnimationController(codeCanvas_->animationListController());
    updateCodeText();
}

// An option change of the generator toggles its "propertyUpdated": the code follows.
void KMPathView::observeGenerator() {
    // Dropped before the test for null, so a canvas whose generator was taken away no longer
    // listens to the old one.
    generatorObservation_.reset();
    if (!codeGenerator_)
        return;
    std::weak_ptr<KMPathView> weak = std::static_pointer_cast<KMPathView>(shared_from_this());
    generatorObservation_ = codeGenerator_->observe(QStringLiteral("propertyUpdated"), ns::ObservingOptionNew,
                                                    [weak](const QString&, ns::Object*, const ns::Change&) {
                                                        if (auto canvas = weak.lock())
                                                            canvas->updateCodeText();
                                                    });
}

void KMPathView::setCodeTextViewVisible(bool visible) {
    if (visible == codeTextViewVisible_)
        return;
    willChangeValueForKey(QStringLiteral("codeTextViewVisible"));
    codeTextViewVisible_ = visible;
    didChangeValueForKey(QStringLiteral("codeTextViewVisible"));
    // No code is built while the view is hidden, so the text may be behind the scene when it is
    // shown. The flag has to be set before this call, or the update would return early.
    if (visible)
        updateCodeText();
}

// Unlike a refresh, this takes the text at once, whether or not the code view is visible and
// however recent the last run was. A type that equals the current one returns early and rebuilds
// nothing.
void KMPathView::setGeneratedFileType(std::int32_t type) {
    if (type == generatedFileType_)
        return;
    willChangeValueForKey(QStringLiteral("generatedFileType"));
    generatedFileType_ = type;
    didChangeValueForKey(QStringLiteral("generatedFileType"));
    std::shared_ptr<ZVCodeGenerator> generator = sceneCodeGenerator();
    QString text;
    switch (type) {
    case 0: text = generator->implementationFileString(); break;
    case 1:
        // Type 1 depends on the language: when languageType() is 1 it gives the same string as
        // type 2, otherwise the header file. A type outside 0 to 3 leaves the text empty.
        text = generator->languageType() == 1 ? generator->ZVMethodImplementationString() : generator->headerFileString();
        break;
    case 2: text = generator->ZVMethodImplementationString(); break;
    case 3: text = generator->ZVMethodHeaderString(); break;
    default: break;
    }
    willChangeValueForKey(QStringLiteral("codeAttributedText"));
    codeText_ = text;
    didChangeValueForKey(QStringLiteral("codeAttributedText"));
}

void KMPathView::scheduleCodeRefresh(double delay) {
    // One request is pending at a time and each new one restarts the wait: three calls in quick
    // succession give one run, a full delay after the third. Cancel and perform must use the same
    // target, selector and argument, or the old request would stay.
    runLoop().cancelPreviousPerformRequests(this, kUpdateCodeSelector, ns::Value());
    std::weak_ptr<KMPathView> weak = std::static_pointer_cast<KMPathView>(shared_from_this());
    runLoop().perform(this, kUpdateCodeSelector, ns::Value(), delay, [weak] {
        if (auto canvas = weak.lock())
            canvas->updateCodeTextForceUpdate(false, false);
    });
}

// The common gate for code refreshes: it makes sure there is a generator, then stops if the view
// is hidden, puts the run off if the last was too recent or one is under way, and otherwise
// generates at once.
void KMPathView::updateCodeTextForceUpdate(bool force, bool savePointAttributes) {
    std::shared_ptr<ZVCodeGenerator> generator = sceneCodeGenerator();
    if (!codeTextViewVisible_)
        return;
    const double now = runLoop().currentTime();
    // With the interval of 1.0 set in awake() and a last run at 10.0, a call at 10.4 is put off by
    // kCodeRetryDelay, while one at 11.0 goes through because 1.0 is not less than 1.0. Before the
    // first run there is no date, and nothing is put off.
    if (!force && lastDateUpdateCodeText_ && now - *lastDateUpdateCodeText_ < textCodeUpdateInterval_) {
        scheduleCodeRefresh(kCodeRetryDelay);
        return;
    }
    // The run about to start covers what a waiting request would have done, so that request is
    // withdrawn.
    runLoop().cancelPreviousPerformRequests(this, kUpdateCodeSelector, ns::Value());
    // A run already building (a refresh reached from inside generation) is tried again later
    // rather than lost, so the code view never stays behind the scene.
    if (generator->isGeneratingText()) {
        scheduleCodeRefresh(kCodeRetryDelay);
        return;
    }
    // Noted before generating, so the interval counts from the start of a run, and forced runs
    // count too.
    lastDateUpdateCodeText_ = now;
    generateCode(savePointAttributes);
}

// Generation runs on the main thread, where the model lives.
void KMPathView::generateCode(bool savePointAttributes) {
    if (savePointAttributes)
        for (const auto& layer : selectedPathContainers())
            layer->saveCurrentPointAttributes();
    codeGenerator_->setCodeOrigin({0, 0});
    codeGenerator_->setCodeOriginHeight(0);
    ZVCodeGenerator::Roots roots;
    roots.reserve(pathContainers_.size());
    // Roots that are not ZVPathGroup are left out, so roots may be shorter than pathContainers_.
    for (const auto& root : pathContainers_)
        if (auto layer = std::dynamic_pointer_cast<ZVPathGroup>(root))
            roots.push_back(std::move(layer));
    std::optional<QString> text = codeGenerator_->generateAttributeTextFromPathContainers(roots, generatedFileType_);
    ++codeGenerations_;
    // When the generator returns no text, the previous text stays and observers hear nothing,
    // though the run has been counted.
    if (!text)
        return;
    willChangeValueForKey(QStringLiteral("codeAttributedText"));
    codeText_ = *text;
    didChangeValueForKey(QStringLiteral("codeAttributedText"));
}

void KMPathView::nameDidChange() { scheduleCodeRefresh(kCodeRetryDelay); }

// ---- Change reports ----

void KMPathView::pathContainerDidUpdate(PMPathContainer& container, std::int32_t type) {
    // A container that is not a PMPathGroup still gets the redraw and the code refresh; only the
    // update type and the icon steps need a group.
    auto* group = dynamic_cast<PMPathGroup*>(&container);
    if (group)
        group->setCurrentUpdateType(type);
    // Highlighting follows the pointer and changes nothing in the scene, so it is neither counted
    // nor reported, and it asks for no code refresh either.
    if (type != PMPathUpdateTypeHighlight)
        shownChanges_.fetch_add(1, std::memory_order_relaxed);
    if (type != PMPathUpdateTypeHighlight && changeReportHandler_)
        changeReportHandler_(type);
    bool refresh = true;
    switch (type) {
    case PMPathUpdateTypeHighlight:
        refresh = false;
        // A layer that never had an icon gets one when the pointer first reaches it.
        if (group && !isAddedShape_ && !group->icon() && group->shapeType() != PMShapeTypeGroup)
            updateIconForPathContainer(std::static_pointer_cast<PMPathGroup>(group->weak_from_this().lock()), 0);
        break;
    // Locking needs no redraw, but refresh stays true, so the code is still generated again.
    case PMPathUpdateTypeLocked:
        break;
    case PMPathUpdateTypeShadow:
    case PMPathUpdateTypeFillOrBorderColor:
    case PMPathUpdateTypeCirclePath:
    case 12:
        setNeedsDisplay(true);
        break;
    case PMPathUpdateTypeCodeOnly:
        updateCodeTextForceUpdate(false, false);
        break;
    // The remaining types may move or resize a layer, so the selection bounds are worked out again
    // before the redraw. A new update type lands here, and in the default of the next switch,
    // unless it is given a case.
    default:
        updateSelectionBoundsForSelectedPathContainers();
        setNeedsDisplay(true);
        break;
    }
    // What the layer list's icon shows changed: its style, text, visibility or shape.
    switch (type) {
    case PMPathUpdateTypeHighlight:
    case PMPathUpdateTypeRotation:
    case PMPathUpdateTypePositionOrSize:
    case PMPathUpdateTypeShadow:
    case PMPathUpdateTypeLocked:
    case PMPathUpdateTypeVertexEdit:
    case 12:
    case PMPathUpdateTypeCodeOnly:
        break;
    default:
        if (group)
            updateIconForPathContainer(std::static_pointer_cast<PMPathGroup>(group->weak_from_this().lock()), 0);
        break;
    }
    // This replaces any request the CodeOnly case has just scheduled, because scheduleCodeRefresh
    // cancels the waiting one first.
    if (refresh)
        scheduleCodeRefresh(kCodeRefreshDelay);
}

// A root's frame changed: besides the redraw, the code follows 2.0 s later with the selected
// layers' point attributes saved (each change asks once; none replaces another).
void KMPathView::rootFrameChanged() {
    PMPathView::rootFrameChanged();
    std::weak_ptr<KMPathView> weak = std::static_pointer_cast<KMPathView>(shared_from_this());
    runLoop().perform(this, QStringLiteral("updateTextCodeUsedWhenUpdateFrame"), ns::Value(), 2.0, [weak] {
        if (auto canvas = weak.lock())
            canvas->updateCodeTextForceUpdate(false, true);
    });
}

// ---- Keyframe selection ----

void KMPathView::setSelectedKeyframeAttribute(const std::shared_ptr<ZVKeyFrameAttribute>& attribute) {
    std::shared_ptr<ZVKeyFrameAttribute> previous = selectedKeyframeAttribute_.lock();
    // The previous attribute is told to drop its selected key time only when the selection is
    // cleared, not when another attribute takes its place. The canvas holds the attribute weakly,
    // so it may already be gone.
    if (!attribute && previous)
        previous->_setSelectedKeytimeValueNil();
    willChangeValueForKey(QStringLiteral("selectedKeyframeAttribute"));
    selectedKeyframeAttribute_ = attribute;
    // Ends the observation of the previous attribute, so its later index changes no longer move
    // the canvas's index.
    keytimeObservation_.reset();
    if (attribute && followsSelectedKeytime_) {
        std::weak_ptr<KMPathView> weak = std::static_pointer_cast<KMPathView>(shared_from_this());
        // The index flows from the attribute to the canvas here, through the variant that does not
        // write it back. The ordinary setter would send it to the attribute again.
        keytimeObservation_ = attribute->observe(QStringLiteral("selectedKeytimeIndex"), ns::ObservingOptionNew,
                                                 [weak](const QString&, ns::Object* object, const ns::Change&) {
                                                     auto canvas = weak.lock();
                                                     auto* selected = dynamic_cast<ZVKeyFrameAttribute*>(object);
                                                     if (canvas && selected)
                                                         canvas->setSelectedKeytimeIndexWithoutTriggerCurrentTime(
                                                             selected->selectedKeytimeIndex());
                                                 });
    }
    didChangeValueForKey(QStringLiteral("selectedKeyframeAttribute"));
}

void KMPathView::removeObserverAddedInInit() {
    // Clearing the flag matters as much as dropping the observation: otherwise the next attribute
    // to be selected would be observed again.
    followsSelectedKeytime_ = false;
    keytimeObservation_.reset();
}

std::shared_ptr<ZVLayerKeyframeTrack> KMPathView::selectedKeyframeTrack() const {
    return zvLayerKeyframeTrack(selectedKeyframeAttribute());
}

void KMPathView::setSelectedKeytimeIndex(std::int64_t index) {
    if (index == selectedKeytimeIndex_)
        return;
    // The canvas stores the index before passing it on. Going from 0 to 3, it stores 3 and sets 3
    // on the attribute; when the observer reports 3 back, the index is already equal and the call
    // ends there.
    setSelectedKeytimeIndexWithoutTriggerCurrentTime(index);
    if (std::shared_ptr<ZVKeyFrameAttribute> attribute = selectedKeyframeAttribute_.lock())
        attribute->setSelectedKeytimeIndex(index);
}

void KMPathView::setSelectedKeytimeIndexWithoutTriggerCurrentTime(std::int64_t index) {
    if (index == selectedKeytimeIndex_)
        return;
    willChangeValueForKey(QStringLiteral("selectedKeytimeIndex"));
    selectedKeytimeIndex_ = index;
    didChangeValueForKey(QStringLiteral("selectedKeytimeIndex"));
}

// ---- Layer handles ----

void KMPathView::setCanShowPathGroupsHandle(bool show) {
    // Repeated calls with the same value cost no redraw, which matters because
    // hideThenShowPathHandleAfterDelayTime calls this for each layer of a moved selection.
    if (show == canShowPathGroupsHandle_)
        return;
    updateSelectionBoundsForSelectedPathContainers();
    willChangeValueForKey(QStringLiteral("canShowPathGroupsHandle"));
    canShowPathGroupsHandle_ = show;
    didChangeValueForKey(QStringLiteral("canShowPathGroupsHandle"));
    setNeedsDisplay(true);
}

std::shared_ptr<ZVPathGroup> KMPathView::pathGroupWithUniqueId(const QString& identifier) const {
    return std::dynamic_pointer_cast<ZVPathGroup>(PMPathView::pathGroupWithUniqueId(identifier));
}

// There is no test for an unchanged value: the handler is called each time, and a redraw is asked
// for on stopping as well as on starting.
void KMPathView::setPlaybackClockActive(bool active) {
    playbackClockActive_ = active;
    if (playbackClockHandler_)
        playbackClockHandler_(active);
    setNeedsDisplay(true);
}

void KMPathView::hideThenShowPathHandleAfterDelayTime(double delay) {
    setCanShowPathGroupsHandle(false);
    // Every layer of a moved selection asks in turn: a request filed with the same delay less
    // than a millisecond ago already brings the handles back when this one would.
    const double now = runLoop().currentTime();
    // With a delay of 0.5, a request at 5.0000 is filed and one at 5.0004 is dropped as its
    // duplicate. One at 5.2 cancels the first, so the handles return at 5.7 and not at 5.5. The
    // test that now is not before the filing time keeps a clock that went back from matching.
    if (handleReshowPending_ && handleReshowDelay_ == delay && now >= handleReshowFiledAt_ &&
        now - handleReshowFiledAt_ < 0.001)
        return;
    const QString selector = QStringLiteral("showPathHandleAfterDelay");
    runLoop().cancelPreviousPerformRequests(this, selector, ns::Value());
    handleReshowFiledAt_ = now;
    handleReshowDelay_ = delay;
    handleReshowPending_ = true;
    std::weak_ptr<KMPathView> weak = std::static_pointer_cast<KMPathView>(shared_from_this());
    runLoop().perform(this, selector, ns::Value(), delay, [weak] {
        if (auto canvas = weak.lock()) {
            // Cleared before the handles are shown, so a request made from then on is filed and
            // not taken for a duplicate of this one.
            canvas->handleReshowPending_ = false;
            canvas->setCanShowPathGroupsHandle(true);
        }
    });
}

// ---- Scale ----

void KMPathView::setScale(double scale) {
    // The base call comes first because updateLayersDrawingFactor multiplies by scale_, which has
    // to hold the new zoom by then.
    PMPathView::setScale(scale);
    updateLayersDrawingFactor();
    // The handle squares keep their size on screen.
    resetCursorRects();
}

// Leaves the contents scale of text layers and the cursor rectangles as they are; callers that
// need those to follow the zoom use setScale.
void KMPathView::_setScale(double scale) { PMPathView::_setScale(scale); }

void KMPathView::updateLayersDrawingFactor() {
    NoActions scope;
    // Text layers anywhere in the tree get as many pixels per point as they are shown with: a
    // backing scale of 2 at zoom 1.5 gives 3. Left at the old value, text would be drawn too
    // coarse after zooming in.
    for (const auto& layer : recursivePathContainers())
        if (ZVPathGroup* s = scene(layer); s && s->layerType() == ZVLayerKindText)
            s->layer()->setContentsScale(backingScale() * scale_);
}

void KMPathView::updatePathGroupDrawingFactor(const std::shared_ptr<PMPathGroup>& layer) {
    ZVPathGroup* s = scene(layer);
    if (!s || s->layerType() != ZVLayerKindText)
        return;
    NoActions scope;
    s->layer()->setContentsScale(backingScale() * scale_);
}

void KMPathView::updateCurvedPoint() {
    NoActions scope;
    pathLayer()->setPath(std::make_shared<cg::BezierPath>(allPathContainersBezierPath()));
}

std::shared_ptr<ca::ShapeLayer> KMPathView::pathLayer() {
    // Made on first use, with the canvas size of that moment. Its z position of 100 draws it over
    // sublayers with a lower one whatever their order, and pathLayer2 at 1000 lies over it in
    // turn.
    if (!pathLayer_) {
        pathLayer_ = makeOverlay(100, {0, 0, width_, height_});
        backingLayer_->addSublayer(pathLayer_);
    }
    return pathLayer_;
}

std::shared_ptr<ca::ShapeLayer> KMPathView::pathLayer2() {
    if (!pathLayer2_) {
        pathLayer2_ = makeOverlay(1000, {0, 0, width_, height_});
        backingLayer_->addSublayer(pathLayer2_);
    }
    return pathLayer2_;
}

// ---- Installing ----

void KMPathView::setupInitialStateForPathContainer(const std::shared_ptr<PMPathGroup>& layer) {
    PMPathView::setupInitialStateForPathContainer(layer);
    // A text layer that joins the canvas gets the current zoom here; updateLayersDrawingFactor
    // reaches only layers already in the tree.
    updatePathGroupDrawingFactor(layer);
}

void KMPathView::_setPathContainers(const GroupList& roots) {
    // A scene installed over another takes the old one's live layers off first.
    {
        NoActions scope;
        // Has to run before the base call, which replaces pathContainers_: afterwards the old
        // roots could no longer be reached from here and their live layers would stay on show.
        for (const auto& old : pathContainers_)
            detachLiveLayer(old);
    }
    PMPathView::_setPathContainers(roots);
    setupInitialLayer();
    updateCodeTextForceUpdate(false, false);
}

void KMPathView::removeAllPathContainers() {
    {
        NoActions scope;
        for (const auto& root : pathContainers_)
            detachLiveLayer(root);
    }
    PMPathView::removeAllPathContainers();
}

// ---- Live layer tree ----

std::shared_ptr<ca::Layer> KMPathView::liveLayerOf(const std::shared_ptr<PMPathGroup>& layer) const {
    ZVPathGroup* s = scene(layer);
    return s ? s->layer() : nullptr;
}

void KMPathView::detachLiveLayer(const std::shared_ptr<PMPathGroup>& layer) {
    ZVPathGroup* s = scene(layer);
    if (!s)
        return;
    // Asks for the existing live layer, which may be null; then there is nothing to take off.
    std::shared_ptr<ca::Layer> live = s->existingLayer();
    if (!live)
        return;
    if (std::shared_ptr<PMPathGroup> parent = layer->parent())
        if (std::shared_ptr<ca::Layer> parentLive = liveLayerOf(parent); parentLive && parentLive->mask() == live) {
            parentLive->setMask(nullptr);
            return;
        }
    live->removeFromSuperlayer();
}

void KMPathView::setupInitialLayer() {
    NoActions scope;
    for (const auto& root : pathContainers_) {
        ZVPathGroup* layer = scene(root);
        std::shared_ptr<ca::Layer> live = layer ? layer->layer() : nullptr;
        if (!live)
            continue;
        // Each root goes on top of the one before, so the first entry of pathContainers_ ends up
        // lowest.
        backingLayer_->addSublayer(live);
        setupInitialSublayersOfPathGroups(root->children(), root);
        // Fitted once its whole subtree hangs under the canvas: a frame is kept in the
        // superlayer's space, so a live layer fitted before (or never) reports a wrong one.
        // The root's fit goes down to the children naming it as their parent; the others are
        // fitted on their own, and so are all of them when the root's path gives no frame
        // (which leaves its live layer as it was).
        for (const auto& child : root->children())
            if (child->parent() != root)
                child->updateLayerPath();
        if (!layer->updateLayerPathReportingFit())
            for (const auto& child : root->children())
                if (child->parent() == root)
                    child->updateLayerPath();
    }
}

// Iterative, so that a deep document cannot exhaust the stack.
void KMPathView::setupInitialSublayersOfPathGroups(const GroupList& children, const std::shared_ptr<PMPathGroup>& parent) {
    // Pairs of a child list and its owner still to be hung. The last pair is taken first, which
    // does not affect stacking: the children of one owner are attached together, in list order.
    std::vector<std::pair<GroupList, std::shared_ptr<PMPathGroup>>> work{{children, parent}};
    std::vector<std::shared_ptr<PMPathGroup>> effects;
    while (!work.empty()) {
        // Moved out before pop_back destroys the entry. The loop may also grow the vector, which
        // would leave a reference into it dangling.
        auto [list, owner] = std::move(work.back());
        work.pop_back();
        std::shared_ptr<ca::Layer> ownerLive = liveLayerOf(owner);
        if (!ownerLive)
            continue;
        for (const auto& child : list) {
            if (!attachLiveChild(*ownerLive, child))
                continue;
            if (!child->children().empty())
                work.emplace_back(child->children(), child);
        }
        // Effect layers are only noted here and handled after the walk, when the live layers of
        // the whole subtree are attached.
        if (ZVPathGroup* o = scene(owner); o && o->layerType() == ZVLayerKindEffect)
            effects.push_back(owner);
    }
    for (const auto& effect : effects) {
        // The children of an effect layer save their points against the one frame they share. A
        // zero frame gives no measure to save against, so those children are left alone.
        const cg::Rect frame = boundOfPathContainers(effect->children());
        if (!cg::rectIsZero(frame))
            for (const auto& child : effect->children())
                child->saveCurrentPointAttributesWithFrame(frame);
    }
}

// Hangs the descendants only: the live layer of the given layer itself has to be placed by the
// caller, as placeLiveLayerAtIndexPath does. Children already attached are added again in list
// order, so they end up in that order. A null layer does nothing.
void KMPathView::setupLayerForPathGroup(const std::shared_ptr<PMPathGroup>& layer) {
    std::vector<std::shared_ptr<PMPathGroup>> work{layer};
    while (!work.empty()) {
        std::shared_ptr<PMPathGroup> owner = work.back();
        work.pop_back();
        std::shared_ptr<ca::Layer> ownerLive = liveLayerOf(owner);
        if (!ownerLive)
            continue;
        for (const auto& child : owner->children())
            if (attachLiveChild(*ownerLive, child))
                work.push_back(child);
    }
    if (layer)
        layer->updateLayerPath();
}

void KMPathView::setupLayersForPathContainers(const GroupList& layers) {
    for (const auto& layer : layers)
        setupLayerForPathGroup(layer);
}

// Reads the model at path to find the neighbour below, so the layer must already be in the model
// there. An empty path or a null live layer does nothing.
void KMPathView::insertSublayerAtIndexPath(const std::shared_ptr<ca::Layer>& live, const ns::IndexPath& path) {
    if (!live || path.isEmpty())
        return;
    NoActions scope;
    if (path.length() == 1) {
        const std::size_t index = path.indexAtPosition(0);
        // A root that has no frame yet gets one before it is inserted: a shape takes the bounds of
        // its path once its points have been saved and restored, any other kind a frame of 100 by
        // 100 at the origin.
        if (cg::rectIsZero(live->frame())) {
            std::shared_ptr<PMPathGroup> layer = pathContainerOfIndexPath(path);
            if (ZVPathGroup* s = scene(layer); s && s->layerType() == ZVLayerKindShape) {
                layer->saveCurrentPointAttributes();
                layer->restoreControlPointFromPointAttributes();
                live->setFrame(layer->bezierPathBounds());
            } else {
                live->setFrame({0, 0, 100, 100});
            }
        }
        std::shared_ptr<ca::Layer> below;
        // For path 2 the live layer goes directly above that of root 1. For the first root, or
        // when the root before has no live layer under the backing layer, it goes to the very
        // bottom. Testing index > 0 first keeps the unsigned subtraction from wrapping.
        if (index > 0 && index - 1 < pathContainers_.size())
            if (ZVPathGroup* s = scene(pathContainers_[index - 1]))
                below = s->existingLayer();
        if (below && below != live && below->superlayer() == backingLayer_)
            backingLayer_->insertSublayerAbove(live, below.get());
        else
            backingLayer_->insertSublayer(live, 0);
        return;
    }
    // For the path 1, 0, 3 the parent is the layer at 1, 0 and the neighbour below is its child 2.
    // A missing parent has no live layer, so the return below comes before parent is dereferenced.
    std::shared_ptr<PMPathGroup> parent = pathContainerOfIndexPath(path.indexPathByRemovingLastIndex());
    std::shared_ptr<ca::Layer> parentLive = liveLayerOf(parent);
    if (!parentLive)
        return;
    const std::size_t i = path.indexAtPosition(path.length() - 1);
    if (i == 0) {
        parentLive->insertSublayer(live, 0);
        return;
    }
    std::shared_ptr<ca::Layer> previous;
    if (i - 1 < parent->children().size())
        if (ZVPathGroup* s = scene(parent->children()[i - 1]))
            previous = s->existingLayer();
    // A neighbour that is not a sublayer of this parent cannot serve as a reference, and the layer
    // then goes on top of the others.
    if (previous && previous != live && previous->superlayer() == parentLive)
        parentLive->insertSublayerAbove(live, previous.get());
    else
        parentLive->addSublayer(live);
}

void KMPathView::placeLiveLayerAtIndexPath(const ns::IndexPath& path) {
    std::shared_ptr<PMPathGroup> layer = pathContainerOfIndexPath(path);
    ZVPathGroup* s = scene(layer);
    if (!s)
        return;
    // A mask takes no place among the sublayers, so the index in the path does not matter for it;
    // it is set on the parent and fitted.
    if (s->layerType() == ZVLayerKindMask) {
        if (std::shared_ptr<PMPathGroup> parent = layer->parent())
            if (std::shared_ptr<ca::Layer> parentLive = liveLayerOf(parent)) {
                NoActions scope;
                parentLive->setMask(s->layer());
                layer->updateLayerPath();
            }
        return;
    }
    // Placed first and fitted afterwards by setupLayerForPathGroup, because a live layer's frame
    // is kept in the space of its superlayer.
    insertSublayerAtIndexPath(s->layer(), path);
    setupLayerForPathGroup(layer);
}

void KMPathView::pruneDetachedRootLayers() {
    std::unordered_set<const ca::Layer*> roots;
    for (const auto& root : pathContainers_)
        if (ZVPathGroup* s = scene(root); s && s->existingLayer())
            roots.insert(s->existingLayer().get());
    std::vector<std::shared_ptr<ca::Layer>> stale;
    // Whatever hangs under the backing layer and is neither a root's live layer nor one of these
    // four overlay layers is removed. A new overlay added to the backing layer must be named here
    // too, or the next removal of a root takes it away.
    for (const auto& sub : backingLayer_->sublayers())
        if (!roots.count(sub.get()) && sub != pathLayer_ && sub != pathLayer2_ && sub != verticalSnapLine_ &&
            sub != horizontalSnapLine_)
            stale.push_back(sub);
    // The stale layers were gathered first because removing one changes the sublayer list the loop
    // above walks through.
    NoActions scope;
    for (const auto& sub : stale)
        sub->removeFromSuperlayer();
}

void KMPathView::restackChildren(const std::shared_ptr<PMPathGroup>& parent) {
    NoActions scope;
    // A null parent stands for the canvas itself, with the roots as its children and the backing
    // layer as container.
    const GroupList& list = parent ? parent->children() : pathContainers_;
    std::shared_ptr<ca::Layer> container = parent ? liveLayerOf(parent) : backingLayer_;
    if (!container)
        return;
    std::shared_ptr<ca::Layer> previous;
    for (const auto& child : list) {
        ZVPathGroup* s = scene(child);
        if (!s || s->layerType() == ZVLayerKindMask)
            continue;
        std::shared_ptr<ca::Layer> live = s->layer();
        // The first child goes to the bottom and each further one directly above the last. For
        // children A, a mask and B, A lands at 0 and B above A, with the mask passed over.
        // Sublayers that belong to no child, such as the overlays, stay above the whole run.
        if (previous)
            container->insertSublayerAbove(live, previous.get());
        else
            container->insertSublayer(live, 0);
        previous = live;
    }
}

// ---- Tree edits ----

void KMPathView::removePathContainersAtIndexes(const ns::IndexSet& indexes) {
    if (pathContainers_.empty())
        return;
    {
        NoActions scope;
        // The indexes refer to the list as it is before the base call removes anything, so the
        // live layers have to come off first. Indexes past the end are passed over.
        for (std::size_t i : indexes.toVector())
            if (i < pathContainers_.size())
                detachLiveLayer(pathContainers_[i]);
    }
    PMPathView::removePathContainersAtIndexes(indexes);
}

void KMPathView::addPathContainerss(const GroupList& layers) {
    // The batch is taken or refused as a whole, before any layer has been touched.
    if (!canNestLayers(layers, nullptr))
        return;
    for (const auto& layer : layers)
        setupInitialStateForPathContainer(layer);
    PMPathView::addPathContainerss(layers);
    setupLayersForPathContainers(layers);
}

void KMPathView::insertItemAtIndexPath(const std::shared_ptr<PMPathGroup>& layer, const ns::IndexPath& path) {
    PMPathView::insertItemAtIndexPath(layer, path);
    // The model decides whether the insertion took place: only when the layer is really found at
    // path does its live layer follow.
    if (layer && pathContainerOfIndexPath(path) == layer)
        placeLiveLayerAtIndexPath(path);
}

bool KMPathView::removeItemAtIndexPath(const ns::IndexPath& path) {
    if (auto layer = pathContainerOfIndexPath(path)) {
        NoActions scope;
        detachLiveLayer(layer);
    }
    return PMPathView::removeItemAtIndexPath(path);
}

void KMPathView::removeItemAtIndexPaths(const IndexPaths& paths) {
    // The layers are looked up once, while the paths still fit the model; the base call at the end
    // then removes them together.
    for (const auto& layer : pathContainersAtIndexPaths(paths)) {
        {
            NoActions scope;
            detachLiveLayer(layer);
        }
        if (std::shared_ptr<PMPathGroup> parent = layer->parent())
            if (ZVPathGroup* s = scene(parent))
                s->updatePresentationLayerAnimation();
        // When the selected keyframes belong to the layer being removed, the selection is cleared,
        // so the canvas does not go on pointing at the timeline of a layer that has left the
        // scene.
        if (std::shared_ptr<ZVKeyFrameAttribute> attribute = selectedKeyframeAttribute_.lock())
            if (std::shared_ptr<ZVKeyPathTimeline> timeline = attribute->ownerTimeline())
                if (auto owner = timeline->ownerPathGroup(); owner && scene(layer) == owner.get())
                    setSelectedKeyframeAttribute(nullptr);
    }
    PMPathView::removeItemAtIndexPaths(paths);
}

void KMPathView::moveItemToItem(const std::shared_ptr<PMPathGroup>& layer, const std::shared_ptr<PMPathGroup>& parent,
                                std::size_t index) {
    // Read before the base call, after which layer->parent() names the new parent. The old one
    // needs the change notice as well, since it has lost a child.
    std::shared_ptr<PMPathGroup> oldParent = layer ? layer->parent() : nullptr;
    PMPathView::moveItemToItem(layer, parent, index);
    if (!layer)
        return;
    if (ZVPathGroup* s = scene(layer))
        s->valueChangedForKeyType(11);
    if (ZVPathGroup* s = scene(oldParent))
        s->valueChangedForKeyType(11);
    layer->updateLayerPath();
    hideThenShowPathHandleAfterDelay();
    setNeedsDisplay(true);
}

void KMPathView::moveItems(const GroupList& layers, const ns::IndexPath& destination) {
    PMPathView::moveItems(layers, destination);
    for (const auto& layer : layers)
        layer->updateLayerPath();
    setNeedsDisplay(true);
}

void KMPathView::moveItemOfPathViewToIndex(const std::shared_ptr<PMPathGroup>& layer, std::size_t index) {
    std::shared_ptr<PMPathGroup> oldParent = layer ? layer->parent() : nullptr;
    PMPathView::moveItemOfPathViewToIndex(layer, index);
    ZVPathGroup* s = scene(layer);
    if (!s)
        return;
    {
        NoActions scope;
        std::shared_ptr<ca::Layer> live = s->layer();
        // The layer may have been the mask of its old parent, in which case the mask is cleared
        // too. The parent was noted before the base call, as a root no longer names it.
        if (oldParent)
            if (std::shared_ptr<ca::Layer> parentLive = liveLayerOf(oldParent); parentLive && parentLive->mask() == live)
                parentLive->setMask(nullptr);
        live->removeFromSuperlayer();
        // An index past the end means the last place: with 4 roots after the move, index 9 becomes
        // 3 and the layer goes above root 2. The base call must have left at least one root in the
        // list, since the size is unsigned.
        const std::size_t at = std::min(index, pathContainers_.size() - 1);
        std::shared_ptr<ca::Layer> below;
        if (at >= 1)
            if (ZVPathGroup* b = scene(pathContainers_[at - 1]))
                below = b->existingLayer();
        if (below && below->superlayer() == backingLayer_)
            backingLayer_->insertSublayerAbove(live, below.get());
        else
            backingLayer_->insertSublayer(live, 0);
    }
    // Only a layer that came out of a parent sends these notices; a root that merely changed its
    // place skips them.
    if (oldParent) {
        if (ZVPathGroup* p = scene(oldParent))
            p->valueChangedForKeyType(11);
        s->valueChangedForKeyType(11);
    }
    s->updateLayerPath();
}

// A child moved between or within parents: its live layer follows the model.
void KMPathView::childDidMoveToParent(const std::shared_ptr<PMPathGroup>& layer, const std::shared_ptr<PMPathGroup>& oldParent) {
    std::shared_ptr<PMPathGroup> parent = layer->parent();
    ZVPathGroup* s = scene(layer);
    // A layer without a parent has become a root and is not handled here;
    // moveItemOfPathViewToIndex places the live layers of roots.
    if (!parent || !s)
        return;
    NoActions scope;
    std::shared_ptr<ca::Layer> live = s->layer();
    if (std::shared_ptr<ca::Layer> oldLive = liveLayerOf(oldParent); oldLive && oldLive->mask() == live)
        oldLive->setMask(nullptr);
    if (s->layerType() == ZVLayerKindMask) {
        // A mask leaves any sublayer list it was in before it is set on the new parent, so it is
        // not drawn as a sublayer as well.
        live->removeFromSuperlayer();
        if (std::shared_ptr<ca::Layer> parentLive = liveLayerOf(parent))
            parentLive->setMask(live);
        layer->updateLayerPath();
        return;
    }
    live->removeFromSuperlayer();
    // Puts the live layer back in its model position by stacking the new parent's children again,
    // so the fit that follows sees the right superlayer.
    restackChildren(parent);
    layer->updateLayerPath();
}

// ---- Notification handlers ----

void KMPathView::childDidAdded(const ns::Notification& n) {
    PMPathView::childDidAdded(n);
    if (!isOwnNotification(n))
        return;
    // The model holds the new layer at this path by now, so the path can be used to look it up.
    // Notices without an index path place nothing.
    if (n.object.kind() == ns::ValueKind::IndexPath)
        placeLiveLayerAtIndexPath(n.object.toIndexPath());
}

void KMPathView::childDidRemoved(const ns::Notification& n) {
    // Only a path of length 1 names a root, and pruning looks only at the backing layer's
    // sublayers. It keeps the live layers of the roots still listed, so the removed root must have
    // left pathContainers_ before this notice arrives.
    if (isOwnNotification(n) && n.object.kind() == ns::ValueKind::IndexPath && n.object.toIndexPath().length() == 1)
        pruneDetachedRootLayers();
    PMPathView::childDidRemoved(n);
}

void KMPathView::childDidMoved(const ns::Notification& n) {
    PMPathView::childDidMoved(n);
}

void KMPathView::childrenDidAdded(const ns::Notification& n) {
    PMPathView::childrenDidAdded(n);
    if (!isOwnNotification(n))
        return;
    // Placed in the order the paths arrive. A layer goes directly above the sibling before it, so
    // paths in ascending order find that sibling already in place.
    for (const ns::IndexPath& p : indexPathsFromValue(n.object))
        placeLiveLayerAtIndexPath(p);
}

void KMPathView::childrenDidRemoved(const ns::Notification& n) {
    // One pass clears the stale live layers of the whole batch, however many roots went; when only
    // nested layers went, it finds nothing to remove on their account.
    if (isOwnNotification(n))
        pruneDetachedRootLayers();
    PMPathView::childrenDidRemoved(n);
}
