// Writes a price list of 10,000 typical books in ONIX 2.1 and in ONIX 3.0,
// then loads each and runs every reader the import runs on every product.
// Prints products per second (median of 3 runs) for load and read together
// and for the reading alone, and the rate of taking every product by its
// indexed path ("RUSONIXMessage/Product[i]") as the import does.

#include "onix/onix_functions.h"
#include "onix/onix_readers.h"
#include "onix/onix_writers.h"
#include "onix/product_values.h"
#include "onix/xml_document.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tomarel::onix;

namespace {

// Used for writing, for the check on the number read and for the indexed lookups, so the three
// stay in step.
constexpr int kProducts = 10000;
// An odd number, so the median is one of the measured runs.
constexpr int kRuns = 3;

// Builds the same book each time except for the record reference, annotation, title, picture name,
// cost and quantity, which follow i. That keeps the work per product nearly constant, while the
// number in the texts tells the products apart.
ProductValues typicalBook(int i)
{
    ProductValues p;
    const QString n = QString::number(i);
    p.setDescriptionTypeNo(1);
    p.setDefaultProductForm(QStringLiteral("BC"));
    p.setColumn(QStringLiteral("RecordReference"), QStringLiteral("КН-") + n);
    p.setColumn(QStringLiteral("STATUS_NO"), QStringLiteral("2"));
    p.setColumn(QStringLiteral("BARCODE"), QStringLiteral("4607001234561"));
    p.setColumn(QStringLiteral("F010a"), QStringLiteral("978-5-02-033218-6"));
    p.setColumn(QStringLiteral("ANNOTATION"),
                QStringLiteral("Аннотация книги номер ") + n + QStringLiteral(": роман о жизни, любви и войне."));
    p.setColumn(QStringLiteral("AVAILABILITY_STATUS"), QStringLiteral("21"));
    p.setAttr(QStringLiteral("F200a"), QStringLiteral("Название книги ") + n);
    p.setAttr(QStringLiteral("F200e"), QStringLiteral("роман"));
    p.setAttr(QStringLiteral("F700a"), QStringLiteral("Иванов"));
    p.setAttr(QStringLiteral("F700b"), QStringLiteral("И. И."));
    p.setAttr(QStringLiteral("F200f"), QStringLiteral("Иванов И. И., Петров П. П."));
    p.setAttr(QStringLiteral("F225a"), QStringLiteral("Библиотека классики"));
    p.setAttr(QStringLiteral("F210c"), QStringLiteral("Наука"));
    p.setAttr(QStringLiteral("F210a"), QStringLiteral("Москва"));
    p.setAttr(QStringLiteral("F210d"), QStringLiteral("2024"));
    p.setAttr(QStringLiteral("F215a"), QStringLiteral("320"));
    p.setAttr(QStringLiteral("F010b"), QStringLiteral("в пер."));
    p.setAttr(QStringLiteral("F675a"), QStringLiteral("821.161.1"));
    p.setAttr(QStringLiteral("BBK"), QStringLiteral("84(2Рос=Рус)6"));
    p.setAttr(QStringLiteral("F9123"), QStringLiteral("450"));
    p.setAttr(QStringLiteral("F215d"), QStringLiteral("21"));
    p.setAttr(QStringLiteral("F9121"), QStringLiteral("14"));
    p.setAttr(QStringLiteral("F9122"), QStringLiteral("2"));
    p.setAttr(QStringLiteral("F101a"), QStringLiteral("rus"));
    p.setAttr(QStringLiteral("F0109"), QStringLiteral("3000"));
    p.setAttr(QStringLiteral("ВК"), QStringLiteral("16+"));
    p.setAttr(QStringLiteral("b035"), QStringLiteral("Импринт"));
    // Cost and quantity repeat in cycles: i = 123 gives a cost of 373.5 and a quantity of 23.
    // Every fiftieth product has a quantity of 0, so the message also holds products with no
    // stock.
    p.setCost(350.5 + i % 100);
    p.setTax(10);
    p.setPrice(420);
    p.setQty(i % 50);
    p.setPackQuantity(12);
    p.setEffectiveDiscount(30);
    p.addPicture({QStringLiteral("cover") + n + QStringLiteral(".jpg"), QStringLiteral("04"), 400, 600});
    return p;
}

// Builds the whole message in memory, header first and then the products, and saves it in one go.
// Dialect 0 is ONIX 2.1 and 1 is ONIX 3.0, as main() labels them. Returns what SaveToFile reports,
// and main() stops on false.
bool writeMessage(const QString& file, int dialect)
{
    TXMLDocument doc;
    const XmlNode root = doc.NewDocument(QStringLiteral("RUSONIXMessage"), QString());
    const XmlNode header = doc.AddElement(root, QStringLiteral("Header"), QString());
    WriteSenderIdentifier(doc, header, QStringLiteral("7701234567"), dialect);
    WriteMessageNote(doc, header, QStringLiteral("Tomarel 3.5 RUSONIX"), dialect);
    for (int i = 0; i < kProducts; ++i)
        WriteProduct(doc, root, typicalBook(i), WriteContext{dialect, {}});
    return doc.SaveToFile(file);
}

// Sums what the readers return so that none of the work can be dropped.
qint64 g_sink = 0;

// Adds just the length, which costs next to nothing beside the reader itself. The sum is printed
// at the end of main(), so the compiler has to keep the calls.
void sink(const QString& s)
{
    g_sink += s.size();
}

// Every reader of the import, in its order.
void readProduct(const TXMLDocument& d, XmlNode p)
{
    sink(ReadRecordReference(d, p));
    sink(ReadNotificationType(d, p));
    sink(ReadAvailability(d, p));
    sink(ReadBarcode(d, p));
    sink(ReadTitle(d, p));
    sink(ReadAuthorKeyNames(d, p));
    sink(ReadIsbn(d, p));
    sink(ReadAnnotation(d, p));
    // The numeric readers are added up first and then cut to a whole number, since the sink is an
    // integer.
    g_sink += qint64(ReadDiscountPercent(d, p) + ReadDiscountedPrice(d, p) + ReadPackQuantity(d, p)
                     + ReadStockOnHand(d, p) + ReadTaxRate(d, p));
    sink(ReadSeriesIssn(d, p));
    sink(ReadProductFormDescription(d, p));
    sink(ReadProductForm(d, p));
    sink(ReadSubtitle(d, p));
    sink(ReadAuthorNamesBeforeKey(d, p));
    sink(ReadEdition(d, p));
    // Single authors are read only when the product has no contributor statement, and then the
    // first four at most: with six authors, indexes 0 to 3 are read.
    if (ReadContributorStatement(d, p).isEmpty()) {
        const int n = ReadAuthorCount(d, p);
        for (int i = 0; i < n && i < 4; ++i) {
            sink(ReadAuthorKeyNamesAt(d, p, i));
            sink(ReadAuthorNamesBeforeKeyAt(d, p, i));
        }
    }
    // A braced list in a range-for needs one common type, so it can hold only readers with the
    // same signature. Readers that take a further argument or return something else are called on
    // their own.
    for (auto read : {ReadSeriesTitle, ReadSubscriptionIndex, ReadDustJacket, ReadFormFeatureDescription,
                      ReadIllustrationsNote, ReadMapScale, ReadPeriodicity, ReadPublisher, ReadCity,
                      ReadPublicationYear, ReadAccompanyingMaterial, ReadPrintRun, ReadPages, ReadUdc,
                      ReadUdcAuxiliary, ReadWeight, ReadHeight, ReadWidth, ReadThickness, ReadKtk, ReadBbk,
                      ReadLanguage, ReadOriginalLanguage, ReadAgeRating})
        sink(read(d, p));
    // The roles are split into two loops because the packaging is read between them; merging the
    // loops would change the order of the reads.
    for (const char* role : {"C01", "B06", "A07", "B11"})
        sink(ReadContributorByRole(d, p, QString::fromLatin1(role)));
    sink(ReadPackaging(d, p));
    for (const char* role : {"E08", "E07", "A06", "A09", "E01", "A03", "D01"})
        sink(ReadContributorByRole(d, p, QString::fromLatin1(role)));
    for (auto read : {ReadImprintPublisher, ReadCountry, ReadExtent09, ReadFormFeature05, ReadAspectRatio,
                      ReadSoundTrack, ReadSupplier, ReadBitRate, ReadNumberOfParts, ReadTrackCount,
                      ReadOriginalTitle, ReadYearFirstPublished, ReadCarrierFormat, ReadContentType,
                      ReadRegionsIncluded, ReadRegionsExcluded, ReadCountriesIncluded, ReadCountriesExcluded,
                      ReadText22})
        sink(read(d, p));
    for (const char* part : {"CopyrightType", "CopyrightYear", "CopyrightAgreementType", "CopyrightAgreementNum",
                             "CopyrightAgreementDate", "CorporateName", "PersonName"})
        sink(ReadCopyrightPart(d, p, QString::fromLatin1(part)));
    sink(ReadDimensions(d, p));
    // These two return lists, so the number of entries goes into the sum, not the length of their
    // texts.
    g_sink += ReadSubtitleLanguages(d, p).size() + ReadAudioTrackLanguages(d, p).size();
    for (auto read : {ReadTrademark, ReadCertificate, ReadWarranty, ReadDecor})
        sink(read(d, p));
    // The fields of this table are read in both dialects, so their cost is part of the ONIX 2.1
    // figure too.
    for (const Onix30Field& f : Onix30Fields())
        sink(ReadOnix30Field(d, p, f));
    sink(ReadMediaFileLink(d, p, QStringLiteral("04")));
    sink(ReadMediaFileLink(d, p, QStringLiteral("07")));
    // The count is read first and the pictures are then taken by an index from 0; a product
    // without pictures skips the loop.
    const int pictures = ReadPictureCount(d, p);
    for (int i = 0; i < pictures; ++i)
        sink(ReadPicture(d, p, i).link);
}

// Reads the sender and then each Product element directly under the root, and returns how many it
// read, which main() checks against kProducts.
int readAll(const TXMLDocument& doc)
{
    int count = 0;
    const XmlNode root = doc.DocumentElement();
    sink(ReadSenderId(doc, doc.SelectNode(root, QStringLiteral("Header"))));
    // Follows the sibling links, so moving to the next product costs the same anywhere in the
    // file. Lookup by indexed path is measured separately in main(). With no root the loop does
    // not run and the count stays 0.
    for (XmlNode n = root ? root->children : nullptr; n; n = n->next) {
        // The root's children also include the Header and may include whitespace text nodes, so
        // both the node type and the name are checked. The cast is needed because libxml2 names
        // are unsigned characters.
        if (n->type != XML_ELEMENT_NODE || qstrcmp(reinterpret_cast<const char*>(n->name), "Product") != 0)
            continue;
        readProduct(doc, n);
        ++count;
    }
    return count;
}

// Takes a copy, so sorting leaves the caller's vector in its order. Three values give the one at
// index 1; an even number would give the upper of the two middle ones. The vector must not be
// empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    for (int dialect : {0, 1}) {
        const QString file = dir.filePath(QStringLiteral("price%1.xml").arg(dialect));
        // The file is written once per dialect, before any clock starts, and every run then loads
        // the same file.
        if (!writeMessage(file, dialect)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::vector<double> total;
        std::vector<double> reading;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer t;
            t.start();
            // A new document for each run, so each load starts from an empty one. It is freed at
            // the end of the pass, after the last reading of the clock.
            TXMLDocument doc;
            if (!doc.LoadFromFile(file)) {
                std::fprintf(stderr, "cannot load %s\n", qPrintable(file));
                return 1;
            }
            // One clock serves both figures. If loading ends at 0.4 s and reading at 1.0 s, load
            // and read together make 10,000 products/s and reading alone 10,000 / 0.6, about
            // 16,667.
            const qint64 loaded = t.nsecsElapsed();
            const int count = readAll(doc);
            const qint64 done = t.nsecsElapsed();
            // A reader loop that missed products would look faster than it is, so a wrong count
            // ends the bench instead of giving a figure.
            if (count != kProducts) {
                std::fprintf(stderr, "read %d products, expected %d\n", count, kProducts);
                return 1;
            }
            total.push_back(count / (double(done) / 1e9));
            reading.push_back(count / (double(done - loaded) / 1e9));
        }
        // The import takes each product by its indexed path.
        TXMLDocument doc;
        doc.LoadFromFile(file);
        QElapsedTimer t;
        t.start();
        int found = 0;
        for (int i = 0; i < kProducts; ++i)
            found += doc.DocSelectNode(QStringLiteral("RUSONIXMessage/Product[%1]").arg(i)) ? 1 : 0;
        // Only products that were found count, so failed lookups lower the rate instead of raising
        // it.
        const double lookups = found / (double(t.nsecsElapsed()) / 1e9);
        std::printf("ONIX %s, %d products: load and read %.0f products/s, read alone %.0f products/s, "
                    "indexed lookup of each product %.0f products/s\n",
                    dialect == 0 ? "2.1" : "3.0", kProducts, median(total), median(reading), lookups);
    }
    // The sum runs over both dialects and all runs. For the same data and readers it stays the
    // same, so a changed value means that some reader now returns something different.
    std::printf("(checksum %lld)\n", static_cast<long long>(g_sink));
    return 0;
}
