#pragma once

#include <QString>

// Product identifiers: EAN-13 check digits, ISBN checks and the ISBN-10 to
// EAN-13 conversion. The checks return their message, empty when acceptable.
namespace tomarel::values {

// At least 2 characters, every one but the last a digit.
bool DigitsBeforeLast(const QString& text);
// GS1 check digit over the first 12 characters.
QString Ean13CheckDigit(const QString& text);
// Computes the check digit into `expected`; true when the 13th character equals it.
bool CheckDigitMatches(const QString& text, QString& expected);
QString StripHyphens(const QString& text);
QString CheckIsbn(const QString& text);
QString CheckEan13(const QString& text);
// ISBN-10 or ISBN-13 (hyphens allowed) as EAN-13; empty when it is neither.
QString IsbnToEan13(const QString& text);

} // namespace tomarel::values
