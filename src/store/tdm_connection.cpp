#include "store/tdm.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "store/schema.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

namespace tomarel::store {

namespace {
QString uniqueConnectionName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("tomarel-tdm-%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

TDM::TDM(QString workstationFolder, platform::SettingsStore& settings, platform::Dialogs& dialogs,
         QObject* parent)
    : QObject(parent)
    , m_folder(std::move(workstationFolder))
    , m_settings(settings)
    , m_dialogs(dialogs)
    , m_connectionName(uniqueConnectionName())
{
    MirrorInProgress = false;
    AttrLoading = false;
    PageTopMargin = ParseDecimalSetting(
        m_settings.ReadParamStr(platform::param::PageTopMargin, platform::param::DefaultPageTopMargin));
    PageBottomMargin = ParseDecimalSetting(
        m_settings.ReadParamStr(platform::param::PageBottomMargin, platform::param::DefaultPageBottomMargin));
    PageLeftMargin = ParseDecimalSetting(
        m_settings.ReadParamStr(platform::param::PageLeftMargin, platform::param::DefaultPageLeftMargin));
    NonStopPriceError =
        m_settings.ReadParamBool(platform::param::NonStopPriceError, platform::param::DefaultNonStopPriceError);
    PrintAgeCategory =
        m_settings.ReadParamBool(platform::param::PrintAgeCategory, platform::param::DefaultPrintAgeCategory);
}

TDM::~TDM() { closeConnection(); }

double TDM::ParseDecimalSetting(const QString& text)
{
    QString t = text.trimmed();
    bool ok = false;
    const double v = QLocale::c().toDouble(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok ? v : 0.0;
}

bool TDM::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase TDM::database() const { return QSqlDatabase::database(m_connectionName, false); }

double TDM::recipientDiscount() const
{
    const QVariant v = m_varnel.value(QStringLiteral("DISCOUNT"));
    return v.isNull() ? 0.0 : v.toDouble();
}

bool TDM::CheckDataAccessVersion() { return true; }

QString TDM::FindDatabaseFile() const
{
    const QDir dir(m_folder);
    const QString main = dir.filePath(kCatalogueFileName);
    if (QFileInfo::exists(main))
        return main;
    const QString fallback = QDir::cleanPath(dir.filePath(kFallbackCatalogue));
    if (QFileInfo::exists(fallback))
        return fallback;
    return {};
}

QString TDM::BuildConnectionString() const { return FindDatabaseFile(); }

bool TDM::OpenDatabase() { return false; }

void TDM::UpgradeSchema() {}

void TDM::OpenRecipient() {}

void TDM::connectTo(const QString&) {}

void TDM::closeConnection()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

} // namespace tomarel::store
