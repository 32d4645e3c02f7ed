/*
 * Keeps a text's colours as sorted runs that point by index into one colour table. setRoleRuns
 * starts both afresh and keeps the order of its input, which must therefore be ascending and free
 * of overlaps. paintColorRuns only appends to the table, so present indices stay good while it
 * rebuilds the runs. The lookup by index depends on that order.
 */
#include "codegen/CodeAttributedText.h"

#include "codegen/CodeColoringRules.h"

#include <algorithm>
#include <array>

namespace codegen {

// A binary search for the first run ending after the index. With runs over 0 to 2 and 5 to 6,
// index 3 finds the second, which has not begun, so the base colour answers.
std::optional<cg::Color> CodeAttributedText::foregroundColorAtIndex(qsizetype index) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                               [](qsizetype i, const CodeColorRun& run) { return i < run.location + run.length; });
    if (it != runs_.end() && it->location <= index)
        return colors_[it->color];
    return baseColor_;
}

void CodeAttributedText::setRoleRuns(const std::vector<CodeRoleRun>& runs, const CodeColorPalette& palette) {
    // The colours by role; roles of one colour (framework names next to method words) that
    // meet become one run.
    colors_.clear();
    std::array<std::uint16_t, 8> colorOfRole{};
    for (int role = 1; role < 8; ++role) {
        const cg::Color& color = palette.colorForRole(CodeColorRole(role));
        const auto it = std::find(colors_.begin(), colors_.end(), color);
        // For a new colour this is the slot the push below fills; it is read first because the
        // push may invalidate the iterator.
        colorOfRole[std::size_t(role)] = std::uint16_t(it - colors_.begin());
        if (it == colors_.end())
            colors_.push_back(color);
    }
    runs_.clear();
    runs_.reserve(runs.size());
    for (const CodeRoleRun& run : runs) {
        const std::uint16_t color = colorOfRole[std::size_t(run.role)];
        if (!runs_.empty() && runs_.back().location + runs_.back().length == run.location && runs_.back().color == color)
            runs_.back().length += run.length;
        else
            runs_.push_back({run.location, run.length, color});
    }
}

void CodeAttributedText::paintColorRuns(const std::vector<CodePaintRun>& painted) {
    if (painted.empty())
        return;
    // Colours by index, painted character by character (0: none), then runs again.
    std::vector<int> byChar(std::size_t(string_.size()), 0);
    // Cuts a run to the text: of 10 characters, location 8 with length 5 fills 8 and 9.
    auto paint = [&](qsizetype location, qsizetype length, int index) {
        const qsizetype s = std::clamp<qsizetype>(location, 0, string_.size());
        const qsizetype e = std::clamp<qsizetype>(location + length, s, string_.size());
        std::fill(byChar.begin() + s, byChar.begin() + e, index);
    };
    for (const CodeColorRun& run : runs_)
        paint(run.location, run.length, run.color + 1);
    for (const CodePaintRun& run : painted) {
        auto it = std::find(colors_.begin(), colors_.end(), run.color);
        if (it == colors_.end())
            it = colors_.insert(colors_.end(), run.color);
        paint(run.location, run.length, int(it - colors_.begin()) + 1);
    }
    runs_.clear();
    for (qsizetype i = 0; i < string_.size();) {
        qsizetype j = i + 1;
        while (j < string_.size() && byChar[std::size_t(j)] == byChar[std::size_t(i)])
            ++j;
        // Characters still at 0 get no run and so keep the base colour.
        if (byChar[std::size_t(i)] > 0)
            runs_.push_back({i, j - i, std::uint16_t(byChar[std::size_t(i)] - 1)});
        i = j;
    }
}

void CodeAttributedText::clearAttributes() {
    runs_.clear();
    colors_.clear();
    baseColor_.reset();
    fontName_.clear();
    fontSize_ = 0;
}

} // namespace codegen
