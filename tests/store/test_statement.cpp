#include "common/test_support.h"
#include "platform/error.h"
#include "store/sqlite_handle.h"
#include "store/statement.h"
#include "store/test_sqlite_connection.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <limits>
#include <optional>

using namespace tomarel;
using namespace tomarel::store;
using tomarel::test::TempDir;

namespace
{

TEST(QuoteIdentifier, QuotesAndDoublesInnerQuotes)
{
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("ATTR_VALUES")), QStringLiteral("\"ATTR_VALUES\""));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
    EXPECT_EQ(QuoteIdentifiers({ QStringLiteral("a"), QStringLiteral("Order") }),
        QStringLiteral("\"a\", \"Order\""));

    // What it makes names the column as written, reserved words and quotes included.
    TempDir dir;
    test::Connection c(dir.file(QStringLiteral("q.db")));
    const QString odd = QStringLiteral("Group \"x\"");
    c.exec(QStringLiteral("CREATE TABLE t (%1 INTEGER)").arg(QuoteIdentifier(odd)));
    EXPECT_EQ(c.columns(QStringLiteral("t")), QStringList { odd });
}

// The box shows the database's own words after the lead-in, never the Qt
// driver's English "Unable to fetch row" behind them.
TEST(QueryErrors, ShowTheDatabasesWordsWithoutTheDriversTail)
{
    TempDir dir;
    test::Connection c(dir.file(QStringLiteral("e.db")));
    c.exec(QStringLiteral("CREATE TABLE t (n INTEGER CHECK (n < 10))"));
    struct Case {
        QString sql;
        QVariant value;
        QString words;
    };
    const QList<Case> cases {
        { QStringLiteral("INSERT INTO t VALUES (?)"), 20, QStringLiteral("CHECK constraint failed: n < 10") },
        { QStringLiteral("SELECT abs(?)"), std::numeric_limits<qlonglong>::min(), QStringLiteral("integer overflow") },
    };
    for (const auto& [sql, value, words] : cases) {
        try {
            QSqlQuery q = runStatement(c.db(), sql, { value });
            while (q.next()) { }
            ADD_FAILURE() << sql.toStdString();
        } catch (const platform::TomarelError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Ошибка базы данных: ") + words);
        }
    }
}

class StatementCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_conn.emplace(m_dir.file(QStringLiteral("s.db")));
        m_conn->exec(QStringLiteral("CREATE TABLE t (n INTEGER)"));
        m_conn->exec(QStringLiteral("INSERT INTO t VALUES (1), (2), (3)"));
        m_db = sqliteHandle(m_conn->db());
        ASSERT_NE(m_db, nullptr);
    }

    TempDir m_dir;
    std::optional<test::Connection> m_conn;
    sqlite3* m_db = nullptr;
};

const QString kRows = QStringLiteral("SELECT n FROM t WHERE n >= ? ORDER BY n");

// A read of the same text inside another (a derived field reading its own
// set) must not reset the outer one under it.
TEST_F(StatementCacheTest, NestedUseOfOneTextGetsItsOwnStatement)
{
    StatementCache cache;
    QList<qlonglong> outer, inner;
    {
        const StatementCache::Lease a = cache.lease(m_db, kRows);
        ASSERT_TRUE(a);
        a->bind(1, qlonglong(1));
        while (a->step()) {
            outer << a->integer(0);
            const StatementCache::Lease b = cache.lease(m_db, kRows);
            ASSERT_TRUE(b);
            EXPECT_NE(&*a, &*b);
            b->bind(1, qlonglong(3));
            while (b->step())
                inner << b->integer(0);
        }
    }
    EXPECT_EQ(outer, (QList<qlonglong> { 1, 2, 3 }));
    EXPECT_EQ(inner, (QList<qlonglong> { 3, 3, 3 }));
}

TEST_F(StatementCacheTest, ALeaseLeftMidReadIsResetForTheNext)
{
    StatementCache cache;
    {
        const StatementCache::Lease a = cache.lease(m_db, kRows);
        a->bind(1, qlonglong(1));
        ASSERT_TRUE(a->step());
    }
    const StatementCache::Lease b = cache.lease(m_db, kRows);
    b->bind(1, qlonglong(3));
    ASSERT_TRUE(b->step());
    EXPECT_EQ(b->integer(0), 3);
    EXPECT_FALSE(b->step());
}

TEST_F(StatementCacheTest, BeyondCapacityAndRefusedTexts)
{
    StatementCache cache(1);
    const StatementCache::Lease kept = cache.lease(m_db, kRows);
    ASSERT_TRUE(kept);
    // Over the capacity a text still runs, on a statement of its own.
    const StatementCache::Lease extra = cache.lease(m_db, QStringLiteral("SELECT count(*) FROM t"));
    ASSERT_TRUE(extra);
    ASSERT_TRUE(extra->step());
    EXPECT_EQ(extra->integer(0), 3);

    const StatementCache::Lease refused = cache.lease(m_db, QStringLiteral("SELECT nothing FROM nowhere"));
    EXPECT_FALSE(refused);

    DirectStatement direct;
    EXPECT_FALSE(direct.tryPrepare(m_db, QStringLiteral("SELECT n FROM nowhere")));
    EXPECT_TRUE(direct.errorText().contains(QStringLiteral("nowhere")));
    EXPECT_THROW(direct.prepare(m_db, QStringLiteral("SELEC")), platform::TomarelError);
}

} // namespace
