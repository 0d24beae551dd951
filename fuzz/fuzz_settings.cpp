// The settings file parser: reads of every kind, a write that keeps the
// other lines, and the read-back of what was written.
#include "fuzz_support.h"
#include "platform/settings.h"

#include <cstdlib>

using namespace tomarel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = fuzz::writeInput(data, size, QStringLiteral("tomarel.ini"));
    platform::SettingsStore settings(file);
    (void)settings.unreadableReason();
    (void)settings.ReadParamInt(platform::param::ModificNo, 0);
    (void)settings.ReadParamBool(platform::param::GroupByZone, true);
    const QString inn = settings.ReadParamStr(platform::param::INN, QString());
    (void)settings.readString(QStringLiteral("FTP"), QStringLiteral("Server"), QString());
    (void)platform::SettingsStore::ownerInnFallback(fuzz::scratchRoot());
    if (settings.writeString(platform::kParamsSection, platform::param::BuyerINN, QStringLiteral("7701234567"))) {
        // A write of one key must leave the others as they read before.
        if (settings.ReadParamStr(platform::param::BuyerINN, QString()) != QStringLiteral("7701234567"))
            std::abort();
        if (settings.ReadParamStr(platform::param::INN, QString()) != inn)
            std::abort();
    }
    return 0;
}
