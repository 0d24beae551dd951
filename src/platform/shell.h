#pragma once

#include <QString>

namespace tomarel::platform {

// The shell's "open" action (help pages, folders, documents).
class Shell {
public:
    virtual ~Shell() = default;
    virtual bool open(const QString& path) = 0;
};

// Test double: remembers what was opened.
class RecordingShell : public Shell {
public:
    QString last;
    bool open(const QString& path) override { last = path; return true; }
};

} // namespace tomarel::platform
