/*
 * Collects the attribute values and media rows of products, either one product at a time on a
 * connection or ahead of the consumer. For a catalogue in a file, a worker thread walks the
 * product list on its own read-only connection and pushes each product into a bounded queue, which
 * take() pops. For a server there is no thread: take() fills a chunk itself whenever the last one
 * is used up. In both modes the consumer must ask for products in the order of the list, since a
 * mismatch ends the reading ahead.
 */
#include "store/values_ahead.h"

#include "platform/error.h"
#include "store/pg/pg_sql.h"
#include "store/tdm_internal.h"

#include <map>

#include <sqlite3.h>

namespace tomarel::store {

namespace {

const QString kValuesSql = QStringLiteral(
    "SELECT ATTR_ID, CURR_VALUE FROM ATTR_VALUES WHERE PRODUCT_NO = ? ORDER BY ATTR_ID, SEQUENCE_NO");
const QString kMediaSql = QStringLiteral("SELECT MEDIA_FILE_TYPE_CODE, MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK "
                                         "FROM MEDIA_FILES WHERE PRODUCT_NO = ? ORDER BY MEDIA_FILE_NO");

// Products read in one statement on the server.
constexpr size_t kServerChunk = 500;

// A text of the rows into the product's one buffer (NULL as no piece).
void putPiece(ProductRows& p, QByteArrayView t, std::vector<ProductRows::Piece>& out)
{
    // A null pointer means NULL, while an empty text has a pointer and becomes a piece of size 0.
    if (!t.data()) {
        out.push_back({0, -1});
        return;
    }
    // Pieces hold offsets and not pointers, because p.text may move in memory as it grows. "12"
    // followed by "abc" gives {0, 2} and {2, 3}.
    out.push_back({int(p.text.size()), int(t.size())});
    p.text.append(t.data(), size_t(t.size()));
}

} // namespace

ProductRowsReader::ProductRowsReader(const TDM& dm)
    : m_values(std::make_unique<DirectStatement>()), m_media(std::make_unique<DirectStatement>())
{
    // On either engine; not persistent, as the import's statements.
    m_values->prepare(dm.database(), kValuesSql, false);
    m_media->prepare(dm.database(), kMediaSql, false);
}

ProductRowsReader::ProductRowsReader(sqlite3* db)
    : m_values(std::make_unique<DirectStatement>()), m_media(std::make_unique<DirectStatement>())
{
    // Not persistent, as the import's statements.
    m_values->prepare(db, kValuesSql, false);
    m_media->prepare(db, kMediaSql, false);
}

ProductRowsReader::~ProductRowsReader() = default;

void ProductRowsReader::read(qlonglong productNo, ProductRows& p)
{
    // Rows are appended and nothing is cleared, so p has to come in empty.
    p.productNo = productNo;
    // The catalogue holds UTF-8: asking for UTF-16 would have SQLite
    // convert every value into a buffer of its own first.
    auto put = [&p](const DirectStatement& st, int col, std::vector<ProductRows::Piece>& out) {
        putPiece(p, st.utf8View(col), out);
    };
    {
        StatementUse use(*m_values);
        m_values->bind(1, productNo);
        while (m_values->step()) {
            // Two pieces a row: row k lies at values[2k] and values[2k + 1]. Media rows take three
            // pieces each in the same way.
            put(*m_values, 0, p.values);
            put(*m_values, 1, p.values);
        }
    }
    StatementUse use(*m_media);
    m_media->bind(1, productNo);
    while (m_media->step())
        for (int col = 0; col < 3; ++col)
            put(*m_media, col, p.media);
}

std::unique_ptr<ValuesAhead> ValuesAhead::start(const QSqlDatabase& catalogue, std::vector<qlonglong> products)
{
    // The server variant starts no thread; its statements run inside take(), on the caller's
    // thread.
    if (pg::isServer(catalogue))
        return products.empty() ? nullptr : std::unique_ptr<ValuesAhead>(new ValuesAhead(catalogue, std::move(products)));
    sqlite3* handle = sqliteHandle(catalogue);
    const char* file = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    // An in-memory or temporary catalogue has no file to share.
    if (!file || !*file || products.empty())
        return nullptr;
    // The path is copied, as the pointer belongs to the SQLite connection.
    return std::unique_ptr<ValuesAhead>(new ValuesAhead(QByteArray(file), std::move(products)));
}

ValuesAhead::ValuesAhead(QByteArray file, std::vector<qlonglong> products)
    : m_file(std::move(file)), m_products(std::move(products))
{
    m_thread = std::thread([this] { run(); });
}

ValuesAhead::ValuesAhead(const QSqlDatabase& server, std::vector<qlonglong> products)
    : m_server(server), m_products(std::move(products))
{
}

ValuesAhead::~ValuesAhead()
{
    // The order matters: run() leaves its loop early when push() returns false, so joining first
    // would mean waiting for the whole product list.
    m_ready.stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool ValuesAhead::readServerChunk()
{
    try {
        // Prepared at the first chunk, so a failure here turns into false from take() and start()
        // never throws for it.
        if (!m_serverValues) {
            m_serverValues = std::make_unique<DirectStatement>();
            m_serverMedia = std::make_unique<DirectStatement>();
            m_serverValues->prepare(m_server,
                QStringLiteral("SELECT PRODUCT_NO, ATTR_ID, CURR_VALUE FROM ATTR_VALUES WHERE PRODUCT_NO = "
                               "ANY(CAST(? AS integer[])) ORDER BY PRODUCT_NO, ATTR_ID, SEQUENCE_NO"));
            m_serverMedia->prepare(m_server,
                QStringLiteral("SELECT PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK "
                               "FROM MEDIA_FILES WHERE PRODUCT_NO = ANY(CAST(? AS integer[])) "
                               "ORDER BY PRODUCT_NO, MEDIA_FILE_NO"));
        }
        const size_t end = std::min(m_products.size(), m_nextProduct + kServerChunk);
        // The chunk goes over as one array parameter, for example {7,9}, so the statement text is
        // the same for any number of products.
        QByteArray list = "{";
        std::map<qlonglong, size_t> at;
        for (size_t i = m_nextProduct; i < end; ++i) {
            list += (i > m_nextProduct ? "," : "") + QByteArray::number(m_products[i]);
            // Entries are made in list order before any row arrives: a product without rows still
            // gets its empty entry, and the order of m_chunk does not depend on the server's
            // sorting. A number repeated within the chunk gets one entry.
            if (at.emplace(m_products[i], m_chunk.size()).second) {
                m_chunk.emplace_back();
                m_chunk.back().productNo = m_products[i];
            }
        }
        list += '}';
        m_nextProduct = end;
        for (auto* q : { m_serverValues.get(), m_serverMedia.get() }) {
            StatementUse use(*q);
            q->bindTerminated(1, list.constData());
            const bool values = q == m_serverValues.get();
            while (q->step()) {
                const auto it = at.find(q->integer(0));
                if (it == at.end())
                    continue;
                ProductRows& p = m_chunk[it->second];
                // Column 0 served to find the product; starting at 1 leaves the same piece layout
                // as ProductRowsReader::read().
                for (int col = 1; col < q->columnCount(); ++col)
                    putPiece(p, q->utf8View(col), values ? p.values : p.media);
            }
        }
        return true;
    } catch (const platform::TomarelError&) {
        return false;
    }
}

void ValuesAhead::run()
{
    sqlite3* db = nullptr;
    // The connection stays on this thread, so it needs no mutex. A lock held by another connection
    // is waited for up to 5 seconds.
    bool ok = sqlite3_open_v2(m_file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
                  == SQLITE_OK
              && sqlite3_busy_timeout(db, 5000) == SQLITE_OK;
    {
        // This block destroys the reader and the statements before sqlite3_close(), which refuses
        // a connection that still has unfinalized statements.
        DirectStatement begin, commit;
        std::unique_ptr<ProductRowsReader> reader;
        try {
            if (ok) {
                reader.reset(new ProductRowsReader(db));
                begin.prepare(db, QStringLiteral("BEGIN"));
                commit.prepare(db, QStringLiteral("COMMIT"));
                // One read transaction for the whole walk, as the export's own.
                begin.run();
            }
        } catch (const platform::TomarelError&) {
            ok = false;
        }
        // Room as the last product needed, so that the buffers of the next
        // do not grow step by step.
        size_t text = 0, values = 0, media = 0;
        for (size_t i = 0; ok && i < m_products.size(); ++i) {
            ProductRows p;
            // Each product is moved away with its buffers, so the next starts from nothing: after
            // a text of 1000 bytes, 1500 are reserved.
            p.text.reserve(text + text / 2);
            p.values.reserve(values + values / 2);
            p.media.reserve(media);
            try {
                reader->read(m_products[i], p);
            } catch (const platform::TomarelError&) {
                ok = false;
            }
            // A product whose read failed is still pushed, marked as failed, and the loop then
            // ends because ok is false.
            p.failed = !ok;
            // Sizes are noted before push() takes the contents of p.
            text = p.text.size();
            values = p.values.size();
            media = p.media.size();
            if (!m_ready.push(std::move(p)))
                break;
        }
        try {
            if (commit.isPrepared())
                commit.run();
        } catch (const platform::TomarelError&) {
            // Only read: nothing is lost with the transaction.
        }
    }
    sqlite3_close(db);
    // Reached after a failed open as well, so that take() does not wait for products that will
    // never come.
    m_ready.finish();
}

bool ValuesAhead::take(qlonglong productNo, ProductRows& out)
{
    if (m_server.isValid()) {
        if (m_chunk.empty() && (m_nextProduct >= m_products.size() || !readServerChunk()))
            return false;
        if (m_chunk.empty() || m_chunk.front().productNo != productNo) {
            // Out of step: the caller reads the rest itself.
            m_chunk.clear();
            m_nextProduct = m_products.size();
            return false;
        }
        out = std::move(m_chunk.front());
        m_chunk.pop_front();
        return true;
    }
    // On false, out may already hold another product's rows or a partial read; it must be emptied
    // before read() appends to it.
    if (m_ready.pop(out) && out.productNo == productNo && !out.failed)
        return true;
    m_ready.stop();
    return false;
}

} // namespace tomarel::store
