#include "platform/ui/InterfaceFonts.h"

#include "platform/cg/Font.h"

#include <QFontDatabase>

namespace ui {

namespace {

struct LookAlike {
    const char* family;
    // Families of the DejaVu set (the project installs them), narrowest first.
    std::initializer_list<const char*> standIns;
};

// Both spellings are listed because the comparison ignores case but not spaces.
const LookAlike kLookAlikes[] = {
    {"GillSans", {"DejaVu Sans Condensed", "DejaVu Sans"}},
    {"Gill Sans", {"DejaVu Sans Condensed", "DejaVu Sans"}},
};

// Cuts a style off the name: "GillSans-Bold" gives "GillSans". A leading dash cuts nothing, so the
// result is not empty.
QString familyPart(const QString& name) {
    const qsizetype dash = name.indexOf(u'-');
    return dash > 0 ? name.left(dash) : name;
}

} // namespace

QStringList lookAlikesOf(const QString& family) {
    QStringList out;
    const QStringList installed = QFontDatabase::families();
    for (const LookAlike& entry : kLookAlikes)
        if (familyPart(family).compare(QString::fromLatin1(entry.family), Qt::CaseInsensitive) == 0)
            for (const char* standIn : entry.standIns)
                if (installed.contains(QString::fromLatin1(standIn)))
                    out << QString::fromLatin1(standIn);
    return out;
}

// A name that yields no font at all gets the system font; a font that is merely not installed
// keeps its size and other traits and changes only its families.
QFont interfaceFont(const QString& name, double pointSize) {
    std::optional<cg::Font> font = cg::Font::fontWithName(name, pointSize);
    if (!font)
        return cg::Font::systemFontOfSize(pointSize).toQFont();
    QFont drawn = font->toQFont();
    if (!font->isInstalled())
        if (const QStringList standIns = lookAlikesOf(name); !standIns.isEmpty())
            drawn.setFamilies(standIns);
    return drawn;
}

} // namespace ui
