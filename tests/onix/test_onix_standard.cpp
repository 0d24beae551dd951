// The standard ONIX 3.0 writer (onix/onix_standard.h): whatever the catalogue
// holds, the product validates against EDItEUR's schema; the values go where
// the standard puts them; what has no place is named once.

#include "onix/onix_standard.h"

#include "common/test_support.h"
#include "onix/onix_schema_check.h"
#include "onix/onix_writer_rows.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace tomarel::onix;

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in the
// namespace of QString, which these macros open when Qt is built with one. A failed comparison
// then shows the text itself as UTF-8.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// TOMAREL_SOURCE_DIR has to be a string literal, because it is joined to the path at compile time.
// The schemas are read from the source tree, not from copies beside the test binary.
QString schemaFile(const char* name)
{
    return QDir(QStringLiteral(TOMAREL_SOURCE_DIR "/resources/onix-schema")).filePath(QString::fromLatin1(name));
}

// Loaded on first use and kept for the whole run, so StandardForm can hold a plain pointer to the
// lists. The load is not repeated: if it fails, only the test that came first reports it.
const OnixCodeLists& codeLists()
{
    static const OnixCodeLists lists = [] {
        OnixCodeLists l;
        EXPECT_TRUE(l.load(schemaFile("ONIX_BookProduct_CodeLists.xsd")));
        return l;
    }();
    return lists;
}

// Unlike codeLists(), a failed load is tried again on the next call, so each test that needs the
// schema reports the failure itself.
const OnixSchemaCheck& referenceSchema()
{
    static OnixSchemaCheck check;
    if (!check.loaded()) {
        EXPECT_TRUE(check.load(schemaFile("ONIX_BookProduct_3.0_reference.xsd")));
    }
    return check;
}

class StandardWriter : public ::testing::Test {
protected:
    // Writes the products as one standard message, saves it and returns the schema's problems.
    QStringList writeAndCheck(const QList<ProductValues>& products, const QString& urlBase = {})
    {
        // A member rather than a local, because text() reads the document after this function has
        // returned. A second call replaces it.
        m_doc = std::make_unique<TXMLDocument>();
        XmlNode root = NewStandardMessage(*m_doc, false);
        EXPECT_TRUE(root);
        XmlNode header = m_doc->AddElement(root, QStringLiteral("Header"), QString());
        // The header is filled before the first product is added, since the schema wants Header
        // ahead of the Product elements.
        WriteStandardHeader(*m_doc, header, QStringLiteral("7701234567"), QStringLiteral("Издательство"),
                            QDateTime(QDate(2026, 12, 31), QTime()));
        StandardForm form;
        form.senderName = QStringLiteral("Издательство");
        form.pictureUrlBase = urlBase;
        form.codes = &codeLists();
        // Emptied once per message and then handed to every product, so the kinds left out are
        // gathered over the whole message and not per product.
        m_leftOut = StandardLeftOut();
        m_problems.clear();
        const WriteContext context{1, [this](const QString& m) { m_problems.append(m); }};
        for (const ProductValues& p : products)
            WriteStandardProduct(*m_doc, root, p, context, form, m_leftOut);
        // The schema is run on the saved file, not on the tree in memory, so escaping and encoding
        // are covered by the check as well.
        m_file = m_dir.file(QStringLiteral("standard.xml"));
        EXPECT_TRUE(m_doc->SaveToFile(m_file));
        return referenceSchema().check(m_file);
    }
    // Paths start at the document and count repeated elements from zero; without an index the
    // first one is read, so Measure and Measure[1] are the first two measures.
    QString text(const QString& path) const { return m_doc->DocChildText(path); }

    tomarel::test::TempDir m_dir;
    std::unique_ptr<TXMLDocument> m_doc;
    StandardLeftOut m_leftOut;
    QStringList m_problems;
    QString m_file;
};

// Several values are stored in a form the standard does not take, so the test can see them
// converted: the ISBN with hyphens, a height of "21,5", a KTK code with a dot, a picture path with
// a folder. The barcode is the same number as the ISBN, with the check digit 8 (the weighted sum
// is 102, and 102 + 8 = 110).
ProductValues typicalBook()
{
    ProductValues p;
    p.setColumn(QStringLiteral("RecordReference"), QStringLiteral("ВМ-001"));
    p.setColumn(QStringLiteral("STATUS_NO"), QStringLiteral("4"));
    p.setColumn(QStringLiteral("BARCODE"), QStringLiteral("9785170900008"));
    p.setColumn(QStringLiteral("F010a"), QStringLiteral("978-5-17-090000-8"));
    p.setColumn(QStringLiteral("ANNOTATION"), QStringLiteral("Роман-эпопея & <классика>"));
    p.setAttr(QStringLiteral("F200a"), QStringLiteral("Война и мир"));
    p.setAttr(QStringLiteral("F200e"), QStringLiteral("Роман в четырех томах"));
    p.setAttr(QStringLiteral("F700a"), QStringLiteral("Толстой"));
    p.setAttr(QStringLiteral("F700b"), QStringLiteral("Л. Н."));
    p.setAttr(QStringLiteral("F200f"), QStringLiteral("Л. Н. Толстой, А. Б. Иванов"));
    p.setAttr(QStringLiteral("b035A07"), QStringLiteral("Петров"));
    p.setAttr(QStringLiteral("F210c"), QStringLiteral("АСТ"));
    p.setAttr(QStringLiteral("F210a"), QStringLiteral("Москва"));
    p.setAttr(QStringLiteral("F210d"), QStringLiteral("2024"));
    p.setAttr(QStringLiteral("F215a"), QStringLiteral("1300"));
    p.setAttr(QStringLiteral("F215d"), QStringLiteral("21,5"));
    p.setAttr(QStringLiteral("F9123"), QStringLiteral("1200"));
    p.setAttr(QStringLiteral("F225a"), QStringLiteral("Русская классика"));
    p.setAttr(QStringLiteral("F011a"), QStringLiteral("12345679"));
    p.setAttr(QStringLiteral("F101a"), QStringLiteral("rus"));
    p.setAttr(QStringLiteral("F0109"), QStringLiteral("5000"));
    p.setAttr(QStringLiteral("ВК"), QStringLiteral("12+"));
    p.setAttr(QStringLiteral("KTK"), QStringLiteral("02.01"));
    p.setAttr(QStringLiteral("F675a"), QStringLiteral("821.161.1"));
    p.setAttr(QStringLiteral("R006"), QStringLiteral("1 год"));
    p.setAttr(QStringLiteral("A001"), QStringLiteral("©"));
    p.setAttr(QStringLiteral("A002"), QStringLiteral("5 лет"));
    p.setAttr(QStringLiteral("A006"), QStringLiteral("ООО «Права»"));
    p.setAttr(QStringLiteral("b083"), QStringLiteral("Россия"));
    p.setDescriptionTypeNo(1);
    p.setDefaultProductForm(QStringLiteral("BA"));
    p.setAttr(QStringLiteral("F010b"), QStringLiteral("в пер."));
    p.setCost(850);
    p.setTax(10);
    p.setPrice(935);
    p.setEffectiveDiscount(25);
    p.setQty(40);
    p.setPackQuantity(8);
    p.addPicture({QStringLiteral("Pictures\\обложка 1.jpg"), QStringLiteral("04"), 600, 900});
    return p;
}

// Every value the dialect's table knows, all set to the same text.
ProductValues everyValue(const QString& value, int type)
{
    ProductValues p;
    for (const char* column : {"RecordReference", "STATUS_NO", "BARCODE", "F010a", "ANNOTATION", "AVAILABILITY_STATUS"})
        p.setColumn(QString::fromLatin1(column), value);
    // Driven by the writers' own mapping table, so a row added there is covered here without a
    // change. Column rows are skipped because the loop above has set them, and list rows get the
    // value twice to make the element repeat.
    for (const auto& row : detail::rows()) {
        if (row.id.isEmpty() || row.src == detail::Src::Column)
            continue;
        if (row.src == detail::Src::List)
            p.setAttrList(row.id, {value, value});
        else
            p.setAttr(row.id, value);
    }
    // Set by name, so these ids are filled whether or not a row of the table has them as its own
    // id.
    for (const char* second : {"F200e", "F700b", "F010b", "M036"})
        p.setAttr(QString::fromLatin1(second), value);
    p.setDescriptionTypeNo(type);
    p.setCost(value.toDouble());
    p.setPrice(value.toDouble());
    p.setTax(value.toInt());
    p.addPicture({value, QStringLiteral("07"), 0, 0});
    return p;
}

TEST_F(StandardWriter, EveryKindOfCatalogueValueGivesAValidMessage)
{
    // One typical book and 43 description types with 6 values each make 259 products in a single
    // message, so the schema has to be run only once.
    QList<ProductValues> products{typicalBook()};
    // Numbers, texts, markup and empty values, under every description type.
    for (int type = 0; type <= 42; ++type)
        for (const char* v : {"12", "Текст & <b>", "0", "-3", "5,5", ""}) {
            // The size is taken after the append, so the first reference is "2-12" and the sixth,
            // with the empty value, is "7-". The running number keeps references apart when the
            // same value comes back under the next type.
            products.append(everyValue(QString::fromUtf8(v), type));
            // Articles are unique in a catalogue.
            products.last().setColumn(QStringLiteral("RecordReference"),
                                      QStringLiteral("%1-%2").arg(products.size()).arg(QString::fromUtf8(v)));
        }
    const QStringList problems = writeAndCheck(products);
    EXPECT_TRUE(problems.isEmpty()) << problems.mid(0, 10).join(u'\n').toStdString();
    // A message that silently dropped products could still be valid, so the count is compared too.
    EXPECT_EQ(m_doc->DocCountNodes(QStringLiteral("ONIXMessage/Product")), products.size());
}

TEST_F(StandardWriter, ValuesGoWhereTheStandardPutsThem)
{
    // An assertion, because the paths below say little about a message that is not valid.
    ASSERT_EQ(writeAndCheck({typicalBook()}, QStringLiteral("https://books.example/covers")), QStringList());
    const QString p = QStringLiteral("ONIXMessage/Product/");
    EXPECT_EQ(text(QStringLiteral("ONIXMessage/Header/Sender/SenderIdentifier/IDTypeName")), "ИНН");
    EXPECT_EQ(text(QStringLiteral("ONIXMessage/Header/DefaultCurrencyCode")), "RUB");
    // Status 4 does not show here: it goes to PublishingStatus below. The RUSONIX writers, in
    // contrast, turn STATUS_NO 4 into NotificationType 04.
    EXPECT_EQ(text(p + "NotificationType"), "03");
    EXPECT_EQ(text(p + "ProductIdentifier[0]/ProductIDType"), "15");
    EXPECT_EQ(text(p + "ProductIdentifier[0]/IDValue"), "9785170900008"); // without hyphens
    EXPECT_EQ(text(p + "ProductIdentifier[1]/ProductIDType"), "03");
    EXPECT_EQ(text(p + "DescriptiveDetail/ProductComposition"), "00");
    EXPECT_EQ(text(p + "DescriptiveDetail/ProductForm"), "BB");
    EXPECT_EQ(text(p + "DescriptiveDetail/Measure/Measurement"), "215"); // 21,5 cm
    EXPECT_EQ(text(p + "DescriptiveDetail/Measure/MeasureUnitCode"), "mm");
    EXPECT_EQ(text(p + "DescriptiveDetail/Measure[1]/MeasureUnitCode"), "gr");
    EXPECT_EQ(text(p + "DescriptiveDetail/Contributor[0]/NamesBeforeKey"), "Л. Н.");
    EXPECT_EQ(text(p + "DescriptiveDetail/Contributor[1]/ContributorRole"), "A12");
    EXPECT_EQ(text(p + "DescriptiveDetail/Subject[1]/SubjectCode"), "0201");
    EXPECT_EQ(text(p + "CollateralDetail/SupportingResource/ContentAudience"), "00");
    // The folder is cut from the stored path and the file name is appended to the URL base in
    // percent-encoded UTF-8, the blank becoming %20.
    EXPECT_EQ(text(p + "CollateralDetail/SupportingResource/ResourceVersion/ResourceLink"),
              "https://books.example/covers/%D0%BE%D0%B1%D0%BB%D0%BE%D0%B6%D0%BA%D0%B0%201.jpg");
    EXPECT_EQ(text(p + "PublishingDetail/PublishingStatus"), "04");
    EXPECT_EQ(text(p + "PublishingDetail/PublishingDate/PublishingDateRole"), "01");
    EXPECT_EQ(text(p + "PublishingDetail/CopyrightStatement/CopyrightType"), "C");
    EXPECT_EQ(text(p + "ProductSupply/MarketPublishingDetail/MarketPublishingStatus"), "04");
    EXPECT_EQ(text(p + "ProductSupply/MarketPublishingDetail/InitialPrintRun"), "5000");
    const QString sd = p + "ProductSupply/SupplyDetail/";
    EXPECT_EQ(text(sd + "Supplier/SupplierName"), "Издательство");
    EXPECT_EQ(text(sd + "ProductAvailability"), "31"); // status 4 without a stored one
    EXPECT_EQ(text(sd + "Stock/OnHand"), "40");
    EXPECT_EQ(text(sd + "Price[0]/PriceType"), "02");
    EXPECT_EQ(text(sd + "Price[0]/PriceAmount"), "935");
    EXPECT_EQ(text(sd + "Price[1]/PriceType"), "05");
    // The amount stays at the full 850 and the 25 percent stand in their own Discount, whereas the
    // RUSONIX writers lower the amount itself. The other price, 935, is 850 plus 10 percent tax.
    EXPECT_EQ(text(sd + "Price[1]/PriceAmount"), "850");
    EXPECT_EQ(text(sd + "Price[1]/Discount/DiscountPercent"), "25");
    EXPECT_EQ(text(sd + "Price[1]/Tax/TaxRateCode"), "R");
    EXPECT_EQ(text(sd + "Price[1]/Tax/TaxRatePercent"), "10");
    EXPECT_EQ(text(sd + "Price[1]/CurrencyCode"), "RUB");
    EXPECT_EQ(text(sd + "Price[1]/Territory/CountriesIncluded"), "RU");
    // Named once each, in the order met; the free-text country is no ISO code.
    EXPECT_EQ(m_leftOut.kinds(), QStringList({"коды вне списков ONIX (CountryOfManufacture)", "срок прав", "гарантия"}));
    EXPECT_TRUE(m_problems.isEmpty()) << m_problems.join(u'|').toStdString();
}

// Several inputs share a code, so the mapping cannot be turned back: statuses 1 and 2 give the
// same pair, and the rates 5, 7 and 10 all give R.
TEST_F(StandardWriter, StatusAndTaxCodes)
{
    const struct {
        int status;
        const char* publishing;
        const char* availability;
    } statuses[] = {{1, "02", "10"}, {2, "02", "10"}, {3, "04", "20"}, {4, "04", "31"}, {5, "07", "40"}};
    for (const auto& s : statuses) {
        EXPECT_EQ(StandardPublishingStatus(s.status), s.publishing) << s.status;
        EXPECT_EQ(StandardAvailability(s.status), s.availability) << s.status;
    }
    const struct {
        int rate;
        const char* code;
    } taxes[] = {{0, "Z"}, {20, "S"}, {22, "S"}, {10, "R"}, {5, "R"}, {7, "R"}};
    for (const auto& t : taxes)
        EXPECT_EQ(StandardTaxRateCode(t.rate), t.code) << t.rate;
}

TEST_F(StandardWriter, RequiredBlocksAreWrittenForAnEmptyProduct)
{
    // With nothing but an article the mandatory elements need substitutes: the article serves as
    // identifier and as title, the sender's name as publisher, and UnpricedItemType stands where
    // the prices would be.
    ProductValues p;
    p.setColumn(QStringLiteral("RecordReference"), QStringLiteral("A-1"));
    ASSERT_EQ(writeAndCheck({p}), QStringList());
    const QString pr = QStringLiteral("ONIXMessage/Product/");
    EXPECT_EQ(text(pr + "ProductIdentifier/ProductIDType"), "01");
    EXPECT_EQ(text(pr + "ProductIdentifier/IDValue"), "A-1");
    EXPECT_EQ(text(pr + "DescriptiveDetail/ProductForm"), "00");
    EXPECT_EQ(text(pr + "DescriptiveDetail/TitleDetail/TitleElement/TitleText"), "A-1");
    EXPECT_EQ(text(pr + "PublishingDetail/Publisher/PublisherName"), "Издательство");
    EXPECT_EQ(text(pr + "ProductSupply/SupplyDetail/UnpricedItemType"), "04");
}

} // namespace
