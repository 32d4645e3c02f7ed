#pragma once
// ns::UUID: random (version 4) identifiers; the string form is 36 upper-case characters.
#include <QString>
#include <QUuid>

#include <optional>

namespace ns {

class UUID {
public:
    UUID() : uuid_(QUuid::createUuid()) {}
    // Nil when the text is no UUID (either case is read).
    static std::optional<UUID> fromString(const QString& text);

    QString uuidString() const { return uuid_.toString(QUuid::WithoutBraces).toUpper(); }
    friend bool operator==(const UUID&, const UUID&) = default;
    std::size_t hash() const { return qHash(uuid_); }

    // A new UUID's string: the common use.
    static QString makeString() { return UUID().uuidString(); }

private:
    explicit UUID(QUuid uuid) : uuid_(uuid) {}
    QUuid uuid_;
};

inline std::optional<UUID> UUID::fromString(const QString& text) {
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() || text.size() != 36)
        return std::nullopt;
    return UUID(uuid);
}

} // namespace ns
