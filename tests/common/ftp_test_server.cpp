/*
 * Runs a Python FTP server as a child process for as long as the object lives. The constructor
 * passes it the folders and login and learns the port from the first line it prints; the server's
 * command log is read back from a separate work folder, away from the served files.
 */
#include "common/ftp_test_server.h"

#include <QDir>
#include <QFile>

namespace tomarel::test {

FtpTestServer::FtpTestServer(const Options& options)
{
    QDir(m_root.path()).mkpath(QStringLiteral("Pricelist"));
    QStringList args{QStringLiteral(TOMAREL_SOURCE_DIR "/tests/common/ftp_server.py"), m_root.path(),
                     m_work.filePath(QStringLiteral("commands.log")), kUser, kPassword};
    if (options.refuseActive)
        args << QStringLiteral("--refuse-active");
    if (options.truncate)
        args << QStringLiteral("--truncate");
    if (options.throttle > 0)
        args << QStringLiteral("--throttle") << QString::number(options.throttle);
    // The channels stay apart because standard output carries the port and standard error the
    // reason for a failure.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Debian's python, which has Debian's pyftpdlib.
    m_process->start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process->waitForStarted(10000)) {
        m_why = m_process->errorString();
        return;
    }
    // Ends with a full line or with the server's exit; in the latter case the line is empty and
    // the port becomes 0.
    while (m_process->state() == QProcess::Running && !m_process->canReadLine())
        m_process->waitForReadyRead(10000);
    m_port = m_process->readLine().trimmed().toInt();
    if (m_port <= 0)
        m_why = QString::fromUtf8(m_process->readAllStandardError());
}

FtpTestServer::~FtpTestServer()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        // Waits for the exit before the members, and with them the temporary folders, are
        // destroyed.
        m_process->waitForFinished(10000);
    }
}

QString FtpTestServer::server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

QString FtpTestServer::pricelistFile(const QString& name) const
{
    return QDir(m_root.path()).filePath(QStringLiteral("Pricelist/") + name);
}

QByteArrayList FtpTestServer::commands() const
{
    QFile f(m_work.filePath(QStringLiteral("commands.log")));
    QByteArrayList lines;
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    // The log holds one command a line in hex, which keeps non-ASCII bytes exact.
    for (const QByteArray& hex : f.readAll().split('\n'))
        if (!hex.isEmpty())
            lines << QByteArray::fromHex(hex);
    return lines;
}

} // namespace tomarel::test
