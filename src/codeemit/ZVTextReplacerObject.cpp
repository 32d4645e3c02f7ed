#include "codeemit/ZVTextReplacerObject.h"

#include <QRegularExpression>
#include <QStringList>

namespace codetool {

namespace {

const QString kImageCall = QStringLiteral("UIImage imageNamed:");
const QString kImageCallTemplate =
    QStringLiteral("[UIImage imageNamed:<1> inBundle:nil compatibleWithTraitCollection:nil]");

// The template with every "<k>" replaced by the k-th argument (parts[k]) in one pass, so an
// argument that holds a marker's text is never replaced again.
QString fillMarkers(const QString& templateText, const QStringList& parts) {
    static const QRegularExpression marker(QStringLiteral("<([0-9]+)>"));
    QString out;
    qsizetype done = 0;
    for (auto it = marker.globalMatch(templateText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(templateText).mid(done, m.capturedStart() - done);
        const qsizetype k = m.captured(1).toLongLong();
        out += k >= 1 && k < parts.size() ? parts[k] : m.captured();
        done = m.capturedEnd();
    }
    out += QStringView(templateText).mid(done);
    return out;
}

} // namespace

QString imageCallSearchPattern() {
    // Every non-empty part of the call, split at ":", is followed by ":" and a run of word
    // characters, at-signs, double quotes, hyphens or any other character but a line end.
    // That alternation matches exactly what "." matches, and is written so: the spelled-out
    // form backtracks exponentially on a long line whose call is never closed.
    QString pattern;
    for (const QString& part : kImageCall.split(u':'))
        if (!part.isEmpty())
            pattern += QRegularExpression::escape(part) + QStringLiteral(":.*");
    return QStringLiteral("\\[") + pattern + QStringLiteral("\\]");
}

QString checkAndRemoveBracket(const QString& text) {
    if (text.startsWith(u'[') && text.indexOf(u']') == text.size() - 1)
        return text.mid(1, text.size() - 2);
    return text;
}

QString handleReplaceText(const QString& text, const ZVTextReplacerObject& rule) {
    if (rule.textReplaceType != ZVTextReplacerObject::ZVTextReplaceImageCall)
        return text;
    static const QRegularExpression search(imageCallSearchPattern(), QRegularExpression::UseUnicodePropertiesOption);
    struct Found {
        qsizetype start, length;
        QString rewritten;
    };
    std::vector<Found> found;
    for (auto it = search.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A call already in the bundle form stays: rewriting it again would garble it (the
        // rules are applied whenever the user asks, so twice over the same text is common).
        if (m.captured().contains(QStringLiteral(" inBundle:")))
            continue;
        const QStringList parts = checkAndRemoveBracket(m.captured()).split(u':');
        found.push_back({m.capturedStart(), m.capturedLength(), fillMarkers(kImageCallTemplate, parts)});
    }
    // Each rewrite takes the place of its own match as found: the last first, so the places
    // of the earlier ones stay where they were.
    QString out = text;
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        out.replace(it->start, it->length, it->rewritten);
    return out;
}

QString applyRules(const QString& text, const std::vector<ZVTextReplacerObject>& rules) {
    QString out = text;
    for (const ZVTextReplacerObject& rule : rules)
        out = handleReplaceText(out, rule);
    return out;
}

} // namespace codetool
