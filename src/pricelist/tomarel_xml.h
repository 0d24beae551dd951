#pragma once

#include "pricelist/price_protocol.h"
#include "onix/onix_functions.h"
#include "onix/xml_document.h"
#include "store/dataset/dataset.h"
#include "transfer/zip_archives.h"

#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <optional>

namespace tomarel::platform {
class Dialogs;
}
namespace tomarel::store {
class TDM;
class ValuesAhead;
} // namespace tomarel::store

namespace tomarel::pricelist {

class ExportRefs;
struct ProductData;

// Texts of the price-list exchange, spelled as the user sees them.
namespace pricemsg {
inline const QString Saved = QStringLiteral("Прайс-лист успешно сохранен");
// After Saved when the pictures made the file an archive; + its path.
inline const QString SavedAsArchive = QStringLiteral("\r\n\r\nВместе с рисунками записан архив: ");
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
inline const QString NotXml = QStringLiteral("Файл %1 не является правильным XML: %2 (строка %3)");
inline const QString ShortTags = QStringLiteral(
    "Файл %1 записан в ONIX с короткими тегами; загрузите файл ONIX с полными именами элементов");
inline const QString ForeignCurrencyPrices = QStringLiteral("цены указаны не в рублях (%1), цена загружена как есть");
inline const QString UncoveredShortTags =
    QStringLiteral("В файле %1 не распознаны короткие теги ONIX, их значения не загружены: %2");
inline const QString EntityDeclarations =
    QStringLiteral("Файл %1 содержит объявления сущностей XML, которые не загружаются");
inline const QString ReadBrokeOff =
    QStringLiteral("Чтение файла %1 прервано на позиции %2%3: %4. Загружено позиций до нее: %5");
inline const QString AtArticle = QStringLiteral(" (артикул %1)");
inline const QString NoXmlInArchive = QStringLiteral("В архиве %1 нет файла XML");
inline const QString EmptyArchive = QStringLiteral(": архив пуст");
inline const QString ArchiveHolds = QStringLiteral("; в нем: %1");
inline const QString AndMore = QStringLiteral(" и еще %1");
inline const QString SeveralXmlInArchive = QStringLiteral("В архиве %1 несколько файлов XML: %2");
inline const QString NoFileInArchive = QStringLiteral("В архиве %1 нет файла %2");
inline const QString FileInArchive = QStringLiteral("%1 в архиве %2");
inline const QString ForeignInn = QStringLiteral("В выбранном прайс-листе указан чужой ИНН");
inline const QString Loaded = QStringLiteral("Загружено позиций: %1");
// %1 host:port, %2 the positions stored.
inline const QString LostMidImport =
    QStringLiteral("Соединение с сервером базы данных %1 потеряно во время загрузки. В каталоге сохранены позиции "
                   "уже записанных пакетов: %2; позиции последнего, незаписанного пакета не загружены. "
                   "Следующая команда подключится к серверу заново.");
inline const QString Overwrite =
    QStringLiteral("Запись в артикулом %1 уже существет в Вашей базе данных. Перезаписать?");
inline const QString XmlFilter = QStringLiteral("*.xml|*.xml");
// The import's open dialog: the XML file, or the zip that holds it with its pictures.
inline const QString ImportFilter =
    QStringLiteral("Прайс-лист ONIX (*.xml *.zip)|*.xml;*.zip|XML (*.xml)|*.xml|Архив zip (*.zip)|*.zip");
inline const QString TempFile = QStringLiteral("temp.xml");
inline const QString PicturesFolder = QStringLiteral("Pictures");
inline const QString NoteOnix21 = QStringLiteral("Tomarel 3.5 ONIX 2.1-Varnel");
inline const QString NoteOnix30 = QStringLiteral("Tomarel 3.5 RUSONIX");
inline const QString StandardLeftOut = QStringLiteral("В стандартную форму ONIX 3.0 не вошли значения: %1");
inline const QString SchemaValid = QStringLiteral("Файл соответствует схеме ONIX 3.0");
inline const QString SchemaInvalid = QStringLiteral("Файл %1 не соответствует схеме ONIX 3.0: ошибок %2");
inline const QString SchemaProblems = QStringLiteral("Проверка файла %1 по схеме ONIX 3.0:\r\n");
inline const QString StandardNotForDistributor = QStringLiteral(
    "Файл %1 записан в стандартном ONIX 3.0 (EDItEUR), а дистрибьютор принимает только прайс-лист в своем формате. "
    "Сохраните прайс-лист в версии ONIX 2.1 или 3.0 и отправьте его");
inline const QString NoOnixSchema =
    QStringLiteral("Не найдены схемы ONIX 3.0 EDItEUR (папка onix-schema среди ресурсов программы)");
// Our own texts for failures the system leaves unnamed.
inline const QString CannotWrite = QStringLiteral("Не удается записать файл прайс-листа: ");
// A stored number the message cannot carry (critical) or should not (a warning).
inline const QString InvalidNumber = QStringLiteral("Недопустимое значение «%1» поля %2 (артикул %3)");
inline const QString NegativeNumber = QStringLiteral("Отрицательное значение «%1» поля %2 (артикул %3)");
inline const QString CannotReadPicture = QStringLiteral("Не удается прочитать изображение: ");
inline const QString CannotLoad = QStringLiteral("Не удается прочитать файл прайс-листа: ");
// A value of an imported product the readers could not take: position, article, what.
inline const QString NotRead = QStringLiteral("Позиция %1 (артикул %2): %3\r\n");
inline const QString CommandMenuSave = QStringLiteral("Сохранить прайс в ONIX XML...");
inline const QString CommandMenuSaveSelected =
    QStringLiteral("Сохранить прайс в ONIX XML для выделенных позиций...");
inline const QString CommandMenuPictures = QStringLiteral("Включать изображения в прайс-лист");
inline const QString CommandMenuLoad = QStringLiteral("Загрузить прайс из ONIX XML...");
inline const QString CommandMenuCheck = QStringLiteral("Проверить файл прайс-листа ONIX...");
inline const QString CheckPassed = QStringLiteral("Прайс-лист прошел проверку");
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
    // Of the export: 0 = ONIX 2.1, 1 = ONIX 3.0 (the distributor's dialect),
    // 2 = standard ONIX 3.0 (EDItEUR), 3 = the same in short tags.
    int dialect = 0;
    bool nonStop = false; // every critical problem listed instead of stopping at the first
    QString pictureUrlBase; // the standard form's picture links: this followed by the file name
    QString schemaFolder;   // EDItEUR's schemas; empty: the one among the program's resources
};
inline constexpr int kStandardOnix = 2;
inline constexpr int kStandardOnixShort = 3;
inline bool IsStandardForm(int dialect) { return dialect == kStandardOnix || dialect == kStandardOnixShort; }
// The folder of EDItEUR's schemas the options name, else the program's; empty when none is found.
QString OnixSchemaFolder(const ExchangeOptions& options);
// The workstation's choices: the settings "ONIXType" and "PictureUrlBase" and the option "NonStopPriceError".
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
    // without products and for a product that cannot be stored: a number its
    // column cannot hold, an over-long value the user does not let cut, a
    // refusal by the catalogue (products stored before it remain). A lost
    // server connection throws store::ConnectionLost saying how many stayed.
    bool LoadPriceListFile(const QString& fileName, bool relativeLinks, OverwriteQuestion& question);
    int loadedCount() const { return m_loaded; }
    const ExchangeOptions& options() const { return m_options; }
    static bool IsLegacyPriceList(const onix::TXMLDocument& doc);
    // The rule on the MessageNote of an ONIXMessage header.
    static bool IsLegacyNote(const QString& note);

    // ---- the check before sending ----
    bool CheckPriceListFile(const QString& fileName);
    bool CheckZippedPriceList(const QString& archive);
    bool CheckPriceListXml(const QString& fileName);
    // A standard ONIX 3.0 file is checked against EDItEUR's schema; with
    // this set (the upload to the distributor) it is refused instead.
    void RefuseStandardFiles(bool refuse) { m_refuseStandard = refuse; }
    // Whether the last file checked was a standard ONIX 3.0 one.
    bool checkedStandardFile() const { return m_checkedStandard; }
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

    struct ExportRun;

private:
    bool loadPriceListFile(const QString& fileName, bool relativeLinks, OverwriteQuestion& question);
    bool checkPriceListXml(const QString& fileName, const QString& shownName);
    // The schema check of a standard file: each problem in the protocol.
    bool checkStandardXml(const QString& fileName, const QString& shownName, bool shortTags);
    bool WriteProduct(ExportRun& run);
    // Infinite or NaN numbers of the row go to the record check's problems
    // (false when there is one), negative ones to the writers' problems.
    bool checkStoredNumbers(const store::RowRef& row, const QString& article);
    bool saveRun(ExportRun& run, const std::optional<QList<store::Bookmark>>& selected, bool includePictures);
    // The standard message's root and header; throws when the schemas are missing.
    void startStandardMessage(ExportRun& run, const Counterparty& owner);
    // Renames the finished file (or the archive packed from it) to the chosen name.
    bool placeResult(ExportRun& run, const QString& body, const QString& target);
    void loadProductValues(qlonglong productNo, store::ValuesAhead* ahead);
    QString mapValue(int slot, const QString& value);
    ExportRefs& refs();
    void progressMax(int maximum);
    void progressPos(int position);
    void processEvents();

    store::TDM& m_dm;
    platform::Dialogs& m_dialogs;
    PriceProtocol& m_protocol;
    PriceProgress* m_progress;
    ExchangeOptions m_options;
    // The writers' dialect, and their problems to OnWriterError.
    onix::WriteContext m_write;
    std::unique_ptr<ExportRefs> m_refs;
    std::unique_ptr<ProductData> m_product;
    QString m_savedFile;
    int m_loaded = 0;
    bool m_refuseStandard = false;
    bool m_checkedStandard = false;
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

} // namespace tomarel::pricelist
