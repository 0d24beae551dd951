#pragma once

#include <QFlags>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "store/statement.h"

#include <functional>
#include <list>
#include <memory>
#include <vector>

class QSqlQuery;

namespace tomarel::store {

class Dataset;

enum class DatasetState { Inactive, Browse, Edit, Insert };

enum class FieldKind { Data, Calculated, Lookup };

enum class LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// Values of one row; shared so that a view of a row stays valid while the
// dataset's page cache moves on.
struct RowData {
    QVariant key;
    std::vector<QVariant> values;
};

// Read-only view of one row (a stored row, or the edit buffer).
class RowRef {
public:
    RowRef() = default;
    RowRef(const Dataset* dataset, std::shared_ptr<const RowData> data)
        : m_dataset(dataset), m_data(std::move(data))
    {
    }

    bool isValid() const { return m_dataset && m_data; }
    // Null for an unknown field or an invalid view.
    QVariant value(const QString& field) const;
    QVariant value(int index) const;
    bool isNull(const QString& field) const { return value(field).isNull(); }
    const QVariant& key() const;

private:
    const Dataset* m_dataset = nullptr;
    std::shared_ptr<const RowData> m_data;
};

// Where to come back to: the row's key, plus its position as a fast guess.
struct Bookmark {
    QVariant key;
    int row = -1;
    bool isValid() const { return row >= 0; }
};

// A result set with a current row over Qt SQL, in the manner of the grids and
// catalogue operations that walk it: open from a SELECT with bound
// parameters, navigate, edit/insert/post/cancel/delete of the current row,
// hooks, locate, record filter, bookmarks, calculated and look-up fields.
//
// Rows are not held all at once. With key fields set, opening runs a
// key-only query (SELECT keys FROM (<text>)) into one compact vector in the
// query's order; full rows are fetched by key in pages of kPageRows
// (SELECT * FROM (<text>) WHERE key IN (...)) into a small LRU cache as
// navigation or a view needs them. Rows posted since the last open are kept
// apart and never evicted, so a row that no longer matches the query stays
// listed until the set is reopened. Without key fields the whole result is
// read at open (small reference sets) and the set is read-only.
//
// Changes are posted to one update table by the key fields (a key field may
// be "rowid" when the text selects "rowid AS rowid"); only fields set during
// the edit are written, every value bound.
class Dataset : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageRows = 256;
    static constexpr int kCacheRows = 16 * kPageRows;

    using Hook = std::function<void(Dataset&)>;
    using FieldHook = std::function<void(Dataset&, const QString& field)>;
    using CalcFunction = std::function<QVariant(const RowRef& row)>;
    using LookupFunction = std::function<QVariant(const QVariant& keyValue)>;
    using FilterFunction = std::function<bool(const RowRef& row)>;

    explicit Dataset(QSqlDatabase db, QObject* parent = nullptr);
    ~Dataset() override;

    QSqlDatabase database() const { return m_db; }

    // --- definition (the text and parameters may change between opens) ---
    void setQuery(const QString& selectText);
    QString query() const { return m_sql; }
    // Named parameters (":productNo" or "productNo") ...
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    // ... or positional ones for "?" placeholders; the two are not mixed.
    void setParams(const QVariantList& values);
    void clearParams();

    void setKeyFields(const QStringList& fields);
    QStringList keyFields() const { return m_keyFields; }
    void setUpdateTable(const QString& table);
    QString updateTable() const { return m_table; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Small sets (one product's values): open and requery read whole rows in
    // one statement instead of keys first and pages of rows after.
    void setPrefetchRows(bool prefetch) { m_prefetchRows = prefetch; }
    bool isReadOnly() const;

    // Derived fields, appended after the query's fields and computed in the
    // order they were added whenever a row is read or a value is set. Added
    // while the set is closed.
    void addCalculatedField(const QString& name, QMetaType type, CalcFunction calc);
    void addLookupField(const QString& name, const QString& keyField, QMetaType type, LookupFunction lookup);

    // --- hooks ---
    void setBeforeOpen(Hook hook) { m_beforeOpen = std::move(hook); }
    void setNewRecord(Hook hook) { m_newRecord = std::move(hook); }
    // Throw to refuse the post (the set stays in edit); call cancel() to drop it silently.
    void setBeforePost(Hook hook) { m_beforePost = std::move(hook); }
    void setAfterPost(Hook hook) { m_afterPost = std::move(hook); }
    void setBeforeDelete(Hook hook) { m_beforeDelete = std::move(hook); }
    // The current row changed: another row became current, or the current
    // row's stored values changed (open, post, cancel, delete, requery).
    void setAfterScroll(Hook hook) { m_afterScroll = std::move(hook); }
    // A field value was set in the edit buffer.
    void setDataChange(FieldHook hook) { m_dataChange = std::move(hook); }

    // --- life cycle ---
    void open();
    void close();
    bool isOpen() const { return m_state != DatasetState::Inactive; }
    // Re-reads the rows and returns to the current row by key (first row when gone).
    void requery();
    // Re-reads the current row only.
    void refreshCurrent();
    // Opens, or re-reads when open, with rows the caller knows the text to
    // give now, in its order: each row holds the values of `fields` (every
    // data field, named as the set names them), as the database returns
    // them; no two with the same key. Hooks, signals and the position follow
    // as for open() and requery(). False, with nothing done, where the set cannot take them
    // (no key, a filter, whole rows not read at open, fields not known yet
    // for this text, a field missing); the caller reads the rows then.
    bool loadKnownRows(const QStringList& fields, const std::vector<QVariantList>& rows);
    // Recomputes the derived fields of the rows in memory (e.g. after the
    // recipient's discount changed).
    void recalculate();

    // --- fields ---
    int fieldCount() const { return int(m_fields.size()); }
    QString fieldName(int index) const;
    int fieldIndex(const QString& name) const; // -1 when unknown; case-insensitive
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    FieldKind fieldKind(int index) const;
    QMetaType fieldType(int index) const;
    QStringList fieldNames() const;

    // --- navigation ---
    int recordCount() const { return int(m_rows.size()); }
    // The key of the row at a position (for reading ahead of a walk); null
    // outside the rows or for the row being inserted.
    QVariant keyAt(int pos) const
    {
        if (pos < 0 || pos >= int(m_rows.size()) || (m_state == DatasetState::Insert && pos == m_pos))
            return {};
        return m_rows[size_t(pos)];
    }
    bool isEmpty() const { return m_rows.empty(); }
    int currentRow() const { return m_pos; } // -1 when closed or empty
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int row);

    // --- current row ---
    QVariant value(const QString& field) const; // throws for an unknown field
    QVariant value(int index) const;
    bool isNull(const QString& field) const { return value(field).isNull(); }
    RowRef current() const;
    // Any row without moving (a view's cell); the edit buffer for the row in edit.
    RowRef rowAt(int row) const;

    DatasetState state() const { return m_state; }
    bool isEditing() const { return m_state == DatasetState::Edit || m_state == DatasetState::Insert; }
    bool isModified() const { return m_modified; }
    void edit();
    void insert();
    void append();
    void setValue(const QString& field, const QVariant& value);
    // True when a row was written (false when nothing was pending or the
    // before-post hook cancelled it).
    bool post();
    void cancel();
    void deleteRecord();

    // --- search ---
    bool locate(const QString& field, const QVariant& value, LocateOptions options = {});
    bool locate(const QStringList& fields, const QVariantList& values, LocateOptions options = {});

    // Hidden rows are left out of navigation and counts; setting or clearing
    // the filter re-reads the rows like requery.
    void setFilter(FilterFunction filter);
    // A filter that needs only some fields of the row: a keyed set reads just
    // the keys and those fields to decide, never whole rows, so filtering a
    // long list stays quick. The values come in the order of `fields`.
    using FieldFilterFunction = std::function<bool(const QVariantList& values)>;
    void setFieldFilter(const QStringList& fields, FieldFilterFunction filter);
    void clearFilter();
    bool isFiltered() const { return bool(m_filter) || bool(m_fieldFilter); }

    Bookmark bookmark() const;
    bool gotoBookmark(const Bookmark& mark);
    bool bookmarkValid(const Bookmark& mark) const;

    // Nested; while disabled the after-scroll and data-change hooks and the
    // view notifications are held, and one reset (with one after-scroll) is
    // given when the last enable comes, if anything was held.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

Q_SIGNALS:
    void modelReset();
    // Sent before and after the row list changes, so a view sees the old rows first.
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentRowChanged(int row);
    void stateChanged(tomarel::store::DatasetState state);

private:
    struct Field {
        QString name;
        FieldKind kind = FieldKind::Data;
        QMetaType type;
        CalcFunction calc;
        LookupFunction lookup;
        QString lookupKey;
        int lookupKeyIndex = -1;
        QString tableColumn; // the update table's spelling, empty when not posted
    };
    struct CacheEntry {
        std::shared_ptr<RowData> row;
        std::list<QString>::iterator lru;
    };

    friend class RowRef;

    bool lazy() const { return !m_keyFields.isEmpty(); }
    QString wrappedSql(const QString& outerSelect, const QString& where) const;
    void prepareAndBind(QSqlQuery& q, const QString& sql, const QVariantList& extra) const;
    QString keyPlaceholder(int n) const;
    void execOrThrow(QSqlQuery& q) const;
    std::shared_ptr<QSqlQuery> cachedStatement(const QString& sql) const;
    void buildFields(QSqlQuery& metaQuery);
    void loadRows(bool withFields);
    bool loadRowsDirect(const QString& sql);
    int bindParams(DirectStatement& s) const;
    void saveFields();
    bool restoreFields(const QString& sql);
    std::shared_ptr<RowData> rowFromQuery(const QSqlQuery& q) const;
    QVariant keyOf(const RowData& row) const;
    static QString keyString(const QVariant& key);
    static void appendKeyString(QString& out, const QVariant& key);
    static bool keysEqual(const QVariant& a, const QVariant& b);
    std::shared_ptr<RowData> rowFromStatement(const DirectStatement& s) const;
    bool fetchByKeysDirect(const QString& sql, const QVariantList& keys, int pageRows,
                           std::vector<std::shared_ptr<RowData>>& result) const;
    void computeDerived(RowData& row) const;
    std::vector<std::shared_ptr<RowData>> fetchByKeys(const QVariantList& keys) const;
    std::shared_ptr<const RowData> storedRow(int row) const;
    void cacheRow(const std::shared_ptr<RowData>& row) const;
    void touch(CacheEntry& entry) const;
    void forget(const QVariant& key);
    void resetStore();
    int findKey(const QVariant& key, int hint = -1) const;
    int locateByScan(const std::vector<int>& fields, const QVariantList& values, LocateOptions options) const;
    bool rowMatches(const RowRef& row, const std::vector<int>& fields, const QVariantList& values,
                    LocateOptions options) const;

    // Where open() and requery() end: the first row, or back to the row of `key`.
    void openedAtFirstRow();
    void readAgainAt(const QVariant& key, int oldPos);
    void storeReadRow(const std::shared_ptr<RowData>& row);
    void checkOpen() const;
    void checkEditing() const;
    void checkBrowseMode();
    void checkWritable() const;
    void startInsert(int row);
    void writeRow();
    void setState(DatasetState state);
    void changePosition(int row, bool bof, bool eof);
    void scrolled();
    void notifyReset();
    void notifyRowChanged(int row);
    void notifyRowInserted(int row, bool done);
    void notifyRowRemoved(int row, bool done);
    void invalidateMemo() const;

    QSqlDatabase m_db;
    QString m_sql;
    QVariantMap m_named;
    QVariantList m_positional;
    bool m_usePositional = false;
    QStringList m_keyFields;
    std::vector<int> m_keyIndexes;
    QString m_table;
    bool m_readOnly = false;
    bool m_prefetchRows = false;
    std::unique_ptr<QSqlQuery> m_prefetchQuery;
    mutable QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
    QString m_prefetchSql;
    QString m_fieldsSql;
    // Whole-row reads straight on the connection's SQLite handle once the
    // fields are known: Qt's row fetch costs several times SQLite's own.
    mutable StatementCache m_direct;
    // The fields of the last open, kept across close so that reopening the
    // same text neither asks the driver for them nor reads the table's columns.
    struct SavedFields {
        QString sql;
        std::vector<Field> fields;
        QHash<QString, int> fieldIndex, exactIndex;
        std::vector<int> keyIndexes;
    };
    SavedFields m_savedFields;

    std::vector<Field> m_fields;
    std::vector<Field> m_derived; // definitions kept across opens
    QHash<QString, int> m_fieldIndex; // by lower-case name
    QHash<QString, int> m_exactIndex;

    Hook m_beforeOpen, m_newRecord, m_beforePost, m_afterPost, m_beforeDelete, m_afterScroll;
    FieldHook m_dataChange;
    FilterFunction m_filter;
    QStringList m_filterFields;
    FieldFilterFunction m_fieldFilter;
    bool passesFieldFilter(const RowRef& row) const;

    DatasetState m_state = DatasetState::Inactive;
    std::vector<QVariant> m_rows; // keys of the visible rows, in order
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    qint64 m_generation = 0;

    // Rows given by loadKnownRows, by position, until the first change of
    // the set's rows moves them into the cache: a small set is then shown
    // without a key text per row.
    mutable std::vector<std::shared_ptr<RowData>> m_inOrder;
    mutable bool m_haveInOrder = false;
    void spillInOrder() const;
    mutable QHash<QString, CacheEntry> m_cache;
    mutable std::list<QString> m_lru;
    QHash<QString, std::shared_ptr<RowData>> m_pinned;
    mutable int m_memoPos = -1;
    mutable std::shared_ptr<const RowData> m_memoRow;

    std::shared_ptr<RowData> m_buffer;
    std::shared_ptr<const RowData> m_original;
    std::vector<bool> m_changed;
    bool m_modified = false;
    int m_posBeforeInsert = -1;

    int m_disableCount = 0;
    bool m_heldReset = false;
    bool m_heldScroll = false;
    bool m_heldData = false;
};

} // namespace tomarel::store
