// The row source's fields: those the text gives (named and typed as Qt's
// driver reports them, matched to the update table's columns), the derived
// ones appended after them, and rows made of their values.

#include "store/dataset/dataset_source.h"

#include "store/dataset/dataset.h"
#include "store/dataset/dataset_messages.h"

#include "platform/error.h"
#include "store/pg/pg_sql.h"
#include "store/schema/schema.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace tomarel::store
{

namespace
{

using namespace dataset_messages;
using platform::TomarelError;

// The update table's columns as the catalogue spells them. A server
// catalogue is laid out from the delivered tables, so their columns are
// known without asking it (Qt asks once per set it opens).
QStringList tableColumns(const QSqlDatabase& db, const QString& table)
{
    if (pg::isServer(db)) {
        // An empty list means the table is not among the delivered ones, and the driver is asked
        // below as for any other database.
        const QStringList delivered = DeliveredTableColumns(table);
        if (!delivered.isEmpty())
            return delivered;
    }
    // Qt gives an empty record for a table it cannot find, so the list comes back empty and
    // buildFields reports kMsgNoTable.
    const QSqlRecord rec = db.record(table);
    QStringList out;
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

} // namespace

void RowSource::addCalculatedField(const QString& name, QMetaType type, CalcFunction calc)
{
    Field f;
    f.name = name;
    f.kind = FieldKind::Calculated;
    f.type = type;
    f.calc = std::move(calc);
    m_derived.push_back(std::move(f));
    // A saved layout lacks the new field, so restoreFields must not bring it back for the same
    // text; the next open has to go through buildFields.
    m_savedFields = {};
}

void RowSource::addLookupField(
    const QString& name, const QString& keyField, QMetaType type, LookupFunction lookup)
{
    Field f;
    f.name = name;
    f.kind = FieldKind::Lookup;
    f.type = type;
    f.lookup = std::move(lookup);
    // Only the name is kept here, as positions are unknown until the query's fields are read;
    // buildFields turns it into lookupKeyIndex.
    f.lookupKey = keyField;
    m_derived.push_back(std::move(f));
    m_savedFields = {};
}

// Lays out the query's columns first and the derived fields after them, so a data field's index is
// also its column in the result, which rowFromQuery and rowFromStatement rely on. With three
// columns and two derived fields, the data sits at 0 to 2 and the derived values at 3 and 4.
void RowSource::buildFields(QSqlQuery& metaQuery)
{
    m_fields.clear();
    m_fieldIndex.clear();
    m_exactIndex.clear();
    m_keyIndexes.clear();
    const QSqlRecord rec = metaQuery.record();
    for (int i = 0; i < rec.count(); ++i) {
        Field f;
        f.name = rec.fieldName(i);
        f.type = rec.field(i).metaType();
        m_fields.push_back(std::move(f));
    }
    for (const Field& d : m_derived)
        m_fields.push_back(d);
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const QString& name = m_fields[size_t(i)].name;
        // The first of several equal names wins. For columns id, name, ID the lower-case map gives
        // 0 for "id", while the exact map still tells "ID" (2) from "id" (0).
        if (!m_fieldIndex.contains(name.toLower()))
            m_fieldIndex.insert(name.toLower(), i);
        if (!m_exactIndex.contains(name))
            m_exactIndex.insert(name, i);
    }
    for (Field& f : m_fields) {
        if (f.kind != FieldKind::Lookup)
            continue;
        // Resolved once the name maps are filled. The key may itself be a derived field, but
        // computeDerived goes in index order, so that field has to be added before the look-up
        // that reads it.
        f.lookupKeyIndex = fieldIndex(f.lookupKey);
        if (f.lookupKeyIndex < 0)
            throw TomarelError(msg(kMsgNoField).arg(f.lookupKey));
    }
    for (const QString& k : m_keyFields) {
        const int i = fieldIndex(k);
        // Derived fields are refused as keys because the row builders call keyOf before
        // computeDerived, when such a value is not there yet.
        if (i < 0 || m_fields[size_t(i)].kind != FieldKind::Data)
            throw TomarelError(msg(kMsgNoField).arg(k));
        m_keyIndexes.push_back(i);
    }
    if (!m_table.isEmpty()) {
        const QStringList columns = tableColumns(m_db, m_table);
        if (columns.isEmpty())
            throw TomarelError(msg(kMsgNoTable).arg(m_table));
        for (Field& f : m_fields) {
            if (f.kind != FieldKind::Data)
                continue;
            // The query may spell a column in another case; the table's own spelling is what gets
            // stored. A data field that matches no column, such as an expression, gets no table
            // column here.
            const auto c = std::find_if(columns.cbegin(), columns.cend(),
                [&](const QString& column) { return column.compare(f.name, Qt::CaseInsensitive) == 0; });
            if (c != columns.cend())
                f.tableColumn = *c;
            else if (f.name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0)
                f.tableColumn = QStringLiteral("rowid");
        }
    }
}

bool RowSource::restoreFields(const QString& sql)
{
    // An empty text marks that nothing is saved, which is also the state after a derived field is
    // added.
    if (m_savedFields.sql.isEmpty() || m_savedFields.sql != sql)
        return false;
    m_fields = m_savedFields.fields;
    m_fieldIndex = m_savedFields.fieldIndex;
    m_exactIndex = m_savedFields.exactIndex;
    m_keyIndexes = m_savedFields.keyIndexes;
    m_fieldsSql = sql;
    return true;
}

void RowSource::saveAndClearFields()
{
    // A set without fields or without their text leaves the earlier saved layout in place.
    if (!m_fields.empty() && !m_fieldsSql.isEmpty())
        m_savedFields = SavedFields { m_fieldsSql, m_fields, m_fieldIndex, m_exactIndex, m_keyIndexes };
    clearFields();
}

void RowSource::clearFields()
{
    m_fields.clear();
    m_fieldIndex.clear();
    m_exactIndex.clear();
}

// One key field gives its bare value, several give a list in the order of m_keyFields, and none
// gives an empty list. Code comparing keys has to expect the same shape.
QVariant RowSource::keyOf(const RowData& row) const
{
    if (m_keyIndexes.size() == 1)
        return row.values[size_t(m_keyIndexes.front())];
    QVariantList parts;
    parts.reserve(qsizetype(m_keyIndexes.size()));
    for (int i : m_keyIndexes)
        parts << row.values[size_t(i)];
    return parts;
}

void RowSource::computeDerived(RowData& row) const
{
    // A view of the row being filled, so later fields can read earlier ones.
    const RowRef ref(m_owner, std::shared_ptr<const RowData>(std::shared_ptr<const RowData>(), &row));
    // Index order is the order of adding, so a function sees the derived values before its own and
    // not those after it. The view does not own the row: a function must not keep it past its
    // return.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        if (f.kind == FieldKind::Lookup)
            row.values[i] = f.lookup ? f.lookup(row.values[size_t(f.lookupKeyIndex)]) : QVariant();
        else if (f.kind == FieldKind::Calculated)
            row.values[i] = f.calc ? f.calc(ref) : QVariant();
    }
}

std::shared_ptr<RowData> RowSource::rowFromQuery(const QSqlQuery& q) const
{
    auto row = std::make_shared<RowData>();
    row->values.resize(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].kind != FieldKind::Data)
            continue;
        // NULL reads as a null text and whole numbers as 64-bit on both
        // engines, as Qt's SQLite driver gives them (the server's driver
        // types them by the column).
        const QVariant v = q.value(int(i));
        if (v.isNull())
            row->values[i] = QVariant(QMetaType::fromType<QString>());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Short || v.typeId() == QMetaType::UInt)
            row->values[i] = QVariant(v.toLongLong());
        else
            row->values[i] = v;
    }
    // Taken after the conversion above, so a key read as a 32-bit 42 is held as a 64-bit 42.
    row->key = keyOf(*row);
    computeDerived(*row);
    return row;
}

std::shared_ptr<RowData> RowSource::rowFromStatement(const DirectStatement& s) const
{
    const int columns = s.columnCount();
    auto row = std::make_shared<RowData>();
    row->values.resize(m_fields.size());
    // Fields past the statement's last column stay invalid variants. Values are stored as the
    // statement gives them, without the conversion done in rowFromQuery.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].kind == FieldKind::Data && int(i) < columns)
            row->values[i] = s.value(int(i));
    row->key = keyOf(*row);
    computeDerived(*row);
    return row;
}

std::shared_ptr<RowData> RowSource::rowFromValues(
    const std::vector<int>& layout, const QVariantList& values) const
{
    auto row = std::make_shared<RowData>();
    row->values.resize(m_fields.size());
    // layout[i] is the field index that values[i] goes to: layout {2, 0} with values {a, b} puts a
    // in field 2 and b in field 0. The shorter list ends the loop, and the indexes are not
    // checked, so they must lie within m_fields.
    for (size_t i = 0; i < layout.size() && i < size_t(values.size()); ++i)
        row->values[size_t(layout[i])] = values[qsizetype(i)];
    row->key = keyOf(*row);
    computeDerived(*row);
    return row;
}

} // namespace tomarel::store
