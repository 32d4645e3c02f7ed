#pragma once
// ns::Bundle: the application's resources, read by name and type.
//
// The main bundle's resource folder is share/kelvane next to the binary: <prefix>/share/kelvane
// when installed, build/<dir>/share/kelvane (a link to the source tree's resources/) in a build
// tree; the source tree's resources/ is the last resort. Strings tables are "<table>.strings"
// files of "key" = "value"; lines (with /* */ and // comments).
#include "platform/ns/Value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>

namespace ns {

class Bundle {
public:
    explicit Bundle(QString resourcePath);
    static Bundle& mainBundle();

    const QString& resourcePath() const { return resourcePath_; }

    // The file "<name>.<type>" (or `name` as given when the type is empty) in the resource
    // folder or the given subfolder of it; empty when there is none. Names that would leave
    // the folder are refused.
    QString pathForResource(const QString& name, const QString& type, const QString& subdirectory = {}) const;
    QStringList pathsForResourcesOfType(const QString& type, const QString& subdirectory = {}) const;
    // Empty when the resource is missing.
    QByteArray dataForResource(const QString& name, const QString& type) const;
    // Nil when the resource is missing or no property list.
    Value propertyListForResource(const QString& name, const QString& type = QStringLiteral("plist")) const;

    // The string for `key` in the strings table `table` ("Localizable" when empty); `value`
    // when the table lacks it, or the key itself when `value` is empty too.
    QString localizedString(const QString& key, const QString& value, const QString& table = {}) const;

    // Parses the text of a strings table; malformed entries are skipped.
    static std::map<QString, QString> parseStringsTable(const QString& text);

    // The resource folder for a binary in `binaryDirectory`: the nearest share/kelvane up to
    // three levels above it; empty when there is none.
    static QString resourcePathNear(const QString& binaryDirectory);

private:
    static QString locateResources();

    QString resourcePath_;
    mutable std::mutex mutex_;
    mutable std::map<QString, std::map<QString, QString>> tables_;
};

} // namespace ns
