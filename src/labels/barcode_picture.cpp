// The EAN-13 symbol comes from libzint's module pattern, drawn here one
// pixel per module, so the picture holds exactly the modules GS1 defines.
#include "labels/barcode_picture.h"

#include "values/identifiers.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>

#include <memory>
#include <zint.h>

namespace tomarel::labels {

namespace {

QFont captionFont()
{
    // "Courier New" where installed; the monospaced fallback elsewhere.
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(11);
    return f;
}

// The symbol's modules, left to right; empty when libzint refuses the code.
QList<bool> eanModules(const QString& code)
{
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol)
        return {};
    symbol->symbology = BARCODE_EANX;
    const QByteArray digits = code.toLatin1();
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(digits.constData()),
                        static_cast<int>(digits.size()))
        >= ZINT_ERROR)
        return {};
    QList<bool> modules;
    for (int x = 0; x < symbol->width; ++x)
        modules << (((symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1) != 0);
    return modules;
}

QString caption(const QString& code)
{
    return code.left(1) + QLatin1Char(' ') + code.mid(1, 6) + QLatin1Char(' ') + code.mid(7, 6) + QLatin1Char(' ');
}

} // namespace

bool DrawableEan13(const QString& code)
{
    if (code.size() != 13)
        return false;
    for (const QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return values::Ean13CheckDigit(code) == code.right(1);
}

QImage BarcodeImage(const QString& code, bool* drawn)
{
    QImage canvas(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    const QList<bool> modules = DrawableEan13(code) ? eanModules(code) : QList<bool>();
    const bool bars = !modules.isEmpty();
    {
        QPainter p(&canvas);
        p.setPen(Qt::black);
        const QFont font = captionFont();
        p.setFont(font);
        if (bars) {
            for (int x = 0; x < modules.size(); ++x)
                if (modules[x])
                    p.fillRect(kBarsLeft + x, 0, 1, kPictureHeight, Qt::black);
            // The caption's own background covers the bars below it, as on the sheet of old.
            const QFontMetrics fm(font);
            const QString text = caption(code);
            const QRect box(0, kPictureHeight - fm.height(), fm.horizontalAdvance(text), fm.height());
            p.fillRect(box, Qt::white);
            p.drawText(box, Qt::AlignLeft | Qt::AlignBottom, text);
        } else {
            p.drawText(QRect(2, 2, kPictureWidth - 4, kPictureHeight - 4), Qt::AlignCenter | Qt::TextWordWrap,
                       code + QLatin1Char('\n') + kMsgBadBarcode);
        }
    }
    if (drawn)
        *drawn = bars;
    return canvas.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither | Qt::AvoidDither);
}

QByteArray DrawBarcodePicture(const QString& code, bool* drawn)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    BarcodeImage(code, drawn).save(&buffer, "BMP");
    return bytes;
}

} // namespace tomarel::labels
