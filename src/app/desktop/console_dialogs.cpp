/*
 * Writes dialog messages as lines on two text streams; error and an unanswered question both go
 * through warn, so its caption rule holds for them too.
 */
#include "app/desktop/console_dialogs.h"

namespace tomarel::app {

QString ConsoleText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

void ConsoleDialogs::inform(const QString& text, const QString&) { m_out << ConsoleText(text) << Qt::endl; }

void ConsoleDialogs::warn(const QString& text, const QString& caption)
{
    // "Ошибка передачи файла…" already says what the caption would.
    if (text.startsWith(caption, Qt::CaseInsensitive))
        m_err << ConsoleText(text) << Qt::endl;
    else
        m_err << caption << ": " << ConsoleText(text) << Qt::endl;
}

void ConsoleDialogs::error(const QString& text, const QString& caption) { warn(text, caption); }

platform::Answer ConsoleDialogs::ask(const QString& text, const QString& caption, platform::AskButtons buttons,
                                     platform::Answer)
{
    if (m_answer)
        return *m_answer;
    warn(text, caption);
    // The preselected answer is ignored, since it defaults to Yes and an unattended run must not
    // agree by itself; OkCancel and YesNoCancel both get Cancel.
    return buttons == platform::AskButtons::YesNo ? platform::Answer::No : platform::Answer::Cancel;
}

} // namespace tomarel::app
