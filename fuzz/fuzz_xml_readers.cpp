// The XML loader and the product readers over whatever it accepts: every
// reader runs on every product of a loaded message.
#include "fuzz_support.h"
#include "onix/onix_readers.h"
#include "onix/xml_document.h"
#include "platform/error.h"

using namespace tomarel;
using onix::TXMLDocument;
using onix::XmlNode;

namespace {

// Calls the readers one after another and drops what they return, since only their behaviour on
// odd data matters. An exception from one of them leaves this function, and the caller goes on
// with the next product.
void readEverything(const TXMLDocument& doc, XmlNode p)
{
    using namespace onix;
    using Reader = QString (*)(const TXMLDocument&, XmlNode);
    // The table takes only readers that match the Reader type: document and node in, QString out.
    // Those with further arguments or another result are called by hand below.
    static const Reader readers[] = {
        ReadRecordReference, ReadNotificationType, ReadAvailability, ReadBarcode, ReadTitle,
        ReadAuthorKeyNames, ReadIsbn, ReadAnnotation, ReadSeriesIssn, ReadProductFormDescription,
        ReadProductForm, ReadSubtitle, ReadAuthorNamesBeforeKey, ReadEdition, ReadContributorStatement,
        ReadSeriesTitle, ReadSubscriptionIndex, ReadDustJacket, ReadFormFeatureDescription,
        ReadIllustrationsNote, ReadMapScale, ReadPeriodicity, ReadPublisher, ReadCity, ReadPublicationYear,
        ReadAccompanyingMaterial, ReadPrintRun, ReadPages, ReadUdc, ReadUdcAuxiliary, ReadKtk, ReadBbk,
        ReadWeight, ReadHeight, ReadWidth, ReadThickness, ReadLanguage, ReadOriginalLanguage, ReadAgeRating,
        ReadPackaging, ReadImprintPublisher, ReadCountry, ReadExtent09, ReadFormFeature05, ReadAspectRatio,
        ReadSoundTrack, ReadSupplier, ReadBitRate, ReadNumberOfParts, ReadTrackCount, ReadOriginalTitle,
        ReadYearFirstPublished, ReadCarrierFormat, ReadContentType, ReadRegionsIncluded, ReadRegionsExcluded,
        ReadCountriesIncluded, ReadCountriesExcluded, ReadText22, ReadDimensions, ReadTrademark,
        ReadCertificate, ReadWarranty, ReadDecor, ReadPartItemsWithoutForm, ReadUsed, ReadDate12,
    };
    for (Reader r : readers)
        (void)r(doc, p);
    (void)ReadDiscountPercent(doc, p);
    (void)ReadDiscountedPrice(doc, p);
    (void)ReadPackQuantity(doc, p);
    (void)ReadStockOnHand(doc, p);
    (void)ReadTaxRate(doc, p);
    // The count comes from the input, so the loop has its own limit of eight. With 20 authors n
    // runs from 0 to 7, and with none the two indexed readers are not called.
    const int authors = ReadAuthorCount(doc, p);
    for (int n = 0; n < authors && n < 8; ++n) {
        (void)ReadAuthorKeyNamesAt(doc, p, n);
        (void)ReadAuthorNamesBeforeKeyAt(doc, p, n);
    }
    (void)ReadContributorsByRole(doc, p, {QStringLiteral("A01"), QStringLiteral("B06"), QStringLiteral("C01")});
    (void)ReadCopyrightPart(doc, p, QStringLiteral("CopyrightYear"));
    (void)ReadSubtitleLanguages(doc, p);
    (void)ReadAudioTrackLanguages(doc, p);
    (void)ReadProductPath(doc, p, QStringLiteral("DescriptiveDetail/Measure/Measurement"));
    (void)ReadSubjectByName(doc, p, QStringLiteral("MICHEL"));
    (void)ReadMeasure(doc, p, QStringLiteral("08"));
    (void)ReadSecondContributor(doc, p, QStringLiteral("A07"));
    (void)ReadMediaFileLink(doc, p, QStringLiteral("04"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = fuzz::writeInput(data, size, QStringLiteral("input.xml"));
    TXMLDocument doc;
    // A file the loader refuses ends the run here, since there is no document to read.
    if (!doc.LoadFromFile(file))
        return 0;
    (void)onix::ReadSenderId(doc, doc.DocSelectNode(QStringLiteral("Header")));
    const int count = doc.DocCountNodes(QStringLiteral("Product"));
    // At most 64 products are read, which bounds the time of one run: a message with 200 products
    // is read from index 0 to 63.
    for (int i = 0; i < count && i < 64; ++i) {
        // The index is filled in from 0, so the first path is Product[0], whereas positions in
        // standard XPath start at 1.
        const XmlNode p = doc.DocSelectNode(QStringLiteral("Product[%1]").arg(i));
        // The try stands inside the loop so that a refused value costs only the rest of its own
        // product.
        try {
            readEverything(doc, p);
        } catch (const platform::TomarelError&) {
            // A reader refusing a value (a date that is no date) is an answer, not a fault.
        }
    }
    return 0;
}
