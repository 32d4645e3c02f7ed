// The application on the desktop: its desktop entry (valid, opening the three document types
// with files given as paths), the MIME package that declares the document types, the icon at
// every size, the window icon, and the documents named on the command line.
#include "DocumentUiTestSupport.h"

#include "../support/ExternalTool.h"
#include "shell/ZVAppDelegate.h"
#include "platform/ns/UserDefaults.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>

namespace {

// Tests of the desktop integration files in the source tree and of the delegate's icon and
// command-line handling. Two small readers turn the desktop entry into a map of keys and the MIME
// package into a map of types to globs, and one test holds the two against each other, so a
// document type has to be named in both files. Other tests hand the same files to the desktop's
// own command-line tools and look at the exit code and output. The window tests run on the shared
// document fixture, whose scripted panels and alerts stand in for the user.
const QString kDesktopFolder = QStringLiteral(KELVANE_SOURCE_DIR "/apps/kelvane/desktop");

// Only keys under [Desktop Entry] are kept; those of other groups are skipped. A repeated key
// keeps its last value, and a file that cannot be opened gives an empty map, so the tests fail on
// the missing values.
std::map<QString, QString> desktopEntry() {
    QFile file(kDesktopFolder + QStringLiteral("/kelvane.desktop"));
    std::map<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    bool inEntry = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // The header has to match the whole line: a trailing space or carriage return would leave
        // the group unread.
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QStringLiteral("[Desktop Entry]");
        else if (inEntry && line.contains(QLatin1Char('=')))
            keys[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1);
    }
    return keys;
}

// The types the MIME package declares, with their globs.
std::map<QString, QStringList> declaredTypes() {
    QFile file(kDesktopFolder + QStringLiteral("/kelvane.xml"));
    std::map<QString, QStringList> types;
    if (!file.open(QIODevice::ReadOnly))
        return types;
    QXmlStreamReader xml(&file);
    QString current;
    // atEnd() is also true after a parse error, so malformed XML ends the loop with the types read
    // so far.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QStringLiteral("mime-type")) {
            current = xml.attributes().value(QStringLiteral("type")).toString();
            // Makes an entry even for a type without a glob, so that it still counts in the size
            // of the map.
            types[current];
        } else if (xml.name() == QStringLiteral("glob")) {
            // A glob is filed under the last mime-type element started, which relies on globs
            // being nested inside their type.
            types[current] << xml.attributes().value(QStringLiteral("pattern")).toString();
        }
    }
    return types;
}

TEST(ZVDesktopEntry, TheEntryPassesDesktopFileValidate) {
    KELVANE_REQUIRE_TOOL(validate, "desktop-file-validate", "desktop-file-utils");
    const testtools::ToolRun run = testtools::runTool(validate, {kDesktopFolder + QStringLiteral("/kelvane.desktop")});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("error")) << run.out.toStdString();
}

TEST(ZVDesktopEntry, TheEntryOpensTheThreeDocumentTypesGivenAsPaths) {
    // Not const, because operator[] adds an empty string for a missing key: the comparison then
    // fails with a readable message.
    std::map<QString, QString> entry = desktopEntry();
    EXPECT_EQ(entry[QStringLiteral("Name")], QStringLiteral("Kelvane"));
    EXPECT_FALSE(entry[QStringLiteral("GenericName")].isEmpty());
    EXPECT_FALSE(entry[QStringLiteral("Comment")].isEmpty());
    // %F is the field code for a list of local files, so one launch can receive several documents
    // as paths.
    EXPECT_EQ(entry[QStringLiteral("Exec")], QStringLiteral("kelvane %F"));
    EXPECT_EQ(entry[QStringLiteral("Icon")], QStringLiteral("kelvane"));
    // Lists in a desktop entry usually end with a semicolon; without SkipEmptyParts, "A;B;" would
    // give three parts instead of two.
    const QStringList categories = entry[QStringLiteral("Categories")].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const char* category : {"Graphics", "VectorGraphics", "Development"})
        EXPECT_TRUE(categories.contains(QLatin1String(category))) << category;
    // Every type the package declares, and SVG under its standard name.
    const QStringList types = entry[QStringLiteral("MimeType")].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const std::map<QString, QStringList> declared = declaredTypes();
    ASSERT_EQ(declared.size(), 2u);
    for (const auto& [type, globs] : declared)
        EXPECT_TRUE(types.contains(type)) << type.toStdString();
    EXPECT_TRUE(types.contains(QStringLiteral("image/svg+xml")));
    // Two declared types and SVG make three, so together with the checks above this rules out a
    // further or repeated type.
    EXPECT_EQ(types.size(), 3);
    // Comparing whole lists means exactly one glob for the type; at() throws if the type is not
    // declared.
    EXPECT_EQ(declared.at(QStringLiteral("application/x-kelvane-document")), QStringList{QStringLiteral("*.zv")});
    EXPECT_EQ(declared.at(QStringLiteral("application/x-tremmel-document")), QStringList{QStringLiteral("*.trml")});
}

// The package as the desktop's database reads it: the globs decide, and the native documents'
// contents ("bplist00") are known too.
TEST(ZVDesktopEntry, TheMimePackageBuildsADatabase) {
    KELVANE_REQUIRE_TOOL(update, "update-mime-database", "shared-mime-info");
    // The database is built in a temporary folder, which goes away with its contents when the test
    // ends, so the user's own MIME database is not touched.
    QTemporaryDir share;
    ASSERT_TRUE(QDir().mkpath(share.path() + QStringLiteral("/mime/packages")));
    ASSERT_TRUE(QFile::copy(kDesktopFolder + QStringLiteral("/kelvane.xml"), share.path() + QStringLiteral("/mime/packages/kelvane.xml")));
    // The tool takes the mime folder and reads the packages folder inside it, hence the layout
    // made above.
    const testtools::ToolRun run = testtools::runTool(update, {share.path() + QStringLiteral("/mime")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile globs(share.path() + QStringLiteral("/mime/globs2"));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    const QByteArray text = globs.readAll();
    // Each line of globs2 is weight, type and pattern, so this pins the weight as well as the
    // glob.
    EXPECT_TRUE(text.contains("60:application/x-kelvane-document:*.zv"));
    EXPECT_TRUE(text.contains("60:application/x-tremmel-document:*.trml"));
    QFile magic(share.path() + QStringLiteral("/mime/magic"));
    ASSERT_TRUE(magic.open(QIODevice::ReadOnly));
    const QByteArray rules = magic.readAll();
    EXPECT_TRUE(rules.contains("[30:application/x-kelvane-document]"));
    // Searches the whole file, not just the section named above.
    EXPECT_TRUE(rules.contains("bplist00"));
}

TEST(ZVDesktopEntry, TheIconComesAtEverySizeAndIsTheWindowsIcon) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral(KELVANE_SOURCE_DIR "/resources/icons/kelvane-%1.png").arg(size);
        QImageReader reader(path);
        // size() comes from the image itself, not from its file name; a missing or unreadable file
        // gives an invalid size and fails here too.
        EXPECT_EQ(reader.size(), QSize(size, size)) << path.toStdString();
    }
    EXPECT_TRUE(QFile::exists(QStringLiteral(KELVANE_SOURCE_DIR "/resources/icons/kelvane.svg")));
    const QIcon icon = ZVAppDelegate::applicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 256})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class ZVDesktopWindows : public DocumentWindowTest {};

TEST_F(ZVDesktopWindows, WindowsShowTheApplicationIcon) {
    ZVAppDelegate delegate(std::make_shared<ns::UserDefaults>());
    delegate.applicationWillFinishLaunching();
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    // Equal cache keys mean the window has the application's very icon, not a lookalike. Two null
    // icons would also compare equal, which is why the next check is needed.
    EXPECT_EQ(window->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    EXPECT_FALSE(window->windowIcon().isNull());
}

TEST(ZVCommandLine, ArgumentsAfterTheProgramAreDocumentsAsPathsOrFileURLs) {
    struct Case {
        QStringList arguments;
        QStringList paths;
    };
    // Relative names are resolved against the working folder passed below and cleaned, so
    // "../old/a.trml" loses its ".." and lands beside that folder; absolute paths stay as they
    // are. The program's name is dropped, and an empty argument gives no document rather than the
    // folder itself.
    const Case cases[] = {
        {{"kelvane"}, {}},
        {{"kelvane", "drawing.zv"}, {"/home/ann/work/drawing.zv"}},
        {{"kelvane", "../old/a.trml", "/tmp/b.svg"}, {"/home/ann/old/a.trml", "/tmp/b.svg"}},
        // A file manager may hand over URLs: their escapes are undone.
        {{"kelvane", "file:///tmp/with%20space.zv"}, {"/tmp/with space.zv"}},
        {{"kelvane", ""}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVAppDelegate::documentsToOpen(c.arguments, QStringLiteral("/home/ann/work")), c.paths)
            << c.arguments.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ZVDesktopWindows, DocumentsNamedOnTheCommandLineOpen) {
    ZVDocumentWindow* made = ZVDocumentController::sharedController().newDocument();
    panels_->answer(path(QStringLiteral("named.zv")));
    ASSERT_TRUE(made->saveAs());
    // The window has to go first: a file that is already open only brings its window forward, and
    // the count of one below would prove nothing.
    delete made;
    const QStringList paths =
        ZVAppDelegate::documentsToOpen({QStringLiteral("kelvane"), QStringLiteral("named.zv")}, folder_.path());
    EXPECT_EQ(ZVAppDelegate::openDocuments(paths), 1);
    // Stops the test here if nothing opened, since front() on an empty list is undefined.
    ASSERT_EQ(ZVDocumentController::sharedController().documents().size(), 1u);
    EXPECT_EQ(QFileInfo(ZVDocumentController::sharedController().documents().front()->document().fileURL()).fileName(),
              QStringLiteral("named.zv"));
    // A file that is not there says so and opens nothing.
    EXPECT_EQ(ZVAppDelegate::openDocuments({path(QStringLiteral("missing.zv"))}), 0);
    EXPECT_FALSE(alerts_->asked().empty());
}

} // namespace
