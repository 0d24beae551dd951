#pragma once

#include <QString>

namespace tomarel::platform {

// The shell's "open" action (help pages, folders, documents).
class Shell {
public:
    virtual ~Shell() = default;
    // False when the file is missing or no program takes it.
    virtual bool open(const QString& path) = 0;
};

// Test double: remembers what was opened and answers `opens`.
class RecordingShell : public Shell {
public:
    QString last;
    bool opens = true;
    bool open(const QString& path) override { last = path; return opens; }
};

} // namespace tomarel::platform
