// PMPathGroup: text, font and image content. The text attributes live in one dictionary keyed
// by the platform's attribute names, built on first read and kept in step by the setters.
#include "pathmodel/PMPathGroup.h"

#include "pathmodel/PMKeyValue.h"

#include "foundation/ColorHexString.h"
#include "foundation/IdentifierSanitizer.h"
#include "foundation/ZVGeometry.h"
#include "pathmodel/PMModelChecks.h"
#include "platform/cg/Font.h"
#include "platform/cg/Gradient.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/cg/TextAttributes.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <cmath>

namespace {
// Keeps a layer's text fields and its attribute dictionary in step, and holds the setters for its
// contents image and mask. A typical text setter records the old value for undo, stores the new
// one, writes or erases the matching entry through updateTextAttributeValue and then tells the
// delegate, which can therefore read both in their new state. For measuring and drawing,
// textAttributesForLayout turns the entries into typed values, and attributedText joins them with
// the text; vertical centring and the gradient image take their sizes from that. Simpler
// properties go through setWithUndo, whose result tells the caller whether follow-up work is
// needed.
const QString kFontAttr = QStringLiteral("NSFont");
const QString kColorAttr = QStringLiteral("NSColor");
const QString kParagraphAttr = QStringLiteral("NSParagraphStyle");
const QString kStrokeWidthAttr = QStringLiteral("NSStrokeWidth");
const QString kStrokeColorAttr = QStringLiteral("NSStrokeColor");
const QString kUnderlineStyleAttr = QStringLiteral("NSUnderline");
const QString kUnderlineColorAttr = QStringLiteral("NSUnderlineColor");
const QString kKernAttr = QStringLiteral("NSKern");
const QString kLigatureAttr = QStringLiteral("NSLigature");
const QString kWritingDirectionAttr = QStringLiteral("NSWritingDirection");
constexpr double kTextUndoWindow = 0.5;

// Setters ask this beside comparing the field, because a field can already hold the wanted value
// while the dictionary has no entry for it. An equal value is skipped only once its entry exists.
bool hasEntry(const ns::Dictionary& d, const QString& key) { return d.find(key) != d.end(); }

} // namespace

// Tries ever looser matches and always ends with a font, so callers need no failure branch. An
// unknown type of the system family becomes Regular.
cg::Font PMPathGroup::fontForFamilyName(const QString& family, const QString& type, double size) {
    if (family.compare(QStringLiteral("san francisco"), Qt::CaseInsensitive) == 0)
        return cg::Font::systemFontOfSize(size, cg::Font::weightFromName(type).value_or(cg::FontWeight::Regular));
    if (std::optional<cg::Font> f = cg::Font::fontWithFamily(family, type, size))
        return *f;
    // textAttributes passes the font name as the family when no family is set, so the text is also
    // tried as a font's own name.
    if (std::optional<cg::Font> f = cg::Font::fontWithName(family, size))
        return *f;
    return cg::Font::systemFontOfSize(size);
}

ns::Dictionary& PMPathGroup::textAttributes() const {
    if (!textAttributes_) {
        // The defaults are written straight into the fields although the method is const: a first
        // read leaves no undo step for them.
        auto* self = const_cast<PMPathGroup*>(this);
        // A layer whose font was never chosen writes with Helvetica, at 12 points unless it
        // has a size: a decoded text whose family this machine lacks keeps its size.
        if (fontName_.isEmpty()) {
            self->fontName_ = QStringLiteral("Helvetica");
            if (fontSize_ <= 0)
                self->fontSize_ = 12;
        }
        // The colour entry below dereferences fillColor_, so a layer without a fill colour gets
        // black first.
        if (!self->fillColor_)
            self->fillColor_ = colorWithHexString(QStringLiteral("#000000"));
        ns::Dictionary d;
        // The 12 here only guards the font being made: a layer with a font name and size 0 gets a
        // 12 point font while fontSize_ stays 0.
        d[kFontAttr] = ns::Value(std::make_shared<cg::Font>(
            fontForFamilyName(fontFamilyName_.isEmpty() ? fontName_ : fontFamilyName_, fontTypeName_,
                              double(fontSize_ > 0 ? fontSize_ : 12))));
        d[kColorAttr] = *fillColor_;
        // The paragraph style is kept as its alignment; attributedText makes the style.
        d[kParagraphAttr] = ns::Value(std::int64_t(textAlignment_));
        textAttributes_ = std::move(d);
    }
    return *textAttributes_;
}

cg::TextAttributes PMPathGroup::textAttributesForLayout() const {
    cg::TextAttributes out;
    for (const auto& [key, value] : textAttributes()) {
        if (key == kFontAttr) {
            // An entry that holds no font is dropped here and replaced by the fallback after the
            // loop.
            if (std::shared_ptr<cg::Font> font = value.toFont())
                out[key] = *font;
        } else if (key == kColorAttr || key == kStrokeColorAttr || key == kUnderlineColorAttr) {
            // An entry of one of these keys that is not a colour is left out of the layout rather
            // than converted.
            if (value.kind() == ns::ValueKind::Color)
                out[key] = value.toColor();
        } else if (key == kParagraphAttr) {
            // The alignment is stored as a plain number, so this branch has to come before the
            // general number branch, which would pass it on as a double instead of a paragraph
            // style.
            cg::ParagraphStyle style = cg::ParagraphStyle::defaultParagraphStyle();
            switch (value.toInteger()) {
            case 0: style.alignment = cg::TextAlignment::Left; break;
            case 1: style.alignment = cg::TextAlignment::Center; break;
            case 2: style.alignment = cg::TextAlignment::Right; break;
            case 3: style.alignment = cg::TextAlignment::Justified; break;
            default: style.alignment = cg::TextAlignment::Natural; break;
            }
            out[key] = style;
        } else if (key == kWritingDirectionAttr) {
            std::vector<std::int64_t> direction;
            if (value.isCollection())
                for (const ns::Value& v : value.toArray())
                    direction.push_back(v.toInteger());
            out[key] = direction;
        } else if (value.isNumber()) {
            // Stroke width, kerning, ligature and underline style all end here and reach the
            // layout as doubles, whatever number type the setter stored.
            out[key] = value.toDouble();
        }
    }
    // The font is never missing from a layout: the system font of the size stands in.
    if (out.find(kFontAttr) == out.end())
        out[kFontAttr] = cg::Font::systemFontOfSize(double(fontSize_ > 0 ? fontSize_ : 12));
    return out;
}

cg::AttributedString PMPathGroup::attributedText() const { return cg::AttributedString(text_, textAttributesForLayout()); }

void PMPathGroup::setNewTextAttributes(const cg::TextAttributes& attributes) {
    const std::shared_ptr<ns::UndoManager> undo = undoManager();
    // The setters below each register their own undo; the group makes them one step for the user.
    // The end call must be reached whenever this one was made.
    if (undo)
        undo->beginUndoGrouping();
    if (const cg::Font* font = cg::attributeAs<cg::Font>(attributes, kFontAttr)) {
        // The fraction is cut off, not rounded: a 13.7 point font gives size 13.
        setFontSize(std::int64_t(std::trunc(font->pointSize())));
        setFontName(font->fontName());
        // The family and type fields are not assigned here, but what they show depends on the
        // font, so their observers are told as well.
        for (const QString& key : {QStringLiteral("fontFamilyName"), QStringLiteral("fontTypeName")}) {
            willChangeValueForKey(key);
            didChangeValueForKey(key);
        }
    }
    if (const cg::Color* color = cg::attributeAs<cg::Color>(attributes, kColorAttr))
        setFillColor(*color);
    if (const cg::ParagraphStyle* style = cg::attributeAs<cg::ParagraphStyle>(attributes, kParagraphAttr))
        setTextParaghraphStyle(*style);
    // Kerning is taken in whole units from 1 upwards: 2.7 becomes 2, while 0.8 and -2 are ignored
    // and the layer keeps the kerning it had.
    if (const double* kern = cg::attributeAs<double>(attributes, kKernAttr); kern && std::int64_t(*kern) >= 1)
        setTextKerning(double(std::int64_t(*kern)));
    if (undo)
        undo->endUndoGrouping();
}

void PMPathGroup::updateTextAttributeValue(const std::optional<ns::Value>& value, const QString& key) {
    if (key.isEmpty())
        return;
    // The getter builds the dictionary if needed, so a change made before the first read lands in
    // a full set of attributes. A missing value and a nil value both erase the entry.
    ns::Dictionary& d = textAttributes();
    if (value && !value->isNil())
        d[key] = *value;
    else
        d.erase(key);
}

void PMPathGroup::applyFontToAttributes() {
    const QString family = fontFamilyName_.isEmpty() ? QStringLiteral("Helvetica") : fontFamilyName_;
    // The family's own font of the chosen type, also for the system family (whose member
    // names are weights, not fonts).
    updateTextAttributeValue(ns::Value(std::make_shared<cg::Font>(fontForFamilyName(family, fontTypeName_, double(fontSize_)))),
                             kFontAttr);
}

// ---- Text ----

void PMPathGroup::setText(const QString& text) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("text"));
    if (text == text_)
        return;
    const double now = PMGlobalHelper::sharedInstance().runLoop().currentTime();
    // Quick typing shares one undo step. The window runs from the last registered step, not from
    // the last change: with edits at 0, 0.3 and 0.6 seconds, the first and third register the text
    // they replace and the second does not.
    if (!lastUndoSetText_ || now - lastUndoSetText_->secondsSinceReferenceDate > kTextUndoWindow) {
        registerUndoSetter<PMPathGroup>(&PMPathGroup::setText, text_);
        lastUndoSetText_ = ns::Date{now};
    }
    {
        PMChangeAnnouncement announce(*this, QStringLiteral("text"));
        text_ = text;
    }
    // What the canvas, the layer's icon and the code show follows the text.
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeTextAttributes);
}

void PMPathGroup::setTextAlignment(PMTextAlignment alignment) {
    if (setWithUndo(textAlignment_, alignment, &PMPathGroup::setTextAlignment, QStringLiteral("textAlignment"), -1)) {
        // The entry is written before the delegate is told, so a redraw started by that notice
        // already finds the new alignment.
        updateTextAttributeValue(ns::Value(std::int64_t(alignment)), kParagraphAttr);
        tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeTextAttributes);
    }
}

void PMPathGroup::setWrapped(bool v) {
    setWithUndo(wrapped_, v, &PMPathGroup::setWrapped, QStringLiteral("wrapped"), PMPathUpdateTypeTextAttributes);
}

void PMPathGroup::setTextTruncationMode(PMTextTruncationMode mode) {
    setWithUndo(textTruncationMode_, mode, &PMPathGroup::setTextTruncationMode, QStringLiteral("textTruncationMode"),
                PMPathUpdateTypeTextAttributes);
}

void PMPathGroup::setShadowFillType(std::int32_t type) {
    setWithUndo(shadowFillType_, type, &PMPathGroup::setShadowFillType, QStringLiteral("shadowFillType"),
                PMPathUpdateTypeShadow);
}

void PMPathGroup::setTextHorizontalInset(double v) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("textHorizontalInset"));
    // NaN is unequal even to itself, so without this test it would count as a change each time it
    // was set. The vertical inset is guarded in the same way.
    if (std::isfinite(v))
        setWithUndo(textHorizontalInset_, v, &PMPathGroup::setTextHorizontalInset, QStringLiteral("textHorizontalInset"),
                    PMPathUpdateTypeTextAttributes);
}

void PMPathGroup::setTextVerticalInset(double v) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("textVerticalInset"));
    if (std::isfinite(v))
        setWithUndo(textVerticalInset_, v, &PMPathGroup::setTextVerticalInset, QStringLiteral("textVerticalInset"),
                    PMPathUpdateTypeTextAttributes);
}

void PMPathGroup::setTextInsetCenterMode(bool v) {
    // Only switching the mode on recentres the text; switching it off leaves the inset where
    // centring put it.
    if (setWithUndo(textInsetCenterMode_, v, &PMPathGroup::setTextInsetCenterMode, QStringLiteral("textInsetCenterMode"), -1)
        && v)
        centerTextFont();
}

void PMPathGroup::setAdvancedTextAttributesEnabled(bool v) {
    if (!setWithUndo(advancedTextAttributesEnabled_, v, &PMPathGroup::setAdvancedTextAttributesEnabled,
                     QStringLiteral("advancedTextAttributesEnabled"), -1))
        return;
    // Reached only after a real change, and keeps the normal text flag the opposite of this one.
    setUseNormalText(!v);
}

void PMPathGroup::setFontName(const QString& name) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("fontName"));
    if (name == fontName_)
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setFontName, fontName_);
    {
        PMChangeAnnouncement announce(*this, QStringLiteral("fontName"));
        fontName_ = name;
    }
    // The exact font of that name is preferred; if there is none, the font is derived from the
    // stored family and type, so the entry is still filled.
    if (std::optional<cg::Font> font = cg::Font::fontWithName(name, double(fontSize_)))
        updateTextAttributeValue(ns::Value(std::make_shared<cg::Font>(*font)), kFontAttr);
    else
        applyFontToAttributes();
    // Centring ends with its own batch notice to the delegate, hence the single notice only in the
    // other branch.
    if (textInsetCenterMode_)
        centerTextFont();
    else
        tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeTextAttributes);
}

void PMPathGroup::setFontSize(std::int64_t size) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("fontSize"));
    if (size == fontSize_)
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setFontSize, fontSize_);
    {
        PMChangeAnnouncement announce(*this, QStringLiteral("fontSize"));
        fontSize_ = size;
    }
    // The current font is made again at the new size, since a font object carries its size. A name
    // that is not a font falls back to the family and type.
    if (std::optional<cg::Font> font = cg::Font::fontWithName(fontName_, double(size)))
        updateTextAttributeValue(ns::Value(std::make_shared<cg::Font>(*font)), kFontAttr);
    else
        applyFontToAttributes();
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeTextAttributes);
}

// The family and type are kept; the font is the family member of that type. For the system
// family the member names are weights, so the font comes from the family and type directly
// and the text never loses its font.
void PMPathGroup::setFontFamilyName(const QString& family, const QString& type) {
    // Both are stored before setFontName runs, because its fallback reads them.
    fontFamilyName_ = family;
    fontTypeName_ = type;
    const bool system = family.compare(QStringLiteral("san francisco"), Qt::CaseInsensitive) == 0;
    static const char* const weights[] = {"Regular", "UltraLight", "Thin", "Light", "Medium", "Bold", "Heavy", "Black"};
    QString chosen;
    if (system) {
        // Regular stays chosen when the type matches no listed weight. The comparison is
        // case-sensitive, so "bold" also ends as Regular.
        chosen = QString::fromLatin1(weights[0]);
        for (const char* w : weights)
            if (type == QLatin1String(w))
                chosen = type;
    } else {
        // The member of that type, else the family's regular face: a type the family lacks
        // (or none, as imported text has) must not reopen in whichever face is listed first.
        chosen = family;
        if (const std::optional<cg::FontMember> member = cg::Font::memberOfFamily(family, {type}))
            chosen = member->fontName;
    }
    setFontName(chosen);
    // setFontName returns at once when the name is unchanged, as when another family had already
    // left "Bold" there, so the font entry is set again here for the system family.
    if (system)
        applyFontToAttributes();
}

void PMPathGroup::centerTextFont() { centerTextFontForFrame(bezierPathBounds(), true); }

void PMPathGroup::centerTextFontForFrame(cg::Rect frame, bool tellDelegate) {
    if (!pmIsFinite(frame))
        return;
    // The text is measured within the frame's size, so a narrow frame that wraps it into more
    // lines also lowers the inset.
    const cg::Rect used = attributedText().boundingRectWithSize(frame.size, cg::kStringDrawingUsesLineFragmentOrigin);
    const cg::Rect centred = ZVRectWithSizeCenteredInRect(used.size.width, used.size.height, frame);
    // Rounded down to a whole unit: text 37 high in a frame 100 high leaves 31.5 above it, giving
    // an inset of 31.
    const double d = std::floor(float(centred.origin.y - frame.origin.y));
    if (tellDelegate)
        willBatchUpdatePathAttributes();
    // Text as tall as the frame or taller gives zero or less, and the previous inset then stays;
    // it is not reset to 0.
    if (d > 0)
        setTextVerticalInset(d);
    if (tellDelegate)
        didBatchUpdatePathAttributesWithType(PMPathUpdateTypeTextAttributes);
}

std::shared_ptr<cg::Image> PMPathGroup::gradientImageOfCurrentText() const {
    const cg::Size size = attributedText().size();
    // Written as a negated comparison so that NaN is refused too; empty sizes and infinities also
    // give no image.
    if (!(size.width > 0 && size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height))
        return nullptr;
    const cg::Gradient gradient(cg::Color::colorWithDeviceRed(0, 1, 1, 1), cg::Color::colorWithDeviceRed(1, 1, 0, 1),
                                cg::ColorSpace::DeviceRGB);
    // Only the size of the text is used: the image is a plain cyan to yellow gradient of that
    // size, without the letters.
    cg::Image image = cg::Image::imageWithSize(size, false, [&](cg::GraphicsContext& c) {
        c.drawLinearGradient(gradient, {0, 0}, {0, size.height}, 0);
    });
    return std::make_shared<cg::Image>(std::move(image));
}

// ---- Stroke, underline, kerning, ligature, direction ----

cg::Color PMPathGroup::textStrokeColor() const { return textStrokeColor_ ? *textStrokeColor_ : fillColor(); }
// The stored opacity counts only while the layer has a stroke colour of its own; until then colour
// and opacity both follow the fill. The underline getters work the same way.
double PMPathGroup::textStrokeOpacity() const { return textStrokeColor_ ? textStrokeOpacity_ : fillColorOpacity(); }
cg::Color PMPathGroup::textUnderlineColor() const { return textUnderlineColor_ ? *textUnderlineColor_ : fillColor(); }
double PMPathGroup::textUnderlineOpacity() const {
    return textUnderlineColor_ ? textUnderlineOpacity_ : fillColorOpacity();
}

void PMPathGroup::setTextStrokeColor(const std::optional<cg::Color>& color) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("textStrokeColor"));
    std::optional<cg::Color> c;
    // The alpha of the colour passed in is discarded in favour of the current stroke opacity, and
    // the comparison below uses the result. Setting no colour erases the entry, and the getter
    // returns the fill colour again.
    if (color)
        c = color->colorWithAlphaComponent(textStrokeOpacity());
    if (c == textStrokeColor_ && hasEntry(textAttributes(), kStrokeColorAttr))
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setTextStrokeColor, textStrokeColor_);
    textStrokeColor_ = c;
    updateTextAttributeValue(c ? std::optional<ns::Value>(*c) : std::nullopt, kStrokeColorAttr);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeTextAttributes);
}

void PMPathGroup::setTextStrokeOpacity(double v) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("textStrokeOpacity"));
    if (!std::isfinite(v))
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setTextStrokeOpacity, textStrokeOpacity_);
    const cg::Color current = textStrokeColor();
    // Stored before the colour is set, because for a layer with its own stroke colour
    // setTextStrokeColor takes the alpha from this field and would otherwise bring back the old
    // one.
    textStrokeOpacity_ = v;
    setTextStrokeColor(current.colorWithAlphaComponent(v));
}

void PMPathGroup::setTextUnderlineColor(const std::optional<cg::Color>& color) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("textUnderlineColor"));
    std::optional<cg::Color> c;
    if (color)
        c = color->colorWithAlphaComponent(textUnderlineOpacity());
    if (c == textUnderlineColor_ && hasEntry(textAttributes(), kUnderlineColorAttr))
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setTextUnderlineColor, textUnderlineColor_);
    textUnderlineColor_ = c;
    // With no colour the entry goes away, and textUnderlineColor falls back to the fill colour.
    updateTextAttributeValue(c ? std::optional<ns::Value>(*c) : std::nullopt, kUnderlineColorAttr);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeTextAttributes);
}

void PMPathGroup::setTextUnderlineOpacity(double v) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("textUnderlineOpacity"));
    if (!std::isfinite(v))
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setTextUnderlineOpacity, textUnderlineOpacity_);
    const cg::Color current = textUnderlineColor();
    textUnderlineOpacity_ = v;
    setTextUnderlineColor(current.colorWithAlphaComponent(v));
}

void PMPathGroup::setTextStrokeWidth(double v) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("textStrokeWidth"));
    if (!std::isfinite(v) || (v == textStrokeWidth_ && hasEntry(textAttributes(), kStrokeWidthAttr)))
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setTextStrokeWidth, textStrokeWidth_);
    textStrokeWidth_ = v;
    // A width of 0 is kept as a missing entry, not as a stored zero; kerning below follows the
    // same rule.
    updateTextAttributeValue(v != 0 ? std::optional<ns::Value>(v) : std::nullopt, kStrokeWidthAttr);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeTextAttributes);
}

void PMPathGroup::setTextKerning(double v) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("textKerning"));
    if (!std::isfinite(v) || (v == textKerning_ && hasEntry(textAttributes(), kKernAttr)))
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setTextKerning, textKerning_);
    textKerning_ = v;
    updateTextAttributeValue(v != 0 ? std::optional<ns::Value>(v) : std::nullopt, kKernAttr);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeTextAttributes);
}

void PMPathGroup::setTextLigature(std::int64_t v) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("textLigature"));
    if (v == textLigature_ && hasEntry(textAttributes(), kLigatureAttr))
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setTextLigature, textLigature_);
    textLigature_ = v;
    // Unlike width and kerning, a ligature value of 0 is written as an entry of its own.
    updateTextAttributeValue(ns::Value(v), kLigatureAttr);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeTextAttributes);
}

void PMPathGroup::setTextDirection(std::int32_t v) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("textDirection"));
    // Direction 0 never has an entry, so it is compared by the field alone; requiring an entry
    // would make every repeated 0 register another undo step.
    if (v == textDirection_ && (v == 0 || hasEntry(textAttributes(), kWritingDirectionAttr)))
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setTextDirection, textDirection_);
    textDirection_ = v;
    // Values 1 to 4 are stored as a list of one number, lowered by one: 3 becomes [2]. Any other
    // value removes the entry.
    updateTextAttributeValue(v >= 1 && v <= 4 ? std::optional<ns::Value>(ns::Array{ns::Value(std::int64_t(v - 1))})
                                              : std::nullopt,
                             kWritingDirectionAttr);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeTextAttributes);
}

void PMPathGroup::setTextUnderlineStyle(std::int32_t v) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("textUnderlineStyle"));
    // Registered without comparing first, so setting the same style again still adds an undo step;
    // the dictionary and the delegate are spared by the test in setTextUnderlineStyleFull.
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setTextUnderlineStyle, textUnderlineStyle_);
    textUnderlineStyle_ = v;
    updateUnderlineStyleFull();
}

void PMPathGroup::setTextUnderlinePattern(std::int32_t v) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("textUnderlinePattern"));
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setTextUnderlinePattern, textUnderlinePattern_);
    textUnderlinePattern_ = v;
    updateUnderlineStyleFull();
}

void PMPathGroup::updateUnderlineStyleFull() {
    std::uint64_t style = 0;
    switch (textUnderlineStyle_) {
    case 1: style = 1; break;
    case 2: style = 2; break;
    case 3: style = 9; break;
    default: break;
    }
    // Patterns are multiples of 256 and styles stay below 16, so the two never share a bit: style
    // 3 with pattern 2 gives 9 and 512, together 521. Values outside the known ranges count as 0.
    const std::uint64_t pattern = textUnderlinePattern_ >= 1 && textUnderlinePattern_ <= 4
                                      ? 256u * std::uint64_t(textUnderlinePattern_)
                                      : 0;
    setTextUnderlineStyleFull(pattern | style);
}

// Registers no undo, because the value is derived: undoing the style or the pattern computes it
// again. A direct call is therefore not undoable.
void PMPathGroup::setTextUnderlineStyleFull(std::uint64_t v) {
    if (v == textUnderlineStyleFull_ && hasEntry(textAttributes(), kUnderlineStyleAttr))
        return;
    textUnderlineStyleFull_ = v;
    updateTextAttributeValue(ns::Value(v), kUnderlineStyleAttr);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeTextAttributes);
}

// ---- Contents image and mask ----

void PMPathGroup::setContentsImage(const std::shared_ptr<cg::Image>& image) {
    // Compares the pointers, not the pixels, so an equal copy counts as a new image.
    if (image == contentsImage_)
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setContentsImage, contentsImage_);
    contentsImage_ = image;
    hasContentImage_ = image != nullptr;
}

void PMPathGroup::setContentsImageName(const QString& name) {
    // The name becomes a file name at export: only a valid identifier is kept.
    if (name.isEmpty()) {
        contentsImageName_.clear();
        return;
    }
    // The stored name can differ from the one passed in, so callers should read it back before
    // using it.
    contentsImageName_ = checkIfVarnameValid(name).value_or(sanitizedIdentifier(name, QStringLiteral("image")));
}

void PMPathGroup::setContentsRectX(double v) {
    // The finite test comes first, so a bad number neither changes the rectangle nor registers an
    // undo. Each of the four parts is its own undo step, and updateContentsRect runs only after a
    // real change.
    if (std::isfinite(v) && setWithUndo(contentsRect_.origin.x, v, &PMPathGroup::setContentsRectX, QStringLiteral("contentsRectX"), -1))
        updateContentsRect();
}
void PMPathGroup::setContentsRectY(double v) {
    if (std::isfinite(v) && setWithUndo(contentsRect_.origin.y, v, &PMPathGroup::setContentsRectY, QStringLiteral("contentsRectY"), -1))
        updateContentsRect();
}
void PMPathGroup::setContentsRectWidth(double v) {
    if (std::isfinite(v) &&
        setWithUndo(contentsRect_.size.width, v, &PMPathGroup::setContentsRectWidth, QStringLiteral("contentsRectWidth"), -1))
        updateContentsRect();
}
void PMPathGroup::setContentsRectHeight(double v) {
    if (std::isfinite(v) &&
        setWithUndo(contentsRect_.size.height, v, &PMPathGroup::setContentsRectHeight, QStringLiteral("contentsRectHeight"), -1))
        updateContentsRect();
}

void PMPathGroup::setContentsGravity(PMContentsGravity gravity) {
    setWithUndo(contentsGravity_, gravity, &PMPathGroup::setContentsGravity, QStringLiteral("contentsGravity"), -1);
}

void PMPathGroup::setContentImageAsPrototype(bool v) {
    setWithUndo(contentImageAsPrototype_, v, &PMPathGroup::setContentImageAsPrototype,
                QStringLiteral("contentImageAsPrototype"), PMPathUpdateTypeStyle);
}

void PMPathGroup::setMaskName(const QString& name) {
    // The name is stored as given, without the identifier check that setContentsImageName makes.
    setWithUndo(maskName_, name, &PMPathGroup::setMaskName, QStringLiteral("maskName"), PMPathUpdateTypeStyle);
}

void PMPathGroup::setResizeMaskPathToFrame(bool v) {
    setWithUndo(resizeMaskPathToFrame_, v, &PMPathGroup::setResizeMaskPathToFrame, QStringLiteral("resizeMaskPathToFrame"),
                PMPathUpdateTypeStyle);
}

void PMPathGroup::setPathMaskPosition(std::int32_t v) {
    // Any integer is accepted; no range is checked here.
    setWithUndo(pathMaskPosition_, v, &PMPathGroup::setPathMaskPosition, QStringLiteral("pathMaskPosition"), -1);
}
