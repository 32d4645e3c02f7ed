/*
 * Reads a document's saveable state from the live scene in short slices, then turns it into a
 * file. The constructor checks the canvas and the tree, copies the root list and opens the layer
 * archive; repeated calls of step go through layers, settings and animations; writeTo uses up the
 * result. state_ joins the halves: step works while it is Reading, writeTo once it is Read.
 */
#include "document/ZVDocumentSnapshot.h"

#include "codegen/ZVCodeGenerator.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentCanvasInterface.h"
#include "document/ZVDocumentFileStamp.h"
#include "document/ZVDocumentOptions.h"
#include "foundation/KeyedArchiveHelpers.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/KeyedArchiver.h"

#include <new>

ZVDocumentSnapshot::ZVDocumentSnapshot(ZVDocument& document) : document_(document) {
    // Running out of memory here does not reach the caller as an exception: the object exists but
    // is Failed, so look at state() or the answer of step.
    try {
        std::shared_ptr<ZVDocumentCanvasInterface> view = document.canvas();
        if (!view) {
            state_ = State::Failed;
            error_ = ZVDocument::documentError(ZVDocument::kErrorCannotSave);
            return;
        }
        if (const QString tooDeep = ZVDocument::treeTooDeepToSave(view->rootPathContainers()); !tooDeep.isEmpty()) {
            state_ = State::Failed;
            error_ = ZVDocument::documentError(ZVDocument::kErrorCannotSave, tooDeep);
            return;
        }
        roots_.reserve(view->rootPathContainers().size());
        for (const auto& root : view->rootPathContainers())
            roots_.emplace_back(root);
        paths_ = std::make_unique<ns::KeyedArchiver>();
        // Room for what the layers took last time, made now: growing the archive's tables
        // in a later step would copy all of them there at once.
        const ns::KeyedArchiver::Room last = document.lastPathsRoom();
        // An eighth more than last time, as the scene may have grown: 8000 bytes and 80 objects
        // become 9000 and 90.
        paths_->reserve({last.bytes + last.bytes / 8, last.objects + last.objects / 8});
        paths_->beginRootList();
    } catch (const std::bad_alloc&) {
        state_ = State::Failed;
        error_ = ZVDocument::documentError(ZVDocument::kErrorCannotSave, QStringLiteral("There is not enough memory to save it."));
    }
}

ZVDocumentSnapshot::~ZVDocumentSnapshot() = default;

// Each call resumes from phase_, nextRoot_ and nextAnimation_. With three roots, two animations
// and a deadline already past, calls one to three encode a root each (the third also closes the
// list), the fourth takes the settings, and the fifth and sixth an animation each, the sixth
// ending in Read.
ZVDocumentSnapshot::State ZVDocumentSnapshot::step(Clock::time_point deadline) {
    if (state_ != State::Reading)
        return state_;
    // Lets go of the layers and both archives, so a failed snapshot keeps nothing half built;
    // later calls stop at the check above.
    auto fail = [this](const QString& reason) {
        state_ = State::Failed;
        error_ = ZVDocument::documentError(ZVDocument::kErrorCannotSave, reason);
        roots_.clear();
        paths_.reset();
        options_.reset();
        return state_;
    };
    try {
        ns::Error archiveError;
        // At least one root layer or animation per call, then as many as the time allows.
        bool first = true;
        auto more = [&] {
            const bool go = first || Clock::now() < deadline;
            first = false;
            return go;
        };
        while (phase_ == Phase::Layers) {
            if (nextRoot_ < roots_.size()) {
                if (!more())
                    return state_;
                paths_->encodeRootListElement(roots_[nextRoot_++]);
                continue;
            }
            roots_.clear();
            if (!paths_->finishEncodingRootList(&archiveError))
                return fail(archiveError.description);
            // Kept in the document because this snapshot is used once: the next one's constructor
            // reserves by it.
            document_.setLastPathsRoom(paths_->room());
            // The settings at the next call.
            phase_ = Phase::Settings;
            return state_;
        }
        if (phase_ == Phase::Settings) {
            // The settings count as this call's one guaranteed item, so past the deadline no
            // animation is added to them.
            first = false;
            // The settings, refreshed from the window; their animations follow a few at a time.
            options_ = std::make_unique<ns::KeyedArchiver>();
            animationCount_ =
                options_->beginRootWithDeferredList(document_.resaveDocumentSettings(), ZVDocumentOptions::animationsKey());
            phase_ = Phase::Animations;
        }
        while (nextAnimation_ < animationCount_) {
            if (!more())
                return state_;
            options_->encodeDeferredListElement(nextAnimation_++);
        }
        // Reached once every animation is encoded; with none, that is the same call that took the
        // settings.
        if (!options_->finishEncodingDeferredList(&archiveError))
            return fail(archiveError.description);
        // The small entries.
        std::shared_ptr<ZVDocumentCanvasInterface> view = document_.canvas();
        // The canvas is asked for again, as it may have gone since the constructor ran.
        if (!view)
            return fail(QString());
        frame_ = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(view->frame()), &archiveError);
        codeOptions_ = archivedData(ns::Value(document_.resaveCodeGeneratorSettings()), &archiveError);
        scale_ = view->scale();
        std::shared_ptr<ZVCodeGenerator> generator = view->sceneCodeGenerator();
        exportName_ = generator ? generator->generatedClassName() : document_.exportClassName();
        exportPath_ = document_.exportPath();
        // An empty archive counts as a failure; both calls above report into the same
        // archiveError.
        if (frame_.isEmpty() || codeOptions_.isEmpty())
            return fail(archiveError.description);
        // Set last, so writeTo never accepts entries that are only partly read.
        state_ = State::Read;
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("There is not enough memory to save it."));
    }
    return state_;
}

// Works from the snapshot's own members and static functions of ZVDocument, leaving document_
// alone, which is what lets it run off the main thread. A second call is refused because the first
// resets the archives, though state_ stays Read.
bool ZVDocumentSnapshot::writeTo(const QString& path, QString* why, QByteArray* hash) {
    if (state_ != State::Read || !paths_ || !options_) {
        *why = QStringLiteral("The document was not read whole.");
        return false;
    }
    try {
        ZVDocument::FileEntries entries;
        entries.paths = paths_->writeBytes();
        // Freed as soon as its bytes exist, so that this archive is not still in memory while the
        // settings are written out.
        paths_.reset();
        entries.options = options_->writeBytes();
        options_.reset();
        entries.frame = std::move(frame_);
        entries.codeOptions = std::move(codeOptions_);
        entries.scale = scale_;
        entries.exportName = exportName_;
        entries.exportPath = exportPath_;
        // Emptied so that a reason given by filePartsOfEntries can be told from none, which gets
        // the general text below.
        why->clear();
        const std::vector<QByteArray> parts = ZVDocument::filePartsOfEntries(std::move(entries), why);
        if (parts.empty()) {
            if (why->isEmpty())
                *why = QStringLiteral("Its contents could not be written out.");
            return false;
        }
        if (!ZVDocument::writeFileParts(parts, path, why))
            return false;
        // Made from the very parts just written, and only after success; on failure *hash is left
        // as it was.
        if (hash)
            *hash = ZVDocumentFileStamp::hashOf(parts);
        return true;
    } catch (const std::bad_alloc&) {
        *why = QStringLiteral("There is not enough memory to save it.");
        return false;
    }
}
