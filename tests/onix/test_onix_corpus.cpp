// Real ONIX messages from other publishers and distributors, read as a
// person reading the file would.

#include "onix/onix_readers.h"

#include "common/test_support.h"
#include "onix/xml_document.h"
#include "platform/locale.h"

#include <gtest/gtest.h>

using namespace tomarel::onix;

namespace {

// Fixture for reading one corpus file per test. A test loads the message into m_doc, picks the
// header or a product by number, and passes that node to the readers along with the document,
// since a node alone is not enough for them.
class Corpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts from a default locale and changes just the decimal separator, so the tests do not
        // depend on a separator set earlier. The comma shows up in converted measures: a height of
        // 197 mm is expected back as "19,7". Prices are compared as doubles and do not show it.
        tomarel::platform::WorkstationLocale locale;
        locale.decimalSeparator = QLatin1Char(',');
        tomarel::platform::setWorkstationLocale(locale);
    }

    // The path is relative to the corpus root. ASSERT_TRUE in a helper returns from the helper,
    // not from the test that called it, so after a failed load the checks in the test still run,
    // on a document without the message.
    void load(const char* relative)
    {
        ASSERT_TRUE(m_doc.LoadFromFile(tomarel::test::corpusPath(QString::fromLatin1(relative)))) << relative;
    }
    // The index counts from 0, unlike in XPath: product(0) is the first Product of the message and
    // product(345) the last of 346. The path begins with the root element because DocSelectNode
    // starts at the document, not at the root.
    XmlNode product(int i) const
    {
        return m_doc.DocSelectNode(QStringLiteral("ONIXMessage/Product[%1]").arg(i));
    }
    XmlNode header() const { return m_doc.DocSelectNode(QStringLiteral("ONIXMessage/Header")); }

    // A member, not a local of load(), because the nodes from product() and header() are looked up
    // in this document and are used with it until the test ends.
    TXMLDocument m_doc;
};

TEST_F(Corpus, BookwiseDistributorFeed)
{
    TOMAREL_REQUIRE_CORPUS("onix21/Bookwise_July_2008.xml");
    load("onix21/Bookwise_July_2008.xml");
    // The same number bounds the loop at the end of this test, so a corpus file with another count
    // needs both changed.
    EXPECT_EQ(m_doc.DocCountNodes(QStringLiteral("ONIXMessage/Product")), 346);
    EXPECT_EQ(ReadSentDate(m_doc, header()), QDate(2008, 4, 23));
    EXPECT_EQ(ReadMessageNote(m_doc, header()), "Bookwise International Onix Data Upload ");
    EXPECT_EQ(ReadSenderId(m_doc, header()), "");

    const XmlNode first = product(0);
    EXPECT_EQ(ReadRecordReference(m_doc, first), "9781844546725");
    EXPECT_EQ(ReadNotificationType(m_doc, first), "03");
    EXPECT_EQ(ReadIsbn(m_doc, first), "1844546721"); // the ISBN-10 before the ISBN-13
    EXPECT_EQ(ReadBarcode(m_doc, first), "");         // no identifier of type 03
    EXPECT_EQ(ReadTitle(m_doc, first), "Harrys War The True Story Of Prince Harrys Heroism");
    EXPECT_EQ(ReadAuthorKeyNames(m_doc, first), "Jobson");
    EXPECT_DOUBLE_EQ(ReadDiscountedPrice(m_doc, first), 19.95);
    EXPECT_DOUBLE_EQ(ReadTaxRate(m_doc, first), 0);
    EXPECT_DOUBLE_EQ(ReadStockOnHand(m_doc, first), 0);
    EXPECT_EQ(ReadProductForm(m_doc, first), "BC");
    EXPECT_EQ(ReadPages(m_doc, first), "288");
    EXPECT_EQ(ReadPublisher(m_doc, first), "John Blake Publishing");
    EXPECT_EQ(ReadPublicationYear(m_doc, first), "2008");
    EXPECT_EQ(ReadAvailability(m_doc, first), "31");
    EXPECT_EQ(ReadTrademark(m_doc, first), "John Blake");

    const XmlNode second = product(1);
    EXPECT_EQ(ReadRecordReference(m_doc, second), "9781921037313");
    EXPECT_EQ(ReadIsbn(m_doc, second), "1921037318");
    EXPECT_EQ(ReadTitle(m_doc, second), "Hunger For Freedom Story Of Food In The Life Of");
    EXPECT_EQ(ReadAuthorKeyNames(m_doc, second), "Trapido");
    EXPECT_DOUBLE_EQ(ReadDiscountedPrice(m_doc, second), 49.95);

    // Every product has an article and a title.
    for (int i = 0; i < 346; ++i) {
        // The checks are EXPECT, so one bad product does not hide the later ones, and the index
        // printed with a failure can be passed to product() to find the record.
        const XmlNode p = product(i);
        EXPECT_FALSE(ReadRecordReference(m_doc, p).isEmpty()) << i;
        EXPECT_FALSE(ReadTitle(m_doc, p).isEmpty()) << i;
    }
}

TEST_F(Corpus, GoogleSampleInTheDefaultNamespace)
{
    TOMAREL_REQUIRE_CORPUS("onix21/Google_Sample_ONIX_2.1.xml");
    load("onix21/Google_Sample_ONIX_2.1.xml");
    EXPECT_EQ(ReadSentDate(m_doc, header()), QDate(2013, 7, 28));

    const XmlNode p = product(0);
    // Readers give an empty text or 0 for a null node, so a lookup that failed on the namespace
    // would otherwise show as a row of wrong values. Stopping here points at the lookup instead.
    ASSERT_TRUE(p);
    EXPECT_EQ(ReadRecordReference(m_doc, p), "myid.9789999999991");
    EXPECT_EQ(ReadIsbn(m_doc, p), "9789999999991");
    EXPECT_EQ(ReadTitle(m_doc, p), "This is my distinctive title.");
    EXPECT_EQ(ReadSubtitle(m_doc, p), "This is my subtitle.");
    // The whole name comes back as the key names. It is not split at the blank, as nothing in a
    // plain PersonName says which word is the surname.
    EXPECT_EQ(ReadAuthorKeyNames(m_doc, p), "Jane Smith"); // only a PersonName
    EXPECT_EQ(ReadAnnotation(m_doc, p), "I am the main description of the book.");
    EXPECT_DOUBLE_EQ(ReadDiscountedPrice(m_doc, p), 9.99);
    EXPECT_DOUBLE_EQ(ReadTaxRate(m_doc, p), 0);
    EXPECT_EQ(ReadLanguage(m_doc, p), "eng");
    EXPECT_EQ(ReadPages(m_doc, p), "1024");
    EXPECT_EQ(ReadPublicationYear(m_doc, p), "2012");
}

TEST_F(Corpus, Latin1MessageWithAnInvertedName)
{
    TOMAREL_REQUIRE_CORPUS("onix21/iso_8859_1.xml");
    load("onix21/iso_8859_1.xml");
    EXPECT_EQ(ReadMessageNote(m_doc, header()), "Complete Reload");
    EXPECT_EQ(ReadSentDate(m_doc, header()), QDate(2009, 5, 19));

    const XmlNode p = product(0);
    EXPECT_EQ(ReadRecordReference(m_doc, p), "1742169341");
    EXPECT_EQ(ReadIsbn(m_doc, p), "1742169341");
    EXPECT_EQ(ReadTitle(m_doc, p), "Property Is a Girl's Best Friend");
    // The letter with the umlaut also checks the decoding: in Latin-1 it is one byte, which is not
    // valid UTF-8 on its own. The inverted name is cut at its comma, the part before it being the
    // key names and the part after it the names before the key.
    EXPECT_EQ(ReadAuthorKeyNames(m_doc, p), QStringLiteral("Küng"));
    EXPECT_EQ(ReadAuthorNamesBeforeKey(m_doc, p), "Hans");
    EXPECT_EQ(ReadAuthorCount(m_doc, p), 1);
    EXPECT_DOUBLE_EQ(ReadDiscountedPrice(m_doc, p), 32.95);
    EXPECT_EQ(ReadPublisher(m_doc, p), "John Wiley & Sons Australia");
    EXPECT_EQ(ReadTrademark(m_doc, p), "Wrightbooks");
    EXPECT_EQ(ReadPublicationYear(m_doc, p), "2009");
}

TEST_F(Corpus, Onix30FullSample)
{
    TOMAREL_REQUIRE_CORPUS("onix30/full_sample.xml");
    load("onix30/full_sample.xml");
    EXPECT_EQ(ReadSenderId(m_doc, header()), ""); // a sender name, no identifier
    EXPECT_EQ(ReadMessageNumber(m_doc, header()), "231");
    EXPECT_EQ(ReadSentDate(m_doc, header()), QDate(2010, 5, 10));
    EXPECT_EQ(ReadMessageNote(m_doc, header()), "Sample message");

    const XmlNode p = product(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(ReadRecordReference(m_doc, p), "com.globalbookinfo.onix.01734529");
    EXPECT_EQ(ReadBarcode(m_doc, p), "9780007232833");
    // Equal to the barcode above, as the ISBN-13 of a book is also its GTIN-13.
    EXPECT_EQ(ReadIsbn(m_doc, p), "9780007232833");
    EXPECT_EQ(ReadTitle(m_doc, p), "Roseanna"); // TitleWithoutPrefix, NoPrefix
    EXPECT_EQ(ReadAuthorKeyNames(m_doc, p), QStringLiteral("Sjöwall"));
    EXPECT_EQ(ReadAuthorNamesBeforeKey(m_doc, p), "Maj");
    EXPECT_EQ(ReadAuthorCount(m_doc, p), 2);
    // The author index counts from 0, so 1 is the second of the two authors counted above. The
    // plain readers without an index give the first one.
    EXPECT_EQ(ReadAuthorKeyNamesAt(m_doc, p, 1), QStringLiteral("Wahlöö"));
    EXPECT_EQ(ReadContributorByRole(m_doc, p, QStringLiteral("B06")), "Roth");
    EXPECT_EQ(ReadContributorStatement(m_doc, p), QStringLiteral("By Maj Sjöwall and Per Wahlöö, translated by Lois Roth"));
    // No price of type "05": the first price stands; its VAT is 0.0.
    EXPECT_DOUBLE_EQ(ReadDiscountedPrice(m_doc, p), 7.99);
    EXPECT_DOUBLE_EQ(ReadDiscountPercent(m_doc, p), 0);
    EXPECT_DOUBLE_EQ(ReadTaxRate(m_doc, p), 0);
    EXPECT_DOUBLE_EQ(ReadPackQuantity(m_doc, p), 16);
    EXPECT_EQ(ReadAvailability(m_doc, p), "21");
    EXPECT_EQ(ReadProductForm(m_doc, p), "BC");
    // The number is divided by 10 for centimetres and written with the locale's separator from
    // SetUp: 197 / 10 = 19.7, hence "19,7".
    EXPECT_EQ(ReadHeight(m_doc, p), "19,7"); // 197 mm
    EXPECT_EQ(ReadThickness(m_doc, p), "1,8");
    EXPECT_EQ(ReadWeight(m_doc, p), "195");
    EXPECT_EQ(ReadPages(m_doc, p), "245");
    EXPECT_EQ(ReadLanguage(m_doc, p), "eng");
    EXPECT_EQ(ReadOriginalLanguage(m_doc, p), "swe");
    EXPECT_EQ(ReadCountry(m_doc, p), "GB");
    EXPECT_EQ(ReadSeriesTitle(m_doc, p), "The Martin Beck series");
    EXPECT_EQ(ReadPublisher(m_doc, p), "HarperCollins Publishers");
    EXPECT_EQ(ReadCity(m_doc, p), "London");
    EXPECT_EQ(ReadPublicationYear(m_doc, p), "2006");
    EXPECT_EQ(ReadYearFirstPublished(m_doc, p), "1968");
    EXPECT_EQ(ReadTrademark(m_doc, p), "HarperPerennial");
    EXPECT_TRUE(ReadAnnotation(m_doc, p).startsWith(QStringLiteral("Widely recognised as the among the greatest")));
    // Has to be ASSERT: the picture read next is number 0, which exists only if the count is at
    // least 1.
    ASSERT_EQ(ReadPictureCount(m_doc, p), 1);
    const PictureLink cover = ReadPicture(m_doc, p, 0);
    EXPECT_EQ(cover.link, "http://www.harpercollins.co.uk/covers/9780007232833.jpg");
    EXPECT_EQ(cover.height, 341);
    EXPECT_EQ(cover.width, 222);
}

} // namespace
