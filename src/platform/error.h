#pragma once

#include <QString>
#include <stdexcept>

namespace tomarel::platform {

// A failure that ends a user command. Its text is Russian and is shown as it
// stands in the application's error box ("Ошибка").
class TomarelError : public std::runtime_error {
public:
    explicit TomarelError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace tomarel::platform
