#pragma once

// Pieces of TDM shared by its tdm_*.cpp files; not for other modules.

#include "store/dataset/dataset.h"
#include "store/tdm.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <vector>

#include "store/pg/pg_statement.h"
#include "store/sqlite_handle.h"
#include "store/statement.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tomarel::store
{

struct TDM::Sets {
    std::unique_ptr<Dataset> tbPublication, tbPublCard, tbAttrValues, tbAttrValues2, tbDublAttrValues,
        tbDublAttrValues2, tbAttrByType, tbAttrByType2, tbAllAttrByType, tbAttributes, tbAttributes2,
        tbAttrValuesTemp, tbAttrValuesTemp2, tbAttrValuesTempAll, tbDictionary, tbHint, tbStatuses,
        tbDescrTypes, tbOblTypes, tbAvailability, tbKTK, tbMediaFiles, tbOwner, tbVarnel, tbClients;
    std::unique_ptr<Dataset> tbOrders, tbOrderItems, tbOrderStatuses, tbSupply, tbSupplyItems, tbSupplyStatuses;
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
    // On the server: the notices of the connection's triggers.
    std::unique_ptr<pg::ServerChangeTracking> server;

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

// The column a refused row names: the schema's width checks read
// length("COLUMN") <= n in the database's words. Empty when none is named.
QString refusedColumn(const QString& detail);

// Closes and opens a parameterised set with new parameter values.
void reopenSet(Dataset& ds, std::initializer_list<std::pair<const char*, QVariant>> params);

// A transaction that holds the write lock from its first statement, so that
// what it reads stays true until it ends: begun (SQLite: BEGIN IMMEDIATE;
// the server: BEGIN and the advisory lock every writing pass takes) only
// when none is open on the connection; true when begun. Throws
// platform::TomarelError when the lock is not had in time.
bool BeginWriting(const QSqlDatabase& db);
// How long a statement, or a pass that begins writing, waits for another
// program's lock before it fails.
constexpr int kBusyTimeoutMs = 2000;
// Commits or rolls back what BeginWriting began.
void EndWriting(const QSqlDatabase& db, bool commit);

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
    bool m_began = false; // the server's transaction this savepoint began
};

} // namespace tomarel::store
