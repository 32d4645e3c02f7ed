/*
 * Measures how far a rendered image is from a stored PNG and turns that into a test result. The
 * matcher resolves the fixture's path, then either rewrites the fixture or loads it and passes on
 * size and PSNR alone. The largest delta and the differing fraction only explain a failure.
 */
#include "GoldenImage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>

namespace testing_support {

ImageDifference compareImages(const QImage& actualIn, const QImage& expectedIn) {
    ImageDifference d;
    // Leaves sameSize false and the PSNR at 0, which the matcher reports as a size mismatch.
    if (actualIn.size() != expectedIn.size())
        return d;
    d.sameSize = true;
    // One common format lets the rows be read as QRgb, and premultiplying makes the hidden colour
    // of fully transparent pixels count for nothing.
    const QImage a = actualIn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage e = expectedIn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sumSq = 0;
    qint64 differing = 0;
    const qint64 pixels = qint64(a.width()) * a.height();
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* le = reinterpret_cast<const QRgb*>(e.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int deltas[4] = {qRed(la[x]) - qRed(le[x]), qGreen(la[x]) - qGreen(le[x]),
                                   qBlue(la[x]) - qBlue(le[x]), qAlpha(la[x]) - qAlpha(le[x])};
            bool off = false;
            for (int c : deltas) {
                sumSq += double(c) * c;
                d.maxChannelDelta = std::max(d.maxChannelDelta, std::abs(c));
                off = off || std::abs(c) > 8;
            }
            differing += off ? 1 : 0;
        }
    }
    // Averaged over four channels: in a 10x10 image, one channel off by 10 gives 100 / 400 = 0.25,
    // about 54 dB.
    const double mse = pixels > 0 ? sumSq / (pixels * 4.0) : 0;
    // Identical images would divide by zero here, so they get infinity, which passes any finite
    // minimum.
    d.psnr = mse == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mse);
    d.differingFraction = pixels > 0 ? double(differing) / pixels : 0;
    return d;
}

QString fixturePath(const QString& relative) {
    return QDir(QStringLiteral(KELVANE_TESTS_DIR)).filePath(relative);
}

::testing::AssertionResult matchesGolden(const QImage& actual, const QString& relative, double minPsnr) {
    const QString path = fixturePath(relative);
    // Only the value 1 rewrites the fixture; unset or non-numeric values read as 0 and compare.
    if (qEnvironmentVariableIntValue("KELVANE_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!actual.save(path, "PNG"))
            return ::testing::AssertionFailure() << "cannot write golden " << path.toStdString();
        return ::testing::AssertionSuccess();
    }
    QImage expected(path);
    if (expected.isNull())
        return ::testing::AssertionFailure() << "missing golden image " << path.toStdString()
                                             << " (run with KELVANE_UPDATE_GOLDEN=1 to create it)";
    const ImageDifference d = compareImages(actual, expected);
    // At the default 35 dB, a uniform error of 4 in every channel passes (36.1 dB) and one of 5
    // fails (34.1 dB).
    if (d.sameSize && d.psnr >= minPsnr)
        return ::testing::AssertionSuccess();
    // Drops the fixture's folders, so "render/golden/mask.png" becomes "mask.actual.png" in the
    // working directory.
    const QString saved = QFileInfo(relative).completeBaseName() + QStringLiteral(".actual.png");
    actual.save(saved, "PNG");
    auto failure = ::testing::AssertionFailure();
    if (!d.sameSize)
        failure << "size " << actual.width() << "x" << actual.height() << " differs from golden "
                << expected.width() << "x" << expected.height();
    else
        failure << "PSNR " << d.psnr << " dB below " << minPsnr << " (max delta " << d.maxChannelDelta
                << ", " << d.differingFraction * 100 << "% pixels differ)";
    return failure << "; actual saved as " << saved.toStdString();
}

} // namespace testing_support
