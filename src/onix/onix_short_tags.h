#pragma once

#include <QString>

#include <libxml/tree.h>

// ONIX short tags ("a001", "product") and their reference names
// ("RecordReference", "Product"), from EDItEUR's short-tag schema: the table
// is generated from it when the program is built. ONIX 2.1 short tags that
// are also 3.0 ones map the same way.
namespace tomarel::onix {

// The reference name of a short tag; null when the table has none.
const char* ReferenceNameOfShortTag(const char* shortTag);
// The short tag of a reference name; null when the table has none.
const char* ShortTagOfReferenceName(const char* referenceName);

// Renames every element below and including `node` to its short tag (those
// without one keep their name).
void RenameToShortTags(xmlNode* node);

} // namespace tomarel::onix
