// Dataset (store/dataset.h) over a real database of either engine with one
// small table of five items: navigation, edit, insert, post, cancel and
// delete with their hooks, locate, filters, bookmarks, derived fields and
// held notifications; then keys and loading modes: rowid and composite keys,
// a large set read lazily by pages, posted rows kept past the cache, keyless
// sets read whole, and rows handed in by the caller.

#include "common/test_support.h"
#include "platform/error.h"
#include "store/dataset/dataset.h"
#include "store/test_tdm_fixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <optional>

using tomarel::platform::TomarelError;
using namespace tomarel::store;

namespace {

// Each test gets a fresh database on the engine it runs for, with the five rows of ITEMS. Outside
// changes go through exec and checks through scalar, past the Dataset, so a test can compare what
// the Dataset holds in memory with what is stored.
class DatasetTest : public tomarel::test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip in the base class returns only from the base SetUp, so it has to be asked for
        // here before the database is used.
        if (IsSkipped())
            return;
        // Holds the names of the tables and quoted columns created here, including LINES and
        // PAIRS, which single tests create later. They are registered before the first statement
        // runs, so a new test table needs its names added.
        tomarel::test::EngineDatabase::registerNames({QStringLiteral("ITEMS"), QStringLiteral("ID"),
            QStringLiteral("NAME"), QStringLiteral("QTY"), QStringLiteral("PRICE"), QStringLiteral("LINES"),
            QStringLiteral("ORDER_NO"), QStringLiteral("PAIRS"), QStringLiteral("A"), QStringLiteral("B"),
            QStringLiteral("V")});
        m_base.emplace(engine(), m_dir.path());
        m_db = m_base->db();
        m_base->create(QStringLiteral("CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, QTY INTEGER, PRICE REAL)"),
            QStringLiteral("CREATE TABLE \"ITEMS\" (\"ID\" serial PRIMARY KEY, \"NAME\" text, \"QTY\" integer, "
                           "\"PRICE\" double precision)"));
        // Mixed letter case on purpose: locate options are about it.
        const char* names[] = {"Альфа", "бета", "Гамма", "дельта", "Эпсилон"};
        // QTY counts up with the automatic ID, so in ID order row n has ID n + 1 and QTY n + 1:
        // row 2 is "Гамма" with ID 3 and QTY 3. Many expected numbers below rest on this, and on
        // the equal PRICE of 10.5.
        int qty = 1;
        for (const char* n : names)
            exec("INSERT INTO ITEMS (NAME, QTY, PRICE) VALUES (?, ?, ?)", {QString::fromUtf8(n), qty++, 10.5});
    }
    void TearDown() override
    {
        // The copy of the connection handle is dropped before the database object goes, since Qt
        // wants no handle in use when a connection is removed. After a skipped SetUp both lines
        // have nothing to do.
        m_db = QSqlDatabase();
        m_base.reset();
    }

    void exec(const char* sql, const QVariantList& values = {}) { m_base->exec(QString::fromUtf8(sql), values); }
    QVariant scalar(const QString& sql) { return m_base->scalar(sql); }

    // ITEMS in ID order, posted back by ID.
    std::unique_ptr<Dataset> items(const QString& sql = QStringLiteral("SELECT * FROM ITEMS ORDER BY ID"))
    {
        // The set is returned unopened, so a test can still change the key, add fields or set
        // hooks before open(). The query has to return the key field, because posts and deletes
        // find their row by it.
        auto ds = std::make_unique<Dataset>(m_db);
        ds->setQuery(sql);
        ds->setKeyFields({QStringLiteral("ID")});
        ds->setUpdateTable(QStringLiteral("ITEMS"));
        return ds;
    }

    static QStringList walk(Dataset& ds, const char* field = "NAME")
    {
        // Moves the set itself: afterwards the last row is current and eof is true. A test that
        // needs its old position has to go back to it.
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.value(QString::fromUtf8(field)).toString();
        return out;
    }

    // Declared first so that it is destroyed last: the folder must outlive the database that may
    // lie in it.
    tomarel::test::TempDir m_dir;
    std::optional<tomarel::test::EngineDatabase> m_base;
    QSqlDatabase m_db;
};

QString u(const char* s) { return QString::fromUtf8(s); }

TEST_P(DatasetTest, NavigatesInQueryOrderWithBofEof)
{
    // QTY of at least 2 in falling order gives 5, 4, 3, 2 as rows 0 to 3.
    auto ds = items(QStringLiteral("SELECT * FROM ITEMS WHERE QTY >= :minQty ORDER BY QTY DESC"));
    ds->setParam(QStringLiteral("minQty"), 2);
    ds->open();
    ASSERT_EQ(ds->recordCount(), 4);
    EXPECT_TRUE(ds->bof());
    EXPECT_FALSE(ds->eof());
    EXPECT_EQ(walk(*ds), (QStringList{u("Эпсилон"), u("дельта"), u("Гамма"), u("бета")}));
    EXPECT_TRUE(ds->eof());
    // eof is a flag beside the position: next() on the last row sets it, while row 3 stays current
    // and readable.
    EXPECT_EQ(ds->currentRow(), 3);

    // last() sets eof at once, without a further next(). prior() then clears it and moves to row
    // 2, whose QTY is 3.
    ds->last();
    EXPECT_TRUE(ds->eof());
    ds->prior();
    EXPECT_FALSE(ds->eof());
    EXPECT_EQ(ds->value(QStringLiteral("qty")).toInt(), 3) << "field names are case-insensitive";
    ds->first();
    ds->prior();
    EXPECT_TRUE(ds->bof());
    EXPECT_EQ(ds->currentRow(), 0);
    // The valid rows are 0 to 3, and a target outside them gives false instead of an exception.
    EXPECT_FALSE(ds->moveTo(4));
    EXPECT_TRUE(ds->moveTo(2));
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("Гамма"));
    EXPECT_THROW(ds->value(QStringLiteral("NOPE")), TomarelError);

    ds->close();
    EXPECT_FALSE(ds->isOpen());
    // A closed set throws on reading and on moving, unlike an open set without rows, which gives
    // null.
    EXPECT_THROW(ds->value(QStringLiteral("NAME")), TomarelError);
    EXPECT_THROW(ds->first(), TomarelError);
}

TEST_P(DatasetTest, PositionalParametersAndEmptyResult)
{
    auto ds = items(QStringLiteral("SELECT * FROM ITEMS WHERE QTY BETWEEN ? AND ? ORDER BY ID"));
    // The values fill the question marks from left to right, so this is QTY between 2 and 3.
    ds->setParams({2, 3});
    ds->open();
    EXPECT_EQ(walk(*ds), (QStringList{u("бета"), u("Гамма")}));

    // A colon inside a literal is no placeholder; a parameter the text does not use is ignored.
    auto named = items(QStringLiteral("SELECT * FROM ITEMS WHERE NAME <> '10:00:00' AND QTY > :minQty ORDER BY ID"));
    named->setParam(QStringLiteral("minQty"), 3);
    named->setParam(QStringLiteral("unused"), 1);
    named->open();
    EXPECT_EQ(walk(*named), (QStringList{u("дельта"), u("Эпсилон")}));

    ds->close();
    // New values take effect at the next open, and the query text need not be set again.
    ds->setParams({100, 200});
    ds->open();
    EXPECT_TRUE(ds->isEmpty());
    EXPECT_TRUE(ds->bof() && ds->eof());
    // An empty set has no current row: the position is -1, bof and eof are both true, and reading
    // a known field gives null without throwing.
    EXPECT_EQ(ds->currentRow(), -1);
    EXPECT_TRUE(ds->value(QStringLiteral("NAME")).isNull());
    EXPECT_TRUE(ds->hasField(QStringLiteral("PRICE"))) << "fields are known on an empty result";
}

TEST_P(DatasetTest, BadQueryReportsAndStaysClosed)
{
    auto ds = items(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    EXPECT_THROW(ds->open(), TomarelError);
    EXPECT_FALSE(ds->isOpen());
    auto badKey = items();
    // The query itself is good, but its result has no such key field. open() has to notice this
    // before the set counts as open, since posts could not find their row later.
    badKey->setKeyFields({QStringLiteral("NO_SUCH_KEY")});
    EXPECT_THROW(badKey->open(), TomarelError);
    EXPECT_FALSE(badKey->isOpen());
}

TEST_P(DatasetTest, EditPostWritesOnlyChangedFieldsAndCancelRestores)
{
    auto ds = items();
    ds->open();
    // Row 1 is the item with ID 2, QTY 2 and PRICE 10.5.
    ds->moveTo(1);
    EXPECT_THROW(ds->setValue(QStringLiteral("QTY"), 5), TomarelError) << "not in edit state";

    ds->edit();
    ds->setValue(QStringLiteral("QTY"), 77);
    EXPECT_EQ(ds->value(QStringLiteral("QTY")).toInt(), 77);
    ds->cancel();
    // Cancel is a change in memory only: the old 2 is back in the set, and the database never saw
    // the 77.
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(ds->value(QStringLiteral("QTY")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT QTY FROM ITEMS WHERE ID = 2")).toInt(), 2);

    ds->edit();
    // The row in memory still holds PRICE 10.5 while the other write sets 99. A post that wrote
    // the whole row would put 10.5 back.
    ds->setValue(QStringLiteral("QTY"), 42);
    // Somebody else changes another column meanwhile; our post must not undo it.
    exec("UPDATE ITEMS SET PRICE = 99 WHERE ID = 2");
    EXPECT_TRUE(ds->post());
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(scalar(QStringLiteral("SELECT QTY FROM ITEMS WHERE ID = 2")).toInt(), 42);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PRICE FROM ITEMS WHERE ID = 2")).toDouble(), 99.0);
    EXPECT_EQ(ds->value(QStringLiteral("PRICE")).toDouble(), 99.0) << "the posted row is read back";

    // A value that needs quoting goes in bound, as it is.
    ds->edit();
    // Were this value pasted into the statement, the apostrophe would end the literal early.
    ds->setValue(QStringLiteral("NAME"), u("O'Brien \"x\"; DROP TABLE ITEMS"));
    ds->post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM ITEMS WHERE ID = 2")).toString(),
              u("O'Brien \"x\"; DROP TABLE ITEMS"));
}

TEST_P(DatasetTest, MovingAwayPostsAChangedRowAndRefusedPostKeepsEditing)
{
    auto ds = items();
    ds->open();
    ds->edit();
    ds->setValue(QStringLiteral("QTY"), 10);
    // next() posts first and moves only after that, so a row that cannot be posted holds the set
    // where it is.
    ds->next();
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(scalar(QStringLiteral("SELECT QTY FROM ITEMS WHERE ID = 1")).toInt(), 10);

    // An exception from this hook stops the post before anything is written. It reaches the caller
    // of next(), and the set stays on row 1 in edit state with the typed value, so the user can
    // correct it.
    ds->setBeforePost([](Dataset& d) {
        if (d.value(QStringLiteral("QTY")).toInt() < 0)
            throw TomarelError(QStringLiteral("negative"));
    });
    ds->edit();
    ds->setValue(QStringLiteral("QTY"), -1);
    EXPECT_THROW(ds->next(), TomarelError);
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    EXPECT_EQ(ds->currentRow(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT QTY FROM ITEMS WHERE ID = 2")).toInt(), 2);

    // A before-post hook that cancels drops the row silently.
    ds->setBeforePost([](Dataset& d) { d.cancel(); });
    // post() has three outcomes: true when the row was written, an exception when it was refused,
    // and false here, where the hook dropped the edit that was still pending from the refused
    // next().
    EXPECT_FALSE(ds->post());
    EXPECT_EQ(ds->value(QStringLiteral("QTY")).toInt(), 2);
}

TEST_P(DatasetTest, InsertAppendAndCancelOfInsert)
{
    auto ds = items();
    // Runs inside insert() and append(), before the caller sets anything; its values count as
    // defaults and not as typing.
    ds->setNewRecord([](Dataset& d) { d.setValue(QStringLiteral("QTY"), 0); });
    ds->open();
    ds->moveTo(2);
    // The new row takes index 2 and pushes "Гамма" to 3. It counts in recordCount at once,
    // although nothing is stored yet.
    ds->insert();
    EXPECT_EQ(ds->state(), DatasetState::Insert);
    EXPECT_EQ(ds->recordCount(), 6);
    EXPECT_EQ(ds->currentRow(), 2);
    EXPECT_EQ(ds->value(QStringLiteral("QTY")).toInt(), 0);
    ds->setValue(QStringLiteral("NAME"), u("Новый"));
    ASSERT_TRUE(ds->post());
    const qlonglong id = ds->value(QStringLiteral("ID")).toLongLong();
    EXPECT_EQ(id, 6) << "the auto-number comes back as the key";
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME || '/' || QTY FROM ITEMS WHERE ID = 6")).toString(), u("Новый/0"));
    EXPECT_EQ(walk(*ds), (QStringList{u("Альфа"), u("бета"), u("Новый"), u("Гамма"), u("дельта"), u("Эпсилон")}));

    // Cancelling an insert returns to the row that was current.
    ds->moveTo(4);
    // The new row takes the place of "дельта" at index 4, so after the cancel the same index shows
    // "дельта" again.
    ds->insert();
    ds->setValue(QStringLiteral("NAME"), u("Отменённый"));
    ds->cancel();
    EXPECT_EQ(ds->recordCount(), 6);
    EXPECT_EQ(ds->currentRow(), 4);
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("дельта"));

    // An appended row nobody typed into is dropped when the user moves on,
    // even though the new-record hook gave it defaults.
    ds->append();
    // Append puts the row behind the six present ones, at index 6, wherever the set stood before.
    EXPECT_EQ(ds->currentRow(), 6);
    ds->first();
    EXPECT_EQ(ds->recordCount(), 6);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ITEMS")).toInt(), 6);

    // A click below an untouched new row lands on the row that was shown there.
    ds->moveTo(1);
    ds->insert();
    // With the untouched row at index 1 the list reads "Альфа", new, "бета", "Новый". Leaving it
    // removes that row, so the requested 3 has to become 2; used as it is, it would land on
    // "Гамма".
    ASSERT_TRUE(ds->moveTo(3));
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("Новый"));
    EXPECT_EQ(ds->recordCount(), 6);

    ds->requery();
    EXPECT_EQ(walk(*ds).last(), u("Новый")) << "after requery the new row takes its place in ID order";
}

TEST_P(DatasetTest, InsertIntoEmptySetAndEditOfEmptySetInserts)
{
    auto ds = items(QStringLiteral("SELECT * FROM ITEMS WHERE QTY > 100"));
    ds->open();
    // There is no row to edit, so edit() starts an insert.
    ds->edit();
    EXPECT_EQ(ds->state(), DatasetState::Insert);
    ds->setValue(QStringLiteral("NAME"), u("Один"));
    ds->setValue(QStringLiteral("QTY"), 5);
    ds->post();
    // Posted rows stay listed until reopened, even when the query would not list them.
    EXPECT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("Один"));
    // QTY 5 does not meet the query's condition of more than 100, so the posted row goes when the
    // query runs again.
    ds->requery();
    EXPECT_TRUE(ds->isEmpty());
}

TEST_P(DatasetTest, DeleteKeepsPositionAndEndsAWalkAtTheLastRow)
{
    auto ds = items();
    ds->open();
    ds->moveTo(1);
    // The following row moves up into the freed index and becomes current, so eof stays false.
    ds->deleteRecord();
    EXPECT_EQ(ds->recordCount(), 4);
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("Гамма"));
    EXPECT_FALSE(ds->eof());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ITEMS WHERE ID = 2")).toInt(), 0);

    // Mark-or-remove walk: odd QTY rows are removed, even ones set to 0.
    // Deleting the last row must end the walk, not revisit the row before it.
    int visits = 0;
    // The walk meets QTY 1, 3, 4 and 5. The first two are deleted, "дельта" is set to 0 and passed
    // by next(), and deleting "Эпсилон" sets eof, which makes 4 visits.
    ds->first();
    while (!ds->eof()) {
        ++visits;
        const int count = ds->recordCount();
        if (ds->value(QStringLiteral("QTY")).toInt() % 2 == 1) {
            ds->deleteRecord();
        } else {
            ds->edit();
            ds->setValue(QStringLiteral("QTY"), 0);
            ds->post();
        }
        // A delete has already brought the next row under the cursor, so a next() after it would
        // skip that row. An unchanged count means that the row was kept and the walk has to step
        // on.
        if (ds->recordCount() == count)
            ds->next();
    }
    EXPECT_EQ(visits, 4);
    EXPECT_EQ(m_base->joined(QStringLiteral("SELECT NAME || QTY FROM ITEMS ORDER BY ID")), u("дельта0"));

    ds->first();
    ds->deleteRecord();
    EXPECT_TRUE(ds->isEmpty());
    EXPECT_TRUE(ds->eof() && ds->bof());
    // A delete on an empty set throws, whereas edit() on one starts an insert.
    EXPECT_THROW(ds->deleteRecord(), TomarelError);
}

TEST_P(DatasetTest, HooksFireInOrder)
{
    auto ds = items();
    QStringList log;
    ds->setBeforePost([&](Dataset&) { log << QStringLiteral("beforePost"); });
    ds->setAfterPost([&](Dataset&) { log << QStringLiteral("afterPost"); });
    ds->setAfterScroll([&](Dataset& d) { log << QStringLiteral("scroll%1").arg(d.currentRow()); });
    ds->setDataChange([&](Dataset&, const QString& f) { log << QLatin1String("change ") + f; });
    ds->open();
    // open() reports its arrival at row 0 as one scroll.
    EXPECT_EQ(log, QStringList{QStringLiteral("scroll0")});

    log.clear();
    ds->first(); // already there: nothing changes
    ds->next();
    ds->edit();
    ds->setValue(QStringLiteral("QTY"), 9);
    ds->post();
    // edit() reports nothing, and setValue() passes the name of the changed field. After a post
    // the scroll hook fires again for the same row, behind afterPost, so code in that hook must
    // bear being called without a move.
    EXPECT_EQ(log, (QStringList{QStringLiteral("scroll1"), QStringLiteral("change QTY"), QStringLiteral("beforePost"),
                                QStringLiteral("afterPost"), QStringLiteral("scroll1")}));

    log.clear();
    ds->last();
    ds->next(); // at the end: no move
    // requery() reports a scroll even though it ends on row 4 as before, because the row's
    // contents may be new.
    ds->requery();
    EXPECT_EQ(log, (QStringList{QStringLiteral("scroll4"), QStringLiteral("scroll4")}));
}

TEST_P(DatasetTest, LocateByKeyTextAndOptions)
{
    auto ds = items();
    ds->open();
    struct Case {
        const char* field;
        QVariant value;
        LocateOptions options;
        int row; // -1: not found, the position stays
    };
    // PartialKey matches the beginning of the text and still minds letter case unless it is
    // combined with CaseInsensitive. The Cyrillic names matter here, since SQLite's built-in case
    // folding covers ASCII only. The text "2" finds the integer 2. All prices equal 10.5, and row
    // 0 is found although the set stands on row 1, so the search starts at the top and not at the
    // current row.
    const Case cases[] = {
        {"NAME", u("Гамма"), {}, 2},
        {"NAME", u("гамма"), {}, -1},
        {"NAME", u("гамма"), LocateOption::CaseInsensitive, 2},
        {"NAME", u("дел"), LocateOption::PartialKey, 3},
        {"NAME", u("Дел"), LocateOption::PartialKey, -1},
        {"NAME", u("эпс"), LocateOption::PartialKey | LocateOption::CaseInsensitive, 4},
        {"ID", 4, {}, 3},
        {"ID", 40, {}, -1},
        {"QTY", QStringLiteral("2"), {}, 1},
        {"PRICE", 10.5, {}, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from row 1, so a miss can be seen to leave the position alone.
        ds->moveTo(1);
        const bool found = ds->locate(QString::fromUtf8(c.field), c.value, c.options);
        EXPECT_EQ(found, c.row >= 0) << c.field << " " << c.value.toString().toStdString();
        EXPECT_EQ(ds->currentRow(), c.row >= 0 ? c.row : 1) << c.field << " " << c.value.toString().toStdString();
    }
    // With several fields all of them have to match in the same row: the price fits every row, and
    // QTY 3 picks row 2.
    EXPECT_TRUE(ds->locate({QStringLiteral("PRICE"), QStringLiteral("QTY")}, {10.5, 3}));
    EXPECT_EQ(ds->currentRow(), 2);
    // An unknown field is an error and not a miss, so it throws instead of giving false.
    EXPECT_THROW(ds->locate(QStringLiteral("NOPE"), 1), TomarelError);
}

TEST_P(DatasetTest, FilterHidesRowsFromNavigationAndCounts)
{
    auto ds = items();
    ds->open();
    ds->moveTo(3); // "дельта", QTY 4
    // Even quantities are 2 and 4, which leaves "бета" and "дельта". The current record is kept
    // although its index of 3 no longer exists in a list of two.
    ds->setFilter([](const RowRef& r) { return r.value(QStringLiteral("QTY")).toInt() % 2 == 0; });
    EXPECT_TRUE(ds->isFiltered());
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("дельта")) << "current row kept";
    EXPECT_EQ(walk(*ds), (QStringList{u("бета"), u("дельта")}));
    // "Гамма" is still in the table, but locate sees only rows that pass the filter.
    EXPECT_FALSE(ds->locate(QStringLiteral("NAME"), u("Гамма")));

    ds->clearFilter();
    EXPECT_EQ(ds->recordCount(), 5);
}

TEST_P(DatasetTest, FieldFilterDecidesOnItsFieldsAloneInEveryLoadingMode)
{
    // Keyed (keys and the field only), prefetched and keyless sets filter alike.
    for (int mode = 0; mode < 3; ++mode) {
        // Mode 0 keeps the key of items(), mode 1 adds prefetching and mode 2 removes the key. The
        // expected rows are the same in each.
        auto ds = items();
        if (mode == 1)
            ds->setPrefetchRows(true);
        if (mode == 2)
            ds->setKeyFields({});
        ds->open();
        QStringList seen;
        // The values arrive in the order of the field list given here and not in table order: v[0]
        // is QTY and v[1] is NAME.
        ds->setFieldFilter({QStringLiteral("QTY"), QStringLiteral("NAME")}, [&](const QVariantList& v) {
            seen << v.value(1).toString();
            return v.value(0).toInt() % 2 == 0;
        });
        EXPECT_TRUE(ds->isFiltered()) << mode;
        EXPECT_EQ(walk(*ds), (QStringList{u("бета"), u("дельта")})) << mode;
        // "Эпсилон" is the last row and does not pass, so finding it in the list shows that the
        // filter was asked about the whole set.
        EXPECT_TRUE(seen.contains(u("Эпсилон"))) << mode;
        ds->requery();
        EXPECT_EQ(ds->recordCount(), 2) << "the filter stays across requery, mode " << mode;
        ds->clearFilter();
        EXPECT_FALSE(ds->isFiltered()) << mode;
        EXPECT_EQ(ds->recordCount(), 5) << mode;
    }
}

TEST_P(DatasetTest, BookmarksSurviveRequeryWhileTheRowExists)
{
    auto ds = items(QStringLiteral("SELECT * FROM ITEMS ORDER BY NAME"));
    ds->open();
    ASSERT_TRUE(ds->locate(QStringLiteral("NAME"), u("Гамма")));
    // The bookmark holds on to the row itself and not its index, which is why it still finds
    // "Гамма" after a new first row has shifted the others down.
    const Bookmark mark = ds->bookmark();
    ds->first();

    exec("INSERT INTO ITEMS (NAME, QTY) VALUES ('А', 0)"); // sorts first, shifts every row
    ds->requery();
    EXPECT_TRUE(ds->bookmarkValid(mark));
    ASSERT_TRUE(ds->gotoBookmark(mark));
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("Гамма"));

    // "Гамма" is the current row after gotoBookmark, so this delete takes away both the bookmarked
    // row and the one that requery() wants to return to.
    exec("DELETE FROM ITEMS WHERE NAME = 'Гамма'");
    ds->requery();
    EXPECT_EQ(ds->currentRow(), 0) << "the current row is gone: back to the first";
    EXPECT_FALSE(ds->bookmarkValid(mark));
    // A bookmark without its row gives false and does not move the set.
    EXPECT_FALSE(ds->gotoBookmark(mark));
    EXPECT_EQ(ds->currentRow(), 0);
}

TEST_P(DatasetTest, CalculatedAndLookupFieldsFollowTheRow)
{
    auto ds = items();
    const QHash<int, QString> sizes{{1, u("мало")}, {5, u("много")}};
    // The lookup function is given the value of QTY and not the row. Derived fields are added
    // before open(), as part of the set's list of fields. Quantities missing from sizes give an
    // empty text.
    ds->addLookupField(QStringLiteral("SIZE_NAME"), QStringLiteral("QTY"), QMetaType::fromType<QString>(),
                       [&](const QVariant& qty) { return QVariant(sizes.value(qty.toInt())); });
    ds->addCalculatedField(QStringLiteral("TOTAL"), QMetaType::fromType<double>(), [](const RowRef& r) {
        return QVariant(r.value(QStringLiteral("QTY")).toInt() * r.value(QStringLiteral("PRICE")).toDouble());
    });
    // A later field may read an earlier derived one.
    ds->addCalculatedField(QStringLiteral("LABEL"), QMetaType::fromType<QString>(), [](const RowRef& r) {
        return QVariant(r.value(QStringLiteral("SIZE_NAME")).toString() + QLatin1Char('/') +
                        r.value(QStringLiteral("TOTAL")).toString());
    });
    ds->open();
    EXPECT_EQ(ds->fieldKind(ds->fieldIndex(QStringLiteral("TOTAL"))), FieldKind::Calculated);
    EXPECT_EQ(ds->value(QStringLiteral("TOTAL")).toDouble(), 10.5);
    // QTY 1 looks up "мало", and 1 * 10.5 gives 10.5.
    EXPECT_EQ(ds->value(QStringLiteral("LABEL")).toString(), u("мало/10.5"));

    ds->edit();
    ds->setValue(QStringLiteral("QTY"), 5);
    // Derived values follow the row being edited, before any post: QTY 5 gives "много" and 5 *
    // 10.5 = 52.5.
    EXPECT_EQ(ds->value(QStringLiteral("LABEL")).toString(), u("много/52.5"));
    // A derived field has no column to write to, so setting it throws even in edit state.
    EXPECT_THROW(ds->setValue(QStringLiteral("TOTAL"), 1), TomarelError);
    ds->post();
    EXPECT_EQ(ds->value(QStringLiteral("TOTAL")).toDouble(), 52.5);

    // Derived fields can be searched and filtered on.
    EXPECT_TRUE(ds->locate(QStringLiteral("TOTAL"), 31.5));
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("Гамма"));
    // The totals are now 52.5, 21, 31.5, 42 and 52.5, so a limit of 40 leaves the first, fourth
    // and fifth row.
    ds->setFilter([](const RowRef& r) { return r.value(QStringLiteral("TOTAL")).toDouble() > 40; });
    EXPECT_EQ(walk(*ds), (QStringList{u("Альфа"), u("дельта"), u("Эпсилон")}));
}

TEST_P(DatasetTest, DisabledControlsHoldHooksAndSignalsUntilTheLastEnable)
{
    auto ds = items();
    int scrolls = 0;
    ds->setAfterScroll([&](Dataset&) { ++scrolls; });
    ds->open();
    // open() has already fired the hook once; the count starts anew so that only the held part is
    // measured.
    scrolls = 0;
    QSignalSpy resets(ds.get(), &Dataset::modelReset);
    QSignalSpy changed(ds.get(), &Dataset::rowChanged);
    QSignalSpy removed(ds.get(), &Dataset::rowRemoved);
    QSignalSpy current(ds.get(), &Dataset::currentRowChanged);

    ds->disableControls();
    // The calls nest: two disables need two enables, so a routine that holds notifications may
    // call another that does the same.
    ds->disableControls();
    // Edits, posts and moves on every row, and the delete after them, would each notify if the
    // controls were not disabled.
    for (ds->first(); !ds->eof(); ds->next()) {
        ds->edit();
        ds->setValue(QStringLiteral("QTY"), 0);
        ds->post();
    }
    ds->first();
    ds->deleteRecord();
    ds->enableControls();
    // One of the two enables has been given, so everything is still held.
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(resets.count() + changed.count() + removed.count() + current.count(), 0);

    ds->enableControls();
    // The last enable sums up whatever happened as one reset, one change of the current row and
    // one scroll. The single row signals are not replayed, so a view must read everything again on
    // a reset.
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(changed.count() + removed.count(), 0);
    EXPECT_EQ(current.count(), 1);

    // Nothing held: enabling gives nothing.
    ds->disableControls();
    // The counts stay at 1, so a pair of calls with no change in between costs the views nothing.
    ds->enableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(scrolls, 1);
}

TEST_P(DatasetTest, RowidKeyEditsTheRightOneOfEqualRows)
{
    // SQLite gives such a table a hidden rowid, while the server's table needs a real column of
    // that name, filled by a sequence.
    m_base->create(QStringLiteral("CREATE TABLE LINES (ORDER_NO INTEGER, NAME TEXT)"),
        QStringLiteral("CREATE TABLE \"LINES\" (\"ORDER_NO\" integer, \"NAME\" text, rowid bigserial)"));
    for (int i = 0; i < 3; ++i)
        exec("INSERT INTO LINES VALUES (1, 'same')");
    Dataset ds(m_db);
    // SQLite's * leaves out the hidden rowid, so it is selected by name; the key has to be among
    // the fields of the result.
    ds.setQuery(QStringLiteral("SELECT rowid AS rowid, * FROM LINES WHERE ORDER_NO = :orderNo"));
    // The parameter may be named with its colon, as here, or without it, as in the tests above.
    ds.setParam(QStringLiteral(":orderNo"), 1);
    ds.setKeyFields({QStringLiteral("rowid")});
    ds.setUpdateTable(QStringLiteral("LINES"));
    ds.open();
    // The three rows are alike in both columns, so only the rowid can keep the edit to the second
    // one and the delete to the third.
    ds.moveTo(1);
    ds.edit();
    ds.setValue(QStringLiteral("NAME"), QStringLiteral("second"));
    ds.post();
    ds.last();
    ds.deleteRecord();
    ds.append();
    ds.setValue(QStringLiteral("ORDER_NO"), 1);
    ds.setValue(QStringLiteral("NAME"), QStringLiteral("new"));
    ds.post();
    // The new row's number as the database gave it (SQLite reuses the deleted
    // last number, the server's sequence does not).
    const qlonglong added = ds.value(QStringLiteral("rowid")).toLongLong();
    // Rows 1 and 2 remain, so SQLite gives the new row 3 again and the joined text ends in "3new";
    // the sequence has moved past 3.
    EXPECT_GE(added, 3);
    EXPECT_EQ(m_base->joined(QStringLiteral("SELECT rowid || NAME FROM LINES ORDER BY rowid")),
              QStringLiteral("1same,2second,%1new").arg(added));
}

TEST_P(DatasetTest, CompositeKeyPagesAndPosts)
{
    m_base->create(QStringLiteral("CREATE TABLE PAIRS (A INTEGER, B TEXT, V INTEGER, PRIMARY KEY (A, B))"),
        QStringLiteral("CREATE TABLE \"PAIRS\" (\"A\" integer, \"B\" text, \"V\" integer, PRIMARY KEY (\"A\", \"B\"))"));
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
         "INSERT INTO PAIRS SELECT i % 7, 'k' || i, i FROM n");
    Dataset ds(m_db);
    // V runs from 600 down, so row r holds V = 600 - r, and the row of k300 is row 300.
    ds.setQuery(QStringLiteral("SELECT * FROM PAIRS ORDER BY V DESC"));
    ds.setKeyFields({QStringLiteral("A"), QStringLiteral("B")});
    ds.setUpdateTable(QStringLiteral("PAIRS"));
    ds.open();
    ASSERT_EQ(ds.recordCount(), 600);
    int expected = 600;
    // Once a row is out of order, the && keeps the flag false and no longer counts down, so one
    // final check covers the 600 rows.
    bool ordered = true;
    for (ds.first(); !ds.eof(); ds.next())
        ordered = ordered && ds.value(QStringLiteral("V")).toInt() == expected--;
    EXPECT_TRUE(ordered);
    // A was filled as i % 7, so k300 has A = 6. Many rows share that A, and the key is complete
    // only with B.
    ASSERT_TRUE(ds.locate({QStringLiteral("A"), QStringLiteral("B")}, {300 % 7, QStringLiteral("k300")}));
    EXPECT_EQ(ds.currentRow(), 300);
    ds.edit();
    ds.setValue(QStringLiteral("V"), -1);
    ds.post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT V FROM PAIRS WHERE B = 'k300'")).toInt(), -1);
    // A post that looked for its row by A alone would have set V to -1 in every row with A = 6; a
    // count of 1 rules that out.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PAIRS WHERE V = -1")).toInt(), 1);
}

TEST_P(DatasetTest, LargeSetIsReadLazilyAndRequeryShowsOutsideChanges)
{
    exec("WITH RECURSIVE n(i) AS (SELECT 6 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
         "INSERT INTO ITEMS (ID, NAME, QTY, PRICE) SELECT i, 'item' || i, i, 1 FROM n");
    auto ds = items();
    ds->open();
    // The five items and IDs 6 to 5000 make 5000 rows without gaps, so row n has ID n + 1. The
    // total is known at once, although most rows have not been read.
    ASSERT_EQ(ds->recordCount(), 5000);
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("Альфа"));

    // Rows far away have not been read yet: an outside change shows when we get there.
    exec("UPDATE ITEMS SET NAME = 'changed' WHERE ID IN (3, 4900)");
    // Row 4899 is ID 4900. It is read only now, after the outside change, and so shows the new
    // name.
    ds->moveTo(4899);
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("changed"));
    ds->moveTo(2);
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("Гамма")) << "the first page is already in memory";
    // Reads the current row alone again; the rest of the set, the order and the position stay as
    // they are.
    ds->refreshCurrent();
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("changed")) << "one row read again";
    exec("UPDATE ITEMS SET NAME = 'Гамма' WHERE ID = 3"); // and back, for requery below

    int n = 0;
    // After a mismatch the && stops the count as well, so n reaching 5000 with the flag still true
    // means that each row was met once and in order.
    bool inOrder = true;
    for (ds->first(); !ds->eof(); ds->next())
        inOrder = inOrder && ds->value(QStringLiteral("ID")).toInt() == ++n;
    EXPECT_EQ(n, 5000);
    EXPECT_TRUE(inOrder);

    // Searching a long list: a row far down, a row just posted, and a miss.
    ASSERT_TRUE(ds->locate(QStringLiteral("NAME"), u("ITEM4321"), LocateOption::CaseInsensitive));
    EXPECT_EQ(ds->currentRow(), 4320);
    ds->moveTo(10);
    // Changes the name of row 10 through the set, so that the search below has to find a row by
    // its posted name and not by the one first read.
    ds->edit();
    ds->setValue(QStringLiteral("NAME"), u("Особый"));
    ds->post();
    ds->first();
    ASSERT_TRUE(ds->locate(QStringLiteral("NAME"), u("особ"), LocateOption::CaseInsensitive | LocateOption::PartialKey));
    EXPECT_EQ(ds->currentRow(), 10);
    // The stored names begin with a small "item", so without CaseInsensitive no row matches and
    // the position stays at 10.
    EXPECT_FALSE(ds->locate(QStringLiteral("NAME"), u("Item"), LocateOption::PartialKey)) << "letter case counts";
    EXPECT_EQ(ds->currentRow(), 10);
    ASSERT_TRUE(ds->locate({QStringLiteral("QTY"), QStringLiteral("PRICE")}, {4000, 1}));
    EXPECT_EQ(ds->currentRow(), 3999);

    ds->moveTo(2);
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("Гамма"));
    exec("UPDATE ITEMS SET NAME = 'после' WHERE ID = 3");
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("Гамма")) << "the row in memory until requery";
    // requery() runs the query again and returns to the same key, so row 2 stays current and now
    // shows the name written from outside.
    ds->requery();
    EXPECT_EQ(ds->currentRow(), 2);
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("после"));
    ds->last();
    EXPECT_EQ(ds->value(QStringLiteral("ID")).toInt(), 5000);
}

TEST_P(DatasetTest, PostedRowsOutliveTheCacheAndARefresh)
{
    // More rows than the cache holds, so a walk evicts every row it read.
    exec("WITH RECURSIVE n(i) AS (SELECT 6 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
         "INSERT INTO ITEMS (ID, NAME, QTY, PRICE) SELECT i, 'item' || i, i, 1 FROM n");
    auto ds = items(QStringLiteral("SELECT * FROM ITEMS WHERE QTY < 100000 ORDER BY ID"));
    ds->open();
    // The rest of the test proves something only if the walk pushes rows out of the cache. If
    // kCacheRows grows to 6000 or more, this stops the test, and more rows are needed.
    ASSERT_GT(ds->recordCount(), Dataset::kCacheRows);
    // Row 3 cached first, then posted out of the text; row 5 posted and still in it.
    ds->moveTo(2);
    ds->edit();
    // 200000 lies outside the query's limit of 100000. Once the row has left the cache, reading it
    // through the query again would find nothing, so the set has to keep the posted row by itself.
    ds->setValue(QStringLiteral("QTY"), 200000);
    ds->post();
    ds->moveTo(4);
    ds->edit();
    ds->setValue(QStringLiteral("NAME"), u("Особый"));
    ds->post();
    ds->refreshCurrent();

    // Each row was given a name, so a null NAME would betray a listed row whose contents could not
    // be had again.
    int named = 0;
    for (ds->first(); !ds->eof(); ds->next())
        named += ds->isNull(QStringLiteral("NAME")) ? 0 : 1;
    EXPECT_EQ(named, ds->recordCount());
    ds->moveTo(2);
    EXPECT_EQ(ds->value(QStringLiteral("QTY")).toInt(), 200000) << "listed as posted until requery";
    ds->moveTo(4);
    EXPECT_EQ(ds->value(QStringLiteral("NAME")).toString(), u("Особый"));
    const int before = ds->recordCount();
    // The new query leaves out exactly one row, the one with QTY 200000; the renamed row still
    // meets the condition.
    ds->requery();
    EXPECT_EQ(ds->recordCount(), before - 1);
}

TEST_P(DatasetTest, SetWithoutKeyIsReadInWholeAndReadOnly)
{
    Dataset ds(m_db);
    ds.setQuery(QStringLiteral("SELECT NAME, QTY * 2 AS DOUBLED FROM ITEMS ORDER BY QTY DESC"));
    ds.open();
    // Without a key there is nothing to address a stored row by, so editing and deleting are
    // refused.
    EXPECT_TRUE(ds.isReadOnly());
    EXPECT_EQ(walk(ds, "DOUBLED"), (QStringList{"10", "8", "6", "4", "2"}));
    EXPECT_THROW(ds.edit(), TomarelError);
    EXPECT_THROW(ds.deleteRecord(), TomarelError);
    ds.moveTo(3);
    const Bookmark mark = ds.bookmark();
    // The item that stood first drops to the end, so each row moves up by one. Row 3 stays current
    // by number but now shows QTY 1 where it showed 2.
    exec("UPDATE ITEMS SET QTY = 0 WHERE QTY = 5");
    ds.requery();
    EXPECT_EQ(ds.currentRow(), 3) << "without a key the position is kept";
    // The set still has five rows, so the old index would be valid; the bookmark is refused
    // because it might point to another item now.
    EXPECT_FALSE(ds.gotoBookmark(mark)) << "a bookmark of the old rows does not match";
}

} // namespace

TEST_P(DatasetTest, RowsGivenByTheCallerActLikeRowsRead)
{
    // A set opened with known rows, and re-read with them, ends where
    // open() and requery() would: same rows, position, hooks and signals.
    auto read = items();
    // The two sets are twins: one reads through open() and requery(), the other is handed the same
    // rows, and their states are compared after each step.
    auto given = items();
    for (Dataset* ds : {read.get(), given.get()}) {
        // Both sets need the same loading mode and the same derived field, or their states could
        // not be equal.
        ds->setPrefetchRows(true);
        ds->addCalculatedField(QStringLiteral("TOTAL"), QMetaType::fromType<double>(), [](const RowRef& r) {
            return QVariant(r.value(QStringLiteral("QTY")).toDouble() * r.value(QStringLiteral("PRICE")).toDouble());
        });
    }
    // The order differs from that of the table on purpose, so the rows come out right only if
    // their values are matched to fields by name.
    const QStringList fields = {QStringLiteral("NAME"), QStringLiteral("ID"), QStringLiteral("PRICE"),
                                QStringLiteral("QTY")};
    // Reads the current contents past both sets, with the columns in the order of the fields list;
    // each inner list is one row.
    auto known = [&](const QString& where) {
        std::vector<QVariantList> rows;
        QSqlQuery q = m_base->exec(QStringLiteral("SELECT NAME, ID, PRICE, QTY FROM ITEMS %1 ORDER BY ID").arg(where));
        while (q.next())
            rows.push_back({q.value(0), q.value(1), q.value(2), q.value(3)});
        return rows;
    };
    // Puts the position, both end flags and every cell into one list. The calculated TOTAL is
    // among the cells, so it is compared too.
    auto state = [](Dataset& ds) {
        QStringList out{QString::number(ds.currentRow()), QString::number(ds.bof()), QString::number(ds.eof())};
        for (int r = 0; r < ds.recordCount(); ++r)
            for (int f = 0; f < ds.fieldCount(); ++f)
                out << ds.rowAt(r).value(f).toString();
        return out;
    };
    int opens = 0, scrolls = 0;
    given->setBeforeOpen([&](Dataset&) { ++opens; });
    given->setAfterScroll([&](Dataset&) { ++scrolls; });

    // Fields are not known before a first open.
    EXPECT_FALSE(given->loadKnownRows(fields, known({})));
    EXPECT_FALSE(given->isOpen());
    // One real open() lets the set learn its fields, and they stay known after close(). That open
    // fires the hooks as well, so both counters are set back before the comparison.
    given->open();
    given->close();
    opens = scrolls = 0;

    read->open();
    ASSERT_TRUE(given->loadKnownRows(fields, known({})));
    EXPECT_EQ(state(*given), state(*read));
    EXPECT_EQ(given->state(), DatasetState::Browse);
    // Taking rows into a closed set runs the before-open hook and the scroll hook once each, as
    // open() does.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(scrolls, 1);

    // Re-read: back to the same row by key, then to the first when it is gone.
    read->moveTo(3);
    // Row 3 is ID 4. After ID 2 is deleted it is found again by its key as row 2.
    given->moveTo(3);
    exec("DELETE FROM ITEMS WHERE ID = 2");
    read->requery();
    // Created only now, so that it counts the reload of the open set and not the earlier load.
    QSignalSpy resets(given.get(), &Dataset::modelReset);
    ASSERT_TRUE(given->loadKnownRows(fields, known({})));
    EXPECT_EQ(state(*given), state(*read));
    EXPECT_EQ(given->value(QStringLiteral("ID")).toInt(), 4);
    EXPECT_EQ(resets.count(), 1);
    // Now the current row itself disappears, and both sets have to fall back to the first row, ID
    // 1.
    exec("DELETE FROM ITEMS WHERE ID = 4");
    read->requery();
    ASSERT_TRUE(given->loadKnownRows(fields, known({})));
    EXPECT_EQ(state(*given), state(*read));
    // Posts and look-ups go on as for rows read.
    given->edit();
    given->setValue(QStringLiteral("QTY"), 7);
    given->post();
    // The current row is ID 1, so the total is 7 * 10.5 = 73.5.
    EXPECT_EQ(given->value(QStringLiteral("TOTAL")).toDouble(), 73.5);
    EXPECT_TRUE(given->locate(QStringLiteral("NAME"), u("Эпсилон")));

    // Not taken: a field left out, a filter, an edit in progress.
    EXPECT_FALSE(given->loadKnownRows(fields.mid(1), {}));
    given->edit();
    // Taking new rows now would lose the pending edit, so the call gives false and leaves it to
    // the caller to post or cancel first.
    EXPECT_FALSE(given->loadKnownRows(fields, known({})));
    given->cancel();
    // This filter lets every row through, yet the rows are refused: having a filter is enough,
    // whatever it hides.
    given->setFilter([](const RowRef&) { return true; });
    EXPECT_FALSE(given->loadKnownRows(fields, known({})));
    // A refusal does not close the set, so the caller can still fall back on requery().
    EXPECT_TRUE(given->isOpen());
}

// Stands behind the last test and outside the unnamed namespace; the tests above are run through
// it, once for each engine.
TOMAREL_ON_BOTH_ENGINES(DatasetTest);
