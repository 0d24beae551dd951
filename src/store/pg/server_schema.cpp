// The catalogue's layout on the server (see server_schema.h): the delivered
// tables in the server's types, the functions and triggers the shared
// statements rely on, the level row, and the start of a seat: the level read
// with what later layouts added, the upgrade run once under a lock when
// something is missing.

#include "store/pg/server_schema.h"

#include "platform/error.h"
#include "store/connection_lost.h"
#include "store/pg/pg_sql.h"
#include "store/pg/server_pictures.h"
#include "store/pg/server_connection.h"
#include "store/schema/schema.h"
#include "store/statement.h"
#include "store/tdm.h"
#include "values/texts.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace tomarel::store {

namespace {

// The price list reads its rows in product order, nulls first as SQLite
// orders; the key's own index orders nulls last, and without this one the
// server sorts every row at each open.
const char* const kProductOrderIndex = "PPUBLICATION_PRODUCT_NO_order";

QString productOrderIndexSql()
{
    return QStringLiteral("CREATE UNIQUE INDEX \"%1\" ON \"PPUBLICATION\" (\"PRODUCT_NO\" NULLS FIRST)")
        .arg(QLatin1String(kProductOrderIndex));
}

// What catalogues laid out earlier lack, each with the statement that lays
// it out: the upgrade adds what is missing.
struct Addition {
    QString relation;
    QString sql;
};

std::vector<Addition> laterAdditions()
{
    return { { QStringLiteral("MEDIA_BLOBS"), ServerPicturesTableSql() },
        { QString::fromLatin1(kProductOrderIndex), productOrderIndexSql() } };
}

// The level and how many additions are missing, in one statement.
QString catalogueStateSql()
{
    QStringList names;
    for (const Addition& a : laterAdditions())
        names << QStringLiteral("'%1'").arg(QuoteIdentifier(a.relation));
    return QStringLiteral("SELECT \"LEVEL\", (SELECT count(*) FROM unnest(ARRAY[%1]) AS r(name) "
                          "WHERE to_regclass(r.name) IS NULL) FROM \"SCHEMA_LEVEL\"")
        .arg(names.join(QStringLiteral(", ")));
}

// The SQLite functions of the shared statements, in the server's words.
const char* const kFunctions[] = {
    // Dates are ISO text as on SQLite; datetime() gives the moment in its
    // one form ("T" and fractions dropped), NULL for what is no date.
    "CREATE FUNCTION datetime(t text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$ "
    "BEGIN RETURN to_char(t::timestamp, 'YYYY-MM-DD HH24:MI:SS'); "
    "EXCEPTION WHEN others THEN RETURN NULL; END $$",
    "CREATE FUNCTION tomarel_round(v double precision, places integer) RETURNS double precision LANGUAGE sql "
    "IMMUTABLE AS $$ SELECT round(v::numeric, places)::double precision $$",
    "CREATE FUNCTION tomarel_round(v double precision) RETURNS double precision LANGUAGE sql IMMUTABLE "
    "AS $$ SELECT round(v::numeric)::double precision $$",
    "CREATE FUNCTION tomarel_concat(acc text, v anyelement) RETURNS text LANGUAGE sql IMMUTABLE AS $$ "
    "SELECT CASE WHEN v IS NULL THEN acc WHEN acc IS NULL THEN v::text ELSE acc || ',' || v::text END $$",
    "CREATE AGGREGATE group_concat(anyelement) (SFUNC = tomarel_concat, STYPE = text)",
    // Letter case ignored as the card compares identifiers, Cyrillic included.
    "CREATE COLLATION \"NOCASE\" (provider = icu, locale = 'und-u-ks-level2', deterministic = false)",
};

QString foldFunction()
{
    QString capitals;
    QString smalls;
    for (const auto& p : values::CyrillicLetterPairs()) {
        capitals += QChar(p.capital);
        smalls += QChar(p.small);
    }
    return QStringLiteral("CREATE FUNCTION tomarel_fold(t text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ "
                          "SELECT translate(lower(t), '%1', '%2') $$")
        .arg(capitals, smalls);
}

// The folded keys of articles, barcodes and ISBNs (schema/folded_keys.h),
// kept by one trigger.
QStringList foldedKeyStatements()
{
    return {
        foldFunction(),
        QStringLiteral("CREATE TABLE \"PUBLICATION_KEYS\" (\"PRODUCT_NO\" integer PRIMARY KEY, "
                       "\"ARTICLE_KEY\" text, \"BARCODE_KEY\" text, \"ISBN_KEY\" text)"),
        QStringLiteral("CREATE INDEX \"PUBLICATION_KEYS_ARTICLE_KEY\" ON \"PUBLICATION_KEYS\" (\"ARTICLE_KEY\")"),
        QStringLiteral("CREATE INDEX \"PUBLICATION_KEYS_BARCODE_KEY\" ON \"PUBLICATION_KEYS\" (\"BARCODE_KEY\")"),
        QStringLiteral("CREATE INDEX \"PUBLICATION_KEYS_ISBN_KEY\" ON \"PUBLICATION_KEYS\" (\"ISBN_KEY\")"),
        QStringLiteral(
            "CREATE FUNCTION tomarel_publication_keys() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF TG_OP <> 'INSERT' THEN DELETE FROM \"PUBLICATION_KEYS\" WHERE \"PRODUCT_NO\" = OLD.\"PRODUCT_NO\"; END IF; "
            "IF TG_OP <> 'DELETE' THEN INSERT INTO \"PUBLICATION_KEYS\" VALUES (NEW.\"PRODUCT_NO\", "
            "tomarel_fold(NEW.\"RecordReference\"), tomarel_fold(NEW.\"BARCODE\"), tomarel_fold(NEW.\"F010a\")); END IF; "
            "RETURN NULL; END $$"),
        QStringLiteral("CREATE TRIGGER \"PUBLICATION_KEYS_ins\" AFTER INSERT OR DELETE ON \"PPUBLICATION\" "
                       "FOR EACH ROW EXECUTE FUNCTION tomarel_publication_keys()"),
        QStringLiteral("CREATE TRIGGER \"PUBLICATION_KEYS_upd\" AFTER UPDATE OF \"PRODUCT_NO\", \"RecordReference\", "
                       "\"BARCODE\", \"F010a\" ON \"PPUBLICATION\" "
                       "FOR EACH ROW EXECUTE FUNCTION tomarel_publication_keys()"),
    };
}

// This connection's changes of what the reference cache keeps (and of the
// stored values) reported in a notice at once, to a session that asks for
// them (tomarel.track), which counts them (pg/pg_statement.h
// ServerChangeTracking).
QStringList changeReportStatements()
{
    QStringList out {
        QStringLiteral("CREATE FUNCTION tomarel_report_change() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "IF current_setting('tomarel.track', true) = 'on' THEN RAISE NOTICE 'tomarel:%-changed', TG_ARGV[0]; "
                       "END IF; RETURN NULL; END $$"),
        QStringLiteral("CREATE TRIGGER \"tomarel_values_ATTR_VALUES\" AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE "
                       "ON \"ATTR_VALUES\" FOR EACH STATEMENT EXECUTE FUNCTION tomarel_report_change('values')"),
    };
    for (const char* table : { "ATTRIBUTES", "ATTRIBUTES_REFERENCE", "DESCR_ATTR_TYPE", "DESCRIPTION_TYPES" })
        out << QStringLiteral("CREATE TRIGGER \"tomarel_reference_%1\" AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE "
                              "ON \"%1\" FOR EACH STATEMENT EXECUTE FUNCTION tomarel_report_change('reference')")
                   .arg(QLatin1String(table));
    return out;
}

QString serverType(const QString& sqliteType)
{
    const QString t = sqliteType.toUpper();
    if (t.startsWith(QLatin1String("TEXT(")))
        return QStringLiteral("varchar") + sqliteType.mid(4);
    if (t == QLatin1String("TEXT") || t == QLatin1String("DATETIME"))
        return QStringLiteral("text");
    if (t == QLatin1String("INTEGER"))
        return QStringLiteral("integer");
    if (t == QLatin1String("DOUBLE"))
        return QStringLiteral("double precision");
    if (t.startsWith(QLatin1String("NUMERIC")))
        return QStringLiteral("numeric") + sqliteType.mid(7);
    if (t == QLatin1String("BOOLEAN"))
        return QStringLiteral("smallint");
    if (t == QLatin1String("BLOB"))
        return QStringLiteral("bytea");
    return QStringLiteral("text");
}

// The column SQLite keeps as the table's rowid: a primary key of one column
// declared INTEGER.
QString integerKeyOf(const QString& createSql)
{
    static const QRegularExpression columnKey(QStringLiteral("\"([^\"]+)\" INTEGER PRIMARY KEY"));
    if (const auto m = columnKey.match(createSql); m.hasMatch())
        return m.captured(1);
    static const QRegularExpression tableKey(QStringLiteral("CONSTRAINT \\w+ PRIMARY KEY \\(\"([^\"]+)\"\\)"));
    const auto k = tableKey.match(createSql);
    if (!k.hasMatch())
        return {};
    const QRegularExpression declared(
        QStringLiteral("^\\s*\"%1\" INTEGER,?$").arg(QRegularExpression::escape(k.captured(1))),
        QRegularExpression::MultilineOption);
    return declared.match(createSql).hasMatch() ? k.captured(1) : QString();
}

} // namespace

QString ServerRowidSource(const QString& table)
{
    return integerKeyOf(DeliveredTableSql(table));
}

QString ServerTableSql(const QString& sql)
{
    static const QRegularExpression head(QStringLiteral("^CREATE TABLE \"([^\"]+)\" \\("));
    static const QRegularExpression column(QStringLiteral("^\\s*\"([^\"]+)\" ([A-Z]+(?:\\([0-9,]+\\))?)(.*?),?$"));
    static const QRegularExpression constraint(QStringLiteral("^\\s*CONSTRAINT (\\w+) (.*?),?$"));
    const QString table = head.match(sql).captured(1);
    QStringList parts;
    for (const QString& line : sql.split(QLatin1Char('\n')).mid(1)) {
        if (const auto m = constraint.match(line); m.hasMatch()) {
            // Constraint names are the schema's own on the server: the table's name goes first.
            parts << QStringLiteral("CONSTRAINT \"%1_%2\" %3").arg(table, m.captured(1), m.captured(2));
        } else if (const auto c = column.match(line); c.hasMatch()) {
            if (c.captured(3).contains(QLatin1String("PRIMARY KEY AUTOINCREMENT"))) {
                parts << QuoteIdentifier(c.captured(1)) + QStringLiteral(" serial PRIMARY KEY");
            } else {
                parts << QuoteIdentifier(c.captured(1)) + QLatin1Char(' ') + serverType(c.captured(2));
            }
        }
    }
    // SQLite's rowid, which the store orders and finds rows by.
    const QString rowidSource = integerKeyOf(sql);
    parts << (rowidSource.isEmpty() ? QStringLiteral("rowid bigserial UNIQUE")
                                    : QStringLiteral("rowid bigint GENERATED ALWAYS AS (%1) STORED")
                                          .arg(QuoteIdentifier(rowidSource)));
    return QStringLiteral("CREATE TABLE %1 (\n    %2\n)").arg(QuoteIdentifier(table), parts.join(QStringLiteral(",\n    ")));
}

QStringList ServerSchemaStatements()
{
    QStringList out;
    for (const char* f : kFunctions)
        out << QString::fromUtf8(f);
    for (const QString& table : DeliveredTableNames())
        out << ServerTableSql(DeliveredTableSql(table));
    // The indexes as the delivered script names them, bar those the folded keys replace.
    for (const QString& s : SplitSqlScript(DeliveredSchemaScript())) {
        if (!s.startsWith(QLatin1String("CREATE INDEX")))
            continue;
        if (s.contains(QLatin1String("\"PPUBLICATION_RecordReference\"")) || s.contains(QLatin1String("\"PPUBLICATION_BARCODE\""))
            || s.contains(QLatin1String("\"PPUBLICATION_F010a\"")))
            continue;
        out << s;
    }
    out << productOrderIndexSql();
    out << foldedKeyStatements();
    out << changeReportStatements();
    out << ServerPicturesTableSql();
    out << QStringLiteral("CREATE TABLE \"SCHEMA_LEVEL\" (\"LEVEL\" integer NOT NULL, "
                          "\"ONE\" boolean PRIMARY KEY DEFAULT true CHECK (\"ONE\"))");
    return out;
}

void AlignServerSequences(const QSqlDatabase& db)
{
    QSqlQuery q = runStatement(db,
        QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                       "WHERE table_schema = current_schema() AND column_default LIKE 'nextval(%'"));
    QList<QPair<QString, QString>> serials;
    while (q.next())
        serials.append({ q.value(0).toString(), q.value(1).toString() });
    for (const auto& [table, column] : serials) {
        runStatement(db,
            QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE((SELECT max(%1) FROM %2), 0) + 1, false)")
                .arg(QuoteIdentifier(column), QuoteIdentifier(table)),
            { QuoteIdentifier(table), column });
    }
}

void WriteServerSchemaLevel(const QSqlDatabase& db, int level)
{
    runStatement(db, QStringLiteral("INSERT INTO \"SCHEMA_LEVEL\" (\"LEVEL\") VALUES (?) "
                                    "ON CONFLICT (\"ONE\") DO UPDATE SET \"LEVEL\" = excluded.\"LEVEL\""),
        { level });
}

void CreateServerCatalogue(const QSqlDatabase& db, const QString& shownName, const std::function<void()>& fill)
{
    if (!ServerDatabaseEmpty(db))
        throw platform::TomarelError(QString::fromUtf8(servermsg::NotEmpty).arg(shownName));
    QSqlDatabase conn = db;
    if (!conn.transaction())
        throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(conn.lastError().text()));
    try {
        for (const QString& s : ServerSchemaStatements()) {
            QSqlQuery q(db);
            if (!q.exec(s))
                throw platform::TomarelError(
                    QString::fromUtf8(kMsgDbError).arg(q.lastError().text() + QStringLiteral(" [") + s.left(80) + QLatin1Char(']')));
        }
        QString error;
        if (fill)
            fill();
        else if (!LoadDeliveredReference(conn, &error))
            throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(error));
        AlignServerSequences(db);
        WriteServerSchemaLevel(db, kSchemaLevel);
        if (!conn.commit())
            throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(conn.lastError().text()));
    } catch (...) {
        conn.rollback();
        throw;
    }
}

int UpgradeServerCatalogue(const QSqlDatabase& db)
{
    QSqlDatabase conn = db;
    if (!conn.transaction())
        throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(conn.lastError().text()));
    try {
        // A second seat starting meanwhile waits here, then finds the level reached.
        runStatement(db, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), { kServerUpgradeLock });
        QSqlQuery q = runStatement(db, QStringLiteral("SELECT \"LEVEL\" FROM \"SCHEMA_LEVEL\" FOR UPDATE"));
        const int level = q.next() ? q.value(0).toInt() : 0;
        if (level > kSchemaLevel)
            throw platform::TomarelError(msg::SchemaTooNew);
        // Catalogues are laid out on the server at today's level; a later
        // level's modifications run here, once.
        if (level < kSchemaLevel)
            WriteServerSchemaLevel(db, kSchemaLevel);
        for (const Addition& a : laterAdditions()) {
            QSqlQuery exists = runStatement(db, QStringLiteral("SELECT to_regclass(?) IS NOT NULL"), { QuoteIdentifier(a.relation) });
            if (!exists.next() || !exists.value(0).toBool())
                runStatement(db, a.sql);
        }
        if (!conn.commit())
            throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(conn.lastError().text()));
        return std::max(level, kSchemaLevel);
    } catch (...) {
        conn.rollback();
        throw;
    }
}

std::optional<int> OpenServerCatalogue(const QSqlDatabase& db)
{
    int level = 0;
    qlonglong missing = 0;
    try {
        QSqlQuery q = runStatement(db, catalogueStateSql());
        if (!q.next())
            return std::nullopt;
        level = q.value(0).toInt();
        missing = q.value(1).toLongLong();
    } catch (const ConnectionLost&) {
        throw;
    } catch (const platform::TomarelError&) {
        // No SCHEMA_LEVEL: no catalogue; anything else is the server's fault to tell.
        if (!ServerSchemaLevel(db))
            return std::nullopt;
        throw;
    }
    if (level > kSchemaLevel)
        throw platform::TomarelError(msg::SchemaTooNew);
    // Nothing to do, as at nearly every start: no lock, no transaction.
    if (level == kSchemaLevel && missing == 0)
        return level;
    return UpgradeServerCatalogue(db);
}

} // namespace tomarel::store
