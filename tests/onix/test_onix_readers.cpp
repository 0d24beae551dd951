// The ONIX readers (onix/onix_readers.h). A table of Product snippets in the
// element forms of ONIX 2.1, 3.0 and other generators, each with the value its
// reader must take, is loaded as one message; then the header readers, author
// lists, pictures, contributors by role and the 3.0 fields, whose all-at-once
// reads must give what each read gives alone, and the default namespace.
// Every message is written by the test itself into a temporary file.

#include "onix/onix_readers.h"

#include "common/test_support.h"
#include "onix/xml_document.h"
#include "platform/locale.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QSet>

#include <functional>

using namespace tomarel::onix;

namespace {

using Reader = std::function<QString(const TXMLDocument&, XmlNode)>;

// Turns a number into the text that the table compares. QString::number ignores the locale and
// writes a point with up to six significant digits, so the row with "10,5" in its XML expects
// "10.5", 875.25 stays "875.25" and a value that cannot be read shows as "0".
QString num(double v)
{
    return QString::number(v);
}

// One row of the table: a fragment of XML, the reader to run on it and the text it must give. The
// rows are filled in by position, so the order of these fields is fixed by the table.
struct Case {
    // Printed when the row fails, so it should say which rule the row is about.
    const char* name;
    const char* productXml; // children of one Product
    // A std::function, so that readers with this signature go in by name while the others are
    // wrapped in a lambda. The wrappers turn numbers into text with num(), lists with joined(), or
    // supply a further argument such as a role or a type code.
    Reader read;
    // Text for every reader, also for those that give numbers, where "0" stands for a value
    // missing or not readable.
    QString expected;
};

// The bar keeps empty entries visible. The languages "rus", "" and "eng" become "rus||eng", so a
// reader that wrongly dropped the empty one would give "rus|eng" and fail the row.
QString joined(const QStringList& list)
{
    return list.join(QLatin1Char('|'));
}

// Expected text of a measure that the reader converts, for such a result is written with the
// locale's separator; a measure kept in its own unit keeps its own point or comma. The results are
// rounded to two places without a trailing zero: 8.5 in x 2.54 = 21.59 cm, 1.5 lb x 453.592 =
// 680.388 g gives 680,39, and 10 oz x 28.3495 = 283.495 g gives 283,5. The separator is read at
// the time of the call, so the locale has to be set before cases() runs.
QString decimal(const char* whole, const char* fraction)
{
    return QString::fromLatin1(whole) + tomarel::platform::workstationLocale().decimalSeparator
        + QString::fromLatin1(fraction);
}

// The rows name the element forms of both dialects and of other generators,
// so each shows which place a reader takes and in which order.
QList<Case> cases()
{
    // The fragments end up side by side in one message, so each must be well formed by itself: one
    // unclosed tag would fail the load and with it the whole suite, not just its row. The rows are
    // independent and may stand in any order, as the test pairs them with the products by
    // position. Where a row is about precedence, the place that must lose usually comes first in
    // the XML, so that a reader taking simply the first element fails: type 11 of the extents
    // stands after 10, 08 and 07 and still has to win.
    return {
        {"article", "<RecordReference>ART-1</RecordReference>", ReadRecordReference, "ART-1"},
        {"status", "<NotificationType>04</NotificationType>", ReadNotificationType, "04"},
        {"availability 2.1", "<SupplyDetail><ProductAvailability>21</ProductAvailability></SupplyDetail>",
         ReadAvailability, "21"},
        {"availability 3.0",
         "<ProductSupply><SupplyDetail><Supplier><SupplierRole>00</SupplierRole></Supplier>"
         "<ProductAvailability>31</ProductAvailability></SupplyDetail></ProductSupply>",
         ReadAvailability, "31"},
        {"barcode by type among identifiers",
         "<ProductIdentifier><ProductIDType>02</ProductIDType><IDValue>5000000000</IDValue></ProductIdentifier>"
         "<ProductIdentifier><ProductIDType>03</ProductIDType><IDValue>4600000000008</IDValue></ProductIdentifier>",
         ReadBarcode, "4600000000008"},
        {"barcode as EAN13 element", "<EAN13>4600000000015</EAN13>", ReadBarcode, "4600000000015"},
        {"ISBN-10 preferred to ISBN-13 whatever their order",
         "<ProductIdentifier><ProductIDType>15</ProductIDType><IDValue>978-5-0000-0000-1</IDValue></ProductIdentifier>"
         "<ProductIdentifier><ProductIDType>02</ProductIDType><IDValue>5-0000-0000-X</IDValue></ProductIdentifier>",
         ReadIsbn, "5-0000-0000-X"},
        {"ISBN-13", "<ProductIdentifier><ProductIDType>15</ProductIDType><IDValue>9785000000001</IDValue></ProductIdentifier>",
         ReadIsbn, "9785000000001"},
        {"ISBN element", "<ISBN>5000000000</ISBN>", ReadIsbn, "5000000000"},

        {"title: type 01 among 2.1 titles",
         "<Title><TitleType>05</TitleType><TitleText>Кратко</TitleText></Title>"
         "<Title><TitleType>01</TitleType><TitleText>Война и мир</TitleText><Subtitle>Роман</Subtitle></Title>",
         ReadTitle, "Война и мир"},
        {"title: DistinctiveTitle", "<DistinctiveTitle>Анна</DistinctiveTitle>", ReadTitle, "Анна"},
        {"title: 3.0 TitleDetail of type 01",
         "<DescriptiveDetail><TitleDetail><TitleType>10</TitleType><TitleElement><TitleText>Shelf</TitleText>"
         "</TitleElement></TitleDetail><TitleDetail><TitleType>01</TitleType><TitleElement>"
         "<TitleElementLevel>01</TitleElementLevel><TitleText>Роман</TitleText><Subtitle>Часть 1</Subtitle>"
         "</TitleElement></TitleDetail></DescriptiveDetail>",
         ReadTitle, "Роман"},
        {"title: 2.1 wins over 3.0",
         "<Title><TitleType>01</TitleType><TitleText>A</TitleText></Title><DescriptiveDetail><TitleDetail>"
         "<TitleType>01</TitleType><TitleElement><TitleText>B</TitleText></TitleElement></TitleDetail>"
         "</DescriptiveDetail>",
         ReadTitle, "A"},
        {"title: 3.0 prefix and rest",
         "<DescriptiveDetail><TitleDetail><TitleType>01</TitleType><TitleElement><TitlePrefix>The</TitlePrefix>"
         "<TitleWithoutPrefix>Cowboy Hat Book</TitleWithoutPrefix></TitleElement></TitleDetail></DescriptiveDetail>",
         ReadTitle, "The Cowboy Hat Book"},
        {"subtitle 2.1", "<Title><TitleType>01</TitleType><TitleText>A</TitleText><Subtitle>Роман</Subtitle></Title>",
         ReadSubtitle, "Роман"},
        {"subtitle 3.0",
         "<DescriptiveDetail><TitleDetail><TitleType>01</TitleType><TitleElement><TitleText>A</TitleText>"
         "<Subtitle>Часть 1</Subtitle></TitleElement></TitleDetail></DescriptiveDetail>",
         ReadSubtitle, "Часть 1"},

        {"first author among contributors",
         "<Contributor><ContributorRole>B06</ContributorRole><KeyNames>Переводов</KeyNames></Contributor>"
         "<Contributor><ContributorRole>A01</ContributorRole><KeyNames>Толстой</KeyNames>"
         "<NamesBeforeKey>Л. Н.</NamesBeforeKey></Contributor>",
         ReadAuthorKeyNames, "Толстой"},
        {"first author 3.0",
         "<DescriptiveDetail><Contributor><SequenceNumber>1</SequenceNumber><ContributorRole>A01</ContributorRole>"
         "<KeyNames>Пушкин</KeyNames><NamesBeforeKey>А. С.</NamesBeforeKey></Contributor></DescriptiveDetail>",
         ReadAuthorNamesBeforeKey, "А. С."},
        {"author from an inverted name",
         "<Contributor><ContributorRole>A01</ContributorRole><PersonNameInverted>Küng, Hans</PersonNameInverted>"
         "</Contributor>",
         ReadAuthorKeyNames, "Küng"},
        {"names before key from an inverted name",
         "<Contributor><ContributorRole>A01</ContributorRole><PersonNameInverted>Küng, Hans</PersonNameInverted>"
         "</Contributor>",
         ReadAuthorNamesBeforeKey, "Hans"},
        {"author from a plain name",
         "<Contributor><ContributorRole>A01</ContributorRole><PersonName>Jane Smith</PersonName></Contributor>",
         ReadAuthorKeyNames, "Jane Smith"},
        {"contributor by role",
         "<DescriptiveDetail><Contributor><ContributorRole>A01</ContributorRole><KeyNames>A</KeyNames></Contributor>"
         "<Contributor><ContributorRole>E07</ContributorRole><KeyNames>Чтецов</KeyNames></Contributor>"
         "</DescriptiveDetail>",
         [](const TXMLDocument& d, XmlNode p) { return ReadContributorByRole(d, p, QStringLiteral("E07")); },
         "Чтецов"},
        {"statement of responsibility 3.0",
         "<DescriptiveDetail><ContributorStatement>Л. Толстой</ContributorStatement></DescriptiveDetail>",
         ReadContributorStatement, "Л. Толстой"},

        {"annotation: text type 01 among others",
         "<OtherText><TextTypeCode>13</TextTypeCode><Text>bio</Text></OtherText>"
         "<OtherText><TextTypeCode>01</TextTypeCode><Text>Аннотация</Text></OtherText>",
         ReadAnnotation, "Аннотация"},
        {"annotation: MainDescription", "<MainDescription>Описание</MainDescription>", ReadAnnotation, "Описание"},
        {"annotation: 3.0 type 03 before type 02 whatever the order",
         "<CollateralDetail><TextContent><TextType>02</TextType><Text>short</Text></TextContent>"
         "<TextContent><TextType>03</TextType><Text>long</Text></TextContent></CollateralDetail>",
         ReadAnnotation, "long"},
        {"annotation: 3.0 type 02 alone",
         "<CollateralDetail><TextContent><TextType>02</TextType><Text>short</Text></TextContent></CollateralDetail>",
         ReadAnnotation, "short"},
        {"annotation: mixed content concatenated",
         "<OtherText><TextTypeCode>01</TextTypeCode><Text>a<b>b</b>c</Text></OtherText>", ReadAnnotation, "abc"},

        {"discount 2.1 with a comma",
         "<SupplyDetail><Price><PriceTypeCode>05</PriceTypeCode><PriceAmount>900</PriceAmount>"
         "<DiscountPercent>10,5</DiscountPercent></Price></SupplyDetail>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadDiscountPercent(d, p)); }, "10.5"},
        {"discount 3.0 of the type 05 price",
         "<ProductSupply><SupplyDetail><Price><PriceType>01</PriceType><PriceAmount>1000</PriceAmount></Price>"
         "<Price><PriceType>05</PriceType><PriceAmount>875</PriceAmount><Discount><DiscountPercent>12.5"
         "</DiscountPercent></Discount></Price></SupplyDetail></ProductSupply>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadDiscountPercent(d, p)); }, "12.5"},
        {"discounted price: type 05 after type 01",
         "<SupplyDetail><Price><PriceTypeCode>01</PriceTypeCode><PriceAmount>1000</PriceAmount></Price>"
         "<Price><PriceTypeCode>05</PriceTypeCode><PriceAmount>900,5</PriceAmount></Price></SupplyDetail>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadDiscountedPrice(d, p)); }, "900.5"},
        {"discounted price: 2.1 price of any type",
         "<SupplyDetail><Price><PriceTypeCode>02</PriceTypeCode><PriceAmount>19.95</PriceAmount></Price></SupplyDetail>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadDiscountedPrice(d, p)); }, "19.95"},
        {"discounted price: 3.0 type 05",
         "<ProductSupply><SupplyDetail><Price><PriceType>01</PriceType><PriceAmount>1000</PriceAmount></Price>"
         "<Price><PriceType>05</PriceType><PriceAmount>875.25</PriceAmount></Price></SupplyDetail></ProductSupply>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadDiscountedPrice(d, p)); }, "875.25"},
        {"discounted price: 3.0 without type 05 takes the first price",
         "<ProductSupply><SupplyDetail><Price><PriceType>02</PriceType><PriceAmount>7.99</PriceAmount></Price>"
         "<Price><PriceType>01</PriceType><PriceAmount>8.99</PriceAmount></Price></SupplyDetail></ProductSupply>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadDiscountedPrice(d, p)); }, "7.99"},
        {"price not a number", "<SupplyDetail><Price><PriceAmount>n/a</PriceAmount></Price></SupplyDetail>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadDiscountedPrice(d, p)); }, "0"},
        {"pack quantity 3.0",
         "<ProductSupply><SupplyDetail><PackQuantity>16</PackQuantity></SupplyDetail></ProductSupply>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadPackQuantity(d, p)); }, "16"},
        {"stock 2.1", "<SupplyDetail><Stock><OnHand>7</OnHand></Stock></SupplyDetail>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadStockOnHand(d, p)); }, "7"},
        {"stock 0 in 2.1 falls through to 3.0",
         "<SupplyDetail><Stock><OnHand>0</OnHand></Stock></SupplyDetail>"
         "<ProductSupply><SupplyDetail><Stock><OnHand>5</OnHand></Stock></SupplyDetail></ProductSupply>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadStockOnHand(d, p)); }, "5"},
        {"VAT 2.1",
         "<SupplyDetail><Price><PriceTypeCode>01</PriceTypeCode><TaxRatePercent1>10</TaxRatePercent1></Price>"
         "</SupplyDetail>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadTaxRate(d, p)); }, "10"},
        {"VAT 3.0 of tax type 01",
         "<ProductSupply><SupplyDetail><Price><PriceType>01</PriceType><Tax><TaxType>02</TaxType>"
         "<TaxRatePercent>5</TaxRatePercent></Tax><Tax><TaxType>01</TaxType><TaxRatePercent>20</TaxRatePercent>"
         "</Tax></Price></SupplyDetail></ProductSupply>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadTaxRate(d, p)); }, "20"},

        {"ISSN: first non-empty SeriesISSN",
         "<Series><TitleOfSeries>A</TitleOfSeries></Series><Series><SeriesISSN>1234-5678</SeriesISSN></Series>",
         ReadSeriesIssn, "1234-5678"},
        {"ISSN: SeriesIdentifier of type 02",
         "<Series><SeriesIdentifier><SeriesIDType>01</SeriesIDType><IDValue>x</IDValue></SeriesIdentifier>"
         "<SeriesIdentifier><SeriesIDType>02</SeriesIDType><IDValue>2049-3630</IDValue></SeriesIdentifier></Series>",
         ReadSeriesIssn, "2049-3630"},
        {"ISSN: 3.0 series collection",
         "<DescriptiveDetail><Collection><CollectionIdentifier><CollectionIDType>02</CollectionIDType>"
         "<IDValue>wrong</IDValue></CollectionIdentifier></Collection><Collection><CollectionType>10"
         "</CollectionType><CollectionIdentifier><CollectionIDType>01</CollectionIDType><IDValue>12345</IDValue>"
         "</CollectionIdentifier><CollectionIdentifier><CollectionIDType>02</CollectionIDType>"
         "<IDValue>0317-8471</IDValue></CollectionIdentifier></Collection></DescriptiveDetail>",
         ReadSeriesIssn, "0317-8471"},
        {"subscription index",
         "<DescriptiveDetail><Collection><CollectionType>10</CollectionType><CollectionIdentifier>"
         "<CollectionIDType>01</CollectionIDType><IDValue>12345</IDValue></CollectionIdentifier></Collection>"
         "</DescriptiveDetail>",
         ReadSubscriptionIndex, "12345"},
        {"series title 2.1", "<Series><TitleOfSeries>Классика</TitleOfSeries></Series>", ReadSeriesTitle, "Классика"},
        {"series title in a Series Title",
         "<Series><Title><TitleType>01</TitleType><TitleText>Серия</TitleText></Title></Series>", ReadSeriesTitle,
         "Серия"},
        {"series title 3.0",
         "<DescriptiveDetail><Collection><CollectionType>10</CollectionType><TitleDetail><TitleType>01</TitleType>"
         "<TitleElement><TitleElementLevel>02</TitleElementLevel><TitleText>Классика</TitleText></TitleElement>"
         "</TitleDetail></Collection></DescriptiveDetail>",
         ReadSeriesTitle, "Классика"},

        {"product form 3.0", "<DescriptiveDetail><ProductForm>BB</ProductForm></DescriptiveDetail>", ReadProductForm,
         "BB"},
        {"dust jacket 2.1", "<ProductFormDetail>B501</ProductFormDetail>", ReadDustJacket, "v"},
        {"dust jacket: a 2.1 carrier code comes back as it is", "<ProductFormDetail>A103</ProductFormDetail>",
         ReadDustJacket, "A103"},
        {"dust jacket 3.0",
         "<DescriptiveDetail><ProductFormDetail><Jacket>B501</Jacket></ProductFormDetail></DescriptiveDetail>",
         ReadDustJacket, "v"},
        {"carrier format 2.1", "<ProductFormDetail>A103</ProductFormDetail>", ReadCarrierFormat, "A103"},
        {"carrier format starting with A4 is dropped", "<ProductFormDetail>A410</ProductFormDetail>",
         ReadCarrierFormat, ""},
        {"carrier format 3.0 code",
         "<DescriptiveDetail><ProductFormDetail><DigitalFormat>V201</DigitalFormat></ProductFormDetail>"
         "</DescriptiveDetail>",
         ReadCarrierFormat, "V201"},
        {"carrier format 3.0 other",
         "<DescriptiveDetail><ProductFormDetail><Other>Пластинка</Other></ProductFormDetail></DescriptiveDetail>",
         ReadCarrierFormat, "Пластинка"},
        {"aspect ratio stays a code", "<VideoProportion>E225</VideoProportion>", ReadAspectRatio, "E225"},
        {"accompanying material", "<RelatedMaterial><Accompanying>CD</Accompanying></RelatedMaterial>",
         ReadAccompanyingMaterial, "CD"},
        {"accompanying: soft cover is not material",
         "<DescriptiveDetail><ProductFormDescription>в обл.</ProductFormDescription></DescriptiveDetail>",
         ReadAccompanyingMaterial, ""},
        {"accompanying: hard cover is not material",
         "<RelatedMaterial><Accompanying>в пер.</Accompanying></RelatedMaterial>", ReadAccompanyingMaterial, ""},
        {"accompanying 3.0", "<DescriptiveDetail><ProductFormDescription>диск</ProductFormDescription></DescriptiveDetail>",
         ReadAccompanyingMaterial, "диск"},

        {"publisher of role 01",
         "<Publisher><PublishingRole>02</PublishingRole><PublisherName>Other</PublisherName></Publisher>"
         "<Publisher><PublishingRole>01</PublishingRole><PublisherName>Наука</PublisherName></Publisher>",
         ReadPublisher, "Наука"},
        {"publisher 3.0",
         "<PublishingDetail><Publisher><PublishingRole>01</PublishingRole><PublisherName>Наука</PublisherName>"
         "</Publisher></PublishingDetail>",
         ReadPublisher, "Наука"},
        {"imprint publisher",
         "<PublishingDetail><Publisher><PublishingRole>19</PublishingRole><PublisherName>Импринт</PublisherName>"
         "</Publisher></PublishingDetail>",
         ReadImprintPublisher, "Импринт"},
        {"year cut from a full date", "<PublicationDate>20240315</PublicationDate>", ReadPublicationYear, "2024"},
        {"year 3.0: role 12 before role 01",
         "<PublishingDetail><PublishingDate><PublishingDateRole>01</PublishingDateRole><Date>20060807</Date>"
         "</PublishingDate><PublishingDate><PublishingDateRole>12</PublishingDateRole><Date>2007</Date>"
         "</PublishingDate></PublishingDetail>",
         ReadPublicationYear, "2007"},
        {"year 3.0: role 01 alone",
         "<PublishingDetail><PublishingDate><PublishingDateRole>01</PublishingDateRole><Date>20060807</Date>"
         "</PublishingDate></PublishingDetail>",
         ReadPublicationYear, "2006"},
        {"year first published 3.0",
         "<PublishingDetail><PublishingDate><PublishingDateRole>11</PublishingDateRole><Date>19680101</Date>"
         "</PublishingDate></PublishingDetail>",
         ReadYearFirstPublished, "1968"},
        {"pages 3.0: type 00 before type 05",
         "<DescriptiveDetail><Extent><ExtentType>05</ExtentType><ExtentValue>300</ExtentValue></Extent>"
         "<Extent><ExtentType>00</ExtentType><ExtentValue>288</ExtentValue></Extent></DescriptiveDetail>",
         ReadPages, "288"},

        {"UDC of scheme 9",
         "<Subject><SubjectSchemeIdentifier>9</SubjectSchemeIdentifier><SubjectCode>821.161.1</SubjectCode></Subject>",
         ReadUdc, "821.161.1"},
        {"UDC auxiliary needs its scheme name",
         "<Subject><SubjectSchemeIdentifier>09</SubjectSchemeIdentifier><SubjectCode>821</SubjectCode></Subject>"
         "<Subject><SubjectSchemeIdentifier>09</SubjectSchemeIdentifier><SubjectSchemeName>UDC AUXILIARY"
         "</SubjectSchemeName><SubjectCode>(075)</SubjectCode></Subject>",
         ReadUdcAuxiliary, "(075)"},
        {"BBK under its Cyrillic scheme name",
         "<Subject><SubjectSchemeIdentifier>24</SubjectSchemeIdentifier><SubjectSchemeName>ВВК</SubjectSchemeName>"
         "<SubjectCode>84(2Рос)</SubjectCode></Subject>",
         ReadBbk, "84(2Рос)"},
        {"KTK in DescriptiveDetail",
         "<DescriptiveDetail><Subject><SubjectSchemeIdentifier>24</SubjectSchemeIdentifier><SubjectSchemeName>KTK"
         "</SubjectSchemeName><SubjectCode>112</SubjectCode></Subject></DescriptiveDetail>",
         ReadKtk, "112"},
        {"subject context is Product when it has subjects",
         "<Subject><SubjectSchemeIdentifier>10</SubjectSchemeIdentifier><SubjectCode>FIC</SubjectCode></Subject>"
         "<DescriptiveDetail><Subject><SubjectSchemeIdentifier>24</SubjectSchemeIdentifier><SubjectSchemeName>KTK"
         "</SubjectSchemeName><SubjectCode>112</SubjectCode></Subject></DescriptiveDetail>",
         ReadKtk, ""},

        {"weight in kg becomes grams",
         "<Measure><MeasureTypeCode>08</MeasureTypeCode><Measurement>0,45</Measurement><MeasureUnitCode>kg"
         "</MeasureUnitCode></Measure>",
         ReadWeight, "450"},
        {"weight in grams",
         "<DescriptiveDetail><Measure><MeasureType>08</MeasureType><Measurement>300</Measurement>"
         "<MeasureUnitCode>gr</MeasureUnitCode></Measure></DescriptiveDetail>",
         ReadWeight, "300"},
        {"height in mm becomes cm",
         "<DescriptiveDetail><Measure><MeasureType>01</MeasureType><Measurement>197</Measurement>"
         "<MeasureUnitCode>mm</MeasureUnitCode></Measure></DescriptiveDetail>",
         ReadHeight, decimal("19", "7")},
        {"width in cm as written",
         "<Measure><MeasureTypeCode>02</MeasureTypeCode><Measurement>13,5</Measurement><MeasureUnitCode>sm"
         "</MeasureUnitCode></Measure>",
         ReadWidth, "13,5"},
        {"thickness: 2.1 type code, not the 3.0 type",
         "<Measure><MeasureType>03</MeasureType><Measurement>9</Measurement></Measure>"
         "<Measure><MeasureTypeCode>03</MeasureTypeCode><Measurement>2</Measurement></Measure>",
         ReadThickness, "2"},

        {"language role 02",
         "<DescriptiveDetail><Language><LanguageRole>01</LanguageRole><LanguageCode>rus</LanguageCode></Language>"
         "<Language><LanguageRole>02</LanguageRole><LanguageCode>eng</LanguageCode></Language></DescriptiveDetail>",
         ReadOriginalLanguage, "eng"},
        {"age rating gets its plus",
         "<AudienceRange><AudienceRangeQualifier>18</AudienceRangeQualifier><AudienceRangePrecision>03"
         "</AudienceRangePrecision><AudienceRangeValue>16</AudienceRangeValue></AudienceRange>",
         ReadAgeRating, "16+"},
        {"age rating needs precision 03",
         "<DescriptiveDetail><AudienceRange><AudienceRangeQualifier>18</AudienceRangeQualifier>"
         "<AudienceRangePrecision>01</AudienceRangePrecision><AudienceRangeValue>6</AudienceRangeValue>"
         "</AudienceRange></DescriptiveDetail>",
         ReadAgeRating, ""},
        {"packaging code to name", "<DescriptiveDetail><ProductPackaging>09</ProductPackaging></DescriptiveDetail>",
         ReadPackaging, "коробка"},
        {"packaging other code", "<DescriptiveDetail><ProductPackaging>21</ProductPackaging></DescriptiveDetail>",
         ReadPackaging, "21"},
        {"country: ProduceCountryName first",
         "<CountryOfPublication>RU</CountryOfPublication><ProduceCountryName>Россия</ProduceCountryName>",
         ReadCountry, "Россия"},
        {"country 3.0", "<DescriptiveDetail><CountryOfManufacture>BY</CountryOfManufacture></DescriptiveDetail>",
         ReadCountry, "BY"},
        {"supplier name", "<Supplier><SupplierRole>02</SupplierRole><SupplierName>Правообл</SupplierName></Supplier>",
         ReadSupplier, "Правообл"},
        {"supplier as plain text", "<Supplier>Правообл</Supplier>", ReadSupplier, "Правообл"},
        {"number of parts", "<DescriptiveDetail><ProductPart><ProductForm>AC</ProductForm><NumberOfItemsOfThisForm>2"
                            "</NumberOfItemsOfThisForm></ProductPart></DescriptiveDetail>",
         ReadNumberOfParts, "2"},
        {"stamp parts are the ProductPart without a form",
         "<DescriptiveDetail><ProductPart><ProductForm>AC</ProductForm><NumberOfItemsOfThisForm>2"
         "</NumberOfItemsOfThisForm></ProductPart><ProductPart><NumberOfItemsOfThisForm>6"
         "</NumberOfItemsOfThisForm></ProductPart></DescriptiveDetail>",
         ReadPartItemsWithoutForm, "6"},
        {"title in the original language",
         "<DescriptiveDetail><TitleDetail><TitleType>01</TitleType><TitleElement><TitleText>Война</TitleText>"
         "</TitleElement></TitleDetail><TitleDetail><TitleType>03</TitleType><TitleElement><TitleText>War"
         "</TitleText></TitleElement></TitleDetail></DescriptiveDetail>",
         ReadOriginalTitle, "War"},

        {"countries where sold 2.1 territory",
         "<SalesRights><SalesRightsType>02</SalesRightsType><Territory><CountriesIncluded>RU BY</CountriesIncluded>"
         "</Territory></SalesRights>",
         ReadCountriesIncluded, "RU BY"},
        {"the 2.1 rights description is not read",
         "<SalesRights><SalesRightsType>02</SalesRightsType><RightsTerritoryDescription>RU</RightsTerritoryDescription>"
         "</SalesRights><NotForSale><RightsTerritoryDescription>US</RightsTerritoryDescription></NotForSale>",
         ReadCountriesIncluded, ""},
        {"the 2.1 not-for-sale description is not read",
         "<NotForSale><RightsTerritoryDescription>US</RightsTerritoryDescription></NotForSale>",
         ReadCountriesExcluded, ""},
        {"regions where sold after a countries composite of the same type",
         "<PublishingDetail><SalesRights><SalesRightsType>02</SalesRightsType><CountriesIncluded>RU"
         "</CountriesIncluded></SalesRights><SalesRights><SalesRightsType>02</SalesRightsType><RegionsIncluded>"
         "RU-MOW</RegionsIncluded></SalesRights></PublishingDetail>",
         ReadRegionsIncluded, "RU-MOW"},
        {"countries not for sale 3.0",
         "<PublishingDetail><SalesRights><SalesRightsType>03</SalesRightsType><CountriesIncluded>US"
         "</CountriesIncluded></SalesRights></PublishingDetail>",
         ReadCountriesExcluded, "US"},
        {"regions not for sale 3.0",
         "<PublishingDetail><SalesRights><SalesRightsType>03</SalesRightsType><RegionsIncluded>RU-SPE"
         "</RegionsIncluded></SalesRights></PublishingDetail>",
         ReadRegionsExcluded, "RU-SPE"},
        {"copyright part",
         "<PublishingDetail><CopyrightStatement><CopyrightType>C</CopyrightType><CopyrightYear>2020</CopyrightYear>"
         "</CopyrightStatement></PublishingDetail>",
         [](const TXMLDocument& d, XmlNode p) { return ReadCopyrightPart(d, p, QStringLiteral("CopyrightYear")); },
         "2020"},

        {"subtitle languages, empty ones kept",
         "<SubtitleLanguage>rus</SubtitleLanguage><SubtitleLanguage></SubtitleLanguage>"
         "<SubtitleLanguage>eng</SubtitleLanguage>",
         [](const TXMLDocument& d, XmlNode p) { return joined(ReadSubtitleLanguages(d, p)); }, "rus||eng"},
        {"subtitle languages of role 09, 2.1 before 3.0",
         "<Language><LanguageRole>09</LanguageRole><LanguageCode>rus</LanguageCode></Language>"
         "<Language><LanguageRole>01</LanguageRole><LanguageCode>eng</LanguageCode></Language>"
         "<Language><LanguageRole>09</LanguageRole><LanguageCode>fre</LanguageCode></Language>"
         "<DescriptiveDetail><Language><LanguageRole>09</LanguageRole><LanguageCode>ger</LanguageCode></Language>"
         "</DescriptiveDetail>",
         [](const TXMLDocument& d, XmlNode p) { return joined(ReadSubtitleLanguages(d, p)); }, "rus|fre"},
        {"audio languages 3.0, empty codes dropped",
         "<DescriptiveDetail><Language><LanguageRole>08</LanguageRole><LanguageCode>rus</LanguageCode></Language>"
         "<Language><LanguageRole>08</LanguageRole><LanguageCode></LanguageCode></Language>"
         "<Language><LanguageRole>08</LanguageRole><LanguageCode>eng</LanguageCode></Language></DescriptiveDetail>",
         [](const TXMLDocument& d, XmlNode p) { return joined(ReadAudioTrackLanguages(d, p)); }, "rus|eng"},
        {"trademark 2.1 imprint", "<Imprint><ImprintName>Знак</ImprintName></Imprint>", ReadTrademark, "Знак"},
        {"trademark 3.0 brand", "<PublishingDetail><Imprint><BrandName>Бренд</BrandName></Imprint></PublishingDetail>",
         ReadTrademark, "Бренд"},
        {"warranty 3.0", "<DescriptiveDetail><Warranty>1 год</Warranty></DescriptiveDetail>", ReadWarranty, "1 год"},

        {"used item", "<DescriptiveDetail><Used/></DescriptiveDetail>", ReadUsed, "v"},
        {"not a used item", "<DescriptiveDetail><Warranty/></DescriptiveDetail>", ReadUsed, ""},
        {"date of format 12",
         "<PublishingDetail><PublishingDate><PublishingDateRole>12</PublishingDateRole><DateFormat>05</DateFormat>"
         "<Date>2020</Date></PublishingDate><PublishingDate><PublishingDateRole>01</PublishingDateRole><DateFormat>12"
         "</DateFormat><Date>1990-е</Date></PublishingDate></PublishingDetail>",
         ReadDate12, "1990-е"},
        {"stamp class by scheme name whatever the identifier",
         "<DescriptiveDetail><Subject><SubjectSchemeIdentifier>99</SubjectSchemeIdentifier><SubjectSchemeName>MICHEL"
         "</SubjectSchemeName><SubjectCode>M-12</SubjectCode></Subject></DescriptiveDetail>",
         [](const TXMLDocument& d, XmlNode p) { return ReadSubjectByName(d, p, QStringLiteral("MICHEL")); }, "M-12"},
        {"stamp measure unconverted",
         "<DescriptiveDetail><Measure><MeasureType>12</MeasureType><Measurement>25</Measurement><MeasureUnitCode>mm"
         "</MeasureUnitCode></Measure></DescriptiveDetail>",
         [](const TXMLDocument& d, XmlNode p) { return ReadMeasure(d, p, QStringLiteral("12")); }, "25"},
        {"second contributor of the Cyrillic role",
         "<DescriptiveDetail><Contributor><ContributorRole>M01</ContributorRole><KeyNames>Latin</KeyNames>"
         "</Contributor><Contributor><ContributorRole>М01</ContributorRole><KeyNames>Гравёров</KeyNames>"
         "<NamesBeforeKey>И.</NamesBeforeKey></Contributor></DescriptiveDetail>",
         [](const TXMLDocument& d, XmlNode p) -> QString {
             // The fragment holds two roles that look the same, the first with a Latin M, the
             // second with a Cyrillic one. The role is compared character by character, so the
             // argument here must keep the Cyrillic letter; with the Latin one the row could not
             // give the second name. Both parts of the name are joined with a slash to check them
             // in one text.
             const ContributorNames n = ReadSecondContributor(d, p, QStringLiteral("М01"));
             return n.keyNames.isEmpty() ? QString() : n.keyNames + QLatin1Char('/') + n.namesBeforeKey;
         },
         "Гравёров/И."},
        {"3.0 field with a Cyrillic element name",
         "<DescriptiveDetail><Screen><SсreenType>IPS</SсreenType></Screen></DescriptiveDetail>",
         [](const TXMLDocument& d, XmlNode p) {
             // The second letter c of the element name is Cyrillic, in the fragment as well as in
             // this path. Retyping it on a Latin keyboard would name another element, and the
             // reader would find nothing.
             return ReadProductPath(d, p, QStringLiteral("DescriptiveDetail/Screen/SсreenType"));
         },
         "IPS"},
        // Files of other publishers.
        {"price in roubles among three currencies, 2.1",
         "<SupplyDetail><Price><PriceTypeCode>05</PriceTypeCode><CurrencyCode>AUD</CurrencyCode><PriceAmount>30"
         "</PriceAmount></Price><Price><PriceTypeCode>05</PriceTypeCode><CurrencyCode>RUB</CurrencyCode>"
         "<PriceAmount>1500</PriceAmount></Price><Price><PriceTypeCode>05</PriceTypeCode><CurrencyCode>EUR"
         "</CurrencyCode><PriceAmount>20</PriceAmount></Price></SupplyDetail>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadDiscountedPrice(d, p)); }, "1500"},
        {"price without a currency before foreign ones, 3.0",
         "<ProductSupply><SupplyDetail><Price><PriceType>05</PriceType><CurrencyCode>GBP</CurrencyCode><PriceAmount>"
         "9</PriceAmount></Price><Price><PriceType>05</PriceType><PriceAmount>700</PriceAmount></Price></SupplyDetail>"
         "<SupplyDetail><Price><PriceType>05</PriceType><CurrencyCode>EUR</CurrencyCode><PriceAmount>8</PriceAmount>"
         "</Price></SupplyDetail></ProductSupply>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadDiscountedPrice(d, p)); }, "700"},
        {"only foreign prices: the first",
         "<ProductSupply><SupplyDetail><Price><PriceType>02</PriceType><CurrencyCode>AUD</CurrencyCode><PriceAmount>"
         "30</PriceAmount></Price><Price><PriceType>02</PriceType><CurrencyCode>GBP</CurrencyCode><PriceAmount>15"
         "</PriceAmount></Price></SupplyDetail></ProductSupply>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadDiscountedPrice(d, p)); }, "30"},
        {"discount of the rouble price",
         "<ProductSupply><SupplyDetail><Price><PriceType>05</PriceType><CurrencyCode>USD</CurrencyCode><Discount>"
         "<DiscountPercent>40</DiscountPercent></Discount><PriceAmount>6</PriceAmount></Price><Price><PriceType>05"
         "</PriceType><CurrencyCode>RUB</CurrencyCode><Discount><DiscountPercent>25</DiscountPercent></Discount>"
         "<PriceAmount>600</PriceAmount></Price></SupplyDetail></ProductSupply>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadDiscountPercent(d, p)); }, "25"},
        {"VAT of a Tax without TaxType, of the rouble price",
         "<ProductSupply><SupplyDetail><Price><PriceType>02</PriceType><CurrencyCode>GBP</CurrencyCode><Tax>"
         "<TaxRatePercent>0</TaxRatePercent></Tax></Price><Price><PriceType>02</PriceType><CurrencyCode>RUB"
         "</CurrencyCode><Tax><TaxRatePercent>10</TaxRatePercent></Tax></Price></SupplyDetail></ProductSupply>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadTaxRate(d, p)); }, "10"},
        {"VAT: a Tax of another type is not VAT",
         "<ProductSupply><SupplyDetail><Price><PriceType>01</PriceType><Tax><TaxType>02</TaxType><TaxRatePercent>5"
         "</TaxRatePercent></Tax></Price></SupplyDetail></ProductSupply>",
         [](const TXMLDocument& d, XmlNode p) { return num(ReadTaxRate(d, p)); }, "0"},
        {"pages of extent type 11 before 07, 08 and 10",
         "<DescriptiveDetail><Extent><ExtentType>10</ExtentType><ExtentValue>4</ExtentValue></Extent><Extent>"
         "<ExtentType>08</ExtentType><ExtentValue>3</ExtentValue></Extent><Extent><ExtentType>07</ExtentType>"
         "<ExtentValue>2</ExtentValue></Extent><Extent><ExtentType>11</ExtentType><ExtentValue>1</ExtentValue>"
         "</Extent></DescriptiveDetail>",
         ReadPages, "1"},
        {"pages of extent type 07 before 08 and 10",
         "<DescriptiveDetail><Extent><ExtentType>10</ExtentType><ExtentValue>4</ExtentValue></Extent><Extent>"
         "<ExtentType>08</ExtentType><ExtentValue>3</ExtentValue></Extent><Extent><ExtentType>07</ExtentType>"
         "<ExtentValue>2</ExtentValue></Extent></DescriptiveDetail>",
         ReadPages, "2"},
        {"pages of extent type 08 before 10",
         "<DescriptiveDetail><Extent><ExtentType>10</ExtentType><ExtentValue>4</ExtentValue></Extent><Extent>"
         "<ExtentType>08</ExtentType><ExtentValue>3</ExtentValue></Extent></DescriptiveDetail>",
         ReadPages, "3"},
        {"pages of extent type 10",
         "<DescriptiveDetail><Extent><ExtentType>10</ExtentType><ExtentValue>4</ExtentValue></Extent></DescriptiveDetail>",
         ReadPages, "4"},
        {"pages: type 06 before type 11",
         "<DescriptiveDetail><Extent><ExtentType>11</ExtentType><ExtentValue>1</ExtentValue></Extent><Extent>"
         "<ExtentType>06</ExtentType><ExtentValue>6</ExtentValue></Extent></DescriptiveDetail>",
         ReadPages, "6"},
        {"ISBN of a GTIN-13 of a book",
         "<ProductIdentifier><ProductIDType>03</ProductIDType><IDValue>9785699123452</IDValue></ProductIdentifier>",
         ReadIsbn, "9785699123452"},
        {"ISBN of a GTIN-13 with prefix 979",
         "<ProductIdentifier><ProductIDType>03</ProductIDType><IDValue>979-10-90636-07-1</IDValue></ProductIdentifier>",
         ReadIsbn, "979-10-90636-07-1"},
        {"no ISBN of another GTIN-13",
         "<ProductIdentifier><ProductIDType>03</ProductIDType><IDValue>4600000000008</IDValue></ProductIdentifier>",
         ReadIsbn, ""},
        {"an ISBN-13 before a GTIN-13",
         "<ProductIdentifier><ProductIDType>03</ProductIDType><IDValue>9785000000001</IDValue></ProductIdentifier>"
         "<ProductIdentifier><ProductIDType>15</ProductIDType><IDValue>9785699123452</IDValue></ProductIdentifier>",
         ReadIsbn, "9785699123452"},
        {"height in inches becomes cm",
         "<DescriptiveDetail><Measure><MeasureType>01</MeasureType><Measurement>8.5</Measurement>"
         "<MeasureUnitCode>in</MeasureUnitCode></Measure></DescriptiveDetail>",
         ReadHeight, decimal("21", "59")},
        {"width in cm as written",
         "<DescriptiveDetail><Measure><MeasureType>02</MeasureType><Measurement>14.5</Measurement>"
         "<MeasureUnitCode>cm</MeasureUnitCode></Measure></DescriptiveDetail>",
         ReadWidth, "14.5"},
        {"weight in pounds becomes grams",
         "<DescriptiveDetail><Measure><MeasureType>08</MeasureType><Measurement>1.5</Measurement>"
         "<MeasureUnitCode>lb</MeasureUnitCode></Measure></DescriptiveDetail>",
         ReadWeight, decimal("680", "39")},
        {"weight in ounces becomes grams",
         "<Measure><MeasureTypeCode>08</MeasureTypeCode><Measurement>10</Measurement><MeasureUnitCode>oz"
         "</MeasureUnitCode></Measure>",
         ReadWeight, decimal("283", "5")},
        {"weight in g as written", "<Measure><MeasureTypeCode>08</MeasureTypeCode><Measurement>300</Measurement>"
                                   "<MeasureUnitCode>g</MeasureUnitCode></Measure>",
         ReadWeight, "300"},
        {"measure without a unit as written",
         "<Measure><MeasureTypeCode>03</MeasureTypeCode><Measurement>2,5</Measurement></Measure>", ReadThickness, "2,5"},
        {"measure in an unknown unit is not read, the next place is",
         "<Measure><MeasureTypeCode>01</MeasureTypeCode><Measurement>800</Measurement><MeasureUnitCode>px"
         "</MeasureUnitCode></Measure><DescriptiveDetail><Measure><MeasureType>01</MeasureType><Measurement>20"
         "</Measurement><MeasureUnitCode>cm</MeasureUnitCode></Measure></DescriptiveDetail>",
         ReadHeight, "20"},
        {"stamp measure in cm becomes mm",
         "<DescriptiveDetail><Measure><MeasureType>12</MeasureType><Measurement>2.5</Measurement><MeasureUnitCode>cm"
         "</MeasureUnitCode></Measure></DescriptiveDetail>",
         [](const TXMLDocument& d, XmlNode p) { return ReadMeasure(d, p, QStringLiteral("12"), QStringLiteral("mm")); },
         "25"},
        {"coin weight in ounces becomes grams",
         "<DescriptiveDetail><Measure><MeasureType>08</MeasureType><Measurement>1</Measurement><MeasureUnitCode>oz"
         "</MeasureUnitCode></Measure></DescriptiveDetail>",
         [](const TXMLDocument& d, XmlNode p) { return ReadMeasure(d, p, QStringLiteral("08"), QStringLiteral("gr")); },
         decimal("28", "35")},
        {"author list: a name without names before key has no blank",
         "<Contributor><ContributorRole>A01</ContributorRole><KeyNames>Гомер</KeyNames></Contributor>"
         "<Contributor><ContributorRole>A01</ContributorRole><NamesBeforeKey>Лев</NamesBeforeKey><KeyNames>Толстой"
         "</KeyNames></Contributor>",
         ReadAuthorList, "Гомер, Лев Толстой"},
        {"author list: the person name when key names are missing",
         "<DescriptiveDetail><Contributor><ContributorRole>A01</ContributorRole><PersonName>Jane Smith</PersonName>"
         "</Contributor><Contributor><ContributorRole>A01</ContributorRole><PersonNameInverted>Küng, Hans"
         "</PersonNameInverted></Contributor><Contributor><ContributorRole>A01</ContributorRole><CorporateName>"
         "ООО</CorporateName></Contributor></DescriptiveDetail>",
         ReadAuthorList, "Jane Smith, Hans Küng"},
        {"title trimmed at both ends",
         "<Title><TitleType>01</TitleType><TitleText>\n    Война и мир  \n</TitleText></Title>", ReadTitle,
         "Война и мир"},
        {"indented annotation trimmed, its lines kept",
         "<OtherText><TextTypeCode>01</TextTypeCode><Text>\n      Первая строка.\n      Вторая строка.\n    </Text>"
         "</OtherText>",
         ReadAnnotation, "Первая строка.\n      Вторая строка."},
        {"XHTML paragraphs and breaks become line breaks",
         "<CollateralDetail><TextContent><TextType>03</TextType><Text textformat=\"05\">\n  <p>Первый абзац.</p>\n"
         "  <p>\n    Второй <b>абзац</b>,<br/>с переносом.\n  </p>\n</Text></TextContent></CollateralDetail>",
         ReadAnnotation, "Первый абзац.\nВторой абзац,\nс переносом."},
        {"XHTML of a namespace, two breaks in a row",
         "<CollateralDetail><TextContent><TextType>03</TextType><Text textformat=\"05\"><x:div "
         "xmlns:x=\"http://www.w3.org/1999/xhtml\">Строка<x:br/><x:br/>Через одну</x:div></Text></TextContent>"
         "</CollateralDetail>",
         ReadAnnotation, "Строка\n\nЧерез одну"},
        {"2.1 picture of type 07",
         "<MediaFile><MediaFileTypeCode>04</MediaFileTypeCode><MediaFileLink>a.jpg</MediaFileLink></MediaFile>"
         "<MediaFile><MediaFileTypeCode>07</MediaFileTypeCode><MediaFileLink>b.jpg</MediaFileLink></MediaFile>",
         [](const TXMLDocument& d, XmlNode p) { return ReadMediaFileLink(d, p, QStringLiteral("07")); }, "b.jpg"},
    };
}

// A message holding one product per case, loaded once.
class ReaderCases : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The order matters: first the locale, because
    // cases() builds some expected texts with its separator, then the file, then the document
    // loaded from it. If an ASSERT stops it halfway, the pointers not yet set stay null.
    static void SetUpTestSuite()
    {
        tomarel::platform::WorkstationLocale locale;
        locale.decimalSeparator = QLatin1Char(',');
        tomarel::platform::setWorkstationLocale(locale);

        // Kept on the heap and not as a local, so that the directory is still there for the tests
        // that follow and is released in TearDownTestSuite.
        s_dir = new tomarel::test::TempDir;
        // The declaration names UTF-8 because the fragments are written out as the bytes of the
        // source literals, Cyrillic included, with no conversion on the way.
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ONIXMessage>";
        // One Product per row, in table order. Nothing in the message ties a product to its row
        // except this order.
        for (const Case& c : cases())
            xml += QByteArray("<Product>") + c.productXml + "</Product>";
        xml += "</ONIXMessage>";
        const QString file = s_dir->file(QStringLiteral("cases.xml"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
        // QFile buffers what is written. The file is closed before loading because LoadFromFile
        // opens it again by name and would otherwise meet a file that may still be incomplete.
        f.close();
        s_doc = new TXMLDocument;
        ASSERT_TRUE(s_doc->LoadFromFile(file));
    }
    static void TearDownTestSuite()
    {
        // The document goes before the directory that holds its file. Deleting a null pointer does
        // nothing, so this also works after a setup that stopped early.
        delete s_doc;
        delete s_dir;
    }

    // Static because gtest makes a new fixture object for each test, and ordinary members would be
    // lost between them. The inline lets them be defined here in the class.
    static inline tomarel::test::TempDir* s_dir = nullptr;
    static inline TXMLDocument* s_doc = nullptr;
};

// Runs the table. For prices its rows fix this choice: type 05 goes before other types, and among
// prices of one type roubles go first, then a price without a currency, then the first foreign
// one. With 30 AUD, 1500 RUB and 20 EUR, all of type 05, the reader has to give 1500. Discount and
// VAT are taken from the price chosen in this way, so 25 is expected and not the 40 of the dollar
// price before it.
TEST_F(ReaderCases, EachReaderTakesItsPlacesInOrder)
{
    // Built anew, not kept from the setup. The separator is still the comma set there, so the list
    // is the same as the one the message was written from.
    const QList<Case> all = cases();
    const QList<XmlNode> products = s_doc->SelectNodes(s_doc->DocumentElement(), QStringLiteral("Product"));
    // Must be ASSERT: the loop indexes products with the row number, which would run past the end
    // of a shorter list. Equal sizes also rule out a product lost on the way, which would shift
    // the later rows onto the wrong fragments.
    ASSERT_EQ(products.size(), all.size());
    // Both sides are compared as std::string, which gtest prints as text on a failure, and the
    // row's name is added to tell which of the rows it was.
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].read(*s_doc, products[i]).toStdString(), all[i].expected.toStdString()) << all[i].name;
}

// A lookup that finds nothing yields a null node, and callers may pass it straight on. Each reader
// of the table has to take it without touching it.
TEST_F(ReaderCases, NullProductReadsEmpty)
{
    for (const Case& c : cases()) {
        // The document is a real one and only the node is null, so this says nothing about a
        // missing document.
        const QString v = c.read(*s_doc, nullptr);
        // Text and list readers give an empty text. Numeric ones give 0, which num() turns into
        // "0", so both forms are accepted.
        EXPECT_TRUE(v.isEmpty() || v == QLatin1String("0")) << c.name;
    }
}

// Writes a one-product (or header-only) message and loads it.
class SmallMessage {
public:
    // Builds the message around the body, which is inserted as it is and so has to be well formed
    // and escaped already. The root name and its attributes can be changed for the tests of
    // another root element and of a default namespace. The checks are EXPECT because gtest's
    // ASSERT macros return from the function and do not compile in a constructor; after a failed
    // load the object exists all the same, and node() has nothing to find.
    explicit SmallMessage(const QByteArray& body, const char* root = "ONIXMessage", const char* rootAttributes = "")
    {
        const QString file = m_dir.file(QStringLiteral("m.xml"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Without attributes the start tag reads "<ONIXMessage >", which XML allows. The root name
        // is used twice, so that the end tag matches it.
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + QByteArray(root) + " " + rootAttributes + ">" + body
                + "</" + QByteArray(root) + ">");
        // Flushes the buffered text to disk before the document reads the file by its name.
        f.close();
        EXPECT_TRUE(m_doc.LoadFromFile(file));
    }
    const TXMLDocument& doc() const { return m_doc; }
    // The path starts below the root element, so "Header" or "Product[1]" works under whatever
    // name the root has. Indexes count from 0, and a path without one gives the first match. The
    // node belongs to m_doc, so it must not be used after the SmallMessage is gone.
    XmlNode node(const char* path) const { return m_doc.SelectNode(m_doc.DocumentElement(), QString::fromUtf8(path)); }

private:
    // Declared before the document, so it is built first and destroyed last: the constructor needs
    // the directory for its file, and the document is gone before the directory is.
    tomarel::test::TempDir m_dir;
    TXMLDocument m_doc;
};

TEST(HeaderReaders, BothDialectsAndOtherGenerators)
{
    // The 2.1 form, with the values directly under Header. SentDate carries a time, 201307281805,
    // and just its first eight digits make the date: 28 July 2013.
    const SmallMessage m21("<Header><FromSAN>7701234567</FromSAN><MessageNumber>12</MessageNumber>"
                           "<SentDate>201307281805</SentDate><MessageNote>Tomarel 3.5 ONIX 2.1-Varnel</MessageNote>"
                           "</Header>");
    const XmlNode h21 = m21.node("Header");
    EXPECT_EQ(ReadSenderId(m21.doc(), h21), "7701234567");
    EXPECT_EQ(ReadMessageNumber(m21.doc(), h21), "12");
    EXPECT_EQ(ReadSentDate(m21.doc(), h21), QDate(2013, 7, 28));
    EXPECT_EQ(ReadMessageNote(m21.doc(), h21), "Tomarel 3.5 ONIX 2.1-Varnel");

    // The 3.0 form. The first SenderIdentifier, of type 02, must be passed over for the second,
    // which has type 01 and a type name, so a reader taking the first IDValue would give "x". The
    // root element has another name here, which does not matter to the readers because they get
    // the header node.
    const SmallMessage m30("<Header><Sender><SenderIdentifier><SenderIDType>02</SenderIDType><IDValue>x</IDValue>"
                           "</SenderIdentifier><SenderIdentifier><SenderIDType>01</SenderIDType><IDTypeName>ИНН"
                           "</IDTypeName><IDValue>7709876543</IDValue></SenderIdentifier><SenderName>Изд</SenderName>"
                           "</Sender><SentDateTime>20100510T111500-0400</SentDateTime></Header>",
                           "RUSONIXMessage");
    const XmlNode h30 = m30.node("Header");
    EXPECT_EQ(ReadSenderId(m30.doc(), h30), "7709876543");
    // The text goes on after the date with a T, seconds and a time offset; the date is expected as
    // written.
    EXPECT_EQ(ReadSentDate(m30.doc(), h30), QDate(2010, 5, 10));

    // A third place for the date, used by neither of the messages above. The day is 29 February,
    // which is valid as 2024 is a leap year.
    const SmallMessage other("<Header><MessageDate>20240229</MessageDate></Header>");
    EXPECT_EQ(ReadSentDate(other.doc(), other.node("Header")), QDate(2024, 2, 29));
}

TEST(HeaderReaders, UnreadableDateFallsThroughToTheNextPlace)
{
    // The first date has the eight characters of a full one but is no number. ParseOnixDate throws
    // on such a text, as its own tests show with "2026AB07", yet the reader must not pass that on:
    // it goes to SentDateTime and takes 2 January 2024 from there.
    const SmallMessage bad("<Header><SentDate>2024ab01</SentDate><SentDateTime>20240102T1200</SentDateTime></Header>");
    EXPECT_EQ(ReadSentDate(bad.doc(), bad.node("Header")), QDate(2024, 1, 2));

    // Here the text is too short for a date and there is no second place to go to, so the result
    // is an invalid QDate. A caller has to check isValid().
    const SmallMessage none("<Header><SentDate>2024-1</SentDate></Header>");
    EXPECT_FALSE(ReadSentDate(none.doc(), none.node("Header")).isValid());
    EXPECT_TRUE(ReadSenderId(none.doc(), none.node("Header")).isEmpty());
    // A message without a header gives a null node, which has to read like a header without a
    // date.
    EXPECT_FALSE(ReadSentDate(none.doc(), nullptr).isValid());
}

TEST(AuthorListReaders, CountAndNthInTheLayoutOfTheProduct)
{
    // Three products: authors directly in Product, authors in DescriptiveDetail, and no author at
    // all. The extra contributors with one-letter names are there to be left out, so that a wrong
    // count or a shifted index shows.
    const SmallMessage m(
        // 2.1: authors directly in Product; the DescriptiveDetail one is not counted.
        "<Product><Contributor><ContributorRole>A01</ContributorRole><KeyNames>Ильф</KeyNames>"
        "<NamesBeforeKey>И.</NamesBeforeKey></Contributor><Contributor><ContributorRole>B06</ContributorRole>"
        "<KeyNames>X</KeyNames></Contributor><Contributor><ContributorRole>A01</ContributorRole>"
        "<KeyNames>Петров</KeyNames><NamesBeforeKey>Е.</NamesBeforeKey></Contributor><DescriptiveDetail>"
        "<Contributor><ContributorRole>A01</ContributorRole><KeyNames>Y</KeyNames></Contributor>"
        "</DescriptiveDetail></Product>"
        // 3.0: authors of the first DescriptiveDetail.
        "<Product><DescriptiveDetail><Contributor><ContributorRole>A01</ContributorRole><KeyNames>Стругацкий"
        "</KeyNames><NamesBeforeKey>А.</NamesBeforeKey></Contributor><Contributor><ContributorRole>A01"
        "</ContributorRole><KeyNames>Стругацкий</KeyNames><NamesBeforeKey>Б.</NamesBeforeKey></Contributor>"
        "<Contributor><ContributorRole>A01</ContributorRole><PersonNameInverted>Smith, J.</PersonNameInverted>"
        "</Contributor></DescriptiveDetail></Product>"
        "<Product><Contributor><ContributorRole>B06</ContributorRole><KeyNames>X</KeyNames></Contributor></Product>");
    const TXMLDocument& d = m.doc();
    const XmlNode flat = m.node("Product[0]");
    // The two contributors of role A01 directly in Product. As soon as authors are found there,
    // the one in DescriptiveDetail is not added to them, otherwise this would be 3.
    EXPECT_EQ(ReadAuthorCount(d, flat), 2);
    // The index runs over the authors, not over the contributors: number 1 is the third
    // Contributor element, since the second has role B06 and is not counted.
    EXPECT_EQ(ReadAuthorKeyNamesAt(d, flat, 1), "Петров");
    EXPECT_EQ(ReadAuthorNamesBeforeKeyAt(d, flat, 1), "Е.");
    // One past the last author gives an empty text, so a caller's loop that goes too far reads
    // nothing and does not fail.
    EXPECT_EQ(ReadAuthorKeyNamesAt(d, flat, 2), "");

    const XmlNode grouped = m.node("Product[1]");
    // The third author has just an inverted name and counts like the others; the count goes by the
    // role, not by the presence of KeyNames.
    EXPECT_EQ(ReadAuthorCount(d, grouped), 3);
    // The first two authors share their key names, so it is the names before the key that tell
    // whether the index was followed.
    EXPECT_EQ(ReadAuthorNamesBeforeKeyAt(d, grouped, 1), "Б.");
    // "Smith, J." is split at the comma, and the blank after the comma does not stay in the second
    // part, "J.".
    EXPECT_EQ(ReadAuthorKeyNamesAt(d, grouped, 2), "Smith");
    EXPECT_EQ(ReadAuthorNamesBeforeKeyAt(d, grouped, 2), "J.");

    // The product has a contributor, but not of the author's role. That is a count of 0, and
    // reading number 0 gives an empty text.
    EXPECT_EQ(ReadAuthorCount(d, m.node("Product[2]")), 0);
    EXPECT_EQ(ReadAuthorKeyNamesAt(d, m.node("Product[2]"), 0), "");
}

TEST(PictureReaders, Onix30PicturesWithTheirSizes)
{
    // Three resources, of which two count as pictures. The middle one differs from them in its
    // content type, 15 in place of 01, and stands between them on purpose: an index that counted
    // resources would give inside.jpg as the second picture.
    const SmallMessage m(
        "<Product><CollateralDetail>"
        "<SupportingResource><ResourceContentType>01</ResourceContentType><ResourceMode>03</ResourceMode>"
        "<ResourceVersion><ResourceForm>02</ResourceForm><ResourceVersionFeature><ResourceVersionFeatureType>02"
        "</ResourceVersionFeatureType><FeatureValue>600</FeatureValue></ResourceVersionFeature>"
        "<ResourceVersionFeature><ResourceVersionFeatureType>03</ResourceVersionFeatureType><FeatureValue>400"
        "</FeatureValue></ResourceVersionFeature><ResourceLink>front.jpg</ResourceLink></ResourceVersion>"
        "</SupportingResource>"
        // Not a picture: another content type.
        "<SupportingResource><ResourceContentType>15</ResourceContentType><ResourceMode>03</ResourceMode>"
        "<ResourceVersion><ResourceForm>02</ResourceForm><ResourceLink>inside.jpg</ResourceLink></ResourceVersion>"
        "</SupportingResource>"
        // A picture whose downloadable version comes second and whose sizes are not numbers.
        "<SupportingResource><ResourceContentType>01</ResourceContentType><ResourceMode>03</ResourceMode>"
        "<ResourceVersion><ResourceForm>01</ResourceForm><ResourceLink>http://x/back</ResourceLink>"
        "</ResourceVersion><ResourceVersion><ResourceForm>02</ResourceForm><ResourceVersionFeature>"
        "<ResourceVersionFeatureType>02</ResourceVersionFeatureType><FeatureValue>big</FeatureValue>"
        "</ResourceVersionFeature><ResourceLink>back.jpg</ResourceLink></ResourceVersion></SupportingResource>"
        "</CollateralDetail></Product>");
    const XmlNode p = m.node("Product");
    // ASSERT, as the reads below go by the numbers 0 and 1 of these two pictures.
    ASSERT_EQ(ReadPictureCount(m.doc(), p), 2);
    const PictureLink first = ReadPicture(m.doc(), p, 0);
    EXPECT_EQ(first.link, "front.jpg");
    // The sizes are features of the version, told apart by their type: 02 holds the height, 03 the
    // width. Reading them by position would also give 600 and 400 here, so the type codes are what
    // to keep in mind when changing this.
    EXPECT_EQ(first.height, 600);
    EXPECT_EQ(first.width, 400);
    // Number 1 is the third SupportingResource. Its first version has form 01 and its second form
    // 02, and the link has to come from the second.
    const PictureLink second = ReadPicture(m.doc(), p, 1);
    EXPECT_EQ(second.link, "back.jpg");
    // The height is the word "big", which is no number, and the width is missing altogether. Both
    // give 0, so 0 means an unknown size.
    EXPECT_EQ(second.height, 0);
    EXPECT_EQ(second.width, 0);
    // Past the last picture the link is empty, in the same way as for authors.
    EXPECT_EQ(ReadPicture(m.doc(), p, 2).link, "");
}

// Several roles at once give what each role gives alone: the 2.1 place
// first, the 3.0 one when that gives nothing, the indexed nodes of two
// DescriptiveDetails, a contributor without a role for the empty role.
TEST(ContributorsByRole, AllAtOnceAsOneByOne)
{
    // The first product spreads the roles over three places: Product itself and two
    // DescriptiveDetails. The direct contributor of role B06 has no name, so that the reader has
    // to go on to the grouped one, while C01 has a name in both places. The second product is
    // empty and must give an empty text for each role.
    const SmallMessage m(
        "<Product><Contributor><ContributorRole>C01</ContributorRole><KeyNames>Плоский</KeyNames></Contributor>"
        "<Contributor><ContributorRole>B06</ContributorRole></Contributor>"
        "<DescriptiveDetail><Contributor><ContributorRole>B06</ContributorRole><KeyNames>Переводов</KeyNames>"
        "</Contributor><Contributor><KeyNames>Безролев</KeyNames></Contributor></DescriptiveDetail>"
        "<DescriptiveDetail><Contributor><ContributorRole>A07</ContributorRole><KeyNames>Второй</KeyNames>"
        "</Contributor><Contributor><ContributorRole>C01</ContributorRole><KeyNames>Групповой</KeyNames>"
        "</Contributor></DescriptiveDetail></Product><Product/>");
    // What the first product gives: C01 is found directly in Product and wins over the grouped
    // one. B06 has no name there and comes from the first DescriptiveDetail. A07 stays empty,
    // because Contributor[0] and Contributor[1] are already found in the first group, which hides
    // those of the second. B11 and the role with the Cyrillic letter are not in the message. The
    // empty role finds the contributor without a ContributorRole.
    const QStringList roles{"C01", "B06", "A07", "B11", "М01", ""};
    for (const char* path : {"Product[0]", "Product[1]"}) {
        SCOPED_TRACE(path);
        const XmlNode p = m.node(path);
        QStringList oneByOne;
        for (const QString& role : roles)
            oneByOne.append(ReadContributorByRole(m.doc(), p, role));
        // Compared as lists, so the joint read has to return one entry per role, in the order of
        // the roles asked for, with an empty text where nothing is found.
        EXPECT_EQ(ReadContributorsByRole(m.doc(), p, roles), oneByOne);
    }
    // The indexed nodes of the second DescriptiveDetail lie beyond the first's count.
    EXPECT_EQ(ReadContributorsByRole(m.doc(), m.node("Product[0]"), roles),
              (QStringList{"Плоский", "Переводов", "", "", "", "Безролев"}));
}

// The reference for ReadOnix30Fields: the values in the order of Onix30Fields(), one per field and
// empty where nothing is found. The joint read must keep that order, since a caller can match a
// value to its field by position alone.
QStringList allOneByOne(const TXMLDocument& doc, XmlNode p)
{
    QStringList values;
    for (const Onix30Field& f : Onix30Fields())
        values.append(ReadOnix30Field(doc, p, f));
    return values;
}

// Writes a product from the field list itself and reads it back, so a new field of an existing
// kind is covered without a change here, apart from the count at the end. A new kind in Onix30Read
// needs its own branch in the switch, or its value is expected without having been written.
TEST(Onix30Fields, EveryFieldReadsFromItsPlace)
{
    // Each field once, distinct values, in a product of the 3.0 form.
    QByteArray dd;
    // The two groups are collected separately because the fields of both come mixed in the list,
    // while each group has to be one element in the message.
    QByteArray pd;
    // Keyed by attribute, and filled only for the fields that were written. A field missing from
    // it is passed over when the values are compared.
    QHash<QString, QString> expected;
    int i = 0;
    // The list is walked in its own order, and this matters for contributors: a KeyNames field
    // opens the element and the NamesBeforeKey field after it closes it. Another field written
    // between the two would land inside the Contributor.
    for (const Onix30Field& f : Onix30Fields()) {
        // A different value for each field, v1, v2 and so on, so that a reader looking in a
        // neighbour's place gives a wrong text and not one that happens to agree. Skipped fields
        // use up a number too, which does no harm.
        const QString value = QStringLiteral("v%1").arg(++i);
        const QByteArray v = value.toUtf8();
        switch (f.read) {
        // The path becomes nested elements. For DescriptiveDetail/Screen/Size the start tags add
        // up to <Screen><Size> and the end tags, each put in front of the earlier ones, to
        // </Size></Screen>, with the value in between.
        case Onix30Read::Path: {
            const QStringList steps = f.arg.split(QLatin1Char('/'));
            // The first step only picks the group. Paths that do not begin with PublishingDetail
            // go to the descriptive one.
            QByteArray& target = steps.first() == QLatin1String("PublishingDetail") ? pd : dd;
            QByteArray open;
            QByteArray close;
            // Starts at 1 because the group element itself is written once for all fields, when
            // the message is put together.
            for (int s = 1; s < steps.size(); ++s) {
                open += "<" + steps[s].toUtf8() + ">";
                close.prepend("</" + steps[s].toUtf8() + ">");
            }
            // Each path brings its own parents, so two fields below Screen make two Screen
            // elements. The reader therefore has to find a value also when the first Screen does
            // not hold it.
            target += open + v + close;
            break;
        }
        // The part with a form comes first and holds 9. The reader has to skip it and take the
        // number of the part without a form, so 9 in the result would mean that it took the first
        // part.
        case Onix30Read::PartItems:
            dd += "<ProductPart><ProductForm>AC</ProductForm><NumberOfItemsOfThisForm>9</NumberOfItemsOfThisForm>"
                  "</ProductPart><ProductPart><NumberOfItemsOfThisForm>"
                + v + "</NumberOfItemsOfThisForm></ProductPart>";
            break;
        // The name of the scheme is what tells these subjects apart, as all of them are written
        // with the same identifier, 24.
        case Onix30Read::SubjectName:
            dd += "<Subject><SubjectSchemeIdentifier>24</SubjectSchemeIdentifier><SubjectSchemeName>" + f.arg.toUtf8()
                + "</SubjectSchemeName><SubjectCode>" + v + "</SubjectCode></Subject>";
            break;
        case Onix30Read::Measure:
            // Measures of one type repeat across fields; only the first of a type is expected back.
            if (dd.contains(QByteArray("<MeasureType>" + f.arg.toUtf8() + "<")))
                continue;
            // Values such as v12 are no numbers, so they must come back as written. The unit is
            // millimetres, in which these fields expect no conversion.
            dd += "<Measure><MeasureType>" + f.arg.toUtf8() + "</MeasureType><Measurement>" + v
                + "</Measurement><MeasureUnitCode>mm</MeasureUnitCode></Measure>";
            break;
        // The element is empty and its presence is the value, which reads as "v" and not as the
        // numbered text. That is why the expected value is stored here and continue, which acts on
        // the loop and not on the switch, skips the common one below.
        case Onix30Read::Used:
            dd += "<Used/>";
            expected.insert(f.attrId, QStringLiteral("v"));
            continue;
        // The date format 12 marks this date. The value is free text, as in the row of the table
        // with "1990-е", so it can be one of the numbered texts.
        case Onix30Read::Date12:
            pd += "<PublishingDate><PublishingDateRole>01</PublishingDateRole><DateFormat>12</DateFormat><Date>" + v
                + "</Date></PublishingDate>";
            break;
        // Leaves the Contributor open on purpose: the names before the key belong to the same
        // person and come from the next field.
        case Onix30Read::KeyNames:
            dd += "<Contributor><ContributorRole>" + f.arg.toUtf8() + "</ContributorRole><KeyNames>" + v
                + "</KeyNames>";
            break;
        // Closes the Contributor begun by the KeyNames field before it. Without such a field
        // before it the message would not be well formed and would fail to load.
        case Onix30Read::NamesBeforeKey:
            dd += "<NamesBeforeKey>" + v + "</NamesBeforeKey></Contributor>";
            break;
        }
        // Reached by the branches that end in break. A repeated measure and the Used flag leave
        // the loop round earlier with continue.
        expected.insert(f.attrId, value);
    }
    const SmallMessage m("<Product><DescriptiveDetail>" + dd + "</DescriptiveDetail><PublishingDetail>" + pd
                         + "</PublishingDetail></Product>");
    const XmlNode p = m.node("Product");
    // Stops here if the pieces did not make a well-formed message, since the readers would give
    // empty texts for a null node and each field would be reported as wrong.
    ASSERT_TRUE(p);
    QSet<QString> ids;
    for (const Onix30Field& f : Onix30Fields()) {
        // The expected values are stored by attribute, so a second field of the same name would
        // overwrite the first one's value and blur which of the two failed.
        EXPECT_FALSE(ids.contains(f.attrId)) << f.attrId.toStdString() << " listed twice";
        ids.insert(f.attrId);
        // Leaves out the measures whose type had been written already. Their text would be that of
        // the first field of the type, not their own.
        if (expected.contains(f.attrId)) {
            EXPECT_EQ(ReadOnix30Field(m.doc(), p, f).toStdString(), expected.value(f.attrId).toStdString())
                << f.attrId.toStdString();
        }
    }
    // Counts the distinct attributes of the whole list, also those not compared above. Adding or
    // removing a field means changing this number.
    EXPECT_EQ(ids.size(), 77); // every attribute the export writes only in 3.0
    EXPECT_EQ(ReadOnix30Fields(m.doc(), p), allOneByOne(m.doc(), p));
}

// The fields read all at once give what each gives alone, also where the
// same names repeat across two DescriptiveDetails, only a later one holds a
// nested path, names share their first letters, and where there is no
// DescriptiveDetail at all.
TEST(Onix30Fields, AllAtOnceAsOneByOne)
{
    // Three products for the joint read. The first has two DescriptiveDetails that repeat some
    // names and complete each other in others, the second has a PublishingDetail but no
    // DescriptiveDetail, the third is empty. Two element names contain a Cyrillic letter,
    // SсreenType and СaseMaterial, and must be kept so to match the field list.
    const SmallMessage m(
        "<Product><DescriptiveDetail><Model>first</Model><Storage><MemoryCard>sd</MemoryCard></Storage>"
        "<Screen><Size>5</Size></Screen><Subject><SubjectCode>none</SubjectCode></Subject>"
        "<Subject><SubjectSchemeName>MICHEL</SubjectSchemeName><SubjectCode>M-1</SubjectCode></Subject>"
        "<Measure><MeasureType>01</MeasureType><Measurement>21</Measurement><MeasureUnitCode>sm</MeasureUnitCode>"
        "</Measure></DescriptiveDetail>"
        "<DescriptiveDetail><Model>second</Model><Storage><Ram>8</Ram></Storage><Screen><SсreenType>IPS</SсreenType>"
        "</Screen><СaseMaterial>сталь</СaseMaterial><Used/><Measure><MeasureType>01</MeasureType>"
        "<Measurement>40</Measurement><MeasureUnitCode>mm</MeasureUnitCode></Measure></DescriptiveDetail>"
        "<PublishingDetail><Developer>Dev</Developer><PublishingDate><DateFormat>12</DateFormat><Date>2020</Date>"
        "</PublishingDate></PublishingDetail></Product>"
        "<Product><RecordReference>21</RecordReference><Model>flat</Model><PublishingDetail>"
        "<DownloadSize>7</DownloadSize></PublishingDetail></Product><Product/>");
    for (const char* path : {"Product[0]", "Product[1]", "Product[2]"}) {
        SCOPED_TRACE(path);
        const XmlNode p = m.node(path);
        ASSERT_TRUE(p);
        // Agreement alone would also hold if both ways of reading were wrong alike, so the values
        // themselves are checked after the loop.
        EXPECT_EQ(ReadOnix30Fields(m.doc(), p), allOneByOne(m.doc(), p));
    }
    // Kept as a list and searched by value, so these checks do not depend on where a field stands
    // in Onix30Fields().
    const QStringList first = ReadOnix30Fields(m.doc(), m.node("Product[0]"));
    // The value "first" is the Model of the first group. Storage and Screen exist there too, but
    // without Ram and SсreenType, so "8" and "IPS" have to come from the second group: a parent
    // without the wanted child does not end the search.
    for (const char* value : {"first", "8", "IPS", "сталь", "M-1", "40"})
        EXPECT_TRUE(first.contains(value)) << value;
    // The second Model must not appear, as the first one stands, and the subject without a scheme
    // name belongs to no field. The comparison is with whole entries, so "21" would not be found
    // inside a longer number.
    for (const char* value : {"second", "none", "21"})
        EXPECT_FALSE(first.contains(value)) << value;
    // The missing DescriptiveDetail must not keep the fields of PublishingDetail from being read.
    EXPECT_TRUE(ReadOnix30Fields(m.doc(), m.node("Product[1]")).contains("7"));
}

TEST(ReaderNamespaces, DefaultNamespaceReadsLikeNone)
{
    // The namespace is declared on the root and holds for the elements below it, while the paths
    // of the readers carry neither prefix nor namespace. In standard XPath such a path would not
    // match these elements.
    const SmallMessage m("<Product><RecordReference>R1</RecordReference><DescriptiveDetail><TitleDetail>"
                         "<TitleType>01</TitleType><TitleElement><TitleText>T</TitleText></TitleElement></TitleDetail>"
                         "</DescriptiveDetail></Product>",
                         "ONIXMessage", "xmlns=\"http://ns.editeur.org/onix/3.0/reference\" release=\"3.0\"");
    // The lookup already depends on the namespace being ignored. The two reads after it check a
    // direct child and a value several levels down.
    const XmlNode p = m.node("Product");
    EXPECT_EQ(ReadRecordReference(m.doc(), p), "R1");
    EXPECT_EQ(ReadTitle(m.doc(), p), "T");
}

} // namespace
