#pragma once
// The import's storing step, beside the reading of the file: the numbers a
// product's columns get (a price within what a money column holds, the
// integer ones within 32 bits), its texts measured against the widths the
// catalogue keeps (cut when the user agrees), the database's refusal told with the product's place, and
// its pictures copied in the same step as it is stored.

#include "store/exchange.h"
#include "store/tdm.h"

#include <QHash>
#include <QList>
#include <QString>

#include "platform/error.h"

#include <optional>

namespace tomarel::platform {
class Dialogs;
}

namespace tomarel::pricelist {

class PriceProtocol;

namespace pricemsg {
inline const QString InvalidValue = QStringLiteral("Недопустимое значение «%1» поля %2 позиции %3 (артикул %4)");
inline const QString LongValue = QStringLiteral("Значение «%1» позиции %2 (артикул %3) длиннее %4 символов.");
inline const QString CutLongValues = QStringLiteral(" Обрезать такие значения и продолжить загрузку?");
// Our own texts for the protocol and for a refusal nothing foresaw.
inline const QString ValueCut =
    QStringLiteral("Позиция %1 (артикул %2): значение «%3» обрезано до %4 символов, было %5\r\n");
inline const QString NegativeValue =
    QStringLiteral("Внимание! Отрицательное значение «%1» поля %2 позиции %3 (артикул %4)\r\n");
inline const QString PictureNotCopied =
    QStringLiteral("Позиция %1 (артикул %2): не удается скопировать изображение %3\r\n");
inline const QString ValueNotStored = QStringLiteral("Не удается записать значение «%1» позиции %2 (артикул %3): %4");
inline const QString ProductNotStored = QStringLiteral("Не удается записать позицию %1 (артикул %2): %3");
} // namespace pricemsg

// An over-long value the user did not allow to be cut: the import stops.
class LongValueRefused : public platform::TomarelError {
public:
    using platform::TomarelError::TomarelError;
};

// The product being stored: its place in the file (from 1) and its article.
struct ImportPlace {
    int position = 0;
    QString article;
};

// The numbers of the product's columns. Each throws platform::TomarelError
// (pricemsg::InvalidValue) for a value its column cannot hold.
//
// COST from the discounted price and the discount. A discount of 100 percent
// or more leaves nothing to divide by: the price is then taken as it stands
// and `derived` is false.
double ImportCost(double price, double discount, const ImportPlace& at, bool* derived = nullptr);
// A price a standard file states as it is (COST, PRICE): finite, to cents.
double ImportNumber(double value, const QString& column, const ImportPlace& at);
// A number of an integer column, rounded half to even.
int ImportInteger(double value, const QString& column, const ImportPlace& at);
// A negative price, discount or stock is stored as read and listed.
void WarnNegative(PriceProtocol& protocol, double value, const QString& column, const ImportPlace& at);

// The over-long values of one import. The first asks whether to cut; a Yes
// cuts that one and every later one of the run, each listed in the protocol.
class LongValues {
public:
    // `attrs`: every attribute by identifier, as the run holds them.
    LongValues(store::TDM& dm, const QHash<QString, store::TDM::AttributeDef>& attrs, platform::Dialogs& dialogs,
               PriceProtocol& protocol);

    // The value cut to `width` characters when longer (on a character
    // boundary). Throws platform::TomarelError when the user does not agree.
    void fit(QString& value, int width, const QString& field, const ImportPlace& at);
    // A stored value of the attribute, measured as the catalogue measures it.
    void fitValue(store::ExchangeValue& v, const ImportPlace& at);
    // A value's name for the user: the attribute's name, or the column's.
    QString nameOf(const QString& field) const;

private:
    store::TDM& m_dm;
    platform::Dialogs& m_dialogs;
    PriceProtocol& m_protocol;
    const QHash<QString, store::TDM::AttributeDef>& m_attrs;
    QHash<QString, std::pair<int, int>> m_widths; // by attribute: of repeat 0, of the others
    std::optional<bool> m_cut; // the user's answer, once asked
};

// The message for a product the catalogue refused.
QString RefusedText(const store::ProductRefused& e, const LongValues& names, const ImportPlace& at);

// The pictures of one product, copied under temporary names into the
// picture folder and renamed over files of their names only once the
// product is committed: a run that stops leaves each stored product with its
// files, and a product rolled back never costs an old file.
class PictureCopies {
public:
    explicit PictureCopies(QString folder) : m_folder(std::move(folder)) {}
    ~PictureCopies() { discard(); }
    PictureCopies(const PictureCopies&) = delete;
    PictureCopies& operator=(const PictureCopies&) = delete;

    // Copies `source` for the picture folder's file of its name; false when
    // it cannot be copied. A source that is that file already needs no copy.
    bool stage(const QString& source);
    // A copy for the picture folder's file of the source's name waits here.
    bool holds(const QString& source) const;
    // Puts the copies in place; the sources of those that could not be.
    QStringList commit();
    // Removes the copies not put in place.
    void discard();
    // The copies a killed run left: one whose file is missing is put in
    // place (its product may have been committed just before the kill),
    // the others are removed.
    static void settleLeftovers(const QString& folder);
    // What an import holds locked while its copies wait (RunLock): the
    // folder itself, so that no file of ours shows in it.
    static QString lockFile(const QString& folder);

private:
    struct Copy {
        QString source, temporary, target;
    };
    QString m_folder;
    QList<Copy> m_copies;
};

} // namespace tomarel::pricelist
