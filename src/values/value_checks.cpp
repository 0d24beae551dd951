/*
 * Validates text typed or stored for an attribute and answers with a Russian message, or an empty
 * string when it passes. CheckValueOfType picks the check by the type's name; the typed checks let
 * an empty value through, then test the length, then the form, so an overlong value gets the
 * length message even if it is also malformed. Nothing is kept between calls.
 */
#include "values/value_checks.h"

#include "values/numbers.h"
#include "values/texts.h"

#include <QDate>
#include <QStringList>

namespace tomarel::values {
namespace {

// A limit of 0 or below switches the test off. The length is counted in UTF-16 units, blanks
// included.
QString tooLong(const QString& value, const QString& name, int limit)
{
    if (limit > 0 && value.size() > limit) {
        // One pass, so that a "%" in the attribute's name stays as it is.
        return QStringLiteral("Значение поля \"%1\" не должно содержать более %2 символов")
            .arg(name, QString::number(limit));
    }
    return QString();
}

// True for an empty text too, so callers deal with emptiness themselves.
bool allDigits(const QString& value)
{
    for (const QChar c : value) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A whole number in the 32-bit range; leading blanks and a sign allowed.
bool readsAsInt32(const QString& value)
{
    // ParseStrictInt takes nothing around the number, so leading spaces are skipped here; trailing
    // ones still fail.
    qsizetype i = 0;
    while (i < value.size() && value[i] == QLatin1Char(' '))
        ++i;
    int v = 0;
    return ParseStrictInt(QStringView(value).mid(i), v);
}

QDate dateFromParts(const QString& year, const QString& month, const QString& day)
{
    // An empty part gets past allDigits but converts to 0, which QDate rejects, so "1..2024" is no
    // date.
    if (!allDigits(year) || !allDigits(month) || !allDigits(day))
        return QDate();
    return QDate(year.toInt(), month.toInt(), day.toInt());
}

} // namespace

// Accepts 1 to 2100. Unlike the typed checks it refuses an empty text, since unreadable text is
// treated as year 0.
QString CheckYear(const QString& text)
{
    int year = 0;
    if (!ParseStrictInt(QStringView(text).trimmed(), year))
        year = 0;
    // A negative number is no more a year than 0 is.
    if (year <= 0 || year > 2100)
        return QStringLiteral("Не удается распознать год издания");
    return QString();
}

QString CheckStringValue(const QString& value, const QString& name, int limit)
{
    if (value.isEmpty())
        return QString();
    return tooLong(value, name, limit);
}

QString CheckIntegerValue(const QString& value, const QString& name, int limit)
{
    if (value.isEmpty())
        return QString();
    if (QString m = tooLong(value, name, limit); !m.isEmpty())
        return m;
    // A whole number beyond 32 bits, such as 3000000000, gets this same message.
    if (!readsAsInt32(value))
        return QStringLiteral("Значение \"%1\" поля \"%2\" не является целым числом")
            .arg(value, name);
    return QString();
}

// The text is changed only after it has passed; on a message the caller's value is as it was.
QString CheckRealValue(QString& value, const QString& name, int limit)
{
    if (value.isEmpty())
        return QString();
    if (QString m = tooLong(value, name, limit); !m.isEmpty())
        return m;
    double v = 0;
    if (!ParseLocalFloat(value, v))
        return QStringLiteral("Значение \"%1\" поля \"%2\" не является вещественным числом")
            .arg(value, name);
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    return QString();
}

// Chosen for const values and temporaries; the change of commas happens in the copy and is
// dropped.
QString CheckRealValue(const QString& value, const QString& name, int limit)
{
    QString copy = value;
    return CheckRealValue(copy, name, limit);
}

// No sign, blank or numeric range applies, so leading zeros and numbers too long for an int pass.
QString CheckDigitsValue(const QString& value, const QString& name, int limit)
{
    if (value.isEmpty())
        return QString();
    if (QString m = tooLong(value, name, limit); !m.isEmpty())
        return m;
    if (!allDigits(value))
        return QStringLiteral("Значение \"%1\" поля \"%2\" должно содержать только цифры")
            .arg(value, name);
    return QString();
}

// Three forms pass: a dotted date, eight digits as year, month and day, or four digits alone.
QString CheckDateValue(const QString& value, const QString& name, int limit)
{
    if (value.isEmpty())
        return QString();
    if (QString m = tooLong(value, name, limit); !m.isEmpty())
        return m;
    const auto fail = [&] {
        return QStringLiteral("Значение \"%1\" поля \"%2\" не удается распознать как корректную дату")
            .arg(value, name);
    };
    // Other separators end here, so "2024-02-29" fails even where the workstation writes dates
    // that way.
    for (const QChar c : value) {
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return fail();
    }
    if (value.contains(QLatin1Char('.'))) {
        if (ParseShortDate(value).isValid())
            return QString();
        // Dotted dates are day.month.year everywhere in this system, also
        // where the workstation's own format is written otherwise.
        const QStringList parts = value.split(QLatin1Char('.'));
        // Only a four-digit year is taken on this path; two-digit years pass only through
        // ParseShortDate, by the workstation's format.
        if (parts.size() == 3 && parts[2].size() == 4
            && dateFromParts(parts[2], parts[1], parts[0]).isValid())
            return QString();
        return fail();
    }
    // "20240229" splits into 2024, 02 and 29 and passes; "20230229" names no real day and fails.
    if (value.size() == 8) {
        if (dateFromParts(value.left(4), value.mid(4, 2), value.mid(6, 2)).isValid())
            return QString();
        return fail();
    }
    // The loop above has left only digits here, so this is a bare year, taken without a range.
    if (value.size() == 4)
        return QString();
    return fail();
}

// Names are compared exactly, case included; a name that matches none falls through to the empty
// message.
QString CheckValueOfType(const QString& dataType, const QString& value, const QString& name, int limit)
{
    if (dataType == QLatin1String("vtDate"))
        return CheckDateValue(value, name, limit);
    if (dataType == QLatin1String("vtString"))
        return CheckStringValue(value, name, limit);
    if (dataType == QLatin1String("vtInteger"))
        return CheckIntegerValue(value, name, limit);
    if (dataType == QLatin1String("vtReal"))
        return CheckRealValue(value, name, limit); // the const form: a comma stays as stored
    if (dataType == QLatin1String("vtDigits"))
        return CheckDigitsValue(value, name, limit);
    return QString();
}

} // namespace tomarel::values
