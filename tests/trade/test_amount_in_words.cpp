// Totals in words as the waybill and invoice write them.
#include "trade/amount_in_words.h"

#include <gtest/gtest.h>

using namespace tomarel::trade;

namespace {
// Expected words are narrow UTF-8 literals; decoding them here lets Cyrillic text be compared as
// QString.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }
} // namespace

// An empty result stands for zero as well as for input that is refused: "0", "", "-5" and 16
// digits all give it. Thousands are feminine and millions masculine ("одна тысяча", "один
// миллион"), and a group of zeros adds no word, so 1000001 has no thousands in it.
TEST(AmountInWords, WholeNumbersWithGenderAndForms)
{
    const struct {
        const char* digits;
        const char* words;
    } cases[] = {
        {"1", "один"}, {"2", "два"}, {"10", "десять"}, {"11", "одиннадцать"}, {"20", "двадцать"},
        {"21", "двадцать один"}, {"100", "сто"}, {"115", "сто пятнадцать"},
        {"1000", "одна тысяча"}, {"2000", "две тысячи"}, {"5000", "пять тысяч"}, {"11000", "одиннадцать тысяч"},
        {"12000", "двенадцать тысяч"}, {"21000", "двадцать одна тысяча"}, {"22000", "двадцать две тысячи"},
        {"1000000", "один миллион"}, {"2000000", "два миллиона"}, {"1005000", "один миллион пять тысяч"},
        {"1000001", "один миллион один"}, {"0", ""}, {"000", ""}, {"0012", "двенадцать"},
        {"999999999999999",
         "девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов девятьсот девяносто девять "
         "миллионов девятьсот девяносто девять тысяч девятьсот девяносто девять"},
        {"2001000000", "два миллиарда один миллион"},
        {"1000000000000", "один триллион"},
        {"1000000000000000", ""}, // 16 digits
        {"-5", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberInWords(s(c.digits)), s(c.words)) << c.digits;
}

// A group's words start with a space, unlike the result of NumberInWords; an all-zero group gives
// no space either. The flag selects the feminine form.
TEST(AmountInWords, TriadUsesOnlyTheLastThreeDigits)
{
    EXPECT_EQ(TriadInWords(QStringLiteral("7342"), false), s(" триста сорок два"));
    EXPECT_EQ(TriadInWords(QStringLiteral("21"), true), s(" двадцать одна"));
    // A teen must be taken whole: 12 stays "двенадцать" even with the feminine flag, which would
    // turn a lone 2 into "две".
    EXPECT_EQ(TriadInWords(QStringLiteral("12"), true), s(" двенадцать"));
    EXPECT_EQ(TriadInWords(QStringLiteral("000"), true), QString());
}

// Rounding to kopecks comes before the rubles are split off, so 0.999 carries into "один руб. 00
// коп.". With zero rubles the words are empty but the space before "руб." stays. The minus depends
// on the rounded value: -0.001 prints none.
TEST(AmountInWords, MoneyRublesInWordsKopecksInDigits)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1234.5, "одна тысяча двести тридцать четыре руб. 50 коп."},
        {100, "сто руб. 00 коп."},
        {0.5, " руб. 50 коп."},
        {0.999, "один руб. 00 коп."},
        {21.07, "двадцать один руб. 07 коп."},
        {-12.3, "минус двенадцать руб. 30 коп."},
        {-0.001, " руб. 00 коп."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountInWords(c.value), s(c.text)) << c.value;
}

// A waybill's total is held unrounded; 11.055 is 11.05499... in binary, yet
// its cell shows 11,06: half kopecks round up once the binary noise below 15
// significant digits is gone.
TEST(AmountInWords, HalfKopecksRoundUp)
{
    // Repeats the arithmetic instead of using a literal, since the binary noise depends on the
    // operations: 1 * 10.05 plus 10% need not be the same double as 11.055.
    const auto total = [](double q, double price, int nds) {
        const double a = q * price;
        return a + a * nds / 100.0;
    };
    // 0.0049999 guards the other side: removing noise must not lift a value that is really below
    // half a kopeck. 999999.995 carries through every digit into a million.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {total(1, 10.05, 10), "одиннадцать руб. 06 коп."},
        {total(3, 33.35, 10), "сто десять руб. 06 коп."},
        {total(7, 0.15, 10), "один руб. 16 коп."},
        {total(1, 99.95, 10), "сто девять руб. 95 коп."},
        {total(1, 100.45, 10), "сто десять руб. 50 коп."},
        {2.675, "два руб. 68 коп."},
        {1.005, "один руб. 01 коп."},
        {0.125, " руб. 13 коп."},
        {0.005, " руб. 01 коп."},
        {0.0049999, " руб. 00 коп."},
        {1234.565, "одна тысяча двести тридцать четыре руб. 57 коп."},
        {99.995, "сто руб. 00 коп."},
        {999999.995, "один миллион руб. 00 коп."},
        {-1.005, "минус один руб. 01 коп."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountInWords(c.value), s(c.text)) << c.value;
}
