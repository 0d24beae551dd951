// The values only ONIX 3.0 carries, read in one pass over the
// DescriptiveDetail children (see onix_readers.h).
#include "onix/onix_readers.h"

#include "onix/onix_read_helpers.h"

namespace tomarel::onix {

using namespace detail;


// Keeps the table of attributes that come from ONIX 3.0 elements and reads their values back,
// singly or in bulk. A table entry says which kind of lookup gives its value and with what
// argument. The bulk read first indexes the DescriptiveDetail children by name and answers most
// entries from that index; the rest go to the single read, which calls the reader of their kind.
// The table, the places derived from it and the returned values run in parallel by position, so
// the order here is the order of the results.
const QList<Onix30Field>& Onix30Fields()
{
    static const QList<Onix30Field> fields = [] {
        using R = Onix30Read;
        auto dd = [](const char* p) -> QString { return QStringLiteral("DescriptiveDetail/") + QString::fromUtf8(p); };
        auto path = [&](const char* id, const char* p) { return Onix30Field{QString::fromUtf8(id), R::Path, dd(p), {}}; };
        auto subject = [](const char* id, const char* name) {
            return Onix30Field{QString::fromUtf8(id), R::SubjectName, QString::fromUtf8(name), {}};
        };
        auto measure = [](const char* id, const char* type, const char* unit) {
            return Onix30Field{QString::fromUtf8(id), R::Measure, QString::fromUtf8(type), QString::fromLatin1(unit)};
        };
        // Some fields share a source: P004 and R081 both read measure type 01 in mm, so one
        // Measure fills both attributes. The two fields of a contributor role stand next to each
        // other, which lets the bulk read look each role up once. The last two paths start at
        // PublishingDetail, so they are written out whole instead of through path().
        return QList<Onix30Field>{
            path("R014", "Model"),
            path("Ц", "Color"),
            path("R011", "OperatingSystem"),
            path("R084", "ProcessorDescriptive"),
            path("R040", "Storage/Ram"),
            path("R041", "Storage/InternalStorage"),
            path("R042", "Storage/MemoryCard"),
            path("R035", "Storage/MemoryCardCapacity"),
            path("R013", "Screen/Resolution"),
            path("R012", "Screen/Size"),
            path("R015", "Screen/SсreenType"), // Cyrillic "с", as the export spells it
            path("R044", "Screen/Type"),
            path("R022", "StorageCapacity"),
            path("R052", "ReadSpeed"),
            path("R053", "WriteSpeed"),
            path("R016", "FormatSupported"),
            path("R033", "WiFi"),
            path("R046", "Network"),
            path("R047", "Bluetooth"),
            path("R048", "NavigationSystem"),
            path("R049", "Camera/RearCamera"),
            path("R050", "Camera/FrontCamera"),
            path("R036", "BatteryVolume"),
            path("R037", "BatteryLife"),
            path("R002", "СaseMaterial"), // Cyrillic "С"
            path("R023", "Suitableforusewith"),
            path("R024", "PartNumber"),
            Onix30Field{QStringLiteral("P001"), R::PartItems, {}, {}},
            path("P002", "StampType"),
            subject("311f", "STANDART"),
            subject("311g", "MICHEL"),
            subject("311h", "CFA"),
            subject("311m", "ITC_MARKA"),
            subject("311j", "SCOTT"),
            subject("311k", "YVERT"),
            subject("311i", "STANLEY_GIBBONS"),
            path("F9153", "PrintMethod"),
            measure("P004", "01", "mm"),
            measure("P005", "02", "mm"),
            path("P003", "Perforation"),
            path("A008", "Watermark"),
            path("A009", "Paper"),
            path("A010", "Raster"),
            path("A011", "Illustration"),
            Onix30Field{QStringLiteral("A013"), R::Used, {}, {}},
            path("A014", "CityOfUse"),
            path("P006", "Theme"),
            path("A012", "KeyWords"),
            Onix30Field{QStringLiteral("210i"), R::Date12, {}, {}},
            path("010d", "Denomination"),
            Onix30Field{QStringLiteral("F700i"), R::KeyNames, QStringLiteral("A07"), {}},
            Onix30Field{QStringLiteral("F700k"), R::NamesBeforeKey, QStringLiteral("A07"), {}},
            Onix30Field{QStringLiteral("F700j"), R::KeyNames, QStringLiteral("М01"), {}},       // Cyrillic "М"
            Onix30Field{QStringLiteral("F700l"), R::NamesBeforeKey, QStringLiteral("М01"), {}}, // Cyrillic "М"
            path("F3303", "Ruler"),
            measure("N9114", "12", "mm"),
            measure("R081", "01", "mm"),
            measure("R082", "02", "mm"),
            measure("R083", "03", "mm"),
            measure("9157", "08", "gr"),
            path("R079", "Preserved"),
            path("N001", "CoinQuality"),
            subject("N3119", "CENTROBANK"),
            subject("F3118", "BITKIN"),
            subject("F3117", "UZDENNIKOV"),
            subject("F3116", "KRAUZE"),
            subject("F311e", "CONROS"),
            subject("utk", "UTK"),
            path("F3301", "Obverse"),
            path("F3302", "Reverse"),
            path("R005", "Certificate"),
            path("F9155", "Metal"),
            path("F9156", "Mint"),
            path("F9158", "Edge"),
            path("N002", "CoinGrading"),
            Onix30Field{QStringLiteral("M035"), R::Path, QStringLiteral("PublishingDetail/Developer"), {}},
            Onix30Field{QStringLiteral("135b"), R::Path, QStringLiteral("PublishingDetail/DownloadSize"), {}},
        };
    }();
    return fields;
}

// Gives one value per field, at the field's index in Onix30Fields(), empty where the product has
// none. The results must match ReadOnix30Field, so a change of rule in a reader behind it, such as
// which measures are passed over, has to be repeated here.
QStringList ReadOnix30Fields(const TXMLDocument& doc, XmlNode product)
{
    const QList<Onix30Field>& fields = Onix30Fields();
    // Per field, in UTF-8: the first step below DescriptiveDetail and the
    // rest of the path (Path fields there), or the argument (the others).
    struct Place {
        QByteArray first, rest, arg, unit;
    };
    static const QList<Place> places = [&fields] {
        QList<Place> list;
        const QByteArray detail = "DescriptiveDetail/";
        for (const Onix30Field& f : fields) {
            Place place;
            place.arg = f.arg.toUtf8();
            place.unit = f.unit.toUtf8();
            // DescriptiveDetail/Storage/Ram gives first = Storage and rest = Ram;
            // DescriptiveDetail/Model gives first = Model and an empty rest. A path under
            // PublishingDetail leaves first empty, and that later sends the field to
            // ReadOnix30Field.
            if (f.read == Onix30Read::Path && place.arg.startsWith(detail)) {
                const QByteArray path = place.arg.mid(detail.size());
                const qsizetype slash = path.indexOf('/');
                place.first = slash < 0 ? path : path.left(slash);
                place.rest = slash < 0 ? QByteArray() : path.mid(slash + 1);
            }
            list.append(place);
        }
        return list;
    }();
    // Nearly all the fields lie in DescriptiveDetail, most of them absent
    // from a product: the children of every DescriptiveDetail are sorted by
    // name once (stably, so document order holds among equal names), and a
    // field starts from its name's run instead of walking them. A run in
    // that order is what "within each DescriptiveDetail, the first" walks.
    struct Child {
        // Borrowed from the libxml2 node, so the list must not outlive the document. libxml2 keeps
        // the namespace prefix apart from this name, so prefixed elements sort with the unprefixed
        // ones.
        const char* name;
        Node node;
    };
    QVarLengthArray<Child, 64> children;
    bool hasDetail = false;
    for (Node d = product ? product->children : nullptr; d; d = d->next) {
        if (!XmlElementNamed(d, "DescriptiveDetail", 17))
            continue;
        hasDetail = true;
        for (Node c = d->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                children.append({reinterpret_cast<const char*>(c->name), c});
    }
    // The sort and the binary search must share this order, or lower_bound would miss runs that
    // are there.
    const auto before = [](const Child& a, const Child& b) { return std::strcmp(a.name, b.name) < 0; };
    std::stable_sort(children.begin(), children.end(), before);
    // The first child of the name for which `fn` gives a node.
    const auto inRun = [&](const char* name, auto&& fn) -> Node {
        const Child key{name, nullptr};
        for (auto it = std::lower_bound(children.begin(), children.end(), key, before);
             it != children.end() && std::strcmp(it->name, name) == 0; ++it)
            if (Node found = fn(it->node))
                return found;
        return nullptr;
    };

    // The keys of the subjects and measures, looked up once for all their fields.
    struct Keyed {
        Node node, key;
        bool other = false; // a measure in "sm", a book's own
    };
    QVarLengthArray<Keyed, 8> subjects, measures;
    // The callback returns null on purpose, so that inRun goes through the whole run and every
    // Subject is collected in document order.
    inRun("Subject", [&](Node n) {
        subjects.append({n, select(n, "SubjectSchemeName")});
        return nullptr;
    });
    inRun("Measure", [&](Node n) {
        // A measure in "sm" is kept but flagged, and firstKeyed steps over it: of a 01 in sm and a
        // later 01 in mm, the mm one is taken, as in ReadMeasure.
        measures.append({n, select(n, "MeasureType"), keyIs(n, "MeasureUnitCode", "sm")});
        return nullptr;
    });
    const auto firstKeyed = [](const QVarLengthArray<Keyed, 8>& list, const char* value) -> Node {
        for (const Keyed& k : list)
            if (!k.other && XmlTextIs(k.key, value))
                return k.node;
        return nullptr;
    };
    // The key names and names before key of a role come in neighbouring fields.
    QString contributorRole;
    // Holds the names of the last role read: A07 and М01 have two fields each, so the four fields
    // cost two calls of ReadSecondContributor.
    ContributorNames contributor;

    QStringList values;
    values.reserve(fields.size());
    for (qsizetype k = 0; k < fields.size(); ++k) {
        const Onix30Field& f = fields[k];
        const Place& place = places[k];
        const char* arg = place.arg.constData();
        if (!place.first.isEmpty()) {
            const char* rest = place.rest.isEmpty() ? nullptr : place.rest.constData();
            values.append(readerText(inRun(place.first.constData(), [&](Node n) { return rest ? select(n, rest) : n; })));
        } else if (f.read == Onix30Read::SubjectName) {
            values.append(childText(firstKeyed(subjects, arg), "SubjectCode"));
        } else if (f.read == Onix30Read::Measure) {
            // The Measure fields of the table all name a unit, so the unconverted case of
            // ReadMeasure does not arise here.
            values.append(measurement(firstKeyed(measures, arg), place.unit.constData()));
        } else if (!hasDetail && f.read != Onix30Read::Date12 && f.read != Onix30Read::Path) {
            // Date12 and the paths still open at this point look in PublishingDetail, so the
            // condition lets them through; a new kind that reads outside DescriptiveDetail needs
            // the same exception. The empty string is appended, not skipped, to keep the positions
            // aligned.
            values.append(QString()); // a read inside DescriptiveDetail, and there is none
        } else if (f.read == Onix30Read::KeyNames || f.read == Onix30Read::NamesBeforeKey) {
            if (contributorRole.isNull() || contributorRole != f.arg) {
                contributorRole = f.arg;
                contributor = ReadSecondContributor(doc, product, f.arg);
            }
            values.append(f.read == Onix30Read::KeyNames ? contributor.keyNames : contributor.namesBeforeKey);
        } else {
            values.append(ReadOnix30Field(doc, product, f));
        }
    }
    return values;
}

// Reads one field by its own walk from the Product node. The two contributor kinds each run
// ReadSecondContributor in full and keep half of its result.
QString ReadOnix30Field(const TXMLDocument& doc, XmlNode product, const Onix30Field& field)
{
    switch (field.read) {
    case Onix30Read::Path:
        return ReadProductPath(doc, product, field.arg);
    case Onix30Read::PartItems:
        return ReadPartItemsWithoutForm(doc, product);
    case Onix30Read::SubjectName:
        return ReadSubjectByName(doc, product, field.arg);
    case Onix30Read::Measure:
        return ReadMeasure(doc, product, field.arg, field.unit);
    case Onix30Read::Used:
        return ReadUsed(doc, product);
    case Onix30Read::Date12:
        return ReadDate12(doc, product);
    case Onix30Read::KeyNames:
        return ReadSecondContributor(doc, product, field.arg).keyNames;
    case Onix30Read::NamesBeforeKey:
        return ReadSecondContributor(doc, product, field.arg).namesBeforeKey;
    }
    // Reached only by a value that is none of the enumerators; with no default above, a compiler's
    // switch warning can point out a new kind without a case.
    return {};
}

} // namespace tomarel::onix
