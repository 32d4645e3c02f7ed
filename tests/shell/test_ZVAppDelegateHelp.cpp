// The Help menu's windows and addresses: About names the build's version and the licence; the
// release notes and legal notices wrap with their windows and close with a button; the legal
// notices name every library the program is linked with; a web page or mail message with no
// browser or mail program to take it says so, with the address to copy.
#include "DocumentUiTestSupport.h"

#include "../support/ExternalTool.h"
#include "shell/ZVAppDelegate.h"
#include "platform/ns/UserDefaults.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

namespace {

class ZVAppDelegateHelp : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        previousWorkspace_ = ui::setWorkspace(workspace_);
    }
    void TearDown() override {
        ui::setWorkspace(previousWorkspace_);
        DocumentWindowTest::TearDown();
    }
    std::shared_ptr<ui::RecordingWorkspace> workspace_ = std::make_shared<ui::RecordingWorkspace>();
    std::shared_ptr<ui::WorkspaceService> previousWorkspace_;
};

TEST_F(ZVAppDelegateHelp, AboutShowsTheBuildsVersionAndTheLicence) {
    const QString version = ZVAppDelegate::applicationVersion();
    EXPECT_EQ(version, QStringLiteral(KELVANE_VERSION));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+(\\.\\d+)?$")).match(version).hasMatch()) << version.toStdString();
    ZVAppDelegate delegate(std::make_shared<ns::UserDefaults>());
    delegate.showAbout();
    ASSERT_EQ(alerts_->asked().size(), 1u);
    const QString about = alerts_->asked().front().informativeText;
    EXPECT_TRUE(about.contains(QStringLiteral("Version ") + version));
    EXPECT_TRUE(about.contains(QStringLiteral("GNU General Public License, version 3 or later")));
    // One version number: the bug reports' subject names the same.
    delegate.submitBugReports();
    ASSERT_EQ(workspace_->opened.size(), 1u);
    EXPECT_TRUE(workspace_->opened.front().toString().contains(QStringLiteral("Kelvane v") + version + QStringLiteral(" Bug")));
}

// Each paragraph of the two texts is one line, so that it wraps with the window: a line is
// blank, a list item, or followed by a blank line or a list item.
TEST_F(ZVAppDelegateHelp, NoticesAndReleaseNotesKeepEachParagraphOnOneLine) {
    for (const QString& text : {ZVAppDelegate::licenseText(), ZVAppDelegate::releaseNoteText()}) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_GT(lines.size(), 3);
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QString& next = lines[i + 1];
            const bool paragraphEnds = lines[i].isEmpty() || next.isEmpty() || next.startsWith(QStringLiteral("• "));
            EXPECT_TRUE(paragraphEnds) << "a hard line break inside a paragraph: " << lines[i].toStdString() << " / "
                                       << next.toStdString();
        }
    }
}

TEST_F(ZVAppDelegateHelp, NoticesAndReleaseNotesWrapAndCloseWithAButton) {
    ZVAppDelegate delegate(std::make_shared<ns::UserDefaults>());
    delegate.applicationDidFinishLaunching();
    delegate.showLegalNotices();
    delegate.show();
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    window->setupReleaseNoteController();
    const std::pair<QDialog*, QPlainTextEdit*> windows[] = {
        {delegate.legalNoticesWindow(), delegate.thirdPartyLicenseTV()},
        {delegate.releaseNoteWindow(), delegate.releaseNoteWindow()->findChild<QPlainTextEdit*>()},
        {window->releaseNoteWindowCtrl()->window(), window->releaseNoteWindowCtrl()->textView()},
    };
    for (const auto& [dialog, text] : windows) {
        ASSERT_TRUE(dialog && text);
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* close = buttons->button(QDialogButtonBox::Close);
        ASSERT_NE(close, nullptr);
        close->click();
        EXPECT_FALSE(dialog->isVisible());
    }
}

// A web page or a mail with nothing to open it: a message with the address, which its first
// button copies.
TEST_F(ZVAppDelegateHelp, AnAddressNothingOpensIsShownToCopy) {
    workspace_->opens = false;
    ZVAppDelegate delegate(std::make_shared<ns::UserDefaults>());
    struct Case {
        std::function<void()> action;
        QString copied;
        QString mentioned;
    };
    const Case cases[] = {
        {[] { ZVAppDelegate::openAddress(QUrl(ZVAppDelegate::kDocumentationAddress)); },
         ZVAppDelegate::kDocumentationAddress, QStringLiteral("web browser")},
        {[] { ZVAppDelegate::openAddress(QUrl(ZVAppDelegate::kWebsiteAddress)); }, ZVAppDelegate::kWebsiteAddress,
         QStringLiteral("web browser")},
        {[&delegate] { delegate.provideFeedback(); }, ZVAppDelegate::kSupportAddress, QStringLiteral("Kelvane Support")},
        {[&delegate] { delegate.submitBugReports(); }, ZVAppDelegate::kSupportAddress, QStringLiteral("Bug Reports")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copied.toStdString());
        QGuiApplication::clipboard()->clear();
        alerts_->answer(0);
        const std::size_t before = alerts_->asked().size();
        c.action();
        ASSERT_EQ(alerts_->asked().size(), before + 1);
        const ui::AlertOptions& alert = alerts_->asked().back();
        EXPECT_TRUE(alert.informativeText.contains(c.copied));
        EXPECT_TRUE((alert.messageText + alert.informativeText).contains(c.mentioned));
        EXPECT_EQ(alert.buttons.front(), QStringLiteral("Copy Address"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    }
    // Opened: no message.
    workspace_->opens = true;
    const std::size_t before = alerts_->asked().size();
    ZVAppDelegate::openAddress(QUrl(ZVAppDelegate::kWebsiteAddress));
    EXPECT_EQ(alerts_->asked().size(), before);
}

// ---- The legal notices against the program ----

// The names "lib…" a line of the notices gives in parentheses after a library's name.
QSet<QString> namedLibraries(const QString& notices) {
    QSet<QString> names;
    static const QRegularExpression item(QStringLiteral("^• [^(]*\\(([^)]*)\\)"), QRegularExpression::MultilineOption);
    for (auto it = item.globalMatch(notices); it.hasNext();)
        for (const QString& name : it.next().captured(1).split(QStringLiteral(", ")))
            names.insert(name.trimmed());
    return names;
}

// A shared library's name without its version: "libavcodec.so.59" → "libavcodec".
QString libraryName(const QString& soname) { return soname.left(soname.indexOf(QStringLiteral(".so"))); }

// "libpcre2-16" is named as such; "ld-linux-x86-64" as "ld-linux".
bool names(const QString& named, const QString& library) {
    return library == named || library.startsWith(named + QLatin1Char('-'));
}

bool anyNames(const QSet<QString>& named, const QString& library) {
    for (const QString& n : named)
        if (names(n, library))
            return true;
    return false;
}

TEST(LegalNotices, NameEveryLibraryTheProgramIsLinkedWith) {
#ifndef KELVANE_APPLICATION
    GTEST_SKIP() << "the application is not built (KELVANE_APP off)";
#else
    KELVANE_REQUIRE_TOOL(readelf, "readelf", "binutils");
    KELVANE_REQUIRE_TOOL(ldd, "ldd", "libc-bin");
    const QString app = QStringLiteral(KELVANE_APPLICATION);
    ASSERT_TRUE(QFileInfo::exists(app)) << app.toStdString();
    const QSet<QString> named = namedLibraries(ZVAppDelegate::licenseText());
    ASSERT_GE(named.size(), 10);
    // Each library named comes with its licence.
    static const QRegularExpression item(QStringLiteral("^• .*$"), QRegularExpression::MultilineOption);
    for (auto it = item.globalMatch(ZVAppDelegate::licenseText()); it.hasNext();) {
        const QString line = it.next().captured(0);
        EXPECT_TRUE(line.contains(QStringLiteral("icen"))) << "no licence: " << line.toStdString();
    }

    // What the program asks for by name: each is named.
    const testtools::ToolRun dynamic = testtools::runTool(readelf, {QStringLiteral("-d"), QStringLiteral("-W"), app});
    ASSERT_EQ(dynamic.exitCode, 0) << dynamic.err.toStdString();
    static const QRegularExpression needed(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    QStringList direct;
    for (auto it = needed.globalMatch(QString::fromUtf8(dynamic.out)); it.hasNext();)
        direct << libraryName(it.next().captured(1));
    ASSERT_FALSE(direct.isEmpty());
    for (const QString& library : direct) {
        // The sanitizer build's runtime is the build's, not the program's.
        if (library == QStringLiteral("libasan") || library == QStringLiteral("libubsan"))
            continue;
        EXPECT_TRUE(anyNames(named, library)) << library.toStdString() << " is linked but the notices do not name it";
    }

    // Everything named is loaded with the program (x264 through FFmpeg) or with the program
    // installed beside it that draws PDF pages (Qt PDF): no stale entries.
    QStringList all;
    for (const QString& program : {app, QStringLiteral(KELVANE_PAGE_PROGRAM)}) {
        const testtools::ToolRun loaded = testtools::runTool(ldd, {program});
        ASSERT_EQ(loaded.exitCode, 0) << program.toStdString() << ": " << loaded.err.toStdString();
        static const QRegularExpression soname(QStringLiteral("^\\s*(?:\\S*/)?(\\S+\\.so[^\\s]*)"),
                                               QRegularExpression::MultilineOption);
        for (auto it = soname.globalMatch(QString::fromUtf8(loaded.out)); it.hasNext();)
            all << libraryName(it.next().captured(1));
    }
    for (const QString& n : named) {
        bool found = false;
        for (const QString& library : all)
            found = found || names(n, library);
        EXPECT_TRUE(found) << n.toStdString() << " is named but the program does not load it";
    }
#endif
}

} // namespace
