// The ONIX writers (onix/onix_writers.h): each row of the writers' mapping
// table written alone in ONIX 2.1 and 3.0 and compared as an element tree;
// then the checked values and their messages, the composites several values
// share (contributors, collections, form details, prices, supply), the header,
// a typical book against the stored messages in tests/data/onix/writers, and
// the short-number formatting. Written under a comma decimal separator.

#include "onix/onix_writers.h"
#include "platform/locale.h"
#include "common/test_support.h"

#include <QFile>
#include <QByteArray>
#include <QSet>

#include <gtest/gtest.h>

using namespace tomarel::onix;
using namespace Qt::StringLiterals;

// Readable failure messages for texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The element tree below a node as text: start and end tag for every
// element, text escaped, no attributes (the writers set none).
QString canonical(XmlNode node)
{
    // A null node gives an empty string. The node's own tag is not part of the result, so the
    // content of Product or Header is compared without its wrapper. Only elements and text nodes
    // are taken up, and an empty element always reads as a start and an end tag.
    QString out;
    for (XmlNode ch = node ? node->children : nullptr; ch; ch = ch->next) {
        if (ch->type == XML_ELEMENT_NODE) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(ch->name));
            out += QLatin1Char('<') + name + QLatin1Char('>') + canonical(ch) + QStringLiteral("</") + name +
                   QLatin1Char('>');
        } else if (ch->type == XML_TEXT_NODE && ch->content) {
            // The ampersand has to be replaced first. Done last, it would hit the entities just
            // made, and "<" would end up as "&amp;lt;" instead of "&lt;".
            QString t = QString::fromUtf8(reinterpret_cast<const char*>(ch->content));
            t.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
            t.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
            t.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
            out += t;
        }
    }
    return out;
}

// The inner text is inserted as it is, so markup characters must already be escaped by the caller,
// as the annotation of row 17 is with "&amp;". An empty inner text still gives both tags, which is
// how canonical() spells an empty element.
QString tag(const QString& name, const QString& inner) { return u'<' + name + u'>' + inner + u"</" + name + u'>'; }
// Without an argument this is the empty PublishingDetail that a product has even when no value
// belongs in it.
QString pd(const QString& x = {}) { return tag(QStringLiteral("PublishingDetail"), x); }
// DescriptiveDetail made before row 79, which then appends the empty Warranty.
QString dd(const QString& x = {}) { return tag(QStringLiteral("DescriptiveDetail"), x + u"<Warranty></Warranty>"); }
// DescriptiveDetail made by row 79, with later rows after the Warranty.
QString ddw(const QString& x) { return tag(QStringLiteral("DescriptiveDetail"), u"<Warranty></Warranty>" + x); }
// Where this block stands depends on the row that makes it: the texts of rows 17 and 22 put it
// ahead of base(), the pictures behind it.
QString cd(const QString& x) { return tag(QStringLiteral("CollateralDetail"), x); }
// Only the 3.0 expectations use this wrapper. In 2.1 the SupplyDetail stands directly under
// Product.
QString ps(const QString& x) { return tag(QStringLiteral("ProductSupply"), x); }
// What every product gets: PublishingDetail of row 55, DescriptiveDetail of row 79.
QString base() { return pd() + dd(); }

// These values are held as product columns and the rest as attributes. An id that is read from a
// column has to be listed here, or set() would store it as an attribute of the same name.
const QSet<QString>& columnNames()
{
    static const QSet<QString> names{QStringLiteral("RecordReference"), QStringLiteral("STATUS_NO"),
                                     QStringLiteral("BARCODE"),         QStringLiteral("F010a"),
                                     QStringLiteral("ANNOTATION"),      QStringLiteral("AVAILABILITY_STATUS")};
    return names;
}

class OnixWriters : public ::testing::Test {
protected:
    // The locale is shared by the whole process, so the old one is kept for TearDown. With a comma
    // set, a number that passes through the locale shows up at once: 2.5 is written as 2,5 in ONIX
    // 2.1 and must stay 2.5 in 3.0.
    void SetUp() override
    {
        m_savedLocale = tomarel::platform::workstationLocale();
        tomarel::platform::WorkstationLocale loc;
        loc.decimalSeparator = QLatin1Char(',');
        tomarel::platform::setWorkstationLocale(loc);
    }
    // Runs even when an assertion ends the test early, and it also undoes the switch to a decimal
    // point made inside StockAndPackShareTheSupplyDetail.
    void TearDown() override { tomarel::platform::setWorkstationLocale(m_savedLocale); }

    // The dialect, with every problem going into m_errors.
    WriteContext context(int dialect)
    {
        // The callback keeps a pointer to the fixture, so a context must not be used after its
        // test has ended.
        return {dialect, [this](const QString& message) { m_errors.append(message); }};
    }

    void set(ProductValues& p, const QString& id, const QString& value)
    {
        if (columnNames().contains(id))
            p.setColumn(id, value);
        else
            p.setAttr(id, value);
    }

    // Writes the product in the dialect and returns the Product element's content.
    QString write(const ProductSource& p, int dialect)
    {
        // Each call starts a new document and a new list of messages. The tree of the call before
        // is gone by then, which is harmless because only its text was returned, and m_errors
        // describes the last call alone.
        m_doc = std::make_unique<TXMLDocument>();
        XmlNode root = m_doc->NewDocument(QStringLiteral("RUSONIXMessage"), QString());
        m_errors.clear();
        return canonical(WriteProduct(*m_doc, root, p, context(dialect)));
    }

    // The product has no article unless the id is RecordReference, so write() usually collects the
    // message about it. The row test does not look at m_errors; what matters there is that the
    // rest is written despite the problem.
    QString writeOne(const QString& id, const QString& value, int dialect)
    {
        ProductValues p;
        set(p, id, value);
        return write(p, dialect);
    }

    std::unique_ptr<TXMLDocument> m_doc;
    // Only write() clears this. A test that calls the writers directly has to clear it first, as
    // the stored-message test does.
    QStringList m_errors;
    tomarel::platform::WorkstationLocale m_savedLocale;
};

// The row number serves the failure trace only; the writers are reached through the id. Some rows
// come more than once, with different values or with a second id, as rows 5 and 6 do.
struct RowCase {
    int row;
    QString id;
    QString value;
    QString v21;
    QString v30;
};

// A sequence number of 0 leaves SequenceNumber out. That is the form of every contributor in 2.1,
// and in 3.0 of those made by rows 130 and 132, which follow the Warranty.
QString contributor(const QString& role, const QString& key, int seq)
{
    return tag(QStringLiteral("Contributor"),
               (seq > 0 ? tag(QStringLiteral("SequenceNumber"), QString::number(seq)) : QString()) +
                   tag(QStringLiteral("ContributorRole"), role) + tag(QStringLiteral("KeyNames"), key));
}

// SubjectSchemeName is written even when the name is empty, as for F675a in row 34, so the
// expected text keeps the empty pair of tags.
QString subject(const QString& scheme, const QString& name, const QString& code)
{
    return tag(QStringLiteral("Subject"), tag(QStringLiteral("SubjectSchemeIdentifier"), scheme) +
                                              tag(QStringLiteral("SubjectSchemeName"), name) +
                                              tag(QStringLiteral("SubjectCode"), code));
}

// Only the name of the type element changes between the dialects. The value is compared as text,
// with the separator it was stored with.
QString measure(bool v30, const QString& type, const QString& value, const QString& unit)
{
    return tag(QStringLiteral("Measure"), tag(v30 ? QStringLiteral("MeasureType") : QStringLiteral("MeasureTypeCode"), type) +
                                              tag(QStringLiteral("Measurement"), value) +
                                              tag(QStringLiteral("MeasureUnitCode"), unit));
}

QString language(const QString& role, const QString& code)
{
    return tag(QStringLiteral("Language"), tag(QStringLiteral("LanguageRole"), role) + tag(QStringLiteral("LanguageCode"), code));
}

QString publishingDate(const QString& role, const QString& format, const QString& date)
{
    return tag(QStringLiteral("PublishingDate"), tag(QStringLiteral("PublishingDateRole"), role) +
                                                     tag(QStringLiteral("DateFormat"), format) + tag(QStringLiteral("Date"), date));
}

// Rows are written in the order of their numbers, and a block is made by the first row that needs
// it; later rows add to it. Row 55 makes PublishingDetail and row 79 DescriptiveDetail when
// nothing has before. So a 3.0 value from a low row that belongs in DescriptiveDetail reads dd(x)
// + pd(), and one from row 56 on reads pd() + dd(x). Moving a row in the table changes these
// expectations.
std::vector<RowCase> rowCases()
{
    std::vector<RowCase> c;
    const QString isbnId = tag(QStringLiteral("ProductIdentifier"),
                               tag(QStringLiteral("ProductIDType"), QStringLiteral("15")) +
                                   tag(QStringLiteral("IDValue"), QStringLiteral("978-5-17-090632-1")));
    // For values that stand directly under Product in both dialects, ahead of the two blocks that
    // rows 55 and 79 add.
    auto flatBoth = [&c](int row, const QString& id, const QString& value, const QString& frag) {
        c.push_back({row, id, value, frag + base(), frag + base()});
    };
    flatBoth(1, QStringLiteral("RecordReference"), QStringLiteral("ART-1"), tag(QStringLiteral("RecordReference"), QStringLiteral("ART-1")));
    // The status is padded to two digits: 4 becomes 04, while 10 in the next case stays as it is.
    flatBoth(2, QStringLiteral("STATUS_NO"), QStringLiteral("4"), tag(QStringLiteral("NotificationType"), QStringLiteral("04")));
    flatBoth(2, QStringLiteral("STATUS_NO"), QStringLiteral("10"), tag(QStringLiteral("NotificationType"), QStringLiteral("10")));
    // The blanks around the barcode are dropped before it is checked and written. The check digit
    // is right: the weighted sum of the first twelve digits is 117, and 117 + 3 = 120.
    flatBoth(3, QStringLiteral("BARCODE"), QStringLiteral(" 4601234567893 "),
             tag(QStringLiteral("ProductIdentifier"), tag(QStringLiteral("ProductIDType"), QStringLiteral("03")) +
                                                          tag(QStringLiteral("IDValue"), QStringLiteral("4601234567893"))));
    // The type follows the number of characters without hyphens, 13 giving 15 and 10 giving 02,
    // where a final X counts as a character. The hyphens themselves are kept in IDValue.
    flatBoth(4, QStringLiteral("F010a"), QStringLiteral(" 978-5-17-090632-1"), isbnId);
    flatBoth(4, QStringLiteral("F010a"), QStringLiteral("5-17-090632-X"),
             tag(QStringLiteral("ProductIdentifier"), tag(QStringLiteral("ProductIDType"), QStringLiteral("02")) +
                                                          tag(QStringLiteral("IDValue"), QStringLiteral("5-17-090632-X"))));
    c.push_back({5, QStringLiteral("F200a"), QStringLiteral("Война и мир"),
                 tag(QStringLiteral("Title"), u"<TitleType>01</TitleType><TitleText>Война и мир</TitleText>"_s) + base(),
                 dd(u"<TitleDetail><TitleType>01</TitleType><TitleElement><TitleElementLevel>01</TitleElementLevel>"
                    u"<TitleText>Война и мир</TitleText></TitleElement></TitleDetail>"_s) + pd()});
    // A subtitle alone is enough to make the title composite, which then simply has no TitleText.
    c.push_back({5, QStringLiteral("F200e"), QStringLiteral("роман"),
                 tag(QStringLiteral("Title"), u"<TitleType>01</TitleType><Subtitle>роман</Subtitle>"_s) + base(),
                 dd(u"<TitleDetail><TitleType>01</TitleType><TitleElement><TitleElementLevel>01</TitleElementLevel>"
                    u"<Subtitle>роман</Subtitle></TitleElement></TitleDetail>"_s) + pd()});
    c.push_back({6, QStringLiteral("F700a"), QStringLiteral("Толстой"),
                 contributor(QStringLiteral("A01"), QStringLiteral("Толстой"), 0) + base(),
                 dd(contributor(QStringLiteral("A01"), QStringLiteral("Толстой"), 1)) + pd()});
    // Names without a surname still make the main contributor, since either of the two values is
    // enough.
    c.push_back({6, QStringLiteral("F700b"), QStringLiteral("Лев"),
                 u"<Contributor><ContributorRole>A01</ContributorRole><NamesBeforeKey>Лев</NamesBeforeKey></Contributor>"_s + base(),
                 dd(u"<Contributor><SequenceNumber>1</SequenceNumber><ContributorRole>A01</ContributorRole>"
                    u"<NamesBeforeKey>Лев</NamesBeforeKey></Contributor>"_s) + pd()});
    // The role cannot be read off the id: b035E05 gives E08, and ids such as b035П end in Cyrillic
    // letters that have to be copied exactly.
    const struct {
        int row;
        QString id, role;
    } contributors[] = {
        {7, QStringLiteral("b035C01"), QStringLiteral("C01")}, {8, QStringLiteral("b035B06"), QStringLiteral("B06")},
        {9, QStringLiteral("b035A07"), QStringLiteral("A07")}, {10, QStringLiteral("b035B11"), QStringLiteral("B11")},
        {47, QStringLiteral("b035E05"), QStringLiteral("E08")}, {48, QStringLiteral("b035E07"), QStringLiteral("E07")},
        {49, QStringLiteral("b035К"), QStringLiteral("A06")},   {50, QStringLiteral("b035Р"), QStringLiteral("A09")},
        {51, QStringLiteral("b035ОА"), QStringLiteral("E01")},  {52, QStringLiteral("b035С"), QStringLiteral("A03")},
        {53, QStringLiteral("b035П"), QStringLiteral("D01")},
    };
    for (const auto& k : contributors)
        c.push_back({k.row, k.id, QStringLiteral("Петров"), contributor(k.role, QStringLiteral("Петров"), 0) + base(),
                     dd(contributor(k.role, QStringLiteral("Петров"), 1)) + pd()});
    // The first name of the statement is taken to be the main author and makes no contributor, so
    // only Петров is written, split into surname and initials. The statement follows as one text,
    // unchanged.
    c.push_back({11, QStringLiteral("F200f"), QStringLiteral("Иванов И.И., Петров П.П."),
                 u"<Contributor><ContributorRole>A01</ContributorRole><KeyNames>Петров</KeyNames>"
                 u"<NamesBeforeKey>П.П.</NamesBeforeKey></Contributor>"
                 u"<ContributorStatement>Иванов И.И., Петров П.П.</ContributorStatement>"_s + base(),
                 dd(u"<Contributor><SequenceNumber>1</SequenceNumber><ContributorRole>A01</ContributorRole>"
                    u"<KeyNames>Петров</KeyNames><NamesBeforeKey>П.П.</NamesBeforeKey></Contributor>"
                    u"<ContributorStatement>Иванов И.И., Петров П.П.</ContributorStatement>"_s) + pd()});
    c.push_back({12, QStringLiteral("F205a"), QStringLiteral("2-е изд."), u"<EditionStatement>2-е изд.</EditionStatement>"_s + base(),
                 dd(u"<EditionStatement>2-е изд.</EditionStatement>"_s) + pd()});
    // A series and a book title share the 3.0 title composite and differ in TitleElementLevel: 02
    // for the series here, 01 for the book in row 5.
    c.push_back({13, QStringLiteral("F225a"), QStringLiteral("Классика"),
                 u"<Series><TitleOfSeries>Классика</TitleOfSeries></Series>"_s + base(),
                 dd(u"<Collection><CollectionType>10</CollectionType><TitleDetail><TitleType>01</TitleType>"
                    u"<TitleElement><TitleElementLevel>02</TitleElementLevel><TitleText>Классика</TitleText>"
                    u"</TitleElement></TitleDetail></Collection>"_s) + pd()});
    {
        // The index uses the 3.0 composite even in a 2.1 message, so one expectation serves both.
        // It sets no CollectionType, unlike the series title and the ISSN.
        const QString index = dd(u"<Collection><CollectionIdentifier><CollectionIDType>01</CollectionIDType>"
                                 u"<IDTypeName>SUBSCRIPTION INDEX</IDTypeName><IDValue>12345</IDValue>"
                                 u"</CollectionIdentifier></Collection>"_s) + pd();
        c.push_back({14, QStringLiteral("F110b"), QStringLiteral("12345"), index, index});
    }
    c.push_back({15, QStringLiteral("F011a"), QStringLiteral("1234-5678"),
                 u"<Series><SeriesIdentifier><SeriesIDType>02</SeriesIDType><IDValue>1234-5678</IDValue>"
                 u"</SeriesIdentifier></Series>"_s + base(),
                 dd(u"<Collection><CollectionType>10</CollectionType><CollectionIdentifier><CollectionIDType>02"
                    u"</CollectionIDType><IDValue>1234-5678</IDValue></CollectionIdentifier></Collection>"_s) + pd()});
    {
        const QString per = dd(u"<Collection><Periodicity>ежемесячно</Periodicity></Collection>"_s) + pd();
        c.push_back({16, QStringLiteral("ПР"), QStringLiteral("ежемесячно"), per, per});
    }
    // The stored "&" has to arrive escaped once. In 2.1 this text and the one of row 22 get the
    // same TextTypeCode 01; 3.0 tells them apart as 03 and 22.
    c.push_back({17, QStringLiteral("ANNOTATION"), QStringLiteral("Роман & эпопея"),
                 u"<OtherText><TextTypeCode>01</TextTypeCode><Text>Роман &amp; эпопея</Text></OtherText>"_s + base(),
                 cd(u"<TextContent><TextType>03</TextType><ContentAudience>00</ContentAudience>"
                    u"<Text>Роман &amp; эпопея</Text></TextContent>"_s) + base()});
    // In 3.0 this row already makes PublishingDetail, well before row 55, so the block comes first
    // and DescriptiveDetail after it, as for rows 19 and 20.
    c.push_back({18, QStringLiteral("F210c"), QStringLiteral("Эксмо"),
                 u"<Publisher><PublishingRole>01</PublishingRole><PublisherName>Эксмо</PublisherName></Publisher>"_s + base(),
                 pd(u"<Publisher><PublishingRole>01</PublishingRole><PublisherName>Эксмо</PublisherName></Publisher>"_s) + dd()});
    c.push_back({19, QStringLiteral("F210a"), QStringLiteral("Москва"), u"<CityOfPublication>Москва</CityOfPublication>"_s + base(),
                 pd(u"<CityOfPublication>Москва</CityOfPublication>"_s) + dd()});
    // Blanks around the year are removed, because the year is one of the checked values. Most
    // texts keep theirs.
    c.push_back({20, QStringLiteral("F210d"), QStringLiteral(" 2024 "), u"<PublicationDate>2024</PublicationDate>"_s + base(),
                 pd(publishingDate(QStringLiteral("12"), QStringLiteral("05"), QStringLiteral("2024"))) + dd()});
    c.push_back({21, QStringLiteral("F215a"), QStringLiteral("320"), u"<NumberOfPages>320</NumberOfPages>"_s + base(),
                 dd(u"<Extent><ExtentType>00</ExtentType><ExtentValue>320</ExtentValue><ExtentUnit>03</ExtentUnit></Extent>"_s) + pd()});
    c.push_back({22, QStringLiteral("F109d"), QStringLiteral("Для школ"),
                 u"<OtherText><TextTypeCode>01</TextTypeCode><Text>Для школ</Text></OtherText>"_s + base(),
                 cd(u"<TextContent><TextType>22</TextType><ContentAudience>00</ContentAudience><Text>Для школ</Text></TextContent>"_s) + base()});
    {
        // The value selects a code and is not written itself: "Коробка" gives 09.
        const QString pack = dd(u"<ProductPackaging>09</ProductPackaging>"_s) + pd();
        c.push_back({23, QStringLiteral("b225"), QStringLiteral("Коробка"), pack, pack});
    }
    const QString rights[7] = {QStringLiteral("CopyrightType"),          QStringLiteral("CopyrightYear"),
                               QStringLiteral("CopyrightAgreementType"), QStringLiteral("CopyrightAgreementNum"),
                               QStringLiteral("CopyrightAgreementDate"), QStringLiteral("CorporateName"),
                               QStringLiteral("PersonName")};
    for (int i = 0; i < 7; ++i) {
        const QString e = pd(tag(QStringLiteral("CopyrightStatement"), tag(rights[i], QStringLiteral("v") + QString::number(i)))) + dd();
        c.push_back({24 + i, QStringLiteral("A00") + QString::number(i + 1), QStringLiteral("v") + QString::number(i), e, e});
    }
    {
        const QString dim = dd(u"<Dimensions>20x13</Dimensions>"_s) + pd();
        c.push_back({31, QStringLiteral("F9071"), QStringLiteral("20x13"), dim, dim});
    }
    c.push_back({34, QStringLiteral("F675a"), QStringLiteral("821.161.1"), subject(QStringLiteral("09"), {}, QStringLiteral("821.161.1")) + base(),
                 dd(subject(QStringLiteral("09"), {}, QStringLiteral("821.161.1"))) + pd()});
    c.push_back({35, QStringLiteral("F675d"), QStringLiteral("-31"),
                 subject(QStringLiteral("09"), QStringLiteral("UDC AUXILIARY"), QStringLiteral("-31")) + base(),
                 dd(subject(QStringLiteral("09"), QStringLiteral("UDC AUXILIARY"), QStringLiteral("-31"))) + pd()});
    // The dots are taken out of the code, 1.2.30 becoming 1230. The BBK code of the next row is
    // written as it stands.
    c.push_back({36, QStringLiteral("KTK"), QStringLiteral("1.2.30"), subject(QStringLiteral("24"), QStringLiteral("KTK"), QStringLiteral("1230")) + base(),
                 dd(subject(QStringLiteral("24"), QStringLiteral("KTK"), QStringLiteral("1230"))) + pd()});
    c.push_back({37, QStringLiteral("BBK"), QStringLiteral("84(2Рос)"), subject(QStringLiteral("24"), QStringLiteral("BBK"), QStringLiteral("84(2Рос)")) + base(),
                 dd(subject(QStringLiteral("24"), QStringLiteral("BBK"), QStringLiteral("84(2Рос)"))) + pd()});
    // These values are texts, so "20,5" keeps its comma even in 3.0, where prices and stock are
    // written with a point.
    const struct {
        int row;
        QString id, type, unit;
    } measures[] = {{38, QStringLiteral("F9123"), QStringLiteral("08"), QStringLiteral("gr")},
                    {39, QStringLiteral("F215d"), QStringLiteral("01"), QStringLiteral("sm")},
                    {40, QStringLiteral("F9121"), QStringLiteral("02"), QStringLiteral("sm")},
                    {41, QStringLiteral("F9122"), QStringLiteral("03"), QStringLiteral("sm")}};
    for (const auto& m : measures)
        c.push_back({m.row, m.id, QStringLiteral("20,5"), measure(false, m.type, QStringLiteral("20,5"), m.unit) + base(),
                     dd(measure(true, m.type, QStringLiteral("20,5"), m.unit)) + pd()});
    c.push_back({42, QStringLiteral("F101a"), QStringLiteral("rus"), language(QStringLiteral("01"), QStringLiteral("rus")) + base(),
                 dd(language(QStringLiteral("01"), QStringLiteral("rus"))) + pd()});
    c.push_back({43, QStringLiteral("F101c"), QStringLiteral("eng"), language(QStringLiteral("02"), QStringLiteral("eng")) + base(),
                 dd(language(QStringLiteral("02"), QStringLiteral("eng"))) + pd()});
    // ONIX 2.1 has no element for this value here, so only the two blocks that every product gets
    // are expected.
    c.push_back({44, QStringLiteral("F215e"), QStringLiteral("подарочное"), base(),
                 dd(u"<ProductFormDescription>подарочное</ProductFormDescription>"_s) + pd()});
    c.push_back({45, QStringLiteral("F0109"), QStringLiteral("5000"), u"<InitialPrintRun>5000</InitialPrintRun>"_s + base(),
                 ps(u"<MarketPublishingDetail><InitialPrintRun>5000</InitialPrintRun></MarketPublishingDetail>"_s) + base()});
    {
        // The plus sign is stripped, leaving 16. The qualifier and the precision do not depend on
        // the value.
        const QString range = u"<AudienceRange><AudienceRangeQualifier>18</AudienceRangeQualifier><AudienceRangePrecision>03"
                              u"</AudienceRangePrecision><AudienceRangeValue>16</AudienceRangeValue></AudienceRange>"_s;
        c.push_back({46, QStringLiteral("ВК"), QStringLiteral("16+"), range + base(), dd(range) + pd()});
    }
    // The two dialects give the same value a different meaning, country of publication in 2.1 and
    // of manufacture in 3.0. The name is passed on as free text.
    c.push_back({54, QStringLiteral("b083"), QStringLiteral("Россия"), u"<CountryOfPublication>Россия</CountryOfPublication>"_s + base(),
                 dd(u"<CountryOfManufacture>Россия</CountryOfManufacture>"_s) + pd()});
    {
        // Row 55 makes PublishingDetail whether or not it has a value. With one, the publisher
        // with role 19 goes inside; without one, the block stays empty, which is the pd() in
        // base().
        const QString pub = pd(u"<Publisher><PublishingRole>19</PublishingRole><PublisherName>Варнел</PublisherName></Publisher>"_s) + dd();
        c.push_back({55, QStringLiteral("b035"), QStringLiteral("Варнел"), pub, pub});
    }
    // For the rows after 55, when PublishingDetail already stands. The 2.1 element then lands
    // between the two blocks, and the 3.0 one inside the DescriptiveDetail it brings about, ahead
    // of the Warranty.
    auto afterPd = [&c](int row, const QString& id, const QString& value, const QString& flat21, const QString& inDd30) {
        c.push_back({row, id, value, flat21.isEmpty() ? base() : pd() + flat21 + dd(), pd() + dd(inDd30)});
    };
    afterPd(56, QStringLiteral("b251"), QStringLiteral("стерео"),
            u"<ProductFormFeature><ProductFormFeatureType>05</ProductFormFeatureType><ProductFormFeatureValue>стерео</ProductFormFeatureValue></ProductFormFeature>"_s,
            u"<ProductFormFeature><ProductFormFeatureType>05</ProductFormFeatureType><ProductFormFeatureValue>стерео</ProductFormFeatureValue></ProductFormFeature>"_s);
    afterPd(57, QStringLiteral("b219"), QStringLiteral("90"),
            u"<Extent><ExtentType>09</ExtentType><ExtentValue>90</ExtentValue><ExtentUnit>05</ExtentUnit></Extent>"_s,
            u"<Extent><ExtentType>09</ExtentType><ExtentValue>90</ExtentValue><ExtentUnit>05</ExtentUnit></Extent>"_s);
    afterPd(58, QStringLiteral("ФИ"), QStringLiteral("16:9"), u"<VideoProportion>E225</VideoProportion>"_s,
            u"<ProductFormDetail><AspectRatio>E225</AspectRatio></ProductFormDetail>"_s);
    // Brackets and blanks are removed before the ratio is looked up, so this spelling gives the
    // same code as 16:9.
    afterPd(58, QStringLiteral("ФИ"), QStringLiteral("(16 : 9)"), u"<VideoProportion>E225</VideoProportion>"_s,
            u"<ProductFormDetail><AspectRatio>E225</AspectRatio></ProductFormDetail>"_s);
    // A ratio with no code is written as text, still without its blanks: "2,35 : 1" becomes
    // 2,35:1.
    afterPd(58, QStringLiteral("ФИ"), QStringLiteral("2,35 : 1"), u"<VideoProportion>2,35:1</VideoProportion>"_s,
            u"<ProductFormDetail><AspectRatio>2,35:1</AspectRatio></ProductFormDetail>"_s);
    afterPd(59, QStringLiteral("ЗД"), QStringLiteral("Русский"), u"<SoundTrack>Русский</SoundTrack>"_s,
            u"<ProductFormDetail><SoundTrack>Русский</SoundTrack></ProductFormDetail>"_s);
    {
        const QString sup = pd() + u"<Supplier><SupplierRole>02</SupplierRole><SupplierName>ООО Ромашка</SupplierName></Supplier>"_s + dd();
        c.push_back({60, QStringLiteral("РП"), QStringLiteral("ООО Ромашка"), sup, sup});
    }
    // For values that keep the 3.0 structure in a 2.1 message too, so both dialects expect the
    // same DescriptiveDetail after the PublishingDetail.
    auto inDdBoth = [&c](int row, const QString& id, const QString& value, const QString& frag) {
        c.push_back({row, id, value, pd() + dd(frag), pd() + dd(frag)});
    };
    inDdBoth(61, QStringLiteral("БТ"), QStringLiteral("320 kbps"), u"<ProductFormDetail><BitrateFormat>320 kbps</BitrateFormat></ProductFormDetail>"_s);
    inDdBoth(62, QStringLiteral("M011"), QStringLiteral("2"),
             u"<ProductPart><ProductForm>AC</ProductForm><NumberOfItemsOfThisForm>2</NumberOfItemsOfThisForm></ProductPart>"_s);
    inDdBoth(63, QStringLiteral("КMP3"), QStringLiteral("12"), u"<TrackCount>12</TrackCount>"_s);
    inDdBoth(64, QStringLiteral("b202"), QStringLiteral("War and Peace"),
             u"<TitleDetail><TitleType>03</TitleType><TitleElement><TitleElementLevel>01</TitleElementLevel>"
             u"<TitleText>War and Peace</TitleText></TitleElement></TitleDetail>"_s);
    // In 3.0 the date joins the PublishingDetail that row 55 has made; in 2.1 it is a flat element
    // behind it.
    c.push_back({65, QStringLiteral("F210h"), QStringLiteral("1869"), pd() + u"<YearFirstPublished>1869</YearFirstPublished>"_s + dd(),
                 pd(publishingDate(QStringLiteral("11"), QStringLiteral("05"), QStringLiteral("1869"))) + dd()});
    afterPd(66, QStringLiteral("F9103"), QStringLiteral("есть"), u"<ProductFormDetail>B501</ProductFormDetail>"_s,
            u"<ProductFormDetail><Jacket>B501</Jacket></ProductFormDetail>"_s);
    afterPd(67, QStringLiteral("ФЗ"), QStringLiteral("MP3"), u"<ProductFormDetail>A103</ProductFormDetail>"_s,
            u"<ProductFormDetail><DigitalFormat>A103</DigitalFormat></ProductFormDetail>"_s);
    // Two features are found in one text and their codes are joined, A101 and V201 giving
    // A101V201. In 3.0 the result goes to Other and not to DigitalFormat, which took the plain MP3
    // code above.
    afterPd(67, QStringLiteral("ФЗ"), QStringLiteral("Audio CD (PAL)"), u"<ProductFormDetail>A101V201</ProductFormDetail>"_s,
            u"<ProductFormDetail><Other>A101V201</Other></ProductFormDetail>"_s);
    // No code is found for this text, so it is written itself, with the hyphen dropped.
    afterPd(67, QStringLiteral("ФЗ"), QStringLiteral("Аудио-кассета"), u"<ProductFormDetail>Аудиокассета</ProductFormDetail>"_s,
            u"<ProductFormDetail><Other>Аудиокассета</Other></ProductFormDetail>"_s);
    inDdBoth(68, QStringLiteral("F010с"), QStringLiteral("шрифт Брайля"),
             u"<ProductFormFeature><ProductFormFeatureDescription>шрифт Брайля</ProductFormFeatureDescription></ProductFormFeature>"_s);
    inDdBoth(69, QStringLiteral("F215c"), QStringLiteral("ил."), u"<IllustrationsNote>ил.</IllustrationsNote>"_s);
    inDdBoth(70, QStringLiteral("b063"), QStringLiteral("1:1000000"), u"<MapScale>1:1000000</MapScale>"_s);
    afterPd(71, QStringLiteral("b284"), QStringLiteral("10"), u"<ProductContentType>10</ProductContentType>"_s,
            u"<ProductContentType>10</ProductContentType>"_s);
    // The four rights rows share the value and its places: flat after PublishingDetail in 2.1,
    // inside it in 3.0. What differs is the composite, so that alone is passed in.
    auto rightsCase = [&c](int row, const QString& id, const QString& frag21, const QString& frag30) {
        c.push_back({row, id, QStringLiteral("RU BY"), pd() + frag21 + dd(), pd(frag30) + dd()});
    };
    rightsCase(72, QStringLiteral("M038"),
               u"<SalesRights><SalesRightsType>02</SalesRightsType><RightsTerritoryDescription>RU BY</RightsTerritoryDescription></SalesRights>"_s,
               u"<SalesRights><SalesRightsType>02</SalesRightsType><CountriesIncluded>RU BY</CountriesIncluded></SalesRights>"_s);
    // The exclusion has a composite of its own in 2.1, NotForSale, while 3.0 uses SalesRights
    // again with type 03.
    rightsCase(73, QStringLiteral("M039"), u"<NotForSale><RightsTerritoryDescription>RU BY</RightsTerritoryDescription></NotForSale>"_s,
               u"<SalesRights><SalesRightsType>03</SalesRightsType><CountriesIncluded>RU BY</CountriesIncluded></SalesRights>"_s);
    // Countries and regions can be told apart only in 3.0, by CountriesIncluded and
    // RegionsIncluded. The 2.1 text is the same as for M038.
    rightsCase(74, QStringLiteral("M038R"),
               u"<SalesRights><SalesRightsType>02</SalesRightsType><RightsTerritoryDescription>RU BY</RightsTerritoryDescription></SalesRights>"_s,
               u"<SalesRights><SalesRightsType>02</SalesRightsType><RegionsIncluded>RU BY</RegionsIncluded></SalesRights>"_s);
    rightsCase(75, QStringLiteral("M039R"), u"<NotForSale><RightsTerritoryDescription>RU BY</RightsTerritoryDescription></NotForSale>"_s,
               u"<SalesRights><SalesRightsType>03</SalesRightsType><RegionsIncluded>RU BY</RegionsIncluded></SalesRights>"_s);
    afterPd(76, QStringLiteral("ЯС"), QStringLiteral("rus"), language(QStringLiteral("09"), QStringLiteral("rus")),
            language(QStringLiteral("09"), QStringLiteral("rus")));
    afterPd(77, QStringLiteral("M037"), QStringLiteral("eng"), language(QStringLiteral("08"), QStringLiteral("eng")),
            language(QStringLiteral("08"), QStringLiteral("eng")));
    c.push_back({78, QStringLiteral("R004"), QStringLiteral("Азбука"), pd() + u"<Imprint><ImprintName>Азбука</ImprintName></Imprint>"_s + dd(),
                 pd(u"<Imprint><BrandName>Азбука</BrandName></Imprint>"_s) + dd()});
    {
        // Written out by hand because dd() always adds an empty Warranty. Here the value fills
        // that element, and no second one may appear.
        const QString w = pd() + u"<DescriptiveDetail><Warranty>12 мес.</Warranty></DescriptiveDetail>"_s;
        c.push_back({79, QStringLiteral("R006"), QStringLiteral("12 мес."), w, w});
    }
    // The groups of 3.0 alone: in DD after the Warranty, or in PD.
    const struct {
        int row;
        QString id, frag;
        // True for rows 128, 155 and 156, whose elements go into the PublishingDetail that already
        // stands. The others follow the Warranty, because row 79 has made DescriptiveDetail before
        // their turn comes.
        bool inPd;
    } only30[] = {
        {80, QStringLiteral("R014"), u"<Model>X</Model>"_s, false},
        {81, QStringLiteral("Ц"), u"<Color>X</Color>"_s, false},
        {82, QStringLiteral("R011"), u"<OperatingSystem>X</OperatingSystem>"_s, false},
        {83, QStringLiteral("R084"), u"<ProcessorDescriptive>X</ProcessorDescriptive>"_s, false},
        {84, QStringLiteral("R040"), u"<Storage><Ram>X</Ram></Storage>"_s, false},
        {85, QStringLiteral("R041"), u"<Storage><InternalStorage>X</InternalStorage></Storage>"_s, false},
        {86, QStringLiteral("R042"), u"<Storage><MemoryCard>X</MemoryCard></Storage>"_s, false},
        {87, QStringLiteral("R035"), u"<Storage><MemoryCardCapacity>X</MemoryCardCapacity></Storage>"_s, false},
        {88, QStringLiteral("R013"), u"<Screen><Resolution>X</Resolution></Screen>"_s, false},
        {89, QStringLiteral("R012"), u"<Screen><Size>X</Size></Screen>"_s, false},
        {90, QStringLiteral("R015"), u"<Screen><SсreenType>X</SсreenType></Screen>"_s, false},
        {91, QStringLiteral("R044"), u"<Screen><Type>X</Type></Screen>"_s, false},
        {92, QStringLiteral("R022"), u"<StorageCapacity>X</StorageCapacity>"_s, false},
        {93, QStringLiteral("R052"), u"<ReadSpeed>X</ReadSpeed>"_s, false},
        {94, QStringLiteral("R053"), u"<WriteSpeed>X</WriteSpeed>"_s, false},
        {95, QStringLiteral("R016"), u"<FormatSupported>X</FormatSupported>"_s, false},
        {96, QStringLiteral("R033"), u"<WiFi>X</WiFi>"_s, false},
        {97, QStringLiteral("R046"), u"<Network>X</Network>"_s, false},
        {98, QStringLiteral("R047"), u"<Bluetooth>X</Bluetooth>"_s, false},
        {99, QStringLiteral("R048"), u"<NavigationSystem>X</NavigationSystem>"_s, false},
        {100, QStringLiteral("R049"), u"<Camera><RearCamera>X</RearCamera></Camera>"_s, false},
        {101, QStringLiteral("R050"), u"<Camera><FrontCamera>X</FrontCamera></Camera>"_s, false},
        {102, QStringLiteral("R036"), u"<BatteryVolume>X</BatteryVolume>"_s, false},
        {103, QStringLiteral("R037"), u"<BatteryLife>X</BatteryLife>"_s, false},
        {104, QStringLiteral("R002"), u"<СaseMaterial>X</СaseMaterial>"_s, false},
        {105, QStringLiteral("R023"), u"<Suitableforusewith>X</Suitableforusewith>"_s, false},
        {106, QStringLiteral("R024"), u"<PartNumber>X</PartNumber>"_s, false},
        {107, QStringLiteral("P001"), u"<ProductPart><NumberOfItemsOfThisForm>X</NumberOfItemsOfThisForm></ProductPart>"_s, false},
        {108, QStringLiteral("P002"), u"<StampType>X</StampType>"_s, false},
        {109, QStringLiteral("311f"), subject(QStringLiteral("24"), QStringLiteral("STANDART"), QStringLiteral("X")), false},
        {110, QStringLiteral("311g"), subject(QStringLiteral("24"), QStringLiteral("MICHEL"), QStringLiteral("X")), false},
        {111, QStringLiteral("311h"), subject(QStringLiteral("24"), QStringLiteral("CFA"), QStringLiteral("X")), false},
        {112, QStringLiteral("311m"), subject(QStringLiteral("24"), QStringLiteral("ITC_MARKA"), QStringLiteral("X")), false},
        {113, QStringLiteral("311j"), subject(QStringLiteral("24"), QStringLiteral("SCOTT"), QStringLiteral("X")), false},
        {114, QStringLiteral("311k"), subject(QStringLiteral("24"), QStringLiteral("YVERT"), QStringLiteral("X")), false},
        {115, QStringLiteral("311i"), subject(QStringLiteral("24"), QStringLiteral("STANLEY_GIBBONS"), QStringLiteral("X")), false},
        {116, QStringLiteral("F9153"), u"<PrintMethod>X</PrintMethod>"_s, false},
        {117, QStringLiteral("P004"), measure(true, QStringLiteral("01"), QStringLiteral("X"), QStringLiteral("mm")), false},
        {118, QStringLiteral("P005"), measure(true, QStringLiteral("02"), QStringLiteral("X"), QStringLiteral("mm")), false},
        {119, QStringLiteral("P003"), u"<Perforation>X</Perforation>"_s, false},
        {120, QStringLiteral("A008"), u"<Watermark>X</Watermark>"_s, false},
        {121, QStringLiteral("A009"), u"<Paper>X</Paper>"_s, false},
        {122, QStringLiteral("A010"), u"<Raster>X</Raster>"_s, false},
        {123, QStringLiteral("A011"), u"<Illustration>X</Illustration>"_s, false},
        {125, QStringLiteral("A014"), u"<CityOfUse>X</CityOfUse>"_s, false},
        {126, QStringLiteral("P006"), u"<Theme>X</Theme>"_s, false},
        {127, QStringLiteral("A012"), u"<KeyWords>X</KeyWords>"_s, false},
        {128, QStringLiteral("210i"), publishingDate(QStringLiteral("01"), QStringLiteral("12"), QStringLiteral("X")), true},
        {129, QStringLiteral("010d"), u"<Denomination>X</Denomination>"_s, false},
        {130, QStringLiteral("F700i"), contributor(QStringLiteral("A07"), QStringLiteral("X"), 0), false},
        {132, QStringLiteral("F700j"), contributor(QStringLiteral("М01"), QStringLiteral("X"), 0), false},
        {134, QStringLiteral("F3303"), u"<Ruler>X</Ruler>"_s, false},
        {135, QStringLiteral("N9114"), measure(true, QStringLiteral("12"), QStringLiteral("X"), QStringLiteral("mm")), false},
        {136, QStringLiteral("R081"), measure(true, QStringLiteral("01"), QStringLiteral("X"), QStringLiteral("mm")), false},
        {137, QStringLiteral("R082"), measure(true, QStringLiteral("02"), QStringLiteral("X"), QStringLiteral("mm")), false},
        {138, QStringLiteral("R083"), measure(true, QStringLiteral("03"), QStringLiteral("X"), QStringLiteral("mm")), false},
        {139, QStringLiteral("9157"), measure(true, QStringLiteral("08"), QStringLiteral("X"), QStringLiteral("gr")), false},
        {140, QStringLiteral("R079"), u"<Preserved>X</Preserved>"_s, false},
        {141, QStringLiteral("N001"), u"<CoinQuality>X</CoinQuality>"_s, false},
        {142, QStringLiteral("N3119"), subject(QStringLiteral("24"), QStringLiteral("CENTROBANK"), QStringLiteral("X")), false},
        {143, QStringLiteral("F3118"), subject(QStringLiteral("24"), QStringLiteral("BITKIN"), QStringLiteral("X")), false},
        {144, QStringLiteral("F3117"), subject(QStringLiteral("24"), QStringLiteral("UZDENNIKOV"), QStringLiteral("X")), false},
        {145, QStringLiteral("F3116"), subject(QStringLiteral("24"), QStringLiteral("KRAUZE"), QStringLiteral("X")), false},
        {146, QStringLiteral("F311e"), subject(QStringLiteral("24"), QStringLiteral("CONROS"), QStringLiteral("X")), false},
        {147, QStringLiteral("utk"), subject(QStringLiteral("24"), QStringLiteral("UTK"), QStringLiteral("X")), false},
        {148, QStringLiteral("F3301"), u"<Obverse>X</Obverse>"_s, false},
        {149, QStringLiteral("F3302"), u"<Reverse>X</Reverse>"_s, false},
        {150, QStringLiteral("R005"), u"<Certificate>X</Certificate>"_s, false},
        {151, QStringLiteral("F9155"), u"<Metal>X</Metal>"_s, false},
        {152, QStringLiteral("F9156"), u"<Mint>X</Mint>"_s, false},
        {153, QStringLiteral("F9158"), u"<Edge>X</Edge>"_s, false},
        {154, QStringLiteral("N002"), u"<CoinGrading>X</CoinGrading>"_s, false},
        {155, QStringLiteral("M035"), u"<Developer>X</Developer>"_s, true},
        {156, QStringLiteral("135b"), u"<DownloadSize>X</DownloadSize>"_s, true},
    };
    // In 2.1 each of these values must leave no trace, so the expectation there is just the two
    // blocks of an empty product.
    for (const auto& o : only30)
        c.push_back({o.row, o.id, QStringLiteral("X"), base(), o.inPd ? pd(o.frag) + dd() : pd() + ddw(o.frag)});
    // A lower-case v works as a tick and gives an empty Used element. The comparison is
    // case-sensitive: the capital letter in the next case writes nothing.
    c.push_back({124, QStringLiteral("A013"), QStringLiteral("v"), base(), pd() + ddw(u"<Used></Used>"_s)});
    c.push_back({124, QStringLiteral("A013"), QStringLiteral("V"), base(), base()});
    // The supply comes after both blocks. In 3.0 it is wrapped in ProductSupply, and its
    // SupplyDetail begins with a Supplier holding only a role, although the product names no
    // supplier.
    c.push_back({157, QStringLiteral("AVAILABILITY_STATUS"), QStringLiteral("IP"),
                 base() + u"<SupplyDetail><ProductAvailability>IP</ProductAvailability></SupplyDetail>"_s,
                 base() + ps(u"<SupplyDetail><Supplier><SupplierRole>00</SupplierRole></Supplier>"
                             u"<ProductAvailability>IP</ProductAvailability></SupplyDetail>"_s)});
    return c;
}

TEST_F(OnixWriters, EveryMappedRowInBothDialects)
{
    for (const RowCase& rc : rowCases()) {
        // Names the case in the failure output, as the loop would otherwise hide which row broke.
        // The id and the value go into one arg() call, so a percent sign in the value is not taken
        // for a place marker.
        SCOPED_TRACE(QStringLiteral("row %1, %2 = \"%3\"").arg(rc.row).arg(rc.id, rc.value).toStdString());
        EXPECT_EQ(writeOne(rc.id, rc.value, 0).toStdString(), rc.v21.toStdString()) << "ONIX 2.1";
        EXPECT_EQ(writeOne(rc.id, rc.value, 1).toStdString(), rc.v30.toStdString()) << "ONIX 3.0";
    }
}

TEST_F(OnixWriters, EmptyValuesWriteNothingButTheAlwaysPresentComposites)
{
    // These values are not empty as stored but become so on the way: blanks are trimmed from the
    // name, the plus from the age, the dots from the code. The test is made on the result, or
    // empty composites would be written. The article is set so that no message is expected either.
    ProductValues p;
    p.setColumn(QStringLiteral("RecordReference"), QStringLiteral("A1"));
    p.setAttr(QStringLiteral("F700a"), QStringLiteral("   ")); // blank names make no contributor
    p.setAttr(QStringLiteral("ВК"), QStringLiteral("+"));
    p.setAttr(QStringLiteral("F215e"), QStringLiteral("+"));
    p.setAttr(QStringLiteral("KTK"), QStringLiteral("..."));
    for (int dialect : {0, 1}) {
        SCOPED_TRACE(dialect);
        EXPECT_EQ(write(p, dialect), u"<RecordReference>A1</RecordReference>"_s + base());
        EXPECT_TRUE(m_errors.isEmpty());
    }
}

TEST_F(OnixWriters, ValuesAreWrittenUntrimmedExceptTheCheckedOnes)
{
    // The article keeps its blanks too, although a missing one is reported. The trimmed values are
    // those seen above: barcode, ISBN and year.
    ProductValues p;
    p.setColumn(QStringLiteral("RecordReference"), QStringLiteral(" A1 "));
    p.setAttr(QStringLiteral("F205a"), QStringLiteral(" 2-е "));
    EXPECT_EQ(write(p, 0), u"<RecordReference> A1 </RecordReference><EditionStatement> 2-е </EditionStatement>"_s + base());
}

struct CheckCase {
    QString id;
    QString value;
    QString message;
    // Whether the value still reaches the message after its problem was reported. A wrong check
    // digit or an unreadable year does not stop it; an ISBN of the wrong length does, as no
    // identifier type fits it.
    bool written;
};

TEST_F(OnixWriters, ChecksReportTheirMessageAndStillWrite)
{
    // In the barcode case the first twelve digits give a weighted sum of 117, so the check digit
    // has to be 3 and not 0. The ISBN gives 129 and needs 1. The short ISBN has 12 characters,
    // neither 10 nor 13. The year 2200 is a number, yet it is refused like 19xx.
    const CheckCase cases[] = {
        {QStringLiteral("RecordReference"), QString(), QStringLiteral("Не указан артикул товара"), false},
        {QStringLiteral("BARCODE"), QStringLiteral("4601234567890"),
         QStringLiteral("EAN-13 имеет неправильную контрольную цифру (должно быть 3)"), true},
        {QStringLiteral("BARCODE"), QStringLiteral("46012345"), QStringLiteral("EAN-13 содержит не 13 символов"), true},
        {QStringLiteral("F010a"), QStringLiteral("978-5-17-090632-9"),
         QStringLiteral("ISBN-13 имеет неправильную контрольную цифру (должно быть 1)"), true},
        {QStringLiteral("F010a"), QStringLiteral("978-5-17-09063-1"),
         QStringLiteral("ISBN содержит не 10 и не 13 значащих символов"), false},
        {QStringLiteral("F210d"), QStringLiteral("19xx"), QStringLiteral("Не удается распознать год издания"), true},
        {QStringLiteral("F210d"), QStringLiteral("2200"), QStringLiteral("Не удается распознать год издания"), true},
    };
    for (const CheckCase& cc : cases) {
        SCOPED_TRACE(cc.id.toStdString() + " = " + cc.value.toStdString());
        for (int dialect : {0, 1}) {
            // The article is filled in for all other cases, since its absence would add a second
            // message and the list is compared as a whole.
            ProductValues p;
            if (cc.id != u"RecordReference")
                p.setColumn(QStringLiteral("RecordReference"), QStringLiteral("A1"));
            set(p, cc.id, cc.value);
            const QString out = write(p, dialect);
            EXPECT_EQ(m_errors, QStringList{cc.message});
            const QString written = cc.value.trimmed();
            // The general search cannot be used for an empty value: it would look for "><", which
            // stands between any two neighbouring tags. The absence of the element name is checked
            // instead.
            if (cc.id == u"RecordReference")
                EXPECT_FALSE(out.contains(u"RecordReference"));
            else
                EXPECT_EQ(out.contains(u'>' + written + u'<'), cc.written) << out.toStdString();
        }
    }
}

TEST_F(OnixWriters, ValidValuesReportNothingAndLeaveNoError)
{
    // The good counterparts of the cases above. The ISBN with ten characters and a final X is
    // included to show that it passes without a message.
    ProductValues p;
    p.setColumn(QStringLiteral("RecordReference"), QStringLiteral("A1"));
    p.setColumn(QStringLiteral("BARCODE"), QStringLiteral("4601234567893"));
    p.setColumn(QStringLiteral("F010a"), QStringLiteral("5-17-090632-X"));
    p.setAttr(QStringLiteral("F210d"), QStringLiteral("2024"));
    for (int dialect : {0, 1}) {
        write(p, dialect);
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'|').toStdString();
    }
}

TEST_F(OnixWriters, WithoutAProblemSinkTheCheckedElementIsWrittenAllTheSame)
{
    ProductValues p;
    p.setColumn(QStringLiteral("RecordReference"), QStringLiteral("A1"));
    p.setColumn(QStringLiteral("BARCODE"), QStringLiteral("12"));
    TXMLDocument doc;
    // A default WriteContext has nowhere to report to. The barcode "12" would cause a message for
    // its length, so the writer has to notice that there is no callback and still write the
    // element.
    const XmlNode product = WriteProduct(doc, doc.NewDocument(QStringLiteral("R"), QString()), p, WriteContext{});
    EXPECT_TRUE(canonical(product).contains(u">12<"_s)) << canonical(product).toStdString();
}

TEST_F(OnixWriters, AuthorListWritesTheFurtherAuthors)
{
    // The first author never appears, because F700a supplies that one. A closing "и др" is cut
    // with or without its point and in capitals too. An entry of blanks between commas is passed
    // over. Initials may stand on both sides of the surname, so "Н. Кузнецов Н" becomes Кузнецов
    // with "Н.Н.".
    const struct {
        QString statement;
        QStringList contributors; // key|before of the extra A01 contributors
    } cases[] = {
        {QStringLiteral("Иванов И. И., Петров П.П. и др."), {QStringLiteral("Петров|П.П.")}},
        {QStringLiteral("Иванов И.И. и др"), {}},
        {QStringLiteral("Иванов И.И."), {}},
        {QStringLiteral("Иванов, Петров, Сидоров С."), {QStringLiteral("Петров|"), QStringLiteral("Сидоров|С.")}},
        {QStringLiteral("Иванов,  , Н. Кузнецов Н"), {QStringLiteral("Кузнецов|Н.Н.")}},
        {QStringLiteral("Иванов И.И., Петров П.П. И ДР."), {QStringLiteral("Петров|П.П.")}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.statement.toStdString());
        QStringList got;
        // The parser's result may hold pairs that are blank in both parts. They are dropped here
        // as the writer drops them, which the count of contributors below confirms.
        for (const auto& a : ParseAuthorList(cs.statement))
            if (!a.first.trimmed().isEmpty() || !a.second.trimmed().isEmpty())
                got << a.first + u'|' + a.second;
        EXPECT_EQ(got, cs.contributors);
        ProductValues p;
        p.setAttr(QStringLiteral("F200f"), cs.statement);
        const QString out = write(p, 0);
        EXPECT_EQ(out.count(u"<Contributor>"), cs.contributors.size());
        // The statement is written in full, including the first author and the "и др." that the
        // parser removes.
        EXPECT_TRUE(out.contains(tag(QStringLiteral("ContributorStatement"), cs.statement)));
    }
}

// The numbers run through the rows in table order, whichever row makes the contributor: 1 for the
// main author, 2 for C01, 3 for the further author found in the statement, 4 for D01. Иванов heads
// the statement too and is not counted twice.
TEST_F(OnixWriters, ContributorsAreNumberedInThirdDialect)
{
    ProductValues p;
    p.setAttr(QStringLiteral("F700a"), QStringLiteral("Иванов"));
    p.setAttr(QStringLiteral("F700b"), QStringLiteral("Иван"));
    p.setAttr(QStringLiteral("b035C01"), QStringLiteral("Сидоров"));
    p.setAttr(QStringLiteral("F200f"), QStringLiteral("Иванов И., Петров П."));
    p.setAttr(QStringLiteral("b035П"), QStringLiteral("Смирнов"));
    const QString out = write(p, 1);
    EXPECT_EQ(out, dd(u"<Contributor><SequenceNumber>1</SequenceNumber><ContributorRole>A01</ContributorRole>"
                      u"<KeyNames>Иванов</KeyNames><NamesBeforeKey>Иван</NamesBeforeKey></Contributor>"_s +
                      contributor(QStringLiteral("C01"), QStringLiteral("Сидоров"), 2) +
                      u"<Contributor><SequenceNumber>3</SequenceNumber><ContributorRole>A01</ContributorRole>"
                      u"<KeyNames>Петров</KeyNames><NamesBeforeKey>П.</NamesBeforeKey></Contributor>"
                      u"<ContributorStatement>Иванов И., Петров П.</ContributorStatement>"_s +
                      contributor(QStringLiteral("D01"), QStringLiteral("Смирнов"), 4)) +
                       pd());
}

TEST_F(OnixWriters, NamesBeforeKeyJoinTheFirstContributorOfTheirRole)
{
    // These two values only complete a contributor that another row has made. With none of the
    // fitting role they are dropped, and no contributor without a surname appears.
    ProductValues p;
    p.setAttr(QStringLiteral("F700k"), QStringLiteral("Пётр"));
    p.setAttr(QStringLiteral("F700l"), QStringLiteral("Анна"));
    EXPECT_EQ(write(p, 1), base()) << "no A07 or М01 contributor: nothing";

    // Now there are two A07 contributors: Репин from row 9, numbered and ahead of the Warranty,
    // and Серов from row 130 behind it. "Пётр" goes to Репин because he is first in the document,
    // though F700k looks like the partner of F700i. Only Левитан has the other role, so "Анна"
    // goes to him.
    p.setAttr(QStringLiteral("b035A07"), QStringLiteral("Репин"));
    p.setAttr(QStringLiteral("F700i"), QStringLiteral("Серов"));
    p.setAttr(QStringLiteral("F700j"), QStringLiteral("Левитан"));
    EXPECT_EQ(write(p, 1), u"<DescriptiveDetail><Contributor><SequenceNumber>1</SequenceNumber><ContributorRole>A07"
                           u"</ContributorRole><KeyNames>Репин</KeyNames><NamesBeforeKey>Пётр</NamesBeforeKey></Contributor>"
                           u"<Warranty></Warranty>"
                           u"<Contributor><ContributorRole>A07</ContributorRole><KeyNames>Серов</KeyNames></Contributor>"
                           u"<Contributor><ContributorRole>М01</ContributorRole><KeyNames>Левитан</KeyNames>"
                           u"<NamesBeforeKey>Анна</NamesBeforeKey></Contributor></DescriptiveDetail>"_s +
                               pd());
}

TEST_F(OnixWriters, CollectionsAreSharedBySeriesIndexAndPeriodicity)
{
    ProductValues p;
    p.setAttr(QStringLiteral("F225a"), QStringLiteral("Классика"));
    p.setAttr(QStringLiteral("F110b"), QStringLiteral("12345"));
    p.setAttr(QStringLiteral("F011a"), QStringLiteral("1234-5678"));
    p.setAttr(QStringLiteral("ПР"), QStringLiteral("ежегодно"));
    // In 2.1 the title and the ISSN each make a Series of their own. Between them stands
    // DescriptiveDetail, because the subscription index of row 14 makes it before the ISSN of row
    // 15 is written. The periodicity then joins the index in the Collection.
    EXPECT_EQ(write(p, 0), u"<Series><TitleOfSeries>Классика</TitleOfSeries></Series>"
                           u"<DescriptiveDetail><Collection><CollectionIdentifier><CollectionIDType>01</CollectionIDType>"
                           u"<IDTypeName>SUBSCRIPTION INDEX</IDTypeName><IDValue>12345</IDValue></CollectionIdentifier>"
                           u"<Periodicity>ежегодно</Periodicity></Collection><Warranty></Warranty></DescriptiveDetail>"
                           u"<Series><SeriesIdentifier><SeriesIDType>02</SeriesIDType><IDValue>1234-5678</IDValue>"
                           u"</SeriesIdentifier></Series>"_s +
                               pd());
    // In 3.0 all four values share one Collection: the series title makes it, the index finds it
    // without an identifier and joins, and the ISSN adds a second identifier to it.
    EXPECT_EQ(write(p, 1), dd(u"<Collection><CollectionType>10</CollectionType><TitleDetail><TitleType>01</TitleType>"
                              u"<TitleElement><TitleElementLevel>02</TitleElementLevel><TitleText>Классика</TitleText>"
                              u"</TitleElement></TitleDetail><CollectionIdentifier><CollectionIDType>01</CollectionIDType>"
                              u"<IDTypeName>SUBSCRIPTION INDEX</IDTypeName><IDValue>12345</IDValue></CollectionIdentifier>"
                              u"<CollectionIdentifier><CollectionIDType>02</CollectionIDType><IDValue>1234-5678</IDValue>"
                              u"</CollectionIdentifier><Periodicity>ежегодно</Periodicity></Collection>"_s) +
                               pd());
}

TEST_F(OnixWriters, SubscriptionIndexAfterAnIdentifiedCollectionStartsANewOne)
{
    // A collection that already has an identifier is not reused by the index.
    TXMLDocument doc;
    // The Product is made by hand and filled row by row, because WriteProduct would write row 14
    // before row 15. For the same reason the result has neither a PublishingDetail nor a Warranty:
    // rows 55 and 79 are not run.
    XmlNode product = doc.AddElement(doc.NewDocument(QStringLiteral("R"), QString()), QStringLiteral("Product"), QString());
    WriteMappedValue(doc, product, 15, QStringLiteral("1234-5678"), context(1));
    WriteMappedValue(doc, product, 14, QStringLiteral("777"), context(1));
    EXPECT_EQ(canonical(product),
              u"<DescriptiveDetail><Collection><CollectionType>10</CollectionType><CollectionIdentifier>"
              u"<CollectionIDType>02</CollectionIDType><IDValue>1234-5678</IDValue></CollectionIdentifier></Collection>"
              u"<Collection><CollectionIdentifier><CollectionIDType>01</CollectionIDType><IDTypeName>SUBSCRIPTION INDEX"
              u"</IDTypeName><IDValue>777</IDValue></CollectionIdentifier></Collection></DescriptiveDetail>"_s);
}

TEST_F(OnixWriters, FormDetailsShareOneCompositeInThirdDialect)
{
    // The rows for these ids lie apart (58, 59, 61, 66, 67), so a later one has to find the
    // composite of an earlier one again and must not open another. The value "да" counts as a
    // jacket just as "есть" does in the row cases.
    ProductValues p;
    p.setAttr(QStringLiteral("ФИ"), QStringLiteral("4:3"));
    p.setAttr(QStringLiteral("ЗД"), QStringLiteral("Dolby"));
    p.setAttr(QStringLiteral("БТ"), QStringLiteral("VBR"));
    p.setAttr(QStringLiteral("F9103"), QStringLiteral("да"));
    p.setAttr(QStringLiteral("ФЗ"), QStringLiteral("MP3")); // left out: the jacket takes the form detail
    EXPECT_EQ(write(p, 1), pd() + dd(u"<ProductFormDetail><AspectRatio>E222</AspectRatio><SoundTrack>Dolby</SoundTrack>"
                                     u"<BitrateFormat>VBR</BitrateFormat><Jacket>B501</Jacket></ProductFormDetail>"_s));
    // 2.1: the bit rate makes DescriptiveDetail before the flat jacket detail.
    EXPECT_EQ(write(p, 0), pd() + u"<VideoProportion>E222</VideoProportion><SoundTrack>Dolby</SoundTrack>"_s +
                               dd(u"<ProductFormDetail><BitrateFormat>VBR</BitrateFormat></ProductFormDetail>"_s) +
                               u"<ProductFormDetail>B501</ProductFormDetail>"_s);
}

TEST_F(OnixWriters, DeviceGroupsCollectTheirValues)
{
    // R040 and R041 fill one Storage, and the three screen values one Screen, in table order. In
    // 2.1 the groups do not exist, so nothing but base() may come out.
    ProductValues p;
    p.setAttr(QStringLiteral("R040"), QStringLiteral("4 ГБ"));
    p.setAttr(QStringLiteral("R041"), QStringLiteral("64 ГБ"));
    p.setAttr(QStringLiteral("R013"), QStringLiteral("1920x1080"));
    p.setAttr(QStringLiteral("R015"), QStringLiteral("IPS"));
    p.setAttr(QStringLiteral("R044"), QStringLiteral("сенсорный"));
    EXPECT_EQ(write(p, 1), pd() + ddw(u"<Storage><Ram>4 ГБ</Ram><InternalStorage>64 ГБ</InternalStorage></Storage>"
                                      u"<Screen><Resolution>1920x1080</Resolution><SсreenType>IPS</SсreenType>"
                                      u"<Type>сенсорный</Type></Screen>"_s));
    EXPECT_EQ(write(p, 0), base());
}

TEST_F(OnixWriters, ProductFormFollowsTheDescriptionType)
{
    // The description type decides which source wins. Type 1 reads the binding text and gets BB in
    // spite of M036 and the default BA. Type 33 takes the code in M036. Type 5 ignores both and
    // keeps the default. Type 31 has neither value and falls back to BA. The content type 10
    // appears in 3.0 for types 1 and 31 but not for 33 and 5.
    const struct {
        int type;
        QString f010b, m036, v21, v30;
    } cases[] = {
        {1, QStringLiteral("в пер."), QStringLiteral("DA"), u"<ProductForm>BB</ProductForm>"_s,
         u"<ProductContentType>10</ProductContentType><ProductForm>BB</ProductForm>"_s},
        {31, QString(), QString(), u"<ProductForm>BA</ProductForm>"_s,
         u"<ProductContentType>10</ProductContentType><ProductForm>BA</ProductForm>"_s},
        {33, QStringLiteral("в обл."), QStringLiteral("AC"), u"<ProductForm>AC</ProductForm>"_s,
         u"<ProductForm>AC</ProductForm>"_s},
        {5, QStringLiteral("в обл."), QStringLiteral("AC"), u"<ProductForm>BA</ProductForm>"_s,
         u"<ProductForm>BA</ProductForm>"_s},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.type);
        ProductValues p;
        p.setDescriptionTypeNo(cs.type);
        p.setDefaultProductForm(QStringLiteral("BA"));
        p.setAttr(QStringLiteral("F010b"), cs.f010b);
        p.setAttr(QStringLiteral("M036"), cs.m036);
        EXPECT_EQ(write(p, 0), cs.v21 + base());
        EXPECT_EQ(write(p, 1), dd(cs.v30) + pd());
    }
    // Without a binding text and a default there is no form to write, but the content type depends
    // on the description type alone and still appears in 3.0.
    ProductValues book;
    book.setDescriptionTypeNo(8);
    EXPECT_EQ(write(book, 0), base()) << "no form: nothing in 2.1";
    EXPECT_EQ(write(book, 1), dd(u"<ProductContentType>10</ProductContentType>"_s) + pd());
}

TEST_F(OnixWriters, AgeMark)
{
    // The plus is removed only when it is the last character and the only one of its kind; "1+6+"
    // and "+16" stay as they are. A lone plus leaves nothing, which is why ВК = "+" writes no
    // AudienceRange.
    EXPECT_EQ(StripAgeMark(QStringLiteral("16+")), u"16"_s);
    EXPECT_EQ(StripAgeMark(QStringLiteral("+16")), u"+16"_s);
    EXPECT_EQ(StripAgeMark(QStringLiteral("1+6+")), u"1+6+"_s);
    EXPECT_EQ(StripAgeMark(QStringLiteral("+")), QString());
}

TEST_F(OnixWriters, RepeatedLanguagesInSequenceOrder)
{
    // One list is set as a whole and the other built up value by value, and both keep their order.
    // The ids follow the table, row 76 before row 77, so all values of ЯС come before those of
    // M037.
    ProductValues p;
    p.setAttrList(QStringLiteral("ЯС"), {QStringLiteral("rus"), QStringLiteral("eng")});
    p.addAttr(QStringLiteral("M037"), QStringLiteral("fre"));
    p.addAttr(QStringLiteral("M037"), QStringLiteral("ger"));
    const QString langs = language(QStringLiteral("09"), QStringLiteral("rus")) + language(QStringLiteral("09"), QStringLiteral("eng")) +
                          language(QStringLiteral("08"), QStringLiteral("fre")) + language(QStringLiteral("08"), QStringLiteral("ger"));
    EXPECT_EQ(write(p, 0), pd() + langs + dd());
    EXPECT_EQ(write(p, 1), pd() + dd(langs));
}

TEST_F(OnixWriters, PricesInSecondDialect)
{
    // The second amount is the cost less the discount, 100.5 * 0.7 = 70.35, written with the comma
    // of the test locale. The price of 120 does not appear in this dialect.
    ProductValues p;
    p.setCost(100.5);
    p.setTax(10);
    p.setPrice(120);
    p.setEffectiveDiscount(30);
    EXPECT_EQ(write(p, 0), base() + u"<SupplyDetail><Price><PriceTypeCode>01</PriceTypeCode><PriceAmount>100,5</PriceAmount>"
                                    u"<TaxRatePercent1>10</TaxRatePercent1></Price><Price><PriceTypeCode>05</PriceTypeCode>"
                                    u"<PriceAmount>70,35</PriceAmount><DiscountPercent>30</DiscountPercent></Price></SupplyDetail>"_s);

    // A discount without a cost still makes the price of type 05, with the percentage but no
    // amount to apply it to.
    ProductValues onlyDiscount;
    onlyDiscount.setEffectiveDiscount(12.5);
    EXPECT_EQ(write(onlyDiscount, 0), base() + u"<SupplyDetail><Price><PriceTypeCode>05</PriceTypeCode>"
                                               u"<DiscountPercent>12,5</DiscountPercent></Price></SupplyDetail>"_s);
    EXPECT_EQ(write(ProductValues(), 0), base()) << "nothing priced: no SupplyDetail";
}

TEST_F(OnixWriters, PricesInThirdDialect)
{
    // The cost is written once by itself and again as the first half of a pair that a discount or
    // a price brings, so 100.5 stands twice under type 01. The other half, type 05, holds 100.5 *
    // 0.7 = 70.35. The amounts have a point here even though the locale is set to a comma.
    ProductValues p;
    p.setCost(100.5);
    p.setTax(10);
    p.setEffectiveDiscount(30);
    const QString tax10 = u"<Tax><TaxType>01</TaxType><TaxRatePercent>10</TaxRatePercent></Tax>"_s;
    EXPECT_EQ(write(p, 1), base() + ps(u"<SupplyDetail><Supplier><SupplierRole>00</SupplierRole></Supplier>"
                                       u"<Price><PriceType>01</PriceType><PriceAmount>100.5</PriceAmount>"_s +
                                       tax10 + u"</Price><Price><PriceType>01</PriceType><PriceAmount>100.5</PriceAmount>"_s + tax10 +
                                       u"</Price><Price><PriceType>05</PriceType><PriceAmount>70.35</PriceAmount><Discount>"
                                       u"<DiscountPercent>30</DiscountPercent></Discount></Price></SupplyDetail>"_s));

    // A price alone brings the second pair, with zero amounts and a zero tax.
    ProductValues priceOnly;
    priceOnly.setPrice(50);
    // The 50 itself is not written: the amounts come from the cost, which is unset. With no
    // discount either, the price of type 05 has no Discount composite.
    EXPECT_EQ(write(priceOnly, 1),
              base() + ps(u"<SupplyDetail><Supplier><SupplierRole>00</SupplierRole></Supplier><Price><PriceType>01</PriceType>"
                          u"<PriceAmount>0</PriceAmount><Tax><TaxType>01</TaxType><TaxRatePercent>0</TaxRatePercent></Tax></Price>"
                          u"<Price><PriceType>05</PriceType><PriceAmount>0</PriceAmount></Price></SupplyDetail>"_s));
    EXPECT_EQ(write(ProductValues(), 1), base());
}

TEST_F(OnixWriters, DiscountedAmountRoundsHalvesToEven)
{
    // The first two results lie exactly between two cents, and 0.125 and 0.375 have exact binary
    // values, so they are true halves: they go to the even neighbours 0.12 and 0.38. The other two
    // need no rounding, 200 * 0.875 being 175.
    EXPECT_DOUBLE_EQ(DiscountedAmount(0.25, 50), 0.12);
    EXPECT_DOUBLE_EQ(DiscountedAmount(0.75, 50), 0.38);
    EXPECT_DOUBLE_EQ(DiscountedAmount(200, 12.5), 175);
    EXPECT_DOUBLE_EQ(DiscountedAmount(99.99, 0), 99.99);
}

TEST_F(OnixWriters, StockAndPackShareTheSupplyDetail)
{
    // The availability makes the SupplyDetail, and the stock and the pack size have to join it.
    // The quantity is a fraction to show the separator: a comma from the locale in 2.1, a point in
    // 3.0.
    ProductValues p;
    p.setColumn(QStringLiteral("AVAILABILITY_STATUS"), QStringLiteral("IP"));
    p.setQty(2.5);
    p.setPackQuantity(10);
    EXPECT_EQ(write(p, 0), base() + u"<SupplyDetail><ProductAvailability>IP</ProductAvailability><Stock><OnHand>2,5</OnHand>"
                                    u"</Stock><PackQuantity>10</PackQuantity></SupplyDetail>"_s);
    EXPECT_EQ(write(p, 1), base() + ps(u"<SupplyDetail><Supplier><SupplierRole>00</SupplierRole></Supplier><ProductAvailability>IP"
                                       u"</ProductAvailability><Stock><OnHand>2.5</OnHand></Stock><PackQuantity>10</PackQuantity>"
                                       u"</SupplyDetail>"_s));

    // The separator is looked up while writing and is not fixed in the dialect: with a point in
    // the locale the same product gives 2.5 in 2.1 as well.
    tomarel::platform::WorkstationLocale dot;
    dot.decimalSeparator = QLatin1Char('.');
    tomarel::platform::setWorkstationLocale(dot);
    EXPECT_TRUE(write(p, 0).contains(u"<OnHand>2.5</OnHand>"));
}

TEST_F(OnixWriters, Pictures)
{
    // The paths use both kinds of separator, as only the file name may reach the message, whatever
    // system the catalogue was filled on. The last two numbers are width and height in that order.
    ProductValues p;
    p.addPicture({QStringLiteral("C:\\Tomarel\\Pictures\\cover.jpg"), QStringLiteral("04"), 300, 450});
    p.addPicture({QStringLiteral("/home/u/tomarel/Pictures/back.jpg"), QStringLiteral("07"), 200, 100});
    p.addPicture({QStringLiteral("sample.bmp"), QStringLiteral("06"), 10, 20});
    EXPECT_EQ(write(p, 0), base() + u"<MediaFile><MediaFileTypeCode>04</MediaFileTypeCode><MediaFileFormatCode>03"
                                    u"</MediaFileFormatCode><MediaFileLinkTypeCode>06</MediaFileLinkTypeCode><MediaFileLink>"
                                    u"cover.jpg</MediaFileLink></MediaFile><MediaFile><MediaFileTypeCode>07</MediaFileTypeCode>"
                                    u"<MediaFileFormatCode>03</MediaFileFormatCode><MediaFileLinkTypeCode>06</MediaFileLinkTypeCode>"
                                    u"<MediaFileLink>back.jpg</MediaFileLink></MediaFile>"_s);
    // The height comes before the width in the message, the reverse of their order in
    // addPicture(), so the arguments follow the message. The explicit return type makes a QString
    // of the joined parts whatever type the operators yield.
    auto resource = [](const QString& h, const QString& w, const QString& name) -> QString {
        return u"<SupportingResource><ResourceContentType>01</ResourceContentType><ResourceMode>03</ResourceMode>"
               u"<ResourceVersion><ResourceForm>02</ResourceForm><ResourceVersionFeature><ResourceVersionFeatureType>02"
               u"</ResourceVersionFeatureType><FeatureValue>"_s +
               h +
               u"</FeatureValue></ResourceVersionFeature><ResourceVersionFeature><ResourceVersionFeatureType>03"
               u"</ResourceVersionFeatureType><FeatureValue>"_s +
               w + u"</FeatureValue></ResourceVersionFeature><ResourceLink>"_s + name +
               u"</ResourceLink></ResourceVersion></SupportingResource>"_s;
    };
    // The bitmap, left out of 2.1 above, is written here like the others. All three get the same
    // ResourceContentType, so the stored picture codes 04, 07 and 06 do not show in 3.0.
    EXPECT_EQ(write(p, 1), base() + cd(resource(QStringLiteral("450"), QStringLiteral("300"), QStringLiteral("cover.jpg")) +
                                       resource(QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("back.jpg")) +
                                       resource(QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("sample.bmp"))));
}

TEST_F(OnixWriters, HeaderInBothDialects)
{
    // The 30 seconds are there to be dropped: the time is written to the minute, 202603071405 in
    // 2.1 and 20260307T1405 in 3.0.
    const QDateTime sent(QDate(2026, 3, 7), QTime(14, 5, 30));
    for (int dialect : {0, 1}) {
        TXMLDocument doc;
        XmlNode header = doc.AddElement(doc.NewDocument(QStringLiteral("RUSONIXMessage"), QString()),
                                        QStringLiteral("Header"), QString());
        WriteSenderIdentifier(doc, header, QStringLiteral("7701234567"), dialect);
        // In 3.0 the name has to join the Sender that the identifier has just made, and the
        // addressee works the same way; in 2.1 each call adds one flat element.
        WriteSenderName(doc, header, QStringLiteral("ООО \"Книга\""), dialect);
        WriteAddresseeIdentifier(doc, header, QStringLiteral("7709876543"), dialect);
        WriteAddresseeName(doc, header, QStringLiteral("Варнел"), dialect);
        WriteMessageNumber(doc, header, QStringLiteral("17"), dialect);
        WriteSentDate(doc, header, sent, dialect);
        // An invalid date and, below, an empty note must add nothing, so each element is expected
        // only once, from the call before.
        WriteSentDate(doc, header, QDateTime(), dialect);
        WriteMessageNote(doc, header, QStringLiteral("Tomarel 3.5 RUSONIX"), dialect);
        WriteMessageNote(doc, header, QString(), dialect);
        const QString expected =
            dialect == 0
                ? u"<FromSAN>7701234567</FromSAN><FromCompany>ООО \"Книга\"</FromCompany><ToSAN>7709876543</ToSAN>"
                  u"<ToCompany>Варнел</ToCompany><MessageNumber>17</MessageNumber><SentDate>202603071405</SentDate>"
                  u"<MessageNote>Tomarel 3.5 RUSONIX</MessageNote>"_s
                : u"<Sender><SenderIdentifier><SenderIDType>01</SenderIDType><IDTypeName>ИНН</IDTypeName><IDValue>7701234567"
                  u"</IDValue></SenderIdentifier><SenderName>ООО \"Книга\"</SenderName></Sender><Addressee>"
                  u"<AddresseeIdentifier><AddresseeIDType>01</AddresseeIDType><IDTypeName>ИНН</IDTypeName><IDValue>"
                  u"7709876543</IDValue></AddresseeIdentifier><AddresseeName>Варнел</AddresseeName></Addressee>"
                  u"<MessageNumber>17</MessageNumber><SentDateTime>20260307T1405</SentDateTime>"
                  u"<MessageNote>Tomarel 3.5 RUSONIX</MessageNote>"_s;
        EXPECT_EQ(canonical(header), expected) << dialect;
    }
    TXMLDocument doc;
    XmlNode header = doc.AddElement(doc.NewDocument(QStringLiteral("R"), QString()), QStringLiteral("Header"), QString());
    // At midnight the time is left out in 3.0 and the date stands alone, so a message sent exactly
    // at 00:00 looks like one dated by day.
    WriteSentDate(doc, header, QDateTime(QDate(2026, 3, 7), QTime(0, 0)), 1);
    EXPECT_EQ(canonical(header), u"<SentDateTime>20260307</SentDateTime>"_s);
}

// A whole typical product against a stored message, so that the top-level
// order and the file form stay as the distributor reads them.
ProductValues typicalBook()
{
    // These values belong together with typical_21.xml and typical_30.xml: a change here needs the
    // same change in both stored messages. They have to pass all checks, since the test expects no
    // message.
    ProductValues p;
    p.setColumn(QStringLiteral("RecordReference"), QStringLiteral("КН-0001"));
    p.setColumn(QStringLiteral("STATUS_NO"), QStringLiteral("2"));
    p.setColumn(QStringLiteral("BARCODE"), QStringLiteral("9785170906321"));
    p.setColumn(QStringLiteral("F010a"), QStringLiteral("978-5-17-090632-1"));
    p.setColumn(QStringLiteral("ANNOTATION"), QStringLiteral("Роман-эпопея о войне 1812 года."));
    p.setColumn(QStringLiteral("AVAILABILITY_STATUS"), QStringLiteral("IP"));
    p.setAttr(QStringLiteral("F200a"), QStringLiteral("Война и мир"));
    p.setAttr(QStringLiteral("F200e"), QStringLiteral("роман в 4 томах"));
    p.setAttr(QStringLiteral("F700a"), QStringLiteral("Толстой"));
    p.setAttr(QStringLiteral("F700b"), QStringLiteral("Лев Николаевич"));
    p.setAttr(QStringLiteral("F200f"), QStringLiteral("Толстой Л.Н., Шкловский В.Б."));
    p.setAttr(QStringLiteral("F225a"), QStringLiteral("Русская классика"));
    p.setAttr(QStringLiteral("F210c"), QStringLiteral("АСТ"));
    p.setAttr(QStringLiteral("F210a"), QStringLiteral("Москва"));
    p.setAttr(QStringLiteral("F210d"), QStringLiteral("2024"));
    p.setAttr(QStringLiteral("F215a"), QStringLiteral("1274"));
    p.setAttr(QStringLiteral("A001"), QStringLiteral("01"));
    p.setAttr(QStringLiteral("A002"), QStringLiteral("2024"));
    p.setAttr(QStringLiteral("F010b"), QStringLiteral("в пер."));
    p.setAttr(QStringLiteral("F675a"), QStringLiteral("821.161.1"));
    p.setAttr(QStringLiteral("KTK"), QStringLiteral("1.2.3"));
    p.setAttr(QStringLiteral("BBK"), QStringLiteral("84(2Рос=Рус)1"));
    p.setAttr(QStringLiteral("F9123"), QStringLiteral("1100"));
    p.setAttr(QStringLiteral("F215d"), QStringLiteral("21,5"));
    p.setAttr(QStringLiteral("F101a"), QStringLiteral("rus"));
    p.setAttr(QStringLiteral("F0109"), QStringLiteral("3000"));
    p.setAttr(QStringLiteral("ВК"), QStringLiteral("12+"));
    p.setAttr(QStringLiteral("b035"), QStringLiteral("ООО \"Книжный дом\""));
    p.setAttr(QStringLiteral("F9103"), QStringLiteral("есть"));
    p.setAttrList(QStringLiteral("ЯС"), {QStringLiteral("rus")});
    p.setAttr(QStringLiteral("R006"), QStringLiteral("нет"));
    p.setDescriptionTypeNo(1);
    p.setDefaultProductForm(QStringLiteral("BA"));
    // The price agrees with the cost and the tax, 850 + 10 percent = 935. The discounted amount is
    // 850 * 0.75 = 637.5, a fraction, so the stored messages also cover the decimal separator.
    p.setCost(850);
    p.setTax(10);
    p.setPrice(935);
    p.setEffectiveDiscount(25);
    p.setQty(40);
    p.setPackQuantity(8);
    p.addPicture({QStringLiteral("Pictures\\voyna.jpg"), QStringLiteral("04"), 600, 900});
    return p;
}

TEST_F(OnixWriters, TypicalProductMatchesTheStoredMessage)
{
    tomarel::test::TempDir dir;
    for (int dialect : {0, 1}) {
        SCOPED_TRACE(dialect);
        TXMLDocument doc;
        XmlNode root = doc.NewDocument(QStringLiteral("RUSONIXMessage"), QString());
        XmlNode header = doc.AddElement(root, QStringLiteral("Header"), QString());
        WriteSenderIdentifier(doc, header, QStringLiteral("7701234567"), dialect);
        WriteSenderName(doc, header, QStringLiteral("Издательство"), dialect);
        WriteAddresseeIdentifier(doc, header, QStringLiteral("7709876543"), dialect);
        WriteAddresseeName(doc, header, QStringLiteral("Варнел"), dialect);
        // QDateTime replaces an invalid time by midnight when the date is valid, so the 3.0 header
        // holds the date alone.
        WriteSentDate(doc, header, QDateTime(QDate(2026, 12, 31), QTime()), dialect);
        WriteMessageNote(doc, header,
                         dialect == 0 ? QStringLiteral("Tomarel 3.5 ONIX 2.1-Varnel") : QStringLiteral("Tomarel 3.5 RUSONIX"),
                         dialect);
        // The writers are called directly here, without write(), so the messages of the first
        // dialect have to be cleared before the second.
        m_errors.clear();
        WriteProduct(doc, root, typicalBook(), context(dialect));
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'|').toStdString();

        const QString name = dialect == 0 ? QStringLiteral("typical_21.xml") : QStringLiteral("typical_30.xml");
        const QString out = dir.file(name);
        ASSERT_TRUE(doc.SaveToFile(out));
        // Compared as element trees: how an empty element is spelled is the
        // document class's business.
        TXMLDocument got, want;
        // The written message is read back from disk like the stored one, so both trees have gone
        // through the same parser before they are compared.
        ASSERT_TRUE(got.LoadFromFile(out));
        ASSERT_TRUE(want.LoadFromFile(tomarel::test::dataPath(QStringLiteral("onix/writers/") + name))) << name.toStdString();
        EXPECT_EQ(canonical(got.DocumentNode()), canonical(want.DocumentNode()));
        // The tree comparison cannot see the encoding, because parsed text is UTF-8 whatever the
        // file holds. The raw bytes are therefore searched as well.
        QFile raw(out);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        EXPECT_TRUE(raw.readAll().contains(QByteArray("\xc2\xee\xe9\xed\xe0 \xe8 \xec\xe8\xf0"))) << "windows-1251 text";
    }
}

TEST_F(OnixWriters, NullProductIsIgnored)
{
    // Neither call may touch the null node: the first has to return without writing, the second
    // has to hand back null in place of a Product.
    TXMLDocument doc;
    WriteProductElements(doc, nullptr, typicalBook(), context(0));
    EXPECT_EQ(WriteProduct(doc, nullptr, typicalBook(), context(0)), nullptr);
}

} // namespace

// Numbers of up to four decimals are written without the general conversion;
// they must read exactly as 15 significant digits print them, and everything
// else (more decimals, tiny, huge, sums that are not what they look like)
// must still take the general form.
TEST(FormatOnixNumber, ShortDecimalsMatchTheGeneralForm)
{
    // The values lie on both sides of the limits. 0.0001 is the smallest power of ten printed
    // without an exponent and 1e-5 already needs one. 99999999999.9999 uses up all 15 digits. 0.1
    // + 0.2 is not exactly 0.3 but must read 0.3. 4503599627370496 has 16 digits and takes the
    // exponent form.
    QList<double> values{0.0001, -0.0001, 0.5, 1, 10, 250.1, 1234.5678, 99999999999.9999, -99999999999.9999,
                         1e11, 1e11 + 0.5, 123456789012.5, 0.1 + 0.2, 1.23456, 1e-5, 5e-5, 1e20, 1.0 / 3,
                         -2.5, 300, 270, 0.07, 19.99, 4503599627370496.0};
    // Steps of 0.07 from -2000 upwards meet the many two-decimal amounts that binary fractions
    // cannot hold exactly, on both sides of zero.
    for (long long m = -200000; m <= 200000; m += 7)
        values.append(double(m) / 100);
    // Each step triples the number and adds one (1, 4, 13, 40), so a few dozen values with up to
    // four decimals reach from 0.0001 to nearly 1e11.
    for (long long m = 1; m < 1000000000000000LL; m = m * 3 + 1)
        values.append(double(m) / 10000);
    for (double v : values) {
        // QString::number always uses a point, so it can be compared with dialect 1, which does
        // not depend on the locale; this test has no fixture to set one.
        QString general = QString::number(v, 'g', 15);
        // Where the general form has an exponent the two spellings differ, the writer using a
        // capital E. So only its presence is checked, not the whole text.
        if (!general.contains(QLatin1Char('e')))
            EXPECT_EQ(FormatOnixNumber(v, 1), general) << v;
        else
            EXPECT_TRUE(FormatOnixNumber(v, 1).contains(QLatin1Char('E'))) << v;
    }
}
