// The TDM's datasets (tbPublication, tbAttrValues, ...) made once per
// connection with their texts and keys, the reference cache's change
// tracking (temporary triggers calling back into the connection), the
// prepared statements of the hot paths, and the savepoints that make a step
// all-or-nothing whether or not a caller's transaction is open.

#include "store/tdm_internal.h"

#include "platform/error.h"
#include "store/pg/pg_sql.h"
#include "store/pg/pg_statement.h"
#include "store/pg/server_schema.h"
#include "store/tdm.h"
#include "store/publication_sets.h"
#include "store/statement.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QThread>
#include <QSqlError>

#include <sqlite3.h>

namespace tomarel::store
{

namespace
{

// The excluded identifiers of the value sets. tbAttrValues leaves out only
// six of the seven author's-rights attributes: "A003" is listed in both.
const QString kGroupAList = QStringLiteral("('A001','A002','A003','A004','A005','A006','A007')");
const QString kValuesExcluded = QStringLiteral("('A001','A002','A004','A005','A006','A007')");

// A change in one of these tables makes the reference cache stale. ATTR_VALUES is not listed,
// because its changes have a counter of their own.
const QStringList kTrackedTables = { QStringLiteral("ATTRIBUTES"), QStringLiteral("ATTRIBUTES_REFERENCE"),
    QStringLiteral("DESCR_ATTR_TYPE"), QStringLiteral("DESCRIPTION_TYPES") };

// One function serves both SQL names: the counter to raise comes as the user data given at
// registration. The null result is there because the triggers call it in a SELECT and ignore what
// it returns.
void referenceChanged(sqlite3_context* ctx, int, sqlite3_value**)
{
    ++*static_cast<quint64*>(sqlite3_user_data(ctx));
    sqlite3_result_null(ctx);
}


// Without keys the table name is ignored too, so such a set has no row identity to write changes
// back with.
std::unique_ptr<Dataset> makeSet(const QSqlDatabase& db, QObject* parent, const QString& sql,
    const QStringList& keys = {}, const QString& table = {})
{
    auto ds = std::make_unique<Dataset>(db, parent);
    ds->setQuery(sql);
    if (!keys.isEmpty()) {
        ds->setKeyFields(keys);
        ds->setUpdateTable(table);
    }
    return ds;
}

// Runs a statement of the transaction control without Qt's prepare; false
// without an SQLite handle.
bool execDirect(const QSqlDatabase& db, const QString& sql, QString* error)
{
    if (pg::isServer(db))
        return pg::execServer(db, sql, error);
    sqlite3* h = sqliteHandle(db);
    if (!h)
        return false;
    // A failed statement still ends in true, since the result says just that a handle was there to
    // run it. Callers who care must pass error and look at its text; a null pointer means the
    // failure is ignored.
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK && error)
        *error = sqliteErrorText(h);
    return true;
}

// A pass that re-reads what it will change once it is the only writer: the
// other seat's pass has committed by then, and reads see it. Waits as long as
// SQLite's busy timeout would, then refuses as SQLite does.
bool beginWritingOnServer(const QSqlDatabase& db)
{
    // Inside an open transaction nothing is begun, and no lock is taken either.
    if (pg::serverInTransaction(db))
        return false;
    QString error;
    execDirect(db, QStringLiteral("BEGIN"), &error);
    if (!error.isEmpty())
        throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(error));
    try {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            // The lock belongs to the transaction, so COMMIT or ROLLBACK frees it and there is no
            // unlock call. The "try" form returns at once, which lets this loop apply its own time
            // limit.
            QSqlQuery q = runStatement(db, QStringLiteral("SELECT pg_try_advisory_xact_lock(?)"), { kServerWritingLock });
            if (q.next() && q.value(0).toBool())
                return true;
            if (waited.elapsed() >= kBusyTimeoutMs)
                throw platform::TomarelError(msg::LockedDatabase + db.databaseName());
            // A short pause between tries, so that waiting does not flood the server with queries.
            QThread::msleep(20);
        }
    } catch (...) {
        // Ends the transaction begun above. Its own failure is ignored, so that the caller gets
        // the first error.
        execDirect(db, QStringLiteral("ROLLBACK"), nullptr);
        throw;
    }
}

} // namespace

// True means that this call opened the transaction and the caller owes an EndWriting. False means
// one was already open, or there was no handle, and EndWriting must not be called for it.
bool BeginWriting(const QSqlDatabase& db)
{
    if (pg::isServer(db))
        return beginWritingOnServer(db);
    sqlite3* h = sqliteHandle(db);
    // SQLite leaves autocommit mode while a transaction is open, so a zero here means that a
    // caller already has one.
    if (!h || !sqlite3_get_autocommit(h))
        return false;
    QString error;
    // IMMEDIATE takes the write lock now and not at the first change. What is read after this
    // cannot be altered by another writer before this transaction writes.
    execDirect(db, QStringLiteral("BEGIN IMMEDIATE"), &error);
    if (!error.isEmpty())
        throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(error));
    return true;
}

// With commit set, a refusal is reported by an exception; with a rollback, failures are ignored.
void EndWriting(const QSqlDatabase& db, bool commit)
{
    QString error;
    execDirect(db, commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"), commit ? &error : nullptr);
    if (!error.isEmpty()) {
        // A refused COMMIT can leave the transaction open, so it is rolled back before the error
        // is thrown. The caller then has nothing left to end.
        execDirect(db, QStringLiteral("ROLLBACK"), nullptr);
        throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(error));
    }
}

// The name goes into the SQL unquoted and must be a plain identifier. Nested savepoints may share
// a name, because both engines resolve it to the innermost one.
Savepoint::Savepoint(const QSqlDatabase& db, const QString& name)
    : m_db(db)
    , m_name(name)
{
    QString error;
    // The server knows savepoints inside a transaction only; SQLite begins one.
    if (pg::isServer(m_db) && !pg::serverInTransaction(m_db)) {
        execDirect(m_db, QStringLiteral("BEGIN"), &error);
        // Records that the surrounding transaction is this object's own, so release() has to
        // commit it and rollback() has to end it.
        m_began = error.isEmpty();
    }
    // False here means that no direct handle was found, and the statement is then tried through
    // Qt. A statement the database refused leaves its text in error instead.
    if (error.isEmpty() && !execDirect(m_db, QStringLiteral("SAVEPOINT ") + m_name, &error)) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SAVEPOINT ") + m_name))
            error = QString::fromUtf8(kMsgDbError).arg(ErrorText(q.lastError()));
    }
    if (!error.isEmpty())
        throw platform::TomarelError(error);
    m_open = true;
}

Savepoint::~Savepoint()
{
    // Does nothing after a successful release(), so leaving a scope by an exception or an early
    // return is what undoes the work.
    rollback();
}

void Savepoint::rollback()
{
    if (!m_open)
        return;
    // Cleared at the start, so that a second call, for example from the destructor after an
    // explicit rollback, does nothing.
    m_open = false;
    // ROLLBACK TO undoes the changes but keeps the savepoint itself, so it must be released as
    // well. On SQLite releasing the outermost one also ends the transaction that it began.
    if (!execDirect(m_db, QStringLiteral("ROLLBACK TO ") + m_name, nullptr)
        || !execDirect(m_db, QStringLiteral("RELEASE ") + m_name, nullptr)) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK TO ") + m_name);
        q.exec(QStringLiteral("RELEASE ") + m_name);
    }
    if (m_began)
        execDirect(m_db, QStringLiteral("ROLLBACK"), nullptr);
    m_began = false;
    // What the caches read since the savepoint may be gone with it: they
    // count it as a change (where nothing tracks changes, this finds no
    // function and does nothing).
    execDirect(m_db,
        pg::isServer(m_db) ? QStringLiteral("DO $$ BEGIN IF current_setting('tomarel.track', true) = 'on' THEN "
                                            "RAISE NOTICE 'tomarel:reference-changed'; "
                                            "RAISE NOTICE 'tomarel:values-changed'; END IF; END $$")
                           : QStringLiteral("SELECT tomarel_reference_changed(), tomarel_values_changed()"),
        nullptr);
}

void Savepoint::release()
{
    QString error;
    if (!execDirect(m_db, QStringLiteral("RELEASE ") + m_name, &error)) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("RELEASE ") + m_name))
            error = QString::fromUtf8(kMsgDbError).arg(ErrorText(q.lastError()));
    }
    // A transaction that belongs to a caller is left open; its changes become permanent when that
    // caller commits.
    if (error.isEmpty() && m_began)
        execDirect(m_db, QStringLiteral("COMMIT"), &error);
    // Thrown while m_open is still set, so the destructor rolls back a savepoint that could not be
    // released or committed.
    if (!error.isEmpty())
        throw platform::TomarelError(error);
    m_open = false;
    m_began = false;
}

const QStringList& TDM::MirroredColumns()
{
    // Built on the first call and kept, so the returned reference stays good after the call.
    static const QStringList columns = {
        QStringLiteral("F200a"),
        QStringLiteral("F700a"),
        QStringLiteral("F010a"),
        QStringLiteral("F210c"),
        QStringLiteral("F210a"),
        QStringLiteral("F210d"),
        QStringLiteral("F225a"),
        QStringLiteral("F205a"),
        QStringLiteral("F0109"),
        QStringLiteral("F215a"),
        QStringLiteral("F215d"),
        QStringLiteral("F9121"),
        QStringLiteral("F9122"),
        QStringLiteral("F675a"),
        QStringLiteral("F9123"),
        QStringLiteral("F700b"),
        QStringLiteral("A001"),
        QStringLiteral("A002"),
        QStringLiteral("A003"),
        QStringLiteral("A004"),
        QStringLiteral("A005"),
        QStringLiteral("A006"),
        QStringLiteral("A007"),
        QStringLiteral("F200f"),
        QStringLiteral("b035B11"),
        QStringLiteral("b035C01"),
        QStringLiteral("b035A07"),
        QStringLiteral("b035B06"),
    };
    return columns;
}

bool TDM::IsGroupA(const QString& attrID)
{
    // Letter case counts in this test: "A001" belongs to the group, "a001" does not. Text in
    // another case must be folded before it is asked about.
    return kGroupA.contains(attrID);
}

// Builds the datasets on the first call and returns the same ones afterwards. It creates and
// configures them but opens none: parameters such as :productNo are set by whoever opens a set.
TDM::Sets& TDM::sets()
{
    if (m_sets)
        return *m_sets;
    if (!isOpen())
        throw platform::TomarelError(QString::fromUtf8(kMsgNotConnected));
    const QSqlDatabase db = database();
    // Collected in a local object and moved to m_sets at the very end. If something throws
    // halfway, m_sets stays empty and the next call starts afresh.
    auto s = std::make_unique<Sets>();

    // The discount is handed over as a function, not as a number, so the set can ask for the value
    // that holds when it needs it.
    s->tbPublication = makePublicationSet(
        db, [this] { return recipientDiscount(); }, this);
    s->tbPublication->setAfterScroll([this](Dataset&) { publicationScrolled(); });
    s->tbPublCard = makePublCardSet(
        db, [this] { return recipientDiscount(); }, this);

    // SEQUENCE_NO is part of the key because a product can hold several values of one attribute.
    const QStringList valueKey
        = { QStringLiteral("PRODUCT_NO"), QStringLiteral("ATTR_ID"), QStringLiteral("SEQUENCE_NO") };
    // Rows with an empty value or a disabled attribute are left out, and a NULL in ENABLE counts
    // as disabled. The text stops before the list test, which the two sets below complete in
    // opposite ways.
    const QString values = QStringLiteral(
        "SELECT v.PRODUCT_NO, v.ATTR_ID, v.SEQUENCE_NO, v.CURR_VALUE, a.ATTR_NAME, a.ATTR_DESCR "
        "FROM ATTR_VALUES AS v INNER JOIN ATTRIBUTES AS a ON a.ATTR_ID = v.ATTR_ID "
        "WHERE v.PRODUCT_NO = :productNo AND COALESCE(v.CURR_VALUE, '') <> '' AND COALESCE(a.ENABLE, 0) <> 0 "
        "AND v.ATTR_ID ");
    // In the order of the values' key, as the database reads them anyway;
    // spelled out so that a save can show what it wrote without reading it.
    const QString valueOrder = QStringLiteral(" ORDER BY v.ATTR_ID, v.SEQUENCE_NO");
    s->tbAttrValues = makeSet(db, this, values + QStringLiteral("NOT IN ") + kValuesExcluded + valueOrder, valueKey,
        QStringLiteral("ATTR_VALUES"));
    s->tbAttrValues2 = makeSet(db, this, values + QStringLiteral("IN ") + kGroupAList + valueOrder, valueKey,
        QStringLiteral("ATTR_VALUES"));
    for (Dataset* ds : { s->tbAttrValues.get(), s->tbAttrValues2.get() })
        ds->setAfterPost([this](Dataset& d) { tbAttrValuesAfterPost(d); });

    // The group test stands beside the :attrID parameter, so a set opened for an attribute of the
    // other group is empty. Asked for A002, tbDublAttrValues has no rows and tbDublAttrValues2 has
    // them.
    const QString repeated = QStringLiteral(
        "SELECT * FROM ATTR_VALUES WHERE PRODUCT_NO = :productNo AND ATTR_ID = :attrID AND ATTR_ID %1 "
        "ORDER BY SEQUENCE_NO");
    s->tbDublAttrValues = makeSet(db, this, repeated.arg(QStringLiteral("NOT IN ") + kGroupAList), valueKey,
        QStringLiteral("ATTR_VALUES"));
    s->tbDublAttrValues2 = makeSet(
        db, this, repeated.arg(QStringLiteral("IN ") + kGroupAList), valueKey, QStringLiteral("ATTR_VALUES"));

    // Bindings name attributes in any letter case, as the card finds them.
    const QStringList bindingKey = { QStringLiteral("TYPE_NO"), QStringLiteral("ATTR_ID") };
    // The lists hold upper-case identifiers, so the binding's identifier is raised before the
    // test. A binding written "a001" thus falls into the group instead of slipping into the other
    // set.
    const QString byType
        = QStringLiteral("SELECT d.* FROM DESCR_ATTR_TYPE AS d INNER JOIN ATTRIBUTES AS a ON a.ATTR_ID = "
                         "d.ATTR_ID COLLATE NOCASE "
                         "WHERE d.TYPE_NO = :typeNo AND COALESCE(a.ENABLE, 0) <> 0 AND upper(d.ATTR_ID) %1 "
                         "ORDER BY d.SEQUENCE_NO");
    s->tbAttrByType = makeSet(db, this, byType.arg(QStringLiteral("NOT IN ") + kGroupAList), bindingKey,
        QStringLiteral("DESCR_ATTR_TYPE"));
    s->tbAttrByType2 = makeSet(db, this, byType.arg(QStringLiteral("IN ") + kGroupAList), bindingKey,
        QStringLiteral("DESCR_ATTR_TYPE"));
    // Unlike the two sets above, this one does not look at ENABLE, so it also has the bindings of
    // disabled attributes.
    s->tbAllAttrByType
        = makeSet(db, this, QStringLiteral("SELECT * FROM DESCR_ATTR_TYPE WHERE TYPE_NO = :typeNo"),
            bindingKey, QStringLiteral("DESCR_ATTR_TYPE"));

    const QString attributes = QStringLiteral(
        "SELECT * FROM ATTRIBUTES WHERE COALESCE(ENABLE, 0) <> 0 AND ATTR_ID %1 ORDER BY ATTR_ID");
    s->tbAttributes = makeSet(db, this, attributes.arg(QStringLiteral("NOT IN ") + kGroupAList),
        { QStringLiteral("ATTR_ID") }, QStringLiteral("ATTRIBUTES"));
    s->tbAttributes2 = makeSet(db, this, attributes.arg(QStringLiteral("IN ") + kGroupAList),
        { QStringLiteral("ATTR_ID") }, QStringLiteral("ATTRIBUTES"));

    // DUBL_ATTR_SEQ_NO tells repeats of one attribute apart in the work table, so the identifier
    // alone would not be a key.
    const QStringList workKey = { QStringLiteral("ATTR_ID"), QStringLiteral("DUBL_ATTR_SEQ_NO") };
    const QString work
        = QStringLiteral("SELECT * FROM ATTR_VALUES_TEMP %1 ORDER BY SEQUENCE_NO, DUBL_ATTR_SEQ_NO");
    s->tbAttrValuesTemp = makeSet(db, this, work.arg(QStringLiteral("WHERE ATTR_ID NOT IN ") + kGroupAList),
        workKey, QStringLiteral("ATTR_VALUES_TEMP"));
    s->tbAttrValuesTemp2 = makeSet(db, this, work.arg(QStringLiteral("WHERE ATTR_ID IN ") + kGroupAList),
        workKey, QStringLiteral("ATTR_VALUES_TEMP"));
    // With an empty argument the text has no WHERE, and the set covers both groups in the same
    // order as the two partial ones.
    s->tbAttrValuesTempAll
        = makeSet(db, this, work.arg(QString()), workKey, QStringLiteral("ATTR_VALUES_TEMP"));
    // The three sets write to one work table, so each gets the same check before a row is stored.
    for (Dataset* ds :
        { s->tbAttrValuesTemp.get(), s->tbAttrValuesTemp2.get(), s->tbAttrValuesTempAll.get() })
        ds->setBeforePost([this](Dataset& d) { tbAttrValuesTempBeforePost(d); });

    // The dictionary has no key of its own; the row id lets the pickers edit it.
    s->tbDictionary = makeSet(db, this,
        QStringLiteral("SELECT rowid AS rowid, * FROM ATTRIBUTES_REFERENCE WHERE ATTR_ID = :attrID"),
        { QStringLiteral("rowid") }, QStringLiteral("ATTRIBUTES_REFERENCE"));
    // LIMIT 1 because the look-up goes by name and not by key, and one hint is enough. Having no
    // key, the set serves for reading.
    s->tbHint = makeSet(
        db, this, QStringLiteral("SELECT ATTR_DESCR FROM ATTRIBUTES WHERE ATTR_NAME = :attrName LIMIT 1"));
    // In number order: the status filter takes a status's position for its number.
    s->tbStatuses = makeSet(
        db, this, QStringLiteral("SELECT * FROM STATUS_TYPES WHERE STATUS_NO <= 5 ORDER BY STATUS_NO"));
    s->tbDescrTypes = makeSet(db, this,
        QStringLiteral("SELECT * FROM DESCRIPTION_TYPES WHERE COALESCE(ENABLE, 0) <> 0 ORDER BY TYPE_ID"),
        { QStringLiteral("TYPE_NO") }, QStringLiteral("DESCRIPTION_TYPES"));
    s->tbOblTypes = makeSet(db, this, QStringLiteral("SELECT * FROM ATTRIBUTES_OBLIGATION_TYPES"));
    s->tbAvailability = makeSet(db, this, QStringLiteral("SELECT * FROM AVAILABILITY_STATUSES"));
    s->tbKTK = makeSet(db, this,
        QStringLiteral("SELECT * FROM CLASSIFIERS WHERE TYPE_NO = 2 ORDER BY GROUP_INDEX"),
        { QStringLiteral("GROUP_NO") }, QStringLiteral("CLASSIFIERS"));
    s->tbMediaFiles
        = makeSet(db, this, QStringLiteral("SELECT * FROM MEDIA_FILES WHERE PRODUCT_NO = :productNo"),
            { QStringLiteral("MEDIA_FILE_NO") }, QStringLiteral("MEDIA_FILES"));
    // Owner and buyer use the same text in two separate sets, so each keeps its own :inn and both
    // can be open at once.
    const QString client = QStringLiteral("SELECT * FROM CLIENTS WHERE INN = :inn");
    s->tbOwner = makeSet(db, this, client, { QStringLiteral("CLIENT_NO") }, QStringLiteral("CLIENTS"));
    s->tbVarnel = makeSet(db, this, client, { QStringLiteral("CLIENT_NO") }, QStringLiteral("CLIENTS"));
    s->tbClients = makeSet(db, this, QStringLiteral("SELECT * FROM CLIENTS"), { QStringLiteral("CLIENT_NO") },
        QStringLiteral("CLIENTS"));
    // One product's rows at a time: read whole at each reopen.
    for (Dataset* ds : { s->tbPublCard.get(), s->tbAttrValues.get(), s->tbAttrValues2.get(),
             s->tbDublAttrValues.get(), s->tbDublAttrValues2.get(), s->tbAttrByType.get(),
             s->tbAttrByType2.get(), s->tbAllAttrByType.get(), s->tbAttrValuesTemp.get(),
             s->tbAttrValuesTemp2.get(), s->tbAttrValuesTempAll.get(), s->tbDictionary.get(),
             s->tbMediaFiles.get(), s->tbOwner.get(), s->tbVarnel.get() })
        ds->setPrefetchRows(true);
    makeOrderSets(*s);
    m_sets = std::move(s);
    return *m_sets;
}

// Drops what was made for the connection. References got from the accessors before this are no
// longer valid. The cache goes last, because refs() gives SQLite pointers to its counters.
void TDM::releaseSets()
{
    m_statements.reset();
    m_sets.reset();
    m_refs.reset();
}

void TDM::trackChangesAgain()
{
    if (!m_refs)
        return;
    // Raising both counters makes the next refs() discard the cached contents.
    ++m_refs->generation;
    ++m_refs->valuesGeneration;
    if (!isOpen() || pg::isServer(database()))
        return;
    // On SQLite the functions, triggers and hook are set up again at the next refs(). Triggers
    // that still exist are no obstacle, as they are created with IF NOT EXISTS.
    m_refs->trackingTried = false;
    m_refs->tracking = false;
}

// Entry to the reference cache. A change in the database just raises a counter; the clearing
// happens here, at the next look-up. With seenGeneration 5 and generation 7 the cache is cleared
// once and 7 is noted, so the following call keeps what was read.
TDM::RefCache& TDM::refs()
{
    if (!m_refs)
        m_refs = std::make_unique<RefCache>();
    RefCache& c = *m_refs;
    if (!c.trackingTried && isOpen() && pg::isServer(database())) {
        // Begun outside a transaction: a rollback would take the session's setting back.
        if (!pg::serverInTransaction(database())) {
            // Set before the attempt, so a failure is not repeated at each look-up.
            c.trackingTried = true;
            c.server = std::make_unique<pg::ServerChangeTracking>(c.generation, c.valuesGeneration);
            c.tracking = c.server->start(database());
            c.seenGeneration = c.generation;
        }
    } else if (!c.trackingTried && isOpen()) {
        c.trackingTried = true;
        sqlite3* h = sqliteHandle(database());
        // Failures are carried along in ok: once a step fails, the later ones are skipped and
        // tracking stays off. The cache then still gives right answers but is read again at each
        // call.
        bool ok = h
            && sqlite3_create_function_v2(h, "tomarel_reference_changed", 0, SQLITE_UTF8, &c.generation,
                   referenceChanged, nullptr, nullptr, nullptr)
                == SQLITE_OK;
        ok = ok
            && sqlite3_create_function_v2(h, "tomarel_values_changed", 0, SQLITE_UTF8, &c.valuesGeneration,
                   referenceChanged, nullptr, nullptr, nullptr)
                == SQLITE_OK;
        QSqlQuery q(database());
        for (const char* op : { "INSERT", "UPDATE", "DELETE" }) {
            // TEMP triggers belong to this connection and are not written to the file, so other
            // programs that open it do not meet a function they lack. For the same reason they do
            // not fire for changes made through another connection.
            ok = ok
                && q.exec(
                    QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS \"tomarel_values_%1\" AFTER %1 ON "
                                   "main.\"ATTR_VALUES\" BEGIN SELECT tomarel_values_changed(); END")
                        .arg(QLatin1String(op)));
        }
        // Twelve triggers, three for each of the four reference tables; their names contain table
        // and operation so that they do not collide.
        for (const QString& table : kTrackedTables) {
            for (const char* op : { "INSERT", "UPDATE", "DELETE" }) {
                const QString sql = QStringLiteral(
                    "CREATE TEMP TRIGGER IF NOT EXISTS \"tomarel_%1_%2\" AFTER %2 ON main.\"%1\" "
                    "BEGIN SELECT tomarel_reference_changed(); END")
                                        .arg(table, QLatin1String(op));
                ok = ok && q.exec(sql);
            }
        }
        // What a cache read inside a transaction that is then rolled back
        // is no longer in the file: the next look-up reads again.
        if (ok)
            sqlite3_rollback_hook(
                h,
                [](void* cache) {
                    // SQLite takes a plain function pointer, so the lambda captures nothing and
                    // gets the cache through the void pointer. The cache must therefore stay at
                    // the same address while the hook is installed.
                    auto* rc = static_cast<RefCache*>(cache);
                    ++rc->generation;
                    ++rc->valuesGeneration;
                },
                &c);
        c.tracking = ok;
        c.seenGeneration = c.generation;
    }
    if (c.server)
        c.server->settle();
    // Without tracking, a change could go unseen, so the cache is emptied at each call. The type
    // list is reached through m_sets and not through tbDescrTypes(), which would build the whole
    // group of sets just to close one.
    if (!c.tracking || c.seenGeneration != c.generation) {
        c.clear();
        c.seenGeneration = c.generation;
        // A changed type list is read again on the next look-up.
        if (m_sets && m_sets->tbDescrTypes)
            m_sets->tbDescrTypes->close();
    }
    return c;
}

// For changes the caller knows of and tracking may not see. Without a cache there is nothing to
// mark; the values counter is left alone.
void TDM::InvalidateReferenceCache()
{
    if (m_refs)
        ++m_refs->generation;
}

TDM::Statements& TDM::statements()
{
    if (!m_statements)
        m_statements = std::make_unique<Statements>();
    Statements& s = *m_statements;
    // The flag is set after the last prepare, so if one of them throws, the next call prepares the
    // whole group again.
    if (!s.prepared) {
        const QSqlDatabase h = database();
        // CURR_VALUE comes before SEQUENCE_NO in this statement, while the queries on the table
        // list them the other way round; bind accordingly.
        s.insertValue.prepare(h,
            QStringLiteral("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, CURR_VALUE, "
                           "SEQUENCE_NO) VALUES (?, ?, ?, ?)"));
        s.deleteValues.prepare(h, QStringLiteral("DELETE FROM ATTR_VALUES WHERE PRODUCT_NO = ?"));
        s.deleteValue.prepare(h,
            QStringLiteral("DELETE FROM ATTR_VALUES WHERE PRODUCT_NO = ? AND ATTR_ID = ? AND SEQUENCE_NO = ?"));
        // Per binding of the type the enabled attribute of its group: the same
        // identifier, else the first that differs only in letter case.
        const QString bindings = QStringLiteral(
            "SELECT b.ATTR_ID, b.SEQUENCE_NO, b.OBLIGATION_TYPE_NO, a.ATTR_NAME, a.ATTR_DESCR, a.DATA_TYPE "
            "FROM (SELECT d.ATTR_ID, d.SEQUENCE_NO, d.OBLIGATION_TYPE_NO, COALESCE("
            "(SELECT x.rowid FROM ATTRIBUTES AS x WHERE x.ATTR_ID = d.ATTR_ID AND COALESCE(x.ENABLE, 0) <> 0 "
            "AND x.ATTR_ID %1), "
            "(SELECT x.rowid FROM ATTRIBUTES AS x WHERE x.ATTR_ID = d.ATTR_ID COLLATE NOCASE "
            "AND COALESCE(x.ENABLE, 0) <> 0 AND x.ATTR_ID %1 ORDER BY x.ATTR_ID LIMIT 1)) AS attr "
            "FROM DESCR_ATTR_TYPE AS d WHERE d.TYPE_NO = ? AND upper(d.ATTR_ID) %1) AS b "
            "INNER JOIN ATTRIBUTES AS a ON a.rowid = b.attr");
        // A binding "a010" finds an enabled attribute "A010" when none is spelled "a010" exactly.
        // If no enabled attribute matches, the subquery gives NULL and the inner join drops the
        // binding. The one arg() call fills the group test in at all three places. The text fixes
        // no row order, so SEQUENCE_NO has to be used for sorting.
        s.workBindings.prepare(h, bindings.arg(QStringLiteral("NOT IN ") + kGroupAList));
        s.workBindingsA.prepare(h, bindings.arg(QStringLiteral("IN ") + kGroupAList));
        s.repeatedValues.prepare(h,
            QStringLiteral("SELECT CURR_VALUE FROM ATTR_VALUES WHERE PRODUCT_NO = ? "
                           "AND ATTR_ID = ? ORDER BY SEQUENCE_NO"));
        // Sorted like tbAttrValues and tbAttrValues2, so stored values can be compared with shown
        // ones row by row. Unlike those sets it also returns empty values and those of disabled
        // attributes.
        s.storedValues.prepare(h,
            QStringLiteral("SELECT ATTR_ID, SEQUENCE_NO, CURR_VALUE FROM ATTR_VALUES WHERE PRODUCT_NO = ? "
                           "ORDER BY ATTR_ID, SEQUENCE_NO"));
        // Empties the whole work table, whichever product its rows were made for.
        s.clearWork.prepare(h, QStringLiteral("DELETE FROM ATTR_VALUES_TEMP"));
        s.workRows.prepare(h,
            QStringLiteral("SELECT ATTR_ID, DUBL_ATTR_SEQ_NO, CURR_VALUE FROM ATTR_VALUES_TEMP "
                           "ORDER BY SEQUENCE_NO, DUBL_ATTR_SEQ_NO"));
        // Returns one row for each repeat of the attribute, in the order of the work sets; the
        // final row is the last repeat.
        s.lastRepeat.prepare(h,
            QStringLiteral("SELECT DUBL_ATTR_SEQ_NO FROM ATTR_VALUES_TEMP WHERE ATTR_ID = ? "
                           "ORDER BY SEQUENCE_NO, DUBL_ATTR_SEQ_NO"));
        s.prepared = true;
    }
    return s;
}

// The reference stays good until releaseSets(); after that it must be fetched again and not kept.
Dataset& TDM::tbPublication()
{
    return *sets().tbPublication;
}
Dataset& TDM::tbPublCard()
{
    return *sets().tbPublCard;
}
Dataset& TDM::tbAttrValues()
{
    return *sets().tbAttrValues;
}
Dataset& TDM::tbAttrValues2()
{
    return *sets().tbAttrValues2;
}
// Needs both :productNo and :attrID set before it is opened; so does tbDublAttrValues2.
Dataset& TDM::tbDublAttrValues()
{
    return *sets().tbDublAttrValues;
}
Dataset& TDM::tbDublAttrValues2()
{
    return *sets().tbDublAttrValues2;
}
Dataset& TDM::tbAttrByType()
{
    return *sets().tbAttrByType;
}
Dataset& TDM::tbAttrByType2()
{
    return *sets().tbAttrByType2;
}
Dataset& TDM::tbAllAttrByType()
{
    return *sets().tbAllAttrByType;
}
Dataset& TDM::tbAttributes()
{
    return *sets().tbAttributes;
}
Dataset& TDM::tbAttributes2()
{
    return *sets().tbAttributes2;
}
// This set, tbAttrValuesTemp2 and tbAttrValuesTempAll each read the one work table for themselves.
// A change made by a plain statement shows in them after a reopen.
Dataset& TDM::tbAttrValuesTemp()
{
    return *sets().tbAttrValuesTemp;
}
Dataset& TDM::tbAttrValuesTemp2()
{
    return *sets().tbAttrValuesTemp2;
}
Dataset& TDM::tbAttrValuesTempAll()
{
    return *sets().tbAttrValuesTempAll;
}
// Holds the entries of one attribute, chosen by :attrID.
Dataset& TDM::tbDictionary()
{
    return *sets().tbDictionary;
}
Dataset& TDM::tbHint()
{
    return *sets().tbHint;
}
Dataset& TDM::tbStatuses()
{
    return *sets().tbStatuses;
}
Dataset& TDM::tbDescrTypes()
{
    return *sets().tbDescrTypes;
}
Dataset& TDM::tbOblTypes()
{
    return *sets().tbOblTypes;
}
Dataset& TDM::tbAvailability()
{
    return *sets().tbAvailability;
}
// Restricted to classifier rows with TYPE_NO 2, in GROUP_INDEX order.
Dataset& TDM::tbKTK()
{
    return *sets().tbKTK;
}
Dataset& TDM::tbMediaFiles()
{
    return *sets().tbMediaFiles;
}
// Opened by FindOwner. While it is closed, AppendSupply finds no INN for the consigner and
// supplier.
Dataset& TDM::tbOwner()
{
    return *sets().tbOwner;
}
// AppendSupply takes the customer's and payer's INN from the current row here, so it should be
// open before a waybill is made.
Dataset& TDM::tbVarnel()
{
    return *sets().tbVarnel;
}
// The full client table without a parameter, separate from the two single-client sets above, so
// browsing it does not move them.
Dataset& TDM::tbClients()
{
    return *sets().tbClients;
}

} // namespace tomarel::store
