#pragma once

#include "onix/onix_functions.h"
#include "onix/product_values.h"
#include "onix/xml_document.h"

#include <QDateTime>
#include <QString>

// ONIX writers: the header of a message and the elements of one product, in
// the ONIX 2.1 (flat) or ONIX 3.0 (composite) form. The product writers take
// the dialect and where their problems go in a WriteContext; the header
// writers take the dialect alone. None of them raises: the four checked
// values (article, barcode, ISBN, year) report their message to the
// context, and the element is written all the same.
namespace tomarel::onix {

// ---- header writers (dialect: 0 = ONIX 2.1, 1 = ONIX 3.0) ----
void WriteSenderIdentifier(TXMLDocument& doc, XmlNode header, const QString& inn, int dialect);
void WriteSenderName(TXMLDocument& doc, XmlNode header, const QString& name, int dialect);
void WriteAddresseeIdentifier(TXMLDocument& doc, XmlNode header, const QString& inn, int dialect);
void WriteAddresseeName(TXMLDocument& doc, XmlNode header, const QString& name, int dialect);
void WriteMessageNumber(TXMLDocument& doc, XmlNode header, const QString& number, int dialect);
// Nothing for an invalid (null) date-time.
void WriteSentDate(TXMLDocument& doc, XmlNode header, const QDateTime& sent, int dialect);
void WriteMessageNote(TXMLDocument& doc, XmlNode header, const QString& note, int dialect);

// ---- the whole product ----
// Appends the elements of one product to `product` (an existing `Product`
// element) by calling every writer below in the order of the message.
void WriteProductElements(TXMLDocument& doc, XmlNode product, const ProductSource& source,
                          const WriteContext& context);
// Makes `tree` one `Product` with the product's elements (what the streaming
// writer takes, TXMLStreamWriter::WriteTree).
void WriteProductTree(XmlTree& tree, const ProductSource& source, const WriteContext& context);
// Appends `Product` to `parent`, fills it and returns it.
XmlNode WriteProduct(TXMLDocument& doc, XmlNode parent, const ProductSource& source, const WriteContext& context);

// ---- single writers ----
// One row (1-157) of the product mapping with its one text value, as
// WriteProductElements writes it: the row's coding (status padding,
// packaging, age mark, aspect ratio, carrier format, ...) and checks apply.
// Rows 5 and 6 take their second value only through WriteTitle and
// WriteContributor; 32 ignores the value; 158-161 and unknown rows write
// nothing here (prices, stock, pack and pictures have their own writers).
void WriteMappedValue(TXMLDocument& doc, XmlNode product, int row, const QString& value, const WriteContext& context);

void WriteRecordReference(TXMLDocument& doc, XmlNode product, const QString& value, const WriteContext& context);
void WriteNotificationType(TXMLDocument& doc, XmlNode product, const QString& statusNo, const WriteContext& context);
void WriteBarcode(TXMLDocument& doc, XmlNode product, const QString& barcode, const WriteContext& context);
void WriteIsbn(TXMLDocument& doc, XmlNode product, const QString& isbn, const WriteContext& context);
void WriteTitle(TXMLDocument& doc, XmlNode product, const QString& title, const QString& subtitle,
                const WriteContext& context);
void WriteContributor(TXMLDocument& doc, XmlNode product, const QString& role, const QString& keyNames,
                      const QString& namesBeforeKey, const WriteContext& context);
// The further authors of a statement of responsibility, then the statement.
void WriteAuthorList(TXMLDocument& doc, XmlNode product, const QString& statement, const WriteContext& context);
// Row 32: `ProductContentType` "10" of a book, 3.0 only.
void WriteBookContentType(TXMLDocument& doc, XmlNode product, const WriteContext& context);
void WriteProductForm(TXMLDocument& doc, XmlNode product, const QString& form, const WriteContext& context);
void WriteLanguage(TXMLDocument& doc, XmlNode product, const QString& role, const QString& code,
                   const WriteContext& context);
void WriteAvailability(TXMLDocument& doc, XmlNode product, const QString& status, const WriteContext& context);
// cost and price as in the product row, tax in whole percent, discount in percent.
void WritePrices(TXMLDocument& doc, XmlNode product, double cost, int tax, double price, double discount,
                 const WriteContext& context);
void WriteStock(TXMLDocument& doc, XmlNode product, double qty, const WriteContext& context);
void WritePackQuantity(TXMLDocument& doc, XmlNode product, double packQuantity, const WriteContext& context);
// 2.1: a `MediaFile` for media types "04" and "07" only; 3.0: a
// `SupportingResource` for every picture.
void WritePicture(TXMLDocument& doc, XmlNode product, const Picture& picture, const WriteContext& context);

// ---- value coding ----
// (The code families shared with the readers and the import: values/code_families.h.)
QString StripAgeMark(const QString& value); // "16+" -> "16"
// The further authors of a statement of responsibility: (key names, names before key).
QList<QPair<QString, QString>> ParseAuthorList(const QString& statement);
// (100 - discount) * cost / 100, rounded to cents with halves to even.
double DiscountedAmount(double cost, double discount);
// Shortest form of a number, with the workstation's separator in 2.1 and "." in 3.0.
QString FormatOnixNumber(double value, int dialect);

} // namespace tomarel::onix
