#include "document/ZVDocument.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVLayerTimelines.h"
#include "codegen/ZVCodeGenerator.h"
#include "codegen/ZVCodeGeneratorOptions.h"
#include "document/ZVDocumentOptions.h"
#include "document/ZVDocumentReadRepairs.h"
#include "document/ZVDocumentSaveFile.h"
#include "document/ZVDocumentSnapshot.h"
#include "foundation/KeyedArchiveHelpers.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVLiveValues.h"
#include "layers/ZVPathGroup.h"
#include "platform/cg/RegularFile.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/DecodeBudget.h"
#include "platform/ns/DecodeRepairs.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/ReleaseAside.h"
#include "platform/ns/PropertyListOpenStep.h"
#include "platform/ns/UndoManager.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

static_assert(ZVDocument::kMaxFileBytes == qint64(ns::PropertyList::kMaxWriteBytes),
              "every document the application writes is read again");

namespace {

namespace fileKey {
const QString version = QStringLiteral("documentVersion");
const QString paths = QStringLiteral("paths");
const QString frame = QStringLiteral("frame");
const QString scale = QStringLiteral("ZVDocumentScaleKey");
const QString exportName = QStringLiteral("ZVDocumentExportNameKey");
const QString exportPath = QStringLiteral("ZVDocumentExportPathKey");
const QString options = QStringLiteral("options");
const QString codeOptions = QStringLiteral("codeOptions");
} // namespace fileKey

std::function<void()>& beforeCommitHook() {
    static std::function<void()> hook;
    return hook;
}

// The scale the canvas takes from the options when the window is composed.
double canvasScale(const ZVDocumentOptions& options) {
    return (options.scale() > 0 && options.scale() < 10) ? options.scale() : 1;
}

const ns::Value* entry(const ns::Dictionary& root, const QString& name) {
    auto it = root.find(name);
    return it == root.end() ? nullptr : &it->second;
}

// Whether `data` begin as a property list does: the binary or XML form, or in the text form a
// dictionary or an array (after blanks and a UTF-8 mark).
bool looksLikePropertyList(const QByteArray& data) {
    if (data.startsWith("bplist") || ns::looksLikeXmlPropertyList(data))
        return true;
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\n' || data[i] == '\r'))
        ++i;
    return i < data.size() && (data[i] == '{' || data[i] == '(');
}

// Undo registration off for the life of the scope (a counted switch, so scopes nest).
class UndoOff {
public:
    explicit UndoOff(std::shared_ptr<ns::UndoManager> undo) : undo_(std::move(undo)) {
        if (undo_)
            undo_->disableUndoRegistration();
    }
    ~UndoOff() {
        if (undo_)
            undo_->enableUndoRegistration();
    }
    UndoOff(const UndoOff&) = delete;
    UndoOff& operator=(const UndoOff&) = delete;

private:
    std::shared_ptr<ns::UndoManager> undo_;
};

// The root layers of a "paths" archive: an array of scene layers and nothing else.
std::optional<std::vector<std::shared_ptr<PMPathGroup>>> rootsFromArchive(const QByteArray& data, QString* why) {
    ns::Error error;
    const ns::Value root = ns::KeyedUnarchiver::unarchivedValueWithData(data, &error);
    if (root.kind() != ns::ValueKind::Array) {
        *why = error.isSet() ? QStringLiteral("Its layers could not be read: %1").arg(error.description)
                             : QStringLiteral("Its layers are not stored as a list.");
        return std::nullopt;
    }
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    roots.reserve(root.toArray().size());
    for (const ns::Value& v : root.toArray()) {
        auto layer = std::dynamic_pointer_cast<ZVPathGroup>(v.toObject());
        if (!layer) {
            *why = QStringLiteral("Its list of layers holds something that is not a layer.");
            return std::nullopt;
        }
        roots.push_back(layer);
    }
    return roots;
}

// Why a layer tree of `depth` levels is not opened, for the sentence that names the file's layers.
QString nestedTooDeep(int depth) {
    return QStringLiteral("nested %1 levels deep; documents may nest layers up to %2 levels")
        .arg(depth)
        .arg(PMPathGroup::kMaxTreeDepth);
}

// Whether a layer of the tree still carries the timelines of a version-2 file.
bool holdsVersion2Timelines(const std::vector<std::shared_ptr<PMPathGroup>>& roots) {
    std::vector<const PMPathGroup*> work;
    for (const auto& root : roots)
        work.push_back(root.get());
    while (!work.empty()) {
        const PMPathGroup* g = work.back();
        work.pop_back();
        if (auto layer = dynamic_cast<const ZVPathGroup*>(g); layer && !layer->oldKeypathTimelines().empty())
            return true;
        for (const auto& child : g->children())
            work.push_back(child.get());
    }
    return false;
}

template <class T>
std::shared_ptr<T> objectFromArchive(const QByteArray& data, const QString& what, QString* why) {
    ns::Error error;
    auto object = std::dynamic_pointer_cast<T>(ns::KeyedUnarchiver::unarchiveObjectWithData(data, &error));
    if (!object)
        *why = error.isSet() ? QStringLiteral("Its %1 could not be read: %2").arg(what, error.description)
                             : QStringLiteral("Its %1 are not stored as such.").arg(what);
    return object;
}

} // namespace

// Every layer a document writes carries its group timeline, whether or not an animation list
// was ever made in this process.
ZVDocument::ZVDocument() { ZVLayerTimelines::installGroupTimelineMaker(); }
ZVDocument::~ZVDocument() = default;

ns::Error ZVDocument::documentError(int code, const QString& reason) {
    // The strings table names this application and what happened; a code it does not list
    // (or a table that cannot be read: the error of a reading stopped because memory ran out
    // is made with little memory left) has the general text.
    static const QString fallback =
        QStringLiteral("Zozaro could not complete the operation because an unknown error occurred.");
    QString text = fallback;
    try {
        text = ns::Bundle::mainBundle().localizedString(QStringLiteral("description%1").arg(code), fallback,
                                                        QStringLiteral("SKTError"));
    } catch (const std::bad_alloc&) {
    }
    ns::Error error{kErrorDomain, code, text};
    error.failureReason = reason.isEmpty() ? failureReason(code) : reason;
    return error;
}

QString ZVDocument::failureReason(int code) {
    static const char* const builtIn[] = {
        "An unknown error occurred.",
        "An unknown error occurred.",
        "It was saved by a newer version of Kelvane; this version would lose what the newer one stored.",
        "Its contents could not be written out.",
        "Only Kelvane documents (.zv), Tremmel documents (.trml) and SVG drawings (.svg) can be opened.",
    };
    const QString fallback = QString::fromUtf8(code >= 1 && code <= 4 ? builtIn[code] : builtIn[0]);
    try {
        return ns::Bundle::mainBundle().localizedString(QStringLiteral("failureReason%1").arg(code), fallback,
                                                        QStringLiteral("SKTError"));
    } catch (const std::bad_alloc&) {
        return fallback;
    }
}

QStringList ZVDocument::repairDescriptions() const {
    QStringList lines;
    for (const ns::DecodeRepairs::Entry& r : repairs_)
        lines.append(r.count > 1 ? QStringLiteral("%1 (%2 times)").arg(r.what).arg(r.count) : r.what);
    return lines;
}

std::shared_ptr<ZVDocumentOptions> ZVDocument::documentOptions() {
    if (!documentOptions_)
        documentOptions_ = ZVDocumentOptions::make();
    return documentOptions_;
}

std::shared_ptr<ZVCodeGeneratorOptions> ZVDocument::codeGeneratorOptions() {
    if (!codeGeneratorOptions_)
        codeGeneratorOptions_ = std::make_shared<ZVCodeGeneratorOptions>();
    return codeGeneratorOptions_;
}

// ---- Writing ----

std::shared_ptr<ZVDocumentOptions> ZVDocument::resaveDocumentSettings() {
    std::shared_ptr<ZVDocumentOptions> options = documentOptions();
    if (std::shared_ptr<ZVDocumentCanvasInterface> view = canvas()) {
        const double scale = view->scale();
        options->setScale(scale);
        options->setCanvasColor(view->canvasColor());
        options->setGridBlockWidth(std::int64_t(view->gridBlockWidth()));
        options->setSelectedIndexPaths(view->selectedIndexPathValues());
        options->setExportFrame(view->documentExportFrame());
        const cg::Rect frame = view->frame();
        if (scale > 0)
            options->setCanvasFrame({0, 0, frame.size.width / scale, frame.size.height / scale});
    }
    if (animationList_) {
        ns::Array animations;
        for (const auto& a : animationList_->animations())
            animations.push_back(ns::Value(a));
        options->setAnimations(animations);
        options->setSelectedAnimationIndex(std::int64_t(animationList_->selectedAnimationIndex().value_or(0)));
        options->setSelectedAnimationSpeedStr(animationList_->selectedAnimationSpeedStr());
        options->setReplayAnimationAutomatically(animationList_->replayAnimationAutomatically());
    }
    return options;
}

std::shared_ptr<ZVCodeGeneratorOptions> ZVDocument::resaveCodeGeneratorSettings() {
    std::shared_ptr<ZVCodeGeneratorOptions> options = codeGeneratorOptions();
    if (std::shared_ptr<ZVDocumentCanvasInterface> view = canvas())
        if (std::shared_ptr<ZVCodeGenerator> generator = view->sceneCodeGenerator())
            options->setupWithCodeGenerator(*generator);
    return options;
}

std::optional<QByteArray> ZVDocument::dataOfType(const QString& type, ns::Error* error) {
    std::optional<std::vector<QByteArray>> parts = filePartsOfType(type, error);
    if (!parts)
        return std::nullopt;
    QByteArray bytes;
    for (const QByteArray& part : *parts)
        bytes.append(part);
    return bytes;
}

QString ZVDocument::treeTooDeepToSave(const std::vector<std::shared_ptr<PMPathGroup>>& roots) {
    // A deeper tree would be written and then refused when opened.
    if (PMPathGroup::treeDepth(roots) > PMPathGroup::kMaxTreeDepth)
        return QStringLiteral("Its layers are nested more than %1 levels deep, so it could not be opened again.")
            .arg(PMPathGroup::kMaxTreeDepth);
    return {};
}

QString ZVDocument::unopenableReason(const QByteArray& pathsArchive) {
    // Decoding charges what it builds against a budget that follows the archive's size and the
    // computer's memory; an archive it would refuse is not written, so that the file on disk
    // stays one that opens.
    const std::uint64_t cost = ns::KeyedUnarchiver::estimatedCost(pathsArchive);
    const ns::DecodeBudget budget(std::uint64_t(pathsArchive.size()));
    if (cost <= budget.limit())
        return {};
    return QStringLiteral("Its layers would take about %1 of memory to open again, more than a document may take on "
                          "this computer (%2). Remove some layers, or save it on a computer with more memory.")
        .arg(cg::byteCountText(qint64(std::min<std::uint64_t>(cost, std::uint64_t(1) << 62))),
             cg::byteCountText(qint64(budget.limit())));
}

std::vector<QByteArray> ZVDocument::filePartsOfEntries(FileEntries entries, QString* why) {
    if (const QString reason = unopenableReason(entries.paths); !reason.isEmpty()) {
        if (why)
            *why = reason;
        return {};
    }
    ns::Dictionary file;
    file[fileKey::version] = ns::Value(static_cast<long long>(kDocumentVersion));
    file[fileKey::paths] = ns::Value(std::move(entries.paths));
    file[fileKey::frame] = ns::Value(std::move(entries.frame));
    file[fileKey::scale] = ns::Value(entries.scale);
    file[fileKey::exportName] = ns::Value(entries.exportName);
    if (!entries.exportPath.isEmpty())
        file[fileKey::exportPath] = ns::Value(entries.exportPath);
    file[fileKey::options] = ns::Value(std::move(entries.options));
    file[fileKey::codeOptions] = ns::Value(std::move(entries.codeOptions));
    ns::Error plistError;
    return ns::PropertyList::writeBinaryParts(ns::Value(std::move(file)), &plistError);
}

std::optional<std::vector<QByteArray>> ZVDocument::filePartsOfType(const QString&, ns::Error* error) {
    std::shared_ptr<ZVDocumentCanvasInterface> view = canvas();
    if (!view) {
        if (error)
            *error = documentError(kErrorCannotSave);
        return std::nullopt;
    }
    if (const QString tooDeep = treeTooDeepToSave(view->rootPathContainers()); !tooDeep.isEmpty()) {
        if (error)
            *error = documentError(kErrorCannotSave, tooDeep);
        return std::nullopt;
    }
    try {
        ns::Array roots;
        roots.reserve(view->rootPathContainers().size());
        for (const auto& root : view->rootPathContainers())
            roots.emplace_back(root);
        ns::Error archiveError;
        FileEntries entries;
        {
            ns::KeyedArchiver archiver;
            archiver.reserve({lastPathsRoom_.bytes + lastPathsRoom_.bytes / 8, lastPathsRoom_.objects + lastPathsRoom_.objects / 8});
            entries.paths = archiver.finish(ns::Value(std::move(roots)), &archiveError);
        }
        lastPathsRoom_ = ns::KeyedArchiver::roomOf(entries.paths);
        entries.frame = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(view->frame()), &archiveError);
        entries.options = archivedData(ns::Value(resaveDocumentSettings()), &archiveError);
        entries.codeOptions = archivedData(ns::Value(resaveCodeGeneratorSettings()), &archiveError);
        if (entries.paths.isEmpty() || entries.frame.isEmpty() || entries.options.isEmpty() ||
            entries.codeOptions.isEmpty()) {
            if (error) {
                *error = documentError(kErrorCannotSave, archiveError.description);
            }
            return std::nullopt;
        }
        entries.scale = view->scale();
        std::shared_ptr<ZVCodeGenerator> generator = view->sceneCodeGenerator();
        entries.exportName = generator ? generator->generatedClassName() : exportClassName_;
        entries.exportPath = exportPath_;
        QString why;
        std::vector<QByteArray> parts = filePartsOfEntries(std::move(entries), &why);
        if (parts.empty()) {
            if (error)
                *error = why.isEmpty() ? documentError(kErrorCannotSave) : documentError(kErrorCannotSave, why);
            return std::nullopt;
        }
        return parts;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = documentError(kErrorCannotSave, QStringLiteral("There is not enough memory to save it."));
        return std::nullopt;
    }
}

void ZVDocument::setBeforeCommitHookForTesting(std::function<void()> hook) { beforeCommitHook() = std::move(hook); }

namespace {

// A reason as a sentence of its own: the system's words ("No space left on device") end
// without a full stop.
QString sentence(const QString& words) {
    const QString text = words.trimmed();
    return text.isEmpty() || text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

// Whatever stopped a save, a file that was there is as it was; one that was not is not
// spoken of.
QString saveFailureReason(const QString& why, const QString& path) {
    QString reason = sentence(why);
    if (QFileInfo(path).isFile())
        reason += (reason.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("The file on disk was left as it was.");
    return reason;
}

} // namespace

bool ZVDocument::writeToURL(const QString& path, const QString& type, ns::Error* error) {
    QByteArray hash;
    if (!writeBytesToURL(path, type, &hash, error))
        return false;
    fileURL_ = path;
    fileStamp_.take(path, hash);
    return true;
}

bool ZVDocument::writeCopyToURL(const QString& path, const QString& type, ns::Error* error) {
    return writeBytesToURL(path, type, nullptr, error);
}

bool ZVDocument::writeBytesToURL(const QString& path, const QString& type, QByteArray* hash, ns::Error* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = documentError(kErrorCannotSave, saveFailureReason(why, path));
        return false;
    };
    ns::Error partsError;
    std::optional<std::vector<QByteArray>> parts = filePartsOfType(type, &partsError);
    if (!parts)
        return fail(partsError.failureReason);
    // The stamp's hash is taken on a thread of its own while the bytes are written (both only
    // read the parts); where no thread can be had, after.
    QByteArray stamp;
    std::thread hasher;
    if (hash) {
        try {
            hasher = std::thread([&] { stamp = ZVDocumentFileStamp::hashOf(*parts); });
        } catch (const std::system_error&) {
        }
    }
    QString why;
    const bool written = writeFileParts(*parts, path, &why);
    if (hasher.joinable())
        hasher.join();
    else if (hash && written)
        stamp = ZVDocumentFileStamp::hashOf(*parts);
    if (!written)
        return fail(why);
    if (hash)
        *hash = std::move(stamp);
    return true;
}

bool ZVDocument::writeToURLInSteps(const QString& path, const std::function<void()>& between, ns::Error* error) {
    ZVDocumentSnapshot snapshot(*this);
    while (snapshot.step(ZVDocumentSnapshot::Clock::now() + ZVDocumentSnapshot::kStepTime) ==
           ZVDocumentSnapshot::State::Reading)
        between();
    if (snapshot.state() != ZVDocumentSnapshot::State::Read) {
        if (error)
            *error = snapshot.error();
        return false;
    }
    struct Writing {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool written = false;
        QString why;
        QByteArray hash;
    } writing;
    std::thread writer([&] {
        const bool written = snapshot.writeTo(path, &writing.why, &writing.hash);
        std::lock_guard<std::mutex> lock(writing.mutex);
        writing.written = written;
        writing.done = true;
        writing.finished.notify_one();
    });
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(writing.mutex);
            if (writing.finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return writing.done; }))
                break;
        }
        between();
    }
    writer.join();
    if (!writing.written) {
        if (error)
            *error = documentError(kErrorCannotSave, saveFailureReason(writing.why, path));
        return false;
    }
    fileURL_ = path;
    fileStamp_.take(path, writing.hash);
    return true;
}

bool ZVDocument::writeFileParts(const std::vector<QByteArray>& parts, const QString& path, QString* why) {
    // What earlier saves of this document left when they were stopped goes first.
    ZVDocumentSaveFile::removeLeftovers(path);
    ZVDocumentSaveFile file(path);
    if (!file.open(why))
        return false;
    for (const QByteArray& part : parts)
        if (!file.write(part, why))
            return false;
    if (beforeCommitHook())
        beforeCommitHook()();
    return file.commit(why);
}

ZVDocumentFileStamp::Check ZVDocument::checkFileOnDisk() const {
    if (fileURL_.isEmpty())
        return {};
    return fileStamp_.check(fileURL_);
}

void ZVDocument::followMovedFile(const QString& path) { fileURL_ = path; }

// ---- Reading ----

QString ZVDocument::fileReadingProblem(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("The file is a folder.");
    if (!info.exists())
        return QStringLiteral("The file no longer exists.");
    // A named pipe, a device or a socket is refused before it is opened: opening a pipe
    // would wait for a writer.
    if (const QString reason = cg::notRegularFileReason(path); !reason.isEmpty())
        return reason;
    QFile file;
    QString why;
    if (!cg::openRegularFile(file, path, &why))
        return why;
    if (file.size() == 0)
        return QStringLiteral("The file is empty.");
    return {};
}

bool ZVDocument::readFromURL(const QString& path, const QString& type, ns::Error* error) {
    // Memory running out anywhere while the file is opened refuses the file; nothing of it
    // is kept.
    try {
        PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
        helper.setMainPathView(nullptr);
        helper.setMainPathViewUUID(QString());
        const QString extension = QFileInfo(path).suffix();
        // Read a few megabytes at a time (a long read lets the windows draw between them),
        // never more than a saved document can hold, whatever size the file says it has.
        QString readProblem;
        auto readAll = [&](QByteArray* out) {
            const cg::FileRead read = cg::readRegularFile(path, kMaxFileBytes, out, &readProblem,
                                                          [] { ns::KeyedUnarchiver::ProgressScope::poll(); });
            if (read == cg::FileRead::TooLarge)
                readProblem = QStringLiteral("The file is larger than %1, the most a document can hold.")
                                  .arg(cg::byteCountText(kMaxFileBytes));
            else if (read == cg::FileRead::Read && out->isEmpty())
                readProblem = QStringLiteral("The file is empty.");
            return read == cg::FileRead::Read && !out->isEmpty();
        };
        QByteArray data;
        if (extension == QStringLiteral("zv")) {
            QString problem = fileReadingProblem(path);
            if (problem.isEmpty() && !readAll(&data))
                problem = readProblem.isEmpty() ? QStringLiteral("The file could not be read.") : readProblem;
            if (!problem.isEmpty()) {
                if (error)
                    *error = documentError(kErrorUnreadable, problem);
                return false;
            }
            ns::KeyedUnarchiver::ProgressScope::poll();
            // The stamp's hash is taken on a thread of its own while the bytes are read (both
            // only read them); where no thread can be had, after.
            QByteArray stamp;
            std::thread hasher;
            try {
                hasher = std::thread([&stamp, &data] { stamp = ZVDocumentFileStamp::hashOf({data}); });
            } catch (const std::system_error&) {
            }
            struct Join {
                std::thread& thread;
                ~Join() {
                    if (thread.joinable())
                        thread.join();
                }
            } join{hasher};
            if (!readFromData(data, type, error))
                return false;
            ns::KeyedUnarchiver::ProgressScope::poll();
            if (hasher.joinable())
                hasher.join();
            else
                stamp = ZVDocumentFileStamp::hashOf({data});
            fileURL_ = path;
            fileStamp_.take(path, stamp);
            ZVDocumentSaveFile::removeLeftovers(path);
            return true;
        }
        if (extension.toLower() == QStringLiteral("trml")) {
            ns::DecodeRepairs repairs;
            try {
                openingWarning_.clear();
                if (!readAll(&data) || !readSiblingDocument(data)) {
                    if (openingWarning_.isEmpty() && !readProblem.isEmpty())
                        openingWarning_ = QStringLiteral("The Tremmel document could not be read, so it opens empty: %1")
                                              .arg(readProblem);
                    if (openingWarning_.isEmpty())
                        openingWarning_ = QStringLiteral("The Tremmel document could not be read, so it opens empty.");
                    pathContainers_ = std::vector<std::shared_ptr<PMPathGroup>>{};
                }
            } catch (const std::bad_alloc&) {
                if (error)
                    *error = documentError(kErrorUnreadable, QStringLiteral("There is not enough memory to open it."));
                return false;
            }
            repairs_ = repairs.entries();
            fileURL_.clear();
            fileStamp_.clear();
            return true;
        }
        if (extension.toLower() == QStringLiteral("svg"))
            return readSVGFile(path, error);
        if (error)
            *error = documentError(kErrorUnsupportedType);
        return false;
    } catch (const std::bad_alloc&) {
        fileURL_.clear();
        fileStamp_.clear();
        if (error)
            *error = documentError(kErrorUnreadable, QStringLiteral("There is not enough memory to open it."));
        return false;
    }
}

bool ZVDocument::readFromURLInSteps(const QString& path, const QString& type, const std::function<void()>& between,
                                    ns::Error* error, std::chrono::steady_clock::duration interval) {
    // The layers are read with no canvas named the main one, as readFromURL leaves it, whatever
    // a window that became active between the parts named.
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    ns::KeyedUnarchiver::ProgressScope steps(
        [&] {
            between();
            helper.setMainPathView(nullptr);
            helper.setMainPathViewUUID(QString());
        },
        interval);
    try {
        return readFromURL(path, type, error);
    } catch (const ns::KeyedUnarchiver::ProgressScope::Stopped&) {
        fileURL_.clear();
        fileStamp_.clear();
        if (error)
            *error = documentError(kErrorCancelled, QStringLiteral("Cancelled."));
        return false;
    }
}

namespace {
ZVTemporaryCanvasFactory& temporaryCanvasFactory() {
    static ZVTemporaryCanvasFactory factory;
    return factory;
}
} // namespace

void ZVDocument::setTemporaryCanvasFactory(ZVTemporaryCanvasFactory factory) {
    temporaryCanvasFactory() = std::move(factory);
}

bool ZVDocument::hasTemporaryCanvasFactory() { return bool(temporaryCanvasFactory()); }

bool ZVDocument::readSVGFile(const QString& path, ns::Error* error) {
    fileURL_.clear();
    fileStamp_.clear();
    openingWarning_.clear();
    if (!temporaryCanvasFactory()) {
        if (error)
            *error = documentError(kErrorUnsupportedType);
        return false;
    }
    try {
        tempPathView_ = temporaryCanvasFactory()();
        if (!tempPathView_) {
            if (error)
                *error = documentError(kErrorUnsupportedType);
            return false;
        }
        tempPathView_->removeObserverAddedInInit();
        QString reason;
        bool readWhole = false;
        std::optional<std::vector<std::shared_ptr<PMPathGroup>>> roots =
            tempPathView_->pathContainersfromSVGPath(path, &reason, &readWhole);
        if (!roots) {
            if (error)
                *error = documentError(kErrorUnreadable, reason);
            return false;
        }
        exportClassName_ = QStringLiteral("file");
        documentVersion_ = kDocumentVersion;
        lastFrame_ = {};
        if (!roots->empty()) {
            cg::Rect u = cg::kRectNull;
            for (const auto& root : *roots)
                u = cg::rectUnion(u, root->bezierPathBounds());
            // The frame is the canvas view's, drawn at the options' scale, while the drawing's
            // bounds are in its own units: scaled, so that a drawing larger than 1024 × 768
            // points at that scale is not cut off (a new installation draws at 4 times).
            const double scale = canvasScale(*documentOptions());
            lastFrame_ = {0, 0, std::max(cg::rectGetWidth(u) * scale, 1024.0),
                          std::max(cg::rectGetHeight(u) * scale, 768.0)};
            for (const auto& root : *roots) {
                root->setLockRatioEnabled(true);
                root->addPositionDisplacement({-cg::rectGetMinX(u), -cg::rectGetMinY(u)});
            }
        }
        // A drawing the reader refused opens with what the fallback reader could take of it,
        // and says so; one that makes no layer opens empty and says why.
        if (!reason.isEmpty())
            openingWarning_ = (readWhole         ? QStringLiteral("The SVG drawing holds nothing to open, so it opens empty.")
                               : roots->empty() ? QStringLiteral("The SVG drawing could not be read, so it opens empty.")
                                                : QStringLiteral("The SVG drawing could not be read whole, so only its "
                                                                 "basic shapes open.")) +
                              QStringLiteral("\n\n") + reason;
        pathContainers_ = std::move(*roots);
        repairs_.clear();
        return true;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = documentError(kErrorUnreadable, QStringLiteral("There is not enough memory to open it."));
        return false;
    }
}

bool ZVDocument::readFromData(const QByteArray& data, const QString& type, ns::Error* error) {
    auto unreadable = [error](const QString& why) {
        if (error)
            *error = documentError(kErrorUnreadable, why);
        return false;
    };
    if (type == kSiblingType)
        return unreadable(QString());
    try {
        // Everything the archives and the tree check mend is collected here and, once the file
        // is read, kept for the window to list.
        ns::DecodeRepairs repairs;
        if (data.isEmpty())
            return unreadable(QStringLiteral("The file is empty."));
        ns::Error plistError;
        ns::Value plist = ns::PropertyList::readStoredNumbers(data, &plistError);
        // However the read ends, the file's property list (millions of entries in a large or
        // foreign file) is freed off the window's thread.
        const struct ReleasedAside {
            ns::Value& value;
            ~ReleasedAside() { ns::releaseAside(std::move(value)); }
        } releasedAside{plist};
        if (plist.kind() != ns::ValueKind::Dictionary) {
            // A property list that could not be read says why after the sentence; other
            // bytes (a picture, a plain text) are no property list to explain.
            QString why = QStringLiteral("The file is not a Kelvane document.");
            if (plistError.isSet() && !plistError.description.isEmpty() && looksLikePropertyList(data))
                why += QLatin1Char(' ') + plistError.description;
            return unreadable(why);
        }
        const ns::Dictionary& root = plist.toDictionary();
        ns::KeyedUnarchiver::ProgressScope::poll();

        // Only a stored whole number names a version; anything else is noted below and read
        // as the version the rest of the file shows.
        std::optional<std::int64_t> storedVersion;
        if (const ns::Value* v = entry(root, fileKey::version)) {
            if (v->kind() == ns::ValueKind::Integer && v->toInteger() >= 0)
                storedVersion = v->toInteger();
        }
        if (storedVersion && *storedVersion > kDocumentVersion) {
            if (error)
                *error = documentError(kErrorNewerVersion,
                                       QStringLiteral("It is a version %1 document; this version of Kelvane reads documents up "
                                                      "to version %2 and would lose what the newer version stored.")
                                           .arg(*storedVersion)
                                           .arg(kDocumentVersion));
            return false;
        }

        // The three archives must decode when present: opening an empty scene bound to the
        // file would let the next save overwrite the user's work.
        QString why;
        std::optional<std::vector<std::shared_ptr<PMPathGroup>>> roots;
        if (const ns::Value* v = entry(root, fileKey::paths)) {
            if (v->kind() != ns::ValueKind::Data)
                return unreadable(QStringLiteral("Its layers are not stored as an archive."));
            if (!(roots = rootsFromArchive(v->toData(), &why)))
                return unreadable(why);
            lastPathsRoom_ = ns::KeyedArchiver::roomOf(v->toData());
            ns::KeyedUnarchiver::ProgressScope::poll();
        }
        std::shared_ptr<ZVDocumentOptions> options;
        if (const ns::Value* v = entry(root, fileKey::options)) {
            if (v->kind() != ns::ValueKind::Data ||
                !(options = objectFromArchive<ZVDocumentOptions>(v->toData(), QStringLiteral("document settings"), &why)))
                return unreadable(why.isEmpty() ? QStringLiteral("Its document settings are not stored as an archive.") : why);
        }
        std::shared_ptr<ZVCodeGeneratorOptions> codeOptions;
        if (const ns::Value* v = entry(root, fileKey::codeOptions)) {
            if (v->kind() != ns::ValueKind::Data ||
                !(codeOptions = objectFromArchive<ZVCodeGeneratorOptions>(v->toData(), QStringLiteral("code settings"), &why)))
                return unreadable(why.isEmpty() ? QStringLiteral("Its code settings are not stored as an archive.") : why);
        }
        cg::Rect frame;
        if (const ns::Value* v = entry(root, fileKey::frame); v && v->kind() == ns::ValueKind::Data) {
            const ns::Value rect = ns::KeyedUnarchiver::unarchivedValueWithData(v->toData());
            if (rect.kind() == ns::ValueKind::Rect)
                frame = rect.toRect();
            // The canvas keeps its frame in single precision: 1e300 is no frame either.
            if (!zv::hasFiniteNumbers(ns::Value(frame))) {
                frame = cg::Rect{};
                ns::DecodeRepairs::note(ns::DecodeRepairs::nonFiniteNumber());
            }
        }
        double scale = 1;
        if (const ns::Value* v = entry(root, fileKey::scale); v && v->isNumber()) {
            scale = v->toDouble();
            if (!std::isfinite(scale)) {
                scale = 1;
                ns::DecodeRepairs::note(ns::DecodeRepairs::nonFiniteNumber());
            }
        }
        QString className, exportFolder;
        if (const ns::Value* v = entry(root, fileKey::exportName); v && v->kind() == ns::ValueKind::String)
            className = v->toString();
        if (const ns::Value* v = entry(root, fileKey::exportPath); v && v->kind() == ns::ValueKind::String)
            exportFolder = v->toString();

        // One tree in which each layer appears once, no deeper than any document may be.
        if (roots) {
            const PMPathGroup::TreeRepairs tree = PMPathGroup::makeTree(*roots);
            if (tree.depth > PMPathGroup::kMaxTreeDepth)
                return unreadable(QStringLiteral("Its layers are %1.").arg(nestedTooDeep(tree.depth)));
            ns::KeyedUnarchiver::ProgressScope::poll();
        }

        std::int64_t version = kDocumentVersion;
        if (storedVersion) {
            version = *storedVersion;
        } else {
            // Files of this version always store it: a missing or malformed one is damage, and
            // the layers tell whether the file is current or from version 2.
            version = roots && holdsVersion2Timelines(*roots) ? 2 : kDocumentVersion;
            ns::DecodeRepairs::note(
                QStringLiteral("The document's version was missing or unreadable; it was read as version %1.").arg(version));
        }

        std::shared_ptr<ZVDocumentCanvasInterface> view = canvas();
        UndoOff off(view ? view->undoManager() : nullptr);
        pathContainers_ = std::move(roots);
        lastFrame_ = frame;
        lastScale_ = scale;
        exportClassName_ = className;
        documentVersion_ = version;
        documentOptions_ = options;
        codeGeneratorOptions_ = codeOptions;
        exportPath_ = exportFolder;
        if (version < kDocumentVersion && pathContainers_)
            resetupUniqueIdsOfPathContainers(*pathContainers_);
        zv::repairReadScene(pathContainers_ ? *pathContainers_ : std::vector<std::shared_ptr<PMPathGroup>>{},
                            documentOptions_.get(), codeGeneratorOptions_.get(), &exportClassName_,
                            version >= kDocumentVersion);
        ns::KeyedUnarchiver::ProgressScope::poll();
        // Generated code declares each layer by its name: a file in which two layers share
        // one (written by hand or by an older version) opens with the later one renamed.
        if (pathContainers_)
            PMPathGroup::makeNamesUnique(*pathContainers_);
        repairs_ = repairs.entries();
        return true;
    } catch (const std::bad_alloc&) {
        return unreadable(QStringLiteral("There is not enough memory to open it."));
    }
}

void ZVDocument::resetupUniqueIdsOfPathContainers(const std::vector<std::shared_ptr<PMPathGroup>>& roots) {
    for (const auto& root : roots)
        if (auto layer = std::dynamic_pointer_cast<ZVPathGroup>(root))
            layer->_recursiveResetUniqueIdentifierAndSavePrevIdentifier();
}

// The sibling product's documents hold plain path groups; they open converted, untitled.
// False when the bytes are no property list dictionary or its layers cannot be read, or are
// nested deeper than a document may hold (the opening warning then says so).
bool ZVDocument::readSiblingDocument(const QByteArray& data) {
    const ns::Value plist = ns::PropertyList::readStoredNumbers(data);
    std::vector<std::shared_ptr<PMPathGroup>> converted;
    double scale = 0;
    cg::Rect frame;
    bool readable = plist.kind() == ns::ValueKind::Dictionary;
    if (readable) {
        const ns::Dictionary& root = plist.toDictionary();
        if (const ns::Value* v = entry(root, fileKey::paths); v && v->kind() == ns::ValueKind::Data) {
            const ns::Value list = ns::KeyedUnarchiver::unarchivedValueWithData(v->toData());
            std::vector<std::shared_ptr<PMPathGroup>> groups;
            std::uint64_t strangers = 0;
            if (list.kind() == ns::ValueKind::Array)
                for (const ns::Value& item : list.toArray()) {
                    if (auto group = std::dynamic_pointer_cast<PMPathGroup>(item.toObject()))
                        groups.push_back(group);
                    else
                        ++strangers;
                }
            if (strangers > 0)
                ns::DecodeRepairs::note(QStringLiteral("Entries of the list of layers that were not layers were left out."),
                                        strangers);
            readable = list.kind() == ns::ValueKind::Array;
            // Converted as a tree: a group shared by several parents would be converted once
            // per path to it (exponentially many for chains of shared groups).
            if (const int depth = PMPathGroup::makeTree(groups).depth; depth > PMPathGroup::kMaxTreeDepth) {
                openingWarning_ =
                    QStringLiteral("The Tremmel document's layers are %1, so it opens empty.").arg(nestedTooDeep(depth));
                readable = false;
            } else {
                for (const auto& group : groups)
                    if (auto layer = ZVPathGroup::pathGroupFromPMPathGroup(*group))
                        converted.push_back(layer);
            }
        }
        // A frame or scale that is not finite, also in single precision as the canvas and the
        // settings keep them, is left out.
        if (const ns::Value* v = entry(root, fileKey::frame); v && v->kind() == ns::ValueKind::Data) {
            const ns::Value rect = ns::KeyedUnarchiver::unarchivedValueWithData(v->toData());
            if (rect.kind() == ns::ValueKind::Rect && zv::hasFiniteNumbers(rect))
                frame = rect.toRect();
        }
        if (const ns::Value* v = entry(root, fileKey::scale); v && v->isNumber()) {
            const double stored = v->toDouble();
            if (std::isfinite(stored) && std::fabs(stored) <= std::numeric_limits<float>::max())
                scale = float(stored);
        }
    }
    PMPathGroup::makeNamesUnique(converted);
    pathContainers_ = std::move(converted);
    documentOptions()->setScale(scale);
    documentOptions()->setCanvasFrame(frame);
    documentVersion_ = 0;
    return readable;
}

// ---- Installing and reverting ----

void ZVDocument::installInCanvas() {
    std::shared_ptr<ZVDocumentCanvasInterface> view = canvas();
    if (!view)
        return;
    UndoOff off(view->undoManager());
    std::shared_ptr<ZVDocumentOptions> options = documentOptions();
    const double scale = canvasScale(*options);
    view->_setScale(scale);
    if (!cg::rectIsZero(lastFrame_)) {
        view->setFrame(lastFrame_);
    } else {
        const cg::Rect size = options->canvasFrame();
        view->setFrame({0, 0, size.size.width * scale, size.size.height * scale});
    }
    view->setCanvasColor(options->canvasColor());
    view->setGridBlockWidth(double(options->gridBlockWidth()));
    if (std::shared_ptr<ZVCodeGenerator> generator = view->sceneCodeGenerator()) {
        if (!exportClassName_.isEmpty())
            generator->setGeneratedClassName(exportClassName_);
        if (codeGeneratorOptions_)
            generator->restoreCodeGeneratorOptions(*codeGeneratorOptions_);
    }
    view->_setPathContainers(pathContainers_ ? *pathContainers_ : std::vector<std::shared_ptr<PMPathGroup>>{});
    installAnimations(*options, view);
    if (const std::optional<cg::Rect>& exportFrame = options->exportFrame())
        view->restoreDocumentExportFrame(*exportFrame);
    if (!options->selectedIndexPaths().empty())
        view->changeSelectionIndexPathValues(options->selectedIndexPaths());
}

const std::shared_ptr<ZVAnimationListController>& ZVDocument::makeAnimationListController() {
    if (!animationList_)
        animationList_ = ZVAnimationListController::make();
    return animationList_;
}

void ZVDocument::installAnimations(ZVDocumentOptions& options, const std::shared_ptr<ZVDocumentCanvasInterface>& view) {
    makeAnimationListController();
    ZVAnimationListController& list = *animationList_;
    list.setPlayingAnimation(false);
    std::vector<std::shared_ptr<ZVAnimation>> animations;
    for (const ns::Value& value : options.animations())
        if (std::shared_ptr<ZVAnimation> a = value.toObjectOf<ZVAnimation>())
            animations.push_back(a);
    list.setAnimations(std::move(animations));
    list.setSelectedAnimationSpeedStr(options.selectedAnimationSpeedStr());
    list.setReplayAnimationAutomatically(options.replayAnimationAutomatically());
    view->setAnimationListController(animationList_);
    // Attaches every timeline to its layer by identifier (and drops or mends what cannot play).
    list.setPathView(std::dynamic_pointer_cast<PMPathViewInterface>(view));
    // Files before version 3 (and sibling-product files, version 0) kept timelines on their
    // layers: they become the animation "old". An empty canvas gets none.
    if (documentVersion_ <= 2)
        list.setupAnimationsFromDocVersion2PathView(nullptr);
    const std::int64_t index = options.selectedAnimationIndex();
    if (index >= 0 && std::size_t(index) < list.animations().size())
        list.setSelectedAnimationIndex(std::size_t(index));
}

bool ZVDocument::revertToContentsOfURL(const QString& path, const QString& type, ns::Error* error) {
    if (path.isEmpty())
        return false;
    ZVDocument reread;
    reread.setCanvas(canvas());
    if (!reread.readFromURL(path, type, error))
        return false;
    std::shared_ptr<ZVDocumentCanvasInterface> view = canvas();
    pathContainers_ = reread.pathContainers_;
    lastFrame_ = reread.lastFrame_;
    lastScale_ = reread.lastScale_;
    exportClassName_ = reread.exportClassName_;
    documentVersion_ = reread.documentVersion_;
    exportPath_ = reread.exportPath_;
    documentOptions_ = reread.documentOptions_;
    codeGeneratorOptions_ = reread.codeGeneratorOptions_;
    repairs_ = reread.repairs_;
    fileStamp_ = std::move(reread.fileStamp_);
    fileURL_ = path;
    if (!view)
        return true;
    if (animationList_) {
        animationList_->setPlayingAnimation(false);
        // The playhead starts where opening the file puts it, and the scene is shown there.
        animationList_->setCurrentTime(0);
    }
    view->removeAllPathContainers();
    installInCanvas();
    if (lastScale_ > 0 && lastScale_ < 10)
        view->_setScale(lastScale_);
    if (!cg::rectIsZero(lastFrame_))
        view->setFrame(lastFrame_);
    if (std::shared_ptr<ns::UndoManager> undo = view->undoManager())
        undo->removeAllActions();
    return true;
}
