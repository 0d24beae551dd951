// The price-list import: new products with all their values and pictures,
// existing ones replaced or partly updated as the user chooses. Each product
// is one transaction.
#include "onix/tomarel_xml.h"
#include "store/sqlite_handle.h"

#include "onix/onix_functions.h"
#include "onix/onix_readers.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "store/publication_sets.h"
#include "store/tdm.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QVariant>

#include <cmath>

#include <libxml/xmlreader.h>
#include <sqlite3.h>

#include <QSqlDriver>

namespace tomarel::onix {

namespace {

const QString kProductPath21 = QStringLiteral("ONIXMessage/Product");
const QString kProductPath30 = QStringLiteral("RUSONIXMessage/Product");
// The mirrored columns the new row takes from the readers directly.
const QStringList kRowMirrors{QStringLiteral("F200a"), QStringLiteral("F700a"), QStringLiteral("F010a")};

// Turns a failed Qt query into an exception. Thrown while a product is being stored, it unwinds
// through the Transaction, whose destructor then rolls that product back.
void execOrThrow(QSqlQuery& q)
{
    if (!q.exec())
        throw platform::TomarelError(q.lastError().text());
}

// Local time, year first and with fixed widths, so that the stored texts sort in order of time.
QString nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Rounds before the cast, which alone would cut the fraction off: 2.7 becomes 3, not 2.
int roundInt(double v) { return int(store::roundHalfEven(v, 0)); }

// COST from the discounted price. A discount of 100 percent or more leaves
// nothing to divide by: the price is then taken as it stands.
double costOf(double price, double discount, bool* derived = nullptr)
{
    // The price is what remains after the discount, so the full price is found by dividing: 80 at
    // a discount of 20 gives 80 * 100 / 80 = 100. The flag tells the partial update whether the
    // result was really computed; the insert takes the result either way.
    const bool ok = discount < 100;
    if (derived)
        *derived = ok;
    return ok ? store::roundHalfEven(price * 100 / (100 - discount), 2) : price;
}

// The types whose binding text goes into F010b. Types 32 to 40 get M036 instead, and the remaining
// types get neither.
bool isBookType(int t) { return t == 1 || t == 8 || t == 9 || t == 13 || t == 19 || t == 27; }

// The file a picture link names inside the XML file's folder; empty when the
// link is absolute, missing, or leads out of that folder (also through links).
QString pictureSource(const QDir& xmlFolder, const QString& link)
{
    // Backslashes are turned round so that a link such as pics\a.jpg also works where only the
    // slash separates folders. The colon test refuses drive letters and scheme prefixes, which the
    // test for absolute paths need not recognise on each platform.
    QString name = link.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1Char(':')))
        return {};
    const QFileInfo file(xmlFolder.filePath(name));
    if (!file.isFile())
        return {};
    // Canonical paths have ".." and symbolic links resolved, so the comparison sees where the file
    // really lies. The slash added to the base matters: without it /data/list would also accept
    // /data/list2/a.jpg.
    const QString base = xmlFolder.canonicalPath();
    const QString real = file.canonicalFilePath();
    if (base.isEmpty() || real.isEmpty() || !real.startsWith(base + QLatin1Char('/')))
        return {};
    return real;
}

// Binds as the Qt driver binds: a null value or a null string as NULL.
void bindValue(sqlite3_stmt* q, int index, const QVariant& v)
{
    // The index is SQLite's own and starts at 1. Every null variant, whatever its type, ends here.
    if (v.isNull()) {
        sqlite3_bind_null(q, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::Short:
        sqlite3_bind_int(q, index, v.toInt());
        return;
    case QMetaType::LongLong:
    // An unsigned int may exceed the largest int, 2147483647, so it takes the 64-bit route.
    case QMetaType::UInt:
        sqlite3_bind_int64(q, index, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(q, index, v.toDouble());
        return;
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(v.constData());
        // In Qt 6 a variant holding a null QString is not itself null, so the text has to be asked
        // again. An empty but non-null string is bound as empty text, not as NULL.
        if (text.isNull())
            sqlite3_bind_null(q, index);
        else
            sqlite3_bind_text16(q, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QString text = v.toString();
        // The length is given in bytes, two for each UTF-16 unit, so "abc" counts 6.
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because this local
        // string is gone before the statement is stepped.
        sqlite3_bind_text16(q, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    }
}

// Runs a statement once and makes it ready for the next use before looking at the result, so that
// a failed row leaves no old bindings behind. SQLite still has the error message after the reset.
void stepOrThrow(sqlite3_stmt* q)
{
    const int rc = sqlite3_step(q);
    sqlite3_reset(q);
    sqlite3_clear_bindings(q);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw platform::TomarelError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(q))));
}

// The statements of the import, prepared once per run.
struct ImportStatements {
    // Prepares the Qt queries and, where the driver gives up its SQLite handle, raw twins for the
    // busiest of them. A raw pointer that stays null means that the Qt query does the work, so
    // both forms must keep the same columns and the same order of values.
    explicit ImportStatements(const QSqlDatabase& db)
        : find(db), insertProduct(db), insertValue(db), insertMedia(db), deleteProduct(db), deleteValues(db),
          deleteMedia(db)
    {
        // Each extra column adds one name and one placeholder, and extraMirrors records their
        // order. The import later appends its values by walking that same list, so the three stay
        // in step.
        QString extraColumns, extraValues;
        for (const QString& c : store::TDM::MirroredColumns()) {
            if (kRowMirrors.contains(c))
                continue;
            extraMirrors.append(c);
            extraColumns += QStringLiteral(", \"") + c + QLatin1Char('"');
            extraValues += QStringLiteral(", ?");
        }
        find.prepare(QStringLiteral(
            "SELECT PRODUCT_NO FROM PPUBLICATION WHERE RecordReference = ? ORDER BY PRODUCT_NO LIMIT 1"));
        // Seventeen fixed columns come first, then the extra mirrored ones. The row list built in
        // LoadPriceListFile has to follow this order exactly, as the values are bound by position
        // alone.
        insertProduct.prepare(QStringLiteral(
            "INSERT INTO PPUBLICATION (DESCRIPTION_TYPE_NO, STATUS_NO, AVAILABILITY_STATUS, INN, DATE_INSERT, "
            "DATE_UPDATE, RecordReference, BARCODE, F200a, F700a, F010a, ANNOTATION, COST, DISCOUNT_DIF, "
            "PACK_QUANTITY, QTY, TAX")
                              + extraColumns + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?")
                              + extraValues + QLatin1Char(')'));
        insertValue.prepare(QStringLiteral(
            "INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?, ?, ?, ?)"));
        if (sqlite3* raw = store::sqliteHandle(db)) {
            // The result needs no check here: on an error sqlite3_prepare_v2 sets the statement to
            // null, and the import then falls back to insertValue.
            sqlite3_prepare_v2(raw,
                               "INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) "
                               "VALUES (?, ?, ?, ?)",
                               -1, &rawInsertValue, nullptr);
            // The text is taken back from the Qt query, so that both forms of the row insert have
            // the same column list by construction.
            const QByteArray product = insertProduct.lastQuery().toUtf8();
            if (sqlite3_prepare_v2(raw, product.constData(), -1, &rawInsertProduct, nullptr) != SQLITE_OK)
                rawInsertProduct = nullptr;
            for (auto [text, stmt] : {std::pair{"BEGIN", &rawBegin}, std::pair{"COMMIT", &rawCommit},
                                      std::pair{"ROLLBACK", &rawRollback}})
                if (sqlite3_prepare_v2(raw, text, -1, stmt, nullptr) != SQLITE_OK)
                    *stmt = nullptr;
            if (sqlite3_prepare_v2(raw,
                                   "SELECT PRODUCT_NO FROM PPUBLICATION WHERE RecordReference = ? "
                                   "ORDER BY PRODUCT_NO LIMIT 1",
                                   -1, &rawFind, nullptr)
                != SQLITE_OK)
                rawFind = nullptr;
        }
        insertMedia.prepare(QStringLiteral(
            "INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_FORMAT_CODE, "
            "MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK) VALUES (?, ?, '03', '06', ?)"));
        deleteProduct.prepare(QStringLiteral("DELETE FROM PPUBLICATION WHERE PRODUCT_NO = ?"));
        deleteValues.prepare(QStringLiteral("DELETE FROM ATTR_VALUES WHERE PRODUCT_NO = ?"));
        deleteMedia.prepare(QStringLiteral("DELETE FROM MEDIA_FILES WHERE PRODUCT_NO = ?"));
    }
    QSqlQuery find, insertProduct, insertValue, insertMedia, deleteProduct, deleteValues, deleteMedia;
    QStringList extraMirrors; // the mirrored columns beyond the row's own three
    // The value insert straight on the SQLite handle when the driver gives
    // it: it runs some twenty-five times per product.
    sqlite3_stmt* rawInsertValue = nullptr;
    // The row insert binds a hundred values; the look-up runs for every product.
    sqlite3_stmt* rawInsertProduct = nullptr;
    sqlite3_stmt* rawFind = nullptr;
    sqlite3_stmt* rawBegin = nullptr;
    sqlite3_stmt* rawCommit = nullptr;
    sqlite3_stmt* rawRollback = nullptr;
    // Finalizing a null statement does nothing, so those that were not prepared need no test. The
    // struct owns these handles: a copy would finalize them a second time, so hand it on by
    // reference.
    ~ImportStatements()
    {
        sqlite3_finalize(rawBegin);
        sqlite3_finalize(rawCommit);
        sqlite3_finalize(rawRollback);
        sqlite3_finalize(rawInsertValue);
        sqlite3_finalize(rawInsertProduct);
        sqlite3_finalize(rawFind);
    }

    // Gives the PRODUCT_NO of the article, or 0 when there is none, which the import takes to mean
    // a new product. If several rows share the reference, the lowest number is returned.
    qlonglong findProduct(const QString& article)
    {
        if (!rawFind) {
            find.addBindValue(article);
            execOrThrow(find);
            const qlonglong no = find.next() ? find.value(0).toLongLong() : 0;
            // Ends the select, which would otherwise stay open after its single row and still be
            // active when the product's transaction runs.
            find.finish();
            return no;
        }
        bindValue(rawFind, 1, article);
        const int rc = sqlite3_step(rawFind);
        // The column has to be read before the reset, which ends access to the current row.
        const qlonglong no = rc == SQLITE_ROW ? sqlite3_column_int64(rawFind, 0) : 0;
        sqlite3_reset(rawFind);
        sqlite3_clear_bindings(rawFind);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw platform::TomarelError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(rawFind))));
        return no;
    }

    // Inserts a product row and returns its new number. The values must come in the order of the
    // statement: the seventeen fixed ones, then one for each entry of extraMirrors.
    qlonglong insertRow(const QVariantList& row)
    {
        if (!rawInsertProduct) {
            for (const QVariant& v : row)
                insertProduct.addBindValue(v);
            execOrThrow(insertProduct);
            return insertProduct.lastInsertId().toLongLong();
        }
        // The list counts from 0 and SQLite's parameters from 1, so row[0] goes to parameter 1.
        for (int k = 0; k < row.size(); ++k)
            bindValue(rawInsertProduct, k + 1, row[k]);
        stepOrThrow(rawInsertProduct);
        // The rowid belongs to the connection and is replaced by its next insert, so it is fetched
        // at once, before the attribute values are stored. The import uses it as their PRODUCT_NO.
        return sqlite3_last_insert_rowid(sqlite3_db_handle(rawInsertProduct));
    }
};

// One transaction: committed by commit(), rolled back otherwise.
class Transaction {
public:
    // Begins at once and throws if that fails; the destructor does not run then, so there is no
    // rollback of something that never began. The statements are held by reference and must
    // outlive this object.
    Transaction(QSqlDatabase db, const ImportStatements& st) : m_db(std::move(db)), m_st(st)
    {
        if (raw()) {
            run(m_st.rawBegin);
            return;
        }
        if (!m_db.transaction())
            throw platform::TomarelError(m_db.lastError().text());
    }
    // Reached without a commit when an exception passes through. The outcome of the rollback is
    // ignored, since a destructor that throws during unwinding would end the program.
    ~Transaction()
    {
        if (m_done)
            return;
        if (raw()) {
            sqlite3_step(m_st.rawRollback);
            sqlite3_reset(m_st.rawRollback);
        } else {
            m_db.rollback();
        }
    }
    void commit()
    {
        if (raw())
            run(m_st.rawCommit);
        else if (!m_db.commit())
            throw platform::TomarelError(m_db.lastError().text());
        // Set only after the commit has succeeded, so a failed commit is still rolled back by the
        // destructor.
        m_done = true;
    }

private:
    // All three statements or none: a transaction begun on the raw handle must also be ended
    // there, not through the Qt driver. The pointers do not change once prepared, so the answer is
    // the same at begin, commit and rollback.
    bool raw() const { return m_st.rawBegin && m_st.rawCommit && m_st.rawRollback; }
    static void run(sqlite3_stmt* q)
    {
        const int rc = sqlite3_step(q);
        sqlite3_reset(q);
        if (rc != SQLITE_DONE)
            throw platform::TomarelError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(q))));
    }

    QSqlDatabase m_db;
    const ImportStatements& m_st;
    bool m_done = false;
};

// While the import runs a commit need not wait for the disk: a product is
// still all or nothing when the process dies, only the last few may be lost
// on a power failure.
class RelaxedSync {
public:
    explicit RelaxedSync(const QSqlDatabase& db) : m_db(db)
    {
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("PRAGMA synchronous")) && q.next())
            m_old = q.value(0).toInt();
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    ~RelaxedSync()
    {
        if (m_old >= 0)
            QSqlQuery(m_db).exec(QStringLiteral("PRAGMA synchronous = %1").arg(m_old));
    }

private:
    QSqlDatabase m_db;
    int m_old = -1;
};

// One future row of ATTR_VALUES. The sequence number is 0 for a single value and counts up from 0
// through a list.
struct AttrValue {
    QString id;
    int seq;
    QString value;
};


// Reads the products of a message one at a time, so a large price list never
// has to be held whole. The first pass checks the file as the document loader
// does (well-formed, no entity declarations) and counts the products under
// the root; the second hands each Product over as a copy under the root of a
// small document of its own, where the readers find it as usual.
class ProductStream {
public:
    // Opens nothing yet. scan() has to run before next(), because it creates the root element of
    // doc under which each product is copied. next() then opens the file a second time by itself.
    explicit ProductStream(QString fileName) : m_file(std::move(fileName)) {}
    ~ProductStream() { close(); }
    ProductStream(const ProductStream&) = delete;
    ProductStream& operator=(const ProductStream&) = delete;

    // False when the file cannot be read safely.
    bool scan()
    {
        if (!open())
            return false;
        int rc;
        while ((rc = xmlTextReaderRead(m_reader)) == 1) {
            const int type = xmlTextReaderNodeType(m_reader);
            // The entity check is made as soon as the document type has been read, so that such a
            // file is given up before its content is gone through.
            if (type == XML_READER_TYPE_DOCUMENT_TYPE && declaresEntities())
                return false;
            // The reader is opened without entity substitution, so a reference appears as a node
            // of its own, and one such node is enough to refuse the file.
            if (type == XML_READER_TYPE_ENTITY_REFERENCE)
                return false;
            if (type != XML_READER_TYPE_ELEMENT)
                continue;
            const int depth = xmlTextReaderDepth(m_reader);
            const QString name = localName();
            if (depth == 0) {
                // The small document gets the same root name as the file, so the readers find a
                // copied Product under the path they would see in the full message.
                root = name;
                doc.NewDocument(name, QString());
                continue;
            }
            if (depth != 1)
                continue;
            // Only the first Header is kept. Copying expands the element but does not move the
            // reader, so the skip that follows works the same for each kind of child.
            if (name == QLatin1String("Header") && !header) {
                header = copyCurrent();
            } else if (name == QLatin1String("Product")) {
                ++count;
            }
            // Skip the subtree; it is still parsed, so a fault is still found.
            while ((rc = xmlTextReaderNext(m_reader)) == 1 && xmlTextReaderNodeType(m_reader) != XML_READER_TYPE_ELEMENT
                   && xmlTextReaderDepth(m_reader) >= 1) {
                if (xmlTextReaderNodeType(m_reader) == XML_READER_TYPE_ENTITY_REFERENCE)
                    return false;
            }
            // At this point 0 means the end of the document and -1 a parse fault. Both leave the
            // loop and are told apart below.
            if (rc != 1)
                break;
            // The reader stands on the next element already: look at it again.
            if (xmlTextReaderNodeType(m_reader) == XML_READER_TYPE_ELEMENT && xmlTextReaderDepth(m_reader) == 1) {
                // Deals with the whole run of neighbouring elements. When it returns true the
                // reader no longer stands on an unexamined child of the root, so the Read() at the
                // head of the loop skips none.
                if (!stepBackOnto())
                    return false;
            }
        }
        // Only 0 means that the file was read to its end. Entities are checked once more while the
        // reader still has its document, which close() takes away.
        const bool ok = rc == 0 && !declaresEntities();
        close();
        return ok && !root.isEmpty();
    }

    // The next Product under the root, or null at the end; the previous one
    // is freed.
    XmlNode next()
    {
        // The node handed out by the previous call is freed here, so the caller must be done with
        // a product before asking for the next one.
        drop();
        if (!m_reader && !open())
            return nullptr;
        // When products follow each other without text between them, the last skip already landed
        // on the next one. A plain Read() would step inside it and that product would be lost, so
        // a pending element is examined first.
        int rc = m_pendingElement ? 1 : xmlTextReaderRead(m_reader);
        m_pendingElement = false;
        while (rc == 1) {
            // The depth test keeps out any element named Product deeper in the tree, just as
            // scan() counts only children of the root.
            if (xmlTextReaderNodeType(m_reader) == XML_READER_TYPE_ELEMENT && xmlTextReaderDepth(m_reader) == 1
                && localName() == QLatin1String("Product")) {
                m_current = copyCurrent();
                // Moves past the subtree only after it has been copied, since the expanded node
                // belongs to the reader and is valid only until it moves.
                rc = xmlTextReaderNext(m_reader);
                m_pendingElement = rc == 1 && xmlTextReaderNodeType(m_reader) == XML_READER_TYPE_ELEMENT;
                return m_current;
            }
            rc = xmlTextReaderRead(m_reader);
        }
        return nullptr;
    }

    // Holds the root, the first Header and at most one product at a time. Nodes given out by
    // next() live in this document and are lost with it.
    TXMLDocument doc;
    QString root;
    XmlNode header = nullptr;
    int count = 0;

private:
    bool open()
    {
        // Closing first means that each open starts again at the beginning of the file.
        close();
        // NONET forbids libxml2 to fetch anything over the network, NOBLANKS drops ignorable blank
        // text, and NOCDATA turns CDATA sections into ordinary text, so they read like any other
        // content.
        m_reader = xmlReaderForFile(QFile::encodeName(m_file).constData(), nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA);
        // The empty handler keeps libxml2 from printing its messages. A fault is still seen,
        // because the read calls return -1.
        if (m_reader)
            xmlTextReaderSetErrorHandler(m_reader, [](void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {},
                                         nullptr);
        m_pendingElement = false;
        return m_reader != nullptr;
    }
    void close()
    {
        if (m_reader)
            xmlFreeTextReader(m_reader);
        m_reader = nullptr;
    }
    void drop()
    {
        if (!m_current)
            return;
        // xmlFreeNode does not detach a node from its parent, so it is unlinked first; otherwise
        // the root would go on pointing at freed memory. The root itself stays for the next copy.
        xmlUnlinkNode(m_current);
        xmlFreeNode(m_current);
        m_current = nullptr;
        doc.ForgetPositions();
    }
    bool declaresEntities() const
    {
        // Looks in the internal subset of the document type. A DOCTYPE that declares no entities
        // has no table or an empty one and is let through.
        xmlDocPtr d = xmlTextReaderCurrentDoc(m_reader);
        const xmlDtd* dtd = d ? d->intSubset : nullptr;
        return dtd && dtd->entities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->entities)) > 0;
    }
    QString localName() const
    {
        const xmlChar* n = xmlTextReaderConstLocalName(m_reader);
        return n ? QString::fromUtf8(reinterpret_cast<const char*>(n)) : QString();
    }
    // The current element copied under the root of `doc`, blank text dropped
    // as the document loader drops it.
    XmlNode copyCurrent()
    {
        // Expanding reads the whole subtree of the current element into memory. The result belongs
        // to the reader, hence the deep copy into doc below.
        xmlNodePtr n = xmlTextReaderExpand(m_reader);
        // This local is the root element of doc and hides the member of the same name, which holds
        // the root's name as text.
        XmlNode root = doc.DocumentElement();
        if (!n || !root)
            return nullptr;
        xmlNodePtr c = xmlDocCopyNode(n, doc.handle(), 1);
        if (!c)
            return nullptr;
        xmlAddChild(root, c);
        dropBlank(c);
        return c;
    }
    // Blank text goes only where an element also has child elements. In <a> <b> </b> </a> the
    // blanks around b are dropped, but the one inside b stays, because there it may be the value
    // itself.
    static void dropBlank(xmlNode* node)
    {
        bool hasElement = false;
        for (xmlNode* c = node->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) {
                hasElement = true;
                dropBlank(c);
            }
        if (!hasElement)
            return;
        for (xmlNode* c = node->children; c;) {
            // The neighbour is noted before the node may be freed, as its next pointer cannot be
            // read afterwards.
            xmlNode* following = c->next;
            if (c->type == XML_TEXT_NODE && xmlIsBlankNode(c)) {
                xmlUnlinkNode(c);
                xmlFreeNode(c);
            }
            c = following;
        }
    }
    // After Next() landed on a sibling element the scan loop's Read() would
    // step into it; counting happens here instead.
    bool stepBackOnto()
    {
        // Each turn counts or copies one child of the root and skips its subtree; the loop goes on
        // while the skip lands directly on another child element. The skipping must match that of
        // scan(), including the refusal of entity references.
        for (;;) {
            const QString name = localName();
            if (name == QLatin1String("Header") && !header)
                header = copyCurrent();
            else if (name == QLatin1String("Product"))
                ++count;
            int rc;
            while ((rc = xmlTextReaderNext(m_reader)) == 1 && xmlTextReaderNodeType(m_reader) != XML_READER_TYPE_ELEMENT
                   && xmlTextReaderDepth(m_reader) >= 1) {
                if (xmlTextReaderNodeType(m_reader) == XML_READER_TYPE_ENTITY_REFERENCE)
                    return false;
            }
            // Both the end of the root and the end of the file count as success; only a parse
            // fault gives false.
            if (rc != 1 || xmlTextReaderDepth(m_reader) != 1 || xmlTextReaderNodeType(m_reader) != XML_READER_TYPE_ELEMENT)
                return rc != -1;
        }
    }

    QString m_file;
    xmlTextReaderPtr m_reader = nullptr;
    XmlNode m_current = nullptr;
    bool m_pendingElement = false;
};

} // namespace

bool TTomarelXML::LoadPriceList(bool relativeLinks, OverwriteQuestion& question)
{
    // Asked before the file dialog, so that the user does not pick a file that could not be
    // imported anyway.
    if (!Recipient().found)
        return false;
    const QString file = m_dialogs.openFileName(pricemsg::CommandMenuLoad, m_dm.workstationFolder(),
                                                pricemsg::XmlFilter);
    if (file.isEmpty())
        return false;
    return LoadPriceListFile(file, relativeLinks, question);
}

bool TTomarelXML::LoadPriceListFile(const QString& fileName, bool relativeLinks, OverwriteQuestion& question)
{
    // Counts the products committed in this run. It is reset before the first early return, so a
    // run that stops there leaves 0 and not the count of the run before.
    m_loaded = 0;
    const Counterparty recipient = Recipient();
    if (!recipient.found)
        return false;
    const Counterparty owner = Owner();
    const QDir xmlFolder = QFileInfo(fileName).absoluteDir();
    const QString pictureFolder = QDir(m_dm.workstationFolder()).filePath(pricemsg::PicturesFolder);
    QDir().mkpath(pictureFolder);

    // Puts the progress display back to 0 on every way out: the normal end, a cancel or an
    // exception.
    struct Finally {
        TTomarelXML& x;
        ~Finally() { x.progressPos(0); }
    } finally{*this};

    if (!QFileInfo(fileName).isFile())
        throw platform::TomarelError(pricemsg::CannotLoad + fileName);
    ProductStream stream(fileName);
    const bool readable = stream.scan();
    const bool knownRoot = stream.root == QLatin1String("ONIXMessage") || stream.root == QLatin1String("RUSONIXMessage");
    // A file that cannot be read, an unknown root and a message without products all come down to
    // a count of 0 and share one message. A file that does not exist has already been reported
    // separately.
    const int count = readable && knownRoot ? stream.count : 0;
    if (count == 0)
        throw platform::TomarelError(pricemsg::NoProducts);
    TXMLDocument& doc = stream.doc;
    // The note of an ONIXMessage header decides; RUSONIXMessage is never legacy.
    const bool legacy = stream.root == QLatin1String("ONIXMessage") && IsLegacyNote(ReadMessageNote(doc, stream.header));
    progressMax(count);

    QSqlDatabase db = m_dm.database();
    Refs& r = refs();
    ImportStatements st(db);
    // Set outside the products' transactions, because SQLite does not change this setting inside
    // one. Being declared after the statements, it is destroyed before them and restores the old
    // value while the connection is still in use.
    RelaxedSync relaxed(db);
    const QStringList& mirrored = store::TDM::MirroredColumns();
    QStringList picturesToCopy;
    // Once this is true, the last choice with its field flags applies to every later product that
    // already exists, and no more questions are put. New products are not asked about in either
    // case.
    bool answeredForAll = false;
    OverwriteChoice choice; // "Все поля" on until a dialog says otherwise

    for (int i = 0; i < count; ++i) {
        progressPos(i + 1);
        processEvents();
        // The progress range and the loop limit come from the first pass, the product itself from
        // the second. A null node ends the loop early.
        const XmlNode p = stream.next();
        if (!p)
            break;
        const QString article = ReadRecordReference(doc, p);

        const qlonglong existing = st.findProduct(article);

        if (existing) {
            if (!answeredForAll) {
                choice = question.AskOverwrite(article);
                if (choice.answer == OverwriteAnswer::No)
                    continue;
                // Ends the whole run, whereas No passes over one product only. Products committed
                // before this point stay in the catalogue.
                if (choice.answer == OverwriteAnswer::Cancel)
                    return false;
                answeredForAll = choice.answer == OverwriteAnswer::YesForAll;
            }
        }

        const double price = ReadDiscountedPrice(doc, p);
        double discount = ReadDiscountPercent(doc, p);
        // A discount of 0 in the message counts as not given, and the recipient's own discount
        // takes its place. That value then enters both COST and DISCOUNT_DIF.
        if (discount == 0)
            discount = recipient.discount;

        // Begun only after the question has been answered, so no transaction stays open while a
        // dialog waits. Each way out of the rest of this turn either commits or rolls back.
        Transaction tx(db, st);
        if (existing && !choice.allFields) {
            // Partial update: only the chosen trade fields and the date.
            QStringList sets{QStringLiteral("DATE_UPDATE = ?")};
            // Has to grow in step with sets, since the values are bound by position. The product
            // number for the WHERE clause is bound last.
            QVariantList values{nowText()};
            if (choice.prices) {
                bool derived = true;
                const double cost = costOf(price, discount, &derived);
                // With a discount of 100 or more no cost can be derived, and the stored COST is
                // left as it is. DISCOUNT_DIF is still updated.
                if (derived) {
                    sets << QStringLiteral("COST = ?");
                    values << cost;
                }
                sets << QStringLiteral("DISCOUNT_DIF = ?");
                values << roundInt(discount);
            }
            if (choice.pack) {
                sets << QStringLiteral("PACK_QUANTITY = ?");
                values << roundInt(ReadPackQuantity(doc, p));
            }
            if (choice.stock) {
                sets << QStringLiteral("QTY = ?");
                values << roundInt(ReadStockOnHand(doc, p));
            }
            QSqlQuery q(db);
            // The column list depends on the user's choice, so this statement is prepared anew
            // here and is not among those prepared once per run. Only fixed column names go into
            // the text; the values are bound.
            q.prepare(QStringLiteral("UPDATE PPUBLICATION SET ") + sets.join(QStringLiteral(", "))
                      + QStringLiteral(" WHERE PRODUCT_NO = ?"));
            for (const QVariant& v : values)
                q.addBindValue(v);
            q.addBindValue(existing);
            execOrThrow(q);
            tx.commit();
            ++m_loaded;
            continue;
        }
        // The deletes share the transaction with the insert that follows, so if a later step fails
        // the old product comes back whole. The old number is not passed on: insertRow returns the
        // number under which the replacement's values are stored.
        if (existing) {
            // Replaced as a whole: the old row goes with its values and pictures.
            for (QSqlQuery* q : {&st.deleteProduct, &st.deleteValues, &st.deleteMedia}) {
                q->addBindValue(existing);
                execOrThrow(*q);
            }
        }

        // ---- new record ----
        // Description type.
        const QString form = ReadProductForm(doc, p);
        int type = 1;
        // An ISSN decides the type before the product form is looked at, so a periodical becomes
        // type 19 whatever form the message names.
        if (!ReadSeriesIssn(doc, p).isEmpty())
            type = 19;
        else
            type = r.TypeOfProductForm(form);
        bool statusOk = false;
        int status = ReadNotificationType(doc, p).toInt(&statusOk);
        if (!statusOk)
            status = 0;
        // In a legacy message a status of 4 is stored as 5; other values, and a 4 from other
        // messages, are kept.
        if (legacy && status == 4)
            status = 5;
        const QString title = ReadTitle(doc, p);
        const QString author = ReadAuthorKeyNames(doc, p);
        const QString isbn = ReadIsbn(doc, p);
        const QString now = nowText();
        // The seventeen values stand in the column order of insertProduct. Title, author and ISBN
        // are at positions 8, 9 and 10, which the code below overwrites by number, so a value
        // added before them shifts those positions too.
        QVariantList row{type,
                               status,
                               ReadAvailability(doc, p),
                               owner.inn,
                               now,
                               now,
                               article,
                               ReadBarcode(doc, p),
                               title,
                               author,
                               isbn,
                               ReadAnnotation(doc, p),
                               costOf(price, discount),
                               roundInt(discount),
                               roundInt(ReadPackQuantity(doc, p)),
                               roundInt(ReadStockOnHand(doc, p)),
                               roundInt(ReadTaxRate(doc, p))};

        QList<AttrValue> values;
        QHash<QString, int> at; // "id|seq" -> position in values
        // Collects a value unless it is empty. The key joins id and sequence, such as F200a|0, so
        // a second value for the same key replaces the first in its old position. An empty later
        // value does not erase an earlier one.
        auto put = [&](const QString& id, const QString& value, int seq = 0) {
            if (value.isEmpty())
                return;
            const QString key = id + QLatin1Char('|') + QString::number(seq);
            if (const auto it = at.constFind(key); it != at.constEnd()) {
                values[*it].value = value; // the later place of the same value wins
                return;
            }
            at.insert(key, int(values.size()));
            values.append({id, seq, value});
        };
        auto putList = [&](const QString& id, const QStringList& list) {
            // The sequence number is the position in the list, and empty items are skipped without
            // closing the gap: {"a", "", "b"} is stored under 0 and 2.
            for (int k = 0; k < list.size(); ++k)
                put(id, list[k], k);
        };

        // Binding or carrier text.
        const QString formDescription = ReadProductFormDescription(doc, p);
        if (isBookType(type)) {
            // The dictionary text for the form code is preferred here, and the free description
            // fills in only when there is none.
            const QString cover = r.CoverText(form);
            put(QStringLiteral("F010b"), cover.isEmpty() ? formDescription : cover);
        } else if (type >= 32 && type <= 40) {
            // For these types the preference is the other way round: the message's own description
            // first, then the text of its form code, and last the text of the form that belongs to
            // the type.
            if (!formDescription.isEmpty())
                put(QStringLiteral("M036"), formDescription);
            else if (!form.isEmpty())
                put(QStringLiteral("M036"), r.CoverText(form));
            else
                put(QStringLiteral("M036"), r.CoverText(r.typeForm.value(type)));
        }

        put(QStringLiteral("F200a"), title);
        put(QStringLiteral("F700a"), author);
        put(QStringLiteral("F010a"), isbn);
        put(QStringLiteral("F200e"), ReadSubtitle(doc, p));
        put(QStringLiteral("F700b"), ReadAuthorNamesBeforeKey(doc, p));
        put(QStringLiteral("F205a"), ReadEdition(doc, p));
        QString statement = ReadContributorStatement(doc, p);
        // Without a ready statement one is put together from the single authors, names before the
        // key name. Up to four are all listed; with five, the loop stops after the third and adds
        // the closing words, so three names appear.
        if (statement.isEmpty()) {
            const int n = ReadAuthorCount(doc, p);
            for (int k = 0; k < n; ++k) {
                if (!statement.isEmpty())
                    statement += QStringLiteral(", ");
                statement += ReadAuthorNamesBeforeKeyAt(doc, p, k) + QLatin1Char(' ') + ReadAuthorKeyNamesAt(doc, p, k);
                if (n > 4 && k == 2) {
                    statement += QStringLiteral(" и др");
                    break;
                }
            }
        }
        put(QStringLiteral("F200f"), statement);
        put(QStringLiteral("F225a"), ReadSeriesTitle(doc, p));
        put(QStringLiteral("F110b"), ReadSubscriptionIndex(doc, p));
        put(QStringLiteral("F9103"), ReadDustJacket(doc, p));
        put(QStringLiteral("F010с"), ReadFormFeatureDescription(doc, p));
        put(QStringLiteral("F215c"), ReadIllustrationsNote(doc, p));
        put(QStringLiteral("b063"), ReadMapScale(doc, p));
        put(QStringLiteral("F011a"), ReadSeriesIssn(doc, p));
        // Several attribute ids are written in Cyrillic, such as this one, ВК or ЯС. They are
        // compared as text, so a Latin letter of the same shape would make a different id.
        put(QStringLiteral("ПР"), ReadPeriodicity(doc, p));
        put(QStringLiteral("F210c"), ReadPublisher(doc, p));
        put(QStringLiteral("F210a"), ReadCity(doc, p));
        put(QStringLiteral("F210d"), ReadPublicationYear(doc, p));
        put(QStringLiteral("F215e"), ReadAccompanyingMaterial(doc, p));
        put(QStringLiteral("F0109"), ReadPrintRun(doc, p));
        put(QStringLiteral("F215a"), ReadPages(doc, p));
        put(QStringLiteral("F675a"), ReadUdc(doc, p));
        put(QStringLiteral("F675d"), ReadUdcAuxiliary(doc, p));
        put(QStringLiteral("F9123"), ReadWeight(doc, p));
        put(QStringLiteral("F215d"), ReadHeight(doc, p));
        put(QStringLiteral("F9121"), ReadWidth(doc, p));
        put(QStringLiteral("F9122"), ReadThickness(doc, p));
        put(QStringLiteral("KTK"), ReadKtk(doc, p));
        put(QStringLiteral("BBK"), ReadBbk(doc, p));
        put(QStringLiteral("F101a"), ReadLanguage(doc, p));
        put(QStringLiteral("F101c"), ReadOriginalLanguage(doc, p));
        put(QStringLiteral("ВК"), ReadAgeRating(doc, p));
        static const QList<QPair<QString, QString>> roles1{{QStringLiteral("b035C01"), QStringLiteral("C01")},
                                                           {QStringLiteral("b035B06"), QStringLiteral("B06")},
                                                           {QStringLiteral("b035A07"), QStringLiteral("A07")},
                                                           {QStringLiteral("b035B11"), QStringLiteral("B11")}};
        for (const auto& [id, role] : roles1)
            put(id, ReadContributorByRole(doc, p, role));
        put(QStringLiteral("b225"), ReadPackaging(doc, p));
        // The id does not always spell the role code it is read from: b035П, for instance, takes
        // role D01. This is why the pairs are listed and not derived.
        static const QList<QPair<QString, QString>> roles2{
            {QStringLiteral("b035E05"), QStringLiteral("E08")}, {QStringLiteral("b035E07"), QStringLiteral("E07")},
            {QStringLiteral("b035К"), QStringLiteral("A06")},   {QStringLiteral("b035Р"), QStringLiteral("A09")},
            {QStringLiteral("b035ОА"), QStringLiteral("E01")},  {QStringLiteral("b035С"), QStringLiteral("A03")},
            {QStringLiteral("b035П"), QStringLiteral("D01")}};
        for (const auto& [id, role] : roles2)
            put(id, ReadContributorByRole(doc, p, role));
        put(QStringLiteral("b035"), ReadImprintPublisher(doc, p));
        put(QStringLiteral("b083"), ReadCountry(doc, p));
        put(QStringLiteral("b219"), ReadExtent09(doc, p));
        put(QStringLiteral("b251"), ReadFormFeature05(doc, p));
        put(QStringLiteral("ФИ"), ReadAspectRatio(doc, p));
        put(QStringLiteral("ЗД"), ReadSoundTrack(doc, p));
        put(QStringLiteral("РП"), ReadSupplier(doc, p));
        put(QStringLiteral("БТ"), ReadBitRate(doc, p));
        put(QStringLiteral("M011"), ReadNumberOfParts(doc, p));
        put(QStringLiteral("КMP3"), ReadTrackCount(doc, p));
        put(QStringLiteral("b202"), ReadOriginalTitle(doc, p));
        put(QStringLiteral("F210h"), ReadYearFirstPublished(doc, p));
        put(QStringLiteral("ФЗ"), ReadCarrierFormat(doc, p));
        put(QStringLiteral("b284"), ReadContentType(doc, p));
        put(QStringLiteral("M038R"), ReadRegionsIncluded(doc, p));
        put(QStringLiteral("M039R"), ReadRegionsExcluded(doc, p));
        put(QStringLiteral("M038"), ReadCountriesIncluded(doc, p));
        put(QStringLiteral("M039"), ReadCountriesExcluded(doc, p));
        put(QStringLiteral("F109d"), ReadText22(doc, p));
        static const QList<QPair<QString, QString>> rights{
            {QStringLiteral("A001"), QStringLiteral("CopyrightType")},
            {QStringLiteral("A002"), QStringLiteral("CopyrightYear")},
            {QStringLiteral("A003"), QStringLiteral("CopyrightAgreementType")},
            {QStringLiteral("A004"), QStringLiteral("CopyrightAgreementNum")},
            {QStringLiteral("A005"), QStringLiteral("CopyrightAgreementDate")},
            {QStringLiteral("A006"), QStringLiteral("CorporateName")},
            {QStringLiteral("A007"), QStringLiteral("PersonName")}};
        for (const auto& [id, child] : rights)
            put(id, ReadCopyrightPart(doc, p, child));
        put(QStringLiteral("F9071"), ReadDimensions(doc, p));
        putList(QStringLiteral("ЯС"), ReadSubtitleLanguages(doc, p));
        putList(QStringLiteral("M037"), ReadAudioTrackLanguages(doc, p));
        put(QStringLiteral("R004"), ReadTrademark(doc, p));
        put(QStringLiteral("R005"), ReadCertificate(doc, p));
        put(QStringLiteral("R006"), ReadWarranty(doc, p));
        put(QStringLiteral("КО"), ReadDecor(doc, p));
        // Runs after the single calls above, so a non-empty field of this table replaces a value
        // already collected under the same id.
        for (const Onix30Field& field : Onix30Fields())
            put(field.attrId, ReadOnix30Field(doc, p, field));

        // Stored as the dictionary's text when given as one of its codes; the
        // row is written once with the mirrored columns already in step.
        QHash<QString, QString> mirror;
        // Codes are turned into dictionary text before the mirrored columns are filled, so row and
        // attribute values hold the same text. A value the dictionary does not know stays as it
        // was read. Only sequence 0 is mirrored, since a column has room for one value.
        for (AttrValue& v : values) {
            const QString text = r.CodeToValue(v.id, v.value);
            if (!text.isEmpty())
                v.value = text;
            if (v.seq == 0 && mirrored.contains(v.id))
                mirror.insert(v.id, v.value);
        }
        // Maps row position to column name: 8 - 8 = 0 is F200a, 9 gives F700a and 10 gives F010a.
        // Without an entry in mirror the value read directly stays.
        for (int k : {8, 9, 10}) // F200a, F700a, F010a
            if (const auto it = mirror.constFind(kRowMirrors[k - 8]); it != mirror.constEnd())
                row[k] = *it;
        // Appends one value for every extra column, in the order in which the statement lists
        // them. A product without such a value gets a typed null, because leaving it out would
        // move all later values to the wrong column.
        for (const QString& column : st.extraMirrors)
            row.append(mirror.contains(column) ? QVariant(mirror.value(column)) : QVariant(QMetaType(QMetaType::QString)));
        const qlonglong productNo = st.insertRow(row);
        for (const AttrValue& v : values) {
            // SQLITE_STATIC saves copying the texts. This holds because v outlives the step and
            // the bindings are cleared before the loop moves on. The statement is also reset
            // before the result is checked, so it is ready for reuse even after a failure.
            if (st.rawInsertValue) {
                sqlite3_stmt* q = st.rawInsertValue;
                sqlite3_bind_int64(q, 1, productNo);
                sqlite3_bind_text16(q, 2, v.id.utf16(), int(v.id.size() * 2), SQLITE_STATIC);
                sqlite3_bind_int(q, 3, v.seq);
                sqlite3_bind_text16(q, 4, v.value.utf16(), int(v.value.size() * 2), SQLITE_STATIC);
                const int rc = sqlite3_step(q);
                sqlite3_reset(q);
                sqlite3_clear_bindings(q);
                if (rc != SQLITE_DONE)
                    throw platform::TomarelError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(q))));
                continue;
            }
            st.insertValue.addBindValue(productNo);
            st.insertValue.addBindValue(v.id);
            st.insertValue.addBindValue(v.seq);
            st.insertValue.addBindValue(v.value);
            execOrThrow(st.insertValue);
        }

        // Pictures lying beside the XML file.
        QList<QPair<QString, QString>> links{{ReadMediaFileLink(doc, p, QStringLiteral("04")), QStringLiteral("04")},
                                             {ReadMediaFileLink(doc, p, QStringLiteral("07")), QStringLiteral("07")}};
        // Further pictures are added after the two direct links, and all of them get media type
        // 04.
        const int pictures = ReadPictureCount(doc, p);
        for (int k = 0; k < pictures; ++k)
            links.append({ReadPicture(doc, p, k).link, QStringLiteral("04")});
        for (const auto& [link, mediaType] : links) {
            const QString source = pictureSource(xmlFolder, link);
            // A link that names no file inside the folder of the XML file is passed over without a
            // message; the product itself is still imported.
            if (source.isEmpty())
                continue;
            const QString name = QFileInfo(source).fileName();
            // Only the bare file name is kept, whatever subfolder the picture came from. A link
            // pics\a.jpg is stored either as a.jpg below the picture folder's name or with the
            // full path of that folder.
            const QString stored = relativeLinks ? pricemsg::PicturesFolder + QLatin1Char('\\') + name
                                                 : QDir(pictureFolder).filePath(name);
            st.insertMedia.addBindValue(productNo);
            st.insertMedia.addBindValue(mediaType);
            st.insertMedia.addBindValue(stored);
            execOrThrow(st.insertMedia);
            // The file is only noted here. Copying waits until the loop is over, so no file work
            // happens inside a product's transaction.
            picturesToCopy.append(source);
        }
        tx.commit();
        // Counted after the commit, so a product that was rolled back is not in the total.
        ++m_loaded;
    }

    const QDir pictures(pictureFolder);
    for (const QString& source : picturesToCopy) {
        const QString target = pictures.filePath(QFileInfo(source).fileName());
        // When the price list lies in the picture folder itself, source and target are the same
        // file and there is nothing to copy.
        if (QFileInfo(target).absoluteFilePath() == source)
            continue;
        CopyReplacing(source, target);
    }
    // The total covers new, replaced and partly updated products; those answered with No are not
    // in it.
    m_dialogs.inform(pricemsg::Loaded.arg(m_loaded), platform::kCaptionInfo);
    return true;
}

} // namespace tomarel::onix
