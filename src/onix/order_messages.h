#pragma once

// The element trees of the order message (read and written) and of the
// waybill message (written): the format alone, with values already taken
// from the catalogue. Storing and the questions are the trade side's.

#include "onix/xml_document.h"

#include <QDate>
#include <QString>

#include <vector>

namespace tomarel::onix {

// One Position of an order. Numbers that are not numbers read as 0.
struct OrderPosition {
    QString article, ean, isbn, name, salePlace, ktk;
    double amount = 0;           // as read; written as a whole number
    QString amountText;          // as written
    bool amountIsNumber = true;  // false: an Amount is there but reads as no number
    double price = 0;            // without VAT
    double recommendedPrice = 0;
    double tax = 0;              // Tax/Rate, or TaxRatePercent1 when that gives 0
};

// The header of an order message as read.
struct OrderHeaderIn {
    bool isOrder = false;   // DocumentType is exactly "Order"
    int positionCount = 0;
    bool hasHeader = false;
    QDate date;             // the first of SentDate, MessageDate, SentDateTime that reads; null: none
    QString number;         // MessageNumber, else CommercialDocument/Number
    QString destination;
};

OrderHeaderIn ReadOrderHeader(const TXMLDocument& doc);
// Every Position in document order; `each` gets its 0-based index.
void ReadOrderPositions(const TXMLDocument& doc, const std::function<void(int, const OrderPosition&)>& each);

struct OrderMessage {
    QString distributorInn, distributorName, ownerInn, ownerName;
    QString dateText; // the order date as short date text
    QString number;
    std::vector<OrderPosition> positions;
};
// Replaces the document by the order message.
void BuildOrderMessage(TXMLDocument& doc, const OrderMessage& order);

struct SupplyPosition {
    QString article, ean, isbn, name, customsDeclaration, countryCode, countryName;
    double quantity = 0, cost = 0, price = 0;
    int nds = 0, pack = 0;
};

struct SupplyMessage {
    QString ownerInn, ownerName, buyerInn, buyerName;
    QString number;
    QDate sent;
    QString documentReference; // the order number
    std::vector<SupplyPosition> positions;
};
// Replaces the document by the waybill message; its header always in the 2.1 form.
void BuildSupplyMessage(TXMLDocument& doc, const SupplyMessage& supply);

// A number of the messages: general form with the workstation's separator.
QString MessageNumberText(double value);
// A whole number of the messages.
QString MessageWholeText(double value);

} // namespace tomarel::onix
