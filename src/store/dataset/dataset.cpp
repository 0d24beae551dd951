// The Dataset's state machine: open, close and requery over the row source
// and row cache, the current row and its moves, and edit, insert, post,
// cancel and delete through the edit buffer, with the hooks the catalogue
// operations hang on them. Search, filters, bookmarks and the held
// notifications of "disable controls" are in dataset_search.cpp.

#include "store/dataset/dataset.h"

#include "store/dataset/dataset_messages.h"

#include "platform/error.h"

#include <algorithm>

namespace tomarel::store
{

namespace
{

using namespace dataset_messages;
using platform::TomarelError;

} // namespace

// ---------------------------------------------------------------- RowRef

QVariant RowRef::value(const QString& field) const
{
    // The validity test comes first because the name is resolved through m_dataset, which is null
    // in a default-constructed view.
    if (!isValid())
        return {};
    // An unknown name should come back from fieldIndex as -1, which the index overload turns into
    // a null value instead of an error. Dataset::value throws in the same case.
    return value(m_dataset->fieldIndex(field));
}

QVariant RowRef::value(int index) const
{
    if (!isValid() || index < 0 || index >= int(m_data->values.size()))
        return {};
    return m_data->values[size_t(index)];
}

const QVariant& RowRef::key() const
{
    // A static null lets the method return a reference even when the view has no row. Otherwise
    // the reference points into the shared row, so it must not outlive the last holder of that
    // row.
    static const QVariant none;
    return m_data ? m_data->key : none;
}

// ---------------------------------------------------------------- definition

Dataset::Dataset(QSqlDatabase db, QObject* parent)
    : QObject(parent)
    , m_source(std::move(db), this)
{
}

Dataset::~Dataset() = default;

// The definition setters only pass their values to the row source. The rows already listed and the
// current position stay as they are until open() or requery() loads again.
void Dataset::setQuery(const QString& selectText)
{
    m_source.setQuery(selectText);
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    m_source.setParam(name, value);
}

QVariant Dataset::param(const QString& name) const
{
    return m_source.param(name);
}

void Dataset::setParams(const QVariantList& values)
{
    m_source.setParams(values);
}

void Dataset::clearParams()
{
    m_source.clearParams();
}

void Dataset::setKeyFields(const QStringList& fields)
{
    m_source.setKeyFields(fields);
}

void Dataset::setUpdateTable(const QString& table)
{
    m_source.setUpdateTable(table);
}

void Dataset::addCalculatedField(const QString& name, QMetaType type, CalcFunction calc)
{
    m_source.addCalculatedField(name, type, std::move(calc));
}

void Dataset::addLookupField(
    const QString& name, const QString& keyField, QMetaType type, LookupFunction lookup)
{
    m_source.addLookupField(name, keyField, type, std::move(lookup));
}

std::shared_ptr<const RowData> Dataset::storedRow(int pos) const
{
    if (pos < 0 || pos >= m_rows.size())
        return {};
    // The row being inserted has only a null key in m_rows and its values exist only in the
    // buffer, so it is answered here before any look-up or fetch by key.
    if (m_state == DatasetState::Insert && pos == m_pos)
        return m_buffer;
    if (auto held = m_rows.find(pos))
        return held;
    // Fetch the whole page around the row in one statement.
    const QVariantList wanted = m_rows.missingAround(pos, m_state == DatasetState::Insert ? m_pos : -1);
    return m_rows.storePage(pos, m_source.fetchByKeys(wanted), wanted, int(m_source.fields().size()));
}

// ---------------------------------------------------------------- life cycle

void Dataset::open()
{
    // Opening an open set does nothing, not even the before-open hook; requery() is the call that
    // reads again.
    if (isOpen())
        return;
    if (m_source.query().trimmed().isEmpty())
        throw TomarelError(msg(kMsgNoQuery));
    // The hook runs before the load, so parameters it sets are used by this open. The text was
    // already checked above, so the hook cannot supply a first query for a set that has none.
    if (m_beforeOpen)
        m_beforeOpen(*this);
    m_source.nextGeneration();
    try {
        m_source.load(true, m_rows);
    } catch (...) {
        // The state is still Inactive here. Clearing both the fields and the rows keeps a failed
        // load from leaving half a result behind a set that reports itself closed.
        m_source.clearFields();
        m_rows.clear();
        throw;
    }
    openedAtFirstRow();
}

void Dataset::openedAtFirstRow()
{
    // An empty result gives position -1 with bof and eof both true; five rows give position 0 with
    // bof true and eof false.
    m_pos = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    // The state changes before the reset and scroll notices, so their receivers already find the
    // set open.
    setState(DatasetState::Browse);
    notifyReset();
    scrolled();
}

void Dataset::readAgainAt(const QVariant& key, int oldPos)
{
    int pos = -1;
    if (!m_rows.empty()) {
        // Without keys only the position can be kept: old position 7 in a result of 5 rows becomes
        // 4. With keys the row is searched from its old position as a hint, and a miss, being
        // negative, becomes row 0.
        if (!lazy())
            pos = std::clamp(oldPos, 0, m_rows.size() - 1);
        else if (oldPos >= 0)
            pos = std::max(m_rows.findKey(key, oldPos), 0);
        else
            pos = 0;
    }
    m_pos = pos;
    m_bof = pos <= 0;
    m_eof = m_rows.empty();
    notifyReset();
    scrolled();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    // An edit in progress is dropped, not posted. Callers that want to keep it must post before
    // closing.
    m_buffer.reset();
    m_original.reset();
    m_modified = false;
    m_rows.clear();
    m_source.saveAndClearFields();
    m_pos = -1;
    m_bof = m_eof = true;
    setState(DatasetState::Inactive);
    notifyReset();
}

void Dataset::requery()
{
    checkOpen();
    // Pending changes are settled before the key is taken, because a post can change the key and a
    // dropped insert moves the position.
    checkBrowseMode();
    const QVariant key = m_pos >= 0 ? m_rows.keyAt(m_pos) : QVariant();
    const int oldPos = m_pos;
    if (m_beforeOpen)
        m_beforeOpen(*this);
    m_source.nextGeneration();
    try {
        // The fields are read again: the text may have changed since the open.
        m_source.load(true, m_rows);
    } catch (...) {
        // The old rows cannot be relied on after a failed load, so the set closes and its
        // listeners are told before the error goes on to the caller.
        close();
        throw;
    }
    readAgainAt(key, oldPos);
}

bool Dataset::loadKnownRows(const QStringList& fields, const std::vector<QVariantList>& rows)
{
    // Unlike requery(), this neither posts nor cancels an edit; it declines and leaves the edit
    // untouched.
    if (isEditing())
        return false;
    const bool wasOpen = isOpen();
    // The layout is settled before the hook runs or any row is replaced, which is what lets a
    // refusal leave the set exactly as it was.
    const std::optional<std::vector<int>> layout = m_source.knownRowsLayout(fields, wasOpen);
    if (!layout)
        return false;
    // The key must be read now, since setInOrder below replaces the list it comes from.
    const QVariant key = wasOpen && m_pos >= 0 ? m_rows.keyAt(m_pos) : QVariant();
    const int oldPos = wasOpen ? m_pos : -1;
    if (m_beforeOpen)
        m_beforeOpen(*this);
    m_source.nextGeneration();
    std::vector<std::shared_ptr<RowData>> known;
    known.reserve(rows.size());
    for (const QVariantList& values : rows)
        known.push_back(m_source.rowFromValues(*layout, values));
    m_rows.setInOrder(std::move(known));
    if (wasOpen)
        readAgainAt(key, oldPos);
    else
        openedAtFirstRow();
    return true;
}

void Dataset::refreshCurrent()
{
    checkOpen();
    checkBrowseMode();
    // The reread row is put back by key, so rows still held by position have to move into the
    // keyed cache first.
    m_rows.spillInOrder();
    if (m_pos < 0 || !lazy())
        return;
    const QVariant key = m_rows.keyAt(m_pos);
    const auto rows = m_source.fetchByKeys({ key });
    // When the query no longer gives this row, the values already held stay in place and nobody is
    // notified.
    if (rows.empty())
        return;
    m_rows.replace(rows.front());
    // The last row looked up is remembered separately; without this, the next read could still
    // return the values from before the refresh.
    m_rows.invalidateMemo();
    notifyRowChanged(m_pos);
    scrolled();
}

void Dataset::recalculate()
{
    if (!isOpen())
        return;
    m_rows.forEachRow([this](RowData& row) { m_source.computeDerived(row); });
    // The edit buffer is a separate copy that the pass over the stored rows does not reach, so it
    // is computed on its own.
    if (m_buffer)
        m_source.computeDerived(*m_buffer);
    notifyReset();
}

// ---------------------------------------------------------------- fields

QString Dataset::fieldName(int index) const
{
    return index >= 0 && index < fieldCount() ? m_source.fields()[size_t(index)].name : QString();
}

FieldKind Dataset::fieldKind(int index) const
{
    // An index out of range reports Data, the same as a real data field, so check the index first
    // where the difference matters.
    return index >= 0 && index < fieldCount() ? m_source.fields()[size_t(index)].kind : FieldKind::Data;
}

QMetaType Dataset::fieldType(int index) const
{
    return index >= 0 && index < fieldCount() ? m_source.fields()[size_t(index)].type : QMetaType();
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const RowSource::Field& f : m_source.fields())
        names << f.name;
    return names;
}

// ---------------------------------------------------------------- navigation

void Dataset::changePosition(int row, bool bof, bool eof)
{
    const int old = m_pos;
    m_pos = row;
    m_bof = bof;
    m_eof = eof;
    // The flags are updated even when the row stays the same, but the scroll notice is given only
    // for a real move. Calling first() on row 0 sets bof without running the after-scroll hook.
    if (old != row)
        scrolled();
}

void Dataset::first()
{
    checkOpen();
    checkBrowseMode();
    changePosition(m_rows.empty() ? -1 : 0, true, m_rows.empty());
}

void Dataset::last()
{
    checkOpen();
    checkBrowseMode();
    // On an empty set the size minus one is -1, which is also the position that means no current
    // row.
    changePosition(m_rows.size() - 1, m_rows.empty(), true);
}

void Dataset::next()
{
    checkOpen();
    checkBrowseMode();
    // Stepping past the end keeps the position and only sets eof. With 3 rows, next() at position
    // 2 stays at 2, so a loop that runs until eof handles the last row once.
    if (m_pos + 1 < m_rows.size())
        changePosition(m_pos + 1, false, false);
    else
        m_eof = true;
}

void Dataset::prior()
{
    checkOpen();
    checkBrowseMode();
    // At row 0, or at -1 in an empty set, only bof is set and no scroll notice is given.
    if (m_pos > 0)
        changePosition(m_pos - 1, false, false);
    else
        m_bof = true;
}

bool Dataset::moveTo(int row)
{
    checkOpen();
    if (row < 0 || row >= m_rows.size())
        return false;
    // Moving to the current row while editing is not a shortcut: it goes on so that the edit is
    // posted or dropped.
    if (row == m_pos && !isEditing())
        return true;
    // Both values are taken before checkBrowseMode, which may end the insert and shrink the list.
    const int insertedAt = m_state == DatasetState::Insert ? m_pos : -1;
    const int countBefore = m_rows.size();
    checkBrowseMode();
    // A dropped empty insert takes its row away: the rows below move up one.
    if (insertedAt >= 0 && m_rows.size() < countBefore) {
        // With 5 rows and an untouched insert at 2, a request for row 4 becomes row 3 once the
        // insert is gone. Asking for the insert itself succeeds and stays where cancel() put the
        // position.
        if (row == insertedAt)
            return true;
        if (row > insertedAt)
            --row;
    }
    // Posting or cancelling can run hooks that change the rows, so the target is checked again.
    if (row >= m_rows.size())
        return false;
    changePosition(row, false, false);
    return true;
}

// ---------------------------------------------------------------- current row

QVariant Dataset::value(const QString& field) const
{
    checkOpen();
    const int i = fieldIndex(field);
    if (i < 0)
        throw TomarelError(msg(kMsgNoField).arg(field));
    return value(i);
}

QVariant Dataset::value(int index) const
{
    // There is no open check here: a closed or empty set has position -1, which gives an invalid
    // view and so a null value.
    return current().value(index);
}

RowRef Dataset::current() const
{
    return rowAt(m_pos);
}

RowRef Dataset::rowAt(int row) const
{
    // The view shares the buffer itself, not a copy, so values set later in the same edit show
    // through a view taken earlier.
    if (isEditing() && row == m_pos && m_buffer)
        return RowRef(this, m_buffer);
    return RowRef(this, storedRow(row));
}

void Dataset::setState(DatasetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void Dataset::checkOpen() const
{
    if (!isOpen())
        throw TomarelError(msg(kMsgClosed));
}

void Dataset::checkEditing() const
{
    if (!isEditing())
        throw TomarelError(msg(kMsgNotEditing));
}

void Dataset::checkWritable() const
{
    if (isReadOnly())
        throw TomarelError(msg(kMsgReadOnly));
}

void Dataset::checkBrowseMode()
{
    if (!isEditing())
        return;
    // A post that throws leaves the set in edit, and the navigation or requery that called this
    // stops with it.
    if (m_modified)
        post();
    else
        cancel();
}

void Dataset::edit()
{
    checkOpen();
    if (isEditing())
        return;
    checkWritable();
    // There is no row to edit in an empty set, so editing starts a new one.
    if (m_rows.empty()) {
        insert();
        return;
    }
    m_original = storedRow(m_pos);
    if (!m_original)
        throw TomarelError(msg(kMsgRowGone));
    // Edits go to a copy. The stored row, and the views sharing it, keep the old values, and
    // cancel() only has to drop the buffer.
    m_buffer = std::make_shared<RowData>(*m_original);
    m_changed.assign(m_source.fields().size(), false);
    m_modified = false;
    setState(DatasetState::Edit);
}

void Dataset::insert()
{
    checkOpen();
    checkBrowseMode();
    checkWritable();
    // The new row goes in front of the current one and takes over its position; in an empty set it
    // becomes row 0.
    startInsert(m_pos < 0 ? 0 : m_pos);
}

void Dataset::append()
{
    checkOpen();
    checkBrowseMode();
    checkWritable();
    startInsert(m_rows.size());
}

void Dataset::startInsert(int row)
{
    m_rows.spillInOrder();
    // The first notice must come before the key list grows, so that a view still sees the old
    // rows.
    notifyRowInserted(row, false);
    m_posBeforeInsert = m_pos;
    m_original.reset();
    m_buffer = std::make_shared<RowData>();
    m_buffer->values.resize(m_source.fields().size());
    m_changed.assign(m_source.fields().size(), false);
    // The null key holds the place of the new row until post() sets the real one or cancel()
    // erases it.
    m_rows.insertKey(row, QVariant());
    m_rows.invalidateMemo();
    m_pos = row;
    m_bof = m_eof = false;
    // The position is set before the state, because storedRow() uses the two together to recognise
    // the inserted row.
    setState(DatasetState::Insert);
    m_source.computeDerived(*m_buffer);
    notifyRowInserted(row, true);
    // Defaults the hook gives through setValue keep their m_changed marks although m_modified is
    // cleared below, so they are still passed to writeRow if the row is posted.
    if (m_newRecord)
        m_newRecord(*this);
    // Defaults of a new row do not count as a change: leaving it untouched drops it.
    m_modified = false;
    scrolled();
}

void Dataset::setValue(const QString& field, const QVariant& value)
{
    checkOpen();
    checkEditing();
    const int i = fieldIndex(field);
    if (i < 0)
        throw TomarelError(msg(kMsgNoField).arg(field));
    if (m_source.fields()[size_t(i)].kind != FieldKind::Data)
        throw TomarelError(msg(kMsgDerivedField).arg(m_source.fields()[size_t(i)].name));
    m_buffer->values[size_t(i)] = value;
    // The value is not compared with the old one, so setting an equal value still marks the field
    // and the row as changed.
    m_changed[size_t(i)] = true;
    m_modified = true;
    // Derived fields are computed before any notice goes out, so views and the data-change hook
    // see them in step with the new value.
    m_source.computeDerived(*m_buffer);
    notifyRowChanged(m_pos);
    if (controlsDisabled())
        m_heldData = true;
    else if (m_dataChange)
        m_dataChange(*this, m_source.fields()[size_t(i)].name);
}

bool Dataset::post()
{
    checkOpen();
    // Only the state is tested, not m_modified: an explicit post() writes an untouched new row
    // that navigation would have dropped.
    if (!isEditing())
        return false;
    if (m_beforePost) {
        m_beforePost(*this);
        // The hook may have called cancel(), which frees the buffer, so nothing below may run in
        // that case.
        if (!isEditing())
            return false;
    }
    checkWritable();
    m_rows.spillInOrder();
    // The listed key is passed along with the buffer because an edit may have changed a key field,
    // and the row must be found under its old key.
    m_source.writeRow(m_state == DatasetState::Edit, m_rows.keyAt(m_pos), *m_buffer, m_changed);

    const QVariant oldKey = m_rows.keyAt(m_pos);
    const QVariant newKey = m_source.keyOf(*m_buffer);
    std::shared_ptr<RowData> stored;
    // The row is read back by its new key so that the set shows what the database now holds, not
    // just what was typed.
    const auto reread = m_source.fetchByKeys({ newKey });
    if (!reread.empty()) {
        stored = reread.front();
    } else {
        // The row no longer matches the query text; it stays listed as posted.
        stored = std::make_shared<RowData>(*m_buffer);
        stored->key = newKey;
        m_source.computeDerived(*stored);
    }
    // If an edit changes key 7 to 9, both keys are forgotten, the row is pinned under 9 and the
    // position is given key 9. An insert has no old key to forget.
    if (m_state == DatasetState::Edit)
        m_rows.forget(oldKey);
    m_rows.forget(newKey);
    m_rows.pin(keyString(newKey), stored);
    m_rows.setKey(m_pos, newKey);
    m_buffer.reset();
    m_original.reset();
    m_modified = false;
    m_rows.invalidateMemo();
    // Browse is set before the after-post hook, so a hook that navigates does not post the same
    // row again.
    setState(DatasetState::Browse);
    if (m_afterPost)
        m_afterPost(*this);
    notifyRowChanged(m_pos);
    scrolled();
    return true;
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    if (m_state == DatasetState::Insert) {
        m_rows.spillInOrder();
        const int row = m_pos;
        notifyRowRemoved(row, false);
        m_rows.eraseKey(row);
        m_buffer.reset();
        m_modified = false;
        m_rows.invalidateMemo();
        // Cancelling an append made from row 2 returns to row 2. The clamp covers a saved position
        // that no longer fits the list.
        m_pos = m_rows.empty() ? -1 : std::clamp(m_posBeforeInsert, 0, m_rows.size() - 1);
        m_bof = m_eof = m_rows.empty();
        setState(DatasetState::Browse);
        notifyRowRemoved(row, true);
        scrolled();
        return;
    }
    const bool wasModified = m_modified;
    m_buffer.reset();
    m_original.reset();
    m_modified = false;
    m_rows.invalidateMemo();
    setState(DatasetState::Browse);
    // An edit without changes showed the same values as the stored row, so ending it needs no row
    // or scroll notice.
    if (wasModified) {
        notifyRowChanged(m_pos);
        scrolled();
    }
}

void Dataset::deleteRecord()
{
    checkOpen();
    // A row still being inserted was never written, so dropping it is the whole deletion.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    // Unlike navigation, this discards pending changes, since the row is about to go.
    cancel();
    if (m_rows.empty())
        throw TomarelError(msg(kMsgEmpty));
    checkWritable();
    m_rows.spillInOrder();
    // The hook can refuse the deletion by throwing, as nothing has been removed yet.
    if (m_beforeDelete)
        m_beforeDelete(*this);
    const QVariant key = m_rows.keyAt(m_pos);
    // The database comes first: if the delete throws, the list and the position still match the
    // stored rows.
    m_source.deleteRow(key);

    const int removed = m_pos;
    notifyRowRemoved(removed, false);
    m_rows.forget(key);
    m_rows.eraseKey(removed);
    m_rows.invalidateMemo();
    notifyRowRemoved(removed, true);
    if (m_rows.empty()) {
        m_pos = -1;
        m_bof = m_eof = true;
    } else if (removed >= m_rows.size()) {
        // Deleting the last row leaves the set past its end, so a walk that
        // deletes as it goes stops instead of revisiting the row before.
        m_pos = m_rows.size() - 1;
        // Deleting row 4 of 5 leaves position 3 with eof true.
        m_bof = false;
        m_eof = true;
    } else {
        // The following row slides into the freed position: after deleting row 2 of 5, position 2
        // holds the former row 3. A loop that deletes must therefore not call next() as well.
        m_bof = m_eof = false;
    }
    // The notice is given even when the position number is unchanged, because a different row is
    // now current.
    scrolled();
}

} // namespace tomarel::store
