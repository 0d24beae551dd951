/*
 * Exercises DatasetModel, the Qt item model laid over a Dataset, against a real table of 1000
 * rows. The fixture builds the table and a closed Dataset, and each test opens it, wraps it in a
 * model and drives one side while checking the other. Moves, inserts and deletes on the dataset
 * must surface as model signals, while edits and row changes made through the model must reach the
 * dataset and then the table. Expected values come from the seeding formula, in which zero-based
 * row r holds ID r + 1.
 */
#include "common/test_support.h"
#include "platform/error.h"
#include "platform/locale.h"
#include "store/dataset/dataset_model.h"
#include "store/test_tdm_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSize>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

using namespace tomarel::store;

namespace {

// Leaves the dataset closed after SetUp, so a test can still add fields or build a model before
// calling open().
class DatasetModelTest : public tomarel::test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // here before the engine is used. TearDown still runs after a skip, and its resets work on
        // members that were never filled.
        if (IsSkipped())
            return;
        tomarel::test::EngineDatabase::registerNames(
            {QStringLiteral("ITEMS"), QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("QTY")});
        m_base.emplace(engine(), m_dir.path());
        m_db = m_base->db();
        // Both statements describe the same table, so a column added to one has to be added to the
        // other.
        m_base->create(QStringLiteral("CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY, NAME TEXT, QTY INTEGER)"),
            QStringLiteral("CREATE TABLE \"ITEMS\" (\"ID\" integer PRIMARY KEY, \"NAME\" text, \"QTY\" integer)"));
        // Every tenth NAME is NULL and QTY cycles through 1, 2, 0. ID 10 thus has no name, and ID
        // 998 has QTY 2. The row numbers and values in the tests depend on this formula.
        m_base->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
             "INSERT INTO ITEMS SELECT i, CASE WHEN i % 10 = 0 THEN NULL ELSE 'n' || i END, i % 3 FROM n"));
        m_ds = std::make_unique<Dataset>(m_db);
        m_ds->setQuery(QStringLiteral("SELECT * FROM ITEMS ORDER BY ID"));
        m_ds->setKeyFields({QStringLiteral("ID")});
        m_ds->setUpdateTable(QStringLiteral("ITEMS"));
        m_ds->addCalculatedField(QStringLiteral("TWICE"), QMetaType::fromType<int>(), [](const RowRef& r) {
            return QVariant(r.value(QStringLiteral("QTY")).toInt() * 2);
        });
    }
    void TearDown() override
    {
        // Released in reverse order of creation: the dataset was built on m_db, and m_db was
        // obtained from m_base.
        m_ds.reset();
        m_db = QSqlDatabase();
        m_base.reset();
    }
    QVariant scalar(const QString& sql) { return m_base->scalar(sql); }

    tomarel::test::TempDir m_dir;
    std::optional<tomarel::test::EngineDatabase> m_base;
    QSqlDatabase m_db;
    std::unique_ptr<Dataset> m_ds;
};

TEST_P(DatasetModelTest, ShowsColumnsRowsAndDataOfTheDataset)
{
    // The model gets a raw pointer to the fixture's dataset. Being local to the test body, it is
    // destroyed before TearDown resets m_ds.
    DatasetModel model(m_ds.get());
    // Watches the model's signals and indexes for the rest of the test, and aborts the run on a
    // breach of the item model contract.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0) << "closed";
    m_ds->open();
    model.setColumns({{QStringLiteral("ID"), QString::fromUtf8("Код"), 50, true, true},
                      {QStringLiteral("NAME"), {}, -1, true, false},
                      {QStringLiteral("QTY"), QString::fromUtf8("Остатки"), 48, false, false},
                      {QStringLiteral("TWICE"), QStringLiteral("x2"), -1, true, false}});
    ASSERT_EQ(model.rowCount(), 1000);
    // The hidden QTY column still counts; visibility is only a property of the column.
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Код"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME")) << "no title: the field name";
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::SizeHintRole).toSize().width(), 48);
    EXPECT_FALSE(model.column(2).visible);

    // Far rows are read on demand without moving the dataset.
    EXPECT_EQ(model.data(model.index(998, 1)).toString(), QStringLiteral("n999"));
    // Row 998 is ID 999, whose QTY is 999 % 3 = 0. Row 997 is ID 998 with QTY 2, so TWICE gives 4.
    EXPECT_EQ(model.data(model.index(998, 3)).toInt(), 0);
    EXPECT_EQ(model.data(model.index(997, 3)).toInt(), 4);
    EXPECT_FALSE(model.data(model.index(9, 1)).isValid()) << "NULL shows as nothing";
    EXPECT_EQ(m_ds->currentRow(), 0);

    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable) << "read-only column";
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // TWICE was not declared read-only above, so it is refused because it is calculated.
    EXPECT_FALSE(model.flags(model.index(0, 3)) & Qt::ItemIsEditable) << "calculated field";

    model.moveColumn(3, 0);
    EXPECT_EQ(model.column(0).field, QStringLiteral("TWICE"));
    // The order is now TWICE, ID, NAME, QTY, which puts ID at 1. The lower-case name shows that
    // the lookup ignores case.
    EXPECT_EQ(model.columnOfField(QStringLiteral("id")), 1);
}

TEST_P(DatasetModelTest, FractionsShowWithTheWorkstationMark)
{
    // The locale is process-wide, so it is saved here and put back at the end to keep later tests
    // unaffected.
    const tomarel::platform::WorkstationLocale saved = tomarel::platform::workstationLocale();
    // Row 0 (ID 1) yields 0.5 and row 1 (ID 2) yields 1.0, covering a fraction and a whole number.
    m_ds->addCalculatedField(QStringLiteral("HALF"), QMetaType::fromType<double>(), [](const RowRef& r) {
        return QVariant(r.value(QStringLiteral("ID")).toInt() / 2.0);
    });
    m_ds->open();
    DatasetModel model(m_ds.get());
    model.setColumns({{QStringLiteral("HALF"), {}, -1, true, false}});
    for (const char mark : {',', '.'}) {
        tomarel::platform::setWorkstationLocale({QLatin1Char(mark), QStringLiteral("dd.MM.yyyy")});
        EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("0") + QLatin1Char(mark) + QStringLiteral("5"));
        EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("1")) << "whole: no mark";
        EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole).toDouble(), 0.5) << "edits keep the number";
    }
    tomarel::platform::setWorkstationLocale(saved);
}

TEST_P(DatasetModelTest, CurrentRowFollowsBothWaysAndEditsPostOnLeavingTheRow)
{
    m_ds->open();
    DatasetModel model(m_ds.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy current(&model, &DatasetModel::currentRowChanged);

    m_ds->moveTo(5);
    ASSERT_EQ(current.count(), 1);
    // takeFirst also empties the spy.
    EXPECT_EQ(current.takeFirst().at(0).toInt(), 5);
    model.setCurrentRow(7);
    EXPECT_EQ(m_ds->currentRow(), 7);
    EXPECT_EQ(model.currentRow(), 7);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Without setColumns the columns follow the dataset's fields, so 1 is NAME and 3 is TWICE.
    // Writing to row 3 first moves the dataset there from row 7, then opens the edit without
    // posting it.
    ASSERT_TRUE(model.setData(model.index(3, 1), QStringLiteral("edited")));
    EXPECT_EQ(m_ds->currentRow(), 3);
    EXPECT_EQ(m_ds->state(), DatasetState::Edit);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(3, 1)).toString(), QStringLiteral("edited")) << "the edit buffer is shown";
    EXPECT_FALSE(model.setData(model.index(3, 3), 1)) << "calculated field";

    // Leaving row 3 posts the pending edit; the query then looks for it in the table under ID 4.
    model.setCurrentRow(4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM ITEMS WHERE ID = 4")).toString(), QStringLiteral("edited"));

    // A refused post keeps the dataset on its row and tells the view to come back.
    m_ds->setBeforePost([](Dataset&) { throw tomarel::platform::TomarelError(QString::fromUtf8("Нельзя")); });
    QSignalSpy errors(&model, &DatasetModel::errorOccurred);
    ASSERT_TRUE(model.setData(model.index(4, 1), QStringLiteral("refused")));
    // Drops anything recorded so far, so that the count below covers only the refused move to row
    // 8.
    current.clear();
    model.setCurrentRow(8);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().at(0).toString(), QString::fromUtf8("Нельзя"));
    EXPECT_EQ(m_ds->currentRow(), 4);
    // The signal carries 4, the row that was kept, not the requested 8, so a view that already
    // moved its selection can return.
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.first().at(0).toInt(), 4);
}

TEST_P(DatasetModelTest, RowsInsertedRemovedAndOneResetAfterDisabledControls)
{
    m_ds->open();
    DatasetModel model(m_ds.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    m_ds->moveTo(2);
    // The new row counts before it is posted, giving 1001. Cancelling takes it out again as an
    // ordinary row removal, and the delete that follows brings the total to 999.
    m_ds->insert();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.rowCount(), 1001);
    m_ds->cancel();
    EXPECT_EQ(removed.count(), 1);
    m_ds->deleteRecord();
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(model.rowCount(), 999);

    m_ds->disableControls();
    for (int i = 0; i < 10; ++i)
        m_ds->deleteRecord();
    // The dataset is already down to 989 rows, but the model keeps reporting 999 because it has
    // not announced a change. Views may therefore still ask for row 998, which must yield an
    // invalid value.
    EXPECT_EQ(model.rowCount(), 999) << "held while disabled";
    EXPECT_FALSE(model.data(model.index(998, 1)).isValid()) << "a row past the dataset's end reads as nothing";
    m_ds->enableControls();
    // The ten deletions arrive as a single reset, so the removal count stays at 2.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(model.rowCount(), 989);
}

TEST_P(DatasetModelTest, RoleHookColoursRowsByTheirValues)
{
    m_ds->open();
    DatasetModel model(m_ds.get());
    // The hook is asked per cell and role but sees the whole row, so QTY can colour the NAME cell
    // as well. An invalid QVariant means no override, and the model's own value is used.
    model.setRoleHook([](const RowRef& row, const QString& field, int role) -> QVariant {
        if (role == Qt::BackgroundRole)
            return row.value(QStringLiteral("QTY")).toInt() == 0 ? QStringLiteral("grey") : QStringLiteral("white");
        if (role == Qt::DisplayRole && field == QLatin1String("QTY"))
            return QStringLiteral("[%1]").arg(row.value(field).toInt());
        return {};
    });
    const int qty = model.columnOfField(QStringLiteral("QTY"));
    const int name = model.columnOfField(QStringLiteral("NAME"));
    EXPECT_EQ(model.data(model.index(2, name), Qt::BackgroundRole).toString(), QStringLiteral("grey")); // ID 3
    EXPECT_EQ(model.data(model.index(0, name), Qt::BackgroundRole).toString(), QStringLiteral("white"));
    EXPECT_EQ(model.data(model.index(0, qty)).toString(), QStringLiteral("[1]"));
    // The hook returns nothing for the display role of NAME, so the stored text comes through.
    EXPECT_EQ(model.data(model.index(0, name)).toString(), QStringLiteral("n1"));
}

} // namespace

// TEST_P only defines the test bodies; they run once the suite is instantiated with parameters.
TOMAREL_ON_BOTH_ENGINES(DatasetModelTest);
