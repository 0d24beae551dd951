/*
 * Converts between ONIX trade messages and plain records. An incoming order is read in two
 * independent steps, the header as one record and the positions one at a time through a callback.
 * Outgoing messages are built top down into a document that the builder first starts afresh: root,
 * Header, then CommercialDocument with its positions. The order message writes its position fields
 * even when they are empty, whereas the supply message leaves out empty texts and zero numbers.
 * The small helpers settle how missing or malformed numbers and dates are read.
 */
#include "onix/order_messages.h"

#include "onix/onix_functions.h"
#include "onix/onix_writers.h"
#include "platform/error.h"
#include "values/numbers.h"

#include <cmath>

namespace tomarel::onix {

namespace {

const QString kOrderRoot = QStringLiteral("ONIXMessage");
const QString kSupplyRoot = QStringLiteral("BookCommerceMessage");
const QString kNote = QStringLiteral("Tomarel 3.5");

// A missing element and a text that is no number both give 0, so a caller who must tell them apart
// has to look at the text itself, as is done for Amount.
double number(const TXMLDocument& doc, XmlNode node, const QString& path)
{
    return values::ParseFloatLenient(doc.ChildText(node, path), 0);
}

// Empty text stands for 0; other text must read as a number.
bool isNumberOrEmpty(const QString& text)
{
    // Parsing twice with different fallbacks shows whether the fallback was used. "abc" gives 0
    // and then 1, equal to both fallbacks, so it is no number. "0" gives 0 both times, and the
    // second test accepts it because 0 is not 1. "1" already passes the first test.
    return text.trimmed().isEmpty() || values::ParseFloatLenient(text, 0) != 0
        || values::ParseFloatLenient(text, 1) != 1;
}

// A date that cannot be parsed becomes a null QDate instead of an exception, which lets
// ReadOrderHeader go on to the next candidate element. Other exception types still pass through.
QDate readDate(const QString& text)
{
    try {
        return ParseOnixDate(text);
    } catch (const platform::TomarelError&) {
        return {};
    }
}

// Appends the element when the text is not empty.
void addPresent(TXMLDocument& doc, XmlNode parent, const QString& name, const QString& text)
{
    if (!text.isEmpty())
        doc.AddElement(parent, name, text);
}

// A zero leaves no element behind, so in the finished message a value of 0 looks the same as a
// value that was not set.
void addNonZero(TXMLDocument& doc, XmlNode parent, const QString& name, double value)
{
    if (value != 0)
        doc.AddElement(parent, name, MessageNumberText(value));
}

} // namespace

QString MessageNumberText(double value)
{
    return values::FloatToLocalStr(value);
}

// Halves are rounded away from zero: 2.5 gives "3" and -2.5 gives "-3". The digits come from
// QString::number and so do not depend on the locale.
QString MessageWholeText(double value)
{
    return QString::number(qlonglong(std::llround(value)));
}

// Checks nothing and rejects nothing: the caller has to judge isOrder, hasHeader and positionCount
// before going on to ReadOrderPositions.
OrderHeaderIn ReadOrderHeader(const TXMLDocument& doc)
{
    OrderHeaderIn h;
    h.isOrder = doc.DocChildText(QStringLiteral("ONIXMessage/CommercialDocument/DocumentType")) == QLatin1String("Order");
    h.positionCount = doc.DocCountNodes(QStringLiteral("ONIXMessage/CommercialDocument/Position"));
    const XmlNode header = doc.DocSelectNode(QStringLiteral("ONIXMessage/Header"));
    h.hasHeader = header != nullptr;
    // The order of the names is their precedence. Each try overwrites h.date, so if none of them
    // reads, the null date of the last try is what remains.
    for (const char* name : {"SentDate", "MessageDate", "SentDateTime"}) {
        h.date = readDate(doc.ChildText(header, QString::fromLatin1(name)));
        if (h.date.isValid())
            break;
    }
    h.number = doc.ChildText(header, QStringLiteral("MessageNumber"));
    // An empty MessageNumber falls back in the same way as a missing one.
    if (h.number.isEmpty())
        h.number = doc.DocChildText(QStringLiteral("ONIXMessage/CommercialDocument/Number"));
    h.destination = doc.DocChildText(QStringLiteral("ONIXMessage/CommercialDocument/Destination"));
    return h;
}

// The record passed to the callback is a local of one loop turn, so a callback that wants to keep
// it must copy it.
void ReadOrderPositions(const TXMLDocument& doc, const std::function<void(int, const OrderPosition&)>& each)
{
    const XmlNode commercial = doc.DocSelectNode(QStringLiteral("ONIXMessage/CommercialDocument"));
    int index = 0;
    for (XmlNode node : doc.SelectNodes(commercial, QStringLiteral("Position"))) {
        OrderPosition p;
        p.article = doc.ChildText(node, QStringLiteral("RecordReference"));
        p.ean = doc.ChildText(node, QStringLiteral("EAN13"));
        p.isbn = doc.ChildText(node, QStringLiteral("ISBN"));
        p.name = doc.ChildText(node, QStringLiteral("ProductName"));
        p.amountText = doc.ChildText(node, QStringLiteral("Amount"));
        // The text, the number and the flag are kept together so that a bad amount can be told
        // from an absent one. "abc" gives amount 0 with amountIsNumber false, while an empty text
        // gives amount 0 with amountIsNumber true.
        p.amount = values::ParseFloatLenient(p.amountText, 0);
        p.amountIsNumber = isNumberOrEmpty(p.amountText);
        p.price = number(doc, node, QStringLiteral("Price"));
        p.recommendedPrice = number(doc, node, QStringLiteral("RecommendedPrice"));
        p.tax = number(doc, node, QStringLiteral("Tax/Rate"));
        // Messages built by BuildOrderMessage carry the rate only in TaxRatePercent1 and so arrive
        // through this fallback. An explicit Tax/Rate of 0 also leads here.
        if (p.tax == 0)
            p.tax = number(doc, node, QStringLiteral("TaxRatePercent1"));
        p.salePlace = doc.ChildText(node, QStringLiteral("SalePlace"));
        // Looks for the same Subject group that BuildOrderMessage writes, with scheme identifier
        // 24 and scheme name KTK. Both places have to change together.
        p.ktk = ChildTextWhere2(doc, node, QStringLiteral("Subject"), QStringLiteral("SubjectCode"), QStringLiteral("24"),
                                QStringLiteral("SubjectSchemeIdentifier"), QStringLiteral("KTK"),
                                QStringLiteral("SubjectSchemeName"));
        each(index++, p);
    }
}

void BuildOrderMessage(TXMLDocument& doc, const OrderMessage& order)
{
    const XmlNode root = doc.NewDocument(kOrderRoot, QString());
    // The four identity elements all carry the distributor's INN.
    const XmlNode header = doc.AddElement(root, QStringLiteral("Header"), QString());
    for (const char* name : {"FromSAN", "FromCompany", "ToSAN", "ToCompany"})
        doc.AddElement(header, QString::fromLatin1(name), order.distributorInn);
    doc.AddElement(header, QStringLiteral("MessageDate"), order.dateText);
    doc.AddElement(header, QStringLiteral("MessageNumber"), order.number);
    doc.AddElement(header, QStringLiteral("MessageNote"), kNote);
    doc.AddElement(header, QStringLiteral("DefaultLanguageOfText"), QStringLiteral("рус"));

    const XmlNode document = doc.AddElement(root, QStringLiteral("CommercialDocument"), QString());
    doc.AddElement(document, QStringLiteral("Number"), order.number);
    doc.AddElement(document, QStringLiteral("DocumentType"), QStringLiteral("Order"));
    doc.AddElement(document, QStringLiteral("ContractNum"), QString());
    // Adds one party to the document. The groups appear in the order of the calls, the buyer being
    // the distributor and the seller the owner.
    const auto contragent = [&](const QString& role, const QString& id, const QString& name) {
        const XmlNode c = doc.AddElement(document, QStringLiteral("Contragent"), QString());
        doc.AddElement(c, QStringLiteral("Role"), role);
        doc.AddElement(c, QStringLiteral("ID"), id);
        doc.AddElement(c, QStringLiteral("Name"), name);
    };
    contragent(QStringLiteral("Buyer"), order.distributorInn, order.distributorName);
    contragent(QStringLiteral("Saler"), order.ownerInn, order.ownerName);
    for (const OrderPosition& p : order.positions) {
        const XmlNode pos = doc.AddElement(document, QStringLiteral("Position"), QString());
        doc.AddElement(pos, QStringLiteral("RecordReference"), p.article);
        doc.AddElement(pos, QStringLiteral("EAN13"), p.ean);
        doc.AddElement(pos, QStringLiteral("ISBN"), p.isbn);
        // Amount and tax are written as whole numbers, so a fraction is lost on the way out: an
        // amount of 2.4 is written as 2. The two prices keep their fractions.
        doc.AddElement(pos, QStringLiteral("Amount"), MessageWholeText(p.amount));
        doc.AddElement(pos, QStringLiteral("Price"), MessageNumberText(p.price));
        doc.AddElement(pos, QStringLiteral("RecommendedPrice"), MessageNumberText(p.recommendedPrice));
        doc.AddElement(pos, QStringLiteral("TaxRatePercent1"), MessageWholeText(p.tax));
        doc.AddElement(pos, QStringLiteral("ProductName"), p.name);
        doc.AddElement(pos, QStringLiteral("SalePlace"), p.salePlace);
        doc.AddElement(pos, QStringLiteral("PackQuantity"), QStringLiteral("0"));
        // Without a code the whole Subject group is left out, so that no scheme stands there
        // without its value.
        if (!p.ktk.isEmpty()) {
            const XmlNode subject = doc.AddElement(pos, QStringLiteral("Subject"), QString());
            doc.AddElement(subject, QStringLiteral("SubjectSchemeIdentifier"), QStringLiteral("24"));
            doc.AddElement(subject, QStringLiteral("SubjectSchemeName"), QStringLiteral("KTK"));
            doc.AddElement(subject, QStringLiteral("SubjectCode"), p.ktk);
        }
    }
}

void BuildSupplyMessage(TXMLDocument& doc, const SupplyMessage& supply)
{
    const XmlNode root = doc.NewDocument(kSupplyRoot, QString());
    const XmlNode header = doc.AddElement(root, QStringLiteral("Header"), QString());
    WriteSenderIdentifier(doc, header, supply.ownerInn, 0);
    WriteSenderName(doc, header, supply.ownerName, 0);
    WriteAddresseeIdentifier(doc, header, supply.buyerInn, 0);
    WriteAddresseeName(doc, header, supply.buyerName, 0);
    WriteMessageNumber(doc, header, supply.number, 0);
    doc.AddElement(header, QStringLiteral("SentDate"), FormatOnixDate(supply.sent));
    doc.AddElement(header, QStringLiteral("MessageNote"), kNote);

    const XmlNode document = doc.AddElement(root, QStringLiteral("CommercialDocument"), QString());
    // This type and the different root element keep ReadOrderHeader from taking a waybill for an
    // order.
    doc.AddElement(document, QStringLiteral("DocumentType"), QStringLiteral("PayableBill"));
    doc.AddElement(document, QStringLiteral("DocumentReference"), supply.documentReference);
    for (const SupplyPosition& p : supply.positions) {
        const XmlNode pos = doc.AddElement(document, QStringLiteral("Position"), QString());
        addPresent(doc, pos, QStringLiteral("RecordReference"), p.article);
        addPresent(doc, pos, QStringLiteral("EAN13"), p.ean);
        addPresent(doc, pos, QStringLiteral("ISBN"), p.isbn);
        addPresent(doc, pos, QStringLiteral("ProductName"), p.name);
        // Unlike the order's Amount, the quantity is not rounded: 2.5 stays fractional.
        addNonZero(doc, pos, QStringLiteral("Amount"), p.quantity);
        addNonZero(doc, pos, QStringLiteral("Price"), p.cost);
        addNonZero(doc, pos, QStringLiteral("RecommendedPrice"), p.price);
        // The test encloses the whole group, since a Tax element without a Rate would say nothing.
        // A rate of 0 therefore writes no Tax at all.
        if (p.nds != 0) {
            const XmlNode tax = doc.AddElement(pos, QStringLiteral("Tax"), QString());
            doc.AddElement(tax, QStringLiteral("TaxType"), QStringLiteral("VAT"));
            doc.AddElement(tax, QStringLiteral("Rate"), QString::number(p.nds));
        }
        if (p.pack != 0)
            doc.AddElement(pos, QStringLiteral("PackQuantity"), QString::number(p.pack));
        addPresent(doc, pos, QStringLiteral("GTDNo"), p.customsDeclaration);
        addPresent(doc, pos, QStringLiteral("CountryCode"), p.countryCode);
        addPresent(doc, pos, QStringLiteral("CountryName"), p.countryName);
    }
}

} // namespace tomarel::onix
