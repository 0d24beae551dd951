/*
 * Reads a zip archive's central directory and the data of its entries straight from the file, in
 * constant memory. ZipDirectory::open() finds the directory from the end of the archive, and
 * next() then walks it record by record, filling a ZipDirEntry. A ZipEntryReader takes such an
 * entry, opens the archive for itself and delivers the unpacked bytes, so reading data does not
 * disturb the walk. Failures are sticky: a damaged directory yields no more entries until
 * rewind(), and a failed reader returns -1 from then on.
 */
#include "transfer/zip_directory.h"

#include "platform/user_file.h"

#include <QStringDecoder>

#include <ctime>
#include <iconv.h>
#include <vector>

#include <unistd.h>
#include <zlib.h>

namespace tomarel::transfer {

namespace {

constexpr quint32 kEndRecord = 0x06054b50;
constexpr quint32 kEnd64Locator = 0x07064b50;
constexpr quint32 kEnd64Record = 0x06064b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr quint32 kLocalHeader = 0x04034b50;
// A 32-bit field holding this value means the real one is in the ZIP64 extra field.
constexpr quint32 kMarked32 = 0xFFFFFFFFu;

// Assembles a little-endian number from its last byte down: the bytes 34 12 give 0x1234. The cast
// to quint8 keeps a byte above 0x7F from being sign-extended where char is signed.
quint64 le(const char* p, int bytes)
{
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | quint8(p[i]);
    return v;
}

bool readAt(QFile& f, quint64 at, char* into, qint64 size)
{
    return f.seek(qint64(at)) && f.read(into, size) == size;
}

// Russian Windows archivers store names in the OEM code page without the
// language-encoding flag; every byte of it is defined, so nothing is lost.
QString fromCp866(const QByteArray& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "CP866");
    if (cd == iconv_t(-1))
        return QString::fromLatin1(bytes);
    QByteArray in = bytes;
    // A CP866 character takes at most three bytes in UTF-8, so the output cannot run out of room.
    QByteArray out(in.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        return QString::fromLatin1(bytes);
    out.truncate(out.size() - int(outLeft));
    return QString::fromUtf8(out);
}

} // namespace

// A name flagged as UTF-8 is valid UTF-8; an unflagged one that is valid UTF-8
// comes from a modern tool that left the flag out; anything else is CP866.
QString DecodeEntryName(const QByteArray& raw)
{
    // Stateless makes a sequence cut off at the end of the name count as an error instead of being
    // held for a next call. Decoding happens on conversion to QString, so hasError() must be asked
    // after it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = utf8(raw);
    if (!utf8.hasError())
        return name;
    return fromCp866(raw);
}


qint64 ZipDirEntry::mtime() const
{
    // The date packs years since 1980, month and day into 7, 4 and 5 bits, while tm counts years
    // from 1900 and months from 0: 0x5A21 gives 45, 1 and 1, that is 1 January 2025. Seconds are
    // stored halved, and -1 lets mktime() decide on daylight saving time.
    std::tm t{};
    t.tm_year = ((dosDate >> 9) & 0x7F) + 80;
    t.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
    t.tm_mday = dosDate & 0x1F;
    t.tm_hour = (dosTime >> 11) & 0x1F;
    t.tm_min = (dosTime >> 5) & 0x3F;
    t.tm_sec = (dosTime & 0x1F) * 2;
    t.tm_isdst = -1;
    return qint64(std::mktime(&t));
}

bool ZipDirectory::open(const QString& archive)
{
    const int fd = platform::OpenRegularFile(archive);
    if (fd < 0 || !m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // QFile owns the descriptor only after a successful open, so it is closed by hand here.
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_fileSize = quint64(m_file.size());
    // The end record lies in the last 64 KiB and 22 bytes (its comment at most).
    const quint64 tail = qMin<quint64>(m_fileSize, 65535 + 22);
    QByteArray t(qsizetype(tail), '\0');
    if (tail < 22 || !readAt(m_file, m_fileSize - tail, t.data(), qint64(tail)))
        return false;
    qsizetype at = -1;
    // Searches backwards, starting where a full 22-byte record still fits, and stops at the match
    // nearest the end of the file.
    for (qsizetype i = t.size() - 22; i >= 0 && at < 0; --i)
        if (le(t.constData() + i, 4) == kEndRecord)
            at = i;
    if (at < 0)
        return false;
    const char* e = t.constData() + at;
    m_count = le(e + 10, 2);
    quint64 size = le(e + 12, 4);
    m_start = le(e + 16, 4);
    const quint64 endAt = m_fileSize - tail + quint64(at);
    // A ZIP64 locator is the 20 bytes directly before the end record. Once it is found, the record
    // it points to must be readable, and its 64-bit values replace the short ones.
    if (endAt >= 20) {
        char locator[20];
        if (readAt(m_file, endAt - 20, locator, 20) && le(locator, 4) == kEnd64Locator) {
            char end64[56];
            if (!readAt(m_file, le(locator + 8, 8), end64, 56) || le(end64, 4) != kEnd64Record)
                return false;
            m_count = le(end64 + 32, 8);
            size = le(end64 + 40, 8);
            m_start = le(end64 + 48, 8);
        }
    }
    // The start is tested first so that the subtraction cannot wrap around.
    if (m_start > m_fileSize || size > m_fileSize - m_start)
        return false;
    m_end = m_start + size;
    rewind();
    return true;
}

void ZipDirectory::rewind()
{
    // next() reads sequentially, so the counted position and the file's own position have to be
    // reset together.
    m_position = m_start;
    m_read = 0;
    m_damaged = false;
    m_file.seek(qint64(m_start));
}

bool ZipDirectory::next(ZipDirEntry& entry)
{
    if (m_damaged || m_read >= m_count)
        return false;
    char h[46];
    // The subtraction cannot wrap: m_position only advances past records already found to end
    // within m_end.
    if (m_end - m_position < 46 || m_file.read(h, 46) != 46 || le(h, 4) != kDirectoryEntry) {
        m_damaged = true;
        return false;
    }
    const quint64 nameLength = le(h + 28, 2), extraLength = le(h + 30, 2), commentLength = le(h + 32, 2);
    if (m_end - m_position - 46 < nameLength + extraLength + commentLength) {
        m_damaged = true;
        return false;
    }
    entry.index = m_read;
    entry.madeBy = quint16(le(h + 4, 2));
    entry.flags = quint16(le(h + 8, 2));
    entry.method = quint16(le(h + 10, 2));
    entry.dosTime = quint16(le(h + 12, 2));
    entry.dosDate = quint16(le(h + 14, 2));
    entry.crc = quint32(le(h + 16, 4));
    entry.packedSize = le(h + 20, 4);
    entry.size = le(h + 24, 4);
    entry.externalAttributes = quint32(le(h + 38, 4));
    entry.localHeader = le(h + 42, 4);
    entry.rawName = m_file.read(qint64(nameLength));
    const QByteArray extra = m_file.read(qint64(extraLength));
    if (commentLength)
        m_file.skip(qint64(commentLength));
    if (entry.rawName.size() != qsizetype(nameLength) || extra.size() != qsizetype(extraLength)) {
        m_damaged = true;
        return false;
    }
    // ZIP64: the fields marked as too large follow in their order.
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const quint64 id = le(extra.constData() + at, 2), length = le(extra.constData() + at + 2, 2);
        if (id == 1) {
            qsizetype p = at + 4;
            const qsizetype stop = qMin<qsizetype>(extra.size(), p + qsizetype(length));
            // Only marked fields have a value here, so the order matters: if just packedSize is
            // marked, the first 8 bytes belong to it.
            for (quint64* field : {&entry.size, &entry.packedSize, &entry.localHeader}) {
                if (*field != kMarked32)
                    continue;
                if (p + 8 > stop) {
                    m_damaged = true;
                    return false;
                }
                *field = le(extra.constData() + p, 8);
                p += 8;
            }
        }
        at += 4 + qsizetype(length);
    }
    m_position += 46 + nameLength + extraLength + commentLength;
    ++m_read;
    return true;
}

// Lives on the heap behind the reader's pointer, so the z_stream keeps its address, which zlib
// relies on between calls.
struct ZipEntryReader::State {
    QFile file;
    ZipDirEntry entry;
    bool ok = false;
    bool finished = false;
    quint64 packedLeft = 0;
    quint64 produced = 0;
    uLong crc = crc32(0, nullptr, 0);
    z_stream z{};
    // Set only after inflateInit2() succeeds, so the destructor ends no stream that was never set
    // up.
    bool inflating = false;
    std::vector<char> input = std::vector<char>(1 << 16);

    ~State()
    {
        if (inflating)
            inflateEnd(&z);
    }
};

// Any early return leaves ok false, which the caller sees as -1 from the first read().
ZipEntryReader::ZipEntryReader(const QString& archive, const ZipDirEntry& entry) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.entry = entry;
    const int fd = platform::OpenRegularFile(archive);
    if (fd < 0 || !s.file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    char h[30];
    if (entry.encrypted() || (entry.method != 0 && entry.method != 8) || !readAt(s.file, entry.localHeader, h, 30)
        || le(h, 4) != kLocalHeader)
        return;
    // The local header has name and extra lengths of its own, which may differ from the
    // directory's. With the header at 100, a 5-byte name and 28 extra bytes, the data starts at
    // 163.
    const quint64 data = entry.localHeader + 30 + le(h + 26, 2) + le(h + 28, 2);
    if (data > quint64(s.file.size()) || entry.packedSize > quint64(s.file.size()) - data || !s.file.seek(qint64(data)))
        return;
    s.packedLeft = entry.packedSize;
    if (entry.method == 8) {
        // Negative window bits select raw deflate, as zip data carries no zlib header or trailer.
        if (inflateInit2(&s.z, -MAX_WBITS) != Z_OK)
            return;
        s.inflating = true;
    }
    s.ok = true;
}

ZipEntryReader::~ZipEntryReader() = default;

qint64 ZipEntryReader::read(char* buffer, qint64 size)
{
    State& s = *m_state;
    if (!s.ok)
        return -1;
    qint64 n = 0;
    if (s.entry.method == 0) {
        const qint64 want = qint64(qMin<quint64>(quint64(size), s.packedLeft));
        n = want ? s.file.read(buffer, want) : 0;
        // The comma expression records the failure and returns -1.
        if (n < 0 || (want > 0 && n == 0))
            return s.ok = false, -1;
        s.packedLeft -= quint64(n);
        s.finished = s.packedLeft == 0;
    } else {
        s.z.next_out = reinterpret_cast<Bytef*>(buffer);
        s.z.avail_out = uInt(qMin<qint64>(size, 1 << 30));
        while (s.z.avail_out > 0 && !s.finished) {
            // Refills only when zlib has used up its input, and never reads beyond the entry's
            // packed bytes.
            if (s.z.avail_in == 0 && s.packedLeft > 0) {
                const qint64 got = s.file.read(s.input.data(), qint64(qMin<quint64>(s.input.size(), s.packedLeft)));
                if (got <= 0)
                    return s.ok = false, -1;
                s.packedLeft -= quint64(got);
                s.z.next_in = reinterpret_cast<Bytef*>(s.input.data());
                s.z.avail_in = uInt(got);
            }
            const int rc = inflate(&s.z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END)
                s.finished = true;
            else if (rc != Z_OK || (s.z.avail_in == 0 && s.packedLeft == 0 && s.z.avail_out > 0))
                return s.ok = false, -1;
        }
        n = qint64(reinterpret_cast<char*>(s.z.next_out) - buffer);
    }
    s.crc = crc32(s.crc, reinterpret_cast<const Bytef*>(buffer), uInt(n));
    s.produced += quint64(n);
    // The check runs on the call that returns 0, not on the one delivering the last bytes. For
    // 100000 bytes read through a 65536-byte buffer, the calls give 65536, 34464, then 0 or -1, so
    // a caller must read on to 0 before relying on the data.
    if (n == 0 && s.finished && (s.crc != s.entry.crc || s.produced != s.entry.size))
        return s.ok = false, -1;
    return n;
}

} // namespace tomarel::transfer
