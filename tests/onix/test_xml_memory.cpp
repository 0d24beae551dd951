// libxml2's small blocks kept per thread (onix/xml_memory.h): a kept block
// is never smaller than the request it serves, stays with the thread that
// freed it, and trees made and freed on several threads at once read the
// same as on one.

#include "onix/xml_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

using namespace tomarel::onix;

namespace {

struct Kept : ::testing::Test {
    static void SetUpTestSuite() { KeepXmlBlocksPerThread(); }
};

// The block handed out for `n` bytes after blocks of every small size were
// freed: at least n usable bytes, all of them writable.
TEST_F(Kept, AFreedBlockServesOnlyRequestsItHoldsWhole)
{
    for (size_t freed = 1; freed <= kXmlKeptBlockSize + 32; freed += 7) {
        void* p = xmlMalloc(freed);
        ASSERT_NE(p, nullptr);
        xmlFree(p);
        for (size_t n : {freed - 1, freed, freed + 1, freed + 8, freed + 17}) {
            if (n == 0)
                continue;
            void* q = xmlMalloc(n);
            ASSERT_NE(q, nullptr);
            EXPECT_GE(malloc_usable_size(q), n) << "freed " << freed << ", asked " << n;
            std::memset(q, 0x5a, n);
            xmlFree(q);
        }
    }
    char* copy = xmlMemStrdup("Книга");
    EXPECT_STREQ(copy, "Книга");
    xmlFree(copy);
}

TEST_F(Kept, ABlockStaysWithTheThreadThatFreedIt)
{
    void* mine = xmlMalloc(120);
    xmlFree(mine);
    void* other = nullptr;
    std::thread([&] {
        other = xmlMalloc(120);
        xmlFree(other);
    }).join();
    EXPECT_NE(other, mine); // still kept here, not free for another thread
    void* again = xmlMalloc(120);
    EXPECT_EQ(again, mine);
    xmlFree(again);
}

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
}

} // namespace
