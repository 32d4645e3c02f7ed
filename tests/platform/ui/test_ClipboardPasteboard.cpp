/*
 * Checks the pasteboard that stands on the system clipboard through QClipboard. Types are first
 * declared and then given data, which has to show up on the clipboard under the matching MIME type
 * and read back through the board. Contents set on the clipboard directly play the part of another
 * program, which raises the change count and takes the board's own types away. The tests share one
 * clipboard, so each puts its own contents there before reading.
 */
#include "platform/ui/ClipboardPasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

using ns::Pasteboard;
using ui::ClipboardPasteboard;

const QString kLayers = QStringLiteral("Kelvane pasteboard type");

TEST(ClipboardPasteboardTest, TypesMapToMimeTypesAndBack) {
    struct Case {
        QString type;
        QString mime;
    };
    // A type of the application's own is carried inside the MIME name, with capitals and spaces
    // percent-encoded in lower-case hex: "K" is 0x4B and becomes "%4b", a space becomes "%20".
    // That keeps the capitals recoverable on the way back.
    const Case cases[] = {
        {Pasteboard::NSStringPboardType, QStringLiteral("text/plain")},
        {Pasteboard::NSTIFFPboardType, QStringLiteral("image/tiff")},
        {Pasteboard::NSFilenamesPboardType, QStringLiteral("text/uri-list")},
        {Pasteboard::NSRTFPboardType, QStringLiteral("text/rtf")},
        {kLayers, QStringLiteral("application/x-kelvane.%4belvane%20pasteboard%20type")},
        {QStringLiteral("Kelvane Keyframe type"), QStringLiteral("application/x-kelvane.%4belvane%20%4beyframe%20type")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClipboardPasteboard::mimeTypeForType(c.type), c.mime);
        EXPECT_EQ(ClipboardPasteboard::typeForMimeType(c.mime), c.type);
    }
    // The own types' MIME names are all lower case, so a desktop that folds case keeps them.
    const QString own = ClipboardPasteboard::mimeTypeForType(kLayers);
    EXPECT_EQ(own, own.toLower());
    // A MIME type that stands for no pasteboard type gives an empty result, not a made-up name.
    EXPECT_FALSE(ClipboardPasteboard::typeForMimeType(QStringLiteral("application/octet-stream")));
}

TEST(ClipboardPasteboardTest, WhatTheBoardWritesReachesTheClipboard) {
    ClipboardPasteboard board;
    board.declareTypes({kLayers, Pasteboard::NSStringPboardType});
    board.setDataForType(QByteArrayLiteral("archive"), kLayers);
    board.setStringForType(QStringLiteral("CGPointMake(1.000, 2.000)"), Pasteboard::NSStringPboardType);
    // The clipboard owns this object, and it may go once the contents change, so it is read before
    // anything else is written.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), QStringLiteral("CGPointMake(1.000, 2.000)"));
    EXPECT_EQ(mime->data(ClipboardPasteboard::mimeTypeForType(kLayers)), QByteArrayLiteral("archive"));
    EXPECT_EQ(board.dataForType(kLayers), QByteArrayLiteral("archive"));
}

TEST(ClipboardPasteboardTest, AnotherProgramsCopyBumpsTheCountAndIsRead) {
    ClipboardPasteboard board;
    // The count from the board's own declaration is the base that the foreign copy has to exceed.
    const std::int64_t count = board.declareTypes({kLayers});
    board.setDataForType(QByteArrayLiteral("mine"), kLayers);

    auto outside = new QMimeData;
    outside->setText(QStringLiteral("from elsewhere"));
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    outside->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of outside, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(outside);

    EXPECT_GT(board.changeCount(), count);
    // kLayers is asked for first but is no longer on the clipboard, so the choice falls to the
    // next type in the list.
    EXPECT_EQ(board.availableTypeFromArray({kLayers, Pasteboard::NSTIFFPboardType}), Pasteboard::NSTIFFPboardType);
    EXPECT_EQ(board.stringForType(Pasteboard::NSStringPboardType), QStringLiteral("from elsewhere"));
    // A PNG picture answers for the TIFF type, and its bytes come through unconverted.
    EXPECT_EQ(board.dataForType(Pasteboard::NSTIFFPboardType), png);
    EXPECT_FALSE(board.dataForType(kLayers));
    // The own types cannot be written into another program's contents.
    EXPECT_FALSE(board.setDataForType(QByteArrayLiteral("x"), kLayers));
}

TEST(ClipboardPasteboardTest, ADeclaredTypeWithoutDataIsListedAndReadsAsNothing) {
    ClipboardPasteboard board;
    board.declareTypes({kLayers, QStringLiteral("Kelvane Keyframe type")});
    board.setDataForType(QByteArrayLiteral("k"), QStringLiteral("Kelvane Keyframe type"));
    // Being listed depends on the declaration alone. Reading kLayers then gives no value, while
    // the type that did get data is unaffected.
    EXPECT_EQ(board.availableTypeFromArray({kLayers}), kLayers);
    EXPECT_FALSE(board.dataForType(kLayers));
    EXPECT_EQ(board.dataForType(QStringLiteral("Kelvane Keyframe type")), QByteArrayLiteral("k"));
}

} // namespace
