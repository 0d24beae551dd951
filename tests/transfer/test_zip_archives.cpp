// The zip archives of the price-list exchange (transfer/zip_archives.h):
// packing a folder's files, with data deflated ahead on another thread;
// unpacking, with hostile names, links, damaged entries and zip bombs refused
// before anything is written; and the libzip version check. Archives are made
// and read back through libzip directly, and against Python's zipfile where
// it is installed. Grouped as packing, unpacking and library check.

#include "transfer/zip_archives.h"

#include "common/test_support.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>
#include <zip.h>

using namespace tomarel;
using namespace tomarel::transfer;

namespace {

// The name has Cyrillic letters and a space, so it needs the UTF-8 flag in an archive and has a
// different byte form in CP866. Its letters must stay within the ranges that cp866() below
// converts.
const QString kCover = QStringLiteral("Обложка книги.jpg");

// Makes the parent folders first, so tests can name a file in a folder that does not exist yet.
// WriteOnly truncates, so an existing file is replaced whole. A failing ASSERT returns from this
// helper alone, not from the test that called it, and compiles just because the helper returns
// void.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// A file that cannot be opened gives the same empty array as an empty file, so tests that care
// whether a file exists look at tree() or QFileInfo as well.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every name below `folder`, files and folders, relative and sorted.
QStringList tree(const QString& folder)
{
    QStringList names;
    const QDir root(folder);
    // Hidden and System are needed so that dot files, broken links and other leftovers show up
    // too; a check that nothing was written would otherwise miss them.
    const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& info : root.entryInfoList(filters)) {
        names << info.fileName();
        // A link is listed by name but not entered, so what lies behind it is not mistaken for
        // content of the folder, and a link pointing upwards cannot make the recursion endless.
        if (info.isDir() && !info.isSymLink()) {
            for (const QString& sub : tree(info.filePath()))
                names << info.fileName() + QLatin1Char('/') + sub;
        }
    }
    // Sorts by character code, so capitals come before small letters and Cyrillic after both:
    // "Pictures" precedes "docs". Expected lists in the tests have to follow that order. A missing
    // folder gives an empty list, the same as an empty one.
    names.sort();
    return names;
}

struct Item {
    // Not explicit, so that the tests can write entries as plain brace lists such as {"a.txt",
    // "a"}; the defaults describe an ordinary UTF-8 named file with libzip's own choice of
    // attributes and compression.
    Item(QByteArray n, QByteArray d, zip_flags_t enc = ZIP_FL_ENC_UTF_8,
         std::optional<mode_t> mode = std::nullopt, bool stored = false)
        : name(std::move(n)), data(std::move(d)), encoding(enc), unixMode(mode), store(stored) {}
    QByteArray name; // as stored
    QByteArray data;
    zip_flags_t encoding;
    // Carries the file type as well as the permissions, which is how S_IFLNK makes an entry a link
    // whose data is the link's target. When unset, the attributes are left as libzip makes them.
    std::optional<mode_t> unixMode;
    bool store;
};

// Builds an archive with libzip exactly as listed, hostile names included.
void makeZip(const QString& path, const std::vector<Item>& items)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const Item& item : items) {
        // The last argument 0 leaves the buffer owned by the caller. libzip reads it no earlier
        // than zip_close(), so the items must stay alive and unchanged until then; the reference
        // parameter ensures that here.
        zip_source_t* src = zip_source_buffer(za, item.data.constData(), zip_uint64_t(item.data.size()), 0);
        // The encoding flag tells libzip how to take the name bytes. With ZIP_FL_ENC_CP437 any
        // byte is acceptable and no UTF-8 flag is set, which is how names in CP866 get in
        // unaltered.
        const zip_int64_t index = zip_file_add(za, item.name.constData(), src, item.encoding);
        ASSERT_GE(index, 0) << zip_strerror(za);
        // Unix modes live in the upper 16 bits of the external attributes. S_IFLNK | 0777 is
        // 0xA1FF, so the value stored is 0xA1FF0000.
        if (item.unixMode)
            zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(*item.unixMode) << 16);
        if (item.store)
            zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // The archive is written here and not before; up to this call libzip has merely collected the
    // changes, so a failure to write also shows up here.
    ASSERT_EQ(zip_close(za), 0);
}

struct StoredEntry {
    QByteArray rawName;
    bool utf8Flag = false;
    QByteArray data;
};

// Reads an archive back through its central directory, to see the name
// bytes and the language-encoding flag as another tool would.
QMap<QByteArray, StoredEntry> readZip(const QString& path)
{
    QMap<QByteArray, StoredEntry> result;
    const QByteArray bytes = readFile(path);
    // The end record is searched from the back, since it closes the archive and its place depends
    // on an optional comment. Its count has 16 bits and its directory offset 32, so this reader is
    // for small archives without ZIP64, unlike those of writeManyEntries().
    const qsizetype eocd = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return result;
    // Zip fields are little-endian and not aligned, so they are read through the Qt helpers
    // instead of by casting the pointer.
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    qsizetype at = u32(eocd + 16);
    const int count = u16(eocd + 10);

    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // Walks the directory bytes and libzip's index in step: entry i of the directory is index i
    // for libzip. That pairing lets the raw name come from the bytes and the unpacked data from
    // libzip.
    for (int i = 0; i < count && za; ++i) {
        StoredEntry e;
        // Bit 11 of the flags, 0x0800, says that the name is UTF-8. Reading it from the bytes
        // avoids libzip's own guess at the encoding.
        e.utf8Flag = (u16(at + 8) & 0x0800) != 0;
        e.rawName = bytes.mid(at + 46, u16(at + 28));
        zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (zf) {
            char buf[65536];
            zip_int64_t n;
            while ((n = zip_fread(zf, buf, sizeof buf)) > 0)
                e.data.append(buf, qsizetype(n));
            zip_fclose(zf);
        }
        // Keyed by the raw bytes, so one file name in CP866 and in UTF-8 makes two different keys.
        // The map also sorts them bytewise, which is the order the tests expect from keys(): ASCII
        // names first, then Cyrillic ones in UTF-8.
        result.insert(e.rawName, e);
        // A directory record is 46 fixed bytes followed by name, extra field and comment of the
        // lengths given at 28, 30 and 32. With a 9-byte name and neither of the others the next
        // record starts 55 bytes on.
        at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    }
    // Closes without writing anything back, which suits an archive opened for reading.
    if (za)
        zip_discard(za);
    return result;
}

// Overwrites the uncompressed size of entry `index` in both its headers.
void patchStatedSize(const QString& path, int index, quint32 size)
{
    QByteArray bytes = readFile(path);
    const qsizetype eocd = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    ASSERT_GE(eocd, 0);
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    qsizetype at = qFromLittleEndian<quint32>(bytes.constData() + eocd + 16);
    // Steps over the records in front of the wanted one, as readZip() does; `index` must be below
    // the number of entries, for nothing checks it here.
    for (int i = 0; i < index; ++i)
        at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    // Offset 42 of the directory record holds where the local header starts. The stated size then
    // sits at 24 in the directory record and at 22 in the local header. Both get the same value,
    // so the two headers agree with each other and differ from the real data alone.
    const qsizetype local = qFromLittleEndian<quint32>(bytes.constData() + at + 42);
    qToLittleEndian<quint32>(size, bytes.data() + at + 24);
    qToLittleEndian<quint32>(size, bytes.data() + local + 22);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Random data does not compress, so the packed size stays near the real one, and a byte lost or
// swapped on the way is bound to show in a comparison.
QByteArray randomBytes(int size)
{
    QByteArray data(size, '\0');
    for (char& c : data)
        c = char(QRandomGenerator::global()->bounded(256));
    return data;
}

// Makes the name bytes an older Windows tool would store. О is U+041E, thus 0x80 + 0x0E = 0x8E,
// and р is U+0440, thus 0xE0. The two ranges are needed because CP866 has other characters at
// 0xB0..0xDF.
QByteArray cp866(const QString& text)
{
    // А..п are 0x80..0xAF and р..я 0xE0..0xEF in CP866; enough for these names.
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 0x0410 && u <= 0x043F)
            out += char(0x80 + (u - 0x0410));
        else if (u >= 0x0440 && u <= 0x044F)
            out += char(0xE0 + (u - 0x0440));
        else
            out += char(u);
    }
    return out;
}

} // namespace

// ---- packing ----

TEST(ZipFolderFiles, PacksPlainFilesOfTheFolderUnderBareNames)
{
    test::TempDir dir;
    const QString folder = dir.file(QStringLiteral("price"));
    const QByteArray picture = randomBytes(200000);
    writeFile(folder + QStringLiteral("/price.xml"), "<RUSONIXMessage/>");
    writeFile(folder + QLatin1Char('/') + kCover, picture);
    writeFile(folder + QStringLiteral("/.hidden"), "h");
    writeFile(folder + QStringLiteral("/sub/inner.txt"), "inner");
    writeFile(dir.file(QStringLiteral("elsewhere.txt")), "outside");
    // The link leads to an ordinary file with readable content, so its absence from the archive
    // shows that links are passed over and not followed.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("elsewhere.txt")), folder + QStringLiteral("/link.txt")));

    const QString archive = dir.file(QStringLiteral("price.zip"));
    ASSERT_TRUE(ZipFolderFiles(archive, folder));

    const auto entries = readZip(archive);
    // The exact list proves both sides: the hidden file is packed, while the subfolder, its
    // content and the link are left out.
    EXPECT_EQ(entries.keys(), (QList<QByteArray>{".hidden", "price.xml", kCover.toUtf8()}));
    EXPECT_EQ(entries.value("price.xml").data, "<RUSONIXMessage/>");
    EXPECT_EQ(entries.value(kCover.toUtf8()).data, picture);
    EXPECT_TRUE(entries.value(kCover.toUtf8()).utf8Flag);
}

TEST(ZipFolderFiles, UpdatesAnExistingArchive)
{
    test::TempDir dir;
    const QString archive = dir.file(QStringLiteral("price.zip"));
    // An older archive from a Windows tool: the cover's name in CP866, no flag.
    makeZip(archive, {{"old.jpg", "kept"},
                      {"price.xml", "old xml"},
                      {cp866(kCover), "old cover", ZIP_FL_ENC_CP437}});
    // Confirms the starting point. If the old cover already had the UTF-8 flag, the test would no
    // longer show that a CP866 name is matched with the file of the folder.
    ASSERT_FALSE(readZip(archive).value(cp866(kCover)).utf8Flag);

    const QString folder = dir.file(QStringLiteral("price"));
    writeFile(folder + QStringLiteral("/price.xml"), "new xml");
    writeFile(folder + QLatin1Char('/') + kCover, "new cover");
    ASSERT_TRUE(ZipFolderFiles(archive, folder));

    const auto entries = readZip(archive);
    // Three and not four: the new cover replaces the entry with the CP866 name and is stored under
    // its UTF-8 name. If names were compared as bytes, both covers would remain.
    EXPECT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.value("old.jpg").data, "kept");
    EXPECT_EQ(entries.value("price.xml").data, "new xml");
    EXPECT_EQ(entries.value(kCover.toUtf8()).data, "new cover");
}

TEST(ZipFolderFiles, NothingToPackTellsWhetherTheArchiveExists)
{
    test::TempDir dir;
    const QString empty = dir.file(QStringLiteral("empty"));
    // A subfolder does not count as something to pack, so this folder is treated like an empty
    // one.
    QDir().mkpath(empty + QStringLiteral("/only-a-subfolder"));
    const QString archive = dir.file(QStringLiteral("empty.zip"));

    EXPECT_FALSE(ZipFolderFiles(archive, empty));
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_FALSE(ZipFolderFiles(archive, dir.file(QStringLiteral("missing"))));

    makeZip(archive, {{"a.txt", "a"}});
    const QByteArray before = readFile(archive);
    // With nothing to pack the result is true if the archive is already there, and the archive
    // must stay the same byte for byte.
    EXPECT_TRUE(ZipFolderFiles(archive, empty));
    EXPECT_EQ(readFile(archive), before);
}

TEST(ZipFolderFiles, ArchiveThatCannotBeWrittenIsAFailure)
{
    // A file of that name that is no archive stays as it was, and the caller
    // must not take its mere existence for success and clear the folder.
    test::TempDir dir;
    const QString archive = dir.file(QStringLiteral("price.zip"));
    writeFile(archive, "not a zip archive at all");
    const QString folder = dir.file(QStringLiteral("price"));
    writeFile(folder + QStringLiteral("/price.xml"), "xml");

    EXPECT_FALSE(ZipFolderFiles(archive, folder));
    EXPECT_EQ(readFile(archive), "not a zip archive at all");
}

TEST(ZipFolderFiles, ArchiveInsideTheFolderIsNotPackedIntoItself)
{
    test::TempDir dir;
    writeFile(dir.file(QStringLiteral("a.txt")), "a");
    const QString archive = dir.file(QStringLiteral("self.zip"));
    ASSERT_TRUE(ZipFolderFiles(archive, dir.path()));
    // The second call is the one that matters: by then self.zip lies in the folder being packed,
    // and the first call has just made it.
    ASSERT_TRUE(ZipFolderFiles(archive, dir.path()));
    EXPECT_EQ(readZip(archive).keys(), (QList<QByteArray>{"a.txt"}));
}

// What another tool sees of an entry besides its data.
struct EntryFacts {
    zip_uint16_t method = 0;
    zip_uint64_t packedSize = 0;
    time_t mtime = 0;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
};

// An archive that does not open or has no such entry gives a struct of zeros. The first comparison
// with an expected method or size then fails, so callers need no separate check.
EntryFacts entryFacts(const QString& archive, const char* name)
{
    EntryFacts f;
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!za)
        return f;
    // Returns -1 when the name is not found, hence the signed index and the test before it is
    // converted to unsigned.
    const zip_int64_t index = zip_name_locate(za, name, 0);
    zip_stat_t st;
    if (index >= 0 && zip_stat_index(za, zip_uint64_t(index), 0, &st) == 0) {
        f.method = st.comp_method;
        f.packedSize = st.comp_size;
        f.mtime = st.mtime;
        zip_file_get_external_attributes(za, zip_uint64_t(index), 0, &f.opsys, &f.attributes);
    }
    zip_discard(za);
    return f;
}

// Text much like a price list: repetitive, Cyrillic in windows-1251.
QByteArray priceLikeText(int products)
{
    QByteArray out = "<RUSONIXMessage>";
    // A product takes about 82 bytes, so 40000 of them make some 3 MB. The multiplication spreads
    // the titles: product 2 gets 15838 % 10007 = 5831. It is done in int, which holds up to
    // roughly 271000 products.
    for (int i = 0; i < products; ++i)
        out += "<Product><RecordReference>\xca\xcd-" + QByteArray::number(i) + "</RecordReference><Title>"
               + QByteArray::number(i * 7919 % 10007) + "</Title></Product>";
    return out + "</RUSONIXMessage>";
}

// The XML deflated on another thread while it was written goes into the
// archive as it is: same bytes back, the check sum right (unzip tests it),
// the same time and permissions as an entry packed from the file, and an
// existing archive updated as always.
TEST(ZipFolderFiles, DeflatedAheadGoesInAsItIs)
{
    test::TempDir dir;
    const QByteArray xml = priceLikeText(40000);
    const QString folder = dir.file(QStringLiteral("price"));
    writeFile(folder + QStringLiteral("/price.xml"), xml);
    writeFile(folder + QLatin1Char('/') + kCover, randomBytes(5000));
    const QString work = dir.file(QStringLiteral("work"));
    QDir().mkpath(work);

    BackgroundDeflate deflate(work);
    // Pieces of every size, some larger than what the thread takes at a time.
    qsizetype at = 0;
    // The sizes run 1, 4, 13, 40 and so on up to 265720; then the remainder takes over, 797161
    // giving 97160. No piece exceeds 700000 bytes, and the minimum cuts the last one off at the
    // end of the text.
    for (qsizetype n = 1; at < xml.size(); n = n * 3 + 1) {
        const qsizetype piece = std::min<qsizetype>(n % 700001, xml.size() - at);
        deflate.write(xml.constData() + at, piece);
        at += piece;
    }
    // finish() comes before the deflater is handed to ZipFolderFiles(): it closes the input and
    // tells whether the data is usable.
    ASSERT_TRUE(deflate.finish());
    EXPECT_EQ(deflate.size(), quint64(xml.size()));

    const QString plain = dir.file(QStringLiteral("plain.zip"));
    // Packed from the file without the deflater, to serve as the yardstick for time and attributes
    // further down.
    ASSERT_TRUE(ZipFolderFiles(plain, folder));
    const QString archive = dir.file(QStringLiteral("price.zip"));
    makeZip(archive, {{"old.jpg", "kept"}, {"price.xml", "old xml"}});
    ASSERT_TRUE(ZipFolderFiles(archive, folder, {{QStringLiteral("price.xml"), &deflate}}));

    const auto entries = readZip(archive);
    EXPECT_EQ(entries.keys(), (QList<QByteArray>{"old.jpg", "price.xml", kCover.toUtf8()}));
    EXPECT_EQ(entries.value("price.xml").data, xml);
    EXPECT_EQ(entries.value("old.jpg").data, "kept");
    const EntryFacts copied = entryFacts(archive, "price.xml");
    const EntryFacts packed = entryFacts(plain, "price.xml");
    EXPECT_EQ(copied.method, ZIP_CM_DEFLATE);
    // The deflater keeps its result in a small zip archive of its own, as an entry named "data".
    // Equal packed sizes there and here are what shows that the compressed bytes were taken over.
    EXPECT_EQ(copied.packedSize, entryFacts(deflate.archive(), "data").packedSize);
    EXPECT_LT(copied.packedSize, zip_uint64_t(xml.size() / 4));
    EXPECT_EQ(copied.mtime, packed.mtime);
    EXPECT_EQ(copied.opsys, packed.opsys);
    EXPECT_EQ(copied.attributes, packed.attributes);
    // The cover is random bytes, which deflating cannot shrink, and it is expected to be stored as
    // it is next to the deflated XML.
    EXPECT_EQ(entryFacts(archive, kCover.toUtf8().constData()).method, ZIP_CM_STORE);
    const UnzipOutcome outcome = UnzipArchiveChecked(archive, dir.file(QStringLiteral("out")));
    ASSERT_TRUE(outcome.ok()) << int(outcome.status);
    EXPECT_EQ(readFile(dir.file(QStringLiteral("out/price.xml"))), xml);
    // The -t option makes unzip unpack in memory and compare check sums, and its exit code is 0
    // when all of them match. Where the tool is missing this step is left out and the rest of the
    // test still counts.
    if (QFileInfo(QStringLiteral("/usr/bin/unzip")).isExecutable()) {
        QProcess unzip;
        unzip.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-tq"), archive});
        ASSERT_TRUE(unzip.waitForFinished(30000));
        EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
    }
}

// The file is not read again when its deflated data is at hand (the data of
// a file of that size is taken as the file's, which is what lets packing
// skip it); data that no longer fits the file is not used; a deflater given
// up on before the end leaves nothing behind and holds nothing up.
TEST(ZipFolderFiles, DeflatedAheadIsUsedOnlyForTheSameFile)
{
    test::TempDir dir;
    const QString folder = dir.file(QStringLiteral("price"));
    writeFile(folder + QStringLiteral("/price.xml"), "the file as it is now");
    const QString work = dir.file(QStringLiteral("work"));
    QDir().mkpath(work);
    {
        BackgroundDeflate deflate(work);
        // The length 21 takes in the literal's closing zero byte, so it equals the 21 bytes of
        // price.xml. The text differs in content alone, and finding the capitals in the archive
        // tells that the deflated data was used and not the file.
        deflate.write("THE FILE AS IT WAS  ", 21);
        ASSERT_TRUE(deflate.finish());
        const QString archive = dir.file(QStringLiteral("taken.zip"));
        ASSERT_TRUE(ZipFolderFiles(archive, folder, {{QStringLiteral("price.xml"), &deflate}}));
        EXPECT_EQ(readZip(archive).value("price.xml").data, QByteArray("THE FILE AS IT WAS  ", 21));
    }
    {
        BackgroundDeflate deflate(work);
        // 14 bytes against the 21 of the file: the sizes disagree, so the file itself has to be
        // packed.
        deflate.write("something else", 14);
        ASSERT_TRUE(deflate.finish());
        const QString archive = dir.file(QStringLiteral("price.zip"));
        ASSERT_TRUE(ZipFolderFiles(archive, folder, {{QStringLiteral("price.xml"), &deflate}}));
        EXPECT_EQ(readZip(archive).value("price.xml").data, "the file as it is now");
    }
    {
        BackgroundDeflate abandoned(work);
        const QByteArray xml = priceLikeText(100000);
        abandoned.write(xml.constData(), xml.size());
        // Without finish() the data is incomplete, and ready() has to say so. The closing brace
        // then destroys the deflater while its thread may still be working.
        EXPECT_FALSE(abandoned.ready());
    }
    // Also covers the two finished deflaters above: once destroyed, none of the three may leave a
    // file in the work folder.
    EXPECT_EQ(tree(work), QStringList());

    // A folder that cannot take the deflated data, from the start or from
    // the middle on: the writer never waits for the thread, finish() says it
    // failed, and the file is then compressed as usual.
    const QByteArray xml = priceLikeText(60000);
    BackgroundDeflate nowhere(dir.file(QStringLiteral("missing")));
    const QString gone = dir.file(QStringLiteral("gone"));
    QDir().mkpath(gone);
    BackgroundDeflate midway(gone);
    midway.write(xml.constData(), xml.size() / 2);
    // The thread may be making its file in there just then: try again.
    bool removed = false;
    // A file created between listing and removing makes removeRecursively() fail, so it is
    // repeated, up to 1000 times, until the folder is gone.
    for (int attempt = 0; attempt < 1000 && !removed; ++attempt)
        removed = QDir(gone).removeRecursively();
    ASSERT_TRUE(removed);
    // Writes far more than either deflater can still put anywhere. If write() waited for room that
    // a failed thread never makes, the test would hang here.
    for (int round = 0; round < 4; ++round) {
        nowhere.write(xml.constData(), xml.size());
        midway.write(xml.constData(), xml.size());
    }
    EXPECT_FALSE(nowhere.finish());
    EXPECT_FALSE(midway.finish());
    EXPECT_FALSE(nowhere.ready());
    writeFile(folder + QStringLiteral("/price.xml"), xml);
    const QString archive = dir.file(QStringLiteral("fallback.zip"));
    // A deflater that failed may still be passed in; the file is then read and compressed, which
    // the comparison with the full text confirms.
    ASSERT_TRUE(ZipFolderFiles(archive, folder, {{QStringLiteral("price.xml"), &midway}}));
    EXPECT_EQ(readZip(archive).value("price.xml").data, xml);
}

// ---- unpacking ----

TEST(UnzipArchive, RoundTripKeepsNamesAndContents)
{
    test::TempDir dir;
    const QString folder = dir.file(QStringLiteral("price"));
    const QByteArray picture = randomBytes(300000);
    writeFile(folder + QStringLiteral("/price.xml"), "<RUSONIXMessage/>");
    writeFile(folder + QLatin1Char('/') + kCover, picture);
    writeFile(folder + QStringLiteral("/.hidden"), "");
    const QString archive = dir.file(QStringLiteral("price.zip"));
    ASSERT_TRUE(ZipFolderFiles(archive, folder));

    // Two missing levels, so the parents of the target folder have to be created as well.
    const QString out = dir.file(QStringLiteral("out/price"));
    ASSERT_TRUE(UnzipArchive(archive, out)); // creates the missing folder
    EXPECT_EQ(tree(out), (QStringList{QStringLiteral(".hidden"), QStringLiteral("price.xml"), kCover}));
    EXPECT_EQ(readFile(out + QLatin1Char('/') + kCover), picture);
    EXPECT_EQ(readFile(out + QStringLiteral("/price.xml")), "<RUSONIXMessage/>");
}

TEST(UnzipArchive, KeepsFoldersOverwritesFilesAndReadsWindowsNames)
{
    test::TempDir dir;
    const QString archive = dir.file(QStringLiteral("a.zip"));
    // The entries differ on purpose: a folder with a Unix mode, a backslash as separator with a
    // CP866 name, a leading "./" and a folder without an entry of its own, and a folder known by
    // its closing slash alone.
    makeZip(archive, {{"price.xml", "new"},
                      {"Pictures/", "", ZIP_FL_ENC_UTF_8, S_IFDIR | 0755},
                      {"Pictures\\" + cp866(kCover), "cover", ZIP_FL_ENC_CP437},
                      {"./docs/read.me", "doc"},
                      {"empty/", ""}});
    const QString out = dir.file(QStringLiteral("out"));
    writeFile(out + QStringLiteral("/price.xml"), "old");
    writeFile(out + QStringLiteral("/other.txt"), "untouched");

    const UnzipOutcome outcome = UnzipArchiveChecked(archive, out);
    ASSERT_TRUE(outcome.ok()) << int(outcome.status) << outcome.entry.toStdString();
    EXPECT_EQ(tree(out), (QStringList{QStringLiteral("Pictures"), QStringLiteral("Pictures/") + kCover,
                                      QStringLiteral("docs"), QStringLiteral("docs/read.me"),
                                      QStringLiteral("empty"), QStringLiteral("other.txt"),
                                      QStringLiteral("price.xml")}));
    EXPECT_EQ(readFile(out + QStringLiteral("/price.xml")), "new");
    EXPECT_EQ(readFile(out + QStringLiteral("/other.txt")), "untouched");
    EXPECT_EQ(readFile(out + QStringLiteral("/Pictures/") + kCover), "cover");
}

TEST(UnzipArchive, MissingOrForeignArchiveFails)
{
    test::TempDir dir;
    const QString out = dir.file(QStringLiteral("out"));
    EXPECT_FALSE(UnzipArchive(dir.file(QStringLiteral("missing.zip")), out));
    writeFile(dir.file(QStringLiteral("price.rar")), "Rar!\x1a\x07\x00 not a zip");
    // The status is checked here, not just the failure: a file that exists but is no zip archive
    // counts as CannotOpen, not as Corrupt.
    EXPECT_EQ(UnzipArchiveChecked(dir.file(QStringLiteral("price.rar")), out).status, UnzipStatus::CannotOpen);
}

// The label becomes part of the test's name, so it must be unique and consist of letters, digits
// or underscores, as GoogleTest demands.
struct HostileCase {
    const char* label;
    Item bad;
    UnzipStatus expected;
};

class UnzipRefuses : public ::testing::TestWithParam<HostileCase> {};

// The good entry before the bad one is not written either, and nothing
// appears beside the target folder.
TEST_P(UnzipRefuses, WritesNothingAnywhere)
{
    test::TempDir dir;
    const QString archive = dir.file(QStringLiteral("a.zip"));
    Item bad = GetParam().bad;
    // The temporary folder is not known until the test runs, so the absolute path is filled in
    // here, on a copy, because the parameter is const. Names without the mark stay as they are.
    bad.name.replace("@ROOT@", QFile::encodeName(dir.path()));
    makeZip(archive, {{"good.txt", "good"}, bad});
    // Had libzip changed the name while storing it, the refusal below would be tested with a
    // harmless entry.
    ASSERT_TRUE(readZip(archive).contains(bad.name)) << "fixture stores the name as given";
    // Two levels deep, so that the climbing names still end inside the temporary folder, where
    // tree() can see them: "../evil.txt" would land in deep, and "a/../../../evil.txt" in the
    // temporary folder itself.
    const QString out = dir.file(QStringLiteral("deep/out"));
    QDir().mkpath(out);

    const UnzipOutcome outcome = UnzipArchiveChecked(archive, out);
    EXPECT_EQ(outcome.status, GetParam().expected);
    EXPECT_EQ(tree(dir.path()), (QStringList{QStringLiteral("a.zip"), QStringLiteral("deep"),
                                             QStringLiteral("deep/out")}));
}

// The last two cases depend on the good.txt entry that the test puts in front of the bad one. The
// closing function turns the label into the name shown for the test.
INSTANTIATE_TEST_SUITE_P(
    HostileEntries, UnzipRefuses,
    ::testing::Values(
        HostileCase{"DotDot", {"../evil.txt", "x"}, UnzipStatus::UnsafeName},
        HostileCase{"DotDotDeep", {"a/../../../evil.txt", "x"}, UnzipStatus::UnsafeName},
        HostileCase{"Backslash", {"..\\..\\evil.txt", "x"}, UnzipStatus::UnsafeName},
        HostileCase{"Absolute", {"@ROOT@/evil.txt", "x"}, UnzipStatus::UnsafeName},
        HostileCase{"DriveLetter", {"C:\\evil.txt", "x"}, UnzipStatus::UnsafeName},
        HostileCase{"LinkUp", {"link", "../../evil", ZIP_FL_ENC_UTF_8, S_IFLNK | 0777}, UnzipStatus::UnsafeName},
        HostileCase{"LinkAbsolute", {"link", "/etc", ZIP_FL_ENC_UTF_8, S_IFLNK | 0777}, UnzipStatus::UnsafeName},
        // A file of the same path as a folder: above another entry, or an entry of its own.
        HostileCase{"FileAboveAnEntry", {"good.txt/inner.txt", "x"}, UnzipStatus::Corrupt},
        HostileCase{"FileAsAFolderEntry", {"good.txt/", ""}, UnzipStatus::Corrupt}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.label); });

TEST(UnzipArchive, DamagedEntryLeavesOldFilesAsTheyWere)
{
    test::TempDir dir;
    const QString archive = dir.file(QStringLiteral("a.zip"));
    // Stored without compression, so the data stands in the archive as plain bytes and can be
    // found and altered by a simple replace.
    makeZip(archive, {{"price.xml", "new xml", ZIP_FL_ENC_UTF_8, std::nullopt, true},
                      {"cover.jpg", "picture data", ZIP_FL_ENC_UTF_8, std::nullopt, true}});
    QByteArray bytes = readFile(archive);
    // The replacement has the same length, so offsets and sizes still hold and the check sum is
    // the single thing that no longer fits.
    bytes.replace("picture data", "pictura data");
    writeFile(archive, bytes);

    const QString out = dir.file(QStringLiteral("out"));
    writeFile(out + QStringLiteral("/price.xml"), "old xml");
    const UnzipOutcome outcome = UnzipArchiveChecked(archive, out);
    EXPECT_EQ(outcome.status, UnzipStatus::Corrupt);
    EXPECT_EQ(outcome.entry, QStringLiteral("cover.jpg"));
    // The sound price.xml comes first in the archive, yet its old version must survive. That
    // requires all entries to be verified before the first file is replaced, and no temporary file
    // to be left over.
    EXPECT_EQ(tree(out), QStringList{QStringLiteral("price.xml")});
    EXPECT_EQ(readFile(out + QStringLiteral("/price.xml")), "old xml");
}

TEST(UnzipArchive, LinksInsideAreSkippedAndLinksInTheFolderNotFollowed)
{
    test::TempDir dir;
    const QString out = dir.file(QStringLiteral("out"));
    const QString outside = dir.file(QStringLiteral("outside"));
    QDir().mkpath(outside);

    const QString inner = dir.file(QStringLiteral("inner.zip"));
    // The target "../a.txt" seen from sub stays within the folder, so the link is skipped and the
    // archive is still accepted, whereas the links of UnzipRefuses lead out and refuse the
    // archive. The folder sub is not created for it either.
    makeZip(inner, {{"a.txt", "a"}, {"sub/alias", "../a.txt", ZIP_FL_ENC_UTF_8, S_IFLNK | 0777}});
    ASSERT_TRUE(UnzipArchiveChecked(inner, out).ok());
    EXPECT_EQ(tree(out), QStringList{QStringLiteral("a.txt")});

    // A link left in the target folder must not carry an entry out of it.
    ASSERT_TRUE(QFile::link(outside, out + QStringLiteral("/pics")));
    const QString through = dir.file(QStringLiteral("through.zip"));
    makeZip(through, {{"pics/evil.txt", "x"}});
    EXPECT_EQ(UnzipArchiveChecked(through, out).status, UnzipStatus::UnsafeName);
    EXPECT_TRUE(tree(outside).isEmpty());

    // A link of an entry's final name is replaced, not written through.
    writeFile(outside + QStringLiteral("/target.txt"), "outside");
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/target.txt"), out + QStringLiteral("/b.txt")));
    const QString replace = dir.file(QStringLiteral("replace.zip"));
    makeZip(replace, {{"b.txt", "inside"}});
    ASSERT_TRUE(UnzipArchiveChecked(replace, out).ok());
    EXPECT_FALSE(QFileInfo(out + QStringLiteral("/b.txt")).isSymLink());
    EXPECT_EQ(readFile(out + QStringLiteral("/b.txt")), "inside");
    // Writing through the link would have left "inside" here, even though b.txt would have read
    // correctly.
    EXPECT_EQ(readFile(outside + QStringLiteral("/target.txt")), "outside");
}

TEST(UnzipArchive, ZipBombsAreRefusedBeforeWriting)
{
    test::TempDir dir;
    const QString out = dir.file(QStringLiteral("out"));

    // Stated sizes beyond the default bound: five entries claiming 1 GiB each.
    const QString stated = dir.file(QStringLiteral("stated.zip"));
    // Each entry really holds one byte; the sizes patched in below add up to 5 GiB, so the refusal
    // has to come from the headers and not from unpacking.
    makeZip(stated, {{"1", "x"}, {"2", "x"}, {"3", "x"}, {"4", "x"}, {"5", "x"}});
    for (int i = 0; i < 5; ++i)
        patchStatedSize(stated, i, quint32(1) << 30);
    EXPECT_EQ(UnzipArchiveChecked(stated, out).status, UnzipStatus::TooLarge);

    // A ratio far above the bound: 4 MiB of zeros packs into a few KiB.
    const QString ratio = dir.file(QStringLiteral("ratio.zip"));
    makeZip(ratio, {{"zeros", QByteArray(4 << 20, '\0')}});
    UnzipLimits strict;
    // The 4 MiB lie above this floor of 1 MiB, and zeros deflate by a factor near 1000, well over
    // the 100 allowed.
    strict.ratioFloor = 1 << 20;
    strict.maxRatio = 100;
    EXPECT_EQ(UnzipArchiveChecked(ratio, out, strict).status, UnzipStatus::TooLarge);
    strict.maxTotalSize = 1 << 20;
    // Deflate cannot reach a ratio of 100000, so this time the refusal is due to the total of 1
    // MiB alone.
    strict.maxRatio = 100000;
    EXPECT_EQ(UnzipArchiveChecked(ratio, out, strict).status, UnzipStatus::TooLarge);

    // An entry that says 10 bytes and unpacks to 100 KiB is cut off.
    const QString lying = dir.file(QStringLiteral("lying.zip"));
    makeZip(lying, {{"small.txt", QByteArray(100000, 'a')}});
    patchStatedSize(lying, 0, 10);
    const UnzipOutcome cut = UnzipArchiveChecked(lying, out);
    // Either status is right: the surplus data can be noticed as too much output or as a
    // contradiction to the stated size.
    EXPECT_TRUE(cut.status == UnzipStatus::TooLarge || cut.status == UnzipStatus::Corrupt) << int(cut.status);

    // Checked once for the four refusals above, which share this target folder. It holds whether
    // the folder was left empty or not created.
    EXPECT_TRUE(tree(out).isEmpty()) << tree(out).join(QLatin1Char(' ')).toStdString();
}

// Another zip tool (Python's zipfile) reads what we pack, and we read what it
// writes streamed, with data descriptors after each entry.
TEST(UnzipArchive, InteroperatesWithAnotherZipTool)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable())
        GTEST_SKIP() << "no /usr/bin/python3";
    test::TempDir dir;
    // Uses EXPECT because ASSERT would need a function returning void. The script's error output
    // is shown on failure, so a broken assertion in Python can be read in the test log.
    const auto runPython = [&](const QString& script, const QStringList& args) {
        QProcess p;
        p.start(python, QStringList{QStringLiteral("-c"), script} + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };

    const QString folder = dir.file(QStringLiteral("price"));
    writeFile(folder + QLatin1Char('/') + kCover, "cover bytes");
    writeFile(folder + QStringLiteral("/price.xml"), "<RUSONIXMessage/>");
    const QString ours = dir.file(QStringLiteral("ours.zip"));
    ASSERT_TRUE(ZipFolderFiles(ours, folder));
    const QString listing = runPython(QStringLiteral(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "for i in sorted(z.infolist(), key=lambda i: i.filename):\n"
        "    print(i.filename, bool(i.flag_bits & 0x800), z.read(i).decode())\n"),
        {ours});
    // The flag is False for the plain ASCII name and True for the Cyrillic one: ZipFolderFiles()
    // marks a name as UTF-8 where the bytes require it.
    EXPECT_EQ(listing, QStringLiteral("price.xml False <RUSONIXMessage/>\n") + kCover
                           + QStringLiteral(" True cover bytes\n"));

    const QString theirs = dir.file(QStringLiteral("theirs.zip"));
    // Stream offers neither seek nor tell, so zipfile cannot go back to fill in the local headers.
    // Sizes and check sum there stay zero, and a reader has to rely on the directory.
    runPython(QStringLiteral(
        "import sys, zipfile\n"
        "class Stream:\n"
        "    def __init__(self, f): self.f = f\n"
        "    def write(self, b): return self.f.write(b)\n"
        "    def flush(self): self.f.flush()\n"
        "with open(sys.argv[1], 'wb') as f:\n"
        "    with zipfile.ZipFile(Stream(f), 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "        z.writestr('Прайс.xml', 'x' * 5000)\n"
        "        z.writestr('Pictures/обложка.jpg', b'\\xff\\xd8' * 1000)\n"),
        {theirs});
    const QString out = dir.file(QStringLiteral("out"));
    const UnzipOutcome outcome = UnzipArchiveChecked(theirs, out);
    ASSERT_TRUE(outcome.ok()) << int(outcome.status);
    EXPECT_EQ(readFile(out + QStringLiteral("/Прайс.xml")), QByteArray(5000, 'x'));
    EXPECT_EQ(readFile(out + QStringLiteral("/Pictures/обложка.jpg")).size(), 2000);
}

// ---- library check ----

TEST(LibraryCheck, VersionRules)
{
    // Both messages are compared in full, spelling and line breaks included, so a change of
    // wording in the library check must be repeated here.
    const QString notFound = QStringLiteral(
        "Cannot find libzip.\nThe Dll must be in the application directory, the path,\n"
        "the Windows directory or the Windows System directory.");
    const QString wrong = QStringLiteral(
        "libzip has the wrong version number.\nInsure that you have the correct dll's installed, "
        "and that \nan older dll is not in your path or Windows System directory.");
    const struct {
        const char* version;
        const char* minimum;
        QString message; // empty: accepted
    } cases[] = {
        {"1.7.3", "1.7", {}},
        {"1.10.1", "1.7", {}}, // numbers, not text, are compared
        {"1.7", "1.7", {}},
        {"1.6.9", "1.7", wrong},
        {"2.30", "1.7", wrong}, // another major number breaks the interface
        {"0.11", "1.7", wrong},
        {"1.7.3-beta", "1.7", wrong},
        {"", "1.7", notFound},
        {nullptr, "1.7", notFound},
    };
    for (const auto& c : cases) {
        // The null version is replaced for the trace text only; CheckLibraryVersion() below gets
        // it as it is.
        SCOPED_TRACE(c.version ? c.version : "null");
        try {
            CheckLibraryVersion(kZipLibraryFile, c.version, QString::fromLatin1(c.minimum));
            // Reached just when nothing was thrown, so a case that expects a message fails here,
            // and an accepted case that throws fails in the handler, where its empty message does
            // not match.
            EXPECT_TRUE(c.message.isEmpty());
        } catch (const platform::TomarelError& e) {
            EXPECT_EQ(e.text(), c.message);
        }
    }
    // Run against the libzip the tests are linked with, unlike the made-up versions above.
    EXPECT_NO_THROW(CheckZipLibrary());
    EXPECT_NO_THROW(CheckUnzipLibrary());
}

namespace {

// An archive of `count` stored one-byte entries "p/<n>" in ZIP64 form, the
// last one named `last`, written straight to the file.
void writeManyEntries(const QString& file, quint64 count, const QByteArray& last)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    QByteArray central;
    // Appends the low byte first: 0x04034b50 in 4 bytes gives 50 4B 03 04, the "PK" mark of a
    // local header.
    auto put = [](QByteArray& b, quint64 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    const quint32 crc = 0x8CDC1683u; // of "x"
    quint64 offset = 0;
    QByteArray local;
    for (quint64 i = 0; i < count; ++i) {
        // The special name goes last so that a reader has to get through the whole directory
        // before it can judge the archive.
        const QByteArray name = i + 1 == count ? last : "p/" + QByteArray::number(i);
        local.clear();
        // A local header of 30 bytes: the zeros are flags, method (stored), time and date, and the
        // two ones are the packed and unpacked size of the single byte. It is written out at once;
        // only the directory is collected in memory.
        put(local, 0x04034b50, 4), put(local, 20, 2), put(local, 0, 2), put(local, 0, 2), put(local, 0, 4);
        put(local, crc, 4), put(local, 1, 4), put(local, 1, 4), put(local, quint64(name.size()), 2), put(local, 0, 2);
        local += name;
        local += 'x';
        out.write(local);
        // The matching directory record of 46 bytes. Its offset field has 4 bytes, which is
        // enough: a million entries of about 39 bytes end near 39 MB.
        put(central, 0x02014b50, 4), put(central, 45, 2), put(central, 45, 2), put(central, 0, 2);
        put(central, 0, 2), put(central, 0, 4), put(central, crc, 4), put(central, 1, 4), put(central, 1, 4);
        put(central, quint64(name.size()), 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 2);
        put(central, 0, 2), put(central, 0, 4), put(central, offset, 4);
        central += name;
        offset += quint64(local.size());
    }
    out.write(central);
    QByteArray end;
    // The ZIP64 end record follows the directory directly, so its position is the sum of both
    // parts. The locator needs it to point back there.
    const quint64 end64 = offset + quint64(central.size());
    // The 44 is the length of this record after its first 12 bytes: 2 + 2 + 4 + 4 and four fields
    // of 8. Both counts are equal because the archive is in one part.
    put(end, 0x06064b50, 4), put(end, 44, 8), put(end, 45, 2), put(end, 45, 2), put(end, 0, 4), put(end, 0, 4);
    put(end, count, 8), put(end, count, 8), put(end, quint64(central.size()), 8), put(end, offset, 8);
    put(end, 0x07064b50, 4), put(end, 0, 4), put(end, end64, 8), put(end, 1, 4);
    // The classic end record has 2 bytes for the count, at most 65535. Filling its fields with
    // ones sends the reader to the ZIP64 record through the locator before it.
    put(end, 0x06054b50, 4), put(end, 0, 2), put(end, 0, 2), put(end, 0xFFFF, 2), put(end, 0xFFFF, 2);
    put(end, 0xFFFFFFFF, 4), put(end, 0xFFFFFFFF, 4), put(end, 0, 2);
    out.write(end);
}

// Reads the process's highest resident memory so far from Linux, in kB. A line such as "VmHWM:
// 12345 kB" is cut after its first 6 characters, trimmed and split, leaving 12345. Without that
// file or line the result is -1.
qint64 peakKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

// The directory of a million entries is judged in the memory of a few: the
// peak stays far below 200 MB (libzip alone kept some 300 MB for the index).
// One more is refused before anything is read.
TEST(UnzipArchive, MemoryStaysFlatUpToAMillionEntriesAndMoreAreRefused)
{
    test::TempDir dir;
    const QString many = dir.file("many.zip");
    // The last name leads out: everything is read, nothing written.
    writeManyEntries(many, kMaxUnzipEntries, "../evil");
    {
        // Writing 5 resets the peak to the present use, so that neither earlier tests nor the
        // roughly 54 MB directory built by writeManyEntries() count. The inner block matters:
        // QFile buffers the write, and it reaches the kernel when the file is closed at the brace.
        QFile clear("/proc/self/clear_refs");
        ASSERT_TRUE(clear.open(QIODevice::WriteOnly) && clear.write("5") == 1);
    }
    const UnzipOutcome outcome = UnzipArchiveChecked(many, dir.file("out"));
    // Taken before anything else is done, so that the peak belongs to the unpacking alone.
    const qint64 peak = peakKb();
    EXPECT_EQ(outcome.status, UnzipStatus::UnsafeName);
    EXPECT_EQ(outcome.entry, "../evil");
#if !defined(__SANITIZE_ADDRESS__)
    // Left out under AddressSanitizer, whose own bookkeeping adds memory that has nothing to do
    // with the code tested.
    EXPECT_LT(peak, 200 * 1024) << "peak " << peak << " KB";
#endif
    std::cout << "peak while judging " << kMaxUnzipEntries << " entries: " << peak / 1024 << " MB" << std::endl;
    // The names before the last were acceptable, yet not even their folder may exist.
    EXPECT_FALSE(QFileInfo::exists(dir.file("out/p")));

    const QString tooMany = dir.file("too-many.zip");
    // The last name is a good one here, so the number of entries is the sole reason for the
    // refusal.
    writeManyEntries(tooMany, kMaxUnzipEntries + 1, "p/last");
    // The text contains the limit as a number, so a change of kMaxUnzipEntries has to be followed
    // in the expected message below.
    EXPECT_EQ(UnzipArchiveChecked(tooMany, dir.file("out")).status, UnzipStatus::TooManyEntries);
    EXPECT_EQ(UnzipFailureText("a.zip", {UnzipStatus::TooManyEntries, {}}),
              "Архив a.zip не распакован: в нем больше 1000000 элементов");
}
