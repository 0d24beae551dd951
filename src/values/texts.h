#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

// Texts read as parts of a list or as a date of the workstation.
namespace tomarel::values {

// "a,,b" → a, "", b; "a," → a; "" → nothing.
void SplitString(const QString& text, const QString& delimiter, QStringList& list);
// The text as a date in the workstation's short date format; null when it is not one.
QDate ParseShortDate(const QString& text);

// The letters of the windows-1251 code page, capital and small, beyond the
// Latin ones: Russian, Ukrainian, Belarusian, Serbian and Macedonian.
struct LetterPair {
    char16_t capital;
    char16_t small;
};
const std::vector<LetterPair>& CyrillicLetterPairs();
// The text with every capital letter of windows-1251 (A-Z and the Cyrillic
// ones) made small, everything else unchanged. Articles, barcodes and ISBNs
// are compared through it, as the catalogue always compared them; the same
// fixed mapping is written into the catalogue's look-up indexes, so it never
// follows a Unicode version.
QString FoldCase(const QString& text);

} // namespace tomarel::values
