/*
 * Gives a run a scratch folder of its own and clears away those that killed runs left. A held
 * flock is the sign of life: the kernel releases it when its process ends, however that happens,
 * so a lock that can be taken has lost its owner. ExportScratch holds such a lock inside its
 * folder, and the tidying functions probe it before they delete.
 */
#include "pricelist/export_scratch.h"

#include "pricelist/import_values.h"
#include "pricelist/tomarel_xml.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tomarel::pricelist {

namespace {

const QString kLockName = QStringLiteral("export.lock");

} // namespace

// LOCK_NB turns a lock held elsewhere into a failure instead of a wait, and O_CLOEXEC keeps
// programs started later from inheriting the descriptor and the lock with it. `m_fd` is set only
// once the lock is won.
RunLock::RunLock(const QString& file, bool create)
{
    // Read only: a folder can be locked too.
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

RunLock::~RunLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ExportScratch::ExportScratch(const QString& parent, const QString& prefix)
    : m_dir(QDir(parent).filePath(prefix + QStringLiteral("XXXXXX"))),
      m_parent(QDir::cleanPath(QDir(parent).absolutePath()))
{
    // `m_ok` is set from the lock, so a folder that was made but could not be locked does not
    // count as usable.
    if (!m_dir.isValid())
        return;
    m_lock = std::make_unique<RunLock>(m_dir.filePath(kLockName), true);
    m_ok = m_lock->held();
}

// The lock is let go here, before the members, `m_dir` among them, are destroyed.
ExportScratch::~ExportScratch() { m_lock.reset(); }

void RemoveLeftScratchFolders(const QString& parent, const QString& prefix)
{
    const QDir dir(parent);
    // Links are left out of the list, so a link with a matching name does not lead the removal to
    // its target.
    const QStringList left = dir.entryList({prefix + QLatin1Char('*')},
                                           QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : left) {
        const QString folder = dir.filePath(name);
        const QString lockFile = QDir(folder).filePath(kLockName);
        // Without a lock file, age and contents decide: an empty folder changed 10 seconds ago
        // stays, an empty one changed five minutes ago goes, and one with contents goes at any
        // age.
        if (QFileInfo::exists(lockFile)) {
            // Taken only when its owner is gone.
            if (!RunLock(lockFile, false).held())
                continue;
        } else if (QDir(folder).isEmpty() && QFileInfo(folder).lastModified().secsTo(QDateTime::currentDateTime()) < 60) {
            // Just made: its run may be about to lock it.
            continue;
        }
        QDir(folder).removeRecursively();
    }
}

void TidyAfterKilledRuns(const QString& workstationFolder)
{
    // Done first, as it does not depend on the workstation folder being there.
    RemoveLeftScratchFolders(QDir::tempPath(), kUnpackScratchPrefix);
    if (!QFileInfo(workstationFolder).isDir())
        return;
    RemoveLeftScratchFolders(workstationFolder);
    const QString pictures = QDir(workstationFolder).filePath(pricemsg::PicturesFolder);
    if (!QFileInfo(pictures).isDir())
        return;
    // An import running now keeps its copies.
    if (RunLock(PictureCopies::lockFile(pictures), false).held())
        PictureCopies::settleLeftovers(pictures);
}

bool RenameReplacing(const QString& file, const QString& target)
{
    std::error_code ec;
    // The error_code overload reports failure without throwing. An existing target is replaced in
    // one step; a target on another file system makes the rename fail, since nothing is copied.
    std::filesystem::rename(QFile::encodeName(file).toStdString(), QFile::encodeName(target).toStdString(), ec);
    return !ec;
}

} // namespace tomarel::pricelist
