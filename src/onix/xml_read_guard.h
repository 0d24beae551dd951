#pragma once

#include <QString>

#include <deque>
#include <string>
#include <unordered_map>

#include <libxml/parser.h>

namespace tomarel::onix {

// Why a file from outside could not be read.
struct XmlFault {
    enum class Kind {
        None,
        Unreadable, // missing, or cannot be opened
        Malformed, // not well-formed XML: `reason` and `line` are the parser's
        Entities,  // declares entities, or refers to one that is not known
    };
    Kind kind = Kind::None;
    QString reason;
    int line = 0;
    bool ok() const { return kind == Kind::None; }
};

// The rules every XML file from outside is parsed under, for the document
// loader and the streaming passes alike. No DTD is ever read: ONIX 2.1 files
// name the standard's DTD only for the HTML 4 character entities it declares
// (&eacute;, &ndash;, &nbsp; ...), and those come from libxml2's own HTML 4
// table, linked into the program. Any entity declaration, and a reference to
// an entity outside that table, is refused, so nothing is expanded from the
// file itself ("billion laughs") or fetched from elsewhere.
//
// install() sets the hooks on the handler; the parser context's `_private`
// must point to this guard while it parses.
class XmlReadGuard {
public:
    virtual ~XmlReadGuard() = default;

    void install(xmlSAXHandler& sax);
    // After parsing with `ctxt`: what went wrong, if anything.
    XmlFault fault(xmlParserCtxtPtr ctxt) const;
    bool refused() const { return m_refused; }

    static XmlReadGuard& of(void* ctx);
    // Marks the file refused for its entities and stops the parser.
    static void refuse(void* ctx);

private:
    static xmlEntityPtr getEntity(void* ctx, const xmlChar* name);
    static void structuredError(void* ctx, xmlErrorPtr error);
    xmlEntityPtr characterEntity(const xmlChar* name);

    bool m_refused = false;
    bool m_failed = false; // a fatal error, or the SAX builder gave up (libxml2's size limits)
    QString m_reason;
    int m_line = 0;
    // The entities handed to the parser, with the UTF-8 text each stands for.
    struct Made {
        xmlEntity entity{};
        std::string text;
    };
    std::deque<Made> m_made;
    std::unordered_map<std::string, xmlEntity*> m_byName;
};

} // namespace tomarel::onix
