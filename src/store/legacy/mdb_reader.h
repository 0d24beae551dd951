#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdio>
#include <memory>

namespace tomarel::store {

// Column types of an Access (Jet 3 / Jet 4) table.
enum class MdbType {
    Boolean,
    Byte,
    Integer,     // 16 bit
    LongInteger, // 32 bit, also auto-number
    Currency,
    Single,
    Double,
    DateTime,
    Binary,
    Text,
    Ole,
    Memo,
    Guid,
    Numeric,
    Other,
};

struct MdbColumn {
    QString name;
    MdbType type = MdbType::Other;
    int size = 0;       // characters of a text column, bytes of the others
    bool autoNumber = false;
};

// An index of an Access table; columns in key order.
struct MdbIndex {
    QString name;
    QStringList columns;
    bool primary = false;
    bool unique = false;
};

// How values come out of MdbTable::value():
//   Text, Memo            QString (NULL as a null QVariant, "" stays "")
//   Byte/Integer/Long     int
//   Single, Double        double
//   Currency              QString, exact decimal text with 4 decimals ("-12.3400")
//   Numeric               QString, exact decimal text
//   DateTime              QDateTime in local time, to the second
//   Boolean               bool (never NULL in Access)
//   Binary, Ole           QByteArray
//   Guid                  QString "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
class MdbTable {
public:
    virtual ~MdbTable() = default;
    virtual const QString& name() const = 0;
    virtual const QList<MdbColumn>& columns() const = 0;
    // Rows as the file stores them (deleted rows skipped).
    virtual int rowCountHint() const = 0;
    // Moves to the next row; false at the end or on a damaged row (error()).
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0;
    virtual QVariantList values() const = 0;
    // Empty unless reading stopped on damaged data.
    virtual QString error() const = 0;
};

// Read-only access to an Access database file through libmdb.
class MdbReader {
public:
    MdbReader();
    ~MdbReader();
    MdbReader(const MdbReader&) = delete;
    MdbReader& operator=(const MdbReader&) = delete;

    // False with a Russian text when the file is missing, unreadable or not
    // an Access database.
    bool open(const QString& path, QString* error = nullptr);
    void close();
    bool isOpen() const;
    const QString& path() const { return m_path; }
    // 3 for Access 97 and older, 4 for Access 2000-2003, 5+ for .accdb.
    int jetVersion() const;

    // User tables in the file's catalogue order (system tables left out).
    QStringList tables() const;
    // Case-insensitive, as Access names are; empty when absent.
    QString findTable(const QString& name) const;
    // Columns in stored order; empty with `error` set when the table is absent.
    QList<MdbColumn> columns(const QString& table, QString* error = nullptr) const;
    // Primary key and plain indexes (not the relationship ones).
    QList<MdbIndex> indexes(const QString& table) const;
    // A cursor over the rows; null with `error` set when the table is absent.
    // System tables (not listed) open only by their exact name. One cursor
    // at a time per reader; the reader must outlive it.
    std::unique_ptr<MdbTable> openTable(const QString& table, QString* error = nullptr) const;

    static QString typeName(MdbType type);
    // The value as the catalogue's SQLite tables keep it: dates as
    // "YYYY-MM-DD HH:MM:SS" text, booleans 0/1, currency and decimals as
    // numbers, binary as blobs; NULL stays NULL.
    static QVariant sqliteValue(const QVariant& value, MdbType type);
    // SQLite column type for an Access column outside the catalogue schema.
    static QString sqliteType(const MdbColumn& column);

private:
    struct Private;
    std::unique_ptr<Private> d;
    QString m_path;
};

// libmdb reports what it finds wrong in a file as English lines on stderr.
// While an object of this class lives they are collected instead, so that
// they can go to the log rather than before the user. The stream is the
// process's own: only the first of overlapping objects collects, the others
// stay empty.
class MdbLibraryOutput {
public:
    MdbLibraryOutput();
    ~MdbLibraryOutput();
    MdbLibraryOutput(const MdbLibraryOutput&) = delete;
    MdbLibraryOutput& operator=(const MdbLibraryOutput&) = delete;

    // The non-empty lines written so far.
    QStringList lines() const;

private:
    int m_savedStderr = -1;
    std::FILE* m_file = nullptr;
};

} // namespace tomarel::store
