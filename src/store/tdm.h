#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

namespace tomarel::platform {
class Dialogs;
class SettingsStore;
} // namespace tomarel::platform

namespace tomarel::store {

class TDM;

// The built-in INN of the distributor Varnel: the default of "BuyerINN" and
// the CLIENTS row the delivered catalogue holds for it.
inline const QString kDistributorInn = QStringLiteral("7701001005");

// Messages of the connection module, spelled as the user sees them.
namespace msg {
inline const QString RecipientNotFound = QStringLiteral("Не удалось прочитать параметры клиента-покупателя");
inline const QString OldSqliteCaption = QStringLiteral("Необходимо обновление операционной системы");
// Followed by the linked version.
inline const QString OldSqliteText =
    QStringLiteral("Необходима библиотека SQLite версии 3.25\r\n\r\nТекущая версия: ");
// Followed by the file path.
inline const QString NotADatabase = QStringLiteral("Файл не является базой данных каталога: ");
inline const QString ReadOnlyDatabase = QStringLiteral("Файл базы данных каталога доступен только для чтения: ");
inline const QString LockedDatabase =
    QStringLiteral("База данных каталога занята другой программой, попробуйте позже: ");
inline const QString CannotOpenDatabase = QStringLiteral("Не удается открыть базу данных каталога: ");
// Followed by the database's own text.
inline const QString UpgradeFailed = QStringLiteral("Не удалось обновить структуру базы данных каталога: ");
inline const QString DriverMissing = QStringLiteral("Не найден драйвер SQLite (QSQLITE) библиотеки Qt");
} // namespace msg

// The reference update that modification 14 of the schema upgrade runs. TDM
// only calls it; the update module implements it. Errors it throws are
// swallowed by the upgrade group that calls it.
class ReferenceUpdater {
public:
    virtual ~ReferenceUpdater() = default;
    virtual void RunReferenceUpdate(TDM& dm) = 0;
};

// The catalogue data module: owns the one connection to the catalogue file
// of a workstation folder. Every instance has its own connection name, so
// several may be open at once (tests).
class TDM : public QObject {
    Q_OBJECT

public:
    // Reads the label margins and the two flags from the settings; touches
    // no database.
    TDM(QString workstationFolder, platform::SettingsStore& settings, platform::Dialogs& dialogs,
        QObject* parent = nullptr);
    ~TDM() override;

    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // "21.9" and "21,9" both give 21.9 whatever the locale; 0 for anything
    // that is not a number.
    static double ParseDecimalSetting(const QString& text);

    // Version check, find, connect, UpgradeSchema, OpenRecipient. False
    // without a message when there is no catalogue file. A file that cannot
    // be used (not a database, read-only, locked) and a failure of the
    // unguarded upgrade step or of OpenRecipient throw platform::TomarelError
    // with a Russian text; the file is never created or rewritten then.
    bool OpenDatabase();
    // Warns through Dialogs when the linked SQLite is too old; always true.
    bool CheckDataAccessVersion();
    // "arm.db" in the workstation folder, else "../Database/spell.db"
    // beside it; empty when neither exists.
    QString FindDatabaseFile() const;
    // The path of the catalogue file, or empty when there is none.
    QString BuildConnectionString() const;
    // Applies the modifications above the stored "ModificNo" and stores the
    // level reached when something ran.
    void UpgradeSchema();
    // Opens the recipient row (tbVarnel) by "BuyerINN", else the
    // distributor's INN; throws platform::TomarelError when it is missing.
    void OpenRecipient();

    bool isOpen() const;
    // The catalogue connection, for queries of the other store modules.
    QSqlDatabase database() const;
    const QString& connectionName() const { return m_connectionName; }
    // The file opened by OpenDatabase (empty before).
    const QString& databaseFile() const { return m_databaseFile; }
    const QString& workstationFolder() const { return m_folder; }
    platform::SettingsStore& settings() { return m_settings; }
    platform::Dialogs& dialogs() { return m_dialogs; }

    // The current recipient's CLIENTS row (empty record until OpenRecipient).
    const QSqlRecord& tbVarnel() const { return m_varnel; }
    // The recipient's DISCOUNT (0 when NULL or no recipient).
    double recipientDiscount() const;

    // Modification 14 runs this; not owned. Unset: the group does nothing.
    void setReferenceUpdater(ReferenceUpdater* updater) { m_referenceUpdater = updater; }
    ReferenceUpdater* referenceUpdater() const { return m_referenceUpdater; }

    // Label sheet margins in millimetres and the two flags, as read at
    // creation; the options dialog updates them.
    double PageTopMargin = 0;
    double PageBottomMargin = 0;
    double PageLeftMargin = 0;
    bool NonStopPriceError = false;
    bool PrintAgeCategory = false;
    // Suppresses list reloads while a mirrored column is written.
    bool MirrorInProgress = false;
    // Suppresses value validation while a product's attributes load.
    bool AttrLoading = false;

    // The version the linked SQLite library reports, e.g. "3.40.1"; tests
    // replace it to see the warning.
    void setSqliteVersionForCheck(const QString& version) { m_versionOverride = version; }

private:
    void connectTo(const QString& path);
    void closeConnection();

    QString m_folder;
    platform::SettingsStore& m_settings;
    platform::Dialogs& m_dialogs;
    QString m_connectionName;
    QString m_databaseFile;
    QString m_versionOverride;
    QSqlRecord m_varnel;
    ReferenceUpdater* m_referenceUpdater = nullptr;
};

} // namespace tomarel::store
