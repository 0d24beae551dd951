/*
 * Reads numbers as typed and writes them as shown, with the workstation's decimal separator
 * outside and a dot inside. Floating-point text passes through ParseLocalFloat, which the lenient
 * and the typed readers build on. Output starts from FloatToDotStr or, for money, from a fixed
 * four-decimal text, and gets its separator last. The parsers that return a bool leave the
 * caller's value alone when they fail.
 */
#include "values/numbers.h"

#include "platform/locale.h"

#include <QDateTime>

#include <charconv>
#include <climits>
#include <cmath>

namespace tomarel::values {

bool ParseStrictInt(QStringView s, int& value)
{
    if (s.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (s[0] == QLatin1Char('+') || s[0] == QLatin1Char('-')) {
        negative = s[0] == QLatin1Char('-');
        ++i;
    }
    if (i == s.size())
        return false;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
        // The bound is one above INT_MAX so that -2147483648 can still pass, and stopping here
        // keeps v from overflowing on long input. The range test after the loop then refuses
        // +2147483648.
        if (v > qint64(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    value = int(v);
    return true;
}

// Checks the text character by character while building a copy with a dot as separator, which the
// parsers below expect. With a comma as separator "12,5" gives 12.5, and ",5" and "5," are
// accepted too; a lone separator has no digit and fails.
bool ParseLocalFloat(const QString& text, double& value)
{
    const QChar sep = platform::workstationLocale().decimalSeparator;
    const QString s = text.trimmed();
    QString plain;
    plain.reserve(s.size());
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto isDigit = [&](qsizetype k) {
        return k < n && s[k] >= QLatin1Char('0') && s[k] <= QLatin1Char('9');
    };
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        plain.append(s[i++]);
    int digits = 0;
    while (isDigit(i)) {
        plain.append(s[i++]);
        ++digits;
    }
    if (i < n && s[i] == sep) {
        plain.append(QLatin1Char('.'));
        ++i;
        while (isDigit(i)) {
            plain.append(s[i++]);
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        plain.append(QLatin1Char('e'));
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            plain.append(s[i++]);
        if (!isDigit(i))
            return false;
        while (isDigit(i))
            plain.append(s[i++]);
    }
    if (i != n)
        return false;
    // Most values are a few plain digits: read without Qt's general parser,
    // which costs ten times more. Either gives the nearest double.
    if (digits <= 15 && plain.size() < 24 && !plain.contains(QLatin1Char('e'))) {
        // The length test above keeps the characters within this buffer. from_chars takes no
        // leading plus, so it is left out.
        char bytes[24];
        int k = 0;
        for (const QChar c : plain) {
            if (c != QLatin1Char('+'))
                bytes[k++] = char(c.unicode());
        }
        double v = 0;
        const auto [end, error] = std::from_chars(bytes, bytes + k, v);
        if (error == std::errc() && end == bytes + k) {
            value = v;
            return true;
        }
    }
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Tries the text as it stands, then with its first comma as a dot, then with its first dot as a
// comma, so "12.5" and "12,5" are both read whether the separator is a dot or a comma. A result
// equal to def counts as a failure, which costs further attempts but still ends in def.
double ParseFloatLenient(const QString& text, double def)
{
    auto parse = [def](const QString& s) {
        double v = 0;
        return ParseLocalFloat(s, v) ? v : def;
    };
    QString s = text;
    double v = parse(s);
    if (v != def)
        return v;
    const qsizetype comma = s.indexOf(QLatin1Char(','));
    if (comma >= 0)
        s[comma] = QLatin1Char('.');
    v = parse(s);
    if (v != def)
        return v;
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        s[dot] = QLatin1Char(',');
    return parse(s);
}

namespace {

// Prices, amounts and measures have at most four decimals. When the value is
// the double nearest to such a decimal of at most 15 significant digits, that
// decimal is what 15 significant digits print (and in fixed notation, as its
// exponent lies within -4..10), so it is written without the general
// conversion, which costs far more.
bool fourDecimals(double value, QString& out)
{
    // Written this way round so that NaN is turned away too.
    if (!(std::fabs(value) < 1e11))
        return false;
    const long long m = std::llround(value * 10000);
    if (double(m) / 10000 != value)
        return false;
    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* p = end;
    unsigned long long a = m < 0 ? 0ULL - static_cast<unsigned long long>(m) : static_cast<unsigned long long>(m);
    int fraction = int(a % 10000);
    a /= 10000;
    // Digits are filled in from the end of the buffer backwards. For 19.99, m is 199900: the
    // fraction 9900 shrinks to 99 with two digits, and 19 goes in front. The digit count keeps
    // leading zeros, so 0.05 has fraction 500, then 5 with two digits, written as 05.
    if (fraction != 0) {
        int digits = 4;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        for (int i = 0; i < digits; ++i) {
            *--p = char('0' + fraction % 10);
            fraction /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = char('0' + a % 10);
        a /= 10;
    } while (a);
    if (m < 0)
        *--p = '-';
    out = QString::fromLatin1(p, end - p);
    return true;
}

} // namespace

QString FloatToDotStr(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0)
        return QStringLiteral("0");
    if (QString fast; fourDecimals(value, fast))
        return fast;
    // Fifteen digits hide the noise of binary arithmetic: 0.1 + 0.2 comes out as 0.3.
    QString s = QString::number(value, 'g', 15);
    // Exponent written as 1E20 / 1E-7, without "+" and leading zeros.
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mantissa = s.left(e);
        QString exponent = s.mid(e + 1);
        bool negative = false;
        if (exponent.startsWith(QLatin1Char('+'))) {
            exponent.remove(0, 1);
        } else if (exponent.startsWith(QLatin1Char('-'))) {
            negative = true;
            exponent.remove(0, 1);
        }
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        s = mantissa + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    return s;
}

QString FloatToLocalStr(double value)
{
    QString s = FloatToDotStr(value);
    s.replace(QLatin1Char('.'), platform::workstationLocale().decimalSeparator);
    return s;
}

QString MoneyToLocalStr(double value)
{
    if (!std::isfinite(value))
        return FloatToLocalStr(value);
    // Four decimals, then the zeros beyond the second dropped.
    QString s = QString::number(value, 'f', 4);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    qsizetype end = s.size();
    while (end > dot + 3 && s[end - 1] == QLatin1Char('0'))
        --end;
    s.truncate(end);
    // A small negative such as -0.00001 prints as -0.0000 and is cut to -0.00; its sign is dropped
    // here.
    if (s == QLatin1String("-0.00"))
        s.remove(0, 1);
    s.replace(QLatin1Char('.'), platform::workstationLocale().decimalSeparator);
    return s;
}

// The money form is used only when it reads back as the very same number, so that the text loses
// no digits: 1.00001 would become 1.00 and is therefore written in full.
QString EditedNumberText(double value, ValueLook look)
{
    if (look == ValueLook::Money) {
        const QString money = MoneyToLocalStr(value);
        double back = 0;
        if (ParseLocalFloat(money, back) && back == value)
            return money;
    }
    return FloatToLocalStr(value);
}

namespace {

// Brings the stored forms of a date to one type, a bare date becoming midnight. Text is tried
// against the two fixed patterns first and ISO last; the result is invalid when none fits, which
// ShownValue tests.
QDateTime storedMoment(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime();
    if (stored.typeId() == QMetaType::QDate)
        return QDateTime(stored.toDate(), QTime(0, 0));
    const QString text = stored.toString().trimmed();
    for (const QString& format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime moment = QDateTime::fromString(text, format);
        if (moment.isValid())
            return moment;
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

} // namespace

QString ShownValue(const QVariant& stored, ValueLook look)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    switch (look) {
    case ValueLook::Money: {
        bool ok = false;
        const double v = stored.toDouble(&ok);
        return ok ? MoneyToLocalStr(v) : stored.toString();
    }
    case ValueLook::Date:
    case ValueLook::Moment: {
        const QDateTime moment = storedMoment(stored);
        if (!moment.isValid())
            return stored.toString();
        QString text = moment.date().toString(platform::workstationLocale().shortDateFormat);
        if (look == ValueLook::Moment)
            text += QLatin1Char(' ') + moment.time().toString(QStringLiteral("HH:mm:ss"));
        return text;
    }
    case ValueLook::Plain:
        break;
    }
    if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Float)
        return FloatToLocalStr(stored.toDouble());
    return stored.toString();
}

// There are three outcomes: nullopt for refused text, an invalid QVariant for blank text, and
// otherwise an int or a double. Only a refusal writes to error, which may be null.
std::optional<QVariant> ReadTypedNumber(const QString& text, NumberKind kind, const QString& fieldName,
                                        QString* error)
{
    const auto refuse = [&](const QString& message) -> std::optional<QVariant> {
        // Both values go into one arg call, so a marker such as %1 inside the typed text is not
        // replaced in turn.
        if (error)
            *error = message.arg(fieldName, text.trimmed());
        return std::nullopt;
    };
    if (text.trimmed().isEmpty())
        return QVariant();
    double value = 0;
    if (!ParseLocalFloat(text, value))
        return refuse(kind == NumberKind::Whole ? numbermsg::NotWhole : numbermsg::NotNumber);
    switch (kind) {
    case NumberKind::Whole:
        // Judged by value, not spelling: 1e3 is accepted as 1000 and 2.5 refused. The range is
        // tested before the cast, since converting an out-of-range double to int is undefined.
        if (value != std::floor(value))
            return refuse(numbermsg::NotWhole);
        if (value < double(INT_MIN) || value > double(INT_MAX))
            return refuse(numbermsg::OutOfRange);
        return QVariant(int(value));
    case NumberKind::Currency:
        if (std::fabs(value) >= kCurrencyLimit)
            return refuse(numbermsg::OutOfRange);
        return QVariant(value);
    case NumberKind::Real:
        break;
    }
    return QVariant(value);
}

// Zero doubles as the mark of unreadable text, so both come back exactly as given; 215 becomes
// 21.5 in the local number format.
QString MmToCm(const QString& text)
{
    const double v = ParseFloatLenient(text, 0);
    return v != 0 ? FloatToLocalStr(v / 10) : text;
}

QString KgToG(const QString& text)
{
    const double v = ParseFloatLenient(text, 0);
    return v != 0 ? FloatToLocalStr(v * 1000) : text;
}

} // namespace tomarel::values
