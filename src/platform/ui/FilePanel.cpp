/*
 * Shows file panels and alerts and opens addresses through three replaceable services, each held
 * in a slot that is filled with its Qt or desktop default on first use. Both ways of running a
 * panel share makeDialog before the dialog shows and answerOf after it closes; answerOf hands back
 * the accessory view, completes save names and stores the folder where the next panel starts.
 * Alerts share setUpAlertBox and pressedAlertButton in the same way and answer with an index into
 * the button list. The scripted services show nothing and take their answers from a queue.
 */
#include "platform/ui/FilePanel.h"

#include "platform/ns/UserDefaults.h"
#include "platform/ui/WindowPlacement.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace ui {

namespace {

const QString kLastDirectoryKey = QStringLiteral("PMLastPanelDirectory");

// Returns a reference to the pointer itself, so that setFilePanels can replace what it holds; the
// default is made on the first call, not at program start.
std::shared_ptr<FilePanelService>& panelSlot() {
    static std::shared_ptr<FilePanelService> service = std::make_shared<QtFilePanels>();
    return service;
}

std::shared_ptr<AlertService>& alertSlot() {
    static std::shared_ptr<AlertService> service = std::make_shared<QtAlerts>();
    return service;
}

// Addresses open through the desktop's opener (xdg-open) where there is one: it answers, by
// its exit status, whether a program took the address, which Qt's own opening does not tell
// (it reports success once the opener starts). Without it, Qt looks for a browser itself.
class DesktopWorkspace : public WorkspaceService {
public:
    bool openURL(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    void openURL(const QUrl& url, std::function<void()> notOpened) override {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        // The base version calls the one-argument openURL, which goes through Qt, and runs
        // notOpened if that returns false.
        if (opener.isEmpty() || url.isLocalFile()) {
            WorkspaceService::openURL(url, std::move(notOpened));
            return;
        }
        // The application owns the process, since it must outlive this call; the handlers below
        // delete it once it has ended.
        auto* process = new QProcess(QCoreApplication::instance());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // Two handlers may need the callback, so they share one copy of it.
        auto failed = std::make_shared<std::function<void()>>(std::move(notOpened));
        // A crash or a non-zero exit status counts as not opened. The process is still emitting
        // its signal here, hence deleteLater rather than delete.
        QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
            if ((status != QProcess::NormalExit || code != 0) && *failed)
                (*failed)();
            process->deleteLater();
        });
        // A process that fails to start never emits finished, so this handler must report and
        // clean up itself. Other errors, such as a crash, are left to the finished handler; acting
        // on them here too would run notOpened twice.
        QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            if (*failed)
                (*failed)();
            process->deleteLater();
        });
        // The address is one argument: no shell reads it.
        process->start(opener, {url.toString(QUrl::FullyEncoded)});
    }
};

std::shared_ptr<WorkspaceService>& workspaceSlot() {
    static std::shared_ptr<WorkspaceService> service = std::make_shared<DesktopWorkspace>();
    return service;
}

// Builds one filter that covers all the types: {"png", "jpg"} gives "PNG, JPG (*.png *.jpg)". Only
// the label is in upper case; the patterns keep the case they were given. No types gives an empty
// string, and the caller then sets no filter.
QString nameFilter(const QStringList& types) {
    if (types.isEmpty())
        return {};
    QStringList patterns;
    for (const QString& type : types)
        patterns << QStringLiteral("*.") + type;
    return QStringLiteral("%1 (%2)").arg(types.join(QStringLiteral(", ")).toUpper(), patterns.join(QLatin1Char(' ')));
}

// A non-native dialog set up from the options (non-native so that an accessory view can be
// placed in its layout).
QFileDialog* makeDialog(const FilePanelOptions& options, QWidget* parent) {
    // The caller must delete the dialog; with a parent, it also goes when the parent does.
    auto* dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // A panel of a window is its sheet; one of no window opens over the active window.
    if (parent)
        attachAsSheet(dialog, parent);
    else
        openCentredOn(dialog, nullptr);
    dialog->setWindowTitle(options.title);
    // The stored folder is used only when the options name none. A named folder that does not
    // exist is not replaced by the stored one: the dialog keeps its own starting folder.
    QString start = options.directory.isEmpty() ? lastPanelDirectory() : options.directory;
    if (!start.isEmpty() && QFileInfo(start).isDir())
        dialog->setDirectory(start);
    switch (options.kind) {
    case FilePanelOptions::Kind::Save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!options.nameFieldStringValue.isEmpty())
            dialog->selectFile(options.nameFieldStringValue);
        break;
    case FilePanelOptions::Kind::Folder:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::Directory);
        // Files are listed beside the folders when canChooseFiles is set, which is its default.
        dialog->setOption(QFileDialog::ShowDirsOnly, !options.canChooseFiles);
        break;
    case FilePanelOptions::Kind::Open:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // Folders are tested first, so allowsMultipleSelection counts only when
        // canChooseDirectories is off.
        dialog->setFileMode(options.canChooseDirectories     ? QFileDialog::Directory
                            : options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                              : QFileDialog::ExistingFile);
        break;
    }
    // Read-only here concerns the file system as seen from the dialog: it takes away creating
    // folders, and renaming and deleting with it.
    dialog->setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
    if (const QString filter = nameFilter(options.allowedFileTypes); !filter.isEmpty())
        dialog->setNameFilter(filter);
    if (!options.prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, options.prompt);
    // The message takes the place of the "Look in" label above the file list.
    if (!options.message.isEmpty())
        dialog->setLabelText(QFileDialog::LookIn, options.message);
    if (options.accessoryView) {
        // The view goes into the first free row, across all columns: a grid of 4 rows (0 to 3)
        // gets it in row 4. If the layout is not a grid, the view is left untouched with its
        // caller.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
            options.accessoryView->setParent(dialog);
            grid->addWidget(options.accessoryView, grid->rowCount(), 0, 1, grid->columnCount());
            // Changing a widget's parent hides it, so it has to be shown again.
            options.accessoryView->show();
        }
    }
    return dialog;
}

// Turns a closed dialog into the service's answer. It must run before the dialog is deleted, both
// to read the selection and because the accessory view, as a child, would be deleted too.
std::optional<QStringList> answerOf(QFileDialog& dialog, const FilePanelOptions& options, int result) {
    // The accessory view belongs to the caller: hand it back before the dialog goes.
    if (options.accessoryView && options.accessoryView->parent() == &dialog) {
        // Hidden first, as a widget without a parent is a window of its own.
        options.accessoryView->hide();
        options.accessoryView->setParent(nullptr);
    }
    // Cancelling leaves the stored folder as it was.
    if (result != QDialog::Accepted)
        return std::nullopt;
    QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    if (options.kind == FilePanelOptions::Kind::Save)
        for (QString& file : files)
            file = pathWithAllowedExtension(file, options.allowedFileTypes);
    // The first path decides the folder to remember. Choosing the folder /a/pics stores /a/pics,
    // and opening /a/pics/x.png stores /a/pics as well. A save path is taken as a file name even
    // if a folder has that name, so its parent is stored.
    const QFileInfo first(files.front());
    setLastPanelDirectory(first.isDir() && options.kind != FilePanelOptions::Kind::Save ? first.absoluteFilePath()
                                                                                         : first.absolutePath());
    return files;
}

} // namespace

FilePanelService& filePanels() { return *panelSlot(); }

// Returns the replaced service so that a caller can put it back later; null installs a fresh Qt
// service, so the slot is never empty. A reference from filePanels() stays valid only while
// something still owns that service.
std::shared_ptr<FilePanelService> setFilePanels(std::shared_ptr<FilePanelService> service) {
    std::shared_ptr<FilePanelService> previous = panelSlot();
    panelSlot() = service ? std::move(service) : std::make_shared<QtFilePanels>();
    return previous;
}

// The folder is checked at each reading because it may have been removed since it was stored; the
// home folder then stands in.
QString lastPanelDirectory() {
    const QString stored = ns::UserDefaults::standardUserDefaults()->stringForKey(kLastDirectoryKey);
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    return QDir::homePath();
}

// An empty path is ignored and keeps the earlier folder. Existence is not checked here but on
// reading.
void setLastPanelDirectory(const QString& directory) {
    if (!directory.isEmpty())
        ns::UserDefaults::standardUserDefaults()->setString(directory, kLastDirectoryKey);
}

// Compares only what follows the last dot, ignoring case. With {"png", "jpg"}, "a.PNG" stays as it
// is, while "a.txt" becomes "a.txt.png": the extension is added, not exchanged.
QString pathWithAllowedExtension(const QString& path, const QStringList& allowedFileTypes) {
    if (allowedFileTypes.isEmpty() || path.isEmpty())
        return path;
    const QString suffix = QFileInfo(path).suffix();
    for (const QString& type : allowedFileTypes)
        if (suffix.compare(type, Qt::CaseInsensitive) == 0)
            return path;
    return path + QLatin1Char('.') + allowedFileTypes.front();
}

std::optional<QStringList> QtFilePanels::runModal(const FilePanelOptions& options, QWidget* parent) {
    // The panel is its window's child: the window may go while it shows (the panel with it),
    // which answers as Cancel does.
    const QPointer<QFileDialog> dialog = makeDialog(options, parent);
    // Runs an event loop of its own until the dialog closes, so other code, including the window's
    // deletion, can run before it returns.
    const int result = dialog->exec();
    if (!dialog)
        return std::nullopt;
    std::optional<QStringList> chosen = answerOf(*dialog, options, result);
    delete dialog.data();
    return chosen;
}

void QtFilePanels::beginSheet(const FilePanelOptions& options, QWidget* window, FilePanelCompletion completion) {
    QFileDialog* dialog = makeDialog(options, window);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // The options are captured by value because the caller's may be gone when the dialog closes.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, options, completion](int result) {
        std::optional<QStringList> chosen = answerOf(*dialog, options, result);
        // The dialog is still emitting finished, so it is deleted only after control returns to
        // the event loop. The answer has been taken by then, and the completion may start another
        // panel.
        dialog->deleteLater();
        if (completion)
            completion(std::move(chosen));
    });
    dialog->open();
}

// Records the question even when no answer is queued. Save names get their extension as in the
// real panel, but the stored folder is not changed.
std::optional<QStringList> ScriptedFilePanels::runModal(const FilePanelOptions& options, QWidget*) {
    asked_.push_back(options);
    if (answers_.empty())
        return std::nullopt;
    std::optional<QStringList> chosen = std::move(answers_.front());
    answers_.pop_front();
    if (chosen && options.kind == FilePanelOptions::Kind::Save)
        for (QString& file : *chosen)
            file = pathWithAllowedExtension(file, options.allowedFileTypes);
    return chosen;
}

// ---- Alerts ----

AlertService& alerts() { return *alertSlot(); }

// Follows the rules of setFilePanels: the old service is returned, and null brings back the Qt
// one.
std::shared_ptr<AlertService> setAlerts(std::shared_ptr<AlertService> service) {
    std::shared_ptr<AlertService> previous = alertSlot();
    alertSlot() = service ? std::move(service) : std::make_shared<QtAlerts>();
    return previous;
}

namespace {

// A message box dressed as the options ask; answers the button list it made, first the default.
// An alert of a window is its sheet; one of no window opens over the active window.
std::vector<QPushButton*> setUpAlertBox(QMessageBox& box, const AlertOptions& options, QWidget* window) {
    if (window)
        attachAsSheet(&box, window);
    else
        openCentredOn(&box, nullptr);
    box.setIcon(options.style == AlertOptions::Style::Informational ? QMessageBox::Information
                : options.style == AlertOptions::Style::Critical    ? QMessageBox::Critical
                                                                    : QMessageBox::Warning);
    box.setText(options.messageText);
    box.setInformativeText(options.informativeText);
    // What an alert says can be selected and copied (a file name, an address).
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Guarantees at least one button, which the uses of front() and of size() - 1 rely on.
    const QStringList titles = options.buttons.isEmpty() ? QStringList{QObject::tr("OK")} : options.buttons;
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < titles.size(); ++i) {
        const QString& title = titles[i];
        // The first button accepts whatever its title. {"Save", "Cancel", "Discard"} gives the
        // accept, reject and destructive roles. Titles are compared with the translated "Cancel",
        // so callers must pass the translated word. Qt may place buttons by role, so the index
        // follows the list and not the position on screen.
        QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
                                       : title == QObject::tr("Cancel") ? QMessageBox::RejectRole
                                                                        : QMessageBox::DestructiveRole;
        buttons.push_back(box.addButton(title, role));
        if (role == QMessageBox::RejectRole)
            box.setEscapeButton(buttons.back());
    }
    box.setDefaultButton(buttons.front());
    // Escape answers "Cancel", or a last "OK" that only dismisses.
    if (!box.escapeButton() && titles.size() > 1 && titles.back() == QObject::tr("OK"))
        box.setEscapeButton(buttons.back());
    return buttons;
}

// Finds the clicked button by pointer; if none matches, the last one counts as pressed, so three
// buttons give 2.
int pressedAlertButton(const QMessageBox& box, const std::vector<QPushButton*>& buttons) {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return int(i);
    return int(buttons.size()) - 1;
}

} // namespace

int QtAlerts::runModal(const AlertOptions& options, QWidget* parent) {
    // The alert is its window's child: the window may go while it shows (the alert with it),
    // which answers as dismissing it does (the last button).
    const QPointer<QMessageBox> box = new QMessageBox(parent);
    const std::vector<QPushButton*> buttons = setUpAlertBox(*box, options, parent);
    box->exec();
    // If the box is gone, so are its buttons: only their number may be used here, not the
    // pointers.
    if (!box)
        return int(buttons.size()) - 1;
    const int pressed = pressedAlertButton(*box, buttons);
    delete box.data();
    return pressed;
}

void QtAlerts::beginSheet(const AlertOptions& options, QWidget* window, std::function<void(int)> completion) {
    auto* box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("alertSheet"));
    // The box deletes itself once closed, so nothing here has to keep or delete it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    const std::vector<QPushButton*> buttons = setUpAlertBox(*box, options, window);
    // The button list is copied into the handler because this function has returned by then; the
    // box still exists while it emits finished.
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, completion = std::move(completion)](int) {
        if (completion)
            completion(pressedAlertButton(*box, buttons));
    });
    box->open();
}

// With an empty queue the last button answers: three buttons give 2, and an empty list gives 0,
// the index of the lone "OK".
int ScriptedAlerts::runModal(const AlertOptions& options, QWidget*) {
    asked_.push_back(options);
    if (answers_.empty())
        return std::max(0, int(options.buttons.size()) - 1);
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

// ---- Workspace ----

WorkspaceService& workspace() { return *workspaceSlot(); }

// Same exchange as setFilePanels, with the desktop workspace as the default that null restores.
std::shared_ptr<WorkspaceService> setWorkspace(std::shared_ptr<WorkspaceService> service) {
    std::shared_ptr<WorkspaceService> previous = workspaceSlot();
    workspaceSlot() = service ? std::move(service) : std::make_shared<DesktopWorkspace>();
    return previous;
}

} // namespace ui
