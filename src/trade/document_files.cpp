/*
 * Builds file names from document numbers by dropping forbidden and control characters; a number
 * made up of such characters alone leaves just the dot and the extension.
 */
#include "trade/document_files.h"

namespace tomarel::trade {

QString SafeFileName(const QString& text)
{
    static const QString kForbidden = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(text.size());
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control && !kForbidden.contains(c))
            name.append(c);
    return name;
}

QString DocumentFileName(const QString& number, const QString& extension)
{
    return SafeFileName(number) + QLatin1Char('.') + extension;
}

} // namespace tomarel::trade
