#pragma once

// One cell of a sheet brought back by the import, as the office hands it
// over: a number, a text, or nothing. Plain functions of the cell alone.

#include <QString>
#include <QVariant>

#include <optional>

namespace tomarel::trade
{

// The text the cell shows: a whole number without a fraction, another number
// in the workstation's form, a text trimmed.
QString SheetCellText(const QVariant& cell);

// The cell as a number: a number cell as it is; a text with "," or "." as
// its decimal mark, blanks between groups of three digits ("1 280,50"), an
// optional sign and exponent, nothing else. A text of that form too large
// for a double gives an infinity, which no column holds. Nothing for an
// empty cell or a text that is no number ("850 руб.", "двести").
std::optional<double> SheetCellNumber(const QVariant& cell);

} // namespace tomarel::trade
