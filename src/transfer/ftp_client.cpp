// The FTP client over libcurl. libcurl keeps the control connection of its
// handle open between transfers, which is what "connected" means here; a
// disconnect drops the handle, which sends QUIT.
#include "transfer/ftp_client.h"

#include "platform/codepage.h"

#include <QFile>
#include <QRegularExpression>

#include <curl/curl.h>

namespace tomarel::transfer {

namespace {

const QString kBadServer = QStringLiteral("Неверный адрес сервера FTP: ");

// Bytes a URL path may carry as they are; every other byte is escaped, so
// libcurl sends exactly the name's windows-1251 bytes.
bool unreserved(unsigned char c)
{
    // Plain ASCII ranges keep the answer independent of the locale, so a Cyrillic byte such as
    // 0xCF is never taken for a letter.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// The path segment of a name, or empty when the name cannot go on the wire
// as it stands: a character windows-1251 lacks would arrive as another name,
// and a line break or a slash would change the command itself.
QString urlSegment(const QString& name)
{
    bool lossless = true;
    const QByteArray bytes = platform::toCp1251(name, &lossless);
    // An empty result doubles as the refusal, so an empty name is refused too.
    if (!lossless || bytes.isEmpty())
        return {};
    QString out;
    for (const char ch : bytes) {
        // Plain char may be signed: without the cast a Cyrillic byte would be negative, pass for a
        // control character below 0x20 and be refused. With it "П 1" becomes "%CF%201".
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return {};
        if (unreserved(c))
            out += QLatin1Char(ch);
        else
            out += QLatin1Char('%') + QString::number(c, 16).rightJustified(2, QLatin1Char('0')).toUpper();
    }
    return out;
}

// The account's texts as a Windows client sends them: windows-1251 where it
// holds them.
QByteArray wireText(const QString& text)
{
    bool lossless = true;
    const QByteArray bytes = platform::toCp1251(text, &lossless);
    // One missing character sends the whole text as UTF-8, never a mix of two encodings.
    return lossless ? bytes : text.toUtf8();
}

// The server goes into the URL unescaped, so it must not bring URL syntax of its own. "host:21"
// passes; "host:", "user@host", "host/dir" and an empty text do not.
bool validServer(const QString& server)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?$"));
    return re.match(server).hasMatch();
}

} // namespace

QString CleanRemoteName(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        // Testing the lower-case form catches the capitals, whose own codes lie lower: "Ы" is 219,
        // "ы" is 251. So "МЫло.zip" becomes "Мло.zip", the kept letters in their original case.
        const QByteArray b = platform::toCp1251(QString(ch.toLower()));
        const auto code = b.isEmpty() ? 0 : static_cast<unsigned char>(b[0]);
        if (code >= 250)
            continue;
        out += ch;
    }
    return out;
}

// What the libcurl callbacks work on. libcurl holds this object's address as callback data and its
// error array as the message buffer, so it must stay in place as long as the curl handle, which
// its destructor closes.
struct FtpClient::Handle {
    CURL* curl = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    QFile* file = nullptr;
    qint64 total = 0;
    // The highest count reported during an upload; after a failure it shows whether the server may
    // hold part of the file.
    qint64 sent = 0;
    QList<RemoteItem>* items = nullptr;
    FtpClient* owner = nullptr;

    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }

    static size_t read(char* buffer, size_t size, size_t count, void* self)
    {
        auto* h = static_cast<Handle*>(self);
        const qint64 n = h->file->read(buffer, static_cast<qint64>(size * count));
        // 0 ends the data. A read error aborts with the same curl code as a cancel, but does not
        // set m_abort, so it is reported as a failure.
        return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
    }
    static size_t discard(char*, size_t size, size_t count, void*) { return size * count; }
    // Runs during logins and listings as well, where the total is 0. A non-zero return stops the
    // operation; m_abort is set first, so that the result counts as a cancel and later reports
    // stop without asking the caller again.
    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
    {
        auto* h = static_cast<Handle*>(self);
        FtpClient& c = *h->owner;
        h->sent = qMax(h->sent, static_cast<qint64>(ulnow));
        if (c.m_abort)
            return 1;
        if (c.m_progress && !c.m_progress(static_cast<qint64>(ulnow), h->total)) {
            c.m_abort = true;
            return 1;
        }
        return 0;
    }
    // Every listed entry is noted and none downloaded.
    static long chunk(const void* info, void* self, int)
    {
        const auto* f = static_cast<const curl_fileinfo*>(info);
        auto* h = static_cast<Handle*>(self);
        if (h->items && f->filename)
            h->items->append({platform::fromCp1251(QByteArray(f->filename)), static_cast<qint64>(f->size),
                              f->filetype == CURLFILETYPE_FILE});
        return CURL_CHUNK_BGN_FUNC_SKIP;
    }
};

FtpClient::FtpClient(FtpAccount account)
    : m_account(std::move(account))
{
}

FtpClient::~FtpClient()
{
    // libcurl may still report progress while its handle is being closed; with m_abort set,
    // progress() returns before it reaches the caller's function.
    m_abort = true;
    m_handle.reset();
}

// Prepares the handle for one operation. The common options are set again each time because
// curl_easy_reset() drops them, callbacks and error buffer included; `sent` is left for upload()
// to clear.
void FtpClient::resetHandle()
{
    if (!m_handle) {
        m_handle = std::make_unique<Handle>();
        m_handle->curl = curl_easy_init();
        m_handle->owner = this;
    } else {
        // Keeps the open connection, clears the options of the last operation.
        curl_easy_reset(m_handle->curl);
    }
    m_handle->error[0] = 0;
    m_handle->file = nullptr;
    m_handle->items = nullptr;
    m_handle->total = 0;
    setCommonOptions();
}

void FtpClient::setCommonOptions()
{
    CURL* c = m_handle->curl;
    // libcurl copies string options, so these local buffers may go when the function returns. The
    // error buffer is not copied, which is why it lives in the Handle.
    const QByteArray user = wireText(m_account.user);
    const QByteArray password = wireText(m_account.password);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_handle->error);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_PROXY, ""); // never a proxy from the environment
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // "/" first, then each directory: the path always starts at the root.
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
    // Null selects passive mode, "-" active mode on an address libcurl picks. A changed m_passive
    // takes effect at the next resetHandle().
    curl_easy_setopt(c, CURLOPT_FTPPORT, m_passive ? nullptr : "-");
    // libcurl leaves progress reports off by default; without this line neither the byte count nor
    // a cancel would work.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Handle::progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, m_handle.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Handle::discard);
    if (m_stallSeconds > 0) {
        const long s = m_stallSeconds;
        // Less than 1 byte a second for s seconds is a stall. The other limits cover connecting,
        // server replies and the server's incoming active-mode connection, the last in
        // milliseconds: 30 s gives 30000.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, s);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, s);
        curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, s);
        curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, s * 1000);
    }
}

// Turns a curl code into lastError(). It reads the handle's error buffer, so it must run before
// the handle is dropped; libcurl's general text for the code stands in when the buffer is empty.
bool FtpClient::failed(int code)
{
    // Assigned at each failure, so one of another kind clears an earlier refusal.
    m_loginRefused = code == CURLE_LOGIN_DENIED;
    if (code == CURLE_OPERATION_TIMEDOUT && m_stallSeconds > 0)
        m_lastError = ftpmsg::Stalled.arg(m_stallSeconds);
    else if (code == CURLE_ABORTED_BY_CALLBACK && m_abort)
        m_lastError = ftpmsg::Cancelled;
    else
        m_lastError = QString::fromLocal8Bit(m_handle->error[0] ? m_handle->error
                                                                : curl_easy_strerror(static_cast<CURLcode>(code)));
    return false;
}

QString FtpClient::hostAndPort() const
{
    return m_account.server.contains(QLatin1Char(':')) ? m_account.server : m_account.server + QStringLiteral(":21");
}

QString FtpClient::remoteUrl(const QString& remoteDirectory, const QString& name) const
{
    // The escaped slash starts the path at the server's root instead of the login directory.
    // "/a//b/" and "a/b" both give "/%2Fa/b/", since empty parts are skipped, and the name "c d"
    // adds "c%20d". One refused part empties the whole URL.
    QString url = QStringLiteral("ftp://") + m_account.server + QStringLiteral("/%2F");
    for (const QString& part : remoteDirectory.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString segment = urlSegment(part);
        if (segment.isEmpty())
            return {};
        url += segment + QLatin1Char('/');
    }
    if (name.isEmpty())
        return url;
    const QString segment = urlSegment(name);
    return segment.isEmpty() ? QString() : url + segment;
}

bool FtpClient::ConnectServer()
{
    // This return leaves m_abort as it was, so the methods that transfer something clear it
    // themselves beforehand.
    if (m_connected)
        return true;
    if (!validServer(m_account.server)) {
        m_lastError = kBadServer + m_account.server;
        return false;
    }
    m_abort = false;
    resetHandle();
    const QByteArray url = (QStringLiteral("ftp://") + m_account.server + QStringLiteral("/")).toUtf8();
    curl_easy_setopt(m_handle->curl, CURLOPT_URL, url.constData());
    // Logs in without transferring a directory listing.
    curl_easy_setopt(m_handle->curl, CURLOPT_NOBODY, 1L);
    const CURLcode rc = curl_easy_perform(m_handle->curl);
    m_connected = rc == CURLE_OK;
    if (!m_connected) {
        failed(rc);
        // A cancel keeps its own text; other failures get the host and port in front.
        if (!(rc == CURLE_ABORTED_BY_CALLBACK && m_abort))
            m_lastError = ftpmsg::ConnectFailed.arg(hostAndPort()) + m_lastError;
        m_handle.reset();
    }
    return m_connected;
}

void FtpClient::DisconnectServer()
{
    // The Progress function may call this from within curl_easy_perform(), where dropping the
    // handle would free it while in use. UploadFile() calls again after upload() has returned, and
    // that call drops it.
    if (m_transferActive) {
        // Inside a transfer: it stops at the next report and disconnects then.
        m_abort = true;
        return;
    }
    m_handle.reset();
    m_connected = false;
}

FtpResult FtpClient::upload(const QString& localFile, const QString& url)
{
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = ftpmsg::CannotReadFile + localFile;
        return FtpResult::Failed;
    }
    // Reuses the connection ConnectServer() opened and clears its NOBODY option.
    resetHandle();
    CURL* c = m_handle->curl;
    m_handle->file = &file;
    m_handle->total = file.size();
    m_handle->sent = 0;
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // Binary transfer: text mode could convert line ends and damage an archive.
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &Handle::read);
    curl_easy_setopt(c, CURLOPT_READDATA, m_handle.get());
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
    m_transferActive = true;
    const CURLcode rc = curl_easy_perform(c);
    m_transferActive = false;
    // The local file is about to go out of scope, so the handle must not keep its address.
    m_handle->file = nullptr;
    if (rc == CURLE_OK)
        return FtpResult::Done;
    failed(rc);
    // A transfer broken off leaves what arrived under the file's name.
    m_partlySent = m_partlySent || m_handle->sent > 0 || rc == CURLE_UPLOAD_FAILED || rc == CURLE_SEND_ERROR ||
                   rc == CURLE_PARTIAL_FILE || rc == CURLE_OPERATION_TIMEDOUT;
    return rc == CURLE_ABORTED_BY_CALLBACK && m_abort ? FtpResult::Cancelled : FtpResult::Failed;
}

// Each attempt logs in and disconnects for itself. Success or a cancel ends the loop; a failure
// leads to the second attempt, whose passive mode then stays on for this object's later uploads.
FtpResult FtpClient::UploadFile(const QString& localFile, const QString& remoteName, const QString& remoteDirectory)
{
    const QString url = remoteUrl(remoteDirectory, remoteName);
    if (url.isEmpty()) {
        m_lastError = ftpmsg::BadRemoteName + remoteName;
        return FtpResult::Failed;
    }
    // Cleared once for both attempts: a part left by the first still counts when the second cannot
    // even connect.
    m_partlySent = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0)
            m_passive = true;
        m_abort = false;
        FtpResult result = FtpResult::Failed;
        if (ConnectServer())
            result = upload(localFile, url);
        else if (m_abort)
            result = FtpResult::Cancelled;
        DisconnectServer();
        if (result != FtpResult::Failed)
            return result;
    }
    return FtpResult::Failed;
}

QList<RemoteItem> FtpClient::ListRemoteItems(const QString& remoteDirectory)
{
    QList<RemoteItem> items;
    m_abort = false;
    const QString dir = remoteUrl(remoteDirectory, QString());
    if (dir.isEmpty()) {
        m_lastError = ftpmsg::BadRemoteName + remoteDirectory;
        return items;
    }
    // Logging in here first gives a refused login or an unreachable server ConnectServer()'s error
    // text.
    if (ConnectServer()) {
        // libcurl (7.88) loses the entries of a wildcard listing made on a
        // connection it reuses: the listing logs in on a handle of its own.
        m_handle.reset();
        resetHandle();
        CURL* c = m_handle->curl;
        m_handle->items = &items;
        const QByteArray u = (dir + QLatin1Char('*')).toUtf8();
        curl_easy_setopt(c, CURLOPT_URL, u.constData());
        curl_easy_setopt(c, CURLOPT_WILDCARDMATCH, 1L);
        curl_easy_setopt(c, CURLOPT_CHUNK_BGN_FUNCTION, &Handle::chunk);
        curl_easy_setopt(c, CURLOPT_CHUNK_DATA, m_handle.get());
        curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 1L);
        const CURLcode rc = curl_easy_perform(c);
        m_handle->items = nullptr;
        // An empty directory matches nothing: no error, no entries.
        if (rc != CURLE_OK && rc != CURLE_REMOTE_FILE_NOT_FOUND) {
            failed(rc);
            // A listing broken off half-way is dropped, so that it cannot pass for a complete one.
            items.clear();
        }
    }
    DisconnectServer();
    return items;
}

QStringList FtpClient::ListRemoteFiles(const QString& remoteDirectory)
{
    QStringList names;
    for (const RemoteItem& item : ListRemoteItems(remoteDirectory))
        if (item.plainFile && item.size > 0)
            names << item.name;
    return names;
}

// Each call logs in and lists the directory anew. The first plain, non-empty entry of that name
// decides; a file of 0 bytes is not found even when `size` is 0.
bool FtpClient::RemoteFileExists(const QString& remoteDirectory, const QString& name, qint64 size)
{
    for (const RemoteItem& item : ListRemoteItems(remoteDirectory))
        if (item.plainFile && item.size > 0 && item.name == name)
            return size < 0 || item.size == size;
    return false;
}

} // namespace tomarel::transfer
