#pragma once

#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace tomarel::app {

// Folders the program uses inside a workstation folder.
inline const QString kPicturesFolder = QStringLiteral("Pictures");
inline const QString kHelpFolder = QStringLiteral("Help");
inline const QString kTemplatesFolder = QStringLiteral("Templates");

// Messages of the workstation folder; a path follows each.
namespace wsmsg {
inline const QString CatalogueExists = QStringLiteral("Папка уже содержит базу данных каталога: ");
inline const QString CannotCreateFolder = QStringLiteral("Не удается создать папку: ");
inline const QString CannotCopyFile = QStringLiteral("Не удается скопировать файл: ");
inline const QString CannotCreateCatalogue = QStringLiteral("Не удается создать базу данных каталога: ");
inline const QString CannotWriteSettings = QStringLiteral("Не удается записать файл настроек: ");
} // namespace wsmsg

// $XDG_DATA_HOME, else ~/.local/share.
QString DataHome(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// The workstation folder: `workdir` when given, else $TOMAREL_HOME, else the
// executable's folder when it holds "tomarel.ini" or "arm.db" (a portable
// install), else $XDG_DATA_HOME/tomarel. Absolute and clean.
QString ResolveWorkstationFolder(const QString& workdir, const QString& executableFolder,
                                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// The demo workstation: `workdir` when given, else $XDG_DATA_HOME/tomarel-demo.
QString DemoWorkstationFolder(const QString& workdir,
                              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// The workstation's log: technical detail that is not for the user's eye
// (the English lines of the libraries), appended with the time.
inline const QString kLogFileName = QStringLiteral("tomarel.log");
// Appends `heading` and the lines to the log of the folder; nothing when
// there are no lines. False when the log cannot be written.
bool AppendToLog(const QString& folder, const QString& heading, const QStringList& lines);

// "tomarel.ini" in the folder.
QString SettingsFilePath(const QString& folder);
// "arm.db" in the folder.
QString CataloguePath(const QString& folder);

// True when the folder holds "tomarel.ini" or "arm.db".
bool HoldsWorkstation(const QString& folder);
// The catalogue the folder has: "arm.db", the legacy "arm.mdb" the start
// would migrate, or else one at the fallback place ("../Database/spell.db"
// or "spell.mdb"). Empty when there is none.
QString FoundCatalogue(const QString& folder);
inline bool HoldsCatalogue(const QString& folder) { return !FoundCatalogue(folder).isEmpty(); }
// A folder is new when it has no settings file and no catalogue, neither
// its own nor at the fallback place.
inline bool IsNewWorkstationFolder(const QString& folder)
{
    return !HoldsWorkstation(folder) && !HoldsCatalogue(folder);
}

// The folder of the delivered resources, the first that holds the content
// subfolder "app/workstation": $TOMAREL_RESOURCES, "resources" beside the
// executable (a portable install; in the build tree a link to the sources),
// or the installed "../share/tomarel/resources". Empty when none does.
QString ResourcesFolder(const QString& executableFolder,
                        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// Where the delivered workstation content (Help, Pictures, Templates, ...)
// lies: "app/workstation" in ResourcesFolder(). Empty when none is found; the
// folder is then laid out without that content.
QString DeliveredContentFolder(const QString& executableFolder,
                               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

using ParamValues = QList<QPair<QString, QString>>;
using PrepareCatalogue = std::function<ParamValues(const QString& catalogue)>;

// The delivered templates a folder lacks (one laid out before they existed)
// are copied into its "Templates"; a copy that is an earlier delivered
// template byte for byte is replaced by the current one; any other template
// there (the user's own or edited) is kept.
void CopyMissingTemplates(const QString& folder, const QString& contentFolder);

// Lays out a new workstation folder: the program's folders with the
// delivered content (existing files are kept), the delivered catalogue
// "arm.db", then `prepare` on it (may be empty), then the settings file with
// "ModificNo" at the catalogue's level and the "Params" values `prepare`
// returned, in one write. Refuses a folder that already holds
// a catalogue. Throws platform::TomarelError; a catalogue created by the
// call is removed again on failure, so the folder stays new.
void LayOutWorkstationFolder(const QString& folder, const QString& contentFolder,
                             const PrepareCatalogue& prepare = {});

// The program's folders (Pictures, Help, Templates) with the delivered
// content; files already there are kept. Throws platform::TomarelError.
void LayOutContentFolders(const QString& folder, const QString& contentFolder);

// What the start does to its folder before the catalogue is opened: a new
// folder is laid out (LayOutWorkstationFolder); one whose catalogue lies only
// at the fallback place gets the program's folders, never a catalogue of
// its own; any other is left as it is.
void PrepareWorkstationFolder(const QString& folder, const QString& contentFolder,
                              const PrepareCatalogue& prepare = {});

} // namespace tomarel::app
