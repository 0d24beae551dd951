#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "onix/xml_document.h"

namespace tomarel::onix {

// Readers take one value out of a Header or Product element of a loaded ONIX
// message. Each tries the ONIX 2.1 place first, then the ONIX 3.0 place (and
// a few places of other generators), and returns the first non-empty text; so
// a message of either dialect reads without knowing its dialect. Element
// names are matched without their namespace, so a message in the EDItEUR
// default namespace reads like one without it. A null node gives an empty
// result everywhere.
//
// Texts come trimmed at both ends; line breaks inside stay, and the <br/> and
// <p> of an XHTML text become line breaks. Where a file states a price in
// several currencies, the price in roubles is read, else the one without a
// currency, else the first.
//
// The measure readers convert to the unit the catalogue holds; a measure in
// a unit they do not know gives nothing (ReadMeasureProblems names it).
//
// The numbers in the comments are the import's reading order.

// A measure not read: its value, its unit and its measure type.
inline const QString UnknownMeasureUnit =
    QStringLiteral("размер «%1» в единицах «%2» (тип %3) не загружен: единица измерения неизвестна");

// ---- Header ----------------------------------------------------------------

QString ReadSenderId(const TXMLDocument& doc, XmlNode header);       // H1, the sender's INN
QString ReadMessageNumber(const TXMLDocument& doc, XmlNode header);  // H2
// H3: a null date when none of the places holds a readable date.
QDate ReadSentDate(const TXMLDocument& doc, XmlNode header);
QString ReadMessageNote(const TXMLDocument& doc, XmlNode header);    // H4

// ---- Product ---------------------------------------------------------------

QString ReadRecordReference(const TXMLDocument& doc, XmlNode product);     // 1 article
QString ReadNotificationType(const TXMLDocument& doc, XmlNode product);    // 2 status
QString ReadAvailability(const TXMLDocument& doc, XmlNode product);        // 3
QString ReadBarcode(const TXMLDocument& doc, XmlNode product);             // 4 EAN-13
QString ReadTitle(const TXMLDocument& doc, XmlNode product);               // 5
QString ReadAuthorKeyNames(const TXMLDocument& doc, XmlNode product);      // 6 first A01
// 7; a GTIN-13 beginning 978 or 979 when the file gives no ISBN.
QString ReadIsbn(const TXMLDocument& doc, XmlNode product);
QString ReadAnnotation(const TXMLDocument& doc, XmlNode product);          // 8
// Numbers read leniently (12,5 and 12.5 alike); 0 when absent or not a number.
double ReadDiscountPercent(const TXMLDocument& doc, XmlNode product);      // 9
double ReadDiscountedPrice(const TXMLDocument& doc, XmlNode product);      // 10
double ReadPackQuantity(const TXMLDocument& doc, XmlNode product);         // 11
double ReadStockOnHand(const TXMLDocument& doc, XmlNode product);          // 12
// 13 VAT, percent; a 3.0 Tax without TaxType is VAT.
double ReadTaxRate(const TXMLDocument& doc, XmlNode product);
QString ReadSeriesIssn(const TXMLDocument& doc, XmlNode product);          // 14
QString ReadProductFormDescription(const TXMLDocument& doc, XmlNode product); // 15
QString ReadProductForm(const TXMLDocument& doc, XmlNode product);         // 16
QString ReadSubtitle(const TXMLDocument& doc, XmlNode product);            // 17
QString ReadAuthorNamesBeforeKey(const TXMLDocument& doc, XmlNode product); // 18 first A01
QString ReadEdition(const TXMLDocument& doc, XmlNode product);             // 19
QString ReadContributorStatement(const TXMLDocument& doc, XmlNode product); // 20
// 21: the A01 contributors directly in Product (2.1 layout), or when there are
// none those of the first DescriptiveDetail (3.0 layout). 22 and 23 take the
// n-th of them (from 0) in the same layout.
int ReadAuthorCount(const TXMLDocument& doc, XmlNode product);
QString ReadAuthorKeyNamesAt(const TXMLDocument& doc, XmlNode product, int n);      // 22
QString ReadAuthorNamesBeforeKeyAt(const TXMLDocument& doc, XmlNode product, int n); // 23
// The author list of a product without a statement of responsibility: the
// A01 contributors of 21 as names before key and key names (a PersonName
// when there are no key names), joined by ", "; of more than four the first
// three and " и др".
QString ReadAuthorList(const TXMLDocument& doc, XmlNode product);
QString ReadSeriesTitle(const TXMLDocument& doc, XmlNode product);         // 24
QString ReadSubscriptionIndex(const TXMLDocument& doc, XmlNode product);   // 25
QString ReadDustJacket(const TXMLDocument& doc, XmlNode product);          // 26 "v" or a 2.1 code
QString ReadFormFeatureDescription(const TXMLDocument& doc, XmlNode product); // 27
QString ReadIllustrationsNote(const TXMLDocument& doc, XmlNode product);   // 28
QString ReadMapScale(const TXMLDocument& doc, XmlNode product);            // 29
QString ReadPeriodicity(const TXMLDocument& doc, XmlNode product);         // 30
QString ReadPublisher(const TXMLDocument& doc, XmlNode product);           // 31
QString ReadCity(const TXMLDocument& doc, XmlNode product);                // 32
QString ReadPublicationYear(const TXMLDocument& doc, XmlNode product);     // 33, 4 characters
QString ReadAccompanyingMaterial(const TXMLDocument& doc, XmlNode product); // 34
QString ReadPrintRun(const TXMLDocument& doc, XmlNode product);            // 35
QString ReadPages(const TXMLDocument& doc, XmlNode product);               // 36
QString ReadUdc(const TXMLDocument& doc, XmlNode product);                 // 37
QString ReadUdcAuxiliary(const TXMLDocument& doc, XmlNode product);        // 38
QString ReadKtk(const TXMLDocument& doc, XmlNode product);                 // 39
QString ReadBbk(const TXMLDocument& doc, XmlNode product);                 // 40
// 41-44: grams and centimetres.
QString ReadWeight(const TXMLDocument& doc, XmlNode product);              // 41
QString ReadHeight(const TXMLDocument& doc, XmlNode product);              // 42
QString ReadWidth(const TXMLDocument& doc, XmlNode product);               // 43
QString ReadThickness(const TXMLDocument& doc, XmlNode product);           // 44
// Every Measure of a type the readers take (01, 02, 03, 08, 12) whose unit
// none of them knows, as UnknownMeasureUnit texts in document order.
QStringList ReadMeasureProblems(const TXMLDocument& doc, XmlNode product);
QString ReadLanguage(const TXMLDocument& doc, XmlNode product);            // 45, role "01"
QString ReadOriginalLanguage(const TXMLDocument& doc, XmlNode product);    // 46, role "02"
QString ReadAgeRating(const TXMLDocument& doc, XmlNode product);           // 47, "16+"
// 48: key names of the first contributor of the role ("C01", "B06", ...).
QString ReadContributorByRole(const TXMLDocument& doc, XmlNode product, const QString& role);
// The same for several roles at once, in their order.
QStringList ReadContributorsByRole(const TXMLDocument& doc, XmlNode product, const QStringList& roles);
QString ReadPackaging(const TXMLDocument& doc, XmlNode product);           // 49, "коробка", ...
QString ReadImprintPublisher(const TXMLDocument& doc, XmlNode product);    // 50, role "19"
QString ReadCountry(const TXMLDocument& doc, XmlNode product);             // 51
QString ReadExtent09(const TXMLDocument& doc, XmlNode product);            // 52
QString ReadFormFeature05(const TXMLDocument& doc, XmlNode product);       // 53
QString ReadAspectRatio(const TXMLDocument& doc, XmlNode product);         // 54, a code
QString ReadSoundTrack(const TXMLDocument& doc, XmlNode product);          // 55
QString ReadSupplier(const TXMLDocument& doc, XmlNode product);            // 56
QString ReadBitRate(const TXMLDocument& doc, XmlNode product);             // 57
QString ReadNumberOfParts(const TXMLDocument& doc, XmlNode product);       // 58
QString ReadTrackCount(const TXMLDocument& doc, XmlNode product);          // 59
QString ReadOriginalTitle(const TXMLDocument& doc, XmlNode product);       // 60
QString ReadYearFirstPublished(const TXMLDocument& doc, XmlNode product);  // 61, 4 characters
QString ReadCarrierFormat(const TXMLDocument& doc, XmlNode product);       // 62, a code
QString ReadContentType(const TXMLDocument& doc, XmlNode product);         // 63
QString ReadRegionsIncluded(const TXMLDocument& doc, XmlNode product);     // 64
QString ReadRegionsExcluded(const TXMLDocument& doc, XmlNode product);     // 65
QString ReadCountriesIncluded(const TXMLDocument& doc, XmlNode product);   // 66
QString ReadCountriesExcluded(const TXMLDocument& doc, XmlNode product);   // 67
QString ReadText22(const TXMLDocument& doc, XmlNode product);              // 68
// 69-75: CopyrightType, CopyrightYear, CopyrightAgreementType,
// CopyrightAgreementNum, CopyrightAgreementDate, CorporateName, PersonName.
QString ReadCopyrightPart(const TXMLDocument& doc, XmlNode product, const QString& child);
QString ReadDimensions(const TXMLDocument& doc, XmlNode product);          // 76
QStringList ReadSubtitleLanguages(const TXMLDocument& doc, XmlNode product);   // 77
QStringList ReadAudioTrackLanguages(const TXMLDocument& doc, XmlNode product); // 78
QString ReadTrademark(const TXMLDocument& doc, XmlNode product);           // 79
QString ReadCertificate(const TXMLDocument& doc, XmlNode product);         // 80, 2.1 place
QString ReadWarranty(const TXMLDocument& doc, XmlNode product);            // 81
QString ReadDecor(const TXMLDocument& doc, XmlNode product);               // 82
// 83: the text at a path below Product, for the values only ONIX 3.0 carries
// (see Onix30Fields()).
QString ReadProductPath(const TXMLDocument& doc, XmlNode product, const QString& path);
// 84: a stamp or coin class by its scheme name ("MICHEL", ...).
QString ReadSubjectByName(const TXMLDocument& doc, XmlNode product, const QString& schemeName);
// 85: the first Measure of the type in a DescriptiveDetail, in `unit`
// ("mm", "gr"; empty: unconverted); measures in "sm" (a book's own
// dimensions) are passed over.
QString ReadMeasure(const TXMLDocument& doc, XmlNode product, const QString& measureType,
                    const QString& unit = QString());
// The NumberOfItemsOfThisForm of the first DescriptiveDetail/ProductPart that
// names no ProductForm; the carrier parts (ReadNumberOfParts) name "AC".
QString ReadPartItemsWithoutForm(const TXMLDocument& doc, XmlNode product);
QString ReadUsed(const TXMLDocument& doc, XmlNode product);                // 86, "v" or empty
QString ReadDate12(const TXMLDocument& doc, XmlNode product);              // 87
struct ContributorNames {
    QString keyNames;
    QString namesBeforeKey;
};
// 88: the first contributor of the role in a DescriptiveDetail ("A07", "М01");
// the key names come from the first one of the role without a SequenceNumber
// when there is one.
ContributorNames ReadSecondContributor(const TXMLDocument& doc, XmlNode product, const QString& role);
// 89: the MediaFileLink of the 2.1 picture of the type ("04" or "07").
QString ReadMediaFileLink(const TXMLDocument& doc, XmlNode product, const QString& type);
// 90, 91: the ONIX 3.0 pictures.
struct PictureLink {
    QString link;
    int height = 0; // pixels, 0 when not a number
    int width = 0;
};
int ReadPictureCount(const TXMLDocument& doc, XmlNode product);
PictureLink ReadPicture(const TXMLDocument& doc, XmlNode product, int n);

// ---- The values only ONIX 3.0 carries ----------------------------------------

// How one of them is read back.
enum class Onix30Read {
    Path,          // ReadProductPath(arg)
    PartItems,     // ReadPartItemsWithoutForm
    SubjectName,   // ReadSubjectByName(arg)
    Measure,       // ReadMeasure(arg)
    Used,          // ReadUsed
    Date12,        // ReadDate12
    KeyNames,      // ReadSecondContributor(arg).keyNames
    NamesBeforeKey // ReadSecondContributor(arg).namesBeforeKey
};

struct Onix30Field {
    QString attrId; // the catalogue's attribute
    Onix30Read read;
    QString arg;
    QString unit; // of a Measure: the unit the attribute holds
};

// Every attribute the export writes only in ONIX 3.0, in the order of the
// export, with the reader that gives it back.
const QList<Onix30Field>& Onix30Fields();
// Each value belongs to the product classes whose description types carry
// the attribute; the import keeps it only for those.
QString ReadOnix30Field(const TXMLDocument& doc, XmlNode product, const Onix30Field& field);
// All of them at once, in the order of Onix30Fields(): what ReadOnix30Field
// gives for each, for a fraction of the walks.
QStringList ReadOnix30Fields(const TXMLDocument& doc, XmlNode product);

} // namespace tomarel::onix
