#pragma once

#include <QString>

// Checks of a value by the data type of its attribute, and of a year of
// publication. Each returns its message, empty when the value is acceptable.
namespace tomarel::values {

QString CheckYear(const QString& text);

// An empty value always passes; limit 0 = no limit.
QString CheckStringValue(const QString& value, const QString& name, int limit);
QString CheckIntegerValue(const QString& value, const QString& name, int limit);
// On success every "," of `value` becomes "."; pass a copy to keep the original.
QString CheckRealValue(QString& value, const QString& name, int limit);
QString CheckRealValue(const QString& value, const QString& name, int limit);
QString CheckDigitsValue(const QString& value, const QString& name, int limit);
QString CheckDateValue(const QString& value, const QString& name, int limit);
// The check of an attribute's data type ("vtDate", "vtString", "vtInteger",
// "vtReal", "vtDigits"); dictionary and unknown types pass. The value itself
// is never changed.
QString CheckValueOfType(const QString& dataType, const QString& value, const QString& name, int limit);

} // namespace tomarel::values
