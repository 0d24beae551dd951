// The price-list commands of the command line: the exchange with fixed
// answers, problems on stderr.
#include "app/batch/batch_pricelist.h"

#include "app/batch/cli.h"
#include "app/desktop/console_dialogs.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "pricelist/import_values.h"
#include "pricelist/tomarel_xml.h"
#include "store/tdm.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace tomarel::app {

using namespace tomarel::pricelist;

namespace {

// The boxes of a batch run: the file prompts name the command's file; a
// question goes on, since its problems are in the protocol already.
ConsoleDialogs batchDialogs(QTextStream& out, QTextStream& err, const QString& file)
{
    // Both answers are set before the dialogs are handed out. A command that needs another answer
    // to questions sets it on the returned object.
    ConsoleDialogs dialogs(out, err);
    dialogs.answerQuestions(platform::Answer::Yes);
    dialogs.answerFiles(file);
    return dialogs;
}

// The dialogs and the exchange get a full path, so the result does not depend on how they treat a
// relative one.
QString absolute(const QString& file) { return QFileInfo(file).absoluteFilePath(); }

} // namespace

// Opens the price list, builds the options from the settings and the arguments, and lets the
// exchange write the file. The saved path is printed only on success; problems shown by the
// protocol go to `err` as they come.
int ExportPriceListBatch(store::TDM& dm, const QString& file, int dialect, bool includePictures, QTextStream& out,
                         QTextStream& err)
{
    if (!OpenCommandCatalogue(dm, err))
        return 1;
    ConsoleDialogs dialogs = batchDialogs(out, err, absolute(file));
    MemoryProtocol protocol;
    // The handler is set before the exchange is created, so that no text is shown without it. It
    // refers to `err`, which outlives the protocol.
    protocol.onShow = [&](const QString& text) { err << ConsoleText(text).trimmed() << Qt::endl; };
    try {
        dm.OpenPriceList(true, false, 0, QString(), QDateTime(), QDateTime());
    } catch (const platform::TomarelError& e) {
        err << ConsoleText(e.text()) << Qt::endl;
        return 1;
    }
    ExchangeOptions options = WorkstationExchangeOptions(dm);
    // A negative dialect leaves the one from the workstation's settings in place; 0 and above
    // replace it for this run only.
    if (dialect >= 0)
        options.dialect = dialect;
    // Every critical problem is listed, not only the first.
    options.nonStop = true;
    bool ok = false;
    QString saved;
    {
        // The exchange lives only in this block, so the outcome and the saved path are copied out
        // of it for the report below.
        TTomarelXML x(dm, dialogs, protocol, options);
        // The chain names the first reason found and does not return. SavePriceList still runs,
        // and its result alone decides the status.
        if (!x.Owner().found)
            err << climsg::NoOwner << Qt::endl;
        else if (!x.Recipient().found)
            err << store::msg::RecipientNotFound << Qt::endl;
        else if (dm.tbPublication().isEmpty())
            err << pricemsg::NoProducts << Qt::endl;
        ok = x.SavePriceList(std::nullopt, includePictures);
        saved = x.savedFile();
    }
    if (!ok)
        return 1;
    out << pricemsg::Saved << ": " << saved << Qt::endl;
    return 0;
}

// Trims the text and ignores case. "all" and "none" count only as the whole text, so "all,prices"
// is refused.
bool ParseUpdateChoice(const QString& update, OverwriteChoice& choice)
{
    // The caller's choice is reset before parsing, so after a false result it may be partly filled
    // and should not be used.
    choice = OverwriteChoice();
    choice.answer = OverwriteAnswer::YesForAll;
    const QString u = update.trimmed().toLower();
    if (u.isEmpty() || u == QLatin1String("all"))
        return true;
    if (u == QLatin1String("none")) {
        choice.answer = OverwriteAnswer::No;
        return true;
    }
    // The answer stays "yes for all", now limited to the named groups. " Prices, stock" sets
    // prices and stock; "prices," is refused, because the empty part after the comma matches no
    // name.
    choice.allFields = false;
    for (const QString& part : u.split(QLatin1Char(','))) {
        const QString p = part.trimmed();
        if (p == QLatin1String("prices"))
            choice.prices = true;
        else if (p == QLatin1String("pack"))
            choice.pack = true;
        else if (p == QLatin1String("stock"))
            choice.stock = true;
        else
            return false;
    }
    return true;
}

int ImportPriceListBatch(store::TDM& dm, const QString& file, const OverwriteChoice& choice, bool cutLongValues,
                         QTextStream& out, QTextStream& err)
{
    // The tables the import writes are named at opening, unlike in the export and the check, which
    // pass none.
    if (!OpenCommandCatalogue(dm, err, store::TDM::PriceImportTables()))
        return 1;
    if (!QFileInfo(file).isFile()) {
        err << pricemsg::CannotLoad << file << Qt::endl;
        return 1;
    }
    // batchDialogs sets the answer to Yes, so the import's own answer has to be set after it.
    ConsoleDialogs dialogs = batchDialogs(out, err, absolute(file));
    // The import's one question is whether to cut over-long values.
    dialogs.answerQuestions(cutLongValues ? platform::Answer::Yes : platform::Answer::No);
    MemoryProtocol protocol;
    protocol.onShow = [&](const QString& text) { err << ConsoleText(text).trimmed() << Qt::endl; };
    FixedOverwriteAnswer answer(choice);
    TTomarelXML x(dm, dialogs, protocol);
    bool ok = false;
    try {
        // Only the value 1 of ImagePathType passes true here; a missing setting counts as 0 and
        // passes false.
        ok = x.LoadPriceListFile(absolute(file), dm.settings().ReadParamInt(platform::param::ImagePathType, 0) == 1,
                                 answer);
    } catch (const LongValueRefused& e) {
        // This type has its own handler ahead of the general one, because only here does the hint
        // about cutting long values help.
        err << ConsoleText(e.text()) << climsg::CutLongValuesHint << Qt::endl;
        return 1;
    } catch (const platform::TomarelError& e) {
        // The message says how many products were stored before the failure.
        err << ConsoleText(e.text()) << Qt::endl;
        return 1;
    }
    // A false result without an exception is reported as a recipient that was not found.
    if (!ok)
        err << store::msg::RecipientNotFound << Qt::endl;
    return ok ? 0 : 1;
}

// Runs the exchange's check on the file and turns its result into a message and a status; the file
// is not tested for existence here first.
int CheckPriceListBatch(store::TDM& dm, const QString& file, QTextStream& out, QTextStream& err)
{
    if (!OpenCommandCatalogue(dm, err))
        return 1;
    ConsoleDialogs dialogs = batchDialogs(out, err, absolute(file));
    MemoryProtocol protocol;
    protocol.onShow = [&](const QString& text) { err << ConsoleText(text).trimmed() << Qt::endl; };
    TTomarelXML x(dm, dialogs, protocol);
    bool ok = false;
    try {
        ok = x.CheckPriceListFile(absolute(file));
    } catch (const platform::TomarelError& e) {
        err << ConsoleText(e.text()) << Qt::endl;
        return 1;
    }
    // A standard file that passes also gives status 0, but without the line saying it can be sent.
    if (ok) {
        // A standard file goes to other partners, not to the distributor.
        if (!x.checkedStandardFile())
            out << QStringLiteral("Прайс-лист можно отправлять: ") << file << Qt::endl;
        return 0;
    }
    // The critical text is added only in non-stop mode and when there is some; the closing line
    // below is written for every failed check.
    if (!x.CriticalText.isEmpty() && x.options().nonStop)
        err << pricemsg::Critical << x.CriticalText << Qt::endl;
    err << QStringLiteral("Прайс-лист не прошел проверку: ") << file << Qt::endl;
    return 1;
}

} // namespace tomarel::app
