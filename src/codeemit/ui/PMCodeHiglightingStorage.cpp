#include "codeemit/ui/PMCodeHiglightingStorage.h"

#include "codeemit/ui/CodeTextFormats.h"
#include "codegen/CodeAttributedText.h"

#include <QFontDatabase>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>

using codegen::CodeColorRole;

PMCodeHiglightingStorage::PMCodeHiglightingStorage(QObject* parent)
    : QTextDocument(parent), colorizer_(codegen::highlightingStorageColorRules()) {
    // A plain-text layout, so plain-text views can show it.
    setDocumentLayout(new QPlainTextDocumentLayout(this));
    setDefaultFont(codeFont());
    for (std::size_t role = 1; role < formats_.size(); ++role)
        formats_[role].setForeground(palette().colorForRole(CodeColorRole(role)).toQColor());
    connect(this, &QTextDocument::contentsChange, this, &PMCodeHiglightingStorage::contentsDidChange);
}

QFont PMCodeHiglightingStorage::codeFont() {
    // The system's fixed font is not always fixed-pitch (some monospaced families carry wide
    // glyphs and are not reported as such), so the fixed family we install comes before it.
    static const QString kInstalledFixedFamily = QStringLiteral("DejaVu Sans Mono");
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontDatabase::hasFamily(codegen::CodeAttributedText::kFontName))
        font.setFamily(codegen::CodeAttributedText::kFontName);
    else if (QFontDatabase::hasFamily(kInstalledFixedFamily))
        font.setFamily(kInstalledFixedFamily);
    font.setPointSizeF(codegen::CodeAttributedText::kFontSize);
    return font;
}

QString PMCodeHiglightingStorage::documentText(int position, int length) const {
    if (length <= 0)
        return {};
    QTextCursor cursor(const_cast<PMCodeHiglightingStorage*>(this));
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    // As the plain text reads: paragraph separators are line feeds, no-break spaces blanks.
    QString text = cursor.selectedText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    return text;
}

void PMCodeHiglightingStorage::contentsDidChange(int position, int removed, int /*added*/) {
    if (colouring_)
        return;
    // The counts Qt reports may take in the separator after the last block, which the text
    // does not hold: what was added is what makes the lengths agree.
    const qsizetype oldLength = colorizer_.text().size();
    const qsizetype newLength = std::max(characterCount() - 1, 0);
    const qsizetype at = std::clamp<qsizetype>(position, 0, oldLength);
    const qsizetype gone = std::clamp<qsizetype>(removed, 0, oldLength - at);
    const qsizetype came = newLength - (oldLength - gone);
    if (came < 0 || at + came > newLength) {
        colorizer_.setText(toPlainText());
        colourRange(0, newLength);
        return;
    }
    const auto [from, to] = colorizer_.replaceText(at, gone, documentText(int(at), int(came)));
    colourRange(from, std::max(to, at + came));
}

void PMCodeHiglightingStorage::colourRange(qsizetype from, qsizetype to) {
    // Whole blocks: a block's formats are replaced together.
    const QTextBlock first = findBlock(int(from));
    const qsizetype start = first.isValid() ? first.position() : from;
    const QTextBlock last = findBlock(int(std::max(from, to - 1)));
    const qsizetype end = last.isValid() ? last.position() + last.length() - 1 : to;
    std::vector<CodeFormatRun> runs;
    for (const codegen::CodeRoleRun& run : colorizer_.runs(start, end))
        runs.push_back({run.location, run.length, &formats_[std::size_t(run.role)]});
    colouring_ = true;
    setBlockFormats(*this, from, to, runs);
    colouring_ = false;
}

std::optional<cg::Color> PMCodeHiglightingStorage::foregroundColorAtIndex(qsizetype index) const {
    const QTextBlock block = findBlock(int(index));
    if (!block.isValid())
        return std::nullopt;
    const qsizetype inBlock = index - block.position();
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (inBlock >= range.start && inBlock < range.start + range.length)
            for (std::size_t role = 1; role < formats_.size(); ++role)
                if (range.format == formats_[role])
                    return palette().colorForRole(CodeColorRole(role));
    return std::nullopt;
}

void PMCodeHiglightingStorage::replaceCharactersInRange(qsizetype location, qsizetype length, const QString& text) {
    QTextCursor cursor(this);
    const qsizetype size = characterCount() - 1;
    const qsizetype at = std::clamp<qsizetype>(location, 0, size);
    cursor.setPosition(int(at));
    cursor.setPosition(int(std::clamp<qsizetype>(at + length, at, size)), QTextCursor::KeepAnchor);
    cursor.insertText(text);
}
