#pragma once
// Open, save and folder panels, and the alerts and prompts of the document machinery, behind
// services a test replaces.
//
// A panel is described by FilePanelOptions (title, prompt, message, allowed file types, what
// may be chosen, the folder it starts in, the proposed name, an accessory view below the file
// list) and run either modally or as a sheet of a window; the completion receives the chosen
// paths, or nothing when the user cancelled. The application's service shows Qt's own
// (non-native) file dialog, so that an accessory view can be embedded; a panel given no folder
// starts in the folder last used by any panel, kept in the user defaults. Tests install a
// ScriptedFilePanels that answers from a queue and records what was asked.
//
// Alerts (a message, an informative text, up to three buttons, the first the default) and the
// opening of web and mail addresses are services in the same way.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace ui {

struct FilePanelOptions {
    enum class Kind { Open, Save, Folder };
    Kind kind = Kind::Open;
    QString title;
    QString prompt;  // the default button's title
    QString message; // a line above the file list
    // Extensions without a dot ("zv", "svg"); empty allows every file.
    QStringList allowedFileTypes;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool canCreateDirectories = true;
    bool allowsMultipleSelection = false;
    // The folder shown first; empty: the last folder used.
    QString directory;
    // Save panels: the proposed file name.
    QString nameFieldStringValue;
    // Shown below the file list; the panel does not take ownership.
    QWidget* accessoryView = nullptr;
};

using FilePanelCompletion = std::function<void(std::optional<QStringList> chosen)>;

class FilePanelService {
public:
    virtual ~FilePanelService() = default;
    // runModal: the chosen paths, or nullopt when cancelled.
    virtual std::optional<QStringList> runModal(const FilePanelOptions& options, QWidget* parent) = 0;
    // beginSheetModalForWindow: the completion runs when the panel closes (at once for a
    // service that answers without showing anything).
    virtual void beginSheet(const FilePanelOptions& options, QWidget* window, FilePanelCompletion completion) {
        completion(runModal(options, window));
    }
};

// The service in use: the Qt dialog one unless another was installed.
FilePanelService& filePanels();
std::shared_ptr<FilePanelService> setFilePanels(std::shared_ptr<FilePanelService> service);

// The folder a panel given none starts in (the last one any panel chose from).
QString lastPanelDirectory();
void setLastPanelDirectory(const QString& directory);
// A save panel's answer with the first allowed extension added when the name has none of them.
QString pathWithAllowedExtension(const QString& path, const QStringList& allowedFileTypes);

class QtFilePanels : public FilePanelService {
public:
    std::optional<QStringList> runModal(const FilePanelOptions& options, QWidget* parent) override;
    void beginSheet(const FilePanelOptions& options, QWidget* window, FilePanelCompletion completion) override;
};

// Answers from a queue (nullopt = cancel; an empty queue cancels) and keeps what was asked.
class ScriptedFilePanels : public FilePanelService {
public:
    void answer(std::optional<QStringList> chosen) { answers_.push_back(std::move(chosen)); }
    void answer(const QString& path) { answers_.push_back(QStringList{path}); }
    void cancel() { answers_.push_back(std::nullopt); }
    const std::vector<FilePanelOptions>& asked() const { return asked_; }
    std::size_t pending() const { return answers_.size(); }
    std::optional<QStringList> runModal(const FilePanelOptions& options, QWidget* parent) override;

private:
    std::deque<std::optional<QStringList>> answers_;
    std::vector<FilePanelOptions> asked_;
};

// ---- Alerts ----

struct AlertOptions {
    enum class Style { Informational, Warning, Critical };
    Style style = Style::Warning;
    QString messageText;
    QString informativeText;
    // Left to right as read; the first is the default (Return), one titled "Cancel" answers
    // Escape. Empty: one "OK".
    QStringList buttons;
};

class AlertService {
public:
    virtual ~AlertService() = default;
    // The index of the button pressed.
    virtual int runModal(const AlertOptions& options, QWidget* parent) = 0;
    virtual void beginSheet(const AlertOptions& options, QWidget* window, std::function<void(int)> completion) {
        completion(runModal(options, window));
    }
};

AlertService& alerts();
std::shared_ptr<AlertService> setAlerts(std::shared_ptr<AlertService> service);

class QtAlerts : public AlertService {
public:
    int runModal(const AlertOptions& options, QWidget* parent) override;
    // Window-modal and without blocking: the completion runs when a button is pressed.
    void beginSheet(const AlertOptions& options, QWidget* window, std::function<void(int)> completion) override;
};

// Answers from a queue of button indexes (an empty queue answers the last button, Cancel in
// the prompts) and keeps what was asked.
class ScriptedAlerts : public AlertService {
public:
    void answer(int button) { answers_.push_back(button); }
    const std::vector<AlertOptions>& asked() const { return asked_; }
    int runModal(const AlertOptions& options, QWidget* parent) override;

private:
    std::deque<int> answers_;
    std::vector<AlertOptions> asked_;
};

// ---- Opening addresses (mail, web pages, folders) ----

class WorkspaceService {
public:
    virtual ~WorkspaceService() = default;
    // False when nothing could be started to open the address.
    virtual bool openURL(const QUrl& url) = 0;
    // `notOpened` runs (on the main thread, perhaps later) when no program opens the address:
    // none is found, or the desktop's opener reports that it failed.
    virtual void openURL(const QUrl& url, std::function<void()> notOpened) {
        if (!openURL(url) && notOpened)
            notOpened();
    }
};

WorkspaceService& workspace();
std::shared_ptr<WorkspaceService> setWorkspace(std::shared_ptr<WorkspaceService> service);

class RecordingWorkspace : public WorkspaceService {
public:
    using WorkspaceService::openURL;
    bool openURL(const QUrl& url) override {
        opened.push_back(url);
        return opens;
    }
    std::vector<QUrl> opened;
    // false: as a desktop without a browser or mail program.
    bool opens = true;
};

} // namespace ui
