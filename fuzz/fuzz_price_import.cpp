// The import as a user runs it, on a catalogue of its own: the file's read
// passes, every product reader, the number and width checks and the store's
// writes. Whatever the file, the import ends with a result or a Russian
// error; a crash, a sanitizer report or a hang is a finding.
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
    // Answered the way that reads the most: cut long values, replace products.
    s.answerYes();
    pricelist::MemoryProtocol protocol;
    pricelist::TTomarelXML xml(s.dm(), s.dialogs(), protocol);
    pricelist::OverwriteChoice all;
    all.answer = pricelist::OverwriteAnswer::YesForAll;
    pricelist::FixedOverwriteAnswer question(all);
    try {
        (void)xml.LoadPriceListFile(file, true, question);
    } catch (const platform::TomarelError&) {
        // A refused file or product is an answer, not a fault.
    }
    return 0;
}
