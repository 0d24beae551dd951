#pragma once

// A zip archive's central directory read one entry at a time, and an
// entry's data read through it: the memory of an unpack does not grow with
// the number of entries (libzip keeps them all, some 300 bytes each).
// Stored and deflated entries, ZIP64 sizes and counts.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace tomarel::transfer {

// An entry's name as stored: UTF-8 when it reads as such, else CP866.
QString DecodeEntryName(const QByteArray& raw);

struct ZipDirEntry {
    quint64 index = 0;
    QByteArray rawName;
    quint16 madeBy = 0; // high byte: the system that wrote it (3 = Unix)
    quint16 flags = 0;
    quint16 method = 0;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    quint32 crc = 0;
    quint32 externalAttributes = 0;
    quint64 packedSize = 0;
    quint64 size = 0;
    quint64 localHeader = 0;

    bool encrypted() const { return flags & 1; }
    bool unixMode() const { return madeBy >> 8 == 3; }
    // The modification time the DOS fields state, in local time.
    qint64 mtime() const;
};

class ZipDirectory {
public:
    // False when the file holds no readable end record.
    bool open(const QString& archive);
    quint64 count() const { return m_count; }
    quint64 archiveSize() const { return m_fileSize; }
    // Back to the first entry.
    void rewind();
    // The next entry; false at the end or on a damaged directory (damaged()).
    bool next(ZipDirEntry& entry);
    bool damaged() const { return m_damaged; }

private:
    QFile m_file;
    quint64 m_fileSize = 0;
    quint64 m_count = 0;
    quint64 m_start = 0; // of the directory
    quint64 m_end = 0;
    quint64 m_position = 0;
    quint64 m_read = 0; // entries read since the rewind
    bool m_damaged = false;
};

// The unpacked bytes of one entry, checked against its stated size and
// check sum once read to the end.
class ZipEntryReader {
public:
    ZipEntryReader(const QString& archive, const ZipDirEntry& entry);
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // Bytes into `buffer`, 0 at the end, -1 on damaged data (also a wrong
    // check sum or size at the end, and a method other than stored or deflated).
    qint64 read(char* buffer, qint64 size);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tomarel::transfer
