// The value helpers every layer shares: identifiers, numbers under either
// decimal separator, texts and the checks of a value by its attribute's type.
#include "values/identifiers.h"
#include "values/numbers.h"
#include "values/texts.h"
#include "values/value_checks.h"

#include "platform/locale.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace tomarel::values;
using tomarel::platform::WorkstationLocale;

namespace {

// Restores the workstation locale after each test.
class LocaleState : public ::testing::Test {
protected:
    // The locale is state outside the fixture, shared by all tests in the process, so it is saved
    // before a test body can change it.
    void SetUp() override { m_locale = tomarel::platform::workstationLocale(); }
    // GoogleTest runs TearDown even when a failed ASSERT leaves the body early, so a changed
    // separator cannot leak into the next test.
    void TearDown() override { tomarel::platform::setWorkstationLocale(m_locale); }
    // Builds a fresh locale instead of editing the current one, so the result does not depend on
    // the machine. It also sets the short date format to dd.MM.yyyy, which the date rows of tests
    // calling it are written for.
    static void useSeparator(char sep)
    {
        WorkstationLocale l;
        l.decimalSeparator = QLatin1Char(sep);
        l.shortDateFormat = QStringLiteral("dd.MM.yyyy");
        tomarel::platform::setWorkstationLocale(l);
    }

private:
    WorkstationLocale m_locale;
};

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST(TextHelpers, SplitString)
{
    struct Case {
        const char* text;
        const char* delimiter;
        QStringList expected;
    };
    // Empty pieces are kept at the front and in the middle, but a trailing delimiter adds none:
    // "a," gives one piece and ",a" gives two. Empty text gives an empty list, not a list with one
    // empty string, and an empty delimiter leaves the text whole.
    const Case cases[] = {
        {"a,,b", ",", {s("a"), s(""), s("b")}},
        {"a,", ",", {s("a")}},
        {",a", ",", {s(""), s("a")}},
        {"", ",", {}},
        {"abc", ",", {s("abc")}},
        {"a;;b;;", ";;", {s("a"), s("b")}},
        {"a,b", "", {s("a,b")}},
    };
    for (const Case& c : cases) {
        // The list starts with an old entry to prove that SplitString replaces the contents
        // instead of appending to them.
        QStringList list{s("stale")};
        SplitString(s(c.text), s(c.delimiter), list);
        EXPECT_EQ(list, c.expected) << c.text;
    }
}

TEST(TextHelpers, CheckDigitsAndHyphens)
{
    // The last character may be anything, which leaves room for the X of an ISBN-10, but at least
    // one digit must stand before it. That is why "5" fails although it is a digit.
    for (const auto& [text, expected] :
         {std::pair{"5", false}, std::pair{"", false}, std::pair{"12", true}, std::pair{"1X", true},
          std::pair{"X1", false}, std::pair{"123456789X", true}, std::pair{"12 4", false}}) {
        EXPECT_EQ(DigitsBeforeLast(s(text)), expected) << text;
    }
    // The twelve digits are weighted 1, 3, 1, 3 and so on. Here the sum is 89, and 1 is what
    // brings it up to 90.
    EXPECT_EQ(Ean13CheckDigit(s("400638133393")), s("1"));
    EXPECT_EQ(Ean13CheckDigit(s("978030640615")), s("7"));
    EXPECT_EQ(Ean13CheckDigit(s("460000000000")), s("8"));
    // A sum that is already a multiple of ten must give 0, not 10.
    EXPECT_EQ(Ean13CheckDigit(s("000000000000")), s("0"));
    // Receives the digit computed from the first twelve characters, not the one found in the text,
    // so after the mismatch below it still reads 1 and not 7.
    QString expected;
    EXPECT_TRUE(CheckDigitMatches(s("4006381333931"), expected));
    EXPECT_EQ(expected, s("1"));
    EXPECT_FALSE(CheckDigitMatches(s("4006381333937"), expected));
    EXPECT_EQ(expected, s("1"));
    EXPECT_FALSE(CheckDigitMatches(s("400638133393"), expected)); // no 13th character
    // Blanks around the text go together with the hyphens.
    EXPECT_EQ(StripHyphens(s("  978-5-699-12014-7 ")), s("9785699120147"));
}

TEST(TextHelpers, IsbnEanAndYearMessages)
{
    struct Case {
        QString (*check)(const QString&);
        const char* text;
        // An empty message means that the text is accepted.
        const char* message;
    };
    // CheckIsbn measures length after dropping hyphens and outer blanks, so " - " counts as empty
    // and passes. It looks at length first, while CheckEan13 looks at digits first. In both, an X
    // in thirteenth place is reported as a wrong check digit, because the digit test leaves out
    // the last character. CheckYear accepts up to 2100 and, unlike the other two, refuses empty
    // text.
    const Case cases[] = {
        {CheckIsbn, "", ""},
        {CheckIsbn, " - ", ""},
        {CheckIsbn, "5-02-013850-9", ""},
        {CheckIsbn, "5-02-013850-X", ""}, // ten characters are not examined
        {CheckIsbn, "5-02-01385A-Q", ""},
        {CheckIsbn, "978-0-306-40615-7", ""},
        {CheckIsbn, "123", "ISBN содержит не 10 и не 13 значащих символов"},
        {CheckIsbn, "97803064061570", "ISBN содержит не 10 и не 13 значащих символов"},
        {CheckIsbn, "978-0-306-40615-8", "ISBN-13 имеет неправильную контрольную цифру (должно быть 7)"},
        {CheckIsbn, "978-0-306-40615-X", "ISBN-13 имеет неправильную контрольную цифру (должно быть 7)"},
        {CheckIsbn, "978-0-3O6-40615-7", "ISBN-13 содержит не только цифры"},
        {CheckEan13, "", ""},
        {CheckEan13, "4006381333931", ""},
        {CheckEan13, " 4006381333931 ", ""},
        {CheckEan13, "5", "EAN-13 содержит не только цифры"}, // digits come before length
        {CheckEan13, "40063813A3931", "EAN-13 содержит не только цифры"},
        {CheckEan13, "12345", "EAN-13 содержит не 13 символов"},
        {CheckEan13, "40063813339311", "EAN-13 содержит не 13 символов"},
        {CheckEan13, "4006381333932", "EAN-13 имеет неправильную контрольную цифру (должно быть 1)"},
        {CheckEan13, "400638133393X", "EAN-13 имеет неправильную контрольную цифру (должно быть 1)"},
        {CheckYear, "2026", ""},
        {CheckYear, "2100", ""},
        {CheckYear, " 1998 ", ""},
        {CheckYear, "2101", "Не удается распознать год издания"},
        {CheckYear, "0", "Не удается распознать год издания"},
        {CheckYear, "", "Не удается распознать год издания"},
        {CheckYear, "2026г", "Не удается распознать год издания"},
        {CheckYear, "-5", "Не удается распознать год издания"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check(s(c.text)), s(c.message)) << c.text;
}

TEST(TextHelpers, IsbnToEan13)
{
    // The tenth character is dropped, 978 is put in front and a new check digit is computed. So
    // 0-306-40615-2 becomes 978030640615, whose weighted sum 93 calls for 7. The old check digit
    // plays no part, which is why the same number ending in X gives the same result. Text that
    // cannot be converted gives an empty string.
    for (const auto& [text, expected] :
         {std::pair{"0-306-40615-2", "9780306406157"}, std::pair{"030640615X", "9780306406157"},
          std::pair{"978-0-306-40615-7", "9780306406157"}, std::pair{" 5-02-013850-9 ", "9785020138506"},
          std::pair{"12345", ""}, std::pair{"03064A615X", ""}, std::pair{"", ""}}) {
        EXPECT_EQ(IsbnToEan13(s(text)), s(expected)) << text;
    }
}

TEST_F(LocaleState, NumbersUnderEitherSeparator)
{
    struct Case {
        const char* text;
        double expected; // NaN: the default comes back
    };
    // No text in the table reads as -777, so getting it back proves that the default was returned.
    const double def = -777;
    const Case cases[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {"-3", -3}, {" 7 ", 7}, {"1e3", 1000},
        {",5", 0.5},    {"abc", def},   {"", def},  {"1,2,3", def}, {"12,5 кг", def},
    };
    // The lenient parser takes a comma or a dot whichever separator the workstation uses, so the
    // same expectations must hold in both rounds.
    for (char sep : {',', '.'}) {
        useSeparator(sep);
        for (const Case& c : cases)
            EXPECT_DOUBLE_EQ(ParseFloatLenient(s(c.text), def), c.expected) << c.text << " sep " << sep;
    }

    // Plain digits are read by a path of their own: the same double as Qt's
    // parser, around its limits of fifteen digits, signs and bare separators.
    useSeparator('.');
    // The texts sit on both sides of the limits: fifteen digits against sixteen, a zero with a
    // sign, a separator with no digits before or after it, leading zeros and an exponent.
    for (const char* text : {"0", "-0", "+7", "0.1", "0.30000000000000004", "123456789012345",
                             "1234567890123456", "99999999999999.9", "0.000000000000001", "5.", ".5",
                             "-.5", "007.50", "1e-5", "3.14159265358979", "2.718281828459045"}) {
        // Starts at a value that none of the texts stands for, so an output left unwritten cannot
        // pass for a parsed zero.
        double v = -1;
        ASSERT_TRUE(ParseLocalFloat(s(text), v)) << text;
        bool ok = false;
        const double expected = s(text).toDouble(&ok);
        ASSERT_TRUE(ok) << text;
        // Negative zero equals zero under ==, so the sign of "-0" needs a check of its own.
        EXPECT_EQ(std::signbit(v), std::signbit(expected)) << text;
        // Exact equality is intended here. EXPECT_DOUBLE_EQ allows a few units in the last place
        // and would hide a rounding difference between the two ways of reading.
        EXPECT_EQ(v, expected) << text;
    }
    // Signs or separators without digits, an unfinished exponent, hexadecimal notation and a value
    // too large for a double are all refused instead of being read in part.
    for (const char* refused : {"+", "-", ".", "1.2.3", "--1", "1e", "0x10", "1e999"}) {
        double v = 0;
        EXPECT_FALSE(ParseLocalFloat(s(refused), v)) << refused;
    }

    useSeparator(',');
    double v = 0;
    // Unlike ParseFloatLenient, ParseLocalFloat accepts the workstation's own separator and
    // refuses the other one.
    EXPECT_TRUE(ParseLocalFloat(s("12,5"), v));
    EXPECT_FALSE(ParseLocalFloat(s("12.5"), v));
    EXPECT_EQ(FloatToLocalStr(12.5), s("12,5"));
    // The conversions read their input under either separator but write the workstation's own: 455
    // mm becomes 45,5 here and 45.5 after the switch below, where "12,5" is still read and gives
    // 1.25.
    EXPECT_EQ(MmToCm(s("455")), s("45,5"));
    EXPECT_EQ(KgToG(s("0,45")), s("450"));
    EXPECT_EQ(KgToG(s("0.45")), s("450"));
    useSeparator('.');
    EXPECT_EQ(FloatToLocalStr(12.5), s("12.5"));
    EXPECT_EQ(MmToCm(s("455")), s("45.5"));
    EXPECT_EQ(MmToCm(s("12,5")), s("1.25"));
    // Empty text, zero and text that is not wholly a number come back unchanged, so a unit typed
    // by hand is not lost.
    for (const char* kept : {"", "0", "abc", "15 см"}) {
        EXPECT_EQ(MmToCm(s(kept)), s(kept));
        EXPECT_EQ(KgToG(s(kept)), s(kept));
    }

    for (char sep : {',', '.'}) {
        useSeparator(sep);
        // The output keeps fifteen significant digits, which hides binary noise: 0.1 + 0.2 is
        // stored as 0.30000000000000004 and must print as 0.3. The dot stays even when the
        // workstation uses a comma, and the exponent carries no plus sign.
        for (const auto& [number, text] :
             {std::pair{12.5, "12.5"}, std::pair{100.0, "100"}, std::pair{0.1 + 0.2, "0.3"},
              std::pair{1.0 / 3, "0.333333333333333"}, std::pair{-2.25, "-2.25"}, std::pair{0.0, "0"},
              std::pair{1e20, "1E20"}, std::pair{123456.789, "123456.789"}}) {
            EXPECT_EQ(FloatToDotStr(number), s(text)) << text;
        }
    }
}

// ---- Value checks by data type -------------------------------------------

TEST_F(LocaleState, ValueChecks)
{
    using Check = QString (*)(const QString&, const QString&, int);
    // The lambda gives the real check the same pointer type as the other checks. Its value
    // parameter is const, so the rows go through the form that leaves the caller's text alone.
    const Check realCheck = [](const QString& v, const QString& n, int l) { return CheckRealValue(v, n, l); };
    struct Case {
        Check check;
        const char* value;
        // Counted in characters, not bytes: "абв" takes six bytes in UTF-8 and still fits a limit
        // of 3. Zero switches the length check off.
        int limit;
        const char* message; // "" = accepted
    };
    const char* tooLong = "Значение поля \"Тираж\" не должно содержать более 3 символов";
    // Integers must fit 32 signed bits, so 2147483647 passes and 2147483648 is reported as not an
    // integer. Digit fields allow no sign but keep leading zeros. Dates may be dotted, with or
    // without leading zeros, eight digits as year, month and day, or a year alone. They must also
    // exist in the calendar, so 31.02.2026 and month 13 are refused. Empty text is accepted in the
    // string, integer and date rows.
    const Case cases[] = {
        {CheckStringValue, "", 3, ""},
        {CheckStringValue, "абв", 3, ""},
        {CheckStringValue, "абвг", 3, tooLong},
        {CheckStringValue, "абвг", 0, ""},
        {CheckIntegerValue, "-1", 0, ""},
        {CheckIntegerValue, "+15", 0, ""},
        {CheckIntegerValue, "2147483647", 0, ""},
        {CheckIntegerValue, "-2147483648", 0, ""},
        {CheckIntegerValue, "2147483648", 0, "Значение \"2147483648\" поля \"Тираж\" не является целым числом"},
        {CheckIntegerValue, "12a", 0, "Значение \"12a\" поля \"Тираж\" не является целым числом"},
        {CheckIntegerValue, "1,5", 0, "Значение \"1,5\" поля \"Тираж\" не является целым числом"},
        {CheckIntegerValue, "-", 0, "Значение \"-\" поля \"Тираж\" не является целым числом"},
        {CheckIntegerValue, "1234", 3, tooLong},
        {CheckIntegerValue, "", 3, ""},
        {realCheck, "12,5", 0, ""},
        {realCheck, "-0,25", 0, ""},
        {realCheck, "12.5", 0, "Значение \"12.5\" поля \"Тираж\" не является вещественным числом"},
        {realCheck, "abc", 0, "Значение \"abc\" поля \"Тираж\" не является вещественным числом"},
        {realCheck, "12,55", 3, tooLong},
        {CheckDigitsValue, "007", 0, ""},
        {CheckDigitsValue, "-7", 0, "Значение \"-7\" поля \"Тираж\" должно содержать только цифры"},
        {CheckDigitsValue, "1 2", 0, "Значение \"1 2\" поля \"Тираж\" должно содержать только цифры"},
        {CheckDigitsValue, "1234", 3, tooLong},
        {CheckDateValue, "07.03.2026", 0, ""},
        {CheckDateValue, "7.3.2026", 0, ""},
        {CheckDateValue, "20260307", 0, ""},
        {CheckDateValue, "2026", 0, ""},
        {CheckDateValue, "", 0, ""},
        {CheckDateValue, "202603", 0, "Значение \"202603\" поля \"Тираж\" не удается распознать как корректную дату"},
        {CheckDateValue, "2026-03-07", 0, "Значение \"2026-03-07\" поля \"Тираж\" не удается распознать как корректную дату"},
        {CheckDateValue, "31.02.2026", 0, "Значение \"31.02.2026\" поля \"Тираж\" не удается распознать как корректную дату"},
        {CheckDateValue, "20261301", 0, "Значение \"20261301\" поля \"Тираж\" не удается распознать как корректную дату"},
        {CheckDateValue, "07.03", 0, "Значение \"07.03\" поля \"Тираж\" не удается распознать как корректную дату"},
        {CheckDateValue, "2026", 3, tooLong},
    };
    // The rows for real numbers are written for a comma, which is why "12.5" is the refused one.
    useSeparator(',');
    for (const Case& c : cases)
        EXPECT_EQ(c.check(s(c.value), s("Тираж"), c.limit), s(c.message)) << c.value;

    // A field name may itself contain a placeholder. With chained QString::arg calls the limit 3
    // would land in the %1 of the name, and the name would read "Доля 3".
    EXPECT_EQ(CheckStringValue(s("абвг"), s("Доля %1"), 3),
              s("Значение поля \"Доля %1\" не должно содержать более 3 символов"));

    // The real check normalises the caller's copy only when it is handed one.
    QString value = s("12,5");
    EXPECT_EQ(CheckRealValue(value, s("Вес"), 0), QString());
    // The accepted text is rewritten in place with a dot, whatever separator the user typed.
    EXPECT_EQ(value, s("12.5"));
    const QString kept = s("12,5");
    EXPECT_EQ(CheckRealValue(kept, s("Вес"), 0), QString());
    EXPECT_EQ(kept, s("12,5"));
    useSeparator('.');
    QString dotted = s("12.5");
    EXPECT_EQ(CheckRealValue(dotted, s("Вес"), 0), QString());
    QString comma = s("12,5");
    EXPECT_NE(CheckRealValue(comma, s("Вес"), 0), QString());
    // A refused value stays as typed; the rewriting to a dot happens on success.
    EXPECT_EQ(comma, s("12,5"));
}

// Dotted dates read as day.month.year also where the workstation writes its
// dates another way.
TEST_F(LocaleState, DottedDatesUnderAnotherShortFormat)
{
    WorkstationLocale l;
    // With this format the dotted date below does not match the workstation's own, so it has to be
    // recognised separately. ParseShortDate on the last line does follow the configured format.
    l.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    tomarel::platform::setWorkstationLocale(l);
    EXPECT_EQ(CheckDateValue(s("07.03.2026"), s("Дата"), 0), QString());
    EXPECT_EQ(ParseShortDate(s("2026-03-07")), QDate(2026, 3, 7));
}

TEST_F(LocaleState, MoneyAndDatesInTheirOneLook)
{
    useSeparator(',');
    // The shown text has at least two decimals and rounds to four, while the edited text keeps
    // further digits so that opening a field for editing does not change the amount: 90.90909 is
    // shown as 90,9091 and edited as 90,90909. An amount that rounds to zero also loses its minus
    // sign when shown, so -0.00001 appears as 0,00.
    struct Money {
        double value;
        const char* shown;
        const char* edited;
    };
    for (const Money& m : {Money{99.5, "99,50", "99,50"}, Money{0, "0,00", "0,00"}, Money{-0.001, "-0,001", "-0,001"}, Money{-0.00001, "0,00", "-1E-5"},
                           Money{12.3456, "12,3456", "12,3456"}, Money{90.90909, "90,9091", "90,90909"},
                           Money{1000000, "1000000,00", "1000000,00"}, Money{-7.1, "-7,10", "-7,10"}}) {
        EXPECT_EQ(MoneyToLocalStr(m.value), QString::fromLatin1(m.shown)) << m.value;
        EXPECT_EQ(EditedNumberText(m.value, ValueLook::Money), QString::fromLatin1(m.edited)) << m.value;
    }
    // Stored dates arrive as text, with a blank or a T before the time. Fractions of a second are
    // cut, not rounded, so 59.588 shows as 59, and a date without a time shows midnight. Text that
    // is no date is shown as it is, and an invalid variant as empty text.
    struct Moment {
        QVariant stored;
        ValueLook look;
        const char* shown;
    };
    for (const Moment& m : {Moment{QStringLiteral("2027-01-04 00:00:00"), ValueLook::Date, "04.01.2027"},
                            Moment{QStringLiteral("2027-01-04 07:05:09"), ValueLook::Moment, "04.01.2027 07:05:09"},
                            Moment{QStringLiteral("2027-01-04T04:45:59.588"), ValueLook::Moment, "04.01.2027 04:45:59"},
                            Moment{QStringLiteral("2027-01-04"), ValueLook::Moment, "04.01.2027 00:00:00"},
                            Moment{QStringLiteral("не дата"), ValueLook::Date, "не дата"}, Moment{QVariant(), ValueLook::Date, ""},
                            Moment{QVariant(12.5), ValueLook::Money, "12,50"}, Moment{QVariant(12.5), ValueLook::Plain, "12,5"}})
        EXPECT_EQ(ShownValue(m.stored, m.look), QString::fromUtf8(m.shown)) << m.shown;
}

TEST_F(LocaleState, TypedNumbersReadWholeAgainstTheirColumn)
{
    useSeparator(',');
    struct Case {
        const char* text;
        NumberKind kind;
        QVariant value; // invalid: NULL; refused when `error` is set
        const char* error;
    };
    // Outer blanks are trimmed, but the foreign separator and a blank between digits are refused.
    // 1e20 is a whole number, so it fails on range and not on kind. 1e15 is too large for Currency
    // yet fine for Real, and 1e400 does not fit a double at all, so it is reported as not a
    // number.
    const Case cases[] = {
        {"99,50", NumberKind::Currency, 99.5, nullptr},
        {" 12 ", NumberKind::Whole, 12, nullptr},
        {"", NumberKind::Whole, QVariant(), nullptr},
        {"99.50", NumberKind::Currency, {}, "Поле \"Ц\": \"99.50\" не является числом"},
        {"1 000", NumberKind::Real, {}, "Поле \"Ц\": \"1 000\" не является числом"},
        {"abc", NumberKind::Whole, {}, "Поле \"Ц\": \"abc\" не является целым числом"},
        {"2,5", NumberKind::Whole, {}, "Поле \"Ц\": \"2,5\" не является целым числом"},
        {"1e20", NumberKind::Whole, {}, "Поле \"Ц\": число \"1e20\" вне допустимого диапазона"},
        {"1e15", NumberKind::Currency, {}, "Поле \"Ц\": число \"1e15\" вне допустимого диапазона"},
        {"1e15", NumberKind::Real, 1e15, nullptr},
        {"1e400", NumberKind::Real, {}, "Поле \"Ц\": \"1e400\" не является числом"},
    };
    for (const Case& c : cases) {
        QString error;
        // Two kinds of nothing must be told apart: an empty optional means that the text was
        // refused, while an optional holding an invalid variant means NULL, as for empty input.
        const std::optional<QVariant> v = ReadTypedNumber(QString::fromLatin1(c.text), c.kind, QStringLiteral("Ц"), &error);
        if (c.error) {
            EXPECT_FALSE(v.has_value()) << c.text;
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.text;
        } else {
            // ASSERT and not EXPECT, because the lines below dereference the optional.
            ASSERT_TRUE(v.has_value()) << c.text;
            EXPECT_EQ(v->isValid(), c.value.isValid()) << c.text;
            if (c.value.isValid()) {
                // Comparing as doubles keeps the check independent of the numeric type the variant
                // holds, since the table mixes int and double.
                EXPECT_DOUBLE_EQ(v->toDouble(), c.value.toDouble()) << c.text;
            }
        }
    }
}
