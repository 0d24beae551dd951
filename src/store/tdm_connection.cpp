// The TDM's connection: finding the catalogue file of the workstation
// folder (or its fallback), opening it with the pragmas the program needs,
// refusing what is not a catalogue or is locked, running the schema upgrade,
// and reading the recipient's parameters and the settings' decimal values.

#include "store/tdm.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/locale.h"
#include "platform/settings.h"
#include "store/pg/pg_statement.h"
#include "store/pg/server_settings.h"
#include "store/schema/schema.h"
#include "store/sqlite_handle.h"
#include "store/statement.h"
#include "store/tdm_internal.h"
#include "store/schema/folded_keys.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVersionNumber>

namespace tomarel::store {

namespace {

// Oldest SQLite whose ALTER TABLE RENAME and window of features the upgrade
// relies on.
const QVersionNumber kMinimumSqlite(3, 25);


// SQLite result codes (primary) that QSqlError::nativeErrorCode carries.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADb = 26;

QString uniqueConnectionName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("tomarel-tdm-%1").arg(counter.fetchAndAddRelaxed(1));
}

int primaryCode(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

// The text with the given decimal separator, or nothing.
std::optional<double> parseWithSeparator(const QString& text, QChar separator)
{
    const QChar other = separator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    if (text.isEmpty() || text.contains(other))
        return std::nullopt;
    QString s = text;
    s.replace(separator, QLatin1Char('.'));
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(s, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString replaceFirst(QString text, QChar from, QChar to)
{
    const qsizetype i = text.indexOf(from);
    if (i >= 0)
        text[i] = to;
    return text;
}

bool hasSqliteHeader(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(16);
    return head == QByteArray("SQLite format 3\0", 16);
}

QString damagedText(const QString& file, const QString& detail)
{
    return QString::fromUtf8(kMsgDamaged).arg(QDir::toNativeSeparators(file), detail);
}

// A file cut short holds fewer pages than its header counts; the count is
// trusted as SQLite trusts it, when the header says it is current. Not
// while a write-ahead log holds pages: a checkpoint a kill broke off has
// written the first page (and the count) before the last ones.
bool cutShort(const QString& path)
{
    if (QFileInfo(path + QStringLiteral("-wal")).size() > 0)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray h = f.read(100);
    if (h.size() < 100)
        return true;
    const auto be = [&](int at, int bytes) {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | quint8(h[at + i]);
        return v;
    };
    const quint64 pageSize = be(16, 2) == 1 ? 65536 : be(16, 2);
    const quint64 pages = be(28, 4);
    const bool counted = pages > 0 && be(24, 4) == be(92, 4);
    return counted && pageSize >= 512 && pages * pageSize > quint64(f.size());
}

const QString kCutShort = QStringLiteral("файл короче, чем в нем записано");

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
    // The locale's mark first, then the other one, so "21.9" and "21,9" read
    // alike whatever the workstation's settings.
    const QChar separator = platform::workstationLocale().decimalSeparator;
    const QString t = text.trimmed();
    if (auto v = parseWithSeparator(replaceFirst(t, QLatin1Char('.'), QLatin1Char(',')), separator))
        return *v;
    if (auto v = parseWithSeparator(replaceFirst(t, QLatin1Char(','), QLatin1Char('.')), separator))
        return *v;
    return 0.0;
}

bool TDM::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase TDM::database() const { return QSqlDatabase::database(m_connectionName, false); }

void TDM::CheckCatalogueIntegrity()
{
    if (!isOpen())
        throw platform::TomarelError(QString::fromUtf8(kMsgNotConnected));
    // The server keeps its own files sound; there is no file here to check.
    if (onServer())
        return;
    sqlite3* db = sqliteHandle(database());
    DirectStatement check;
    check.prepare(db, QStringLiteral("PRAGMA quick_check(1)"));
    const QString verdict = check.step() ? check.text(0).simplified() : QString();
    check.reset();
    if (verdict != QLatin1String("ok"))
        throw DamagedCatalogue(damagedText(databaseFile(), verdict));
}

const QStringList& TDM::PriceImportTables()
{
    static const QStringList t{QStringLiteral("PPUBLICATION"), QStringLiteral("ATTR_VALUES"),
                               QStringLiteral("MEDIA_FILES")};
    return t;
}

const QStringList& TDM::OrderLoadTables()
{
    static const QStringList t{QStringLiteral("ORDERS"), QStringLiteral("ORDERS_ITEMS")};
    return t;
}

const QStringList& TDM::SupplyTables()
{
    static const QStringList t{QStringLiteral("SUPPLY"), QStringLiteral("SUPPLY_ITEMS"),
                               QStringLiteral("ORDERS_ITEMS")};
    return t;
}

void TDM::CheckTablesBeforeWriting(const QStringList& tables)
{
    // A server keeps its own files whole; the probes read SQLite's pages.
    if (onServer())
        return;
    if (!isOpen())
        throw platform::TomarelError(QString::fromUtf8(kMsgNotConnected));
    if (cutShort(databaseFile()))
        throw DamagedCatalogue(damagedText(databaseFile(), kCutShort));
    // The first and the last row of each table: its root and both edges are
    // read, where a lost or foreign page shows in a few reads. Damage deeper
    // inside stops the statement that meets it.
    sqlite3* db = sqliteHandle(database());
    for (const QString& table : tables) {
        const QString quoted = QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\""))
                               + QLatin1Char('"');
        for (const QString& order : {QStringLiteral("ASC"), QStringLiteral("DESC")}) {
            DirectStatement probe;
            probe.prepare(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid %2 LIMIT 1").arg(quoted, order), false);
            probe.run();
        }
    }
}

double TDM::recipientDiscount() const
{
    // Read live, so an edit of the recipient's card counts from the next row computed.
    if (!m_sets || !m_sets->tbVarnel || !m_sets->tbVarnel->isOpen() || m_sets->tbVarnel->isEmpty())
        return 0.0;
    const QVariant v = m_sets->tbVarnel->current().value(QStringLiteral("DISCOUNT"));
    return v.isNull() ? 0.0 : v.toDouble();
}

bool TDM::CheckDataAccessVersion()
{
    QString version = m_versionOverride;
    if (version.isEmpty() && QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        const QString name = m_connectionName + QStringLiteral("-version");
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            probe.setDatabaseName(QStringLiteral(":memory:"));
            if (probe.open()) {
                QSqlQuery q(probe);
                if (q.exec(QStringLiteral("SELECT sqlite_version()")) && q.next())
                    version = q.value(0).toString();
                probe.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    const QVersionNumber linked = QVersionNumber::fromString(version);
    if (linked.isNull() || QVersionNumber::compare(linked, kMinimumSqlite) < 0)
        m_dialogs.error(msg::OldSqliteText + (version.isEmpty() ? QStringLiteral("0") : version),
                        msg::OldSqliteCaption);
    return true;
}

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

bool TDM::OpenDatabase()
{
    if (ReadServerSettings(m_settings).isServer())
        return OpenServerDatabase();
    CheckDataAccessVersion();
    const QString path = BuildConnectionString();
    if (path.isEmpty())
        return false;
    RefuseNewerSchema();
    connectTo(path);
    if (isOpen()) {
        UpgradeSchema();
        EnsureFoldedKeys(database());
        useScratchWorkTable();
        OpenRecipient();
    }
    return isOpen();
}

void TDM::connectTo(const QString& path)
{
    closeConnection();
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    // Opening must never create, empty or "repair" a file that is not ours.
    if (!info.isFile() || info.size() < 100 || !hasSqliteHeader(path))
        throw platform::TomarelError(msg::NotADatabase + shown);
    if (cutShort(path))
        throw DamagedCatalogue(damagedText(path, kCutShort));
    const QFileDevice::Permissions perms = QFile::permissions(path);
    // No write bit at all is the read-only mark, also for an administrator.
    if (!info.isWritable() || !(perms & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)))
        throw platform::TomarelError(msg::ReadOnlyDatabase + shown);
    // The journal files live beside the catalogue.
    if (!QFileInfo(info.absolutePath()).isWritable())
        throw platform::TomarelError(msg::ReadOnlyDatabase + QDir::toNativeSeparators(info.absolutePath()));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw platform::TomarelError(msg::DriverMissing);

    QString failure;
    int code = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        // mode=rw: a file that vanished in the meantime is not created anew.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + QStringLiteral("?mode=rw"));
        if (!db.open()) {
            failure = ErrorText(db.lastError());
            code = primaryCode(db.lastError());
        } else {
            QSqlQuery q(db);
            const QStringList checks = {
                // Reading the schema proves the file is a database.
                QStringLiteral("SELECT count(*) FROM sqlite_master"),
                QStringLiteral("PRAGMA foreign_keys = OFF"),
                QStringLiteral("PRAGMA journal_mode = WAL"),
                // With WAL, NORMAL keeps every commit through a crash of the
                // program; only a power cut may lose the last commits, and
                // the file is never corrupted. FULL would flush the disk on
                // every commit: a product's save took twice as long.
                QStringLiteral("PRAGMA synchronous = NORMAL"),
                // Taking the write lock once shows at once whether another
                // program holds the file.
                QStringLiteral("BEGIN IMMEDIATE"),
                QStringLiteral("ROLLBACK"),
            };
            for (const QString& s : checks) {
                if (!q.exec(s)) {
                    failure = ErrorText(q.lastError());
                    code = primaryCode(q.lastError());
                    break;
                }
            }
        }
    }
    if (failure.isEmpty()) {
        m_databaseFile = path;
        return;
    }
    closeConnection();
    switch (code) {
    case kSqliteCorrupt:
        throw DamagedCatalogue(damagedText(path, QStringLiteral("не читается список таблиц")));
    case kSqliteNotADb:
        throw platform::TomarelError(msg::NotADatabase + shown);
    case kSqliteBusy:
    case kSqliteLocked:
        throw platform::TomarelError(msg::LockedDatabase + shown);
    case kSqliteReadOnly:
        throw platform::TomarelError(msg::ReadOnlyDatabase + shown);
    case kSqliteCantOpen:
    default:
        throw platform::TomarelError(msg::CannotOpenDatabase + shown + QStringLiteral("\r\n") + failure);
    }
}

void TDM::OpenRecipient()
{
    if (m_sets && m_sets->tbVarnel)
        m_sets->tbVarnel->close();
    QString inn = m_settings.ReadParamStr(platform::param::BuyerINN, QString());
    if (inn.isEmpty())
        inn = kDistributorInn;
    if (!isOpen())
        throw platform::TomarelError(msg::RecipientNotFound);
    Dataset& varnel = tbVarnel();
    varnel.setParam(QStringLiteral("inn"), inn);
    try {
        varnel.open();
    } catch (const platform::TomarelError&) {
        throw platform::TomarelError(msg::RecipientNotFound);
    }
    if (varnel.isEmpty()) {
        varnel.close();
        throw platform::TomarelError(msg::RecipientNotFound);
    }
}

void TDM::closeConnection()
{
    // The sets and prepared statements hold the connection; they go first.
    releaseSets();
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            pg::forgetHandle(pg::serverHandle(db));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_databaseFile.clear();
}

} // namespace tomarel::store
