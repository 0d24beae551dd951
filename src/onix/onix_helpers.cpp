// Module state, composite helpers and text helpers of the ONIX functions.
#include "onix/onix_functions.h"

#include "platform/error.h"
#include "platform/locale.h"

#include <climits>
#include <cmath>

namespace tomarel::onix {

quint8 OnixVersion = 0;
QString OnixLastError;
std::function<void()> OnOnixError;

void ReportOnixError(const QString& text)
{
    OnixLastError = text;
    if (!text.isEmpty() && OnOnixError)
        OnOnixError();
}

// ---- Composite helpers --------------------------------------------------

QList<XmlNode> IndexedNodes(const TXMLDocument&, XmlNode node, const QString& path)
{
    QList<XmlNode> result;
    XmlUtf8(path).path().forIndexed(node, [&result](XmlNode n) {
        result.append(n);
        return false;
    });
    return result;
}

void AddComposite(TXMLDocument& doc, XmlNode parent, const QString& compositeName,
                  const QString& codeChild, const QString& code, const QString& valueChild,
                  const QString& value)
{
    if (value.isEmpty() || !parent)
        return;
    XmlNode composite = doc.AddElement(parent, compositeName, QString());
    doc.AddElement(composite, codeChild, code);
    doc.AddElement(composite, valueChild, value);
}

XmlNode FindWhere(const TXMLDocument&, XmlNode node, const QString& path,
                  const QString& keyChild, const QString& keyText)
{
    const XmlUtf8 key(keyChild);
    return XmlUtf8(path).path().where(node, key.path(), XmlUtf8(keyText).get());
}

QString ChildTextWhere(const TXMLDocument& doc, XmlNode node, const QString& path,
                       const QString& resultChild, const QString& keyText,
                       const QString& keyChild)
{
    return doc.ChildText(FindWhere(doc, node, path, keyChild, keyText), resultChild);
}

QString ChildTextWhere2(const TXMLDocument& doc, XmlNode node, const QString& path,
                        const QString& resultChild, const QString& keyText1,
                        const QString& keyChild1, const QString& keyText2,
                        const QString& keyChild2)
{
    const XmlUtf8 key1(keyChild1), value1(keyText1), key2(keyChild2), value2(keyText2);
    const XmlNode found = XmlUtf8(path).path().where(node, key1.path(), value1.get(), key2.path(), value2.get());
    return doc.ChildText(found, resultChild);
}

void CollectWhere(const TXMLDocument&, XmlNode node, const QString& path, QStringList& list,
                  const QString& resultChild, const QString& keyText, const QString& keyChild)
{
    list.clear();
    const XmlUtf8 key(keyChild), value(keyText), result(resultChild);
    XmlUtf8(path).path().forIndexed(node, [&](XmlNode n) {
        if (XmlTextIs(key.path().first(n), value.get())) {
            const QString text = XmlText(result.path().first(n));
            if (!text.isEmpty())
                list.append(text);
        }
        return false;
    });
}

QString NthChildTextWhere(const TXMLDocument&, XmlNode node, const QString& path, int n,
                          const QString& resultChild, const QString& keyText,
                          const QString& keyChild)
{
    if (n < 0)
        return QString();
    const XmlUtf8 key(keyChild), value(keyText);
    XmlNode found = nullptr;
    XmlUtf8(path).path().forIndexed(node, [&](XmlNode x) {
        if (!XmlTextIs(key.path().first(x), value.get()) || n-- != 0)
            return false;
        found = x;
        return true;
    });
    return XmlText(XmlUtf8(resultChild).path().first(found));
}

XmlNode FindNestedWhere(const TXMLDocument&, XmlNode node, const QString& outerPath,
                        const QString& keyText, const QString& keyChild,
                        const QString& innerPath)
{
    const XmlUtf8 inner(innerPath), key(keyChild), value(keyText);
    return XmlUtf8(outerPath).path().nestedWhere(node, inner.path(), key.path(), value.get());
}

QString NestedChildTextWhere(const TXMLDocument& doc, XmlNode node, const QString& outerPath,
                             const QString& resultChild, const QString& keyText,
                             const QString& keyChild, const QString& innerPath)
{
    return doc.ChildText(FindNestedWhere(doc, node, outerPath, keyText, keyChild, innerPath),
                         resultChild);
}

XmlNode GetOrAddChild(TXMLDocument& doc, XmlNode parent, const QString& name)
{
    if (!parent)
        return nullptr;
    if (XmlNode found = doc.SelectNode(parent, name))
        return found;
    XmlNode added = doc.AddElement(parent, name, QString());
    if (added && OnixVersion != 0 && name == QLatin1String("SupplyDetail")) {
        XmlNode supplier = doc.AddElement(added, QStringLiteral("Supplier"), QString());
        doc.AddElement(supplier, QStringLiteral("SupplierRole"), QStringLiteral("00"));
    }
    return added;
}

// ---- Text helpers -------------------------------------------------------

void SplitString(const QString& text, const QString& delimiter, QStringList& list)
{
    list.clear();
    if (delimiter.isEmpty()) {
        if (!text.isEmpty())
            list.append(text);
        return;
    }
    qsizetype from = 0;
    const qsizetype n = text.size();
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

QString ZeroPad(int value, int width)
{
    QString s = QString::number(value);
    if (s.size() < width)
        s.prepend(QString(width - s.size(), QLatin1Char('0')));
    return s;
}

QString FormatOnixDate(const QDate& date)
{
    if (!date.isValid())
        return QString();
    return ZeroPad(date.year(), 4) + ZeroPad(date.month(), 2) + ZeroPad(date.day(), 2);
}

QString FormatOnixDate(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return QString();
    QString s = FormatOnixDate(dateTime.date());
    const QTime t = dateTime.time();
    if (t.hour() != 0 || t.minute() != 0) {
        if (OnixVersion == 1)
            s += QLatin1Char('T');
        s += ZeroPad(t.hour(), 2) + ZeroPad(t.minute(), 2);
    }
    return s;
}

namespace {

// Strict whole number of up to `maxDigits` digits, optional sign.
bool readInt(QStringView s, int& value)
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

// Reads day, month and year separated by `sep` in the order of the format
// ("dd.MM.yyyy" → d, M, y). One- or two-digit days and months are accepted,
// as are two-digit years (taken in 1950..2049).
QDate readSeparatedDate(const QString& text, const QString& format)
{
    QChar sep;
    QString order;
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
            if (!c.isDigit() || c.unicode() > 127)
                return QDate();
        }
        const int v = part.toInt();
        switch (order[i].unicode()) {
        case 'd': d = v; break;
        case 'M': m = v; break;
        default:
            y = v;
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
    if (!date.isValid())
        date = QDate::fromString(text.trimmed(), format);
    return date.isValid() ? date : QDate();
}

QDate ParseOnixDate(const QString& text)
{
    if (text.isEmpty())
        return QDate();
    const QDate local = ParseShortDate(text);
    if (local.isValid())
        return local;
    if (text.size() <= 7)
        return QDate();
    int y = 0;
    int m = 0;
    int d = 0;
    const QStringView v(text);
    if (!readInt(v.mid(0, 4), y) || !readInt(v.mid(4, 2), m) || !readInt(v.mid(6, 2), d)
        || !QDate(y, m, d).isValid()) {
        throw platform::TomarelError(
            QStringLiteral("Не удается распознать дату \"%1\"").arg(text));
    }
    return QDate(y, m, d);
}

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

QString CheckYear(const QString& text)
{
    int year = 0;
    if (!readInt(QStringView(text).trimmed(), year))
        year = 0;
    // A negative number is no more a year than 0 is.
    if (year <= 0 || year > 2100)
        return QStringLiteral("Не удается распознать год издания");
    return QString();
}

QString IsbnToEan13(const QString& text)
{
    const QString s = StripHyphens(text);
    if (!DigitsBeforeLast(s))
        return QString();
    if (s.size() == 13)
        return s;
    if (s.size() == 10) {
        const QString twelve = QStringLiteral("978") + s.left(9);
        return twelve + Ean13CheckDigit(twelve);
    }
    return QString();
}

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
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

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

} // namespace tomarel::onix
