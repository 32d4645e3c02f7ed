#pragma once
// ns::UserDefaults: the application's preferences.
//
// Values come from the persistent domain (what was set) and then from the registered
// defaults (registerDefaults). The standard defaults keep their persistent domain in a binary
// property list in the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config):
// "kelvane/defaults.plist", written atomically after every change. Only property-list values
// (strings, numbers, booleans, dates, data, arrays, dictionaries) can be stored.
//
// Each key is observable with key-value observing ("ZVAutosaveEnabled" with the New option
// delivers the new value); a change is announced only when the value a key answers changes.
#include "platform/cg/Geometry.h"
#include "platform/ns/Object.h"

#include <QString>

#include <memory>

namespace ns {

class UserDefaults : public Object {
    NS_DECLARE_CLASS(UserDefaults)
public:
    // Where a persistent domain lives.
    class Store {
    public:
        virtual ~Store() = default;
        virtual Dictionary load() = 0;
        virtual bool save(const Dictionary& domain) = 0;
    };
    // A binary property-list file; a missing or unreadable file loads as empty.
    static std::unique_ptr<Store> fileStore(const QString& path);
    // "<config folder>/kelvane/defaults.plist".
    static QString standardPath();

    // Without a store the defaults live in memory only.
    explicit UserDefaults(std::unique_ptr<Store> store = nullptr);
    ~UserDefaults() override;

    static const std::shared_ptr<UserDefaults>& standardUserDefaults();

    Value objectForKey(const QString& key) const;
    // True when the persistent domain holds the key (registered defaults do not count).
    bool hasPersistentValueForKey(const QString& key) const;
    bool boolForKey(const QString& key) const { return objectForKey(key).toBool(); }
    std::int64_t integerForKey(const QString& key) const { return objectForKey(key).toInteger(); }
    float floatForKey(const QString& key) const { return objectForKey(key).toFloat(); }
    double doubleForKey(const QString& key) const { return objectForKey(key).toDouble(); }
    // Strings as they are, numbers in their text form; empty otherwise.
    QString stringForKey(const QString& key) const;
    Array arrayForKey(const QString& key) const { return objectForKey(key).toArray(); }
    Dictionary dictionaryForKey(const QString& key) const { return objectForKey(key).toDictionary(); }
    QByteArray dataForKey(const QString& key) const { return objectForKey(key).toData(); }
    // A size stored as its "{w, h}" string; the zero size when absent or unreadable.
    cg::Size sizeForKey(const QString& key) const;

    // Nil removes the key. Values a property list cannot hold are refused (false).
    bool setObject(const Value& value, const QString& key);
    void setBool(bool value, const QString& key) { setObject(Value(value), key); }
    void setInteger(std::int64_t value, const QString& key) { setObject(Value(static_cast<long long>(value)), key); }
    void setDouble(double value, const QString& key) { setObject(Value(value), key); }
    void setFloat(float value, const QString& key) { setObject(Value(value), key); }
    void setString(const QString& value, const QString& key) { setObject(Value(value), key); }
    void setSize(cg::Size value, const QString& key);
    // Writes only when the persistent domain lacks the key; answers whether it wrote.
    bool setObjectIfAbsent(const Value& value, const QString& key);
    void removeObjectForKey(const QString& key) { setObject(Value(), key); }

    // Fallbacks for keys the persistent domain lacks; registering again merges.
    void registerDefaults(const Dictionary& defaults);
    const Dictionary& persistentDomain() const { return domain_; }
    // Whether the last write reached the store.
    bool synchronize();

    // Keys are the defaults' own keys for key-value coding and observing.
    Value valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const Value& value, const QString& key) override;

private:
    std::unique_ptr<Store> store_;
    Dictionary domain_;
    Dictionary registered_;
    bool lastSaveOk_ = true;
};

} // namespace ns
