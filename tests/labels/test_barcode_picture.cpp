// The barcode picture of a label (labels/barcode_picture.h): a 1-bit Windows
// bitmap of 110 x 60 whose bars zbarimg reads back to the stored digits, and
// no bars at all for a code that cannot be drawn exactly as stored.

#include "labels/barcode_picture.h"

#include "label_scan.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace tomarel;
using namespace tomarel::labels;

TEST(BarcodePicture, IsAOneBitWindowsBitmapThatScansToTheStoredDigits)
{
    for (const QString& code : {QStringLiteral("4006381333931"), QStringLiteral("9785170900541"),
                                QStringLiteral("4600000000015")}) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_TRUE(DrawableEan13(code));
        bool drawn = false;
        const QByteArray bmp = DrawBarcodePicture(code, &drawn);
        EXPECT_TRUE(drawn);
        ASSERT_GT(bmp.size(), 54);
        EXPECT_EQ(bmp.left(2), "BM");
        const auto* h = reinterpret_cast<const uchar*>(bmp.constData());
        EXPECT_EQ(qFromLittleEndian<qint32>(h + 18), kPictureWidth);
        EXPECT_EQ(qAbs(qFromLittleEndian<qint32>(h + 22)), kPictureHeight);
        EXPECT_EQ(qFromLittleEndian<quint16>(h + 28), 1) << "one bit per pixel";

        QImage image;
        ASSERT_TRUE(image.loadFromData(bmp, "BMP"));
        // The first bar is the start guard at x = 8; nothing black to its left above the caption.
        for (int x = 0; x < kBarsLeft; ++x)
            EXPECT_EQ(qGray(image.pixel(x, 5)), 255) << x;
        EXPECT_EQ(qGray(image.pixel(kBarsLeft, 5)), 0);
        const QList<test::ScannedCode> codes = test::scanImage(image);
        ASSERT_EQ(codes.size(), 1);
        EXPECT_EQ(codes[0].type, QStringLiteral("EAN-13"));
        EXPECT_EQ(codes[0].data, code);
    }
}

TEST(BarcodePicture, CodesThatCannotBeDrawnAsStoredGetNoBars)
{
    for (const QString& code : {QStringLiteral("4006381333932"), // wrong check digit
                                QStringLiteral("400638133393"),  // 12 digits would be completed
                                QStringLiteral("40063813339310"), QStringLiteral("400638133393112345"),
                                QStringLiteral("40063813339X1"), QStringLiteral("")}) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_FALSE(DrawableEan13(code));
        bool drawn = true;
        const QImage image = BarcodeImage(code, &drawn);
        EXPECT_FALSE(drawn);
        EXPECT_EQ(image.size(), QSize(kPictureWidth, kPictureHeight));
        EXPECT_EQ(image.depth(), 1);
        EXPECT_TRUE(test::scanImage(image).isEmpty());
        // Text, not bars: no column is black from top to bottom of the bar area.
        int longest = 0;
        for (int x = 0; x < image.width(); ++x) {
            int run = 0;
            for (int y = 0; y < image.height(); ++y)
                run = qGray(image.pixel(x, y)) == 0 ? run + 1 : 0, longest = qMax(longest, run);
        }
        EXPECT_LT(longest, 30);
    }
}
