/*
 * Keeps one process-wide set of regional settings, made from the system locale on first use.
 * Adopting a locale or setting the settings replaces it, and the last call wins.
 */
#include "platform/locale.h"

namespace tomarel::platform {
namespace {

WorkstationLocale settingsOf(const QLocale& locale)
{
    WorkstationLocale l;
    const QString dp = locale.decimalPoint();
    // Only the first character of the separator is kept; the date format stays at its default.
    l.decimalSeparator = dp.isEmpty() ? QLatin1Char('.') : dp.front();
    return l;
}

WorkstationLocale& current()
{
    static WorkstationLocale loc = settingsOf(programLocale(QLocale::system()));
    return loc;
}

} // namespace

QLocale programLocale(const QLocale& system)
{
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Russian, QLocale::Russia);
    return system;
}

void adoptProgramLocale(const QLocale& system)
{
    const QLocale locale = programLocale(system);
    QLocale::setDefault(locale);
    current() = settingsOf(locale);
}

const WorkstationLocale& workstationLocale() { return current(); }

void setWorkstationLocale(const WorkstationLocale& locale) { current() = locale; }

} // namespace tomarel::platform
