// The product card's working rows: the attributes of the product's
// description type with the values it has, copied into ATTR_VALUES_TEMP for
// the card to edit (group A, the author's rights, apart), and saved back into
// ATTR_VALUES in one step. The load and save are the card's hot path: they
// run on statements kept prepared (TDM::Statements) and keep what they read
// (the bindings per type, the stored values, the rows as loaded) so an
// unchanged card closes without writing.

#include "store/tdm_internal.h"

#include "platform/error.h"
#include "store/pg/pg_sql.h"

#include <QSqlQuery>

#include <QSet>

#include <sqlite3.h>

#include <algorithm>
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
        while (q.step()) {
            WorkBinding b;
            b.id = q.text(0);
            b.position = q.value(1);
            b.obligation = q.value(2);
            b.name = q.value(3);
            b.descr = q.value(4);
            b.dataType = q.value(5);
            b.idUtf8 = b.id.toUtf8();
            b.nameUtf8 = b.name.toString().toUtf8();
            b.descrUtf8 = b.descr.toString().toUtf8();
            b.dataTypeUtf8 = b.dataType.toString().toUtf8();
            list.push_back(std::move(b));
        }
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
        while (st.storedValues.step()) {
            StoredValue v { st.storedValues.text(0), st.storedValues.type(0) == SQLITE_TEXT,
                st.storedValues.value(1), {}, {} };
            if (st.storedValues.type(2) == SQLITE_TEXT) {
                v.valueUtf8 = st.storedValues.utf8(2);
                v.value = QString::fromUtf8(v.valueUtf8);
            } else {
                v.value = st.storedValues.value(2);
            }
            loaded.rows.push_back(std::move(v));
        }
    }
    loaded.productNo = productNo;
    loaded.generation = c.valuesGeneration;
    loaded.valid = true;
    return loaded.rows;
}

DirectStatement& TDM::workInsert(int chunk)
{
    Statements& st = statements();
    DirectStatement& s = st.insertWork[chunk];
    if (!s.isPrepared()) {
        QString sql = QStringLiteral("INSERT INTO ATTR_VALUES_TEMP (ATTR_ID, ATTR_NAME, ATTR_DESCR, SEQUENCE_NO, "
                                     "OBLIGATION_TYPE_NO, CURR_VALUE, DUBL_ATTR_SEQ_NO, DATA_TYPE) VALUES ");
        for (int r = 0; r < (1 << chunk); ++r)
            sql += QLatin1String(r ? ", " : "")
                + QStringLiteral("(?, ?, ?, ?, ?, ?, COALESCE(CAST(round(?) AS INTEGER), 0), ?)");
        s.prepare(database(), sql);
    }
    return s;
}

bool TDM::workTableTyped()
{
    // Values keep their kind in a column of text or whole-number affinity,
    // as the file's table declares them; any other declaration and the rows
    // are read back instead.
    Statements& st = statements();
    if (st.workTableChecked)
        return st.workTableTyped;
    st.workTableChecked = true;
    const QHash<QString, bool> wanted = { { QStringLiteral("ATTR_ID"), false }, { QStringLiteral("ATTR_NAME"), false },
        { QStringLiteral("ATTR_DESCR"), false }, { QStringLiteral("CURR_VALUE"), false },
        { QStringLiteral("DATA_TYPE"), false }, { QStringLiteral("SEQUENCE_NO"), true },
        { QStringLiteral("OBLIGATION_TYPE_NO"), true }, { QStringLiteral("DUBL_ATTR_SEQ_NO"), true } };
    // The server's working table is always laid out by this program.
    if (pg::isServer(database()))
        return st.workTableTyped = true;
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("SELECT name, upper(type) FROM pragma_table_info('ATTR_VALUES_TEMP')")))
        return false;
    int matched = 0, columns = 0;
    while (q.next()) {
        ++columns;
        const QString type = q.value(1).toString();
        const bool integer = type.contains(QLatin1String("INT"));
        const bool textual = !integer
            && (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB"))
                || type.contains(QLatin1String("TEXT")));
        const auto it = wanted.constFind(q.value(0).toString());
        if (it != wanted.cend() && (*it ? integer : textual))
            ++matched;
    }
    st.workTableTyped = matched == wanted.size() && columns == wanted.size();
    return st.workTableTyped;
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
    // The values first: the bindings live in the reference cache, which a
    // look-up may drop, and nothing below looks anything up.
    const std::vector<StoredValue>& stored = loadedValues(productNo);
    const std::vector<WorkBinding>& bindings = workBindings(typeNo, groupA);
    QHash<QString, size_t> firstValue;
    for (size_t i = stored.size(); i-- > 0;)
        if (stored[i].idIsText)
            firstValue.insert(stored[i].id, i);

    Statements& st = statements();
    // The group-A rows join the other group's kept rows only when nothing
    // changed the connection's data in between.
    auto& snapshot = st.workSnapshot;
    sqlite3* const h = sqliteHandle(database());
    const bool extend = groupA && snapshot.valid && h && sqlite3_total_changes64(h) == snapshot.changes;
    snapshot.valid = false;
    if (!extend)
        snapshot.rows.clear();
    // The working table is scratch: its commit need not wait for the disk
    // (WAL with synchronous NORMAL never corrupts the file). The connection
    // runs NORMAL already; this matters where a caller asked for FULL.
    ScopedPragma relaxed(database(), "synchronous", 1, 1);
    Savepoint sp(database(), QStringLiteral("tdm_load_work"));
    if (!groupA)
        st.clearWork.run();
    const QVariant none(QMetaType::fromType<QString>());
    const QByteArray noText;
    struct Pending {
        const WorkBinding* b;
        const QVariant* value;
        const QByteArray* valueUtf8;
        const QVariant* repeat;
    };
    std::vector<Pending> pending;
    for (const WorkBinding& b : bindings) {
        const auto it = firstValue.constFind(b.id);
        if (it == firstValue.cend()) {
            pending.push_back({ &b, &none, &noText, &none });
            continue;
        }
        for (size_t i = *it; i < stored.size() && stored[i].idIsText && stored[i].id == b.id; ++i)
            pending.push_back({ &b, &stored[i].value, &stored[i].valueUtf8, &stored[i].repeat });
    }
    // Written in a few statements of many rows: each statement of its own
    // costs a statement journal. The texts are bound in place: the binding
    // cache and the stored values are not touched meanwhile.
    for (size_t done = 0; done < pending.size();) {
        int k = Statements::kWorkChunks - 1;
        while ((size_t(1) << k) > pending.size() - done)
            --k;
        DirectStatement& ins = workInsert(k);
        StatementUse use(ins);
        for (int r = 0; r < (1 << k); ++r) {
            const Pending& p = pending[done + size_t(r)];
            const int base = r * 8;
            if (p.b->id.isNull())
                ins.bind(base + 1, p.b->id);
            else
                ins.bindText(base + 1, QVariant(p.b->id), p.b->idUtf8);
            ins.bindText(base + 2, p.b->name, p.b->nameUtf8);
            ins.bindText(base + 3, p.b->descr, p.b->descrUtf8);
            ins.bind(base + 4, p.b->position);
            ins.bind(base + 5, p.b->obligation);
            ins.bindText(base + 6, *p.value, *p.valueUtf8);
            ins.bind(base + 7, *p.repeat);
            ins.bindText(base + 8, p.b->dataType, p.b->dataTypeUtf8);
        }
        ins.step();
        done += size_t(1) << k;
    }

    // The rows as the set would read them back, when that is certain: texts
    // into text columns, whole numbers into whole-number columns, whole
    // repeat numbers, and no two rows at the same place of the order.
    std::vector<QVariantList> known;
    bool certain = workTableTyped();
    auto text = [](const QVariant& v) { return v.isNull() || v.typeId() == QMetaType::QString; };
    auto whole = [](const QVariant& v) { return v.typeId() == QMetaType::LongLong && !v.isNull(); };
    for (size_t i = 0; i < pending.size() && certain; ++i) {
        const WorkBinding& b = *pending[i].b;
        const QVariant& repeat = *pending[i].repeat;
        qlonglong dubl = 0;
        if (!repeat.isNull()) {
            const double r = repeat.toDouble();
            certain = (repeat.typeId() == QMetaType::Double || repeat.typeId() == QMetaType::LongLong)
                && std::abs(r) <= 1e15 && r == std::floor(r);
            dubl = certain ? qlonglong(r) : 0;
        }
        certain = certain && whole(b.position) && (b.obligation.isNull() || whole(b.obligation)) && text(b.name)
            && text(b.descr) && text(b.dataType) && text(*pending[i].value);
        if (certain)
            known.push_back({ b.id, b.name, b.descr, b.position, b.obligation, *pending[i].value, dubl, b.dataType });
    }
    sp.release();
    if (certain) {
        // The set's order: display position, then repeat number.
        std::vector<std::pair<std::pair<qlonglong, qlonglong>, size_t>> order;
        order.reserve(known.size());
        for (size_t i = 0; i < known.size(); ++i)
            order.push_back({ { known[i][3].toLongLong(), known[i][6].toLongLong() }, i });
        std::sort(order.begin(), order.end());
        for (size_t i = 1; i < order.size() && certain; ++i)
            certain = order[i - 1].first != order[i].first;
        std::vector<QVariantList> sorted;
        sorted.reserve(known.size());
        for (const auto& o : order)
            sorted.push_back(std::move(known[o.second]));
        known = std::move(sorted);
    }
    if (certain && (!groupA || extend))
        keepWorkRows(known, groupA);
    static const QStringList kWorkFields = { QStringLiteral("ATTR_ID"), QStringLiteral("ATTR_NAME"),
        QStringLiteral("ATTR_DESCR"), QStringLiteral("SEQUENCE_NO"), QStringLiteral("OBLIGATION_TYPE_NO"),
        QStringLiteral("CURR_VALUE"), QStringLiteral("DUBL_ATTR_SEQ_NO"), QStringLiteral("DATA_TYPE") };
    if (!certain || !work.loadKnownRows(kWorkFields, known)) {
        // Same text, new rows: re-reading keeps the fields and the prepared statement.
        if (work.isOpen())
            work.requery();
        else
            work.open();
    }
    work.first();
}

void TDM::keepWorkRows(const std::vector<QVariantList>& known, bool groupA)
{
    // Kept only for a load that committed on its own into the connection's
    // own table: inside a caller's transaction a rollback could take the rows
    // back without moving the change count.
    Statements& st = statements();
    sqlite3* const h = sqliteHandle(database());
    if (!h || !sqlite3_get_autocommit(h))
        return;
    if (st.workTableOwn < 0)
        st.workTableOwn = sqlite3_table_column_metadata(
                              h, "temp", "ATTR_VALUES_TEMP", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
                == SQLITE_OK
            ? 1
            : 0;
    if (st.workTableOwn != 1)
        return;
    auto& snapshot = st.workSnapshot;
    const size_t before = snapshot.rows.size();
    for (const QVariantList& k : known) {
        const qlonglong repeat = k[6].toLongLong();
        snapshot.rows.push_back({ k[3].toLongLong(), WorkValue { k[0].toString(), int(repeat), k[5].toString() } });
    }
    auto key = [](const Statements::WorkRow& r) { return std::pair(r.position, qlonglong(r.value.repeatNo)); };
    if (groupA && before > 0) {
        // Both groups in the table's order; two rows at one place of it come
        // out in no certain order, and then the save reads them.
        std::inplace_merge(snapshot.rows.begin(), snapshot.rows.begin() + qsizetype(before), snapshot.rows.end(),
            [&](const auto& a, const auto& b) { return key(a) < key(b); });
        for (size_t i = 1; i < snapshot.rows.size(); ++i)
            if (key(snapshot.rows[i - 1]) == key(snapshot.rows[i]))
                return;
    }
    snapshot.changes = sqlite3_total_changes64(h);
    snapshot.valid = true;
}

void TDM::SaveWorkAttributes(qlonglong productNo)
{
    Statements& st = statements();
    using Row = WorkValue;
    std::vector<Row> rows, rowsA;
    sqlite3* const h = sqliteHandle(database());
    if (st.workSnapshot.valid && h && sqlite3_total_changes64(h) == st.workSnapshot.changes) {
        // Nothing changed since the load wrote these rows.
        for (const Statements::WorkRow& r : st.workSnapshot.rows)
            if (!r.value.id.isEmpty())
                (IsGroupA(r.value.id) ? rowsA : rows).push_back(r.value);
    } else {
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
    std::vector<Row> wanted;
    try {
        // Mirrored columns end with the last row's value; written once at the end.
        QHash<QString, QString> mirrors;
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
    // Value sets already showing exactly what is stored are not read again;
    // otherwise they show what was just written, which is all the product has.
    if (!written && valuesCurrent(m_loadedValues, productNo) && valuesCurrent(m_loadedValuesA, productNo)
        && tbAttrValues().isOpen() && tbAttrValues2().isOpen())
        return;
    if (!showSavedValues(productNo, wanted))
        LoadAttrValues(productNo);
}

bool TDM::showSavedValues(qlonglong productNo, const std::vector<WorkValue>& saved)
{
    RefCache& c = refs();
    if (!c.tracking)
        return false;
    if (!c.attrsLoaded)
        c.ensureAttrs(database());
    // The product's values in key order: identifier as the database compares
    // it (UTF-8 bytes), then repeat number.
    std::vector<std::pair<QByteArray, const WorkValue*>> keyed;
    keyed.reserve(saved.size());
    for (const WorkValue& v : saved)
        keyed.emplace_back(v.id.toUtf8(), &v);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int byId = a.first.compare(b.first);
        return byId != 0 ? byId < 0 : a.second->repeatNo < b.second->repeatNo;
    });
    Statements& st = statements();
    auto& loaded = st.loaded;
    loaded.rows.clear();
    for (const auto& [id, v] : keyed)
        loaded.rows.push_back(
            StoredValue { v->id, true, QVariant(double(v->repeatNo)), QVariant(v->value), v->value.toUtf8() });
    loaded.productNo = productNo;
    loaded.generation = c.valuesGeneration;
    loaded.valid = true;

    Dataset& values = tbAttrValues();
    Dataset& valuesA = tbAttrValues2();
    if (!values.isOpen() || !valuesA.isOpen() || values.isEditing() || valuesA.isEditing())
        return false;
    static const QStringList kFields = { QStringLiteral("PRODUCT_NO"), QStringLiteral("ATTR_ID"),
        QStringLiteral("SEQUENCE_NO"), QStringLiteral("CURR_VALUE"), QStringLiteral("ATTR_NAME"),
        QStringLiteral("ATTR_DESCR") };
    std::vector<QVariantList> rows, rowsA;
    for (const StoredValue& v : loaded.rows) {
        const auto a = c.attrs.constFind(v.id);
        if (a == c.attrs.cend() || !a->listed)
            continue;
        const QVariantList row { productNo, v.id, v.repeat, v.value, a->nameValue, a->descrValue };
        // "A003" is listed in both sets.
        if (IsGroupA(v.id))
            rowsA.push_back(row);
        if (!IsGroupA(v.id) || v.id == QLatin1String("A003"))
            rows.push_back(row);
    }
    m_loadedValues.valid = m_loadedValuesA.valid = false;
    values.setParam(QStringLiteral("productNo"), productNo);
    valuesA.setParam(QStringLiteral("productNo"), productNo);
    if (!values.loadKnownRows(kFields, rows))
        return false;
    values.first();
    if (!valuesA.loadKnownRows(kFields, rowsA))
        return false;
    valuesA.first();
    markLoaded(m_loadedValues, productNo);
    markLoaded(m_loadedValuesA, productNo);
    return true;
}

bool TDM::replaceValues(qlonglong productNo, const std::vector<WorkValue>& wanted)
{
    Statements& st = statements();
    // The stored values by key. Only rows written as this program writes them
    // (a text identifier, a whole repeat number) are compared; any other row
    // makes the save replace everything.
    QHash<QString, QString> stored;
    bool comparable = true;
    for (const StoredValue& v : loadedValues(productNo)) {
        const int seqType = v.repeat.typeId();
        const double seq = v.repeat.toDouble();
        if (!v.idIsText || (seqType != QMetaType::LongLong && seqType != QMetaType::Double) || std::abs(seq) > 1e9
            || seq != double(qint64(seq))) {
            comparable = false;
            break;
        }
        stored.insert(v.id + QChar(0x1f) + QString::number(qint64(seq)), v.value.toString());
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
