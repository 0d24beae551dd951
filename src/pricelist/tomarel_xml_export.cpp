// The price-list export: one Product per row of the price list, written to
// the file as soon as it is finished.
//
// The file is written in a hidden working folder (ExportScratch) and only
// renamed to the name the user chose once it is whole, the zip with the
// pictures likewise: a failed or killed run leaves the user's files as they
// were, and the working folder of a killed run goes at the next export.
#include "pricelist/tomarel_xml.h"

#include "pricelist/export_refs.h"
#include "pricelist/export_scratch.h"

#include "onix/onix_functions.h"
#include "onix/onix_short_tags.h"
#include "onix/onix_standard.h"
#include "onix/onix_writers.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "store/exchange.h"
#include "store/publication_sets.h"
#include "store/tdm.h"
#include "store/values_ahead.h"
#include "values/value_checks.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

namespace tomarel::pricelist {

using namespace onix;

namespace {

// A stored picture link as a path of this machine: links without a folder
// part of their own, or with a relative one ("Pictures\x.jpg"), lie in the
// workstation folder.
QString picturePath(const QString& folder, const QString& link)
{
    QString path = link;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(path) || link.contains(QLatin1Char(':')) || link.startsWith(QLatin1String("\\\\")))
        return path;
    return QDir(folder).filePath(path);
}

} // namespace

struct TTomarelXML::ExportRun {
    // First, so that it goes last: every file below lies in it.
    std::unique_ptr<ExportScratch> scratch;
    // The one beside the target, when that is another folder.
    std::unique_ptr<ExportScratch> besideTarget;
    TXMLDocument doc;
    XmlNode root = nullptr;
    XmlTree product; // the product being written, reused for the next
    // Before the writer, which hands it the file's bytes: it must outlive it.
    std::unique_ptr<transfer::BackgroundDeflate> deflate;
    std::unique_ptr<TXMLStreamWriter> writer;
    std::unique_ptr<store::ValuesAhead> ahead; // the whole list's values, read ahead
    int row = 1;
    QSet<QString> articles, barcodes, isbns;
    QStringList pictures;
    bool includePictures = false;
    // The standard form's: what it is written with and what it left out.
    onix::OnixCodeLists codes;
    onix::StandardForm form;
    onix::StandardLeftOut leftOut;
};

namespace {

// The current row of the price list and its loaded values, as the writers read them.
class CatalogueSource : public ProductSource {
public:
    CatalogueSource(TTomarelXML& x, store::RowRef row, const ProductData& data, const ExportRefs& refs, double discount, QList<Picture> pictures)
        : m_x(x), m_row(std::move(row)), m_data(data), m_refs(refs), m_discount(discount), m_pictures(std::move(pictures))
    {
    }
    QString column(const QString& name) const override { return m_row.value(name).toString(); }
    QString attr(const QString& id) const override { return m_x.ReadAttr(id); }
    QString rightsAttr(const QString& id) const override { return m_x.ReadRightsAttr(id); }
    QStringList attrList(const QString& id) const override
    {
        QStringList out;
        const ProductData::Range* r = m_data.range(m_refs.slotOf(id));
        if (!r)
            return out;
        for (int i = r->begin; i < r->begin + r->size; ++i) {
            const QString& v = m_data.values[size_t(i)].value;
            const QString code = m_refs.ValueToCode(id, v);
            out.append(code.isEmpty() ? v : code);
        }
        return out;
    }
    double cost() const override { return m_row.value(QStringLiteral("COST")).toDouble(); }
    int tax() const override { return m_row.value(QStringLiteral("TAX")).toInt(); }
    double price() const override { return m_row.value(QStringLiteral("PRICE")).toDouble(); }
    double qty() const override { return m_row.value(QStringLiteral("QTY")).toDouble(); }
    double packQuantity() const override { return m_row.value(QStringLiteral("PACK_QUANTITY")).toDouble(); }
    double effectiveDiscount() const override { return m_discount; }
    int descriptionTypeNo() const override { return m_row.value(QStringLiteral("DESCRIPTION_TYPE_NO")).toInt(); }
    QString defaultProductForm() const override { return m_refs.typeForm.value(descriptionTypeNo()); }
    QList<Picture> pictures() const override { return m_pictures; }

private:
    TTomarelXML& m_x;
    store::RowRef m_row;
    const ProductData& m_data;
    const ExportRefs& m_refs;
    double m_discount;
    QList<Picture> m_pictures;
};

} // namespace

void ProductData::clear()
{
    for (int slot : touched)
        bySlot[size_t(slot)] = Range();
    touched.clear();
    count = 0;
    media.clear();
}

void ProductData::append(int slot, QString value)
{
    if (size_t(slot) >= bySlot.size())
        bySlot.resize(size_t(slot) + 1);
    Range& r = bySlot[size_t(slot)];
    if (r.size == 0) {
        r.begin = count;
        touched.push_back(slot);
    }
    ++r.size;
    if (r.firstNonEmpty < 0 && !value.isEmpty())
        r.firstNonEmpty = count;
    if (size_t(count) == values.size())
        values.emplace_back();
    Value& v = values[size_t(count)];
    v.slot = slot;
    v.value = std::move(value);
    ++count;
}

void TTomarelXML::loadProductValues(qlonglong productNo, store::ValuesAhead* ahead)
{
    ProductData& d = *m_product;
    d.clear();
    ExportRefs& r = refs();
    store::ProductRows p;
    if (!ahead || !ahead->take(productNo, p)) {
        p = store::ProductRows();
        r.reader.read(productNo, p);
    }
    for (size_t i = 0; i + 1 < p.values.size(); i += 2) {
        const store::ProductRows::Piece& id = p.values[i];
        const int slot = id.size < 0 ? r.slotOfUtf8("", 0) : r.slotOfUtf8(p.text.data() + id.at, id.size);
        d.append(slot, p.piece(p.values[i + 1]));
    }
    for (size_t i = 0; i + 2 < p.media.size(); i += 3)
        d.media.append({p.piece(p.media[i]), p.piece(p.media[i + 1]), p.piece(p.media[i + 2])});
}

QString TTomarelXML::mapValue(int slotNo, const QString& value)
{
    const ExportRefs& r = refs();
    const ExportRefs::Slot& slot = r.slots[size_t(slotNo)];
    if (slot.dictionary) {
        const QString code = r.ValueToCode(slot.id, value);
        if (!code.isEmpty())
            return code;
    }
    const ExportRefs::AttrDef* a = slot.general ? slot.def : nullptr;
    if (a)
        m_write.report(values::CheckValueOfType(a->dataType, value, a->name, a->size));
    return value;
}

QString TTomarelXML::ReadAttr(const QString& attrID)
{
    const ExportRefs& r = refs();
    const int slot = r.slotOf(attrID);
    if (slot < 0 || !r.slots[size_t(slot)].general)
        return {};
    const QString* v = m_product->first(slot);
    return v ? mapValue(slot, *v) : QString();
}

QString TTomarelXML::ReadRightsAttr(const QString& attrID)
{
    const ExportRefs& r = refs();
    const int slot = r.slotOf(attrID);
    if (slot < 0 || !r.slots[size_t(slot)].rights)
        return {};
    const QString* v = m_product->first(slot);
    return v ? *v : QString();
}

bool TTomarelXML::checkStoredNumbers(const store::RowRef& row, const QString& article)
{
    bool inRange = true;
    for (const char* column : {"COST", "PRICE", "DISCOUNT_DIF", "TAX", "QTY", "PACK_QUANTITY"}) {
        const QString name = QString::fromLatin1(column);
        const QVariant v = row.value(name);
        if (v.isNull())
            continue;
        bool number = false;
        const double d = v.toDouble(&number);
        if (!number)
            continue;
        // Held to the ranges the imports hold them to.
        if (!store::fitsPublicationColumn(name, d)) {
            inRange = false;
            if (ReportCheckError(pricemsg::InvalidNumber.arg(QString::number(d, 'g', 15), name, article)))
                return false;
        } else if (d < 0) {
            OnWriterError(pricemsg::NegativeNumber.arg(QString::number(d, 'g', 15), name, article));
        }
    }
    return inRange;
}

bool TTomarelXML::WriteProduct(ExportRun& run)
{
    // One view of the row for all its values: each look-up through the set
    // would find the row again.
    const store::RowRef pub = m_dm.tbPublication().current();
    const double discount = pub.value(QStringLiteral("DiscountPercent")).toDouble();
    const qlonglong productNo = pub.value(QStringLiteral("PRODUCT_NO")).toLongLong();
    loadProductValues(productNo, run.ahead.get());
    progressPos(run.row);
    processEvents();

    HasError = false;
    CriticalText.clear();
    ErrorText = pricemsg::ProductError.arg(productNo).arg(run.row) + QStringLiteral("\r\n");

    const QString article = pub.value(QStringLiteral("RecordReference")).toString();
    bool recordOk = CheckProductRecord(article, pub.value(QStringLiteral("BARCODE")).toString(), run.row,
                                       run.articles, run.barcodes, run.isbns,
                                       pub.value(QStringLiteral("STATUS_NO")).toString(),
                                       pub.value(QStringLiteral("F010a")).toString());
    // A failed check without non-stop has shown its box and ends the export.
    if (recordOk || m_options.nonStop)
        recordOk = checkStoredNumbers(pub, article) && recordOk;
    if (!recordOk) {
        m_protocol.AppendLog(QStringLiteral("\r\n") + ErrorText + pricemsg::Critical + CriticalText
                                 + QStringLiteral("\r\n"),
                             true);
        return m_options.nonStop;
    }

    QList<Picture> pictures;
    if (run.includePictures) {
        for (const ProductData::Media& m : m_product->media) {
            if (m.linkType != QLatin1String("06"))
                continue;
            const QString path = m_dm.PictureFile(m.link, picturePath(m_dm.workstationFolder(), m.link));
            if (!QFileInfo(path).isFile())
                continue;
            Picture p{path, m.type, 0, 0};
            if (m_options.dialect != 0) {
                const QSize size = GetImageSize(path);
                p.width = size.width();
                p.height = size.height();
            }
            pictures.append(p);
            run.pictures.append(path);
        }
    }
    CatalogueSource source(*this, pub, *m_product, refs(), discount, std::move(pictures));
    bool written = false;
    if (IsStandardForm(m_options.dialect)) {
        const XmlNode product = onix::WriteStandardProduct(run.doc, run.root, source, m_write, run.form, run.leftOut);
        if (m_options.dialect == kStandardOnixShort)
            RenameToShortTags(product);
        written = run.writer->WriteNode(product);
    } else {
        onix::WriteProductTree(run.product, source, m_write);
        written = run.writer->WriteTree(run.product);
    }
    if (!written)
        throw platform::TomarelError(pricemsg::CannotWrite + m_dm.workstationFolder());
    return true;
}

bool TTomarelXML::SavePriceList(const std::optional<QList<store::Bookmark>>& selected, bool includePictures)
{
    m_savedFile.clear();
    if (!m_dm.isOpen())
        return false;
    const Counterparty owner = Owner();
    const Counterparty recipient = Recipient();
    store::Dataset& pub = m_dm.tbPublication();
    if (!owner.found || !recipient.found || !pub.isOpen() || pub.isEmpty())
        return false;
    m_protocol.ClearLog();
    const store::Bookmark back = pub.bookmark();
    // The walk must not reload the attribute grids for every row.
    pub.disableControls();
    bool ok = false;
    try {
        ExportRun run;
        run.includePictures = includePictures;
        ok = saveRun(run, selected, includePictures);
    } catch (const platform::TomarelError& e) {
        m_dialogs.error(e.text(), platform::kCaptionError);
        ok = false;
    }
    pub.gotoBookmark(back);
    pub.enableControls();
    progressPos(0);
    return ok;
}

bool TTomarelXML::saveRun(ExportRun& run, const std::optional<QList<store::Bookmark>>& selected, bool)
{
    const Counterparty owner = Owner();
    const Counterparty recipient = Recipient();
    const QDir folder(m_dm.workstationFolder());
    if (IsStandardForm(m_options.dialect)) {
        startStandardMessage(run, owner);
    } else {
        const QString temp = folder.filePath(pricemsg::TempFile);
        {
            TXMLDocument skeleton;
            skeleton.NewDocument(QStringLiteral("RUSONIXMessage"), QString());
            skeleton.SaveToFile(temp);
        }
        if (!run.doc.LoadFromFile(temp))
            run.doc.NewDocument(QStringLiteral("RUSONIXMessage"), QString());
        run.root = run.doc.DocumentElement();
        const int dialect = m_options.dialect;
        const XmlNode header = run.doc.AddElement(run.root, QStringLiteral("Header"), QString());
        WriteSenderIdentifier(run.doc, header, owner.inn, dialect);
        WriteSenderName(run.doc, header, owner.name, dialect);
        WriteAddresseeIdentifier(run.doc, header, recipient.inn, dialect);
        WriteAddresseeName(run.doc, header, recipient.name, dialect);
        WriteSentDate(run.doc, header, QDateTime(QDate::currentDate(), QTime(0, 0)), dialect);
        WriteMessageNote(run.doc, header, dialect == 0 ? pricemsg::NoteOnix21 : pricemsg::NoteOnix30, dialect);
    }

    // The products go to a file of their own until the user names the target.
    RemoveLeftScratchFolders(folder.path());
    run.scratch = std::make_unique<ExportScratch>(folder.path());
    if (!run.scratch->ok())
        throw platform::TomarelError(pricemsg::CannotWrite + m_dm.workstationFolder());
    const QString bodyName = run.scratch->file(QStringLiteral("body.xml"));
    run.writer = std::make_unique<TXMLStreamWriter>(run.doc);
    // With pictures the file ends up in an archive: it is deflated on a
    // second thread while it is written, so packing only copies the result.
    if (run.includePictures) {
        run.deflate = std::make_unique<transfer::BackgroundDeflate>(run.scratch->path());
        run.writer->setCopy([d = run.deflate.get()](const char* data, qint64 size) { d->write(data, size); });
    }
    if (!run.writer->Open(bodyName))
        throw platform::TomarelError(pricemsg::CannotWrite + m_dm.workstationFolder());
    run.product.setTextForm(run.writer->treeTextForm());

    auto stop = [&] {
        run.ahead.reset();
        run.writer->Cancel();
        return false;
    };
    // After a product: its problems go to the protocol and the user decides.
    auto afterProduct = [&]() {
        if (HasError) {
            m_protocol.AppendLog(QStringLiteral("\r\n") + ErrorText, false);
            ErrorText += pricemsg::Continue;
            if (m_dialogs.ask(ErrorText, platform::kCaptionError, platform::AskButtons::YesNoCancel)
                != platform::Answer::Yes)
                return false;
        }
        ++run.row;
        return true;
    };

    store::Dataset& pub = m_dm.tbPublication();
    progressPos(0);
    run.row = 1;
    // One read snapshot for the whole walk, so that each look-up skips
    // starting its own. The values read ahead have one of their own, begun
    // a moment later: only a commit by another program in between could
    // set the two apart.
    store::ReadSnapshot snapshot(m_dm);
    if (!selected) {
        progressMax(pub.recordCount());
        for (QSet<QString>* seen : {&run.articles, &run.barcodes, &run.isbns})
            seen->reserve(pub.recordCount());
        // Only outside a transaction of the caller's: a second connection
        // would not see what it has not committed.
        if (snapshot.own()) {
            std::vector<qlonglong> products;
            products.reserve(size_t(pub.recordCount()));
            for (int i = 0; i < pub.recordCount(); ++i)
                products.push_back(pub.keyAt(i).toLongLong());
            run.ahead = store::ValuesAhead::start(m_dm.database(), std::move(products));
        }
        for (pub.first(); !pub.eof(); pub.next()) {
            if (!WriteProduct(run) || !afterProduct())
                return stop();
        }
    } else if (!selected->isEmpty()) {
        progressMax(int(selected->size()));
        for (const store::Bookmark& b : *selected) {
            if (!pub.gotoBookmark(b))
                continue;
            if (!WriteProduct(run) || !afterProduct())
                return stop();
        }
    } else if (!WriteProduct(run) || !afterProduct()) {
        return stop();
    }
    run.ahead.reset();
    if (!run.writer->Close())
        throw platform::TomarelError(pricemsg::CannotWrite + m_dm.workstationFolder());
    snapshot.release();
    if (run.deflate && (run.pictures.isEmpty() || !run.deflate->finish())) {
        // Not needed, or failed: the archive compresses the file itself.
        run.writer->setCopy(nullptr);
        run.deflate.reset();
    }

    if (!run.leftOut.isEmpty())
        m_protocol.AppendLog(QStringLiteral("\r\n") + pricemsg::StandardLeftOut.arg(run.leftOut.kinds().join(QStringLiteral(", ")))
                                 + QStringLiteral("\r\n"),
                             false);
    if (!m_protocol.IsLogEmpty())
        m_protocol.ShowLog();
    if (m_protocol.HasCritical())
        return false;

    QString target = m_dialogs.saveFileName(pricemsg::CommandMenuSave, m_dm.workstationFolder(), pricemsg::XmlFilter,
                                            QString());
    if (target.isEmpty())
        return false;
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".xml");
    return placeResult(run, bodyName, QFileInfo(target).absoluteFilePath());
}

void TTomarelXML::startStandardMessage(ExportRun& run, const Counterparty& owner)
{
    const QString schemas = OnixSchemaFolder(m_options);
    if (schemas.isEmpty() || !run.codes.load(QDir(schemas).filePath(QStringLiteral("ONIX_BookProduct_CodeLists.xsd"))))
        throw platform::TomarelError(pricemsg::NoOnixSchema);
    run.form.senderName = owner.name;
    run.form.pictureUrlBase = m_options.pictureUrlBase;
    run.form.codes = &run.codes;
    run.root = NewStandardMessage(run.doc, m_options.dialect == kStandardOnixShort);
    const XmlNode header = run.doc.AddElement(run.root, QStringLiteral("Header"), QString());
    WriteStandardHeader(run.doc, header, owner.inn, owner.name, QDateTime(QDate::currentDate(), QTime(0, 0)));
    if (m_options.dialect == kStandardOnixShort)
        RenameToShortTags(header);
}

bool TTomarelXML::placeResult(ExportRun& run, const QString& body, const QString& target)
{
    const QFileInfo t(target);
    const QString targetFolder = QDir::cleanPath(t.absolutePath());
    const ExportScratch* place = run.scratch.get();
    if (QFileInfo(targetFolder).canonicalFilePath() != QFileInfo(place->parent()).canonicalFilePath()) {
        RemoveLeftScratchFolders(targetFolder);
        run.besideTarget = std::make_unique<ExportScratch>(targetFolder);
        if (!run.besideTarget->ok())
            throw platform::TomarelError(pricemsg::CannotWrite + QDir::toNativeSeparators(target));
        place = run.besideTarget.get();
    }
    // In a folder of its own, so that no name the user picks meets the
    // working files; the archive is packed beside it.
    const QString staging = place->file(QStringLiteral("out"));
    const QString staged = QDir(staging).filePath(t.fileName());
    if (!QDir().mkpath(staging) || !QFile::rename(body, staged))
        throw platform::TomarelError(pricemsg::CannotWrite + QDir::toNativeSeparators(target));
    if (run.pictures.isEmpty()) {
        if (!RenameReplacing(staged, target))
            throw platform::TomarelError(pricemsg::CannotWrite + QDir::toNativeSeparators(target));
        m_savedFile = target;
        return true;
    }

    const QString zipName = t.completeBaseName() + QStringLiteral(".zip");
    const QString archive = QDir(targetFolder).filePath(zipName);
    const QString stagedArchive = QDir(staging).filePath(zipName);
    // An archive of that name is updated, not replaced: its copy is packed into.
    if (QFileInfo(archive).isFile() && !CopyReplacing(archive, stagedArchive))
        throw platform::TomarelError(pricemsg::CannotWrite + QDir::toNativeSeparators(archive));
    if (!PackPriceList(staged, run.pictures, run.deflate.get()) || !QFileInfo(stagedArchive).isFile())
        throw platform::TomarelError(pricemsg::CannotWrite + QDir::toNativeSeparators(archive));
    // The XML of that name now lives in the archive only. Removed first, so
    // that no moment shows it beside an archive it does not belong to.
    if (t.exists() && !t.isDir() && !QFile::remove(target))
        throw platform::TomarelError(pricemsg::CannotWrite + QDir::toNativeSeparators(target));
    if (!RenameReplacing(stagedArchive, archive))
        throw platform::TomarelError(pricemsg::CannotWrite + QDir::toNativeSeparators(archive));
    m_savedFile = archive;
    return true;
}

} // namespace tomarel::pricelist
