#include "store/values_ahead.h"

#include "platform/error.h"
#include "store/tdm_internal.h"

#include <sqlite3.h>

namespace tomarel::store {

namespace {

const QString kValuesSql = QStringLiteral(
    "SELECT ATTR_ID, CURR_VALUE FROM ATTR_VALUES WHERE PRODUCT_NO = ? ORDER BY ATTR_ID, SEQUENCE_NO");
const QString kMediaSql = QStringLiteral("SELECT MEDIA_FILE_TYPE_CODE, MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK "
                                         "FROM MEDIA_FILES WHERE PRODUCT_NO = ? ORDER BY MEDIA_FILE_NO");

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
    p.productNo = productNo;
    // The catalogue holds UTF-8: asking for UTF-16 would have SQLite
    // convert every value into a buffer of its own first.
    auto put = [&p](const DirectStatement& st, int col, std::vector<ProductRows::Piece>& out) {
        const QByteArrayView t = st.utf8View(col);
        if (!t.data()) {
            out.push_back({0, -1});
            return;
        }
        out.push_back({int(p.text.size()), int(t.size())});
        p.text.append(t.data(), size_t(t.size()));
    };
    {
        StatementUse use(*m_values);
        m_values->bind(1, productNo);
        while (m_values->step()) {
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
    sqlite3* handle = sqliteHandle(catalogue);
    const char* file = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    // An in-memory or temporary catalogue has no file to share.
    if (!file || !*file || products.empty())
        return nullptr;
    return std::unique_ptr<ValuesAhead>(new ValuesAhead(QByteArray(file), std::move(products)));
}

ValuesAhead::ValuesAhead(QByteArray file, std::vector<qlonglong> products)
    : m_file(std::move(file)), m_products(std::move(products))
{
    m_thread = std::thread([this] { run(); });
}

ValuesAhead::~ValuesAhead()
{
    m_ready.stop();
    m_thread.join();
}

void ValuesAhead::run()
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(m_file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
                  == SQLITE_OK
              && sqlite3_busy_timeout(db, 5000) == SQLITE_OK;
    {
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
        for (size_t i = 0; ok && i < m_products.size(); ++i) {
            ProductRows p;
            try {
                reader->read(m_products[i], p);
            } catch (const platform::TomarelError&) {
                ok = false;
            }
            p.failed = !ok;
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
    m_ready.finish();
}

bool ValuesAhead::take(qlonglong productNo, ProductRows& out)
{
    if (m_ready.pop(out) && out.productNo == productNo && !out.failed)
        return true;
    m_ready.stop();
    return false;
}

} // namespace tomarel::store
