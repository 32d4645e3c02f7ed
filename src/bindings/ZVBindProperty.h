#pragma once
// Named values of a document (bound values) and their owners.
//
// A ZVBindProperty is one named colour (or, from older archives, gradient) of the document. It
// knows every owner it is bound to — a scene layer (ZVPathGroup) or a keyframe attribute
// (ZVKeyFrameAttribute) — through one ZVBindedObject record per owner, which lists the owner's
// bound key paths. A keytime value is bound under the attribute's key path, "_" and the keytime
// index ("fillColor_2").
//
// Binding is two-way. Setting the value writes it into every bound key path of every owner
// through the owners' own setters (which register undo) and posts
// "ZVBindValueChangedNotification"; a change of a bound key path on one owner reaches the value
// through an observation stream (with undo registration off) and so every other owner.
//
// Ownership: the container owns its values, a value owns its records, a record refers to its
// owner weakly, and an owner's binding map ("bindingObjects") refers to its values strongly.
#include "platform/ns/Object.h"
#include "platform/ns/Value.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace ns {
class UndoManager;
}
class ZVBindContainer;
class ZVKeyPathStream;

enum ZVBindType : std::int32_t {
    ZVBindTypeAll = 0, // where a kind is asked for
    ZVBindTypeColor = 1,
    ZVBindTypeNumber = 2,
    ZVBindTypeGradient = 3,
};

enum ZVBindOwnerType : std::int32_t { ZVBindOwnerTypePathGroup = 0, ZVBindOwnerTypeKeyframeAttribute = 1 };

inline const QString kZVBindValueChangedNotification = QStringLiteral("ZVBindValueChangedNotification");

// One bound owner of one bound value.
class ZVBindedObject : public ns::Object {
    NS_DECLARE_CLASS(ZVBindedObject)
public:
    ZVBindedObject() = default;
    // A record of `owner` holding one key path; null for an owner that is neither a scene
    // layer nor a keyframe attribute.
    static std::shared_ptr<ZVBindedObject> bindedObjectWithUniqueId(const QString& uniqueId, const QString& keypath,
                                                                    const std::shared_ptr<ns::Object>& owner);

    std::int32_t ownerType() const { return ownerType_; }
    std::shared_ptr<ns::Object> owner() const { return owner_.lock(); }
    // Only stores.
    void setOwner(const std::shared_ptr<ns::Object>& owner) { owner_ = owner; }
    // Stores, then drops key paths past the owner's keytimes (validateKeypaths).
    void _setOwner(const std::shared_ptr<ns::Object>& owner);
    // The owner's current identifier while it lives and has one, else the stored one.
    QString uniqueId() const;
    void setUniqueId(const QString& id) { setProperty(uniqueId_, id, QStringLiteral("uniqueId")); }

    const std::set<QString>& keypaths() const { return keypaths_; }
    void setKeypaths(std::set<QString> keypaths) { keypaths_ = std::move(keypaths); }
    void addKeypath(const QString& keypath) { keypaths_.insert(keypath); }
    void removeKeypath(const QString& keypath) { keypaths_.erase(keypath); }
    void replaceKeypath(const QString& from, const QString& to);
    // The indexed form of `key` at `fromIndex` becomes the one at `toIndex`.
    void replaceKeypath(const QString& key, std::int64_t fromIndex, std::int64_t toIndex);
    // Whether any key path carries a keytime index.
    bool isIndexedKeypath() const;
    // With a living owner and indexed key paths: keeps those whose index is below the
    // owner's keytime count (key paths without an index go too).
    void validateKeypaths();

    QString description() const override;
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

private:
    std::int32_t ownerType_ = ZVBindOwnerTypePathGroup;
    std::weak_ptr<ns::Object> owner_;
    QString uniqueId_;
    std::set<QString> keypaths_;
};

// A named value of the document.
class ZVBindProperty : public ns::Object {
    NS_DECLARE_CLASS(ZVBindProperty)
public:
    ZVBindProperty() = default;
    ~ZVBindProperty() override;
    static std::shared_ptr<ZVBindProperty> bindPropertyWithBindType(std::int32_t type, const ns::Value& object,
                                                                    const QString& name = {});

    // ---- Indexed key paths ----
    // `keypath` "_" index; the key path unchanged for ns::NotFound.
    static QString indexedKeypath(const QString& keypath, std::int64_t index);
    // Splits at the last "_" when only digits follow it: the part before, with the number in
    // *index. Otherwise the whole key path, *index as the caller set it.
    static QString separatedFromIndexedKeypath(const QString& keypath, std::int64_t* index);
    // The bound value in the owner's binding map under exactly `keypath`; null when none.
    static std::shared_ptr<ZVBindProperty> bindPropertyFromOwner(const ns::Object* owner, const QString& keypath);

    // ---- Fields ----
    std::int32_t bindType() const { return bindType_; }
    // "bp" and a fresh upper-case UUID, made on first read and kept.
    QString uniqueIdentifier() const;
    const QString& name() const { return name_; }
    void setName(const QString& name) { setProperty(name_, name, QStringLiteral("name")); }
    // The user's rename: undo (with the value's undo manager) gives the old name back.
    void setNameWithUndo(const QString& name);
    const ns::Value& object() const { return object_; }
    // Ignored while binding is disabled, for nil, for a value of another kind, for a value equal
    // to the current one and for one handed back by an owner while this value is being pushed;
    // otherwise stores, pushes to every owner and posts "ZVBindValueChangedNotification".
    void setObject(const ns::Value& value);
    std::shared_ptr<ZVBindContainer> owner() const { return owner_.lock(); }
    void setOwner(const std::shared_ptr<ZVBindContainer>& container) { owner_ = container; }
    std::shared_ptr<ns::UndoManager> undoManager() const { return undoManager_.lock(); }
    void setUndoManager(const std::shared_ptr<ns::UndoManager>& um) { undoManager_ = um; }
    const std::vector<std::shared_ptr<ZVBindedObject>>& bindedObjects() const { return bindedObjects_; }
    void setBindedObjects(std::vector<std::shared_ptr<ZVBindedObject>> records) { bindedObjects_ = std::move(records); }
    bool tempDisableBinding() const { return tempDisableBinding_; }
    void beginDisableBinding() { tempDisableBinding_ = true; }
    void endDisableBinding() { tempDisableBinding_ = false; }

    // ---- Binding ----
    // Binds the owner's key path (at a keytime index, or ns::NotFound) to this value: the
    // record holds the key path, the owner's map names this value, the owner takes this value
    // (without undo) and its key path is observed. Undo brings back what was there before: the
    // value bound before, or the owner's own value unbound. False for a null owner, an owner
    // without an identifier, or one that is neither a layer nor a keyframe attribute.
    bool setBindedObjectWithOwner(const std::shared_ptr<ns::Object>& owner, const QString& keypath,
                                  std::int64_t index = ns::NotFound);
    // The user's removal of a binding: unbinds the (indexed) key path of the owner; undo binds
    // it again. False when this value does not hold it.
    bool removeBindOwner(const std::shared_ptr<ns::Object>& owner, const QString& keypath);
    // Unbinds without undo: only when the owner's map names this value at the key path.
    bool removeBindedObjectForUniqueId(const QString& uniqueId, const QString& keypath);
    std::shared_ptr<ZVBindedObject> bindedObjectForUniqueId(const QString& uniqueId) const;
    void removeBindedObjects(const std::vector<std::shared_ptr<ZVBindedObject>>& records);
    // The container's removal and its undo: owners' maps lose and regain this value; the
    // records stay.
    void detachBindPropertyFromOwners();
    void reAttachBindPropertyToOwners();
    // The owner's record moves `key` from one keytime index to another and observes the new one.
    void replaceKeypath(const QString& key, std::int64_t fromIndex, std::int64_t toIndex,
                        const std::shared_ptr<ns::Object>& owner);
    // Whether the owner has the key path and holds a value of this value's kind there (a colour
    // for a named colour): only such key paths are bound, observed and written.
    bool canBindKeypath(const ns::Object* owner, const QString& keypath) const;
    // Observes the owner's key path (two-way binding): its current value first, then every
    // change, until the owner's map no longer names this value there.
    void setupSubscribeForOwner(const std::shared_ptr<ns::Object>& owner, const QString& keypath);
    // Writes the value into every bound key path of every living owner.
    void handleNotifyBindedObjects();
    // Streams that still run (tests).
    std::size_t activeSubscriptionCount() const;

    QString description() const override;
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

private:
    std::shared_ptr<ZVBindProperty> selfProperty() const;
    // A value handed back by an owner's observation.
    void takeValueFromOwner(const ns::Value& value);
    // Unbinds the key path and puts `previous` back into the owner; undo binds again.
    void unbindRestoring(const std::shared_ptr<ns::Object>& owner, const QString& indexedKeypath,
                         const ns::Value& previous);

    bool tempDisableBinding_ = false;
    bool pushing_ = false;
    std::int32_t bindType_ = ZVBindTypeColor;
    mutable QString uniqueIdentifier_;
    std::vector<std::shared_ptr<ZVBindedObject>> bindedObjects_;
    QString name_;
    ns::Value object_;
    std::weak_ptr<ZVBindContainer> owner_;
    std::weak_ptr<ns::UndoManager> undoManager_;
    std::vector<std::shared_ptr<ZVKeyPathStream>> streams_;
};

// A variable binding record: accessors only; nothing makes one.
class ZVVariableBinding : public ns::Object {
    NS_DECLARE_CLASS(ZVVariableBinding)
public:
    ns::Value value() const { return value_; }
    void setValue(const ns::Value& v) { setProperty(value_, v, QStringLiteral("value")); }
    std::shared_ptr<ZVBindProperty> owner() const { return owner_.lock(); }
    void setOwner(const std::shared_ptr<ZVBindProperty>& p) { owner_ = p; }
    double number() const { return number_; }
    void setNumber(double v) { setProperty(number_, v, QStringLiteral("number")); }
    const QString& expression() const { return expression_; }
    void setExpression(const QString& v) { setProperty(expression_, v, QStringLiteral("expression")); }

private:
    ns::Value value_;
    std::weak_ptr<ZVBindProperty> owner_;
    double number_ = 0;
    QString expression_;
};
