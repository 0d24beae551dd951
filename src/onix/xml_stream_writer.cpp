// The streaming writer of TXMLDocument: a message written one child of the
// root at a time. Windows-1251 and UTF-8 messages of plain elements and texts
// are serialised here straight into a buffer (libxml2's own serialiser and its
// output encoder cost several times more); anything else goes through
// libxml2, so the bytes are always what a whole-document save writes.
#include "onix/xml_document.h"

#include "onix/xml_encoding.h"
#include "onix/xml_tree.h"

#include <QByteArray>
#include <QSaveFile>

#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

namespace tomarel::onix {

namespace {

// What libxml2's serialiser writes for a tree of elements, attributes and
// texts into windows-1251 (no formatting), built straight into a byte
// buffer: going through xmlSaveTree and its output encoder costs several
// times more. Anything else (namespaces, comments, CDATA, references,
// bytes that are not UTF-8) is left to libxml2: the caller falls back.
// A byte buffer written through a pointer: QByteArray's appends are calls
// into the library, one per piece, and the serialiser writes many short ones.
class ByteBuffer {
public:
    char* reserve(size_t extra)
    {
        if (m_capacity - m_size < extra) {
            const size_t capacity = std::max(m_capacity * 2, m_size + extra + 4096);
            auto grown = std::make_unique<char[]>(capacity);
            if (m_size)
                std::memcpy(grown.get(), m_data.get(), m_size);
            m_data = std::move(grown);
            m_capacity = capacity;
        }
        return m_data.get() + m_size;
    }
    void commit(const char* end) { m_size = size_t(end - m_data.get()); }
    void append(const char* s, size_t n)
    {
        std::memcpy(reserve(n), s, n);
        m_size += n;
    }
    void truncate(size_t size) { m_size = std::min(size, m_size); }
    size_t size() const { return m_size; }
    const char* data() const { return m_data.get(); }
    char* data() { return m_data.get(); }
    void clear() { m_size = 0; }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

class Cp1251Serializer {
public:
    // `utf8`: the message is UTF-8, whose characters go out as they are.
    Cp1251Serializer(ByteBuffer& out, bool utf8) : m_out(out), m_table(cp1251().fromUnicode), m_utf8(utf8) {}

    // After a successful node(): whether the subtree held only elements
    // (with plain attributes at most) and ordinary texts (what ReleaseNode keeps).
    bool plain() const { return m_plain; }

    bool node(const xmlNode* n, int depth = 0)
    {
        if (n->type == XML_TEXT_NODE) {
            if (n->name == xmlStringTextNoenc)
                return false;
            noteText(n);
            return !n->content || text(n->content, Escape::Text, "", 0);
        }
        if (n->type != XML_ELEMENT_NODE || n->ns || n->nsDef || depth > 256)
            return false;
        // The end tag repeats the name as written here.
        const size_t nameAt = m_out.size() + 1;
        if (!tag("<", 1, n->name, "", 0))
            return false;
        const size_t nameSize = m_out.size() - nameAt;
        for (const xmlAttr* a = n->properties; a; a = a->next) {
            if (a->type != XML_ATTRIBUTE_NODE || a->ns)
                return false;
            if (!tag(" ", 1, a->name, "=\"", 2))
                return false;
            for (const xmlNode* c = a->children; c; c = c->next) {
                if (c->type != XML_TEXT_NODE)
                    return false;
                if (c->content && !text(c->content, Escape::Attribute, "", 0))
                    return false;
            }
            m_out.append("\"", 1);
        }
        const xmlNode* c = n->children;
        if (!c) {
            m_out.append("/>", 2);
            return true;
        }
        m_out.append(">", 1);
        // The common case, an element holding one text, in one go.
        if (!c->next && c->type == XML_TEXT_NODE && c->name != xmlStringTextNoenc) {
            noteText(c);
            if (c->content && !text(c->content, Escape::Text, "", 0))
                return false;
        } else {
            for (; c; c = c->next)
                if (!node(c, depth + 1))
                    return false;
        }
        endTag(nameAt, nameSize);
        return true;
    }

    // The same for an element of a tree: its start tag, its text, its
    // children, its end tag.
    bool element(const XmlTree& tree, int e, int depth = 0)
    {
        const XmlTree::Element& el = tree.element(e);
        const XmlTree::Name& name = tree.name(e);
        if (depth > 256)
            return false;
        const size_t nameAt = m_out.size() + 1;
        if (!name.start.isEmpty())
            m_out.append(name.start.constData(), size_t(name.start.size()));
        else if (!tag("<", 1, reinterpret_cast<const xmlChar*>(name.name.toUtf8().constData()), ">", 1))
            return false;
        const size_t nameSize = m_out.size() - nameAt - 1;
        // Texts in the file's form are copied as they are.
        if (tree.textForm() != XmlTextForm::Utf8)
            m_out.append(tree.text(e), size_t(el.textSize));
        else if (el.textSize && !text(reinterpret_cast<const xmlChar*>(tree.text(e)), Escape::Text, "", 0))
            return false;
        for (int c = el.first; c != XmlTree::kNone; c = tree.element(c).next)
            if (!element(tree, c, depth + 1))
                return false;
        if (!name.end.isEmpty()) {
            m_out.append(name.end.constData(), size_t(name.end.size()));
            return true;
        }
        endTag(nameAt, nameSize);
        return true;
    }

private:
    enum class Escape { None, Text, Attribute };

    // The end tag repeats the name as the start tag wrote it.
    void endTag(size_t nameAt, size_t nameSize)
    {
        char* o = m_out.reserve(nameSize + 3);
        o[0] = '<';
        o[1] = '/';
        std::memcpy(o + 2, m_out.data() + nameAt, nameSize);
        o[nameSize + 2] = '>';
        m_out.commit(o + nameSize + 3);
    }

    void noteText(const xmlNode* n)
    {
        if (n->name != xmlStringText || n->children || n->properties)
            m_plain = false;
    }

    // Bytes written as they are, by escaping: ASCII except what must be
    // escaped (and NUL, which ends the text anyway).
    struct PlainBytes {
        std::array<std::array<bool, 256>, 3> plain{};
        PlainBytes()
        {
            for (int e = 0; e < 3; ++e) {
                for (int c = 1; c < 0x80; ++c)
                    plain[e][c] = true;
            }
            for (int e = 1; e < 3; ++e)
                for (unsigned char c : {'<', '>', '&', '\r'})
                    plain[e][c] = false;
            for (unsigned char c : {'\n', '\t', '"'})
                plain[2][c] = false;
        }
    };

    // Eight bytes none of which needs anything but copying (NUL does not
    // occur: texts end at their first one).
    static bool plainWord(std::uint64_t w, Escape escape)
    {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t high = 0x8080808080808080ULL;
        if (w & high)
            return false;
        if (escape == Escape::None)
            return true;
        auto has = [&](unsigned char c) {
            const std::uint64_t v = w ^ (ones * c);
            return ((v - ones) & ~v & high) != 0;
        };
        return !(has('<') || has('>') || has('&') || has('\r'));
    }

    // Names are nearly always ASCII, which needs no conversion: copied in
    // one go, without the text path's set-up for every element.
    bool tag(const char* before, size_t nb, const xmlChar* name, const char* after, size_t na)
    {
        size_t length = 0;
        unsigned char high = 0;
        while (name[length])
            high |= name[length++];
        if (high & 0x80)
            return text(name, Escape::None, before, nb) && (na == 0 || (m_out.append(after, na), true));
        char* o = m_out.reserve(nb + length + na);
        std::memcpy(o, before, nb);
        std::memcpy(o + nb, name, length);
        std::memcpy(o + nb + length, after, na);
        m_out.commit(o + nb + length + na);
        return true;
    }

    // `before`, then the UTF-8 text in windows-1251; what the code page
    // lacks becomes a decimal character reference, as libxml2's encoder
    // writes it. Written through a pointer into room made beforehand: no
    // input byte yields more than six output bytes ("&quot;"; "&#1114111;"
    // stands for four).
    bool text(const xmlChar* s, Escape escape, const char* before, size_t nb)
    {
        static const PlainBytes kPlain;
        const std::array<bool, 256>& plain = kPlain.plain[size_t(escape)];
        const size_t length = std::strlen(reinterpret_cast<const char*>(s));
        char* o = m_out.reserve(length * 6 + nb + 16);
        std::memcpy(o, before, nb);
        o += nb;
        auto put = [&o](const char* ref, int n) {
            std::memcpy(o, ref, size_t(n));
            o += n;
        };
        const unsigned char* p = s;
        const unsigned char* const end = s + length;
        bool ok = true;
        while (p < end) {
            // Runs of plain ASCII eight bytes at a time, then up to eight
            // bytes one by one before trying again.
            if (escape != Escape::Attribute) {
                while (end - p >= 8) {
                    std::uint64_t w;
                    std::memcpy(&w, p, 8);
                    if (!plainWord(w, escape))
                        break;
                    std::memcpy(o, &w, 8);
                    o += 8;
                    p += 8;
                }
            }
            const unsigned char* const stop = end - p > 8 ? p + 8 : end;
            while (p < stop && plain[*p])
                *o++ = char(*p++);
            if (p == stop)
                continue;
            const unsigned char c = *p;
            if (c < 0x80) {
                ++p;
                // Only what the escaping at hand does not copy comes here.
                const AsciiEscape ref = asciiEscape(c);
                if (ref.text)
                    put(ref.text, int(ref.size));
                else
                    *o++ = char(c);
                continue;
            }
            char32_t u = 0;
            const int len = utf8Lead(c, u);
            if (len == 0 || end - p < len || !utf8Continue(p, len, u)) {
                ok = false;
                break;
            }
            if (m_utf8) {
                std::memcpy(o, p, size_t(len));
                o += len;
                p += len;
                continue;
            }
            const unsigned char b = u < 0x10000 ? m_table[u] : 0;
            if (b) {
                *o++ = char(b);
            } else {
                char ref[16];
                put(ref, std::snprintf(ref, sizeof ref, "&#%u;", unsigned(u)));
            }
            p += len;
        }
        m_out.commit(o);
        return ok;
    }

    ByteBuffer& m_out;
    const decltype(platform::Cp1251Table::fromUnicode)& m_table;
    const bool m_utf8;
    bool m_plain = true;
};


// Written products gather here before they go to the file.
constexpr qsizetype kStreamChunk = 256 * 1024;

} // namespace

struct TXMLStreamWriter::State {
    QSaveFile file;
    xmlSaveCtxtPtr ctxt = nullptr;
    ByteBuffer pending;  // serialised here, not yet in the file
    bool direct = false; // windows-1251 or UTF-8: serialised without libxml2
    bool utf8 = false;
    std::function<void(const char*, qint64)> copy;

    // Every byte of the file goes out here.
    bool put(const char* data, qint64 size)
    {
        if (size <= 0)
            return true;
        if (file.write(data, size) != size)
            return false;
        if (copy)
            copy(data, size);
        return true;
    }
    bool flushPending()
    {
        const bool ok = put(pending.data(), qint64(pending.size()));
        pending.clear();
        return ok;
    }
    static int write(void* context, const char* buffer, int len)
    {
        return static_cast<State*>(context)->put(buffer, len) ? len : -1;
    }
    QByteArray emptyRootTail; // what an empty root is closed with ("/>\n" form)
    QByteArray endTag;
    bool childWritten = false;
    bool failed = false;
    QByteArray startTag;
};

TXMLStreamWriter::TXMLStreamWriter(TXMLDocument& document) : m_document(document) {}

TXMLStreamWriter::~TXMLStreamWriter() { Cancel(); }

bool TXMLStreamWriter::isOpen() const { return m_state != nullptr; }

bool TXMLStreamWriter::Open(const QString& fileName)
{
    Cancel();
    xmlDocPtr doc = m_document.handle();
    xmlNode* root = m_document.DocumentElement();
    if (!doc || !root || fileName.isEmpty())
        return false;

    // The prologue and start tag come from the serialiser itself (a shallow
    // copy of the root), so they match a whole-document save byte for byte.
    xmlDocPtr shell = xmlCopyDoc(doc, 0);
    if (!shell)
        return false;
    xmlNode* rootCopy = xmlDocCopyNode(root, shell, 2); // attributes and namespaces, no children
    xmlDocSetRootElement(shell, rootCopy);
    QByteArray head;
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(shell, &mem, &size, encodingOf(doc).constData());
    xmlFreeDoc(shell);
    if (!mem)
        return false;
    head = QByteArray(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    // head ends with "<Root .../>\n"
    const qsizetype close = head.lastIndexOf("/>");
    if (close < 0)
        return false;

    auto state = std::make_unique<State>();
    state->utf8 = encodingOf(doc).compare("UTF-8", Qt::CaseInsensitive) == 0;
    state->direct = (isCp1251Name(encodingOf(doc)) && cp1251().complete) || state->utf8;
    state->pending.reserve(size_t(kStreamChunk + kStreamChunk / 4));
    state->startTag = head.left(close) + '>';
    state->emptyRootTail = head.mid(close);
    state->copy = m_copy;
    state->file.setFileName(fileName);
    if (!state->file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray name(reinterpret_cast<const char*>(root->name));
    QByteArray qualified = name;
    if (root->ns && root->ns->prefix)
        qualified = QByteArray(reinterpret_cast<const char*>(root->ns->prefix)) + ':' + name;
    // The end tag goes through the encoder too, as the element name does.
    state->endTag = "</" + qualified + ">\n";
    {
        xmlChar* out = nullptr;
        int outSize = 0;
        xmlDocPtr tmp = xmlNewDoc(BAD_CAST "1.0");
        xmlNode* r = xmlNewDocNode(tmp, nullptr, BAD_CAST qualified.constData(), nullptr);
        xmlDocSetRootElement(tmp, r);
        xmlDocDumpMemoryEnc(tmp, &out, &outSize, encodingOf(doc).constData());
        xmlFreeDoc(tmp);
        if (out) {
            QByteArray d(reinterpret_cast<const char*>(out), outSize);
            xmlFree(out);
            const qsizetype lt = d.lastIndexOf('<');
            const qsizetype sl = d.lastIndexOf("/>");
            if (lt >= 0 && sl > lt)
                state->endTag = "</" + d.mid(lt + 1, sl - lt - 1) + ">\n";
        }
    }
    m_state = std::move(state);
    // Nothing goes out yet: an empty root is written differently.
    for (xmlNode* c = root->children; c;) {
        xmlNode* next = c->next;
        if (!WriteNode(c))
            return false;
        c = next;
    }
    return true;
}

bool TXMLStreamWriter::WriteNode(XmlNode node)
{
    if (!m_state || m_state->failed || !node)
        return false;
    xmlNode* root = m_document.DocumentElement();
    if (node->parent != root)
        return false;
    State& s = *m_state;
    if (!beginChild())
        return false;
    bool done = false;
    bool plain = false; // seen by the serialiser: the release need not walk the tree again
    if (s.direct) {
        const size_t mark = s.pending.size();
        Cp1251Serializer serializer(s.pending, s.utf8);
        done = serializer.node(node);
        plain = done && serializer.plain();
        if (!done)
            s.pending.truncate(mark);
    }
    long written = 0;
    if (!done) {
        // libxml2 writes straight to the file: what is gathered goes first.
        if (!s.flushPending()) {
            s.failed = true;
            return false;
        }
        written = xmlSaveTree(s.ctxt, node);
    }
    m_document.ForgetPositions();
    xmlUnlinkNode(node);
    m_document.ReleaseNode(node, plain);
    if (written < 0 || (!done && xmlSaveFlush(s.ctxt) < 0)) {
        s.failed = true;
        return false;
    }
    if (s.pending.size() >= size_t(kStreamChunk) && !s.flushPending()) {
        s.failed = true;
        return false;
    }
    return true;
}

bool TXMLStreamWriter::beginChild()
{
    State& s = *m_state;
    if (s.childWritten)
        return true;
    if (!s.put(s.startTag.constData(), s.startTag.size())) {
        s.failed = true;
        return false;
    }
    s.ctxt = xmlSaveToIO(&State::write, closeNothing, &s, encodingOf(m_document.handle()).constData(),
                         XML_SAVE_AS_XML);
    if (!s.ctxt) {
        s.failed = true;
        return false;
    }
    s.childWritten = true;
    return true;
}

bool TXMLStreamWriter::WriteTree(const XmlTree& tree)
{
    if (!m_state || m_state->failed || tree.isEmpty())
        return false;
    State& s = *m_state;
    if (tree.textForm() != XmlTextForm::Utf8 && tree.textForm() != treeTextForm())
        return false;
    if (s.direct) {
        if (!beginChild())
            return false;
        const size_t mark = s.pending.size();
        Cp1251Serializer serializer(s.pending, s.utf8);
        if (serializer.element(tree, 0)) {
            if (s.pending.size() >= size_t(kStreamChunk) && !s.flushPending()) {
                s.failed = true;
                return false;
            }
            return true;
        }
        s.pending.truncate(mark);
    }
    // Any other encoding: libxml2 writes it from nodes.
    return WriteNode(tree.appendTo(m_document, m_document.DocumentElement(), 0));
}

XmlTextForm TXMLStreamWriter::treeTextForm() const
{
    if (!m_state || !m_state->direct)
        return XmlTextForm::Utf8;
    return m_state->utf8 ? XmlTextForm::Utf8Escaped : XmlTextForm::Cp1251Escaped;
}

bool TXMLStreamWriter::Close()
{
    if (!m_state)
        return false;
    std::unique_ptr<State> s = std::move(m_state);
    bool ok = !s->failed && s->flushPending();
    if (s->ctxt) {
        if (xmlSaveClose(s->ctxt) < 0)
            ok = false;
        s->ctxt = nullptr;
    }
    if (ok) {
        const QByteArray tail = s->childWritten ? s->endTag : s->startTag.chopped(1) + s->emptyRootTail;
        ok = s->put(tail.constData(), tail.size());
    }
    if (!ok) {
        s->file.cancelWriting();
        return false;
    }
    return s->file.commit();
}

void TXMLStreamWriter::Cancel()
{
    if (!m_state)
        return;
    m_state->copy = nullptr; // what a cancelled file still flushes goes nowhere else
    if (m_state->ctxt)
        xmlSaveClose(m_state->ctxt);
    m_state->file.cancelWriting();
    m_state.reset();
}

} // namespace tomarel::onix
