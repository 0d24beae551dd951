#include "store/pg/catalogue_copy.h"

#include "platform/error.h"
#include "store/pg/server_pictures.h"
#include "store/pg/server_schema.h"
#include "store/schema/schema.h"
#include "store/statement.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace tomarel::store {

namespace {

// The tables the copy carries, in the delivered order; the folded keys are
// left to the target's own triggers.
QStringList copiedTables()
{
    return DeliveredTableNames();
}

struct Totals {
    qlonglong rows = 0;
    qlonglong rowidSum = 0;
};

// Summed over the integer key where SQLite keeps that as the rowid: a
// server catalogue may number such rows in a sequence of their own.
Totals totalsOf(const QSqlDatabase& db, const QString& table)
{
    const QString key = ServerRowidSource(table);
    QSqlQuery q = runStatement(db, QStringLiteral("SELECT count(*), COALESCE(sum(%1), 0) FROM %2")
                                       .arg(key.isEmpty() ? QStringLiteral("rowid") : QuoteIdentifier(key), QuoteIdentifier(table)));
    Totals t;
    if (q.next()) {
        t.rows = q.value(0).toLongLong();
        t.rowidSum = q.value(1).toLongLong();
    }
    return t;
}

// Copies one table's rows with their rowids (through the integer key where
// the rowid follows it); the columns both sides have.
qlonglong copyRows(const QSqlDatabase& from, const QSqlDatabase& to, const QString& table)
{
    const bool rowidColumn = ServerRowidSource(table).isEmpty();
    const QStringList target = TableColumns(to, table);
    QStringList columns;
    for (const QString& c : TableColumns(from, table))
        if (target.contains(c))
            columns << c;
    if (columns.isEmpty())
        return 0;
    QStringList marks(columns.size() + 1, QStringLiteral("?"));
    DirectStatement read;
    read.prepare(from, QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid").arg(QuoteIdentifiers(columns), QuoteIdentifier(table)));
    const QString rowidTarget = rowidColumn ? QStringLiteral("rowid") : QString();
    DirectStatement write;
    if (rowidTarget.isEmpty())
        marks.removeLast();
    write.prepare(to,
        QStringLiteral("INSERT INTO %1 (%2%3) VALUES (%4)")
            .arg(QuoteIdentifier(table), rowidTarget.isEmpty() ? QString() : rowidTarget + QStringLiteral(", "),
                QuoteIdentifiers(columns), marks.join(QStringLiteral(", "))),
        false);
    qlonglong n = 0;
    StatementUse use(read);
    while (read.step()) {
        int index = 1;
        if (!rowidTarget.isEmpty())
            write.bind(index++, read.integer(0));
        for (int c = 0; c < columns.size(); ++c)
            write.bind(index++, read.value(c + 1));
        write.run();
        ++n;
    }
    return n;
}

void verify(const QSqlDatabase& from, const QSqlDatabase& to, const QString& table)
{
    const Totals a = totalsOf(from, table);
    const Totals b = totalsOf(to, table);
    if (a.rows != b.rows || a.rowidSum != b.rowidSum)
        throw platform::TomarelError(
            QString::fromUtf8(copymsg::Mismatch).arg(table).arg(a.rows).arg(b.rows));
}

QString newConnectionName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("tomarel-copy-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

std::vector<CopiedTable> CopyCatalogueToServer(const QSqlDatabase& source, const QSqlDatabase& target,
    const QString& shownName, const QString& pictureFolder, int* pictures)
{
    std::vector<CopiedTable> copied;
    CreateServerCatalogue(target, shownName, [&] {
        for (const QString& table : copiedTables()) {
            // Rows already laid out by the schema (none) or by a trigger are not doubled.
            copied.push_back({ table, copyRows(source, target, table) });
        }
        AlignServerSequences(target);
        for (const QString& table : copiedTables())
            verify(source, target, table);
        const int stored = pictureFolder.isEmpty() ? 0 : CopyPicturesToServer(target, pictureFolder);
        if (pictures)
            *pictures = stored;
    });
    // The server's statistics and visibility of the rows that came in at
    // once: without them it plans the first reads blind and visits every row
    // of an index it reads, until its own vacuum comes round. The copy is
    // committed and checked by now; a vacuum refused changes nothing of it.
    try {
        runStatement(target, QStringLiteral("VACUUM (ANALYZE)"));
    } catch (const platform::TomarelError&) {
    }
    return copied;
}

std::vector<CopiedTable> CopyCatalogueFromServer(const QSqlDatabase& source, const QString& path, int* pictures)
{
    if (QFileInfo::exists(path))
        throw platform::TomarelError(QString::fromUtf8(copymsg::FileExists).arg(QDir::toNativeSeparators(path)));
    QString error;
    if (!CreateDeliveredCatalogue(path, &error))
        throw platform::TomarelError(error);
    std::vector<CopiedTable> copied;
    const QString name = newConnectionName();
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open() || !db.transaction()) {
            failure = db.lastError().text();
        } else {
            try {
                for (const QString& table : copiedTables()) {
                    runStatement(db, QStringLiteral("DELETE FROM %1").arg(QuoteIdentifier(table)));
                    copied.push_back({ table, copyRows(source, db, table) });
                }
                for (const QString& table : copiedTables())
                    verify(source, db, table);
                if (!db.commit())
                    failure = db.lastError().text();
            } catch (const platform::TomarelError& e) {
                failure = e.text();
            }
            if (!failure.isEmpty())
                db.rollback();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!failure.isEmpty()) {
        QFile::remove(path);
        throw platform::TomarelError(failure);
    }
    const int written = WritePicturesFromServer(source, QFileInfo(path).dir().filePath(kPicturesFolderName));
    if (pictures)
        *pictures = written;
    return copied;
}

} // namespace tomarel::store
