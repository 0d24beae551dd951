#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tomarel::labels {

// The note on a label whose code is not drawn as bars.
inline const QString kMsgBadBarcode = QStringLiteral("штрихкод неверен");

// The barcode picture of a label: 110 x 60 pixels, one bit per pixel, the
// EAN-13 bars one pixel per module from x = 8, the caption at the bottom.
constexpr int kPictureWidth = 110;
constexpr int kPictureHeight = 60;
constexpr int kBarsLeft = 8;

// True when the code can be drawn exactly as stored: 13 digits whose last is
// the GS1 check digit of the first twelve. Anything else would make the bar
// drawer refuse it, complete it or read part of it as an add-on, so the bars
// would scan to another number.
bool DrawableEan13(const QString& code);

// The picture: the symbol with the caption "d dddddd dddddd " in a
// monospaced font; for a code that is not drawable, no bars, the stored text
// and kMsgBadBarcode. `drawn` tells which.
QImage BarcodeImage(const QString& code, bool* drawn = nullptr);

// DrawBarcodePicture's picture as the label table stores it: a Windows
// bitmap (BMP file bytes).
QByteArray DrawBarcodePicture(const QString& code, bool* drawn = nullptr);

} // namespace tomarel::labels
