// The office layer against a real headless soffice: cells, ranges, row
// copies and formats survive a store and a reload; the instance is reused and
// never ended while it holds a document; a dead or hung office ends the work
// with a failure instead of blocking.
#include "common/office_fixture.h"
#include "platform/error.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

using namespace tomarel;
using namespace tomarel::spreadsheet;
using tomarel::test::OfficeTest;

TEST_F(OfficeTest, CellsRangesAndRowCopiesSurviveStoreAndReload)
{
    const QString file = m_dir.file(QStringLiteral("Проба 1.xls"));
    {
        std::unique_ptr<Document> doc = office().newSpreadsheet(true);
        Sheet& s = doc->sheet();
        s.setText(1, 1, QStringLiteral("Заголовок"));
        s.setNumber(1, 2, 12.5);
        s.setTextFormat(2, 3);
        s.setText(2, 3, QStringLiteral("0012"));
        s.setText(2, 4, QStringLiteral("0012")); // a string setter keeps digits as text anyway
        s.setRange(3, 1, {{QStringLiteral("а"), 1.0, QVariant()}, {QStringLiteral("б"), 2.0, QStringLiteral("x")}});
        s.setText(6, 1, QStringLiteral("строка"));
        s.setNumber(6, 2, 7);
        s.setText(7, 1, QStringLiteral("итог"));
        s.duplicateRow(6, 4);
        s.setBold(1, 1, 1, 26);
        EXPECT_EQ(s.text(1, 1), QStringLiteral("Заголовок"));
        doc->storeTo(file);
        doc->close();
    }
    ASSERT_TRUE(QFileInfo(file).size() > 0);
    std::unique_ptr<Document> back = office().open(file, false, true);
    Sheet& s = back->sheet();
    EXPECT_EQ(s.value(1, 2), QVariant(12.5));
    EXPECT_EQ(s.value(2, 3), QVariant(QStringLiteral("0012")));
    EXPECT_EQ(s.value(2, 4), QVariant(QStringLiteral("0012")));
    const QList<CellRow> rows = s.range(3, 1, 2, 3);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (CellRow{QStringLiteral("а"), 1.0, QVariant()}));
    EXPECT_EQ(rows[1], (CellRow{QStringLiteral("б"), 2.0, QStringLiteral("x")}));
    for (int r = 6; r <= 10; ++r) {
        EXPECT_EQ(s.text(r, 1), QStringLiteral("строка")) << r;
        EXPECT_EQ(s.value(r, 2), QVariant(7.0)) << r;
    }
    EXPECT_EQ(s.text(11, 1), QStringLiteral("итог"));
    int usedRows = 0, usedColumns = 0;
    s.usedSize(usedRows, usedColumns);
    EXPECT_EQ(usedRows, 11);
    EXPECT_GE(usedColumns, 4);
    back->close();
}

TEST_F(OfficeTest, ATemplateOpensAsANewDocumentAndStaysUnchanged)
{
    const QString templ = m_dir.file(QStringLiteral("Шаблон накладной.ods"));
    {
        std::unique_ptr<Document> doc = office().newSpreadsheet(true);
        doc->sheet().setText(1, 1, QStringLiteral("шаблон"));
        doc->storeTo(templ);
        doc->close();
    }
    const QByteArray before = [&] { QFile f(templ); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    std::unique_ptr<Document> doc = office().open(templ, true, true);
    EXPECT_EQ(doc->sheet().text(1, 1), QStringLiteral("шаблон"));
    doc->sheet().setText(1, 1, QStringLiteral("заполнено"));
    doc->close();
    QFile f(templ);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(OfficeTest, TheInstanceIsReusedAndNeverEndedWhileItHoldsADocument)
{
    Office* first = &office();
    const qint64 pid = m_session->startedProcess();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(&office(), first);

    // Another session on the same profile reaches the same soffice and starts none.
    OfficeSession other(test::headlessOffice(m_dir.path()));
    std::unique_ptr<Document> doc = other.office(OfficeKind::Excel).newSpreadsheet(true);
    EXPECT_EQ(other.startedProcess(), 0);
    EXPECT_TRUE(other.endOwnInstance());
    EXPECT_EQ(office().documentCount(), 1);

    EXPECT_FALSE(m_session->endOwnInstance(1000));
    EXPECT_TRUE(ProcessAlive(pid));
    doc->close();
    doc.reset();
    EXPECT_TRUE(m_session->endOwnInstance());
    EXPECT_FALSE(ProcessAlive(pid));
}

TEST_F(OfficeTest, AnOfficeThatDiesOrHangsMidDocumentFailsTheCall)
{
    for (const int signal : {SIGKILL, SIGSTOP}) {
        SCOPED_TRACE(signal);
        OfficeOptions o = test::headlessOffice(m_dir.file(QString::number(signal)));
        o.callTimeoutMs = 3000;
        OfficeSession session(o);
        std::unique_ptr<Document> doc = session.office(OfficeKind::Calc).newSpreadsheet(true);
        doc->sheet().setText(1, 1, QStringLiteral("начало"));
        const qint64 pid = session.officeProcess();
        ASSERT_GT(pid, 0);
        ::kill(pid_t(pid), signal);
        QElapsedTimer clock;
        clock.start();
        QString reason;
        try {
            for (int row = 2; row < 1000; ++row)
                doc->sheet().setText(row, 1, QStringLiteral("строка"));
        } catch (const OfficeFailure& e) {
            reason = e.reason();
        }
        // In Russian, with the office's own words but not its source line.
        EXPECT_TRUE(reason.startsWith(signal == SIGKILL ? QStringLiteral("LibreOffice завершил работу (")
                                                        : QStringLiteral("LibreOffice не отвечает")))
            << reason.toStdString();
        EXPECT_FALSE(reason.contains(QStringLiteral(" at ./"))) << reason.toStdString();
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_THROW(doc->sheet().text(1, 1), OfficeFailure);
        doc.reset();
        ::kill(pid_t(pid), SIGKILL);
        test::endOffice(session);
    }
}

// The command's own text, then what failed after a colon and what to do.
TEST(OfficeStart, AStartThatFailsGivesTheCommandsTextAndWhatToDo)
{
    test::TempDir dir;
    const QString missing = dir.file(QStringLiteral("no-soffice"));
    const struct {
        bool badPlugin;
        OfficeKind kind;
        const QString& text;
        QString why;
    } cases[] = {
        {false, OfficeKind::Excel, msg::CannotCreateExcel, msg::ProgramNotFound.arg(missing)},
        {false, OfficeKind::Calc, msg::CannotCreateCalc, msg::ProgramNotFound.arg(missing)},
        {true, OfficeKind::Calc, msg::CannotCreateCalc, QStringLiteral("не загружается модуль связи с LibreOffice (")},
    };
    for (const auto& c : cases) {
        OfficeOptions o = test::headlessOffice(dir.path());
        o.program = missing;
        if (c.badPlugin)
            o.pluginPath = dir.file(QStringLiteral("missing.so"));
        OfficeSession session(o);
        try {
            session.office(c.kind);
            ADD_FAILURE() << "started";
        } catch (const platform::TomarelError& e) {
            const QStringList lines = e.text().split(QLatin1Char('\n'));
            ASSERT_EQ(lines.size(), 2) << e.text().toStdString();
            EXPECT_EQ(lines[0], c.text);
            EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Не удается запустить LibreOffice Calc: ") + c.why))
                << lines[1].toStdString();
            EXPECT_TRUE(lines[1].endsWith(QStringLiteral(". Проверьте, что установлен пакет libreoffice-calc")));
        }
    }
}

// Under a locale that is not UTF-8 (LANG=C) the office still stores and opens
// files with Cyrillic names: it is started with a UTF-8 character set.
TEST(OfficeStart, CyrillicPathsWorkUnderTheCLocale)
{
    const QByteArray lcAll = qgetenv("LC_ALL"), lang = qgetenv("LANG");
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    test::TempDir dir;
    OfficeSession session(test::headlessOffice(dir.path()));
    const QString file = dir.file(QStringLiteral("Шаблон счета-фактуры.xls"));
    QString failure;
    try {
        std::unique_ptr<Document> doc = session.office(OfficeKind::Calc).newSpreadsheet(true);
        doc->sheet().setText(1, 1, QStringLiteral("счет"));
        doc->storeTo(file);
        doc->close();
        std::unique_ptr<Document> back = session.office(OfficeKind::Calc).open(file, true, true);
        EXPECT_EQ(back->sheet().text(1, 1), QStringLiteral("счет"));
        back->close();
    } catch (const OfficeFailure& e) {
        failure = e.reason();
    }
    qputenv("LC_ALL", lcAll);
    qputenv("LANG", lang);
    test::endOffice(session);
    EXPECT_EQ(failure, QString()) << failure.toStdString();
    EXPECT_EQ(OfficeEnvironment(QProcessEnvironment()).value("LC_CTYPE"), "C.UTF-8");
    QProcessEnvironment ru;
    ru.insert("LANG", "ru_RU.UTF-8");
    EXPECT_FALSE(OfficeEnvironment(ru).contains("LC_CTYPE"));
}

// A window needs a display and an office with a window system beside its
// soffice; the headless-only package installed here has none.
TEST(OfficeStart, AWindowNeedsADisplayAndAWindowSystem)
{
    test::TempDir dir;
    const QString program = dir.file(QStringLiteral("soffice"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    QProcessEnvironment display;
    display.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    EXPECT_FALSE(OfficeCanShowWindows(program, display)); // no libvclplug_*
    QFile(dir.file(QStringLiteral("libvclplug_gtk3lo.so"))).open(QIODevice::WriteOnly);
    EXPECT_TRUE(OfficeCanShowWindows(program, display));
    EXPECT_FALSE(OfficeCanShowWindows(program, QProcessEnvironment()));
    QProcessEnvironment svp = display;
    svp.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("svp"));
    EXPECT_FALSE(OfficeCanShowWindows(program, svp));
    EXPECT_FALSE(OfficeCanShowWindows(QStringLiteral("soffice"), display)); // libreoffice-calc-nogui
}

// A headless office ends with the session that started it, even with a
// document left open, as when the program exits after a failed command.
TEST(OfficeEnd, AHeadlessOfficeEndsWithItsSessionWhateverItHolds)
{
    test::TempDir dir;
    const OfficeOptions options = test::headlessOffice(dir.path());
    qint64 pid = 0;
    {
        OfficeSession session(options);
        std::unique_ptr<Document> doc = session.office(OfficeKind::Calc).newSpreadsheet(true);
        doc->sheet().setText(1, 1, QStringLiteral("не сохранено"));
        pid = session.officeProcess();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(session.startedHeadless());
    }
    EXPECT_FALSE(ProcessAlive(pid));
    EXPECT_FALSE(test::officeRunsOn(options.profileFolder));
}

// A file left locked by an office that died does not open hidden; the reason
// names the lock file to remove.
TEST_F(OfficeTest, AFileLeftLockedNamesItsLockFile)
{
    const QString file = m_dir.file(QStringLiteral("Шаблон.xls"));
    std::unique_ptr<Document> doc = office().newSpreadsheet(true);
    doc->storeTo(file);
    doc->close();
    const QString lock = m_dir.file(QStringLiteral(".~lock.Шаблон.xls#"));
    {
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // As the office writes it: user, host, time and its profile (another one here).
        f.write(QStringLiteral(",%1,%2,04.01.2027 07:00,file:///tmp/another-profile;")
                    .arg(QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name), QSysInfo::machineHostName())
                    .toUtf8());
    }
    try {
        office().open(file, false, true);
        ADD_FAILURE() << "opened";
    } catch (const OfficeFailure& e) {
        EXPECT_TRUE(e.reason().contains(lock)) << e.reason().toStdString();
    }
    EXPECT_NO_THROW(office().open(file, true, true)->close()); // as a template it opens
}
