#include "onix/xml_encoding.h"

#include <libxml/encoding.h>

#include <cstdint>
#include <cstring>

namespace tomarel::onix {

int closeNothing(void*) { return 0; }

// windows-1251 through the workstation's table instead of iconv: libxml2
// otherwise converts every byte read or written through iconv, a large part
// of the time of a price list. The table is iconv's own mapping, so the bytes
// and the character references for what the code page lacks stay as they were.
const platform::Cp1251Table& cp1251() { return platform::cp1251Table(); }

namespace {

int cp1251ToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    if (!out || !outlen || !inlen)
        return -1;
    if (!in) {
        *outlen = 0;
        *inlen = 0;
        return 0;
    }
    const auto& t = cp1251().toUnicode;
    const unsigned char* ip = in;
    const unsigned char* const iend = in + *inlen;
    unsigned char* op = out;
    unsigned char* const oend = out + *outlen;
    int rc = 0;
    for (; ip < iend; ++ip) {
        // Markup is mostly ASCII: its runs go over a word at a time.
        while (iend - ip >= 8 && oend - op >= 8) {
            std::uint64_t w;
            std::memcpy(&w, ip, 8);
            if (w & 0x8080808080808080ULL)
                break;
            std::memcpy(op, &w, 8);
            ip += 8;
            op += 8;
        }
        if (ip >= iend)
            break;
        const unsigned char b = *ip;
        if (b < 0x80) {
            if (op >= oend)
                break;
            *op++ = b;
            continue;
        }
        const char16_t u = t[b];
        if (u == 0) {
            rc = -2;
            break;
        }
        if (u < 0x800) {
            if (oend - op < 2)
                break;
            *op++ = static_cast<unsigned char>(0xC0 | (u >> 6));
            *op++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else {
            if (oend - op < 3)
                break;
            *op++ = static_cast<unsigned char>(0xE0 | (u >> 12));
            *op++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            *op++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        }
    }
    *inlen = int(ip - in);
    *outlen = int(op - out);
    return rc == 0 ? *outlen : rc;
}
int utf8ToCp1251(unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    if (!out || !outlen || !inlen)
        return -1;
    if (!in) {
        *outlen = 0;
        *inlen = 0;
        return 0;
    }
    const auto& t = cp1251().fromUnicode;
    const unsigned char* ip = in;
    const unsigned char* const iend = in + *inlen;
    unsigned char* op = out;
    unsigned char* const oend = out + *outlen;
    int rc = 0;
    while (ip < iend) {
        if (op >= oend)
            break;
        const unsigned char c = *ip;
        if (c < 0x80) {
            *op++ = c;
            ++ip;
            continue;
        }
        char32_t u = 0;
        const int len = utf8Lead(c, u);
        if (len == 0) {
            rc = -2;
            break;
        }
        if (iend - ip < len)
            break; // the rest of the character comes with the next chunk
        utf8Continue(ip, len, u);
        const unsigned char b = u < 0x10000 ? t[u] : 0;
        if (b == 0) {
            rc = -2; // libxml2 writes a character reference and goes on
            break;
        }
        *op++ = b;
        ip += len;
    }
    *inlen = int(ip - in);
    *outlen = int(op - out);
    return rc == 0 ? *outlen : rc;
}

} // namespace

// Registered once, under the names the messages use; later look-ups by these
// names find it before iconv.
void registerCp1251()
{
    static const bool done = [] {
        if (!cp1251().complete)
            return false;
        xmlNewCharEncodingHandler("WINDOWS-1251", cp1251ToUtf8, utf8ToCp1251);
        xmlNewCharEncodingHandler("CP1251", cp1251ToUtf8, utf8ToCp1251);
        return true;
    }();
    Q_UNUSED(done);
}


QByteArray encodingOf(xmlDocPtr doc)
{
    if (doc && doc->encoding)
        return QByteArray(reinterpret_cast<const char*>(doc->encoding));
    return QByteArray(kDeclarationEncoding);
}

bool isCp1251Name(const QByteArray& encoding)
{
    return encoding.compare("windows-1251", Qt::CaseInsensitive) == 0
           || encoding.compare("cp1251", Qt::CaseInsensitive) == 0;
}

} // namespace tomarel::onix
