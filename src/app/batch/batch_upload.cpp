/*
 * Sends a price list over FTP without a window. The checks run from cheap to costly: account
 * settings, then the password, then the catalogue, and the FTP client is made once these have
 * passed. The upload itself is the shared PriceListUpload, given console dialogs and an in-memory
 * protocol whose text is shown on the error stream.
 */
#include "app/batch/batch_upload.h"

#include "app/batch/cli.h"
#include "app/desktop/console_dialogs.h"
#include "app/dialogs/ftp_upload_dialog.h"
#include "platform/error.h"
#include "platform/secret_store.h"
#include "pricelist/price_protocol.h"
#include "pricelist/price_upload.h"
#include "transfer/ftp_password.h"

#include <QFileInfo>
#include <QTextStream>

namespace tomarel::app {

int UploadPriceListBatch(store::TDM& dm, const platform::SettingsStore& settings, platform::SecretStore* secrets,
                         const QString& file, QTextStream& out, QTextStream& err)
{
    transfer::FtpAccount account = FtpAccountFromSettings(settings);
    if (account.server.isEmpty()) {
        err << transfer::ftpmsg::NoServer << Qt::endl;
        return 1;
    }
    if (account.user.isEmpty()) {
        err << transfer::ftpmsg::NoUser << Qt::endl;
        return 1;
    }
    // A variable that is set but empty still counts as set: the empty password is used and the
    // secret store is not asked.
    if (qEnvironmentVariableIsSet(kFtpPasswordVariable.toLatin1().constData())) {
        account.password = qEnvironmentVariable(kFtpPasswordVariable.toLatin1().constData());
    } else if (const std::optional<QString> stored =
                   secrets ? secrets->readSecret(transfer::FtpPasswords::key(account.server, account.user))
                           : std::nullopt) {
        account.password = *stored;
    } else {
        err << kMsgNoFtpPassword << Qt::endl;
        return 1;
    }
    if (!OpenCommandCatalogue(dm, err))
        return 1;

    ConsoleDialogs dialogs(out, err);
    // Nobody is there to answer, so questions of the upload are answered with yes beforehand.
    dialogs.answerQuestions(platform::Answer::Yes);
    pricelist::MemoryProtocol protocol;
    protocol.onShow = [&](const QString& text) { err << ConsoleText(text).trimmed() << Qt::endl; };
    transfer::FtpClient ftp(account);
    ftp.setStallSeconds(kBatchStallSeconds);
    // An empty name stays empty, because absoluteFilePath is undefined for it.
    const QString path = file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
    try {
        const pricelist::UploadOutcome outcome =
            pricelist::PriceListUpload(dm, dialogs, protocol, ftp, nullptr).SendPriceList(path);
        return outcome == pricelist::UploadOutcome::Sent ? 0 : 1;
    } catch (const platform::TomarelError& e) {
        err << ConsoleText(e.text()) << Qt::endl;
        return 1;
    }
}

} // namespace tomarel::app
