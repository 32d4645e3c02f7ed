/*
 * Answers preference lookups from two dictionaries in memory, the persistent domain first and the
 * registered fallbacks second. The constructor loads the domain from its Store once, and lookups
 * read only memory from then on. The setters here all end in setObject, which refuses what a
 * property list cannot hold, skips writes that change nothing, and otherwise saves the whole
 * domain between the two key-value observing calls. The outcome of the latest save stays in
 * lastSaveOk_ for synchronize to answer.
 */
#include "platform/ns/UserDefaults.h"

#include "platform/cg/RegularFile.h"
#include "platform/ns/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <spdlog/spdlog.h>


namespace ns {

NS_DEFINE_CLASS_NAMED(UserDefaults, Object, "NSUserDefaults") {
    cls.abstract();
}

namespace {

class FileStore final : public UserDefaults::Store {
public:
    explicit FileStore(QString path) : path_(std::move(path)) {}
    static constexpr qint64 kMaxFileBytes = qint64(64) << 20;

    Dictionary load() override {
        // A missing file is the normal first run, so it loads as empty without a warning; the
        // failures below are logged.
        if (!QFile::exists(path_))
            return {};
        // Never more than a defaults file can sensibly hold, whatever size the file says.
        QByteArray bytes;
        QString why;
        if (cg::readRegularFile(path_, kMaxFileBytes, &bytes, &why) != cg::FileRead::Read) {
            spdlog::warn("cannot read the defaults at {}: {}", path_.toStdString(), why.toStdString());
            return {};
        }
        Error error;
        const Value v = PropertyList::read(bytes, &error);
        if (v.kind() != ValueKind::Dictionary) {
            spdlog::warn("the defaults at {} are unreadable ({}); starting afresh", path_.toStdString(),
                         error.description.toStdString());
            return {};
        }
        return v.toDictionary();
    }

    bool save(const Dictionary& domain) override {
        Error error;
        const QByteArray bytes = PropertyList::write(Value(domain), PropertyListFormat::Binary, &error);
        // Empty bytes signal a failed encoding. Testing them before the file is opened leaves the
        // previous file as it was.
        if (bytes.isEmpty()) {
            spdlog::warn("the defaults cannot be written: {}", error.description.toStdString());
            return false;
        }
        QDir().mkpath(QFileInfo(path_).absolutePath());
        // QSaveFile writes to a temporary file and replaces the target in commit(), so a short
        // write or a failed commit keeps the old contents.
        QSaveFile file(path_);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            spdlog::warn("the defaults cannot be written to {}", path_.toStdString());
            return false;
        }
        return true;
    }

private:
    QString path_;
};

} // namespace

std::unique_ptr<UserDefaults::Store> UserDefaults::fileStore(const QString& path) {
    return std::make_unique<FileStore>(path);
}

QString UserDefaults::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kelvane/defaults.plist");
}

UserDefaults::UserDefaults(std::unique_ptr<Store> store) : store_(std::move(store)) {
    if (store_)
        domain_ = store_->load();
}

UserDefaults::~UserDefaults() = default;

const std::shared_ptr<UserDefaults>& UserDefaults::standardUserDefaults() {
    static const std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(fileStore(standardPath()));
    return defaults;
}

Value UserDefaults::objectForKey(const QString& key) const {
    if (auto it = domain_.find(key); it != domain_.end())
        return it->second;
    if (auto it = registered_.find(key); it != registered_.end())
        return it->second;
    return {};
}

bool UserDefaults::hasPersistentValueForKey(const QString& key) const {
    return domain_.count(key) != 0;
}

QString UserDefaults::stringForKey(const QString& key) const {
    const Value v = objectForKey(key);
    if (v.kind() == ValueKind::String)
        return v.toString();
    if (v.isNumber())
        return v.description();
    return {};
}

cg::Size UserDefaults::sizeForKey(const QString& key) const {
    const Value v = objectForKey(key);
    if (v.kind() == ValueKind::Size)
        return v.toSize();
    return cg::sizeFromString(v.toString());
}

bool UserDefaults::setObject(const Value& value, const QString& key) {
    // A trial encoding of this one value, whose bytes are dropped. Nil skips it because nil means
    // removal.
    if (!value.isNil() && PropertyList::write(value).isEmpty()) {
        spdlog::warn("defaults cannot hold a {} under \"{}\"", kindName(value.kind()), key.toStdString());
        return false;
    }
    const bool stored = hasPersistentValueForKey(key);
    if (!stored && value.isNil())
        return true;
    // Kinds are compared too, because isEqual takes integer 1 and true as equal. Setting true over
    // a stored 1 is therefore written, though not announced.
    if (stored && !value.isNil() && domain_.at(key).kind() == value.kind() && domain_.at(key).isEqual(value))
        return true;
    // Before and after are what the key answers, fallbacks included. With 5 registered and 7
    // stored, removal goes from 7 to 5 and is announced; with 5 stored it is saved silently.
    const Value before = objectForKey(key);
    Value after = value;
    if (after.isNil())
        if (auto it = registered_.find(key); it != registered_.end())
            after = it->second;
    const bool announce = !before.isEqual(after);
    if (announce)
        willChangeValueForKey(key);
    if (value.isNil())
        domain_.erase(key);
    else
        domain_[key] = value;
    // A failed save keeps the new value in memory and only clears lastSaveOk_; the result of this
    // method tells whether the value was accepted.
    if (store_)
        lastSaveOk_ = store_->save(domain_);
    if (announce)
        didChangeValueForKey(key);
    return true;
}

void UserDefaults::setSize(cg::Size value, const QString& key) {
    setObject(Value(cg::stringFromSize(value)), key);
}

bool UserDefaults::setObjectIfAbsent(const Value& value, const QString& key) {
    if (hasPersistentValueForKey(key))
        return false;
    return setObject(value, key);
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
    for (const auto& [key, value] : defaults)
        registered_[key] = value;
}

bool UserDefaults::synchronize() {
    if (store_)
        lastSaveOk_ = store_->save(domain_);
    return lastSaveOk_;
}

Value UserDefaults::valueForUndefinedKey(const QString& key) const {
    return objectForKey(key);
}

void UserDefaults::setValueForUndefinedKey(const Value& value, const QString& key) {
    setObject(value, key);
}

} // namespace ns
