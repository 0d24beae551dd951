// The FTP client (transfer/ftp_client.h) against a real pyftpdlib server on
// 127.0.0.1 that reads windows-1251: remote names, what the listing counts as
// delivered, the passive retry, cancelling and a refused login.

#include "transfer/ftp_client.h"

#include "common/ftp_test_server.h"
#include "common/test_support.h"
#include "platform/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tomarel;
using namespace tomarel::transfer;
using tomarel::test::FtpTestServer;

namespace {

// The uploads' directory on the server; pricelistFile() gives paths inside the same one on disk,
// so both sides of a transfer can be compared.
const QString kDir = QStringLiteral("Pricelist");

// Opening for writing truncates, so a second call with the same name replaces the content. The
// file is closed when f goes out of scope, before the caller uses the path.
QString writeFile(const test::TempDir& dir, const QString& name, const QByteArray& data)
{
    const QString path = dir.file(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

FtpAccount account(const FtpTestServer& server)
{
    return {server.server(), FtpTestServer::kUser, FtpTestServer::kPassword};
}

// The command lines of the server's log that start with `verb`.
QByteArrayList commandsOf(const FtpTestServer& server, const QByteArray& verb, int from = 0)
{
    // A log size noted earlier and passed as from limits the search to the commands sent since
    // then.
    QByteArrayList out;
    const QByteArrayList all = server.commands();
    for (int i = from; i < all.size(); ++i)
        if (all[i].startsWith(verb))
            out << all[i];
    return out;
}

} // namespace

TEST(CleanRemoteName, DropsTheLettersOfTheLastSixCodes)
{
    // In windows-1251 these letters hold the last six codes of the capitals, DA to DF, and of the
    // small letters, FA to FF. "Моя_Семья" thus loses я, ь and я and becomes "Мо_Сем", while Ё and
    // №, which lie elsewhere in the table, stay.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1234567890_Прайс_май.zip", "1234567890_Прайс_май.zip"},
        {"1234567890_Моя_Семья.xml", "1234567890_Мо_Сем.xml"},
        {"ЪЫЬЭЮЯъыьэюя", ""},
        {"АБВ абв Ёё №-price_2.XML", "АБВ абв Ёё №-price_2.XML"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanRemoteName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(FtpClient, StoresUnderTheRootsDirectoryWithTheNameInWindows1251)
{
    FtpTestServer server;
    TOMAREL_REQUIRE_FTP(server);
    test::TempDir local;
    const QByteArray content(5000, 'x');
    const QString file = writeFile(local, QStringLiteral("Прайс_май.zip"), content);
    const QString remote = QStringLiteral("1234567890_Прайс_май.zip");

    FtpClient ftp(account(server));
    ASSERT_EQ(ftp.UploadFile(file, remote, kDir), FtpResult::Done) << ftp.lastError().toStdString();
    // UploadFile opens its own connection and leaves none behind.
    EXPECT_FALSE(ftp.isConnected());
    QFile stored(server.pricelistFile(remote));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), content);

    // The name's own windows-1251 bytes on the wire, from the root down.
    const QByteArrayList stor = commandsOf(server, "STOR");
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(stor.size(), 1);
    EXPECT_EQ(stor[0], "STOR " + platform::toCp1251(remote));
    // Going to the root first makes the relative step into Pricelist independent of the directory
    // the login starts in.
    EXPECT_TRUE(server.commands().contains("CWD /"));
    EXPECT_TRUE(server.commands().contains("CWD Pricelist"));
    // Binary type keeps the server from converting line ends, which would damage an archive.
    EXPECT_TRUE(server.commands().contains("TYPE I"));

    // A second upload replaces the file.
    writeFile(local, QStringLiteral("Прайс_май.zip"), "short");
    ASSERT_EQ(ftp.UploadFile(file, remote, kDir), FtpResult::Done);
    EXPECT_EQ(QFileInfo(server.pricelistFile(remote)).size(), 5);

    EXPECT_EQ(ftp.ListRemoteFiles(kDir), QStringList{remote});
    EXPECT_TRUE(ftp.RemoteFileExists(kDir, remote, 5));
    EXPECT_FALSE(ftp.RemoteFileExists(kDir, remote, 5000)) << "a size that differs is not the file sent";
    // Remote names are compared with their case.
    EXPECT_FALSE(ftp.RemoteFileExists(kDir, remote.toUpper()));
}

TEST(FtpClient, EmptyFilesAndDirectoriesDoNotCountAsDelivered)
{
    FtpTestServer server;
    TOMAREL_REQUIRE_FTP(server);
    // The temporary QFile creates the file and closes it at the end of the statement, leaving zero
    // bytes.
    QFile(server.pricelistFile(QStringLiteral("1_пусто.xml"))).open(QIODevice::WriteOnly);
    // A directory named like a delivered file, so only the entry's kind can rule it out.
    QDir(server.root()).mkpath(QStringLiteral("Pricelist/1_папка.xml"));
    {
        // The block closes the file before the listing, so that its four bytes are on disk and the
        // size matches.
        QFile f(server.pricelistFile(QStringLiteral("1_есть.xml")));
        f.open(QIODevice::WriteOnly);
        f.write("<x/>");
    }

    FtpClient ftp(account(server));
    const QList<RemoteItem> items = ftp.ListRemoteItems(kDir);
    // The raw listing keeps all three entries; it is ListRemoteFiles and RemoteFileExists that
    // leave out the empty file and the directory.
    EXPECT_EQ(items.size(), 3);
    EXPECT_EQ(ftp.ListRemoteFiles(kDir), QStringList{QStringLiteral("1_есть.xml")});
    EXPECT_FALSE(ftp.RemoteFileExists(kDir, QStringLiteral("1_пусто.xml")));
    EXPECT_FALSE(ftp.RemoteFileExists(kDir, QStringLiteral("1_папка.xml")));
    EXPECT_TRUE(ftp.RemoteFileExists(kDir, QStringLiteral("1_есть.xml"), 4));
    // Nothing listed in an empty directory, and no error.
    QDir(server.root()).mkpath(QStringLiteral("Empty"));
    EXPECT_TRUE(ftp.ListRemoteItems(QStringLiteral("Empty")).isEmpty());
}

// A client starts in active mode, and a failed attempt is repeated once in passive mode. The
// switch belongs to the client object and outlasts the upload, which saves later files the failing
// first attempt.
TEST(FtpClient, RefusedActiveModeIsRetriedPassiveAndStaysPassive)
{
    FtpTestServer server({.refuseActive = true});
    TOMAREL_REQUIRE_FTP(server);
    test::TempDir local;
    const QString file = writeFile(local, QStringLiteral("p.xml"), "<ONIXMessage/>");

    FtpClient ftp(account(server));
    EXPECT_FALSE(ftp.passiveMode());
    ASSERT_EQ(ftp.UploadFile(file, QStringLiteral("1_p.xml"), kDir), FtpResult::Done)
        << ftp.lastError().toStdString();
    EXPECT_TRUE(ftp.passiveMode());
    // Either command proves an active attempt, as the library may ask with EPRT or PORT.
    EXPECT_FALSE(commandsOf(server, "EPRT").isEmpty() && commandsOf(server, "PORT").isEmpty())
        << "the first attempt is active";
    EXPECT_TRUE(QFileInfo::exists(server.pricelistFile(QStringLiteral("1_p.xml"))));

    // Marks the end of the first upload in the log, so the checks below see only the second one's
    // commands.
    const int before = server.commands().size();
    ASSERT_EQ(ftp.UploadFile(file, QStringLiteral("2_p.xml"), kDir), FtpResult::Done);
    EXPECT_TRUE(commandsOf(server, "EPRT", before).isEmpty());
    EXPECT_TRUE(commandsOf(server, "PORT", before).isEmpty());
    EXPECT_EQ(commandsOf(server, "STOR", before).size(), 1) << "the next upload starts passive";
}

TEST(FtpClient, BothAttemptsFailingReportTheLibrarysText)
{
    FtpTestServer server;
    TOMAREL_REQUIRE_FTP(server);
    test::TempDir local;
    const QString file = writeFile(local, QStringLiteral("p.xml"), "<x/>");
    FtpClient ftp(account(server));
    EXPECT_EQ(ftp.UploadFile(file, QStringLiteral("p.xml"), QStringLiteral("NoSuchDir")), FtpResult::Failed);
    EXPECT_FALSE(ftp.lastError().isEmpty());
    // Each attempt changes directory once, so two commands mean the first try and a single retry.
    EXPECT_EQ(commandsOf(server, "CWD NoSuchDir").size(), 2) << "one retry";

    FtpClient wrong({server.server(), FtpTestServer::kUser, QStringLiteral("wrong")});
    EXPECT_FALSE(wrong.ConnectServer());
    // Tells a rejected password from a server that could not be reached.
    EXPECT_TRUE(wrong.loginRefused());

    // A server setting that is more than host and port never reaches the URL.
    for (const QString& bad : {QStringLiteral("user:pw@127.0.0.1"), QStringLiteral("127.0.0.1/x"), QStringLiteral("a b")}) {
        FtpClient other({bad, FtpTestServer::kUser, FtpTestServer::kPassword});
        EXPECT_FALSE(other.ConnectServer()) << bad.toStdString();
        // The message ends with the setting itself, so the user sees which value was turned down.
        EXPECT_TRUE(other.lastError().endsWith(bad));
    }

    // A name that windows-1251 cannot carry, or that would break the command line, is not sent.
    for (const QString& name : {QStringLiteral("a\r\nDELE x"), QStringLiteral("日本.xml")}) {
        // Sent as it stands, the first name would end the STOR line early and pass "DELE x" to the
        // server as a command of its own.
        EXPECT_EQ(ftp.UploadFile(file, name, QStringLiteral("Pricelist")), FtpResult::Failed);
        EXPECT_TRUE(ftp.lastError().startsWith(ftpmsg::BadRemoteName));
    }
}

TEST(FtpClient, ACancelledUploadStopsWithoutRetry)
{
    FtpTestServer server({.throttle = 20000});
    TOMAREL_REQUIRE_FTP(server);
    test::TempDir local;
    const QString file = writeFile(local, QStringLiteral("big.zip"), QByteArray(400000, 'z'));
    FtpClient ftp(account(server));
    qint64 seen = 0;
    // Returning true lets the transfer go on, and false cancels it. Calls with nothing sent yet
    // return true, so the cancel comes at the first call that reports sent bytes.
    ftp.setProgress([&](qint64 done, qint64 total) {
        // The total is checked only once bytes have moved; earlier calls are not held to it.
        if (done > 0) {
            EXPECT_EQ(total, 400000);
        }
        seen = done;
        return done == 0;
    });
    EXPECT_EQ(ftp.UploadFile(file, QStringLiteral("big.zip"), kDir), FtpResult::Cancelled);
    EXPECT_GT(seen, 0);
    // Passive mode is switched on by the retry, so false here shows that none was made, as does
    // the single STOR below.
    EXPECT_FALSE(ftp.passiveMode()) << "a cancel is no failure to retry";
    EXPECT_FALSE(ftp.TransferActive());
    EXPECT_FALSE(ftp.isConnected());
    EXPECT_EQ(commandsOf(server, "STOR").size(), 1);
    // What arrived before the cancel may lie on the server under the full name; the size check
    // keeps it from counting as delivered.
    EXPECT_FALSE(ftp.RemoteFileExists(kDir, QStringLiteral("big.zip"), 400000));
}

TEST(FtpClient, AServerThatStopsTakingBytesEndsInAnErrorAfterTheStallTime)
{
    FtpTestServer server({.throttle = 1});
    TOMAREL_REQUIRE_FTP(server);
    test::TempDir local;
    // Four MiB, 4194304 bytes, is meant to be more than the socket buffers can take in; a small
    // file could vanish into them and seem sent with no stall.
    const QString file = writeFile(local, QStringLiteral("big.zip"), QByteArray(4 << 20, 'z'));
    FtpClient ftp(account(server));
    // The limit is cut to two seconds to keep the test short, and the same number must appear in
    // the error text.
    ftp.setStallSeconds(2);
    EXPECT_EQ(ftp.UploadFile(file, QStringLiteral("big.zip"), kDir), FtpResult::Failed);
    EXPECT_EQ(ftp.lastError(), ftpmsg::Stalled.arg(2));
    EXPECT_FALSE(ftp.TransferActive());
    EXPECT_TRUE(ftp.partlySent()) << "what the server took lies there under the file's name";

    // A refused connection names the server and port before the library's words.
    FtpClient nobody({QStringLiteral("127.0.0.1:1"), FtpTestServer::kUser, FtpTestServer::kPassword});
    EXPECT_EQ(nobody.UploadFile(file, QStringLiteral("big.zip"), kDir), FtpResult::Failed);
    EXPECT_TRUE(nobody.lastError().startsWith(QStringLiteral("Не удается подключиться к серверу 127.0.0.1:1: ")))
        << nobody.lastError().toStdString();
    EXPECT_GT(nobody.lastError().size(), ftpmsg::ConnectFailed.size() + 12);
    // No connection was made, so no partial file can be there, unlike after the stall.
    EXPECT_FALSE(nobody.partlySent());
    FtpClient noPort({QStringLiteral("127.0.0.1"), FtpTestServer::kUser, QStringLiteral("wrong")});
    if (!noPort.ConnectServer()) {
        // A setting without a port is reported with 21, the standard FTP port.
        EXPECT_TRUE(noPort.lastError().startsWith(QStringLiteral("Не удается подключиться к серверу 127.0.0.1:21: ")));
    }
}
