// The copy of a legacy catalogue into a new SQLite one (store/mdb_migration.h):
// tables, column order, rows and types from the Access files of the outside
// samples (skipped without them) and from SQLite files of the legacy layout;
// the failures that must leave no target behind; the start-up step that finds
// arm.mdb or the fallback spell.mdb; and a migrated catalogue brought up to
// the current level by the next TDM open.

#include "store/legacy/mdb_migration.h"

#include "common/test_support.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/schema/schema.h"
#include "store/tdm.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <gtest/gtest.h>

#include "store/test_sqlite_connection.h"

using namespace tomarel::store;
using tomarel::test::corpusPath;
using tomarel::test::TempDir;

namespace {

const QString kV2000 = QStringLiteral("mdb/testV2000.mdb");
const QString kUnicode = QStringLiteral("mdb/testUnicodeCompV2003.mdb");

using Connection = tomarel::test::Connection;

// Hashes the whole file, so two calls around an operation show whether it changed a byte. If the
// open fails, the test is marked as failed and the hash is that of no data.
QByteArray digest(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Files in `dir` other than `keep`: leftovers of a failed run.
QStringList filesBesides(const QString& dir, const QStringList& keep)
{
    // Hidden files count too, so a leftover temporary with a dot name would be seen; subfolders
    // are not listed.
    QStringList out = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    for (const QString& k : keep)
        out.removeAll(k);
    return out;
}

} // namespace

// Copies a whole Access file and reads the result back over an SQLite connection.
// CopyDatabaseTables asks for no particular tables, unlike MigrateMdbCatalogue, which refuses this
// same sample for lack of the catalogue's tables.
TEST(Migration, CopiesEveryTableColumnOrderAndRowOfAnAccessFile)
{
    TOMAREL_REQUIRE_CORPUS(kV2000);
    TempDir dir;
    const QString source = corpusPath(kV2000);
    // Hashed before the copy and again after it, because a migration must not write to its source.
    const QByteArray before = digest(source);
    const QString target = dir.file(QStringLiteral("arm.db"));
    QList<QPair<int, int>> calls;
    QString report, error;
    ASSERT_TRUE(CopyDatabaseTables(source, target, [&](int done, int total) { calls.append({done, total}); },
                                   &report, &error))
        << error.toStdString();
    EXPECT_EQ(digest(source), before);
    ASSERT_FALSE(calls.isEmpty());
    // Progress counts rows, not tables: the sample has 4 tables and 2 rows in total, and the last
    // call must report 2 of 2.
    EXPECT_EQ(calls.last(), qMakePair(2, 2));

    Connection db(target);
    EXPECT_EQ(db.tables(), (QStringList{"Table1", "Table2", "Table3", "Table4"}));
    EXPECT_EQ(db.columns(QStringLiteral("Table1")), (QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
    const QStringList wide = db.columns(QStringLiteral("Table2"));
    ASSERT_EQ(wide.size(), 89);
    EXPECT_EQ(wide.first(), QStringLiteral("column1"));
    EXPECT_EQ(wide.last(), QStringLiteral("column89"));
    EXPECT_EQ(db.columns(QStringLiteral("Table4")), (QStringList{"name", "data"}));
    EXPECT_EQ(db.count(QStringLiteral("Table1")), 2);
    EXPECT_EQ(db.count(QStringLiteral("Table2")), 0);

    // Fields come joined by |, and ORDER BY A fixes which row is first. Column H is declared
    // NUMERIC(19,4), whose affinity stores 0.0000 as the integer 0 and 3.5000 as the real 3.5;
    // typeof(H) shows that amounts end up as numbers and not as text.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT A, B, C, D, E, F, G, H, typeof(H), I FROM Table1 ORDER BY A")),
              (QStringList{QStringLiteral("a|b|0|0|0|0|1981-12-12 00:00:00|0|integer|0"),
                           QStringLiteral("abcdefg|hijklmnop|2|222|333333333|444.555|1974-09-21 00:00:00|3.5|real|1")}));
    // Access types map to the catalogue's SQLite forms.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT type FROM pragma_table_info('Table1') ORDER BY cid")),
              (QStringList{"TEXT(50)", "TEXT(100)", "INTEGER", "INTEGER", "INTEGER", "DOUBLE", "DATETIME",
                           "NUMERIC(19,4)", "BOOLEAN"}));

    EXPECT_TRUE(report.contains(QStringLiteral("Table1: строк 2, столбцов 9"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Table2: строк 0, столбцов 89"))) << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("Перенесено таблиц: 4, строк: 2"))) << report.toStdString();
}

TEST(Migration, KeepsUnicodeText)
{
    TOMAREL_REQUIRE_CORPUS(kUnicode);
    TempDir dir;
    const QString target = dir.file(QStringLiteral("arm.db"));
    QString error;
    // Runs with an empty progress callback and no report pointer, both of which are optional.
    ASSERT_TRUE(CopyDatabaseTables(corpusPath(kUnicode), target, {}, nullptr, &error)) << error.toStdString();
    Connection db(target);
    EXPECT_EQ(db.count(QStringLiteral("Table")), 8);
    // TABLE is an SQL keyword, so the table name needs its quotes here.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT Unicode FROM \"Table\" WHERE ID IN (3, 5) ORDER BY ID")),
              (QStringList{QStringLiteral("Мир"), QStringLiteral("漢字仮名交じり文")}));
}

TEST(Migration, RefusesAnExistingTargetAndBadSources)
{
    TOMAREL_REQUIRE_CORPUS(kV2000);
    TempDir dir;
    const QString target = dir.file(QStringLiteral("arm.db"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    QString report, error;
    // This sample also lacks the catalogue's tables and would be refused for that, so the message
    // below shows that the check for an existing target comes first.
    EXPECT_FALSE(MigrateMdbCatalogue(corpusPath(kV2000), target, {}, &report, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Файл уже существует"))) << error.toStdString();
    EXPECT_EQ(digest(target), QCryptographicHash::hash("keep me", QCryptographicHash::Sha256));
    EXPECT_TRUE(report.contains(QStringLiteral("Перенос не выполнен"))) << report.toStdString();

    const QString junk = dir.file(QStringLiteral("junk.mdb"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("no database here\n").repeated(500));
    }
    const QString other = dir.file(QStringLiteral("other.db"));
    // other.db exists before neither of the next two calls, so the refusals come from the source,
    // and the listing at the end shows that no run created the target.
    EXPECT_FALSE(MigrateMdbCatalogue(junk, other, {}, nullptr, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Файл не является базой данных Microsoft Access")))
        << error.toStdString();
    EXPECT_FALSE(MigrateMdbCatalogue(dir.file(QStringLiteral("absent.mdb")), other, {}, nullptr, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Файл не найден"))) << error.toStdString();
    EXPECT_EQ(filesBesides(dir.path(), {"arm.db", "junk.mdb"}), QStringList());
}

TEST(Migration, FailurePartWayLeavesNoTarget)
{
    // A legacy catalogue whose second table holds a value the catalogue's
    // width check refuses, after a first table that copied fine.
    TempDir dir;
    const QString source = dir.file(QStringLiteral("legacy.sqlite"));
    {
        Connection src(source);
        src.exec(QStringLiteral("CREATE TABLE EXTRA (X INTEGER)"));
        src.exec(QStringLiteral("INSERT INTO EXTRA VALUES (1), (2)"));
        src.exec(QStringLiteral("CREATE TABLE ATTRIBUTES (ATTR_ID TEXT, ATTR_NAME TEXT)"));
        // F200a has 5 characters and fits; the second ID has 15 and is refused. The source column
        // is plain TEXT with no width, so the limit comes from the catalogue's schema.
        src.exec(QStringLiteral("INSERT INTO ATTRIBUTES VALUES ('F200a', 'Заглавие'), ('СЛИШКОМ_ДЛИННЫЙ', 'x')"));
    }
    const QString target = dir.file(QStringLiteral("arm.db"));
    QString report, error;
    EXPECT_FALSE(CopyDatabaseTables(source, target, {}, &report, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("ATTRIBUTES"))) << error.toStdString();
    // EXTRA must be reported with its 2 rows although the run failed: this shows that the failure
    // came after a finished table, so there was something to clean up.
    EXPECT_TRUE(report.contains(QStringLiteral("EXTRA: строк 2"))) << report.toStdString();
    EXPECT_EQ(filesBesides(dir.path(), {"legacy.sqlite"}), QStringList());
}

// Follows one catalogue through both stages: a copy that keeps the old layout, then the upgrade
// that TDM runs on open. The source built by CreateLegacyCatalogue is an SQLite file, so the test
// needs no Access sample.
TEST(Migration, LegacyCatalogueKeepsItsShapeAndUpgradesToTheCurrentLevel)
{
    TempDir dir;
    const QString source = dir.file(QStringLiteral("legacy.sqlite"));
    QString error;
    ASSERT_TRUE(CreateLegacyCatalogue(source, 0, &error)) << error.toStdString();
    {
        Connection src(source);
        src.exec(QStringLiteral("INSERT INTO PPUBLICATION (PRODUCT_NO, RecordReference, F200a, PRICE, DATE_INSERT) "
                                "VALUES (9041, 'АРТ-1', 'Книга', 123.4567, '2020-05-06 07:08:09')"));
        src.exec(QStringLiteral("INSERT INTO ATTR_VALUES VALUES (9041, 'F200a', 0, 'Книга')"));
    }
    const QString target = dir.file(QStringLiteral("arm.db"));
    ASSERT_TRUE(MigrateMdbCatalogue(source, target, {}, nullptr, &error)) << error.toStdString();
    {
        Connection src(source);
        Connection db(target);
        // The copy still has the legacy shape at this point: it adds no tables or columns of later
        // schema levels and leaves that to the open below.
        EXPECT_EQ(db.tables(), src.tables());
        for (const QString& table : src.tables()) {
            EXPECT_EQ(db.columns(table), src.columns(table)) << table.toStdString();
            EXPECT_EQ(db.count(table), src.count(table)) << table.toStdString();
        }
        EXPECT_EQ(db.rows(QStringLiteral("SELECT RecordReference, PRICE, DATE_INSERT FROM PPUBLICATION "
                                         "WHERE PRODUCT_NO = 9041")),
                  QStringList{QStringLiteral("АРТ-1|123.4567|2020-05-06 07:08:09")});
        // Keys come along: the old two-column value key refuses a repeat,
        // and the auto-number goes on after the highest product.
        QSqlQuery dup(db.db());
        // The new row has a different third and fourth value and repeats just 9041 and F200a, so
        // it is the two-column key that refuses it. A bare QSqlQuery is used because failure is
        // the expected result.
        EXPECT_FALSE(dup.exec(QStringLiteral("INSERT INTO ATTR_VALUES VALUES (9041, 'F200a', 1, 'Другая')")));
        db.exec(QStringLiteral("INSERT INTO PPUBLICATION (RecordReference) VALUES ('АРТ-2')"));
        EXPECT_EQ(db.rows(QStringLiteral("SELECT PRODUCT_NO FROM PPUBLICATION WHERE RecordReference = 'АРТ-2'")),
                  QStringList{QStringLiteral("9042")});
        db.exec(QStringLiteral("DELETE FROM PPUBLICATION WHERE PRODUCT_NO = 9042"));
        // Currency stays rounded to four decimals by the schema's trigger.
        db.exec(QStringLiteral("UPDATE PPUBLICATION SET PRICE = 1.234567 WHERE PRODUCT_NO = 9041"));
        // 1.234567 becomes 1.2346: the fifth decimal is 6, so the fourth goes up from 5.
        EXPECT_EQ(db.rows(QStringLiteral("SELECT PRICE FROM PPUBLICATION WHERE PRODUCT_NO = 9041")), QStringList{QStringLiteral("1.2346")});
    }

    // Both connections have gone out of scope by now, so they do not overlap with the one TDM
    // opens for the upgrade.
    tomarel::platform::SettingsStore settings(dir.file(QStringLiteral("tomarel.ini")));
    tomarel::platform::ScriptedDialogs dialogs;
    TDM dm(dir.path(), settings, dialogs);
    ASSERT_TRUE(dm.OpenDatabase());
    // The settings file is new, so the level must have been written during this run; otherwise the
    // default 0 would come back.
    EXPECT_EQ(settings.ReadParamInt(tomarel::platform::param::ModificNo, 0), kSchemaLevel);
    Connection db(target);
    // The upgrade changes a catalogue that already holds data: these two columns must be there,
    // and the value copied from the legacy file must still read Книга.
    EXPECT_TRUE(db.columns(QStringLiteral("ATTR_VALUES_TEMP")).contains(QStringLiteral("DUBL_ATTR_SEQ_NO")));
    EXPECT_TRUE(db.columns(QStringLiteral("PPUBLICATION")).contains(QStringLiteral("COUNTRY_CODE")));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT CURR_VALUE FROM ATTR_VALUES WHERE PRODUCT_NO = 9041")),
              QStringList{QStringLiteral("Книга")});
}

// Two folders lie side by side: work, which may hold arm.mdb, and Database with the fallback
// spell.mdb, which is found from the path of work. A false result has two meanings, nothing to do
// (empty error) and failure (error text), so the error is checked along with it.
TEST(Migration, StartUpMigratesALegacyCatalogueOnlyWhenThereIsNoCatalogue)
{
    TempDir root;
    const QDir top(root.path());
    ASSERT_TRUE(top.mkpath(QStringLiteral("work")));
    ASSERT_TRUE(top.mkpath(QStringLiteral("Database")));
    const QString work = root.file(QStringLiteral("work"));
    // A legacy catalogue of the SQLite kind stands in for an Access one.
    const QString legacy = root.file(QStringLiteral("legacy.sqlite"));
    QString report, error;
    ASSERT_TRUE(CreateLegacyCatalogue(legacy, 0, &error)) << error.toStdString();

    EXPECT_FALSE(MigrateLegacyCatalogueIfPresent(work, &report, &error));
    EXPECT_TRUE(error.isEmpty());

    // The fallback place first, while the folder has nothing of its own.
    ASSERT_TRUE(QFile::copy(legacy, root.file(QStringLiteral("Database/spell.mdb"))));
    // The new file goes beside its source, as Database/spell.db and not into work, and the legacy
    // file stays. The source is SQLite under an .mdb name, so the format is told by content and
    // not by extension.
    EXPECT_TRUE(MigrateLegacyCatalogueIfPresent(work, &report, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(root.file(QStringLiteral("Database/spell.db"))));
    EXPECT_TRUE(QFile::exists(root.file(QStringLiteral("Database/spell.mdb"))));
    EXPECT_TRUE(report.contains(QStringLiteral("STATUS_TYPES: строк 6"))) << report.toStdString();
    // spell.db now exists, so a second start must not migrate again.
    EXPECT_FALSE(MigrateLegacyCatalogueIfPresent(work, &report, &error));

    // arm.mdb in the folder wins over a fallback catalogue.
    ASSERT_TRUE(QFile::copy(legacy, work + QStringLiteral("/arm.mdb")));
    // The finished spell.db does not block this run: a legacy file in the work folder is migrated
    // as long as that folder has no arm.db of its own.
    EXPECT_TRUE(MigrateLegacyCatalogueIfPresent(work, &report, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("/arm.db")));
    EXPECT_FALSE(MigrateLegacyCatalogueIfPresent(work, &report, &error));
    EXPECT_TRUE(error.isEmpty());

    // A broken legacy file is reported and leaves nothing behind.
    TempDir other;
    QFile bad(other.file(QStringLiteral("arm.mdb")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(5000, 'x'));
    bad.close();
    // 5000 bytes of x are neither Access nor SQLite. The false result must now come with an error
    // text, unlike the one for a folder without a legacy file.
    EXPECT_FALSE(MigrateLegacyCatalogueIfPresent(other.path(), &report, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(filesBesides(other.path(), {"arm.mdb"}), QStringList());
}

// Another program's database (a real Access file, an SQLite file with some
// of the tables) is not taken for a catalogue: refused before anything is
// written, at the start as by the command.
TEST(Migration, AFileWithoutTheCatalogueTablesIsRefused)
{
    TempDir dir;
    QList<QPair<QString, QString>> sources; // (what, file)
    // A plain condition and not the sample guard of the other tests, which would skip the whole
    // test; the SQLite half has to run without the samples too.
    if (!corpusPath(kV2000).isEmpty())
        sources.append({QStringLiteral("third-party Access file"), corpusPath(kV2000)});
    const QString partial = dir.file(QStringLiteral("partial.sqlite"));
    {
        // Two of the catalogue's tables are there but ATTR_VALUES is not, and the report has to
        // name it.
        Connection src(partial);
        src.exec(QStringLiteral("CREATE TABLE PPUBLICATION (PRODUCT_NO INTEGER)"));
        src.exec(QStringLiteral("CREATE TABLE attributes (ATTR_ID TEXT)"));
    }
    sources.append({QStringLiteral("some of the tables"), partial});
    for (const auto& [what, source] : sources) {
        SCOPED_TRACE(what.toStdString());
        TempDir work;
        // Under the name arm.mdb the start-up step finds the same content that the direct call
        // gets by its path, so both entry points are tried on it.
        ASSERT_TRUE(QFile::copy(source, work.file(QStringLiteral("arm.mdb"))));
        QString report, error;
        const QString expected = QStringLiteral("Файл %1 не является базой данных каталога");
        EXPECT_FALSE(MigrateMdbCatalogue(source, work.file(QStringLiteral("arm.db")), {}, &report, &error));
        EXPECT_EQ(error, expected.arg(source));
        EXPECT_TRUE(report.contains(QStringLiteral("ATTR_VALUES"))) << report.toStdString();
        EXPECT_FALSE(MigrateLegacyCatalogueIfPresent(work.path(), &report, &error));
        EXPECT_EQ(error, expected.arg(work.file(QStringLiteral("arm.mdb"))));
        EXPECT_EQ(filesBesides(work.path(), {"arm.mdb"}), QStringList());
    }
}

// Rows lost to damage must fail the whole copy: a target with an empty Table1 would look complete,
// so nothing is kept.
TEST(Migration, DamagedAccessFileLeavesNoTarget)
{
    TOMAREL_REQUIRE_CORPUS(kV2000);
    TempDir dir;
    QFile source(corpusPath(kV2000));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile cut(dir.file(QStringLiteral("arm.mdb")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Table1's one data page wiped out, everything else intact.
    QByteArray bytes = source.readAll();
    bytes.replace(27 * 4096, 4096, QByteArray(4096, '\0'));
    cut.write(bytes);
    cut.close();
    QString report, error;
    QStringList libraryLines;
    EXPECT_FALSE(CopyDatabaseTables(cut.fileName(), dir.file(QStringLiteral("arm.db")), {}, &report, &error,
                                    &libraryLines));
    EXPECT_TRUE(error.contains(QStringLiteral("прочитано строк 0 из 2"))) << error.toStdString();
    EXPECT_EQ(filesBesides(dir.path(), {"arm.mdb"}), QStringList());
    // libmdb's own words about the page are kept apart from the Russian ones.
    EXPECT_TRUE(libraryLines.join('\n').contains(QStringLiteral("page 27"))) << libraryLines.join('\n').toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("page"))) << error.toStdString();
}

TEST(Migration, LegacyColumnWiderThanTheSchemaKeepsItsValues)
{
    TempDir dir;
    const QString source = dir.file(QStringLiteral("legacy.sqlite"));
    const QString isbn = QStringLiteral("978-5-17-090000-00"); // 18 characters
    {
        Connection src(source);
        // The 18-character value fits the legacy width of 20. The copy must take that width over,
        // since holding the column to a narrower schema width would refuse the row.
        src.exec(QStringLiteral("CREATE TABLE ORDERS_ITEMS (ORDER_NO INTEGER, F010a TEXT(20), KTK TEXT(20))"));
        src.exec(QStringLiteral("INSERT INTO ORDERS_ITEMS VALUES (1, '%1', '12.34')").arg(isbn));
    }
    const QString target = dir.file(QStringLiteral("arm.db"));
    QString error;
    ASSERT_TRUE(CopyDatabaseTables(source, target, {}, nullptr, &error)) << error.toStdString();
    Connection db(target);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT F010a FROM ORDERS_ITEMS")), QStringList{isbn});
    // The schema's width where the legacy one is not wider.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT type FROM pragma_table_info('ORDERS_ITEMS') ORDER BY cid")),
              (QStringList{"INTEGER", "TEXT(20)", "TEXT(20)"}));
    QSqlQuery q(db.db());
    // The kept width is enforced and not just written in the type: 21 digits exceed 20 and the
    // insert is refused.
    EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO ORDERS_ITEMS (F010a) VALUES ('%1')").arg(QString(21, QLatin1Char('9')))));
}
