#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tomarel::test {

// Folder of the project's own fixtures (tests/data).
QString dataPath(const QString& relative = {});
// Folder of the outside sample files; empty when it is not there.
QString corpusPath(const QString& relative = {});
// A fresh folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
private:
    QTemporaryDir m_dir;
};

// What the real `tomarel` program did when run as a user would, without a display.
struct ProgramRun {
    int exitCode = -1; // -2 when it crashed, -1 when it did not run or finish
    QString out;
    QString err;
};
ProgramRun runTomarel(const QStringList& arguments);
// The same with variables set (a value) or removed (a null string) in its environment.
ProgramRun runTomarel(const QStringList& arguments, const QList<QPair<QString, QString>>& environment);
// The same with the program's address space capped at `memoryMb` (its
// children's too), so that input that grows it without end fails the test
// instead of taking the machine. No cap in a sanitizer build, whose shadow
// memory alone is far larger.
ProgramRun runTomarel(const QStringList& arguments, const QList<QPair<QString, QString>>& environment,
                      qint64 memoryMb);

} // namespace tomarel::test

// Skips the current test when the outside sample folder is absent.
#define TOMAREL_REQUIRE_CORPUS(rel)                                                      \
    do {                                                                                 \
        if (::tomarel::test::corpusPath(rel).isEmpty())                                  \
            GTEST_SKIP() << "corpus file not present: " << QString(rel).toStdString(); \
    } while (0)
