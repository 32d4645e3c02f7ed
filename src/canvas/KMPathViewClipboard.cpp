// KMPathView: the scene's side of the clipboard: the generated code that goes out with copied
// layers, the timelines pasted layers take over from the layers they were copied from, a
// picture on the pasteboard pasted as a layer, and select-all with the timeline focused.
#include "canvas/KMPathView.h"
#include "canvas/PMUndoRegistrationOff.h"
#include "foundation/PMGlobalHelper.h"

#include "codegen/ZVCodeGenerator.h"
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

void KMPathView::preparePastedPathContainers(const GroupList& layers) {
    // Pasted layers take up the named colours their copies named, and sublayers those of the
    // layers they were copied from, quietly: the paste is the undo step.
    if (std::shared_ptr<PMBindContainerInterface> bindings = PMGlobalHelper::sharedInstance().bindContainer()) {
        PMUndoRegistrationOff off(*undoManager());
        bindings->checkAndSetupBindingForOwners(std::vector<std::shared_ptr<ns::Object>>(layers.begin(), layers.end()));
    }
    std::shared_ptr<ZVAnimationListController> list = documentAnimationList();
    if (!list)
        return;
    std::vector<std::shared_ptr<ZVPathGroup>> scene;
    for (const auto& layer : layers)
        if (auto s = std::dynamic_pointer_cast<ZVPathGroup>(layer))
            scene.push_back(s);
    const double previous = list->currentTime();
    list->setCurrentTime(0);
    list->setupAnimationsUsingPrevUniqueIdentifierOfPathGroups(scene);
    list->setCurrentTime(previous);
}

void KMPathView::paste() {
    std::shared_ptr<ns::Pasteboard> board = pasteboard();
    const std::optional<QString> type = board->availableTypeFromArray({kKeyframesPasteboardType, ns::Pasteboard::NSTIFFPboardType});
    if (mainFirstResponder_ == PMMainFirstResponderTimeline)
        return; // keyframes are pasted by the timeline panel
    if (type == ns::Pasteboard::NSTIFFPboardType) {
        const std::optional<QByteArray> data = board->dataForType(*type);
        QString why;
        std::optional<cg::Image> image;
        if (data && data->size() <= ns::Pasteboard::kMaxPasteboardDataSize)
            image = cg::Image::imageWithData(*data, &why);
        if (!image) {
            if (pasteErrorHandler_)
                pasteErrorHandler_(QStringLiteral("The picture on the pasteboard cannot be pasted. %1").arg(why).trimmed());
            return;
        }
        std::shared_ptr<ZVPathGroup> layer =
            ZVPathGroup::pathWithBasicLayerFrame({{100.0, 50.0}, image->size()}, frame_);
        layer->setLockRatioEnabled(true);
        const QString name = sharedNumberedVarName(QStringLiteral("image"));
        layer->setNameWithoutNotification(name);
        layer->setContentsImageName(name);
        layer->setContentsImage(std::make_shared<cg::Image>(*image));
        setupInitialStateForPathContainer(layer);
        addPathContainerss({layer});
        undoManager_->setActionName(QStringLiteral("Paste"));
        updateDisplay();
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
