#pragma once
// A property list written in the old text form, for tests: strings quoted, integers and
// reals bare (as a keyed archive read from text expects them), booleans as bare 1 and 0,
// data in angle brackets. Recursive: for test values only.
#include <QByteArray>
#include <QString>

#include "platform/ns/Value.h"

namespace openstep {

inline QByteArray quoted(const QString& s) {
    QByteArray out("\"");
    for (QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += '\\';
            out += char(c.unicode());
        } else if (c == QLatin1Char('\n')) {
            out += "\\n";
        } else if (c.unicode() < 0x20 || c.unicode() >= 0x7F) {
            out += QStringLiteral("\\U%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')).toLatin1();
        } else {
            out += char(c.unicode());
        }
    }
    return out + "\"";
}

inline QByteArray text(const ns::Value& v, int indent = 0) {
    const QByteArray pad(indent * 2, ' ');
    switch (v.kind()) {
    case ns::ValueKind::Dictionary: {
        QByteArray out("{\n");
        for (const auto& [key, value] : v.toDictionary())
            out += pad + "  " + quoted(key) + " = " + text(value, indent + 1) + ";\n";
        return out + pad + "}";
    }
    case ns::ValueKind::Array: {
        QByteArray out("(\n");
        const ns::Array& items = v.toArray();
        for (std::size_t i = 0; i < items.size(); ++i)
            out += pad + "  " + text(items[i], indent + 1) + (i + 1 < items.size() ? ",\n" : "\n");
        return out + pad + ")";
    }
    case ns::ValueKind::Integer: return QByteArray::number(v.toInteger());
    case ns::ValueKind::Bool: return v.toBool() ? "1" : "0";
    case ns::ValueKind::Float:
    case ns::ValueKind::Double: {
        QByteArray r = QByteArray::number(v.toDouble(), 'g', 17);
        if (!r.contains('.') && !r.contains('e'))
            r += ".0";
        return r;
    }
    case ns::ValueKind::Data: return "<" + v.toData().toHex() + ">";
    default: return quoted(v.toString());
    }
}

} // namespace openstep
