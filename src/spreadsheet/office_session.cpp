#include "spreadsheet/office_session.h"

#include "platform/error.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <csignal>

namespace tomarel::spreadsheet {

namespace {

// One pipe per profile: a second soffice on a profile hands its work to the
// first, so the pipe of the profile reaches whichever runs.
QString pipeFor(const QString& profile)
{
    const QByteArray hash = QCryptographicHash::hash(QDir::cleanPath(profile).toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("tomarel-") + QString::fromLatin1(hash.toHex().left(16));
}

} // namespace

bool ProcessAlive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

qint64 OfficeSession::officeProcess() const
{
    if (m_pid <= 0)
        return 0;
    // The launcher may start it from any of its threads.
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(m_pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> pids = children.readAll().simplified().split(' ');
        if (const qint64 child = pids.value(0).toLongLong(); child > 0)
            return child;
    }
    return m_pid;
}

OfficeSession::OfficeSession(OfficeOptions options)
    : m_options(std::move(options)), m_pipe(pipeFor(m_options.profileFolder))
{
}

OfficeSession::~OfficeSession()
{
    // The connection goes before the plugin that holds its code.
    m_office.reset();
    m_connector.reset();
}

void OfficeSession::loadPlugin()
{
    if (m_connector)
        return;
    m_plugin.setFileName(m_options.pluginPath);
    auto factory = reinterpret_cast<ConnectorFactory>(m_plugin.resolve("tomarel_uno_connector"));
    if (!factory)
        throw OfficeFailure(m_plugin.errorString());
    m_connector.reset(factory());
}

std::unique_ptr<Office> OfficeSession::tryConnect()
{
    try {
        return m_connector->connect(m_pipe, m_options.callTimeoutMs);
    } catch (const OfficeFailure&) {
        return nullptr;
    }
}

Office& OfficeSession::office(OfficeKind kind)
{
    const QString& failure = kind == OfficeKind::Excel ? msg::CannotCreateExcel : msg::CannotCreateCalc;
    if (m_office) {
        try {
            m_office->documentCount();
            return *m_office;
        } catch (const OfficeFailure&) {
            // The user closed it, or it died: start afresh.
            m_office.reset();
        }
    }
    try {
        loadPlugin();
    } catch (const OfficeFailure&) {
        throw platform::TomarelError(failure);
    }
    if ((m_office = tryConnect()))
        return *m_office;

    QDir().mkpath(m_options.profileFolder);
    QStringList args{QStringLiteral("-env:UserInstallation=")
                         + QUrl::fromLocalFile(QDir(m_options.profileFolder).absolutePath())
                               .toString(QUrl::FullyEncoded),
                     QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(m_pipe),
                     QStringLiteral("--norestore"), QStringLiteral("--nologo"), QStringLiteral("--nodefault"),
                     QStringLiteral("--nolockcheck")};
    if (m_options.headless)
        args << QStringLiteral("--headless");
    // Detached, so the office outlives the program with the user's documents;
    // without our output channels, which it would otherwise hold open.
    QProcess launcher;
    launcher.setProgram(m_options.program);
    launcher.setArguments(args);
    launcher.setStandardInputFile(QProcess::nullDevice());
    launcher.setStandardOutputFile(QProcess::nullDevice());
    launcher.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!launcher.startDetached(&pid))
        throw platform::TomarelError(failure);
    m_pid = pid;
    // A first start lays out the profile, which takes a while.
    QDeadlineTimer deadline(m_options.startTimeoutMs);
    QDeadlineTimer afterExit(QDeadlineTimer::Forever);
    while (!deadline.hasExpired() && !afterExit.hasExpired()) {
        QThread::msleep(200);
        if ((m_office = tryConnect()))
            return *m_office;
        // It may have handed over to an instance that is still opening the pipe.
        if (afterExit.isForever() && !ProcessAlive(m_pid))
            afterExit.setRemainingTime(3000);
    }
    // It never answered, so it holds nothing of the user's.
    for (const qint64 pid : {officeProcess(), m_pid})
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
    m_pid = 0;
    throw platform::TomarelError(failure);
}

bool OfficeSession::endOwnInstance(int waitMs)
{
    if (m_pid == 0)
        return true;
    if (m_office) {
        try {
            if (m_office->documentCount() > 0)
                return false;
            m_office->terminate();
        } catch (const OfficeFailure&) {
        }
        m_office.reset();
    }
    QDeadlineTimer deadline(waitMs);
    while (ProcessAlive(m_pid) && !deadline.hasExpired())
        QThread::msleep(100);
    const bool ended = !ProcessAlive(m_pid);
    if (ended)
        m_pid = 0;
    return ended;
}

} // namespace tomarel::spreadsheet
