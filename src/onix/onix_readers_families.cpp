// The readers of the values particular to product families: audio and video,
// goods and devices, stamps and coins, and the other attributes a product
// type carries beside the book's common blocks (onix_readers.cpp).
#include "onix/onix_readers.h"

#include "onix/onix_read_helpers.h"

namespace tomarel::onix {

using namespace detail;

// Looks up single values by fixed paths below the Product node. A reader names one place, or tries
// several in turn through firstOf, where the earliest with text wins; among repeated elements it
// picks by the code held in one of their children. Where the choice needs a rule of its own, as
// for measures, contributors and pictures, the reader walks the elements with a callback that
// returns true to stop and false to go on. The calls depend on no earlier call, so they can come
// in any order, and the document argument is left unused.
QString ReadPackaging(const TXMLDocument&, XmlNode product)
{
    return values::PackagingText(childText(product, "DescriptiveDetail/ProductPackaging"));
}

QString ReadImprintPublisher(const TXMLDocument&, XmlNode product)
{
    // The arguments run: repeated element, child to read, wanted code, child that holds the code.
    // So this is the PublisherName of a Publisher whose PublishingRole is 19.
    return textWhere(product, "PublishingDetail/Publisher", "PublisherName", "19", "PublishingRole");
}

QString ReadCountry(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "ProduceCountryName"); },
                   [&] { return childText(product, "CountryOfPublication"); },
                   [&] { return childText(product, "DescriptiveDetail/CountryOfManufacture"); });
}

QString ReadExtent09(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return textWhere(product, "Extent", "ExtentValue", "09", "ExtentType"); },
                   [&] { return textWhere(product, "DescriptiveDetail/Extent", "ExtentValue", "09", "ExtentType"); });
}

QString ReadFormFeature05(const TXMLDocument&, XmlNode product)
{
    const char* value = "ProductFormFeatureValue";
    const char* type = "ProductFormFeatureType";
    return firstOf([&] { return textWhere(product, "ProductFormFeature", value, "05", type); },
                   [&] { return textWhere(product, "DescriptiveDetail/ProductFormFeature", value, "05", type); });
}

QString ReadAspectRatio(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "VideoProportion"); },
                   [&] { return childText(product, "DescriptiveDetail/ProductFormDetail/AspectRatio"); });
}

QString ReadSoundTrack(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "SoundTrack"); },
                   [&] { return childText(product, "DescriptiveDetail/ProductFormDetail/SoundTrack"); });
}

QString ReadSupplier(const TXMLDocument&, XmlNode product)
{
    // A Supplier with a SupplierName inside is tried first; one that holds its name as plain text
    // is the fallback.
    return firstOf([&] { return childText(product, "Supplier/SupplierName"); },
                   [&] { return childText(product, "Supplier"); });
}

QString ReadBitRate(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/ProductFormDetail/BitrateFormat");
}

QString ReadNumberOfParts(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/ProductPart/NumberOfItemsOfThisForm");
}

QString ReadTrackCount(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/TrackCount");
}

QString ReadOriginalTitle(const TXMLDocument&, XmlNode product)
{
    return childText(where(product, "DescriptiveDetail/TitleDetail", "TitleType", "03"), "TitleElement/TitleText");
}

QString ReadYearFirstPublished(const TXMLDocument&, XmlNode product)
{
    // The cut applies to whichever place answered: 20190315 becomes 2019, while a text of four
    // characters or fewer, or an empty one, stays as it is.
    return firstOf([&] { return childText(product, "ProduceDate"); },
                   [&] { return childText(product, "YearFirstPublished"); },
                   [&] { return textWhere(product, "PublishingDetail/PublishingDate", "Date", "11", "PublishingDateRole"); })
        .left(4);
}

QString ReadCarrierFormat(const TXMLDocument&, XmlNode product)
{
    // A carrier name that is none of the digital format codes is exported to
    // 3.0 under Other; read it there too, so it survives like its 2.1 form.
    const QString v = firstOf([&] { return childText(product, "ProductFormDetail"); },
                              [&] { return childText(product, "DescriptiveDetail/ProductFormDetail/DigitalFormat"); },
                              [&] { return childText(product, "DescriptiveDetail/ProductFormDetail/Other"); });
    // The test comes after the choice of place: a code beginning A4 found in ProductFormDetail
    // gives an empty result, and the two 3.0 places are not tried in its stead.
    return v.startsWith(QLatin1String("A4")) ? QString() : v;
}

QString ReadContentType(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "ProductContentType"); },
                   [&] { return childText(product, "DescriptiveDetail/ProductContentType"); });
}

QString ReadRegionsIncluded(const TXMLDocument&, XmlNode product)
{
    return salesRights(product, "02", "Territory/RegionsIncluded", "RegionsIncluded");
}

QString ReadRegionsExcluded(const TXMLDocument&, XmlNode product)
{
    // The exclusion lies in the rights type, not in the element name: type 03 means not for sale
    // in the territory it lists, so the regions excluded are those under RegionsIncluded of an 03
    // entry. ReadCountriesExcluded works the same way.
    return salesRights(product, "03", "Territory/RegionsIncluded", "RegionsIncluded");
}

QString ReadCountriesIncluded(const TXMLDocument&, XmlNode product)
{
    return salesRights(product, "02", "Territory/CountriesIncluded", "CountriesIncluded");
}

QString ReadCountriesExcluded(const TXMLDocument&, XmlNode product)
{
    return salesRights(product, "03", "Territory/CountriesIncluded", "CountriesIncluded");
}

QString ReadText22(const TXMLDocument&, XmlNode product)
{
    return textWhere(product, "CollateralDetail/TextContent", "Text", "22", "TextType");
}

QString ReadCopyrightPart(const TXMLDocument&, XmlNode product, const QString& child)
{
    return childText(product, XmlUtf8(child, "PublishingDetail/CopyrightStatement/").get());
}

QString ReadDimensions(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/Dimensions");
}

QStringList ReadSubtitleLanguages(const TXMLDocument&, XmlNode product)
{
    return languages(product, "SubtitleLanguage", "09");
}

QStringList ReadAudioTrackLanguages(const TXMLDocument&, XmlNode product)
{
    return languages(product, "AudioTrackLanguage", "08");
}

QString ReadTrademark(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "Trademark"); },
                   [&] { return childText(product, "Imprint/ImprintName"); },
                   [&] { return childText(product, "PublishingDetail/Imprint/ImprintName"); },
                   [&] { return childText(product, "PublishingDetail/Imprint/BrandName"); });
}

QString ReadCertificate(const TXMLDocument&, XmlNode product)
{
    return childText(product, "Certificate");
}

QString ReadWarranty(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "Warranty"); },
                   [&] { return childText(product, "DescriptiveDetail/Warranty"); });
}

QString ReadDecor(const TXMLDocument&, XmlNode product)
{
    return childText(product, "Decor");
}

QString ReadProductPath(const TXMLDocument&, XmlNode product, const QString& path)
{
    return childText(product, XmlUtf8(path).get());
}

QString ReadSubjectByName(const TXMLDocument&, XmlNode product, const QString& schemeName)
{
    const XmlUtf8 name(schemeName);
    // ReadOnix30Fields finds the same Subject through its own index, so a change to this choice
    // belongs there too.
    return childText(nested(product, "DescriptiveDetail", "Subject", "SubjectSchemeName", name.get()),
                     "SubjectCode");
}

QString ReadMeasure(const TXMLDocument&, XmlNode product, const QString& measureType, const QString& unit)
{
    const XmlUtf8 type(measureType);
    // A book's height, width and thickness share these types; the export
    // marks them "sm" (the stamp and device measures "mm"), and they are
    // read as the book's own, not once more as a stamp's or a device's.
    Node found = nullptr;
    // The next DescriptiveDetail is walked only when this one holds no matching Measure; if none
    // does, found stays null and the result is empty.
    forIndexed(product, "DescriptiveDetail", [&](Node detail) {
        found = nullptr;
        forIndexed(detail, "Measure", [&](Node m) {
            if (!keyIs(m, "MeasureType", type.get()) || keyIs(m, "MeasureUnitCode", "sm"))
                return false;
            found = m;
            return true;
        });
        return found != nullptr;
    });
    if (unit.isEmpty())
        return childText(found, "Measurement");
    return measurement(found, XmlUtf8(unit).get());
}

QStringList ReadMeasureProblems(const TXMLDocument&, XmlNode product)
{
    static const QStringList readTypes{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                                       QStringLiteral("08"), QStringLiteral("12")};
    const QString anyTarget = QStringLiteral("mm"); // a unit is unknown whatever it would become
    QStringList problems;
    for (const auto& place : kMeasurePlaces) {
        const auto& key = place.second;
        XmlPath(place.first).forEach(product, [&](Node m) {
            const QString unit = childText(m, "MeasureUnitCode");
            QString ignored;
            // Only the unit is being asked about, so the value passed is empty and the converted
            // text is dropped. A known unit ends the work on this Measure.
            if (values::ConvertMeasure(QString(), unit, anyTarget, ignored) != values::MeasureConversion::Unknown)
                return false;
            const QString type = childText(m, key);
            const QString value = childText(m, "Measurement");
            // A Measure without a value, or of a type outside the list, is not reported. The three
            // texts go in through one arg call, so a %2 that happens to stand in the file's value
            // is not replaced in its turn, as it would be with chained calls.
            if (!value.isEmpty() && readTypes.contains(type))
                problems.append(UnknownMeasureUnit.arg(value, unit, type));
            // False even after a problem is noted, so that the walk reaches every Measure.
            return false;
        });
    }
    return problems;
}

QString ReadPartItemsWithoutForm(const TXMLDocument&, XmlNode product)
{
    return childText(where(product, "DescriptiveDetail/ProductPart", "ProductForm", ""), "NumberOfItemsOfThisForm");
}

QString ReadUsed(const TXMLDocument&, XmlNode product)
{
    // The presence of the element is what counts: an empty Used gives "v" as well.
    return select(product, "DescriptiveDetail/Used") ? QStringLiteral("v") : QString();
}

QString ReadDate12(const TXMLDocument&, XmlNode product)
{
    // The date is chosen by its DateFormat, not by the PublishingDateRole that
    // ReadYearFirstPublished goes by.
    return childText(nested(product, "PublishingDetail", "PublishingDate", "DateFormat", "12"), "Date");
}

ContributorNames ReadSecondContributor(const TXMLDocument&, XmlNode product, const QString& role)
{
    const XmlUtf8 r(role);
    const Node first = nested(product, "DescriptiveDetail", "Contributor", "ContributorRole", r.get());
    // The export writes these names as a contributor without a SequenceNumber;
    // the numbered one of the same role ("b035A07") comes first and would
    // otherwise be read in their place. Names before key stay with the first
    // contributor of the role: that is where the export appends them.
    Node own = nullptr;
    forIndexed(product, "DescriptiveDetail", [&](Node detail) {
        forIndexed(detail, "Contributor", [&](Node c) {
            if (!keyIs(c, "ContributorRole", r.get()) || select(c, "SequenceNumber"))
                return false;
            own = c;
            return true;
        });
        return own != nullptr;
    });
    // With a numbered A07 first and an unnumbered A07 after it, the key names come from the second
    // and the names before key from the first. If all of the role are numbered, both come from the
    // first; if the role is absent, both are empty.
    return {childText(own ? own : first, "KeyNames"), childText(first, "NamesBeforeKey")};
}

QString ReadMediaFileLink(const TXMLDocument&, XmlNode product, const QString& type)
{
    return textWhere(product, "MediaFile", "MediaFileLink", XmlUtf8(type).get(), "MediaFileTypeCode");
}

int ReadPictureCount(const TXMLDocument&, XmlNode product)
{
    int count = 0;
    forIndexed(product, "CollateralDetail/SupportingResource", [&](Node r) {
        // ReadPicture filters by the same isPicture, so the indexes from 0 to this count less one
        // each find a picture there.
        count += isPicture(r) ? 1 : 0;
        return false;
    });
    return count;
}

PictureLink ReadPicture(const TXMLDocument&, XmlNode product, int n)
{
    Node resource = nullptr;
    forIndexed(product, "CollateralDetail/SupportingResource", [&](Node r) {
        // The short circuit keeps other resources from using up n. With n = 1 the first picture
        // lowers it to 0 and the second one matches. For an n at or past the count, resource stays
        // null and the link is empty with both sizes 0.
        if (!isPicture(r) || n-- != 0)
            return false;
        resource = r;
        return true;
    });
    // A picture that has no version of form 02 is still counted, but gives an empty link.
    const Node version = where(resource, "ResourceVersion", "ResourceForm", "02");
    const char* feature = "ResourceVersionFeature";
    const char* type = "ResourceVersionFeatureType";
    // The values follow the member order of PictureLink: feature type 02 is the height and 03 the
    // width. Reordering the two int members would swap them without a compile error.
    return {childText(version, "ResourceLink"), intOrZero(textWhere(version, feature, "FeatureValue", "02", type)),
            intOrZero(textWhere(version, feature, "FeatureValue", "03", type))};
}

} // namespace tomarel::onix
