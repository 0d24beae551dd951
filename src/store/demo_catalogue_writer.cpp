/*
 * Fills an SQLite catalogue inside one transaction, on a database connection of its own. The
 * constructor opens the connection and begins the transaction, the inserts run through statements
 * kept by their SQL text, and the destructor undoes the work unless a commit succeeded. Database
 * errors on opening, inserting and committing are thrown as TomarelError.
 */
#include "store/demo_catalogue_writer.h"

#include "store/statement.h"
#include "platform/error.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace tomarel::store {

namespace {

QString connectionName()
{
    static QAtomicInteger<int> counter;
    // The counter gives its value before the addition, so the first writer gets "tomarel-demo-0"
    // and the next "tomarel-demo-1"; two writers alive together never share a connection.
    return QStringLiteral("tomarel-demo-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

DemoCatalogueWriter::DemoCatalogueWriter(const QString& cataloguePath) : m_connection(connectionName())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(cataloguePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READWRITE"));
    if (!db.open() || !db.transaction()) {
        const QString text = ErrorText(db.lastError());
        db.close();
        // The destructor does not run when a constructor throws, so the connection is taken down
        // here. Qt wants no handle left on it when it is removed, hence the empty assignment
        // first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw platform::TomarelError(text);
    }
}

DemoCatalogueWriter::~DemoCatalogueWriter()
{
    // The kept queries refer to the connection and must go before it is closed and removed; the
    // inner block then ends the local handle for the same reason.
    m_statements.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (!m_committed)
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// A query that fails gives an empty list, just as one without rows does.
QVariantList DemoCatalogueWriter::firstColumn(const QString& sql)
{
    QVariantList out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (q.exec(sql))
        while (q.next())
            out.append(q.value(0));
    return out;
}

QSet<QString> DemoCatalogueWriter::AvailabilityCodes()
{
    QSet<QString> out;
    for (const QVariant& v : firstColumn(QStringLiteral("SELECT \"ID\" FROM \"AVAILABILITY_STATUSES\"")))
        out.insert(v.toString());
    return out;
}

QList<int> DemoCatalogueWriter::DescriptionTypes()
{
    QList<int> out;
    for (const QVariant& v :
         firstColumn(QStringLiteral("SELECT \"TYPE_NO\" FROM \"DESCRIPTION_TYPES\" ORDER BY \"TYPE_NO\"")))
        out.append(v.toInt());
    return out;
}

qlonglong DemoCatalogueWriter::insert(const QString& table, const Columns& columns)
{
    QStringList names, marks;
    QVariantList values;
    for (const auto& [name, value] : columns) {
        names.append(QLatin1Char('"') + name + QLatin1Char('"'));
        marks.append(QStringLiteral("?"));
        values.append(value);
    }
    const QString sql = QStringLiteral("INSERT INTO \"") + table + QStringLiteral("\" (") + names.join(QStringLiteral(", "))
                        + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    // The rows of one kind share their statement: a large catalogue is
    // millions of inserts of a handful of shapes.
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        auto q = std::make_shared<QSqlQuery>(QSqlDatabase::database(m_connection, false));
        if (!q->prepare(sql))
            throw platform::TomarelError(ErrorText(q->lastError()));
        // Kept only once prepared, so a refused text leaves no entry behind.
        found = m_statements.insert(sql, q);
    }
    QSqlQuery& q = *found.value();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw platform::TomarelError(ErrorText(q.lastError()));
    return q.lastInsertId().toLongLong();
}

void DemoCatalogueWriter::InsertClient(const Columns& columns) { insert(QStringLiteral("CLIENTS"), columns); }

qlonglong DemoCatalogueWriter::InsertProduct(const Columns& columns, const QList<QPair<QString, QString>>& values)
{
    // Read before the values are inserted, as each further insert changes the connection's last
    // row id.
    const qlonglong productNo = insert(QStringLiteral("PPUBLICATION"), columns);
    for (const auto& [id, value] : values)
        insert(QStringLiteral("ATTR_VALUES"), {{QStringLiteral("PRODUCT_NO"), productNo},
                                              {QStringLiteral("ATTR_ID"), id},
                                              {QStringLiteral("SEQUENCE_NO"), 0},
                                              {QStringLiteral("CURR_VALUE"), value}});
    return productNo;
}

void DemoCatalogueWriter::Commit()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.commit())
        throw platform::TomarelError(ErrorText(db.lastError()));
    // Set only after success, so a failed commit is still rolled back by the destructor. No new
    // transaction begins here: later inserts would each be committed on their own.
    m_committed = true;
}

} // namespace tomarel::store
