#pragma once
// A font as the model names it ("Helvetica", "HelveticaNeue-Medium", the system font of a
// weight) with a point size. The name is kept exactly as written — it goes into generated code
// and SVG — and is resolved through fontconfig only to measure and draw. One point is one
// unit of the drawing space, whatever the screen's resolution.
#include <QFont>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/cg/Geometry.h"

namespace cg {

class BezierPath;

// The platform's weights of the system font, lightest first.
enum class FontWeight { UltraLight, Thin, Light, Regular, Medium, Semibold, Bold, Heavy, Black };

struct FontMember {
    QString fontName;   // e.g. "DejaVuSans-Bold"
    QString styleName;  // e.g. "Bold"
    friend bool operator==(const FontMember&, const FontMember&) = default;
};

class Font {
public:
    static constexpr double kDefaultSize = 12.0;

    // A font of that name (PostScript or family name) and size; nothing for an empty name.
    // A size of 0 or less means the default size (12). The system font's names
    // ("SystemFont-Bold", see fontName()) give the system font back.
    static std::optional<Font> fontWithName(const QString& name, double size);
    // The member of `family` whose style is `styleName` (the regular member when no style
    // matches or none is given, else the first); nothing when the family is not installed.
    static std::optional<Font> fontWithFamily(const QString& family, const QString& styleName, double size);
    // The member itself, of the first of `styleNames` the family has (else as above).
    static std::optional<FontMember> memberOfFamily(const QString& family, const QStringList& styleNames);
    // The system font: the default sans family at the given weight.
    static Font systemFontOfSize(double size, FontWeight weight = FontWeight::Regular);
    static Font boldSystemFontOfSize(double size) { return systemFontOfSize(size, FontWeight::Bold); }
    // Weight from its platform name ("UltraLight", "Thin", …, "Black"; also "Semibold",
    // "Regular"), case-insensitively; nothing for other words.
    static std::optional<FontWeight> weightFromName(const QString& name);
    static QString nameOfWeight(FontWeight weight);

    // Families installed here, and the (font name, style name) members of one.
    static QStringList availableFontFamilies();
    static std::vector<FontMember> availableMembersOfFontFamily(const QString& family);
    // Registers a font file for this process (tests use DejaVu Sans by path); answers its families.
    static QStringList addFontFile(const QString& path);

    QString fontName() const { return name_; }
    // The installed family, or for a font that is not installed the family part of its name
    // ("Helvetica" for "Helvetica-Bold"), never the substitute's.
    QString familyName() const;
    double pointSize() const { return size_; }
    bool isSystemFont() const { return system_; }
    FontWeight weight() const { return weight_; }
    // The same face at another size.
    Font withSize(double size) const;
    // Whether fontconfig has the requested family itself rather than a substitute.
    bool isInstalled() const;

    // Metrics in points, y up: descender and underline position are negative below the baseline.
    double ascender() const;
    double descender() const;
    double leading() const;
    double capHeight() const;
    double xHeight() const;
    double underlinePosition() const;
    double underlineThickness() const;
    double defaultLineHeight() const;  // ascender - descender + leading
    double advancementForGlyph(std::uint32_t glyph) const;
    std::vector<std::uint32_t> glyphsForString(const QString& text) const;
    // A glyph's outline in y-up glyph space, origin on the baseline; empty for a missing glyph.
    BezierPath pathForGlyph(std::uint32_t glyph) const;

    // The resolved font for Qt text layout at 72 dpi (so that pixel sizes are points).
    QFont toQFont() const;
    QRawFont rawFont() const;

    Font copy() const { return *this; }
    bool isEqual(const Font& other) const { return *this == other; }
    friend bool operator==(const Font& a, const Font& b) {
        return a.name_ == b.name_ && a.size_ == b.size_ && a.system_ == b.system_ && a.weight_ == b.weight_;
    }
    std::size_t hash() const;

private:
    Font() = default;
    QString name_;
    double size_ = kDefaultSize;
    bool system_ = false;
    FontWeight weight_ = FontWeight::Regular;
};

} // namespace cg

template <>
struct std::hash<cg::Font> {
    std::size_t operator()(const cg::Font& f) const { return f.hash(); }
};
