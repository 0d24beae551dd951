#pragma once

#include "platform/secret_store.h"

namespace tomarel::app {

// The desktop's keyring through QtKeychain, service "tomarel". Each call
// waits for the keyring's answer (a few seconds at most); where no keyring
// answers, reads find nothing and writes fail.
class KeychainSecrets : public platform::SecretStore {
public:
    std::optional<QString> readSecret(const QString& key) override;
    bool writeSecret(const QString& key, const QString& secret) override;
    void deleteSecret(const QString& key) override;
};

} // namespace tomarel::app
