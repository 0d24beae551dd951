// The product card through the main window's commands: real key and mouse
// events on the card, scripted boxes, the catalogue read back afterwards.

#include "test_main_window_fixture.h"

#include "app/cards/item_card.h"
#include "app/dialogs/log_window.h"
#include "app/cards/select_dialogs.h"
#include "catalogue/item_edit.h"
#include "platform/locale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QToolButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

using namespace tomarel;
using fixture::onModalOf;
using fixture::StartedWindow;
using platform::Answer;
using platform::ScriptedDialogs;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Real key events for any text (QTest's own take ASCII only).
void typeText(QWidget* widget, const QString& text)
{
    // A digit gets its real key code, so '7' becomes Qt::Key_7; other characters go as
    // Key_unknown, and the editor takes them from the event's text. That is how Cyrillic letters,
    // commas and spaces get through.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue()) : Qt::Key_unknown,
                            QString(c), Qt::NoModifier);
}

// Finds the first dataset row of the attribute; for a repeated attribute that is the topmost one.
// Callers use the result as a row of the grid's model too, so dataset rows and grid rows have to
// match one to one. Rows hidden by a filter are not counted, and -1 therefore also tells a test
// that an attribute is not on show.
int rowOf(QTableView* grid, const QString& attrID)
{
    store::Dataset* ds = app::GridDataset(*grid);
    for (int r = 0; r < ds->recordCount(); ++r)
        if (ds->rowAt(r).value(QStringLiteral("ATTR_ID")).toString() == attrID)
            return r;
    return -1;
}

QString cell(QTableView* grid, int row) { return grid->model()->index(row, 1).data().toString(); }

// Types a value into the cell of the attribute and presses Enter.
void typeValue(QTableView* grid, const QString& attrID, const QString& text)
{
    // A failed ASSERT in this helper returns from the helper alone: the failure is recorded, but
    // the calling step goes on with its next line.
    const int row = rowOf(grid, attrID);
    ASSERT_GE(row, 0) << attrID.toStdString();
    // On its page, as a user sees it.
    auto* pages = grid->window()->findChild<QTabWidget*>("pgcItemCard");
    // The page that contains the grid has to be in front: an editor opened on a hidden page is not
    // visible, and the search below would find none.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(grid))
            pages->setCurrentIndex(i);
    const QModelIndex index = grid->model()->index(row, 1);
    grid->setCurrentIndex(index);
    grid->edit(index);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e; // closed editors linger until deleted
    ASSERT_NE(editor, nullptr);
    // Selecting the old text first makes the typed text replace it instead of being added to it.
    editor->selectAll();
    typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Replaces the field's text by key events rather than setText, so that the card sees it as typing:
// QLineEdit emits textEdited for keys, not for setText. The text stays in the field; storing it is
// left to the card's OK.
void typeField(app::TfmItemCard* card, const QString& field, const QString& text)
{
    QLineEdit* edit = card->edit(field);
    edit->selectAll();
    typeText(edit, text);
}

// Base of the card tests. A test picks a product with moveTo, opens the card with runCard, works
// on it inside the callback, and afterwards reads the database with stored (the product's columns)
// or values (its attribute values), and the boxes from s->dialogs. The session s is shared by
// these helpers, so a test that replaces it affects them all.
class ItemCard : public StartedWindow {
protected:
    store::TDM& dm() { return s->ws.dm(); }
    QVariant stored(qlonglong product, const QString& column) { return s->stored(product, column); }
    // Reads the table itself, not the working dataset of the card, so it shows what was really
    // stored. A repeated attribute gives one entry per row, in SEQUENCE_NO order; an attribute
    // without rows gives an empty list.
    QStringList values(qlonglong product, const QString& attrID)
    {
        QStringList out;
        QSqlQuery q(dm().database());
        q.prepare("SELECT CURR_VALUE FROM ATTR_VALUES WHERE PRODUCT_NO = ? AND ATTR_ID = ? ORDER BY SEQUENCE_NO");
        q.addBindValue(product);
        q.addBindValue(attrID);
        q.exec();
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Changes the tables behind the back of the open datasets. A test that alters products calls
    // RefreshPriceList afterwards, one that alters the attributes of a type calls
    // InvalidateReferenceCache, and both do so before moveTo and runCard.
    void sql(const QString& text, const QVariantList& args = {})
    {
        QSqlDatabase db = dm().database();
        fixture::exec(db, text, args);
    }
    // The card of the current product (or a new one after picking the first
    // type); `act` runs on it and closes it, or leaves it to the test.
    void runCard(bool isNew, std::function<void(app::TfmItemCard*)> act)
    {
        if (isNew)
            onModalOf<app::TfmSelectType>([](app::TfmSelectType* picker) {
                // Row 0 decides the type of the new product; a test below compares the stored type
                // with the first row of the types table.
                picker->grid()->setCurrentIndex(picker->model()->index(0, 0));
                picker->accept();
            });
        // The waiter is set up before the command, since trigger() does not return while the card
        // is open. act is copied into it, and the QPointer turns null by itself should the timer
        // be deleted after it has fired.
        const QPointer<QTimer> wait = onModalOf<app::TfmItemCard>([act](app::TfmItemCard* card) {
            act(card);
            if (card->isVisible()) // a failed step must not leave the test waiting
                card->reject();
        });
        w().action(isNew ? QStringLiteral("actItemAdd") : QStringLiteral("actItemEdit"))->trigger();
        // The card is modal: once the command is back it has been shown, or never will be.
        if (wait && wait->isActive()) {
            ADD_FAILURE() << "the card did not open";
            // A waiter left running would seize the card of a later test and run act on it, whose
            // references to local variables are dead by then.
            delete wait.data();
        }
    }
    // The edit command opens the card of the list's current record, so this call chooses the
    // product. It must come after any refresh of the list.
    void moveTo(qlonglong product) { ASSERT_TRUE(s->list().locate(QStringLiteral("PRODUCT_NO"), product)); }
    // Findings of the record check and plain errors are both shown as Error boxes; the caption is
    // what tells them apart.
    QStringList errorsCaptioned(const QString& caption)
    {
        QStringList out;
        for (const auto& b : s->dialogs.shown)
            if (b.kind == ScriptedDialogs::Kind::Error && b.caption == caption)
                out << b.text;
        return out;
    }
};

} // namespace

TEST_F(ItemCard, CommandsAreActive)
{
    for (const char* name : { "actItemAdd", "actItemEdit", "actShowLog" })
        EXPECT_TRUE(w().action(QLatin1String(name))->isEnabled()) << name;
}

TEST_F(ItemCard, OkStoresTheRowAndValuesAndShowsTheFindings)
{
    moveTo(1);
    runCard(false, [](app::TfmItemCard* card) {
        EXPECT_EQ(card->windowTitle(), u("Карточка описания"));
        EXPECT_EQ(card->edit("RecordReference")->text(), QStringLiteral("A-01"));
        EXPECT_EQ(card->combo("DESCRIPTION_TYPE_NO")->currentText(), u("Книжное издание"));
        // No more characters than the column holds.
        EXPECT_EQ(card->edit("BARCODE")->maxLength(), 13);
        EXPECT_EQ(card->edit("RecordReference")->maxLength(), 36);
        typeField(card, "RecordReference", "NEW-1");
        // A grid value is typed between two fields of the card, so the test covers a mix of both
        // kinds of input within one edit.
        typeValue(card->grid(1), "F210c", u("Наука"));
        typeField(card, "COST", "200");
        // The derived prices follow as the user types.
        EXPECT_EQ(card->derived("CostWithTax")->text(), QStringLiteral("220,00"));
        // At product 1's rate of 10 percent, 200 gives 200 * 10 / 100 = 20 of tax and 200 + 20 =
        // 220 with tax.
        EXPECT_EQ(card->derived("TaxAmount")->text(), QStringLiteral("20,00"));
        card->accept();
    });
    EXPECT_EQ(stored(1, "RecordReference").toString(), QStringLiteral("NEW-1"));
    EXPECT_EQ(stored(1, "COST").toDouble(), 200.0);
    EXPECT_EQ(values(1, "F210c"), QStringList{ u("Наука") });
    EXPECT_EQ(stored(1, "F210c").toString(), u("Наука")); // mirrored
    // A value that was not touched has to survive the storing of the changed ones.
    EXPECT_EQ(values(1, "F200a"), QStringList{ u("Евгений Онегин") });
    const QStringList findings = errorsCaptioned(catalogue::editmsg::RulesCaption);
    // The findings of a product come together in one box, so the size is 1 however many fields are
    // missing.
    ASSERT_EQ(findings.size(), 1);
    EXPECT_TRUE(findings[0].contains(u(" Не заполнено поле ISBN; ")));
    // F210c was filled in during this edit, so the finding about the publisher must be gone: the
    // check judges the values as stored by OK, not those the card opened with.
    EXPECT_FALSE(findings[0].contains(u("Издатель")));
}

TEST_F(ItemCard, CancelDiscardsTheEditsButStillReportsTheFindings)
{
    moveTo(2);
    runCard(false, [](app::TfmItemCard* card) {
        typeField(card, "RecordReference", "GONE");
        typeValue(card->grid(1), "F210c", u("Наука"));
        card->reject();
    });
    // The two edits went to different places, a column of the product and an attribute value, so
    // both are read back.
    EXPECT_EQ(stored(2, "RecordReference").toString(), QStringLiteral("A-02"));
    EXPECT_TRUE(values(2, "F210c").isEmpty());
    EXPECT_EQ(errorsCaptioned(catalogue::editmsg::RulesCaption).size(), 1);
    // Cancel must also take the product row out of editing, not just leave the table unchanged.
    EXPECT_FALSE(dm().tbPublication().isEditing());
}

TEST_F(ItemCard, NewCardCancelledLeavesNoRowAndNoMessage)
{
    const int before = dm().tbPublication().recordCount();
    qlonglong created = 0;
    runCard(true, [this, &created](app::TfmItemCard* card) {
        // The new row already has its number while the card is open. It is noted here because
        // after the cancel there is no row left to ask.
        created = dm().tbPublication().value("PRODUCT_NO").toLongLong();
        EXPECT_EQ(card->pgcItemCard()->currentIndex(), 0);
        // Gives the unsaved product a dependent row, so that the cancel has more to remove than
        // the product itself. Only the link is recorded; the picture file is never created.
        dm().AddMediaFile(created, "04", "Pictures/x.jpg");
        card->reject();
    });
    ASSERT_GT(created, 0);
    // An invalid QVariant means that no row with this number was found, which differs from a row
    // whose column is empty.
    EXPECT_FALSE(stored(created, "PRODUCT_NO").isValid());
    QSqlQuery q(dm().database());
    q.exec("SELECT COUNT(*) FROM MEDIA_FILES WHERE PRODUCT_NO = " + QString::number(created));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_TRUE(s->dialogs.shown.isEmpty());
    EXPECT_EQ(dm().tbPublication().recordCount(), before);

    // Confirmed, the new product keeps its defaults and the owner's INN.
    runCard(true, [](app::TfmItemCard* card) {
        typeField(card, "RecordReference", "NEW-2");
        card->accept();
    });
    const qlonglong kept = dm().FindProductByArticle("NEW-2");
    ASSERT_GT(kept, 0);
    EXPECT_EQ(stored(kept, "STATUS_NO").toInt(), 0);
    EXPECT_EQ(stored(kept, "INN").toString(), fixture::kOwnerInn);
    // runCard took the picker's row 0, so this holds as long as the picker and the types table
    // list the types in the same order.
    EXPECT_EQ(stored(kept, "DESCRIPTION_TYPE_NO").toInt(), dm().tbDescrTypes().rowAt(0).value("TYPE_NO").toInt());
}

TEST_F(ItemCard, IsbnOrBarcodeErrorEndsTheEditAfterStoring)
{
    moveTo(1);
    runCard(false, [](app::TfmItemCard* card) {
        typeField(card, "BARCODE", "123");
        card->accept();
    });
    // The bad barcode is stored in spite of the error. The edit ends with that one box: neither
    // the findings of the record check nor a question may follow it.
    EXPECT_EQ(stored(1, "BARCODE").toString(), QStringLiteral("123"));
    ASSERT_EQ(errorsCaptioned(platform::kCaptionError).size(), 1);
    EXPECT_TRUE(errorsCaptioned(catalogue::editmsg::RulesCaption).isEmpty());
    EXPECT_TRUE(s->dialogs.texts(ScriptedDialogs::Kind::Ask).isEmpty());
}

TEST_F(ItemCard, BarcodeProposalFromTheIsbn)
{
    for (const Answer answer : { Answer::Yes, Answer::No }) {
        s->dialogs.clear();
        // The first pass answers Yes and stores a barcode, so the field is emptied before each
        // pass; otherwise the second would have nothing to propose.
        sql("UPDATE PPUBLICATION SET BARCODE = NULL WHERE PRODUCT_NO = 1");
        dm().RefreshPriceList();
        moveTo(1);
        s->dialogs.answers = { answer };
        runCard(false, [](app::TfmItemCard* card) {
            typeValue(card->grid(1), "F010a", "978-5-17-000000-5");
            card->accept();
        });
        // The proposal is the ISBN without its hyphens. Its last digit also fits as an EAN-13
        // check digit: the first twelve digits weighted 1, 3, 1, 3 and so on add up to 75, and 5
        // is missing to 80.
        EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Ask),
                  QStringList{ catalogue::editmsg::AskBarcode.arg("9785170000005") });
        EXPECT_EQ(stored(1, "BARCODE").toString(), answer == Answer::Yes ? QStringLiteral("9785170000005") : QString());
        // Whichever answer is given, the edit goes on to the record check and shows its findings
        // once.
        EXPECT_EQ(errorsCaptioned(catalogue::editmsg::RulesCaption).size(), 1);
    }
}

TEST_F(ItemCard, TooLongValueKeepsTheCardOpenWithTheRowInEditing)
{
    moveTo(1);
    bool stillOpen = false;
    runCard(false, [this, &stillOpen](app::TfmItemCard* card) {
        // This text has 21 characters and is refused, while the correct one typed later has 17 and
        // is taken.
        typeValue(card->grid(1), "F010a", "978-5-17-000000-55555");
        // Clearing after the typing limits the count below to the boxes raised by OK.
        s->dialogs.clear();
        card->accept();
        // Read inside the callback, because runCard closes a card that is still open as soon as
        // the callback returns.
        stillOpen = card->isVisible();
        EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Error).size(), 1);
        // The refused text stays in the working row, still in editing, so the user can correct it
        // instead of typing it all again. The second typeValue does just that, and the same card
        // is then confirmed.
        EXPECT_TRUE(dm().tbAttrValuesTemp().isEditing());
        EXPECT_EQ(dm().tbAttrValuesTemp().value("CURR_VALUE").toString(), "978-5-17-000000-55555");
        typeValue(card->grid(1), "F010a", "978-5-17-000000-5");
        card->accept();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(values(1, "F010a"), QStringList{ "978-5-17-000000-5" });
}

TEST_F(ItemCard, DuplicateWarningsIgnoreLetterCase)
{
    // The product already in the catalogue has other, the card gets typed. One pair is Latin and
    // one Cyrillic, because a comparison that folds ASCII letters alone would match "AB-1" but
    // miss "АБ-1".
    struct Case {
        const char* other;
        const char* typed;
    };
    for (const Case& c : { Case{ "AB-1", "ab-1" }, Case{ "АБ-1", "аб-1" } }) {
        s->dialogs.clear();
        // Product 2 gets the article, the barcode and the ISBN that product 1 is about to receive,
        // so a single OK has three duplicates to report.
        sql("UPDATE PPUBLICATION SET RecordReference = ?, BARCODE = '4600000000008', F010a = ? WHERE PRODUCT_NO = 2",
            { u(c.other), u(c.other) });
        dm().RefreshPriceList();
        moveTo(1);
        // Should the card ask a question on the way, it is declined, so that no extra change is
        // made to the typed values.
        s->dialogs.defaultAnswer = Answer::No;
        runCard(false, [&c](app::TfmItemCard* card) {
            typeField(card, "RecordReference", u(c.typed));
            typeField(card, "BARCODE", "4600000000008");
            typeValue(card->grid(1), "F010a", u(c.typed));
            card->accept();
        });
        // The list comparison also fixes the order: article, barcode, ISBN. The texts quote what
        // the user typed, not the spelling found in the other product.
        EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Warn),
                  (QStringList{ catalogue::editmsg::DuplicateArticle.arg(u(c.typed)),
                                catalogue::editmsg::DuplicateBarcode.arg("4600000000008"),
                                catalogue::editmsg::DuplicateIsbn.arg(u(c.typed)) }))
            << c.typed;
    }
}

TEST_F(ItemCard, KeysOfTheAttributeGrids)
{
    // Type 1 gets two more attributes so that they have rows in the grid, and M038 then gets two
    // values, numbered 0 and 1, to try the repeat row on.
    sql("INSERT INTO DESCR_ATTR_TYPE (TYPE_NO, ATTR_ID, SEQUENCE_NO, OBLIGATION_TYPE_NO) VALUES (1, 'M036', 50, 2), "
        "(1, 'M038', 60, 2)");
    sql("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (1, 'M038', 0, 'RU'), "
        "(1, 'M038', 1, 'KZ')");
    // Without this the card could still build its grid from the attributes of the type as they
    // were read before the insert.
    dm().InvalidateReferenceCache();
    moveTo(1);
    runCard(false, [this](app::TfmItemCard* card) {
        QTableView* grid = card->grid(1);
        grid->setFocus();
        // A dictionary-only value: a digit opens the picker and never reaches the cell.
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, u("ВК")), 1));
        // Set before the key is sent, because keyClick does not return until the modal picker has
        // been closed.
        onModalOf<app::TfmSelectAttrValue>([](app::TfmSelectAttrValue* picker) {
            EXPECT_EQ(picker->windowTitle(), u("Выбор значения из словаря"));
            picker->dataset().locate("ATTR_VALUE", "12+");
            picker->accept();
        });
        QTest::keyClick(grid, Qt::Key_1);
        EXPECT_EQ(cell(grid, rowOf(grid, u("ВК"))), QStringLiteral("12+"));
        QTest::keyClick(grid, Qt::Key_Backspace);
        EXPECT_EQ(cell(grid, rowOf(grid, u("ВК"))), QStringLiteral("12+"));
        // Neither the digit nor Backspace may have opened a text editor; an unchanged cell alone
        // would not show that.
        EXPECT_EQ(grid->viewport()->findChild<QLineEdit*>(), nullptr);

        // A dictionary value: the space bar opens the picker, letters type.
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, "M036"), 1));
        bool picked = false;
        onModalOf<app::TfmSelectAttrValue>([&picked](app::TfmSelectAttrValue* picker) {
            picked = true;
            picker->reject();
        });
        QTest::keyClick(grid, Qt::Key_Space);
        EXPECT_TRUE(picked);
        // The picker was rejected, so the cell stays empty, and the space that opened it has not
        // been typed into it either.
        EXPECT_TRUE(cell(grid, rowOf(grid, "M036")).isEmpty());

        // Insert: a repeat row right below the attribute's rows.
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, "M038"), 1));
        QTest::keyClick(grid, Qt::Key_Insert);
        store::Dataset& work = dm().tbAttrValuesTemp();
        EXPECT_EQ(work.value("ATTR_ID").toString(), "M038");
        // The attribute's rows carry 0 and 1, so the repeat gets the next number, 2. The row above
        // it must be number 1, which proves it was put after the last repeat and not after the
        // selected first one.
        EXPECT_EQ(work.value("DUBL_ATTR_SEQ_NO").toInt(), 2);
        EXPECT_EQ(work.value("CURR_VALUE").toString(), QString());
        const int at = work.currentRow();
        EXPECT_EQ(work.rowAt(at - 1).value("DUBL_ATTR_SEQ_NO").toInt(), 1);
        // The grid's selection has to follow the dataset to the new row, otherwise the next key
        // would act on another value.
        EXPECT_EQ(grid->currentIndex().row(), at);
        // Enter moves to the next row.
        QTest::keyClick(grid, Qt::Key_Return);
        EXPECT_EQ(work.currentRow(), at + 1);
        card->accept();
    });
    EXPECT_EQ(values(1, u("ВК")), QStringList{ "12+" });
    // The repeat row was left blank, so OK does not store it and the two old values remain.
    EXPECT_EQ(values(1, "M038"), (QStringList{ "RU", "KZ" }));
}

TEST_F(ItemCard, ClassifierPickerRefusesANonAssignableGroupAndStripsTheDots)
{
    moveTo(1);
    runCard(false, [this](app::TfmItemCard* card) {
        QTableView* grid = card->grid(1);
        const QModelIndex ktk = grid->model()->index(rowOf(grid, "KTK"), 1);
        grid->setCurrentIndex(ktk);
        // The refused group comes first: the cell is expected to be empty after it, which would
        // not hold once "01.01" had been taken.
        for (const char* group : { "01", "01.01" }) {
            const bool refused = QString::fromLatin1(group) == "01";
            s->dialogs.clear();
            onModalOf<app::TfmSelectKTK>([group, refused](app::TfmSelectKTK* picker) {
                EXPECT_EQ(picker->sortField(), "GROUP_INDEX");
                ASSERT_TRUE(picker->dataset().locate("GROUP_INDEX", group));
                const QModelIndex row = picker->model()->index(picker->dataset().currentRow(), 0);
                // A group that may not be assigned is painted red in the list, so the user can see
                // the refusal coming.
                EXPECT_EQ(row.data(Qt::ForegroundRole).value<QBrush>().color() == Qt::red, refused);
                picker->accept();
            });
            // A single click comes before the double click, as with a real mouse. The double click
            // returns only when the picker has closed, so the waiter above must already be set.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(ktk).center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(ktk).center());
            EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Error),
                      refused ? QStringList{ app::pickmsg::KtkRefused } : QStringList()) << group;
            // The list shows the group as "01.01", but the attribute receives "0101".
            EXPECT_EQ(cell(grid, ktk.row()), refused ? QString() : QStringLiteral("0101")) << group;
        }
        card->accept();
    });
    EXPECT_EQ(values(1, "KTK"), QStringList{ "0101" });
}

TEST_F(ItemCard, ObligationFilterHidesOptionalValuesAndKeepsThem)
{
    // An optional value is put into the table directly, because with the filter on the grid offers
    // no row to type it into.
    sql("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (1, 'F200e', 0, 'Роман')");
    moveTo(1);
    runCard(false, [](app::TfmItemCard* card) {
        EXPECT_FALSE(card->cbAllFields()->isChecked());
        EXPECT_EQ(rowOf(card->grid(1), "F200e"), -1);
        card->cbAllFields()->click();
        EXPECT_GE(rowOf(card->grid(1), "F200e"), 0);
        card->cbAllFields()->click();
        EXPECT_EQ(rowOf(card->grid(1), "F200e"), -1);
        card->accept();
    });
    // At the time of OK the row was hidden by the filter. Storing must work from the full set of
    // values, or a mere change of view would delete the user's data.
    EXPECT_EQ(values(1, "F200e"), QStringList{ u("Роман") });
}

TEST_F(ItemCard, TypeChangeKeepsTheGridsOfTheOpeningType)
{
    moveTo(1);
    runCard(false, [](app::TfmItemCard* card) {
        const int rows = card->grid(1)->model()->rowCount();
        QComboBox* types = card->combo("DESCRIPTION_TYPE_NO");
        const int other = types->findText(u("Нотное издание"));
        ASSERT_GE(other, 0);
        types->setCurrentIndex(other);
        // Setting the index from code does not emit activated, which QComboBox keeps for a choice
        // made by the user, so it is emitted by hand for the card to react.
        Q_EMIT types->activated(other);
        // The grid keeps the rows of the old type while the card is open; only the type number
        // changes.
        EXPECT_EQ(card->grid(1)->model()->rowCount(), rows);
        card->accept();
    });
    EXPECT_EQ(stored(1, "DESCRIPTION_TYPE_NO").toInt(), 8);
    // The change of type must not drop the values entered under the former one.
    EXPECT_EQ(values(1, "F200a"), QStringList{ u("Евгений Онегин") });
}

TEST_F(ItemCard, PriceEntryAndNewArticle)
{
    moveTo(1);
    runCard(false, [this](app::TfmItemCard* card) {
        typeField(card, "TAX", "18");
        // The price entered includes tax. With the rate of 18 just typed, 118 / 1.18 = 100, which
        // goes into COST, and the derived price shows 118 again.
        s->dialogs.inputs = { QStringLiteral("118") };
        QTest::mouseClick(card->btPrice(), Qt::LeftButton);
        EXPECT_EQ(card->edit("COST")->text(), QStringLiteral("100,00"));
        EXPECT_EQ(card->derived("CostWithTax")->text(), QStringLiteral("118,00"));
        // One input is no number and the other is negative. Both give the same message and leave
        // the price from the step before.
        for (const char* bad : { "abc", "-5" }) {
            s->dialogs.clear();
            s->dialogs.inputs = { QString::fromLatin1(bad) };
            card->EnterPrice();
            EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Error), QStringList{ u("Введено неправильное значение") });
            EXPECT_EQ(card->edit("COST")->text(), QStringLiteral("100,00"));
        }

        // A new article only on Yes, from the owner's INN, free of the catalogue's.
        s->dialogs.answers = { Answer::No };
        QTest::mouseClick(card->btNewArticle(), Qt::LeftButton);
        EXPECT_EQ(card->edit("RecordReference")->text(), QStringLiteral("A-01"));
        s->dialogs.answers = { Answer::Yes };
        QTest::mouseClick(card->btNewArticle(), Qt::LeftButton);
        const QString article = card->edit("RecordReference")->text();
        // The article starts with the last four digits of the owner's INN and is ten characters
        // long, so six more follow to make it unique in the catalogue.
        EXPECT_TRUE(article.startsWith(fixture::kOwnerInn.right(4))) << article.toStdString();
        EXPECT_EQ(article.size(), 10);
        EXPECT_FALSE(dm().ArticleExists(article));
        card->accept();
    });
    EXPECT_EQ(stored(1, "COST").toDouble(), 100.0);
    EXPECT_EQ(stored(1, "TAX").toInt(), 18);
}

TEST_F(ItemCard, PicturesSideBySideAndBadOnesMissing)
{
    const QString pictures = s->folder + "/Pictures";
    QDir().mkpath(pictures);
    QImage big(200, 300, QImage::Format_RGB888);
    big.fill(Qt::blue);
    ASSERT_TRUE(big.save(pictures + "/big.jpg", "JPEG"));
    QImage small(100, 150, QImage::Format_RGB888);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(pictures + "/small.jpg", "JPEG"));
    QFile bad(pictures + "/bad.jpg");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("no jpeg");
    bad.close();
    // Four links are recorded, but only big.jpg and small.jpg can be shown: bad.jpg holds plain
    // text and gone.jpg is never created.
    dm().AddMediaFile(1, "04", pictures + "/big.jpg");
    dm().AddMediaFile(1, "04", pictures + "/bad.jpg");
    dm().AddMediaFile(1, "07", pictures + "/small.jpg");
    dm().AddMediaFile(1, "04", pictures + "/gone.jpg");
    moveTo(1);
    runCard(false, [&](app::TfmItemCard* card) {
        EXPECT_EQ(card->lbSizes()->text(), u("Размеры:     200 x 300     100 x 150"));
        const QList<QLabel*> shown = card->pictureBox()->findChildren<QLabel*>("imPicture");
        // An ASSERT rather than an EXPECT, as the next lines index the list. It leaves the
        // callback, and runCard then closes the card.
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[0]->geometry(), QRect(4, 4, 200, 300));
        // The pictures stand 4 pixels from the edge and from each other, so the second starts at 4
        // + 200 + 4 = 208.
        EXPECT_EQ(shown[1]->geometry(), QRect(208, 4, 100, 150));

        // A file that is no JPEG is refused when chosen; a good one is written at once.
        s->dialogs.fileNames = { pictures + "/bad.jpg" };
        card->LoadPicture("04");
        EXPECT_EQ(s->dialogs.texts(ScriptedDialogs::Kind::Error).size(), 1);
        s->dialogs.fileNames = { pictures + "/small.jpg" };
        card->LoadPicture("07");
        // The two pictures shown before plus the one just loaded; the same file may be linked more
        // than once.
        EXPECT_EQ(card->pictureBox()->findChildren<QLabel*>("imPicture").size(), 3);
        card->reject();
    });
    QSqlQuery q(dm().database());
    q.exec("SELECT COUNT(*) FROM MEDIA_FILES WHERE PRODUCT_NO = 1");
    ASSERT_TRUE(q.next());
    // Four links from the start and one added by the card. The refused bad.jpg has left no row.
    EXPECT_EQ(q.value(0).toInt(), 5); // the cancel does not undo it
    runCard(false, [](app::TfmItemCard* card) {
        card->ClearPictures();
        EXPECT_EQ(card->lbSizes()->text(), u("Размеры:"));
        card->reject();
    });
    q.exec("SELECT COUNT(*) FROM MEDIA_FILES WHERE PRODUCT_NO = 1");
    ASSERT_TRUE(q.next());
    // Clearing takes effect at once as well, in spite of the reject, and also removes the links
    // whose files could not be shown.
    EXPECT_EQ(q.value(0).toInt(), 0);
}

TEST_F(ItemCard, RelativePicturePathsFollowTheFolder)
{
    // With this setting the card stores links relative to the workstation folder, so they stay
    // valid when the folder is moved.
    s->settings.WriteParamInt(platform::param::ImagePathType, 1);
    const QString pictures = s->folder + "/Pictures";
    QDir().mkpath(pictures);
    QImage image(20, 30, QImage::Format_RGB888);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(pictures + "/rel.jpg", "JPEG"));
    moveTo(1);
    runCard(false, [&](app::TfmItemCard* card) {
        s->dialogs.fileNames = { pictures + "/rel.jpg" };
        card->LoadPicture("04");
        // The size appears only if the file was read, so the card must be able to find a picture
        // by its relative link.
        EXPECT_EQ(card->lbSizes()->text(), u("Размеры:     20 x 30"));
        card->reject();
    });
    QSqlQuery q(dm().database());
    q.exec("SELECT MEDIA_FILE_LINK FROM MEDIA_FILES WHERE PRODUCT_NO = 1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Pictures/rel.jpg");
}

TEST_F(ItemCard, LayoutAndPageSurviveARestart)
{
    moveTo(1);
    runCard(false, [](app::TfmItemCard* card) {
        card->pgcItemCard()->setCurrentIndex(3);
        card->grid(1)->horizontalHeader()->resizeSection(0, 150);
        card->resize(700, 610);
        card->reject();
    });
    EXPECT_EQ(s->settings.ReadParamInt(platform::param::pgcItemCardIndex, 0), 3);
    // Copied because the session that owns the string is destroyed on the next line. The old
    // session has to end before a new one opens the same folder, which makes this a true restart.
    const QString folder = s->folder;
    s.reset();
    s = std::make_unique<fixture::Session>(folder);
    ASSERT_TRUE(s->start());
    // A new card in a new session: page, column width and window size can come only from what was
    // saved, not from objects still in memory.
    runCard(false, [](app::TfmItemCard* card) {
        EXPECT_EQ(card->pgcItemCard()->currentIndex(), 3);
        EXPECT_EQ(card->grid(1)->horizontalHeader()->sectionSize(0), 150);
        EXPECT_EQ(card->size(), QSize(700, 610));
        card->reject();
    });
}

TEST_F(ItemCard, CheckProtocolListsEachProductWithFindings)
{
    QString text;
    onModalOf<app::TfmLog>([&text](app::TfmLog* log) {
        text = log->text();
        log->reject();
    });
    w().action("actShowLog")->trigger();
    const QStringList lines = text.split("\r\n");
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], u("Артикул: 1: "));
    EXPECT_TRUE(lines[1].startsWith(u(" Не заполнено поле ISBN; "))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], u("Артикул: 2: "));
    // The check runs through the list itself and leaves it behind its last record.
    EXPECT_TRUE(s->list().eof());
}

TEST_F(ItemCard, TypePickerCancelledStoresNothing)
{
    const int before = dm().tbPublication().recordCount();
    bool cardShown = false;
    onModalOf<app::TfmSelectType>([](app::TfmSelectType* picker) {
        EXPECT_EQ(picker->windowTitle(), u("Выбор типа описания"));
        picker->reject();
    });
    // A watcher that ends with the test: a card left to a later test's watchers
    // would take the first of them and leave the other waiting for the next test.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&cardShown] {
        // Polls the active modal window, because a card that wrongly opened would block trigger()
        // and the test could not get past it.
        if (auto* card = qobject_cast<app::TfmItemCard*>(QApplication::activeModalWidget())) {
            cardShown = true;
            card->reject();
        }
    });
    watch.start();
    w().action("actItemAdd")->trigger();
    EXPECT_FALSE(cardShown);
    EXPECT_EQ(dm().tbPublication().recordCount(), before);
    QSqlQuery q(dm().database());
    q.exec("SELECT COUNT(*) FROM PPUBLICATION");
    ASSERT_TRUE(q.next());
    // The count is taken from the table too, since the dataset's own count would not show a row
    // stored without its knowledge.
    EXPECT_EQ(q.value(0).toInt(), fixture::kProductCount);
    EXPECT_TRUE(s->dialogs.shown.isEmpty());
    QTest::qWait(30);
}

TEST_F(ItemCard, PickersSortAndSearch)
{
    moveTo(1);
    runCard(false, [this](app::TfmItemCard* card) {
        // The classifier: a title click sorts by its column, bold, and stays on the group.
        app::TfmSelectKTK ktk(dm(), s->settings, s->dialogs, w().findDialog(), card);
        ktk.show();
        ASSERT_TRUE(ktk.dataset().locate("GROUP_INDEX", "01.01"));
        const int nameColumn = 1;
        // A point 5 pixels into the column title. The section's viewport position takes scrolling
        // into account.
        const QPoint title(ktk.grid()->horizontalHeader()->sectionViewportPosition(nameColumn) + 5, 5);
        QTest::mouseClick(ktk.grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, title);
        EXPECT_EQ(ktk.sortField(), "GROUP_ID");
        EXPECT_TRUE(ktk.model()->headerData(nameColumn, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        EXPECT_FALSE(ktk.model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        // Sorting reorders the rows, so staying on the group means finding it again, not keeping
        // the row number.
        EXPECT_EQ(ktk.dataset().value("GROUP_INDEX").toString(), "01.01");
        QStringList names;
        for (int r = 0; r < ktk.dataset().recordCount(); ++r)
            names << ktk.dataset().rowAt(r).value("GROUP_ID").toString();
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        // Only the first row is compared, with the smallest name in QString order.
        EXPECT_EQ(names.first(), sorted.first());

        // A printable character typed in the grid starts the search with it.
        QString started;
        // The search box is modal and opens from within the key press, so its waiter has to be
        // ready before the key is sent.
        onModalOf<app::TfmFindRecord>([&started](app::TfmFindRecord* find) {
            started = find->edFind()->text();
            find->reject();
        });
        ktk.grid()->setFocus();
        QTest::keyClick(ktk.grid(), Qt::Key_X);
        EXPECT_EQ(started, "x");

        // "Пример описания" opens the type's page.
        card->ShowExample();
        // The page address goes to the session's shell object, where the test reads the last one
        // requested.
        EXPECT_TRUE(s->shell.last.endsWith("Help/helpBook.htm")) << s->shell.last.toStdString();
        card->reject();
    });
}

TEST_F(ItemCard, EnterAfterAnEditMovesToTheVeryNextRow)
{
    moveTo(1);
    runCard(false, [this](app::TfmItemCard* card) {
        QTableView* grid = card->grid(1);
        const int author = rowOf(grid, "F700a");
        ASSERT_GE(author, 0);
        typeValue(grid, "F700a", u("Пушкин А. С."));
        // Lets queued events run before the row is read. If both the editor and the grid reacted
        // to Enter, the cursor would end at author + 2, and without the wait this could go unseen.
        QTest::qWait(50); // the queued moves, if any
        EXPECT_EQ(dm().tbAttrValuesTemp().currentRow(), author + 1);
        EXPECT_EQ(grid->currentIndex().row(), author + 1);
        card->reject();
    });
}

// Esc and Tab are no typing: also on a dictionary-only row they close the
// card and leave the grid.
TEST_F(ItemCard, EscClosesAndTabLeavesAlsoOnADictionaryOnlyRow)
{
    moveTo(1);
    // One row whose value comes only from the dictionary and one that takes free text; the keys
    // must behave alike on both.
    for (const char* attr : { "ВК", "F700a" }) {
        bool left = false;
        runCard(false, [&](app::TfmItemCard* card) {
            QTableView* grid = card->grid(1);
            // The grid must be on the page in front, since a hidden widget cannot hold the focus.
            card->pgcItemCard()->setCurrentIndex(1);
            grid->setFocus(Qt::MouseFocusReason);
            grid->setCurrentIndex(grid->model()->index(rowOf(grid, u(attr)), 1));
            QTest::keyClick(grid, Qt::Key_Tab);
            left = !grid->hasFocus();
            // Tab has just moved the focus away, so it is given back before Esc is tried on the
            // same row.
            grid->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(grid, Qt::Key_Escape);
            QTest::qWait(20);
            // Checked inside the callback: runCard closes a card that is still open, so afterwards
            // it would look closed in any case.
            EXPECT_FALSE(card->isVisible()) << attr;
        });
        EXPECT_TRUE(left) << attr;
    }
}

// The «Товар» page reads a typed number whole in the workstation's mark; a
// text that is no number of its column is named and stored never.
TEST_F(ItemCard, GoodsNumbersReadWholeOrRefusedWithTheFieldNamed)
{
    // Fixes the decimal mark to a comma, on which the cases depend: "99,5" is a number here and
    // "99.50" is not.
    platform::setWorkstationLocale({ QLatin1Char(','), QStringLiteral("dd.MM.yyyy") });
    struct Case {
        const char* field;
        const char* typed;
        const char* error; // null: stored
        double stored;
    };
    // The cases work on the same product one after another, so their order matters: the refused
    // prices expect the original 51.5 and must stand before the case that stores 99.5. "1 000" is
    // refused rather than cut to 1, "2,5" is no whole number, 1e20 is a number but too large for
    // its column, and 1e3 is read as 1000.
    const Case cases[] = {
        { "COST", "99.50", "Поле \"Отпускная цена (без НДС)\": \"99.50\" не является числом", 51.5 },
        { "COST", "1 000", "Поле \"Отпускная цена (без НДС)\": \"1 000\" не является числом", 51.5 },
        { "COST", "abc", "Поле \"Отпускная цена (без НДС)\": \"abc\" не является числом", 51.5 },
        { "QTY", "2,5", "Поле \"Остаток\": \"2,5\" не является целым числом", 3 },
        { "TAX", "1e20", "Поле \"Ставка НДС, %\": число \"1e20\" вне допустимого диапазона", 10 },
        { "PACK_QUANTITY", "1e3", nullptr, 1000 },
        { "COST", "99,5", nullptr, 99.5 },
    };
    for (const Case& c : cases) {
        s->dialogs.clear();
        moveTo(1);
        bool stayed = false;
        runCard(false, [&](app::TfmItemCard* card) {
            card->pgcItemCard()->setCurrentIndex(3);
            typeField(card, c.field, u(c.typed));
            QTest::keyClick(card->edit(c.field), Qt::Key_Return); // the OK button's key
            // Noted here because runCard rejects a card that is left open. That reject also ends
            // the refused edit before the next case begins.
            stayed = card->isVisible();
            if (stayed) {
                // The card's focus, whether or not the offscreen window is active.
                EXPECT_EQ(card->focusWidget(), card->edit(c.field)) << c.typed;
            }
        });
        EXPECT_EQ(stayed, c.error != nullptr) << c.field << " " << c.typed;
        // Findings of the record check may appear for the stored cases; they have another caption
        // and are not counted here.
        EXPECT_EQ(errorsCaptioned(platform::kCaptionError), c.error ? QStringList{ u(c.error) } : QStringList())
            << c.field << " " << c.typed;
        EXPECT_DOUBLE_EQ(stored(1, c.field).toDouble(), c.stored) << c.field << " " << c.typed;
    }
}
