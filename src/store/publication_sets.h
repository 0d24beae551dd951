#pragma once

#include "store/dataset/dataset.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tomarel::store {

// The price list's text before the price-list query adds its condition and order.
inline const QString kPublicationBaseText = QStringLiteral("SELECT p.* FROM PPUBLICATION AS p ");
inline const QString kPublCardText = QStringLiteral("SELECT * FROM PPUBLICATION WHERE PRODUCT_NO = :productNo");

// The current recipient's DISCOUNT, asked each time a row is computed.
using RecipientDiscount = std::function<double()>;

// Rounds to `decimals` places with halves going to the even neighbour.
// Binary noise of the product of two decimal amounts (0.025 stored as
// 0.025000000000000001) does not count: such a value is a half.
double roundHalfEven(double value, int decimals);
// The value rounded so to a whole number, or nothing when that is not finite
// or lies outside the int range (where a conversion would be undefined).
std::optional<int> roundToInt(double value);
// Whether a price fits a money column: NUMERIC(19,4) keeps 15 whole digits.
// Prices held to it, the sums and discounts computed from them stay finite.
bool inMoneyRange(double value);
// The value rounded to 4 decimals (halves to even) when that fits a money
// column, else nothing.
std::optional<double> roundToMoney(double value);
// Whether a number fits the trade column of PPUBLICATION it is meant for, as
// every import holds them: COST and PRICE a money column, DISCOUNT_DIF, TAX,
// QTY and PACK_QUANTITY (rounded) 32 bits. Other columns: finite.
bool fitsPublicationColumn(const QString& column, double value);

// `tbPublication`: every PPUBLICATION column plus StatusName, DescrTypeName,
// AvailabilityName, DiscountPercent (floating), TaxAmount, CostWithTax and
// CostWithDiscount; posted back by PRODUCT_NO. Opens on kPublicationBaseText;
// the price-list query replaces the text (setQuery) before opening.
// The reference tables behind the look-ups are read once per open.
std::unique_ptr<Dataset> makePublicationSet(QSqlDatabase db, RecipientDiscount recipientDiscount,
                                            QObject* parent = nullptr);

// `tbPublCard`: the one PPUBLICATION row of the parameter productNo, with the
// same derived fields except AvailabilityName; DiscountPercent is an integer.
std::unique_ptr<Dataset> makePublCardSet(QSqlDatabase db, RecipientDiscount recipientDiscount,
                                         QObject* parent = nullptr);

} // namespace tomarel::store
