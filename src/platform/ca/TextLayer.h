/*
 * Holds a text layer's content and style in one TextState, changed through setters that report to
 * setLayerProperty under the property's key. string and font accept more than one type, so
 * plainString() and fontName() give callers a uniform view of them, while textState() exposes the
 * values exactly as stored.
 */
#pragma once
// A layer that draws a plain or attributed string.
#include "platform/ca/Layer.h"

namespace ca {

// Alignment and truncation are passed around as these strings. The setters do not check them, so a
// misspelled mode is stored without complaint.
inline const QString kAlignmentNatural = QStringLiteral("natural");
inline const QString kAlignmentLeft = QStringLiteral("left");
inline const QString kAlignmentRight = QStringLiteral("right");
inline const QString kAlignmentCenter = QStringLiteral("center");
inline const QString kAlignmentJustified = QStringLiteral("justified");
inline const QString kTruncationNone = QStringLiteral("none");
inline const QString kTruncationStart = QStringLiteral("start");
inline const QString kTruncationEnd = QStringLiteral("end");
inline const QString kTruncationMiddle = QStringLiteral("middle");

// The defaults give white text at size 36 on a single setting of natural alignment, with neither
// truncation nor wrapping. On a white background the colour must be set for the text to show.
struct TextState {
    ns::Value string;            // a QString or a cg::AttributedString
    ns::Value font;              // a font name (QString) or a cg::Font; nil: Helvetica
    QString alignmentMode = kAlignmentNatural;
    QString truncationMode = kTruncationNone;
    double fontSize = 36;
    cg::Color foregroundColor{1, 1, 1, 1};
    bool wrapped = false;
};

class TextLayer : public Layer {
    NS_DECLARE_CLASS(TextLayer)
    CA_DECLARE_LAYER(TextLayer, Layer)
public:
    TextLayer() = default;
    // Copies all text settings at once, so new members of TextState follow along by themselves.
    TextLayer(const TextLayer& other, CopyTag tag) : Layer(other, tag), text_(other.text_) {}
    static std::shared_ptr<TextLayer> layer() { return std::make_shared<TextLayer>(); }

    // Returns the value as it was set, of whichever kind; use plainString() when only the
    // characters matter.
    ns::Value string() const { return text_.string; }
    // No conversion or check of the kind happens here; an unsupported kind only shows later, as an
    // empty plainString().
    void setString(const ns::Value& v) { setLayerProperty(text_.string, v, QStringLiteral("string")); }
    // The plain text of either kind of string.
    QString plainString() const;
    ns::Value font() const { return text_.font; }
    void setFont(const ns::Value& v) { setLayerProperty(text_.font, v, QStringLiteral("font")); }
    // The font's name whichever way it was given.
    QString fontName() const;
    double fontSize() const { return text_.fontSize; }
    void setFontSize(double v) { setLayerProperty(text_.fontSize, v, QStringLiteral("fontSize")); }
    cg::Color foregroundColor() const { return text_.foregroundColor; }
    void setForegroundColor(const cg::Color& v) { setLayerProperty(text_.foregroundColor, v, QStringLiteral("foregroundColor")); }
    QString alignmentMode() const { return text_.alignmentMode; }
    void setAlignmentMode(const QString& v) { setLayerProperty(text_.alignmentMode, v, QStringLiteral("alignmentMode")); }
    QString truncationMode() const { return text_.truncationMode; }
    void setTruncationMode(const QString& v) { setLayerProperty(text_.truncationMode, v, QStringLiteral("truncationMode")); }
    bool isWrapped() const { return text_.wrapped; }
    void setWrapped(bool v) { setLayerProperty(text_.wrapped, v, QStringLiteral("wrapped")); }

    // A reference to live state, so it follows later setter calls and ends with the layer.
    const TextState& textState() const { return text_; }

private:
    TextState text_;
};

} // namespace ca
