#pragma once

#include "onix/xml_document.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace tomarel::onix {

// ---- What the writers are handed ------------------------------------------

// The dialect a writer produces and where its problems go. Each caller has
// its own, so that two exports never hear each other's problems.
struct WriteContext {
    int dialect = 0; // 0 = ONIX 2.1, 1 = ONIX 3.0
    // Called with each problem in the order the writers find them; when
    // empty, problems are dropped.
    std::function<void(const QString&)> problem;

    // Hands a non-empty message on.
    void report(const QString& message) const
    {
        if (!message.isEmpty() && problem)
            problem(message);
    }
};

// ---- Composite helpers --------------------------------------------------
//
// "Indexed nodes" of a path P below a node are, for i = 0 .. CountNodes(P)-1,
// the first match of P followed by "[i]", nulls skipped.

// Appends composite(codeChild = code, valueChild = value) when the value is
// non-empty; nothing otherwise.
void AddComposite(TXMLDocument& doc, XmlNode parent, const QString& compositeName,
                  const QString& codeChild, const QString& code,
                  const QString& valueChild, const QString& value);
// First indexed node of `path` whose `keyChild` text equals `keyText` exactly;
// a node without the key child has an empty key text.
XmlNode FindWhere(const TXMLDocument& doc, XmlNode node, const QString& path,
                  const QString& keyChild, const QString& keyText);
QString ChildTextWhere(const TXMLDocument& doc, XmlNode node, const QString& path,
                       const QString& resultChild, const QString& keyText,
                       const QString& keyChild);
QString ChildTextWhere2(const TXMLDocument& doc, XmlNode node, const QString& path,
                        const QString& resultChild, const QString& keyText1,
                        const QString& keyChild1, const QString& keyText2,
                        const QString& keyChild2);
// Clears `list`, then adds every non-empty result text of the matching nodes.
void CollectWhere(const TXMLDocument& doc, XmlNode node, const QString& path,
                  QStringList& list, const QString& resultChild, const QString& keyText,
                  const QString& keyChild);
QString NthChildTextWhere(const TXMLDocument& doc, XmlNode node, const QString& path, int n,
                          const QString& resultChild, const QString& keyText,
                          const QString& keyChild);
XmlNode FindNestedWhere(const TXMLDocument& doc, XmlNode node, const QString& outerPath,
                        const QString& keyText, const QString& keyChild,
                        const QString& innerPath);
QString NestedChildTextWhere(const TXMLDocument& doc, XmlNode node, const QString& outerPath,
                             const QString& resultChild, const QString& keyText,
                             const QString& keyChild, const QString& innerPath);
// The first child `name` of the parent, or a new empty one. A new
// "SupplyDetail" in ONIX 3.0 (dialect 1) gets Supplier(SupplierRole "00") at once.
XmlNode GetOrAddChild(TXMLDocument& doc, XmlNode parent, const QString& name, int dialect);

// The indexed nodes of `path` below `node` (see above), in order.
QList<XmlNode> IndexedNodes(const TXMLDocument& doc, XmlNode node, const QString& path);

// ---- Dates of the format -------------------------------------------------

QString ZeroPad(int value, int width);
// yyyyMMdd, then ("T" in 3.0, dialect 1) HHmm when hour or minute is not
// zero. Empty for an invalid date-time.
QString FormatOnixDate(const QDateTime& dateTime, int dialect);
QString FormatOnixDate(const QDate& date);
// The workstation's short date format, else yyyyMMdd from the first eight
// characters of a text longer than 7. A null date means none. Throws
// platform::TomarelError when those eight characters are not a date.
QDate ParseOnixDate(const QString& text);

} // namespace tomarel::onix
