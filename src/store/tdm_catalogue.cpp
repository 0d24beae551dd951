/*
 * Looks up and edits the catalogue's description types and what hangs on them: product form codes,
 * attribute bindings, help pages, a product's media rows and the lists of classifiers and
 * statuses. The type lookups walk the rows of the shared types dataset, opening it if needed, and
 * call refs() first so that changed types are noticed. Writes go straight to the database as
 * statements, and those made of two steps run inside a savepoint. The other datasets are closed
 * and opened again on each call, so they show the current rows.
 */
#include "store/tdm_internal.h"

#include "platform/error.h"
#include "platform/shell.h"
#include "store/pg/server_pictures.h"
#include "values/code_families.h"

#include <QDir>

namespace tomarel::store
{

namespace
{

const char* const kMsgBadSortField = "Сортировка по полю \"%1\" невозможна: в таблице %2 нет такого столбца";

// Type number, then the page of the workstation's Help folder.
const QList<QPair<int, QString>>& typeHelpPages()
{
    static const QList<QPair<int, QString>> pages = {
        { 1, QStringLiteral("Help/helpBook.htm") },
        { 34, QStringLiteral("Help/helpAudio.htm") },
        { 35, QStringLiteral("Help/helpVideo.htm") },
        { 40, QStringLiteral("Help/helpOffice.htm") },
        { 41, QStringLiteral("Help/helpDigit.htm") },
        { 39, QStringLiteral("Help/helpStamp.htm") },
        { 19, QStringLiteral("Help/helpMagazin.htm") },
        { 42, QStringLiteral("Help/helpConsumables.htm") },
        { 16, QStringLiteral("Help/helpCoins.htm") },
    };
    return pages;
}

} // namespace

QString TDM::ProductFormOfType(int typeNo)
{
    refs(); // a changed type list is read again
    Dataset& types = tbDescrTypes();
    if (!types.isOpen())
        types.open();
    for (int row = 0; row < types.recordCount(); ++row) {
        const RowRef r = types.rowAt(row);
        // A null TYPE_NO would convert to 0 and pass for type 0, hence the null check.
        if (!r.isNull(QStringLiteral("TYPE_NO")) && r.value(QStringLiteral("TYPE_NO")).toInt() == typeNo)
            return r.value(QStringLiteral("PRODUCT_FORM_ONIX_CODE")).toString();
    }
    // An unknown type and a type without a code both give an empty string.
    return {};
}

int TDM::TypeOfProductForm(const QString& code)
{
    // An import asks once per product: the answers are kept until the types change.
    RefCache& c = refs();
    // Answers are kept only while changes are tracked; otherwise nothing would tell that a kept
    // answer is out of date. The key is the code as written, so "BB" and "bb" are kept apart
    // though they give the same type.
    if (c.tracking)
        if (const auto known = c.typeOfForm.constFind(code); known != c.typeOfForm.constEnd())
            return *known;
    const int type = typeOfProductForm(code);
    if (c.tracking)
        c.typeOfForm.insert(code, type);
    return type;
}

// Expects the caller to have called refs() already. The type comes from the code itself, then from
// its family, and is 1 when neither is found: "BC" without a type of its own is looked up as "BA".
// Codes that are not two characters long skip the family step.
int TDM::typeOfProductForm(const QString& code)
{
    Dataset& types = tbDescrTypes();
    if (!types.isOpen())
        types.open();
    const auto find = [&types](const QString& c) -> int {
        // No code names no type (a type without a code is not a match for it).
        if (c.isEmpty())
            return -1;
        for (int row = 0; row < types.recordCount(); ++row) {
            const RowRef r = types.rowAt(row);
            if (r.value(QStringLiteral("PRODUCT_FORM_ONIX_CODE")).toString().compare(c, Qt::CaseInsensitive)
                == 0)
                return r.value(QStringLiteral("TYPE_NO")).toInt();
        }
        return -1;
    };
    const QString lower = code.toLower();
    const bool digital
        = lower == QLatin1String("di") || lower == QLatin1String("dd") || lower == QLatin1String("db");
    int r = 1;
    const int direct = find(code);
    if (direct >= 0) {
        r = direct;
    } else if (code.size() == 2 && !digital) {
        // The family's general form: same first letter, "A" second.
        const int family = find(code.left(1) + QLatin1Char('A'));
        if (family >= 0)
            r = family;
    }
    // These fixed numbers come last and so override a type found in the table by the same code.
    if (lower == QLatin1String("db"))
        return 34;
    if (lower == QLatin1String("di") || lower == QLatin1String("dd"))
        return 35;
    return r;
}

QString TDM::CoverText(const QString& code)
{
    // The code list M036 is asked only when there is no binding text for the code.
    if (const QString binding = values::BindingText(code); !binding.isEmpty())
        return binding;
    return CodeToValue(QStringLiteral("M036"), code);
}

void TDM::OpenMediaFiles(qlonglong productNo)
{
    Dataset& media = tbMediaFiles();
    // Closed first, so that the set is run again with the new product number.
    media.close();
    media.setParam(QStringLiteral("productNo"), productNo);
    media.open();
}

void TDM::AddMediaFile(qlonglong productNo, const QString& typeCode, const QString& link)
{
    // The media row and the picture's bytes are kept together: an exception before release()
    // undoes the row too.
    Savepoint step(database(), QStringLiteral("add_media"));
    runStatement(database(),
        QStringLiteral("INSERT INTO MEDIA_FILES (PRODUCT_NO, MEDIA_FILE_TYPE_CODE, MEDIA_FILE_FORMAT_CODE, "
                       "MEDIA_FILE_LINK_TYPE_CODE, MEDIA_FILE_LINK) VALUES (?, ?, '03', '06', ?)"),
        { productNo, typeCode, link });
    // Only this copy gets forward slashes; the row keeps the link as given. A relative link is
    // resolved against the workstation folder: "pics\a.jpg" in D:/shop becomes D:/shop/pics/a.jpg.
    QString path = link;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    KeepPictureBytes(database(), link, QDir::isAbsolutePath(path) ? path : QDir(m_folder).filePath(path));
    step.release();
}

QString TDM::PictureFile(const QString& link, const QString& localPath)
{
    return PictureFileToRead(database(), QDir(m_folder).filePath(kPicturesFolderName), link, localPath);
}

void TDM::DeleteMediaFiles(qlonglong productNo)
{
    runStatement(database(), QStringLiteral("DELETE FROM MEDIA_FILES WHERE PRODUCT_NO = ?"), { productNo });
}

void TDM::OpenKtkList(const QString& orderField)
{
    if (!isOpen())
        return;
    QString text = QStringLiteral("SELECT * FROM CLASSIFIERS WHERE TYPE_NO = 2");
    if (!orderField.isEmpty()) {
        // A column name cannot be bound as a parameter, so the field is matched to the table's
        // real columns and the table's own spelling goes into the query: "type_no" gives ORDER BY
        // "TYPE_NO". An unknown field throws before the dataset is closed, which leaves the list
        // shown so far as it was.
        QString column;
        for (const QString& name : TableColumns(database(), QStringLiteral("CLASSIFIERS")))
            if (column.isEmpty() && name.compare(orderField, Qt::CaseInsensitive) == 0)
                column = name;
        if (column.isEmpty())
            throw platform::TomarelError(
                QString::fromUtf8(kMsgBadSortField).arg(orderField, QStringLiteral("CLASSIFIERS")));
        text += QStringLiteral(" ORDER BY \"") + column + QLatin1Char('"');
    }
    Dataset& ktk = tbKTK();
    ktk.close();
    ktk.setQuery(text);
    ktk.open();
}

void TDM::FillStatusNames(QStringList& list)
{
    // Earlier contents are dropped; the list then follows the dataset's row order, so an index in
    // it is a row number.
    list.clear();
    Dataset& statuses = tbStatuses();
    statuses.close();
    statuses.open();
    for (int row = 0; row < statuses.recordCount(); ++row)
        list << statuses.rowAt(row).value(QStringLiteral("STATUS_ID")).toString();
}

QString TDM::TypeHelpFile(int typeNo)
{
    for (const auto& [type, file] : typeHelpPages())
        if (type == typeNo)
            return file;
    return {};
}

// A type without a help page counts as success: the shell is not called and the result is true.
bool TDM::ShowTypeHelp(int typeNo, platform::Shell& shell)
{
    const QString file = TypeHelpFile(typeNo);
    // A missing file is for the shell to report.
    return file.isEmpty() || shell.open(QDir(m_folder).filePath(file));
}

void TDM::RemoveTypeAttribute(int typeNo, const QString& attrID)
{
    runStatement(database(), QStringLiteral("DELETE FROM DESCR_ATTR_TYPE WHERE TYPE_NO = ? AND ATTR_ID = ?"),
        { typeNo, attrID });
}

void TDM::SetTypeAttribute(int typeNo, const QString& attrID, int position, int obligation)
{
    // Replaced as a whole: a failed insert must not lose the old binding.
    Savepoint sp(database(), QStringLiteral("tdm_type_attribute"));
    // Deleting first serves new and changed bindings alike: for a pair not bound yet it removes
    // nothing, and a bound pair does not end up with two rows.
    RemoveTypeAttribute(typeNo, attrID);
    runStatement(database(),
        QStringLiteral("INSERT INTO DESCR_ATTR_TYPE (TYPE_NO, ATTR_ID, SEQUENCE_NO, OBLIGATION_TYPE_NO) "
                       "VALUES (?, ?, ?, ?)"),
        { typeNo, attrID, position, obligation });
    sp.release();
}

} // namespace tomarel::store
