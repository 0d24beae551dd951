#pragma once

#include "pricelist/price_protocol.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tomarel::platform {
class Dialogs;
}

namespace tomarel::app {

// "Загрузка прайс-листа": asked by the price-list import for each article
// that is already in the catalogue. One dialog serves a whole import, so the
// boxes keep the last choice.
class TfmConfirmPrice : public QDialog, public pricelist::OverwriteQuestion {
    Q_OBJECT
public:
    // Dialog result codes of the buttons.
    enum Result { ResultYesForAll = 1, ResultCancel = 2, ResultYes = 6, ResultNo = 7 };

    TfmConfirmPrice(platform::Dialogs& dialogs, QWidget* parent = nullptr);

    // Shows the dialog modally for the article.
    pricelist::OverwriteChoice AskOverwrite(const QString& article) override;

    // The pieces, for tests and the main window.
    QLabel* header() const { return m_header; }
    QCheckBox* allFields() const { return m_all; }
    QCheckBox* prices() const { return m_prices; }
    QCheckBox* pack() const { return m_pack; }
    QCheckBox* stock() const { return m_stock; }
    QCheckBox* gtd() const { return m_gtd; }
    QPushButton* yesForAllButton() const { return m_yesAll; }
    QPushButton* yesButton() const { return m_yes; }
    QPushButton* noButton() const { return m_no; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Closes with the button's result unless "Да"/"Да для всех" has no box checked.
    void press(int result);
    // The choice the dialog closed with.
    pricelist::OverwriteChoice choice() const;

private:
    void allToggled(bool checked);
    void partToggled(bool checked);

    platform::Dialogs& m_dialogs;
    QLabel* m_header;
    QCheckBox* m_all;
    QCheckBox* m_prices;
    QCheckBox* m_pack;
    QCheckBox* m_stock;
    QCheckBox* m_gtd;
    QPushButton* m_yesAll;
    QPushButton* m_yes;
    QPushButton* m_no;
    QPushButton* m_cancel;
    bool m_syncing = false;
};

} // namespace tomarel::app
