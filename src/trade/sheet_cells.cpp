/*
 * Turns one spreadsheet cell into text or into a number. Number cells are converted directly; text
 * goes through a scan that copies sign, digits, decimal mark and exponent into a plain string with
 * a point, which Qt then parses. The scan has to reach the end of the trimmed text, otherwise the
 * cell is no number.
 */
#include "trade/sheet_cells.h"

#include "values/numbers.h"

#include <cmath>
#include <limits>

namespace tomarel::trade
{

namespace
{

// The blanks a sheet puts between digit groups: space, no-break space,
// narrow no-break space, thin space.
bool isGroupBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

std::optional<double> textNumber(const QString& text)
{
    const QString s = text.trimmed();
    const qsizetype n = s.size();
    qsizetype i = 0;
    QString plain;
    plain.reserve(n);
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        plain.append(s[i++]);
    // The whole part: digits, or groups of three after a first of one to three.
    int digits = 0;
    int group = 0;
    bool grouped = false;
    while (i < n) {
        if (isDigit(s[i])) {
            plain.append(s[i++]);
            ++digits;
            ++group;
        } else if (isGroupBlank(s[i]) && group > 0 && i + 1 < n && isDigit(s[i + 1])) {
            // The first group may hold one to three digits, a later one exactly three: "1 280"
            // passes, "1280 500" fails at the blank.
            if ((grouped ? group != 3 : group > 3))
                return std::nullopt;
            grouped = true;
            group = 0;
            ++i;
        } else {
            break;
        }
    }
    // No blank follows the last group, so it is checked here: "12 34" ends with a group of 2 and
    // is refused.
    if (grouped && group != 3)
        return std::nullopt;
    // One mark is accepted: "1,234" is 1.234, and "1.234,5" is refused for its leftover comma.
    if (i < n && (s[i] == QLatin1Char(',') || s[i] == QLatin1Char('.'))) {
        plain.append(QLatin1Char('.'));
        ++i;
        while (i < n && isDigit(s[i])) {
            plain.append(s[i++]);
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    bool negativeExponent = false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        plain.append(QLatin1Char('e'));
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
            negativeExponent = s[i] == QLatin1Char('-');
            plain.append(s[i++]);
        }
        if (i == n || !isDigit(s[i]))
            return std::nullopt;
        while (i < n && isDigit(s[i]))
            plain.append(s[i++]);
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (ok && std::isfinite(v))
        return v;
    // A number by its form that a double cannot hold.
    if (negativeExponent)
        return 0.0;
    // "1e400" ends here as infinity and "-1e400" as its negative, while "1e-400" gives 0.
    const double huge = std::numeric_limits<double>::infinity();
    return plain.startsWith(QLatin1Char('-')) ? -huge : huge;
}

} // namespace

QString SheetCellText(const QVariant& cell)
{
    if (cell.isNull())
        return {};
    if (cell.typeId() == QMetaType::Double) {
        const double d = cell.toDouble();
        // Below 1e15 a double holds whole numbers exactly and they fit qint64. 12345.0 becomes
        // "12345", so an article the sheet keeps as a number still matches its text.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return values::FloatToLocalStr(d);
    }
    return cell.toString().trimmed();
}

std::optional<double> SheetCellNumber(const QVariant& cell)
{
    if (cell.isNull())
        return std::nullopt;
    switch (cell.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return cell.toDouble();
    default:
        return textNumber(cell.toString());
    }
}

} // namespace tomarel::trade
