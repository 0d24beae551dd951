// The product card's working rows (tdm_worktables.cpp): a product's values
// loaded into the two working sets (group A apart), repeat rows, the check of
// a working row, and the save back into the stored values and their mirrored
// columns, all or nothing. Runs on the delivered catalogue of
// test_tdm_fixture.h with a test type binding a few attributes; the later
// cases compare the sets with one SQL fill and with a fresh read of the file.

#include "test_tdm_fixture.h"

#include "platform/locale.h"

using namespace tomarel;
using namespace tomarel::store;
using namespace tomarel::test;

namespace
{

// The INSERT in SetUp repeats this number as a literal, so the two have to change together.
constexpr int kType = 950;

// Gives each test a product type of its own with seven bound attributes, two of them in group A
// and one disabled, and one listed product of that type. The helpers load the two working sets,
// print them as short strings and edit a single row.
class WorkTablesTest : public TdmEngineTest
{
protected:
    void SetUp() override
    {
        TdmTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so it has
        // to be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(u("INSERT INTO DESCRIPTION_TYPES (TYPE_NO, TYPE_ID, PRODUCT_FORM_ONIX_CODE, ENABLE) "
               "VALUES (950, 'Тестовый тип', 'BA', 1)"));
        // Bound to the type below although disabled, so a load that forgets to look at ENABLE
        // shows one row too many.
        exec(u("INSERT INTO ATTRIBUTES (ATTR_ID, ATTR_NAME, DATA_TYPE, ENABLE) VALUES ('X_OFF', 'Выключен', "
               "'vtString', 0)"));
        // The last two arguments are the position in the card and the obligation type. F215a,
        // bound with 2 and 3, comes back with SEQUENCE_NO 2 and OBLIGATION_TYPE_NO 3.
        dm->SetTypeAttribute(kType, QStringLiteral("F200a"), 1, 3);
        dm->SetTypeAttribute(kType, QStringLiteral("F215a"), 2, 3);
        dm->SetTypeAttribute(kType, QStringLiteral("M038"), 3, 1);
        dm->SetTypeAttribute(kType, QStringLiteral("F9123"), 4, 2);
        dm->SetTypeAttribute(kType, QStringLiteral("X_OFF"), 5, 1);
        dm->SetTypeAttribute(kType, QStringLiteral("A001"), 6, 1);
        dm->SetTypeAttribute(kType, QStringLiteral("A006"), 7, 1);
        // The title goes into the listed column F200a only. No stored value is made for it, so a
        // fresh load shows F200a with an empty value.
        product = addProduct(3, u("Старое заглавие"), kType);
        openAllProducts();
    }
    // Both loads fill the same working table, the second with the rows of group A. Tests that need
    // a complete card must run the two.
    void load()
    {
        dm->LoadWorkAttributes(product, kType);
        dm->LoadWorkAttributesA(product, kType);
    }
    // "ATTR_ID#repeat=value" of a working set.
    static QStringList rows(Dataset& ds)
    {
        // The repeat number is part of the text because one attribute may have several rows, and
        // the order of the list is the order of the set.
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r) {
            const RowRef row = ds.rowAt(r);
            out << row.value(QStringLiteral("ATTR_ID")).toString() + QLatin1Char('#')
                    + row.value(QStringLiteral("DUBL_ATTR_SEQ_NO")).toString() + QLatin1Char('=')
                    + row.value(QStringLiteral("CURR_VALUE")).toString();
        }
        return out;
    }
    // Stored values of the product: identifier, repeat number, value.
    void addValues(std::initializer_list<std::tuple<const char*, double, QVariant>> values)
    {
        // The repeat number is a double so that tests can store fractional ones, which the table
        // accepts.
        for (const auto& [attr, repeat, value] : values)
            addValue(product, QString::fromUtf8(attr), repeat, value);
    }
    void setWorkValue(Dataset& ds, const QString& attr, int repeat, const QString& value)
    {
        // A failed ASSERT leaves this helper only. The test calling it runs on, with the failure
        // recorded.
        ASSERT_TRUE(
            ds.locate({ QStringLiteral("ATTR_ID"), QStringLiteral("DUBL_ATTR_SEQ_NO") }, { attr, repeat }));
        ds.edit();
        ds.setValue(QStringLiteral("CURR_VALUE"), value);
        // The check of a working row happens on post, so a value the attribute does not allow is
        // refused here and not at the save.
        ds.post();
    }
    qlonglong product = 0;
};

} // namespace

TEST_P(WorkTablesTest, LoadBuildsOneRowPerBoundAttributeAndRepeat)
{
    // Added in the order 5, 0, 1, so that the order of the loaded rows has to come from sorting by
    // repeat number.
    addValue(product, QStringLiteral("M038"), 5, u("СНГ"));
    addValue(product, QStringLiteral("M038"), 0, u("Россия"));
    addValue(product, QStringLiteral("M038"), 1, u("Беларусь"));
    addValue(product, QStringLiteral("A001"), 0, u("©"));
    // Has a stored value but no binding to the type, so it must not get a working row.
    addValue(product, QStringLiteral("F225a"), 0, u("Серия вне типа"));
    // A binding that spells the identifier in another letter case still finds the attribute.
    dm->SetTypeAttribute(kType, QStringLiteral("f205A"), 8, 2);
    addValue(product, QStringLiteral("f205A"), 0, u("2-е изд."));
    // SQLite's durability setting stays as the connection had it.
    const int durability = onServer() ? 0 : scalar(QStringLiteral("PRAGMA synchronous")).toInt();
    load();
    if (!onServer()) {
        EXPECT_EQ(scalar(QStringLiteral("PRAGMA synchronous")).toInt(), durability);
    }

    // Rows follow the position of the binding and then the repeat number. A bound attribute
    // without a value still gets one empty row at repeat 0, while the disabled X_OFF gets none.
    EXPECT_EQ(rows(dm->tbAttrValuesTemp()),
        (QStringList { u("F200a#0="), u("F215a#0="), u("M038#0=Россия"), u("M038#1=Беларусь"),
            u("M038#5=СНГ"), u("F9123#0="), u("f205A#0=2-е изд.") }));
    // The row keeps the spelling of the binding, f205A, but takes its name from the attribute
    // spelled F205a.
    const RowRef caseless = dm->tbAttrValuesTemp().rowAt(6);
    EXPECT_EQ(caseless.value(QStringLiteral("ATTR_NAME")).toString(),
        scalar(QStringLiteral("SELECT ATTR_NAME FROM ATTRIBUTES WHERE ATTR_ID = 'F205a'")).toString());
    EXPECT_EQ(rows(dm->tbAttrValuesTemp2()), (QStringList { u("A001#0=©"), u("A006#0=") }));
    const RowRef first = dm->tbAttrValuesTemp().rowAt(1);
    EXPECT_EQ(first.value(QStringLiteral("OBLIGATION_TYPE_NO")).toInt(), 3);
    EXPECT_EQ(first.value(QStringLiteral("SEQUENCE_NO")).toInt(), 2);
    EXPECT_EQ(first.value(QStringLiteral("DATA_TYPE")).toString(), QStringLiteral("vtString"));
    EXPECT_FALSE(first.value(QStringLiteral("ATTR_NAME")).toString().isEmpty());
    EXPECT_FALSE(dm->AttrLoading);
    // Values written after the price list loaded them are read again.
    EXPECT_EQ(dm->tbAttrValues().recordCount(), 4);
    EXPECT_EQ(dm->tbAttrValues2().recordCount(), 1);

    // Loading again replaces the table.
    load();
    EXPECT_EQ(dm->tbAttrValuesTemp().recordCount(), 7);
    // The two sets share one table: 7 rows plus 2 of group A. A second load that added to the
    // first would not leave 9.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ATTR_VALUES_TEMP")).toInt(), 9);
}

TEST_P(WorkTablesTest, RepeatRowsNumberOnFromTheHighest)
{
    addValue(product, QStringLiteral("M038"), 0, u("Россия"));
    addValue(product, QStringLiteral("M038"), 1, u("Беларусь"));
    addValue(product, QStringLiteral("M038"), 5, u("СНГ"));
    load();
    // The highest number counts and not the number of rows: M038 has three rows, but numbering on
    // from 3 would later run into the existing 5.
    EXPECT_EQ(dm->LastRepeatNo(QStringLiteral("M038")), 5);
    EXPECT_EQ(dm->LastRepeatNo(QStringLiteral("F200a")), 0);
    // An attribute that is not in the set gives 0 as well, so 0 does not tell a single row from
    // none.
    EXPECT_EQ(dm->LastRepeatNo(QStringLiteral("NONE")), 0);

    // AddRepeatRow takes no argument and repeats the attribute of the current row, so the cursor
    // has to be on M038 first.
    ASSERT_TRUE(dm->tbAttrValuesTemp().locate(
        { QStringLiteral("ATTR_ID"), QStringLiteral("DUBL_ATTR_SEQ_NO") }, { QStringLiteral("M038"), 0 }));
    EXPECT_EQ(dm->AddRepeatRow(), 6);
    // Follows at once with 7, so the cursor must still be on a row of M038 after the first call.
    EXPECT_EQ(dm->AddRepeatRow(), 7);
    // Works on the other set, whose current row is A001, and numbers from that attribute's own
    // highest repeat, 0.
    EXPECT_EQ(dm->AddRepeatRowA(), 1);
    // The new row takes position, obligation and name from the attribute it repeats, while its
    // value starts empty.
    QSqlQuery q = exec(QStringLiteral("SELECT SEQUENCE_NO, OBLIGATION_TYPE_NO, ATTR_NAME, CURR_VALUE FROM "
                                      "ATTR_VALUES_TEMP WHERE ATTR_ID = 'M038' AND DUBL_ATTR_SEQ_NO = 6"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_FALSE(q.value(2).toString().isEmpty());
    EXPECT_TRUE(q.value(3).toString().isEmpty());
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM ATTR_VALUES_TEMP WHERE ATTR_ID = 'A001'")).toInt(), 2);
}

TEST_P(WorkTablesTest, SaveReplacesAllValuesAndTheLastRowSetsTheMirror)
{
    // Neither this value nor the next one has a row in the working set, so the save removes both
    // from the stored values.
    addValue(product, QStringLiteral("F225a"), 0, u("Серия вне типа"));
    addValue(product, QStringLiteral("X_OFF"), 0, u("выключенный"));
    load();
    Dataset& work = dm->tbAttrValuesTemp();
    setWorkValue(work, QStringLiteral("F200a"), 0, QStringLiteral("A"));
    ASSERT_TRUE(work.locate(
        { QStringLiteral("ATTR_ID"), QStringLiteral("DUBL_ATTR_SEQ_NO") }, { QStringLiteral("F200a"), 0 }));
    ASSERT_EQ(dm->AddRepeatRow(), 1); // stays empty
    setWorkValue(work, QStringLiteral("F215a"), 0, QStringLiteral("320"));
    setWorkValue(
        work, QStringLiteral("M038"), 0, u("Россия")); // optional: stored even when the card hides it
    setWorkValue(dm->tbAttrValuesTemp2(), QStringLiteral("A001"), 0, u("©"));

    dm->SaveWorkAttributes(product);

    // Empty working rows are not stored: the repeat of F200a, F9123 and A006 leave no trace here.
    EXPECT_EQ(storedValues(product),
        (QStringList {
            u("A001#0=©"), QStringLiteral("F200a#0=A"), QStringLiteral("F215a#0=320"), u("M038#0=Россия") }));
    // The title has the values A at repeat 0 and nothing at repeat 1. The last row decides the
    // column, so it ends up empty although A is stored.
    EXPECT_EQ(column(product, QStringLiteral("F200a")), QString());
    EXPECT_EQ(column(product, QStringLiteral("F215a")), QStringLiteral("320"));
    EXPECT_EQ(column(product, QStringLiteral("A001")), u("©"));
    EXPECT_EQ(dm->tbPublication().value(QStringLiteral("F200a")).toString(), QString());
    // The value sets show the saved product.
    EXPECT_EQ(dm->tbAttrValues().recordCount(), 3);
    EXPECT_EQ(dm->tbAttrValues2().recordCount(), 1);
}

TEST_P(WorkTablesTest, FailedSaveLeavesValuesAndMirrorsAsTheyWere)
{
    addValue(product, QStringLiteral("F200a"), 0, u("Старое заглавие"));
    addValue(product, QStringLiteral("F215a"), 0, QStringLiteral("100"));
    load();
    setWorkValue(dm->tbAttrValuesTemp(), QStringLiteral("F200a"), 0, u("Новое заглавие"));
    setWorkValue(dm->tbAttrValuesTemp(), QStringLiteral("F215a"), 0, QStringLiteral("200"));
    // M038 comes after F200a and F215a in the card, so the failure can strike when their new
    // values have already been written.
    setWorkValue(dm->tbAttrValuesTemp(), QStringLiteral("M038"), 0, QStringLiteral("boom"));
    // A statement in the middle of the save fails.
    refuseBoom();

    const auto error = errorOf([&] { dm->SaveWorkAttributes(product); });
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QStringLiteral("refused by the test"))) << error->toStdString();
    EXPECT_EQ(
        storedValues(product), (QStringList { u("F200a#0=Старое заглавие"), QStringLiteral("F215a#0=100") }));
    EXPECT_EQ(column(product, QStringLiteral("F200a")), u("Старое заглавие"));
    // The listed row must be undone together with the table. A title changed only on screen would
    // pass for saved.
    EXPECT_EQ(dm->tbPublication().value(QStringLiteral("F200a")).toString(), u("Старое заглавие"));
    EXPECT_FALSE(dm->tbPublication().isEditing());

    // The mirror itself failing (a value too wide for its column) is undone the same way.
    allowAllValues();
    setWorkValue(dm->tbAttrValuesTemp(), QStringLiteral("M038"), 0, QString());
    // Written by SQL because the dataset would check the value on post. This way the 40 digits
    // reach the save and fail at the listed column.
    exec(QStringLiteral("UPDATE ATTR_VALUES_TEMP SET CURR_VALUE = ? WHERE ATTR_ID = 'F215a'"),
        { QString(40, u'9') });
    EXPECT_TRUE(errorOf([&] { dm->SaveWorkAttributes(product); }).has_value());
    EXPECT_EQ(
        storedValues(product), (QStringList { u("F200a#0=Старое заглавие"), QStringLiteral("F215a#0=100") }));
    // Empty is the former state here: the value 100 was stored without its column being filled.
    EXPECT_EQ(column(product, QStringLiteral("F215a")), QString());
    EXPECT_EQ(dm->tbPublication().value(QStringLiteral("F200a")).toString(), u("Старое заглавие"));

    // And then it saves.
    exec(QStringLiteral("UPDATE ATTR_VALUES_TEMP SET CURR_VALUE = '300' WHERE ATTR_ID = 'F215a'"));
    // The title typed before the two failures is still in the working row, so a failed save costs
    // the user no input.
    dm->SaveWorkAttributes(product);
    EXPECT_EQ(column(product, QStringLiteral("F200a")), u("Новое заглавие"));
}

TEST_P(WorkTablesTest, WorkingRowCheckDropsRowsWithoutIdAndRefusesBadValues)
{
    platform::WorkstationLocale comma = platform::workstationLocale();
    // The locale is held outside the fixture, so the former one is kept and put back at the end
    // for the tests that follow.
    const platform::WorkstationLocale saved = comma;
    comma.decimalSeparator = QLatin1Char(',');
    platform::setWorkstationLocale(comma);
    exec(QStringLiteral("UPDATE ATTRIBUTES SET SIZE = 5 WHERE ATTR_ID = 'F215a'"));
    load();
    Dataset& work = dm->tbAttrValuesTemp();

    // With a comma as decimal separator the number passes the check, and it is kept as typed, not
    // rewritten with a point.
    setWorkValue(work, QStringLiteral("F9123"), 0, QStringLiteral("12,5"));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT CURR_VALUE FROM ATTR_VALUES_TEMP WHERE ATTR_ID = 'F9123'")).toString(),
        QStringLiteral("12,5"));

    ASSERT_TRUE(work.locate(
        { QStringLiteral("ATTR_ID"), QStringLiteral("DUBL_ATTR_SEQ_NO") }, { QStringLiteral("F215a"), 0 }));
    work.edit();
    // Six characters against the size of 5 set above. The message has to mention the limit.
    work.setValue(QStringLiteral("CURR_VALUE"), QStringLiteral("123456"));
    const auto refused = errorOf([&] { work.post(); });
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains(QStringLiteral("5"))) << refused->toStdString();
    EXPECT_TRUE(work.isEditing());
    // A refused post leaves the row in editing so that the user can correct it; cancel ends that
    // before the next row is appended.
    work.cancel();

    const int before = work.recordCount();
    work.append();
    work.setValue(QStringLiteral("CURR_VALUE"), QStringLiteral("orphan"));
    // A row without an attribute is dropped quietly: post returns false and does not throw, unlike
    // the refusal above, and the row count is back where it was.
    EXPECT_FALSE(work.post());
    EXPECT_EQ(work.recordCount(), before);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM ATTR_VALUES_TEMP WHERE CURR_VALUE = 'orphan'")).toInt(),
        0);

    // Group A is never refused by a type check.
    exec(QStringLiteral("UPDATE ATTRIBUTES SET DATA_TYPE = 'vtInteger' WHERE ATTR_ID = 'A001'"));
    setWorkValue(dm->tbAttrValuesTemp2(), QStringLiteral("A001"), 0, QStringLiteral("не число"));
    platform::setWorkstationLocale(saved);
}

TEST_P(WorkTablesTest, EditInTheValueGridUpdatesTheListedColumnAtOnce)
{
    addValue(product, QStringLiteral("F700a"), 0, u("Иванов"));
    // Storing a value does not fill the listed column, so the column is set by hand and the list
    // refreshed to start with both in step.
    exec(QStringLiteral("UPDATE PPUBLICATION SET F700a = ? WHERE PRODUCT_NO = ?"), { u("Иванов"), product });
    dm->RefreshPriceList();
    Dataset& values = dm->tbAttrValues();
    ASSERT_TRUE(values.locate(QStringLiteral("ATTR_ID"), QStringLiteral("F700a")));
    values.edit();
    values.setValue(QStringLiteral("CURR_VALUE"), u("Петров"));
    // No save follows: posting in the value grid alone has to change the stored column and the
    // listed row.
    values.post();
    EXPECT_EQ(dm->tbPublication().value(QStringLiteral("F700a")).toString(), u("Петров"));
    EXPECT_EQ(column(product, QStringLiteral("F700a")), u("Петров"));
    // The flag must be down again, since while it is up moving the cursor loads no values.
    EXPECT_FALSE(dm->MirrorInProgress);
}

TEST_P(WorkTablesTest, SaveWritesOnlyTheValuesThatChanged)
{
    addValue(product, QStringLiteral("F200a"), 0, u("Заглавие"));
    addValue(product, QStringLiteral("F215a"), 0, QStringLiteral("100"));
    addValue(product, QStringLiteral("M038"), 0, u("Россия"));
    addValue(product, QStringLiteral("M038"), 1, u("Беларусь"));
    addValue(product, QStringLiteral("A001"), 0, u("©"));
    // Another product's values are never touched.
    const qlonglong other = addProduct(3, u("Другая"), kType);
    addValue(other, QStringLiteral("F215a"), 0, QStringLiteral("100"));
    // Triggers record each insert and delete on ATTR_VALUES, which shows what the save really
    // wrote and not just how the table ended up.
    if (onServer()) {
        exec(QStringLiteral("CREATE TABLE test_log (n bigserial, op text, attr text)"));
        // The format prints the repeat number with one decimal, so that 1 reads as 1.0 on the
        // server just as SQLite writes its real number.
        exec(QStringLiteral("CREATE FUNCTION test_log_write() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                            "IF TG_OP = 'INSERT' THEN INSERT INTO test_log (op, attr) VALUES "
                            "('+', NEW.\"ATTR_ID\" || '#' || to_char(NEW.\"SEQUENCE_NO\", 'FM9990.0')); "
                            "ELSE INSERT INTO test_log (op, attr) VALUES "
                            "('-', OLD.\"ATTR_ID\" || '#' || to_char(OLD.\"SEQUENCE_NO\", 'FM9990.0')); END IF; "
                            "RETURN NULL; END $$"));
        exec(QStringLiteral("CREATE TRIGGER test_log AFTER INSERT OR DELETE ON \"ATTR_VALUES\" FOR EACH ROW "
                            "EXECUTE FUNCTION test_log_write()"));
    } else {
        exec(QStringLiteral("CREATE TABLE test_log (op TEXT, attr TEXT)"));
        exec(QStringLiteral("CREATE TRIGGER test_ins AFTER INSERT ON ATTR_VALUES BEGIN "
                            "INSERT INTO test_log VALUES ('+', NEW.ATTR_ID || '#' || NEW.SEQUENCE_NO); END"));
        exec(QStringLiteral("CREATE TRIGGER test_del AFTER DELETE ON ATTR_VALUES BEGIN "
                            "INSERT INTO test_log VALUES ('-', OLD.ATTR_ID || '#' || OLD.SEQUENCE_NO); END"));
    }
    auto log = [&] {
        QStringList out;
        QSqlQuery q = exec(onServer() ? QStringLiteral("SELECT op || attr FROM test_log ORDER BY n")
                                      : QStringLiteral("SELECT op || attr FROM test_log ORDER BY rowid"));
        while (q.next())
            out << q.value(0).toString();
        // Reading also empties the log, so each call returns only what happened since the one
        // before.
        exec(QStringLiteral("DELETE FROM test_log"));
        return out;
    };
    const QStringList before = storedValues(product);

    // Saved as loaded: nothing is written, and the value sets still show it.
    load();
    dm->SaveWorkAttributes(product);
    // A save that deleted and reinserted all rows would end with the same values, and only the log
    // would tell it from this one.
    EXPECT_EQ(log(), QStringList());
    EXPECT_EQ(storedValues(product), before);
    EXPECT_EQ(dm->tbAttrValues().recordCount(), 4);

    // One value changed, one repeat emptied, one repeat added.
    load();
    Dataset& work = dm->tbAttrValuesTemp();
    setWorkValue(work, QStringLiteral("F215a"), 0, QStringLiteral("200"));
    // Emptying a value is how a repeat is removed: it leads to a delete without an insert.
    setWorkValue(work, QStringLiteral("M038"), 1, QString());
    ASSERT_TRUE(work.locate(
        { QStringLiteral("ATTR_ID"), QStringLiteral("DUBL_ATTR_SEQ_NO") }, { QStringLiteral("F200a"), 0 }));
    ASSERT_EQ(dm->AddRepeatRow(), 1);
    setWorkValue(work, QStringLiteral("F200a"), 1, u("Второе"));
    dm->SaveWorkAttributes(product);
    QStringList changes = log();
    // The order of the statements does not matter to the test. Sorting puts the plus entries
    // before the minus ones.
    changes.sort();
    // The changed F215a is deleted and inserted again, the new repeat only inserted and the
    // emptied one only deleted. F200a#0, M038#0 and A001 are unchanged and do not appear.
    EXPECT_EQ(changes,
        (QStringList { QStringLiteral("+F200a#1.0"), QStringLiteral("+F215a#0.0"), QStringLiteral("-F215a#0.0"),
            QStringLiteral("-M038#1.0") }));
    EXPECT_EQ(storedValues(product),
        (QStringList { u("A001#0=©"), u("F200a#0=Заглавие"), u("F200a#1=Второе"), QStringLiteral("F215a#0=200"),
            u("M038#0=Россия") }));
    EXPECT_EQ(column(product, QStringLiteral("F215a")), QStringLiteral("200"));
    EXPECT_EQ(fieldOf(dm->tbAttrValues(), QStringLiteral("CURR_VALUE")).contains(QStringLiteral("200")), true);
    EXPECT_EQ(storedValues(other), (QStringList { QStringLiteral("F215a#0=100") }));
}

TEST_P(WorkTablesTest, SaveReplacesRowsItDidNotWriteItself)
{
    // Rows as other programs may have left them: a fractional repeat number,
    // an empty value, a value of an attribute the type does not bind.
    addValue(product, QStringLiteral("F215a"), 0.5, QStringLiteral("half"));
    addValue(product, QStringLiteral("F200a"), 0, QVariant());
    addValue(product, QStringLiteral("F225a"), 0, u("Серия"));
    load();
    setWorkValue(dm->tbAttrValuesTemp(), QStringLiteral("F200a"), 0, u("Заглавие"));
    dm->SaveWorkAttributes(product);
    // The repeat number 0.5 is rounded to 1 on loading and saved back as 1. The empty F200a row
    // has given way to the new title, and the unbound F225a is gone.
    EXPECT_EQ(storedValues(product), (QStringList { u("F200a#0=Заглавие"), QStringLiteral("F215a#1=half") }));
    // Asks for the fractional number itself: the old row must be deleted, not left beside the
    // rounded one.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ATTR_VALUES WHERE PRODUCT_NO = ? AND SEQUENCE_NO = 0.5"),
                  { product })
                  .toInt(),
        0);
}

TEST_P(WorkTablesTest, WorkingRowsStayOutOfTheCatalogueFile)
{
    addValue(product, QStringLiteral("F200a"), 0, u("Заглавие"));
    load();
    setWorkValue(dm->tbAttrValuesTemp(), QStringLiteral("F200a"), 0, u("Правка"));
    // The schema prefix reaches the catalogue's own table, which must stay empty. The same name
    // without a prefix finds the temporary table that covers it, where the rows are.
    EXPECT_EQ(scalar(onServer() ? QStringLiteral("SELECT COUNT(*) FROM public.ATTR_VALUES_TEMP")
                                : QStringLiteral("SELECT COUNT(*) FROM main.ATTR_VALUES_TEMP"))
                  .toInt(),
        0);
    EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM ATTR_VALUES_TEMP")).toInt(), 0);
    // The scratch copy keeps the file's key: a second row of one repeat is refused.
    QSqlQuery dup(dm->database());
    // Run through a query of its own because failing is the expected result. The load has already
    // made a row for F200a at repeat 0.
    ASSERT_TRUE(dup.prepare(engineSql(QStringLiteral("INSERT INTO ATTR_VALUES_TEMP (ATTR_ID, DUBL_ATTR_SEQ_NO) VALUES ('F200a', 0)"))));
    EXPECT_FALSE(dup.exec());
    // Reopened, the workstation starts with an empty working table and the values as saved.
    dm->SaveWorkAttributes(product);
    openTdm();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ATTR_VALUES_TEMP")).toInt(), 0);
    EXPECT_EQ(storedValues(product), (QStringList { u("F200a#0=Правка") }));
}

namespace
{

// The working rows as one INSERT ... SELECT over the bindings and the stored
// values writes them: the reference the card's load must match row for row.
const char* const kReferenceFill
    = "INSERT INTO ref_work (ATTR_ID, ATTR_NAME, ATTR_DESCR, SEQUENCE_NO, OBLIGATION_TYPE_NO, CURR_VALUE, "
      "DUBL_ATTR_SEQ_NO, DATA_TYPE) "
      "SELECT b.ATTR_ID, a.ATTR_NAME, a.ATTR_DESCR, b.SEQUENCE_NO, b.OBLIGATION_TYPE_NO, v.CURR_VALUE, "
      "COALESCE(CAST(round(v.SEQUENCE_NO) AS INTEGER), 0), a.DATA_TYPE "
      "FROM (SELECT d.ATTR_ID, d.SEQUENCE_NO, d.OBLIGATION_TYPE_NO, COALESCE("
      "(SELECT x.rowid FROM ATTRIBUTES AS x WHERE x.ATTR_ID = d.ATTR_ID AND COALESCE(x.ENABLE, 0) <> 0 "
      "AND x.ATTR_ID %1), "
      "(SELECT x.rowid FROM ATTRIBUTES AS x WHERE x.ATTR_ID = d.ATTR_ID COLLATE NOCASE "
      "AND COALESCE(x.ENABLE, 0) <> 0 AND x.ATTR_ID %1 ORDER BY x.ATTR_ID LIMIT 1)) AS attr "
      "FROM DESCR_ATTR_TYPE AS d WHERE d.TYPE_NO = ? AND upper(d.ATTR_ID) %1) AS b "
      "INNER JOIN ATTRIBUTES AS a ON a.rowid = b.attr "
      "LEFT JOIN ATTR_VALUES AS v ON v.PRODUCT_NO = ? AND v.ATTR_ID = b.ATTR_ID";
// Put after IN or NOT IN to split the reference rows into the same two groups as the two loads.
const char* const kGroupA = "('A001','A002','A003','A004','A005','A006','A007')";

// Every field of every row, with the kind of value it holds.
QStringList cells(const QList<QVariantList>& rows)
{
    QStringList out;
    for (const QVariantList& row : rows) {
        QStringList fields;
        // The type name in front keeps the text 7 apart from the number 7, and NULL apart from an
        // empty string. Printed values alone would hide such differences.
        for (const QVariant& v : row)
            fields << (v.isNull() ? QStringLiteral("NULL")
                                  : QString::fromLatin1(v.metaType().name()) + QLatin1Char(':') + v.toString());
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

// Reads the fields in the order of the set. Since names are not printed, the reference table has
// to have the same columns in the same order.
QList<QVariantList> shown(Dataset& ds)
{
    QList<QVariantList> out;
    for (int r = 0; r < ds.recordCount(); ++r) {
        QVariantList row;
        // The server's rowid is a column of its own; SQLite's is hidden.
        for (int i = 0; i < ds.fieldCount(); ++i)
            if (ds.fieldName(i) != QLatin1String("rowid"))
                row << ds.rowAt(r).value(i);
        out << row;
    }
    return out;
}

// What a set shows, then what it shows once it has read its rows again.
std::pair<QStringList, QStringList> shownAndRead(Dataset& ds)
{
    QStringList before = cells(shown(ds));
    // The current row is compared as well, so rereading a set may not move its cursor.
    before << QString::number(ds.currentRow());
    ds.requery();
    QStringList after = cells(shown(ds));
    after << QString::number(ds.currentRow());
    return { before, after };
}

} // namespace

TEST_P(WorkTablesTest, LoadGivesTheRowsOfOneFillOverBindingsAndValues)
{
    // Bindings that tie on position, name an attribute in another letter
    // case (or one whose exact spelling is disabled), have no position, or
    // name no attribute; values that are empty, NULL, fractional, repeated.
    exec(u("INSERT INTO ATTRIBUTES (ATTR_ID, ATTR_NAME, ATTR_DESCR, DATA_TYPE, ENABLE) VALUES "
           "('Y_CASE', 'Выключенный', NULL, 'vtString', 0), ('y_case', 'Включенный', 'Справка', 'vtInteger', 1)"));
    // The attribute spelled exactly Y_CASE is disabled, so the binding has to fall back on the
    // enabled y_case, with its name and data type.
    dm->SetTypeAttribute(kType, QStringLiteral("Y_CASE"), 3, 2);
    dm->SetTypeAttribute(kType, QStringLiteral("f205A"), 3, 1);
    dm->SetTypeAttribute(kType, QStringLiteral("F225a"), 0, 1);
    dm->SetTypeAttribute(kType, QStringLiteral("NO_SUCH"), 2, 1);
    dm->SetTypeAttribute(kType, QStringLiteral("A003"), 1, 3);
    // Set by SQL so that the position is a real NULL and not the 0 passed above.
    exec(QStringLiteral("UPDATE DESCR_ATTR_TYPE SET SEQUENCE_NO = NULL WHERE TYPE_NO = ? AND ATTR_ID = 'F225a'"),
        { kType });
    // The repeat 2.6 of f205A has to load as 3. An empty string and a NULL are both among the
    // values because the comparison tells them apart.
    addValues({ { "Y_CASE", 0, QStringLiteral("7") }, { "f205A", 0, u("2-е изд.") }, { "f205A", 2.6, u("3-е изд.") },
        { "F200a", 0, QStringLiteral("") }, { "F215a", 0, QVariant() }, { "M038", 0, u("Россия") },
        { "M038", 1, u("Беларусь") }, { "A003", 0, u("Автор") }, { "A006", 4, u("Правообладатель") },
        { "F9123", 0, 12.5 } });

    load();

    // A condition that is never true copies the columns and no rows.
    exec(QStringLiteral("CREATE TEMP TABLE ref_work AS SELECT * FROM ATTR_VALUES_TEMP WHERE 1 = 0"));
    const QString groupA = QString::fromLatin1(kGroupA);
    for (const QString& group : QStringList { QStringLiteral("NOT IN ") + groupA, QStringLiteral("IN ") + groupA })
        exec(QString::fromLatin1(kReferenceFill).arg(group), { kType, product });
    auto reference = [&](const QString& where) {
        QList<QVariantList> out;
        QSqlQuery q = exec(QStringLiteral("SELECT * FROM ref_work %1 ORDER BY SEQUENCE_NO, DUBL_ATTR_SEQ_NO").arg(where));
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                if (q.record().fieldName(i) != QLatin1String("rowid"))
                    // Whole numbers as SQLite gives them (the server's driver says int).
                    row << (q.value(i).typeId() == QMetaType::Int && !q.value(i).isNull()
                                ? QVariant(q.value(i).toLongLong())
                                : q.value(i));
            out << row;
        }
        return out;
    };
    const QStringList expected
        = cells(reference(QStringLiteral("WHERE ATTR_ID NOT IN ") + groupA));
    EXPECT_EQ(cells(shown(dm->tbAttrValuesTemp())), expected);
    EXPECT_EQ(cells(shown(dm->tbAttrValuesTemp2())),
        cells(reference(QStringLiteral("WHERE ATTR_ID IN ") + groupA)));
    // Guards against two lists that agree because both are wrong: M038 and f205A give two rows
    // each, and F200a, F215a, F9123, Y_CASE and F225a one each, which makes 9. NO_SUCH and X_OFF
    // give none.
    EXPECT_EQ(expected.size(), 9) << expected.join(QLatin1Char('\n')).toStdString();

    // The bindings are read again once they change.
    dm->RemoveTypeAttribute(kType, QStringLiteral("M038"));
    load();
    EXPECT_FALSE(rows(dm->tbAttrValuesTemp()).join(QLatin1Char(' ')).contains(QStringLiteral("M038")));
    // And so are the stored values.
    addValue(product, QStringLiteral("F215a"), 1, QStringLiteral("480"));
    load();
    EXPECT_TRUE(rows(dm->tbAttrValuesTemp()).contains(QStringLiteral("F215a#1=480")));
}

TEST_P(WorkTablesTest, SetsShowWhatTheyWouldReadAfterLoadAndSave)
{
    addValues({ { "F200a", 0, u("Заглавие") }, { "F215a", 0, QStringLiteral("") }, { "M038", 0, u("Россия") },
        { "M038", 3, u("СНГ") }, { "F9123", 0, QVariant() }, { "A006", 0, u("Правообладатель") },
        { "F225a", 0, u("Серия вне типа") } });
    exec(QStringLiteral("UPDATE PPUBLICATION SET F200a = ? WHERE PRODUCT_NO = ?"), { u("Заглавие"), product });
    openAllProducts();
    // Compares what five datasets show with what they read from the database. This matters where a
    // load or save fills a set from memory. The check rereads the sets, so the steps after it
    // start from freshly read rows.
    auto expectAsRead = [&](const char* when) {
        for (Dataset* ds : { &dm->tbAttrValuesTemp(), &dm->tbAttrValuesTemp2(), &dm->tbAttrValues(),
                 &dm->tbAttrValues2(), &dm->tbPublication() }) {
            const auto [before, after] = shownAndRead(*ds);
            EXPECT_EQ(before, after) << when;
        }
    };
    load();
    expectAsRead("after the load");
    // Loaded again with nothing changed, and for another product and back.
    const qlonglong other = addProduct(3, u("Другая"), kType);
    addValue(other, QStringLiteral("F215a"), 0, QStringLiteral("64"));
    openAllProducts();
    load();
    dm->LoadWorkAttributes(other, kType);
    dm->LoadWorkAttributesA(other, kType);
    // The other product has no stored title, so an empty F200a shows that the working rows now
    // belong to it.
    EXPECT_EQ(rows(dm->tbAttrValuesTemp()).first(), QStringLiteral("F200a#0="));
    load();
    expectAsRead("after loading again");

    // Edited: a value changed, a repeat emptied, a repeat added, a mirrored
    // value emptied, a group-A value set; then saved.
    Dataset& work = dm->tbAttrValuesTemp();
    setWorkValue(work, QStringLiteral("F215a"), 0, QStringLiteral("320"));
    setWorkValue(work, QStringLiteral("M038"), 3, QString());
    ASSERT_TRUE(work.locate(
        { QStringLiteral("ATTR_ID"), QStringLiteral("DUBL_ATTR_SEQ_NO") }, { QStringLiteral("M038"), 0 }));
    // The emptied repeat 3 still has its row, so the new one gets 4 and not 3.
    ASSERT_EQ(dm->AddRepeatRow(), 4);
    work.requery(); // as the card does
    setWorkValue(work, QStringLiteral("M038"), 4, u("Казахстан"));
    setWorkValue(work, QStringLiteral("F200a"), 0, QString());
    setWorkValue(dm->tbAttrValuesTemp2(), QStringLiteral("A001"), 0, u("©"));
    dm->SaveWorkAttributes(product);
    expectAsRead("after the save");
    // What is left is F215a and the repeats 0 and 4 of M038. The title and repeat 3 were emptied,
    // F9123 had no value and F225a is not bound.
    EXPECT_EQ(fieldOf(dm->tbAttrValues(), QStringLiteral("ATTR_ID")),
        (QStringList { QStringLiteral("F215a"), QStringLiteral("M038"), QStringLiteral("M038") }));
    EXPECT_EQ(dm->tbPublication().value(QStringLiteral("F200a")).toString(), QString());
    EXPECT_EQ(dm->tbPublication().value(QStringLiteral("A001")).toString(), u("©"));
    EXPECT_EQ(dm->tbPublication().value(QStringLiteral("F215a")).toString(), QStringLiteral("320"));

    // A save with nothing changed, then the next load, still agree with the file.
    load();
    dm->SaveWorkAttributes(product);
    expectAsRead("after saving unchanged");
    load();
    expectAsRead("after loading the saved card");

    // A refused save leaves the sets as the file is; the next one goes through.
    refuseBoom();
    // The refused value sits in the title, which is also a listed column, so the stored values and
    // the listed row both have to come through unchanged.
    setWorkValue(dm->tbAttrValuesTemp(), QStringLiteral("F200a"), 0, QStringLiteral("boom"));
    EXPECT_TRUE(errorOf([&] { dm->SaveWorkAttributes(product); }).has_value());
    expectAsRead("after a refused save");
    allowAllValues();
    setWorkValue(dm->tbAttrValuesTemp(), QStringLiteral("F200a"), 0, u("Новое"));
    dm->SaveWorkAttributes(product);
    expectAsRead("after saving once more");

    // Attributes renamed or switched off are seen by the next load and save.
    exec(QStringLiteral("UPDATE ATTRIBUTES SET ATTR_NAME = 'Страниц' WHERE ATTR_ID = 'F215a'"));
    exec(QStringLiteral("UPDATE ATTRIBUTES SET ENABLE = 0 WHERE ATTR_ID = 'M038'"));
    load();
    expectAsRead("after the attributes changed");
    EXPECT_FALSE(rows(dm->tbAttrValuesTemp()).join(QLatin1Char(' ')).contains(QStringLiteral("M038")));
    setWorkValue(dm->tbAttrValuesTemp(), QStringLiteral("F215a"), 0, QStringLiteral("321"));
    // M038 is switched off and has no working row any more, so this save removes its stored
    // values. The check below finds only the title and F215a, the latter under its new name.
    dm->SaveWorkAttributes(product);
    expectAsRead("after saving with the attributes changed");
    EXPECT_EQ(fieldOf(dm->tbAttrValues(), QStringLiteral("ATTR_NAME")),
        (QStringList { scalar(QStringLiteral("SELECT ATTR_NAME FROM ATTRIBUTES WHERE ATTR_ID = 'F200a'")).toString(),
            u("Страниц") }));
}

TEST_P(WorkTablesTest, SaveSeesEveryChangeOfTheWorkingRowsSinceTheLoad)
{
    // The save may take the rows the load wrote instead of reading them; any
    // change of the working table in between must still reach the values.
    const QStringList base
        = { u("A001#0=©"), u("F200a#0=Заглавие"), QStringLiteral("F215a#0=100"), u("M038#0=Россия"), u("M038#1=Беларусь") };
    // The replaced entry has to be spelled exactly as in base, since its index decides where the
    // new one goes.
    auto withValue = [&](const QString& replaced, const QString& by) {
        QStringList out = base;
        out.replace(out.indexOf(replaced), by);
        return out;
    };
    // Taken once and used after every later load: loading refills this dataset and does not
    // replace the object.
    Dataset& work = dm->tbAttrValuesTemp();
    // Changes the table without touching the dataset, so a save that watches only edits made
    // through the dataset would miss it.
    auto sqlEdit = [&](const char* value) {
        exec(QStringLiteral("UPDATE ATTR_VALUES_TEMP SET CURR_VALUE = ? WHERE ATTR_ID = 'F215a'"),
            { QString::fromUtf8(value) });
    };
    struct Case {
        const char* name;
        std::function<void()> edit;
        QStringList stored;
        QString mirror; // the listed column of F215a
        QString mirrorA; // and of A001
    };
    const std::vector<Case> cases = {
        // The listed column, out of step before the load, is brought in step as by any save.
        { "nothing", [] {}, base, QStringLiteral("100"), u("©") },
        { "set", [&] { setWorkValue(work, QStringLiteral("F215a"), 0, QStringLiteral("200")); },
            withValue(QStringLiteral("F215a#0=100"), QStringLiteral("F215a#0=200")), QStringLiteral("200"), u("©") },
        { "group A set", [&] { setWorkValue(dm->tbAttrValuesTemp2(), QStringLiteral("A001"), 0, u("© 2024")); },
            withValue(u("A001#0=©"), u("A001#0=© 2024")), QStringLiteral("100"), u("© 2024") },
        { "statement", [&] { sqlEdit("300"); },
            withValue(QStringLiteral("F215a#0=100"), QStringLiteral("F215a#0=300")), QStringLiteral("300"), u("©") },
        { "emptied", [&] { setWorkValue(work, QStringLiteral("M038"), 1, QString()); },
            QStringList(base.begin(), base.end() - 1), QStringLiteral("100"), u("©") },
        { "repeat",
            [&] {
                ASSERT_TRUE(work.locate({ QStringLiteral("ATTR_ID"), QStringLiteral("DUBL_ATTR_SEQ_NO") },
                    { QStringLiteral("F200a"), 0 }));
                ASSERT_EQ(dm->AddRepeatRow(), 1);
                setWorkValue(work, QStringLiteral("F200a"), 1, u("Второе"));
            },
            QStringList { u("A001#0=©"), u("F200a#0=Заглавие"), u("F200a#1=Второе"), QStringLiteral("F215a#0=100"),
                u("M038#0=Россия"), u("M038#1=Беларусь") },
            QStringLiteral("100"), u("©") },
        // Rolled back, the table is as loaded although statements ran.
        { "rolled back",
            [&] {
                ASSERT_TRUE(dm->database().transaction());
                sqlEdit("400");
                // Undoes the edit to 400, so the expected result is the loaded state. Having seen
                // a statement run does not mean the rows have changed.
                ASSERT_TRUE(dm->database().rollback());
            },
            base, QStringLiteral("100"), u("©") },
        // Saved once as loaded, then edited and saved again.
        { "saved twice",
            [&] {
                // After this save the loaded rows and the stored values agree. The edit that
                // follows must still be noticed by the second save.
                dm->SaveWorkAttributes(product);
                sqlEdit("500");
            },
            withValue(QStringLiteral("F215a#0=100"), QStringLiteral("F215a#0=500")), QStringLiteral("500"), u("©") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM ATTR_VALUES WHERE PRODUCT_NO = ?"), { product });
        addValues({ { "A001", 0, u("©") }, { "F200a", 0, u("Заглавие") }, { "F215a", 0, QStringLiteral("100") },
            { "M038", 0, u("Россия") }, { "M038", 1, u("Беларусь") } });
        // Puts both listed columns out of step with the values. Even when nothing was edited, the
        // save has to bring them to 100 and ©.
        exec(QStringLiteral("UPDATE PPUBLICATION SET F215a = '999', A001 = NULL WHERE PRODUCT_NO = ?"), { product });
        // Rereads the list, so that the listed row starts with the same wrong columns as the
        // table.
        openAllProducts();
        load();
        c.edit();
        dm->SaveWorkAttributes(product);
        EXPECT_EQ(storedValues(product), c.stored);
        EXPECT_EQ(column(product, QStringLiteral("F215a")), c.mirror);
        EXPECT_EQ(column(product, QStringLiteral("A001")), c.mirrorA);
    }

    // Loaded again inside a caller's transaction that is then rolled back:
    // the working table holds the edited rows of the load before.
    load();
    setWorkValue(work, QStringLiteral("F215a"), 0, QStringLiteral("600"));
    ASSERT_TRUE(dm->database().transaction());
    load();
    ASSERT_TRUE(dm->database().rollback());
    // The stored value is 500 from the last case, and the load inside the transaction read that.
    // The rollback brought the edited 600 back into the working table, so a save relying on the
    // rows of the latest load would lose it.
    dm->SaveWorkAttributes(product);
    EXPECT_TRUE(storedValues(product).contains(QStringLiteral("F215a#0=600")));
}

// Values read inside a transaction that is rolled back are not the file's:
// the card's save and the look-ups must not go by them.
TEST_P(WorkTablesTest, RolledBackTransactionLeavesNoStaleValues)
{
    addValues({ { "F215a", 0, QStringLiteral("100") } });
    ASSERT_TRUE(dm->database().transaction());
    addValues({ { "F200a", 0, u("Временное") } });
    // Reads a title that exists only inside this transaction and is gone after the rollback.
    load();
    ASSERT_TRUE(dm->database().rollback());
    load();
    setWorkValue(dm->tbAttrValuesTemp(), QStringLiteral("F200a"), 0, u("Заглавие"));
    // The title has to be written as a new value. A save still taking the temporary row for stored
    // would work out its changes from a row the table does not have.
    dm->SaveWorkAttributes(product);
    EXPECT_EQ(storedValues(product), (QStringList { u("F200a#0=Заглавие"), QStringLiteral("F215a#0=100") }));

    ASSERT_TRUE(dm->database().transaction());
    exec(u("INSERT INTO ATTRIBUTES_REFERENCE (ATTR_ID, ATTR_VALUE, CODE_ATTR_VALUE) VALUES ('M038', 'Страна Z', 'ZZ')"));
    // Found while the transaction is open, which gives the look-up a chance to remember the
    // answer.
    EXPECT_EQ(dm->CodeToValue(QStringLiteral("M038"), QStringLiteral("ZZ")), u("Страна Z"));
    ASSERT_TRUE(dm->database().rollback());
    // The same question after the rollback must give an empty string, so a remembered answer may
    // not outlive the transaction it was read in.
    EXPECT_EQ(dm->CodeToValue(QStringLiteral("M038"), QStringLiteral("ZZ")), QString());
}

// TEST_P only defines the cases; they run once the suite is instantiated with its parameters, here
// for both engines.
TOMAREL_ON_BOTH_ENGINES(WorkTablesTest);
