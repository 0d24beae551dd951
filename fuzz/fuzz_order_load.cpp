// The order load on a catalogue of its own: the checks of the file, the
// order's positions and their numbers, one transaction for the order.
#include "fuzz_station.h"
#include "fuzz_support.h"
#include "platform/error.h"
#include "trade/order_exchange.h"

using namespace tomarel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Station& s = fuzz::Station::next();
    const QString file = fuzz::writeInput(data, size, QStringLiteral("order.xml"));
    s.answerYes(); // articles not in the catalogue: go on
    trade::TTomarelXML xml(s.dm(), s.dialogs());
    try {
        (void)xml.LoadOrderFile(file);
    } catch (const platform::TomarelError&) {
        // A refused file is an answer, not a fault.
    }
    return 0;
}
