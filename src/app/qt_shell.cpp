#include "app/qt_shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace tomarel::app {

bool QtShell::open(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QUrl url(path);
    // Two letters at least, so a local path never passes as a scheme.
    const bool hasScheme = url.isValid() && url.scheme().size() > 1 && !QFileInfo::exists(path);
    return QDesktopServices::openUrl(hasScheme ? url : QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

} // namespace tomarel::app
