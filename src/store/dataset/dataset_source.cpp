// The row source of a Dataset (see dataset_source.h): the text's parameters,
// the reads at open, the page reads by key, and the writes of a post or
// delete. Its fields are in dataset_fields.cpp.

#include "store/dataset/dataset_source.h"

#include "store/dataset/dataset.h"
#include "store/dataset/dataset_messages.h"
#include "store/sqlite_handle.h"
#include "store/pg/pg_sql.h"
#include "store/pg/pg_statement.h"
#include "store/statement.h"

#include "platform/error.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace tomarel::store
{

namespace
{

using namespace dataset_messages;
using platform::TomarelError;

} // namespace

RowSource::RowSource(QSqlDatabase db, const Dataset* owner)
    : m_db(std::move(db))
    , m_owner(owner)
{
}

RowSource::~RowSource() = default;

void RowSource::setKeyFields(const QStringList& fields)
{
    m_keyFields = fields;
    m_savedFields = {};
}

void RowSource::setUpdateTable(const QString& table)
{
    m_table = table;
    m_savedFields = {};
}

void RowSource::setFieldFilter(const QStringList& fields, FieldFilterFunction filter)
{
    m_filterFields = fields;
    m_fieldFilter = std::move(filter);
}

bool RowSource::clearFilter()
{
    if (!m_filter && !m_fieldFilter)
        return false;
    m_filter = nullptr;
    m_fieldFilter = nullptr;
    m_filterFields.clear();
    return true;
}

bool RowSource::passesFilters(const std::shared_ptr<RowData>& row) const
{
    if (m_filter && !m_filter(RowRef(m_owner, row)))
        return false;
    if (!m_fieldFilter)
        return true;
    const RowRef ref(m_owner, row);
    QVariantList values;
    for (const QString& f : m_filterFields)
        values << ref.value(f);
    return m_fieldFilter(values);
}

void RowSource::prepareAndBind(QSqlQuery& q, const QString& sql) const
{
    prepareOrThrow(q, sql);
    bindParams(q, {});
}

void RowSource::bindParams(QSqlQuery& q, const QVariantList& keys) const
{
    if (m_usePositional) {
        int i = 0;
        for (const QVariant& v : m_positional)
            q.bindValue(i++, v);
        for (const QVariant& v : keys)
            q.bindValue(i++, v);
        return;
    }
    for (auto it = m_named.cbegin(); it != m_named.cend(); ++it)
        q.bindValue(it.key(), it.value());
    for (int j = 0; j < keys.size(); ++j)
        q.bindValue(keyPlaceholder(j), keys[j]);
}

// Runs a kept statement and hands each row on; the statement is finished on
// every way out, so no read stays open.
template <typename Each> void readAll(QSqlQuery& q, Each each)
{
    try {
        execOrThrow(q);
        while (q.next())
            each();
    } catch (...) {
        q.finish();
        throw;
    }
    q.finish();
}

// ---------------------------------------------------------------- definition

void RowSource::setParam(const QString& name, const QVariant& value)
{
    const QString holder = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    m_named.insert(holder, value);
    m_usePositional = false;
}

QVariant RowSource::param(const QString& name) const
{
    const QString holder = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    return m_named.value(holder);
}

void RowSource::setParams(const QVariantList& values)
{
    m_positional = values;
    m_named.clear();
    m_usePositional = true;
}

void RowSource::clearParams()
{
    m_named.clear();
    m_positional.clear();
    m_usePositional = false;
}

QString RowSource::wrappedSql(const QString& outerSelect, const QString& where) const
{
    QString inner = m_sql.trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner.chop(1);
    // The line break keeps a trailing "--" comment of the text from swallowing
    // the bracket; the server wants the inner select named.
    QString sql
        = QLatin1String("SELECT ") + outerSelect + QLatin1String(" FROM (") + inner + QLatin1String("\n) AS source_rows");
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where;
    return sql;
}

QString RowSource::keyPlaceholder(int n) const
{
    return m_usePositional ? QStringLiteral("?") : QStringLiteral(":tomarel_key%1").arg(n);
}

std::vector<std::shared_ptr<RowData>> RowSource::fetchByKeys(const QVariantList& keys) const
{
    std::vector<std::shared_ptr<RowData>> result;
    if (keys.isEmpty())
        return result;
    const int keyCount = int(m_keyIndexes.size());
    // One statement shape for every page: short pages repeat their first key.
    // A small set (one product's values) gets a statement of its own size.
    const int pageRows = std::min(int(RowCache::kPageRows), int(keys.size()));
    QString where;
    int n = 0;
    if (keyCount == 1) {
        QStringList holders;
        for (int i = 0; i < pageRows; ++i)
            holders << keyPlaceholder(n++);
        where = QuoteIdentifier(m_fields[size_t(m_keyIndexes.front())].name) + QLatin1String(" IN (")
            + holders.join(QLatin1Char(',')) + QLatin1Char(')');
    } else {
        QStringList cols, tuples;
        for (int i : m_keyIndexes)
            cols << QuoteIdentifier(m_fields[size_t(i)].name);
        for (int r = 0; r < pageRows; ++r) {
            QStringList parts;
            for (int c = 0; c < keyCount; ++c)
                parts << keyPlaceholder(n++);
            tuples << QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        // The server types a list of rows by the columns; the rows of a
        // VALUES would be texts there.
        where = QLatin1Char('(') + cols.join(QLatin1Char(','))
            + QLatin1String(pg::isServer(m_db) ? ") IN (" : ") IN (VALUES ")
            + tuples.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    const QString sql = wrappedSql(QStringLiteral("*"), where);
    if (fetchDirect(sql, keys, pageRows, result))
        return result;
    const std::shared_ptr<QSqlQuery> statement = cachedStatement(sql);
    QSqlQuery& q = *statement;
    for (int start = 0; start < keys.size(); start += pageRows) {
        QVariantList bound;
        for (int r = 0; r < pageRows; ++r) {
            const QVariant& k = keys[start + r < keys.size() ? start + r : start];
            if (keyCount == 1)
                bound << k;
            else
                bound << k.toList();
        }
        bindParams(q, bound);
        readAll(q, [&] { result.push_back(rowFromQuery(q)); });
    }
    return result;
}

bool RowSource::fetchDirect(const QString& sql, const QVariantList& keys, int pageRows,
    std::vector<std::shared_ptr<RowData>>& result) const
{
    // Qt's fetch builds a record and a variant per column on every call; for
    // the rows of a page, or the one row a post reads back, that is most of
    // the cost. The same binding and values as Qt's driver gives.
    // Qt's path reports a refused text in its own words.
    const StatementCache::Lease s = directLease(sql);
    if (!s)
        return false;
    const int keyCount = int(m_keyIndexes.size());
    for (int start = 0; start < keys.size(); start += pageRows) {
        s->reset();
        int index = bindParams(*s);
        // The key placeholders follow the text's own parameters, numbered in
        // the order they appear.
        if (!m_usePositional)
            index = s->parameterIndex(keyPlaceholder(0));
        for (int r = 0; r < pageRows; ++r) {
            const QVariant& k = keys[start + r < keys.size() ? start + r : start];
            if (keyCount == 1) {
                s->bind(index++, k);
                continue;
            }
            for (const QVariant& part : k.toList())
                s->bind(index++, part);
        }
        while (s->step())
            result.push_back(rowFromStatement(*s));
    }
    return true;
}

void RowSource::dropStaleStatements() const
{
    // Qt's statements were prepared in a server session that has since been
    // opened anew, which knows none of them.
    const quint64 session = pg::sessionNumber(pg::driverHandle(m_db.driver()));
    if (session == m_session)
        return;
    m_statements.clear();
    m_prefetchQuery.reset();
    m_prefetchSql.clear();
    m_session = session;
}

std::shared_ptr<QSqlQuery> RowSource::cachedStatement(const QString& sql) const
{
    // Row fetches and updates repeat a few shapes; preparing them once saves
    // most of their cost. A statement still being read (a derived field that
    // fetches rows of its own set) is not shared: that call gets its own.
    dropStaleStatements();
    const auto it = m_statements.constFind(sql);
    if (it != m_statements.cend() && !(*it)->isActive())
        return *it;
    auto q = std::make_shared<QSqlQuery>(m_db);
    q->setForwardOnly(true);
    prepareOrThrow(*q, sql);
    if (it == m_statements.cend()) {
        if (m_statements.size() >= 32)
            m_statements.clear();
        m_statements.insert(sql, q);
    }
    return q;
}

StatementCache::Lease RowSource::directLease(const QString& sql) const
{
    return m_direct.lease(m_db, sql);
}

bool RowSource::loadDirect(const QString& sql, RowCache& rows)
{
    // The read is always finished, so no snapshot of the database stays open.
    const StatementCache::Lease s = directLease(sql);
    if (!s)
        return false;
    bindParams(*s);
    while (s->step())
        rows.appendRead(rowFromStatement(*s));
    return true;
}

int RowSource::bindParams(DirectStatement& s) const
{
    int index = 1;
    if (m_usePositional) {
        const int params = s.parameterCount();
        for (const QVariant& v : m_positional) {
            if (index > params)
                break;
            s.bind(index++, v);
        }
        return int(m_positional.size()) + 1;
    }
    for (auto it = m_named.cbegin(); it != m_named.cend(); ++it) {
        const int i = s.parameterIndex(it.key());
        if (i > 0)
            s.bind(i, it.value());
    }
    return index;
}

// ---------------------------------------------------------------- reading

void RowSource::load(bool withFields, RowCache& rows)
{
    rows.clear();
    if (!lazy()) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        prepareAndBind(q, m_sql);
        execOrThrow(q);
        if (withFields)
            buildFields(q);
        qlonglong n = 0;
        while (q.next()) {
            auto row = rowFromQuery(q);
            // Keys of their own per load, so old bookmarks do not match new rows.
            row->key = (m_generation << 32) | n++;
            if (!passesFilters(row))
                continue;
            rows.pin(keyString(row->key), row);
            rows.appendKey(row->key);
        }
        return;
    }
    if (m_prefetchRows && !m_filter && !m_fieldFilter) {
        loadPrefetched(withFields, rows);
        return;
    }
    if (withFields) {
        QSqlQuery meta(m_db);
        prepareAndBind(meta, wrappedSql(QStringLiteral("*"), QStringLiteral("1 = 0")));
        execOrThrow(meta);
        buildFields(meta);
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!m_filter && !m_prefetchRows) {
        QStringList cols;
        for (int i : m_keyIndexes)
            cols << QuoteIdentifier(m_fields[size_t(i)].name);
        const int keyCount = int(m_keyIndexes.size());
        if (m_fieldFilter)
            for (const QString& f : std::as_const(m_filterFields))
                cols << QuoteIdentifier(f);
        const QString keySql = m_fieldFilter || m_keySql.isEmpty() ? wrappedSql(cols.join(QLatin1Char(',')), {}) : m_keySql;
        if (!m_fieldFilter && loadKeysDirect(keySql, rows))
            return;
        prepareAndBind(q, keySql);
        execOrThrow(q);
        QVariantList filterValues;
        while (q.next()) {
            if (m_fieldFilter) {
                filterValues.clear();
                for (int c = keyCount; c < cols.size(); ++c)
                    filterValues << q.value(c);
                if (!m_fieldFilter(filterValues))
                    continue;
            }
            if (keyCount == 1) {
                rows.appendKey(q.value(0));
            } else {
                QVariantList parts;
                for (int c = 0; c < keyCount; ++c)
                    parts << q.value(c);
                rows.appendKey(parts);
            }
        }
        return;
    }
    prepareAndBind(q, wrappedSql(QStringLiteral("*"), {}));
    execOrThrow(q);
    while (q.next()) {
        auto row = rowFromQuery(q);
        if (!passesFilters(row))
            continue;
        if (m_prefetchRows)
            rows.appendRead(row);
        else
            rows.appendKey(row->key);
    }
}

bool RowSource::loadKeysDirect(const QString& sql, RowCache& rows)
{
    // A large list's keys: Qt's fetch would build a record and a variant per
    // row, and the server would be asked three times (prepare, run, free).
    const StatementCache::Lease s = directLease(sql);
    if (!s)
        return false;
    bindParams(*s);
    const int keyCount = int(m_keyIndexes.size());
    while (s->step()) {
        if (keyCount == 1) {
            rows.appendKey(s->value(0));
            continue;
        }
        QVariantList parts;
        for (int c = 0; c < keyCount; ++c)
            parts << s->value(c);
        rows.appendKey(parts);
    }
    return true;
}

void RowSource::loadPrefetched(bool withFields, RowCache& rows)
{
    // Whole rows at once through one statement kept prepared across reopens;
    // the fields come from the same statement.
    const QString sql = wrappedSql(QStringLiteral("*"), {});
    if (withFields && m_fields.empty())
        restoreFields(sql);
    if (!m_fields.empty() && m_fieldsSql == sql && loadDirect(sql, rows))
        return;
    dropStaleStatements();
    if (!m_prefetchQuery || m_prefetchSql != sql) {
        m_prefetchQuery = std::make_unique<QSqlQuery>(m_db);
        m_prefetchQuery->setForwardOnly(true);
        m_prefetchSql.clear();
        prepareOrThrow(*m_prefetchQuery, sql);
        m_prefetchSql = sql;
    }
    QSqlQuery& q = *m_prefetchQuery;
    bindParams(q, {});
    try {
        execOrThrow(q);
        // The fields even when there are no rows.
        if (withFields && (m_fields.empty() || m_fieldsSql != sql)) {
            buildFields(q);
            m_fieldsSql = sql;
        }
        while (q.next())
            rows.appendRead(rowFromQuery(q));
    } catch (...) {
        q.finish();
        throw;
    }
    q.finish();
}

std::optional<std::vector<int>> RowSource::knownRowsLayout(const QStringList& fields, bool open)
{
    if (!lazy() || !m_prefetchRows || isFiltered())
        return std::nullopt;
    const QString sql = wrappedSql(QStringLiteral("*"), {});
    if (open ? m_fieldsSql != sql : !restoreFields(sql))
        return std::nullopt;
    std::vector<int> layout(size_t(fields.size()), -1);
    int dataFields = 0;
    for (const Field& f : m_fields)
        dataFields += f.kind == FieldKind::Data ? 1 : 0;
    QSet<int> seen;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const int f = fieldIndex(fields[i]);
        if (f >= 0 && m_fields[size_t(f)].kind == FieldKind::Data)
            layout[size_t(i)] = f;
        seen.insert(f);
    }
    if (seen.contains(-1) || seen.size() != dataFields || fields.size() != dataFields) {
        if (!open)
            clearFields();
        return std::nullopt;
    }
    return layout;
}

void RowSource::scan(
    const std::vector<int>& indexes, const std::function<void(const RowData& probe)>& each) const
{
    QStringList cols;
    std::vector<int> read; // field index of each column read
    for (int i : m_keyIndexes) {
        cols << QuoteIdentifier(m_fields[size_t(i)].name);
        read.push_back(i);
    }
    for (int i : indexes) {
        cols << QuoteIdentifier(m_fields[size_t(i)].name);
        read.push_back(i);
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    prepareAndBind(q, wrappedSql(cols.join(QLatin1Char(',')), {}));
    execOrThrow(q);
    RowData probe;
    probe.values.resize(m_fields.size());
    while (q.next()) {
        for (size_t c = 0; c < read.size(); ++c)
            probe.values[size_t(read[c])] = q.value(int(c));
        each(probe);
    }
}

// ---------------------------------------------------------------- writing

QString RowSource::keyWhere(const QVariant& key, QVariantList& values) const
{
    const QVariantList parts = m_keyIndexes.size() == 1 ? QVariantList { key } : key.toList();
    QStringList where;
    for (size_t j = 0; j < m_keyIndexes.size(); ++j) {
        const Field& f = m_fields[size_t(m_keyIndexes[j])];
        where << QuoteIdentifier(f.tableColumn.isEmpty() ? f.name : f.tableColumn) + QLatin1String(" = ?");
        values << parts.value(int(j));
    }
    return where.join(QLatin1String(" AND "));
}

void RowSource::writeRow(
    bool update, const QVariant& listedKey, RowData& row, const std::vector<bool>& changed)
{
    QStringList cols;
    QVariantList vals;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (!changed[i] || m_fields[i].tableColumn.isEmpty())
            continue;
        cols << QuoteIdentifier(m_fields[i].tableColumn);
        vals << row.values[i];
    }
    if (update) {
        if (cols.isEmpty())
            return;
        QStringList sets;
        for (const QString& c : std::as_const(cols))
            sets << c + QLatin1String(" = ?");
        const QString where = keyWhere(listedKey, vals);
        const QString sql = QLatin1String("UPDATE ") + QuoteIdentifier(m_table) + QLatin1String(" SET ")
            + sets.join(QLatin1String(", ")) + QLatin1String(" WHERE ") + where;
        const std::shared_ptr<QSqlQuery> statement = cachedStatement(sql);
        QSqlQuery& q = *statement;
        for (int i = 0; i < vals.size(); ++i)
            q.bindValue(i, vals[i]);
        execOrThrow(q);
        const int affected = q.numRowsAffected();
        q.finish();
        if (affected == 0)
            throw TomarelError(msg(kMsgRowGone));
        return;
    }
    QString sql = QLatin1String("INSERT INTO ") + QuoteIdentifier(m_table);
    if (cols.isEmpty()) {
        sql += QLatin1String(" DEFAULT VALUES");
    } else {
        QStringList holders;
        for (int i = 0; i < cols.size(); ++i)
            holders << QStringLiteral("?");
        sql += QLatin1String(" (") + cols.join(QLatin1String(", ")) + QLatin1String(") VALUES (")
            + holders.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    const QSqlQuery q = runStatement(m_db, sql, vals);
    // An auto-number (or rowid) key left empty takes the value the database gave.
    if (m_keyIndexes.size() == 1 && row.values[size_t(m_keyIndexes.front())].isNull())
        row.values[size_t(m_keyIndexes.front())] = q.lastInsertId();
}

void RowSource::deleteRow(const QVariant& key)
{
    QVariantList vals;
    const QString sql = QLatin1String("DELETE FROM ") + QuoteIdentifier(m_table) + QLatin1String(" WHERE ")
        + keyWhere(key, vals);
    runStatement(m_db, sql, vals);
}

} // namespace tomarel::store
