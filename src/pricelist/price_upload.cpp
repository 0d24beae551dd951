/*
 * Checks a price-list file, sends it over FTP and then asks the server whether it arrived. The
 * connection test and the sending share one client, so a connection left open by the first spares
 * the second the password question. When connecting or transferring fails, a password the server
 * refused is dropped from the store.
 */
#include "pricelist/price_upload.h"

#include "platform/dialogs.h"
#include "pricelist/tomarel_xml.h"
#include "transfer/ftp_password.h"

#include <QFileInfo>

namespace tomarel::pricelist {

PriceListUpload::PriceListUpload(store::TDM& dm, platform::Dialogs& dialogs, PriceProtocol& protocol,
                                 transfer::FtpClient& ftp, transfer::FtpPasswords* passwords)
    : m_dm(dm), m_dialogs(dialogs), m_protocol(protocol), m_ftp(ftp), m_passwords(passwords)
{
}

QString PriceListUpload::RemoteName(const QString& ownerInn, const QString& file) const
{
    // Only the last part of the path enters the name: INN 123 and /tmp/a.xml give 123_a.xml, which
    // CleanRemoteName then gets.
    return transfer::CleanRemoteName(ownerInn + QLatin1Char('_') + QFileInfo(file).fileName());
}

bool PriceListUpload::havePassword()
{
    if (!m_passwords)
        return true;
    const transfer::FtpAccount& a = m_ftp.account();
    // An empty optional means that no password was obtained; the callers then stop without a
    // message of their own.
    const std::optional<QString> password = m_passwords->password(a.server, a.user, m_dialogs);
    if (!password)
        return false;
    m_ftp.setPassword(*password);
    return true;
}

// A refused login asks for the password again next time.
void PriceListUpload::afterFailure()
{
    if (m_ftp.loginRefused() && m_passwords)
        m_passwords->forget(m_ftp.account().server, m_ftp.account().user);
}

bool PriceListUpload::TestConnection()
{
    if (!m_ftp.isConnected() && !havePassword())
        return false;
    if (m_ftp.ConnectServer()) {
        m_dialogs.inform(uploadmsg::Connected);
        return true;
    }
    afterFailure();
    // A failure that left no error text is told as a plain missing connection.
    if (!m_ftp.lastError().isEmpty())
        m_dialogs.error(m_ftp.lastError());
    else
        m_dialogs.inform(uploadmsg::NotConnected);
    return false;
}

UploadOutcome PriceListUpload::SendPriceList(const QString& file)
{
    if (file.isEmpty()) {
        m_dialogs.error(uploadmsg::NoFile, platform::kCaptionError);
        return UploadOutcome::NotSent;
    }
    const QFileInfo info(file);
    if (!info.isFile()) {
        m_dialogs.error(uploadmsg::FileMissing.arg(file), platform::kCaptionError);
        return UploadOutcome::NotSent;
    }
    QString inn;
    {
        TTomarelXML x(m_dm, m_dialogs, m_protocol);
        // The distributor reads only its own dialect.
        x.RefuseStandardFiles(true);
        if (!x.CheckPriceListFile(info.absoluteFilePath()))
            return UploadOutcome::NotSent;
        // The check has compared the file's sender with this same owner, so the remote name
        // carries the INN found inside the file.
        inn = x.Owner().inn;
    }
    const QString remote = RemoteName(inn, file);
    // Asked only after the file has passed its check, so a refused file does not bring up the
    // password question.
    if (!m_ftp.isConnected() && !havePassword())
        return UploadOutcome::NotSent;
    const transfer::FtpResult result =
        m_ftp.UploadFile(info.absoluteFilePath(), remote, uploadmsg::RemoteDirectory);
    if (result == transfer::FtpResult::Cancelled) {
        m_dialogs.warn(transfer::ftpmsg::Cancelled);
        return UploadOutcome::NotSent;
    }
    if (result == transfer::FtpResult::Failed) {
        afterFailure();
        m_dialogs.error(transfer::ftpmsg::TransferFailed + m_ftp.lastError() +
                        (m_ftp.partlySent() ? transfer::ftpmsg::MayBeIncomplete : QString()));
        return UploadOutcome::Failed;
    }
    const QString server = m_ftp.account().server;
    // A file cut short on the way is listed with another size: not sent.
    if (m_ftp.RemoteFileExists(uploadmsg::RemoteDirectory, remote, QFileInfo(info.absoluteFilePath()).size())) {
        m_dialogs.inform(uploadmsg::Sent + server, platform::kCaptionInfo);
        return UploadOutcome::Sent;
    }
    m_dialogs.error(uploadmsg::NotDelivered + server, platform::kCaptionError);
    return UploadOutcome::NotSent;
}

} // namespace tomarel::pricelist
