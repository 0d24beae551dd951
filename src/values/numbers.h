#pragma once

#include <QString>
#include <QStringView>

// Numbers as the catalogue holds and shows them: lenient and strict reading,
// the shortest written form with "." or the workstation's separator, and the
// unit conversions of the measures.
namespace tomarel::values {

// A whole number in the int range, optional sign, nothing else around it.
bool ParseStrictInt(QStringView text, int& value);
// Accepts 12,5 and 12.5 under either decimal separator; `def` when neither reads.
double ParseFloatLenient(const QString& text, double def);
// Reads the text strictly with the workstation's decimal separator.
bool ParseLocalFloat(const QString& text, double& value);
// Shortest general form (up to 15 significant digits), always with ".".
QString FloatToDotStr(double value);
// The same with the workstation's decimal separator.
QString FloatToLocalStr(double value);
// A measure's text converted, or the text as it is when it is no number or 0.
QString MmToCm(const QString& text);
QString KgToG(const QString& text);

} // namespace tomarel::values
