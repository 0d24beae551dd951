#pragma once

// TDM, the catalogue data module: the one connection to a workstation's
// catalogue, its datasets and the catalogue operations over them. One class
// over several files by concern: tdm_connection.cpp (opening, upgrade),
// tdm_sets.cpp (datasets, caches, prepared statements), tdm_attributes.cpp
// and tdm_worktables.cpp (a product's values and the card's working rows),
// tdm_catalogue.cpp and tdm_pricelist.cpp (catalogue and price-list
// operations), tdm_orders.cpp (orders and waybills). tdm_internal.h holds what those files share.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace tomarel::platform {
class Dialogs;
class SecretStore;
class SettingsStore;
class Shell;
} // namespace tomarel::platform

namespace tomarel::store {

class Dataset;
class TDM;
struct WorkBinding;
class DirectStatement;
struct StoredValue;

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
inline const QString SchemaTooNew = QStringLiteral("Схема каталога новее этой версии программы");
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
    // OpenDatabase's path for [Database] Driver=QPSQL (pg/tdm_server.cpp):
    // connects, refuses what is not a catalogue, raises the server's level
    // once and makes the seat's "ModificNo" follow it. Throws
    // platform::TomarelError with the fault's Russian message.
    bool OpenServerDatabase();
    // True when the catalogue is on the PostgreSQL server.
    bool onServer() const;
    // Where the server connection was found broken (a command failed with
    // ConnectionLost), opens its session anew with the same settings and
    // password, gives the card's working table back the rows its sets show,
    // and reads the open sets again. Called before each command; false when
    // nothing had to be done (always on SQLite). Throws
    // platform::TomarelError when the server cannot be reached yet.
    bool ReconnectIfLost();
    // The message of a lost connection while the server connection is found
    // broken, else empty: for a command whose failure came in other words.
    QString LostConnectionText() const;
    // Asks the server for nothing (one round trip) and throws ConnectionLost
    // when the connection is found lost: for a dialog whose work only starts
    // once it has closed. Nothing on SQLite.
    void CheckConnection();
    // Where a server password is remembered (not owned; may stay unset).
    void setSecretStore(platform::SecretStore* secrets) { m_secrets = secrets; }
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
    // SQLite's quick check of the whole file; throws DamagedCatalogue when
    // it finds damage. Reads every page: for maintenance, not for each start.
    void CheckCatalogueIntegrity();
    // The cheap check a batch command makes before it writes `tables`: the
    // file holds every page its header counts, and each table's and index's
    // first and last pages read. Throws DamagedCatalogue otherwise.
    void CheckTablesBeforeWriting(const QStringList& tables);
    // The tables each writing command stores into.
    static const QStringList& PriceImportTables();
    static const QStringList& OrderLoadTables();
    static const QStringList& SupplyTables();
    // Throws when "ModificNo" is above the level this program knows.
    void RefuseNewerSchema() const;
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
    ReferenceUpdater* m_referenceUpdater = nullptr;
    platform::SecretStore* m_secrets = nullptr;
    QByteArray m_sessionSettings; // the server session's own, set again on a reconnect
    void prepareServerSession();

    // ==== Catalogue operations: price list, attribute values, reference
    // ==== look-ups and the card's working tables (tdm_*.cpp) ====
public:
    // The filter of the price list as the main window's controls give it.
    struct PriceListFilter {
        bool allStatuses = true;  // "Все статусы"
        bool usePeriod = false;   // "Изменено с"
        int statusNo = 0;         // position in the status list = status number
        QDateTime periodFrom;     // date of dtp1 + time of time1
        QDateTime periodTo;       // date of dtp2 + time of time2
        QString orderField;       // a PPUBLICATION column or empty
    };
    // The trade columns the spreadsheet import changes. Null numbers are
    // stored as NULL.
    struct ProductTrade {
        QVariant qty, packQuantity, price, cost, discountDif, tax;
        QString barcode, countryOfOrigin, customsDeclaration, f210c, countryCode;
    };

    // --- standing result sets (created with the connection) ---
    Dataset& tbPublication();
    Dataset& tbPublCard();
    Dataset& tbAttrValues();
    Dataset& tbAttrValues2();
    Dataset& tbDublAttrValues();
    Dataset& tbDublAttrValues2();
    Dataset& tbAttrByType();
    Dataset& tbAttrByType2();
    Dataset& tbAllAttrByType();
    Dataset& tbAttributes();
    Dataset& tbAttributes2();
    Dataset& tbAttrValuesTemp();
    Dataset& tbAttrValuesTemp2();
    Dataset& tbAttrValuesTempAll();
    Dataset& tbDictionary();
    Dataset& tbHint();
    Dataset& tbStatuses();
    Dataset& tbDescrTypes();
    Dataset& tbOblTypes();
    Dataset& tbAvailability();
    Dataset& tbKTK();
    Dataset& tbMediaFiles();
    Dataset& tbOwner();
    // The current recipient's CLIENTS row (closed until OpenRecipient).
    Dataset& tbVarnel();
    Dataset& tbClients();

    // Called after every change of the current product (main window).
    std::function<void()> OnPublicationChange;

    // --- price list and product rows ---
    // Nothing before the connection is open. orderField must be a column of
    // PPUBLICATION (any letter case); anything else throws.
    void OpenPriceList(bool allStatuses, bool usePeriod, int statusNo, const QString& orderField,
                       const QDateTime& periodFrom, const QDateTime& periodTo);
    // OpenPriceList, then back to the product that was current if still listed.
    void ApplyPriceListFilter(const PriceListFilter& filter);
    // Reopens with the current text and returns to the same product; errors ignored.
    void RefreshPriceList();
    bool OpenProductCard(qlonglong productNo);
    // Also sets DATE_UPDATE to now. A number beyond its column's range throws
    // platform::TomarelError; a row the database refuses, store::ProductRefused.
    void UpdateProductTrade(qlonglong productNo, const ProductTrade& values);
    // Current product: to status 5, or removed with its values when at 5.
    void DeleteProduct();
    void DeleteListedProducts();
    // Deletes the current product's PPUBLICATION row only.
    void RemoveProductRow();
    // Articles, barcodes and ISBNs compare without regard to letter case.
    bool ArticleExists(const QString& article);
    // The first product of the article in PRODUCT_NO order; 0 when none.
    qlonglong FindProductByArticle(const QString& article);
    bool ArticleUsedElsewhere(const QString& article, qlonglong productNo);
    bool BarcodeUsedElsewhere(const QString& barcode, qlonglong productNo);
    bool IsbnUsedElsewhere(const QString& isbn, qlonglong productNo);
    // Owner by "INN", else [owner] inn of ../data.ini; false when not found.
    bool FindOwner();

    // --- attribute values ---
    void LoadAttrValues(qlonglong productNo);
    void LoadAttrValuesA(qlonglong productNo);
    void OpenRepeatedValues(qlonglong productNo, const QString& attrID);
    void OpenRepeatedValuesA(qlonglong productNo, const QString& attrID);
    // The attribute's values by repeat number, as exchange codes where the
    // dictionary has them; empty for group A.
    void GetRepeatedValues(qlonglong productNo, const QString& attrID, QStringList& list);
    void OpenTypeAttributes(int typeNo);
    void OpenTypeAttributesA(int typeNo);
    void OpenAllTypeAttributes(int typeNo);
    // A value given as a dictionary code is stored as its text; an empty
    // value stores nothing; either way the mirrored column follows. A second
    // row with the same key throws.
    void InsertAttrValue(qlonglong productNo, const QString& attrID, int repeatNo, const QString& value);
    void DeleteAttrValues(qlonglong productNo);
    bool OpenDictionary(const QString& attrID);
    QString ValueToCode(const QString& attrID, const QString& value);
    QString CodeToValue(const QString& attrID, const QString& code);

    // --- the reference data as the price-list exchange reads it ---
    struct AttributeDef {
        QString name, dataType;
        int size = 0;
        bool enabled = false;
    };
    // Every attribute by identifier.
    QHash<QString, AttributeDef> AttributeDefs();
    // The enabled description types with their product form code.
    QHash<int, QString> EnabledTypeForms();

    // --- description types, pictures, classifiers, statuses, help ---
    QString ProductFormOfType(int typeNo);
    int TypeOfProductForm(const QString& code);
    QString CoverText(const QString& code);
    void OpenMediaFiles(qlonglong productNo);
    // On the server the picture's bytes are stored with the link.
    void AddMediaFile(qlonglong productNo, const QString& typeCode, const QString& link);
    // The file to read for a stored picture link whose path on this seat is
    // `localPath`: on the server the seat's copy in its Pictures folder,
    // refreshed when the stored picture changed.
    QString PictureFile(const QString& link, const QString& localPath);
    void DeleteMediaFiles(qlonglong productNo);
    void OpenKtkList(const QString& orderField);
    void FillStatusNames(QStringList& list);
    // Opens the type's example page of the workstation's Help folder; false
    // when the shell could not, true also for a type without a page.
    bool ShowTypeHelp(int typeNo, platform::Shell& shell);
    // The page of a type relative to the workstation folder, or empty.
    static QString TypeHelpFile(int typeNo);
    void RemoveTypeAttribute(int typeNo, const QString& attrID);
    void SetTypeAttribute(int typeNo, const QString& attrID, int position, int obligation);

    // --- the card's working tables ---
    void LoadWorkAttributes(qlonglong productNo, int typeNo);
    void LoadWorkAttributesA(qlonglong productNo, int typeNo);
    // All or nothing: on failure the stored values and mirrored columns stay.
    void SaveWorkAttributes(qlonglong productNo);
    int AddRepeatRow();
    int AddRepeatRowA();
    int LastRepeatNo(const QString& attrID);
    // Throws platform::TomarelError with the check's message.
    void ValidateAttrValue(const QString& attrID, const QString& value);
    void MirrorAttrValue(qlonglong productNo, const QString& attrID, const QString& value);
    // The hooks the sets run (public for the card's own sets and tests).
    void tbAttrValuesTempBeforePost(Dataset& ds);
    void tbAttrValuesAfterPost(Dataset& ds);

    // The 28 PPUBLICATION columns that copy an attribute of the same name.
    static const QStringList& MirroredColumns();
    // How many characters a stored value of the attribute may have: its
    // SIZE within the 255 of CURR_VALUE (SIZE 0 or none: 255), and for repeat
    // 0 of a mirrored attribute within its column as well.
    int ValueWidth(const QString& attrID, int repeatNo);
    // The width of a text column of PPUBLICATION; 0 for any other column.
    static int PublicationColumnWidth(const QString& column);
    // The same for a text column of any table of the catalogue.
    static int ColumnWidth(const QString& table, const QString& column);
    // A text's length as the database counts it: in characters, so that a
    // surrogate pair is one.
    static int StoredLength(QStringView text);
    static bool IsGroupA(const QString& attrID);
    // Drops the cached attributes, dictionaries and bindings (they are
    // dropped by themselves when those tables change through this connection).
    void InvalidateReferenceCache();

    // ==== Orders and waybills (tdm_orders.cpp) ====
    Dataset& tbOrders();
    // Lines of one order by TAX, SALE_PLACE, RecordReference (the grouping
    // of waybills relies on it); keyed by rowid.
    Dataset& tbOrderItems();
    Dataset& tbOrderStatuses();
    Dataset& tbSupply();
    Dataset& tbSupplyItems();
    Dataset& tbSupplyStatuses();
    // After the lines of the new current order (waybill) are open.
    std::function<void()> OnOrdersChange;
    std::function<void()> OnSupplyChange;

    // All orders, or only those of status 1.
    void OpenOrders(bool showProcessed);
    void OpenOrderItems(qlonglong orderNo);
    void OpenSupplies(bool showProcessed);
    void OpenSupplyItems(qlonglong supplyNo);
    // One order line from the current price-list row.
    void AddProductToOrder(qlonglong orderNo);
    // A new waybill of status 1 for the owner and the current recipient.
    qlonglong AppendSupply(const QString& orderName, const QString& supplyName, const QString& destination,
                           const QDate& supplyDate);
    // The current order line into the waybill; the line is marked placed.
    void CopyOrderItemToSupply(qlonglong supplyNo);
    // RELATED_SUPPLY_NO of every line of the order as stored now (0 for a
    // line not placed), by the line's rowid.
    QHash<qlonglong, qlonglong> OrderLinePlacements(qlonglong orderNo);
    int CountOrderTaxRates(qlonglong orderNo);
    int CountOrderSalePlaces(qlonglong orderNo);
    // Also reopen their lists with the filter they had.
    void DeleteAllOrders();
    void DeleteAllSupplies();
    // Running sums kept to 4 decimals after each line.
    struct SupplyTotals {
        double vat = 0;
        double net = 0;
    };
    SupplyTotals GetSupplyTotals(qlonglong supplyNo);
    // The current order (waybill) with its lines, in one transaction.
    void DeleteOrder();
    void DeleteSupply();

    // An order read from a message, stored whole in one transaction.
    struct NewOrder {
        QDateTime dateInsert;
        QString inn, name, destination;
        QDateTime orderDate; // invalid: none
    };
    struct NewOrderLine {
        qlonglong productNo = 0;
        QString article, barcode, isbn, name, salePlace, ktk;
        int qty = 0;
        double cost = 0, price = 0;
        int tax = 0;
    };
    // The new ORDER_NO; throws platform::TomarelError and stores nothing on failure.
    qlonglong StoreOrder(const NewOrder& order, const std::vector<NewOrderLine>& lines);

private:
    struct Sets;
    struct RefCache;
    struct Statements;
    Sets& sets();
    void releaseSets();
    // The order and waybill sets, made with the others (tdm_orders.cpp).
    void makeOrderSets(Sets& s);
    void ordersScrolled();
    void supplyScrolled();
    bool m_showProcessedOrders = false;
    bool m_showProcessedSupplies = false;
    RefCache& refs();
    // What the caches keep is read again, and the connection's reports of
    // changes are made anew (SQLite drops them with its temporary objects).
    friend class ProductImport;
    void trackChangesAgain();
    int typeOfProductForm(const QString& code);
    Statements& statements();
    void publicationScrolled();
    void insertAttrValue(qlonglong productNo, const QString& attrID, int repeatNo, const QString& value,
                         QHash<QString, QString>* mirrorBatch);
    // The text stored for a value or code; throws when it is too long.
    QString storedText(const QString& attrID, const QString& value);
    void writeValue(qlonglong productNo, const QString& attrID, int repeatNo, const QString& stored);
    struct WorkValue {
        QString id;
        int repeatNo = 0;
        QString value;
    };
    // Makes the product's stored values these; false when nothing had to change.
    bool replaceValues(qlonglong productNo, const std::vector<WorkValue>& wanted);
    // After a save: the value sets and the card's copy of the stored values
    // take the values just written; false where the sets must read them.
    bool showSavedValues(qlonglong productNo, const std::vector<WorkValue>& saved);
    void writeMirrors(qlonglong productNo, const QHash<QString, QString>& values);
    void loadWorkRows(qlonglong productNo, int typeNo, bool groupA);
    // Keeps the rows a load just wrote (in the set's order) for the save.
    void keepWorkRows(const std::vector<QVariantList>& known, bool groupA);
    const std::vector<WorkBinding>& workBindings(int typeNo, bool groupA);
    // The product's stored values in key order, read again only after a change.
    const std::vector<StoredValue>& loadedValues(qlonglong productNo);
    void useScratchWorkTable();
    bool workTableTyped();
    DirectStatement& workInsert(int chunk);
    int addRepeatRow(Dataset& ds);
    bool usedElsewhere(const QString& column, const QString& value, qlonglong productNo, bool exclude);
    QString checkedPublicationColumn(const QString& name);

    // Which product the value sets show, as of which change of ATTR_VALUES
    // and of the attributes (their names and switches show in the sets).
    struct LoadedValues {
        qlonglong productNo = -1;
        quint64 generation = 0;
        quint64 referenceGeneration = 0;
        bool valid = false;
    };
    bool valuesCurrent(const LoadedValues& loaded, qlonglong productNo);
    void markLoaded(LoadedValues& loaded, qlonglong productNo);

    std::unique_ptr<Sets> m_sets;
    std::unique_ptr<RefCache> m_refs;
    std::unique_ptr<Statements> m_statements;
    LoadedValues m_loadedValues, m_loadedValuesA;
    // ==== Labels: the label table BARCODES of the label sheet (tdm_labels.cpp) ====
public:
    // One label of the table, as its four columns (and the picture) hold it.
    struct LabelCell {
        QString productId, ktk, price, ageCategory;
        QByteArray picture;
    };
    // A row of BARCODES: four cells, the first `used` filled.
    struct LabelRow {
        LabelCell cells[4];
        int used = 0;
    };
    // Draws a line's barcode picture; sets `drawn` false when the code could
    // not be drawn exactly as stored (the picture then shows it without bars).
    using BarcodeDrawer = std::function<QByteArray(const QString& code, bool* drawn)>;
    // Where the labels come from: the waybill list in its order, the current
    // waybill and its current line (the line's rowid in SUPPLY_ITEMS).
    struct LabelSource {
        QList<qlonglong> supplies;
        qlonglong currentSupply = -1;
        qlonglong currentLine = -1;
    };
    // The row being filled and the cell counter of one PrepareLabels.
    struct LabelFill;

    // Empties BARCODES and fills it: the current line `count` times, every
    // waybill of the list, or the current waybill; each line as many times
    // as its quantity truncated. All or nothing. Returns the articles whose
    // code could not be drawn, each once, in the order met.
    QStringList PrepareLabels(bool currentLineOnly, bool allSupplies, int count, const LabelSource& source,
                              const BarcodeDrawer& draw);
    // Appends `count` labels of the line, in the cell after the last one used.
    void AddLineLabels(LabelFill& fill, qlonglong lineRowid, int count);
    // The product's age category (attribute "ВК", repeat 0), empty without one.
    QString ReadAgeCategory(qlonglong productNo);
    // The rows of BARCODES in table order.
    std::vector<LabelRow> ReadLabelRows();
    // Every waybill (SUPPLY_NO) in table order; only status 1 with `onlyNew`.
    QList<qlonglong> SupplyNumbers(bool onlyNew = false);
    // The lines of a waybill (their rowids) in table order.
    QList<qlonglong> SupplyLines(qlonglong supplyNo);
};

// The changes of one command as one transaction (nested inside a caller's
// own): kept by commit(), undone when it ends otherwise.
class CommandTransaction {
public:
    // Reading: the rows the command reads may change under it until its
    // first write. Writing: it takes the write lock at once (when no
    // transaction of the caller is open), so that what it reads stays as
    // read until it ends; another program's write waits for it.
    enum class Access { Reading, Writing };
    // Throws platform::TomarelError when the database refuses to begin.
    explicit CommandTransaction(TDM& dm, Access access = Access::Reading);
    ~CommandTransaction();
    CommandTransaction(const CommandTransaction&) = delete;
    CommandTransaction& operator=(const CommandTransaction&) = delete;
    void commit();

private:
    QSqlDatabase m_db;
    bool m_began = false; // the outermost transaction is this one's
    std::unique_ptr<class Savepoint> m_savepoint;
};

} // namespace tomarel::store
