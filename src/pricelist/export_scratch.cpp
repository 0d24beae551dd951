#include "pricelist/export_scratch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace tomarel::pricelist {

namespace {

// A leading dot keeps the folder out of the file dialogs' listings.
const QString kPrefix = QStringLiteral(".tomarel-export-");
const QString kLockName = QStringLiteral("export.lock");
// Seconds after which a lock naming no owner is taken for a killed run's.
constexpr qint64 kUnnamedLockAge = 10;

} // namespace

ExportScratch::ExportScratch(const QString& parent)
    : m_dir(QDir(parent).filePath(kPrefix + QStringLiteral("XXXXXX"))),
      m_parent(QDir::cleanPath(QDir(parent).absolutePath()))
{
    if (!m_dir.isValid())
        return;
    m_lock = std::make_unique<QLockFile>(m_dir.filePath(kLockName));
    m_lock->setStaleLockTime(0); // only a dead owner makes it stale, however long it runs
    m_ok = m_lock->tryLock(0);
}

ExportScratch::~ExportScratch()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

void RemoveLeftScratchFolders(const QString& parent)
{
    const QDir dir(parent);
    const QStringList left = dir.entryList({kPrefix + QLatin1Char('*')},
                                           QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : left) {
        const QString folder = dir.filePath(name);
        const QString lockName = QDir(folder).filePath(kLockName);
        QLockFile lock(lockName);
        lock.setStaleLockTime(0);
        // Taken only when its owner is gone (or never got to lock it).
        if (lock.tryLock(0)) {
            lock.unlock();
        } else {
            // A run killed between making its lock file and writing who owns
            // it leaves a lock that names no one; a live owner writes itself
            // in at once.
            qint64 pid = 0;
            QString host, application;
            const QFileInfo info(lockName);
            if (lock.getLockInfo(&pid, &host, &application) || !info.exists()
                || info.lastModified().secsTo(QDateTime::currentDateTime()) < kUnnamedLockAge)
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
