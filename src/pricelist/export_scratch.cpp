#include "pricelist/export_scratch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace tomarel::pricelist {

namespace {

// A leading dot keeps the folder out of the file dialogs' listings.
const QString kPrefix = QStringLiteral(".tomarel-export-");
const QString kLockName = QStringLiteral("export.lock");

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
        QLockFile lock(QDir(folder).filePath(kLockName));
        lock.setStaleLockTime(0);
        // Taken only when its owner is gone (or never got to lock it).
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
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
