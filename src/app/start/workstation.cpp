/*
 * Works out which folder a run uses and fills it when it is new. The resolving functions only
 * compute paths and test for files; PrepareWorkstationFolder then chooses between a full layout,
 * the content folders alone, or no change. A full layout copies the content first, creates the
 * catalogue next and writes the settings last, because either of those two files marks the folder
 * as already in use. Template updates run separately and recognise unedited old copies by their
 * hash.
 */
#include "app/start/workstation.h"

#include "platform/error.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "store/legacy/mdb_migration.h"
#include "store/schema/schema.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace tomarel::app {

namespace {

const QString kTomarelHome = QStringLiteral("TOMAREL_HOME");
const QString kContentSubfolder = QStringLiteral("app/workstation");

// A relative path is taken from the current directory, and "." and ".." are resolved in the text
// alone, without following symbolic links: "a/../b" under /home becomes /home/b.
QString absoluteClean(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

// Copies a folder tree; files already present are kept, so a folder laid out
// over existing content never loses the user's files.
void copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        throw platform::TomarelError(wsmsg::CannotCreateFolder + to);
    // Dirs are listed as well as files, so empty delivered folders are created too, and Hidden
    // brings in the dot files.
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        if (info.isDir()) {
            if (!QDir().mkpath(target))
                throw platform::TomarelError(wsmsg::CannotCreateFolder + target);
        } else if (!QFileInfo::exists(target)) {
            // Creates the parent here as well, so copying a file does not depend on its folder
            // having been visited earlier in the walk.
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(path, target))
                throw platform::TomarelError(wsmsg::CannotCopyFile + target);
            // Delivered files may come read-only from an installed share.
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        }
    }
}

// The templates delivered before, by name: SHA-256 of their exact bytes. A
// workstation's copy that is still one of these was never edited, so the
// current delivered template replaces it; any other copy is the user's own.
// scripts/make-templates.sh prints the lines to add when it remakes them.
const struct {
    const char* name;
    // Lower-case hex, the form toHex() gives: isSupersededTemplate compares the text directly, so
    // a digest in capitals would not match.
    const char* sha256;
} kSupersededTemplates[] = {
    {"Шаблон накладной ТОРГ-12 Kelmar.xls", "8e83a8fb3f83b5db79c261e72e7a020b97c614f6b871aa2268bd273cf24b4471"},
    {"Шаблон накладной ТОРГ-12 Kelmar.xls", "263deb70d43b9a1b53f5775fb537c93fa051eb43724912eb9b6346e0fcf64130"},
    {"Шаблон накладной ТОРГ-12.xls", "205aa1a9c52de78beb29acf9e3dda248d531310355be56f9b36814dfff281d1d"},
    {"Шаблон накладной ТОРГ-12.xls", "848e69f9eddbc6b7297601d67822b7244f788730e08ac28b3a8a06d266e52f36"},
    {"Шаблон счета-фактуры 2021.xls", "2178bb1ff79a97fe4b0dfeaae1166e396630d6acab951b881b527c0a1f807eb0"},
    {"Шаблон счета-фактуры Kelmar 2021.xls", "27c74062a3803220ab7c86bb8f27efcfcd2df87792df2424990f26b969b5a04d"},
    {"Шаблон счета-фактуры Kelmar.xls", "d6caa3f5db3b97b0c26dbe5ea5b7fbd7795867f129c8948904605779f0e892e6"},
    {"Шаблон счета-фактуры.xls", "f2e2238815be29c64b9812f55510b4582100d10337c9b28a20abbd49732e2cec"},
};

// Returns 64 lower-case hex digits, or an empty array when the file cannot be opened or read. An
// empty result equals no entry of the table, so an unreadable copy counts as the user's own.
QByteArray sha256Of(const QString& path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return {};
    return hash.result().toHex();
}

// Name and hash must both match. A name may stand in the table several times with different
// hashes, so a mismatch moves on to the next entry instead of ending the search. The file is read
// only once its name has matched, and the digest is kept for later entries.
bool isSupersededTemplate(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QByteArray hash;
    for (const auto& t : kSupersededTemplates) {
        if (name != QString::fromUtf8(t.name))
            continue;
        if (hash.isEmpty())
            hash = sha256Of(path);
        if (hash == t.sha256)
            return true;
    }
    return false;
}

// Puts the delivered file in place of an old delivered copy; a failure
// leaves the old copy whole.
void replaceFile(const QString& from, const QString& target)
{
    // The new copy is made beside the target, so that the rename below stays within one directory
    // and the old file is untouched until the copy is complete.
    const QString fresh = target + QStringLiteral(".new");
    // QFile::copy refuses to overwrite, so a leftover from an interrupted run would otherwise
    // block each later attempt.
    QFile::remove(fresh);
    if (!QFile::copy(from, fresh))
        throw platform::TomarelError(wsmsg::CannotCopyFile + target);
    QFile::setPermissions(fresh, QFile::permissions(fresh) | QFile::WriteOwner);
    // The POSIX call replaces an existing target in one step, while QFile::rename would refuse it.
    // encodeName gives the file system's own encoding, which the Cyrillic template names need.
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(fresh);
        throw platform::TomarelError(wsmsg::CannotCopyFile + target);
    }
}

} // namespace

QString DataHome(const QProcessEnvironment& env)
{
    const QString xdg = env.value(QStringLiteral("XDG_DATA_HOME"));
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and the lookup goes on to HOME.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return absoluteClean(xdg);
    // HOME is read from the given environment first, so a caller passing its own environment
    // decides the result; QDir::homePath() only serves when it is unset or empty.
    QString home = env.value(QStringLiteral("HOME"));
    if (home.isEmpty())
        home = QDir::homePath();
    return absoluteClean(QDir(home).filePath(QStringLiteral(".local/share")));
}

QString ResolveWorkstationFolder(const QString& workdir, const QString& executableFolder,
                                 const QProcessEnvironment& env)
{
    if (!workdir.isEmpty())
        return absoluteClean(workdir);
    const QString home = env.value(kTomarelHome);
    if (!home.isEmpty())
        return absoluteClean(home);
    if (!executableFolder.isEmpty() && HoldsWorkstation(executableFolder))
        return absoluteClean(executableFolder);
    // No absoluteClean() is needed, since DataHome() has already applied it: XDG_DATA_HOME=/data
    // gives /data/tomarel.
    return QDir(DataHome(env)).filePath(QStringLiteral("tomarel"));
}

// Unlike ResolveWorkstationFolder, this looks neither at TOMAREL_HOME nor at the executable's
// folder, so those settings do not lead a demo run into the working folder.
QString DemoWorkstationFolder(const QString& workdir, const QProcessEnvironment& env)
{
    if (!workdir.isEmpty())
        return absoluteClean(workdir);
    return QDir(DataHome(env)).filePath(QStringLiteral("tomarel-demo"));
}

bool AppendToLog(const QString& folder, const QString& heading, const QStringList& lines)
{
    if (lines.isEmpty())
        return true;
    // Append mode creates a missing log file but not a missing folder; in that case the open fails
    // and the caller gets false.
    QFile log(QDir(folder).filePath(kLogFileName));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    // The entry is assembled whole and passed on in one write: a heading with the time, then the
    // lines indented by four spaces. A short write counts as failure.
    QByteArray text = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' ' + heading.toUtf8() + '\n';
    for (const QString& line : lines)
        text += "    " + line.toUtf8() + '\n';
    return log.write(text) == text.size();
}

QString SettingsFilePath(const QString& folder) { return QDir(folder).filePath(platform::kSettingsFileName); }

QString CataloguePath(const QString& folder) { return QDir(folder).filePath(store::kCatalogueFileName); }

bool HoldsWorkstation(const QString& folder)
{
    return QFileInfo::exists(SettingsFilePath(folder)) || QFileInfo::exists(CataloguePath(folder));
}

QString FoundCatalogue(const QString& folder)
{
    const QDir dir(folder);
    // The list order is the priority, so the folder's own catalogue wins over a fallback one. The
    // fallback names climb out of the folder, hence cleanPath: for /w/a, "../Database/spell.db" is
    // reported as /w/Database/spell.db.
    for (const QString& name : {store::kCatalogueFileName, store::kLegacyCatalogueFileName, store::kFallbackCatalogue,
                                store::kLegacyFallbackCatalogue}) {
        const QString path = QDir::cleanPath(dir.absoluteFilePath(name));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

QString ResourcesFolder(const QString& executableFolder, const QProcessEnvironment& env)
{
    for (const QString& c : platform::ResourceFolderCandidates(executableFolder, env))
        if (QFileInfo(QDir(c).filePath(kContentSubfolder)).isDir())
            return absoluteClean(c);
    return {};
}

QString DeliveredContentFolder(const QString& executableFolder, const QProcessEnvironment& env)
{
    const QString resources = ResourcesFolder(executableFolder, env);
    // The empty case is kept apart because QDir of an empty path means the current directory, and
    // joining would turn "not found" into a relative path that looks valid.
    return resources.isEmpty() ? QString() : QDir(resources).filePath(kContentSubfolder);
}

void CopyMissingTemplates(const QString& folder, const QString& contentFolder)
{
    const QString delivered = QDir(contentFolder).filePath(kTemplatesFolder);
    // An empty contentFolder has to be tested by itself: `delivered` would then be "Templates"
    // under the current directory, which might exist.
    if (contentFolder.isEmpty() || !QFileInfo(delivered).isDir())
        return;
    const QDir own(QDir(folder).filePath(kTemplatesFolder));
    for (const QFileInfo& t : QDir(delivered).entryInfoList(QDir::Files)) {
        const QString target = own.filePath(t.fileName());
        // An edited copy fails the table test and stays as it is. The last comparison avoids
        // rewriting a file with the same bytes when the delivered template is itself one of the
        // listed versions.
        if (QFileInfo::exists(target) && isSupersededTemplate(target) && sha256Of(target) != sha256Of(t.filePath()))
            replaceFile(t.filePath(), target);
    }
    // Adds what is still absent, including subfolders, which the loop above does not enter. Files
    // present by now, replaced or kept, are skipped by copyTree.
    copyTree(delivered, own.path());
}

void LayOutWorkstationFolder(const QString& folder, const QString& contentFolder,
                             const PrepareCatalogue& prepare)
{
    // Checked before anything is written, so a refusal leaves the folder unchanged. A catalogue at
    // the fallback place is refused too.
    if (const QString found = FoundCatalogue(folder); !found.isEmpty())
        throw platform::TomarelError(wsmsg::CatalogueExists + QDir::toNativeSeparators(found));
    LayOutContentFolders(folder, contentFolder);

    const QString catalogue = CataloguePath(folder);
    QString error;
    if (!store::CreateDeliveredCatalogue(catalogue, &error))
        throw platform::TomarelError(wsmsg::CannotCreateCatalogue + catalogue +
                                     (error.isEmpty() ? QString() : QStringLiteral("\r\n") + error));
    // Without the settings written the folder must stay new, so a failed
    // start can be repeated.
    try {
        // `prepare` runs after the catalogue exists and before the settings do, so if it throws,
        // no settings file has been written by this call.
        ParamValues values{{platform::param::ModificNo, QString::number(store::kSchemaLevel)}};
        if (prepare)
            values += prepare(catalogue);
        platform::SettingsStore settings(SettingsFilePath(folder));
        if (!settings.writeValues(platform::kParamsSection, values))
            throw platform::TomarelError(wsmsg::CannotWriteSettings + settings.fileName());
    } catch (...) {
        // The "-wal" and "-shm" files are SQLite's companions of a database in write-ahead mode
        // and must go with it, or they would lie beside the next catalogue of that name. The
        // copied content may stay: a repeated start skips files that exist.
        QFile::remove(catalogue);
        QFile::remove(catalogue + QStringLiteral("-wal"));
        QFile::remove(catalogue + QStringLiteral("-shm"));
        throw;
    }
}

void LayOutContentFolders(const QString& folder, const QString& contentFolder)
{
    if (!QDir().mkpath(folder))
        throw platform::TomarelError(wsmsg::CannotCreateFolder + folder);
    if (!contentFolder.isEmpty() && QFileInfo(contentFolder).isDir())
        copyTree(contentFolder, folder);
    // The delivered content may be absent or lack some of these folders, so they are created in
    // any case; mkpath also succeeds for one that exists.
    for (const QString& sub : {kPicturesFolder, kHelpFolder, kTemplatesFolder})
        if (!QDir(folder).mkpath(sub))
            throw platform::TomarelError(wsmsg::CannotCreateFolder + QDir(folder).filePath(sub));
}

void PrepareWorkstationFolder(const QString& folder, const QString& contentFolder, const PrepareCatalogue& prepare)
{
    // In the second branch the folder is not new, yet has neither settings nor its own current
    // catalogue. So FoundCatalogue must have met a legacy or fallback one, and creating a fresh
    // catalogue here would hide it.
    if (IsNewWorkstationFolder(folder))
        LayOutWorkstationFolder(folder, contentFolder, prepare);
    else if (!HoldsWorkstation(folder))
        LayOutContentFolders(folder, contentFolder);
}

} // namespace tomarel::app
