/*
 * Spells numbers and money amounts in Russian by working on strings of decimal digits.
 * AmountInWords() rounds a double to a string of kopecks, KopecksInWords() splits off the last two
 * digits, and NumberInWords() cuts the rest into groups of three from the right, each spelled by
 * TriadInWords(). Words carry a leading blank so that they can be joined directly; NumberInWords()
 * strips it at the end.
 */
#include "trade/amount_in_words.h"

#include <cmath>

namespace tomarel::trade {

namespace {

const char* const kUnits[] = {"", " один", " два", " три", " четыре", " пять", " шесть", " семь", " восемь",
                              " девять"};
const char* const kTeens[] = {" десять", " одиннадцать", " двенадцать", " тринадцать", " четырнадцать",
                              " пятнадцать", " шестнадцать", " семнадцать", " восемнадцать", " девятнадцать"};
const char* const kTens[] = {"", "", " двадцать", " тридцать", " сорок", " пятьдесят", " шестьдесят",
                             " семьдесят", " восемьдесят", " девяносто"};
const char* const kHundreds[] = {"", " сто", " двести", " триста", " четыреста", " пятьсот", " шестьсот",
                                 " семьсот", " восемьсот", " девятьсот"};
// Per scale group (1 = thousands ... 4 = trillions): after 1, after 2-4, otherwise.
const char* const kScale[5][3] = {
    {"", "", ""},
    {" тысяча", " тысячи", " тысяч"},
    {" миллион", " миллиона", " миллионов"},
    {" миллиард", " миллиарда", " миллиардов"},
    {" триллион", " триллиона", " триллионов"},
};

// Counts from the right, 1 being the last digit; s must have at least fromEnd characters.
int digitAt(const QString& s, int fromEnd) { return s.at(s.size() - fromEnd).digitValue(); }

bool allDigits(const QString& s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The amount in whole kopecks as decimal digits, rounded as the office shows
// a money cell: first to 15 significant digits, then to two decimals with
// halves away from zero. So 11.055, held in binary as 11.05499..., is 1106
// as the cell's "11,06" says.
QString kopecksShown(double value)
{
    // 11.055 gives 1.10550000000000e+01, so point is 2, the kopecks are "1105", and the next
    // digit, 5, raises them to "1106".
    const QString e = QString::number(value, 'e', 14); // d.dddddddddddddde±XX
    const qsizetype mark = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(mark).remove(QLatin1Char('.'));
    int point = e.mid(mark + 1).toInt() + 1; // digits before the decimal point
    // 0.05 has exponent -2 and point -1: one zero is put in front, which gives "05" and finally
    // "005".
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    }
    if (digits.size() < point + 3)
        digits.append(QString(point + 3 - digits.size(), QLatin1Char('0')));
    QString kopecks = digits.left(point + 2);
    if (digits.at(point + 2) >= QLatin1Char('5')) {
        // The carry runs left over nines: 0.999 starts as "99", turns to "00" and gets a 1 in
        // front, making "100".
        qsizetype i = kopecks.size() - 1;
        for (; i >= 0 && kopecks.at(i) == QLatin1Char('9'); --i)
            kopecks[i] = QLatin1Char('0');
        if (i < 0)
            kopecks.prepend(QLatin1Char('1'));
        else
            kopecks[i] = QChar(kopecks.at(i).unicode() + 1);
    }
    return kopecks.rightJustified(3, QLatin1Char('0'));
}

} // namespace

QString TriadInWords(const QString& digits, bool feminine)
{
    if (digits.isEmpty())
        return {};
    // Digits beyond the third from the end are ignored, so NumberInWords() can pass all that
    // remains.
    const int u = digitAt(digits, 1);
    QString result = QString::fromUtf8(kUnits[u]);
    if (feminine && u == 1)
        result = QStringLiteral(" одна");
    else if (feminine && u == 2)
        result = QStringLiteral(" две");
    if (digits.size() >= 2) {
        const int t = digitAt(digits, 2);
        // A teen replaces the unit word, feminine forms included.
        if (t == 1)
            result = QString::fromUtf8(kTeens[u]);
        else
            result = QString::fromUtf8(kTens[t]) + result;
    }
    if (digits.size() >= 3)
        result = QString::fromUtf8(kHundreds[digitAt(digits, 3)]) + result;
    return result;
}

QString NumberInWords(const QString& digits)
{
    // Fifteen digits reach group 4, the last row of kScale.
    if (digits.size() > 15 || !allDigits(digits))
        return {};
    QString rest = digits;
    QString result = TriadInWords(rest, false);
    int group = 0;
    while (rest.size() > 3) {
        ++group;
        rest.chop(3);
        const int d = digitAt(rest, 1);
        int form = d == 1 ? 0 : (d >= 2 && d <= 4 ? 1 : 2);
        // Teens override the last digit: 12 thousand takes "тысяч", while 22 thousand takes
        // "тысячи".
        if (rest.size() >= 2 && digitAt(rest, 2) == 1)
            form = 2;
        const QString words = TriadInWords(rest, group == 1);
        // A group of zeros adds no scale word: 1000005 is "один миллион пять".
        if (!words.isEmpty())
            result = words + QString::fromUtf8(kScale[group][form]) + result;
    }
    qsizetype blanks = 0;
    while (blanks < result.size() && result.at(blanks) == QLatin1Char(' '))
        ++blanks;
    return result.mid(blanks);
}

QString AmountInWords(double value)
{
    if (!std::isfinite(value))
        return {};
    const QString kopecks = kopecksShown(std::fabs(value));
    const QString text = KopecksInWords(kopecks);
    // -0.001 rounds to 0.00, which has no sign to report.
    const bool negative = value < 0 && kopecks != QLatin1String("000");
    return negative ? QStringLiteral("минус ") + text : text;
}

QString KopecksInWords(const QString& kopecks)
{
    // "5" becomes "005", which leaves a ruble digit and two kopeck digits.
    const QString digits = kopecks.rightJustified(3, QLatin1Char('0'));
    return NumberInWords(digits.chopped(2)) + QStringLiteral(" руб. ") + digits.right(2) + QStringLiteral(" коп.");
}

} // namespace tomarel::trade
