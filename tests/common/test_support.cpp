/*
 * Gives tests their file paths, temporary folders and a way to run the built program. The shorter
 * runTomarel() forms pass on to the last one, which prepares the environment, starts the program,
 * waits for it and collects its exit code and output.
 */
#include "common/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

namespace tomarel::test {

QString dataPath(const QString& relative)
{
    return relative.isEmpty() ? QStringLiteral(TOMAREL_TEST_DATA_DIR)
                              : QDir(QStringLiteral(TOMAREL_TEST_DATA_DIR)).filePath(relative);
}

QString corpusPath(const QString& relative)
{
    const QString path = relative.isEmpty() ? QStringLiteral(TOMAREL_CORPUS_DIR)
                                            : QDir(QStringLiteral(TOMAREL_CORPUS_DIR)).filePath(relative);
    // Turns a path that does not exist into an empty string, which TOMAREL_REQUIRE_CORPUS tests
    // for.
    return QFileInfo::exists(path) ? QFileInfo(path).absoluteFilePath() : QString();
}

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/tomarel-test-XXXXXX")) {}

ProgramRun runTomarel(const QStringList& arguments) { return runTomarel(arguments, {}); }

ProgramRun runTomarel(const QStringList& arguments, const QList<QPair<QString, QString>>& environment)
{
    return runTomarel(arguments, environment, 0);
}

ProgramRun runTomarel(const QStringList& arguments, const QList<QPair<QString, QString>>& environment,
                      qint64 memoryMb)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed before the caller's variables are applied, so a test can still set any of these
    // three itself.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("TOMAREL_HOME"));
    for (const auto& [name, value] : environment) {
        // A null string removes the variable, while an empty but non-null one sets it to nothing.
        if (value.isNull())
            env.remove(name);
        else
            env.insert(name, value);
    }
    p.setProcessEnvironment(env);
#if !defined(__SANITIZE_ADDRESS__)
    // The modifier runs in the child before the program is loaded, so the test process keeps its
    // own limit.
    if (memoryMb > 0)
        p.setChildProcessModifier([memoryMb] {
            // Shifting by 20 turns megabytes into bytes: 512 becomes 536870912.
            const rlimit cap{rlim_t(memoryMb) << 20, rlim_t(memoryMb) << 20};
            ::setrlimit(RLIMIT_AS, &cap);
        });
#else
    Q_UNUSED(memoryMb);
#endif
    p.start(QStringLiteral(TOMAREL_BINARY_DIR "/src/app/tomarel"), arguments);
    ProgramRun r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        p.kill();
        r.err = QStringLiteral("did not run: ") + p.errorString();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace tomarel::test
