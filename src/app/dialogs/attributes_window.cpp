// Attribute administration: the list of attributes over tbAttributes, the
// matrix of bindings built from tbDescrTypes, tbAttributes and
// tbAllAttrByType, and the binding editor behind each of its cells.

#include "app/dialogs/attributes_window.h"

#include "app/cards/item_card.h"
#include "app/widgets/frozen_panes.h"
#include "app/widgets/layout.h"
#include "app/desktop/qt_dialogs.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "store/dataset/dataset.h"
#include "store/tdm.h"
#include "values/numbers.h"

#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tomarel::app {

namespace {

// Item role for the obligation number of a bound matrix cell. A cell with no valid data under this
// role counts as unbound, so unbinding has to clear it and not set it to 0.
constexpr int kObligationRole = Qt::UserRole + 1;

} // namespace

// ---- binding editor ----------------------------------------------------------

TfmAttrByTypesCard::TfmAttrByTypesCard(store::TDM& dm, platform::SettingsStore& settings, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_settings(settings)
{
    setObjectName(QStringLiteral("fmAttrByTypesCard"));
    setWindowTitle(QStringLiteral("Атрибут для типа описания"));
    auto* box = new QVBoxLayout(this);
    auto* header = new QFrame(this);
    header->setStyleSheet(QStringLiteral("QFrame { background: white; }"));
    auto* headerBox = new QVBoxLayout(header);
    auto* title = new QLabel(QStringLiteral("Параметры атрибута для типа описания"), header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    headerBox->addWidget(title);
    auto* hint = new QLabel(QStringLiteral("Введите или измените параметры привязки атрибута к типу описания. Для "
                                           "отмены привязки удалите порядковый номер."),
                            header);
    hint->setWordWrap(true);
    headerBox->addWidget(hint);
    box->addWidget(header);
    auto* form = new QFormLayout;
    m_type = new QLineEdit(this);
    // Type and attribute identify the binding being edited, so they are shown but can't be
    // changed; only the position and the obligation are input.
    m_type->setReadOnly(true);
    m_attr = new QLineEdit(this);
    m_attr->setReadOnly(true);
    m_position = new QLineEdit(this);
    m_position->setObjectName(QStringLiteral("edPosition"));
    m_obligation = new QComboBox(this);
    m_obligation->setObjectName(QStringLiteral("cbxObligation"));
    form->addRow(QStringLiteral("Тип описания"), m_type);
    form->addRow(QStringLiteral("Атрибут"), m_attr);
    form->addRow(QStringLiteral("Порядковый номер"), m_position);
    form->addRow(QStringLiteral("Обязательность"), m_obligation);
    box->addLayout(form);
    addOkCancel(this, box);
    LoadPlacement(m_settings, { this });
}

// The placement is saved however the editor was closed, on Cancel as well as on OK.
TfmAttrByTypesCard::~TfmAttrByTypesCard() { SavePlacement(m_settings, { this }); }

// Fills the fields from the stored binding, if there is one, and runs the dialog. Nothing is
// written here: after true the caller reads position() and obligation() and stores them itself.
bool TfmAttrByTypesCard::EditBinding(int typeNo, const QString& typeName, const QString& attrID)
{
    m_type->setText(typeName);
    m_attr->setText(attrID);
    store::Dataset& obligations = m_dm.tbOblTypes();
    // Reopened on each call, so the choices come from the table as it stands now.
    obligations.close();
    obligations.open();
    m_obligation->clear();
    for (int r = 0; r < obligations.recordCount(); ++r) {
        const store::RowRef row = obligations.rowAt(r);
        m_obligation->addItem(row.value(QStringLiteral("OBLIGATION_TYPE_ID")).toString(),
                              row.value(QStringLiteral("OBLIGATION_TYPE_NO")).toInt());
    }
    // A combo box selects its first entry when filled, so the choice is cleared. An unbound
    // attribute then starts with no obligation and no position, and nothing from an earlier call
    // stays behind.
    m_obligation->setCurrentIndex(-1);
    m_position->clear();
    // This loads the bindings of one type into tbAllAttrByType, so only the attribute is left to
    // look for in the rows.
    m_dm.OpenAllTypeAttributes(typeNo);
    store::Dataset& bindings = m_dm.tbAllAttrByType();
    for (int r = 0; r < bindings.recordCount(); ++r) {
        const store::RowRef row = bindings.rowAt(r);
        if (row.value(QStringLiteral("ATTR_ID")).toString() != attrID)
            continue;
        m_position->setText(QString::number(row.value(QStringLiteral("SEQUENCE_NO")).toInt()));
        // findData() gives -1 for a number that is not in the list, which leaves the box without a
        // choice.
        m_obligation->setCurrentIndex(m_obligation->findData(row.value(QStringLiteral("OBLIGATION_TYPE_NO")).toInt()));
        break;
    }
    return exec() == QDialog::Accepted;
}

// An empty field or text the parser refuses gives 0, which EditCell() takes as a request to remove
// the binding. Outer spaces are ignored, so " 12 " gives 12.
int TfmAttrByTypesCard::position() const
{
    int value = 0;
    return values::ParseStrictInt(m_position->text().trimmed(), value) ? value : 0;
}

int TfmAttrByTypesCard::obligation() const
{
    // Nothing chosen: the binding is optional, never one without obligation.
    return m_obligation->currentIndex() >= 0 ? m_obligation->currentData().toInt() : 1;
}

// ---- matrix ----------------------------------------------------------------

TfmAttrByDescrTypes::TfmAttrByDescrTypes(store::TDM& dm, platform::SettingsStore& settings,
                                         platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_settings(settings), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("fmAttrByDescrTypes"));
    setWindowTitle(QStringLiteral("Атрибуты типов описания"));
    resize(900, 600);
    auto* box = new QVBoxLayout(this);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("sgAttr"));
    // The headings are ordinary cells: row 0 holds the type names, columns 0 and 1 the attribute
    // IDs and names. Bindings therefore start at row 1, column 2, an offset the other methods rely
    // on.
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Mouse events of a table arrive at its viewport and not at the table itself, so the filter
    // goes there.
    m_grid->viewport()->installEventFilter(this);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(this);
    // The action needs the column that was clicked. eventFilter() has noted it at the right button
    // press, before the menu can be used.
    connect(menu->addAction(QStringLiteral("Ширина столбца...")), &QAction::triggered, this, [this] { AskColumnWidth(); });
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& pos) { menu->popup(m_grid->viewport()->mapToGlobal(pos)); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) { EditCell(row, column); });
    connect(m_grid, &QTableWidget::cellPressed, this, [this](int row, int) { markClickedRow(row); });
    // The IDs, names and type names stay in place while the cells scroll.
    m_panes = new FrozenPanes(*m_grid, 1, 2);
    // The panes are views with viewports of their own, so a press there doesn't reach the grid.
    // They need the same filter and the same row marking as the grid.
    for (QTableView* pane : { m_panes->corner(), m_panes->top(), m_panes->left() }) {
        pane->viewport()->installEventFilter(this);
        connect(pane, &QTableView::pressed, this, [this](const QModelIndex& index) { markClickedRow(index.row()); });
    }
    box->addWidget(m_grid, 1);
    auto* legend = new QHBoxLayout;
    // The numbers are the OBLIGATION_TYPE_NO values that paintCell() colours by; number and
    // caption must stay in step with the table.
    legend->addWidget(ObligationLegend(3, QStringLiteral("Обязательный"), this));
    legend->addWidget(ObligationLegend(2, QStringLiteral("Рекомендуемый"), this));
    legend->addWidget(ObligationLegend(1, QStringLiteral("Необязательный"), this));
    legend->addStretch();
    box->addLayout(legend);
    auto* note = new QLabel(attrmsg::MatrixNote, this);
    note->setWordWrap(true);
    box->addWidget(note);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(close);
    box->addLayout(foot);
    LoadPlacement(m_settings, { this });
    // Comes last because it fills the grid made above, and also sets the widths of the first two
    // columns from the settings.
    BuildMatrix();
}

// Only the widths of the ID and name columns are kept; BuildMatrix() reads them back. The grid is
// still alive here, since child widgets are deleted after this body has run.
TfmAttrByDescrTypes::~TfmAttrByDescrTypes()
{
    SavePlacement(m_settings, { this });
    m_settings.WriteParamInt(platform::param::sgAttrWidth0, m_grid->columnWidth(0));
    m_settings.WriteParamInt(platform::param::sgAttrWidth1, m_grid->columnWidth(1));
}

// Works in two passes: first the headings and an empty item for each cell, then the bindings, type
// by type, put into the items they belong to. It can be called again, as it reopens the tables and
// clears the grid first.
void TfmAttrByDescrTypes::BuildMatrix()
{
    store::Dataset& types = m_dm.tbDescrTypes();
    store::Dataset& attributes = m_dm.tbAttributes();
    types.close();
    types.open();
    attributes.close();
    attributes.open();
    m_types.clear();
    for (int r = 0; r < types.recordCount(); ++r)
        m_types.append({ types.rowAt(r).value(QStringLiteral("TYPE_NO")).toInt(),
                         types.rowAt(r).value(QStringLiteral("TYPE_ID")).toString() });
    m_grid->clear();
    // Two heading columns and one heading row are added: 5 types and 40 attributes make 7 columns
    // and 41 rows.
    m_grid->setColumnCount(2 + int(m_types.size()));
    m_grid->setRowCount(1 + attributes.recordCount());
    const auto fixed = [this](int row, int column, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        // Enabled but not selectable, so the selection can't land on a heading cell.
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().button());
        m_grid->setItem(row, column, item);
    };
    fixed(0, 0, QString());
    fixed(0, 1, QString());
    for (int c = 0; c < m_types.size(); ++c)
        fixed(0, 2 + c, m_types[c].second);
    // Maps an attribute ID to its grid row. Keys are in upper case on both sides, so a binding
    // that spells the ID in another case still finds its row.
    QHash<QString, int> rowOfAttr;
    for (int r = 0; r < attributes.recordCount(); ++r) {
        const store::RowRef row = attributes.rowAt(r);
        const QString id = row.value(QStringLiteral("ATTR_ID")).toString();
        fixed(1 + r, 0, id);
        fixed(1 + r, 1, row.value(QStringLiteral("ATTR_NAME")).toString());
        rowOfAttr.insert(id.toUpper(), 1 + r);
        for (int c = 0; c < m_types.size(); ++c) {
            // Unbound cells get an item too: paintCell() skips a cell without one, and EditCell()
            // uses the item without checking for null.
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_grid->setItem(1 + r, 2 + c, item);
        }
    }
    for (int c = 0; c < m_types.size(); ++c) {
        // Each call refills the same tbAllAttrByType for another type, so its rows have to be used
        // up before the next turn of the loop.
        m_dm.OpenAllTypeAttributes(m_types[c].first);
        store::Dataset& bindings = m_dm.tbAllAttrByType();
        for (int b = 0; b < bindings.recordCount(); ++b) {
            const store::RowRef binding = bindings.rowAt(b);
            const auto at = rowOfAttr.constFind(binding.value(QStringLiteral("ATTR_ID")).toString().toUpper());
            if (at == rowOfAttr.constEnd())
                continue; // disabled, or of group A
            QTableWidgetItem* item = m_grid->item(*at, 2 + c);
            item->setText(QString::number(binding.value(QStringLiteral("SEQUENCE_NO")).toInt()));
            item->setData(kObligationRole, binding.value(QStringLiteral("OBLIGATION_TYPE_NO")).toInt());
            // Painted after the role is set, because the colour and the bold face are derived from
            // it.
            paintCell(*at, 2 + c);
        }
    }
    // 55 and 180 pixels apply until widths have been saved.
    m_grid->setColumnWidth(0, m_settings.ReadParamInt(platform::param::sgAttrWidth0, 55));
    m_grid->setColumnWidth(1, m_settings.ReadParamInt(platform::param::sgAttrWidth1, 180));
}

// Tells an unbound cell from a bound one by whether the role holds valid data, not by the number.
// A missing item also counts as unbound.
std::optional<int> TfmAttrByDescrTypes::cellObligation(int row, int column) const
{
    const QTableWidgetItem* item = m_grid->item(row, column);
    if (!item || !item->data(kObligationRole).isValid())
        return std::nullopt;
    return item->data(kObligationRole).toInt();
}

// Derives a binding cell's look from its obligation role and m_clickedRow, so it must be called
// after either changes. Heading cells are left alone.
void TfmAttrByDescrTypes::paintCell(int row, int column)
{
    QTableWidgetItem* item = m_grid->item(row, column);
    if (!item || row == 0 || column < 2)
        return;
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const std::optional<int> obligation = cellObligation(row, column);
    QFont f = m_grid->font();
    // An empty optional never equals 3, so unbound cells stay in the normal face.
    f.setBold(obligation == 3);
    item->setFont(f);
    // The obligation colour wins over the mark of the clicked row. In a marked row only cells
    // without such a colour show the mark; elsewhere they go back to the plain background.
    if (obligation && ObligationColour(*obligation).isValid())
        item->setBackground(ObligationColour(*obligation));
    else if (row == m_clickedRow)
        item->setBackground(palette().toolTipBase());
    else
        item->setBackground(QBrush());
}

// Moves the row mark by repainting the old and the new row. A press on heading row 0 just removes
// the mark, because paintCell() ignores that row.
void TfmAttrByDescrTypes::markClickedRow(int row)
{
    // The new row is stored before any painting. Going from row 3 to row 5, paintCell(3, c)
    // already sees 5 as the clicked row and so clears the mark on 3.
    const int before = std::exchange(m_clickedRow, row);
    for (int c = 2; c < m_grid->columnCount(); ++c) {
        // Before the first click the old row is -1, and 0 is the heading row; neither has a mark
        // to remove.
        if (before > 0)
            paintCell(before, c);
        paintCell(row, c);
    }
}

// Runs the editor for the cell and, on OK, writes the result to the store and then to the grid.
// Only this cell is updated; the matrix is not rebuilt.
void TfmAttrByDescrTypes::EditCell(int row, int column)
{
    // Headings and positions outside the grid have no binding to edit.
    if (row <= 0 || column <= 1 || row >= m_grid->rowCount() || column >= m_grid->columnCount())
        return;
    const QString typeName = m_grid->item(0, column)->text();
    // Stays -1 when no type bears the heading's name, and then nothing is opened.
    int typeNo = -1;
    for (const auto& [no, name] : std::as_const(m_types))
        if (name == typeName) {
            typeNo = no; // the first type of that name
            break;
        }
    if (typeNo < 0)
        return;
    const QString attr = m_grid->item(row, 0)->text();
    TfmAttrByTypesCard card(m_dm, m_settings, this);
    if (!card.EditBinding(typeNo, typeName, attr))
        return;
    QTableWidgetItem* item = m_grid->item(row, column);
    const int position = card.position();
    // The store call comes before the cell changes in both branches. If it throws, the message is
    // shown and the cell keeps its old number and obligation.
    try {
        // An emptied position field arrives as 0 and unbinds the attribute. Position 4 with
        // obligation 3 is stored instead, and the cell then shows a bold 4.
        if (position <= 0) {
            m_dm.RemoveTypeAttribute(typeNo, attr);
            item->setText(QString());
            // An invalid variant, not 0, makes cellObligation() report the cell as unbound again.
            item->setData(kObligationRole, QVariant());
        } else {
            m_dm.SetTypeAttribute(typeNo, attr, position, card.obligation());
            item->setText(QString::number(position));
            item->setData(kObligationRole, card.obligation());
        }
    } catch (const platform::TomarelError& e) {
        m_dialogs.error(e.text());
    }
    paintCell(row, column);
}

void TfmAttrByDescrTypes::AskColumnWidth()
{
    // The column is -1 until a right click has been noted, and also after one to the right of the
    // last column.
    if (m_rightColumn < 0 || m_rightColumn >= m_grid->columnCount())
        return;
    const std::optional<QString> text
        = m_dialogs.inputLine(attrmsg::WidthCaption, attrmsg::WidthPrompt, QString::number(m_grid->columnWidth(m_rightColumn)));
    int width = 0;
    // No answer, text that is not a number, and zero or negative widths all leave the column as it
    // is.
    if (text && values::ParseStrictInt(text->trimmed(), width) && width > 0)
        m_grid->setColumnWidth(m_rightColumn, width);
}

// Only notes the column under a right button press and never consumes the event, so selection and
// the context menu work as usual.
bool TfmAttrByDescrTypes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The cast gives all four pointers one type, which the braced list needs.
        for (QTableView* view : { static_cast<QTableView*>(m_grid), m_panes->corner(), m_panes->top(), m_panes->left() })
            if (watched == view->viewport() && mouse->button() == Qt::RightButton)
                m_rightColumn = view->columnAt(int(mouse->position().x()));
    }
    return QDialog::eventFilter(watched, event);
}

// ---- attribute list ----------------------------------------------------------

TfmAttributes::TfmAttributes(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                             QWidget* parent)
    : QDialog(parent), m_dm(dm), m_settings(settings), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("fmAttributes"));
    setWindowTitle(QStringLiteral("Атрибуты"));
    resize(520, 520);
    auto* box = new QVBoxLayout(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grAttributes"));
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    box->addWidget(m_grid, 1);
    box->addWidget(new QLabel(QStringLiteral("Описание"), this));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("dbAttrDescr"));
    box->addWidget(m_memo);

    // One menu serves both the button and the right click on the grid.
    m_functions = new QMenu(this);
    connect(m_functions->addAction(QStringLiteral("Добавить")), &QAction::triggered, this, [this] { AddAttribute(); });
    connect(m_functions->addAction(QStringLiteral("Удалить...")), &QAction::triggered, this,
            [this] { DeleteAttribute(); });
    connect(m_functions->addAction(QStringLiteral("Атрибуты для типов описания...")), &QAction::triggered, this,
            [this] { OpenMatrix(); });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_functions->popup(m_grid->viewport()->mapToGlobal(pos)); });
    auto* foot = new QHBoxLayout;
    auto* functions = new QPushButton(QStringLiteral("Функции"), this);
    functions->setMenu(m_functions);
    foot->addWidget(functions);
    foot->addStretch();
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    foot->addWidget(close);
    box->addLayout(foot);

    store::Dataset& attributes = m_dm.tbAttributes();
    // The table is opened before the model is set up on it. It belongs to the shared data module,
    // so the matrix opened from here works on the same dataset.
    attributes.close();
    attributes.open();
    m_model = new GridModel(&attributes, this);
    m_model->setColumns({ { QStringLiteral("ATTR_ID"), QStringLiteral("ID"), 80 },
                          { QStringLiteral("ATTR_NAME"), QStringLiteral("Наименование"), 340 } });
    // Setting a model gives the view a new selection model, so the connection to selectionModel()
    // below has to come after this.
    m_grid->setModel(m_model);
    ApplyDesignedColumns(*m_grid);
    // Grid and model follow each other's current row, and the comparison on each side stops the
    // exchange. A click on row 4 moves the model to 4; its signal finds the grid already there and
    // only refreshes the description.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() != m_model->currentRow())
            m_model->setCurrentRow(index.row());
    });
    connect(m_model, &store::DatasetModel::currentRowChanged, this, [this](int row) {
        if (row >= 0 && m_grid->currentIndex().row() != row)
            m_grid->setCurrentIndex(m_model->index(row, 0));
        showDescription();
    });
    // After a reset the text shown may belong to a row that is gone, so it is read again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { showDescription(); });
    connect(m_model, &store::DatasetModel::errorOccurred, this, [this](const QString& text) { m_dialogs.error(text); });
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        store::Dataset& a = m_dm.tbAttributes();
        // Text set by showDescription() is not user input and must not start an edit. With no
        // record there is nothing to write to either.
        if (m_showing || !a.isOpen() || a.isEmpty())
            return;
        // The first keystroke opens the edit and later ones only update the value. It stays
        // pending until AddAttribute() or OpenMatrix() posts it, or until it is cancelled.
        if (!a.isEditing())
            a.edit();
        a.setValue(QStringLiteral("ATTR_DESCR"), m_memo->toPlainText());
    });
    LoadPlacement(m_settings, { this });
    // Comes after ApplyDesignedColumns(), so saved columns take precedence over the designed
    // widths.
    LoadGridColumns(m_settings, { m_grid });
    showDescription();
}

TfmAttributes::~TfmAttributes()
{
    SavePlacement(m_settings, { this });
    SaveGridColumns(m_settings, { m_grid });
}

void TfmAttributes::showDescription()
{
    const store::Dataset& a = m_dm.tbAttributes();
    // setPlainText() emits textChanged at once. Without the flag, merely moving to another row
    // would put the dataset into edit mode.
    m_showing = true;
    m_memo->setPlainText(a.isOpen() && a.currentRow() >= 0 ? a.value(QStringLiteral("ATTR_DESCR")).toString()
                                                           : QString());
    m_showing = false;
}

void TfmAttributes::AddAttribute()
{
    store::Dataset& a = m_dm.tbAttributes();
    try {
        // A pending edit is posted first. If that fails, the exception skips append() and the
        // message is shown with no new row begun.
        if (a.isEditing())
            a.post();
        a.append();
        // Enabled, or the new attribute would be out of sight at the next opening.
        a.setValue(QStringLiteral("ENABLE"), 1);
    } catch (const platform::TomarelError& e) {
        m_dialogs.error(e.text());
    }
    m_grid->setFocus();
}

// Asks first and touches a pending edit only after a Yes, so declining leaves unsaved input as it
// was.
void TfmAttributes::DeleteAttribute()
{
    store::Dataset& a = m_dm.tbAttributes();
    if (!a.isOpen() || a.isEmpty())
        return;
    if (m_dialogs.ask(attrmsg::AskDelete, platform::kCaptionDelete) != platform::Answer::Yes)
        return;
    try {
        if (a.isEditing())
            a.cancel();
        a.deleteRecord();
    } catch (const platform::TomarelError& e) {
        m_dialogs.error(e.text());
    }
}

// Posts a pending edit before the matrix opens, because BuildMatrix() closes and reopens the same
// tbAttributes.
void TfmAttributes::OpenMatrix()
{
    store::Dataset& a = m_dm.tbAttributes();
    if (a.isEditing()) {
        try {
            a.post();
        } catch (const platform::TomarelError& e) {
            m_dialogs.error(e.text());
            // The matrix stays closed when the post fails, so the rejected input is still there to
            // be corrected.
            return;
        }
    }
    TfmAttrByDescrTypes matrix(m_dm, m_settings, m_dialogs, this);
    matrix.exec();
    // The matrix has used the same dataset meanwhile, so the list is opened afresh.
    a.close();
    a.open();
}

// accept() and reject() both end in done(), so the close button and Esc pass through here alike.
void TfmAttributes::done(int result)
{
    // An edit still pending when the list closes is dropped.
    store::Dataset& a = m_dm.tbAttributes();
    if (a.isEditing())
        a.cancel();
    QDialog::done(result);
}

} // namespace tomarel::app
