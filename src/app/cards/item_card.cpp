// The product card (its commands are in item_card_commands.cpp). Five pages
// over the current product row (edited in place, derived prices following
// as the user types) and the two working attribute sets, each in its grid
// with the obligation colours, the yellow dictionary cells and the keys that
// open the pickers or add a repeat row. The cover page shows the product's
// JPEG pictures side by side at their natural size. Placement, grid columns
// and the page are kept in the settings between uses.

#include "app/cards/item_card.h"

#include "app/dialogs/find_dialog.h"
#include "app/widgets/layout.h"
#include "app/main/main_window.h"
#include "app/dialogs/options_dialog.h"
#include "app/desktop/lost_connection.h"
#include "app/desktop/qt_dialogs.h"
#include "app/cards/select_dialogs.h"
#include "catalogue/card_logic.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "store/dataset/dataset.h"
#include "store/schema/schema.h"
#include "store/tdm.h"
#include "values/numbers.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tomarel::app {

namespace {

const QString kValue = QStringLiteral("CURR_VALUE");
const QString kDataType = QStringLiteral("DATA_TYPE");
// The table name under which addEdit() looks up how many characters a column holds.
const QString kPublication = QStringLiteral("PPUBLICATION");

// The row an open cell editor edits.
const char* const kEditedRow = "editedRow";

// Both types have a dictionary to pick from and get the yellow cell. They differ in typing: vtDict
// also takes typed text, vtDictOnly does not.
bool isDict(const QString& type) { return type == QLatin1String("vtDict") || type == QLatin1String("vtDictOnly"); }

// The numbers typed on the «Товар» page: how each is read and shown.
struct NumberField {
    const char* field;
    // UTF-8 text, used as the form's row label and again in the message when the typed text is not
    // a number.
    const char* label;
    values::NumberKind kind;
    values::ValueLook look;
};
// storeTypedNumbers() walks this table and uses each field's edit without a null check, so every
// entry needs its addNumber() call on the goods page. The other way round, addNumber() needs an
// entry here.
const NumberField kNumberFields[] = {
    { "COST", "Отпускная цена (без НДС)", values::NumberKind::Currency, values::ValueLook::Money },
    { "TAX", "Ставка НДС, %", values::NumberKind::Whole, values::ValueLook::Plain },
    { "DISCOUNT_DIF", "Индивидуальная скидка, %", values::NumberKind::Real, values::ValueLook::Plain },
    { "QTY", "Остаток", values::NumberKind::Whole, values::ValueLook::Plain },
    { "PACK_QUANTITY", "Кол-во в упаковке", values::NumberKind::Whole, values::ValueLook::Plain },
};

// Null means the field is plain text; showRecord() relies on this to choose between the two ways
// of showing a value.
const NumberField* numberField(const QString& field)
{
    for (const NumberField& f : kNumberFields)
        if (field == QLatin1String(f.field))
            return &f;
    return nullptr;
}

// The derived values: money, apart from the discount.
values::ValueLook derivedLook(const QString& field)
{
    return field == QLatin1String("DiscountPercent") ? values::ValueLook::Plain : values::ValueLook::Money;
}

} // namespace

// Any other number, including the 0 that NULL turns into, gives an invalid colour. The grid model
// tests for that and leaves the cell's background alone.
QColor ObligationColour(int obligation)
{
    switch (obligation) {
    case 1:
        return QColor(255, 215, 174);
    case 2:
        return QColor(196, 225, 255);
    case 3:
        return QColor(210, 255, 210);
    default:
        return {};
    }
}

QLabel* ObligationLegend(int obligation, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // A label doesn't paint its own background by default, so without this the Window colour set
    // below would not show.
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, ObligationColour(obligation));
    label->setPalette(p);
    // Bold as well as coloured, matching the font the grid gives to the names of attributes with
    // obligation 3.
    if (obligation == 3) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

// The working rows in a grid: "Атрибут" on its obligation colour, a
// dictionary value on yellow, a value only picked never typed.
class AttrGridModel : public GridModel {
public:
    explicit AttrGridModel(store::Dataset* work, QObject* parent) : GridModel(work, parent)
    {
        setColumns({ { QStringLiteral("ATTR_NAME"), QStringLiteral("Атрибут"), 265, true, true },
                     { kValue, QStringLiteral("Значение"), 269 } });
        // Works from the row it is handed, not from the set's current row, since cells of many
        // rows are painted while the set stands on one. An empty answer means no special look for
        // that cell and role.
        setRoleHook([](const store::RowRef& row, const QString& field, int role) -> QVariant {
            if (field == QLatin1String("ATTR_NAME")) {
                const int obligation = row.value(QStringLiteral("OBLIGATION_TYPE_NO")).toInt();
                if (role == Qt::BackgroundRole && ObligationColour(obligation).isValid())
                    return QBrush(ObligationColour(obligation));
                if (role == Qt::FontRole && obligation == 3) {
                    QFont f;
                    f.setBold(true);
                    return f;
                }
            } else if (field == kValue && role == Qt::BackgroundRole && isDict(row.value(kDataType).toString())) {
                return QBrush(Qt::yellow);
            }
            return {};
        });
    }
    // Takes the editable flag from the value cell of a vtDictOnly row, so no editor can open
    // there. attrKey() turns typing on such a row into opening the picker.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = GridModel::flags(index);
        if (index.isValid() && dataset() && column(index.column()).field == kValue
            && dataset()->rowAt(index.row()).value(kDataType).toString() == QLatin1String("vtDictOnly"))
            f &= ~Qt::ItemIsEditable;
        return f;
    }
};

// The cell editor passes its keys by the card first (the space bar of a
// dictionary value).
class AttrDelegate : public QStyledItemDelegate {
public:
    // The filter is the card itself, borrowed and not owned.
    AttrDelegate(QObject* filter, QObject* parent) : QStyledItemDelegate(parent), m_filter(filter) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) {
            editor->installEventFilter(m_filter);
            // The row is noted on the editor when it opens, because by the time it closes the
            // current row may already be another one. The closeEditor handler in createAttrGrid()
            // reads it.
            editor->setProperty(kEditedRow, index.row());
        }
        return editor;
    }

private:
    QObject* m_filter;
};

TfmItemCard::TfmItemCard(store::TDM& dm, platform::SettingsStore& settings, platform::Dialogs& dialogs,
                         platform::Shell& shell, TfmFindRecord* find, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_settings(settings), m_dialogs(dialogs), m_shell(shell), m_find(find)
{
    setObjectName(QStringLiteral("fmItemCard"));
    setWindowTitle(QStringLiteral("Карточка описания"));
    // Both attribute columns (265 and 269 pixels) and the help beside them.
    resize(860, 600);
    auto* box = new QVBoxLayout(this);

    auto* header = new QFrame(this);
    header->setStyleSheet(QStringLiteral("QFrame { background: white; }"));
    auto* headerBox = new QVBoxLayout(header);
    auto* title = new QLabel(QStringLiteral("Описание товара"), header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    headerBox->addWidget(title);
    headerBox->addWidget(new QLabel(QStringLiteral("Заполните поля описания товара и нажмите кнопку \"OK\""), header));
    box->addWidget(header);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcItemCard"));
    // The tab order is relied on: the two attribute pages stand at indexes 1 and 2, equal to their
    // group numbers, and StorePending() uses the group as the page index.
    m_pages->addTab(createGeneralPage(), QStringLiteral("Общее"));
    m_pages->addTab(createBibliographyPage(), QStringLiteral("Библиография"));
    m_pages->addTab(createBibliography2Page(), QStringLiteral("Библиография 2"));
    m_pages->addTab(createGoodsPage(), QStringLiteral("Товар"));
    m_pages->addTab(createCoverPage(), QStringLiteral("Обложка"));
    box->addWidget(m_pages, 1);
    addOkCancel(this, box);

    // FormCreate
    m_relativePictures = m_settings.ReadParamInt(platform::param::ImagePathType, platform::param::DefaultImagePathType) != 0;
    // Comes after the pages are built, since the annotation panel and both grids must exist before
    // their stored layout can be applied.
    LoadPlacement(m_settings, { this, m_pnItemAnnot });
    LoadGridColumns(m_settings, { m_grid1, m_grid2 });
    // A stored index outside the tabs falls back to the first page: with five tabs, 4 is accepted
    // while 5 or -1 gives 0.
    const int page = m_settings.ReadParamInt(platform::param::pgcItemCardIndex, 0);
    m_pages->setCurrentIndex(page >= 0 && page < m_pages->count() ? page : 0);
    // The box for all fields starts unticked, so the card opens with the shorter list.
    applyObligationFilter();
}

TfmItemCard::~TfmItemCard()
{
    // FormDestroy; the grid's filter goes with the card.
    SavePlacement(m_settings, { this, m_pnItemAnnot });
    SaveGridColumns(m_settings, { m_grid1, m_grid2 });
    m_settings.WriteParamInt(platform::param::pgcItemCardIndex, m_pages->currentIndex());
    // The work set outlives the card, and a filter left on it would go on hiding rows from its
    // next user. A set still in editing is left alone, and errors are swallowed because an
    // exception must not leave a destructor.
    try {
        store::Dataset& w = m_dm.tbAttrValuesTemp();
        if (w.isFiltered() && !w.isEditing())
            w.clearFilter();
    } catch (const platform::TomarelError&) {
    }
}

// Group 1 is the first bibliography page and any other number the second. The rest of the
// attribute code takes a group and reaches its set through here.
store::Dataset& TfmItemCard::work(int group) const
{
    return group == 1 ? m_dm.tbAttrValuesTemp() : m_dm.tbAttrValuesTemp2();
}

store::Dataset& TfmItemCard::publication() const { return m_dm.tbPublication(); }

qlonglong TfmItemCard::productNo() const
{
    // 0 stands for "no product", when the set is closed or has no row.
    const store::Dataset& pub = publication();
    return pub.isOpen() && !pub.isEmpty() ? pub.value(QStringLiteral("PRODUCT_NO")).toLongLong() : 0;
}

// ---- pages -----------------------------------------------------------------

QLineEdit* TfmItemCard::addEdit(const QString& field, bool number)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("ed") + field);
    // No more characters than the column holds.
    if (const int width = store::DeliveredColumnWidth(kPublication, field); width > 0)
        edit->setMaxLength(width);
    // textEdited fires for the user's typing only. With textChanged, showRecord() filling the
    // edits would write the values straight back and put the row into editing.
    connect(edit, &QLineEdit::textEdited, this,
            [this, field, number](const QString& text) { fieldEdited(field, text, number); });
    m_edits.insert(field, edit);
    return edit;
}

QWidget* TfmItemCard::createGeneralPage()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    // The combo shows names but carries the key of each entry as item data, and the key is what
    // goes into the row. activated fires on the user's choice alone, so selecting an entry from
    // showRecord() writes nothing.
    const auto addCombo = [this, form](const QString& field, const QString& label) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("cbx") + field);
        m_combos.insert(field, combo);
        form->addRow(label, combo);
        connect(combo, &QComboBox::activated, this, [this, field, combo](int index) {
            // The row enters editing at the first real change, so a card that was only looked at
            // has nothing to post.
            store::Dataset& pub = publication();
            if (!pub.isEditing())
                pub.edit();
            pub.setValue(field, combo->itemData(index));
        });
        return combo;
    };
    addCombo(QStringLiteral("DESCRIPTION_TYPE_NO"), QStringLiteral("Тип описания"));
    addCombo(QStringLiteral("STATUS_NO"), QStringLiteral("Статус записи"));
    addCombo(QStringLiteral("AVAILABILITY_STATUS"), QStringLiteral("Доступность"));

    auto* article = new QHBoxLayout;
    article->addWidget(addEdit(QStringLiteral("RecordReference"), false));
    m_btNewArticle = new QToolButton(page);
    m_btNewArticle->setObjectName(QStringLiteral("btNewArticle"));
    m_btNewArticle->setText(QStringLiteral("..."));
    m_btNewArticle->setToolTip(QStringLiteral("Создать новый оригинальный артикул"));
    connect(m_btNewArticle, &QToolButton::clicked, this, [this] { NewArticle(); });
    article->addWidget(m_btNewArticle);
    form->addRow(QStringLiteral("Артикул"), article);
    form->addRow(QStringLiteral("Штрихкод (EAN-13)"), addEdit(QStringLiteral("BARCODE"), false));
    auto* dates = new QHBoxLayout;
    m_lbCreated = new QLabel(page);
    m_lbUpdated = new QLabel(page);
    dates->addWidget(m_lbCreated);
    dates->addWidget(new QLabel(QStringLiteral("/"), page));
    dates->addWidget(m_lbUpdated);
    dates->addStretch();
    form->addRow(QStringLiteral("Описание создано / изменено"), dates);
    return page;
}

QTableView* TfmItemCard::createAttrGrid(int group, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(group == 1 ? QStringLiteral("grItemAttrValues") : QStringLiteral("grItemAttrValues2"));
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the grid; Enter steps down the rows.
    grid->setTabKeyNavigation(false);
    // A double click is left out of the edit triggers because it opens the picker, connected
    // below.
    grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::SelectedClicked);
    grid->verticalHeader()->hide();
    // Keys pressed on the grid reach attrKey() through this filter; those pressed in an open cell
    // come through the one the delegate installs.
    grid->installEventFilter(this);
    grid->setItemDelegate(new AttrDelegate(this, grid));
    auto* model = new AttrGridModel(&work(group), this);
    (group == 1 ? m_model1 : m_model2) = model;
    grid->setModel(model);
    ApplyDesignedColumns(*grid);
    // The view and the set follow each other. A move in the grid is passed to the set, and the
    // set's moves return through followSet(). Comparing the rows first on both sides keeps the two
    // from calling each other endlessly.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, model, group](const QModelIndex& index) {
                if (index.isValid() && index.row() != work(group).currentRow())
                    model->setCurrentRow(index.row());
            });
    connect(model, &store::DatasetModel::currentRowChanged, this, [this, group] { followSet(group); });
    connect(model, &QAbstractItemModel::modelReset, this, [this, group] { followSet(group); });
    // When the set refuses to leave a row, the grid's cursor has already moved. The message comes
    // first, and the delayed followSet() brings the cursor back once the view has finished its own
    // move.
    connect(model, &store::DatasetModel::errorOccurred, this, [this, group](const QString& text) {
        m_dialogs.error(text);
        // The refused row stays current, in editing.
        QTimer::singleShot(0, this, [this, group] { followSet(group); });
    });
    connect(grid, &QTableView::doubleClicked, this, [this, group] { PickValue(group); });
    connect(grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this, group](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                // Enter in the cell: on to the next row, unless the Enter that
                // the cell passed on to the grid has moved there already.
                if (hint != QAbstractItemDelegate::SubmitModelCache || !editor)
                    return;
                // The row that was edited, which need not be the current one any more.
                const int row = editor->property(kEditedRow).toInt();
                // Delayed until the editor has closed and its text is stored. If row 3 was edited
                // and the set still stands on 3, it steps to 4; if the grid has already moved it
                // to 4, the test fails and no second row is skipped.
                QTimer::singleShot(0, this, [this, group, row] {
                    if (work(group).currentRow() == row)
                        moveDown(group);
                });
            });
    return grid;
}

QWidget* TfmItemCard::createBibliographyPage()
{
    auto* page = new QWidget(this);
    auto* box = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    m_cbAll = new QCheckBox(QStringLiteral("Все поля"), page);
    m_cbAll->setObjectName(QStringLiteral("cbAllFields"));
    // clicked reports the user's action only, so ticking the box from code would not refilter the
    // grid.
    connect(m_cbAll, &QCheckBox::clicked, this, [this] { applyObligationFilter(); });
    top->addWidget(m_cbAll);
    // The link's target is never opened. It is there so that the text is clickable and
    // linkActivated fires.
    auto* example = new QLabel(QStringLiteral("<a href=\"#\">Пример описания</a>"), page);
    example->setObjectName(QStringLiteral("lbExample"));
    connect(example, &QLabel::linkActivated, this, [this] { ShowExample(); });
    top->addWidget(example);
    top->addStretch();
    for (const auto& [obligation, text] : { std::pair{ 3, "Обязательное" }, std::pair{ 2, "Рекомендуемое" },
             std::pair{ 1, "Необязательное" } }) {
        auto* legend = ObligationLegend(obligation, QString::fromUtf8(text), page);
        top->addWidget(legend);
    }
    box->addLayout(top);
    auto* middle = new QHBoxLayout;
    m_grid1 = createAttrGrid(1, page);
    middle->addWidget(m_grid1, 3);
    m_help1 = new QPlainTextEdit(page);
    m_help1->setReadOnly(true);
    m_help1->setMaximumWidth(240);
    middle->addWidget(m_help1, 1);
    box->addLayout(middle, 1);
    box->addWidget(new QLabel(QStringLiteral("Выбор значения из словаря - двойным щелчком"), page));
    return page;
}

QWidget* TfmItemCard::createBibliography2Page()
{
    auto* page = new QWidget(this);
    auto* box = new QVBoxLayout(page);
    auto* middle = new QHBoxLayout;
    m_grid2 = createAttrGrid(2, page);
    middle->addWidget(m_grid2, 3);
    m_help2 = new QPlainTextEdit(page);
    m_help2->setReadOnly(true);
    m_help2->setMaximumWidth(240);
    middle->addWidget(m_help2, 1);
    box->addLayout(middle, 1);
    m_pnItemAnnot = new QWidget(page);
    // The panel is named and kept as a member because its placement is saved and restored together
    // with the card's.
    m_pnItemAnnot->setObjectName(QStringLiteral("pnItemAnnot"));
    auto* annot = new QVBoxLayout(m_pnItemAnnot);
    annot->setContentsMargins(0, 0, 0, 0);
    annot->addWidget(new QLabel(QStringLiteral("Аннотация"), m_pnItemAnnot));
    m_annotation = new QPlainTextEdit(m_pnItemAnnot);
    m_annotation->setObjectName(QStringLiteral("dbAnnotation"));
    // This widget has no signal for typing alone: textChanged also fires when showRecord() sets
    // the text. m_showing tells the two apart, or showing a product would already start editing
    // it.
    connect(m_annotation, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            fieldEdited(QStringLiteral("ANNOTATION"), m_annotation->toPlainText(), false);
    });
    annot->addWidget(m_annotation);
    box->addWidget(m_pnItemAnnot, 1);
    return page;
}

QWidget* TfmItemCard::createGoodsPage()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    // Derived values are labels, as the user can't type them. Each is registered under its field
    // name, and showDerived() refreshes whatever is in that map.
    const auto addDerived = [this, form](const QString& field, const QString& label, bool boldText) {
        auto* text = new QLabel(this);
        text->setObjectName(QStringLiteral("lb") + field);
        if (boldText) {
            QFont f = text->font();
            f.setBold(true);
            text->setFont(f);
        }
        m_derived.insert(field, text);
        form->addRow(label, text);
        return text;
    };
    const auto addNumber = [this, form](const char* field) {
        form->addRow(QString::fromUtf8(numberField(QString::fromLatin1(field))->label),
                     addEdit(QString::fromLatin1(field), true));
    };
    addNumber("COST");
    addNumber("TAX");
    addDerived(QStringLiteral("TaxAmount"), QStringLiteral("Сумма НДС, руб."), false);
    // Built by hand because the value shares its row with the price button, but entered in
    // m_derived like the others so that it is refreshed with them.
    auto* withTax = new QHBoxLayout;
    auto* withTaxText = new QLabel(this);
    withTaxText->setObjectName(QStringLiteral("lbCostWithTax"));
    m_derived.insert(QStringLiteral("CostWithTax"), withTaxText);
    withTax->addWidget(withTaxText, 1);
    m_btPrice = new QToolButton(page);
    m_btPrice->setObjectName(QStringLiteral("btPrice"));
    m_btPrice->setText(QStringLiteral("..."));
    m_btPrice->setToolTip(QStringLiteral("Ввод цены..."));
    connect(m_btPrice, &QToolButton::clicked, this, [this] { EnterPrice(); });
    withTax->addWidget(m_btPrice);
    form->addRow(QStringLiteral("Отпускная цена с НДС"), withTax);
    addNumber("DISCOUNT_DIF");
    addDerived(QStringLiteral("DiscountPercent"), QStringLiteral("Итоговая скидка, %"), false);
    addDerived(QStringLiteral("CostWithDiscount"), QStringLiteral("Отпускная цена со скидкой (без НДС)"), true);
    form->addRow(QStringLiteral("Код страны происхождения"), addEdit(QStringLiteral("COUNTRY_CODE"), false));
    form->addRow(QStringLiteral("Страна происхождения"), addEdit(QStringLiteral("COUNTRY_OF_ORIGIN"), false));
    addNumber("QTY");
    addNumber("PACK_QUANTITY");
    form->addRow(QStringLiteral("№ ГТД"), addEdit(QStringLiteral("CUSTOMS_DECLARATION"), false));
    return page;
}

QWidget* TfmItemCard::createCoverPage()
{
    auto* page = new QWidget(this);
    auto* box = new QVBoxLayout(page);
    m_pictureArea = new QScrollArea(page);
    // Has no parent here because the scroll area takes ownership of it in setWidget().
    m_pictureBox = new QWidget;
    m_pictureBox->setObjectName(QStringLiteral("pnPictures"));
    m_pictureArea->setWidget(m_pictureBox);
    box->addWidget(m_pictureArea, 1);
    m_lbSizes = new QLabel(catalogue::cardmsg::SizesLabel, page);
    m_lbSizes->setObjectName(QStringLiteral("lbSizes"));
    box->addWidget(m_lbSizes);
    auto* buttons = new QHBoxLayout;
    auto* load = new QPushButton(QStringLiteral("Загрузить"), page);
    load->setObjectName(QStringLiteral("btLoadPicture"));
    // In a dialog a push button that gets the focus would otherwise become the default one, and
    // Enter would load a picture instead of confirming the card.
    load->setAutoDefault(false);
    // A plain click loads the large picture, the same as the first entry of the menu; the small
    // one is reached by a right click.
    connect(load, &QPushButton::clicked, this, [this] { LoadPicture(QStringLiteral("04")); });
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmPictures"));
    connect(menu->addAction(QStringLiteral("Загрузить большую картинку...")), &QAction::triggered, this,
            [this] { LoadPicture(QStringLiteral("04")); });
    connect(menu->addAction(QStringLiteral("Загрузить маленькую картинку...")), &QAction::triggered, this,
            [this] { LoadPicture(QStringLiteral("07")); });
    load->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(load, &QWidget::customContextMenuRequested, this,
            [load, menu](const QPoint& pos) { menu->popup(load->mapToGlobal(pos)); });
    auto* clear = new QPushButton(QStringLiteral("Очистить"), page);
    clear->setObjectName(QStringLiteral("btClearPictures"));
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, [this] { ClearPictures(); });
    buttons->addWidget(load);
    buttons->addWidget(clear);
    buttons->addStretch();
    box->addLayout(buttons);
    return page;
}

// ---- the product row -------------------------------------------------------

void TfmItemCard::fieldEdited(const QString& field, const QString& text, bool number)
{
    store::Dataset& pub = publication();
    if (!pub.isOpen() || pub.isEmpty())
        return;
    QVariant value = text;
    if (number) {
        const NumberField* f = numberField(field);
        const std::optional<QVariant> read
            = values::ReadTypedNumber(text, f->kind, QString::fromUtf8(f->label), nullptr);
        // The row keeps the last value that could be read, and no message interrupts the typing.
        // storeTypedNumbers() reads the text again on OK and reports it then.
        if (!read)
            return; // not a number (yet): OK names the field
        value = *read;
    }
    if (!pub.isEditing())
        pub.edit();
    pub.setValue(field, value);
    // Only the derived labels are refreshed. A full showRecord() would reformat the edit being
    // typed in and move its cursor.
    showDerived();
}

void TfmItemCard::showDerived()
{
    const store::Dataset& pub = publication();
    // The values are read from the row and not computed here, so they reflect what the row holds,
    // including changes not yet posted.
    for (auto it = m_derived.cbegin(); it != m_derived.cend(); ++it)
        it.value()->setText(values::ShownValue(pub.value(it.key()), derivedLook(it.key())));
}

void TfmItemCard::showRecord()
{
    const store::Dataset& pub = publication();
    // Held until the annotation is set, because its change signal can't tell filling from typing.
    m_showing = true;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        const QVariant v = pub.value(it.key());
        const NumberField* number = numberField(it.key());
        // Numbers are put in the form meant for editing, and NULL stays an empty edit instead of a
        // 0. setText() also clears the edit's modified mark, which storeTypedNumbers() uses to
        // skip untouched fields.
        if (!number)
            it.value()->setText(v.toString());
        else
            it.value()->setText(v.isNull() ? QString() : values::EditedNumberText(v.toDouble(), number->look));
    }
    for (auto it = m_combos.cbegin(); it != m_combos.cend(); ++it) {
        const QVariant v = pub.value(it.key());
        int found = -1;
        // Keys match as text or, failing that, as rounded numbers: a row value "2.00" differs from
        // the key 2 as text but rounds to it. Availability codes are compared as text only. The
        // first match ends the search.
        for (int i = 0; i < it.value()->count() && found < 0; ++i)
            if (it.value()->itemData(i).toString() == v.toString()
                || (v.isValid() && !v.isNull() && it.value()->itemData(i) == QVariant(qRound(v.toDouble()))
                    && it.key() != QLatin1String("AVAILABILITY_STATUS")))
                found = i;
        // With no match the index is -1, which leaves the combo blank rather than showing a wrong
        // name.
        it.value()->setCurrentIndex(found);
    }
    m_lbCreated->setText(values::ShownValue(pub.value(QStringLiteral("DATE_INSERT")), values::ValueLook::Moment));
    m_lbUpdated->setText(values::ShownValue(pub.value(QStringLiteral("DATE_UPDATE")), values::ValueLook::Moment));
    m_annotation->setPlainText(pub.value(QStringLiteral("ANNOTATION")).toString());
    m_showing = false;
    showDerived();
}

// The look-up lists must be filled before showRecord(), which searches the combos for the row's
// keys. The attribute grids and pictures follow once the product's fields are shown.
void TfmItemCard::Prepare(bool isNew)
{
    // The look-up lists.
    const auto fill = [this](const QString& field, store::Dataset& set, const QString& name, const QString& key) {
        QComboBox* combo = m_combos.value(field);
        combo->clear();
        if (!set.isOpen())
            set.open();
        // Reads by row number, so the look-up set isn't moved from its current row.
        for (int r = 0; r < set.recordCount(); ++r) {
            const store::RowRef row = set.rowAt(r);
            QVariant k = row.value(key);
            // Numeric keys are stored as whole numbers, the form showRecord() compares with.
            // Availability keys keep their own type.
            if (field != QLatin1String("AVAILABILITY_STATUS"))
                k = qRound(k.toDouble());
            combo->addItem(row.value(name).toString(), k);
        }
    };
    fill(QStringLiteral("DESCRIPTION_TYPE_NO"), m_dm.tbDescrTypes(), QStringLiteral("TYPE_ID"), QStringLiteral("TYPE_NO"));
    store::Dataset& statuses = m_dm.tbStatuses();
    // Closed first so that fill() opens it again and the status list is freshly read; the other
    // two lists are used as they are if already open.
    statuses.close();
    fill(QStringLiteral("STATUS_NO"), statuses, QStringLiteral("STATUS_ID"), QStringLiteral("STATUS_NO"));
    fill(QStringLiteral("AVAILABILITY_STATUS"), m_dm.tbAvailability(), QStringLiteral("NAME"), QStringLiteral("ID"));
    // A new product starts on the general page, while an existing one opens on the page last used.
    if (isNew)
        m_pages->setCurrentIndex(0);
    showRecord();
    applyObligationFilter();
    for (int group : { 1, 2 }) {
        store::Dataset& w = work(group);
        // first() is called only on an open set with rows, but followSet() runs in either case, as
        // it also clears the help text of an empty grid.
        if (w.isOpen() && !w.isEmpty())
            w.first();
        followSet(group);
    }
    RefreshPictures();
}

std::optional<int> TfmItemCard::PickType()
{
    TfmSelectType picker(m_dm, m_settings, this);
    return picker.pick();
}

bool TfmItemCard::ShowCard(bool isNew)
{
    Prepare(isNew);
    return exec() == QDialog::Accepted;
}

// Posts both attribute sets and then the product row, stopping at the first refusal. What was
// posted before stays posted, and false keeps the card open.
bool TfmItemCard::StorePending()
{
    for (int group : { 1, 2 }) {
        store::Dataset& w = work(group);
        if (!w.isEditing())
            continue;
        try {
            w.post();
        } catch (const platform::TomarelError& e) {
            m_dialogs.error(e.text());
            // Page and group numbers coincide, so this brings up the refused row's own page, and
            // followSet() puts the cursor on that row.
            m_pages->setCurrentIndex(group);
            followSet(group);
            grid(group)->setFocus();
            return false;
        }
    }
    store::Dataset& pub = publication();
    if (pub.isEditing()) {
        try {
            pub.post();
        } catch (const platform::TomarelError& e) {
            m_dialogs.error(e.text());
            return false;
        }
    }
    return true;
}

void TfmItemCard::accept()
{
    // A connection lost at the last OK is opened again, with the card's rows.
    if (!ReconnectBeforeCommand(m_dm, m_dialogs))
        return;
    // A cell still being typed in gives its text to the set first.
    if (QWidget* editor = focusWidget()) {
        for (QTableView* g : { m_grid1, m_grid2 }) {
            // True for a cell editor inside the grid, but not for the grid or its viewport, which
            // have no text to commit.
            if (editor != g && editor != g->viewport() && g->isAncestorOf(editor)) {
                Q_EMIT g->itemDelegate()->commitData(editor);
                // NoHint matters: the Enter hint would make the closeEditor handler step to the
                // next row while the card is being stored.
                Q_EMIT g->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
        }
    }
    // The numbers go first, because they can put the product row into editing and StorePending()
    // then posts it. Either step returning false leaves the card open.
    if (storeTypedNumbers() && StorePending())
        QDialog::accept();
}

bool TfmItemCard::storeTypedNumbers()
{
    store::Dataset& pub = publication();
    if (!pub.isOpen() || pub.isEmpty())
        return true;
    for (const NumberField& f : kNumberFields) {
        QLineEdit* edit = m_edits.value(QString::fromLatin1(f.field));
        // Only edits the user has typed in are read again. An untouched field keeps the exact
        // value of its row, which the shown text may have rounded.
        if (!edit->isModified())
            continue;
        QString error;
        const std::optional<QVariant> value
            = values::ReadTypedNumber(edit->text(), f.kind, QString::fromUtf8(f.label), &error);
        if (!value) {
            m_dialogs.error(error);
            // The edit's parent is the page it was laid out on, so the page with the bad number is
            // brought up before the focus goes there.
            m_pages->setCurrentIndex(m_pages->indexOf(edit->parentWidget()));
            edit->setFocus();
            edit->selectAll();
            return false;
        }
        if (!pub.isEditing())
            pub.edit();
        pub.setValue(QString::fromLatin1(f.field), *value);
    }
    return true;
}

// ---- the attribute grids -----------------------------------------------------

void TfmItemCard::applyObligationFilter()
{
    store::Dataset& w = m_dm.tbAttrValuesTemp();
    if (!w.isOpen())
        return;
    // A row in editing is posted first, since the new filter may hide it. If the post is refused,
    // the filter stays as it was, and the message tells why.
    if (w.isEditing()) {
        try {
            w.post();
        } catch (const platform::TomarelError& e) {
            m_dialogs.error(e.text());
            return;
        }
    }
    // Unticked, the rows with obligation 2 and 3 remain and those with 1 are hidden, as are rows
    // with NULL, which reads as 0. The second page's set is never filtered.
    if (m_cbAll->isChecked())
        w.clearFilter();
    else
        w.setFieldFilter({ QStringLiteral("OBLIGATION_TYPE_NO") },
                         [](const QVariantList& v) { return !v.isEmpty() && v[0].toInt() > 1; });
}

// Brings the grid's cursor and the help text to the set's current row. It is called after anything
// that may have moved the set, so it has to cope with a closed or empty one.
void TfmItemCard::followSet(int group)
{
    QTableView* g = grid(group);
    AttrGridModel* model = group == 1 ? m_model1 : m_model2;
    store::Dataset& w = work(group);
    const int row = w.isOpen() ? w.currentRow() : -1;
    QPlainTextEdit* help = helpMemo(group);
    help->setPlainText(row >= 0 ? w.value(QStringLiteral("ATTR_DESCR")).toString() : QString());
    // The set may stand on a row the model doesn't show yet, and there is no cell to select then.
    if (row < 0 || row >= model->rowCount())
        return;
    const QModelIndex current = g->currentIndex();
    // Keeps the column the user was in; without a current cell it takes column 1, the value. Doing
    // nothing when the row already matches also ends the exchange with the grid's own row signal.
    if (!current.isValid() || current.row() != row)
        g->setCurrentIndex(model->index(row, current.isValid() ? current.column() : 1));
}

void TfmItemCard::moveDown(int group)
{
    // Stays put on the last row: with 5 records, row 3 may step to 4, but 4 may not step further.
    store::Dataset& w = work(group);
    if (!w.isOpen() || w.currentRow() < 0 || w.currentRow() + 1 >= w.recordCount())
        return;
    QTableView* g = grid(group);
    // Moves the grid's cursor, not the set; the set follows through the currentRowChanged handler.
    g->setCurrentIndex(g->model()->index(w.currentRow() + 1, g->currentIndex().isValid() ? g->currentIndex().column() : 1));
}

void TfmItemCard::PickValue(int group)
{
    store::Dataset& w = work(group);
    if (!w.isOpen() || w.isEmpty())
        return;
    const QString id = w.value(QStringLiteral("ATTR_ID")).toString();
    // This attribute has a picker of its own. The others use the common one, and only if
    // OpenDictionary() reports a dictionary; for the rest a double click just refreshes the grid.
    if (id == QLatin1String("KTK")) {
        TfmSelectKTK picker(m_dm, m_settings, m_dialogs, m_find, this);
        picker.run();
    } else if (m_dm.OpenDictionary(id)) {
        TfmSelectAttrValue picker(m_dm, m_settings, m_dialogs, m_find, this);
        picker.run(id);
    }
    // The picker may have changed or moved the set, so the cursor and help text are brought in
    // line even after a cancel.
    followSet(group);
}

void TfmItemCard::AddRepeat(int group)
{
    store::Dataset& w = work(group);
    if (!w.isOpen() || w.isEmpty())
        return;
    try {
        // Typed text is posted first, because requery() reads the rows again and an unposted
        // change would be in its way.
        if (w.isEditing())
            w.post();
        // Taken before the requery, which may leave the set on another row.
        const QString id = w.value(QStringLiteral("ATTR_ID")).toString();
        const int n = group == 1 ? m_dm.AddRepeatRow() : m_dm.AddRepeatRowA();
        w.requery();
        // The new row has the same attribute as the old one and differs in its sequence number, so
        // both are needed to find it. If n came back as 2, the cursor goes to the second number of
        // that attribute.
        w.locate({ QStringLiteral("ATTR_ID"), QStringLiteral("DUBL_ATTR_SEQ_NO") }, { id, n });
    } catch (const platform::TomarelError& e) {
        m_dialogs.error(e.text());
    }
    followSet(group);
}

// True means the key is used up and goes no further; false lets the grid or the cell editor handle
// it. inEditor marks keys typed inside an open cell, where Enter and Insert keep their usual
// meaning.
bool TfmItemCard::attrKey(int group, QKeyEvent* key, bool inEditor)
{
    store::Dataset& w = work(group);
    if (!w.isOpen() || w.isEmpty() || w.currentRow() < 0)
        return false;
    const QString type = w.value(kDataType).toString();
    const int k = key->key();
    if (!inEditor && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
        moveDown(group);
        return true;
    }
    if (!inEditor && k == Qt::Key_Insert) {
        AddRepeat(group);
        return true;
    }
    const QString text = key->text();
    // Keys that give no single character, such as arrows, leave a null character that matches none
    // of the tests below.
    const QChar c = text.size() == 1 ? text.at(0) : QChar();
    // Works inside an open cell too, so a vtDict value can't have a space typed by hand: the space
    // bar opens the dictionary.
    if (type == QLatin1String("vtDict") && c == QLatin1Char(' ')) {
        PickValue(group);
        return true;
    }
    // Leaving the grid or the card is no typing.
    const bool leaves = k == Qt::Key_Escape || k == Qt::Key_Tab || k == Qt::Key_Backtab;
    // Escape and Tab carry a control character as their text, so without the leaves test they
    // would be swallowed here and the user couldn't get out by keyboard.
    if (type == QLatin1String("vtDictOnly") && !inEditor && !text.isEmpty() && !leaves) {
        // Opens the picker on a space, a digit or a code from 65 ("A") up, which takes in Cyrillic
        // letters. Others, such as "-" with code 45, are swallowed without effect.
        if (c == QLatin1Char(' ') || c.isDigit() || c.unicode() >= 65)
            PickValue(group);
        return true; // a dictionary-only value is never typed
    }
    return false;
}

bool TfmItemCard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        for (int group : { 1, 2 }) {
            QTableView* g = grid(group);
            // The grid itself and the editors inside it are told apart here, as attrKey() treats
            // Enter and Insert differently in the two. Its answer is returned directly, so a key
            // it declines continues to the widget.
            if (watched == g)
                return attrKey(group, key, false);
            if (watched != g && qobject_cast<QWidget*>(watched) && g->isAncestorOf(static_cast<QWidget*>(watched)))
                return attrKey(group, key, true);
        }
    }
    // Events other than key presses, and keys of widgets outside both grids, take the dialog's
    // normal course.
    return QDialog::eventFilter(watched, event);
}

} // namespace tomarel::app
