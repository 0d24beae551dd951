#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tomarel::pricelist {

// An exclusive lock on a file, which the system drops when its process ends
// however it ends: it tells a running export, unpacking or import from one
// that was killed.
class RunLock {
public:
    // `create` false: not held when the file is missing.
    RunLock(const QString& file, bool create);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // False when another process holds it or the file cannot be opened.
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The names that tell the program's working folders from the user's.
inline const QString kExportScratchPrefix = QStringLiteral(".tomarel-export-");
inline const QString kUnpackScratchPrefix = QStringLiteral("tomarel-unpack-");

// A working folder of one run. The export's is hidden, in the folder where
// its result goes: the file is built there and renamed into place when it is
// whole, so the user's names only ever show a finished price list. An
// archive the import or the check reads is unpacked into one under the
// system's temporary folder, never beside the archive. A lock on a file
// inside tells a running run from one that was killed; the folder and all in
// it go with this object.
class ExportScratch {
public:
    explicit ExportScratch(const QString& parent, const QString& prefix = kExportScratchPrefix);
    ~ExportScratch();
    ExportScratch(const ExportScratch&) = delete;
    ExportScratch& operator=(const ExportScratch&) = delete;

    // False when the folder could not be made (the parent missing or not writable).
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // The folder it lies in, absolute and clean.
    const QString& parent() const { return m_parent; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<RunLock> m_lock; // dropped before the folder goes
    QString m_parent;
    bool m_ok = false;
};

// Removes the working folders in `parent` that runs killed earlier left
// behind; those of a run still going (here or in another process) stay.
void RemoveLeftScratchFolders(const QString& parent, const QString& prefix = kExportScratchPrefix);

// What killed runs left, cleared at the start of every command: unpacked
// archives in the system's temporary folder, the export's working folders in
// the workstation folder, and pictures an import copied for a product it
// committed but had no time to rename into place.
void TidyAfterKilledRuns(const QString& workstationFolder);

// Renames `file` to `target`, replacing a file of that name in one step: a
// reader sees the old file or the new one, never none or a part.
bool RenameReplacing(const QString& file, const QString& target);

} // namespace tomarel::pricelist
