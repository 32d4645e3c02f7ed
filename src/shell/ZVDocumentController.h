#pragma once
// ZVDocumentController: the application's open documents. It makes new documents (a new one
// starts from the current document's settings, refreshed first, and opens beside it), opens
// files — a file already open brings its window forward instead of opening twice — keeps the
// recent documents in the preferences, asks about every changed document before the
// application quits, and runs autosaving to recovery copies: each changed document is written
// a few seconds after its last change to a copy of its own in the recovery folder (never to
// the user's file); the copy goes when the document is saved or closed, so copies left at the
// next start are those of documents open when the application ended, and are offered then.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class PMDocumentControllerInterface;
class QWidget;
class ZVCodeGeneratorOptions;
class ZVDocument;
class ZVDocumentOptions;
class ZVDocumentWindow;
namespace ns {
struct Error;
}

class ZVDocumentController : public QObject {
    Q_OBJECT
public:
    static inline const QString kRecentDocumentsKey = QStringLiteral("ZVRecentDocuments");
    static inline const QString kRecoveryIndexKey = QStringLiteral("ZVRecoveryDocuments");
    static constexpr int kMaximumRecentDocuments = 10;
    // Seconds after the last change at which a changed document is autosaved.
    static constexpr double kAutosaveDelay = 5.0;
    // The types Open… offers.
    static QStringList openableFileTypes() { return {QStringLiteral("zv"), QStringLiteral("trml"), QStringLiteral("svg")}; }

    // The first controller made is the shared one.
    static ZVDocumentController& sharedController();
    ZVDocumentController();
    ~ZVDocumentController() override;

    // Windows in the order they opened.
    const std::vector<QPointer<ZVDocumentWindow>>& documents() const { return documents_; }
    // The active document window, else the one last active; null without one. A window
    // closed already (its deferred delete pending) is none.
    ZVDocumentWindow* currentDocument() const;

    // newDocument: a new untitled document; with a current document, it takes a copy of its
    // settings and code settings (both refreshed from its window first) and opens with its
    // window's frame moved by (+50, +30) on screen — at the screen's top-left corner when
    // that would leave the screen (ZVWindowPlacement). Opened files are placed the same way.
    ZVDocumentWindow* newDocument();
    // The documents' settings operations under the same names: a settings message that reaches
    // the controller instead of a document is dropped, and nothing is handed back.
    void setupDocumentFromOptions(const std::shared_ptr<ZVDocumentOptions>&) {}
    void setupCodeGeneratorFromOptions(const std::shared_ptr<ZVCodeGeneratorOptions>&) {}
    std::shared_ptr<ZVDocumentOptions> resaveDocumentSettings() { return nullptr; }
    std::shared_ptr<ZVCodeGeneratorOptions> resaveCodeGeneratorSettings() { return nullptr; }
    // A window for the file: the open window when it is already open (brought forward), or a
    // new one; null (and the error shown over `errorParent`) when it cannot be read.
    ZVDocumentWindow* openDocument(const QString& path, QWidget* errorParent = nullptr);
    // The file read into a new untitled document (examples): saving asks for a new place.
    ZVDocumentWindow* openUntitledCopy(const QString& path, QWidget* errorParent = nullptr);
    // The documents a later start handed over (ZVApplicationInstance): each opens (one already
    // open comes forward), and the last of them, or the current document when none opened, comes
    // to the front; without any document a new one opens.
    void openHandedOverDocuments(const QStringList& paths);
    // Open…: the open panel over `parent` (zv, trml, svg), then openDocument for each choice.
    void openDocumentWithPanel(QWidget* parent);
    ZVDocumentWindow* documentForPath(const QString& path) const;
    // "Untitled", "Untitled 2"…: the lowest number no open untitled document has.
    int nextUntitledNumber() const;

    // ---- Recent documents (preferences) ----
    QStringList recentDocumentURLs() const;
    void noteNewRecentDocumentURL(const QString& path);
    void clearRecentDocuments();

    // ---- Quitting ----
    // Asks about each changed document in turn (Save, Don't Save, Cancel); true when every
    // window may close. Cancel stops at once: nothing closes then, and the documents answered
    // "Don't Save" before it keep their changes and their recovery copies. Once every document
    // is answered, those answered "Don't Save" are no longer changed (their copies go).
    bool reviewUnsavedDocuments();
    // Review, then close every window; false when the user cancelled.
    bool terminate();

    // ---- Autosave and recovery ----
    // Where recovery copies are written (the application's data folder, "Recovery").
    QString recoveryFolder() const;
    void setRecoveryFolder(const QString& folder) { recoveryFolder_ = folder; }
    // A new file name in the recovery folder for a document, naming this process as the
    // copy's owner (ZVRecoveryOwners.h).
    QString newRecoveryPath() const;
    // The copy's original file (empty for an untitled document), kept beside the copy.
    void noteRecoveryCopy(const QString& recoveryPath, const QString& originalPath);
    QString originalPathOfRecoveryCopy(const QString& recoveryPath) const;
    void forgetRecoveryCopy(const QString& recoveryPath);
    // At start: removes the temporary files that saves stopped by a crash or a kill left
    // beside the recent documents and in the recovery folder (those of a program still
    // running stay), and the records of ended owners without copies; answers how many files of saves.
    int removeLeftoverSaveFiles() const;
    // Copies left by programs that have ended (their documents were open when they ended);
    // those of a Kelvane still running are its unsaved work and never listed.
    QStringList leftoverRecoveryCopies() const;
    // Offers them (one prompt): "Reopen" opens each as a changed document bound to its
    // original file, or untitled; "Discard" removes them. Answers the windows opened.
    // A reopened document takes its copy over (renamed into this process's name, its record
    // first) and keeps it as its own recovery copy: the copy goes only when the document is
    // saved or closed, and its next autosave replaces it whole. So a crash at any moment after
    // Reopen leaves the same work to be offered again.
    std::vector<ZVDocumentWindow*> offerRecovery(QWidget* parent = nullptr);
    // The copy `copy` renamed as this process's own, its record moved with it; answers its new
    // path, empty when it is gone (another Kelvane took it over first).
    QString takeOverRecoveryCopy(const QString& copy, const QString& originalPath);
    // At a clean end: this process's copies that no open window holds go, and its owner record
    // with them once none is left.
    void removeUnheldRecoveryCopies();
    // Schedules the window's autosave kAutosaveDelay after its last change (on the model's run
    // loop, a pending one replaced).
    void scheduleAutosave(ZVDocumentWindow* window);

    // Called by windows.
    void addDocument(ZVDocumentWindow* window);
    void removeDocument(ZVDocumentWindow* window);
    void windowBecameActive(ZVDocumentWindow* window);

    // ---- Busy state ----
    // A window's task that has taken longer than busyDelay (a save of a large document) shows
    // the busy state until it ends: a progress window titled `title` ("Saving…") over the
    // window, and the busy pointer. The windows keep drawing; input waits.
    // A busy state given `onCancel` says `label` and offers Cancel, which calls it; the
    // busy state alone then takes input (the click on Cancel, Escape), the windows' input
    // still waits.
    void beginBusy(QWidget* window, const QString& title, const QString& label = {},
                   std::function<void()> onCancel = {});
    void endBusy();
    bool isBusy() const { return !busyTitle_.isEmpty(); }
    const QString& busyTitle() const { return busyTitle_; }
    double busyDelay() const { return busyDelay_; }
    void setBusyDelay(double seconds) { busyDelay_ = seconds; }
    // How long a document read goes on between two turns of the windows' events.
    std::chrono::steady_clock::duration readStepTime() const { return readStepTime_; }
    void setReadStepTime(std::chrono::steady_clock::duration time) { readStepTime_ = time; }

    // A long task of the main thread (a save, a read) calls step() between its parts: once
    // busyDelay has passed, the busy state shows and each step lets the windows draw. Input
    // waits, and so do the run loop's default-mode requests, so that nothing changes what the
    // task reads or builds meanwhile. The busy state ends with the task.
    // A task that lets the windows draw from its first step on (a read, which builds nothing
    // the windows show until it ends) keeps them drawing during the delay as well; the busy
    // state still shows only once the delay has passed.
    class BusyTask {
    public:
        enum class Drawing { OnceBusy, FromStart };
        BusyTask(QWidget* window, QString title, Drawing drawing = Drawing::OnceBusy);
        ~BusyTask();
        BusyTask(const BusyTask&) = delete;
        BusyTask& operator=(const BusyTask&) = delete;
        void step();
        // A task the user may stop: its busy state says `label` and offers Cancel; once
        // Cancel is chosen, isCancelled() and the task ends at its next step (its own check).
        void setCancellable(const QString& label) {
            label_ = label;
            cancellable_ = true;
        }
        bool isCancelled() const { return cancelled_; }

    private:
        QPointer<QWidget> window_;
        QString title_;
        QString label_;
        bool cancellable_ = false;
        bool cancelled_ = false;
        std::chrono::steady_clock::time_point started_;
        Drawing drawing_ = Drawing::OnceBusy;
        bool busy_ = false;
    };

signals:
    void busyChanged(bool busy, const QString& title);

private:
    // `opening`: the task of opening the document read from a file; the window's composition
    // steps it between its parts, as the read did. Null when the opening was cancelled.
    ZVDocumentWindow* showNewWindow(std::unique_ptr<ZVDocument> document, BusyTask* opening = nullptr);
    // The current document other than `besides`.
    ZVDocumentWindow* currentDocumentBesides(const ZVDocumentWindow* besides) const;
    // A document read for a window to come: in steps, the windows drawing between them, and
    // once it has taken busyDelay the busy state titled "Opening…" over `parent` (the task's,
    // when one is given).
    bool readDocument(ZVDocument& document, const QString& path, const QString& type, QWidget* parent, ns::Error* error,
                      BusyTask* task = nullptr);

    std::vector<QPointer<ZVDocumentWindow>> documents_;
    // The current document's named colours, as the model reaches them (the shared controller's).
    std::shared_ptr<PMDocumentControllerInterface> bindings_;
    QPointer<ZVDocumentWindow> lastActive_;
    QString recoveryFolder_;
    // The busy state's window (over `window`, none when null): its title, label and Cancel.
    void showBusyWindow(QWidget* window);

    QString busyTitle_;
    QString busyLabel_;
    std::function<void()> busyCancel_;
    QPointer<QWidget> busyWindow_;
    double busyDelay_ = 0.5;
    std::chrono::steady_clock::duration readStepTime_ = std::chrono::milliseconds(15);
};
