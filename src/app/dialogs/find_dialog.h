#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace tomarel::store {
class Dataset;
}

namespace tomarel::app {

// "Поиск": lives for the whole run, so its options and the data set and
// field of its last use stay between uses.
class TfmFindRecord : public QDialog {
    Q_OBJECT

public:
    explicit TfmFindRecord(QWidget* parent = nullptr);

    // Remembers the data set and field, puts the start text into the field
    // (searching at once when "Автопоиск при вводе" is on) and shows the
    // dialog modally.
    void FindInDataset(store::Dataset* dataset, const QString& fieldName, const QString& startText);
    // The same without showing the dialog (the caller shows it).
    void Prepare(store::Dataset* dataset, const QString& fieldName, const QString& startText);
    // Moves the data set to the first matching record; leaves it where it is
    // when none matches; errors of the search are ignored.
    void LocateNow();

    QLineEdit* edFind() const { return m_edFind; }
    QRadioButton* rbWholeField() const { return m_whole; }
    QRadioButton* rbFieldStart() const { return m_start; }
    QCheckBox* cbRegistr() const { return m_cbRegistr; }
    QCheckBox* cbAuto() const { return m_cbAuto; }

    void accept() override;

private:
    QPointer<store::Dataset> m_dataset;
    QString m_field;
    QLineEdit* m_edFind = nullptr;
    QRadioButton* m_whole = nullptr;
    QRadioButton* m_start = nullptr;
    QCheckBox* m_cbRegistr = nullptr;
    QCheckBox* m_cbAuto = nullptr;
};

} // namespace tomarel::app
