// The price-list import: new products with all their values and pictures,
// existing ones replaced or partly updated as the user chooses. Each product
// is one transaction, its pictures copied in the same step (import_values.h).
#include "pricelist/tomarel_xml.h"

#include "pricelist/export_refs.h"
#include "pricelist/export_scratch.h"
#include "pricelist/import_record.h"
#include "pricelist/import_values.h"
#include "pricelist/price_file.h"

#include "onix/onix_functions.h"
#include "onix/onix_readers.h"
#include "onix/onix_schema_check.h"
#include "onix/xml_memory.h"
#include "platform/read_ahead_queue.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "store/connection_lost.h"
#include "store/dataset/dataset.h"
#include "store/exchange.h"
#include "store/publication_sets.h"
#include "store/tdm.h"
#include "values/code_families.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

namespace tomarel::pricelist {

using namespace onix;

namespace {

const QString kProductPath21 = QStringLiteral("ONIXMessage/Product");
// Products per transaction of the import: enough that commits cost little,
// few enough that a kill loses at most a moment's work.
constexpr int kProductsPerBatch = 500;
const QString kProductPath30 = QStringLiteral("RUSONIXMessage/Product");

// The time stamp of the products stored now, formatted once a second.
class NowText {
public:
    const QString& operator()()
    {
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        if (second != m_second) {
            m_second = second;
            m_text = QDateTime::fromSecsSinceEpoch(second).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        return m_text;
    }

private:
    qint64 m_second = -1;
    QString m_text;
};

// The file a picture link names inside the XML file's folder; empty when the
// link is absolute, missing, or leads out of that folder (also through links).
QString pictureSource(const QDir& xmlFolder, const QString& link)
{
    QString name = link.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1Char(':')))
        return {};
    const QFileInfo file(xmlFolder.filePath(name));
    if (!file.isFile())
        return {};
    const QString base = xmlFolder.canonicalPath();
    const QString real = file.canonicalFilePath();
    if (base.isEmpty() || real.isEmpty() || !real.startsWith(base + QLatin1Char('/')))
        return {};
    return real;
}

ProductRecord readProduct(const TXMLDocument& doc, XmlNode p)
{
    ProductRecord r;
    r.article = ReadRecordReference(doc, p);
    r.price = ReadDiscountedPrice(doc, p);
    r.discount = ReadDiscountPercent(doc, p);
    r.pack = ReadPackQuantity(doc, p);
    r.stock = ReadStockOnHand(doc, p);
    r.form = ReadProductForm(doc, p);
    r.seriesIssn = ReadSeriesIssn(doc, p);
    r.status = ReadNotificationType(doc, p);
    r.title = ReadTitle(doc, p);
    r.author = ReadAuthorKeyNames(doc, p);
    r.isbn = ReadIsbn(doc, p);
    r.availability = ReadAvailability(doc, p);
    r.barcode = ReadBarcode(doc, p);
    r.annotation = ReadAnnotation(doc, p);
    r.tax = ReadTaxRate(doc, p);
    r.formDescription = ReadProductFormDescription(doc, p);

    QList<AttrValue>& values = r.values;
    values.reserve(48);
    auto put = [&](const QString& id, const QString& value, int seq = 0) {
        if (!value.isEmpty())
            values.append({id, seq, value});
    };
    auto putList = [&](const QString& id, const QStringList& list) {
        for (int k = 0; k < list.size(); ++k)
            put(id, list[k], k);
    };
    put(QStringLiteral("F200a"), r.title);
    put(QStringLiteral("F700a"), r.author);
    put(QStringLiteral("F010a"), r.isbn);
    put(QStringLiteral("F200e"), ReadSubtitle(doc, p));
    put(QStringLiteral("F700b"), ReadAuthorNamesBeforeKey(doc, p));
    put(QStringLiteral("F205a"), ReadEdition(doc, p));
    QString statement = ReadContributorStatement(doc, p);
    if (statement.isEmpty())
        statement = ReadAuthorList(doc, p);
    put(QStringLiteral("F200f"), statement);
    put(QStringLiteral("F225a"), ReadSeriesTitle(doc, p));
    put(QStringLiteral("F110b"), ReadSubscriptionIndex(doc, p));
    put(QStringLiteral("F9103"), ReadDustJacket(doc, p));
    put(QStringLiteral("F010с"), ReadFormFeatureDescription(doc, p));
    put(QStringLiteral("F215c"), ReadIllustrationsNote(doc, p));
    put(QStringLiteral("b063"), ReadMapScale(doc, p));
    put(QStringLiteral("F011a"), r.seriesIssn);
    put(QStringLiteral("ПР"), ReadPeriodicity(doc, p));
    put(QStringLiteral("F210c"), ReadPublisher(doc, p));
    put(QStringLiteral("F210a"), ReadCity(doc, p));
    put(QStringLiteral("F210d"), ReadPublicationYear(doc, p));
    put(QStringLiteral("F215e"), ReadAccompanyingMaterial(doc, p));
    put(QStringLiteral("F0109"), ReadPrintRun(doc, p));
    put(QStringLiteral("F215a"), ReadPages(doc, p));
    put(QStringLiteral("F675a"), ReadUdc(doc, p));
    put(QStringLiteral("F675d"), ReadUdcAuxiliary(doc, p));
    put(QStringLiteral("F9123"), ReadWeight(doc, p));
    put(QStringLiteral("F215d"), ReadHeight(doc, p));
    put(QStringLiteral("F9121"), ReadWidth(doc, p));
    put(QStringLiteral("F9122"), ReadThickness(doc, p));
    put(QStringLiteral("KTK"), ReadKtk(doc, p));
    put(QStringLiteral("BBK"), ReadBbk(doc, p));
    put(QStringLiteral("F101a"), ReadLanguage(doc, p));
    put(QStringLiteral("F101c"), ReadOriginalLanguage(doc, p));
    put(QStringLiteral("ВК"), ReadAgeRating(doc, p));
    // The first four, then the packaging, then the other seven.
    static const QStringList roleIds{QStringLiteral("b035C01"), QStringLiteral("b035B06"), QStringLiteral("b035A07"),
                                     QStringLiteral("b035B11"), QStringLiteral("b035E05"), QStringLiteral("b035E07"),
                                     QStringLiteral("b035К"),   QStringLiteral("b035Р"),   QStringLiteral("b035ОА"),
                                     QStringLiteral("b035С"),   QStringLiteral("b035П")};
    static const QStringList roles{QStringLiteral("C01"), QStringLiteral("B06"), QStringLiteral("A07"),
                                   QStringLiteral("B11"), QStringLiteral("E08"), QStringLiteral("E07"),
                                   QStringLiteral("A06"), QStringLiteral("A09"), QStringLiteral("E01"),
                                   QStringLiteral("A03"), QStringLiteral("D01")};
    const QStringList byRole = ReadContributorsByRole(doc, p, roles);
    for (int k = 0; k < 4; ++k)
        put(roleIds[k], byRole[k]);
    put(QStringLiteral("b225"), ReadPackaging(doc, p));
    for (int k = 4; k < roles.size(); ++k)
        put(roleIds[k], byRole[k]);
    put(QStringLiteral("b035"), ReadImprintPublisher(doc, p));
    put(QStringLiteral("b083"), ReadCountry(doc, p));
    put(QStringLiteral("b219"), ReadExtent09(doc, p));
    put(QStringLiteral("b251"), ReadFormFeature05(doc, p));
    put(QStringLiteral("ФИ"), ReadAspectRatio(doc, p));
    put(QStringLiteral("ЗД"), ReadSoundTrack(doc, p));
    put(QStringLiteral("РП"), ReadSupplier(doc, p));
    put(QStringLiteral("БТ"), ReadBitRate(doc, p));
    put(QStringLiteral("M011"), ReadNumberOfParts(doc, p));
    put(QStringLiteral("КMP3"), ReadTrackCount(doc, p));
    put(QStringLiteral("b202"), ReadOriginalTitle(doc, p));
    put(QStringLiteral("F210h"), ReadYearFirstPublished(doc, p));
    put(QStringLiteral("ФЗ"), ReadCarrierFormat(doc, p));
    // ONIX 3.0 states a content type for every product; only the types that
    // carry it keep it, or a book's export would state it twice.
    if (const QString contentType = ReadContentType(doc, p); !contentType.isEmpty())
        r.classValues.append({QStringLiteral("b284"), 0, contentType});
    put(QStringLiteral("M038R"), ReadRegionsIncluded(doc, p));
    put(QStringLiteral("M039R"), ReadRegionsExcluded(doc, p));
    put(QStringLiteral("M038"), ReadCountriesIncluded(doc, p));
    put(QStringLiteral("M039"), ReadCountriesExcluded(doc, p));
    put(QStringLiteral("F109d"), ReadText22(doc, p));
    static const QList<QPair<QString, QString>> rights{
        {QStringLiteral("A001"), QStringLiteral("CopyrightType")},
        {QStringLiteral("A002"), QStringLiteral("CopyrightYear")},
        {QStringLiteral("A003"), QStringLiteral("CopyrightAgreementType")},
        {QStringLiteral("A004"), QStringLiteral("CopyrightAgreementNum")},
        {QStringLiteral("A005"), QStringLiteral("CopyrightAgreementDate")},
        {QStringLiteral("A006"), QStringLiteral("CorporateName")},
        {QStringLiteral("A007"), QStringLiteral("PersonName")}};
    for (const auto& [id, child] : rights)
        put(id, ReadCopyrightPart(doc, p, child));
    put(QStringLiteral("F9071"), ReadDimensions(doc, p));
    putList(QStringLiteral("ЯС"), ReadSubtitleLanguages(doc, p));
    putList(QStringLiteral("M037"), ReadAudioTrackLanguages(doc, p));
    put(QStringLiteral("R004"), ReadTrademark(doc, p));
    put(QStringLiteral("R005"), ReadCertificate(doc, p));
    put(QStringLiteral("R006"), ReadWarranty(doc, p));
    put(QStringLiteral("КО"), ReadDecor(doc, p));
    const QList<Onix30Field>& fields = Onix30Fields();
    const QStringList onix30 = ReadOnix30Fields(doc, p);
    for (qsizetype k = 0; k < fields.size(); ++k)
        if (!onix30[k].isEmpty())
            r.classValues.append({fields[k].attrId, 0, onix30[k]});
    r.problems = ReadMeasureProblems(doc, p);

    r.links = {{ReadMediaFileLink(doc, p, QStringLiteral("04")), QStringLiteral("04")},
               {ReadMediaFileLink(doc, p, QStringLiteral("07")), QStringLiteral("07")}};
    const int pictures = ReadPictureCount(doc, p);
    for (int k = 0; k < pictures; ++k)
        r.links.append({ReadPicture(doc, p, k).link, QStringLiteral("04")});
    return r;
}

// The second pass, on a thread of its own: each Product under the root is
// built as a small tree, read into a ProductRecord and freed; the records
// wait in a short queue for the importing thread, so the file is never held
// whole and parsing and reading overlap with storing.
class ProductFeed {
public:
    // `standard`: the file is standard ONIX 3.0, read by the standard's meanings.
    ProductFeed(QString fileName, bool standard) : m_file(std::move(fileName)), m_standard(standard)
    {
        xmlInitParser(); // before libxml2 is used from a second thread
        KeepXmlBlocksPerThread(); // each product's tree is made and freed on that thread
        m_worker = std::thread([this] { readFile(); });
    }
    ~ProductFeed()
    {
        m_ready.stop();
        m_worker.join();
    }
    ProductFeed(const ProductFeed&) = delete;
    ProductFeed& operator=(const ProductFeed&) = delete;

    // The next product in file order; false at the end of the file, or
    // where it stopped being readable (brokeOffText then says why). A
    // reader's failure comes out here, after the products before it.
    bool next(ProductRecord& out) { return m_ready.pop(out); }

    // A record the user is done with, freed on the reading thread: its
    // texts were allocated there, and freeing them here would take the
    // allocator's lock that thread is working under at every text.
    void giveBack(ProductRecord&& used)
    {
        const std::lock_guard lock(m_spentMutex);
        m_spent.push_back(std::move(used));
    }

    // After next() gave false before the last product: where and why the
    // file stopped being readable, and how many products were stored.
    QString brokeOffText(const QString& shownName, int stored) const
    {
        XmlFault fault = m_fault;
        if (fault.ok())
            fault.kind = XmlFault::Kind::Malformed; // fewer products than the first pass counted
        const QString article = m_brokenArticle.isEmpty() ? QString() : pricemsg::AtArticle.arg(m_brokenArticle);
        QString reason = FaultText(shownName, fault);
        if (fault.kind == XmlFault::Kind::Malformed)
            reason = (fault.reason.isEmpty() ? QStringLiteral("файл прочитан не до конца") : fault.reason)
                     + QStringLiteral(" (строка %1)").arg(fault.line);
        return pricemsg::ReadBrokeOff.arg(shownName).arg(m_position).arg(article, reason).arg(stored);
    }

private:
    struct Products : FilePass {
        explicit Products(ProductFeed& f) : feed(f) { buildRoot = true; } // the namespaces in scope
        bool wants(const xmlChar* name) override
        {
            const bool product = named(name, "Product");
            started += product;
            return product;
        }
        void built(xmlNode* product) override
        {
            xmlUnlinkNode(product);
            if (!feed.deliver(product)) {
                stopped = true;
                xmlStopParser(ctxt);
            }
        }
        void brokeOff(xmlNode* product) override
        {
            try {
                feed.m_brokenArticle = ReadRecordReference(feed.m_doc, product);
            } catch (...) {
            }
        }
        ProductFeed& feed;
        int started = 0;
    };

    void readFile()
    {
        Products pass(*this);
        if (!pass.run(m_file) && !pass.stopped) {
            // Written before finish(), read after pop() has seen it.
            m_fault = pass.fault;
            m_position = pass.building ? pass.started : pass.started + 1;
        }
        m_ready.finish();
    }

    // Reads and frees the product; false when reading is to stop.
    bool deliver(xmlNode* product)
    {
        {
            std::vector<ProductRecord> spent;
            {
                const std::lock_guard lock(m_spentMutex);
                spent.swap(m_spent);
            }
        }
        ProductRecord record;
        std::exception_ptr error;
        try {
            record = readProduct(m_doc, product);
            if (m_standard)
                ApplyStandardMeanings(m_doc, product, record);
        } catch (...) {
            error = std::current_exception();
        }
        xmlFreeNode(product);
        if (error) {
            m_ready.finish(error);
            return false;
        }
        return m_ready.push(std::move(record));
    }

    const QString m_file;
    const bool m_standard;
    const TXMLDocument m_doc; // the readers' document argument; the products live in the parser's
    XmlFault m_fault;
    int m_position = 0;
    QString m_brokenArticle;
    platform::ReadAheadQueue<ProductRecord> m_ready{32};
    std::mutex m_spentMutex;
    std::vector<ProductRecord> m_spent; // given back, to be freed here
    std::thread m_worker; // last: started when everything above exists
};

} // namespace

bool TTomarelXML::LoadPriceList(bool relativeLinks, OverwriteQuestion& question)
{
    if (!Recipient().found)
        return false;
    const QString file = m_dialogs.openFileName(pricemsg::CommandMenuLoad, m_dm.workstationFolder(),
                                                pricemsg::ImportFilter);
    if (file.isEmpty())
        return false;
    return LoadPriceListFile(file, relativeLinks, question);
}

bool TTomarelXML::LoadPriceListFile(const QString& fileName, bool relativeLinks, OverwriteQuestion& question)
{
    try {
        return loadPriceListFile(fileName, relativeLinks, question);
    } catch (const store::ConnectionLost& e) {
        // Told once the run has let go of its batch: the count is what stayed.
        throw store::ConnectionLost(pricemsg::LostMidImport.arg(e.server()).arg(m_loaded), e.server());
    }
}

bool TTomarelXML::loadPriceListFile(const QString& chosenFile, bool relativeLinks, OverwriteQuestion& question)
{
    m_loaded = 0;
    const Counterparty recipient = Recipient();
    if (!recipient.found)
        return false;
    const Counterparty owner = Owner();
    if (!QFileInfo(chosenFile).isFile())
        throw platform::TomarelError(pricemsg::CannotLoad + chosenFile);
    // An archive is unpacked into a scratch folder that goes on every path.
    const PriceFileSource source(chosenFile);
    const QString& fileName = source.xmlFile();
    const QDir xmlFolder = QFileInfo(fileName).absoluteDir();
    const QString pictureFolder = QDir(m_dm.workstationFolder()).filePath(pricemsg::PicturesFolder);
    QDir().mkpath(pictureFolder);

    struct Finally {
        TTomarelXML& x;
        ~Finally() { x.progressPos(0); }
    } finally{*this};

    const TXMLDocument doc; // the header readers' document argument
    FileScan scan;
    scan.run(fileName);
    if (const QString problem = scan.problem(source.shownName()); !problem.isEmpty())
        throw platform::TomarelError(problem);
    const int count = scan.count;
    // The note of an ONIXMessage header decides; RUSONIXMessage is never legacy.
    const bool legacy = scan.root == QLatin1String("ONIXMessage") && IsLegacyNote(ReadMessageNote(doc, scan.header));
    progressMax(count);

    ExportRefs& r = refs();
    store::ProductImport st(m_dm);
    bool answeredForAll = false;
    OverwriteChoice choice; // "Все поля" on until a dialog says otherwise
    NowText nowText;
    const QHash<int, QSet<QString>> carried = store::TypeAttributeBindings(m_dm);
    m_protocol.ClearLog();
    if (const QString uncovered = scan.uncoveredText(source.shownName()); !uncovered.isEmpty())
        m_protocol.AppendLog(uncovered + QStringLiteral("\r\n"), false);
    LongValues longValues(m_dm, r.attrs, m_dialogs, m_protocol);
    // Another import at work on the folder keeps its copies.
    const RunLock importing(PictureCopies::lockFile(pictureFolder), false);
    if (importing.held())
        PictureCopies::settleLeftovers(pictureFolder);
    const int articleWidth = store::TDM::PublicationColumnWidth(QStringLiteral("RecordReference"));
    const int barcodeWidth = store::TDM::PublicationColumnWidth(QStringLiteral("BARCODE"));
    const int availabilityWidth = store::TDM::PublicationColumnWidth(QStringLiteral("AVAILABILITY_STATUS"));
    // What the run put in the protocol (cut values, warnings) is shown
    // however it ends.
    struct ProtocolAtEnd {
        PriceProtocol& protocol;
        bool shown = false;
        void show()
        {
            if (!std::exchange(shown, true) && !protocol.IsLogEmpty())
                protocol.ShowLog();
        }
        ~ProtocolAtEnd() { show(); }
    } protocolAtEnd{m_protocol};
    // Products go to the catalogue in batches (see store::ProductImport);
    // their pictures are put in place once the batch holding them is
    // committed, so no picture is renamed over a file for a product that a
    // kill could still take back.
    struct Batch {
        store::ProductImport& st;
        PriceProtocol& protocol;
        int& loaded;
        int committed = 0;
        std::vector<std::pair<ImportPlace, std::unique_ptr<PictureCopies>>> pictures;

        void stored(const ImportPlace& place, std::unique_ptr<PictureCopies> copies)
        {
            if (copies)
                pictures.emplace_back(place, std::move(copies));
            loaded = committed + st.pending();
            if (st.pending() >= kProductsPerBatch)
                commit();
        }
        // Whether a picture of this name waits for the batch's commit.
        bool holds(const QString& source) const
        {
            return std::any_of(pictures.cbegin(), pictures.cend(),
                               [&](const auto& p) { return p.second->holds(source); });
        }
        void commit()
        {
            const int stored = st.commit();
            committed += stored;
            loaded = committed;
            if (stored == 0) { // nothing of the batch is in the catalogue
                pictures.clear();
                return;
            }
            for (auto& [place, copies] : pictures)
                for (const QString& source : copies->commit())
                    protocol.AppendLog(
                        pricemsg::PictureNotCopied.arg(QString::number(place.position), place.article, source), false);
            pictures.clear();
        }
        ~Batch()
        {
            try {
                commit();
            } catch (const platform::TomarelError&) {
                // The batch's products are absent, and so are their copies.
            }
        }
    } batch{st, m_protocol, m_loaded, 0, {}};
    // A refusal the checks did not foresee, told with the product's place.
    auto storeChecked = [&](const ImportPlace& place, const auto& write) {
        try {
            write();
        } catch (const store::ProductRefused& e) {
            throw platform::TomarelError(RefusedText(e, longValues, place));
        }
    };

    ProductFeed feed(fileName, StandardTagsOfFile(fileName) != OnixTags::Other);
    for (int i = 0; i < count; ++i) {
        progressPos(i + 1);
        processEvents();
        ProductRecord pr;
        if (!feed.next(pr))
            throw platform::TomarelError(feed.brokeOffText(source.shownName(), m_loaded));
        // Given back once all built from it below has gone.
        struct GiveBack {
            ProductFeed& feed;
            ProductRecord& record;
            ~GiveBack() { feed.giveBack(std::move(record)); }
        } giveBack{feed, pr};
        ImportPlace place{i + 1, pr.article};
        longValues.fit(pr.article, articleWidth, QStringLiteral("RecordReference"), place);
        const QString& article = pr.article;

        const qlonglong existing = st.find(article);

        if (existing) {
            if (!answeredForAll) {
                batch.commit(); // nobody waits on the catalogue while the user thinks
                choice = question.AskOverwrite(article);
                if (choice.answer == OverwriteAnswer::No)
                    continue;
                if (choice.answer == OverwriteAnswer::Cancel)
                    return false;
                answeredForAll = choice.answer == OverwriteAnswer::YesForAll;
            }
        }

        const double price = pr.price;
        double discount = pr.discount;
        if (discount == 0)
            discount = recipient.discount;

        if (existing && !choice.allFields) {
            // Partial update: only the chosen trade fields and the date.
            store::TradeUpdate update;
            update.stamp = nowText();
            if (choice.prices) {
                bool derived = true;
                const double cost = pr.cost ? ImportNumber(*pr.cost, QStringLiteral("COST"), place)
                                            : ImportCost(price, discount, place, &derived);
                if (derived)
                    update.cost = cost;
                if (pr.retail)
                    update.price = ImportNumber(*pr.retail, QStringLiteral("PRICE"), place);
                update.discountDif = ImportInteger(discount, QStringLiteral("DISCOUNT_DIF"), place);
                WarnNegative(m_protocol, price, QStringLiteral("COST"), place);
                WarnNegative(m_protocol, discount, QStringLiteral("DISCOUNT_DIF"), place);
            }
            if (choice.pack)
                update.pack = ImportInteger(pr.pack, QStringLiteral("PACK_QUANTITY"), place);
            if (choice.stock) {
                update.qty = ImportInteger(pr.stock, QStringLiteral("QTY"), place);
                WarnNegative(m_protocol, pr.stock, QStringLiteral("QTY"), place);
            }
            storeChecked(place, [&] { st.update(existing, update); });
            batch.stored(place, nullptr);
            continue;
        }

        // ---- new record ----
        // Description type.
        const QString& form = pr.form;
        int type = 1;
        if (pr.descriptionType != 0) {
            type = pr.descriptionType;
        } else if (!pr.seriesIssn.isEmpty()) {
            type = 19;
        } else {
            type = r.TypeOfProductForm(form);
        }
        bool statusOk = false;
        int status = pr.status.toInt(&statusOk);
        if (!statusOk)
            status = 0;
        if (legacy && status == 4)
            status = 5;
        store::ImportedProduct row;
        row.descriptionType = type;
        row.status = status;
        row.availability = pr.availability;
        row.inn = owner.inn;
        row.stamp = nowText();
        row.article = article;
        row.barcode = pr.barcode;
        row.annotation = pr.annotation;
        row.cost = pr.cost ? ImportNumber(*pr.cost, QStringLiteral("COST"), place) : ImportCost(price, discount, place);
        if (pr.retail)
            row.price = ImportNumber(*pr.retail, QStringLiteral("PRICE"), place);
        row.discountDif = ImportInteger(discount, QStringLiteral("DISCOUNT_DIF"), place);
        row.pack = ImportInteger(pr.pack, QStringLiteral("PACK_QUANTITY"), place);
        row.qty = ImportInteger(pr.stock, QStringLiteral("QTY"), place);
        row.tax = ImportInteger(pr.tax, QStringLiteral("TAX"), place);
        WarnNegative(m_protocol, price, QStringLiteral("COST"), place);
        WarnNegative(m_protocol, discount, QStringLiteral("DISCOUNT_DIF"), place);
        WarnNegative(m_protocol, pr.stock, QStringLiteral("QTY"), place);
        longValues.fit(row.barcode, barcodeWidth, QStringLiteral("BARCODE"), place);
        longValues.fit(row.availability, availabilityWidth, QStringLiteral("AVAILABILITY_STATUS"), place);

        QList<AttrValue>& values = row.values;
        values.reserve(pr.values.size() + 1);
        // The record's values are moved, not shared: a shared text's count
        // lies in memory the reading thread wrote, and raising it here costs
        // a transfer between the cores for every value.
        auto put = [&](AttrValue value) {
            if (value.value.isEmpty())
                return;
            // A product has a few dozen values: looking through them costs
            // less than hashing each key.
            for (AttrValue& v : values)
                if (v.seq == value.seq && v.id == value.id) {
                    v.value = std::move(value.value); // the later place of the same value wins
                    return;
                }
            values.append(std::move(value));
        };

        // Binding or carrier text.
        const QString& formDescription = pr.formDescription;
        if (values::IsInFamily(values::TypeFamily::BooksOnImport, type)) {
            const QString cover = r.CoverText(form);
            put({QStringLiteral("F010b"), 0, cover.isEmpty() ? formDescription : cover});
        } else if (values::IsInFamily(values::TypeFamily::CarriersOnImport, type)) {
            if (!formDescription.isEmpty())
                put({QStringLiteral("M036"), 0, formDescription});
            else if (!form.isEmpty())
                put({QStringLiteral("M036"), 0, r.CoverText(form)});
            else
                put({QStringLiteral("M036"), 0, r.CoverText(r.typeForm.value(type))});
        }
        for (AttrValue& v : pr.values)
            put(std::move(v));
        const QSet<QString> typeCarries = carried.value(type);
        for (AttrValue& v : pr.classValues)
            if (typeCarries.contains(v.id))
                put(std::move(v));

        // Stored as the dictionary's text when given as one of its codes.
        for (AttrValue& v : values) {
            const QString text = r.CodeToValue(v.id, v.value);
            if (!text.isEmpty())
                v.value = text;
        }

        for (AttrValue& v : values)
            longValues.fitValue(v, place);

        // Pictures lying beside the XML file, copied with the product.
        auto copies = std::make_unique<PictureCopies>(pictureFolder);
        for (const auto& [link, mediaType] : pr.links) {
            const QString source = pictureSource(xmlFolder, link);
            if (source.isEmpty())
                continue;
            if (batch.holds(source))
                batch.commit(); // the earlier product's file of that name goes in place first
            if (!copies->stage(source)) {
                m_protocol.AppendLog(
                    pricemsg::PictureNotCopied.arg(QString::number(place.position), article, source), false);
                continue;
            }
            const QString name = QFileInfo(source).fileName();
            const QString stored = relativeLinks ? pricemsg::PicturesFolder + QLatin1Char('\\') + name
                                                 : QDir(pictureFolder).filePath(name);
            row.pictures.append({mediaType, stored, source});
        }
        storeChecked(place, [&] { st.store(row, existing); });
        // Back into the record's own list, to be freed with it where they
        // were made (a list made here and freed there would take this
        // thread's allocator lock from there).
        if (const qsizetype n = row.values.size(); n <= pr.values.capacity()) {
            pr.values.resize(n);
            std::move(row.values.begin(), row.values.end(), pr.values.begin());
        }
        batch.stored(place, std::move(copies));
        for (const QString& problem : pr.problems)
            m_protocol.AppendLog(pricemsg::NotRead.arg(i + 1).arg(article, problem), false);
    }
    batch.commit();
    protocolAtEnd.show();
    m_dialogs.inform(pricemsg::Loaded.arg(m_loaded), platform::kCaptionInfo);
    return true;
}

} // namespace tomarel::pricelist
