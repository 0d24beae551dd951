// Bad input for every command that reads a file, in one table: the
// price-list import and check, the order load, the settings file read at the
// start, the Access migration, the spreadsheet import. Each row runs the real
// program, its memory capped, and names the Russian message and exit status
// it expects; the catalogue stays as it was unless the command's rules let
// it store what it read, and no file appears outside the folders the command
// owns. Things that are no files (a FIFO, links to endless devices) stand
// where each reader's file belongs.

#include "app/batch_station.h"
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QMap>

#include <array>
#include <sys/stat.h>
#include <functional>

using namespace tomarel;
using test::Catalogue;
using test::kStationOwner;
using test::ProgramRun;

namespace {

enum class Reader {
    ImportOnix,     // --import-onix FILE
    CheckPriceList, // --check-pricelist FILE
    LoadOrder,      // --load-order FILE
    SettingsFile,   // the workstation's tomarel.ini, read by --upgrade
    ImportMdb,      // --import-mdb FILE into a new folder
    ImportSheet,    // --import-sheet FILE
};

const char* readerName(Reader r)
{
    switch (r) {
    case Reader::ImportOnix: return "--import-onix";
    case Reader::CheckPriceList: return "--check-pricelist";
    case Reader::LoadOrder: return "--load-order";
    case Reader::SettingsFile: return "settings";
    case Reader::ImportMdb: return "--import-mdb";
    case Reader::ImportSheet: return "--import-sheet";
    }
    return "";
}

// ---- inputs -----------------------------------------------------------------

QString product(const QString& article, const QString& title, const QString& more = {})
{
    return "<Product><RecordReference>" + article + "</RecordReference><NotificationType>03</NotificationType>"
           "<Title><TitleType>01</TitleType><TitleText>" + title + "</TitleText></Title>" + more + "</Product>";
}

QByteArray priceList(const QString& products, const QString& prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
{
    return (prolog + "<ONIXMessage><Header><FromSAN>" + kStationOwner + "</FromSAN></Header>" + products
            + "</ONIXMessage>")
        .toUtf8();
}

QString position(const QString& article, const QString& amount = "2")
{
    return "<Position><RecordReference>" + article + "</RecordReference><Amount>" + amount
           + "</Amount><Price>10.5</Price><TaxRatePercent1>10</TaxRatePercent1></Position>";
}

QByteArray order(const QString& positions, const QString& number = "З-1",
                 const QString& prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
{
    return (prolog + "<ONIXMessage><Header><MessageNumber>" + number + "</MessageNumber><SentDate>20261225"
            "</SentDate></Header><CommercialDocument><DocumentType>Order</DocumentType>" + positions
            + "</CommercialDocument></ONIXMessage>")
        .toUtf8();
}

// The root and its first child stated as the reader expects them, then
// elements nested far deeper than any real file.
QByteArray deeplyNested(const QByteArray& opening)
{
    const int depth = 100000;
    return opening + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

QByteArray entityBomb(const QByteArray& root)
{
    QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        dtd += "<!ENTITY l" + QByteArray::number(i) + " \"" + QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    return dtd + "]><" + root + "><Header><FromSAN>&l9;</FromSAN></Header></" + root + ">";
}

QByteArray externalEntity(const QByteArray& root)
{
    return "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><" + root
           + "><Header><FromSAN>&x;</FromSAN></Header></" + root + ">";
}

QByteArray junk()
{
    QByteArray bytes(64 << 10, Qt::Uninitialized);
    quint32 x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245 + 12345;
        c = char(x >> 24);
    }
    return bytes;
}

// A file of about 100 MB whose one text node is that large, made once per
// run: `head` before the text, `tail` after it.
QString hugeTextFile(const QString& name, const QByteArray& head, const QByteArray& tail)
{
    static QTemporaryDir folder(QDir::tempPath() + "/tomarel-huge-XXXXXX");
    const QString file = folder.filePath(name);
    if (!QFileInfo::exists(file)) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        const QByteArray chunk = QString("Слово ").repeated(1 << 16).toUtf8();
        for (qint64 written = 0; written < (100 << 20); written += chunk.size())
            f.write(chunk);
        f.write(tail);
    }
    return file;
}

// A zip archive written byte by byte, so that its names and stated sizes can
// be what a hostile archive holds.
struct ZipEntry {
    QByteArray name;
    QByteArray data;           // as stored: raw, or deflated when `deflated`
    quint32 crc = 0;
    quint32 size = 0;          // the unpacked size it states
    bool deflated = false;
};

quint32 crc32(const QByteArray& bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

ZipEntry stored(const QByteArray& name, const QByteArray& data)
{
    return {name, data, crc32(data), quint32(data.size()), false};
}

ZipEntry deflated(const QByteArray& name, const QByteArray& data)
{
    const QByteArray z = qCompress(data, 9); // 4 bytes of length, a zlib header of 2, 4 of Adler-32 at the end
    return {name, z.mid(6, z.size() - 10), crc32(data), quint32(data.size()), true};
}

QByteArray zip(const QList<ZipEntry>& entries)
{
    QByteArray out, central;
    auto u16 = [](QByteArray& b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](QByteArray& b, quint32 v) {
        u16(b, v & 0xFFFF);
        u16(b, v >> 16);
    };
    for (const ZipEntry& e : entries) {
        const quint32 offset = quint32(out.size());
        for (QByteArray* b : {&out, &central}) {
            u32(*b, b == &out ? 0x04034b50 : 0x02014b50);
            if (b == &central)
                u16(*b, 20);
            u16(*b, 20);
            u16(*b, 0x0800);
            u16(*b, e.deflated ? 8 : 0);
            u16(*b, 0);
            u16(*b, 0x5A21);
            u32(*b, e.crc);
            u32(*b, quint32(e.data.size()));
            u32(*b, e.size);
            u16(*b, quint32(e.name.size()));
            u16(*b, 0);
            if (b == &central) {
                u16(*b, 0);
                u16(*b, 0);
                u16(*b, 0);
                u32(*b, 0);
                u32(*b, offset);
            }
            b->append(e.name);
        }
        out += e.data;
    }
    const quint32 at = quint32(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, quint32(entries.size()));
    u16(out, quint32(entries.size()));
    u32(out, quint32(central.size()));
    u32(out, at);
    u16(out, 0);
    return out;
}

// A legacy catalogue (the SQLite kind stands in for Access) with the statements run on it.
QByteArray legacyCatalogue(const QString& folder, const QStringList& statements)
{
    const QString file = QDir(folder).filePath("legacy-source.mdb");
    QFile::remove(file);
    QString error;
    EXPECT_TRUE(store::CreateLegacyCatalogue(file, 0, &error)) << error.toStdString();
    {
        const QString name = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
        for (const QString& s : statements) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(s)) << q.lastError().text().toStdString();
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    const QByteArray bytes = test::ReadFile(file);
    QFile::remove(file);
    return bytes;
}

// ---- what a run leaves -------------------------------------------------------

// Every table's rows, sorted: two dumps are equal when the catalogue is.
QString catalogueDump(const QString& folder)
{
    if (!QFileInfo::exists(QDir(folder).filePath("arm.db")))
        return "<no catalogue>";
    Catalogue c(folder);
    QString dump;
    for (const QString& table : c.rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        QStringList rows = c.rows("SELECT * FROM \"" + table + "\"");
        rows.sort();
        dump += "== " + table + '\n' + rows.join('\n') + '\n';
    }
    return dump;
}

// Every file under the folder with its size and time, by relative path.
QMap<QString, QString> snapshot(const QString& root)
{
    QMap<QString, QString> files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        files.insert(QDir(root).relativeFilePath(path),
                     info.isDir() ? QString("dir")
                                  : QString::number(info.size()) + '@'
                                        + QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    return files;
}

// ---- the table ----------------------------------------------------------------

struct Row {
    const char* name;
    Reader reader;
    std::function<QByteArray(const QString& folder)> input; // the file's bytes; the folder for scratch work
    int exitCode;
    QString message; // in stderr, or in stdout when the run succeeds
    // The check of what a run that may store leaves in the catalogue; without
    // one the catalogue must not change.
    std::function<void(const QString& workstation)> stored = {};
    QString hugeFile = {}; // instead of `input`: a generated file of about 100 MB
    bool folder = false;   // instead of `input`: a folder where the file belongs
    QString linkTo = {};   // instead of `input`: a link to this
    bool fifo = false;     // instead of `input`: a FIFO no one writes to
    qint64 sparse = 0;     // instead of `input`: a file of this size without data
    QString suffix = {};   // of the file's name, when the bytes do not tell
};

// What is no file, in place of a reader's file.
QList<Row> notFiles(Reader r, const QString& message)
{
    Row fifo{"a FIFO", r, {}, 1, message};
    fifo.fifo = true;
    Row zero{"a link to /dev/zero", r, {}, 1, message};
    zero.linkTo = "/dev/zero";
    Row random{"a link to /dev/urandom", r, {}, 1, message};
    random.linkTo = "/dev/urandom";
    const QString suffix = r == Reader::ImportMdb ? ".mdb" : r == Reader::ImportSheet ? ".xlsx" : ".xml";
    for (Row* row : {&fifo, &zero, &random})
        row->suffix = suffix;
    return {fifo, zero, random};
}

// A workbook of one sheet of text cells, as an office writes it (xlsx).
QByteArray workbook(const QList<QStringList>& rows)
{
    auto part = [](const char* name, const QString& text) { return deflated(name, text.toUtf8()); };
    const QString head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const QString main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QString relations = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QString document = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QString data;
    for (int r = 0; r < rows.size(); ++r) {
        data += QString("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < rows[r].size(); ++c)
            data += QString("<c r=\"%1%2\" t=\"inlineStr\"><is><t>%3</t></is></c>")
                        .arg(QChar('A' + c))
                        .arg(r + 1)
                        .arg(rows[r][c].toHtmlEscaped());
        data += "</row>";
    }
    return zip({
        part("[Content_Types].xml",
             head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
                    "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/xl/"
                    "workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet."
                    "main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"),
        part("_rels/.rels", head + "<Relationships xmlns=\"" + relations + "\"><Relationship Id=\"rId1\" Type=\""
                                + document + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"),
        part("xl/workbook.xml", head + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + document
                                    + "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                      "</workbook>"),
        part("xl/_rels/workbook.xml.rels",
             head + "<Relationships xmlns=\"" + relations + "\"><Relationship Id=\"rId1\" Type=\"" + document
                 + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"),
        part("xl/worksheets/sheet1.xml",
             head + "<worksheet xmlns=\"" + main + "\"><sheetData>" + data + "</sheetData></worksheet>"),
    });
}

const QString kNotXml = "не является правильным XML";
const QString kEntities = "содержит объявления сущностей XML, которые не загружаются";
const QString kNotAnOrder = "Данный документ (файл XML) не является заказом";
const QString kQuoted = "O'Brien \"Книга\"; DROP TABLE PPUBLICATION; --";

QList<Row> rows()
{
    const QString title256 = QString(256, QChar(0x0436));
    const QByteArray cut = priceList(product("T-1", "Книга") + product("T-2", "Вторая")).chopped(40);
    const QByteArray cp1251Declared = platform::toCp1251(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ONIXMessage><Header><FromSAN>" + kStationOwner
        + "</FromSAN></Header>" + product("W-1", "Книга") + "</ONIXMessage>");
    const QByteArray slip = zip({stored("../price.xml", priceList(product("S-1", "Книга")))});
    const QByteArray ratioBomb = zip({deflated("price.xml", QByteArray(32 << 20, ' '))});
    QList<ZipEntry> statedHuge{stored("a.xml", "<a/>"), stored("b.jpg", "b")};
    for (ZipEntry& e : statedHuge)
        e.size = 0xFFFFFFF0u;
    const QByteArray sizeBomb = zip(statedHuge);
    auto storedTitle = [](const QString& title) {
        return [title](const QString& ws) {
            EXPECT_EQ(Catalogue(ws).rows("SELECT F200a FROM PPUBLICATION WHERE RecordReference = 'Q-1'"),
                      QStringList{title});
        };
    };
    auto storedOrder = [](const QString& name) {
        return [name](const QString& ws) {
            EXPECT_EQ(Catalogue(ws).rows("SELECT ORDER_NAME, (SELECT COUNT(*) FROM ORDERS_ITEMS) FROM ORDERS"),
                      QStringList{name + "|1"});
        };
    };
    const auto text = [](const QString& s) { return [s](const QString&) { return s.toUtf8(); }; };
    const auto bytes = [](const QByteArray& b) { return [b](const QString&) { return b; }; };

    QList<Row> table;
    // The price list: the import and the check before sending read it alike.
    for (Reader r : {Reader::ImportOnix, Reader::CheckPriceList}) {
        const bool import = r == Reader::ImportOnix;
        table += {
            {"empty file", r, bytes({}), 1, kNotXml},
            {"binary junk", r, bytes(junk()), 1, kNotXml},
            {"truncated file", r, bytes(cut), 1, kNotXml},
            {"UTF-8 declared, windows-1251 written", r, bytes(cp1251Declared), 1, kNotXml},
            {"unknown encoding declared", r,
             bytes(priceList(product("W-2", "Книга"), "<?xml version=\"1.0\" encoding=\"KOI9-X\"?>")), 1, kNotXml},
            {"100 MB text node", r, {}, 1, import ? "прервано на позиции 1 (артикул H-1)" : kNotXml, {},
             hugeTextFile("price.xml",
                          priceList("").chopped(14) + "<Product><RecordReference>H-1</RecordReference><Title>"
                                                      "<TitleType>01</TitleType><TitleText>",
                          "</TitleText></Title></Product></ONIXMessage>")},
            {"deep nesting", r,
             bytes(deeplyNested(priceList("").chopped(14) + "<Product><RecordReference>D-1</RecordReference>")),
             1, kNotXml},
            {"entity bomb", r, bytes(entityBomb("ONIXMessage")), 1, kEntities},
            {"external entity", r, bytes(externalEntity("ONIXMessage")), 1, kEntities},
            {"zip slip", r, bytes(slip), 1, "выходит за пределы своей папки"},
            {"zip bomb: packed a thousand times over", r, bytes(ratioBomb), 1, "сжат сильнее"},
            {"zip bomb: stated sizes past the limit", r, bytes(sizeBomb), 1, "больше допустимого размера"},
            // The check goes by the distributor's record rules: a value the
            // catalogue could not hold is not among them.
            {"over-long value", r, bytes(priceList(product("L-1", title256))), import ? 1 : 0,
             import ? "длиннее 200 символов" : "Прайс-лист можно отправлять"},
            {"number out of range", r,
             bytes(priceList(product("N-1", "Книга",
                                     "<SupplyDetail><Price><PriceTypeCode>01</PriceTypeCode><PriceAmount>1e308"
                                     "</PriceAmount></Price></SupplyDetail>"))),
             import ? 1 : 0,
             import ? "Недопустимое значение «1e+308» поля COST позиции 1 (артикул N-1)" : "Прайс-лист можно отправлять"},
        };
        if (import)
            table += {"quotes and SQL text", r, bytes(priceList(product("Q-1", kQuoted.toHtmlEscaped()))), 0,
                      "Загружено позиций: 1", storedTitle(kQuoted)};
        else
            table += {"quotes and SQL text", r, bytes(priceList(product("Q-1", kQuoted.toHtmlEscaped()))), 0,
                      "Прайс-лист можно отправлять"};
    }

    table += notFiles(Reader::ImportOnix, "Не удается прочитать файл прайс-листа");
    table += notFiles(Reader::CheckPriceList, "Не удается прочитать файл прайс-листа");

    // The order load: whatever does not read as an order is not one.
    const Reader o = Reader::LoadOrder;
    const QByteArray orderHead = order(position("B-1") + "<Name>");
    table += {
        {"empty file", o, bytes({}), 1, kNotAnOrder},
        {"binary junk", o, bytes(junk()), 1, kNotAnOrder},
        {"truncated file", o, bytes(order(position("B-1")).chopped(30)), 1, kNotAnOrder},
        {"UTF-8 declared, windows-1251 written", o,
         bytes(order(position("B-1"), "З-1", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
                   .replace("З-1", platform::toCp1251("З-1"))),
         1, kNotAnOrder},
        {"100 MB text node", o, {}, 1, kNotAnOrder, {},
         hugeTextFile("order.xml", orderHead.left(orderHead.indexOf("<Name>") + 6),
                      "</Name></CommercialDocument></ONIXMessage>")},
        {"deep nesting", o, bytes(deeplyNested("<?xml version=\"1.0\"?><ONIXMessage><CommercialDocument>")), 1,
         kNotAnOrder},
        {"entity bomb", o, bytes(entityBomb("ONIXMessage")), 1, kNotAnOrder},
        {"external entity", o, bytes(externalEntity("ONIXMessage")), 1, kNotAnOrder},
        {"quotes and SQL text", o, bytes(order(position("B-1"), "З'1\"; DELETE FROM ORDERS; --")), 0, "\t",
         storedOrder("З'1\"; DELETE FROM ORDERS; --")},
        {"unknown article with quotes", o, bytes(order(position("B-1' OR '1'='1"))), 1,
         "B-1' OR '1'='1"},
        {"over-long order number", o, bytes(order(position("B-1"), QString(60, QChar(0x0436)))), 1,
         "длиннее 50 символов"},
        {"over-long value of a line", o,
         bytes(order(position("B-1").replace("</Amount>", "</Amount><EAN13>97851709063219785</EAN13>"))), 1,
         "Значение «Штрих-код» позиции 1 (артикул B-1) длиннее 13 символов"},
        {"number out of range", o, bytes(order(position("B-1", "1e20"))), 1,
         "Недопустимое значение «1e+20» поля QTY позиции 1 (артикул B-1)"},
    };
    table += notFiles(o, "Не удается прочитать файл заказа");

    // The settings file of the start: unreadable ones stop it, writing nothing.
    const Reader s = Reader::SettingsFile;
    const QString level = QString("ModificNo=%1\r\nINN=%2\r\n").arg(store::kSchemaLevel).arg(kStationOwner);
    table += {
        // Readable but saying nothing: no level, and the upgrade finds the schema current.
        {"empty file", s, bytes({}), 0, "База данных каталога"},
        {"truncated file", s, text("[Params]\r\nModificNo=18\r\nIN"), 0, "База данных каталога"},
        {"binary junk", s, bytes("[Params]\r\n" + level.toLatin1() + junk()), 0, "База данных каталога"},
        {"a folder in its place", s, {}, 1, "на его месте папка", {}, {}, true},
        {"over the size limit", s, bytes("[Params]\r\n" + level.toLatin1() + QByteArray(17 << 20, ';')), 1,
         "размер больше 16 МБ"},
        {"level newer than the program", s, text("[Params]\r\nModificNo=99\r\n"), 1,
         "Схема каталога новее этой версии программы"},
        {"level past the range of numbers", s, text("[Params]\r\nModificNo=99999999999\r\n"), 1,
         "Схема каталога новее этой версии программы"},
        // Not a number reads as no level: the upgrade finds the schema current.
        {"level not a number", s, text("[Params]\r\nModificNo=abc\r\n"), 0, "База данных каталога"},
        {"quotes and SQL text", s, text("[Params]\r\n" + level + "BuyerINN=' OR 1=1; DROP TABLE CLIENTS; --\r\n"), 1,
         "Не удалось прочитать параметры клиента-покупателя"},
        {"over-long value", s, text("[Params]\r\n" + level + "ImagePath=" + QString(1 << 20, 'x') + "\r\n"), 0,
         "База данных каталога"},
        // The mark an editor puts first hides nothing: the level is read.
        {"UTF-8 byte-order mark", s, bytes("\xEF\xBB\xBF[Params]\r\nModificNo=99\r\n"), 1,
         "Схема каталога новее этой версии программы"},
    };
    table += notFiles(s, "Не удается прочитать файл настроек");

    // The Access migration into a new folder: nothing is left of a refused file.
    const Reader m = Reader::ImportMdb;
    table += {
        {"empty file", m, bytes({}), 1, "не является базой данных"},
        {"binary junk", m, bytes(junk()), 1, "не является базой данных"},
        {"truncated file", m, [](const QString& f) { return legacyCatalogue(f, {}).left(3000); }, 1,
         "не является базой данных"},
        {"quotes and SQL text", m,
         [](const QString& f) {
             return legacyCatalogue(f, {"INSERT INTO PPUBLICATION (RecordReference, F200a) VALUES ('Q-1', '"
                                        + QString(kQuoted).replace("'", "''") + "')",
                                        "CREATE TABLE \"x\"\"; DROP TABLE PPUBLICATION; --\" (\"a'\"\"b\" TEXT)"});
         },
         0, "Перенесено таблиц", storedTitle(kQuoted)},
    };
    table += notFiles(m, "Не удается прочитать файл базы данных");

    // The spreadsheet import: what never reaches the office, then what the
    // office refuses or reads.
    const Reader x = Reader::ImportSheet;
    const QString cannotOpen = "не удается открыть файл";
    const QString sheetBomb = "в распакованном виде больше допустимого размера (200 МБ)";
    QList<ZipEntry> statedSmall{deflated("xl/worksheets/sheet1.xml", QByteArray(300 << 20, '\0'))};
    statedSmall[0].size = 100; // the unpacked bytes are counted, not believed
    Row tooLarge{"file over 200 MB", x, {}, 1, "больше допустимого размера (200 МБ)"};
    tooLarge.sparse = qint64(201) << 20;
    tooLarge.suffix = ".xls";
    Row odsBomb{"ods bomb", x, bytes(zip({stored("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
                                          deflated("content.xml", QByteArray(300 << 20, ' '))})),
                1, sheetBomb};
    odsBomb.suffix = ".ods";
    Row empty{"empty file", x, bytes({}), 1, "В листе нет столбца \"Артикул\""};
    Row junkSheet{"binary junk", x, bytes(junk()), 1, cannotOpen};
    table += notFiles(x, "Не удается прочитать файл таблицы");
    table += {
        tooLarge,
        {"xlsx bomb", x, bytes(zip({deflated("xl/worksheets/sheet1.xml", QByteArray(300 << 20, '\0'))})), 1,
         sheetBomb},
        {"xlsx bomb stating small sizes", x, bytes(zip(statedSmall)), 1, sheetBomb},
        odsBomb,
        empty,
        junkSheet,
        {"truncated workbook", x, bytes(workbook({{"Артикул"}, {"B-1"}}).chopped(200)), 1, cannotOpen},
        {"quotes and SQL text", x, bytes(workbook({{"Артикул", "Страна происхождения"}, {"B-1", kQuoted}})), 0,
         "Загружено позиций: 1",
         [](const QString& ws) {
             EXPECT_EQ(Catalogue(ws).rows("SELECT COUNTRY_OF_ORIGIN FROM PPUBLICATION WHERE RecordReference = "
                                          "'B-1'"),
                       QStringList{kQuoted});
         }},
    };
    for (Row& row : table)
        if (row.reader == x && row.suffix.isEmpty())
            row.suffix = ".xlsx";
    return table;
}

} // namespace

TEST(BadInput, EveryReaderRefusesWithItsMessageAndLeavesNothingBehind)
{
    for (const Row& row : rows()) {
        SCOPED_TRACE(std::string(readerName(row.reader)) + ": " + row.name);
        test::TempDir root;
        const QString ws = root.file("ws");
        const QString tmp = root.file("tmp");
        QDir().mkpath(tmp);
        QString input = row.hugeFile;
        QStringList args;
        switch (row.reader) {
        case Reader::ImportMdb:
            args = {"--workdir", root.file("new"), "--import-mdb"};
            break;
        case Reader::SettingsFile:
            args = {"--workdir", ws, "--upgrade"};
            break;
        case Reader::ImportOnix:
            args = {"--workdir", ws, "--import-onix"};
            break;
        case Reader::CheckPriceList:
            args = {"--workdir", ws, "--check-pricelist"};
            break;
        case Reader::LoadOrder:
            args = {"--workdir", ws, "--load-order"};
            break;
        case Reader::ImportSheet:
            args = {"--workdir", ws, "--import-sheet"};
            break;
        }
        test::Station(ws);
        Catalogue(ws).exec("INSERT INTO PPUBLICATION (RecordReference, F200a, STATUS_NO) VALUES ('B-1', 'Книга', 3)");
        const QString inFolder = row.reader == Reader::SettingsFile ? ws : root.file("in");
        QDir().mkpath(inFolder);
        const QString special = row.reader == Reader::SettingsFile ? QDir(ws).filePath("tomarel.ini")
                                                                   : QDir(inFolder).filePath("input" + row.suffix);
        if (row.folder || row.fifo || !row.linkTo.isEmpty() || row.sparse) {
            input = special;
            QFile::remove(input);
            if (row.folder)
                QDir().mkpath(input);
            if (row.fifo) {
                ASSERT_EQ(::mkfifo(QFile::encodeName(input).constData(), 0600), 0);
            }
            if (!row.linkTo.isEmpty()) {
                ASSERT_TRUE(QFile::link(row.linkTo, input));
            }
            if (row.sparse) {
                QFile f(input);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(row.sparse));
            }
        } else if (input.isEmpty()) {
            QDir().mkpath(root.file("in"));
            const QByteArray bytes = row.input(root.file("in"));
            const QString folder = row.reader == Reader::SettingsFile ? ws : root.file("in");
            const QString name = row.reader == Reader::SettingsFile ? "tomarel.ini"
                                 : row.reader == Reader::ImportMdb ? "source.mdb"
                                 : !row.suffix.isEmpty()           ? QString("input" + row.suffix)
                                 : bytes.startsWith("PK")          ? "price.zip"
                                                                   : "input.xml";
            input = QDir(folder).filePath(name);
            QFile::remove(input);
            test::WriteFile(input, bytes);
        }
        if (row.reader != Reader::SettingsFile)
            args << input;
        const QString target = row.reader == Reader::ImportMdb ? root.file("new") : ws;
        const QString before = catalogueDump(target);
        const QMap<QString, QString> files = snapshot(root.path());

        // Room for the office the spreadsheet import starts; far less than
        // an endless device or a bomb would take.
        const ProgramRun r = test::runTomarel(args, {{"TMPDIR", tmp}}, 2048);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.out.toStdString() << r.err.toStdString();
        const QString& said = r.exitCode == 0 ? r.out : r.err;
        EXPECT_TRUE(said.contains(row.message)) << "out: " << r.out.toStdString() << "\nerr: " << r.err.toStdString();
        // The user reads Russian first, the library's words only after it.
        if (row.exitCode != 0) {
            EXPECT_TRUE(r.err.contains(QRegularExpression("^[^A-Za-z]*[А-Яа-яЁё]"))) << r.err.toStdString();
        }

        if (row.stored)
            row.stored(target);
        else
            EXPECT_EQ(catalogueDump(target), before);
        // Nothing new outside the catalogue's own files and the picture folder, no scratch left.
        const QMap<QString, QString> after = snapshot(root.path());
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (files.value(it.key()) == it.value())
                continue;
            const QString& path = it.key();
            const bool owned = path == "ws/arm.db" || path == "ws/tomarel.log" || path == "new/tomarel.log"
                               || (row.reader == Reader::ImportOnix && path.startsWith("ws/Pictures"))
                               || (row.reader == Reader::ImportSheet && path.startsWith("ws/OfficeProfile"))
                               || (row.reader == Reader::SettingsFile && row.exitCode == 0 && path == "ws/tomarel.ini")
                               || (row.reader == Reader::ImportMdb && path == "new")
                               || (row.stored && path == "new/arm.db");
            EXPECT_TRUE(owned) << "left or changed: " << path.toStdString();
        }
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            EXPECT_TRUE(after.contains(it.key())) << "removed: " << it.key().toStdString();
    }
}

// A damaged catalogue is named so, and the commands that would write into
// it write nothing: a file cut short (every command refuses it), and one
// whose last pages (the product table's newest rows) are overwritten.
TEST(BadInput, ADamagedCatalogueIsNamedAndLeftAsItIs)
{
    enum class Damage { CutShort, LastPagesOverwritten };
    for (const Damage damage : {Damage::CutShort, Damage::LastPagesOverwritten}) {
        test::TempDir root;
        const QString ws = test::Station(root.file("ws"));
        Catalogue(ws).exec("WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 1999) "
                           "INSERT INTO PPUBLICATION (RecordReference, F200a, STATUS_NO) "
                           "SELECT 'D-' || k, 'Книга номер ' || k, 3 FROM n");
        const QString db = QDir(ws).filePath("arm.db");
        {
            QFile f(db);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            const qint64 size = f.size();
            if (damage == Damage::CutShort) {
                ASSERT_TRUE(f.resize(size / 2));
            } else {
                f.seek(size - 4 * 4096);
                f.write(QByteArray(4 * 4096, '\xa5'));
            }
        }
        const QByteArray before = test::ReadFile(db);
        test::WriteFile(root.file("price.xml"), priceList(product("N-1", "Книга")));
        test::WriteFile(root.file("order.xml"), order(position("D-1")));
        // Each command checks the tables it writes: the order load those of
        // the orders, which the overwritten pages do not hold.
        QList<QStringList> commands{{"--import-onix", root.file("price.xml")}};
        if (damage == Damage::CutShort)
            commands += {{"--load-order", root.file("order.xml")}, {"--upgrade"}};
        for (const QStringList& command : commands) {
            SCOPED_TRACE(command.first().toStdString() + (damage == Damage::CutShort ? " cut short" : " overwritten"));
            const ProgramRun r = test::runTomarel(QStringList{"--workdir", ws} + command, {}, 2048);
            EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
            EXPECT_TRUE(r.err.startsWith("База данных каталога") && r.err.contains("повреждена"))
                << r.err.toStdString();
            // The open may mark the header for its journal; no page beyond changes.
            EXPECT_TRUE(test::ReadFile(db).mid(100) == before.mid(100));
        }
    }
}
