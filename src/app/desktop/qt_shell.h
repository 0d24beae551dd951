#pragma once

#include "platform/shell.h"

namespace tomarel::app {

// Whether the desktop has a program that opens the local file.
bool DesktopHasProgramFor(const QString& file);

// The desktop's "open" action: a URL with a scheme opens as it is, anything
// else is a local file or folder, refused when missing or when the desktop
// has no program for it.
class QtShell : public platform::Shell {
public:
    bool open(const QString& path) override;
};

} // namespace tomarel::app
