/*
 * Runs the price list window against temporary workstation folders, with scripted dialogs in place
 * of real message boxes. Each test builds a Session, which ties settings, dialogs, data module and
 * window together, then calls start() to show the window and wait for the result of its start
 * step. The cases are a good catalogue, a file that is no database and a folder without one. The
 * first two then read the ini again to see what the ended session left in it.
 */
#include "app/demo_catalogue.h"
#include "app/price_list_window.h"
#include "app/workstation.h"
#include "common/test_support.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings.h"
#include "store/dataset.h"
#include "store/tdm.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>

using namespace tomarel;
using platform::ScriptedDialogs;

namespace {

// The order of the members matters: dm takes settings and dialogs, and window takes all three.
// They are built from the top down and destroyed from the bottom up, so the window goes before
// what it refers to.
struct Session {
    QString folder;
    platform::SettingsStore settings;
    ScriptedDialogs dialogs;
    store::TDM dm;
    app::PriceListWindow window;
    explicit Session(const QString& f)
        : folder(f), settings(app::SettingsFilePath(f)), dm(f, settings, dialogs), window(dm, settings, dialogs)
    {
    }
    // Shows the window and lets its start timer run; true when the list opened.
    bool start()
    {
        // The spy is in place before show(), so the signal cannot slip past it. False means either
        // a start reported as failed or ten seconds without a signal.
        QSignalSpy spy(&window, &app::PriceListWindow::startFinished);
        window.show();
        if (!spy.wait(10000))
            return false;
        return spy.first().first().toBool();
    }
};

QString demoFolder(const test::TempDir& dir)
{
    const QString ws = dir.file("demo");
    app::LayOutWorkstationFolder(ws, {}, [](const QString& c) { return app::FillDemoCatalogue(c, 50); });
    return ws;
}

} // namespace

TEST(PriceListWindow, OpensTheListAfterShowingAndKeepsItsLayout)
{
    test::TempDir dir;
    const QString ws = demoFolder(dir);
    {
        Session s(ws);
        EXPECT_EQ(s.window.windowTitle(), "АРМ Tomarel     Версия 3.5");
        EXPECT_EQ(s.window.objectName(), "fmTomarelMain");
        EXPECT_EQ(s.window.model(), nullptr); // nothing read before the start step
        ASSERT_TRUE(s.start());
        EXPECT_TRUE(s.dialogs.shown.isEmpty()) << s.dialogs.allTexts().join('\n').toStdString();
        EXPECT_EQ(s.window.model()->rowCount(), 50);
        // Moving in the grid moves the price list's current product.
        s.window.grid()->setCurrentIndex(s.window.model()->index(7, 2));
        EXPECT_EQ(s.dm.tbPublication().currentRow(), 7);
        EXPECT_EQ(s.dm.tbPublication().value("PRODUCT_NO").toInt(), 8);
        s.dm.tbPublication().moveTo(3);
        EXPECT_EQ(s.window.grid()->currentIndex().row(), 3);
        // The user hides the author column and moves the title to the front.
        QHeaderView* header = s.window.grid()->horizontalHeader();
        header->hideSection(3);
        // moveSection() counts visual positions while hideSection() takes the logical column,
        // hence the translation of column 2.
        header->moveSection(header->visualIndex(2), 0);
        s.window.resize(900, 500);
        s.window.close();
    }
    platform::SettingsStore settings(app::SettingsFilePath(ws));
    EXPECT_EQ(settings.readInt("fmTomarelMain", "Width", -1), 900);
    // The saved columns follow the order on screen: the title moved to the front is now field 0.
    EXPECT_EQ(settings.readString("grPricelist", "FieldName0", {}), "F200a");

    Session again(ws);
    // Checked before start(), so the size has to be restored while the window is being built.
    EXPECT_EQ(again.window.size(), QSize(900, 500));
    ASSERT_TRUE(again.start());
    QHeaderView* header = again.window.grid()->horizontalHeader();
    EXPECT_EQ(header->logicalIndex(0), 2);
    EXPECT_TRUE(header->isSectionHidden(3));
}

TEST(PriceListWindow, AFileThatIsNotACatalogueIsReportedAndTheWindowStays)
{
    test::TempDir dir;
    const QString ws = dir.file("bad");
    QDir().mkpath(ws);
    {
        QFile f(ws + "/arm.db");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("не база данных\n").repeated(100));
        QFile ini(ws + "/tomarel.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[grPricelist]\nColumnsCount=2\nFieldName0=F200a\nFieldName1=PRODUCT_NO\n");
    }
    {
        Session s(ws);
        EXPECT_FALSE(s.start());
        ASSERT_EQ(s.dialogs.texts(ScriptedDialogs::Kind::Error).size(), 1);
        EXPECT_TRUE(s.dialogs.texts(ScriptedDialogs::Kind::Error).first().startsWith(store::msg::NotADatabase));
        EXPECT_TRUE(s.window.isVisible());
        EXPECT_FALSE(s.window.isListOpen());
    }
    // The grid never had its columns, so the stored column layout survives.
    platform::SettingsStore settings(app::SettingsFilePath(ws));
    EXPECT_EQ(settings.readInt("grPricelist", "ColumnsCount", -1), 2);
    EXPECT_EQ(settings.readString("grPricelist", "FieldName0", {}), "F200a");
}

TEST(PriceListWindow, NoCatalogueClosesTheWindowWithoutAMessage)
{
    test::TempDir dir;
    // The folder is empty. start() gives false here as for the broken file above; the empty dialog
    // list and the hidden window tell the cases apart.
    Session s(dir.path());
    EXPECT_FALSE(s.start());
    EXPECT_TRUE(s.dialogs.shown.isEmpty());
    EXPECT_FALSE(s.window.isVisible());
}
