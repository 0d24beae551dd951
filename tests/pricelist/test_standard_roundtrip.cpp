// The standard ONIX 3.0 form read back: a file the program exported, imported
// into an empty catalogue, gives the same stored values for everything the
// standard form carries; EDItEUR's sample loads and goes out valid again.

#include "pricelist/tomarel_xml.h"

#include "onix/onix_schema_check.h"
#include "test_price_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace tomarel;
using namespace tomarel::pricelist;
using tomarel::platform::ScriptedDialogs;
using tomarel::test::Station;
using tomarel::test::TestProduct;

namespace {

struct Schemas {
    Schemas() { qputenv("TOMAREL_RESOURCES", TOMAREL_SOURCE_DIR "/resources"); }
    ~Schemas() { qunsetenv("TOMAREL_RESOURCES"); }
};

QString exportStandard(Station& s, bool pictures, const QString& name = QStringLiteral("standard.xml"))
{
    ExchangeOptions options = WorkstationExchangeOptions(*s.dm);
    options.dialect = kStandardOnix;
    s.dialogs.fileNames.push_back(QDir(s.folder).filePath(name));
    MemoryProtocol protocol;
    TTomarelXML x(*s.dm, s.dialogs, protocol, options);
    EXPECT_TRUE(x.SavePriceList(std::nullopt, pictures)) << protocol.text().toStdString();
    return x.savedFile();
}

bool import(Station& s, const QString& file)
{
    MemoryProtocol protocol;
    FixedOverwriteAnswer never({OverwriteAnswer::Cancel});
    TTomarelXML x(*s.dm, s.dialogs, protocol);
    return x.LoadPriceListFile(file, true, never);
}

QStringList schemaProblems(const QString& file)
{
    onix::OnixSchemaCheck check;
    EXPECT_TRUE(check.load(QStringLiteral(TOMAREL_SOURCE_DIR "/resources/onix-schema/ONIX_BookProduct_3.0_reference.xsd")));
    return check.check(file);
}

QString digits(QString s) { return s.remove(QLatin1Char('-')); }

} // namespace

TEST(StandardRoundTrip, ExportedAndImportedTheStoredValuesComeBack)
{
    Schemas schemas;
    Station a(false, 0);
    QDir().mkpath(a.dir.file(QStringLiteral("Pictures")));
    QFile::copy(test::dataPath(QStringLiteral("pricelist/cover.jpg")), a.dir.file(QStringLiteral("Pictures/обложка 1.jpg")));

    TestProduct b;
    b.article = QStringLiteral("ST-1");
    b.status = 3;
    b.barcode = QStringLiteral("9785699123452");
    b.isbn = QStringLiteral("978-5-699-12345-2");
    b.title = QStringLiteral("Избранное");
    b.author = QStringLiteral("Пушкин");
    b.annotation = QStringLiteral("Стихи & проза <избранное>");
    b.cost = 250.5;
    b.discount = 20;
    b.qty = 7;
    b.pack = 12;
    b.tax = 20;
    b.availability = QStringLiteral("21");
    b.attrs = {{QStringLiteral("F700b"), QStringLiteral("А. С.")},
               {QStringLiteral("F200e"), QStringLiteral("Стихотворения")},
               {QStringLiteral("F010b"), QStringLiteral("в пер.")},
               {QStringLiteral("F210c"), QStringLiteral("Эксмо")},
               {QStringLiteral("F210a"), QStringLiteral("Москва")},
               {QStringLiteral("F210d"), QStringLiteral("2020")},
               {QStringLiteral("F215a"), QStringLiteral("320")},
               {QStringLiteral("F215d"), QStringLiteral("21,5")},
               {QStringLiteral("F9121"), QStringLiteral("13")},
               {QStringLiteral("F9123"), QStringLiteral("450")},
               {QStringLiteral("F101a"), QStringLiteral("rus")},
               {QStringLiteral("ВК"), QStringLiteral("16+")},
               {QStringLiteral("F225a"), QStringLiteral("Классика")},
               {QStringLiteral("F205a"), QStringLiteral("2-е изд.")},
               {QStringLiteral("F675a"), QStringLiteral("821.161.1")},
               {QStringLiteral("BBK"), QStringLiteral("84(2Рос=Рус)1")},
               {QStringLiteral("b035C01"), QStringLiteral("Иванов")},
               {QStringLiteral("b035A07"), QStringLiteral("Петров")},
               {QStringLiteral("b035B06"), QStringLiteral("Сидорова")},
               {QStringLiteral("F200f"), QStringLiteral("А. С. Пушкин")},
               {QStringLiteral("F0109"), QStringLiteral("3000")},
               {QStringLiteral("F109d"), QStringLiteral("Для старшего возраста")},
               {QStringLiteral("A001"), QStringLiteral("©")},
               {QStringLiteral("A006"), QStringLiteral("ООО Права")}};
    b.media = {{QStringLiteral("04"), QStringLiteral("Pictures\\обложка 1.jpg")}};
    a.add(b);
    // Each status as the standard tells it.
    for (int status : {1, 2, 4, 5}) {
        TestProduct p;
        p.article = QStringLiteral("ST-S%1").arg(status);
        p.title = QStringLiteral("Книга %1").arg(status);
        p.status = status;
        p.availability = QString();
        p.tax = status == 5 ? 0 : 10;
        a.add(p);
    }
    a.exec(QStringLiteral("UPDATE PPUBLICATION SET PRICE = 330.75 WHERE RecordReference = 'ST-1'"));
    a.reopen();

    const QString saved = exportStandard(a, true);
    ASSERT_TRUE(saved.endsWith(QStringLiteral(".zip"))) << saved.toStdString();
    test::TempDir unpacked;
    ASSERT_TRUE(TTomarelXML::UnzipTo(saved, unpacked.path()));
    const QString xml = unpacked.file(QStringLiteral("standard.xml"));
    EXPECT_EQ(schemaProblems(xml), QStringList());

    Station e(false, 0);
    ASSERT_TRUE(import(e, xml));
    const auto before = a.products();
    const auto after = e.products();
    ASSERT_EQ(after.keys(), before.keys());
    for (const QString& article : before.keys()) {
        SCOPED_TRACE(article.toStdString());
        const test::StoredProduct& x0 = before[article];
        const test::StoredProduct& x1 = after[article];
        for (const char* c : {"BARCODE", "F200a", "F700a", "ANNOTATION", "COST", "TAX", "QTY", "PACK_QUANTITY",
                              "DESCRIPTION_TYPE_NO", "INN", "F200f", "b035C01"})
            EXPECT_EQ(x1.columns.value(c), x0.columns.value(c)) << c;
        EXPECT_EQ(digits(x1.columns.value("F010a")), digits(x0.columns.value("F010a")));
        for (auto it = x0.attrs.cbegin(); it != x0.attrs.cend(); ++it) {
            if (it.key().startsWith(u"F010a"))
                EXPECT_EQ(digits(x1.attrs.value(it.key())), digits(it.value()));
            else
                EXPECT_EQ(x1.attrs.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    const test::StoredProduct& book = after[QStringLiteral("ST-1")];
    EXPECT_EQ(book.columns.value("STATUS_NO"), "3");
    EXPECT_EQ(book.columns.value("AVAILABILITY_STATUS"), "21");
    EXPECT_EQ(book.columns.value("DISCOUNT_DIF"), "20"); // from the net price's own Discount
    EXPECT_EQ(book.media, QStringList{QStringLiteral("04|Pictures\\обложка 1.jpg")});
    QSqlQuery price = e.exec(QStringLiteral("SELECT PRICE FROM PPUBLICATION WHERE RecordReference = 'ST-1'"));
    ASSERT_TRUE(price.next());
    EXPECT_EQ(price.value(0).toDouble(), 330.75);
    // "в плане" and "в печати" are both forthcoming: they come back as the first.
    const struct {
        const char* article;
        const char* status;
    } statuses[] = {{"ST-S1", "1"}, {"ST-S2", "1"}, {"ST-S4", "4"}, {"ST-S5", "5"}};
    for (const auto& s : statuses)
        EXPECT_EQ(after[QString::fromLatin1(s.article)].columns.value("STATUS_NO"), s.status) << s.article;
}

TEST(StandardRoundTrip, TheEditeurSampleLoadsAndGoesOutValid)
{
    Schemas schemas;
    Station s(false, 0);
    ASSERT_TRUE(import(s, test::dataPath(QStringLiteral("onix/standard/Onix3sample_refnames.xml"))));
    ASSERT_TRUE(import(s, test::dataPath(QStringLiteral("onix/standard/valid_google_onix_3.xml"))));
    const auto products = s.products();
    ASSERT_EQ(products.size(), 2);
    const test::StoredProduct& p = products[QStringLiteral("com.globalbookinfo.onix.01734529")];
    EXPECT_EQ(p.columns.value("BARCODE"), "9780007232833");
    EXPECT_FALSE(p.columns.value("F200a").isEmpty());
    s.reopen();
    const QString saved = exportStandard(s, false);
    EXPECT_EQ(schemaProblems(saved), QStringList());
}
