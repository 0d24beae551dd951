#pragma once

#include <QString>

class QTextStream;

namespace tomarel::platform {
class SecretStore;
class SettingsStore;
} // namespace tomarel::platform
namespace tomarel::store {
class TDM;
}

namespace tomarel::app {

// The environment variable a batch upload takes the FTP password from.
inline const QString kFtpPasswordVariable = QStringLiteral("TOMAREL_FTP_PASSWORD");
inline const QString kMsgNoFtpPassword =
    QStringLiteral("Не найден пароль FTP: задайте переменную окружения TOMAREL_FTP_PASSWORD или сохраните пароль "
                   "в хранилище паролей рабочего стола");
// A batch upload gives up when no byte moves for this long.
constexpr int kBatchStallSeconds = 60;

// The upload of the price-list dialog without a window: the account of
// section "FTP", the password from TOMAREL_FTP_PASSWORD or else the secret
// store (`secrets` may be null). Returns the exit status: 0 sent, 1 not.
int UploadPriceListBatch(store::TDM& dm, const platform::SettingsStore& settings, platform::SecretStore* secrets,
                         const QString& file, QTextStream& out, QTextStream& err);

} // namespace tomarel::app
