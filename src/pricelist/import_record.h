#pragma once

// What the import takes out of one Product, and the reading of a standard
// ONIX 3.0 (EDItEUR) product by the standard's meanings.

#include "onix/xml_document.h"
#include "store/exchange.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tomarel::pricelist {

using AttrValue = store::ExchangeValue;

// Everything the import takes out of one Product, read before the catalogue
// is touched. The readers are pure functions of the node, so this can be done
// on the reading thread while the product before is being stored.
struct ProductRecord {
    QString article, status, availability, barcode, title, author, isbn, annotation;
    QString form, formDescription, seriesIssn;
    double price = 0, discount = 0, pack = 0, stock = 0, tax = 0;
    // A standard file names the net price and the retail price themselves:
    // COST is then not derived from the discounted price.
    std::optional<double> cost, retail;
    int descriptionType = 0; // when the file tells it better than the product form
    QList<AttrValue> values; // non-empty values in the order they are stored
    // The values only ONIX 3.0 carries, after `values`: each is kept only
    // for a description type that carries its attribute.
    QList<AttrValue> classValues;
    QStringList problems; // what the readers could not take, for the protocol
    QList<QPair<QString, QString>> links; // picture link, media type
};

// Puts right what a standard ONIX 3.0 product means otherwise than the
// distributor's dialect, over a record the dialect's readers filled: status
// from PublishingStatus and ProductAvailability, COST from Price 05 with its
// Discount, PRICE from Price 02, the standard's contributor roles, age mark,
// copyright, subjects, dates and picture links.
void ApplyStandardMeanings(const onix::TXMLDocument& doc, onix::XmlNode product, ProductRecord& r);

} // namespace tomarel::pricelist
