#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

// Numbers as the catalogue holds and shows them: lenient and strict reading,
// the shortest written form with "." or the workstation's separator, the one
// look every window gives money and dates, the reading of a typed number
// against its column, and the unit conversions of the measures.
namespace tomarel::values {

// A whole number in the int range, optional sign, nothing else around it.
bool ParseStrictInt(QStringView text, int& value);
// Accepts 12,5 and 12.5 under either decimal separator; `def` when neither reads.
double ParseFloatLenient(const QString& text, double def);
// Reads the text strictly with the workstation's decimal separator.
bool ParseLocalFloat(const QString& text, double& value);
// Shortest general form (up to 15 significant digits), always with ".".
QString FloatToDotStr(double value);
// The same with the workstation's decimal separator.
QString FloatToLocalStr(double value);
// How a window shows a stored value. Money: the workstation's separator, at
// least two decimals and up to the four the catalogue keeps. Date: the
// workstation's short date. Moment: the short date and HH:mm:ss.
enum class ValueLook { Plain, Money, Date, Moment };
QString MoneyToLocalStr(double value);
// The text an edit box starts from: the look's form when it keeps the whole
// stored value, else every digit the value has.
QString EditedNumberText(double value, ValueLook look);
// The stored value (a number, "yyyy-MM-dd HH:mm:ss", ISO with "T" and a
// fraction, or a date-time) in that look; empty for NULL, and a text that is
// no moment as it is.
QString ShownValue(const QVariant& stored, ValueLook look);

// The largest magnitude a currency column holds (fixed point, 19 digits, 4 of them decimals).
inline constexpr double kCurrencyLimit = 922337203685477.0;

namespace numbermsg {
inline const QString NotNumber = QStringLiteral("Поле \"%1\": \"%2\" не является числом");
inline const QString NotWhole = QStringLiteral("Поле \"%1\": \"%2\" не является целым числом");
inline const QString OutOfRange = QStringLiteral("Поле \"%1\": число \"%2\" вне допустимого диапазона");
} // namespace numbermsg

// What a typed number must be to be stored in its column.
enum class NumberKind {
    Whole,    // a whole number in the int range
    Currency, // fixed point with four decimals: |value| below 922 337 203 685 477
    Real,     // any finite number
};
// Reads the whole text (blanks around it aside) as a number with the
// workstation's separator; an empty text is NULL (an invalid QVariant).
// Nothing when it is no number of the kind; then `error` gets the Russian
// message naming `fieldName`.
std::optional<QVariant> ReadTypedNumber(const QString& text, NumberKind kind, const QString& fieldName,
                                        QString* error);

// A measure's text converted, or the text as it is when it is no number or 0.
QString MmToCm(const QString& text);
QString KgToG(const QString& text);

} // namespace tomarel::values
