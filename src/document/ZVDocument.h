#pragma once
// ZVDocument: the native "zv" document — its bytes, its reading with version handling, the
// opening of the sibling product's "trml" files, atomic saving and reverting.
//
// The file is a binary property list: "documentVersion" (3), "paths" (keyed archive of the
// root layer array), "frame" (archived rectangle), "ZVDocumentScaleKey", the generated class
// name, the last export folder (when set), "options" and "codeOptions" (archived option
// objects).
//
// Reading never hands out a half-read document, and never mends one silently:
//  - bytes that are not a property list dictionary, a present "paths", "options" or
//    "codeOptions" entry that is not data or does not decode to what it must hold (the
//    unarchiver makes registered classes only; the roots must all be scene layers), fail
//    with the document error (code 1) and stage nothing;
//  - a file written by a newer version than this reader knows is refused (code 2), so that
//    saving cannot drop what the newer version stored;
//  - other entries of the wrong type count as absent;
//  - the layers become one tree in which each layer appears once (a later appearance of a
//    layer, or one inside itself, is taken out: the layer keeps its first place), nested no
//    deeper than PMPathGroup::kMaxTreeDepth (deeper files are refused); numbers that are not
//    finite take their field's default; a missing or malformed version reads as the version
//    the layers show. Each repair is listed in repairs();
//  - running out of memory is the document error, never an exception.
// Files below version 3 give every layer a new identifier (roots keep the old one as their
// previous identifier).
//
// Saving writes through ZVDocumentSaveFile: the new bytes go to a temporary file in the same
// folder, which replaces the document only once fully written and flushed, so a crash at any
// moment leaves the old file or the new one; what a stopped save left is removed by the next
// save or opening of the document. An archive that cannot be made, or a tree nested deeper
// than a document may be, refuses the save.
#include "document/ZVDocumentCanvasInterface.h"
#include "document/ZVDocumentFileStamp.h"
#include "document/ZVSVGImporting.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/DecodeRepairs.h"
#include "platform/ns/Error.h"
#include "platform/ns/KeyedArchiver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PMPathGroup;
class ZVAnimationListController;
class ZVDocumentOptions;
class ZVCodeGeneratorOptions;

class ZVDocument {
public:
    static inline const QString kErrorDomain = QStringLiteral("ZozaroErrorDomain");
    enum ErrorCode {
        kErrorUnreadable = 1,
        kErrorNewerVersion = 2,
        kErrorCannotSave = 3,
        kErrorUnsupportedType = 4,
        kErrorCancelled = 5,  // the user stopped the read
    };
    static constexpr std::int64_t kDocumentVersion = 3;
    static inline const QString kNativeType = QStringLiteral("Kelvane Document");
    static inline const QString kSiblingType = QStringLiteral("Tremmel Document");

    ZVDocument();
    ~ZVDocument();

    // The error of `code`: its description from the strings table "SKTError" (the built-in
    // text where the table has none) and, beside it, `reason` or else the table's failure
    // reason for the code.
    static ns::Error documentError(int code, const QString& reason = QString());
    static QString failureReason(int code);

    // ---- Canvas ----
    std::shared_ptr<ZVDocumentCanvasInterface> canvas() const { return canvas_.lock(); }
    void setCanvas(const std::shared_ptr<ZVDocumentCanvasInterface>& canvas) { canvas_ = canvas; }

    // ---- Writing ----
    // The native file's bytes for the canvas's scene; nullopt (and *error) when an archive
    // cannot be made or there is no canvas.
    std::optional<QByteArray> dataOfType(const QString& type, ns::Error* error = nullptr);
    // dataOfType written atomically to `path`; on success the document's file becomes `path`.
    // A failure's reason is the system's words ("No space left on device."), followed, when
    // there was a file at `path`, by the assurance that it was left as it was.
    bool writeToURL(const QString& path, const QString& type, ns::Error* error = nullptr);
    // The same written to another file (a recovery copy): the document stays bound to its own.
    bool writeCopyToURL(const QString& path, const QString& type, ns::Error* error = nullptr);
    // writeToURL with the scene read in short steps (ZVDocumentSnapshot) and the bytes written
    // on another thread; `between` is called on this thread between the steps and, every few
    // milliseconds, while the bytes are written, so that the caller can keep the window
    // drawing (the scene must not change meanwhile).
    bool writeToURLInSteps(const QString& path, const std::function<void()>& between, ns::Error* error = nullptr);
    // Called after the bytes are written and before the temporary file replaces the document
    // (tests stop the process there).
    static void setBeforeCommitHookForTesting(std::function<void()> hook);

    // ---- Reading ----
    // Dispatches on the extension: "zv" exactly (case-sensitive), "trml" and "svg" in any case.
    // An SVG file is converted on a temporary canvas (see setTemporaryCanvasFactory) and opens
    // untitled, its drawing moved to the canvas origin on a canvas at least 1024 × 768; a file
    // the SVG readers refuse fails with their reason, one that draws nothing opens empty with a
    // warning that says why.
    bool readFromURL(const QString& path, const QString& type, ns::Error* error = nullptr);
    // readFromURL, calling `between` (on this thread) between the parts of the read once
    // `interval` has passed since the read began or `between` last returned, so that the caller
    // can keep the windows drawing; what is read is the same. `between` must not change this
    // document. A `between` that throws ns::KeyedUnarchiver::ProgressScope::Stopped ends the
    // read (kErrorCancelled); the document is then to be thrown away.
    static constexpr std::chrono::milliseconds kReadStepTime{15};
    // The largest document file read (native and "trml" alike): as large as a saved one can be.
    static constexpr qint64 kMaxFileBytes = qint64(1) << 30;
    bool readFromURLInSteps(const QString& path, const QString& type, const std::function<void()>& between,
                            ns::Error* error = nullptr, std::chrono::steady_clock::duration interval = kReadStepTime);
    bool readFromData(const QByteArray& data, const QString& type, ns::Error* error = nullptr);
    // Why the file at `path` cannot be read as a document at all, in plain words ("The file is
    // empty.", "The file is a folder.", the system's words for a file it refuses to open);
    // empty when it can be read.
    static QString fileReadingProblem(const QString& path);
    // What the last successful read mended rather than refused (a layer listed twice, a
    // cycle, numbers that were not finite, a missing version), one line each, for the
    // warning the window shows; empty when the file was whole. A document opened with
    // repairs is saved as repaired.
    const std::vector<ns::DecodeRepairs::Entry>& repairs() const { return repairs_; }
    QStringList repairDescriptions() const;
    // A sentence the window shows once the document is open: a "trml" file that could not be
    // read opens empty with it. Empty when there is nothing to say.
    const QString& openingWarning() const { return openingWarning_; }

    // The maker of temporary canvases for SVG files (the canvas library installs it).
    static void setTemporaryCanvasFactory(ZVTemporaryCanvasFactory factory);
    static bool hasTemporaryCanvasFactory();
    // Reads the file again and installs it in the canvas with everything the file holds
    // (layers, frame, scale, options, code options); the undo history is cleared.
    bool revertToContentsOfURL(const QString& path, const QString& type, ns::Error* error = nullptr);

    // Hands what reading staged to the canvas (scale, frame, the tree, the options' canvas
    // colour and grid, the saved selection) and the code options to its generator. A new
    // document gets the new-object options. Undo registration is off meanwhile.
    void installInCanvas();

    // The window's animation list and playback clock, made by installInCanvas (or earlier by
    // makeAnimationListController, for the window's panels): installInCanvas gives it the
    // options' animations, playback settings and the canvas (which attaches the timelines to
    // their layers); saving takes them back.
    const std::shared_ptr<ZVAnimationListController>& animationListController() const { return animationList_; }
    const std::shared_ptr<ZVAnimationListController>& makeAnimationListController();

    // Before archiving: the options refreshed from the canvas, its animation list / from its
    // code generator.
    std::shared_ptr<ZVDocumentOptions> resaveDocumentSettings();
    std::shared_ptr<ZVCodeGeneratorOptions> resaveCodeGeneratorSettings();

    // ---- State ----
    const QString& fileURL() const { return fileURL_; }
    // Another file (or none): what was known of the old one's state on disk goes.
    void setFileURL(const QString& path) {
        if (path != fileURL_)
            fileStamp_.clear();
        fileURL_ = path;
    }
    // ---- The file on disk ----
    // The document's file compared with what it last read or wrote there: changed by another
    // program, renamed or moved (followed with followMovedFile), deleted, or lost with its
    // folder. Unchanged for a document without a file.
    ZVDocumentFileStamp::Check checkFileOnDisk() const;
    void followMovedFile(const QString& path);
    const std::optional<std::vector<std::shared_ptr<PMPathGroup>>>& pathContainers() const { return pathContainers_; }
    const QString& exportClassName() const { return exportClassName_; }
    std::int64_t documentVersion() const { return documentVersion_; }
    cg::Rect lastFrame() const { return lastFrame_; }
    double lastScale() const { return lastScale_; }
    const QString& exportPath() const { return exportPath_; }
    void setExportPath(const QString& path) { exportPath_ = path; }
    // Made with their defaults on first use when reading left them empty.
    std::shared_ptr<ZVDocumentOptions> documentOptions();
    std::shared_ptr<ZVCodeGeneratorOptions> codeGeneratorOptions();
    // A new document's settings taken from another (the document controller's copy).
    void setDocumentOptions(std::shared_ptr<ZVDocumentOptions> options) { documentOptions_ = std::move(options); }
    void setCodeGeneratorOptions(std::shared_ptr<ZVCodeGeneratorOptions> options) {
        codeGeneratorOptions_ = std::move(options);
    }

    // Migration of files below version 3: every layer gets a new identifier; roots keep their
    // old one as the previous identifier.
    static void resetupUniqueIdsOfPathContainers(const std::vector<std::shared_ptr<PMPathGroup>>& roots);

    // The entries of a native file, each archive made: what the file's bytes are written from.
    struct FileEntries {
        QByteArray paths, frame, options, codeOptions;
        double scale = 1;
        QString exportName, exportPath;
    };
    // The file's bytes in parts to be written one after the other (the layer tree's archive
    // is a part of its own rather than copied into the file's list); empty when the property
    // list cannot be made, or when the layers could not be opened again on this computer
    // (*why, when given, then says so). On any thread.
    static std::vector<QByteArray> filePartsOfEntries(FileEntries entries, QString* why = nullptr);
    // Why a document whose layers are archived as `pathsArchive` would not open again on this
    // computer (what decoding it builds passes what a document may take here); empty when it
    // would open.
    static QString unopenableReason(const QByteArray& pathsArchive);
    // `parts` written to `path` whole or not at all (see ZVDocumentSaveFile); on any thread.
    // False with the system's reason in *why.
    static bool writeFileParts(const std::vector<QByteArray>& parts, const QString& path, QString* why);
    // The reason a save of a nested tree is refused with; empty when `roots` may be saved.
    static QString treeTooDeepToSave(const std::vector<std::shared_ptr<PMPathGroup>>& roots);
    // The size of the layer archive last read or written: room made at once for the next.
    const ns::KeyedArchiver::Room& lastPathsRoom() const { return lastPathsRoom_; }
    void setLastPathsRoom(const ns::KeyedArchiver::Room& room) { lastPathsRoom_ = room; }

private:
    // The file's bytes in parts to be written one after the other.
    std::optional<std::vector<QByteArray>> filePartsOfType(const QString& type, ns::Error* error);

    bool writeBytesToURL(const QString& path, const QString& type, QByteArray* hash, ns::Error* error);
    bool readSiblingDocument(const QByteArray& data);
    bool readSVGFile(const QString& path, ns::Error* error);
    void installAnimations(ZVDocumentOptions& options, const std::shared_ptr<ZVDocumentCanvasInterface>& view);

    std::weak_ptr<ZVDocumentCanvasInterface> canvas_;
    QString fileURL_;
    ZVDocumentFileStamp fileStamp_;
    std::optional<std::vector<std::shared_ptr<PMPathGroup>>> pathContainers_;
    QString exportClassName_;
    std::int64_t documentVersion_ = 0;
    cg::Rect lastFrame_;
    ns::KeyedArchiver::Room lastPathsRoom_;
    double lastScale_ = 1;
    QString exportPath_;
    std::shared_ptr<ZVDocumentOptions> documentOptions_;
    std::shared_ptr<ZVCodeGeneratorOptions> codeGeneratorOptions_;
    std::shared_ptr<ZVAnimationListController> animationList_;
    std::vector<ns::DecodeRepairs::Entry> repairs_;
    QString openingWarning_;
    // The canvas that converted an SVG file; kept for the document's lifetime.
    std::shared_ptr<ZVSVGImportCanvas> tempPathView_;
};
