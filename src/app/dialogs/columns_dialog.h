#pragma once

#include <QDialog>

class QListWidget;
class QTableView;

namespace tomarel::platform {
class Dialogs;
}

namespace tomarel::app {

inline const QString kMsgNoColumnChecked = QStringLiteral("Должно быть отмечено хотя бы одно поле");

// "Поля таблицы": one line per column of the grid in display order, ticked
// when the column is visible.
class TfmGridColumns : public QDialog {
    Q_OBJECT

public:
    TfmGridColumns(QTableView& grid, platform::Dialogs& dialogs, QWidget* parent = nullptr);

    QListWidget* lbColumns() const { return m_list; }
    void SetAllChecks(bool checked);
    // Refuses an empty choice; otherwise applies it and closes.
    void accept() override;

private:
    QTableView& m_grid;
    platform::Dialogs& m_dialogs;
    QListWidget* m_list = nullptr;
};

// True on OK, when the grid's column visibility has been set from the choice.
bool ChooseColumns(QTableView& grid, platform::Dialogs& dialogs, QWidget* parent = nullptr);

} // namespace tomarel::app
