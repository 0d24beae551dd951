#pragma once

// The writers' table: one row per element group of a product, in the order
// of the message, with where each group goes in ONIX 2.1 and in 3.0. The
// walk over it lives in onix_writers.cpp.

#include <QList>
#include <QString>

#include <vector>

namespace tomarel::onix::detail {

// Where a group goes: straight into Product, or into one of the 3.0
// composites (reached by get-or-add), or into the SupplyDetail of the dialect.
enum class At : quint8 { None, Product, DD, CD, PD, PS, SD };

struct Child {
    QString name;
    QString text;  // constant text, when not the value
    bool isValue;
};

// An element group: optionally a get-or-add container inside the parent, then
// optionally a new composite, then the children in order.
struct Target {
    At at = At::None;
    QString container;
    QString composite;
    QList<Child> children;
};

enum class Src : quint8 { None, Column, Attr, Rights, List };

enum class Kind : quint8 {
    Simple,
    RecordRef,
    Notification,
    Barcode,
    Isbn,
    Title,
    Contributor,
    AuthorList,
    SeriesTitle,
    SubscriptionIndex,
    SeriesIssn,
    Year,
    BookContent,
    ProductForm,
    Packaging,
    NoDots,
    NotPlus,
    AgeMark,
    PublishingDetail,
    Aspect,
    OriginalTitle,
    Jacket,
    Carrier,
    LanguageList,
    Warranty,
    Used,
    NamesBeforeKey,
    Prices,
    Stock,
    Pack,
    Pictures,
};

struct Row {
    int no = 0;
    Kind kind = Kind::Simple;
    Src src = Src::None;
    QString id;   // column or attribute identifier
    QString code; // contributor or language role
    Target t21;
    Target t30;
};

// Names used by the table and the special writers.
inline const QString kProduct = QStringLiteral("Product");
inline const QString kDD = QStringLiteral("DescriptiveDetail");
inline const QString kCD = QStringLiteral("CollateralDetail");
inline const QString kPD = QStringLiteral("PublishingDetail");
inline const QString kPS = QStringLiteral("ProductSupply");
inline const QString kSD = QStringLiteral("SupplyDetail");
inline const QString kContributor = QStringLiteral("Contributor");
inline const QString kContributorRole = QStringLiteral("ContributorRole");
inline const QString kCollection = QStringLiteral("Collection");
inline const QString kProductFormDetail = QStringLiteral("ProductFormDetail");

// A Language composite of the role, in the place given.
Target language(At at, const QString& role);

// The rows sorted by number: row n at index n - 1.
const std::vector<Row>& rows();

} // namespace tomarel::onix::detail
