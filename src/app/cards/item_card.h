#pragma once

// The product card "Карточка описания": the window of the card edit
// (catalogue/item_edit.h). It edits the current row of tbPublication and the
// two working attribute sets in place; what it stores, and when, is the card
// edit's business, apart from the picture commands, which write at once.

#include "catalogue/item_edit.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QTableView;
class QToolButton;
class QPushButton;

namespace tomarel::platform {
class Dialogs;
class SettingsStore;
class Shell;
} // namespace tomarel::platform
namespace tomarel::store {
class Dataset;
class TDM;
} // namespace tomarel::store

namespace tomarel::app {

class AttrGridModel;
class TfmFindRecord;

// The obligation colours of the attribute grids and their legends.
QColor ObligationColour(int obligation);
// A legend label on the obligation's colour, bold for a mandatory one.
QLabel* ObligationLegend(int obligation, const QString& text, QWidget* parent);

class TfmItemCard : public QDialog, public catalogue::CardWindow {
    Q_OBJECT

public:
    TfmItemCard(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs, platform::Shell& shell,
                TfmFindRecord* find, QWidget* parent = nullptr);
    ~TfmItemCard() override;

    std::optional<int> PickType() override;
    bool ShowCard(bool isNew) override;

    // Picture refresh: the product's pictures side by side and their sizes.
    void RefreshPictures();
    // The commands of the card.
    void NewArticle();
    void EnterPrice();
    void LoadPicture(const QString& typeCode);
    void ClearPictures();
    void ShowExample();
    // Double-click on an attribute row, or the key that opens a picker.
    void PickValue(int group);
    // Insert on an attribute row.
    void AddRepeat(int group);
    // Stores the pending attribute rows and the product row; false (with the
    // message shown and the row left in editing) when a check refuses one.
    bool StorePending();

    // Prepares the window on the current product without showing it.
    void Prepare(bool isNew);

    QTabWidget* pgcItemCard() const { return m_pages; }
    // 1: grItemAttrValues, 2: grItemAttrValues2.
    QTableView* grid(int group) const { return group == 1 ? m_grid1 : m_grid2; }
    QLineEdit* edit(const QString& field) const { return m_edits.value(field); }
    QLabel* derived(const QString& field) const { return m_derived.value(field); }
    QComboBox* combo(const QString& field) const { return m_combos.value(field); }
    QCheckBox* cbAllFields() const { return m_cbAll; }
    QPlainTextEdit* dbAnnotation() const { return m_annotation; }
    QPlainTextEdit* helpMemo(int group) const { return group == 1 ? m_help1 : m_help2; }
    QLabel* lbSizes() const { return m_lbSizes; }
    QWidget* pictureBox() const { return m_pictureBox; }
    QWidget* pnItemAnnot() const { return m_pnItemAnnot; }
    QToolButton* btNewArticle() const { return m_btNewArticle; }
    QToolButton* btPrice() const { return m_btPrice; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createGeneralPage();
    QWidget* createBibliographyPage();
    QWidget* createBibliography2Page();
    QWidget* createGoodsPage();
    QWidget* createCoverPage();
    QTableView* createAttrGrid(int group, QWidget* parent);
    QLineEdit* addEdit(const QString& field, bool number);
    void fieldEdited(const QString& field, const QString& text, bool number);
    // The typed numbers read whole; false, with the field named, for one that is no number of its column.
    bool storeTypedNumbers();
    void showRecord();
    void showDerived();
    void applyObligationFilter();
    void followSet(int group);
    bool attrKey(int group, QKeyEvent* key, bool inEditor);
    void moveDown(int group);
    store::Dataset& work(int group) const;
    store::Dataset& publication() const;
    qlonglong productNo() const;

    store::TDM& m_dm;
    platform::SettingsStore& m_settings;
    platform::Dialogs& m_dialogs;
    platform::Shell& m_shell;
    TfmFindRecord* m_find;
    bool m_relativePictures = false;
    bool m_showing = false;

    QTabWidget* m_pages = nullptr;
    QTableView* m_grid1 = nullptr;
    QTableView* m_grid2 = nullptr;
    AttrGridModel* m_model1 = nullptr;
    AttrGridModel* m_model2 = nullptr;
    QPlainTextEdit* m_help1 = nullptr;
    QPlainTextEdit* m_help2 = nullptr;
    QPlainTextEdit* m_annotation = nullptr;
    QWidget* m_pnItemAnnot = nullptr;
    QCheckBox* m_cbAll = nullptr;
    QHash<QString, QLineEdit*> m_edits;
    QHash<QString, QLabel*> m_derived;
    QHash<QString, QComboBox*> m_combos;
    QLabel* m_lbCreated = nullptr;
    QLabel* m_lbUpdated = nullptr;
    QToolButton* m_btNewArticle = nullptr;
    QToolButton* m_btPrice = nullptr;
    QScrollArea* m_pictureArea = nullptr;
    QWidget* m_pictureBox = nullptr;
    QLabel* m_lbSizes = nullptr;
};

} // namespace tomarel::app
