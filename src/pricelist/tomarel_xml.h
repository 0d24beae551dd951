#pragma once

#include "pricelist/price_protocol.h"
#include "onix/onix_functions.h"
#include "onix/string_identity_cache.h"
#include "store/values_ahead.h"
#include "onix/xml_document.h"
#include "store/dataset.h"
#include "transfer/zip_archives.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace tomarel::platform {
class Dialogs;
}
namespace tomarel::store {
class TDM;
}

namespace tomarel::onix {

// Texts of the price-list exchange, spelled as the user sees them.
namespace pricemsg {
inline const QString Saved = QStringLiteral("Прайс-лист успешно сохранен");
inline const QString ProductError = QStringLiteral("Ошибка в описании товара %1 (строка %2): ");
inline const QString Critical = QStringLiteral("КРИТИЧЕСКАЯ ОШИБКА! ");
inline const QString Continue = QStringLiteral("Продолжить?");
inline const QString NoArticle = QStringLiteral("Не указан артикул товара (поз. %1)");
inline const QString DuplicateArticle = QStringLiteral("Задублирован артикул %1");
inline const QString UndefinedStatus = QStringLiteral("Статус товара %1 не определен");
inline const QString DuplicateIsbn = QStringLiteral("Задублирован ISBN %1");
inline const QString DuplicateBarcode = QStringLiteral("Задублирован штрих-код %1");
inline const QString WrongCheckDigit = QStringLiteral("неправильную контрольную");
inline const QString NoProducts = QStringLiteral("Нет позиций в прайс-листе");
inline const QString ForeignInn = QStringLiteral("В выбранном прайс-листе указан чужой ИНН");
inline const QString Loaded = QStringLiteral("Загружено позиций: %1");
inline const QString Overwrite =
    QStringLiteral("Запись в артикулом %1 уже существет в Вашей базе данных. Перезаписать?");
inline const QString XmlFilter = QStringLiteral("*.xml|*.xml");
inline const QString TempFile = QStringLiteral("temp.xml");
inline const QString PicturesFolder = QStringLiteral("Pictures");
inline const QString NoteOnix21 = QStringLiteral("Tomarel 3.5 ONIX 2.1-Varnel");
inline const QString NoteOnix30 = QStringLiteral("Tomarel 3.5 RUSONIX");
// Our own texts for failures the system leaves unnamed.
inline const QString CannotWrite = QStringLiteral("Не удается записать файл прайс-листа: ");
inline const QString CannotReadPicture = QStringLiteral("Не удается прочитать изображение: ");
inline const QString CannotLoad = QStringLiteral("Не удается прочитать файл прайс-листа: ");
inline const QString CommandMenuSave = QStringLiteral("Сохранить прайс в ONIX XML...");
inline const QString CommandMenuSaveSelected =
    QStringLiteral("Сохранить прайс в ONIX XML для выделенных позиций...");
inline const QString CommandMenuPictures = QStringLiteral("Включать изображения в прайс-лист");
inline const QString CommandMenuLoad = QStringLiteral("Загрузить прайс из ONIX XML...");
} // namespace pricemsg

// A CLIENTS row the exchange needs: the owner or the recipient.
struct Counterparty {
    bool found = false;
    QString inn;
    QString name;
    double discount = 0;
};

// What one exchange command is asked for beyond its arguments.
struct ExchangeOptions {
    int dialect = 0;      // of the export: 0 = ONIX 2.1, 1 = ONIX 3.0
    bool nonStop = false; // every critical problem listed instead of stopping at the first
};
// The workstation's choices: the setting "ONIXType" and the option "NonStopPriceError".
ExchangeOptions WorkstationExchangeOptions(store::TDM& dm);

// The exchange object of one price-list command: export, import and the
// check of a file before it is sent.
//
// The export writes each finished Product to the file and frees it, so memory
// stays flat however large the list is; the file is the same as a save of the
// whole document. Pictures are packed with the XML file into a zip archive of
// the same name.
//
// The import stores every product in its own transaction: a failure or a kill
// in the middle leaves each product either fully stored or absent. Existing
// products are found by article through the catalogue's index over the whole
// catalogue (not only the rows the price list shows), so a filtered list
// never makes an article twice.
class TTomarelXML {
public:
    // With the workstation's choices.
    TTomarelXML(store::TDM& dm, platform::Dialogs& dialogs, PriceProtocol& protocol,
                PriceProgress* progress = nullptr);
    TTomarelXML(store::TDM& dm, platform::Dialogs& dialogs, PriceProtocol& protocol, const ExchangeOptions& options,
                PriceProgress* progress = nullptr);
    ~TTomarelXML();
    TTomarelXML(const TTomarelXML&) = delete;
    TTomarelXML& operator=(const TTomarelXML&) = delete;

    // ---- export ----
    // nullopt: every row of the price list in its order; a list: those rows
    // in list order; an empty list: the current row. True when a file was
    // written (and packed when pictures were found). Asks for the file name
    // through Dialogs::saveFileName after the protocol.
    bool SavePriceList(const std::optional<QList<store::Bookmark>>& selected, bool includePictures);
    // The file the last successful SavePriceList wrote (the .zip when packed).
    const QString& savedFile() const { return m_savedFile; }

    // ---- import ----
    // Asks for the file, then LoadPriceListFile.
    bool LoadPriceList(bool relativeLinks, OverwriteQuestion& question);
    // The import of a chosen file; true when it ran to the end (the counter
    // message has been shown). Throws platform::TomarelError for a file
    // without products and for an error while a product is stored (products
    // stored before it remain).
    bool LoadPriceListFile(const QString& fileName, bool relativeLinks, OverwriteQuestion& question);
    int loadedCount() const { return m_loaded; }
    static bool IsLegacyPriceList(const TXMLDocument& doc);
    // The rule on the MessageNote of an ONIXMessage header.
    static bool IsLegacyNote(const QString& note);

    // ---- the check before sending ----
    bool CheckPriceListFile(const QString& fileName);
    bool CheckZippedPriceList(const QString& archive);
    bool CheckPriceListXml(const QString& fileName);
    static bool UnzipTo(const QString& archive, const QString& folder);

    // ---- record check ----
    bool CheckProductRecord(const QString& article, const QString& barcode, int position, QSet<QString>& articles,
                            QSet<QString>& barcodes, QSet<QString>& isbns, const QString& status,
                            const QString& isbn);
    // True when the check must end now.
    bool ReportCheckError(const QString& message);
    // A writer's problem with the product being exported.
    void OnWriterError(const QString& message);

    // ---- files ----
    // `deflatedXml`: the XML file's content deflated while it was written,
    // packed as it is instead of being compressed again.
    static bool PackPriceList(const QString& xmlFile, const QStringList& pictures,
                              const transfer::BackgroundDeflate* deflatedXml = nullptr);
    static bool ZipFolder(const QString& folder, const transfer::DeflatedFiles& deflated = {});
    static bool ClearFolder(const QString& folder);
    // Copies a file over any file of the target name; false on failure.
    static bool CopyReplacing(const QString& source, const QString& target);
    // Width and height in pixels of a JPEG, BMP or PNG file; throws
    // platform::TomarelError when the file cannot be read as a picture.
    static QSize GetImageSize(const QString& fileName);

    // ---- values of the product being exported ----
    QString ReadAttr(const QString& attrID);
    QString ReadRightsAttr(const QString& attrID);

    // The owner (setting "INN", else ../data.ini) and the current recipient.
    Counterparty Owner() const;
    Counterparty Recipient() const;

    QString ErrorText;
    bool HasError = false;
    QString CriticalText;

    // ---- internal pieces shared by the tomarel_xml*.cpp files ----
    struct AttrDef {
        QString name, dataType;
        int size = 0;
        bool enabled = false;
    };
    // Attributes, dictionaries and description types, read once per command.
    struct Refs {
        explicit Refs(store::TDM& dm);
        ~Refs();
        Refs(const Refs&) = delete;
        Refs& operator=(const Refs&) = delete;
        // Dictionary codes and product forms come from the catalogue module's
        // own cached look-ups; the attributes and forms are read once per run.
        store::TDM& dm;
        QHash<QString, AttrDef> attrs;
        QHash<int, QString> typeForm; // enabled types with their product form
        // Straight on the SQLite handle: the export runs them once per product.
        sqlite3_stmt* rawValues = nullptr; // one product's values
        sqlite3_stmt* rawMedia = nullptr;  // one product's pictures
        static const char* const kValuesSql;
        static const char* const kMediaSql;
        // An enabled attribute outside group A, or null.
        const AttrDef* generalAttr(const QString& id) const;

        // Every attribute identifier met in a run gets a slot, so that a
        // product's values are found by index instead of by text.
        struct Slot {
            QString id;
            const AttrDef* def = nullptr; // null for an identifier ATTRIBUTES lacks
            bool general = false;         // enabled, outside "A001".."A007"
            bool rights = false;          // enabled, one of "A001".."A007"
            bool dictionary = false;      // general and "vtDict"/"vtDictOnly"
        };
        std::vector<Slot> slots;
        // The slot of an identifier given as UTF-8 (as SQLite hands it out),
        // made when new.
        int slotOfUtf8(const char* utf8, int size);
        // The slot of an identifier, or -1 when none has been made for it.
        int slotOf(const QString& id) const;
        QString ValueToCode(const QString& id, const QString& value) const;
        QString CodeToValue(const QString& id, const QString& code) const;
        int TypeOfProductForm(const QString& code) const;
        QString CoverText(const QString& code) const;

    private:
        int addSlot(const QString& id);
        // Identifiers of up to 16 bytes, found by their bytes as two words:
        // open addressing, never more than half full. Longer ones (and any
        // beyond) go by their text.
        struct ShortKey {
            std::uint64_t word[2] = {0, 0};
            int size = -1; // -1: free
            int slot = -1;
        };
        std::vector<ShortKey> shortSlots;
        size_t shortSlotsUsed = 0;
        QHash<QString, int> slotById;
        // The writers ask for the same constant identifiers in every product.
        mutable StringIdentityCache<int> slotHits;
    };
    // The attribute values of the product being exported, kept from one
    // product to the next so that their storage is reused.
    struct ProductData {
        struct Value {
            int slot = -1;
            QString value;
        };
        // Every stored value in ATTR_ID, SEQUENCE_NO order, so the values of
        // one attribute lie together; only the first `count` are this product's.
        std::vector<Value> values;
        int count = 0;
        // Per slot: where its values lie and its first non-empty one.
        struct Range {
            int begin = -1;
            int size = 0;
            int firstNonEmpty = -1;
        };
        std::vector<Range> bySlot;
        std::vector<int> touched; // slots with a range to reset
        struct Media {
            QString type, linkType, link;
        };
        QList<Media> media;

        void clear();
        void append(int slot, QString value);
        const Range* range(int slot) const
        {
            return slot >= 0 && size_t(slot) < bySlot.size() && bySlot[size_t(slot)].size > 0
                       ? &bySlot[size_t(slot)]
                       : nullptr;
        }
        // The first non-empty value of the slot, or null.
        const QString* first(int slot) const
        {
            const Range* r = range(slot);
            return r && r->firstNonEmpty >= 0 ? &values[size_t(r->firstNonEmpty)].value : nullptr;
        }
    };
    struct ExportRun;

private:
    bool WriteProduct(ExportRun& run);
    bool saveRun(ExportRun& run, const std::optional<QList<store::Bookmark>>& selected, bool includePictures);
    void loadProductValues(qlonglong productNo, ValuesAhead* ahead);
    QString mapValue(const Refs::Slot& slot, const QString& value);
    Refs& refs();
    void progressMax(int maximum);
    void progressPos(int position);
    void processEvents();

    store::TDM& m_dm;
    platform::Dialogs& m_dialogs;
    PriceProtocol& m_protocol;
    PriceProgress* m_progress;
    ExchangeOptions m_options;
    // The writers' dialect, and their problems to OnWriterError.
    WriteContext m_write;
    std::unique_ptr<Refs> m_refs;
    std::unique_ptr<ProductData> m_product;
    QString m_savedFile;
    int m_loaded = 0;
};

// ---- the main window's commands ----
// "Сохранить прайс в ONIX XML..." (selection nullopt: the whole list as
// filtered) and "... для выделенных позиций..." (the grid's selected rows):
// the export in the dialect of the setting "ONIXType", then "Прайс-лист
// успешно сохранен". True when saved.
bool SavePriceListCommand(store::TDM& dm, platform::Dialogs& dialogs, PriceProtocol& protocol, PriceProgress* progress,
                          const std::optional<QList<store::Bookmark>>& selection, bool includePictures);
// "Загрузить прайс из ONIX XML...": asks for the file, imports it with the
// links of the setting "ImagePathType", shows an error in the error box and
// refreshes the price list afterwards in every case.
bool LoadPriceListCommand(store::TDM& dm, platform::Dialogs& dialogs, PriceProtocol& protocol, PriceProgress* progress,
                          OverwriteQuestion& question);

} // namespace tomarel::onix
