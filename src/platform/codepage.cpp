#include "platform/codepage.h"

#include <QHash>
#include <array>
#include <iconv.h>
#include <mutex>

namespace tomarel::platform {
namespace {

// The upper half of windows-1251, decoded once through iconv so the
// per-character work is a table look-up.
struct Cp1251Table {
    std::array<char16_t, 128> high{};
    QHash<char16_t, char> reverse;

    Cp1251Table()
    {
        iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1251");
        for (int b = 0x80; b < 0x100; ++b) {
            char in = char(b);
            char16_t out = 0;
            char* inp = &in;
            size_t inLeft = 1;
            char* outp = reinterpret_cast<char*>(&out);
            size_t outLeft = sizeof out;
            if (cd != iconv_t(-1)) {
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1))
                    out = 0;
            }
            high[b - 0x80] = out;
            if (out)
                reverse.insert(out, char(b));
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
};

const Cp1251Table& table()
{
    static const Cp1251Table t;
    return t;
}

} // namespace

QString fromCp1251(const QByteArray& bytes)
{
    const auto& t = table();
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out.append(QChar(char16_t(b)));
        else if (char16_t u = t.high[b - 0x80])
            out.append(QChar(u));
    }
    return out;
}

QByteArray toCp1251(const QString& text, bool* lossless)
{
    const auto& t = table();
    QByteArray out;
    out.reserve(text.size());
    bool ok = true;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else if (auto it = t.reverse.constFind(u); it != t.reverse.constEnd()) {
            out.append(*it);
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
    const auto& t = table();
    for (QChar ch : text)
        if (ch.unicode() >= 0x80 && !t.reverse.contains(ch.unicode()))
            return false;
    return true;
}

} // namespace tomarel::platform
