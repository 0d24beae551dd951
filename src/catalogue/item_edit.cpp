/*
 * Carries one product through its card, from the choice of type to the stored record, and checks a
 * whole price list by the same rules. EditItem works on the current row of tbPublication: it loads
 * the working attributes, shows the card, and on OK posts the sets before it saves the attributes
 * and runs the checks. A new product is stored before its card opens, so cancelling has to remove
 * it. DiscardAtEnd covers the ways out of EditItem.
 */
#include "catalogue/item_edit.h"

#include "platform/dialogs.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"
#include "values/identifiers.h"

#include <QDateTime>

namespace tomarel::catalogue {

namespace {

const QString kProductNo = QStringLiteral("PRODUCT_NO");

// Pending, unstored edits go at every end of the card edit.
class DiscardAtEnd {
public:
    explicit DiscardAtEnd(store::TDM& dm) : m_dm(dm) {}
    // Runs on early returns too; sets that were already posted or cancelled are no longer editing
    // and are left alone.
    ~DiscardAtEnd()
    {
        for (store::Dataset* ds : { &m_dm.tbPublication(), &m_dm.tbAttrValuesTemp(), &m_dm.tbAttrValuesTemp2() })
            if (ds->isEditing())
                ds->cancel();
    }
    DiscardAtEnd(const DiscardAtEnd&) = delete;
    DiscardAtEnd& operator=(const DiscardAtEnd&) = delete;

private:
    store::TDM& m_dm;
};

QString ownerInn(store::TDM& dm)
{
    store::Dataset& owner = dm.tbOwner();
    // FindOwner is tried only when the set has no row to offer. Without an owner the INN is empty
    // and the product is still appended.
    if ((!owner.isOpen() || owner.isEmpty()) && !dm.FindOwner())
        return {};
    return owner.isEmpty() ? QString() : owner.value(QStringLiteral("INN")).toString();
}

void appendNewProduct(store::TDM& dm, int typeNo)
{
    store::Dataset& pub = dm.tbPublication();
    const QString inn = ownerInn(dm);
    const QDateTime now = QDateTime::currentDateTime();
    pub.append();
    pub.setValue(QStringLiteral("DESCRIPTION_TYPE_NO"), typeNo);
    pub.setValue(QStringLiteral("STATUS_NO"), 0);
    pub.setValue(QStringLiteral("INN"), inn);
    pub.setValue(QStringLiteral("DATE_INSERT"), now);
    pub.setValue(QStringLiteral("DATE_UPDATE"), now);
    for (const char* zero : { "COST", "PACK_QUANTITY", "PRICE", "QTY", "TAX" })
        pub.setValue(QLatin1String(zero), 0);
    // The row is stored here, before the card, and EditItem reads its PRODUCT_NO afterwards.
    pub.post();
}

// The stored checks of ISBN and barcode; true when they passed.
bool identifiersValid(store::Dataset& pub, platform::Dialogs& dialogs)
{
    // An empty result means the check passed; the findings of both checks share one dialog, with a
    // line break after that of the ISBN.
    QString text = values::CheckIsbn(pub.value(QStringLiteral("F010a")).toString());
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    text += values::CheckEan13(pub.value(QStringLiteral("BARCODE")).toString());
    if (text.isEmpty())
        return true;
    dialogs.error(text, platform::kCaptionError);
    return false;
}

void proposeBarcode(store::Dataset& pub, platform::Dialogs& dialogs)
{
    const QString isbn = pub.value(QStringLiteral("F010a")).toString();
    // A barcode that is already filled in is left as it is, and without an ISBN there is nothing
    // to derive one from.
    if (!pub.value(QStringLiteral("BARCODE")).toString().isEmpty() || isbn.isEmpty())
        return;
    const QString barcode = values::IsbnToEan13(isbn);
    if (barcode.isEmpty())
        return;
    if (dialogs.ask(editmsg::AskBarcode.arg(barcode), platform::kCaptionQuestion) != platform::Answer::Yes)
        return;
    // EditItem has posted the row by now, so it must be put into editing again.
    pub.edit();
    pub.setValue(QStringLiteral("BARCODE"), barcode);
    pub.post();
}

} // namespace

QString CheckCurrentRecord(const store::Dataset& publication, RuleVariant variant)
{
    return CheckRecordRules(
        [&publication](const QString& field) {
            // A field the set does not have reads as empty text, so the rules for empty fields
            // fire on it.
            return publication.hasField(field) ? publication.value(field).toString() : QString();
        },
        variant);
}

bool EditItem(store::TDM& dm, platform::Dialogs& dialogs, CardWindow& window, bool isNew)
{
    DiscardAtEnd discard(dm);
    store::Dataset& pub = dm.tbPublication();
    if (isNew) {
        // No type chosen leaves the sets untouched, as nothing has been appended yet.
        const std::optional<int> type = window.PickType();
        if (!type)
            return false;
        appendNewProduct(dm, *type);
    } else {
        if (!pub.isOpen() || pub.isEmpty())
            return false;
        pub.edit();
        pub.setValue(QStringLiteral("DATE_UPDATE"), QDateTime::currentDateTime());
    }
    // Kept for the whole edit, because the current row may be another one after the card.
    const qlonglong productNo = pub.value(kProductNo).toLongLong();
    const int typeNo = pub.value(QStringLiteral("DESCRIPTION_TYPE_NO")).toInt();
    dm.LoadWorkAttributes(productNo, typeNo);
    dm.LoadWorkAttributesA(productNo, typeNo);

    const bool ok = window.ShowCard(isNew);
    if (ok) {
        // Whatever is still in editing at the end is cancelled by DiscardAtEnd, so pending rows
        // must be posted here, ahead of SaveWorkAttributes.
        for (store::Dataset* ds : { &dm.tbAttrValuesTemp(), &dm.tbAttrValuesTemp2(), &pub })
            if (ds->isEditing())
                ds->post();
        dm.SaveWorkAttributes(productNo);
        // The product is stored already, so a failed check still returns true; it only skips the
        // barcode proposal and the record rules.
        if (!identifiersValid(pub, dialogs))
            return true;
        proposeBarcode(pub, dialogs);
    } else if (isNew) {
        // An empty product of status 0 would stop the next export: it goes.
        if (pub.isEditing())
            pub.cancel();
        dm.DeleteMediaFiles(productNo);
        // RemoveProductRow takes no number, so the current row is compared first to keep another
        // product from being removed.
        if (pub.value(kProductNo).toLongLong() == productNo)
            dm.RemoveProductRow();
        return false;
    }
    // An existing product whose card was cancelled gets here as well: its findings are shown, and
    // the result is still false.
    const QString findings = CheckCurrentRecord(pub, RuleVariant::Card);
    if (!findings.isEmpty())
        dialogs.error(findings, editmsg::RulesCaption);
    return ok;
}

void WarnDuplicates(store::TDM& dm, platform::Dialogs& dialogs)
{
    store::Dataset& pub = dm.tbPublication();
    if (!pub.isOpen() || pub.isEmpty())
        return;
    // Passed to each lookup so that the product does not count as its own duplicate. Empty values
    // are not looked up, since products without a barcode or ISBN would all match one another.
    const qlonglong productNo = pub.value(kProductNo).toLongLong();
    const QString article = pub.value(QStringLiteral("RecordReference")).toString();
    const QString barcode = pub.value(QStringLiteral("BARCODE")).toString();
    const QString isbn = pub.value(QStringLiteral("F010a")).toString();
    if (!article.isEmpty() && dm.ArticleUsedElsewhere(article, productNo))
        dialogs.warn(editmsg::DuplicateArticle.arg(article), platform::kCaptionWarning);
    if (!barcode.isEmpty() && dm.BarcodeUsedElsewhere(barcode, productNo))
        dialogs.warn(editmsg::DuplicateBarcode.arg(barcode), platform::kCaptionWarning);
    if (!isbn.isEmpty() && dm.IsbnUsedElsewhere(isbn, productNo))
        dialogs.warn(editmsg::DuplicateIsbn.arg(isbn), platform::kCaptionWarning);
}

void BuildCheckProtocol(store::Dataset& publication, const std::function<void(const QString& line)>& addLine,
                        const std::function<bool(int done, int total)>& progress)
{
    if (!publication.isOpen())
        return;
    const int total = publication.recordCount();
    int done = 0;
    // The set's current row moves and is not restored: it ends past the last row, or on the row
    // where `progress` stopped the run.
    publication.first();
    while (!publication.eof()) {
        // Called before the row is checked, so three products report 0, 1 and 2 of 3, and never 3
        // of 3.
        if (progress && !progress(done++, total))
            return;
        const QString findings = CheckCurrentRecord(publication, RuleVariant::Protocol);
        if (!findings.isEmpty()) {
            addLine(editmsg::ProtocolArticle.arg(publication.value(kProductNo).toString()));
            addLine(findings);
            addLine(QString());
        }
        publication.next();
    }
}

} // namespace tomarel::catalogue
