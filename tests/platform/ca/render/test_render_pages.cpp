// Pictures drawn from a page (PDF, EPS) stay sharp when the device magnifies them past the
// pixels they were first drawn with, as a canvas zoomed far in does.
#include "support/PictureFixtures.h"
#include "platform/ca/Layer.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/Image.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <ostream>

namespace {

struct RedRow {
    int redRun = 0;         // leading pixels that are fully red
    int partlyCovered = 0;  // pixels past them that are neither red nor empty (the edge's blur)
};

// The left edge of a picture whose left half is red: how long the red run is, and how many
// pixels the edge after it smears over.
RedRow redRow(const QImage& image, int y) {
    RedRow row;
    int x = 0;
    for (; x < image.width() && qRed(image.pixel(x, y)) > 240 && qAlpha(image.pixel(x, y)) > 240; ++x)
        ++row.redRun;
    for (; x < image.width(); ++x) {
        const int alpha = qAlpha(image.pixel(x, y));
        if (alpha > 15 && alpha < 240)
            ++row.partlyCovered;
    }
    return row;
}

// A 40 x 20 point root whose one sublayer shows `picture` over the whole of it.
std::shared_ptr<ca::Layer> rootShowing(const cg::Image& picture) {
    auto root = ca::Layer::layer();
    root->setBounds({{0, 0}, {40, 20}});
    root->setPosition({20, 10});
    auto layer = ca::Layer::layer();
    layer->setBounds({{0, 0}, {40, 20}});
    layer->setPosition({20, 10});
    layer->setContents(std::make_shared<cg::Image>(picture));
    root->addSublayer(layer);
    return root;
}

struct PageCase {
    const char* name;
    QByteArray (*data)();
    double rowFromTop;  // a row through the red part, as a fraction of the height
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class PagePictureZoom : public testing::TestWithParam<PageCase> {};

// A 40 × 20 point picture, red on its left 20 points, drawn at 16 device pixels a point: the
// red ends at device pixel 320 with at most one pixel of antialiasing, where the picture's own
// three pixels a point stretched would smear the edge over four.
TEST_P(PagePictureZoom, MagnifiedPageIsDrawnAgainAtTheDeviceScale) {
    const PageCase& c = GetParam();
    if (std::string(c.name) == "EPS" && QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        GTEST_SKIP() << "Ghostscript is not installed";
    QString why;
    std::optional<cg::Image> picture = cg::Image::imageWithData(c.data(), &why);
    ASSERT_TRUE(picture) << why.toStdString();
    ASSERT_EQ(picture->size(), (cg::Size{40, 20}));
    ASSERT_TRUE(picture->isPagePicture());

    auto root = rootShowing(*picture);

    ca::Renderer renderer;
    const double scale = 16;
    const QImage drawn = renderer.render(*root, 0, scale, QSize(640, 320));
    const RedRow row = redRow(drawn, int(c.rowFromTop * drawn.height()));
    EXPECT_NEAR(row.redRun, 320, 1);
    EXPECT_LE(row.partlyCovered, 1);

    // At the scale it was drawn at, nothing is drawn again: the same edge, three to the point.
    const QImage plain = renderer.render(*root, 0, 3, QSize(120, 60));
    const RedRow plainRow = redRow(plain, int(c.rowFromTop * plain.height()));
    EXPECT_NEAR(plainRow.redRun, 60, 1);
    EXPECT_LE(plainRow.partlyCovered, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PagePictureZoom,
    testing::Values(PageCase{"PDF", [] { return picturefixtures::pdf({40, 20}); }, 0.25},
                    PageCase{"EPS", [] { return picturefixtures::eps(40, 20); }, 0.5}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// A picture stored as pixels has nothing to be drawn again from: magnified, its edge is the
// stretched pixels' (the renderer does not invent detail for it).
TEST(PagePictureZoom, PixelPictureIsNotAPage) {
    std::optional<cg::Image> pdf = cg::Image::imageWithData(picturefixtures::pdf({40, 20}));
    ASSERT_TRUE(pdf);
    const QByteArray png = pdf->representationUsingType(cg::BitmapImageFileType::PNG);
    std::optional<cg::Image> pixels = cg::Image::imageWithData(png);
    ASSERT_TRUE(pixels);
    EXPECT_FALSE(pixels->isPagePicture());
    EXPECT_TRUE(pixels->pageBitmapAtScale(16).isNull());
    EXPECT_EQ(pdf->pageBitmapAtScale(6).size(), QSize(240, 120));
}

// For the windows the sharper page is drawn on a worker: the first frame shows the picture's
// own pixels at once (its edge stretched), the application hears when the page is drawn, and
// the next frame shows it sharp.
TEST(PagePictureZoom, ForTheWindowsTheSharperPageIsDrawnAside) {
    std::optional<cg::Image> picture = cg::Image::imageWithData(picturefixtures::pdf({40, 20}));
    ASSERT_TRUE(picture && picture->isPagePicture());
    auto root = rootShowing(*picture);

    int told = 0;
    ca::setSharperPagesAside([&told] { ++told; });
    struct Restore {
        ~Restore() { ca::setSharperPagesAside({}); }
    } restore;
    ca::Renderer renderer;
    const double scale = 12;
    const int y = int(0.25 * 20 * scale);
    const RedRow first = redRow(renderer.render(*root, 0, scale, QSize(480, 240)), y);
    EXPECT_GT(first.partlyCovered, 1) << "the picture's own pixels, stretched";
    while (told == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(told, 1);
    const RedRow sharp = redRow(renderer.render(*root, 0, scale, QSize(480, 240)), y);
    EXPECT_NEAR(sharp.redRun, 240, 1);
    EXPECT_LE(sharp.partlyCovered, 1);
}

} // namespace
