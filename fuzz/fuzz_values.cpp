// The value parsers and checks that read text from outside files.
#include "onix/onix_functions.h"
#include "platform/error.h"
#include "values/numbers.h"
#include "values/value_checks.h"

#include <QString>

#include <cstdint>

using namespace tomarel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)onix::ParseOnixDate(text);
    } catch (const platform::TomarelError&) {
        // A refused date is the expected answer to junk.
    }
    (void)values::ParseFloatLenient(text, 0.0);
    (void)values::CheckYear(text);
    for (const char* type : {"vtDate", "vtString", "vtInteger", "vtReal", "vtDigits", "vtDict"})
        for (int limit : {0, 1, 13, 255})
            (void)values::CheckValueOfType(QString::fromLatin1(type), text, QStringLiteral("F"), limit);
    QString copy = text;
    (void)values::CheckRealValue(copy, QStringLiteral("F"), 20);
    return 0;
}
