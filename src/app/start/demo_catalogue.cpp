// The demo catalogue: a few hundred products of believable Russian titles,
// authors, ISBNs and prices, the same every time, for trying the workstation
// out (--demo) and for the tests and benchmarks that need a catalogue of size.
// The rows are made here; the store's DemoCatalogueWriter writes them.
#include "app/start/demo_catalogue.h"

#include "platform/error.h"
#include "platform/locale.h"
#include "platform/settings.h"
#include "store/demo_catalogue_writer.h"
#include "values/identifiers.h"

#include <QDateTime>
#include <QSet>
#include <QVariant>
#include <random>

namespace tomarel::app {

namespace {

const QString kFillFailed = QStringLiteral("Не удается заполнить демонстрационный каталог: ");

// Word lists of the demo products; titles are a head noun and a genitive
// phrase, so every pair reads as Russian.
const char* const kTitleHeads[] = {"Тайна", "Легенда", "Хроники", "Сказки", "Песни", "Записки", "Повесть",
                                   "История", "Загадка", "Дороги", "Огни", "Тени", "Письма", "Голоса",
                                   "Сны", "Карта", "Ключи", "Пленники", "Хранитель", "Последний рассвет"};
// Twenty heads and eighteen tails make 360 titles, so a larger catalogue is bound to repeat some.
// Products are told apart by their numbers and codes, not by title.
const char* const kTitleTails[] = {"северного моря", "старого маяка", "забытого города", "белой ночи",
                                   "далёких островов", "зимнего сада", "осеннего леса", "последнего лета",
                                   "тихой реки", "горной долины", "лунного света", "весеннего ветра",
                                   "серебряного озера", "дальней дороги", "старой библиотеки",
                                   "княжеского двора", "соснового бора", "ночного экспресса"};
const char* const kSurnames[] = {"Иванов", "Петров", "Смирнов", "Кузнецов", "Соколов", "Попов", "Лебедев",
                                 "Козлов", "Новиков", "Морозов", "Волков", "Алексеев", "Семёнов", "Егоров",
                                 "Павлов", "Степанов", "Николаев", "Орлов", "Андреев", "Макаров", "Никитин",
                                 "Захаров", "Зайцев", "Соловьёв", "Борисов", "Яковлев", "Григорьев",
                                 "Романов", "Воробьёв", "Белов"};
// Female surnames and first names have lists of their own so that both halves of a name agree in
// gender; fillProducts picks the two lists by one flag.
const char* const kFemaleSurnames[] = {"Иванова", "Петрова", "Смирнова", "Кузнецова", "Соколова",
                                       "Лебедева", "Морозова", "Волкова", "Орлова", "Белова"};
const char* const kFirstNames[] = {"Александр", "Дмитрий", "Сергей", "Андрей", "Николай", "Михаил",
                                   "Иван", "Павел", "Владимир", "Алексей"};
const char* const kFemaleNames[] = {"Анна", "Мария", "Елена", "Ольга", "Татьяна", "Наталья", "Ирина",
                                    "Светлана", "Екатерина", "Юлия"};
const char* const kSeries[] = {"Библиотека приключений", "Золотая полка", "Современная проза",
                               "Классика для школьников", "Мир фантастики", "Исторический роман"};
// Repeated entries act as weights, since pick gives each element about the same chance: three of
// five makes Москва roughly 60 % of the books.
const char* const kPlaces[] = {"Москва", "Москва", "Москва", "Санкт-Петербург", "Екатеринбург"};
// Any start can be joined to any end, 5 by 6 or 30 texts, so a new entry has to read well with the
// whole of the other list.
const char* const kAnnotationStarts[] = {"Увлекательная история", "Новая книга", "Роман", "Сборник рассказов",
                                         "Повесть"};
const char* const kAnnotationEnds[] = {
    "о дружбе, верности и поиске своего пути.", "о тайнах, которые хранит прошлое.",
    "о людях, живущих на краю земли.", "для тех, кто любит неторопливое чтение.",
    "о первой любви и взрослении.", "о смелых открытиях и опасных путешествиях."};
// Weighted by repetition: 12+ and 16+ each come up about two times in seven, the other marks once.
const char* const kAges[] = {"0+", "6+", "12+", "12+", "16+", "16+", "18+"};

// Goods other than books come from fixed lists, so title, price and type always belong together;
// only the kopecks are drawn later.
struct Goods {
    const char* title;
    int retail; // roubles
    int type;   // description type, 40 when the catalogue lacks it
};
const Goods kStationery[] = {{"Тетрадь общая 48 листов, клетка", 65, 24},
                             {"Набор цветных карандашей, 12 цветов", 240, 40},
                             {"Календарь настенный перекидной 2027", 390, 21},
                             {"Блокнот в твёрдой обложке А5", 310, 24},
                             {"Закладка для книг магнитная", 90, 25},
                             {"Ежедневник недатированный А5", 520, 23},
                             {"Набор открыток «Русский север»", 280, 20},
                             {"Пазл «Карта России», 500 деталей", 640, 31}};
const Goods kAudio[] = {{"Аудиокнига «Сказки народов России», MP3", 450, 37},
                        {"Аудиокнига «Русская поэзия XIX века», MP3", 390, 37},
                        {"Аудиокнига «Рассказы о природе», MP3", 350, 37}};
// Trade classifier groups that may be assigned, stored without the dots.
const char* const kBookKtk[] = {"0101", "0102", "0103", "010401", "0105", "0202"};
// Two entries in three are the same, so about two thirds of the books get it.
const char* const kBindings[] = {"в пер.", "в пер.", "в обл."};

// A seeded generator whose results depend only on the seed and the sequence of calls. Adding,
// removing or moving a call therefore changes the values drawn after it. The bound given to below
// must be positive, as it is the divisor of a remainder.
class Random {
public:
    explicit Random(unsigned seed) : m_engine(seed) {}
    // Raw engine output keeps the sequence the same on every platform.
    int below(int n) { return int(m_engine() % unsigned(n)); }
    // Both ends are included: between(2, 15) is 2 + below(14), so 2 to 15. With hi one less than
    // lo, below would divide by zero.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N])
    {
        // The array's size is deduced, so a list can grow without changes at its callers, though
        // the same draw may then pick another element.
        return items[below(int(N))];
    }

private:
    std::mt19937 m_engine;
};

QString u(const char* text) { return QString::fromUtf8(text); }

// Expects exactly twelve digits. For 978590612001 the EAN-13 weights 1 and 3 give 34 + 3 * 14 =
// 76, so the check digit is 4 and the code 9785906120014.
QString withCheckDigit(const QString& twelve) { return twelve + values::Ean13CheckDigit(twelve); }

// The first twelve digits of product n's code. A book's ISBN is group 5
// (Russia) and the publisher's block 906 12 000 on; other goods count up from
// 4607 1234 0000. Product n's number is added to the block's start, so every
// catalogue size gets unique codes that stay 13 digits long (up to many
// millions of products) and the first thousand books keep their numbers.
QString bookTwelve(int n) { return QStringLiteral("9785") + QString::number(90612000 + n); }
// Product 1 gets 460712340001. The different prefix keeps these codes apart from the books' codes,
// although both count by the same product number.
QString goodsTwelve(int n) { return QStringLiteral("4607") + QString::number(12340000 + n); }

// The VAT rates the record check allows: books at the reduced rate, other
// goods at the standard one.
constexpr int kBookVat = 10;
constexpr int kOtherGoodsVat = 22;

// Millimetres as centimetres with the workstation's decimal separator.
QString centimetres(int mm)
{
    // Whole centimetres come from integer division and the rest is one decimal: 12 mm gives 1 and
    // 2 around the separator, while 20 mm gives plain 2.
    QString text = QString::number(mm / 10);
    if (mm % 10 != 0)
        text += platform::workstationLocale().decimalSeparator + QString::number(mm % 10);
    return text;
}

// Cuts at fixed positions, so it needs all thirteen digits without hyphens: 9785906120014 becomes
// 978-5-90612-001-4.
QString hyphenatedIsbn(const QString& digits)
{
    // 978-5-<publisher 5>-<title 3>-<check>: the group 5 is Russia.
    return digits.left(3) + QLatin1Char('-') + digits.mid(3, 1) + QLatin1Char('-') + digits.mid(4, 5) +
           QLatin1Char('-') + digits.mid(9, 3) + QLatin1Char('-') + digits.mid(12, 1);
}

// One draw from 0 to 99 is compared with rising limits, so each share is the gap between
// neighbours: 45 % in stock, 18 % planned, 12 % in print, 18 % out of stock and 7 % deleted.
// Changing one limit also changes the share of the next status.
int pickStatus(Random& rnd)
{
    // Mostly in stock; every defined status appears. None is left undefined
    // (0): the export refuses such a product, and the demo's whole list
    // must go out.
    const int r = rnd.below(100);
    if (r < 45)
        return 3;
    if (r < 63)
        return 1;
    if (r < 75)
        return 2;
    if (r < 93)
        return 4;
    return 5;
}

// Chooses an availability code that fits the status, so that the two fields of a product do not
// contradict each other, and keeps to the codes the catalogue knows.
QString availabilityFor(int status, const QSet<QString>& known)
{
    QString code;
    switch (status) {
    case 1: code = QStringLiteral("10"); break; // not yet available
    case 2: code = QStringLiteral("11"); break; // awaiting stock
    case 3: code = QStringLiteral("21"); break; // in stock
    case 4: code = QStringLiteral("31"); break; // out of stock
    case 5: code = QStringLiteral("40"); break; // not available
    default: return {};
    }
    // An empty set means there is nothing to check against, so the code is taken as it is.
    if (known.isEmpty() || known.contains(code))
        return code;
    // A known list without the wanted code falls back to 20, and to an empty string if that is
    // absent too.
    return known.contains(QStringLiteral("20")) ? QStringLiteral("20") : QString();
}

// Zero-padded fields from year down to second make the text sort in time order.
QString timestamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Gathers one product before it is written: column values in one list, attribute values in the
// other. A fresh one is made for each product, so nothing carries over.
struct Product {
    store::DemoCatalogueWriter::Columns columns;
    QList<QPair<QString, QString>> attributes; // mirrored or not, repeat 0
    // Appends without looking for an earlier value, so each column should be set once per product.
    void set(const QString& column, const QVariant& value) { columns.append({column, value}); }
    void set(const QString& column, const QString& value) { columns.append({column, QVariant(value)}); }
    // A mirrored attribute: the column and the value row agree.
    void mirror(const QString& id, const QString& value)
    {
        set(id, value);
        attributes.append({id, value});
    }
};

// Draws and inserts the products one by one, numbered from 1. The number goes into the codes and
// the insert time, which makes them unique or rising, while the rest is drawn. A total of zero or
// less inserts nothing.
void fillProducts(store::DemoCatalogueWriter& db, int total)
{
    // The fixed seed is what makes one run repeat another; a different seed gives a different
    // catalogue.
    Random rnd(20261231u);

    const QSet<QString> availability = db.AvailabilityCodes();
    const QList<int> types = db.DescriptionTypes();
    // Uses the type from the goods list if the catalogue has it or lists no types at all.
    // Otherwise it tries 40, then 1: a puzzle of type 31 becomes 40 where only 1 and 40 exist.
    auto typeOf = [&](const Goods& g) {
        if (types.isEmpty() || types.contains(g.type))
            return g.type;
        return types.contains(40) ? 40 : 1;
    };

    const QDateTime epoch(QDate(2025, 1, 15), QTime(9, 0));

    for (int n = 1; n <= total; ++n) {
        Product p;
        const int kind = rnd.below(100); // 0..84 book, 85..94 stationery, 95..99 audio
        const int status = pickStatus(rnd);
        // Products are 29 hours apart and the random part stays under one hour, so insert times
        // rise with the number. The cast to qint64 matters: in int, n * 3600 * 29 would overflow
        // from product 20570 on.
        const QDateTime inserted = epoch.addSecs(qint64(n) * 3600 * 29 + rnd.below(3600));
        // Adds 0 to 199 days and up to ten hours, so an update never comes before its insert.
        const QDateTime updated = inserted.addSecs(qint64(rnd.below(200)) * 3600 * 24 + rnd.below(36000));

        p.set(QStringLiteral("INN"), kDemoOwnerInn);
        // The number is padded to five digits, 7 becoming 00007; a longer number is written in
        // full.
        p.set(QStringLiteral("RecordReference"), QStringLiteral("СС-%1").arg(n, 5, 10, QLatin1Char('0')));
        p.set(QStringLiteral("STATUS_NO"), double(status));
        // Stock follows the status: 20 to 2500 when in stock, exactly 0 when out of stock, and up
        // to 50 otherwise. The out-of-stock case makes no draw.
        p.set(QStringLiteral("QTY"), status == 3 ? rnd.between(20, 2500) : (status == 4 ? 0 : rnd.between(0, 50)));
        p.set(QStringLiteral("DATE_INSERT"), timestamp(inserted));
        p.set(QStringLiteral("DATE_UPDATE"), timestamp(updated));
        p.set(QStringLiteral("AVAILABILITY_STATUS"), availabilityFor(status, availability));
        p.set(QStringLiteral("COUNTRY_OF_ORIGIN"), QStringLiteral("Россия"));
        p.set(QStringLiteral("COUNTRY_CODE"), QStringLiteral("643"));
        p.mirror(QStringLiteral("F210c"), QStringLiteral("Северное Слово"));

        int retail = 0;
        // Starts at the book rate; the branch for other goods replaces it.
        int tax = kBookVat;
        if (kind < 85) {
            const QString isbn13 = withCheckDigit(bookTwelve(n));
            // About one author in three is a woman. The flag is drawn once and used for both
            // surname and first name, so the two agree.
            const bool female = rnd.below(3) == 0;
            const QString surname = u(female ? rnd.pick(kFemaleSurnames) : rnd.pick(kSurnames));
            const QString first = u(female ? rnd.pick(kFemaleNames) : rnd.pick(kFirstNames));
            // The bound 9 is the length of the letter string; the two have to change together, or
            // the index leaves the string or misses letters.
            const QString patronymicInitial = QString(QStringLiteral("АВГДИМНПС")[rnd.below(9)]);
            const QString initials = first.left(1) + QStringLiteral(". ") + patronymicInitial + QLatin1Char('.');
            const QString title = u(rnd.pick(kTitleHeads)) + QLatin1Char(' ') + u(rnd.pick(kTitleTails));
            // Gives 96 to 624 pages in steps of 16. Thickness, the F9123 value and the pack size
            // below are worked out from it, so a thicker book is consistent throughout.
            const int pages = 96 + 16 * rnd.below(34);
            retail = 250 + 10 * rnd.below(120);

            p.set(QStringLiteral("DESCRIPTION_TYPE_NO"), 1);
            p.mirror(QStringLiteral("F200a"), title);
            p.mirror(QStringLiteral("F700a"), surname);
            p.mirror(QStringLiteral("F700b"), initials);
            p.mirror(QStringLiteral("F010a"), hyphenatedIsbn(isbn13));
            p.set(QStringLiteral("BARCODE"), isbn13);
            p.mirror(QStringLiteral("F200f"), initials + QLatin1Char(' ') + surname);
            p.mirror(QStringLiteral("F210a"), u(rnd.pick(kPlaces)));
            p.mirror(QStringLiteral("F210d"), QString::number(2015 + rnd.below(12)));
            p.mirror(QStringLiteral("F215a"), QString::number(pages));
            // Height, width and thickness in centimetres, the attributes' unit.
            p.mirror(QStringLiteral("F215d"), QStringLiteral("21"));
            p.mirror(QStringLiteral("F9121"), rnd.below(2) ? QStringLiteral("14") : QStringLiteral("13"));
            // Millimetres grow by one per 20 pages: 96 pages give 8 + 4 = 12 mm, and 624 give 8 +
            // 31 = 39 mm.
            p.mirror(QStringLiteral("F9122"), centimetres(8 + pages / 20));
            // Multiplying before dividing keeps the integer result exact, as pages is a multiple
            // of 16: 96 pages give 120 + 72 = 192.
            p.mirror(QStringLiteral("F9123"), QString::number(120 + pages * 3 / 4));
            p.mirror(QStringLiteral("F675a"), QStringLiteral("821.161.1"));
            p.mirror(QStringLiteral("F0109"), QString::number(1000 * rnd.between(2, 15)));
            // These optional fields are drawn one by one, so books differ in which they have. When
            // a test fails the field is not set at all, and its further draws are skipped.
            if (rnd.below(3) == 0)
                p.mirror(QStringLiteral("F225a"), u(rnd.pick(kSeries)));
            if (rnd.below(6) == 0)
                p.mirror(QStringLiteral("F205a"), QStringLiteral("2-е изд., испр."));
            if (rnd.below(4) == 0)
                p.mirror(QStringLiteral("b035A07"), u(rnd.pick(kFemaleNames)) + QLatin1Char(' ') +
                                                         u(rnd.pick(kFemaleSurnames)));
            if (rnd.below(3) == 0)
                p.mirror(QStringLiteral("b035B11"), u(rnd.pick(kFirstNames)) + QLatin1Char(' ') +
                                                         u(rnd.pick(kSurnames)));
            // The author's rights, filled for every book so that the record
            // check of an untouched demo finds nothing.
            {
                // At most 3999 days are added, which ends on 22 December 2024, so each contract is
                // older than the first product's insert time.
                const QDate contract = QDate(2014, 1, 10).addDays(rnd.below(4000));
                p.mirror(QStringLiteral("A001"), QStringLiteral("©"));
                p.mirror(QStringLiteral("A002"), QStringLiteral("5 лет"));
                p.mirror(QStringLiteral("A003"), QStringLiteral("Лицензионный договор"));
                // The contract number takes its year from the same date as A005 and its tail from
                // the product number, as in ЛД-2019/007, so no two books share one.
                p.mirror(QStringLiteral("A004"), QStringLiteral("ЛД-%1/%2").arg(contract.year()).arg(n, 3, 10, QLatin1Char('0')));
                p.mirror(QStringLiteral("A005"), contract.toString(QStringLiteral("dd.MM.yyyy")));
                p.mirror(QStringLiteral("A006"), kDemoOwnerName);
                p.mirror(QStringLiteral("A007"), initials + QLatin1Char(' ') + surname);
            }
            // These values go into the attribute list only; no column is set for them, unlike the
            // mirrored ones above.
            p.attributes.append({QStringLiteral("F010b"), u(rnd.pick(kBindings))});
            p.attributes.append({QStringLiteral("F101a"), QStringLiteral("rus")});
            p.attributes.append({QStringLiteral("KTK"), u(rnd.pick(kBookKtk))});
            p.attributes.append({QStringLiteral("ВК"), u(rnd.pick(kAges))});
            p.attributes.append({QStringLiteral("BBK"), QStringLiteral("84(2Рос=Рус)6")});
            p.set(QStringLiteral("ANNOTATION"),
                  QString(u(rnd.pick(kAnnotationStarts)) + QLatin1Char(' ') + u(rnd.pick(kAnnotationEnds))));
            p.set(QStringLiteral("PACK_QUANTITY"), pages > 400 ? 8 : 16);
        } else {
            // The same draw that ruled out a book picks the list here: 85 to 94 is stationery and
            // 95 to 99 audio. The tests on 95 below must stay in step with this one.
            const Goods& goods = kind < 95 ? rnd.pick(kStationery) : rnd.pick(kAudio);
            retail = goods.retail;
            tax = kOtherGoodsVat;
            p.set(QStringLiteral("DESCRIPTION_TYPE_NO"), typeOf(goods));
            p.mirror(QStringLiteral("F200a"), u(goods.title));
            p.attributes.append({QStringLiteral("ВК"), QStringLiteral("0+")});
            p.attributes.append({QStringLiteral("KTK"), kind < 95 ? QStringLiteral("0701") : QStringLiteral("0601")});
            if (kind >= 95)
                p.attributes.append({QStringLiteral("M036"), QStringLiteral("MP3-диск")});
            p.set(QStringLiteral("BARCODE"), withCheckDigit(goodsTwelve(n)));
            p.mirror(QStringLiteral("F210d"), QString::number(2024 + rnd.below(3)));
            p.set(QStringLiteral("PACK_QUANTITY"), 10 * rnd.between(1, 5));
        }
        // Retail ends in ,00 or ,90; wholesale is about 60 % of it.
        const double price = retail + (rnd.below(2) ? 0.9 : 0.0);
        p.set(QStringLiteral("PRICE"), price);
        // Rounds to whole kopecks: 250.9 * 60 is 15054, and divided by 100.0 it gives 150.54. An
        // integer divisor would drop the kopecks.
        p.set(QStringLiteral("COST"), qRound(price * 60.0) / 100.0);
        p.set(QStringLiteral("TAX"), tax);
        // About one product in twelve gets a discount of 5, 10, 15 or 20; for the others the
        // column is not set.
        if (rnd.below(12) == 0)
            p.set(QStringLiteral("DISCOUNT_DIF"), double(5 * rnd.between(1, 4)));

        db.InsertProduct(p.columns, p.attributes);
    }
}

void insertOwner(store::DemoCatalogueWriter& db)
{
    const QString address = QStringLiteral("125009, г. Москва, ул. Тверская, д. 7, офис 12");
    // The INN and name are the constants that the products use as well, the INN in each product
    // and the name in A006 of the books, so owner and goods stay matched.
    db.InsertClient({{QStringLiteral("INN"), kDemoOwnerInn},
                     {QStringLiteral("CLIENT_NAME"), kDemoOwnerName},
                     {QStringLiteral("PHONE_NUMBER"), QStringLiteral("+7 (495) 123-45-67")},
                     {QStringLiteral("ADDRESS"), address},
                     {QStringLiteral("ACCOUNT1"), QStringLiteral("30101810400000000225")},
                     {QStringLiteral("ACCOUNT2"), QStringLiteral("40702810938000012345")},
                     {QStringLiteral("BIK"), QStringLiteral("044525225")},
                     {QStringLiteral("BANK_ID"), QStringLiteral("ПАО Сбербанк")},
                     {QStringLiteral("BANK_CITY"), QStringLiteral("Москва")},
                     {QStringLiteral("OKPO"), QStringLiteral("12345678")},
                     {QStringLiteral("EMAIL"), QStringLiteral("info@sever-slovo.example")},
                     {QStringLiteral("KPP"), QStringLiteral("770401001")},
                     {QStringLiteral("DISCOUNT"), 0.0},
                     {QStringLiteral("CONTACT"), QStringLiteral("Орлова Анна Сергеевна")},
                     {QStringLiteral("LegalAddress"), address}});
}

} // namespace

// Writes the owner and then count products into the catalogue at the given path, and returns the
// owner's INN as a parameter value for the caller. With a count of zero only the owner is written.
ParamValues FillDemoCatalogue(const QString& cataloguePath, int count)
{
    try {
        store::DemoCatalogueWriter db(cataloguePath);
        insertOwner(db);
        fillProducts(db, count);
        // Reached only when each insert has succeeded; an exception on the way skips it.
        db.Commit();
    } catch (const platform::TomarelError& e) {
        // Puts the failed task in front of the original text and throws the same type, so callers
        // need one handler. Exceptions of other types pass through unchanged.
        throw platform::TomarelError(kFillFailed + e.text());
    }
    return {{platform::param::INN, kDemoOwnerInn}};
}

} // namespace tomarel::app
