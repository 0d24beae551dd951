/*
 * Builds an element tree in flat arrays and converts it to and from libxml2 nodes. start() and
 * add() go through append(), which turns the name into an index by nameId(), encodes the text into
 * one shared buffer by put(), and links the element to its parent by indexes. Searches follow
 * those links and compare name indexes. Both buffers may move as they grow, so references from
 * element() and pointers from text() hold only until the next start(), add() or readFrom();
 * indexes hold until the tree is restarted.
 */
#include "onix/xml_tree.h"

#include "onix/xml_document.h"
#include "onix/xml_encoding.h"

#include <QByteArray>

#include <cstdio>
#include <cstring>

namespace tomarel::onix {

bool IsAsciiXmlName(const QString& name)
{
    const qsizetype size = name.size();
    if (size == 0)
        return false;
    const QChar* p = name.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = p[i].unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        // Digits, "-" and "." count only after the first character: "a-1" passes, "-a" does not.
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

namespace {

bool validName(const QString& name)
{
    if (IsAsciiXmlName(name))
        return true;
    const QByteArray utf8 = name.toUtf8();
    // The 0 allows no blanks around the name; libxml2 returns 0 for a valid one.
    return !utf8.isEmpty() && xmlValidateNCName(BAD_CAST utf8.constData(), 0) == 0;
}

} // namespace

char* SafeUtf8(const QChar* text, qsizetype size, char* out)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text);
    const char16_t* const end = p + size;
    while (p < end) {
        const char16_t c = *p;
        if (c < 0x80) {
            if (c >= 0x20 || c == 0x9 || c == 0xA || c == 0xD)
                *out++ = char(c);
            ++p;
            continue;
        }
        // Two bytes: U+0416 gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x16 = 0x96.
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
            ++p;
            continue;
        }
        if (c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD)) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
            ++p;
            continue;
        }
        // A pair takes four bytes for two units, so three bytes per unit remains the upper bound.
        // D83D DE00 is U+1F600, written F0 9F 98 80.
        if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
            const char32_t u = QChar::surrogateToUcs4(c, p[1]);
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
            p += 2;
            continue;
        }
        ++p; // a lone surrogate, U+FFFE or U+FFFF
    }
    return out;
}

int XmlTree::knownName(const QString& name) const
{
    if (const int* id = m_nameIds.find(name))
        return *id;
    // A cache miss does not prove the name unknown, so the names are compared by value. Being
    // const, this leaves the cache as it is; nameId() fills it.
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i].name == name)
            return int(i);
    }
    return -1;
}

int XmlTree::nameId(const QString& name, bool add)
{
    if (const int* id = m_nameIds.find(name))
        return *id;
    int id = knownName(name);
    if (id < 0) {
        // A refused name is stored nowhere, so it is validated again each time it is passed.
        if (!add || !validName(name))
            return -1;
        Name n{name, {}, {}};
        if (IsAsciiXmlName(name)) {
            n.start = '<' + name.toLatin1() + '>';
            n.end = "</" + name.toLatin1() + '>';
        }
        m_names.push_back(std::move(n));
        id = int(m_names.size() - 1);
    }
    m_nameIds.insert(name, id);
    return id;
}

namespace {

// The text as the stream writer writes it (what XML cannot carry dropped as
// by SafeUtf8): "<", ">", "&" and CR escaped; in windows-1251 (`table`) what
// the code page lacks as a decimal reference, otherwise UTF-8.
char* escapedText(const QChar* text, qsizetype size, const unsigned char* table, char* out)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text);
    const char16_t* const end = p + size;
    auto put = [&out](const char* s, size_t n) {
        std::memcpy(out, s, n);
        out += n;
    };
    while (p < end) {
        const char16_t c = *p;
        if (c < 0x80) {
            ++p;
            // A parser turns a literal CR into a line feed, so CR survives only as a reference.
            if (c == '<' || c == '>' || c == '&' || c == '\r') {
                const AsciiEscape ref = asciiEscape(c);
                put(ref.text, ref.size);
            } else if (c >= 0x20 || c == 0x9 || c == 0xA) {
                *out++ = char(c);
            }
            continue;
        }
        char32_t u = c;
        if (c >= 0xD800 && (c < 0xE000 || c > 0xFFFD)) {
            if (!QChar::isHighSurrogate(c) || p + 1 == end || !QChar::isLowSurrogate(p[1])) {
                ++p; // a lone surrogate, U+FFFE or U+FFFF
                continue;
            }
            u = QChar::surrogateToUcs4(c, p[1]);
            ++p;
        }
        ++p;
        if (table) {
            // The table covers the Basic Multilingual Plane only, so a character above it is
            // written as a reference, as is one whose entry is 0: U+2192 becomes "&#8594;".
            const unsigned char b = u < 0x10000 ? table[u] : 0;
            if (b)
                *out++ = char(b);
            else
                out += std::snprintf(out, 16, "&#%u;", unsigned(u));
            continue;
        }
        const QChar units[2] = {QChar::requiresSurrogates(u) ? QChar::highSurrogate(u) : QChar(char16_t(u)),
                                QChar::lowSurrogate(u)};
        // One unit goes in for a BMP character, two for a pair; the low surrogate computed for a
        // BMP character is not read.
        out = SafeUtf8(units, QChar::requiresSurrogates(u) ? 2 : 1, out);
    }
    return out;
}

} // namespace

// Writes no NUL that counts as text: the caller takes the length from the returned end.
// findWhere() encodes its key here too, so that key and stored texts compare byte for byte.
char* XmlTree::put(const QString& text, char* out) const
{
    switch (m_form) {
    case XmlTextForm::Utf8: return SafeUtf8(text.constData(), text.size(), out);
    case XmlTextForm::Cp1251Escaped: return escapedText(text.constData(), text.size(), cp1251().fromUnicode.data(), out);
    case XmlTextForm::Utf8Escaped: return escapedText(text.constData(), text.size(), nullptr, out);
    }
    return out;
}

int XmlTree::start(const QString& name, const QString& text)
{
    // Only the counts are reset. The arrays keep their memory and m_names its entries, so name
    // indexes stay the same from one tree to the next.
    m_count = 0;
    m_textSize = 0;
    // The form is fixed here for the whole tree; a setTextForm() call halfway through must not mix
    // encodings in one buffer.
    m_form = m_nextForm;
    return append(kNone, name, text);
}

int XmlTree::add(int parent, const QString& name, const QString& text)
{
    // After a start() that failed, m_count is 0, so every parent is refused and the tree stays
    // empty.
    return parent < 0 || parent >= m_count ? kNone : append(parent, name, text);
}

int XmlTree::append(int parent, const QString& name, const QString& text)
{
    // The name is settled before anything is written, so a refusal leaves the tree unchanged.
    const int id = nameId(name, true);
    if (id < 0)
        return kNone;
    // Each text ends with a NUL, so that it can be read in place.
    const size_t room = size_t(text.size()) * 8 + 1;
    // The longest reference for one unit, such as "&#65533;", has 8 characters, and the extra byte
    // takes the NUL that snprintf or this method puts after the last one.
    if (m_text.size() < m_textSize + room)
        m_text.resize(std::max(m_text.size() * 2, m_textSize + room + 4096));
    char* const begin = m_text.data() + m_textSize;
    char* const end = put(text, begin);
    *end = 0;

    const int e = m_count++;
    // The array grows before any reference into it is taken, as growth would leave such a
    // reference dangling.
    if (size_t(e) == m_elements.size())
        m_elements.emplace_back();
    Element& el = m_elements[size_t(e)];
    el.name = id;
    el.textAt = int(m_textSize);
    el.textSize = int(end - begin);
    // The slot may still hold an element of an earlier tree, so its links must be cleared.
    el.first = el.last = el.next = kNone;
    // Only the bytes used are claimed: "abc" reserves 25 but moves the offset by 4, and the next
    // text starts there.
    m_textSize += size_t(el.textSize) + 1;
    if (parent != kNone) {
        Element& p = m_elements[size_t(parent)];
        // The parent's last child is remembered, so appending needs no walk along the siblings and
        // keeps their order.
        if (p.last == kNone)
            p.first = e;
        else
            m_elements[size_t(p.last)].next = e;
        p.last = e;
    }
    return e;
}

int XmlTree::child(int parent, const QString& name) const
{
    // Looking up with knownName() keeps a mere question from adding a name. A kNone parent gives
    // kNone, so calls can be nested; any other parent must be an index in use.
    const int id = knownName(name);
    if (parent == kNone || id < 0)
        return kNone;
    for (int c = m_elements[size_t(parent)].first; c != kNone; c = m_elements[size_t(c)].next) {
        if (m_elements[size_t(c)].name == id)
            return c;
    }
    return kNone;
}

int XmlTree::count(int parent, const QString& name) const
{
    int n = 0;
    const int id = knownName(name);
    if (parent == kNone || id < 0)
        return n;
    for (int c = m_elements[size_t(parent)].first; c != kNone; c = m_elements[size_t(c)].next)
        n += m_elements[size_t(c)].name == id;
    return n;
}

// Joins the texts depth first, each element's own before its children's: "a" with children "b" and
// "c" gives "abc".
QByteArray XmlTree::gathered(int e) const
{
    QByteArray out(text(e), element(e).textSize);
    for (int c = element(e).first; c != kNone; c = element(c).next)
        out += gathered(c);
    return out;
}

int XmlTree::findWhere(int parent, const QString& name, const QString& keyChild, const QString& keyText) const
{
    if (parent == kNone)
        return kNone;
    QByteArray key(keyText.size() * 8 + 1, Qt::Uninitialized);
    key.truncate(put(keyText, key.data()) - key.data());
    const int id = knownName(name);
    for (int c = element(parent).first; c != kNone && id >= 0; c = element(c).next) {
        if (element(c).name != id)
            continue;
        const int k = child(c, keyChild);
        // An empty key matches a missing key child as well as one with no text. Only the first key
        // child of each candidate is looked at.
        if ((k == kNone && key.isEmpty()) || (k != kNone && gathered(k) == key))
            return c;
    }
    return kNone;
}

XmlNode XmlTree::appendTo(TXMLDocument& doc, XmlNode parent, int e) const
{
    // Escaped texts would be escaped a second time by the document, so they are refused;
    // appendChildrenTo() then adds nothing.
    if (m_form != XmlTextForm::Utf8)
        return nullptr;
    const XmlNode node = doc.AddElement(parent, name(e).name, QString::fromUtf8(text(e), element(e).textSize));
    appendChildrenTo(doc, node, e);
    return node;
}

void XmlTree::appendChildrenTo(TXMLDocument& doc, XmlNode parent, int e) const
{
    for (int c = element(e).first; c != kNone; c = element(c).next)
        appendTo(doc, parent, c);
}

namespace {

// An element's own text: that of its first child when that is a text.
QString leadingText(XmlNode element)
{
    // For <a>x<b/>y</a> this is "x"; for <a><b/>y</a> it is empty, as the first child is an
    // element.
    const xmlNode* t = element->children;
    return t && t->type == XML_TEXT_NODE && t->content ? QString::fromUtf8(reinterpret_cast<const char*>(t->content))
                                                       : QString();
}

} // namespace

void XmlTree::readFrom(XmlNode from)
{
    m_count = 0;
    m_textSize = 0;
    // Set before start(), which takes it over. It also stays in force for later trees until
    // setTextForm() is called.
    m_nextForm = XmlTextForm::Utf8;
    if (!from || from->type != XML_ELEMENT_NODE)
        return;
    if (start(QString::fromUtf8(reinterpret_cast<const char*>(from->name)), leadingText(from)) != kNone)
        readChildren(from, 0);
}

void XmlTree::readChildren(XmlNode from, int to)
{
    for (XmlNode c = from->children; c; c = c->next) {
        // If add() refuses a name it returns kNone, which becomes the parent for the level below,
        // so the whole subtree is left out.
        if (c->type == XML_ELEMENT_NODE)
            readChildren(c, add(to, QString::fromUtf8(reinterpret_cast<const char*>(c->name)), leadingText(c)));
    }
}

} // namespace tomarel::onix
