#include "common/test_support.h"
#include "onix/onix_functions.h"
#include "platform/error.h"
#include "platform/locale.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

using namespace tomarel::onix;
using tomarel::platform::WorkstationLocale;
using tomarel::test::dataPath;
using tomarel::test::TempDir;

namespace {

// Restores the module state and the workstation locale after each test.
class OnixState : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_locale = tomarel::platform::workstationLocale();
        OnixVersion = 0;
        OnixLastError.clear();
        OnOnixError = nullptr;
    }
    void TearDown() override
    {
        tomarel::platform::setWorkstationLocale(m_locale);
        OnixVersion = 0;
        OnixLastError.clear();
        OnOnixError = nullptr;
    }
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

QByteArray saved(const TXMLDocument& doc)
{
    TempDir dir;
    const QString file = dir.file(QStringLiteral("out.xml"));
    if (!doc.SaveToFile(file))
        return {};
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    QByteArray bytes = f.readAll();
    // Body only: drop the declaration line.
    return bytes.mid(bytes.indexOf('\n') + 1).trimmed();
}

} // namespace

// ---- Composite helpers --------------------------------------------------

class Composites : public OnixState {
protected:
    void SetUp() override
    {
        OnixState::SetUp();
        ASSERT_TRUE(m_doc.LoadFromFile(dataPath(QStringLiteral("onix/core/composites.xml")), false));
        m_product = m_doc.DocumentElement();
    }
    TXMLDocument m_doc;
    XmlNode m_product = nullptr;
};

TEST_F(Composites, ChildTextWhereMatchesExactly)
{
    struct Case {
        const char* path;
        const char* result;
        const char* keyText;
        const char* keyChild;
        const char* expected;
    };
    const Case cases[] = {
        {"ProductIdentifier", "IDValue", "02", "ProductIDType", "isbn10"},
        {"ProductIdentifier", "IDValue", "15", "ProductIDType", "isbn13"}, // the first of two
        {"ProductIdentifier", "IDValue", "", "ProductIDType", "nokey"},    // lacks the key child
        {"ProductIdentifier", "IDValue", "99", "ProductIDType", ""},
        {"ProductIdentifier", "IDValue", "02 ", "ProductIDType", ""},     // exact, no trimming
        {"ProductIdentifier", "Missing", "02", "ProductIDType", ""},
        {"Nothing", "IDValue", "", "ProductIDType", ""},
        {"SupplyDetail/Price", "PriceAmount", "05", "PriceTypeCode", "3"},
        // "SupplyDetail/Price[1]" is the second price of the first SupplyDetail
        // that has one, so the first price of the second one is never seen.
        {"SupplyDetail/Price", "PriceAmount", "01", "PriceTypeCode", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChildTextWhere(m_doc, m_product, s(c.path), s(c.result), s(c.keyText), s(c.keyChild)),
                  s(c.expected))
            << c.path << " " << c.keyText;
    }
    EXPECT_EQ(ChildTextWhere(m_doc, nullptr, s("ProductIdentifier"), s("IDValue"), s("02"),
                             s("ProductIDType")),
              QString());
    XmlNode found = FindWhere(m_doc, m_product, s("ProductIdentifier"), s("ProductIDType"), s(""));
    EXPECT_EQ(m_doc.ChildText(found, s("IDValue")), s("nokey"));
}

TEST_F(Composites, IndexedNodesFollowThePerContextIndex)
{
    QStringList amounts;
    for (XmlNode n : IndexedNodes(m_doc, m_product, s("SupplyDetail/Price")))
        amounts << m_doc.ChildText(n, s("PriceAmount"));
    EXPECT_EQ(amounts, (QStringList{s("1"), s("3")}));
    EXPECT_EQ(IndexedNodes(m_doc, m_product, s("ProductIdentifier")).size(), 5);
    EXPECT_EQ(IndexedNodes(m_doc, m_product, s("ProductIdentifier[1]")).size(), 1);
    EXPECT_TRUE(IndexedNodes(m_doc, m_product, s("None")).isEmpty());
    EXPECT_TRUE(IndexedNodes(m_doc, nullptr, s("ProductIdentifier")).isEmpty());
}

TEST_F(Composites, TwoKeysCollectNthAndNested)
{
    EXPECT_EQ(ChildTextWhere2(m_doc, m_product, s("AudienceRange"), s("AudienceRangeValue"), s("18"),
                              s("AudienceRangeQualifier"), s("03"), s("AudienceRangePrecision")),
              s("16"));
    EXPECT_EQ(ChildTextWhere2(m_doc, m_product, s("AudienceRange"), s("AudienceRangeValue"), s("17"),
                              s("AudienceRangeQualifier"), s("01"), s("AudienceRangePrecision")),
              QString());

    QStringList list{s("stale")};
    CollectWhere(m_doc, m_product, s("Language"), list, s("LanguageCode"), s("09"), s("LanguageRole"));
    EXPECT_EQ(list, (QStringList{s("eng"), s("fre")})); // the empty code is left out
    CollectWhere(m_doc, m_product, s("Language"), list, s("LanguageCode"), s("77"), s("LanguageRole"));
    EXPECT_TRUE(list.isEmpty());

    // The n-th match counts the one with an empty code too.
    const char* nth[] = {"eng", "", "fre", ""};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(NthChildTextWhere(m_doc, m_product, s("Language"), n, s("LanguageCode"), s("09"),
                                    s("LanguageRole")),
                  s(nth[n]))
            << n;
    }

    for (const auto& [type, amount] : {std::pair{"02", "1"}, std::pair{"01", "2"},
                                       std::pair{"05", "3"}, std::pair{"04", ""}}) {
        EXPECT_EQ(NestedChildTextWhere(m_doc, m_product, s("SupplyDetail"), s("PriceAmount"),
                                       s(type), s("PriceTypeCode"), s("Price")),
                  s(amount))
            << type;
    }
    EXPECT_EQ(FindNestedWhere(m_doc, nullptr, s("SupplyDetail"), s("05"), s("PriceTypeCode"), s("Price")),
              nullptr);
}

TEST_F(OnixState, AddCompositeAndGetOrAddChild)
{
    TXMLDocument doc;
    XmlNode root = doc.NewDocument(s("Product"), QString());
    AddComposite(doc, root, s("ProductIdentifier"), s("ProductIDType"), s("03"), s("IDValue"), QString());
    AddComposite(doc, root, s("ProductIdentifier"), s("ProductIDType"), s("03"), s("IDValue"), s("46"));
    AddComposite(doc, nullptr, s("X"), s("Y"), s("1"), s("Z"), s("2"));

    XmlNode dd = GetOrAddChild(doc, root, s("DescriptiveDetail"));
    EXPECT_EQ(GetOrAddChild(doc, root, s("DescriptiveDetail")), dd);
    XmlNode sd21 = GetOrAddChild(doc, root, s("SupplyDetail"));
    EXPECT_EQ(doc.CountNodes(sd21, s("Supplier")), 0);
    EXPECT_EQ(GetOrAddChild(doc, nullptr, s("SupplyDetail")), nullptr);

    OnixVersion = 1;
    XmlNode ps = GetOrAddChild(doc, root, s("ProductSupply"));
    XmlNode sd30 = GetOrAddChild(doc, ps, s("SupplyDetail"));
    EXPECT_EQ(GetOrAddChild(doc, ps, s("SupplyDetail")), sd30); // made once only
    doc.AddElement(sd30, s("ProductAvailability"), s("21"));
    EXPECT_EQ(doc.CountNodes(GetOrAddChild(doc, ps, s("Other")), s("Supplier")), 0);

    EXPECT_EQ(saved(doc),
              QByteArray("<Product><ProductIdentifier><ProductIDType>03</ProductIDType><IDValue>46"
                         "</IDValue></ProductIdentifier><DescriptiveDetail></DescriptiveDetail>"
                         "<SupplyDetail></SupplyDetail><ProductSupply><SupplyDetail><Supplier>"
                         "<SupplierRole>00</SupplierRole></Supplier><ProductAvailability>21"
                         "</ProductAvailability></SupplyDetail><Other></Other></ProductSupply>"
                         "</Product>"));
}

// ---- Module state ----------------------------------------------------------

TEST_F(OnixState, ReportOnixErrorCallsTheHandlerOnlyForAText)
{
    int calls = 0;
    ReportOnixError(s("без обработчика"));
    EXPECT_EQ(OnixLastError, s("без обработчика"));
    OnOnixError = [&] {
        ++calls;
        EXPECT_EQ(OnixLastError, s("Не указан артикул товара"));
    };
    ReportOnixError(s("Не указан артикул товара"));
    ReportOnixError(QString());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(OnixLastError.isEmpty());
}

// ---- Text helpers ----------------------------------------------------------

TEST(TextHelpers, SplitString)
{
    struct Case {
        const char* text;
        const char* delimiter;
        QStringList expected;
    };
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
        QStringList list{s("stale")};
        SplitString(s(c.text), s(c.delimiter), list);
        EXPECT_EQ(list, c.expected) << c.text;
    }
}

TEST_F(OnixState, DatesFormatAndParse)
{
    EXPECT_EQ(ZeroPad(5, 2), s("05"));
    EXPECT_EQ(ZeroPad(123, 2), s("123"));
    EXPECT_EQ(ZeroPad(0, 4), s("0000"));

    struct Case {
        QTime time;
        const char* v21;
        const char* v30;
    };
    const Case cases[] = {
        {QTime(0, 0), "20260307", "20260307"},
        {QTime(14, 5), "202603071405", "20260307T1405"},
        {QTime(0, 30), "202603070030", "20260307T0030"},
        {QTime(9, 0), "202603070900", "20260307T0900"},
        {QTime(0, 0, 45), "20260307", "20260307"}, // seconds never count
    };
    for (const Case& c : cases) {
        const QDateTime dt(QDate(2026, 3, 7), c.time);
        OnixVersion = 0;
        EXPECT_EQ(FormatOnixDate(dt), s(c.v21)) << c.v21;
        OnixVersion = 1;
        EXPECT_EQ(FormatOnixDate(dt), s(c.v30)) << c.v30;
    }
    EXPECT_EQ(FormatOnixDate(QDateTime()), QString());
    EXPECT_EQ(FormatOnixDate(QDate(987, 1, 2)), s("09870102"));

    for (const auto& [text, expected] :
         {std::pair{"07.03.2026", QDate(2026, 3, 7)}, std::pair{"7.3.2026", QDate(2026, 3, 7)},
          std::pair{"20260307", QDate(2026, 3, 7)}, std::pair{"20260307T1405", QDate(2026, 3, 7)},
          std::pair{"202603071405", QDate(2026, 3, 7)}, std::pair{"2026", QDate()},
          std::pair{"", QDate()}, std::pair{"31.02", QDate()}}) {
        EXPECT_EQ(ParseOnixDate(s(text)), expected) << text;
    }
    for (const char* bad : {"2026AB07", "20261345", "2026-03-07", "31.02.2026", "abcdefgh"})
        EXPECT_THROW(ParseOnixDate(s(bad)), tomarel::platform::TomarelError) << bad;
}

TEST(TextHelpers, CheckDigitsAndHyphens)
{
    for (const auto& [text, expected] :
         {std::pair{"5", false}, std::pair{"", false}, std::pair{"12", true}, std::pair{"1X", true},
          std::pair{"X1", false}, std::pair{"123456789X", true}, std::pair{"12 4", false}}) {
        EXPECT_EQ(DigitsBeforeLast(s(text)), expected) << text;
    }
    EXPECT_EQ(Ean13CheckDigit(s("400638133393")), s("1"));
    EXPECT_EQ(Ean13CheckDigit(s("978030640615")), s("7"));
    EXPECT_EQ(Ean13CheckDigit(s("460000000000")), s("8"));
    EXPECT_EQ(Ean13CheckDigit(s("000000000000")), s("0"));
    QString expected;
    EXPECT_TRUE(CheckDigitMatches(s("4006381333931"), expected));
    EXPECT_EQ(expected, s("1"));
    EXPECT_FALSE(CheckDigitMatches(s("4006381333937"), expected));
    EXPECT_EQ(expected, s("1"));
    EXPECT_FALSE(CheckDigitMatches(s("400638133393"), expected)); // no 13th character
    EXPECT_EQ(StripHyphens(s("  978-5-699-12014-7 ")), s("9785699120147"));
}

TEST(TextHelpers, IsbnEanAndYearMessages)
{
    struct Case {
        QString (*check)(const QString&);
        const char* text;
        const char* message;
    };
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
    for (const auto& [text, expected] :
         {std::pair{"0-306-40615-2", "9780306406157"}, std::pair{"030640615X", "9780306406157"},
          std::pair{"978-0-306-40615-7", "9780306406157"}, std::pair{" 5-02-013850-9 ", "9785020138506"},
          std::pair{"12345", ""}, std::pair{"03064A615X", ""}, std::pair{"", ""}}) {
        EXPECT_EQ(IsbnToEan13(s(text)), s(expected)) << text;
    }
}

TEST_F(OnixState, NumbersUnderEitherSeparator)
{
    struct Case {
        const char* text;
        double expected; // NaN: the default comes back
    };
    const double def = -777;
    const Case cases[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {"-3", -3}, {" 7 ", 7}, {"1e3", 1000},
        {",5", 0.5},    {"abc", def},   {"", def},  {"1,2,3", def}, {"12,5 кг", def},
    };
    for (char sep : {',', '.'}) {
        useSeparator(sep);
        for (const Case& c : cases)
            EXPECT_DOUBLE_EQ(ParseFloatLenient(s(c.text), def), c.expected) << c.text << " sep " << sep;
    }

    useSeparator(',');
    double v = 0;
    EXPECT_TRUE(ParseLocalFloat(s("12,5"), v));
    EXPECT_FALSE(ParseLocalFloat(s("12.5"), v));
    EXPECT_EQ(FloatToLocalStr(12.5), s("12,5"));
    EXPECT_EQ(MmToCm(s("455")), s("45,5"));
    EXPECT_EQ(KgToG(s("0,45")), s("450"));
    EXPECT_EQ(KgToG(s("0.45")), s("450"));
    useSeparator('.');
    EXPECT_EQ(FloatToLocalStr(12.5), s("12.5"));
    EXPECT_EQ(MmToCm(s("455")), s("45.5"));
    EXPECT_EQ(MmToCm(s("12,5")), s("1.25"));
    for (const char* kept : {"", "0", "abc", "15 см"}) {
        EXPECT_EQ(MmToCm(s(kept)), s(kept));
        EXPECT_EQ(KgToG(s(kept)), s(kept));
    }

    for (char sep : {',', '.'}) {
        useSeparator(sep);
        for (const auto& [number, text] :
             {std::pair{12.5, "12.5"}, std::pair{100.0, "100"}, std::pair{0.1 + 0.2, "0.3"},
              std::pair{1.0 / 3, "0.333333333333333"}, std::pair{-2.25, "-2.25"}, std::pair{0.0, "0"},
              std::pair{1e20, "1E20"}, std::pair{123456.789, "123456.789"}}) {
            EXPECT_EQ(FloatToDotStr(number), s(text)) << text;
        }
    }
}

// ---- Value checks by data type -------------------------------------------

TEST_F(OnixState, ValueChecks)
{
    using Check = bool (*)(const QString&, const QString&, int);
    const Check realCheck = [](const QString& v, const QString& n, int l) { return CheckRealValue(v, n, l); };
    struct Case {
        Check check;
        const char* value;
        int limit;
        const char* message; // "" = accepted
    };
    const char* tooLong = "Значение поля \"Тираж\" не должно содержать более 3 символов";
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
    useSeparator(',');
    for (const Case& c : cases) {
        OnixLastError = s("previous");
        const bool accepted = c.check(s(c.value), s("Тираж"), c.limit);
        const QString message = s(c.message);
        EXPECT_EQ(accepted, message.isEmpty()) << c.value;
        EXPECT_EQ(OnixLastError, message.isEmpty() ? s("previous") : message) << c.value;
    }

    EXPECT_FALSE(CheckStringValue(s("абвг"), s("Доля %1"), 3));
    EXPECT_EQ(OnixLastError, s("Значение поля \"Доля %1\" не должно содержать более 3 символов"));

    // The real check normalises the caller's copy only when it is handed one.
    QString value = s("12,5");
    EXPECT_TRUE(CheckRealValue(value, s("Вес"), 0));
    EXPECT_EQ(value, s("12.5"));
    const QString kept = s("12,5");
    EXPECT_TRUE(CheckRealValue(kept, s("Вес"), 0));
    EXPECT_EQ(kept, s("12,5"));
    useSeparator('.');
    QString dotted = s("12.5");
    EXPECT_TRUE(CheckRealValue(dotted, s("Вес"), 0));
    QString comma = s("12,5");
    EXPECT_FALSE(CheckRealValue(comma, s("Вес"), 0));
    EXPECT_EQ(comma, s("12,5"));
}

// Dotted dates read as day.month.year also where the workstation writes its
// dates another way.
TEST_F(OnixState, DottedDatesUnderAnotherShortFormat)
{
    WorkstationLocale l;
    l.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    tomarel::platform::setWorkstationLocale(l);
    EXPECT_TRUE(CheckDateValue(s("07.03.2026"), s("Дата"), 0));
    EXPECT_EQ(ParseShortDate(s("2026-03-07")), QDate(2026, 3, 7));
    EXPECT_EQ(ParseOnixDate(s("2026-03-07")), QDate(2026, 3, 7));
}
