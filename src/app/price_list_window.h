#pragma once

#include "store/dataset_model.h"

#include <QMainWindow>
#include <QTimer>
#include <memory>

class QLabel;
class QTableView;

namespace tomarel::platform {
class Dialogs;
class SettingsStore;
} // namespace tomarel::platform

namespace tomarel::store {
class Dataset;
class TDM;
} // namespace tomarel::store

namespace tomarel::app {

// "АРМ Tomarel" + five spaces + "Версия " + "3.5".
QString PlainWindowCaption();

// The price list's grid columns over `tbPublication`, rows tinted by
// product status; the header names each column's field (FieldNameRole).
class PlainPriceListModel : public store::DatasetModel {
    Q_OBJECT

public:
    explicit PlainPriceListModel(store::Dataset* publication, QObject* parent = nullptr);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

// A plain main window (the full one is TfmTomarelMain): caption, the price-list grid
// "grPricelist", a status bar with the row count. The catalogue opens
// through TDM 100 ms after the window is shown.
class PriceListWindow : public QMainWindow {
    Q_OBJECT

public:
    PriceListWindow(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                    QWidget* parent = nullptr);
    ~PriceListWindow() override;

    QTableView* grid() const { return m_grid; }
    // Null until the start step has opened the list.
    PlainPriceListModel* model() const { return m_model.get(); }
    // True once the start step has opened the list.
    bool isListOpen() const { return m_listOpen; }

    // The start step; runs once (the timer calls it).
    void tmStartTimer();

Q_SIGNALS:
    // After the start step: true when the list is open.
    void startFinished(bool listOpen);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void saveLayout();
    void refreshStatusBar();

    store::TDM& m_dm;
    platform::SettingsStore& m_settings;
    platform::Dialogs& m_dialogs;
    std::unique_ptr<PlainPriceListModel> m_model;
    QTableView* m_grid = nullptr;
    QLabel* m_rowCount = nullptr;
    QTimer m_tmStart;
    bool m_started = false;
    bool m_listOpen = false;
    bool m_layoutSaved = false;
    bool m_columnsLoaded = false;
};

} // namespace tomarel::app
