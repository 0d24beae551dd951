#pragma once

// Pieces of TDM shared by its tdm_*.cpp files; not for other modules.

#include "store/dataset.h"
#include "store/tdm.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <vector>

#include "store/sqlite_handle.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tomarel::store
{


// A statement kept prepared on the connection's SQLite handle: the per-row
// cost of Qt's fetch and bind is several times SQLite's own for the small,
// frequent reads and writes of one product's values.
class DirectStatement
{
public:
    DirectStatement() = default;
    ~DirectStatement();
    DirectStatement(const DirectStatement&) = delete;
    DirectStatement& operator=(const DirectStatement&) = delete;

    // Throws platform::TomarelError with the database's text. `persistent`
    // keeps the statement out of the connection's lookaside memory; the
    // exchange's bulk statements leave it off, which lowers an import's peak
    // memory by about 12 MB.
    void prepare(sqlite3* db, const QString& sql, bool persistent = true);
    void bind(int index, qlonglong value);
    void bind(int index, double value);
    // A null string binds NULL, as Qt binds it.
    void bind(int index, const QString& value);
    // Null, a number, bytes or text, as the value holds it.
    void bind(int index, const QVariant& value);
    // A text value by its UTF-8 form, not copied: `utf8` must stay as it is
    // until the statement is reset. Anything but a text binds as bind() does.
    void bindText(int index, const QVariant& value, const QByteArray& utf8);
    // A UTF-8 text ending in a zero byte, not copied: it must stay as it is
    // until the statement is reset. Known to be terminated, it is read where
    // it lies by the columns' length checks too.
    void bindTerminated(int index, const char* utf8);
    // A text column's UTF-8 bytes where SQLite holds them, until the next
    // step or reset; a null view for NULL.
    QByteArrayView utf8View(int column) const;
    // True for a row, false when done; throws on an error (see error()).
    bool step();
    // Runs a statement without rows to its end and resets it.
    void run();
    // Ends a read and drops the bindings, so no snapshot stays open.
    void reset();
    QString text(int column) const;
    qlonglong integer(int column) const;
    double real(int column) const;
    bool isNull(int column) const;
    // The column as Qt's driver returns it (a null text for NULL).
    QVariant value(int column) const;
    // A text column's UTF-8 bytes.
    QByteArray utf8(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int type(int column) const;
    // The extended code and text of the last failed step.
    int errorCode() const { return m_error; }
    QString errorText() const { return m_errorText; }
    bool isPrepared() const { return m_stmt != nullptr; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    int m_error = 0;
    QString m_errorText;
};

// Resets a statement on every way out of a read.
class StatementUse
{
public:
    explicit StatementUse(DirectStatement& s)
        : m_s(s)
    {
    }
    ~StatementUse() { m_s.reset(); }

private:
    DirectStatement& m_s;
};

struct TDM::Sets {
    std::unique_ptr<Dataset> tbPublication, tbPublCard, tbAttrValues, tbAttrValues2, tbDublAttrValues,
        tbDublAttrValues2, tbAttrByType, tbAttrByType2, tbAllAttrByType, tbAttributes, tbAttributes2,
        tbAttrValuesTemp, tbAttrValuesTemp2, tbAttrValuesTempAll, tbDictionary, tbHint, tbStatuses,
        tbDescrTypes, tbOblTypes, tbAvailability, tbKTK, tbMediaFiles, tbOwner, tbVarnel, tbClients;
};

// One attribute as the value checks and the card need it.
struct AttrInfo {
    QString id, name, descr, dataType;
    int size = 0;
    bool enabled = false;
    // As the value sets read them: ENABLE true to SQL, name and help text as stored.
    bool listed = false;
    QVariant nameValue, descrValue;
};

struct DictEntry {
    QString value, code;
};

// A binding of a description type with the attribute the card finds for it,
// as its working rows copy them.
struct WorkBinding {
    QString id; // the binding's own spelling
    QVariant position, obligation; // as stored in the binding
    QVariant name, descr, dataType; // of the attribute
    QByteArray idUtf8, nameUtf8, descrUtf8, dataTypeUtf8; // the texts to bind
};

// One stored value of a product, as read.
struct StoredValue {
    QString id;
    bool idIsText = false;
    QVariant repeat, value;
    QByteArray valueUtf8; // of a text value
};

// Attributes and dictionaries read once per run instead of a
// query per look-up. Temporary triggers of this connection bump `generation`
// whenever ATTRIBUTES, ATTRIBUTES_REFERENCE, DESCR_ATTR_TYPE or
// DESCRIPTION_TYPES change, and the next look-up reads them again.
struct TDM::RefCache {
    quint64 generation = 0;
    quint64 seenGeneration = 0;
    // Bumped by every change of ATTR_VALUES through this connection.
    quint64 valuesGeneration = 0;
    // False when the triggers could not be installed: then nothing is kept
    // between look-ups.
    bool tracking = false;
    bool trackingTried = false;

    bool attrsLoaded = false;
    QHash<QString, AttrInfo> attrs; // every attribute, exact identifier
    bool dictLoaded = false;
    QHash<QString, QList<DictEntry>> dict; // by ATTR_ID, database order
    QStringList publicationColumns;
    // Bindings per description type, other group [0] and group A [1].
    QHash<int, std::vector<WorkBinding>> workBindings[2];
    QHash<QString, int> typeOfForm; // TypeOfProductForm's answers by code
    bool typeFormsLoaded = false;
    QHash<int, QString> enabledTypeForms; // product form by enabled type

    void ensureAttrs(const QSqlDatabase& db);
    void ensureDict(const QSqlDatabase& db);

    void clear()
    {
        attrsLoaded = false;
        attrs.clear();
        dictLoaded = false;
        dict.clear();
        workBindings[0].clear();
        workBindings[1].clear();
        typeOfForm.clear();
        typeFormsLoaded = false;
        enabledTypeForms.clear();
    }
};

// Statements of the hot path, prepared once per connection.
struct TDM::Statements {
    DirectStatement insertValue; // spInsAttrValues
    DirectStatement deleteValues; // spDelAttrValues
    DirectStatement deleteValue; // one value by its key
    DirectStatement storedValues; // one product's stored values in key order
    DirectStatement repeatedValues; // the values of one product and attribute
    DirectStatement workBindings; // the bindings of one type, other group
    DirectStatement workBindingsA; // the same for group A
    // Working rows, 2^k to a statement.
    static constexpr int kWorkChunks = 6;
    DirectStatement insertWork[kWorkChunks];
    DirectStatement clearWork; // empties ATTR_VALUES_TEMP
    DirectStatement workRows; // the working table in save order
    DirectStatement lastRepeat;
    bool prepared = false;
    bool workTableChecked = false;
    bool workTableTyped = false;
    // -1 not asked yet; 1 when ATTR_VALUES_TEMP is this connection's own
    // temporary table, which no other connection can change.
    int workTableOwn = -1;
    // The working rows as the save would read them, kept from the load: valid
    // while the connection's count of changed rows stands where it stood after
    // the load committed (every edit of the table through any statement moves
    // it, and nothing can roll a committed load back).
    struct WorkRow {
        qlonglong position = 0;
        TDM::WorkValue value;
    };
    struct {
        bool valid = false;
        qint64 changes = 0;
        std::vector<WorkRow> rows; // in save order
    } workSnapshot;
    // The stored values of the product whose card loaded last, as of which
    // change of ATTR_VALUES; the group-A load reads them from here.
    struct {
        qlonglong productNo = -1;
        quint64 generation = 0;
        bool valid = false;
        std::vector<StoredValue> rows;
    } loaded;
};

// Group A: the author's-rights attributes.
inline const QStringList kGroupA = { QStringLiteral("A001"), QStringLiteral("A002"), QStringLiteral("A003"),
    QStringLiteral("A004"), QStringLiteral("A005"), QStringLiteral("A006"), QStringLiteral("A007") };

// Throws platform::TomarelError when the value is wider than its mirrored
// PPUBLICATION column.
void checkMirrorWidth(const QString& column, const QString& value);

// Closes and opens a parameterised set with new parameter values.
void reopenSet(Dataset& ds, std::initializer_list<std::pair<const char*, QVariant>> params);

// Throws platform::TomarelError with the database's text.
void execOrThrow(QSqlQuery& q);
void prepareOrThrow(QSqlQuery& q, const QString& sql);
// A one-off statement with positional values.
QSqlQuery runStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// Rolls a savepoint back unless released: the all-or-nothing steps nest
// inside a caller's own transaction as well as standing alone.
class Savepoint
{
public:
    Savepoint(const QSqlDatabase& db, const QString& name);
    ~Savepoint();
    void release();
    // Undoes everything since the savepoint at once (the destructor does it too).
    void rollback();

private:
    QSqlDatabase m_db;
    QString m_name;
    bool m_open = false;
};

} // namespace tomarel::store
