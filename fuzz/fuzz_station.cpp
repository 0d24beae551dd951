/*
 * Keeps one workstation for the whole fuzz process and rebuilds it now and then. Station::next
 * makes the application object and the station on the first call, and calls renew when no data
 * module exists yet or the run counter is due. The renewal empties the scratch folder, writes a
 * catalogue with an owner and four products, records the matching settings and then opens a data
 * module on them. What a run stores is therefore seen by the runs after it until the next renewal.
 */
#include "fuzz_station.h"

#include "fuzz_support.h"
#include "store/demo_catalogue_writer.h"
#include "store/schema/schema.h"

#include <QCoreApplication>
#include <QDir>

namespace tomarel::fuzz {

namespace {

// The same INN goes into the client row, each product and the settings, so the owner's data agree.
const QString kOwnerInn = QStringLiteral("7712345678");

} // namespace

Station& Station::next()
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's SQL registry may already be gone.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    static Station& s = *new Station;
    (void)app;
    // The first call renews without counting, as the left side is already true. Then m_runs grows
    // by one a call, so the next renewals come at calls 501 and 1001.
    if (!s.m_dm || ++s.m_runs % 500 == 0)
        s.renew();
    return s;
}

void Station::answerYes()
{
    // Answers left over from an earlier run are dropped, so the queue holds exactly eight.
    m_dialogs.clear();
    for (int i = 0; i < 8; ++i)
        m_dialogs.answers.push_back(platform::Answer::Yes);
}

void Station::renew()
{
    // The data module goes first, because its folder is wiped and its settings store replaced
    // below.
    m_dm.reset();
    const QString folder = emptyScratchFolder(QStringLiteral("station"));
    const QString catalogue = QDir(folder).filePath(store::kCatalogueFileName);
    QString error;
    if (!store::CreateDeliveredCatalogue(catalogue, &error))
        qFatal("cannot lay out the catalogue: %s", qPrintable(error));
    {
        // The block ends the writer's life after Commit, before the data module opens the same
        // catalogue.
        store::DemoCatalogueWriter writer(catalogue);
        writer.InsertClient({{QStringLiteral("INN"), kOwnerInn},
                             {QStringLiteral("CLIENT_NAME"), QStringLiteral("ООО \"Издательство\"")}});
        // Articles the seeds' orders and price lists name.
        for (const char* article : {"A-1", "A-2", "T-1", "СС-00001"})
            writer.InsertProduct({{QStringLiteral("RecordReference"), QString::fromUtf8(article)},
                                  {QStringLiteral("STATUS_NO"), 3},
                                  {QStringLiteral("DESCRIPTION_TYPE_NO"), 1},
                                  {QStringLiteral("COST"), 100.0},
                                  {QStringLiteral("TAX"), 10},
                                  {QStringLiteral("INN"), kOwnerInn}},
                                 {{QStringLiteral("F200a"), QStringLiteral("Книга")}});
        writer.Commit();
    }
    m_settings = std::make_unique<platform::SettingsStore>(QDir(folder).filePath(platform::kSettingsFileName));
    m_settings->WriteParamInt(platform::param::ModificNo, store::kSchemaLevel);
    m_settings->WriteParamStr(platform::param::INN, kOwnerInn);
    m_dm = std::make_unique<store::TDM>(folder, *m_settings, m_dialogs);
    if (!m_dm->OpenDatabase())
        qFatal("cannot open the catalogue");
    m_dm->OpenPriceList(true, false, 0, QStringLiteral("PRODUCT_NO"), {}, {});
}

} // namespace tomarel::fuzz
