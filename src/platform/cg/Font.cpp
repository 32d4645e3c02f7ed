#include "platform/cg/Font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QPainterPath>
#include <QPointer>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>

#include "platform/cg/BezierPath.h"

namespace cg {

namespace {

struct WeightName {
    FontWeight weight;
    const char* name;
    QFont::Weight qt;
};

constexpr WeightName kWeights[] = {
    {FontWeight::UltraLight, "UltraLight", QFont::Thin},
    {FontWeight::Thin, "Thin", QFont::ExtraLight},
    {FontWeight::Light, "Light", QFont::Light},
    {FontWeight::Regular, "Regular", QFont::Normal},
    {FontWeight::Medium, "Medium", QFont::Medium},
    {FontWeight::Semibold, "Semibold", QFont::DemiBold},
    {FontWeight::Bold, "Bold", QFont::Bold},
    {FontWeight::Heavy, "Heavy", QFont::ExtraBold},
    {FontWeight::Black, "Black", QFont::Black},
};

QString squeezed(const QString& s) { return QString(s).remove(QLatin1Char(' ')).toLower(); }

bool isRegularStyle(const QString& style) {
    const QString s = style.toLower();
    return s == QLatin1String("regular") || s == QLatin1String("book") || s == QLatin1String("roman") ||
           s == QLatin1String("normal") || s.isEmpty();
}

// The installed families by their names without blanks in lower case (the first family of
// the font database's listing for each such name), made once and made again after the
// application's fonts change: listing the families costs far more than one look-up, and
// every text layer of a document being read looks its font up.
struct FamilyIndex {
    QMutex mutex;
    std::unordered_map<QString, QString> families;
    bool built = false;
    std::uint64_t builtGeneration = 0;
    std::atomic<std::uint64_t> generation{0};
    QPointer<QGuiApplication> watched;
};

FamilyIndex& familyIndex() {
    static FamilyIndex index;
    return index;
}

void forgetInstalledFamilies() { familyIndex().generation.fetch_add(1); }

// An installed family whose name equals `name` ignoring case and blanks.
std::optional<QString> installedFamily(const QString& name) {
    const QString key = squeezed(name);
    if (key.isEmpty())
        return std::nullopt;
    FamilyIndex& index = familyIndex();
    QMutexLocker lock(&index.mutex);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app && index.watched != app) {
        // (Told without a lock of the index: the change may come while the index is made.)
        QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, &forgetInstalledFamilies, Qt::DirectConnection);
        index.watched = app;
        forgetInstalledFamilies();
    }
    const std::uint64_t generation = index.generation.load();
    if (!index.built || index.builtGeneration != generation) {
        index.families.clear();
        for (const QString& family : QFontDatabase::families())
            index.families.try_emplace(squeezed(family), family);
        index.built = true;
        index.builtGeneration = generation;
    }
    const auto it = index.families.find(key);
    if (it == index.families.end())
        return std::nullopt;
    return it->second;
}

QString defaultSansFamily() {
    QFont probe(QStringLiteral("sans-serif"));
    probe.setStyleHint(QFont::SansSerif);
    return QFontInfo(probe).family();
}

// Weight and slant read from the words of a style name ("BoldOblique", "Medium Italic").
void applyStyleWords(QFont& font, const QString& style) {
    const QString s = squeezed(style);
    QFont::Weight weight = QFont::Normal;
    const std::pair<const char*, QFont::Weight> words[] = {
        {"ultralight", QFont::Thin}, {"extralight", QFont::ExtraLight}, {"thin", QFont::ExtraLight},
        {"semibold", QFont::DemiBold}, {"demibold", QFont::DemiBold}, {"extrabold", QFont::ExtraBold},
        {"heavy", QFont::ExtraBold}, {"black", QFont::Black}, {"bold", QFont::Bold},
        {"medium", QFont::Medium}, {"light", QFont::Light},
    };
    for (const auto& [word, w] : words)
        if (s.contains(QLatin1String(word))) {
            weight = w;
            break;
        }
    font.setWeight(weight);
    font.setItalic(s.contains(QLatin1String("italic")) || s.contains(QLatin1String("oblique")));
}

// The QFont a model font name stands for (without size).
QFont resolveName(const QString& name) {
    if (auto family = installedFamily(name))
        return QFont(*family);
    const int dash = name.indexOf(QLatin1Char('-'));
    const QString base = dash > 0 ? name.left(dash) : name;
    const QString style = dash > 0 ? name.mid(dash + 1) : QString();
    if (auto family = installedFamily(base)) {
        for (const QString& s : QFontDatabase::styles(*family))
            if (squeezed(s) == squeezed(style))
                return QFontDatabase::font(*family, s, 12);
        QFont font(*family);
        applyStyleWords(font, style);
        return font;
    }
    // Not installed: let fontconfig substitute for the family, keeping the style.
    QFont font(base);
    applyStyleWords(font, style);
    return font;
}

// Resolving a name searches the font database's families, and a text is drawn again at every
// frame of a drag or an animation with the same few names: the answers are kept until a font
// is added to the database.
struct ResolvedCache {
    QMutex mutex;
    std::map<QString, QFont> fonts;
};

ResolvedCache& resolvedCache() {
    static ResolvedCache cache;
    return cache;
}

QFont resolveNameKept(const QString& name) {
    ResolvedCache& cache = resolvedCache();
    {
        QMutexLocker lock(&cache.mutex);
        const auto found = cache.fonts.find(name);
        if (found != cache.fonts.end())
            return found->second;
    }
    const QFont font = resolveName(name);
    QMutexLocker lock(&cache.mutex);
    if (cache.fonts.size() >= 512)
        cache.fonts.clear();
    cache.fonts.emplace(name, font);
    return font;
}

struct RawCache {
    QMutex mutex;
    std::map<QString, QRawFont> fonts;  // at pixel size 100, keyed by the font's identity
};

RawCache& rawCache() {
    static RawCache cache;
    return cache;
}

} // namespace

std::optional<FontWeight> Font::weightFromName(const QString& name) {
    const QString s = name.toLower();
    for (const WeightName& w : kWeights)
        if (s == QString::fromLatin1(w.name).toLower())
            return w.weight;
    return std::nullopt;
}

QString Font::nameOfWeight(FontWeight weight) {
    for (const WeightName& w : kWeights)
        if (w.weight == weight)
            return QString::fromLatin1(w.name);
    return QStringLiteral("Regular");
}

std::optional<Font> Font::fontWithName(const QString& name, double size) {
    if (name.trimmed().isEmpty())
        return std::nullopt;
    // The system font's own names come back as the system font (archives store the name).
    static const QString systemPrefix = QStringLiteral("SystemFont-");
    if (name.startsWith(systemPrefix))
        if (const auto weight = weightFromName(name.mid(systemPrefix.size())))
            return systemFontOfSize(size, *weight);
    Font f;
    f.name_ = name;
    f.size_ = size > 0 && std::isfinite(size) ? size : kDefaultSize;
    return f;
}

std::optional<FontMember> Font::memberOfFamily(const QString& family, const QStringList& styleNames) {
    const std::vector<FontMember> members = availableMembersOfFontFamily(family);
    if (members.empty())
        return std::nullopt;
    // The first asked style the family has, else its regular face (the font database lists
    // styles in no order that puts it first), else its first member.
    for (const QString& styleName : styleNames)
        for (const FontMember& m : members)
            if (m.styleName == styleName)
                return m;
    for (const FontMember& m : members)
        if (isRegularStyle(m.styleName))
            return m;
    return members.front();
}

std::optional<Font> Font::fontWithFamily(const QString& family, const QString& styleName, double size) {
    const std::optional<FontMember> member = memberOfFamily(family, {styleName});
    if (!member)
        return std::nullopt;
    return fontWithName(member->fontName, size);
}

Font Font::systemFontOfSize(double size, FontWeight weight) {
    Font f;
    f.system_ = true;
    f.weight_ = weight;
    f.name_ = QStringLiteral("SystemFont-") + nameOfWeight(weight);
    f.size_ = size > 0 && std::isfinite(size) ? size : kDefaultSize;
    return f;
}

QStringList Font::availableFontFamilies() { return QFontDatabase::families(); }

std::vector<FontMember> Font::availableMembersOfFontFamily(const QString& family) {
    std::vector<FontMember> out;
    const auto installed = installedFamily(family);
    if (!installed)
        return out;
    const QString base = QString(*installed).remove(QLatin1Char(' '));
    for (const QString& style : QFontDatabase::styles(*installed)) {
        const QString name = isRegularStyle(style) ? base : base + QLatin1Char('-') + QString(style).remove(QLatin1Char(' '));
        out.push_back({name, style});
    }
    return out;
}

QStringList Font::addFontFile(const QString& path) {
    const int id = QFontDatabase::addApplicationFont(path);
    forgetInstalledFamilies();
    if (id < 0)
        return {};
    {
        QMutexLocker lock(&resolvedCache().mutex);
        resolvedCache().fonts.clear();
    }
    return QFontDatabase::applicationFontFamilies(id);
}

QString Font::familyName() const {
    if (system_)
        return defaultSansFamily();
    if (auto family = installedFamily(name_))
        return *family;
    const int dash = name_.indexOf(QLatin1Char('-'));
    const QString base = dash > 0 ? name_.left(dash) : name_;
    // A family that is not installed keeps the name the model gave it, not the substitute's.
    return installedFamily(base).value_or(base);
}

Font Font::withSize(double size) const {
    Font f = *this;
    f.size_ = size > 0 && std::isfinite(size) ? size : kDefaultSize;
    return f;
}

bool Font::isInstalled() const {
    if (system_)
        return true;
    if (installedFamily(name_))
        return true;
    const int dash = name_.indexOf(QLatin1Char('-'));
    return dash > 0 && installedFamily(name_.left(dash)).has_value();
}

QFont Font::toQFont() const {
    QFont font;
    if (system_) {
        font = QFont(defaultSansFamily());
        for (const WeightName& w : kWeights)
            if (w.weight == weight_)
                font.setWeight(w.qt);
    } else {
        font = resolveNameKept(name_);
    }
    font.setPointSizeF(size_);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

namespace {

// The face at one pixel per design unit: metrics read there and scaled are exact, where the
// font engine would round them at small sizes.
QRawFont designFont(const Font& font, const QString& key) {
    {
        QMutexLocker lock(&rawCache().mutex);
        const auto found = rawCache().fonts.find(key);
        if (found != rawCache().fonts.end())
            return found->second;
    }
    QFont qf = font.toQFont();
    qf.setPixelSize(100);
    QRawFont raw = QRawFont::fromFont(qf);
    if (raw.isValid() && raw.unitsPerEm() > 0)
        raw.setPixelSize(raw.unitsPerEm());
    QMutexLocker lock(&rawCache().mutex);
    rawCache().fonts[key] = raw;
    return raw;
}

} // namespace

namespace {

struct Design {
    QRawFont raw;
    double scale = 0;  // points per design unit
};

QString cacheKey(const Font& font) {
    return font.fontName() + QLatin1Char('|') + QString::number(int(font.isSystemFont())) +
           QString::number(int(font.weight()));
}

Design design(const Font& font) {
    Design d;
    d.raw = designFont(font, cacheKey(font));
    if (d.raw.isValid() && d.raw.pixelSize() > 0)
        d.scale = font.pointSize() / d.raw.pixelSize();
    return d;
}

} // namespace

QRawFont Font::rawFont() const {
    QRawFont raw = design(*this).raw;
    raw.setPixelSize(size_);
    return raw;
}

double Font::ascender() const { const Design d = design(*this); return d.raw.ascent() * d.scale; }
double Font::descender() const { const Design d = design(*this); return -d.raw.descent() * d.scale; }
double Font::leading() const { const Design d = design(*this); return d.raw.leading() * d.scale; }
double Font::capHeight() const { const Design d = design(*this); return d.raw.capHeight() * d.scale; }
double Font::xHeight() const { const Design d = design(*this); return d.raw.xHeight() * d.scale; }
double Font::underlinePosition() const { const Design d = design(*this); return -d.raw.underlinePosition() * d.scale; }
double Font::underlineThickness() const { const Design d = design(*this); return d.raw.lineThickness() * d.scale; }
double Font::defaultLineHeight() const { return ascender() - descender() + leading(); }

double Font::advancementForGlyph(std::uint32_t glyph) const {
    const Design d = design(*this);
    const QList<QPointF> advances = d.raw.advancesForGlyphIndexes(QList<quint32>{glyph});
    return advances.isEmpty() ? 0.0 : advances.front().x() * d.scale;
}

std::vector<std::uint32_t> Font::glyphsForString(const QString& text) const {
    const QList<quint32> glyphs = rawFont().glyphIndexesForString(text);
    return std::vector<std::uint32_t>(glyphs.begin(), glyphs.end());
}

BezierPath Font::pathForGlyph(std::uint32_t glyph) const {
    const Design d = design(*this);
    QPainterPath outline = d.raw.pathForGlyph(glyph);
    outline.setFillRule(Qt::WindingFill);
    BezierPath path = BezierPath::fromQPainterPath(outline);
    path.transformUsingAffineTransform(AffineTransform::makeScale(d.scale, -d.scale));  // glyphs are y-up
    return path;
}

std::size_t Font::hash() const {
    return qHash(name_) * 31 + std::hash<double>{}(size_) + (system_ ? 7 * (int(weight_) + 1) : 0);
}

} // namespace cg

// Kept beside the font code so that the path itself needs no text machinery.
bool cg::BezierPath::appendBezierPathWithGlyph(std::uint32_t glyph, const Font& font) {
    BezierPath outline = font.pathForGlyph(glyph);
    if (outline.isEmpty())
        return false;
    const Point origin = currentPoint();
    outline.transformUsingAffineTransform(AffineTransform::makeTranslation(origin.x, origin.y));
    appendBezierPath(outline);
    return true;
}
