// Order files loaded into a real catalogue, orders and waybills saved and
// read back element by element.

#include "store/test_tdm_fixture.h"

#include "onix/xml_document.h"
#include "platform/locale.h"
#include "trade/document_files.h"
#include "trade/order_exchange.h"

#include <QFile>
#include <libxml/tree.h>

namespace tomarel::test
{
namespace
{

using platform::Answer;
using platform::ScriptedDialogs;
using trade::TTomarelXML;

// Every element of a document below the root as "path=text" (text only for
// leaves), in document order: the tree and its order at a glance.
QStringList flatten(const QString& file)
{
    // A file that cannot be parsed gives one marker entry, so a comparison fails with a readable
    // difference instead of walking a null root.
    onix::TXMLDocument doc;
    if (!doc.LoadFromFile(file))
        return { QStringLiteral("<unreadable>") };
    QStringList out;
    // Held in a std::function captured by reference because the lambda calls itself for nested
    // elements.
    std::function<void(xmlNode*, const QString&)> walk = [&](xmlNode* n, const QString& prefix) {
        for (xmlNode* c = n->children; c; c = c->next) {
            // Text between elements, such as indentation, is passed over, so the layout of the
            // file does not affect the result.
            if (c->type != XML_ELEMENT_NODE)
                continue;
            const QString path = prefix + QString::fromUtf8(reinterpret_cast<const char*>(c->name));
            // An element without child elements is a leaf even when it is empty, which is how an
            // entry like "ContractNum=" arises.
            bool leaf = true;
            for (xmlNode* g = c->children; g; g = g->next)
                leaf = leaf && g->type != XML_ELEMENT_NODE;
            if (leaf)
                out << path + QLatin1Char('=') + onix::TXMLDocument::NodeText(c);
            else
                walk(c, path + QLatin1Char('/'));
        }
    };
    // The walk starts at the root's children with an empty prefix, so the root's own name appears
    // in no path.
    walk(doc.DocumentElement(), QString());
    return out;
}

// Gives each test an owner and three products known by the articles A-1, A-2 and A-3, together
// with builders for order messages and readers for what was stored.
class OrderExchangeTest : public TdmEngineTest
{
protected:
    void SetUp() override
    {
        TdmTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function. Without
        // this check the inserts below would run against a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Fixes the decimal comma and the date pattern. The expected "Price=150,5" and
        // "MessageDate=25.12.2026" of saved files rest on them, whatever the machine's own
        // settings are.
        platform::setWorkstationLocale({ QLatin1Char(','), QStringLiteral("dd.MM.yyyy") });
        addOwner();
        for (const char* article : { "A-1", "A-2", "A-3" }) {
            const qlonglong p = addProduct();
            // The article goes into RecordReference, the value by which the positions of an order
            // file find their product.
            exec(QStringLiteral("UPDATE PPUBLICATION SET RecordReference = ? WHERE PRODUCT_NO = ?"),
                { QString::fromLatin1(article), p });
            products.insert(QString::fromLatin1(article), p);
        }
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The file is
    // closed when f goes out of scope, so its content is on disk before a test loads it. An
    // existing file of that name is overwritten.
    QString writeFile(const QString& name, const QString& xml)
    {
        const QString path = dir.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml.toUtf8());
        return path;
    }
    // The header is passed as a whole element, so a test can leave it out altogether by giving an
    // empty string.
    static QString order(const QString& header, const QString& body)
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><ONIXMessage>") + header
            + QStringLiteral("<CommercialDocument>") + body + QStringLiteral("</CommercialDocument></ONIXMessage>");
    }
    // With no second argument the position has only its article, which is how the tests get lines
    // without amount, price or rate.
    static QString position(const QString& article, const QString& rest = {})
    {
        return QStringLiteral("<Position><RecordReference>") + article + QStringLiteral("</RecordReference>") + rest
            + QStringLiteral("</Position>");
    }
    // "article|qty|cost|price|tax|zone|ktk" of the order's lines, by article.
    QStringList lines(qlonglong orderNo)
    {
        // Sorted by article, so the result does not depend on the order of positions in the file
        // or of rows in the engine.
        QSqlQuery q = exec(QStringLiteral("SELECT RecordReference, QTY, COST, PRICE, TAX, SALE_PLACE, KTK, PRODUCT_NO "
                                          "FROM ORDERS_ITEMS WHERE ORDER_NO = ? ORDER BY RecordReference"),
            { orderNo });
        QStringList out;
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < 7; ++i)
                r << q.value(i).toString();
            // PRODUCT_NO differs from run to run and is therefore kept out of the text; it is
            // checked here against the product the fixture made for that article.
            EXPECT_EQ(q.value(7).toLongLong(), products.value(q.value(0).toString()));
            out << r.join(QLatin1Char('|'));
        }
        return out;
    }
    // Both counts cover the whole table, so a row left behind under any order number is noticed.
    int orderCount() { return scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS")).toInt(); }
    int lineCount() { return scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_ITEMS")).toInt(); }

    // Article to the PRODUCT_NO of the product made for it in SetUp.
    QHash<QString, qlonglong> products;
};

TEST_P(OrderExchangeTest, AnOrderIsReadAsTheMessageSays)
{
    // Both subjects carry the scheme identifier 24, so only the scheme name tells them apart. BIC
    // comes first with the code "no": a reader that took the first subject of scheme 24 would
    // store that instead of 1020.
    const QString subjects = QStringLiteral(
        "<Subject><SubjectSchemeIdentifier>24</SubjectSchemeIdentifier><SubjectSchemeName>BIC</SubjectSchemeName>"
        "<SubjectCode>no</SubjectCode></Subject>"
        "<Subject><SubjectSchemeIdentifier>24</SubjectSchemeIdentifier><SubjectSchemeName>KTK</SubjectSchemeName>"
        "<SubjectCode>1020</SubjectCode></Subject>");
    // The two rates disagree on purpose. A-1 has Rate 0 and TaxRatePercent1 10 and gets 10; A-2
    // has Rate 20 and TaxRatePercent1 10 and gets 20. So a Rate other than zero wins and a zero
    // one gives way. Prices are accepted with a point or a comma, and the price "x" is stored as
    // 0.
    const QString file = writeFile(QStringLiteral("o.xml"),
        order(QStringLiteral("<Header><SentDate>20261225</SentDate></Header>"),
            QStringLiteral(
                "<Number>З-7</Number><DocumentType>Order</DocumentType><Destination>Склад 2</Destination>")
                + position(QStringLiteral("A-1"),
                    QStringLiteral(
                        "<Amount>2.5</Amount><Price>12.50</Price><RecommendedPrice>20,125</RecommendedPrice>"
                        "<Tax><Rate>0</Rate></Tax><TaxRatePercent1>10</TaxRatePercent1>"
                        "<SalePlace>Зал</SalePlace>")
                        + subjects)
                + position(QStringLiteral("A-2"),
                    QStringLiteral("<Amount>3.5</Amount><Price>12,50</Price><Tax><Rate>20</Rate></Tax>"
                                   "<TaxRatePercent1>10</TaxRatePercent1>"))
                + position(QStringLiteral("A-1"), QStringLiteral("<Amount>4</Amount><Price>99</Price>"))
                + position(QStringLiteral("A-3"), QStringLiteral("<Amount>0</Amount><Price>x</Price>"))));
    // Opened before loading, so that the checks at the end can tell whether the load moves the
    // open list to the new order.
    dm->OpenOrders(false);
    std::vector<int> bar;
    TTomarelXML x(*dm, dialogs, [&](int pos, int) { bar.push_back(pos); });
    ASSERT_TRUE(x.LoadOrderFile(file));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // Progress counts positions of the file, not stored lines: the repeated A-1 is a step of its
    // own, giving four steps for three lines. The closing 0 resets the bar.
    EXPECT_EQ(bar, std::vector<int>({ 1, 2, 3, 4, 0 }));
    // The header has no MessageNumber, so the name can only come from Number; the date comes from
    // SentDate, 20261225. The INN is not in the message at all. Joining with || also shows that no
    // column is NULL, as one NULL would empty the whole text.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ORDER_NAME || '|' || ORDER_DATE || '|' || STATUS_NO || '|' || "
                                    "DOCUMENT_REFERENCE || '|' || INN FROM ORDERS WHERE ORDER_NO = ?"),
                  { x.loadedOrderNo() })
                  .toString(),
        u("З-7|2026-12-25 00:00:00|1|Склад 2|7701001005"));
    // Halves to even (2.5 -> 2, 3.5 -> 4); the repeated A-1 adds its amount
    // and keeps the first position's values.
    EXPECT_EQ(lines(x.loadedOrderNo()),
        QStringList({ u("A-1|6|12.5|20.125|10|Зал|1020"), u("A-2|4|12.5|0|20||"), u("A-3|0|0|0|0||") }));
    // The new order is the current one of its list.
    EXPECT_EQ(dm->tbOrders().value(QStringLiteral("ORDER_NO")).toLongLong(), x.loadedOrderNo());
    // The items list follows the current order: three lines, since both A-1 positions share one.
    EXPECT_EQ(dm->tbOrderItems().recordCount(), 3);
}

// A refused file is reported with an exact message and leaves no order behind. InvalidValue names
// the value, the column, the position counted from 1 and the article. The columns cross over: the
// message's Price is stored as COST and its RecommendedPrice as PRICE, so a bad Price is reported
// under COST.
TEST_P(OrderExchangeTest, FilesThatAreNoUsableOrderStoreNothing)
{
    const QString header = QStringLiteral("<Header><MessageNumber>1</MessageNumber></Header>");
    // In the repeated case each 2000000000 fits a signed 32-bit column (at most 2147483647), but
    // their sum 4000000000 does not, so the check has to be made on the running sum; it names
    // position 2, where the limit is passed. Numbers are reported as parsed ("2e21" becomes
    // "2e+21"), while text that is no number is quoted as it stands.
    const struct {
        const char* name;
        QString xml;
        QString message;
    } cases[] = {
        { "type in other letter case",
            order(header,
                QStringLiteral("<DocumentType>order</DocumentType>") + position(QStringLiteral("A-1"))),
            trade::trademsg::NotAnOrder },
        { "not XML", QStringLiteral("<ONIXMessage><CommercialDocument><DocumentType>Order"),
            trade::trademsg::NotAnOrder },
        { "a price list", QStringLiteral("<ONIXMessage><Header/><Product/></ONIXMessage>"),
            trade::trademsg::NotAnOrder },
        { "no positions", order(header, QStringLiteral("<DocumentType>Order</DocumentType>")),
            trade::trademsg::NoPositions },
        { "no header",
            order({}, QStringLiteral("<DocumentType>Order</DocumentType>") + position(QStringLiteral("A-1"))),
            trade::trademsg::NoHeader },
        // Numbers the line's columns cannot hold, found before anything is stored.
        { "amount beyond 32 bits",
            order(header,
                QStringLiteral("<DocumentType>Order</DocumentType>")
                    + position(QStringLiteral("A-1"), QStringLiteral("<Amount>2e21</Amount>"))),
            trade::trademsg::InvalidValue.arg("2e+21", "QTY", "1", "A-1") },
        { "repeated amounts summing beyond 32 bits",
            order(header,
                QStringLiteral("<DocumentType>Order</DocumentType>")
                    + position(QStringLiteral("A-1"), QStringLiteral("<Amount>2000000000</Amount>"))
                    + position(QStringLiteral("A-1"), QStringLiteral("<Amount>2000000000</Amount>"))),
            trade::trademsg::InvalidValue.arg("4000000000", "QTY", "2", "A-1") },
        { "a negative amount",
            order(header,
                QStringLiteral("<DocumentType>Order</DocumentType>") + position(QStringLiteral("A-2"))
                    + position(QStringLiteral("A-1"), QStringLiteral("<Amount>-1</Amount>"))),
            trade::trademsg::InvalidValue.arg("-1", "QTY", "2", "A-1") },
        { "an amount that is no number",
            order(header,
                QStringLiteral("<DocumentType>Order</DocumentType>")
                    + position(QStringLiteral("A-1"), QStringLiteral("<Amount>abc</Amount>"))),
            trade::trademsg::InvalidValue.arg("abc", "QTY", "1", "A-1") },
        { "a price beyond the money columns",
            order(header,
                QStringLiteral("<DocumentType>Order</DocumentType>")
                    + position(
                        QStringLiteral("A-1"), QStringLiteral("<Amount>1</Amount><Price>1e300</Price>"))),
            trade::trademsg::InvalidValue.arg("1e+300", "COST", "1", "A-1") },
        { "a recommended price beyond the money columns",
            order(header,
                QStringLiteral("<DocumentType>Order</DocumentType>")
                    + position(
                        QStringLiteral("A-1"), QStringLiteral("<RecommendedPrice>-2e15</RecommendedPrice>"))),
            trade::trademsg::InvalidValue.arg("-2e+15", "PRICE", "1", "A-1") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(QStringLiteral("bad.xml"), c.xml);
        // A new loader for each case, so nothing gathered from one file can reach the next.
        TTomarelXML x(*dm, dialogs);
        // A refused file reaches the caller as an error with its text, unlike the plain false
        // returned when the user stops the load.
        EXPECT_EQ(errorOf([&] { x.LoadOrderFile(file); }), c.message);
        // The table is not emptied between cases, so an order stored by one of them would also
        // fail the cases after it.
        EXPECT_EQ(orderCount(), 0);
    }
    // Through the command the error box says it.
    dialogs.fileNames.push_back(dir.file(QStringLiteral("missing.xml")));
    // The name handed to the dialog belongs to a file that was not written: a missing file gets
    // the same message as one that is not an order.
    EXPECT_FALSE(trade::LoadOrderCommand(*dm, dialogs));
    EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::Error), QStringList({ trade::trademsg::NotAnOrder }));
}

// The unknown article stands between two known ones. Its amount 1e20 and price 1e300 would be
// refused for a known article, so the question appearing at all shows that the values of a
// position to be skipped are not held against the file.
TEST_P(OrderExchangeTest, AnArticleNotInTheCatalogueIsSkippedOnYesAndStopsTheWholeOrderOtherwise)
{
    const QString file = writeFile(QStringLiteral("o.xml"),
        order(QStringLiteral("<Header><MessageNumber>5</MessageNumber></Header>"),
            QStringLiteral("<DocumentType>Order</DocumentType>") + position(QStringLiteral("A-1"))
                + position(
                    QStringLiteral("NONE-9"), QStringLiteral("<Amount>1e20</Amount><Price>1e300</Price>"))
                + position(QStringLiteral("A-2"))));
    for (const Answer answer : { Answer::No, Answer::Cancel }) {
        // Forgets the dialogs of the previous round; otherwise the count of one below would fail
        // on the second answer.
        dialogs.clear();
        dialogs.answers = { answer };
        TTomarelXML x(*dm, dialogs);
        EXPECT_FALSE(x.LoadOrderFile(file));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown.front().text,
            u("Товар в артикулом NONE-9 отсутствует в Вашей базе данных. Продолжить загрузку других товаров?"));
        EXPECT_EQ(dialogs.shown.front().caption, platform::kCaptionQuestion);
        // A-1 comes before the unknown article, so stopping must leave nothing of the positions
        // already read either.
        EXPECT_EQ(orderCount() + lineCount(), 0);
    }
    dialogs.answers = { Answer::Yes };
    TTomarelXML x(*dm, dialogs);
    ASSERT_TRUE(x.LoadOrderFile(file));
    // After Yes the known articles on both sides of the skipped one are stored, with 0 for the
    // amount, prices and rate they do not give.
    EXPECT_EQ(lines(x.loadedOrderNo()), QStringList({ u("A-1|0|0|0|0||"), u("A-2|0|0|0|0||") }));
}

TEST_P(OrderExchangeTest, ASavedOrderHasItsTreeAndLoadsBackTheSame)
{
    // The slash in the name is deliberate: it has to vanish from the proposed file name, 125.xml,
    // yet stay in Number and MessageNumber.
    const qlonglong orderNo
        = exec(QStringLiteral("INSERT INTO ORDERS (ORDER_NAME, ORDER_DATE, STATUS_NO, DOCUMENT_REFERENCE) "
                              "VALUES ('12/5', '2026-12-25 00:00:00', 1, 'Склад')"))
              .lastInsertId()
              .toLongLong();
    // A-1 has every column filled and A-2 only its article, so one file shows both how values are
    // written and what stands in for NULL.
    exec(QStringLiteral("INSERT INTO ORDERS_ITEMS (ORDER_NO, PRODUCT_NO, RecordReference, BARCODE, F010a, PRODUCT_ID, "
                        "QTY, COST, PRICE, TAX, SALE_PLACE, KTK) VALUES "
                        "(?, ?, 'A-1', '4600000000003', '978-5-00-000000-0', 'Книга', 3, 150.5, 99, 10, 'Зал', '1020'), "
                        "(?, ?, 'A-2', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"),
        { orderNo, products.value(QStringLiteral("A-1")), orderNo, products.value(QStringLiteral("A-2")) });
    // SaveOrderCommand is given no order number; it works on the current record of the list, which
    // therefore has to be open first.
    dm->OpenOrders(false);
    const QString target = dir.file(QStringLiteral("out"));
    dialogs.fileNames = { target };
    ASSERT_TRUE(trade::SaveOrderCommand(*dm, dialogs));
    EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::SaveFile), QStringList({ QStringLiteral("125.xml") }));
    EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::Inform), QStringList({ trade::trademsg::OrderSaved }));
    // The name the dialog hands back is the file written (the window's dialog
    // adds ".xml" to a bare name itself).
    const QString& file = target;
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".xml")));
    // An order writes its elements even when they are empty: NULL text gives "EAN13=" and a NULL
    // number gives 0. Only Subject is left out when there is no KTK. The repeated Contragent paths
    // are two elements, buyer first and then seller; only their order in the list tells them
    // apart.
    EXPECT_EQ(flatten(file),
        QStringList({ u("Header/FromSAN=7701001005"), u("Header/FromCompany=7701001005"), u("Header/ToSAN=7701001005"),
            u("Header/ToCompany=7701001005"), u("Header/MessageDate=25.12.2026"), u("Header/MessageNumber=12/5"),
            u("Header/MessageNote=Tomarel 3.5"), u("Header/DefaultLanguageOfText=рус"),
            u("CommercialDocument/Number=12/5"), u("CommercialDocument/DocumentType=Order"),
            u("CommercialDocument/ContractNum="), u("CommercialDocument/Contragent/Role=Buyer"),
            u("CommercialDocument/Contragent/ID=7701001005"), u("CommercialDocument/Contragent/Name=ООО \"Варнел\""),
            u("CommercialDocument/Contragent/Role=Saler"), u("CommercialDocument/Contragent/ID=5000000001"),
            u("CommercialDocument/Contragent/Name=Издательство"),
            // Lines by rate: the empty one first.
            u("CommercialDocument/Position/RecordReference=A-2"), u("CommercialDocument/Position/EAN13="),
            u("CommercialDocument/Position/ISBN="), u("CommercialDocument/Position/Amount=0"),
            u("CommercialDocument/Position/Price=0"), u("CommercialDocument/Position/RecommendedPrice=0"),
            u("CommercialDocument/Position/TaxRatePercent1=0"), u("CommercialDocument/Position/ProductName="),
            u("CommercialDocument/Position/SalePlace="), u("CommercialDocument/Position/PackQuantity=0"),
            u("CommercialDocument/Position/RecordReference=A-1"), u("CommercialDocument/Position/EAN13=4600000000003"),
            u("CommercialDocument/Position/ISBN=978-5-00-000000-0"), u("CommercialDocument/Position/Amount=3"),
            u("CommercialDocument/Position/Price=150,5"), u("CommercialDocument/Position/RecommendedPrice=99"),
            u("CommercialDocument/Position/TaxRatePercent1=10"), u("CommercialDocument/Position/ProductName=Книга"),
            u("CommercialDocument/Position/SalePlace=Зал"), u("CommercialDocument/Position/PackQuantity=0"),
            u("CommercialDocument/Position/Subject/SubjectSchemeIdentifier=24"),
            u("CommercialDocument/Position/Subject/SubjectSchemeName=KTK"),
            u("CommercialDocument/Position/Subject/SubjectCode=1020") }));
    // The parser hands out decoded text, so the encoding can only be checked in the raw bytes of
    // the file.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains("encoding=\"windows-1251\""));

    // Loading adds a second order beside the one saved, hence the checks by loadedOrderNo. It has
    // to read back the written forms, "150,5" as 150.5 and the MessageDate 25.12.2026 as the
    // order's date. The query below needs COALESCE because a NULL reference would turn the whole
    // joined text into NULL.
    TTomarelXML again(*dm, dialogs);
    // The file has A-2 first; A-1 leads here only because lines() sorts by article.
    ASSERT_TRUE(again.LoadOrderFile(file));
    // An empty amount, price or rate goes out as 0 and comes back so.
    EXPECT_EQ(lines(again.loadedOrderNo()), QStringList({ u("A-1|3|150.5|99|10|Зал|1020"), u("A-2|0|0|0|0||") }));
    // No Destination in the message: none after the round trip.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ORDER_NAME || '|' || ORDER_DATE || '|' || COALESCE(DOCUMENT_REFERENCE, '') FROM ORDERS "
                                    "WHERE ORDER_NO = ?"),
                  { again.loadedOrderNo() })
                  .toString(),
        QStringLiteral("12/5|2026-12-25 00:00:00|"));
}

// Unlike an order, a waybill leaves out elements that have no value, and saving it changes its
// status.
TEST_P(OrderExchangeTest, ASavedWaybillWritesOnlyWhatItHasAndBecomesSaved)
{
    // The first argument comes out as DocumentReference, the second as MessageNumber and, without
    // its slash, as the proposed file name.
    const qlonglong supply = dm->AppendSupply(QStringLiteral("З-7"), QStringLiteral("12/5"), {}, QDate(2026, 5, 4));
    // A-2 mixes the three kinds of nothing: an empty string, NULLs and zeros. Each must drop its
    // element, which leaves only the article, the amount 1 and the price 0,1.
    exec(QStringLiteral("INSERT INTO SUPPLY_ITEMS (SUPPLY_NO, RecordReference, BARCODE, F010a, PRODUCT_ID, QUANTITY, "
                        "COST, PRICE, NDS, STANDART, CUSTOMS_DECLARATION, COUNTRY_CODE, COUNTRY_OF_ORIGIN) VALUES "
                        "(?, 'A-1', '4600000000003', 'I', 'Книга', 3, 10.125, 150.5, 10, 12, 'G1', '643', 'Россия'), "
                        "(?, 'A-2', '', NULL, NULL, 1, 0.1, 0, 0, 0, NULL, NULL, NULL)"),
        { supply, supply });
    dm->OpenSupplies(false);
    const QString target = dir.file(QStringLiteral("w.xml"));
    dialogs.fileNames = { target };
    ASSERT_TRUE(trade::SaveSupplyCommand(*dm, dialogs));
    EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::SaveFile), QStringList({ QStringLiteral("125.xml") }));
    EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::Inform), QStringList({ trade::trademsg::SupplySaved }));
    // SentDate is the day of saving, not the waybill's own date of 4 May 2026. Price is taken from
    // COST, RecommendedPrice from PRICE and PackQuantity from STANDART. The whole Tax element goes
    // when the rate is 0, TaxType included.
    EXPECT_EQ(flatten(target),
        QStringList({ u("Header/FromSAN=5000000001"), u("Header/FromCompany=Издательство"),
            u("Header/ToSAN=7701001005"), u("Header/ToCompany=ООО \"Варнел\""), u("Header/MessageNumber=12/5"),
            u("Header/SentDate=") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")),
            u("Header/MessageNote=Tomarel 3.5"), u("CommercialDocument/DocumentType=PayableBill"),
            u("CommercialDocument/DocumentReference=З-7"), u("CommercialDocument/Position/RecordReference=A-1"),
            u("CommercialDocument/Position/EAN13=4600000000003"), u("CommercialDocument/Position/ISBN=I"),
            u("CommercialDocument/Position/ProductName=Книга"), u("CommercialDocument/Position/Amount=3"),
            u("CommercialDocument/Position/Price=10,125"), u("CommercialDocument/Position/RecommendedPrice=150,5"),
            u("CommercialDocument/Position/Tax/TaxType=VAT"), u("CommercialDocument/Position/Tax/Rate=10"),
            u("CommercialDocument/Position/PackQuantity=12"), u("CommercialDocument/Position/GTDNo=G1"),
            u("CommercialDocument/Position/CountryCode=643"), u("CommercialDocument/Position/CountryName=Россия"),
            u("CommercialDocument/Position/RecordReference=A-2"), u("CommercialDocument/Position/Amount=1"),
            u("CommercialDocument/Position/Price=0,1") }));
    // Writing the file moves the waybill to status 2; that is what takes it out of the list opened
    // next.
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS_NO FROM SUPPLY WHERE SUPPLY_NO = ?"), { supply }).toInt(), 2);
    // Saved waybills leave the list of new ones at its next opening.
    dm->OpenSupplies(false);
    EXPECT_TRUE(dm->tbSupply().isEmpty());

    // A cancelled dialog writes nothing and changes no status.
    exec(QStringLiteral("UPDATE SUPPLY SET STATUS_NO = 1"));
    // With status 1 restored the waybill is listed again. The command then has a current record,
    // so its false result comes from the cancelled dialog and not from an empty list.
    dm->OpenSupplies(false);
    dialogs.clear();
    // The file of the first save has to go, or the check that nothing was written would find it.
    QFile::remove(target);
    EXPECT_FALSE(trade::SaveSupplyCommand(*dm, dialogs));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS_NO FROM SUPPLY")).toInt(), 1);
}

// Path separators, wildcards, quotes, angle brackets, the bar and control characters, 0x7f
// included, are dropped and not replaced, so "12/5" becomes "125". Spaces, hyphens and Cyrillic
// letters stay. No database is needed, so this is a plain TEST outside the fixture.
TEST(DocumentFileName, DropsWhatNoFileNameMayHold)
{
    const struct {
        QString number, expected;
    } cases[] = {
        { QStringLiteral("12/5"), QStringLiteral("125.xml") },
        { QStringLiteral("a\\b:c*d?e\"f<g>h|i"), QStringLiteral("abcdefghi.xml") },
        { QStringLiteral("N\t1\n\x7f"), QStringLiteral("N1.xml") },
        { u("Накладная 7-1"), u("Накладная 7-1.xml") },
    };
    // The extension is passed without its dot, which the function adds.
    for (const auto& c : cases)
        EXPECT_EQ(trade::DocumentFileName(c.number, QStringLiteral("xml")), c.expected) << c.number.toStdString();
}

// The TEST_P bodies above are only patterns until they are instantiated; this line makes them run,
// once for each engine.
TOMAREL_ON_BOTH_ENGINES(OrderExchangeTest);

} // namespace
} // namespace tomarel::test
