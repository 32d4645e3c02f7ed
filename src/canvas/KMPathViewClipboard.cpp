// KMPathView: the scene's side of the clipboard: the generated code that goes out with copied
// layers, the timelines pasted layers take over from the layers they were copied from, a
// picture on the pasteboard pasted as a layer, and select-all with the timeline focused.
#include "canvas/KMPathView.h"
#include "canvas/PMUndoRegistrationOff.h"
#include "foundation/PMGlobalHelper.h"

#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerTimelines.h"
#include "animation/ZVMultiKeyframeAttribute.h"
#include "canvas/ZVAnimatorPanelInterface.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/KeyedArchiveHelpers.h"
#include "layers/ZVPathGroup.h"
#include "platform/cg/Image.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/Pasteboard.h"

void KMPathView::activateGradientCreator(bool on, ZVPathGroup& layer) {
    PMPathView::activateGradientCreator(on, std::dynamic_pointer_cast<PMPathGroup>(layer.shared_from_this()));
}

QString KMPathView::codeTextForCopiedPathContainers(const GroupList& layers) {
    std::shared_ptr<ZVCodeGenerator> generator = sceneCodeGenerator();
    if (!generator)
        return {};
    // In export mode the code is of the layers to export, measured from the export frame's
    // lower-left corner, as the export panel writes it.
    const cg::Rect frame = exportMode() ? currentExportFrame() : cg::kRectZero;
    generator->setCodeOrigin(frame.origin);
    generator->setCodeOriginHeight(frame.size.height);
    ZVCodeGenerator::Roots roots;
    for (const auto& layer : exportMode() ? toExportPathContainers() : layers)
        if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(layer))
            roots.push_back(scene);
    return generator->generateTextFromPathContainers(roots);
}

QString KMPathView::pathCodeWithLowerLeftOrigin(const GroupList& layers) {
    std::shared_ptr<ZVCodeGenerator> generator = sceneCodeGenerator();
    return generator ? generator->generatePathOnlyWithLowerLeftOrigin(true, layers) : QString();
}

std::function<void()> KMPathView::preparePastedPathContainers(const GroupList& layers) {
    // Pasted layers take up the named colours their copies named, and sublayers those of the
    // layers they were copied from, quietly: the paste is the undo step.
    if (std::shared_ptr<PMBindContainerInterface> bindings = PMGlobalHelper::sharedInstance().bindContainer()) {
        PMUndoRegistrationOff off(*undoManager());
        bindings->checkAndSetupBindingForOwners(std::vector<std::shared_ptr<ns::Object>>(layers.begin(), layers.end()));
    }
    std::shared_ptr<ZVAnimationListController> list = documentAnimationList();
    if (!list)
        return {};
    std::vector<std::shared_ptr<ZVPathGroup>> scene;
    for (const auto& layer : layers)
        if (auto s = std::dynamic_pointer_cast<ZVPathGroup>(layer))
            scene.push_back(s);
    // The timelines are taken over, and the layers enter the tree, at the start of the
    // animations; the scene, the pasted layers with it, goes back to its time afterwards.
    const double previous = list->currentTime();
    list->setCurrentTime(0);
    list->setupAnimationsUsingPrevUniqueIdentifierOfPathGroups(scene);
    return [weak = std::weak_ptr<ZVAnimationListController>(list), previous] {
        if (std::shared_ptr<ZVAnimationListController> l = weak.lock())
            l->setCurrentTime(previous);
    };
}

void KMPathView::paste() {
    std::shared_ptr<ns::Pasteboard> board = pasteboard();
    const std::optional<QString> type = board->availableTypeFromArray({kKeyframesPasteboardType, ns::Pasteboard::NSTIFFPboardType});
    if (mainFirstResponder_ == PMMainFirstResponderTimeline) {
        if (type == kKeyframesPasteboardType)
            pasteTimelines(board->dataForType(*type));
        return;
    }
    if (type == ns::Pasteboard::NSTIFFPboardType) {
        const std::optional<QByteArray> data = board->dataForType(*type);
        const auto refuse = [this](const QString& why) {
            if (pasteErrorHandler_)
                pasteErrorHandler_(QStringLiteral("The picture on the pasteboard cannot be pasted. %1").arg(why).trimmed());
        };
        if (!data || data->size() > ns::Pasteboard::kMaxPasteboardDataSize) {
            refuse(QString());
            return;
        }
        // The picture is read off the window's thread; the layer comes in once it is read.
        ui::PictureReading::Item item;
        item.data = *data;
        std::vector<ui::PictureReading::Item> items;
        items.push_back(std::move(item));
        readPictures(std::move(items), QStringLiteral("the pasted picture"),
                     [this, refuse](std::vector<ui::PictureReading::Item>& read) {
                         if (!read.front().image) {
                             refuse(read.front().why);
                             return;
                         }
                         const cg::Image& image = *read.front().image;
                         std::shared_ptr<ZVPathGroup> layer =
                             ZVPathGroup::pathWithBasicLayerFrame({{100.0, 50.0}, image.size()}, frame_);
                         layer->setLockRatioEnabled(true);
                         const QString name = sharedNumberedVarName(QStringLiteral("image"));
                         layer->setNameWithoutNotification(name);
                         layer->setContentsImageName(name);
                         layer->setContentsImage(std::make_shared<cg::Image>(image));
                         setupInitialStateForPathContainer(layer);
                         addPathContainerss({layer});
                         undoManager_->setActionName(QStringLiteral("Paste"));
                         updateDisplay();
                     });
        return;
    }
    PMPathView::paste();
}

void KMPathView::selectAll() {
    if (mainFirstResponder_ == PMMainFirstResponderTimeline) {
        ns::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("ZVSelectAllTimelinesNotf"),
                                                                      ns::Value(std::static_pointer_cast<ns::Object>(self())));
        return;
    }
    PMPathView::selectAll();
}

// ---- With the timeline focused ----

void KMPathView::copy_() {
    if (mainFirstResponder_ != PMMainFirstResponderTimeline) {
        PMPathView::copy_();
        return;
    }
    std::shared_ptr<ZVAnimatorPanelInterface> panel = animatorController();
    const ZVAnimation::TimelineList timelines = panel ? panel->theSelectedTimelines() : ZVAnimation::TimelineList();
    // The attributes whose code goes out as text: a multi-selection's first attribute of each
    // selected timeline, with the layer the selection belongs to; else the selected attribute
    // when it sits in a timeline.
    std::vector<ZVSceneCodeWriterInterface::KeyframeOfLayer> attributes;
    std::shared_ptr<ZVPathGroup> owner;
    std::shared_ptr<ZVKeyFrameAttribute> selected = selectedKeyframeAttribute();
    if (auto multi = std::dynamic_pointer_cast<ZVMultiKeyframeAttribute>(selected)) {
        owner = multi->ownerPathGroup();
        for (const auto& timeline : timelines)
            if (std::shared_ptr<ZVKeyFrameAttribute> first = timeline ? timeline->firstKeyframeAttribute() : nullptr)
                attributes.push_back({first, owner ? owner : first->pathGroup()});
    } else if (selected && selected->ownerTimeline()) {
        attributes.push_back({selected, selected->pathGroup()});
    }
    QString code;
    QByteArray archive;
    {
        // Copying is no edit: whatever the code writer registers is dropped.
        PMUndoRegistrationOff off(*undoManager());
        if (std::shared_ptr<ZVCodeGenerator> generator = sceneCodeGenerator()) {
            const GroupList layers = selectedPathContainers();
            auto first = layers.empty() ? nullptr : std::dynamic_pointer_cast<ZVPathGroup>(layers.front());
            if (first && first->layerType() == ZVLayerKindView) {
                std::vector<std::shared_ptr<ZVKeyFrameAttribute>> plain;
                for (const auto& a : attributes)
                    plain.push_back(a.attribute);
                code = generator->generateTextFromPathGroupUIViewAnimationForKeyframeAttributes(*first, plain);
            } else {
                std::shared_ptr<ZVKeyFrameAttribute> group;
                if (owner)
                    if (std::shared_ptr<ZVKeyPathTimeline> groupTimeline = ZVLayerTimelines::groupTimeline(*owner))
                        group = groupTimeline->firstKeyframeAttribute();
                code = generator->generateTextFromKeyframeAttributes(attributes, group);
            }
        }
        ns::Array values;
        for (const auto& timeline : timelines)
            if (timeline)
                values.emplace_back(std::static_pointer_cast<ns::Object>(timeline));
        if (!values.empty())
            archive = archivedData(ns::Value(std::move(values)));
    }
    // Only the types that carry data are declared: another program never finds an empty one.
    QStringList types;
    if (!archive.isEmpty())
        types << kKeyframesPasteboardType;
    if (!code.isEmpty())
        types << ns::Pasteboard::NSStringPboardType;
    std::shared_ptr<ns::Pasteboard> board = pasteboard();
    board->declareTypes(types);
    if (!archive.isEmpty())
        board->setDataForType(archive, kKeyframesPasteboardType);
    if (!code.isEmpty())
        board->setStringForType(code, ns::Pasteboard::NSStringPboardType);
}

void KMPathView::pasteTimelines(const std::optional<QByteArray>& data) {
    std::shared_ptr<ZVAnimationListController> list = documentAnimationList();
    if (!list)
        return;
    // Anything on the pasteboard may come from another program: capped, decoded by the
    // hardened decoder, and only timelines taken.
    ns::Error error;
    ns::Value root;
    if (data && !data->isEmpty() && data->size() <= ns::Pasteboard::kMaxPasteboardDataSize)
        root = unarchivedObject(*data, &error);
    ZVAnimation::TimelineList timelines;
    if (root.isCollection())
        for (const ns::Value& value : root.toArray())
            if (auto timeline = value.toObjectOf<ZVKeyPathTimeline>())
                timelines.push_back(timeline);
    if (timelines.empty()) {
        if (pasteErrorHandler_)
            pasteErrorHandler_(QStringLiteral("The keyframes on the pasteboard cannot be pasted.%1")
                                   .arg(error.description.isEmpty() ? QString() : QLatin1Char(' ') + error.description));
        return;
    }
    std::shared_ptr<ZVAnimatorPanelInterface> panel = animatorController();
    auto focused = panel ? std::dynamic_pointer_cast<ZVPathGroup>(panel->thefocusedPathGroup()) : nullptr;
    list->handleSetupAnimationsFromPastedTimelines(timelines, focused);
}

void KMPathView::delete_() {
    if (mainFirstResponder_ == PMMainFirstResponderTimeline) {
        const GroupList layers = selectedPathContainers();
        auto single = layers.size() == 1 ? std::dynamic_pointer_cast<ZVPathGroup>(layers.front()) : nullptr;
        if (single) {
            std::optional<ZVAnimation::TimelineList> timelines = ZVLayerTimelines::selectedTimelines(*single);
            if (timelines && !timelines->empty()) {
                setSelectedKeyframeAttribute(nullptr);
                return;
            }
        }
    }
    PMPathView::delete_();
}

void KMPathView::copyTextLayerCode(std::int32_t copyType) {
    const GroupList layers = selectedPathContainers();
    auto first = layers.empty() ? nullptr : std::dynamic_pointer_cast<ZVPathGroup>(layers.front());
    if (!first || first->layerType() != ZVLayerKindText)
        return;
    QString code;
    if (std::shared_ptr<ZVCodeGenerator> generator = sceneCodeGenerator()) {
        PMUndoRegistrationOff off(*undoManager());
        code = generator->generateTextForPathContainer(*first, copyType);
    }
    if (code.isEmpty())
        return;
    std::shared_ptr<ns::Pasteboard> board = pasteboard();
    board->declareTypes({ns::Pasteboard::NSStringPboardType});
    board->setStringForType(code, ns::Pasteboard::NSStringPboardType);
}
