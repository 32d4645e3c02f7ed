#pragma once
// Text with attributes over ranges of characters (UTF-16 code units, as the platform counts).
// Ranges beyond the end are cut to the text instead of raising.
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/cg/Geometry.h"
#include "platform/cg/TextAttributes.h"

namespace cg {

class GraphicsContext;

// A run's attributes, shared by the runs and copies that hold the same ones until one of them
// is edited (decoded text keeps one dictionary per distinct dictionary of its file).
class RunAttributes {
public:
    RunAttributes() = default;
    RunAttributes(TextAttributes attributes)
        : shared_(std::make_shared<const TextAttributes>(std::move(attributes))) {}
    explicit RunAttributes(std::shared_ptr<const TextAttributes> shared) : shared_(std::move(shared)) {}

    const TextAttributes& get() const;
    operator const TextAttributes&() const { return get(); }
    TextAttributes::const_iterator begin() const { return get().begin(); }
    TextAttributes::const_iterator end() const { return get().end(); }
    TextAttributes::const_iterator find(const QString& name) const { return get().find(name); }
    std::size_t size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    // Whether two hold the very same dictionary (equal without comparing).
    bool sameAs(const RunAttributes& other) const { return shared_ == other.shared_; }
    const void* identity() const { return shared_.get(); }

    friend bool operator==(const RunAttributes& a, const RunAttributes& b) {
        return a.sameAs(b) || a.get() == b.get();
    }

private:
    std::shared_ptr<const TextAttributes> shared_;
};

struct AttributeRun {
    Range range;
    RunAttributes attributes;
    friend bool operator==(const AttributeRun&, const AttributeRun&) = default;
};

// Options of boundingRectWithSize.
enum StringDrawingOptions : unsigned {
    kStringDrawingUsesLineFragmentOrigin = 1u << 0,
    kStringDrawingUsesFontLeading = 1u << 1,
};

class AttributedString {
public:
    AttributedString() = default;
    explicit AttributedString(const QString& text, const TextAttributes& attributes = {});
    // Text with runs of the given lengths, in order from the start; text past the last run
    // has no attributes. Neighbouring runs are joined when they hold the same dictionary
    // (RunAttributes::sameAs): give equal dictionaries as one shared dictionary. Lengths
    // beyond the text are cut to it.
    static AttributedString withRuns(const QString& text, const std::vector<std::pair<std::uint64_t, RunAttributes>>& runs);

    const QString& string() const { return text_; }
    std::uint64_t length() const { return static_cast<std::uint64_t>(text_.size()); }

    // The attributes at `index`, and the run they hold over; empty past the end.
    TextAttributes attributesAtIndex(std::uint64_t index, Range* effectiveRange = nullptr) const;
    std::optional<TextAttributeValue> attribute(const QString& name, std::uint64_t index,
                                                Range* effectiveRange = nullptr) const;
    // Runs of equal attributes, in order, covering the whole text.
    const std::vector<AttributeRun>& runs() const { return runs_; }

    void setAttributes(const TextAttributes& attributes, Range range);
    void addAttribute(const QString& name, const TextAttributeValue& value, Range range);
    void addAttributes(const TextAttributes& attributes, Range range);
    void removeAttribute(const QString& name, Range range);
    // Inserted text takes the attributes of the first replaced character (or of the one
    // before an insertion point).
    void replaceCharactersInRange(Range range, const QString& text);
    void appendAttributedString(const AttributedString& other);
    AttributedString attributedSubstringFromRange(Range range) const;

    // Measuring and drawing (TextLayout does the work). With kStringDrawingUsesLineFragmentOrigin
    // the text wraps within size.width and the rectangle starts at (0, 0) with the used size;
    // without it the text is one line and the origin sits on the baseline (y = -descent).
    Rect boundingRectWithSize(Size size, unsigned options) const;
    Size size() const;  // one line per paragraph, unlimited width
    // Unflipped contexts: the point is the bottom-left of the text; flipped: the top-left.
    void drawAtPoint(GraphicsContext& context, Point point) const;
    // The text wraps within the rectangle, starting at its top.
    void drawInRect(GraphicsContext& context, const Rect& rect) const;

    AttributedString copy() const { return *this; }
    bool isEqual(const AttributedString& other) const { return *this == other; }
    friend bool operator==(const AttributedString&, const AttributedString&) = default;
    std::size_t hash() const;

private:
    Range clamp(Range range) const;
    std::size_t splitAt(std::uint64_t position);  // index of the run starting at position
    void coalesce();
    template <class Edit>
    void editRange(Range range, Edit edit);

    QString text_;
    std::vector<AttributeRun> runs_;
};

} // namespace cg

template <>
struct std::hash<cg::AttributedString> {
    std::size_t operator()(const cg::AttributedString& s) const { return s.hash(); }
};
