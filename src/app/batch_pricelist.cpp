// The price-list commands of the command line: the exchange with fixed
// answers, problems on stderr.
#include "pricelist/tomarel_xml.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "store/tdm.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace tomarel::onix {

namespace {

// Only the pair is replaced, so "a\r\nb" becomes "a\nb", while a lone "\r" or "\n" passes through
// unchanged.
QString plain(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Boxes of a batch run: information to stdout, the rest to stderr; the save
// dialog names the command's file; a question goes on.
class BatchDialogs : public platform::Dialogs {
public:
    // The streams are kept by reference and must outlive the object; the file name is moved into a
    // member of its own.
    BatchDialogs(QTextStream& out, QTextStream& err, QString file) : m_out(out), m_err(err), m_file(std::move(file))
    {
    }
    void inform(const QString& text, const QString&) override { m_out << plain(text) << Qt::endl; }
    void warn(const QString& text, const QString& caption) override
    {
        m_err << caption << ": " << plain(text) << Qt::endl;
    }
    void error(const QString& text, const QString& caption) override
    {
        m_err << caption << ": " << plain(text) << Qt::endl;
    }
    platform::Answer ask(const QString&, const QString&, platform::AskButtons) override
    {
        // The problems are in the protocol already; the run goes on.
        return platform::Answer::Yes;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return m_file; }
    QString saveFileName(const QString&, const QString&, const QString&, const QString&) override { return m_file; }
    // A batch run has no folder or typed line to offer, so these two hand back an empty string and
    // nullopt instead of waiting for input.
    QString folderName(const QString&, const QString&) override { return {}; }
    std::optional<QString> inputLine(const QString&, const QString&, const QString&) override { return std::nullopt; }

private:
    QTextStream& m_out;
    QTextStream& m_err;
    // Answers both the open and the save dialog, so one object serves export, import and check;
    // the callers pass it as an absolute path.
    QString m_file;
};

// Opens the catalogue and the recipient; false (with the reason on err) otherwise.
bool openCatalogue(store::TDM& dm, QTextStream& err)
{
    try {
        // A catalogue that is already open is used as it stands. Otherwise opening can fail in two
        // ways, by returning false or by throwing, and both end as false with a line on err.
        if (!dm.isOpen() && !dm.OpenDatabase()) {
            err << QStringLiteral("В папке рабочего места нет базы данных каталога: ") << dm.workstationFolder()
                << Qt::endl;
            return false;
        }
    } catch (const platform::TomarelError& e) {
        err << plain(e.text()) << Qt::endl;
        return false;
    }
    return true;
}

// Resolves a relative name against the current directory: "list.xml" given in /home/u becomes
// /home/u/list.xml. The file need not exist yet, which an export relies on.
QString absolute(const QString& file) { return QFileInfo(file).absoluteFilePath(); }

} // namespace

// A negative dialect keeps the one from the workstation's options; zero and above override it.
// Returns 0 once the list is saved, otherwise 1.
int ExportPriceListBatch(store::TDM& dm, const QString& file, int dialect, bool includePictures, QTextStream& out,
                         QTextStream& err)
{
    if (!openCatalogue(dm, err))
        return 1;
    BatchDialogs dialogs(out, err, absolute(file));
    MemoryProtocol protocol;
    // Set before the exchange runs, so protocol text shown during it reaches err.
    protocol.onShow = [&](const QString& text) { err << plain(text).trimmed() << Qt::endl; };
    try {
        // Has to come before the exchange below, which tests tbPublication() for products.
        dm.OpenPriceList(true, false, 0, QString(), QDateTime(), QDateTime());
    } catch (const platform::TomarelError& e) {
        err << plain(e.text()) << Qt::endl;
        return 1;
    }
    ExchangeOptions options = WorkstationExchangeOptions(dm);
    if (dialect >= 0)
        options.dialect = dialect;
    // Every critical problem is listed, not only the first.
    options.nonStop = true;
    bool ok = false;
    QString saved;
    {
        TTomarelXML x(dm, dialogs, protocol, options);
        // These tests only explain a likely failure and print the first reason that applies. They
        // do not end the run: SavePriceList is still called, and its result alone decides the exit
        // code.
        if (!x.Owner().found)
            err << QStringLiteral("Не найдены реквизиты поставщика (владельца каталога)") << Qt::endl;
        else if (!x.Recipient().found)
            err << store::msg::RecipientNotFound << Qt::endl;
        else if (dm.tbPublication().isEmpty())
            err << pricemsg::NoProducts << Qt::endl;
        ok = x.SavePriceList(std::nullopt, includePictures);
        // Copied out because x is destroyed at the end of this block, before the path is printed.
        saved = x.savedFile();
    }
    if (!ok)
        return 1;
    out << pricemsg::Saved << ": " << saved << Qt::endl;
    return 0;
}

// Case and surrounding spaces are ignored. Empty text or "all" keeps every field, "none" answers
// No, and a list narrows the update: "Prices, stock" clears allFields and sets prices and stock.
// On false the choice may be partly filled, so the caller must not use it.
bool ParseUpdateChoice(const QString& update, OverwriteChoice& choice)
{
    choice = OverwriteChoice();
    choice.answer = OverwriteAnswer::YesForAll;
    const QString u = update.trimmed().toLower();
    if (u.isEmpty() || u == QLatin1String("all"))
        return true;
    if (u == QLatin1String("none")) {
        choice.answer = OverwriteAnswer::No;
        return true;
    }
    // From here on, only the named parts count. "all" and "none" are recognised only alone, so
    // "prices,all" is rejected, and so is "prices,", whose last part is empty.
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

int ImportPriceListBatch(store::TDM& dm, const QString& file, const OverwriteChoice& choice, QTextStream& out,
                         QTextStream& err)
{
    if (!openCatalogue(dm, err))
        return 1;
    // Also turns down a directory, since isFile() is true only for an existing file.
    if (!QFileInfo(file).isFile()) {
        err << pricemsg::CannotLoad << file << Qt::endl;
        return 1;
    }
    BatchDialogs dialogs(out, err, absolute(file));
    MemoryProtocol protocol;
    FixedOverwriteAnswer answer(choice);
    // Declared outside the try block so that the handler can still ask it for loadedCount().
    TTomarelXML x(dm, dialogs, protocol);
    bool ok = false;
    try {
        ok = x.LoadPriceListFile(absolute(file), dm.settings().ReadParamInt(platform::param::ImagePathType, 0) == 1,
                                 answer);
    } catch (const platform::TomarelError& e) {
        err << plain(e.text()) << Qt::endl;
        // An import stopped midway still reports how many items it had loaded, yet the exit code
        // stays 1.
        if (x.loadedCount() > 0)
            out << pricemsg::Loaded.arg(x.loadedCount()) << Qt::endl;
        return 1;
    }
    if (!ok)
        err << store::msg::RecipientNotFound << Qt::endl;
    return ok ? 0 : 1;
}

int CheckPriceListBatch(store::TDM& dm, const QString& file, QTextStream& out, QTextStream& err)
{
    if (!openCatalogue(dm, err))
        return 1;
    BatchDialogs dialogs(out, err, absolute(file));
    MemoryProtocol protocol;
    TTomarelXML x(dm, dialogs, protocol);
    bool ok = false;
    try {
        ok = x.CheckPriceListFile(absolute(file));
    } catch (const platform::TomarelError& e) {
        err << plain(e.text()) << Qt::endl;
        return 1;
    }
    if (ok) {
        out << QStringLiteral("Прайс-лист можно отправлять: ") << file << Qt::endl;
        return 0;
    }
    // The critical text is repeated here only when NonStopPriceError is set and there is some; the
    // closing line about the failed check is printed either way.
    if (!x.CriticalText.isEmpty() && dm.NonStopPriceError)
        err << pricemsg::Critical << x.CriticalText << Qt::endl;
    err << QStringLiteral("Прайс-лист не прошел проверку: ") << file << Qt::endl;
    return 1;
}

} // namespace tomarel::onix
