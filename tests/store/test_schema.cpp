// The delivered catalogue (store/schema.h) against its tables, columns, types
// and keys written out here by hand, and against what the program relies on:
// text widths, currency at four decimals, the reserved reference rows, the
// distributor, the attributes the exchange uses, type bindings, dictionaries
// and the trade classifier; on SQLite and as the server lays it out. One
// catalogue per engine serves the whole file; the CreateCatalogue cases make
// their own files for refusals and legacy levels.

#include "common/test_support.h"
#include "store/schema/schema.h"
#include "store/tdm.h"
#include "store/test_tdm_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace tomarel::store;
using tomarel::test::Engine;
using tomarel::test::TempDir;

namespace {

// Both fields are UTF-8 literals and have to be decoded with QString::fromUtf8, since the
// catalogue has at least one Cyrillic column name, "Поле1". A Latin-1 conversion would turn it
// into a name the database does not hold.
struct Column {
    const char* name;
    // An engine-neutral type word: either "text(N)" or one of the keys of the map in
    // declaredType(). A spelling outside those yields an empty expected type, which shows up as a
    // mismatch in HasEveryTableWithItsColumnsInOrder.
    const char* type;
};
// The position in columns is part of the expectation: entry i is compared with the i-th column the
// database reports, so a new column has to be added here at the same place as in the catalogue.
struct Table {
    const char* name;
    std::vector<Column> columns;
};

// Every table of the delivered catalogue with its columns in order.
const std::vector<Table> kExpectedTables = {
    { "PPUBLICATION",
        { { "PRODUCT_NO", "auto-number" }, { "INN", "text(255)" }, { "RecordReference", "text(36)" },
            { "PublisherProductNo", "text(50)" }, { "RecordSourceIdentifier", "text(50)" },
            { "F200a", "text(200)" }, { "F700a", "text(50)" }, { "F010a", "text(50)" },
            { "ANNOTATION", "memo" }, { "FULL_BIBLIO_RECORD", "memo" }, { "STATUS_NO", "double" },
            { "QTY", "integer" }, { "PRICE", "currency" }, { "COST", "double" }, { "TAX", "integer" },
            { "BARCODE", "text(13)" }, { "DATE_ISSUE", "date-time" }, { "SENT", "boolean" },
            { "EXTRA_CHARGE", "double" }, { "DESCRIPTION_TYPE_NO", "integer" },
            { "DATE_INSERT", "date-time" }, { "DATE_UPDATE", "date-time" }, { "PACK_QUANTITY", "integer" },
            { "CLASSIFIER_GROUP_NO", "integer" }, { "F210c", "text(32)" },
            { "COUNTRY_OF_ORIGIN", "text(64)" }, { "CUSTOMS_DECLARATION", "text(64)" },
            { "WEIGHT", "integer" }, { "CLASSIFIER_GROUP_INDEX", "text(20)" },
            { "CLASSIFIER2_GROUP_INDEX", "text(20)" }, { "AVAILABILITY_STATUS", "text(2)" },
            { "RELATED_PRODUCT_RecordReference", "text(36)" }, { "QTY_FOR_ORDER", "integer" },
            { "TradeAnnouncementDate", "date-time" }, { "DISCOUNT_DIF", "double" },
            { "COUNTRY_CODE", "text(255)" }, { "Поле1", "integer" }, { "F210a", "text(50)" },
            { "F210d", "text(20)" }, { "F225a", "text(255)" }, { "F205a", "text(255)" },
            { "F0109", "text(255)" }, { "F215a", "text(20)" }, { "F215d", "text(20)" },
            { "F9121", "text(20)" }, { "F9122", "text(20)" }, { "F675a", "text(20)" },
            { "F9123", "text(20)" }, { "F700b", "text(255)" }, { "A001", "text(10)" }, { "A002", "text(50)" },
            { "A003", "text(50)" }, { "A004", "text(50)" }, { "A005", "text(50)" }, { "A006", "text(255)" },
            { "A007", "text(255)" }, { "F200f", "text(255)" }, { "b035B11", "text(255)" },
            { "b035C01", "text(255)" }, { "b035A07", "text(255)" }, { "b035B06", "text(255)" } } },
    { "ATTR_VALUES",
        { { "PRODUCT_NO", "integer" }, { "ATTR_ID", "text(10)" }, { "SEQUENCE_NO", "double" },
            { "CURR_VALUE", "text(255)" } } },
    { "ATTR_VALUES_TEMP",
        { { "ATTR_ID", "text(20)" }, { "ATTR_NAME", "text(50)" }, { "ATTR_DESCR", "memo" },
            { "SEQUENCE_NO", "integer" }, { "OBLIGATION_TYPE_NO", "integer" }, { "CURR_VALUE", "text(255)" },
            { "DUBL_ATTR_SEQ_NO", "integer" }, { "DATA_TYPE", "text(10)" } } },
    { "ATTRIBUTES",
        { { "ATTR_ID", "text(10)" }, { "ATTR_NAME", "text(50)" }, { "ATTR_DESCR", "memo" },
            { "DATA_TYPE", "text(20)" }, { "EDIT_MASK", "text(50)" }, { "IS_DEFAULT", "boolean" },
            { "ATTR_NUMBER", "integer" }, { "REFERENCE_ATTR_ID", "text(10)" }, { "SIZE", "integer" },
            { "ENABLE", "boolean" } } },
    { "DESCRIPTION_TYPES",
        { { "TYPE_NO", "integer" }, { "TYPE_ID", "text(150)" }, { "TYPE_DESCR", "memo" },
            { "SIGNATURE", "text(255)" }, { "PRODUCT_FORM_ONIX_CODE", "text(2)" },
            { "ENABLE", "boolean" } } },
    { "DESCR_ATTR_TYPE",
        { { "TYPE_NO", "integer" }, { "ATTR_ID", "text(20)" }, { "SEQUENCE_NO", "integer" },
            { "OPTIONALLY", "boolean" }, { "OBLIGATION_TYPE_NO", "integer" } } },
    { "ATTRIBUTES_OBLIGATION_TYPES",
        { { "OBLIGATION_TYPE_NO", "auto-number" }, { "OBLIGATION_TYPE_ID", "text(30)" } } },
    { "ATTRIBUTES_REFERENCE",
        { { "ATTR_ID", "text(10)" }, { "ATTR_VALUE", "text(64)" }, { "BIG_ATTR_VALUE", "text(100)" },
            { "CODE_ATTR_VALUE", "text(30)" }, { "DESCRIPTION_TYPE_NO", "integer" } } },
    { "STATUS_TYPES", { { "STATUS_NO", "double" }, { "STATUS_ID", "text(50)" } } },
    { "AVAILABILITY_STATUSES", { { "ID", "text(2)" }, { "NAME", "text(50)" } } },
    { "CLASSIFIERS",
        { { "GROUP_NO", "auto-number" }, { "TYPE_NO", "integer" }, { "GROUP_INDEX", "text(20)" },
            { "GROUP_ID", "text(100)" }, { "PRODUCT_COUNT", "integer" },
            { "ALLOW_ASSIGNMENT", "boolean" } } },
    { "MEDIA_FILES",
        { { "MEDIA_FILE_NO", "auto-number" }, { "PRODUCT_NO", "integer" },
            { "MEDIA_FILE_TYPE_CODE", "text(50)" }, { "MEDIA_FILE_FORMAT_CODE", "text(50)" },
            { "MEDIA_FILE_LINK_TYPE_CODE", "text(50)" }, { "MEDIA_FILE_LINK", "text(255)" },
            { "MEDIA_IMAGE_DATA", "blob" } } },
    { "CLIENTS",
        { { "INN", "text(255)" }, { "CLIENT_NAME", "text(255)" }, { "CLIENT_TYPE_NO", "integer" },
            { "PHONE_NUMBER", "text(100)" }, { "ADDRESS", "text(255)" }, { "ACCOUNT1", "text(100)" },
            { "ACCOUNT2", "text(100)" }, { "BIK", "text(100)" }, { "ACCOUNTL", "text(100)" },
            { "BANK_ID", "text(255)" }, { "BANK_CITY", "text(100)" }, { "OKUD", "text(30)" },
            { "OKDP", "text(30)" }, { "OKPO", "text(30)" }, { "EMAIL", "text(50)" }, { "KPP", "text(10)" },
            { "DISCOUNT", "double" }, { "CLIENT_NO", "auto-number" },
            { "INDIVIDUAL_BUSINESSMAN", "text(255)" }, { "CONTACT", "text(255)" },
            { "SEARCH_NAME", "text(100)" }, { "NOTES", "memo" }, { "RealINN", "text(12)" },
            { "LegalAddress", "text(255)" }, { "NAKL_FILENAME", "text(255)" }, { "SF_FILENAME", "text(255)" },
            { "UPROSHENKA", "text(255)" } } },
    { "ORDERS",
        { { "ORDER_NO", "auto-number" }, { "ORDER_NAME", "text(50)" }, { "ORDER_DATE", "date-time" },
            { "STATUS_NO", "integer" }, { "DATE_INSERT", "date-time" }, { "RELATED_SUPPLY_NO", "integer" },
            { "DOCUMENT_REFERENCE", "text(255)" }, { "INN", "text(255)" } } },
    { "ORDERS_ITEMS",
        { { "ORDER_NO", "integer" }, { "PRODUCT_NO", "integer" }, { "PRICE", "currency" },
            { "FIRST_PAY", "currency" }, { "DEADLINE_DATE", "date-time" }, { "QTY", "integer" },
            { "BARCODE", "text(13)" }, { "COST", "currency" }, { "PRODUCT_ID", "text(250)" },
            { "F010a", "text(17)" }, { "RecordReference", "text(36)" }, { "STATUS_NO", "integer" },
            { "RELATED_SUPPLY_NO", "integer" }, { "F210c", "text(32)" }, { "SALE_PLACE", "text(200)" },
            { "KTK", "text(20)" }, { "TAX", "integer" } } },
    { "ORDER_STATUSES", { { "STATUS_NO", "integer" }, { "STATUS_ID", "text(50)" } } },
    { "SUPPLY",
        { { "SUPPLY_NO", "auto-number" }, { "SUPPLY_NAME", "text(50)" }, { "SUPPLY_DATE", "date-time" },
            { "NDS", "double" }, { "DISCOUNT", "integer" }, { "SUPPLIER_DEPART_NO", "integer" },
            { "CUSTOMER_DEPART_NO", "integer" }, { "CONSIGNER_DEPART_NO", "integer" },
            { "PAYER_DEPART_NO", "integer" }, { "NOTES", "text(255)" }, { "COLUMN_ITEMS", "date-time" },
            { "DATE_INSERT", "date-time" }, { "DATE_UPDATE", "date-time" },
            { "DOCUMENT_REFERENCE", "text(255)" }, { "BASIS", "text(200)" }, { "STATUS_NO", "integer" },
            { "SUPPLIER_INN", "text(255)" }, { "CUSTOMER_INN", "text(255)" },
            { "CONSIGNER_INN", "text(255)" }, { "PAYER_INN", "text(255)" } } },
    { "SUPPLY_ITEMS",
        { { "PRODUCT_NO", "integer" }, { "SUPPLY_NO", "integer" }, { "QUANTITY", "double" },
            { "COST", "double" }, { "PRICE", "double" }, { "STANDART", "integer" }, { "BARCODE", "text(13)" },
            { "NDS", "integer" }, { "F010a", "text(17)" }, { "PRODUCT_ID", "text(250)" },
            { "RecordReference", "text(36)" }, { "F210c", "text(32)" }, { "SALE_PLACE", "text(200)" },
            { "COUNTRY_OF_ORIGIN", "text(64)" }, { "CUSTOMS_DECLARATION", "text(64)" }, { "KTK", "text(20)" },
            { "COUNTRY_CODE", "text(255)" } } },
    { "SUPPLY_STATUSES", { { "STATUS_NO", "integer" }, { "STATUS_ID", "text(32)" } } },
    { "BARCODES",
        { { "PRODUCT_ID0", "text(250)" }, { "KTK0", "text(30)" }, { "PRICE0", "text(50)" },
            { "PICTURE0", "blob" }, { "PRODUCT_ID1", "text(250)" }, { "KTK1", "text(30)" },
            { "PRICE1", "text(50)" }, { "PICTURE1", "blob" }, { "PRODUCT_ID2", "text(250)" },
            { "KTK2", "text(30)" }, { "PRICE2", "text(50)" }, { "PICTURE2", "blob" },
            { "PRODUCT_ID3", "text(250)" }, { "KTK3", "text(30)" }, { "PRICE3", "text(50)" },
            { "PICTURE3", "blob" }, { "AGECATEGORY0", "text(10)" }, { "AGECATEGORY1", "text(10)" },
            { "AGECATEGORY2", "text(10)" }, { "AGECATEGORY3", "text(10)" } } },
};

// Attribute identifiers the ONIX writers and readers and the import use.
const char* const kOnixAttributes[] = {
    "F200a",
    "F200e",
    "F700a",
    "F700b",
    "b035C01",
    "b035B06",
    "b035A07",
    "b035B11",
    "F200f",
    "F205a",
    "F225a",
    "F110b",
    "F011a",
    "ПР",
    "F210c",
    "F210a",
    "F210d",
    "F215a",
    "F109d",
    "b225",
    "A001",
    "A002",
    "A003",
    "A004",
    "A005",
    "A006",
    "A007",
    "F9071",
    "F675a",
    "F675d",
    "KTK",
    "BBK",
    "F9123",
    "F215d",
    "F9121",
    "F9122",
    "F101a",
    "F101c",
    "F215e",
    "F0109",
    "ВК",
    "b035E05",
    "b035E07",
    "b035К",
    "b035Р",
    "b035ОА",
    "b035С",
    "b035П",
    "b083",
    "b035",
    "b251",
    "b219",
    "ФИ",
    "ЗД",
    "РП",
    "БТ",
    "M011",
    "КMP3",
    "b202",
    "F210h",
    "F9103",
    "ФЗ",
    "F010с",
    "F215c",
    "b063",
    "b284",
    "M038",
    "M039",
    "M038R",
    "M039R",
    "ЯС",
    "M037",
    "R004",
    "R006",
    "R014",
    "Ц",
    "R011",
    "R084",
    "R040",
    "R041",
    "R042",
    "R035",
    "R013",
    "R012",
    "R015",
    "R044",
    "R022",
    "R052",
    "R053",
    "R016",
    "R033",
    "R046",
    "R047",
    "R048",
    "R049",
    "R050",
    "R036",
    "R037",
    "R002",
    "R023",
    "R024",
    "P001",
    "P002",
    "311f",
    "311g",
    "311h",
    "311m",
    "311j",
    "311k",
    "311i",
    "F9153",
    "P004",
    "P005",
    "P003",
    "A008",
    "A009",
    "A010",
    "A011",
    "A013",
    "A014",
    "P006",
    "A012",
    "210i",
    "010d",
    "F700i",
    "F700k",
    "F700j",
    "F700l",
    "F3303",
    "N9114",
    "R081",
    "R082",
    "R083",
    "9157",
    "R079",
    "N001",
    "N3119",
    "F3118",
    "F3117",
    "F3116",
    "F311e",
    "utk",
    "F3301",
    "F3302",
    "R005",
    "F9155",
    "F9156",
    "F9158",
    "N002",
    "M035",
    "135b",
    "F010a",
    "КО",
    "F010b",
    "M036",
};

// The declared type of a catalogue column type: SQLite's, or the server's.
QString declaredType(const QString& type, bool server)
{
    // Handled before the map because the width varies. Cutting at 4 keeps the parenthesis, so
    // "text(255)" becomes "TEXT(255)" on SQLite and "character varying(255)" on the server.
    if (type.startsWith(QLatin1String("text(")))
        return (server ? QStringLiteral("character varying") : QStringLiteral("TEXT")) + type.mid(4);
    // First the SQLite name, then the server's. Several words share one result: "auto-number" and
    // "integer" are the same type on both engines, and "memo" and "date-time" are both "text" on
    // the server. A type comparison alone therefore cannot tell an auto-number from a plain
    // integer; the key check in HasEveryTableWithItsColumnsInOrder does that.
    static const QHash<QString, QPair<QString, QString>> map = {
        { QStringLiteral("auto-number"), { QStringLiteral("INTEGER"), QStringLiteral("integer") } },
        { QStringLiteral("memo"), { QStringLiteral("TEXT"), QStringLiteral("text") } },
        { QStringLiteral("integer"), { QStringLiteral("INTEGER"), QStringLiteral("integer") } },
        { QStringLiteral("double"), { QStringLiteral("DOUBLE"), QStringLiteral("double precision") } },
        { QStringLiteral("currency"), { kCurrencyType, QStringLiteral("numeric(19,4)") } },
        { QStringLiteral("date-time"), { QStringLiteral("DATETIME"), QStringLiteral("text") } },
        { QStringLiteral("boolean"), { QStringLiteral("BOOLEAN"), QStringLiteral("smallint") } },
        { QStringLiteral("blob"), { QStringLiteral("BLOB"), QStringLiteral("bytea") } },
    };
    // An unknown word gives a default pair of empty strings, not an error, so a typing mistake in
    // kExpectedTables fails the comparison and leaves the run going.
    const auto names = map.value(type);
    return server ? names.second : names.first;
}

// The delivered catalogue of one engine, opened.
struct Catalogue {
    // The engine's number goes into the connection name so that the SQLite and the server
    // catalogue can be open side by side in Qt's process-wide registry. Failures are reported with
    // EXPECT because GoogleTest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    explicit Catalogue(Engine engine)
        : connection(QStringLiteral("schema-test-%1").arg(int(engine)))
    {
        // The ServerDatabase is kept in a member, not a local, because it has to outlive the
        // constructor: later tests go on using the connection it opened. The early return keeps
        // the SQLite steps below from registering a second connection under the same name.
        if (engine == Engine::Server) {
            server = std::make_unique<tomarel::test::ServerDatabase>();
            QSqlDatabase db = server->open(connection);
            EXPECT_NO_THROW(CreateServerCatalogue(db, server->name()));
            return;
        }
        // The file is created by path first and opened as a connection afterwards. The order
        // matters: CreateDeliveredCatalogue refuses a path where a file already exists, as the
        // CreateCatalogue tests show.
        const QString path = dir.file(QStringLiteral("arm.db"));
        QString error;
        EXPECT_TRUE(CreateDeliveredCatalogue(path, &error)) << error.toStdString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
    }
    // The destructor body runs before the members are destroyed, so the connection is closed and
    // unregistered while the folder and the server database still exist. Passing false avoids
    // reopening a closed connection just to close it. The temporary handle is gone at the end of
    // its statement, which removeDatabase needs, since Qt warns when a connection is removed while
    // handles to it are alive.
    ~Catalogue()
    {
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
    TempDir dir;
    std::unique_ptr<tomarel::test::ServerDatabase> server;
    // Only the registered name is stored, not a QSqlDatabase. A handle held here would still be
    // alive when the destructor calls removeDatabase.
    QString connection;
};

// One delivered catalogue per engine for the whole file; tests that change it
// roll their changes back.
class DeliveredCatalogue : public tomarel::test::EngineTest {
protected:
    // Destroys the catalogues while the test program is still running. Left to static destruction
    // after main, their destructors would use Qt's connection registry at a point where it may
    // already be gone. Should a test ask again after this, db() simply builds a new catalogue.
    static void TearDownTestSuite() { s_catalogues.clear(); }
    // Handles returned here for one engine all refer to the same named connection. That is why a
    // transaction begun on the handle in a test also covers the statements that rows(), scalar()
    // and runs() send through handles of their own.
    QSqlDatabase db() const
    {
        // The catalogue is built on first use and then reused, so an engine that no selected test
        // asks for costs nothing. The method can be const because the map is static and not part
        // of the object.
        auto it = s_catalogues.find(engine());
        if (it == s_catalogues.end())
            it = s_catalogues.emplace(engine(), std::make_unique<Catalogue>(engine())).first;
        // No opening is requested because the constructor of Catalogue already opened the
        // connection; if that failed, the queries fail and report it.
        return QSqlDatabase::database(it->second->connection, false);
    }

    // Reads the whole result into memory, so the query object is gone when the caller gets the
    // rows and no half-read statement stands in the way of a later rollback. Arguments are bound
    // by position, the first one to the first question mark.
    QList<QVariantList> rows(const QString& sql, const QVariantList& args = {}) const
    {
        QSqlQuery q(db());
        EXPECT_TRUE(q.prepare(EngineSql(db(), sql))) << q.lastError().text().toStdString();
        for (qsizetype i = 0; i < args.size(); ++i)
            q.bindValue(int(i), args.at(i));
        // A failed statement is recorded and an empty list comes back. Many tests below expect an
        // empty list as proof that no bad row exists, so this check is what keeps a broken query
        // from passing as such a proof.
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QList<QVariantList> out;
        while (q.next()) {
            QVariantList r;
            for (int c = 0; c < q.record().count(); ++c)
                r << q.value(c);
            out << r;
        }
        return out;
    }
    // Tells two kinds of absence apart: no row gives an invalid QVariant, while a row holding NULL
    // gives a valid one that is null. Callers that go straight to toString() or toInt() see an
    // empty string or 0 in both cases.
    QVariant scalar(const QString& sql, const QVariantList& args = {}) const
    {
        const auto r = rows(sql, args);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }
    // Values are compared as text, so a status stored as the double 3.0 reads "3". NULL and the
    // empty text both come out as an empty string; a query that has to tell them apart must do so
    // itself, for example with coalesce(..., 'NULL').
    QStringList column(const QString& sql, const QVariantList& args = {}) const
    {
        QStringList out;
        for (const auto& r : rows(sql, args))
            out << r.value(0).toString();
        return out;
    }
    // Whether the catalogue takes the statement; a refused one is undone
    // alone, so the transaction it ran in goes on (on the server too).
    bool runs(const QString& sql, const QVariantList& args = {}) const
    {
        // Callers start a transaction first. PostgreSQL accepts SAVEPOINT only inside one, and on
        // SQLite an outermost savepoint would commit on RELEASE, which would leave probe rows in
        // the catalogue the other tests share.
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(QStringLiteral("SAVEPOINT probe")));
        // A statement that cannot be prepared counts as refused just like one that fails when
        // executed. The flag then also skips the binding and the execution.
        bool ok = q.prepare(EngineSql(db(), sql));
        for (qsizetype i = 0; ok && i < args.size(); ++i)
            q.bindValue(int(i), args.at(i));
        ok = ok && q.exec();
        // After an error PostgreSQL rejects further statements until the transaction is rolled
        // back, at least to a savepoint. Going back to the probe clears that state and keeps the
        // rows accepted by earlier calls, which the duplicate-key test builds on.
        if (!ok) {
            EXPECT_TRUE(QSqlQuery(db()).exec(QStringLiteral("ROLLBACK TO SAVEPOINT probe")));
        }
        // Needed on both paths, because ROLLBACK TO undoes the work but leaves the savepoint
        // itself in place. After a success, RELEASE merges the change into the surrounding
        // transaction, where the test's final rollback removes it.
        EXPECT_TRUE(QSqlQuery(db()).exec(QStringLiteral("RELEASE SAVEPOINT probe")));
        return ok;
    }
    // Name, declared type and place in the primary key (0: none) of each
    // column of a table, in table order.
    QList<QVariantList> tableInfo(const QString& table) const
    {
        // SQLite returns the declared type as it was written in CREATE TABLE, which is why widths
        // such as "TEXT(36)" can be compared although the engine gives them no meaning. Its pk
        // value already counts from 1 and is 0 outside the key.
        if (!onServer())
            return rows(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), { table });
        // The server query gives the same three values as the SQLite one. Positive attnum values
        // leave out system columns, and dropped columns are filtered because they stay in
        // pg_attribute. The extra "rowid" column, which SQLite has implicitly, is hidden so that
        // both engines match kExpectedTables. quote_ident preserves upper-case names, which
        // regclass would otherwise fold to lower case.
        QSqlQuery q(db());
        // The key's place from indkey, which counts from 0.
        EXPECT_TRUE(q.prepare(QStringLiteral(
            "SELECT a.attname, format_type(a.atttypid, a.atttypmod), coalesce((SELECT array_position(i.indkey::int2[], "
            "a.attnum) + 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary), 0) FROM pg_attribute a "
            "WHERE a.attrelid = quote_ident(?)::regclass AND a.attnum > 0 AND NOT a.attisdropped "
            "AND a.attname <> 'rowid' ORDER BY a.attnum")));
        q.bindValue(0, table);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QList<QVariantList> out;
        while (q.next())
            out << QVariantList { q.value(0), q.value(1), q.value(2) };
        return out;
    }
    // Views are left out on the server by the table type, and SQLite's own bookkeeping tables by
    // their name prefix. The sorting is done here and not in SQL, because the server's collation
    // could order the names differently from QStringList::sort, which the expected lists go
    // through.
    QStringList tables() const
    {
        QStringList out = onServer()
            ? column(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' "
                                    "AND table_type = 'BASE TABLE'"))
            : column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        out.sort();
        return out;
    }
    // A stored amount as the catalogue gives it, at four decimals.
    static QString fourDecimals(const QVariant& v) { return QString::number(v.toDouble(), 'f', 4); }

    // Shared by the tests of the suite, so a row committed by one test would be visible to the
    // following ones. The catalogues are held by pointer because copying one would be wrong: the
    // destructor of the copy would remove the connection the other still names.
    static std::map<Engine, std::unique_ptr<Catalogue>> s_catalogues;
};
std::map<Engine, std::unique_ptr<Catalogue>> DeliveredCatalogue::s_catalogues;

} // namespace

// Walks the expected tables for names, order, types and auto-number keys, then compares the set of
// tables in the other direction, so that an extra table in the database fails as well as a missing
// one.
TEST_P(DeliveredCatalogue, HasEveryTableWithItsColumnsInOrder)
{
    QStringList expectedNames;
    for (const Table& t : kExpectedTables) {
        const QString table = QString::fromUtf8(t.name);
        expectedNames << table;
        const auto info = tableInfo(table);
        // Has to stop the test: the loop below indexes info by the expected column number and
        // would read past its end if the database had fewer columns.
        ASSERT_EQ(info.size(), qsizetype(t.columns.size())) << t.name;
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const QString expected = QString::fromUtf8(t.columns[i].name);
            const QString type = QString::fromUtf8(t.columns[i].type);
            EXPECT_EQ(info[qsizetype(i)][0].toString(), expected) << t.name << " column " << i;
            EXPECT_EQ(info[qsizetype(i)][1].toString(), declaredType(type, onServer()))
                << t.name << "." << t.columns[i].name;
            // This separates auto-numbers from plain integers, whose declared type is the same.
            // The 1 is the place in the key, not in the table: CLIENT_NO is the eighteenth column
            // of CLIENTS and still has to be first in its key.
            if (type == QLatin1String("auto-number")) {
                EXPECT_EQ(info[qsizetype(i)][2].toInt(), 1) << t.name << "." << t.columns[i].name;
            }
        }
    }
    const QStringList actual = tables();
    expectedNames.sort();
    // Beside them only the folded look-up keys the store keeps for itself,
    // and on the server the catalogue's level and the pictures' bytes.
    QStringList withKeys = expectedNames;
    withKeys << QStringLiteral("PUBLICATION_KEYS");
    if (onServer())
        withKeys << QStringLiteral("SCHEMA_LEVEL") << QStringLiteral("MEDIA_BLOBS");
    withKeys.sort();
    EXPECT_EQ(actual, withKeys);
    // The public list of names covers the catalogue tables alone, without PUBLICATION_KEYS or the
    // server's additions. Both sides are sorted because the order of that list is not part of the
    // contract checked here.
    QStringList delivered = DeliveredTableNames();
    delivered.sort();
    EXPECT_EQ(delivered, expectedNames);
    EXPECT_TRUE(DeliveredTableSql(QStringLiteral("MEDIA_FILES")).contains(QLatin1String("MEDIA_FILE_LINK")));
    // An unknown name is answered with an empty string, so callers can tell it apart from a
    // delivered table without handling an error.
    EXPECT_TRUE(DeliveredTableSql(QStringLiteral("NO_SUCH_TABLE")).isEmpty());
}

// Checks the keys twice: as the database describes them, and by trying rows that have to be
// accepted or refused. The DESCR_ATTR_TYPE probe reuses a pair that TypeBindingsAreConsistent
// finds delivered, type 1 with F200a, under an otherwise valid row.
TEST_P(DeliveredCatalogue, KeysAreTheCatalogueKeys)
{
    // Collects the key columns by their place in the key, since table order need not agree with
    // it. For ATTR_VALUES_TEMP the map holds 1 for ATTR_ID and 2 for DUBL_ATTR_SEQ_NO, although
    // the latter is the seventh column. A table without a key gives an empty list.
    auto pk = [this](const QString& table) {
        std::map<int, QString> byPlace;
        for (const auto& r : tableInfo(table))
            if (r.value(2).toInt() > 0)
                byPlace[r.value(2).toInt()] = r.value(0).toString();
        QStringList cols;
        for (const auto& [place, name] : byPlace)
            cols << name;
        return cols;
    };
    EXPECT_EQ(pk(QStringLiteral("ATTR_VALUES")),
        QStringList(
            { QStringLiteral("PRODUCT_NO"), QStringLiteral("ATTR_ID"), QStringLiteral("SEQUENCE_NO") }));
    EXPECT_EQ(pk(QStringLiteral("ATTR_VALUES_TEMP")),
        QStringList({ QStringLiteral("ATTR_ID"), QStringLiteral("DUBL_ATTR_SEQ_NO") }));
    EXPECT_EQ(pk(QStringLiteral("ATTRIBUTES")), QStringList({ QStringLiteral("ATTR_ID") }));
    EXPECT_EQ(pk(QStringLiteral("PPUBLICATION")), QStringList({ QStringLiteral("PRODUCT_NO") }));

    QSqlDatabase d = db();
    d.transaction();
    EXPECT_TRUE(runs(QStringLiteral("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, "
                                    "CURR_VALUE) VALUES (1, 'F200a', 0, 'A')")));
    // Same product and attribute as the row before, but sequence number 1 instead of 0. It has to
    // be accepted, because SEQUENCE_NO is part of the key and lets an attribute repeat within a
    // product.
    EXPECT_TRUE(runs(QStringLiteral("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, "
                                    "CURR_VALUE) VALUES (1, 'F200a', 1, 'B')")));
    // Repeats the full key (1, 'F200a', 1) with another value. It can collide only because the
    // previous accepted row is still there, which is why runs() must not undo its successes.
    EXPECT_FALSE(runs(QStringLiteral("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, "
                                     "CURR_VALUE) VALUES (1, 'F200a', 1, 'C')")));
    // One binding per type and attribute.
    EXPECT_FALSE(runs(QStringLiteral("INSERT INTO DESCR_ATTR_TYPE (TYPE_NO, ATTR_ID, SEQUENCE_NO, "
                                     "OBLIGATION_TYPE_NO) VALUES (1, 'F200a', 99, 1)")));
    d.rollback();
}

// SQLite does not enforce the width in a declared type, so there the refusals have to come from a
// rule in the catalogue itself; on the server character varying provides them. Each refused row
// has just one value that is too long, by a single character, so the refusal points at one column.
TEST_P(DeliveredCatalogue, TextWidthsAreEnforcedInCharacters)
{
    QSqlDatabase d = db();
    d.transaction();
    const QString insert = QStringLiteral("INSERT INTO PPUBLICATION (RecordReference, F210c) VALUES (?, ?)");
    // Cyrillic: the width counts characters, not bytes.
    EXPECT_TRUE(runs(insert, { QString(36, QChar(0x0416)), QString(32, QLatin1Char('x')) }));
    EXPECT_FALSE(runs(insert, { QString(37, QLatin1Char('x')), QString() }));
    EXPECT_FALSE(runs(insert, { QStringLiteral("A1"), QString(33, QLatin1Char('x')) }));
    d.rollback();
}

// Covers what the currency type has to guarantee on both engines: rounding on insert and on
// update, numeric text converted to a number, other text refused, exact-looking sums and numeric
// ordering. The probe with a decimal comma, "12,50", matters because SQLite's type affinity alone
// would keep such a value as text.
TEST_P(DeliveredCatalogue, CurrencyKeepsFourDecimals)
{
    QSqlDatabase d = db();
    d.transaction();
    QSqlQuery q(d);
    ASSERT_TRUE(q.prepare(EngineSql(d, QStringLiteral("INSERT INTO PPUBLICATION (RecordReference, PRICE) VALUES (?, ?)"))));
    q.bindValue(0, QStringLiteral("C1"));
    q.bindValue(1, 12.345678);
    ASSERT_TRUE(q.exec());
    // Read at once, because the drivers answer with the latest insert on the connection, and the
    // inserts further down would change it. The later reads and updates of this test depend on the
    // number.
    const QVariant id = q.lastInsertId();
    // The fifth decimal of 12.345678 is a 7, so the stored value goes up to 12.3457. A value cut
    // off at four decimals would be 12.3456 and fail.
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT PRICE FROM PPUBLICATION WHERE PRODUCT_NO = ?"), { id }).toDouble(),
        12.3457);
    // Bound as text, and exactly halfway between two storable amounts: 0.10005 has to become
    // 0.1001, not 0.1000. This pins down rounding half up, which the first value does not reach.
    EXPECT_TRUE(runs(QStringLiteral("UPDATE PPUBLICATION SET PRICE = ? WHERE PRODUCT_NO = ?"),
        { QStringLiteral("0.10005"), id }));
    EXPECT_EQ(fourDecimals(scalar(QStringLiteral("SELECT PRICE FROM PPUBLICATION WHERE PRODUCT_NO = ?"), { id })),
        QStringLiteral("0.1001"));
    // A sum of many amounts stays on the fourth decimal.
    QSqlQuery ins(d);
    ASSERT_TRUE(ins.prepare(
        EngineSql(d, QStringLiteral("INSERT INTO ORDERS_ITEMS (ORDER_NO, PRICE, COST) VALUES (77, ?, ?)"))));
    // The two columns take a double and a text on purpose, as both forms have to end up as
    // numbers. The expected totals are 1000 × 0.1 = 100 and 1000 × 123.4567 = 123456.7; ORDER_NO
    // 77 keeps them apart from other orders.
    for (int i = 0; i < 1000; ++i) {
        ins.bindValue(0, 0.1);
        ins.bindValue(1, QStringLiteral("123.4567"));
        ASSERT_TRUE(ins.exec());
    }
    const auto sums = rows(QStringLiteral("SELECT SUM(PRICE), SUM(COST) FROM ORDERS_ITEMS WHERE ORDER_NO = 77"));
    ASSERT_EQ(sums.size(), 1);
    // Formatting to four decimals absorbs the tiny drift of adding binary fractions: 0.1 added a
    // thousand times may come to 99.9999999999986, which still prints as 100.0000. An error that
    // reaches the fourth decimal would show.
    EXPECT_EQ(fourDecimals(sums[0][0]) + QLatin1Char(' ') + fourDecimals(sums[0][1]),
        QStringLiteral("100.0000 123456.7000"));
    // Text that is not a number is refused, not stored as text.
    EXPECT_FALSE(runs(QStringLiteral("UPDATE PPUBLICATION SET PRICE = ? WHERE PRODUCT_NO = ?"),
        { QStringLiteral("12,50"), id }));
    // Prices sort as numbers, not as text.
    for (const QString& price : { QStringLiteral("100"), QStringLiteral("20.5") }) {
        // The values are chosen so that the two orders differ: as text "100" comes before "20.5",
        // as numbers it comes after. They are bound as text, so the right order also proves that
        // the catalogue converted them.
        EXPECT_TRUE(runs(QStringLiteral("INSERT INTO PPUBLICATION (RecordReference, PRICE) VALUES (?, ?)"),
            { QString(QStringLiteral("S") + price), price }));
    }
    EXPECT_EQ(
        column(QStringLiteral("SELECT RecordReference FROM PPUBLICATION WHERE RecordReference LIKE 'S%' "
                              "ORDER BY PRICE")),
        QStringList({ QStringLiteral("S20.5"), QStringLiteral("S100") }));
    d.rollback();
}

// These rows are referred to by number or code, so the tests compare numbers and names exactly.
// Renumbering or renaming a reserved row has to be a deliberate change in both places.
TEST_P(DeliveredCatalogue, HoldsTheReservedReferenceRows)
{
    EXPECT_EQ(column(QStringLiteral("SELECT STATUS_ID FROM STATUS_TYPES ORDER BY STATUS_NO")),
        QStringList({ QStringLiteral("Не определено"), QStringLiteral("В плане"), QStringLiteral("В печати"),
            QStringLiteral("В наличии"), QStringLiteral("Нет в наличии"), QStringLiteral("Удалено") }));
    EXPECT_EQ(column(QStringLiteral("SELECT STATUS_NO FROM STATUS_TYPES ORDER BY STATUS_NO")),
        QStringList({ QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
            QStringLiteral("4"), QStringLiteral("5") }));
    // Number and name are joined so that one comparison covers the pairing. ORDER BY 1 then sorts
    // the joined text, which equals numeric order as long as the numbers have one digit.
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT OBLIGATION_TYPE_NO || ' ' || OBLIGATION_TYPE_ID FROM ATTRIBUTES_OBLIGATION_TYPES "
                  "ORDER BY 1")),
        QStringList({ QStringLiteral("1 Необязательное"), QStringLiteral("2 Рекомендуемое"),
            QStringLiteral("3 Обязательное") }));
    // The gap is part of the expectation: the delivered order statuses are 1 and 4, with nothing
    // in between, so closing up the numbering would fail here.
    EXPECT_EQ(column(QStringLiteral("SELECT STATUS_NO FROM ORDER_STATUSES ORDER BY 1")),
        QStringList({ QStringLiteral("1"), QStringLiteral("4") }));
    EXPECT_EQ(column(QStringLiteral("SELECT STATUS_NO FROM SUPPLY_STATUSES ORDER BY 1")),
        QStringList({ QStringLiteral("1"), QStringLiteral("2") }));
    // Tests for the row alone. scalar() gives an invalid value when there is none, while the name
    // itself is not compared.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT NAME FROM AVAILABILITY_STATUSES WHERE ID = '40'")).isValid());

    // The enabled types are 1, 8, 9, 13, 16 and the run from 19 to 42, 29 in all. The comparison
    // is an exact one, so enabling a further type fails here until it is added to the list.
    QList<int> types = { 1, 8, 9, 13, 16 };
    for (int t = 19; t <= 42; ++t)
        types << t;
    QList<int> actual;
    for (const auto& r :
        rows(QStringLiteral("SELECT TYPE_NO FROM DESCRIPTION_TYPES WHERE ENABLE = 1 ORDER BY 1")))
        actual << r.value(0).toInt();
    EXPECT_EQ(actual, types);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TYPE_ID FROM DESCRIPTION_TYPES WHERE TYPE_NO = 1")).toString(),
        QStringLiteral("Книжное издание"));
    // In SQL, joining with NULL gives NULL, which toString() turns into an empty string. A missing
    // name or a missing code therefore fails the comparison as surely as a wrong one.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TYPE_ID || '|' || PRODUCT_FORM_ONIX_CODE FROM DESCRIPTION_TYPES "
                                    "WHERE TYPE_NO = 40"))
                  .toString(),
        QStringLiteral("Канцелярская и сувенирная продукция|ZA"));
    // As the last modification leaves them: 31 has the empty text, not NULL.
    EXPECT_EQ(column(QStringLiteral("SELECT coalesce(PRODUCT_FORM_ONIX_CODE, 'NULL') FROM DESCRIPTION_TYPES "
                                    "WHERE TYPE_NO IN (29, 30, 31) ORDER BY TYPE_NO")),
        QStringList({ QStringLiteral("CE"), QStringLiteral("CA"), QString() }));
}

TEST_P(DeliveredCatalogue, DistributorRowHasAValidInnAndTemplates)
{
    const QString inn = kDistributorInn;
    // Stops the test early, since the checksum below reads the digits at positions 0 to 9 and
    // would run past the end of a shorter number.
    ASSERT_EQ(inn.size(), 10);
    // Weights of the check digit of a ten-digit INN, applied to the first nine digits in order.
    const int weights[9] = { 2, 4, 10, 3, 5, 9, 4, 6, 8 };
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(inn.at(i).isDigit());
        sum += inn.at(i).digitValue() * weights[i];
    }
    // The second remainder is for sums that leave 10, which does not fit in one digit: a sum of 43
    // gives 43 % 11 = 10 and then 10 % 10 = 0, so the tenth digit has to be 0.
    EXPECT_EQ(sum % 11 % 10, inn.at(9).digitValue());
    const auto r = rows(
        QStringLiteral("SELECT CLIENT_NAME, NAKL_FILENAME, SF_FILENAME FROM CLIENTS WHERE INN = ?"), { inn });
    // INN is not the auto-number key of CLIENTS, so this also catches a distributor entered twice.
    // It has to stop the test before r[0] is read.
    ASSERT_EQ(r.size(), 1);
    EXPECT_FALSE(r[0][0].toString().isEmpty());
    // Compared letter by letter, spaces and case included, because the row holds file names.
    EXPECT_EQ(r[0][1].toString(), QStringLiteral("Шаблон накладной ТОРГ-12.xls"));
    EXPECT_EQ(r[0][2].toString(), QStringLiteral("Шаблон счета-фактуры.xls"));
}

TEST_P(DeliveredCatalogue, HasEveryAttributeTheExchangeUses)
{
    // Disabled attributes are left out, so an identifier from kOnixAttributes that exists but is
    // switched off is reported as absent.
    const QStringList present = column(QStringLiteral("SELECT ATTR_ID FROM ATTRIBUTES WHERE ENABLE = 1"));
    const QSet<QString> ids(present.begin(), present.end());
    // Identifiers are decoded as UTF-8 and compared exactly, since several are Cyrillic, such as
    // "ФИ". A look-alike letter from the other alphabet makes a different identifier.
    for (const char* id : kOnixAttributes)
        EXPECT_TRUE(ids.contains(QString::fromUtf8(id))) << id;
    // The age category is Cyrillic "ВК", not Latin "BK".
    EXPECT_FALSE(ids.contains(QStringLiteral("BK")));
    // Selects the offenders instead of counting them, so a failure prints the unexpected type
    // names. Attributes without a type are let through, whether they hold NULL or the empty text.
    EXPECT_EQ(
        column(QStringLiteral("SELECT DISTINCT coalesce(DATA_TYPE, '') FROM ATTRIBUTES "
                              "WHERE coalesce(DATA_TYPE, '') NOT IN ('', 'vtDict', 'vtDictOnly', 'vtDate', "
                              "'vtString', 'vtInteger', 'vtReal', 'vtDigits')")),
        QStringList());
    EXPECT_EQ(column(QStringLiteral("SELECT ATTR_ID FROM ATTRIBUTES WHERE coalesce(ATTR_NAME, '') = ''")),
        QStringList());
    EXPECT_EQ(scalar(QStringLiteral("SELECT ATTR_NAME || '|' || DATA_TYPE FROM ATTRIBUTES WHERE ATTR_ID = ?"),
                  { QStringLiteral("ВК") })
                  .toString(),
        QStringLiteral("Возрастная категория|vtDictOnly"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ATTR_NAME FROM ATTRIBUTES WHERE ATTR_ID = 'KTK'")).toString(),
        QStringLiteral("Индекс KTK"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ATTR_NAME FROM ATTRIBUTES WHERE ATTR_ID = 'BBK'")).toString(),
        QStringLiteral("Индекс ББК"));
    // A limit never exceeds the column its value is mirrored into.
    for (const Table& t : kExpectedTables) {
        // Attributes are matched to columns by name, and the table they are mirrored into is
        // PPUBLICATION; the other tables are passed over even where they share a column name, such
        // as F010a in ORDERS_ITEMS.
        if (QLatin1String(t.name) != QLatin1String("PPUBLICATION"))
            continue;
        for (const Column& c : t.columns) {
            const QString type = QString::fromUtf8(c.type);
            if (!type.startsWith(QLatin1String("text(")))
                continue;
            // Entries of type 'vtDict' are exempt from the limit check. An attribute whose type is
            // NULL drops out too, because the comparison with NULL is not true in SQL.
            const QVariant size = scalar(
                QStringLiteral("SELECT SIZE FROM ATTRIBUTES WHERE ATTR_ID = ? AND DATA_TYPE <> 'vtDict'"),
                { QString::fromUtf8(c.name) });
            // Two cases have nothing to compare: a column without a matching attribute gives an
            // invalid value, and an attribute without a limit gives a null one. Without the second
            // test, toInt() would make the missing limit a 0 and let it pass as if it had been
            // checked.
            if (size.isValid() && !size.isNull()) {
                // Takes the width out of the type word: "text(200)" becomes "200)" and then "200".
                // Smaller limits than the column are allowed, larger ones would let through a
                // value the column refuses.
                EXPECT_LE(size.toInt(), type.mid(5).chopped(1).toInt()) << c.name;
            }
        }
    }
}

TEST_P(DeliveredCatalogue, TypeBindingsAreConsistent)
{
    // The outer join keeps bindings without a partner and fills the attribute side with NULL, so
    // the query returns exactly the identifiers that point at no attribute. The next query does
    // the same for the types.
    EXPECT_EQ(column(QStringLiteral("SELECT b.ATTR_ID FROM DESCR_ATTR_TYPE b LEFT JOIN ATTRIBUTES a "
                                    "ON a.ATTR_ID = b.ATTR_ID WHERE a.ATTR_ID IS NULL")),
        QStringList());
    EXPECT_EQ(column(QStringLiteral("SELECT b.TYPE_NO FROM DESCR_ATTR_TYPE b LEFT JOIN DESCRIPTION_TYPES t "
                                    "ON t.TYPE_NO = b.TYPE_NO WHERE t.TYPE_NO IS NULL")),
        QStringList());
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT ATTR_ID FROM DESCR_ATTR_TYPE WHERE OBLIGATION_TYPE_NO NOT IN (1, 2, 3)")),
        QStringList());
    // Every enabled type has a mandatory title.
    EXPECT_EQ(
        column(QStringLiteral("SELECT TYPE_NO FROM DESCRIPTION_TYPES t WHERE NOT EXISTS (SELECT 1 FROM "
                              "DESCR_ATTR_TYPE b WHERE b.TYPE_NO = t.TYPE_NO AND b.ATTR_ID = 'F200a' AND "
                              "b.OBLIGATION_TYPE_NO = 3)")),
        QStringList());
    // Age category: position 100, mandatory, for 1, 8, 9, 13, 16 and 19..40.
    QStringList ageTypes = { QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("9"),
        QStringLiteral("13"), QStringLiteral("16") };
    // Ends at 40 although the enabled types run to 42: types 41 and 42 are not expected to have
    // this mandatory binding at position 100.
    for (int t = 19; t <= 40; ++t)
        ageTypes << QString::number(t);
    // The list has to match exactly, so a type too many fails like one too few. The database sorts
    // by the number; sorted as text, "13" would come before "8" and break the comparison.
    EXPECT_EQ(
        column(QStringLiteral("SELECT TYPE_NO FROM DESCR_ATTR_TYPE WHERE ATTR_ID = ? AND SEQUENCE_NO = 100 "
                              "AND OBLIGATION_TYPE_NO = 3 ORDER BY TYPE_NO"),
            { QStringLiteral("ВК") }),
        ageTypes);
    // Each expected entry reads type:attribute:position. Sorting by attribute first puts the five
    // M038 entries, all at position 30, before the five M039 entries at position 31, for types 33
    // to 37.
    EXPECT_EQ(
        column(QStringLiteral("SELECT TYPE_NO || ':' || ATTR_ID || ':' || SEQUENCE_NO FROM DESCR_ATTR_TYPE "
                              "WHERE ATTR_ID IN ('M038', 'M039') ORDER BY ATTR_ID, TYPE_NO")),
        QStringList({ QStringLiteral("33:M038:30"), QStringLiteral("34:M038:30"),
            QStringLiteral("35:M038:30"), QStringLiteral("36:M038:30"), QStringLiteral("37:M038:30"),
            QStringLiteral("33:M039:31"), QStringLiteral("34:M039:31"), QStringLiteral("35:M039:31"),
            QStringLiteral("36:M039:31"), QStringLiteral("37:M039:31") }));
    // A book carries what its record checks look at.
    const QStringList book = column(QStringLiteral("SELECT ATTR_ID FROM DESCR_ATTR_TYPE WHERE TYPE_NO = 1"));
    // Checks inclusion, not equality: the book type may be bound to further attributes, but losing
    // one of these fails with its identifier in the message.
    for (const char* id : { "F200a", "F700a", "F700b", "F010a", "F210a", "F210c", "F210d", "F205a", "F0109",
             "F225a", "F215a", "F215d", "F9121", "F9122", "F675a", "F9123", "A001", "A002", "A003", "A004",
             "A005", "A006", "A007", "F200f", "b035B11", "b035C01", "b035A07", "b035B06", "KTK" })
        EXPECT_TRUE(book.contains(QString::fromUtf8(id))) << id;
}

TEST_P(DeliveredCatalogue, HoldsTheDictionariesTheSystemReliesOn)
{
    // The order of entry is tested, not just the content. Sorted as text, "12+" would come before
    // "6+". On the server this relies on the real rowid column that tableInfo() hides.
    EXPECT_EQ(
        column(QStringLiteral("SELECT ATTR_VALUE FROM ATTRIBUTES_REFERENCE WHERE ATTR_ID = ? ORDER BY rowid"),
            { QStringLiteral("ВК") }),
        QStringList({ QStringLiteral("0+"), QStringLiteral("6+"), QStringLiteral("12+"),
            QStringLiteral("16+"), QStringLiteral("18+") }));
    // A missing dictionary entry and an entry without a code both come back as an empty string, so
    // either fails against the non-empty codes expected below.
    auto code = [this](const QString& attr, const QString& value) {
        return scalar(QStringLiteral("SELECT CODE_ATTR_VALUE FROM ATTRIBUTES_REFERENCE WHERE ATTR_ID = ? AND "
                                     "ATTR_VALUE = ?"),
            { attr, value })
            .toString();
    };
    EXPECT_EQ(code(QStringLiteral("b225"), QStringLiteral("коробка")), QStringLiteral("09"));
    EXPECT_EQ(code(QStringLiteral("F010b"), QStringLiteral("в обл.")), QStringLiteral("BC"));
    EXPECT_EQ(code(QStringLiteral("F010b"), QStringLiteral("в пер.")), QStringLiteral("BB"));
    EXPECT_EQ(code(QStringLiteral("ФЗ"), QStringLiteral("MP3")), QStringLiteral("A103"));
    EXPECT_EQ(code(QStringLiteral("ФИ"), QStringLiteral("16:9")), QStringLiteral("E225"));
    // Three attributes carry a language dictionary of their own, so the same entry has to be
    // present under each. Its code equals its value.
    for (const QString& lang : { QStringLiteral("ЯС"), QStringLiteral("M037"), QStringLiteral("F101a") })
        EXPECT_EQ(code(lang, QStringLiteral("rus")), QStringLiteral("rus")) << lang.toStdString();
    // A lower bound, so the dictionary can grow without touching the test. Entries whose code is
    // NULL or empty do not count towards the five.
    EXPECT_GE(scalar(QStringLiteral("SELECT count(*) FROM ATTRIBUTES_REFERENCE WHERE ATTR_ID = 'M036' AND "
                                    "coalesce(CODE_ATTR_VALUE, '') <> ''"))
                  .toInt(),
        5);
    // Every dictionary belongs to an attribute.
    EXPECT_EQ(
        column(QStringLiteral("SELECT DISTINCT r.ATTR_ID FROM ATTRIBUTES_REFERENCE r LEFT JOIN ATTRIBUTES a "
                              "ON a.ATTR_ID = r.ATTR_ID WHERE a.ATTR_ID IS NULL")),
        QStringList());
}

TEST_P(DeliveredCatalogue, HasATradeClassifierWithDottedGroups)
{
    // At least six groups of type 2 must have a dotted index and be open for assignment. The dot
    // in the LIKE pattern is literal; the percent signs are the wildcards.
    EXPECT_GT(scalar(QStringLiteral("SELECT count(*) FROM CLASSIFIERS WHERE TYPE_NO = 2 AND GROUP_INDEX LIKE "
                                    "'%.%' AND ALLOW_ASSIGNMENT = 1"))
                  .toInt(),
        5);
    // Together with the count above, this requires both settings of the flag to occur among the
    // groups of type 2, so a classifier with every group assignable fails.
    EXPECT_GT(
        scalar(QStringLiteral("SELECT count(*) FROM CLASSIFIERS WHERE TYPE_NO = 2 AND ALLOW_ASSIGNMENT = 0"))
            .toInt(),
        0);
    // A dotted index without its dots still fits the attribute.
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT GROUP_INDEX FROM CLASSIFIERS WHERE length(replace(GROUP_INDEX, '.', '')) "
                  "> 20")),
        QStringList());
}

// TEST_P on its own only registers a pattern; the cases above need an instantiation that supplies
// the engine they read through engine().
TOMAREL_ON_BOTH_ENGINES(DeliveredCatalogue);

// About the catalogue file itself: SQLite only.
TEST(CreateCatalogue, RefusesAnExistingFileAndLeavesItAlone)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("arm.db"));
    {
        // The inner scope closes the file, which writes out its contents before
        // CreateDeliveredCatalogue meets it. The text is not a database, so the test shows that
        // any existing file is enough for a refusal.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    QString error;
    EXPECT_FALSE(CreateDeliveredCatalogue(path, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Reading the contents back catches more than an existence check would: a file that was
    // emptied or replaced on the way to the refusal would still exist.
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    // The refusal must not leave a file with the additional ".part" ending beside the target
    // either.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));
}

TEST(CreateCatalogue, FailsWithoutFolderAndLeavesNothing)
{
    TempDir dir;
    // The folder "missing" is deliberately not created. Creating the catalogue has to fail with a
    // message, and not make the folder on its own.
    const QString path = dir.file(QStringLiteral("missing/arm.db"));
    QString error;
    EXPECT_FALSE(CreateDeliveredCatalogue(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(CreateCatalogue, LegacyLevelsExistOnlyForTheKnownLevels)
{
    TempDir dir;
    // The three levels that can be built. Each gets its own file name, so no call meets the file
    // of the one before.
    for (int level : { 0, 11, 13 }) {
        const QString path = dir.file(QStringLiteral("legacy%1.db").arg(level));
        QString error;
        EXPECT_TRUE(CreateLegacyCatalogue(path, level, &error)) << level << error.toStdString();
    }
    // Level 5 lies between two known levels and still has to be refused, so the check is for the
    // listed values, not for a range. The error argument may be left out.
    EXPECT_FALSE(CreateLegacyCatalogue(dir.file(QStringLiteral("legacy5.db")), 5));
    // A refused level must not leave an empty or half-built file under the requested name.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("legacy5.db"))));
}
