// The files of a price-list export: the result shows up under the user's
// name only when it is whole, with the permissions of a new file of the
// user's; a failed run leaves the user's files as they were; the working
// folders are never visible to the save dialog and those of a killed run go
// at the next export.

#include "pricelist/tomarel_xml.h"

#include "onix/onix_readers.h"
#include "onix/xml_document.h"
#include "test_price_fixture.h"
#include "transfer/zip_archives.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <functional>

#include <sys/stat.h>

using namespace tomarel;
using namespace tomarel::pricelist;
using tomarel::platform::ScriptedDialogs;
using tomarel::test::Station;
using tomarel::test::TestProduct;

namespace {

// Runs `atDialog` when the save dialog opens, with the folder it shows.
struct HookedDialogs : ScriptedDialogs {
    std::function<void(const QString&)> atDialog;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter,
                         const QString& suggested) override
    {
        if (atDialog)
            atDialog(folder);
        return ScriptedDialogs::saveFileName(caption, folder, filter, suggested);
    }
};

// What a file dialog lists: hidden entries are not shown.
QStringList visible(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList workingFolders(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".tomarel-export-*")}, QDir::Dirs | QDir::Hidden);
}

// Names and contents of the files in a folder.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> out;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        out.insert(f.fileName(), f.isDir() ? QByteArray("<dir>")
                                           : QCryptographicHash::hash(test::readAll(f.absoluteFilePath()),
                                                                      QCryptographicHash::Sha256));
    return out;
}

void write(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

int modeOf(const QString& file)
{
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class Umask {
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// A product, with the picture Pictures/cover.jpg when asked for.
void addBook(Station& s, const QString& article, bool picture)
{
    TestProduct p;
    p.article = article;
    p.title = QStringLiteral("Книга ") + article;
    if (picture) {
        QDir().mkpath(s.dir.file(QStringLiteral("Pictures")));
        QFile::copy(test::dataPath(QStringLiteral("pricelist/cover.jpg")), s.dir.file(QStringLiteral("Pictures/cover.jpg")));
        p.media = {{QStringLiteral("04"), QStringLiteral("Pictures\\cover.jpg")}};
    }
    s.add(p);
}

QStringList zipEntries(const QString& archive)
{
    test::TempDir out;
    if (!transfer::UnzipArchiveChecked(archive, out.path()).ok())
        return {QStringLiteral("<unreadable>")};
    return visible(out.path());
}

} // namespace

class ExportFiles : public test::EngineTest
{
};

TEST_P(ExportFiles, TheResultAppearsWholeUnderItsNameWithTheUsersPermissions)
{
    for (bool pictures : {false, true}) {
        for (bool elsewhere : {false, true}) {
            SCOPED_TRACE(testing::Message() << "pictures " << pictures << ", other folder " << elsewhere);
            Station s(engine());
            addBook(s, QStringLiteral("F-1"), pictures);
            s.reopen();
            test::TempDir other;
            const QString folder = elsewhere ? other.path() : s.folder;
            // What an earlier export left under the same names.
            write(QDir(folder).filePath(QStringLiteral("price.xml")), "older list");
            const QString archive = QDir(folder).filePath(QStringLiteral("price.zip"));
            ASSERT_TRUE(transfer::ArchiveFiles(archive, {test::dataPath(QStringLiteral("pricelist/small.jpg"))}));

            HookedDialogs dialogs;
            const QStringList before = visible(s.folder);
            QStringList atDialog;
            dialogs.atDialog = [&](const QString& shown) {
                EXPECT_EQ(shown, s.folder);
                atDialog = visible(shown);
            };
            dialogs.fileNames.push_back(QDir(folder).filePath(QStringLiteral("price")));
            MemoryProtocol protocol;
            const Umask mask(027);
            TTomarelXML x(*s.dm, dialogs, protocol);
            ASSERT_TRUE(x.SavePriceList(std::nullopt, pictures)) << dialogs.allTexts().join('\n').toStdString();

            // Only the skeleton the export always leaves is new to the user's eye.
            QStringList expected = before;
            if (!expected.contains(pricemsg::TempFile))
                expected.append(pricemsg::TempFile);
            expected.sort();
            EXPECT_EQ(atDialog, expected);
            EXPECT_EQ(workingFolders(s.folder), QStringList());
            EXPECT_EQ(workingFolders(folder), QStringList());
            if (pictures) {
                EXPECT_EQ(x.savedFile(), archive);
                // The archive is updated, and the XML lives in it only.
                EXPECT_EQ(zipEntries(archive), (QStringList{"cover.jpg", "price.xml", "small.jpg"}));
                EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("price.xml"))));
                EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("price"))));
            } else {
                EXPECT_EQ(x.savedFile(), QDir(folder).filePath(QStringLiteral("price.xml")));
                onix::TXMLDocument doc;
                ASSERT_TRUE(doc.LoadFromFile(x.savedFile()));
                EXPECT_EQ(doc.SelectNodes(doc.DocumentNode(), QStringLiteral("RUSONIXMessage/Product")).size(), 1);
                EXPECT_EQ(modeOf(x.savedFile()), 0640);
            }
        }
    }
    // A new archive gets the user's permissions too.
    Station s(engine());
    addBook(s, QStringLiteral("F-2"), true);
    s.reopen();
    s.dialogs.fileNames.push_back(s.dir.file(QStringLiteral("new.xml")));
    MemoryProtocol protocol;
    const Umask mask(027);
    TTomarelXML x(*s.dm, s.dialogs, protocol);
    ASSERT_TRUE(x.SavePriceList(std::nullopt, true));
    EXPECT_EQ(modeOf(s.dir.file(QStringLiteral("new.zip"))), 0640);
}

TEST_P(ExportFiles, AFailureWhenPlacingTheResultLeavesTheUsersFilesAsTheyWere)
{
    enum class Fault { NoFolder, FolderUnderTheName, PictureGone };
    for (Fault fault : {Fault::NoFolder, Fault::FolderUnderTheName, Fault::PictureGone}) {
        SCOPED_TRACE(int(fault));
        Station s(engine());
        const bool pictures = fault == Fault::PictureGone;
        addBook(s, QStringLiteral("G-1"), pictures);
        s.reopen();
        test::TempDir out;
        write(out.file(QStringLiteral("price.zip")), "older archive");
        if (fault == Fault::FolderUnderTheName)
            QDir().mkpath(out.file(QStringLiteral("price.xml/inside")));
        else
            write(out.file(QStringLiteral("price.xml")), "older list");
        const auto before = snapshot(out.path());

        HookedDialogs dialogs;
        if (fault == Fault::PictureGone)
            dialogs.atDialog = [&](const QString&) { QFile::remove(s.dir.file(QStringLiteral("Pictures/cover.jpg"))); };
        dialogs.fileNames.push_back(fault == Fault::NoFolder ? out.file(QStringLiteral("gone/price.xml"))
                                                             : out.file(QStringLiteral("price.xml")));
        MemoryProtocol protocol;
        TTomarelXML x(*s.dm, dialogs, protocol);
        EXPECT_FALSE(x.SavePriceList(std::nullopt, pictures));
        const QStringList errors = dialogs.texts(ScriptedDialogs::Kind::Error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(pricemsg::CannotWrite)) << errors[0].toStdString();
        EXPECT_EQ(snapshot(out.path()), before);
        EXPECT_EQ(workingFolders(s.folder), QStringList());
        EXPECT_TRUE(x.savedFile().isEmpty());
    }
}

TEST_P(ExportFiles, TheWorkingFoldersOfKilledRunsGoAtTheNextExport)
{
    Station s(engine());
    addBook(s, QStringLiteral("K-1"), false);
    s.reopen();
    test::TempDir out;
    // Killed before they took their lock, or after: no live owner either way.
    write(s.dir.file(QStringLiteral(".tomarel-export-aaaaaa/body.xml")), "<RUSONIXMessage>");
    write(out.file(QStringLiteral(".tomarel-export-bbbbbb/out/price.xml")), "<RUSONIXMessage>");
    // Killed right after making its lock file: nobody holds the lock, however
    // new the file.
    write(out.file(QStringLiteral(".tomarel-export-dddddd/export.lock")), "");
    // Just made, not locked yet: its export may be about to lock it.
    QDir().mkpath(out.file(QStringLiteral(".tomarel-export-eeeeee")));
    // One of an export that is still running.
    QDir().mkpath(out.file(QStringLiteral(".tomarel-export-cccccc")));
    QLockFile running(out.file(QStringLiteral(".tomarel-export-cccccc/export.lock")));
    running.setStaleLockTime(0);
    ASSERT_TRUE(running.tryLock(0));

    s.dialogs.fileNames.push_back(out.file(QStringLiteral("price.xml")));
    MemoryProtocol protocol;
    TTomarelXML x(*s.dm, s.dialogs, protocol);
    ASSERT_TRUE(x.SavePriceList(std::nullopt, false));
    EXPECT_EQ(workingFolders(s.folder), QStringList());
    EXPECT_EQ(workingFolders(out.path()),
              (QStringList{QStringLiteral(".tomarel-export-cccccc"), QStringLiteral(".tomarel-export-eeeeee")}));
    EXPECT_EQ(visible(out.path()), QStringList{QStringLiteral("price.xml")});
}

TOMAREL_ON_BOTH_ENGINES(ExportFiles);
