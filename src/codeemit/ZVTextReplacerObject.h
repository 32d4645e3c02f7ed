#pragma once
// The code tool's text-replacement rules. A rule records what its editor's fields held; the one
// kind that does anything (type 0) rewrites every image creation by name,
// "[UIImage imageNamed:X]", into the form that also names the bundle and the trait collection,
// so that the code loads its images from a framework bundle. Rules live in memory only.
#include <QString>

#include <cstdint>
#include <vector>

class ZVTextReplacerObject {
public:
    enum : std::int32_t { ZVTextReplaceImageCall = 0 };

    QString fromText; // recorded; no rule type reads it
    QString toText;   // recorded; no rule type reads it
    QString name;
    bool enabled = true; // shown with the rule; applying the rules does not consult it
    std::int32_t textReplaceType = ZVTextReplaceImageCall;

    friend bool operator==(const ZVTextReplacerObject&, const ZVTextReplacerObject&) = default;
};

namespace codetool {

// The text with a rule applied: type 0 rewrites the image calls, any other type changes nothing.
QString handleReplaceText(const QString& text, const ZVTextReplacerObject& rule);
// The text through every rule, in list order.
QString applyRules(const QString& text, const std::vector<ZVTextReplacerObject>& rules);
// "[…]" without its brackets when the text begins with "[" and its first "]" is its last
// character; otherwise the text unchanged.
QString checkAndRemoveBracket(const QString& text);
// The search expression of the image-call rule: a literal "[", the words of the call with
// each ":" followed by the rest of the line up to a "]" that lets the match end, a literal "]".
QString imageCallSearchPattern();

} // namespace codetool
