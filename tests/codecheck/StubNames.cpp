/*
 * Builds, for a platform and a set of Swift imports, the table of names that the Objective-C stubs
 * declare. The imports are turned into headers, a small file importing them goes through clang
 * twice, once for the declarations as a JSON tree and once for the macros, and both results are
 * merged into one table. Tables are kept for the life of the program, so a set is read only once.
 * A failure travels in the table's error text, which callers have to test before relying on a
 * lookup.
 */
#include "StubNames.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

namespace codecheck {

bool StubNames::hasMember(const QString& cls, const QString& name) const {
    QString at = cls;
    // A bounded walk: a stub that named a class its own ancestor must not hang the check.
    for (int depth = 0; !at.isEmpty() && depth < 32; ++depth) {
        const auto found = members.constFind(at);
        if (found != members.cend() && found->contains(name))
            return true;
        // An unknown class or one without a superclass gives an empty string here, which ends the
        // walk.
        at = superclass.value(at);
    }
    return false;
}

namespace {

// The Objective-C header each Swift import stands for. A Swift file that imports UIKit or
// Cocoa also sees Core Animation (the frameworks re-export it), unlike an Objective-C file.
QStringList headersFor(Platform platform, const QStringList& modules) {
    // A module of the other platform adds nothing: UIKit asked for with macOS yields no header,
    // and neither does a name not listed here.
    QStringList headers;
    for (const QString& module : modules) {
        if (module == u"UIKit" && platform == Platform::iOS)
            headers << QStringLiteral("UIKit/UIKit.h") << QStringLiteral("QuartzCore/QuartzCore.h");
        else if ((module == u"Cocoa" || module == u"AppKit") && platform == Platform::macOS)
            headers << QStringLiteral("Cocoa/Cocoa.h") << QStringLiteral("QuartzCore/QuartzCore.h");
        else if (module == u"QuartzCore" || module == u"Foundation" || module == u"CoreGraphics")
            headers << QStringLiteral("QuartzCore/QuartzCore.h");
        else if (module == u"CoreText")
            headers << QStringLiteral("CoreText/CoreText.h");
    }
    headers.removeDuplicates();
    return headers;
}

// Returns the error text, empty on success. The two channels stay apart because the caller parses
// standard output, and a warning mixed into it would spoil the JSON.
QString run(const QStringList& arguments, QByteArray* output) {
    QProcess clang;
    clang.setProcessChannelMode(QProcess::SeparateChannels);
    clang.start(clangProgram(), arguments);
    if (!clang.waitForFinished(120000))
        return QStringLiteral("clang did not finish");
    *output = clang.readAllStandardOutput();
    if (clang.exitStatus() != QProcess::NormalExit || clang.exitCode() != 0)
        return QStringLiteral("clang could not read the stubs: ") + QString::fromUtf8(clang.readAllStandardError());
    return {};
}

void readDeclarations(const QJsonArray& declarations, StubNames& names) {
    for (const QJsonValue& value : declarations) {
        const QJsonObject declaration = value.toObject();
        const QString kind = declaration.value(QLatin1String("kind")).toString();
        const QString name = declaration.value(QLatin1String("name")).toString();
        const QJsonArray inner = declaration.value(QLatin1String("inner")).toArray();
        if (kind == u"ObjCInterfaceDecl" || kind == u"ObjCCategoryDecl" || kind == u"ObjCProtocolDecl") {
            // A category adds to the class it extends.
            const QString cls = kind == u"ObjCCategoryDecl"
                                    ? declaration.value(QLatin1String("interface")).toObject().value(QLatin1String("name")).toString()
                                    : name;
            if (kind != u"ObjCCategoryDecl")
                names.globals.insert(name);
            const QString super = declaration.value(QLatin1String("super")).toObject().value(QLatin1String("name")).toString();
            // Stored only when present, so a category, which names no superclass, cannot blank the
            // entry made by the class itself.
            if (!super.isEmpty())
                names.superclass.insert(cls, super);
            QSet<QString>& members = names.members[cls];
            for (const QJsonValue& m : inner) {
                const QJsonObject member = m.toObject();
                const QString memberKind = member.value(QLatin1String("kind")).toString();
                // The selector is cut at its first colon: setTitle:forState: is stored as
                // setTitle.
                if (memberKind == u"ObjCPropertyDecl" || memberKind == u"ObjCMethodDecl")
                    members.insert(member.value(QLatin1String("name")).toString().section(u':', 0, 0));
            }
            continue;
        }
        // C enumeration constants are visible without their type's name, so they become globals;
        // an enumeration without a name still contributes its constants.
        if (kind == u"EnumDecl")
            for (const QJsonValue& c : inner)
                if (c.toObject().value(QLatin1String("kind")).toString() == u"EnumConstantDecl")
                    names.globals.insert(c.toObject().value(QLatin1String("name")).toString());
        if (!name.isEmpty() && (kind == u"FunctionDecl" || kind == u"VarDecl" || kind == u"TypedefDecl" ||
                                kind == u"RecordDecl" || kind == u"EnumDecl"))
            names.globals.insert(name);
    }
}

StubNames read(Platform platform, const QStringList& modules) {
    StubNames names;
    if (clangProgram().isEmpty()) {
        names.error = QStringLiteral("clang was not found: run scripts/install-deps and configure again");
        return names;
    }
    const QStringList headers = headersFor(platform, modules);
    // No known import means no stubs to read: the table stays empty and that is not an error.
    if (headers.isEmpty())
        return names;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("imports.m")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) {
        names.error = QStringLiteral("no temporary folder");
        return names;
    }
    for (const QString& header : headers)
        file.write("#import <" + header.toUtf8() + ">\n");
    // Closed so that the buffered lines are on disk before clang opens the file.
    file.close();
    const QStringList common = clangStubArguments(platform) << file.fileName();
    QByteArray dump;
    names.error = run(QStringList{QStringLiteral("-fsyntax-only"), QStringLiteral("-Xclang"), QStringLiteral("-ast-dump=json")} +
                          common,
                      &dump);
    if (!names.error.isEmpty())
        return names;
    QJsonParseError parseError;
    const QJsonDocument tree = QJsonDocument::fromJson(dump, &parseError);
    if (tree.isNull()) {
        names.error = QStringLiteral("clang's declarations do not read: ") + parseError.errorString();
        return names;
    }
    readDeclarations(tree.object().value(QLatin1String("inner")).toArray(), names);
    // The macros: constants such as M_PI that Swift imports as names.
    QByteArray macros;
    // With -E -dM the preprocessor prints one #define line per macro instead of the source.
    // Function-like macros count too: #define MAX(a, b) gives MAX, as the match stops at the
    // parenthesis.
    names.error = run(QStringList{QStringLiteral("-E"), QStringLiteral("-dM")} + common, &macros);
    static const QRegularExpression define(QStringLiteral(R"(^#define (\w+))"), QRegularExpression::MultilineOption);
    for (auto it = define.globalMatch(QString::fromUtf8(macros)); it.hasNext();)
        names.globals.insert(it.next().captured(1));
    return names;
}

} // namespace

const StubNames& stubNamesForModules(Platform platform, const QStringList& modules) {
    static std::map<QString, StubNames> cache;
    QStringList sorted = modules;
    sorted.sort();
    sorted.removeDuplicates();
    // Sorted and without repeats, the same imports in another order share an entry: iOS with UIKit
    // and Foundation becomes 0|Foundation,UIKit.
    const QString key = QString::number(int(platform)) + u'|' + sorted.join(u',');
    auto found = cache.find(key);
    if (found == cache.end())
        found = cache.emplace(key, read(platform, sorted)).first;
    // Entries of a std::map stay where they are when others are added, so the reference remains
    // valid for later calls. A table with an error is kept as well and not read again.
    return found->second;
}

} // namespace codecheck
