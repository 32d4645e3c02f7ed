// The scene canvas's additions to the context menu (the mask item, the timeline panel's "Add
// Timeline" submenu) and its validation of the Edit, View and Layer menus' tagged items.
#include "canvas/KMPathView.h"

#include "canvas/ZVAnimatorPanelInterface.h"
#include "layers/ZVPathGroup.h"

#include <QMenu>

namespace {

constexpr int kFocusToggleTag = 102;
constexpr int kCopyLabelCodeTag = 200;
constexpr int kCopyTextViewCodeTag = 201;
constexpr int kEffectLayerTag = 501;
constexpr int kTextLayerTag = 502;
constexpr int kMaskTag = 503;

const ZVPathGroup* sceneLayer(const std::shared_ptr<PMPathGroup>& layer) {
    return dynamic_cast<const ZVPathGroup*>(layer.get());
}

bool isKind(const std::shared_ptr<PMPathGroup>& layer, ZVLayerKind kind) {
    const ZVPathGroup* s = sceneLayer(layer);
    return s && s->layerType() == kind;
}

} // namespace

PMMenu KMPathView::menuForPathGroup(const std::shared_ptr<PMPathGroup>& layer) {
    PMMenu menu = PMPathView::menuForPathGroup(layer);
    if (layer && layer->parent())
        menu.add(QStringLiteral("Use as Mask to Superlayer"), QStringLiteral("useAsMask:"), true);
    if (std::shared_ptr<ZVAnimatorPanelInterface> timeline = animatorController()) {
        if (QMenu* keyPaths = timeline->subMenuKeypathsForPathGroup(layer)) {
            menu.addSeparator();
            PMMenuItem item;
            item.title = QStringLiteral("Add Timeline");
            item.submenu = std::shared_ptr<QMenu>(keyPaths);
            menu.items.push_back(std::move(item));
        }
    }
    return menu;
}

ns::Array KMPathView::menuItemsForPathGroups(const GroupList& layers) const {
    if (layers.size() != 1 || !layers.front())
        return {};
    return layers.front()->menuTitles().value_or(ns::Array{});
}

void KMPathView::rightMouseDown(const ui::Event& event) {
    // Held: the panel may go while the menu is open.
    std::shared_ptr<ZVAnimatorPanelInterface> timeline = animatorController();
    if (timeline)
        timeline->setEventFromContextMenuInPathView(true);
    PMPathView::rightMouseDown(event);
    if (timeline)
        timeline->setEventFromContextMenuInPathView(false);
}

PMMenuValidation KMPathView::validateMenuItem(const QString& menuName, int tag) const {
    PMMenuValidation v;
    // Every item of the toolbar asks after each selection change: the selection is neither
    // copied nor resolved for the items that do not look at its layers.
    const std::size_t count = selectedIndexPaths_ ? selectedIndexPaths_->size() : 0;
    // The one selected layer, when exactly one index path is selected and it names a layer.
    const std::shared_ptr<PMPathGroup> single = count == 1 ? pathContainerOfIndexPath(selectedIndexPaths_->front()) : nullptr;
    if (menuName == QStringLiteral("Edit")) {
        if (tag == kCopyLabelCodeTag || tag == kCopyTextViewCodeTag) {
            const ZVPathGroup* s = sceneLayer(single);
            if (!s) {
                v.enabled = false;
                return v;
            }
            v.title = tag == kCopyLabelCodeTag ? s->copyUILabelTitle() : s->copyUITextViewTitle();
            v.enabled = s->layerType() == ZVLayerKindText;
            return v;
        }
        v.enabled = !(count == 1 && !single);
        return v;
    }
    if (menuName == QStringLiteral("View")) {
        if (tag == kFocusToggleTag && !PMGlobalHelper::sharedInstance().mainPathViewUUID().isEmpty())
            v.title = mainFirstResponder() == PMMainFirstResponderCanvas ? QStringLiteral("Focus to Timeline")
                                                                         : QStringLiteral("Focus to Canvas");
        return v;
    }
    if (menuName != QStringLiteral("Layer") || (tag != kEffectLayerTag && tag != kTextLayerTag && tag != kMaskTag))
        return v;
    const GroupList selected = selectedPathContainers();
    if (selected.empty()) {
        v.enabled = false;
        return v;
    }
    const bool several = selected.size() > 1;
    const std::shared_ptr<PMPathGroup>& first = selected.front();
    switch (tag) {
    case kEffectLayerTag:
        v.title = several ? QStringLiteral("Group Shapes To Effect Layer") : QStringLiteral("Convert Text Into Effect Layer");
        v.enabled = several || isKind(first, ZVLayerKindText);
        break;
    case kTextLayerTag:
        v.enabled = several || isKind(first, ZVLayerKindText);
        break;
    default: // the mask item
        if (several)
            break;
        v.checked = isKind(first, ZVLayerKindMask);
        v.enabled = (isKind(first, ZVLayerKindShape) || isKind(first, ZVLayerKindMask)) && first->parent() != nullptr;
        break;
    }
    return v;
}
