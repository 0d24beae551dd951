#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace tomarel::transfer {

// The messages of the archiver check; %1 is the library file.
inline const QString kMsgLibraryNotFound = QStringLiteral(
    "Cannot find %1.\nThe Dll must be in the application directory, the path,\nthe Windows directory or the Windows System directory.");
inline const QString kMsgLibraryWrongVersion = QStringLiteral(
    "%1 has the wrong version number.\nInsure that you have the correct dll's installed, and that \nan older dll is not in your path or Windows System directory.");

// The archiver is libzip, linked into the program; both checks look at it.
inline const QString kZipLibraryFile = QStringLiteral("libzip");

// The content of one file deflated while the file is still being written,
// on a thread of its own: packing the file afterwards copies the deflated
// data instead of compressing it on the caller's thread. Feed every byte of
// the file through write(), in order, then finish().
class BackgroundDeflate {
public:
    // The deflated data goes to a temporary archive in `folder`, removed
    // again with this object.
    explicit BackgroundDeflate(const QString& folder);
    ~BackgroundDeflate(); // stops the thread when finish() was not called
    BackgroundDeflate(const BackgroundDeflate&) = delete;
    BackgroundDeflate& operator=(const BackgroundDeflate&) = delete;

    void write(const char* data, qint64 size);
    // Waits for the thread; false when deflating failed (the file is then
    // simply compressed when packed).
    bool finish();

    // After a successful finish(): the bytes given and the archive holding
    // them deflated as its only entry.
    bool ready() const;
    quint64 size() const;
    QString archive() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Files whose deflated content is at hand, by bare file name.
using DeflatedFiles = QHash<QString, const BackgroundDeflate*>;

// Packs every plain file lying directly in `folder` (hidden ones included,
// sub-folders, links and special files left out) into `archive`, each under
// its bare name. An existing archive is updated: entries of the same name are
// replaced, the others stay. True when the archive was written and exists;
// with nothing to pack, true exactly when the archive existed already.
// Raises platform::TomarelError when the library check fails.
// A file named in `deflated` whose size is still the one deflated goes in
// with that data as it is.
bool ZipFolderFiles(const QString& archive, const QString& folder, const DeflatedFiles& deflated = {});

// Adds the given files to `archive` under their bare names (UTF-8 names with
// the language-encoding flag), replacing entries of the same name. Does
// nothing when the archive name is blank or the list is empty. False when the
// archive could not be written; the old archive then stays as it was.
bool ArchiveFiles(const QString& archive, const QStringList& files, const DeflatedFiles& deflated = {});

// Bounds that stop a hostile archive before it fills the disk.
struct UnzipLimits {
    quint64 maxTotalSize = quint64(4) << 30; // sum of the unpacked sizes
    quint64 maxRatio = 1000;                  // unpacked : packed, per entry...
    quint64 ratioFloor = quint64(16) << 20;   // ...for entries above this size
};

enum class UnzipStatus {
    Ok,
    CannotOpen,    // missing, unreadable or not a zip archive
    UnsafeName,    // absolute path, "..", drive letter, link leading out
    TooLarge,      // stated or real sizes beyond the limits or the free space
    Corrupt,       // unreadable entry data, wrong check sum, encrypted entry
    WriteFailed,   // the target folder could not take the files
    TooManyEntries // more than kMaxUnzipEntries
};

// Archives of more entries are refused: no price list holds that many files.
constexpr quint64 kMaxUnzipEntries = 1000000;

struct UnzipOutcome {
    UnzipStatus status = UnzipStatus::Ok;
    QString entry; // the entry that caused the failure, when there is one
    bool ok() const { return status == UnzipStatus::Ok; }
};

// Unpacks the whole archive into `folder` (created when missing), keeping the
// entries' folders and overwriting files of the same name without a question.
// All-or-nothing: every entry name is checked before anything is written, each
// file goes to a temporary name first, and the final names appear only once
// every entry has been read in full; on failure nothing new is left behind
// and files already in the folder keep their old content. Symbolic link
// entries that stay inside the folder are skipped; nothing is ever written
// outside it, also not through links already lying in the folder.
UnzipOutcome UnzipArchiveChecked(const QString& archive, const QString& folder,
                                 const UnzipLimits& limits = {});

// The bytes the archive's entries unpack to, counted as they are inflated
// (the sizes an archive states may lie), stopping once past `limit`: then
// more than `limit`. Nothing when it is no readable zip archive.
std::optional<quint64> UnpackedSizeUpTo(const QString& archive, quint64 limit);

// Why the archive was not unpacked, in Russian, naming the archive and the
// entry at fault.
QString UnzipFailureText(const QString& archive, const UnzipOutcome& outcome);

// The same with the check of the library first (which raises
// platform::TomarelError); true when every entry was unpacked.
bool UnzipArchive(const QString& archive, const QString& folder);

// Raises platform::TomarelError with the messages above unless `version` is a
// dotted version of the same major number as `minimum` and not older than it.
// A null or empty version means the library was not found.
void CheckLibraryVersion(const QString& libraryFile, const char* version, const QString& minimum);

// Check the linked libzip against the version the program was built with.
void CheckZipLibrary();
void CheckUnzipLibrary();

} // namespace tomarel::transfer
