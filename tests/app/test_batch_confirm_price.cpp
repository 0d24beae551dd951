// The overwrite question the import (the GUI command and the same code the
// batch import answers by flags) asks per existing article.

#include "app/dialogs/confirm_price_dialog.h"

#include "pricelist/tomarel_xml.h"
#include "platform/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace tomarel;
using tomarel::pricelist::OverwriteAnswer;

TEST(TfmConfirmPrice, AllFieldsAndTheSingleBoxesFollowEachOther)
{
    platform::ScriptedDialogs dialogs;
    app::TfmConfirmPrice dlg(dialogs);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Загрузка прайс-листа"));
    EXPECT_TRUE(dlg.allFields()->isChecked());
    // The hidden "ГТД" follows "Все поля" too.
    EXPECT_TRUE(dlg.gtd()->isChecked());
    // Unticking one single box has to untick allFields without touching its siblings, which the
    // still ticked stock box shows.
    dlg.prices()->setChecked(false);
    EXPECT_FALSE(dlg.allFields()->isChecked());
    EXPECT_TRUE(dlg.stock()->isChecked());
    // The other three are cleared by hand, so the checks at the end pass only if ticking allFields
    // sets each of the four boxes itself.
    for (QCheckBox* b : {dlg.pack(), dlg.stock(), dlg.gtd()})
        b->setChecked(false);
    dlg.allFields()->setChecked(true);
    for (QCheckBox* b : {dlg.prices(), dlg.pack(), dlg.stock(), dlg.gtd()})
        EXPECT_TRUE(b->isChecked());
}

TEST(TfmConfirmPrice, ButtonsGiveTheAnswersAndNeedACheckedBox)
{
    platform::ScriptedDialogs dialogs;
    app::TfmConfirmPrice dlg(dialogs);
    struct Case {
        QPushButton* button;
        OverwriteAnswer answer;
    };
    for (const Case& c : {Case{dlg.yesButton(), OverwriteAnswer::Yes}, Case{dlg.yesForAllButton(), OverwriteAnswer::YesForAll},
                          Case{dlg.noButton(), OverwriteAnswer::No}, Case{dlg.cancelButton(), OverwriteAnswer::Cancel}}) {
        // AskOverwrite returns only once the question is answered, so the click is queued
        // beforehand and runs from the event loop that serves the open dialog.
        QTimer::singleShot(0, c.button, [b = c.button] { b->click(); });
        const pricelist::OverwriteChoice choice = dlg.AskOverwrite(QStringLiteral("АРТ-1"));
        EXPECT_EQ(choice.answer, c.answer);
        EXPECT_TRUE(choice.allFields);
    }
    EXPECT_EQ(dlg.header()->text(), pricelist::pricemsg::Overwrite.arg(QStringLiteral("АРТ-1")));

    // "Да" with nothing checked stays open with the message; then only stock.
    dlg.allFields()->setChecked(false);
    // The single boxes are cleared too, so the setup does not depend on what unticking allFields
    // does to them.
    for (QCheckBox* b : {dlg.prices(), dlg.pack(), dlg.stock(), dlg.gtd()})
        b->setChecked(false);
    // The refusal can be observed only while AskOverwrite is still running, so both clicks sit in
    // one queued callback: the first must leave the dialog open, the second ends it.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.yesButton()->click();
        EXPECT_TRUE(dlg.isVisible());
        dlg.stock()->setChecked(true);
        dlg.yesButton()->click();
    });
    const pricelist::OverwriteChoice choice = dlg.AskOverwrite(QStringLiteral("АРТ-2"));
    // The list must hold exactly one text, so the four answers given earlier and the accepted
    // second click must not have raised an error.
    EXPECT_EQ(dialogs.texts(platform::ScriptedDialogs::Kind::Error),
              QStringList{QStringLiteral("Должен быть выбран хотя бы один вариант")});
    EXPECT_EQ(choice.answer, OverwriteAnswer::Yes);
    EXPECT_FALSE(choice.allFields);
    EXPECT_FALSE(choice.prices);
    EXPECT_TRUE(choice.stock);
}
