/*
 * Maintains a product's attribute lists in one map and bars empty values on each way in, so an
 * attribute without values has no key there.
 */
#include "onix/product_values.h"

namespace tomarel::onix {

void ProductValues::setAttr(const QString& id, const QString& value)
{
    if (value.isEmpty())
        m_attrs.remove(id);
    else
        m_attrs.insert(id, QStringList{value});
}

void ProductValues::addAttr(const QString& id, const QString& value)
{
    if (!value.isEmpty())
        m_attrs[id].append(value);
}

void ProductValues::setAttrList(const QString& id, const QStringList& values)
{
    QStringList kept;
    for (const QString& v : values)
        if (!v.isEmpty())
            kept.append(v);
    // A list of nothing but empty strings, such as {"", ""}, removes the attribute just as an
    // empty list does.
    if (kept.isEmpty())
        m_attrs.remove(id);
    else
        m_attrs.insert(id, kept);
}

QString ProductValues::attr(const QString& id) const
{
    const auto it = m_attrs.constFind(id);
    return it == m_attrs.constEnd() || it->isEmpty() ? QString() : it->first();
}

void ProductValues::clear()
{
    *this = ProductValues();
}

} // namespace tomarel::onix
