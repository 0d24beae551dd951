#pragma once

#include <QByteArray>
#include <QString>

namespace tomarel::platform {

// windows-1251, the code page of every file the workstation exchanges.
// Bytes that windows-1251 does not define are dropped on decoding.
QString fromCp1251(const QByteArray& bytes);
// Characters windows-1251 cannot hold become '?'; `lossless` tells whether any did.
QByteArray toCp1251(const QString& text, bool* lossless = nullptr);
// True when every character of `text` has a windows-1251 byte.
bool fitsCp1251(const QString& text);

} // namespace tomarel::platform
