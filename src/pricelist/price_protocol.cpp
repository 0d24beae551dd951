/*
 * Keeps the protocol text and its critical flag in memory and answers the overwrite question with
 * a preset choice, counting how often each was asked for.
 */
#include "pricelist/price_protocol.h"

namespace tomarel::pricelist {

void MemoryProtocol::ClearLog()
{
    m_text.clear();
    m_critical = false;
}

void MemoryProtocol::AppendLog(const QString& text, bool critical)
{
    m_text += text;
    if (critical)
        m_critical = true;
}

void MemoryProtocol::ShowLog()
{
    ++m_shown;
    if (onShow)
        onShow(m_text);
}

OverwriteChoice FixedOverwriteAnswer::AskOverwrite(const QString& article)
{
    ++m_asked;
    m_lastArticle = article;
    return m_choice;
}

} // namespace tomarel::pricelist
