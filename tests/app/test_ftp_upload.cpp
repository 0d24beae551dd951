// The price-list upload as the user meets it: the hidden command of the main
// window, the dialog "FTP" with real clicks (messages that keep it open, a
// transfer cancelled from its progress box), and the batch command of the
// real program, all against a real pyftpdlib server on 127.0.0.1.

#include "app/batch/batch_upload.h"
#include "app/desktop/qt_dialogs.h"
#include "app/dialogs/ftp_upload_dialog.h"

#include "common/ftp_test_server.h"
#include "pricelist/price_protocol.h"
#include "pricelist/price_upload.h"
#include "test_main_window_fixture.h"
#include "transfer/ftp_password.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

using namespace tomarel;
using tomarel::platform::ScriptedDialogs;
using tomarel::test::FtpTestServer;

namespace {

// Writes a minimal ONIX list and hands its path back, so a call can stand where the path is
// needed. The header's FromSAN carries inn; padding puts that many letters x into a trailing XML
// comment, so 600000 makes a big file that still holds one product. The local QFile closes when it
// goes out of scope, so the bytes are on disk before the caller uses the path.
QString writeList(const QString& path, const QString& inn = fixture::kOwnerInn, int padding = 0)
{
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ONIXMessage><Header><FromSAN>%1"
                                       "</FromSAN></Header><Product><RecordReference>A-01</RecordReference>"
                                       "<NotificationType>03</NotificationType></Product><!--%2--></ONIXMessage>")
                            .arg(inn, QString(padding, QLatin1Char('x')));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml.toUtf8());
    return path;
}

// Puts server and user into the workstation's settings file. No password goes there: the tests
// supply it through a dialog or an environment variable. Visible is written only on request, so
// the hidden case is a missing key rather than a zero. Call it before starting the session or
// program that is to see the account.
void setAccount(const QString& ws, const QString& server, bool visible = false)
{
    platform::SettingsStore settings(app::SettingsFilePath(ws));
    settings.writeString(transfer::ftpkey::Section, transfer::ftpkey::Server, server);
    settings.writeString(transfer::ftpkey::Section, transfer::ftpkey::User, FtpTestServer::kUser);
    if (visible)
        settings.writeInt(transfer::ftpkey::Section, transfer::ftpkey::Visible, 1);
}

} // namespace

TEST(FtpUploadCommand, HiddenUnlessTheSettingsShowIt)
{
    test::TempDir dir;
    for (const bool visible : {false, true}) {
        // Both workstations live in one temporary folder, so each needs a name of its own.
        const QString ws = fixture::makeWorkstation(dir, true, visible ? QStringLiteral("shown") : QStringLiteral("hidden"));
        setAccount(ws, QStringLiteral("127.0.0.1:21"), visible);
        fixture::Session s(ws);
        ASSERT_TRUE(s.start());
        QAction* act = s.window().action(QStringLiteral("actPriceToVarnel"));
        ASSERT_NE(act, nullptr);
        EXPECT_EQ(act->isVisible(), visible);
        EXPECT_EQ(act->isEnabled(), visible) << "a hidden action cannot be triggered";
    }
}

TEST(FtpUploadDialog, KeepsOpenOnMessagesAndCancelsATransferFromItsProgress)
{
    // The throttle slows the server, so that the upload below lasts long enough for a timer to
    // find its progress box and cancel it.
    FtpTestServer server({.throttle = 30000});
    TOMAREL_REQUIRE_FTP(server);
    test::TempDir dir;
    const QString ws = fixture::makeWorkstation(dir);
    fixture::Session s(ws);
    ASSERT_TRUE(s.start());
    s.dialogs.clear();
    pricelist::MemoryProtocol protocol;
    transfer::FtpPasswords passwords(nullptr);
    app::TfmFTPUpload dialog(s.ws.dm(), s.dialogs, protocol, passwords,
                             {server.server(), FtpTestServer::kUser, QString()});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("FTP"));
    dialog.show();

    QTest::mouseClick(dialog.btOk(), Qt::LeftButton);
    // The file field is still empty, and this is the first error box since the clear, so the whole
    // list can be compared. After the next click the list has grown, and just its last text
    // counts.
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Error), QStringList{pricelist::uploadmsg::NoFile});
    const QString missing = dir.file(QStringLiteral("нет.xml"));
    dialog.edFile()->setText(missing);
    QTest::mouseClick(dialog.btOk(), Qt::LeftButton);
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Error).last(), QStringLiteral("Не найден файл \"%1\"").arg(missing));
    EXPECT_TRUE(dialog.isVisible());
    // A refused OK must not finish the dialog. Zero is also the result of a rejected QDialog, so
    // visibility is checked along with it.
    EXPECT_EQ(dialog.result(), 0);

    // "..." puts the chosen file in the field.
    const QString file = writeList(dir.file(QStringLiteral("большой.xml")), fixture::kOwnerInn, 600000);
    s.dialogs.fileNames.push_back(file);
    QTest::mouseClick(dialog.btBrowse(), Qt::LeftButton);
    EXPECT_EQ(dialog.edFile()->text(), file);

    // The progress box answers while the server reads slowly; its cancel stops the transfer.
    s.dialogs.clear();
    s.dialogs.secrets.push_back(FtpTestServer::kPassword);
    bool clicked = false;
    QTimer poll;
    poll.setInterval(50);
    // The click on OK below does not come back until the upload is over, so the cancel has to come
    // from a timer served meanwhile. The box is fetched anew at each tick because it may not exist
    // yet, a value above 0 shows that progress has been made, and clicked keeps a later tick from
    // pressing again.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QProgressDialog* progress = dialog.progress();
        if (!clicked && progress && progress->isVisible() && progress->value() > 0) {
            clicked = true;
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        }
    });
    poll.start();
    QTest::mouseClick(dialog.btOk(), Qt::LeftButton);
    poll.stop();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Warn), QStringList{transfer::ftpmsg::Cancelled});
    EXPECT_TRUE(s.dialogs.texts(ScriptedDialogs::Kind::Inform).isEmpty());
    EXPECT_TRUE(dialog.isVisible()) << "a cancelled upload keeps the dialog open";
    EXPECT_FALSE(dialog.ftp().isConnected());
    EXPECT_FALSE(dialog.ftp().passiveMode());
}

// The runs build on each other: first no server is set, then a server but an empty password, then
// both, and last two calls with a bad file argument. Exit code 1 stands for an upload that could
// not be done, 2 for a call without its file name, 0 for success.
TEST(FtpUploadBatch, SendsWithThePasswordOfTheEnvironmentAndNamesWhatIsMissing)
{
    FtpTestServer server;
    TOMAREL_REQUIRE_FTP(server);
    test::TempDir dir;
    const QString ws = fixture::makeWorkstation(dir);
    const QString file = writeList(dir.file(QStringLiteral("Прайс_май.xml")));
    const QStringList call{QStringLiteral("--workdir"), ws, QStringLiteral("--upload-pricelist"), file};
    // No secret store answers in the test run.
    const QPair<QString, QString> noKeyring{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString()};
    const QPair<QString, QString> password{app::kFtpPasswordVariable, FtpTestServer::kPassword};

    // The password is supplied although no server is set, so the complaint can only be about the
    // server.
    test::ProgramRun run = test::runTomarel(call, {noKeyring, password});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(transfer::ftpmsg::NoServer)) << run.err.toStdString();

    setAccount(ws, server.server());
    run = test::runTomarel(call, {noKeyring, {app::kFtpPasswordVariable, QString()}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(app::kMsgNoFtpPassword)) << run.err.toStdString();
    // The empty password must be noticed before the server is contacted. This check has to stand
    // ahead of the successful run, which adds commands.
    EXPECT_TRUE(server.commands().isEmpty());

    run = test::runTomarel(call, {noKeyring, password});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(pricelist::uploadmsg::Sent + server.server())) << run.out.toStdString();
    // The remote name is the owner's INN, an underscore and the local file name. A QFileInfo of a
    // missing file reports size 0 and the list is not empty, so equal sizes also prove that the
    // file arrived.
    EXPECT_EQ(QFileInfo(server.pricelistFile(fixture::kOwnerInn + QStringLiteral("_Прайс_май.xml"))).size(),
              QFileInfo(file).size());

    run = test::runTomarel({QStringLiteral("--workdir"), ws, QStringLiteral("--upload-pricelist")}, {noKeyring});
    EXPECT_EQ(run.exitCode, 2);
    run = test::runTomarel({QStringLiteral("--workdir"), ws, QStringLiteral("--upload-pricelist"),
                            dir.file(QStringLiteral("нет.xml"))},
                           {noKeyring, password});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Не найден файл"))) << run.err.toStdString();
}

TEST(FtpUploadDialog, AsksForThePasswordWithNoProgressOverItThenConnects)
{
    FtpTestServer server;
    TOMAREL_REQUIRE_FTP(server);
    test::TempDir dir;
    fixture::Session s(fixture::makeWorkstation(dir));
    ASSERT_TRUE(s.start());
    pricelist::MemoryProtocol protocol;
    app::QtDialogs boxes(&s.window());
    transfer::FtpPasswords passwords(nullptr);
    app::TfmFTPUpload dialog(s.ws.dm(), boxes, protocol, passwords, {server.server(), FtpTestServer::kUser, QString()});
    dialog.show();
    bool asked = false;
    // Starts at -1, so that a password box that never appears cannot pass for one with 0 progress
    // boxes beside it.
    int progressBoxes = -1;
    QString told;
    fixture::onModalOf<QInputDialog>([&](QInputDialog* input) {
        asked = true;
        progressBoxes = int(dialog.findChildren<QProgressDialog*>().size());
        // Key by key, Cyrillic included (QTest's key names are ASCII only).
        QLineEdit* edit = input->findChild<QLineEdit*>();
        for (const QChar ch : FtpTestServer::kPassword) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
        // The waiter for the result box is set before Return is sent: accepting the password lets
        // the connection go on, and its message box then blocks until it is answered.
        fixture::onModalOf<QMessageBox>([&](QMessageBox* box) {
            told = box->text();
            box->accept();
        });
        QTest::keyClick(input, Qt::Key_Return);
    });
    QTest::mouseClick(dialog.btTest(), Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_EQ(progressBoxes, 0) << "no progress box made before the password is given";
    EXPECT_EQ(told, pricelist::uploadmsg::Connected);
    EXPECT_TRUE(dialog.ftp().isConnected());
}
