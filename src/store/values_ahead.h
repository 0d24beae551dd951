#pragma once
// The stored values and pictures of the products an export writes: read one
// product at a time, or read ahead on a thread and a read-only connection of
// their own: reading them is about a quarter of the export's work, and it
// can go on while the products before are built and written.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>

#include "platform/read_ahead_queue.h"

#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace tomarel::store {

class DirectStatement;
class TDM;

// One product's rows as SQLite gave them, as UTF-8 in one buffer.
struct ProductRows {
    qlonglong productNo = 0;
    std::string text;
    struct Piece {
        int at = 0;
        int size = -1; // -1: NULL
    };
    // ATTR_ID, CURR_VALUE, ATTR_ID, ... in ATTR_ID, SEQUENCE_NO order.
    std::vector<Piece> values;
    // type, link type, link, type, ... in MEDIA_FILE_NO order.
    std::vector<Piece> media;
    bool failed = false; // the read went wrong: read it again directly

    QString piece(const Piece& p) const
    {
        return p.size < 0 ? QString() : QString::fromUtf8(text.data() + p.at, p.size);
    }
};

// The two reads of one product, prepared once on a connection.
class ProductRowsReader {
public:
    // On the catalogue's own connection; throws platform::TomarelError.
    explicit ProductRowsReader(const TDM& dm);
    ~ProductRowsReader();
    ProductRowsReader(const ProductRowsReader&) = delete;
    ProductRowsReader& operator=(const ProductRowsReader&) = delete;

    // Throws platform::TomarelError.
    void read(qlonglong productNo, ProductRows& out);

private:
    friend class ValuesAhead;
    explicit ProductRowsReader(sqlite3* db);
    std::unique_ptr<DirectStatement> m_values, m_media;
};

class ValuesAhead {
public:
    // Reads, in this order, the products of the catalogue's file; null when
    // it is not a file a second connection can open. Only outside a
    // transaction of the caller's: the second connection would not see what
    // it has not committed. On the server, on the catalogue's own connection,
    // a few hundred products in one statement (each statement is a round
    // trip there).
    static std::unique_ptr<ValuesAhead> start(const QSqlDatabase& catalogue, std::vector<qlonglong> products);
    ~ValuesAhead();
    ValuesAhead(const ValuesAhead&) = delete;
    ValuesAhead& operator=(const ValuesAhead&) = delete;

    // The next product's rows when it is `productNo` and they could be read;
    // otherwise false, and the reading ahead stops: the caller reads itself.
    bool take(qlonglong productNo, ProductRows& out);

private:
    ValuesAhead(QByteArray file, std::vector<qlonglong> products);
    ValuesAhead(const QSqlDatabase& server, std::vector<qlonglong> products);
    void run();
    // The server's next products; false when they could not be read.
    bool readServerChunk();

    QSqlDatabase m_server; // invalid for a file
    std::unique_ptr<DirectStatement> m_serverValues, m_serverMedia;
    size_t m_nextProduct = 0;
    std::deque<ProductRows> m_chunk;

    const QByteArray m_file;
    const std::vector<qlonglong> m_products;
    platform::ReadAheadQueue<ProductRows> m_ready{64};
    std::thread m_thread; // last: started when everything above exists
};

} // namespace tomarel::store
