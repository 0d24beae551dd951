#pragma once

// zbarimg over a picture, for the label tests: what a scanner reads off it.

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
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--xml"), QStringLiteral("-q"), file});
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

} // namespace tomarel::test
