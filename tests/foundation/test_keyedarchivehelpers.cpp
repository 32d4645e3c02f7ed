/*
 * Checks that colours, paths and mixed arrays survive archiving to bytes and back, and that
 * undecodable bytes give a nil value together with a described error.
 */
#include "foundation/ColorHexString.h"
#include "foundation/KeyedArchiveHelpers.h"

#include "platform/cg/BezierPath.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyedArchiveHelpers, ColoursPathsAndCollectionsRoundTrip) {
    const cg::Color colour = *colorWithHexString(QStringLiteral("#1A2B3C"), 0.5);
    const ns::Value back = unarchivedObject(archivedData(ns::Value(colour)));
    ASSERT_EQ(back.kind(), ns::ValueKind::Color);
    EXPECT_EQ(hexString(back.toColor()), QStringLiteral("#1A2B3C"));
    // The hex text carries no alpha, so alpha is compared separately, with a tolerance for
    // rounding.
    EXPECT_NEAR(back.toColor().alpha, 0.5, 1e-6);

    cg::CGPath path;
    path.moveToPoint({0, 0});
    path.addLineToPoint({10, 5});
    path.addCurveToPoint({12, 6}, {14, 8}, {20, 20});
    path.closeSubpath();
    const ns::Value pathBack = unarchivedObject(archivedData(path));
    ASSERT_EQ(pathBack.kind(), ns::ValueKind::Path);
    // The path comes back in its bezier form, so the original is converted before the two are
    // compared.
    EXPECT_TRUE(pathBack.toPath()->isEqual(path.toBezierPath()));

    const ns::Value list(ns::Array{ns::Value(colour), ns::Value("x"), ns::Value(3)});
    EXPECT_EQ(unarchivedObject(archivedData(list)), list);
}

TEST(KeyedArchiveHelpers, BadDataAnswersNilWithAnError) {
    const QByteArray good = archivedData(ns::Value(ns::Array{1, 2}));
    // Covers empty input, foreign text, a good archive cut in half, and a binary property list
    // header followed by junk.
    for (const QByteArray& bad : {QByteArray(), QByteArray("not an archive"), good.left(good.size() / 2),
                                  QByteArray("bplist00") + QByteArray(40, '\xff')}) {
        ns::Error error;
        EXPECT_TRUE(unarchivedObject(bad, &error).isNil());
        EXPECT_TRUE(error.isSet());
        EXPECT_FALSE(error.description.isEmpty());
    }
}

} // namespace
