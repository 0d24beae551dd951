// The price-list import: new products with all their values and pictures,
// existing ones replaced or partly updated as the user chooses. Each product
// is one transaction.
#include "pricelist/tomarel_xml.h"
#include "store/sqlite_handle.h"

#include "onix/onix_functions.h"
#include "onix/onix_readers.h"
#include "platform/read_ahead_queue.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "store/dataset.h"
#include "store/publication_sets.h"
#include "store/tdm.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QStringEncoder>
#include <QVariant>

#include <cmath>
#include <map>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <sqlite3.h>

namespace tomarel::onix {

namespace {

const QString kProductPath21 = QStringLiteral("ONIXMessage/Product");
const QString kProductPath30 = QStringLiteral("RUSONIXMessage/Product");
// The mirrored columns the new row takes from the readers directly, at
// kFirstRowMirror of the row's kRowColumns; the other mirrors follow them.
const QStringList kRowMirrors{QStringLiteral("F200a"), QStringLiteral("F700a"), QStringLiteral("F010a")};
constexpr int kFirstRowMirror = 8;
constexpr int kRowColumns = 17;

void execOrThrow(QSqlQuery& q)
{
    if (!q.exec())
        throw platform::TomarelError(q.lastError().text());
}

// The time stamp of the products stored now, formatted once a second.
class NowText {
public:
    const QString& operator()()
    {
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        if (second != m_second) {
            m_second = second;
            m_text = QDateTime::fromSecsSinceEpoch(second).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        return m_text;
    }

private:
    qint64 m_second = -1;
    QString m_text;
};

int roundInt(double v) { return int(store::roundHalfEven(v, 0)); }

// COST from the discounted price. A discount of 100 percent or more leaves
// nothing to divide by: the price is then taken as it stands.
double costOf(double price, double discount, bool* derived = nullptr)
{
    const bool ok = discount < 100;
    if (derived)
        *derived = ok;
    return ok ? store::roundHalfEven(price * 100 / (100 - discount), 2) : price;
}

bool isBookType(int t) { return t == 1 || t == 8 || t == 9 || t == 13 || t == 19 || t == 27; }

// The file a picture link names inside the XML file's folder; empty when the
// link is absolute, missing, or leads out of that folder (also through links).
QString pictureSource(const QDir& xmlFolder, const QString& link)
{
    QString name = link.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1Char(':')))
        return {};
    const QFileInfo file(xmlFolder.filePath(name));
    if (!file.isFile())
        return {};
    const QString base = xmlFolder.canonicalPath();
    const QString real = file.canonicalFilePath();
    if (base.isEmpty() || real.isEmpty() || !real.startsWith(base + QLatin1Char('/')))
        return {};
    return real;
}

// The texts bound to one statement, as UTF-8 (the database's own encoding:
// UTF-16 would be converted again inside SQLite) in one buffer that outlives
// the step. SQLite uses them without a copy, and as terminated, so the
// columns' length checks need no copy either.
class BoundTexts {
public:
    // Room for `count` texts of `units` UTF-16 code units in all; earlier
    // texts are given up.
    void reserve(qsizetype units, qsizetype count)
    {
        m_data.resize(3 * units + count);
        m_used = 0;
        m_spare.clear();
    }
    void bind(sqlite3_stmt* q, int index, QStringView text)
    {
        char* start = m_data.data() + m_used;
        char* end = text.size() * 3 + 1 <= m_data.size() - m_used ? m_encoder.appendToBuffer(start, text) : nullptr;
        if (!end) { // beyond what was reserved
            m_spare.append(text.toUtf8());
            sqlite3_bind_text(q, index, m_spare.back().constData(), -1, SQLITE_STATIC);
            return;
        }
        *end = '\0';
        m_used = end + 1 - m_data.data();
        sqlite3_bind_text(q, index, start, -1, SQLITE_STATIC);
    }

private:
    QByteArray m_data;
    qsizetype m_used = 0;
    QList<QByteArray> m_spare;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

// Binds as the Qt driver binds: a null value or a null string as NULL.
// Texts go in as UTF-8 from the statement's buffer, the rest as the
// catalogue's own statements bind them.
void bindValue(sqlite3_stmt* q, int index, const QVariant& v, BoundTexts& texts)
{
    if (!v.isNull() && v.typeId() == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(v.constData());
        if (text.isNull())
            sqlite3_bind_null(q, index);
        else
            texts.bind(q, index, text);
        return;
    }
    store::bindSqliteValue(q, index, v);
}

void stepOrThrow(sqlite3_stmt* q)
{
    const int rc = sqlite3_step(q);
    sqlite3_reset(q);
    sqlite3_clear_bindings(q);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw platform::TomarelError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(q))));
}

struct AttrValue {
    QString id;
    int seq;
    QString value;
};

// The statements of the import, prepared once per run.
struct ImportStatements {
    explicit ImportStatements(const QSqlDatabase& db)
        : find(db), insertProduct(db), insertValue(db), insertMedia(db), deleteProduct(db), deleteValues(db),
          deleteMedia(db)
    {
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
        insertProduct.prepare(QStringLiteral(
            "INSERT INTO PPUBLICATION (DESCRIPTION_TYPE_NO, STATUS_NO, AVAILABILITY_STATUS, INN, DATE_INSERT, "
            "DATE_UPDATE, RecordReference, BARCODE, F200a, F700a, F010a, ANNOTATION, COST, DISCOUNT_DIF, "
            "PACK_QUANTITY, QTY, TAX")
                              + extraColumns + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?")
                              + extraValues + QLatin1Char(')'));
        insertValue.prepare(QStringLiteral(
            "INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?, ?, ?, ?)"));
        if (sqlite3* raw = store::sqliteHandle(db)) {
            m_raw = raw;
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
    // The row insert binds a hundred values; the look-up runs for every product.
    sqlite3_stmt* rawInsertProduct = nullptr;
    sqlite3_stmt* rawFind = nullptr;
    sqlite3_stmt* rawBegin = nullptr;
    sqlite3_stmt* rawCommit = nullptr;
    sqlite3_stmt* rawRollback = nullptr;
    static constexpr int kValuesPerStatement = 32;
    BoundTexts m_texts; // of the statement being run
    sqlite3* m_raw = nullptr;
    std::map<int, sqlite3_stmt*> m_values; // by the number of rows
    sqlite3_stmt* valuesStatement(int rows)
    {
        sqlite3_stmt*& q = m_values[rows];
        if (q)
            return q;
        QByteArray sql = "INSERT INTO ATTR_VALUES (PRODUCT_NO, ATTR_ID, SEQUENCE_NO, CURR_VALUE) VALUES (?, ?, ?, ?)";
        for (int k = 1; k < rows; ++k)
            sql += ", (?, ?, ?, ?)";
        if (sqlite3_prepare_v2(m_raw, sql.constData(), int(sql.size()), &q, nullptr) != SQLITE_OK) {
            sqlite3_finalize(q);
            q = nullptr;
            throw platform::TomarelError(QString::fromUtf8(sqlite3_errmsg(m_raw)));
        }
        return q;
    }

    ~ImportStatements()
    {
        for (const auto& [rows, q] : m_values)
            sqlite3_finalize(q);
        sqlite3_finalize(rawBegin);
        sqlite3_finalize(rawCommit);
        sqlite3_finalize(rawRollback);
        sqlite3_finalize(rawInsertProduct);
        sqlite3_finalize(rawFind);
    }

    qlonglong findProduct(const QString& article)
    {
        if (!rawFind) {
            find.addBindValue(article);
            execOrThrow(find);
            const qlonglong no = find.next() ? find.value(0).toLongLong() : 0;
            find.finish();
            return no;
        }
        BoundTexts texts;
        texts.reserve(article.size(), 1);
        bindValue(rawFind, 1, article, texts);
        const int rc = sqlite3_step(rawFind);
        const qlonglong no = rc == SQLITE_ROW ? sqlite3_column_int64(rawFind, 0) : 0;
        sqlite3_reset(rawFind);
        sqlite3_clear_bindings(rawFind);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw platform::TomarelError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(rawFind))));
        return no;
    }

    // The values of one product, several rows to a statement where the
    // driver gives the handle: each statement costs its own savepoint and
    // start-up, more than the row itself.
    void insertValues(qlonglong productNo, const QList<AttrValue>& values)
    {
        if (!m_raw) {
            for (const AttrValue& v : values) {
                insertValue.addBindValue(productNo);
                insertValue.addBindValue(v.id);
                insertValue.addBindValue(v.seq);
                insertValue.addBindValue(v.value);
                execOrThrow(insertValue);
            }
            return;
        }
        for (qsizetype from = 0; from < values.size(); from += kValuesPerStatement) {
            const int rows = int(std::min<qsizetype>(kValuesPerStatement, values.size() - from));
            sqlite3_stmt* q = valuesStatement(rows);
            qsizetype units = 0;
            for (int k = 0; k < rows; ++k)
                units += values[from + k].id.size() + values[from + k].value.size();
            m_texts.reserve(units, 2 * rows);
            for (int k = 0; k < rows; ++k) {
                const AttrValue& v = values[from + k];
                sqlite3_bind_int64(q, 4 * k + 1, productNo);
                m_texts.bind(q, 4 * k + 2, v.id);
                sqlite3_bind_int(q, 4 * k + 3, v.seq);
                m_texts.bind(q, 4 * k + 4, v.value);
            }
            stepOrThrow(q);
        }
    }

    qlonglong insertRow(const QVariantList& row)
    {
        if (!rawInsertProduct) {
            for (const QVariant& v : row)
                insertProduct.addBindValue(v);
            execOrThrow(insertProduct);
            return insertProduct.lastInsertId().toLongLong();
        }
        qsizetype units = 0;
        for (const QVariant& v : row)
            if (v.typeId() == QMetaType::QString)
                units += static_cast<const QString*>(v.constData())->size();
        m_texts.reserve(units, row.size());
        for (int k = 0; k < row.size(); ++k)
            bindValue(rawInsertProduct, k + 1, row[k], m_texts);
        stepOrThrow(rawInsertProduct);
        return sqlite3_last_insert_rowid(sqlite3_db_handle(rawInsertProduct));
    }
};

// One transaction: committed by commit(), rolled back otherwise.
class Transaction {
public:
    Transaction(QSqlDatabase db, const ImportStatements& st) : m_db(std::move(db)), m_st(st)
    {
        if (raw()) {
            run(m_st.rawBegin);
            return;
        }
        if (!m_db.transaction())
            throw platform::TomarelError(m_db.lastError().text());
    }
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
        m_done = true;
    }

private:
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
// on a power failure. The log is copied into the database less often, too:
// every commit rewrites the same last pages of the tables, and a copy writes
// each page once however often it was rewritten since the last one.
struct RelaxedSync {
    explicit RelaxedSync(const QSqlDatabase& db)
        : sync(db, "synchronous", 1)
        , checkpoint(db, "wal_autocheckpoint", 20000)
    {
    }
    store::ScopedPragma sync, checkpoint;
};

// Everything the import takes out of one Product, read before the catalogue
// is touched. The readers are pure functions of the node, so this can be done
// on the reading thread while the product before is being stored.
struct ProductRecord {
    QString article, status, availability, barcode, title, author, isbn, annotation;
    QString form, formDescription, seriesIssn;
    double price = 0, discount = 0, pack = 0, stock = 0, tax = 0;
    QList<AttrValue> values; // non-empty values in the order they are stored
    QList<QPair<QString, QString>> links; // picture link, media type
};

ProductRecord readProduct(const TXMLDocument& doc, XmlNode p)
{
    ProductRecord r;
    r.article = ReadRecordReference(doc, p);
    r.price = ReadDiscountedPrice(doc, p);
    r.discount = ReadDiscountPercent(doc, p);
    r.pack = ReadPackQuantity(doc, p);
    r.stock = ReadStockOnHand(doc, p);
    r.form = ReadProductForm(doc, p);
    r.seriesIssn = ReadSeriesIssn(doc, p);
    r.status = ReadNotificationType(doc, p);
    r.title = ReadTitle(doc, p);
    r.author = ReadAuthorKeyNames(doc, p);
    r.isbn = ReadIsbn(doc, p);
    r.availability = ReadAvailability(doc, p);
    r.barcode = ReadBarcode(doc, p);
    r.annotation = ReadAnnotation(doc, p);
    r.tax = ReadTaxRate(doc, p);
    r.formDescription = ReadProductFormDescription(doc, p);

    QList<AttrValue>& values = r.values;
    values.reserve(48);
    auto put = [&](const QString& id, const QString& value, int seq = 0) {
        if (!value.isEmpty())
            values.append({id, seq, value});
    };
    auto putList = [&](const QString& id, const QStringList& list) {
        for (int k = 0; k < list.size(); ++k)
            put(id, list[k], k);
    };
    put(QStringLiteral("F200a"), r.title);
    put(QStringLiteral("F700a"), r.author);
    put(QStringLiteral("F010a"), r.isbn);
    put(QStringLiteral("F200e"), ReadSubtitle(doc, p));
    put(QStringLiteral("F700b"), ReadAuthorNamesBeforeKey(doc, p));
    put(QStringLiteral("F205a"), ReadEdition(doc, p));
    QString statement = ReadContributorStatement(doc, p);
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
    put(QStringLiteral("F011a"), r.seriesIssn);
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
    // The first four, then the packaging, then the other seven.
    static const QStringList roleIds{QStringLiteral("b035C01"), QStringLiteral("b035B06"), QStringLiteral("b035A07"),
                                     QStringLiteral("b035B11"), QStringLiteral("b035E05"), QStringLiteral("b035E07"),
                                     QStringLiteral("b035К"),   QStringLiteral("b035Р"),   QStringLiteral("b035ОА"),
                                     QStringLiteral("b035С"),   QStringLiteral("b035П")};
    static const QStringList roles{QStringLiteral("C01"), QStringLiteral("B06"), QStringLiteral("A07"),
                                   QStringLiteral("B11"), QStringLiteral("E08"), QStringLiteral("E07"),
                                   QStringLiteral("A06"), QStringLiteral("A09"), QStringLiteral("E01"),
                                   QStringLiteral("A03"), QStringLiteral("D01")};
    const QStringList byRole = ReadContributorsByRole(doc, p, roles);
    for (int k = 0; k < 4; ++k)
        put(roleIds[k], byRole[k]);
    put(QStringLiteral("b225"), ReadPackaging(doc, p));
    for (int k = 4; k < roles.size(); ++k)
        put(roleIds[k], byRole[k]);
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
    const QList<Onix30Field>& fields = Onix30Fields();
    const QStringList onix30 = ReadOnix30Fields(doc, p);
    for (qsizetype k = 0; k < fields.size(); ++k)
        put(fields[k].attrId, onix30[k]);

    r.links = {{ReadMediaFileLink(doc, p, QStringLiteral("04")), QStringLiteral("04")},
               {ReadMediaFileLink(doc, p, QStringLiteral("07")), QStringLiteral("07")}};
    const int pictures = ReadPictureCount(doc, p);
    for (int k = 0; k < pictures; ++k)
        r.links.append({ReadPicture(doc, p, k).link, QStringLiteral("04")});
    return r;
}

// ---- the file, read in two passes ----

// Whitespace-only text beside elements is layout: it goes as the document
// loader drops it. Called for each element as it ends, so for a whole tree.
void dropBlankChildren(xmlNode* element)
{
    bool hasElement = false;
    for (xmlNode* c = element->children; c && !hasElement; c = c->next)
        hasElement = c->type == XML_ELEMENT_NODE;
    for (xmlNode* c = element->children; hasElement && c;) {
        xmlNode* following = c->next;
        if (c->type == XML_TEXT_NODE && xmlIsBlankNode(c)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = following;
    }
}

bool named(const xmlChar* name, const char* what)
{
    return std::strcmp(reinterpret_cast<const char*>(name), what) == 0;
}

// One pass over the file with SAX. Only the subtrees of the root's children
// that the pass wants are built, into the parser's document; the rest of the
// file is parsed (so every fault is still found) but builds nothing.
struct FilePass {
    virtual ~FilePass() = default;
    // The root element's name; `buildRoot` makes it an element of the tree.
    virtual void rootElement(const xmlChar*) {}
    // Whether to build this child of the root.
    virtual bool wants(const xmlChar* name) = 0;
    // A wanted child, complete; it stays the pass's until it is freed.
    virtual void built(xmlNode* element) = 0;

    bool buildRoot = false;
    int depth = 0; // of the element being read: 0 = the root
    bool building = false;
    bool refused = false; // an entity declared or referred to
    bool stopped = false;
    xmlParserCtxtPtr ctxt = nullptr;

    // False when the file is not well-formed to its end or refers to entities.
    bool run(const QString& fileName);

private:
    static FilePass& of(void* ctx) { return *static_cast<FilePass*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }
    static void refuse(void* ctx)
    {
        of(ctx).refused = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
    }
    bool inTree() const { return building || (depth == 0 && buildRoot); }
    static void start(void* ctx, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri, int nbNs,
                      const xmlChar** ns, int nbAttrs, int nbDefaulted, const xmlChar** attrs)
    {
        FilePass& p = of(ctx);
        const int depth = p.depth++;
        if (p.stopped)
            return;
        if (depth == 0)
            p.rootElement(name);
        else if (depth == 1)
            p.building = p.wants(name);
        if (p.building || (depth == 0 && p.buildRoot))
            xmlSAX2StartElementNs(ctx, name, prefix, uri, nbNs, ns, nbAttrs, nbDefaulted, attrs);
    }
    static void end(void* ctx, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri)
    {
        FilePass& p = of(ctx);
        --p.depth;
        if (p.stopped || !p.inTree())
            return;
        xmlNode* element = static_cast<xmlParserCtxtPtr>(ctx)->node;
        dropBlankChildren(element);
        xmlSAX2EndElementNs(ctx, name, prefix, uri);
        if (p.depth == 1) {
            p.building = false;
            p.built(element);
        }
    }
};

void silentError(void*, const char*, ...) {}
void silentStructuredError(void*, xmlErrorPtr) {}

int readFromFile(void* file, char* buffer, int len)
{
    const size_t n = std::fread(buffer, 1, size_t(len), static_cast<FILE*>(file));
    return n == 0 && std::ferror(static_cast<FILE*>(file)) ? -1 : int(n);
}

int closeFile(void* file)
{
    std::fclose(static_cast<FILE*>(file));
    return 0;
}

// The document loader's options: no network, blank text dropped, CDATA as
// text, no messages; entity declarations and references are refused.
bool FilePass::run(const QString& fileName)
{
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startDocument = xmlSAX2StartDocument;
    sax.startElementNs = start;
    sax.endElementNs = end;
    sax.entityDecl = [](void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) { refuse(ctx); };
    sax.unparsedEntityDecl = [](void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {
        refuse(ctx);
    };
    sax.reference = [](void* ctx, const xmlChar*) { refuse(ctx); };
    sax.characters = [](void* ctx, const xmlChar* ch, int len) {
        if (of(ctx).building)
            xmlSAX2Characters(ctx, ch, len);
    };
    sax.comment = [](void* ctx, const xmlChar* value) {
        if (of(ctx).building)
            xmlSAX2Comment(ctx, value);
    };
    sax.processingInstruction = [](void* ctx, const xmlChar* target, const xmlChar* data) {
        if (of(ctx).building)
            xmlSAX2ProcessingInstruction(ctx, target, data);
    };
    sax.warning = silentError;
    sax.error = silentError;
    sax.fatalError = silentError;
    sax.serror = silentStructuredError;
    FILE* file = std::fopen(QFile::encodeName(fileName).constData(), "rb");
    if (!file)
        return false;
    // On failure the input, and with it the file, is closed already.
    ctxt = xmlCreateIOParserCtxt(&sax, nullptr, readFromFile, closeFile, file, XML_CHAR_ENCODING_NONE);
    if (!ctxt)
        return false;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA);
    ctxt->vctxt.error = silentError;
    ctxt->vctxt.warning = silentError;
    ctxt->_private = this;
    xmlParseDocument(ctxt);
    const bool ok = ctxt->wellFormed && !refused && !stopped && depth == 0;
    if (ctxt->myDoc)
        xmlFreeDoc(ctxt->myDoc);
    xmlFreeParserCtxt(ctxt);
    ctxt = nullptr;
    return ok;
}

// The first pass: the file must be well-formed to its end and declare and
// refer to no entity before anything is stored. It builds nothing but a copy
// of the first Header, and counts the Products under the root.
struct FileScan : FilePass {
    QString root;
    int count = 0;
    TXMLDocument headerDoc;
    XmlNode header = nullptr;

    void rootElement(const xmlChar* name) override { root = QString::fromUtf8(reinterpret_cast<const char*>(name)); }
    bool wants(const xmlChar* name) override
    {
        if (named(name, "Product")) {
            ++count;
            return false;
        }
        return !header && named(name, "Header");
    }
    void built(xmlNode* element) override
    {
        // The parser's document goes with the parser.
        xmlUnlinkNode(element);
        if (XmlNode root = headerDoc.NewDocument(QStringLiteral("Message"), QString())) {
            header = xmlDocCopyNode(element, headerDoc.handle(), 1);
            if (header)
                xmlAddChild(root, header);
        }
        xmlFreeNode(element);
    }
};

// The second pass, on a thread of its own: each Product under the root is
// built as a small tree, read into a ProductRecord and freed; the records
// wait in a short queue for the importing thread, so the file is never held
// whole and parsing and reading overlap with storing.
class ProductFeed {
public:
    explicit ProductFeed(QString fileName) : m_file(std::move(fileName))
    {
        xmlInitParser(); // before libxml2 is used from a second thread
        m_worker = std::thread([this] { readFile(); });
    }
    ~ProductFeed()
    {
        m_ready.stop();
        m_worker.join();
    }
    ProductFeed(const ProductFeed&) = delete;
    ProductFeed& operator=(const ProductFeed&) = delete;

    // The next product in file order; false at the end of the file. A
    // reader's failure comes out here, after the products before it.
    bool next(ProductRecord& out) { return m_ready.pop(out); }

private:
    struct Products : FilePass {
        explicit Products(ProductFeed& f) : feed(f) { buildRoot = true; } // the namespaces in scope
        bool wants(const xmlChar* name) override { return named(name, "Product"); }
        void built(xmlNode* product) override
        {
            xmlUnlinkNode(product);
            if (!feed.deliver(product)) {
                stopped = true;
                xmlStopParser(ctxt);
            }
        }
        ProductFeed& feed;
    };

    void readFile()
    {
        Products pass(*this);
        pass.run(m_file);
        m_ready.finish();
    }

    // Reads and frees the product; false when reading is to stop.
    bool deliver(xmlNode* product)
    {
        ProductRecord record;
        std::exception_ptr error;
        try {
            record = readProduct(m_doc, product);
        } catch (...) {
            error = std::current_exception();
        }
        xmlFreeNode(product);
        if (error) {
            m_ready.finish(error);
            return false;
        }
        return m_ready.push(std::move(record));
    }

    const QString m_file;
    const TXMLDocument m_doc; // the readers' document argument; the products live in the parser's
    platform::ReadAheadQueue<ProductRecord> m_ready{32};
    std::thread m_worker; // last: started when everything above exists
};

} // namespace

bool TTomarelXML::LoadPriceList(bool relativeLinks, OverwriteQuestion& question)
{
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
    m_loaded = 0;
    const Counterparty recipient = Recipient();
    if (!recipient.found)
        return false;
    const Counterparty owner = Owner();
    const QDir xmlFolder = QFileInfo(fileName).absoluteDir();
    const QString pictureFolder = QDir(m_dm.workstationFolder()).filePath(pricemsg::PicturesFolder);
    QDir().mkpath(pictureFolder);

    struct Finally {
        TTomarelXML& x;
        ~Finally() { x.progressPos(0); }
    } finally{*this};

    if (!QFileInfo(fileName).isFile())
        throw platform::TomarelError(pricemsg::CannotLoad + fileName);
    const TXMLDocument doc; // the header readers' document argument
    FileScan scan;
    const bool readable = scan.run(fileName) && !scan.root.isEmpty();
    const bool knownRoot = scan.root == QLatin1String("ONIXMessage") || scan.root == QLatin1String("RUSONIXMessage");
    const int count = readable && knownRoot ? scan.count : 0;
    if (count == 0)
        throw platform::TomarelError(pricemsg::NoProducts);
    // The note of an ONIXMessage header decides; RUSONIXMessage is never legacy.
    const bool legacy = scan.root == QLatin1String("ONIXMessage") && IsLegacyNote(ReadMessageNote(doc, scan.header));
    progressMax(count);

    QSqlDatabase db = m_dm.database();
    Refs& r = refs();
    ImportStatements st(db);
    RelaxedSync relaxed(db);
    // The row's column of each mirrored attribute.
    QHash<QString, int> mirrorColumn;
    for (int k = 0; k < kRowMirrors.size(); ++k)
        mirrorColumn.insert(kRowMirrors[k], kFirstRowMirror + k);
    for (int k = 0; k < st.extraMirrors.size(); ++k)
        mirrorColumn.insert(st.extraMirrors[k], kRowColumns + k);
    QStringList picturesToCopy;
    bool answeredForAll = false;
    OverwriteChoice choice; // "Все поля" on until a dialog says otherwise
    NowText nowText;

    ProductFeed feed(fileName);
    for (int i = 0; i < count; ++i) {
        progressPos(i + 1);
        processEvents();
        ProductRecord pr;
        if (!feed.next(pr))
            break;
        const QString& article = pr.article;

        const qlonglong existing = st.findProduct(article);

        if (existing) {
            if (!answeredForAll) {
                choice = question.AskOverwrite(article);
                if (choice.answer == OverwriteAnswer::No)
                    continue;
                if (choice.answer == OverwriteAnswer::Cancel)
                    return false;
                answeredForAll = choice.answer == OverwriteAnswer::YesForAll;
            }
        }

        const double price = pr.price;
        double discount = pr.discount;
        if (discount == 0)
            discount = recipient.discount;

        Transaction tx(db, st);
        if (existing && !choice.allFields) {
            // Partial update: only the chosen trade fields and the date.
            QStringList sets{QStringLiteral("DATE_UPDATE = ?")};
            QVariantList values{nowText()};
            if (choice.prices) {
                bool derived = true;
                const double cost = costOf(price, discount, &derived);
                if (derived) {
                    sets << QStringLiteral("COST = ?");
                    values << cost;
                }
                sets << QStringLiteral("DISCOUNT_DIF = ?");
                values << roundInt(discount);
            }
            if (choice.pack) {
                sets << QStringLiteral("PACK_QUANTITY = ?");
                values << roundInt(pr.pack);
            }
            if (choice.stock) {
                sets << QStringLiteral("QTY = ?");
                values << roundInt(pr.stock);
            }
            QSqlQuery q(db);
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
        if (existing) {
            // Replaced as a whole: the old row goes with its values and pictures.
            for (QSqlQuery* q : {&st.deleteProduct, &st.deleteValues, &st.deleteMedia}) {
                q->addBindValue(existing);
                execOrThrow(*q);
            }
        }

        // ---- new record ----
        // Description type.
        const QString& form = pr.form;
        int type = 1;
        if (!pr.seriesIssn.isEmpty()) {
            type = 19;
        } else {
            type = r.TypeOfProductForm(form);
        }
        bool statusOk = false;
        int status = pr.status.toInt(&statusOk);
        if (!statusOk)
            status = 0;
        if (legacy && status == 4)
            status = 5;
        const QString now = nowText();
        QVariantList row{type,
                         status,
                         pr.availability,
                         owner.inn,
                         now,
                         now,
                         article,
                         pr.barcode,
                         pr.title,
                         pr.author,
                         pr.isbn,
                         pr.annotation,
                         costOf(price, discount),
                         roundInt(discount),
                         roundInt(pr.pack),
                         roundInt(pr.stock),
                         roundInt(pr.tax)};

        QList<AttrValue> values;
        values.reserve(pr.values.size() + 1);
        QHash<std::pair<QString, int>, int> at; // (id, seq) -> position in values
        at.reserve(pr.values.size() + 1);
        auto put = [&](const QString& id, const QString& value, int seq = 0) {
            if (value.isEmpty())
                return;
            const std::pair<QString, int> key{id, seq};
            if (const auto it = at.constFind(key); it != at.constEnd()) {
                values[*it].value = value; // the later place of the same value wins
                return;
            }
            at.insert(key, int(values.size()));
            values.append({id, seq, value});
        };

        // Binding or carrier text.
        const QString& formDescription = pr.formDescription;
        if (isBookType(type)) {
            const QString cover = r.CoverText(form);
            put(QStringLiteral("F010b"), cover.isEmpty() ? formDescription : cover);
        } else if (type >= 32 && type <= 40) {
            if (!formDescription.isEmpty())
                put(QStringLiteral("M036"), formDescription);
            else if (!form.isEmpty())
                put(QStringLiteral("M036"), r.CoverText(form));
            else
                put(QStringLiteral("M036"), r.CoverText(r.typeForm.value(type)));
        }
        for (const AttrValue& v : pr.values)
            put(v.id, v.value, v.seq);

        // Stored as the dictionary's text when given as one of its codes; the
        // row is written once with the mirrored columns already in step.
        row.resize(kRowColumns + st.extraMirrors.size(), QVariant(QMetaType(QMetaType::QString)));
        for (AttrValue& v : values) {
            const QString text = r.CodeToValue(v.id, v.value);
            if (!text.isEmpty())
                v.value = text;
            if (v.seq == 0)
                if (const auto it = mirrorColumn.constFind(v.id); it != mirrorColumn.constEnd())
                    row[*it] = v.value;
        }
        const qlonglong productNo = st.insertRow(row);
        st.insertValues(productNo, values);

        // Pictures lying beside the XML file.
        for (const auto& [link, mediaType] : pr.links) {
            const QString source = pictureSource(xmlFolder, link);
            if (source.isEmpty())
                continue;
            const QString name = QFileInfo(source).fileName();
            const QString stored = relativeLinks ? pricemsg::PicturesFolder + QLatin1Char('\\') + name
                                                 : QDir(pictureFolder).filePath(name);
            st.insertMedia.addBindValue(productNo);
            st.insertMedia.addBindValue(mediaType);
            st.insertMedia.addBindValue(stored);
            execOrThrow(st.insertMedia);
            picturesToCopy.append(source);
        }
        tx.commit();
        ++m_loaded;
    }

    const QDir pictures(pictureFolder);
    for (const QString& source : picturesToCopy) {
        const QString target = pictures.filePath(QFileInfo(source).fileName());
        if (QFileInfo(target).absoluteFilePath() == source)
            continue;
        CopyReplacing(source, target);
    }
    m_dialogs.inform(pricemsg::Loaded.arg(m_loaded), platform::kCaptionInfo);
    return true;
}

} // namespace tomarel::onix
