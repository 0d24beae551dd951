#pragma once
// The byte-level pieces the document and its streaming writer share: the
// windows-1251 converter handed to libxml2, UTF-8 decoding, and the encoding
// a document is saved in.

#include "platform/codepage.h"

#include <QByteArray>

#include <libxml/tree.h>

namespace tomarel::onix {

inline constexpr char kDeclarationEncoding[] = "windows-1251";

const platform::Cp1251Table& cp1251();
// Makes libxml2 convert windows-1251 through cp1251(); safe to call often.
void registerCp1251();
// The encoding the document declares, windows-1251 when it declares none.
QByteArray encodingOf(xmlDocPtr doc);
bool isCp1251Name(const QByteArray& encoding);
// An output close callback for libxml2 that leaves the device open.
int closeNothing(void*);

// The length of the UTF-8 sequence starting at a non-ASCII lead byte (2 to
// 4), or 0 for a byte that cannot start one. The code point's lead bits go
// to `u`; utf8Continue adds the rest.
inline int utf8Lead(unsigned char c, char32_t& u)
{
    if ((c & 0xE0) == 0xC0) {
        u = c & 0x1F;
        return 2;
    }
    if ((c & 0xF0) == 0xE0) {
        u = c & 0x0F;
        return 3;
    }
    if ((c & 0xF8) == 0xF0) {
        u = c & 0x07;
        return 4;
    }
    return 0;
}

// Adds the continuation bytes p[1..len-1]; false when one is not one.
inline bool utf8Continue(const unsigned char* p, int len, char32_t& u)
{
    bool ok = true;
    for (int k = 1; k < len; ++k) {
        ok = ok && (p[k] & 0xC0) == 0x80;
        u = (u << 6) | (p[k] & 0x3F);
    }
    return ok;
}

// How an ASCII character is escaped where it must be: "<", ">", "&" and CR
// in texts and attribute values, LF, tab and '"' in attribute values too.
// Null for any other character.
struct AsciiEscape {
    const char* text;
    size_t size;
};
inline AsciiEscape asciiEscape(unsigned c)
{
    switch (c) {
    case '<': return {"&lt;", 4};
    case '>': return {"&gt;", 4};
    case '&': return {"&amp;", 5};
    case '\r': return {"&#13;", 5};
    case '\n': return {"&#10;", 5};
    case '\t': return {"&#9;", 4};
    case '"': return {"&quot;", 6};
    default: return {nullptr, 0};
    }
}

} // namespace tomarel::onix
