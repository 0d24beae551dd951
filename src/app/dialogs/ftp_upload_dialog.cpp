/*
 * Sends a price-list file to an FTP server from a modal dialog and lets the user test the
 * connection first. FtpUploadCommand checks the account and opens the dialog; the dialog hands its
 * FTP client to a PriceListUpload for each test or send. The transfer runs on the GUI thread and
 * calls back into progressed, which draws the progress box, pumps events and reports a cancel.
 * Because events are handled during a transfer, m_running guards against a second start and turns
 * reject into a cancel. It must be cleared before the dialog can close.
 */
#include "app/dialogs/ftp_upload_dialog.h"

#include "app/desktop/keychain_secrets.h"
#include "pricelist/price_protocol.h"
#include "store/tdm.h"
#include "transfer/ftp_password.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "pricelist/price_upload.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

#include <limits>

namespace tomarel::app {

transfer::FtpAccount FtpAccountFromSettings(const platform::SettingsStore& settings)
{
    using namespace transfer::ftpkey;
    // The password stays empty here; the dialog gets it through the separate FtpPasswords object.
    return {settings.readString(Section, Server, QString()).trimmed(),
            settings.readString(Section, User, QString()).trimmed(), QString()};
}

bool FtpUploadVisible(const platform::SettingsStore& settings)
{
    return settings.readBool(transfer::ftpkey::Section, transfer::ftpkey::Visible, false);
}

std::function<void()> FtpUploadCommand(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                                       std::function<pricelist::PriceProtocol*()> protocol, QWidget* parent)
{
    // passwords points at keyring, so keyring is declared first: it is built before passwords and
    // destroyed after it.
    struct State {
        KeychainSecrets keyring;
        transfer::FtpPasswords passwords{&keyring};
    };
    // Held by shared pointer because std::function copies its callable; the copies of the command
    // then share one password store. The captured references must outlive the command.
    auto state = std::make_shared<State>();
    return [&dm, &settings, &dialogs, protocol, parent, state] {
        // Asked for at each use, so the command can exist before the protocol does. A null
        // protocol or a closed data module ends the command silently.
        pricelist::PriceProtocol* log = protocol();
        if (!dm.isOpen() || !log)
            return;
        const transfer::FtpAccount account = FtpAccountFromSettings(settings);
        if (account.server.isEmpty()) {
            dialogs.error(transfer::ftpmsg::NoServer);
            return;
        }
        if (account.user.isEmpty()) {
            dialogs.error(transfer::ftpmsg::NoUser);
            return;
        }
        TfmFTPUpload dialog(dm, dialogs, *log, state->passwords, account, parent);
        dialog.exec();
    };
}

TfmFTPUpload::TfmFTPUpload(store::TDM& dm, platform::Dialogs& dialogs, pricelist::PriceProtocol& protocol,
                           transfer::FtpPasswords& passwords, const transfer::FtpAccount& account, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs), m_protocol(protocol), m_passwords(passwords), m_ftp(account)
{
    setObjectName(QStringLiteral("fmFTPUpload"));
    setWindowTitle(ftpdlg::Caption);
    auto* box = new QVBoxLayout(this);
    auto* title = new QLabel(ftpdlg::Title, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    box->addWidget(title);
    auto* line = new QLabel(ftpdlg::Line, this);
    line->setWordWrap(true);
    box->addWidget(line);

    box->addWidget(new QLabel(ftpdlg::FileLabel, this));
    auto* fileRow = new QHBoxLayout;
    m_edFile = new QLineEdit(this);
    m_edFile->setObjectName(QStringLiteral("edFile"));
    m_edFile->setMinimumWidth(360);
    m_btBrowse = new QPushButton(QStringLiteral("..."), this);
    m_btBrowse->setToolTip(ftpdlg::BrowseHint);
    // Push buttons in a QDialog are autoDefault and would take over Enter when focused. Turning it
    // off here and on the other side buttons leaves Enter to OK.
    m_btBrowse->setAutoDefault(false);
    fileRow->addWidget(m_edFile);
    fileRow->addWidget(m_btBrowse);
    box->addLayout(fileRow);

    m_btTest = new QPushButton(ftpdlg::Test, this);
    m_btTest->setAutoDefault(false);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(m_btTest);
    testRow->addStretch();
    box->addLayout(testRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btOk = new QPushButton(ftpdlg::Ok, this);
    m_btOk->setDefault(true);
    m_btCancel = new QPushButton(ftpdlg::Cancel, this);
    m_btCancel->setAutoDefault(false);
    buttons->addWidget(m_btOk);
    buttons->addWidget(m_btCancel);
    box->addLayout(buttons);

    connect(m_btBrowse, &QPushButton::clicked, this, &TfmFTPUpload::BrowseFile);
    connect(m_btTest, &QPushButton::clicked, this, &TfmFTPUpload::TestConnection);
    connect(m_btOk, &QPushButton::clicked, this, &TfmFTPUpload::SendPriceList);
    connect(m_btCancel, &QPushButton::clicked, this, &TfmFTPUpload::reject);
    m_ftp.setProgress([this](qint64 done, qint64 total) { return progressed(done, total); });
}

// m_progress and m_clock are declared after m_ftp and so are destroyed before it. Disconnecting in
// the body means that a progress callback would still find them alive.
TfmFTPUpload::~TfmFTPUpload() { m_ftp.DisconnectServer(); }

void TfmFTPUpload::reject()
{
    // The transfer is still on the stack below this call, so the dialog only records the cancel;
    // progressed returns false at its next report. The flag is needed because the box may not
    // exist yet.
    if (m_running) {
        m_cancelled = true;
        if (m_progress)
            m_progress->cancel();
        return;
    }
    QDialog::reject();
}

void TfmFTPUpload::BrowseFile()
{
    const QString file = m_dialogs.openFileName(ftpdlg::FileLabel, QFileInfo(m_edFile->text()).absolutePath(),
                                                ftpdlg::Filter);
    if (!file.isEmpty())
        m_edFile->setText(file);
}

void TfmFTPUpload::TestConnection()
{
    // progressed handles events during a transfer, so a click can arrive here while another test
    // or send is running.
    if (m_running)
        return;
    m_running = true;
    startProgress(ftpdlg::Connecting + m_ftp.account().server);
    pricelist::PriceListUpload(m_dm, m_dialogs, m_protocol, m_ftp, &m_passwords).TestConnection();
    m_progress.reset();
    m_running = false;
}

void TfmFTPUpload::startProgress(const QString& text)
{
    m_progressText = text;
    m_progress.reset();
    // Invalidated rather than started: progressed starts the clock at its first report, so time
    // spent on the password question doesn't count towards the delay of the box.
    m_clock.invalidate();
    m_cancelled = false;
}

// The network calls run on this thread; the progress box keeps the window
// answering and offers the cancel. It is made at the first report of the
// network, so the password is asked with nothing over its box.
bool TfmFTPUpload::progressed(qint64 done, qint64 total)
{
    if (!m_clock.isValid())
        m_clock.start();
    // An exchange that ends within 300 ms of its first report shows no box, which avoids a
    // flicker.
    if (!m_progress && m_clock.elapsed() > 300) {
        m_progress = std::make_unique<QProgressDialog>(m_progressText, ftpdlg::Cancel, 0, 1, this);
        m_progress->setWindowTitle(ftpdlg::Caption);
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setMinimumDuration(0);
        // Without these two the box would reset and hide itself on reaching its maximum, while the
        // transfer may still be finishing.
        m_progress->setAutoReset(false);
        m_progress->setAutoClose(false);
        m_progress->show();
    }
    if (m_progress) {
        // Counted in KiB to fit the int range of the box: 1,500,000 of 3,000,000 bytes gives 1464
        // of 2929. The maximum is at least 1, because a range of 0 to 0 would show a busy
        // indicator.
        m_progress->setMaximum(static_cast<int>(qMax<qint64>(1, total / 1024)));
        m_progress->setValue(static_cast<int>(qMin(done, total) / 1024));
    }
    // Delivers the clicks on cancel and the repaints, which would otherwise wait until the
    // transfer ends.
    QApplication::processEvents();
    // Cancel can come from reject, which sets m_cancelled, or from the box's own button, which
    // shows only in wasCanceled.
    return !m_cancelled && !(m_progress && m_progress->wasCanceled());
}

void TfmFTPUpload::SendPriceList()
{
    if (m_running)
        return;
    m_running = true;
    startProgress(ftpdlg::Sending + m_ftp.account().server);
    pricelist::UploadOutcome outcome = pricelist::UploadOutcome::NotSent;
    try {
        outcome = pricelist::PriceListUpload(m_dm, m_dialogs, m_protocol, m_ftp, &m_passwords)
                      .SendPriceList(m_edFile->text().trimmed());
    } catch (const platform::TomarelError& e) {
        // The window-modal box goes away before the message appears, and the dialog stays open for
        // another try.
        m_progress.reset();
        m_running = false;
        m_dialogs.error(e.text());
        return;
    }
    m_progress.reset();
    m_running = false;
    // m_running is already false here, otherwise reject would only record a cancel. Any other
    // outcome, such as NotSent, keeps the dialog open with the file name in place.
    if (outcome == pricelist::UploadOutcome::Sent)
        accept();
    else if (outcome == pricelist::UploadOutcome::Failed)
        reject();
}

} // namespace tomarel::app
