/*
 * Checks book and product numbers and derives EAN-13 from ISBNs, all resting on one digit test and
 * one check digit calculation. Hyphens and outer blanks are removed first where ISBNs are read,
 * while EAN-13 input is only trimmed. The check functions accept blank text and otherwise stop at
 * the first failing test.
 */
#include "values/identifiers.h"

namespace tomarel::values {

bool DigitsBeforeLast(const QString& text)
{
    if (text.size() < 2)
        return false;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString Ean13CheckDigit(const QString& text)
{
    // Weights alternate 1 and 3: 978030640615 gives 27 + 3 * 22 = 93, so the digit is 7. The outer
    // % 10 turns 10 into 0 when the sum is a multiple of ten.
    int sum = 0;
    for (int i = 0; i < 12 && i < text.size(); ++i) {
        const QChar c = text[i];
        const int digit = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
        sum += (i % 2 == 0) ? digit : 3 * digit; // position i+1: odd → 1, even → 3
    }
    return QString(QChar(QLatin1Char(char('0' + (10 - sum % 10) % 10))));
}

bool CheckDigitMatches(const QString& text, QString& expected)
{
    expected = Ean13CheckDigit(text);
    // The length test must come first, as text[12] exists only from 13 characters on.
    return text.size() >= 13 && text[12] == expected[0];
}

QString StripHyphens(const QString& text)
{
    QString s = text.trimmed();
    s.remove(QLatin1Char('-'));
    return s;
}

QString CheckIsbn(const QString& text)
{
    const QString s = StripHyphens(text);
    if (s.isEmpty())
        return QString();
    if (s.size() != 10 && s.size() != 13)
        return QStringLiteral("ISBN содержит не 10 и не 13 значащих символов");
    if (s.size() == 13) {
        if (!DigitsBeforeLast(s))
            return QStringLiteral("ISBN-13 содержит не только цифры");
        QString expected;
        if (!CheckDigitMatches(s, expected))
            return QStringLiteral("ISBN-13 имеет неправильную контрольную цифру (должно быть %1)")
                .arg(expected);
    }
    return QString();
}

QString CheckEan13(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QString();
    if (!DigitsBeforeLast(s))
        return QStringLiteral("EAN-13 содержит не только цифры");
    if (s.size() != 13)
        return QStringLiteral("EAN-13 содержит не 13 символов");
    QString expected;
    if (!CheckDigitMatches(s, expected))
        return QStringLiteral("EAN-13 имеет неправильную контрольную цифру (должно быть %1)")
            .arg(expected);
    return QString();
}

QString IsbnToEan13(const QString& text)
{
    const QString s = StripHyphens(text);
    if (!DigitsBeforeLast(s))
        return QString();
    if (s.size() == 13)
        return s;
    // The old check digit, which may be X, is dropped and computed anew: 0306406152 becomes
    // 978030640615 and then 9780306406157.
    if (s.size() == 10) {
        const QString twelve = QStringLiteral("978") + s.left(9);
        return twelve + Ean13CheckDigit(twelve);
    }
    return QString();
}

} // namespace tomarel::values
