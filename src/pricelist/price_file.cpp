/*
 * Runs a file through libxml2, lets into the tree only the parts a pass asks for, and turns the
 * outcome into a message for the user. start() and end() keep `depth` in step and share
 * `building`, which is decided at a child of the root and holds for its whole subtree: wants() is
 * the question, built() the delivery. run() sets up the parser, settles `fault` and frees the
 * parser's document, so a pass must copy whatever it wants to keep. FileScan::problem() then
 * judges what run() left. PriceFileSource comes before all this and picks the file to read.
 */
#include "pricelist/price_file.h"

#include "pricelist/tomarel_xml.h"

#include "onix/onix_readers.h"
#include "onix/onix_short_tags.h"
#include "platform/error.h"
#include "platform/user_file.h"
#include "transfer/zip_archives.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

namespace tomarel::pricelist {

using namespace onix;

namespace {

// Whitespace-only text beside elements is layout: it goes as the document
// loader drops it. Called for each element as it ends, so for a whole tree.
void dropBlankChildren(xmlNode* element)
{
    // An element holding nothing but text keeps it even when blank, since there the blanks are its
    // value. Only beside at least one child element does blank text count as layout.
    bool hasElement = false;
    for (xmlNode* c = element->children; c && !hasElement; c = c->next)
        hasElement = c->type == XML_ELEMENT_NODE;
    for (xmlNode* c = element->children; hasElement && c;) {
        // The next sibling is taken first, because the current node may be freed below.
        xmlNode* following = c->next;
        if (c->type == XML_TEXT_NODE && xmlIsBlankNode(c)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = following;
    }
}

void silentError(void*, const char*, ...) {}

int readFromFile(void* file, char* buffer, int len)
{
    const size_t n = std::fread(buffer, 1, size_t(len), static_cast<FILE*>(file));
    // Zero tells the parser the input has ended and -1 that reading failed. Bytes got before an
    // error are still handed over; the error then shows at the next call that reads nothing.
    return n == 0 && std::ferror(static_cast<FILE*>(file)) ? -1 : int(n);
}

// The parser calls this when it lets go of its input, so run() does not close the file itself once
// the context exists.
int closeFile(void* file)
{
    std::fclose(static_cast<FILE*>(file));
    return 0;
}

// Counts the element even when it is not built, so that `depth` stays true for the whole file. For
// a root, its Header and an element inside that, `depth` is 0, 1 and 2: the root is announced, the
// Header is put to wants(), and the third follows the Header's answer.
void start(void* ctx, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri, int nbNs, const xmlChar** ns,
           int nbAttrs, int nbDefaulted, const xmlChar** attrs)
{
    FilePass& p = FilePass::of(ctx);
    const int depth = p.depth++;
    if (p.stopped)
        return;
    // Decided from the root's name as written, before the translation below can change it.
    if (depth == 0)
        p.shortTags = named(name, "ONIXmessage");
    if (p.shortTags)
        name = p.referenceName(name);
    if (depth == 0)
        p.rootElement(name);
    else if (depth == 1)
        p.building = p.wants(name);
    // The same condition as in end(): an element opened in the tree must also be closed there.
    // Without `buildRoot` a wanted child becomes the top element of the parser's document.
    if (p.building || (depth == 0 && p.buildRoot))
        xmlSAX2StartElementNs(ctx, name, prefix, uri, nbNs, ns, nbAttrs, nbDefaulted, attrs);
}

void end(void* ctx, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri)
{
    FilePass& p = FilePass::of(ctx);
    // Lowered first, so that it equals the depth start() saw for this same element.
    --p.depth;
    if (p.stopped || !(p.building || (p.depth == 0 && p.buildRoot)))
        return;
    if (p.shortTags)
        name = p.referenceName(name);
    // Taken before the call below, which makes the parent the current node.
    xmlNode* element = static_cast<xmlParserCtxtPtr>(ctx)->node;
    dropBlankChildren(element);
    xmlSAX2EndElementNs(ctx, name, prefix, uri);
    // A child of the root is whole now. `building` is cleared first, so text between this child
    // and the next builds nothing.
    if (p.depth == 1) {
        p.building = false;
        p.built(element);
    }
}

} // namespace

// Gives the reference name for a short tag. A tag without one is noted and keeps its own name, so
// reading goes on.
const xmlChar* FilePass::referenceName(const xmlChar* name)
{
    const char* reference = onix::ReferenceNameOfShortTag(reinterpret_cast<const char*>(name));
    if (!reference) {
        if (!uncoveredShortTags.contains(QString::fromUtf8(reinterpret_cast<const char*>(name))))
            uncoveredShortTags.insert(QString::fromUtf8(reinterpret_cast<const char*>(name)));
        return name;
    }
    // The tree keeps names from the parser's dictionary.
    const xmlChar* interned = ctxt && ctxt->dict ? xmlDictLookup(ctxt->dict, BAD_CAST reference, -1) : nullptr;
    // Without a parser dictionary, or when the lookup fails, the tag keeps the name it came with.
    return interned ? interned : name;
}

QString FileScan::uncoveredText(const QString& shownName) const
{
    if (uncoveredShortTags.isEmpty())
        return {};
    QStringList tags(uncoveredShortTags.cbegin(), uncoveredShortTags.cend());
    // A hash set has no steady order; sorting makes the message the same from run to run.
    tags.sort();
    return pricemsg::UncoveredShortTags.arg(shownName, tags.join(QStringLiteral(", ")));
}

// Case matters: FileScan::wants() relies on "Product" and "product" being different names.
bool named(const xmlChar* name, const char* what)
{
    return std::strcmp(reinterpret_cast<const char*>(name), what) == 0;
}

// The document loader's options: no network, blank text dropped, CDATA as
// text, no messages; entities as XmlReadGuard allows them. Short texts are
// kept inside their nodes (no allocation of their own): the passes only
// read the trees they are handed.
bool FilePass::run(const QString& fileName)
{
    // Only `fault` is reset here. `depth`, `building` and `stopped` carry over, so take a fresh
    // pass object for another file.
    fault = {};
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startDocument = xmlSAX2StartDocument;
    sax.startElementNs = start;
    sax.endElementNs = end;
    install(sax);
    // Set after install(), so this handler and the two below stand whatever it put in their place.
    // Outside a wanted child there is no node for the content to go to, so it is dropped.
    sax.characters = [](void* ctx, const xmlChar* ch, int len) {
        if (of(ctx).building)
            xmlSAX2Characters(ctx, ch, len);
    };
    sax.comment = [](void* ctx, const xmlChar* value) {
        if (of(ctx).building)
            xmlSAX2Comment(ctx, value);
    };
    sax.processingInstruction = [](void* ctx, const xmlChar* target, const xmlChar* data) {
        if (of(ctx).building)
            xmlSAX2ProcessingInstruction(ctx, target, data);
    };
    const int fd = platform::OpenRegularFile(fileName);
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
    // When fdopen() fails the descriptor is still open and has to be closed by hand.
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        fault.kind = XmlFault::Kind::Unreadable;
        return false;
    }
    // The parser asks for a few kilobytes at a time: read ahead in large
    // blocks, or each of its requests is a system call of its own.
    std::vector<char> readAhead(size_t(1) << 20); // outlives the file, closed with the parser
    std::setvbuf(file, readAhead.data(), _IOFBF, readAhead.size());
    // On failure the input, and with it the file, is closed already.
    ctxt = xmlCreateIOParserCtxt(&sax, nullptr, readFromFile, closeFile, file, XML_CHAR_ENCODING_NONE);
    if (!ctxt) {
        fault.kind = XmlFault::Kind::Unreadable;
        return false;
    }
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_COMPACT);
    ctxt->vctxt.error = silentError;
    ctxt->vctxt.warning = silentError;
    // The handlers are given only the parser context, so the pass travels in it; this must be in
    // place before parsing starts.
    ctxt->_private = static_cast<XmlReadGuard*>(this);
    xmlParseDocument(ctxt);
    // After a pass stopped by itself, the parser's state says nothing about the file, so no fault
    // is taken from it.
    if (!stopped)
        fault = XmlReadGuard::fault(ctxt);
    // The parser found no error, yet some element was not closed: the file ends too early. No
    // reason is set here; FaultText() supplies one.
    if (fault.ok() && !stopped && depth != 0) {
        fault.kind = XmlFault::Kind::Malformed;
        fault.line = ctxt->input ? ctxt->input->line : 0;
    }
    const bool ok = fault.ok() && !stopped;
    // The file broke off inside a wanted child. That child is the document's top element, or with
    // `buildRoot` the last child of the root. It must be shown to the pass before the document is
    // freed below.
    if (!ok && building && ctxt->myDoc) {
        xmlNode* partial = xmlDocGetRootElement(ctxt->myDoc);
        if (buildRoot && partial)
            partial = partial->last;
        if (partial)
            brokeOff(partial);
    }
    // Freeing the context does not free its document, so that is done separately.
    if (ctxt->myDoc)
        xmlFreeDoc(ctxt->myDoc);
    xmlFreeParserCtxt(ctxt);
    ctxt = nullptr;
    return ok;
}

void FileScan::rootElement(const xmlChar* name) { root = QString::fromUtf8(reinterpret_cast<const char*>(name)); }

bool FileScan::wants(const xmlChar* name)
{
    // Products are counted but refused, so none is built and memory stays flat however many there
    // are.
    if (named(name, "Product")) {
        ++count;
        return false;
    }
    if (named(name, "product"))
        ++shortProducts;
    // Once a Header has been kept, later ones are not built.
    return !header && named(name, "Header");
}

void FileScan::built(xmlNode* element)
{
    // The parser's document goes with the parser.
    xmlUnlinkNode(element);
    if (XmlNode r = headerDoc.NewDocument(QStringLiteral("Message"), QString())) {
        // A deep copy into a document this object owns, since the original is freed below. If it
        // fails, `header` stays null and a later Header gets its chance.
        header = xmlDocCopyNode(element, headerDoc.handle(), 1);
        if (header)
            xmlAddChild(r, header);
    }
    xmlFreeNode(element);
}

QString FaultText(const QString& shownName, const XmlFault& fault)
{
    switch (fault.kind) {
    case XmlFault::Kind::None:
        return {};
    case XmlFault::Kind::Unreadable:
        return pricemsg::CannotLoad + shownName;
    case XmlFault::Kind::Entities:
        return pricemsg::EntityDeclarations.arg(shownName);
    case XmlFault::Kind::Malformed:
        break;
    }
    QString reason = fault.reason;
    // The case run() finds by `depth`: the parser had no complaint of its own to quote.
    if (reason.isEmpty())
        reason = QStringLiteral("файл прочитан не до конца");
    return pricemsg::NotXml.arg(shownName, reason).arg(fault.line);
}

QString FileScan::problem(const QString& shownName) const
{
    // A short-tag message says so even when it is cut off or broken.
    if (root == QLatin1String("ONIXmessage") || (count == 0 && shortProducts > 0))
        return pricemsg::ShortTags.arg(shownName);
    if (!fault.ok())
        return FaultText(shownName, fault);
    // A file with another root gets the same answer as one without products, even if it holds
    // Product elements.
    const bool knownRoot = root == QLatin1String("ONIXMessage") || root == QLatin1String("RUSONIXMessage");
    return knownRoot && count > 0 ? QString() : pricemsg::NoProducts;
}

// ---- zip archives -----------------------------------------------------------

bool PriceFileSource::IsArchive(const QString& fileName)
{
    // The name alone is enough, so a broken or missing .zip goes on to the unpacking, which
    // reports the reason.
    if (QFileInfo(fileName).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0)
        return true;
    // An archive under another name is known by its first four bytes. A file that cannot be opened
    // counts as no archive.
    QFile f;
    const int fd = platform::OpenRegularFile(fileName);
    return fd >= 0 && f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
           && f.read(4) == QByteArray("PK\x03\x04", 4);
}

UnpackedArchive::UnpackedArchive(const QString& archive)
    : m_scratch(QDir::tempPath(), kUnpackScratchPrefix)
{
    // A throw from this constructor still destroys `m_scratch`, and the working folder goes with
    // it.
    if (!m_scratch.ok())
        throw platform::TomarelError(transfer::UnzipFailureText(
            archive, {transfer::UnzipStatus::WriteFailed, QDir::toNativeSeparators(QDir::tempPath())}));
    // Beside the lock, never over it: an entry may bear its name.
    m_folder = m_scratch.file(QStringLiteral("content"));
    transfer::CheckUnzipLibrary();
    const transfer::UnzipOutcome outcome = transfer::UnzipArchiveChecked(archive, m_folder);
    if (!outcome.ok())
        throw platform::TomarelError(transfer::UnzipFailureText(archive, outcome));
}

PriceFileSource::PriceFileSource(const QString& fileName) : m_xml(fileName), m_shown(fileName)
{
    // A plain file is both read and shown under the name it was given.
    if (!IsArchive(fileName))
        return;
    m_unpacked = std::make_unique<UnpackedArchive>(fileName);
    const QDir scratch(m_unpacked->folder());
    QStringList found, others;
    // Subfolders and hidden files are searched too, so an XML file anywhere in the archive counts
    // towards the one allowed.
    QDirIterator it(scratch.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const bool xml = QFileInfo(file).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
        (xml ? found : others).append(scratch.relativeFilePath(file));
    }
    // Directory order is arbitrary; sorted names keep the messages below steady.
    found.sort();
    others.sort();
    if (found.isEmpty()) {
        // Keeps the message short: of 13 other files, ten are named and the remaining 3 are given
        // as a number.
        constexpr int kNamed = 10;
        QString content = others.isEmpty() ? pricemsg::EmptyArchive
                                           : pricemsg::ArchiveHolds.arg(others.mid(0, kNamed).join(QStringLiteral(", ")));
        if (others.size() > kNamed)
            content += pricemsg::AndMore.arg(others.size() - kNamed);
        throw platform::TomarelError(pricemsg::NoXmlInArchive.arg(fileName) + content);
    }
    // Choosing one of several would be a guess, so they are all named and the command ends here.
    if (found.size() > 1)
        throw platform::TomarelError(pricemsg::SeveralXmlInArchive.arg(fileName, found.join(QStringLiteral(", "))));
    m_xml = scratch.filePath(found.first());
    m_shown = pricemsg::FileInArchive.arg(found.first(), fileName);
}

PriceFileSource::~PriceFileSource() = default;

} // namespace tomarel::pricelist
