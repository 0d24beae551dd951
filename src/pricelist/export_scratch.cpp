#include "pricelist/export_scratch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QDateTime>

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tomarel::pricelist {

namespace {

// A leading dot keeps the folder out of the file dialogs' listings.
const QString kPrefix = QStringLiteral(".tomarel-export-");
const QString kLockName = QStringLiteral("export.lock");

// An exclusive lock that no other process holds; -1 when it is held or the
// file cannot be opened (`create` false: also when it is missing).
int takeLock(const QString& file, bool create)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

ExportScratch::ExportScratch(const QString& parent)
    : m_dir(QDir(parent).filePath(kPrefix + QStringLiteral("XXXXXX"))),
      m_parent(QDir::cleanPath(QDir(parent).absolutePath()))
{
    if (!m_dir.isValid())
        return;
    m_lockFd = takeLock(m_dir.filePath(kLockName), true);
    m_ok = m_lockFd >= 0;
}

ExportScratch::~ExportScratch()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

void RemoveLeftScratchFolders(const QString& parent)
{
    const QDir dir(parent);
    const QStringList left = dir.entryList({kPrefix + QLatin1Char('*')},
                                           QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : left) {
        const QString folder = dir.filePath(name);
        const QString lockFile = QDir(folder).filePath(kLockName);
        if (QFileInfo::exists(lockFile)) {
            // Taken only when its owner is gone.
            const int fd = takeLock(lockFile, false);
            if (fd < 0)
                continue;
            ::close(fd);
        } else if (QDir(folder).isEmpty() && QFileInfo(folder).lastModified().secsTo(QDateTime::currentDateTime()) < 60) {
            // Just made: its export may be about to lock it.
            continue;
        }
        QDir(folder).removeRecursively();
    }
}

bool RenameReplacing(const QString& file, const QString& target)
{
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(file).toStdString(), QFile::encodeName(target).toStdString(), ec);
    return !ec;
}

} // namespace tomarel::pricelist
