/*
 * Moves orders and supplies between the store's datasets and XML files. Loading reads the whole
 * file, checks its positions and gathers the lines in memory before one StoreOrder() call, so a
 * refusal or a stop halfway stores no part of the order. Saving copies the current document and
 * its lines into a message, builds the XML from it and writes it under a name asked from the user.
 * The command functions at the end run these operations with their message boxes: false ends
 * quietly, and a TomarelError is shown as an error.
 */
#include "trade/order_exchange.h"

#include "onix/order_messages.h"
#include "onix/xml_document.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/locale.h"
#include "store/dataset/dataset.h"
#include "store/publication_sets.h"
#include "store/tdm.h"
#include "trade/document_files.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <vector>

namespace tomarel::trade {

namespace {

bool hasRow(store::Dataset& ds)
{
    // isOpen() comes first so that a closed set is not asked for its rows. The operations below
    // use this as their guard and return false without a message.
    return ds.isOpen() && !ds.isEmpty();
}

// Holds a set's notifications while a command changes it, on every path.
class HeldControls {
public:
    explicit HeldControls(store::Dataset& ds) : m_ds(ds) { m_ds.disableControls(); }
    ~HeldControls() { m_ds.enableControls(); }
    HeldControls(const HeldControls&) = delete;
    HeldControls& operator=(const HeldControls&) = delete;

private:
    store::Dataset& m_ds;
};

QString text(const store::RowRef& row, const char* field)
{
    return row.value(QString::fromLatin1(field)).toString();
}

double number(const store::RowRef& row, const char* field)
{
    // A NULL or a text that is no number comes out as 0.
    return row.value(QString::fromLatin1(field)).toDouble();
}

// A stored moment as the workstation's short date, with the time of day
// after it when there is one.
QString shortDateText(const QVariant& stored)
{
    QDateTime moment = stored.toDateTime();
    // The second try takes the text form that MarkSupplySaved() writes to DATE_UPDATE.
    if (!moment.isValid())
        moment = QDateTime::fromString(stored.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!moment.isValid())
        return {};
    QString out = moment.date().toString(platform::workstationLocale().shortDateFormat);
    // Midnight counts as no time of day, which suits the order dates stored by LoadOrderFile():
    // they are set to 00:00.
    if (moment.time() != QTime(0, 0))
        out += QLatin1Char(' ') + moment.time().toString(QStringLiteral("HH:mm:ss"));
    return out;
}

// A value of the file checked against the order's tables before anything is
// stored: no database text ever stands for it, and no double outside the int
// range is converted (that conversion is undefined).
class PositionChecks {
public:
    PositionChecks(int position, const QString& article) : m_position(QString::number(position)), m_article(article)
    {
    }
    int whole(double value, const QString& column) const
    {
        // No value means the number does not fit an int; the error then names the value, the
        // column, the position and the article.
        const std::optional<int> whole = store::roundToInt(value);
        if (!whole)
            throw invalid(value, column);
        return *whole;
    }
    double amount(double value, const QString& column) const
    {
        const std::optional<double> rounded = store::roundToMoney(value);
        if (!rounded)
            throw invalid(value, column);
        return *rounded;
    }
    // A quantity: a whole number, not below 0; an Amount that is no number is refused.
    int quantity(const onix::OrderPosition& p) const
    {
        const QString column = QStringLiteral("QTY");
        // Checked first because p.amount says nothing when the text was no number; the message
        // shows the text from the file.
        if (!p.amountIsNumber)
            throw invalid(p.amountText.trimmed(), column);
        // Tested before rounding, so -0.4 is refused and not taken as 0.
        if (p.amount < 0)
            throw invalid(p.amount, column);
        return whole(p.amount, column);
    }
    void fits(const QString& text, const QString& column, const QString& shownName) const
    {
        const int width = store::TDM::ColumnWidth(QStringLiteral("ORDERS_ITEMS"), column);
        // A width of 0 or less means no limit is known. StoredLength() is called just for texts
        // with more UTF-16 units than the width, and it decides: a text over by the first count
        // may still fit by the second.
        if (width > 0 && text.size() > width && store::TDM::StoredLength(text) > width)
            throw platform::TomarelError(trademsg::LongValue.arg(shownName, m_position, m_article).arg(width));
    }

private:
    platform::TomarelError invalid(double value, const QString& column) const
    {
        // Fifteen significant digits hide binary noise, so 0.1 + 0.2 is shown as 0.3.
        return invalid(QString::number(value, 'g', 15), column);
    }
    platform::TomarelError invalid(const QString& shown, const QString& column) const
    {
        return platform::TomarelError(trademsg::InvalidValue.arg(shown, column, m_position, m_article));
    }
    QString m_position;
    QString m_article;
};

// The bar goes back to 0 on every way out.
struct ProgressReset {
    // A reference, so the callback has to outlive this object. The destructor also runs while an
    // exception unwinds, so the callback must not throw there.
    const Progress& progress;
    ~ProgressReset()
    {
        if (progress)
            progress(0, 0);
    }
};

} // namespace

TTomarelXML::TTomarelXML(store::TDM& dm, platform::Dialogs& dialogs, Progress progress)
    : m_dm(dm), m_dialogs(dialogs), m_progress(std::move(progress))
{
}

void TTomarelXML::progress(int position, int maximum)
{
    if (m_progress)
        m_progress(position, maximum);
}

bool TTomarelXML::LoadOrder()
{
    // Checked before the dialog so that nobody picks a file in vain; LoadOrderFile() checks again
    // because it can be called on its own.
    if (!hasRow(m_dm.tbVarnel()))
        return false;
    const QString file =
        m_dialogs.openFileName(trademsg::LoadOrderCaption, m_dm.workstationFolder(), trademsg::XmlFilter);
    if (file.isEmpty())
        return false;
    return LoadOrderFile(file);
}

bool TTomarelXML::LoadOrderFile(const QString& fileName)
{
    // Cleared first, so a load that fails or is stopped does not leave the number of an earlier
    // order.
    m_orderNo = 0;
    if (!hasRow(m_dm.tbVarnel()))
        return false;
    const ProgressReset reset{m_progress};

    onix::TXMLDocument doc;
    const bool parsed = doc.LoadFromFile(fileName);
    // The header is read even after a failed parse, as both cases end in the same message. The
    // order of the checks below picks the message: a file with neither positions nor a header
    // reports the missing positions.
    const onix::OrderHeaderIn header = onix::ReadOrderHeader(doc);
    if (!parsed || !header.isOrder)
        throw platform::TomarelError(trademsg::NotAnOrder);
    if (header.positionCount == 0)
        throw platform::TomarelError(trademsg::NoPositions);
    if (!header.hasHeader)
        throw platform::TomarelError(trademsg::NoHeader);

    store::TDM::NewOrder order;
    order.dateInsert = QDateTime::currentDateTime();
    order.inn = m_dm.tbVarnel().value(QStringLiteral("INN")).toString();
    // Without a valid date in the file orderDate keeps its default.
    if (header.date.isValid())
        order.orderDate = QDateTime(header.date, QTime(0, 0));
    order.name = header.number;
    order.destination = header.destination;
    // Refused here, before the positions are read and the user is asked about missing articles.
    if (const int width = store::TDM::ColumnWidth(QStringLiteral("ORDERS"), QStringLiteral("ORDER_NAME"));
        width > 0 && store::TDM::StoredLength(order.name) > width)
        throw platform::TomarelError(trademsg::LongOrderNumber.arg(order.name).arg(width));

    std::vector<store::TDM::NewOrderLine> lines;
    // Maps a product to its index in lines; an index stays good when the vector grows, a pointer
    // would not.
    QHash<qlonglong, size_t> lineOfProduct;
    bool stopped = false;
    onix::ReadOrderPositions(doc, [&](int i, const onix::OrderPosition& p) {
        // The callback returns nothing and cannot end the walk, so after a stop the remaining
        // positions just fall through.
        if (stopped)
            return;
        progress(i + 1, header.positionCount);
        const qlonglong productNo = m_dm.FindProductByArticle(p.article);
        // A position skipped is not looked into.
        if (productNo == 0) {
            // Yes skips this one position and goes on; any other answer gives up the whole order.
            if (m_dialogs.ask(trademsg::MissingArticle.arg(p.article)) != platform::Answer::Yes)
                stopped = true;
            return;
        }
        const PositionChecks checks(i + 1, p.article);
        // Comes before the search for a repeat, so the quantity of a repeated position is checked
        // too.
        const int qty = checks.quantity(p);
        // A position repeated in the file adds to its line.
        if (const auto known = lineOfProduct.constFind(productNo); known != lineOfProduct.constEnd()) {
            // Added as doubles and checked again, so two lines of 2000000000 are refused and do
            // not overflow an int. The other fields of a repeat are ignored: the first position's
            // texts and prices stand.
            lines[*known].qty = checks.whole(double(lines[*known].qty) + qty, QStringLiteral("QTY"));
            return;
        }
        checks.fits(p.ean, QStringLiteral("BARCODE"), QStringLiteral("Штрих-код"));
        checks.fits(p.isbn, QStringLiteral("F010a"), QStringLiteral("ISBN"));
        checks.fits(p.name, QStringLiteral("PRODUCT_ID"), QStringLiteral("Наименование"));
        checks.fits(p.salePlace, QStringLiteral("SALE_PLACE"), QStringLiteral("Место продажи"));
        checks.fits(p.ktk, QStringLiteral("KTK"), QStringLiteral("КТК"));
        store::TDM::NewOrderLine l;
        l.productNo = productNo;
        l.article = p.article;
        l.barcode = p.ean;
        l.isbn = p.isbn;
        l.name = p.name;
        l.qty = qty;
        l.cost = checks.amount(p.price, QStringLiteral("COST"));
        l.price = checks.amount(p.recommendedPrice, QStringLiteral("PRICE"));
        l.tax = checks.whole(p.tax, QStringLiteral("TAX"));
        l.salePlace = p.salePlace;
        l.ktk = p.ktk;
        // Must come before push_back(): at this point lines.size() is the index the new line will
        // get.
        lineOfProduct.insert(productNo, lines.size());
        lines.push_back(std::move(l));
    });
    if (stopped)
        return false;

    store::Dataset& orders = m_dm.tbOrders();
    // Both sets stay held until the function returns, through the requery and the locate below,
    // and are released even if StoreOrder() throws.
    HeldControls heldOrders(orders);
    HeldControls heldLines(m_dm.tbOrderItems());
    m_orderNo = m_dm.StoreOrder(order, lines);
    m_orderName = order.name;
    // A closed order list is no failure: the order is stored, there is just no view to refresh.
    // With an open one the new order becomes the current row.
    if (orders.isOpen()) {
        orders.requery();
        orders.locate(QStringLiteral("ORDER_NO"), m_orderNo);
    }
    return true;
}

bool TTomarelXML::saveDocument(const onix::TXMLDocument& doc, const QString& caption, const QString& number)
{
    // The name chosen is the file written: the window's dialog adds ".xml"
    // to a bare name itself, a batch command's name stands as given.
    const QString file = m_dialogs.saveFileName(caption, m_dm.workstationFolder(), trademsg::XmlFilter,
                                                DocumentFileName(number, QStringLiteral("xml")));
    // An empty name means the user cancelled; the caller passes false on and no success box
    // appears.
    if (file.isEmpty())
        return false;
    if (!doc.SaveToFile(file))
        throw platform::TomarelError(trademsg::CannotWrite + file);
    // Set after a successful write, so it never names a file that could not be saved.
    m_savedFile = file;
    return true;
}

bool TTomarelXML::SaveOrder()
{
    store::Dataset& buyer = m_dm.tbVarnel();
    store::Dataset& owner = m_dm.tbOwner();
    store::Dataset& orders = m_dm.tbOrders();
    store::Dataset& lines = m_dm.tbOrderItems();
    // All four sets need a row; an order without lines is therefore not written.
    if (!hasRow(buyer) || !hasRow(owner) || !hasRow(orders) || !hasRow(lines))
        return false;
    const ProgressReset reset{m_progress};
    onix::OrderMessage m;
    // The client in tbVarnel() goes out as the distributor here and as the buyer in SaveSupply().
    m.distributorInn = buyer.value(QStringLiteral("INN")).toString();
    m.distributorName = buyer.value(QStringLiteral("CLIENT_NAME")).toString();
    m.ownerInn = owner.value(QStringLiteral("INN")).toString();
    m.ownerName = owner.value(QStringLiteral("CLIENT_NAME")).toString();
    m.dateText = shortDateText(orders.value(QStringLiteral("ORDER_DATE")));
    m.number = orders.value(QStringLiteral("ORDER_NAME")).toString();
    const int count = lines.recordCount();
    m.positions.reserve(count);
    for (int r = 0; r < count; ++r) {
        progress(r + 1, count);
        const store::RowRef row = lines.rowAt(r);
        onix::OrderPosition p;
        p.article = text(row, "RecordReference");
        p.ean = text(row, "BARCODE");
        p.isbn = text(row, "F010a");
        p.name = text(row, "PRODUCT_ID");
        p.salePlace = text(row, "SALE_PLACE");
        p.ktk = text(row, "KTK");
        p.amount = number(row, "QTY");
        // Same pairing as in LoadOrderFile(): the COST column is the message's price, and PRICE is
        // its recommended price. A supply's COST and PRICE keep their own names.
        p.price = number(row, "COST");
        p.recommendedPrice = number(row, "PRICE");
        p.tax = number(row, "TAX");
        m.positions.push_back(std::move(p));
    }
    onix::TXMLDocument doc;
    onix::BuildOrderMessage(doc, m);
    return saveDocument(doc, trademsg::SaveOrderCaption, m.number);
}

bool TTomarelXML::SaveSupply()
{
    store::Dataset& buyer = m_dm.tbVarnel();
    store::Dataset& owner = m_dm.tbOwner();
    store::Dataset& supplies = m_dm.tbSupply();
    store::Dataset& lines = m_dm.tbSupplyItems();
    if (!hasRow(buyer) || !hasRow(owner) || !hasRow(supplies) || !hasRow(lines))
        return false;
    const ProgressReset reset{m_progress};
    onix::SupplyMessage m;
    m.ownerInn = owner.value(QStringLiteral("INN")).toString();
    m.ownerName = owner.value(QStringLiteral("CLIENT_NAME")).toString();
    m.buyerInn = buyer.value(QStringLiteral("INN")).toString();
    m.buyerName = buyer.value(QStringLiteral("CLIENT_NAME")).toString();
    m.number = supplies.value(QStringLiteral("SUPPLY_NAME")).toString();
    // The day of saving, not a date from the supply's row.
    m.sent = QDate::currentDate();
    m.documentReference = supplies.value(QStringLiteral("DOCUMENT_REFERENCE")).toString();
    const int count = lines.recordCount();
    m.positions.reserve(count);
    for (int r = 0; r < count; ++r) {
        progress(r + 1, count);
        const store::RowRef row = lines.rowAt(r);
        onix::SupplyPosition p;
        p.article = text(row, "RecordReference");
        p.ean = text(row, "BARCODE");
        p.isbn = text(row, "F010a");
        p.name = text(row, "PRODUCT_ID");
        p.quantity = number(row, "QUANTITY");
        p.cost = number(row, "COST");
        p.price = number(row, "PRICE");
        // The casts cut off a fraction, and an empty field gives 0.
        p.nds = int(number(row, "NDS"));
        p.pack = int(number(row, "STANDART"));
        p.customsDeclaration = text(row, "CUSTOMS_DECLARATION");
        p.countryCode = text(row, "COUNTRY_CODE");
        p.countryName = text(row, "COUNTRY_OF_ORIGIN");
        m.positions.push_back(std::move(p));
    }
    onix::TXMLDocument doc;
    onix::BuildSupplyMessage(doc, m);
    return saveDocument(doc, trademsg::SaveSupplyCaption, m.number);
}

void MarkSupplySaved(store::TDM& dm)
{
    // Works on the current row, so the cursor must still be on the supply that SaveSupply() wrote.
    store::Dataset& supplies = dm.tbSupply();
    if (!hasRow(supplies))
        return;
    supplies.edit();
    supplies.setValue(QStringLiteral("STATUS_NO"), 2);
    supplies.setValue(QStringLiteral("DATE_UPDATE"),
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    supplies.post();
}

namespace {

// One operation, its success box, then what follows a success; an error
// goes to the error box.
bool runCommand(store::TDM& dm, platform::Dialogs& dialogs, const Progress& progress,
                bool (TTomarelXML::*operation)(), const QString& success)
{
    try {
        // A fresh object for each command: the order number, order name and saved file it keeps
        // are gone when the command ends.
        TTomarelXML x(dm, dialogs, progress);
        // False means a set without a row, a cancelled dialog or a load stopped by the user, so no
        // box is shown.
        if (!(x.*operation)())
            return false;
        dialogs.inform(success);
        return true;
    } catch (const platform::TomarelError& e) {
        dialogs.error(e.text());
        return false;
    }
}

} // namespace

bool LoadOrderCommand(store::TDM& dm, platform::Dialogs& dialogs, const Progress& progress)
{
    return runCommand(dm, dialogs, progress, &TTomarelXML::LoadOrder, trademsg::OrderLoaded);
}

bool SaveOrderCommand(store::TDM& dm, platform::Dialogs& dialogs, const Progress& progress)
{
    return runCommand(dm, dialogs, progress, &TTomarelXML::SaveOrder, trademsg::OrderSaved);
}

bool SaveSupplyCommand(store::TDM& dm, platform::Dialogs& dialogs, const Progress& progress)
{
    if (!runCommand(dm, dialogs, progress, &TTomarelXML::SaveSupply, trademsg::SupplySaved))
        return false;
    // Reached after the file has been written; a cancelled dialog or a failed write leaves the
    // supply's status as it was.
    MarkSupplySaved(dm);
    return true;
}

} // namespace tomarel::trade
