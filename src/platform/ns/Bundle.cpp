/*
 * Finds resource files under one folder and reads them as raw bytes, property lists or translated
 * strings. The main bundle settles its folder once, by probing around the binary and falling back
 * to a fixed path. Reads of a single resource build on each other: the path is checked and
 * resolved, the file is read, then the bytes are parsed, and a missing file comes out as an empty
 * or nil result. Strings tables are parsed on first use and cached under a mutex.
 */
#include "platform/ns/Bundle.h"

#include "platform/ns/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ns {

Bundle::Bundle(QString resourcePath) : resourcePath_(std::move(resourcePath)) {}

Bundle& Bundle::mainBundle() {
    // The folder stays as found on the first call. If no QCoreApplication exists by then, the
    // search near the binary is skipped and the fallback path is kept for good.
    static Bundle bundle(locateResources());
    return bundle;
}

QString Bundle::resourcePathNear(const QString& binaryDirectory) {
    // Installed: <prefix>/bin → <prefix>/share/kelvane. Build tree: build/<dir>/apps/kelvane or
    // build/<dir>/tests/<lib…> → build/<dir>/share/kelvane.
    const QDir bin(binaryDirectory);
    // Nearest first, from the directory itself to four levels up. For build/x/apps/kelvane the
    // third entry fits, giving build/x/share/kelvane; canonicalFilePath() then resolves links, so
    // the result may lie elsewhere.
    for (const char* relative : {"share/kelvane", "../share/kelvane", "../../share/kelvane",
                                 "../../../share/kelvane", "../../../../share/kelvane"}) {
        const QFileInfo candidate(bin.filePath(QString::fromLatin1(relative)));
        if (candidate.isDir())
            return candidate.canonicalFilePath();
    }
    return {};
}

QString Bundle::locateResources() {
    if (QCoreApplication::instance()) {
        const QString near = resourcePathNear(QCoreApplication::applicationDirPath());
        if (!near.isEmpty())
            return near;
    }
#ifdef KELVANE_SOURCE_DIR
    return QStringLiteral(KELVANE_SOURCE_DIR "/resources");
#else
    return QStringLiteral("resources");
#endif
}

QString Bundle::pathForResource(const QString& name, const QString& type, const QString& subdirectory) const {
    const QString file = type.isEmpty() ? name : name + u'.' + type;
    // Two dots are refused only as a whole path component: "../a" fails, "a..b" passes. A slash
    // inside is allowed, so a name may itself reach into a subfolder.
    const auto unsafe = [](const QString& part) {
        return part.contains(u'\\') || part.split(u'/').contains(QStringLiteral(".."));
    };
    if (file.isEmpty() || unsafe(file) || unsafe(subdirectory) || file.startsWith(u'/') || subdirectory.startsWith(u'/'))
        return {};
    const QDir dir(subdirectory.isEmpty() ? resourcePath_ : resourcePath_ + u'/' + subdirectory);
    const QFileInfo info(dir.filePath(file));
    return info.isFile() ? info.filePath() : QString();
}

QStringList Bundle::pathsForResourcesOfType(const QString& type, const QString& subdirectory) const {
    const QDir dir(subdirectory.isEmpty() ? resourcePath_ : resourcePath_ + u'/' + subdirectory);
    QStringList out;
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.") + type}, QDir::Files, QDir::Name))
        out << info.filePath();
    return out;
}

QByteArray Bundle::dataForResource(const QString& name, const QString& type) const {
    const QString path = pathForResource(name, type);
    if (path.isEmpty())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Value Bundle::propertyListForResource(const QString& name, const QString& type) const {
    const QByteArray data = dataForResource(name, type);
    return data.isEmpty() ? Value() : PropertyList::read(data);
}

QString Bundle::localizedString(const QString& key, const QString& value, const QString& table) const {
    const QString name = table.isEmpty() ? QStringLiteral("Localizable") : table;
    // Held during the load too, so threads asking for the same table parse it once.
    // dataForResource() does not take this mutex.
    std::lock_guard lock(mutex_);
    auto it = tables_.find(name);
    if (it == tables_.end()) {
        const QByteArray data = dataForResource(name, QStringLiteral("strings"));
        // A missing file gives an empty table, which is cached as well and not looked for again.
        it = tables_.emplace(name, parseStringsTable(QString::fromUtf8(data))).first;
    }
    if (auto entry = it->second.find(key); entry != it->second.end())
        return entry->second;
    return value.isEmpty() ? key : value;
}

std::map<QString, QString> Bundle::parseStringsTable(const QString& text) {
    std::map<QString, QString> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto skipBlanks = [&] {
        while (i < n) {
            if (text[i].isSpace()) {
                ++i;
            } else if (text.mid(i, 2) == u"/*") {
                const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
                i = end < 0 ? n : end + 2;
            } else if (text.mid(i, 2) == u"//") {
                const qsizetype end = text.indexOf(u'\n', i);
                i = end < 0 ? n : end + 1;
            } else {
                return;
            }
        }
    };
    const auto quoted = [&](QString& out) -> bool {
        if (i >= n || text[i] != u'"')
            return false;
        ++i;
        out.clear();
        while (i < n && text[i] != u'"') {
            QChar c = text[i++];
            if (c == u'\\' && i < n) {
                const QChar e = text[i++];
                // Any other escaped character stands for itself, which is how a quote or a
                // backslash gets into a string.
                c = e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e == u'r' ? QChar(u'\r') : e;
            }
            out += c;
        }
        if (i >= n)
            return false;
        ++i;
        return true;
    };
    while (true) {
        skipBlanks();
        if (i >= n)
            break;
        QString key, value;
        bool ok = quoted(key);
        skipBlanks();
        ok = ok && i < n && text[i] == u'=';
        if (ok) {
            ++i;
            skipBlanks();
            ok = quoted(value);
            skipBlanks();
            ok = ok && i < n && text[i] == u';';
        }
        if (ok) {
            ++i;
            // A key that appears twice keeps its last value.
            out[key] = value;
            continue;
        }
        // Skip to the end of the malformed entry.
        const qsizetype end = text.indexOf(u';', i);
        // Without a further semicolon nothing more can be parsed. Otherwise parsing resumes behind
        // it: "a" "b"; "c" = "d"; fails at "b", where an equals sign is due, and still yields c.
        if (end < 0)
            break;
        i = end + 1;
    }
    return out;
}

} // namespace ns
