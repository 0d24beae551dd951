// The price-list commands of the real program: export, import and the check
// run without a window, answer from their flags and report through the exit
// status.

#include "common/test_support.h"
#include "platform/settings.h"
#include "store/schema.h"
#include "store/tdm.h"

#include <gtest/gtest.h>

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

const QString kOwner = QStringLiteral("7712345678");

using tomarel::test::ProgramRun;
using tomarel::test::runTomarel;

// A workstation folder with an owner and the given (article, status) products.
QString station(const QString& folder, const QList<QPair<QString, int>>& products, const QString& owner = kOwner)
{
    QDir().mkpath(folder);
    EXPECT_TRUE(store::CreateDeliveredCatalogue(QDir(folder).filePath("arm.db")));
    platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
    settings.WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
    settings.WriteParamStr(platform::param::INN, owner);
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(QDir(folder).filePath("arm.db"));
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        q.prepare("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES (?, 'Издательство')");
        q.addBindValue(owner);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        for (const auto& [article, status] : products) {
            q.prepare("INSERT INTO PPUBLICATION (RecordReference, STATUS_NO, F200a, COST, DISCOUNT_DIF, QTY, "
                      "DESCRIPTION_TYPE_NO) VALUES (?, ?, ?, 1000, 10, 4, 1)");
            q.addBindValue(article);
            q.addBindValue(status);
            q.addBindValue(QString("Книга " + article));
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return folder;
}

} // namespace

TEST(BatchPriceList, ExportImportAndCheckOnTheSameCode)
{
    test::TempDir d;
    const QString a = station(d.file("a"), {{"B-1", 2}, {"B-2", 3}});
    const QString file = d.file("price.xml");
    for (const char* dialect : {"2.1", "3.0"}) {
        SCOPED_TRACE(dialect);
        const ProgramRun exported = runTomarel({"--workdir", a, "--export-onix", file, "--onix", dialect, "--no-pictures"});
        EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
        EXPECT_TRUE(exported.out.contains("Прайс-лист успешно сохранен"));
        EXPECT_TRUE(QFileInfo::exists(file));

        const ProgramRun checked = runTomarel({"--workdir", a, "--check-pricelist", file});
        EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();

        const QString b = station(d.file(QString("b") + dialect), {{"B-1", 1}});
        const ProgramRun none = runTomarel({"--workdir", b, "--import-onix", file, "--update", "none"});
        EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
        EXPECT_TRUE(none.out.contains("Загружено позиций: 1")) << none.out.toStdString();
        const ProgramRun prices = runTomarel({"--workdir", b, "--import-onix", file, "--update=prices,stock"});
        EXPECT_EQ(prices.exitCode, 0) << prices.err.toStdString();
        EXPECT_TRUE(prices.out.contains("Загружено позиций: 2")) << prices.out.toStdString();
        // Another publisher's workstation refuses the file.
        const QString c = d.file(QString("c") + dialect);
        station(c, {}, "7700000000");
        const ProgramRun foreign = runTomarel({"--workdir", c, "--check-pricelist", file});
        EXPECT_EQ(foreign.exitCode, 1);
        EXPECT_TRUE(foreign.err.contains("В выбранном прайс-листе указан чужой ИНН")) << foreign.err.toStdString();
        QFile::remove(file);
    }
}

TEST(BatchPriceList, CriticalProblemsAreAllListedAndNothingIsWritten)
{
    test::TempDir d;
    const QString a = station(d.file("a"), {{"C-1", 0}, {"C-2", 2}, {"C-2", 2}});
    const ProgramRun r = runTomarel({"--workdir", a, "--export-onix", d.file("price.xml")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("КРИТИЧЕСКАЯ ОШИБКА! Статус товара C-1 не определен")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Задублирован артикул C-2")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(d.file("price.xml")));
}

TEST(BatchPriceList, WrongOptionsAreRefused)
{
    test::TempDir d;
    const QString a = station(d.file("a"), {{"O-1", 2}});
    struct Case {
        QStringList args;
        const char* text;
    };
    const QList<Case> cases{
        {{"--workdir", a, "--export-onix", d.file("p.xml"), "--onix", "4.0"}, "2.1 или 3.0"},
        {{"--workdir", a, "--import-onix", d.file("p.xml"), "--update", "titles"}, "--update"},
        {{"--workdir", a, "--export-onix", d.file("p.xml"), "--update", "all"}, "--update"},
        {{"--workdir", a, "--import-onix", d.file("p.xml"), "--no-pictures"}, "--no-pictures"},
        {{"--workdir", a, "--export-onix"}, "--export-onix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun r = runTomarel(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.text)) << r.err.toStdString();
    }
    const ProgramRun missing = runTomarel({"--workdir", a, "--import-onix", d.file("none.xml")});
    EXPECT_EQ(missing.exitCode, 1);
}

// An over-long value ends the batch import with its message unless the
// command line allows cutting; the cut values are listed on stderr.
TEST(BatchPriceList, LongValuesNeedTheOptionToBeCut)
{
    test::TempDir d;
    const QString file = d.file("long.xml");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ONIXMessage><Header><FromSAN>%1</FromSAN>"
                               "</Header><Product><RecordReference>L-1</RecordReference><Title><TitleType>01"
                               "</TitleType><TitleText>Книга</TitleText><Subtitle>%2</Subtitle></Title></Product>"
                               "</ONIXMessage>")
                    .arg(kOwner, QString(260, QChar(0x0436)))
                    .toUtf8());
    }
    const QString refused = "Значение «Сведения, относящиеся к заглавию» позиции 1 (артикул L-1) длиннее 255 символов.";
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
    EXPECT_EQ(runTomarel({"--workdir", a, "--import-onix", file, "--cut-long-values=yes"}).exitCode, 2);
}

// A batch import killed in the middle leaves every product it stored with its
// picture file; a copy the kill caught between the product's commit and its
// renaming is put in place by the next import.
TEST(BatchPriceList, AKilledImportLeavesEveryStoredProductWithItsPicture)
{
    test::TempDir d;
    const QString a = station(d.file("a"), {});
    const QDir in(d.file("in"));
    QDir().mkpath(in.path());
    const int total = 4000;
    QString products;
    for (int i = 0; i < total; ++i) {
        QFile picture(in.filePath(QString("k-%1.bmp").arg(i)));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write(QByteArray("picture ") + QByteArray::number(i));
        products += QString("<Product><RecordReference>K-%1</RecordReference><Title><TitleType>01</TitleType>"
                            "<TitleText>Книга %1</TitleText></Title><MediaFile><MediaFileTypeCode>04"
                            "</MediaFileTypeCode><MediaFileLink>k-%1.bmp</MediaFileLink></MediaFile></Product>")
                        .arg(i);
    }
    auto writeMessage = [&](const QString& name, const QString& body) {
        QFile f(in.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ONIXMessage><Header><FromSAN>%1</FromSAN>"
                        "</Header>%2</ONIXMessage>")
                    .arg(kOwner, body)
                    .toUtf8());
        return f.fileName();
    };
    const QString file = writeMessage("many.xml", products);

    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(QDir(a).filePath("arm.db"));
        ASSERT_TRUE(db.open());
        auto stored = [&] {
            QSqlQuery q(db);
            return q.exec("SELECT COUNT(*) FROM PPUBLICATION") && q.next() ? q.value(0).toInt() : 0;
        };
        QProcess p;
        p.start(QStringLiteral(TOMAREL_BINARY_DIR "/src/app/tomarel"), {"--workdir", a, "--import-onix", file});
        ASSERT_TRUE(p.waitForStarted(10000));
        while (p.state() == QProcess::Running && stored() < 200)
            QThread::msleep(5);
        p.kill();
        p.waitForFinished(10000);
        // Whatever moment the kill came at, nothing of a product is missing
        // but a copy waiting for its rename.
        QSqlQuery links(db);
        ASSERT_TRUE(links.exec("SELECT MEDIA_FILE_LINK FROM MEDIA_FILES"));
        int pictures = 0;
        while (links.next()) {
            const QFileInfo link(links.value(0).toString());
            EXPECT_TRUE(link.exists() || QFileInfo::exists(link.dir().filePath(".import-" + link.fileName())))
                << link.filePath().toStdString();
            ++pictures;
        }
        EXPECT_EQ(pictures, stored());
    }
    QSqlDatabase::removeDatabase(name);

    const ProgramRun next = runTomarel({"--workdir", a, "--import-onix", writeMessage("one.xml", products.left(
                                                                                          products.indexOf("</Product>") + 10)),
                                        "--update", "none"});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(QDir(a).filePath("arm.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery links(db);
        ASSERT_TRUE(links.exec("SELECT RecordReference, MEDIA_FILE_LINK FROM PPUBLICATION JOIN MEDIA_FILES USING "
                               "(PRODUCT_NO)"));
        while (links.next()) {
            QFile picture(links.value(1).toString());
            ASSERT_TRUE(picture.open(QIODevice::ReadOnly)) << picture.fileName().toStdString();
            EXPECT_EQ(picture.readAll(), "picture " + links.value(0).toString().mid(2).toUtf8());
        }
    }
    QSqlDatabase::removeDatabase(name);
}
