#pragma once
// The stored values and pictures of the products an export is about to
// write, read ahead on a thread and a read-only connection of their own:
// reading them is about a quarter of the export's work, and it can go on
// while the products before are built and written.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "platform/read_ahead_queue.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tomarel::onix {

// One product's rows as SQLite gave them, as UTF-8 in one buffer.
struct ProductRows {
    qlonglong productNo = 0;
    std::string text;
    struct Piece {
        int at = 0;
        int size = -1; // -1: NULL
    };
    std::vector<Piece> values; // ATTR_ID, CURR_VALUE, ATTR_ID, ...
    std::vector<Piece> media;  // type, link type, link, type, ...
    bool failed = false; // the read went wrong: read it again directly

    QString piece(const Piece& p) const
    {
        return p.size < 0 ? QString() : QString::fromUtf8(text.data() + p.at, p.size);
    }
};

class ValuesAhead {
public:
    // Reads, in this order, the products of a catalogue file; null when the
    // catalogue is not a file a second connection can open.
    static std::unique_ptr<ValuesAhead> start(sqlite3* catalogue, std::vector<qlonglong> products,
                                              const char* valuesSql, const char* mediaSql);
    ~ValuesAhead();
    ValuesAhead(const ValuesAhead&) = delete;
    ValuesAhead& operator=(const ValuesAhead&) = delete;

    // The next product's rows when it is `productNo` and they could be read;
    // otherwise false, and the reading ahead stops: the caller reads itself.
    bool take(qlonglong productNo, ProductRows& out);

    // One product's rows through the two statements (values, then media);
    // SQLITE_DONE, or SQLite's error code.
    static int read(sqlite3_stmt* values, sqlite3_stmt* media, qlonglong productNo, ProductRows& p);

private:
    ValuesAhead(QByteArray file, std::vector<qlonglong> products, const char* valuesSql, const char* mediaSql);
    void run();

    const QByteArray m_file;
    const std::vector<qlonglong> m_products;
    const char* const m_valuesSql;
    const char* const m_mediaSql;
    platform::ReadAheadQueue<ProductRows> m_ready{64};
    std::thread m_thread; // last: started when everything above exists
};

} // namespace tomarel::onix
