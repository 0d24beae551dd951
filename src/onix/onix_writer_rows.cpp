// The writers' table (see onix_writer_rows.h): every element group of a
// product with its 2.1 and 3.0 places, written in message order.
#include "onix/onix_writer_rows.h"

#include <algorithm>

namespace tomarel::onix::detail {

namespace {

// Marks the child that receives the row's value. writeTarget looks at the flag and ignores the
// empty text stored here, so one Target serves every product.
Child V(const QString& name) { return Child{name, {}, true}; }
// A child with fixed text, such as a type code or a unit. It is written exactly as given, whatever
// the row's value is.
Child K(const QString& name, const QString& text) { return Child{name, text, false}; }
// With container and composite both empty, writeTarget adds the element straight into the parent.
// It adds without looking for an element of that name, so two rows with the same target give two
// elements.
Target el(At at, const QString& name) { return Target{at, {}, {}, {V(name)}}; }
// The container is reached by get-or-add, so rows naming the same one under the same parent share
// it. Use this for fields of one block and comp() for blocks that repeat.
Target in(At at, const QString& container, const QString& name)
{
    return Target{at, container, {}, {V(name)}};
}
// Each write makes a new composite, even if the parent already holds one of that name. The
// children go out in list order, so a type code that must precede its value has to come first in
// the list.
Target comp(At at, const QString& composite, QList<Child> children)
{
    return Target{at, {}, composite, std::move(children)};
}
// At::None makes Ctx::parent return kNone, and writeTarget then returns before it creates
// anything. A row with this target leaves no trace in that dialect, not even an empty parent.
Target none() { return Target{}; }
// Rows 34 to 37, the stamp catalogues (109 to 115) and the coin catalogues (142 to 147) all build
// on this, so a change in the order of the children reaches all of them.
Target subject(At at, const QString& scheme, const QString& name)
{
    return comp(at, QStringLiteral("Subject"),
                {K(QStringLiteral("SubjectSchemeIdentifier"), scheme),
                 K(QStringLiteral("SubjectSchemeName"), name), V(QStringLiteral("SubjectCode"))});
}
// 2.1 names the measure type MeasureTypeCode, 3.0 MeasureType.
Target measure(At at, bool v30, const QString& type, const QString& unit)
{
    // The flag picks the name of the type element and nothing else. It is not derived from the
    // place, so a caller has to pair Product with false and DescriptiveDetail with true. A value
    // of 350 in row 38 gives, in 3.0, MeasureType 08, Measurement 350, MeasureUnitCode gr.
    return comp(at, QStringLiteral("Measure"),
                {K(v30 ? QStringLiteral("MeasureType") : QStringLiteral("MeasureTypeCode"), type),
                 V(QStringLiteral("Measurement")), K(QStringLiteral("MeasureUnitCode"), unit)});
}

// Row numbers must run from 1 without gaps or duplicates, because WriteMappedValue turns a number
// into an index by subtracting one. Inserting a row in the middle shifts the later ones, and then
// the numbers passed by the single-element writers (1, 2, 3, 4, 11, 32, 33 and 157) and the test
// for row 6 in writeProduct must move too.
std::vector<Row> buildRows()
{
    std::vector<Row> r;
    // The code field stays empty here, because writeRow takes everything it needs for a Simple row
    // from the value and the target. An empty value writes nothing.
    auto simple = [&r](int no, Src src, const QString& id, Target t21, Target t30) {
        r.push_back(Row{no, Kind::Simple, src, id, {}, std::move(t21), std::move(t30)});
    };
    // The place is the same in both dialects. Ctx::parent does not look at the dialect, so a
    // DescriptiveDetail target makes that composite in a 2.1 product as well.
    auto both = [&simple](int no, const QString& id, const Target& t) { simple(no, Src::Attr, id, t, t); };
    // The 2.1 target is empty, yet writeProduct still reads the attribute in that dialect and only
    // the writing falls away.
    auto only30 = [&simple](int no, const QString& id, const Target& t) {
        simple(no, Src::Attr, id, none(), t);
    };
    // For rows whose kind needs its own branch in writeRow or writeProduct. Targets may be left
    // out where that branch builds the elements itself, and the code carries the contributor role.
    auto special = [&r](int no, Kind kind, Src src, const QString& id, Target t21 = {},
                        Target t30 = {}, const QString& code = {}) {
        r.push_back(Row{no, kind, src, id, code, std::move(t21), std::move(t30)});
    };
    // No targets are needed, since writeContributor knows the place for each dialect. The
    // attribute supplies KeyNames, and only the role differs from row to row.
    auto contributor = [&special](int no, const QString& id, const QString& role) {
        special(no, Kind::Contributor, Src::Attr, id, {}, {}, role);
    };
    const At P = At::Product, DD = At::DD, CD = At::CD, PD = At::PD, PS = At::PS, SD = At::SD;

    // Rows 1 to 3 fill in the 2.1 target alone. writeRow uses t21 for these kinds in both
    // dialects, because the elements sit directly in Product either way.
    special(1, Kind::RecordRef, Src::Column, QStringLiteral("RecordReference"),
            el(P, QStringLiteral("RecordReference")));
    special(2, Kind::Notification, Src::Column, QStringLiteral("STATUS_NO"),
            el(P, QStringLiteral("NotificationType")));
    special(3, Kind::Barcode, Src::Column, QStringLiteral("BARCODE"),
            comp(P, QStringLiteral("ProductIdentifier"),
                 {K(QStringLiteral("ProductIDType"), QStringLiteral("03")), V(QStringLiteral("IDValue"))}));
    // No target, because the ProductIDType depends on the length of the number and is worked out
    // in writeIsbn.
    special(4, Kind::Isbn, Src::Column, QStringLiteral("F010a"));
    // The row names the title attribute only. writeProduct reads the subtitle from F200e and
    // passes both on, so that they end up in one composite.
    special(5, Kind::Title, Src::Attr, QStringLiteral("F200a"));
    // writeProduct recognises this row by its number, 6, and reads F700b for NamesBeforeKey as
    // well. The other Contributor rows pass KeyNames alone.
    special(6, Kind::Contributor, Src::Attr, QStringLiteral("F700a"), {}, {}, QStringLiteral("A01"));
    contributor(7, QStringLiteral("b035C01"), QStringLiteral("C01"));
    contributor(8, QStringLiteral("b035B06"), QStringLiteral("B06"));
    contributor(9, QStringLiteral("b035A07"), QStringLiteral("A07"));
    contributor(10, QStringLiteral("b035B11"), QStringLiteral("B11"));
    // Stands after the contributors of rows 6 to 10, and in 3.0 the sequence numbers follow that
    // order: if those rows wrote two contributors, the first author of the list gets number 3.
    special(11, Kind::AuthorList, Src::Attr, QStringLiteral("F200f"));
    simple(12, Src::Attr, QStringLiteral("F205a"), el(P, QStringLiteral("EditionStatement")),
           el(DD, QStringLiteral("EditionStatement")));
    // Has no targets: in 3.0 this row and row 15 look up the collection of type 10 through
    // seriesCollection, so the title and the ISSN of a series meet in one Collection.
    special(13, Kind::SeriesTitle, Src::Attr, QStringLiteral("F225a"));
    special(14, Kind::SubscriptionIndex, Src::Attr, QStringLiteral("F110b"));
    special(15, Kind::SeriesIssn, Src::Attr, QStringLiteral("F011a"));
    // Get-or-add takes the first Collection of DescriptiveDetail without looking at its type.
    // Standing after rows 13 to 15, this row joins a collection they made and starts its own only
    // if there is none.
    both(16, QStringLiteral("ПР"), in(DD, kCollection, QStringLiteral("Periodicity")));
    // The value comes from a column, not from an attribute. The fixed codes are not the same in
    // the two dialects, and 3.0 also needs ContentAudience between the type and the text.
    simple(17, Src::Column, QStringLiteral("ANNOTATION"),
           comp(P, QStringLiteral("OtherText"),
                {K(QStringLiteral("TextTypeCode"), QStringLiteral("01")), V(QStringLiteral("Text"))}),
           comp(CD, QStringLiteral("TextContent"),
                {K(QStringLiteral("TextType"), QStringLiteral("03")),
                 K(QStringLiteral("ContentAudience"), QStringLiteral("00")), V(QStringLiteral("Text"))}));
    {
        // One child list serves both dialects, since only the parent of the Publisher composite
        // changes.
        const QList<Child> publisher{K(QStringLiteral("PublishingRole"), QStringLiteral("01")),
                                     V(QStringLiteral("PublisherName"))};
        simple(18, Src::Attr, QStringLiteral("F210c"), comp(P, QStringLiteral("Publisher"), publisher),
               comp(PD, QStringLiteral("Publisher"), publisher));
    }
    simple(19, Src::Attr, QStringLiteral("F210a"), el(P, QStringLiteral("CityOfPublication")),
           el(PD, QStringLiteral("CityOfPublication")));
    // A kind of its own, because the year is trimmed and checked before it is written. In 2.1 it
    // is a bare element; in 3.0 a PublishingDate with role and format ahead of the date.
    special(20, Kind::Year, Src::Attr, QStringLiteral("F210d"), el(P, QStringLiteral("PublicationDate")),
            comp(PD, QStringLiteral("PublishingDate"),
                 {K(QStringLiteral("PublishingDateRole"), QStringLiteral("12")),
                  K(QStringLiteral("DateFormat"), QStringLiteral("05")), V(QStringLiteral("Date"))}));
    // In 3.0 the value stands between two constants: 320 gives ExtentType 00, ExtentValue 320,
    // ExtentUnit 03. 2.1 takes the bare number.
    simple(21, Src::Attr, QStringLiteral("F215a"), el(P, QStringLiteral("NumberOfPages")),
           comp(DD, QStringLiteral("Extent"),
                {K(QStringLiteral("ExtentType"), QStringLiteral("00")), V(QStringLiteral("ExtentValue")),
                 K(QStringLiteral("ExtentUnit"), QStringLiteral("03"))}));
    // In 2.1 this text has the same TextTypeCode as the annotation of row 17, so a product with
    // both gets two OtherText composites of type 01. In 3.0 the types 03 and 22 tell them apart.
    simple(22, Src::Attr, QStringLiteral("F109d"),
           comp(P, QStringLiteral("OtherText"),
                {K(QStringLiteral("TextTypeCode"), QStringLiteral("01")), V(QStringLiteral("Text"))}),
           comp(CD, QStringLiteral("TextContent"),
                {K(QStringLiteral("TextType"), QStringLiteral("22")),
                 K(QStringLiteral("ContentAudience"), QStringLiteral("00")), V(QStringLiteral("Text"))}));
    {
        // The target is the same in both dialects, but the row cannot be Simple: writeRow passes
        // the value through PackagingCode first.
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
            // Src::Rights sends the identifier to rightsAttr instead of attr.
            simple(24 + i, Src::Rights, QStringLiteral("A00") + QString::number(i + 1), t, t);
        }
    }
    both(31, QStringLiteral("F9071"), el(DD, QStringLiteral("Dimensions")));
    // Nothing is read for this row. writeProduct writes it for descriptions in the BooksOnExport
    // family, and writeRow supplies the constant 10.
    special(32, Kind::BookContent, Src::None, {}, none(), el(DD, QStringLiteral("ProductContentType")));
    // The source is None because the form has several possible origins. writeProduct picks one by
    // description type and hands it to writeRow, which turns it into a code.
    special(33, Kind::ProductForm, Src::None, {}, el(P, QStringLiteral("ProductForm")),
            el(DD, QStringLiteral("ProductForm")));
    simple(34, Src::Attr, QStringLiteral("F675a"), subject(P, QStringLiteral("09"), {}),
           subject(DD, QStringLiteral("09"), {}));
    simple(35, Src::Attr, QStringLiteral("F675d"), subject(P, QStringLiteral("09"), QStringLiteral("UDC AUXILIARY")),
           subject(DD, QStringLiteral("09"), QStringLiteral("UDC AUXILIARY")));
    // The dots are taken out before writing, so 84.4 becomes 844. Row 37 uses the same scheme
    // identifier but keeps its value as it is, and the scheme name tells the two apart.
    special(36, Kind::NoDots, Src::Attr, QStringLiteral("KTK"), subject(P, QStringLiteral("24"), QStringLiteral("KTK")),
            subject(DD, QStringLiteral("24"), QStringLiteral("KTK")));
    simple(37, Src::Attr, QStringLiteral("BBK"), subject(P, QStringLiteral("24"), QStringLiteral("BBK")),
           subject(DD, QStringLiteral("24"), QStringLiteral("BBK")));
    {
        // Type and unit are common to both dialects, so each entry is written once. The loop below
        // adds the parent and the name of the type element for each dialect.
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
    // Rows 42 and 43 write one language each and differ in the role. The list rows 76 and 77 use
    // the same builder with other roles.
    simple(42, Src::Attr, QStringLiteral("F101a"), language(P, QStringLiteral("01")), language(DD, QStringLiteral("01")));
    simple(43, Src::Attr, QStringLiteral("F101c"), language(P, QStringLiteral("02")), language(DD, QStringLiteral("02")));
    // A value that is just a plus sign carries no description, and the NotPlus kind skips it as it
    // skips an empty one.
    special(44, Kind::NotPlus, Src::Attr, QStringLiteral("F215e"), none(),
            el(DD, QStringLiteral("ProductFormDescription")));
    // In 3.0 the composite goes into ProductSupply. Ctx::SD later uses the same ProductSupply for
    // SupplyDetail, so this row comes before the supply rows and its composite precedes theirs in
    // a newly written product.
    simple(45, Src::Attr, QStringLiteral("F0109"), el(P, QStringLiteral("InitialPrintRun")),
           comp(PS, QStringLiteral("MarketPublishingDetail"), {V(QStringLiteral("InitialPrintRun"))}));
    {
        // The qualifier and the precision are constants. The value is what StripAgeMark leaves of
        // the attribute, and if nothing is left the whole range is omitted.
        const QList<Child> range{K(QStringLiteral("AudienceRangeQualifier"), QStringLiteral("18")),
                                 K(QStringLiteral("AudienceRangePrecision"), QStringLiteral("03")),
                                 V(QStringLiteral("AudienceRangeValue"))};
        special(46, Kind::AgeMark, Src::Attr, QStringLiteral("ВК"), comp(P, QStringLiteral("AudienceRange"), range),
                comp(DD, QStringLiteral("AudienceRange"), range));
    }
    // These contributors come after the author list of row 11, so in 3.0 their sequence numbers
    // continue from the last author.
    contributor(47, QStringLiteral("b035E05"), QStringLiteral("E08"));
    contributor(48, QStringLiteral("b035E07"), QStringLiteral("E07"));
    contributor(49, QStringLiteral("b035К"), QStringLiteral("A06"));
    contributor(50, QStringLiteral("b035Р"), QStringLiteral("A09"));
    contributor(51, QStringLiteral("b035ОА"), QStringLiteral("E01"));
    contributor(52, QStringLiteral("b035С"), QStringLiteral("A03"));
    contributor(53, QStringLiteral("b035П"), QStringLiteral("D01"));
    simple(54, Src::Attr, QStringLiteral("b083"), el(P, QStringLiteral("CountryOfPublication")),
           el(DD, QStringLiteral("CountryOfManufacture")));
    // This row can add a second Publisher beside the one from row 18. writeRow builds it with
    // PublishingRole 19, where row 18 uses 01.
    special(55, Kind::PublishingDetail, Src::Attr, QStringLiteral("b035"));
    {
        const QList<Child> feature{K(QStringLiteral("ProductFormFeatureType"), QStringLiteral("05")),
                                   V(QStringLiteral("ProductFormFeatureValue"))};
        simple(56, Src::Attr, QStringLiteral("b251"), comp(P, QStringLiteral("ProductFormFeature"), feature),
               comp(DD, QStringLiteral("ProductFormFeature"), feature));
        // A separate Extent beside the page count of row 21: comp() makes a new composite for
        // each, and ExtentType 09 against 00 distinguishes them.
        const QList<Child> extent{K(QStringLiteral("ExtentType"), QStringLiteral("09")), V(QStringLiteral("ExtentValue")),
                                  K(QStringLiteral("ExtentUnit"), QStringLiteral("05"))};
        simple(57, Src::Attr, QStringLiteral("b219"), comp(P, QStringLiteral("Extent"), extent),
               comp(DD, QStringLiteral("Extent"), extent));
    }
    // In 3.0 the ProductFormDetail container is shared by rows 58, 59, 61, 66 and 67. Whichever
    // has a value first creates it and the others append to it.
    special(58, Kind::Aspect, Src::Attr, QStringLiteral("ФИ"), el(P, QStringLiteral("VideoProportion")),
            in(DD, kProductFormDetail, QStringLiteral("AspectRatio")));
    simple(59, Src::Attr, QStringLiteral("ЗД"), el(P, QStringLiteral("SoundTrack")),
           in(DD, kProductFormDetail, QStringLiteral("SoundTrack")));
    {
        // Supplier is set as the container here, not as the composite. If Product already holds a
        // Supplier, the role and the name are added inside that one instead of a new one.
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
    // Uses the composite of row 20 with role 11 instead of 12. Each row adds its own
    // PublishingDate, so the two dates stay separate.
    simple(65, Src::Attr, QStringLiteral("F210h"), el(P, QStringLiteral("YearFirstPublished")),
           comp(PD, QStringLiteral("PublishingDate"),
                {K(QStringLiteral("PublishingDateRole"), QStringLiteral("11")),
                 K(QStringLiteral("DateFormat"), QStringLiteral("05")), V(QStringLiteral("Date"))}));
    // Has to stay before row 67: writeProduct remembers this attribute and drops the carrier
    // format when it is set. The attribute acts as a switch, and the text written is a constant
    // from writeRow.
    special(66, Kind::Jacket, Src::Attr, QStringLiteral("F9103"), el(P, kProductFormDetail),
            in(DD, kProductFormDetail, QStringLiteral("Jacket")));
    // There is no 3.0 target because the element name depends on the code found. writeRow chooses
    // between DigitalFormat and Other inside ProductFormDetail.
    special(67, Kind::Carrier, Src::Attr, QStringLiteral("ФЗ"), el(P, kProductFormDetail));
    both(68, QStringLiteral("F010с"),
         comp(DD, QStringLiteral("ProductFormFeature"), {V(QStringLiteral("ProductFormFeatureDescription"))}));
    both(69, QStringLiteral("F215c"), el(DD, QStringLiteral("IllustrationsNote")));
    both(70, QStringLiteral("b063"), el(DD, QStringLiteral("MapScale")));
    // In 3.0 this adds the same element as row 32 without looking for an existing one, so a book
    // with this attribute set carries both content types.
    simple(71, Src::Attr, QStringLiteral("b284"), el(P, QStringLiteral("ProductContentType")),
           el(DD, QStringLiteral("ProductContentType")));
    {
        const QString sr = QStringLiteral("SalesRights");
        const QString srt = QStringLiteral("SalesRightsType");
        const QString rtd = QStringLiteral("RightsTerritoryDescription");
        const QString ci = QStringLiteral("CountriesIncluded");
        const QString ri = QStringLiteral("RegionsIncluded");
        const QString t02 = QStringLiteral("02"), t03 = QStringLiteral("03");
        // 2.1 has a single description field for the territory, so the country row and the region
        // row share a target. In 3.0 they split into CountriesIncluded and RegionsIncluded, with
        // type 02 for the sales rows and 03 for the not-for-sale rows.
        const Target sales21 = comp(P, sr, {K(srt, t02), V(rtd)});
        const Target notForSale21 = comp(P, QStringLiteral("NotForSale"), {V(rtd)});
        simple(72, Src::Attr, QStringLiteral("M038"), sales21, comp(PD, sr, {K(srt, t02), V(ci)}));
        simple(73, Src::Attr, QStringLiteral("M039"), notForSale21, comp(PD, sr, {K(srt, t03), V(ci)}));
        simple(74, Src::Attr, QStringLiteral("M038R"), sales21, comp(PD, sr, {K(srt, t02), V(ri)}));
        simple(75, Src::Attr, QStringLiteral("M039R"), notForSale21, comp(PD, sr, {K(srt, t03), V(ri)}));
    }
    // A list row: writeProduct calls writeRow once per code, and each call makes its own Language
    // composite. Three codes give three composites with the same role.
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
        // An empty container puts the element directly into DescriptiveDetail. Otherwise rows with
        // the same container share it: rows 84 to 87 fill one Storage, 88 to 91 one Screen, 100
        // and 101 one Camera.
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
        // All the catalogues share scheme identifier 24, so the scheme name is what tells a reader
        // which catalogue a number belongs to.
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
    // The composite has no children, so the element itself is the message. writeRow adds it for
    // the value v and writes nothing for other values.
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
    // Must come before row 131, which adds NamesBeforeKey to a contributor already present and
    // does not create one. As a plain composite it gets no SequenceNumber, unlike those made by
    // writeContributor.
    only30(130, QStringLiteral("F700i"),
           comp(DD, kContributor, {K(kContributorRole, QStringLiteral("A07")), V(QStringLiteral("KeyNames"))}));
    special(131, Kind::NamesBeforeKey, Src::Attr, QStringLiteral("F700k"), {}, {}, QStringLiteral("A07"));
    // The role text has to be the same string, character for character, in this row and in row
    // 133, because row 133 finds its contributor by comparing it.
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
        // Like rows 38 to 41 but for 3.0 alone. Every entry makes its own Measure, even where the
        // type code repeats one used earlier in the table.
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
        // One target is enough, because Ctx::SD finds the right parent for each dialect. A
        // SupplyDetail newly made for 3.0 gets its Supplier first, so the availability follows it.
        const Target t = el(SD, QStringLiteral("ProductAvailability"));
        simple(157, Src::Column, QStringLiteral("AVAILABILITY_STATUS"), t, t);
    }
    // Rows 158 to 161 carry neither source nor target. They mark the point in the message at which
    // writeProduct calls the code for prices, stock, pack and pictures, and moving them would move
    // those elements.
    special(158, Kind::Prices, Src::None, {});
    special(159, Kind::Stock, Src::None, {});
    special(160, Kind::Pack, Src::None, {});
    special(161, Kind::Pictures, Src::None, {});
    return r;
}

} // namespace

// Visible outside this file because WriteLanguage takes any role from its caller and has no row to
// draw on.
Target language(At at, const QString& role)
{
    return comp(at, QStringLiteral("Language"),
                {K(QStringLiteral("LanguageRole"), role), V(QStringLiteral("LanguageCode"))});
}

const std::vector<Row>& rows()
{
    // Built once, on the first call, and then shared. The returned reference stays valid for the
    // rest of the program, so callers may keep pointers to rows.
    static const std::vector<Row> table = [] {
        std::vector<Row> r = buildRows();
        // The table is written in message order; keep row n at index n - 1.
        std::sort(r.begin(), r.end(), [](const Row& a, const Row& b) { return a.no < b.no; });
        return r;
    }();
    return table;
}

} // namespace tomarel::onix::detail
