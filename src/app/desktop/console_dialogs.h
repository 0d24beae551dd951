#pragma once

#include "platform/dialogs.h"

#include <QTextStream>

namespace tomarel::app {

// A stored message's CRLF line ends as the console's.
QString ConsoleText(QString text);

// The boxes of a run without a window: information goes to `out`, warnings
// and errors to `err` after their caption. What a question or a file prompt
// gets is set by the command that makes it, since each command has its own
// answers: the command line's own steps stay cautious, the price-list
// commands go on and name their file.
class ConsoleDialogs : public platform::Dialogs {
public:
    ConsoleDialogs(QTextStream& out, QTextStream& err) : m_out(out), m_err(err) {}

    // Every question gets `answer` without a word. Unset, a question is
    // written to `err` and gets No (Cancel where it offers one).
    void answerQuestions(platform::Answer answer) { m_answer = answer; }
    // The open and save prompts give `file`; unset, nothing is chosen.
    void answerFiles(const QString& file) { m_file = file; }

    void inform(const QString& text, const QString& caption) override;
    void warn(const QString& text, const QString& caption) override;
    void error(const QString& text, const QString& caption) override;
    platform::Answer ask(const QString& text, const QString& caption, platform::AskButtons buttons,
                         platform::Answer preselected = platform::Answer::Yes) override;
    QString openFileName(const QString&, const QString&, const QString&) override { return m_file; }
    QString saveFileName(const QString&, const QString&, const QString&, const QString&) override { return m_file; }
    QString folderName(const QString&, const QString&) override { return {}; }
    std::optional<QString> inputLine(const QString&, const QString&, const QString&) override { return std::nullopt; }
    // A batch run takes no typed secret: it comes from the environment or the secret store.
    std::optional<QString> secretLine(const QString&, const QString&) override { return std::nullopt; }

private:
    QTextStream& m_out;
    QTextStream& m_err;
    std::optional<platform::Answer> m_answer;
    QString m_file;
};

} // namespace tomarel::app
