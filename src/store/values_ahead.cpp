#include "store/values_ahead.h"

#include <sqlite3.h>

namespace tomarel::onix {

std::unique_ptr<ValuesAhead> ValuesAhead::start(sqlite3* catalogue, std::vector<qlonglong> products,
                                                const char* valuesSql, const char* mediaSql)
{
    const char* file = catalogue ? sqlite3_db_filename(catalogue, "main") : nullptr;
    // An in-memory or temporary catalogue has no file to share.
    if (!file || !*file || products.empty())
        return nullptr;
    return std::unique_ptr<ValuesAhead>(new ValuesAhead(QByteArray(file), std::move(products), valuesSql, mediaSql));
}

ValuesAhead::ValuesAhead(QByteArray file, std::vector<qlonglong> products, const char* valuesSql,
                         const char* mediaSql)
    : m_file(std::move(file)), m_products(std::move(products)), m_valuesSql(valuesSql), m_mediaSql(mediaSql)
{
    m_thread = std::thread([this] { run(); });
}

ValuesAhead::~ValuesAhead()
{
    m_ready.stop();
    m_thread.join();
}

int ValuesAhead::read(sqlite3_stmt* values, sqlite3_stmt* media, qlonglong productNo, ProductRows& p)
{
    p.productNo = productNo;
    // The catalogue holds UTF-8: asking for UTF-16 would have SQLite
    // convert every value into a buffer of its own first.
    auto put = [&p](sqlite3_stmt* st, int col, std::vector<ProductRows::Piece>& out) {
        const unsigned char* t = sqlite3_column_text(st, col);
        if (!t) {
            out.push_back({0, -1});
            return;
        }
        const int size = sqlite3_column_bytes(st, col);
        out.push_back({int(p.text.size()), size});
        p.text.append(reinterpret_cast<const char*>(t), size_t(size));
    };
    int rc;
    sqlite3_bind_int64(values, 1, productNo);
    while ((rc = sqlite3_step(values)) == SQLITE_ROW) {
        put(values, 0, p.values);
        put(values, 1, p.values);
    }
    sqlite3_reset(values);
    if (rc != SQLITE_DONE)
        return rc;
    sqlite3_bind_int64(media, 1, productNo);
    while ((rc = sqlite3_step(media)) == SQLITE_ROW)
        for (int col = 0; col < 3; ++col)
            put(media, col, p.media);
    sqlite3_reset(media);
    return rc;
}

void ValuesAhead::run()
{
    sqlite3* db = nullptr;
    sqlite3_stmt* values = nullptr;
    sqlite3_stmt* media = nullptr;
    // One read transaction for the whole walk, as the export's own.
    bool ok = sqlite3_open_v2(m_file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
                  == SQLITE_OK
              && sqlite3_busy_timeout(db, 5000) == SQLITE_OK
              && sqlite3_prepare_v2(db, m_valuesSql, -1, &values, nullptr) == SQLITE_OK
              && sqlite3_prepare_v2(db, m_mediaSql, -1, &media, nullptr) == SQLITE_OK
              && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < m_products.size(); ++i) {
        ProductRows p;
        ok = read(values, media, m_products[i], p) == SQLITE_DONE;
        p.failed = !ok;
        if (!m_ready.push(std::move(p)))
            break;
    }
    sqlite3_finalize(values);
    sqlite3_finalize(media);
    if (db)
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    m_ready.finish();
}

bool ValuesAhead::take(qlonglong productNo, ProductRows& out)
{
    if (m_ready.pop(out) && out.productNo == productNo && !out.failed)
        return true;
    m_ready.stop();
    return false;
}

} // namespace tomarel::onix
