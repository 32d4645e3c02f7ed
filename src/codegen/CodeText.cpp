#include "codegen/CodeText.h"

#include "platform/ns/NumberFormatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace codegen {

namespace {

// Unpaired surrogates cannot be written as UTF-8; everything else is a whole code point.
template <class Escape>
QString escapeCodePoints(const QString& text, Escape escape) {
    // Most literals (names, key paths) are printable ASCII that neither language escapes.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u < 0x7F && u != u'\\' && u != u'"' && u != u'?';
    });
    if (plain)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(c);
            out.append(text[++i]);
            continue;
        }
        if (c.isSurrogate()) {
            out.append(QChar(0xFFFD));
            continue;
        }
        escape(out, c, i > 0 ? text[i - 1] : QChar());
    }
    return out;
}

// The escapes both languages share; false for any other character.
bool appendCommonEscape(QString& out, char16_t u) {
    switch (u) {
    case u'\\': out.append(QLatin1String("\\\\")); return true;
    case u'"': out.append(QLatin1String("\\\"")); return true;
    case u'\n': out.append(QLatin1String("\\n")); return true;
    case u'\r': out.append(QLatin1String("\\r")); return true;
    case u'\t': out.append(QLatin1String("\\t")); return true;
    default: return false;
    }
}

bool isLineBreak(char16_t u) {
    return u == u'\n' || u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

QString escapedObjCString(const QString& text) {
    return escapeCodePoints(text, [](QString& out, QChar c, QChar previous) {
        const char16_t u = c.unicode();
        if (appendCommonEscape(out, u))
            return;
        if (u == u'?') {
            // "??/" and friends are trigraphs where a compiler still honours them.
            out.append(previous == u'?' ? QLatin1String("\\?") : QLatin1String("?"));
            return;
        }
        if (u < 0x20 || u == 0x7F) {
            out.append(u'\\');
            out.append(QChar(u'0' + ((u >> 6) & 7)));
            out.append(QChar(u'0' + ((u >> 3) & 7)));
            out.append(QChar(u'0' + (u & 7)));
            return;
        }
        out.append(c);
    });
}

QString objcStringLiteral(const QString& text) {
    return QLatin1String("@\"") + escapedObjCString(text) + QLatin1Char('"');
}

QString escapedSwiftString(const QString& text) {
    return escapeCodePoints(text, [](QString& out, QChar c, QChar) {
        const char16_t u = c.unicode();
        if (appendCommonEscape(out, u))
            return;
        if (u == 0) {
            out.append(QLatin1String("\\0"));
            return;
        }
        if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029) {
            out.append(QLatin1String("\\u{") + QString::number(u, 16).toUpper() + QLatin1Char('}'));
            return;
        }
        out.append(c);
    });
}

QString swiftStringLiteral(const QString& text) {
    return QLatin1Char('"') + escapedSwiftString(text) + QLatin1Char('"');
}

QString commentText(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (isLineBreak(c.unicode()))
            c = u' ';
    return out;
}

QString decimalText(double value, int digits) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return ns::formatNumber(value, digits);
}

QString floatDecimalText(double value, int digits) { return decimalText(double(float(value)), digits); }

QString gText(double value, int precision, int width) {
    QString text = QStringLiteral("0");
    if (std::isfinite(value)) {
        char buf[64];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general,
                                             precision < 1 ? 1 : precision);
        if (ec == std::errc())
            text = QString::fromLatin1(buf, end - buf).toUpper();
    }
    while (text.size() < width)
        text.prepend(u' ');
    return text;
}

QString fixedText(double value, int digits) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    if (ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buf, end - buf);
}

QString integerText(long long value) { return QString::number(value); }

QString fill(const QString& format, std::initializer_list<QString> args) {
    return fill(format, QStringList(args));
}

QString fill(const QString& format, const QStringList& args) {
    qsizetype size = format.size();
    for (const QString& a : args)
        size += a.size();
    QString out;
    out.reserve(size);
    const QChar* f = format.constData();
    const qsizetype n = format.size();
    qsizetype next = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (f[i] != u'%' || f[i + 1] != u'@')
            continue;
        out.append(f + from, i - from);
        if (next < args.size())
            out.append(args[next]);
        ++next;
        from = i + 2;
        ++i;
    }
    out.append(f + from, n - from);
    return out;
}

QStringList presentTexts(const std::vector<CodeText>& texts) {
    QStringList out;
    for (const CodeText& t : texts)
        if (t)
            out.append(*t);
    return out;
}

CodeText joinTexts(const CodeText& a, const CodeText& b, int lineFeeds) {
    if (a && b)
        return *a + QString(lineFeeds, u'\n') + *b;
    return a ? a : b;
}

} // namespace codegen
