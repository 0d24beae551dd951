/*
 * Reads files at paths a user chose, refusing whatever is not a regular file or exceeds a limit.
 * ReadCapped first uses stat to tell what lies at the path, which gives the caller a precise
 * status, then opens it through OpenRegularFile. That checks the kind again on the descriptor,
 * since the path may lead elsewhere by then.
 */
#include "platform/user_file.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tomarel::platform {

bool IsRegularFile(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

int OpenRegularFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    // fstat judges the very object that was opened, whatever happens to the path meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Reads of a regular file never wait anyway; plain blocking reads from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

CappedRead ReadCapped(const QString& path, qint64 limit)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) != 0)
        return {errno == ENOENT || errno == ENOTDIR ? CappedRead::Status::Missing : CappedRead::Status::Unreadable, {}};
    if (S_ISDIR(st.st_mode))
        return {CappedRead::Status::Folder, {}};
    if (!S_ISREG(st.st_mode))
        return {CappedRead::Status::NotRegular, {}};
    const int fd = OpenRegularFile(path);
    // The kind is looked up once more to tell a regular file that would not open from something
    // else now at the path.
    if (fd < 0)
        return {IsRegularFile(path) ? CappedRead::Status::Unreadable : CappedRead::Status::NotRegular, {}};
    CappedRead r;
    // The stated size only sizes the first buffer: files of /proc state 0.
    r.bytes.reserve(int(qBound<qint64>(0, qint64(st.st_size), limit) + 1));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the call before any byte arrived, so it is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r = {CappedRead::Status::Unreadable, {}};
            break;
        }
        if (n == 0)
            break;
        // Tested before the append, so `bytes` never outgrows the limit. A file of exactly `limit`
        // bytes passes; one byte more drops everything collected.
        if (r.bytes.size() + n > limit) {
            r = {CappedRead::Status::TooLarge, {}};
            break;
        }
        r.bytes.append(buffer, n);
    }
    ::close(fd);
    return r;
}

} // namespace tomarel::platform
