// The server commands of the real program: --init-server, --copy-to-server
// and --copy-from-server against the test PostgreSQL, and the price list
// exported from the server being the file exported from the SQLite
// catalogue it was copied from.

#include "common/test_support.h"
#include "platform/settings.h"
#include "store/pg/server_settings.h"
#include "store/schema/schema.h"
#include "store/test_tdm_fixture.h"
#include "transfer/zip_archives.h"

#include <gtest/gtest.h>

#include <QDir>
#include <iostream>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

using namespace tomarel;
using tomarel::test::ProgramRun;
using tomarel::test::runTomarel;

namespace {

// The same number goes into the ini, the CLIENTS row and the FromSAN of the generated price list,
// so what is imported comes from the workstation's own owner.
const QString kOwner = QStringLiteral("7712345678");

// A workstation folder with an owner, two products and the test server named in [Database] (still on SQLite).
QString station(const QString& folder, const test::ServerDatabase& server)
{
    QDir().mkpath(folder);
    // EXPECT is used in the helpers that return a value: a fatal gtest check returns without one
    // and compiles only in void functions.
    EXPECT_TRUE(store::CreateDeliveredCatalogue(QDir(folder).filePath("arm.db")));
    platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
    settings.WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
    settings.WriteParamStr(platform::param::INN, kOwner);
    store::ServerSettings s = server.settings();
    // The address is the server's but the driver is SQLite, so the program works on arm.db until
    // --copy-to-server switches the seat.
    s.driver = store::kSqliteDriver;
    EXPECT_TRUE(store::WriteServerSettings(settings, s));
    // Qt keeps connections by name for the whole process and a test may build several stations, so
    // each gets a fresh name. The block below ends before removeDatabase(), because the database
    // and query objects must be gone by then.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(QDir(folder).filePath("arm.db"));
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        q.prepare("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES (?, 'Издательство')");
        q.addBindValue(kOwner);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        for (const char* article : {"B-1", "B-2"}) {
            q.prepare("INSERT INTO PPUBLICATION (RecordReference, STATUS_NO, F200a, COST, DISCOUNT_DIF, QTY, PRICE, "
                      "DESCRIPTION_TYPE_NO, DATE_UPDATE) VALUES (?, 2, ?, 1000, 10, 4, 99.5, 1, '2026-03-01 10:00:00')");
            q.addBindValue(QString::fromLatin1(article));
            q.addBindValue(QString(QString("Книга ") + QString::fromLatin1(article)));
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        // The catalogue is new, so product 1 is B-1, the first row inserted. This is the only
        // attribute value, which is why the copy later reports two products and one value.
        q.prepare("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (1, 'F700a', 0, 'Автор')");
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(name);
    return folder;
}

// The file's text without the moments it was written at.
QString withoutDates(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QString text = QString::fromUtf8(f.readAll());
    // Eight digits, then an optional time and zone: "20260301T1000+0300" becomes "#". Longer
    // numbers are caught too, 7712345678 turning into "#78". That does no harm to a comparison, as
    // both files go through the same replacement, but a difference within such digits would not be
    // seen.
    static const QRegularExpression moment(QStringLiteral("\\d{8}(T\\d{4,6}([+-]\\d{4}|Z)?)?"));
    text.replace(moment, QStringLiteral("#"));
    return text;
}

// Per article: its title, its mirrored author and how many values it has.
QStringList serverProducts(const test::ServerDatabase& server)
{
    QStringList out;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = server.open(name);
        QSqlQuery q(db);
        // Gives one line per product, such as "K-7|title|author|4", sorted by article. Comparing
        // the line as a whole shows a missing author or attribute value as a difference.
        EXPECT_TRUE(q.exec("SELECT p.\"RecordReference\", p.\"F200a\", p.\"F700a\", "
                           "(SELECT count(*) FROM \"ATTR_VALUES\" v WHERE v.\"PRODUCT_NO\" = p.\"PRODUCT_NO\") "
                           "FROM \"PPUBLICATION\" p ORDER BY 1"))
            << q.lastError().text().toStdString();
        while (q.next())
            out << QStringList { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString() }.join('|');
        // Values or keys whose product is missing would be the remains of a half-written product.
        // The query above starts from the products and could not show them, so they are counted
        // separately on each call.
        for (const char* orphans : { "SELECT count(*) FROM \"ATTR_VALUES\" WHERE \"PRODUCT_NO\" NOT IN (SELECT \"PRODUCT_NO\" FROM \"PPUBLICATION\")",
                 "SELECT count(*) FROM \"PUBLICATION_KEYS\" WHERE \"PRODUCT_NO\" NOT IN (SELECT \"PRODUCT_NO\" FROM \"PPUBLICATION\")" }) {
            EXPECT_TRUE(q.exec(orphans) && q.next());
            EXPECT_EQ(q.value(0).toInt(), 0) << orphans;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// A price list of the owner with `count` products K-0, K-1, ...
QString priceFile(const QString& file, int count)
{
    QString body;
    // The number runs through every field, so products cannot be mistaken for one another: K-7 has
    // title 7, author 7 and 107 pages. One arg(i) fills all the %1 places.
    for (int i = 0; i < count; ++i)
        body += QString("<Product><RecordReference>K-%1</RecordReference><NotificationType>03</NotificationType>"
                        "<Title><TitleType>01</TitleType><TitleText>Книга %1</TitleText></Title>"
                        "<Contributor><ContributorRole>A01</ContributorRole><KeyNames>Автор%1</KeyNames></Contributor>"
                        "<NumberOfPages>%2</NumberOfPages></Product>")
                    .arg(i)
                    .arg(100 + i);
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ONIXMessage><Header><FromSAN>" + kOwner
                + "</FromSAN></Header>" + body + "</ONIXMessage>")
                .toUtf8());
    return file;
}

} // namespace

TEST(ServerCommands, AKilledImportOnTheServerLeavesEveryProductWholeOrAbsent)
{
    // GTEST_SKIP leaves the test at once, so on a machine without the server it counts as skipped,
    // not failed.
    if (test::testServerHost().isEmpty())
        GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
    test::TempDir d;
    const QString file = priceFile(d.file("price.xml"), 400);

    // What a whole run stores on the server is what each product must be, or absent.
    test::ServerDatabase whole;
    const QString reference = station(d.file("reference"), whole);
    // The copy also switches the seat, so the import that follows writes to the server.
    ASSERT_EQ(runTomarel({"--workdir", reference, "--copy-to-server"}).exitCode, 0);
    // Only the import is timed, since the moments of the kill are taken from its length: a run of
    // 2000 ms is stopped at 500, 1000 and 1500.
    QElapsedTimer t;
    t.start();
    const ProgramRun full = runTomarel({"--workdir", reference, "--import-onix", file, "--update", "all"});
    ASSERT_EQ(full.exitCode, 0) << full.err.toStdString();
    const int ms = int(t.elapsed());
    const QStringList expected = serverProducts(whole);
    // The 400 imported products plus B-1 and B-2 from station().
    ASSERT_EQ(expected.size(), 402);

    for (const int at : { ms / 4, ms / 2, ms * 3 / 4 }) {
        SCOPED_TRACE(at);
        // Every moment gets its own database and folder, so nothing left by one kill can count in
        // the next round.
        test::ServerDatabase server;
        const QString ws = station(d.file(QString("ws%1").arg(at)), server);
        ASSERT_EQ(runTomarel({"--workdir", ws, "--copy-to-server"}).exitCode, 0);
        // Started directly because runTomarel() returns only with the exit code, and this run has
        // to be stopped halfway.
        QProcess p;
        p.start(QStringLiteral(TOMAREL_BINARY_DIR "/src/app/tomarel"), {"--workdir", ws, "--import-onix", file, "--update", "all"});
        ASSERT_TRUE(p.waitForStarted(10000));
        // A run that finishes before its moment is no failure: all its products are then whole.
        // Otherwise kill() ends the process with no chance to tidy up, and the second wait lets it
        // be gone before the server is read.
        if (!p.waitForFinished(at)) {
            p.kill();
            p.waitForFinished(10000);
        }
        const QStringList found = serverProducts(server);
        // The number of products is left open, since it depends on how far the import came. What
        // must hold is that each one found equals, value for value, a product of the full run.
        for (const QString& product : found)
            EXPECT_TRUE(expected.contains(product)) << product.toStdString();
        std::cout << "killed after " << at << " of " << ms << " ms: " << found.size() << " products" << std::endl;
        // The seat opens the catalogue again.
        const ProgramRun again = runTomarel({"--workdir", ws, "--upgrade"});
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    }
}

TEST(ServerCommands, AConnectionLostMidImportKeepsTheWrittenBatchesAndSaysSo)
{
    if (test::testServerHost().isEmpty())
        GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
    test::TempDir d;
    // Eight batches of 500, which leaves room to cut the connection after the first is in and
    // before the last.
    const int total = 4000;
    const QString file = priceFile(d.file("price.xml"), total);
    test::ServerDatabase server;
    const QString ws = station(d.file("ws"), server);
    ASSERT_EQ(runTomarel({"--workdir", ws, "--copy-to-server"}).exitCode, 0);

    QProcess p;
    p.start(QStringLiteral(TOMAREL_BINARY_DIR "/src/app/tomarel"), {"--workdir", ws, "--import-onix", file, "--update", "all"});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Once a batch is in, the administrator ends the program's session.
    const QString name = QUuid::createUuid().toString();
    // Stays 0 when the import ends, or a minute passes, without a batch being seen; the check
    // after the loop then fails instead of judging a run that was not interrupted.
    int ended = 0;
    {
        QSqlDatabase db = server.open(name);
        QSqlQuery q(db);
        QElapsedTimer t;
        t.start();
        // This is a second connection, and PostgreSQL does not show it uncommitted rows. The first
        // K- row it sees therefore means that a whole batch has been committed.
        while (p.state() == QProcess::Running && t.elapsed() < 60000) {
            ASSERT_TRUE(q.exec("SELECT count(*) FROM \"PPUBLICATION\" WHERE \"RecordReference\" LIKE 'K-%'"));
            ASSERT_TRUE(q.next());
            if (q.value(0).toInt() > 0) {
                // Ends every session on this test database except the one asking, and returns how
                // many there were. The program is expected to hold exactly one.
                ASSERT_TRUE(q.exec("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                   "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
                ASSERT_TRUE(q.next());
                ended = q.value(0).toInt();
                break;
            }
            QThread::msleep(10);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(ended, 1) << "the import ended before a batch was seen";
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(test::u("Соединение с сервером базы данных ") + test::testServerHost() + ":")) << err.toStdString();
    EXPECT_TRUE(err.contains(test::u("потеряно во время загрузки"))) << err.toStdString();
    // The number in the message is compared below with the products on the server, so it has to
    // count products, not batches.
    static const QRegularExpression kept(test::u("записанных пакетов: (\\d+)"));
    const QRegularExpressionMatch m = kept.match(err);
    ASSERT_TRUE(m.hasMatch()) << err.toStdString();
    const int told = m.captured(1).toInt();

    // Whole batches stayed, the one in flight is absent, each product whole.
    const QStringList found = serverProducts(server);
    // The filter drops B-1 and B-2, which came with the copy and not with the import.
    QStringList imported = found.filter(QRegularExpression("^K-"));
    EXPECT_EQ(imported.size(), told);
    EXPECT_GT(told, 0);
    EXPECT_LT(told, total);
    // After two batches, for example, the message must say 1000 and the server hold 1000 products.
    // A remainder here would mean that part of a batch had stayed.
    EXPECT_EQ(told % 500, 0) << told;
    // The fourth field is the number of attribute values; each generated product has four when
    // whole.
    for (const QString& product : imported)
        EXPECT_TRUE(product.endsWith("|4")) << product.toStdString(); // every value of it
    std::cout << "lost after " << told << " of " << total << " products: " << err.toStdString() << std::endl;
}

TEST(ServerCommands, CopyToTheServerSwitchesTheSeatAndTheServerExportsTheSameFile)
{
    if (test::testServerHost().isEmpty())
        GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
    test::TempDir d;
    test::ServerDatabase server;
    const QString ws = station(d.file("ws"), server);
    // Exported before the copy, while the seat is still on arm.db; this file is the measure for
    // the server's export.
    const ProgramRun local = runTomarel({"--workdir", ws, "--export-onix", d.file("local.xml"), "--no-pictures"});
    ASSERT_EQ(local.exitCode, 0) << local.err.toStdString();

    const ProgramRun copied = runTomarel({"--workdir", ws, "--copy-to-server"});
    ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString() << copied.out.toStdString();
    EXPECT_TRUE(copied.out.contains("  PPUBLICATION: 2")) << copied.out.toStdString();
    EXPECT_TRUE(copied.out.contains("  ATTR_VALUES: 1")) << copied.out.toStdString();
    // Opened only after the command has run, so that it reads the ini as the program left it.
    platform::SettingsStore settings(QDir(ws).filePath(platform::kSettingsFileName));
    EXPECT_TRUE(store::ReadServerSettings(settings).isServer());
    // The password is nowhere in the ini.
    EXPECT_EQ(settings.readString(store::kDatabaseSection, "Password", "none"), "none");

    // The local file no longer counts: the seat works on the server.
    ASSERT_TRUE(QFile::rename(QDir(ws).filePath("arm.db"), QDir(ws).filePath("arm.db.old")));
    // With arm.db renamed, an export that still leaned on the local file would have nothing to
    // read.
    const ProgramRun remote = runTomarel({"--workdir", ws, "--export-onix", d.file("server.xml"), "--no-pictures"});
    ASSERT_EQ(remote.exitCode, 0) << remote.err.toStdString();
    EXPECT_EQ(withoutDates(d.file("server.xml")), withoutDates(d.file("local.xml")));
    // The import writes on the server what it writes into arm.db.
    test::ServerDatabase unused;
    const QString single = station(d.file("single"), unused);
    // Both seats import the same file and export again, one on PostgreSQL and the other on SQLite.
    // Equal results show that the import does not depend on the database behind it.
    for (const QString& seat : {ws, single}) {
        const ProgramRun imported = runTomarel({"--workdir", seat, "--import-onix", d.file("server.xml"), "--update", "all"});
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString() << imported.out.toStdString();
        const ProgramRun again = runTomarel({"--workdir", seat, "--export-onix", seat + "/again.xml", "--no-pictures"});
        ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    }
    EXPECT_EQ(withoutDates(ws + "/again.xml"), withoutDates(single + "/again.xml"));

    // A second copy and a second init are refused; the server's catalogue comes back as a new file.
    const ProgramRun again = runTomarel({"--workdir", ws, "--copy-to-server"});
    EXPECT_EQ(again.exitCode, 1);
    const ProgramRun init = runTomarel({"--workdir", ws, "--init-server"});
    EXPECT_EQ(init.exitCode, 1);
    EXPECT_TRUE(init.err.contains(QString("База данных %1 не пуста").arg(server.name()))) << init.err.toStdString();
    const ProgramRun back = runTomarel({"--workdir", ws, "--copy-from-server", d.file("backup.db")});
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    // Still two: the import above brought the same two articles, which updated the products
    // instead of adding new ones.
    EXPECT_TRUE(back.out.contains("  PPUBLICATION: 2")) << back.out.toStdString();
    EXPECT_TRUE(QFile::exists(d.file("backup.db")));
}

TEST(ServerCommands, AnUnreachableServerStopsTheCommandWithHostAndPort)
{
    if (test::testServerHost().isEmpty())
        GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
    test::TempDir d;
    test::ServerDatabase server;
    const QString ws = station(d.file("ws"), server);
    platform::SettingsStore settings(QDir(ws).filePath(platform::kSettingsFileName));
    // Unlike in station(), the driver is left as the server's, so the seat counts as a server seat
    // from the start. Only the port is wrong, which makes the connection fail while the host is
    // right.
    store::ServerSettings s = server.settings();
    s.port = 1;
    ASSERT_TRUE(store::WriteServerSettings(settings, s));
    const ProgramRun r = runTomarel({"--workdir", ws, "--export-onix", d.file("p.xml")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QString("Не удается подключиться к серверу базы данных %1:1: ").arg(test::testServerHost())))
        << r.err.toStdString();
    // Never a silent switch to the local file.
    EXPECT_FALSE(QFile::exists(d.file("p.xml")));
}

namespace {

// An unreadable file gives empty bytes, so a picture that never arrived fails the comparison with
// the expected bytes.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders too, and takes a short write as a failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Seat A's pictures reach seat B through the server: B's export packs their
// bytes and leaves B a copy in its own Pictures folder; a picture A imports
// again with other bytes replaces B's copy and B's next export.
TEST(ServerCommands, APictureOfOneSeatReachesTheOtherSeatsExportAndPicturesFolder)
{
    if (test::testServerHost().isEmpty())
        GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
    test::TempDir d;
    test::ServerDatabase server;
    const QString a = station(d.file("a"), server);
    // The space after \xd8 is needed: the f of "first" is a hex digit and would be read into the
    // escape.
    const QByteArray first("\xff\xd8 first cover");
    ASSERT_TRUE(writeFile(a + "/Pictures/cover.jpg", first));
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(a + "/arm.db");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The link is stored with a backslash while the file lies under Pictures/cover.jpg, so the
        // program has to find the picture through a Windows-style path. Product 1 is B-1 from
        // station().
        ASSERT_TRUE(q.exec("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_FORMAT_CODE, "
                           "MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK) VALUES (1, '04', '03', '06', 'Pictures\\cover.jpg')"))
            << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(name);
    const ProgramRun copied = runTomarel({"--workdir", a, "--copy-to-server"});
    ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString() << copied.out.toStdString();
    EXPECT_TRUE(copied.out.contains(QString("  Изображения (Pictures): 1"))) << copied.out.toStdString();

    // Seat B: the same server, no pictures of its own.
    const QString b = d.file("b");
    QDir().mkpath(b);
    // Copied after A was switched, so the ini already points B at the server. B has neither arm.db
    // nor a Pictures folder; whatever it exports must come from there.
    ASSERT_TRUE(QFile::copy(QDir(a).filePath(platform::kSettingsFileName), QDir(b).filePath(platform::kSettingsFileName)));
    // Exports without --no-pictures, so a price.zip appears beside the XML. It is unpacked into a
    // fresh folder each time, so the bytes returned are from this export and not an earlier one;
    // they are empty if the archive has no cover.
    auto exportOnB = [&](const QString& folder) {
        QDir().mkpath(folder);
        const ProgramRun run = runTomarel({"--workdir", b, "--export-onix", folder + "/price.xml"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        test::TempDir unpacked;
        EXPECT_TRUE(transfer::UnzipArchiveChecked(folder + "/price.zip", unpacked.path()).ok());
        return bytesOf(unpacked.file("cover.jpg"));
    };
    EXPECT_EQ(exportOnB(d.file("out1")), first);
    EXPECT_EQ(bytesOf(b + "/Pictures/cover.jpg"), first);

    // A imports the price list again with another picture of that name.
    const QString again = d.file("again");
    // The first export is unpacked to serve as the new price list, and the picture beside
    // price.xml is then overwritten. The name stays the same and only the bytes differ, so a
    // comparison by name alone would miss the change.
    ASSERT_TRUE(transfer::UnzipArchiveChecked(d.file("out1/price.zip"), again).ok());
    const QByteArray second("\xff\xd8 second cover, longer");
    ASSERT_TRUE(writeFile(again + "/cover.jpg", second));
    const ProgramRun imported = runTomarel({"--workdir", a, "--import-onix", again + "/price.xml", "--update", "all"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString() << imported.out.toStdString();
    // B still has the first cover in its Pictures folder. Getting the second one shows that the
    // local copy does not win over the server's newer picture.
    EXPECT_EQ(exportOnB(d.file("out2")), second);
    EXPECT_EQ(bytesOf(b + "/Pictures/cover.jpg"), second);

    // The backup file takes the pictures beside it.
    QDir().mkpath(d.file("backup"));
    // Run on B, which drew its pictures from the server; they must land in a Pictures folder next
    // to the named file, not in B's own.
    const ProgramRun back = runTomarel({"--workdir", b, "--copy-from-server", d.file("backup/arm.db")});
    EXPECT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_EQ(bytesOf(d.file("backup/Pictures/cover.jpg")), second);
}
