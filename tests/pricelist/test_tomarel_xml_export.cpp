// The price-list export over a real catalogue: what is written, what stops
// it, the protocol, pictures packed into the archive, and the round trip
// back through the import in both dialects.

#include "pricelist/tomarel_xml.h"

#include "pricelist/export_refs.h"

#include "onix/onix_functions.h"
#include "onix/onix_readers.h"
#include "onix/xml_document.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "store/values_ahead.h"
#include "test_price_fixture.h"
#include "transfer/zip_archives.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <zip.h>

#include <limits>

using namespace tomarel;
using namespace tomarel::onix;
using namespace tomarel::pricelist;
using tomarel::platform::Answer;
using tomarel::platform::toCp1251;
using tomarel::platform::ScriptedDialogs;
using tomarel::test::Station;
using tomarel::test::TestProduct;

namespace {

// Lists the names in an archive, sorted so that tests can compare them with a fixed list whatever
// order the entries were packed in. An archive that cannot be opened gives an empty list, so the
// caller's comparison fails instead of the helper crashing.
QStringList zipEntries(const QString& archive)
{
    QStringList names;
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!za)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0)));
    zip_close(za);
    names.sort();
    return names;
}

// A product with an article and a title made from it, "Книга A-1" for "A-1"; every test here
// builds on the fixture's defaults and changes just the fields it is about. Without a barcode
// argument the field stays a null string, so products made this way do not clash as duplicates.
TestProduct book(const QString& article, const QString& barcode = QString())
{
    TestProduct p;
    p.article = article;
    p.barcode = barcode;
    p.title = QStringLiteral("Книга ") + article;
    return p;
}

// One export from a station, with its outcome kept for the checks. The protocol belongs to this
// struct and not to the exporter, so it can still be read when run() has returned and the exporter
// is gone. The station is held by reference and has to outlive it.
struct Export {
    Station& s;
    MemoryProtocol protocol;
    bool ok = false;
    QString saved;

    explicit Export(Station& station) : s(station) {}
    // Queues the answer to the save dialog, then exports with a fresh exporter. The rows argument
    // has three meanings: no value is the whole list, an empty list is the current row alone, and
    // bookmarks are those rows in the order given.
    bool run(int dialect, bool pictures = false, const std::optional<QList<store::Bookmark>>& rows = std::nullopt,
             const QString& name = QStringLiteral("price.xml"))
    {
        // The options come from the workstation's settings and then take the dialect of the test:
        // 0 writes ONIX 2.1, 1 writes ONIX 3.0.
        ExchangeOptions options = WorkstationExchangeOptions(*s.dm);
        options.dialect = dialect;
        s.dialogs.fileNames.push_back(QDir(s.folder).filePath(name));
        TTomarelXML x(*s.dm, s.dialogs, protocol, options);
        ok = x.SavePriceList(rows, pictures);
        // Taken from the exporter and not from the name queued above, because the two differ when
        // pictures are packed: price.xml is asked for and price.zip is written.
        saved = x.savedFile();
        return ok;
    }
};

// The record references of the products in document order, so comparing the list checks the order
// as well as the content. The load is checked with EXPECT and not ASSERT, since the fatal form
// returns void and cannot be used in a function with a result.
QStringList articlesIn(const QString& file)
{
    TXMLDocument doc;
    EXPECT_TRUE(doc.LoadFromFile(file));
    QStringList out;
    for (XmlNode p : doc.SelectNodes(doc.DocumentNode(), QStringLiteral("RUSONIXMessage/Product")))
        out.append(ReadRecordReference(doc, p));
    return out;
}

} // namespace

// The fixtures are empty: engine() comes from the base class, and each class exists to give its
// tests a suite name of their own. A suite of TEST_P cases runs once it is instantiated, so a new
// fixture also needs its line at the end of the file.
class SavePriceListTest : public test::EngineTest
{
};
class ExportRefsTest : public test::EngineTest
{
};
class ValuesAheadTest : public test::EngineTest
{
};
class PriceListRoundTrip : public test::EngineTest
{
};
class SavePriceListCommandTest : public test::EngineTest
{
};

// The plain case in both dialects: sound products, no pictures, no selection, so nothing may be
// asked or logged.
TEST_P(SavePriceListTest, WritesHeaderAndEveryRowAsOneProductInListOrder)
{
    for (int dialect : {0, 1}) {
        SCOPED_TRACE(dialect);
        Station s(engine());
        for (const char* a : {"A-1", "A-2", "A-3"})
            s.add(book(QString::fromUtf8(a)));
        // The products are added behind the open publication list; it is reopened before the
        // export, which walks that list.
        s.reopen();
        Export e(s);
        ASSERT_TRUE(e.run(dialect));
        EXPECT_EQ(e.saved, QDir(s.folder).filePath(QStringLiteral("price.xml")));
        EXPECT_EQ(articlesIn(e.saved), (QStringList{"A-1", "A-2", "A-3"}));
        const QByteArray bytes = test::readAll(e.saved);
        // Compared in upper case, so the spelling of the declaration is free but its place is not:
        // nothing, not even a byte order mark, may come before it. The encoding matters to the
        // tests below that search the raw bytes for Cyrillic text in code page 1251.
        EXPECT_TRUE(bytes.toUpper().startsWith("<?XML VERSION=\"1.0\" ENCODING=\"WINDOWS-1251\"?>"));
        TXMLDocument doc;
        ASSERT_TRUE(doc.LoadFromFile(e.saved));
        const XmlNode header = doc.DocSelectNode(QStringLiteral("RUSONIXMessage/Header"));
        EXPECT_EQ(ReadSenderId(doc, header), test::kOwnerInn);
        // The note in the header is what tells the dialects apart here; the sender is the owner's
        // INN in both.
        EXPECT_EQ(ReadMessageNote(doc, header), dialect == 0 ? pricemsg::NoteOnix21 : pricemsg::NoteOnix30);
        EXPECT_EQ(ReadSentDate(doc, header), QDate::currentDate());
        // No time part in the sent date, whatever the dialect.
        EXPECT_FALSE(bytes.contains(QByteArray(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T")));
        // The working copy temp.xml stays after a successful export. Its name does not match the
        // temp-* pattern checked below, which is for the files that have to be gone.
        EXPECT_TRUE(QFileInfo::exists(QDir(s.folder).filePath(pricemsg::TempFile)));
        EXPECT_TRUE(e.protocol.IsLogEmpty());
        // Nothing but the target and temp.xml is left behind.
        EXPECT_EQ(QDir(s.folder).entryList({QStringLiteral("temp-*")}, QDir::Files), QStringList());
    }
}

// Covers the two selections that are not the whole list: an empty list of bookmarks and a list in
// an order of its own.
TEST_P(SavePriceListTest, SelectionDecidesTheRows)
{
    Station s(engine());
    for (const char* a : {"S-1", "S-2", "S-3"})
        s.add(book(QString::fromUtf8(a)));
    s.reopen();
    // Bookmarks are taken from the third and the first row, then the cursor is left on the second.
    // The current row is thus not among the picked ones, and a mix-up of the two kinds of
    // selection shows in the articles.
    store::Dataset& pub = s.dm->tbPublication();
    pub.moveTo(2);
    const store::Bookmark third = pub.bookmark();
    pub.moveTo(0);
    const store::Bookmark first = pub.bookmark();
    pub.moveTo(1);

    Export current(s);
    ASSERT_TRUE(current.run(0, false, QList<store::Bookmark>{}, QStringLiteral("current.xml")));
    EXPECT_EQ(articlesIn(current.saved), QStringList{"S-2"});
    // The list stays on the row the user had.
    EXPECT_EQ(pub.currentRow(), 1);

    Export picked(s);
    // The picks go out in the order they were given, S-3 before S-1, and not in the order of the
    // list. The cursor on S-2 adds nothing to them.
    ASSERT_TRUE(picked.run(0, false, QList<store::Bookmark>{third, first}, QStringLiteral("picked.xml")));
    EXPECT_EQ(articlesIn(picked.saved), (QStringList{"S-3", "S-1"}));
}

namespace {

// The Product elements of a file, as written.
QList<QByteArray> productBytes(const QString& file)
{
    // Works on the raw bytes, so that two products can be compared exactly and not just by what a
    // parser makes of them. Each piece runs from its opening tag to the end of its closing tag;
    // the 10 is the length of "</Product>".
    const QByteArray bytes = test::readAll(file);
    QList<QByteArray> out;
    // The search includes the closing bracket, so <ProductForm> and other longer names do not
    // match, and going on from the next byte is enough to find the following product.
    for (qsizetype from = bytes.indexOf("<Product>"); from >= 0; from = bytes.indexOf("<Product>", from + 1))
        out.append(bytes.mid(from, bytes.indexOf("</Product>", from) + 10 - from));
    return out;
}

} // namespace

// The export keeps one product's values for the next to reuse: every product
// must come out exactly as when it is exported alone, a value of the one
// before never shows, dictionary values go out as their codes, disabled
// attributes not at all, and repeated values in sequence order.
TEST_P(SavePriceListTest, EachProductAsWhenExportedAlone)
{
    for (int dialect : {0, 1}) {
        SCOPED_TRACE(dialect);
        Station s(engine());
        // F101c is switched off for the whole catalogue; the first product still has the value
        // "ger" for it, which must then not appear in the file.
        s.exec(QStringLiteral("UPDATE ATTRIBUTES SET ENABLE = 0 WHERE ATTR_ID = 'F101c'"));
        // The product with values to leave behind: a dictionary value, a series, two languages in
        // sequence, a disabled attribute, one without text, a rights holder and a good year.
        TestProduct disc = book(QStringLiteral("C-1"));
        disc.type = 32;
        disc.attrs = {{QStringLiteral("M036"), QStringLiteral("CD")},    {QStringLiteral("F225a"), QStringLiteral("Серия")},
                      {QStringLiteral("ЯС"), QStringLiteral("rus")},     {QStringLiteral("ЯС"), QStringLiteral("eng")},
                      {QStringLiteral("F101c"), QStringLiteral("ger")},  {QStringLiteral("F205a"), QString()},
                      {QStringLiteral("A006"), QStringLiteral("ООО Права")}, {QStringLiteral("F210d"), QStringLiteral("2024")}};
        // Has none of those attributes, so a value of the first product found in this one can only
        // have been carried over.
        TestProduct plain = book(QStringLiteral("C-2"));
        TestProduct other = book(QStringLiteral("C-3"));
        // Sets the series and the year again with other values, so a stale value would show in
        // place of its own. "12a" is no year and makes the exporter ask.
        other.attrs = {{QStringLiteral("F225a"), QStringLiteral("Другая серия")}, {QStringLiteral("F210d"), QStringLiteral("12a")}};
        for (const TestProduct& p : {disc, plain, other})
            s.add(p);
        s.reopen();
        // A default and not a single queued answer, because the question comes twice: once in the
        // export of all three and once when the third product is exported alone.
        s.dialogs.defaultAnswer = Answer::Yes; // go on after the bad year

        Export all(s);
        ASSERT_TRUE(all.run(dialect, false, std::nullopt, QStringLiteral("all.xml")));
        const QList<QByteArray> together = productBytes(all.saved);
        ASSERT_EQ(together.size(), 3);
        store::Dataset& pub = s.dm->tbPublication();
        // With the cursor moved and an empty bookmark list each pass exports one row to a file of
        // its own. Comparing whole products byte for byte also covers the elements that the checks
        // further down do not name.
        for (int row = 0; row < 3; ++row) {
            pub.moveTo(row);
            Export alone(s);
            ASSERT_TRUE(alone.run(dialect, false, QList<store::Bookmark>{}, QStringLiteral("alone%1.xml").arg(row)));
            EXPECT_EQ(productBytes(alone.saved), QList<QByteArray>{together[row]}) << row;
        }
        // The attribute holds "CD" and the file must hold the dictionary's code for it, "AC".
        const QByteArray cd = QByteArray("<ProductForm>AC</ProductForm>");
        EXPECT_TRUE(together[0].contains(cd));
        EXPECT_TRUE(together[0].contains(toCp1251(QStringLiteral("Серия"))));
        EXPECT_FALSE(together[0].contains("ger"));
        // "rus" was given before "eng" for the same attribute, and the order in the file has to
        // follow that.
        EXPECT_LT(together[0].indexOf("rus"), together[0].indexOf("eng"));
        EXPECT_FALSE(together[1].contains(toCp1251(QStringLiteral("Серия"))));
        EXPECT_FALSE(together[1].contains("2024"));
        EXPECT_FALSE(together[1].contains(toCp1251(QStringLiteral("ООО Права"))));
        EXPECT_TRUE(together[2].contains(toCp1251(QStringLiteral("Другая серия"))));
        // Only the third product's year fails its check.
        EXPECT_EQ(all.protocol.text().count(QStringLiteral("Не удается распознать год издания")), 1);
    }
}

// Identifiers are found by their bytes as SQLite gives them and by where a
// caller's string lies: neither may mix up two identifiers, however alike.
TEST_P(ExportRefsTest, IdentifiersKeepTheirOwnSlots)
{
    Station s(engine());
    ExportRefs refs(*s.dm);
    // Four identifiers with the same first eight bytes: two of ten bytes that differ in the last
    // one, one of nine that is the start of both, and one of seventeen that begins with the whole
    // of the first. Neither a fixed-length beginning nor a common prefix may be taken for
    // equality.
    const QByteArray a = "ABCDEFGH01", b = "ABCDEFGH02", c = "ABCDEFGH0", d = "ABCDEFGH01XYZXYZ7";
    const int sa = refs.slotOfUtf8(a.constData(), int(a.size()));
    const int sb = refs.slotOfUtf8(b.constData(), int(b.size()));
    const int sc = refs.slotOfUtf8(c.constData(), int(c.size()));
    const int sd = refs.slotOfUtf8(d.constData(), int(d.size()));
    EXPECT_EQ(QSet<int>({sa, sb, sc, sd}).size(), 4);
    // Asking again with known bytes gives the slot already made, also when other slots have been
    // added since.
    EXPECT_EQ(refs.slotOfUtf8(QByteArray(a).constData(), int(a.size())), sa);
    EXPECT_EQ(refs.slotOfUtf8(d.constData(), int(d.size())), sd);
    // The same identifier as a QString must lead to the slot made from its UTF-8 bytes; the two
    // look-ups share one set of slots.
    EXPECT_EQ(refs.slotOf(QString::fromLatin1(b)), sb);
    // Enough alike ones to share places in the look-up.
    QSet<int> slots;
    // The identifiers run from "ABCDEFGH0" to "ABCDEFGH299". The first of them is the nine-byte
    // one from above and finds its old slot; the rest are new, as "ABCDEFGH1" and "ABCDEFGH01" are
    // different. There must be 300 different slots in all.
    for (int i = 0; i < 300; ++i) {
        const QByteArray id = "ABCDEFGH" + QByteArray::number(i);
        const int slot = refs.slotOfUtf8(id.constData(), int(id.size()));
        slots.insert(slot);
        ASSERT_EQ(refs.slotOf(QString::fromLatin1(id)), slot);
    }
    EXPECT_EQ(slots.size(), 300);

    // A string asked for before its slot exists, then made again at the same
    // length with other text: each answer is its own.
    QString later = QStringLiteral("F9999");
    // slotOf() looks up without making anything: -1 is its answer for an unknown identifier, while
    // slotOfUtf8() makes the slot. The miss must not be remembered for this string, because the
    // same unchanged string has to find the slot made on the next line.
    EXPECT_EQ(refs.slotOf(later), -1);
    const int made = refs.slotOfUtf8("F9999", 5);
    EXPECT_EQ(refs.slotOf(later), made);
    // Z0000 to Z1999 are as long as F9999 and none has a slot. Each string is gone before the next
    // is made, so its memory may be used again; an answer kept by address alone would come out for
    // the wrong text. The slots found earlier must still be found after the loop.
    for (int i = 0; i < 2000; ++i) {
        const QString other = QStringLiteral("Z%1").arg(i, 4, 10, QLatin1Char('0'));
        EXPECT_EQ(refs.slotOf(other), -1) << i;
    }
    EXPECT_EQ(refs.slotOf(later), made);
    EXPECT_EQ(refs.slotOf(QString::fromLatin1(a)), sa);
    // Short-lived strings, each likely where the one before lay.
    for (int i = 0; i < 50; ++i) {
        // Gives Z9999 for even and F9999 for odd passes, so a right answer is followed by one that
        // must differ: -1, then the slot, then -1 again.
        const QString x = (i % 2 ? QStringLiteral("F999%1") : QStringLiteral("Z999%1")).arg(9);
        EXPECT_EQ(refs.slotOf(x), i % 2 ? made : -1) << i;
    }
}

// Values read ahead on a connection of their own: in the order asked, NULL
// kept apart from empty, and given up (for the caller to read itself) as
// soon as the order differs.
TEST_P(ValuesAheadTest, ReadsInOrderAndGivesUpOnAnotherOrder)
{
    Station s(engine());
    TestProduct a = book(QStringLiteral("V-1"));
    // The same attribute twice, to see both values come back in their sequence.
    a.attrs = {{QStringLiteral("F225a"), QStringLiteral("Серия")}, {QStringLiteral("F225a"), QStringLiteral("Вторая")}};
    a.media = {{QStringLiteral("04"), QStringLiteral("Pictures\\a.jpg")}};
    const qlonglong na = s.add(a);
    const qlonglong nb = s.add(book(QStringLiteral("V-2")));
    const qlonglong nc = s.add(book(QStringLiteral("V-3")));
    // Written directly into the table, since this is about what is stored: one row with NULL and
    // one with an empty string. F9999 goes in before F9998, yet they are expected back in the
    // order of their identifiers.
    s.exec(QStringLiteral("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?, 'F9999', 0, NULL)"),
           {nb});
    s.exec(QStringLiteral("INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?, 'F9998', 0, '')"),
           {nb});
    using store::ProductRows;
    using store::ValuesAhead;
    {
        // The numbers given here fix the order in which take() may ask for products; the reader
        // works through them ahead of the caller.
        auto ahead = ValuesAhead::start(s.dm->database(), {na, nb, nc});
        ASSERT_TRUE(ahead);
        ProductRows p;
        ASSERT_TRUE(ahead->take(na, p));
        QStringList values;
        // The values are a flat list of pieces in pairs, identifier first and then value. The
        // title comes along as F200a, so this product has three pairs.
        for (const ProductRows::Piece& piece : p.values)
            values << p.piece(piece);
        EXPECT_EQ(values, QStringList({QStringLiteral("F200a"), QStringLiteral("Книга V-1"), QStringLiteral("F225a"),
                                       QStringLiteral("Серия"), QStringLiteral("F225a"), QStringLiteral("Вторая")}));
        // A picture takes three pieces, the last of which is its path as stored, backslash
        // included.
        ASSERT_EQ(p.media.size(), 3u);
        EXPECT_EQ(p.piece(p.media[2]), QStringLiteral("Pictures\\a.jpg"));
        ASSERT_TRUE(ahead->take(nb, p));
        // Six pieces are three pairs: the title at 0 and 1, F9998 at 2 and 3, F9999 at 4 and 5.
        // Hence the empty value is looked for at 3 and the NULL at 5.
        ASSERT_EQ(p.values.size(), 6u);
        EXPECT_TRUE(p.piece(p.values[3]).isEmpty() && !p.piece(p.values[3]).isNull()); // F9998: empty
        EXPECT_TRUE(p.piece(p.values[5]).isNull());                                     // F9999: NULL
        // The same ProductRows held three media pieces of the product before; take() must clear it
        // and not add to it.
        EXPECT_TRUE(p.media.empty());
        // After the second product the third is due, so asking for the first is out of order. From
        // then on even the third, which would have been right, is refused: the caller has to read
        // the remaining products itself and cannot come back.
        EXPECT_FALSE(ahead->take(na, p)); // not the next one
        EXPECT_FALSE(ahead->take(nc, p)); // and none after
    }
    {
        // Dropped with most of its products unread, while it waits for room.
        std::vector<qlonglong> many(1000, na);
        // The same product may stand in the order more than once. One of the thousand is taken and
        // the reader is then destroyed at the end of the block, which has to finish without
        // anybody taking the rest.
        auto ahead = ValuesAhead::start(s.dm->database(), many);
        ProductRows p;
        ASSERT_TRUE(ahead->take(na, p));
    }
    // An in-memory SQLite database belongs to the connection that opened it, and a second
    // connection would not see its tables. start() must therefore give nothing, which tells the
    // caller to read for itself.
    QSqlDatabase memory = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ahead-memory"));
    memory.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(memory.open());
    EXPECT_FALSE(ValuesAhead::start(memory, {1}));
    memory.close();
}

// Inside a transaction of the caller's the export reads what it has not
// committed yet, as it always has.
TEST_P(SavePriceListTest, InsideATransactionTheUncommittedValuesGoOut)
{
    Station s(engine());
    for (int i = 0; i < 3; ++i)
        s.add(book(QStringLiteral("T-%1").arg(i)));
    s.reopen();
    // The transaction is opened after the list and before the update, so the new titles exist for
    // this connection alone. A read-ahead over a second connection would miss them, so the export
    // has to read through the caller's own.
    ASSERT_TRUE(s.dm->database().transaction());
    s.exec(QStringLiteral("UPDATE ATTR_VALUES SET CURR_VALUE = 'Новое заглавие' WHERE ATTR_ID = 'F200a'"));
    Export e(s);
    ASSERT_TRUE(e.run(1));
    // Rolling back comes before the file is examined and has to succeed, so the export must have
    // left the caller's transaction open.
    EXPECT_TRUE(s.dm->database().rollback());
    QFile f(e.saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One title for each of the three products, searched for in the file's own encoding.
    EXPECT_EQ(f.readAll().count(toCp1251(QStringLiteral("Новое заглавие"))), 3);
}

// Two cases in which the export gives up without a word: it returns false and shows no dialog, so
// a caller gets no other sign than the result.
TEST_P(SavePriceListTest, NothingWithoutOwnerOrRows)
{
    Station empty(engine());
    Export e(empty);
    EXPECT_FALSE(e.run(0));
    EXPECT_TRUE(empty.dialogs.shown.isEmpty());

    Station noOwner(engine());
    noOwner.add(book(QStringLiteral("N-1")));
    noOwner.reopen();
    // This station does have a product to export, so the refusal can only come from the changed
    // INN.
    noOwner.settings.WriteParamStr(platform::param::INN, QStringLiteral("0000000000"));
    Export e2(noOwner);
    EXPECT_FALSE(e2.run(0));
    EXPECT_TRUE(noOwner.dialogs.shown.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(noOwner.dir.file(QStringLiteral("price.xml"))));
}

// Record problems are critical: without "NonStopPriceError" the first one is
// shown and ends the export; with it every product is checked, the failing
// ones listed, and nothing is saved either way.
TEST_P(SavePriceListTest, CriticalProblemsStopTheExportUnsaved)
{
    // A set of products of which the second is at fault, and the message expected for it. An empty
    // message means that the text is not compared, just that there is exactly one error.
    struct Case {
        const char* name;
        QList<TestProduct> products;
        QString firstMessage;
    };
    TestProduct noStatus = book(QStringLiteral("C-2"));
    noStatus.status = 0;
    TestProduct badIsbn = book(QStringLiteral("C-3"));
    badIsbn.isbn = QStringLiteral("12345");
    TestProduct infinite = book(QStringLiteral("C-4"));
    infinite.cost = std::numeric_limits<double>::infinity();
    // In each case the first product is sound and the fault shows at the second, which is why
    // "(строка 2)" can be expected for all of them below. Articles count as the same whatever
    // their case, Cyrillic ones too, and the message has the spelling of the later product.
    // Without an article the message gives the row number instead.
    const QList<Case> cases{
        {"duplicate article", {book("C-1"), book("C-1")}, pricemsg::DuplicateArticle.arg("C-1")},
        {"duplicate article in other case", {book("ab-1"), book("AB-1")}, pricemsg::DuplicateArticle.arg("AB-1")},
        {"duplicate Cyrillic article in other case",
         {book(QString::fromUtf8("аб-1")), book(QString::fromUtf8("АБ-1"))},
         pricemsg::DuplicateArticle.arg(QString::fromUtf8("АБ-1"))},
        {"status undefined", {book("C-1"), noStatus}, pricemsg::UndefinedStatus.arg("C-2")},
        {"malformed isbn", {book("C-1"), badIsbn}, QString()},
        {"duplicate barcode",
         {book("C-1", "4600000000008"), book("C-2", "4600000000008")},
         pricemsg::DuplicateBarcode.arg("4600000000008")},
        {"no article", {book("C-1"), book("")}, pricemsg::NoArticle.arg(2)},
        {"cost not finite", {book("C-1"), infinite}, pricemsg::InvalidNumber.arg("inf", "COST", "C-4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // First with stopping at the first problem. The error is shown as a dialog, and though
            // the problem is recorded as critical the protocol itself is not shown.
            Station s(engine(), false);
            for (const TestProduct& p : c.products)
                s.add(p);
            s.reopen();
            Export e(s);
            EXPECT_FALSE(e.run(0));
            const QStringList errors = s.dialogs.texts(ScriptedDialogs::Kind::Error);
            ASSERT_EQ(errors.size(), 1);
            if (!c.firstMessage.isEmpty()) {
                EXPECT_EQ(errors[0], c.firstMessage);
            }
            // The records are checked before a file name is asked for, so the user does not choose
            // a target for a file that will not be written.
            EXPECT_TRUE(s.dialogs.texts(ScriptedDialogs::Kind::SaveFile).isEmpty());
            EXPECT_TRUE(e.protocol.HasCritical());
            EXPECT_EQ(e.protocol.shownCount(), 0);
            EXPECT_FALSE(QFileInfo::exists(s.dir.file(QStringLiteral("price.xml"))));
        }
        {
            // Now without stopping. C-9 is sound and follows the faulty product, so the run gets
            // past the fault to a good row and must still save nothing.
            Station s(engine(), true);
            for (const TestProduct& p : c.products)
                s.add(p);
            s.add(book(QStringLiteral("C-9")));
            s.reopen();
            Export e(s);
            EXPECT_FALSE(e.run(0));
            EXPECT_TRUE(s.dialogs.texts(ScriptedDialogs::Kind::Error).isEmpty());
            // The roles are swapped here: no error dialog, but the protocol is shown, once for the
            // whole run.
            EXPECT_EQ(e.protocol.shownCount(), 1);
            EXPECT_TRUE(e.protocol.HasCritical());
            EXPECT_TRUE(e.protocol.text().contains(pricemsg::Critical));
            EXPECT_TRUE(e.protocol.text().contains(QStringLiteral("(строка 2)")));
            if (!c.firstMessage.isEmpty()) {
                EXPECT_TRUE(e.protocol.text().contains(c.firstMessage));
            }
            EXPECT_TRUE(s.dialogs.texts(ScriptedDialogs::Kind::SaveFile).isEmpty());
            EXPECT_FALSE(QFileInfo::exists(s.dir.file(QStringLiteral("price.xml"))));
        }
    }
}

TEST_P(SavePriceListTest, NonStopListsEveryCriticalProductAndJoinsItsProblems)
{
    Station s(engine(), true);
    // The same product is added twice, the second time with its status taken away. The first copy
    // is without fault; the second has three.
    TestProduct twice = book(QStringLiteral("D-1"), QStringLiteral("4600000000008"));
    s.add(twice);
    twice.status = QVariant();
    s.add(twice); // duplicate article and barcode, no status
    s.reopen();
    Export e(s);
    EXPECT_FALSE(e.run(0));
    // All problems of one product stand in one entry, joined with "; ", in the order of the
    // checks: article, status, barcode.
    EXPECT_TRUE(e.protocol.text().contains(pricemsg::DuplicateArticle.arg("D-1") + QStringLiteral("; ")
                                           + pricemsg::UndefinedStatus.arg("D-1") + QStringLiteral("; ")
                                           + pricemsg::DuplicateBarcode.arg("4600000000008")));
}

// Numbers that cannot be written are critical, each named; negative ones
// are written as stored after the question.
TEST_P(SavePriceListTest, NumbersNotFiniteAreCriticalAndNegativeOnesAskToGoOn)
{
    Station s(engine(), true);
    s.add(book(QStringLiteral("V-1")));
    s.add(book(QStringLiteral("V-2")));
    // The server's integer columns hold no infinity: there V-1 cannot be made critical.
    const bool infinite = s.tryExec(
        QStringLiteral("UPDATE PPUBLICATION SET QTY = -9e999, PACK_QUANTITY = 9e999 WHERE RecordReference = 'V-1'"));
    // 9e999 is beyond a double and becomes infinity in SQLite. The update has to fail on the
    // server and succeed elsewhere; if that changed, the block below would be skipped or entered
    // on the wrong engine.
    EXPECT_EQ(infinite, !onServer());
    s.exec(QStringLiteral("UPDATE PPUBLICATION SET QTY = -3, DISCOUNT_DIF = -2.5 WHERE RecordReference = 'V-2'"));
    if (infinite) {
        s.reopen();
        // Answers the question about the negative numbers of V-2. Agreeing does not save the file,
        // because V-1 is critical whatever is answered here.
        s.dialogs.answers.push_back(Answer::Yes);
        Export e(s);
        EXPECT_FALSE(e.run(1));
        EXPECT_TRUE(e.protocol.text().contains(pricemsg::Critical + pricemsg::InvalidNumber.arg("-inf", "QTY", "V-1")
                                               + QStringLiteral("; ")
                                               + pricemsg::InvalidNumber.arg("inf", "PACK_QUANTITY", "V-1")))
            << e.protocol.text().toStdString();
        const QStringList asked = s.dialogs.texts(ScriptedDialogs::Kind::Ask);
        // Both negative numbers belong to one product and are put in a single question.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].contains(pricemsg::NegativeNumber.arg("-2.5", "DISCOUNT_DIF", "V-2"))) << asked[0].toStdString();
        EXPECT_TRUE(asked[0].contains(pricemsg::NegativeNumber.arg("-3", "QTY", "V-2"))) << asked[0].toStdString();
    }

    // Without the critical product the negative one goes out as stored.
    s.exec(QStringLiteral("DELETE FROM PPUBLICATION WHERE RecordReference = 'V-1'"));
    // V-1 is deleted on the server as well, where it was never at fault, so both engines go on
    // with V-2 as the one product left.
    s.reopen();
    s.dialogs.answers.push_back(Answer::Yes);
    Export again(s);
    ASSERT_TRUE(again.run(1));
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(again.saved));
    // Indexes in these paths start at 0, so this is V-2, with its negative stock unchanged.
    EXPECT_EQ(ReadStockOnHand(doc, doc.DocSelectNode(QStringLiteral("RUSONIXMessage/Product[0]"))), -3);
}

// A wrong check digit is the writer's problem, not the record check's: the
// product is written and the user decides.
TEST_P(SavePriceListTest, WriterProblemsAskToGoOn)
{
    // Yes goes on and writes both products; No and Cancel come to the same, an export that ends
    // without a file.
    for (Answer answer : {Answer::Yes, Answer::No, Answer::Cancel}) {
        Station s(engine());
        // The check digit for 460000000000 is 8: 4 + 3 * 6 = 22, and 8 are wanting to 30. The 4 at
        // the end is therefore wrong, while the barcodes ending in 8 elsewhere in this file are
        // right.
        s.add(book(QStringLiteral("W-1"), QStringLiteral("4600000000004")));
        s.add(book(QStringLiteral("W-2")));
        s.reopen();
        s.dialogs.answers.push_back(answer);
        Export e(s);
        const bool ok = e.run(0);
        const QStringList asked = s.dialogs.texts(ScriptedDialogs::Kind::Ask);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(pricemsg::ProductError.arg(1).arg(1)));
        EXPECT_TRUE(asked[0].endsWith(pricemsg::Continue));
        EXPECT_TRUE(e.protocol.text().contains(QStringLiteral("EAN-13"))) << e.protocol.text().toStdString();
        // Such a problem is logged but not critical, which is what leaves the decision to the
        // user.
        EXPECT_FALSE(e.protocol.HasCritical());
        if (answer == Answer::Yes) {
            ASSERT_TRUE(ok);
            // After agreeing, the user still gets to see the protocol with what was found.
            EXPECT_EQ(e.protocol.shownCount(), 1);
            EXPECT_EQ(articlesIn(e.saved), (QStringList{"W-1", "W-2"}));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_FALSE(QFileInfo::exists(s.dir.file(QStringLiteral("price.xml"))));
        }
    }
}

// Each exporter hears its own writers' problems: another one made and gone
// while it lives takes nothing of them away.
TEST_P(SavePriceListTest, WriterProblemsReachAnExporterAfterAnotherHasComeAndGone)
{
    Station s(engine());
    s.add(book(QStringLiteral("N-1"), QStringLiteral("4600000000004")));
    s.reopen();
    s.dialogs.answers.push_back(Answer::Yes);
    s.dialogs.fileNames.push_back(s.dir.file(QStringLiteral("price.xml")));
    MemoryProtocol protocol;
    // The outer exporter is made first and used last, with the whole life of the inner one in
    // between. If the writers reported to a single shared place that the inner one cleared on its
    // way out, the question below would not come.
    TTomarelXML outer(*s.dm, s.dialogs, protocol);
    {
        MemoryProtocol other;
        TTomarelXML inner(*s.dm, s.dialogs, other);
    }
    ASSERT_TRUE(outer.SavePriceList(std::nullopt, false));
    const QStringList asked = s.dialogs.texts(ScriptedDialogs::Kind::Ask);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("EAN-13 имеет неправильную контрольную цифру (должно быть 8)")))
        << asked[0].toStdString();
    EXPECT_TRUE(protocol.text().contains(QStringLiteral("EAN-13")));
}

TEST_P(SavePriceListTest, CancelledSaveDialogWritesNothing)
{
    Station s(engine());
    s.add(book(QStringLiteral("X-1")));
    s.reopen();
    MemoryProtocol protocol;
    // No file name has been queued for the dialogs, which counts as cancelling. By then the XML
    // has been written to temp.xml, and that is the one XML file left in the folder.
    TTomarelXML x(*s.dm, s.dialogs, protocol);
    EXPECT_FALSE(x.SavePriceList(std::nullopt, false));
    EXPECT_EQ(QDir(s.folder).entryList({QStringLiteral("*.xml")}, QDir::Files), QStringList{pricemsg::TempFile});
}

TEST_P(SavePriceListTest, PicturesArePackedWithTheXmlIntoOneArchive)
{
    for (int dialect : {0, 1}) {
        SCOPED_TRACE(dialect);
        Station s(engine());
        const QString pictures = QDir(s.folder).filePath(QStringLiteral("Pictures"));
        QDir().mkpath(pictures);
        QFile::copy(test::dataPath(QStringLiteral("pricelist/cover.jpg")), QDir(pictures).filePath("cover.jpg"));
        // The second picture lies outside the station's folder and is named by its full path; the
        // first is relative to that folder and written with a backslash.
        test::TempDir elsewhere;
        test::writeBmp(elsewhere.file(QStringLiteral("back.bmp")), 30, 20);
        TestProduct p = book(QStringLiteral("P-1"));
        // The third picture does not exist. It must not stop the export, but be left out of both
        // the archive and the XML.
        p.media = {{QStringLiteral("04"), QStringLiteral("Pictures\\cover.jpg")},
                   {QStringLiteral("07"), elsewhere.file(QStringLiteral("back.bmp"))},
                   {QStringLiteral("04"), QStringLiteral("Pictures\\missing.jpg")}};
        s.add(p);
        s.add(book(QStringLiteral("P-2")));
        s.reopen();
        Export e(s);
        ASSERT_TRUE(e.run(dialect, true));
        // The archive takes the name that was chosen, with .zip in place of .xml. The XML goes
        // into it, and neither a loose price.xml nor the working folder "price" stays beside it.
        const QString zip = QDir(s.folder).filePath(QStringLiteral("price.zip"));
        EXPECT_EQ(e.saved, zip);
        EXPECT_EQ(zipEntries(zip), (QStringList{"back.bmp", "cover.jpg", "price.xml"}));
        EXPECT_FALSE(QFileInfo::exists(QDir(s.folder).filePath(QStringLiteral("price.xml"))));
        EXPECT_FALSE(QFileInfo::exists(QDir(s.folder).filePath(QStringLiteral("price"))));
        // Neither the body nor its deflated copy stays behind.
        EXPECT_EQ(QDir(s.folder).entryList({QStringLiteral("temp-*")}, QDir::Files), QStringList());

        test::TempDir out;
        ASSERT_TRUE(TTomarelXML::UnzipTo(zip, out.path()));
        TXMLDocument doc;
        ASSERT_TRUE(doc.LoadFromFile(out.file(QStringLiteral("price.xml"))));
        const XmlNode product = doc.DocSelectNode(QStringLiteral("RUSONIXMessage/Product[0]"));
        if (dialect == 0) {
            // The links are bare file names, as the pictures lie next to the XML in the archive
            // whatever their paths were in the catalogue.
            EXPECT_EQ(ReadMediaFileLink(doc, product, QStringLiteral("04")), QStringLiteral("cover.jpg"));
            EXPECT_EQ(ReadMediaFileLink(doc, product, QStringLiteral("07")), QStringLiteral("back.bmp"));
        } else {
            // In this dialect the pictures are counted and have their sizes with them, so the
            // missing third one would show in the count.
            ASSERT_EQ(ReadPictureCount(doc, product), 2);
            const PictureLink cover = ReadPicture(doc, product, 0);
            EXPECT_EQ(cover.link, QStringLiteral("cover.jpg"));
            EXPECT_EQ(cover.width, 120);
            EXPECT_EQ(cover.height, 80);
            const PictureLink back = ReadPicture(doc, product, 1);
            EXPECT_EQ(back.link, QStringLiteral("back.bmp"));
            EXPECT_EQ(back.width, 30);
            EXPECT_EQ(back.height, 20);
        }
    }
}

// With pictures on, the XML is deflated on a second thread while it is
// written. However the export ends (stopped at the question, the save dialog
// cancelled, no picture found after all, packed), the thread is done with and
// nothing of it stays behind; a packed archive holds the XML as written.
TEST_P(SavePriceListTest, EveryEndOfAnExportWithPicturesCleansUp)
{
    // The four ways an export with pictures can end, each brought about by one change to the same
    // station.
    enum class End { Stopped, NoFileName, NoPicture, Packed };
    for (End end : {End::Stopped, End::NoFileName, End::NoPicture, End::Packed}) {
        SCOPED_TRACE(int(end));
        Station s(engine());
        const QString pictures = QDir(s.folder).filePath(QStringLiteral("Pictures"));
        QDir().mkpath(pictures);
        // The product names cover.jpg in all four cases; in this one the file is not there, so the
        // export starts out for an archive and finds nothing to pack.
        if (end != End::NoPicture)
            QFile::copy(test::dataPath(QStringLiteral("pricelist/cover.jpg")), QDir(pictures).filePath("cover.jpg"));
        // A wrong check digit makes the export ask whether to go on.
        TestProduct first = book(QStringLiteral("E-1"), QStringLiteral("4600000000004"));
        first.media = {{QStringLiteral("04"), QStringLiteral("Pictures\\cover.jpg")}};
        s.add(first);
        // With E-1 this makes 399 products, E-1 to E-399, the number expected of each file that
        // gets written.
        for (int i = 2; i < 400; ++i)
            s.add(book(QStringLiteral("E-%1").arg(i)));
        s.reopen();
        s.dialogs.answers.push_back(end == End::Stopped ? Answer::No : Answer::Yes);
        MemoryProtocol protocol;
        const QString target = QDir(s.folder).filePath(QStringLiteral("price.xml"));
        // With no name queued the save dialog counts as cancelled.
        if (end != End::NoFileName)
            s.dialogs.fileNames.push_back(target);
        ExchangeOptions options = WorkstationExchangeOptions(*s.dm);
        options.dialect = 1;
        bool ok = false;
        QString saved;
        {
            // The exporter lives in a block of its own, so that it is destroyed before the folder
            // is looked at. What its destructor cleans up is part of what is checked, and the path
            // of the saved file has to be copied out before that.
            TTomarelXML x(*s.dm, s.dialogs, protocol, options);
            ok = x.SavePriceList(std::nullopt, true);
            saved = x.savedFile();
        }
        EXPECT_EQ(QDir(s.folder).entryList({QStringLiteral("temp-*")}, QDir::Files), QStringList());
        EXPECT_FALSE(QFileInfo::exists(QDir(s.folder).filePath(QStringLiteral("price"))));
        switch (end) {
        case End::Stopped:
        case End::NoFileName:
            EXPECT_FALSE(ok);
            // No filter for files here: a folder called "price" would be found as well as
            // price.xml or price.zip.
            EXPECT_EQ(QDir(s.folder).entryList({QStringLiteral("price*")}), QStringList());
            break;
        case End::NoPicture:
            ASSERT_TRUE(ok);
            // Without a picture to pack there is no archive, and the plain XML is put under the
            // very name that was chosen.
            EXPECT_EQ(saved, target);
            EXPECT_EQ(articlesIn(saved).size(), 399);
            break;
        case End::Packed: {
            ASSERT_TRUE(ok);
            EXPECT_EQ(saved, QDir(s.folder).filePath(QStringLiteral("price.zip")));
            test::TempDir out;
            ASSERT_TRUE(TTomarelXML::UnzipTo(saved, out.path()));
            // Count, first and last article together show that the archived XML is complete and
            // was not cut off while it was being deflated.
            const QStringList articles = articlesIn(out.file(QStringLiteral("price.xml")));
            ASSERT_EQ(articles.size(), 399);
            EXPECT_EQ(articles.first(), QStringLiteral("E-1"));
            EXPECT_EQ(articles.last(), QStringLiteral("E-399"));
            break;
        }
        }
    }
}

TEST_P(SavePriceListTest, WithoutExistingPicturesTheResultIsPlainXml)
{
    // Two reasons for a plain file: pictures are wanted but the one named does not exist, or the
    // picture exists but pictures are not wanted.
    for (bool include : {true, false}) {
        Station s(engine());
        QDir().mkpath(QDir(s.folder).filePath(QStringLiteral("Pictures")));
        QFile::copy(test::dataPath(QStringLiteral("pricelist/cover.jpg")), s.dir.file(QStringLiteral("Pictures/c.jpg")));
        TestProduct p = book(QStringLiteral("M-1"));
        p.media = {{QStringLiteral("04"), include ? QStringLiteral("Pictures\\gone.jpg") : QStringLiteral("Pictures\\c.jpg")}};
        s.add(p);
        s.reopen();
        Export e(s);
        ASSERT_TRUE(e.run(1, include));
        EXPECT_EQ(e.saved, s.dir.file(QStringLiteral("price.xml")));
        EXPECT_FALSE(QFileInfo::exists(s.dir.file(QStringLiteral("price.zip"))));
    }
}

// Unlike a missing picture, which is left out, one that is there but cannot be read ends the
// export. The failure is shown as an error dialog and returned as false, and does not leave
// SavePriceList as an exception.
TEST_P(SavePriceListTest, AnUnreadablePictureEndsTheExportWithTheLoadersMessage)
{
    Station s(engine());
    QDir().mkpath(s.dir.file(QStringLiteral("Pictures")));
    QFile::copy(test::dataPath(QStringLiteral("pricelist/truncated.jpg")), s.dir.file(QStringLiteral("Pictures/t.jpg")));
    TestProduct p = book(QStringLiteral("U-1"));
    p.media = {{QStringLiteral("04"), QStringLiteral("Pictures\\t.jpg")}};
    s.add(p);
    s.reopen();
    Export e(s);
    EXPECT_FALSE(e.run(1, true));
    const QStringList errors = s.dialogs.texts(ScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(pricemsg::CannotReadPicture));
    EXPECT_FALSE(QFileInfo::exists(s.dir.file(QStringLiteral("price.xml"))));
}

TEST(GetImageSize, ReadsJpegBmpAndPngAndRefusesTheRest)
{
    test::TempDir d;
    EXPECT_EQ(TTomarelXML::GetImageSize(test::dataPath(QStringLiteral("pricelist/cover.jpg"))), QSize(120, 80));
    EXPECT_EQ(TTomarelXML::GetImageSize(test::dataPath(QStringLiteral("pricelist/small.jpg"))), QSize(3, 2));
    // A negative height in a BMP means that the rows are stored from the top down; the size
    // reported must still be positive.
    test::writeBmp(d.file(QStringLiteral("a.bmp")), 640, -480); // top-down rows
    EXPECT_EQ(TTomarelXML::GetImageSize(d.file(QStringLiteral("a.bmp"))), QSize(640, 480));
    QFile png(d.file(QStringLiteral("a.png")));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    // The first 24 bytes of a PNG: 8 of signature, 4 of chunk length, 4 of chunk name, then width
    // and height, high byte first. These are 256 and 64. The length is given because the literal
    // has zero bytes in it and would otherwise end at the first.
    png.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\0\0\0\0\x40", 24));
    png.close();
    EXPECT_EQ(TTomarelXML::GetImageSize(d.file(QStringLiteral("a.png"))), QSize(256, 64));
    // Named .jpg but holding text: the content has to decide, not the extension.
    QFile text(d.file(QStringLiteral("x.jpg")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // What is no file is refused unread: a FIFO would keep the reader waiting.
    const QString fifo = d.file(QStringLiteral("fifo.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = d.file(QStringLiteral("zero.jpg"));
    // A link to a device that never comes to an end, so a reader searching it for a size might not
    // return. Like the FIFO it has to be turned down by its kind, before any reading.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& bad : {d.file(QStringLiteral("x.jpg")), test::dataPath(QStringLiteral("pricelist/truncated.jpg")),
                               d.file(QStringLiteral("none.jpg")), fifo, zero})
        EXPECT_THROW(TTomarelXML::GetImageSize(bad), platform::TomarelError) << bad.toStdString();
}

TEST(PackPriceList, FolderFilesAndCleanUp)
{
    test::TempDir d;
    // A name with two dots: only the last extension is exchanged, giving list.v2.zip, and the
    // working folder is called list.v2.
    const QString xml = d.file(QStringLiteral("list.v2.xml"));
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<a/>");
    f.close();
    QDir().mkpath(d.file(QStringLiteral("src")));
    QFile::copy(test::dataPath(QStringLiteral("pricelist/small.jpg")), d.file(QStringLiteral("src/s.jpg")));
    ASSERT_TRUE(TTomarelXML::PackPriceList(xml, {d.file(QStringLiteral("src/s.jpg"))}));
    EXPECT_EQ(zipEntries(d.file(QStringLiteral("list.v2.zip"))), (QStringList{"list.v2.xml", "s.jpg"}));
    EXPECT_FALSE(QFileInfo::exists(d.file(QStringLiteral("list.v2"))));
    EXPECT_FALSE(QFileInfo::exists(xml));
    // The picture is copied into the archive and stays where it was, while the XML itself is gone
    // after packing.
    EXPECT_TRUE(QFileInfo::exists(d.file(QStringLiteral("src/s.jpg"))));
    // A picture that is gone: false, and the XML has not been moved yet.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(TTomarelXML::PackPriceList(xml, {d.file(QStringLiteral("src/gone.jpg"))}));

    // ClearFolder leaves sub-folders and so keeps the folder.
    QDir().mkpath(d.file(QStringLiteral("c/sub")));
    QFile hidden(d.file(QStringLiteral("c/.hidden")));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    // Hidden and read-only at once: a plain directory listing would pass over this file, yet it
    // must be deleted. The false returned is for the sub-folder that remains.
    QFile::setPermissions(d.file(QStringLiteral("c/.hidden")), QFileDevice::ReadOwner);
    EXPECT_FALSE(TTomarelXML::ClearFolder(d.file(QStringLiteral("c"))));
    EXPECT_FALSE(QFileInfo::exists(d.file(QStringLiteral("c/.hidden"))));
    EXPECT_TRUE(QFileInfo::exists(d.file(QStringLiteral("c/sub"))));
    // A folder that does not exist gives false.
    EXPECT_FALSE(TTomarelXML::ZipFolder(d.file(QStringLiteral("nothing"))));
}

// Products exported and imported into a second catalogue come back with the
// same row values and attribute values.
TEST_P(PriceListRoundTrip, ExportThenImportGivesBackTheProducts)
{
    for (int dialect : {0, 1}) {
        SCOPED_TRACE(dialect);
        Station a(engine(), false, 15);
        QDir().mkpath(a.dir.file(QStringLiteral("Pictures")));
        QFile::copy(test::dataPath(QStringLiteral("pricelist/cover.jpg")), a.dir.file(QStringLiteral("Pictures/b1.jpg")));

        TestProduct b1 = book(QStringLiteral("RT-1"), QStringLiteral("9785699123452"));
        // The ISBN has the same digits as the barcode above, once the hyphens are taken out.
        b1.isbn = QStringLiteral("978-5-699-12345-2");
        b1.author = QStringLiteral("Пушкин");
        // Characters with a meaning in XML, which have to be escaped on the way out and restored
        // on the way in.
        b1.annotation = QStringLiteral("Стихи & проза <избранное>");
        b1.cost = 250;
        b1.discount = 20;
        b1.qty = 7;
        b1.pack = 12;
        b1.tax = 10;
        b1.status = 4;
        b1.attrs = {{QStringLiteral("F700b"), QStringLiteral("Александр Сергеевич")},
                    {QStringLiteral("F200e"), QStringLiteral("Избранное")},
                    {QStringLiteral("F010b"), QStringLiteral("в пер.")},
                    {QStringLiteral("F210c"), QStringLiteral("Эксмо")},
                    {QStringLiteral("F210a"), QStringLiteral("Москва")},
                    {QStringLiteral("F210d"), QStringLiteral("2020")},
                    {QStringLiteral("F215a"), QStringLiteral("320")},
                    {QStringLiteral("F101a"), QStringLiteral("rus")},
                    {QStringLiteral("ВК"), QStringLiteral("16+")},
                    {QStringLiteral("F225a"), QStringLiteral("Классика")},
                    {QStringLiteral("F9123"), QStringLiteral("450")},
                    {QStringLiteral("b035C01"), QStringLiteral("Иванов")},
                    {QStringLiteral("F200f"), QStringLiteral("А. С. Пушкин")},
                    {QStringLiteral("A001"), QStringLiteral("01")},
                    {QStringLiteral("A006"), QStringLiteral("ООО Права")}};
        b1.media = {{QStringLiteral("04"), QStringLiteral("Pictures\\b1.jpg")}};
        a.add(b1);

        TestProduct cd;
        // Built without book(), as it needs a title and a type of its own. It has no barcode and
        // no picture, and M037 has two values whose order must survive the trip.
        cd.article = QStringLiteral("RT-2");
        cd.title = QStringLiteral("Аудиокнига");
        cd.type = 34;
        cd.cost = 1000;
        cd.discount = 10;
        cd.attrs = {{QStringLiteral("M036"), QStringLiteral("CD")},
                    {QStringLiteral("M037"), QStringLiteral("rus")},
                    {QStringLiteral("M037"), QStringLiteral("eng")},
                    {QStringLiteral("ЯС"), QStringLiteral("rus")}};
        a.add(cd);
        a.reopen();

        Export e(a);
        ASSERT_TRUE(e.run(dialect, true));
        test::TempDir unpacked;
        ASSERT_TRUE(TTomarelXML::UnzipTo(e.saved, unpacked.path()));

        // A second, empty catalogue, so that everything found in it later has come through the
        // file.
        Station b(engine(), false, 15);
        MemoryProtocol protocol;
        // Would refuse to overwrite if it were asked. Nothing in the empty catalogue can be
        // overwritten, so the count of questions has to stay at 0.
        FixedOverwriteAnswer never({OverwriteAnswer::Cancel});
        // Made in the same way for both dialects, without being told which one is coming: the
        // import has to cope with either file.
        TTomarelXML x(*b.dm, b.dialogs, protocol);
        ASSERT_TRUE(x.LoadPriceListFile(unpacked.file(QStringLiteral("price.xml")), true, never));
        EXPECT_EQ(never.askedCount(), 0);
        EXPECT_EQ(b.dialogs.texts(ScriptedDialogs::Kind::Inform), QStringList{pricemsg::Loaded.arg(2)});

        const auto before = a.products();
        const auto after = b.products();
        // Has to be fatal: the loop looks up each article in both maps and needs them to have the
        // same keys.
        ASSERT_EQ(after.keys(), before.keys());
        for (const QString& article : before.keys()) {
            SCOPED_TRACE(article.toStdString());
            const test::StoredProduct& x0 = before[article];
            const test::StoredProduct& x1 = after[article];
            // The columns that must come back unchanged; the attributes are compared separately
            // below, since they live in a table of their own.
            for (const char* c : {"STATUS_NO", "BARCODE", "F010a", "F200a", "F700a", "ANNOTATION",
                                  "AVAILABILITY_STATUS", "COST", "TAX", "QTY", "PACK_QUANTITY", "DISCOUNT_DIF",
                                  "DESCRIPTION_TYPE_NO", "INN", "F200f", "b035C01"})
                EXPECT_EQ(x1.columns.value(c), x0.columns.value(c)) << c;
            // This direction finds attributes that were lost or changed. Added ones would not
            // show, so the keys are compared the other way round afterwards.
            for (auto it = x0.attrs.cbegin(); it != x0.attrs.cend(); ++it)
                EXPECT_EQ(x1.attrs.value(it.key()), it.value()) << it.key().toStdString();
            // ONIX 3.0 also states a book's content type and measures; a
            // book carries neither a content type nor a coin's weight, so
            // nothing is added.
            QStringList extra;
            for (const QString& key : x1.attrs.keys())
                if (!x0.attrs.contains(key))
                    extra.append(key);
            EXPECT_EQ(extra, QStringList());
        }
        // The file had just the bare name b1.jpg; the import puts the picture into the second
        // station's Pictures folder and stores the path with that folder again.
        EXPECT_EQ(after[QStringLiteral("RT-1")].media, QStringList{QStringLiteral("04|Pictures\\b1.jpg")});
        EXPECT_TRUE(QFileInfo::exists(b.dir.file(QStringLiteral("Pictures/b1.jpg"))));
    }
}

// A number beyond what its column holds (the ranges the imports keep) is
// critical as a number that is not finite is: a price computed from it could
// not be written.
TEST_P(SavePriceListTest, NumbersBeyondTheirColumnsAreCritical)
{
    // Each case is the SET part of an update and the message it must lead to. The messages show
    // the number as a double with at most 15 significant digits, so -9223372036854775808 appears
    // as -9.22337203685478e+18. 3000000000 is above 2147483647, the largest signed 32-bit integer.
    const struct {
        const char* set;
        QString message;
        bool serverHolds = false; // the server's integer and currency columns refuse the others
    } cases[] = {
        { "TAX = 1e20", pricemsg::InvalidNumber.arg("1e+20", "TAX", "R-1") },
        { "TAX = -9223372036854775808", pricemsg::InvalidNumber.arg("-9.22337203685478e+18", "TAX", "R-1") },
        { "COST = 1e308", pricemsg::InvalidNumber.arg("1e+308", "COST", "R-1"), true },
        { "DISCOUNT_DIF = 1e308", pricemsg::InvalidNumber.arg("1e+308", "DISCOUNT_DIF", "R-1"), true },
        { "PRICE = 1e300", pricemsg::InvalidNumber.arg("1e+300", "PRICE", "R-1") },
        { "QTY = 3000000000", pricemsg::InvalidNumber.arg("3000000000", "QTY", "R-1") },
        { "PACK_QUANTITY = 2.5e9", pricemsg::InvalidNumber.arg("2500000000", "PACK_QUANTITY", "R-1") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        Station s(engine(), false);
        // A sound product before the faulty one, so the message has to name the right row and not
        // simply the first.
        s.add(book(QStringLiteral("R-0")));
        s.add(book(QStringLiteral("R-1")));
        const bool stored = s.tryExec(QStringLiteral("UPDATE PPUBLICATION SET ") + QString::fromLatin1(c.set)
            + QStringLiteral(" WHERE RecordReference = 'R-1'"));
        // Checks the serverHolds mark itself. Where the engine refuses the number there is nothing
        // left to export, and the case ends there.
        EXPECT_EQ(stored, !onServer() || c.serverHolds);
        if (!stored)
            continue;
        s.reopen();
        Export e(s);
        EXPECT_FALSE(e.run(0));
        EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Error), QStringList { c.message });
        EXPECT_TRUE(s.dialogs.texts(ScriptedDialogs::Kind::SaveFile).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(s.dir.file(QStringLiteral("price.xml"))));
    }
}

TEST_P(SavePriceListCommandTest, ExportsInTheDialectOfTheSettingAndReportsSuccess)
{
    for (int dialect : {0, 1}) {
        Station s(engine());
        // The command is given no dialect; it has to take it from this setting.
        s.settings.WriteParamInt(platform::param::ONIXType, dialect);
        s.add(book(QStringLiteral("CMD-1")));
        s.reopen();
        s.dialogs.fileNames.push_back(s.dir.file(QStringLiteral("c.xml")));
        MemoryProtocol protocol;
        // Pictures are asked for, but the product has none. The result is a plain c.xml and the
        // short message without an archive.
        ASSERT_TRUE(SavePriceListCommand(*s.dm, s.dialogs, protocol, nullptr, std::nullopt, true));
        EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Inform), QStringList{pricemsg::Saved});
        TXMLDocument doc;
        ASSERT_TRUE(doc.LoadFromFile(s.dir.file(QStringLiteral("c.xml"))));
        EXPECT_EQ(ReadMessageNote(doc, doc.DocSelectNode(QStringLiteral("RUSONIXMessage/Header"))),
                  dialect == 0 ? pricemsg::NoteOnix21 : pricemsg::NoteOnix30);
    }

    // Asked for c.xml, written as c.zip with the pictures: the message names that file.
    Station s(engine());
    const QString pictures = QDir(s.folder).filePath(QStringLiteral("Pictures"));
    QDir().mkpath(pictures);
    QFile::copy(test::dataPath(QStringLiteral("pricelist/cover.jpg")), QDir(pictures).filePath("cover.jpg"));
    TestProduct p = book(QStringLiteral("CMD-2"));
    p.media = {{QStringLiteral("04"), QStringLiteral("Pictures\\cover.jpg")}};
    s.add(p);
    s.reopen();
    s.dialogs.fileNames.push_back(s.dir.file(QStringLiteral("c.xml")));
    MemoryProtocol protocol;
    ASSERT_TRUE(SavePriceListCommand(*s.dm, s.dialogs, protocol, nullptr, std::nullopt, true));
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Inform),
              QStringList{QStringLiteral("Прайс-лист успешно сохранен\r\n\r\nВместе с рисунками записан архив: ") +
                          s.dir.file(QStringLiteral("c.zip"))});
}

// Runs each suite once per engine; without its line here the tests of a suite would not be run on
// either.
TOMAREL_ON_BOTH_ENGINES(SavePriceListTest);
TOMAREL_ON_BOTH_ENGINES(ExportRefsTest);
TOMAREL_ON_BOTH_ENGINES(ValuesAheadTest);
TOMAREL_ON_BOTH_ENGINES(PriceListRoundTrip);
TOMAREL_ON_BOTH_ENGINES(SavePriceListCommandTest);
