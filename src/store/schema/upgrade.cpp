// The numbered schema modifications that bring an older catalogue up to the
// delivered level. The statements were written for Jet; here they are their
// SQLite forms with the same grouping: a group stops at its first failing
// statement, silently, and the next group runs. Because the first statement
// of a group is the one that adds a column, table or row, a modification that
// runs again adds nothing twice.

#include "store/tdm.h"

#include "platform/error.h"
#include "platform/settings.h"
#include "store/schema/schema.h"
#include "store/statement.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace tomarel::store {
namespace {

// Column definition of a text column of the given width, as the delivered
// schema writes it.
QString textColumn(const QString& name, int width)
{
    return QStringLiteral("%1 TEXT(%2) CHECK (length(%1) <= %2)").arg(QuoteIdentifier(name)).arg(width);
}

// Failures that say nothing about whether a modification was applied before
// (the file is locked, full, read-only or damaged) must not pass as "already
// there": they end the upgrade, and the level is not stored.
bool isEnvironmentFailure(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    if (!ok)
        return false;
    switch (code) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
    case 8: // SQLITE_READONLY
    case 10: // SQLITE_IOERR
    case 11: // SQLITE_CORRUPT
    case 13: // SQLITE_FULL
    case 26: // SQLITE_NOTADB
        return true;
    default:
        return false;
    }
}

using Step = std::function<bool()>;

class Runner {
public:
    explicit Runner(QSqlDatabase db)
        : m_db(std::move(db))
    {
    }

    QSqlDatabase& db() { return m_db; }

    // One statement; false when it fails.
    bool exec(const QString& sql, const QVariantList& args = {})
    {
        QSqlQuery q(m_db);
        if (!q.prepare(sql))
            return failed(q.lastError());
        for (qsizetype i = 0; i < args.size(); ++i)
            q.bindValue(int(i), args.at(i));
        if (!q.exec())
            return failed(q.lastError());
        return true;
    }

    // Steps in order; the first that fails ends the group.
    void group(std::initializer_list<Step> steps)
    {
        for (const Step& s : steps)
            if (!s())
                return;
    }
    void group(const QList<Step>& steps)
    {
        for (const Step& s : steps)
            if (!s())
                return;
    }

    Step sql(const QString& text, const QVariantList& args = {})
    {
        return [this, text, args] { return exec(text, args); };
    }

    QStringList primaryKey(const QString& table)
    {
        QSqlQuery q(m_db);
        QStringList cols;
        if (!q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk")))
            return cols;
        q.addBindValue(table);
        if (!q.exec())
            return cols;
        while (q.next())
            cols << q.value(0).toString();
        return cols;
    }

    bool hasTable(const QString& table)
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"));
        q.addBindValue(table);
        return q.exec() && q.next() && q.value(0).toInt() > 0;
    }

    QStringList columnsOf(const QString& table)
    {
        QSqlQuery q(m_db);
        QStringList cols;
        q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        q.addBindValue(table);
        if (q.exec())
            while (q.next())
                cols << q.value(0).toString();
        return cols;
    }

    QString columnType(const QString& table, const QString& column)
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = ?"));
        q.addBindValue(table);
        q.addBindValue(column);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }

    // SQLite cannot change a key or a column type in place: the table is made
    // anew under a temporary name with the same columns in the same order,
    // the rows are copied, and it takes the old one's place together with its
    // indexes, triggers and auto-number counter. All or nothing.
    // columnOrder, when given, names every column in its new place.
    bool rebuildTable(const QString& table, const QHash<QString, QString>& newTypes,
        const QStringList& newKey, const QStringList& columnOrder = {})
    {
        struct Col {
            QString name, type, defaultValue;
            bool notNull = false;
            int pk = 0;
        };
        QList<Col> cols;
        QString originalSql;
        {
            QSqlQuery q(m_db);
            if (!q.prepare(QStringLiteral(
                    "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)")))
                return failed(q.lastError());
            q.addBindValue(table);
            if (!q.exec())
                return failed(q.lastError());
            while (q.next())
                cols.append({ q.value(0).toString(), q.value(1).toString(), q.value(3).toString(),
                    q.value(2).toInt() != 0, q.value(4).toInt() });
            if (cols.isEmpty())
                return false;
            if (!columnOrder.isEmpty()) {
                QList<Col> ordered;
                for (const QString& name : columnOrder)
                    for (const Col& c : std::as_const(cols))
                        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                            ordered << c;
                if (ordered.size() != cols.size())
                    return false;
                cols = ordered;
            }
            q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
            q.addBindValue(table);
            if (q.exec() && q.next())
                originalSql = q.value(0).toString();
        }
        const bool autoIncrement = originalSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
        static const QRegularExpression textWidth(
            QStringLiteral("^TEXT\\((\\d+)\\)$"), QRegularExpression::CaseInsensitiveOption);
        QStringList defs;
        QStringList names;
        for (const Col& c : std::as_const(cols)) {
            const QString type = newTypes.value(c.name, c.type);
            QString def = QuoteIdentifier(c.name) + QLatin1Char(' ') + type;
            const bool singleIntegerKey = newKey.size() == 1 && newKey.first() == c.name
                && type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            if (singleIntegerKey)
                def += autoIncrement ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT")
                                     : QStringLiteral(" PRIMARY KEY");
            if (const auto m = textWidth.match(type); m.hasMatch())
                def += QStringLiteral(" CHECK (length(%1) <= %2)").arg(QuoteIdentifier(c.name), m.captured(1));
            else if (type == kCurrencyType)
                def += QStringLiteral(" CHECK (typeof(%1) IN ('integer', 'real', 'null'))")
                           .arg(QuoteIdentifier(c.name));
            if (c.notNull)
                def += QStringLiteral(" NOT NULL");
            if (!c.defaultValue.isEmpty())
                def += QStringLiteral(" DEFAULT ") + c.defaultValue;
            defs << def;
            names << QuoteIdentifier(c.name);
        }
        QString keyType;
        for (const Col& c : std::as_const(cols))
            if (newKey.size() == 1 && c.name == newKey.first())
                keyType = newTypes.value(c.name, c.type);
        const bool keyInline = keyType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        if (!newKey.isEmpty() && !keyInline) {
            defs << QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (%1)").arg(QuoteIdentifiers(newKey));
        }

        // Unique constraints of the table itself (not its own indexes, which
        // are made again from their statements below).
        {
            QSqlQuery q(m_db);
            q.prepare(QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE origin = 'u'"));
            q.addBindValue(table);
            QStringList uniques;
            if (q.exec())
                while (q.next())
                    uniques << q.value(0).toString();
            for (const QString& index : std::as_const(uniques)) {
                QSqlQuery c(m_db);
                c.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
                c.addBindValue(index);
                QStringList unique;
                if (c.exec())
                    while (c.next())
                        unique << QuoteIdentifier(c.value(0).toString());
                if (!unique.isEmpty())
                    defs << QStringLiteral("UNIQUE (%1)").arg(unique.join(QStringLiteral(", ")));
            }
        }

        const QString temp = table + QStringLiteral("__rebuild");
        if (!exec(QStringLiteral("SAVEPOINT rebuild_table")))
            return false;
        auto undo = [this] {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK TO rebuild_table"));
            q.exec(QStringLiteral("RELEASE rebuild_table"));
            return false;
        };
        QStringList dependents;
        QVariant sequence;
        {
            QSqlQuery q(m_db);
            q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', "
                                     "'trigger') AND sql IS NOT NULL"));
            q.addBindValue(table);
            if (q.exec())
                while (q.next())
                    dependents << q.value(0).toString();
            if (hasTable(QStringLiteral("sqlite_sequence"))) {
                q.prepare(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
                q.addBindValue(table);
                if (q.exec() && q.next())
                    sequence = q.value(0);
            }
        }
        const QString columnList = names.join(QStringLiteral(", "));
        auto steps = [&] {
            if (!exec(QStringLiteral("CREATE TABLE %1 (\n    %2\n)")
                          .arg(QuoteIdentifier(temp), defs.join(QStringLiteral(",\n    "))))
                || !exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                             .arg(QuoteIdentifier(temp), columnList, QuoteIdentifier(table)))
                || !exec(QStringLiteral("DROP TABLE %1").arg(QuoteIdentifier(table)))
                || !exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QuoteIdentifier(temp), QuoteIdentifier(table))))
                return false;
            for (const QString& d : std::as_const(dependents))
                if (!exec(d))
                    return false;
            return !sequence.isValid()
                || exec(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"),
                    { sequence, table });
        };
        // A lost lock or a full disk throws: the half-made table must not
        // stay behind in an open savepoint.
        try {
            if (!steps())
                return undo();
        } catch (...) {
            undo();
            throw;
        }
        if (!exec(QStringLiteral("RELEASE rebuild_table")))
            return undo();
        return true;
    }

private:
    bool failed(const QSqlError& e)
    {
        if (isEnvironmentFailure(e))
            throw platform::TomarelError(msg::UpgradeFailed + e.text());
        return false;
    }

    QSqlDatabase m_db;
};

const QStringList kAttrValuesKey
    = { QStringLiteral("PRODUCT_NO"), QStringLiteral("ATTR_ID"), QStringLiteral("SEQUENCE_NO") };
const QStringList kOldAttrValuesKey = { QStringLiteral("PRODUCT_NO"), QStringLiteral("ATTR_ID") };
const QStringList kAttrValuesTempKey = { QStringLiteral("ATTR_ID"), QStringLiteral("DUBL_ATTR_SEQ_NO") };

void modification12(Runner& r)
{
    r.group({ r.sql(QStringLiteral("ALTER TABLE ATTR_VALUES_TEMP ADD COLUMN ")
        + textColumn(QStringLiteral("DATA_TYPE"), 10)) });
    r.group({ r.sql(QStringLiteral("ALTER TABLE ATTRIBUTES ADD COLUMN \"SIZE\" INTEGER")) });
}

// Step 3 is no group: the two classifier attributes must exist, and a
// failure ends the upgrade.
void ensureClassifierAttribute(Runner& r, const QString& id, const QString& name)
{
    // Looked up among all attributes, not only the enabled ones: an existing
    // but disabled row would otherwise be inserted again, fail on the key and
    // stop every later start.
    QSqlQuery q(r.db());
    if (!q.prepare(QStringLiteral("SELECT count(*) FROM ATTRIBUTES WHERE ATTR_ID = ?")))
        throw platform::TomarelError(msg::UpgradeFailed + ErrorText(q.lastError()));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        throw platform::TomarelError(msg::UpgradeFailed + ErrorText(q.lastError()));
    if (q.value(0).toInt() > 0)
        return;
    QSqlQuery ins(r.db());
    if (!ins.prepare(QStringLiteral("INSERT INTO ATTRIBUTES (ATTR_ID, ATTR_NAME) VALUES (?, ?)")))
        throw platform::TomarelError(msg::UpgradeFailed + ErrorText(ins.lastError()));
    ins.addBindValue(id);
    ins.addBindValue(name);
    if (!ins.exec())
        throw platform::TomarelError(msg::UpgradeFailed + ErrorText(ins.lastError()));
}

void modification8(Runner& r)
{
    r.group({ r.sql(QStringLiteral("ALTER TABLE ATTRIBUTES ADD COLUMN ENABLE BOOLEAN")),
        r.sql(QStringLiteral("UPDATE ATTRIBUTES SET ENABLE = 1")) });
    r.group({ r.sql(QStringLiteral("ALTER TABLE DESCRIPTION_TYPES ADD COLUMN ENABLE BOOLEAN")),
        r.sql(QStringLiteral("UPDATE DESCRIPTION_TYPES SET ENABLE = 1")) });

    ensureClassifierAttribute(r, QStringLiteral("KTK"), QStringLiteral("Индекс KTK"));
    ensureClassifierAttribute(r, QStringLiteral("BBK"), QStringLiteral("Индекс ББК"));

    QStringList barcodes;
    for (int i = 0; i < 4; ++i) {
        barcodes << textColumn(QStringLiteral("PRODUCT_ID%1").arg(i), 250)
                 << textColumn(QStringLiteral("KTK%1").arg(i), 30)
                 << textColumn(QStringLiteral("PRICE%1").arg(i), 50)
                 << QStringLiteral("\"PICTURE%1\" BLOB").arg(i);
    }
    r.group({ r.sql(QStringLiteral("CREATE TABLE BARCODES (\n    %1\n)")
                        .arg(barcodes.join(QStringLiteral(",\n    ")))) });
    r.group({ r.sql(
        QStringLiteral("CREATE TABLE ATTR_VALUES_TEMP (\n    %1,\n    %2,\n    \"ATTR_DESCR\" TEXT,\n"
                       "    \"SEQUENCE_NO\" INTEGER,\n    \"OBLIGATION_TYPE_NO\" INTEGER,\n    %3,\n"
                       "    %4,\n    CONSTRAINT PrimaryKey PRIMARY KEY (\"ATTR_ID\")\n)")
            .arg(textColumn(QStringLiteral("ATTR_ID"), 20), textColumn(QStringLiteral("ATTR_NAME"), 50),
                textColumn(QStringLiteral("CURR_VALUE"), 255),
                textColumn(QStringLiteral("DATA_TYPE"), 10))) });
    r.group({ r.sql(QStringLiteral("ALTER TABLE PPUBLICATION ADD COLUMN DISCOUNT_DIF DOUBLE")) });
    // "alter column MEDIA_FILE_LINK TEXT(255)"; already so on a newer file.
    r.group({ [&r] {
        if (r.columnType(QStringLiteral("MEDIA_FILES"), QStringLiteral("MEDIA_FILE_LINK"))
                .compare(QLatin1String("TEXT(255)"), Qt::CaseInsensitive)
            == 0)
            return true;
        return r.rebuildTable(QStringLiteral("MEDIA_FILES"),
            { { QStringLiteral("MEDIA_FILE_LINK"), QStringLiteral("TEXT(255)") } },
            r.primaryKey(QStringLiteral("MEDIA_FILES")));
    } });

    const QString insertAttribute
        = QStringLiteral("INSERT INTO ATTRIBUTES (ATTR_ID, ATTR_NAME, ATTR_DESCR) VALUES (?, ?, ?)");
    const QVariant none;
    r.group({ r.sql(insertAttribute,
        { QStringLiteral("M011"), QStringLiteral("Количество носителей"),
            QStringLiteral("Указывают арабскими цифрами количество дисков, кассет и т.п.") }) });
    r.group({ r.sql(insertAttribute,
        { QStringLiteral("F210h"), QStringLiteral("Дата выпуска (создания)"),
            QStringLiteral("Указывается дата, когда выпущено произведение (фильм, песня, альбом)") }) });
    r.group({ r.sql(insertAttribute,
        { QStringLiteral("M036"), QStringLiteral("Тип носителя"),
            QStringLiteral("Значение выбирать из словаря") }) });
    r.group({ r.sql(QStringLiteral("UPDATE ATTRIBUTES SET ATTR_NAME = ?, ATTR_DESCR = ? WHERE ATTR_ID = ?"),
        { QStringLiteral("Тип содержания"), QStringLiteral("Заполняется из словаря"),
            QStringLiteral("b284") }) });
    r.group({ r.sql(insertAttribute, { QStringLiteral("R004"), QStringLiteral("Торговая марка"), none }) });
    r.group({ r.sql(insertAttribute, { QStringLiteral("R005"), QStringLiteral("Сертификат"), none }) });
    r.group({ r.sql(insertAttribute,
        { QStringLiteral("R006"), QStringLiteral("Гарантия"),
            QStringLiteral("Гарантийный срок, срок службы") }) });
    r.group({ r.sql(QStringLiteral("INSERT INTO DESCRIPTION_TYPES (TYPE_NO, TYPE_ID, PRODUCT_FORM_ONIX_CODE) "
                                   "VALUES (?, ?, ?)"),
        { 40, QStringLiteral("Канцелярская и сувенирная продукция"), QStringLiteral("ZZ") }) });
}

void modification9(Runner& r)
{
    // Steps 1 to 3 (drop the key, zero the repeat numbers, key on all three
    // columns). Zeroing applies only to a table still keyed by
    // (PRODUCT_NO, ATTR_ID), where it cannot make two rows alike; a table
    // that already has the three-column key keeps its repeat numbers.
    if (r.hasTable(QStringLiteral("ATTR_VALUES"))) {
        const QStringList key = r.primaryKey(QStringLiteral("ATTR_VALUES"));
        if (key != kAttrValuesKey) {
            if (key == kOldAttrValuesKey)
                r.group({ r.sql(QStringLiteral("UPDATE ATTR_VALUES SET SEQUENCE_NO = 0")) });
            r.group({ [&r] { return r.rebuildTable(QStringLiteral("ATTR_VALUES"), {}, kAttrValuesKey); } });
        }
    }
    r.group({ r.sql(QStringLiteral("ALTER TABLE ATTR_VALUES_TEMP ADD COLUMN DUBL_ATTR_SEQ_NO INTEGER")) });
    // Steps 5 to 7 on the working table, which holds one product's rows; its
    // old key was the identifier alone.
    if (r.hasTable(QStringLiteral("ATTR_VALUES_TEMP"))
        && r.primaryKey(QStringLiteral("ATTR_VALUES_TEMP")) != kAttrValuesTempKey) {
        r.group({ r.sql(QStringLiteral("UPDATE ATTR_VALUES_TEMP SET DUBL_ATTR_SEQ_NO = 0")) });
        r.group(
            { [&r] { return r.rebuildTable(QStringLiteral("ATTR_VALUES_TEMP"), {}, kAttrValuesTempKey); } });
    }
}

void modification10(Runner& r)
{
    r.group({ r.sql(QStringLiteral("ALTER TABLE CLIENTS ADD COLUMN ")
        + textColumn(QStringLiteral("NAKL_FILENAME"), 255)) });
    r.group({ r.sql(QStringLiteral("ALTER TABLE CLIENTS ADD COLUMN ")
        + textColumn(QStringLiteral("SF_FILENAME"), 255)) });
    // Only names not chosen yet: a run on an up-to-date file keeps the
    // templates the user picked in the counterparty card.
    r.group(
        { r.sql(
              QStringLiteral(
                  "UPDATE CLIENTS SET NAKL_FILENAME = ? WHERE INN = ? AND coalesce(NAKL_FILENAME, '') = ''"),
              { QStringLiteral("Шаблон накладной ТОРГ-12.xls"), kDistributorInn }),
            r.sql(QStringLiteral(
                      "UPDATE CLIENTS SET SF_FILENAME = ? WHERE INN = ? AND coalesce(SF_FILENAME, '') = ''"),
                { QStringLiteral("Шаблон счета-фактуры.xls"), kDistributorInn }) });
}

void modification11(Runner& r)
{
    const QString insertAttribute = QStringLiteral(
        "INSERT INTO ATTRIBUTES (ATTR_ID, ATTR_NAME, ENABLE, ATTR_DESCR) VALUES (?, ?, 1, ?)");
    r.group({ r.sql(insertAttribute,
        { QStringLiteral("M038"), QStringLiteral("Территория для распространения"),
            QStringLiteral("Указывается территория (страна, область, город), для "
                           "распространения (продажи) на которой предназначена продукция") }) });
    r.group({ r.sql(insertAttribute,
        { QStringLiteral("M039"), QStringLiteral("Территория, запрещенная для распространения"),
            QStringLiteral("Указывается территория (страна, область, город), на которой "
                           "запрещено распространение (продажа) продукции") }) });
    const QString bind
        = QStringLiteral("INSERT INTO DESCR_ATTR_TYPE (TYPE_NO, ATTR_ID, SEQUENCE_NO, OPTIONALLY, "
                         "OBLIGATION_TYPE_NO) VALUES (?, ?, ?, 1, 2)");
    for (const auto& [attr, position] :
        { std::pair { QStringLiteral("M038"), 30 }, std::pair { QStringLiteral("M039"), 31 } })
        for (int type = 33; type <= 37; ++type)
            r.group({ r.sql(bind, { type, attr, position }) });
}

// The reference copy moves values by column position. A catalogue upgraded
// by older versions may hold the same columns in another order (SIZE came
// after ENABLE there); such a table first gets the delivered order, or
// sizes would land in ENABLE and the other way round.
void deliveredColumnOrder(Runner& r, const QString& table)
{
    const QStringList delivered = DeliveredTableColumns(table);
    const QStringList present = r.columnsOf(table);
    if (delivered.isEmpty() || present == delivered)
        return;
    QStringList a = delivered;
    QStringList b = present;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b)
        return;
    r.group({ [&] { return r.rebuildTable(table, {}, r.primaryKey(table), delivered); } });
}

void modification14(Runner& r, TDM& dm)
{
    for (const QString& table : { QStringLiteral("ATTRIBUTES"), QStringLiteral("AVAILABILITY_STATUSES"),
             QStringLiteral("ATTRIBUTES_REFERENCE"), QStringLiteral("DESCR_ATTR_TYPE") })
        deliveredColumnOrder(r, table);
    // The reference copy never stops the upgrade.
    if (ReferenceUpdater* updater = dm.referenceUpdater()) {
        try {
            updater->RunReferenceUpdate(dm);
        } catch (...) {
        }
    }
    r.group(
        { r.sql(QStringLiteral("UPDATE DESCRIPTION_TYPES SET PRODUCT_FORM_ONIX_CODE = ? WHERE TYPE_NO = ?"),
            { QStringLiteral("ZA"), 40 }) });
}

void modification15(Runner& r)
{
    r.group({ r.sql(QStringLiteral("ALTER TABLE SUPPLY_ITEMS ADD COLUMN ")
        + textColumn(QStringLiteral("COUNTRY_CODE"), 255)) });
}

void modification16(Runner& r)
{
    const QString age = QStringLiteral("ВК");
    QList<Step> first
        = { r.sql(QStringLiteral("INSERT INTO ATTRIBUTES (ATTR_ID, ATTR_NAME, ENABLE, ATTR_DESCR, DATA_TYPE) "
                                 "VALUES (?, ?, 1, ?, ?)"),
            { age, QStringLiteral("Возрастная категория"), QStringLiteral("Выбирают из словаря"),
                QStringLiteral("vtDictOnly") }) };
    for (const char* value : { "0+", "6+", "12+", "16+", "18+" })
        first << r.sql(QStringLiteral("INSERT INTO ATTRIBUTES_REFERENCE (ATTR_ID, ATTR_VALUE) VALUES (?, ?)"),
            { age, QString::fromLatin1(value) });
    r.group(first);

    QList<int> types = { 1, 8, 9, 13, 16 };
    for (int t = 19; t <= 40; ++t)
        types << t;
    QList<Step> bindings;
    for (int t : std::as_const(types))
        bindings << r.sql(
            QStringLiteral("INSERT INTO DESCR_ATTR_TYPE (TYPE_NO, ATTR_ID, SEQUENCE_NO, OPTIONALLY, "
                           "OBLIGATION_TYPE_NO) VALUES (?, ?, 100, 1, 3)"),
            { t, age });
    r.group(bindings);

    QList<Step> columns;
    for (int i = 0; i < 4; ++i)
        columns << r.sql(QStringLiteral("ALTER TABLE BARCODES ADD COLUMN ")
            + textColumn(QStringLiteral("AGECATEGORY%1").arg(i), 10));
    r.group(columns);
}

void modification17(Runner& r)
{
    r.group({ r.sql(QStringLiteral("ALTER TABLE PPUBLICATION ADD COLUMN ")
        + textColumn(QStringLiteral("COUNTRY_CODE"), 255)) });
}

void modification18(Runner& r)
{
    const QString set
        = QStringLiteral("UPDATE DESCRIPTION_TYPES SET PRODUCT_FORM_ONIX_CODE = ? WHERE TYPE_NO = ?");
    r.group({ r.sql(set, { QStringLiteral("CE"), 29 }), r.sql(set, { QStringLiteral("CA"), 30 }),
        r.sql(QStringLiteral("UPDATE DESCRIPTION_TYPES SET PRODUCT_FORM_ONIX_CODE = '' WHERE TYPE_NO = ?"),
            { 31 }) });
}

} // namespace

void TDM::RefuseNewerSchema() const
{
    // A newer program's catalogue may hold what this one would misread or undo.
    if (m_settings.ReadParamInt(platform::param::ModificNo, platform::param::DefaultModificNo) > kSchemaLevel)
        throw platform::TomarelError(msg::SchemaTooNew);
    // A level past the range of int reads as no level at all, which would
    // run every modification again: it is newer still.
    const QString level = m_settings.ReadParamStr(platform::param::ModificNo, QString()).trimmed();
    static const QRegularExpression digits(QStringLiteral("^\\+?0*[1-9][0-9]{9,}$"));
    if (digits.match(level).hasMatch())
        throw platform::TomarelError(msg::SchemaTooNew);
}

void TDM::UpgradeSchema()
{
    if (!isOpen())
        return;
    RefuseNewerSchema();
    const int stored = m_settings.ReadParamInt(platform::param::ModificNo, platform::param::DefaultModificNo);
    int reached = stored;
    Runner r(database());

    // 12 runs first and does not count towards the level.
    if (stored < 12)
        modification12(r);
    const std::pair<int, std::function<void()>> numbered[] = {
        { 8, [&] { modification8(r); } },
        { 9, [&] { modification9(r); } },
        { 10, [&] { modification10(r); } },
        { 11, [&] { modification11(r); } },
        { 14, [&] { modification14(r, *this); } },
        { 15, [&] { modification15(r); } },
        { 16, [&] { modification16(r); } },
        { 17, [&] { modification17(r); } },
        { 18, [&] { modification18(r); } },
    };
    for (const auto& [number, run] : numbered) {
        if (stored < number) {
            run();
            reached = number;
        }
    }
    if (reached != stored)
        m_settings.WriteParamInt(platform::param::ModificNo, reached);
}

} // namespace tomarel::store
