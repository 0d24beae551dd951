/*
 * Supplies fixed Russian wordings as shared QString constants, one object for all files that
 * include them. Some are complete as they stand, some hold numbered markers to be filled through
 * QString::arg, and some end in a colon and a blank so that further text can follow. Whoever
 * rewords one must keep its markers and its ending, or the composed message loses a part.
 */
#pragma once

#include <QString>

// Texts of the standard ONIX 3.0 form shown to users: the kinds of values
// the export leaves out (named in its protocol) and the schema check's words.
namespace tomarel::onix::onixmsg {

// ---- left out of the standard form ----
inline const QString Periodicity = QStringLiteral("периодичность издания");
inline const QString Format = QStringLiteral("формат издания");
inline const QString Media = QStringLiteral("звук, изображение и число дорожек носителя");
inline const QString Download = QStringLiteral("размер файла для загрузки");
inline const QString Developer = QStringLiteral("разработчик");
inline const QString Warranty = QStringLiteral("гарантия");
inline const QString Devices = QStringLiteral("характеристики устройств");
inline const QString StampsCoins = QStringLiteral("описание марок и монет");
inline const QString Distributor = QStringLiteral("дистрибьютор");
// The marker stands within the brackets, so its text needs none of its own.
inline const QString OutsideCodeList = QStringLiteral("коды вне списков ONIX (%1)");
// Year alone or year, month, day: 2024 or 20240305.
inline const QString DateNotYearOrDay = QStringLiteral("даты не в виде ГГГГ или ГГГГММДД");
// Day first, with dots: 05.03.2024.
inline const QString DateNotDotted = QStringLiteral("даты не в виде ДД.ММ.ГГГГ");
inline const QString RightsDocument = QStringLiteral("документ о правах");
inline const QString RightsPeriod = QStringLiteral("срок прав");
inline const QString TerritoryNotCodes = QStringLiteral("территории продаж не кодами ISO");
inline const QString SecondMeasure = QStringLiteral("второй размер того же вида");
inline const QString MeasureNotNumber = QStringLiteral("размеры и вес не числом");
inline const QString CountNotWhole = QStringLiteral("количества не целым числом");
inline const QString StatementWithoutAuthor = QStringLiteral("сведения об ответственности без автора");
inline const QString NoArticle = QStringLiteral("Не указан артикул товара");
inline const QString ArticleIdName = QStringLiteral("Артикул");

// ---- the schema check ----
inline const QString AtLine = QStringLiteral("Строка %1: ");
inline const QString Element = QStringLiteral("элемент %1: ");
// No blank precedes %2, so a text put there must bring its own, and an empty one leaves no gap.
inline const QString BadCodeOf = QStringLiteral("элемент %1: недопустимое значение%2 «%3»");
inline const QString BadValue = QStringLiteral("недопустимое значение «%1»");
inline const QString MissingChild = QStringLiteral("нет обязательного элемента %1");
// For a name the schema does not have at all; the next two concern an element in the wrong parent
// or the wrong order.
inline const QString UnknownElement = QStringLiteral("элемент неизвестен схеме ONIX 3.0");
inline const QString NotAllowedHere = QStringLiteral("элемент здесь не допускается");
inline const QString OutOfPlace = QStringLiteral("элемент не на своем месте, здесь ожидается %1");
inline const QString UnknownRoot = QStringLiteral("корневой элемент не описан схемой ONIX 3.0");
// Ends open for the reason to follow.
inline const QString NotWellFormed = QStringLiteral("файл не является правильным XML: ");
inline const QString ReadToEnd = QStringLiteral("файл прочитан не до конца");
inline const QString Unreadable = QStringLiteral("файл не удается прочитать");
inline const QString NoSchema = QStringLiteral("схема ONIX 3.0 не загружена");
inline const QString MoreErrors = QStringLiteral("… и еще ошибок: %1");

} // namespace tomarel::onix::onixmsg
