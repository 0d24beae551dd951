// The checked unzip: every entry judged from the archive's directory before
// anything is written, then each file unpacked under a temporary name and
// all renamed into place only once every one is whole. The directory is
// read anew for each step instead of kept: memory stays flat in the number
// of entries.
#include "transfer/zip_archives.h"

#include "transfer/zip_directory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tomarel::transfer {

namespace {

fs::path toPath(const QString& name) { return fs::path(QFile::encodeName(name).toStdString()); }

QString fromPath(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

// "C:\x" and "C:x" name a Windows drive, never a place below the folder.
bool hasDriveLetter(const QString& name)
{
    if (name.size() < 2 || name.at(1) != QLatin1Char(':'))
        return false;
    const char16_t c = name.at(0).toLower().unicode();
    return c >= u'a' && c <= u'z';
}

// The entry's path below the target folder as components, or nothing when it
// would lead out of it. Backslashes count as separators: old Windows tools
// write them, and "..\\x" must not slip through as a plain name.
std::optional<QStringList> safeComponents(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (hasDriveLetter(name))
        return std::nullopt;
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return std::nullopt;
        parts << part;
    }
    return parts;
}

// Whether a link at `linkParts` pointing to `target` stays inside the folder.
bool linkStaysInside(QStringList linkParts, QString target)
{
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return false;
    if (hasDriveLetter(target))
        return false;
    linkParts.removeLast();
    for (const QString& part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (linkParts.isEmpty())
                return false;
            linkParts.removeLast();
        } else {
            linkParts << part;
        }
    }
    return true;
}

enum class EntryKind { File, Folder, Link };

EntryKind entryKind(const ZipDirEntry& e)
{
    if (e.unixMode()) {
        const mode_t mode = mode_t(e.externalAttributes >> 16);
        if (S_ISLNK(mode))
            return EntryKind::Link;
        if (S_ISDIR(mode))
            return EntryKind::Folder;
    }
    if (e.rawName.endsWith('/') || e.rawName.endsWith('\\'))
        return EntryKind::Folder;
    return EntryKind::File;
}

// A link's data is its target; anything long is not a real link.
std::optional<QString> readLinkTarget(const QString& archive, const ZipDirEntry& e)
{
    ZipEntryReader reader(archive, e);
    QByteArray target(4097, '\0');
    qint64 n = 0;
    for (qint64 got; n < target.size() && (got = reader.read(target.data() + n, target.size() - n)) != 0; n += got)
        if (got < 0)
            return std::nullopt;
    if (n >= target.size() || reader.read(target.data(), 1) != 0)
        return std::nullopt;
    target.truncate(qsizetype(n));
    return DecodeEntryName(target);
}

UnzipOutcome fail(UnzipStatus status, const QString& entry = {})
{
    return UnzipOutcome{status, entry};
}

// One entry as the steps need it, made anew from the directory each time.
struct Entry {
    ZipDirEntry dir;
    QString name;
    QStringList parts;
    EntryKind kind = EntryKind::File;
};

std::optional<Entry> judged(const ZipDirEntry& d)
{
    Entry e{d, DecodeEntryName(d.rawName), {}, entryKind(d)};
    std::optional<QStringList> parts = safeComponents(e.name);
    if (!parts)
        return std::nullopt;
    e.parts = *parts;
    return e;
}

// Paths compared by a hash of their text: the files of a million entries in
// a few megabytes. The hash of each leading part of the path in turn, so
// that the folders above an entry cost no memory.
template <typename Each> void pathHashes(const QStringList& parts, Each each)
{
    quint64 h = 1469598103934665603ull;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        for (const QChar c : parts[i])
            h = (h ^ c.unicode()) * 1099511628211ull;
        h = (h ^ '/') * 1099511628211ull;
        each(h, i + 1 == parts.size());
    }
}

// Where each file entry is written until every one is whole.
fs::path temporaryOf(const fs::path& parent, quint64 index)
{
    return parent / (".tomarel-unzip-" + std::to_string(::getpid()) + '-' + std::to_string(index));
}

fs::path parentOf(const fs::path& root, const Entry& e)
{
    fs::path parent = root;
    for (qsizetype i = 0; i + 1 < e.parts.size(); ++i)
        parent /= toPath(e.parts[i]);
    return parent;
}

// Walks down from the root, creating what is missing. A link already lying
// in the folder is never followed: it might lead anywhere.
std::optional<UnzipStatus> ensureFolder(const fs::path& root, const QStringList& parts,
                                        std::vector<fs::path>& created)
{
    fs::path current = root;
    for (const QString& part : parts) {
        current /= toPath(part);
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(current, ec);
        if (status.type() == fs::file_type::not_found) {
            if (!fs::create_directory(current, ec) || ec)
                return UnzipStatus::WriteFailed;
            created.push_back(current);
        } else if (status.type() == fs::file_type::symlink) {
            return UnzipStatus::UnsafeName;
        } else if (status.type() != fs::file_type::directory) {
            return UnzipStatus::WriteFailed;
        }
    }
    return std::nullopt;
}

// The file entries of the directory up to (not including) `end`, for the
// last two steps.
template <typename Step> void forFiles(ZipDirectory& directory, quint64 end, Step step)
{
    directory.rewind();
    ZipDirEntry d;
    while (directory.next(d) && d.index < end)
        if (const std::optional<Entry> e = judged(d); e && e->kind == EntryKind::File && !e->parts.isEmpty())
            step(*e);
}

// Undoes an unfinished unpack: the temporary files and the folders it made.
struct Rollback {
    ZipDirectory& directory;
    fs::path root;
    quint64 written = 0; // entries past their temporary file
    std::vector<fs::path> createdFolders;
    bool committed = false;

    ~Rollback()
    {
        if (committed)
            return;
        std::error_code ec;
        forFiles(directory, written, [&](const Entry& e) { fs::remove(temporaryOf(parentOf(root, e), e.dir.index), ec); });
        for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it)
            fs::remove(*it, ec); // only removes a folder that is empty
    }
};

} // namespace

UnzipOutcome UnzipArchiveChecked(const QString& archive, const QString& folder, const UnzipLimits& limits)
{
    ZipDirectory directory;
    if (!directory.open(archive))
        return fail(UnzipStatus::CannotOpen);
    if (directory.count() > kMaxUnzipEntries)
        return fail(UnzipStatus::TooManyEntries);

    // Every entry is judged before anything is written.
    std::vector<quint64> files, folders;
    quint64 totalSize = 0;
    quint64 totalPacked = 0;
    ZipDirEntry d;
    while (directory.next(d)) {
        const std::optional<Entry> judgedEntry = judged(d);
        if (!judgedEntry)
            return fail(UnzipStatus::UnsafeName, DecodeEntryName(d.rawName));
        const Entry& entry = *judgedEntry;
        if (d.encrypted() || (d.method != 0 && d.method != 8))
            return fail(UnzipStatus::Corrupt, entry.name);
        if (entry.kind == EntryKind::Link) {
            const std::optional<QString> target = readLinkTarget(archive, d);
            if (entry.parts.isEmpty() || !target || !linkStaysInside(entry.parts, *target))
                return fail(UnzipStatus::UnsafeName, entry.name);
            continue; // links inside are not made: a later entry could write through one
        }
        if (entry.parts.isEmpty()) {
            if (entry.kind == EntryKind::Folder)
                continue; // "./" is the target folder itself
            return fail(UnzipStatus::UnsafeName, entry.name);
        }
        if (entry.kind == EntryKind::File) {
            if (d.size > limits.ratioFloor && d.size / qMax<quint64>(d.packedSize, 1) > limits.maxRatio)
                return fail(UnzipStatus::TooLarge, entry.name);
            totalSize += d.size;
            totalPacked += d.packedSize;
            if (totalSize > limits.maxTotalSize)
                return fail(UnzipStatus::TooLarge, entry.name);
        }
        pathHashes(entry.parts, [&](quint64 h, bool whole) {
            if (whole)
                (entry.kind == EntryKind::Folder ? folders : files).push_back(h);
        });
    }
    if (directory.damaged())
        return fail(UnzipStatus::Corrupt);
    // Entries sharing their packed data (the overlapping kind of zip bomb)
    // claim more packed bytes than the archive holds.
    if (totalPacked > directory.archiveSize())
        return fail(UnzipStatus::TooLarge);
    // A path both a file and a folder (an entry of its own, or above
    // another entry) cannot be unpacked.
    std::sort(files.begin(), files.end());
    const auto isFile = [&](quint64 h) { return std::binary_search(files.begin(), files.end(), h); };
    for (const quint64 h : folders)
        if (isFile(h))
            return fail(UnzipStatus::Corrupt);
    folders = {};
    bool clash = false;
    directory.rewind();
    while (!clash && directory.next(d))
        if (const std::optional<Entry> e = judged(d); e && e->kind != EntryKind::Link)
            pathHashes(e->parts, [&](quint64 h, bool whole) { clash = clash || (!whole && isFile(h)); });
    files = {};
    if (clash)
        return fail(UnzipStatus::Corrupt);

    if (!QDir().mkpath(folder))
        return fail(UnzipStatus::WriteFailed);
    std::error_code ec;
    const fs::path root = fs::canonical(toPath(folder), ec);
    if (ec)
        return fail(UnzipStatus::WriteFailed);
    const QStorageInfo storage(fromPath(root));
    if (storage.isValid() && storage.bytesAvailable() >= 0 && totalSize > quint64(storage.bytesAvailable()))
        return fail(UnzipStatus::TooLarge);

    Rollback rollback{directory, root, 0, {}, false};
    std::vector<char> buffer(1 << 16);
    directory.rewind();
    while (directory.next(d)) {
        const std::optional<Entry> judgedEntry = judged(d);
        if (!judgedEntry || judgedEntry->kind == EntryKind::Link || judgedEntry->parts.isEmpty())
            continue;
        const Entry& entry = *judgedEntry;
        const QStringList folderParts =
            entry.kind == EntryKind::Folder ? entry.parts : entry.parts.mid(0, entry.parts.size() - 1);
        if (const auto status = ensureFolder(root, folderParts, rollback.createdFolders))
            return fail(*status, entry.name);
        if (entry.kind == EntryKind::Folder)
            continue;

        const fs::path parent = parentOf(root, entry);
        const fs::path target = parent / toPath(entry.parts.last());
        if (fs::symlink_status(target, ec).type() == fs::file_type::directory)
            return fail(UnzipStatus::WriteFailed, entry.name);
        const fs::path temporary = temporaryOf(parent, d.index);
        QFile temp(fromPath(temporary));
        fs::remove(temporary, ec); // a file of that name can only be ours, from a run killed earlier
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        rollback.written = d.index + 1;
        if (fd < 0 || !temp.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            return fail(UnzipStatus::WriteFailed, entry.name);
        }
        ZipEntryReader reader(archive, d);
        // The stated size has passed the limits; the real bytes must not pass it.
        quint64 written = 0;
        for (;;) {
            const qint64 n = reader.read(buffer.data(), qint64(buffer.size()));
            if (n < 0)
                return fail(written > d.size ? UnzipStatus::TooLarge : UnzipStatus::Corrupt, entry.name);
            if (n == 0)
                break;
            written += quint64(n);
            if (written > d.size)
                return fail(UnzipStatus::TooLarge, entry.name);
            if (temp.write(buffer.data(), n) != n)
                return fail(UnzipStatus::WriteFailed, entry.name);
        }
        if (!temp.flush())
            return fail(UnzipStatus::WriteFailed, entry.name);
        temp.setFileTime(QDateTime::fromSecsSinceEpoch(d.mtime()), QFileDevice::FileModificationTime);
        temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                            | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        temp.close();
        if (temp.error() != QFileDevice::NoError)
            return fail(UnzipStatus::WriteFailed, entry.name);
    }
    if (directory.damaged())
        return fail(UnzipStatus::Corrupt);

    // rename() replaces a file or a link of the final name itself and never
    // writes through a link.
    QString failed;
    forFiles(directory, directory.count(), [&](const Entry& e) {
        const fs::path parent = parentOf(root, e);
        if (failed.isEmpty()) {
            fs::rename(temporaryOf(parent, e.dir.index), parent / toPath(e.parts.last()), ec);
            if (ec)
                failed = e.parts.last();
        }
    });
    if (!failed.isEmpty())
        return fail(UnzipStatus::WriteFailed, failed);
    rollback.committed = true;
    return {};
}

std::optional<quint64> UnpackedSizeUpTo(const QString& archive, quint64 limit)
{
    ZipDirectory directory;
    if (!directory.open(archive) || directory.count() > kMaxUnzipEntries)
        return std::nullopt;
    quint64 total = 0;
    std::vector<char> buffer(1 << 16);
    ZipDirEntry d;
    while (total <= limit && directory.next(d)) {
        ZipEntryReader reader(archive, d);
        for (qint64 n; total <= limit && (n = reader.read(buffer.data(), qint64(buffer.size()))) != 0;) {
            if (n < 0)
                return std::nullopt;
            total += quint64(n);
        }
    }
    return total;
}

QString UnzipFailureText(const QString& archive, const UnzipOutcome& outcome)
{
    const QString entry = QStringLiteral("«%1»").arg(outcome.entry);
    switch (outcome.status) {
    case UnzipStatus::Ok:
        return {};
    case UnzipStatus::CannotOpen:
        return QStringLiteral("Файл %1 не является архивом zip или поврежден").arg(archive);
    case UnzipStatus::UnsafeName:
        return QStringLiteral("Архив %1 не распакован: элемент %2 выходит за пределы своей папки").arg(archive, entry);
    case UnzipStatus::TooLarge:
        if (outcome.entry.isEmpty())
            return QStringLiteral("Архив %1 не распакован: его содержимое больше допустимого размера или "
                                  "свободного места на диске")
                .arg(archive);
        return QStringLiteral("Архив %1 не распакован: элемент %2 больше допустимого размера или сжат сильнее "
                              "допустимого")
            .arg(archive, entry);
    case UnzipStatus::TooManyEntries:
        return QStringLiteral("Архив %1 не распакован: в нем больше %2 элементов").arg(archive).arg(kMaxUnzipEntries);
    case UnzipStatus::Corrupt:
        if (outcome.entry.isEmpty())
            return QStringLiteral("Архив %1 поврежден").arg(archive);
        return QStringLiteral("Архив %1 поврежден: не удается прочитать элемент %2").arg(archive, entry);
    case UnzipStatus::WriteFailed:
        return QStringLiteral("Не удается распаковать архив %1: не удается записать %2")
            .arg(archive, outcome.entry.isEmpty() ? QStringLiteral("файлы") : entry);
    }
    return {};
}

bool UnzipArchive(const QString& archive, const QString& folder)
{
    CheckUnzipLibrary();
    return UnzipArchiveChecked(archive, folder).ok();
}

} // namespace tomarel::transfer
