#pragma once

// Where a Dataset's rows come from and go back to: the SELECT text with its
// bound parameters, the fields it gives (plus the derived ones the dataset
// adds), and every statement run for the set — the key list or whole rows at
// open, pages of rows by key, the one-column scans of a search, and the
// UPDATE, INSERT and DELETE of a post or delete by the key fields (a key
// field may be "rowid" when the text selects "rowid AS rowid").
//
// A keyed set wraps the text: SELECT keys FROM (<text>) at open, then
// SELECT * FROM (<text>) WHERE key IN (...) per page. Whole-row reads step
// the connection's SQLite handle through the statement wrapper; Qt SQL reads
// the fields' types, runs the writes and stands in where there is no handle.

#include "store/dataset/dataset_rows.h"
#include "store/statement.h"

#include <QHash>
#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;

namespace tomarel::store
{

class Dataset;
class RowRef;

enum class FieldKind { Data, Calculated, Lookup };

class RowSource
{
public:
    using CalcFunction = std::function<QVariant(const RowRef& row)>;
    using LookupFunction = std::function<QVariant(const QVariant& keyValue)>;
    using FilterFunction = std::function<bool(const RowRef& row)>;
    using FieldFilterFunction = std::function<bool(const QVariantList& values)>;

    struct Field {
        QString name;
        FieldKind kind = FieldKind::Data;
        QMetaType type;
        CalcFunction calc;
        LookupFunction lookup;
        QString lookupKey;
        int lookupKeyIndex = -1;
        QString tableColumn; // the update table's spelling, empty when not posted
    };

    // `owner` is the set the derived fields and filters see the rows of.
    RowSource(QSqlDatabase db, const Dataset* owner);
    ~RowSource();
    RowSource(const RowSource&) = delete;
    RowSource& operator=(const RowSource&) = delete;

    const QSqlDatabase& database() const { return m_db; }

    // --- definition ---
    void setQuery(const QString& selectText)
    {
        m_sql = selectText;
        m_keySql.clear();
    }
    const QString& query() const { return m_sql; }
    // The keys of the query's rows in its order, by a statement of their own
    // (the same parameters): a list's key read then builds no wide rows.
    void setKeyQuery(const QString& selectText) { m_keySql = selectText; }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void setParams(const QVariantList& values);
    void clearParams();
    void setKeyFields(const QStringList& fields);
    const QStringList& keyFields() const { return m_keyFields; }
    void setUpdateTable(const QString& table);
    const QString& updateTable() const { return m_table; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void setPrefetchRows(bool prefetch) { m_prefetchRows = prefetch; }
    bool isReadOnly() const { return m_readOnly || m_table.isEmpty() || m_keyFields.isEmpty(); }
    // Rows are read by key page by page (else all at open, read-only).
    bool lazy() const { return !m_keyFields.isEmpty(); }
    void addCalculatedField(const QString& name, QMetaType type, CalcFunction calc);
    void addLookupField(const QString& name, const QString& keyField, QMetaType type, LookupFunction lookup);

    // --- filters: which rows are listed ---
    void setFilter(FilterFunction filter) { m_filter = std::move(filter); }
    void setFieldFilter(const QStringList& fields, FieldFilterFunction filter);
    // False when there was none.
    bool clearFilter();
    bool isFiltered() const { return bool(m_filter) || bool(m_fieldFilter); }

    // --- fields of the open text ---
    const std::vector<Field>& fields() const { return m_fields; }
    // -1 when unknown; case-insensitive, the exact spelling first (no
    // lower-casing on the common path).
    int fieldIndex(const QString& name) const
    {
        if (const auto it = m_exactIndex.constFind(name); it != m_exactIndex.cend())
            return *it;
        return m_fieldIndex.value(name.toLower(), -1);
    }
    const std::vector<int>& keyIndexes() const { return m_keyIndexes; }
    // Keeps the fields for a reopen of the same text, and forgets them.
    void saveAndClearFields();
    void clearFields();
    QVariant keyOf(const RowData& row) const;
    void computeDerived(RowData& row) const;

    // --- reading ---
    // A new load: rows of a set without keys get keys no earlier load gave.
    void nextGeneration() { ++m_generation; }
    // Lists the rows of the text in `rows` (and their values, where read
    // whole); `withFields` reads the fields again too.
    void load(bool withFields, RowCache& rows);
    std::vector<std::shared_ptr<RowData>> fetchByKeys(const QVariantList& keys) const;
    // For rows the caller already has: where each of `fields` goes among the
    // set's fields, or nothing when they are not every data field of the
    // text (its fields read before, kept or of the open set).
    std::optional<std::vector<int>> knownRowsLayout(const QStringList& fields, bool open);
    std::shared_ptr<RowData> rowFromValues(const std::vector<int>& layout, const QVariantList& values) const;
    // The key fields and `indexes` of every row of the text, one row at a
    // time in `probe` (other fields left null).
    void scan(const std::vector<int>& indexes, const std::function<void(const RowData& probe)>& each) const;

    // --- writing ---
    // The fields set in `changed`; an update finds the row by the key it was
    // listed under, an insert takes the auto-number or rowid into `row`.
    void writeRow(bool update, const QVariant& listedKey, RowData& row, const std::vector<bool>& changed);
    void deleteRow(const QVariant& key);

private:
    QString wrappedSql(const QString& outerSelect, const QString& where) const;
    QString keyPlaceholder(int n) const;
    void prepareAndBind(QSqlQuery& q, const QString& sql) const;
    // The text's parameters, then the key values of a page read.
    void bindParams(QSqlQuery& q, const QVariantList& keys) const;
    int bindParams(DirectStatement& s) const;
    // Empty without an SQLite handle or where SQLite refuses the text.
    StatementCache::Lease directLease(const QString& sql) const;
    std::shared_ptr<QSqlQuery> cachedStatement(const QString& sql) const;
    void buildFields(QSqlQuery& metaQuery);
    bool restoreFields(const QString& sql);
    bool loadDirect(const QString& sql, RowCache& rows);
    bool loadKeysDirect(const QString& sql, RowCache& rows);
    void loadPrefetched(bool withFields, RowCache& rows);
    bool fetchDirect(const QString& sql, const QVariantList& keys, int pageRows,
        std::vector<std::shared_ptr<RowData>>& result) const;
    std::shared_ptr<RowData> rowFromQuery(const QSqlQuery& q) const;
    std::shared_ptr<RowData> rowFromStatement(const DirectStatement& s) const;
    bool passesFilters(const std::shared_ptr<RowData>& row) const;
    QString keyWhere(const QVariant& key, QVariantList& values) const;

    QSqlDatabase m_db;
    const Dataset* m_owner;
    QString m_sql;
    QString m_keySql;
    QVariantMap m_named;
    QVariantList m_positional;
    bool m_usePositional = false;
    QStringList m_keyFields;
    QString m_table;
    bool m_readOnly = false;
    bool m_prefetchRows = false;
    qint64 m_generation = 0;

    FilterFunction m_filter;
    QStringList m_filterFields;
    FieldFilterFunction m_fieldFilter;

    std::vector<Field> m_fields;
    std::vector<Field> m_derived; // definitions kept across opens
    QHash<QString, int> m_fieldIndex; // by lower-case name
    QHash<QString, int> m_exactIndex;
    std::vector<int> m_keyIndexes;
    QString m_fieldsSql; // the text the fields were read for
    // The fields of the last open, kept across close so that reopening the
    // same text neither asks the driver for them nor reads the table's columns.
    struct SavedFields {
        QString sql;
        std::vector<Field> fields;
        QHash<QString, int> fieldIndex, exactIndex;
        std::vector<int> keyIndexes;
    };
    SavedFields m_savedFields;

    // Qt's statements: the whole-row read where there is no SQLite handle,
    // and the repeated shapes of updates and page reads.
    mutable std::unique_ptr<QSqlQuery> m_prefetchQuery;
    mutable QString m_prefetchSql;
    mutable QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
    mutable quint64 m_session = 0; // of the server session they were prepared in
    void dropStaleStatements() const;
    // Whole-row reads straight on the connection's SQLite handle once the
    // fields are known: Qt's row fetch costs several times SQLite's own.
    mutable StatementCache m_direct;
};

} // namespace tomarel::store
