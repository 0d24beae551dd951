/*
 * Runs a query and presents the result as a list of rows with a current position that can be
 * walked, searched and edited. Loading fills a vector of keys; the rows themselves lie in a block
 * in list order, pinned, or in a least-recently-used cache, and missing ones are fetched by key a
 * page at a time. An edit works on a buffer row, which posting writes to the table, reads back and
 * pins. Leaving a row posts a modified buffer and drops an untouched one. Code that changes the
 * key vector must first spill the ordered block and then drop the remembered row, since both go by
 * position. Signals and callbacks are held back while controls are disabled.
 */
#include "store/dataset.h"

#include "store/sqlite_handle.h"
#include "store/statement.h"

#include "platform/error.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSet>


#include <algorithm>

namespace tomarel::store {

namespace {

using platform::TomarelError;

// Texts shown in the application's error box.
const char* const kMsgClosed = "Набор данных закрыт";
const char* const kMsgNoQuery = "Для набора данных не задан текст запроса";
const char* const kMsgNotEditing = "Набор данных не находится в режиме вставки или редактирования";
const char* const kMsgReadOnly = "Набор данных доступен только для чтения";
const char* const kMsgEmpty = "Набор данных пуст";
const char* const kMsgNoField = "Поле \"%1\" не найдено";
const char* const kMsgDerivedField = "Значение поля \"%1\" вычисляется и не может быть изменено";
const char* const kMsgNoTable = "Таблица \"%1\" не найдена в базе данных";
const char* const kMsgRowGone = "Запись не найдена: возможно, она удалена или изменена";
const char* const kMsgDbError = "Ошибка базы данных: %1";
const char* const kMsgLocateArgs = "Число полей поиска не совпадает с числом значений";

QString msg(const char* text) { return QString::fromUtf8(text); }

// Booleans count as whole numbers, so true compares equal to 1 both here and as a key.
bool isIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isNumeric(const QVariant& v)
{
    return isIntegral(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Comparison used by a plain search. Null equals only null, not an empty string; two numbers
// compare by value, so 5 equals 5.0; any other pair compares as text, so the text "5" equals the
// number 5.
bool valuesEqual(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (isNumeric(a) && isNumeric(b))
        return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

} // namespace

// ---------------------------------------------------------------- RowRef

QVariant RowRef::value(const QString& field) const
{
    if (!isValid())
        return {};
    // An unknown name gives index -1, which the overload below answers with null. Reading through
    // a RowRef therefore does not throw, unlike Dataset::value().
    return value(m_dataset->fieldIndex(field));
}

QVariant RowRef::value(int index) const
{
    if (!isValid() || index < 0 || index >= int(m_data->values.size()))
        return {};
    return m_data->values[size_t(index)];
}

// Returns a reference, so an empty RowRef needs a lasting null object to refer to.
const QVariant& RowRef::key() const
{
    static const QVariant none;
    return m_data ? m_data->key : none;
}

// ---------------------------------------------------------------- definition

Dataset::Dataset(QSqlDatabase db, QObject* parent) : QObject(parent), m_db(std::move(db)) {}

Dataset::~Dataset() = default;

// Keeps the field layout together with the text it was built from, so that reopening the same
// query can skip reading the metadata. It must run before the fields are cleared.
void Dataset::saveFields()
{
    if (m_fields.empty() || m_fieldsSql.isEmpty())
        return;
    m_savedFields = SavedFields{m_fieldsSql, m_fields, m_fieldIndex, m_exactIndex, m_keyIndexes};
}

// Answers only for exactly the same text. Key fields, update table and derived fields also shape
// the layout, so their setters empty the saved copy.
bool Dataset::restoreFields(const QString& sql)
{
    if (m_savedFields.sql.isEmpty() || m_savedFields.sql != sql)
        return false;
    m_fields = m_savedFields.fields;
    m_fieldIndex = m_savedFields.fieldIndex;
    m_exactIndex = m_savedFields.exactIndex;
    m_keyIndexes = m_savedFields.keyIndexes;
    m_fieldsSql = sql;
    return true;
}

// Reads all rows through SQLite itself. It returns false before any row is stored, when there is
// no SQLite handle or the text is refused, so the caller can start over through Qt. The fields
// must be known already, since each row is sized by them.
bool Dataset::loadRowsDirect(const QString& sql)
{
    sqlite3* h = sqliteHandle(m_db);
    if (!h)
        return false;
    // The read is always finished, so no snapshot of the database stays open.
    const StatementCache::Lease s = m_direct.lease(h, sql);
    if (!s)
        return false;
    bindParams(*s);
    while (s->step())
        storeReadRow(rowFromStatement(*s));
    return true;
}

// Binds the query's own parameters; SQLite numbers them from 1. For positional values it returns
// the number after them, so three values give 4. For named ones it returns 1, and the caller has
// to ask for the position it needs.
int Dataset::bindParams(DirectStatement& s) const
{
    int index = 1;
    if (m_usePositional) {
        const int params = s.parameterCount();
        for (const QVariant& v : m_positional) {
            // Values beyond the statement's parameters are left out, although the returned number
            // still counts them.
            if (index > params)
                break;
            s.bind(index++, v);
        }
        return int(m_positional.size()) + 1;
    }
    for (auto it = m_named.cbegin(); it != m_named.cend(); ++it) {
        // A named value that this text does not use has no index and is skipped.
        const int i = s.parameterIndex(it.key());
        if (i > 0)
            s.bind(i, it.value());
    }
    return index;
}

void Dataset::setQuery(const QString& selectText) { m_sql = selectText; }

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // Names are stored with their colon, so "id" and ":id" mean the same parameter and match the
    // placeholder in the text.
    const QString holder = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    m_named.insert(holder, value);
    // Named and positional parameters exclude each other: the last setter called decides which
    // kind is bound.
    m_usePositional = false;
}

QVariant Dataset::param(const QString& name) const
{
    const QString holder = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    return m_named.value(holder);
}

// Replaces the whole list and switches to positional binding, dropping the named values.
void Dataset::setParams(const QVariantList& values)
{
    m_positional = values;
    m_named.clear();
    m_usePositional = true;
}

void Dataset::clearParams()
{
    m_named.clear();
    m_positional.clear();
    m_usePositional = false;
}

void Dataset::setKeyFields(const QStringList& fields)
{
    m_keyFields = fields;
    // The saved layout holds the key indexes, so it is void once the key fields change.
    m_savedFields = {};
}

void Dataset::setUpdateTable(const QString& table)
{
    m_table = table;
    // The saved fields hold their column names in the update table, so they are void as well.
    m_savedFields = {};
}

// Without a table there is nothing to write to, and without key fields no WHERE clause could
// single out the row.
bool Dataset::isReadOnly() const { return m_readOnly || m_table.isEmpty() || m_keyFields.isEmpty(); }

void Dataset::addCalculatedField(const QString& name, QMetaType type, CalcFunction calc)
{
    Field f;
    f.name = name;
    f.kind = FieldKind::Calculated;
    f.type = type;
    f.calc = std::move(calc);
    // Derived fields are kept apart from the query's columns and join them the next time
    // buildFields() runs; a set that is already open does not show them before that.
    m_derived.push_back(std::move(f));
    m_savedFields = {};
}

void Dataset::addLookupField(const QString& name, const QString& keyField, QMetaType type, LookupFunction lookup)
{
    Field f;
    f.name = name;
    f.kind = FieldKind::Lookup;
    f.type = type;
    f.lookup = std::move(lookup);
    // Only the name is noted here. buildFields() resolves it to an index and throws if there is no
    // such field.
    f.lookupKey = keyField;
    m_derived.push_back(std::move(f));
    m_savedFields = {};
}

// ---------------------------------------------------------------- SQL helpers

QString Dataset::wrappedSql(const QString& outerSelect, const QString& where) const
{
    // The text becomes a subquery, where a closing semicolon would be a syntax error. "SELECT a
    // FROM t;" with outer part a and condition 0 becomes SELECT a FROM (SELECT a FROM t) WHERE 0,
    // with a line break before the bracket.
    QString inner = m_sql.trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner.chop(1);
    // The line break keeps a trailing "--" comment of the text from swallowing the bracket.
    QString sql = QLatin1String("SELECT ") + outerSelect + QLatin1String(" FROM (") + inner + QLatin1String("\n)");
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where;
    return sql;
}

// The placeholders must be of the same kind as the text's own, because question marks and names
// are not mixed in one statement.
QString Dataset::keyPlaceholder(int n) const
{
    return m_usePositional ? QStringLiteral("?") : QStringLiteral(":tomarel_key%1").arg(n);
}

// The extra values belong to the condition that wrappedSql() puts after the text, so positional
// ones are bound after the query's own.
void Dataset::prepareAndBind(QSqlQuery& q, const QString& sql, const QVariantList& extra) const
{
    if (!q.prepare(sql))
        throw TomarelError(msg(kMsgDbError).arg(q.lastError().text()));
    if (m_usePositional) {
        int i = 0;
        for (const QVariant& v : m_positional)
            q.bindValue(i++, v);
        for (const QVariant& v : extra)
            q.bindValue(i++, v);
    } else {
        for (auto it = m_named.cbegin(); it != m_named.cend(); ++it)
            q.bindValue(it.key(), it.value());
        for (int j = 0; j < extra.size(); ++j)
            q.bindValue(keyPlaceholder(j), extra[j]);
    }
}

void Dataset::execOrThrow(QSqlQuery& q) const
{
    if (!q.exec())
        throw TomarelError(msg(kMsgDbError).arg(q.lastError().text()));
}

// Builds the layout from the result's columns first and the derived fields after them.
// rowFromQuery() and rowFromStatement() rely on this order: the index of a data field is also its
// column number.
void Dataset::buildFields(QSqlQuery& metaQuery)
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
        // If two columns have the same name, the first one keeps it; the later one can be reached
        // by index only.
        if (!m_fieldIndex.contains(name.toLower()))
            m_fieldIndex.insert(name.toLower(), i);
        if (!m_exactIndex.contains(name))
            m_exactIndex.insert(name, i);
    }
    // Lookup keys are resolved in a pass of their own, once all names are indexed, so a key may
    // stand anywhere in the list.
    for (Field& f : m_fields) {
        if (f.kind != FieldKind::Lookup)
            continue;
        f.lookupKeyIndex = fieldIndex(f.lookupKey);
        if (f.lookupKeyIndex < 0)
            throw TomarelError(msg(kMsgNoField).arg(f.lookupKey));
    }
    for (const QString& k : m_keyFields) {
        const int i = fieldIndex(k);
        // A key must be a column of the query, because keys are selected and compared in SQL,
        // where derived fields do not exist.
        if (i < 0 || m_fields[size_t(i)].kind != FieldKind::Data)
            throw TomarelError(msg(kMsgNoField).arg(k));
        m_keyIndexes.push_back(i);
    }
    if (!m_table.isEmpty()) {
        const QSqlRecord tableRec = m_db.record(m_table);
        if (tableRec.isEmpty())
            throw TomarelError(msg(kMsgNoTable).arg(m_table));
        for (Field& f : m_fields) {
            if (f.kind != FieldKind::Data)
                continue;
            // Fields without a column in the update table, such as joined or computed ones, keep
            // an empty tableColumn. writeRow() skips those. The rowid is accepted by name, as the
            // table's record need not list it.
            const int c = tableRec.indexOf(f.name);
            if (c >= 0)
                f.tableColumn = tableRec.fieldName(c);
            else if (f.name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0)
                f.tableColumn = QStringLiteral("rowid");
        }
    }
}

std::shared_ptr<RowData> Dataset::rowFromQuery(const QSqlQuery& q) const
{
    auto row = std::make_shared<RowData>();
    row->values.resize(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].kind == FieldKind::Data)
            row->values[i] = q.value(int(i));
    // The key is taken before the derived fields are computed, so their functions can already read
    // it from the row.
    row->key = keyOf(*row);
    computeDerived(*row);
    return row;
}

// A single key field gives its bare value, several give a list in the order of the key fields.
// findKey(), the WHERE clauses and the key strings rely on these two shapes.
QVariant Dataset::keyOf(const RowData& row) const
{
    if (m_keyIndexes.size() == 1)
        return row.values[size_t(m_keyIndexes.front())];
    QVariantList parts;
    parts.reserve(qsizetype(m_keyIndexes.size()));
    for (int i : m_keyIndexes)
        parts << row.values[size_t(i)];
    return parts;
}

// Counterpart of rowFromQuery() for the direct SQLite path; both must give the same values, since
// either may fill the same set. Columns that the statement lacks stay null.
std::shared_ptr<RowData> Dataset::rowFromStatement(const DirectStatement& s) const
{
    const int columns = s.columnCount();
    auto row = std::make_shared<RowData>();
    row->values.resize(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].kind == FieldKind::Data && int(i) < columns)
            row->values[i] = s.value(int(i));
    row->key = keyOf(*row);
    computeDerived(*row);
    return row;
}

namespace {

// A key part as its text form compares: null, a whole number (integral or a
// double without fraction), another double, or text.
struct KeyPart {
    enum Kind { Null, Whole, Real, Text } kind;
    qint64 whole = 0;
    double real = 0;
};

// Sorts a value by what it is worth, not by its type: 5, 5.0 and "5" become whole 5, whole 5 and
// text, and 5.5 becomes a real number. A key thus stays the same when the database returns it in
// another numeric type.
KeyPart keyPart(const QVariant& v)
{
    if (v.isNull())
        return {KeyPart::Null};
    if (isIntegral(v))
        return {KeyPart::Whole, v.toLongLong()};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // In range before the cast: outside it the conversion is undefined.
        if (d >= -9.2e18 && d <= 9.2e18 && d == double(qint64(d)))
            return {KeyPart::Whole, qint64(d)};
        return {KeyPart::Real, 0, d};
    }
    return {KeyPart::Text};
}

} // namespace

// The leading letter keeps kinds apart: the number 5 gives i5, the text "5" gives s5 and null
// gives n. In a key of several parts each part is followed by the separator 0x1f, so 5 and "ab"
// give i5, separator, sab, separator.
void Dataset::appendKeyString(QString& out, const QVariant& key)
{
    if (key.typeId() == QMetaType::QVariantList) {
        for (const QVariant& part : *static_cast<const QVariantList*>(key.constData())) {
            appendKeyString(out, part);
            out += QChar(0x1f);
        }
        return;
    }
    const KeyPart p = keyPart(key);
    switch (p.kind) {
    case KeyPart::Null:
        out += QLatin1Char('n');
        return;
    case KeyPart::Whole: {
        // Digits written in place: this runs for every row a set stores.
        char digits[24];
        // Filled from the back. 24 places are enough for a sign and the 19 digits of the largest
        // 64-bit value.
        int n = int(sizeof digits);
        // Negating as unsigned also works for the smallest 64-bit number, which has no positive
        // counterpart.
        quint64 magnitude = p.whole < 0 ? 0 - quint64(p.whole) : quint64(p.whole);
        do {
            digits[--n] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (p.whole < 0)
            digits[--n] = '-';
        out += QLatin1Char('i');
        out += QLatin1StringView(digits + n, qsizetype(sizeof digits) - n);
        return;
    }
    case KeyPart::Real:
        out += QLatin1Char('d');
        // 17 significant digits are enough to tell any two different doubles apart.
        out += QString::number(p.real, 'g', 17);
        return;
    case KeyPart::Text:
        out += QLatin1Char('s');
        if (key.typeId() == QMetaType::QString)
            out += *static_cast<const QString*>(key.constData());
        else
            out += key.toString();
        return;
    }
}

// The form under which rows are filed in the pinned and cached stores. Two keys that keysEqual()
// calls equal must give the same string here.
QString Dataset::keyString(const QVariant& key)
{
    QString s;
    s.reserve(48);
    appendKeyString(s, key);
    return s;
}

bool Dataset::keysEqual(const QVariant& a, const QVariant& b)
{
    // Part by part, as their text forms would compare, without building them.
    const bool listA = a.typeId() == QMetaType::QVariantList, listB = b.typeId() == QMetaType::QVariantList;
    if (listA || listB) {
        // Lists that cannot be compared part by part, because one side is no list or the lengths
        // differ, are left to the text form, which stays the reference.
        if (!listA || !listB)
            return keyString(a) == keyString(b);
        const QVariantList& pa = *static_cast<const QVariantList*>(a.constData());
        const QVariantList& pb = *static_cast<const QVariantList*>(b.constData());
        if (pa.size() != pb.size())
            return keyString(a) == keyString(b);
        for (qsizetype i = 0; i < pa.size(); ++i)
            if (!keysEqual(pa[i], pb[i]))
                return false;
        return true;
    }
    const KeyPart x = keyPart(a), y = keyPart(b);
    if (x.kind != y.kind)
        return false;
    switch (x.kind) {
    case KeyPart::Null:
        return true;
    case KeyPart::Whole:
        return x.whole == y.whole;
    case KeyPart::Real:
        // Compared as text so that the answer is exactly the one their key strings would give.
        return QString::number(x.real, 'g', 17) == QString::number(y.real, 'g', 17);
    case KeyPart::Text:
        return a.toString() == b.toString();
    }
    return false;
}

void Dataset::computeDerived(RowData& row) const
{
    // A view of the row being filled, so later fields can read earlier ones.
    const RowRef ref(this, std::shared_ptr<const RowData>(std::shared_ptr<const RowData>(), &row));
    // Runs in field order, so a derived field sees earlier ones computed and later ones as they
    // were before this pass. ref does not own the row: a calc function may read through it but
    // must not keep it after returning.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        if (f.kind == FieldKind::Lookup)
            row.values[i] = f.lookup ? f.lookup(row.values[size_t(f.lookupKeyIndex)]) : QVariant();
        else if (f.kind == FieldKind::Calculated)
            row.values[i] = f.calc ? f.calc(ref) : QVariant();
    }
}

// Returns the rows found, in the order the database gives them. Missing keys are simply absent, so
// callers match results by key and not by position.
std::vector<std::shared_ptr<RowData>> Dataset::fetchByKeys(const QVariantList& keys) const
{
    std::vector<std::shared_ptr<RowData>> result;
    if (keys.isEmpty())
        return result;
    const int keyCount = int(m_keyIndexes.size());
    // One statement shape for every page: short pages repeat their first key.
    // A small set (one product's values) gets a statement of its own size.
    const int pageRows = std::min(int(kPageRows), int(keys.size()));
    QString where;
    int n = 0;
    // One key field makes a simple IN list; several make a row comparison such as (a,b) IN (VALUES
    // (?,?),(?,?)), with the placeholders counted through across the rows.
    if (keyCount == 1) {
        QStringList holders;
        for (int i = 0; i < pageRows; ++i)
            holders << keyPlaceholder(n++);
        where = QuoteIdentifier(m_fields[size_t(m_keyIndexes.front())].name) + QLatin1String(" IN (") +
                holders.join(QLatin1Char(',')) + QLatin1Char(')');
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
        where = QLatin1Char('(') + cols.join(QLatin1Char(',')) + QLatin1String(") IN (VALUES ") +
                tuples.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    const QString sql = wrappedSql(QStringLiteral("*"), where);
    // SQLite is tried directly first. A false answer comes before any row was added, so the Qt
    // path below starts with an empty result.
    if (fetchByKeysDirect(sql, keys, pageRows, result))
        return result;
    const std::shared_ptr<QSqlQuery> statement = cachedStatement(sql);
    QSqlQuery& q = *statement;
    for (int start = 0; start < keys.size(); start += pageRows) {
        QVariantList bound;
        for (int r = 0; r < pageRows; ++r) {
            // With four places per page and six keys, the second page starts at key 4 and binds
            // keys 4, 5, 4, 4. Repeated keys do not repeat rows, because the condition only tests
            // membership.
            const QVariant& k = keys[start + r < keys.size() ? start + r : start];
            if (keyCount == 1)
                bound << k;
            else
                bound << k.toList();
        }
        if (m_usePositional) {
            int i = 0;
            for (const QVariant& v : m_positional)
                q.bindValue(i++, v);
            for (const QVariant& v : bound)
                q.bindValue(i++, v);
        } else {
            for (auto it = m_named.cbegin(); it != m_named.cend(); ++it)
                q.bindValue(it.key(), it.value());
            for (int j = 0; j < bound.size(); ++j)
                q.bindValue(keyPlaceholder(j), bound[j]);
        }
        try {
            // The statement comes from the shared cache, so it has to be finished on failure as
            // well: a statement left active would not be handed out again.
            execOrThrow(q);
            while (q.next())
                result.push_back(rowFromQuery(q));
        } catch (...) {
            q.finish();
            throw;
        }
        q.finish();
    }
    return result;
}

bool Dataset::fetchByKeysDirect(const QString& sql, const QVariantList& keys, int pageRows,
                                std::vector<std::shared_ptr<RowData>>& result) const
{
    // Qt's fetch builds a record and a variant per column on every call; for
    // the rows of a page, or the one row a post reads back, that is most of
    // the cost. The same binding and values as Qt's driver gives.
    sqlite3* h = sqliteHandle(m_db);
    if (!h)
        return false;
    // Qt's path reports a refused text in its own words.
    const StatementCache::Lease s = m_direct.lease(h, sql);
    if (!s)
        return false;
    const int keyCount = int(m_keyIndexes.size());
    for (int start = 0; start < keys.size(); start += pageRows) {
        // SQLite does not accept new values for a statement that has been stepped until it is
        // reset.
        s->reset();
        // For positional parameters the first key follows the text's own values directly, so the
        // returned index is where the keys begin.
        int index = bindParams(*s);
        // The key placeholders follow the text's own parameters, numbered in
        // the order they appear.
        if (!m_usePositional)
            index = s->parameterIndex(keyPlaceholder(0));
        for (int r = 0; r < pageRows; ++r) {
            // Same filling as in fetchByKeys(): places beyond the last key repeat the first key of
            // the page.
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

std::shared_ptr<QSqlQuery> Dataset::cachedStatement(const QString& sql) const
{
    // Row fetches and updates repeat a few shapes; preparing them once saves
    // most of their cost. A statement still being read (a derived field that
    // fetches rows of its own set) is not shared: that call gets its own.
    const auto it = m_statements.constFind(sql);
    // Handing out an active statement would reset it under the reader still stepping through it,
    // hence the check.
    if (it != m_statements.cend() && !(*it)->isActive())
        return *it;
    auto q = std::make_shared<QSqlQuery>(m_db);
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        throw TomarelError(msg(kMsgDbError).arg(q->lastError().text()));
    // If the stored statement is only busy, the new one stays private to this call and the stored
    // one keeps its place.
    if (it == m_statements.cend()) {
        // The cache is bounded by dropping it whole at 32 texts. Statements in use survive,
        // because their callers hold a shared pointer.
        if (m_statements.size() >= 32)
            m_statements.clear();
        m_statements.insert(sql, q);
    }
    return q;
}

// ---------------------------------------------------------------- row store

void Dataset::touch(CacheEntry& entry) const { m_lru.splice(m_lru.begin(), m_lru, entry.lru); }

// Files a row as the most recently used one and pushes out the oldest beyond kCacheRows. An
// evicted row is not lost: storedRow() fetches it again by its key.
void Dataset::cacheRow(const std::shared_ptr<RowData>& row) const
{
    const QString ks = keyString(row->key);
    auto it = m_cache.find(ks);
    if (it != m_cache.end()) {
        it->row = row;
        touch(*it);
        return;
    }
    m_lru.push_front(ks);
    // Each entry keeps its place in the usage list, so it can be moved or removed without a
    // search; list iterators stay valid while other entries come and go.
    m_cache.insert(ks, CacheEntry{row, m_lru.begin()});
    while (int(m_cache.size()) > kCacheRows) {
        m_cache.remove(m_lru.back());
        m_lru.pop_back();
    }
}

// Removes a row from every store, pinned or cached, so the next read fetches it anew. The key
// vector is left to the caller.
void Dataset::forget(const QVariant& key)
{
    // The ordered block is spilled first; otherwise it would go on serving the forgotten row by
    // its position.
    spillInOrder();
    const QString ks = keyString(key);
    m_pinned.remove(ks);
    auto it = m_cache.find(ks);
    if (it != m_cache.end()) {
        m_lru.erase(it->lru);
        m_cache.erase(it);
    }
    invalidateMemo();
}

// Moves the rows of the ordered block into the keyed cache. The block is looked up by position
// alone, so it must be given up before rows are inserted, removed or replaced. It never holds more
// than kCacheRows rows, so nothing is evicted while it moves.
void Dataset::spillInOrder() const
{
    if (!m_haveInOrder)
        return;
    m_haveInOrder = false;
    const std::vector<std::shared_ptr<RowData>> rows = std::move(m_inOrder);
    m_inOrder.clear();
    for (const auto& row : rows)
        cacheRow(row);
}

// Empties every row store but not the key vector, which the callers clear themselves.
void Dataset::resetStore()
{
    m_inOrder.clear();
    m_haveInOrder = false;
    m_cache.clear();
    m_lru.clear();
    m_pinned.clear();
    invalidateMemo();
}

// The memo saves building a key string when the same row is read again and again, for instance
// field by field. It goes by position, so it must be dropped whenever the rows shift or the stored
// row is replaced.
void Dataset::invalidateMemo() const
{
    m_memoPos = -1;
    m_memoRow.reset();
}

// Finds the row at a position, cheapest source first: insert buffer, ordered block, memo, pinned
// rows, cache, and at last the database. A position outside the list gives an empty pointer.
std::shared_ptr<const RowData> Dataset::storedRow(int pos) const
{
    if (pos < 0 || pos >= int(m_rows.size()))
        return {};
    // A row being inserted has only a null key in the list and exists nowhere but in the buffer.
    if (m_state == DatasetState::Insert && pos == m_pos)
        return m_buffer;
    if (m_haveInOrder)
        return m_inOrder[size_t(pos)];
    if (pos == m_memoPos && m_memoRow)
        return m_memoRow;
    const QString ks = keyString(m_rows[size_t(pos)]);
    std::shared_ptr<const RowData> found;
    // Pinned rows come before cached ones: they include rows posted here that the query may no
    // longer return, and all rows of a set that has no usable keys.
    if (auto p = m_pinned.constFind(ks); p != m_pinned.cend()) {
        found = *p;
    } else if (auto c = m_cache.find(ks); c != m_cache.end()) {
        touch(*c);
        found = c->row;
    } else {
        // Fetch the whole page around the row in one statement.
        const int start = pos / kPageRows * kPageRows;
        // start is the position rounded down to a full page. Were a page 50 rows, position 120
        // would load rows 100 to 149, cut off at the end of the list.
        const int end = std::min(start + kPageRows, int(m_rows.size()));
        QVariantList wanted;
        for (int p = start; p < end; ++p) {
            if (m_state == DatasetState::Insert && p == m_pos)
                continue;
            const QString s = keyString(m_rows[size_t(p)]);
            // Only rows not yet held are asked for, so a page that is partly in memory costs a
            // smaller fetch and keeps its pinned rows.
            if (!m_pinned.contains(s) && !m_cache.contains(s))
                wanted << m_rows[size_t(p)];
        }
        // The database does not say which keys it missed, so the keys that came back are noted and
        // compared with those wanted.
        QSet<QString> got;
        for (const auto& row : fetchByKeys(wanted)) {
            got.insert(keyString(row->key));
            cacheRow(row);
        }
        // A row deleted behind our back reads as empty until the next requery.
        for (const QVariant& k : std::as_const(wanted)) {
            if (got.contains(keyString(k)))
                continue;
            auto empty = std::make_shared<RowData>();
            empty->key = k;
            empty->values.resize(m_fields.size());
            cacheRow(empty);
        }
        // Each wanted key has an entry by now, fetched or empty. This relies on the cache holding
        // at least one page; a smaller one could already have evicted the row asked for.
        found = m_cache.value(ks).row;
    }
    m_memoPos = pos;
    m_memoRow = found;
    return found;
}

// Returns the position of a key, or -1. The hint is tried first, because after a reload or for a
// fresh bookmark the row is usually still where it was.
int Dataset::findKey(const QVariant& key, int hint) const
{
    if (hint >= 0 && hint < int(m_rows.size()) && keysEqual(m_rows[size_t(hint)], key))
        return hint;
    // Whole numbers are compared directly in a first pass, which is much cheaper than classifying
    // both sides. If it finds nothing, the general pass still matches other forms, such as 5
    // against a stored 5.0.
    if (isIntegral(key)) {
        const qlonglong k = key.toLongLong();
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (isIntegral(m_rows[i]) && m_rows[i].toLongLong() == k)
                return int(i);
    }
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (keysEqual(m_rows[i], key))
            return int(i);
    return -1;
}

// Fills the key vector by one of four routes: everything into memory for a set that is not lazy,
// whole rows in one read when prefetching without filters, keys and filter columns alone, or whole
// rows of which the keys are kept. open() and requery() clean up if it throws.
void Dataset::loadRows(bool withFields)
{
    resetStore();
    m_rows.clear();
    // Here every row is held for as long as the set is open, since without usable keys it could
    // not be fetched again.
    if (!lazy()) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        prepareAndBind(q, m_sql, {});
        execOrThrow(q);
        if (withFields)
            buildFields(q);
        // The row number fills the low 32 bits of the key and the load's generation the bits
        // above: generation 3 and the third row give 3 * 4294967296 + 2 = 12884901890.
        qlonglong n = 0;
        while (q.next()) {
            auto row = rowFromQuery(q);
            // Keys of their own per load, so old bookmarks do not match new rows.
            row->key = (m_generation << 32) | n++;
            if ((m_filter && !m_filter(RowRef(this, row))) || !passesFieldFilter(RowRef(this, row)))
                continue;
            // Pinned rather than cached, so these rows are never evicted.
            m_pinned.insert(keyString(row->key), row);
            m_rows.push_back(row->key);
        }
        return;
    }
    // Whole rows at once through one statement kept prepared across reopens;
    // the fields come from the same statement.
    if (m_prefetchRows && !m_filter && !m_fieldFilter) {
        const QString sql = wrappedSql(QStringLiteral("*"), {});
        // A reopened set takes its layout from the last close if the text is unchanged, which
        // makes the direct path below possible without any metadata query.
        if (withFields && m_fields.empty())
            restoreFields(sql);
        // The direct path needs a layout built for exactly this text. Without one, Qt runs the
        // statement and supplies the metadata as well.
        if (!m_fields.empty() && m_fieldsSql == sql && loadRowsDirect(sql))
            return;
        if (!m_prefetchQuery || m_prefetchSql != sql) {
            m_prefetchQuery = std::make_unique<QSqlQuery>(m_db);
            m_prefetchQuery->setForwardOnly(true);
            // Cleared before preparing, so that a failed attempt is not taken for a prepared
            // statement the next time.
            m_prefetchSql.clear();
            if (!m_prefetchQuery->prepare(sql))
                throw TomarelError(msg(kMsgDbError).arg(m_prefetchQuery->lastError().text()));
            m_prefetchSql = sql;
        }
        QSqlQuery& q = *m_prefetchQuery;
        if (m_usePositional) {
            for (int i = 0; i < m_positional.size(); ++i)
                q.bindValue(i, m_positional[i]);
        } else {
            for (auto it = m_named.cbegin(); it != m_named.cend(); ++it)
                q.bindValue(it.key(), it.value());
        }
        try {
            execOrThrow(q);
            // The layout must stand before the first row is read, because rowFromQuery() goes by
            // it. It is kept when it already belongs to this text.
            if (withFields && (m_fields.empty() || m_fieldsSql != sql)) {
                buildFields(q);
                m_fieldsSql = sql;
            }
            while (q.next()) {
                auto row = rowFromQuery(q);
                m_rows.push_back(row->key);
                // All keys are kept, but only the first kCacheRows rows; later ones would push out
                // the start of the list, which is shown first.
                if (int(m_rows.size()) <= kCacheRows)
                    cacheRow(row);
            }
        } catch (...) {
            // Finishing ends the read on both paths, while the statement stays prepared for the
            // next load.
            q.finish();
            throw;
        }
        q.finish();
        return;
    }
    if (withFields) {
        // The condition 0 matches no row, so this returns the columns and their types without
        // reading any data.
        QSqlQuery meta(m_db);
        prepareAndBind(meta, wrappedSql(QStringLiteral("*"), QStringLiteral("0")), {});
        execOrThrow(meta);
        buildFields(meta);
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Without a row filter the keys are enough, plus the columns that a field filter asks for.
    // Rows are then fetched when they are first read.
    if (!m_filter && !m_prefetchRows) {
        QStringList cols;
        for (int i : m_keyIndexes)
            cols << QuoteIdentifier(m_fields[size_t(i)].name);
        const int keyCount = int(m_keyIndexes.size());
        if (m_fieldFilter)
            for (const QString& f : std::as_const(m_filterFields))
                cols << QuoteIdentifier(f);
        prepareAndBind(q, wrappedSql(cols.join(QLatin1Char(',')), {}), {});
        execOrThrow(q);
        QVariantList filterValues;
        while (q.next()) {
            if (m_fieldFilter) {
                filterValues.clear();
                // The key columns come first, the filter's after them. With two key fields and one
                // filter field, columns 0 and 1 are the key and column 2 goes to the filter.
                for (int c = keyCount; c < cols.size(); ++c)
                    filterValues << q.value(c);
                if (!m_fieldFilter(filterValues))
                    continue;
            }
            if (keyCount == 1) {
                m_rows.push_back(q.value(0));
            } else {
                QVariantList parts;
                for (int c = 0; c < keyCount; ++c)
                    parts << q.value(c);
                m_rows.emplace_back(parts);
            }
        }
    } else {
        // A row filter may look at any field, derived ones included, so every row is built in full
        // even if only its key is kept.
        prepareAndBind(q, wrappedSql(QStringLiteral("*"), {}), {});
        execOrThrow(q);
        while (q.next()) {
            auto row = rowFromQuery(q);
            if ((m_filter && !m_filter(RowRef(this, row))) || !passesFieldFilter(RowRef(this, row)))
                continue;
            m_rows.push_back(row->key);
            if (m_prefetchRows && int(m_rows.size()) <= kCacheRows)
                cacheRow(row);
        }
    }
}

// ---------------------------------------------------------------- life cycle

void Dataset::open()
{
    if (isOpen())
        return;
    if (m_sql.trimmed().isEmpty())
        throw TomarelError(msg(kMsgNoQuery));
    // Called before the query runs, so the callback can still set the parameters for this load.
    if (m_beforeOpen)
        m_beforeOpen(*this);
    // Each load has its own number, which goes into the generated keys of a set that is not lazy.
    ++m_generation;
    try {
        loadRows(true);
    } catch (...) {
        // A failed open leaves the set closed and empty, so open() can simply be called again.
        m_fields.clear();
        m_fieldIndex.clear();
        m_exactIndex.clear();
        m_rows.clear();
        resetStore();
        throw;
    }
    openedAtFirstRow();
}

void Dataset::openedAtFirstRow()
{
    // An empty set has position -1 and stands at both ends at once; otherwise the first row is
    // current and only the beginning is flagged.
    m_pos = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    // The state changes before the notifications, so listeners already find the set open and can
    // read from it.
    setState(DatasetState::Browse);
    notifyReset();
    scrolled();
}

// Restores the position after a reload. Generated keys are new each time, so such a set returns to
// the old number, cut to the list: position 7 with 5 rows left becomes 4. Otherwise the old key is
// looked for, and if it is gone the first row becomes current.
void Dataset::readAgainAt(const QVariant& key, int oldPos)
{
    int pos = -1;
    if (!m_rows.empty()) {
        if (!lazy())
            pos = std::clamp(oldPos, 0, int(m_rows.size()) - 1);
        else if (oldPos >= 0)
            pos = std::max(findKey(key, oldPos), 0);
        else
            pos = 0;
    }
    m_pos = pos;
    m_bof = pos <= 0;
    m_eof = m_rows.empty();
    notifyReset();
    scrolled();
}

void Dataset::storeReadRow(const std::shared_ptr<RowData>& row)
{
    m_rows.push_back(row->key);
    if (int(m_rows.size()) <= kCacheRows)
        cacheRow(row);
}

void Dataset::close()
{
    if (!isOpen())
        return;
    // An edit in progress is discarded here, not posted; a caller who wants to keep it must post
    // first.
    m_buffer.reset();
    m_original.reset();
    m_modified = false;
    m_rows.clear();
    resetStore();
    // Must come before the fields are cleared, as it copies them for the next open.
    saveFields();
    m_fields.clear();
    m_fieldIndex.clear();
    m_exactIndex.clear();
    m_pos = -1;
    m_bof = m_eof = true;
    setState(DatasetState::Inactive);
    notifyReset();
}

void Dataset::requery()
{
    checkOpen();
    // A modified row is posted before the reload, and the key is read only after that, because
    // posting can change it.
    checkBrowseMode();
    const QVariant key = m_pos >= 0 ? m_rows[size_t(m_pos)] : QVariant();
    const int oldPos = m_pos;
    if (m_beforeOpen)
        m_beforeOpen(*this);
    ++m_generation;
    try {
        // The fields are read again: the text may have changed since the open.
        loadRows(true);
    } catch (...) {
        // A set that failed halfway through its reload is closed, so no mixture of old and new
        // rows remains.
        close();
        throw;
    }
    readAgainAt(key, oldPos);
}

// Fills the set with rows the caller already has instead of running the query. It returns false if
// that is not possible, with the rows held so far untouched, and the caller then has to open or
// requery in the normal way.
bool Dataset::loadKnownRows(const QStringList& fields, const std::vector<QVariantList>& rows)
{
    if (!lazy() || !m_prefetchRows || m_filter || m_fieldFilter || isEditing())
        return false;
    const QString sql = wrappedSql(QStringLiteral("*"), {});
    const bool wasOpen = isOpen();
    // The layout must come from this very text. An open set has it in place; a closed one must
    // have it saved from an earlier close.
    if (wasOpen ? m_fieldsSql != sql : !restoreFields(sql))
        return false;
    // Maps each given column to its field, so the caller's columns may come in another order than
    // the query's.
    std::vector<int> where(size_t(fields.size()), -1);
    int dataFields = 0;
    for (const Field& f : m_fields)
        dataFields += f.kind == FieldKind::Data ? 1 : 0;
    QSet<int> seen;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const int f = fieldIndex(fields[i]);
        if (f >= 0 && m_fields[size_t(f)].kind == FieldKind::Data)
            where[size_t(i)] = f;
        seen.insert(f);
    }
    if (seen.contains(-1) || seen.size() != dataFields || fields.size() != dataFields) {
        // The layout was restored only for this attempt; it is taken out again because a closed
        // set shows no fields.
        if (!wasOpen) {
            m_fields.clear();
            m_fieldIndex.clear();
            m_exactIndex.clear();
        }
        return false;
    }

    const QVariant key = wasOpen && m_pos >= 0 ? m_rows[size_t(m_pos)] : QVariant();
    const int oldPos = wasOpen ? m_pos : -1;
    if (m_beforeOpen)
        m_beforeOpen(*this);
    ++m_generation;
    resetStore();
    m_rows.clear();
    for (const QVariantList& values : rows) {
        auto row = std::make_shared<RowData>();
        row->values.resize(m_fields.size());
        // Values missing at the end of a short row stay null, and surplus ones are ignored.
        for (size_t i = 0; i < where.size() && i < size_t(values.size()); ++i)
            row->values[size_t(where[i])] = values[qsizetype(i)];
        row->key = keyOf(*row);
        computeDerived(*row);
        m_rows.push_back(row->key);
        m_inOrder.push_back(std::move(row));
    }
    // The ordered block spares building a key string per row. It is used only if all rows fit into
    // the cache, since spilling must be able to move every one of them there.
    if (int(m_inOrder.size()) <= kCacheRows) {
        m_haveInOrder = true;
    } else {
        // Of a longer list only the first rows are kept; the others are fetched by key when they
        // are needed.
        for (size_t i = 0; i < size_t(kCacheRows); ++i)
            cacheRow(m_inOrder[i]);
        m_inOrder.clear();
    }
    if (wasOpen)
        readAgainAt(key, oldPos);
    else
        openedAtFirstRow();
    return true;
}

void Dataset::refreshCurrent()
{
    checkOpen();
    checkBrowseMode();
    // The row is about to be replaced in the keyed stores, and the ordered block would hide the
    // new version.
    spillInOrder();
    if (m_pos < 0 || !lazy())
        return;
    const QVariant key = m_rows[size_t(m_pos)];
    const auto rows = fetchByKeys({key});
    // If the query no longer returns the row, the copy held so far stays.
    if (rows.empty())
        return;
    const QString ks = keyString(key);
    // A pinned row is replaced in place: pinned rows are looked up first, so a new version in the
    // cache would not be seen.
    if (m_pinned.contains(ks))
        m_pinned.insert(ks, rows.front());
    else
        cacheRow(rows.front());
    invalidateMemo();
    notifyRowChanged(m_pos);
    scrolled();
}

// Computes the derived fields anew for the rows in memory, for use when the data behind a lookup
// or calculation has changed. Rows not in memory get fresh values when they are fetched.
void Dataset::recalculate()
{
    if (!isOpen())
        return;
    // After this the rows are reached through the pinned and cached stores alone, so the two loops
    // cover them all.
    spillInOrder();
    for (auto& row : m_pinned)
        computeDerived(*row);
    for (auto& entry : m_cache)
        computeDerived(*entry.row);
    if (m_buffer)
        computeDerived(*m_buffer);
    notifyReset();
}

// ---------------------------------------------------------------- fields

QString Dataset::fieldName(int index) const
{
    return index >= 0 && index < fieldCount() ? m_fields[size_t(index)].name : QString();
}

// Returns -1 for an unknown name. A spelling that differs only in case is found by the second
// lookup.
int Dataset::fieldIndex(const QString& name) const
{
    // Exact spelling first: no lower-casing on the common path.
    if (const auto it = m_exactIndex.constFind(name); it != m_exactIndex.cend())
        return *it;
    return m_fieldIndex.value(name.toLower(), -1);
}

// An index out of range answers Data, so check the index first if that matters.
FieldKind Dataset::fieldKind(int index) const
{
    return index >= 0 && index < fieldCount() ? m_fields[size_t(index)].kind : FieldKind::Data;
}

QMetaType Dataset::fieldType(int index) const
{
    return index >= 0 && index < fieldCount() ? m_fields[size_t(index)].type : QMetaType();
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const Field& f : m_fields)
        names << f.name;
    return names;
}

// ---------------------------------------------------------------- navigation

void Dataset::changePosition(int row, bool bof, bool eof)
{
    // The end flags are always set, but listeners hear of a move only when the position really
    // differs.
    const int old = m_pos;
    m_pos = row;
    m_bof = bof;
    m_eof = eof;
    if (old != row)
        scrolled();
}

void Dataset::first()
{
    checkOpen();
    checkBrowseMode();
    changePosition(m_rows.empty() ? -1 : 0, true, m_rows.empty());
}

void Dataset::last()
{
    checkOpen();
    checkBrowseMode();
    // In an empty set the size minus 1 gives -1, which is just the position meaning no row.
    changePosition(int(m_rows.size()) - 1, m_rows.empty(), true);
}

void Dataset::next()
{
    checkOpen();
    checkBrowseMode();
    // On the last row the position stays and only the end flag is set. A loop that runs until the
    // end flag therefore visits the last row once and then stops.
    if (m_pos + 1 < int(m_rows.size()))
        changePosition(m_pos + 1, false, false);
    else
        m_eof = true;
}

void Dataset::prior()
{
    checkOpen();
    checkBrowseMode();
    // Mirror of next(): on the first row only the beginning flag is set.
    if (m_pos > 0)
        changePosition(m_pos - 1, false, false);
    else
        m_bof = true;
}

// Makes a row current and returns false if there is none at that position. A pending edit is
// posted or dropped first, which can shift the rows, so the target is corrected.
bool Dataset::moveTo(int row)
{
    checkOpen();
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    // During an edit this shortcut does not apply: moving to the row itself then still ends the
    // edit.
    if (row == m_pos && !isEditing())
        return true;
    const int insertedAt = m_state == DatasetState::Insert ? m_pos : -1;
    const size_t countBefore = m_rows.size();
    checkBrowseMode();
    // A dropped empty insert takes its row away: the rows below move up one.
    if (insertedAt >= 0 && m_rows.size() < countBefore) {
        if (row == insertedAt)
            return true;
        // If an untouched insert at position 3 is dropped, the row asked for as 5 is now at 4. If
        // the inserted row itself was asked for, the position that cancel() chose stands.
        if (row > insertedAt)
            --row;
    }
    // Checked again, because ending the edit may have shortened the list.
    if (row >= int(m_rows.size()))
        return false;
    changePosition(row, false, false);
    return true;
}

// ---------------------------------------------------------------- current row

QVariant Dataset::value(const QString& field) const
{
    checkOpen();
    const int i = fieldIndex(field);
    if (i < 0)
        throw TomarelError(msg(kMsgNoField).arg(field));
    return value(i);
}

QVariant Dataset::value(int index) const { return current().value(index); }

RowRef Dataset::current() const { return rowAt(m_pos); }

RowRef Dataset::rowAt(int row) const
{
    // While a row is edited, readers see the buffer with its unsaved values; the stored row keeps
    // the old ones.
    if (isEditing() && row == m_pos && m_buffer)
        return RowRef(this, m_buffer);
    return RowRef(this, storedRow(row));
}

void Dataset::setState(DatasetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void Dataset::checkOpen() const
{
    if (!isOpen())
        throw TomarelError(msg(kMsgClosed));
}

void Dataset::checkEditing() const
{
    if (!isEditing())
        throw TomarelError(msg(kMsgNotEditing));
}

void Dataset::checkWritable() const
{
    if (isReadOnly())
        throw TomarelError(msg(kMsgReadOnly));
}

void Dataset::checkBrowseMode()
{
    if (!isEditing())
        return;
    // If posting throws, the exception leaves the caller's action undone, so a row the database
    // refuses stays current and in edit.
    if (m_modified)
        post();
    else
        cancel();
}

void Dataset::edit()
{
    checkOpen();
    if (isEditing())
        return;
    checkWritable();
    // Editing an empty set starts a new row, since there is no row to change.
    if (m_rows.empty()) {
        insert();
        return;
    }
    m_original = storedRow(m_pos);
    if (!m_original)
        throw TomarelError(msg(kMsgRowGone));
    // The buffer is a copy, so cancelling only has to throw it away; the stored row is not touched
    // by typing.
    m_buffer = std::make_shared<RowData>(*m_original);
    // One flag per field, so that writeRow() sends only the columns that were really set.
    m_changed.assign(m_fields.size(), false);
    m_modified = false;
    setState(DatasetState::Edit);
}

void Dataset::insert()
{
    checkOpen();
    checkBrowseMode();
    checkWritable();
    // The new row goes in front of the current one, which moves down by one; in an empty set it
    // takes position 0.
    startInsert(m_pos < 0 ? 0 : m_pos);
}

void Dataset::append()
{
    checkOpen();
    checkBrowseMode();
    checkWritable();
    startInsert(int(m_rows.size()));
}

void Dataset::startInsert(int row)
{
    // The insertion shifts all later positions, so the ordered block has to go first.
    spillInOrder();
    // A model must hear of a new row before the list grows and again afterwards, so the two
    // notifications enclose the change.
    notifyRowInserted(row, false);
    // Kept for cancel(), which returns to this row if the insert is dropped.
    m_posBeforeInsert = m_pos;
    m_original.reset();
    m_buffer = std::make_shared<RowData>();
    m_buffer->values.resize(m_fields.size());
    m_changed.assign(m_fields.size(), false);
    // A null key holds the place until post() puts in the real one. Code that walks the list skips
    // this row or takes it from the buffer.
    m_rows.insert(m_rows.begin() + row, QVariant());
    invalidateMemo();
    m_pos = row;
    m_bof = m_eof = false;
    setState(DatasetState::Insert);
    computeDerived(*m_buffer);
    notifyRowInserted(row, true);
    // The state is already Insert, so the callback can fill in defaults through setValue().
    if (m_newRecord)
        m_newRecord(*this);
    // Defaults of a new row do not count as a change: leaving it untouched drops it.
    m_modified = false;
    scrolled();
}

void Dataset::setValue(const QString& field, const QVariant& value)
{
    checkOpen();
    checkEditing();
    const int i = fieldIndex(field);
    if (i < 0)
        throw TomarelError(msg(kMsgNoField).arg(field));
    // Only columns of the query can be set; calculated and lookup values follow from them.
    if (m_fields[size_t(i)].kind != FieldKind::Data)
        throw TomarelError(msg(kMsgDerivedField).arg(m_fields[size_t(i)].name));
    m_buffer->values[size_t(i)] = value;
    m_changed[size_t(i)] = true;
    m_modified = true;
    // Derived fields are computed again at once, so fields that depend on this one show the new
    // value before the row is posted.
    computeDerived(*m_buffer);
    notifyRowChanged(m_pos);
    // With controls disabled the callback is put off: enableControls() then makes one call for all
    // the changes together.
    if (controlsDisabled())
        m_heldData = true;
    else if (m_dataChange)
        m_dataChange(*this, m_fields[size_t(i)].name);
}

void Dataset::writeRow()
{
    QStringList cols;
    QVariantList vals;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // Fields that were not touched, or that have no column in the update table, are not sent.
        // Untouched columns thus keep what others may have written meanwhile.
        if (!m_changed[i] || m_fields[i].tableColumn.isEmpty())
            continue;
        cols << QuoteIdentifier(m_fields[i].tableColumn);
        vals << m_buffer->values[i];
    }
    QSqlQuery q(m_db);
    if (m_state == DatasetState::Edit) {
        // Nothing writable was changed, so there is no statement to run, and this is no error.
        if (cols.isEmpty())
            return;
        QStringList sets, where;
        for (const QString& c : std::as_const(cols))
            sets << c + QLatin1String(" = ?");
        // The row is found by the key it was listed under.
        const QVariant key = m_rows[size_t(m_pos)];
        const QVariantList parts = m_keyIndexes.size() == 1 ? QVariantList{key} : key.toList();
        for (size_t j = 0; j < m_keyIndexes.size(); ++j) {
            const Field& f = m_fields[size_t(m_keyIndexes[j])];
            where << QuoteIdentifier(f.tableColumn.isEmpty() ? f.name : f.tableColumn) + QLatin1String(" = ?");
            // The key values are added after the new ones, in the order of the question marks:
            // UPDATE t SET a = ? WHERE id = ? binds the new a and then the old id.
            vals << parts.value(int(j));
        }
        const QString sql = QLatin1String("UPDATE ") + QuoteIdentifier(m_table) + QLatin1String(" SET ") +
                            sets.join(QLatin1String(", ")) + QLatin1String(" WHERE ") +
                            where.join(QLatin1String(" AND "));
        // Updates repeat the same few shapes, so the prepared statement comes from the cache and
        // is finished after use.
        const std::shared_ptr<QSqlQuery> statement = cachedStatement(sql);
        QSqlQuery& update = *statement;
        for (int i = 0; i < vals.size(); ++i)
            update.bindValue(i, vals[i]);
        execOrThrow(update);
        // Read before finish(), while the statement still has its result.
        const int affected = update.numRowsAffected();
        update.finish();
        // No row under the old key means that it was deleted or its key changed elsewhere. The
        // exception leaves the edit open, so the typed values are not lost.
        if (affected == 0)
            throw TomarelError(msg(kMsgRowGone));
        return;
    }
    QString sql = QLatin1String("INSERT INTO ") + QuoteIdentifier(m_table);
    if (cols.isEmpty()) {
        // A new row in which nothing was set still needs a valid statement, and a column list
        // cannot be empty.
        sql += QLatin1String(" DEFAULT VALUES");
    } else {
        QStringList holders;
        for (int i = 0; i < cols.size(); ++i)
            holders << QStringLiteral("?");
        sql += QLatin1String(" (") + cols.join(QLatin1String(", ")) + QLatin1String(") VALUES (") +
               holders.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    if (!q.prepare(sql))
        throw TomarelError(msg(kMsgDbError).arg(q.lastError().text()));
    for (int i = 0; i < vals.size(); ++i)
        q.bindValue(i, vals[i]);
    execOrThrow(q);
    // An auto-number (or rowid) key left empty takes the value the database gave.
    if (m_keyIndexes.size() == 1 && m_buffer->values[size_t(m_keyIndexes.front())].isNull())
        m_buffer->values[size_t(m_keyIndexes.front())] = q.lastInsertId();
}

// Writes the buffer, reads the row back and returns to browsing; false means that nothing was
// posted. If the write fails, the exception leaves the set in edit with its buffer, and the user
// can correct and post again.
bool Dataset::post()
{
    checkOpen();
    if (!isEditing())
        return false;
    if (m_beforePost) {
        m_beforePost(*this);
        // The callback may have ended the edit itself, by cancelling or posting; then nothing is
        // left to do.
        if (!isEditing())
            return false;
    }
    checkWritable();
    spillInOrder();
    writeRow();

    const QVariant oldKey = m_rows[size_t(m_pos)];
    const QVariant newKey = keyOf(*m_buffer);
    std::shared_ptr<RowData> stored;
    // Read back through the query, because defaults, triggers and joined columns can make the
    // stored row differ from the buffer.
    const auto reread = fetchByKeys({newKey});
    if (!reread.empty()) {
        stored = reread.front();
    } else {
        // The row no longer matches the query text; it stays listed as posted.
        stored = std::make_shared<RowData>(*m_buffer);
        stored->key = newKey;
        computeDerived(*stored);
    }
    // A changed key would otherwise leave the old version of the row behind. An insert has only
    // its null placeholder there and nothing to forget.
    if (m_state == DatasetState::Edit)
        forget(oldKey);
    forget(newKey);
    // Pinned so that the row cannot be evicted: if the query no longer returns it, it could not be
    // fetched again while it is still listed.
    m_pinned.insert(keyString(newKey), stored);
    m_rows[size_t(m_pos)] = newKey;
    m_buffer.reset();
    m_original.reset();
    m_modified = false;
    invalidateMemo();
    // Browsing is restored before the callback and the notifications, so they can start a new edit
    // or move on.
    setState(DatasetState::Browse);
    if (m_afterPost)
        m_afterPost(*this);
    notifyRowChanged(m_pos);
    scrolled();
    return true;
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    // An insert takes its row out of the list again, while a cancelled edit only gives up its
    // buffer.
    if (m_state == DatasetState::Insert) {
        spillInOrder();
        const int row = m_pos;
        notifyRowRemoved(row, false);
        m_rows.erase(m_rows.begin() + row);
        m_buffer.reset();
        m_modified = false;
        invalidateMemo();
        // After the row is removed the old position fits again: appending at 5 while row 2 was
        // current returns to 2. The clamp covers a position that no longer exists.
        m_pos = m_rows.empty() ? -1 : std::clamp(m_posBeforeInsert, 0, int(m_rows.size()) - 1);
        m_bof = m_eof = m_rows.empty();
        setState(DatasetState::Browse);
        notifyRowRemoved(row, true);
        scrolled();
        return;
    }
    const bool wasModified = m_modified;
    m_buffer.reset();
    m_original.reset();
    m_modified = false;
    invalidateMemo();
    setState(DatasetState::Browse);
    // An edit without changes ends quietly, as what listeners show is still right.
    if (wasModified) {
        notifyRowChanged(m_pos);
        scrolled();
    }
}

void Dataset::deleteRecord()
{
    checkOpen();
    // A row being inserted is not in the database yet, so dropping it is all that deleting means.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    // Unsaved changes to a row about to be deleted are thrown away instead of being posted first.
    cancel();
    if (m_rows.empty())
        throw TomarelError(msg(kMsgEmpty));
    checkWritable();
    spillInOrder();
    // Runs before the statement; an exception from the callback prevents the deletion.
    if (m_beforeDelete)
        m_beforeDelete(*this);
    // Read after the callback, and in the shape keyOf() gives: a bare value for one key field, a
    // list for several.
    const QVariant key = m_rows[size_t(m_pos)];
    const QVariantList parts = m_keyIndexes.size() == 1 ? QVariantList{key} : key.toList();
    QStringList where;
    QVariantList vals;
    for (size_t j = 0; j < m_keyIndexes.size(); ++j) {
        const Field& f = m_fields[size_t(m_keyIndexes[j])];
        where << QuoteIdentifier(f.tableColumn.isEmpty() ? f.name : f.tableColumn) + QLatin1String(" = ?");
        vals << parts.value(int(j));
    }
    QSqlQuery q(m_db);
    const QString sql = QLatin1String("DELETE FROM ") + QuoteIdentifier(m_table) + QLatin1String(" WHERE ") +
                        where.join(QLatin1String(" AND "));
    if (!q.prepare(sql))
        throw TomarelError(msg(kMsgDbError).arg(q.lastError().text()));
    for (int i = 0; i < vals.size(); ++i)
        q.bindValue(i, vals[i]);
    // The list changes only after the database has accepted the deletion, so a refused one leaves
    // the row where it was.
    execOrThrow(q);

    const int removed = m_pos;
    notifyRowRemoved(removed, false);
    forget(key);
    m_rows.erase(m_rows.begin() + removed);
    invalidateMemo();
    notifyRowRemoved(removed, true);
    if (m_rows.empty()) {
        m_pos = -1;
        m_bof = m_eof = true;
    } else if (removed >= int(m_rows.size())) {
        // Deleting the last row leaves the set past its end, so a walk that
        // deletes as it goes stops instead of revisiting the row before.
        m_pos = int(m_rows.size()) - 1;
        m_bof = false;
        m_eof = true;
    } else {
        // The following row has moved up into this position and is now current: deleting B from A,
        // B, C leaves C at position 1.
        m_bof = m_eof = false;
    }
    scrolled();
}

// ---------------------------------------------------------------- search

bool Dataset::rowMatches(const RowRef& row, const std::vector<int>& fields, const QVariantList& values,
                         LocateOptions options) const
{
    // Either option switches the whole comparison to text, numbers included. Without them
    // valuesEqual() decides.
    const bool textual = options.testFlag(LocateOption::CaseInsensitive) || options.testFlag(LocateOption::PartialKey);
    const Qt::CaseSensitivity cs =
        options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t i = 0; i < fields.size(); ++i) {
        const QVariant v = row.value(fields[i]);
        const QVariant& wanted = values[int(i)];
        // Null matches only null, with any options, so a partial search for an empty text does not
        // find null fields.
        if (wanted.isNull() || v.isNull()) {
            if (wanted.isNull() != v.isNull())
                return false;
            continue;
        }
        if (!textual) {
            if (!valuesEqual(v, wanted))
                return false;
            continue;
        }
        const QString text = v.toString();
        const QString w = wanted.toString();
        const bool ok = options.testFlag(LocateOption::PartialKey) ? text.startsWith(w, cs)
                                                                   : text.compare(w, cs) == 0;
        if (!ok)
            return false;
    }
    return true;
}

bool Dataset::locate(const QString& field, const QVariant& value, LocateOptions options)
{
    return locate(QStringList{field}, QVariantList{value}, options);
}

// Makes the first row that matches all the values current and returns true; otherwise the position
// stays. The cheapest way comes first: the key vector, then one pass in the database for long
// lists, then row by row.
bool Dataset::locate(const QStringList& fields, const QVariantList& values, LocateOptions options)
{
    checkOpen();
    if (fields.size() != values.size() || fields.isEmpty())
        throw TomarelError(msg(kMsgLocateArgs));
    std::vector<int> indexes;
    for (const QString& f : fields) {
        const int i = fieldIndex(f);
        if (i < 0)
            throw TomarelError(msg(kMsgNoField).arg(f));
        indexes.push_back(i);
    }
    checkBrowseMode();
    // By key alone the key vector answers without reading rows.
    if (lazy() && !options && indexes == m_keyIndexes) {
        const QVariant key = indexes.size() == 1 ? values.front() : QVariant(values);
        // The row behind the key is still compared, because a row deleted in the meantime is
        // listed but reads as empty.
        const int p = findKey(key);
        if (p >= 0 && rowMatches(rowAt(p), indexes, values, options))
            return moveTo(p);
        // A listed key that fails the comparison, or a whole number that is not listed, settles
        // the search. Other keys go on to the scan, whose comparison is looser: the text "5" does
        // equal the number 5 there.
        if (p >= 0 || isIntegral(key))
            return false;
    }
    // Derived fields do not exist in SQL, so a search on one of them has to go through the rows
    // themselves.
    const bool dataOnly = std::all_of(indexes.begin(), indexes.end(),
                                      [this](int i) { return m_fields[size_t(i)].kind == FieldKind::Data; });
    if (lazy() && dataOnly && int(m_rows.size()) > kPageRows) {
        const int p = locateByScan(indexes, values, options);
        return p >= 0 && moveTo(p);
    }
    for (int p = 0; p < int(m_rows.size()); ++p) {
        if (rowMatches(rowAt(p), indexes, values, options))
            return moveTo(p);
    }
    return false;
}

int Dataset::locateByScan(const std::vector<int>& indexes, const QVariantList& values, LocateOptions options) const
{
    // A long list is searched by reading only the keys and the searched
    // columns in one pass instead of every full row page by page; the
    // comparison is the same as for a row in memory.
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
    prepareAndBind(q, wrappedSql(cols.join(QLatin1Char(',')), {}), {});
    execOrThrow(q);
    // A single row is reused for all results. Only the key and the searched fields are filled, and
    // rowMatches() reads no others.
    RowData probe;
    probe.values.resize(m_fields.size());
    const RowRef ref(this, std::shared_ptr<const RowData>(std::shared_ptr<const RowData>(), &probe));
    // The pass only collects the keys that match. The first hit is then chosen in the order of the
    // list, which can differ from the order this query returns.
    QSet<QString> matching;
    while (q.next()) {
        for (size_t c = 0; c < read.size(); ++c)
            probe.values[size_t(read[c])] = q.value(int(c));
        if (rowMatches(ref, indexes, values, options))
            matching.insert(keyString(keyOf(probe)));
    }
    for (int p = 0; p < int(m_rows.size()); ++p) {
        if (m_state == DatasetState::Insert && p == m_pos)
            continue;
        // Going through the list also leaves out matching rows that are in the database but not
        // listed, for instance filtered ones.
        const QString ks = keyString(m_rows[size_t(p)]);
        // Rows posted here are judged by what we hold.
        if (const auto it = m_pinned.constFind(ks); it != m_pinned.cend()) {
            if (rowMatches(RowRef(this, *it), indexes, values, options))
                return p;
        } else if (matching.contains(ks)) {
            return p;
        }
    }
    return -1;
}

// The filter is applied while loading, so an open set is read again, and a pending edit is posted
// by that.
void Dataset::setFilter(FilterFunction filter)
{
    m_filter = std::move(filter);
    if (isOpen())
        requery();
}

// Unlike a row filter this one names its fields, so loadRows() can read just those columns beside
// the keys. The values reach the function in the order of the names.
void Dataset::setFieldFilter(const QStringList& fields, FieldFilterFunction filter)
{
    m_filterFields = fields;
    m_fieldFilter = std::move(filter);
    if (isOpen())
        requery();
}

// Serves the routes that build whole rows; the route that reads keys alone passes the values
// straight from the query.
bool Dataset::passesFieldFilter(const RowRef& row) const
{
    if (!m_fieldFilter)
        return true;
    QVariantList values;
    for (const QString& f : m_filterFields)
        values << row.value(f);
    return m_fieldFilter(values);
}

void Dataset::clearFilter()
{
    // Without a filter there is nothing to undo, which spares a needless reload.
    if (!m_filter && !m_fieldFilter)
        return;
    m_filter = nullptr;
    m_fieldFilter = nullptr;
    m_filterFields.clear();
    if (isOpen())
        requery();
}

Bookmark Dataset::bookmark() const
{
    // A row being inserted has no key yet, so it gets an empty bookmark.
    if (m_pos < 0 || (m_state == DatasetState::Insert))
        return {};
    // The key identifies the row; the position is only a hint that makes finding it faster.
    return Bookmark{m_rows[size_t(m_pos)], m_pos};
}

bool Dataset::bookmarkValid(const Bookmark& mark) const
{
    return isOpen() && mark.isValid() && findKey(mark.key, mark.row) >= 0;
}

bool Dataset::gotoBookmark(const Bookmark& mark)
{
    checkOpen();
    if (!mark.isValid())
        return false;
    checkBrowseMode();
    // Looked up after the edit has ended, because posting or dropping a row can change keys and
    // positions.
    const int p = findKey(mark.key, mark.row);
    return p >= 0 && moveTo(p);
}

// ---------------------------------------------------------------- notifications

void Dataset::disableControls() { ++m_disableCount; }

void Dataset::enableControls()
{
    // Calls nest, and only the one that matches the first disableControls() goes on. A surplus
    // call does nothing.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    const bool reset = m_heldReset, scroll = m_heldScroll, data = m_heldData;
    // The flags are cleared before anything is sent, so a listener that disables the controls
    // again starts with a clean record.
    m_heldReset = m_heldScroll = m_heldData = false;
    // However many changes were held back, listeners get one full reset for them.
    if (reset || scroll || data)
        Q_EMIT modelReset();
    if (scroll) {
        Q_EMIT currentRowChanged(m_pos);
        if (m_afterScroll)
            m_afterScroll(*this);
    } else if (data && m_dataChange) {
        // The empty name says that no single field can be named. After a held move this call is
        // left out, as the scroll callback covers it.
        m_dataChange(*this, QString());
    }
}

// Tells listeners about the current row. It is also called when the position is the same but the
// row behind it has changed.
void Dataset::scrolled()
{
    if (controlsDisabled()) {
        m_heldScroll = true;
        return;
    }
    Q_EMIT currentRowChanged(m_pos);
    if (m_afterScroll)
        m_afterScroll(*this);
}

void Dataset::notifyReset()
{
    if (controlsDisabled())
        m_heldReset = true;
    else
        Q_EMIT modelReset();
}

// While controls are disabled a change of one row is noted as a full reset, since positions may
// shift before listeners are told.
void Dataset::notifyRowChanged(int row)
{
    if (controlsDisabled())
        m_heldReset = true;
    else
        Q_EMIT rowChanged(row);
}

// Called once before the list changes and once after, with done telling which. A view's model
// needs both to keep its row count in step.
void Dataset::notifyRowInserted(int row, bool done)
{
    if (controlsDisabled())
        m_heldReset = true;
    else if (done)
        Q_EMIT rowInserted(row);
    else
        Q_EMIT rowAboutToBeInserted(row);
}

// Same pair for a removal: row is the position before the row leaves the list, in both calls.
void Dataset::notifyRowRemoved(int row, bool done)
{
    if (controlsDisabled())
        m_heldReset = true;
    else if (done)
        Q_EMIT rowRemoved(row);
    else
        Q_EMIT rowAboutToBeRemoved(row);
}

} // namespace tomarel::store
