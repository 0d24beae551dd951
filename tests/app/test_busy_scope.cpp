// While the price-list exchange runs in the window, what the user does there
// reaches none of the commands that touch the catalogue, and the catalogue
// ends as the exchange alone leaves it.

#include "app/desktop/busy_scope.h"
#include "app/dialogs/log_window.h"
#include "test_main_window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <QToolBar>

using namespace tomarel;
using Kind = platform::ScriptedDialogs::Kind;

namespace {

class BusyWindow : public fixture::StartedWindow {
protected:
    void SetUp() override
    {
        StartedWindow::SetUp();
        if (HasFatalFailure())
            return;
        s->dialogs.defaultAnswer = platform::Answer::Yes;
        // The protocol is closed as it comes up; a search box that opens is noted and closed.
        QObject::connect(&closer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* log = qobject_cast<app::TfmLog*>(modal))
                log->reject();
            if (auto* find = qobject_cast<app::TfmFindRecord*>(modal)) {
                searched = true;
                find->reject();
            }
        });
        closer.start(20);
        // Deleting has no key of its own; one is bound here so that a key
        // press on the grid can reach it.
        w().action("actItemDel")->setShortcut(QKeySequence(Qt::Key_Delete));
        w().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    }
    int stored(qlonglong productNo, const QString& column) { return s->stored(productNo, column).toInt(); }
    void pressDelete() { QTest::keyClick(w().grPricelist(), Qt::Key_Delete); }
    void clickButton(const char* action)
    {
        QTest::mouseClick(w().toolBar()->widgetForAction(w().action(action)), Qt::LeftButton);
    }
    void clickTitle(const QString& field)
    {
        QHeaderView* header = w().grPricelist()->horizontalHeader();
        const int column = s->columnOf(field);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    // Every row but product 6, whose status no price list takes.
    void selectExportable()
    {
        QList<int> rows;
        for (int row = 0; row < s->list().recordCount(); ++row)
            if (s->list().rowAt(row).value("PRODUCT_NO").toInt() != 6)
                rows << row;
        s->selectRows(rows);
    }
    // Runs `input` the first time the command started next pumps events.
    void duringCommand(std::function<void()> input)
    {
        QTimer::singleShot(0, &w(), [this, input] {
            busy = w().isBusy();
            input();
        });
    }
    QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTimer closer;
    bool busy = false;
    bool searched = false;
};

} // namespace

TEST_F(BusyWindow, TheExportRefusesKeysClicksAndTheClose)
{
    const QString file = dir.file("price.xml");
    s->dialogs.fileNames.push_back(file);
    selectExportable();
    ASSERT_TRUE(s->list().locate("PRODUCT_NO", 1));
    bool closed = true;
    duringCommand([&] {
        pressDelete();
        QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(w().grPricelist(), Qt::Key_D);
        clickButton("actPriceLoad");
        clickTitle("F700a");
        closed = w().close();
    });
    w().action("actPriceSaveSelect")->trigger();
    ASSERT_TRUE(busy);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(searched);
    EXPECT_TRUE(s->dialogs.texts(Kind::OpenFile).isEmpty()); // no import began
    EXPECT_TRUE(w().PricelistSortField().isEmpty());
    EXPECT_EQ(read(file).count("<Product>"), fixture::kProductCount - 1) << s->dialogs.allTexts().join('\n').toStdString();
    EXPECT_EQ(stored(1, "STATUS_NO"), 1);

    // The close asked for comes once the export has returned.
    EXPECT_TRUE(w().isVisible());
    QTRY_VERIFY(!w().isVisible());
}

TEST_F(BusyWindow, TheImportFeedsItsProductsAlone)
{
    // A list of new articles: the import asks nothing about them.
    const QString file = dir.file("price.xml");
    s->dialogs.fileNames.push_back(file);
    selectExportable();
    w().action("actPriceSaveSelect")->trigger();
    QByteArray xml = read(file);
    ASSERT_EQ(xml.count("A-"), fixture::kProductCount - 1);
    xml.replace("A-", "N-");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(xml);
    out.close();

    s->dialogs.clear();
    s->dialogs.fileNames.push_back(file);
    ASSERT_TRUE(s->list().locate("PRODUCT_NO", 1));
    duringCommand([&] {
        pressDelete();
        clickButton("actPriceSave");
        QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
    });
    w().action("actPriceLoad")->trigger();
    ASSERT_TRUE(busy);
    EXPECT_FALSE(searched);
    EXPECT_TRUE(s->dialogs.texts(Kind::SaveFile).isEmpty()); // no export began
    EXPECT_TRUE(s->dialogs.texts(Kind::Error).isEmpty()) << s->dialogs.allTexts().join('\n').toStdString();
    EXPECT_EQ(s->list().recordCount(), 2 * fixture::kProductCount - 1);
    for (const fixture::Product& p : fixture::kProducts)
        EXPECT_EQ(stored(p.no, "STATUS_NO"), p.status) << p.no;

    // Once the import is done the same key deletes again.
    ASSERT_TRUE(s->list().locate("PRODUCT_NO", 1));
    pressDelete();
    EXPECT_EQ(stored(1, "STATUS_NO"), 5);
}

TEST_F(BusyWindow, TheScopeGivesBackTheStatesItFoundOnEveryPath)
{
    w().action("actItemCopy")->setEnabled(false);
    QHash<QString, bool> before;
    for (QAction* a : w().findChildren<QAction*>())
        if (!a->objectName().isEmpty())
            before.insert(a->objectName(), a->isEnabled());
    ASSERT_FALSE(w().cbxStatus()->isEnabled()); // off of its own while "Все статусы" is on
    try {
        const app::BusyScope scope = w().busyScope();
        EXPECT_FALSE(w().action("actItemDel")->isEnabled());
        EXPECT_FALSE(w().action("actPriceSave")->isEnabled());
        EXPECT_FALSE(w().grPricelist()->isEnabled());
        EXPECT_FALSE(w().cbAll()->isEnabled());
        throw platform::TomarelError("Ошибка чтения");
    } catch (const platform::TomarelError&) {
    }
    EXPECT_FALSE(w().isBusy());
    for (QAction* a : w().findChildren<QAction*>()) {
        if (before.contains(a->objectName())) {
            EXPECT_EQ(a->isEnabled(), before.value(a->objectName())) << a->objectName().toStdString();
        }
    }
    EXPECT_TRUE(w().grPricelist()->isEnabled());
    EXPECT_TRUE(w().cbAll()->isEnabled());
    EXPECT_FALSE(w().cbxStatus()->isEnabled());
}
