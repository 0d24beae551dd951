// The row cache of a Dataset (see dataset_rows.h): the key list, the rows
// held by position or by key, and the key text and comparison that every
// look-up of a row by key goes through.

#include "store/dataset/dataset_rows.h"

#include <QSet>

#include <algorithm>

namespace tomarel::store
{

namespace
{

// A key part as its text form compares: null, a whole number (integral or a
// double without fraction), another double, or text.
struct KeyPart {
    // Tells which member counts: whole for Whole, real for Real. For Text neither is set and
    // callers read the text from the variant itself.
    enum Kind { Null, Whole, Real, Text } kind;
    qint64 whole = 0;
    double real = 0;
};

// Folds number types together, so that 3, 3.0 and a 3 read as another integer type are one key,
// while 2.5 stays Real. An invalid variant counts as null.
KeyPart keyPart(const QVariant& v)
{
    if (v.isNull())
        return { KeyPart::Null };
    if (isIntegral(v))
        return { KeyPart::Whole, v.toLongLong() };
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // In range before the cast: outside it the conversion is undefined.
        if (d >= -9.2e18 && d <= 9.2e18 && d == double(qint64(d)))
            return { KeyPart::Whole, qint64(d) };
        // NaN ends up here too, since it fails the range comparisons above.
        return { KeyPart::Real, 0, d };
    }
    return { KeyPart::Text };
}

// The leading letter keeps the kinds apart: 5 and 5.0 both give i5, the text "5" gives s5. In a
// list each part is closed by the separator, the last one as well.
void appendKeyString(QString& out, const QVariant& key)
{
    if (key.typeId() == QMetaType::QVariantList) {
        // Reads the list in place instead of copying it, which is allowed because the type was
        // checked just above.
        for (const QVariant& part : *static_cast<const QVariantList*>(key.constData())) {
            appendKeyString(out, part);
            out += QChar(0x1f);
        }
        return;
    }
    const KeyPart p = keyPart(key);
    switch (p.kind) {
    case KeyPart::Null:
        out += QLatin1Char('n');
        return;
    case KeyPart::Whole: {
        // Digits written in place: this runs for every row a set stores.
        char digits[24];
        int n = int(sizeof digits);
        // Negated as unsigned, because the smallest qint64 has no positive counterpart and a
        // signed negation would overflow.
        quint64 magnitude = p.whole < 0 ? 0 - quint64(p.whole) : quint64(p.whole);
        // Fills the buffer from the right: -42 writes 2, 4 and the sign, leaving n at 21 and a
        // length of 24 - 21 = 3. The test comes last so that 0 still yields a digit.
        do {
            digits[--n] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (p.whole < 0)
            digits[--n] = '-';
        out += QLatin1Char('i');
        out += QLatin1StringView(digits + n, qsizetype(sizeof digits) - n);
        return;
    }
    case KeyPart::Real:
        out += QLatin1Char('d');
        // Seventeen significant digits tell any two different doubles apart.
        out += QString::number(p.real, 'g', 17);
        return;
    case KeyPart::Text:
        out += QLatin1Char('s');
        if (key.typeId() == QMetaType::QString)
            out += *static_cast<const QString*>(key.constData());
        else
            out += key.toString();
        return;
    }
}

} // namespace

// Bool counts as a number here, so a key of true equals 1.
bool isIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// The result is the look-up key of m_store, while the key list is searched with keysEqual(). A
// change to the text form has to be made in both, or a listed row would no longer be found under
// its key.
QString keyString(const QVariant& key)
{
    QString s;
    s.reserve(48);
    appendKeyString(s, key);
    return s;
}

bool keysEqual(const QVariant& a, const QVariant& b)
{
    // Part by part, as their text forms would compare, without building them.
    const bool listA = a.typeId() == QMetaType::QVariantList, listB = b.typeId() == QMetaType::QVariantList;
    if (listA || listB) {
        // A list of one part is not the same key as the bare part: (5) ends in a separator, 5 does
        // not.
        if (!listA || !listB)
            return keyString(a) == keyString(b);
        const QVariantList& pa = *static_cast<const QVariantList*>(a.constData());
        const QVariantList& pb = *static_cast<const QVariantList*>(b.constData());
        if (pa.size() != pb.size())
            return keyString(a) == keyString(b);
        for (qsizetype i = 0; i < pa.size(); ++i)
            if (!keysEqual(pa[i], pb[i]))
                return false;
        return true;
    }
    const KeyPart x = keyPart(a), y = keyPart(b);
    if (x.kind != y.kind)
        return false;
    switch (x.kind) {
    case KeyPart::Null:
        return true;
    case KeyPart::Whole:
        return x.whole == y.whole;
    case KeyPart::Real:
        // Compared as text to agree with keyString() even for NaN, which as a number never equals
        // itself.
        return QString::number(x.real, 'g', 17) == QString::number(y.real, 'g', 17);
    case KeyPart::Text:
        return a.toString() == b.toString();
    }
    return false;
}

// Linear in the length of the list unless the hint is right. Among duplicate keys the hinted
// position wins, otherwise the first.
int RowCache::findKey(const QVariant& key, int hint) const
{
    if (hint >= 0 && hint < int(m_keys.size()) && keysEqual(m_keys[size_t(hint)], key))
        return hint;
    // A quick pass over integer keys without building a KeyPart for each. A miss goes on to the
    // full pass below, which also finds 7 listed as the double 7.0.
    if (isIntegral(key)) {
        const qlonglong k = key.toLongLong();
        for (size_t i = 0; i < m_keys.size(); ++i)
            if (isIntegral(m_keys[i]) && m_keys[i].toLongLong() == k)
                return int(i);
    }
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (keysEqual(m_keys[i], key))
            return int(i);
    return -1;
}

// Rows kept by position line up with m_keys, so they are moved to the keyed store before the
// positions shift. The memo goes for the same reason. A pos equal to size() appends.
void RowCache::insertKey(int pos, QVariant key)
{
    spillInOrder();
    m_keys.insert(m_keys.begin() + pos, std::move(key));
    invalidateMemo();
}

// Takes the key off the list; the row's values stay in the store until forget() or eviction.
void RowCache::eraseKey(int pos)
{
    spillInOrder();
    m_keys.erase(m_keys.begin() + pos);
    invalidateMemo();
}

void RowCache::clear()
{
    m_keys.clear();
    clearValues();
}

// Keeps the key list but drops pinned rows too, so a later find() misses and the row has to be
// fetched again. Store and LRU list are cleared together because entries hold iterators into the
// list.
void RowCache::clearValues()
{
    m_inOrder.clear();
    m_haveInOrder = false;
    m_store.clear();
    m_lru.clear();
    invalidateMemo();
}

void RowCache::appendRead(const std::shared_ptr<RowData>& row)
{
    m_keys.push_back(row->key);
    // The key is already counted, so row 4096 is still cached and row 4097 is just listed. Caching
    // further would push out the first rows, which a view shows first.
    if (int(m_keys.size()) <= kCacheRows)
        cache(row);
}

void RowCache::setInOrder(std::vector<std::shared_ptr<RowData>> rows)
{
    clear();
    m_keys.reserve(rows.size());
    for (const auto& row : rows)
        m_keys.push_back(row->key);
    if (int(rows.size()) <= kCacheRows) {
        m_inOrder = std::move(rows);
        m_haveInOrder = true;
        return;
    }
    // Too many rows to keep by position: the first kCacheRows go to the cache and the others are
    // fetched when asked for.
    for (size_t i = 0; i < size_t(kCacheRows); ++i)
        cache(rows[i]);
}

// Goes through cache(), so a row pinned under the same key is kept over the one held by position.
void RowCache::spillInOrder() const
{
    if (!m_haveInOrder)
        return;
    m_haveInOrder = false;
    const std::vector<std::shared_ptr<RowData>> rows = std::move(m_inOrder);
    m_inOrder.clear();
    for (const auto& row : rows)
        cache(row);
}

// Moving the node keeps the iterator stored in the entry valid. Not for pinned entries, whose
// iterator points at nothing.
void RowCache::touch(Entry& entry) const
{
    m_lru.splice(m_lru.begin(), m_lru, entry.lru);
}

void RowCache::cache(const std::shared_ptr<RowData>& row) const
{
    const QString ks = keyString(row->key);
    auto it = m_store.find(ks);
    if (it != m_store.end()) {
        if (!it->pinned) {
            it->row = row;
            touch(*it);
        }
        return;
    }
    // Pushed before the insert, as the entry stores the iterator to its own node.
    m_lru.push_front(ks);
    m_store.insert(ks, Entry { row, false, m_lru.begin() });
    // Pinned rows are not in m_lru, so they neither count towards the limit nor get evicted.
    while (int(m_lru.size()) > kCacheRows) {
        m_store.remove(m_lru.back());
        m_lru.pop_back();
    }
}

// Expects ks to be the keyString() of the row's key. Leaving the LRU list is what protects the row
// from eviction, and an entry pinned before has no node left to erase.
void RowCache::pin(const QString& ks, std::shared_ptr<RowData> row)
{
    auto it = m_store.find(ks);
    if (it == m_store.end()) {
        m_store.insert(ks, Entry { std::move(row), true, {} });
        return;
    }
    if (!it->pinned)
        m_lru.erase(it->lru);
    it->pinned = true;
    it->row = std::move(row);
}

bool RowCache::isPinned(const QString& ks) const
{
    const auto it = m_store.constFind(ks);
    return it != m_store.cend() && it->pinned;
}

// Null for a row that is merely cached as well as for one not held.
std::shared_ptr<RowData> RowCache::pinned(const QString& ks) const
{
    const auto it = m_store.constFind(ks);
    return it != m_store.cend() && it->pinned ? it->row : nullptr;
}

void RowCache::replace(const std::shared_ptr<RowData>& row)
{
    auto it = m_store.find(keyString(row->key));
    if (it == m_store.end()) {
        cache(row);
        return;
    }
    it->row = row;
    if (!it->pinned)
        touch(*it);
}

// Drops the values even when pinned, but leaves the key listed. Spilling first makes sure that a
// row kept by position is dropped too.
void RowCache::forget(const QVariant& key)
{
    spillInOrder();
    auto it = m_store.find(keyString(key));
    if (it != m_store.end()) {
        if (!it->pinned)
            m_lru.erase(it->lru);
        m_store.erase(it);
    }
    invalidateMemo();
}

// Tries the cheapest source first: by position, then the last row asked for, then the keyed store,
// which needs the key's text. The position has to be within the list.
std::shared_ptr<const RowData> RowCache::find(int pos) const
{
    if (m_haveInOrder)
        return m_inOrder[size_t(pos)];
    if (pos == m_memoPos && m_memoRow)
        return m_memoRow;
    auto it = m_store.find(keyString(m_keys[size_t(pos)]));
    if (it == m_store.end())
        return nullptr;
    if (!it->pinned)
        touch(*it);
    remember(pos, it->row);
    return it->row;
}

QVariantList RowCache::missingAround(int pos, int skip) const
{
    // Rounds down to a page boundary: position 700 gives 2 * 256 = 512, and the page ends at 768
    // or at the end of the list.
    const int start = pos / kPageRows * kPageRows;
    const int end = std::min(start + kPageRows, int(m_keys.size()));
    QVariantList wanted;
    for (int p = start; p < end; ++p) {
        if (p == skip)
            continue;
        if (!m_store.contains(keyString(m_keys[size_t(p)])))
            wanted << m_keys[size_t(p)];
    }
    return wanted;
}

std::shared_ptr<const RowData> RowCache::storePage(int pos, const std::vector<std::shared_ptr<RowData>>& rows,
    const QVariantList& wanted, int fieldCount) const
{
    QSet<QString> got;
    for (const auto& row : rows) {
        got.insert(keyString(row->key));
        cache(row);
    }
    // Without an empty row in its place, a key that did not come back would be a miss, and a new
    // fetch, each time it is asked for.
    for (const QVariant& k : wanted) {
        if (got.contains(keyString(k)))
            continue;
        auto empty = std::make_shared<RowData>();
        empty->key = k;
        empty->values.resize(size_t(fieldCount));
        cache(empty);
    }
    // Read back from the store and not from rows, so that a pinned row wins over the fetched one.
    const std::shared_ptr<const RowData> found = m_store.value(keyString(m_keys[size_t(pos)])).row;
    remember(pos, found);
    return found;
}

void RowCache::remember(int pos, const std::shared_ptr<const RowData>& row) const
{
    m_memoPos = pos;
    m_memoRow = row;
}

void RowCache::invalidateMemo() const
{
    m_memoPos = -1;
    m_memoRow.reset();
}

} // namespace tomarel::store
