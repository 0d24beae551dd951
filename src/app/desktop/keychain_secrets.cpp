/*
 * Makes blocking calls of the keyring's asynchronous jobs: finish spins a local event loop until
 * the job ends or five seconds pass.
 */
#include "app/desktop/keychain_secrets.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace tomarel::app {

namespace {

const QString kService = QStringLiteral("tomarel");

// Runs a keyring job to its end; false when it failed or did not answer.
bool finish(QKeychain::Job& job)
{
    // The job is on the caller's stack, so QtKeychain must not delete it when it finishes.
    job.setAutoDelete(false);
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    job.start();
    // If the job finishes inside start(), quit came before exec and has no effect; entering the
    // loop would then last until the timer.
    if (!done)
        loop.exec();
    return done && job.error() == QKeychain::NoError;
}

} // namespace

std::optional<QString> KeychainSecrets::readSecret(const QString& key)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    if (!finish(job))
        return std::nullopt;
    return job.textData();
}

bool KeychainSecrets::writeSecret(const QString& key, const QString& secret)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(secret);
    return finish(job);
}

void KeychainSecrets::deleteSecret(const QString& key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    finish(job);
}

} // namespace tomarel::app
