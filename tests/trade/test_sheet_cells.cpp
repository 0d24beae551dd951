// A sheet cell read as a number: either decimal mark, blanks between digit
// groups, and what is no number.

#include "trade/sheet_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tomarel::trade::SheetCellNumber;

TEST(SheetCellNumber, ReadsEitherMarkAndDigitGroupsAndRefusesTheRest)
{
    const double inf = std::numeric_limits<double>::infinity();
    // In " 1 280,50 " the outer blanks are dropped, the blank before a group of three digits is
    // skipped and the comma is the decimal mark, giving 1280.5. "1 2345" fails because four digits
    // follow the blank. A well-formed number too large for a double becomes an infinity, while the
    // word "inf" is refused.
    const struct {
        QVariant cell;
        std::optional<double> number;
    } cases[] = {
        { QVariant(1280.5), 1280.5 },
        { QVariant(qlonglong(7)), 7.0 },
        { QStringLiteral("1280.5"), 1280.5 },
        { QStringLiteral("1280,5"), 1280.5 },
        { QStringLiteral(" 1 280,50 "), 1280.5 },
        { QString::fromUtf8("1\u00a0280\u00a0000,5"), 1280000.5 },
        { QString::fromUtf8("12\u202f345"), 12345.0 },
        { QStringLiteral("-3"), -3.0 },
        { QStringLiteral("+0,25"), 0.25 },
        { QStringLiteral(",5"), 0.5 },
        { QStringLiteral("1e20"), 1e20 },
        { QStringLiteral("2,5E-3"), 0.0025 },
        { QStringLiteral("1e400"), inf },
        { QStringLiteral("-1e400"), -inf },
        { QVariant(), std::nullopt },
        { QStringLiteral(""), std::nullopt },
        { QStringLiteral("850 руб."), std::nullopt },
        { QString::fromUtf8("двести"), std::nullopt },
        { QStringLiteral("12 5"), std::nullopt }, // not a group of three
        { QStringLiteral("1234 567"), std::nullopt }, // a first group of four
        { QStringLiteral("1 2345"), std::nullopt },
        { QStringLiteral("1,280.50"), std::nullopt }, // two marks
        { QStringLiteral("1.2.3"), std::nullopt },
        { QStringLiteral("- 5"), std::nullopt },
        { QStringLiteral("5-"), std::nullopt },
        { QStringLiteral("1e"), std::nullopt },
        { QStringLiteral("."), std::nullopt },
        { QStringLiteral("inf"), std::nullopt },
        { QStringLiteral("nan"), std::nullopt },
        { QStringLiteral("0x10"), std::nullopt },
    };
    for (const auto& c : cases) {
        // An empty cell and an empty string both leave this trace blank.
        SCOPED_TRACE(c.cell.toString().toStdString());
        // The optionals are compared exactly, with no tolerance. That works for the infinities,
        // but an expected NaN would never match.
        EXPECT_EQ(SheetCellNumber(c.cell), c.number);
    }
}
