/*
 * Carries a keyed change of a wrapped live object from check to undo to storage, and gathers the
 * announcements that follow. storeKeyedChange validates, registers the inverse and stores;
 * schedulePropertyUpdated then delays setPropertyAsUpdated until a burst of changes has ended. The
 * undo manager is held weakly and looked up again until the main canvas has one.
 */
#include "layers/ZVLiveWrapper.h"

#include "layers/ZVLiveValues.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <spdlog/spdlog.h>

namespace {
const QString kSetPropertyAsUpdatedSelector = QStringLiteral("setPropertyAsUpdated");
const QString kUpdateUndoManagerSelector = QStringLiteral("updateUndoManager");
constexpr double kPropertyUpdatedDelay = 0.5;
} // namespace

NS_DEFINE_CLASS(ZVLiveWrapper, ns::Object) {
    cls.abstract();
    cls.readOnly("propertyUpdated", &ZVLiveWrapper::propertyUpdated);
}

// Requests are filed under this object's address, so pending ones are withdrawn before the address
// can belong to something else.
ZVLiveWrapper::~ZVLiveWrapper() { zvRunLoop().cancelPreviousPerformRequests(this); }

bool ZVLiveWrapper::updateUndoManager() {
    auto um = zvUndoManager(zvMainPathView());
    if (!um)
        return false;
    undoManager_ = um;
    return true;
}

void ZVLiveWrapper::startUndoManagerLookup() {
    zvRetryEverySecond(std::static_pointer_cast<ZVLiveWrapper>(shared_from_this()), kUpdateUndoManagerSelector,
                       &ZVLiveWrapper::updateUndoManager);
}

void ZVLiveWrapper::setPropertyAsUpdated() {
    willChangeValueForKey(QStringLiteral("propertyUpdated"));
    propertyUpdated_ = true;
    if (auto services = zvServices(zvMainPathView()))
        services->updateCodeText();
    didChangeValueForKey(QStringLiteral("propertyUpdated"));
}

void ZVLiveWrapper::schedulePropertyUpdated() {
    ns::RunLoop& loop = zvRunLoop();
    // Withdrawing the earlier request restarts the wait: changes at 0, 0.2 and 0.4 s give one
    // announcement at about 0.9 s.
    loop.cancelPreviousPerformRequests(this, kSetPropertyAsUpdatedSelector, ns::Value());
    std::weak_ptr<ZVLiveWrapper> weak = std::static_pointer_cast<ZVLiveWrapper>(shared_from_this());
    loop.perform(this, kSetPropertyAsUpdatedSelector, ns::Value(), kPropertyUpdatedDelay, [weak] {
        if (auto w = weak.lock())
            w->setPropertyAsUpdated();
    });
}

std::optional<ns::Value> ZVLiveWrapper::storeKeyedChange(const ns::Value& value, const QString& key,
                                                         bool nilKeepsValue) {
    // A key the wrapper does not have is ignored: it must neither reach the live object nor
    // leave an undo step that does nothing.
    const ns::PropertyInfo* property = classInfo().property(key);
    if (!property || property->isReadOnly()) {
        spdlog::info("{} ignores the key \"{}\"", className().toStdString(), key.toStdString());
        return std::nullopt;
    }
    // Read before the store, since the undo step has to carry the old value.
    const ns::Value current = valueForKey(key);
    const ns::Value given = value.isNil() && nilKeepsValue ? current : value;
    std::optional<ns::Value> checked = zv::liveValueForKey(key, given);
    if (!checked)
        return std::nullopt;
    if (auto um = undoManager_.lock())
        um->registerUndo(std::static_pointer_cast<ZVLiveWrapper>(shared_from_this()),
                         [current, key](ZVLiveWrapper& w) { w.setValueForKey(current, key); });
    // The qualified call goes straight to the base store. Calling through the object would enter a
    // subclass's override, which may itself be the caller of this method.
    ns::Object::setValueForKey(*checked, key);
    return checked;
}
