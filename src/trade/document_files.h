#pragma once

#include <QString>

namespace tomarel::trade {

// The file name proposed for a trade document: its number with the
// characters no file name may hold dropped ("/" \ : * ? " < > | and control
// characters), then "." and the extension. 12/5 gives 125.xml.
QString DocumentFileName(const QString& number, const QString& extension);
// The text without the characters no file name may hold.
QString SafeFileName(const QString& text);

} // namespace tomarel::trade
