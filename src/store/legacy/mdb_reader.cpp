// Reading legacy Access (Jet 3 and Jet 4) catalogues through libmdb, for the
// migration to SQLite and the reference update from upd.mdb. libmdb hands
// out raw field bytes; this file turns them into the values mdb_reader.h
// lists (exact decimal text for money, local dates, UTF-8 text whatever the
// file's code page), reading memo and OLE values from their long-value rows.

#include "store/legacy/mdb_reader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace tomarel::store {

namespace {

const QString kMissingFile = QStringLiteral("Файл не найден: ");
const QString kUnreadableFile = QStringLiteral("Не удается прочитать файл: ");
const QString kNotAccessFile = QStringLiteral("Файл не является базой данных Microsoft Access: ");
const QString kNoTable = QStringLiteral("В базе данных Access нет таблицы ");
const QString kDamagedRow = QStringLiteral("Не удалось прочитать строку таблицы %1 базы данных Access");

const QString kMissingRows =
    QStringLiteral("В таблице %1 прочитано строк %2 из %3: файл базы данных Access поврежден");

constexpr int kOffsetMask = 0x1fff; // row offsets carry lookup/deleted flags above
// Size of the fixed part of a long-value field. readLongValue takes the length and flags from
// bytes 0-3 and the page/row pointer from bytes 4-7; inline data starts at byte 12.
constexpr int kMemoHeader = 12;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The little-endian helpers build numbers byte by byte, so neither the host's byte order nor the
// alignment of the field matters. Bytes 34 12 give 0x1234. They check no length: the caller must
// have the bytes.
quint16 le16(const unsigned char* p) { return quint16(p[0] | (p[1] << 8)); }
quint32 le32(const unsigned char* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
qint64 le64(const unsigned char* p)
{
    // The value is gathered unsigned, from the top byte down, and turned signed at the end;
    // shifting a negative signed value is avoided this way.
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return qint64(v);
}
double leDouble(const unsigned char* p)
{
    quint64 bits = quint64(le64(p));
    double d;
    // Copies the bit pattern instead of casting the pointer, which would break the aliasing and
    // alignment rules.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
float leFloat(const unsigned char* p)
{
    quint32 bits = le32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A type code not listed here becomes Other. Such a column still goes through: decode hands out
// its raw bytes and sqliteType declares it BLOB.
MdbType typeOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL: return MdbType::Boolean;
    case MDB_BYTE: return MdbType::Byte;
    case MDB_INT: return MdbType::Integer;
    case MDB_LONGINT: return MdbType::LongInteger;
    case MDB_MONEY: return MdbType::Currency;
    case MDB_FLOAT: return MdbType::Single;
    case MDB_DOUBLE: return MdbType::Double;
    case MDB_DATETIME: return MdbType::DateTime;
    case MDB_BINARY: return MdbType::Binary;
    case MDB_TEXT: return MdbType::Text;
    case MDB_OLE: return MdbType::Ole;
    case MDB_MEMO: return MdbType::Memo;
    case MDB_REPID: return MdbType::Guid;
    case MDB_NUMERIC: return MdbType::Numeric;
    default: return MdbType::Other;
    }
}

// Exact text of a scaled integer: 35000 with 4 decimals is "3.5000".
QString scaledDecimal(qint64 units, int decimals)
{
    const bool negative = units < 0;
    // Through unsigned so that the most negative value does not overflow.
    quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    quint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    QString text = QString::number(magnitude / scale);
    // The padding keeps the zeros after the point: 1000500 units with 4 decimals leave the
    // remainder 500, which must read "0500" to give "100.0500". The sign is added last because the
    // whole part of -5 units is 0; the result is "-0.0005".
    if (decimals > 0)
        text += QLatin1Char('.') + QString::number(magnitude % scale).rightJustified(decimals, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

// Access dates count days from 1899-12-30; the fraction is the time of day
// and keeps its sign apart from the day part for dates before the epoch.
QDateTime jetDate(double value)
{
    // For -1.25 the day part is -1 and the fraction 0.25, which gives 1899-12-29 06:00. Using
    // floor here would give -2 and 0.75, a different moment.
    const double days = std::trunc(value);
    const double fraction = std::fabs(value - days);
    // A binary fraction seldom hits a second exactly, so it is rounded. A fraction of 0.999999
    // gives 86399.9 and rounds to 86400; QTime::addSecs would wrap that to 00:00 of the same day,
    // hence the carry into the date below.
    qint64 seconds = std::llround(fraction * 86400.0);
    QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    if (seconds >= 86400) { // rounding reached midnight
        date = date.addDays(1);
        seconds -= 86400;
    }
    // Wall-clock time as stored: no shift across daylight-saving changes.
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)), Qt::LocalTime);
}

// Reads 16 bytes, so the caller checks the length first. Bytes 00 01 02 ... 0F become
// {03020100-0504-0706-0809-0A0B0C0D0E0F}: three groups reversed, the last two in stored order.
QString guidText(const unsigned char* p)
{
    // Stored like a Windows GUID: the first three groups little-endian.
    auto hex = [](const unsigned char* b, int n, bool reverse) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QStringLiteral("%1").arg(b[reverse ? n - 1 - i : i], 2, 16, QLatin1Char('0'));
        return s.toUpper();
    };
    return QLatin1Char('{') + hex(p, 4, true) + QLatin1Char('-') + hex(p + 4, 2, true) + QLatin1Char('-')
        + hex(p + 6, 2, true) + QLatin1Char('-') + hex(p + 8, 2, false) + QLatin1Char('-')
        + hex(p + 10, 6, false) + QLatin1Char('}');
}

// Charset of the single-byte text of a Jet 3 file (Jet 4 stores UTF-16).
// This workstation's catalogues are Russian: a file whose header names no
// code page other than the Western default is read as windows-1251.
QByteArray jet3Charset(const MdbHandle* mdb)
{
    // A non-empty environment variable wins over the file's header, and its text goes to
    // iconv_open as it stands. setUtf8Conversion falls back to CP1251 if iconv does not know the
    // name.
    if (const char* forced = std::getenv("MDB_JET3_CHARSET"); forced && *forced)
        return forced;
    const int cp = mdb->f->code_page;
    // 1252 is left out of the accepted range on purpose of the rule above: 1250 gives "CP1250",
    // while 1252, 0 or an unlisted number gives "CP1251".
    if (cp == 874 || cp == 932 || cp == 936 || cp == 949 || cp == 950 || (cp >= 1250 && cp <= 1258 && cp != 1252))
        return "CP" + QByteArray::number(cp);
    return "CP1251";
}

// libmdb converts text with the iconv descriptors in the handle; what it sets
// up by itself depends on the environment (MDBICONV) and, for Jet 3, on a
// guess. Reset them so that every name and value reaches us as UTF-8: Jet 4
// text (also with its Unicode compression, which libmdb expands before the
// conversion) from UTF-16LE, Jet 3 text from the file's code page.
void setUtf8Conversion(MdbHandle* mdb)
{
    // Releases the descriptors libmdb opened for itself before they are overwritten below;
    // otherwise they would leak.
    mdb_iconv_close(mdb);
    QByteArray source = IS_JET3(mdb) ? jet3Charset(mdb) : QByteArray("UTF-16LE");
    mdb->iconv_in = iconv_open("UTF-8", source.constData());
    // iconv_open reports an unknown charset with the value -1, not null. `source` is changed
    // together with the descriptor so that iconv_out below converts to the same charset that
    // iconv_in reads.
    if (mdb->iconv_in == iconv_t(-1)) {
        source = "CP1251";
        mdb->iconv_in = iconv_open("UTF-8", source.constData());
    }
    mdb->iconv_out = iconv_open(source.constData(), "UTF-8");
}

QString decodeText(MdbHandle* mdb, const unsigned char* src, size_t len)
{
    if (len == 0)
        return QString(QLatin1String(""));
    // A byte of the code pages above grows to at most three UTF-8 bytes, and so does a two-byte
    // UTF-16 unit, so three times the input is enough; the spare bytes leave room for the
    // terminator.
    std::vector<char> out(len * 3 + 16);
    const int n = mdb_unicode2ascii(mdb, reinterpret_cast<const char*>(src), len, out.data(), out.size());
    // The returned length is trusted only when it fits the buffer. Otherwise the text is measured
    // up to its terminator, with the buffer size as the limit, so nothing beyond the buffer is
    // read.
    const size_t used = (n >= 0 && size_t(n) < out.size()) ? size_t(n) : strnlen(out.data(), out.size());
    return QString::fromUtf8(out.data(), qsizetype(used));
}

// Memo and OLE values live in "long value" rows: inline after the 12-byte
// header, in one row elsewhere, or in a chain of rows each starting with the
// page/row of the next one.
bool readLongValue(MdbHandle* mdb, const unsigned char* field, int fieldLen, QByteArray* out)
{
    out->clear();
    if (fieldLen < kMemoHeader)
        return false;
    // The low 30 bits hold the length, bit 31 marks inline data and bit 30 a value in a single
    // row. 0x80000005 is five inline bytes, 0x40000064 is 100 bytes in one row, and 0x00002000 is
    // 8192 bytes in a chain.
    const quint32 header = le32(field);
    const quint32 total = header & 0x3fffffff;
    if (header & 0x80000000u) {
        const int len = fieldLen - kMemoHeader;
        // The length comes from the file and may exceed what the field holds; taking the smaller
        // one keeps the copy inside the field.
        out->append(reinterpret_cast<const char*>(field + kMemoHeader), qMin<qint64>(len, total));
        return true;
    }
    quint32 pgRow = le32(field + 4);
    const bool single = header & 0x40000000u;
    // With neither flag set, the remaining bits of the top byte must be zero, so a chained value
    // is shorter than 16 MiB. Another pattern is a form this reader does not know and fails.
    if (!single && (header & 0xff000000u) != 0)
        return false;
    // Counts chain rows to stop a pointer loop. The size test alone would not: rows of exactly 4
    // bytes carry a pointer and no data, so a ring of them would never reach `total`.
    int guard = 0;
    while (pgRow != 0 && quint32(out->size()) < total) {
        void* buf = nullptr;
        int off = 0;
        size_t len = 0;
        if (mdb_find_pg_row(mdb, int(pgRow), &buf, &off, &len) != 0 || !buf)
            return false;
        const auto* row = static_cast<const unsigned char*>(buf) + (off & kOffsetMask);
        // Offset and length come from the page's own row table, so the row must be shown to end
        // within the page before its bytes are copied.
        if ((off & kOffsetMask) + len > size_t(mdb->fmt->pg_size))
            return false;
        if (single) {
            out->append(reinterpret_cast<const char*>(row), qint64(len));
            break;
        }
        // A chained row needs at least its 4-byte pointer; a shorter one would make `len - 4` wrap
        // around, since `len` is unsigned.
        if (len < 4)
            return false;
        // Pointer and data are both taken before the next mdb_find_pg_row call, which may load
        // another page. A zero pointer ends the chain.
        pgRow = le32(row);
        out->append(reinterpret_cast<const char*>(row + 4), qint64(len - 4));
        if (++guard > 1000000)
            return false;
    }
    if (quint32(out->size()) > total)
        out->truncate(qsizetype(total));
    return true;
}

// Forward-only walk over one table, holding the decoded values of the current row. It owns the
// table definition and frees it, but only borrows the libmdb handle, so the MdbReader that made it
// must stay open while rows are read.
class MdbTableCursor final : public MdbTable {
public:
    MdbTableCursor(MdbHandle* mdb, MdbTableDef* table, QList<MdbColumn> columns)
        : m_mdb(mdb), m_table(table), m_columns(std::move(columns))
    {
        m_name = QString::fromUtf8(table->name);
        mdb_rewind_table(m_table);
        m_read = 0;
    }
    ~MdbTableCursor() override { mdb_free_tabledef(m_table); }

    const QString& name() const override { return m_name; }
    const QList<MdbColumn>& columns() const override { return m_columns; }
    int rowCountHint() const override { return int(m_table->num_rows); }
    // QList::value returns an invalid QVariant for an index out of range, so asking before the
    // first next(), after the end or for a column that does not exist does no harm.
    QVariant value(int column) const override { return m_values.value(column); }
    QVariantList values() const override { return m_values; }
    QString error() const override { return m_error; }

    // False means either the end of the table or a failure; only error() tells them apart, so
    // callers must check it after the loop. Once an error is set, further calls return false
    // without touching libmdb, and no values of a broken row stay behind.
    bool next() override
    {
        m_values.clear();
        if (!m_error.isEmpty())
            return false;
        if (!mdb_fetch_row(m_table)) {
            // libmdb ends the scan quietly at a page it cannot read; the row
            // count of the table definition tells a damaged file.
            if (m_read < m_table->num_rows)
                m_error = kMissingRows.arg(m_name).arg(m_read).arg(m_table->num_rows);
            return false;
        }
        ++m_read;
        if (!crackCurrentRow()) {
            m_error = kDamagedRow.arg(m_name);
            m_values.clear();
            return false;
        }
        return true;
    }

private:
    bool crackCurrentRow()
    {
        int start = 0;
        size_t size = 0;
        // After a fetch cur_row already points past the row just delivered, so the current one is
        // cur_row - 1. The zero test keeps that from becoming row -1.
        if (m_table->cur_row == 0 || mdb_find_row(m_mdb, int(m_table->cur_row) - 1, &start, &size) != 0)
            return false;
        start &= kOffsetMask;
        std::vector<MdbField> fields(qMax<size_t>(m_table->num_cols, 1) + 1);
        const int n = mdb_crack_row(m_table, start, size, fields.data());
        // mdb_crack_row reports failure with a negative number. The column count is cast to int
        // because in an unsigned comparison -1 would look like a huge count and pass.
        if (n < int(m_table->num_cols))
            return false;
        m_values.reserve(m_columns.size());
        // Fields, libmdb's columns and m_columns share one order, which makes index i mean the
        // same column in all three and in value().
        for (unsigned i = 0; i < m_table->num_cols; ++i) {
            QVariant v;
            if (!decode(i, fields[i], &v))
                return false;
            m_values.append(v);
        }
        return true;
    }

    // Turns one raw field into a value. False means malformed bytes and makes next() fail for the
    // whole row; a database null is a normal result, returned as an invalid QVariant.
    bool decode(unsigned index, const MdbField& f, QVariant* out)
    {
        // The leading :: picks libmdb's struct; the plain name is this namespace's own MdbColumn.
        // The same holds for MdbIndex in indexes().
        const auto* col = static_cast<const ::MdbColumn*>(g_ptr_array_index(m_table->columns, index));
        const int type = col->col_type;
        // Must come before the null test below, which would turn every false into a null.
        if (type == MDB_BOOL) {
            // Booleans live in the null mask: a set bit is true.
            *out = QVariant(!f.is_null);
            return true;
        }
        if (f.is_null) {
            *out = QVariant();
            return true;
        }
        const int pgSize = int(m_mdb->fmt->pg_size);
        if (f.start < 0 || f.siz < 0 || f.start + f.siz > pgSize)
            return false;
        const unsigned char* p = m_mdb->pg_buf + f.start;
        // A fixed-width value shorter than its type fails the row instead of being completed with
        // bytes of the neighbouring field.
        auto need = [&](int bytes) { return f.siz >= bytes; };
        switch (type) {
        case MDB_BYTE:
            if (!need(1)) return false;
            *out = int(p[0]);
            return true;
        case MDB_INT:
            // The cast to qint16 restores the sign before widening: FF FF is -1, not 65535.
            if (!need(2)) return false;
            *out = int(qint16(le16(p)));
            return true;
        case MDB_LONGINT:
            if (!need(4)) return false;
            *out = int(qint32(le32(p)));
            return true;
        // Money is a 64-bit count of ten-thousandths, so 12345 is "1.2345". It stays text here to
        // remain exact; sqliteValue makes a double of it later.
        case MDB_MONEY:
            if (!need(8)) return false;
            *out = scaledDecimal(le64(p), 4);
            return true;
        case MDB_FLOAT:
            if (!need(4)) return false;
            *out = double(leFloat(p));
            return true;
        case MDB_DOUBLE:
            if (!need(8)) return false;
            *out = leDouble(p);
            return true;
        case MDB_DATETIME:
            if (!need(8)) return false;
            *out = jetDate(leDouble(p));
            return true;
        case MDB_REPID:
            if (!need(16)) return false;
            *out = guidText(p);
            return true;
        case MDB_TEXT:
            *out = decodeText(m_mdb, p, size_t(f.siz));
            return true;
        case MDB_NUMERIC: {
            // Takes the offset within the page buffer, not a pointer. The returned string belongs
            // to the caller and comes from GLib, hence g_free, which accepts null.
            char* text = mdb_numeric_to_string(m_mdb, f.start, col->col_scale, col->col_prec);
            *out = QString::fromUtf8(text ? text : "");
            g_free(text);
            return true;
        }
        case MDB_MEMO:
        case MDB_OLE: {
            // The chain walk reads other pages; keep this row's bytes first.
            const QByteArray field(reinterpret_cast<const char*>(p), f.siz);
            QByteArray data;
            if (!readLongValue(m_mdb, reinterpret_cast<const unsigned char*>(field.constData()), f.siz,
                               &data))
                return false;
            // OLE data stays as bytes; a memo goes through the same charset conversion as a short
            // text column.
            if (type == MDB_OLE)
                *out = data;
            else
                *out = decodeText(m_mdb, reinterpret_cast<const unsigned char*>(data.constData()),
                                  size_t(data.size()));
            return true;
        }
        default:
            *out = QByteArray(reinterpret_cast<const char*>(p), f.siz);
            return true;
        }
    }

    MdbHandle* m_mdb;
    MdbTableDef* m_table;
    QList<MdbColumn> m_columns;
    QString m_name;
    QVariantList m_values;
    QString m_error;
    unsigned m_read = 0;
};

} // namespace

struct MdbReader::Private {
    MdbHandle* mdb = nullptr;
    QStringList tables;

    // Finds a catalogue entry, user tables first and ignoring case, so a system table cannot hide
    // a user table of a similar name. The entry belongs to the handle and is gone after close().
    MdbCatalogEntry* entry(const QString& name) const
    {
        if (!mdb)
            return nullptr;
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (mdb_is_user_table(e)
                && QString::fromUtf8(e->object_name).compare(name, Qt::CaseInsensitive) == 0)
                return e;
        }
        // A system table only when asked for by its exact name.
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (e->object_type == MDB_TABLE && QString::fromUtf8(e->object_name) == name)
                return e;
        }
        return nullptr;
    }

    // Loads a table definition and describes its columns in `columns`. The caller owns the result
    // and must pass it to mdb_free_tabledef. On null, `columns` is left untouched and `error`, if
    // given, is set.
    MdbTableDef* readTable(const QString& name, QList<MdbColumn>* columns, QString* error) const
    {
        MdbCatalogEntry* e = entry(name);
        if (!e) {
            setError(error, kNoTable + name);
            return nullptr;
        }
        MdbTableDef* table = mdb_read_table(e);
        if (!table) {
            setError(error, kNoTable + name);
            return nullptr;
        }
        // The definition has no column list until this call, so it must precede the loop over
        // table->columns.
        mdb_read_columns(table);
        columns->clear();
        for (unsigned i = 0; i < table->num_cols; ++i) {
            const auto* col = static_cast<const ::MdbColumn*>(g_ptr_array_index(table->columns, i));
            MdbColumn c;
            c.name = QString::fromUtf8(col->name);
            c.type = typeOf(col->col_type);
            // A 50-character text column of a Jet 4 file is stored with size 100 and halved below
            // to 50, the width sqliteType prints.
            c.size = col->col_size;
            // Jet 4 keeps text widths in bytes of UTF-16.
            if (c.type == MdbType::Text && !IS_JET3(mdb))
                c.size /= 2;
            c.autoNumber = col->is_long_auto;
            columns->append(c);
        }
        return table;
    }
};

MdbReader::MdbReader() : d(std::make_unique<Private>()) {}

MdbReader::~MdbReader() { close(); }

bool MdbReader::open(const QString& path, QString* error)
{
    // Whatever was open is closed first, so a failed open leaves the reader closed rather than on
    // the previous file.
    close();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        setError(error, kMissingFile + path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, kUnreadableFile + path);
        return false;
    }
    // Every Jet/ACE file begins with this signature; checking it first keeps
    // arbitrary files away from libmdb.
    const QByteArray head = file.read(20);
    file.close();
    // The signatures contain zero bytes, so each is built with an explicit length; without it the
    // first would be cut to nothing at its leading zero.
    if (head.size() < 20 || head.left(4) != QByteArray("\x00\x01\x00\x00", 4)
        || (head.mid(4, 16) != QByteArray("Standard Jet DB\0", 16)
            && head.mid(4, 16) != QByteArray("Standard ACE DB\0", 16))) {
        setError(error, kNotAccessFile + path);
        return false;
    }
    d->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!d->mdb) {
        setError(error, kNotAccessFile + path);
        return false;
    }
    // Has to run before the catalogue is read: table names are converted through these descriptors
    // at that point.
    setUtf8Conversion(d->mdb);
    if (!mdb_read_catalog(d->mdb, MDB_TABLE)) {
        close();
        setError(error, kNotAccessFile + path);
        return false;
    }
    for (unsigned i = 0; i < d->mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(d->mdb->catalog, i));
        if (mdb_is_user_table(e))
            d->tables.append(QString::fromUtf8(e->object_name));
    }
    m_path = path;
    return true;
}

// May be called repeatedly; open() and the destructor rely on it. Cursors from openTable hold this
// handle and must not be used afterwards.
void MdbReader::close()
{
    if (d && d->mdb) {
        mdb_close(d->mdb);
        d->mdb = nullptr;
    }
    if (d)
        d->tables.clear();
    m_path.clear();
}

bool MdbReader::isOpen() const { return d->mdb != nullptr; }

int MdbReader::jetVersion() const
{
    if (!d->mdb)
        return 0;
    // libmdb numbers Jet 4 as 1, so adding 3 gives 4. A closed reader reports 0.
    return IS_JET3(d->mdb) ? 3 : int(d->mdb->f->jet_version) + 3;
}

QStringList MdbReader::tables() const { return d->tables; }

// Returns the name as the file spells it, or an empty string. It searches user tables only, unlike
// openTable and columns, which also reach a system table by its exact name.
QString MdbReader::findTable(const QString& name) const
{
    for (const QString& t : d->tables)
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

QList<MdbColumn> MdbReader::columns(const QString& table, QString* error) const
{
    QList<MdbColumn> result;
    if (MdbTableDef* def = d->readTable(table, &result, error))
        mdb_free_tabledef(def);
    return result;
}

// Failure is not reported: an unknown table gives an empty list, just like a table without
// indexes.
QList<MdbIndex> MdbReader::indexes(const QString& table) const
{
    QList<MdbIndex> result;
    QList<MdbColumn> columns;
    MdbTableDef* def = d->readTable(table, &columns, nullptr);
    if (!def)
        return result;
    if (mdb_read_indices(def)) {
        for (unsigned i = 0; i < def->num_idxs; ++i) {
            const auto* idx = static_cast<const ::MdbIndex*>(g_ptr_array_index(def->indices, i));
            // Type 2 is the hidden side of a relationship.
            if (idx->index_type == 2)
                continue;
            MdbIndex index;
            index.name = QString::fromUtf8(idx->name);
            index.primary = idx->index_type == 1;
            index.unique = index.primary || (idx->flags & MDB_IDX_UNIQUE);
            bool valid = idx->num_keys > 0;
            // The second limit is the size of libmdb's key_col_num array, which the key count from
            // the file must not overrun.
            for (unsigned k = 0; k < idx->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
                const int col = idx->key_col_num[k] - 1; // stored 1-based
                if (col < 0 || col >= columns.size()) {
                    valid = false;
                    break;
                }
                index.columns.append(columns[col].name);
            }
            // An index with an unresolved column is dropped whole. Keeping the rest would change
            // its meaning: a unique index on (A, B) cut down to (A) would reject rows the source
            // allows.
            if (valid)
                result.append(index);
        }
    }
    mdb_free_tabledef(def);
    return result;
}

std::unique_ptr<MdbTable> MdbReader::openTable(const QString& table, QString* error) const
{
    QList<MdbColumn> columns;
    MdbTableDef* def = d->readTable(table, &columns, error);
    if (!def)
        return nullptr;
    // The cursor takes over `def` and starts before the first row, so next() must be called before
    // values are read.
    return std::make_unique<MdbTableCursor>(d->mdb, def, std::move(columns));
}

QString MdbReader::typeName(MdbType type)
{
    switch (type) {
    case MdbType::Boolean: return QStringLiteral("Boolean");
    case MdbType::Byte: return QStringLiteral("Byte");
    case MdbType::Integer: return QStringLiteral("Integer");
    case MdbType::LongInteger: return QStringLiteral("Long Integer");
    case MdbType::Currency: return QStringLiteral("Currency");
    case MdbType::Single: return QStringLiteral("Single");
    case MdbType::Double: return QStringLiteral("Double");
    case MdbType::DateTime: return QStringLiteral("DateTime");
    case MdbType::Binary: return QStringLiteral("Binary");
    case MdbType::Text: return QStringLiteral("Text");
    case MdbType::Ole: return QStringLiteral("OLE");
    case MdbType::Memo: return QStringLiteral("Memo");
    case MdbType::Guid: return QStringLiteral("GUID");
    case MdbType::Numeric: return QStringLiteral("Numeric");
    case MdbType::Other: break;
    }
    return QStringLiteral("Other");
}

// Converts a decoded value to the form stored in SQLite. Dates become text that sorts in time
// order, and "3.5000" becomes 3.5; a decimal that does not parse is kept as text instead of being
// lost. A null Boolean becomes 0.
QVariant MdbReader::sqliteValue(const QVariant& value, MdbType type)
{
    if (value.isNull() && type != MdbType::Boolean)
        return QVariant();
    switch (type) {
    case MdbType::Boolean: return QVariant(value.toBool() ? 1 : 0);
    case MdbType::DateTime:
        return QVariant(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case MdbType::Currency:
    case MdbType::Numeric: {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        return ok ? QVariant(number) : QVariant(value.toString());
    }
    default: return value;
    }
}

// These are declared types. SQLite derives an affinity from them and does not enforce the width,
// so TEXT(50) still accepts longer text.
QString MdbReader::sqliteType(const MdbColumn& column)
{
    switch (column.type) {
    case MdbType::Boolean: return QStringLiteral("BOOLEAN");
    case MdbType::Byte:
    case MdbType::Integer:
    case MdbType::LongInteger: return QStringLiteral("INTEGER");
    case MdbType::Currency: return QStringLiteral("NUMERIC(19,4)");
    case MdbType::Numeric: return QStringLiteral("NUMERIC");
    case MdbType::Single:
    case MdbType::Double: return QStringLiteral("DOUBLE");
    case MdbType::DateTime: return QStringLiteral("DATETIME");
    case MdbType::Text: return QStringLiteral("TEXT(%1)").arg(column.size);
    case MdbType::Memo:
    case MdbType::Guid: return QStringLiteral("TEXT");
    case MdbType::Binary:
    case MdbType::Ole:
    case MdbType::Other: break;
    }
    return QStringLiteral("BLOB");
}

namespace {
// Whether an MdbLibraryOutput has the stream now: there is only one stderr.
std::atomic<bool> s_collecting{false};
} // namespace

// Redirects the process's stderr into a temporary file until destruction. If another instance is
// collecting or a step fails, the object stays inactive: m_file is null, lines() is empty and
// stderr is left as it was.
MdbLibraryOutput::MdbLibraryOutput()
{
    bool expected = false;
    if (!s_collecting.compare_exchange_strong(expected, true))
        return;
    // Text still buffered belongs to the old stream and must leave before the descriptor is
    // switched.
    std::fflush(stderr);
    m_file = std::tmpfile();
    // The original descriptor is duplicated before dup2 replaces it; the copy is what the
    // destructor restores from.
    m_savedStderr = m_file ? ::dup(STDERR_FILENO) : -1;
    if (m_savedStderr < 0 || ::dup2(::fileno(m_file), STDERR_FILENO) < 0) {
        if (m_savedStderr >= 0)
            ::close(m_savedStderr);
        if (m_file)
            std::fclose(m_file);
        m_savedStderr = -1;
        m_file = nullptr;
        s_collecting = false;
    }
}

MdbLibraryOutput::~MdbLibraryOutput()
{
    if (!m_file)
        return;
    // Flushed first so that collected text ends in the file and not on the restored stream. The
    // flag is released last, when stderr is back in place, so a new instance cannot save the
    // redirected descriptor as the original.
    std::fflush(stderr);
    ::dup2(m_savedStderr, STDERR_FILENO);
    ::close(m_savedStderr);
    std::fclose(m_file);
    s_collecting = false;
}

// Can be called while collecting goes on; each call reads from the start and returns everything so
// far, without blank lines.
QStringList MdbLibraryOutput::lines() const
{
    if (!m_file)
        return {};
    std::fflush(stderr);
    // pread leaves the offset alone, where libmdb goes on writing.
    QByteArray all;
    char buffer[4096];
    // Reads until pread returns 0 or fails. With 5000 bytes the reads give 4096, then 904 at
    // offset 4096, then 0.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(::fileno(m_file), buffer, sizeof buffer, at);
        if (n <= 0)
            break;
        all.append(buffer, qsizetype(n));
        at += n;
    }
    QStringList out;
    for (const QByteArray& line : all.split('\n'))
        if (!line.trimmed().isEmpty())
            out.append(QString::fromLocal8Bit(line.trimmed()));
    return out;
}

} // namespace tomarel::store
