#include "store/tdm_internal.h"

#include "platform/error.h"

#include <cmath>

namespace tomarel::store {

namespace {

// Clears the attribute-loading flag on every way out.
class LoadingFlag {
public:
    explicit LoadingFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~LoadingFlag() { m_flag = false; }

private:
    bool& m_flag;
};

QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s); }

} // namespace

void TDM::LoadWorkAttributes(qlonglong productNo, int typeNo) { loadWorkRows(productNo, typeNo, false); }

void TDM::LoadWorkAttributesA(qlonglong productNo, int typeNo) { loadWorkRows(productNo, typeNo, true); }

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
    } else if (!valuesCurrent(m_loadedValues, productNo) || !tbAttrValues().isOpen() || !tbAttrValues2().isOpen()) {
        LoadAttrValues(productNo);
    }

    RefCache& c = refs();
    if (!c.attrsLoaded)
        c.ensureAttrs(database());
    const QList<TypeBinding> bindings = c.typeBindings(database(), typeNo);

    // All values of the product in one read, by attribute in repeat order.
    Statements& st = statements();
    QHash<QString, QList<QPair<int, QString>>> values;
    st.productValues.bindValue(0, productNo);
    execOrThrow(st.productValues);
    while (st.productValues.next())
        values[st.productValues.value(0).toString()].append(
            {int(std::lround(st.productValues.value(1).toDouble())), st.productValues.value(2).toString()});
    st.productValues.finish();

    Savepoint sp(database(), QStringLiteral("tdm_load_work"));
    if (!groupA)
        execOrThrow(st.clearWork);
    QSqlQuery& insert = st.insertWork;
    const auto append = [&insert](const TypeBinding& b, const AttrInfo& a, int repeatNo, const QString& value) {
        insert.bindValue(0, b.attrID);
        insert.bindValue(1, a.name);
        insert.bindValue(2, a.descr);
        insert.bindValue(3, b.position);
        insert.bindValue(4, b.obligation);
        insert.bindValue(5, textOrNull(value));
        insert.bindValue(6, repeatNo);
        insert.bindValue(7, a.dataType);
        execOrThrow(insert);
    };
    for (const TypeBinding& b : bindings) {
        if (IsGroupA(b.attrID.toUpper()) != groupA)
            continue;
        const AttrInfo* a = c.findBound(b.attrID, groupA);
        if (!a)
            continue;
        const auto it = values.constFind(b.attrID);
        if (it == values.cend()) {
            append(b, *a, 0, QString());
            continue;
        }
        for (const auto& [repeatNo, value] : *it)
            append(b, *a, repeatNo, value);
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
    struct Row {
        QString id;
        int repeatNo;
        QString value;
    };
    std::vector<Row> rows, rowsA;
    execOrThrow(st.workRows);
    while (st.workRows.next()) {
        Row r{st.workRows.value(0).toString(), st.workRows.value(1).toInt(), st.workRows.value(2).toString()};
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
        for (const std::vector<Row>* group : {&rows, &rowsA})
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

int TDM::AddRepeatRow() { return addRepeatRow(tbAttrValuesTemp()); }

int TDM::AddRepeatRowA() { return addRepeatRow(tbAttrValuesTemp2()); }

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
    MirrorAttrValue(ds.value(QStringLiteral("PRODUCT_NO")).toLongLong(), ds.value(QStringLiteral("ATTR_ID")).toString(),
                    ds.value(QStringLiteral("CURR_VALUE")).toString());
}

} // namespace tomarel::store
