#pragma once
// Finding nodes by a path: the one engine behind TXMLDocument's path calls,
// the composite helpers ("the first X whose K is V") and the readers.
//
// A path is element names separated by "/", each optionally followed by a
// 0-based index in square brackets ("ONIXMessage/Product[3]"). Names are
// compared with libxml2's local names, so a message in a default namespace
// reads like one without it. A malformed path (an empty step, a bad index, a
// trailing "/") matches nothing, and so does a null node.
//
// Paths are UTF-8 and walked as they stand, one step at a time, never parsed
// into a list first: the import runs some hundred look-ups per product over
// messages of 100,000 products, nearly all with constant paths, and a walk
// that stops at the first match seldom reads a path to its end. So the
// readers need no walker of their own: bench_onix_read reads as fast through
// this one as through one that knows no indexes (about 5% more instructions,
// the same time, as the tree walk waits on memory either way).
//
// "Indexed nodes" of a path P below a node are, for i = 0 .. count(P) - 1,
// the first match of P followed by "[i]", nulls skipped. Below a single
// context (the usual case) they are simply the last step's children of that
// name; a P whose last step has an index gives that one node.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <cstring>

#include <libxml/tree.h>

namespace tomarel::onix {

// A node of a TXMLDocument; valid while its document lives. Null means
// "missing" and every operation accepts it.
using XmlNode = xmlNodePtr;

// Where an indexed step was last found, so that walking Product[0],
// Product[1], ... stays linear. It points into the tree: whoever removes or
// inserts (other than appends) nodes must forget it (reset to {}).
struct XmlPathCursor {
    XmlNode parent = nullptr;
    XmlNode node = nullptr; // the index-th child of parent of its name
    int index = -1;
};

// An element named by the `length` (at least 1) bytes at `name`. The first
// byte decides for most siblings.
Q_ALWAYS_INLINE bool XmlElementNamed(const xmlNode* n, const char* name, size_t length)
{
    if (n->type != XML_ELEMENT_NODE)
        return false;
    const char* own = reinterpret_cast<const char*>(n->name);
    if (!own || own[0] != name[0])
        return false;
    return std::strncmp(own + 1, name + 1, length - 1) == 0 && own[length] == 0;
}

// Where a node's text lies when it lies in one place: a text node's own
// content, or an element's one text child (null: no text at all). False for
// an element whose text is spread over several nodes.
inline bool XmlTextInOnePlace(XmlNode node, const xmlChar*& text)
{
    text = nullptr;
    if (!node)
        return true;
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        text = node->content;
        return true;
    }
    const xmlNode* c = node->children;
    if (!c)
        return true;
    if (!c->next && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)) {
        text = c->content;
        return true;
    }
    return false;
}

// Every text below the node, in document order, as UTF-8.
QByteArray XmlGatheredText(XmlNode node);

// The text of a node: a text node's own, or every text below an element
// (usually its one text child). Null for a null node or an element without text.
inline QString XmlText(XmlNode node)
{
    const xmlChar* text;
    if (!XmlTextInOnePlace(node, text))
        return QString::fromUtf8(XmlGatheredText(node));
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// True when XmlText(node) is the UTF-8 `value`; a null node reads "".
inline bool XmlTextIs(XmlNode node, const char* value)
{
    const xmlChar* text;
    if (!XmlTextInOnePlace(node, text))
        return XmlGatheredText(node) == value;
    return std::strcmp(text ? reinterpret_cast<const char*>(text) : "", value) == 0;
}

class XmlPath {
public:
    // `path` is zero-terminated UTF-8 and must outlive the XmlPath. The
    // cursor, when given, is used and updated by indexed steps.
    explicit XmlPath(const char* path, XmlPathCursor* cursor = nullptr)
        : m_begin(path), m_end(nullptr), m_cursor(cursor)
    {
    }
    // The bytes from begin to end; the byte at `end` must be NUL or "/".
    XmlPath(const char* begin, const char* end, XmlPathCursor* cursor = nullptr)
        : m_begin(begin), m_end(end), m_cursor(cursor)
    {
    }

    // The first match in document order, or null.
    XmlNode first(XmlNode node) const
    {
        XmlNode found = nullptr;
        forEach(node, [&found](XmlNode n) {
            found = n;
            return true;
        });
        return found;
    }

    // Calls fn(node) for every match in document order until it returns
    // true; returns whether it did.
    template <class F>
    bool forEach(XmlNode node, F&& fn) const
    {
        return node && walk(node, m_begin, 0, fn);
    }

    int count(XmlNode node) const
    {
        int n = 0;
        forEach(node, [&n](XmlNode) {
            ++n;
            return false;
        });
        return n;
    }

    // Calls fn(node) for every indexed node in order until it returns true;
    // returns whether it did.
    template <class F>
    bool forIndexed(XmlNode node, F&& fn) const;

    // The first indexed node for which pred(node) holds.
    template <class P>
    XmlNode firstIndexed(XmlNode node, P&& pred) const
    {
        XmlNode found = nullptr;
        forIndexed(node, [&](XmlNode n) {
            if (!pred(n))
                return false;
            found = n;
            return true;
        });
        return found;
    }

    // The first indexed node whose `key` (a path below it) reads `value`.
    XmlNode where(XmlNode node, const XmlPath& key, const char* value) const
    {
        return firstIndexed(node, [&](XmlNode n) { return XmlTextIs(key.first(n), value); });
    }

    // The same with two keys.
    XmlNode where(XmlNode node, const XmlPath& key1, const char* value1, const XmlPath& key2,
                  const char* value2) const
    {
        return firstIndexed(node, [&](XmlNode n) {
            return XmlTextIs(key1.first(n), value1) && XmlTextIs(key2.first(n), value2);
        });
    }

    // Within each indexed node in turn, the first indexed node of `inner`
    // whose key reads the value.
    XmlNode nestedWhere(XmlNode node, const XmlPath& inner, const XmlPath& key, const char* value) const
    {
        XmlNode found = nullptr;
        forIndexed(node, [&](XmlNode outer) {
            found = inner.where(outer, key, value);
            return found != nullptr;
        });
        return found;
    }

private:
    // Paths here are short; a deeper one is taken for a malformed one.
    static constexpr int kMaxSteps = 24;

    struct Step {
        const char* name;
        size_t length;
        int index;        // -1: none
        const char* rest; // the next step, or null after the last
    };

    // Reads the step at `at`: its name, its index and where the next one
    // starts; false when it is malformed. An index is found from the end of
    // the step, so that a step without one costs a single scan for "/".
    Q_ALWAYS_INLINE bool readStep(const char* at, Step& s) const
    {
        const char* end = std::strchr(at, '/'); // the byte at m_end is "/" or NUL
        if (!end)
            return readName(at, at + std::strlen(at), s);
        if (!readName(at, end, s))
            return false;
        if (end != m_end) {
            const char* next = end + 1;
            if (next == m_end || *next == 0)
                return false; // a trailing "/"
            s.rest = next;
        }
        return true;
    }

    // The name and index of the step from `at` to `end`.
    Q_ALWAYS_INLINE static bool readName(const char* at, const char* end, Step& s)
    {
        s.name = at;
        s.length = size_t(end - at);
        s.index = -1;
        s.rest = nullptr;
        if (s.length > 0 && end[-1] == ']') {
            const char* digits = end - 1;
            while (digits > at && digits[-1] >= '0' && digits[-1] <= '9')
                --digits;
            if (digits == end - 1 || digits == at || digits[-1] != '[' || end - 1 - digits > 9)
                return false;
            s.index = 0;
            for (const char* d = digits; d != end - 1; ++d)
                s.index = s.index * 10 + (*d - '0');
            s.length = size_t(digits - 1 - at);
        }
        return s.length > 0;
    }

    // The index-th child of the step's name, counted from `first`, or from
    // the cursor when it stands nearer.
    XmlNode nthChild(XmlNode parent, XmlNode first, const Step& s) const
    {
        XmlNode c = first;
        int remaining = s.index;
        if (m_cursor && m_cursor->node && m_cursor->parent == parent && m_cursor->index <= s.index
            && XmlElementNamed(m_cursor->node, s.name, s.length)) {
            c = m_cursor->node;
            remaining = s.index - m_cursor->index;
        }
        for (; c; c = c->next) {
            if (XmlElementNamed(c, s.name, s.length) && remaining-- == 0) {
                if (m_cursor)
                    *m_cursor = XmlPathCursor{parent, c, s.index};
                return c;
            }
        }
        return nullptr;
    }

    // Every match lies at the same depth, so depth-first in child order is
    // document order.
    template <class F>
    bool walk(XmlNode node, const char* at, int depth, F& fn) const
    {
        Step s;
        if (depth == kMaxSteps || !readStep(at, s))
            return false;
        if (s.index >= 0) {
            const XmlNode c = nthChild(node, node->children, s);
            return c && (s.rest ? walk(c, s.rest, depth + 1, fn) : bool(fn(c)));
        }
        for (XmlNode c = node->children; c; c = c->next) {
            if (!XmlElementNamed(c, s.name, s.length))
                continue;
            if (s.rest ? walk(c, s.rest, depth + 1, fn) : bool(fn(c)))
                return true;
        }
        return false;
    }

    const char* m_begin;
    const char* m_end; // null: up to the NUL
    XmlPathCursor* m_cursor;
};

template <class F>
bool XmlPath::forIndexed(XmlNode node, F&& fn) const
{
    if (!node)
        return false;
    const char* slash = nullptr; // before the last step
    if (!m_end) {
        slash = std::strrchr(m_begin, '/');
    } else {
        for (const char* p = m_end; p != m_begin && !slash; --p)
            if (p[-1] == '/')
                slash = p - 1;
    }
    const char* const last = slash ? slash + 1 : m_begin;
    const char* const end = m_end ? m_end : last + std::strlen(last);
    Step s;
    if (!readName(last, end, s))
        return false;
    if (s.index >= 0) {
        const XmlNode n = first(node);
        return n && fn(n);
    }
    QVarLengthArray<XmlNode, 4> parents;
    if (!slash) {
        parents.append(node);
    } else {
        XmlPath(m_begin, slash, m_cursor).forEach(node, [&parents](XmlNode p) {
            parents.append(p);
            return false;
        });
    }
    if (parents.size() == 1) {
        for (XmlNode c = parents[0]->children; c; c = c->next)
            if (XmlElementNamed(c, s.name, s.length) && fn(c))
                return true;
        return false;
    }
    // The i-th indexed node is the i-th child of the first context that has
    // more than i: that context only moves forwards as i grows.
    QVarLengthArray<int, 4> counts;
    for (XmlNode p : parents) {
        int n = 0;
        for (XmlNode c = p->children; c; c = c->next)
            n += XmlElementNamed(c, s.name, s.length) ? 1 : 0;
        counts.append(n);
    }
    qsizetype k = 0;
    XmlNode c = nullptr;
    for (int i = 0;; ++i) {
        const qsizetype before = k;
        while (k < parents.size() && counts[k] <= i)
            ++k;
        if (k == parents.size())
            return false;
        if (k != before || !c) {
            int skip = i;
            for (c = parents[k]->children; c; c = c->next)
                if (XmlElementNamed(c, s.name, s.length) && skip-- == 0)
                    break;
        } else {
            for (c = c->next; c && !XmlElementNamed(c, s.name, s.length); c = c->next) {
            }
        }
        if (fn(c))
            return true;
    }
}

// A QString as UTF-8, on the stack when it is short ASCII as nearly every
// path, key and code is; `prefix` (ASCII) goes in front.
class XmlUtf8 {
public:
    explicit XmlUtf8(QStringView text, const char* prefix = "");
    const char* get() const { return m_large.isNull() ? m_small : m_large.constData(); }
    const char* end() const { return get() + m_size; }
    // A text holding a NUL names no element: its path matches nothing.
    XmlPath path(XmlPathCursor* cursor = nullptr) const
    {
        return m_hasNul ? XmlPath("", cursor) : XmlPath(get(), end(), cursor);
    }

private:
    char m_small[96];
    QByteArray m_large;
    size_t m_size = 0;
    bool m_hasNul = false;
};

} // namespace tomarel::onix
