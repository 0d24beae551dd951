#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tomarel::platform {

// Where the delivered resources may lie, in the order they are tried:
// $TOMAREL_RESOURCES, "resources" beside the executable (a portable install;
// in the build tree a link to the sources), the installed
// "../share/tomarel/resources". Nothing above these is searched, so an
// installed program never picks up a source tree it happens to lie in.
QStringList ResourceFolderCandidates(const QString& executableFolder,
                                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// The first candidate that holds `subfolder`, as an absolute clean path of
// that subfolder; empty when none does. Beside this process's executable.
QString FindResourceSubfolder(const QString& subfolder);

} // namespace tomarel::platform
