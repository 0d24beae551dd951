/*
 * Checks the workstation's small dialogs and grid helpers on their own, without the main window.
 * The Authors fixture passes five rows of a temporary SQLite table through a Dataset and a
 * GridModel into a shown table view; the find, column chooser and hint tests act on that chain and
 * read the result from the set's current row, the header's sections or a tool tip. The pattern,
 * protocol and about box tests need no data. The shell test puts a folder of small scripts in
 * place of PATH, which changes the environment of the whole process until its end.
 */
#include "app/dialogs/about_dialog.h"
#include "app/dialogs/columns_dialog.h"
#include "app/dialogs/find_dialog.h"
#include "app/widgets/grid_utils.h"
#include "app/dialogs/log_window.h"
#include "app/desktop/qt_shell.h"
#include "common/test_support.h"
#include "platform/scripted_dialogs.h"
#include "store/dataset/dataset.h"

#include <gtest/gtest.h>

#include <QHeaderView>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QUuid>

using namespace tomarel;
using Kind = platform::ScriptedDialogs::Kind;

namespace {

// A table of authors shown in a grid.
class Authors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Connections are registered by name for the whole process, so each test gets a name of
        // its own.
        name = QUuid::createUuid().toString();
        db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(dir.file("t.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        q.exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, NOTE TEXT)");
        // The set tells the searches apart: rows 2 and 4 both begin with «Пушкин», row 3 is only
        // «пуш» in lower case, and the fifth row alone gets a note too long for its column.
        const QStringList names = {"Гоголь Н. В.", "Пушкин А. С.", "пуш", "Пушкина Е.", "Лермонтов М. Ю."};
        for (int i = 0; i < names.size(); ++i) {
            q.prepare("INSERT INTO T VALUES (?, ?, ?)");
            q.addBindValue(i + 1);
            q.addBindValue(names[i]);
            q.addBindValue(i == 4 ? QString("Очень длинное примечание, которое в узкую ячейку никак не поместится")
                                  : QString("коротко"));
            q.exec();
        }
        ds = std::make_unique<store::Dataset>(db);
        ds->setQuery("SELECT * FROM T ORDER BY ID");
        ds->setKeyFields({"ID"});
        ds->setUpdateTable("T");
        ds->open();
        model = std::make_unique<app::GridModel>(ds.get());
        model->setColumns({{"ID", "Код", 40}, {"NAME", "Автор", 120}, {"NOTE", "Примечание", 90}});
        grid.setModel(model.get());
        app::ApplyDesignedColumns(grid);
        grid.resize(400, 300);
        grid.show();
    }
    void TearDown() override
    {
        // Taken down from the view to the database, as each part uses the next. Qt wants no
        // QSqlDatabase or query left on a connection when it is removed, so the member is emptied
        // before removeDatabase.
        grid.setModel(nullptr);
        model.reset();
        ds.reset();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    int current() { return ds->value("ID").toInt(); }

    test::TempDir dir;
    QString name;
    QSqlDatabase db;
    std::unique_ptr<store::Dataset> ds;
    std::unique_ptr<app::GridModel> model;
    QTableView grid;
};

} // namespace

TEST(LikePattern, WildcardsAndLetterCase)
{
    struct Case {
        const char* pattern;
        const char* value;
        bool matches;
    };
    // A star stands for any run, also an empty one, and a question mark for exactly one character:
    // «П?шкин» refuses «Пшкин». The pattern has to cover the whole value, letter case is ignored,
    // and the dot, brackets and percent sign are plain characters.
    const Case cases[] = {
        {"Пуш*", "пушкин", true},     {"пуш*", "ПУШКИН", true},  {"Пуш*", "Лепуш", false},
        {"*кин", "Пушкин", true},     {"П?шкин", "Пушкин", true}, {"П?шкин", "Пшкин", false},
        {"O'Brien", "o'brien", true}, {"a.b", "axb", false},      {"[a]", "[A]", true},
        {"100%", "100%", true},       {"*", "", true},            {"Пушкин", "Пушкин А.", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::LikeMatches(QString::fromUtf8(c.pattern), QString::fromUtf8(c.value)), c.matches)
            << c.pattern << " ~ " << c.value;
}

TEST_F(Authors, FindMatchesTheStartOrTheWholeField)
{
    app::TfmFindRecord find;
    EXPECT_TRUE(find.rbFieldStart()->isChecked());
    EXPECT_FALSE(find.cbRegistr()->isChecked());
    EXPECT_TRUE(find.cbAuto()->isChecked());

    // Starting on row 5, the search still finds row 2, so it does not just go forward from the
    // current row.
    ds->last();
    find.Prepare(ds.get(), "NAME", "пуш"); // searched at once: auto search is on
    EXPECT_EQ(current(), 2);

    find.rbWholeField()->setChecked(true);
    // Setting the text searches at once. As a whole field without regard to case «ПУШ» fits row 3
    // only; with case and field start, «пуш» fits row 3 again, as rows 2 and 4 begin with a
    // capital.
    find.edFind()->setText("ПУШ");
    EXPECT_EQ(current(), 3);
    find.edFind()->setText("Пушк");
    EXPECT_EQ(current(), 3); // no whole match: stays

    find.cbRegistr()->setChecked(true);
    find.rbFieldStart()->setChecked(true);
    find.edFind()->setText("пуш");
    EXPECT_EQ(current(), 3); // only the lower-case one
    find.edFind()->setText("Пушкина");
    EXPECT_EQ(current(), 4);
}

TEST_F(Authors, FindWithoutAutoSearchWaitsForOkAndIgnoresErrors)
{
    app::TfmFindRecord find;
    find.cbAuto()->setChecked(false);
    find.Prepare(ds.get(), "NAME", "Лер");
    EXPECT_EQ(current(), 1);
    find.accept();
    EXPECT_EQ(current(), 5);

    // No field chosen yet, or an unknown one: nothing found, nothing said.
    find.cbAuto()->setChecked(true);
    find.Prepare(ds.get(), "", "Гог");
    EXPECT_EQ(current(), 5);
    find.Prepare(ds.get(), "NO_SUCH_FIELD", "Гоголь");
    EXPECT_EQ(current(), 5);
    // The options stay for the next use.
    find.cbRegistr()->setChecked(true);
    // Row 1 is «Гоголь» with a capital, so with the kept letter-case option the search finds
    // nothing and the set stays on row 5.
    find.Prepare(ds.get(), "NAME", "гоголь");
    EXPECT_TRUE(find.cbRegistr()->isChecked());
    EXPECT_EQ(current(), 5);
}

TEST_F(Authors, ColumnChooserRefusesAnEmptyChoice)
{
    grid.horizontalHeader()->hideSection(2);
    grid.horizontalHeader()->moveSection(1, 0); // display order: Автор, Код, Примечание
    platform::ScriptedDialogs dialogs;
    app::TfmGridColumns chooser(grid, dialogs);
    QListWidget* list = chooser.lbColumns();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Автор");
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(chooser.windowTitle(), "Поля таблицы");

    chooser.show();
    chooser.SetAllChecks(false);
    chooser.accept();
    EXPECT_EQ(dialogs.texts(Kind::Error), QStringList({app::kMsgNoColumnChecked}));
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_FALSE(grid.horizontalHeader()->isSectionHidden(0));

    chooser.SetAllChecks(true);
    // Entries follow the display order but the grid hides by logical section: entry 0 is «Автор»,
    // section 1. Section 2, hidden at the start, comes back because its entry is ticked.
    list->item(0)->setCheckState(Qt::Unchecked);
    chooser.accept();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_TRUE(grid.horizontalHeader()->isSectionHidden(1)); // "Автор", by position
    EXPECT_FALSE(grid.horizontalHeader()->isSectionHidden(2));
    EXPECT_FALSE(grid.horizontalHeader()->isSectionHidden(0));
}

TEST_F(Authors, CellTextAndHints)
{
    EXPECT_EQ(app::CellTextAt(grid, 1, app::kTitleRow), "Автор");
    EXPECT_EQ(app::CellTextAt(grid, 1, 1), "Пушкин А. С.");
    ds->first();
    EXPECT_EQ(app::CellTextAt(grid, 2, 4).left(5), "Очень");
    EXPECT_EQ(ds->currentRow(), 0); // reading a cell does not move the set
    EXPECT_TRUE(app::CellTextAt(grid, 7, 1).isEmpty());

    const QRect fits = grid.visualRect(model->index(1, 1));
    // The return value is the hint shown, empty when the text fits its cell. A fitting cell also
    // has to clear the tip left by a cut one, as checked after the second call.
    EXPECT_TRUE(app::ShowCellHint(grid, fits.center()).isEmpty());
    const QRect cut = grid.visualRect(model->index(4, 2));
    EXPECT_EQ(app::ShowCellHint(grid, cut.center()),
              "Очень длинное примечание, которое в узкую ячейку никак не поместится");
    EXPECT_EQ(grid.viewport()->toolTip().left(5), "Очень");
    app::ShowCellHint(grid, fits.center());
    EXPECT_TRUE(grid.viewport()->toolTip().isEmpty());

    ds->close();
    EXPECT_TRUE(app::CellTextAt(grid, 1, app::kTitleRow).isEmpty());
}

// The pointer over a cut column title shows the whole title; the mouse moves
// reach the header's viewport, not the header itself.
TEST_F(Authors, ACutColumnTitleShowsItsWholeTextUnderThePointer)
{
    app::InstallCellHints(grid);
    QHeaderView* header = grid.horizontalHeader();
    header->resizeSection(2, 24);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QWidget* titles = header->viewport();
    const auto pointAt = [&](int column) {
        return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    };
    // The tip changes only once the move has gone through the event loop, so the checks wait for
    // it.
    QTest::mouseMove(titles, pointAt(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return titles->toolTip() == "Примечание"; })) << titles->toolTip().toStdString();
    QTest::mouseMove(titles, pointAt(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return titles->toolTip().isEmpty(); })) << "«Автор» fits";
}

TEST(ProtocolWindow, TextsFlagsAndLines)
{
    app::TfmLog log;
    EXPECT_EQ(log.windowTitle(), "Протокол");
    EXPECT_TRUE(log.IsLogEmpty());
    // AppendLog adds no line end, so the two calls make one line; AddLine further down ends each
    // line itself.
    log.AppendLog("Первая", false);
    log.AppendLog(" вторая\r\n", false);
    EXPECT_FALSE(log.IsLogEmpty());
    EXPECT_FALSE(log.HasCritical());
    EXPECT_EQ(log.text(), "Первая вторая\r\n");
    // The critical mark sticks: the plain entry after it does not take it away.
    log.AppendLog("Нет артикула\r\n", true);
    log.AppendLog("Замечание\r\n", false);
    EXPECT_TRUE(log.HasCritical());

    // The check protocol's lines keep the flag; ClearLog drops both.
    log.ClearLines();
    EXPECT_TRUE(log.IsLogEmpty());
    EXPECT_TRUE(log.HasCritical());
    log.AddLine("Строка 1");
    log.AddLine("Строка 2");
    EXPECT_EQ(log.text(), "Строка 1\r\nСтрока 2\r\n");
    log.ClearLog();
    EXPECT_TRUE(log.IsLogEmpty());
    EXPECT_FALSE(log.HasCritical());
}

TEST(AboutBox, ShowsTheVersionAndClosesOnKeys)
{
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        app::TfmAbout about;
        EXPECT_EQ(about.lbVersion()->text(), "Версия 3.5");
        EXPECT_TRUE(about.lbLicense()->text().contains("GPL-3.0-or-later"));
        EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
        about.show();
        QTest::keyClick(&about, key);
        EXPECT_FALSE(about.isVisible());
    }
    app::TfmAbout about;
    about.show();
    QTest::mouseClick(about.imPicture(), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
}

// Every line of every text is inside its label, and the label inside what holds it.
TEST(AboutBox, EveryTextFitsItsLabel)
{
    app::TfmAbout about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QStringList texts;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        texts << label->text();
        const QRect room = label->contentsRect();
        // The flags repeat the label's alignment and wrapping, so that the text is measured in the
        // same width as it is drawn and its height counts the wrapped lines.
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect needed = label->fontMetrics().boundingRect(room, flags, label->text());
        EXPECT_TRUE(room.contains(needed)) << label->text().toStdString();
        EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry())) << label->text().toStdString();
    }
    EXPECT_TRUE(texts.contains("АРМ издательства: каталог, прайс-лист ONIX, заказы и накладные"))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Версия 3.5"));
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// What xdg-open would find: the type's default, or for a page a browser.
TEST(QtShell, KnowsWhetherTheDesktopHasAProgramForAFile)
{
    test::TempDir dir;
    const QString bin = dir.file("bin");
    QDir().mkpath(bin);
    // Writes an executable shell script that plays a desktop tool. The bodies use only exit and
    // echo, which sh has built in, so they work with PATH cut down to this folder.
    const auto tool = [&](const QString& name, const QByteArray& body) {
        QFile script(bin + "/" + name);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    };
    for (const char* name : {"page.htm", "list.xml"}) {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name == QByteArray("page.htm") ? "<html></html>" : "<?xml version=\"1.0\"?><a/>");
    }

    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    // Only the folder of scripts is searched, so programs installed on the machine cannot change
    // the answers; BROWSER could name one too and is unset.
    qputenv("PATH", bin.toLocal8Bit());
    qunsetenv("BROWSER");
    struct Case {
        const char* what;
        QByteArray xdgMime; // empty: none installed
        bool firefox;
        const char* file;
        bool expected;
    };
    // The script's exit 4 plays a type without a default, an echoed name one with it, and that
    // name is enough: no firefox is there in the second case. Without xdg-mime there is nothing to
    // ask and the answer is yes.
    const Case cases[] = {
        {"no default, no browser", "exit 4", false, "page.htm", false},
        {"a default", "echo firefox.desktop", false, "page.htm", true},
        {"a browser for a page", "exit 4", true, "page.htm", true},
        {"a browser is not for xml", "exit 4", true, "list.xml", false},
        {"nothing to ask", {}, false, "list.xml", true},
    };
    for (const Case& c : cases) {
        // Both scripts are removed first, so that no case finds a tool of the one before.
        QFile::remove(bin + "/xdg-mime");
        QFile::remove(bin + "/firefox");
        if (!c.xdgMime.isEmpty())
            tool("xdg-mime", c.xdgMime);
        if (c.firefox)
            tool("firefox", "exit 0");
        EXPECT_EQ(app::DesktopHasProgramFor(dir.file(c.file)), c.expected) << c.what;
    }
    app::QtShell shell;
    EXPECT_FALSE(shell.open(dir.file("missing.htm")));
    qputenv("PATH", path);
    if (!browser.isEmpty())
        qputenv("BROWSER", browser);
}
#endif
