#pragma once

// The card edit around the product card: the new product's type and row,
// loading the working attributes, the card itself (a window the caller
// gives), storing on OK, the ISBN and barcode checks, the barcode proposal,
// the record rules and, for the caller, the duplicate warnings; and the
// price list's check protocol over the same rules.

#include "catalogue/record_rules.h"

#include <QString>

#include <functional>
#include <optional>

namespace tomarel::platform {
class Dialogs;
}
namespace tomarel::store {
class Dataset;
class TDM;
} // namespace tomarel::store

namespace tomarel::catalogue {

namespace editmsg {
inline const QString RulesCaption = QStringLiteral("Ошибки заполнения");
inline const QString AskBarcode = QStringLiteral("Не заполнено поле \"Штрихкод\". Установить значение %1?");
inline const QString DuplicateArticle = QStringLiteral("Задублирован артикул %1");
inline const QString DuplicateBarcode = QStringLiteral("Задублирован штрих-код %1");
inline const QString DuplicateIsbn = QStringLiteral("Задублирован ISBN %1");
inline const QString ProtocolArticle = QStringLiteral("Артикул: %1: ");
} // namespace editmsg

// The window side of the card edit.
class CardWindow {
public:
    virtual ~CardWindow() = default;
    // The description-type picker for a new product: the chosen TYPE_NO.
    virtual std::optional<int> PickType() = 0;
    // Shows the card on the current product (in editing) and its working
    // rows; true when it closed with OK, every pending edit then stored
    // into the sets. It is shown on the first page for a new product.
    virtual bool ShowCard(bool isNew) = 0;
};

// The card edit of the current product of tbPublication, or of a new one;
// true when the card closed with OK. A new product whose card is cancelled
// is removed again, with the pictures written for it meanwhile.
bool EditItem(store::TDM& dm, platform::Dialogs& dialogs, CardWindow& window, bool isNew);

// After a confirmed card: the warnings for an article, barcode or ISBN that
// another product has too.
void WarnDuplicates(store::TDM& dm, platform::Dialogs& dialogs);

// The rules over a set's current row.
QString CheckCurrentRecord(const store::Dataset& publication, RuleVariant variant);

// The check protocol over the price list, from its first row to past its
// last: three lines for each product with findings. `progress` hears the
// products done of the total; false from it stops the protocol there.
void BuildCheckProtocol(store::Dataset& publication, const std::function<void(const QString& line)>& addLine,
                        const std::function<bool(int done, int total)>& progress = {});

} // namespace tomarel::catalogue
