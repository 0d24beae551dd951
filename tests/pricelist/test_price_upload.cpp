// Sending a price-list file (pricelist/price_upload.h) to a real pyftpdlib
// server on 127.0.0.1: the stored names, the messages of each way out, the
// size check after the upload, and where the password comes from.

#include "pricelist/price_upload.h"

#include "common/ftp_test_server.h"
#include "platform/codepage.h"
#include "platform/secret_store.h"
#include "test_price_fixture.h"
#include "transfer/ftp_password.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

using namespace tomarel;
using namespace tomarel::pricelist;
using tomarel::platform::ScriptedDialogs;
using tomarel::test::FtpTestServer;
using tomarel::test::Station;

namespace {

// The INN goes into FromSAN, which is where the refusal test makes a file foreign to the owner.
// The root has neither a release nor a namespace, unlike the standard file further down. The file
// lives in the caller's folder, so that folder must outlast the returned path.
QString writeList(const test::TempDir& dir, const QString& name, const QString& inn = test::kOwnerInn)
{
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ONIXMessage><Header><FromSAN>%1"
                                       "</FromSAN></Header><Product><RecordReference>A-1</RecordReference>"
                                       "<NotificationType>03</NotificationType></Product></ONIXMessage>")
                            .arg(inn);
    const QString path = dir.file(name);
    // Being local, the QFile is closed and flushed on return, so the whole text is on disk before
    // a caller sends the file or asks for its size.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml.toUtf8());
    return path;
}

// Keeps secrets in a plain hash, so a test can put a password in beforehand or look afterwards at
// what was saved, without touching a real store.
class MemorySecrets : public platform::SecretStore {
public:
    QHash<QString, QString> stored;
    std::optional<QString> readSecret(const QString& key) override
    {
        // An absent key gives nullopt, while a key stored with an empty secret gives that empty
        // string; the caller can tell the two apart.
        if (!stored.contains(key))
            return std::nullopt;
        return stored.value(key);
    }
    bool writeSecret(const QString& key, const QString& secret) override
    {
        stored.insert(key, secret);
        return true;
    }
    void deleteSecret(const QString& key) override { stored.remove(key); }
};

// A station, a server and the upload's pieces, the password typed by the user.
struct Upload {
    // The order of the members matters, since they are built from top to bottom: passwords holds a
    // pointer to secrets, and ftp takes its address from server, so both must come after what they
    // use.
    Station s;
    FtpTestServer server;
    test::TempDir local;
    MemoryProtocol protocol;
    MemorySecrets secrets;
    transfer::FtpPasswords passwords{&secrets};
    transfer::FtpClient ftp;

    // The client gets an empty password here; the real one has to come through passwords, either
    // from the store or from the scripted dialog.
    explicit Upload(const FtpTestServer::Options& options = {})
        : server(options), ftp({server.server(), FtpTestServer::kUser, QString()})
    {
    }
    UploadOutcome send(const QString& file)
    {
        // A new PriceListUpload is made for each call. What carries over from one send to the next
        // is therefore held outside it: the connection in ftp, the passwords and the secret store.
        return PriceListUpload(*s.dm, s.dialogs, protocol, ftp, &passwords).SendPriceList(file);
    }
};

} // namespace

TEST(PriceListUpload, StoresTheFileUnderTheOwnersInnAndReportsIt)
{
    Upload u;
    TOMAREL_REQUIRE_FTP(u.server);
    const struct {
        // Both names gain the INN and an underscore in front. In the second row the letters ь and
        // я also drop out, so Моя_Семья.xml is stored as Мо_Сем.xml, while the й in the first row
        // stays.
        const char* local;
        const char* remote;
    } cases[] = {
        {"Прайс_май.xml", "7712345678_Прайс_май.xml"},
        {"Моя_Семья.xml", "7712345678_Мо_Сем.xml"},
    };
    // One password is queued for two sends, so the second send has to do without asking.
    u.s.dialogs.secrets.push_back(FtpTestServer::kPassword);
    for (const auto& c : cases) {
        // Clearing drops the messages of the previous round, so that the exact list below holds
        // one message; the password queued above has to survive it for the first send.
        u.s.dialogs.clear();
        const QString file = writeList(u.local, QString::fromUtf8(c.local));
        ASSERT_EQ(u.send(file), UploadOutcome::Sent) << u.s.dialogs.allTexts().join(" | ").toStdString();
        // Looked up on the server's side under the expected name, so a file stored under another
        // name fails here even though the send reported success.
        const QString stored = u.server.pricelistFile(QString::fromUtf8(c.remote));
        EXPECT_EQ(QFileInfo(stored).size(), QFileInfo(file).size()) << c.remote;
        EXPECT_EQ(u.s.dialogs.texts(ScriptedDialogs::Kind::Inform),
                  QStringList{uploadmsg::Sent + u.server.server()});
    }
    // Typed once for the run, kept in the secret store, never in the settings file.
    EXPECT_EQ(u.s.dialogs.secrets.size(), 0u);
    EXPECT_EQ(u.secrets.stored.value(transfer::FtpPasswords::key(u.server.server(), FtpTestServer::kUser)),
              FtpTestServer::kPassword);
    // The raw bytes of the settings file are searched, whatever key the password might have been
    // written under. Letters outside ASCII differ between UTF-8 and CP1251, hence the two
    // searches.
    QFile ini(u.s.settings.fileName());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    EXPECT_FALSE(settings.contains(FtpTestServer::kPassword.toUtf8()));
    EXPECT_FALSE(settings.contains(platform::toCp1251(FtpTestServer::kPassword)));
}

TEST(PriceListUpload, RefusesBeforeSendingWhatIsNoPriceListOfTheOwner)
{
    Upload u;
    TOMAREL_REQUIRE_FTP(u.server);
    EXPECT_EQ(u.send(QString()), UploadOutcome::NotSent);
    EXPECT_EQ(u.s.dialogs.texts(ScriptedDialogs::Kind::Error), QStringList{uploadmsg::NoFile});
    u.s.dialogs.clear();
    // Only the path is formed; no file is created there, and the message must quote that path in
    // full.
    const QString missing = u.local.file(QStringLiteral("нет.xml"));
    EXPECT_EQ(u.send(missing), UploadOutcome::NotSent);
    EXPECT_EQ(u.s.dialogs.texts(ScriptedDialogs::Kind::Error),
              QStringList{QStringLiteral("Не найден файл \"%1\"").arg(missing)});
    u.s.dialogs.clear();
    // This file differs from an accepted one in its INN only, so ForeignInn can come from nothing
    // else.
    EXPECT_EQ(u.send(writeList(u.local, QStringLiteral("чужой.xml"), QStringLiteral("7700000000"))),
              UploadOutcome::NotSent);
    EXPECT_EQ(u.s.dialogs.texts(ScriptedDialogs::Kind::Error), QStringList{pricemsg::ForeignInn});
    u.s.dialogs.clear();
    // A standard ONIX 3.0 file of the owner is for other partners: the distributor reads only its dialect.
    const QString standard = u.local.file(QStringLiteral("standard.xml"));
    {
        // The inner block closes the file before it is sent. Its sender is the owner's own INN, so
        // the refusal below is due to the dialect and not to a foreign owner.
        QFile f(standard);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ONIXMessage release=\"3.0\" "
                "xmlns=\"http://ns.editeur.org/onix/3.0/reference\"><Header><Sender><SenderIdentifier>"
                "<SenderIDType>01</SenderIDType><IDValue>" + test::kOwnerInn.toUtf8() + "</IDValue></SenderIdentifier>"
                "</Sender></Header></ONIXMessage>");
    }
    EXPECT_EQ(u.send(standard), UploadOutcome::NotSent);
    EXPECT_EQ(u.s.dialogs.texts(ScriptedDialogs::Kind::Error), QStringList{pricemsg::StandardNotForDistributor.arg(standard)});
    // Nothing was asked for and nothing reached the server.
    EXPECT_TRUE(u.s.dialogs.texts(ScriptedDialogs::Kind::Secret).isEmpty());
    // An empty command list shows that all four refusals came before any talk with the server, not
    // merely before the transfer.
    EXPECT_TRUE(u.server.commands().isEmpty());
}

TEST(PriceListUpload, AFileListedWithAnotherSizeIsNotDelivered)
{
    // The truncate option makes the size after the upload disagree with the local file, though the
    // transfer itself raises no error. That is why the outcome is NotSent with its own message and
    // not Failed.
    Upload u({.truncate = true});
    TOMAREL_REQUIRE_FTP(u.server);
    // The key is built from the server address and the user, the same way the upload looks it up;
    // with another key the dialog would be asked.
    u.secrets.stored.insert(transfer::FtpPasswords::key(u.server.server(), FtpTestServer::kUser),
                            FtpTestServer::kPassword);
    EXPECT_EQ(u.send(writeList(u.local, QStringLiteral("p.xml"))), UploadOutcome::NotSent);
    EXPECT_EQ(u.s.dialogs.texts(ScriptedDialogs::Kind::Error),
              QStringList{uploadmsg::NotDelivered + u.server.server()});
    EXPECT_TRUE(u.s.dialogs.texts(ScriptedDialogs::Kind::Secret).isEmpty()) << "the stored password serves";
}

TEST(PriceListUpload, AFailedTransferReportsTheLibrarysTextAndAWrongPasswordIsAskedAgain)
{
    Upload u;
    TOMAREL_REQUIRE_FTP(u.server);
    const QString file = writeList(u.local, QStringLiteral("p.xml"));
    // Two answers for two sends: the first gets the wrong password, the second gets nullopt, which
    // stands for the user cancelling.
    u.s.dialogs.secrets = {QStringLiteral("wrong"), std::nullopt};
    EXPECT_EQ(u.send(file), UploadOutcome::Failed);
    const QStringList errors = u.s.dialogs.texts(ScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(transfer::ftpmsg::TransferFailed)) << errors[0].toStdString();
    // The text must be longer than the fixed opening, so the library's own reason has to follow
    // it.
    EXPECT_GT(errors[0].size(), transfer::ftpmsg::TransferFailed.size());
    EXPECT_TRUE(u.secrets.stored.isEmpty()) << "a refused password is not kept";

    // Asked again; cancelling the password sends nothing.
    u.s.dialogs.clear();
    // A cancelled password gives NotSent without an error box, whereas the refused login above
    // gave Failed with one.
    EXPECT_EQ(u.send(file), UploadOutcome::NotSent);
    EXPECT_EQ(u.s.dialogs.texts(ScriptedDialogs::Kind::Secret).size(), 1);
    EXPECT_TRUE(u.s.dialogs.texts(ScriptedDialogs::Kind::Error).isEmpty());
}

TEST(PriceListUpload, TheConnectionTestReportsEitherWay)
{
    Upload u;
    TOMAREL_REQUIRE_FTP(u.server);
    u.s.dialogs.secrets.push_back(FtpTestServer::kPassword);
    // Built directly instead of through send(), since TestConnection is called on it; it works on
    // the shared u.ftp, which is why the open connection can be seen there.
    PriceListUpload upload(*u.s.dm, u.s.dialogs, u.protocol, u.ftp, &u.passwords);
    EXPECT_TRUE(upload.TestConnection());
    EXPECT_EQ(u.s.dialogs.texts(ScriptedDialogs::Kind::Inform), QStringList{uploadmsg::Connected});
    EXPECT_TRUE(u.ftp.isConnected()) << "left open for the upload";

    // Port 1 of the local machine is expected to have no listener, so connecting fails at once.
    // Passwords are kept by address and user, so the one saved above does not serve this address
    // and another answer is queued.
    transfer::FtpClient nobody({QStringLiteral("127.0.0.1:1"), FtpTestServer::kUser, QString()});
    u.s.dialogs.clear();
    u.s.dialogs.secrets.push_back(QStringLiteral("x"));
    EXPECT_FALSE(PriceListUpload(*u.s.dm, u.s.dialogs, u.protocol, nobody, &u.passwords).TestConnection());
    const QStringList errors = u.s.dialogs.texts(ScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1) << "the library's text";
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Не удается подключиться к серверу 127.0.0.1:1: ")))
        << errors[0].toStdString();
    EXPECT_FALSE(errors[0].contains(QStringLiteral("Ошибка"))) << "the box's caption says it once";
}
