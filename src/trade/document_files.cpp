#include "trade/document_files.h"

namespace tomarel::trade {

QString DocumentFileName(const QString& number, const QString& extension)
{
    static const QString kForbidden = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(number.size() + extension.size() + 1);
    for (const QChar c : number)
        if (c.category() != QChar::Other_Control && !kForbidden.contains(c))
            name.append(c);
    return name + QLatin1Char('.') + extension;
}

} // namespace tomarel::trade
