#pragma once

#include <QString>

#include <optional>

namespace tomarel::platform {

// The desktop's store of secrets (passwords never go into the settings
// file). The GUI gives the one over the desktop's keyring; where none
// answers, reads find nothing and writes fail.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // std::nullopt when nothing is stored under the key or no store answers.
    virtual std::optional<QString> readSecret(const QString& key) = 0;
    // False when no store took it.
    virtual bool writeSecret(const QString& key, const QString& secret) = 0;
    virtual void deleteSecret(const QString& key) = 0;
};

} // namespace tomarel::platform
