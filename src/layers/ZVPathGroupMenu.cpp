// Smaller services of a scene layer: its context-menu entries, the mask of basic and view
// layers, the previous anchor point and a colour binding dropped on the layer.
#include "layers/ZVPathGroup.h"

#include "layers/ZVLiveLayerBuilding.h"
#include "platform/ca/Layer.h"

namespace {

// An entry carries its action as a selector string beside the title, so the two travel together in
// one dictionary.
ns::Value menuEntry(const QString& name, const QString& selector) {
    return ns::Value(ns::Dictionary{{QStringLiteral("name"), ns::Value(name)},
                                    {QStringLiteral("selector"), ns::Value(selector)}});
}

bool masksWithShape(ZVLayerKind kind) {
    return kind == ZVLayerKindBasic || kind == ZVLayerKindView;
}

} // namespace

// ---- Menu ----

std::optional<ns::Array> ZVPathGroup::menuTitles() const {
    ns::Array entries;
    // Other kinds get an empty array, not an empty optional.
    if (layerType_ != ZVLayerKindText) return entries;
    entries.push_back(menuEntry(QStringLiteral("Convert to Path"), QStringLiteral("convertTextToPath:")));
    entries.push_back(
        menuEntry(QStringLiteral("Convert to Effect Layer"), QStringLiteral("convertTextToTextEffect:")));
    // The dash entry parts the two conversions from the two copy commands.
    entries.push_back(menuEntry(QStringLiteral("-"), QString()));
    entries.push_back(menuEntry(copyUILabelTitle(), QStringLiteral("copySubCode1:")));
    entries.push_back(menuEntry(copyUITextViewTitle(), QStringLiteral("copySubCode2:")));
    return entries;
}

QString ZVPathGroup::copyUILabelTitle() const {
    // Only the title depends on the code type; the entry's selector is the same for both
    // platforms. Without a canvas the lookup is given a null generator.
    std::shared_ptr<PMPathViewInterface> canvas = pathView();
    return zvCodeType(canvas ? canvas->codeGenerator().get() : nullptr) == ZVCodeTypeIOS
               ? QStringLiteral("Copy UILabel Code")
               : QStringLiteral("Copy NSTextField Code");
}

QString ZVPathGroup::copyUITextViewTitle() const {
    std::shared_ptr<PMPathViewInterface> canvas = pathView();
    return zvCodeType(canvas ? canvas->codeGenerator().get() : nullptr) == ZVCodeTypeIOS
               ? QStringLiteral("Copy UITextView Code")
               : QStringLiteral("Copy NSTextView Code");
}

// ---- Masks ----

void ZVPathGroup::setMaskName(const QString& name) {
    // The name is stored for every kind of layer, but only basic and view layers go on to look up
    // the layer it names.
    PMPathGroup::setMaskName(name);
    if (!masksWithShape(layerType_)) return;
    std::shared_ptr<ZVPathViewInterface> canvas = zvServices(pathView());
    std::shared_ptr<PMPathGroup> named = canvas ? canvas->pathGroupNamed(name) : nullptr;
    auto* scene = dynamic_cast<ZVPathGroup*>(named.get());
    // An unknown name, or no canvas to search, removes the mask. The identifier is set before the
    // path update in both branches, so the update runs with the new mask in place.
    if (!named) {
        setMaskUniqueIdentifier(QString());
        updateMaskPath();
    } else if (scene && scene->layerType() == ZVLayerKindShape) {
        setMaskUniqueIdentifier(scene->uniqueIdentifier());
        updateMaskPath();
    }
    // A layer of another kind cannot mask: the mask stays as it was.
}

void ZVPathGroup::setPathMaskPosition(std::int32_t position) {
    PMPathGroup::setPathMaskPosition(position);
    updateMaskPath();
}

void ZVPathGroup::setResizeMaskPathToFrame(bool resize) {
    PMPathGroup::setResizeMaskPathToFrame(resize);
    updateMaskPath();
}

// Offset that places a mask path of the given size inside the layer. For a 100 by 80 layer and a
// 20 by 10 path, gravity 0 gives (40, 35), and gravity 6 gives (80, 0) for iOS and (80, 70) for
// macOS. Only the size of pathBounds counts, not its origin.
cg::Point ZVPathGroup::maskOffsetForGravity(std::int32_t gravity, cg::Rect pathBounds, bool forIOS) const {
    // Without a live layer the outer size is zero, so centred and far-edge offsets turn negative.
    const cg::Size outer = layer_ ? layer_->bounds().size : cg::Size{};
    const double W = outer.width;
    const double H = outer.height;
    const double w = pathBounds.size.width;
    const double h = pathBounds.size.height;
    const double centreX = W / 2 - w / 2;
    const double centreY = H / 2 - h / 2;
    // Top and bottom as the target platform counts y: iOS down, macOS up.
    const double top = forIOS ? 0 : H - h;
    // Mirror of top: the two swap values between the platforms, so the cases below need no
    // platform test.
    const double bottom = forIOS ? H - h : 0;
    switch (gravity) {
    case 0:
        return {centreX, centreY};
    case 1:
        return {centreX, top};
    case 2:
        return {centreX, bottom};
    case 3:
        return {0, centreY};
    case 4:
        return {W - w, centreY};
    case 5:
        return {0, top};
    case 6:
        return {W - w, top};
    case 7:
        return {0, bottom};
    case 8:
        return {W - w, bottom};
    default:
        // An unlisted gravity leaves the path at the layer's origin.
        return {0, 0};
    }
}

// ---- Bindings ----

void ZVPathGroup::handleBindingPropertySet(const std::shared_ptr<ns::Object>& property) {
    // The null check also protects the search below, where an expired entry locks to null and
    // would match a null property.
    if (!property) return;
    const bool known =
        std::any_of(bindingPropertyArray_.begin(), bindingPropertyArray_.end(),
                    [&](const std::weak_ptr<ns::Object>& held) { return held.lock() == property; });
    // The list holds weak references, so it does not keep a property alive. A property dropped
    // again is not added twice, but its colour is still applied below.
    if (!known) bindingPropertyArray_.push_back(property);
    ZVActionsDisabled noActions;
    if (property->valueForKey(QStringLiteral("bindType")).toInteger() == 1) {
        const ns::Value colour = property->valueForKey(QStringLiteral("object"));
        // A value of another kind leaves the fill as it is.
        if (colour.kind() == ns::ValueKind::Color) setFillColor(colour.toColor());
    }
}
