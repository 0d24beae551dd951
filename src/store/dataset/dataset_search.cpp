// A Dataset's search and what follows the current row about: locate (by the
// key list, by a scan of a few columns, or row by row), the record filters,
// bookmarks, and the notifications held while controls are disabled.

#include "store/dataset/dataset.h"

#include "store/dataset/dataset_messages.h"

#include "platform/error.h"

#include <QSet>

#include <algorithm>

namespace tomarel::store
{

namespace
{

using namespace dataset_messages;
using platform::TomarelError;

bool isNumeric(const QVariant& v)
{
    return isIntegral(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Looser than keysEqual(): the text "5" equals the number 5 here. Null equals nothing but null.
bool valuesEqual(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (isNumeric(a) && isNumeric(b))
        return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

} // namespace

// ---------------------------------------------------------------- search

bool Dataset::rowMatches(const RowRef& row, const std::vector<int>& fields, const QVariantList& values,
    LocateOptions options) const
{
    // Either option turns the comparison into one of text, for numbers as well: with PartialKey,
    // 12 matches 123.
    const bool textual
        = options.testFlag(LocateOption::CaseInsensitive) || options.testFlag(LocateOption::PartialKey);
    const Qt::CaseSensitivity cs
        = options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t i = 0; i < fields.size(); ++i) {
        const QVariant v = row.value(fields[i]);
        const QVariant& wanted = values[int(i)];
        // Nulls are settled before any text is compared, so an empty search text does not match a
        // null even with PartialKey.
        if (wanted.isNull() || v.isNull()) {
            if (wanted.isNull() != v.isNull())
                return false;
            continue;
        }
        if (!textual) {
            if (!valuesEqual(v, wanted))
                return false;
            continue;
        }
        const QString text = v.toString();
        const QString w = wanted.toString();
        const bool ok
            = options.testFlag(LocateOption::PartialKey) ? text.startsWith(w, cs) : text.compare(w, cs) == 0;
        if (!ok)
            return false;
    }
    return true;
}

bool Dataset::locate(const QString& field, const QVariant& value, LocateOptions options)
{
    return locate(QStringList { field }, QVariantList { value }, options);
}

// Moves to the first matching row in list order and returns false if there is none. Mismatched
// arguments and unknown fields throw before checkBrowseMode() is reached.
bool Dataset::locate(const QStringList& fields, const QVariantList& values, LocateOptions options)
{
    checkOpen();
    if (fields.size() != values.size() || fields.isEmpty())
        throw TomarelError(msg(kMsgLocateArgs));
    std::vector<int> indexes;
    for (const QString& f : fields) {
        const int i = fieldIndex(f);
        if (i < 0)
            throw TomarelError(msg(kMsgNoField).arg(f));
        indexes.push_back(i);
    }
    checkBrowseMode();
    // By key alone the key vector answers without reading rows.
    if (lazy() && !options && indexes == m_source.keyIndexes()) {
        // A single key is passed bare and a compound one as a list, because those two forms never
        // compare equal.
        const QVariant key = indexes.size() == 1 ? values.front() : QVariant(values);
        const int p = m_rows.findKey(key);
        // The row is checked as well, since a listed key may belong to a row that came back empty
        // from its fetch.
        if (p >= 0 && rowMatches(rowAt(p), indexes, values, options))
            return moveTo(p);
        // A whole number has been compared with the listed integers and whole doubles, so the
        // search ends here. A text key goes on, as "5" may still match a number in the slower
        // search.
        if (p >= 0 || isIntegral(key))
            return false;
    }
    // The scan reads columns from the source, so one searched field of another kind sends the
    // search to the row by row loop below.
    const bool dataOnly = std::all_of(indexes.begin(), indexes.end(),
        [this](int i) { return m_source.fields()[size_t(i)].kind == FieldKind::Data; });
    if (lazy() && dataOnly && m_rows.size() > kPageRows) {
        const int p = locateByScan(indexes, values, options);
        return p >= 0 && moveTo(p);
    }
    // Each rowAt() may fetch a page, which is why long lazy lists take the scan above where they
    // can.
    for (int p = 0; p < m_rows.size(); ++p) {
        if (rowMatches(rowAt(p), indexes, values, options))
            return moveTo(p);
    }
    return false;
}

int Dataset::locateByScan(
    const std::vector<int>& indexes, const QVariantList& values, LocateOptions options) const
{
    // A long list is searched by reading only the keys and the searched
    // columns in one pass instead of every full row page by page; the
    // comparison is the same as for a row in memory.
    QSet<QString> matching;
    m_source.scan(indexes, [&](const RowData& probe) {
        // Points at the probe without owning it: the shared pointer has an empty owner and will
        // not delete it. The reference is therefore good only during this callback.
        const RowRef ref(this, std::shared_ptr<const RowData>(std::shared_ptr<const RowData>(), &probe));
        // Keys are collected rather than positions. The walk below then finds the first match in
        // list order, whatever order the scan delivers, and passes over keys that are not listed.
        if (rowMatches(ref, indexes, values, options))
            matching.insert(keyString(m_source.keyOf(probe)));
    });
    for (int p = 0; p < m_rows.size(); ++p) {
        // The row being inserted is not posted yet and can't be a result.
        if (m_state == DatasetState::Insert && p == m_pos)
            continue;
        const QString ks = keyString(m_rows.keyAt(p));
        // Rows posted here are judged by what we hold.
        if (const std::shared_ptr<RowData> held = m_rows.pinned(ks)) {
            // What the scan found for this key is ignored, so a posted row that no longer matches
            // is passed over.
            if (rowMatches(RowRef(this, held), indexes, values, options))
                return p;
        } else if (matching.contains(ks)) {
            return p;
        }
    }
    return -1;
}

void Dataset::setFilter(FilterFunction filter)
{
    // Stored even while the dataset is closed; the requery is what applies it to rows already
    // listed.
    m_source.setFilter(std::move(filter));
    if (isOpen())
        requery();
}

void Dataset::setFieldFilter(const QStringList& fields, FieldFilterFunction filter)
{
    m_source.setFieldFilter(fields, std::move(filter));
    if (isOpen())
        requery();
}

void Dataset::clearFilter()
{
    // The source's filter is cleared first, so this also works on a closed dataset. The requery is
    // left out when clearFilter() returns false.
    if (m_source.clearFilter() && isOpen())
        requery();
}

// Empty when there is no current row or the row is still being inserted. The key identifies the
// row, the position is a hint for findKey().
Bookmark Dataset::bookmark() const
{
    if (m_pos < 0 || (m_state == DatasetState::Insert))
        return {};
    return Bookmark { m_rows.keyAt(m_pos), m_pos };
}

bool Dataset::bookmarkValid(const Bookmark& mark) const
{
    return isOpen() && mark.isValid() && m_rows.findKey(mark.key, mark.row) >= 0;
}

// The mark still works after rows above it were inserted or removed: the old position then fails
// as a hint and the key is searched for.
bool Dataset::gotoBookmark(const Bookmark& mark)
{
    checkOpen();
    if (!mark.isValid())
        return false;
    checkBrowseMode();
    const int p = m_rows.findKey(mark.key, mark.row);
    return p >= 0 && moveTo(p);
}

// ---------------------------------------------------------------- notifications

void Dataset::disableControls()
{
    ++m_disableCount;
}

// Calls nest, and just the one that brings the count to zero sends what was held. A call without a
// matching disable does nothing.
void Dataset::enableControls()
{
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    // Copied and cleared before anything is emitted, so that a slot or hook that disables the
    // controls again starts with fresh flags.
    const bool reset = m_heldReset, scroll = m_heldScroll, data = m_heldData;
    m_heldReset = m_heldScroll = m_heldData = false;
    // One reset stands for all the held changes. It comes before currentRowChanged, so that the
    // view knows the new rows when it is told which is current.
    if (reset || scroll || data)
        Q_EMIT modelReset();
    // A scroll takes precedence over held data: m_dataChange is called, with an empty field name,
    // only when no scroll was held.
    if (scroll) {
        Q_EMIT currentRowChanged(m_pos);
        if (m_afterScroll)
            m_afterScroll(*this);
    } else if (data && m_dataChange) {
        m_dataChange(*this, QString());
    }
}

// While held, the moves collapse into one: after a walk over 1000 rows the view hears once, of the
// final m_pos.
void Dataset::scrolled()
{
    if (controlsDisabled()) {
        m_heldScroll = true;
        return;
    }
    Q_EMIT currentRowChanged(m_pos);
    if (m_afterScroll)
        m_afterScroll(*this);
}

void Dataset::notifyReset()
{
    if (controlsDisabled())
        m_heldReset = true;
    else
        Q_EMIT modelReset();
}

// Held as a full reset and not by row number, which may be out of date once the controls are
// enabled.
void Dataset::notifyRowChanged(int row)
{
    if (controlsDisabled())
        m_heldReset = true;
    else
        Q_EMIT rowChanged(row);
}

// Called with done false before the list changes and true after it. The model turns the two into a
// begin and an end call, so controls must not be switched on or off in between.
void Dataset::notifyRowInserted(int row, bool done)
{
    if (controlsDisabled())
        m_heldReset = true;
    else if (done)
        Q_EMIT rowInserted(row);
    else
        Q_EMIT rowAboutToBeInserted(row);
}

// The same pairing for a removal, with row still the old position in both calls.
void Dataset::notifyRowRemoved(int row, bool done)
{
    if (controlsDisabled())
        m_heldReset = true;
    else if (done)
        Q_EMIT rowRemoved(row);
    else
        Q_EMIT rowAboutToBeRemoved(row);
}

} // namespace tomarel::store
