// The workstation folder (app/workstation.h) and the demo catalogue: which
// folder the program works in and where its delivered content lies, laying
// out a new folder (catalogue, settings, content) while user files and an
// existing catalogue stay untouched, and the demo catalogue checked as a whole
// for consistent, repeatable data. Real files in temporary folders; the
// delivered content comes from tests/data/app/content.

#include "app/start/demo_catalogue.h"
#include "app/start/workstation.h"
#include "common/test_support.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "values/identifiers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

using namespace tomarel;

namespace {

// Creates the parent folders and replaces the content of an existing file. ASSERT_TRUE leaves only
// this helper, so after a failed open the calling test still runs on.
void touch(const QString& path, const QByteArray& text = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A file that is missing or cannot be opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A connection to a catalogue file for the checks of one test.
class Catalogue {
public:
    // Qt keeps connections in a process-wide registry by name, so each object takes a new name
    // from the counter and two catalogues can be open side by side.
    explicit Catalogue(const QString& path) : m_name(QStringLiteral("ws-test-%1").arg(++s_counter))
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Catalogue()
    {
        // The handle is a temporary that is gone by the next line, because removeDatabase() needs
        // that no QSqlDatabase object still uses the connection.
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // First column of the first row. A failing statement or an empty result gives an invalid
    // value, which toInt() reads as 0.
    QVariant scalar(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }
    // First column of all rows as text, in the order of the query; a failing statement gives an
    // empty list.
    QStringList column(const QString& sql) const
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (q.exec(sql))
            while (q.next())
                out.append(q.value(0).toString());
        return out;
    }

private:
    // Shared by all objects and never reset, so a connection name is not used twice in one run.
    static inline int s_counter = 0;
    QString m_name;
};

// Length and digits are checked first, so the check digit is computed only from twelve digits. For
// 9780306406157 the weighted sum of the first twelve is 93, which calls for 7, and the last digit
// is 7.
bool validEan13(const QString& digits)
{
    if (digits.size() != 13)
        return false;
    for (QChar c : digits)
        if (!c.isDigit())
            return false;
    return values::Ean13CheckDigit(digits.left(12)) == digits.mid(12);
}

} // namespace

// Each case drops the source that won before it, so the next one in rank has to decide. The
// folders set up first differ in what marks them: one holds only tomarel.ini, one only arm.db, one
// nothing.
TEST(WorkstationFolder, ResolvesInTheDocumentedOrder)
{
    test::TempDir dir;
    const QString portable = dir.file("portable");
    touch(portable + "/tomarel.ini");
    const QString portableDb = dir.file("portabledb");
    touch(portableDb + "/arm.db");
    const QString plain = dir.file("plain");
    QDir().mkpath(plain);

    // The inputs of one resolution; env holds NAME=value strings.
    struct Case {
        const char* what;
        QString workdir;
        QString exe;
        QStringList env;
        QString expected;
    };
    // The first case sets all the stronger sources at once, and its path "w/../given" must come
    // back cleaned as "given".
    const QList<Case> cases{
        {"--workdir wins over everything", dir.file("w/../given"), portable,
         {"TOMAREL_HOME=" + dir.file("home")}, dir.file("given")},
        {"then TOMAREL_HOME", {}, portable, {"TOMAREL_HOME=" + dir.file("home"), "XDG_DATA_HOME=/x"},
         dir.file("home")},
        {"then the executable's folder holding tomarel.ini", {}, portable, {"XDG_DATA_HOME=/x"}, portable},
        {"or holding arm.db", {}, portableDb, {"XDG_DATA_HOME=/x"}, portableDb},
        {"an empty executable folder is not a workstation", {}, plain, {"XDG_DATA_HOME=/x/y"}, "/x/y/tomarel"},
        {"without XDG_DATA_HOME: ~/.local/share", {}, plain, {"HOME=/home/u"}, "/home/u/.local/share/tomarel"},
        {"a relative XDG_DATA_HOME is ignored", {}, plain, {"HOME=/home/u", "XDG_DATA_HOME=rel"},
         "/home/u/.local/share/tomarel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts empty rather than from the system environment, so variables of the machine
        // running the test cannot change the result.
        QProcessEnvironment env;
        // Splits at the first "=" only, so a value containing another "=" would stay whole.
        for (const QString& kv : c.env)
            env.insert(kv.section('=', 0, 0), kv.section('=', 1));
        EXPECT_EQ(app::ResolveWorkstationFolder(c.workdir, c.exe, env), c.expected);
    }

    // TOMAREL_HOME is set to show that the demo folder does not follow it: the demo goes to its
    // own folder under XDG_DATA_HOME unless a folder is given.
    QProcessEnvironment env;
    env.insert("XDG_DATA_HOME", "/d");
    env.insert("TOMAREL_HOME", "/ignored");
    EXPECT_EQ(app::DemoWorkstationFolder({}, env), "/d/tomarel-demo");
    EXPECT_EQ(app::DemoWorkstationFolder(dir.file("demo"), env), dir.file("demo"));
}

// Only folders are created here: having app/workstation below it is enough for a resources folder
// to be accepted, with no file in it.
TEST(WorkstationFolder, DeliveredContentIsFoundByVariableOrBesideTheProgram)
{
    test::TempDir dir;
    const QString share = dir.file("share");
    QDir().mkpath(share + "/app/workstation/Help");
    const QString installed = dir.file("inst");
    QDir().mkpath(installed + "/bin");
    QDir().mkpath(installed + "/share/tomarel/resources/app/workstation");

    QProcessEnvironment env;
    env.insert("TOMAREL_RESOURCES", share);
    // The installed share folder exists too, so this shows the variable winning over it.
    EXPECT_EQ(app::DeliveredContentFolder(installed + "/bin", env), share + "/app/workstation");
    EXPECT_EQ(app::DeliveredContentFolder(installed + "/bin", QProcessEnvironment()),
              installed + "/share/tomarel/resources/app/workstation");
    // ResourcesFolder gives the root, and DeliveredContentFolder gives app/workstation below that
    // root.
    EXPECT_EQ(app::ResourcesFolder(installed + "/bin", QProcessEnvironment()),
              installed + "/share/tomarel/resources");

    // Beside the program wins over the share folder; a variable naming a
    // folder without the content is passed over.
    QDir().mkpath(installed + "/bin/resources/app/workstation");
    // This folder is not created, so the variable points at nothing usable and the search goes on
    // to the program's own folder.
    env.insert("TOMAREL_RESOURCES", dir.file("empty"));
    EXPECT_EQ(app::ResourcesFolder(installed + "/bin", env), installed + "/bin/resources");

    // A program inside a source tree does not search upwards for it.
    const QString source = dir.file("src");
    QDir().mkpath(source + "/resources/app/workstation");
    QDir().mkpath(source + "/build/src/app");
    // The resources lie three levels above the program folder. Finding nothing is reported as an
    // empty path, not as an error.
    EXPECT_EQ(app::ResourcesFolder(source + "/build/src/app", QProcessEnvironment()), QString());
    EXPECT_EQ(app::DeliveredContentFolder(source + "/build/src/app", QProcessEnvironment()), QString());
}

TEST(WorkstationFolder, LayOutCreatesCatalogueSettingsAndFoldersKeepingUserFiles)
{
    test::TempDir dir;
    const QString ws = dir.file("ws/inner");
    // The user's file is there before the layout. A folder that holds only such files still counts
    // as new.
    touch(ws + "/Help/index.html", "мой файл");
    ASSERT_TRUE(app::IsNewWorkstationFolder(ws));

    app::LayOutWorkstationFolder(ws, test::dataPath("app/content"));

    EXPECT_FALSE(app::IsNewWorkstationFolder(ws));
    for (const char* sub : {"Pictures", "Help", "Templates"})
        EXPECT_TRUE(QFileInfo(QDir(ws).filePath(sub)).isDir()) << sub;
    // The layout must keep the text already there, while the delivered template, which had no
    // counterpart, is copied from its subfolder byte for byte.
    EXPECT_EQ(readAll(ws + "/Help/index.html"), QByteArray("мой файл"));
    EXPECT_EQ(readAll(ws + "/Templates/old/a.txt"), readAll(test::dataPath("app/content/Templates/old/a.txt")));
    platform::SettingsStore settings(ws + "/tomarel.ini");
    EXPECT_EQ(settings.ReadParamInt("ModificNo", 0), 18);
    Catalogue db(ws + "/arm.db");
    // A new catalogue comes with its reference tables filled but without products.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM STATUS_TYPES").toInt(), 6);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM PPUBLICATION").toInt(), 0);
}

// Both catalogue file names block the layout. The refusal has to come before anything is written,
// so neither settings nor content folders may appear beside the old file.
TEST(WorkstationFolder, LayOutRefusesAFolderWithACatalogueAndLeavesItUntouched)
{
    test::TempDir dir;
    for (const char* file : {"arm.db", "arm.mdb"}) {
        SCOPED_TRACE(file);
        // Each file name gets its own folder, so one round cannot affect the other.
        const QString ws = dir.file(file) + ".ws";
        touch(ws + "/" + file, "old catalogue");
        try {
            app::LayOutWorkstationFolder(ws, test::dataPath("app/content"));
            ADD_FAILURE() << "no error";
        } catch (const platform::TomarelError& e) {
            // Only the beginning is compared, as the path of the catalogue found follows it.
            EXPECT_TRUE(e.text().startsWith("Папка уже содержит базу данных каталога")) << e.what();
        }
        EXPECT_EQ(readAll(ws + "/" + file), QByteArray("old catalogue"));
        EXPECT_FALSE(QFileInfo::exists(ws + "/tomarel.ini"));
        EXPECT_FALSE(QFileInfo::exists(ws + "/Help"));
    }
}

// A catalogue at the fallback place belongs to the folder: the start lays
// out only the program's folders beside it, and laying out a new folder is
// refused.
TEST(WorkstationFolder, ACatalogueAtTheFallbackPlaceIsNotANewFolder)
{
    for (const char* fallback : {"Database/spell.db", "Database/spell.mdb"}) {
        SCOPED_TRACE(fallback);
        test::TempDir dir;
        // The fallback place is beside the workstation folder, not inside it: Database and ws
        // share a parent.
        touch(dir.file(fallback), "catalogue");
        const QString ws = dir.file("ws");
        QDir().mkpath(ws);
        // The folder itself is empty, so only the catalogue beside it can make this false.
        EXPECT_FALSE(app::IsNewWorkstationFolder(ws));
        try {
            app::LayOutWorkstationFolder(ws, test::dataPath("app/content"));
            ADD_FAILURE() << "no error";
        } catch (const platform::TomarelError& e) {
            EXPECT_EQ(e.text(), app::wsmsg::CatalogueExists + dir.file(fallback));
        }
        EXPECT_EQ(QDir(ws).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

        app::PrepareWorkstationFolder(ws, test::dataPath("app/content"));
        // entryList() sorts by name, hence the alphabetical order. The exact comparison also shows
        // that no arm.db or tomarel.ini was added.
        EXPECT_EQ(QDir(ws).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  (QStringList{"Help", "Pictures", "Templates"}));
        EXPECT_EQ(readAll(ws + "/Templates/old/a.txt"), readAll(test::dataPath("app/content/Templates/old/a.txt")));
        EXPECT_EQ(readAll(dir.file(fallback)), QByteArray("catalogue"));
    }
    // The start lays out a new folder whole and leaves a set-up one alone.
    test::TempDir dir;
    // Without a content folder the catalogue is still created.
    app::PrepareWorkstationFolder(dir.file("new"), {});
    EXPECT_TRUE(QFileInfo::exists(dir.file("new/arm.db")));
    // The settings file alone marks a folder as set up; then not even the content folders are
    // added.
    touch(dir.file("set-up/tomarel.ini"), "[Params]\n");
    app::PrepareWorkstationFolder(dir.file("set-up"), test::dataPath("app/content"));
    EXPECT_EQ(QDir(dir.file("set-up")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"tomarel.ini"});
}

// The layout takes a callback that prepares the new catalogue. When it throws, the error reaches
// the caller and neither catalogue nor settings may stay behind, since either one would stop the
// folder from counting as new and block a second try.
TEST(WorkstationFolder, FailingPreparationLeavesTheFolderNew)
{
    test::TempDir dir;
    const QString ws = dir.file("ws");
    // The return type is spelled out because the body only throws, and the lambda would otherwise
    // be deduced as returning void.
    EXPECT_THROW(app::LayOutWorkstationFolder(ws, {},
                                              [](const QString&) -> app::ParamValues {
                                                  throw platform::TomarelError("сбой");
                                              }),
                 platform::TomarelError);
    EXPECT_FALSE(QFileInfo::exists(ws + "/arm.db"));
    EXPECT_FALSE(QFileInfo::exists(ws + "/tomarel.ini"));
    EXPECT_TRUE(app::IsNewWorkstationFolder(ws));
    // The next try succeeds.
    app::LayOutWorkstationFolder(ws, {});
    EXPECT_TRUE(QFileInfo::exists(ws + "/arm.db"));
}

// Lays out a folder with the demo filler as callback, then reads the result back through the
// settings and SQL. Most checks count the rows that break a rule and expect 0.
TEST(DemoCatalogue, FillsAConsistentRealisticCatalogue)
{
    test::TempDir dir;
    const QString ws = dir.file("demo");
    app::LayOutWorkstationFolder(ws, {}, [](const QString& c) { return app::FillDemoCatalogue(c); });
    platform::SettingsStore settings(ws + "/tomarel.ini");
    // The owner's number has to agree in two places: in the settings here and in the CLIENTS table
    // below.
    EXPECT_EQ(settings.ReadParamStr("INN", {}), app::kDemoOwnerInn);
    EXPECT_EQ(settings.ReadParamInt("ModificNo", 0), 18);

    Catalogue db(ws + "/arm.db");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM PPUBLICATION").toInt(), app::kDemoProductCount);
    EXPECT_EQ(db.scalar("SELECT CLIENT_NAME FROM CLIENTS WHERE INN = '" + app::kDemoOwnerInn + "'").toString(),
              app::kDemoOwnerName);
    // The distributor of the delivered catalogue is still there.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM CLIENTS").toInt(), 2);
    // The cast makes the sort numeric and the text plain "1" to "5"; all five statuses must occur.
    EXPECT_EQ(db.column("SELECT DISTINCT CAST(STATUS_NO AS INTEGER) FROM PPUBLICATION ORDER BY 1"),
              (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_GT(db.scalar("SELECT count(*) FROM PPUBLICATION WHERE DESCRIPTION_TYPE_NO = 1").toInt(),
              app::kDemoProductCount * 3 / 4);
    EXPECT_GE(db.scalar("SELECT count(DISTINCT DESCRIPTION_TYPE_NO) FROM PPUBLICATION").toInt(), 3);
    // One count for all incomplete rows: a product needs F200a, a record reference, and a price
    // and cost above zero.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM PPUBLICATION WHERE F200a IS NULL OR F200a = '' OR PRICE <= 0 "
                        "OR COST <= 0 OR RecordReference IS NULL")
                  .toInt(),
              0);
    // Every availability code and type is one the catalogue knows.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM PPUBLICATION WHERE AVAILABILITY_STATUS <> '' AND "
                        "AVAILABILITY_STATUS NOT IN (SELECT ID FROM AVAILABILITY_STATUSES)")
                  .toInt(),
              0);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM PPUBLICATION WHERE DESCRIPTION_TYPE_NO NOT IN "
                        "(SELECT TYPE_NO FROM DESCRIPTION_TYPES)")
                  .toInt(),
              0);

    for (const QString& barcode : db.column("SELECT BARCODE FROM PPUBLICATION"))
        EXPECT_TRUE(validEan13(barcode)) << barcode.toStdString();
    // Products may lack F010a, but not all of them.
    const QStringList isbns = db.column("SELECT F010a FROM PPUBLICATION WHERE F010a <> ''");
    EXPECT_FALSE(isbns.isEmpty());
    // Taken by value, because remove() strips the hyphens from the string itself.
    for (QString isbn : isbns)
        EXPECT_TRUE(validEan13(isbn.remove('-'))) << isbn.toStdString();
    // Where F010a is filled, it must be the barcode with hyphens added.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM PPUBLICATION WHERE F010a <> '' AND "
                        "replace(F010a, '-', '') <> BARCODE")
                  .toInt(),
              0);
    EXPECT_EQ(db.scalar("SELECT count(DISTINCT BARCODE) FROM PPUBLICATION").toInt(), app::kDemoProductCount);

    // Every mirrored column agrees with the stored attribute value, both ways.
    const QStringList mirrored{"F200a", "F700a", "F010a", "F210c", "F210a", "F210d", "F225a", "F205a",
                               "F0109", "F215a", "F215d", "F9121", "F9122", "F675a", "F9123", "F700b",
                               "A001",  "A002",  "A003",  "A004",  "A005",  "A006",  "A007",  "F200f",
                               "b035B11", "b035C01", "b035A07", "b035B06"};
    for (const QString& id : mirrored) {
        SCOPED_TRACE(id.toStdString());
        const QString col = "p.\"" + id + "\"";
        // The LEFT JOIN keeps products without an attribute row, and coalesce makes NULL, a
        // missing row and an empty text equal. A filled column without its row is counted, and so
        // is a filled row whose column is empty.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM PPUBLICATION p LEFT JOIN ATTR_VALUES v ON "
                            "v.PRODUCT_NO = p.PRODUCT_NO AND v.ATTR_ID = '" + id + "' "
                            "WHERE coalesce(" + col + ", '') <> coalesce(v.CURR_VALUE, '')")
                      .toInt(),
                  0);
    }
    // This attribute is not in the mirrored list, so its presence is checked on its own.
    EXPECT_GT(db.scalar("SELECT count(*) FROM ATTR_VALUES WHERE ATTR_ID = 'ВК'").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM ATTR_VALUES WHERE ATTR_ID NOT IN (SELECT ATTR_ID FROM ATTRIBUTES)")
                  .toInt(),
              0);
}

// Benchmarks fill catalogues of any size with the same filler: past a
// thousand products every code is still thirteen digits, valid and unique.
TEST(DemoCatalogue, AnySizeKeepsItsCodesValidAndUnique)
{
    // Being constexpr, it can be used in the lambda below without a capture.
    constexpr int count = 12000;
    test::TempDir dir;
    const QString ws = dir.file("large");
    app::LayOutWorkstationFolder(ws, {}, [](const QString& c) { return app::FillDemoCatalogue(c, count); });
    Catalogue db(ws + "/arm.db");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM PPUBLICATION").toInt(), count);
    EXPECT_EQ(db.scalar("SELECT count(DISTINCT BARCODE) FROM PPUBLICATION").toInt(), count);
    // Equal counts with and without DISTINCT mean no repeats, however many products have the
    // field.
    EXPECT_EQ(db.scalar("SELECT count(DISTINCT F010a) FROM PPUBLICATION WHERE F010a <> ''").toInt(),
              db.scalar("SELECT count(*) FROM PPUBLICATION WHERE F010a <> ''").toInt());
    EXPECT_EQ(db.scalar("SELECT count(DISTINCT RecordReference) FROM PPUBLICATION").toInt(), count);
    // Failures are added up and checked once, instead of one assertion for each of the thousands
    // of codes.
    int invalid = 0;
    for (const QString& barcode : db.column("SELECT BARCODE FROM PPUBLICATION"))
        invalid += !validEan13(barcode);
    for (QString isbn : db.column("SELECT F010a FROM PPUBLICATION WHERE F010a <> ''"))
        invalid += !validEan13(isbn.remove('-'));
    EXPECT_EQ(invalid, 0);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM PPUBLICATION WHERE F010a <> '' AND "
                        "replace(F010a, '-', '') <> BARCODE")
                  .toInt(),
              0);
}

// Fills two separate folders with 40 products each and compares them as text. Prices, statuses and
// update dates are part of it, so a filler that took them from the clock or from unseeded random
// numbers would fail here.
TEST(DemoCatalogue, IsTheSameEveryTime)
{
    test::TempDir dir;
    QStringList dumps;
    for (const char* name : {"one", "two"}) {
        const QString ws = dir.file(name);
        app::LayOutWorkstationFolder(ws, {}, [](const QString& c) { return app::FillDemoCatalogue(c, 40); });
        Catalogue db(ws + "/arm.db");
        // In SQL, joining with NULL makes the whole row NULL, so F700a is replaced by an empty
        // text where it is missing. The ORDER BY is needed because row order is otherwise not
        // guaranteed.
        dumps.append(db.column("SELECT RecordReference || F200a || coalesce(F700a, '') || PRICE || STATUS_NO "
                               "|| DATE_UPDATE FROM PPUBLICATION ORDER BY PRODUCT_NO")
                         .join('\n'));
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    // Two failed queries would also give equal dumps, so the text must not be empty.
    EXPECT_FALSE(dumps[0].isEmpty());
}
