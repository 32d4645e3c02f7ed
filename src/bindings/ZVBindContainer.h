#pragma once
// ZVBindContainer: the list of a document's named values. It adds and removes named colours
// with undo, finds a value by identifier, enumerates the values for the code generator and the
// name service, connects the values to their owners after a document was read or layers were
// pasted, and keeps keytime bindings in step when keytimes are inserted or removed.
//
// The document's options own and archive it ("ZVBindColors", "ZVBindGradients"); the bindings
// panel is its delegate and supplies the owners and the undo manager. Reading a document
// treats the archived values as authoritative: the owners are given the saved named values,
// so opening a file never changes its colours.
#include "bindings/ZVBindProperty.h"
#include "codegen/ZVCodeModelInterfaces.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/Object.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ns {
class UndoManager;
}
class ZVBindContainer;

inline const QString kZVBindPropertyAddedNotification = QStringLiteral("ZVBindPropertyAddedNotf");
inline const QString kZVBindPropertyRemovedNotification = QStringLiteral("ZVBindPropertyRemovedNotf");

// The bindings panel, as the container sees it.
class ZVBindContainerDelegate {
public:
    virtual ~ZVBindContainerDelegate() = default;
    // Sets the owner of every record (sorted by identifier) whose identifier it can resolve.
    virtual void handleSetOwnersForBindObjects(ZVBindContainer& container,
                                               const std::vector<std::shared_ptr<ZVBindedObject>>& records,
                                               std::int32_t ownerType) = 0;
    virtual std::shared_ptr<ns::UndoManager> undoManagerForBindContainer(ZVBindContainer& container) = 0;
};

class ZVBindContainer : public ns::Object, public ZVCodeBindContainerInterface, public PMBindContainerInterface {
    NS_DECLARE_CLASS(ZVBindContainer)
public:
    using List = std::vector<std::shared_ptr<ZVBindProperty>>;
    ZVBindContainer() = default;

    std::shared_ptr<ZVBindContainerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ZVBindContainerDelegate>& d) { delegate_ = d; }
    std::shared_ptr<ns::UndoManager> undoManager() const { return undoManager_.lock(); }
    void setUndoManager(const std::shared_ptr<ns::UndoManager>& um) { undoManager_ = um; }

    const List& colorBindings() const { return colorBindings_; }
    void setColorBindings(List list);
    const List& gradientBindings() const { return gradientBindings_; }
    void setGradientBindings(List list) { gradientBindings_ = std::move(list); }
    // Never made or filled: carried for their accessors only.
    const List& timingFunctionBindings() const { return timingFunctionBindings_; }
    void setTimingFunctionBindings(List list) { timingFunctionBindings_ = std::move(list); }
    const List& variableBindings() const { return variableBindings_; }
    void setVariableBindings(List list) { variableBindings_ = std::move(list); }
    // Colours, gradients, timing functions, variables.
    List allBindings() const;
    // The colour list for kind 1, the gradient list for kind 3, null otherwise.
    const List* bindArrayOfType(std::int32_t type) const;

    // ---- Adding and removing (with undo) ----
    // A new named colour appended to the list; null when `color` is not a colour.
    std::shared_ptr<ZVBindProperty> addColor(const ns::Value& color, const QString& title);
    void removeBindProperty(const std::shared_ptr<ZVBindProperty>& property);
    void removeColorBinding(const std::shared_ptr<ZVBindProperty>& property);
    void insertColorBinding(const std::shared_ptr<ZVBindProperty>& property, std::size_t index);

    std::shared_ptr<ZVBindProperty> bindPropertyForUniqueId(const QString& uniqueId) const;
    // A name no other value of the container has: `base` itself when it is free (the value
    // `excluding` does not count), else its stem with the next free number.
    QString uniqueNameFor(const QString& base, const std::shared_ptr<ZVBindProperty>& excluding) const;
    // Kind 0 or 1 walks the colours, then kind 0 or 3 the gradients; the block may stop it.
    void enumerateBindPropertiesForType(std::int32_t type,
                                        const std::function<void(const std::shared_ptr<ZVBindProperty>&, bool& stop)>& body) const;

    // ---- Connecting owners ----
    // Every colour gets this container as owner and its undo manager.
    void resetupOwners();
    // After a document was read: the delegate resolves the records' owners, records without
    // one are dropped (with a log line), the owners' maps name their values again, each owner
    // takes its saved named value, and the observations start.
    void setReadyAndSetupBindings();
    // Pasted owners: their maps' bindings are bound again; layers' sublayers inherit the
    // bindings of the layers they were copied from.
    void checkAndSetupBindingForOwners(const std::vector<std::shared_ptr<ns::Object>>& owners) override;
    void checkAndSetupBindingForOwner(const std::shared_ptr<ns::Object>& owner);
    void resetupOwnerUsingPreviousUniqueIdOfOwners(const std::vector<std::shared_ptr<ns::Object>>& owners);

    // ---- Keytimes inserted and removed ----
    void handleOwnerWithKeypathIndexAdded(std::int64_t index, const std::shared_ptr<ns::Object>& owner, std::int64_t options);
    // Registers with the removal (on the container's undo manager) the binding's restoration,
    // which is applied once the keytime is back.
    void handleOwnerWithKeypathIndexRemoved(std::int64_t index, const std::shared_ptr<ns::Object>& owner);

    // ---- For the code generator and the name service ----
    void enumerateBindingsForType(std::int32_t type,
                                  const std::function<void(const ZVCodeBinding&, bool& stop)>& body) const override;
    std::optional<ZVCodeBinding> bindPropertyFromOwner(const ns::Object* owner, const QString& keypath) const override;
    void enumerateBindingsForType(int type, const std::function<void(const QString& name, bool& stop)>& body) const override;
    bool bindOwnerToUniqueId(const std::shared_ptr<ns::Object>& owner, const QString& keypath,
                             const QString& uniqueId) override;

    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

private:
    std::shared_ptr<ZVBindContainer> selfContainer() const;
    static ZVCodeBinding codeBinding(const ZVBindProperty& property);
    // A removed keytime's binding waiting for its keytime to come back (undo).
    struct PendingRestoration {
        std::weak_ptr<ns::Object> owner;
        std::weak_ptr<ZVBindProperty> property;
        QString key;
        std::int64_t index = 0;
    };

    std::weak_ptr<ZVBindContainerDelegate> delegate_;
    List colorBindings_;
    List gradientBindings_;
    List timingFunctionBindings_;
    List variableBindings_;
    std::weak_ptr<ns::UndoManager> undoManager_;
    std::vector<PendingRestoration> pendingRestorations_;
};
