// Autosaving without holding up the window: the scene is read on the main thread a few layers
// at a time between events (ZVDocumentSnapshot), and the recovery copy is written on a thread
// of its own while the editor goes on.
#include "shell/ZVDocumentWindow.h"

#include "document/ZVDocument.h"
#include "document/ZVDocumentSnapshot.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/RunLoop.h"
#include "shell/ZVDocumentController.h"

#include <QDir>
#include <QFileInfo>

#include <thread>

namespace {

const QString kStepSelector = QStringLiteral("autosaveStep");

} // namespace

struct ZVDocumentWindow::BackgroundAutosave {
    std::unique_ptr<ZVDocumentSnapshot> snapshot;
    std::uint64_t changeSerial = 0; // the window's when the reading began
    std::uint64_t number = 0;
    // Once the scene is read: the thread that writes it, and what it answered.
    std::thread writer;
    QString path;
    QString documentFile;
    bool written = false;
    QString why;
};

bool ZVDocumentWindow::isAutosaving() const { return backgroundAutosave_ != nullptr; }

void ZVDocumentWindow::autosaveInBackground() {
    if (!PMGlobalHelper::sharedInstance().canAutosave() || !isDocumentEdited())
        return;
    if (backgroundAutosave_) {
        // Asked again while one is under way: the next follows it.
        autosaveAgain_ = true;
        return;
    }
    auto autosave = std::make_unique<BackgroundAutosave>();
    autosave->snapshot = std::make_unique<ZVDocumentSnapshot>(document());
    autosave->changeSerial = changeSerial_;
    autosave->number = ++autosaveNumber_;
    backgroundAutosave_ = std::move(autosave);
    autosaveStep();
}

void ZVDocumentWindow::autosaveStep() {
    BackgroundAutosave* autosave = backgroundAutosave_.get();
    if (!autosave || autosave->writer.joinable())
        return;
    if (autosave->changeSerial != changeSerial_) {
        // Edited while the scene was read: what was read is dropped; the edit has scheduled
        // the next autosave.
        backgroundAutosave_.reset();
        return;
    }
    const ZVDocumentSnapshot::State state = autosave->snapshot->step(ZVDocumentSnapshot::Clock::now() + ZVDocumentSnapshot::kStepTime);
    if (state == ZVDocumentSnapshot::State::Failed) {
        backgroundAutosave_.reset();
        return;
    }
    if (state == ZVDocumentSnapshot::State::Reading) {
        QPointer<ZVDocumentWindow> self(this);
        PMGlobalHelper::sharedInstance().runLoop().perform(this, kStepSelector, ns::Value(), 0, [self] {
            if (self)
                self->autosaveStep();
        });
        return;
    }
    // Read: written on a thread of its own, which hands back to the window when done.
    if (recoveryPath_.isEmpty())
        recoveryPath_ = ZVDocumentController::sharedController().newRecoveryPath();
    QDir().mkpath(QFileInfo(recoveryPath_).absolutePath());
    autosave->path = recoveryPath_;
    autosave->documentFile = document().fileURL();
    // The window waits for this thread before it goes (finishAutosave), so `this` outlives it.
    autosave->writer = std::thread([this, autosave] {
        autosave->written = autosave->snapshot->writeTo(autosave->path, &autosave->why);
        autosave->snapshot.reset();
        const std::uint64_t number = autosave->number;
        QMetaObject::invokeMethod(this, [this, number] { autosaveWritten(number); }, Qt::QueuedConnection);
    });
}

void ZVDocumentWindow::autosaveWritten(std::uint64_t number) {
    if (!backgroundAutosave_ || backgroundAutosave_->number != number || !backgroundAutosave_->writer.joinable())
        return;
    std::unique_ptr<BackgroundAutosave> autosave = std::move(backgroundAutosave_);
    autosave->writer.join();
    if (autosave->written)
        ZVDocumentController::sharedController().noteRecoveryCopy(autosave->path, autosave->documentFile);
    if (autosaveAgain_) {
        autosaveAgain_ = false;
        autosaveInBackground();
    }
}

void ZVDocumentWindow::finishAutosave() {
    autosaveAgain_ = false;
    if (!backgroundAutosave_)
        return;
    if (backgroundAutosave_->writer.joinable()) {
        autosaveWritten(backgroundAutosave_->number);
        return;
    }
    PMGlobalHelper::sharedInstance().runLoop().cancelPreviousPerformRequests(this, kStepSelector, ns::Value());
    backgroundAutosave_.reset();
}
