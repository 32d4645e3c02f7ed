#pragma once
// PMCodeHiglightingStorage: a text document that colours Objective-C drawing code every time
// its text changes, so a code view attached to it shows coloured code without the generator's
// help. Its colours are the generator's light palette; its patterns are its own (keywords,
// numbers, framework names, method words, support names, strings and import brackets,
// comments — in that order, a later one winning where they overlap).
//
// Every change leaves the colours exactly those of colouring the whole text from scratch
// (foreground colours only where a pattern matches, the code font everywhere). The work per
// change is proportional to the lines near it, not to the length of the text (see
// CodeColorizer), so a file of 10,000 lines recolours while the user types.
//
// The colours are the layout's formats of each block (as a syntax highlighter sets them), not
// character formats of the document: they never enter the text, its undo stack or a copy.
#include "codegen/CodeColorizer.h"
#include "codegen/CodeColoringRules.h"
#include "platform/cg/Color.h"

#include <QTextCharFormat>
#include <QTextDocument>

#include <array>
#include <optional>

class PMCodeHiglightingStorage : public QTextDocument {
    Q_OBJECT
public:
    explicit PMCodeHiglightingStorage(QObject* parent = nullptr);

    // The text, with line feeds between lines.
    QString string() const { return colorizer_.text(); }
    // The foreground colour shown at a character; nothing outside every pattern.
    std::optional<cg::Color> foregroundColorAtIndex(qsizetype index) const;
    // Replaces characters; the colours follow as for any other edit.
    void replaceCharactersInRange(qsizetype location, qsizetype length, const QString& text);

    const codegen::CodeColorPalette& palette() const { return codegen::CodeColorPalette::light(); }

    // The font over the whole text: "Menlo" at 11 points where it is installed, else the
    // system's fixed-width font at that size.
    static QFont codeFont();

private:
    void contentsDidChange(int position, int removed, int added);
    void colourRange(qsizetype from, qsizetype to);
    QString documentText(int position, int length) const;

    codegen::CodeColorizer colorizer_;
    std::array<QTextCharFormat, 8> formats_; // by role
    bool colouring_ = false;
};
