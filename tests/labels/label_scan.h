#pragma once

// zbarimg over a picture, for the label tests: what a scanner reads off it.

#include "labels/label_sheet.h"

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tomarel::test {

struct ScannedCode {
    QString type, data;
};

// Every code zbarimg finds in the picture file.
inline QList<ScannedCode> scanFile(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--nodbus"), QStringLiteral("--xml"), QStringLiteral("-q"), file});
    p.waitForFinished(60000);
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    QList<ScannedCode> codes;
    static const QRegularExpression symbol(
        QStringLiteral("<symbol type='([^']+)'[^>]*>\\s*<data><!\\[CDATA\\[([^\\]]*)\\]\\]></data>"));
    for (auto m = symbol.globalMatch(xml); m.hasNext();) {
        const auto s = m.next();
        codes << ScannedCode{s.captured(1), s.captured(2)};
    }
    return codes;
}

// The same for a picture: a white border around it, scaled up, so the
// scanner sees it as it lies on the label.
inline QList<ScannedCode> scanImage(const QImage& image, int scale = 3, int border = 20)
{
    QTemporaryDir dir;
    QImage page(image.width() * scale + 2 * border, image.height() * scale + 2 * border, QImage::Format_RGB32);
    page.fill(Qt::white);
    const QImage big = image.convertToFormat(QImage::Format_RGB32).scaled(image.size() * scale);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            page.setPixel(x + border, y + border, big.pixel(x, y));
    const QString file = dir.filePath(QStringLiteral("scan.png"));
    page.save(file);
    return scanFile(file);
}

// What each label's picture element of the first page scans to, label by
// label in the sheet's order ("" where nothing scans). A scanner reports the
// same code once per picture, so each cell is read on its own.
inline QStringList scanCells(const QString& pdf, const labels::LabelSheet& sheet, int labels)
{
    const int dpi = 300;
    const QString stem = pdf + QStringLiteral("-page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                          QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, stem});
    p.waitForFinished(60000);
    const QImage page(stem + QStringLiteral(".png"));
    const double pxPerMm = dpi / 25.4;
    const double mmPerDesign = 25.4 / labels::LabelSheet::kDesignDpi;
    QStringList out;
    for (int i = 0; i < labels; ++i) {
        const QRectF element = sheet.elementRect(labels::LabelElement::Picture, i % 4);
        const QPointF band = sheet.bandOrigin(i / 4);
        const QRect cell(qRound((band.x() + element.left() * mmPerDesign) * pxPerMm),
                         qRound((band.y() + element.top() * mmPerDesign) * pxPerMm),
                         qRound(element.width() * mmPerDesign * pxPerMm),
                         qRound(element.height() * mmPerDesign * pxPerMm));
        const QList<ScannedCode> found = scanImage(page.copy(cell), 1, 40);
        out << (found.size() == 1 && found[0].type == QLatin1String("EAN-13") ? found[0].data
                                                                               : QString(found.isEmpty() ? "" : "?"));
    }
    return out;
}

} // namespace tomarel::test
