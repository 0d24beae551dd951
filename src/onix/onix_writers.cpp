// The ONIX product writers. One table lists every element group of a product
// in the order of the message; WriteProductElements walks it once per product.
#include "onix/onix_writers.h"

#include "platform/locale.h"
#include "values/code_families.h"
#include "values/identifiers.h"
#include "values/numbers.h"
#include "values/value_checks.h"

#include <algorithm>
#include <vector>

namespace tomarel::onix {

namespace {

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

// ---- names used by the special writers ----
const QString kProduct = QStringLiteral("Product");
const QString kDD = QStringLiteral("DescriptiveDetail");
const QString kCD = QStringLiteral("CollateralDetail");
const QString kPD = QStringLiteral("PublishingDetail");
const QString kPS = QStringLiteral("ProductSupply");
const QString kSD = QStringLiteral("SupplyDetail");
const QString kContributor = QStringLiteral("Contributor");
const QString kContributorRole = QStringLiteral("ContributorRole");
const QString kCollection = QStringLiteral("Collection");
const QString kProductFormDetail = QStringLiteral("ProductFormDetail");

Child V(const QString& name) { return Child{name, {}, true}; }
Child K(const QString& name, const QString& text) { return Child{name, text, false}; }
Target el(At at, const QString& name) { return Target{at, {}, {}, {V(name)}}; }
Target in(At at, const QString& container, const QString& name)
{
    return Target{at, container, {}, {V(name)}};
}
Target comp(At at, const QString& composite, QList<Child> children)
{
    return Target{at, {}, composite, std::move(children)};
}
Target none() { return Target{}; }
Target subject(At at, const QString& scheme, const QString& name)
{
    return comp(at, QStringLiteral("Subject"),
                {K(QStringLiteral("SubjectSchemeIdentifier"), scheme),
                 K(QStringLiteral("SubjectSchemeName"), name), V(QStringLiteral("SubjectCode"))});
}
// 2.1 names the measure type MeasureTypeCode, 3.0 MeasureType.
Target measure(At at, bool v30, const QString& type, const QString& unit)
{
    return comp(at, QStringLiteral("Measure"),
                {K(v30 ? QStringLiteral("MeasureType") : QStringLiteral("MeasureTypeCode"), type),
                 V(QStringLiteral("Measurement")), K(QStringLiteral("MeasureUnitCode"), unit)});
}
Target language(At at, const QString& role)
{
    return comp(at, QStringLiteral("Language"),
                {K(QStringLiteral("LanguageRole"), role), V(QStringLiteral("LanguageCode"))});
}

std::vector<Row> buildRows()
{
    std::vector<Row> r;
    auto simple = [&r](int no, Src src, const QString& id, Target t21, Target t30) {
        r.push_back(Row{no, Kind::Simple, src, id, {}, std::move(t21), std::move(t30)});
    };
    auto both = [&simple](int no, const QString& id, const Target& t) { simple(no, Src::Attr, id, t, t); };
    auto only30 = [&simple](int no, const QString& id, const Target& t) {
        simple(no, Src::Attr, id, none(), t);
    };
    auto special = [&r](int no, Kind kind, Src src, const QString& id, Target t21 = {},
                        Target t30 = {}, const QString& code = {}) {
        r.push_back(Row{no, kind, src, id, code, std::move(t21), std::move(t30)});
    };
    auto contributor = [&special](int no, const QString& id, const QString& role) {
        special(no, Kind::Contributor, Src::Attr, id, {}, {}, role);
    };
    const At P = At::Product, DD = At::DD, CD = At::CD, PD = At::PD, PS = At::PS, SD = At::SD;

    special(1, Kind::RecordRef, Src::Column, QStringLiteral("RecordReference"),
            el(P, QStringLiteral("RecordReference")));
    special(2, Kind::Notification, Src::Column, QStringLiteral("STATUS_NO"),
            el(P, QStringLiteral("NotificationType")));
    special(3, Kind::Barcode, Src::Column, QStringLiteral("BARCODE"),
            comp(P, QStringLiteral("ProductIdentifier"),
                 {K(QStringLiteral("ProductIDType"), QStringLiteral("03")), V(QStringLiteral("IDValue"))}));
    special(4, Kind::Isbn, Src::Column, QStringLiteral("F010a"));
    special(5, Kind::Title, Src::Attr, QStringLiteral("F200a"));
    special(6, Kind::Contributor, Src::Attr, QStringLiteral("F700a"), {}, {}, QStringLiteral("A01"));
    contributor(7, QStringLiteral("b035C01"), QStringLiteral("C01"));
    contributor(8, QStringLiteral("b035B06"), QStringLiteral("B06"));
    contributor(9, QStringLiteral("b035A07"), QStringLiteral("A07"));
    contributor(10, QStringLiteral("b035B11"), QStringLiteral("B11"));
    special(11, Kind::AuthorList, Src::Attr, QStringLiteral("F200f"));
    simple(12, Src::Attr, QStringLiteral("F205a"), el(P, QStringLiteral("EditionStatement")),
           el(DD, QStringLiteral("EditionStatement")));
    special(13, Kind::SeriesTitle, Src::Attr, QStringLiteral("F225a"));
    special(14, Kind::SubscriptionIndex, Src::Attr, QStringLiteral("F110b"));
    special(15, Kind::SeriesIssn, Src::Attr, QStringLiteral("F011a"));
    both(16, QStringLiteral("ПР"), in(DD, kCollection, QStringLiteral("Periodicity")));
    simple(17, Src::Column, QStringLiteral("ANNOTATION"),
           comp(P, QStringLiteral("OtherText"),
                {K(QStringLiteral("TextTypeCode"), QStringLiteral("01")), V(QStringLiteral("Text"))}),
           comp(CD, QStringLiteral("TextContent"),
                {K(QStringLiteral("TextType"), QStringLiteral("03")),
                 K(QStringLiteral("ContentAudience"), QStringLiteral("00")), V(QStringLiteral("Text"))}));
    {
        const QList<Child> publisher{K(QStringLiteral("PublishingRole"), QStringLiteral("01")),
                                     V(QStringLiteral("PublisherName"))};
        simple(18, Src::Attr, QStringLiteral("F210c"), comp(P, QStringLiteral("Publisher"), publisher),
               comp(PD, QStringLiteral("Publisher"), publisher));
    }
    simple(19, Src::Attr, QStringLiteral("F210a"), el(P, QStringLiteral("CityOfPublication")),
           el(PD, QStringLiteral("CityOfPublication")));
    special(20, Kind::Year, Src::Attr, QStringLiteral("F210d"), el(P, QStringLiteral("PublicationDate")),
            comp(PD, QStringLiteral("PublishingDate"),
                 {K(QStringLiteral("PublishingDateRole"), QStringLiteral("12")),
                  K(QStringLiteral("DateFormat"), QStringLiteral("05")), V(QStringLiteral("Date"))}));
    simple(21, Src::Attr, QStringLiteral("F215a"), el(P, QStringLiteral("NumberOfPages")),
           comp(DD, QStringLiteral("Extent"),
                {K(QStringLiteral("ExtentType"), QStringLiteral("00")), V(QStringLiteral("ExtentValue")),
                 K(QStringLiteral("ExtentUnit"), QStringLiteral("03"))}));
    simple(22, Src::Attr, QStringLiteral("F109d"),
           comp(P, QStringLiteral("OtherText"),
                {K(QStringLiteral("TextTypeCode"), QStringLiteral("01")), V(QStringLiteral("Text"))}),
           comp(CD, QStringLiteral("TextContent"),
                {K(QStringLiteral("TextType"), QStringLiteral("22")),
                 K(QStringLiteral("ContentAudience"), QStringLiteral("00")), V(QStringLiteral("Text"))}));
    {
        const Target t = el(DD, QStringLiteral("ProductPackaging"));
        special(23, Kind::Packaging, Src::Attr, QStringLiteral("b225"), t, t);
    }
    {
        const QString cs = QStringLiteral("CopyrightStatement");
        const QString names[7] = {QStringLiteral("CopyrightType"),          QStringLiteral("CopyrightYear"),
                                  QStringLiteral("CopyrightAgreementType"), QStringLiteral("CopyrightAgreementNum"),
                                  QStringLiteral("CopyrightAgreementDate"), QStringLiteral("CorporateName"),
                                  QStringLiteral("PersonName")};
        for (int i = 0; i < 7; ++i) {
            const Target t = in(PD, cs, names[i]);
            simple(24 + i, Src::Rights, QStringLiteral("A00") + QString::number(i + 1), t, t);
        }
    }
    both(31, QStringLiteral("F9071"), el(DD, QStringLiteral("Dimensions")));
    special(32, Kind::BookContent, Src::None, {}, none(), el(DD, QStringLiteral("ProductContentType")));
    special(33, Kind::ProductForm, Src::None, {}, el(P, QStringLiteral("ProductForm")),
            el(DD, QStringLiteral("ProductForm")));
    simple(34, Src::Attr, QStringLiteral("F675a"), subject(P, QStringLiteral("09"), {}),
           subject(DD, QStringLiteral("09"), {}));
    simple(35, Src::Attr, QStringLiteral("F675d"), subject(P, QStringLiteral("09"), QStringLiteral("UDC AUXILIARY")),
           subject(DD, QStringLiteral("09"), QStringLiteral("UDC AUXILIARY")));
    special(36, Kind::NoDots, Src::Attr, QStringLiteral("KTK"), subject(P, QStringLiteral("24"), QStringLiteral("KTK")),
            subject(DD, QStringLiteral("24"), QStringLiteral("KTK")));
    simple(37, Src::Attr, QStringLiteral("BBK"), subject(P, QStringLiteral("24"), QStringLiteral("BBK")),
           subject(DD, QStringLiteral("24"), QStringLiteral("BBK")));
    {
        const struct {
            int no;
            QString id, type, unit;
        } measures[] = {
            {38, QStringLiteral("F9123"), QStringLiteral("08"), QStringLiteral("gr")},
            {39, QStringLiteral("F215d"), QStringLiteral("01"), QStringLiteral("sm")},
            {40, QStringLiteral("F9121"), QStringLiteral("02"), QStringLiteral("sm")},
            {41, QStringLiteral("F9122"), QStringLiteral("03"), QStringLiteral("sm")},
        };
        for (const auto& m : measures)
            simple(m.no, Src::Attr, m.id, measure(P, false, m.type, m.unit), measure(DD, true, m.type, m.unit));
    }
    simple(42, Src::Attr, QStringLiteral("F101a"), language(P, QStringLiteral("01")), language(DD, QStringLiteral("01")));
    simple(43, Src::Attr, QStringLiteral("F101c"), language(P, QStringLiteral("02")), language(DD, QStringLiteral("02")));
    special(44, Kind::NotPlus, Src::Attr, QStringLiteral("F215e"), none(),
            el(DD, QStringLiteral("ProductFormDescription")));
    simple(45, Src::Attr, QStringLiteral("F0109"), el(P, QStringLiteral("InitialPrintRun")),
           comp(PS, QStringLiteral("MarketPublishingDetail"), {V(QStringLiteral("InitialPrintRun"))}));
    {
        const QList<Child> range{K(QStringLiteral("AudienceRangeQualifier"), QStringLiteral("18")),
                                 K(QStringLiteral("AudienceRangePrecision"), QStringLiteral("03")),
                                 V(QStringLiteral("AudienceRangeValue"))};
        special(46, Kind::AgeMark, Src::Attr, QStringLiteral("ВК"), comp(P, QStringLiteral("AudienceRange"), range),
                comp(DD, QStringLiteral("AudienceRange"), range));
    }
    contributor(47, QStringLiteral("b035E05"), QStringLiteral("E08"));
    contributor(48, QStringLiteral("b035E07"), QStringLiteral("E07"));
    contributor(49, QStringLiteral("b035К"), QStringLiteral("A06"));
    contributor(50, QStringLiteral("b035Р"), QStringLiteral("A09"));
    contributor(51, QStringLiteral("b035ОА"), QStringLiteral("E01"));
    contributor(52, QStringLiteral("b035С"), QStringLiteral("A03"));
    contributor(53, QStringLiteral("b035П"), QStringLiteral("D01"));
    simple(54, Src::Attr, QStringLiteral("b083"), el(P, QStringLiteral("CountryOfPublication")),
           el(DD, QStringLiteral("CountryOfManufacture")));
    special(55, Kind::PublishingDetail, Src::Attr, QStringLiteral("b035"));
    {
        const QList<Child> feature{K(QStringLiteral("ProductFormFeatureType"), QStringLiteral("05")),
                                   V(QStringLiteral("ProductFormFeatureValue"))};
        simple(56, Src::Attr, QStringLiteral("b251"), comp(P, QStringLiteral("ProductFormFeature"), feature),
               comp(DD, QStringLiteral("ProductFormFeature"), feature));
        const QList<Child> extent{K(QStringLiteral("ExtentType"), QStringLiteral("09")), V(QStringLiteral("ExtentValue")),
                                  K(QStringLiteral("ExtentUnit"), QStringLiteral("05"))};
        simple(57, Src::Attr, QStringLiteral("b219"), comp(P, QStringLiteral("Extent"), extent),
               comp(DD, QStringLiteral("Extent"), extent));
    }
    special(58, Kind::Aspect, Src::Attr, QStringLiteral("ФИ"), el(P, QStringLiteral("VideoProportion")),
            in(DD, kProductFormDetail, QStringLiteral("AspectRatio")));
    simple(59, Src::Attr, QStringLiteral("ЗД"), el(P, QStringLiteral("SoundTrack")),
           in(DD, kProductFormDetail, QStringLiteral("SoundTrack")));
    {
        const Target supplier{P, QStringLiteral("Supplier"), {},
                              {K(QStringLiteral("SupplierRole"), QStringLiteral("02")), V(QStringLiteral("SupplierName"))}};
        both(60, QStringLiteral("РП"), supplier);
    }
    both(61, QStringLiteral("БТ"), in(DD, kProductFormDetail, QStringLiteral("BitrateFormat")));
    both(62, QStringLiteral("M011"),
         comp(DD, QStringLiteral("ProductPart"),
              {K(QStringLiteral("ProductForm"), QStringLiteral("AC")), V(QStringLiteral("NumberOfItemsOfThisForm"))}));
    both(63, QStringLiteral("КMP3"), el(DD, QStringLiteral("TrackCount")));
    special(64, Kind::OriginalTitle, Src::Attr, QStringLiteral("b202"));
    simple(65, Src::Attr, QStringLiteral("F210h"), el(P, QStringLiteral("YearFirstPublished")),
           comp(PD, QStringLiteral("PublishingDate"),
                {K(QStringLiteral("PublishingDateRole"), QStringLiteral("11")),
                 K(QStringLiteral("DateFormat"), QStringLiteral("05")), V(QStringLiteral("Date"))}));
    special(66, Kind::Jacket, Src::Attr, QStringLiteral("F9103"), el(P, kProductFormDetail),
            in(DD, kProductFormDetail, QStringLiteral("Jacket")));
    special(67, Kind::Carrier, Src::Attr, QStringLiteral("ФЗ"), el(P, kProductFormDetail));
    both(68, QStringLiteral("F010с"),
         comp(DD, QStringLiteral("ProductFormFeature"), {V(QStringLiteral("ProductFormFeatureDescription"))}));
    both(69, QStringLiteral("F215c"), el(DD, QStringLiteral("IllustrationsNote")));
    both(70, QStringLiteral("b063"), el(DD, QStringLiteral("MapScale")));
    simple(71, Src::Attr, QStringLiteral("b284"), el(P, QStringLiteral("ProductContentType")),
           el(DD, QStringLiteral("ProductContentType")));
    {
        const QString sr = QStringLiteral("SalesRights");
        const QString srt = QStringLiteral("SalesRightsType");
        const QString rtd = QStringLiteral("RightsTerritoryDescription");
        const QString ci = QStringLiteral("CountriesIncluded");
        const QString ri = QStringLiteral("RegionsIncluded");
        const QString t02 = QStringLiteral("02"), t03 = QStringLiteral("03");
        const Target sales21 = comp(P, sr, {K(srt, t02), V(rtd)});
        const Target notForSale21 = comp(P, QStringLiteral("NotForSale"), {V(rtd)});
        simple(72, Src::Attr, QStringLiteral("M038"), sales21, comp(PD, sr, {K(srt, t02), V(ci)}));
        simple(73, Src::Attr, QStringLiteral("M039"), notForSale21, comp(PD, sr, {K(srt, t03), V(ci)}));
        simple(74, Src::Attr, QStringLiteral("M038R"), sales21, comp(PD, sr, {K(srt, t02), V(ri)}));
        simple(75, Src::Attr, QStringLiteral("M039R"), notForSale21, comp(PD, sr, {K(srt, t03), V(ri)}));
    }
    special(76, Kind::LanguageList, Src::List, QStringLiteral("ЯС"), language(P, QStringLiteral("09")),
            language(DD, QStringLiteral("09")));
    special(77, Kind::LanguageList, Src::List, QStringLiteral("M037"), language(P, QStringLiteral("08")),
            language(DD, QStringLiteral("08")));
    simple(78, Src::Attr, QStringLiteral("R004"), comp(P, QStringLiteral("Imprint"), {V(QStringLiteral("ImprintName"))}),
           comp(PD, QStringLiteral("Imprint"), {V(QStringLiteral("BrandName"))}));
    {
        const Target t = el(DD, QStringLiteral("Warranty"));
        special(79, Kind::Warranty, Src::Attr, QStringLiteral("R006"), t, t);
    }
    {
        // 3.0-only groups of electronics, stamps and coins.
        const struct {
            int no;
            QString id;
            QString container;
            QString name;
        } plain[] = {
            {80, QStringLiteral("R014"), {}, QStringLiteral("Model")},
            {81, QStringLiteral("Ц"), {}, QStringLiteral("Color")},
            {82, QStringLiteral("R011"), {}, QStringLiteral("OperatingSystem")},
            {83, QStringLiteral("R084"), {}, QStringLiteral("ProcessorDescriptive")},
            {84, QStringLiteral("R040"), QStringLiteral("Storage"), QStringLiteral("Ram")},
            {85, QStringLiteral("R041"), QStringLiteral("Storage"), QStringLiteral("InternalStorage")},
            {86, QStringLiteral("R042"), QStringLiteral("Storage"), QStringLiteral("MemoryCard")},
            {87, QStringLiteral("R035"), QStringLiteral("Storage"), QStringLiteral("MemoryCardCapacity")},
            {88, QStringLiteral("R013"), QStringLiteral("Screen"), QStringLiteral("Resolution")},
            {89, QStringLiteral("R012"), QStringLiteral("Screen"), QStringLiteral("Size")},
            {90, QStringLiteral("R015"), QStringLiteral("Screen"), QStringLiteral("SсreenType")},
            {91, QStringLiteral("R044"), QStringLiteral("Screen"), QStringLiteral("Type")},
            {92, QStringLiteral("R022"), {}, QStringLiteral("StorageCapacity")},
            {93, QStringLiteral("R052"), {}, QStringLiteral("ReadSpeed")},
            {94, QStringLiteral("R053"), {}, QStringLiteral("WriteSpeed")},
            {95, QStringLiteral("R016"), {}, QStringLiteral("FormatSupported")},
            {96, QStringLiteral("R033"), {}, QStringLiteral("WiFi")},
            {97, QStringLiteral("R046"), {}, QStringLiteral("Network")},
            {98, QStringLiteral("R047"), {}, QStringLiteral("Bluetooth")},
            {99, QStringLiteral("R048"), {}, QStringLiteral("NavigationSystem")},
            {100, QStringLiteral("R049"), QStringLiteral("Camera"), QStringLiteral("RearCamera")},
            {101, QStringLiteral("R050"), QStringLiteral("Camera"), QStringLiteral("FrontCamera")},
            {102, QStringLiteral("R036"), {}, QStringLiteral("BatteryVolume")},
            {103, QStringLiteral("R037"), {}, QStringLiteral("BatteryLife")},
            {104, QStringLiteral("R002"), {}, QStringLiteral("СaseMaterial")},
            {105, QStringLiteral("R023"), {}, QStringLiteral("Suitableforusewith")},
            {106, QStringLiteral("R024"), {}, QStringLiteral("PartNumber")},
        };
        for (const auto& p : plain)
            only30(p.no, p.id, p.container.isEmpty() ? el(DD, p.name) : in(DD, p.container, p.name));
    }
    only30(107, QStringLiteral("P001"), comp(DD, QStringLiteral("ProductPart"), {V(QStringLiteral("NumberOfItemsOfThisForm"))}));
    only30(108, QStringLiteral("P002"), el(DD, QStringLiteral("StampType")));
    {
        const struct {
            int no;
            QString id, scheme;
        } stamps[] = {
            {109, QStringLiteral("311f"), QStringLiteral("STANDART")},
            {110, QStringLiteral("311g"), QStringLiteral("MICHEL")},
            {111, QStringLiteral("311h"), QStringLiteral("CFA")},
            {112, QStringLiteral("311m"), QStringLiteral("ITC_MARKA")},
            {113, QStringLiteral("311j"), QStringLiteral("SCOTT")},
            {114, QStringLiteral("311k"), QStringLiteral("YVERT")},
            {115, QStringLiteral("311i"), QStringLiteral("STANLEY_GIBBONS")},
        };
        for (const auto& s : stamps)
            only30(s.no, s.id, subject(DD, QStringLiteral("24"), s.scheme));
    }
    only30(116, QStringLiteral("F9153"), el(DD, QStringLiteral("PrintMethod")));
    only30(117, QStringLiteral("P004"), measure(DD, true, QStringLiteral("01"), QStringLiteral("mm")));
    only30(118, QStringLiteral("P005"), measure(DD, true, QStringLiteral("02"), QStringLiteral("mm")));
    only30(119, QStringLiteral("P003"), el(DD, QStringLiteral("Perforation")));
    only30(120, QStringLiteral("A008"), el(DD, QStringLiteral("Watermark")));
    only30(121, QStringLiteral("A009"), el(DD, QStringLiteral("Paper")));
    only30(122, QStringLiteral("A010"), el(DD, QStringLiteral("Raster")));
    only30(123, QStringLiteral("A011"), el(DD, QStringLiteral("Illustration")));
    special(124, Kind::Used, Src::Attr, QStringLiteral("A013"), none(),
            comp(DD, QStringLiteral("Used"), {}));
    only30(125, QStringLiteral("A014"), el(DD, QStringLiteral("CityOfUse")));
    only30(126, QStringLiteral("P006"), el(DD, QStringLiteral("Theme")));
    only30(127, QStringLiteral("A012"), el(DD, QStringLiteral("KeyWords")));
    only30(128, QStringLiteral("210i"),
           comp(PD, QStringLiteral("PublishingDate"),
                {K(QStringLiteral("PublishingDateRole"), QStringLiteral("01")),
                 K(QStringLiteral("DateFormat"), QStringLiteral("12")), V(QStringLiteral("Date"))}));
    only30(129, QStringLiteral("010d"), el(DD, QStringLiteral("Denomination")));
    only30(130, QStringLiteral("F700i"),
           comp(DD, kContributor, {K(kContributorRole, QStringLiteral("A07")), V(QStringLiteral("KeyNames"))}));
    special(131, Kind::NamesBeforeKey, Src::Attr, QStringLiteral("F700k"), {}, {}, QStringLiteral("A07"));
    only30(132, QStringLiteral("F700j"),
           comp(DD, kContributor, {K(kContributorRole, QStringLiteral("М01")), V(QStringLiteral("KeyNames"))}));
    special(133, Kind::NamesBeforeKey, Src::Attr, QStringLiteral("F700l"), {}, {}, QStringLiteral("М01"));
    only30(134, QStringLiteral("F3303"), el(DD, QStringLiteral("Ruler")));
    {
        const struct {
            int no;
            QString id, type, unit;
        } measures[] = {
            {135, QStringLiteral("N9114"), QStringLiteral("12"), QStringLiteral("mm")},
            {136, QStringLiteral("R081"), QStringLiteral("01"), QStringLiteral("mm")},
            {137, QStringLiteral("R082"), QStringLiteral("02"), QStringLiteral("mm")},
            {138, QStringLiteral("R083"), QStringLiteral("03"), QStringLiteral("mm")},
            {139, QStringLiteral("9157"), QStringLiteral("08"), QStringLiteral("gr")},
        };
        for (const auto& m : measures)
            only30(m.no, m.id, measure(DD, true, m.type, m.unit));
    }
    only30(140, QStringLiteral("R079"), el(DD, QStringLiteral("Preserved")));
    only30(141, QStringLiteral("N001"), el(DD, QStringLiteral("CoinQuality")));
    {
        const struct {
            int no;
            QString id, scheme;
        } coins[] = {
            {142, QStringLiteral("N3119"), QStringLiteral("CENTROBANK")},
            {143, QStringLiteral("F3118"), QStringLiteral("BITKIN")},
            {144, QStringLiteral("F3117"), QStringLiteral("UZDENNIKOV")},
            {145, QStringLiteral("F3116"), QStringLiteral("KRAUZE")},
            {146, QStringLiteral("F311e"), QStringLiteral("CONROS")},
            {147, QStringLiteral("utk"), QStringLiteral("UTK")},
        };
        for (const auto& s : coins)
            only30(s.no, s.id, subject(DD, QStringLiteral("24"), s.scheme));
    }
    only30(148, QStringLiteral("F3301"), el(DD, QStringLiteral("Obverse")));
    only30(149, QStringLiteral("F3302"), el(DD, QStringLiteral("Reverse")));
    only30(150, QStringLiteral("R005"), el(DD, QStringLiteral("Certificate")));
    only30(151, QStringLiteral("F9155"), el(DD, QStringLiteral("Metal")));
    only30(152, QStringLiteral("F9156"), el(DD, QStringLiteral("Mint")));
    only30(153, QStringLiteral("F9158"), el(DD, QStringLiteral("Edge")));
    only30(154, QStringLiteral("N002"), el(DD, QStringLiteral("CoinGrading")));
    only30(155, QStringLiteral("M035"), el(PD, QStringLiteral("Developer")));
    only30(156, QStringLiteral("135b"), el(PD, QStringLiteral("DownloadSize")));
    {
        const Target t = el(SD, QStringLiteral("ProductAvailability"));
        simple(157, Src::Column, QStringLiteral("AVAILABILITY_STATUS"), t, t);
    }
    special(158, Kind::Prices, Src::None, {});
    special(159, Kind::Stock, Src::None, {});
    special(160, Kind::Pack, Src::None, {});
    special(161, Kind::Pictures, Src::None, {});
    return r;
}

const std::vector<Row>& rows()
{
    static const std::vector<Row> table = [] {
        std::vector<Row> r = buildRows();
        // The table is written in message order; keep row n at index n - 1.
        std::sort(r.begin(), r.end(), [](const Row& a, const Row& b) { return a.no < b.no; });
        return r;
    }();
    return table;
}

// ---- document access ----

// One product being written. The composites found or made are remembered so
// that each is looked up once per product.
struct Ctx {
    TXMLDocument& doc;
    XmlNode product;
    const WriteContext& context;
    int v; // 0 = ONIX 2.1, 1 = ONIX 3.0
    XmlNode dd{}, cd{}, pd{}, ps{}, sd{};
    int contributors = -1; // Contributor children of DescriptiveDetail, when counted

    Ctx(TXMLDocument& d, XmlNode p, const WriteContext& w)
        : doc(d), product(p), context(w), v(w.dialect == 0 ? 0 : 1)
    {
    }

    XmlNode add(XmlNode parent, const QString& name, const QString& text = QString())
    {
        return doc.AddElement(parent, name, text);
    }
    XmlNode getOrAdd(XmlNode parent, const QString& name) { return GetOrAddChild(doc, parent, name, v); }
    void report(const QString& message) const { context.report(message); }

    XmlNode DD()
    {
        if (!dd)
            dd = getOrAdd(product, kDD);
        return dd;
    }
    XmlNode CD()
    {
        if (!cd)
            cd = getOrAdd(product, kCD);
        return cd;
    }
    XmlNode PD()
    {
        if (!pd)
            pd = getOrAdd(product, kPD);
        return pd;
    }
    XmlNode PS()
    {
        if (!ps)
            ps = getOrAdd(product, kPS);
        return ps;
    }
    XmlNode SD()
    {
        if (!sd)
            sd = getOrAdd(v == 0 ? product : PS(), kSD);
        return sd;
    }
    XmlNode parent(At at)
    {
        switch (at) {
        case At::None: return XmlNode{};
        case At::Product: return product;
        case At::DD: return DD();
        case At::CD: return CD();
        case At::PD: return PD();
        case At::PS: return PS();
        case At::SD: return SD();
        }
        return XmlNode{};
    }
    // DescriptiveDetail when the product has one, without making it.
    XmlNode existingDD()
    {
        if (!dd)
            dd = doc.SelectNode(product, kDD);
        return dd;
    }
};

void writeTarget(Ctx& c, const Target& t, const QString& value)
{
    XmlNode p = c.parent(t.at);
    if (!p)
        return;
    if (!t.container.isEmpty())
        p = c.getOrAdd(p, t.container);
    if (!t.composite.isEmpty())
        p = c.add(p, t.composite);
    for (const Child& ch : t.children)
        c.add(p, ch.name, ch.isValue ? value : ch.text);
}

void writeContributor(Ctx& c, const QString& role, const QString& keyNames, const QString& namesBeforeKey)
{
    const bool hasKey = !keyNames.trimmed().isEmpty();
    const bool hasBefore = !namesBeforeKey.trimmed().isEmpty();
    if (!hasKey && !hasBefore)
        return;
    XmlNode con;
    if (c.v == 0) {
        con = c.add(c.product, kContributor);
    } else {
        XmlNode d = c.DD();
        if (c.contributors < 0)
            c.contributors = c.doc.CountNodes(d, kContributor);
        con = c.add(d, kContributor);
        ++c.contributors;
        c.add(con, QStringLiteral("SequenceNumber"), QString::number(c.contributors));
    }
    c.add(con, kContributorRole, role);
    if (hasKey)
        c.add(con, QStringLiteral("KeyNames"), keyNames);
    if (hasBefore)
        c.add(con, QStringLiteral("NamesBeforeKey"), namesBeforeKey);
}

void writeTitle(Ctx& c, const QString& title, const QString& subtitle)
{
    if (title.isEmpty() && subtitle.isEmpty())
        return;
    XmlNode parent;
    if (c.v == 0) {
        parent = c.add(c.product, QStringLiteral("Title"));
        c.add(parent, QStringLiteral("TitleType"), QStringLiteral("01"));
    } else {
        XmlNode td = c.add(c.DD(), QStringLiteral("TitleDetail"));
        c.add(td, QStringLiteral("TitleType"), QStringLiteral("01"));
        parent = c.add(td, QStringLiteral("TitleElement"));
        c.add(parent, QStringLiteral("TitleElementLevel"), QStringLiteral("01"));
    }
    if (!title.isEmpty())
        c.add(parent, QStringLiteral("TitleText"), title);
    if (!subtitle.isEmpty())
        c.add(parent, QStringLiteral("Subtitle"), subtitle);
}

void writeAuthorList(Ctx& c, const QString& statement)
{
    if (statement.isEmpty())
        return;
    const auto authors = ParseAuthorList(statement);
    for (const auto& a : authors)
        writeContributor(c, QStringLiteral("A01"), a.first, a.second);
    c.add(c.v == 0 ? c.product : c.DD(), QStringLiteral("ContributorStatement"), statement);
}

// The series collection of 3.0: the first of type "10", else a new one.
XmlNode seriesCollection(Ctx& c)
{
    XmlNode d = c.DD();
    XmlNode coll = FindWhere(c.doc, d, kCollection, QStringLiteral("CollectionType"), QStringLiteral("10"));
    if (!coll) {
        coll = c.add(d, kCollection);
        c.add(coll, QStringLiteral("CollectionType"), QStringLiteral("10"));
    }
    return coll;
}

void writeIsbn(Ctx& c, const QString& raw)
{
    const QString isbn = raw.trimmed();
    if (isbn.isEmpty())
        return;
    c.report(values::CheckIsbn(isbn));
    QString bare = isbn;
    bare.remove(QLatin1Char('-'));
    QString type;
    if (bare.size() == 10)
        type = QStringLiteral("02");
    else if (bare.size() == 13)
        type = QStringLiteral("15");
    else
        return;
    XmlNode id = c.add(c.product, QStringLiteral("ProductIdentifier"));
    c.add(id, QStringLiteral("ProductIDType"), type);
    c.add(id, QStringLiteral("IDValue"), isbn);
}

QString fileNameOnly(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

void writePicture(Ctx& c, const Picture& pic)
{
    const QString name = fileNameOnly(pic.fileName);
    if (c.v == 0) {
        if (pic.mediaType != u"04" && pic.mediaType != u"07")
            return;
        XmlNode mf = c.add(c.product, QStringLiteral("MediaFile"));
        c.add(mf, QStringLiteral("MediaFileTypeCode"), pic.mediaType);
        c.add(mf, QStringLiteral("MediaFileFormatCode"), QStringLiteral("03"));
        c.add(mf, QStringLiteral("MediaFileLinkTypeCode"), QStringLiteral("06"));
        c.add(mf, QStringLiteral("MediaFileLink"), name);
        return;
    }
    XmlNode sr = c.add(c.CD(), QStringLiteral("SupportingResource"));
    c.add(sr, QStringLiteral("ResourceContentType"), QStringLiteral("01"));
    c.add(sr, QStringLiteral("ResourceMode"), QStringLiteral("03"));
    XmlNode rv = c.add(sr, QStringLiteral("ResourceVersion"));
    c.add(rv, QStringLiteral("ResourceForm"), QStringLiteral("02"));
    const QString feature = QStringLiteral("ResourceVersionFeature");
    const QString featureType = QStringLiteral("ResourceVersionFeatureType");
    const QString featureValue = QStringLiteral("FeatureValue");
    XmlNode f = c.add(rv, feature);
    c.add(f, featureType, QStringLiteral("02"));
    c.add(f, featureValue, QString::number(pic.height));
    f = c.add(rv, feature);
    c.add(f, featureType, QStringLiteral("03"));
    c.add(f, featureValue, QString::number(pic.width));
    c.add(rv, QStringLiteral("ResourceLink"), name);
}

void writePrices(Ctx& c, double cost, int tax, double price, double d)
{
    const double amount = DiscountedAmount(cost, d);
    const QString priceName = QStringLiteral("Price");
    const QString amountName = QStringLiteral("PriceAmount");
    if (c.v == 0) {
        const QString typeName = QStringLiteral("PriceTypeCode");
        if (cost != 0 || tax != 0) {
            XmlNode p = c.add(c.SD(), priceName);
            c.add(p, typeName, QStringLiteral("01"));
            if (cost != 0)
                c.add(p, amountName, FormatOnixNumber(cost, 0));
            if (tax != 0)
                c.add(p, QStringLiteral("TaxRatePercent1"), QString::number(tax));
        }
        if (amount != 0 || d != 0) {
            XmlNode p = c.add(c.SD(), priceName);
            c.add(p, typeName, QStringLiteral("05"));
            if (amount != 0)
                c.add(p, amountName, FormatOnixNumber(amount, 0));
            if (d != 0)
                c.add(p, QStringLiteral("DiscountPercent"), FormatOnixNumber(d, 0));
        }
        return;
    }
    const QString typeName = QStringLiteral("PriceType");
    auto taxComposite = [&c](XmlNode p, int rate) {
        XmlNode t = c.add(p, QStringLiteral("Tax"));
        c.add(t, QStringLiteral("TaxType"), QStringLiteral("01"));
        c.add(t, QStringLiteral("TaxRatePercent"), QString::number(rate));
    };
    if (cost != 0 || tax != 0) {
        XmlNode p = c.add(c.SD(), priceName);
        c.add(p, typeName, QStringLiteral("01"));
        c.add(p, amountName, FormatOnixNumber(cost, 1));
        if (tax != 0)
            taxComposite(p, tax);
    }
    if (amount != 0 || d != 0 || tax != 0 || price != 0) {
        XmlNode p = c.add(c.SD(), priceName);
        c.add(p, typeName, QStringLiteral("01"));
        c.add(p, amountName, FormatOnixNumber(cost, 1));
        taxComposite(p, tax);
        p = c.add(c.SD(), priceName);
        c.add(p, typeName, QStringLiteral("05"));
        c.add(p, amountName, FormatOnixNumber(amount, 1));
        if (d != 0) {
            XmlNode disc = c.add(p, QStringLiteral("Discount"));
            c.add(disc, QStringLiteral("DiscountPercent"), FormatOnixNumber(d, 1));
        }
    }
}

// Writes one row that takes a single text value.
void writeRow(Ctx& c, const Row& row, const QString& value)
{
    const Target& t = c.v == 0 ? row.t21 : row.t30;
    switch (row.kind) {
    case Kind::Simple:
        if (!value.isEmpty())
            writeTarget(c, t, value);
        return;
    case Kind::RecordRef:
        if (value.isEmpty()) {
            c.report(QStringLiteral("Не указан артикул товара"));
            return;
        }
        writeTarget(c, row.t21, value);
        return;
    case Kind::Notification:
        if (!value.isEmpty())
            writeTarget(c, row.t21, value.size() == 1 ? QLatin1Char('0') + value : value);
        return;
    case Kind::Barcode: {
        const QString code = value.trimmed();
        if (code.isEmpty())
            return;
        c.report(values::CheckEan13(code));
        writeTarget(c, row.t21, code);
        return;
    }
    case Kind::Isbn:
        writeIsbn(c, value);
        return;
    case Kind::Title:
        writeTitle(c, value, QString());
        return;
    case Kind::Contributor:
        writeContributor(c, row.code, value, QString());
        return;
    case Kind::AuthorList:
        writeAuthorList(c, value);
        return;
    case Kind::SeriesTitle: {
        if (value.isEmpty())
            return;
        if (c.v == 0) {
            XmlNode s = c.add(c.product, QStringLiteral("Series"));
            c.add(s, QStringLiteral("TitleOfSeries"), value);
            return;
        }
        XmlNode td = c.add(seriesCollection(c), QStringLiteral("TitleDetail"));
        c.add(td, QStringLiteral("TitleType"), QStringLiteral("01"));
        XmlNode te = c.add(td, QStringLiteral("TitleElement"));
        c.add(te, QStringLiteral("TitleElementLevel"), QStringLiteral("02"));
        c.add(te, QStringLiteral("TitleText"), value);
        return;
    }
    case Kind::SubscriptionIndex: {
        if (value.isEmpty())
            return;
        XmlNode d = c.DD();
        XmlNode coll = FindWhere(c.doc, d, kCollection, QStringLiteral("CollectionIdentifier"), QString());
        if (!coll)
            coll = c.add(d, kCollection);
        XmlNode id = c.add(coll, QStringLiteral("CollectionIdentifier"));
        c.add(id, QStringLiteral("CollectionIDType"), QStringLiteral("01"));
        c.add(id, QStringLiteral("IDTypeName"), QStringLiteral("SUBSCRIPTION INDEX"));
        c.add(id, QStringLiteral("IDValue"), value);
        return;
    }
    case Kind::SeriesIssn: {
        if (value.isEmpty())
            return;
        if (c.v == 0) {
            XmlNode s = c.add(c.product, QStringLiteral("Series"));
            XmlNode id = c.add(s, QStringLiteral("SeriesIdentifier"));
            c.add(id, QStringLiteral("SeriesIDType"), QStringLiteral("02"));
            c.add(id, QStringLiteral("IDValue"), value);
            return;
        }
        XmlNode id = c.add(seriesCollection(c), QStringLiteral("CollectionIdentifier"));
        c.add(id, QStringLiteral("CollectionIDType"), QStringLiteral("02"));
        c.add(id, QStringLiteral("IDValue"), value);
        return;
    }
    case Kind::Year: {
        const QString year = value.trimmed();
        // An absent year is no error: the writer has nothing to check.
        if (year.isEmpty())
            return;
        c.report(values::CheckYear(year));
        writeTarget(c, t, year);
        return;
    }
    case Kind::BookContent:
        if (c.v != 0)
            writeTarget(c, row.t30, QStringLiteral("10"));
        return;
    case Kind::ProductForm:
        if (!value.isEmpty())
            writeTarget(c, t, values::BindingCode(value));
        return;
    case Kind::Packaging:
        if (!value.isEmpty())
            writeTarget(c, t, values::PackagingCode(value));
        return;
    case Kind::NoDots: {
        QString s = value;
        s.remove(QLatin1Char('.'));
        if (!s.isEmpty())
            writeTarget(c, t, s);
        return;
    }
    case Kind::NotPlus:
        if (!value.isEmpty() && value != u"+")
            writeTarget(c, t, value);
        return;
    case Kind::AgeMark: {
        const QString s = StripAgeMark(value);
        if (!s.isEmpty())
            writeTarget(c, t, s);
        return;
    }
    case Kind::PublishingDetail: {
        XmlNode pd = c.PD();
        if (!value.isEmpty()) {
            XmlNode pub = c.add(pd, QStringLiteral("Publisher"));
            c.add(pub, QStringLiteral("PublishingRole"), QStringLiteral("19"));
            c.add(pub, QStringLiteral("PublisherName"), value);
        }
        return;
    }
    case Kind::Aspect:
        if (!value.isEmpty()) {
            const QString s = values::AspectRatioCode(value);
            if (!s.isEmpty())
                writeTarget(c, t, s);
        }
        return;
    case Kind::OriginalTitle: {
        if (value.isEmpty())
            return;
        XmlNode td = c.add(c.DD(), QStringLiteral("TitleDetail"));
        c.add(td, QStringLiteral("TitleType"), QStringLiteral("03"));
        XmlNode te = c.add(td, QStringLiteral("TitleElement"));
        c.add(te, QStringLiteral("TitleElementLevel"), QStringLiteral("01"));
        c.add(te, QStringLiteral("TitleText"), value);
        return;
    }
    case Kind::Jacket:
        if (!value.isEmpty())
            writeTarget(c, t, QStringLiteral("B501"));
        return;
    case Kind::Carrier: {
        if (value.isEmpty())
            return;
        const QString code = values::CarrierFormatCode(value);
        if (code.isEmpty())
            return;
        if (c.v == 0) {
            writeTarget(c, row.t21, code);
            return;
        }
        XmlNode pfd = c.getOrAdd(c.DD(), kProductFormDetail);
        c.add(pfd, values::IsDigitalFormatCode(code) ? QStringLiteral("DigitalFormat") : QStringLiteral("Other"), code);
        return;
    }
    case Kind::LanguageList:
        if (!value.isEmpty())
            writeTarget(c, t, value);
        return;
    case Kind::Warranty:
        writeTarget(c, t, value);
        return;
    case Kind::Used:
        if (value == u"v")
            writeTarget(c, t, value);
        return;
    case Kind::NamesBeforeKey: {
        if (value.isEmpty() || c.v == 0)
            return;
        XmlNode con = FindWhere(c.doc, c.existingDD(), kContributor, kContributorRole, row.code);
        if (con)
            c.add(con, QStringLiteral("NamesBeforeKey"), value);
        return;
    }
    case Kind::Prices:
    case Kind::Stock:
    case Kind::Pack:
    case Kind::Pictures:
        return;
    }
}

QString readValue(const ProductSource& s, const Row& row)
{
    switch (row.src) {
    case Src::Column: return s.column(row.id);
    case Src::Attr: return s.attr(row.id);
    case Src::Rights: return s.rightsAttr(row.id);
    case Src::List:
    case Src::None: return QString();
    }
    return QString();
}

void writeProduct(Ctx& c, const ProductSource& s)
{
    QString jacket;
    for (const Row& row : rows()) {
        switch (row.kind) {
        case Kind::Title:
            writeTitle(c, s.attr(row.id), s.attr(QStringLiteral("F200e")));
            break;
        case Kind::Contributor:
            if (row.no == 6)
                writeContributor(c, row.code, s.attr(row.id), s.attr(QStringLiteral("F700b")));
            else
                writeContributor(c, row.code, s.attr(row.id), QString());
            break;
        case Kind::BookContent:
            if (values::IsInFamily(values::TypeFamily::BooksOnExport, s.descriptionTypeNo()))
                writeRow(c, row, QString());
            break;
        case Kind::ProductForm: {
            const int type = s.descriptionTypeNo();
            QString form = s.defaultProductForm();
            if (values::IsInFamily(values::TypeFamily::BooksOnExport, type)) {
                const QString f = s.attr(QStringLiteral("F010b"));
                if (!f.isEmpty())
                    form = f;
            } else if (values::IsInFamily(values::TypeFamily::CarriersOnExport, type)) {
                const QString f = s.attr(QStringLiteral("M036"));
                if (!f.isEmpty())
                    form = f;
            }
            writeRow(c, row, form);
            break;
        }
        case Kind::Jacket:
            jacket = s.attr(row.id);
            writeRow(c, row, jacket);
            break;
        case Kind::Carrier:
            // A dust jacket takes the form detail; the carrier format is then left out.
            if (jacket.isEmpty())
                writeRow(c, row, s.attr(row.id));
            break;
        case Kind::LanguageList: {
            const QStringList values = s.attrList(row.id);
            for (const QString& v : values)
                writeRow(c, row, v);
            break;
        }
        case Kind::Prices:
            writePrices(c, s.cost(), s.tax(), s.price(), s.effectiveDiscount());
            break;
        case Kind::Stock:
            if (s.qty() != 0)
                c.add(c.add(c.SD(), QStringLiteral("Stock")), QStringLiteral("OnHand"), FormatOnixNumber(s.qty(), c.v));
            break;
        case Kind::Pack:
            if (s.packQuantity() != 0)
                c.add(c.SD(), QStringLiteral("PackQuantity"), FormatOnixNumber(s.packQuantity(), c.v));
            break;
        case Kind::Pictures: {
            const QList<Picture> pics = s.pictures();
            for (const Picture& p : pics)
                writePicture(c, p);
            break;
        }
        default:
            // Read also for rows the dialect leaves out: reading runs the value
            // checks, whose problems are reported in both dialects alike.
            writeRow(c, row, readValue(s, row));
            break;
        }
    }
}

} // namespace

QString FormatOnixNumber(double value, int dialect)
{
    QString s = values::FloatToDotStr(value);
    if (dialect == 0) {
        const QChar sep = platform::workstationLocale().decimalSeparator;
        if (sep != QLatin1Char('.'))
            s.replace(QLatin1Char('.'), sep);
    }
    return s;
}

void WriteProductElements(TXMLDocument& doc, XmlNode product, const ProductSource& source,
                          const WriteContext& context)
{
    if (!product)
        return;
    Ctx c(doc, product, context);
    writeProduct(c, source);
}

XmlNode WriteProduct(TXMLDocument& doc, XmlNode parent, const ProductSource& source,
                     const WriteContext& context)
{
    XmlNode product = doc.AddElement(parent, kProduct, QString());
    WriteProductElements(doc, product, source, context);
    return product;
}

void WriteMappedValue(TXMLDocument& doc, XmlNode product, int row, const QString& value,
                      const WriteContext& context)
{
    if (!product || row < 1 || row > int(rows().size()))
        return;
    Ctx c(doc, product, context);
    writeRow(c, rows()[size_t(row - 1)], value);
}

void WriteRecordReference(TXMLDocument& doc, XmlNode product, const QString& value,
                          const WriteContext& context)
{
    WriteMappedValue(doc, product, 1, value, context);
}

void WriteNotificationType(TXMLDocument& doc, XmlNode product, const QString& statusNo,
                           const WriteContext& context)
{
    WriteMappedValue(doc, product, 2, statusNo, context);
}

void WriteBarcode(TXMLDocument& doc, XmlNode product, const QString& barcode, const WriteContext& context)
{
    WriteMappedValue(doc, product, 3, barcode, context);
}

void WriteIsbn(TXMLDocument& doc, XmlNode product, const QString& isbn, const WriteContext& context)
{
    WriteMappedValue(doc, product, 4, isbn, context);
}

void WriteTitle(TXMLDocument& doc, XmlNode product, const QString& title, const QString& subtitle,
                const WriteContext& context)
{
    if (!product)
        return;
    Ctx c(doc, product, context);
    writeTitle(c, title, subtitle);
}

void WriteContributor(TXMLDocument& doc, XmlNode product, const QString& role, const QString& keyNames,
                      const QString& namesBeforeKey, const WriteContext& context)
{
    if (!product)
        return;
    Ctx c(doc, product, context);
    writeContributor(c, role, keyNames, namesBeforeKey);
}

void WriteAuthorList(TXMLDocument& doc, XmlNode product, const QString& statement,
                     const WriteContext& context)
{
    WriteMappedValue(doc, product, 11, statement, context);
}

void WriteBookContentType(TXMLDocument& doc, XmlNode product, const WriteContext& context)
{
    WriteMappedValue(doc, product, 32, QString(), context);
}

void WriteProductForm(TXMLDocument& doc, XmlNode product, const QString& form, const WriteContext& context)
{
    WriteMappedValue(doc, product, 33, form, context);
}

void WriteLanguage(TXMLDocument& doc, XmlNode product, const QString& role, const QString& code,
                   const WriteContext& context)
{
    if (!product || code.isEmpty())
        return;
    Ctx c(doc, product, context);
    writeTarget(c, language(c.v == 0 ? At::Product : At::DD, role), code);
}

void WriteAvailability(TXMLDocument& doc, XmlNode product, const QString& status, const WriteContext& context)
{
    WriteMappedValue(doc, product, 157, status, context);
}

void WritePrices(TXMLDocument& doc, XmlNode product, double cost, int tax, double price, double discount,
                 const WriteContext& context)
{
    if (!product)
        return;
    Ctx c(doc, product, context);
    writePrices(c, cost, tax, price, discount);
}

void WriteStock(TXMLDocument& doc, XmlNode product, double qty, const WriteContext& context)
{
    if (!product || qty == 0)
        return;
    Ctx c(doc, product, context);
    c.add(c.add(c.SD(), QStringLiteral("Stock")), QStringLiteral("OnHand"), FormatOnixNumber(qty, c.v));
}

void WritePackQuantity(TXMLDocument& doc, XmlNode product, double packQuantity, const WriteContext& context)
{
    if (!product || packQuantity == 0)
        return;
    Ctx c(doc, product, context);
    c.add(c.SD(), QStringLiteral("PackQuantity"), FormatOnixNumber(packQuantity, c.v));
}

void WritePicture(TXMLDocument& doc, XmlNode product, const Picture& picture, const WriteContext& context)
{
    if (!product)
        return;
    Ctx c(doc, product, context);
    writePicture(c, picture);
}

} // namespace tomarel::onix
