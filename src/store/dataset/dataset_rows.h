#pragma once

// The rows a Dataset lists and the row values it holds. The list is the keys
// of the visible rows in the query's order; the values are kept in three
// ways: rows handed over in order (a small set opened from values the caller
// had, no key text per row), an LRU cache of pages read by key, and rows
// posted since the last open, pinned in that same keyed store so they are
// never evicted. The cache knows no SQL: a miss is reported, and the dataset
// fetches the page through its row source and hands the rows back.

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <list>
#include <memory>
#include <vector>

namespace tomarel::store
{

// Values of one row; shared so that a view of a row stays valid while the
// dataset's page cache moves on.
struct RowData {
    QVariant key;
    std::vector<QVariant> values;
};

// Keys compare as their text forms would (a whole double equals the integer),
// part by part for a key of several fields.
QString keyString(const QVariant& key);
bool keysEqual(const QVariant& a, const QVariant& b);
bool isIntegral(const QVariant& v);

class RowCache
{
public:
    static constexpr int kPageRows = 256;
    static constexpr int kCacheRows = 16 * kPageRows;

    // --- the listed keys ---
    int size() const { return int(m_keys.size()); }
    bool empty() const { return m_keys.empty(); }
    const QVariant& keyAt(int pos) const { return m_keys[size_t(pos)]; }
    void appendKey(QVariant key) { m_keys.push_back(std::move(key)); }
    void insertKey(int pos, QVariant key);
    void eraseKey(int pos);
    void setKey(int pos, QVariant key) { m_keys[size_t(pos)] = std::move(key); }
    // -1 when not listed; `hint` is tried first.
    int findKey(const QVariant& key, int hint = -1) const;

    // --- the values ---
    // Forgets every key and value.
    void clear();
    void clearValues();
    // A row as read: listed, and kept while the cache has room.
    void appendRead(const std::shared_ptr<RowData>& row);
    // Rows in list order, one per listed key; kept by position until the
    // first change of the list.
    void setInOrder(std::vector<std::shared_ptr<RowData>> rows);
    // Moves rows kept by position into the keyed store; before any change
    // of the list.
    void spillInOrder() const;
    // Into the LRU cache; a pinned row of the same key stays as it is.
    void cache(const std::shared_ptr<RowData>& row) const;
    // Never evicted until the next open or forget().
    void pin(const QString& ks, std::shared_ptr<RowData> row);
    bool isPinned(const QString& ks) const;
    std::shared_ptr<RowData> pinned(const QString& ks) const;
    // Replaces the row of its key where it is held (pinned stays pinned).
    void replace(const std::shared_ptr<RowData>& row);
    void forget(const QVariant& key);
    bool holds(const QString& ks) const { return m_store.contains(ks); }

    // The row at a position, or null when it must be fetched (see missingAround).
    std::shared_ptr<const RowData> find(int pos) const;
    // Keys of the page around `pos` that are not held, but for position `skip`.
    QVariantList missingAround(int pos, int skip) const;
    // Takes a fetched page: the rows got, and an empty row for each wanted
    // key that did not come back (deleted behind our back, until the next
    // requery); returns the row at `pos`.
    std::shared_ptr<const RowData> storePage(int pos, const std::vector<std::shared_ptr<RowData>>& rows,
        const QVariantList& wanted, int fieldCount) const;
    void invalidateMemo() const;

    // Every row held, for recomputing derived values.
    template <typename F> void forEachRow(F f)
    {
        spillInOrder();
        for (auto& entry : m_store)
            f(*entry.row);
    }

private:
    struct Entry {
        std::shared_ptr<RowData> row;
        bool pinned = false;
        std::list<QString>::iterator lru; // only while not pinned
    };
    void touch(Entry& entry) const;
    void remember(int pos, const std::shared_ptr<const RowData>& row) const;

    std::vector<QVariant> m_keys; // of the visible rows, in order
    mutable std::vector<std::shared_ptr<RowData>> m_inOrder;
    mutable bool m_haveInOrder = false;
    mutable QHash<QString, Entry> m_store;
    mutable std::list<QString> m_lru; // the cached (not pinned) keys, latest first
    // The last row asked for: a walk asks for the same row many times.
    mutable int m_memoPos = -1;
    mutable std::shared_ptr<const RowData> m_memoRow;
};

} // namespace tomarel::store
