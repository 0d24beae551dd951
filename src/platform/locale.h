#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

namespace tomarel::platform {

// The workstation's regional settings, taken from one place so that tests can
// run under either decimal separator.
struct WorkstationLocale {
    QChar decimalSeparator = QLatin1Char(',');
    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");
};

// The system's locale, or Russian when the system names none (C, POSIX, no
// LANG): the users are Russian and "C" would give them a point for a comma.
QLocale programLocale(const QLocale& system);

// Fixes the one locale of the run, for Qt and for the workstation settings.
void adoptProgramLocale(const QLocale& system);

// Starts as programLocale(system)'s separator and "dd.MM.yyyy".
const WorkstationLocale& workstationLocale();
void setWorkstationLocale(const WorkstationLocale& locale);

} // namespace tomarel::platform
