#pragma once

#include <QChar>
#include <QString>

namespace tomarel::platform {

// The workstation's regional settings, taken from one place so that tests can
// run under either decimal separator.
struct WorkstationLocale {
    QChar decimalSeparator = QLatin1Char(',');
    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");
};

// Starts as the system locale's separator and "dd.MM.yyyy".
const WorkstationLocale& workstationLocale();
void setWorkstationLocale(const WorkstationLocale& locale);

} // namespace tomarel::platform
