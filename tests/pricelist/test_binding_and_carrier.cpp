// Which description types have their binding ("F010b") or their carrier
// ("M036") stand for the product form, on export and on import. The two
// directions differ on purpose: puzzles (31) are written with a binding but
// not read with one, and types 38..40 have their carrier read but not written.

#include "pricelist/tomarel_xml.h"

#include "onix/onix_readers.h"
#include "onix/xml_document.h"
#include "platform/settings.h"
#include "test_price_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tomarel;
using namespace tomarel::onix;
using namespace tomarel::pricelist;
using tomarel::test::Station;
using tomarel::test::TestProduct;

class BindingAndCarrierTest : public test::EngineTest
{
};

TEST_P(BindingAndCarrierTest, ExportTakesTheBindingOfBooksAndTheCarrierOfTypes32To37)
{
    // Every product carries both a binding and a carrier; the type decides
    // which one becomes the product form, else the type's own form is written.
    const struct {
        int type;
        const char* form;
    } cases[] = {
        {1, "BB"}, {31, "BB"}, {32, "AC"}, {37, "AC"}, {38, "DG"}, {39, "PZ"}, {40, "ZA"},
    };
    for (int dialect : {0, 1}) {
        SCOPED_TRACE(dialect);
        Station s(engine());
        s.settings.WriteParamInt(platform::param::ONIXType, dialect);
        for (const auto& c : cases) {
            TestProduct p;
            p.article = QStringLiteral("T-%1").arg(c.type);
            p.title = p.article;
            p.type = c.type;
            p.attrs = {{QStringLiteral("F010b"), QStringLiteral("в пер.")}, {QStringLiteral("M036"), QStringLiteral("CD")}};
            s.add(p);
        }
        s.reopen();
        const QString file = s.dir.file(QStringLiteral("out.xml"));
        s.dialogs.fileNames.push_back(file);
        MemoryProtocol protocol;
        ASSERT_TRUE(SavePriceListCommand(*s.dm, s.dialogs, protocol, nullptr, std::nullopt, false));

        TXMLDocument doc;
        ASSERT_TRUE(doc.LoadFromFile(file));
        QMap<QString, QString> forms;
        for (XmlNode p : doc.SelectNodes(doc.DocumentNode(), QStringLiteral("RUSONIXMessage/Product")))
            forms.insert(ReadRecordReference(doc, p), ReadProductForm(doc, p));
        for (const auto& c : cases)
            EXPECT_EQ(forms.value(QStringLiteral("T-%1").arg(c.type)), QString::fromLatin1(c.form)) << c.type;
    }
}

TEST_P(BindingAndCarrierTest, ImportReadsTheBindingOfBooksButPuzzlesAndTheCarrierOfTypes32To40)
{
    Station s(engine());
    // Puzzles have no form code of their own in the delivered catalogue.
    s.exec(QStringLiteral("UPDATE DESCRIPTION_TYPES SET PRODUCT_FORM_ONIX_CODE = 'ZJ' WHERE TYPE_NO = 31"));
    const struct {
        const char* form;
        int type;
        const char* binding; // F010b, or null for none
        const char* carrier; // M036, or null for none
    } cases[] = {
        {"BB", 1, "в пер.", nullptr},
        {"ZJ", 31, nullptr, nullptr},
        {"AJ", 37, nullptr, "Описание"},
        {"DG", 38, nullptr, "Описание"},
        {"PZ", 39, nullptr, "Описание"},
        {"ZA", 40, nullptr, "Описание"},
        {"EA", 41, nullptr, nullptr},
    };
    QString products;
    for (const auto& c : cases)
        products += QStringLiteral("<Product><RecordReference>I-%1</RecordReference><NotificationType>03"
                                   "</NotificationType><ProductForm>%1</ProductForm><ProductFormDescription>"
                                   "Описание</ProductFormDescription><Title><TitleType>01</TitleType><TitleText>"
                                   "Товар</TitleText></Title></Product>")
                        .arg(QString::fromLatin1(c.form));
    test::TempDir in;
    const QString file = in.file(QStringLiteral("p.xml"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ONIXMessage><Header><FromSAN>%1</FromSAN>"
                               "<MessageNote>Tomarel 3.5 ONIX 2.1-Varnel</MessageNote></Header>%2</ONIXMessage>")
                    .arg(test::kOwnerInn, products)
                    .toUtf8());
    }
    s.dialogs.fileNames.push_back(file);
    MemoryProtocol protocol;
    FixedOverwriteAnswer q({OverwriteAnswer::Cancel});
    ASSERT_TRUE(LoadPriceListCommand(*s.dm, s.dialogs, protocol, nullptr, q));

    const auto stored = s.products();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const test::StoredProduct& p = stored[QStringLiteral("I-") + QString::fromLatin1(c.form)];
        EXPECT_EQ(p.columns.value("DESCRIPTION_TYPE_NO"), QString::number(c.type));
        EXPECT_EQ(p.attrs.value("F010b#0"), c.binding ? QString::fromUtf8(c.binding) : QString());
        EXPECT_EQ(p.attrs.value("M036#0"), c.carrier ? QString::fromUtf8(c.carrier) : QString());
    }
}

TOMAREL_ON_BOTH_ENGINES(BindingAndCarrierTest);
