/*
 * Opens the program's Qt dialogs for real and works them with keys and clicks. A dialog call
 * blocks until its box closes, so a test first queues an action, through BoxDriver, a timer or
 * fixture::onModalOf, and then makes the call; the action runs inside it, notes what the box shows
 * and closes it. The file dialog tests work on temporary folders and look at SQLite's locks, the
 * Russian texts, the refusal of the open catalogue and the extension added on saving. Two short
 * tests check filter conversion and Qt's translations without opening a dialog.
 */
#include "app/desktop/qt_dialogs.h"
#include "test_main_window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QProcess>
#include <sys/stat.h>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace tomarel;
using platform::Answer;
using platform::AskButtons;

namespace {

// Runs `act` on the first modal box once it is up; records the box's texts.
struct BoxDriver {
    QStringList buttons;
    QString title;
    QString text;
    // Call this before the dialog call that blocks: the timer fires only once an event loop runs,
    // which is the box's own. The driver must outlive the box, as the timer holds a pointer to it.
    void whenShown(std::function<void(QMessageBox&)> act)
    {
        QTimer::singleShot(0, [this, act] { poll(act); });
    }
    // Looks again every 10 ms while the active modal widget is missing or is not a message box.
    void poll(std::function<void(QMessageBox&)> act)
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [this, act] { poll(act); });
            return;
        }
        // The texts are taken before `act`, which closes the box; once the dialog call returns
        // there may be no box left to ask.
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* b : box->buttons())
            buttons.append(b->text());
        // The order of buttons in a box depends on the platform's style, so the names are sorted
        // here and the expected ones in the test as well.
        buttons.sort();
        act(*box);
    }
};

void click(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* b : box.buttons())
        if (b->text() == text) {
            b->click();
            return;
        }
    // Without a reject the box would stay open and the blocked call would hang the whole run
    // instead of failing one test.
    ADD_FAILURE() << "no button " << text.toStdString();
    box.reject();
}

} // namespace

TEST(QtDialogs, AskOffersRussianButtonsAndMapsTheClick)
{
    struct Case {
        AskButtons buttons;
        QString press; // empty: Escape
        QStringList expectedButtons;
        Answer expected;
    };
    const QStringList ync{"Да", "Нет", "Отмена"};
    // Escape gives Cancel where there is such a button and No in a plain Yes/No box. OK comes back
    // as Answer::Yes, so callers need no separate answer for it.
    const QList<Case> cases{
        {AskButtons::YesNoCancel, "Да", ync, Answer::Yes},
        {AskButtons::YesNoCancel, "Нет", ync, Answer::No},
        {AskButtons::YesNoCancel, "Отмена", ync, Answer::Cancel},
        {AskButtons::YesNoCancel, {}, ync, Answer::Cancel},
        {AskButtons::YesNo, "Да", {"Да", "Нет"}, Answer::Yes},
        {AskButtons::YesNo, {}, {"Да", "Нет"}, Answer::No},
        {AskButtons::OkCancel, "OK", {"OK", "Отмена"}, Answer::Yes},
        {AskButtons::OkCancel, "Отмена", {"OK", "Отмена"}, Answer::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press.toStdString());
        app::QtDialogs dialogs;
        BoxDriver driver;
        driver.whenShown([&](QMessageBox& box) {
            if (c.press.isEmpty())
                QTest::keyClick(&box, Qt::Key_Escape);
            else
                click(box, c.press);
        });
        EXPECT_EQ(dialogs.ask("Продолжить?\r\nДа?", "Подтверждение", c.buttons), c.expected);
        QStringList expectedButtons = c.expectedButtons;
        expectedButtons.sort();
        EXPECT_EQ(driver.buttons, expectedButtons);
        EXPECT_EQ(driver.title, "Подтверждение");
        // The question goes in with \r\n and has to reach the box with a bare \n.
        EXPECT_EQ(driver.text, "Продолжить?\nДа?");
    }
}

TEST(QtDialogs, EnterPressesThePreselectedButton)
{
    // The key goes to the box, not to a button, so it is the default button that answers. Going
    // through all three answers shows that the default follows the argument.
    for (Answer preselected : {Answer::Yes, Answer::No, Answer::Cancel}) {
        SCOPED_TRACE(int(preselected));
        app::QtDialogs dialogs;
        BoxDriver driver;
        driver.whenShown([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
        EXPECT_EQ(dialogs.ask("Удалить?", "Подтверждение удаления", AskButtons::YesNoCancel, preselected),
                  preselected);
    }
    // Without the asked-for button Yes stays the default.
    app::QtDialogs dialogs;
    BoxDriver driver;
    driver.whenShown([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(dialogs.ask("Дальше?", "Подтверждение", AskButtons::OkCancel, Answer::No), Answer::Yes);
}

TEST(QtDialogs, ErrorBoxHasTheCaptionAndAnOkButton)
{
    app::QtDialogs dialogs;
    BoxDriver driver;
    driver.whenShown([](QMessageBox& box) { click(box, "OK"); });
    dialogs.error("Файл не найден");
    EXPECT_EQ(driver.title, "Ошибка");
    EXPECT_EQ(driver.text, "Файл не найден");
    EXPECT_EQ(driver.buttons, QStringList{"OK"});
}

TEST(QtDialogs, FilterInPipeFormBecomesQtFilter)
{
    // The pipe form alternates description and masks. The masks go into parentheses with spaces
    // for semicolons, and pairs are joined by ;;. A description that already ends in its own mask
    // does not get it twice, as "XML (*.xml)" shows. Text without a pipe passes unchanged, and so
    // does an empty filter.
    const QList<QPair<QString, QString>> cases{
        {"XML файлы|*.xml", "XML файлы (*.xml)"},
        {"XML (*.xml)|*.xml|Все файлы|*.*", "XML (*.xml);;Все файлы (*.*)"},
        {"Книги Excel|*.xls;*.xlsx", "Книги Excel (*.xls *.xlsx)"},
        {"Images (*.png *.jpg)", "Images (*.png *.jpg)"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(app::QtDialogs::toQtFilter(in), out) << in.toStdString();
}

TEST(QtDialogs, QtsOwnTextsComeInRussian)
{
    ASSERT_TRUE(app::InstallQtTranslations(*QCoreApplication::instance()))
        << "qtbase_ru.qm missing (package qt6-translations-l10n)";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Отмена");
}

TEST(QtDialogs, TheSecretLineIsTypedMasked)
{
    app::QtDialogs dialogs;
    // Starts as Normal so that the last check can pass only if the mode was really read from the
    // dialog.
    QLineEdit::EchoMode mode = QLineEdit::Normal;
    QTimer::singleShot(0, [&] {
        std::function<void()> poll = [&] {
            auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!input) {
                QTimer::singleShot(10, poll);
                return;
            }
            mode = input->textEchoMode();
            auto* edit = input->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            QTest::keyClicks(edit, QStringLiteral("s3cret"));
            input->accept();
        };
        poll();
    });
    EXPECT_EQ(dialogs.secretLine(QStringLiteral("FTP"), QStringLiteral("Пароль")), QStringLiteral("s3cret"));
    EXPECT_EQ(mode, QLineEdit::Password);
}

namespace {

// POSIX locks this process holds on the catalogue's files, from /proc/locks.
int catalogueLocks(const QString& catalogue)
{
    // /proc/locks names a file by device and inode, not by path, so the paths are turned into
    // inode numbers first. A -wal or -shm file that does not exist is left out.
    QSet<QString> inodes;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        struct stat st {};
        if (::stat(QFile::encodeName(catalogue + suffix).constData(), &st) == 0)
            inodes.insert(QString::number(st.st_ino));
    }
    QFile locks(QStringLiteral("/proc/locks"));
    // -1 rather than 0 keeps an unreadable list apart from no locks; the test's demand for more
    // than zero fails on both.
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    int count = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  READ 4242 08:01:1234567 128 128"
        const QStringList f = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // In the sample line f[1] is POSIX, f[4] the process 4242 and f[5] "08:01:1234567", whose
        // part after the second colon is the inode 1234567. A process still waiting for a lock has
        // "->" in f[1] and is not counted.
        if (f.size() >= 6 && f[1] == QLatin1String("POSIX") && f[4] == pid &&
            inodes.contains(f[5].section(QLatin1Char(':'), 2)))
            ++count;
    }
    return count;
}

// Rows the sqlite3 program writes, as a second process would.
void writeFromOutside(const QString& catalogue, const QString& inn)
{
    // It has to be another process: POSIX locks belong to a process and do not conflict within it,
    // so a second connection in this one would not show the loss. The sqlite3 program must be on
    // the path.
    QProcess p;
    p.start(QStringLiteral("sqlite3"),
            {catalogue, QStringLiteral("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES ('%1', 'извне')").arg(inn)});
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

void writeInside(QSqlDatabase db, const QString& inn)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO CLIENTS (INN, CLIENT_NAME) VALUES (?, 'окно')"));
    q.addBindValue(inn);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

} // namespace

// A file dialog on the workstation folder lists arm.db, -wal and -shm; had
// it opened them to guess their type, closing those descriptors would drop
// every lock SQLite holds, and a second process would then reset the WAL
// under the running window.
TEST(QtDialogs, AFileDialogOnTheWorkstationKeepsTheCataloguesLocks)
{
    test::TempDir dir;
    const QString ws = fixture::makeWorkstation(dir);
    const QString catalogue = QDir(ws).filePath(QStringLiteral("arm.db"));
    // Held by pointer so that the session can be ended before the final reading.
    auto s = std::make_unique<fixture::Session>(ws);
    ASSERT_TRUE(s->start());
    QSqlDatabase db = s->ws.dm().database();
    // A write first, so that the WAL files are in use and the locks on them are part of the count
    // taken next.
    writeInside(db, QStringLiteral("G0"));
    const int before = catalogueLocks(catalogue);
    ASSERT_GT(before, 0);

    app::QtDialogs dialogs(&s->window());
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        bool listed = false;
        fixture::onModalOf<QFileDialog>([&](QFileDialog* d) {
            auto* model = d->findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            // The list is drawn (icons and types asked for) and the gatherer has had its time.
            listed = QTest::qWaitFor([&] {
                // Column 2 of a QFileSystemModel is the type. Once it has text for arm.db, the
                // model has worked out the type, which is the moment a look into the file would
                // have happened.
                const QModelIndex i = model->index(catalogue);
                return i.isValid() && !model->data(i.siblingAtColumn(2)).toString().isEmpty();
            });
            QTest::qWait(500);
            QTest::keyClick(d, Qt::Key_Escape);
        });
        // The first pass goes through the open dialog and the second through the save dialog.
        // Escape must give an empty name from both.
        const QString chosen = pass == 0 ? dialogs.openFileName("Открыть", ws, "Все файлы|*.*")
                                         : dialogs.saveFileName("Сохранить", ws, "Все файлы|*", "a.xml");
        EXPECT_TRUE(chosen.isEmpty());
        EXPECT_TRUE(listed);
        // The window's own reads may hold a lock for a moment; a dropped lock never comes back.
        (void)QTest::qWaitFor([&] { return catalogueLocks(catalogue) == before; }, 2000);
        EXPECT_EQ(catalogueLocks(catalogue), before);
    }

    // Outside and inside writes alternate on purpose. If the window's locks were gone, the sqlite3
    // program would take itself for the last user on exit and clear away the WAL, and rows written
    // around it could be lost. All five must be there at the end.
    writeFromOutside(catalogue, QStringLiteral("X-CLI"));
    writeInside(db, QStringLiteral("G1"));
    writeFromOutside(catalogue, QStringLiteral("X-CLI2"));
    writeInside(db, QStringLiteral("G2"));
    // This copy of the handle would keep the connection in use while the session is taken down, so
    // it is let go first.
    db = QSqlDatabase();
    s.reset();

    QProcess p;
    p.start(QStringLiteral("sqlite3"),
            {catalogue, QStringLiteral("SELECT INN FROM CLIENTS WHERE INN LIKE 'G%' OR INN LIKE 'X-%' ORDER BY INN")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).join(' ').toStdString(),
              "G0 G1 G2 X-CLI X-CLI2");
}

// The dialog names types and dates in Russian and in the program's form
// (Qt's own Russian file lacks "Folder"; the system locale may not be
// Russian), and will not hand out the open catalogue's own files.
TEST(QtDialogs, TheFileDialogSpeaksTheProgramsLanguageAndRefusesTheCatalogue)
{
    test::TempDir dir;
    const QString ws = fixture::makeWorkstation(dir);
    const QString catalogue = QDir(ws).filePath(QStringLiteral("arm.db"));
    const QString help = QDir(ws).filePath(QStringLiteral("Help"));
    ASSERT_TRUE(QFileInfo(help).isDir());
    app::QtDialogs dialogs;
    dialogs.setCatalogue([&] { return catalogue; });

    QString folderType, dbType, date, refusal;
    bool reopened = false;
    fixture::onModalOf<QFileDialog>([&](QFileDialog* d) {
        auto* files = d->findChild<QFileSystemModel*>();
        auto* shown = d->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(files && shown);
        // Reads a cell as the view shows it. The file model's index is mapped through the proxy,
        // if there is one, because the proxy may replace the text; asking the file model alone
        // would miss that.
        const auto cell = [&](const QString& path, int column) {
            const QModelIndex source = files->index(path, column);
            auto* proxy = qobject_cast<QAbstractProxyModel*>(shown->model());
            return (proxy ? proxy->mapFromSource(source) : source).data().toString();
        };
        // The file model fills itself in the background, so both types are awaited before any text
        // is read.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !cell(help, 2).isEmpty() && !cell(catalogue, 2).isEmpty(); }));
        folderType = cell(help, 2);
        dbType = cell(catalogue, 2);
        date = cell(catalogue, 3);
        // The handlers are nested in the order the windows appear: the refusal box, then the file
        // dialog again. They must be queued before Return is pressed below, since that key brings
        // up the box, and an unanswered box would block the test.
        fixture::onModalOf<QMessageBox>([&](QMessageBox* box) {
            refusal = box->text();
            fixture::onModalOf<QFileDialog>([&](QFileDialog* again) {
                reopened = true;
                QTest::keyClick(again, Qt::Key_Escape);
            });
            box->accept();
        });
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, QStringLiteral("arm.db"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    EXPECT_TRUE(dialogs.openFileName("Открыть", ws, "Все файлы|*").isEmpty());
    EXPECT_EQ(folderType, "Папка");
    EXPECT_EQ(dbType, "Файл DB");
    EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$").match(date).hasMatch()) << date.toStdString();
    // Only the first 20 characters are compared, with line ends turned into \n as a box shows
    // them.
    EXPECT_TRUE(refusal.startsWith(app::CatalogueFileRefused.left(20).replace("\r\n", "\n"))) << refusal.toStdString();
    EXPECT_TRUE(reopened) << "the user picks another file";
}

// A bare name typed into the save dialog gets the filter's extension; the
// caller then writes exactly the name it is handed.
TEST(QtDialogs, TheSaveDialogAddsTheFiltersExtensionToABareName)
{
    test::TempDir dir;
    app::QtDialogs dialogs;
    // "waybill" has no extension and gets .xml from the filter; "a.txt" has one and keeps it,
    // though the filter asks for another.
    for (const auto& [typed, expected] : {std::pair{"waybill", "waybill.xml"}, std::pair{"a.txt", "a.txt"}}) {
        fixture::onModalOf<QFileDialog>([typed = QString::fromUtf8(typed)](QFileDialog* d) {
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // The dialog opens with the suggested x.xml in the field, which must not mix with the
            // typed name.
            name->clear();
            QTest::keyClicks(name, typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        EXPECT_EQ(dialogs.saveFileName("Сохранить", dir.path(), "*.xml|*.xml", "x.xml"),
                  QDir(dir.path()).filePath(QString::fromUtf8(expected)));
    }
}
