/*
 * Keeps a string together with a list of attribute runs that tile it from the first character to
 * the last, without gaps. Edits cut the runs at the borders of the range, change or replace the
 * pieces between, and then join neighbours that hold equal attributes. Ranges given by callers are
 * first cut to the text, so the index arithmetic that follows can't wrap. Runs hold their
 * dictionaries through shared pointers, and an edit builds a new dictionary instead of changing a
 * shared one. Measuring and drawing build a temporary TextLayout from the string on each call and
 * keep nothing.
 */
#include "platform/cg/AttributedString.h"

#include <algorithm>

#include "platform/cg/GraphicsContext.h"
#include "platform/cg/TextLayout.h"

namespace cg {

// Empty text gets no run, so the attributes given with it are dropped; a run of length zero would
// break the tiling.
AttributedString::AttributedString(const QString& text, const TextAttributes& attributes) : text_(text) {
    if (!text_.isEmpty())
        runs_.push_back({Range{0, length()}, attributes});
}

// A null pointer stands for "no attributes". The static empty dictionary lets callers receive a
// reference in that case too.
const TextAttributes& RunAttributes::get() const {
    static const TextAttributes none;
    return shared_ ? *shared_ : none;
}

AttributedString AttributedString::withRuns(const QString& text,
                                            const std::vector<std::pair<std::uint64_t, RunAttributes>>& runs) {
    AttributedString out;
    out.text_ = text;
    std::uint64_t location = 0;
    const std::uint64_t length = out.length();
    for (const auto& [runLength, attributes] : runs) {
        // The subtraction can't wrap, because location grows only by amounts already cut to what
        // is left. With 5 characters and run lengths 3 and 4, the runs become {0, 3} and {3, 2}.
        const std::uint64_t n = std::min(runLength, length - location);
        if (n == 0)
            continue;
        // Compares the shared pointers, not the contents, which keeps this cheap for long texts.
        // Neighbours that are equal but held in separate dictionaries therefore stay separate
        // here.
        if (!out.runs_.empty() && out.runs_.back().attributes.sameAs(attributes))
            out.runs_.back().range.length += n;
        else
            out.runs_.push_back({Range{location, n}, attributes});
        location += n;
    }
    // Text the list didn't reach still needs a run, or the tiling would stop short of the end.
    if (location < length) {
        if (!out.runs_.empty() && out.runs_.back().attributes.empty())
            out.runs_.back().range.length += length - location;
        else
            out.runs_.push_back({Range{location, length - location}, RunAttributes()});
    }
    return out;
}

// Cuts a range to the text: with 10 characters, {4, 20} becomes {4, 6} and {12, 3} becomes {10,
// 0}.
Range AttributedString::clamp(Range range) const {
    const std::uint64_t start = std::min(range.location, length());
    // The length is tested before it is added, so a huge length meaning "to the end" can't
    // overflow the sum.
    const std::uint64_t end = std::min(range.length > length() ? length() : start + range.length, length());
    return Range{start, end >= start ? end - start : 0};
}

// Reports the stored run as it is, without looking at its neighbours. Past the end the result is
// empty and the effective range is {index, 0}.
TextAttributes AttributedString::attributesAtIndex(std::uint64_t index, Range* effective) const {
    for (const AttributeRun& run : runs_)
        if (locationInRange(index, run.range)) {
            if (effective)
                *effective = run.range;
            return run.attributes;
        }
    if (effective)
        *effective = Range{index, 0};
    return {};
}

std::optional<TextAttributeValue> AttributedString::attribute(const QString& name, std::uint64_t index,
                                                              Range* effective) const {
    // The run count serves as the "not found" mark, which also covers a string with no runs.
    std::size_t at = runs_.size();
    for (std::size_t i = 0; i < runs_.size(); ++i)
        if (locationInRange(index, runs_[i].range))
            at = i;
    if (at == runs_.size()) {
        if (effective)
            *effective = Range{index, 0};
        return std::nullopt;
    }
    const auto found = runs_[at].attributes.find(name);
    const std::optional<TextAttributeValue> value =
        found == runs_[at].attributes.end() ? std::nullopt : std::optional<TextAttributeValue>(found->second);
    // Neighbouring runs may differ in other attributes and still agree on this one, so the range
    // grows both ways from the run found. Absence counts as a value: runs that all lack the name
    // form one stretch.
    if (effective) {
        // The longest stretch around the index with the same value of this one attribute.
        const auto same = [&](const AttributeRun& run) {
            const auto f = run.attributes.find(name);
            const std::optional<TextAttributeValue> v =
                f == run.attributes.end() ? std::nullopt : std::optional<TextAttributeValue>(f->second);
            return v == value;
        };
        std::size_t first = at, last = at;
        while (first > 0 && same(runs_[first - 1]))
            --first;
        while (last + 1 < runs_.size() && same(runs_[last + 1]))
            ++last;
        *effective = Range{runs_[first].range.location, rangeMax(runs_[last].range) - runs_[first].range.location};
    }
    return value;
}

// Makes a run border at the position and returns the index of the run that starts there. Splitting
// {0, 10} at 4 gives {0, 4} and {4, 6} and returns 1. At or past the end of the text nothing is
// cut and the run count is returned.
std::size_t AttributedString::splitAt(std::uint64_t position) {
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        AttributeRun& run = runs_[i];
        if (run.range.location == position)
            return i;
        if (locationInRange(position, run.range)) {
            // The tail is built and the head shortened before the insert, which may move the runs
            // and leave the reference dangling.
            AttributeRun tail{Range{position, rangeMax(run.range) - position}, run.attributes};
            run.range.length = position - run.range.location;
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            return i + 1;
        }
    }
    return runs_.size();
}

// Joins by content, unlike withRuns, since edits leave equal attributes in separate dictionaries.
// The runs must already be in order.
void AttributedString::coalesce() {
    std::vector<AttributeRun> merged;
    for (AttributeRun& run : runs_) {
        if (run.range.length == 0)
            continue;
        if (!merged.empty() && merged.back().attributes == run.attributes)
            merged.back().range.length += run.range.length;
        else
            merged.push_back(std::move(run));
    }
    runs_ = std::move(merged);
}

template <class Edit>
void AttributedString::editRange(Range range, Edit edit) {
    const Range r = clamp(range);
    if (r.length == 0)
        return;
    // The start is split first: the second split only adds a run after it, so this index stays
    // valid.
    const std::size_t first = splitAt(r.location);
    splitAt(rangeMax(r));
    for (std::size_t i = first; i < runs_.size() && runs_[i].range.location < rangeMax(r); ++i) {
        // Works on a copy, because the same dictionary may be shared with other runs or with
        // copies of the string.
        TextAttributes edited = runs_[i].attributes;
        edit(edited);
        runs_[i].attributes = RunAttributes(std::move(edited));
    }
    coalesce();
}

void AttributedString::setAttributes(const TextAttributes& attributes, Range range) {
    editRange(range, [&](TextAttributes& a) { a = attributes; });
}

void AttributedString::addAttribute(const QString& name, const TextAttributeValue& value, Range range) {
    editRange(range, [&](TextAttributes& a) { a[name] = value; });
}

void AttributedString::addAttributes(const TextAttributes& attributes, Range range) {
    editRange(range, [&](TextAttributes& a) {
        for (const auto& [k, v] : attributes)
            a[k] = v;
    });
}

void AttributedString::removeAttribute(const QString& name, Range range) {
    editRange(range, [&](TextAttributes& a) { a.erase(name); });
}

void AttributedString::replaceCharactersInRange(Range range, const QString& text) {
    const Range r = clamp(range);
    // Taken by value before the runs change. An insertion at the very start has no character
    // before it and uses the first run; an empty string gives no attributes.
    TextAttributes inherited;
    if (r.length > 0)
        inherited = attributesAtIndex(r.location);
    else if (r.location > 0)
        inherited = attributesAtIndex(r.location - 1);
    else if (!runs_.empty())
        inherited = runs_.front().attributes;
    // Cut the replaced runs out, then put the new text in as a run of its own.
    std::vector<AttributeRun> out;
    const std::uint64_t end = rangeMax(r), added = static_cast<std::uint64_t>(text.size());
    bool inserted = false;
    const auto insertNew = [&] {
        if (!inserted && added > 0)
            out.push_back({Range{r.location, added}, inherited});
        // Set even when the new text is empty, so that a deletion adds no run and later calls do
        // nothing.
        inserted = true;
    };
    for (const AttributeRun& run : runs_) {
        const std::uint64_t s = run.range.location, e = rangeMax(run.range);
        if (e <= r.location) {
            out.push_back(run);
            continue;
        }
        if (s < r.location)
            out.push_back({Range{s, r.location - s}, run.attributes});
        insertNew();
        if (e > end) {
            // The part of the run behind the cut, moved by the change in length. Replacing {2, 2}
            // by three characters in a run {0, 6} gives keep = 4 and a tail of {5, 2}.
            const std::uint64_t keep = std::max(s, end);
            out.push_back({Range{keep - r.length + added, e - keep}, run.attributes});
        }
    }
    // Reached without an insertion when every run ends at or before the location, as when adding
    // at the end or to an empty string.
    insertNew();
    text_.replace(static_cast<qsizetype>(r.location), static_cast<qsizetype>(r.length), text);
    runs_ = std::move(out);
    coalesce();
}

void AttributedString::appendAttributedString(const AttributedString& other) {
    // The old length and the copy of the runs are taken before anything grows, so a string can be
    // appended to itself.
    const std::uint64_t base = length();
    const std::vector<AttributeRun> theirs = other.runs_;
    text_ += other.text_;
    for (AttributeRun run : theirs) {
        run.range.location += base;
        runs_.push_back(std::move(run));
    }
    coalesce();
}

AttributedString AttributedString::attributedSubstringFromRange(Range range) const {
    const Range r = clamp(range);
    AttributedString out;
    out.text_ = text_.mid(static_cast<qsizetype>(r.location), static_cast<qsizetype>(r.length));
    for (const AttributeRun& run : runs_) {
        const Range part = intersectionRange(run.range, r);
        // Locations are counted from the start of the substring; the dictionary itself is shared,
        // not copied.
        if (part.length > 0)
            out.runs_.push_back({Range{part.location - r.location, part.length}, run.attributes});
    }
    return out;
}

Rect AttributedString::boundingRectWithSize(Size size, unsigned options) const {
    if (options & kStringDrawingUsesLineFragmentOrigin) {
        // A width or height of zero or less means no limit in that direction.
        TextLayout layout(*this, Size{size.width > 0 ? size.width : TextLayout::kUnlimited,
                                      size.height > 0 ? size.height : TextLayout::kUnlimited}, 0);
        const Rect used = layout.usedRectForTextContainer();
        return makeRect(0, 0, used.size.width, used.size.height);
    }
    // Without the option the given size plays no part, and empty text gets a baseline offset of 0.
    TextLayout layout(*this, Size{TextLayout::kUnlimited, TextLayout::kUnlimited}, 0);
    const Rect used = layout.usedRectForTextContainer();
    const double descent = layout.numberOfGlyphs() > 0 ? layout.baselineOffsetForGlyphAtIndex(0) : 0;
    return makeRect(0, -descent, used.size.width, used.size.height);
}

Size AttributedString::size() const {
    TextLayout layout(*this, Size{TextLayout::kUnlimited, TextLayout::kUnlimited}, 0);
    return layout.usedRectForTextContainer().size;
}

void AttributedString::drawAtPoint(GraphicsContext& context, Point point) const {
    TextLayout layout(*this, Size{TextLayout::kUnlimited, TextLayout::kUnlimited}, 0);
    const Size used = layout.usedRectForTextContainer().size;
    // Drawing starts from the top edge. In an unflipped context y grows upwards, so a point at y =
    // 20 with text 15 high gives a top of 35.
    const Point top{point.x, context.isFlipped() ? point.y : point.y + used.height};
    layout.drawGlyphsForGlyphRange(context, Range{0, static_cast<std::uint64_t>(layout.numberOfGlyphs())}, top);
}

void AttributedString::drawInRect(GraphicsContext& context, const Rect& rect) const {
    const Rect r = rectStandardize(rect);
    TextLayout layout(*this, r.size, 0);
    const Point top{r.origin.x, context.isFlipped() ? r.origin.y : r.origin.y + r.size.height};
    // The saved state keeps the clip from affecting what the caller draws next.
    context.saveGState();
    context.clipToRect(r);
    layout.drawGlyphsForGlyphRange(context, Range{0, static_cast<std::uint64_t>(layout.numberOfGlyphs())}, top);
    context.restoreGState();
}

// Mixes in run lengths and attribute counts but not the values. Equal strings still hash alike,
// while strings that differ only in attribute values collide and are told apart by ==.
std::size_t AttributedString::hash() const {
    std::size_t h = qHash(text_);
    for (const AttributeRun& run : runs_)
        h = h * 31 + run.range.length * 7 + run.attributes.size();
    return h;
}

} // namespace cg
