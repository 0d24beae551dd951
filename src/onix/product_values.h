#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tomarel::onix {

// One picture of a product, as the export hands it to the writers: the file
// exists and its size has been read already. Only the name without folder is
// written into the message.
struct Picture {
    QString fileName;  // full path or bare name
    QString mediaType; // MEDIA_FILE_TYPE_CODE: "04" cover, "07" other image, ...
    int width = 0;     // pixels
    int height = 0;    // pixels
};

// The values of one product as the ONIX writers consume them, independent of
// where they come from (the catalogue store during an export, a plain
// in-memory record in tests and round trips).
//
// Texts of the product row come through column() by their PPUBLICATION column
// name ("RecordReference", "STATUS_NO", "BARCODE", "F010a", "ANNOTATION",
// "AVAILABILITY_STATUS"); STATUS_NO is text because the writer pads it.
// The numbers of the row (COST, TAX, PRICE, QTY, PACK_QUANTITY) and the
// effective discount come as numbers through their own functions.
//
// attr() is called once per writer in the order of the writers; an
// implementation that maps dictionary codes and runs value checks (and so
// reports problems through the writers' context) reports them in that order.
class ProductSource {
public:
    virtual ~ProductSource() = default;

    // Text of a product-row column; empty when the column is null or unknown.
    virtual QString column(const QString& name) const = 0;
    // First value of an attribute of the general group, as exported: the
    // dictionary code when the value is a dictionary entry with a code, else
    // the stored value. Empty when the product has none.
    virtual QString attr(const QString& id) const = 0;
    // First value of one of "A001".."A007", exported as stored.
    virtual QString rightsAttr(const QString& id) const = 0;
    // Every value of a repeatable attribute ("ЯС", "M037") in sequence order,
    // each mapped as attr() maps it.
    virtual QStringList attrList(const QString& id) const = 0;

    virtual double cost() const = 0;         // COST
    virtual int tax() const = 0;             // TAX, whole percent
    virtual double price() const = 0;        // PRICE
    virtual double qty() const = 0;          // QTY
    virtual double packQuantity() const = 0; // PACK_QUANTITY
    // DISCOUNT_DIF of the row when set and not 0, else the distributor's discount.
    virtual double effectiveDiscount() const = 0;

    // DESCRIPTION_TYPE_NO of the row and that type's PRODUCT_FORM_ONIX_CODE;
    // the writer of the product form picks the final value from them.
    virtual int descriptionTypeNo() const = 0;
    virtual QString defaultProductForm() const = 0;

    // The pictures to write, in the order of the media-file rows; empty when
    // pictures are not included.
    virtual QList<Picture> pictures() const = 0;
};

// A product held in memory: what tests build and what the readers fill.
// All attributes, "A001".."A007" included, live in one map; rightsAttr() reads
// the same map as attr(). No dictionary mapping or checks are applied.
class ProductValues : public ProductSource {
public:
    void setColumn(const QString& name, const QString& value) { m_columns.insert(name, value); }
    // Replaces every value of the attribute by this one (an empty value removes it).
    void setAttr(const QString& id, const QString& value);
    // Appends a further value of a repeatable attribute (empty values are not kept).
    void addAttr(const QString& id, const QString& value);
    void setAttrList(const QString& id, const QStringList& values);
    void setCost(double v) { m_cost = v; }
    void setTax(int v) { m_tax = v; }
    void setPrice(double v) { m_price = v; }
    void setQty(double v) { m_qty = v; }
    void setPackQuantity(double v) { m_packQuantity = v; }
    void setEffectiveDiscount(double v) { m_discount = v; }
    void setDescriptionTypeNo(int v) { m_descriptionTypeNo = v; }
    void setDefaultProductForm(const QString& v) { m_defaultProductForm = v; }
    void addPicture(const Picture& p) { m_pictures.append(p); }
    void clear();

    const QHash<QString, QString>& columns() const { return m_columns; }
    const QHash<QString, QStringList>& attrs() const { return m_attrs; }

    QString column(const QString& name) const override { return m_columns.value(name); }
    QString attr(const QString& id) const override;
    QString rightsAttr(const QString& id) const override { return attr(id); }
    QStringList attrList(const QString& id) const override { return m_attrs.value(id); }
    double cost() const override { return m_cost; }
    int tax() const override { return m_tax; }
    double price() const override { return m_price; }
    double qty() const override { return m_qty; }
    double packQuantity() const override { return m_packQuantity; }
    double effectiveDiscount() const override { return m_discount; }
    int descriptionTypeNo() const override { return m_descriptionTypeNo; }
    QString defaultProductForm() const override { return m_defaultProductForm; }
    QList<Picture> pictures() const override { return m_pictures; }

private:
    QHash<QString, QString> m_columns;
    QHash<QString, QStringList> m_attrs;
    double m_cost = 0;
    int m_tax = 0;
    double m_price = 0;
    double m_qty = 0;
    double m_packQuantity = 0;
    double m_discount = 0;
    int m_descriptionTypeNo = 0;
    QString m_defaultProductForm;
    QList<Picture> m_pictures;
};

} // namespace tomarel::onix
