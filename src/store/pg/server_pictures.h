#pragma once

// A product's pictures on the server: the catalogue keeps each picture's
// bytes in a table of its own (file name, bytes, size, time) so that every
// seat sees them; each seat keeps a copy in its own Pictures/ folder,
// written again when the stored time differs from the copy's. On SQLite the
// pictures stay plain files and none of this runs.

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace tomarel::store {

// The seat's folder of pictures, in the workstation folder.
inline const QString kPicturesFolderName = QStringLiteral("Pictures");

namespace picturemsg {
// %1 the file.
inline const char* const NotWritten = "Не удалось записать изображение %1";
} // namespace picturemsg

// The one place that tells the engines apart for pictures. On the server:
// stores the bytes of `file` under the name of `link` (inside the caller's
// transaction); on SQLite the file is all there is and nothing is done.
void KeepPictureBytes(const QSqlDatabase& db, const QString& link, const QString& file);

// The file to read for `link`. On the server: the seat's copy in
// `picturesFolder`, brought up to the stored one, where the server holds
// the picture; otherwise (and always on SQLite) `localPath`.
QString PictureFileToRead(const QSqlDatabase& db, const QString& picturesFolder, const QString& link, const QString& localPath);

// The table's layout (a new catalogue's schema; the upgrade lays it out
// where it is missing).
QString ServerPicturesTableSql();

// The name a picture is kept under: the file name of its link, or empty for
// a link that names no file.
QString PictureFileName(const QString& link);

// Writes (or replaces) one picture, inside the caller's transaction.
void StoreServerPicture(const QSqlDatabase& db, const QString& fileName, const QByteArray& bytes, const QDateTime& time);

// Stores every picture file MEDIA_FILES on `db` links to, found from the
// workstation folder `folder`; links whose file is missing are left out.
// Returns how many were stored.
int CopyPicturesToServer(const QSqlDatabase& db, const QString& folder);

// Writes every stored picture into `picturesFolder` with its stored time.
// Returns how many were written.
int WritePicturesFromServer(const QSqlDatabase& db, const QString& picturesFolder);

// Brings the copy of `fileName` in `picturesFolder` up to the stored one:
// written when missing or when its time or size differ. Returns false when
// the server holds no such picture.
bool RefreshCachedPicture(const QSqlDatabase& db, const QString& picturesFolder, const QString& fileName);

} // namespace tomarel::store
