#include "onix/xml_read_guard.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

namespace tomarel::onix {
namespace {
void silent(void*, const char*, ...) {}
} // namespace

XmlReadGuard& XmlReadGuard::of(void* ctx)
{
    return *static_cast<XmlReadGuard*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

void XmlReadGuard::refuse(void* ctx)
{
    of(ctx).m_refused = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void XmlReadGuard::install(xmlSAXHandler& sax)
{
    sax.getEntity = getEntity;
    sax.entityDecl = [](void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) { refuse(ctx); };
    sax.unparsedEntityDecl = [](void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {
        refuse(ctx);
    };
    // Called for an entity nobody declared in a file that names a DTD.
    sax.reference = [](void* ctx, const xmlChar*) { refuse(ctx); };
    sax.warning = silent;
    sax.error = silent;
    sax.fatalError = silent;
    sax.serror = structuredError;
}

// A predefined entity is put into the text as its content, in element text
// and attribute values alike, and never becomes a node of the tree.
xmlEntityPtr XmlReadGuard::characterEntity(const xmlChar* name)
{
    const std::string key(reinterpret_cast<const char*>(name));
    if (const auto it = m_byName.find(key); it != m_byName.end())
        return it->second;
    const htmlEntityDesc* desc = htmlEntityLookup(name);
    if (!desc)
        return nullptr;
    Made& made = m_made.emplace_back();
    xmlChar utf8[8] = {};
    const int size = xmlCopyCharMultiByte(utf8, int(desc->value));
    made.text.assign(reinterpret_cast<const char*>(utf8), size_t(size > 0 ? size : 0));
    xmlEntity& e = made.entity;
    e.type = XML_ENTITY_DECL;
    e.name = reinterpret_cast<const xmlChar*>(desc->name);
    e.etype = XML_INTERNAL_PREDEFINED_ENTITY;
    e.content = reinterpret_cast<xmlChar*>(made.text.data());
    e.length = int(made.text.size());
    m_byName.emplace(key, &e);
    return &e;
}

xmlEntityPtr XmlReadGuard::getEntity(void* ctx, const xmlChar* name)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // libxml2 copies only the first byte of a predefined entity into an
    // attribute value: refused there rather than stored broken.
    if (ctxt->instate == XML_PARSER_ATTRIBUTE_VALUE)
        return nullptr;
    return of(ctx).characterEntity(name);
}

void XmlReadGuard::structuredError(void* ctx, xmlErrorPtr error)
{
    if (!ctx || !error)
        return;
    XmlReadGuard& guard = of(ctx);
    if (guard.m_failed)
        return;
    // XML_ERR_NO_MEMORY is also how the tree builder gives up on a text or
    // name beyond libxml2's limits; it leaves the file "well-formed".
    if (error->level != XML_ERR_FATAL && error->code != XML_ERR_NO_MEMORY)
        return;
    guard.m_failed = true;
    guard.m_reason = QString::fromUtf8(error->message).trimmed();
    guard.m_line = error->line;
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (guard.m_line <= 0 && ctxt->input)
        guard.m_line = ctxt->input->line;
}

XmlFault XmlReadGuard::fault(xmlParserCtxtPtr ctxt) const
{
    XmlFault f;
    if (m_refused) {
        f.kind = XmlFault::Kind::Entities;
        return f;
    }
    if (!m_failed && ctxt && ctxt->wellFormed)
        return f;
    f.kind = XmlFault::Kind::Malformed;
    f.reason = m_reason;
    f.line = m_line;
    if (!m_failed && ctxt && ctxt->lastError.message) {
        f.reason = QString::fromUtf8(ctxt->lastError.message).trimmed();
        f.line = ctxt->lastError.line;
    }
    return f;
}

} // namespace tomarel::onix
