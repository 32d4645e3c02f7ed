#pragma once
// Class tables: every ns::Object subclass has one ClassInfo that names it, links it to its
// superclass, makes new instances for the unarchiver, and lists its declared properties.
#include "platform/ns/KeyHash.h"
#include "platform/ns/ValueTraits.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ns {

class Object;

// How a property is stored in a keyed archive.
enum class Coder {
    None,         // not archived
    Object,       // encodeObject: (strings, numbers, collections, colours, paths, model objects)
    Bool,
    Integer,      // 64-bit
    Int32,
    Float,        // narrowed to single precision on write
    Double,
    Point,        // "{x, y}" string
    Size,         // "{w, h}" string
    Rect,         // "{{x, y}, {w, h}}" string
    ArchivedData, // the value's own keyed archive, stored as data (nested archive)
};

struct PropertyInfo {
    QString name;
    ValueKind kind = ValueKind::Nil;  // the boxed kind the getter produces
    bool isScalar = false;            // nil cannot be stored: setNilValueForKey applies
    std::function<Value(const Object&)> get;
    // For a property stored as a boxed value: that value itself, read without a copy (so that
    // whether its storage is shared can be told).
    std::function<const Value*(const Object&)> stored;
    std::function<void(Object&, const Value&)> set; // empty for read-only properties
    QString archiveKey;               // empty when not archived
    Coder coder = Coder::None;
    QStringList olderArchiveKeys;     // read when archiveKey is missing
    bool copied = true;               // copied by Object::copy
    bool undoable = false;            // the generic property setter registers its inverse
    // Announced on every set, through key-value coding and through the typed setter. A manual
    // property is announced by its class itself (when and how its setter decides).
    bool automatic = true;
    QStringList affectingKeys;        // keys or key paths whose change also changes this one

    bool isReadOnly() const { return !set; }
};

class ClassInfo {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;

    // `maker` makes an instance even where `factory` is null because archives must not make
    // one (the class is declared abstract()); both are null for a class that cannot be
    // default-constructed.
    ClassInfo(QString name, const ClassInfo* superclass, Factory factory,
              std::vector<PropertyInfo> properties, Factory maker = {});

    const QString& name() const { return name_; }
    const ClassInfo* superclass() const { return superclass_; }
    // Null for abstract classes.
    const Factory& factory() const { return factory_; }
    std::shared_ptr<Object> makeInstance() const { return factory_ ? factory_() : nullptr; }
    // A default-constructed instance, archivable or not (for checks that walk every class);
    // null when the class cannot be default-constructed.
    std::shared_ptr<Object> makeAnyInstance() const {
        return maker_ ? maker_() : makeInstance();
    }

    // This class's name first, then each superclass's ("$classes" of an archive).
    QStringList classChain() const;
    bool isKindOf(const QString& className) const;
    bool isSubclassOf(const ClassInfo& other) const;

    // Own properties, in declaration order.
    const std::vector<PropertyInfo>& ownProperties() const { return properties_; }
    // Own and inherited properties, superclass first.
    std::vector<const PropertyInfo*> allProperties() const;
    // Searches this class, then its superclasses.
    const PropertyInfo* property(const QString& name) const;
    // Keys whose change also changes `key` (declared with affectedBy, own and inherited).
    QStringList keysAffecting(const QString& key) const;
    // Keys that change when `key` changes: the inverse of keysAffecting.
    QStringList keysAffectedBy(const QString& key) const;

private:
    QString name_;
    const ClassInfo* superclass_;
    Factory factory_;
    Factory maker_;
    std::vector<PropertyInfo> properties_;
    std::unordered_map<QString, std::size_t, KeyHash, KeyEqual> index_;
};

// Name → class table, for archiving. Only registered classes can be decoded.
class ClassRegistry {
public:
    static bool registerClass(const ClassInfo& info);
    static const ClassInfo* classNamed(const QString& name);
    static std::vector<const ClassInfo*> allClasses();
};

// Declares the properties of class T. Used inside NS_DEFINE_CLASS blocks as `cls`.
template <class T>
class ClassBuilder {
public:
    class PropertyDeclaration {
    public:
        explicit PropertyDeclaration(PropertyInfo& info) : info_(&info) {}
        // Archived under `key` with the given coder type; older keys are read as fallbacks.
        PropertyDeclaration& archive(const QString& key, Coder coder, QStringList olderKeys = {}) {
            info_->archiveKey = key;
            info_->coder = coder;
            info_->olderArchiveKeys = std::move(olderKeys);
            return *this;
        }
        PropertyDeclaration& notCopied() {
            info_->copied = false;
            return *this;
        }
        PropertyDeclaration& undoable() {
            info_->undoable = true;
            return *this;
        }
        // This property changes whenever one of `keys` changes ("height" affected by "frame").
        // A key path ("child.name") is observed through its objects: a change at its end, or
        // of any object along it, changes this property too.
        PropertyDeclaration& affectedBy(QStringList keys) {
            info_->affectingKeys += keys;
            return *this;
        }
        // The class announces this property itself (willChangeValueForKey / didChangeValueForKey
        // where its setter decides); key-value coding sets it without announcing.
        PropertyDeclaration& manual() {
            info_->automatic = false;
            return *this;
        }

    private:
        PropertyInfo* info_;
    };

    // A read-write property from a typed getter and setter (member functions or callables).
    template <class Getter, class Setter>
    PropertyDeclaration property(const QString& name, Getter getter, Setter setter) {
        using R = std::decay_t<std::invoke_result_t<Getter, const T&>>;
        PropertyInfo& info = addWithGetter(name, getter);
        info.set = [setter](Object& o, const Value& v) {
            std::invoke(setter, static_cast<T&>(o), ValueTraits<R>::unbox(v));
        };
        return PropertyDeclaration(info);
    }

    template <class Getter>
    PropertyDeclaration readOnly(const QString& name, Getter getter) {
        PropertyInfo& info = addWithGetter(name, getter);
        info.copied = false;
        return PropertyDeclaration(info);
    }

    // A property stored directly in a data member, announced on change.
    template <class M>
    PropertyDeclaration member(const QString& name, M T::*field) {
        PropertyInfo& info = add(name);
        info.kind = ValueTraits<M>::kind;
        info.isScalar = ValueTraits<M>::isScalar;
        info.get = [field](const Object& o) { return ValueTraits<M>::box(static_cast<const T&>(o).*field); };
        if constexpr (std::is_same_v<M, Value>)
            info.stored = [field](const Object& o) { return &(static_cast<const T&>(o).*field); };
        info.set = [field, name](Object& o, const Value& v) {
            T& self = static_cast<T&>(o);
            self.setProperty(self.*field, ValueTraits<M>::unbox(v), name);
        };
        return PropertyDeclaration(info);
    }

    // A property without typed storage: boxed getter and setter.
    PropertyDeclaration boxed(const QString& name, ValueKind kind, std::function<Value(const T&)> getter,
                              std::function<void(T&, const Value&)> setter = {}) {
        PropertyInfo& info = add(name);
        info.kind = kind;
        info.get = [getter](const Object& o) { return getter(static_cast<const T&>(o)); };
        if (setter)
            info.set = [setter](Object& o, const Value& v) { setter(static_cast<T&>(o), v); };
        else
            info.copied = false;
        return PropertyDeclaration(info);
    }

    // Abstract classes have no factory: the unarchiver will not make them.
    void abstract() { abstract_ = true; }

    static ClassInfo build(const QString& name, const ClassInfo* superclass) {
        ClassBuilder<T> builder;
        T::declareClass(builder);
        ClassInfo::Factory factory, maker;
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            maker = [] { return std::shared_ptr<Object>(std::make_shared<T>()); };
            if (!builder.abstract_)
                factory = maker;
        }
        return ClassInfo(name, superclass, std::move(factory), std::move(builder.properties_), std::move(maker));
    }

private:
    template <class Getter>
    PropertyInfo& addWithGetter(const QString& name, Getter getter) {
        using R = std::decay_t<std::invoke_result_t<Getter, const T&>>;
        PropertyInfo& info = add(name);
        info.kind = ValueTraits<R>::kind;
        info.isScalar = ValueTraits<R>::isScalar;
        info.get = [getter](const Object& o) {
            return ValueTraits<R>::box(std::invoke(getter, static_cast<const T&>(o)));
        };
        return info;
    }
    PropertyInfo& add(const QString& name) {
        properties_.push_back(PropertyInfo{});
        properties_.back().name = name;
        return properties_.back();
    }
    std::vector<PropertyInfo> properties_;
    bool abstract_ = false;
};

} // namespace ns
