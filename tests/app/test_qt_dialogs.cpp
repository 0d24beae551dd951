#include "app/desktop/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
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
    void whenShown(std::function<void(QMessageBox&)> act)
    {
        QTimer::singleShot(0, [this, act] { poll(act); });
    }
    void poll(std::function<void(QMessageBox&)> act)
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [this, act] { poll(act); });
            return;
        }
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* b : box->buttons())
            buttons.append(b->text());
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
        EXPECT_EQ(driver.text, "Продолжить?\nДа?");
    }
}

TEST(QtDialogs, EnterPressesThePreselectedButton)
{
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
