// The exchange object's shared pieces: reference look-ups, the record check,
// the files around a price list (pack, zip, clear, picture sizes) and the
// check of a file before it is sent.
#include "pricelist/tomarel_xml.h"

#include "pricelist/export_refs.h"
#include "pricelist/price_file.h"
#include "store/exchange.h"

#include "onix/onix_functions.h"
#include "onix/onix_readers.h"
#include "onix/onix_schema_check.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/user_file.h"
#include "store/tdm.h"
#include "transfer/zip_archives.h"
#include "values/identifiers.h"
#include "values/texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <csetjmp>
#include <filesystem>
#include <functional>
#include <optional>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace tomarel::pricelist {

using namespace onix;

// ---- reference look-ups ---------------------------------------------------

ExportRefs::ExportRefs(store::TDM& dm_)
    : dm(dm_), attrs(dm_.AttributeDefs()), typeForm(dm_.EnabledTypeForms()), reader(dm_)
{
}

// Gives null for an identifier that is unknown, disabled or of group A, so one pointer test covers
// all three. The pointer leads into attrs and must not outlive this object.
const ExportRefs::AttrDef* ExportRefs::generalAttr(const QString& id) const
{
    auto it = attrs.constFind(id);
    if (it == attrs.constEnd() || !it->enabled || store::TDM::IsGroupA(id))
        return nullptr;
    return &*it;
}

// An unknown identifier gets a slot too, without a definition, so the next look-up finds it in
// slotById. The caller must know that the identifier has no slot yet: a second call would append
// another one and turn slotById to it.
int ExportRefs::addSlot(const QString& id)
{
    Slot slot;
    slot.id = id;
    const auto it = attrs.constFind(id);
    if (it != attrs.constEnd()) {
        slot.def = &*it; // attrs is not changed after construction
        const bool groupA = store::TDM::IsGroupA(id);
        // An enabled attribute is either general or of the rights group, a disabled one is
        // neither, and only a general one can be a dictionary.
        slot.general = it->enabled && !groupA;
        slot.rights = it->enabled && groupA;
        slot.dictionary = slot.general
                          && (it->dataType == QLatin1String("vtDict") || it->dataType == QLatin1String("vtDictOnly"));
    }
    const int index = int(slots.size());
    slots.push_back(std::move(slot));
    slotById.insert(id, index);
    slotHits.clear(); // it may hold this identifier as having none
    return index;
}

// Looks up without ever adding a slot. The answer -1 is remembered in slotHits as well, which is
// why addSlot has to empty that cache.
int ExportRefs::slotOf(const QString& id) const
{
    if (const int* hit = slotHits.find(id))
        return *hit;
    const int slot = slotById.value(id, -1);
    slotHits.insert(id, slot);
    return slot;
}

// Finds the slot of an identifier given as UTF-8 bytes, or adds it. Up to 16 bytes are looked up
// in a small open-addressing table, where a hit saves building a QString; longer identifiers go to
// slotById each time.
int ExportRefs::slotOfUtf8(const char* utf8, int size)
{
    constexpr size_t kShortSlots = 512; // a power of two
    ShortKey* free = nullptr;
    std::uint64_t word[2] = {0, 0};
    // The bytes after the text stay zero, so two keys are equal exactly when both words and the
    // size are equal.
    if (size <= int(sizeof word)) {
        std::memcpy(word, utf8, size_t(size));
        if (shortSlots.empty())
            shortSlots.resize(kShortSlots);
        const std::uint64_t h = (word[0] * 0x9E3779B97F4A7C15ULL) ^ (word[1] * 0xC2B2AE3D27D4EB4FULL) ^ std::uint64_t(size);
        // The shift leaves the top nine bits, 0 to 511, which is just the range of the table. The
        // mask wraps the search: after entry 511 comes entry 0.
        for (size_t i = size_t(h >> 55);; i = (i + 1) & (kShortSlots - 1)) {
            ShortKey& e = shortSlots[i];
            if (e.size < 0) {
                // Once 256 entries are used no more are added. Half the table therefore stays
                // free, and the search for an absent key comes to an end; identifiers that found
                // no place are still served by slotById.
                free = shortSlotsUsed < kShortSlots / 2 ? &e : nullptr;
                break;
            }
            if (e.size == size && e.word[0] == word[0] && e.word[1] == word[1])
                return e.slot;
        }
    }
    // The free entry found above is still valid here, because addSlot changes slots, slotById and
    // slotHits but not shortSlots.
    auto remember = [&](int slot) {
        if (free) {
            *free = ShortKey{{word[0], word[1]}, size, slot};
            ++shortSlotsUsed;
        }
        return slot;
    };
    const QString id = QString::fromUtf8(utf8, size);
    auto known = slotById.constFind(id);
    return remember(known != slotById.constEnd() ? *known : addSlot(id));
}

QString ExportRefs::ValueToCode(const QString& id, const QString& value) const
{
    return dm.ValueToCode(id, value);
}

QString ExportRefs::CodeToValue(const QString& id, const QString& code) const
{
    return dm.CodeToValue(id, code);
}

int ExportRefs::TypeOfProductForm(const QString& code) const { return dm.TypeOfProductForm(code); }

QString ExportRefs::CoverText(const QString& code) const { return dm.CoverText(code); }

// Built at the first call, since its constructor loads the attribute definitions and type forms
// from the database, and then kept for the life of this object.
ExportRefs& TTomarelXML::refs()
{
    if (!m_refs)
        m_refs = std::make_unique<ExportRefs>(m_dm);
    return *m_refs;
}

// ---- construction ---------------------------------------------------------

ExchangeOptions WorkstationExchangeOptions(store::TDM& dm)
{
    ExchangeOptions o;
    const int type = dm.settings().ReadParamInt(platform::param::ONIXType, platform::param::DefaultONIXType);
    // A number in the settings that is not a known dialect falls back to dialect 0.
    o.dialect = type == 1 || type == kStandardOnix ? type : 0;
    o.nonStop = dm.NonStopPriceError;
    o.pictureUrlBase = dm.settings().ReadParamStr(platform::param::PictureUrlBase, QString()).trimmed();
    return o;
}

QString OnixSchemaFolder(const ExchangeOptions& options)
{
    // A folder set in the options goes before the installed one. The result is tested for being
    // empty in checkStandardXml, which then refuses the file.
    return options.schemaFolder.isEmpty() ? platform::FindResourceSubfolder(QStringLiteral("onix-schema"))
                                          : options.schemaFolder;
}

TTomarelXML::TTomarelXML(store::TDM& dm, platform::Dialogs& dialogs, PriceProtocol& protocol,
                         PriceProgress* progress)
    : TTomarelXML(dm, dialogs, protocol, WorkstationExchangeOptions(dm), progress)
{
}

// The writer settings know two forms only: 0 for dialect 0 and 1 for every other dialect. The
// error callback holds this pointer, so it is good only while the object stays at its address.
TTomarelXML::TTomarelXML(store::TDM& dm, platform::Dialogs& dialogs, PriceProtocol& protocol,
                         const ExchangeOptions& options, PriceProgress* progress)
    : m_dm(dm), m_dialogs(dialogs), m_protocol(protocol), m_progress(progress), m_options(options),
      m_write{options.dialect == 0 ? 0 : 1, [this](const QString& message) { OnWriterError(message); }},
      m_product(std::make_unique<ProductData>())
{
}

TTomarelXML::~TTomarelXML() = default;

void TTomarelXML::progressMax(int maximum)
{
    if (m_progress)
        m_progress->setMaximum(maximum);
}

void TTomarelXML::progressPos(int position)
{
    if (m_progress)
        m_progress->setPosition(position);
}

void TTomarelXML::processEvents()
{
    // The batch commands and tests have no window to keep alive.
    if (m_progress)
        QCoreApplication::processEvents();
}

// Takes the INN from the settings or, if none is stored there, from the workstation folder, and
// looks the client up by it. A closed database, no INN or no such client all leave the result not
// found, so callers must test that first.
Counterparty TTomarelXML::Owner() const
{
    Counterparty c;
    if (!m_dm.isOpen())
        return c;
    QString inn = m_dm.settings().ReadParamStr(platform::param::INN, QString());
    if (inn.isEmpty())
        inn = platform::SettingsStore::ownerInnFallback(m_dm.workstationFolder());
    if (inn.isEmpty())
        return c;
    const store::ClientRow row = store::FindClientByInn(m_dm, inn);
    c.found = row.found;
    c.inn = row.inn;
    c.name = row.name;
    return c;
}

// Reads the row on which the dataset stands now, so moving that dataset changes the recipient.
Counterparty TTomarelXML::Recipient() const
{
    Counterparty c;
    if (!m_dm.isOpen())
        return c;
    store::Dataset& varnel = m_dm.tbVarnel();
    if (!varnel.isOpen() || varnel.isEmpty())
        return c;
    c.found = true;
    c.inn = varnel.value(QStringLiteral("INN")).toString();
    c.name = varnel.value(QStringLiteral("CLIENT_NAME")).toString();
    c.discount = varnel.value(QStringLiteral("DISCOUNT")).toDouble();
    return c;
}

// ---- record check ---------------------------------------------------------

bool TTomarelXML::ReportCheckError(const QString& message)
{
    // The result tells the caller whether to stop. In non-stop mode it is false and the messages
    // gather in CriticalText, as in "a; b"; otherwise the message replaces the text, is shown at
    // once and the result is true.
    if (m_options.nonStop) {
        if (!CriticalText.isEmpty())
            CriticalText += QStringLiteral("; ");
        CriticalText += message;
        return false;
    }
    CriticalText = message;
    m_dialogs.error(message, platform::kCaptionError);
    return true;
}

// Each test calls ReportCheckError only when it finds a fault, and leaves early only if that
// returns true. In non-stop mode all tests run and the verdict comes from CriticalText at the end,
// so the caller must clear it before each record. The three sets belong to the caller and must
// last for the whole file, or repeats between records go unnoticed.
bool TTomarelXML::CheckProductRecord(const QString& article, const QString& barcode, int position,
                                     QSet<QString>& articles, QSet<QString>& barcodes, QSet<QString>& isbns,
                                     const QString& status, const QString& isbn)
{
    if (article.isEmpty() && ReportCheckError(pricemsg::NoArticle.arg(position)))
        return false;
    // The sets hold folded texts: "ab-1" repeats "AB-1".
    if (articles.contains(values::FoldCase(article))) {
        if (ReportCheckError(pricemsg::DuplicateArticle.arg(article)))
            return false;
    } else {
        articles.insert(values::FoldCase(article));
    }
    if ((status.isEmpty() || status == QLatin1String("00") || status == QLatin1String("0"))
        && ReportCheckError(pricemsg::UndefinedStatus.arg(article)))
        return false;
    // An empty ISBN stays out of the set, so any number of records may lack one without counting
    // as repeats; the barcode below is treated likewise.
    if (!isbn.isEmpty() && isbns.contains(values::FoldCase(isbn))) {
        if (ReportCheckError(pricemsg::DuplicateIsbn.arg(isbn)))
            return false;
    } else if (!isbn.isEmpty()) {
        isbns.insert(values::FoldCase(isbn));
    }
    QString m = values::CheckIsbn(isbn);
    // A number whose only complaint is a wrong check digit is let through; other complaints count
    // as faults. The barcode test below follows the same rule.
    if (!m.isEmpty() && !m.contains(pricemsg::WrongCheckDigit) && ReportCheckError(m + QStringLiteral(": ") + isbn))
        return false;
    if (!barcode.isEmpty() && barcodes.contains(values::FoldCase(barcode))) {
        if (ReportCheckError(pricemsg::DuplicateBarcode.arg(barcode)))
            return false;
    } else if (!barcode.isEmpty()) {
        barcodes.insert(values::FoldCase(barcode));
    }
    m = values::CheckEan13(barcode);
    if (!m.isEmpty() && !m.contains(pricemsg::WrongCheckDigit)
        && ReportCheckError(m + QStringLiteral(": ") + barcode))
        return false;
    return CriticalText.isEmpty();
}

// Messages add up, one per line, and HasError stays set afterwards. An empty message is not an
// error and leaves both untouched.
void TTomarelXML::OnWriterError(const QString& message)
{
    if (message.isEmpty())
        return;
    ErrorText += message + QStringLiteral("\r\n");
    HasError = true;
}

// ---- files ----------------------------------------------------------------

bool TTomarelXML::CopyReplacing(const QString& source, const QString& target)
{
    // std::filesystem copies in place; QFile::copy goes through a temporary
    // file per copy, which costs more than the copy for small pictures.
    std::error_code ec;
    // This overload reports a failure through ec instead of throwing, so a missing source or a
    // full disk becomes a false result.
    std::filesystem::copy_file(QFile::encodeName(source).toStdString(), QFile::encodeName(target).toStdString(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

// Deletes the files directly in the folder and then the folder itself. Subfolders are not entered,
// and as rmdir takes only an empty directory, a folder holding one remains and the result is
// false. A folder that does not exist counts as cleared.
bool TTomarelXML::ClearFolder(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return true;
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& f : files) {
        QFile file(f.absoluteFilePath());
        // Some platforms refuse to delete a read-only file, so write permission is added first. A
        // link is left out because the change would reach the file it points to; remove then
        // deletes just the link.
        if (!f.isSymLink())
            file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        file.remove();
    }
    dir.rmdir(dir.absolutePath());
    return !QFileInfo::exists(folder);
}

bool TTomarelXML::ZipFolder(const QString& folder, const transfer::DeflatedFiles& deflated)
{
    QString name = folder;
    // With a trailing separator the file name of the path would be empty and the archive would be
    // called just ".zip".
    if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
        name.chop(1);
    const QFileInfo info(name);
    if (!info.isDir())
        return false;
    // The archive lies beside the folder, /x/list giving /x/list.zip, so it is not among the files
    // being packed.
    const QString archive = info.absoluteDir().filePath(info.fileName() + QStringLiteral(".zip"));
    return transfer::ZipFolderFiles(archive, info.absoluteFilePath(), deflated);
}

// Turns /x/list.xml and its pictures into /x/list.zip by way of the folder /x/list. The XML is
// moved, not copied: after success it exists only in the archive, and after a failed zip it is
// found in the folder, which is then left in place.
bool TTomarelXML::PackPriceList(const QString& xmlFile, const QStringList& pictures,
                                const transfer::BackgroundDeflate* deflatedXml)
{
    const QFileInfo xml(xmlFile);
    const QString folder = xml.absoluteDir().filePath(xml.completeBaseName());
    if (!QDir().mkpath(folder))
        return false;
    const QDir dir(folder);
    // The pictures are put side by side under their bare file names, so of two with the same name
    // the later one remains.
    for (const QString& picture : pictures) {
        const QString target = dir.filePath(QFileInfo(picture).fileName());
        // A picture already in the folder must be skipped: copy_file reports an error when source
        // and target are the same file, and the whole packing would fail.
        if (QFileInfo(picture).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
            continue;
        if (!CopyReplacing(picture, target))
            return false;
    }
    const QString movedXml = dir.filePath(xml.fileName());
    // QFile::rename does not overwrite, so an XML left from an earlier run has to go first.
    if (QFileInfo::exists(movedXml))
        QFile::remove(movedXml);
    if (!QFile::rename(xml.absoluteFilePath(), movedXml)) {
        if (!QFile::copy(xml.absoluteFilePath(), movedXml))
            return false;
        QFile::remove(xml.absoluteFilePath());
    }
    transfer::DeflatedFiles deflated;
    // The key is the bare file name, as the XML is called inside the folder. Only the pointer is
    // handed on, so the caller must keep the object alive during the call.
    if (deflatedXml)
        deflated.insert(xml.fileName(), deflatedXml);
    if (!ZipFolder(folder, deflated))
        return false;
    // The archive is complete by now, so a folder that cannot be removed does not make the packing
    // a failure.
    ClearFolder(folder);
    return true;
}

namespace {

// The manager must stay the first member, because jpegErrorExit casts the pointer libjpeg holds
// back to this struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return, and its default one ends the process. The
// text is formatted before the jump, while the error's details are still at hand.
void jpegErrorExit(j_common_ptr cinfo)
{
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->text);
    std::longjmp(e->jump, 1);
}

// Takes the place of the default handler, which writes warnings and traces to stderr.
void jpegSilent(j_common_ptr, int) {}

// Only the header is decoded: the size is all the message needs.
bool jpegSize(const QByteArray& data, QSize& size, QString& error)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    err.text[0] = 0;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilent;
    // The first pass gets 0 and goes on; a libjpeg error comes back here with 1. It must stand
    // before the first libjpeg call that can fail, and no object with a destructor may be created
    // between it and such a call, as the jump would skip the destructor.
    if (setjmp(err.jump)) {
        error = QString::fromLocal8Bit(err.text);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()), (unsigned long)data.size());
    jpeg_read_header(&cinfo, TRUE);
    size = QSize(int(cinfo.image_width), int(cinfo.image_height));
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// The bytes 28 00 00 00 give 40. The casts to quint8 keep bytes above 7F from spreading their
// sign, and the caller must have checked that four bytes are there.
quint32 le32(const QByteArray& d, int at)
{
    return quint32(quint8(d[at])) | quint32(quint8(d[at + 1])) << 8 | quint32(quint8(d[at + 2])) << 16
           | quint32(quint8(d[at + 3])) << 24;
}

// The same with the highest byte first, as PNG stores its numbers: 00 00 01 00 give 256.
quint32 be32(const QByteArray& d, int at)
{
    return quint32(quint8(d[at])) << 24 | quint32(quint8(d[at + 1])) << 16 | quint32(quint8(d[at + 2])) << 8
           | quint32(quint8(d[at + 3]));
}

} // namespace

// Tells the format by the leading bytes, not by the file's extension, and reads JPEG, BMP and PNG.
// It returns only sizes with both sides above zero; anything else throws a TomarelError with the
// file name and the decoder's message, if there is one.
QSize TTomarelXML::GetImageSize(const QString& fileName)
{
    QFile file;
    const int fd = platform::OpenRegularFile(fileName);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw platform::TomarelError(pricemsg::CannotReadPicture + fileName);
    // Peeking leaves the position at the start, so the readAll for a JPEG still gets the whole
    // file.
    const QByteArray head = file.peek(64);
    QString error;
    QSize size;
    if (head.size() >= 3 && quint8(head[0]) == 0xFF && quint8(head[1]) == 0xD8) {
        const QByteArray data = file.readAll();
        if (jpegSize(data, size, error) && size.width() > 0 && size.height() > 0)
            return size;
    } else if (head.size() >= 26 && head.startsWith("BM")) {
        // The size of the second header tells its layout: 12 means 16-bit sides at offsets 18 and
        // 20, 40 or more means signed 32-bit sides at 18 and 22. The 26 bytes asked for above
        // cover both.
        const quint32 dib = le32(head, 14);
        if (dib == 12) {
            size = QSize(quint8(head[18]) | quint8(head[19]) << 8, quint8(head[20]) | quint8(head[21]) << 8);
        } else if (dib >= 40) {
            const qint32 w = qint32(le32(head, 18));
            const qint32 h = qint32(le32(head, 22));
            // A negative height marks rows stored from the top down, so -480 means 480 rows.
            size = QSize(w, h < 0 ? -h : h);
        }
        if (size.width() > 0 && size.height() > 0)
            return size;
        error = QStringLiteral("BMP");
    } else if (head.size() >= 24 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR") {
        // The IHDR chunk comes first in a PNG, with the width at offset 16 and the height at 20,
        // hence the 24 bytes required.
        size = QSize(int(be32(head, 16)), int(be32(head, 20)));
        if (size.width() > 0 && size.height() > 0)
            return size;
    }
    throw platform::TomarelError(pricemsg::CannotReadPicture + fileName
                                 + (error.isEmpty() ? QString() : QStringLiteral("\r\n") + error));
}

// ---- the check before sending -----------------------------------------------

bool TTomarelXML::IsLegacyPriceList(const TXMLDocument& doc)
{
    // A message with this root is not legacy whatever its note says; for other roots the note in
    // the header decides.
    const XmlNode root = doc.DocumentElement();
    if (root && xmlStrcmp(root->name, BAD_CAST "RUSONIXMessage") == 0)
        return false;
    return IsLegacyNote(ReadMessageNote(doc, doc.DocSelectNode(QStringLiteral("ONIXMessage/Header"))));
}

// Versions are compared as text from the start of the note, character by character: after the
// first name 3.0.5 is legacy, while 3.1 is not.
bool TTomarelXML::IsLegacyNote(const QString& note)
{
    if (note.contains(QLatin1String("Tomarel")) && note < QLatin1String("Tomarel 3.1"))
        return true;
    return note.contains(QLatin1String("Generated Dravelin")) && note < QLatin1String("Generated Dravelin 3.0");
}

bool TTomarelXML::UnzipTo(const QString& archive, const QString& folder)
{
    // Tested before the folder is made, so a wrong path leaves no empty folder behind.
    if (!QFileInfo(archive).isFile())
        return false;
    if (!QDir().mkpath(folder))
        return false;
    return transfer::UnzipArchive(archive, folder);
}

// The extension alone, in either case, chooses the way of checking; a file with any other
// extension is refused without a message.
bool TTomarelXML::CheckPriceListFile(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("XML"))
        return CheckPriceListXml(fileName);
    if (ext == QLatin1String("ZIP") || ext == QLatin1String("RAR"))
        return CheckZippedPriceList(fileName);
    return false;
}

// The archive must hold an XML of its own base name at the top level: list.zip needs list.xml,
// which is how PackPriceList names them.
bool TTomarelXML::CheckZippedPriceList(const QString& archive)
{
    const QFileInfo info(archive);
    if (!info.isFile()) {
        m_dialogs.error(pricemsg::CannotLoad + archive, platform::kCaptionError);
        return false;
    }
    const QString base = info.completeBaseName();
    // An optional lets the constructor's exception be caught while the object itself lives on to
    // the end of the method, so it is still there when the XML in its folder is read.
    std::optional<UnpackedArchive> unpacked;
    try {
        unpacked.emplace(archive);
    } catch (const platform::TomarelError& e) {
        m_dialogs.error(e.text(), platform::kCaptionError);
        return false;
    }
    const QString name = base + QStringLiteral(".xml");
    const QString xml = QDir(unpacked->folder()).filePath(name);
    if (!QFileInfo(xml).isFile()) {
        m_dialogs.error(pricemsg::NoFileInArchive.arg(archive, name), platform::kCaptionError);
        return false;
    }
    // The messages name the archive and the file in it, since the path of the unpacked copy would
    // tell the user nothing.
    return checkPriceListXml(xml, pricemsg::FileInArchive.arg(name, archive));
}

bool TTomarelXML::CheckPriceListXml(const QString& fileName) { return checkPriceListXml(fileName, fileName); }

namespace {

// The check's pass over the products: each is built, checked and freed, so a
// file of any size is checked in the memory of one product.
struct CheckPass : FilePass {
    std::function<bool(XmlNode)> check; // false ends the pass
    bool failed = false;
    bool wants(const xmlChar* name) override { return named(name, "Product"); }
    void built(xmlNode* product) override
    {
        // The product is taken out of the parser's tree before it is freed, or the tree would keep
        // a pointer to released memory.
        xmlUnlinkNode(product);
        const bool ok = check(product);
        xmlFreeNode(product);
        if (!ok) {
            // Lets the caller tell a pass ended by a refused product from one ended by an
            // unreadable file, as run reports both in the same way.
            failed = true;
            stopped = true;
            xmlStopParser(ctxt);
        }
    }
};

} // namespace

// Here the schema alone decides: owner, recipient and repeated articles are not looked at. A
// missing or unloadable schema refuses the file, because nothing could then be said about it.
bool TTomarelXML::checkStandardXml(const QString& fileName, const QString& shownName, bool shortTags)
{
    const QString schemas = OnixSchemaFolder(m_options);
    onix::OnixSchemaCheck check;
    const QString xsd = shortTags ? QStringLiteral("ONIX_BookProduct_3.0_short.xsd")
                                  : QStringLiteral("ONIX_BookProduct_3.0_reference.xsd");
    if (schemas.isEmpty() || !check.load(QDir(schemas).filePath(xsd))) {
        m_dialogs.error(pricemsg::NoOnixSchema, platform::kCaptionError);
        return false;
    }
    processEvents();
    const QStringList problems = check.check(fileName);
    if (problems.isEmpty()) {
        m_dialogs.inform(pricemsg::SchemaValid, platform::kCaptionInfo);
        return true;
    }
    // Cleared first, so that the window shows the problems of this file only.
    m_protocol.ClearLog();
    m_protocol.AppendLog(pricemsg::SchemaProblems.arg(shownName) + problems.join(QStringLiteral("\r\n"))
                             + QStringLiteral("\r\n"),
                         true);
    m_protocol.ShowLog();
    m_dialogs.error(pricemsg::SchemaInvalid.arg(shownName).arg(problems.size()), platform::kCaptionError);
    return false;
}

// A standard file goes to the schema check or is refused outright. Any other is read twice: the
// first pass finds read errors and the sender, the second checks the products one by one, so a
// foreign file is turned away before its records are judged.
bool TTomarelXML::checkPriceListXml(const QString& fileName, const QString& shownName)
{
    const onix::OnixTags tags = onix::StandardTagsOfFile(fileName);
    // Set before the first return, so it holds for the latest file whatever the outcome.
    m_checkedStandard = tags != onix::OnixTags::Other;
    if (m_checkedStandard) {
        if (m_refuseStandard) {
            m_dialogs.error(pricemsg::StandardNotForDistributor.arg(shownName), platform::kCaptionError);
            return false;
        }
        return checkStandardXml(fileName, shownName, tags == onix::OnixTags::Short);
    }
    const Counterparty owner = Owner();
    if (!owner.found || !Recipient().found)
        return false;
    // A file that cannot be read is refused for that, before its sender.
    FileScan scan;
    scan.run(fileName);
    const QString problem = scan.problem(shownName);
    // Having no products is held back until the sender is known: a foreign file without products
    // is refused as foreign.
    if (!problem.isEmpty() && problem != pricemsg::NoProducts) {
        m_dialogs.error(problem, platform::kCaptionError);
        return false;
    }
    // Under any other root the header found by the scan is not used and the sender is read from a
    // null node.
    const bool knownRoot = scan.root == QLatin1String("ONIXMessage") || scan.root == QLatin1String("RUSONIXMessage");
    if (ReadSenderId(scan.headerDoc, knownRoot ? scan.header : nullptr) != owner.inn) {
        m_dialogs.error(pricemsg::ForeignInn, platform::kCaptionError);
        return false;
    }
    // Only the missing products can still be left here, as every other problem has returned above.
    if (!problem.isEmpty()) {
        m_dialogs.error(problem, platform::kCaptionError);
        return false;
    }
    // Declared outside the callback, so repeats are found across the whole file.
    QSet<QString> articles, barcodes, isbns;
    const TXMLDocument doc; // the readers' document argument; the products live in the parser's
    int position = 0;
    CheckPass pass;
    pass.check = [&](XmlNode product) {
        processEvents();
        // CheckProductRecord judges by this text, so a message left from an earlier product would
        // refuse a good one.
        CriticalText.clear();
        // Counted from 1; it is the only way to name a product that has no article.
        ++position;
        return CheckProductRecord(ReadRecordReference(doc, product), ReadBarcode(doc, product), position, articles,
                                  barcodes, isbns, ReadNotificationType(doc, product), ReadIsbn(doc, product));
    };
    if (pass.run(fileName))
        return true;
    if (pass.failed)
        return false;
    // Changed or unreadable since the first pass.
    m_dialogs.error(FaultText(shownName, pass.fault.ok() ? onix::XmlFault{onix::XmlFault::Kind::Malformed, {}, 0}
                                                           : pass.fault),
                    platform::kCaptionError);
    return false;
}

} // namespace tomarel::pricelist
