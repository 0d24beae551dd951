#pragma once
// The price-list exchange's writes to the catalogue, the read transaction of
// its export and the CLIENTS row it names in a message's header. The export's reads are in values_ahead.h, the
// attributes and types it needs in the reference cache (tdm.h).

#include "platform/error.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace tomarel::store {

class TDM;

struct ClientRow {
    bool found = false;
    QString inn;
    QString name;
};
// The first CLIENTS row of the INN in CLIENT_NO order.
ClientRow FindClientByInn(TDM& dm, const QString& inn);

// The attributes each description type carries (DESCR_ATTR_TYPE), by TYPE_NO.
QHash<int, QSet<QString>> TypeAttributeBindings(TDM& dm);

// One read transaction for a walk over the catalogue, so that each look-up
// skips starting its own; none when the caller has a transaction open.
class ReadSnapshot {
public:
    explicit ReadSnapshot(TDM& dm);
    ~ReadSnapshot(); // release()
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    // Begun here: a second connection misses nothing this one has not committed.
    bool own() const { return m_open; }
    void release();

private:
    TDM& m_dm;
    bool m_open;
};

// One stored value of an imported product.
struct ExchangeValue {
    QString id;
    int seq = 0;
    QString value;
};

// A product as the import stores it: the PPUBLICATION row's own columns, its
// values and its pictures. The mirrored columns are not given: each takes
// the product's value of the same identifier with repeat number 0.
struct ImportedProduct {
    int descriptionType = 1;
    int status = 0;
    QString availability, inn, article, barcode, annotation;
    QString stamp; // DATE_INSERT and DATE_UPDATE
    double cost = 0;
    std::optional<double> price; // PRICE; NULL when the file names none
    int discountDif = 0, pack = 0, qty = 0, tax = 0;
    QList<ExchangeValue> values; // stored as given, one (id, seq) once
    struct Picture {
        QString typeCode, link; // a JPEG file by path
        QString source;         // the file whose bytes a server catalogue stores with it
    };
    QList<Picture> pictures;
};

// The columns a partial update changes: DATE_UPDATE always, the others when given.
struct TradeUpdate {
    QString stamp;
    std::optional<double> cost, price;
    std::optional<int> discountDif, pack, qty;
};

// The catalogue refused a product's row, value or picture: the text is the
// store's usual one; `field` names what was refused (an attribute
// identifier, a PPUBLICATION column, or empty when the database does not
// say), `detail` is the database's own words.
class ProductRefused : public platform::TomarelError {
public:
    ProductRefused(QString field, QString detail);
    QString field;
    QString detail;
};

// The import's statements, prepared once per run. Products are written in
// batches: each change is a savepoint of the batch's transaction, so a
// refused one is undone alone, and commit() makes the batch durable (a
// commit per product rewrote the same pages of the log for every product).
// Destroyed, it commits what is pending. While it exists a commit need not
// wait for the disk.
class ProductImport {
public:
    // Throws platform::TomarelError.
    explicit ProductImport(TDM& dm);
    ~ProductImport();
    ProductImport(const ProductImport&) = delete;
    ProductImport& operator=(const ProductImport&) = delete;

    // The first product of the article in PRODUCT_NO order; 0 when none.
    qlonglong find(const QString& article);
    // Stores the product, in place of `replaced` (0: none) with its values
    // and pictures; the new PRODUCT_NO. Throws platform::TomarelError, and
    // nothing has changed then (a mirrored column too narrow for its value
    // is refused before anything is written); ProductRefused when the
    // database refuses a row.
    qlonglong store(const ImportedProduct& product, qlonglong replaced = 0);
    void update(qlonglong productNo, const TradeUpdate& update);
    // The products stored or updated since the last commit, each whole.
    int pending() const;
    // Commits the batch; how many products it held (0 when a failure has
    // ended its transaction: those products are absent).
    int commit();

private:
    class Step;
    // The identifier of the first of the values the database refuses.
    QString refusedValue(const QList<ExchangeValue>& values, qlonglong productNo);

    struct Statements;
    TDM& m_dm;
    std::unique_ptr<Statements> m_st;
};

} // namespace tomarel::store
