#include "app/start/workstation.h"

#include "platform/error.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "store/legacy/mdb_migration.h"
#include "store/schema/schema.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace tomarel::app {

namespace {

const QString kTomarelHome = QStringLiteral("TOMAREL_HOME");
const QString kContentSubfolder = QStringLiteral("app/workstation");

QString absoluteClean(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

// Copies a folder tree; files already present are kept, so a folder laid out
// over existing content never loses the user's files.
void copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        throw platform::TomarelError(wsmsg::CannotCreateFolder + to);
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
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(path, target))
                throw platform::TomarelError(wsmsg::CannotCopyFile + target);
            // Delivered files may come read-only from an installed share.
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        }
    }
}

} // namespace

QString DataHome(const QProcessEnvironment& env)
{
    const QString xdg = env.value(QStringLiteral("XDG_DATA_HOME"));
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return absoluteClean(xdg);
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
    return QDir(DataHome(env)).filePath(QStringLiteral("tomarel"));
}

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
    QFile log(QDir(folder).filePath(kLogFileName));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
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
    return resources.isEmpty() ? QString() : QDir(resources).filePath(kContentSubfolder);
}

void CopyMissingTemplates(const QString& folder, const QString& contentFolder)
{
    const QString delivered = QDir(contentFolder).filePath(kTemplatesFolder);
    if (!contentFolder.isEmpty() && QFileInfo(delivered).isDir())
        copyTree(delivered, QDir(folder).filePath(kTemplatesFolder));
}

void LayOutWorkstationFolder(const QString& folder, const QString& contentFolder,
                             const PrepareCatalogue& prepare)
{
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
        ParamValues values{{platform::param::ModificNo, QString::number(store::kSchemaLevel)}};
        if (prepare)
            values += prepare(catalogue);
        platform::SettingsStore settings(SettingsFilePath(folder));
        if (!settings.writeValues(platform::kParamsSection, values))
            throw platform::TomarelError(wsmsg::CannotWriteSettings + settings.fileName());
    } catch (...) {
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
    for (const QString& sub : {kPicturesFolder, kHelpFolder, kTemplatesFolder})
        if (!QDir(folder).mkpath(sub))
            throw platform::TomarelError(wsmsg::CannotCreateFolder + QDir(folder).filePath(sub));
}

void PrepareWorkstationFolder(const QString& folder, const QString& contentFolder, const PrepareCatalogue& prepare)
{
    if (IsNewWorkstationFolder(folder))
        LayOutWorkstationFolder(folder, contentFolder, prepare);
    else if (!HoldsWorkstation(folder))
        LayOutContentFolders(folder, contentFolder);
}

} // namespace tomarel::app
