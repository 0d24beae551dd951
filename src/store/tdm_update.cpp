// The reference update: copies the reference tables from upd.db (SQLite) or
// upd.mdb (Access) into the catalogue, each either replaced whole or merged
// by a key column, each table in one savepoint so a refused row leaves it as
// it was. Columns match by name ignoring case, as Access matches them.

#include "store/tdm_update.h"

#include "platform/error.h"
#include "store/legacy/mdb_reader.h"
#include "store/schema/schema.h"
#include "store/statement.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace tomarel::store {

using platform::TomarelError;

namespace {

// The texts ending in a space get a path or table name appended; those with %1 and %2 are filled
// through arg.
const QString kNoUpdateDatabase = QStringLiteral("Не найдена база данных обновления справочников в папке ");
const QString kCannotOpenUpdate = QStringLiteral("Не удается открыть базу данных обновления справочников: ");
const QString kNoCatalogue = QStringLiteral("Нет базы данных каталога для обновления справочников: ");
const QString kNoSourceTable = QStringLiteral("В базе данных обновления нет таблицы ");
const QString kNoTargetTable = QStringLiteral("В базе данных каталога нет таблицы ");
const QString kNoKeyColumn = QStringLiteral("В таблице %1 базы данных обновления нет столбца %2");
const QString kTooManyColumns =
    QStringLiteral("В таблице %1 базы данных обновления больше столбцов, чем в таблице каталога");
// Filled with the two-argument form of arg, which substitutes in one pass, so a percent sign
// inside the database's own message is left alone.
const QString kRowRefused = QStringLiteral("Строка таблицы %1 не записана: %2");

// One name serves SAVEPOINT, ROLLBACK TO and RELEASE, which have to agree for the undo to find its
// savepoint.
const QString kSavepoint = QStringLiteral("reference_copy");

// Callers may pass null when they don't want the text.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Column names compare as Access compares them: ignoring case.
int indexOfName(const QStringList& names, const QString& name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// One table's copy order. The key is empty for Replace, which looks nothing up, and an empty skip
// means that no column is left out.
struct Step {
    QString table;
    TDMUpdate::CopyMode mode;
    QString key;
    QString skip;
};

} // namespace

// Rows of one table of the update database, values in catalogue form.
class TDMUpdate::Source {
public:
    virtual ~Source() = default;
    // Filled by the constructors and in the same order as the values next() delivers, so one index
    // addresses both a name and its value.
    QStringList columns;
    // False at the end; `error` set when reading failed.
    virtual bool next(QVariantList* row, QString* error) = 0;
};

class TDMUpdate::SqliteSource final : public Source {
public:
    // Takes a query that has already been executed: the result's record supplies the column names
    // before the first row is fetched.
    explicit SqliteSource(QSqlQuery query) : m_query(std::move(query))
    {
        const QSqlRecord rec = m_query.record();
        for (int i = 0; i < rec.count(); ++i)
            columns.append(rec.fieldName(i));
    }
    bool next(QVariantList* row, QString* error) override
    {
        row->clear();
        // A false from the query means either the end or a failure; only a valid lastError tells
        // them apart. The row has been cleared by then, so no stale values remain.
        if (!m_query.next()) {
            if (m_query.lastError().isValid())
                setError(error, ErrorText(m_query.lastError()));
            return false;
        }
        for (int i = 0; i < columns.size(); ++i)
            row->append(m_query.value(i));
        return true;
    }

private:
    QSqlQuery m_query;
};

class TDMUpdate::MdbSource final : public Source {
public:
    explicit MdbSource(std::unique_ptr<MdbTable> table) : m_table(std::move(table))
    {
        for (const MdbColumn& c : m_table->columns())
            columns.append(c.name);
    }
    bool next(QVariantList* row, QString* error) override
    {
        row->clear();
        if (!m_table->next()) {
            if (!m_table->error().isEmpty())
                setError(error, m_table->error());
            return false;
        }
        const QVariantList values = m_table->values();
        // Each value is converted using the type of the column at the same index, so the copy loop
        // can bind it just as it binds a value from SQLite.
        for (int i = 0; i < values.size(); ++i)
            row->append(MdbReader::sqliteValue(values[i], m_table->columns()[i].type));
        return true;
    }

private:
    std::unique_ptr<MdbTable> m_table;
};

struct TDMUpdate::MdbHolder {
    MdbReader reader;
};

TDMUpdate::TDMUpdate() = default;

TDMUpdate::~TDMUpdate() { CloseUpdateDatabase(); }

// The first candidate that exists as a regular file wins, so when both are present the second is
// ignored. An empty result means neither was found.
QString TDMUpdate::FindUpdateDatabase(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : {kUpdateDatabaseFile, kLegacyUpdateDatabaseFile}) {
        const QFileInfo info(dir.filePath(name));
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return {};
}

void TDMUpdate::RunReferenceUpdate(TDM& dm)
{
    // The open database has to be the catalogue file in the workstation folder. Canonical paths
    // are compared so that links and relative parts don't matter. A missing file has an empty
    // canonical path, hence the separate existence test.
    const QFileInfo target(QDir(dm.workstationFolder()).filePath(kCatalogueFileName));
    const QFileInfo opened(dm.databaseFile());
    if (!dm.isOpen() || !target.exists() || opened.canonicalFilePath() != target.canonicalFilePath())
        throw TomarelError(kNoCatalogue + target.filePath());
    RunReferenceUpdate(dm.database(), dm.workstationFolder());
}

// Problems with the catalogue or the update file throw before any table is touched. A failure in a
// single table is collected in m_errors and the next table is still tried, so a normal return
// doesn't mean that every table was copied.
void TDMUpdate::RunReferenceUpdate(const QSqlDatabase& catalogue, const QString& folder)
{
    m_errors.clear();
    if (!catalogue.isOpen())
        throw TomarelError(kNoCatalogue + catalogue.databaseName());
    m_catalogue = catalogue;
    const QString path = FindUpdateDatabase(folder);
    if (path.isEmpty())
        throw TomarelError(kNoUpdateDatabase + QDir::toNativeSeparators(folder));
    OpenUpdateDatabase(path);

    // Order and modes are fixed: the dictionary first, so that the bindings
    // and value lists copied after it refer to known attributes.
    const Step steps[] = {
        {QStringLiteral("ATTRIBUTES"), CopyMode::Merge, QStringLiteral("ATTR_ID"), QStringLiteral("ATTR_ID")},
        {QStringLiteral("AVAILABILITY_STATUSES"), CopyMode::Replace, QString(), QStringLiteral("NO")},
        {QStringLiteral("ATTRIBUTES_REFERENCE"), CopyMode::Replace, QString(), QString()},
        {QStringLiteral("DESCR_ATTR_TYPE"), CopyMode::Replace, QString(), QString()},
    };
    for (const Step& step : steps) {
        QString error;
        if (!CopyReferenceTable(step.table, step.mode, step.key, step.skip, &error))
            m_errors.append(error);
    }
    // Each source was destroyed when its CopyReferenceTable call returned, so no query is still
    // using the connection being removed here.
    CloseUpdateDatabase();
}

// Closes whatever was open first, so at most one of m_mdb and m_updateConnection is set. Each is
// set only after its file has opened successfully; openSource relies on that to choose the reader.
void TDMUpdate::OpenUpdateDatabase(const QString& path)
{
    CloseUpdateDatabase();
    if (path.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive)) {
        auto holder = std::make_unique<MdbHolder>();
        QString error;
        if (!holder->reader.open(path, &error))
            throw TomarelError(kCannotOpenUpdate + path + QStringLiteral("\n") + error);
        m_mdb = std::move(holder);
        return;
    }
    if (!QFileInfo(path).isFile())
        throw TomarelError(kCannotOpenUpdate + path);
    // addDatabase replaces an existing connection of the same name, so a fresh UUID keeps this one
    // from displacing another.
    const QString name = QStringLiteral("tomarel-update-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only: the update file is delivered and never changed here.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // SQLite can open a file without reading it, so a file that isn't a database may show up
        // only at the first query. The probe forces that read. The enclosing block destroys both
        // db and probe before removeDatabase, which needs the connection to be unused.
        if (db.open()) {
            QSqlQuery probe(db);
            ok = probe.exec(QStringLiteral("select count(*) from sqlite_master"));
        }
    }
    if (!ok) {
        QSqlDatabase::removeDatabase(name);
        throw TomarelError(kCannotOpenUpdate + path);
    }
    m_updateConnection = name;
}

// May be called repeatedly or with nothing open, as the destructor and OpenUpdateDatabase both do.
void TDMUpdate::CloseUpdateDatabase()
{
    m_mdb.reset();
    if (!m_updateConnection.isEmpty()) {
        {
            // The false argument fetches the connection without opening it. The handle must go out
            // of scope before removeDatabase runs.
            QSqlDatabase db = QSqlDatabase::database(m_updateConnection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_updateConnection);
        m_updateConnection.clear();
    }
}

// Returns a source positioned before its first row, or null with the error set. The Access reader
// takes precedence when it is open. The source must be destroyed before CloseUpdateDatabase.
std::unique_ptr<TDMUpdate::Source> TDMUpdate::openSource(const QString& table, QString* error)
{
    if (m_mdb) {
        const QString name = m_mdb->reader.findTable(table);
        auto cursor = name.isEmpty() ? nullptr : m_mdb->reader.openTable(name, nullptr);
        if (!cursor) {
            setError(error, kNoSourceTable + table);
            return nullptr;
        }
        return std::make_unique<MdbSource>(std::move(cursor));
    }
    if (m_updateConnection.isEmpty()) {
        setError(error, kNoSourceTable + table);
        return nullptr;
    }
    QSqlQuery query(QSqlDatabase::database(m_updateConnection));
    // Has to be set before exec. Rows are read once from start to end, so the driver needn't cache
    // them.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select * from ") + QuoteIdentifier(table))) {
        setError(error, kNoSourceTable + table);
        return nullptr;
    }
    return std::make_unique<SqliteSource>(std::move(query));
}

// Returns false with the error set on failure. All checks on tables and columns come before the
// first write, so a mismatch there leaves the catalogue untouched.
bool TDMUpdate::CopyReferenceTable(const QString& table, CopyMode mode, const QString& keyColumn,
                                   const QString& skipColumn, QString* error)
{
    QString failure;
    std::unique_ptr<Source> source = openSource(table, &failure);
    if (!source) {
        setError(error, failure);
        return false;
    }
    // An empty record means that the catalogue has no such table. Otherwise its field order gives
    // the positions used in target.
    const QSqlRecord targetRecord = m_catalogue.record(table);
    if (targetRecord.isEmpty()) {
        setError(error, kNoTargetTable + table);
        return false;
    }
    QStringList target;
    for (int i = 0; i < targetRecord.count(); ++i)
        target.append(targetRecord.fieldName(i));

    const bool merge = mode == CopyMode::Merge;
    int sourceKey = -1;
    int targetKey = -1;
    if (merge) {
        sourceKey = indexOfName(source->columns, keyColumn);
        targetKey = indexOfName(target, keyColumn);
        if (sourceKey < 0 || targetKey < 0) {
            setError(error, kNoKeyColumn.arg(table, keyColumn));
            return false;
        }
    }

    // Positions copied: every source column but the one never copied.
    QList<int> copied;
    for (int i = 0; i < source->columns.size(); ++i) {
        // The skip test precedes the width test, so a skipped column doesn't count against the
        // limit. With three target columns and four source columns, the copy is accepted if the
        // fourth is the skipped one and refused otherwise.
        if (!skipColumn.isEmpty() && source->columns[i].compare(skipColumn, Qt::CaseInsensitive) == 0)
            continue;
        if (i >= target.size()) {
            setError(error, kTooManyColumns.arg(table));
            return false;
        }
        copied.append(i);
    }

    QSqlQuery sql(m_catalogue);
    if (!merge) {
        // Emptying and refilling succeed or fail together. A savepoint also
        // nests inside a transaction the caller may hold.
        if (!sql.exec(QStringLiteral("SAVEPOINT ") + kSavepoint)) {
            setError(error, kRowRefused.arg(table, ErrorText(sql.lastError())));
            return false;
        }
    }
    // ROLLBACK TO undoes the changes but leaves the savepoint on the stack, so RELEASE must follow
    // to remove it. The message is built by the caller beforehand, so the undo statements can't
    // overwrite the error it reports.
    auto fail = [&](const QString& text) {
        if (!merge) {
            QSqlQuery undo(m_catalogue);
            undo.exec(QStringLiteral("ROLLBACK TO ") + kSavepoint);
            undo.exec(QStringLiteral("RELEASE ") + kSavepoint);
        }
        setError(error, text);
        return false;
    };
    if (!merge && !sql.exec(QStringLiteral("DELETE FROM ") + QuoteIdentifier(table)))
        return fail(kRowRefused.arg(table, ErrorText(sql.lastError())));

    // Statements are the same for every row; prepare each once.
    QHash<QString, QSqlQuery> prepared;
    // The SQL text is the cache key. The returned pointer refers into the hash and may be
    // invalidated by the next insertion, so finish with one statement before asking for another.
    // Null means that prepare failed.
    auto statement = [&](const QString& text) -> QSqlQuery* {
        auto it = prepared.find(text);
        if (it == prepared.end()) {
            QSqlQuery q(m_catalogue);
            if (!q.prepare(text))
                return nullptr;
            it = prepared.insert(text, q);
        }
        return &it.value();
    };
    auto insertText = [&](const QList<int>& columns) -> QString {
        // An empty column list can't be written as an empty pair of brackets in SQLite, hence
        // DEFAULT VALUES. This arises in Replace when the source's only column is the skipped one.
        if (columns.isEmpty())
            return QStringLiteral("INSERT INTO ") + QuoteIdentifier(table) + QStringLiteral(" DEFAULT VALUES");
        QStringList names, marks;
        for (int c : columns) {
            names.append(QuoteIdentifier(target[c]));
            marks.append(QStringLiteral("?"));
        }
        return QStringLiteral("INSERT INTO ") + QuoteIdentifier(table) + QStringLiteral(" (") + names.join(QStringLiteral(", "))
            + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    };

    QVariantList row;
    QString readError;
    while (source->next(&row, &readError)) {
        QSqlQuery* q = nullptr;
        if (merge) {
            const QVariant key = row.value(sourceKey);
            qint64 rowid = -1;
            // In SQL, "= NULL" matches nothing, so a null key goes straight to the insert branch
            // with rowid still -1.
            if (!key.isNull()) {
                // The lookup runs anew for each source row, so a key repeated in the source
                // updates the row that its first occurrence inserted. If the catalogue holds
                // duplicates of the key, LIMIT 1 means that just one of them is updated.
                QSqlQuery* locate = statement(QStringLiteral("SELECT rowid FROM ") + QuoteIdentifier(table)
                                              + QStringLiteral(" WHERE ") + QuoteIdentifier(target[targetKey])
                                              + QStringLiteral(" = ? LIMIT 1"));
                if (!locate)
                    return fail(kRowRefused.arg(table, ErrorText(m_catalogue.lastError())));
                locate->bindValue(0, key);
                if (!locate->exec())
                    return fail(kRowRefused.arg(table, ErrorText(locate->lastError())));
                if (locate->next())
                    rowid = locate->value(0).toLongLong();
                // Ends the read before the write to the same table, and before the next
                // statement() call can invalidate the locate pointer.
                locate->finish();
            }
            if (rowid >= 0) {
                // With no columns to copy there is nothing to set, and an UPDATE with an empty SET
                // list isn't valid SQL.
                if (copied.isEmpty())
                    continue;
                QStringList sets;
                for (int c : copied)
                    sets.append(QuoteIdentifier(target[c]) + QStringLiteral(" = ?"));
                q = statement(QStringLiteral("UPDATE ") + QuoteIdentifier(table) + QStringLiteral(" SET ")
                              + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?"));
                if (!q)
                    return fail(kRowRefused.arg(table, ErrorText(m_catalogue.lastError())));
                // Bind positions follow the order of the SET list, and the rowid takes the last
                // one: with three copied columns the values go to 0, 1 and 2, and the rowid to 3.
                int n = 0;
                for (int c : copied)
                    q->bindValue(n++, row.value(c));
                q->bindValue(n, rowid);
            } else {
                // A new row gets its key from the source row, then the copy.
                QList<int> columns = copied;
                const bool keyCopied = columns.contains(targetKey);
                // With copied positions 1, 2, 3 and the key at 0, the list becomes 0, 1, 2, 3. The
                // key is then bound at 0 and the copied values at 1 to 3, so the bindings below
                // must keep this order.
                if (!keyCopied)
                    columns.prepend(targetKey);
                q = statement(insertText(columns));
                if (!q)
                    return fail(kRowRefused.arg(table, ErrorText(m_catalogue.lastError())));
                int n = 0;
                if (!keyCopied)
                    q->bindValue(n++, key);
                for (int c : copied)
                    q->bindValue(n++, row.value(c));
            }
        } else {
            // The skipped column isn't named in the INSERT, so SQLite fills it with its default,
            // or with a generated number if it is an INTEGER PRIMARY KEY.
            q = statement(insertText(copied));
            if (!q)
                return fail(kRowRefused.arg(table, ErrorText(m_catalogue.lastError())));
            int n = 0;
            for (int c : copied)
                q->bindValue(n++, row.value(c));
        }
        if (!q->exec())
            return fail(kRowRefused.arg(table, ErrorText(q->lastError())));
    }
    // The loop ends the same way at the last row and on a read failure. This test keeps a partly
    // read source from being accepted as a complete Replace.
    if (!readError.isEmpty())
        return fail(readError);
    // Destroys the cached statements before the savepoint is released, so none is still active at
    // that point.
    prepared.clear();
    // Until this succeeds the replacement isn't final. If the caller holds an outer transaction,
    // the changes still depend on its commit.
    if (!merge && !sql.exec(QStringLiteral("RELEASE ") + kSavepoint))
        return fail(kRowRefused.arg(table, ErrorText(sql.lastError())));
    return true;
}

} // namespace tomarel::store
