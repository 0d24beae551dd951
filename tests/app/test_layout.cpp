/*
 * Checks that grid columns and window bounds survive a trip through an ini file. Two routes are
 * used: an ini text is written first and then loaded, so the stored keys are fixed by hand, or a
 * widget is saved, its keys are read back and a new widget is loaded from them. The object name of
 * the grid, window or panel is the ini section that joins the two halves, so the saving and the
 * loading widget must carry the same name. Columns are compared by their position on screen, not
 * by model column.
 */
#include "app/widgets/layout.h"
#include "common/test_support.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>
#include <memory>

using namespace tomarel;
using tomarel::app::GridColumns;

namespace {

// A grid of four columns "A".."D", widths 50, 60, 70, 80, all visible.
struct Grid {
    // The view keeps a plain pointer to the model, so the model is declared first and, being
    // destroyed last, outlives it.
    QStandardItemModel model{3, 4};
    QTableView view;
    Grid()
    {
        const QStringList names{"A", "B", "C", "D"};
        for (int c = 0; c < names.size(); ++c) {
            model.setHeaderData(c, Qt::Horizontal, names[c], Qt::DisplayRole);
            model.setHeaderData(c, Qt::Horizontal, names[c], app::FieldNameRole);
        }
        view.setObjectName(QStringLiteral("grTest"));
        view.setModel(&model);
        // The header has sections to resize only once a model is set. Column c gets 50 + 10 * c,
        // so D is 80 wide and a width tells which column it came from.
        for (int c = 0; c < 4; ++c)
            view.horizontalHeader()->resizeSection(c, 50 + 10 * c);
    }
    QString order() const
    {
        GridColumns g(const_cast<QTableView&>(view));
        QString s;
        for (int i = 0; i < g.count(); ++i)
            s += g.fieldName(i);
        return s;
    }
    QString visibility() const
    {
        GridColumns g(const_cast<QTableView&>(view));
        QString s;
        for (int i = 0; i < g.count(); ++i)
            s += g.isVisible(i) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    // A hidden column still reports the width it will have when shown, which
    // QHeaderView::sectionSize, giving 0 for a hidden section, does not.
    QList<int> widths() const
    {
        GridColumns g(const_cast<QTableView&>(view));
        QList<int> w;
        for (int i = 0; i < g.count(); ++i)
            w.append(g.width(i));
        return w;
    }
};

// ASSERT_TRUE needs a function that returns void. The file is flushed and closed when f goes out
// of scope, so a store opened after the call finds the whole text.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

struct RestoreCase {
    const char* what;
    const char* ini;
    const char* order;
    const char* visible;
    QList<int> widths;
};

} // namespace

TEST(GridColumnsLayout, RestoresStoredColumns)
{
    // In the last case just positions 0 and 1, A and B, are searched. D is not among them, so A
    // stays at 0; then A is found there and moved to 1, which pushes B to 0. Visible1 and Width1
    // act on A, while Visible2 and Width2 lie beyond the count of 2.
    const RestoreCase cases[] = {
        {"full layout: reorder, hide, widths",
         "ColumnsCount=4\nFieldName0=D\nVisible0=1\nWidth0=111\nFieldName1=B\nVisible1=0\nWidth1=122\n"
         "FieldName2=A\nVisible2=1\nWidth2=133\nFieldName3=C\nVisible3=1\nWidth3=144\n",
         "DBAC", "1011", {111, 122, 133, 144}},
        {"more stored positions than the grid has columns",
         "ColumnsCount=6\nFieldName0=C\nVisible0=0\nWidth0=115\nFieldName1=A\nWidth1=125\n"
         "FieldName2=B\nFieldName3=D\nFieldName4=X\nVisible4=0\nWidth4=99\nFieldName5=Y\n",
         "CABD", "0111", {115, 125, 60, 80}},
        {"a name no longer in the grid keeps the column there, still applies Visible and Width",
         "ColumnsCount=4\nFieldName0=Gone\nVisible0=0\nWidth0=77\nFieldName1=C\nWidth1=121\n"
         "FieldName2=B\nFieldName3=D\n",
         "ACBD", "0111", {77, 121, 60, 80}},
        {"ColumnsCount 0 leaves the grid as designed",
         "ColumnsCount=0\nFieldName0=D\nVisible0=0\nWidth0=105\n", "ABCD", "1111", {50, 60, 70, 80}},
        {"no section at all", "", "ABCD", "1111", {50, 60, 70, 80}},
        {"positions from ColumnsCount on keep their design, search is limited to the first n",
         "ColumnsCount=2\nFieldName0=D\nFieldName1=A\nVisible1=0\nWidth1=113\nVisible2=0\nWidth2=101\n",
         "BACD", "1011", {60, 113, 70, 80}},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // The section line is written in all cases, so the empty text gives a section without
        // keys.
        writeFile(dir.file("t.ini"), QByteArray("[grTest]\n") + c.ini);
        platform::SettingsStore settings(dir.file("t.ini"));
        Grid grid;
        app::LoadGridColumns(settings, {&grid.view});
        EXPECT_EQ(grid.order(), QString::fromLatin1(c.order));
        EXPECT_EQ(grid.visibility(), QString::fromLatin1(c.visible));
        EXPECT_EQ(grid.widths(), c.widths);
    }
}

TEST(GridColumnsLayout, SavedLayoutComesBackInAFreshGrid)
{
    test::TempDir dir;
    platform::SettingsStore settings(dir.file("t.ini"));
    {
        Grid grid;
        grid.view.horizontalHeader()->moveSection(3, 0); // D A B C
        grid.view.horizontalHeader()->resizeSection(1, 99);  // B
        grid.view.horizontalHeader()->hideSection(1);        // B hidden, width kept
        app::SaveGridColumns(settings, {&grid.view});
    }
    EXPECT_EQ(settings.readInt("grTest", "ColumnsCount", -1), 4);
    EXPECT_EQ(settings.readString("grTest", "FieldName0", {}), "D");
    EXPECT_EQ(settings.readString("grTest", "Visible2", {}), "0");
    // B is model column 1 but stands third after D was moved to the front, so its keys carry the
    // number 2.
    EXPECT_EQ(settings.readInt("grTest", "Width2", -1), 99);

    Grid fresh;
    app::LoadGridColumns(settings, {&fresh.view});
    EXPECT_EQ(fresh.order(), "DABC");
    EXPECT_EQ(fresh.visibility(), "1101");
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(fresh.widths(), (QList<int>{80, 50, 99, 70}));
    // The hidden column gets its stored width back when shown.
    fresh.view.horizontalHeader()->showSection(1);
    EXPECT_EQ(fresh.view.horizontalHeader()->sectionSize(1), 99);
}

TEST(WindowPlacement, MaximisedWindowWritesOnlyItsStateAndKeepsOlderBounds)
{
    test::TempDir dir;
    writeFile(dir.file("t.ini"), "[fmTest]\nWindowState=0\nLeft=10\nTop=20\nHeight=300\nWidth=400\n");
    platform::SettingsStore settings(dir.file("t.ini"));
    {
        QWidget window;
        window.setObjectName("fmTest");
        window.resize(640, 480);
        window.setWindowState(Qt::WindowMaximized);
        app::SavePlacement(settings, {&window});
    }
    // State 2 stands for maximised and 0 for normal. The older bounds stay in the file instead of
    // giving way to 640 by 480.
    EXPECT_EQ(settings.readInt("fmTest", "WindowState", -1), 2);
    EXPECT_EQ(settings.readInt("fmTest", "Left", -1), 10);
    EXPECT_EQ(settings.readInt("fmTest", "Top", -1), 20);
    EXPECT_EQ(settings.readInt("fmTest", "Height", -1), 300);
    EXPECT_EQ(settings.readInt("fmTest", "Width", -1), 400);

    QWidget next;
    next.setObjectName("fmTest");
    next.resize(123, 45);
    app::LoadPlacement(settings, {&next});
    EXPECT_TRUE(next.isMaximized());
    EXPECT_EQ(next.size(), QSize(123, 45)); // the older bounds are not applied
}

TEST(WindowPlacement, NormalWindowAndPanelRoundTrip)
{
    test::TempDir dir;
    platform::SettingsStore settings(dir.file("t.ini"));
    {
        QWidget window;
        window.setObjectName("fmTest");
        // The panel belongs to the window and is deleted with it at the end of the block, so the
        // second pair gets its bounds from the settings alone.
        auto* panel = new QWidget(&window);
        panel->setObjectName("pnTest");
        window.move(31, 42);
        window.resize(500, 400);
        panel->setGeometry(5, 6, 170, 80);
        app::SavePlacement(settings, {&window, panel});
    }
    EXPECT_EQ(settings.readInt("fmTest", "WindowState", -1), 0);
    EXPECT_EQ(settings.readInt("pnTest", "WindowState", -1), -1); // panels have no state
    EXPECT_EQ(settings.readInt("pnTest", "Width", -1), 170);

    QWidget window;
    window.setObjectName("fmTest");
    auto* panel = new QWidget(&window);
    panel->setObjectName("pnTest");
    app::LoadPlacement(settings, {&window, panel});
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(window.pos(), QPoint(31, 42));
    EXPECT_EQ(window.size(), QSize(500, 400));
    EXPECT_EQ(panel->geometry(), QRect(5, 6, 170, 80));
}

TEST(WindowPlacement, MissingSectionLeavesTheWindowAsItIs)
{
    test::TempDir dir;
    platform::SettingsStore settings(dir.file("none.ini"));
    QWidget window;
    window.setObjectName("fmTest");
    window.resize(200, 100);
    // Qt sets WA_Moved on move(), so loading without a stored section must not call it, not even
    // with the position the window already has.
    app::LoadPlacement(settings, {&window});
    // The window manager still places it.
    EXPECT_FALSE(window.testAttribute(Qt::WA_Moved));
    EXPECT_EQ(window.size(), QSize(200, 100));
    EXPECT_FALSE(window.isMaximized());
    EXPECT_FALSE(window.isMinimized());
}
