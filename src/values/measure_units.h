#pragma once

#include <QString>

// Measures of other publishers' files in the units the catalogue holds them
// in: lengths in centimetres ("sm", the catalogue's own spelling) or
// millimetres, weights in grams ("gr").
namespace tomarel::values {

enum class MeasureConversion {
    Converted,  // `out` holds the value in the target unit
    AsItStands, // no unit, or one of the other quantity (a weight in "mm"): `out` is the text
    Unknown,    // a unit none of the conversions knows
};

// The measurement `text` in `unit` ("cm", "sm", "mm", "in"; "gr", "g", "kg",
// "lb", "oz"; letter case ignored) expressed in `targetUnit` ("sm", "mm" or
// "gr"). A value already in the target unit, and a text that is no number or
// 0, comes back as it stands; a converted one in the workstation's number
// format.
MeasureConversion ConvertMeasure(const QString& text, const QString& unit, const QString& targetUnit,
                                 QString& out);

} // namespace tomarel::values
