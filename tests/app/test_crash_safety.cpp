// The batch import of a price list with pictures, the order load and the
// export, each killed at random moments: after every kill the catalogue is
// sound and opens again, every product is whole (row, values, mirrored
// columns, picture rows and files) or absent, every order has all its lines
// or none, and the user's names show only a finished price list.
//
// The moments come from a seeded generator: TOMAREL_KILL_SEED repeats a run,
// TOMAREL_KILLS sets how many kills each command gets (scripts/kill_test.sh).

#include "app/batch_station.h"
#include "store/tdm.h"
#include "transfer/zip_archives.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>

#include <functional>
#include <iostream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <iostream>

using namespace tomarel;
using tomarel::test::ProgramRun;
using tomarel::test::runTomarel;
using tomarel::test::Catalogue;

namespace {

int envNumber(const char* name, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariable(name).toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

QString program() { return QStringLiteral(TOMAREL_BINARY_DIR "/src/app/tomarel"); }

// Runs the command and kills it after `ms` milliseconds (when it is still
// running); `tmp`, when given, is its temporary folder.
void runAndKill(const QStringList& args, int ms, const QString& tmp = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    if (!tmp.isEmpty())
        env.insert("TMPDIR", tmp);
    p.setProcessEnvironment(env);
    p.start(program(), args);
    ASSERT_TRUE(p.waitForStarted(10000));
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished(10000);
    }
}

// How long a whole run of the command takes, in milliseconds; it must succeed.
int timedRun(const QStringList& args, const QString& tmp = {})
{
    QElapsedTimer t;
    t.start();
    const ProgramRun r = tmp.isEmpty() ? runTomarel(args) : runTomarel(args, {{"TMPDIR", tmp}});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return int(t.elapsed());
}

// What the catalogue holds of each product, by article: the row's own
// columns, the values, the picture rows with their files' contents. A
// product that differs from the one a whole run stored is not whole.
QMap<QString, QStringList> products(const QString& folder)
{
    Catalogue c(folder);
    QMap<QString, QStringList> out;
    QStringList columns{"RecordReference", "STATUS_NO", "DESCRIPTION_TYPE_NO", "COST", "QTY", "BARCODE", "ANNOTATION"};
    columns += store::TDM::MirroredColumns();
    const QStringList quoted = [&] {
        QStringList q;
        for (const QString& name : columns)
            q << '"' + name + '"';
        return q;
    }();
    QSqlQuery rows(c.db());
    EXPECT_TRUE(rows.exec("SELECT PRODUCT_NO, " + quoted.join(", ") + " FROM PPUBLICATION ORDER BY PRODUCT_NO"))
        << rows.lastError().text().toStdString();
    while (rows.next()) {
        const QString no = rows.value(0).toString();
        const QString article = rows.value(1).toString();
        QStringList& whole = out[article];
        EXPECT_TRUE(whole.isEmpty()) << "article twice: " << article.toStdString();
        for (int i = 1; i <= columns.size(); ++i)
            whole << columns[i - 1] + '=' + rows.value(i).toString();
        const QStringList values =
            c.rows("SELECT ATTR_ID, SEQUENCE_NO, CURR_VALUE FROM ATTR_VALUES WHERE PRODUCT_NO = " + no
                   + " ORDER BY ATTR_ID, SEQUENCE_NO");
        whole += values;
        // Each mirrored column holds its attribute's first value.
        for (int m = 0; m < store::TDM::MirroredColumns().size(); ++m) {
            const QString id = store::TDM::MirroredColumns()[m];
            QString value;
            for (const QString& v : values)
                if (v.section('|', 0, 0) == id && v.section('|', 1, 1).toDouble() == 0)
                    value = v.section('|', 2);
            EXPECT_EQ(rows.value(8 + m).toString(), value) << article.toStdString() << ' ' << id.toStdString();
        }
        for (const QString& link :
             c.rows("SELECT MEDIA_FILE_TYPE_CODE || '|' || MEDIA_FILE_LINK FROM MEDIA_FILES WHERE PRODUCT_NO = " + no
                    + " ORDER BY MEDIA_FILE_LINK")) {
            const QFileInfo file(QDir(folder).filePath(link.section('|', 1).replace('\\', '/')));
            // A copy the kill caught between the commit and its renaming is
            // put in place by the next import.
            QByteArray bytes = test::ReadFile(file.filePath());
            if (!file.exists())
                bytes = test::ReadFile(file.dir().filePath(".import-" + file.fileName()));
            whole << link.section('|', 0, 0) + '|' + file.fileName() + '|' + QString::fromUtf8(bytes);
        }
    }
    EXPECT_EQ(c.rows("SELECT COUNT(*) FROM ATTR_VALUES WHERE PRODUCT_NO NOT IN (SELECT PRODUCT_NO FROM PPUBLICATION)"),
              QStringList{"0"});
    EXPECT_EQ(c.rows("SELECT COUNT(*) FROM MEDIA_FILES WHERE PRODUCT_NO NOT IN (SELECT PRODUCT_NO FROM PPUBLICATION)"),
              QStringList{"0"});
    return out;
}

// What holds after every kill, whatever the command: SQLite finds the file
// sound and the program opens it again.
void expectSoundCatalogue(const QString& folder)
{
    EXPECT_EQ(Catalogue(folder).rows("PRAGMA integrity_check"), QStringList{"ok"});
    const ProgramRun upgrade = runTomarel({"--workdir", folder, "--upgrade"});
    EXPECT_EQ(upgrade.exitCode, 0) << upgrade.err.toStdString();
}

// The moments of one command's kills, spread over a little more than a
// whole run so that the last steps (commit, rename) are hit too.
QList<int> moments(QRandomGenerator& random, int whole, int kills)
{
    QList<int> out;
    for (int k = 0; k < kills; ++k)
        out << int(random.bounded(whole * 11 / 10 + 1));
    return out;
}

struct KillRun {
    quint32 seed = quint32(envNumber("TOMAREL_KILL_SEED", 20261231));
    int kills = envNumber("TOMAREL_KILLS", 6);
    QRandomGenerator random{seed};

    KillRun() { std::cout << "kill seed " << seed << ", kills per command " << kills << std::endl; }
};

// The numbers 0 to count - 1 as the rows of "n", for an INSERT that follows.
QString numbered(int count)
{
    return QString("WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < %1) ").arg(count - 1);
}

QString priceMessage(const QString& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ONIXMessage><Header><FromSAN>" + test::kStationOwner
           + "</FromSAN></Header>" + body + "</ONIXMessage>";
}

} // namespace

TEST(CrashSafety, AKilledImportLeavesEveryProductWholeOrAbsent)
{
    KillRun run;
    test::TempDir d;
    const QDir in(d.file("in"));
    const int total = 1500;
    QString body;
    for (int i = 0; i < total; ++i) {
        test::WriteFile(in.filePath(QString("k-%1.jpg").arg(i)), QString("картинка %1").arg(i).toUtf8());
        body += QString("<Product><RecordReference>K-%1</RecordReference><NotificationType>03</NotificationType>"
                        "<Title><TitleType>01</TitleType><TitleText>Книга %1</TitleText><Subtitle>Повесть</Subtitle>"
                        "</Title><Contributor><ContributorRole>A01</ContributorRole><KeyNames>Автор%1</KeyNames>"
                        "<NamesBeforeKey>И.И.</NamesBeforeKey></Contributor><Publisher><PublishingRole>01"
                        "</PublishingRole><PublisherName>Север</PublisherName></Publisher><CityOfPublication>Москва"
                        "</CityOfPublication><PublicationDate>2025</PublicationDate><NumberOfPages>%2</NumberOfPages>"
                        "<MediaFile><MediaFileTypeCode>04</MediaFileTypeCode><MediaFileLink>k-%1.jpg</MediaFileLink>"
                        "</MediaFile><SupplyDetail><Stock><OnHand>%3</OnHand></Stock><Price><PriceTypeCode>01"
                        "</PriceTypeCode><PriceAmount>%4</PriceAmount></Price></SupplyDetail></Product>")
                    .arg(i)
                    .arg(100 + i)
                    .arg(i % 50)
                    .arg(100 + i % 900);
    }
    test::WriteFile(in.filePath("price.xml"), priceMessage(body).toUtf8());
    const QStringList args{"--import-onix", in.filePath("price.xml")};

    // What a whole run stores is what each product must be, or absent.
    const QString reference = test::Station(d.file("reference"));
    const int whole = timedRun(QStringList{"--workdir", reference} + args);
    const QMap<QString, QStringList> expected = products(reference);
    ASSERT_EQ(expected.size(), total);
    ASSERT_EQ(expected.first().filter("|k-").size(), 1) << expected.first().join('\n').toStdString();

    // Every other kill finds the catalogue empty (the new products' path);
    // the others find what the kills before stored (the replacing path).
    const QString empty = test::Station(d.file("empty"));
    const QString ws = d.file("ws");
    QStringList present;
    int k = 0;
    for (const int ms : moments(run.random, whole, run.kills)) {
        SCOPED_TRACE(QString("killed after %1 ms of %2").arg(ms).arg(whole).toStdString());
        if (k++ % 2 == 0) {
            QDir(ws).removeRecursively();
            QDir().mkpath(ws);
            for (const char* name : {"arm.db", "tomarel.ini"})
                ASSERT_TRUE(QFile::copy(QDir(empty).filePath(name), QDir(ws).filePath(name)));
        }
        runAndKill(QStringList{"--workdir", ws} + args, ms);
        expectSoundCatalogue(ws);
        const QMap<QString, QStringList> found = products(ws);
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            EXPECT_EQ(it.value(), expected.value(it.key())) << it.key().toStdString();
        present << QString::number(found.size());
    }
    std::cout << "whole import " << whole << " ms; products present after each kill: "
              << present.join(' ').toStdString() << std::endl;
}

TEST(CrashSafety, AKilledOrderLoadLeavesEveryOrderWholeOrAbsent)
{
    KillRun run;
    test::TempDir d;
    const QString ws = test::Station(d.file("ws"));
    const int lines = 3000;
    Catalogue(ws).exec(numbered(lines) + "INSERT INTO PPUBLICATION (RecordReference, F200a, STATUS_NO, PACK_QUANTITY) "
                                         "SELECT 'Z-' || k, 'Книга ' || k, 3, 10 FROM n");
    QString positions;
    for (int i = 0; i < lines; ++i)
        positions += QString("<Position><RecordReference>Z-%1</RecordReference><Amount>%2</Amount><Price>10.5</Price>"
                             "<TaxRatePercent1>10</TaxRatePercent1></Position>")
                         .arg(i)
                         .arg(1 + i % 7);
    const QString order = d.file("order.xml");
    test::WriteFile(order, ("<?xml version=\"1.0\" encoding=\"utf-8\"?><ONIXMessage><Header><MessageNumber>З-1</MessageNumber>"
                      "<SentDate>20261225</SentDate></Header><CommercialDocument><DocumentType>Order</DocumentType>"
                      + positions + "</CommercialDocument></ONIXMessage>")
                         .toUtf8());
    const QStringList args{"--workdir", ws, "--load-order", order};
    const int whole = timedRun(args);
    auto orders = [&] {
        return Catalogue(ws).rows("SELECT o.ORDER_NO, o.ORDER_NAME, (SELECT COUNT(*) || '/' || SUM(QTY) FROM "
                                  "ORDERS_ITEMS i WHERE i.ORDER_NO = o.ORDER_NO) FROM ORDERS o ORDER BY o.ORDER_NO");
    };
    const QStringList first = orders();
    ASSERT_EQ(first.size(), 1);
    const QString wholeOrder = first[0].section('|', 1);
    int qty = 0;
    for (int i = 0; i < lines; ++i)
        qty += 1 + i % 7;
    ASSERT_EQ(wholeOrder, QString("З-1|%1/%2").arg(lines).arg(qty));

    for (const int ms : moments(run.random, whole, run.kills)) {
        SCOPED_TRACE(QString("killed after %1 ms of %2").arg(ms).arg(whole).toStdString());
        runAndKill(args, ms);
        expectSoundCatalogue(ws);
        for (const QString& o : orders())
            EXPECT_EQ(o.section('|', 1), wholeOrder) << o.toStdString();
        EXPECT_EQ(Catalogue(ws).rows("SELECT COUNT(*) FROM ORDERS_ITEMS WHERE ORDER_NO NOT IN (SELECT ORDER_NO FROM "
                                     "ORDERS)"),
                  QStringList{"0"});
    }
}

// Only the archive of an earlier run shows under the user's names, whole;
// the catalogue the export reads stays sound.
TEST(CrashSafety, AKilledExportLeavesNoPartialFileUnderTheUsersName)
{
    KillRun run;
    test::TempDir d;
    const QString ws = test::Station(d.file("ws"));
    const int total = 3000;
    {
        Catalogue c(ws);
        c.exec(numbered(total) + "INSERT INTO PPUBLICATION (RecordReference, STATUS_NO, F200a, COST, QTY, "
                                 "DESCRIPTION_TYPE_NO) SELECT 'E-' || k, 3, 'Книга номер ' || k || ' с длинным "
                                 "названием', 100, 1, 1 FROM n");
        c.exec("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_FORMAT_CODE, "
               "MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK) SELECT PRODUCT_NO, '04', '03', '06', 'Pictures\\e-' || "
               "(PRODUCT_NO % 40) || '.jpg' FROM PPUBLICATION WHERE PRODUCT_NO <= 40");
    }
    for (int i = 0; i < 40; ++i) {
        QByteArray noise(64 << 10, Qt::Uninitialized);
        QRandomGenerator(i).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        test::WriteFile(QDir(ws).filePath(QString("Pictures/e-%1.jpg").arg(i)), noise);
    }
    const QString out = d.file("out");
    QDir().mkpath(out);
    const QStringList args{"--workdir", ws, "--export-onix", out + "/price.xml", "--onix", "2.1"};
    const int whole = timedRun(args);
    auto wholeArchive = [&] {
        test::TempDir unpacked;
        if (!transfer::UnzipArchiveChecked(out + "/price.zip", unpacked.path()).ok())
            return false;
        const QByteArray xml = test::ReadFile(unpacked.file("price.xml"));
        int pictures = 0;
        for (QDirIterator it(unpacked.path(), {"e-*.jpg"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();
             it.next())
            ++pictures;
        return xml.count("<Product>") == total && xml.trimmed().endsWith("</RUSONIXMessage>") && pictures == 40;
    };
    ASSERT_TRUE(wholeArchive());

    for (const int ms : moments(run.random, whole, run.kills)) {
        SCOPED_TRACE(QString("killed after %1 ms of %2").arg(ms).arg(whole).toStdString());
        runAndKill(args, ms);
        // The working folder of a killed run is hidden, and goes with the next export.
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"price.zip"});
        for (const QString& hidden : QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            EXPECT_TRUE(hidden == "price.zip" || hidden.startsWith(".tomarel-export-")) << hidden.toStdString();
        EXPECT_TRUE(wholeArchive());
        expectSoundCatalogue(ws);
    }
    // The next export, a while later, removes what the killed ones left (a
    // lock naming no owner counts as left only once it is some seconds old).
    for (const QString& left : QDir(out).entryList({".tomarel-export-*"}, QDir::Dirs | QDir::Hidden)) {
        QFile lock(out + '/' + left + "/export.lock");
        if (lock.open(QIODevice::ReadWrite))
            lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    timedRun(args);
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"price.zip"});
    EXPECT_TRUE(wholeArchive());
}

// Every file under the folder with its size, hidden ones too.
QStringList listing(const QString& root)
{
    QStringList out;
    for (QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        out << QDir(root).relativeFilePath(path) + ' ' + QString::number(QFileInfo(path).size());
    }
    out.sort();
    return out;
}

// A killed check or import of an archive leaves the archive's folder as it
// was; what it unpacked lies in the temporary folder, and goes at the next
// start of any command.
TEST(CrashSafety, AKilledCheckOrImportOfAnArchiveLeavesNoUnpackedFiles)
{
    KillRun run;
    test::TempDir d;
    const QString ws = test::Station(d.file("ws"));
    const QString in = d.file("in");
    const QString tmp = d.file("tmp");
    QDir().mkpath(tmp);
    QString body;
    for (int i = 0; i < 3000; ++i)
        body += QString("<Product><RecordReference>Z-%1</RecordReference><NotificationType>03</NotificationType>"
                        "<Title><TitleType>01</TitleType><TitleText>Книга %1</TitleText></Title></Product>")
                    .arg(i);
    test::WriteFile(d.file("price/price.xml"), priceMessage(body).toUtf8());
    for (int i = 0; i < 200; ++i) {
        QByteArray noise(16 << 10, Qt::Uninitialized);
        QRandomGenerator(i).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        test::WriteFile(d.file(QString("price/z-%1.jpg").arg(i)), noise);
    }
    QDir().mkpath(in);
    QStringList files;
    for (const QString& f : QDir(d.file("price")).entryList(QDir::Files))
        files << d.file("price/" + f);
    ASSERT_TRUE(transfer::ArchiveFiles(in + "/price.zip", files));
    // The user may not write beside the archive: the check works all the same.
    ASSERT_TRUE(QFile::setPermissions(in, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QStringList before = listing(in);

    for (const char* command : {"--check-pricelist", "--import-onix"}) {
        SCOPED_TRACE(command);
        const QStringList args{"--workdir", ws, command, in + "/price.zip"};
        const int whole = timedRun(args, tmp);
        EXPECT_EQ(listing(tmp), QStringList());
        for (const int ms : moments(run.random, whole, run.kills)) {
            SCOPED_TRACE(QString("killed after %1 ms of %2").arg(ms).arg(whole).toStdString());
            runAndKill(args, ms, tmp);
            EXPECT_EQ(listing(in), before);
            for (const QString& left : QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                EXPECT_TRUE(left.startsWith("tomarel-unpack-")) << left.toStdString();
        }
        std::cout << command << " of " << whole << " ms: folders the kills left " << QDir(tmp).count() - 2
                  << std::endl;
        test::AgeScratchFolders(tmp, "tomarel-unpack-*");
        const ProgramRun next = runTomarel({"--workdir", ws, "--upgrade"}, {{"TMPDIR", tmp}});
        EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
        EXPECT_EQ(listing(tmp), QStringList());
        EXPECT_EQ(listing(in), before);
    }
    QFile::setPermissions(in, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A picture a killed import copied for a stored product but had no time to
// rename is put in place at the next start of any command; the copies of an
// import still running stay as they are.
TEST(CrashSafety, APictureLeftUnderItsCopyNameIsPutInPlaceAtTheNextStart)
{
    test::TempDir d;
    const QString ws = test::Station(d.file("ws"));
    const QString pictures = QDir(ws).filePath("Pictures");
    test::WriteFile(pictures + "/.import-left.jpg", "left");
    test::WriteFile(pictures + "/.import-old.jpg", "new");
    test::WriteFile(pictures + "/old.jpg", "old");
    {
        // An import at work holds the folder locked.
        const int fd = ::open(QFile::encodeName(pictures).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        EXPECT_EQ(runTomarel({"--workdir", ws, "--upgrade"}).exitCode, 0);
        ::close(fd);
        EXPECT_TRUE(QFileInfo::exists(pictures + "/.import-left.jpg"));
    }
    const ProgramRun r = runTomarel({"--workdir", ws, "--upgrade"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A file of the name already there was not replaced by the kill: it stays.
    EXPECT_EQ(QDir(pictures).entryList(QDir::Files | QDir::Hidden), (QStringList{"left.jpg", "old.jpg"}));
    EXPECT_EQ(test::ReadFile(pictures + "/left.jpg"), "left");
    EXPECT_EQ(test::ReadFile(pictures + "/old.jpg"), "old");
}
