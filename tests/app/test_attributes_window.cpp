// Attribute administration over a started workstation: the type matrix with
// its binding editor and column widths, and the attribute list.

#include "test_main_window_fixture.h"

#include "app/dialogs/attributes_window.h"
#include "app/cards/item_card.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>

using namespace tomarel;
using fixture::onModalOf;
using fixture::StartedWindow;
using platform::Answer;
using platform::ScriptedDialogs;

namespace {

// The literals hold UTF-8 bytes, decoded here so that Cyrillic names compare equal to the widgets'
// texts.
QString u(const char* s) { return QString::fromUtf8(s); }

// Helpers for tests that find matrix cells by attribute ID and type name rather than by fixed
// positions, and that check the stored bindings in the database as well as the grid.
class Administration : public StartedWindow {
protected:
    store::TDM& dm() { return s->ws.dm(); }
    // Row 0 holds the type names, so the search starts at 1; -1 means the attribute has no row.
    int rowOf(QTableWidget* grid, const QString& attr)
    {
        for (int r = 1; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text() == attr)
                return r;
        return -1;
    }
    // Columns 0 and 1 hold the attribute's ID and name, so types start at 2.
    int columnOf(QTableWidget* grid, const QString& type)
    {
        for (int c = 2; c < grid->columnCount(); ++c)
            if (grid->item(0, c)->text() == type)
                return c;
        return -1;
    }
    // (position, obligation) of the binding, nothing when unbound.
    std::optional<std::pair<int, int>> binding(int type, const QString& attr)
    {
        // Asks the table itself, so a grid that was repainted without saving would not satisfy the
        // tests.
        QSqlQuery q(dm().database());
        q.prepare("SELECT SEQUENCE_NO, OBLIGATION_TYPE_NO FROM DESCR_ATTR_TYPE WHERE TYPE_NO = ? AND ATTR_ID = ?");
        q.addBindValue(type);
        q.addBindValue(attr);
        q.exec();
        if (!q.next())
            return std::nullopt;
        return std::pair{ q.value(0).toInt(), q.value(1).toInt() };
    }
    // Edits a cell through the binding editor: the text typed and the
    // obligation entry chosen (-1: none); what the editor showed first.
    QPair<QString, QString> editCell(app::TfmAttrByDescrTypes& matrix, int row, int column, const QString& position,
                                     int obligationIndex)
    {
        QPair<QString, QString> shown;
        // The handler has to be in place before EditCell, which opens the editor; it fills `shown`
        // by reference while that call runs.
        onModalOf<app::TfmAttrByTypesCard>([&](app::TfmAttrByTypesCard* card) {
            // Read before the next lines overwrite the fields, so this is what the editor was
            // prefilled with.
            shown = { card->edPosition()->text(), card->cbxObligation()->currentText() };
            card->edPosition()->setText(position);
            card->cbxObligation()->setCurrentIndex(obligationIndex);
            card->accept();
        });
        matrix.EditCell(row, column);
        return shown;
    }
};

} // namespace

TEST_F(Administration, MatrixShowsBindingsInTheirColours)
{
    EXPECT_TRUE(w().action("actAttrByDescrTypes")->isEnabled());
    app::TfmAttrByDescrTypes matrix(dm(), s->settings, s->dialogs, &w());
    QTableWidget* grid = matrix.sgAttr();
    const int book = columnOf(grid, u("Книжное издание"));
    // A missing column would be -1, and item() would then give a null pointer to the checks below.
    ASSERT_GE(book, 2);
    EXPECT_EQ(grid->item(0, 0)->text(), QString());
    EXPECT_EQ(rowOf(grid, "A001"), -1); // group A stays out
    const int title = rowOf(grid, "F200a");
    ASSERT_GT(title, 0);
    EXPECT_EQ(grid->item(title, 1)->text(), u("Основное заглавие"));
    QTableWidgetItem* cell = grid->item(title, book);
    EXPECT_EQ(cell->text(), "1");
    // The cell's text is the position, 1 here; the obligation, 3, shows only through the green
    // background and the bold font.
    EXPECT_EQ(matrix.cellObligation(title, book), 3);
    EXPECT_EQ(cell->background().color(), QColor(210, 255, 210));
    EXPECT_TRUE(cell->font().bold());
    // An attribute without a binding still has its row, with an empty cell and no obligation
    // rather than an obligation of 0.
    const int territory = rowOf(grid, "M038");
    EXPECT_EQ(grid->item(territory, book)->text(), QString());
    EXPECT_FALSE(matrix.cellObligation(territory, book).has_value());
    // The widths a window starts with when none has been set.
    EXPECT_EQ(grid->columnWidth(0), 55);
    EXPECT_EQ(grid->columnWidth(1), 180);
}

// Takes one cell through its whole life: unbound, bound, changed, removed and cancelled. Each step
// starts from the state the one before it left, so their order matters.
TEST_F(Administration, BindingEditorCreatesChangesAndRemovesBindings)
{
    app::TfmAttrByDescrTypes matrix(dm(), s->settings, s->dialogs, &w());
    QTableWidget* grid = matrix.sgAttr();
    const int book = columnOf(grid, u("Книжное издание"));
    const int territory = rowOf(grid, "M038");

    // An unbound cell: nothing prefilled; position 12, recommended.
    QPair<QString, QString> shown = editCell(matrix, territory, book, "12", 1);
    EXPECT_EQ(shown, (QPair<QString, QString>{ QString(), QString() }));
    // Type number 1 is the one behind the book column. The entry at index 1 is stored as
    // obligation 2, one more than its index.
    EXPECT_EQ(binding(1, "M038"), (std::pair{ 12, 2 }));
    EXPECT_EQ(grid->item(territory, book)->text(), "12");
    EXPECT_EQ(grid->item(territory, book)->background().color(), QColor(196, 225, 255));
    // The card of a book lists it at that position.
    dm().LoadWorkAttributes(1, 1);
    store::Dataset& work = dm().tbAttrValuesTemp();
    // locate also makes the found row current, and the value below is read from that row.
    ASSERT_TRUE(work.locate("ATTR_ID", "M038"));
    EXPECT_EQ(work.value("SEQUENCE_NO").toInt(), 12);

    // A bound cell shows its binding; OK without an obligation makes it optional.
    shown = editCell(matrix, territory, book, "5", -1);
    EXPECT_EQ(shown, (QPair<QString, QString>{ "12", u("Рекомендуемое") }));
    // With no entry chosen the stored obligation is 1.
    EXPECT_EQ(binding(1, "M038"), (std::pair{ 5, 1 }));

    // No whole number (or 0) removes the binding and clears the cell.
    for (const char* position : { "abc", "0" }) {
        // Binds the cell again on each pass, because the pass before removed the binding and there
        // would be nothing to remove.
        editCell(matrix, territory, book, "7", 2);
        EXPECT_EQ(binding(1, "M038"), (std::pair{ 7, 3 }));
        EXPECT_TRUE(grid->item(territory, book)->font().bold());
        // An obligation is still chosen here, so the position alone causes the removal.
        editCell(matrix, territory, book, QString::fromLatin1(position), 2);
        EXPECT_FALSE(binding(1, "M038").has_value()) << position;
        EXPECT_EQ(grid->item(territory, book)->text(), QString());
        EXPECT_FALSE(matrix.cellObligation(territory, book).has_value());
    }
    // Cancel changes nothing.
    onModalOf<app::TfmAttrByTypesCard>([](app::TfmAttrByTypesCard* card) {
        // The cell is unbound at this point, so saving the typed 3 would show up as a new binding.
        card->edPosition()->setText("3");
        card->reject();
    });
    matrix.EditCell(territory, book);
    EXPECT_FALSE(binding(1, "M038").has_value());
}

TEST_F(Administration, ColumnWidthsAreAskedForAndRemembered)
{
    {
        app::TfmAttrByDescrTypes matrix(dm(), s->settings, s->dialogs, &w());
        // Names the column whose width is asked for, in place of a real right click.
        matrix.setRightClickedColumn(0);
        // The scripted dialogs hand out this text as the user's input, so it has to be set before
        // the question is asked.
        s->dialogs.inputs = { QStringLiteral("70") };
        matrix.AskColumnWidth();
        EXPECT_EQ(s->dialogs.shown.last().caption, app::attrmsg::WidthCaption);
        EXPECT_EQ(matrix.sgAttr()->columnWidth(0), 70);
        // Text that is no number, zero and a negative width each leave the 70 set above.
        for (const char* bad : { "abc", "0", "-5" }) {
            s->dialogs.inputs = { QString::fromLatin1(bad) };
            matrix.AskColumnWidth();
            EXPECT_EQ(matrix.sgAttr()->columnWidth(0), 70) << bad;
        }
    }
    // Read once the first window is gone. The default of 0 differs from 70, so a width that was
    // not saved fails the check.
    EXPECT_EQ(s->settings.ReadParamInt(platform::param::sgAttrWidth0, 0), 70);
    app::TfmAttrByDescrTypes again(dm(), s->settings, s->dialogs, &w());
    EXPECT_EQ(again.sgAttr()->columnWidth(0), 70);
    // Only column 0 was changed, so column 1 keeps its starting width.
    EXPECT_EQ(again.sgAttr()->columnWidth(1), 180);
}

TEST_F(Administration, AttributeListAddsEnabledAttributesAndDeletesOnlyTheAttribute)
{
    {
        app::TfmAttributes list(dm(), s->settings, s->dialogs, &w());
        // Leaves the attribute table on a new row, which the setValue calls fill and post stores.
        list.AddAttribute();
        store::Dataset& a = dm().tbAttributes();
        a.setValue("ATTR_ID", "ZZ1");
        a.setValue("ATTR_NAME", u("Новый"));
        a.post();
        // DeleteAttribute takes no argument and works on the current row, so the row is located
        // first.
        ASSERT_TRUE(a.locate("ATTR_ID", "M038"));
        // Deleting asks first; only Yes deletes.
        s->dialogs.answers = { Answer::No };
        list.DeleteAttribute();
        // Besides proving the row survived the No, this makes it current again for the second
        // attempt.
        EXPECT_TRUE(a.locate("ATTR_ID", "M038"));
        s->dialogs.answers = { Answer::Yes };
        list.DeleteAttribute();
        const auto& asked = s->dialogs.shown.last();
        EXPECT_EQ(asked.caption, platform::kCaptionDelete);
        EXPECT_EQ(asked.text, app::attrmsg::AskDelete);
    }
    // Counts in the database itself, since the dataset could merely have dropped the row from
    // view.
    QSqlQuery q(dm().database());
    q.exec("SELECT COUNT(*) FROM ATTRIBUTES WHERE ATTR_ID = 'M038'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    app::TfmAttributes again(dm(), s->settings, s->dialogs, &w());
    EXPECT_TRUE(dm().tbAttributes().locate("ATTR_ID", "ZZ1"));
}

TEST_F(Administration, BindingEditorKeepsItsPlaceAndSize)
{
    app::TfmAttrByDescrTypes matrix(dm(), s->settings, s->dialogs, &w());
    const int book = columnOf(matrix.sgAttr(), u("Книжное издание"));
    const int title = rowOf(matrix.sgAttr(), "F200a");
    // A place and size picked by the test, to be told apart from what the editor opens with by
    // itself.
    const QRect placed(140, 120, 430, 270);
    onModalOf<app::TfmAttrByTypesCard>([&](app::TfmAttrByTypesCard* card) {
        card->move(placed.topLeft());
        card->resize(placed.size());
        // Closed with Cancel, so the geometry has to be kept even when the binding is not saved.
        card->reject();
    });
    matrix.EditCell(title, book);
    QRect again;
    onModalOf<app::TfmAttrByTypesCard>([&](app::TfmAttrByTypesCard* card) {
        // pos and size are the counterparts of the move and resize above, so both rectangles are
        // measured in the same way.
        again = QRect(card->pos(), card->size());
        card->reject();
    });
    matrix.EditCell(title, book);
    EXPECT_EQ(again, placed);
}

// Scrolled to the last cell, the top left still shows the first data rows'
// IDs and names and the first columns' type names.
TEST_F(Administration, MatrixKeepsIdsNamesAndTypeNamesInPlaceWhileScrolling)
{
    app::TfmAttrByDescrTypes matrix(dm(), s->settings, s->dialogs, &w());
    // Small enough that the grid overflows both ways and has something to scroll.
    matrix.resize(520, 360);
    matrix.show();
    // Scroll ranges and child positions are dependable only once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&matrix));
    QTableWidget* grid = matrix.sgAttr();
    grid->setFocus(Qt::MouseFocusReason);
    grid->setCurrentCell(1, 2);
    // Ctrl+End moves the current cell to the last row and column, which scrolls the grid in both
    // directions.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QTest::qWait(50);
    // Unless both bars have moved, the checks below would prove nothing about cells staying in
    // place.
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0);
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    // The cell shown at a point of the grid, whichever view shows it.
    const auto shownAt = [grid](QPoint at) -> QModelIndex {
        QWidget* under = grid->childAt(at);
        // childAt gives the innermost widget, for a table its viewport, so the view is that
        // widget's parent.
        auto* view = under ? qobject_cast<QTableView*>(under->parentWidget()) : nullptr;
        // indexAt expects viewport coordinates, so the point is converted from the grid's own
        // first.
        return view ? view->indexAt(under->mapFrom(grid, at)) : QModelIndex();
    };
    const QPoint origin = grid->viewport()->geometry().topLeft();
    const int rowHeight = grid->rowHeight(0);
    // Just below the top row and inside the first column: an ID cell, in the row that would be 1
    // without scrolling.
    const QModelIndex id = shownAt(origin + QPoint(5, rowHeight + 3));
    EXPECT_EQ(id.column(), 0);
    EXPECT_GT(id.row(), 1); // scrolled down
    // One row further down and just past the ID column, so inside the names.
    const QModelIndex name = shownAt(origin + QPoint(grid->columnWidth(0) + 5, rowHeight * 2 + 3));
    EXPECT_EQ(name.column(), 1);
    // With widths of 55 and 180 this is 240 pixels in and 3 down: the top row, just right of the
    // names. Without scrolling it would be column 2.
    const QModelIndex type = shownAt(origin + QPoint(grid->columnWidth(0) + grid->columnWidth(1) + 5, 3));
    EXPECT_EQ(type.row(), 0);
    EXPECT_GT(type.column(), 2); // scrolled right
    // Indexes are equal only within the same model, so whichever view covers the corner must show
    // the grid's own model.
    EXPECT_EQ(shownAt(origin + QPoint(3, 3)), grid->model()->index(0, 0));
}
