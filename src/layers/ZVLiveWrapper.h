#pragma once
// ZVLiveWrapper: what the wrappers of live objects share (the replicator and emitter layer
// wrappers and the emitter cell wrapper). A wrapper keeps its own copy of the wrapped
// properties so that inspectors bind to plain keys; a keyed change registers its inverse (the
// wrapper's current value) with the undo manager, is checked (ZVLiveValues), stored, written to
// the live object, and announced by setting "propertyUpdated" inside a will/did pair of that
// key while the main canvas refreshes its generated code.
#include "layers/ZVCanvasServices.h"
#include "platform/ns/Object.h"

#include <memory>
#include <optional>

namespace ns {
class UndoManager;
}

class ZVLiveWrapper : public ns::Object {
    NS_DECLARE_CLASS(ZVLiveWrapper)
public:
    ~ZVLiveWrapper() override;

    std::shared_ptr<ns::UndoManager> undoManager() const { return undoManager_.lock(); }
    void setUndoManager(const std::shared_ptr<ns::UndoManager>& um) { undoManager_ = um; }
    // Takes the main canvas's undo manager; false while there is none (retried every 1.0 s).
    bool updateUndoManager();

    bool propertyUpdated() const { return propertyUpdated_; }
    // Announces "propertyUpdated" and asks the main canvas for fresh generated code.
    void setPropertyAsUpdated();

protected:
    ZVLiveWrapper() = default;
    // Undo registration, check and store of one keyed change; the value stored, or nullopt
    // when the key is not a writable property or the value was refused (then nothing is
    // registered or stored). `nilKeepsValue` reads
    // nil as the current value (the emitter cell's rule).
    std::optional<ns::Value> storeKeyedChange(const ns::Value& value, const QString& key, bool nilKeepsValue);
    // setPropertyAsUpdated 0.5 s after the last of a burst of changes.
    void schedulePropertyUpdated();
    // Starts waiting for the main canvas's undo manager (after the object is shared-owned).
    void startUndoManagerLookup();

private:
    std::weak_ptr<ns::UndoManager> undoManager_;
    bool propertyUpdated_ = false;
};
