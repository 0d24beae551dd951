#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace tomarel::fuzz {

// The readers under test take files: each input goes to one file of a scratch
// folder of this process (in /dev/shm when there is one), replaced each run.
QString writeInput(const uint8_t* data, size_t size, const QString& name = QStringLiteral("input"));
// A fresh empty folder of this process for a run's output.
QString emptyScratchFolder(const QString& name);
QString scratchRoot();

} // namespace tomarel::fuzz
