/*
 * Builds a complete station in a temporary folder and gives tests a way into its catalogue that
 * bypasses the price-list code. The Station constructor lays out the database, writes the
 * settings, opens the catalogue and sets up the owner and the recipient. A test then puts rows in
 * with add(), calls reopen() before an export, and compares what products() reads back after an
 * import. Dialogs are scripted: a test queues file names beforehand and looks at the shown texts
 * afterwards. The free helpers make and read the picture and archive files such tests need.
 */
#pragma once

// A workstation folder with a real catalogue for the price-list tests: the
// delivered catalogue on either engine, an owner, products put in by plain
// SQL and read back the same way.

#include "common/test_support.h"
#include "pricelist/tomarel_xml.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/schema/schema.h"
#include "store/statement.h"
#include "store/tdm.h"
#include "store/test_tdm_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <memory>

#include <zip.h>

namespace tomarel::test {

// One number used in three places that must agree: the INN setting, the owner's CLIENTS row and
// the INN of every added product. Lists meant to pass the sender check carry it too.
inline const QString kOwnerInn = QStringLiteral("7712345678");

// The defaults fill every numeric field, so a test sets only what it is about. Status and discount
// are QVariant so that an empty one can be stored as NULL.
struct TestProduct {
    QString article;
    QVariant status = 1;
    QString barcode;
    QString isbn;
    QString title;
    QString author;
    int type = 1;
    double cost = 1000;
    int tax = 10;
    int qty = 5;
    int pack = 10;
    QVariant discount = 10;
    QString availability = QStringLiteral("IP");
    QString annotation;
    // (attribute, value) with repeat numbers by order of appearance
    QList<QPair<QString, QString>> attrs;
    // (media type, link)
    QList<QPair<QString, QString>> media;
};

// What a product reads back as.
struct StoredProduct {
    // Stays 0 in a default entry, which is what a lookup of an article that was not stored gives.
    qlonglong productNo = 0;
    QMap<QString, QString> columns;
    QMap<QString, QString> attrs; // "id#seq" -> value
    QStringList media;            // "type|link"
};

// Owns everything a test station needs. Setup failures are reported as gtest expectations and do
// not stop the constructor.
class Station {
public:
    explicit Station(bool nonStop = false, double recipientDiscount = 0)
        : Station(Engine::Sqlite, nonStop, recipientDiscount)
    {
    }
    explicit Station(Engine engine, bool nonStop = false, double recipientDiscount = 0)
        : settings(dir.file(platform::kSettingsFileName))
    {
        folder = dir.path();
        // The server handle is kept as a member for the station's whole life; onServer() tells the
        // engines apart by whether it is null.
        server = layOutCatalogue(engine, folder, settings);
        // The settings are written before TDM is built, so it never sees the station without its
        // owner or error mode.
        settings.WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
        settings.WriteParamStr(platform::param::INN, kOwnerInn);
        settings.WriteParamBool(platform::param::NonStopPriceError, nonStop);
        dm = std::make_unique<store::TDM>(folder, settings, dialogs);
        EXPECT_TRUE(dm->OpenDatabase());
        exec(QStringLiteral("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES (?, ?)"),
             {kOwnerInn, QStringLiteral("ООО \"Издательство\"")});
        // An UPDATE creates nothing, so the distributor's row must already be in the delivered
        // catalogue. It runs before OpenRecipient() so that the discount is stored by the time the
        // recipient is opened.
        exec(QStringLiteral("UPDATE CLIENTS SET DISCOUNT = ? WHERE INN = ?"), {recipientDiscount, store::kDistributorInn});
        dm->OpenRecipient();
        reopen();
    }

    // Values are bound to the question marks in order. A failed statement is recorded as a test
    // failure, yet the query is still returned, and its next() then gives false.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(dm->database());
        EXPECT_TRUE(q.prepare(store::EngineSql(dm->database(), sql))) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " " << sql.toStdString();
        return q;
    }

    // False where the catalogue refuses the statement: the server's typed
    // columns refuse numbers SQLite's columns take as they come.
    bool tryExec(const QString& sql)
    {
        // No expectation here: a refusal is a result for the caller to judge, not a test failure.
        QSqlQuery q(dm->database());
        return q.exec(store::EngineSql(dm->database(), sql));
    }
    bool onServer() const { return server != nullptr; }

    // From now on the catalogue refuses to insert a row of `table` whose
    // `column` holds one of `values` (an SQL list of texts), with `message`.
    void refuseRows(const QString& table, const QString& column, const QString& values, const QString& message)
    {
        // All arguments are pasted into the SQL as they are, so values must already be quoted and
        // a quote in the message doubled. The trigger's name is fixed, which allows one such rule
        // per catalogue.
        if (!onServer()) {
            exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 WHEN NEW.%2 IN (%3) "
                                "BEGIN SELECT RAISE(ABORT, '%4'); END")
                     .arg(table, column, values, message));
            return;
        }
        // PostgreSQL needs the function before the trigger that names it. Table and column are
        // quoted because unquoted names are folded to lower case. A percent sign in the message
        // would be taken by RAISE as a placeholder.
        QSqlQuery q(dm->database());
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                          "IF NEW.\"%1\" IN (%2) THEN RAISE EXCEPTION '%3'; END IF; RETURN NEW; END $$")
                               .arg(column, values, message)))
            << q.lastError().text().toStdString();
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"%1\" FOR EACH ROW "
                                          "EXECUTE FUNCTION refuse()")
                               .arg(table)))
            << q.lastError().text().toStdString();
    }

    void reopen() { dm->OpenPriceList(true, false, 0, QStringLiteral("PRODUCT_NO"), {}, {}); }

    // Stores the product row, its attributes and its media, and returns the new PRODUCT_NO. The
    // opened list is not refreshed here; that is left to reopen().
    qlonglong add(const TestProduct& p)
    {
        // PRICE is always the cost plus 10 percent, whatever the tax field says: a cost of 1000
        // gives 1100. An infinite or NaN cost leaves PRICE as NULL.
        QSqlQuery q = exec(
            QStringLiteral("INSERT INTO PPUBLICATION (RecordReference, STATUS_NO, BARCODE, F010a, F200a, F700a, "
                           "DESCRIPTION_TYPE_NO, COST, TAX, QTY, PACK_QUANTITY, DISCOUNT_DIF, AVAILABILITY_STATUS, "
                           "ANNOTATION, PRICE, INN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {p.article, p.status, p.barcode, p.isbn, p.title, p.author, p.type, p.cost, p.tax, p.qty, p.pack,
             p.discount, p.availability, p.annotation,
             std::isfinite(p.cost) ? QVariant(p.cost * 1.1) : QVariant(), kOwnerInn});
        const qlonglong no = q.lastInsertId().toLongLong();
        // Title, author and ISBN are stored as attributes too. They are put in front of the test's
        // own, so they get repeat number 0, and an extra F200a in attrs becomes number 1.
        QList<QPair<QString, QString>> attrs = p.attrs;
        if (!p.title.isEmpty())
            attrs.prepend({QStringLiteral("F200a"), p.title});
        if (!p.author.isEmpty())
            attrs.prepend({QStringLiteral("F700a"), p.author});
        if (!p.isbn.isEmpty())
            attrs.prepend({QStringLiteral("F010a"), p.isbn});
        QMap<QString, int> seq;
        for (const auto& [id, value] : attrs) {
            // seq[id] starts at 0 and rises after use, so each attribute is numbered by itself:
            // two F010b values get 0 and 1.
            exec(QStringLiteral("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?, ?, ?, ?)"),
                 {no, id, seq[id]++, value});
            // Mirrored attributes are copied into the product row to keep both in step. With
            // repeats the last value stays in the column.
            if (store::TDM::MirroredColumns().contains(id))
                exec(QStringLiteral("UPDATE PPUBLICATION SET \"%1\" = ? WHERE PRODUCT_NO = ?").arg(id), {value, no});
        }
        for (const auto& [type, link] : p.media)
            exec(QStringLiteral("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_FORMAT_CODE, "
                                "MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK) VALUES (?, ?, '03', '06', ?)"),
                 {no, type, link});
        return no;
    }

    // Every product by article.
    QMap<QString, StoredProduct> products()
    {
        // Keyed by article: if two rows share one, the later PRODUCT_NO replaces the earlier in
        // the result.
        QMap<QString, StoredProduct> out;
        QSqlQuery q = exec(QStringLiteral("SELECT * FROM PPUBLICATION ORDER BY PRODUCT_NO"));
        while (q.next()) {
            StoredProduct s;
            s.productNo = q.value(QStringLiteral("PRODUCT_NO")).toLongLong();
            // Everything is read as text, so a NULL and an empty string look the same to a test.
            for (const char* c : {"RecordReference", "STATUS_NO", "BARCODE", "F010a", "F200a", "F700a", "ANNOTATION",
                                  "AVAILABILITY_STATUS", "COST", "TAX", "QTY", "PACK_QUANTITY", "DISCOUNT_DIF",
                                  "DESCRIPTION_TYPE_NO", "INN", "F200f", "b035C01"})
                s.columns.insert(QString::fromUtf8(c), q.value(QString::fromUtf8(c)).toString());
            QSqlQuery v = exec(QStringLiteral("SELECT ATTR_ID, SEQUENCE_NO, CURR_VALUE FROM ATTR_VALUES WHERE PRODUCT_NO = ?"),
                               {s.productNo});
            while (v.next())
                s.attrs.insert(v.value(0).toString() + QLatin1Char('#') + QString::number(v.value(1).toInt()),
                               v.value(2).toString());
            QSqlQuery m = exec(QStringLiteral("SELECT MEDIA_FILE_TYPE_CODE, MEDIA_FILE_LINK FROM MEDIA_FILES WHERE "
                                              "PRODUCT_NO = ? ORDER BY MEDIA_FILE_NO"),
                               {s.productNo});
            while (m.next())
                s.media.append(m.value(0).toString() + QLatin1Char('|') + m.value(1).toString());
            out.insert(s.columns.value(QStringLiteral("RecordReference")), s);
        }
        return out;
    }

    // Gives -1 when the query yields no row, which cannot be mistaken for an empty table's 0.
    int count(const QString& table)
    {
        QSqlQuery q = exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Declared first because settings takes its path from it, and destroyed last, after everything
    // that uses the folder.
    TempDir dir;
    QString folder;
    std::unique_ptr<ServerDatabase> server;
    platform::SettingsStore settings;
    platform::ScriptedDialogs dialogs;
    // Declared last so that it is destroyed first, while the settings, dialogs and server it works
    // with still exist.
    std::unique_ptr<store::TDM> dm;
};

// A small picture file: a real JPEG of the given size is taken from the
// fixtures, a BMP is made here.
inline void writeBmp(const QString& file, int width, int height)
{
    // Only the two headers, 14 and 40 bytes, are written and no pixels follow, so the file suits
    // code that reads the picture's size but not code that decodes it.
    QByteArray d(54, 0);
    // BMP numbers are little-endian: 300 is 0x12C and is stored as 2C 01 00 00.
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    d[0] = 'B';
    d[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    d[26] = 1;
    d[28] = 24;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(d);
}

// An archive with the given entries (name -> data), names taken as they are.
inline QString rawZip(const QString& file, const QList<QPair<QByteArray, QByteArray>>& entries)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(za, nullptr);
    // libzip does not copy the buffers and reads them only in zip_close(), so the data must stay
    // alive until then. Growing the list moves the QByteArray handles, not the bytes they point
    // to.
    QList<QByteArray> keep;
    for (const auto& [name, data] : entries) {
        keep.append(data);
        // The final 0 tells libzip not to free the buffer, which belongs to keep.
        zip_source_t* src = zip_source_buffer(za, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        EXPECT_GE(zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    EXPECT_EQ(zip_close(za), 0);
    return file;
}

// A file that cannot be opened reads as empty, so comparing with expected content also catches a
// missing file.
inline QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// EDItEUR's schemas found among the resources of the source tree, for the
// length of a test.
struct SchemasInTree {
    // The variable holds for the whole process, so the object must live as long as the code that
    // looks up the schemas.
    SchemasInTree() { qputenv("TOMAREL_RESOURCES", TOMAREL_SOURCE_DIR "/resources"); }
    ~SchemasInTree() { qunsetenv("TOMAREL_RESOURCES"); }
};

} // namespace tomarel::test
