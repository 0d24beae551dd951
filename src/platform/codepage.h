#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace tomarel::platform {

// The windows-1251 mapping, read once from iconv: the character of every
// byte (0 where the code page defines none) and the byte of every character
// of the Basic Multilingual Plane (0 where it has none). `complete` is false
// when iconv could not give the mapping.
struct Cp1251Table {
    std::array<char16_t, 256> toUnicode{};
    std::array<unsigned char, 0x10000> fromUnicode{};
    bool complete = false;
};
const Cp1251Table& cp1251Table();

// windows-1251, the code page of every file the workstation exchanges.
// Bytes that windows-1251 does not define are dropped on decoding.
QString fromCp1251(const QByteArray& bytes);
// Characters windows-1251 cannot hold become '?'; `lossless` tells whether any did.
QByteArray toCp1251(const QString& text, bool* lossless = nullptr);
// True when every character of `text` has a windows-1251 byte.
bool fitsCp1251(const QString& text);

} // namespace tomarel::platform
