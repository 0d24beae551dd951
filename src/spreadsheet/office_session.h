#pragma once

#include "spreadsheet/office.h"

#include <QLibrary>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// The office the workstation works with: its own soffice on a private
// profile, started at the first spreadsheet command and reused while it
// lives. A document for the user is shown in the office's window and left
// open there. Where no office can show a window (no display, or a
// headless-only LibreOffice, whose soffice dies when a document is shown)
// the office runs headless: the document is stored as a file for the
// desktop's program instead, and the instance ends with its command.
namespace tomarel::spreadsheet {

// Which command family asks: the texts of a failed start differ.
enum class OfficeKind { Excel, Calc };

namespace msg {
inline const QString CannotCreateExcel = QStringLiteral("Не удается создать объект Excel");
inline const QString CannotCreateCalc = QStringLiteral("Не удается создать объект OpenOffice");
// Follows either of the two on its own line; %1: why.
inline const QString CannotStart =
    QStringLiteral("Не удается запустить LibreOffice Calc: %1. Проверьте, что установлен пакет libreoffice-calc");
inline const QString ProgramNotFound = QStringLiteral("программа %1 не найдена");
inline const QString NoAnswer = QStringLiteral("LibreOffice не ответил за %1 с (%2)");
inline const QString PluginFailed = QStringLiteral("не загружается модуль связи с LibreOffice (%1)");
// %1: the reason the office gave.
inline const QString FillFailed = QStringLiteral(
    "Ошибка при заполнении документа: %1. Повторите команду; если ошибка повторится, закройте LibreOffice и "
    "проверьте, что установлен пакет libreoffice-calc");
// %1: the file, %2: the office's words.
inline const QString StoreFailed =
    QStringLiteral("Не удается сохранить документ %1: %2. Закройте его, если он открыт в другой программе, и "
                   "повторите команду");
} // namespace msg

struct OfficeOptions {
    QString pluginPath;    // the UNO plugin (tomarel_uno.so)
    QString profileFolder; // soffice's private profile, created on its first start
    bool headless = false;
    QString program = QStringLiteral("soffice");
    int startTimeoutMs = 60000;
    // A call the office has not answered by then fails; a document command
    // therefore ends within that time when the office hangs.
    int callTimeoutMs = 20000;
    // Where a document for the user is stored when no office can show it.
    QString documentsFolder;
};

// Whether the office can show a document's window: a display to show it on
// and a LibreOffice with a window system (a libvclplug_* module beside its
// soffice; the headless-only packages have none). SAL_USE_VCLPLUGIN=svp
// asks for none.
bool OfficeCanShowWindows(const QString& program,
                          const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// The environment soffice is started in: LibreOffice reads file names in the
// locale's character set, so under a locale that is not UTF-8 (LANG=C) it
// gets C.UTF-8 for its characters, or it fails on Cyrillic paths.
QProcessEnvironment OfficeEnvironment(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

class OfficeSession {
public:
    explicit OfficeSession(OfficeOptions options);
    ~OfficeSession();
    OfficeSession(const OfficeSession&) = delete;
    OfficeSession& operator=(const OfficeSession&) = delete;

    // The connected office for documents the user will see; starts soffice
    // when none answers on this profile's pipe, with a window system when
    // showsWindows(). A failure throws platform::TomarelError with the kind's
    // text and the reason.
    Office& office(OfficeKind kind);
    // The same for documents nobody sees (a sheet read in): a running office
    // of the profile, else a headless one.
    Office& hiddenOffice(OfficeKind kind);
    // Whether documents are shown in the office's window (else stored).
    bool showsWindows() const;
    // Hands a finished document to the user: shown in its window, or stored
    // as `fileName` in the documents folder and closed (takePresented() then
    // lists it). Office failures come as platform::TomarelError.
    void present(std::unique_ptr<Document> document, const QString& fileName);
    // The files present() stored since the last call.
    QStringList takePresented();
    // Ends the soffice this session started when it holds no document;
    // true when none of ours is left running.
    bool endOwnInstance(int waitMs = 15000);
    // Ends the soffice this session started headless, whatever it holds (no
    // one sees its documents): at the end of a command and of the program.
    void endHeadlessInstance(int waitMs = 15000);
    // Whether the soffice this session started runs headless.
    bool startedHeadless() const { return m_pid > 0 && m_headless; }
    // The soffice this session started (0 when it found one running or started none).
    qint64 startedProcess() const { return m_pid; }
    // The office process proper behind the started one (the launcher's child), or the started one.
    qint64 officeProcess() const;
    const QString& pipeName() const { return m_pipe; }

private:
    std::unique_ptr<Office> tryConnect(QString* why = nullptr);
    void loadPlugin();
    Office& connected(OfficeKind kind, bool headless);

    OfficeOptions m_options;
    QString m_pipe;
    QLibrary m_plugin;
    std::unique_ptr<Connector> m_connector;
    std::unique_ptr<Office> m_office;
    qint64 m_pid = 0;
    bool m_headless = false;
    QStringList m_presented;
};

// Whether the process still runs (a zombie does not).
bool ProcessAlive(qint64 pid);

// The text for an office failure in the middle of a document.
inline QString FillFailureText(const OfficeFailure& e) { return msg::FillFailed.arg(e.reason()); }
// A failed start of the office for a command of `kind`.
QString StartFailureText(OfficeKind kind, const QString& reason);

} // namespace tomarel::spreadsheet
