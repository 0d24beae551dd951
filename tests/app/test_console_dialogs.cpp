// The console boxes answer as the command that made them says.

#include "app/desktop/console_dialogs.h"

#include <gtest/gtest.h>

using namespace tomarel;
using platform::Answer;
using platform::AskButtons;

namespace {

// The strings are declared before the streams that write into them: members are built in order and
// destroyed in reverse, so each stream has a live string for its whole life.
struct Streams {
    QString outText, errText;
    QTextStream out{&outText}, err{&errText};
};

} // namespace

// With no answers set, a question gets Cancel where the buttons offer it and No otherwise, and
// file and input requests come back empty.
TEST(ConsoleDialogs, UnsetAnswersAreCautiousAndTheQuestionIsShown)
{
    Streams s;
    app::ConsoleDialogs dialogs(s.out, s.err);
    EXPECT_EQ(dialogs.ask("Продолжить?", "Подтверждение", AskButtons::YesNo), Answer::No);
    EXPECT_EQ(dialogs.ask("Заменить?", "Подтверждение", AskButtons::YesNoCancel), Answer::Cancel);
    EXPECT_EQ(dialogs.ask("Удалить?", "Подтверждение", AskButtons::OkCancel), Answer::Cancel);
    EXPECT_TRUE(dialogs.openFileName("Открыть", "/tmp", "*.xml").isEmpty());
    EXPECT_TRUE(dialogs.saveFileName("Сохранить", "/tmp", "*.xml", "price.xml").isEmpty());
    EXPECT_FALSE(dialogs.inputLine("Фильтр", "Значение", "x").has_value());
    // The caption of an inform is dropped and \r\n becomes \n. Questions and errors go to the
    // error stream, which keeps the output stream for results.
    dialogs.inform("Готово\r\nвсе", "Информация");
    dialogs.error("Нет файла", "Ошибка");
    // A text that starts with its caption's word does not get it twice.
    dialogs.error("Ошибка передачи файла по FTP: \r\n\r\nнет связи", "Ошибка");
    EXPECT_EQ(s.outText, "Готово\nвсе\n");
    EXPECT_EQ(s.errText, "Подтверждение: Продолжить?\nПодтверждение: Заменить?\nПодтверждение: Удалить?\n"
                         "Ошибка: Нет файла\nОшибка передачи файла по FTP: \n\nнет связи\n");
}

TEST(ConsoleDialogs, GivenAnswersComeWithoutAWord)
{
    Streams s;
    app::ConsoleDialogs dialogs(s.out, s.err);
    dialogs.answerQuestions(Answer::Yes);
    // One path serves both opening and saving; the suggested name other.xml gives way to it.
    dialogs.answerFiles("/work/price.xml");
    // The given answer is returned as it is, so even an OkCancel box, which has no Yes button,
    // answers Yes.
    for (AskButtons buttons : {AskButtons::YesNo, AskButtons::YesNoCancel, AskButtons::OkCancel})
        EXPECT_EQ(dialogs.ask("Продолжить?", "Подтверждение", buttons), Answer::Yes);
    EXPECT_EQ(dialogs.openFileName("Открыть", "/tmp", "*.xml"), "/work/price.xml");
    EXPECT_EQ(dialogs.saveFileName("Сохранить", "/tmp", "*.xml", "other.xml"), "/work/price.xml");
    EXPECT_TRUE(s.errText.isEmpty());
}
