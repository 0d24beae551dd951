#pragma once

// The order and waybill messages of the orders and waybills tabs: an order
// file loaded into the catalogue, the current order or waybill saved as a
// file. The element trees are onix/order_messages.h; this side reads the
// catalogue, asks its questions through Dialogs and stores.

#include <QString>

#include <functional>

namespace tomarel::onix {
class TXMLDocument;
}
namespace tomarel::platform {
class Dialogs;
}
namespace tomarel::store {
class TDM;
}

namespace tomarel::trade {

namespace trademsg {
inline const QString NotAnOrder = QStringLiteral("Данный документ (файл XML) не является заказом");
inline const QString NoPositions = QStringLiteral("Нет позиций в заказе");
inline const QString NoHeader = QStringLiteral("Ошибка чтения заголовка ONIX сообщения");
inline const QString MissingArticle =
    QStringLiteral("Товар в артикулом %1 отсутствует в Вашей базе данных. Продолжить загрузку других товаров?");
inline const QString OrderLoaded = QStringLiteral("Заказ успешно загружен");
inline const QString OrderSaved = QStringLiteral("Заказ успешно сохранен");
inline const QString SupplySaved = QStringLiteral("Накладная успешно сохранена");
inline const QString XmlFilter = QStringLiteral("*.xml|*.xml");
inline const QString LoadOrderCaption = QStringLiteral("Загрузить заказ из файла...");
inline const QString SaveOrderCaption = QStringLiteral("Сохранить заказ в файл...");
inline const QString SaveSupplyCaption = QStringLiteral("Сохранить накладную в файл...");
// Our own text for a failure the system leaves unnamed.
inline const QString CannotWrite = QStringLiteral("Не удается записать файл: ");
} // namespace trademsg

// Where a long run shows how far it is (the tab's progress bar); it may let
// the GUI process pending events.
using Progress = std::function<void(int position, int maximum)>;

// The exchange object of one order or waybill command.
class TTomarelXML {
public:
    TTomarelXML(store::TDM& dm, platform::Dialogs& dialogs, Progress progress = {});

    // Needs the recipient's row. Asks for the file, then LoadOrderFile.
    bool LoadOrder();
    // True when the order was stored (loadedOrderNo()). The three checks of
    // the file and database errors throw platform::TomarelError; an article
    // not in the catalogue asks whether to go on, and anything but Yes
    // stores nothing. The whole order is one transaction.
    bool LoadOrderFile(const QString& fileName);
    qlonglong loadedOrderNo() const { return m_orderNo; }
    const QString& loadedOrderName() const { return m_orderName; }

    // The current order of tbOrders with its lines; false without a message
    // when a row or set it needs is missing or the dialog was cancelled.
    bool SaveOrder();
    // The current waybill of tbSupply with its lines; its status is the caller's.
    bool SaveSupply();
    // The file the last save wrote.
    const QString& savedFile() const { return m_savedFile; }

private:
    // Asks for the file under the document's number and writes it.
    bool saveDocument(const onix::TXMLDocument& doc, const QString& caption, const QString& number);
    void progress(int position, int maximum);

    store::TDM& m_dm;
    platform::Dialogs& m_dialogs;
    Progress m_progress;
    qlonglong m_orderNo = 0;
    QString m_orderName;
    QString m_savedFile;
};

// The current waybill gets status 2 (saved).
void MarkSupplySaved(store::TDM& dm);

// The tabs' commands: the operation, its success box, and for the waybill
// its status.
bool LoadOrderCommand(store::TDM& dm, platform::Dialogs& dialogs, const Progress& progress = {});
bool SaveOrderCommand(store::TDM& dm, platform::Dialogs& dialogs, const Progress& progress = {});
bool SaveSupplyCommand(store::TDM& dm, platform::Dialogs& dialogs, const Progress& progress = {});

} // namespace tomarel::trade
