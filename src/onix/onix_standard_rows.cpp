// The standard form's table (see onix_standard_rows.h), in the order of
// EDItEUR's schema. Codes follow the EDItEUR lists named beside them.
#include "onix/onix_standard_rows.h"

#include "onix/onix_messages.h"

namespace tomarel::onix::detail {

namespace {

// Builds the table that ties each source key to a place in the standard product, with the kind of
// handling it gets. Small helpers describe the target: V makes a child with its flag set and no
// text, K one with a fixed text. buildRows appends the rows one after another through local
// lambdas, so the order of its statements is the order of the table. standardRows builds it on the
// first call and then hands out the same read-only vector.
Child V(const QString& name) { return Child{name, {}, true}; }
Child K(const QString& name, const QString& text) { return Child{name, text, false}; }
// A bare element: the composite stays empty and the single child is the element itself.
Target el(At at, const QString& name) { return Target{at, {}, {}, {V(name)}}; }
Target comp(At at, const QString& composite, QList<Child> children)
{
    return Target{at, {}, composite, std::move(children)};
}
// measure("01", "mm") describes a Measure with MeasureType 01, a Measurement without text and
// MeasureUnitCode mm, in that order.
Target measure(const QString& type, const QString& unit)
{
    return comp(At::DD, QStringLiteral("Measure"),
                {K(QStringLiteral("MeasureType"), type), V(QStringLiteral("Measurement")),
                 K(QStringLiteral("MeasureUnitCode"), unit)});
}
Target extent(const QString& type, const QString& unit)
{
    return comp(At::DD, QStringLiteral("Extent"),
                {K(QStringLiteral("ExtentType"), type), V(QStringLiteral("ExtentValue")),
                 K(QStringLiteral("ExtentUnit"), unit)});
}
// The audience is fixed at 00, so callers differ only in the text type, 03 or 13.
Target text(const QString& type)
{
    return comp(At::CD, QStringLiteral("TextContent"),
                {K(QStringLiteral("TextType"), type), K(QStringLiteral("ContentAudience"), QStringLiteral("00")),
                 V(QStringLiteral("Text"))});
}

std::vector<StandardRow> buildRows()
{
    std::vector<StandardRow> r;
    const At P = At::Product, DD = At::DD, PD = At::PD;
    // The parameters are not in the field order of StandardRow: id2 comes last here but stands
    // right after id there. The fields are filled by position, so a change to the struct must be
    // repeated here and in leftOut. The text field before the target stays empty.
    auto row = [&r](SKind kind, Src src, const QString& id, Target t = {}, const QString& code = {}, int list = 0,
                    const QString& id2 = {}) {
        r.push_back(StandardRow{kind, src, id, id2, code, list, {}, std::move(t)});
    };
    auto attr = [&row](SKind kind, const QString& id, Target t = {}, const QString& code = {}, int list = 0,
                       const QString& id2 = {}) { row(kind, Src::Attr, id, std::move(t), code, list, id2); };
    // The one helper that fills the text field. Such a row has no target, only the name of what is
    // left out.
    auto leftOut = [&r](const QString& id, const QString& kind) {
        r.push_back(StandardRow{SKind::LeftOut, Src::Attr, id, {}, {}, 0, kind, {}});
    };
    const QString feature = QStringLiteral("ProductFormFeature");

    // ---- Product ----
    row(SKind::RecordRef, Src::Column, QStringLiteral("RecordReference"), el(P, QStringLiteral("RecordReference")));
    // STATUS_NO is used by two rows: here for NotificationType and further down, without a target,
    // for the publishing status.
    row(SKind::Notification, Src::Column, QStringLiteral("STATUS_NO"), el(P, QStringLiteral("NotificationType")));
    // No target is given, so everything about the output hangs on the row's kind. BARCODE goes
    // into id2 as a second source name.
    row(SKind::Identifiers, Src::Column, QStringLiteral("F010a"), {}, {}, 0, QStringLiteral("BARCODE"));

    // ---- DescriptiveDetail ----
    row(SKind::Composition, Src::None, {});
    // Src::None with an empty id: the row names no source key, only its kind, its target and list
    // 150.
    row(SKind::ProductForm, Src::None, {}, el(DD, QStringLiteral("ProductForm")), {}, 150);
    attr(SKind::Jacket, QStringLiteral("F9103"), el(DD, kProductFormDetail));
    attr(SKind::Carrier, QStringLiteral("ФЗ"), el(DD, kProductFormDetail), {}, 175);
    attr(SKind::Coded, QStringLiteral("b251"),
         comp(DD, feature, {K(QStringLiteral("ProductFormFeatureType"), QStringLiteral("05")),
                            V(QStringLiteral("ProductFormFeatureValue"))}),
         {}, 76);
    // The code field holds a word here, not a code of the standard. Other rows below use it the
    // same way, for instance "part" and "issn".
    attr(SKind::Coded, QStringLiteral("b225"), el(DD, QStringLiteral("ProductPackaging")), QStringLiteral("packaging"), 80);
    attr(SKind::NotPlus, QStringLiteral("F215e"), el(DD, QStringLiteral("ProductFormDescription")));
    // The last letter of this key is a Cyrillic "с". Typed in Latin it would be another key.
    attr(SKind::Plain, QStringLiteral("F010с"), el(DD, QStringLiteral("ProductFormDescription")));
    row(SKind::BookContent, Src::None, {}, el(DD, QStringLiteral("PrimaryContentType")));
    attr(SKind::Coded, QStringLiteral("b284"), el(DD, QStringLiteral("ProductContentType")), {}, 81);
    const QString mm = QStringLiteral("mm"), gr = QStringLiteral("gr");
    // Kind and target are independent: these rows share the mm targets of the Decimal rows below
    // and differ from them in kind. Several keys may feed one measure, as F215d, P004 and R081 all
    // lead to MeasureType 01.
    attr(SKind::CmToMm, QStringLiteral("F215d"), measure(QStringLiteral("01"), mm));
    attr(SKind::CmToMm, QStringLiteral("F9121"), measure(QStringLiteral("02"), mm));
    attr(SKind::CmToMm, QStringLiteral("F9122"), measure(QStringLiteral("03"), mm));
    attr(SKind::Decimal, QStringLiteral("F9123"), measure(QStringLiteral("08"), gr));
    attr(SKind::Decimal, QStringLiteral("P004"), measure(QStringLiteral("01"), mm));
    attr(SKind::Decimal, QStringLiteral("P005"), measure(QStringLiteral("02"), mm));
    attr(SKind::Decimal, QStringLiteral("R081"), measure(QStringLiteral("01"), mm));
    attr(SKind::Decimal, QStringLiteral("R082"), measure(QStringLiteral("02"), mm));
    attr(SKind::Decimal, QStringLiteral("R083"), measure(QStringLiteral("03"), mm));
    attr(SKind::Decimal, QStringLiteral("N9114"), measure(QStringLiteral("12"), mm));
    attr(SKind::Decimal, QStringLiteral("9157"), measure(QStringLiteral("08"), gr));
    attr(SKind::Coded, QStringLiteral("b083"), el(DD, QStringLiteral("CountryOfManufacture")), {}, 91);
    attr(SKind::Integer, QStringLiteral("b063"), el(DD, QStringLiteral("MapScale")));
    {
        // The form's text is left empty here, and the M011 row carries the word "part" in its code
        // field.
        const QList<Child> part{K(QStringLiteral("ProductForm"), {}), V(QStringLiteral("NumberOfItemsOfThisForm"))};
        // The part's form is the product's own (the carrier), or stamps.
        attr(SKind::Integer, QStringLiteral("M011"), comp(DD, QStringLiteral("ProductPart"), part), QStringLiteral("part"));
        // A copy, so setting the form below leaves the M011 row as it was.
        QList<Child> stamps = part;
        // Index 0 is ProductForm, so the order of the children in `part` must not change without
        // this line.
        stamps[0].text = QStringLiteral("PZ");
        attr(SKind::Integer, QStringLiteral("P001"), comp(DD, QStringLiteral("ProductPart"), stamps));
    }
    // Three keys of one kind without targets; the word in the code field tells them apart.
    attr(SKind::Collection, QStringLiteral("F011a"), {}, QStringLiteral("issn"));
    attr(SKind::Collection, QStringLiteral("F110b"), {}, QStringLiteral("index"));
    attr(SKind::Collection, QStringLiteral("F225a"), {}, QStringLiteral("title"));
    attr(SKind::Title, QStringLiteral("F200a"), {}, {}, 0, QStringLiteral("F200e"));
    attr(SKind::OriginalTitle, QStringLiteral("b202"));
    {
        // The role is written out for each key because the key's ending does not always give it:
        // b035A07 maps to A12 and b035E05 to E99. The endings К, Р, ОА, С and П are Cyrillic, so
        // the Cyrillic "b035С" is not the start of the Latin "b035C01".
        const struct {
            QString key, before, role;
        } roles[] = {
            {QStringLiteral("F700a"), QStringLiteral("F700b"), QStringLiteral("A01")},
            {QStringLiteral("b035C01"), {}, QStringLiteral("C01")},
            {QStringLiteral("b035B06"), {}, QStringLiteral("B06")},
            {QStringLiteral("b035A07"), {}, QStringLiteral("A12")}, // illustrated by
            {QStringLiteral("b035B11"), {}, QStringLiteral("B11")},
            {QStringLiteral("b035E05"), {}, QStringLiteral("E99")}, // performed by
            {QStringLiteral("b035E07"), {}, QStringLiteral("E07")},
            {QStringLiteral("b035К"), {}, QStringLiteral("A06")},
            {QStringLiteral("b035Р"), {}, QStringLiteral("D02")},   // director
            {QStringLiteral("b035ОА"), {}, QStringLiteral("E01")},
            {QStringLiteral("b035С"), {}, QStringLiteral("A03")},
            {QStringLiteral("b035П"), {}, QStringLiteral("D01")},
            {QStringLiteral("F700i"), QStringLiteral("F700k"), QStringLiteral("A07")},
            {QStringLiteral("F700j"), QStringLiteral("F700l"), QStringLiteral("A99")}, // engraver: no code of its own
        };
        // The role goes into the code field and `before` into id2: the first entry gives id F700a,
        // id2 F700b and code A01. Entries without a second key leave id2 empty.
        for (const auto& c : roles)
            attr(SKind::Contributor, c.key, {}, c.role, 0, c.before);
    }
    attr(SKind::AuthorList, QStringLiteral("F200f"));
    attr(SKind::Edition, QStringLiteral("F205a"));
    const QString lang = QStringLiteral("Language");
    // Only the role is fixed by the target. The language code itself is the open child, and all
    // four rows using this helper name list 74.
    auto language = [&](const QString& role) {
        return comp(DD, lang, {K(QStringLiteral("LanguageRole"), role), V(QStringLiteral("LanguageCode"))});
    };
    attr(SKind::Coded, QStringLiteral("F101a"), language(QStringLiteral("01")), {}, 74);
    attr(SKind::Coded, QStringLiteral("F101c"), language(QStringLiteral("02")), {}, 74);
    // These two keys are read through Src::List, not as plain attributes, and have a kind of their
    // own.
    row(SKind::LanguageList, Src::List, QStringLiteral("ЯС"), language(QStringLiteral("09")), {}, 74);
    row(SKind::LanguageList, Src::List, QStringLiteral("M037"), language(QStringLiteral("08")), {}, 74);
    attr(SKind::Integer, QStringLiteral("F215a"), extent(QStringLiteral("00"), QStringLiteral("03")));
    attr(SKind::Integer, QStringLiteral("b219"), extent(QStringLiteral("09"), QStringLiteral("05")));
    attr(SKind::Plain, QStringLiteral("F215c"), el(DD, QStringLiteral("IllustrationsNote")));
    // The scheme code goes into the row's code field and the scheme's name into the target as
    // fixed text. A012 gives code 20, an empty name and id2 "heading", while F675a gives code 09,
    // an empty name and an empty id2. The target has no open child, so the subject's value is left
    // to the row's kind.
    auto subject = [&](const QString& id, const QString& scheme, const QString& name, bool heading = false) {
        attr(SKind::Subject, id, Target{DD, {}, {}, {K(QStringLiteral("SubjectSchemeName"), name)}}, scheme, 0,
             heading ? QStringLiteral("heading") : QString());
    };
    subject(QStringLiteral("F675a"), QStringLiteral("09"), {});
    subject(QStringLiteral("F675d"), QStringLiteral("09"), QStringLiteral("UDC AUXILIARY"));
    subject(QStringLiteral("KTK"), QStringLiteral("24"), QStringLiteral("KTK"));
    subject(QStringLiteral("BBK"), QStringLiteral("24"), QStringLiteral("BBK"));
    {
        // The second field is named scheme but is passed as the scheme's name. The code is 24 for
        // all of these keys, so only the name tells one catalogue from another: "utk" gives code
        // 24 with the name UTK.
        const struct {
            QString id, scheme;
        } catalogues[] = {
            {QStringLiteral("311f"), QStringLiteral("STANDART")},   {QStringLiteral("311g"), QStringLiteral("MICHEL")},
            {QStringLiteral("311h"), QStringLiteral("CFA")},        {QStringLiteral("311m"), QStringLiteral("ITC_MARKA")},
            {QStringLiteral("311j"), QStringLiteral("SCOTT")},      {QStringLiteral("311k"), QStringLiteral("YVERT")},
            {QStringLiteral("311i"), QStringLiteral("STANLEY_GIBBONS")}, {QStringLiteral("N3119"), QStringLiteral("CENTROBANK")},
            {QStringLiteral("F3118"), QStringLiteral("BITKIN")},    {QStringLiteral("F3117"), QStringLiteral("UZDENNIKOV")},
            {QStringLiteral("F3116"), QStringLiteral("KRAUZE")},    {QStringLiteral("F311e"), QStringLiteral("CONROS")},
            {QStringLiteral("utk"), QStringLiteral("UTK")},
        };
        for (const auto& c : catalogues)
            subject(c.id, QStringLiteral("24"), c.scheme);
    }
    subject(QStringLiteral("A012"), QStringLiteral("20"), {}, true);
    subject(QStringLiteral("P006"), QStringLiteral("24"), QStringLiteral("THEME"), true);
    // The type's name is written as fixed text beside type 02, and only AudienceCodeValue is left
    // open.
    attr(SKind::AgeMark, QStringLiteral("ВК"),
         comp(DD, QStringLiteral("Audience"),
              {K(QStringLiteral("AudienceCodeType"), QStringLiteral("02")),
               K(QStringLiteral("AudienceCodeTypeName"), QStringLiteral("436-ФЗ")), V(QStringLiteral("AudienceCodeValue"))}));

    // ---- CollateralDetail ----
    row(SKind::Plain, Src::Column, QStringLiteral("ANNOTATION"), text(QStringLiteral("03")));
    attr(SKind::Plain, QStringLiteral("F109d"), text(QStringLiteral("13")));
    row(SKind::Pictures, Src::None, {});

    // ---- PublishingDetail ----
    attr(SKind::Plain, QStringLiteral("R004"), comp(PD, QStringLiteral("Imprint"), {V(QStringLiteral("ImprintName"))}));
    // The second key is the bare "b035", distinct from the contributor keys that begin with it.
    attr(SKind::Publisher, QStringLiteral("F210c"), {}, {}, 0, QStringLiteral("b035"));
    attr(SKind::Plain, QStringLiteral("F210a"), el(PD, QStringLiteral("CityOfPublication")));
    row(SKind::PublishingStatus, Src::Column, QStringLiteral("STATUS_NO"));
    // The code tells the two years apart, 01 and 11. The StampDate row below shares code 01 with
    // F210d but has another kind.
    attr(SKind::Year, QStringLiteral("F210d"), {}, QStringLiteral("01"));
    attr(SKind::Year, QStringLiteral("F210h"), {}, QStringLiteral("11"));
    attr(SKind::StampDate, QStringLiteral("210i"), {}, QStringLiteral("01"));
    // The one row read through Src::Rights.
    row(SKind::Copyright, Src::Rights, QStringLiteral("A001"));
    // The code separates 02 from 03. The keys ending in R repeat the same two codes and are marked
    // by "regions" in id2.
    row(SKind::SalesRights, Src::Attr, QStringLiteral("M038"), {}, QStringLiteral("02"));
    row(SKind::SalesRights, Src::Attr, QStringLiteral("M039"), {}, QStringLiteral("03"));
    row(SKind::SalesRights, Src::Attr, QStringLiteral("M038R"), {}, QStringLiteral("02"), 0, QStringLiteral("regions"));
    row(SKind::SalesRights, Src::Attr, QStringLiteral("M039R"), {}, QStringLiteral("03"), 0, QStringLiteral("regions"));

    // ---- ProductSupply ----
    attr(SKind::MarketPublishing, QStringLiteral("F0109"));
    // Names neither a key nor a target, so the whole composite is left to the row's kind.
    row(SKind::Supply, Src::None, {});

    // ---- no standard counterpart ----
    leftOut(QStringLiteral("ПР"), onixmsg::Periodicity);
    leftOut(QStringLiteral("F9071"), onixmsg::Format);
    // These keys contain Cyrillic letters, so the narrow literals must be decoded as UTF-8 to
    // match.
    for (const char* id : {"ФИ", "ЗД", "БТ", "КMP3"})
        leftOut(QString::fromUtf8(id), onixmsg::Media);
    leftOut(QStringLiteral("135b"), onixmsg::Download);
    leftOut(QStringLiteral("M035"), onixmsg::Developer);
    leftOut(QStringLiteral("R006"), onixmsg::Warranty);
    leftOut(QStringLiteral("РП"), onixmsg::Distributor);
    // Many keys share one text, so a product with several of them still has one kind of value to
    // name. A key added here needs no target.
    for (const char* id : {"R014", "Ц", "R011", "R084", "R040", "R041", "R042", "R035", "R013", "R012", "R015", "R044",
                           "R022", "R052", "R053", "R016", "R033", "R046", "R047", "R048", "R049", "R050", "R036",
                           "R037", "R002", "R023", "R024"})
        leftOut(QString::fromUtf8(id), onixmsg::Devices);
    for (const char* id : {"P002", "F9153", "P003", "A008", "A009", "A010", "A011", "A013", "A014", "010d", "F3303",
                           "R079", "N001", "F3301", "F3302", "R005", "F9155", "F9156", "F9158", "N002"})
        leftOut(QString::fromUtf8(id), onixmsg::StampsCoins);
    return r;
}

} // namespace

const std::vector<StandardRow>& standardRows()
{
    // Initialised once, even when several threads make the first call together. The returned
    // reference stays valid until the program ends.
    static const std::vector<StandardRow> table = buildRows();
    return table;
}

} // namespace tomarel::onix::detail
