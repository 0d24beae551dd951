/*
 * Builds the two datasets over PPUBLICATION, the price list and the single-product card, and holds
 * the rounding and range rules for their amounts. Both factories go through makeSet, which ties
 * one shared References object to the before-open hook and to the look-up callbacks, so names come
 * from the tables as read at the latest open. Calculated fields read the row through RowRef and
 * ask for the recipient's discount while they run. The money fields finish in roundHalfEven, and
 * CostWithTax builds on the finished TaxAmount.
 */
#include "store/publication_sets.h"

#include "platform/error.h"
#include "store/pg/pg_statement.h"
#include "store/statement.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <climits>
#include <cmath>
#include <map>

namespace tomarel::store {

namespace {

const char* const kMsgReferenceError = "Ошибка чтения справочника %1: %2";

// The small reference tables behind the look-up fields, read once per open
// instead of one query per row.
struct References {
    // Keyed by double, so a fractional STATUS_NO keeps an entry of its own, which a whole-number
    // key would merge with a neighbour.
    std::map<double, QString> statuses;
    QHash<qlonglong, QString> types;
    // Keyed by the text of ID, so a number 2 on one side meets a text "2" on the other.
    QHash<QString, QString> availability;

    static void read(QSqlDatabase& db, const QString& table, const QString& sql,
                     const std::function<void(const QSqlQuery&)>& take)
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(EngineSql(db, sql))) {
            // Gets the native code before the general error is built, so whatever it throws itself
            // takes precedence over the message below.
            pg::throwIfLost(pg::driverHandle(q.driver()), q.lastError().nativeErrorCode());
            // The two-argument arg() fills both places in one pass, so a "%1" inside the driver's
            // text is left alone.
            throw platform::TomarelError(QString::fromUtf8(kMsgReferenceError).arg(table, ErrorText(q.lastError())));
        }
        while (q.next())
            take(q);
    }

    // The object outlives a single open, so the tables are emptied first; otherwise rows deleted
    // since the last open would linger. An error in any read leaves by exception with the later
    // tables still empty.
    void load(QSqlDatabase db, bool withAvailability)
    {
        statuses.clear();
        types.clear();
        availability.clear();
        // The first row of a repeated number wins, as a look-up takes the first match.
        read(db, QStringLiteral("STATUS_TYPES"),
             QStringLiteral("SELECT STATUS_NO, STATUS_ID FROM STATUS_TYPES WHERE STATUS_NO <= 5"),
             [this](const QSqlQuery& q) {
                 if (!q.value(0).isNull())
                     statuses.emplace(q.value(0).toDouble(), q.value(1).toString());
             });
        // A missing ENABLE counts as disabled. A product that refers to a disabled type therefore
        // shows no type name.
        read(db, QStringLiteral("DESCRIPTION_TYPES"),
             QStringLiteral("SELECT TYPE_NO, TYPE_ID FROM DESCRIPTION_TYPES WHERE COALESCE(ENABLE, 0) <> 0"),
             [this](const QSqlQuery& q) {
                 // QHash::insert would overwrite an earlier entry, unlike the emplace above, hence
                 // the contains() test.
                 if (!q.value(0).isNull() && !types.contains(q.value(0).toLongLong()))
                     types.insert(q.value(0).toLongLong(), q.value(1).toString());
             });
        if (!withAvailability)
            return;
        read(db, QStringLiteral("AVAILABILITY_STATUSES"), QStringLiteral("SELECT ID, NAME FROM AVAILABILITY_STATUSES"),
             [this](const QSqlQuery& q) {
                 if (!q.value(0).isNull() && !availability.contains(q.value(0).toString()))
                     availability.insert(q.value(0).toString(), q.value(1).toString());
             });
    }
};

QVariant nullText() { return QVariant(QMetaType::fromType<QString>()); }

double number(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// The product's own discount when it has one, else the recipient's.
double effectiveDiscount(const RowRef& row, const RecipientDiscount& recipient)
{
    const QVariant own = row.value(QStringLiteral("DISCOUNT_DIF"));
    // Zero counts as no discount: 0 on the product and 10 for the recipient give 10, while 5 on
    // the product gives 5.
    if (!own.isNull() && own.toDouble() != 0)
        return own.toDouble();
    return recipient ? recipient() : 0.0;
}

std::unique_ptr<Dataset> makeSet(QSqlDatabase db, RecipientDiscount recipient, bool card, QObject* parent)
{
    auto ds = std::make_unique<Dataset>(db, parent);
    ds->setQuery(card ? kPublCardText : kPublicationBaseText);
    ds->setKeyFields({QStringLiteral("PRODUCT_NO")});
    ds->setUpdateTable(QStringLiteral("PPUBLICATION"));

    // The hook and the look-ups each hold a share, so the tables live as long as any callback and
    // a reload is seen by all of them.
    auto refs = std::make_shared<References>();
    ds->setBeforeOpen([refs, card](Dataset& d) { refs->load(d.database(), !card); });

    const QMetaType text = QMetaType::fromType<QString>();
    const QMetaType real = QMetaType::fromType<double>();
    ds->addLookupField(QStringLiteral("StatusName"), QStringLiteral("STATUS_NO"), text, [refs](const QVariant& k) {
        // Must come before the conversion: a null turns into 0 and would find a status numbered 0.
        if (k.isNull())
            return nullText();
        const auto it = refs->statuses.find(k.toDouble());
        return it == refs->statuses.end() ? nullText() : QVariant(it->second);
    });
    ds->addLookupField(QStringLiteral("DescrTypeName"), QStringLiteral("DESCRIPTION_TYPE_NO"), text,
                       [refs](const QVariant& k) {
                           const auto it = refs->types.constFind(k.toLongLong());
                           return k.isNull() || it == refs->types.cend() ? nullText() : QVariant(*it);
                       });
    if (!card) {
        ds->addLookupField(QStringLiteral("AvailabilityName"), QStringLiteral("AVAILABILITY_STATUS"), text,
                           [refs](const QVariant& k) {
                               const auto it = refs->availability.constFind(k.toString());
                               return k.isNull() || it == refs->availability.cend() ? nullText() : QVariant(*it);
                           });
    }
    if (card) {
        // The card shows a whole percent with halves to even: 12.5 becomes 12 and 13.5 becomes 14.
        ds->addCalculatedField(QStringLiteral("DiscountPercent"), QMetaType::fromType<int>(),
                               [recipient](const RowRef& r) {
                                   return QVariant(int(roundHalfEven(effectiveDiscount(r, recipient), 0)));
                               });
    } else {
        ds->addCalculatedField(QStringLiteral("DiscountPercent"), real, [recipient](const RowRef& r) {
            return QVariant(effectiveDiscount(r, recipient));
        });
    }
    // A null COST or TAX counts as 0. Cost 1.25 at 10 percent is 0.125, a half, and gives 0.12.
    ds->addCalculatedField(QStringLiteral("TaxAmount"), real, [](const RowRef& r) {
        const double cost = number(r.value(QStringLiteral("COST")));
        const double tax = number(r.value(QStringLiteral("TAX")));
        return QVariant(roundHalfEven(cost * tax / 100.0, 2));
    });
    // Money keeps 4 decimals; the rounding only strips the noise of the sum.
    ds->addCalculatedField(QStringLiteral("CostWithTax"), real, [](const RowRef& r) {
        // Adds the tax already rounded to 2 decimals, so the three figures agree on screen: 1.25
        // and 0.12 give 1.37, not 1.375.
        return QVariant(roundHalfEven(number(r.value(QStringLiteral("COST"))) +
                                          r.value(QStringLiteral("TaxAmount")).toDouble(),
                                      4));
    });
    ds->addCalculatedField(QStringLiteral("CostWithDiscount"), real, [recipient](const RowRef& r) {
        const double cost = number(r.value(QStringLiteral("COST")));
        return QVariant(roundHalfEven(cost * (100.0 - effectiveDiscount(r, recipient)) / 100.0, 2));
    });
    return ds;
}

} // namespace

// The range is tested after rounding: 2147483647.4 fits, while 2147483647.5 goes to the even
// 2147483648 and yields nothing.
std::optional<int> roundToInt(double value)
{
    const double rounded = roundHalfEven(value, 0);
    if (!std::isfinite(rounded) || rounded < double(INT_MIN) || rounded > double(INT_MAX))
        return std::nullopt;
    return int(rounded);
}

bool inMoneyRange(double value)
{
    return std::isfinite(value) && std::fabs(value) < 1e15;
}

std::optional<double> roundToMoney(double value)
{
    const double rounded = roundHalfEven(value, 4);
    if (!inMoneyRange(rounded))
        return std::nullopt;
    return rounded;
}

bool fitsPublicationColumn(const QString& column, double value)
{
    if (column == QLatin1String("COST") || column == QLatin1String("PRICE"))
        return inMoneyRange(value);
    if (column == QLatin1String("DISCOUNT_DIF") || column == QLatin1String("TAX")
        || column == QLatin1String("QTY") || column == QLatin1String("PACK_QUANTITY"))
        return roundToInt(value).has_value();
    // Refuses only NaN and the infinities. Column names are compared with case, so "cost" would
    // end up here too.
    return std::isfinite(value);
}

// Scales the value, splits it at the floor and picks the even neighbour for a half. This holds
// below zero as well: -2.5 has floor -3, which is odd, so the result is -2.
double roundHalfEven(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    static constexpr long double kScales[] = {1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L};
    const long double scale =
        decimals >= 0 && decimals < 5 ? kScales[decimals] : std::pow(10.0L, static_cast<long double>(decimals));
    const long double q = static_cast<long double>(value) * scale;
    const long double low = std::floor(q);
    const long double fraction = q - low;
    // The tolerance grows with the scaled value, as the error of a double does. 1.015 is stored
    // slightly below itself and scales to 101.4999..., yet counts as a half and gives 1.02.
    const long double noise = 1e-11L * std::max(1.0L, std::fabs(q));
    long double whole;
    if (std::fabs(fraction - 0.5L) <= noise)
        whole = std::fmod(low, 2.0L) == 0 ? low : low + 1;
    else
        whole = std::round(q);
    const double result = static_cast<double>(whole / scale);
    return result == 0 ? 0.0 : result; // no "-0"
}

std::unique_ptr<Dataset> makePublicationSet(QSqlDatabase db, RecipientDiscount recipientDiscount, QObject* parent)
{
    return makeSet(std::move(db), std::move(recipientDiscount), false, parent);
}

// The query's :productNo is left unbound here; the caller sets it before opening.
std::unique_ptr<Dataset> makePublCardSet(QSqlDatabase db, RecipientDiscount recipientDiscount, QObject* parent)
{
    return makeSet(std::move(db), std::move(recipientDiscount), true, parent);
}

} // namespace tomarel::store
