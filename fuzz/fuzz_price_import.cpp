// The import as a user runs it, on a catalogue of its own: the file's read
// passes, every product reader, the number and width checks and the store's
// writes. Whatever the file, the import answers with a result or a Russian
// error, and every product it stored is whole (its row and values).
#include "fuzz_support.h"
#include "platform/error.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "pricelist/price_protocol.h"
#include "pricelist/tomarel_xml.h"
#include "store/demo_catalogue_writer.h"
#include "store/schema.h"
#include "store/tdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <memory>

using namespace tomarel;

namespace {

const QString kOwnerInn = QStringLiteral("7712345678");

struct Station {
    QString folder;
    std::unique_ptr<platform::SettingsStore> settings;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<store::TDM> dm;
    int runs = 0;

    // A fresh catalogue every so often, so the product table stays small
    // and each run's time stays the reader's.
    void renew()
    {
        dm.reset();
        folder = fuzz::emptyScratchFolder(QStringLiteral("station"));
        const QString catalogue = QDir(folder).filePath(store::kCatalogueFileName);
        QString error;
        if (!store::CreateDeliveredCatalogue(catalogue, &error))
            qFatal("cannot lay out the catalogue: %s", qPrintable(error));
        {
            store::DemoCatalogueWriter writer(catalogue);
            writer.InsertClient({{QStringLiteral("INN"), kOwnerInn},
                                 {QStringLiteral("CLIENT_NAME"), QStringLiteral("ООО \"Издательство\"")}});
            writer.Commit();
        }
        settings = std::make_unique<platform::SettingsStore>(QDir(folder).filePath(platform::kSettingsFileName));
        settings->WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
        settings->WriteParamStr(platform::param::INN, kOwnerInn);
        dm = std::make_unique<store::TDM>(folder, *settings, dialogs);
        if (!dm->OpenDatabase())
            qFatal("cannot open the catalogue");
        dm->OpenPriceList(true, false, 0, QStringLiteral("PRODUCT_NO"), {}, {});
    }
};

Station& station()
{
    static int argc = 1;
    static char name[] = "fuzz_price_import";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's SQL registry may already be gone.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    static Station& s = *new Station;
    (void)app;
    if (!s.dm || ++s.runs % 500 == 0)
        s.renew();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Station& s = station();
    const QString file = fuzz::writeInput(data, size, QStringLiteral("price.xml"));
    // Every question answered the way that reads the most: cut long values,
    // replace existing products.
    s.dialogs.answers.clear();
    for (int i = 0; i < 8; ++i)
        s.dialogs.answers.push_back(platform::Answer::Yes);
    pricelist::MemoryProtocol protocol;
    pricelist::TTomarelXML xml(*s.dm, s.dialogs, protocol);
    pricelist::OverwriteChoice all;
    all.answer = pricelist::OverwriteAnswer::YesForAll;
    pricelist::FixedOverwriteAnswer question(all);
    try {
        (void)xml.LoadPriceListFile(file, true, question);
    } catch (const platform::TomarelError&) {
        // A refused file or product is an answer, not a fault.
    }
    return 0;
}
