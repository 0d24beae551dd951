// The checked unzip into a scratch folder: whatever the archive holds,
// nothing may appear outside the folder, and a refused archive leaves the
// folder as it was (empty here).
#include "fuzz_support.h"
#include "transfer/zip_archives.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

using namespace tomarel;

namespace {

QStringList entriesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString archive = fuzz::writeInput(data, size, QStringLiteral("input.zip"));
    // A sibling that an escaping entry ("../outside/x") would land in.
    const QString outside = fuzz::emptyScratchFolder(QStringLiteral("outside"));
    const QString target = fuzz::emptyScratchFolder(QStringLiteral("target"));
    transfer::UnzipLimits limits;
    limits.maxTotalSize = 64 * 1024 * 1024;
    const transfer::UnzipOutcome outcome = transfer::UnzipArchiveChecked(archive, target, limits);
    if (!entriesBelow(outside).isEmpty()) {
        std::fprintf(stderr, "an entry was written outside the target folder\n");
        std::abort();
    }
    const QString root = QFileInfo(target).canonicalFilePath();
    for (const QString& path : entriesBelow(target)) {
        const QFileInfo info(path);
        const QString real = info.isSymLink() ? info.symLinkTarget() : info.canonicalFilePath();
        if (!real.startsWith(root + QLatin1Char('/'))) {
            std::fprintf(stderr, "an entry leads out of the target folder: %s\n", qPrintable(path));
            std::abort();
        }
    }
    if (!outcome.ok() && !entriesBelow(target).isEmpty()) {
        std::fprintf(stderr, "a refused archive left files behind\n");
        std::abort();
    }
    return 0;
}
