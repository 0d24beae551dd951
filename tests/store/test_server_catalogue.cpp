// The catalogue on the test PostgreSQL: laying it out, the faults of a
// connection each in its own words, the level kept on the server, and the
// copy arm.db -> server -> new SQLite file giving the same rows.

#include "test_sqlite_connection.h"
#include "test_tdm_fixture.h"

#include "store/pg/catalogue_copy.h"
#include "store/pg/server_connection.h"
#include "store/pg/server_pictures.h"
#include "store/pg/server_schema.h"

#include <QFile>

#include <chrono>
#include <future>
#include <thread>

using namespace tomarel;
using namespace tomarel::store;
using namespace tomarel::test;

namespace {

// Checks the catalogue on PostgreSQL by driving it end to end and comparing its rows with those of
// SQLite files. Each test gets a ServerDatabase of its own from SetUp and reaches it through
// connect(), after which db() gives the connection opened last. Most tests then lay the catalogue
// out or copy one in, act on it directly or through a TDM, and read the result back. dump() turns
// a whole catalogue into sorted strings, so two catalogues on different engines compare with one
// equality. Helpers further down write picture files and start seats on threads of their own.
class ServerCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves the test body unrun, but TearDown still runs; it copes because opened
        // is then empty and resetting a null server does nothing.
        if (testServerHost().isEmpty())
            GTEST_SKIP() << "no test PostgreSQL (TOMAREL_TEST_PGHOST)";
        server = std::make_unique<ServerDatabase>();
    }
    void TearDown() override
    {
        // Connections go before the ServerDatabase they lead to. Passing false fetches a
        // connection without reopening it, and the temporary handle is gone by the end of its
        // statement, so removeDatabase finds none in use.
        for (const QString& name : std::as_const(opened)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        server.reset();
    }
    // Opens a connection under a numbered name and remembers it only on success. A refused attempt
    // does not advance the number, so the next one takes the same name again: this relies on
    // OpenServerConnection leaving no connection registered after a fault.
    ServerOpenResult connect(const ServerSettings& s, const std::optional<QString>& password = std::nullopt)
    {
        const QString name = QStringLiteral("server-test-%1").arg(opened.size());
        ServerOpenResult r = OpenServerConnection(name, s, password);
        if (r.fault == ServerFault::None)
            opened << name;
        return r;
    }
    // Needs at least one successful connect() before it, since last() has no meaning on an empty
    // list. A later successful connect() changes which connection this gives.
    QSqlDatabase db() const { return QSqlDatabase::database(opened.last(), false); }

    std::unique_ptr<ServerDatabase> server;
    // Names of the connections that opened, oldest first. The size numbers the next name and the
    // last entry is what db() uses.
    QStringList opened;
};

// Each cell of each row of every delivered table, rows sorted: two
// catalogues hold the same rows when these are equal.
QStringList dump(const QSqlDatabase& db)
{
    QStringList out;
    for (const QString& table : DeliveredTableNames()) {
        const QStringList columns = TableColumns(db, table);
        QSqlQuery q(db);
        // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
        // value. A failed SELECT is reported and adds no rows for its table.
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM %2").arg(QuoteIdentifiers(columns), QuoteIdentifier(table))))
            << q.lastError().text().toStdString();
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = q.value(i);
                // The two drivers may hand over one value in different forms, so each cell is
                // brought to one text. NULL gets a mark of its own to stay apart from an empty
                // string, bytes become hex, and a double is cut to 15 significant digits: 123.4567
                // stays "123.4567", and a double 2 prints "2" just as an integer would.
                cells << (v.isNull() ? QStringLiteral("∅")
                                     : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                     : v.typeId() == QMetaType::Double     ? QString::number(v.toDouble(), 'g', 15)
                                                                           : v.toString());
            }
            // The table name in front keeps equal cells of two tables from passing for each other.
            rows << table + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
        // A SELECT without ORDER BY promises no order, so rows are sorted within their table; the
        // tables themselves stay in the order of DeliveredTableNames().
        rows.sort();
        out << rows;
    }
    return out;
}

} // namespace

TEST_F(ServerCatalogue, InitLaysOutTheDeliveredCatalogueAndRefusesADatabaseWithTables)
{
    ASSERT_EQ(connect(server->settings()).fault, ServerFault::None);
    // An empty database has no level at all, which is told apart from any number by an empty
    // optional.
    EXPECT_FALSE(ServerSchemaLevel(db()).has_value());
    CreateServerCatalogue(db(), server->name());
    EXPECT_EQ(ServerSchemaLevel(db()), kSchemaLevel);

    // The same reference rows as a new arm.db.
    TempDir dir;
    ASSERT_TRUE(CreateDeliveredCatalogue(dir.file(QStringLiteral("arm.db"))));
    Connection local(dir.file(QStringLiteral("arm.db")));
    EXPECT_EQ(dump(db()), dump(local.db()));

    // errorOf gives the text of what was thrown, or nothing if the call went through, so the
    // ASSERT below has to come before the dereference.
    const std::optional<QString> refused = errorOf([&] { CreateServerCatalogue(db(), server->name()); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, u("База данных %1 не пуста").arg(server->name()));
}

TEST_F(ServerCatalogue, EachConnectionFaultHasItsOwnMessage)
{
    // Each case starts from settings that would connect and spoils one of them, so the fault can
    // have only that cause.
    ServerSettings missing = server->settings();
    missing.name = QStringLiteral("no_such_catalogue");
    ServerOpenResult r = connect(missing);
    EXPECT_EQ(r.fault, ServerFault::MissingDatabase);
    EXPECT_EQ(r.message, u("База данных no_such_catalogue на сервере %1:5432 не найдена").arg(testServerHost()));

    // The same role is tried with a wrong and then the right password; the second try shows that
    // the password alone was at fault.
    ServerSettings checked = server->settings(QStringLiteral("tomarel_pw"));
    r = connect(checked, QStringLiteral("wrong"));
    EXPECT_EQ(r.fault, ServerFault::WrongPassword);
    EXPECT_EQ(r.message, u("Неверный пароль пользователя tomarel_pw для сервера базы данных %1:5432").arg(testServerHost()));
    // A password that was typed in must not turn up in text shown to the user.
    EXPECT_FALSE(r.message.contains(QStringLiteral("wrong")));
    EXPECT_EQ(connect(checked, QStringLiteral("tomarel-test")).fault, ServerFault::None);

    ServerSettings nowhere = server->settings();
    // No server is expected on port 1. The words looked for below are what libpq reports for a
    // missing socket file, so the test host has to be a Unix socket directory; a refused TCP
    // connection reads differently.
    nowhere.port = 1;
    r = connect(nowhere);
    EXPECT_EQ(r.fault, ServerFault::Unreachable);
    EXPECT_TRUE(r.message.startsWith(u("Не удается подключиться к серверу базы данных %1:1: ").arg(testServerHost())))
        << r.message.toStdString();
    // libpq's own words follow the colon.
    EXPECT_TRUE(r.message.contains(QStringLiteral("No such file or directory"))) << r.message.toStdString();
    // A failed attempt must not stay registered under its name. Only the right password succeeded,
    // as server-test-0, so opened holds one name and the unreachable attempt used server-test-1,
    // the name asked for here.
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("server-test-%1").arg(opened.size())));
}

TEST_F(ServerCatalogue, ASeatRefusesADatabaseThatIsNotACatalogueAndFollowsTheServersLevel)
{
    TempDir dir;
    const QString folder = dir.file(QStringLiteral("ws"));
    ASSERT_TRUE(QDir().mkpath(folder));
    platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
    // These settings in the seat's folder are what send the TDM to the server instead of to a
    // file.
    ASSERT_TRUE(WriteServerSettings(settings, server->settings()));
    platform::ScriptedDialogs dialogs;
    {
        // Each TDM lives in a block so that it is gone before the next one opens the same folder.
        // At this point the database is still empty, which is why it is refused.
        TDM dm(folder, settings, dialogs);
        EXPECT_EQ(errorOf([&] { dm.OpenDatabase(); }),
            u("База данных %1 на сервере %2:5432 не является каталогом").arg(server->name(), testServerHost()));
        EXPECT_FALSE(dm.isOpen());
    }
    ASSERT_EQ(connect(server->settings()).fault, ServerFault::None);
    CreateServerCatalogue(db(), server->name());
    // A catalogue left at an older level is raised once; the seat's level follows the server's.
    WriteServerSchemaLevel(db(), kSchemaLevel - 1);
    settings.WriteParamInt(platform::param::ModificNo, 3);
    {
        TDM dm(folder, settings, dialogs);
        ASSERT_TRUE(dm.OpenDatabase());
        EXPECT_TRUE(dm.onServer());
        EXPECT_EQ(settings.ReadParamInt(platform::param::ModificNo, 0), kSchemaLevel);
        // db() is a connection apart from the TDM's, so this reads the level as the database keeps
        // it, not as the TDM sees it.
        EXPECT_EQ(ServerSchemaLevel(db()), kSchemaLevel);
    }
    // A newer program's catalogue is refused as on SQLite.
    WriteServerSchemaLevel(db(), kSchemaLevel + 1);
    TDM dm(folder, settings, dialogs);
    EXPECT_EQ(errorOf([&] { dm.OpenDatabase(); }), msg::SchemaTooNew);
    EXPECT_FALSE(dm.isOpen());
    // The refused open must leave the seat's own number where the last good open put it, not move
    // it to the newer level.
    EXPECT_EQ(settings.ReadParamInt(platform::param::ModificNo, 0), kSchemaLevel);
}

TEST_F(ServerCatalogue, CopyToTheServerAndBackGivesTheSameRowsAndBytes)
{
    TempDir dir;
    const QString file = dir.file(QStringLiteral("arm.db"));
    ASSERT_TRUE(CreateDeliveredCatalogue(file));
    QByteArray picture(70000, '\0');
    // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once, among them
    // zero, the quote and the backslash, which a careless conversion would damage. The size also
    // takes the picture past 64 KiB.
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7 % 256);
    {
        Connection local(file);
        local.exec(u("INSERT INTO PPUBLICATION (RecordReference, F200a, PRICE, DATE_UPDATE, SENT) "
                     "VALUES ('R-1', 'Книга «Один»', 123.4567, '2026-03-01 10:00:00', 1)"));
        local.exec(u("INSERT INTO PPUBLICATION (RecordReference, F200a, PRICE) VALUES ('r-2', 'Вторая', NULL)"));
        // One whole and one fractional number go into the same column, so a copy that rounded to
        // integers would show up in the dump.
        local.exec(QStringLiteral("INSERT INTO ATTR_VALUES VALUES (1, 'F200a', 0, 'x'), (1, 'F200a', 1.5, 'y')"));
        local.exec(QStringLiteral("INSERT INTO SUPPLY (SUPPLY_NAME) VALUES ('s')"));
        // Lines in the order their rowids give, which the copy keeps.
        local.exec(QStringLiteral("INSERT INTO SUPPLY_ITEMS (rowid, SUPPLY_NO, QUANTITY) VALUES (7, 1, 2), (3, 1, 5)"));
        QSqlQuery q(local.db());
        // The picture is bound as a value because its zero bytes could not stand in the
        // statement's text.
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_LINK, MEDIA_IMAGE_DATA) VALUES (1, 'a.jpg', ?)")));
        q.addBindValue(picture);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    ASSERT_EQ(connect(server->settings()).fault, ServerFault::None);
    QStringList before;
    std::vector<CopiedTable> copied;
    {
        Connection local(file);
        // Taken from the source ahead of the copy; both the server's rows and those of the
        // restored file are held against this one list.
        before = dump(local.db());
        copied = CopyCatalogueToServer(local.db(), db(), server->name());
    }
    // Tables without rows are reported too, so the list is as long as the list of delivered
    // tables.
    ASSERT_EQ(copied.size(), size_t(DeliveredTableNames().size()));
    EXPECT_EQ(copied.front().table, QStringLiteral("PPUBLICATION"));
    EXPECT_EQ(copied.front().rows, 2);
    EXPECT_EQ(ServerSchemaLevel(db()), kSchemaLevel);
    EXPECT_EQ(dump(db()), before);
    // New rows on the server number on from the copied ones.
    QSqlQuery next(db());
    ASSERT_TRUE(next.exec(QStringLiteral("INSERT INTO \"SUPPLY_ITEMS\" (\"SUPPLY_NO\") VALUES (1) RETURNING rowid")));
    ASSERT_TRUE(next.next());
    // The copied rowids are 3 and 7, so the next is 7 + 1 = 8. A sequence left at its start would
    // sooner or later give out 3 again and break on the copied row.
    EXPECT_EQ(next.value(0).toLongLong(), 8);
    // The extra row has to go again, or the backup below would hold one row more than the list in
    // before.
    ASSERT_TRUE(next.exec(QStringLiteral("DELETE FROM \"SUPPLY_ITEMS\" WHERE rowid = 8")));

    // A second copy into the same database is refused and changes nothing.
    {
        Connection local(file);
        EXPECT_EQ(errorOf([&] { CopyCatalogueToServer(local.db(), db(), server->name()); }),
            u("База данных %1 не пуста").arg(server->name()));
    }

    const QString back = dir.file(QStringLiteral("backup.db"));
    // The second file is made by this call and must not exist yet; the end of the test shows that
    // an existing one is refused.
    CopyCatalogueFromServer(db(), back);
    Connection restored(back);
    EXPECT_EQ(dump(restored.db()), before);
    // The rowids themselves must survive both copies: a file numbered afresh would give 1 and 2.
    EXPECT_EQ(restored.rows(QStringLiteral("SELECT rowid FROM SUPPLY_ITEMS ORDER BY rowid")), QStringList({ "3", "7" }));
    // The comparison is done inside SQLite and yields 1 when equal. Its hex() writes capital
    // letters, hence toUpper() on this side.
    EXPECT_EQ(restored.rows(QStringLiteral("SELECT hex(MEDIA_IMAGE_DATA) = '%1' FROM MEDIA_FILES")
                                .arg(QString::fromLatin1(picture.toHex().toUpper()))),
        QStringList({ "1" }));
    EXPECT_EQ(errorOf([&] { CopyCatalogueFromServer(db(), back); }),
        u("Файл уже существует: %1").arg(QDir::toNativeSeparators(back)));
}

TEST_F(ServerCatalogue, ValuesWrittenIntoAStatementComeBackAsTheyWere)
{
    ASSERT_EQ(connect(server->settings()).fault, ServerFault::None);
    CreateServerCatalogue(db(), server->name());
    // Everything that could end or alter a literal in one value: a quote, backslashes, double
    // quotes, a closing bracket with a second statement, a comment mark, and a question mark that
    // must not be taken for a placeholder.
    const QString hostile = u("О'Нил \\\\ \"x\" '); DROP TABLE PPUBLICATION; -- ?");
    // The length is given because the first byte is zero; without it the array would be read as an
    // empty string.
    const QByteArray bytes("\x00\x01'\\\xff", 5);
    // Two conversions are checked along with the text: true has to come back as 1, and a null
    // QString has to be stored as NULL, not as an empty string.
    runStatement(db(), QStringLiteral("INSERT INTO PPUBLICATION (F200a, SENT, PRICE, ANNOTATION) VALUES (?, ?, ?, ?)"),
        { hostile, true, 12.3456, QString() });
    runStatement(db(), QStringLiteral("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_IMAGE_DATA) VALUES (?, ?)"), { 1, bytes });
    // The value is used as a condition as well, so the row is found only if it is written the same
    // way in a WHERE as in an INSERT.
    QSqlQuery q = runStatement(db(), QStringLiteral("SELECT F200a, SENT, PRICE, ANNOTATION FROM PPUBLICATION WHERE F200a = ?"), { hostile });
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), hostile);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 12.3456);
    EXPECT_TRUE(q.value(3).isNull());
    QSqlQuery blob = runStatement(db(), QStringLiteral("SELECT MEDIA_IMAGE_DATA FROM MEDIA_FILES"));
    ASSERT_TRUE(blob.next());
    EXPECT_EQ(blob.value(0).toByteArray(), bytes);
}

namespace {

// A file that cannot be opened gives empty bytes, so a comparison with real content fails plainly.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it. A failure there leaves only this helper; the calling
// test goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST_F(ServerCatalogue, PicturesGoOntoTheServerAndEachSeatsCopyFollowsTheStoredOne)
{
    TempDir dir;
    const QString seatA = dir.file(QStringLiteral("a"));
    const QString file = QDir(seatA).filePath(QStringLiteral("arm.db"));
    ASSERT_TRUE(QDir().mkpath(seatA));
    ASSERT_TRUE(CreateDeliveredCatalogue(file));
    static const char coverBytes[] = "\xff\xd8 cover \x00\x01 bytes";
    // The size comes from the array because the text holds a zero byte; one is taken off for the
    // terminator.
    const QByteArray cover(coverBytes, sizeof coverBytes - 1);
    writeBytes(QDir(seatA).filePath(QStringLiteral("Pictures/cover.jpg")), cover);
    {
        Connection local(file);
        // The links are written with backslashes while the file lies under a path with forward
        // slashes, so the copy has to translate them to find it.
        local.exec(u("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_LINK) VALUES "
                     "(1, 'Pictures\\cover.jpg'), (2, 'Pictures\\cover.jpg'), (3, 'Pictures\\missing.jpg')"));
    }
    ASSERT_EQ(connect(server->settings()).fault, ServerFault::None);
    // Starts at a value no count can have, so a count never filled in would be noticed.
    int pictures = -1;
    {
        Connection local(file);
        // The folder passed here is where the relative links are looked up.
        CopyCatalogueToServer(local.db(), db(), server->name(), seatA, &pictures);
    }
    EXPECT_EQ(pictures, 1); // one file for both links; the missing one left out

    // Seat B has no file yet: reading the link writes its copy.
    const QString picturesB = dir.file(QStringLiteral("b/Pictures"));
    const QString copyB = QDir(picturesB).filePath(QStringLiteral("cover.jpg"));
    // The fallback path, kept outside seat B's folder so that the returned path tells which of the
    // two was chosen. No file is ever put there.
    const QString elsewhere = dir.file(QStringLiteral("nowhere.jpg"));
    EXPECT_EQ(PictureFileToRead(db(), picturesB, u("Pictures\\cover.jpg"), elsewhere), copyB);
    EXPECT_EQ(fileBytes(copyB), cover);
    // A link the server holds nothing for reads the seat's own path.
    EXPECT_EQ(PictureFileToRead(db(), picturesB, u("Pictures\\missing.jpg"), elsewhere), elsewhere);

    // A copy already at the stored time is not written again.
    const QDateTime stamped = QFileInfo(copyB).lastModified();
    QFile::remove(elsewhere);
    // True means the copy is usable, not that it was written: the unchanged file time below shows
    // that it was left alone.
    EXPECT_TRUE(RefreshCachedPicture(db(), picturesB, QStringLiteral("cover.jpg")));
    EXPECT_EQ(QFileInfo(copyB).lastModified(), stamped);

    // A picture stored again with a new time replaces every seat's copy, even one of the same size.
    static const char changedBytes[] = "\xff\xd8 COVER \x00\x02 BYTES";
    const QByteArray changed(changedBytes, sizeof changedBytes - 1);
    // Both pictures are 17 bytes long, so the size cannot give the change away. The stored time,
    // 60 seconds ahead, is what differs from that of seat B's copy.
    StoreServerPicture(db(), QStringLiteral("cover.jpg"), changed, QDateTime::currentDateTimeUtc().addSecs(60));
    // A link with quite another folder still finds the picture, because only its last part,
    // cover.jpg, is looked up.
    EXPECT_EQ(PictureFileToRead(db(), picturesB, QStringLiteral("C:\\Books\\cover.jpg"), elsewhere), copyB);
    EXPECT_EQ(fileBytes(copyB), changed);

    // A stored name never reaches outside the seat's folder.
    EXPECT_EQ(PictureFileName(u("..\\..\\etc\\passwd")), QStringLiteral("passwd"));
    // Here the last part is "..", which names a folder, so the result is empty instead of a usable
    // name.
    EXPECT_EQ(PictureFileName(u("Pictures\\..")), QString());

    // The backup file gets the pictures beside it, as a workstation folder holds them.
    const QString back = dir.file(QStringLiteral("backup/arm.db"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(back).path()));
    CopyCatalogueFromServer(db(), back, &pictures);
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(fileBytes(dir.file(QStringLiteral("backup/Pictures/cover.jpg"))), changed);
}

TEST_F(ServerCatalogue, ACatalogueLaidOutBeforeThePicturesTableGetsItAtTheNextOpen)
{
    TempDir dir;
    ASSERT_TRUE(CreateDeliveredCatalogue(dir.file(QStringLiteral("arm.db"))));
    ASSERT_EQ(connect(server->settings()).fault, ServerFault::None);
    {
        Connection local(dir.file(QStringLiteral("arm.db")));
        CopyCatalogueToServer(local.db(), db(), server->name());
    }
    runStatement(db(), QStringLiteral("DROP TABLE \"MEDIA_BLOBS\""));
    // Nothing stored yet: the backup has no pictures and does not fail.
    int pictures = -1;
    CopyCatalogueFromServer(db(), dir.file(QStringLiteral("old.db")), &pictures);
    EXPECT_EQ(pictures, 0);
    // The level was already today's, so a comparison of levels alone would have done nothing; the
    // missing table has to be restored all the same, or the store below would fail.
    EXPECT_EQ(UpgradeServerCatalogue(db()), kSchemaLevel);
    StoreServerPicture(db(), QStringLiteral("x.jpg"), QByteArray("x"), QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(RefreshCachedPicture(db(), dir.file(QStringLiteral("Pictures")), QStringLiteral("x.jpg")));
}

TEST_F(ServerCatalogue, AnInitialisedCatalogueBacksUpIntoAFileTheProgramOpensWithTheSameRows)
{
    // Laid out today, and as before, when such rows were numbered in a sequence of their own.
    for (const bool numberedApart : { false, true }) {
        SCOPED_TRACE(numberedApart ? "numbered apart" : "today's layout");
        // Each pass needs an empty database, since a catalogue is not laid out over existing
        // tables. The fixture's settings are borrowed and only the name is changed.
        ServerDatabase database;
        ServerSettings s = server->settings();
        s.name = database.name();
        ASSERT_EQ(connect(s).fault, ServerFault::None);
        CreateServerCatalogue(db(), database.name());
        // A bigserial column brings a sequence of its own and fills the rows already there from
        // it, which gives the earlier numbering.
        if (numberedApart)
            runStatement(db(), QStringLiteral("ALTER TABLE \"DESCRIPTION_TYPES\" DROP COLUMN rowid, "
                                              "ADD COLUMN rowid bigserial UNIQUE"));
        runStatement(db(), QStringLiteral("INSERT INTO PPUBLICATION (RecordReference, F200a, PRICE, DESCRIPTION_TYPE_NO) "
                                          "VALUES (?, ?, ?, ?)"),
            { QStringLiteral("B-1"), u("Книга"), 99.5, 1 });
        runStatement(db(), QStringLiteral("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) "
                                          "VALUES (1, 'F700a', 0, ?)"),
            { u("Автор") });

        TempDir dir;
        const QString folder = dir.file(QStringLiteral("ws"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(errorOf([&] { CopyCatalogueFromServer(db(), QDir(folder).filePath(kCatalogueFileName)); }), std::nullopt);
        // No server settings are written to this folder, so the TDM opens the backup file itself.
        platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
        settings.WriteParamInt(platform::param::ModificNo, kSchemaLevel);
        platform::ScriptedDialogs dialogs;
        TDM dm(folder, settings, dialogs);
        ASSERT_TRUE(dm.OpenDatabase());
        EXPECT_FALSE(dm.onServer());
        EXPECT_EQ(dump(dm.database()), dump(db()));
        // TearDown would close this connection only after the pass's database object is gone, so
        // it is closed here first.
        db().close();
    }
}

namespace {

// A seat of its own folder on the test database, opened on a thread of its
// own: what it threw, or nothing.
std::future<std::optional<QString>> startSeat(const QString& folder, const ServerSettings& server)
{
    QDir().mkpath(folder);
    // Folder and settings are captured by value because the caller's may be gone while the thread
    // runs. The TDM is built, used and destroyed inside the thread, as Qt allows an SQL connection
    // only in the thread that made it. The async policy matters: a deferred task would not start
    // until get().
    return std::async(std::launch::async, [folder, server] {
        platform::SettingsStore settings(QDir(folder).filePath(platform::kSettingsFileName));
        WriteServerSettings(settings, server);
        platform::ScriptedDialogs dialogs;
        TDM dm(folder, settings, dialogs);
        return errorOf([&] {
            // A plain false is turned into a thrown text, so that the future is empty only for a
            // seat that really opened.
            if (!dm.OpenDatabase())
                throw platform::TomarelError(QStringLiteral("not opened"));
        });
    });
}

} // namespace

TEST_F(ServerCatalogue, SeatsStartingTogetherUpgradeOnceAndAnUpToDateCatalogueWaitsForNoLock)
{
    ASSERT_EQ(connect(server->settings()).fault, ServerFault::None);
    CreateServerCatalogue(db(), server->name());
    TempDir dir;
    // Another seat holds the upgrade's lock.
    runStatement(db(), QStringLiteral("SELECT pg_advisory_lock(?)"), { kServerUpgradeLock });
    // The lock belongs to the session that took it, so it must be released through the same
    // connection, db().
    auto unlock = [&] { runStatement(db(), QStringLiteral("SELECT pg_advisory_unlock(?)"), { kServerUpgradeLock }); };

    auto upToDate = startSeat(dir.file(QStringLiteral("a")), server->settings());
    if (upToDate.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // The lock is released before FAIL returns, because the destructor of a future from
        // std::async waits for its thread, and a seat still waiting for the lock would hang the
        // test.
        unlock();
        FAIL() << "a catalogue at today's level waited for the upgrade's lock";
    }
    EXPECT_EQ(upToDate.get(), std::nullopt);

    // An older catalogue: two seats wait for the lock, then one upgrades and
    // the other finds nothing left to do.
    WriteServerSchemaLevel(db(), kSchemaLevel - 1);
    // The table and the index are taken away so that the upgrade has real work, whose result is
    // checked at the end.
    runStatement(db(), QStringLiteral("DROP TABLE \"MEDIA_BLOBS\""));
    runStatement(db(), QStringLiteral("DROP INDEX \"PPUBLICATION_PRODUCT_NO_order\""));
    auto first = startSeat(dir.file(QStringLiteral("b")), server->settings());
    auto second = startSeat(dir.file(QStringLiteral("c")), server->settings());
    int waiting = 0;
    // Looks every 50 ms, at most 200 times, so it gives up after about 10 seconds of waiting.
    // Releasing the lock sooner would let the seats run one after the other without meeting.
    for (int i = 0; i < 200 && waiting < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // pg_locks covers the whole server, so locks of other databases are filtered out. The lock
        // held by this test is granted and does not count; only the seats' requests do.
        QSqlQuery q = runStatement(db(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted "
                                                        "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())"));
        waiting = q.next() ? q.value(0).toInt() : 0;
    }
    // Not an ASSERT: returning here with the lock still held would leave the futures' destructors
    // waiting for seats that cannot go on.
    EXPECT_EQ(waiting, 2);
    unlock();
    EXPECT_EQ(first.get(), std::nullopt);
    EXPECT_EQ(second.get(), std::nullopt);
    EXPECT_EQ(ServerSchemaLevel(db()), kSchemaLevel);
    // to_regclass gives NULL for a name that does not exist instead of failing. The inner double
    // quotes keep the capitals, which PostgreSQL would otherwise fold to lower case.
    QSqlQuery laidOut = runStatement(db(), QStringLiteral("SELECT to_regclass('\"MEDIA_BLOBS\"') IS NOT NULL, "
                                                          "to_regclass('\"PPUBLICATION_PRODUCT_NO_order\"') IS NOT NULL"));
    ASSERT_TRUE(laidOut.next());
    EXPECT_TRUE(laidOut.value(0).toBool());
    EXPECT_TRUE(laidOut.value(1).toBool());
}
