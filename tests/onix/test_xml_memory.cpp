// libxml2's allocations through the per-thread stock (onix/xml_memory.h):
// trees made and freed on several threads at once read the same as on one,
// and a copied text is whole.

#include "onix/xml_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

using namespace tomarel::onix;

namespace {

struct Kept : ::testing::Test {
    static void SetUpTestSuite() { KeepXmlBlocksPerThread(); }
};

// Product-sized documents parsed, walked and freed on four threads at once,
// blocks freed on one thread and reused by it or returned when it ends.
TEST_F(Kept, TreesMadeAndFreedOnSeveralThreadsReadTheSame)
{
    std::string xml = "<ONIXMessage>";
    for (int k = 0; k < 50; ++k)
        xml += "<Product><RecordReference>СС-" + std::to_string(k)
               + "</RecordReference><Title><TitleText>Долгое название книги номер " + std::to_string(k)
               + "</TitleText></Title><Measure><MeasureType>01</MeasureType></Measure></Product>";
    xml += "</ONIXMessage>";
    auto digest = [&xml] {
        std::string out;
        xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_COMPACT);
        if (!doc)
            return out;
        for (xmlNodePtr p = xmlDocGetRootElement(doc)->children; p; p = p->next) {
            xmlChar* text = xmlNodeGetContent(p);
            out += reinterpret_cast<const char*>(text);
            xmlFree(text);
        }
        xmlFreeDoc(doc);
        return out;
    };
    xmlInitParser();
    const std::string expected = digest();
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> seen(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
                if (const std::string d = digest(); d != expected || round == 0)
                    seen[t] = d;
        });
    for (std::thread& t : threads)
        t.join();
    for (const std::string& s : seen)
        EXPECT_EQ(s, expected);
    char* copy = xmlMemStrdup("Книга");
    EXPECT_STREQ(copy, "Книга");
    xmlFree(copy);
}

} // namespace
