// The price-list import into a real catalogue: new products, the overwrite
// choices, legacy statuses, prices back from discounted amounts, authors,
// pictures beside the file, one transaction per product, and real ONIX files.

#include "pricelist/tomarel_xml.h"

#include "onix/onix_readers.h"
#include "platform/codepage.h"

#include "platform/error.h"
#include "test_price_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tomarel;
using namespace tomarel::onix;
using namespace tomarel::pricelist;
using tomarel::platform::ScriptedDialogs;
using tomarel::test::Station;
using tomarel::test::TestProduct;

namespace {

// One product of a 2.1 message; `extra` goes inside Product.
QString product21(const QString& article, const QString& extra = QString(), const QString& status = "03",
                  const QString& price = "900")
{
    return QStringLiteral("<Product><RecordReference>%1</RecordReference><NotificationType>%2</NotificationType>"
                          "<Title><TitleType>01</TitleType><TitleText>Книга %1</TitleText></Title>%3"
                          "<SupplyDetail><Price><PriceTypeCode>05</PriceTypeCode><PriceAmount>%4</PriceAmount>"
                          "</Price><Stock><OnHand>3</OnHand></Stock><PackQuantity>20</PackQuantity></SupplyDetail>"
                          "</Product>")
        .arg(article, status, extra, price);
}

QString message(const QString& products, const QString& note = QStringLiteral("Tomarel 3.5 ONIX 2.1-Varnel"),
                const QString& root = QStringLiteral("ONIXMessage"), const QString& inn = test::kOwnerInn)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1><Header><FromSAN>%2</FromSAN>"
                          "<MessageNote>%3</MessageNote></Header>%4</%1>")
        .arg(root, inn, note, products);
}

QString writeFile(const QString& file, const QString& text)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return file;
}

struct Import {
    Station& s;
    MemoryProtocol protocol;
    std::unique_ptr<TTomarelXML> x;
    explicit Import(Station& station) : s(station), x(std::make_unique<TTomarelXML>(*s.dm, s.dialogs, protocol)) {}
    bool run(const QString& file, OverwriteQuestion& q, bool relative = true)
    {
        return x->LoadPriceListFile(file, relative, q);
    }
};

// Answers from a queue, one per question.
class QueuedAnswers : public OverwriteQuestion {
public:
    QList<OverwriteChoice> answers;
    QStringList asked;
    OverwriteChoice AskOverwrite(const QString& article) override
    {
        asked.append(article);
        return answers.takeFirst();
    }
};

TestProduct article(const QString& a, double cost = 1000)
{
    TestProduct p;
    p.article = a;
    p.cost = cost;
    return p;
}

OverwriteChoice only(OverwriteAnswer a, bool prices, bool pack, bool stock)
{
    OverwriteChoice c;
    c.answer = a;
    c.allFields = false;
    c.prices = prices;
    c.pack = pack;
    c.stock = stock;
    return c;
}

} // namespace

TEST(LoadPriceList, NewProductsGetTheirRowValuesAndAttributes)
{
    Station s(false, 10);
    test::TempDir in;
    const QString file = writeFile(
        in.file("p.xml"),
        message(product21("N-1",
                          "<ProductIdentifier><ProductIDType>02</ProductIDType><IDValue>5699123456</IDValue>"
                          "</ProductIdentifier><ProductForm>BB</ProductForm>"
                          "<Contributor><ContributorRole>A01</ContributorRole><NamesBeforeKey>Лев</NamesBeforeKey>"
                          "<KeyNames>Толстой</KeyNames></Contributor><NumberOfPages>120</NumberOfPages>"
                          "<Language><LanguageRole>01</LanguageRole><LanguageCode>rus</LanguageCode></Language>")
                + product21("N-2", "<ProductForm>AC</ProductForm>") + product21("N-3", "<ProductForm>BB</ProductForm>")));
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));
    EXPECT_EQ(imp.x->loadedCount(), 3);
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Inform), QStringList{pricemsg::Loaded.arg(3)});
    const auto p = s.products();
    const test::StoredProduct& a = p["N-1"];
    EXPECT_EQ(a.columns["STATUS_NO"], "3");
    EXPECT_EQ(a.columns["INN"], test::kOwnerInn);
    EXPECT_EQ(a.columns["F010a"], "5699123456");
    EXPECT_EQ(a.columns["F700a"], "Толстой");
    EXPECT_EQ(a.columns["F200f"], "Лев Толстой");
    // No discount in the file: the recipient's 10 percent; 900 is 1000 less 10 %.
    EXPECT_EQ(a.columns["COST"], "1000");
    EXPECT_EQ(a.columns["DISCOUNT_DIF"], "10");
    EXPECT_EQ(a.columns["QTY"], "3");
    EXPECT_EQ(a.columns["PACK_QUANTITY"], "20");
    EXPECT_EQ(a.columns["DESCRIPTION_TYPE_NO"], "1");
    EXPECT_EQ(a.attrs["F010b#0"], "в пер.");
    EXPECT_EQ(a.attrs["F215a#0"], "120");
    // Mirrored attributes are in the row's columns too; one not given is null.
    QSqlQuery mirrors = s.exec("SELECT F215a, F700b, F225a FROM PPUBLICATION WHERE RecordReference = 'N-1'");
    ASSERT_TRUE(mirrors.next());
    EXPECT_EQ(mirrors.value(0).toString(), "120");
    EXPECT_EQ(mirrors.value(1).toString(), "Лев");
    EXPECT_TRUE(mirrors.value(2).isNull());
    EXPECT_EQ(a.attrs["F101a#0"], "rus");
    EXPECT_EQ(a.attrs["F200a#0"], "Книга N-1");
    EXPECT_EQ(a.attrs["F700b#0"], "Лев");
    // A carrier: the type of its form's family, and the carrier's name.
    EXPECT_EQ(p["N-2"].columns["DESCRIPTION_TYPE_NO"], "34");
    EXPECT_EQ(p["N-2"].attrs["M036#0"], "CD");
    EXPECT_FALSE(p["N-2"].attrs.contains("F010b#0"));
    // A form met before gives its type again, after another form.
    EXPECT_EQ(p["N-3"].columns["DESCRIPTION_TYPE_NO"], "1");
    EXPECT_EQ(p["N-3"].attrs["F010b#0"], "в пер.");
}

TEST(LoadPriceList, ADiscountOfAHundredPercentDoesNotDivideByZero)
{
    Station s;
    test::TempDir in;
    const QString file = writeFile(
        in.file("p.xml"),
        message(product21("H-1", QString(), "03", "0").replace(
            "<PriceTypeCode>05</PriceTypeCode>", "<PriceTypeCode>05</PriceTypeCode><DiscountPercent>100</DiscountPercent>")));
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));
    const auto p = s.products();
    // The discounted price is kept as the cost; the discount as given.
    EXPECT_EQ(p["H-1"].columns["COST"], "0");
    EXPECT_EQ(p["H-1"].columns["DISCOUNT_DIF"], "100");
}

TEST(LoadPriceList, AuthorListOfMoreThanFourStopsAfterTheThird)
{
    auto authors = [](int n) {
        QString x;
        for (int i = 1; i <= n; ++i)
            x += QStringLiteral("<Contributor><ContributorRole>A01</ContributorRole><NamesBeforeKey>И%1</NamesBeforeKey>"
                                "<KeyNames>Автор%1</KeyNames></Contributor>")
                     .arg(i);
        return x;
    };
    Station s;
    test::TempDir in;
    const QString file = writeFile(in.file("p.xml"), message(product21("AU-6", authors(6)) + product21("AU-4", authors(4))
                                                             + product21("AU-S", authors(6) + "<ContributorStatement>"
                                                                                            "сост. Петров</ContributorStatement>")));
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));
    const auto p = s.products();
    EXPECT_EQ(p["AU-6"].attrs["F200f#0"], "И1 Автор1, И2 Автор2, И3 Автор3 и др");
    EXPECT_EQ(p["AU-4"].attrs["F200f#0"], "И1 Автор1, И2 Автор2, И3 Автор3, И4 Автор4");
    EXPECT_EQ(p["AU-S"].attrs["F200f#0"], "сост. Петров");
}

TEST(LoadPriceList, LegacyFilesMapStatusFourToDeleted)
{
    struct Case {
        const char* note;
        const char* root;
        const char* expected;
        bool headerLast = false;
    };
    const QList<Case> cases{
        {"Tomarel 3.0", "ONIXMessage", "5"},
        {"Tomarel 3.0", "ONIXMessage", "5", true},
        {"Generated Dravelin 2.1", "ONIXMessage", "5"},
        {"Tomarel 3.5 ONIX 2.1-Varnel", "ONIXMessage", "4"},
        {"Generated Dravelin 3.0", "ONIXMessage", "4"},
        {"Tomarel 3.0", "RUSONIXMessage", "4"},
        {"Другая программа", "ONIXMessage", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Station s;
        test::TempDir in;
        QString text = message(product21("L-1", QString(), "04"), c.note, c.root);
        if (c.headerLast) {
            const QString header = text.section("<Header>", 1).section("</Header>", 0, 0);
            text.remove("<Header>" + header + "</Header>");
            text.replace("</" + QString(c.root) + ">", "<Header>" + header + "</Header></" + QString(c.root) + ">");
        }
        const QString file = writeFile(in.file("p.xml"), text);
        FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
        Import imp(s);
        ASSERT_TRUE(imp.run(file, q));
        EXPECT_EQ(s.products()["L-1"].columns["STATUS_NO"], c.expected);
    }
}

TEST(LoadPriceList, NoProductsChangesNothing)
{
    Station s;
    s.add(article("E-1"));
    test::TempDir in;
    // Also refused whole, before any product is stored: a file that breaks
    // off after its products, and one that declares entities.
    const QString truncated = message(product21("E-2")).chopped(10);
    const QString entities = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE ONIXMessage [<!ENTITY x \"y\">]>")
                             + message(product21("E-3")).section(QStringLiteral("?>"), 1);
    // An external DTD is never loaded, so a reference to one of its entities
    // stays unresolved: refused rather than read as empty text.
    const QString external = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE ONIXMessage SYSTEM "
                                            "\"http://www.editeur.org/onix/2.1/reference/onix-international.dtd\">")
                             + message(product21("E-4", "<Subtitle>a&nbsp;b</Subtitle>")).section(QStringLiteral("?>"), 1);
    const QString unparsed = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE ONIXMessage [<!NOTATION jpg SYSTEM "
                                            "\"image/jpeg\"><!ENTITY c SYSTEM \"c.jpg\" NDATA jpg>]>")
                             + message(product21("E-5")).section(QStringLiteral("?>"), 1);
    // Far more products than are read ahead, then the fault.
    QString many;
    for (int i = 0; i < 200; ++i)
        many += product21(QStringLiteral("M-%1").arg(i));
    const QString lateFault = message(many + "<Product><RecordReference>x</Product>");
    for (const QString& text : {message(QString()), QStringLiteral("<a>not onix</a>"), QStringLiteral("broken <"), truncated,
                                entities, external, unparsed, lateFault}) {
        SCOPED_TRACE(text.left(120).toStdString());
        const QString file = writeFile(in.file("e.xml"), text);
        FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
        Import imp(s);
        try {
            imp.run(file, q);
            ADD_FAILURE() << "no error";
        } catch (const platform::TomarelError& e) {
            EXPECT_EQ(e.text(), pricemsg::NoProducts);
        }
        EXPECT_EQ(s.count("PPUBLICATION"), 1);
    }
}

TEST(LoadPriceList, OverwriteChoices)
{
    Station s;
    QDir().mkpath(s.dir.file("Pictures"));
    TestProduct old;
    old.article = "O-1";
    old.cost = 50;
    old.discount = 0;
    old.qty = 1;
    old.pack = 1;
    old.title = "Старое";
    old.attrs = {{"F210c", "Издатель"}};
    old.media = {{"04", "Pictures\\old.jpg"}};
    const qlonglong no1 = s.add(old);
    old.article = "O-2";
    const qlonglong no2 = s.add(old);
    old.article = "O-3";
    const qlonglong no3 = s.add(old);
    test::TempDir in;
    const QString file = writeFile(
        in.file("p.xml"),
        message(product21("O-1") + product21("NEW-1") + product21("O-2") + product21("O-3") + product21("NEW-2")));

    // "Да" with only prices, then "Да для всех" with only stock.
    QueuedAnswers q;
    q.answers = {only(OverwriteAnswer::Yes, true, false, false), only(OverwriteAnswer::YesForAll, false, false, true)};
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));
    EXPECT_EQ(q.asked, (QStringList{"O-1", "O-2"}));
    EXPECT_EQ(imp.x->loadedCount(), 5);
    const auto p = s.products();
    const test::StoredProduct& o1 = p["O-1"];
    EXPECT_EQ(o1.productNo, no1);
    EXPECT_EQ(o1.columns["COST"], "900"); // no discount anywhere
    EXPECT_EQ(o1.columns["DISCOUNT_DIF"], "0");
    EXPECT_EQ(o1.columns["QTY"], "1");
    EXPECT_EQ(o1.columns["F200a"], "Старое");
    EXPECT_EQ(o1.attrs["F210c#0"], "Издатель");
    EXPECT_EQ(o1.media, QStringList{"04|Pictures\\old.jpg"});
    for (qlonglong no : {no2, no3}) {
        const test::StoredProduct& o = p[no == no2 ? "O-2" : "O-3"];
        EXPECT_EQ(o.productNo, no);
        EXPECT_EQ(o.columns["QTY"], "3");
        EXPECT_EQ(o.columns["COST"], "50");
        EXPECT_EQ(o.columns["PACK_QUANTITY"], "1");
    }
    EXPECT_EQ(p["NEW-1"].columns["F200a"], "Книга NEW-1");
    EXPECT_EQ(p["NEW-2"].columns["QTY"], "3");
    QSqlQuery d = s.exec("SELECT DATE_UPDATE FROM PPUBLICATION WHERE PRODUCT_NO = ?", {no1});
    ASSERT_TRUE(d.next());
    EXPECT_FALSE(d.value(0).isNull());
}

// An article in the file finds the stored product whatever the letter case, Cyrillic too.
TEST(LoadPriceList, ExistingProductsAreFoundWithoutRegardToLetterCase)
{
    Station s;
    TestProduct old;
    old.article = QString::fromUtf8("АБ-1");
    const qlonglong cyrillic = s.add(old);
    old.article = "ab-1";
    const qlonglong latin = s.add(old);
    test::TempDir in;
    const QString file = writeFile(in.file("p.xml"), message(product21(QString::fromUtf8("аб-1")) + product21("AB-1")));
    QueuedAnswers q;
    q.answers = {only(OverwriteAnswer::Yes, false, false, true), only(OverwriteAnswer::Yes, false, false, true)};
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));
    EXPECT_EQ(q.asked, (QStringList{QString::fromUtf8("аб-1"), "AB-1"}));
    const auto p = s.products();
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[QString::fromUtf8("АБ-1")].productNo, cyrillic);
    EXPECT_EQ(p["ab-1"].productNo, latin);
    EXPECT_EQ(p["ab-1"].columns["QTY"], "3");
}

TEST(LoadPriceList, AllFieldsReplacesTheProductAsAWhole)
{
    Station s;
    TestProduct old;
    old.article = "R-1";
    old.title = "Старое";
    old.attrs = {{"F210c", "Издатель"}};
    old.media = {{"04", "Pictures\\old.jpg"}};
    const qlonglong no = s.add(old);
    test::TempDir in;
    {
        // A replacement the catalogue refuses after the old rows are gone
        // leaves the old product whole.
        const QString refused = writeFile(
            in.file("refused.xml"),
            message(product21("R-1", "<Subtitle>" + QString(300, QLatin1Char('x')) + "</Subtitle>")));
        FixedOverwriteAnswer q({OverwriteAnswer::Yes});
        Import imp(s);
        EXPECT_THROW(imp.run(refused, q), platform::TomarelError);
        const auto p = s.products();
        ASSERT_EQ(p.size(), 1);
        EXPECT_EQ(p["R-1"].productNo, no);
        EXPECT_EQ(p["R-1"].columns["F200a"], "Старое");
        EXPECT_TRUE(p["R-1"].attrs.contains("F210c#0"));
        EXPECT_EQ(p["R-1"].media.size(), 1);
    }
    const QString file = writeFile(in.file("p.xml"), message(product21("R-1")));
    FixedOverwriteAnswer q({OverwriteAnswer::Yes});
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));
    const auto p = s.products();
    EXPECT_EQ(p.size(), 1);
    EXPECT_GT(p["R-1"].productNo, no);
    EXPECT_EQ(p["R-1"].columns["F200a"], "Книга R-1");
    EXPECT_FALSE(p["R-1"].attrs.contains("F210c#0"));
    EXPECT_TRUE(p["R-1"].media.isEmpty());
    // Nothing of the old product is left behind.
    QSqlQuery left = s.exec("SELECT (SELECT COUNT(*) FROM ATTR_VALUES WHERE PRODUCT_NO = ?) + "
                            "(SELECT COUNT(*) FROM MEDIA_FILES WHERE PRODUCT_NO = ?)",
                            {no, no});
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 0);
}

TEST(LoadPriceList, NoSkipsAndCancelStopsWithoutPicturesOrMessage)
{
    Station s;
    s.add(article("K-1", 77));
    s.add(article("K-2", 77));
    test::TempDir in;
    test::writeBmp(in.file("new.bmp"), 2, 2);
    const QString file = writeFile(
        in.file("p.xml"),
        message(product21("K-1") + product21("NEW", "<MediaFile><MediaFileTypeCode>04</MediaFileTypeCode>"
                                                    "<MediaFileLink>new.bmp</MediaFileLink></MediaFile>")
                + product21("K-2") + product21("AFTER")));
    QueuedAnswers q;
    q.answers = {only(OverwriteAnswer::No, true, true, true), only(OverwriteAnswer::Cancel, true, true, true)};
    Import imp(s);
    EXPECT_FALSE(imp.run(file, q));
    EXPECT_EQ(imp.x->loadedCount(), 1);
    const auto p = s.products();
    EXPECT_EQ(p.keys(), (QStringList{"K-1", "K-2", "NEW"}));
    EXPECT_EQ(p["K-1"].columns["COST"], "77");
    // The product loaded before the stop stays, its picture is not copied.
    EXPECT_EQ(p["NEW"].media, QStringList{"04|Pictures\\new.bmp"});
    EXPECT_FALSE(QFileInfo::exists(s.dir.file("Pictures/new.bmp")));
    EXPECT_TRUE(s.dialogs.texts(ScriptedDialogs::Kind::Inform).isEmpty());
}

// A picture link names a file inside the XML file's folder; anything that
// leads out of it is skipped and never copied.
TEST(LoadPriceList, PicturesComeOnlyFromTheFilesFolder)
{
    for (bool relative : {true, false}) {
        SCOPED_TRACE(relative);
        Station s;
        test::TempDir root;
        const QString in = root.file("in");
        QDir().mkpath(in + "/sub");
        test::writeBmp(in + "/a.bmp", 2, 2);
        test::writeBmp(in + "/sub/b.bmp", 2, 2);
        test::writeBmp(root.file("secret.bmp"), 2, 2);
        QFile::link(root.file("secret.bmp"), in + "/link.bmp");
        auto media = [](const QString& type, const QString& link) {
            return QStringLiteral("<MediaFile><MediaFileTypeCode>%1</MediaFileTypeCode><MediaFileLink>%2</MediaFileLink>"
                                  "</MediaFile>")
                .arg(type, link);
        };
        const QString file = writeFile(
            in + "/p.xml",
            message(product21("PIC-1", media("04", "a.bmp") + media("07", "sub\\b.bmp"))
                    + product21("PIC-2", media("04", "../secret.bmp") + media("07", root.file("secret.bmp")))
                    + product21("PIC-3", media("04", "link.bmp") + media("07", "missing.bmp"))));
        FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
        Import imp(s);
        ASSERT_TRUE(imp.run(file, q, relative));
        const auto p = s.products();
        const QString pictures = s.dir.file("Pictures");
        if (relative) {
            EXPECT_EQ(p["PIC-1"].media, (QStringList{"04|Pictures\\a.bmp", "07|Pictures\\b.bmp"}));
        } else {
            EXPECT_EQ(p["PIC-1"].media, (QStringList{"04|" + pictures + "/a.bmp", "07|" + pictures + "/b.bmp"}));
        }
        EXPECT_TRUE(p["PIC-2"].media.isEmpty());
        EXPECT_TRUE(p["PIC-3"].media.isEmpty());
        EXPECT_EQ(QDir(pictures).entryList(QDir::Files), (QStringList{"a.bmp", "b.bmp"}));
    }
}

// A product whose values the catalogue refuses ends the import with the
// database's message; it is absent as a whole and the ones before stay.
TEST(LoadPriceList, EachProductIsStoredWhollyOrNotAtAll)
{
    // Refused by the product row (a title beyond its column, named before
    // anything is written) and by an attribute value (a subtitle beyond 255
    // characters, stored after the row).
    const QString tooLong = QString(300, QLatin1Char('x'));
    struct Fault {
        QString from, to, named;
    };
    const QList<Fault> faults{
        {"<TitleText>Книга T-2</TitleText>", "<TitleText>" + tooLong + "</TitleText>", "\"F200a\""},
        {"<TitleText>Книга T-2</TitleText>", "<TitleText>Книга T-2</TitleText><Subtitle>" + tooLong + "</Subtitle>",
         "CURR_VALUE"}};
    for (const auto& [from, to, named] : faults) {
        Station s;
        test::TempDir in;
        const QString file = writeFile(in.file("p.xml"), message(product21("T-1")
                                                                 + product21("T-2", "<Edition>2</Edition>").replace(from, to)
                                                                 + product21("T-3")));
        FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
        Import imp(s);
        try {
            imp.run(file, q);
            ADD_FAILURE() << "no error";
        } catch (const platform::TomarelError& e) {
            EXPECT_TRUE(e.text().contains(named)) << e.text().toStdString();
        }
        EXPECT_EQ(s.products().keys(), QStringList{"T-1"});
        QSqlQuery orphans =
            s.exec("SELECT COUNT(*) FROM ATTR_VALUES WHERE PRODUCT_NO NOT IN (SELECT PRODUCT_NO FROM PPUBLICATION)");
        ASSERT_TRUE(orphans.next());
        EXPECT_EQ(orphans.value(0).toInt(), 0);
    }
}

// Products are read ahead of the one being stored. A long file still comes
// in file order, and a stop in the middle, by "Отмена" or by a product the
// catalogue refuses, leaves exactly the products before it.
TEST(LoadPriceList, LongFilesKeepTheirOrderAndStopWhereTheyStop)
{
    enum class Stop { None, Cancel, Fault };
    const int n = 150;
    const int at = 100;
    for (Stop stop : {Stop::None, Stop::Cancel, Stop::Fault}) {
        SCOPED_TRACE(int(stop));
        Station s;
        const qlonglong present = stop == Stop::Cancel ? s.add(article(QStringLiteral("L-%1").arg(at))) : 0;
        QString products;
        for (int i = 0; i < n; ++i) {
            QString one = product21(QStringLiteral("L-%1").arg(i));
            if (stop == Stop::Fault && i == at)
                one.replace(QStringLiteral("Книга L-%1").arg(i), QString(300, QLatin1Char('x')));
            products += one;
        }
        test::TempDir in;
        const QString file = writeFile(in.file("p.xml"), message(products));
        QueuedAnswers q;
        q.answers = {only(OverwriteAnswer::Cancel, true, true, true)};
        Import imp(s);
        if (stop == Stop::Fault) {
            EXPECT_THROW(imp.run(file, q), platform::TomarelError);
        } else {
            EXPECT_EQ(imp.run(file, q), stop == Stop::None);
        }
        const int stored = stop == Stop::None ? n : at;
        EXPECT_EQ(imp.x->loadedCount(), stored);
        QSqlQuery rows = s.exec("SELECT PRODUCT_NO, RecordReference, F200a FROM PPUBLICATION ORDER BY PRODUCT_NO");
        int i = 0;
        while (rows.next()) {
            if (rows.value(0).toLongLong() == present)
                continue;
            EXPECT_EQ(rows.value(1).toString(), QStringLiteral("L-%1").arg(i));
            EXPECT_EQ(rows.value(2).toString(), QStringLiteral("Книга L-%1").arg(i));
            ++i;
        }
        EXPECT_EQ(i, stored);
    }
}

// Each product is built straight from the parser; it must read as the
// readers read it in the whole document the document loader makes: encoding,
// default namespace, CDATA, comments, references and layout blanks included.
TEST(LoadPriceList, ProductsReadAsInTheLoadedDocument)
{
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
        "<ONIXMessage xmlns=\"http://www.editeur.org/onix/2.1/reference\">\r\n"
        "  <Header><FromSAN>7712345678</FromSAN></Header>\r\n"
        "  <!-- товары -->\r\n"
        "  <Product>\r\n"
        "    <RecordReference>W-1</RecordReference>\r\n"
        "    <Title>\r\n"
        "      <TitleType>01</TitleType>\r\n"
        "      <TitleText>Война <!-- примечание --> и мир</TitleText>\r\n"
        "      <Subtitle><![CDATA[роман <в> 4 томах]]></Subtitle>\r\n"
        "    </Title>\r\n"
        "    <Publisher> <PublishingRole>01</PublishingRole>\r\n"
        "      <PublisherName>Рога &amp; копыта &#1046;</PublisherName> </Publisher>\r\n"
        "    <CityOfPublication>   </CityOfPublication>\r\n"
        "    <EditionStatement> <!-- нет --> </EditionStatement>\r\n"
        "    <OtherText><TextTypeCode>01</TextTypeCode><Text>Первая строка\r\n"
        "вторая <b>жирная</b> строка</Text></OtherText>\r\n"
        "    <Supplier>\r\n"
        "      <SupplierRole>01</SupplierRole>\r\n"
        "    </Supplier>\r\n"
        "    <?note ignored?>\r\n"
        "  </Product>\r\n"
        "</ONIXMessage>\r\n");
    test::TempDir in;
    const QString file = in.file("w.xml");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(platform::toCp1251(text));
    }
    Station s;
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));

    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(file));
    const XmlNode p = doc.DocSelectNode("ONIXMessage/Product");
    ASSERT_TRUE(p);
    EXPECT_EQ(ReadPublisher(doc, p), "Рога & копыта Ж");
    EXPECT_EQ(ReadSubtitle(doc, p), "роман <в> 4 томах");
    const test::StoredProduct stored = s.products()["W-1"];
    const QList<QPair<const char*, QString>> values{{"F200a", ReadTitle(doc, p)},    {"F200e", ReadSubtitle(doc, p)},
                                                    {"F210c", ReadPublisher(doc, p)}, {"F210a", ReadCity(doc, p)},
                                                    {"F205a", ReadEdition(doc, p)},   {"РП", ReadSupplier(doc, p)}};
    for (const auto& [attr, expected] : values)
        EXPECT_EQ(stored.attrs.value(QString(attr) + "#0"), expected) << attr;
    EXPECT_EQ(stored.columns["ANNOTATION"], ReadAnnotation(doc, p));
}

TEST(LoadPriceList, RealOnixFilesImportWithTheirTitlesAuthorsIsbnsAndPrices)
{
    TOMAREL_REQUIRE_CORPUS("onix21/Bookwise_July_2008.xml");
    struct Case {
        const char* file;
        int count;
        const char* article;
        const char* title;
        const char* author;
        const char* isbn;
        const char* cost;
    };
    const QList<Case> cases{
        {"onix21/Bookwise_July_2008.xml", 346, "9781844546725", "Harrys War The True Story Of Prince Harrys Heroism",
         "Jobson", "1844546721", "19.95"},
        {"onix21/Google_Sample_ONIX_2.1.xml", -1, "myid.9789999999991", "This is my distinctive title.", "Jane Smith",
         "9789999999991", "9.99"},
        {"onix30/full_sample.xml", -1, "com.globalbookinfo.onix.01734529", "Roseanna", "Sjöwall",
         "9780007232833", nullptr},
        {"onix21/iso_8859_1.xml", -1, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (test::corpusPath(c.file).isEmpty())
            continue;
        Station s;
        FixedOverwriteAnswer q({OverwriteAnswer::YesForAll});
        Import imp(s);
        ASSERT_TRUE(imp.run(test::corpusPath(c.file), q));
        const auto p = s.products();
        EXPECT_GT(p.size(), 0);
        if (c.count > 0) {
            EXPECT_EQ(imp.x->loadedCount(), c.count);
        }
        for (const test::StoredProduct& x : p)
            EXPECT_FALSE(x.columns["F200a"].isEmpty()) << x.columns["RecordReference"].toStdString();
        if (!c.article)
            continue;
        ASSERT_TRUE(p.contains(c.article));
        const test::StoredProduct& x = p[c.article];
        EXPECT_EQ(x.columns["F200a"], QString::fromUtf8(c.title));
        EXPECT_EQ(x.columns["F700a"], QString::fromUtf8(c.author));
        EXPECT_EQ(x.columns["F010a"], QString::fromUtf8(c.isbn));
        if (c.cost) {
            EXPECT_EQ(x.columns["COST"], c.cost);
        } else {
            EXPECT_GT(x.columns["COST"].toDouble(), 0);
        }
    }
}

// The main window's command: the file from the open dialog, links by the
// setting, errors in the error box, and the list shows the new products.
TEST(LoadPriceListCommand, ImportsTheChosenFileAndRefreshesTheList)
{
    Station s;
    s.settings.WriteParamInt(platform::param::ImagePathType, 0);
    test::TempDir in;
    test::writeBmp(in.file("c.bmp"), 2, 2);
    const QString file = writeFile(in.file("p.xml"),
                                   message(product21("CMD-1", "<MediaFile><MediaFileTypeCode>04</MediaFileTypeCode>"
                                                              "<MediaFileLink>c.bmp</MediaFileLink></MediaFile>")));
    s.dialogs.fileNames.push_back(file);
    MemoryProtocol protocol;
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    EXPECT_EQ(s.dm->tbPublication().recordCount(), 0);
    ASSERT_TRUE(LoadPriceListCommand(*s.dm, s.dialogs, protocol, nullptr, q));
    EXPECT_EQ(s.dm->tbPublication().recordCount(), 1);
    EXPECT_EQ(s.products()["CMD-1"].media, QStringList{"04|" + s.dir.file("Pictures") + "/c.bmp"});

    // Cancelled file dialog: nothing; a file without products: the error box.
    s.dialogs.clear();
    EXPECT_FALSE(LoadPriceListCommand(*s.dm, s.dialogs, protocol, nullptr, q));
    EXPECT_TRUE(s.dialogs.texts(ScriptedDialogs::Kind::Error).isEmpty());
    s.dialogs.fileNames.push_back(writeFile(in.file("e.xml"), message(QString())));
    EXPECT_FALSE(LoadPriceListCommand(*s.dm, s.dialogs, protocol, nullptr, q));
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Error), QStringList{pricemsg::NoProducts});
}
