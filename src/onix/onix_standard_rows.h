#pragma once

// The standard form's table: one row per element group of a product, in the
// order EDItEUR's schema gives them (Product, DescriptiveDetail,
// CollateralDetail, PublishingDetail, ProductSupply), so that writing the
// rows one after the other gives a valid order. The walk is in
// onix_standard_writer.cpp; Target and Src are the dialect table's.

#include "onix/onix_writer_rows.h"

#include <vector>

namespace tomarel::onix::detail {

enum class SKind : quint8 {
    Plain,          // the target with the value, when there is one
    Coded,          // as Plain, when the value is a code of list `list`
    Decimal,        // as Plain, when the value is a number above 0 ("," read as ".")
    Integer,        // as Plain, when the value is a whole number above 0
    CmToMm,         // a measure stored in cm, written in mm
    LeftOut,        // no standard counterpart: named in the protocol
    RecordRef,
    Notification,
    Identifiers,    // ISBN-13, EAN, else the article as a proprietary one
    Composition,
    ProductForm,
    Jacket,
    Carrier,
    NotPlus,
    BookContent,    // PrimaryContentType 10 of a book
    Collection,     // a child of the series collection; `code` says which
    Title,
    OriginalTitle,
    Contributor,    // role `code`, key names `id`, names before key `id2`
    AuthorList,
    Edition,
    LanguageList,
    AgeMark,
    Subject,        // scheme `code`, scheme name in the target's text; heading text when `id2` is set
    Pictures,
    Publisher,      // the product's publisher, else the sender
    PublishingStatus,
    Year,
    StampDate,
    Copyright,
    SalesRights,    // type `code`; countries, or regions when `id2` is set
    MarketPublishing,
    Supply,
};

struct StandardRow {
    SKind kind = SKind::Plain;
    Src src = Src::None;
    QString id;
    QString id2;
    QString code;
    int list = 0;        // the EDItEUR code list of a coded value
    QString leftOut;     // the kind named when the value is left out
    Target t;
};

// The rows in message order.
const std::vector<StandardRow>& standardRows();

} // namespace tomarel::onix::detail
