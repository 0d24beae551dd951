// The price-list import into a real catalogue: new products, the overwrite
// choices, legacy statuses, prices back from discounted amounts, authors,
// pictures beside the file, one transaction per product, and real ONIX files.

#include "pricelist/tomarel_xml.h"

#include "onix/onix_readers.h"
#include "platform/codepage.h"

#include "platform/error.h"
#include "test_price_fixture.h"
#include "transfer/zip_archives.h"
#include "values/numbers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
    // The four-string overload of arg fills all placeholders in one pass, so text in `extra` that
    // itself contains a percent sign and a digit is left as it is. `status` becomes the
    // notification type and `price` a price of type 05, which the import takes as already
    // discounted and turns back into a full cost. The stock of 3 and the pack of 20 are fixed, and
    // many expectations below rely on them.
    return QStringLiteral("<Product><RecordReference>%1</RecordReference><NotificationType>%2</NotificationType>"
                          "<Title><TitleType>01</TitleType><TitleText>Книга %1</TitleText></Title>%3"
                          "<SupplyDetail><Price><PriceTypeCode>05</PriceTypeCode><PriceAmount>%4</PriceAmount>"
                          "</Price><Stock><OnHand>3</OnHand></Stock><PackQuantity>20</PackQuantity></SupplyDetail>"
                          "</Product>")
        .arg(article, status, extra, price);
}

// The default note is one whose status 04 is kept as 4, so tests that are not about legacy files
// are not affected by that mapping. `inn` goes into FromSAN, and the stored products are expected
// to carry it in their INN column.
QString message(const QString& products, const QString& note = QStringLiteral("Tomarel 3.5 ONIX 2.1-Varnel"),
                const QString& root = QStringLiteral("ONIXMessage"), const QString& inn = test::kOwnerInn)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1><Header><FromSAN>%2</FromSAN>"
                          "<MessageNote>%3</MessageNote></Header>%4</%1>")
        .arg(root, inn, note, products);
}

// Writes the text as UTF-8 and hands the path back, so that a call can stand directly as an
// argument. The local QFile closes when the function returns, so the data is on disk before an
// import opens it.
QString writeFile(const QString& file, const QString& text)
{
    QFile f(file);
    // A non-fatal check, because the ASSERT macros return without a value and can't be used in a
    // function that returns one.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return file;
}

// One import run over a station. The members are initialised in the order they are declared, so
// the station reference and the protocol exist before the importer is constructed from them, and
// the importer is destroyed before the protocol. The station must outlive this object. It is kept
// after a run so that a test can read the loaded count and the protocol text, also after an
// exception.
struct Import {
    Station& s;
    MemoryProtocol protocol;
    std::unique_ptr<TTomarelXML> x;
    explicit Import(Station& station) : s(station), x(std::make_unique<TTomarelXML>(*s.dm, s.dialogs, protocol)) {}
    bool run(const QString& file, OverwriteQuestion& q, bool relative = true)
    {
        return x->LoadPriceListFile(file, relative, q);
    }
    // The text of the error the import ends with.
    QString error(const QString& file, OverwriteQuestion& q)
    {
        // An import that finishes, whatever it returns, is a test failure here and gives an empty
        // text, so the caller's comparison fails as well. Exceptions of other types are not caught
        // and reach GoogleTest.
        try {
            run(file, q);
            ADD_FAILURE() << "no error";
        } catch (const platform::TomarelError& e) {
            return e.text();
        }
        return {};
    }
};

// Answers from a queue, one per question.
class QueuedAnswers : public OverwriteQuestion {
public:
    // A test must queue at least as many answers as it expects questions, since takeFirst requires
    // a list that is not empty. `asked` keeps the articles in the order they were asked about,
    // spelled as the import passed them.
    QList<OverwriteChoice> answers;
    QStringList asked;
    OverwriteChoice AskOverwrite(const QString& article) override
    {
        asked.append(article);
        return answers.takeFirst();
    }
};

// A stored product for tests in which only the article and the cost matter; the other fields keep
// the defaults of TestProduct.
TestProduct article(const QString& a, double cost = 1000)
{
    TestProduct p;
    p.article = a;
    p.cost = cost;
    return p;
}

// An answer that updates just the chosen groups of values instead of replacing the whole product.
// Setting allFields to false is what makes the three flags count: with prices alone, the stored
// title, attributes, pictures and stock stay as they were. With No or Cancel the flags have no
// effect on the stored product.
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

// Both fixtures add nothing to EngineTest. They are separate names so that the tests of the
// importer and the test of the window's command form two suites. As TEST_P suites they need the
// instantiations at the end of the file to run.
class LoadPriceListTest : public test::EngineTest
{
};
class LoadPriceListCommandTest : public test::EngineTest
{
};

// Follows one full product from its XML to the catalogue row, the attribute values and the columns
// that mirror attributes. Two shorter products after it check how the product form picks the
// description type.
TEST_P(LoadPriceListTest, NewProductsGetTheirRowValuesAndAttributes)
{
    Station s(engine(), false, 10);
    test::TempDir in;
    // The forms come in the order BB, AC, BB on purpose: the third product repeats the first one's
    // form after a different one, so a type remembered from the previous product would show up as
    // a wrong number.
    const QString file = writeFile(
        in.file("p.xml"),
        message(product21("N-1",
                          "<ProductIdentifier><ProductIDType>02</ProductIDType><IDValue>5699123456</IDValue>"
                          "</ProductIdentifier><ProductForm>BB</ProductForm>"
                          "<Contributor><ContributorRole>A01</ContributorRole><NamesBeforeKey>Лев</NamesBeforeKey>"
                          "<KeyNames>Толстой</KeyNames></Contributor><NumberOfPages>120</NumberOfPages>"
                          "<Language><LanguageRole>01</LanguageRole><LanguageCode>rus</LanguageCode></Language>")
                + product21("N-2", "<ProductForm>AC</ProductForm>") + product21("N-3", "<ProductForm>BB</ProductForm>")));
    // The catalogue is empty, so no question should come up. Cancel makes this visible: if the
    // import did ask, it would stop and run would return false. The same answer serves this
    // purpose in the other tests that load new articles.
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));
    EXPECT_EQ(imp.x->loadedCount(), 3);
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Inform), QStringList{pricemsg::Loaded.arg(3)});
    const auto p = s.products();
    const test::StoredProduct& a = p["N-1"];
    // Notification type 03 is stored as the number 3, without the leading zero, because this
    // message is not a legacy one.
    EXPECT_EQ(a.columns["STATUS_NO"], "3");
    EXPECT_EQ(a.columns["INN"], test::kOwnerInn);
    EXPECT_EQ(a.columns["F010a"], "5699123456");
    EXPECT_EQ(a.columns["F700a"], "Толстой");
    // The full author line is built from the parts, names before the key name, while F700a above
    // holds the key name alone.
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

// The cost is worked back as price / (1 - discount / 100). With a discount of 100 the divisor is 1
// - 1 = 0, so this case needs its own path: the price 0 is stored unchanged as the cost, and the
// 100 is stored as the discount.
TEST_P(LoadPriceListTest, ADiscountOfAHundredPercentDoesNotDivideByZero)
{
    Station s(engine());
    test::TempDir in;
    // The discount is inserted by replacing text in the finished product, since product21 has no
    // parameter for elements inside Price. A discount given in the file is used in place of the
    // recipient's.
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

// Up to four authors are all named; a longer list is cut to three names and an ending. Four is the
// boundary worth testing, because cutting it to three would replace one name by a longer-reading
// ending.
TEST_P(LoadPriceListTest, AuthorListOfMoreThanFourStopsAfterTheThird)
{
    // The number in each name shows both which authors were taken and in what order. A single arg
    // call fills every occurrence of the placeholder, so the first name and the key name get the
    // same number.
    auto authors = [](int n) {
        QString x;
        for (int i = 1; i <= n; ++i)
            x += QStringLiteral("<Contributor><ContributorRole>A01</ContributorRole><NamesBeforeKey>И%1</NamesBeforeKey>"
                                "<KeyNames>Автор%1</KeyNames></Contributor>")
                     .arg(i);
        return x;
    };
    Station s(engine());
    test::TempDir in;
    const QString file = writeFile(in.file("p.xml"), message(product21("AU-6", authors(6)) + product21("AU-4", authors(4))
                                                             + product21("AU-S", authors(6) + "<ContributorStatement>"
                                                                                            "сост. Петров</ContributorStatement>")));
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));
    const auto p = s.products();
    // Six authors give three names and the ending, and four give all four names. The third product
    // also has six authors, but its ContributorStatement is taken as it stands and no list is
    // built.
    EXPECT_EQ(p["AU-6"].attrs["F200f#0"], "И1 Автор1, И2 Автор2, И3 Автор3 и др");
    EXPECT_EQ(p["AU-4"].attrs["F200f#0"], "И1 Автор1, И2 Автор2, И3 Автор3, И4 Автор4");
    EXPECT_EQ(p["AU-S"].attrs["F200f#0"], "сост. Петров");
}

// Some exports used notification type 04 for a deleted product. Whether 04 is stored as 5 or as 4
// depends on the header note and on the root element together, so the cases vary one of them at a
// time.
TEST_P(LoadPriceListTest, LegacyFilesMapStatusFourToDeleted)
{
    struct Case {
        const char* note;
        const char* root;
        const char* expected;
        // Set in one row, where the header follows the products. The status of a product depends
        // on the note, so the note has to be known before the first product is stored, wherever
        // the header stands.
        bool headerLast = false;
    };
    // The same note gives 5 under one root and 4 under the other, so a match on the note alone is
    // not enough. The two notes of the other generator differ only in their number, and again just
    // one of them is legacy.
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
        Station s(engine());
        test::TempDir in;
        QString text = message(product21("L-1", QString(), "04"), c.note, c.root);
        if (c.headerLast) {
            // The first section call keeps what follows the opening tag, and the second what comes
            // before the closing one, which together give the content of the header without its
            // tags.
            const QString header = text.section("<Header>", 1).section("</Header>", 0, 0);
            text.remove("<Header>" + header + "</Header>");
            // Puts the header back just before the closing tag of the root, after the last
            // product. The file stays well-formed and differs from the row before it only in the
            // order of its parts.
            text.replace("</" + QString(c.root) + ">", "<Header>" + header + "</Header></" + QString(c.root) + ">");
        }
        const QString file = writeFile(in.file("p.xml"), text);
        FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
        Import imp(s);
        ASSERT_TRUE(imp.run(file, q));
        EXPECT_EQ(s.products()["L-1"].columns["STATUS_NO"], c.expected);
    }
}

// A file the import cannot take is refused whole, before any product is
// stored, with the reason: the parser's own words and line for a file that is
// not well-formed, the short tags named, entities refused.
TEST_P(LoadPriceListTest, FilesThatCannotBeTakenAreRefusedWithTheirReason)
{
    Station s(engine());
    // One product is stored beforehand, so the row count of 1 checked after each case shows two
    // things: nothing was added and nothing already there was removed.
    s.add(article("E-1"));
    test::TempDir in;
    const QString file = in.file("e.xml");
    enum Expect { NoProducts, NotXml, ShortTags, Entities };
    // The document type declaration that real files carry, naming an external DTD but declaring
    // nothing itself. The cases that declare entities inside the document write their own
    // declaration instead.
    const QString doctype21 = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE ONIXMessage SYSTEM "
        "\"http://www.editeur.org/onix/2.1/reference/onix-international.dtd\">\n");
    // Drops the XML declaration, keeping everything after its end mark. The declaration may stand
    // only at the very start of a document, so a text that is to get another prologue must lose
    // its own first.
    const QString body = message(product21("E-2")).section(QStringLiteral("?>"), 1);
    // Far more products than are read ahead, then the fault.
    QString many;
    // With the damage in the 201st product, an importer that stored products while still checking
    // the file would already have written some of them. The unchanged row count proves that the
    // whole file is checked before the first is stored.
    for (int i = 0; i < 200; ++i)
        many += product21(QStringLiteral("M-%1").arg(i));
    struct Case {
        QString text;
        Expect expect;
        int line = 0; // of a file that is not well-formed, when it matters
    };
    const QList<Case> cases{
        {message(QString()), NoProducts},
        {QStringLiteral("<a>not onix</a>"), NoProducts},
        {QString(), NotXml, 1},
        {QStringLiteral("   \n"), NotXml},
        {QStringLiteral("Артикул;Цена\nA-1;100\n"), NotXml, 1},
        {QStringLiteral("broken <"), NotXml},
        {message(product21("E-2")).chopped(10), NotXml},
        {message(product21("E-2")) + QStringLiteral("\n\n<junk/>"), NotXml, 3},
        {message(many + "<Product><RecordReference>x</Product>"), NotXml},
        {QStringLiteral("<?xml version=\"1.0\"?><ONIXMessage><product><a001>S-1</a001></product></ONIXMessage>"),
         ShortTags},
        {QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE ONIXMessage [<!ENTITY x \"y\">]>") + body, Entities},
        {QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE ONIXMessage [<!NOTATION jpg SYSTEM \"image/jpeg\">"
                        "<!ENTITY c SYSTEM \"c.jpg\" NDATA jpg>]>")
             + body,
         Entities},
        {QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE ONIXMessage [<!ENTITY x SYSTEM \"/etc/passwd\">]>") + body,
         Entities},
        // Named by the DTD, which is never read, and not a character entity.
        {doctype21 + message(product21("E-4", "<Subtitle>a&notachar;b</Subtitle>")).section(QStringLiteral("?>"), 1),
         Entities},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(120).toStdString());
        // Every case writes to the same path, each write replacing the content of the one before,
        // so the expected messages can all be built from one file name.
        writeFile(file, c.text);
        FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
        Import imp(s);
        const QString text = imp.error(file, q);
        switch (c.expect) {
        case NoProducts:
            EXPECT_EQ(text, pricemsg::NoProducts);
            break;
        case NotXml: {
            // The template is cut before the placeholder for the parser's reason, whose wording
            // belongs to the XML library. Only the fixed beginning with the file name is compared
            // exactly; the rest is checked by its shape below.
            const QString head = pricemsg::NotXml.section(QStringLiteral("%2"), 0, 0).arg(file);
            EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
            // The message must end with a reason that starts with a visible character, followed by
            // a line number in brackets. An empty reason or a missing number does not match, and
            // the ASSERT below keeps the captures from being read in that case.
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral(": (\\S.*) \\(строка (\\d+)\\)$")).match(text);
            ASSERT_TRUE(m.hasMatch()) << text.toStdString();
            if (c.line)
                EXPECT_EQ(m.captured(2).toInt(), c.line);
            else
                EXPECT_GT(m.captured(2).toInt(), 0);
            break;
        }
        case ShortTags:
            EXPECT_EQ(text, pricemsg::ShortTags.arg(file));
            break;
        case Entities:
            EXPECT_EQ(text, pricemsg::EntityDeclarations.arg(file));
            break;
        }
        // Checked for each kind of refusal: the catalogue still holds just the product added at
        // the start, and no closing message announced a finished import.
        EXPECT_EQ(s.count("PPUBLICATION"), 1);
        EXPECT_TRUE(s.dialogs.texts(ScriptedDialogs::Kind::Inform).isEmpty());
    }
}

// ONIX 2.1 files name the standard's DTD and write characters as the HTML 4
// entities it declares; they are read without the DTD.
TEST_P(LoadPriceListTest, Onix21CharacterEntitiesAreReadWithoutTheDtd)
{
    Station s(engine());
    test::TempDir in;
    // The declared encoding is a one-byte one, so the message's own UTF-8 declaration is removed
    // and this prologue put in front. The letter with the acute accent is not in that code page,
    // and can reach the catalogue only through its entity.
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<!DOCTYPE ONIXMessage SYSTEM "
        "\"http://www.editeur.org/onix/2.1/reference/onix-international.dtd\">\n")
        + message(product21("D-1").replace(QStringLiteral("Книга D-1"),
                                           QStringLiteral("Caf&eacute; &ndash; a&nbsp;b &laquo;&#1046;&raquo;")))
              .section(QStringLiteral("?>"), 1);
    QFile f(in.file("d.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // writeFile would write UTF-8 and contradict the declaration, so the bytes are made here. The
    // file object is still alive when the import runs, and without the explicit close part of the
    // data could still be in its buffer.
    f.write(platform::toCp1251(text));
    f.close();
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    Import imp(s);
    ASSERT_TRUE(imp.run(in.file("d.xml"), q));
    // Named and numeric references are both resolved, and the no-break space stays what it is: it
    // does not turn into an ordinary blank.
    EXPECT_EQ(s.products()["D-1"].columns["F200a"], QStringLiteral("Café – a\u00A0b «Ж»"));
}

// The second pass builds each product; one that libxml2 will not build (a
// text over its 10 MB limit) ends the import there, saying where and how
// many products were stored, never with the counter of a finished run.
TEST_P(LoadPriceListTest, AFileThatStopsBeingReadableEndsTheImportThere)
{
    // 11 << 20 is 11,534,336 characters, more than the limit for one text. The file is still
    // well-formed XML, so it differs from the files that are refused as a whole: the products
    // before the huge one are stored.
    const QString huge(11 << 20, QLatin1Char('x'));
    for (int total : {1, 20}) {
        SCOPED_TRACE(total);
        Station s(engine());
        // The huge product is either the very first, so that nothing is stored, or the eleventh of
        // twenty, so that ten are stored and nine that follow must not be.
        const int at = total == 1 ? 1 : 11;
        QString products;
        for (int i = 1; i <= total; ++i)
            products += product21(QStringLiteral("H-%1").arg(i),
                                  i == at ? QStringLiteral("<OtherText><TextTypeCode>01</TextTypeCode><Text>%1</Text>"
                                                           "</OtherText>")
                                                .arg(huge)
                                          : QString());
        test::TempDir in;
        const QString file = writeFile(in.file("h.xml"), message(products));
        FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
        Import imp(s);
        const QString text = imp.error(file, q);
        // The expected beginning is the template up to its first colon, filled with the file, the
        // position and the article. For the long file that is position 11 and article H-11. What
        // follows is the library's own wording, so only its line number is looked for.
        EXPECT_TRUE(text.startsWith(pricemsg::ReadBrokeOff.section(QStringLiteral(": "), 0, 0)
                                        .arg(file)
                                        .arg(at)
                                        .arg(pricemsg::AtArticle.arg(QStringLiteral("H-%1").arg(at)))))
            << text.toStdString();
        // The message, the importer's counter and the row count must all agree on at - 1, which is
        // 0 for the short file and 10 for the long one.
        EXPECT_TRUE(text.endsWith(QStringLiteral(". Загружено позиций до нее: %1").arg(at - 1))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("(строка "))) << text.toStdString();
        EXPECT_EQ(imp.x->loadedCount(), at - 1);
        EXPECT_EQ(s.count("PPUBLICATION"), at - 1);
        EXPECT_TRUE(s.dialogs.texts(ScriptedDialogs::Kind::Inform).isEmpty());
    }
}

// A zip archive is unpacked into a scratch folder: its one XML file is read
// whatever its name, the pictures are taken from beside it, and the scratch
// folder goes on every path.
TEST_P(LoadPriceListTest, ArchivesAreReadWithThePicturesBesideTheirXml)
{
    Station s(engine());
    test::TempDir in;
    test::TempDir scratch;
    // Puts the environment variable back when the test ends, also when an ASSERT leaves it early,
    // since later tests run in the same process. It is declared after `scratch` and so destroyed
    // before it: the variable no longer names the folder when the folder is removed.
    struct Tmp {
        const QByteArray old = qgetenv("TMPDIR");
        ~Tmp() { qputenv("TMPDIR", old); }
    } restore;
    // Sends temporary folders to a place of this test's own, so that the check at the end can tell
    // whether the import left anything behind.
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));
    auto picture = [](const QString& file) {
        return QStringLiteral("<MediaFile><MediaFileTypeCode>04</MediaFileTypeCode><MediaFileLink>%1</MediaFileLink>"
                              "</MediaFile>")
            .arg(file);
    };
    auto zip = [&](const QString& name, const QList<QPair<QByteArray, QByteArray>>& entries) {
        return test::rawZip(in.file(name), entries);
    };
    // The picture is written as a file first and read back, because the archive entries need its
    // bytes and the copy in the catalogue is later compared with the same bytes.
    test::writeBmp(in.file("c.bmp"), 2, 2);
    const QByteArray bmp = test::readAll(in.file("c.bmp"));
    // As the export packs it: the XML and its pictures side by side.
    const QString own = zip("price.zip", {{"price.xml", message(product21("Z-1", picture("c.bmp"))).toUtf8()},
                                          {"c.bmp", bmp}});
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    {
        Import imp(s);
        ASSERT_TRUE(imp.run(own, q));
    }
    // The stored link uses a backslash, while the file itself is looked up on disk with a slash.
    // Both name the same copy in the Pictures folder.
    EXPECT_EQ(s.products()["Z-1"].media, QStringList{"04|Pictures\\c.bmp"});
    EXPECT_EQ(test::readAll(s.dir.file("Pictures/c.bmp")), bmp);

    struct Case {
        QString archive;
        QString error; // empty: imported
    };
    // The data starts with the signature of a zip entry, so it looks like an archive, but nothing
    // usable follows and opening it must fail. The length is given explicitly for the four
    // signature bytes.
    QFile damaged(in.file("damaged.zip"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x'));
    damaged.close();
    const QByteArray xml = message(product21("Z-2")).toUtf8();
    // The nested archive has its XML in a subfolder, with an upper-case extension, and its picture
    // link is resolved from that subfolder. The lists of names in the messages are sorted, not in
    // archive order: b.xml was packed first, yet a.xml is named first.
    const QList<Case> cases{
        {zip("nested.zip", {{"sub/Other Name.XML", message(product21("Z-3", picture("d.bmp"))).toUtf8()},
                            {"sub/d.bmp", bmp}}),
         QString()},
        {zip("none.zip", {{"c.bmp", bmp}, {"a/b.txt", "b"}}),
         pricemsg::NoXmlInArchive.arg(in.file("none.zip")) + pricemsg::ArchiveHolds.arg("a/b.txt, c.bmp")},
        {zip("two.zip", {{"b.xml", xml}, {"a.xml", xml}}),
         pricemsg::SeveralXmlInArchive.arg(in.file("two.zip"), "a.xml, b.xml")},
        {in.file("damaged.zip"),
         transfer::UnzipFailureText(in.file("damaged.zip"), {transfer::UnzipStatus::CannotOpen, {}})},
        {zip("broken.zip", {{"broken.xml", "<ONIXMessage><Product>"}}),
         pricemsg::NotXml.arg(pricemsg::FileInArchive.arg("broken.xml", in.file("broken.zip")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        Import imp(s);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(imp.run(c.archive, q));
        } else {
            // The expected text for the broken XML still contains an unfilled placeholder where
            // the parser's reason goes. This marks it as a beginning to compare; the other
            // messages are known in full and must match exactly.
            const QString text = imp.error(c.archive, q);
            // The parser's reason and line follow the file's name.
            if (c.error.contains(QStringLiteral("%2")))
                EXPECT_TRUE(text.startsWith(c.error.section(QStringLiteral("%2"), 0, 0))) << text.toStdString();
            else
                EXPECT_EQ(text, c.error);
        }
    }
    EXPECT_EQ(s.products()["Z-3"].media, QStringList{"04|Pictures\\d.bmp"});
    // Two of the six archives were imported, Z-1 and Z-3. The empty scratch folder shows that the
    // unpacked files were removed after the successful runs and after the failed ones alike.
    EXPECT_EQ(s.count("PPUBLICATION"), 2);
    EXPECT_TRUE(QDir(scratch.path()).isEmpty());
}


// Mixes products already stored with new ones, to show which of them raise a question, how long an
// answer lasts, and that an update touches just the groups the answer names.
TEST_P(LoadPriceListTest, OverwriteChoices)
{
    Station s(engine());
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
    // The same object is stored three times under different articles, so the three products start
    // out equal and any later difference comes from the answers.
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
    // The first answer applies to O-1 alone. The second is given for O-2 and also settles O-3, so
    // two answers are enough for three stored products, and a third question would find the queue
    // empty. The new articles are stored without a question.
    q.answers = {only(OverwriteAnswer::Yes, true, false, false), only(OverwriteAnswer::YesForAll, false, false, true)};
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));
    EXPECT_EQ(q.asked, (QStringList{"O-1", "O-2"}));
    // The counter covers updated products as well as new ones: three updates and two additions.
    EXPECT_EQ(imp.x->loadedCount(), 5);
    const auto p = s.products();
    const test::StoredProduct& o1 = p["O-1"];
    // An update of some fields keeps the row and its number, unlike the replacement of a whole
    // product, which gives a new one.
    EXPECT_EQ(o1.productNo, no1);
    EXPECT_EQ(o1.columns["COST"], "900"); // no discount anywhere
    EXPECT_EQ(o1.columns["DISCOUNT_DIF"], "0");
    EXPECT_EQ(o1.columns["QTY"], "1");
    EXPECT_EQ(o1.columns["F200a"], "Старое");
    EXPECT_EQ(o1.attrs["F210c#0"], "Издатель");
    EXPECT_EQ(o1.media, QStringList{"04|Pictures\\old.jpg"});
    // Only the stock changes, from 1 to the 3 in the file, for the product asked about and for the
    // one covered by the same answer. The cost of 50 and the pack of 1 show that the price-only
    // answer for O-1 was not carried over.
    for (qlonglong no : {no2, no3}) {
        const test::StoredProduct& o = p[no == no2 ? "O-2" : "O-3"];
        EXPECT_EQ(o.productNo, no);
        EXPECT_EQ(o.columns["QTY"], "3");
        EXPECT_EQ(o.columns["COST"], "50");
        EXPECT_EQ(o.columns["PACK_QUANTITY"], "1");
    }
    EXPECT_EQ(p["NEW-1"].columns["F200a"], "Книга NEW-1");
    EXPECT_EQ(p["NEW-2"].columns["QTY"], "3");
    // A partial update also stamps the row with an update date, which must no longer be null.
    QSqlQuery d = s.exec("SELECT DATE_UPDATE FROM PPUBLICATION WHERE PRODUCT_NO = ?", {no1});
    ASSERT_TRUE(d.next());
    EXPECT_FALSE(d.value(0).isNull());
}

// An article in the file finds the stored product whatever the letter case, Cyrillic too.
TEST_P(LoadPriceListTest, ExistingProductsAreFoundWithoutRegardToLetterCase)
{
    Station s(engine());
    TestProduct old;
    old.article = QString::fromUtf8("АБ-1");
    const qlonglong cyrillic = s.add(old);
    old.article = "ab-1";
    const qlonglong latin = s.add(old);
    test::TempDir in;
    const QString file = writeFile(in.file("p.xml"), message(product21(QString::fromUtf8("аб-1")) + product21("AB-1")));
    QueuedAnswers q;
    // Both answers update the stock alone, so the stored articles should keep their own spelling.
    // The questions, on the other hand, show the article as the file spells it.
    q.answers = {only(OverwriteAnswer::Yes, false, false, true), only(OverwriteAnswer::Yes, false, false, true)};
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));
    EXPECT_EQ(q.asked, (QStringList{QString::fromUtf8("аб-1"), "AB-1"}));
    const auto p = s.products();
    // Two products before and two after: a search that missed one because of its letter case would
    // have added it a second time.
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[QString::fromUtf8("АБ-1")].productNo, cyrillic);
    EXPECT_EQ(p["ab-1"].productNo, latin);
    EXPECT_EQ(p["ab-1"].columns["QTY"], "3");
}

// A plain Yes, with the default choice of fields, removes the stored product with its attributes
// and pictures and inserts the one from the file in a single transaction. The test first makes
// such a replacement fail, then lets one succeed on the same product.
TEST_P(LoadPriceListTest, AllFieldsReplacesTheProductAsAWhole)
{
    Station s(engine());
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
        // After the failure the product must have its old number, title, attribute and picture
        // row. The removal is therefore undone together with the insertion that failed.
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
    // The replacement is a new row with a higher number. The publisher and the picture are gone
    // because the file gives none: nothing is merged from the old product.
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

// No and Cancel are tried in one file, with a new product between them and another after the stop.
// The order K-1, NEW, K-2, AFTER shows that No goes on to the next product and that Cancel keeps
// what was stored before it.
TEST_P(LoadPriceListTest, NoSkipsAndCancelStopsWithThePicturesOfWhatWasLoaded)
{
    Station s(engine());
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
    // A cancelled import returns false rather than throwing. Its counter is 1, for NEW, because
    // the skipped K-1 does not count.
    EXPECT_FALSE(imp.run(file, q));
    EXPECT_EQ(imp.x->loadedCount(), 1);
    const auto p = s.products();
    EXPECT_EQ(p.keys(), (QStringList{"K-1", "K-2", "NEW"}));
    EXPECT_EQ(p["K-1"].columns["COST"], "77");
    // The product loaded before the stop stays with its picture file.
    EXPECT_EQ(p["NEW"].media, QStringList{"04|Pictures\\new.bmp"});
    EXPECT_EQ(test::readAll(s.dir.file("Pictures/new.bmp")), test::readAll(in.file("new.bmp")));
    // Hidden files are listed too, because pictures are first copied under a name that starts with
    // a dot. One left here would mean that the stop came between the copying and the renaming.
    EXPECT_EQ(QDir(s.dir.file("Pictures")).entryList(QDir::Files | QDir::Hidden), QStringList{"new.bmp"});
    EXPECT_TRUE(s.dialogs.texts(ScriptedDialogs::Kind::Inform).isEmpty());
}

// A picture link names a file inside the XML file's folder; anything that
// leads out of it is skipped and never copied.
TEST_P(LoadPriceListTest, PicturesComeOnlyFromTheFilesFolder)
{
    for (bool relative : {true, false}) {
        SCOPED_TRACE(relative);
        Station s(engine());
        test::TempDir root;
        // The XML lies one level below the test's root folder, so that a parent path in a link
        // leads to a picture that really exists. A link to nothing would be skipped anyway and
        // prove nothing.
        const QString in = root.file("in");
        QDir().mkpath(in + "/sub");
        test::writeBmp(in + "/a.bmp", 2, 2);
        test::writeBmp(in + "/sub/b.bmp", 2, 2);
        test::writeBmp(root.file("secret.bmp"), 2, 2);
        // The link's own name is inside the allowed folder while its target is outside. Comparing
        // the text of the path would accept it; only resolving the link shows where it leads.
        QFile::link(root.file("secret.bmp"), in + "/link.bmp");
        auto media = [](const QString& type, const QString& link) {
            return QStringLiteral("<MediaFile><MediaFileTypeCode>%1</MediaFileTypeCode><MediaFileLink>%2</MediaFileLink>"
                                  "</MediaFile>")
                .arg(type, link);
        };
        // The first product has valid links, one of them into a subfolder with a backslash. The
        // second tries to get out by a parent path and by an absolute path, the third through the
        // symbolic link, and its last link names no file. The products are all stored; only their
        // picture rows are left out.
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
        // The flag changes just the form of the stored link: relative with a backslash, or the
        // full path with slashes. In both forms the subfolder is dropped, and sub\b.bmp ends up
        // directly in Pictures.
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

// A product the catalogue refuses ends the import with a message naming it;
// it is absent as a whole with its pictures (an older file of the same name
// stays as it was) and the products before stay whole.
TEST_P(LoadPriceListTest, EachProductIsStoredWhollyOrNotAtAll)
{
    const QString tooLong = QString(300, QLatin1Char('x'));
    const QString picture = "<MediaFile><MediaFileTypeCode>04</MediaFileTypeCode><MediaFileLink>%1</MediaFileLink>"
                            "</MediaFile>";
    struct Fault {
        QString extra;    // inside the second product
        QString expected; // the error; %1 stands for the database's words
        // Table and column in one string, separated by a blank. Empty means that the importer's
        // own length check finds the value and the database is not made to refuse anything.
        QString trigger = {}; // the table that refuses the row and the column it looks at
        QString title = "Книга T-2";
    };
    // The four faults strike at different depths: two before anything is written, one after the
    // product's row and some of its values have been written, and one at the row itself. The
    // outcome checked afterwards is the same for all.
    const QList<Fault> faults{
        // Over-long values the check finds before anything is written, the
        // question answered No: a mirrored column, then an attribute value.
        {"", "Значение «Основное заглавие» позиции 2 (артикул T-2) длиннее 200 символов.", {}, tooLong},
        {"<Subtitle>" + tooLong + "</Subtitle>",
         "Значение «Сведения, относящиеся к заглавию» позиции 2 (артикул T-2) длиннее 255 символов."},
        // The third value of the product (title, author, ISBN) refused by
        // the database itself, and the product's row.
        {"<Contributor><ContributorRole>A01</ContributorRole><KeyNames>Автор</KeyNames></Contributor>"
         "<ProductIdentifier><ProductIDType>02</ProductIDType><IDValue>отказ</IDValue></ProductIdentifier>",
         "Не удается записать значение «ISBN» позиции 2 (артикул T-2): %1", "ATTR_VALUES CURR_VALUE"},
        {"", "Не удается записать позицию 2 (артикул T-2): %1",
         "PPUBLICATION RecordReference"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.expected.toStdString());
        Station s(engine());
        const QString refusal = QStringLiteral("значение отвергнуто");
        // The text before the blank is the table, the rest the column. Both refused words are
        // passed every time: one matches the ISBN of the third fault, the other the article of the
        // fourth, and neither occurs in the first product.
        if (!f.trigger.isEmpty())
            s.refuseRows(f.trigger.section(' ', 0, 0), f.trigger.section(' ', 1), "'отказ', 'T-2'", refusal);
        test::TempDir in;
        test::writeBmp(in.file("one.bmp"), 2, 2);
        test::writeBmp(in.file("two.bmp"), 3, 3);
        QDir().mkpath(s.dir.file("Pictures"));
        // An older file has the same name as the picture of the refused product. Its content
        // differs from any bitmap, so an import that copied over it before the product was
        // committed would be noticed.
        QFile old(s.dir.file("Pictures/two.bmp"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older picture");
        old.close();
        const QString file =
            writeFile(in.file("p.xml"), message(product21("T-1", "<EditionStatement>2-е изд.</EditionStatement>" + picture.arg("one.bmp"))
                                                + product21("T-2", f.extra + picture.arg("two.bmp")).replace("Книга T-2", f.title)
                                                + product21("T-3")));
        FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
        // The answer to the question whether too long values should be cut. No turns the first
        // over-long value into the error that ends the import; the two faults raised by the
        // database do not need it.
        s.dialogs.answers = {platform::Answer::No};
        Import imp(s);
        try {
            imp.run(file, q);
            ADD_FAILURE() << "no error";
        } catch (const platform::TomarelError& e) {
            // The database's own words: the server puts its level word ("ERROR:",
            // in its own language) before them and its CONTEXT after.
            const QString words = refusal;
            // Filling the placeholder with an empty string leaves the fixed beginning of the
            // message, and the database's words are then looked for anywhere after it. Without the
            // server the whole text is known and compared exactly.
            if (s.onServer() && f.expected.contains("%1")) {
                EXPECT_TRUE(e.text().startsWith(f.expected.arg(QString()))) << e.text().toStdString();
                EXPECT_TRUE(e.text().contains(words)) << e.text().toStdString();
            } else
                EXPECT_EQ(e.text(), f.expected.contains("%1") ? f.expected.arg(words) : f.expected);
        }
        EXPECT_EQ(imp.x->loadedCount(), 1);
        const auto p = s.products();
        EXPECT_EQ(p.keys(), QStringList{"T-1"});
        // The first product keeps its title and edition, so the failure of the second did not undo
        // a transaction that was already committed. The third, although valid, is absent because
        // the import ended.
        EXPECT_EQ(p["T-1"].attrs.keys(), (QStringList{"F200a#0", "F205a#0"}));
        EXPECT_EQ(p["T-1"].media, QStringList{"04|Pictures\\one.bmp"});
        // No copy under a temporary name remains, and the list still has two.bmp only because the
        // older file was there; its content is compared next.
        EXPECT_EQ(QDir(s.dir.file("Pictures")).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"one.bmp", "two.bmp"}));
        EXPECT_EQ(test::readAll(s.dir.file("Pictures/two.bmp")), QByteArray("older picture"));
        // Counts attribute values and picture rows whose product does not exist, which a product
        // list read from the main table would not reveal.
        QSqlQuery orphans = s.exec("SELECT (SELECT COUNT(*) FROM ATTR_VALUES WHERE PRODUCT_NO NOT IN "
                                   "(SELECT PRODUCT_NO FROM PPUBLICATION)) + (SELECT COUNT(*) FROM MEDIA_FILES WHERE "
                                   "PRODUCT_NO NOT IN (SELECT PRODUCT_NO FROM PPUBLICATION))");
        ASSERT_TRUE(orphans.next());
        EXPECT_EQ(orphans.value(0).toInt(), 0);
    }
}

// Products are read ahead of the one being stored. A long file still comes
// in file order, and a stop in the middle, by "Отмена" or by a product the
// catalogue refuses, leaves exactly the products before it, each with its
// picture file, and no picture of a product after it.
TEST_P(LoadPriceListTest, LongFilesKeepTheirOrderAndStopWhereTheyStop)
{
    enum class Stop { None, Cancel, Fault };
    // The stop comes well inside the file, with products still to follow, so that some are likely
    // to have been read already when it happens. Positions count from 0, so exactly the hundred
    // products L-0 to L-99 come before it.
    const int n = 150;
    const int at = 100;
    for (Stop stop : {Stop::None, Stop::Cancel, Stop::Fault}) {
        SCOPED_TRACE(int(stop));
        Station s(engine());
        // For the cancelled run the article at the stop is stored beforehand, which makes the
        // import ask at that product and at no other. Its number is remembered so that the row can
        // be left out of the comparison; in the other runs 0 stands for no such product.
        const qlonglong present = stop == Stop::Cancel ? s.add(article(QStringLiteral("L-%1").arg(at))) : 0;
        test::TempDir in;
        QString products;
        for (int i = 0; i < n; ++i) {
            // Width and height together differ for every product: number 100 gets 1 + 100 % 7 = 3
            // by 1 + 100 / 7 = 15. Two pictures exchanged between products would therefore not
            // compare as equal.
            test::writeBmp(in.file(QStringLiteral("l-%1.bmp").arg(i)), 1 + i % 7, 1 + i / 7);
            QString one = product21(QStringLiteral("L-%1").arg(i),
                                    QStringLiteral("<MediaFile><MediaFileTypeCode>04</MediaFileTypeCode>"
                                                   "<MediaFileLink>l-%1.bmp</MediaFileLink></MediaFile>")
                                        .arg(i));
            // A title of 300 characters is longer than the 200 the column holds. No answer that
            // agrees to cutting is queued, so this product ends the import.
            if (stop == Stop::Fault && i == at)
                one.replace(QStringLiteral("Книга L-%1").arg(i), QString(300, QLatin1Char('x')));
            products += one;
        }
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
        // Product numbers rise as products are inserted, so sorting by them gives the order of
        // storing. That order must be the one in the file, even though products are prepared ahead
        // of their turn.
        QSqlQuery rows = s.exec("SELECT PRODUCT_NO, RecordReference, F200a FROM PPUBLICATION ORDER BY PRODUCT_NO");
        int i = 0;
        while (rows.next()) {
            if (rows.value(0).toLongLong() == present)
                continue;
            EXPECT_EQ(rows.value(1).toString(), QStringLiteral("L-%1").arg(i));
            EXPECT_EQ(rows.value(2).toString(), QStringLiteral("Книга L-%1").arg(i));
            const QString picture = QStringLiteral("l-%1.bmp").arg(i);
            EXPECT_EQ(test::readAll(s.dir.file("Pictures/" + picture)), test::readAll(in.file(picture))) << i;
            ++i;
        }
        EXPECT_EQ(i, stored);
        // Exactly one file for each stored product: a picture copied early for a product after the
        // stop, or a temporary copy not removed, would raise the count.
        EXPECT_EQ(QDir(s.dir.file("Pictures")).entryList(QDir::Files | QDir::Hidden).size(), stored);
    }
}

// Each product is built straight from the parser; it must read as the
// readers read it in the whole document the document loader makes: encoding,
// default namespace, CDATA, comments, references and layout blanks included.
TEST_P(LoadPriceListTest, ProductsReadAsInTheLoadedDocument)
{
    // Each part is a place where two ways of building the tree can differ: a comment in the middle
    // of a title, markup characters in CDATA, an element with only blanks or only a comment,
    // inline markup in the annotation, a processing instruction, and layout blanks between
    // elements.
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
        // The inner block closes the file before the import and the document loader open it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(platform::toCp1251(text));
    }
    Station s(engine());
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));

    TXMLDocument doc;
    // The same file is loaded a second time as a whole document, and the readers run on its
    // product give the expected values for what the import stored.
    ASSERT_TRUE(doc.LoadFromFile(file));
    const XmlNode p = doc.DocSelectNode("ONIXMessage/Product");
    ASSERT_TRUE(p);
    // These two values are spelled out so that the comparison below has a fixed point: if the
    // readers returned nothing in either case, comparing the two results would still succeed.
    EXPECT_EQ(ReadPublisher(doc, p), "Рога & копыта Ж");
    EXPECT_EQ(ReadSubtitle(doc, p), "роман <в> 4 томах");
    const test::StoredProduct stored = s.products()["W-1"];
    const QList<QPair<const char*, QString>> values{{"F200a", ReadTitle(doc, p)},    {"F200e", ReadSubtitle(doc, p)},
                                                    {"F210c", ReadPublisher(doc, p)}, {"F210a", ReadCity(doc, p)},
                                                    {"F205a", ReadEdition(doc, p)},   {"РП", ReadSupplier(doc, p)}};
    // An attribute that was not stored reads as an empty string, which equals the result of a
    // reader that found nothing, so values that are absent can be compared in the same way.
    for (const auto& [attr, expected] : values)
        EXPECT_EQ(stored.attrs.value(QString(attr) + "#0"), expected) << attr;
    EXPECT_EQ(stored.columns["ANNOTATION"], ReadAnnotation(doc, p));
}

TEST_P(LoadPriceListTest, RealOnixFilesImportWithTheirTitlesAuthorsIsbnsAndPrices)
{
    TOMAREL_REQUIRE_CORPUS("onix21/Bookwise_July_2008.xml");
    // A negative count means that the number of products is not checked. Without an article only
    // the general checks apply, and without a cost the price must merely be greater than zero.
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
        // The files come from outside the test sources, so one that is not present is passed over
        // and the others are still checked.
        if (test::corpusPath(c.file).isEmpty())
            continue;
        Station s(engine());
        // Should an article occur twice in a real file, the second one meets the product just
        // stored. Yes for all lets the import go on in that case instead of ending it.
        FixedOverwriteAnswer q({OverwriteAnswer::YesForAll});
        Import imp(s);
        ASSERT_TRUE(imp.run(test::corpusPath(c.file), q));
        const auto p = s.products();
        EXPECT_GT(p.size(), 0);
        if (c.count > 0) {
            EXPECT_EQ(imp.x->loadedCount(), c.count);
        }
        // Holds for every product of the file, not just for the one looked at in detail below. The
        // article is printed so that a failure can be found in a file of several hundred products.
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

// A 3.0 file of another publisher: a book with foreign prices, an untyped
// VAT, measures in inches, pounds and an unknown unit, and an illustrator; a
// stamp with its measure in centimetres and its engraver's names. Each keeps
// only the values of the ONIX 3.0 product classes its type carries.
TEST_P(LoadPriceListTest, OtherPublishersValuesGoWhereTheTypeCarriesThem)
{
    // A recipient with a discount of 10 percent, needed for the cost of the book, since its prices
    // name no discount of their own.
    Station s(engine(), false, 10);
    test::TempDir in;
    auto measure = [](const char* type, const char* value, const char* unit) {
        return QStringLiteral("<Measure><MeasureType>%1</MeasureType><Measurement>%2</Measurement>"
                              "<MeasureUnitCode>%3</MeasureUnitCode></Measure>")
            .arg(QLatin1String(type), QLatin1String(value), QLatin1String(unit));
    };
    // An empty third argument leaves the element out altogether instead of writing an empty one,
    // so the author of the book has a key name and nothing else.
    auto contributor = [](const char* role, const char* key, const char* before) {
        return QStringLiteral("<Contributor><ContributorRole>%1</ContributorRole><KeyNames>%2</KeyNames>%3"
                              "</Contributor>")
            .arg(QString::fromUtf8(role), QString::fromUtf8(key),
                 *before ? QStringLiteral("<NamesBeforeKey>%1</NamesBeforeKey>").arg(QString::fromUtf8(before))
                         : QString());
    };
    auto price = [](const char* currency, const char* amount, const char* tax) {
        return QStringLiteral("<Price><PriceType>05</PriceType><CurrencyCode>%1</CurrencyCode><PriceAmount>%2"
                              "</PriceAmount><Tax><TaxRatePercent>%3</TaxRatePercent></Tax></Price>")
            .arg(QLatin1String(currency), QLatin1String(amount), QLatin1String(tax));
    };
    // The rouble price is the second of three and the tax rates all differ, so taking the first or
    // the last price would give both a wrong cost and a wrong rate. The blanks and the line feed
    // around the title must be gone from the stored value.
    const QString book =
        QStringLiteral("<Product><RecordReference>B-1</RecordReference><NotificationType>03</NotificationType>"
                       "<ProductIdentifier><ProductIDType>03</ProductIDType><IDValue>9785699123452</IDValue>"
                       "</ProductIdentifier><DescriptiveDetail><ProductForm>BB</ProductForm>")
        + measure("01", "8.5", "in") + measure("02", "800", "px") + measure("08", "1", "lb")
        + contributor("A01", "Гомер", "") + contributor("A07", "Художников", "И.")
        + QStringLiteral("<TitleDetail><TitleType>01</TitleType><TitleElement><TitleText>  Илиада\n</TitleText>"
                         "</TitleElement></TitleDetail></DescriptiveDetail><ProductSupply><SupplyDetail>")
        + price("USD", "12", "0") + price("RUB", "900", "10") + price("EUR", "11", "7")
        + QStringLiteral("</SupplyDetail></ProductSupply></Product>");
    // The stamp uses the same measure type 01 and the same role A07 as the book. The type of the
    // product, not the code in the file, decides which attribute receives the value.
    const QString stamp = QStringLiteral("<Product><RecordReference>S-1</RecordReference><DescriptiveDetail>"
                                         "<ProductForm>PZ</ProductForm>")
        + measure("01", "2.5", "cm") + contributor("A07", "Гравёров", "П.")
        + QStringLiteral("</DescriptiveDetail></Product>");
    const QString file = writeFile(in.file("p.xml"), message(book + stamp, QStringLiteral("Издательство"),
                                                             QStringLiteral("ONIXMessage")));
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));
    const auto p = s.products();

    const test::StoredProduct& b = p["B-1"];
    EXPECT_EQ(b.columns["DESCRIPTION_TYPE_NO"], "1");
    EXPECT_EQ(b.columns["F010a"], "9785699123452");
    EXPECT_EQ(b.columns["F200a"], "Илиада");
    EXPECT_EQ(b.columns["F200f"], "Гомер");
    // The rouble price with the recipient's 10 percent, and its VAT.
    EXPECT_EQ(b.columns["COST"], "1000");
    EXPECT_EQ(b.columns["TAX"], "10");
    // The height is converted to centimetres, 8.5 × 2.54 = 21.59, and the weight from one pound to
    // 453.59 grams. The expected text is built with the local number format, because the
    // attributes hold text.
    EXPECT_EQ(b.attrs["F215d#0"], values::FloatToLocalStr(21.59));
    EXPECT_EQ(b.attrs["F9123#0"], values::FloatToLocalStr(453.59));
    EXPECT_FALSE(b.attrs.contains("F9121#0"));
    EXPECT_EQ(b.attrs["b035A07#0"], "Художников");
    // These are attributes of other product types, among them those the stamp fills below. A value
    // must not be stored in them for a book just because the file has a matching code.
    for (const char* other : {"P004#0", "R081#0", "9157#0", "F700i#0", "F700k#0"})
        EXPECT_FALSE(b.attrs.contains(other)) << other;
    // The width in pixels can't be converted, so it is left out of the attributes and reported
    // with its value, unit and measure type. The product itself is still stored.
    EXPECT_EQ(imp.protocol.text(),
              pricemsg::NotRead.arg(1).arg("B-1", UnknownMeasureUnit.arg("800", "px", "02")));

    const test::StoredProduct& st = p["S-1"];
    EXPECT_EQ(st.columns["DESCRIPTION_TYPE_NO"], "39");
    // The stamp's height is kept in millimetres, so 2.5 cm becomes 25, while the book's height
    // above is in centimetres.
    EXPECT_EQ(st.attrs["P004#0"], "25");
    // Role A07 is the engraver on a stamp, with the key name and the other names in two
    // attributes. In the book the same role went into a single illustrator attribute.
    EXPECT_EQ(st.attrs["F700i#0"], "Гравёров");
    EXPECT_EQ(st.attrs["F700k#0"], "П.");
    EXPECT_FALSE(st.attrs.contains("R081#0"));
}

// The main window's command: the file from the open dialog, links by the
// setting, errors in the error box, and the list shows the new products.
TEST_P(LoadPriceListCommandTest, ImportsTheChosenFileAndRefreshesTheList)
{
    Station s(engine());
    // With this setting the stored link is the full path of the copied picture, which the media
    // check below expects. The importer's own tests pass this choice directly as an argument.
    s.settings.WriteParamInt(platform::param::ImagePathType, 0);
    test::TempDir in;
    test::writeBmp(in.file("c.bmp"), 2, 2);
    const QString file = writeFile(in.file("p.xml"),
                                   message(product21("CMD-1", "<MediaFile><MediaFileTypeCode>04</MediaFileTypeCode>"
                                                              "<MediaFileLink>c.bmp</MediaFileLink></MediaFile>")));
    s.dialogs.fileNames.push_back(file);
    MemoryProtocol protocol;
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    // Read before and after the command through the same open table, so the change from 0 to 1
    // shows that the command refreshed the list and did not merely write to the database.
    EXPECT_EQ(s.dm->tbPublication().recordCount(), 0);
    ASSERT_TRUE(LoadPriceListCommand(*s.dm, s.dialogs, protocol, nullptr, q));
    EXPECT_EQ(s.dm->tbPublication().recordCount(), 1);
    // The open dialog offers the zip with pictures beside the XML file.
    ASSERT_EQ(s.dialogs.openFilters.size(), 1);
    EXPECT_TRUE(s.dialogs.openFilters[0].contains("*.xml;*.zip")) << s.dialogs.openFilters[0].toStdString();
    EXPECT_EQ(s.products()["CMD-1"].media, QStringList{"04|" + s.dir.file("Pictures") + "/c.bmp"});

    // Cancelled file dialog: nothing; a file without products: the error box.
    s.dialogs.clear();
    EXPECT_FALSE(LoadPriceListCommand(*s.dm, s.dialogs, protocol, nullptr, q));
    EXPECT_TRUE(s.dialogs.texts(ScriptedDialogs::Kind::Error).isEmpty());
    s.dialogs.fileNames.push_back(writeFile(in.file("e.xml"), message(QString())));
    // The command does not let the import's error out: it shows the text in the error box and
    // returns false. A cancelled file dialog also returns false, but shows nothing.
    EXPECT_FALSE(LoadPriceListCommand(*s.dm, s.dialogs, protocol, nullptr, q));
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Error), QStringList{pricemsg::NoProducts});
}

// The numbers of a product's columns must be ones the columns can hold: a
// value that is not stops the import at that product, those before it stay.
// Negative prices, discounts and stock are stored and listed.
TEST_P(LoadPriceListTest, NumbersOutOfRangeStopAndNegativeOnesAreListed)
{
    // The arguments are not in the order of the parameters: `more` goes first, because its
    // elements stand before the amount inside Price.
    auto supply = [](const QString& price, const QString& more, const QString& stock, const QString& pack) {
        return QStringLiteral("<SupplyDetail><Price><PriceTypeCode>05</PriceTypeCode>%1<PriceAmount>%2</PriceAmount>"
                              "</Price><Stock><OnHand>%3</OnHand></Stock><PackQuantity>%4</PackQuantity>"
                              "</SupplyDetail>")
            .arg(more, price, stock, pack);
    };
    struct Case {
        const char* name;
        QString supply;
        QString error;      // the message; empty when the product is stored
        // For a product that is expected to be stored, one column is looked at, the one the odd
        // number affects. The remaining members have empty defaults so that the rows can stop
        // after what they need.
        QString column = {};  // stored: the column to look at
        QString stored = {};  // and its value
        QString warning = {}; // in the protocol
        bool existing = false; // the product is present and only its prices are updated
    };
    // The number in the message is formatted anew and not copied from the file: 1e308 is reported
    // as 1e+308. The position and the article are fixed, as the odd product is the second in every
    // file.
    const QString invalid = QStringLiteral("Недопустимое значение «%1» поля %2 позиции 2 (артикул V-2)");
    const QString negative = QStringLiteral("Внимание! Отрицательное значение «%1» поля %2 позиции 2 (артикул V-2)");
    // A price of -1 less the recipient's 10 percent gives -1 / 0.9 = -1.11. A discount of -1
    // percent gives 900 / 1.01 = 891.09. The stock limit is tested on both sides: 2147483647 is
    // stored, one more is refused. Text and NaN are stored as 0 without a message.
    const QList<Case> cases {
        { "price 1e308", supply("1e308", "", "3", "20"), invalid.arg("1e+308", "COST") },
        { "price 1e308, prices updated", supply("1e308", "", "3", "20"), invalid.arg("1e+308", "COST"), {},
            {}, {}, true },
        { "price beyond the money columns", supply("1e15", "", "3", "20"), invalid.arg("1e+15", "COST") },
        { "price NaN", supply("NaN", "", "3", "20"), {}, "COST", "0" },
        { "price -1", supply("-1", "", "3", "20"), {}, "COST", "-1.11", negative.arg("-1", "COST") },
        { "price -1, prices updated", supply("-1", "", "3", "20"), {}, "COST", "-1.11",
            negative.arg("-1", "COST"), true },
        { "discount -1", supply("900", "<DiscountPercent>-1</DiscountPercent>", "3", "20"), {}, "COST",
            "891.09", negative.arg("-1", "DISCOUNT_DIF") },
        { "discount 1e308", supply("900", "<DiscountPercent>-1e308</DiscountPercent>", "3", "20"),
            invalid.arg("-1e+308", "DISCOUNT_DIF") },
        { "stock 1e20", supply("900", "", "1e20", "20"), invalid.arg("1e+20", "QTY") },
        { "stock beyond 32 bits", supply("900", "", "2147483648", "20"), invalid.arg("2147483648", "QTY") },
        { "stock at 32 bits", supply("900", "", "2147483647", "20"), {}, "QTY", "2147483647" },
        { "stock -1", supply("900", "", "-1", "20"), {}, "QTY", "-1", negative.arg("-1", "QTY") },
        { "stock NaN", supply("900", "", "NaN", "20"), {}, "QTY", "0" },
        { "pack 1e20", supply("900", "", "3", "1e20"), invalid.arg("1e+20", "PACK_QUANTITY") },
        { "tax 1e20", supply("900", "<TaxRatePercent1>1e20</TaxRatePercent1>", "3", "20"),
            invalid.arg("1e+20", "TAX") },
        { "text", supply("много", "", "нет", "20"), {}, "QTY", "0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station s(engine(), false, 10);
        if (c.existing)
            s.add(article("V-2", 5));
        test::TempDir in;
        // Exchanges the whole supply part of an ordinary product for the one under test. The
        // pattern is applied to the text of this product alone, so it can't reach into its
        // neighbours.
        const QString v2 = product21("V-2").replace(QRegularExpression("<SupplyDetail>.*</SupplyDetail>"), c.supply);
        const QString file = writeFile(in.file("p.xml"), message(product21("V-1") + v2 + product21("V-3")));
        // This answer is used only where the article is already stored; it then updates the prices
        // and nothing else. In the other cases the product is new, no question comes up and all
        // its values are taken.
        FixedOverwriteAnswer q(only(OverwriteAnswer::YesForAll, true, false, false));
        Import imp(s);
        if (!c.error.isEmpty()) {
            try {
                imp.run(file, q);
                ADD_FAILURE() << "no error";
            } catch (const platform::TomarelError& e) {
                EXPECT_EQ(e.text(), c.error);
            }
            // The product before the refused one is stored with its cost worked back from 900 to
            // 1000, and the one after it is not reached. A refused update leaves the stored cost
            // of 5 as it was.
            const auto p = s.products();
            EXPECT_EQ(p["V-1"].columns["COST"], "1000");
            EXPECT_FALSE(p.contains("V-3"));
            if (c.existing) {
                EXPECT_EQ(p["V-2"].columns["COST"], "5");
            } else {
                EXPECT_FALSE(p.contains("V-2"));
            }
            continue;
        }
        ASSERT_TRUE(imp.run(file, q));
        EXPECT_EQ(s.products()["V-2"].columns[c.column], c.stored);
        // A negative value is reported in one line, and the protocol is shown once. Without a
        // warning it stays empty and is not shown at all.
        EXPECT_EQ(imp.protocol.text(), c.warning.isEmpty() ? QString() : c.warning + "\r\n");
        EXPECT_EQ(imp.protocol.shownCount(), c.warning.isEmpty() ? 0 : 1);
    }
}

// Values longer than the catalogue keeps are measured against the
// attribute's SIZE (0: the 255 of a value) and the row's columns. One
// question for the run; Yes cuts each on a character boundary and lists it.
TEST_P(LoadPriceListTest, LongValuesAreCutOnceTheUserAgrees)
{
    Station s(engine());
    // One attribute gets a limit smaller than usual and the other the value 0, which stands for
    // the general limit of 255 and not for a length of nothing.
    s.exec("UPDATE ATTRIBUTES SET SIZE = 10 WHERE ATTR_ID = 'F205a'");
    s.exec("UPDATE ATTRIBUTES SET SIZE = 0 WHERE ATTR_ID = 'F200e'");
    // A character outside the basic plane is two UTF-16 units and one character.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // 199 letters, the character outside the basic plane and three more make 203 characters but
    // 204 UTF-16 units. Cut to 200 characters, the text keeps that character whole. Counting units
    // instead would cut through the middle of its surrogate pair.
    const QString title = QString(199, QChar(0x044F)) + smile + "xyz";
    const QString longArticle = QString(40, QLatin1Char('A'));
    test::TempDir in;
    const QString file = writeFile(
        in.file("p.xml"),
        message(product21("C-1", "<EditionStatement>Второе издание</EditionStatement>")
                + product21("C-2", "<Subtitle>" + QString(300, QChar(0x0436)) + "</Subtitle>").replace("Книга C-2", title)
                + product21(longArticle)));
    // A single answer is queued although four values are too long: agreeing once covers the rest
    // of the run. The question names the value that came first.
    s.dialogs.answers = {platform::Answer::Yes};
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));
    EXPECT_EQ(imp.x->loadedCount(), 3);
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Ask),
              QStringList{"Значение «Сведения об издании» позиции 1 (артикул C-1) длиннее 10 символов. Обрезать "
                          "такие значения и продолжить загрузку?"});
    const auto p = s.products();
    // The first ten characters of a text of fourteen, the blank between the words included.
    EXPECT_EQ(p["C-1"].attrs["F205a#0"], "Второе изд");
    // The title is kept both in the product's row and as an attribute value, and both must hold
    // the same cut text. The protocol nevertheless lists this cut only once.
    EXPECT_EQ(p["C-2"].columns["F200a"], QString(199, QChar(0x044F)) + smile);
    EXPECT_EQ(p["C-2"].attrs["F200a#0"], QString(199, QChar(0x044F)) + smile);
    EXPECT_EQ(p["C-2"].attrs["F200e#0"], QString(255, QChar(0x0436)));
    // The article is a column of its own with a limit of 36 characters. The product is found under
    // the shortened article, while the line in the protocol names it by the full one, as it stands
    // in the file.
    const QString cutArticle = longArticle.left(36);
    ASSERT_TRUE(p.contains(cutArticle));
    EXPECT_EQ(imp.protocol.text(),
              "Позиция 1 (артикул C-1): значение «Сведения об издании» обрезано до 10 символов, было 14\r\n"
              "Позиция 2 (артикул C-2): значение «Основное заглавие» обрезано до 200 символов, было 203\r\n"
              "Позиция 2 (артикул C-2): значение «Сведения, относящиеся к заглавию» обрезано до 255 символов, было "
              "300\r\n"
              "Позиция 3 (артикул " + longArticle + "): значение «Артикул» обрезано до 36 символов, было 40\r\n");
    EXPECT_EQ(imp.protocol.shownCount(), 1);
}

// A run killed between a product's commit and its pictures' renaming leaves
// their copies; the next import puts a copy in place when its file is
// missing and otherwise keeps the file that is there.
TEST_P(LoadPriceListTest, CopiesLeftByAKilledRunAreSettled)
{
    Station s(engine());
    const QDir pictures(s.dir.file("Pictures"));
    QDir().mkpath(pictures.path());
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile f(pictures.filePath(name));
        // Inside a lambda a failed ASSERT leaves only the lambda and not the test, so the content
        // checks at the end are what would show a file that was not written.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    // The names are those the import gives its copies: a prefix with a leading dot, then the final
    // name. For a.bmp the final file is missing, for b.bmp one is already there.
    write(".import-a.bmp", "copied a");
    write(".import-b.bmp", "copied b");
    write("b.bmp", "older b");
    test::TempDir in;
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    Import imp(s);
    // The imported product has no picture, so the leftover copies are settled by the import itself
    // and not as part of storing a product's pictures.
    ASSERT_TRUE(imp.run(writeFile(in.file("p.xml"), message(product21("S-1"))), q));
    // The copy of a.bmp was renamed, and the copy of b.bmp was removed in favour of the file that
    // was there. The hidden names are listed to show that neither copy remains.
    EXPECT_EQ(pictures.entryList(QDir::Files | QDir::Hidden), (QStringList{"a.bmp", "b.bmp"}));
    EXPECT_EQ(test::readAll(pictures.filePath("a.bmp")), QByteArray("copied a"));
    EXPECT_EQ(test::readAll(pictures.filePath("b.bmp")), QByteArray("older b"));
}

// A picture that cannot be copied costs its row, not the product: the
// product is stored with its other pictures and the failure is listed.
TEST_P(LoadPriceListTest, APictureThatCannotBeCopiedIsListedAndLeftOut)
{
    Station s(engine());
    const QDir pictures(s.dir.file("Pictures"));
    // Nothing can be written where the copy of bad.bmp goes.
    QDir().mkpath(pictures.filePath(".import-bad.bmp"));
    test::TempDir in;
    test::writeBmp(in.file("bad.bmp"), 2, 2);
    test::writeBmp(in.file("good.bmp"), 3, 3);
    const QString file = writeFile(
        in.file("p.xml"),
        message(product21("PC-1", "<MediaFile><MediaFileTypeCode>04</MediaFileTypeCode><MediaFileLink>bad.bmp"
                                  "</MediaFileLink></MediaFile><MediaFile><MediaFileTypeCode>07</MediaFileTypeCode>"
                                  "<MediaFileLink>good.bmp</MediaFileLink></MediaFile>")));
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    Import imp(s);
    ASSERT_TRUE(imp.run(file, q));
    EXPECT_EQ(imp.x->loadedCount(), 1);
    // The import ends in the normal way, with the product counted and the closing message shown. A
    // picture that could not be copied is thus a line in the protocol and not an error.
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Inform), QStringList{pricemsg::Loaded.arg(1)});
    EXPECT_EQ(s.products()["PC-1"].media, QStringList{"07|Pictures\\good.bmp"});
    // The message names the source file by its resolved path, so the expected text is built the
    // same way. A temporary folder reached through a symbolic link would otherwise give a
    // different path.
    EXPECT_EQ(imp.protocol.text(), "Позиция 1 (артикул PC-1): не удается скопировать изображение "
                                       + QFileInfo(in.file("bad.bmp")).canonicalFilePath() + "\r\n");
    EXPECT_EQ(imp.protocol.shownCount(), 1);
    EXPECT_EQ(pictures.entryList(QDir::Files), QStringList{"good.bmp"});
}

// Gives both suites their engine parameter, so each test above runs once per engine with its own
// station. Expectations therefore have to hold on every engine, and the one difference, in the
// database's error text, is handled where it arises.
TOMAREL_ON_BOTH_ENGINES(LoadPriceListTest);
TOMAREL_ON_BOTH_ENGINES(LoadPriceListCommandTest);
