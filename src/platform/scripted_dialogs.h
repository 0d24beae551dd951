#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <deque>

namespace tomarel::platform {

// Test double: records every box shown and answers from queues.
class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Inform, Warn, Error, Ask, OpenFile, SaveFile, Folder, Input, Secret };
    struct Shown {
        Kind kind;
        QString caption;
        QString text;
        Answer preselected = Answer::Yes; // of a question
    };

    // Answers used in order; when a queue is empty the defaults apply
    // (Cancel, no file name, no input).
    std::deque<Answer> answers;
    std::deque<QString> fileNames;
    std::deque<std::optional<QString>> inputs;
    std::deque<std::optional<QString>> secrets; // answers of secretLine
    Answer defaultAnswer = Answer::Cancel;

    QList<Shown> shown;
    QStringList openFilters; // of every open dialog, in order

    void inform(const QString& text, const QString& caption = kCaptionInfo) override;
    void warn(const QString& text, const QString& caption = kCaptionWarning) override;
    void error(const QString& text, const QString& caption = kCaptionError) override;
    Answer ask(const QString& text, const QString& caption = kCaptionQuestion,
               AskButtons buttons = AskButtons::YesNoCancel, Answer preselected = Answer::Yes) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter,
                         const QString& suggestedName = {}) override;
    QString folderName(const QString& caption, const QString& folder) override;
    std::optional<QString> inputLine(const QString& caption, const QString& prompt,
                                     const QString& value = {}) override;
    std::optional<QString> secretLine(const QString& caption, const QString& prompt) override;

    // Texts of the boxes of one kind, in the order shown.
    QStringList texts(Kind kind) const;
    QStringList allTexts() const;
    void clear() { shown.clear(); }
};

} // namespace tomarel::platform
