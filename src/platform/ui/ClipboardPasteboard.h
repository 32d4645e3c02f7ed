#pragma once
// ui::ClipboardPasteboard: the general pasteboard of the application, kept on the desktop's
// clipboard so that other programs see what the canvas copies and the canvas sees what they
// copy. Each pasteboard type travels as one MIME type: plain text as "text/plain", TIFF as the
// desktop's image types (any readable "image/…" format counts as an image), file names as
// "text/uri-list", RTF as "text/rtf", and the application's own types as
// "application/x-kelvane." followed by the type's name percent-encoded. A declared type
// without data travels as an empty entry, so it is listed and reads as no data.
//
// While the clipboard still holds what this board put there, reads answer the board's own
// contents without conversion. Any change from outside (another program, or this one through
// Qt directly) bumps the change count and empties the own contents.
#include "platform/ns/Pasteboard.h"

#include <memory>

class QClipboard;
class QMimeData;
class QObject;

namespace ui {

class ClipboardPasteboard : public ns::Pasteboard {
public:
    // Needs the application object; the clipboard is the application's.
    ClipboardPasteboard();
    ~ClipboardPasteboard() override;

    static QString mimeTypeForType(const QString& type);
    // The pasteboard type a MIME type stands for; nothing for one the board does not map.
    static std::optional<QString> typeForMimeType(const QString& mimeType);

protected:
    QStringList storedTypes() const override;
    std::optional<QByteArray> storedData(const QString& type) const override;
    void contentsDidChange() override;

private:
    bool holdsOwnContents() const;
    void clipboardChanged();

    QClipboard* clipboard_ = nullptr;
    std::unique_ptr<QObject> receiver_;
    const QMimeData* published_ = nullptr;
    bool publishing_ = false;
};

} // namespace ui
