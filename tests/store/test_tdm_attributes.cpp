/*
 * Stores attribute values for products and reads them back through the data module, on either
 * engine. The fixture turns F210c into a dictionary attribute, adds codes that some rules must
 * ignore, and opens a list with one product. Tests then write through InsertAttrValue, which
 * translates codes and mirrors text into the product row, or put rows in directly with addValue to
 * try the reading side alone. Group A attributes are kept in separate sets and are left out of
 * code look-ups and value checks. The product list must be loaded before a write is expected to
 * reach the product's columns.
 */
#include "test_tdm_fixture.h"

using namespace tomarel;
using namespace tomarel::store;
using namespace tomarel::test;

namespace
{

class AttributesTest : public TdmEngineTest
{
protected:
    void SetUp() override
    {
        TdmTest::SetUp();
        // A skip or a failed assertion in the base SetUp does not stop this one, and the
        // statements below need an open database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The publisher as a dictionary attribute with exchange codes.
        exec(QStringLiteral("UPDATE ATTRIBUTES SET DATA_TYPE = 'vtDict' WHERE ATTR_ID = 'F210c'"));
        // The third value has no code, for the case where a dictionary entry exists but cannot be
        // translated.
        exec(u("INSERT INTO ATTRIBUTES_REFERENCE (ATTR_ID, ATTR_VALUE, CODE_ATTR_VALUE) VALUES "
               "('F210c', 'Эксмо', 'EKS'), ('F210c', 'АСТ', 'AST'), ('F210c', 'Без кода', NULL)"));
        exec(u("INSERT INTO ATTRIBUTES (ATTR_ID, ATTR_NAME, DATA_TYPE, ENABLE) VALUES "
               "('X01', 'Выключенный', 'vtDict', 0)"));
        // These codes exist although their attributes are disabled, in group A or not of a
        // dictionary type. An empty answer for them later therefore comes from the rule and not
        // from a missing row.
        exec(u("INSERT INTO ATTRIBUTES_REFERENCE (ATTR_ID, ATTR_VALUE, CODE_ATTR_VALUE) VALUES "
               "('X01', 'Значение', 'C1'), ('A001', '©', 'CR'), ('F200a', 'Заглавие', 'T1')"));
        product = addProduct(3, u("Старое"));
        openAllProducts();
    }
    qlonglong product = 0;
};

} // namespace

TEST_P(AttributesTest, ValueSetsSplitTheGroupsWithTheA003Overlap)
{
    for (const char* id : { "F200a", "A001", "A003", "A007", "M038" })
        addValue(product, QString::fromLatin1(id), 0, u("v"));
    addValue(product, QStringLiteral("F215a"), 0, QString()); // empty: never listed
    addValue(product, QStringLiteral("F215a"), 1, QVariant());
    exec(QStringLiteral("UPDATE ATTRIBUTES SET ENABLE = 0 WHERE ATTR_ID = 'M038'"));

    dm->LoadAttrValues(product);
    QStringList other = fieldOf(dm->tbAttrValues(), QStringLiteral("ATTR_ID"));
    QStringList groupA = fieldOf(dm->tbAttrValues2(), QStringLiteral("ATTR_ID"));
    // Both lists are sorted because the order of rows in the sets is not what is tested here.
    other.sort();
    groupA.sort();
    // M038 was stored but is now disabled, so it is in neither list. A003 is in both, and the two
    // F215a rows without text are in none.
    EXPECT_EQ(other, (QStringList { QStringLiteral("A003"), QStringLiteral("F200a") }));
    EXPECT_EQ(
        groupA, (QStringList { QStringLiteral("A001"), QStringLiteral("A003"), QStringLiteral("A007") }));
    EXPECT_EQ(dm->tbAttrValues().rowAt(0).value(QStringLiteral("ATTR_NAME")).isNull(), false);
}

TEST_P(AttributesTest, InsertTranslatesCodesAndMirrorsTheText)
{
    // The code EKS is stored as the text it stands for, Эксмо, both in the value row and in the
    // product's column.
    dm->InsertAttrValue(product, QStringLiteral("F210c"), 0, QStringLiteral("EKS"));
    dm->InsertAttrValue(product, QStringLiteral("F200a"), 0, u("Новое"));
    // A code of another attribute's dictionary is not translated.
    dm->InsertAttrValue(product, QStringLiteral("F700a"), 0, QStringLiteral("AST"));
    EXPECT_EQ(
        storedValues(product), (QStringList { u("F200a#0=Новое"), u("F210c#0=Эксмо"), u("F700a#0=AST") }));
    EXPECT_EQ(column(product, QStringLiteral("F210c")), u("Эксмо"));
    // The open product list shows the new text at once, without being read again by the test.
    EXPECT_EQ(dm->tbPublication().value(QStringLiteral("F200a")).toString(), u("Новое"));

    // Empty: nothing stored, the mirrored column is emptied.
    const qlonglong other = addProduct(3, u("Другое"));
    // Brings the new product into the open list; without this it would count as unlisted, like the
    // last product below, and its column would not be touched.
    dm->RefreshPriceList();
    dm->InsertAttrValue(other, QStringLiteral("F200a"), 0, QString());
    EXPECT_TRUE(storedValues(other).isEmpty());
    // QString compares null and empty as equal, so this holds whether the column became NULL or
    // empty text.
    EXPECT_EQ(column(other, QStringLiteral("F200a")), QString());

    // Outside the listed products nothing is mirrored.
    const qlonglong unlisted = addProduct(1, u("Не в списке"));
    dm->InsertAttrValue(unlisted, QStringLiteral("F200a"), 0, u("Новое"));
    EXPECT_EQ(column(unlisted, QStringLiteral("F200a")), u("Не в списке"));
}

TEST_P(AttributesTest, BadValuesAreBoundOrRefusedNeverExecuted)
{
    // Quotes of both kinds, a percent sign and SQL words would break a statement or a message
    // built by pasting the text in; bound as a value, they come back unchanged.
    const QString nasty = u("Кавычки \" и ' 100% ; DROP TABLE ATTR_VALUES; -- SELECT");
    dm->InsertAttrValue(product, QStringLiteral("F225a"), 0, nasty);
    EXPECT_EQ(storedValues(product), QStringList { QStringLiteral("F225a#0=") + nasty });
    EXPECT_EQ(column(product, QStringLiteral("F225a")), nasty);

    // Product, attribute and repeat number together identify a value. A second write with repeat
    // number 0 is refused with a message, and the first row stays.
    const auto duplicate
        = errorOf([&] { dm->InsertAttrValue(product, QStringLiteral("F225a"), 0, u("ещё")); });
    EXPECT_EQ(duplicate, u("Значение атрибута \"F225a\" с номером повтора 0 у товара %1 уже записано").arg(product));
    EXPECT_EQ(storedValues(product).size(), 1);

    // 300 characters against a limit of 255, which the message has to name.
    const auto tooLong
        = errorOf([&] { dm->InsertAttrValue(product, QStringLiteral("F225a"), 1, QString(300, u'я')); });
    ASSERT_TRUE(tooLong.has_value());
    EXPECT_TRUE(tooLong->contains(QStringLiteral("255"))) << tooLong->toStdString();
    // A value that fits its row but not the narrower product column.
    const auto narrow
        = errorOf([&] { dm->InsertAttrValue(product, QStringLiteral("F210d"), 0, QString(30, u'1')); });
    // Thirty digits are within the 255 allowed for a value row, but the product's own column takes
    // 20, so the write is refused and the column stays empty.
    ASSERT_TRUE(narrow.has_value());
    EXPECT_TRUE(narrow->contains(QStringLiteral("20"))) << narrow->toStdString();
    EXPECT_EQ(column(product, QStringLiteral("F210d")), QString());
}

TEST_P(AttributesTest, DictionaryCodesFollowTypeEnableAndGroup)
{
    // An empty code means that no translation is found; the look-up gives empty text and does not
    // throw.
    struct Case {
        const char* attr;
        const char* value;
        const char* code;
    } toCode[] = {
        { "F210c", "Эксмо", "EKS" },
        { "F210c", "эксмо", "" }, // exact text
        { "F210c", "Без кода", "" },
        { "X01", "Значение", "" }, // disabled attribute
        { "A001", "©", "" }, // group A
        { "F200a", "Заглавие", "" }, // not a dictionary type
        { "M036", "CD", "AC" },
        { "NOPE", "x", "" },
    };
    for (const Case& c : toCode)
        EXPECT_EQ(dm->ValueToCode(QString::fromUtf8(c.attr), u(c.value)), u(c.code))
            << c.attr << " " << c.value;

    // The reverse ignores the type and the enable flag.
    EXPECT_EQ(dm->CodeToValue(QStringLiteral("F200a"), QStringLiteral("T1")), u("Заглавие"));
    EXPECT_EQ(dm->CodeToValue(QStringLiteral("X01"), QStringLiteral("C1")), u("Значение"));
    EXPECT_EQ(dm->CodeToValue(QStringLiteral("F210c"), QStringLiteral("eks")), QString());
    // Empty text finds nothing, even though F210c has an entry whose code is NULL.
    EXPECT_EQ(dm->CodeToValue(QStringLiteral("F210c"), QString()), QString());

    EXPECT_TRUE(dm->OpenDictionary(QStringLiteral("F210c")));
    // The entry without a code is listed as well, so all three values are there. An attribute that
    // is no dictionary returns false.
    EXPECT_EQ(dm->tbDictionary().recordCount(), 3);
    EXPECT_FALSE(dm->OpenDictionary(QStringLiteral("F215a")));
}

TEST_P(AttributesTest, CachedLookUpsSeeChangesToDictionariesAndAttributes)
{
    // This first look-up gives a cache something to hold, so the changes below would show up any
    // stale answer.
    ASSERT_EQ(dm->ValueToCode(QStringLiteral("F210c"), u("Эксмо")), QStringLiteral("EKS"));
    // Changes by any statement of the connection, as the administration dialogs make them.
    exec(u("UPDATE ATTRIBUTES_REFERENCE SET CODE_ATTR_VALUE = 'EKSMO' WHERE ATTR_VALUE = 'Эксмо'"));
    EXPECT_EQ(dm->ValueToCode(QStringLiteral("F210c"), u("Эксмо")), QStringLiteral("EKSMO"));
    // The replaced code must stop working too, so both directions have to notice the update.
    EXPECT_EQ(dm->CodeToValue(QStringLiteral("F210c"), QStringLiteral("EKS")), QString());
    exec(u("INSERT INTO ATTRIBUTES_REFERENCE (ATTR_ID, ATTR_VALUE, CODE_ATTR_VALUE) VALUES ('F210c', "
           "'Питер', 'PIT')"));
    EXPECT_EQ(dm->CodeToValue(QStringLiteral("F210c"), QStringLiteral("PIT")), u("Питер"));
    exec(QStringLiteral("UPDATE ATTRIBUTES SET ENABLE = 0 WHERE ATTR_ID = 'F210c'"));
    // The entry for Питер is still stored; disabling its attribute alone is enough to empty this
    // direction.
    EXPECT_EQ(dm->ValueToCode(QStringLiteral("F210c"), u("Питер")), QString());
    exec(QStringLiteral("DELETE FROM ATTRIBUTES_REFERENCE"));
    // The reverse direction ignores the enable flag, so here it is the deletion that empties the
    // answer.
    EXPECT_EQ(dm->CodeToValue(QStringLiteral("F210c"), QStringLiteral("PIT")), QString());
}

TEST_P(AttributesTest, ALookUpAfterARolledBackChangeReadsWhatIsStored)
{
    ASSERT_EQ(dm->ValueToCode(QStringLiteral("F210c"), u("Эксмо")), QStringLiteral("EKS"));
    {
        // Nothing commits this transaction, so the end of the block undoes the update.
        CommandTransaction tx(*dm);
        exec(u("UPDATE ATTRIBUTES_REFERENCE SET CODE_ATTR_VALUE = 'GONE' WHERE ATTR_VALUE = 'Эксмо'"));
        // Seen at once inside the transaction, as the card's checks need it.
        EXPECT_EQ(dm->ValueToCode(QStringLiteral("F210c"), u("Эксмо")), QStringLiteral("GONE"));
    }
    // GONE was looked up inside the transaction and must not be remembered past the rollback.
    EXPECT_EQ(dm->ValueToCode(QStringLiteral("F210c"), u("Эксмо")), QStringLiteral("EKS"));
}

TEST_P(AttributesTest, RepeatedValuesComeAsCodesInRepeatOrder)
{
    // Stored in the order 2, 0, 1, so the right result can only come from sorting by repeat
    // number.
    addValue(product, QStringLiteral("F210c"), 2, u("АСТ"));
    addValue(product, QStringLiteral("F210c"), 0, u("Эксмо"));
    addValue(product, QStringLiteral("F210c"), 1, u("Частное"));
    addValue(product, QStringLiteral("A001"), 0, u("©"));
    // The old entry shows that the list is replaced and not appended to.
    QStringList list { QStringLiteral("stale") };
    dm->GetRepeatedValues(product, QStringLiteral("F210c"), list);
    // Частное has no dictionary entry and so is given as its own text between the two codes.
    EXPECT_EQ(list, (QStringList { QStringLiteral("EKS"), u("Частное"), QStringLiteral("AST") }));
    dm->GetRepeatedValues(product, QStringLiteral("A001"), list);
    // The value is stored, but its attribute belongs to group A, so this call returns an empty
    // list.
    EXPECT_TRUE(list.isEmpty());

    dm->OpenRepeatedValues(product, QStringLiteral("F210c"));
    EXPECT_EQ(fieldOf(dm->tbDublAttrValues(), QStringLiteral("SEQUENCE_NO")),
        (QStringList { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2") }));
    dm->OpenRepeatedValuesA(product, QStringLiteral("A001"));
    EXPECT_EQ(dm->tbDublAttrValues2().recordCount(), 1);
    // The same group A value is found by the call for that group just above and must be missing
    // from the ordinary one.
    dm->OpenRepeatedValues(product, QStringLiteral("A001"));
    EXPECT_TRUE(dm->tbDublAttrValues().isEmpty());
}

TEST_P(AttributesTest, ValueChecksByType)
{
    exec(u("INSERT INTO ATTRIBUTES (ATTR_ID, ATTR_NAME, DATA_TYPE, SIZE, ENABLE) VALUES "
           "('T_STR', 'Строка', 'vtString', 5, 1), ('T_NOSIZE', 'Без предела', 'vtString', NULL, 1), "
           "('T_INT', 'Целое', 'vtInteger', 0, 1), ('T_REAL', 'Вещественное', 'vtReal', 0, 1), "
           "('T_DIG', 'Цифры', 'vtDigits', 0, 1), ('T_DATE', 'Дата', 'vtDate', 0, 1), "
           "('T_OFF', 'Выключено', 'vtInteger', 0, 0), ('T_DICT', 'Словарь', 'vtDictOnly', 1, 1)"));
    // With this type and size, xyz would break both the integer rule and the length limit, so its
    // acceptance below proves that group A is skipped.
    exec(QStringLiteral("UPDATE ATTRIBUTES SET DATA_TYPE = 'vtInteger', SIZE = 2 WHERE ATTR_ID = 'A002'"));
    // The pairs sit on either side of a rule: 12345 fits a size of 5 and 123456 does not, while a
    // NULL size sets no limit for the 40 digits of T_NOSIZE. An empty value passes even for an
    // integer.
    struct Case {
        const char* attr;
        const char* value;
        const char* error; // empty: accepted
    } cases[] = {
        { "T_STR", "12345", "" },
        { "T_STR", "123456", "Значение поля \"Строка\" не должно содержать более 5 символов" },
        { "T_NOSIZE", "0123456789012345678901234567890123456789", "" },
        { "T_INT", "-1", "" },
        { "T_INT", "12a", "Значение \"12a\" поля \"Целое\" не является целым числом" },
        { "T_DIG", "0012", "" },
        { "T_DIG", "12-3", "Значение \"12-3\" поля \"Цифры\" должно содержать только цифры" },
        { "T_DATE", "20260301", "" },
        { "T_DATE", "202603", "Значение \"202603\" поля \"Дата\" не удается распознать как корректную дату" },
        { "T_REAL", "abc", "Значение \"abc\" поля \"Вещественное\" не является вещественным числом" },
        { "T_OFF", "x", "" }, // disabled
        { "A002", "xyz", "" }, // group A is never checked
        { "T_DICT", "long", "" }, // dictionaries are not checked
        { "T_INT", "", "" },
        { "UNKNOWN", "x", "" },
    };
    for (const Case& c : cases) {
        const auto error = errorOf(
            [&] { dm->ValidateAttrValue(QString::fromLatin1(c.attr), QString::fromLatin1(c.value)); });
        // No exception gives no text, which value_or turns into the empty string that marks an
        // accepted value.
        EXPECT_EQ(error.value_or(QString()), u(c.error)) << c.attr << " " << c.value;
    }
    // The same 12a was refused in the table above; while this flag is set, the check lets it
    // through.
    dm->AttrLoading = true;
    EXPECT_FALSE(
        errorOf([&] { dm->ValidateAttrValue(QStringLiteral("T_INT"), QStringLiteral("12a")); }).has_value());
    dm->AttrLoading = false;
}

TEST_P(AttributesTest, ValueSetsReadAgainKeepTheFieldTypes)
{
    // The first open and every later re-read go different ways to the
    // database; a row must look the same either way.
    const qlonglong second = addProduct(3, u("Вторая"));
    addValue(product, QStringLiteral("F200a"), 0, u("Первая"));
    addValue(second, QStringLiteral("F200a"), 2, u("Вторая"));
    // A NULL description lets the test see whether an empty field still carries the text type.
    exec(QStringLiteral("UPDATE ATTRIBUTES SET ATTR_DESCR = NULL WHERE ATTR_ID = 'F200a'"));
    // Describes the first row by type and nullness only, so rows with different contents can be
    // compared.
    auto shape = [&] {
        const RowRef row = dm->tbAttrValues().rowAt(0);
        QStringList out;
        for (const char* f : { "PRODUCT_NO", "ATTR_ID", "SEQUENCE_NO", "CURR_VALUE", "ATTR_DESCR" }) {
            const QVariant v = row.value(QString::fromLatin1(f));
            out << QString::fromLatin1(v.metaType().name()) + (v.isNull() ? QStringLiteral(" null") : QString());
        }
        return out;
    };
    dm->LoadAttrValues(product);
    const QStringList first = shape();
    EXPECT_EQ(first,
        (QStringList { QStringLiteral("qlonglong"), QStringLiteral("QString"), QStringLiteral("double"),
            QStringLiteral("QString"), QStringLiteral("QString null") }));
    // The set is still open from the first load, so this is the re-read; closing it further down
    // forces a full open again.
    dm->LoadAttrValues(second);
    EXPECT_EQ(shape(), first);
    EXPECT_EQ(dm->tbAttrValues().value(QStringLiteral("CURR_VALUE")).toString(), u("Вторая"));
    // The repeat number comes as a double on both paths, and the 2 proves that the second
    // product's row was really read.
    EXPECT_EQ(dm->tbAttrValues().value(QStringLiteral("SEQUENCE_NO")).toDouble(), 2.0);
    dm->tbAttrValues().close();
    dm->LoadAttrValues(product);
    EXPECT_EQ(shape(), first);
    // The five fields named above and ATTR_NAME.
    EXPECT_EQ(dm->tbAttrValues().fieldCount(), 6);
}

TOMAREL_ON_BOTH_ENGINES(AttributesTest);
