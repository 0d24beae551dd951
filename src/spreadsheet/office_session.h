#pragma once

#include "spreadsheet/office.h"

#include <QLibrary>
#include <QString>

#include <memory>

// The office the workstation works with: its own soffice on a private
// profile, started at the first spreadsheet command and reused while it
// lives. The documents are left open for the user, so the session never
// ends an instance that holds any.
namespace tomarel::spreadsheet {

// Which command family asks: the texts of a failed start differ.
enum class OfficeKind { Excel, Calc };

namespace msg {
inline const QString CannotCreateExcel = QStringLiteral("Не удается создать объект Excel");
inline const QString CannotCreateCalc = QStringLiteral("Не удается создать объект OpenOffice");
// %1: the reason the office gave.
inline const QString FillFailed = QStringLiteral("Ошибка при заполнении документа: %1");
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
};

class OfficeSession {
public:
    explicit OfficeSession(OfficeOptions options);
    ~OfficeSession();
    OfficeSession(const OfficeSession&) = delete;
    OfficeSession& operator=(const OfficeSession&) = delete;

    // The connected office; starts soffice when none answers on this
    // profile's pipe. A failure throws platform::TomarelError with the kind's text.
    Office& office(OfficeKind kind);
    // Ends the soffice this session started when it holds no document;
    // true when none of ours is left running.
    bool endOwnInstance(int waitMs = 15000);
    // The soffice this session started (0 when it found one running or started none).
    qint64 startedProcess() const { return m_pid; }
    // The office process proper behind the started one (the launcher's child), or the started one.
    qint64 officeProcess() const;
    const QString& pipeName() const { return m_pipe; }

private:
    std::unique_ptr<Office> tryConnect();
    void loadPlugin();

    OfficeOptions m_options;
    QString m_pipe;
    QLibrary m_plugin;
    std::unique_ptr<Connector> m_connector;
    std::unique_ptr<Office> m_office;
    qint64 m_pid = 0;
};

// Whether the process still runs (a zombie does not).
bool ProcessAlive(qint64 pid);

// The text for an office failure in the middle of a document.
inline QString FillFailureText(const OfficeFailure& e) { return msg::FillFailed.arg(e.reason()); }

} // namespace tomarel::spreadsheet
