// The short-tag table (onix_short_tags.h): the generated pairs, looked up
// both ways through a hash built once.
#include "onix/onix_short_tags.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace tomarel::onix {

namespace {

// Translates names between the two tag sets and renames an XML tree in place. Two hash maps are
// filled from one array on the first lookup and then only read, with keys that view the array's
// own literals and so need no copies. RenameToShortTags walks the tree depth first through the
// same lookup.
struct Pair {
    const char* shortTag;
    const char* reference;
};

constexpr Pair kPairs[] = {
#include "onix_short_tags.inc"
};

struct Tables {
    std::unordered_map<std::string_view, const char*> toReference, toShort;
    Tables()
    {
        // emplace keeps the first entry for a repeated key, so the order of the pairs decides
        // which one wins.
        for (const Pair& p : kPairs) {
            toReference.emplace(p.shortTag, p.reference);
            toShort.emplace(p.reference, p.shortTag);
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

const char* find(const std::unordered_map<std::string_view, const char*>& map, const char* name)
{
    // A string_view must not be built from a null pointer.
    if (!name)
        return nullptr;
    const auto it = map.find(std::string_view(name));
    return it == map.end() ? nullptr : it->second;
}

} // namespace

const char* ReferenceNameOfShortTag(const char* shortTag) { return find(tables().toReference, shortTag); }

const char* ShortTagOfReferenceName(const char* referenceName) { return find(tables().toShort, referenceName); }

void RenameToShortTags(xmlNode* node)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return;
    if (const char* s = ShortTagOfReferenceName(reinterpret_cast<const char*>(node->name)))
        xmlNodeSetName(node, BAD_CAST s);
    for (xmlNode* c = node->children; c; c = c->next)
        RenameToShortTags(c);
}

} // namespace tomarel::onix
