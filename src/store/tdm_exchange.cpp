// The price-list exchange's side of the catalogue: the reference data it
// reads once per command, the CLIENTS row of an INN and the import's bulk
// writes. The import binds its texts as UTF-8 from one buffer and writes a
// product's values several rows to a statement: each statement costs its own
// start-up, more than the row itself. On the server a product's writes are
// sent together and answered in one round trip.
#include "store/exchange.h"

#include "platform/error.h"
#include "store/pg/pg_statement.h"
#include "store/pg/server_pictures.h"
#include "store/schema/folded_keys.h"
#include "store/tdm_internal.h"
#include "values/texts.h"

#include <QRegularExpression>
#include <QStringEncoder>

#include <algorithm>
#include <map>
#include <utility>

#include <sqlite3.h>

namespace tomarel::store {

QHash<QString, TDM::AttributeDef> TDM::AttributeDefs()
{
    RefCache& c = refs();
    if (!c.attrsLoaded)
        c.ensureAttrs(database());
    QHash<QString, AttributeDef> out;
    out.reserve(c.attrs.size());
    for (const AttrInfo& a : std::as_const(c.attrs))
        out.insert(a.id, AttributeDef{a.name, a.dataType, a.size, a.enabled});
    return out;
}

QHash<int, QString> TDM::EnabledTypeForms()
{
    RefCache& c = refs();
    if (!c.typeFormsLoaded || !c.tracking) {
        c.enabledTypeForms.clear();
        QSqlQuery q = runStatement(database(), QStringLiteral("SELECT TYPE_NO, PRODUCT_FORM_ONIX_CODE FROM "
                                                              "DESCRIPTION_TYPES WHERE ENABLE <> 0 ORDER BY TYPE_NO"));
        while (q.next())
            c.enabledTypeForms.insert(q.value(0).toInt(), q.value(1).toString());
        c.typeFormsLoaded = true;
    }
    return c.enabledTypeForms;
}

ClientRow FindClientByInn(TDM& dm, const QString& inn)
{
    ClientRow c;
    QSqlQuery q = runStatement(
        dm.database(),
        QStringLiteral("SELECT INN, CLIENT_NAME FROM CLIENTS WHERE INN = ? ORDER BY CLIENT_NO LIMIT 1"), {inn});
    if (q.next()) {
        c.found = true;
        c.inn = q.value(0).toString();
        c.name = q.value(1).toString();
    }
    return c;
}

QHash<int, QSet<QString>> TypeAttributeBindings(TDM& dm)
{
    QHash<int, QSet<QString>> bindings;
    QSqlQuery q = runStatement(dm.database(), QStringLiteral("SELECT TYPE_NO, ATTR_ID FROM DESCR_ATTR_TYPE"));
    while (q.next())
        bindings[q.value(0).toInt()].insert(q.value(1).toString());
    return bindings;
}

ReadSnapshot::ReadSnapshot(TDM& dm) : m_dm(dm), m_open(dm.database().transaction()) {}

ReadSnapshot::~ReadSnapshot() { release(); }

void ReadSnapshot::release()
{
    if (m_open)
        m_dm.database().commit();
    m_open = false;
}

namespace {

constexpr int kValuesPerStatement = 32;

// The texts bound to one statement, as UTF-8 (the database's own encoding:
// UTF-16 would be converted again inside SQLite) in one buffer that outlives
// the step. SQLite uses them without a copy, and as terminated, so the
// columns' length checks need no copy either.
class BoundTexts {
public:
    // Room for `count` texts of `units` UTF-16 code units in all; earlier
    // texts are given up.
    void reserve(qsizetype units, qsizetype count)
    {
        m_data.resize(3 * units + count);
        m_used = 0;
        m_spare.clear();
    }
    void bind(DirectStatement& q, int index, QStringView text)
    {
        char* start = m_data.data() + m_used;
        char* end = text.size() * 3 + 1 <= m_data.size() - m_used ? m_encoder.appendToBuffer(start, text) : nullptr;
        if (!end) { // beyond what was reserved
            m_spare.append(text.toUtf8());
            q.bindTerminated(index, m_spare.back().constData());
            return;
        }
        *end = '\0';
        m_used = end + 1 - m_data.data();
        q.bindTerminated(index, start);
    }
    // A null text binds NULL, as Qt binds it.
    void bindOrNull(DirectStatement& q, int index, const QString& text)
    {
        if (text.isNull())
            q.bind(index, QString());
        else
            bind(q, index, text);
    }

private:
    QByteArray m_data;
    qsizetype m_used = 0;
    QList<QByteArray> m_spare;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

// The row's own columns, bound first in this order; the mirrored ones follow.
const char* const kRowColumns[] = {"DESCRIPTION_TYPE_NO", "STATUS_NO", "AVAILABILITY_STATUS", "INN",
                                   "DATE_INSERT", "DATE_UPDATE", "RecordReference", "BARCODE", "ANNOTATION",
                                   "COST", "PRICE", "DISCOUNT_DIF", "PACK_QUANTITY", "QTY", "TAX"};
constexpr int kRowColumnCount = int(std::size(kRowColumns));

// A write of a product's, as it is told when the database refuses it.
struct Write {
    enum Kind { Plain, Row, Values, Picture } kind = Plain;
    qsizetype from = 0, rows = 0; // the product's values it writes
};

// The database refused a write (`detail`: its words).
struct Refused {
    Write write;
    QString detail;
};

} // namespace

struct ProductImport::Statements {
    explicit Statements(const QSqlDatabase& db) : db(sqliteHandle(db)), conn(db), sync(db, "synchronous", 1),
        checkpoint(db, "wal_autocheckpoint", 20000), savepointJournal(db, "temp_store", 2)
    {
        QString columns, marks;
        for (const char* c : kRowColumns) {
            columns += (columns.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(c);
            marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        }
        const QStringList& mirrors = TDM::MirroredColumns();
        for (int k = 0; k < mirrors.size(); ++k) {
            mirrorAt.insert(mirrors[k], k);
            columns += QStringLiteral(", \"") + mirrors[k] + QLatin1Char('"');
            marks += QStringLiteral(", ?");
        }
        if (!this->db) {
            // The server's number is taken before the row, so that the
            // product's values go with it in one round trip.
            columns += QStringLiteral(", PRODUCT_NO");
            marks += QStringLiteral(", ?");
            pipeline = std::make_unique<pg::PgPipeline>(pg::serverHandle(db));
            // The sequence found once: by name it is looked up at every call.
            QSqlQuery sequence = runStatement(db, QStringLiteral(
                "SELECT pg_get_serial_sequence('\"PPUBLICATION\"', 'PRODUCT_NO')::regclass::oid"));
            const qlonglong sequenceOid = sequence.next() ? sequence.value(0).toLongLong() : 0;
            prepare(reserve, QStringLiteral("SELECT nextval(%1::oid::regclass)").arg(sequenceOid));
            // A session that tracks its changes hears of each statement on
            // ATTR_VALUES, a notice each: within a batch one stands for all,
            // and the tracking counts the batch's end again.
            QSqlQuery tracked = runStatement(db, QStringLiteral("SELECT current_setting('tomarel.track', true) = 'on'"));
            if (tracked.next() && tracked.value(0).toBool())
                prepare(untracked, QStringLiteral("DO $$ BEGIN RAISE NOTICE 'tomarel:values-changed'; "
                                                  "PERFORM set_config('tomarel.track', 'off', true); END $$"));
        }
        prepare(insertProduct, QStringLiteral("INSERT INTO PPUBLICATION (") + columns + QStringLiteral(") VALUES (")
                                  + marks + QLatin1Char(')'));
        // Letter case aside, as TDM::FindProductByArticle.
        prepare(find, QStringLiteral("SELECT PRODUCT_NO FROM PUBLICATION_KEYS WHERE ARTICLE_KEY = ? "
                                     "ORDER BY PRODUCT_NO LIMIT 1"));
        prepare(insertMedia, QStringLiteral("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, "
                                                     "MEDIA_FILE_FORMAT_CODE, MEDIA_FILE_LINK_TYPE_CODE, "
                                                     "MEDIA_FILE_LINK) VALUES (?, ?, '03', '06', ?)"));
        prepare(deleteProduct, QStringLiteral("DELETE FROM PPUBLICATION WHERE PRODUCT_NO = ?"));
        prepare(deleteMedia, QStringLiteral("DELETE FROM MEDIA_FILES WHERE PRODUCT_NO = ?"));
        prepare(deleteValues, QStringLiteral("DELETE FROM ATTR_VALUES WHERE PRODUCT_NO = ?"));
        prepare(begin, QStringLiteral("BEGIN"));
        prepare(commit, QStringLiteral("COMMIT"));
        prepare(savepoint, QStringLiteral("SAVEPOINT product"));
        prepare(release, QStringLiteral("RELEASE product"));
        prepare(rollbackTo, QStringLiteral("ROLLBACK TO product"));
    }

    // Not persistent: with the connection's lookaside memory a run's peak
    // memory stays far lower.
    void prepare(DirectStatement& q, const QString& sql) { q.prepare(conn, sql, false); }

    DirectStatement& values(int rows)
    {
        std::unique_ptr<DirectStatement>& q = valuesByRows[rows];
        if (q)
            return *q;
        QString sql = QStringLiteral(
            "INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?, ?, ?, ?)");
        for (int k = 1; k < rows; ++k)
            sql += QStringLiteral(", (?, ?, ?, ?)");
        auto made = std::make_unique<DirectStatement>();
        prepare(*made, sql);
        q = std::move(made);
        return *q;
    }

    DirectStatement& updateOf(const TradeUpdate& u)
    {
        const int key = (u.cost ? 1 : 0) | (u.discountDif ? 2 : 0) | (u.pack ? 4 : 0) | (u.qty ? 8 : 0)
                        | (u.price ? 16 : 0);
        std::unique_ptr<DirectStatement>& q = updates[key];
        if (q)
            return *q;
        QString sql = QStringLiteral("UPDATE PPUBLICATION SET DATE_UPDATE = ?");
        for (const auto& [bit, column] : {std::pair{1, "COST"}, std::pair{2, "DISCOUNT_DIF"},
                                          std::pair{4, "PACK_QUANTITY"}, std::pair{8, "QTY"},
                                          std::pair{16, "PRICE"}})
            if (key & bit)
                sql += QStringLiteral(", ") + QLatin1String(column) + QStringLiteral(" = ?");
        auto made = std::make_unique<DirectStatement>();
        prepare(*made, sql + QStringLiteral(" WHERE PRODUCT_NO = ?"));
        q = std::move(made);
        return *q;
    }

    // A write of the product's. On the server it is only sent, with the
    // product's others, and answered in flush(); a refused one throws Refused.
    void write(DirectStatement& q, Write w = {})
    {
        if (pipeline) {
            pipeline->send(*q.serverStatement());
            sent.push_back({&q, w});
            return;
        }
        if (w.kind == Write::Plain) {
            q.run();
            return;
        }
        try {
            q.step();
        } catch (const ConnectionLost&) {
            throw;
        } catch (const platform::TomarelError&) {
            throw Refused{w, q.errorText()};
        }
    }
    // Waits for the writes sent (on the server: one round trip for them all).
    void flush()
    {
        if (!pipeline || pipeline->empty())
            return;
        const int failed = pipeline->finish();
        const std::vector<std::pair<DirectStatement*, Write>> done = std::exchange(sent, {});
        if (failed >= 0)
            throw Refused{done[size_t(failed)].second, done[size_t(failed)].first->errorText()};
    }
    // The server's number for the next product: taken with the product
    // before it, or now.
    qlonglong takeNumber()
    {
        if (!reservedNo) {
            reserve.reset(); // what a failed batch left
            keepReservedNumber();
        }
        return std::exchange(reservedNo, 0);
    }
    void keepReservedNumber()
    {
        StatementUse use(reserve);
        reservedNo = reserve.step() ? reserve.integer(0) : 0;
    }

    // The batch's transaction has ended (a failure the database could not
    // undo alone rolled it back); a failed statement on the server leaves it
    // open until a rollback to the product's savepoint.
    bool transactionEnded() const { return db ? sqlite3_get_autocommit(db) != 0 : !pg::serverInTransaction(conn); }

    sqlite3* db; // null on the server
    QSqlDatabase conn;
    std::unique_ptr<pg::PgPipeline> pipeline; // the server's
    std::vector<std::pair<DirectStatement*, Write>> sent; // to it, not yet answered
    qlonglong reservedNo = 0; // the server's number for the next product
    DirectStatement find, insertProduct, insertMedia, deleteProduct, deleteMedia, deleteValues, begin, commit,
        savepoint, release, rollbackTo, reserve, untracked;
    bool inBatch = false;
    int pending = 0; // products stored in the open batch
    QHash<QString, int> mirrorAt; // place among the mirrored columns
    std::map<int, std::unique_ptr<DirectStatement>> valuesByRows, updates;
    BoundTexts texts; // of the statement being run
    std::vector<const QString*> mirrorValues;
    // While the import runs a commit need not wait for the disk: a product is
    // still all or nothing when the process dies, only the last few may be
    // lost on a power failure. The log is copied into the database less
    // often, too: every commit rewrites the same last pages of the tables,
    // and a copy writes each page once however often it was rewritten since
    // the last one.
    // A product's savepoint keeps the pages it changes in a journal of its
    // own; in memory, not in a temporary file written page by page. The
    // setting drops the connection's temporary triggers that tell the caches
    // of changes: ~ProductImport has them made again.
    ScopedPragma sync, checkpoint, savepointJournal;
};

ProductRefused::ProductRefused(QString field_, QString detail_)
    : platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(detail_)), field(std::move(field_)),
      detail(std::move(detail_))
{
}

// The column a refused row names: the schema's width checks read
// length("COLUMN") <= n in the database's words.
QString refusedColumn(const QString& detail)
{
    static const QRegularExpression named(QStringLiteral("length\\(\"([^\"]+)\"\\)"));
    return named.match(detail).captured(1);
}

ProductImport::ProductImport(TDM& dm) : m_dm(dm), m_st(std::make_unique<Statements>(dm.database())) {}

ProductImport::~ProductImport()
{
    // The products stored so far are whole: keep them however the run ends.
    try {
        commit();
    } catch (const platform::TomarelError&) {
        // The batch is rolled back with the connection's transaction.
    }
    m_st.reset(); // the connection's settings put back
    m_dm.trackChangesAgain();
}

int ProductImport::pending() const
{
    return m_st->pending;
}

int ProductImport::commit()
{
    Statements& st = *m_st;
    const int stored = std::exchange(st.pending, 0);
    if (!std::exchange(st.inBatch, false) || st.transactionEnded())
        return 0;
    st.commit.run();
    return stored;
}

// One product inside the batch's transaction: a savepoint, released by
// done(), rolled back to otherwise, so that a refused product is undone
// alone. A failure that ended the whole transaction took the batch with it.
class ProductImport::Step {
public:
    explicit Step(Statements& st) : m_st(st)
    {
        if (!m_st.inBatch || m_st.transactionEnded()) {
            m_st.pending = 0;
            m_st.write(m_st.begin);
            if (m_st.untracked.isPrepared())
                m_st.write(m_st.untracked);
            m_st.inBatch = true;
        }
        m_st.write(m_st.savepoint);
    }
    ~Step()
    {
        if (m_done)
            return;
        try {
            m_st.flush();
        } catch (const Refused&) {
            // Undone below.
        } catch (const platform::TomarelError&) {
            // Nothing is left to undo when the connection broke.
        }
        try {
            if (m_st.transactionEnded()) {
                m_st.inBatch = false;
                m_st.pending = 0;
                return;
            }
            m_st.rollbackTo.run();
            m_st.release.run();
        } catch (const platform::TomarelError&) {
            // Nothing is left to undo when the failure ended the transaction.
        }
    }
    // Throws Refused.
    void done()
    {
        m_st.write(m_st.release);
        m_st.flush();
        ++m_st.pending;
        m_done = true;
    }

private:
    Statements& m_st;
    bool m_done = false;
};

qlonglong ProductImport::find(const QString& article)
{
    DirectStatement& q = m_st->find;
    BoundTexts texts;
    texts.reserve(article.size(), 1);
    StatementUse use(q);
    texts.bindOrNull(q, 1, values::FoldCase(article));
    return q.step() ? q.integer(0) : 0;
}

qlonglong ProductImport::store(const ImportedProduct& p, qlonglong replaced)
{
    Statements& st = *m_st;
    const QStringList& mirrors = TDM::MirroredColumns();
    st.mirrorValues.assign(size_t(mirrors.size()), nullptr);
    for (const ExchangeValue& v : p.values) {
        if (v.seq != 0)
            continue;
        if (const auto it = st.mirrorAt.constFind(v.id); it != st.mirrorAt.constEnd()) {
            checkMirrorWidth(v.id, v.value);
            st.mirrorValues[size_t(*it)] = &v.value;
        }
    }

    const qlonglong reserved = st.db ? 0 : st.takeNumber();
    // The server takes the product's writes together and nothing between
    // them: every statement is prepared first.
    if (st.pipeline)
        for (qsizetype from = 0; from < p.values.size(); from += kValuesPerStatement)
            st.values(int(std::min<qsizetype>(kValuesPerStatement, p.values.size() - from)));
    Step step(st);
    qlonglong productNo = reserved;
    try {
        if (replaced) {
            for (DirectStatement* q : {&st.deleteProduct, &st.deleteMedia, &st.deleteValues}) {
                StatementUse use(*q);
                q->bind(1, replaced);
                st.write(*q);
            }
        }

        DirectStatement& row = st.insertProduct;
        {
            qsizetype units = p.availability.size() + p.inn.size() + 2 * p.stamp.size() + p.article.size()
                              + p.barcode.size() + p.annotation.size();
            for (const QString* m : st.mirrorValues)
                units += m ? m->size() : 0;
            st.texts.reserve(units, kRowColumnCount + mirrors.size());
            StatementUse use(row);
            row.bind(1, qlonglong(p.descriptionType));
            row.bind(2, qlonglong(p.status));
            int at = 3;
            for (const QString* text : {&p.availability, &p.inn, &p.stamp, &p.stamp, &p.article, &p.barcode,
                                        &p.annotation})
                st.texts.bindOrNull(row, at++, *text);
            row.bind(at++, p.cost);
            row.bind(at++, p.price ? QVariant(*p.price) : QVariant());
            for (const int number : {p.discountDif, p.pack, p.qty, p.tax})
                row.bind(at++, qlonglong(number));
            static const QString none;
            for (const QString* m : st.mirrorValues) // bound as they are: a copy would touch each text's count
                st.texts.bindOrNull(row, at++, m ? *m : none);
            if (reserved)
                row.bind(at++, reserved);
            st.write(row, {Write::Row});
        }
        if (st.db)
            productNo = sqlite3_last_insert_rowid(st.db);

        for (qsizetype from = 0; from < p.values.size(); from += kValuesPerStatement) {
            const int rows = int(std::min<qsizetype>(kValuesPerStatement, p.values.size() - from));
            DirectStatement& q = st.values(rows);
            qsizetype units = 0;
            for (int k = 0; k < rows; ++k)
                units += p.values[from + k].id.size() + p.values[from + k].value.size();
            st.texts.reserve(units, 2 * rows);
            StatementUse use(q);
            for (int k = 0; k < rows; ++k) {
                const ExchangeValue& v = p.values[from + k];
                q.bind(4 * k + 1, productNo);
                st.texts.bind(q, 4 * k + 2, v.id);
                q.bind(4 * k + 3, qlonglong(v.seq));
                st.texts.bind(q, 4 * k + 4, v.value);
            }
            st.write(q, {Write::Values, from, rows});
        }

        for (const ImportedProduct::Picture& picture : p.pictures) {
            DirectStatement& q = st.insertMedia;
            StatementUse use(q);
            q.bind(1, productNo);
            q.bind(2, picture.typeCode);
            q.bind(3, picture.link);
            st.write(q, {Write::Picture});
        }
        if (!p.pictures.isEmpty() && st.pipeline) {
            st.flush();
            for (const ImportedProduct::Picture& picture : p.pictures) {
                try {
                    KeepPictureBytes(st.conn, picture.link, picture.source);
                } catch (const ConnectionLost&) {
                    throw;
                } catch (const platform::TomarelError& e) {
                    throw ProductRefused(QStringLiteral("MEDIA_FILE_LINK"), e.text());
                }
            }
        }
        if (st.pipeline)
            st.write(st.reserve);
        step.done();
    } catch (const Refused& r) {
        switch (r.write.kind) {
        case Write::Row:
            throw ProductRefused(refusedColumn(r.detail), r.detail);
        case Write::Values:
            throw ProductRefused(refusedValue(p.values.mid(r.write.from, r.write.rows), productNo), r.detail);
        case Write::Picture:
            throw ProductRefused(QStringLiteral("MEDIA_FILE_LINK"), r.detail);
        case Write::Plain:
            break;
        }
        throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(r.detail));
    }
    if (st.pipeline)
        st.keepReservedNumber();
    return productNo;
}

QString ProductImport::refusedValue(const QList<ExchangeValue>& values, qlonglong productNo)
{
    // A statement of several rows does not say which one failed: each is
    // tried again alone, inside the product's transaction, which is rolled
    // back in any case. A failure that ended the transaction leaves nothing
    // to try in.
    Statements& st = *m_st;
    if (st.db ? sqlite3_get_autocommit(st.db) != 0 : !pg::serverInTransaction(st.conn))
        return {};
    // The server takes nothing more in a transaction a statement failed in:
    // back to the product's savepoint first (no value row needs its product's).
    if (!st.db && pg::serverTransactionFailed(st.conn))
        st.rollbackTo.run();
    DirectStatement& q = st.values(1);
    for (const ExchangeValue& v : values) {
        StatementUse use(q);
        q.bind(1, productNo);
        q.bind(2, v.id);
        q.bind(3, qlonglong(v.seq));
        q.bind(4, v.value);
        try {
            q.step();
        } catch (const ConnectionLost&) {
            throw;
        } catch (const platform::TomarelError&) {
            return v.id;
        }
    }
    return {};
}

void ProductImport::update(qlonglong productNo, const TradeUpdate& u)
{
    Statements& st = *m_st;
    DirectStatement& q = st.updateOf(u);
    Step step(st);
    int at = 1;
    q.bind(at++, u.stamp);
    if (u.cost)
        q.bind(at++, *u.cost);
    for (const std::optional<int>& number : {u.discountDif, u.pack, u.qty})
        if (number)
            q.bind(at++, qlonglong(*number));
    if (u.price)
        q.bind(at++, *u.price);
    q.bind(at, productNo);
    try {
        st.write(q);
        step.done();
    } catch (const Refused& r) {
        throw platform::TomarelError(QString::fromUtf8(kMsgDbError).arg(r.detail));
    }
}

} // namespace tomarel::store
