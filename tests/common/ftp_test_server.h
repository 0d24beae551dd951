#pragma once

#include <QByteArrayList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tomarel::test {

// A pyftpdlib server on 127.0.0.1 at a free port, serving a fresh folder;
// stopped with this object. started() is false (and why() says why) when it
// could not start (Debian's python3-pyftpdlib is one of the test peers).
class FtpTestServer {
public:
    struct Options {
        bool refuseActive = false;
        int throttle = 0; // bytes a second the server reads, 0 for no limit
        bool truncate = false; // every file received is cut to half its size
    };
    static inline const QString kUser = QStringLiteral("publisher");
    static inline const QString kPassword = QStringLiteral("s3cret-пароль");

    FtpTestServer() : FtpTestServer(Options{}) {}
    explicit FtpTestServer(const Options& options);
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    bool started() const { return m_port > 0; }
    const QString& why() const { return m_why; }
    int port() const { return m_port; }
    // "127.0.0.1:PORT", as the setting "Server" names it.
    QString server() const;
    // The server's root folder; "Pricelist" exists below it.
    QString root() const { return m_root.path(); }
    QString pricelistFile(const QString& name) const;
    // Every command line received so far, as the bytes on the wire.
    QByteArrayList commands() const;

private:
    QTemporaryDir m_root;
    QTemporaryDir m_work;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_why;
};

} // namespace tomarel::test

// Ends the current test as failed when the FTP server did not start.
#define TOMAREL_REQUIRE_FTP(server) ASSERT_TRUE((server).started()) << (server).why().toStdString()
