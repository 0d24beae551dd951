// The reference update (store/tdm_update.h): the attribute dictionary,
// availability codes, value dictionaries and type bindings copied from upd.db
// or upd.mdb into a delivered catalogue seeded with a few known rows. Merge
// against replace, copy by column position, per-table failures that keep the
// previous rows, and the runs through TDM: only into the folder's own arm.db,
// and once by modification 14 of the upgrade.

#include "store/tdm_update.h"

#include "common/test_support.h"
#include "platform/error.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/schema/schema.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

#include "store/test_sqlite_connection.h"

using namespace tomarel::store;
using tomarel::platform::TomarelError;
using tomarel::test::corpusPath;
using tomarel::test::TempDir;

namespace {

using Connection = tomarel::test::Connection;

// A workstation folder with the delivered catalogue whose reference tables
// hold a few known rows.
class ReferenceUpdate : public ::testing::Test {
protected:
    // Creates the catalogue file, then opens the fixture's own connection to it. Tests that also
    // run a TDM on the folder read the results through this connection, independently of the data
    // module.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(CreateDeliveredCatalogue(dir.file(QStringLiteral("arm.db")), &error)) << error.toStdString();
        catalogue = std::make_unique<Connection>(dir.file(QStringLiteral("arm.db")));
        // The delivered rows are removed so that whole tables can be compared with short literal
        // lists.
        for (const char* t : {"ATTRIBUTES", "AVAILABILITY_STATUSES", "ATTRIBUTES_REFERENCE", "DESCR_ATTR_TYPE"})
            catalogue->exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        // F200a also occurs in the update of the merge test and must be overwritten there. Z999
        // occurs only here and must survive a merge.
        catalogue->exec(QStringLiteral(
            "INSERT INTO ATTRIBUTES (ATTR_ID, ATTR_NAME, ATTR_DESCR, DATA_TYPE, SIZE, ENABLE) VALUES "
            "('F200a', 'Основное заглавие', 'старое описание', 'vtString', 200, 1), "
            "('Z999', 'Только в каталоге', 'свое', 'vtString', 10, 1)"));
        catalogue->exec(QStringLiteral(
            "INSERT INTO AVAILABILITY_STATUSES (ID, NAME) VALUES ('AA', 'Старый 1'), ('BB', 'Старый 2')"));
        catalogue->exec(QStringLiteral(
            "INSERT INTO ATTRIBUTES_REFERENCE (ATTR_ID, ATTR_VALUE) VALUES ('M036', 'старое значение')"));
        // Exactly two bindings: later tests take a size of 2 as the sign that the table was left
        // alone.
        catalogue->exec(QStringLiteral(
            "INSERT INTO DESCR_ATTR_TYPE (TYPE_NO, ATTR_ID, SEQUENCE_NO, OPTIONALLY, OBLIGATION_TYPE_NO) "
            "VALUES (1, 'F200a', 1, 1, 3), (1, 'Z999', 2, 1, 1)"));
    }

    // upd.db with the catalogue's own table shapes, filled by `inserts`.
    void makeUpdate(const QStringList& statements)
    {
        // Local on purpose: the connection is gone when this returns, before the update opens the
        // file. All four tables are created even if no statement fills them, so none is reported
        // as missing.
        Connection upd(dir.file(QStringLiteral("upd.db")));
        for (const QString& table :
             {QStringLiteral("ATTRIBUTES"), QStringLiteral("AVAILABILITY_STATUSES"),
              QStringLiteral("ATTRIBUTES_REFERENCE"), QStringLiteral("DESCR_ATTR_TYPE")})
            upd.exec(DeliveredTableSql(table));
        for (const QString& s : statements)
            upd.exec(s);
    }

    // Each row comes back as one string with its fields joined by "|" and NULL written as ∅, as in
    // "F200a|Заглавие|∅|255|0".
    QStringList table(const QString& sql) const { return catalogue->rows(sql); }

    TempDir dir;
    std::unique_ptr<Connection> catalogue;
};

// These queries sort by key so that a comparison does not depend on the order in which rows were
// written.
const QString kAttributes = QStringLiteral("SELECT ATTR_ID, ATTR_NAME, ATTR_DESCR, SIZE, ENABLE FROM ATTRIBUTES ORDER BY ATTR_ID");
const QString kAvailability = QStringLiteral("SELECT ID, NAME FROM AVAILABILITY_STATUSES ORDER BY ID");
const QString kBindings = QStringLiteral("SELECT TYPE_NO, ATTR_ID, SEQUENCE_NO FROM DESCR_ATTR_TYPE ORDER BY TYPE_NO, ATTR_ID");

} // namespace

TEST_F(ReferenceUpdate, MergesAttributesAndReplacesTheOtherTables)
{
    // The update differs from the seeded rows wherever a leftover could hide. F200a changes its
    // name, its size from 200 to 255 and its ENABLE from 1 to 0, and loses its description. None
    // of the codes AA and BB, the value for M036 or the bindings of type 1 is repeated.
    makeUpdate({
        QStringLiteral("INSERT INTO ATTRIBUTES (ATTR_ID, ATTR_NAME, ATTR_DESCR, DATA_TYPE, SIZE, ENABLE) VALUES "
                       "('F200a', 'Заглавие', NULL, 'vtString', 255, 0), "
                       "('X001', 'Новый атрибут', 'описание', 'vtDict', NULL, 1)"),
        QStringLiteral("INSERT INTO AVAILABILITY_STATUSES (ID, NAME) VALUES "
                       "('ИН', 'В наличии'), ('НН', 'Нет в наличии'), ('ОЖ', 'Ожидается')"),
        QStringLiteral("INSERT INTO ATTRIBUTES_REFERENCE (ATTR_ID, ATTR_VALUE, CODE_ATTR_VALUE) VALUES "
                       "('ВК', '6+', '6'), ('ВК', '12+', '12')"),
        QStringLiteral("INSERT INTO DESCR_ATTR_TYPE (TYPE_NO, ATTR_ID, SEQUENCE_NO, OPTIONALLY, OBLIGATION_TYPE_NO) "
                       "VALUES (40, 'X001', 5, 1, 2)"),
    });
    TDMUpdate update;
    update.RunReferenceUpdate(catalogue->db(), dir.path());
    // All four tables exist in the file, so an empty list means that each of them was copied.
    EXPECT_TRUE(update.errors().isEmpty()) << update.errors().join(QLatin1Char('\n')).toStdString();

    // Namesakes are overwritten column by column (NULL included); attributes
    // only the catalogue has stay as they were.
    EXPECT_EQ(table(kAttributes), (QStringList{
                                      QStringLiteral("F200a|Заглавие|∅|255|0"),
                                      QStringLiteral("X001|Новый атрибут|описание|∅|1"),
                                      QStringLiteral("Z999|Только в каталоге|свое|10|1"),
                                  }));
    EXPECT_EQ(table(kAvailability), (QStringList{QStringLiteral("ИН|В наличии"), QStringLiteral("НН|Нет в наличии"),
                                                 QStringLiteral("ОЖ|Ожидается")}));
    EXPECT_EQ(table(QStringLiteral("SELECT ATTR_ID, ATTR_VALUE, CODE_ATTR_VALUE FROM ATTRIBUTES_REFERENCE")),
              (QStringList{QStringLiteral("ВК|6+|6"), QStringLiteral("ВК|12+|12")}));
    // Both bindings of type 1 are gone, even the one for Z999, an attribute the merge kept.
    // Replacing a table does not look at what happened in another.
    EXPECT_EQ(table(kBindings), QStringList{QStringLiteral("40|X001|5")});
}

TEST_F(ReferenceUpdate, CopiesByPositionAndNeverTheColumnNo)
{
    // An update file of the old layout: column NO behind the two copied ones,
    // and other column names than the catalogue's; positions decide.
    Connection upd(dir.file(QStringLiteral("upd.db")));
    // CODE and TITLE must land in ID and NAME because they stand first and second. The row with 7
    // has to arrive as "ИН|В наличии", with the 7 in neither column.
    upd.exec(QStringLiteral("CREATE TABLE AVAILABILITY_STATUSES (CODE TEXT, TITLE TEXT, NO INTEGER)"));
    upd.exec(QStringLiteral("INSERT INTO AVAILABILITY_STATUSES VALUES ('ИН', 'В наличии', 7), ('ОЖ', 'Ожидается', 8)"));
    // More columns than the catalogue's table has: not copied at all.
    upd.exec(QStringLiteral("CREATE TABLE DESCR_ATTR_TYPE (A, B, C, D, E, EXTRA)"));
    // Six values where the catalogue's table has five columns. There is no position for the sixth,
    // so the whole table is refused, not just cut to fit.
    upd.exec(QStringLiteral("INSERT INTO DESCR_ATTR_TYPE VALUES (9, 'X', 1, 1, 1, 'лишнее')"));
    TDMUpdate update;
    update.RunReferenceUpdate(catalogue->db(), dir.path());
    EXPECT_EQ(table(kAvailability), (QStringList{QStringLiteral("ИН|В наличии"), QStringLiteral("ОЖ|Ожидается")}));
    // The tables the file lacks or cannot fill are skipped and keep their rows.
    ASSERT_EQ(update.errors().size(), 3);
    EXPECT_EQ(update.errors()[2],
              QStringLiteral("В таблице DESCR_ATTR_TYPE базы данных обновления больше столбцов, чем в таблице каталога"));
    EXPECT_EQ(table(kBindings).size(), 2);
    EXPECT_EQ(table(kAttributes).size(), 2);
}

TEST_F(ReferenceUpdate, FailedReplaceKeepsThePreviousRows)
{
    {
        // No key in the update file: only the catalogue refuses the second
        // binding, which repeats the first.
        Connection upd(dir.file(QStringLiteral("upd.db")));
        // Declared without types or key, so that the file accepts rows the catalogue will refuse.
        upd.exec(QStringLiteral("CREATE TABLE DESCR_ATTR_TYPE (TYPE_NO, ATTR_ID, SEQUENCE_NO, OPTIONALLY, "
                                "OBLIGATION_TYPE_NO)"));
        // The repeated pair (7, F200a) fails after the old rows were deleted and the first new one
        // was written. The old bindings can come back only if the deletion and the insertions are
        // undone as one. The valid row for type 8 must not appear either.
        upd.exec(QStringLiteral("INSERT INTO DESCR_ATTR_TYPE VALUES (7, 'F200a', 1, 1, 1), (7, 'F200a', 2, 1, 1), "
                                "(8, 'F200a', 1, 1, 1)"));
        upd.exec(DeliveredTableSql(QStringLiteral("AVAILABILITY_STATUSES")));
        upd.exec(QStringLiteral("INSERT INTO AVAILABILITY_STATUSES (ID, NAME) VALUES ('ИН', 'В наличии')"));
        upd.exec(DeliveredTableSql(QStringLiteral("ATTRIBUTES_REFERENCE")));
    }
    TDMUpdate update;
    update.RunReferenceUpdate(catalogue->db(), dir.path());
    EXPECT_EQ(table(kBindings), (QStringList{QStringLiteral("1|F200a|1"), QStringLiteral("1|Z999|2")}));
    // ATTRIBUTES is missing from the file, DESCR_ATTR_TYPE was refused.
    ASSERT_EQ(update.errors().size(), 2);
    // ATTRIBUTES is handled before the bindings, so its message has index 0 and this one index 1.
    EXPECT_TRUE(update.errors()[1].contains(QStringLiteral("DESCR_ATTR_TYPE"))) << update.errors()[1].toStdString();
    // The tables before and after it were still copied.
    EXPECT_EQ(table(kAvailability), QStringList{QStringLiteral("ИН|В наличии")});
    // The file has this table, but empty. That is a valid replacement, not an error, so the seeded
    // row for M036 is gone.
    EXPECT_TRUE(table(QStringLiteral("SELECT * FROM ATTRIBUTES_REFERENCE")).isEmpty());
}

TEST_F(ReferenceUpdate, RefusedMergeRowKeepsTheRowsMergedBeforeIt)
{
    // This table has three columns, fewer than the catalogue's. That is allowed: the columns
    // present are merged by position.
    Connection upd(dir.file(QStringLiteral("upd.db")));
    // No width checks in the update file: the catalogue refuses the long name.
    upd.exec(QStringLiteral("CREATE TABLE ATTRIBUTES (ATTR_ID TEXT, ATTR_NAME TEXT, ATTR_DESCR TEXT)"));
    // The name of A200 is 60 characters long, more than the catalogue takes. It stands between two
    // good rows, so the result tells where the merge stopped.
    upd.exec(QStringLiteral("INSERT INTO ATTRIBUTES VALUES ('A100', 'Первый', NULL), ('A200', '") + QString(60, QLatin1Char('x'))
             + QStringLiteral("', NULL), ('A300', 'Третий', NULL)"));
    TDMUpdate update;
    update.RunReferenceUpdate(catalogue->db(), dir.path());
    const QStringList ids = table(QStringLiteral("SELECT ATTR_ID FROM ATTRIBUTES ORDER BY ATTR_ID"));
    // A100 was merged and stays, A200 was refused, and A300 was not reached. A merge keeps the
    // rows written before the failure, unlike a replacement, which is undone as a whole.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("A100"), QStringLiteral("F200a"), QStringLiteral("Z999")}));
}

TEST_F(ReferenceUpdate, WithoutAnUpdateFileNothingChanges)
{
    // Taken before the first attempt and used after both, so neither may leave a trace.
    const QStringList before = table(kAttributes) + table(kAvailability) + table(kBindings);
    TDMUpdate update;
    // A missing file is thrown as an exception, while a missing table within a file only adds an
    // entry to errors().
    EXPECT_THROW(update.RunReferenceUpdate(catalogue->db(), dir.path()), TomarelError);
    EXPECT_EQ(table(kAttributes) + table(kAvailability) + table(kBindings), before);

    // A file of that name that is no database is the same as none.
    QFile junk(dir.file(QStringLiteral("upd.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // SQLite opens a file without reading it and takes an empty one for a new database. The junk
    // therefore has to have content, here 2100 bytes, and it is recognised only when something is
    // read from it.
    junk.write(QByteArray("not a database at all").repeated(100));
    junk.close();
    // The same object is used again after the first exception, so a failed run must not stop it
    // from trying anew.
    EXPECT_THROW(update.RunReferenceUpdate(catalogue->db(), dir.path()), TomarelError);
    EXPECT_EQ(table(kAttributes) + table(kAvailability) + table(kBindings), before);
}

TEST_F(ReferenceUpdate, ReadsAnAccessUpdateFile)
{
    TOMAREL_REQUIRE_CORPUS(QStringLiteral("mdb/testV2000.mdb"));
    ASSERT_TRUE(QFile::copy(corpusPath(QStringLiteral("mdb/testV2000.mdb")), dir.file(QStringLiteral("upd.mdb"))));
    // With no upd.db in the folder, the Access file is the one found.
    EXPECT_EQ(TDMUpdate::FindUpdateDatabase(dir.path()), dir.file(QStringLiteral("upd.mdb")));
    // Nine columns to be filled by position. The declared types matter, because SQLite converts
    // stored values by them.
    catalogue->exec(QStringLiteral("CREATE TABLE T1 (A TEXT, B TEXT, C INTEGER, D INTEGER, E INTEGER, F DOUBLE, "
                                   "G DATETIME, H NUMERIC(19,4), I BOOLEAN)"));
    // This row must vanish, which proves that the copy replaced the table's content and did not
    // add to it.
    catalogue->exec(QStringLiteral("INSERT INTO T1 (A) VALUES ('before')"));
    TDMUpdate update;
    // The steps are called one by one because this table is not among the reference tables. The
    // catalogue and the update file both have to be set before a table is copied.
    update.setCatalogue(catalogue->db());
    update.OpenUpdateDatabase(dir.file(QStringLiteral("upd.mdb")));
    // The update database's table name "Table1" is matched without case.
    QString error;
    // T1 exists in the catalogue but not in the update file. The call returns false and puts the
    // reason in error; it does not throw.
    EXPECT_FALSE(update.CopyReferenceTable(QStringLiteral("T1"), TDMUpdate::CopyMode::Replace, {}, {}, &error));
    EXPECT_EQ(error, QStringLiteral("В базе данных обновления нет таблицы T1"));
    // After this the name is spelt three ways: TABLE1 in the catalogue, Table1 in the update file
    // and table1 in the call. All three must be taken as one.
    catalogue->exec(QStringLiteral("ALTER TABLE T1 RENAME TO TABLE1"));
    ASSERT_TRUE(update.CopyReferenceTable(QStringLiteral("table1"), TDMUpdate::CopyMode::Replace, {}, {}, &error))
        << error.toStdString();
    // H is NUMERIC, so SQLite keeps 0 as an integer and 3.5 as a real, which typeof(H) makes
    // visible. Dates arrive as text with a time part, and booleans as 0 and 1.
    EXPECT_EQ(table(QStringLiteral("SELECT A, C, E, G, H, typeof(H), I FROM TABLE1 ORDER BY A")),
              (QStringList{QStringLiteral("a|0|0|1981-12-12 00:00:00|0|integer|0"),
                           QStringLiteral("abcdefg|2|333333333|1974-09-21 00:00:00|3.5|real|1")}));
}

TEST_F(ReferenceUpdate, RunsOnTheCatalogueOfTheDataModule)
{
    makeUpdate({QStringLiteral("INSERT INTO AVAILABILITY_STATUSES (ID, NAME) VALUES ('ИН', 'В наличии')")});
    tomarel::platform::SettingsStore settings(dir.file(QStringLiteral("tomarel.ini")));
    // Marks the catalogue as up to date before it is opened, so that no upgrade step runs and the
    // explicit call below is what copies the table.
    settings.WriteParamInt(tomarel::platform::param::ModificNo, kSchemaLevel);
    tomarel::platform::ScriptedDialogs dialogs;
    TDM dm(dir.path(), settings, dialogs);
    ASSERT_TRUE(dm.OpenDatabase());
    TDMUpdate update;
    update.RunReferenceUpdate(dm);
    // Read through the fixture's connection, not the data module's, so the new row must already be
    // committed.
    EXPECT_EQ(table(kAvailability), QStringList{QStringLiteral("ИН|В наличии")});
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST(ReferenceUpdateFallback, CatalogueAtTheFallbackPathIsNotUpdated)
{
    // The update writes to "arm.db" of the workstation folder only; a
    // catalogue found at ../Database/spell.db keeps its reference tables.
    TempDir root;
    // The work folder gets no arm.db. The sibling folder holds the catalogue which the data module
    // falls back to.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("work")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Database")));
    const QString work = root.file(QStringLiteral("work"));
    ASSERT_TRUE(CreateDeliveredCatalogue(root.file(QStringLiteral("Database/spell.db"))));
    {
        // A valid update file, so the exception expected below cannot come from a missing upd.db.
        // The block closes it before the data module starts.
        Connection upd(work + QStringLiteral("/upd.db"));
        upd.exec(DeliveredTableSql(QStringLiteral("AVAILABILITY_STATUSES")));
        upd.exec(QStringLiteral("INSERT INTO AVAILABILITY_STATUSES (ID, NAME) VALUES ('ИН', 'В наличии')"));
    }
    tomarel::platform::SettingsStore settings(work + QStringLiteral("/tomarel.ini"));
    settings.WriteParamInt(tomarel::platform::param::ModificNo, kSchemaLevel);
    tomarel::platform::ScriptedDialogs dialogs;
    TDM dm(work, settings, dialogs);
    ASSERT_TRUE(dm.OpenDatabase());
    // The temporary connection lasts for this statement only and is not held open during the
    // update.
    const int before = Connection(root.file(QStringLiteral("Database/spell.db")))
                           .rows(QStringLiteral("SELECT * FROM AVAILABILITY_STATUSES"))
                           .size();
    TDMUpdate update;
    // The data module has an open catalogue at this point, yet the update refuses, because the
    // work folder has no arm.db to write to.
    EXPECT_THROW(update.RunReferenceUpdate(dm), TomarelError);
    // SQLite creates a missing file when it opens one for writing. The failed update must not
    // leave such an empty arm.db behind, where the next start would look for a catalogue.
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/arm.db")));
    EXPECT_EQ(Connection(root.file(QStringLiteral("Database/spell.db")))
                  .rows(QStringLiteral("SELECT * FROM AVAILABILITY_STATUSES"))
                  .size(),
              before);
}

TEST(ReferenceUpdateUpgrade, ModificationFourteenCopiesTheUpdateFileOnce)
{
    // Each pass has a folder of its own, so the run without upd.db cannot find the file or the
    // catalogue of the run before it.
    for (const bool withUpdate : {true, false}) {
        SCOPED_TRACE(withUpdate ? "with upd.db" : "without upd.db");
        TempDir dir;
        // The catalogue is built at level 13, one short of the modification that copies the
        // reference tables.
        ASSERT_TRUE(CreateLegacyCatalogue(dir.file(QStringLiteral("arm.db")), 13));
        if (withUpdate) {
            Connection upd(dir.file(QStringLiteral("upd.db")));
            upd.exec(DeliveredTableSql(QStringLiteral("AVAILABILITY_STATUSES")));
            upd.exec(QStringLiteral("INSERT INTO AVAILABILITY_STATUSES (ID, NAME) VALUES "
                                    "('ИН', 'В наличии'), ('НН', 'Нет в наличии'), ('ОЖ', 'Ожидается')"));
        }
        const QStringList before =
            Connection(dir.file(QStringLiteral("arm.db"))).rows(QStringLiteral("SELECT ID, NAME FROM AVAILABILITY_STATUSES ORDER BY ID"));
        // Without rows to begin with, the comparison for the run without upd.db would hold even if
        // the table had been emptied.
        ASSERT_FALSE(before.isEmpty());

        tomarel::platform::SettingsStore settings(dir.file(QStringLiteral("tomarel.ini")));
        // The settings must give the same level as the catalogue file, since the upgrade takes its
        // starting point from this number.
        settings.WriteParamInt(tomarel::platform::param::ModificNo, 13);
        tomarel::platform::ScriptedDialogs dialogs;
        // Declared before the data module, which is given a pointer to it, and so destroyed after
        // it.
        TDMUpdate update;
        TDM dm(dir.path(), settings, dialogs);
        // Has to come before OpenDatabase(), because the upgrade runs inside that call and uses
        // the updater there.
        dm.setReferenceUpdater(&update);
        ASSERT_TRUE(dm.OpenDatabase());
        // Expected in both passes: a missing upd.db does not hold up the upgrade. Called directly,
        // the update throws in that case; here the level still rises and no dialog is shown.
        EXPECT_EQ(settings.ReadParamInt(tomarel::platform::param::ModificNo, 0), kSchemaLevel);
        EXPECT_TRUE(dialogs.shown.isEmpty());
        // A new connection reads the file itself, so the comparison does not rest on anything the
        // data module holds in memory.
        const QStringList after =
            Connection(dir.file(QStringLiteral("arm.db"))).rows(QStringLiteral("SELECT ID, NAME FROM AVAILABILITY_STATUSES ORDER BY ID"));
        // With the file, three rows replace the legacy ones entirely. Without it, the legacy rows
        // must come back unchanged, so the old content may not be deleted before an update file is
        // found.
        if (withUpdate)
            EXPECT_EQ(after, (QStringList{QStringLiteral("ИН|В наличии"), QStringLiteral("НН|Нет в наличии"),
                                          QStringLiteral("ОЖ|Ожидается")}));
        else
            EXPECT_EQ(after, before);
    }
}
