#pragma once

// The FTP client of the price-list upload, over libcurl. One object per
// upload dialog (or batch run): it keeps the passive-mode switch and the
// connection the connection test leaves open. Remote names go on the wire in
// windows-1251, as the distributor's server reads them.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tomarel::transfer {

// Settings of section "FTP" of the workstation's settings file. The password
// is never kept there.
namespace ftpkey {
inline const QString Section = QStringLiteral("FTP");
inline const QString Server = QStringLiteral("Server"); // host or host:port
inline const QString User = QStringLiteral("User");
inline const QString Visible = QStringLiteral("Visible"); // 1 shows the upload command
} // namespace ftpkey

// Texts of the transfer, spelled as the user sees them.
namespace ftpmsg {
inline const QString TransferFailed = QStringLiteral("Ошибка передачи файла по FTP: \r\n\r\n");
// Our own texts for what the system leaves unnamed.
// Followed by the library's text.
inline const QString ConnectFailed = QStringLiteral("Не удается подключиться к серверу %1: ");
inline const QString MayBeIncomplete =
    QStringLiteral("\r\n\r\nФайл на сервере может быть неполным: отправьте его еще раз.");
inline const QString Cancelled = QStringLiteral("Передача файла прервана");
inline const QString Stalled = QStringLiteral("Сервер FTP не передает данные более %1 с");
inline const QString BadRemoteName =
    QStringLiteral("Имя файла нельзя передать на сервер FTP (символы вне кодировки windows-1251 или управляющие): ");
inline const QString NoServer = QStringLiteral("Не указан сервер FTP (параметр Server раздела [FTP] файла настроек)");
inline const QString NoUser =
    QStringLiteral("Не указано имя пользователя FTP (параметр User раздела [FTP] файла настроек)");
inline const QString CannotReadFile = QStringLiteral("Не удается прочитать файл: ");
} // namespace ftpmsg

struct FtpAccount {
    QString server; // "host" or "host:port"
    QString user;
    QString password;
};

// An entry of a directory listing.
struct RemoteItem {
    QString name;
    qint64 size = 0;
    bool plainFile = false;
};

// How an upload or a listing ended.
enum class FtpResult { Done, Failed, Cancelled };

// Drops every character whose lower-case windows-1251 code is 250 to 255
// ("ъ", "ы", "ь", "э", "ю", "я" in either case); the rest stays in order.
QString CleanRemoteName(const QString& text);

class FtpClient {
public:
    explicit FtpClient(FtpAccount account);
    ~FtpClient(); // disconnects
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    const FtpAccount& account() const { return m_account; }
    // Asked for just before each login; a failed login forgets it again.
    void setPassword(const QString& password) { m_account.password = password; }

    // Called while bytes move (and about once a second while none do) with
    // the bytes sent and the file's size; false cancels the transfer.
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // An error when no byte moves for that long (0: wait as long as the
    // server keeps the connection, the dialog's choice: it can cancel).
    void setStallSeconds(int seconds) { m_stallSeconds = seconds; }

    // Connects and logs in when not connected; true when connected. The
    // library's error text is in lastError() otherwise.
    bool ConnectServer();
    // Aborts a running transfer, then disconnects.
    void DisconnectServer();
    bool isConnected() const { return m_connected; }

    // Stores the file as `remoteName` in `remoteDirectory` below "/",
    // replacing a file of that name: active mode first (unless a failure
    // has switched to passive mode), once more in passive mode when that
    // attempt fails. Ends disconnected. Failed leaves the library's text in
    // lastError().
    FtpResult UploadFile(const QString& localFile, const QString& remoteName, const QString& remoteDirectory);
    bool passiveMode() const { return m_passive; }
    // After a failed UploadFile: bytes of the file may have reached the
    // server, which then holds a part of it.
    bool partlySent() const { return m_partlySent; }
    // True between the start and the end of a file transfer.
    bool TransferActive() const { return m_transferActive; }

    // The entries of the directory (empty when it cannot be listed; the
    // reason is in lastError()). Ends disconnected.
    QList<RemoteItem> ListRemoteItems(const QString& remoteDirectory);
    // Names of the plain files above 0 bytes.
    QStringList ListRemoteFiles(const QString& remoteDirectory);
    // The name is listed as a plain file above 0 bytes (exact, case-sensitive
    // comparison) and, when `size` is given, of that size.
    bool RemoteFileExists(const QString& remoteDirectory, const QString& name, qint64 size = -1);

    const QString& lastError() const { return m_lastError; }
    // True when the last failure was the server refusing the login.
    bool loginRefused() const { return m_loginRefused; }

    // The URL of a remote path below "/" (the name's bytes in windows-1251);
    // empty when the name cannot be sent as it stands.
    QString remoteUrl(const QString& remoteDirectory, const QString& name) const;

private:
    struct Handle;
    FtpResult upload(const QString& localFile, const QString& url);
    void resetHandle();
    void setCommonOptions();
    bool failed(int code);
    // "host:port", the port the library uses when the setting names none.
    QString hostAndPort() const;

    FtpAccount m_account;
    std::unique_ptr<Handle> m_handle;
    Progress m_progress;
    int m_stallSeconds = 0;
    bool m_connected = false;
    bool m_passive = false;
    bool m_transferActive = false;
    bool m_abort = false;
    bool m_loginRefused = false;
    bool m_partlySent = false;
    QString m_lastError;
};

} // namespace tomarel::transfer
