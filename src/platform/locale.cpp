#include "platform/locale.h"

#include <QLocale>

namespace tomarel::platform {
namespace {

WorkstationLocale& current()
{
    static WorkstationLocale loc = [] {
        WorkstationLocale l;
        const QString dp = QLocale::system().decimalPoint();
        l.decimalSeparator = dp.isEmpty() ? QLatin1Char('.') : dp.front();
        return l;
    }();
    return loc;
}

} // namespace

const WorkstationLocale& workstationLocale() { return current(); }

void setWorkstationLocale(const WorkstationLocale& locale) { current() = locale; }

} // namespace tomarel::platform
