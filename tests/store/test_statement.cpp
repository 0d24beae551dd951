/*
 * Runs the statement helpers against a fresh database on either engine: identifier quoting, the
 * wording of query errors, and the cache that leases prepared statements. The base fixture opens
 * the database in a temporary folder, and the cache fixture adds a table t holding 1, 2 and 3. The
 * cache tests depend on lease lifetime: a statement is in use until its lease leaves scope, and
 * only then can the next lease of the same text take it over.
 */
#include "common/test_support.h"
#include "platform/error.h"
#include "store/statement.h"
#include "store/test_tdm_fixture.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <limits>
#include <optional>

using namespace tomarel;
using namespace tomarel::store;
using tomarel::test::TempDir;

namespace
{

class StatementTest : public test::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked again
        // here before a database is opened.
        if (IsSkipped())
            return;
        m_base.emplace(engine(), m_dir.path());
    }
    void TearDown() override { m_base.reset(); }
    // The same statement in both engines' words.
    void create(const QString& sql) { m_base->create(sql, sql); }

    TempDir m_dir;
    // Declared after m_dir so that the database is destroyed before the folder its files may lie
    // in. It stays empty when the test is skipped.
    std::optional<test::EngineDatabase> m_base;
};

TEST_P(StatementTest, QuoteIdentifierQuotesAndDoublesInnerQuotes)
{
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("ATTR_VALUES")), QStringLiteral("\"ATTR_VALUES\""));
    // The inner quotes are doubled and an outer pair added: say "hi" becomes "say ""hi""".
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
    EXPECT_EQ(QuoteIdentifiers({ QStringLiteral("a"), QStringLiteral("Order") }),
        QStringLiteral("\"a\", \"Order\""));

    // What it makes names the column as written, reserved words and quotes included.
    const QString odd = QStringLiteral("Group \"x\"");
    create(QStringLiteral("CREATE TABLE t (%1 INTEGER)").arg(QuoteIdentifier(odd)));
    EXPECT_EQ(TableColumns(m_base->db(), QStringLiteral("t")), QStringList { odd });
}

// The box shows the database's own words after the lead-in, never the Qt
// driver's English "Unable to fetch row" or "Unable to create query" behind them.
TEST_P(StatementTest, QueryErrorsShowTheDatabasesWordsWithoutTheDriversTail)
{
    // The constraint is left unnamed, so PostgreSQL names it t_n_check itself, which is the name
    // looked for in the server's words.
    create(QStringLiteral("CREATE TABLE t (n INTEGER CHECK (n < 10), m INTEGER NOT NULL DEFAULT 0)"));
    struct Case {
        QString sql;
        QVariant value;
        QString sqliteWords;
        QString serverWords;
    };
    // Each case breaks one rule: 20 is not below 10, NULL goes into a NOT NULL column, and the
    // smallest 64-bit integer has no positive counterpart, so abs overflows.
    const QList<Case> cases {
        { QStringLiteral("INSERT INTO t (n) VALUES (?)"), 20, QStringLiteral("CHECK constraint failed: n < 10"),
            QStringLiteral("\"t_n_check\"") },
        { QStringLiteral("INSERT INTO t (m) VALUES (?)"), QVariant(), QStringLiteral("NOT NULL constraint failed: t.m"),
            QStringLiteral("\"m\"") },
        { QStringLiteral("SELECT abs(?)"), std::numeric_limits<qlonglong>::min(), QStringLiteral("integer overflow"),
            QStringLiteral("bigint") },
    };
    for (const auto& [sql, value, sqliteWords, serverWords] : cases) {
        const QString words = onServer() ? serverWords : sqliteWords;
        try {
            QSqlQuery q = runStatement(m_base->db(), sql, { value });
            // Reading to the end brings out an error that comes only while rows are fetched, not
            // when the statement is run.
            while (q.next()) { }
            ADD_FAILURE() << sql.toStdString();
        } catch (const platform::TomarelError& e) {
            // The server speaks its own language (the test server Russian) and
            // adds DETAIL lines, so only the names it quotes are checked there.
            if (onServer()) {
                EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка базы данных: "))) << e.text().toStdString();
                EXPECT_TRUE(e.text().contains(words)) << e.text().toStdString();
            } else {
                EXPECT_EQ(e.text(), QStringLiteral("Ошибка базы данных: ") + words);
            }
            EXPECT_FALSE(e.text().contains(QLatin1String("Unable"))) << e.text().toStdString();
        }
    }
}

class StatementCacheTest : public StatementTest
{
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        if (IsSkipped())
            return;
        create(QStringLiteral("CREATE TABLE t (n INTEGER)"));
        m_base->exec(QStringLiteral("INSERT INTO t VALUES (1), (2), (3)"));
        m_db = m_base->db();
    }

    QSqlDatabase m_db;
};

const QString kRows = QStringLiteral("SELECT n FROM t WHERE n >= ? ORDER BY n");

// A read of the same text inside another (a derived field reading its own
// set) must not reset the outer one under it.
TEST_P(StatementCacheTest, NestedUseOfOneTextGetsItsOwnStatement)
{
    // Declared before the leases in each of these tests, so it outlives them.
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
            // The outer lease is still held, so the second request for the same text must be given
            // another statement object.
            EXPECT_NE(&*a, &*b);
            b->bind(1, qlonglong(3));
            while (b->step())
                inner << b->integer(0);
        }
    }
    EXPECT_EQ(outer, (QList<qlonglong> { 1, 2, 3 }));
    // The inner read starts at 3 and finds one row; it runs once for each of the three outer rows,
    // hence three times 3.
    EXPECT_EQ(inner, (QList<qlonglong> { 3, 3, 3 }));
}

TEST_P(StatementCacheTest, ALeaseLeftMidReadIsResetForTheNext)
{
    StatementCache cache;
    {
        const StatementCache::Lease a = cache.lease(m_db, kRows);
        a->bind(1, qlonglong(1));
        // Only the first of three rows is read before the lease ends, which leaves the statement
        // in the middle of its result.
        ASSERT_TRUE(a->step());
    }
    const StatementCache::Lease b = cache.lease(m_db, kRows);
    b->bind(1, qlonglong(3));
    // Had the old position or the old value 1 survived, this step would not give 3 as the first
    // and last row.
    ASSERT_TRUE(b->step());
    EXPECT_EQ(b->integer(0), 3);
    EXPECT_FALSE(b->step());
}

TEST_P(StatementCacheTest, BeyondCapacityAndRefusedTexts)
{
    // With room for one statement, the lease held in kept fills the cache for the rest of the
    // test.
    StatementCache cache(1);
    const StatementCache::Lease kept = cache.lease(m_db, kRows);
    ASSERT_TRUE(kept);
    // Over the capacity a text still runs, on a statement of its own.
    const StatementCache::Lease extra = cache.lease(m_db, QStringLiteral("SELECT count(*) FROM t"));
    ASSERT_TRUE(extra);
    ASSERT_TRUE(extra->step());
    EXPECT_EQ(extra->integer(0), 3);

    const StatementCache::Lease refused = cache.lease(m_db, QStringLiteral("SELECT nothing FROM nowhere"));
    // Text the database refuses gives a lease that tests false instead of an exception, so callers
    // must check it before use.
    EXPECT_FALSE(refused);

    DirectStatement direct;
    // The two ways to prepare differ in how they fail: tryPrepare returns false and leaves the
    // reason in errorText, prepare throws.
    EXPECT_FALSE(direct.tryPrepare(m_db, QStringLiteral("SELECT n FROM nowhere")));
    EXPECT_TRUE(direct.errorText().contains(QStringLiteral("nowhere")));
    EXPECT_THROW(direct.prepare(m_db, QStringLiteral("SELEC")), platform::TomarelError);
}

TOMAREL_ON_BOTH_ENGINES(StatementTest);
TOMAREL_ON_BOTH_ENGINES(StatementCacheTest);

} // namespace
