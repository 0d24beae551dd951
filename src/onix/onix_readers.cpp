// The readers declared in onix_readers.h. Each tries its places in order
// (ONIX 2.1, then 3.0, then other generators' habits) and stops at the first
// that gives a text: firstOf leaves the later places unread. Every look-up
// goes through XmlPath with a constant UTF-8 path; ReadOnix30Fields reads all
// the values only 3.0 carries in one pass over the DescriptiveDetail children.
#include "onix/onix_readers.h"

#include "onix/onix_read_helpers.h"

namespace tomarel::onix {

using namespace detail;


// ---- Header ----------------------------------------------------------------

QString ReadSenderId(const TXMLDocument&, XmlNode header)
{
    // headerText returns the spelling as it stands, blanks included, unlike childText, which
    // trims. A FromSAN holding just a space is therefore not empty and keeps the SenderIdentifier
    // from being tried.
    return firstOf([&] { return headerText(header, "FromSAN"); },
                   [&] { return headerText(where(header, "Sender/SenderIdentifier", "SenderIDType", "01"), "IDValue"); });
}

QString ReadMessageNumber(const TXMLDocument&, XmlNode header)
{
    return headerText(header, "MessageNumber");
}

// Tries three header elements and returns the first valid date; a null QDate means that none gave
// one. Callers must test isValid() before using the result.
QDate ReadSentDate(const TXMLDocument&, XmlNode header)
{
    for (const char* path : {"SentDate", "MessageDate", "SentDateTime"}) {
        // This text reaches ParseOnixDate untrimmed, since headerText leaves blanks in place.
        const QString value = headerText(header, path);
        if (value.isEmpty())
            continue;
        // ParseOnixDate can report bad input by an exception or by an invalid date. Both lead to
        // the next element, so a malformed SentDate does not hide a readable MessageDate.
        try {
            const QDate date = ParseOnixDate(value);
            if (date.isValid())
                return date;
        } catch (const std::exception&) {
            // An unreadable date counts as none; the next place may hold one.
        }
    }
    return {};
}

QString ReadMessageNote(const TXMLDocument&, XmlNode header)
{
    return headerText(header, "MessageNote");
}

// ---- Product ---------------------------------------------------------------

QString ReadRecordReference(const TXMLDocument&, XmlNode product)
{
    return childText(product, "RecordReference");
}

QString ReadNotificationType(const TXMLDocument&, XmlNode product)
{
    return childText(product, "NotificationType");
}

QString ReadAvailability(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "SupplyDetail/ProductAvailability"); },
                   [&] { return childText(product, "ProductSupply/SupplyDetail/ProductAvailability"); });
}

QString ReadBarcode(const TXMLDocument&, XmlNode product)
{
    // Type "03" is the GTIN-13 in the ONIX identifier list. ReadIsbn falls back to the same
    // identifier, so one value can come back as both barcode and ISBN.
    return firstOf([&] { return textWhere(product, "ProductIdentifier", "IDValue", "03", "ProductIDType"); },
                   [&] { return childText(product, "EAN13"); });
}

QString ReadTitle(const TXMLDocument&, XmlNode product)
{
    // Both title composites are looked up in advance because each serves two places below: its
    // TitleText, and the title put together from prefix and rest.
    const Node title21 = where(product, "Title", "TitleType", "01");
    const Node title30 = where(product, "DescriptiveDetail/TitleDetail", "TitleType", "01");
    // Titles given whole are preferred in either version to assembled ones. With TitlePrefix "The"
    // and TitleWithoutPrefix "Sea", prefixedTitle gives "The Sea", but just when the three places
    // before it are empty.
    return firstOf([&] { return childText(title21, "TitleText"); },
                   [&] { return childText(product, "DistinctiveTitle"); },
                   [&] { return childText(title30, "TitleElement/TitleText"); },
                   [&] { return prefixedTitle(title21); },
                   [&] { return prefixedTitle(title30); });
}

QString ReadAuthorKeyNames(const TXMLDocument&, XmlNode product)
{
    // authorName asks both versions for a literal KeyNames before it derives one, so a 3.0
    // KeyNames beats a 2.1 PersonNameInverted. From "Tolstoy, Leo" derivedKeyNames takes
    // "Tolstoy"; a plain PersonName is returned whole.
    return authorName(product, "KeyNames", derivedKeyNames);
}

QString ReadIsbn(const TXMLDocument&, XmlNode product)
{
    // The order is ISBN-10, ISBN-13, the flat ISBN element, then the GTIN-13. bookGtin filters the
    // last: "4601234567890" has 13 digits but starts with neither 978 nor 979, so it gives an
    // empty string. An accepted value keeps its hyphens.
    return firstOf([&] { return textWhere(product, "ProductIdentifier", "IDValue", "02", "ProductIDType"); },
                   [&] { return textWhere(product, "ProductIdentifier", "IDValue", "15", "ProductIDType"); },
                   [&] { return childText(product, "ISBN"); },
                   [&] { return bookGtin(textWhere(product, "ProductIdentifier", "IDValue", "03", "ProductIDType")); });
}

QString ReadAnnotation(const TXMLDocument&, XmlNode product)
{
    // In 3.0 the description, type "03", is preferred to the short description, type "02", which
    // serves when the longer text is absent or empty.
    return firstOf([&] { return textWhere(product, "OtherText", "Text", "01", "TextTypeCode"); },
                   [&] { return childText(product, "MainDescription"); },
                   [&] { return textWhere(product, "CollateralDetail/TextContent", "Text", "03", "TextType"); },
                   [&] { return textWhere(product, "CollateralDetail/TextContent", "Text", "02", "TextType"); });
}

// Zero doubles as "not found": number() gives 0 for empty text, and a zero in the 2.1 place sends
// the search on to 3.0. A caller cannot tell a stated 0 from a missing discount.
double ReadDiscountPercent(const TXMLDocument&, XmlNode product)
{
    // priceWith admits just the prices that have a DiscountPercent child, so the currency
    // preference in PriceChoice cannot settle on a price without one.
    if (const double d = number(childText(priceWith(product, kPrices21, "DiscountPercent"), "DiscountPercent")))
        return d;
    // Here the price is chosen by type and currency first, and its discount is read afterwards.
    return number(childText(priceOfType(product, kPrices30, "PriceType", "05"), "Discount/DiscountPercent"));
}

// Returns the first nonzero amount of four places. Type "05" is preferred within a version, but
// any 2.1 price comes before a 3.0 one, even a 3.0 price of type "05".
double ReadDiscountedPrice(const TXMLDocument&, XmlNode product)
{
    // Among several prices of type "05", PriceChoice decides by currency: with 10 in EUR followed
    // by 700 in RUB, the result is 700. An amount of 0 counts as none.
    if (const double p = number(childText(priceOfType(product, kPrices21, "PriceTypeCode", "05"), "PriceAmount")))
        return p;
    if (const double p = number(childText(priceWith(product, kPrices21, "PriceAmount"), "PriceAmount")))
        return p;
    if (const double p = number(childText(priceOfType(product, kPrices30, "PriceType", "05"), "PriceAmount")))
        return p;
    // A 3.0 message without a price of type "05" still has a price: like the
    // 2.1 place, take one of any type rather than none.
    return number(childText(priceWith(product, kPrices30, "PriceAmount"), "PriceAmount"));
}

double ReadPackQuantity(const TXMLDocument&, XmlNode product)
{
    // The condition tests the value as well as its presence: a pack quantity of 0 here falls
    // through to the 3.0 place.
    if (const double q = number(childText(product, "SupplyDetail/PackQuantity")))
        return q;
    return number(childText(product, "ProductSupply/SupplyDetail/PackQuantity"));
}

double ReadStockOnHand(const TXMLDocument&, XmlNode product)
{
    // A 2.1 stock of 0 does not end the search: if the 3.0 place holds 12, the result is 12. When
    // both are 0 or missing, the result is 0.
    if (const double q = number(childText(product, "SupplyDetail/Stock/OnHand")))
        return q;
    return number(childText(product, "ProductSupply/SupplyDetail/Stock/OnHand"));
}

double ReadTaxRate(const TXMLDocument&, XmlNode product)
{
    if (const double t = number(childText(priceWith(product, kPrices21, "TaxRatePercent1"), "TaxRatePercent1")))
        return t;
    // The filter keeps prices with a VAT composite, and the currency preference then works among
    // those. Choosing by currency first could settle on a price without VAT while another one
    // carries the rate.
    const Node vatPrice = price(product, kPrices30, [](Node p) { return vatOf(p) != nullptr; });
    // vatOf runs again because price() returns the price node, not the Tax composite that made it
    // pass.
    return number(childText(vatOf(vatPrice), "TaxRatePercent"));
}

QString ReadSeriesIssn(const TXMLDocument&, XmlNode product)
{
    QString issn;
    // Returning true ends the walk, so a Series without an ISSN does not hide a later one that has
    // it. issn is overwritten at each step and is left empty when no visited Series gives a value.
    forIndexed(product, "Series", [&](Node s) {
        issn = childText(s, "SeriesISSN");
        return !issn.isEmpty();
    });
    if (!issn.isEmpty())
        return issn;
    // Identifier type "02" marks an ISSN, both here and in the 3.0 CollectionIdentifier below.
    // Without this test a proprietary series number could be returned as an ISSN.
    issn = childText(nested(product, "Series", "SeriesIdentifier", "SeriesIDType", "02"), "IDValue");
    if (!issn.isEmpty())
        return issn;
    // Type "10" is a publisher's collection. The ISSN is sought inside the collection found here,
    // not in collections of other types.
    const Node collection = where(product, "DescriptiveDetail/Collection", "CollectionType", "10");
    return textWhere(collection, "CollectionIdentifier", "IDValue", "02", "CollectionIDType");
}

QString ReadProductFormDescription(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "ProductFormDescription"); },
                   [&] { return childText(product, "DescriptiveDetail/ProductFormDescription"); });
}

QString ReadProductForm(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "ProductForm"); },
                   [&] { return childText(product, "DescriptiveDetail/ProductForm"); });
}

QString ReadSubtitle(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return textWhere(product, "Title", "Subtitle", "01", "TitleType"); },
                   [&] { return childText(product, "Subtitle"); },
                   [&] { return childText(where(product, "DescriptiveDetail/TitleDetail", "TitleType", "01"),
                              "TitleElement/Subtitle"); });
}

QString ReadAuthorNamesBeforeKey(const TXMLDocument&, XmlNode product)
{
    return authorName(product, "NamesBeforeKey", derivedNamesBeforeKey);
}

QString ReadEdition(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "EditionStatement"); },
                   [&] { return childText(product, "DescriptiveDetail/EditionStatement"); });
}

QString ReadContributorStatement(const TXMLDocument&, XmlNode product)
{
    // This is the statement as the sender wrote it; ReadAuthorList builds its own from the
    // separate contributors.
    return firstOf([&] { return childText(product, "ContributorStatement"); },
                   [&] { return childText(product, "DescriptiveDetail/ContributorStatement"); });
}

// Counts the A01 contributors directly below the container that nthAuthor also uses. Indexes 0 to
// count - 1 are therefore the ones the two ...At readers accept, and both must keep the same
// container and test.
int ReadAuthorCount(const TXMLDocument&, XmlNode product)
{
    // authorContainer picks one place, so a message that lists its authors in both the 2.1 and the
    // 3.0 form does not have them counted twice.
    const Node container = authorContainer(product);
    int count = 0;
    for (Node c = container ? container->children : nullptr; c; c = c->next)
        if (XmlElementNamed(c, "Contributor", 11) && keyIs(c, "ContributorRole", "A01"))
            ++count;
    return count;
}

// n is zero-based and counts A01 contributors alone: with roles A01, B06, A01, index 1 is the
// third contributor. For a negative n or one past the end nthAuthor gives null, which
// derivedKeyNames turns into an empty string.
QString ReadAuthorKeyNamesAt(const TXMLDocument&, XmlNode product, int n)
{
    const Node c = nthAuthor(product, n);
    return firstOf([&] { return childText(c, "KeyNames"); }, [&] { return derivedKeyNames(c); });
}

QString ReadAuthorNamesBeforeKeyAt(const TXMLDocument&, XmlNode product, int n)
{
    const Node c = nthAuthor(product, n);
    // derivedNamesBeforeKey yields nothing when KeyNames is present, so a split name is not mixed
    // with parts of PersonNameInverted. Without KeyNames, "Tolstoy, Leo" gives "Leo".
    return firstOf([&] { return childText(c, "NamesBeforeKey"); }, [&] { return derivedNamesBeforeKey(c); });
}

// Builds one line of authors, given names first, separated by commas. Up to four are written out;
// from five on, the first three stand for all, followed by " и др".
QString ReadAuthorList(const TXMLDocument&, XmlNode product)
{
    const Node container = authorContainer(product);
    // The authors are gathered before any text is written because the cut inside the loop depends
    // on their total number.
    QList<Node> authors;
    for (Node c = container ? container->children : nullptr; c; c = c->next)
        if (XmlElementNamed(c, "Contributor", 11) && keyIs(c, "ContributorRole", "A01"))
            authors.append(c);
    QString list;
    for (qsizetype k = 0; k < authors.size(); ++k) {
        const Node c = authors[k];
        // A full PersonName stands for the whole name when KeyNames is missing.
        QString key = childText(c, "KeyNames");
        // Stays empty when PersonName supplies the key: that text already holds the given names,
        // and adding NamesBeforeKey would repeat them.
        QString before;
        if (!key.isEmpty()) {
            // No derived fallback is needed here, as derivedNamesBeforeKey returns an empty string
            // for a contributor with KeyNames.
            before = childText(c, "NamesBeforeKey");
        } else if (key = childText(c, "PersonName"); key.isEmpty()) {
            // PersonName is known to be empty at this point, so derivedKeyNames can draw on
            // PersonNameInverted alone. "Tolstoy, Leo" is split into key "Tolstoy" and before
            // "Leo", and is written as "Leo Tolstoy".
            key = derivedKeyNames(c);
            before = firstOf([&] { return childText(c, "NamesBeforeKey"); }, [&] { return derivedNamesBeforeKey(c); });
        }
        // The space goes in when both parts exist, so a name with a single part gets no stray
        // blank.
        const QString name = before.isEmpty() || key.isEmpty() ? QString(before + key) : QString(before + QLatin1Char(' ') + key);
        // A contributor without any usable name is passed over, which keeps empty entries and
        // doubled commas out of the list.
        if (!name.isEmpty()) {
            if (!list.isEmpty())
                list += QStringLiteral(", ");
            list += name;
        }
        // With five authors A to E the loop stops after k == 2 and gives "A, B, C и др"; with
        // four, all four are written. k counts contributors, including those that gave no name.
        if (authors.size() > 4 && k == 2) {
            list += QStringLiteral(" и др");
            break;
        }
    }
    return list;
}

QString ReadSeriesTitle(const TXMLDocument&, XmlNode product)
{
    // The title type may stand directly in Series or in a Title composite below it; the second and
    // third places cover these two layouts.
    QString title = firstOf([&] { return childText(product, "Series/TitleOfSeries"); },
                            [&] { return textWhere(product, "Series", "TitleText", "01", "TitleType"); },
                            [&] { return childText(nested(product, "Series", "Title", "TitleType", "01"), "TitleText"); });
    if (!title.isEmpty())
        return title;
    const Node collection = where(product, "DescriptiveDetail/Collection", "CollectionType", "10");
    // The search narrows in two steps, publisher's collection first and then its title of type
    // "01", so a title belonging to another kind of collection is not taken.
    const Node detail = where(collection, "TitleDetail", "TitleType", "01");
    return firstOf([&] { return childText(detail, "TitleElement/TitleText"); }, [&] { return prefixedTitle(detail); });
}

QString ReadSubscriptionIndex(const TXMLDocument&, XmlNode product)
{
    // Type "01" is the sender's own identifier. ReadSeriesIssn takes type "02" from the same
    // composite, so the two values stay apart.
    return textWhere(product, "DescriptiveDetail/Collection/CollectionIdentifier", "IDValue", "01",
                     "CollectionIDType");
}

QString ReadDustJacket(const TXMLDocument&, XmlNode product)
{
    const QString v = firstOf([&] { return childText(product, "ProductFormDetail"); },
                              [&] { return childText(product, "DescriptiveDetail/ProductFormDetail/Jacket"); });
    // The code "B501" becomes "v"; other text passes through unchanged, and an empty string stays
    // empty.
    return v == QLatin1String("B501") ? QStringLiteral("v") : v;
}

QString ReadFormFeatureDescription(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/ProductFormFeature/ProductFormFeatureDescription");
}

QString ReadIllustrationsNote(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/IllustrationsNote");
}

QString ReadMapScale(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/MapScale");
}

QString ReadPeriodicity(const TXMLDocument&, XmlNode product)
{
    return childText(product, "DescriptiveDetail/Collection/Periodicity");
}

QString ReadPublisher(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return textWhere(product, "Publisher", "PublisherName", "01", "PublishingRole"); },
                   [&] { return textWhere(product, "PublishingDetail/Publisher", "PublisherName", "01", "PublishingRole"); });
}

QString ReadCity(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "CityOfPublication"); },
                   [&] { return childText(product, "PublishingDetail/CityOfPublication"); });
}

QString ReadPublicationYear(const TXMLDocument&, XmlNode product)
{
    const char* dates = "PublishingDetail/PublishingDate";
    // The date roles are tried as "12", "16", "01", so a product with a "12" date of 20240315 and
    // a "01" date of 20190601 gives "2024". The cut to four characters relies on the date starting
    // with its year.
    return firstOf([&] { return childText(product, "PublicationDate"); },
                   [&] { return textWhere(product, dates, "Date", "12", "PublishingDateRole"); },
                   [&] { return textWhere(product, dates, "Date", "16", "PublishingDateRole"); },
                   [&] { return textWhere(product, dates, "Date", "01", "PublishingDateRole"); })
        .left(4);
}

QString ReadAccompanyingMaterial(const TXMLDocument&, XmlNode product)
{
    // The second place is also what ReadProductFormDescription reads in 3.0, hence the test below.
    // That test runs on the text already chosen: a binding name in the first place gives an empty
    // result and the second is not tried.
    const QString v = firstOf([&] { return childText(product, "RelatedMaterial/Accompanying"); },
                              [&] { return childText(product, "DescriptiveDetail/ProductFormDescription"); });
    // The binding names are the product form, not accompanying material.
    if (values::IsBindingText(v))
        return {};
    return v;
}

QString ReadPrintRun(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return childText(product, "InitialPrintRun"); },
                   [&] { return childText(product, "ProductSupply/MarketPublishingDetail/InitialPrintRun"); });
}

QString ReadPages(const TXMLDocument&, XmlNode product)
{
    const char* extents = "DescriptiveDetail/Extent";
    // The order of extent types is the preference: a product with "00" = 320 and "05" = 352 gives
    // 320 wherever the two stand in the message. The text is returned as it is, not converted to a
    // number.
    return firstOf([&] { return childText(product, "NumberOfPages"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "00", "ExtentType"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "05", "ExtentType"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "06", "ExtentType"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "11", "ExtentType"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "07", "ExtentType"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "08", "ExtentType"); },
                   [&] { return textWhere(product, extents, "ExtentValue", "10", "ExtentType"); });
}

QString ReadUdc(const TXMLDocument&, XmlNode product)
{
    // The scheme code is matched as text, so "9" without its leading zero needs a look-up of its
    // own.
    return firstOf([&] { return textWhere(product, "Subject", "SubjectCode", "09", "SubjectSchemeIdentifier"); },
                   [&] { return textWhere(product, "Subject", "SubjectCode", "9", "SubjectSchemeIdentifier"); },
                   [&] { return textWhere(product, "DescriptiveDetail/Subject", "SubjectCode", "09", "SubjectSchemeIdentifier"); });
}

QString ReadUdcAuxiliary(const TXMLDocument&, XmlNode product)
{
    // Requires scheme code and scheme name in the same Subject. subjectByScheme searches one
    // place: a product with any direct Subject is not searched in DescriptiveDetail, even if none
    // of its subjects match.
    return firstOf([&] { return subjectByScheme(product, "09", "UDC AUXILIARY"); },
                   [&] { return subjectByScheme(product, "9", "UDC AUXILIARY"); });
}

QString ReadKtk(const TXMLDocument&, XmlNode product)
{
    // The second name is in Cyrillic capitals that look like the Latin ones but are different
    // characters, so both spellings must be asked for. Keep the two literals distinct when
    // editing.
    return firstOf([&] { return subjectByScheme(product, "24", "KTK"); },
                   [&] { return subjectByScheme(product, "24", "КТК"); });
}

QString ReadBbk(const TXMLDocument&, XmlNode product)
{
    // As in ReadKtk, the second literal is Cyrillic despite its Latin look. Code "24" is shared by
    // both readers, so the scheme name is what separates them.
    return firstOf([&] { return subjectByScheme(product, "24", "BBK"); },
                   [&] { return subjectByScheme(product, "24", "ВВК"); });
}

QString ReadWeight(const TXMLDocument&, XmlNode product)
{
    // "gr" names the unit wanted, and measure() converts to it from the unit the message states. A
    // value in an unknown unit counts as empty, so the 3.0 Measure is tried after the 2.1 one.
    return measure(product, "08", "gr");
}

QString ReadHeight(const TXMLDocument&, XmlNode product)
{
    return measure(product, "01", "sm");
}

QString ReadWidth(const TXMLDocument&, XmlNode product)
{
    return measure(product, "02", "sm");
}

QString ReadThickness(const TXMLDocument&, XmlNode product)
{
    return measure(product, "03", "sm");
}

QString ReadLanguage(const TXMLDocument&, XmlNode product)
{
    // Role "01" is the language of the text; ReadOriginalLanguage uses "02", the language a
    // translation was made from.
    return firstOf([&] { return textWhere(product, "Language", "LanguageCode", "01", "LanguageRole"); },
                   [&] { return textWhere(product, "DescriptiveDetail/Language", "LanguageCode", "01", "LanguageRole"); });
}

QString ReadOriginalLanguage(const TXMLDocument&, XmlNode product)
{
    return firstOf([&] { return textWhere(product, "Language", "LanguageCode", "02", "LanguageRole"); },
                   [&] { return textWhere(product, "DescriptiveDetail/Language", "LanguageCode", "02", "LanguageRole"); });
}

QString ReadAgeRating(const TXMLDocument&, XmlNode product)
{
    const char* q = "AudienceRangeQualifier";
    const char* p = "AudienceRangePrecision";
    // Qualifier and precision must match within one AudienceRange; precision "03" means "from", so
    // the value is a lower age limit.
    const QString v = firstOf([&] { return childText(where2(product, "AudienceRange", q, "18", p, "03"), "AudienceRangeValue"); },
                              [&] { return childText(where2(product, "DescriptiveDetail/AudienceRange", q, "18", p, "03"),
                                         "AudienceRangeValue"); });
    // A value of 16 becomes "16+". The test keeps a missing rating empty instead of turning it
    // into a bare "+".
    return v.isEmpty() ? v : v + QLatin1Char('+');
}

QString ReadContributorByRole(const TXMLDocument&, XmlNode product, const QString& role)
{
    // Holds the role's UTF-8 bytes in a named local because the look-ups take the pointer from
    // get(); it has to outlive both lambdas.
    const XmlUtf8 r(role);
    return firstOf([&] { return textWhere(product, "Contributor", "KeyNames", r.get(), "ContributorRole"); },
                   [&] { return textWhere(product, "DescriptiveDetail/Contributor", "KeyNames", r.get(), "ContributorRole"); });
}

// Gives one entry per requested role, in the order asked, with an empty string where no key name
// is found. Callers can pair the result with roles by index; a repeated role gives a repeated
// entry.
QStringList ReadContributorsByRole(const TXMLDocument&, XmlNode product, const QStringList& roles)
{
    // The contributors of both places with their roles, found once for all roles.
    struct Contributor {
        Node node, role;
    };
    // Up to 16 contributors per place fit in the arrays' own storage, so the usual product needs
    // no heap allocation; longer lists still work.
    QVarLengthArray<Contributor, 16> flat, grouped;
    for (const auto& place : {std::pair{"Contributor", &flat}, std::pair{"DescriptiveDetail/Contributor", &grouped}})
        forIndexed(product, place.first, [list = place.second](Node c) {
            list->append({c, select(c, "ContributorRole")});
            // False keeps the walk going, so the contributors are collected whatever their role.
            return false;
        });
    QStringList names;
    names.reserve(roles.size());
    for (const QString& role : roles) {
        const XmlUtf8 r(role);
        // The first contributor with the role decides for its place. If its KeyNames is empty, the
        // search moves on to the 3.0 list, not to a later contributor of the same role, as in
        // ReadContributorByRole.
        const auto keyNames = [&r](const QVarLengthArray<Contributor, 16>& list) {
            for (const Contributor& c : list)
                if (XmlTextIs(c.role, r.get()))
                    return childText(c.node, "KeyNames");
            return QString();
        };
        names.append(firstOf([&] { return keyNames(flat); }, [&] { return keyNames(grouped); }));
    }
    return names;
}

} // namespace tomarel::onix
