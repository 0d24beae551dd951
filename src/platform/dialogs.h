#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tomarel::platform {

// The fixed captions of the system's message boxes.
inline const QString kCaptionError = QStringLiteral("Ошибка");
inline const QString kCaptionInfo = QStringLiteral("Информация");
inline const QString kCaptionWarning = QStringLiteral("Внимание");
inline const QString kCaptionQuestion = QStringLiteral("Подтверждение");
inline const QString kCaptionDelete = QStringLiteral("Подтверждение удаления");

enum class Answer { Yes, No, Cancel };

enum class AskButtons { YesNoCancel, YesNo, OkCancel };

// Everything logic shows to the user goes through this interface, so the
// GUI gives real boxes and tests give a scripted implementation.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void inform(const QString& text, const QString& caption = kCaptionInfo) = 0;
    virtual void warn(const QString& text, const QString& caption = kCaptionWarning) = 0;
    virtual void error(const QString& text, const QString& caption = kCaptionError) = 0;
    // Only Answer::Yes (or Ok, reported as Yes) goes ahead. `preselected` is
    // the button Enter presses; a question that destroys data preselects No.
    virtual Answer ask(const QString& text, const QString& caption = kCaptionQuestion,
                       AskButtons buttons = AskButtons::YesNoCancel, Answer preselected = Answer::Yes) = 0;
    // Empty when the user cancelled.
    virtual QString openFileName(const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& folder,
                                 const QString& filter, const QString& suggestedName = {}) = 0;
    virtual QString folderName(const QString& caption, const QString& folder) = 0;
    // std::nullopt when the user cancelled.
    virtual std::optional<QString> inputLine(const QString& caption, const QString& prompt,
                                             const QString& value = {}) = 0;
    // A line typed masked (a password); std::nullopt when cancelled.
    virtual std::optional<QString> secretLine(const QString& caption, const QString& prompt) = 0;
};

} // namespace tomarel::platform
