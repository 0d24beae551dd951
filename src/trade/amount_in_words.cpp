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

int digitAt(const QString& s, int fromEnd) { return s.at(s.size() - fromEnd).digitValue(); }

bool allDigits(const QString& s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

QString TriadInWords(const QString& digits, bool feminine)
{
    if (digits.isEmpty())
        return {};
    const int u = digitAt(digits, 1);
    QString result = QString::fromUtf8(kUnits[u]);
    if (feminine && u == 1)
        result = QStringLiteral(" одна");
    else if (feminine && u == 2)
        result = QStringLiteral(" две");
    if (digits.size() >= 2) {
        const int t = digitAt(digits, 2);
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
        if (rest.size() >= 2 && digitAt(rest, 2) == 1)
            form = 2;
        const QString words = TriadInWords(rest, group == 1);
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
    const QString fixed = QString::number(std::fabs(value), 'f', 2);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    const QString rubles = fixed.left(point);
    const QString text = NumberInWords(rubles) + QStringLiteral(" руб. ") + fixed.mid(point + 1, 2)
        + QStringLiteral(" коп.");
    // -0.001 rounds to 0.00, which has no sign to report.
    const bool negative = value < 0 && fixed != QLatin1String("0.00");
    return negative ? QStringLiteral("минус ") + text : text;
}

} // namespace tomarel::trade
