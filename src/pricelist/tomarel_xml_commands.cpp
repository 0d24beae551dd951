// The price-list commands as the main window runs them.
#include "pricelist/tomarel_xml.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "store/tdm.h"

#include <QDir>

namespace tomarel::pricelist {

using namespace onix;

// Runs export and import for the window, turning their outcome into a message box and a bool. Each
// command builds its own exchange object, so no exchange state carries over to the next one.
bool SavePriceListCommand(store::TDM& dm, platform::Dialogs& dialogs, PriceProtocol& protocol, PriceProgress* progress,
                          const std::optional<QList<store::Bookmark>>& selection, bool includePictures)
{
    bool ok = false;
    QString saved;
    {
        TTomarelXML x(dm, dialogs, protocol, WorkstationExchangeOptions(dm), progress);
        ok = x.SavePriceList(selection, includePictures);
        // Copied because savedFile() returns a reference into x, which is destroyed before the
        // message box opens.
        saved = x.savedFile();
    }
    // The name chosen was the XML's; with pictures the file is another.
    const bool archive = saved.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
    // Silent on false: SavePriceList has already shown the error box for a TomarelError.
    if (ok)
        dialogs.inform(archive ? pricemsg::Saved + pricemsg::SavedAsArchive + QDir::toNativeSeparators(saved)
                               : pricemsg::Saved,
                       platform::kCaptionInfo);
    return ok;
}

bool LoadPriceListCommand(store::TDM& dm, platform::Dialogs& dialogs, PriceProtocol& protocol, PriceProgress* progress,
                          OverwriteQuestion& question)
{
    // Only the value 1 selects relative links.
    const bool relative = dm.settings().ReadParamInt(platform::param::ImagePathType,
                                                     platform::param::DefaultImagePathType) == 1;
    bool ok = false;
    try {
        TTomarelXML x(dm, dialogs, protocol, progress);
        ok = x.LoadPriceList(relative, question);
    } catch (const platform::TomarelError& e) {
        dialogs.error(e.text(), platform::kCaptionError);
    }
    // Outside the try block because products stored before a failure stay in the catalogue and
    // must appear in the list.
    dm.RefreshPriceList();
    return ok;
}

} // namespace tomarel::pricelist
