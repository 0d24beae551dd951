// Composite helpers and dates of the ONIX functions.
#include "onix/onix_functions.h"

#include "platform/error.h"
#include "values/numbers.h"
#include "values/texts.h"

namespace tomarel::onix {

// ---- Composite helpers --------------------------------------------------

namespace {

// Splits "A/B/C" into the path of the contexts ("A/B") and the last step ("C").
void splitLastStep(const QString& path, QString& prefix, QString& last)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        prefix.clear();
        last = path;
    } else {
        prefix = path.left(slash);
        last = path.mid(slash + 1);
    }
}

} // namespace

QList<XmlNode> IndexedNodes(const TXMLDocument& doc, XmlNode node, const QString& path)
{
    QList<XmlNode> result;
    if (!node || path.isEmpty())
        return result;
    QString prefix;
    QString last;
    splitLastStep(path, prefix, last);
    if (last.endsWith(QLatin1Char(']'))) {
        // "P[j]" followed by "[i]" keeps the one node for i = 0 only.
        if (XmlNode first = doc.SelectNode(node, path))
            result.append(first);
        return result;
    }
    // P[i] takes the i-th child of each context and the first of those in
    // document order: the i-th indexed node comes from the first context
    // that has more than i such children.
    QList<XmlNode> contexts;
    if (prefix.isEmpty())
        contexts.append(node);
    else
        contexts = doc.SelectNodes(node, prefix);
    QList<QList<XmlNode>> children;
    children.reserve(contexts.size());
    qsizetype total = 0;
    for (XmlNode c : contexts) {
        children.append(doc.SelectNodes(c, last));
        total += children.back().size();
    }
    qsizetype k = 0;
    for (qsizetype i = 0; i < total; ++i) {
        while (k < children.size() && children[k].size() <= i)
            ++k;
        if (k == children.size())
            break;
        result.append(children[k][i]);
    }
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

XmlNode FindWhere(const TXMLDocument& doc, XmlNode node, const QString& path,
                  const QString& keyChild, const QString& keyText)
{
    if (!node)
        return nullptr;
    const QList<XmlNode> nodes = IndexedNodes(doc, node, path);
    for (XmlNode n : nodes) {
        if (doc.ChildText(n, keyChild) == keyText)
            return n;
    }
    return nullptr;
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
    if (!node)
        return QString();
    const QList<XmlNode> nodes = IndexedNodes(doc, node, path);
    for (XmlNode n : nodes) {
        if (doc.ChildText(n, keyChild2) == keyText2 && doc.ChildText(n, keyChild1) == keyText1)
            return doc.ChildText(n, resultChild);
    }
    return QString();
}

void CollectWhere(const TXMLDocument& doc, XmlNode node, const QString& path, QStringList& list,
                  const QString& resultChild, const QString& keyText, const QString& keyChild)
{
    list.clear();
    if (!node)
        return;
    const QList<XmlNode> nodes = IndexedNodes(doc, node, path);
    for (XmlNode n : nodes) {
        if (doc.ChildText(n, keyChild) != keyText)
            continue;
        const QString text = doc.ChildText(n, resultChild);
        if (!text.isEmpty())
            list.append(text);
    }
}

QString NthChildTextWhere(const TXMLDocument& doc, XmlNode node, const QString& path, int n,
                          const QString& resultChild, const QString& keyText,
                          const QString& keyChild)
{
    if (!node || n < 0)
        return QString();
    const QList<XmlNode> nodes = IndexedNodes(doc, node, path);
    int seen = 0;
    for (XmlNode x : nodes) {
        if (doc.ChildText(x, keyChild) != keyText)
            continue;
        if (seen == n)
            return doc.ChildText(x, resultChild);
        ++seen;
    }
    return QString();
}

XmlNode FindNestedWhere(const TXMLDocument& doc, XmlNode node, const QString& outerPath,
                        const QString& keyText, const QString& keyChild,
                        const QString& innerPath)
{
    if (!node)
        return nullptr;
    const QList<XmlNode> outer = IndexedNodes(doc, node, outerPath);
    for (XmlNode o : outer) {
        if (XmlNode found = FindWhere(doc, o, innerPath, keyChild, keyText))
            return found;
    }
    return nullptr;
}

QString NestedChildTextWhere(const TXMLDocument& doc, XmlNode node, const QString& outerPath,
                             const QString& resultChild, const QString& keyText,
                             const QString& keyChild, const QString& innerPath)
{
    return doc.ChildText(FindNestedWhere(doc, node, outerPath, keyText, keyChild, innerPath),
                         resultChild);
}

XmlNode GetOrAddChild(TXMLDocument& doc, XmlNode parent, const QString& name, int dialect)
{
    if (!parent)
        return nullptr;
    if (XmlNode found = doc.SelectNode(parent, name))
        return found;
    XmlNode added = doc.AddElement(parent, name, QString());
    if (added && dialect != 0 && name == QLatin1String("SupplyDetail")) {
        XmlNode supplier = doc.AddElement(added, QStringLiteral("Supplier"), QString());
        doc.AddElement(supplier, QStringLiteral("SupplierRole"), QStringLiteral("00"));
    }
    return added;
}

// ---- Text helpers -------------------------------------------------------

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

QString FormatOnixDate(const QDateTime& dateTime, int dialect)
{
    if (!dateTime.isValid())
        return QString();
    QString s = FormatOnixDate(dateTime.date());
    const QTime t = dateTime.time();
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
    const QDate local = values::ParseShortDate(text);
    if (local.isValid())
        return local;
    if (text.size() <= 7)
        return QDate();
    int y = 0;
    int m = 0;
    int d = 0;
    const QStringView v(text);
    if (!values::ParseStrictInt(v.mid(0, 4), y) || !values::ParseStrictInt(v.mid(4, 2), m)
        || !values::ParseStrictInt(v.mid(6, 2), d)
        || !QDate(y, m, d).isValid()) {
        throw platform::TomarelError(
            QStringLiteral("Не удается распознать дату \"%1\"").arg(text));
    }
    return QDate(y, m, d);
}

} // namespace tomarel::onix
