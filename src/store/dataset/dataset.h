#pragma once

// The Dataset: the row set with a current row that the grids, the product
// card and the catalogue operations walk and edit, over one SELECT on the
// catalogue connection. Declared here with its row views and bookmarks; built
// on the row source (dataset_source.h) and the row cache (dataset_rows.h),
// implemented in dataset.cpp and dataset_search.cpp.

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

#include "store/dataset/dataset_rows.h"
#include "store/dataset/dataset_source.h"
#include "store/statement.h"

#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;

namespace tomarel::store
{

class Dataset;

enum class DatasetState { Inactive, Browse, Edit, Insert };

enum class LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// Read-only view of one row (a stored row, or the edit buffer).
class RowRef
{
public:
    RowRef() = default;
    RowRef(const Dataset* dataset, std::shared_ptr<const RowData> data)
        : m_dataset(dataset)
        , m_data(std::move(data))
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
// Three parts: the row source (dataset_source.h) holds the text, its
// parameters and fields and runs every statement; the row cache
// (dataset_rows.h) lists the rows' keys and holds the values read; this class
// is the state machine over them (current row, edit buffer, hooks, held
// notifications), in dataset.cpp and, for search, filter, bookmarks and
// notifications, dataset_search.cpp.
//
// Rows are not held all at once. With key fields set, opening reads the keys
// in the query's order; full rows are fetched by key in pages of kPageRows
// into a small LRU cache as navigation or a view needs them. Rows posted
// since the last open are kept apart and never evicted, so a row that no
// longer matches the query stays listed until the set is reopened. Without
// key fields the whole result is read at open (small reference sets) and the
// set is read-only.
//
// Changes are posted to one update table by the key fields; only fields set
// during the edit are written, every value bound.
class Dataset : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageRows = RowCache::kPageRows;
    static constexpr int kCacheRows = RowCache::kCacheRows;

    using Hook = std::function<void(Dataset&)>;
    using FieldHook = std::function<void(Dataset&, const QString& field)>;
    using CalcFunction = RowSource::CalcFunction;
    using LookupFunction = RowSource::LookupFunction;
    using FilterFunction = RowSource::FilterFunction;

    explicit Dataset(QSqlDatabase db, QObject* parent = nullptr);
    ~Dataset() override;

    QSqlDatabase database() const { return m_source.database(); }

    // --- definition (the text and parameters may change between opens) ---
    void setQuery(const QString& selectText);
    QString query() const { return m_source.query(); }
    // After setQuery: the keys of its rows in its order (see RowSource).
    void setKeyQuery(const QString& selectText) { m_source.setKeyQuery(selectText); }
    // Named parameters (":productNo" or "productNo") ...
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    // ... or positional ones for "?" placeholders; the two are not mixed.
    void setParams(const QVariantList& values);
    void clearParams();

    void setKeyFields(const QStringList& fields);
    QStringList keyFields() const { return m_source.keyFields(); }
    void setUpdateTable(const QString& table);
    QString updateTable() const { return m_source.updateTable(); }
    void setReadOnly(bool readOnly) { m_source.setReadOnly(readOnly); }
    // Small sets (one product's values): open and requery read whole rows in
    // one statement instead of keys first and pages of rows after.
    void setPrefetchRows(bool prefetch) { m_source.setPrefetchRows(prefetch); }
    bool isReadOnly() const { return m_source.isReadOnly(); }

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
    int fieldCount() const { return int(m_source.fields().size()); }
    QString fieldName(int index) const;
    // -1 when unknown; case-insensitive
    int fieldIndex(const QString& name) const { return m_source.fieldIndex(name); }
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    FieldKind fieldKind(int index) const;
    QMetaType fieldType(int index) const;
    QStringList fieldNames() const;

    // --- navigation ---
    int recordCount() const { return m_rows.size(); }
    // The key of the row at a position (for reading ahead of a walk); null
    // outside the rows or for the row being inserted.
    QVariant keyAt(int pos) const
    {
        if (pos < 0 || pos >= m_rows.size() || (m_state == DatasetState::Insert && pos == m_pos))
            return {};
        return m_rows.keyAt(pos);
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
    using FieldFilterFunction = RowSource::FieldFilterFunction;
    void setFieldFilter(const QStringList& fields, FieldFilterFunction filter);
    void clearFilter();
    bool isFiltered() const { return m_source.isFiltered(); }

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
    friend class RowRef;

    bool lazy() const { return m_source.lazy(); }
    std::shared_ptr<const RowData> storedRow(int row) const;
    void loadRows();
    int locateByScan(const std::vector<int>& fields, const QVariantList& values, LocateOptions options) const;
    bool rowMatches(const RowRef& row, const std::vector<int>& fields, const QVariantList& values,
        LocateOptions options) const;

    // Where open() and requery() end: the first row, or back to the row of `key`.
    void openedAtFirstRow();
    void readAgainAt(const QVariant& key, int oldPos);
    void checkOpen() const;
    void checkEditing() const;
    void checkBrowseMode();
    void checkWritable() const;
    void startInsert(int row);
    void setState(DatasetState state);
    void changePosition(int row, bool bof, bool eof);
    void scrolled();
    void notifyReset();
    void notifyRowChanged(int row);
    void notifyRowInserted(int row, bool done);
    void notifyRowRemoved(int row, bool done);

    RowSource m_source;
    RowCache m_rows;

    Hook m_beforeOpen, m_newRecord, m_beforePost, m_afterPost, m_beforeDelete, m_afterScroll;
    FieldHook m_dataChange;

    DatasetState m_state = DatasetState::Inactive;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;

    // The edit buffer: the row in edit or being inserted, and what was set.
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
