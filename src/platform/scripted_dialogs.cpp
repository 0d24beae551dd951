/*
 * Stands in for the user in front of a dialog: each prompt appends a record to `shown` and returns
 * at once, taking its reply from the front of a queue filled beforehand. The open, save and folder
 * prompts share the one `fileNames` queue, so names must be queued in the order the prompts come
 * up, whatever their kind. clear() empties `shown` alone; queued replies and `openFilters` stay.
 */
#include "platform/scripted_dialogs.h"

namespace tomarel::platform {

void ScriptedDialogs::inform(const QString& text, const QString& caption)
{
    shown.append({Kind::Inform, caption, text});
}

void ScriptedDialogs::warn(const QString& text, const QString& caption)
{
    shown.append({Kind::Warn, caption, text});
}

void ScriptedDialogs::error(const QString& text, const QString& caption)
{
    shown.append({Kind::Error, caption, text});
}

Answer ScriptedDialogs::ask(const QString& text, const QString& caption, AskButtons, Answer preselected)
{
    // `preselected` is recorded for later checks but has no influence on the reply.
    shown.append({Kind::Ask, caption, text, preselected});
    if (answers.empty())
        return defaultAnswer;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

static QString takeName(std::deque<QString>& q)
{
    if (q.empty())
        return {};
    QString s = q.front();
    q.pop_front();
    return s;
}

QString ScriptedDialogs::openFileName(const QString& caption, const QString&, const QString& filter)
{
    shown.append({Kind::OpenFile, caption, {}});
    openFilters.append(filter);
    return takeName(fileNames);
}

QString ScriptedDialogs::saveFileName(const QString& caption, const QString&, const QString&,
                                      const QString& suggestedName)
{
    // The text of a save prompt is the name it proposes.
    shown.append({Kind::SaveFile, caption, suggestedName});
    return takeName(fileNames);
}

QString ScriptedDialogs::folderName(const QString& caption, const QString&)
{
    shown.append({Kind::Folder, caption, {}});
    return takeName(fileNames);
}

std::optional<QString> ScriptedDialogs::inputLine(const QString& caption, const QString& prompt, const QString&)
{
    shown.append({Kind::Input, caption, prompt});
    std::optional<QString> v;
    if (!inputs.empty()) {
        // The swap takes the reply out before its emptied entry is popped. A queued std::nullopt
        // gives the same result as an empty queue, but uses up one entry.
        v.swap(inputs.front());
        inputs.pop_front();
    }
    return v;
}

std::optional<QString> ScriptedDialogs::secretLine(const QString& caption, const QString& prompt)
{
    shown.append({Kind::Secret, caption, prompt});
    std::optional<QString> v;
    if (!secrets.empty()) {
        v.swap(secrets.front());
        secrets.pop_front();
    }
    return v;
}

QStringList ScriptedDialogs::texts(Kind kind) const
{
    QStringList out;
    for (const auto& s : shown)
        if (s.kind == kind)
            out << s.text;
    return out;
}

QStringList ScriptedDialogs::allTexts() const
{
    // Open-file and folder prompts were recorded with an empty text and still add a string here,
    // so index i matches shown[i].
    QStringList out;
    for (const auto& s : shown)
        out << s.text;
    return out;
}

} // namespace tomarel::platform
