// The standard ONIX 3.0 form read back: a file the program exported, imported
// into an empty catalogue, gives the same stored values for everything the
// standard form carries; EDItEUR's sample loads and goes out valid again.

#include "pricelist/tomarel_xml.h"

#include "onix/onix_schema_check.h"
#include "onix/onix_short_tags.h"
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


// Saves the station's catalogue in the reference-name form and returns the path actually written.
// That path may differ from the name asked for: with pictures the result is a .zip holding the XML
// under this name.
QString exportStandard(Station& s, bool pictures, const QString& name = QStringLiteral("standard.xml"))
{
    // Starts from the station's own options and changes the dialect alone, so the rest of the
    // export behaves as set up there.
    ExchangeOptions options = WorkstationExchangeOptions(*s.dm);
    options.dialect = kStandardOnix;
    // Queued before SavePriceList, which takes the file name from the dialog.
    s.dialogs.fileNames.push_back(QDir(s.folder).filePath(name));
    MemoryProtocol protocol;
    TTomarelXML x(*s.dm, s.dialogs, protocol, options);
    EXPECT_TRUE(x.SavePriceList(std::nullopt, pictures)) << protocol.text().toStdString();
    return x.savedFile();
}

bool import(Station& s, const QString& file)
{
    MemoryProtocol protocol;
    // The records imported with this helper are new to their station, so no overwrite question is
    // expected; should one come, it is answered with Cancel and the import does not quietly
    // replace a record.
    FixedOverwriteAnswer never({OverwriteAnswer::Cancel});
    TTomarelXML x(*s.dm, s.dialogs, protocol);
    return x.LoadPriceListFile(file, true, never);
}

// An empty list means the file is valid. Callers compare with an empty QStringList rather than
// test a flag, so a failure prints the problems themselves.
QStringList schemaProblems(const QString& file)
{
    onix::OnixSchemaCheck check;
    EXPECT_TRUE(check.load(QStringLiteral(TOMAREL_SOURCE_DIR "/resources/onix-schema/ONIX_BookProduct_3.0_reference.xsd")));
    return check.check(file);
}

// The hyphens of an ISBN are not kept by the standard form, so both sides are stripped before
// comparing: 978-5-699-12345-2 becomes 9785699123452. The argument is a copy, so the caller's
// string stays as it was.
QString digits(QString s) { return s.remove(QLatin1Char('-')); }

} // namespace

class StandardRoundTripTest : public test::EngineTest
{
};

TEST_P(StandardRoundTripTest, ExportedAndImportedTheStoredValuesComeBack)
{
    test::SchemasInTree schemas;
    Station a(engine(), false, 0);
    // The picture has to lie in the station's folder before the export, since the media row below
    // names it by a path relative to that folder. The name has a space and Cyrillic letters, so
    // those are carried through the archive too.
    QDir().mkpath(a.dir.file(QStringLiteral("Pictures")));
    QFile::copy(test::dataPath(QStringLiteral("pricelist/cover.jpg")), a.dir.file(QStringLiteral("Pictures/обложка 1.jpg")));

    TestProduct b;
    b.article = QStringLiteral("ST-1");
    b.status = 3;
    b.barcode = QStringLiteral("9785699123452");
    b.isbn = QStringLiteral("978-5-699-12345-2");
    b.title = QStringLiteral("Избранное");
    b.author = QStringLiteral("Пушкин");
    // The ampersand and the angle brackets must be escaped in XML and come back as plain
    // characters.
    b.annotation = QStringLiteral("Стихи & проза <избранное>");
    b.cost = 250.5;
    b.discount = 20;
    b.qty = 7;
    b.pack = 12;
    b.tax = 20;
    b.availability = QStringLiteral("21");
    // Values are compared later as strings, so form counts as well as meaning: the height 21,5 has
    // to return with its comma, and the age mark 16+ with its plus.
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
        // Together with the 20 of ST-1 this sends three tax rates through the file: 20, 10 and 0.
        p.tax = status == 5 ? 0 : 10;
        a.add(p);
    }
    // The retail price is set straight in the table and differs from the cost of 250.5, so a
    // mix-up of the two would show. 330.75 is exact in binary, which lets the check below compare
    // doubles for equality.
    a.exec(QStringLiteral("UPDATE PPUBLICATION SET PRICE = 330.75 WHERE RecordReference = 'ST-1'"));
    a.reopen();

    const QString saved = exportStandard(a, true);
    ASSERT_TRUE(saved.endsWith(QStringLiteral(".zip"))) << saved.toStdString();
    test::TempDir unpacked;
    // Unpacked into a folder of its own, where the XML lies together with its picture, so that the
    // import can find the picture by its relative path.
    ASSERT_TRUE(TTomarelXML::UnzipTo(saved, unpacked.path()));
    const QString xml = unpacked.file(QStringLiteral("standard.xml"));
    // Checked before the import, so that a fault of the export is told apart from one of the
    // reading.
    EXPECT_EQ(schemaProblems(xml), QStringList());

    Station e(engine(), false, 0);
    ASSERT_TRUE(import(e, xml));
    const auto before = a.products();
    const auto after = e.products();
    // The loop below looks up the same article on both sides, so the test stops here if a record
    // was lost, added or renamed.
    ASSERT_EQ(after.keys(), before.keys());
    for (const QString& article : before.keys()) {
        SCOPED_TRACE(article.toStdString());
        const test::StoredProduct& x0 = before[article];
        const test::StoredProduct& x1 = after[article];
        // The status, availability and discount are left out of this list and checked one by one
        // further down, because a status may come back changed.
        for (const char* c : {"BARCODE", "F200a", "F700a", "ANNOTATION", "COST", "TAX", "QTY", "PACK_QUANTITY",
                              "DESCRIPTION_TYPE_NO", "INN", "F200f", "b035C01"})
            EXPECT_EQ(x1.columns.value(c), x0.columns.value(c)) << c;
        EXPECT_EQ(digits(x1.columns.value("F010a")), digits(x0.columns.value("F010a")));
        // Goes through what was stored at the start and expects each value again. A lost attribute
        // reads as an empty string and so fails against a value that is not empty.
        for (auto it = x0.attrs.cbegin(); it != x0.attrs.cend(); ++it) {
            // The attribute keys carry a suffix after the name, as in F010b#0, hence the
            // comparison by the beginning of the key.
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
    // The stored path keeps its backslash and relative form after the way through the archive,
    // with the media type in front of the bar.
    EXPECT_EQ(book.media, QStringList{QStringLiteral("04|Pictures\\обложка 1.jpg")});
    QSqlQuery price = e.exec(QStringLiteral("SELECT PRICE FROM PPUBLICATION WHERE RecordReference = 'ST-1'"));
    ASSERT_TRUE(price.next());
    EXPECT_EQ(price.value(0).toDouble(), 330.75);
    // "в плане" and "в печати" are both forthcoming: they come back as the first.
    const struct {
        const char* article;
        // The status expected after the import: ST-S2 left as 2 and returns as 1, the other three
        // return unchanged.
        const char* status;
    } statuses[] = {{"ST-S1", "1"}, {"ST-S2", "1"}, {"ST-S4", "4"}, {"ST-S5", "5"}};
    for (const auto& s : statuses)
        EXPECT_EQ(after[QString::fromLatin1(s.article)].columns.value("STATUS_NO"), s.status) << s.article;
}

TEST_P(StandardRoundTripTest, TheEditeurSampleLoadsAndGoesOutValid)
{
    test::SchemasInTree schemas;
    Station s(engine(), false, 0);
    // Both samples go into one station, so the export at the end writes them together into a
    // single message.
    ASSERT_TRUE(import(s, test::dataPath(QStringLiteral("onix/standard/Onix3sample_refnames.xml"))));
    ASSERT_TRUE(import(s, test::dataPath(QStringLiteral("onix/standard/valid_google_onix_3.xml"))));
    const auto products = s.products();
    // The count shows that the second import added its product beside the first one.
    ASSERT_EQ(products.size(), 2);
    const test::StoredProduct& p = products[QStringLiteral("com.globalbookinfo.onix.01734529")];
    EXPECT_EQ(p.columns.value("BARCODE"), "9780007232833");
    EXPECT_FALSE(p.columns.value("F200a").isEmpty());
    // Its prices are in pounds and euros: loaded as before, and no retail price in rubles made of them.
    EXPECT_GT(p.columns.value("COST").toDouble(), 0);
    QSqlQuery retail = s.exec(QStringLiteral("SELECT PRICE FROM PPUBLICATION WHERE RecordReference = 'com.globalbookinfo.onix.01734529'"));
    ASSERT_TRUE(retail.next());
    // NULL and not zero: a missing retail price must stay distinct from a price of 0.
    EXPECT_TRUE(retail.value(0).isNull());
    s.reopen();
    const QString saved = exportStandard(s, false);
    // Without pictures the saved file is the XML itself, so it is given to the schema check
    // without unpacking.
    EXPECT_EQ(schemaProblems(saved), QStringList());
}

namespace {

// The reference sample in short tags, converted with the program's table.
QString shortTagSample(const QString& reference, const QString& target)
{
    onix::TXMLDocument doc;
    EXPECT_TRUE(doc.LoadFromFile(reference));
    xmlNode* root = doc.DocumentElement();
    onix::RenameToShortTags(root);
    // Short tags have a namespace of their own. In libxml2 the elements point to the declaration
    // node, so changing its address in place moves the elements that use it, with no walk through
    // the tree.
    for (xmlNs* ns = root->nsDef; ns; ns = ns->next) {
        // The tree owns this string and releases it with xmlFree. The old one is therefore freed
        // here, and the new one must come from xmlStrdup; a bare literal would be freed along with
        // the document.
        xmlFree(const_cast<xmlChar*>(ns->href));
        ns->href = xmlStrdup(BAD_CAST "http://ns.editeur.org/onix/3.0/short");
    }
    EXPECT_TRUE(doc.SaveToFile(target));
    return target;
}

} // namespace

TEST_P(StandardRoundTripTest, ShortTagsLoadAsTheirReferenceNames)
{
    test::SchemasInTree schemas;
    test::TempDir d;
    const QString reference = test::dataPath(QStringLiteral("onix/standard/Onix3sample_refnames.xml"));
    const QString shortFile = shortTagSample(reference, d.file(QStringLiteral("sample_short.xml")));
    {
        QFile f(shortFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Proves that the renaming took place. Otherwise the comparison below would set the
        // reference file against itself and pass for nothing.
        ASSERT_TRUE(bytes.contains("<ONIXmessage") && bytes.contains("<a001>")) << bytes.left(300).toStdString();
    }
    onix::OnixSchemaCheck shortSchema;
    ASSERT_TRUE(shortSchema.load(QStringLiteral(TOMAREL_SOURCE_DIR "/resources/onix-schema/ONIX_BookProduct_3.0_short.xsd")));
    // The converted file must be valid in itself, so that a difference found later lies in the
    // import and not in the sample.
    EXPECT_EQ(shortSchema.check(shortFile), QStringList());

    // Two empty stations, one for each spelling, so that neither import sees records of the other.
    Station fromReference(engine(), false, 0), fromShort(engine(), false, 0);
    ASSERT_TRUE(import(fromReference, reference));
    ASSERT_TRUE(import(fromShort, shortFile));
    const auto a = fromReference.products();
    const auto b = fromShort.products();
    ASSERT_EQ(b.keys(), a.keys());
    for (const QString& article : a.keys()) {
        // Compared whole, with no exceptions for ISBN or status as in the round trip: both files
        // take the same way in, so the stored values must be identical.
        EXPECT_EQ(b[article].columns, a[article].columns);
        EXPECT_EQ(b[article].attrs, a[article].attrs);
    }

    // The check takes a short-tag file against the short-tag schema.
    MemoryProtocol protocol;
    TTomarelXML x(*fromShort.dm, fromShort.dialogs, protocol);
    EXPECT_TRUE(x.CheckPriceListFile(shortFile));
    // The last message is taken because the same dialogs also served the import before.
    EXPECT_EQ(fromShort.dialogs.texts(ScriptedDialogs::Kind::Inform).last(), pricemsg::SchemaValid);

    // And the export writes them, valid against the same schema.
    ExchangeOptions options = WorkstationExchangeOptions(*fromShort.dm);
    // Only the dialect differs from an ordinary export, as in exportStandard, but here it selects
    // the short names.
    options.dialect = kStandardOnixShort;
    fromShort.reopen();
    fromShort.dialogs.fileNames.push_back(d.file(QStringLiteral("out_short.xml")));
    TTomarelXML out(*fromShort.dm, fromShort.dialogs, protocol, options);
    ASSERT_TRUE(out.SavePriceList(std::nullopt, false));
    // The schema object loaded for the input is used again for the output.
    EXPECT_EQ(shortSchema.check(out.savedFile()), QStringList());
}

TEST_P(StandardRoundTripTest, OnixTwoShortTagsLoadAndAnUncoveredOneIsReportedOnce)
{
    test::TempDir d;
    const QString file = d.file(QStringLiteral("short21.xml"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // No namespace and no release here, unlike the 3.0 samples. The tag zz01 stands in both
        // products and m174 once in the header, which gives the message something to repeat if it
        // were written per occurrence.
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ONIXmessage><header><m174>7712345678</m174></header>"
                "<product><a001>S-1</a001><a002>03</a002><productidentifier><b221>03</b221>"
                "<b244>9785699123452</b244></productidentifier><b012>BC</b012><zz01>x</zz01></product>"
                "<product><a001>S-2</a001><a002>03</a002><zz01>y</zz01></product></ONIXmessage>");
    }
    Station s(engine(), false, 0);
    MemoryProtocol protocol;
    FixedOverwriteAnswer never({OverwriteAnswer::Cancel});
    TTomarelXML x(*s.dm, s.dialogs, protocol);
    ASSERT_TRUE(x.LoadPriceListFile(file, true, never));
    const auto products = s.products();
    // Both products are loaded although they hold tags that are not covered: such a tag is
    // reported and does not stop the import.
    ASSERT_EQ(products.keys(), QStringList({"S-1", "S-2"}));
    EXPECT_EQ(products["S-1"].columns.value("BARCODE"), "9785699123452");
    // The code BC from b012 arrives as the Russian binding text в обл., so the short tag was not
    // only recognised but its code was translated too.
    EXPECT_EQ(products["S-1"].attrs.value("F010b#0"), "в обл.");
    // Named once for the file, however often they occur.
    EXPECT_EQ(protocol.text(), pricemsg::UncoveredShortTags.arg(file, "m174, zz01") + "\r\n");
}

// Runs the four round-trip tests above for both database engines; each test gets its engine
// through engine().
TOMAREL_ON_BOTH_ENGINES(StandardRoundTripTest);
