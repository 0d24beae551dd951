// The price-list commands of the real program: export, import and the check
// run without a window, answer from their flags and report through the exit
// status.

#include "batch_station.h"
#include "common/test_support.h"
#include "onix/xml_document.h"
#include "platform/settings.h"
#include "store/schema/schema.h"
#include "store/tdm.h"
#include "transfer/zip_archives.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

using namespace tomarel;

namespace {

// This is both the default owner of a test workstation and the sender in the hand-written files,
// so those files are not refused as another publisher's.
const QString kOwner = QStringLiteral("7712345678");

using tomarel::test::ProgramRun;
using tomarel::test::runTomarel;

class BatchPriceList : public test::OnEngines<> {
protected:
    // A workstation folder with an owner and the given (article, status) products.
    QString station(const QString& folder, const QList<QPair<QString, int>>& products, const QString& owner = kOwner)
    {
        stations.make(folder, owner);
        // Rows are inserted as listed, duplicates included, which lets a test build a catalogue
        // with the same article twice. The title is derived from the article to keep rows
        // distinguishable.
        test::Catalogue c(folder);
        for (const auto& [article, status] : products)
            c.exec("INSERT INTO PPUBLICATION (RecordReference, STATUS_NO, F200a, COST, DISCOUNT_DIF, QTY, "
                   "DESCRIPTION_TYPE_NO) VALUES (?, ?, ?, 1000, 10, 4, 1)",
                { article, status, QString("Книга " + article) });
        return folder;
    }
};

int countRows(const QString& folder, const QString& table)
{
    // The table name is pasted into the statement, so a name that needs quoting must be passed
    // with its quotes, as the callers do for "MEDIA_BLOBS".
    return test::Catalogue(folder).value("SELECT COUNT(*) FROM " + table).toInt();
}

} // namespace

TEST_P(BatchPriceList, ExportImportAndCheckOnTheSameCode)
{
    test::TempDir d;
    const QString a = station(d.file("a"), {{"B-1", 2}, {"B-2", 3}});
    const QString file = d.file("price.xml");
    // The second dialect writes to the same file name, so the file is removed at the end of each
    // pass; otherwise a failed export could be covered by the earlier file.
    for (const char* dialect : {"2.1", "3.0"}) {
        SCOPED_TRACE(dialect);
        // With --no-pictures the result is the plain XML under the given name, which the check and
        // the imports below read directly.
        const ProgramRun exported = runTomarel({"--workdir", a, "--export-onix", file, "--onix", dialect, "--no-pictures"});
        EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
        EXPECT_TRUE(exported.out.contains("Прайс-лист успешно сохранен"));
        EXPECT_TRUE(QFileInfo::exists(file));

        const ProgramRun checked = runTomarel({"--workdir", a, "--check-pricelist", file});
        EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();

        // The file holds B-1 and B-2 while this workstation knows only B-1. With "none" the
        // existing B-1 is skipped and just B-2 counts, giving 1; by the next import both exist and
        // both are updated, giving 2. That import also tries the "--update=value" spelling.
        const QString b = station(d.file(QString("b") + dialect), {{"B-1", 1}});
        const ProgramRun none = runTomarel({"--workdir", b, "--import-onix", file, "--update", "none"});
        EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
        EXPECT_TRUE(none.out.contains("Загружено позиций: 1")) << none.out.toStdString();
        const ProgramRun prices = runTomarel({"--workdir", b, "--import-onix", file, "--update=prices,stock"});
        EXPECT_EQ(prices.exitCode, 0) << prices.err.toStdString();
        EXPECT_TRUE(prices.out.contains("Загружено позиций: 2")) << prices.out.toStdString();
        // Another publisher's workstation refuses the file.
        const QString c = d.file(QString("c") + dialect);
        // The same file is refused here only because the owner differs, so this run checks the
        // sender comparison and not the file's form.
        station(c, {}, "7700000000");
        const ProgramRun foreign = runTomarel({"--workdir", c, "--check-pricelist", file});
        EXPECT_EQ(foreign.exitCode, 1);
        EXPECT_TRUE(foreign.err.contains("В выбранном прайс-листе указан чужой ИНН")) << foreign.err.toStdString();
        QFile::remove(file);
    }
}

TEST_P(BatchPriceList, CriticalProblemsAreAllListedAndNothingIsWritten)
{
    test::TempDir d;
    // Status 0 makes C-1 undefined and C-2 stands twice, two problems of different kinds, so a
    // check that stopped at the first one would miss a message below.
    const QString a = station(d.file("a"), {{"C-1", 0}, {"C-2", 2}, {"C-2", 2}});
    const ProgramRun r = runTomarel({"--workdir", a, "--export-onix", d.file("price.xml")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("КРИТИЧЕСКАЯ ОШИБКА! Статус товара C-1 не определен")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Задублирован артикул C-2")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(d.file("price.xml")));
}

TEST_P(BatchPriceList, WrongOptionsAreRefused)
{
    test::TempDir d;
    const QString a = station(d.file("a"), {{"O-1", 2}});
    struct Case {
        QStringList args;
        const char* text;
    };
    // Each entry breaks one rule: an unknown dialect, an unknown update field, an import option on
    // an export, an export option on an import, and a missing value. The text must name the
    // culprit or the accepted values.
    const QList<Case> cases{
        {{"--workdir", a, "--export-onix", d.file("p.xml"), "--onix", "4.0"}, "2.1, 3.0, editeur или editeur-short"},
        {{"--workdir", a, "--import-onix", d.file("p.xml"), "--update", "titles"}, "--update"},
        {{"--workdir", a, "--export-onix", d.file("p.xml"), "--update", "all"}, "--update"},
        {{"--workdir", a, "--import-onix", d.file("p.xml"), "--no-pictures"}, "--no-pictures"},
        {{"--workdir", a, "--export-onix"}, "--export-onix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun r = runTomarel(c.args);
        // The file p.xml is not there, yet the status is 2 and not 1, so the options are judged
        // before a file is opened.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.text)) << r.err.toStdString();
    }
    // With correct options a missing file is a failure of the work itself, hence 1 in contrast to
    // the cases above.
    const ProgramRun missing = runTomarel({"--workdir", a, "--import-onix", d.file("none.xml")});
    EXPECT_EQ(missing.exitCode, 1);
}

// A batch export killed at any moment leaves under the user's names only the
// archive of an earlier run, whole; the next run cleans up after it.
TEST_P(BatchPriceList, AKilledExportLeavesTheEarlierResultWhole)
{
    test::TempDir d;
    const QString ws = station(d.file("ws"), {});
    const int products = 4000;
    {
        QDir().mkpath(ws + "/Pictures");
        QFile picture(ws + "/Pictures/big.jpg");
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        // Random bytes hardly compress, so 4 MiB of them give the packing step a real duration in
        // which a kill can land. The fixed seed makes each run use the same picture.
        QByteArray noise(4 << 20, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        picture.write(noise);
    }
    {
        test::Catalogue c(ws);
        c.db().transaction();
        for (int i = 1; i <= products; ++i)
            c.exec("INSERT INTO PPUBLICATION (RecordReference, STATUS_NO, F200a, COST, QTY, DESCRIPTION_TYPE_NO) "
                   "VALUES (?, 3, ?, 100, 1, 1)",
                { QString("K-%1").arg(i), QString("Книга номер %1 с длинным названием, чтобы файл рос").arg(i) });
        // One product with a picture is enough to make the export produce an archive. The link is
        // stored with a backslash although the file was created under a slash path.
        c.exec("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_FORMAT_CODE, "
               "MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK) SELECT min(PRODUCT_NO), '04', '03', '06', "
               "'Pictures\\big.jpg' FROM PPUBLICATION");
        // The export runs in another process and sees the rows only after this commit.
        c.db().commit();
    }

    const QString out = d.file("out");
    QDir().mkpath(out);
    const QStringList args{"--workdir", ws, "--export-onix", out + "/price.xml", "--onix", "2.1"};
    // A QProcess is used directly because runTomarel returns after the program has ended, which
    // leaves nothing to kill. Without the display variables the export must also manage with no
    // window system.
    auto start = [&](QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TOMAREL_BINARY_DIR "/src/app/tomarel"), args);
        return p.waitForStarted(10000);
    };
    // Two things can show a damaged result: an archive that fails the checked unpacking, or a
    // price list with fewer than 4000 products. Unpacking goes to a temporary folder so that the
    // listing of the output folder is not disturbed.
    auto wholeArchive = [&] {
        test::TempDir unpacked;
        if (!transfer::UnzipArchiveChecked(out + "/price.zip", unpacked.path()).ok())
            return false;
        onix::TXMLDocument doc;
        return doc.LoadFromFile(unpacked.file("price.xml"))
               && doc.SelectNodes(doc.DocumentNode(), "RUSONIXMessage/Product").size() == products;
    };
    const QStringList onlyTheArchive{"price.zip"};

    // The undisturbed run serves twice: its duration is the scale for the kill moments, and its
    // archive is the earlier result that the kills must not harm.
    QElapsedTimer timer;
    timer.start();
    {
        QProcess first;
        ASSERT_TRUE(start(first));
        ASSERT_TRUE(first.waitForFinished(120000));
        ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    }
    const qint64 whole = timer.elapsed();
    ASSERT_TRUE(wholeArchive());

    // Moments spread over writing the products, packing and renaming.
    for (int percent : {10, 40, 70, 90, 97}) {
        SCOPED_TRACE(percent);
        QProcess p;
        ASSERT_TRUE(start(p));
        // If the full run took 2000 ms, the kills come after 200, 800, 1400, 1800 and 1940 ms. A
        // run that finishes before its kill does no harm to the test, as it leaves a whole archive
        // too.
        QThread::msleep(unsigned(whole * percent / 100));
        p.kill();
        p.waitForFinished(10000);
        // Hidden entries are not listed here, so a killed run may leave its dot-named scratch
        // folder; what must not appear is a second visible file.
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), onlyTheArchive);
        EXPECT_TRUE(wholeArchive());
    }

    // The leftovers go through AgeScratchFolders before the last run, which is then expected to
    // remove them from both the workstation and the output folder.
    for (const QString& folder : {ws, out})
        test::AgeScratchFolders(folder, ".tomarel-export-*");
    const ProgramRun last = runTomarel(args);
    ASSERT_EQ(last.exitCode, 0) << last.err.toStdString();
    EXPECT_TRUE(wholeArchive());
    // The scratch folders start with a dot, so without QDir::Hidden the listing would be empty
    // whether or not they were cleaned up.
    for (const QString& folder : {ws, out})
        EXPECT_EQ(QDir(folder).entryList({".tomarel-export-*"}, QDir::Dirs | QDir::Hidden), QStringList()) << folder.toStdString();
    // Unlike the check inside the loop this one includes hidden entries, because after an
    // undisturbed run nothing but the archive may remain.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), onlyTheArchive);
}

// The zip the export writes (the price list with its pictures) is what the
// import reads back: products and pictures.
TEST_P(BatchPriceList, TheExportsOwnZipImportsWithItsPictures)
{
    test::TempDir d;
    const QString a = station(d.file("a"), {{"Z-1", 2}});
    QByteArray bmp(54, 0); // a 1x1 BMP
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[2] = 54;
    bmp[10] = 54;
    bmp[14] = 40;
    bmp[18] = 1;
    bmp[22] = 1;
    bmp[26] = 1;
    bmp[28] = 24;
    test::WriteFile(QDir(a).filePath("Pictures/z1.bmp"), bmp);
    // The catalogue holds a single product, so selecting without a WHERE creates exactly one
    // picture row.
    test::Catalogue(a).exec("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_FORMAT_CODE, "
               "MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK) SELECT PRODUCT_NO, '04', '03', '06', 'Pictures\\z1.bmp' "
               "FROM PPUBLICATION");
    // Pictures are not switched off, so the result is looked for as price.zip although price.xml
    // was asked for.
    const ProgramRun exported = runTomarel({"--workdir", a, "--export-onix", d.file("price.xml"), "--onix", "2.1"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(d.file("price.zip"))) << exported.out.toStdString();

    // The receiving workstation has the same owner but no products or pictures, so each row
    // counted below must have come out of the archive.
    const QString b = station(d.file("b"), {});
    const ProgramRun imported = runTomarel({"--workdir", b, "--import-onix", d.file("price.zip")});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.out.contains("Загружено позиций: 1")) << imported.out.toStdString();
    EXPECT_EQ(countRows(b, "PPUBLICATION"), 1);
    EXPECT_EQ(countRows(b, "MEDIA_FILES"), 1);
    if (onServer()) { // every seat sees it
        EXPECT_EQ(countRows(b, "\"MEDIA_BLOBS\""), 1);
    }
    QFile copied(QDir(b).filePath("Pictures/z1.bmp"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    // Comparing the bytes shows that the picture passed through export and import unchanged.
    EXPECT_EQ(copied.readAll(), bmp);
}

// A file that is not read to its end is never reported as loaded, and a file
// that does not parse is refused for that by the check, not for its sender.
TEST_P(BatchPriceList, UnreadableFilesEndWithTheirReasonAndExitOne)
{
    test::TempDir d;
    const QString a = station(d.file("a"), {});
    // The explicit return type matters: where Qt's string builder is enabled, the concatenation
    // yields an expression object referring to temporaries, which would dangle once the lambda
    // returned.
    auto product = [](const QString& article, const QString& text) -> QString {
        return "<Product><RecordReference>" + article + "</RecordReference><NotificationType>03</NotificationType>"
               "<Title><TitleType>01</TitleType><TitleText>" + text + "</TitleText></Title></Product>";
    };
    // The head leaves ONIXMessage open, and each user has to close it; the cut-off file below is
    // made by not doing so.
    const QString head = "<?xml version=\"1.0\"?><ONIXMessage><Header><FromSAN>" + kOwner + "</FromSAN></Header>";
    // The title of F-2 is 11 << 20, that is 11,534,336 characters long, which is where the reading
    // breaks off. F-1 before it stays stored and F-3 after it is not reached, hence the row count
    // of 1.
    test::WriteFile(d.file("huge.xml"), (head + product("F-1", "a") + product("F-2", QString(11 << 20, 'x'))
                                    + product("F-3", "c") + "</ONIXMessage>")
                                       .toUtf8());
    const ProgramRun huge = runTomarel({"--workdir", a, "--import-onix", d.file("huge.xml")});
    EXPECT_EQ(huge.exitCode, 1);
    EXPECT_TRUE(huge.err.contains("прервано на позиции 2 (артикул F-2)")) << huge.err.toStdString();
    EXPECT_TRUE(huge.err.contains("Загружено позиций до нее: 1")) << huge.err.toStdString();
    // The total on stdout is the report of a completed import, so an interrupted one must give its
    // count on stderr alone.
    EXPECT_FALSE(huge.out.contains("Загружено позиций")) << huge.out.toStdString();
    EXPECT_EQ(countRows(a, "PPUBLICATION"), 1);

    // The product itself is complete and the sender is the workstation's own; just the closing
    // root tag is missing, so the complaint has to be about the XML.
    test::WriteFile(d.file("cut.xml"), (head + product("G-1", "a")).toUtf8());
    for (const char* command : {"--import-onix", "--check-pricelist"}) {
        SCOPED_TRACE(command);
        const ProgramRun cut = runTomarel({"--workdir", a, command, d.file("cut.xml")});
        EXPECT_EQ(cut.exitCode, 1);
        EXPECT_TRUE(cut.err.contains("не является правильным XML")) << cut.err.toStdString();
        EXPECT_FALSE(cut.err.contains("чужой ИНН")) << cut.err.toStdString();
    }
}

// An over-long value ends the batch import with its message unless the
// command line allows cutting; the cut values are listed on stderr.
TEST_P(BatchPriceList, LongValuesNeedTheOptionToBeCut)
{
    test::TempDir d;
    const QString file = d.file("long.xml");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The subtitle is 260 Cyrillic letters, which take 520 bytes in UTF-8. The messages speak
        // of 260 against a limit of 255, so the length is counted in characters, not bytes.
        f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ONIXMessage><Header><FromSAN>%1</FromSAN>"
                               "</Header><Product><RecordReference>L-1</RecordReference><Title><TitleType>01"
                               "</TitleType><TitleText>Книга</TitleText><Subtitle>%2</Subtitle></Title></Product>"
                               "</ONIXMessage>")
                    .arg(kOwner, QString(260, QChar(0x0436)))
                    .toUtf8());
    }
    const QString refused = "Значение «Сведения, относящиеся к заглавию» позиции 1 (артикул L-1) длиннее 255 символов. "
                            "Сократите значение в файле или загрузите с параметром --cut-long-values";
    const QString a = station(d.file("a"), {});
    const ProgramRun stopped = runTomarel({"--workdir", a, "--import-onix", file});
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_TRUE(stopped.err.contains(refused)) << stopped.err.toStdString();
    EXPECT_FALSE(stopped.out.contains("Загружено позиций"));

    const ProgramRun cut = runTomarel({"--workdir", a, "--import-onix", file, "--cut-long-values"});
    EXPECT_EQ(cut.exitCode, 0) << cut.err.toStdString();
    EXPECT_TRUE(cut.out.contains("Загружено позиций: 1")) << cut.out.toStdString();
    EXPECT_TRUE(cut.err.contains("Позиция 1 (артикул L-1): значение «Сведения, относящиеся к заглавию» обрезано до "
                                 "255 символов, было 260"))
        << cut.err.toStdString();
    // The option is a plain switch, so giving it a value is a command-line mistake with status 2.
    EXPECT_EQ(runTomarel({"--workdir", a, "--import-onix", file, "--cut-long-values=yes"}).exitCode, 2);
}

// A batch import killed in the middle leaves every product it stored with its
// picture file; a copy the kill caught between the product's commit and its
// renaming is put in place by the next import.
TEST_P(BatchPriceList, AKilledImportLeavesEveryStoredProductWithItsPicture)
{
    test::TempDir d;
    const QString a = station(d.file("a"), {});
    const QDir in(d.file("in"));
    QDir().mkpath(in.path());
    // The number is large so that the import is still at work when the kill comes after about 200
    // stored products.
    const int total = 4000;
    QString products;
    for (int i = 0; i < total; ++i) {
        QFile picture(in.filePath(QString("k-%1.bmp").arg(i)));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        // Each picture's content carries its own number, so the last loop can detect a file that
        // ended up with another product.
        picture.write(QByteArray("picture ") + QByteArray::number(i));
        products += QString("<Product><RecordReference>K-%1</RecordReference><Title><TitleType>01</TitleType>"
                            "<TitleText>Книга %1</TitleText></Title><MediaFile><MediaFileTypeCode>04"
                            "</MediaFileTypeCode><MediaFileLink>k-%1.bmp</MediaFileLink></MediaFile></Product>")
                        .arg(i);
    }
    auto writeMessage = [&](const QString& name, const QString& body) {
        QFile f(in.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The two-argument arg fills both places in one pass, so a "%1" inside the body would not
        // be taken for a placeholder.
        f.write(QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ONIXMessage><Header><FromSAN>%1</FromSAN>"
                        "</Header>%2</ONIXMessage>")
                    .arg(kOwner, body)
                    .toUtf8());
        return f.fileName();
    };
    const QString file = writeMessage("many.xml", products);

    {
        test::Catalogue c(a);
        auto stored = [&] { return c.value("SELECT COUNT(*) FROM PPUBLICATION").toInt(); };
        QProcess p;
        p.start(QStringLiteral(TOMAREL_BINARY_DIR "/src/app/tomarel"), {"--workdir", a, "--import-onix", file});
        ASSERT_TRUE(p.waitForStarted(10000));
        // Waiting also ends when the process stops by itself, so an import that fails early cannot
        // hang the test.
        while (p.state() == QProcess::Running && stored() < 200)
            QThread::msleep(5);
        p.kill();
        p.waitForFinished(10000);
        // Whatever moment the kill came at, nothing of a product is missing
        // but a copy waiting for its rename.
        QSqlQuery links = c.query("SELECT MEDIA_FILE_LINK FROM MEDIA_FILES");
        int pictures = 0;
        while (links.next()) {
            // The stored link is used as a path as it stands. For a file k-17.bmp the waiting copy
            // is .import-k-17.bmp in the same folder.
            const QFileInfo link(links.value(0).toString());
            EXPECT_TRUE(link.exists() || QFileInfo::exists(link.dir().filePath(".import-" + link.fileName())))
                << link.filePath().toStdString();
            ++pictures;
        }
        // Each product in the file names one picture, so equal numbers mean that no product was
        // committed without its picture row.
        EXPECT_EQ(pictures, stored());
        if (onServer()) { // the bytes went in with their product
            EXPECT_EQ(c.value("SELECT COUNT(*) FROM \"MEDIA_BLOBS\"").toInt(), pictures);
        }
    }

    // The message is cut after the first "</Product>", whose length is the 10 added, so it
    // contains just K-0. With "--update none" a stored K-0 is skipped, so the other products'
    // pictures can be repaired only by the import's own recovery.
    const ProgramRun next = runTomarel({"--workdir", a, "--import-onix", writeMessage("one.xml", products.left(
                                                                                          products.indexOf("</Product>") + 10)),
                                        "--update", "none"});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    test::Catalogue c(a);
    QSqlQuery links = c.query("SELECT RecordReference, MEDIA_FILE_LINK FROM PPUBLICATION JOIN MEDIA_FILES USING "
                              "(PRODUCT_NO)");
    while (links.next()) {
        // The file is opened under its final name alone, so a copy still waiting as .import- would
        // now fail the test.
        QFile picture(links.value(1).toString());
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly)) << picture.fileName().toStdString();
        // Dropping the two characters "K-" leaves the number: K-17 must have the content "picture
        // 17".
        EXPECT_EQ(picture.readAll(), "picture " + links.value(0).toString().mid(2).toUtf8());
    }
}

// This runs the cases above per engine; onServer() inside them adds the checks that apply to the
// server alone.
TOMAREL_ON_BOTH_ENGINES(BatchPriceList);
