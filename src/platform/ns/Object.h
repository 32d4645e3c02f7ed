#pragma once
// ns::Object: the base of every archivable, observable model class.
//
// A class declares each of its properties once, in its class declaration block (see
// NS_DEFINE_CLASS below): name, typed getter and setter, archive key and coder type, and
// flags. Key-value coding, observing, archiving, copying and bindings are all driven from
// that one table. Setters with more to do (undo, change reports, live-layer refreshes) are
// ordinary member functions that the table points at.
//
// Announcements: every declared read-write property is announced to its observers on every
// set, equal values included, whether it is set through key-value coding or through its typed
// setter; the typed setter announces by storing through setProperty (or by will/did pairs of
// its own). A property declared manual() is announced only where its class does so itself.
//
//   // Foo.h
//   class Foo : public ns::Object {
//       NS_DECLARE_CLASS(Foo)
//   public:
//       double opacity() const { return opacity_; }
//       void setOpacity(double v) { setProperty(opacity_, v, "opacity"); }
//   private:
//       double opacity_ = 1;
//   };
//
//   // Foo.cpp
//   NS_DEFINE_CLASS(Foo, ns::Object) {
//       cls.property("opacity", &Foo::opacity, &Foo::setOpacity)
//           .archive("ZVPathOpacityKey", ns::Coder::Float);
//   }
#include "platform/ns/ClassInfo.h"
#include "platform/ns/Value.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ns {

class KeyedArchiver;
class KeyedUnarchiver;
class ObservationInfo;

// Options of key-value observing.
enum KeyValueObservingOption : unsigned {
    ObservingOptionNew = 1u << 0,
    ObservingOptionOld = 1u << 1,
    ObservingOptionInitial = 1u << 2,
    ObservingOptionPrior = 1u << 3,
};
using KeyValueObservingOptions = unsigned;

enum class KeyValueChange { Setting = 1, Insertion = 2, Removal = 3, Replacement = 4 };

// The change dictionary of an observation, typed.
struct Change {
    KeyValueChange kind = KeyValueChange::Setting;
    Value newValue;            // present with ObservingOptionNew (not in the prior notification)
    Value oldValue;            // present with ObservingOptionOld
    std::vector<std::size_t> indexes; // for insertion, removal, replacement
    bool isPrior = false;      // the "before" notification of ObservingOptionPrior
    bool hasNewValue = false;  // newValue was asked for (it may still be nil)
    bool hasOldValue = false;

    // The change as a dictionary: "kind", "new" and "old" (null for nil), "indexes" (an index
    // set) and "notificationIsPrior", each present when it applies.
    Dictionary dictionary() const;
};

// Binding options understood by Object::bind.
inline constexpr const char* kValueTransformerNameBindingOption = "NSValueTransformerName";
inline constexpr const char* kNullPlaceholderBindingOption = "NSNullPlaceholder";

// What infoForBinding answers: the observed object (null once it is gone), the key path on
// it and the options given to bind.
struct BindingInfo {
    std::weak_ptr<Object> observedObject;
    QString keyPath;
    Dictionary options;
};

class Object : public std::enable_shared_from_this<Object> {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    static const ClassInfo& staticClassInfo();
    virtual const ClassInfo& classInfo() const;
    const QString& className() const { return classInfo().name(); }
    bool isKindOfClass(const QString& name) const { return classInfo().isKindOf(name); }
    bool isMemberOfClass(const QString& name) const { return className() == name; }

    // Identity unless a class defines value equality.
    virtual bool isEqual(const Object& other) const { return this == &other; }
    virtual std::size_t hash() const;
    virtual QString description() const;

    // A new instance of the same class whose declared, copyable properties are set from this
    // one through their setters. Classes with deeper copying rules override.
    virtual std::shared_ptr<Object> copy() const;
    template <class T>
    std::shared_ptr<T> copyAs() const {
        return std::dynamic_pointer_cast<T>(copy());
    }

    // ---- Key-value coding ----
    Value valueForKey(const QString& key) const;
    // Virtual so that a class can wrap every keyed change (undo, forwarding, followers) the
    // way the platform's setValue:forKey: overrides do.
    virtual void setValueForKey(const Value& value, const QString& key);
    // Dotted paths through object graphs; a collection in the middle maps the rest of the
    // path over its elements, and "@count", "@sum", "@avg", "@min", "@max", "@median"
    // reduce a collection (@avg counts nil elements as 0; @min and @max answer an element,
    // ordered as numbers, strings or dates).
    virtual Value valueForKeyPath(const QString& keyPath) const;
    virtual void setValueForKeyPath(const Value& value, const QString& keyPath);
    // Hooks for keys no property declares (a read-only one, for sets). Reaching the default is
    // a programming error (ProgrammingError.h): debug builds stop; release builds warn and
    // answer nil / ignore the set. A class that expects such keys overrides them.
    virtual Value valueForUndefinedKey(const QString& key) const;
    virtual void setValueForUndefinedKey(const Value& value, const QString& key);
    // Nil given for a scalar property through key-value coding; the default is a programming
    // error as above (release builds keep the current value).
    virtual void setNilValueForKey(const QString& key);

    // ---- Key-value observing ----
    // Cocoa-style: the observer is held weakly and receives observeValueForKeyPath; no call
    // reaches it after it is gone.
    void addObserver(const std::shared_ptr<Object>& observer, const QString& keyPath,
                     KeyValueObservingOptions options = 0, void* context = nullptr);
    void removeObserver(const Object* observer, const QString& keyPath, void* context = nullptr);
    void removeObserver(const Object* observer); // every key path
    virtual void observeValueForKeyPath(const QString& keyPath, Object* object, const Change& change,
                                        void* context);

    // Closure-style: observing lasts as long as the returned token.
    class Observation;
    using ObservationCallback = std::function<void(const QString& keyPath, Object* object, const Change& change)>;
    [[nodiscard]] std::shared_ptr<Observation> observe(const QString& keyPath, KeyValueObservingOptions options,
                                                       ObservationCallback callback);

    // Manual announcements; they nest (only the outermost pair of one key notifies).
    void willChangeValueForKey(const QString& key);
    void didChangeValueForKey(const QString& key);
    void willChange(KeyValueChange kind, const std::vector<std::size_t>& indexes, const QString& key);
    void didChange(KeyValueChange kind, const std::vector<std::size_t>& indexes, const QString& key);
    bool hasObservers() const { return observationInfo_ != nullptr; }

    // Announces a change of `key` for the life of the returned object: the will now, the did
    // when it goes. A setter with early returns, or one that stores through other setters,
    // opens one at its top and so announces every set whichever way it leaves, as a declared
    // property must; announcements made inside nest in it.
    class [[nodiscard]] ChangeAnnouncement {
    public:
        ChangeAnnouncement(Object& object, QString key) : object_(object), key_(std::move(key)) {
            if (object_.observationInfo_)
                keep_ = object_.weak_from_this().lock(); // observers may let go of it meanwhile
            object_.willChangeValueForKey(key_);
        }
        ~ChangeAnnouncement() { object_.didChangeValueForKey(key_); }
        ChangeAnnouncement(const ChangeAnnouncement&) = delete;
        ChangeAnnouncement& operator=(const ChangeAnnouncement&) = delete;

    private:
        Object& object_;
        QString key_;
        std::shared_ptr<Object> keep_;
    };
    ChangeAnnouncement announceChange(const QString& key) { return ChangeAnnouncement(*this, key); }

    // ---- Bindings (one way: the observed key path pushes into this object's binding key) ----
    // The binding's key is set at once and whenever the observed value changes, through the
    // value transformer named by kValueTransformerNameBindingOption, with
    // kNullPlaceholderBindingOption standing in for nil. Binding a name again replaces it;
    // bindings end with unbind, or when either object is gone.
    void bind(const QString& binding, const std::shared_ptr<Object>& observable, const QString& keyPath,
              const Dictionary& options = {});
    void unbind(const QString& binding);
    std::optional<BindingInfo> infoForBinding(const QString& binding) const;
    // For two-way controls: reverse-transforms `value` and sets it at the observed key path.
    void setValueThroughBinding(const Value& value, const QString& binding);

    // ---- Keyed archiving ----
    // The defaults walk the declared properties with an archive key.
    virtual void encodeWithCoder(KeyedArchiver& coder) const;
    virtual bool initWithCoder(KeyedUnarchiver& coder);

protected:
    // Sets storage and announces the set to observers: every set, an equal value included, as
    // every declared property that is not manual must. Answers whether the value changed, for
    // setters with more to do only on a change. A setter that must stay silent on an unchanged
    // value belongs to a property declared manual().
    template <class T>
    bool setProperty(T& storage, const T& value, const QString& key) {
        return storeProperty(storage, value, key);
    }
    // A value the caller gives up is moved in rather than copied.
    template <class T>
    bool setProperty(T& storage, T&& value, const QString& key) {
        return storeProperty(storage, std::move(value), key);
    }

private:
    template <class T, class V>
    bool storeProperty(T& storage, V&& value, const QString& key) {
        const bool changed = !(storage == value);
        if (!observationInfo_) {
            if (changed)
                storage = std::forward<V>(value);
            return changed;
        }
        willChangeValueForKey(key);
        if (changed)
            storage = std::forward<V>(value);
        didChangeValueForKey(key);
        return changed;
    }

    friend class ObservationInfo;
    std::unique_ptr<ObservationInfo> observationInfo_;
};

} // namespace ns

// Declares the class table of an ns::Object subclass (inside the class body).
#define NS_DECLARE_CLASS(Class)                                                                    \
public:                                                                                            \
    static const ::ns::ClassInfo& staticClassInfo();                                               \
    const ::ns::ClassInfo& classInfo() const override { return staticClassInfo(); }                \
                                                                                                   \
private:                                                                                           \
    static void declareClass(::ns::ClassBuilder<Class>& cls);                                      \
    friend class ::ns::ClassBuilder<Class>;                                                        \
                                                                                                   \
public:

// Defines the class table; the block that follows declares the properties through `cls`.
// The archived class name is the C++ class name unless NS_DEFINE_CLASS_NAMED gives another.
#define NS_DEFINE_CLASS_NAMED(Class, Base, Name)                                                   \
    const ::ns::ClassInfo& Class::staticClassInfo() {                                              \
        static const ::ns::ClassInfo info =                                                        \
            ::ns::ClassBuilder<Class>::build(QStringLiteral(Name), &Base::staticClassInfo());      \
        return info;                                                                               \
    }                                                                                              \
    [[maybe_unused]] static const bool kRegistered_##Class =                                       \
        ::ns::ClassRegistry::registerClass(Class::staticClassInfo());                              \
    void Class::declareClass([[maybe_unused]] ::ns::ClassBuilder<Class>& cls)

#define NS_DEFINE_CLASS(Class, Base) NS_DEFINE_CLASS_NAMED(Class, Base, #Class)
