/*
 * Finds or starts one soffice per profile and keeps a single connection to it, which spreadsheet
 * commands share. A request goes through connected(), which tries the open connection, then the
 * profile's pipe, and only then launches a process and polls the pipe until it answers. m_pid is
 * set only by a launch, so the two functions that end an instance leave alone an office that was
 * merely found running. Finished documents leave through present(), either as a window or as a
 * stored file whose path waits in m_presented. OfficeFailure is turned into TomarelError on the
 * way to the caller.
 */
#include "spreadsheet/office_session.h"

#include "platform/error.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <utility>

namespace tomarel::spreadsheet {

namespace {

// One pipe per profile: a second soffice on a profile hands its work to the
// first, so the pipe of the profile reaches whichever runs.
QString pipeFor(const QString& profile)
{
    // cleanPath makes "/a/b/" and "/a/b" hash alike, so both spellings reach the same pipe. The
    // first 16 hex digits keep the name short and free of characters that would upset the --accept
    // option.
    const QByteArray hash = QCryptographicHash::hash(QDir::cleanPath(profile).toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("tomarel-") + QString::fromLatin1(hash.toHex().left(16));
}

} // namespace

bool ProcessAlive(qint64 pid)
{
    // Signal 0 delivers nothing and only checks the process. Zero and negative pids are refused
    // first because kill() would take them as process groups.
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // With no readable stat the state is unknown, and the answer of kill() stands.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The process name stands in parentheses and may itself contain spaces or ')', so the last ')'
    // is the one that counts. In "4711 (soffice.bin) Z 1" the state letter is two characters after
    // it.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

qint64 OfficeSession::officeProcess() const
{
    if (m_pid <= 0)
        return 0;
    // The launcher may start it from any of its threads.
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(m_pid));
    // The kernel lists children per thread, so each thread's list is read and the first child
    // found is returned.
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> pids = children.readAll().simplified().split(' ');
        // An empty list yields 0 here, and the search moves on to the next thread.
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
    // The program ends: a headless office of ours has no one to serve.
    endHeadlessInstance();
    // The connection goes before the plugin that holds its code.
    m_office.reset();
    m_connector.reset();
}

QString StartFailureText(OfficeKind kind, const QString& reason)
{
    return (kind == OfficeKind::Excel ? msg::CannotCreateExcel : msg::CannotCreateCalc) + QLatin1Char('\n')
        + msg::CannotStart.arg(reason);
}

bool OfficeCanShowWindows(const QString& program, const QProcessEnvironment& env)
{
    if (env.value(QStringLiteral("DISPLAY")).isEmpty() && env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return false;
    if (env.value(QStringLiteral("SAL_USE_VCLPLUGIN")) == QLatin1String("svp"))
        return false;
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return false;
    // The soffice on the PATH is often a symlink; the modules lie beside its target, so the link
    // is resolved before the folder is taken.
    const QDir folder = QFileInfo(QFileInfo(found).canonicalFilePath()).absoluteDir();
    return !folder.entryList({QStringLiteral("libvclplug_*.so")}, QDir::Files).isEmpty();
}

QProcessEnvironment OfficeEnvironment(const QProcessEnvironment& env)
{
    // The character set comes from the first of these that is set.
    QString locale;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (locale.isEmpty())
            locale = env.value(QString::fromLatin1(name));
    // "ru_RU.UTF-8@euro" gives "utf-8"; a plain "C" has no dot and gives an empty codeset, which
    // counts as not UTF-8.
    const QString codeset = locale.section(QLatin1Char('.'), 1).section(QLatin1Char('@'), 0, 0).toLower();
    if (codeset == QLatin1String("utf-8") || codeset == QLatin1String("utf8"))
        return env;
    QProcessEnvironment fixed = env;
    // LC_ALL overrides LC_CTYPE, so where it is present it must be replaced itself. Otherwise only
    // the character type changes and the other locale categories stay as they were.
    if (fixed.contains(QStringLiteral("LC_ALL")))
        fixed.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    else
        fixed.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
    return fixed;
}

void OfficeSession::loadPlugin()
{
    if (m_connector)
        return;
    m_plugin.setFileName(m_options.pluginPath);
    auto factory = reinterpret_cast<ConnectorFactory>(m_plugin.resolve("tomarel_uno_connector"));
    // resolve() loads the library on demand, so a null covers both a file that does not load and a
    // missing symbol.
    if (!factory)
        throw OfficeFailure(m_plugin.errorString());
    m_connector.reset(factory());
}

std::unique_ptr<Office> OfficeSession::tryConnect(QString* why)
{
    // Only OfficeFailure becomes a null result, which lets connected() poll with this function
    // while the office is still starting.
    try {
        return m_connector->connect(m_pipe, m_options.callTimeoutMs);
    } catch (const OfficeFailure& e) {
        if (why)
            *why = e.reason();
        return nullptr;
    }
}

bool OfficeSession::showsWindows() const
{
    return !m_options.headless && OfficeCanShowWindows(m_options.program);
}

Office& OfficeSession::office(OfficeKind kind)
{
    const bool headless = !showsWindows();
    // A headless instance of ours cannot show what the user asks for now.
    if (!headless && startedHeadless())
        endHeadlessInstance();
    return connected(kind, headless);
}

Office& OfficeSession::hiddenOffice(OfficeKind kind) { return connected(kind, true); }

Office& OfficeSession::connected(OfficeKind kind, bool headless)
{
    if (m_office) {
        try {
            // The count is discarded; the call only proves that the office still answers.
            m_office->documentCount();
            return *m_office;
        } catch (const OfficeFailure&) {
            // The user closed it, or it died: start afresh.
            m_office.reset();
        }
    }
    try {
        loadPlugin();
    } catch (const OfficeFailure& e) {
        throw platform::TomarelError(StartFailureText(kind, msg::PluginFailed.arg(e.reason())));
    }
    if ((m_office = tryConnect()))
        return *m_office;
    // Checked after the pipe, so an office already running is used even when the program cannot be
    // found.
    if (QStandardPaths::findExecutable(m_options.program).isEmpty())
        throw platform::TomarelError(StartFailureText(kind, msg::ProgramNotFound.arg(m_options.program)));

    QDir().mkpath(m_options.profileFolder);
    // The option takes a URL, not a path, hence the absolute path with spaces and Cyrillic
    // percent-encoded.
    QStringList args{QStringLiteral("-env:UserInstallation=")
                         + QUrl::fromLocalFile(QDir(m_options.profileFolder).absolutePath())
                               .toString(QUrl::FullyEncoded),
                     QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(m_pipe),
                     QStringLiteral("--norestore"), QStringLiteral("--nologo"), QStringLiteral("--nodefault"),
                     QStringLiteral("--nolockcheck")};
    if (headless)
        args << QStringLiteral("--headless");
    // Detached, so the office outlives the program with the user's documents;
    // without our output channels, which it would otherwise hold open.
    QProcess launcher;
    launcher.setProgram(m_options.program);
    launcher.setArguments(args);
    launcher.setProcessEnvironment(OfficeEnvironment());
    launcher.setStandardInputFile(QProcess::nullDevice());
    launcher.setStandardOutputFile(QProcess::nullDevice());
    launcher.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!launcher.startDetached(&pid))
        throw platform::TomarelError(StartFailureText(kind, launcher.errorString()));
    m_pid = pid;
    m_headless = headless;
    // A first start lays out the profile, which takes a while.
    QDeadlineTimer deadline(m_options.startTimeoutMs);
    // Stays at Forever while the launched process lives. Once it is gone, 3 seconds remain: with a
    // 60 s limit, an exit after 1 s ends the wait at about 4 s.
    QDeadlineTimer afterExit(QDeadlineTimer::Forever);
    QString why;
    while (!deadline.hasExpired() && !afterExit.hasExpired()) {
        QThread::msleep(200);
        if ((m_office = tryConnect(&why)))
            return *m_office;
        // It may have handed over to an instance that is still opening the pipe.
        if (afterExit.isForever() && !ProcessAlive(m_pid))
            afterExit.setRemainingTime(3000);
    }
    // It never answered, so it holds nothing of the user's.
    for (const qint64 pid : {officeProcess(), m_pid})
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
    // Cleared so that no later call signals a pid the system may have given to another process.
    m_pid = 0;
    throw platform::TomarelError(
        StartFailureText(kind, msg::NoAnswer.arg(m_options.startTimeoutMs / 1000).arg(why.section(QLatin1String(" at "), 0, 0))));
}

void OfficeSession::present(std::unique_ptr<Document> document, const QString& fileName)
{
    if (!document)
        return;
    if (showsWindows()) {
        try {
            document->show();
        } catch (const OfficeFailure& e) {
            throw platform::TomarelError(FillFailureText(e));
        }
        return;
    }
    const QString path = QDir(m_options.documentsFolder).filePath(fileName);
    try {
        // Thrown inside the try so that a missing folder is reported with the same text as a
        // failed store.
        if (!QDir().mkpath(m_options.documentsFolder))
            throw OfficeFailure(QStringLiteral("не удается создать папку ") + m_options.documentsFolder);
        document->storeTo(path);
        document->close();
    } catch (const OfficeFailure& e) {
        throw platform::TomarelError(msg::StoreFailed.arg(path, e.reason()));
    }
    // Reached only when both storing and closing succeeded, so takePresented() lists no file from
    // a failed attempt.
    m_presented.append(path);
}

QStringList OfficeSession::takePresented() { return std::exchange(m_presented, {}); }

bool OfficeSession::endOwnInstance(int waitMs)
{
    if (m_pid == 0)
        return true;
    if (m_office) {
        try {
            // The connection is kept in this case, and the next command goes on using it.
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
    // The process decides, not the outcome of terminate(). If it outlasts the wait, m_pid is kept
    // and a later call can try again.
    const bool ended = !ProcessAlive(m_pid);
    if (ended)
        m_pid = 0;
    return ended;
}

void OfficeSession::endHeadlessInstance(int waitMs)
{
    if (!startedHeadless())
        return;
    // Must be read before terminate(): once the launcher is gone, its /proc entry no longer leads
    // to the child.
    const qint64 office = officeProcess();
    if (m_office) {
        try {
            m_office->terminate();
        } catch (const OfficeFailure&) {
        }
        m_office.reset();
    }
    QDeadlineTimer deadline(waitMs);
    // Both are awaited because the launcher and its child may end at different moments.
    while ((ProcessAlive(m_pid) || ProcessAlive(office)) && !deadline.hasExpired())
        QThread::msleep(50);
    // One that will not end holds nothing anyone sees.
    for (const qint64 pid : {office, m_pid})
        if (ProcessAlive(pid))
            ::kill(pid_t(pid), SIGKILL);
    m_pid = 0;
}

} // namespace tomarel::spreadsheet
