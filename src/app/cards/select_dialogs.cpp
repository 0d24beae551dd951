/*
 * Runs modal grids over database sets and turns the chosen row into a value. PickerDialog keeps
 * grid and set on the same row in both directions: a move in the grid sets the model's current
 * row, while a move in the set or a model reset goes through followSet. The concrete pickers add
 * their columns, opening, sorting and search, and end their constructors with restoreLayout. After
 * OK the result is read from the set's current row, not from the grid, and the classifier and
 * dictionary pickers pass it to StoreWorkValue.
 */
#include "app/cards/select_dialogs.h"

#include "app/dialogs/find_dialog.h"
#include "app/widgets/layout.h"
#include "app/desktop/qt_dialogs.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"

#include <QAction>
#include <QBrush>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tomarel::app {

bool StoreWorkValue(store::Dataset& work, const QString& value, platform::Dialogs& dialogs)
{
    // Without an open set and a current row there is nothing to store into; the caller gets false
    // and no message.
    if (!work.isOpen() || work.isEmpty())
        return false;
    try {
        // The row may still be in editing, for example after an earlier value was refused, and
        // that edit is then continued.
        if (!work.isEditing())
            work.edit();
        work.setValue(QStringLiteral("CURR_VALUE"), value);
        work.post();
    } catch (const platform::TomarelError& e) {
        dialogs.error(e.text());
        return false;
    }
    return true;
}

void PickerModel::setBoldField(const QString& field)
{
    m_boldField = field;
    // With no columns the last section would be -1, which is no valid range for the signal.
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant PickerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range is checked before column(section) is asked. With columns GROUP_INDEX and GROUP_ID
    // and the bold field GROUP_ID, section 0 gets a plain font and section 1 a bold one; an empty
    // bold field leaves all titles plain.
    if (role == Qt::FontRole && orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        QFont f;
        f.setBold(!m_boldField.isEmpty() && column(section).field == m_boldField);
        return f;
    }
    return GridModel::headerData(section, orientation, role);
}

// Keeps references to the set and the settings without owning them; the settings must outlive the
// dialog, since the destructor saves through them.
PickerDialog::PickerDialog(const QString& name, const QString& caption, store::Dataset& set,
                           const QList<store::GridColumn>& columns, platform::SettingsStore& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_set(&set)
{
    setObjectName(name);
    setWindowTitle(caption);
    resize(460, 420);
    auto* box = new QVBoxLayout(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grList"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->installEventFilter(this);
    box->addWidget(m_grid, 1);
    auto* foot = new QHBoxLayout;
    m_btFind = new QPushButton(QStringLiteral("Поиск..."), this);
    m_btFind->setObjectName(QStringLiteral("btFind"));
    // Push buttons in a dialog are auto-default otherwise, and Enter could then start a search
    // instead of confirming the choice.
    m_btFind->setAutoDefault(false);
    // Stays hidden until enableSearch is called, so a picker without search shows no dead button.
    m_btFind->hide();
    foot->addWidget(m_btFind);
    foot->addStretch();
    box->addLayout(foot);
    addOkCancel(this, box);
    connect(m_grid, &QTableView::doubleClicked, this, &QDialog::accept);

    m_model = new PickerModel(&set, this);
    m_model->setColumns(columns);
    m_grid->setModel(m_model);
    ApplyDesignedColumns(*m_grid);
    // setModel gives the view a new selection model, so this connection has to come after it;
    // replacing the model later would lose it.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, m_model,
            [this](const QModelIndex& index) {
                if (index.isValid())
                    m_model->setCurrentRow(index.row());
            });
    // followSet moves the grid only when the rows differ, which keeps the two directions from
    // triggering each other endlessly.
    connect(m_model, &store::DatasetModel::currentRowChanged, this, [this] { followSet(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { followSet(); });
}

// Saves the layout however the dialog was closed, by OK or by cancel. The grid is still alive
// here, because child widgets are deleted later, in the base destructor.
PickerDialog::~PickerDialog()
{
    SavePlacement(m_settings, { this });
    SaveGridColumns(m_settings, { m_grid });
}

void PickerDialog::restoreLayout()
{
    LoadPlacement(m_settings, { this });
    LoadGridColumns(m_settings, { m_grid });
    // The set may have had a current row before the connections were made, so the grid is brought
    // onto it once by hand.
    followSet();
}

void PickerDialog::followSet()
{
    // A closed set counts as row -1. That, or a row beyond the model's count, leaves the grid as
    // it is.
    const int row = m_set->isOpen() ? m_set->currentRow() : -1;
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The current column is kept, so following the set does not throw the user back to the first
    // column; 0 is used only when the grid has no current cell.
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || current.row() != row)
        m_grid->setCurrentIndex(m_model->index(row, current.isValid() ? current.column() : 0));
}

void PickerDialog::enableSearch(TfmFindRecord* find, const QString& field)
{
    // A find dialog passed in stays the caller's and must outlive the picker; one made here is a
    // child of the picker and is deleted with it.
    m_find = find ? find : new TfmFindRecord(this);
    m_findField = field;
    m_btFind->show();
    connect(m_btFind, &QPushButton::clicked, this, [this] { search(QString()); });
    auto* act = new QAction(QStringLiteral("Поиск..."), this);
    act->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // Lets Ctrl+F work wherever the focus is in this window, not only in the grid.
    act->setShortcutContext(Qt::WindowShortcut);
    connect(act, &QAction::triggered, this, [this] { search(QString()); });
    addAction(act);
}

void PickerDialog::search(const QString& startText)
{
    if (!m_find)
        return;
    m_find->FindInDataset(m_set, m_findField, startText);
    followSet();
}

bool PickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress && m_find) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Codes up to 31 are control characters, so Enter (13) and Escape (27) still reach the
        // dialog, while "a" (97) starts a search. Keys held with Ctrl or Alt are left to
        // shortcuts, and keys such as the arrows give no text and go on to the grid.
        const QString text = key->text();
        // A printable character starts the search with it.
        if (text.size() == 1 && text.at(0).unicode() > 31 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            search(text);
            // Consumes the key, otherwise the grid's built-in keyboard search would react to it as
            // well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- description type ------------------------------------------------------

TfmSelectType::TfmSelectType(store::TDM& dm, platform::SettingsStore& settings, QWidget* parent)
    : PickerDialog(QStringLiteral("fmSelectType"), QStringLiteral("Выбор типа описания"), dm.tbDescrTypes(),
                   { { QStringLiteral("TYPE_ID"), QStringLiteral("Тип описания"), 400 } }, settings, parent)
    , m_dm(dm)
{
    store::Dataset& types = m_dm.tbDescrTypes();
    if (!types.isOpen())
        types.open();
    m_model->setColumns(m_model->columns()); // the set may have just opened
    ApplyDesignedColumns(*m_grid);
    restoreLayout();
}

std::optional<int> TfmSelectType::pick()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    store::Dataset& types = m_dm.tbDescrTypes();
    // OK can also be pressed on an empty list, which gives the same empty result as a cancel.
    if (!types.isOpen() || types.isEmpty() || types.currentRow() < 0)
        return std::nullopt;
    return types.value(QStringLiteral("TYPE_NO")).toInt();
}

// ---- classifier ------------------------------------------------------------

TfmSelectKTK::TfmSelectKTK(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                           TfmFindRecord* find, QWidget* parent)
    : PickerDialog(QStringLiteral("fmSelectKTK"), QStringLiteral("Выбор KTK"), dm.tbKTK(),
                   { { QStringLiteral("GROUP_INDEX"), QStringLiteral("Индекс КТК"), 100 },
                     { QStringLiteral("GROUP_ID"), QStringLiteral("Наименование"), 320 } },
                   settings, parent)
    , m_dm(dm)
    , m_dialogs(dialogs)
{
    // Colour is only a hint: a red group can still be selected, and run refuses it after OK.
    m_model->setRoleHook([this](const store::RowRef& row, const QString&, int role) -> QVariant {
        if (role == Qt::ForegroundRole && !row.value(QStringLiteral("ALLOW_ASSIGNMENT")).toBool())
            return QBrush(Qt::red);
        return {};
    });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        store::Dataset& ktk = m_dm.tbKTK();
        // Remembered before sortBy, since the set may stand on another row once the list has been
        // opened in the new order. An invalid value means there was no row to return to.
        const QVariant group = ktk.isOpen() && !ktk.isEmpty() ? ktk.value(QStringLiteral("GROUP_INDEX")) : QVariant();
        sortBy(m_model->column(column).field);
        if (group.isValid())
            ktk.locate(QStringLiteral("GROUP_INDEX"), group);
        followSet();
    });
    enableSearch(find, QStringLiteral("GROUP_ID"));
    // Must come before restoreLayout, so that its followSet finds the list already loaded.
    sortBy(QStringLiteral("GROUP_INDEX"));
    restoreLayout();
}

// The ordering is left to OpenKtkList rather than to the grid; the bold title shows which field is
// in force.
void TfmSelectKTK::sortBy(const QString& field)
{
    m_sortField = field;
    m_dm.OpenKtkList(field);
    m_model->setBoldField(field);
}

bool TfmSelectKTK::run()
{
    if (exec() != QDialog::Accepted)
        return false;
    store::Dataset& ktk = m_dm.tbKTK();
    if (!ktk.isOpen() || ktk.isEmpty())
        return false;
    // Checked when the dialog has already closed, so a refusal ends the run with false and leaves
    // the working row untouched.
    if (!ktk.value(QStringLiteral("ALLOW_ASSIGNMENT")).toBool()) {
        m_dialogs.error(pickmsg::KtkRefused, platform::kCaptionError);
        return false;
    }
    QString index = ktk.value(QStringLiteral("GROUP_INDEX")).toString();
    // The dots only separate levels and are not stored: "12.34.5" becomes "12345".
    index.remove(QLatin1Char('.'));
    return StoreWorkValue(m_dm.tbAttrValuesTemp(), index, m_dialogs);
}

// ---- dictionary value ------------------------------------------------------

TfmSelectAttrValue::TfmSelectAttrValue(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                                       TfmFindRecord* find, QWidget* parent)
    : PickerDialog(QStringLiteral("fmSelectAttrValue"), QStringLiteral("Выбор значения из словаря"), dm.tbDictionary(),
                   { { QStringLiteral("ATTR_VALUE"), QStringLiteral("Значение"), 200 },
                     { QStringLiteral("BIG_ATTR_VALUE"), QStringLiteral("Примечание"), 220 } },
                   settings, parent)
    , m_dm(dm)
    , m_dialogs(dialogs)
{
    // Listed as the form has them; they do nothing.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->addAction(new QAction(QStringLiteral("Добавить..."), m_grid));
    m_grid->addAction(new QAction(QStringLiteral("Удалить..."), m_grid));
    enableSearch(find, QStringLiteral("ATTR_VALUE"));
    m_model->setColumns(m_model->columns());
    ApplyDesignedColumns(*m_grid);
    restoreLayout();
}

bool TfmSelectAttrValue::run(const QString& attrID)
{
    if (exec() != QDialog::Accepted)
        return false;
    store::Dataset& dict = m_dm.tbDictionary();
    if (!dict.isOpen() || dict.isEmpty())
        return false;
    // The attribute ID does not filter the list; it only decides which of the two working sets
    // takes the value.
    store::Dataset& work = store::TDM::IsGroupA(attrID) ? m_dm.tbAttrValuesTemp2() : m_dm.tbAttrValuesTemp();
    return StoreWorkValue(work, dict.value(QStringLiteral("ATTR_VALUE")).toString(), m_dialogs);
}

} // namespace tomarel::app
