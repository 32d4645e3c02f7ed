/*
 * Lays colour runs over a text document as layout formats and fills plain-text views with coloured
 * code. showCodeAttributedText puts the text in first, turns its colours into formats and its
 * colour runs into pointers to them, then has setBlockFormats cut those runs at block borders.
 * Because a block's formats are replaced as a set, the runs passed in must cover whole blocks,
 * even when only part of one changed.
 */
#include "codeemit/ui/CodeTextFormats.h"

#include "codeemit/ui/PMCodeHiglightingStorage.h"

#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

std::pair<qsizetype, qsizetype> setBlockFormats(QTextDocument& document, qsizetype from, qsizetype to,
                                                const std::vector<CodeFormatRun>& runs) {
    QTextBlock block = document.findBlock(int(from));
    // A start past the end falls back to the last block, so the loop has a block to work on.
    if (!block.isValid())
        block = document.lastBlock();
    // The end is exclusive: a range that stops where a block starts leaves that block alone, and
    // an empty range still takes the block of its start.
    const QTextBlock last = document.findBlock(int(std::max(from, to - 1)));
    const qsizetype start = block.position();
    qsizetype end = start;
    // Finds the first run that ends after the start, so a run begun in an earlier block still
    // colours this one.
    auto run = std::lower_bound(runs.begin(), runs.end(), start,
                                [](const CodeFormatRun& r, qsizetype p) { return r.location + r.length <= p; });
    for (;; block = block.next()) {
        const qsizetype blockStart = block.position();
        const qsizetype blockEnd = blockStart + block.length() - 1; // the separator is no character of the text
        end = blockEnd;
        QList<QTextLayout::FormatRange> ranges;
        for (; run != runs.end() && run->location < blockEnd; ++run) {
            const qsizetype s = std::max(run->location, blockStart);
            const qsizetype e = std::min(run->location + run->length, blockEnd);
            if (e > s)
                ranges.append({int(s - blockStart), int(e - s), *run->format});
            // The run is kept for the next block: in "ab\ncd" a run at 1 of length 3 colours "b"
            // here, then "c" from position 3.
            if (run->location + run->length > blockEnd)
                break; // it runs on into the next block (a line feed coloured with its line)
        }
        block.layout()->setFormats(ranges);
        if (block == last || !block.next().isValid())
            break;
    }
    document.markContentsDirty(int(start), int(end - start + 1));
    return {start, end};
}

void showCodeAttributedText(QPlainTextEdit& view, const codegen::CodeAttributedText& text) {
    view.setPlainText(text.string());
    QPalette palette = view.palette();
    // The fallback is the style's palette, not the view's, which an earlier call may have
    // recoloured.
    palette.setColor(QPalette::Text, text.baseColor() ? text.baseColor()->toQColor()
                                                      : view.style()->standardPalette().color(QPalette::Text));
    view.setPalette(palette);
    if (!text.fontName().isEmpty())
        view.document()->setDefaultFont(PMCodeHiglightingStorage::codeFont());
    // One format per colour (a file has a handful).
    std::vector<QTextCharFormat> formats(text.colors().size());
    // The vector must not grow from here on, since the runs point into it.
    for (std::size_t i = 0; i < formats.size(); ++i)
        formats[i].setForeground(text.colors()[i].toQColor());
    std::vector<CodeFormatRun> runs;
    runs.reserve(text.colorRuns().size());
    for (const codegen::CodeColorRun& run : text.colorRuns())
        runs.push_back({run.location, run.length, &formats[run.color]});
    setBlockFormats(*view.document(), 0, text.length(), runs);
}
