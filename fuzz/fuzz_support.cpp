/*
 * Gives each fuzz process its own scratch folder and places input files and output folders in it
 * by name.
 */
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace tomarel::fuzz {

QString scratchRoot()
{
    // The lambda runs once per process; the process id in the name keeps parallel fuzzers apart.
    static const QString root = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString path = QDir(base).filePath(QStringLiteral("tomarel-fuzz-%1").arg(getpid()));
        QDir().mkpath(path);
        return path;
    }();
    return root;
}

QString writeInput(const uint8_t* data, size_t size, const QString& name)
{
    const QString path = QDir(scratchRoot()).filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

QString emptyScratchFolder(const QString& name)
{
    const QString path = QDir(scratchRoot()).filePath(name);
    // Removing the whole tree first means nothing from the last run survives under the same name.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

} // namespace tomarel::fuzz
