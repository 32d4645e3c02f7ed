#include "document/ZVDocumentSnapshot.h"

#include "codegen/ZVCodeGenerator.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentCanvasInterface.h"
#include "document/ZVDocumentFileStamp.h"
#include "foundation/KeyedArchiveHelpers.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/KeyedArchiver.h"

#include <new>

ZVDocumentSnapshot::ZVDocumentSnapshot(ZVDocument& document) : document_(document) {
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
        paths_->beginRootList();
    } catch (const std::bad_alloc&) {
        state_ = State::Failed;
        error_ = ZVDocument::documentError(ZVDocument::kErrorCannotSave, QStringLiteral("There is not enough memory to save it."));
    }
}

ZVDocumentSnapshot::~ZVDocumentSnapshot() = default;

ZVDocumentSnapshot::State ZVDocumentSnapshot::step(Clock::time_point deadline) {
    if (state_ != State::Reading)
        return state_;
    try {
        if (nextRoot_ < roots_.size()) {
            do
                paths_->encodeRootListElement(roots_[nextRoot_++]);
            while (nextRoot_ < roots_.size() && Clock::now() < deadline);
            return state_;
        }
        // The settings, refreshed from the window, and the small entries.
        std::shared_ptr<ZVDocumentCanvasInterface> view = document_.canvas();
        ns::Error archiveError;
        const bool pathsEncoded = paths_->finishEncodingRootList(&archiveError);
        roots_.clear();
        if (view && pathsEncoded) {
            frame_ = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(view->frame()), &archiveError);
            options_ = archivedData(ns::Value(document_.resaveDocumentSettings()), &archiveError);
            codeOptions_ = archivedData(ns::Value(document_.resaveCodeGeneratorSettings()), &archiveError);
            scale_ = view->scale();
            std::shared_ptr<ZVCodeGenerator> generator = view->sceneCodeGenerator();
            exportName_ = generator ? generator->generatedClassName() : document_.exportClassName();
            exportPath_ = document_.exportPath();
        }
        if (!view || !pathsEncoded || frame_.isEmpty() || options_.isEmpty() || codeOptions_.isEmpty()) {
            state_ = State::Failed;
            error_ = ZVDocument::documentError(ZVDocument::kErrorCannotSave, archiveError.description);
            paths_.reset();
            return state_;
        }
        state_ = State::Read;
    } catch (const std::bad_alloc&) {
        state_ = State::Failed;
        error_ = ZVDocument::documentError(ZVDocument::kErrorCannotSave, QStringLiteral("There is not enough memory to save it."));
        roots_.clear();
        paths_.reset();
    }
    return state_;
}

bool ZVDocumentSnapshot::writeTo(const QString& path, QString* why, QByteArray* hash) {
    if (state_ != State::Read || !paths_) {
        *why = QStringLiteral("The document was not read whole.");
        return false;
    }
    try {
        ZVDocument::FileEntries entries;
        entries.paths = paths_->writeBytes();
        paths_.reset();
        entries.frame = std::move(frame_);
        entries.options = std::move(options_);
        entries.codeOptions = std::move(codeOptions_);
        entries.scale = scale_;
        entries.exportName = exportName_;
        entries.exportPath = exportPath_;
        const std::vector<QByteArray> parts = ZVDocument::filePartsOfEntries(std::move(entries));
        if (parts.empty()) {
            *why = QStringLiteral("Its contents could not be written out.");
            return false;
        }
        if (!ZVDocument::writeFileParts(parts, path, why))
            return false;
        if (hash)
            *hash = ZVDocumentFileStamp::hashOf(parts);
        return true;
    } catch (const std::bad_alloc&) {
        *why = QStringLiteral("There is not enough memory to save it.");
        return false;
    }
}
