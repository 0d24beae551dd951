#include "store/tdm_internal.h"

#include "platform/error.h"

#include <QSqlQuery>

namespace tomarel::store
{

namespace
{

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
// could be lost on a power failure).
class ScratchCommit
{
public:
    explicit ScratchCommit(const QSqlDatabase& db)
        : m_db(db)
    {
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("PRAGMA synchronous")) && q.next())
            m_old = q.value(0).toInt();
        q.finish();
        if (m_old > 1 && !QSqlQuery(m_db).exec(QStringLiteral("PRAGMA synchronous = NORMAL")))
            m_old = -1;
    }
    ~ScratchCommit()
    {
        if (m_old > 1)
            QSqlQuery(m_db).exec(QStringLiteral("PRAGMA synchronous = %1").arg(m_old));
    }

private:
    QSqlDatabase m_db;
    int m_old = -1;
};

} // namespace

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

    // One statement builds the rows: per binding of the type the enabled
    // attribute of its group (the same identifier, else one that differs only
    // in letter case), then one row per stored value or one empty row.
    Statements& st = statements();
    ScratchCommit relaxed(database());
    Savepoint sp(database(), QStringLiteral("tdm_load_work"));
    if (!groupA)
        execOrThrow(st.clearWork);
    QSqlQuery& fill = groupA ? st.fillWorkA : st.fillWork;
    fill.bindValue(0, typeNo);
    fill.bindValue(1, productNo);
    execOrThrow(fill);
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
    struct Row {
        QString id;
        int repeatNo;
        QString value;
    };
    std::vector<Row> rows, rowsA;
    execOrThrow(st.workRows);
    while (st.workRows.next()) {
        Row r { st.workRows.value(0).toString(), st.workRows.value(1).toInt(),
            st.workRows.value(2).toString() };
        if (r.id.isEmpty())
            continue;
        (IsGroupA(r.id) ? rowsA : rows).push_back(std::move(r));
    }
    st.workRows.finish();

    Dataset& pub = tbPublication();
    Savepoint sp(database(), QStringLiteral("tdm_save_work"));
    try {
        DeleteAttrValues(productNo);
        // Mirrored columns end with the last row's value; written once at the end.
        QHash<QString, QString> mirrors;
        for (const std::vector<Row>* group : { &rows, &rowsA })
            for (const Row& r : *group)
                insertAttrValue(productNo, r.id, r.repeatNo, r.value, &mirrors);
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
    LoadAttrValues(productNo);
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
    QSqlQuery& q = statements().lastRepeat;
    q.bindValue(0, attrID);
    execOrThrow(q);
    int last = 0;
    while (q.next())
        last = q.value(0).toInt();
    q.finish();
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
