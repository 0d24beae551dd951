#pragma once

#include "platform/shell.h"

namespace tomarel::app {

// The desktop's "open" action: a URL with a scheme opens as it is, anything
// else is a local file or folder.
class QtShell : public platform::Shell {
public:
    bool open(const QString& path) override;
};

} // namespace tomarel::app
