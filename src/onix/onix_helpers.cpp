// Composite helpers and dates of the ONIX functions.
#include "onix/onix_functions.h"

#include "platform/error.h"
#include "values/numbers.h"
#include "values/texts.h"

namespace tomarel::onix {

// ---- Composite helpers --------------------------------------------------

QList<XmlNode> IndexedNodes(const TXMLDocument&, XmlNode node, const QString& path)
{
    // The callback's result steers the walk: false goes on to the next node, true ends it, as
    // NthChildTextWhere does.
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
    // An empty value adds no composite at all, so no code is left standing without its value; an
    // empty code does not prevent one.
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

// Takes the key text before the key child, the reverse of FindWhere. All are QString, so swapped
// arguments compile without a word.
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
    // Each key child is paired with its own text for the search, although the parameters name the
    // text first.
    const XmlUtf8 key1(keyChild1), value1(keyText1), key2(keyChild2), value2(keyText2);
    const XmlNode found = XmlUtf8(path).path().where(node, key1.path(), value1.get(), key2.path(), value2.get());
    return doc.ChildText(found, resultChild);
}

void CollectWhere(const TXMLDocument&, XmlNode node, const QString& path, QStringList& list,
                  const QString& resultChild, const QString& keyText, const QString& keyChild)
{
    // Cleared before the search, so texts of an earlier call never remain when nothing matches.
    // Equal texts are kept as often as they occur.
    list.clear();
    // Converted once here and reused for each node visited.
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

// Counts from 0 over the nodes whose key matches, including those with an empty result text. If
// two nodes match with results "" and "x", n = 1 gives "x", while CollectWhere lists "x" at index
// 0.
QString NthChildTextWhere(const TXMLDocument&, XmlNode node, const QString& path, int n,
                          const QString& resultChild, const QString& keyText,
                          const QString& keyChild)
{
    if (n < 0)
        return QString();
    const XmlUtf8 key(keyChild), value(keyText);
    XmlNode found = nullptr;
    XmlUtf8(path).path().forIndexed(node, [&](XmlNode x) {
        // The count drops only on a key match, as || skips n-- otherwise. For n = 1 the first
        // match lowers it to 0 and the second is taken.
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
    // The outer path's search receives the inner path ahead of the key, unlike this function's own
    // parameter order.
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

// An existing child is returned as it stands, so a SupplyDetail already there gets no Supplier
// added.
XmlNode GetOrAddChild(TXMLDocument& doc, XmlNode parent, const QString& name, int dialect)
{
    if (!parent)
        return nullptr;
    if (XmlNode found = doc.SelectNode(parent, name))
        return found;
    XmlNode added = doc.AddElement(parent, name, QString());
    // Filled right after creation, so Supplier comes before the children the caller adds later.
    if (added && dialect != 0 && name == QLatin1String("SupplyDetail")) {
        XmlNode supplier = doc.AddElement(added, QStringLiteral("Supplier"), QString());
        doc.AddElement(supplier, QStringLiteral("SupplierRole"), QStringLiteral("00"));
    }
    return added;
}

// ---- Text helpers -------------------------------------------------------

QString ZeroPad(int value, int width)
{
    // Pads but never cuts: 5 at width 2 gives "05", 123 at width 2 stays "123".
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

QString FormatOnixDate(const QDateTime& dateTime, int dialect)
{
    if (!dateTime.isValid())
        return QString();
    QString s = FormatOnixDate(dateTime.date());
    const QTime t = dateTime.time();
    // Seconds do not count: 00:00:30 yields the date alone. 5 March 2024, 09:07 becomes
    // 20240305T0907 in dialect 1 and 202403050907 in dialect 0.
    if (t.hour() != 0 || t.minute() != 0) {
        if (dialect != 0)
            s += QLatin1Char('T');
        s += ZeroPad(t.hour(), 2) + ZeroPad(t.minute(), 2);
    }
    return s;
}

QDate ParseOnixDate(const QString& text)
{
    if (text.isEmpty())
        return QDate();
    // Tried first, so a text valid in the local format is never read as yyyyMMdd.
    const QDate local = values::ParseShortDate(text);
    if (local.isValid())
        return local;
    // Too short for yyyyMMdd: a bare "2024" gives a null date instead of an exception.
    if (text.size() <= 7)
        return QDate();
    int y = 0;
    int m = 0;
    int d = 0;
    const QStringView v(text);
    // The parts are parsed in turn and the calendar check comes last, once all three are set.
    // "20240305T0907" gives 5 March 2024, its tail ignored; "20241301" throws because there is no
    // month 13.
    if (!values::ParseStrictInt(v.mid(0, 4), y) || !values::ParseStrictInt(v.mid(4, 2), m)
        || !values::ParseStrictInt(v.mid(6, 2), d)
        || !QDate(y, m, d).isValid()) {
        throw platform::TomarelError(
            QStringLiteral("Не удается распознать дату \"%1\"").arg(text));
    }
    return QDate(y, m, d);
}

} // namespace tomarel::onix
