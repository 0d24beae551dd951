/*
 * Converts a measurement by way of a common base, millimetres for lengths and grams for weights:
 * the number is multiplied by the source unit's base and divided by the target's. The output
 * starts as the original text and is replaced only once a nonzero number has been read and
 * converted.
 */
#include "values/measure_units.h"

#include "values/numbers.h"

#include <cmath>

namespace tomarel::values {

namespace {

enum class Quantity { Length, Weight, None };

struct Unit {
    Quantity quantity = Quantity::None;
    double base = 0;     // in millimetres or grams
    bool decimal = true; // a power of ten of the base
};

Unit unitOf(const QString& code)
{
    static const struct {
        const char16_t* code;
        Unit unit;
    } units[] = {
        {u"cm", {Quantity::Length, 10}},
        {u"sm", {Quantity::Length, 10}},
        {u"mm", {Quantity::Length, 1}},
        {u"in", {Quantity::Length, 25.4, false}},
        {u"gr", {Quantity::Weight, 1}},
        {u"g", {Quantity::Weight, 1}},
        {u"kg", {Quantity::Weight, 1000}},
        {u"lb", {Quantity::Weight, 453.59237, false}},
        {u"oz", {Quantity::Weight, 28.349523125, false}},
    };
    const QStringView u = QStringView(code).trimmed();
    for (const auto& [name, unit] : units)
        if (u.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return unit;
    return {};
}

} // namespace

MeasureConversion ConvertMeasure(const QString& text, const QString& unit, const QString& targetUnit, QString& out)
{
    out = text;
    if (QStringView(unit).trimmed().isEmpty())
        return MeasureConversion::AsItStands;
    const Unit from = unitOf(unit);
    const Unit to = unitOf(targetUnit);
    // This test must precede the comparison: if both units were unknown, their quantities and
    // bases would be equal and the result would read Converted.
    if (from.quantity == Quantity::None)
        return MeasureConversion::Unknown;
    if (from.quantity != to.quantity)
        return MeasureConversion::AsItStands;
    // Equal bases cover different spellings too, so "cm" to "sm" keeps the text untouched.
    if (from.base == to.base)
        return MeasureConversion::Converted;
    const double v = ParseFloatLenient(text, 0);
    if (v == 0)
        return MeasureConversion::Converted;
    // For 5.5 oz in grams this is 155.922..., rounded below to 155.92.
    double converted = v * from.base / to.base;
    // Inches and pounds give endless fractions: a hundredth of the target
    // unit is finer than any catalogue states.
    if (!from.decimal)
        converted = std::round(converted * 100) / 100;
    out = FloatToLocalStr(converted);
    return MeasureConversion::Converted;
}

} // namespace tomarel::values
