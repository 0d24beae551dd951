// The catalogue upgrade TDM runs at open: legacy catalogues of levels 0, 11
// and 13 brought to level 18 and the delivered schema; a file already there,
// or up to date without a stored level, left as the user made it; and the
// failures (a refused step, a lost lock) that store no level, so the next
// start goes on. A counting stand-in takes the reference update's place; each
// case works on a catalogue in a temporary workstation folder.

#include "common/test_support.h"
#include "platform/error.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/dataset/dataset.h"
#include "store/schema/schema.h"
#include "store/tdm.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>

using namespace tomarel;
using namespace tomarel::store;
using tomarel::test::TempDir;

// Readable QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The Workstation owns this object and the TDM only gets its address, so the counts can still be
// read after a TDM is gone. runs adds up over all opens that use the same object, and a test that
// expects 1 therefore opens only once.
class CountingUpdater : public ReferenceUpdater {
public:
    int runs = 0;
    // Set before opening. The throw comes last in RunReferenceUpdate, so a failing run is still
    // counted and its column list is still recorded.
    bool fail = false;
    // The columns of ATTRIBUTES as the copy, which goes by position, sees them.
    QStringList attributeColumns;
    void RunReferenceUpdate(TDM& dm) override
    {
        ++runs;
        // The call comes from inside OpenDatabase, while the upgrade is still going on, and the
        // update needs a usable connection at that point.
        EXPECT_TRUE(dm.isOpen());
        QSqlQuery q(dm.database());
        q.exec(QStringLiteral("SELECT name FROM pragma_table_info('ATTRIBUTES')"));
        attributeColumns.clear();
        while (q.next())
            attributeColumns << q.value(0).toString();
        if (fail)
            throw platform::TomarelError(QStringLiteral("upd.db fehlt"));
    }
};

// A workstation folder with a catalogue of some level and a settings file.
class Workstation {
public:
    // level < 0: the delivered catalogue.
    explicit Workstation(int level)
        : m_settings(m_dir.file(platform::kSettingsFileName))
    {
        // EXPECT is used here, and in the helpers below that return a value, because the fatal
        // ASSERT forms work only in functions returning void.
        QString error;
        const QString path = m_dir.file(kCatalogueFileName);
        const bool ok
            = level < 0 ? CreateDeliveredCatalogue(path, &error) : CreateLegacyCatalogue(path, level, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        // Some setting, so the file exists without "ModificNo".
        m_settings.WriteParamStr(platform::param::INN, QStringLiteral("5001007329"));
    }

    QString folder() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.file(name); }
    platform::SettingsStore& settings() { return m_settings; }
    platform::ScriptedDialogs& dialogs() { return m_dialogs; }
    CountingUpdater& updater() { return m_updater; }

    // Builds a TDM on this folder and runs the upgrade through OpenDatabase. The updater has to be
    // set between the two steps, since the upgrade calls it during the open. An upgrade error
    // leaves this method as an exception, so the tests that expect one build a local TDM instead.
    TDM& open()
    {
        m_tdm = std::make_unique<TDM>(folder(), m_settings, m_dialogs);
        m_tdm->setReferenceUpdater(&m_updater);
        EXPECT_TRUE(m_tdm->OpenDatabase());
        return *m_tdm;
    }
    TDM& tdm() { return *m_tdm; }
    void close() { m_tdm.reset(); }

    // Direct access to the file, for preparing and checking.
    QList<QVariantList> rows(const QString& sql, const QVariantList& args = {})
    {
        // Runs one statement on the connection that withDb picks and copies the rows out, so
        // nothing refers to the query afterwards. A statement without a result set simply gives an
        // empty list, which is why exec() can go through here too. A refused statement fails the
        // test and prints its SQL.
        QList<QVariantList> out;
        withDb([&](QSqlDatabase& db) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            // Positions count from 0, so the first argument goes to the first question mark.
            for (qsizetype i = 0; i < args.size(); ++i)
                q.bindValue(int(i), args.at(i));
            EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            while (q.next()) {
                QVariantList r;
                for (int c = 0; c < q.record().count(); ++c)
                    r << q.value(c);
                out << r;
            }
        });
        return out;
    }
    QStringList column(const QString& sql, const QVariantList& args = {})
    {
        // A NULL becomes an empty string here. Queries that must tell the two apart use
        // coalesce(..., 'NULL') in the SQL.
        QStringList out;
        for (const auto& r : rows(sql, args))
            out << r.value(0).toString();
        return out;
    }
    QVariant scalar(const QString& sql, const QVariantList& args = {})
    {
        // Without a row the result is an invalid QVariant, which reads as 0, as an empty string
        // and as null, just as a NULL value would.
        const auto r = rows(sql, args);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }
    void exec(const QString& sql, const QVariantList& args = {}) { rows(sql, args); }
    // Whether the file accepts a statement.
    bool accepts(const QString& sql)
    {
        // Unlike exec(), a refusal is an ordinary answer here and does not fail the test. A
        // statement that is accepted does take effect on the file.
        bool ok = false;
        withDb([&](QSqlDatabase& db) { ok = QSqlQuery(db).exec(sql); });
        return ok;
    }

    QStringList columnsOf(const QString& table)
    {
        return column(QStringLiteral("SELECT name FROM pragma_table_info(?)"), { table });
    }
    QStringList keyOf(const QString& table)
    {
        // pk is 0 for a column outside the primary key and otherwise its place in the key, counted
        // from 1. The result is therefore in key order, whatever the order of the columns in the
        // table.
        return column(
            QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"), { table });
    }
    QStringList schemaText()
    {
        // Indexes that SQLite makes by itself for a key or UNIQUE rule have a NULL sql. Without
        // coalesce the whole joined text would be NULL and the index name would be lost from the
        // comparison.
        return column(
            QStringLiteral("SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master "
                           "ORDER BY type, name"));
    }
    // The default of -1 tells a level that was never stored from a stored 0.
    int modificNo() { return m_settings.ReadParamInt(platform::param::ModificNo, -1); }

private:
    // Hands f a connection to the catalogue: that of the TDM made by open() while it is open,
    // otherwise a short-lived one of its own. Sharing the TDM's connection keeps a second one from
    // competing for the file lock. A TDM that a test builds locally is not known here, so such
    // tests read over the direct connection.
    template <typename F> void withDb(F f)
    {
        if (m_tdm && m_tdm->isOpen()) {
            QSqlDatabase db = m_tdm->database();
            f(db);
            return;
        }
        // One fixed name is enough because calls are not nested. Calling rows() from within f
        // would replace the connection in use, as addDatabase drops an older one of the same name.
        const QString name = QStringLiteral("upgrade-test-direct");
        {
            // The inner block ends the life of this handle before removeDatabase. Qt wants no
            // handle or query left on a connection when it is removed, and the callers' queries
            // live only inside f.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file(kCatalogueFileName));
            EXPECT_TRUE(db.open());
            f(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // The order of these members matters. m_dir comes first because the constructor builds the
    // path for m_settings from it. m_tdm comes last so that it is destroyed first, while the
    // folder, settings, dialogs and updater it was given still exist.
    TempDir m_dir;
    platform::SettingsStore m_settings;
    platform::ScriptedDialogs m_dialogs;
    CountingUpdater m_updater;
    std::unique_ptr<TDM> m_tdm;
};

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// Every table of the delivered catalogue with the same columns (an upgraded
// file has the columns added later at the end, so the order may differ).
void expectDeliveredShape(Workstation& w)
{
    // Builds a fresh delivered catalogue in a folder of its own and measures the upgraded one
    // against it, table by table. Only the tables in DeliveredTableNames are compared, so
    // additional tables do not matter here. Column order is checked separately by the tests that
    // need it.
    TempDir ref;
    const QString path = ref.file(QStringLiteral("arm.db"));
    ASSERT_TRUE(CreateDeliveredCatalogue(path));
    const QString name = QStringLiteral("upgrade-test-reference");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        for (const QString& table : DeliveredTableNames()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
            q.addBindValue(table);
            ASSERT_TRUE(q.exec());
            QStringList cols;
            while (q.next())
                cols << q.value(0).toString();
            // A table missing from the upgraded file gives an empty list on the left, so it shows
            // up here as well as a missing or surplus column.
            EXPECT_EQ(sorted(w.columnsOf(table)), sorted(cols)) << table.toStdString();
            // The width of the text columns is the delivered one.
            q.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
            // SQLite keeps the declared type as text and does not enforce a width such as the 255
            // in TEXT(255). A wrong width would go unnoticed in use, so the declared text itself
            // is compared.
            q.addBindValue(table);
            ASSERT_TRUE(q.exec());
            while (q.next())
                EXPECT_EQ(w.scalar(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = ?"),
                               { table, q.value(0) })
                              .toString(),
                    q.value(1).toString())
                    << table.toStdString() << "." << q.value(0).toString().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

const QString kAge = QStringLiteral("ВК");

QStringList ageCategoryTypes()
{
    // Five single types and the 22 from 19 to 40 make 27. They stand in numeric order to match
    // ORDER BY TYPE_NO; a text sort would put 13 before 8.
    QStringList types = { QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("13"),
        QStringLiteral("16") };
    for (int t = 19; t <= 40; ++t)
        types << QString::number(t);
    return types;
}

} // namespace

TEST(Upgrade, FromLevelZeroReachesTheDeliveredSchema)
{
    Workstation w(0);
    // Nothing is stored for a level 0 catalogue, and the rest of the test depends on that, hence
    // ASSERT.
    ASSERT_EQ(w.modificNo(), -1);
    w.open();
    EXPECT_EQ(w.modificNo(), 18);
    // The upgrade has to get by without showing the user a dialog.
    EXPECT_TRUE(w.dialogs().shown.isEmpty());
    EXPECT_EQ(w.updater().runs, 1);
    expectDeliveredShape(w);

    // The value key gained the repeat number, and old leftovers there became 0.
    EXPECT_EQ(w.keyOf(QStringLiteral("ATTR_VALUES")),
        QStringList(
            { QStringLiteral("PRODUCT_NO"), QStringLiteral("ATTR_ID"), QStringLiteral("SEQUENCE_NO") }));
    EXPECT_EQ(w.columnsOf(QStringLiteral("ATTR_VALUES")),
        QStringList({ QStringLiteral("PRODUCT_NO"), QStringLiteral("ATTR_ID"), QStringLiteral("SEQUENCE_NO"),
            QStringLiteral("CURR_VALUE") }));
    // The repeat number is stored as a floating point value, so joining it in SQL gives 0.0. Where
    // the tests read the column by itself, QVariant turns the same value into 0.
    EXPECT_EQ(w.column(QStringLiteral(
                  "SELECT PRODUCT_NO || ' ' || ATTR_ID || ' ' || SEQUENCE_NO || ' ' || CURR_VALUE "
                  "FROM ATTR_VALUES ORDER BY PRODUCT_NO, ATTR_ID")),
        QStringList({ QStringLiteral("1 F200a 0.0 Война и мир"), QStringLiteral("1 F700a 0.0 Толстой"),
            QStringLiteral("2 F200a 0.0 Избранное") }));
    // The working table has both late columns and the two-column key.
    const QStringList temp = w.columnsOf(QStringLiteral("ATTR_VALUES_TEMP"));
    EXPECT_TRUE(temp.contains(QStringLiteral("DATA_TYPE")));
    EXPECT_TRUE(temp.contains(QStringLiteral("DUBL_ATTR_SEQ_NO")));
    EXPECT_EQ(w.keyOf(QStringLiteral("ATTR_VALUES_TEMP")),
        QStringList({ QStringLiteral("ATTR_ID"), QStringLiteral("DUBL_ATTR_SEQ_NO") }));

    // Rows inserted by the modifications.
    const QStringList attrs = w.column(QStringLiteral("SELECT ATTR_ID FROM ATTRIBUTES"));
    for (const QString& id : { QStringLiteral("KTK"), QStringLiteral("BBK"), QStringLiteral("M011"),
             QStringLiteral("F210h"), QStringLiteral("M036"), QStringLiteral("R004"), QStringLiteral("R005"),
             QStringLiteral("R006"), QStringLiteral("M038"), QStringLiteral("M039"), kAge })
        EXPECT_TRUE(attrs.contains(id)) << id.toStdString();
    EXPECT_EQ(w.scalar(QStringLiteral(
                           "SELECT ATTR_NAME || '|' || ATTR_DESCR FROM ATTRIBUTES WHERE ATTR_ID = 'b284'"))
                  .toString(),
        QStringLiteral("Тип содержания|Заполняется из словаря"));
    EXPECT_EQ(w.scalar(QStringLiteral("SELECT ATTR_NAME FROM ATTRIBUTES WHERE ATTR_ID = 'KTK'")).toString(),
        QStringLiteral("Индекс KTK"));
    // Old attributes were enabled when the column came.
    EXPECT_EQ(w.scalar(QStringLiteral("SELECT ENABLE FROM ATTRIBUTES WHERE ATTR_ID = 'F200a'")).toInt(), 1);
    EXPECT_EQ(w.column(QStringLiteral(
                           "SELECT ATTR_VALUE FROM ATTRIBUTES_REFERENCE WHERE ATTR_ID = ? ORDER BY rowid"),
                  { kAge }),
        QStringList({ QStringLiteral("0+"), QStringLiteral("6+"), QStringLiteral("12+"),
            QStringLiteral("16+"), QStringLiteral("18+") }));
    // The conditions on sequence and obligation are part of the check: a binding with other
    // numbers drops out of the list, which then no longer matches the 27 types.
    EXPECT_EQ(
        w.column(QStringLiteral("SELECT TYPE_NO FROM DESCR_ATTR_TYPE WHERE ATTR_ID = ? AND SEQUENCE_NO = 100 "
                                "AND OBLIGATION_TYPE_NO = 3 ORDER BY TYPE_NO"),
            { kAge }),
        ageCategoryTypes());
    // Two attributes times the five types 33 to 37 give 10 bindings.
    EXPECT_EQ(
        w.scalar(QStringLiteral("SELECT count(*) FROM DESCR_ATTR_TYPE WHERE ATTR_ID IN ('M038', 'M039') AND "
                                "TYPE_NO BETWEEN 33 AND 37 AND OBLIGATION_TYPE_NO = 2"))
            .toInt(),
        10);
    // Type 31 ends in nothing after the colon, so its code is an empty string; a NULL would read
    // 31:NULL.
    EXPECT_EQ(
        w.column(QStringLiteral("SELECT TYPE_NO || ':' || coalesce(PRODUCT_FORM_ONIX_CODE, 'NULL') FROM "
                                "DESCRIPTION_TYPES WHERE TYPE_NO IN (29, 30, 31, 40) ORDER BY TYPE_NO")),
        QStringList({ QStringLiteral("29:CE"), QStringLiteral("30:CA"), QStringLiteral("31:"),
            QStringLiteral("40:ZA") }));
    EXPECT_EQ(w.scalar(QStringLiteral("SELECT TYPE_ID FROM DESCRIPTION_TYPES WHERE TYPE_NO = 40")).toString(),
        QStringLiteral("Канцелярская и сувенирная продукция"));
    // The distributor's templates were empty and are filled.
    EXPECT_EQ(
        w.scalar(QStringLiteral("SELECT NAKL_FILENAME || '|' || SF_FILENAME FROM CLIENTS WHERE INN = ?"),
             { kDistributorInn })
            .toString(),
        QStringLiteral("Шаблон накладной ТОРГ-12.xls|Шаблон счета-фактуры.xls"));
    // Filling is limited to the distributor: this other client also had no template and keeps
    // NULL.
    EXPECT_TRUE(
        w.scalar(QStringLiteral("SELECT NAKL_FILENAME FROM CLIENTS WHERE INN = '5001007329'")).isNull());

    // The pictures kept their rows and their counter: the next one is 4.
    EXPECT_EQ(w.column(QStringLiteral("SELECT MEDIA_FILE_NO FROM MEDIA_FILES ORDER BY 1")),
        QStringList({ QStringLiteral("1"), QStringLiteral("2") }));
    w.exec(QStringLiteral("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_LINK) VALUES (2, ?)"),
        { QString(255, QLatin1Char('p')) });
    // The highest number left is 2, so numbering by the maximum would give 3. The 4 shows that the
    // counter of numbers already handed out survived, and that the number of a deleted picture is
    // not used again.
    EXPECT_EQ(w.scalar(QStringLiteral("SELECT max(MEDIA_FILE_NO) FROM MEDIA_FILES")).toInt(), 4);

    // The recipient row is open.
    EXPECT_EQ(w.tdm().tbVarnel().value(QStringLiteral("INN")).toString(), kDistributorInn);
    EXPECT_DOUBLE_EQ(w.tdm().recipientDiscount(), 25.0);
}

TEST(Upgrade, FromLevelElevenRunsTwelveAndFourteenToEighteen)
{
    Workstation w(11);
    // The level is kept in the settings file and not in the catalogue, so making a level 11 file
    // is not enough. Without this line the upgrade would start as if no level were known.
    w.settings().WriteParamInt(platform::param::ModificNo, 11);
    w.open();
    EXPECT_EQ(w.modificNo(), 18);
    EXPECT_EQ(w.updater().runs, 1);
    expectDeliveredShape(w);
    // The late SIZE column stands where the update files have it before the copy runs.
    EXPECT_EQ(w.updater().attributeColumns, DeliveredTableColumns(QStringLiteral("ATTRIBUTES")));
    EXPECT_EQ(w.scalar(QStringLiteral("SELECT ENABLE FROM ATTRIBUTES WHERE ATTR_ID = 'F200a'")).toInt(), 1);
    // Modification 8 did not run again: the attribute the user removed stays away.
    EXPECT_EQ(w.scalar(QStringLiteral("SELECT count(*) FROM ATTRIBUTES WHERE ATTR_ID = 'BBK'")).toInt(), 0);
    // Repeat numbers are kept.
    EXPECT_EQ(
        w.column(QStringLiteral("SELECT SEQUENCE_NO FROM ATTR_VALUES WHERE ATTR_ID = 'M038' ORDER BY 1")),
        QStringList({ QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("5") }));
    // Templates the user chose are left alone.
    EXPECT_EQ(w.scalar(QStringLiteral("SELECT NAKL_FILENAME FROM CLIENTS WHERE INN = ?"), { kDistributorInn })
                  .toString(),
        QStringLiteral("Мой ТОРГ-12.xls"));
    EXPECT_EQ(
        w.scalar(QStringLiteral("SELECT PRODUCT_FORM_ONIX_CODE FROM DESCRIPTION_TYPES WHERE TYPE_NO = 40"))
            .toString(),
        QStringLiteral("ZA"));
    EXPECT_EQ(
        w.column(QStringLiteral("SELECT TYPE_NO FROM DESCR_ATTR_TYPE WHERE ATTR_ID = ? ORDER BY TYPE_NO"),
            { kAge }),
        ageCategoryTypes());
}

TEST(Upgrade, FromLevelThirteenRunsFourteenToEighteen)
{
    Workstation w(13);
    w.settings().WriteParamInt(platform::param::ModificNo, 13);
    // Bindings whose columns an older tool wrote in another order.
    w.exec(QStringLiteral("ALTER TABLE DESCR_ATTR_TYPE RENAME TO old_bindings"));
    // ATTR_ID comes first here, so any later copy that goes by position would put attribute ids
    // into TYPE_NO. The UNIQUE rule is repeated because the test checks at the end that it is
    // still in force.
    w.exec(QStringLiteral(
        "CREATE TABLE DESCR_ATTR_TYPE (ATTR_ID TEXT(20), TYPE_NO INTEGER, OBLIGATION_TYPE_NO INTEGER, "
        "SEQUENCE_NO INTEGER, OPTIONALLY BOOLEAN, UNIQUE (TYPE_NO, ATTR_ID))"));
    // Columns are named on both sides, so the rows arrive intact although the two tables order
    // them differently.
    w.exec(QStringLiteral(
        "INSERT INTO DESCR_ATTR_TYPE (ATTR_ID, TYPE_NO, OBLIGATION_TYPE_NO, SEQUENCE_NO, OPTIONALLY) "
        "SELECT ATTR_ID, TYPE_NO, OBLIGATION_TYPE_NO, SEQUENCE_NO, OPTIONALLY FROM old_bindings"));
    w.exec(QStringLiteral("DROP TABLE old_bindings"));
    const QString bindings
        = QStringLiteral("SELECT TYPE_NO || ' ' || ATTR_ID || ' ' || SEQUENCE_NO || ' ' || "
                         "OBLIGATION_TYPE_NO FROM DESCR_ATTR_TYPE ORDER BY 1");
    // Has to be read before open(), as the reference for what the upgrade may not change.
    const QStringList bindingsBefore = w.column(bindings);
    w.open();
    EXPECT_EQ(w.modificNo(), 18);
    EXPECT_EQ(w.updater().runs, 1);
    expectDeliveredShape(w);
    // Compared without sorting: for these two tables the upgrade must also restore the delivered
    // column order, not just the set of columns.
    for (const QString& table : { QStringLiteral("ATTRIBUTES"), QStringLiteral("DESCR_ATTR_TYPE") })
        EXPECT_EQ(w.columnsOf(table), DeliveredTableColumns(table)) << table.toStdString();
    EXPECT_EQ(w.updater().attributeColumns, DeliveredTableColumns(QStringLiteral("ATTRIBUTES")));
    // Rows, values and the one-binding-per-type rule came along.
    QStringList bindingsAfter = w.column(bindings);
    // The upgrade itself adds the bindings of the age attribute. With those taken out, the rest
    // must equal the list read before, row for row.
    bindingsAfter.removeIf([](const QString& b) { return b.contains(QStringLiteral("ВК")); });
    EXPECT_EQ(bindingsAfter, bindingsBefore);
    EXPECT_EQ(w.scalar(QStringLiteral("SELECT ENABLE FROM ATTRIBUTES WHERE ATTR_ID = 'F200a'")).toInt(), 1);
    EXPECT_EQ(
        w.scalar(QStringLiteral("SELECT count(*) FROM DESCR_ATTR_TYPE WHERE ATTR_ID = ?"), { kAge }).toInt(),
        ageCategoryTypes().size());
    // Type 1 is already bound to F200a, so the refusal shows that the UNIQUE rule outlived the
    // change of the table. accepts() is needed because exec() would count the refusal as a test
    // failure.
    EXPECT_FALSE(
        w.accepts(QStringLiteral("INSERT INTO DESCR_ATTR_TYPE (TYPE_NO, ATTR_ID) VALUES (1, 'F200a')")));
    EXPECT_EQ(
        w.scalar(QStringLiteral("SELECT \"SIZE\" FROM ATTRIBUTES WHERE ATTR_ID = 'F200a'")).toInt(), 200);
    EXPECT_EQ(
        w.column(QStringLiteral("SELECT SEQUENCE_NO FROM ATTR_VALUES WHERE ATTR_ID = 'M038' ORDER BY 1")),
        QStringList({ QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("5") }));
    EXPECT_EQ(
        w.scalar(QStringLiteral("SELECT count(*) FROM ATTRIBUTES_REFERENCE WHERE ATTR_ID = ?"), { kAge })
            .toInt(),
        5);
}

TEST(Upgrade, AtLevelEighteenNothingRunsAndNothingIsWritten)
{
    for (int stored : { 18 }) {
        Workstation w(-1);
        w.settings().WriteParamInt(platform::param::ModificNo, stored);
        const QStringList before = w.schemaText();
        // The settings file is compared byte by byte, so even writing the same level again in
        // another layout would be noticed. It is closed in between because a QFile that is still
        // open cannot be opened a second time.
        QFile ini(w.settings().fileName());
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        const QByteArray iniBefore = ini.readAll();
        ini.close();
        w.open();
        EXPECT_EQ(w.updater().runs, 0);
        EXPECT_EQ(w.modificNo(), stored);
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), iniBefore);
        EXPECT_EQ(w.schemaText(), before);
    }
}

TEST(Upgrade, LevelAboveTheProgramsStopsTheOpenWithoutTouchingAnything)
{
    Workstation w(-1);
    w.settings().WriteParamInt(platform::param::ModificNo, 25);
    const QStringList before = w.schemaText();
    // A local TDM, since OpenDatabase is expected to throw. The Workstation holds no TDM of its
    // own, so schemaText() below reads the file over a direct connection.
    TDM dm(w.folder(), w.settings(), w.dialogs());
    dm.setReferenceUpdater(&w.updater());
    try {
        dm.OpenDatabase();
        FAIL() << "a newer catalogue was opened";
    } catch (const platform::TomarelError& e) {
        // The text must be exactly this message, while the failed upgrades further down only have
        // to begin with theirs.
        EXPECT_EQ(e.text(), msg::SchemaTooNew);
    }
    EXPECT_FALSE(dm.isOpen());
    EXPECT_EQ(w.updater().runs, 0);
    EXPECT_EQ(w.modificNo(), 25);
    EXPECT_EQ(w.schemaText(), before);
}

TEST(Upgrade, UpToDateFileWithoutLevelGetsNothingTwice)
{
    // With no level stored, the steps run over a file that already has their results. Each must
    // notice this or be harmless when repeated; a second column, row or binding would show in the
    // comparisons below.
    Workstation w(-1);
    // What a user may have done since: values with repeat numbers, own
    // templates, and edits that the plain updates of the upgrade set back.
    w.exec(QStringLiteral("INSERT INTO PPUBLICATION (PRODUCT_NO, RecordReference) VALUES (1, 'A-1')"));
    for (int seq : { 0, 1, 5 })
        w.exec(QStringLiteral(
                   "INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (1, "
                   "'M038', ?, ?)"),
            { seq, QStringLiteral("v%1").arg(seq) });
    w.exec(
        QStringLiteral("UPDATE CLIENTS SET NAKL_FILENAME = 'Свой.xls' WHERE INN = ?"), { kDistributorInn });
    w.exec(QStringLiteral("UPDATE ATTRIBUTES SET ATTR_NAME = 'Старое имя' WHERE ATTR_ID = 'b284'"));
    w.exec(QStringLiteral(
        "UPDATE DESCRIPTION_TYPES SET PRODUCT_FORM_ONIX_CODE = 'QQ' WHERE TYPE_NO IN (29, 30, 31, 40)"));
    w.exec(
        QStringLiteral("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_LINK) VALUES (1, 'Pictures/1.jpg')"));
    // "set ENABLE = 1" stands behind the statement that adds the column, so
    // what the user switched off stays off.
    w.exec(QStringLiteral("UPDATE ATTRIBUTES SET ENABLE = 0 WHERE ATTR_ID = 'R014'"));
    w.exec(QStringLiteral("UPDATE DESCRIPTION_TYPES SET ENABLE = 0 WHERE TYPE_NO = 42"));

    const QStringList schemaBefore = w.schemaText();
    // Five row counts joined into one string, so one comparison finds an inserted duplicate in any
    // of these tables. They are taken after the preparing statements, so the user's own picture is
    // included.
    const QString counts = QStringLiteral(
        "SELECT (SELECT count(*) FROM ATTRIBUTES) || ' ' || (SELECT count(*) FROM ATTRIBUTES_REFERENCE) || ' "
        "' || "
        "(SELECT count(*) FROM DESCR_ATTR_TYPE) || ' ' || (SELECT count(*) FROM DESCRIPTION_TYPES) || ' ' || "
        "(SELECT count(*) FROM MEDIA_FILES)");
    const QString countsBefore = w.scalar(counts).toString();

    w.open();
    EXPECT_EQ(w.modificNo(), 18);
    EXPECT_EQ(w.updater().runs, 1);
    EXPECT_EQ(w.schemaText(), schemaBefore);
    EXPECT_EQ(w.scalar(counts).toString(), countsBefore);
    EXPECT_EQ(w.column(QStringLiteral(
                  "SELECT CURR_VALUE FROM ATTR_VALUES WHERE PRODUCT_NO = 1 ORDER BY SEQUENCE_NO")),
        QStringList({ QStringLiteral("v0"), QStringLiteral("v1"), QStringLiteral("v5") }));
    EXPECT_EQ(w.scalar(QStringLiteral("SELECT NAKL_FILENAME FROM CLIENTS WHERE INN = ?"), { kDistributorInn })
                  .toString(),
        QStringLiteral("Свой.xls"));
    // The name is written by a plain update and returns to the delivered text, like the ONIX codes
    // below. The template above is filled only where it is empty, so the user's file name stayed.
    EXPECT_EQ(w.scalar(QStringLiteral("SELECT ATTR_NAME FROM ATTRIBUTES WHERE ATTR_ID = 'b284'")).toString(),
        QStringLiteral("Тип содержания"));
    EXPECT_EQ(w.scalar(QStringLiteral("SELECT ENABLE FROM ATTRIBUTES WHERE ATTR_ID = 'R014'")).toInt(), 0);
    EXPECT_EQ(w.scalar(QStringLiteral("SELECT ENABLE FROM DESCRIPTION_TYPES WHERE TYPE_NO = 42")).toInt(), 0);
    EXPECT_EQ(w.column(QStringLiteral(
                  "SELECT coalesce(PRODUCT_FORM_ONIX_CODE, 'NULL') FROM DESCRIPTION_TYPES WHERE "
                  "TYPE_NO IN (29, 30, 31, 40) ORDER BY TYPE_NO")),
        QStringList({ QStringLiteral("CE"), QStringLiteral("CA"), QString(), QStringLiteral("ZA") }));
}

TEST(Upgrade, FailingReferenceUpdateDoesNotStopTheUpgrade)
{
    Workstation w(13);
    w.settings().WriteParamInt(platform::param::ModificNo, 13);
    // Stands for an update whose source file is missing. The error must not leave OpenDatabase, or
    // a user without that file could never get past this level.
    w.updater().fail = true;
    w.open();
    EXPECT_EQ(w.updater().runs, 1);
    EXPECT_EQ(w.modificNo(), 18);
    EXPECT_EQ(
        w.scalar(QStringLiteral("SELECT PRODUCT_FORM_ONIX_CODE FROM DESCRIPTION_TYPES WHERE TYPE_NO = 40"))
            .toString(),
        QStringLiteral("ZA"));
}

TEST(Upgrade, WithoutReferenceUpdaterModificationFourteenStillAdvances)
{
    Workstation w(13);
    w.settings().WriteParamInt(platform::param::ModificNo, 13);
    // Built by hand because Workstation::open() always sets an updater, and this case is about
    // having none.
    TDM dm(w.folder(), w.settings(), w.dialogs());
    ASSERT_TRUE(dm.OpenDatabase());
    EXPECT_EQ(w.modificNo(), 18);
}

TEST(Upgrade, UnguardedClassifierStepEndsTheUpgradeWithoutStoringTheLevel)
{
    Workstation w(0);
    // Something refuses the classifier attribute.
    w.exec(QStringLiteral("CREATE TRIGGER refuse_ktk BEFORE INSERT ON ATTRIBUTES WHEN NEW.ATTR_ID = 'KTK' "
                          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    {
        // The block destroys this TDM before the file is read directly and opened again.
        TDM dm(w.folder(), w.settings(), w.dialogs());
        dm.setReferenceUpdater(&w.updater());
        try {
            dm.OpenDatabase();
            FAIL() << "the upgrade did not fail";
        } catch (const platform::TomarelError& e) {
            EXPECT_TRUE(e.text().startsWith(msg::UpgradeFailed)) << e.text().toStdString();
        }
        // No run means that the failure came before modification 14, where the reference update is
        // called. The recipient table stays empty too, because the open never got that far.
        EXPECT_EQ(w.updater().runs, 0);
        EXPECT_TRUE(dm.tbVarnel().isEmpty());
    }
    EXPECT_EQ(w.modificNo(), -1);
    // What ran before the failing step stays: modification 12 and the first groups of 8.
    EXPECT_TRUE(w.columnsOf(QStringLiteral("ATTRIBUTES")).contains(QStringLiteral("SIZE")));
    EXPECT_TRUE(w.columnsOf(QStringLiteral("ATTRIBUTES")).contains(QStringLiteral("ENABLE")));
    // ... and nothing after it.
    EXPECT_TRUE(w.columnsOf(QStringLiteral("BARCODES")).isEmpty());

    // Once the cause is gone, the next start upgrades the whole way.
    w.exec(QStringLiteral("DROP TRIGGER refuse_ktk"));
    // No level was stored, so the upgrade starts from the beginning and meets its own earlier
    // work, such as the SIZE and ENABLE columns. It has to pass over these and carry on from the
    // step that failed.
    w.open();
    EXPECT_EQ(w.modificNo(), 18);
    expectDeliveredShape(w);
}

TEST(Upgrade, DisabledClassifierAttributeDoesNotBlockTheUpgrade)
{
    Workstation w(-1);
    w.exec(QStringLiteral("UPDATE ATTRIBUTES SET ENABLE = 0 WHERE ATTR_ID IN ('KTK', 'BBK')"));
    w.open();
    EXPECT_EQ(w.modificNo(), 18);
    // Exactly 2 means one row for each id: a disabled attribute counts as present, so it is
    // neither inserted again nor taken for a failed step.
    EXPECT_EQ(
        w.scalar(QStringLiteral("SELECT count(*) FROM ATTRIBUTES WHERE ATTR_ID IN ('KTK', 'BBK')")).toInt(),
        2);
}

TEST(Upgrade, ValueTableWithoutKeyKeepsItsRepeatNumbers)
{
    Workstation w(0);
    // A damaged file: the value table lost its key and holds repeats.
    w.exec(QStringLiteral("CREATE TABLE av_copy AS SELECT * FROM ATTR_VALUES"));
    w.exec(QStringLiteral("DROP TABLE ATTR_VALUES"));
    // No PRIMARY KEY here, so the file can hold rows that the upgrade must still fit under the
    // three-column key.
    w.exec(
        QStringLiteral("CREATE TABLE ATTR_VALUES (PRODUCT_NO INTEGER, ATTR_ID TEXT(10), SEQUENCE_NO DOUBLE, "
                       "CURR_VALUE TEXT(255))"));
    // Both rows share product and attribute and differ only in the repeat number. Setting it to 0,
    // as happens to old leftovers in the level 0 case, would make them collide under the new key
    // and lose one.
    w.exec(QStringLiteral("INSERT INTO ATTR_VALUES VALUES (1, 'M038', 0, 'a'), (1, 'M038', 1, 'b')"));
    w.open();
    EXPECT_EQ(w.modificNo(), 18);
    EXPECT_EQ(w.column(QStringLiteral("SELECT CURR_VALUE FROM ATTR_VALUES ORDER BY SEQUENCE_NO")),
        QStringList({ QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(w.keyOf(QStringLiteral("ATTR_VALUES")).size(), 3);
}

namespace {

// Takes the write lock of the catalogue from another connection while the
// upgrade is under way, as a second program might.
class LockingUpdater : public ReferenceUpdater {
public:
    // The name is the only link between the two methods: Qt keeps the connection registered under
    // it after the local handle is gone, so the transaction stays open until release() looks it
    // up.
    const QString name = QStringLiteral("upgrade-test-locker");
    void RunReferenceUpdate(TDM& dm) override
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dm.databaseFile());
        ASSERT_TRUE(db.open());
        // IMMEDIATE takes the write lock at once, whereas a plain BEGIN would wait for the first
        // write. From here on the catalogue can still be read, but the upgrade's next write is
        // refused.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    void release()
    {
        {
            // The false keeps Qt from opening the connection if it should be closed. The block
            // drops the handle before the connection is removed, as in withDb.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

} // namespace

TEST(Upgrade, LockLostDuringTheUpgradeIsNoSilentSuccess)
{
    Workstation w(13);
    w.settings().WriteParamInt(platform::param::ModificNo, 13);
    // Declared outside the block so that it outlives the TDM that holds its address.
    LockingUpdater locker;
    {
        TDM dm(w.folder(), w.settings(), w.dialogs());
        dm.setReferenceUpdater(&locker);
        try {
            dm.OpenDatabase();
            // ADD_FAILURE and not FAIL, because FAIL would return from the test at once and leave
            // the lock in place without calling release().
            ADD_FAILURE() << "the upgrade passed although the file was locked";
        } catch (const platform::TomarelError& e) {
            EXPECT_TRUE(e.text().startsWith(msg::UpgradeFailed)) << e.text().toStdString();
        }
        // Must come before the second open, whose writes would otherwise meet the same lock.
        locker.release();
    }
    // Not stored: the next start runs the rest.
    EXPECT_EQ(w.modificNo(), 13);
    // This open uses the Workstation's counting updater, which takes no lock, so the steps from 14
    // on can run to the end.
    w.open();
    EXPECT_EQ(w.modificNo(), 18);
    expectDeliveredShape(w);
}
