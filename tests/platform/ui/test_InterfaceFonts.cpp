#include "platform/ui/InterfaceFonts.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

// A platform family this system lacks is drawn in its installed look-alike, at the size asked;
// an installed family is drawn as itself.
TEST(InterfaceFonts, MissingFamiliesDrawInTheirLookAlikes) {
    const QStringList families = QFontDatabase::families();
    if (families.contains(QStringLiteral("Gill Sans")) || families.contains(QStringLiteral("GillSans")))
        GTEST_SKIP() << "Gill Sans itself is installed here";
    const QStringList standIns = ui::lookAlikesOf(QStringLiteral("GillSans"));
    ASSERT_FALSE(standIns.isEmpty()) << "the DejaVu fonts the project installs are missing";
    // The narrow face first, where it is installed.
    if (families.contains(QStringLiteral("DejaVu Sans Condensed")))
        EXPECT_EQ(standIns.front(), QStringLiteral("DejaVu Sans Condensed"));
    struct Case {
        const char* name;
        const char* drawnIn;
    } cases[] = {
        {"GillSans", nullptr},        // the first look-alike
        {"GillSans-Bold", nullptr},   // a face of the family: the same table
        {"DejaVu Sans", "DejaVu Sans"}, // installed: itself
    };
    for (const Case& c : cases) {
        const QFont font = ui::interfaceFont(QString::fromLatin1(c.name), 10);
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 10) << c.name;
        const QString expected = c.drawnIn ? QString::fromLatin1(c.drawnIn) : standIns.front();
        EXPECT_EQ(QFontInfo(font).family(), expected) << c.name;
    }
    EXPECT_TRUE(ui::lookAlikesOf(QStringLiteral("Helvetica")).isEmpty());
}

} // namespace
