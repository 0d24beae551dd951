// Value checks by attribute data type.
#include "onix/onix_functions.h"

#include <climits>

namespace tomarel::onix {
namespace {

bool refuse(const QString& message)
{
    OnixLastError = message;
    return false;
}

bool tooLong(const QString& value, const QString& name, int limit)
{
    if (limit > 0 && value.size() > limit) {
        // One pass, so that a "%" in the attribute's name stays as it is.
        refuse(QStringLiteral("Значение поля \"%1\" не должно содержать более %2 символов")
                   .arg(name, QString::number(limit)));
        return true;
    }
    return false;
}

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
    qsizetype i = 0;
    const qsizetype n = value.size();
    while (i < n && value[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (value[i] == QLatin1Char('+') || value[i] == QLatin1Char('-'))) {
        negative = value[i] == QLatin1Char('-');
        ++i;
    }
    if (i == n)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const QChar c = value[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
        if (v > qint64(INT_MAX) + 1)
            return false;
    }
    return negative ? -v >= INT_MIN : v <= INT_MAX;
}

QDate dateFromParts(const QString& year, const QString& month, const QString& day)
{
    if (!allDigits(year) || !allDigits(month) || !allDigits(day))
        return QDate();
    return QDate(year.toInt(), month.toInt(), day.toInt());
}

} // namespace

bool CheckStringValue(const QString& value, const QString& name, int limit)
{
    if (value.isEmpty())
        return true;
    return !tooLong(value, name, limit);
}

bool CheckIntegerValue(const QString& value, const QString& name, int limit)
{
    if (value.isEmpty())
        return true;
    if (tooLong(value, name, limit))
        return false;
    if (!readsAsInt32(value))
        return refuse(QStringLiteral("Значение \"%1\" поля \"%2\" не является целым числом")
                          .arg(value, name));
    return true;
}

bool CheckRealValue(QString& value, const QString& name, int limit)
{
    if (value.isEmpty())
        return true;
    if (tooLong(value, name, limit))
        return false;
    double v = 0;
    if (!ParseLocalFloat(value, v))
        return refuse(QStringLiteral("Значение \"%1\" поля \"%2\" не является вещественным числом")
                          .arg(value, name));
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    return true;
}

bool CheckRealValue(const QString& value, const QString& name, int limit)
{
    QString copy = value;
    return CheckRealValue(copy, name, limit);
}

bool CheckDigitsValue(const QString& value, const QString& name, int limit)
{
    if (value.isEmpty())
        return true;
    if (tooLong(value, name, limit))
        return false;
    if (!allDigits(value))
        return refuse(QStringLiteral("Значение \"%1\" поля \"%2\" должно содержать только цифры")
                          .arg(value, name));
    return true;
}

bool CheckDateValue(const QString& value, const QString& name, int limit)
{
    if (value.isEmpty())
        return true;
    if (tooLong(value, name, limit))
        return false;
    const auto fail = [&] {
        return refuse(
            QStringLiteral("Значение \"%1\" поля \"%2\" не удается распознать как корректную дату")
                .arg(value, name));
    };
    for (const QChar c : value) {
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return fail();
    }
    if (value.contains(QLatin1Char('.'))) {
        if (ParseShortDate(value).isValid())
            return true;
        // Dotted dates are day.month.year everywhere in this system, also
        // where the workstation's own format is written otherwise.
        const QStringList parts = value.split(QLatin1Char('.'));
        if (parts.size() == 3 && parts[2].size() == 4
            && dateFromParts(parts[2], parts[1], parts[0]).isValid())
            return true;
        return fail();
    }
    if (value.size() == 8) {
        if (dateFromParts(value.left(4), value.mid(4, 2), value.mid(6, 2)).isValid())
            return true;
        return fail();
    }
    if (value.size() == 4)
        return true;
    return fail();
}

bool CheckValueOfType(const QString& dataType, const QString& value, const QString& name, int limit)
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
    return true;
}

} // namespace tomarel::onix
