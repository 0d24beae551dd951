// A product's attribute values: the value sets of the card, one value
// written or all deleted, repeated values, the attribute and dictionary
// look-ups through the reference cache (ValueToCode, CodeToValue), the value
// check, and the PPUBLICATION columns that mirror some attributes.

#include "store/tdm_internal.h"

#include "platform/error.h"
#include "store/schema/schema.h"
#include "values/value_checks.h"

#include <QSqlError>

#include <algorithm>

namespace tomarel::store
{

namespace
{

// The texts are UTF-8 bytes, so each use passes them through QString::fromUtf8 first. The markers
// are filled in the order of the arg calls: attribute, repeat number, product number here.
const char* const kMsgDuplicateValue
    = "Значение атрибута \"%1\" с номером повтора %2 у товара %3 уже записано";
const char* const kMsgValueTooLong = "Значение атрибута \"%1\" длиннее %2 символов";
const char* const kMsgMirrorTooLong
    = "Значение атрибута \"%1\" не помещается в поле товара: не более %2 символов";

// The most characters a stored attribute value may have. ValueWidth may narrow it for one
// attribute, while storedText refuses anything beyond it.
constexpr int kValueWidth = 255;

// The widths of the delivered tables' text columns, by table, as the
// schema declares them: one source for every check of a column's width.
const QHash<QString, QHash<QString, int>>& columnWidths()
{
    // The lambda runs once, on the first call, and later calls share the finished table. It
    // depends on the layout of the schema text: a column that shares its line with another would
    // be missed.
    static const QHash<QString, QHash<QString, int>> widths = [] {
        // Each column stands on a line of its own: "NAME" TEXT(n) ...
        QHash<QString, QHash<QString, int>> out;
        for (const QString& table : DeliveredTableNames()) {
            const QString sql = DeliveredTableSql(table);
            for (QStringView line : QStringView(sql).split(QLatin1Char('\n'))) {
                line = line.trimmed();
                // The search starts at 1 to step over the opening quote. Lines that do not begin
                // with a quoted name, such as the CREATE TABLE line or a key clause, are passed
                // over.
                const qsizetype close = line.indexOf(QLatin1Char('"'), 1);
                if (!line.startsWith(QLatin1Char('"')) || close < 0)
                    continue;
                QStringView type = line.mid(close + 1).trimmed();
                if (!type.startsWith(QLatin1String("TEXT(")))
                    continue;
                // Five characters are the length of "TEXT(". From "NAME" TEXT(80) NOT NULL the
                // rest is 80) NOT NULL, and the part before the bracket gives 80.
                type = type.mid(5);
                bool ok = false;
                const int width = type.left(type.indexOf(QLatin1Char(')'))).toInt(&ok);
                if (ok)
                    out[table].insert(line.mid(1, close - 1).toString(), width);
            }
        }
        return out;
    }();
    return widths;
}

// The text test also catches a uniqueness failure that arrives under some other code.
bool isKeyViolation(int code, const QString& text)
{
    // SQLITE_CONSTRAINT_PRIMARYKEY, SQLITE_CONSTRAINT_UNIQUE
    return code == 1555 || code == 2067 || text.contains(QLatin1String("UNIQUE"));
}

} // namespace

// Refuses a value too long for its mirror column. A width of 0 means none is declared, and then
// nothing is checked. The plain size is never below the stored length, so the slower count runs
// only for values that look too long.
void checkMirrorWidth(const QString& column, const QString& value)
{
    const int width = TDM::PublicationColumnWidth(column);
    if (width > 0 && value.size() > width && TDM::StoredLength(value) > width)
        throw platform::TomarelError(QString::fromUtf8(kMsgMirrorTooLong).arg(column).arg(width));
}

int TDM::PublicationColumnWidth(const QString& column) { return ColumnWidth(QStringLiteral("PPUBLICATION"), column); }

int TDM::ColumnWidth(const QString& table, const QString& column)
{
    // A table or column without a parsed TEXT width yields 0, which is no real width but the sign
    // for "not known".
    return columnWidths().value(table).value(column, 0);
}

int TDM::StoredLength(QStringView text)
{
    // QString counts UTF-16 units, so a character outside the basic plane takes two. Leaving out
    // each low surrogate counts it once: a letter followed by one emoji has size 3 and stored
    // length 2.
    qsizetype length = text.size();
    for (const QChar c : text)
        if (c.isLowSurrogate())
            --length;
    return int(length);
}

// Tells how many characters a value may have. With a declared size of 100 and a mirror column of
// 80, repeat number 0 gets 80 and repeat number 1 gets 100. An unknown attribute, or one with size
// 0, starts from 255.
int TDM::ValueWidth(const QString& attrID, int repeatNo)
{
    RefCache& c = refs();
    if (!c.attrsLoaded)
        c.ensureAttrs(database());
    const auto it = c.attrs.constFind(attrID);
    int width = it != c.attrs.cend() && it->size > 0 ? std::min(it->size, kValueWidth) : kValueWidth;
    if (repeatNo == 0 && MirroredColumns().contains(attrID))
        width = std::min(width, PublicationColumnWidth(attrID));
    return width;
}

void reopenSet(Dataset& ds, std::initializer_list<std::pair<const char*, QVariant>> params)
{
    // An open set of the same text only re-reads its rows through its prepared
    // statement; closing would prepare it anew.
    if (ds.isOpen() && !ds.isEditing()) {
        for (const auto& [name, value] : params)
            ds.setParam(QString::fromLatin1(name), value);
        ds.requery();
        ds.first();
        return;
    }
    ds.close();
    for (const auto& [name, value] : params)
        ds.setParam(QString::fromLatin1(name), value);
    ds.open();
}

// Tells whether the sets still hold what the database has for this product. Both counters must
// stand where they stood at loading, so a change in either one calls for a new load.
bool TDM::valuesCurrent(const LoadedValues& loaded, qlonglong productNo)
{
    const RefCache& c = refs();
    return loaded.valid && c.tracking && loaded.productNo == productNo && loaded.generation == c.valuesGeneration
        && loaded.referenceGeneration == c.generation;
}

void TDM::markLoaded(LoadedValues& loaded, qlonglong productNo)
{
    const RefCache& c = refs();
    // The present tracking state becomes the valid flag: sets loaded while tracking was off never
    // count as current.
    loaded = LoadedValues { productNo, c.valuesGeneration, c.generation, c.tracking };
}

void TDM::LoadAttrValues(qlonglong productNo)
{
    // Both marks are dropped before the first read. If a reopening throws, no old mark is left to
    // vouch for sets that were only partly read again.
    m_loadedValues.valid = m_loadedValuesA.valid = false;
    reopenSet(tbAttrValues(), { { "productNo", productNo } });
    reopenSet(tbAttrValues2(), { { "productNo", productNo } });
    markLoaded(m_loadedValues, productNo);
    markLoaded(m_loadedValuesA, productNo);
}

// Reads only the second set again; the first one and its mark stay as they are.
void TDM::LoadAttrValuesA(qlonglong productNo)
{
    m_loadedValuesA.valid = false;
    reopenSet(tbAttrValues2(), { { "productNo", productNo } });
    markLoaded(m_loadedValuesA, productNo);
}

void TDM::OpenRepeatedValues(qlonglong productNo, const QString& attrID)
{
    reopenSet(tbDublAttrValues(), { { "productNo", productNo }, { "attrID", attrID } });
}

void TDM::OpenRepeatedValuesA(qlonglong productNo, const QString& attrID)
{
    reopenSet(tbDublAttrValues2(), { { "productNo", productNo }, { "attrID", attrID } });
}

void TDM::GetRepeatedValues(qlonglong productNo, const QString& attrID, QStringList& list)
{
    // Cleared before the group test, so the caller gets an empty list for such an attribute and
    // not the leftovers of an earlier call.
    list.clear();
    if (IsGroupA(attrID))
        return;
    // Once per product and attribute in an export: one prepared read.
    DirectStatement& q = statements().repeatedValues;
    // The rows are gathered first and translated after the statement's block has ended, since
    // ValueToCode may run queries of its own to fill the cache.
    QStringList values;
    {
        StatementUse use(q);
        q.bind(1, productNo);
        q.bind(2, attrID);
        while (q.step())
            values << q.text(0);
    }
    for (const QString& v : std::as_const(values)) {
        const QString code = ValueToCode(attrID, v);
        // A value without a code goes into the list as its own text, so no repeat is lost.
        list << (code.isEmpty() ? v : code);
    }
}

void TDM::OpenTypeAttributes(int typeNo)
{
    reopenSet(tbAttrByType(), { { "typeNo", typeNo } });
}

void TDM::OpenTypeAttributesA(int typeNo)
{
    reopenSet(tbAttrByType2(), { { "typeNo", typeNo } });
}

void TDM::OpenAllTypeAttributes(int typeNo)
{
    reopenSet(tbAllAttrByType(), { { "typeNo", typeNo } });
}

void TDM::InsertAttrValue(qlonglong productNo, const QString& attrID, int repeatNo, const QString& value)
{
    insertAttrValue(productNo, attrID, repeatNo, value, nullptr);
}

// With a batch, the mirror value is only collected and the caller has to pass the batch to
// writeMirrors; without one it is mirrored at once. A second value for the same attribute replaces
// the first in the batch.
void TDM::insertAttrValue(qlonglong productNo, const QString& attrID, int repeatNo, const QString& value,
    QHash<QString, QString>* mirrorBatch)
{
    const QString stored = storedText(attrID, value);
    // An empty value gets no row, yet it still goes on to the mirror, where it clears the column.
    if (!stored.isEmpty())
        writeValue(productNo, attrID, repeatNo, stored);
    if (mirrorBatch) {
        if (MirroredColumns().contains(attrID))
            mirrorBatch->insert(attrID, stored);
        return;
    }
    MirrorAttrValue(productNo, attrID, stored);
}

// Turns a dictionary code into its text: if "1" is the code of "Paper", "Paper" is stored. Input
// that matches no code is kept unchanged. The length limit applies to the result, not to the code
// typed in.
QString TDM::storedText(const QString& attrID, const QString& value)
{
    QString stored = value;
    if (!stored.isEmpty()) {
        const QString text = CodeToValue(attrID, stored);
        if (!text.isEmpty())
            stored = text;
        if (stored.size() > kValueWidth && StoredLength(stored) > kValueWidth)
            throw platform::TomarelError(QString::fromUtf8(kMsgValueTooLong).arg(attrID).arg(kValueWidth));
    }
    return stored;
}

void TDM::writeValue(qlonglong productNo, const QString& attrID, int repeatNo, const QString& stored)
{
    DirectStatement& q = statements().insertValue;
    StatementUse use(q);
    q.bind(1, productNo);
    q.bind(2, attrID);
    q.bind(3, stored);
    q.bind(4, double(repeatNo));
    try {
        q.step();
    } catch (const platform::TomarelError&) {
        // Only a repeated key gets the message that names attribute, repeat and product; other
        // errors travel on unchanged.
        if (isKeyViolation(q.errorCode(), q.errorText()))
            throw platform::TomarelError(
                QString::fromUtf8(kMsgDuplicateValue).arg(attrID).arg(repeatNo).arg(productNo));
        throw;
    }
}

// Works on the value rows alone; the mirrored PPUBLICATION columns are not touched here.
void TDM::DeleteAttrValues(qlonglong productNo)
{
    DirectStatement& q = statements().deleteValues;
    q.bind(1, productNo);
    q.run();
}

bool TDM::OpenDictionary(const QString& attrID)
{
    reopenSet(tbDictionary(), { { "attrID", attrID } });
    return !tbDictionary().isEmpty();
}

void TDM::RefCache::ensureAttrs(const QSqlDatabase& db)
{
    if (attrsLoaded)
        return;
    QSqlQuery q = runStatement(
        db, QStringLiteral("SELECT ATTR_ID, ATTR_NAME, ATTR_DESCR, DATA_TYPE, SIZE, ENABLE, "
                           "COALESCE(ENABLE, 0) <> 0 FROM ATTRIBUTES"));
    while (q.next()) {
        AttrInfo a;
        a.id = q.value(0).toString();
        // If an id occurs twice, the first row read wins.
        if (attrs.contains(a.id))
            continue;
        a.name = q.value(1).toString();
        a.descr = q.value(2).toString();
        a.dataType = q.value(3).toString();
        bool ok = false;
        a.size = q.value(4).toInt(&ok);
        // Size 0 stands for "no limit of its own", and unreadable or negative sizes are brought to
        // it.
        if (!ok || a.size < 0)
            a.size = 0;
        a.enabled = !q.value(5).isNull() && q.value(5).toInt() != 0;
        // SQL judges this flag, while enabled comes from a conversion to int, and the two can
        // differ: a text such as "yes" is unequal to 0 in SQL but converts to 0.
        a.listed = q.value(6).toInt() != 0;
        // A NULL is kept as a null of string type, so nameValue and descrValue still tell it from
        // an empty text.
        const QVariant none(QMetaType::fromType<QString>());
        a.nameValue = q.value(1).isNull() ? none : q.value(1);
        a.descrValue = q.value(2).isNull() ? none : q.value(2);
        attrs.insert(a.id, a);
    }
    // Set last, so a query that throws leaves the cache marked as not loaded and the next call
    // tries again.
    attrsLoaded = true;
}

void TDM::RefCache::ensureDict(const QSqlDatabase& db)
{
    if (dictLoaded)
        return;
    // The rowid order fixes which entry comes first, and both look-ups return the first match when
    // a value or code is repeated.
    QSqlQuery q = runStatement(db,
        QStringLiteral(
            "SELECT ATTR_ID, ATTR_VALUE, CODE_ATTR_VALUE FROM ATTRIBUTES_REFERENCE ORDER BY rowid"));
    while (q.next())
        dict[q.value(0).toString()].append(DictEntry { q.value(1).toString(), q.value(2).toString() });
    dictLoaded = true;
}

// Finds the code for a dictionary text by exact, case-sensitive comparison. An empty result covers
// every miss: unknown or disabled attribute, another data type, no entry, or an entry without a
// code.
QString TDM::ValueToCode(const QString& attrID, const QString& value)
{
    RefCache& c = refs();
    if (!c.attrsLoaded)
        c.ensureAttrs(database());
    const auto it = c.attrs.constFind(attrID);
    if (it == c.attrs.cend() || !it->enabled || IsGroupA(attrID))
        return {};
    if (it->dataType != QLatin1String("vtDict") && it->dataType != QLatin1String("vtDictOnly"))
        return {};
    if (!c.dictLoaded)
        c.ensureDict(database());
    const auto entries = c.dict.constFind(attrID);
    if (entries == c.dict.cend())
        return {};
    for (const DictEntry& e : *entries)
        if (e.value == value)
            return e.code;
    return {};
}

// Unlike ValueToCode, this looks at the dictionary entries alone and asks neither for the data
// type nor whether the attribute is enabled.
QString TDM::CodeToValue(const QString& attrID, const QString& code)
{
    // An empty code names no entry, also where entries carry no code.
    if (code.isEmpty())
        return {};
    RefCache& c = refs();
    if (!c.dictLoaded)
        c.ensureDict(database());
    const auto it = c.dict.constFind(attrID);
    if (it == c.dict.cend())
        return {};
    for (const DictEntry& e : *it)
        if (e.code == code)
            return e.value;
    return {};
}

void TDM::ValidateAttrValue(const QString& attrID, const QString& value)
{
    // While AttrLoading is set, values pass without any check.
    if (AttrLoading)
        return;
    RefCache& c = refs();
    if (!c.attrsLoaded)
        c.ensureAttrs(database());
    const auto it = c.attrs.constFind(attrID);
    // Unknown, disabled and author's-rights attributes are not checked.
    if (it == c.attrs.cend() || !it->enabled || IsGroupA(attrID))
        return;
    if (const QString problem = values::CheckValueOfType(it->dataType, value, it->name, it->size); !problem.isEmpty())
        throw platform::TomarelError(problem);
}

void TDM::MirrorAttrValue(qlonglong productNo, const QString& attrID, const QString& value)
{
    Dataset& pub = tbPublication();
    if (!pub.isOpen() || pub.isEmpty())
        return;
    // The search runs only if the cursor is on another product, and it moves the cursor of the
    // shared set. A product that is not in the set is skipped silently.
    if (pub.value(QStringLiteral("PRODUCT_NO")).toLongLong() != productNo
        && !pub.locate(QStringLiteral("PRODUCT_NO"), productNo))
        return;
    if (!MirroredColumns().contains(attrID))
        return;
    writeMirrors(productNo, { { attrID, value } });
}

void TDM::writeMirrors(qlonglong productNo, const QHash<QString, QString>& values)
{
    if (values.isEmpty())
        return;
    Dataset& pub = tbPublication();
    if (!pub.isOpen() || pub.isEmpty())
        return;
    if (pub.value(QStringLiteral("PRODUCT_NO")).toLongLong() != productNo
        && !pub.locate(QStringLiteral("PRODUCT_NO"), productNo))
        return;
    // All widths are checked before the edit begins, so one value that is too long leaves every
    // column unchanged.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        checkMirrorWidth(it.key(), it.value());
    // The flag covers the edit, the post and, on failure, the cancel; both ways out clear it.
    MirrorInProgress = true;
    try {
        bool editing = false;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Equal columns are skipped, and a batch that changes nothing neither edits nor posts.
            // A NULL column reads as empty text, so an empty value leaves it alone.
            if (pub.value(it.key()).toString() == it.value())
                continue;
            if (!editing) {
                pub.edit();
                editing = true;
            }
            // An empty value is written as NULL, not as an empty string.
            pub.setValue(it.key(),
                it.value().isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(it.value()));
        }
        if (editing)
            pub.post();
    } catch (...) {
        pub.cancel();
        MirrorInProgress = false;
        throw;
    }
    MirrorInProgress = false;
}

} // namespace tomarel::store
