/*
 * Opens a uniquely named SQLite connection in the constructor and drops it in the destructor.
 * Between those points the methods fetch the connection by that name, so the name is the only
 * state kept. Failures are reported as non-fatal test failures, and the query results then simply
 * come back empty.
 */
#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

namespace tomarel::test {

// One SQLite connection for the length of a test, with the small queries the
// store tests look at files through.
class Connection {
public:
    explicit Connection(const QString& path)
        : m_name(QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~Connection()
    {
        // The temporary handle dies at the end of this statement, before the removal below. Qt
        // warns and breaks queries if a handle is still alive then, so callers must let go of what
        // db() gave them first.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    void exec(const QString& sql) const
    {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // Rows of a select, cells joined with '|', NULL as "∅".
    QStringList rows(const QString& sql) const
    {
        QStringList out;
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        // A row holding 1, NULL and x becomes "1|∅|x", which keeps NULL apart from empty text.
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells.append(q.value(i).isNull() ? QStringLiteral("∅") : q.value(i).toString());
            out.append(cells.join(QLatin1Char('|')));
        }
        return out;
    }
    QStringList tables() const
    {
        return rows(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid"));
    }
    QStringList columns(const QString& table) const
    {
        QStringList out;
        const QSqlRecord rec = db().record(table);
        for (int i = 0; i < rec.count(); ++i)
            out.append(rec.fieldName(i));
        return out;
    }
    int count(const QString& table) const
    {
        // A failed query gives an empty list, whose value(0) is empty text and so counts as 0.
        return rows(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).value(0).toInt();
    }

private:
    QString m_name;
};

} // namespace tomarel::test
