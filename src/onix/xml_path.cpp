/*
 * Gathers text spread over several nodes below an element, and turns a QString into the
 * NUL-terminated UTF-8 that XmlPath walks.
 */
#include "onix/xml_path.h"

namespace tomarel::onix {

QByteArray XmlGatheredText(XmlNode node)
{
    QByteArray text;
    if (!node)
        return text;
    // Iterative over the descendants; entity references never occur in a
    // loaded document.
    xmlNode* cur = node->children;
    while (cur) {
        if (cur->type == XML_TEXT_NODE || cur->type == XML_CDATA_SECTION_NODE) {
            if (cur->content)
                text.append(reinterpret_cast<const char*>(cur->content));
        } else if (cur->type == XML_ELEMENT_NODE && cur->children) {
            cur = cur->children;
            continue;
        }
        // With no next sibling, climb until an ancestor has one; reaching the start node ends the
        // walk before its own siblings.
        while (cur && !cur->next) {
            cur = cur->parent;
            if (cur == node)
                cur = nullptr;
        }
        if (cur)
            cur = cur->next;
    }
    return text;
}

XmlUtf8::XmlUtf8(QStringView text, const char* prefix)
{
    const size_t head = std::strlen(prefix);
    // Strictly less leaves room for the NUL: prefix and text together may fill 95 of the 96 bytes.
    bool ascii = head + size_t(text.size()) < sizeof m_small;
    // A NUL also ends the short form, so only the branch below has to set m_hasNul.
    for (qsizetype i = 0; ascii && i < text.size(); ++i)
        ascii = text[i].unicode() < 0x80 && text[i].unicode() != 0;
    if (!ascii) {
        m_large = QByteArray(prefix) + text.toUtf8();
        m_size = size_t(m_large.size());
        m_hasNul = text.contains(QChar(0));
        return;
    }
    std::memcpy(m_small, prefix, head);
    for (qsizetype i = 0; i < text.size(); ++i)
        m_small[head + size_t(i)] = char(text[i].unicode());
    m_size = head + size_t(text.size());
    m_small[m_size] = 0;
}

} // namespace tomarel::onix
