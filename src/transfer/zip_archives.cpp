// The zip archives of the price list, through libzip: packing a folder or a
// list of files (taking content deflated while it was written, from
// BackgroundDeflate's own thread), and the check of the library. The
// checked unzip is in zip_unpack.cpp.
#include "transfer/zip_archives.h"

#include "platform/error.h"
#include "platform/read_ahead_queue.h"
#include "transfer/zip_directory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iconv.h>
#include <memory>
#include <optional>
#include <thread>
#include <sys/stat.h>
#include <system_error>
#include <vector>
#include <zip.h>

namespace fs = std::filesystem;

namespace tomarel::transfer {

namespace {

struct ZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

fs::path toPath(const QString& name)
{
    return fs::path(QFile::encodeName(name).toStdString());
}

QString fromPath(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QByteArray rawName(zip_t* za, zip_uint64_t index)
{
    const char* name = zip_get_name(za, index, ZIP_FL_ENC_RAW);
    return name ? QByteArray(name) : QByteArray();
}

// Pictures are compressed already: deflating them again costs time and
// gains nothing. Everything else (the XML above all) is deflated at the
// fastest level, which packs a price list several times faster than the
// default level for an archive only somewhat larger.
bool setCompression(zip_t* za, zip_uint64_t index, const QString& bareName)
{
    static const QStringList packed{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};
    const QString suffix = QFileInfo(bareName).suffix();
    for (const QString& s : packed)
        if (suffix.compare(s, Qt::CaseInsensitive) == 0)
            return zip_set_file_compression(za, index, ZIP_CM_STORE, 0) == 0;
    return zip_set_file_compression(za, index, ZIP_CM_DEFLATE, 1) == 0;
}

// An entry whose data was deflated elsewhere gets the time and permissions
// of the file it stands for, as an entry read from that file would.
bool describeAsFile(zip_t* za, zip_uint64_t index, const QString& file)
{
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    return zip_file_set_mtime(za, index, st.st_mtime, 0) == 0
           && zip_file_set_external_attributes(za, index, 0, ZIP_OPSYS_UNIX, zip_uint32_t(st.st_mode) << 16) == 0;
}

} // namespace

// ---- deflating on a thread of its own -------------------------------------

namespace {

// What the writer hands over at a time, and how much may wait for the
// thread before the writer waits in turn.
constexpr qsizetype kDeflateChunk = 256 * 1024;
constexpr size_t kDeflateQueue = 16;

} // namespace

struct BackgroundDeflate::State {
    QTemporaryFile reserved; // holds the temporary archive's name
    QString archive;
    QByteArray batch; // the writer's side only
    quint64 total = 0; // bytes handed to the thread; the writer's side only

    platform::ReadAheadQueue<QByteArray> queue{kDeflateQueue};
    // Set before the queue is stopped, so the thread tells a cancel from the end.
    std::atomic<bool> cancelled = false;
    // The thread's side only.
    QByteArray current;
    qsizetype offset = 0; // into current
    zip_error_t error;

    std::thread thread;
    bool joined = false;
    bool ok = false; // the thread's, read after join()

    void push(QByteArray chunk, bool last)
    {
        const qsizetype size = chunk.size();
        if (size > 0 && queue.push(std::move(chunk)))
            total += quint64(size);
        if (last)
            queue.finish();
    }

    void cancel()
    {
        cancelled = true;
        queue.stop();
    }

    // libzip pulls the file's bytes through this while it deflates them.
    zip_int64_t read(void* data, zip_uint64_t length)
    {
        while (offset == current.size()) {
            current = QByteArray();
            offset = 0;
            if (!queue.pop(current)) {
                if (!cancelled)
                    return 0;
                zip_error_set(&error, ZIP_ER_CANCELLED, 0);
                return -1;
            }
        }
        const qsizetype n = qsizetype(std::min<zip_uint64_t>(length, zip_uint64_t(current.size() - offset)));
        std::memcpy(data, current.constData() + offset, size_t(n));
        offset += n;
        return n;
    }

    static zip_int64_t callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* s = static_cast<State*>(userdata);
        switch (command) {
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_READ:
            return s->read(data, length);
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t))
                return -1;
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st); // the size is not known yet
            st->mtime = std::time(nullptr);
            st->valid |= ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, length);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    void run(const QByteArray& name)
    {
        int code = 0;
        ZipHandle za(zip_open(name.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
        bool done = false;
        if (za) {
            zip_source_t* source = zip_source_function(za.get(), &State::callback, this);
            const zip_int64_t index = source ? zip_file_add(za.get(), "data", source, 0) : -1;
            if (index < 0 && source)
                zip_source_free(source);
            if (index >= 0 && zip_set_file_compression(za.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 1) == 0
                && zip_close(za.get()) == 0) {
                za.release();
                done = true;
            }
        }
        ok = done && !cancelled;
        // A failure leaves bytes unread: the writer must not wait for room.
        if (!done)
            queue.stop();
    }

    void join()
    {
        if (!joined && thread.joinable())
            thread.join();
        joined = true;
    }
};

BackgroundDeflate::BackgroundDeflate(const QString& folder) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    zip_error_init(&s.error);
    s.reserved.setFileTemplate(QDir(folder).filePath(QStringLiteral("temp-XXXXXX.zip")));
    if (!s.reserved.open()) {
        s.cancelled = true;
        s.joined = true;
        return;
    }
    s.archive = s.reserved.fileName();
    s.reserved.close();
    s.thread = std::thread(&State::run, &s, QFile::encodeName(s.archive));
}

BackgroundDeflate::~BackgroundDeflate()
{
    if (!m_state->joined)
        m_state->cancel();
    m_state->join();
    zip_error_fini(&m_state->error);
}

void BackgroundDeflate::write(const char* data, qint64 size)
{
    State& s = *m_state;
    if (s.joined || size <= 0)
        return;
    s.batch.append(data, qsizetype(size));
    if (s.batch.size() >= kDeflateChunk) {
        s.push(std::move(s.batch), false);
        s.batch = QByteArray();
        s.batch.reserve(kDeflateChunk + kDeflateChunk / 4);
    }
}

bool BackgroundDeflate::finish()
{
    State& s = *m_state;
    if (!s.joined) {
        s.push(std::move(s.batch), true);
        s.batch = QByteArray();
        s.join();
    }
    return s.ok;
}

bool BackgroundDeflate::ready() const { return m_state->joined && m_state->ok; }

quint64 BackgroundDeflate::size() const { return m_state->total; }

QString BackgroundDeflate::archive() const { return m_state->archive; }

// ---- packing ----------------------------------------------------------------

bool ArchiveFiles(const QString& archive, const QStringList& files, const DeflatedFiles& deflated)
{
    if (archive.trimmed().isEmpty() || files.isEmpty())
        return true;

    // Archives whose data is copied must stay open until the target is written.
    std::vector<ZipHandle> copied;
    int error = 0;
    ZipHandle za(zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE, &error));
    if (!za)
        return false;

    // Match existing entries by their decoded names, so that an entry an old
    // tool stored in CP866 is replaced, not doubled.
    QHash<QString, zip_uint64_t> existing;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        existing.insert(DecodeEntryName(rawName(za.get(), zip_uint64_t(i))), zip_uint64_t(i));

    for (const QString& file : files) {
        const QString bareName = QFileInfo(file).fileName();
        const QByteArray utf8Name = bareName.toUtf8();
        const BackgroundDeflate* ready = deflated.value(bareName);
        const QFileInfo info(file);
        zip_source_t* source = nullptr;
        if (ready && ready->ready() && quint64(info.size()) == ready->size()) {
            ZipHandle from(zip_open(QFile::encodeName(ready->archive()).constData(), ZIP_RDONLY, &error));
            if (from && zip_get_num_entries(from.get(), 0) == 1) {
                // Start 0 and length -1: the deflated data is copied as it is.
                source = zip_source_zip(za.get(), from.get(), 0, 0, 0, -1);
                if (source)
                    copied.push_back(std::move(from));
            }
        }
        const bool precompressed = source != nullptr;
        if (!source)
            source = zip_source_file_create(QFile::encodeName(file).constData(), 0, -1, nullptr);
        if (!source)
            return false;
        zip_uint64_t index = 0;
        const auto found = existing.constFind(bareName);
        if (found != existing.constEnd()) {
            if (zip_file_replace(za.get(), *found, source, 0) != 0) {
                zip_source_free(source);
                return false;
            }
            if (rawName(za.get(), *found) != utf8Name
                && zip_file_rename(za.get(), *found, utf8Name.constData(), ZIP_FL_ENC_UTF_8) != 0)
                return false;
            index = *found;
        } else {
            const zip_int64_t added = zip_file_add(za.get(), utf8Name.constData(), source,
                                                   ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (added < 0) {
                zip_source_free(source);
                return false;
            }
            index = zip_uint64_t(added);
            existing.insert(bareName, index);
        }
        if (!precompressed) {
            if (!setCompression(za.get(), index, bareName))
                return false;
        } else if (!describeAsFile(za.get(), index, file)) {
            return false;
        }
    }

    // libzip writes a temporary file and renames it over the archive, so a
    // failed write leaves the old archive untouched.
    if (zip_close(za.get()) != 0)
        return false;
    za.release();
    return true;
}

bool ZipFolderFiles(const QString& archive, const QString& folder, const DeflatedFiles& deflated)
{
    CheckZipLibrary();

    const fs::path archivePath = fs::absolute(toPath(archive)).lexically_normal();
    QStringList files;
    std::error_code ec;
    for (fs::directory_iterator it(toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->symlink_status(typeEc).type() != fs::file_type::regular)
            continue;
        const fs::path file = fs::absolute(it->path()).lexically_normal();
        if (file == archivePath)
            continue; // an archive inside the folder must not swallow itself
        files << fromPath(file);
    }

    if (!ArchiveFiles(archive, files, deflated))
        return false;
    return QFileInfo::exists(archive);
}

namespace {

std::optional<QList<int>> parseVersion(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return std::nullopt;
    QList<int> numbers;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 6)
            return std::nullopt;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        numbers << part.toInt();
    }
    return numbers;
}

QString builtVersion()
{
    return QStringLiteral("%1.%2").arg(LIBZIP_VERSION_MAJOR).arg(LIBZIP_VERSION_MINOR);
}

} // namespace

void CheckLibraryVersion(const QString& libraryFile, const char* version, const QString& minimum)
{
    if (!version || !*version)
        throw platform::TomarelError(kMsgLibraryNotFound.arg(libraryFile));
    const auto found = parseVersion(QString::fromLatin1(version));
    const auto needed = parseVersion(minimum);
    if (!found || !needed || found->front() != needed->front() || *found < *needed)
        throw platform::TomarelError(kMsgLibraryWrongVersion.arg(libraryFile));
}

void CheckZipLibrary()
{
    CheckLibraryVersion(kZipLibraryFile, zip_libzip_version(), builtVersion());
}

void CheckUnzipLibrary()
{
    CheckLibraryVersion(kZipLibraryFile, zip_libzip_version(), builtVersion());
}

} // namespace tomarel::transfer
