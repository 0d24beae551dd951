#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace tomarel::store {
class TDM;
}

namespace tomarel::app {

// Messages of the command line.
namespace climsg {
inline const QString UnknownOption = QStringLiteral("Неизвестный параметр командной строки: ");
inline const QString MissingValue = QStringLiteral("Не указано значение параметра: ");
inline const QString TwoCommands = QStringLiteral("Можно указать только одну команду: ");
inline const QString NeedsWorkdir = QStringLiteral("Команда требует указать папку рабочего места (--workdir DIR): ");
inline const QString NoCatalogue = QStringLiteral("В папке рабочего места нет базы данных каталога: ");
inline const QString Usage = QStringLiteral("Использование:");
inline const QString NoOwner = QStringLiteral("Не найдены реквизиты поставщика (владельца каталога)");
// After the message of an over-long value that stopped the import.
inline const QString CutLongValuesHint =
    QStringLiteral(" Сократите значение в файле или загрузите с параметром --cut-long-values");
} // namespace climsg

// What the command line asks for. Without a command the workstation starts.
struct CommandLine {
    QString workdir;
    bool demo = false;
    bool help = false;
    // Hidden: grab a window once the list is open, save it as PNG, exit. The
    // window is "main", "card" (the current product's card) or "waybills"
    // (the main window on that tab); a size (WxH) resizes it first.
    QString screenshot;
    QString screenshotWindow = QStringLiteral("main");
    QSize screenshotSize;
    // The option of the command (e.g. "--init"), empty for the GUI.
    QString command;
    QString argument;
    QString argument2; // of a command with two arguments
};

struct CommandContext;

// One command of the table: its option, whether it takes a file argument,
// whether it needs --workdir, and what it runs. Non-GUI commands run on a
// QCoreApplication and report to stdout/stderr; they return the exit code.
struct Command {
    QString option;
    QString argumentName; // empty: no argument
    bool needsWorkdir;
    QString description;
    int (*run)(const CommandLine& line, CommandContext& context);
    QString argument2Name = {}; // a second argument after the first, or empty
    QString optionsText = {};   // the command's own options, as the usage shows them
};

const QList<Command>& Commands();

// Parses the arguments (without the program name). On a mistake returns
// nothing and sets `error` to a Russian text.
std::optional<CommandLine> ParseCommandLine(const QStringList& arguments, QString* error);

QString UsageText();

// Opens the workstation's catalogue for a command without a window; false,
// with the reason on `err`, when there is none or it does not open.
bool OpenCommandCatalogue(store::TDM& dm, QTextStream& err, const QStringList& writes = {});

// The program: parses, creates the application object the command needs and
// runs it. Returns the process exit code.
int RunTomarel(int argc, char** argv);

} // namespace tomarel::app
