#pragma once

#include "common/test_support.h"
#include "spreadsheet/office_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <memory>

namespace tomarel::test {

// The UNO plugin built beside the program.
inline QString unoPluginPath() { return QStringLiteral(TOMAREL_BINARY_DIR "/src/app/tomarel_uno.so"); }

// Options for a headless soffice on a fresh private profile inside `folder`.
inline spreadsheet::OfficeOptions headlessOffice(const QString& folder)
{
    spreadsheet::OfficeOptions o;
    o.pluginPath = unoPluginPath();
    o.profileFolder = QDir(folder).filePath(QStringLiteral("office-profile"));
    o.documentsFolder = QDir(folder).filePath(QStringLiteral("Documents"));
    o.headless = true;
    return o;
}

// What a printed document shows: the text of a PDF the office stored, as pdftotext reads it.
inline QString printedText(spreadsheet::Document& doc, const QString& pdf)
{
    doc.storeTo(pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Whether any soffice runs on the profile folder (whoever started it).
inline bool officeRunsOn(const QString& profileFolder)
{
    const QByteArray needle = QDir(profileFolder).absolutePath().toUtf8();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (pid.toLongLong() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle)
            && spreadsheet::ProcessAlive(pid.toLongLong()))
            return true;
    }
    return false;
}

// Ends the soffice a test started, whatever the test left behind.
inline void endOffice(spreadsheet::OfficeSession& session)
{
    const qint64 pids[] = {session.officeProcess(), session.startedProcess()};
    for (const qint64 pid : pids)
        if (pid > 0)
            ::kill(pid_t(pid), SIGCONT); // a test may have stopped it
    if (session.endOwnInstance(15000))
        return;
    for (const qint64 pid : pids)
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
}

// A test with its own headless soffice, started at the first office() call and always ended.
class OfficeTest : public ::testing::Test {
protected:
    void SetUp() override { m_session = std::make_unique<spreadsheet::OfficeSession>(headlessOffice(m_dir.path())); }
    void TearDown() override
    {
        endOffice(*m_session);
        m_session.reset();
    }
    spreadsheet::Office& office() { return m_session->office(spreadsheet::OfficeKind::Calc); }

    TempDir m_dir;
    std::unique_ptr<spreadsheet::OfficeSession> m_session;
};

} // namespace tomarel::test
