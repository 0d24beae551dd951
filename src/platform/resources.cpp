/*
 * Finds a resource subfolder by trying candidate folders in order: the environment's, then two
 * placed relative to the executable. The first one that holds the subfolder wins.
 */
#include "platform/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tomarel::platform {

QStringList ResourceFolderCandidates(const QString& executableFolder, const QProcessEnvironment& env)
{
    QStringList candidates;
    const QString fromEnv = env.value(QStringLiteral("TOMAREL_RESOURCES"));
    if (!fromEnv.isEmpty())
        candidates.append(fromEnv);
    if (!executableFolder.isEmpty()) {
        const QDir exe(executableFolder);
        candidates.append(exe.filePath(QStringLiteral("resources")));
        candidates.append(exe.filePath(QStringLiteral("../share/tomarel/resources")));
    }
    return candidates;
}

QString FindResourceSubfolder(const QString& subfolder)
{
    // Qt knows the executable's folder only once the application object exists; before that only
    // the environment's candidate is left.
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    for (const QString& c : ResourceFolderCandidates(exe)) {
        const QString path = QDir(c).filePath(subfolder);
        if (QFileInfo(path).isDir())
            return QDir::cleanPath(QDir(path).absolutePath());
    }
    // An empty string means no candidate had it.
    return {};
}

} // namespace tomarel::platform
