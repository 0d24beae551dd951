// TXMLDocument: loading (any encoding, refusing entity declarations),
// NewDocument, saving, and making elements. Making elements is the export's
// inner loop, so names and short texts are shared through the document's
// dictionary and freed nodes are kept for reuse (ReleaseNode). Path look-ups
// go to XmlPath (xml_path.h); the streaming writer is xml_stream_writer.cpp.
#include "onix/xml_document.h"

#include "onix/xml_encoding.h"
#include "onix/xml_read_guard.h"
#include "onix/xml_tree.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVarLengthArray>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace tomarel::onix {
namespace {

// XML 1.0 cannot carry C0 controls other than tab and line breaks, U+FFFE,
// U+FFFF or lone surrogates, not even as character references: written out
// they would make the whole file unreadable, so they are left out.
QString xmlSafeText(const QString& text)
{
    auto allowed = [](const QChar* p, const QChar* end) -> int {
        const char16_t c = p->unicode();
        if (c >= 0x20 && c < 0xD800)
            return 1;
        if (c == 0x9 || c == 0xA || c == 0xD)
            return 1;
        if (c >= 0xE000 && c <= 0xFFFD)
            return 1;
        if (QChar::isHighSurrogate(c) && p + 1 < end && (p + 1)->isLowSurrogate())
            return 2;
        return 0;
    };
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    const QChar* p = begin;
    while (p < end) {
        const int n = allowed(p, end);
        if (n == 0)
            break;
        p += n;
    }
    if (p == end)
        return text;
    QString clean(begin, p - begin);
    while (p < end) {
        const int n = allowed(p, end);
        if (n == 0) {
            ++p;
            continue;
        }
        clean.append(p, n);
        p += n;
    }
    return clean;
}

// IsAsciiXmlName, copied with its terminating zero; false sends the name
// the slow way.
bool asciiNCName(const QString& name, QVarLengthArray<char, 64>& out)
{
    if (!IsAsciiXmlName(name))
        return false;
    out.resize(name.size() + 1);
    const QChar* p = name.constData();
    for (qsizetype i = 0; i < name.size(); ++i)
        out[i] = char(p[i].unicode());
    out[name.size()] = 0;
    return true;
}

// The text as UTF-8 without what XML cannot carry (as xmlSafeText drops it).
void safeUtf8(const QString& text, QVarLengthArray<char, 256>& out)
{
    out.resize(text.size() * 3 + 1);
    out.resize(SafeUtf8(text.constData(), text.size(), out.data()) - out.data());
}

bool isBlank(const xmlChar* s)
{
    if (!s)
        return true;
    for (; *s; ++s) {
        if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r')
            return false;
    }
    return true;
}

// Drops whitespace-only text nodes that stand between elements (or alone
// inside an element that also holds elements).
void dropBlankText(xmlNode* node)
{
    bool hasElement = false;
    for (xmlNode* c = node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            hasElement = true;
            dropBlankText(c);
        }
    }
    if (!hasElement)
        return;
    for (xmlNode* c = node->children; c;) {
        xmlNode* next = c->next;
        if (c->type == XML_TEXT_NODE && isBlank(c->content)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }
}

// True when the tree holds an entity reference; such a document is refused so
// that no entity is ever expanded when its text is read.
bool hasEntityReference(xmlNode* node)
{
    for (xmlNode* c = node; c; c = c->next) {
        if (c->type == XML_ENTITY_REF_NODE || c->type == XML_ENTITY_NODE
            || c->type == XML_ENTITY_DECL)
            return true;
        if (c->type == XML_ELEMENT_NODE && c->children && hasEntityReference(c->children))
            return true;
    }
    return false;
}

void silentError(void*, const char*, ...) {}

int writeToQIODevice(void* context, const char* buffer, int len)
{
    auto* file = static_cast<QIODevice*>(context);
    return file->write(buffer, len) == len ? len : -1;
}


// Whole-document serialisation into an open device.
bool saveDocument(xmlDocPtr doc, QIODevice& out)
{
    const QByteArray encoding = encodingOf(doc);
    xmlSaveCtxtPtr ctxt = xmlSaveToIO(writeToQIODevice, closeNothing, &out,
                                      encoding.constData(), XML_SAVE_AS_XML);
    if (!ctxt)
        return false;
    const long written = xmlSaveDoc(ctxt, doc);
    const int closed = xmlSaveClose(ctxt);
    return written >= 0 && closed >= 0;
}

} // namespace

TXMLDocument::TXMLDocument()
{
    registerCp1251();
    m_doc = xmlNewDoc(BAD_CAST "1.0");
}

TXMLDocument::~TXMLDocument()
{
    if (m_doc)
        xmlFreeDoc(m_doc);
    for (xmlNode* n : m_spare)
        xmlFree(n);
}

namespace {

// Spare nodes kept at most: a few products' worth.
constexpr size_t kMaxSpareNodes = 1 << 14;

// Only elements without namespaces, with plain attributes at most, and
// ordinary text nodes are kept: nothing else hangs off them.
bool plainSubtree(const xmlNode* n, int depth)
{
    if (depth > 256)
        return false;
    if (n->type == XML_TEXT_NODE)
        return n->name == xmlStringText && !n->children && !n->properties;
    if (n->type != XML_ELEMENT_NODE || n->nsDef || n->ns)
        return false;
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        if (a->type != XML_ATTRIBUTE_NODE || a->ns || a->atype == XML_ATTRIBUTE_ID)
            return false;
        for (const xmlNode* c = a->children; c; c = c->next)
            if (c->type != XML_TEXT_NODE || c->children)
                return false;
    }
    for (const xmlNode* c = n->children; c; c = c->next)
        if (!plainSubtree(c, depth + 1))
            return false;
    return true;
}

} // namespace

bool TXMLDocument::releaseSpare(xmlNode* n, int depth)
{
    for (xmlNode* c = n->children; c;) {
        xmlNode* next = c->next;
        releaseSpare(c, depth + 1);
        c = next;
    }
    xmlDictPtr dict = n->doc ? n->doc->dict : nullptr;
    // What xmlFreeNode frees besides the node itself, by the same rules.
    if (n->type == XML_ELEMENT_NODE && n->properties) {
        xmlFreePropList(n->properties);
        n->properties = nullptr;
    }
    if (n->type == XML_TEXT_NODE) {
        if (n->content && n->content != reinterpret_cast<xmlChar*>(&n->properties)
            && !(dict && xmlDictOwns(dict, n->content)))
            xmlFree(n->content);
    } else if (n->name && !(dict && xmlDictOwns(dict, n->name))) {
        xmlFree(const_cast<xmlChar*>(n->name));
    }
    if (m_spare.size() < kMaxSpareNodes)
        m_spare.push_back(n);
    else
        xmlFree(n);
    return true;
}

void TXMLDocument::ReleaseNode(XmlNode node, bool plainChecked)
{
    if (!node)
        return;
    // Kept nodes skip libxml2's own allocation, so they are kept only when
    // nobody is told about nodes made and freed.
    if (node->parent || node->next || node->prev || xmlRegisterNodeDefaultValue || xmlDeregisterNodeDefaultValue
        || !(plainChecked || plainSubtree(node, 0))) {
        if (!node->parent && !node->next && !node->prev)
            xmlFreeNode(node);
        return;
    }
    releaseSpare(node, 0);
}

// A kept node made what libxml2 makes of a new one: all zero but its type,
// then the caller's name and content. It belongs to no tree (ReleaseNode
// took it from an unlinked subtree), so nothing else points to it.
xmlNode* TXMLDocument::spareNode(xmlElementType type)
{
    if (m_spare.empty())
        return nullptr;
    xmlNode* n = m_spare.back();
    m_spare.pop_back();
    std::memset(n, 0, sizeof(xmlNode));
    n->type = type;
    n->doc = m_doc;
    return n;
}

void TXMLDocument::ForgetPositions() const { m_cursor = XmlPathCursor(); }

void TXMLDocument::reset(xmlDocPtr doc)
{
    ForgetPositions();
    m_names.clear(); // they point into the old document's dictionary
    m_shortTexts.reset();
    if (m_doc)
        xmlFreeDoc(m_doc);
    m_doc = doc ? doc : xmlNewDoc(BAD_CAST "1.0");
}

XmlNode TXMLDocument::NewDocument(const QString& rootName, const QString& attributeText, const char* encoding)
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"") + QString::fromLatin1(encoding)
                         + QStringLiteral("\"?>\r\n<")
                         + rootName + QLatin1Char(' ') + attributeText + QStringLiteral(">\r\n</")
                         + rootName + QLatin1Char('>');
    // The text is Unicode here; parse it as UTF-8 but keep the declared
    // encoding for saving.
    const QByteArray bytes = text.toUtf8();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return nullptr;
    XmlReadGuard guard;
    ctxt->_private = &guard;
    guard.install(*ctxt->sax);
    ctxt->vctxt.error = silentError;
    ctxt->vctxt.warning = silentError;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.constData(), bytes.size(), nullptr, "UTF-8",
                                      XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    const bool ok = doc && guard.fault(ctxt).ok();
    xmlFreeParserCtxt(ctxt);
    if (!ok) {
        if (doc)
            xmlFreeDoc(doc);
        return nullptr;
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root || hasEntityReference(doc->children)) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    // The CR LF inside the root is layout, not content.
    for (xmlNode* c = root->children; c;) {
        xmlNode* next = c->next;
        if (c->type == XML_TEXT_NODE && isBlank(c->content)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }
    if (doc->encoding)
        xmlFree(const_cast<xmlChar*>(doc->encoding));
    doc->encoding = xmlStrdup(BAD_CAST encoding);
    reset(doc);
    return root;
}

bool TXMLDocument::LoadFromFile(const QString& fileName, bool validate)
{
    reset(nullptr);
    m_loadFault = {};
    const QFileInfo info(fileName);
    QFile file(fileName);
    if (fileName.isEmpty() || !info.isFile() || !file.open(QIODevice::ReadOnly)) {
        m_loadFault.kind = XmlFault::Kind::Unreadable;
        return false;
    }

    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return false;
    XmlReadGuard guard;
    ctxt->_private = &guard;
    guard.install(*ctxt->sax);
    ctxt->vctxt.error = silentError;
    ctxt->vctxt.warning = silentError;
    // Validation would need the DTD loaded from outside; it is never used
    // and never done, the flag only records the caller's wish.
    Q_UNUSED(validate);
    const QByteArray url = QFile::encodeName(info.absoluteFilePath());
    xmlDocPtr doc = xmlCtxtReadFd(ctxt, file.handle(), url.constData(), nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA);
    m_loadFault = guard.fault(ctxt);
    xmlFreeParserCtxt(ctxt);
    xmlNode* root = doc && m_loadFault.ok() ? xmlDocGetRootElement(doc) : nullptr;
    if (m_loadFault.ok() && (!root || hasEntityReference(doc->children)))
        m_loadFault.kind = root ? XmlFault::Kind::Entities : XmlFault::Kind::Malformed;
    if (!m_loadFault.ok()) {
        if (doc)
            xmlFreeDoc(doc);
        return false;
    }
    dropBlankText(root);
    reset(doc);
    return true;
}

bool TXMLDocument::SaveToFile(const QString& fileName) const
{
    if (!m_doc || fileName.isEmpty())
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!saveDocument(m_doc, file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

XmlNode TXMLDocument::AddElement(XmlNode parent, const QString& name, const QString& text,
                                 const QStringList& attributes)
{
    if (!parent || !m_doc)
        return nullptr;
    if (const xmlChar* interned = internedName(name)) {
        xmlNode* element = spareNode(XML_ELEMENT_NODE);
        if (element)
            element->name = interned;
        else
            element = xmlNewDocNodeEatName(m_doc, nullptr, const_cast<xmlChar*>(interned), nullptr);
        return element ? finishElement(parent, element, text, attributes) : nullptr;
    }
    // Every value of a price list passes here: names and text go to UTF-8
    // on the stack, without a QByteArray each.
    QVarLengthArray<char, 64> n;
    if (!asciiNCName(name, n)) {
        const QByteArray utf8 = name.toUtf8();
        if (utf8.isEmpty() || xmlValidateNCName(BAD_CAST utf8.constData(), 0) != 0)
            return nullptr;
        n.resize(utf8.size() + 1);
        std::memcpy(n.data(), utf8.constData(), size_t(utf8.size()) + 1);
    }
    xmlNode* element = xmlNewDocNode(m_doc, nullptr, BAD_CAST n.constData(), nullptr);
    if (!element)
        return nullptr;
    return finishElement(parent, element, text, attributes);
}

// Names of elements made here, by the place their text lives: the writers
// pass the same few constant names over and over, and looking each up in the
// document's dictionary again costs more than finding it by place.
const xmlChar* TXMLDocument::internedName(const QString& name) const
{
    if (!m_doc || !m_doc->dict)
        return nullptr;
    if (const xmlChar* const* hit = m_names.find(name))
        return *hit;
    QVarLengthArray<char, 64> n;
    if (!asciiNCName(name, n))
        return nullptr;
    const xmlChar* interned = xmlDictLookup(m_doc->dict, BAD_CAST n.constData(), int(name.size()));
    if (interned)
        m_names.insert(name, interned);
    return interned;
}

// The same few codes ("01", "02", "RUB") come up in every product; a look-up
// in the dictionary costs several times a comparison of their bytes.
const xmlChar* TXMLDocument::sharedShortText(const char* utf8, qsizetype size)
{
    static_assert(kInternedText <= qsizetype(sizeof(std::uint32_t)));
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, utf8, size_t(size));
    if (!m_shortTexts)
        m_shortTexts = std::make_unique<std::array<ShortText, kShortTextCacheSize>>();
    ShortText& e = (*m_shortTexts)[((bytes + std::uint32_t(size)) * 0x9E3779B1U) >> 24];
    if (e.bytes == bytes && e.size == size)
        return e.text;
    const xmlChar* text = xmlDictLookup(m_doc->dict, BAD_CAST utf8, int(size));
    if (text)
        e = ShortText{bytes, size, text};
    return text;
}

XmlNode TXMLDocument::finishElement(XmlNode parent, XmlNode element, const QString& text,
                                    const QStringList& attributes)
{
    xmlAddChild(parent, element);
    QVarLengthArray<char, 256> t;
    safeUtf8(text, t);
    xmlNode* textNode = nullptr;
    if (t.size() <= kInternedText && m_doc->dict) {
        // Codes and empty texts: shared through the dictionary, as the
        // parser keeps short texts; freeing the node leaves them there.
        const xmlChar* shared = sharedShortText(t.constData(), t.size());
        if (shared) {
            textNode = spareNode(XML_TEXT_NODE);
            if (textNode)
                textNode->name = xmlStringText;
            else
                textNode = xmlNewDocText(m_doc, nullptr);
        }
        if (textNode)
            textNode->content = const_cast<xmlChar*>(shared);
    }
    if (!textNode) {
        xmlChar* content = xmlStrndup(BAD_CAST t.constData(), int(t.size()));
        textNode = content ? spareNode(XML_TEXT_NODE) : nullptr;
        if (textNode) {
            textNode->name = xmlStringText;
            textNode->content = content;
        } else {
            xmlFree(content);
            textNode = xmlNewDocTextLen(m_doc, BAD_CAST t.constData(), int(t.size()));
        }
    }
    if (textNode) {
        // Not xmlAddChild: it would merge an empty text away.
        element->children = element->last = textNode;
        textNode->parent = element;
        textNode->doc = m_doc;
    }
    for (const QString& line : attributes) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString attrName = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString attrValue = eq < 0 ? QString() : line.mid(eq + 1);
        const QByteArray an = attrName.toUtf8();
        if (an.isEmpty() || xmlValidateQName(BAD_CAST an.constData(), 0) != 0)
            continue;
        xmlSetProp(element, BAD_CAST an.constData(),
                   BAD_CAST xmlSafeText(attrValue).toUtf8().constData());
    }
    return element;
}

XmlNode TXMLDocument::SelectNode(XmlNode node, const QString& path) const
{
    return XmlUtf8(path).path(&m_cursor).first(node);
}

int TXMLDocument::CountNodes(XmlNode node, const QString& path) const
{
    return XmlUtf8(path).path(&m_cursor).count(node);
}

QList<XmlNode> TXMLDocument::SelectNodes(XmlNode node, const QString& path) const
{
    QList<XmlNode> result;
    XmlUtf8(path).path(&m_cursor).forEach(node, [&result](XmlNode n) {
        result.append(n);
        return false;
    });
    return result;
}

XmlNode TXMLDocument::DocSelectNode(const QString& path) const
{
    return SelectNode(DocumentNode(), path);
}

int TXMLDocument::DocCountNodes(const QString& path) const
{
    return CountNodes(DocumentNode(), path);
}

QString TXMLDocument::NodeText(XmlNode node)
{
    return XmlText(node);
}

QString TXMLDocument::ChildText(XmlNode node, const QString& path) const
{
    return XmlText(SelectNode(node, path));
}

QString TXMLDocument::DocChildText(const QString& path) const
{
    return XmlText(DocSelectNode(path));
}

XmlNode TXMLDocument::DocumentElement() const
{
    return m_doc ? xmlDocGetRootElement(m_doc) : nullptr;
}

XmlNode TXMLDocument::DocumentNode() const { return reinterpret_cast<XmlNode>(m_doc); }

} // namespace tomarel::onix
