// The desktop clipboard behind the general pasteboard: MIME types per pasteboard type, the
// own contents published as one QMimeData, and outside changes counted.
#include "platform/ui/ClipboardPasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QObject>

namespace ui {

namespace {

const QString kOwnTypePrefix = QStringLiteral("application/x-kelvane.");
const QString kTextMime = QStringLiteral("text/plain");
const QString kTiffMime = QStringLiteral("image/tiff");
const QString kUriListMime = QStringLiteral("text/uri-list");
const QString kRtfMime = QStringLiteral("text/rtf");

// Capitals are encoded too, so the name survives a desktop that folds MIME types to lower case.
const QByteArray kEncodedCapitals = QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

} // namespace

// The board is not a QObject, so receiver_ stands in as the connection's context object. When it
// is destroyed with the board, Qt drops the connection and the lambda can no longer run on a dead
// this.
ClipboardPasteboard::ClipboardPasteboard() : ns::Pasteboard(NSGeneralPboard), receiver_(std::make_unique<QObject>()) {
    clipboard_ = QGuiApplication::clipboard();
    if (clipboard_)
        QObject::connect(clipboard_, &QClipboard::dataChanged, receiver_.get(), [this] { clipboardChanged(); });
}

// Defined here because the class's own header only forward-declares QObject, and unique_ptr needs
// the complete type to delete it.
ClipboardPasteboard::~ClipboardPasteboard() = default;

QString ClipboardPasteboard::mimeTypeForType(const QString& type) {
    if (type == NSStringPboardType)
        return kTextMime;
    if (type == NSTIFFPboardType)
        return kTiffMime;
    if (type == NSFilenamesPboardType)
        return kUriListMime;
    if (type == NSRTFPboardType)
        return kRtfMime;
    // Example: "MyType" becomes "%4dy%54ype" after the prefix. Only the hex digits change in
    // toLower, since the capitals are already escapes by then, so decoding gives the exact name
    // back.
    return kOwnTypePrefix + QString::fromLatin1(type.toUtf8().toPercentEncoding({}, kEncodedCapitals).toLower());
}

std::optional<QString> ClipboardPasteboard::typeForMimeType(const QString& mimeType) {
    // Also accepts parameters, as in "text/plain;charset=utf-8".
    if (mimeType == kTextMime || mimeType.startsWith(kTextMime + QLatin1Char(';')))
        return NSStringPboardType;
    // Not the inverse of mimeTypeForType: "image/png" maps to the TIFF type, which maps back to
    // "image/tiff".
    if (mimeType.startsWith(QStringLiteral("image/")))
        return NSTIFFPboardType;
    if (mimeType == kUriListMime)
        return NSFilenamesPboardType;
    if (mimeType == kRtfMime)
        return NSRTFPboardType;
    // A bare prefix decodes to an empty name and falls through to nullopt.
    if (mimeType.startsWith(kOwnTypePrefix, Qt::CaseInsensitive)) {
        const QByteArray encoded = mimeType.mid(kOwnTypePrefix.size()).toLatin1();
        const QString type = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
        if (!type.isEmpty())
            return type;
    }
    return std::nullopt;
}

bool ClipboardPasteboard::holdsOwnContents() const {
    // Compares identity, not content. The clipboard owns the object, so published_ is only
    // compared, never dereferenced.
    return clipboard_ && published_ && clipboard_->mimeData() == published_;
}

void ClipboardPasteboard::clipboardChanged() {
    // The board's own setMimeData can raise this signal too; counting it would drop the contents
    // just published.
    if (publishing_)
        return;
    published_ = nullptr;
    externalChange();
}

QStringList ClipboardPasteboard::storedTypes() const {
    if (holdsOwnContents() || !clipboard_)
        return ns::Pasteboard::storedTypes();
    QStringList types;
    if (const QMimeData* mime = clipboard_->mimeData()) {
        // Several formats can map to one type: "image/png" and "image/bmp" list TIFF once, at the
        // place of the first.
        for (const QString& format : mime->formats())
            if (std::optional<QString> type = typeForMimeType(format); type && !types.contains(*type))
                types.append(*type);
        // An image object need not appear under any "image/" format, so it is asked for
        // separately.
        if (mime->hasImage() && !types.contains(NSTIFFPboardType))
            types.append(NSTIFFPboardType);
    }
    return types;
}

std::optional<QByteArray> ClipboardPasteboard::storedData(const QString& type) const {
    if (holdsOwnContents() || !clipboard_)
        return ns::Pasteboard::storedData(type);
    const QMimeData* mime = clipboard_->mimeData();
    if (!mime)
        return std::nullopt;
    QByteArray data;
    if (type == NSStringPboardType) {
        if (!mime->hasText())
            return std::nullopt;
        data = mime->text().toUtf8();
    } else if (type == NSTIFFPboardType) {
        // The desktop's TIFF first, else the first picture format it offers.
        if (mime->hasFormat(kTiffMime)) {
            data = mime->data(kTiffMime);
        } else {
            // The bytes are passed on unconverted, so a request for the TIFF type may be answered
            // with PNG data.
            for (const QString& format : mime->formats())
                if (format.startsWith(QStringLiteral("image/"))) {
                    data = mime->data(format);
                    break;
                }
            // A picture put there as an image object only (by this process through Qt).
            if (data.isEmpty() && mime->hasImage()) {
                QBuffer buffer(&data);
                buffer.open(QIODevice::WriteOnly);
                qvariant_cast<QImage>(mime->imageData()).save(&buffer, "PNG");
            }
        }
    } else {
        const QString format = mimeTypeForType(type);
        if (!mime->hasFormat(format))
            return std::nullopt;
        data = mime->data(format);
    }
    // An entry published for a declared type without data ends here, listed by storedTypes but
    // answered with nothing.
    if (data.isEmpty())
        return std::nullopt;
    return data;
}

void ClipboardPasteboard::contentsDidChange() {
    if (!clipboard_)
        return;
    // Each change publishes a complete new object with every declared type, because setMimeData
    // replaces whatever the clipboard held and takes ownership.
    auto mime = std::make_unique<QMimeData>();
    const Contents& contents = ownContents();
    for (const QString& type : contents.types) {
        auto it = contents.data.find(type);
        const QByteArray data = it == contents.data.end() ? QByteArray() : it->second;
        if (type == NSStringPboardType)
            mime->setText(QString::fromUtf8(data));
        else
            mime->setData(mimeTypeForType(type), data);
    }
    // Noted before release() gives the pointer away; publishing_ then covers the call, during
    // which clipboardChanged may run.
    published_ = mime.get();
    publishing_ = true;
    clipboard_->setMimeData(mime.release());
    publishing_ = false;
}

} // namespace ui
