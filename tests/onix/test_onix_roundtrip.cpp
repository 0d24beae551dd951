// Products written by the export in ONIX 2.1 and 3.0, saved, loaded and read
// back: every value both dialects carry comes back the same.

#include "onix/onix_readers.h"

#include "common/test_support.h"
#include "onix/onix_functions.h"
#include "onix/onix_writers.h"
#include "onix/product_values.h"
#include "onix/xml_document.h"
#include "platform/locale.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <tuple>

using namespace tomarel::onix;

namespace {

using Reader = std::function<QString(const TXMLDocument&, XmlNode)>;

// Pairs attribute ids with the readers that should return them, so that one table serves both
// dialects and a new value is covered by adding a row and setting it in a product builder. A test
// fills a ProductValues and hands it to Written, which saves it to a temporary file and parses
// that into a fresh document; expectRows then walks the table over the resulting Product node.
// Numbers, pictures, header fields and the fields listed by Onix30Fields have checks of their own.
// The parameterised tests also run under two decimal separators, put into the shared workstation
// locale before the write and reset afterwards.
enum Dialects { Both, Only30 };

// An aggregate whose last two members may be left out: {"F200a", ReadTitle} is checked in both
// dialects and must return exactly what was set. A null expected means the comparison uses the
// product's own value.
struct Row {
    const char* id; // column or attribute
    Reader read;
    Dialects dialects = Both;
    const char* expected = nullptr; // when the value comes back coded
};

// Binds the role so that the three-argument reader fits the Reader signature. The lambda keeps
// only the pointer, so role must outlive the table; the string literals passed here do.
Reader byRole(const char* role)
{
    return [role](const TXMLDocument& d, XmlNode p) { return ReadContributorByRole(d, p, QString::fromUtf8(role)); };
}

Reader copyright(const char* child)
{
    return [child](const TXMLDocument& d, XmlNode p) { return ReadCopyrightPart(d, p, QString::fromUtf8(child)); };
}

// Flattens a list reader to one string, so that lists go through the same comparison as single
// values. The separator has to be the one valueOf uses: rus and eng become "rus|eng" on both
// sides, which also checks their order.
Reader list(QStringList (*read)(const TXMLDocument&, XmlNode))
{
    return [read](const TXMLDocument& d, XmlNode p) { return read(d, p).join(QLatin1Char('|')); };
}

// {attribute or column, reader}, in the order of the export.
const QList<Row>& rows()
{
    // Static because the function returns a reference; the table is built on the first call. An id
    // is the key the value is set under and need not match the role it is read by: "b035E05" comes
    // back under E08. A row whose id a product does not set is skipped, so "ФЗ" and "b284" are
    // exercised by carrier() and not by book().
    static const QList<Row> r = {
        {"RecordReference", ReadRecordReference},
        {"STATUS_NO", ReadNotificationType, Both, "04"},
        {"BARCODE", ReadBarcode},
        {"F010a", ReadIsbn},
        {"F200a", ReadTitle},
        {"F200e", ReadSubtitle},
        {"F700a", ReadAuthorKeyNames},
        {"F700b", ReadAuthorNamesBeforeKey},
        {"b035C01", byRole("C01")},
        {"b035B06", byRole("B06")},
        {"b035A07", byRole("A07")},
        {"b035B11", byRole("B11")},
        {"F200f", ReadContributorStatement},
        {"F205a", ReadEdition},
        {"F225a", ReadSeriesTitle},
        {"F110b", ReadSubscriptionIndex},
        {"F011a", ReadSeriesIssn},
        {"ПР", ReadPeriodicity},
        {"ANNOTATION", ReadAnnotation},
        {"F210c", ReadPublisher},
        {"F210a", ReadCity},
        {"F210d", ReadPublicationYear},
        {"F215a", ReadPages},
        // 2.1 writes it as an OtherText of the annotation's type, so only 3.0 tells it apart.
        {"F109d", ReadText22, Only30},
        {"b225", ReadPackaging},
        {"A001", copyright("CopyrightType")},
        {"A002", copyright("CopyrightYear")},
        {"A003", copyright("CopyrightAgreementType")},
        {"A004", copyright("CopyrightAgreementNum")},
        {"A005", copyright("CopyrightAgreementDate")},
        {"A006", copyright("CorporateName")},
        {"A007", copyright("PersonName")},
        {"F9071", ReadDimensions},
        {"F010b", ReadProductForm, Both, "BB"},
        {"F675a", ReadUdc},
        {"F675d", ReadUdcAuxiliary},
        {"KTK", ReadKtk},
        {"BBK", ReadBbk},
        {"F9123", ReadWeight},
        {"F215d", ReadHeight},
        {"F9121", ReadWidth},
        {"F9122", ReadThickness},
        {"F101a", ReadLanguage},
        {"F101c", ReadOriginalLanguage},
        {"F215e", ReadAccompanyingMaterial, Only30},
        {"F0109", ReadPrintRun},
        {"ВК", ReadAgeRating},
        {"b035E05", byRole("E08")},
        {"b035E07", byRole("E07")},
        {"b035К", byRole("A06")},
        {"b035Р", byRole("A09")},
        {"b035ОА", byRole("E01")},
        {"b035С", byRole("A03")},
        {"b035П", byRole("D01")},
        {"b083", ReadCountry},
        {"b035", ReadImprintPublisher},
        {"b251", ReadFormFeature05},
        {"b219", ReadExtent09},
        {"ФИ", ReadAspectRatio, Both, "E225"},
        {"ЗД", ReadSoundTrack},
        {"РП", ReadSupplier},
        {"БТ", ReadBitRate},
        {"M011", ReadNumberOfParts},
        {"КMP3", ReadTrackCount},
        {"b202", ReadOriginalTitle},
        {"F210h", ReadYearFirstPublished},
        {"F9103", ReadDustJacket},
        {"ФЗ", ReadCarrierFormat, Both, "A103"},
        {"F010с", ReadFormFeatureDescription},
        {"F215c", ReadIllustrationsNote},
        {"b063", ReadMapScale},
        {"b284", ReadContentType},
        // The 2.1 form of the sales rights is not read back.
        {"M038", ReadCountriesIncluded, Only30},
        {"M039", ReadCountriesExcluded, Only30},
        {"M038R", ReadRegionsIncluded, Only30},
        {"M039R", ReadRegionsExcluded, Only30},
        {"ЯС", list(ReadSubtitleLanguages)},
        {"M037", list(ReadAudioTrackLanguages)},
        {"R004", ReadTrademark},
        {"R006", ReadWarranty},
        {"AVAILABILITY_STATUS", ReadAvailability},
    };
    return r;
}

// A book with every value of the rows above that a book carries.
ProductValues book()
{
    ProductValues p;
    p.setDescriptionTypeNo(1);
    // Differs on purpose from the form that "F010b" leads to: "в пер." must come back as "BB", so
    // the test fails if this default wins over the attribute.
    p.setDefaultProductForm(QStringLiteral("BC"));
    p.setColumn(QStringLiteral("RecordReference"), QStringLiteral("КН-001"));
    // A single digit, which the table expects back as the two-digit code "04".
    p.setColumn(QStringLiteral("STATUS_NO"), QStringLiteral("4"));
    p.setColumn(QStringLiteral("BARCODE"), QStringLiteral("4607001234561"));
    p.setColumn(QStringLiteral("F010a"), QStringLiteral("978-5-02-033218-6"));
    // The ampersand and angle brackets must survive XML escaping on save and unescaping on load.
    p.setColumn(QStringLiteral("ANNOTATION"), QStringLiteral("Роман-эпопея о войне 1812 года & о мире <тоже>."));
    p.setColumn(QStringLiteral("AVAILABILITY_STATUS"), QStringLiteral("21"));
    // The measures mix a comma ("21,5") with a point ("14.5"), and each must come back as typed
    // whichever separator the workstation locale has. "F9103" is set, so this product cannot test
    // the carrier format as well.
    const QList<QPair<const char*, const char*>> attrs = {
        {"F200a", "Война и мир"},
        {"F200e", "Роман в четырёх томах"},
        {"F700a", "Толстой"},
        {"F700b", "Л. Н."},
        {"b035C01", "Составителев"},
        {"b035B06", "Переводчиков"},
        {"b035A07", "Художников"},
        {"b035B11", "Редакторов"},
        {"F200f", "Толстой Л. Н., Ильф И. А."},
        {"F205a", "2-е изд., испр."},
        {"F225a", "Классика"},
        {"F110b", "12345"},
        {"F011a", "1234-5678"},
        {"ПР", "ежемесячно"},
        {"F210c", "Наука"},
        {"F210a", "Москва"},
        {"F210d", "2024"},
        {"F215a", "1274"},
        {"F109d", "Текст типа 22"},
        {"b225", "коробка"},
        {"A001", "C"},
        {"A002", "2023"},
        {"A003", "01"},
        {"A004", "Д-17/2023"},
        {"A005", "01.02.2023"},
        {"A006", "ООО Правообладатель"},
        {"A007", "Иванов И. И."},
        {"F9071", "60x90/16"},
        {"F010b", "в пер."},
        {"F675a", "821.161.1"},
        {"F675d", "(075.8)"},
        {"KTK", "112"},
        {"BBK", "84(2Рос=Рус)1"},
        {"F9123", "1200"},
        {"F215d", "21,5"},
        {"F9121", "14.5"},
        {"F9122", "6"},
        {"F101a", "rus"},
        {"F101c", "fre"},
        {"F215e", "CD-ROM"},
        {"F0109", "5000"},
        {"ВК", "16+"},
        {"b035E05", "Исполнителев"},
        {"b035E07", "Чтецов"},
        {"b035К", "Комментаторов"},
        {"b035Р", "Рисовальщиков"},
        {"b035ОА", "Актёров"},
        {"b035С", "Сценаристов"},
        {"b035П", "Продюсеров"},
        {"b083", "Россия"},
        {"b035", "Импринт"},
        {"b251", "цветные иллюстрации"},
        {"b219", "120"},
        {"ФИ", "(16:9)"},
        {"ЗД", "Dolby Digital 5.1"},
        {"РП", "ООО Поставщик"},
        {"БТ", "320 kbps"},
        {"M011", "2"},
        {"КMP3", "24"},
        {"b202", "War and Peace"},
        {"F210h", "1869"},
        {"F9103", "v"},
        {"F010с", "тиснение золотом"},
        {"F215c", "ил."},
        {"b063", "1:100000"},
        {"M038", "RU BY KZ"},
        {"M039", "US"},
        {"M038R", "RU-MOW"},
        {"M039R", "RU-SPE"},
        {"R004", "Знак"},
        {"R006", "1 год"},
    };
    // Ids and values are UTF-8 literals, some ids being Cyrillic, so both are decoded explicitly.
    // An id here must match its row byte for byte: a Latin letter in place of a similar Cyrillic
    // one makes a different key.
    for (const auto& [id, value] : attrs)
        p.setAttr(QString::fromUtf8(id), QString::fromUtf8(value));
    p.setAttrList(QStringLiteral("ЯС"), {QStringLiteral("rus"), QStringLiteral("eng")});
    p.setAttrList(QStringLiteral("M037"), {QStringLiteral("rus"), QStringLiteral("ger"), QStringLiteral("fre")});
    // These go through typed setters and have no row in the table; the book test reads several of
    // them back as doubles. They all differ, so a number read from another one's place shows up.
    // The discounted price is checked against the cost of 1234.5, not the price of 1500.
    p.setCost(1234.5);
    p.setTax(10);
    p.setPrice(1500);
    p.setQty(7);
    p.setPackQuantity(16);
    p.setEffectiveDiscount(12.5);
    return p;
}

// A carrier: the carrier format (left out when a dust jacket is set) and a
// content type of its own (a book's 3.0 content type is "10").
ProductValues carrier(const QString& carrierFormat)
{
    ProductValues p;
    p.setDescriptionTypeNo(33);
    p.setColumn(QStringLiteral("RecordReference"), QStringLiteral("CD-001"));
    // This form has no row in the table, so the carrier test checks it directly with
    // ReadProductForm.
    p.setAttr(QStringLiteral("M036"), QStringLiteral("AC"));
    p.setAttr(QStringLiteral("ФЗ"), carrierFormat);
    p.setAttr(QStringLiteral("b284"), QStringLiteral("01"));
    return p;
}

// Looks the id up among the columns first, then among the attributes. Values set with setAttr are
// fetched through attrList too, so a single value is a list of one and joins to itself. An empty
// result makes expectRows pass over the row without a failure.
QString valueOf(const ProductValues& p, const Row& row)
{
    const QString id = QString::fromUtf8(row.id);
    if (p.columns().contains(id))
        return p.column(id);
    const QStringList values = p.attrList(id);
    return values.join(QLatin1Char('|'));
}

// Writes the products in one dialect, saves the message in windows-1251 and
// loads it again.
class Written {
public:
    // Dialect 0 stands for ONIX 2.1 and 1 for 3.0. The header is written before the products,
    // which follow in list order, so product(i) matches the i-th entry of the list.
    Written(int dialect, const QList<ProductValues>& products)
    {
        // Local to the constructor: the readers work on m_doc, so they see only what went through
        // the file and not the tree built in memory.
        TXMLDocument out;
        const XmlNode root = out.NewDocument(QStringLiteral("RUSONIXMessage"), QString());
        const XmlNode header = out.AddElement(root, QStringLiteral("Header"), QString());
        WriteSenderIdentifier(out, header, QStringLiteral("7701234567"), dialect);
        WriteSenderName(out, header, QStringLiteral("Издательство"), dialect);
        WriteMessageNumber(out, header, QStringLiteral("42"), dialect);
        WriteSentDate(out, header, QDateTime(QDate(2024, 3, 5), QTime(14, 5)), dialect);
        WriteMessageNote(out, header, QStringLiteral("Tomarel 3.5 RUSONIX"), dialect);
        for (const ProductValues& p : products)
            WriteProduct(out, root, p, WriteContext{dialect, {}});
        const QString file = m_dir.file(QStringLiteral("price.xml"));
        // EXPECT rather than ASSERT, because the fatal macros contain a return that does not
        // compile in a constructor. After a failed save or load the test body still runs, and its
        // own checks then fail as well.
        EXPECT_TRUE(out.SaveToFile(file));
        EXPECT_TRUE(m_doc.LoadFromFile(file));
    }
    const TXMLDocument& doc() const { return m_doc; }
    // Counts from 0, unlike standard XPath positions: product(0) is the first product written.
    // Test the node before reading from it, as expectRows does.
    XmlNode product(int i) const
    {
        return m_doc.DocSelectNode(QStringLiteral("RUSONIXMessage/Product[%1]").arg(i));
    }
    XmlNode header() const { return m_doc.DocSelectNode(QStringLiteral("RUSONIXMessage/Header")); }

private:
    // Declared before m_doc, so it is destroyed after the document that was loaded from its file.
    tomarel::test::TempDir m_dir;
    TXMLDocument m_doc;
};

// Dialect and the workstation's decimal separator (2.1 writes numbers with it).
class RoundTrip : public ::testing::TestWithParam<std::tuple<int, char>> {
protected:
    // The locale is shared by the whole process and has to be in place before the test body
    // constructs Written, since the writers run in that constructor.
    void SetUp() override
    {
        tomarel::platform::WorkstationLocale locale;
        locale.decimalSeparator = QLatin1Char(std::get<1>(GetParam()));
        tomarel::platform::setWorkstationLocale(locale);
    }
    // Puts back a default-constructed locale so that the separator does not leak into later tests,
    // including the RoundTrip30 ones, which set none.
    void TearDown() override { tomarel::platform::setWorkstationLocale({}); }
    int dialect() const { return std::get<0>(GetParam()); }
};

// Checks every row whose value the product holds.
void expectRows(const Written& w, int index, const ProductValues& p, int dialect)
{
    const XmlNode node = w.product(index);
    // A fatal failure here leaves only this function; the calling test goes on with its remaining
    // checks.
    ASSERT_TRUE(node);
    for (const Row& row : rows()) {
        const QString value = valueOf(p, row);
        // Skips what the product does not hold, and the 3.0-only rows when the dialect is 2.1.
        // "F109d", for instance, is set in book() but compared only in the 3.0 runs.
        if (value.isEmpty() || (row.dialects == Only30 && dialect == 0))
            continue;
        const QString expected = row.expected ? QString::fromUtf8(row.expected) : value;
        // One loop covers the whole table, so the row id and dialect are added to the message to
        // tell which value failed. The check is not fatal, and one run reports every mismatch.
        EXPECT_EQ(row.read(w.doc(), node).toStdString(), expected.toStdString())
            << row.id << " in ONIX " << (dialect ? "3.0" : "2.1");
    }
}

TEST_P(RoundTrip, EveryValueOfABookComesBack)
{
    const ProductValues p = book();
    const Written w(dialect(), {p});
    expectRows(w, 0, p, dialect());

    const XmlNode node = w.product(0);
    EXPECT_DOUBLE_EQ(ReadDiscountPercent(w.doc(), node), 12.5);
    EXPECT_DOUBLE_EQ(ReadDiscountedPrice(w.doc(), node), DiscountedAmount(1234.5, 12.5));
    EXPECT_DOUBLE_EQ(ReadTaxRate(w.doc(), node), 10);
    EXPECT_DOUBLE_EQ(ReadStockOnHand(w.doc(), node), 7);
    EXPECT_DOUBLE_EQ(ReadPackQuantity(w.doc(), node), 16);
    // The second author of the statement of responsibility becomes a contributor.
    EXPECT_EQ(ReadAuthorCount(w.doc(), node), 2);
    // "Толстой" is given both in "F700a" and first in "F200f" but counts once, which gives two
    // authors and not three. The second is split out of the statement, where "Ильф И. А." yields
    // the key name "Ильф" and the initials "И.А." without the inner space.
    EXPECT_EQ(ReadAuthorKeyNamesAt(w.doc(), node, 0), "Толстой");
    EXPECT_EQ(ReadAuthorKeyNamesAt(w.doc(), node, 1), "Ильф");
    EXPECT_EQ(ReadAuthorNamesBeforeKeyAt(w.doc(), node, 1), "И.А.");
}

TEST_P(RoundTrip, CarrierFormatsComeBackAsCodes)
{
    const ProductValues coded = carrier(QStringLiteral("MP3"));
    const ProductValues named = carrier(QStringLiteral("Грампластинка-винил"));
    const Written w(dialect(), {coded, named});
    // Only the coded carrier goes through the table, because the "ФЗ" row expects the fixed code
    // "A103". The named one would fail that row and is checked by hand below.
    expectRows(w, 0, coded, dialect());
    EXPECT_EQ(ReadProductForm(w.doc(), w.product(0)), "AC");
    // A name that is no code loses its hyphen and still comes back (3.0 keeps it under Other).
    EXPECT_EQ(ReadCarrierFormat(w.doc(), w.product(1)), QStringLiteral("Грампластинкавинил"));
    // Without a dust jacket the 2.1 form detail is the carrier format, which ReadDustJacket returns too.
    EXPECT_EQ(ReadDustJacket(w.doc(), w.product(0)), dialect() == 0 ? "A103" : "");
}

TEST_P(RoundTrip, HeaderComesBack)
{
    // No products are needed: the constructor writes the header in any case.
    const Written w(dialect(), {});
    EXPECT_EQ(ReadSenderId(w.doc(), w.header()), "7701234567");
    EXPECT_EQ(ReadMessageNumber(w.doc(), w.header()), "42");
    // The header was written with the time 14:05 as well; only the date is compared.
    EXPECT_EQ(ReadSentDate(w.doc(), w.header()), QDate(2024, 3, 5));
    EXPECT_EQ(ReadMessageNote(w.doc(), w.header()), "Tomarel 3.5 RUSONIX");
}

TEST_P(RoundTrip, PicturesComeBack)
{
    ProductValues p;
    p.setColumn(QStringLiteral("RecordReference"), QStringLiteral("P-1"));
    // Width comes before height in the initialiser, so 400, 600 must be read as width 400 and
    // height 600. The directories must not reach the message: only "cover.jpg" is expected back.
    p.addPicture({QStringLiteral("/home/user/Pictures/cover.jpg"), QStringLiteral("04"), 400, 600});
    p.addPicture({QStringLiteral("back.jpg"), QStringLiteral("07"), 300, 500});
    const Written w(dialect(), {p});
    const XmlNode node = w.product(0);
    // Each dialect has its own way to read pictures: by type code in 2.1, by index in 3.0. Each
    // branch also checks that the other dialect's reader finds nothing.
    if (dialect() == 0) {
        EXPECT_EQ(ReadMediaFileLink(w.doc(), node, QStringLiteral("04")), "cover.jpg");
        EXPECT_EQ(ReadMediaFileLink(w.doc(), node, QStringLiteral("07")), "back.jpg");
        EXPECT_EQ(ReadPictureCount(w.doc(), node), 0);
    } else {
        // Fatal, so that pictures 0 and 1 are not read when fewer came back.
        ASSERT_EQ(ReadPictureCount(w.doc(), node), 2);
        const PictureLink first = ReadPicture(w.doc(), node, 0);
        EXPECT_EQ(first.link, "cover.jpg");
        EXPECT_EQ(first.height, 600);
        EXPECT_EQ(first.width, 400);
        EXPECT_EQ(ReadPicture(w.doc(), node, 1).link, "back.jpg");
        EXPECT_EQ(ReadMediaFileLink(w.doc(), node, QStringLiteral("04")), "");
    }
}

// Two dialects times two separators run every TEST_P four times.
INSTANTIATE_TEST_SUITE_P(Dialects, RoundTrip, ::testing::Combine(::testing::Values(0, 1), ::testing::Values(',', '.')),
                         [](const ::testing::TestParamInfo<std::tuple<int, char>>& info) {
                             // Builds names such as Onix21Comma. GoogleTest wants parameter names
                             // that are unique and made of letters, digits and underscores, so the
                             // separator is spelled out.
                             return std::string(std::get<0>(info.param) == 0 ? "Onix21" : "Onix30")
                                 + (std::get<1>(info.param) == ',' ? "Comma" : "Dot");
                         });

// The values only ONIX 3.0 carries, in products of the kinds that hold them
// (a device's measures and a stamp's share their types with each other).
TEST(RoundTrip30, EveryOnix30OnlyValueComesBack)
{
    const QSet<QString> device = {QStringLiteral("R081"), QStringLiteral("R082"), QStringLiteral("R083"),
                                  QStringLiteral("9157")};
    ProductValues devices;
    ProductValues stamps;
    devices.setColumn(QStringLiteral("RecordReference"), QStringLiteral("DEV-1"));
    stamps.setColumn(QStringLiteral("RecordReference"), QStringLiteral("STAMP-1"));
    int i = 0;
    for (const Onix30Field& f : Onix30Fields()) {
        // Sorts each field into one of two products. Were both kinds set on one product, a device
        // measure and a stamp measure of the same type would compete for one place and be read as
        // each other.
        const bool isDevice = f.attrId.startsWith(QLatin1Char('R')) || device.contains(f.attrId)
            || f.attrId == QStringLiteral("Ц") || f.attrId == QStringLiteral("M035") || f.attrId == QStringLiteral("135b");
        // Fields read as Used come back as the mark "v". The others get a running number,
        // "знач-1", "знач-2" and so on, so a value read from a neighbouring field cannot pass for
        // the right one.
        const QString value = f.read == Onix30Read::Used ? QStringLiteral("v") : QStringLiteral("знач-%1").arg(++i);
        (isDevice ? devices : stamps).setAttr(f.attrId, value);
    }
    const Written w(1, {devices, stamps});
    for (int n = 0; n < 2; ++n) {
        const ProductValues& p = n == 0 ? devices : stamps;
        // Runs the full field list over both products; a field held by the other product is empty
        // here and is skipped.
        for (const Onix30Field& f : Onix30Fields()) {
            const QString value = p.attr(f.attrId);
            if (!value.isEmpty()) {
                EXPECT_EQ(ReadOnix30Field(w.doc(), w.product(n), f).toStdString(), value.toStdString())
                    << f.attrId.toStdString();
            }
        }
    }
}

// Values the export puts where other attributes' values go as well: a
// book's dimensions share their measure types with a stamp's, and the
// illustrator of "b035A07" shares the role A07 with "F700i".
TEST(RoundTrip30, SharedPlacesGiveEachAttributeItsOwnValue)
{
    ProductValues p = book();
    // Gives the product a second A07 contributor beside the one book() sets through "b035A07".
    p.setAttr(QStringLiteral("F700i"), QStringLiteral("Штемпелев"));
    p.setAttr(QStringLiteral("F700k"), QStringLiteral("А. Б."));
    const Written w(1, {p});
    const XmlNode node = w.product(0);
    for (const Onix30Field& f : Onix30Fields()) {
        // The book sets none of these fields, so its own height, width and thickness must not be
        // reported as theirs. Fields with the argument "08" are left out of this check.
        if (f.read == Onix30Read::Measure && f.arg != u"08") {
            EXPECT_EQ(ReadOnix30Field(w.doc(), node, f).toStdString(), "") << f.attrId.toStdString();
        }
    }
    EXPECT_EQ(ReadHeight(w.doc(), node), "21,5");
    // "F700i" must be found as the second A07 entry, while the lookup by role alone, checked last,
    // still returns the first, "Художников". This depends on the export writing "b035A07" ahead of
    // "F700i".
    const ContributorNames names = ReadSecondContributor(w.doc(), node, QStringLiteral("A07"));
    EXPECT_EQ(names.keyNames, QStringLiteral("Штемпелев"));
    // The export appends names before key to the first A07 contributor, the illustrator's.
    EXPECT_EQ(names.namesBeforeKey, QStringLiteral("А. Б."));
    EXPECT_EQ(ReadContributorByRole(w.doc(), node, QStringLiteral("A07")), QStringLiteral("Художников"));
}

} // namespace
