#include "common/test_support.h"

#include <QDir>
#include <QFileInfo>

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
    return QFileInfo::exists(path) ? QFileInfo(path).absoluteFilePath() : QString();
}

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/tomarel-test-XXXXXX")) {}

} // namespace tomarel::test
