// Moving a legacy catalogue into a new SQLite file: every table with its
// columns in order and every row, from an Access file (through MdbReader) or
// an SQLite file of the legacy layout. Tables the delivered schema knows get
// its column definitions, indexes and triggers (a wider legacy text column
// keeps its width); others get types mapped from Access. The file is built
// under a temporary name and renamed at the end; the upgrade runs after.

#include "store/legacy/mdb_migration.h"

#include "platform/user_file.h"

#include "store/legacy/mdb_reader.h"
#include "store/schema/schema.h"
#include "store/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <memory>

namespace tomarel::store {

namespace {

const QString kTargetExists = QStringLiteral("Файл уже существует: ");
const QString kNoSource = QStringLiteral("Файл не найден: ");
const QString kUnreadableSource = QStringLiteral("Не удается прочитать файл базы данных: ");
const QString kUnknownSource = QStringLiteral("Файл не является базой данных Microsoft Access: ");
const QString kNotACatalogue = QStringLiteral("Файл %1 не является базой данных каталога");
const QString kCannotCreate = QStringLiteral("Не удается создать файл базы данных: ");
const QString kTableFailed = QStringLiteral("Не удалось перенести таблицу %1: %2");
const QString kRenameFailed = QStringLiteral("Не удается записать файл ");
const QString kReportHead = QStringLiteral("Перенос базы данных %1 в %2");
const QString kReportTable = QStringLiteral("%1: строк %2, столбцов %3");
const QString kReportTotal = QStringLiteral("Перенесено таблиц: %1, строк: %2");
const QString kReportFailed = QStringLiteral("Перенос не выполнен: %1");
const QString kReportLacking = QStringLiteral("Нет таблиц каталога: ");

// The report and error pointers may be null when the caller does not want the text.
void setText(QString* out, const QString& text)
{
    if (out)
        *out = text;
}

// A column as the source describes it. When the delivered schema knows the column, its definition
// takes the place of `type`, and textSize can only widen it.
struct SourceColumn {
    QString name;
    QString type; // SQLite type for a table outside the catalogue
    bool autoNumber = false;
    // Tells AccessSource::copyRows how to convert the value; an SQLite source leaves it at Other
    // and passes values on unchanged.
    MdbType mdbType = MdbType::Other;
    // Also taken from a TEXT(n) type in an SQLite source; 0 means no width is known, and the
    // schema's then stands.
    int textSize = 0; // width of an Access text column
};

struct SourceTable {
    QString name;
    QList<SourceColumn> columns;
    QList<MdbIndex> indexes;
    // Used for the progress total alone. It may be an estimate, so the report counts the rows
    // really inserted.
    int rows = 0;
};

using RowSink = std::function<bool(const QVariantList&, QString*)>;

// What copyTables needs from a source. The table given to copyRows must be one that describe()
// filled, because the sink receives values in the order of its columns. A sink that returns false
// stops the copy and supplies the error text itself.
class Source {
public:
    virtual ~Source() = default;
    virtual QStringList tables() = 0;
    virtual bool describe(const QString& table, SourceTable* out, QString* error) = 0;
    virtual bool copyRows(const SourceTable& table, const RowSink& sink, QString* error) = 0;
};

class AccessSource final : public Source {
public:
    bool open(const QString& path, QString* error) { return m_reader.open(path, error); }
    QStringList tables() override { return m_reader.tables(); }
    bool describe(const QString& table, SourceTable* out, QString* error) override
    {
        out->name = table;
        const QList<MdbColumn> columns = m_reader.columns(table, error);
        // A table without columns counts as unreadable, since nothing could be created for it.
        if (columns.isEmpty())
            return false;
        for (const MdbColumn& c : columns)
            out->columns.append(
                {c.name, MdbReader::sqliteType(c), c.autoNumber, c.type, c.type == MdbType::Text ? c.size : 0});
        out->indexes = m_reader.indexes(table);
        // Opened here for the row count, but it also makes an unreadable table fail before the
        // target file is begun.
        auto cursor = m_reader.openTable(table, error);
        if (!cursor)
            return false;
        out->rows = cursor->rowCountHint();
        return true;
    }
    bool copyRows(const SourceTable& table, const RowSink& sink, QString* error) override
    {
        auto cursor = m_reader.openTable(table.name, error);
        if (!cursor)
            return false;
        QVariantList row;
        while (cursor->next()) {
            const QVariantList values = cursor->values();
            row.clear();
            // Values and columns are paired by position, so describe() must keep the reader's
            // column order.
            for (int i = 0; i < values.size(); ++i)
                row.append(MdbReader::sqliteValue(values[i], table.columns[i].mdbType));
            if (!sink(row, error))
                return false;
        }
        // next() returns false at the end and on a read error alike; without this check a table
        // cut short would pass as complete.
        if (!cursor->error().isEmpty()) {
            setText(error, cursor->error());
            return false;
        }
        return true;
    }

private:
    MdbReader m_reader;
};

// An SQLite file of the legacy layout (catalogues already moved once, and
// the legacy shapes the upgrade is tested on).
class SqliteSource final : public Source {
public:
    // The unique name keeps this connection apart from others in the process, including a second
    // migration.
    explicit SqliteSource() : m_name(QStringLiteral("tomarel-migrate-src-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}
    ~SqliteSource() override
    {
        // The temporary handle is gone by the end of this statement, so removeDatabase finds the
        // connection no longer in use.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool open(const QString& path, QString* error)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // Read-only, so the source is not altered and a missing file is not created.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery probe(db);
        // SQLite may open a file without looking at its content. Counting the schema's rows forces
        // a read, so a damaged file is refused here and not at the first table.
        if (!db.open() || !probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
            setText(error, kUnknownSource + path);
            return false;
        }
        return true;
    }
    QStringList tables() override
    {
        QStringList out;
        QSqlQuery q(db());
        // Leaves out SQLite's internal tables such as sqlite_sequence, which cannot be created by
        // hand. The underscore is escaped because LIKE takes a bare one for any character.
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                              "ESCAPE '\\' ORDER BY rowid"));
        while (q.next())
            out.append(q.value(0).toString());
        return out;
    }
    bool describe(const QString& table, SourceTable* out, QString* error) override
    {
        out->name = table;
        QSqlQuery sqlText(db());
        sqlText.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
        sqlText.addBindValue(table);
        const bool autoIncrement = sqlText.exec() && sqlText.next()
            && sqlText.value(0).toString().contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);

        QSqlQuery info(db());
        info.prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"));
        info.addBindValue(table);
        if (!info.exec()) {
            setText(error, ErrorText(info.lastError()));
            return false;
        }
        QMap<int, QString> pk;
        while (info.next()) {
            SourceColumn c;
            c.name = info.value(0).toString();
            c.type = info.value(1).toString();
            static const QRegularExpression width(QStringLiteral("^\\s*TEXT\\s*\\(\\s*(\\d+)\\s*\\)"),
                                                  QRegularExpression::CaseInsensitiveOption);
            // TEXT(50) gives 50; a plain TEXT does not match and leaves textSize at 0.
            if (const QRegularExpressionMatch m = width.match(c.type); m.hasMatch())
                c.textSize = m.captured(1).toInt();
            out->columns.append(c);
            if (info.value(2).toInt() > 0)
                pk.insert(info.value(2).toInt(), c.name);
        }
        if (!pk.isEmpty()) {
            // The key is recorded as an index of the kind the Access reader gives, so that
            // createTableSql can treat both sources alike.
            MdbIndex primary;
            primary.name = QStringLiteral("PrimaryKey");
            primary.columns = pk.values();
            primary.primary = primary.unique = true;
            out->indexes.append(primary);
            // An auto-number in SQLite is possible only for a key of one column, so a composite
            // key is not searched.
            if (autoIncrement && pk.size() == 1)
                for (SourceColumn& c : out->columns)
                    if (c.name == primary.columns.first())
                        c.autoNumber = true;
        }
        QSqlQuery list(db());
        list.prepare(QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?)"));
        list.addBindValue(table);
        if (list.exec()) {
            while (list.next()) {
                // Plain indexes are not carried over from the source; those of a delivered table
                // come from the schema. The primary key has been added above already.
                if (!list.value(1).toBool() || list.value(2).toString() == QLatin1String("pk"))
                    continue;
                MdbIndex index;
                index.name = list.value(0).toString();
                index.unique = true;
                QSqlQuery cols(db());
                // The order of columns within the index matters later, when createTableSql
                // compares column lists to find duplicates.
                cols.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
                cols.addBindValue(index.name);
                if (cols.exec())
                    while (cols.next())
                        index.columns.append(cols.value(0).toString());
                if (!index.columns.isEmpty())
                    out->indexes.append(index);
            }
        }
        // A failed count leaves 0 and is no error, since the number serves progress alone.
        QSqlQuery count(db());
        if (count.exec(QStringLiteral("SELECT count(*) FROM ") + QuoteIdentifier(table)) && count.next())
            out->rows = count.value(0).toInt();
        return true;
    }
    bool copyRows(const SourceTable& table, const RowSink& sink, QString* error) override
    {
        QSqlQuery q(db());
        // Lets Qt drop rows already read instead of caching the whole table in memory.
        q.setForwardOnly(true);
        // SELECT * returns the columns in table order, the same order describe() recorded.
        if (!q.exec(QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table.name))) {
            setText(error, ErrorText(q.lastError()));
            return false;
        }
        QVariantList row;
        while (q.next()) {
            row.clear();
            for (int i = 0; i < table.columns.size(); ++i)
                row.append(q.value(i));
            if (!sink(row, error))
                return false;
        }
        // The loop also ends when a read fails, so the error has to be looked at before reporting
        // success.
        if (q.lastError().isValid()) {
            setText(error, ErrorText(q.lastError()));
            return false;
        }
        return true;
    }

private:
    // Fetched by name on each use rather than kept as a member: a stored handle would still be
    // alive when the destructor removes the connection. The false stops Qt from opening it by
    // itself.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    QString m_name;
};

// Column definitions and table constraints of one delivered table.
struct DeliveredTable {
    // As the schema spells it; the new table gets this spelling even if the source's differs in
    // case.
    QString name;
    QHash<QString, QString> definitions; // lower-case column name -> type and checks
};

// Splits the body of a CREATE TABLE at the commas between its entries, ignoring commas inside
// brackets or quotes. For example, "A" TEXT(5), CHECK (x IN (1, 2)) gives two parts, because the
// last comma is met at depth 2.
QStringList splitTopLevel(const QString& body)
{
    QStringList parts;
    QString current;
    int depth = 0;
    QChar quote;
    for (const QChar c : body) {
        if (!quote.isNull()) {
            // A doubled quote closes the string and opens it again at once, so an escaped quote
            // needs no case of its own.
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts.append(current.trimmed());
            current.clear();
            // Skips the append below, so the separating comma ends up in neither part.
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        parts.append(current.trimmed());
    return parts;
}

// Finds the schema's table by name regardless of case and takes its CREATE statement apart by
// column. False means the schema has no such table, and it is then created from the source's own
// types.
bool deliveredTable(const QString& sourceName, DeliveredTable* out)
{
    for (const QString& name : DeliveredTableNames()) {
        if (name.compare(sourceName, Qt::CaseInsensitive) != 0)
            continue;
        const QString sql = DeliveredTableSql(name);
        // The first opening and the last closing bracket enclose the entries, since brackets of
        // types and checks lie between them.
        const int open = sql.indexOf(QLatin1Char('('));
        const int close = sql.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close <= open)
            return false;
        out->name = name;
        for (const QString& part : splitTopLevel(sql.mid(open + 1, close - open - 1))) {
            if (!part.startsWith(QLatin1Char('"')))
                continue; // table constraints come from the source's own keys
            const int end = part.indexOf(QLatin1Char('"'), 1);
            if (end < 0)
                continue;
            // An entry "PRODUCT_NO" INTEGER is stored as product_no with the definition INTEGER;
            // createTableSql lower-cases the source's column name to look it up.
            out->definitions.insert(part.mid(1, end - 1).toLower(), part.mid(end + 1).trimmed());
        }
        return true;
    }
    return false;
}

// Plain indexes and the currency triggers the schema gives a table.
QStringList deliveredExtras(const QString& table)
{
    QFile file(QStringLiteral(":/catalogue/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // A statement is picked by this text, with the table name quoted as QuoteIdentifier writes it.
    // Unique indexes are not gathered here: uniqueness comes from the source's keys.
    const QString on = QStringLiteral(" ON ") + QuoteIdentifier(table);
    for (const QString& statement : SplitSqlScript(QString::fromUtf8(file.readAll()))) {
        const QString s = statement.trimmed();
        if ((s.startsWith(QStringLiteral("CREATE INDEX"), Qt::CaseInsensitive)
             || s.startsWith(QStringLiteral("CREATE TRIGGER"), Qt::CaseInsensitive))
            && s.contains(on))
            out.append(s);
    }
    return out;
}

// A legacy column wider than the schema's keeps its width, so that no value
// the old program stored is refused on the way over.
QString widenedText(const QString& definition, int width)
{
    static const QRegularExpression text(QStringLiteral("^TEXT\\((\\d+)\\)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = text.match(definition);
    // A width of 0, or one no larger than the schema's, leaves the definition as it is; a column
    // is not narrowed.
    if (!m.hasMatch() || width <= m.captured(1).toInt())
        return definition;
    const QString old = m.captured(1);
    QString wider = definition;
    // The type and the length check must change together, or the check would still refuse the
    // longer value. With width 50, TEXT(20) CHECK (length(X) <= 20) becomes TEXT(50) CHECK
    // (length(X) <= 50).
    wider.replace(QStringLiteral("TEXT(") + old + QLatin1Char(')'), QStringLiteral("TEXT(%1)").arg(width));
    wider.replace(QStringLiteral("<= ") + old + QLatin1Char(')'), QStringLiteral("<= %1)").arg(width));
    return wider;
}

// Builds the CREATE TABLE from the source's columns and keys, with column definitions from the
// schema where it has them. Columns the schema lacks are kept with their own type, and schema
// columns the source lacks are not added.
QString createTableSql(const SourceTable& table, const QString& targetName, const DeliveredTable* delivered)
{
    const MdbIndex* primary = nullptr;
    for (const MdbIndex& index : table.indexes)
        if (index.primary)
            primary = &index;
    // SQLite's own auto-number needs the column to be the whole key.
    QString inlineKey;
    // Takes the first auto-number column, provided the table has no primary key or that column is
    // all of it. With a key of (A, B) an auto-number A becomes an ordinary column.
    for (const SourceColumn& c : table.columns)
        if (inlineKey.isEmpty() && c.autoNumber && (!primary || primary->columns == QStringList{c.name}))
            inlineKey = c.name;

    QStringList parts;
    for (const SourceColumn& c : table.columns) {
        QString definition;
        if (delivered)
            definition = delivered->definitions.value(c.name.toLower());
        // Overrides the schema's definition too. The next branch strips PRIMARY KEY from a column
        // that is not the inline key, because the key constraint below may name other columns and
        // a table can have only one.
        if (c.name == inlineKey)
            definition = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        else if (definition.contains(QStringLiteral("PRIMARY KEY"), Qt::CaseInsensitive))
            definition = QStringLiteral("INTEGER");
        // Reached with an empty definition when the table or the column is not in the schema. BLOB
        // for an unknown type makes SQLite store values unconverted.
        if (definition.isEmpty())
            definition = c.type.isEmpty() ? QStringLiteral("BLOB") : c.type;
        else
            definition = widenedText(definition, c.textSize);
        parts.append(QuoteIdentifier(c.name) + QLatin1Char(' ') + definition);
    }
    // Column lists that already have a constraint. The inline key is entered first, so the
    // source's primary index on the same column is not written again.
    QList<QStringList> seen;
    if (!inlineKey.isEmpty())
        seen.append(QStringList{inlineKey});
    for (const MdbIndex& index : table.indexes) {
        // Lists are compared in order, so (A, B) and (B, A) count as different keys.
        if ((!index.primary && !index.unique) || seen.contains(index.columns))
            continue;
        seen.append(index.columns);
        if (index.primary && inlineKey.isEmpty())
            parts.append(QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (") + QuoteIdentifiers(index.columns)
                         + QLatin1Char(')'));
        else
            parts.append(QStringLiteral("CONSTRAINT ") + QuoteIdentifier(index.name) + QStringLiteral(" UNIQUE (")
                         + QuoteIdentifiers(index.columns) + QLatin1Char(')'));
    }
    return QStringLiteral("CREATE TABLE ") + QuoteIdentifier(targetName) + QStringLiteral(" (\n    ")
        + parts.join(QStringLiteral(",\n    ")) + QStringLiteral("\n)");
}

// Unknown is a file that exists but cannot be opened; it takes the same way as Access, so that the
// reader words the error.
enum class SourceKind { Missing, NotAFile, Access, Sqlite, Unknown };

SourceKind sourceKind(const QString& path)
{
    QFile f(path);
    if (!QFileInfo::exists(path))
        return SourceKind::Missing;
    // Checked before opening, so that a folder or a device is reported and not read.
    if (!platform::IsRegularFile(path))
        return SourceKind::NotAFile;
    if (!f.open(QIODevice::ReadOnly))
        return SourceKind::Unknown;
    const QByteArray head = f.read(20);
    // The signature is 16 bytes with its closing zero. The explicit length keeps that zero, which
    // a plain C string would lose.
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return SourceKind::Sqlite;
    // Anything else goes to the Access reader, which names the problem.
    return SourceKind::Access;
}

// The catalogue's own tables that every catalogue has had since before the
// numbered modifications (the upgrade adds the others).
QStringList lackingCatalogueTables(const QStringList& tables)
{
    // Compares without regard to case, as deliveredTable does. The two tables passed over may be
    // absent from an old catalogue.
    QStringList lacking;
    for (const QString& name : DeliveredTableNames()) {
        if (name == QLatin1String("ATTR_VALUES_TEMP") || name == QLatin1String("BARCODES"))
            continue;
        if (!tables.contains(name, Qt::CaseInsensitive))
            lacking.append(name);
    }
    return lacking;
}

// Checks the target and the source, describes all tables, copies them into a temporary file in one
// transaction, then renames it. A failure on the way leaves no file under the target name, and the
// report still tells how far the copy came.
bool copyTables(const QString& mdbPath, const QString& dbPath, const MigrationProgress& progress, QString* report,
                QString* error, QStringList* libraryLines, bool catalogueOnly)
{
    QStringList lines{kReportHead.arg(QDir::toNativeSeparators(mdbPath), QDir::toNativeSeparators(dbPath))};
    // Before the source, so that the reader closes while its lines are still collected.
    std::unique_ptr<MdbLibraryOutput> libraryOutput;
    // Called on both ways out. The list is emptied for an SQLite source, which has no library
    // output, so no lines of an earlier run remain.
    auto giveLibraryLines = [&] {
        if (libraryLines)
            *libraryLines = libraryOutput ? libraryOutput->lines() : QStringList();
    };
    // The common way out on failure: completes the report, sets the error and returns false, so
    // that callers can return its result directly. It does not delete the temporary file;
    // removeTemp must come first once that exists.
    auto failed = [&](const QString& why) {
        lines.append(kReportFailed.arg(why));
        setText(report, lines.join(QLatin1Char('\n')));
        setText(error, why);
        giveLibraryLines();
        return false;
    };

    const QFileInfo target(dbPath);
    // exists() follows links and is false for one whose target is gone, so a link is asked about
    // separately.
    if (target.exists() || target.isSymLink())
        return failed(kTargetExists + QDir::toNativeSeparators(dbPath));

    std::unique_ptr<Source> source;
    QString why;
    switch (sourceKind(mdbPath)) {
    case SourceKind::Missing: return failed(kNoSource + QDir::toNativeSeparators(mdbPath));
    case SourceKind::NotAFile: return failed(kUnreadableSource + QDir::toNativeSeparators(mdbPath));
    case SourceKind::Sqlite: {
        auto s = std::make_unique<SqliteSource>();
        if (!s->open(mdbPath, &why))
            return failed(why);
        source = std::move(s);
        break;
    }
    case SourceKind::Access:
    case SourceKind::Unknown: {
        // Must be in place before open(), or messages from opening the file would be missed.
        libraryOutput = std::make_unique<MdbLibraryOutput>();
        auto s = std::make_unique<AccessSource>();
        if (!s->open(mdbPath, &why))
            return failed(why);
        source = std::move(s);
        break;
    }
    }

    const QStringList names = source->tables();
    if (catalogueOnly) {
        if (const QStringList lacking = lackingCatalogueTables(names); !lacking.isEmpty()) {
            // The missing names go into the report, while the error says just that the file is not
            // a catalogue.
            lines.append(kReportLacking + lacking.join(QStringLiteral(", ")));
            return failed(kNotACatalogue.arg(QDir::toNativeSeparators(mdbPath)));
        }
    }
    // All tables are described before the target is created: the progress total is then known, and
    // a table that cannot be described ends the run with nothing to clean up.
    QList<SourceTable> tables;
    int total = 0;
    for (const QString& name : names) {
        SourceTable t;
        if (!source->describe(name, &t, &why))
            return failed(kTableFailed.arg(name, why));
        total += t.rows;
        tables.append(t);
    }

    // Built beside the target so that the final rename stays on one file
    // system; the name is unique, so a leftover never gets in the way.
    // SQLite creates the file, with the permissions any new file gets.
    if (!target.absoluteDir().exists())
        return failed(kCannotCreate + QDir::toNativeSeparators(dbPath));
    // For catalogue.db this gives a name such as catalogue.db.1a2b3c4d5e6f.part in the same
    // folder.
    const QString temp = target.absoluteDir().filePath(
        target.fileName() + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128).left(12)
        + QStringLiteral(".part"));
    auto removeTemp = [&] {
        QFile::remove(temp);
        // SQLite's rollback journal lies beside the database and may remain if the copy breaks
        // off.
        QFile::remove(temp + QStringLiteral("-journal"));
    };

    const QString connection = QStringLiteral("tomarel-migrate-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    int done = 0;
    int copiedRows = 0;
    // From here on a non-empty `why` means failure, so text left by the earlier steps must not
    // survive.
    why.clear();
    {
        // The handle and its queries live in this block so that they are destroyed before
        // removeDatabase below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(temp);
        if (!db.open()) {
            why = kCannotCreate + QDir::toNativeSeparators(dbPath) + QStringLiteral(": ") + ErrorText(db.lastError());
        } else {
            QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
            // One transaction for the whole copy: a commit per row would be far slower, and a
            // failure in a late table undoes the earlier ones.
            db.transaction();
            if (progress)
                progress(0, total);
            for (const SourceTable& t : tables) {
                DeliveredTable delivered;
                const bool ours = deliveredTable(t.name, &delivered);
                const QString name = ours ? delivered.name : t.name;
                QSqlQuery create(db);
                if (!create.exec(createTableSql(t, name, ours ? &delivered : nullptr))) {
                    why = kTableFailed.arg(t.name, ErrorText(create.lastError()));
                    break;
                }
                QStringList columns, marks;
                for (const SourceColumn& c : t.columns) {
                    // The insert names the source's columns, so its values need not follow the
                    // schema's column order.
                    columns.append(c.name);
                    marks.append(QStringLiteral("?"));
                }
                QSqlQuery insert(db);
                if (!insert.prepare(QStringLiteral("INSERT INTO ") + QuoteIdentifier(name) + QStringLiteral(" (")
                                    + QuoteIdentifiers(columns) + QStringLiteral(") VALUES (")
                                    + marks.join(QStringLiteral(", ")) + QLatin1Char(')'))) {
                    why = kTableFailed.arg(t.name, ErrorText(insert.lastError()));
                    break;
                }
                int rows = 0;
                QString rowError;
                const bool ok = source->copyRows(
                    t,
                    [&](const QVariantList& row, QString* err) {
                        // Bound by position, which matches because the marks were made from the
                        // same column list that the source follows.
                        for (int i = 0; i < row.size(); ++i)
                            insert.bindValue(i, row[i]);
                        if (!insert.exec()) {
                            setText(err, ErrorText(insert.lastError()));
                            return false;
                        }
                        ++rows;
                        ++done;
                        // Reported after every 200th row. The total may be too low, so it is
                        // raised to the rows done: with a total of 150, row 200 is reported as 200
                        // of 200.
                        if (progress && done % 200 == 0)
                            progress(done, qMax(done, total));
                        return true;
                    },
                    &rowError);
                if (!ok) {
                    why = kTableFailed.arg(t.name, rowError);
                    break;
                }
                insert.finish();
                // Indexes and triggers of the schema, where the table already
                // has their columns; the upgrade brings older shapes on.
                if (ours) {
                    // Run after the rows are in, so the triggers do not fire for copied rows and
                    // the indexes are built in one go. A statement that fails is passed over and
                    // does not end the copy.
                    for (const QString& extra : deliveredExtras(name)) {
                        QSqlQuery e(db);
                        e.exec(extra);
                    }
                }
                copiedRows += rows;
                lines.append(kReportTable.arg(name).arg(rows).arg(t.columns.size()));
            }
            if (why.isEmpty() && !db.commit())
                why = kCannotCreate + QDir::toNativeSeparators(dbPath) + QStringLiteral(": ") + ErrorText(db.lastError());
            // Also reached when the commit itself failed, since `why` has been set by then.
            if (!why.isEmpty())
                db.rollback();
            // The file must be closed before the rename or removal below; Windows refuses both
            // while it is open.
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!why.isEmpty()) {
        removeTemp();
        return failed(why);
    }
    // rename() never replaces: a target that appeared meanwhile stays.
    if (!QFile::rename(temp, dbPath)) {
        removeTemp();
        return failed(kRenameFailed + QDir::toNativeSeparators(dbPath));
    }
    // The last rows rarely fall on a multiple of 200, so the final count is reported once more.
    if (progress)
        progress(done, qMax(done, total));
    lines.append(kReportTotal.arg(tables.size()).arg(copiedRows));
    setText(report, lines.join(QLatin1Char('\n')));
    setText(error, QString());
    giveLibraryLines();
    return true;
}

} // namespace

// Requires the catalogue's own tables and refuses a database without them before a file is
// created.
bool MigrateMdbCatalogue(const QString& mdbPath, const QString& dbPath, const MigrationProgress& progress,
                         QString* report, QString* error, QStringList* libraryLines)
{
    return copyTables(mdbPath, dbPath, progress, report, error, libraryLines, true);
}

// The same copy for a database that need not be a catalogue: no table is required, though those
// the schema knows still get its definitions.
bool CopyDatabaseTables(const QString& mdbPath, const QString& dbPath, const MigrationProgress& progress,
                        QString* report, QString* error, QStringList* libraryLines)
{
    return copyTables(mdbPath, dbPath, progress, report, error, libraryLines, false);
}

// True means a catalogue was migrated. False has two meanings, told apart by the error: empty when
// there was nothing to do, filled when the migration failed.
bool MigrateLegacyCatalogueIfPresent(const QString& workstationFolder, QString* report, QString* error,
                                     const MigrationProgress& progress, QStringList* libraryLines)
{
    if (libraryLines)
        libraryLines->clear();
    // Cleared at the start because the early returns below leave it as it is, and an old text
    // would look like a failure.
    setText(error, QString());
    const QDir dir(workstationFolder);
    const QString db = dir.filePath(kCatalogueFileName);
    // An existing catalogue ends the search, so a legacy file beside it is not migrated again on
    // the next start.
    if (QFileInfo::exists(db))
        return false;
    const QString mdb = dir.filePath(kLegacyCatalogueFileName);
    if (QFileInfo(mdb).isFile())
        return MigrateMdbCatalogue(mdb, db, progress, report, error, libraryLines);
    // The fallback place is used only when the folder has no catalogue.
    const QString fallbackDb = QDir::cleanPath(dir.filePath(kFallbackCatalogue));
    // The same rule as for the folder itself: a catalogue already at the fallback place is left
    // alone, even with a legacy file next to it.
    if (QFileInfo::exists(fallbackDb))
        return false;
    const QString fallbackMdb = QDir::cleanPath(dir.filePath(kLegacyFallbackCatalogue));
    if (QFileInfo(fallbackMdb).isFile())
        return MigrateMdbCatalogue(fallbackMdb, fallbackDb, progress, report, error, libraryLines);
    return false;
}

} // namespace tomarel::store
