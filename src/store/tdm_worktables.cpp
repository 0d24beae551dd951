#include "store/tdm_internal.h"

#include "platform/error.h"

#include <QSqlQuery>

#include <QSet>

#include <sqlite3.h>

#include <cmath>

namespace tomarel::store
{

namespace
{

const char* const kMsgDuplicateValue
    = "Значение атрибута \"%1\" с номером повтора %2 у товара %3 уже записано";

// Clears the attribute-loading flag on every way out.
class LoadingFlag
{
public:
    explicit LoadingFlag(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~LoadingFlag() { m_flag = false; }

private:
    bool& m_flag;
};

// The working table is scratch: its commit need not wait for the disk
// (WAL with synchronous NORMAL never corrupts the file; only this commit
// could be lost on a power failure). The connection runs NORMAL already;
// this matters where a caller asked for FULL.
class ScratchCommit
{
public:
    explicit ScratchCommit(const QSqlDatabase& db)
        : m_db(sqliteHandle(db))
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "PRAGMA synchronous", &ScratchCommit::read, &m_old, nullptr);
        if (m_old > 1 && sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
            m_old = -1;
    }
    ~ScratchCommit()
    {
        if (m_old > 1)
            sqlite3_exec(m_db, QByteArray("PRAGMA synchronous = " + QByteArray::number(m_old)).constData(), nullptr,
                nullptr, nullptr);
    }

private:
    static int read(void* out, int columns, char** values, char**)
    {
        if (columns > 0 && values[0])
            *static_cast<int*>(out) = QByteArray(values[0]).toInt();
        return 0;
    }
    sqlite3* m_db = nullptr;
    int m_old = -1;
};

} // namespace

void TDM::useScratchWorkTable()
{
    // The working table holds one product while its card is open and is
    // rebuilt at each load: a copy of it in this connection's temporary
    // schema (which unqualified names find first) keeps those rebuilds and
    // edits off the catalogue's file and its commits.
    sqlite3* h = sqliteHandle(database());
    if (!h)
        return;
    QStringList ddl;
    {
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("SELECT type, sql FROM main.sqlite_master WHERE tbl_name = 'ATTR_VALUES_TEMP' "
                                   "AND sql IS NOT NULL ORDER BY type = 'index'")))
            return;
        while (q.next()) {
            const QString sql = q.value(1).toString();
            if (q.value(0).toString() == QLatin1String("table")) {
                if (!sql.startsWith(QLatin1String("CREATE TABLE "), Qt::CaseInsensitive))
                    return;
                ddl << QStringLiteral("CREATE TEMP TABLE ") + sql.mid(13);
            } else if (q.value(0).toString() == QLatin1String("index")) {
                for (const QLatin1String head : { QLatin1String("CREATE INDEX "), QLatin1String("CREATE UNIQUE INDEX ") })
                    if (sql.startsWith(head, Qt::CaseInsensitive))
                        ddl << sql.left(head.size()) + QStringLiteral("temp.") + sql.mid(head.size());
            } else {
                // A trigger or anything else of the table: keep the file's table.
                return;
            }
        }
    }
    if (ddl.isEmpty() || !ddl.first().startsWith(QLatin1String("CREATE TEMP TABLE ")))
        return;
    bool ok = sqlite3_exec(h, "SAVEPOINT tdm_scratch", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const QString& sql : std::as_const(ddl))
        ok = ok && sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        sqlite3_exec(h, "ROLLBACK TO tdm_scratch", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "RELEASE tdm_scratch", nullptr, nullptr, nullptr);
}

const std::vector<WorkBinding>& TDM::workBindings(int typeNo, bool groupA)
{
    RefCache& c = refs();
    auto& byType = c.workBindings[groupA ? 1 : 0];
    if (const auto it = byType.constFind(typeNo); it != byType.cend())
        return *it;
    std::vector<WorkBinding> list;
    DirectStatement& q = groupA ? statements().workBindingsA : statements().workBindings;
    {
        StatementUse use(q);
        q.bind(1, qlonglong(typeNo));
        while (q.step())
            list.push_back(WorkBinding { q.text(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5) });
    }
    // Without change tracking nothing is kept for the next call.
    if (!c.tracking)
        byType.clear();
    return *byType.insert(typeNo, std::move(list));
}

const std::vector<StoredValue>& TDM::loadedValues(qlonglong productNo)
{
    Statements& st = statements();
    auto& loaded = st.loaded;
    const RefCache& c = refs();
    if (loaded.valid && c.tracking && loaded.productNo == productNo && loaded.generation == c.valuesGeneration)
        return loaded.rows;
    loaded.valid = false;
    loaded.rows.clear();
    {
        StatementUse use(st.storedValues);
        st.storedValues.bind(1, productNo);
        while (st.storedValues.step())
            loaded.rows.push_back(StoredValue { st.storedValues.text(0), st.storedValues.type(0) == SQLITE_TEXT,
                st.storedValues.value(1), st.storedValues.value(2) });
    }
    loaded.productNo = productNo;
    loaded.generation = c.valuesGeneration;
    loaded.valid = true;
    return loaded.rows;
}

void TDM::LoadWorkAttributes(qlonglong productNo, int typeNo)
{
    loadWorkRows(productNo, typeNo, false);
}

void TDM::LoadWorkAttributesA(qlonglong productNo, int typeNo)
{
    loadWorkRows(productNo, typeNo, true);
}

void TDM::loadWorkRows(qlonglong productNo, int typeNo, bool groupA)
{
    Dataset& work = groupA ? tbAttrValuesTemp2() : tbAttrValuesTemp();
    // A pending edit of the previous product's card is dropped with the table.
    work.cancel();
    if (!groupA) {
        tbAttrValuesTemp2().close();
        tbAttrValuesTempAll().close();
    }
    LoadingFlag loading(AttrLoading);
    // The value sets already showing this product's stored values (the price
    // list's cursor hook loaded them, nothing changed since) are not read again.
    if (groupA) {
        if (!valuesCurrent(m_loadedValuesA, productNo) || !tbAttrValues2().isOpen())
            LoadAttrValuesA(productNo);
    } else if (!valuesCurrent(m_loadedValues, productNo) || !tbAttrValues().isOpen()
        || !tbAttrValues2().isOpen()) {
        LoadAttrValues(productNo);
    }

    // Per binding of the type (cached) one row per stored value of its
    // identifier, in repeat order, or one empty row; in the order a single
    // INSERT ... SELECT over the bindings and values would write them, so
    // rows of equal position keep coming out alike.
    const std::vector<WorkBinding>& bindings = workBindings(typeNo, groupA);
    const std::vector<StoredValue>& stored = loadedValues(productNo);
    QHash<QString, size_t> firstValue;
    for (size_t i = stored.size(); i-- > 0;)
        if (stored[i].idIsText)
            firstValue.insert(stored[i].id, i);

    Statements& st = statements();
    ScratchCommit relaxed(database());
    Savepoint sp(database(), QStringLiteral("tdm_load_work"));
    if (!groupA)
        st.clearWork.run();
    DirectStatement& ins = st.insertWork;
    const QVariant none(QMetaType::fromType<QString>());
    auto insertRow = [&ins](const WorkBinding& b, const QVariant& value, const QVariant& repeat) {
        StatementUse use(ins);
        ins.bind(1, b.id);
        ins.bind(2, b.name);
        ins.bind(3, b.descr);
        ins.bind(4, b.position);
        ins.bind(5, b.obligation);
        ins.bind(6, value);
        ins.bind(7, repeat);
        ins.bind(8, b.dataType);
        ins.step();
    };
    for (const WorkBinding& b : bindings) {
        const auto it = firstValue.constFind(b.id);
        if (it == firstValue.cend()) {
            insertRow(b, none, none);
            continue;
        }
        for (size_t i = *it; i < stored.size() && stored[i].idIsText && stored[i].id == b.id; ++i)
            insertRow(b, stored[i].value, stored[i].repeat);
    }
    sp.release();
    // Same text, new rows: re-reading keeps the fields and the prepared statement.
    if (work.isOpen())
        work.requery();
    else
        work.open();
    work.first();
}

void TDM::SaveWorkAttributes(qlonglong productNo)
{
    Statements& st = statements();
    using Row = WorkValue;
    std::vector<Row> rows, rowsA;
    {
        StatementUse use(st.workRows);
        while (st.workRows.step()) {
            Row r { st.workRows.text(0), int(st.workRows.integer(1)), st.workRows.text(2) };
            if (r.id.isEmpty())
                continue;
            (IsGroupA(r.id) ? rowsA : rows).push_back(std::move(r));
        }
    }

    Dataset& pub = tbPublication();
    Savepoint sp(database(), QStringLiteral("tdm_save_work"));
    bool written = false;
    try {
        // Mirrored columns end with the last row's value; written once at the end.
        QHash<QString, QString> mirrors;
        std::vector<Row> wanted;
        for (const std::vector<Row>* group : { &rows, &rowsA }) {
            for (const Row& r : *group) {
                QString stored = storedText(r.id, r.value);
                if (MirroredColumns().contains(r.id))
                    mirrors.insert(r.id, stored);
                if (!stored.isEmpty())
                    wanted.push_back(Row { r.id, r.repeatNo, std::move(stored) });
            }
        }
        written = replaceValues(productNo, wanted);
        writeMirrors(productNo, mirrors);
        sp.release();
    } catch (...) {
        sp.rollback();
        // The listed row shows what the database holds again.
        try {
            if (pub.isOpen() && !pub.isEmpty()) {
                pub.cancel();
                const bool prev = MirrorInProgress;
                MirrorInProgress = true;
                pub.refreshCurrent();
                MirrorInProgress = prev;
            }
        } catch (...) {
            MirrorInProgress = false;
        }
        throw;
    }
    // Value sets already showing exactly what is stored are not read again.
    if (written || !valuesCurrent(m_loadedValues, productNo) || !valuesCurrent(m_loadedValuesA, productNo)
        || !tbAttrValues().isOpen() || !tbAttrValues2().isOpen())
        LoadAttrValues(productNo);
}

bool TDM::replaceValues(qlonglong productNo, const std::vector<WorkValue>& wanted)
{
    Statements& st = statements();
    // The stored values by key. Only rows written as this program writes them
    // (a text identifier, a whole repeat number) are compared; any other row
    // makes the save replace everything.
    QHash<QString, QString> stored;
    bool comparable = true;
    {
        StatementUse use(st.storedValues);
        st.storedValues.bind(1, productNo);
        while (st.storedValues.step()) {
            const int seqType = st.storedValues.type(1);
            const double seq = st.storedValues.real(1);
            if (st.storedValues.type(0) != SQLITE_TEXT || (seqType != SQLITE_INTEGER && seqType != SQLITE_FLOAT)
                || seq != double(qint64(seq)) || std::abs(seq) > 1e9) {
                comparable = false;
                break;
            }
            stored.insert(st.storedValues.text(0) + QChar(0x1f) + QString::number(qint64(seq)),
                st.storedValues.text(2));
        }
    }
    if (!comparable) {
        DeleteAttrValues(productNo);
        for (const WorkValue& v : wanted)
            writeValue(productNo, v.id, v.repeatNo, v.value);
        return true;
    }
    // Rows that stay as they are are left alone; the others are deleted and
    // written anew, in the order a full replace writes them.
    std::vector<QString> keys;
    keys.reserve(wanted.size());
    QSet<QString> seen;
    std::vector<bool> keep(wanted.size(), false);
    for (size_t i = 0; i < wanted.size(); ++i) {
        keys.push_back(wanted[i].id + QChar(0x1f) + QString::number(wanted[i].repeatNo));
        if (seen.contains(keys[i]))
            throw platform::TomarelError(QString::fromUtf8(kMsgDuplicateValue)
                                             .arg(wanted[i].id)
                                             .arg(wanted[i].repeatNo)
                                             .arg(productNo));
        seen.insert(keys[i]);
        const auto it = stored.constFind(keys[i]);
        if (it != stored.cend() && *it == wanted[i].value) {
            keep[i] = true;
            stored.erase(it);
        }
    }
    bool written = false;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const qsizetype sep = it.key().lastIndexOf(QChar(0x1f));
        DirectStatement& d = st.deleteValue;
        StatementUse use(d);
        d.bind(1, productNo);
        d.bind(2, it.key().left(sep));
        d.bind(3, double(it.key().mid(sep + 1).toLongLong()));
        d.run();
        written = true;
    }
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (keep[i])
            continue;
        writeValue(productNo, wanted[i].id, wanted[i].repeatNo, wanted[i].value);
        written = true;
    }
    return written;
}

int TDM::addRepeatRow(Dataset& ds)
{
    if (!ds.isOpen() || ds.isEmpty())
        return -1;
    if (ds.isEditing())
        ds.post();
    const QString id = ds.value(QStringLiteral("ATTR_ID")).toString();
    const QVariant position = ds.value(QStringLiteral("SEQUENCE_NO"));
    const QVariant obligation = ds.value(QStringLiteral("OBLIGATION_TYPE_NO"));
    const QVariant name = ds.value(QStringLiteral("ATTR_NAME"));
    const QVariant descr = ds.value(QStringLiteral("ATTR_DESCR"));
    const QVariant type = ds.value(QStringLiteral("DATA_TYPE"));
    const int n = LastRepeatNo(id) + 1;
    ds.append();
    try {
        ds.setValue(QStringLiteral("ATTR_ID"), id);
        ds.setValue(QStringLiteral("SEQUENCE_NO"), position);
        ds.setValue(QStringLiteral("OBLIGATION_TYPE_NO"), obligation);
        ds.setValue(QStringLiteral("ATTR_NAME"), name);
        ds.setValue(QStringLiteral("ATTR_DESCR"), descr);
        ds.setValue(QStringLiteral("DATA_TYPE"), type);
        ds.setValue(QStringLiteral("DUBL_ATTR_SEQ_NO"), n);
        ds.post();
    } catch (...) {
        ds.cancel();
        throw;
    }
    return n;
}

int TDM::AddRepeatRow()
{
    return addRepeatRow(tbAttrValuesTemp());
}

int TDM::AddRepeatRowA()
{
    return addRepeatRow(tbAttrValuesTemp2());
}

int TDM::LastRepeatNo(const QString& attrID)
{
    DirectStatement& q = statements().lastRepeat;
    StatementUse use(q);
    q.bind(1, attrID);
    int last = 0;
    while (q.step())
        last = int(q.integer(0));
    return last;
}

void TDM::tbAttrValuesTempBeforePost(Dataset& ds)
{
    const QString id = ds.value(QStringLiteral("ATTR_ID")).toString();
    if (id.isEmpty()) {
        ds.cancel();
        return;
    }
    ValidateAttrValue(id, ds.value(QStringLiteral("CURR_VALUE")).toString());
}

void TDM::tbAttrValuesAfterPost(Dataset& ds)
{
    MirrorAttrValue(ds.value(QStringLiteral("PRODUCT_NO")).toLongLong(),
        ds.value(QStringLiteral("ATTR_ID")).toString(), ds.value(QStringLiteral("CURR_VALUE")).toString());
}

} // namespace tomarel::store
