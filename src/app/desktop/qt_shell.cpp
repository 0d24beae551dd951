#include "app/desktop/qt_shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tomarel::app {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// The desktop launcher reports success as soon as xdg-open starts, whether or
// not anything can show the file; so ask first what xdg-open would find: the
// type's default application, or for a page a browser it falls back to.
bool DesktopHasProgramFor(const QString& file)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true; // nothing to ask: the launcher has the last word
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type.name()});
    if (query.waitForFinished(3000) && !query.readAllStandardOutput().trimmed().isEmpty())
        return true;
    if (!type.inherits(QStringLiteral("text/html")) && type.name() != QStringLiteral("text/html"))
        return false;
    if (!qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    for (const char* browser : {"x-www-browser", "firefox", "chromium", "chromium-browser", "google-chrome",
                                "epiphany", "konqueror", "seamonkey", "falkon", "midori"})
        if (!QStandardPaths::findExecutable(QString::fromLatin1(browser)).isEmpty())
            return true;
    return false;
}
#else
bool DesktopHasProgramFor(const QString&) { return true; }
#endif

bool QtShell::open(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QUrl url(path);
    // Two letters at least, so a local path never passes as a scheme.
    const bool hasScheme = url.isValid() && url.scheme().size() > 1 && !QFileInfo::exists(path);
    if (hasScheme)
        return QDesktopServices::openUrl(url);
    const QFileInfo file(path);
    if (!file.exists() || (file.isFile() && !DesktopHasProgramFor(file.absoluteFilePath())))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

} // namespace tomarel::app
