#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tomarel::pricelist {

// A hidden working folder of one export, in the folder where its result
// goes: the file is built there and renamed into place when it is whole, so
// the user's names only ever show a finished price list. A lock on a file
// inside, which the system drops when its process ends however it ends,
// tells a running export from one that was killed; the folder and all in it
// go with this object.
class ExportScratch {
public:
    explicit ExportScratch(const QString& parent);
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
    int m_lockFd = -1; // closed (the lock dropped) before the folder goes
    QString m_parent;
    bool m_ok = false;
};

// Removes the working folders in `parent` that exports killed earlier left
// behind; those of an export still running (here or in another process)
// stay.
void RemoveLeftScratchFolders(const QString& parent);

// Renames `file` to `target`, replacing a file of that name in one step: a
// reader sees the old file or the new one, never none or a part.
bool RenameReplacing(const QString& file, const QString& target);

} // namespace tomarel::pricelist
