#include "shell/ZVDocumentController.h"

#include "codegen/ZVCodeGeneratorOptions.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "document/ZVDocumentSaveFile.h"
#include "document/ZVRecoveryOwners.h"
#include "shell/ZVDocumentWindow.h"
#include "shell/ZVWindowPlacement.h"
#include "canvas/ZVPanelRegistry.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/FilePanel.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QProgressDialog>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <optional>

namespace {

const QString kAutosaveSelector = QStringLiteral("autosaveDocument");

QString canonical(const QString& path) {
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.absoluteFilePath() : resolved;
}

ZVDocumentController*& sharedSlot() {
    static ZVDocumentController* shared = nullptr;
    return shared;
}

} // namespace

ZVDocumentController& ZVDocumentController::sharedController() {
    if (!sharedSlot())
        new ZVDocumentController(); // becomes the shared one; lives as long as the process
    return *sharedSlot();
}

namespace {

// The bindings panel of a window, as the model reaches it.
class WindowBindController final : public PMBindContainerControllerInterface {
public:
    explicit WindowBindController(std::shared_ptr<ZVBindingPanelInterface> panel) : panel_(std::move(panel)) {}
    std::shared_ptr<PMBindContainerInterface> bindContainer() const override {
        return std::dynamic_pointer_cast<PMBindContainerInterface>(panel_->bindContainer());
    }

private:
    std::shared_ptr<ZVBindingPanelInterface> panel_;
};

// The model's way to the current document's named colours (pasted layers, new names).
class CurrentDocumentBindings final : public PMDocumentControllerInterface {
public:
    explicit CurrentDocumentBindings(ZVDocumentController* controller) : controller_(controller) {}
    std::shared_ptr<PMBindContainerControllerInterface> currentBindContainerController() const override {
        ZVDocumentWindow* window = controller_ ? controller_->currentDocument() : nullptr;
        auto panel = window ? std::dynamic_pointer_cast<ZVBindingPanelInterface>(window->panel(ZVPanelRole::BindingPanel))
                            : nullptr;
        return panel ? std::make_shared<WindowBindController>(panel) : nullptr;
    }

private:
    QPointer<ZVDocumentController> controller_;
};

} // namespace

ZVDocumentController::ZVDocumentController() {
    if (!sharedSlot()) {
        sharedSlot() = this;
        bindings_ = std::make_shared<CurrentDocumentBindings>(this);
        PMGlobalHelper::sharedInstance().setDocumentController(bindings_);
    }
}

ZVDocumentController::~ZVDocumentController() {
    if (sharedSlot() == this) {
        sharedSlot() = nullptr;
        PMGlobalHelper::sharedInstance().setDocumentController(nullptr);
    }
}

ZVDocumentWindow* ZVDocumentController::currentDocument() const { return currentDocumentBesides(nullptr); }

ZVDocumentWindow* ZVDocumentController::currentDocumentBesides(const ZVDocumentWindow* besides) const {
    // A window closed already (its deferred delete pending) is no document of the user's.
    const auto open = [besides](const ZVDocumentWindow* window) {
        return window && window != besides && !window->isClosed();
    };
    for (const auto& window : documents_)
        if (open(window) && window->isActiveWindow())
            return window;
    if (open(lastActive_))
        return lastActive_;
    for (auto it = documents_.rbegin(); it != documents_.rend(); ++it)
        if (open(*it))
            return *it;
    return nullptr;
}

void ZVDocumentController::addDocument(ZVDocumentWindow* window) {
    documents_.push_back(window);
    lastActive_ = window;
}

void ZVDocumentController::removeDocument(ZVDocumentWindow* window) {
    std::erase_if(documents_, [window](const QPointer<ZVDocumentWindow>& w) { return !w || w == window; });
    if (lastActive_ == window)
        lastActive_ = nullptr;
    PMGlobalHelper::sharedInstance().runLoop().cancelPreviousPerformRequests(window);
}

void ZVDocumentController::windowBecameActive(ZVDocumentWindow* window) { lastActive_ = window; }

ZVDocumentWindow* ZVDocumentController::documentForPath(const QString& path) const {
    if (path.isEmpty())
        return nullptr;
    const QString wanted = canonical(path);
    for (const auto& window : documents_)
        if (window && !window->isClosed() && !window->document().fileURL().isEmpty() &&
            canonical(window->document().fileURL()) == wanted)
            return window;
    return nullptr;
}

int ZVDocumentController::nextUntitledNumber() const {
    std::set<int> taken;
    for (const auto& window : documents_) {
        if (!window || window->isClosed() || !window->document().fileURL().isEmpty())
            continue;
        const QString name = window->displayName();
        const QString untitled = QObject::tr("Untitled");
        if (name == untitled)
            taken.insert(1);
        else if (name.startsWith(untitled + QLatin1Char(' ')))
            taken.insert(name.mid(untitled.size() + 1).toInt());
    }
    int n = 1;
    while (taken.count(n))
        ++n;
    return n;
}

ZVDocumentWindow* ZVDocumentController::showNewWindow(std::unique_ptr<ZVDocument> document, BusyTask* opening) {
    // The composition lets the windows' events run: any window may close, and go, meanwhile.
    const QPointer<ZVDocumentWindow> before = currentDocument();
    auto* window = new ZVDocumentWindow(std::move(document), nullptr, [opening] {
        if (opening)
            opening->step();
    });
    // The current window's frame, moved beside it — or to the screen's top-left corner when
    // that would leave the screen. The window current as the opening began, while it is still
    // open; else the one current now.
    ZVDocumentWindow* current = before && !before->isClosed() ? before.data() : currentDocumentBesides(window);
    if (current && !current->isMaximized() && !current->isFullScreen()) {
        const QRect frame = current->frameGeometry();
        const QRect placed =
            ZVWindowPlacement::cascadedFrame(frame, frame.size(), ui::availableGeometry(current));
        window->resize(placed.size().shrunkBy(ui::frameMargins(current)));
        window->move(placed.topLeft());
    }
    // Cancelled while the window was being made: it goes before it ever shows.
    if (opening && opening->isCancelled()) {
        delete window;
        return nullptr;
    }
    window->show();
    return window;
}

ZVDocumentWindow* ZVDocumentController::newDocument() {
    ZVDocumentWindow* current = currentDocument();
    if (!current)
        return showNewWindow(std::make_unique<ZVDocument>());
    // The current document's settings, brought up to date first (its code settings too, so a
    // language chosen since its last save carries over).
    std::shared_ptr<ZVDocumentOptions> options =
        std::dynamic_pointer_cast<ZVDocumentOptions>(current->resaveDocumentSettings()->copy());
    std::shared_ptr<ZVCodeGeneratorOptions> codeOptions =
        std::dynamic_pointer_cast<ZVCodeGeneratorOptions>(current->resaveCodeGeneratorSettings()->copy());
    auto document = std::make_unique<ZVDocument>();
    if (options) {
        options->setSelectedIndexPaths({});
        options->setCanvasColor(cg::Color::colorWithDeviceRed(1, 1, 1));
        // Nothing in the window sets the replay: a new document's runs end, whatever the one
        // it was made from was read with.
        options->setReplayAnimationAutomatically(false);
        document->setDocumentOptions(options);
    }
    if (codeOptions)
        document->setCodeGeneratorOptions(codeOptions);
    return showNewWindow(std::move(document));
}

bool ZVDocumentController::readDocument(ZVDocument& document, const QString& path, const QString& type, QWidget* parent,
                                        ns::Error* error, BusyTask* task) {
    std::optional<BusyTask> own;
    if (!task)
        task = &own.emplace(parent ? parent : currentDocument(), tr("Opening…"), BusyTask::Drawing::FromStart);
    return document.readFromURLInSteps(
        path, type,
        [task] {
            task->step();
            if (task->isCancelled())
                throw ns::KeyedUnarchiver::ProgressScope::Stopped{};
        },
        error, readStepTime_);
}

ZVDocumentWindow* ZVDocumentController::openDocument(const QString& path, QWidget* errorParentWidget) {
    if (ZVDocumentWindow* open = documentForPath(path)) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    // The read and the composition let events run: the window the open was asked from may
    // close meanwhile (its alerts then have none).
    const QPointer<QWidget> errorParent = errorParentWidget;
    auto document = std::make_unique<ZVDocument>();
    ns::Error error;
    const QString type = QFileInfo(path).suffix().toLower() == QStringLiteral("trml") ? ZVDocument::kSiblingType
                                                                                      : ZVDocument::kNativeType;
    // The application's first line, then what the file is not.
    const QString problem = ZVDocument::fileReadingProblem(path);
    // One busy state for the read and the window's composition, which the user may cancel:
    // nothing opens then.
    std::optional<BusyTask> task(std::in_place, errorParent ? errorParent.data() : currentDocument(), tr("Opening…"),
                                 BusyTask::Drawing::FromStart);
    task->setCancellable(tr("Opening “%1”…").arg(QFileInfo(path).fileName()));
    if (!problem.isEmpty() || !readDocument(*document, path, type, errorParent, &error, &*task)) {
        task.reset();
        if (error.domain == ZVDocument::kErrorDomain && error.code == ZVDocument::kErrorCancelled)
            return nullptr;
        if (!problem.isEmpty())
            error = ZVDocument::documentError(ZVDocument::kErrorUnreadable, problem);
        ui::AlertOptions alert;
        alert.messageText = QObject::tr("The document “%1” could not be opened.").arg(QFileInfo(path).fileName());
        alert.informativeText = error.description;
        // The reason of this failure (an SVG reader's refusal says what it refused), else the
        // code's general one.
        const QString reason = error.failureReason.isEmpty() ? ZVDocument::failureReason(error.code) : error.failureReason;
        if (!reason.isEmpty())
            alert.informativeText += QLatin1Char('\n') + reason;
        ui::alerts().runModal(alert, errorParent);
        return nullptr;
    }
    if (!document->fileURL().isEmpty())
        noteNewRecentDocumentURL(document->fileURL());
    const bool repaired = !document->repairs().empty();
    const QString warning = document->openingWarning();
    // The new window too may be closed while its sheets show.
    const QPointer<ZVDocumentWindow> window = showNewWindow(std::move(document), &*task);
    task.reset();
    if (!window)
        return nullptr;
    if (repaired)
        window->showRepairSheet();
    if (window && !warning.isEmpty()) {
        ui::AlertOptions alert;
        alert.style = ui::AlertOptions::Style::Informational;
        alert.messageText = QObject::tr("Warning");
        alert.informativeText = warning;
        ui::alerts().runModal(alert, window);
    }
    return window && !window->isClosed() ? window.data() : nullptr;
}

ZVDocumentWindow* ZVDocumentController::openUntitledCopy(const QString& path, QWidget* errorParentWidget) {
    // The read lets events run: the window asked from may close meanwhile.
    const QPointer<QWidget> errorParent = errorParentWidget;
    auto document = std::make_unique<ZVDocument>();
    ns::Error error;
    const QString problem = ZVDocument::fileReadingProblem(path);
    if (!problem.isEmpty() || !readDocument(*document, path, ZVDocument::kNativeType, errorParent, &error)) {
        if (!problem.isEmpty())
            error = ZVDocument::documentError(ZVDocument::kErrorUnreadable, problem);
        ui::AlertOptions alert;
        alert.messageText = QObject::tr("The document “%1” could not be opened.").arg(QFileInfo(path).fileName());
        alert.informativeText = error.description;
        if (!error.failureReason.isEmpty())
            alert.informativeText += QLatin1Char('\n') + error.failureReason;
        ui::alerts().runModal(alert, errorParent);
        return nullptr;
    }
    document->setFileURL(QString());
    return showNewWindow(std::move(document));
}

void ZVDocumentController::openHandedOverDocuments(const QStringList& paths) {
    // Each open lets events run: a window opened earlier may be closed by the next.
    QPointer<ZVDocumentWindow> front;
    for (const QString& path : paths)
        if (ZVDocumentWindow* window = openDocument(path))
            front = window;
    if (!front)
        front = currentDocument();
    if (!front) {
        newDocument();
        return;
    }
    // Brought forward from its minimised state too: the user asked for it.
    front->setWindowState((front->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    front->show();
    front->raise();
    front->activateWindow();
}

void ZVDocumentController::openDocumentWithPanel(QWidget* parentWidget) {
    // The panel and each open let events run: the window may close meanwhile.
    const QPointer<QWidget> parent = parentWidget;
    ui::FilePanelOptions options;
    options.kind = ui::FilePanelOptions::Kind::Open;
    options.title = QObject::tr("Open");
    options.prompt = QObject::tr("Open");
    options.allowedFileTypes = openableFileTypes();
    options.allowsMultipleSelection = true;
    std::optional<QStringList> chosen = ui::filePanels().runModal(options, parent);
    if (!chosen)
        return;
    for (const QString& path : *chosen)
        openDocument(path, parent);
}

// ---- Recent documents ----

QStringList ZVDocumentController::recentDocumentURLs() const {
    QStringList paths;
    for (const ns::Value& v : ns::UserDefaults::standardUserDefaults()->arrayForKey(kRecentDocumentsKey))
        if (v.kind() == ns::ValueKind::String && !v.toString().isEmpty())
            paths << v.toString();
    return paths;
}

void ZVDocumentController::noteNewRecentDocumentURL(const QString& path) {
    const QString entry = canonical(path);
    QStringList paths = recentDocumentURLs();
    paths.removeAll(entry);
    paths.prepend(entry);
    while (paths.size() > kMaximumRecentDocuments)
        paths.removeLast();
    ns::Array stored;
    for (const QString& p : paths)
        stored.push_back(ns::Value(p));
    ns::UserDefaults::standardUserDefaults()->setObject(ns::Value(stored), kRecentDocumentsKey);
}

void ZVDocumentController::clearRecentDocuments() {
    ns::UserDefaults::standardUserDefaults()->removeObjectForKey(kRecentDocumentsKey);
}

// ---- Quitting ----

bool ZVDocumentController::reviewUnsavedDocuments() {
    const std::vector<QPointer<ZVDocumentWindow>> windows = documents_;
    std::vector<QPointer<ZVDocumentWindow>> discarded;
    for (const auto& window : windows) {
        if (!window || !window->isDocumentEdited())
            continue;
        switch (window->askToClose()) {
        case ZVDocumentWindow::CloseChoice::Cancel: return false;
        case ZVDocumentWindow::CloseChoice::DontSave: discarded.push_back(window); break;
        case ZVDocumentWindow::CloseChoice::Close: break;
        }
    }
    for (const auto& window : discarded)
        if (window)
            window->discardChanges();
    return true;
}

bool ZVDocumentController::terminate() {
    if (!reviewUnsavedDocuments())
        return false;
    const std::vector<QPointer<ZVDocumentWindow>> windows = documents_;
    for (const auto& window : windows)
        if (window)
            window->closeWithoutAsking();
    return true;
}

// ---- Autosave and recovery ----

QString ZVDocumentController::recoveryFolder() const {
    if (!recoveryFolder_.isEmpty())
        return recoveryFolder_;
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share/kelvane");
    return base + QStringLiteral("/Recovery");
}

QString ZVDocumentController::newRecoveryPath() const {
    const QString folder = recoveryFolder();
    return folder + QLatin1Char('/') + ZVRecoveryOwners::newCopyName(folder);
}

namespace {

// Beside each copy, the path of its document's file (empty for an untitled one): a file of its
// own rather than an entry in the preferences, which another running Kelvane would write over.
QString originRecordOf(const QString& recoveryPath) { return recoveryPath + QStringLiteral(".origin"); }

} // namespace

void ZVDocumentController::noteRecoveryCopy(const QString& recoveryPath, const QString& originalPath) {
    QSaveFile record(originRecordOf(recoveryPath));
    if (record.open(QIODevice::WriteOnly)) {
        record.write(originalPath.toUtf8());
        record.commit();
    }
}

QString ZVDocumentController::originalPathOfRecoveryCopy(const QString& recoveryPath) const {
    QFile record(originRecordOf(recoveryPath));
    if (record.open(QIODevice::ReadOnly))
        return QString::fromUtf8(record.read(64 * 1024));
    // Copies written before their record was kept beside them are listed in the preferences.
    const ns::Dictionary index = ns::UserDefaults::standardUserDefaults()->dictionaryForKey(kRecoveryIndexKey);
    auto it = index.find(QFileInfo(recoveryPath).fileName());
    return it != index.end() ? it->second.toString() : QString();
}

void ZVDocumentController::forgetRecoveryCopy(const QString& recoveryPath) {
    QFile::remove(originRecordOf(recoveryPath));
    std::shared_ptr<ns::UserDefaults> defaults = ns::UserDefaults::standardUserDefaults();
    ns::Dictionary index = defaults->dictionaryForKey(kRecoveryIndexKey);
    if (index.erase(QFileInfo(recoveryPath).fileName()))
        defaults->setObject(ns::Value(index), kRecoveryIndexKey);
}

int ZVDocumentController::removeLeftoverSaveFiles() const {
    int removed = 0;
    for (const QString& path : recentDocumentURLs())
        removed += ZVDocumentSaveFile::removeLeftovers(path);
    removed += ZVDocumentSaveFile::removeLeftoversInFolder(recoveryFolder());
    // Records whose copy is gone (a take-over stopped between the two) of ended programs.
    const QDir folder(recoveryFolder());
    for (const QString& record : folder.entryList({QStringLiteral("*.zv.origin")}, QDir::Files)) {
        const QString copy = record.chopped(int(qstrlen(".origin")));
        if (!folder.exists(copy) && ZVRecoveryOwners::isLeftByEndedProgram(folder.path(), copy))
            QFile::remove(folder.filePath(record));
    }
    ZVRecoveryOwners::removeEndedOwners(recoveryFolder());
    return removed;
}

QStringList ZVDocumentController::leftoverRecoveryCopies() const {
    QStringList copies;
    const QDir folder(recoveryFolder());
    for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.zv")}, QDir::Files, QDir::Time)) {
        // A running Kelvane's copies are its unsaved work, not leftovers.
        bool ours = !ZVRecoveryOwners::isLeftByEndedProgram(folder.path(), info.fileName());
        for (const auto& window : documents_)
            if (window && canonical(window->recoveryPath()) == info.canonicalFilePath())
                ours = true;
        if (!ours)
            copies << info.absoluteFilePath();
    }
    return copies;
}

std::vector<ZVDocumentWindow*> ZVDocumentController::offerRecovery(QWidget* parentWidget) {
    // The prompt and each read let events run: any window may close meanwhile, the ones
    // reopened here too.
    const QPointer<QWidget> parent = parentWidget;
    std::vector<QPointer<ZVDocumentWindow>> reopened;
    std::vector<ZVDocumentWindow*> opened;
    const QStringList copies = leftoverRecoveryCopies();
    if (copies.isEmpty())
        return opened;
    QStringList originals;
    QStringList names;
    for (const QString& copy : copies) {
        originals << originalPathOfRecoveryCopy(copy);
        names << (originals.back().isEmpty() ? QObject::tr("an untitled document") : QFileInfo(originals.back()).fileName());
    }
    ui::AlertOptions alert;
    alert.style = ui::AlertOptions::Style::Informational;
    alert.messageText = QObject::tr("Kelvane ended while documents had unsaved changes.");
    alert.informativeText = QObject::tr("Recovered changes were found for %1. Reopen them?").arg(names.join(QStringLiteral(", ")));
    alert.buttons = {QObject::tr("Reopen"), QObject::tr("Discard")};
    const bool reopen = ui::alerts().runModal(alert, parent) == 0;
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const QString& copy = copies[i];
        const QString& original = originals[i];
        if (!reopen) {
            QFile::remove(copy);
            forgetRecoveryCopy(copy);
            continue;
        }
        // Ours before it is read: from here a crash leaves it to the next start, as it was.
        const QString taken = takeOverRecoveryCopy(copy, original);
        if (taken.isEmpty())
            continue;
        // The copy is read like any document (the same checks), then bound to its original
        // file (or untitled) and marked changed: nothing is written until the user saves.
        auto document = std::make_unique<ZVDocument>();
        ns::Error error;
        if (!readDocument(*document, taken, ZVDocument::kNativeType, parent, &error)) {
            QFile::remove(taken);
            forgetRecoveryCopy(taken);
            continue;
        }
        document->setFileURL(original.isEmpty() || documentForPath(original) ? QString() : original);
        ZVDocumentWindow* window = showNewWindow(std::move(document));
        window->adoptRecoveryCopy(taken);
        window->noteEdit();
        reopened.push_back(window);
    }
    ZVRecoveryOwners::removeEndedOwners(recoveryFolder());
    for (const auto& window : reopened)
        if (window && !window->isClosed())
            opened.push_back(window);
    return opened;
}

QString ZVDocumentController::takeOverRecoveryCopy(const QString& copy, const QString& originalPath) {
    const QString taken = newRecoveryPath();
    // The record first: a copy is never without the place of its document, whenever a crash
    // comes (a record left without its copy is removed at a later start).
    noteRecoveryCopy(taken, originalPath);
    if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(taken).constData()) != 0) {
        QFile::remove(originRecordOf(taken));
        return {};
    }
    forgetRecoveryCopy(copy);
    return taken;
}

void ZVDocumentController::removeUnheldRecoveryCopies() {
    const QDir folder(recoveryFolder());
    const QString self = ZVRecoveryOwners::currentOwner();
    for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.zv")}, QDir::Files)) {
        if (ZVRecoveryOwners::ownerOfCopy(info.fileName()) != self)
            continue;
        bool held = false;
        for (const auto& window : documents_)
            held = held || (window && !window->recoveryPath().isEmpty() &&
                            QFileInfo(window->recoveryPath()).absoluteFilePath() == info.absoluteFilePath());
        if (held)
            continue;
        QFile::remove(info.absoluteFilePath());
        forgetRecoveryCopy(info.absoluteFilePath());
    }
    ZVRecoveryOwners::endOwnership(folder.path());
}

void ZVDocumentController::scheduleAutosave(ZVDocumentWindow* window) {
    if (!window || !PMGlobalHelper::sharedInstance().canAutosave())
        return;
    ns::RunLoop& loop = PMGlobalHelper::sharedInstance().runLoop();
    loop.cancelPreviousPerformRequests(window, kAutosaveSelector, ns::Value());
    QPointer<ZVDocumentWindow> target(window);
    loop.perform(window, kAutosaveSelector, ns::Value(), kAutosaveDelay, [target] {
        if (target)
            target->autosaveInBackground();
    });
}

// ---- Busy state ----

void ZVDocumentController::beginBusy(QWidget* window, const QString& title, const QString& label,
                                     std::function<void()> onCancel) {
    if (isBusy())
        return;
    busyTitle_ = title;
    busyLabel_ = label;
    busyCancel_ = std::move(onCancel);
    showBusyWindow(window);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    emit busyChanged(true, title);
}

void ZVDocumentController::showBusyWindow(QWidget* window) {
    // Over a window that is on the screen: one closed already is deleted soon.
    if (window && !window->isVisible())
        window = nullptr;
    auto* progress = new QProgressDialog(busyLabel_.isEmpty() ? busyTitle_ : busyLabel_, QString(), 0, 0, window);
    progress->setObjectName(QStringLiteral("busyProgress"));
    progress->setWindowTitle(busyTitle_);
    if (busyCancel_) {
        // The windows stay blocked while the busy state takes its own input.
        progress->setCancelButtonText(tr("Cancel"));
        progress->setWindowModality(Qt::ApplicationModal);
        connect(progress, &QProgressDialog::canceled, progress, [this] {
            if (busyCancel_)
                busyCancel_();
        });
    } else {
        progress->setWindowModality(Qt::WindowModal);
    }
    ui::attachAsSheet(progress, window);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->show();
    busyWindow_ = progress;
    // The window under it may go while the task goes on (it closed before the busy state
    // showed, and its deferred delete ran in one of the task's steps): the busy state, and
    // its Cancel, show again over no window.
    connect(progress, &QObject::destroyed, this, [this] {
        if (!isBusy())
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isBusy() && busyWindow_.isNull())
                    showBusyWindow(nullptr);
            },
            Qt::QueuedConnection);
    });
}

void ZVDocumentController::endBusy() {
    if (!isBusy())
        return;
    const QString title = busyTitle_;
    busyTitle_.clear();
    busyLabel_.clear();
    busyCancel_ = nullptr;
    delete busyWindow_.data();
    QApplication::restoreOverrideCursor();
    emit busyChanged(false, title);
}

ZVDocumentController::BusyTask::BusyTask(QWidget* window, QString title, Drawing drawing)
    : window_(window), title_(std::move(title)), started_(std::chrono::steady_clock::now()), drawing_(drawing) {}

ZVDocumentController::BusyTask::~BusyTask() {
    if (busy_)
        sharedController().endBusy();
}

void ZVDocumentController::BusyTask::step() {
    ZVDocumentController& controller = sharedController();
    if (!busy_) {
        // Another task's busy state (a read inside a save's step) stays the one shown.
        if (controller.isBusy())
            return;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count() >= controller.busyDelay()) {
            if (cancellable_)
                controller.beginBusy(window_, title_, label_, [this] { cancelled_ = true; });
            else
                controller.beginBusy(window_, title_);
            busy_ = true;
        } else if (drawing_ == Drawing::OnceBusy) {
            return;
        }
    }
    ns::RunLoop::ModeScope modal(PMGlobalHelper::sharedInstance().runLoop(), ns::ModalPanelRunLoopMode);
    // A cancellable busy state is application-modal: the input it lets through reaches only it.
    QCoreApplication::processEvents(busy_ && cancellable_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}
