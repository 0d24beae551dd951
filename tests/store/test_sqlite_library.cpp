// SQLite set up as the program sets it up (store::ConfigureSqliteLibrary):
// its allocations through the per-thread stock. Rows of texts of every small
// length written and read back on two threads at once, each with its own
// connection, come back as written.

#include "store/sqlite_handle.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <thread>

using namespace tomarel::store;

namespace {

// Writes rows of growing texts and reads them back; the first difference.
std::string roundTrip(int rows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        return "open failed";
    std::string problem;
    sqlite3_exec(db, "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT); CREATE INDEX t_v ON t (v)", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t (k, v) VALUES (?, ?)", -1, &put, nullptr);
    auto text = [](int k) { return std::string(size_t(k % 700), char('a' + k % 26)) + "Книга"; };
    for (int k = 0; k < rows; ++k) {
        const std::string v = text(k);
        sqlite3_bind_int(put, 1, k);
        sqlite3_bind_text(put, 2, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(put) != SQLITE_DONE)
            problem = "insert failed";
        sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    sqlite3_stmt* get = nullptr;
    sqlite3_prepare_v2(db, "SELECT k, v FROM t ORDER BY k", -1, &get, nullptr);
    int seen = 0;
    while (sqlite3_step(get) == SQLITE_ROW && problem.empty()) {
        const int k = sqlite3_column_int(get, 0);
        if (k != seen++ || reinterpret_cast<const char*>(sqlite3_column_text(get, 1)) != text(k))
            problem = "row " + std::to_string(k) + " differs";
    }
    sqlite3_finalize(get);
    sqlite3_close(db);
    if (problem.empty() && seen != rows)
        problem = std::to_string(seen) + " rows read";
    return problem;
}

TEST(SqliteLibrary, RowsComeBackAsWrittenOnTwoThreadsAtOnce)
{
    ConfigureSqliteLibrary();
    std::string first, second;
    std::thread a([&] { first = roundTrip(3000); });
    std::thread b([&] { second = roundTrip(3000); });
    a.join();
    b.join();
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "");
    EXPECT_EQ(roundTrip(500), "");
}

} // namespace
