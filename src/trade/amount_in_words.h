#pragma once

#include <QString>

// Totals of the trade documents in Russian words: whole numbers of up to 15
// digits with the gender and plural form of each scale word, and money as
// rubles in words with the kopecks in digits.
namespace tomarel::trade {

// The words of the last three digits, each word with a leading blank; empty for 000.
QString TriadInWords(const QString& digits, bool feminine);
// The words of a whole number given as decimal digits, no leading blank;
// empty for 0, for more than 15 digits and for anything but digits.
QString NumberInWords(const QString& digits);
// "<rubles in words> руб. <kk> коп." of the amount rounded to kopecks as a
// money cell shows it (at 15 significant digits, then halves up), so the
// words say what the total's cell says. A
// negative amount is written as its absolute value after "минус ", so the
// document never shows a sign in the middle of words.
QString AmountInWords(double value);
// The same of an amount given as its whole kopecks in decimal digits ("1106" is 11,06).
QString KopecksInWords(const QString& kopecks);

} // namespace tomarel::trade
