/*
 * Moves picture bytes between local files and the MEDIA_BLOBS table of a server catalogue. Files
 * go up through StoreServerPicture, one by one or for all links at once, and come back down
 * through writeCopy. Both directions key a picture by the bare file name that PictureFileName cuts
 * from a link, and both rely on the file's modification time: it is stored as text and stamped on
 * the copy, so RefreshCachedPicture can tell a current copy without fetching its bytes.
 */
#include "store/pg/server_pictures.h"

#include "platform/error.h"
#include "store/pg/pg_sql.h"
#include "store/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <QStringList>

namespace tomarel::store {

namespace {

// Kept as ISO text in UTC with milliseconds, as the file's own time is read back.
QString timeText(const QDateTime& time)
{
    // This text is compared character by character with the stored one, so a change of format
    // would make every existing copy look outdated.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime fileTime(const QFileInfo& info)
{
    return info.lastModified().toUTC();
}

// A link as a path of this machine: relative links lie in the workstation folder.
QString linkedPath(const QString& folder, const QString& link)
{
    // Links may carry either slash: with folder "/srv/arm", the link "Pictures\a.jpg" gives
    // "/srv/arm/Pictures/a.jpg".
    QString path = link;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::isAbsolutePath(path) ? path : QDir(folder).filePath(path);
}

void writeCopy(const QString& picturesFolder, const QString& fileName, const QByteArray& bytes, const QString& time)
{
    QDir().mkpath(picturesFolder);
    const QString path = QDir(picturesFolder).filePath(fileName);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
    // leaves the earlier copy whole.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw platform::TomarelError(QString::fromUtf8(picturemsg::NotWritten).arg(QDir::toNativeSeparators(path)));
    // The copy carries the stored time: the next look compares the two.
    QFile stamped(path);
    // Stamped after the commit, once the new file is in place; ReadWrite opens it without
    // truncating, and setFileTime needs an open file.
    if (stamped.open(QIODevice::ReadWrite))
        stamped.setFileTime(QDateTime::fromString(time, Qt::ISODateWithMs), QFileDevice::FileModificationTime);
}

bool picturesTableExists(const QSqlDatabase& db)
{
    // to_regclass gives NULL for an absent table where a plain SELECT would raise an error, which
    // would also abort a transaction in progress.
    QSqlQuery q = runStatement(db, QStringLiteral("SELECT to_regclass('\"MEDIA_BLOBS\"') IS NOT NULL"));
    return q.next() && q.value(0).toBool();
}

} // namespace

void KeepPictureBytes(const QSqlDatabase& db, const QString& link, const QString& file)
{
    if (!pg::isServer(db))
        return;
    const QString name = PictureFileName(link);
    QFile in(file);
    if (name.isEmpty() || !in.open(QIODevice::ReadOnly))
        return;
    StoreServerPicture(db, name, in.readAll(), fileTime(QFileInfo(in)));
}

QString PictureFileToRead(const QSqlDatabase& db, const QString& picturesFolder, const QString& link, const QString& localPath)
{
    // The engine is tested first, so on SQLite no query for the server's table is ever sent.
    if (!pg::isServer(db) || !RefreshCachedPicture(db, picturesFolder, link))
        return localPath;
    return QDir(picturesFolder).filePath(PictureFileName(link));
}

QString ServerPicturesTableSql()
{
    return QStringLiteral("CREATE TABLE \"MEDIA_BLOBS\" (\"FILE_NAME\" varchar(255) PRIMARY KEY, "
                          "\"DATA\" bytea NOT NULL, \"FILE_SIZE\" bigint NOT NULL, \"FILE_TIME\" text NOT NULL)");
}

QString PictureFileName(const QString& link)
{
    QString path = link;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only the last part: a stored name never reaches outside Pictures/.
    const QString name = path.section(QLatin1Char('/'), -1);
    // "covers/a.jpg" gives "a.jpg", while "covers/" ends in an empty part and gives nothing; a
    // colon is refused, so "C:a.jpg" cannot pass as a drive path.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char(':')))
        return {};
    return name;
}

void StoreServerPicture(const QSqlDatabase& db, const QString& fileName, const QByteArray& bytes, const QDateTime& time)
{
    // The conflict clause needs FILE_NAME to be the table's primary key; storing a name again
    // replaces bytes, size and time together, so the three stay in step.
    runStatement(db,
        QStringLiteral("INSERT INTO \"MEDIA_BLOBS\" (\"FILE_NAME\", \"DATA\", \"FILE_SIZE\", \"FILE_TIME\") VALUES (?, ?, ?, ?) "
                       "ON CONFLICT (\"FILE_NAME\") DO UPDATE SET \"DATA\" = EXCLUDED.\"DATA\", "
                       "\"FILE_SIZE\" = EXCLUDED.\"FILE_SIZE\", \"FILE_TIME\" = EXCLUDED.\"FILE_TIME\""),
        { fileName, bytes, qlonglong(bytes.size()), timeText(time) });
}

int CopyPicturesToServer(const QSqlDatabase& db, const QString& folder)
{
    QStringList links;
    {
        QSqlQuery q = runStatement(db,
            QStringLiteral("SELECT DISTINCT MEDIA_FILE_LINK FROM MEDIA_FILES WHERE MEDIA_FILE_LINK IS NOT NULL"));
        while (q.next())
            links << q.value(0).toString();
    }
    // Names already stored in this run: when several links end in the same file name, the first
    // one whose file opens is kept. A name enters the list only after storing, so a link with a
    // missing file does not block a later one.
    QStringList stored;
    for (const QString& link : links) {
        const QString name = PictureFileName(link);
        if (name.isEmpty() || stored.contains(name))
            continue;
        QFile file(linkedPath(folder, link));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        StoreServerPicture(db, name, file.readAll(), fileTime(QFileInfo(file)));
        stored << name;
    }
    return int(stored.size());
}

int WritePicturesFromServer(const QSqlDatabase& db, const QString& picturesFolder)
{
    // A catalogue no seat has opened since the table came has no pictures stored.
    if (!picturesTableExists(db))
        return 0;
    QSqlQuery q = runStatement(db, QStringLiteral("SELECT \"FILE_NAME\", \"DATA\", \"FILE_TIME\" FROM \"MEDIA_BLOBS\""));
    int n = 0;
    while (q.next()) {
        // The stored name is cut down again before it becomes a path, so a row cannot place a file
        // outside the folder.
        const QString name = PictureFileName(q.value(0).toString());
        if (name.isEmpty())
            continue;
        writeCopy(picturesFolder, name, q.value(1).toByteArray(), q.value(2).toString());
        ++n;
    }
    return n;
}

bool RefreshCachedPicture(const QSqlDatabase& db, const QString& picturesFolder, const QString& fileName)
{
    const QString name = PictureFileName(fileName);
    if (name.isEmpty())
        return false;
    QString time;
    qlonglong size = 0;
    {
        // Only time and size are read here; the bytes are fetched further down, when the copy
        // turns out to be missing or different.
        QSqlQuery q = runStatement(db,
            QStringLiteral("SELECT \"FILE_TIME\", \"FILE_SIZE\" FROM \"MEDIA_BLOBS\" WHERE \"FILE_NAME\" = ?"), { name });
        if (!q.next())
            return false;
        time = q.value(0).toString();
        size = q.value(1).toLongLong();
    }
    const QFileInfo copy(QDir(picturesFolder).filePath(name));
    // Size and time must both match: a copy of 500 bytes against a stored 512 is rewritten even if
    // the times agree.
    if (copy.isFile() && copy.size() == size && timeText(fileTime(copy)) == time)
        return true;
    QSqlQuery q = runStatement(db, QStringLiteral("SELECT \"DATA\" FROM \"MEDIA_BLOBS\" WHERE \"FILE_NAME\" = ?"), { name });
    if (!q.next())
        return false;
    writeCopy(picturesFolder, name, q.value(0).toByteArray(), time);
    return true;
}

} // namespace tomarel::store
