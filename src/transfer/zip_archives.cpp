// The zip archives of the price list, through libzip: packing a folder or a
// list of files (taking content deflated while it was written, from
// BackgroundDeflate's own thread), and the checked unzip that reads every
// entry name first and writes nothing outside its folder, all or nothing.
#include "transfer/zip_archives.h"

#include "platform/error.h"
#include "platform/read_ahead_queue.h"
#include "platform/user_file.h"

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

// Russian Windows archivers store names in the OEM code page without the
// language-encoding flag; every byte of it is defined, so nothing is lost.
QString fromCp866(const QByteArray& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "CP866");
    if (cd == iconv_t(-1))
        return QString::fromLatin1(bytes);
    QByteArray in = bytes;
    QByteArray out(in.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        return QString::fromLatin1(bytes);
    out.truncate(out.size() - int(outLeft));
    return QString::fromUtf8(out);
}

// A name flagged as UTF-8 is valid UTF-8; an unflagged one that is valid UTF-8
// comes from a modern tool that left the flag out; anything else is CP866.
QString decodeEntryName(const QByteArray& raw)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = utf8(raw);
    if (!utf8.hasError())
        return name;
    return fromCp866(raw);
}

QByteArray rawName(zip_t* za, zip_uint64_t index)
{
    const char* name = zip_get_name(za, index, ZIP_FL_ENC_RAW);
    return name ? QByteArray(name) : QByteArray();
}

// "C:\x" and "C:x" name a Windows drive, never a place below the folder.
bool hasDriveLetter(const QString& name)
{
    if (name.size() < 2 || name.at(1) != QLatin1Char(':'))
        return false;
    const char16_t c = name.at(0).toLower().unicode();
    return c >= u'a' && c <= u'z';
}

// The entry's path below the target folder as components, or nothing when it
// would lead out of it. Backslashes count as separators: old Windows tools
// write them, and "..\\x" must not slip through as a plain name.
std::optional<QStringList> safeComponents(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (hasDriveLetter(name))
        return std::nullopt;
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return std::nullopt;
        parts << part;
    }
    return parts;
}

// Whether a link at `linkParts` pointing to `target` stays inside the folder.
bool linkStaysInside(QStringList linkParts, QString target)
{
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return false;
    if (hasDriveLetter(target))
        return false;
    linkParts.removeLast();
    for (const QString& part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (linkParts.isEmpty())
                return false;
            linkParts.removeLast();
        } else {
            linkParts << part;
        }
    }
    return true;
}

enum class EntryKind { File, Folder, Link };

struct Entry {
    zip_uint64_t index = 0;
    QString name;
    QStringList parts;
    EntryKind kind = EntryKind::File;
    zip_uint64_t size = 0;
    time_t mtime = 0;
    bool hasMtime = false;
};

EntryKind entryKind(zip_t* za, zip_uint64_t index, const QByteArray& raw)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) == 0
        && opsys == ZIP_OPSYS_UNIX) {
        const mode_t mode = mode_t(attributes >> 16);
        if (S_ISLNK(mode))
            return EntryKind::Link;
        if (S_ISDIR(mode))
            return EntryKind::Folder;
    }
    if (raw.endsWith('/') || raw.endsWith('\\'))
        return EntryKind::Folder;
    return EntryKind::File;
}

// A link's data is its target; anything long is not a real link.
std::optional<QString> readLinkTarget(zip_t* za, zip_uint64_t index)
{
    ZipFileHandle file(zip_fopen_index(za, index, 0));
    if (!file)
        return std::nullopt;
    QByteArray target(4097, '\0');
    const zip_int64_t n = zip_fread(file.get(), target.data(), zip_uint64_t(target.size()));
    if (n < 0 || n >= target.size())
        return std::nullopt;
    target.truncate(int(n));
    return decodeEntryName(target);
}

UnzipOutcome fail(UnzipStatus status, const QString& entry = {})
{
    return UnzipOutcome{status, entry};
}

// Undoes an unfinished unpack: the temporary files and the folders it made.
struct Rollback {
    std::vector<fs::path> temporaries;
    std::vector<fs::path> createdFolders;
    bool committed = false;

    ~Rollback()
    {
        if (committed)
            return;
        std::error_code ec;
        for (const fs::path& temp : temporaries)
            fs::remove(temp, ec);
        for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it)
            fs::remove(*it, ec); // only removes a folder that is empty
    }
};

// Walks down from the root, creating what is missing. A link already lying
// in the folder is never followed: it might lead anywhere.
std::optional<UnzipStatus> ensureFolder(const fs::path& root, const QStringList& parts,
                                        Rollback& rollback)
{
    fs::path current = root;
    for (const QString& part : parts) {
        current /= toPath(part);
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(current, ec);
        if (status.type() == fs::file_type::not_found) {
            if (!fs::create_directory(current, ec) || ec)
                return UnzipStatus::WriteFailed;
            rollback.createdFolders.push_back(current);
        } else if (status.type() == fs::file_type::symlink) {
            return UnzipStatus::UnsafeName;
        } else if (status.type() != fs::file_type::directory) {
            return UnzipStatus::WriteFailed;
        }
    }
    return std::nullopt;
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
        existing.insert(decodeEntryName(rawName(za.get(), zip_uint64_t(i))), zip_uint64_t(i));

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

UnzipOutcome UnzipArchiveChecked(const QString& archive, const QString& folder,
                                 const UnzipLimits& limits)
{
    const QFileInfo archiveInfo(archive);
    if (!platform::IsRegularFile(archive))
        return fail(UnzipStatus::CannotOpen);
    int error = 0;
    ZipHandle za(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error));
    if (!za)
        return fail(UnzipStatus::CannotOpen);

    // Every entry is judged before anything is written.
    std::vector<Entry> entries;
    QSet<QString> filePaths;
    QSet<QString> folderPaths;
    quint64 totalSize = 0;
    quint64 totalPacked = 0;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count < 0)
        return fail(UnzipStatus::CannotOpen);
    for (zip_int64_t i = 0; i < count; ++i) {
        Entry entry;
        entry.index = zip_uint64_t(i);
        const QByteArray raw = rawName(za.get(), entry.index);
        entry.name = decodeEntryName(raw);
        const std::optional<QStringList> parts = safeComponents(entry.name);
        if (!parts)
            return fail(UnzipStatus::UnsafeName, entry.name);
        entry.parts = *parts;
        entry.kind = entryKind(za.get(), entry.index, raw);

        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), entry.index, 0, &st) != 0)
            return fail(UnzipStatus::Corrupt, entry.name);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return fail(UnzipStatus::Corrupt, entry.name);
        entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        const zip_uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        if (st.valid & ZIP_STAT_MTIME) {
            entry.mtime = st.mtime;
            entry.hasMtime = true;
        }

        if (entry.kind == EntryKind::Link) {
            const std::optional<QString> target = readLinkTarget(za.get(), entry.index);
            if (entry.parts.isEmpty() || !target || !linkStaysInside(entry.parts, *target))
                return fail(UnzipStatus::UnsafeName, entry.name);
            continue; // links inside are not made: a later entry could write through one
        }
        if (entry.parts.isEmpty()) {
            if (entry.kind == EntryKind::Folder)
                continue; // "./" is the target folder itself
            return fail(UnzipStatus::UnsafeName, entry.name);
        }

        if (entry.kind == EntryKind::File) {
            if (entry.size > limits.ratioFloor && entry.size / qMax<zip_uint64_t>(packed, 1) > limits.maxRatio)
                return fail(UnzipStatus::TooLarge, entry.name);
            totalSize += entry.size;
            totalPacked += packed;
            if (totalSize > limits.maxTotalSize)
                return fail(UnzipStatus::TooLarge, entry.name);
        }

        const QString path = entry.parts.join(QLatin1Char('/'));
        for (int n = 1; n < entry.parts.size(); ++n)
            folderPaths.insert(QStringList(entry.parts.mid(0, n)).join(QLatin1Char('/')));
        if (entry.kind == EntryKind::Folder)
            folderPaths.insert(path);
        else
            filePaths.insert(path);
        entries.push_back(entry);
    }
    // Entries sharing their packed data (the overlapping kind of zip bomb)
    // claim more packed bytes than the archive holds.
    if (totalPacked > quint64(archiveInfo.size()))
        return fail(UnzipStatus::TooLarge);
    for (const QString& path : std::as_const(filePaths)) {
        if (folderPaths.contains(path))
            return fail(UnzipStatus::Corrupt, path);
    }

    if (!QDir().mkpath(folder))
        return fail(UnzipStatus::WriteFailed);
    std::error_code ec;
    const fs::path root = fs::canonical(toPath(folder), ec);
    if (ec)
        return fail(UnzipStatus::WriteFailed);
    const QStorageInfo storage(fromPath(root));
    if (storage.isValid() && storage.bytesAvailable() >= 0
        && totalSize > quint64(storage.bytesAvailable()))
        return fail(UnzipStatus::TooLarge);

    Rollback rollback;
    std::vector<std::pair<fs::path, fs::path>> renames; // temporary → final
    std::vector<char> buffer(1 << 16);
    for (const Entry& entry : entries) {
        const QStringList folderParts =
            entry.kind == EntryKind::Folder ? entry.parts : entry.parts.mid(0, entry.parts.size() - 1);
        if (const auto status = ensureFolder(root, folderParts, rollback))
            return fail(*status, entry.name);
        if (entry.kind == EntryKind::Folder)
            continue;

        fs::path parent = root;
        for (const QString& part : folderParts)
            parent /= toPath(part);
        const fs::path target = parent / toPath(entry.parts.last());
        if (fs::symlink_status(target, ec).type() == fs::file_type::directory)
            return fail(UnzipStatus::WriteFailed, entry.name);

        QTemporaryFile temp(fromPath(parent / ".tomarel-unzip-XXXXXX"));
        temp.setAutoRemove(false);
        if (!temp.open())
            return fail(UnzipStatus::WriteFailed, entry.name);
        rollback.temporaries.push_back(toPath(temp.fileName()));

        ZipFileHandle file(zip_fopen_index(za.get(), entry.index, 0));
        if (!file)
            return fail(UnzipStatus::Corrupt, entry.name);
        // The stated size has passed the limits; the real bytes must not pass it.
        quint64 written = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
            if (n < 0)
                return fail(UnzipStatus::Corrupt, entry.name);
            if (n == 0)
                break;
            written += quint64(n);
            if (written > entry.size)
                return fail(UnzipStatus::TooLarge, entry.name);
            if (temp.write(buffer.data(), n) != n)
                return fail(UnzipStatus::WriteFailed, entry.name);
        }
        if (zip_fclose(file.release()) != 0 || written != entry.size)
            return fail(UnzipStatus::Corrupt, entry.name);
        if (!temp.flush())
            return fail(UnzipStatus::WriteFailed, entry.name);
        if (entry.hasMtime)
            temp.setFileTime(QDateTime::fromSecsSinceEpoch(entry.mtime),
                             QFileDevice::FileModificationTime);
        temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                            | QFileDevice::ReadUser | QFileDevice::WriteUser
                            | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        temp.close();
        if (temp.error() != QFileDevice::NoError)
            return fail(UnzipStatus::WriteFailed, entry.name);
        renames.emplace_back(toPath(temp.fileName()), target);
    }

    // rename() replaces a file or a link of the final name itself and never
    // writes through a link.
    for (const auto& [temp, target] : renames) {
        fs::rename(temp, target, ec);
        if (ec)
            return fail(UnzipStatus::WriteFailed, fromPath(target.filename()));
    }
    rollback.committed = true;
    return {};
}

std::optional<quint64> UnpackedSizeUpTo(const QString& archive, quint64 limit)
{
    if (!platform::IsRegularFile(archive))
        return std::nullopt;
    int error = 0;
    ZipHandle za(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error));
    if (!za)
        return std::nullopt;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    quint64 total = 0;
    std::vector<char> buffer(1 << 16);
    for (zip_int64_t i = 0; i < count && total <= limit; ++i) {
        ZipFileHandle file(zip_fopen_index(za.get(), zip_uint64_t(i), 0));
        if (!file)
            return std::nullopt;
        for (zip_int64_t n; total <= limit && (n = zip_fread(file.get(), buffer.data(), buffer.size())) != 0;) {
            if (n < 0)
                return std::nullopt;
            total += quint64(n);
        }
    }
    return total;
}

QString UnzipFailureText(const QString& archive, const UnzipOutcome& outcome)
{
    const QString entry = QStringLiteral("«%1»").arg(outcome.entry);
    switch (outcome.status) {
    case UnzipStatus::Ok:
        return {};
    case UnzipStatus::CannotOpen:
        return QStringLiteral("Файл %1 не является архивом zip или поврежден").arg(archive);
    case UnzipStatus::UnsafeName:
        return QStringLiteral("Архив %1 не распакован: элемент %2 выходит за пределы своей папки").arg(archive, entry);
    case UnzipStatus::TooLarge:
        if (outcome.entry.isEmpty())
            return QStringLiteral("Архив %1 не распакован: его содержимое больше допустимого размера или "
                                  "свободного места на диске")
                .arg(archive);
        return QStringLiteral("Архив %1 не распакован: элемент %2 больше допустимого размера или сжат сильнее "
                              "допустимого")
            .arg(archive, entry);
    case UnzipStatus::Corrupt:
        if (outcome.entry.isEmpty())
            return QStringLiteral("Архив %1 поврежден").arg(archive);
        return QStringLiteral("Архив %1 поврежден: не удается прочитать элемент %2").arg(archive, entry);
    case UnzipStatus::WriteFailed:
        return QStringLiteral("Не удается распаковать архив %1: не удается записать %2")
            .arg(archive, outcome.entry.isEmpty() ? QStringLiteral("файлы") : entry);
    }
    return {};
}

bool UnzipArchive(const QString& archive, const QString& folder)
{
    CheckUnzipLibrary();
    return UnzipArchiveChecked(archive, folder).ok();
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
