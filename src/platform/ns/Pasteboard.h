#pragma once
// ns::Pasteboard: the place copy and paste exchange data, as the editing views expect it. A
// board holds a list of declared types and, per type, data or a string. Declaring types
// clears the board and bumps its change count; another application that puts something on
// the desktop's clipboard bumps it too, so a view can tell whether the contents are still
// the ones it wrote. A type may be declared and carry no data: it is listed and found, but
// reading it answers nothing.
//
// The general board is in memory until the application installs the one backed by the
// desktop's clipboard (ui::ClipboardPasteboard); tests keep the in-memory one. Named boards
// ("ZVTimeline" …) stay in the process.
//
// Everything read from a board is untrusted: any program can put any bytes there. Readers
// cap what they accept (kMaxPasteboardDataSize) and decode with the hardened decoders.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace ns {

class Pasteboard {
public:
    // The platform's own types; the application's types are free strings.
    static inline const QString NSStringPboardType = QStringLiteral("NSStringPboardType");
    static inline const QString NSTIFFPboardType = QStringLiteral("NSTIFFPboardType");
    static inline const QString NSFilenamesPboardType = QStringLiteral("NSFilenamesPboardType");
    static inline const QString NSRTFPboardType = QStringLiteral("NSRTFPboardType");
    static inline const QString NSGeneralPboard = QStringLiteral("Apple CFPasteboard general");

    // The most a reader takes from one type (larger data is refused, not truncated).
    static constexpr qsizetype kMaxPasteboardDataSize = 64 * 1024 * 1024;

    explicit Pasteboard(QString name = {}) : name_(std::move(name)) {}
    virtual ~Pasteboard() = default;
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    // The board copy, cut and paste use.
    static std::shared_ptr<Pasteboard> generalPasteboard();
    // The application installs the desktop-backed board; nullptr goes back to an in-memory one.
    static void setGeneralPasteboard(std::shared_ptr<Pasteboard> board);
    // A board of the process by name, made on first use; the general board's name gives it.
    static std::shared_ptr<Pasteboard> pasteboardWithName(const QString& name);

    const QString& name() const { return name_; }

    // Clears the board and lists the types that follow; answers the new change count.
    // Repeated types are listed once.
    std::int64_t declareTypes(const QStringList& types);
    // Adds a type to the declared ones without clearing the others.
    std::int64_t addTypes(const QStringList& types);
    // NO when the type was not declared.
    bool setDataForType(const QByteArray& data, const QString& type);
    bool setStringForType(const QString& string, const QString& type);
    // Nothing for a type that is not declared or carries no data.
    std::optional<QByteArray> dataForType(const QString& type) const;
    std::optional<QString> stringForType(const QString& type) const;
    // The declared types, in declaration order.
    QStringList types() const;
    // The first type of the list that the board has declared, nothing when none.
    std::optional<QString> availableTypeFromArray(const QStringList& types) const;
    std::int64_t changeCount() const;
    // Empties the board (a declaration of no types).
    std::int64_t clearContents() { return declareTypes({}); }

    struct Contents {
        QStringList types;
        std::map<QString, QByteArray> data;
    };

protected:
    // What this process declared and wrote last.
    const Contents& ownContents() const { return contents_; }
    // The board's contents as readers see them: the own contents here; a desktop board
    // reads what another program put there instead once that program wrote.
    virtual QStringList storedTypes() const { return contents_.types; }
    virtual std::optional<QByteArray> storedData(const QString& type) const;
    // Called after every change of the own contents (the desktop board publishes them).
    virtual void contentsDidChange() {}
    // A change made outside: the own contents are gone and the change count moves on.
    void externalChange();

private:
    QString name_;
    Contents contents_;
    std::int64_t changeCount_ = 0;
};

} // namespace ns
