#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Texts read as parts of a list or as a date of the workstation.
namespace tomarel::values {

// "a,,b" → a, "", b; "a," → a; "" → nothing.
void SplitString(const QString& text, const QString& delimiter, QStringList& list);
// The text as a date in the workstation's short date format; null when it is not one.
QDate ParseShortDate(const QString& text);

} // namespace tomarel::values
