#pragma once

// What the product card computes without a window: a new original article,
// the price without VAT from a price with VAT, picture links in absolute or
// relative mode and the pictures themselves (JPEG through libjpeg).

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tomarel::catalogue {

namespace cardmsg {
inline const QString AskNewArticle = QStringLiteral(
    "Изменять артикул не рекомендуется. Это может привести к сбоям в идентификации данных об издании.\r\n\r\n"
    "Продолжить изменение артикула?");
inline const QString PriceCaption = QStringLiteral("Ввод цены");
inline const QString PricePrompt = QStringLiteral("Введите оптовую цену с НДС");
inline const QString BadPrice = QStringLiteral("Введено неправильное значение");
inline const QString SizesLabel = QStringLiteral("Размеры:");
// Appended to the label once a picture, width then height.
inline const QString SizeOfPicture = QStringLiteral("     %1 x %2");
inline const QString PictureFilter = QStringLiteral("*.jpg|*.jpg");
inline const QString NotAPicture = QStringLiteral("Файл не является изображением JPEG: %1");
} // namespace cardmsg

// The last four characters of the owner's INN and six characters of a
// count of tenth seconds since 1 January 2000 (ten characters in all for a
// long INN).
QString NewArticleCandidate(const QString& ownerInn, const QDateTime& now);
// The candidate read as a decimal number plus one; a candidate that is no
// number stays as it is.
QString NextArticleCandidate(const QString& candidate);
// A candidate that `exists` does not know: increased until it is free.
QString FreeArticle(QString candidate, const std::function<bool(const QString&)>& exists);

// COST from a price with VAT typed in the workstation's number format,
// rounded to 2 decimals, halves to the even neighbour; nothing for a text
// that is no number or a negative number.
std::optional<double> CostFromPriceWithTax(const QString& text, double tax);

// The link stored for a chosen picture: the path itself, or in relative
// mode a path relative to the workstation folder when it lies inside it.
QString PictureLink(const QString& chosenPath, const QString& folder, bool relative);
// The file a stored link names.
QString PicturePath(const QString& link, const QString& folder, bool relative);

// A decoded picture in 8-bit RGB rows.
struct Picture {
    int width = 0;
    int height = 0;
    QByteArray rgb; // width * 3 bytes a row
};
// Pictures beyond this many pixels are not decoded (a bomb, not a cover).
inline constexpr qint64 kMaxPicturePixels = 40'000'000;
// Nothing when the file is missing, no JPEG, truncated or too large.
std::optional<Picture> DecodeJpeg(const QString& path);

} // namespace tomarel::catalogue
