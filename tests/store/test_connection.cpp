// Opening the catalogue through TDM (tdm_connection.cpp): the settings read at
// creation, which catalogue file is found, the connection's modes, files
// refused and left as they were (not a catalogue, read-only, locked by
// another program), the recipient read at open, the SQLite version check and
// scoped pragmas. Each case builds a delivered catalogue in a temporary
// workstation folder and answers the boxes by script.

#include "common/test_support.h"
#include "platform/error.h"
#include "platform/locale.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/dataset/dataset.h"
#include "store/schema/schema.h"
#include "store/sqlite_handle.h"
#include "store/tdm.h"
#include "store/test_tdm_fixture.h"
#include "store/test_sqlite_connection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <optional>

using namespace tomarel;
using namespace tomarel::store;
using tomarel::test::TempDir;

namespace {

// A file that cannot be opened gives an empty array instead of a hash, so a comparison of before
// and after says something only while the file can be read.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Replaces the decimal separator of the process-wide workstation locale for the guard's lifetime.
// The destructor puts the saved locale back even when a test leaves early, so later tests do not
// inherit the separator.
class LocaleGuard {
public:
    explicit LocaleGuard(QChar separator)
        : m_saved(platform::workstationLocale())
    {
        // Starts from the saved locale and changes one field, so the other locale settings stay as
        // they were.
        platform::WorkstationLocale l = m_saved;
        l.decimalSeparator = separator;
        platform::setWorkstationLocale(l);
    }
    ~LocaleGuard() { platform::setWorkstationLocale(m_saved); }

private:
    platform::WorkstationLocale m_saved;
};

// The text of the TomarelError that `f` throws, or nothing.
template <typename F> std::optional<QString> errorOf(F f)
{
    // Only a TomarelError becomes a value; another exception passes through and fails the test.
    // The empty optional means that nothing was thrown, which differs from an error with an empty
    // text.
    try {
        f();
    } catch (const platform::TomarelError& e) {
        return e.text();
    }
    return std::nullopt;
}

// One workstation: its temporary folder, its settings and its scripted boxes. The order of the
// members matters, because settings takes its path from dir, and the folder is removed only after
// the other two are gone. A TDM declared after a Folder in the same scope is destroyed before it.
struct Folder {
    TempDir dir;
    platform::SettingsStore settings { dir.file(platform::kSettingsFileName) };
    platform::ScriptedDialogs dialogs;
    QString catalogue() const { return dir.file(kCatalogueFileName); }
};

} // namespace

TEST(ParseDecimalSetting, ReadsEitherMarkWhateverTheLocale)
{
    struct Case {
        const char* text;
        double value;
    };
    // Blanks around the number are dropped, so " 8,5 " gives 8.5. Text that is not a number as a
    // whole gives 0 and not its leading part: "8,5mm" is not 8.5, and "1.234,5" with both marks is
    // not 1.234.
    const Case cases[] = { { "21,9", 21.9 }, { "21.9", 21.9 }, { "8", 8.0 }, { " 8,5 ", 8.5 },
        { "-1,5", -1.5 }, { "abc", 0.0 }, { "", 0.0 }, { "1.234,5", 0 }, { "8,5mm", 0 } };
    // Every case runs under both separators, since a parser that leaned on the locale would read
    // one of "21,9" and "21.9" wrongly each time.
    for (QChar separator : { QLatin1Char(','), QLatin1Char('.') }) {
        LocaleGuard guard(separator);
        for (const Case& c : cases)
            EXPECT_DOUBLE_EQ(TDM::ParseDecimalSetting(QString::fromUtf8(c.text)), c.value)
                << c.text << " with separator " << separator.toLatin1();
    }
}

TEST(TdmCreation, ReadsMarginsAndFlagsFromTheSettings)
{
    Folder f;
    {
        // The settings are still empty here, so these values are the defaults.
        TDM dm(f.dir.path(), f.settings, f.dialogs);
        EXPECT_DOUBLE_EQ(dm.PageTopMargin, 21.9);
        EXPECT_DOUBLE_EQ(dm.PageBottomMargin, 21.9);
        EXPECT_DOUBLE_EQ(dm.PageLeftMargin, 8.0);
        EXPECT_FALSE(dm.NonStopPriceError);
        EXPECT_FALSE(dm.PrintAgeCategory);
        EXPECT_FALSE(dm.MirrorInProgress);
        EXPECT_FALSE(dm.AttrLoading);
        EXPECT_FALSE(dm.isOpen());
    }
    // Margins and flags are taken in the constructor, so the new values have to be written before
    // the second TDM is made.
    f.settings.WriteParamStr(platform::param::PageTopMargin, QStringLiteral("15,5"));
    // A setting that is present but unreadable gives 0.0; the default of 21.9 applies only when
    // the setting is absent. No box reports it, as the last check shows.
    f.settings.WriteParamStr(platform::param::PageBottomMargin, QStringLiteral("abc"));
    f.settings.WriteParamStr(platform::param::PageLeftMargin, QStringLiteral("8.5"));
    f.settings.WriteParamBool(platform::param::NonStopPriceError, true);
    f.settings.WriteParamBool(platform::param::PrintAgeCategory, true);
    TDM dm(f.dir.path(), f.settings, f.dialogs);
    EXPECT_DOUBLE_EQ(dm.PageTopMargin, 15.5);
    EXPECT_DOUBLE_EQ(dm.PageBottomMargin, 0.0);
    EXPECT_DOUBLE_EQ(dm.PageLeftMargin, 8.5);
    EXPECT_TRUE(dm.NonStopPriceError);
    EXPECT_TRUE(dm.PrintAgeCategory);
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

TEST(FindDatabaseFile, PrefersTheWorkstationFileThenTheFallback)
{
    TempDir root;
    const QString station = root.file(QStringLiteral("station"));
    ASSERT_TRUE(QDir().mkpath(station));
    ASSERT_TRUE(QDir().mkpath(root.file(QStringLiteral("Database"))));
    // The workstation is a subfolder of root, which puts the fallback at Database/spell.db in the
    // folder beside it. The test goes through three stages with one TDM: no file, the fallback
    // only, then both.
    platform::SettingsStore settings(QDir(station).filePath(platform::kSettingsFileName));
    platform::ScriptedDialogs dialogs;
    TDM dm(station, settings, dialogs);

    EXPECT_TRUE(dm.FindDatabaseFile().isEmpty());
    EXPECT_TRUE(dm.BuildConnectionString().isEmpty());
    // No file anywhere: not opened, and nothing said.
    EXPECT_FALSE(dm.OpenDatabase());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // SQLite creates a missing file when it opens one, so a failed search must end before any
    // connection is opened, or an empty arm.db would be left here.
    EXPECT_FALSE(QFileInfo::exists(QDir(station).filePath(QStringLiteral("arm.db"))));

    const QString fallback = root.file(QStringLiteral("Database/spell.db"));
    ASSERT_TRUE(CreateDeliveredCatalogue(fallback));
    // Canonical paths are compared because the same file may be reached through a differently
    // spelled path, such as one with "..".
    EXPECT_EQ(QFileInfo(dm.FindDatabaseFile()).canonicalFilePath(), QFileInfo(fallback).canonicalFilePath());
    EXPECT_EQ(dm.BuildConnectionString(), dm.FindDatabaseFile());
    ASSERT_TRUE(dm.OpenDatabase());
    EXPECT_EQ(QFileInfo(dm.databaseFile()).canonicalFilePath(), QFileInfo(fallback).canonicalFilePath());
    // The settings had no ModificNo before, so the 18 was written by the open that has just
    // succeeded.
    EXPECT_EQ(settings.ReadParamInt(platform::param::ModificNo, 0), 18);

    const QString main = QDir(station).filePath(QStringLiteral("arm.db"));
    // The search looks at the disk on each call: the workstation file wins as soon as it exists,
    // even though this TDM still has the fallback open.
    ASSERT_TRUE(CreateDeliveredCatalogue(main));
    EXPECT_EQ(dm.FindDatabaseFile(), main);
}

TEST(OpenDatabase, OpensInWalModeWithForeignKeysOff)
{
    TempDir root;
    // Characters that mean something in a file URI.
    const QString station = root.file(QStringLiteral("Рабочее место #1?%20"));
    // This folder is the one entry of root, which the count below relies on. If the path were
    // taken as a URI, "#" or "?" would cut it short and "%20" would turn into a blank, and a file
    // could appear elsewhere under root.
    ASSERT_TRUE(QDir().mkpath(station));
    ASSERT_TRUE(CreateDeliveredCatalogue(QDir(station).filePath(kCatalogueFileName)));
    platform::SettingsStore settings(QDir(station).filePath(platform::kSettingsFileName));
    platform::ScriptedDialogs dialogs;
    settings.WriteParamInt(platform::param::ModificNo, kSchemaLevel);
    TDM dm(station, settings, dialogs);
    // Fixes the version that the check sees, so that the outcome and the empty list of boxes do
    // not depend on the SQLite library the tests run with.
    dm.setSqliteVersionForCheck(QStringLiteral("3.40.1"));
    ASSERT_TRUE(dm.OpenDatabase());
    EXPECT_TRUE(dm.isOpen());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(dm.databaseFile(), QDir(station).filePath(kCatalogueFileName));
    // No second file was made under a decoded name.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    // Asked through the TDM's own connection, because foreign_keys belongs to a connection and not
    // to the file; a second connection would show its own setting.
    QSqlQuery q(dm.database());
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("wal"));
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA foreign_keys")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

TEST(OpenDatabase, SeveralInstancesHaveTheirOwnConnections)
{
    Folder a;
    Folder b;
    ASSERT_TRUE(CreateDeliveredCatalogue(a.catalogue()));
    ASSERT_TRUE(CreateDeliveredCatalogue(b.catalogue()));
    TDM first(a.dir.path(), a.settings, a.dialogs);
    TDM second(b.dir.path(), b.settings, b.dialogs);
    ASSERT_TRUE(first.OpenDatabase());
    ASSERT_TRUE(second.OpenDatabase());
    // Qt keeps connections in one process-wide list by name, and adding a name again replaces the
    // earlier connection. Two open TDMs therefore need different names.
    EXPECT_NE(first.connectionName(), second.connectionName());
    QSqlQuery q(first.database());
    // The row goes in through the first connection and is counted through the second; a count of 0
    // shows that each TDM works on its own file.
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO PPUBLICATION (RecordReference) VALUES ('only-in-a')")));
    QSqlQuery r(second.database());
    ASSERT_TRUE(r.exec(QStringLiteral("SELECT count(*) FROM PPUBLICATION")) && r.next());
    EXPECT_EQ(r.value(0).toInt(), 0);
}

TEST(OpenDatabase, RefusesFilesThatAreNoCatalogueAndLeavesThemAsTheyAre)
{
    // The third content passes a look at the signature alone: the literal has 15 characters and
    // the appended zero byte completes the 16 bytes that SQLite expects. The bytes after it make
    // no valid header, so the refusal has to come from reading further.
    const QByteArray contents[] = {
        QByteArray("This is a letter, not a database.\r\n").repeated(20),
        QByteArray(), // an empty file would silently become a new database
        QByteArray("SQLite format 3")
            .append('\0')
            .append(QByteArray(200, '\x7f')), // damaged after the header
    };
    for (const QByteArray& content : contents) {
        Folder f;
        {
            QFile file(f.catalogue());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QByteArray before = fileHash(f.catalogue());
        TDM dm(f.dir.path(), f.settings, f.dialogs);
        const auto error = errorOf([&] { dm.OpenDatabase(); });
        ASSERT_TRUE(error.has_value());
        // Either text will do, since the contents fail at different depths: some are no database
        // at all, and the other looks like a damaged one.
        EXPECT_TRUE(error->startsWith(msg::NotADatabase) || error->contains(QStringLiteral("повреждена")))
            << error->toStdString();
        EXPECT_TRUE(error->contains(QStringLiteral("arm.db")));
        EXPECT_FALSE(dm.isOpen());
        EXPECT_EQ(fileHash(f.catalogue()), before);
        EXPECT_EQ(QFileInfo(f.catalogue()).size(), content.size());
        // A -wal file would mean that the connection had already begun switching the journal mode
        // of a file it then refused.
        EXPECT_FALSE(QFileInfo::exists(f.catalogue() + QStringLiteral("-wal")));
        // The default of -1 comes back only when nothing is stored, so a refused file leaves no
        // schema level in the settings.
        EXPECT_EQ(f.settings.ReadParamInt(platform::param::ModificNo, -1), -1);
    }
}

TEST(OpenDatabase, RefusesAReadOnlyFile)
{
    Folder f;
    ASSERT_TRUE(CreateDeliveredCatalogue(f.catalogue()));
    ASSERT_TRUE(QFile::setPermissions(f.catalogue(), QFileDevice::ReadOwner | QFileDevice::ReadUser));
    // Taken after the permissions are changed and before the TDM exists, so a difference could
    // come only from the attempt to open.
    const QByteArray before = fileHash(f.catalogue());
    TDM dm(f.dir.path(), f.settings, f.dialogs);
    const auto error = errorOf([&] { dm.OpenDatabase(); });
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->startsWith(msg::ReadOnlyDatabase)) << error->toStdString();
    EXPECT_EQ(fileHash(f.catalogue()), before);
    EXPECT_FALSE(QFileInfo::exists(f.catalogue() + QStringLiteral("-wal")));
    EXPECT_EQ(f.settings.ReadParamInt(platform::param::ModificNo, -1), -1);
    // Write permission is given back before the folder is removed, because some platforms do not
    // delete a read-only file.
    QFile::setPermissions(f.catalogue(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(OpenDatabase, RefusesAFileAnotherProgramIsWriting)
{
    Folder f;
    ASSERT_TRUE(CreateDeliveredCatalogue(f.catalogue()));
    const QByteArray before = fileHash(f.catalogue());
    const QString other = QStringLiteral("connection-test-other-program");
    {
        // The other program is a second connection in this process. It lives in a block of its
        // own, so that the database and query handles are gone before removeDatabase, which Qt
        // requires to be called with no handle in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        db.setDatabaseName(f.catalogue());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // EXCLUSIVE takes the lock at once; a plain BEGIN would take none until the first
        // statement needs it.
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO PPUBLICATION (RecordReference) VALUES ('busy')")));

        TDM dm(f.dir.path(), f.settings, f.dialogs);
        const auto error = errorOf([&] { dm.OpenDatabase(); });
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->startsWith(msg::LockedDatabase)) << error->toStdString();
        EXPECT_FALSE(dm.isOpen());
        EXPECT_EQ(f.settings.ReadParamInt(platform::param::ModificNo, -1), -1);

        // The uncommitted row is dropped, so the hash after the block can equal the one taken
        // before the lock. A commit would change the file and hide what the refused open did.
        ASSERT_TRUE(q.exec(QStringLiteral("ROLLBACK")));
        db.close();
    }
    QSqlDatabase::removeDatabase(other);
    EXPECT_EQ(fileHash(f.catalogue()), before);
}

// The recipient is read from the catalogue, on either engine.
class OpenRecipient : public test::EngineTest
{
};

TEST_P(OpenRecipient, FindsTheDistributorOrTheChosenBuyer)
{
    Folder f;
    // The result is set only when the catalogue lies on a server, as the next test's branch on it
    // shows. It is declared before the TDM, so it outlives the TDM's connection.
    const auto server = test::layOutCatalogue(engine(), f.dir.path(), f.settings);
    TDM dm(f.dir.path(), f.settings, f.dialogs);
    ASSERT_TRUE(dm.OpenDatabase());
    // With no BuyerINN in the settings, the recipient is the distributor.
    EXPECT_EQ(dm.tbVarnel().value(QStringLiteral("INN")).toString(), kDistributorInn);

    QSqlQuery q(dm.database());
    ASSERT_TRUE(q.prepare(EngineSql(dm.database(),
        QStringLiteral("INSERT INTO CLIENTS (INN, CLIENT_NAME, DISCOUNT) VALUES (?, ?, ?)"))));
    q.addBindValue(QStringLiteral("6312000014"));
    q.addBindValue(QStringLiteral("ООО \"Книжный двор\""));
    q.addBindValue(12.5);
    ASSERT_TRUE(q.exec());
    // OpenRecipient reads the setting again on each call, so a buyer can be changed on an open TDM
    // without opening the catalogue anew.
    f.settings.WriteParamStr(platform::param::BuyerINN, QStringLiteral("6312000014"));
    dm.OpenRecipient();
    EXPECT_EQ(dm.tbVarnel().value(QStringLiteral("CLIENT_NAME")).toString(),
        QStringLiteral("ООО \"Книжный двор\""));
    EXPECT_DOUBLE_EQ(dm.recipientDiscount(), 12.5);

    // An unknown buyer must not leave the previous one in force: the message is thrown, the record
    // is emptied and the discount falls from 12.5 back to 0.
    f.settings.WriteParamStr(platform::param::BuyerINN, QStringLiteral("0000000000"));
    EXPECT_EQ(errorOf([&] { dm.OpenRecipient(); }), msg::RecipientNotFound);
    EXPECT_TRUE(dm.tbVarnel().isEmpty());
    EXPECT_DOUBLE_EQ(dm.recipientDiscount(), 0.0);
}

TEST_P(OpenRecipient, MissingDistributorEndsTheStartWithItsMessage)
{
    Folder f;
    const auto server = test::layOutCatalogue(engine(), f.dir.path(), f.settings);
    {
        // This handle must go out of scope before removeDatabase below, hence the block. The
        // connection is also closed before the TDM opens the same catalogue.
        QSqlDatabase db;
        if (server) {
            db = server->open(QStringLiteral("recipient-test"));
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("recipient-test"));
            db.setDatabaseName(f.catalogue());
            ASSERT_TRUE(db.open());
        }
        // With no clients left, the search for the distributor finds nothing, and the failure
        // comes from the recipient step at the end of OpenDatabase.
        EXPECT_TRUE(QSqlQuery(db).exec(EngineSql(db, QStringLiteral("DELETE FROM CLIENTS"))));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("recipient-test"));
    TDM dm(f.dir.path(), f.settings, f.dialogs);
    EXPECT_EQ(errorOf([&] { dm.OpenDatabase(); }),
        QStringLiteral("Не удалось прочитать параметры клиента-покупателя"));
    // The upgrade ran before (on the server the seat follows the catalogue's level).
    EXPECT_EQ(f.settings.ReadParamInt(platform::param::ModificNo, 0), 18);
}

// GoogleTest runs a TEST_P only when its suite is instantiated, so the tests of this class depend
// on this line.
TOMAREL_ON_BOTH_ENGINES(OpenRecipient);

TEST(CheckDataAccessVersion, WarnsAboutAnOldLibraryAndGoesOn)
{
    struct Case {
        const char* version;
        bool warns;
    };
    // The parts of the version have to be compared as numbers: as text "3.8.2" would sort after
    // "3.25.0" and pass. Text that is no version counts as too old.
    for (const Case& c : { Case { "3.40.1", false }, Case { "3.25.0", false }, Case { "3.8.2", true },
             Case { "garbage", true } }) {
        Folder f;
        TDM dm(f.dir.path(), f.settings, f.dialogs);
        dm.setSqliteVersionForCheck(QString::fromLatin1(c.version));
        // The result is true for an old version as well; the box only warns and does not stop the
        // start.
        EXPECT_TRUE(dm.CheckDataAccessVersion());
        if (!c.warns) {
            EXPECT_TRUE(f.dialogs.shown.isEmpty()) << c.version;
            continue;
        }
        ASSERT_EQ(f.dialogs.shown.size(), 1) << c.version;
        EXPECT_EQ(f.dialogs.shown[0].kind, platform::ScriptedDialogs::Kind::Error);
        EXPECT_EQ(f.dialogs.shown[0].caption, QStringLiteral("Необходимо обновление операционной системы"));
        EXPECT_TRUE(f.dialogs.shown[0].text.startsWith(msg::OldSqliteText));
        EXPECT_TRUE(f.dialogs.shown[0].text.endsWith(QString::fromLatin1(c.version)));
    }
    // The library this program runs on passes.
    Folder f;
    TDM dm(f.dir.path(), f.settings, f.dialogs);
    EXPECT_TRUE(dm.CheckDataAccessVersion());
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

// A pragma set for a scope is put back after it, and left alone where it
// already stands low enough.
TEST(ScopedPragma, SetsForTheScopeAndPutsBack)
{
    TempDir dir;
    const tomarel::test::Connection c(dir.file(QStringLiteral("p.db")));
    // Reads the value in force on the connection as a number. For synchronous, OFF is 0, NORMAL is
    // 1 and FULL is 2.
    auto pragma = [&](const char* name) {
        QSqlQuery q(c.db());
        EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA ") + QLatin1String(name)) && q.next());
        return q.value(0).toInt();
    };
    c.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    {
        const ScopedPragma relaxed(c.db(), "synchronous", 1, 1);
        const ScopedPragma checkpoint(c.db(), "wal_autocheckpoint", 20000);
        EXPECT_EQ(pragma("synchronous"), 1);
        EXPECT_EQ(pragma("wal_autocheckpoint"), 20000);
    }
    EXPECT_EQ(pragma("synchronous"), 2);
    // 1000 is SQLite's own default, which was in force before the scope.
    EXPECT_EQ(pragma("wal_autocheckpoint"), 1000);

    c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    {
        // OFF (0) is already under the limit of 1, so the scope does not raise it, and leaving the
        // scope has nothing to put back.
        const ScopedPragma relaxed(c.db(), "synchronous", 1, 1);
        EXPECT_EQ(pragma("synchronous"), 0);
    }
    EXPECT_EQ(pragma("synchronous"), 0);
}
