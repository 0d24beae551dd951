// The program's entry: the command-line options, the table of commands that
// run without a window (lay out, upgrade, migrate, the price-list exchange in
// batch_pricelist.cpp) on a QCoreApplication with their output on the
// console, and the start of the workstation's window otherwise.
#include "app/batch/cli.h"

#include "app/batch/batch_orders.h"
#include "app/batch/batch_pricelist.h"
#include "app/batch/batch_labels.h"
#include "app/batch/batch_server.h"
#include "app/batch/batch_sheets.h"
#include "app/batch/batch_upload.h"
#include "app/desktop/keychain_secrets.h"
#include "app/desktop/console_dialogs.h"
#include "app/start/demo_catalogue.h"
#include "app/main/main_window.h"
#include "app/desktop/qt_shell.h"
#include "app/start/start_up.h"
#include "app/desktop/qt_dialogs.h"
#include "app/start/workstation.h"
#include "onix/xml_memory.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/locale.h"
#include "platform/settings.h"
#include "pricelist/export_scratch.h"
#include "pricelist/tomarel_xml.h"
#include "store/legacy/mdb_migration.h"
#include "store/schema/schema.h"
#include "store/sqlite_handle.h"
#include "store/tdm.h"
#include "store/tdm_update.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QProgressDialog>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>

namespace tomarel::app {

// What a command gets besides its parsed line. The streams are references to locals of RunTomarel,
// which outlive the command.
struct CommandContext {
    QString executableFolder;
    QTextStream& out;
    QTextStream& err;
};

namespace {

// The application title (task bar).
const QString kTitle = QStringLiteral("Tomarel");
const QString kMigrationLogHeading = QStringLiteral("Перенос каталога Access, сообщения libmdb");

// A legacy Access catalogue where the catalogue belongs is moved to SQLite
// before anything takes the folder for a new one. False on a failed move.
bool migrateLegacyCatalogue(const QString& folder, QTextStream& out, QString* error,
                             const store::MigrationProgress& progress = {})
{
    // Success is judged by the error text and not by the return value of the migration, which is
    // also false when there was nothing to move. The caller must therefore pass an empty, non-null
    // string.
    QString report;
    QStringList libraryLines;
    if (store::MigrateLegacyCatalogueIfPresent(folder, &report, error, progress, &libraryLines))
        out << report << Qt::endl;
    // The library's messages are logged before the result is looked at, so a failed move leaves
    // its trace too.
    AppendToLog(folder, kMigrationLogHeading, libraryLines);
    return error->isEmpty();
}

int runImportMdb(const CommandLine& line, CommandContext& context)
{
    // A relative DIR counts from the current directory, and cleanPath removes "." and "..", so the
    // paths built and printed from it are plain.
    const QString folder = QDir::cleanPath(QDir(line.workdir).absolutePath());
    if (!QDir().mkpath(folder)) {
        context.err << QStringLiteral("Не удается создать папку: ") << folder << Qt::endl;
        return 2;
    }
    QString report;
    QString error;
    QStringList libraryLines;
    // The target is the catalogue's own file name inside the folder, so a later start with this
    // --workdir finds the moved data as its catalogue.
    const bool ok = store::MigrateMdbCatalogue(line.argument, QDir(folder).filePath(store::kCatalogueFileName),
                                               {}, &report, &error, &libraryLines);
    AppendToLog(folder, kMigrationLogHeading + QStringLiteral(": ") + line.argument, libraryLines);
    // The report is printed even when the migration failed, ahead of the error. The status is 1
    // for a failed migration and 2 for a folder that could not be created.
    if (!report.isEmpty())
        context.out << ConsoleText(report) << Qt::endl;
    if (!ok) {
        context.err << ConsoleText(error) << Qt::endl;
        return 1;
    }
    return 0;
}

int runInit(const CommandLine& line, CommandContext& context)
{
    const QString folder = QDir::cleanPath(QDir(line.workdir).absolutePath());
    try {
        // Stays an empty function without --demo. With it, the demo filler is handed to the layout
        // step, which gives it the path of the catalogue to fill.
        PrepareCatalogue prepare;
        if (line.demo)
            prepare = [](const QString& catalogue) { return FillDemoCatalogue(catalogue); };
        LayOutWorkstationFolder(folder, DeliveredContentFolder(context.executableFolder), prepare);
    } catch (const platform::TomarelError& e) {
        context.err << ConsoleText(e.text()) << Qt::endl;
        return 2;
    }
    context.out << QStringLiteral("Создана папка рабочего места: ") << folder << Qt::endl;
    return 0;
}

int runUpgrade(const CommandLine& line, CommandContext& context)
{
    const QString folder = QDir::cleanPath(QDir(line.workdir).absolutePath());
    QString migrationError;
    // The Access catalogue has to be moved before dm opens the folder, or the upgrade would find
    // no SQLite catalogue to work on.
    if (!migrateLegacyCatalogue(folder, context.out, &migrationError)) {
        context.err << ConsoleText(migrationError) << Qt::endl;
        return 1;
    }
    platform::SettingsStore settings(SettingsFilePath(folder));
    ConsoleDialogs dialogs(context.out, context.err);
    store::TDM dm(folder, settings, dialogs);
    store::TDMUpdate referenceUpdate;
    // Set before the catalogue is opened, because opening is what runs the upgrade that may need
    // it.
    dm.setReferenceUpdater(&referenceUpdate);
    if (!OpenCommandCatalogue(dm, context.err))
        return 1;
    try {
        // Checks the catalogue as the upgrade left it; a failure here ends with status 1 and the
        // level below is not printed.
        dm.CheckCatalogueIntegrity();
    } catch (const platform::TomarelError& e) {
        context.err << ConsoleText(e.text()) << Qt::endl;
        return 1;
    }
    context.out << QStringLiteral("База данных каталога: ") << dm.databaseFile() << Qt::endl;
    // Read after the opening, so that the number is the level the upgrade has reached and not the
    // one it started from.
    context.out << settings.ReadParamInt(platform::param::ModificNo, platform::param::DefaultModificNo)
                << Qt::endl;
    return 0;
}

// The options of the price-list commands, after the command's file:
// --onix 2.1|3.0|editeur|editeur-short and --no-pictures (export), --update CHOICE (import).
struct PriceOptions {
    // -1 means that no --onix was given and is passed to the export as it is. 2.1 gives 0, 3.0
    // gives 1, and the two editeur forms take their constants from the pricelist code.
    int dialect = -1;
    bool pictures = true;
    pricelist::OverwriteChoice update;
    bool cutLongValues = false;
};

const QString kOptOnix = QStringLiteral("--onix");
const QString kOptNoPictures = QStringLiteral("--no-pictures");
const QString kOptUpdate = QStringLiteral("--update");
const QString kOptCutLongValues = QStringLiteral("--cut-long-values");
const QString kOptNoGroupByZone = QStringLiteral("--no-group-by-zone");
const QString kOptKelmar = QStringLiteral("--kelmar");
const QString kOptCalc = QStringLiteral("--calc");
const QString kOptOut = QStringLiteral("--out");

// The option's owner command, or empty when it is not an option of a command.
QString priceOptionCommand(const QString& name)
{
    // ParseCommandLine relies on this mapping twice: a non-empty answer marks the name as a
    // command's option, and the answer must match the command given. A new option has to be added
    // here, or it is refused as unknown.
    if (name == kOptOnix || name == kOptNoPictures)
        return QStringLiteral("--export-onix");
    if (name == kOptUpdate || name == kOptCutLongValues)
        return QStringLiteral("--import-onix");
    if (name == kOptNoGroupByZone)
        return QStringLiteral("--order-to-supply");
    if (name == kOptKelmar || name == kOptCalc || name == kOptOut)
        return QStringLiteral("--print-supply"); // and --all-supplies
    return {};
}

// Options that take no value.
bool isFlagOption(const QString& name)
{
    // Must be kept in step with priceOptionCommand. An option listed there but not here is taken
    // to have a value, and the parser would swallow the argument after it.
    return name == kOptNoPictures || name == kOptNoGroupByZone || name == kOptCutLongValues || name == kOptKelmar
           || name == kOptCalc;
}

// Reads the price-list options; a mistake gives its Russian text.
std::optional<PriceOptions> parsePriceOptions(const QStringList& arguments, QString* error)
{
    PriceOptions o;
    // Sets the choice that an empty text stands for, which holds when no --update follows.
    ParseUpdateChoice(QString(), o.update);
    for (int i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        QString value;
        bool hasValue = false;
        // The equals sign must leave a name after the two dashes. "--onix=3.0" has it at 6 and
        // splits into --onix and 3.0, while "--=x" has it at 2 and stays whole.
        if (const int eq = name.indexOf(QLatin1Char('=')); name.startsWith(QStringLiteral("--")) && eq > 2) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            hasValue = true;
        }
        if (name == kOptNoPictures && !hasValue) {
            o.pictures = false;
            continue;
        }
        if (name == kOptCutLongValues && !hasValue) {
            o.cutLongValues = true;
            continue;
        }
        // The list is the program's whole command line, so --workdir, the command and its file
        // come past here too and are skipped without complaint. ParseCommandLine is the one that
        // refuses unknown names.
        if (name != kOptOnix && name != kOptUpdate)
            continue;
        // With no argument left the value stays empty, which --onix refuses below.
        // ParseCommandLine has already reported a missing value by the time it calls this
        // function.
        if (!hasValue && i + 1 < arguments.size())
            value = arguments[++i];
        if (name == kOptOnix) {
            if (value == QLatin1String("2.1"))
                o.dialect = 0;
            else if (value == QLatin1String("3.0"))
                o.dialect = 1;
            else if (value == QLatin1String("editeur"))
                o.dialect = pricelist::kStandardOnix;
            else if (value == QLatin1String("editeur-short"))
                o.dialect = pricelist::kStandardOnixShort;
            else {
                if (error)
                    *error = QStringLiteral("Версия ONIX должна быть 2.1, 3.0, editeur или editeur-short: ") + value;
                return std::nullopt;
            }
        } else if (!ParseUpdateChoice(value, o.update)) {
            // The error pointer may be null in both failure branches; the empty result alone then
            // tells of the mistake.
            if (error)
                *error = QStringLiteral("Параметр --update: all, none или список из prices, pack, stock: ") + value;
            return std::nullopt;
        }
    }
    return o;
}

// The workstation's catalogue module for a batch command, with the reference
// update its upgrade may run.
int withWorkstationCatalogue(const CommandLine& line, CommandContext& context,
                             const std::function<int(store::TDM&, platform::SettingsStore&)>& run)
{
    const QString folder = QDir::cleanPath(QDir(line.workdir).absolutePath());
    platform::SettingsStore settings(SettingsFilePath(folder));
    ConsoleDialogs dialogs(context.out, context.err);
    // Handed to `run` unopened. The batch function called there has to open it, as
    // ExportSheetBatch and UploadPriceListBatch do through OpenCommandCatalogue, after any checks
    // that need no catalogue.
    store::TDM dm(folder, settings, dialogs);
    store::TDMUpdate referenceUpdate;
    dm.setReferenceUpdater(&referenceUpdate);
    // dm, the settings and the updater are locals, so `run` must finish its work before it returns
    // and keep no reference to them.
    return run(dm, settings);
}

int runPriceCommand(const CommandLine& line, CommandContext& context)
{
    QString error;
    // CommandLine does not carry these options, so they are read again from the application's
    // arguments, without the program name. ParseCommandLine has run the same check, so an error
    // here is not expected.
    const std::optional<PriceOptions> o = parsePriceOptions(QCoreApplication::arguments().mid(1), &error);
    if (!o) {
        context.err << error << Qt::endl;
        return 2;
    }
    return withWorkstationCatalogue(line, context, [&](store::TDM& dm, platform::SettingsStore& settings) {
        if (line.command == QLatin1String("--export-onix"))
            return ExportPriceListBatch(dm, line.argument, o->dialect, o->pictures, context.out, context.err);
        if (line.command == QLatin1String("--import-onix"))
            return ImportPriceListBatch(dm, line.argument, o->update, o->cutLongValues, context.out, context.err);
        if (line.command == QLatin1String("--upload-pricelist")) {
            // Created for this command alone, so the other price-list commands do not touch the
            // keyring.
            KeychainSecrets keyring;
            return UploadPriceListBatch(dm, settings, &keyring, line.argument, context.out, context.err);
        }
        // What remains is --check-pricelist, the last command the table sends here. A further
        // price command in the table needs its own branch above, or it would run as a check.
        return CheckPriceListBatch(dm, line.argument, context.out, context.err);
    });
}

int runOrderCommand(const CommandLine& line, CommandContext& context)
{
    const QString& c = line.command;
    bool numeric = false;
    line.argument.toLongLong(&numeric);
    // --load-order takes a file name, the other order commands a document number. "15" passes,
    // while "15a" or "15,16" ends with status 2 before the catalogue is touched.
    if (c != QLatin1String("--load-order") && !numeric) {
        context.err << QStringLiteral("Номер документа должен быть целым числом: ") << line.argument << Qt::endl;
        return 2;
    }
    return withWorkstationCatalogue(line, context, [&](store::TDM& dm, platform::SettingsStore&) {
        if (c == QLatin1String("--load-order"))
            return LoadOrderBatch(dm, line.argument, context.out, context.err);
        if (c == QLatin1String("--save-order"))
            return SaveOrderBatch(dm, line.argument, line.argument2, context.out, context.err);
        if (c == QLatin1String("--save-supply"))
            return SaveSupplyBatch(dm, line.argument, line.argument2, context.out, context.err);
        // The option is looked up in the raw arguments, where it can stand before or after the
        // command. It passes 0 when present and -1 when absent.
        const bool noGrouping = QCoreApplication::arguments().contains(kOptNoGroupByZone);
        return OrderToSupplyBatch(dm, line.argument, noGrouping ? 0 : -1, context.out, context.err);
    });
}

int runLabelsPdf(const CommandLine& line, CommandContext& context)
{
    return withWorkstationCatalogue(line, context, [&](store::TDM& dm, platform::SettingsStore&) {
        return LabelsPdfBatch(dm, line.argument, line.argument2, context.out, context.err);
    });
}

// Commands that paint (fonts and pictures need a GUI application, on no display).
const QString kLabelsPdf = QStringLiteral("--labels-pdf");
// RunTomarel asks this twice, for the offscreen platform and for the kind of application object. A
// new command that draws text or pictures must be added here, since those need a QGuiApplication.
bool paints(const QString& command) { return command == kLabelsPdf; }

int runSheetCommand(const CommandLine& line, CommandContext& context)
{
    const QString folder = QDir::cleanPath(QDir(line.workdir).absolutePath());
    // The last argument asks for a headless office, as these commands have no window to show a
    // document in.
    const spreadsheet::OfficeOptions office = WorkstationOffice(folder, context.executableFolder, true);
    return withWorkstationCatalogue(line, context, [&](store::TDM& dm, platform::SettingsStore& settings) {
        if (line.command == QLatin1String("--export-sheet"))
            return ExportSheetBatch(dm, settings, office, line.argument, context.out, context.err);
        // Reached for --import-sheet, the other command that the table sends here.
        return ImportSheetBatch(dm, settings, office, line.argument, context.out, context.err);
    });
}

const QString kAllSupplies = QStringLiteral("--all-supplies");

int runPrintSupply(const CommandLine& line, CommandContext& context)
{
    // Reads its own options from the raw arguments, as CommandLine has no fields for them.
    const QStringList args = QCoreApplication::arguments().mid(1);
    bool kelmar = false, calc = false;
    QString outDir;
    // The value of --out is stepped over by ++i, so a folder called --calc would not count as the
    // flag. If --out comes last, value() gives an empty string and the usage text below is
    // printed.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == kOptKelmar)
            kelmar = true;
        else if (a == kOptCalc)
            calc = true;
        else if (a == kOptOut)
            outDir = args.value(++i);
        else if (a.startsWith(kOptOut + QLatin1Char('=')))
            outDir = a.mid(kOptOut.size() + 1);
    }
    // Several waybills are built in one office session; none listed is every waybill.
    QList<qlonglong> supplies;
    // Stays true if each part of the list is a number. "12, 15" gives 12 and 15 because the parts
    // are trimmed, while "12,,15" has an empty part, which is no number and leads to the usage
    // text.
    bool numbers = true;
    // --all-supplies leaves the list empty, which PrintSupplyBatch takes as a request for all
    // waybills.
    if (line.command != kAllSupplies)
        for (const QString& part : line.argument.split(QLatin1Char(','))) {
            bool isNumber = false;
            supplies.append(part.trimmed().toLongLong(&isNumber));
            numbers = numbers && isNumber;
        }
    // Tested before the usage check, so that this mistake gets its own message even when --out is
    // missing as well.
    if (kelmar && calc) {
        context.err << QStringLiteral("Параметры --kelmar и --calc несовместимы") << Qt::endl;
        return 2;
    }
    if (outDir.isEmpty() || !numbers) {
        context.err << QStringLiteral("Использование: --print-supply SUPPLY_NO[,SUPPLY_NO...] | --all-supplies "
                                      "[--kelmar] [--calc] --out DIR")
                    << Qt::endl;
        return 2;
    }
    const QString folder = QDir::cleanPath(QDir(line.workdir).absolutePath());
    try {
        // A failed copy is reported but does not end the command, since the templates may already
        // be in the folder or may not be used at all.
        CopyMissingTemplates(folder, DeliveredContentFolder(context.executableFolder));
    } catch (const platform::TomarelError& e) {
        context.err << ConsoleText(e.text()) << Qt::endl;
    }
    return withWorkstationCatalogue(line, context, [&](store::TDM& dm, platform::SettingsStore& settings) {
        return PrintSupplyBatch(dm, settings, WorkstationOffice(folder, context.executableFolder, true), supplies,
                                kelmar, calc, outDir, context.out, context.err);
    });
}

int runInitServer(const CommandLine& line, CommandContext& context)
{
    // The keyring is a local that lives until the batch function returns, so the pointer passed on
    // stays valid for the whole command. The same holds for the two copy commands below.
    KeychainSecrets keyring;
    return InitServerBatch(QDir(line.workdir).absolutePath(), &keyring, context.out, context.err);
}

int runCopyToServer(const CommandLine& line, CommandContext& context)
{
    KeychainSecrets keyring;
    return CopyToServerBatch(QDir(line.workdir).absolutePath(), &keyring, context.out, context.err);
}

int runCopyFromServer(const CommandLine& line, CommandContext& context)
{
    KeychainSecrets keyring;
    // The file name is passed on as typed and resolved by CopyFromServerBatch against the current
    // directory, unlike the workstation folder, which is made absolute here.
    return CopyFromServerBatch(QDir(line.workdir).absolutePath(), line.argument, &keyring, context.out, context.err);
}

int runVersion(const CommandLine&, CommandContext& context)
{
    // An empty result means that no resources folder was found, and is printed as such instead of
    // failing the command.
    const QString resources = ResourcesFolder(context.executableFolder);
    context.out << kTitle << ' ' << kVersion << QStringLiteral("\nРесурсы: ")
                << (resources.isEmpty() ? QStringLiteral("не найдены") : resources) << Qt::endl;
    return 0;
}

// One table serves the parser, the usage text and the dispatch, so a command added here is known
// to all three. The fields are the option, its argument's name, whether --workdir is required, the
// description, the function, the second argument's name and the options text. An empty argument
// name means the command takes no argument. The entry for --all-supplies must stay spelled like
// kAllSupplies, which the parser and runPrintSupply compare with.
const QList<Command> kCommands{
    {QStringLiteral("--init"), QString(), true, QStringLiteral("создать новую папку рабочего места и выйти"),
     &runInit, QString(), QStringLiteral("[--demo]")},
    {QStringLiteral("--upgrade"), QString(), true,
     QStringLiteral("открыть и обновить базу данных каталога, вывести достигнутый уровень схемы"), &runUpgrade},
    {QStringLiteral("--export-onix"), QStringLiteral("FILE"), true,
     QStringLiteral("сохранить прайс-лист в ONIX XML"), &runPriceCommand, QString(),
     QStringLiteral("[--onix 2.1|3.0|editeur|editeur-short] [--no-pictures]")},
    {QStringLiteral("--import-onix"), QStringLiteral("FILE"), true,
     QStringLiteral("загрузить прайс из ONIX XML или zip"), &runPriceCommand, QString(),
     QStringLiteral("[--update all|prices,pack,stock|none] [--cut-long-values]")},
    {QStringLiteral("--check-pricelist"), QStringLiteral("FILE"), true,
     QStringLiteral("проверить файл прайс-листа перед отправкой"), &runPriceCommand},
    {QStringLiteral("--upload-pricelist"), QStringLiteral("FILE"), true,
     QStringLiteral("передать файл прайс-листа на сервер FTP получателя (раздел [FTP] файла настроек)"),
     &runPriceCommand},
    {kLabelsPdf, QStringLiteral("SUPPLY_NO|--all-supplies"), true,
     QStringLiteral("сохранить этикетки накладной (или всех накладных) в PDF"), &runLabelsPdf, QStringLiteral("FILE")},
    {QStringLiteral("--import-mdb"), QStringLiteral("FILE"), true,
     QStringLiteral("перенести каталог Access (.mdb) в новый arm.db и вывести, что перенесено"), &runImportMdb},
    {QStringLiteral("--load-order"), QStringLiteral("FILE"), true,
     QStringLiteral("загрузить заказ из файла XML, вывести номер и название нового заказа"), &runOrderCommand},
    {QStringLiteral("--order-to-supply"), QStringLiteral("ORDER_NO"), true,
     QStringLiteral("сформировать накладные из неразмещенных позиций заказа"), &runOrderCommand, QString(),
     QStringLiteral("[--no-group-by-zone]")},
    {QStringLiteral("--save-order"), QStringLiteral("ORDER_NO"), true,
     QStringLiteral("сохранить заказ в файл XML"), &runOrderCommand, QStringLiteral("FILE")},
    {QStringLiteral("--save-supply"), QStringLiteral("SUPPLY_NO"), true,
     QStringLiteral("сохранить накладную в файл XML (статус накладной станет 2)"), &runOrderCommand,
     QStringLiteral("FILE")},
    {QStringLiteral("--export-sheet"), QStringLiteral("FILE"), true,
     QStringLiteral("сохранить прайс-лист в таблицу (.xls, .xlsx, .ods) со столбцами окна"), &runSheetCommand},
    {QStringLiteral("--import-sheet"), QStringLiteral("FILE"), true,
     QStringLiteral("загрузить из таблицы (.xls, .xlsx, .ods) цены, остатки и торговые поля"), &runSheetCommand},
    {QStringLiteral("--print-supply"), QStringLiteral("SUPPLY_NO[,SUPPLY_NO...]"), true,
     QStringLiteral("сохранить ТОРГ-12 и счета-фактуры накладных в папку DIR"), &runPrintSupply, QString(),
     QStringLiteral("--out DIR [--kelmar | --calc]")},
    {QStringLiteral("--all-supplies"), QString(), true, QStringLiteral("то же для всех накладных"), &runPrintSupply,
     QString(), QStringLiteral("--out DIR [--kelmar | --calc]")},
    {QStringLiteral("--init-server"), QString(), true,
     QStringLiteral("создать каталог в пустой базе данных PostgreSQL из раздела [Database] файла настроек"),
     &runInitServer},
    {QStringLiteral("--copy-to-server"), QString(), true,
     QStringLiteral("перенести arm.db в пустую базу данных PostgreSQL и переключить рабочее место на сервер"),
     &runCopyToServer},
    {QStringLiteral("--copy-from-server"), QStringLiteral("FILE"), true,
     QStringLiteral("записать каталог сервера в новый файл SQLite"), &runCopyFromServer},
    {QStringLiteral("--version"), QString(), false, QStringLiteral("вывести версию и папку ресурсов"),
     &runVersion},
};

// Gives a pointer into the constant table, valid for the whole run, or null for an unknown name.
const Command* findCommand(const QString& option)
{
    for (const Command& c : kCommands)
        if (c.option == option)
            return &c;
    return nullptr;
}

// "--name=value" gives name and value; "--name" gives the name alone.
struct Option {
    QString name;
    // Tells "--workdir=" from "--workdir": the first has an inline value that is empty, the second
    // may take the next argument.
    bool hasInlineValue = false;
    QString inlineValue;
};

Option splitOption(const QString& arg)
{
    // The first equals sign splits, so later ones stay in the value: "--workdir=/a=b" gives
    // --workdir and /a=b.
    const int eq = arg.indexOf(QLatin1Char('='));
    if (arg.startsWith(QStringLiteral("--")) && eq > 2)
        return {arg.left(eq), true, arg.mid(eq + 1)};
    return {arg, false, QString()};
}

QIcon applicationIcon(const QString& executableFolder)
{
    // Without a resources folder the svg path would start at the root, which is why the folder is
    // tested along with the file.
    const QString resources = ResourcesFolder(executableFolder);
    const QString svg = resources + QStringLiteral("/app/icons/tomarel.svg");
    // Installed, the icon lies in the desktop's icon theme.
    if (!resources.isEmpty() && QFileInfo::exists(svg))
        return QIcon(svg);
    return QIcon::fromTheme(QStringLiteral("tomarel"));
}

int runGui(int argc, char** argv, const CommandLine& line)
{
    // Must exist before the rest of this function: the translations, the program's folder, the
    // icon and the dialogs all need the application object.
    QApplication app(argc, argv);
    QApplication::setApplicationName(kTitle);
    InstallQtTranslations(app);
    const QString exeFolder = QCoreApplication::applicationDirPath();
    QApplication::setWindowIcon(applicationIcon(exeFolder));
    QGuiApplication::setDesktopFileName(QStringLiteral("tomarel"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    // The screenshot run must not stop on a modal box.
    std::unique_ptr<platform::Dialogs> dialogs;
    // A second, non-owning pointer to the same object, kept for the calls that only QtDialogs has.
    // It stays null in a screenshot run.
    QtDialogs* qtDialogs = nullptr;
    if (line.screenshot.isEmpty()) {
        auto d = std::make_unique<QtDialogs>();
        qtDialogs = d.get();
        dialogs = std::move(d);
    } else {
        dialogs = std::make_unique<ConsoleDialogs>(out, err);
    }

    const QString folder =
        line.demo ? DemoWorkstationFolder(line.workdir) : ResolveWorkstationFolder(line.workdir, exeFolder);
    // Stops on unreadable settings before the migration and the folder's preparation get to change
    // anything.
    if (const QString why = platform::SettingsStore(SettingsFilePath(folder)).unreadableReason(); !why.isEmpty()) {
        dialogs->error(why);
        return 1;
    }
    QString migrationError;
    {
        // A large Access catalogue takes a while to copy: show how far it is.
        std::unique_ptr<QProgressDialog> progressBox;
        // The box is made on the first call, so a start with no Access catalogue shows none, and a
        // screenshot run has none at all. A null cancel button leaves the user no way to break off
        // the copy halfway.
        const auto progress = [&](int done, int total) {
            if (!progressBox && line.screenshot.isEmpty()) {
                progressBox = std::make_unique<QProgressDialog>(
                    QStringLiteral("Перенос каталога из базы данных Access..."), QString(), 0, total);
                progressBox->setWindowTitle(kTitle);
                progressBox->setMinimumDuration(0);
                progressBox->setCancelButton(nullptr);
            }
            if (progressBox) {
                progressBox->setMaximum(total);
                progressBox->setValue(done);
                // The copy runs in this thread and holds up the event loop, so the box repaints
                // only if events are handled here.
                QCoreApplication::processEvents();
            }
        };
        // Comes before PrepareWorkstationFolder, which could otherwise lay out a new catalogue
        // where the old one is waiting to be moved.
        if (!migrateLegacyCatalogue(folder, out, &migrationError, progress)) {
            dialogs->error(migrationError);
            return 1;
        }
    }
    try {
        PrepareCatalogue prepare;
        if (line.demo)
            prepare = [](const QString& catalogue) { return FillDemoCatalogue(catalogue); };
        PrepareWorkstationFolder(folder, DeliveredContentFolder(exeFolder), prepare);
    } catch (const platform::TomarelError& e) {
        dialogs->error(e.text());
        return 1;
    }
    pricelist::TidyAfterKilledRuns(folder);
    try {
        CopyMissingTemplates(folder, DeliveredContentFolder(exeFolder));
    } catch (const platform::TomarelError& e) {
        // Only the trade documents need them; the workstation starts anyway.
        dialogs->warn(e.text());
    }

    // Opened after the folder is prepared. The settings, the shell and the dialogs are declared
    // before the workstation that uses them, so they are destroyed after it.
    platform::SettingsStore settings(SettingsFilePath(folder));
    QtShell shell;
    Workstation workstation(folder, settings, *dialogs, shell);
    TfmTomarelMain& window = workstation.mainWindow();
    if (qtDialogs) {
        // The dialogs were needed before there was a window; from here on their boxes belong to
        // the main window.
        qtDialogs->setParent(&window);
        // Passed as a function, so the file name is asked of the data module when it is needed and
        // not fixed at start.
        qtDialogs->setCatalogue([&workstation] { return workstation.dm().databaseFile(); });
    }

    int screenshotResult = 0;
    if (!line.screenshot.isEmpty()) {
        // Grabs the widget once it has painted, then ends the run.
        const auto grab = [&](QWidget* shown, bool listOpen) {
            // An invalid size means that --screenshot-size was not given, and the widget keeps its
            // own size.
            if (line.screenshotSize.isValid())
                shown->resize(line.screenshotSize);
            // The half second gives the resized widget time to lay out and paint. `shown` and
            // `listOpen` go by value because they are parameters of a call that has returned when
            // the timer fires; the rest are locals of runGui, alive until exec ends.
            QTimer::singleShot(500, &window, [&, shown, listOpen] {
                const bool saved = shown->grab().save(line.screenshot, "PNG");
                if (!saved)
                    err << QStringLiteral("Не удается сохранить снимок окна: ") << line.screenshot << Qt::endl;
                // Success needs both the list opened and the picture saved: a good picture of a
                // window whose list failed to open still gives 1.
                screenshotResult = listOpen && saved ? 0 : 1;
                // The card goes first, as a modal window blocks the main one. Closing the main
                // window then lets exec return.
                if (shown != &window)
                    shown->close();
                window.close();
            });
        };
        // `grab` goes by value: this block ends long before the window starts.
        QObject::connect(&window, &TfmTomarelMain::startFinished, &window, [&, grab](bool listOpen) {
            if (line.screenshotWindow == QStringLiteral("card")) {
                // The card is modal: it is grabbed from inside its own loop.
                QTimer::singleShot(300, &window, [&, grab, listOpen] {
                    if (QWidget* card = QApplication::activeModalWidget())
                        grab(card, listOpen);
                });
                QTimer::singleShot(0, &window, [&] { window.action(QStringLiteral("actItemEdit"))->trigger(); });
                return;
            }
            // Page 2 of the main tabs holds the waybills; the index has to follow if the pages are
            // reordered.
            if (line.screenshotWindow == QStringLiteral("waybills"))
                window.pgcMain()->setCurrentIndex(2);
            grab(&window, listOpen);
        });
    }
    window.show();
    const int rc = app.exec();
    // A screenshot run reports whether the picture came out; an ordinary run passes on the event
    // loop's own code.
    return line.screenshot.isEmpty() ? rc : screenshotResult;
}

} // namespace

const QList<Command>& Commands() { return kCommands; }

bool OpenCommandCatalogue(store::TDM& dm, QTextStream& err, const QStringList& writes)
{
    try {
        // A catalogue that is already open is used as it is. OpenDatabase returning false means
        // there is no catalogue in the folder, while other failures arrive as a TomarelError; both
        // end as a printed line and false.
        if (!dm.isOpen() && !dm.OpenDatabase()) {
            err << climsg::NoCatalogue << dm.workstationFolder() << Qt::endl;
            return false;
        }
        // Commands that only read pass no tables and skip this check. For the others it runs
        // before the first change, so an unsuitable table stops the command with nothing written.
        if (!writes.isEmpty())
            dm.CheckTablesBeforeWriting(writes);
    } catch (const platform::TomarelError& e) {
        err << ConsoleText(e.text()) << Qt::endl;
        return false;
    }
    return true;
}

std::optional<CommandLine> ParseCommandLine(const QStringList& arguments, QString* error)
{
    CommandLine line;
    QStringList priceOptions;
    // Gives callers one form for a mistake: the text goes to `error`, if there is one, and the
    // empty optional is returned.
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return std::optional<CommandLine>();
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const Option option = splitOption(arguments[i]);
        const QString& name = option.name;
        const bool inlineValue = option.hasInlineValue;
        // The option's value, inline or the next argument; empty when missing.
        auto value = [&]() -> std::optional<QString> {
            // An inline value that is empty counts as missing, so "--workdir=" is refused and does
            // not fall back on the next argument.
            if (option.hasInlineValue)
                return option.inlineValue.isEmpty() ? std::nullopt : std::optional<QString>(option.inlineValue);
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
                return std::nullopt;
            // Moves the loop's own index past the value, so this may be called once at most for an
            // option; a second call would swallow the argument after it.
            return arguments[++i];
        };
        if (name == QStringLiteral("--workdir")) {
            const auto v = value();
            if (!v)
                return fail(climsg::MissingValue + name);
            line.workdir = *v;
        } else if (name == QStringLiteral("--screenshot")) {
            const auto v = value();
            if (!v)
                return fail(climsg::MissingValue + name);
            line.screenshot = *v;
        } else if (name == QStringLiteral("--screenshot-window")) {
            const auto v = value();
            if (!v || !QStringList{QStringLiteral("main"), QStringLiteral("card"), QStringLiteral("waybills")}.contains(*v))
                return fail(climsg::MissingValue + name + QStringLiteral(" main|card|waybills"));
            line.screenshotWindow = *v;
        } else if (name == QStringLiteral("--screenshot-size")) {
            const auto v = value();
            const QStringList wh = v ? v->split(QLatin1Char('x')) : QStringList();
            // "1280x800" gives 1280 by 800. A text without exactly one x gives an invalid size,
            // and "axb" gives 0 by 0, which is valid but empty; hence the two tests below.
            line.screenshotSize = wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
            if (!line.screenshotSize.isValid() || line.screenshotSize.isEmpty())
                return fail(climsg::MissingValue + name + QStringLiteral(" WxH"));
        } else if (name == QStringLiteral("--demo") && !inlineValue) {
            // With a value, as in "--demo=1", the option matches no branch and ends as unknown.
            line.demo = true;
        } else if ((name == QStringLiteral("--help") || name == QStringLiteral("-h")) && !inlineValue) {
            // Parsing goes on after --help, so a mistake later on the line is still reported in
            // place of the plain help.
            line.help = true;
        } else if (!priceOptionCommand(name).isEmpty()) {
            // Which command the option belongs to is checked after the loop, as the command may
            // come later on the line. The name alone is kept; the value is read again by the
            // command.
            priceOptions.append(name);
            // value() is called here for its step past the argument. Without it the 3.0 of "--onix
            // 3.0" would be taken as an option of its own and refused.
            if (!isFlagOption(name) && !inlineValue && !value())
                return fail(climsg::MissingValue + name);
            if (isFlagOption(name) && inlineValue)
                return fail(climsg::UnknownOption + arguments[i]);
        } else if (const Command* command = findCommand(name)) {
            // One run does one command, and a second is refused even if it is the same one again.
            if (!line.command.isEmpty())
                return fail(climsg::TwoCommands + line.command + QStringLiteral(", ") + name);
            line.command = name;
            if (!command->argumentName.isEmpty()) {
                const auto v = value();
                if (!v)
                    return fail(climsg::MissingValue + name);
                line.argument = *v;
                if (!command->argument2Name.isEmpty()) {
                    // A second argument may not begin with two dashes, so "--save-order 5
                    // --workdir d" reports the missing FILE and does not write to a file called
                    // --workdir.
                    if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()
                        || arguments[i + 1].startsWith(QStringLiteral("--")))
                        return fail(climsg::MissingValue + name + QLatin1Char(' ') + command->argument2Name);
                    line.argument2 = arguments[++i];
                }
            } else if (inlineValue) {
                // Refuses a value for a command that takes none, such as "--init=x".
                return fail(climsg::UnknownOption + arguments[i]);
            }
        } else {
            return fail(climsg::UnknownOption + arguments[i]);
        }
    }
    // findCommand cannot give null here, because line.command is set from names it has found.
    if (!line.command.isEmpty() && findCommand(line.command)->needsWorkdir && line.workdir.isEmpty())
        return fail(climsg::NeedsWorkdir + line.command);
    // --all-supplies shares the options of --print-supply and is compared under that name. With no
    // command at all line.command is empty, so such an option is refused there too.
    for (const QString& option : priceOptions)
        if (priceOptionCommand(option) != (line.command == kAllSupplies ? QStringLiteral("--print-supply") : line.command))
            return fail(climsg::UnknownOption + option);
    if (!priceOptions.isEmpty()) {
        QString error;
        // Checks the values of --onix and --update now, so a wrong one ends the program before a
        // folder or catalogue is opened. The parsed result is dropped, as runPriceCommand reads it
        // again.
        if (!parsePriceOptions(arguments, &error))
            return fail(error);
    }
    return line;
}

QString UsageText()
{
    // Each call whole on its line, options beside its arguments; what it does
    // on the next line, so that no line runs past a terminal's width for it.
    QList<QPair<QString, QString>> rows{
        {QStringLiteral("tomarel [--workdir DIR] [--demo]"), QStringLiteral("запустить рабочее место")}};
    // Built from the command table, so the help cannot miss a command that the parser accepts.
    for (const Command& c : kCommands) {
        QStringList call{QStringLiteral("tomarel")};
        if (c.needsWorkdir)
            call << QStringLiteral("--workdir DIR");
        call << c.option;
        // Empty parts are left out so that no double spaces appear. For --save-order the line
        // becomes "tomarel --workdir DIR --save-order ORDER_NO FILE".
        for (const QString& part : {c.argumentName, c.argument2Name, c.optionsText})
            if (!part.isEmpty())
                call << part;
        rows.append({call.join(QLatin1Char(' ')), c.description});
    }
    rows.append({QStringLiteral("tomarel --help"), QStringLiteral("вывести этот список")});
    QString text = climsg::Usage + QLatin1Char('\n');
    for (const auto& [call, description] : rows)
        text += QStringLiteral("  ") + call + QStringLiteral("\n      ") + description + QLatin1Char('\n');
    return text;
}

int RunTomarel(int argc, char** argv)
{
    // These three settings hold for the whole process and come first, before a window or a command
    // uses SQLite, XML or the locale.
    store::ConfigureSqliteLibrary();
    onix::KeepXmlBlocksPerThread();
    platform::adoptProgramLocale(QLocale::system());
    QStringList arguments;
    // Decoded by hand because the kind of application object depends on the command, so none
    // exists yet to give its arguments.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QString error;
    const std::optional<CommandLine> line = ParseCommandLine(arguments, &error);
    if (!line || line->help) {
        // Requested help goes to stdout with status 0. After a mistake the same text follows the
        // error on stderr with status 2, which keeps it out of a pipe.
        QTextStream stream(line ? stdout : stderr);
        if (!line)
            stream << error << Qt::endl;
        stream << UsageText();
        return line ? 0 : 2;
    }
    if (line->command.isEmpty())
        return runGui(argc, argv, *line);

    // Commands without a window run without a display.
    if (paints(line->command))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable above must be set before this line, as the GUI application loads its
    // platform plugin while it is constructed. Other commands get the plain core application and
    // need no platform at all.
    std::unique_ptr<QCoreApplication> application = paints(line->command)
                                                        ? std::make_unique<QGuiApplication>(argc, argv)
                                                        : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(kTitle);
    QTextStream out(stdout);
    QTextStream err(stderr);
    CommandContext context{QCoreApplication::applicationDirPath(), out, err};
    if (!line->workdir.isEmpty()) {
        // The settings are tested once here for the commands that have a folder, ahead of the
        // tidying and the command itself. --version may come without one and skips this.
        const platform::SettingsStore settings(SettingsFilePath(QDir(line->workdir).absolutePath()));
        if (const QString why = settings.unreadableReason(); !why.isEmpty()) {
            err << ConsoleText(why) << Qt::endl;
            return 1;
        }
    }
    pricelist::TidyAfterKilledRuns(line->workdir.isEmpty() ? QString() : QDir(line->workdir).absolutePath());
    // Cannot be null: an empty command went to runGui, and the parser accepts no name outside the
    // table. The command's return value is the exit status of the program.
    return findCommand(line->command)->run(*line, context);
}

} // namespace tomarel::app
