/*
 * Registers the text layer's properties and reduces its two loosely typed values to plain strings.
 * string and font are ns::Value, so plainString and fontName first look at the kind held and then
 * convert.
 */
#include "platform/ca/TextLayer.h"

namespace ca {

NS_DEFINE_CLASS_NAMED(TextLayer, Layer, "CATextLayer") {
    using C = ns::Coder;
    using L = TextLayer;
    animatable(cls, "string", [](L& l) -> auto& { return l.text_.string; }, &L::string, &L::setString).archive("string", C::Object);
    animatable(cls, "font", [](L& l) -> auto& { return l.text_.font; }, &L::font, &L::setFont).archive("font", C::Object);
    animatable(cls, "fontSize", [](L& l) -> auto& { return l.text_.fontSize; }, &L::fontSize, &L::setFontSize).archive("fontSize", C::Double);
    animatable(cls, "foregroundColor", [](L& l) -> auto& { return l.text_.foregroundColor; }, &L::foregroundColor, &L::setForegroundColor).archive("foregroundColor", C::Object);
    animatable(cls, "alignmentMode", [](L& l) -> auto& { return l.text_.alignmentMode; }, &L::alignmentMode, &L::setAlignmentMode).archive("alignmentMode", C::Object);
    animatable(cls, "truncationMode", [](L& l) -> auto& { return l.text_.truncationMode; }, &L::truncationMode, &L::setTruncationMode).archive("truncationMode", C::Object);
    // The getter is called isWrapped, but the key stays "wrapped" in both the table and the
    // archive.
    animatable(cls, "wrapped", [](L& l) -> auto& { return l.text_.wrapped; }, &L::isWrapped, &L::setWrapped).archive("wrapped", C::Bool);
}

AnimatableTable& TextLayer::animatableTable() {
    static AnimatableTable table;
    return table;
}

QString TextLayer::plainString() const {
    // An attributed string gives its text through description(). Any other kind, nil included,
    // yields an empty string, so a number set as the string is not turned into digits.
    if (text_.string.kind() == ns::ValueKind::String)
        return text_.string.toString();
    if (text_.string.kind() == ns::ValueKind::AttributedString)
        return text_.string.description();
    return {};
}

QString TextLayer::fontName() const {
    // The order matters: a name is returned as it is, nil becomes Helvetica, and only what
    // remains, normally a cg::Font, is asked for its description.
    if (text_.font.kind() == ns::ValueKind::String)
        return text_.font.toString();
    if (text_.font.isNilOrNull())
        return QStringLiteral("Helvetica");
    return text_.font.description();
}

} // namespace ca
