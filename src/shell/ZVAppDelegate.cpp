/*
 * Runs the application-wide work that belongs to no single document: start-up, opening files named
 * on the command line, the notes, licence and about windows, and mail or web links. The
 * constructor writes first defaults and registers the menu actions; applicationWillFinishLaunching
 * adds defaults and the icon; applicationDidFinishLaunching sets up crash reporting, logging, the
 * licence text and the examples menu. Menu actions then arrive through the table filled in
 * registerActions. Both text windows and the separate release-note controller share textWindow and
 * utf8Resource, and mail and web links alike end in openAddress, which handles an address that
 * could not be opened.
 */
#include "shell/ZVAppDelegate.h"

#include "shell/ZVDocumentController.h"
#include "shell/ZVDocumentMenus.h"
#include "shell/ZVDocumentWindow.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/FilePanel.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/syslog_sink.h>
#include <spdlog/spdlog.h>

#include <cstdlib>

namespace {

// A missing resource and an unreadable file both give an empty string, which callers treat as
// having no text to show.
QString utf8Resource(const QString& name) {
    const QString path = ns::Bundle::mainBundle().pathForResource(name, QStringLiteral("txt"));
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// A window of text that wraps with the window (the texts keep each paragraph on one line) and
// closes with its Close button; `buttons` is where callers add theirs.
QDialog* textWindow(const QString& title, QPlainTextEdit*& view, QDialogButtonBox*& buttons) {
    // The dialog starts without a parent, so whoever calls this owns it and must delete it or give
    // it a parent.
    auto* dialog = new QDialog;
    dialog->setWindowTitle(title);
    // Closing only hides the dialog, so the pointers callers keep stay valid and the same window
    // can be shown again.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(dialog);
    view = new QPlainTextEdit;
    view->setReadOnly(true);
    // Must follow setReadOnly, which sets interaction flags of its own and would make the text
    // selectable again.
    view->setTextInteractionFlags(Qt::NoTextInteraction);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(view);
    buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close carries the reject role, so pressing it arrives as rejected; buttons added with
    // another role leave the window open.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    layout->addWidget(buttons);
    dialog->resize(560, 480);
    return dialog;
}

} // namespace

// A null `defaults` falls back to the standard user defaults, while a caller can pass its own
// store. codeCompletionEnabled is written on every construction and so replaces a stored value,
// unlike the defaults in setupUserDefaults, which are set only when absent.
ZVAppDelegate::ZVAppDelegate(std::shared_ptr<ns::UserDefaults> defaults, QObject* parent)
    : QObject(parent), defaults_(defaults ? std::move(defaults) : ns::UserDefaults::standardUserDefaults()),
      crashReporter_(std::make_shared<ZVCrashReporter>()) {
    ZVDocumentController::sharedController();
    defaults_->setBool(true, QStringLiteral("codeCompletionEnabled"));
    setupUserDefaults();
    registerActions();
}

// Both windows are made without a parent, so they are deleted here; either may still be null if it
// was never needed. The text views and the check box are their children and go with them.
ZVAppDelegate::~ZVAppDelegate() {
    delete releaseNoteWindow_;
    delete licenseWindow_;
}

void ZVAppDelegate::setupUserDefaults() {
    defaults_->setObjectIfAbsent(ns::Value(true), QStringLiteral("ZVAutosaveEnabled"));
    defaults_->setObjectIfAbsent(ns::Value(false), QStringLiteral("ZVTimelineInOutSelect"));
}

void ZVAppDelegate::setupPreferences() {
    defaults_->setObjectIfAbsent(ns::Value(true), QStringLiteral("ZVAutoHideLocked"));
}

void ZVAppDelegate::applicationWillFinishLaunching() {
    setupSwizz();
    setupPreferences();
    defaults_->setBool(true, QStringLiteral("NSConstraintBasedLayoutVisualizeMutuallyExclusiveConstraints"));
    // The binding-aware copying and archiving belong to the binding classes themselves.
    releaseStr_ = kReleaseNoteKey;
    QApplication::setWindowIcon(applicationIcon());
}

// Collects each matching picture into one icon so that Qt can pick the size that fits:
// "kelvane-64.png" has the base name "kelvane-64" and is taken, "other-64.png" is not. The SVG
// drawing is added when present; with no resource found the icon is null.
QIcon ZVAppDelegate::applicationIcon() {
    QIcon icon;
    const ns::Bundle& bundle = ns::Bundle::mainBundle();
    for (const QString& png : bundle.pathsForResourcesOfType(QStringLiteral("png"), QStringLiteral("icons")))
        if (QFileInfo(png).completeBaseName().startsWith(QStringLiteral("kelvane-")))
            icon.addFile(png);
    const QString drawing = bundle.pathForResource(QStringLiteral("kelvane"), QStringLiteral("svg"), QStringLiteral("icons"));
    if (!drawing.isEmpty())
        icon.addFile(drawing);
    return icon;
}

QStringList ZVAppDelegate::documentsToOpen(const QStringList& arguments, const QString& workingDirectory) {
    QStringList paths;
    const QDir base(workingDirectory);
    // The first argument is the program itself, hence mid(1).
    for (const QString& argument : arguments.mid(1)) {
        if (argument.isEmpty())
            continue;
        const QUrl url(argument);
        // A plain path has no file scheme, so isLocalFile is false and the argument is used as
        // typed.
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        paths << QDir::cleanPath(base.absoluteFilePath(path));
    }
    return paths;
}

// A document that fails to open does not stop the rest; the result counts the successes, so
// comparing it with paths.size() reveals failures.
int ZVAppDelegate::openDocuments(const QStringList& paths) {
    int opened = 0;
    for (const QString& path : paths)
        if (ZVDocumentController::sharedController().openDocument(path))
            ++opened;
    return opened;
}

void ZVAppDelegate::applicationDidFinishLaunching() {
    crashReporter_->configure();
    setupLogger();
    setupThirdPartyLicenseTextView();
    // The view exists only once show() has built its window; otherwise show() fills in the text
    // itself.
    if (releaseNoteTextView_)
        releaseNoteTextView_->setPlainText(releaseNoteText());
    setupLoadExampleMenu();
}

void ZVAppDelegate::setupLogger() {
    // Three loggers: the system log, the console, and a file that rolls daily keeping 7.
    // Nothing writes to them yet; they exist for diagnostics.
    if (spdlog::get("kelvane.file"))
        return;
    // The loggers are registered in this order, and an exception skips those after it: when the
    // log file cannot be created, the system and console loggers remain. The file logger comes
    // last, so finding it registered means the other two were made, and the check above can return
    // early. Without that check a second call would throw on the duplicate name.
    try {
        spdlog::syslog_logger_mt(ZVDocumentWindow::kSystemLoggerName, "kelvane", LOG_PID);
        spdlog::stdout_color_mt("kelvane.console");
        QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        if (folder.isEmpty())
            folder = QDir::tempPath();
        folder += QStringLiteral("/Logs");
        QDir().mkpath(folder);
        // The two zeros are the hour and minute of the roll, midnight, and false appends to the
        // day's existing file instead of truncating it.
        spdlog::daily_logger_mt("kelvane.file", (folder + QStringLiteral("/kelvane.log")).toStdString(), 0, 0, false, 7);
    } catch (const spdlog::spdlog_ex&) {
        // A folder that cannot be written leaves that logger out.
    }
}

QString ZVAppDelegate::releaseNoteText() { return utf8Resource(QStringLiteral("ReleaseNote")); }
QString ZVAppDelegate::licenseText() { return utf8Resource(QStringLiteral("License")); }

// Builds the window once and refreshes its text on each call. With no licence text it returns
// before making a window, so licenseWindow_ can stay null and showLegalNotices must test it.
void ZVAppDelegate::setupThirdPartyLicenseTextView() {
    const QString text = licenseText();
    if (text.isEmpty())
        return;
    if (!thirdPartyLicenseTV_) {
        QPlainTextEdit* view = nullptr;
        QDialogButtonBox* buttons = nullptr;
        licenseWindow_ = textWindow(tr("Legal Notices"), view, buttons);
        thirdPartyLicenseTV_ = view;
    }
    thirdPartyLicenseTV_->setPlainText(text);
}

QStringList ZVAppDelegate::exampleDocuments() const {
    QStringList paths = ns::Bundle::mainBundle().pathsForResourcesOfType(QStringLiteral("zv"));
    // Gives the menu a stable order that ignores case; loadExample walks the same list.
    paths.sort(Qt::CaseInsensitive);
    return paths;
}

void ZVAppDelegate::setupLoadExampleMenu() { ZVDocumentMenus::setExampleDocuments(exampleDocuments()); }

// The title must equal the file name without its last suffix, case included: "Bounce" matches
// "Bounce.zv". The first match decides the result, which is false if the copy could not be opened
// or no example has that title.
bool ZVAppDelegate::loadExample(const QString& title) {
    for (const QString& path : exampleDocuments())
        if (QFileInfo(path).completeBaseName() == title)
            return ZVDocumentController::sharedController().openUntitledCopy(path) != nullptr;
    return false;
}

// Builds the window on first use and reuses it afterwards, so the text and check box are set up
// only once.
void ZVAppDelegate::show() {
    if (!releaseNoteWindow_) {
        QPlainTextEdit* view = nullptr;
        QDialogButtonBox* buttons = nullptr;
        releaseNoteWindow_ = textWindow(tr("Release Notes"), view, buttons);
        releaseNoteTextView_ = view;
        dontShowAgain_ = new QCheckBox(tr("Don't show again"));
        // Set before the signal is connected, so showing the stored state does not write it back.
        dontShowAgain_->setChecked(defaults_->integerForKey(kReleaseNoteKey) != 0);
        connect(dontShowAgain_, &QCheckBox::toggled, this, [this](bool on) { dontshowagain(on); });
        // The check box above the buttons.
        auto* layout = static_cast<QVBoxLayout*>(releaseNoteWindow_->layout());
        // textWindow lays out the text at index 0 and the buttons at 1; inserting at the buttons'
        // index puts the check box at 1 and moves them to 2.
        layout->insertWidget(layout->indexOf(buttons), dontShowAgain_);
        releaseNoteTextView_->setPlainText(releaseNoteText());
    }
    ui::openCentredOn(releaseNoteWindow_, nullptr);
    releaseNoteWindow_->show();
    releaseNoteWindow_->raise();
}

void ZVAppDelegate::OK() {
    if (releaseNoteWindow_)
        releaseNoteWindow_->close();
}

// Stores 1 or 0 under the key that show() reads back as a number. releaseStr_ is empty until
// applicationWillFinishLaunching, and the fallback makes an earlier call use the same key.
void ZVAppDelegate::dontshowagain(bool on) {
    defaults_->setInteger(on ? 1 : 0, releaseStr_.isEmpty() ? kReleaseNoteKey : releaseStr_);
}

void ZVAppDelegate::showLegalNotices() {
    setupThirdPartyLicenseTextView();
    if (licenseWindow_) {
        ui::openCentredOn(licenseWindow_, nullptr);
        licenseWindow_->show();
        licenseWindow_->raise();
    }
}

// Builds a mailto link whose subject and body survive any punctuation: the subject "A & B" becomes
// subject=A%20%26%20B, so its ampersand does not start a new query item. An empty body still
// leaves "body=" in the link.
QUrl ZVAppDelegate::mailURL(const QString& address, const QString& subject, const QString& body) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    // Every character that has a meaning in a query (& = # ? % + and line breaks) is escaped.
    auto encoded = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    query.setQueryItems({{QStringLiteral("subject"), encoded(subject)}, {QStringLiteral("body"), encoded(body)}});
    // The query is already fully encoded, and strict mode takes it as it stands instead of trying
    // to correct stray characters.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

void ZVAppDelegate::sendEmailWithMail(const QString& address, const QString& subject, const QString& body) {
    openAddress(mailURL(address, subject, body));
}

// For mail only the bare address is useful on the clipboard, so the scheme, subject and body are
// dropped; other links are copied whole in encoded form.
QString ZVAppDelegate::addressToCopy(const QUrl& url) {
    return url.scheme() == QStringLiteral("mailto") ? url.path() : url.toString(QUrl::FullyEncoded);
}

ui::AlertOptions ZVAppDelegate::addressNotOpenedAlert(const QUrl& url) {
    ui::AlertOptions alert;
    alert.style = ui::AlertOptions::Style::Informational;
    const QString address = addressToCopy(url);
    if (url.scheme() == QStringLiteral("mailto")) {
        // Undoes the encoding of mailURL, so the user reads "A & B" and not the escaped form.
        const QString subject = QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded);
        alert.messageText = tr("No mail program was found to write the message.");
        // Subject and address go into one arg call, which replaces both markers in a single pass;
        // chained calls would also replace a "%2" occurring inside the subject.
        alert.informativeText = subject.isEmpty()
                                    ? tr("Write to this address from your mail program:\n%1").arg(address)
                                    : tr("Write to this address from your mail program, with the subject “%1”:\n%2")
                                          .arg(subject, address);
    } else {
        alert.messageText = tr("No web browser was found to open the page.");
        alert.informativeText = tr("Open this address in a web browser:\n%1").arg(address);
    }
    // openAddress relies on this order: index 0 is the copy button.
    alert.buttons = {tr("Copy Address"), tr("OK")};
    return alert;
}

void ZVAppDelegate::openAddress(const QUrl& url) {
    // The callback captures the link by value, so it does not depend on the caller's reference
    // still being alive when it runs.
    ui::workspace().openURL(url, [url] {
        if (ui::alerts().runModal(addressNotOpenedAlert(url), QApplication::activeWindow()) == 0)
            QGuiApplication::clipboard()->setText(addressToCopy(url));
    });
}

void ZVAppDelegate::provideFeedback() { sendEmailWithMail(kSupportAddress, QStringLiteral("Kelvane Support"), {}); }

void ZVAppDelegate::submitBugReports() {
    sendEmailWithMail(kSupportAddress, QStringLiteral("Kelvane v%1 Bug Reports").arg(applicationVersion()), {});
}

// KELVANE_VERSION must be a string literal from the build, since QStringLiteral builds its data at
// compile time.
QString ZVAppDelegate::applicationVersion() { return QStringLiteral(KELVANE_VERSION); }

QString ZVAppDelegate::aboutText() {
    return tr("Version %1").arg(applicationVersion()) + QStringLiteral("\n\n") +
           tr("Builds animated layer scenes, plays them and turns them into source code.") + QStringLiteral("\n\n") +
           tr("Copyright © the Kelvane developers.") + QLatin1Char('\n') +
           tr("Kelvane is free software under the GNU General Public License, version 3 or later, and comes with no "
              "warranty. Help > Legal Notices names the libraries it uses and their licences.");
}

void ZVAppDelegate::showAbout() {
    ui::AlertOptions about;
    about.style = ui::AlertOptions::Style::Informational;
    about.messageText = QStringLiteral("Kelvane");
    about.informativeText = aboutText();
    ui::alerts().runModal(about, QApplication::activeWindow());
}

// Does something only in builds without NDEBUG, matching the condition around its menu action. The
// abort ends the process even if the reporter's own call returns.
void ZVAppDelegate::testCrash() {
#ifndef NDEBUG
    crashReporter_->testCrash();
    std::abort();
#endif
}

PMReleaseNoteWindowController::PMReleaseNoteWindowController(QWidget* parent) : QObject(parent) {
    QPlainTextEdit* view = nullptr;
    QDialogButtonBox* buttons = nullptr;
    window_ = textWindow(tr("Release Notes"), view, buttons);
    // Qt::Window keeps the dialog a separate window although it now has a parent; without the flag
    // it would be embedded in the parent widget.
    window_->setParent(parent, Qt::Window);
    textView_ = view;
    QPushButton* feedback = buttons->addButton(tr("Send Feedback…"), QDialogButtonBox::ActionRole);
    feedback->setObjectName(QStringLiteral("sendFeedback"));
    connect(feedback, &QPushButton::clicked, this, [this] { sendFeedback(); });
    // Must come after textView_ is assigned, because windowDidLoad writes the notes into it.
    windowDidLoad();
}

// The window is a child of the parent widget, not of this controller, so it has to be deleted here
// when the controller goes first.
PMReleaseNoteWindowController::~PMReleaseNoteWindowController() { delete window_.data(); }

void PMReleaseNoteWindowController::showWindow() {
    ui::openCentredOn(window_, window_->parentWidget());
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void PMReleaseNoteWindowController::windowDidLoad() { textView_->setPlainText(ZVAppDelegate::releaseNoteText()); }

void PMReleaseNoteWindowController::sendFeedback() {
    sendEmailWithMail(kFeedbackAddress, QStringLiteral("Tremmel v 0.8 Beta feedback"), QStringLiteral("Sent from "));
}

void PMReleaseNoteWindowController::sendEmailWithMail(const QString& address, const QString& subject,
                                                      const QString& body) {
    ZVAppDelegate::openAddress(ZVAppDelegate::mailURL(address, subject, body));
}

// Fills the application's action table, keyed by action name. Most entries capture this, so the
// delegate must be alive whenever one of them runs; the two that open web pages need no instance.
void ZVAppDelegate::registerActions() {
    ui::ActionTable* app = ZVDocumentMenus::applicationResponder();
    app->add(QStringLiteral("show:"), [this](QAction*) { show(); });
    // A document window shows the notes in a window of its own; without one the
    // application's window shows them.
    app->add(QStringLiteral("setupReleaseNoteController:"), [this](QAction*) { show(); });
    // The second function is false when there is no licence text, the same case in which
    // showLegalNotices would have no window to show.
    app->add(QStringLiteral("showLegalNotices:"), [this](QAction*) { showLegalNotices(); },
             [](QAction*) { return !licenseText().isEmpty(); });
    app->add(QStringLiteral("provideFeedback:"), [this](QAction*) { provideFeedback(); });
    app->add(QStringLiteral("submitBugReports:"), [this](QAction*) { submitBugReports(); });
    app->add(QStringLiteral("openDocumentation:"), [](QAction*) { openAddress(QUrl(kDocumentationAddress)); });
    app->add(QStringLiteral("openWebsite:"), [](QAction*) { openAddress(QUrl(kWebsiteAddress)); });
    app->add(QStringLiteral("orderFrontStandardAboutPanel:"), [this](QAction*) { showAbout(); });
#ifndef NDEBUG
    app->add(QStringLiteral("testCrash:"), [this](QAction*) { testCrash(); });
#endif
}
