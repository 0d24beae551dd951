// Value coding of the ONIX product writers that belongs to the format itself;
// the code families they share with the readers and the import are in values/.
#include "onix/onix_writers.h"

#include "values/texts.h"

#include <cmath>

namespace tomarel::onix {

QString StripAgeMark(const QString& value)
{
    const qsizetype plus = value.indexOf(QLatin1Char('+'));
    if (plus >= 0 && plus == value.size() - 1)
        return value.left(plus);
    return value;
}

QList<QPair<QString, QString>> ParseAuthorList(const QString& statement)
{
    QString text = statement;
    text.remove(QStringLiteral("и др"), Qt::CaseInsensitive);
    QStringList items;
    values::SplitString(text, QStringLiteral(","), items);

    QList<QPair<QString, QString>> authors;
    // The first author is the product's main contributor, written on its own.
    for (qsizetype i = 1; i < items.size(); ++i) {
        QString item = items.at(i);
        item.replace(QLatin1Char(' '), QLatin1Char('.'));
        QString surname;
        QString initials;
        for (const QString& part : item.split(QLatin1Char('.'))) {
            if (part.isEmpty())
                continue;
            if (part.size() == 1)
                initials += part + QLatin1Char('.');
            else
                surname = part;
        }
        authors.append({surname, initials});
    }
    return authors;
}

double DiscountedAmount(double cost, double discount)
{
    // nearbyint rounds halves to the even neighbour in the default mode.
    return std::nearbyint((100.0 - discount) * cost / 100.0 * 100.0) / 100.0;
}

} // namespace tomarel::onix
