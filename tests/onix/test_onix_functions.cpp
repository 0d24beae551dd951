/*
 * Tests the helpers that search, collect and create composites in an ONIX product, and those that
 * report messages and write or read dates. The OnixState fixture keeps the workstation locale,
 * which is shared by the whole process, from leaking out of a test, and Composites adds a loaded
 * sample product to it. The search tests run on that product, while the building test starts from
 * an empty document and compares the saved bytes through saved(). The date tests depend on the
 * locale's short date format, which the last one replaces.
 */
#include "common/test_support.h"
#include "onix/onix_functions.h"
#include "platform/error.h"
#include "platform/locale.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

using namespace tomarel::onix;
using tomarel::platform::WorkstationLocale;
using tomarel::test::dataPath;
using tomarel::test::TempDir;

namespace {

// Restores the workstation locale after each test.
class OnixState : public ::testing::Test {
protected:
    // Takes the copy that TearDown puts back. A derived fixture with its own SetUp has to call
    // this one, otherwise TearDown would install a default WorkstationLocale in place of the one
    // found at the start.
    void SetUp() override { m_locale = tomarel::platform::workstationLocale(); }
    void TearDown() override { tomarel::platform::setWorkstationLocale(m_locale); }

private:
    WorkstationLocale m_locale;
};

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Goes through a real file because SaveToFile is what is tested with it. A failed save gives an
// empty array, which then differs from the expected bytes in the caller.
QByteArray saved(const TXMLDocument& doc)
{
    TempDir dir;
    const QString file = dir.file(QStringLiteral("out.xml"));
    if (!doc.SaveToFile(file))
        return {};
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    // Without a line break indexOf gives -1, so mid starts at 0 and keeps the whole text. With a
    // declaration line it starts just after its line break.
    QByteArray bytes = f.readAll();
    // Body only: drop the declaration line.
    return bytes.mid(bytes.indexOf('\n') + 1).trimmed();
}

} // namespace

// ---- Composite helpers --------------------------------------------------

class Composites : public OnixState {
protected:
    void SetUp() override
    {
        // Comes first so that the locale is stored even if loading the sample fails. The ASSERT
        // below then ends SetUp, and gtest skips the test body but still runs TearDown.
        OnixState::SetUp();
        ASSERT_TRUE(m_doc.LoadFromFile(dataPath(QStringLiteral("onix/core/composites.xml")), false));
        // The root of the sample is the product itself, so the paths in these tests begin at its
        // children, such as "ProductIdentifier".
        m_product = m_doc.DocumentElement();
    }
    TXMLDocument m_doc;
    XmlNode m_product = nullptr;
};

TEST_F(Composites, ChildTextWhereMatchesExactly)
{
    // The fields stand in the argument order of ChildTextWhere: where to look, which child to
    // return, then the key text and the child holding the key. The last two are easily swapped, as
    // all are plain strings.
    struct Case {
        const char* path;
        const char* result;
        const char* keyText;
        const char* keyChild;
        const char* expected;
    };
    const Case cases[] = {
        {"ProductIdentifier", "IDValue", "02", "ProductIDType", "isbn10"},
        {"ProductIdentifier", "IDValue", "15", "ProductIDType", "isbn13"}, // the first of two
        {"ProductIdentifier", "IDValue", "", "ProductIDType", "nokey"},    // lacks the key child
        {"ProductIdentifier", "IDValue", "99", "ProductIDType", ""},
        {"ProductIdentifier", "IDValue", "02 ", "ProductIDType", ""},     // exact, no trimming
        {"ProductIdentifier", "Missing", "02", "ProductIDType", ""},
        {"Nothing", "IDValue", "", "ProductIDType", ""},
        {"SupplyDetail/Price", "PriceAmount", "05", "PriceTypeCode", "3"},
        // "SupplyDetail/Price[1]" is the second price of the first SupplyDetail
        // that has one, so the first price of the second one is never seen.
        {"SupplyDetail/Price", "PriceAmount", "01", "PriceTypeCode", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChildTextWhere(m_doc, m_product, s(c.path), s(c.result), s(c.keyText), s(c.keyChild)),
                  s(c.expected))
            << c.path << " " << c.keyText;
    }
    EXPECT_EQ(ChildTextWhere(m_doc, nullptr, s("ProductIdentifier"), s("IDValue"), s("02"),
                             s("ProductIDType")),
              QString());
    // FindWhere returns the composite, not a text, so its value is read in a second step. An empty
    // key matches the composite that has no ProductIDType at all.
    XmlNode found = FindWhere(m_doc, m_product, s("ProductIdentifier"), s("ProductIDType"), s(""));
    EXPECT_EQ(m_doc.ChildText(found, s("IDValue")), s("nokey"));
}

TEST_F(Composites, IndexedNodesFollowThePerContextIndex)
{
    // The index in a path counts anew within each SupplyDetail. The first one holds the price 1,
    // the second the prices 2 and 3. Price[0] is found in the first and gives 1; Price[1] exists
    // only in the second and gives 3; Price[2] ends the walk. So 2 is skipped.
    QStringList amounts;
    for (XmlNode n : IndexedNodes(m_doc, m_product, s("SupplyDetail/Price")))
        amounts << m_doc.ChildText(n, s("PriceAmount"));
    EXPECT_EQ(amounts, (QStringList{s("1"), s("3")}));
    EXPECT_EQ(IndexedNodes(m_doc, m_product, s("ProductIdentifier")).size(), 5);
    // A path that already carries an index names one node, so the walk yields that node alone.
    EXPECT_EQ(IndexedNodes(m_doc, m_product, s("ProductIdentifier[1]")).size(), 1);
    EXPECT_TRUE(IndexedNodes(m_doc, m_product, s("None")).isEmpty());
    EXPECT_TRUE(IndexedNodes(m_doc, nullptr, s("ProductIdentifier")).isEmpty());
}

TEST_F(Composites, TwoKeysCollectNthAndNested)
{
    EXPECT_EQ(ChildTextWhere2(m_doc, m_product, s("AudienceRange"), s("AudienceRangeValue"), s("18"),
                              s("AudienceRangeQualifier"), s("03"), s("AudienceRangePrecision")),
              s("16"));
    EXPECT_EQ(ChildTextWhere2(m_doc, m_product, s("AudienceRange"), s("AudienceRangeValue"), s("17"),
                              s("AudienceRangeQualifier"), s("01"), s("AudienceRangePrecision")),
              QString());

    // The stale entry shows that CollectWhere replaces the list and does not append to it. The
    // call without a match further down must empty it too.
    QStringList list{s("stale")};
    CollectWhere(m_doc, m_product, s("Language"), list, s("LanguageCode"), s("09"), s("LanguageRole"));
    EXPECT_EQ(list, (QStringList{s("eng"), s("fre")})); // the empty code is left out
    CollectWhere(m_doc, m_product, s("Language"), list, s("LanguageCode"), s("77"), s("LanguageRole"));
    EXPECT_TRUE(list.isEmpty());

    // The n-th match counts the one with an empty code too.
    const char* nth[] = {"eng", "", "fre", ""};
    // An empty result has two meanings here: at n = 1 the match exists but its code is empty, at n
    // = 3 there is no such match. A caller cannot end a loop on the first empty text.
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(NthChildTextWhere(m_doc, m_product, s("Language"), n, s("LanguageCode"), s("09"),
                                    s("LanguageRole")),
                  s(nth[n]))
            << n;
    }

    // The nested search looks through the prices of one SupplyDetail after another, so type 01
    // gives 2, the price that the indexed path in the tests above skips.
    for (const auto& [type, amount] : {std::pair{"02", "1"}, std::pair{"01", "2"},
                                       std::pair{"05", "3"}, std::pair{"04", ""}}) {
        EXPECT_EQ(NestedChildTextWhere(m_doc, m_product, s("SupplyDetail"), s("PriceAmount"),
                                       s(type), s("PriceTypeCode"), s("Price")),
                  s(amount))
            << type;
    }
    EXPECT_EQ(FindNestedWhere(m_doc, nullptr, s("SupplyDetail"), s("05"), s("PriceTypeCode"), s("Price")),
              nullptr);
}

TEST_F(OnixState, AddCompositeAndGetOrAddChild)
{
    TXMLDocument doc;
    XmlNode root = doc.NewDocument(s("Product"), QString());
    // An empty value adds no composite, and neither does a null parent below. The saved text
    // therefore holds a single ProductIdentifier, the one with 46, and no X.
    AddComposite(doc, root, s("ProductIdentifier"), s("ProductIDType"), s("03"), s("IDValue"), QString());
    AddComposite(doc, root, s("ProductIdentifier"), s("ProductIDType"), s("03"), s("IDValue"), s("46"));
    AddComposite(doc, nullptr, s("X"), s("Y"), s("1"), s("Z"), s("2"));

    XmlNode dd = GetOrAddChild(doc, root, s("DescriptiveDetail"), 0);
    EXPECT_EQ(GetOrAddChild(doc, root, s("DescriptiveDetail"), 0), dd);
    XmlNode sd21 = GetOrAddChild(doc, root, s("SupplyDetail"), 0);
    EXPECT_EQ(doc.CountNodes(sd21, s("Supplier")), 0);
    EXPECT_EQ(GetOrAddChild(doc, nullptr, s("SupplyDetail"), 0), nullptr);

    XmlNode ps = GetOrAddChild(doc, root, s("ProductSupply"), 1);
    // With 1 as the last argument a new SupplyDetail starts with a Supplier of role 00; with 0, as
    // for sd21, it stays empty. The element name matters as well: Other gets no Supplier although
    // it is made with 1.
    XmlNode sd30 = GetOrAddChild(doc, ps, s("SupplyDetail"), 1);
    EXPECT_EQ(GetOrAddChild(doc, ps, s("SupplyDetail"), 1), sd30); // made once only
    doc.AddElement(sd30, s("ProductAvailability"), s("21"));
    EXPECT_EQ(doc.CountNodes(GetOrAddChild(doc, ps, s("Other"), 1), s("Supplier")), 0);

    // A byte comparison also fixes the order of the children and the form of empty elements, which
    // are written as a start and an end tag.
    EXPECT_EQ(saved(doc),
              QByteArray("<Product><ProductIdentifier><ProductIDType>03</ProductIDType><IDValue>46"
                         "</IDValue></ProductIdentifier><DescriptiveDetail></DescriptiveDetail>"
                         "<SupplyDetail></SupplyDetail><ProductSupply><SupplyDetail><Supplier>"
                         "<SupplierRole>00</SupplierRole></Supplier><ProductAvailability>21"
                         "</ProductAvailability></SupplyDetail><Other></Other></ProductSupply>"
                         "</Product>"));
}

// ---- Write context -----------------------------------------------------------

TEST(WriteContext, HandsOnOnlyATextAndOnlyWhereItGoes)
{
    // A context without a receiver drops the message; the call just has to return.
    WriteContext dropped;
    dropped.report(s("без получателя"));
    QStringList heard;
    // The receiver writes into heard through a reference, so heard must be declared before the
    // context and outlive its use. An empty message is not passed on, which leaves one entry of
    // two reports.
    WriteContext context{0, [&](const QString& message) { heard.append(message); }};
    context.report(s("Не указан артикул товара"));
    context.report(QString());
    EXPECT_EQ(heard, QStringList{s("Не указан артикул товара")});
}

// ---- Text helpers ----------------------------------------------------------

TEST_F(OnixState, DatesFormatAndParse)
{
    EXPECT_EQ(ZeroPad(5, 2), s("05"));
    // The width is a minimum: longer numbers are not cut.
    EXPECT_EQ(ZeroPad(123, 2), s("123"));
    EXPECT_EQ(ZeroPad(0, 4), s("0000"));

    struct Case {
        QTime time;
        const char* v21;
        const char* v30;
    };
    // The time is written only when the hour or the minute is not zero. So 0:30 gives "0030",
    // while 0:00:45 counts as midnight and leaves the bare date.
    const Case cases[] = {
        {QTime(0, 0), "20260307", "20260307"},
        {QTime(14, 5), "202603071405", "20260307T1405"},
        {QTime(0, 30), "202603070030", "20260307T0030"},
        {QTime(9, 0), "202603070900", "20260307T0900"},
        {QTime(0, 0, 45), "20260307", "20260307"}, // seconds never count
    };
    for (const Case& c : cases) {
        const QDateTime dt(QDate(2026, 3, 7), c.time);
        // The second argument picks the dialect: 0 joins date and time directly, 1 puts a T
        // between them.
        EXPECT_EQ(FormatOnixDate(dt, 0), s(c.v21)) << c.v21;
        EXPECT_EQ(FormatOnixDate(dt, 1), s(c.v30)) << c.v30;
    }
    EXPECT_EQ(FormatOnixDate(QDateTime(), 1), QString());
    EXPECT_EQ(FormatOnixDate(QDate(987, 1, 2)), s("09870102"));

    // Reads the short local form and the eight-digit form, ignoring a time after the latter. Texts
    // too short for a full date, such as "2026" and "31.02", give an invalid QDate and no error.
    for (const auto& [text, expected] :
         {std::pair{"07.03.2026", QDate(2026, 3, 7)}, std::pair{"7.3.2026", QDate(2026, 3, 7)},
          std::pair{"20260307", QDate(2026, 3, 7)}, std::pair{"20260307T1405", QDate(2026, 3, 7)},
          std::pair{"202603071405", QDate(2026, 3, 7)}, std::pair{"2026", QDate()},
          std::pair{"", QDate()}, std::pair{"31.02", QDate()}}) {
        EXPECT_EQ(ParseOnixDate(s(text)), expected) << text;
    }
    // These are long enough to be a date but cannot be read as one, which is an error and not an
    // empty value. "2026-03-07" fails here and reads in the next test, so the outcome depends on
    // the locale's short format.
    for (const char* bad : {"2026AB07", "20261345", "2026-03-07", "31.02.2026", "abcdefgh"})
        EXPECT_THROW(ParseOnixDate(s(bad)), tomarel::platform::TomarelError) << bad;
}

// The workstation's own short format reads first, whatever it is.
TEST_F(OnixState, ParseOnixDateUnderAnotherShortFormat)
{
    WorkstationLocale l;
    l.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    tomarel::platform::setWorkstationLocale(l);
    EXPECT_EQ(ParseOnixDate(s("2026-03-07")), QDate(2026, 3, 7));
}
