#pragma once

#include <QByteArray>
#include <QString>

namespace tomarel::platform {

// A file the user names is read only when it is a regular file (a link to
// one is fine): a device in its place would feed the reader without end, a
// FIFO would leave it waiting for a writer.
bool IsRegularFile(const QString& path);

// Opens a regular file for reading without ever waiting on a FIFO (which is
// refused after the open, like every other kind of file); -1 when it is no
// regular file or cannot be opened.
int OpenRegularFile(const QString& path);

struct CappedRead {
    enum class Status { Ok, Missing, Folder, NotRegular, Unreadable, TooLarge };
    Status status = Status::Ok;
    QByteArray bytes; // when Ok
};

// The whole of a regular file of at most `limit` bytes, never reading more
// than that whatever size the file states.
CappedRead ReadCapped(const QString& path, qint64 limit);

} // namespace tomarel::platform
