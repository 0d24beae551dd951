/*
 * Turns what was read of a product into what the catalogue can store, and reports what does not
 * fit. The number functions either return a value ready for its column or throw an error naming
 * the column and the product's place. LongValues carries one answer and a cache of widths through
 * a run, so one object serves all its products. PictureCopies works in steps around the database
 * commit: stage() copies under a prefixed name, then commit() renames or discard() deletes, and
 * settleLeftovers() deals with copies still bearing that prefix after a killed run.
 */
#include "pricelist/import_values.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "pricelist/price_protocol.h"
#include "pricelist/tomarel_xml.h"
#include "store/publication_sets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <cmath>
#include <algorithm>
#include <filesystem>

#include <dirent.h>

namespace tomarel::pricelist {

namespace {

// Fifteen significant digits show a decimal as it was written: 0.1 stays 0.1, without the tail of
// its binary form.
QString shown(double value) { return QString::number(value, 'g', 15); }

// Returns the error for the caller to throw. The four texts go in with one arg() call, so a
// percent sign and digit inside an article are not taken for a placeholder.
platform::TomarelError invalid(double value, const QString& column, const ImportPlace& at)
{
    return platform::TomarelError(
        pricemsg::InvalidValue.arg(shown(value), column, QString::number(at.position), at.article));
}

// The picture folder's copies waiting for their product's commit.
const QString kCopyPrefix = QStringLiteral(".import-");

} // namespace

// Works back from the discounted price to the price before the discount: 80 at 20 percent gives
// 8000 / 80 = 100. A negative discount lowers it: 80 at -25 gives 8000 / 125 = 64.
double ImportCost(double price, double discount, const ImportPlace& at, bool* derived)
{
    const QString cost = QStringLiteral("COST");
    if (!store::inMoneyRange(price))
        throw invalid(price, cost, at);
    if (!std::isfinite(discount))
        throw invalid(discount, QStringLiteral("DISCOUNT_DIF"), at);
    const bool ok = discount < 100;
    if (derived)
        *derived = ok;
    const double value = ok ? store::roundHalfEven(price * 100 / (100 - discount), 2) : price;
    // A discount just under 100 blows the quotient up (1000000 at 99.9999 gives about 1e12), so
    // the result is checked as well as the input. The error shows the price that was read, not the
    // quotient.
    if (!store::inMoneyRange(value))
        throw invalid(price, cost, at);
    return value;
}

double ImportNumber(double value, const QString& column, const ImportPlace& at)
{
    if (!std::isfinite(value))
        throw invalid(value, column, at);
    return store::roundHalfEven(value, 2);
}

int ImportInteger(double value, const QString& column, const ImportPlace& at)
{
    // Empty when the value has no int to give, which becomes the error here. Ties go to the even
    // neighbour: 2.5 gives 2, 3.5 gives 4.
    const std::optional<int> whole = store::roundToInt(value);
    if (!whole)
        throw invalid(value, column, at);
    return *whole;
}

void WarnNegative(PriceProtocol& protocol, double value, const QString& column, const ImportPlace& at)
{
    if (value < 0)
        protocol.AppendLog(
            pricemsg::NegativeValue.arg(shown(value), column, QString::number(at.position), at.article), false);
}

// Keeps references, not copies: the catalogue, the attribute table, the dialogs and the protocol
// must outlive this object.
LongValues::LongValues(store::TDM& dm, const QHash<QString, store::TDM::AttributeDef>& attrs,
                       platform::Dialogs& dialogs, PriceProtocol& protocol)
    : m_dm(dm), m_dialogs(dialogs), m_protocol(protocol), m_attrs(attrs)
{
}

void LongValues::fit(QString& value, int width, const QString& field, const ImportPlace& at)
{
    // A width of zero or less sets no limit. Counting UTF-16 units is the cheap first test, as a
    // text has at least as many units as characters; only a longer one is measured with
    // StoredLength().
    if (width <= 0 || value.size() <= width)
        return;
    const int length = store::TDM::StoredLength(value);
    if (length <= width)
        return;
    // `m_cut` is empty until the first long value, so the question comes once per object. A No
    // throws before `value` is touched.
    if (!m_cut) {
        const QString text =
            pricemsg::LongValue.arg(nameOf(field), QString::number(at.position), at.article, QString::number(width));
        m_cut = m_dialogs.ask(text + pricemsg::CutLongValues, platform::kCaptionQuestion, platform::AskButtons::YesNo,
                              platform::Answer::No)
                == platform::Answer::Yes;
        if (!*m_cut)
            throw LongValueRefused(text);
    }
    // `width` characters: a surrogate pair stays whole.
    qsizetype units = 0;
    // Counts characters while stepping through UTF-16 units: with width 2, a letter and an emoji
    // take 1 + 2 units, so the cut falls after unit 3 and not inside the pair. A lone surrogate
    // counts as one character.
    for (int chars = 0; chars < width && units < value.size(); ++chars)
        units += value.at(units).isHighSurrogate() && units + 1 < value.size() && value.at(units + 1).isLowSurrogate()
                     ? 2
                     : 1;
    value.truncate(units);
    m_protocol.AppendLog(pricemsg::ValueCut.arg(QString::number(at.position), at.article, nameOf(field),
                                                QString::number(width), QString::number(length)),
                         false);
}

void LongValues::fitValue(store::ExchangeValue& v, const ImportPlace& at)
{
    // Widths are asked of the catalogue once per attribute and kept. The one got for repeat 1
    // serves every repeat but 0.
    auto it = m_widths.find(v.id);
    if (it == m_widths.end())
        it = m_widths.insert(v.id, {m_dm.ValueWidth(v.id, 0), m_dm.ValueWidth(v.id, 1)});
    fit(v.value, v.seq == 0 ? it->first : it->second, v.id, at);
}

QString LongValues::nameOf(const QString& field) const
{
    if (const auto it = m_attrs.constFind(field); it != m_attrs.cend() && !it->name.isEmpty())
        return it->name;
    static const QHash<QString, QString> columns{{QStringLiteral("RecordReference"), QStringLiteral("Артикул")},
                                                 {QStringLiteral("BARCODE"), QStringLiteral("Штрих-код")},
                                                 {QStringLiteral("AVAILABILITY_STATUS"), QStringLiteral("Доступность")},
                                                 {QStringLiteral("INN"), QStringLiteral("ИНН")},
                                                 {QStringLiteral("MEDIA_FILE_LINK"), QStringLiteral("Изображение")}};
    return columns.value(field, field);
}

QString RefusedText(const store::ProductRefused& e, const LongValues& names, const ImportPlace& at)
{
    const QString position = QString::number(at.position);
    // An empty field means the refusal is not tied to one value, so the message names the product
    // alone.
    if (e.field.isEmpty())
        return pricemsg::ProductNotStored.arg(position, at.article, e.detail);
    return pricemsg::ValueNotStored.arg(names.nameOf(e.field), position, at.article, e.detail);
}

bool PictureCopies::stage(const QString& source)
{
    const QString name = QFileInfo(source).fileName();
    const QString target = QDir(m_folder).filePath(name);
    // Path texts are compared, so this matches only a source given as an absolute path.
    if (QFileInfo(target).absoluteFilePath() == source)
        return true;
    // Copies are told apart by target: a second source with the same file name counts as staged,
    // and the first one's content is kept.
    for (const Copy& c : std::as_const(m_copies))
        if (c.target == target)
            return true;
    // The temporary lies in the target's own folder, so that commit() only has to rename it.
    const QString temporary = QDir(m_folder).filePath(kCopyPrefix + name);
    if (!TTomarelXML::CopyReplacing(source, temporary)) {
        QFile::remove(temporary);
        return false;
    }
    m_copies.append({source, temporary, target});
    return true;
}

bool PictureCopies::holds(const QString& source) const
{
    const QString target = QDir(m_folder).filePath(QFileInfo(source).fileName());
    return std::any_of(m_copies.cbegin(), m_copies.cend(), [&](const Copy& c) { return c.target == target; });
}

QStringList PictureCopies::commit()
{
    QStringList failed;
    for (const Copy& c : std::as_const(m_copies)) {
        std::error_code ec;
        // Replaces an existing target, which QFile::rename() would refuse. With the error_code a
        // failure does not throw, and the remaining copies still get their turn.
        std::filesystem::rename(QFile::encodeName(c.temporary).toStdString(),
                                QFile::encodeName(c.target).toStdString(), ec);
        if (ec) {
            QFile::remove(c.temporary);
            failed.append(c.source);
        }
    }
    // Emptied so that the discard() in the destructor finds nothing to delete.
    m_copies.clear();
    return failed;
}

void PictureCopies::discard()
{
    for (const Copy& c : std::as_const(m_copies))
        QFile::remove(c.temporary);
    m_copies.clear();
}

QString PictureCopies::lockFile(const QString& folder) { return folder; }

// Takes no lock itself: the waiting copies of a running import bear the same prefix, so the caller
// must know that none is at work in this folder.
void PictureCopies::settleLeftovers(const QString& folder)
{
    // Read by hand: a name filter would build a pattern matcher whose memory
    // stays with the run.
    const QDir dir(folder);
    QStringList names;
    if (DIR* d = opendir(QFile::encodeName(folder).constData())) {
        const QByteArray prefix = QFile::encodeName(kCopyPrefix);
        while (const dirent* e = readdir(d))
            if (std::strncmp(e->d_name, prefix.constData(), size_t(prefix.size())) == 0)
                names.append(QFile::decodeName(e->d_name));
        closedir(d);
    }
    // The names were gathered and the directory closed first, so these renames do not disturb its
    // reading. A copy `.import-7.jpg` becomes `7.jpg` if there is no such file, and is deleted
    // otherwise.
    for (const QString& name : std::as_const(names)) {
        const QString copy = dir.filePath(name);
        if (!QFileInfo(copy).isFile())
            continue;
        const QString target = dir.filePath(name.mid(kCopyPrefix.size()));
        if (QFileInfo::exists(target) || !QFile::rename(copy, target))
            QFile::remove(copy);
    }
}

} // namespace tomarel::pricelist
