/*
 * Splits text into parts, folds letter case and reads dates, with no shared state beyond one
 * letter table built on first use. A date is tried first as three numbers in the order of the
 * workstation's short format, and only when that fails by Qt's parser with the same format.
 * FoldCase works its mapping out in code and does not read the table, so a change to one has to be
 * made in the other.
 */
#include "values/texts.h"

#include "platform/locale.h"

#include <QStringList>

namespace tomarel::values {

const std::vector<LetterPair>& CyrillicLetterPairs()
{
    static const std::vector<LetterPair> pairs = [] {
        std::vector<LetterPair> p;
        for (char16_t c = u'\u0410'; c <= u'\u042F'; ++c) // А..Я
            p.push_back({ c, char16_t(c + 0x20) });
        // These capitals lie 0x50 before their small letters: U+0401 gives U+0451. U+0400 and
        // U+040D are left out because windows-1251 has neither.
        for (char16_t c : { u'\u0401', u'\u0402', u'\u0403', u'\u0404', u'\u0405', u'\u0406', u'\u0407',
                 u'\u0408', u'\u0409', u'\u040A', u'\u040B', u'\u040C', u'\u040E', u'\u040F' }) // Ё Ђ .. Џ
            p.push_back({ c, char16_t(c + 0x50) });
        p.push_back({ u'\u0490', u'\u0491' }); // Ґ
        return p;
    }();
    return pairs;
}

QString FoldCase(const QString& text)
{
    if (text.isEmpty())
        return text; // a null text stays null
    QString folded = text;
    // Each letter is replaced by exactly one code unit, so length and positions stay the same.
    for (QChar& ch : folded) {
        const char16_t c = ch.unicode();
        if (c >= u'A' && c <= u'Z')
            ch = QChar(char16_t(c + 0x20));
        else if (c >= u'\u0410' && c <= u'\u042F')
            ch = QChar(char16_t(c + 0x20));
        else if (c >= u'\u0400' && c <= u'\u040F' && c != u'\u0400' && c != u'\u040D')
            ch = QChar(char16_t(c + 0x50));
        else if (c == u'\u0490')
            ch = QChar(u'\u0491');
    }
    return folded;
}

void SplitString(const QString& text, const QString& delimiter, QStringList& list)
{
    list.clear();
    // An empty delimiter would be found at `from` without moving it on, and the loop below would
    // not end.
    if (delimiter.isEmpty()) {
        if (!text.isEmpty())
            list.append(text);
        return;
    }
    qsizetype from = 0;
    const qsizetype n = text.size();
    // A delimiter at the very end leaves `from` equal to `n`, so no empty last part is added; ","
    // alone gives one empty part.
    while (from < n) {
        const qsizetype at = text.indexOf(delimiter, from);
        if (at < 0) {
            list.append(text.mid(from));
            break;
        }
        list.append(text.mid(from, at - from));
        from = at + delimiter.size();
    }
}

namespace {

// Reads day, month and year separated by `sep` in the order of the format
// ("dd.MM.yyyy" → d, M, y). One- or two-digit days and months are accepted,
// as are two-digit years (taken in 1950..2049).
QDate readSeparatedDate(const QString& text, const QString& format)
{
    QChar sep;
    QString order;
    // "yyyy-MM-dd" gives the order "yMd" and the separator "-"; repeated letters count once.
    for (const QChar c : format) {
        const QChar lower = c.toLower();
        if (lower == QLatin1Char('d') || c == QLatin1Char('M') || lower == QLatin1Char('y')) {
            const QChar key = c == QLatin1Char('M') ? c : lower;
            if (!order.contains(key))
                order.append(key);
        } else if (sep.isNull() && c != QLatin1Char('m')) {
            sep = c;
        }
    }
    if (sep.isNull() || order.size() != 3)
        return QDate();
    const QStringList parts = text.trimmed().split(sep);
    if (parts.size() != 3)
        return QDate();
    int d = 0;
    int m = 0;
    int y = 0;
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[i];
        if (part.isEmpty() || part.size() > 4)
            return QDate();
        for (const QChar c : part) {
            // isDigit also accepts digits of other scripts, hence the ASCII bound.
            if (!c.isDigit() || c.unicode() > 127)
                return QDate();
        }
        const int v = part.toInt();
        switch (order[i].unicode()) {
        case 'd': d = v; break;
        case 'M': m = v; break;
        default:
            y = v;
            // "49" becomes 2049 and "50" becomes 1950; a year of three or four digits is taken as
            // written.
            if (part.size() <= 2)
                y += y < 50 ? 2000 : 1900;
            break;
        }
    }
    const QDate date(y, m, d);
    return date.isValid() ? date : QDate();
}

} // namespace

QDate ParseShortDate(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QDate();
    const QString format = platform::workstationLocale().shortDateFormat;
    QDate date = readSeparatedDate(text, format);
    // Reached for formats the numeric reading cannot serve, such as those with month names.
    if (!date.isValid())
        date = QDate::fromString(text.trimmed(), format);
    return date.isValid() ? date : QDate();
}

} // namespace tomarel::values
