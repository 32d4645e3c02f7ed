#pragma once
// Colours on code shown in a text document: as each block's layout formats (the way a syntax
// highlighter colours), so neither the text, its undo stack nor a copy of it carries them, and
// a file of 10,000 lines takes them in one pass.
#include "codegen/CodeAttributedText.h"

#include <QTextCharFormat>

#include <vector>

class QPlainTextEdit;
class QTextDocument;

struct CodeFormatRun {
    qsizetype location = 0;
    qsizetype length = 0;
    const QTextCharFormat* format = nullptr;
};

// Replaces the formats of every block that holds a character of [from, to) with the runs
// (ascending, not overlapping) that fall in those blocks, and asks the layout to redraw them.
// Answers the range of the blocks touched.
std::pair<qsizetype, qsizetype> setBlockFormats(QTextDocument& document, qsizetype from, qsizetype to,
                                                const std::vector<CodeFormatRun>& runs);

// Shows coloured generated code in a plain-text view: its text, the colour runs, the colour
// under them (the view's text colour when none) and the code font.
void showCodeAttributedText(QPlainTextEdit& view, const codegen::CodeAttributedText& text);
