/*
 * Converts between QString and windows-1251 through a pair of lookup tables. The tables are filled
 * from iconv on first use and then shared by all the conversions. ASCII bypasses them in both
 * directions.
 */
#include "platform/codepage.h"

#include <array>
#include <iconv.h>

namespace tomarel::platform {
namespace {

Cp1251Table readCp1251Table()
{
    Cp1251Table t;
    iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1251");
    // Without the converter both tables stay zero and `complete` stays false.
    if (cd == iconv_t(-1))
        return t;
    bool asciiSame = true;
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        char16_t out = 0;
        char* inp = &in;
        size_t inLeft = 1;
        char* outp = reinterpret_cast<char*>(&out);
        size_t outLeft = sizeof out;
        // Resets the converter, so that a byte that failed cannot affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || outLeft != 0)
            out = 0;
        // ASCII must map to itself, because the conversions below copy it without consulting the
        // table.
        if (b < 0x80 && out != b)
            asciiSame = false;
        t.toUnicode[b] = out;
        // If two bytes gave the same character, the lower one would be kept.
        if (out && !t.fromUnicode[out])
            t.fromUnicode[out] = static_cast<unsigned char>(b);
    }
    iconv_close(cd);
    t.complete = asciiSame;
    return t;
}

} // namespace

const Cp1251Table& cp1251Table()
{
    // Built once, even when several threads make the first call together.
    static const Cp1251Table t = readCp1251Table();
    return t;
}

QString fromCp1251(const QByteArray& bytes)
{
    const auto& t = cp1251Table().toUnicode;
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out.append(QChar(char16_t(b)));
        else if (char16_t u = t[b])
            out.append(QChar(u));
        else // 0x98, which the code page leaves undefined: kept as the control of that number, so a rewrite keeps it
            out.append(QChar(char16_t(b)));
    }
    return out;
}

QByteArray toCp1251(const QString& text, bool* lossless)
{
    const auto& t = cp1251Table().fromUnicode;
    QByteArray out;
    out.reserve(text.size());
    bool ok = true;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else if (const unsigned char b = t[u]) {
            out.append(char(b));
        } else if (u <= 0xFF && !cp1251Table().toUnicode[u]) {
            out.append(char(u)); // an undefined byte read back by fromCp1251
        } else {
            out.append('?');
            ok = false;
        }
    }
    if (lossless)
        *lossless = ok;
    return out;
}

bool fitsCp1251(const QString& text)
{
    const auto& t = cp1251Table().fromUnicode;
    // Stricter than toCp1251(): U+0098 fails here, though toCp1251() writes it back as byte 0x98
    // and reports no loss.
    for (QChar ch : text)
        if (ch.unicode() >= 0x80 && !t[ch.unicode()])
            return false;
    return true;
}

} // namespace tomarel::platform
