// The check of a price list before sending, on a catalogue of its own: the
// file's passes, the sender, every product's record rules. Whatever the
// file, the check ends with its verdict; a crash, a sanitizer report or a
// hang is a finding.
#include "fuzz_station.h"
#include "fuzz_support.h"
#include "platform/error.h"
#include "pricelist/price_protocol.h"
#include "pricelist/tomarel_xml.h"

using namespace tomarel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Station& s = fuzz::Station::next();
    const QString file = fuzz::writeInput(data, size, QStringLiteral("price.xml"));
    s.answerYes();
    pricelist::MemoryProtocol protocol;
    pricelist::TTomarelXML xml(s.dm(), s.dialogs(), protocol);
    try {
        (void)xml.CheckPriceListXml(file);
    } catch (const platform::TomarelError&) {
        // A refused file is an answer, not a fault.
    }
    return 0;
}
