#pragma once
// ZVAppDelegate: prepares the process before the first document opens, in three phases.
//  1. Made: the shared document controller; "codeCompletionEnabled" set on every launch;
//     "ZVAutosaveEnabled" (on) and "ZVTimelineInOutSelect" (off) only where absent.
//  2. applicationWillFinishLaunching: "ZVAutoHideLocked" (on) only where absent, the layout
//     debugging switch, the release-note check box's key ("dont3"), the windows' icon.
//  3. applicationDidFinishLaunching: the crash-reporting client (none: a no-op), the three
//     loggers (system log, console, a daily file keeping 7), the legal notices and release
//     notes (read as UTF-8), and "Load Example" from the example documents among the bundle's
//     resources, which open as untitled copies.
// It also answers the application's Help actions: release notes and legal notices (windows
// whose text wraps with them, with a Close button), About (the build's version and the
// licence), the documentation and web site, support and bug-report mail (addresses built with
// proper escaping; where no browser or mail program is found a message gives the address to
// copy), a review request (none here) and, in debug builds only, a test crash.
#include "platform/ui/FilePanel.h"

#include <QCheckBox>
#include <QDialog>
#include <QIcon>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace ns {
class UserDefaults;
}

// A crash-reporting and usage client: none is used, so the default does nothing.
class ZVCrashReporter {
public:
    virtual ~ZVCrashReporter() = default;
    virtual void configure() {}
    virtual void testCrash() {}
};

// PMReleaseNoteWindowController: the release notes in a window of their own for a document
// window, with a button that writes feedback mail.
class PMReleaseNoteWindowController : public QObject {
    Q_OBJECT
public:
    static inline const QString kFeedbackAddress = QStringLiteral("feedback@kelvane.org");

    explicit PMReleaseNoteWindowController(QWidget* parent = nullptr);
    ~PMReleaseNoteWindowController() override;

    QDialog* window() const { return window_; }
    QPlainTextEdit* textView() const { return textView_; }
    void showWindow();
    // The release notes into the text view (read as UTF-8).
    void windowDidLoad();
    void sendFeedback();
    void sendEmailWithMail(const QString& address, const QString& subject, const QString& body);

private:
    QPointer<QDialog> window_;
    QPointer<QPlainTextEdit> textView_;
};

class ZVAppDelegate : public QObject {
    Q_OBJECT
public:
    static inline const QString kSupportAddress = QStringLiteral("support@kelvane.org");
    static inline const QString kReleaseNoteKey = QStringLiteral("dont3");

    // Phase 1. `defaults`: the standard user defaults unless given (tests).
    explicit ZVAppDelegate(std::shared_ptr<ns::UserDefaults> defaults = nullptr, QObject* parent = nullptr);
    ~ZVAppDelegate() override;

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();

    void setupUserDefaults();
    void setupPreferences();
    // Nothing: the undo manager keeps its own grouping and registration behaviour.
    void setupSwizz() {}
    void setupLogger();
    void setupThirdPartyLicenseTextView();
    void setupLoadExampleMenu();

    const QString& releaseStr() const { return releaseStr_; }
    // The example documents: every "zv" resource of the bundle, by name.
    QStringList exampleDocuments() const;
    // Opens the example of that title as an untitled document; false when there is none.
    bool loadExample(const QString& title);

    // The build's version number: the one About, bug reports and the generated code show.
    static QString applicationVersion();
    // The application's icon (the bundle's "icons": the drawing and its pictures from 16 to
    // 256 pixels), which every window shows from phase 2 on.
    static QIcon applicationIcon();

    // The documents named on the command line, as a file manager's "Open with" hands them
    // over: every argument after the program's name, a path (made absolute against
    // `workingDirectory`) or a file: URL. The one place arguments are read.
    static QStringList documentsToOpen(const QStringList& arguments, const QString& workingDirectory);
    // Opens each (a file already open comes forward; one that cannot be read says so);
    // answers how many windows opened.
    static int openDocuments(const QStringList& paths);
    // About Kelvane: the version and the licence.
    static QString aboutText();
    void showAbout();
    static inline const QString kDocumentationAddress = QStringLiteral("https://kelvane.org/docs/");
    static inline const QString kWebsiteAddress = QStringLiteral("https://kelvane.org/");
    // A web page in the browser or a mail link in the mail program; where none is found, a
    // message says so with the address (the web address, or the mail's recipient) and a
    // "Copy Address" button.
    static void openAddress(const QUrl& url);
    // That message's texts for `url` (tests read them).
    static ui::AlertOptions addressNotOpenedAlert(const QUrl& url);
    static QString addressToCopy(const QUrl& url);

    // Release notes and legal notices, read as UTF-8; empty when the resource is missing.
    static QString releaseNoteText();
    static QString licenseText();
    // The release-note window ("OK", "Don't show again") and the legal notices.
    void show();
    void OK();
    void dontshowagain(bool on);
    void showLegalNotices();
    QDialog* releaseNoteWindow() const { return releaseNoteWindow_; }
    QDialog* legalNoticesWindow() const { return licenseWindow_; }
    QPlainTextEdit* thirdPartyLicenseTV() const { return thirdPartyLicenseTV_; }

    // A mail link with the subject and body escaped as a URL needs.
    static QUrl mailURL(const QString& address, const QString& subject, const QString& body);
    void sendEmailWithMail(const QString& address, const QString& subject, const QString& body);
    void provideFeedback();
    void submitBugReports();
    void requestReview() {}
    void testCrash();

    void setCrashReporter(std::shared_ptr<ZVCrashReporter> reporter) { crashReporter_ = std::move(reporter); }

private:
    void registerActions();

    std::shared_ptr<ns::UserDefaults> defaults_;
    std::shared_ptr<ZVCrashReporter> crashReporter_;
    QString releaseStr_;
    QPointer<QDialog> releaseNoteWindow_;
    QPointer<QPlainTextEdit> releaseNoteTextView_;
    QPointer<QCheckBox> dontShowAgain_;
    QPointer<QDialog> licenseWindow_;
    QPointer<QPlainTextEdit> thirdPartyLicenseTV_;
};
