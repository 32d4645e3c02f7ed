#pragma once
// CodeAttributedText: generated code as the code windows show it — the text, foreground colour
// runs, the colour under them, and one font over the whole text. It is the attributed text of
// the generator's colouring, kept in this lean form because a file of 10,000 lines carries
// some hundred thousand runs (a general attributed string with a dictionary per run would
// cost more to build than to colour).
#include "codegen/CodeColorizer.h"
#include "platform/cg/Color.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace codegen {

struct CodeColorPalette;

// A stretch of characters in one colour: an index into the text's colours.
struct CodeColorRun {
    qsizetype location = 0;
    qsizetype length = 0;
    std::uint16_t color = 0;
    friend bool operator==(const CodeColorRun&, const CodeColorRun&) = default;
};

// A colour to paint over a stretch (word-list colouring).
struct CodePaintRun {
    qsizetype location = 0;
    qsizetype length = 0;
    cg::Color color;
};

class CodeAttributedText {
public:
    // The font coloured code is shown in: a fixed-width face, kept by this name in the text
    // (the windows fall back to the system's fixed-width font where it is not installed).
    static inline const QString kFontName = QStringLiteral("Menlo");
    static constexpr double kFontSize = 11;

    CodeAttributedText() = default;
    explicit CodeAttributedText(QString string) : string_(std::move(string)) {}

    const QString& string() const { return string_; }
    qsizetype length() const { return string_.size(); }

    // Ascending, not overlapping, never empty.
    const std::vector<CodeColorRun>& colorRuns() const { return runs_; }
    // The colours the runs name.
    const std::vector<cg::Color>& colors() const { return colors_; }
    const cg::Color& colorOfRun(const CodeColorRun& run) const { return colors_[run.color]; }
    // The colour of characters outside every run; nothing keeps the viewer's own text colour.
    const std::optional<cg::Color>& baseColor() const { return baseColor_; }
    void setBaseColor(std::optional<cg::Color> color) { baseColor_ = std::move(color); }
    // Empty until the text is coloured.
    const QString& fontName() const { return fontName_; }
    double fontSize() const { return fontSize_; }
    void setFont(const QString& name, double size) {
        fontName_ = name;
        fontSize_ = size;
    }
    bool hasAttributes() const { return !runs_.empty() || baseColor_ || !fontName_.isEmpty(); }

    // The foreground colour at an index: its run's, else the base colour.
    std::optional<cg::Color> foregroundColorAtIndex(qsizetype index) const;

    // Replaces every run by the role runs in the palette's colours.
    void setRoleRuns(const std::vector<CodeRoleRun>& runs, const CodeColorPalette& palette);
    // Paints the runs over the present ones, in order (a later run wins where they overlap).
    void paintColorRuns(const std::vector<CodePaintRun>& runs);
    // Drops every attribute.
    void clearAttributes();

    friend bool operator==(const CodeAttributedText&, const CodeAttributedText&) = default;

private:
    QString string_;
    std::vector<CodeColorRun> runs_;
    std::vector<cg::Color> colors_;
    std::optional<cg::Color> baseColor_;
    QString fontName_;
    double fontSize_ = 0;
};

} // namespace codegen
