#pragma once

#include "onix/string_identity_cache.h"
#include "onix/xml_path.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tomarel::onix {

class TXMLDocument;

// A name of ASCII letters, digits, "_", "-" and "." not starting with a
// digit, "-" or ".": what xmlValidateNCName accepts among ASCII names.
bool IsAsciiXmlName(const QString& name);

// Appends the text as UTF-8 without what XML cannot carry (control
// characters other than tab and line ends, lone surrogates, U+FFFE/U+FFFF).
// `out` needs room for 3 bytes per UTF-16 unit; returns the end written.
char* SafeUtf8(const QChar* text, qsizetype size, char* out);

// How a tree keeps its texts: as UTF-8, or already escaped and encoded as
// the stream writer puts them in a windows-1251 or a UTF-8 file (then it
// copies them as they are).
enum class XmlTextForm { Utf8, Cp1251Escaped, Utf8Escaped };

// One element of a message (a Product) being written: elements with one text
// each, held in two reused arrays instead of libxml2 nodes, so that writing
// a product allocates nothing once the first few are done. Each element's
// text comes before its children, as TXMLDocument::AddElement makes them.
// The streaming writer serialises it straight into its output
// (TXMLStreamWriter::WriteTree).
class XmlTree {
public:
    static constexpr int kNone = -1;

    struct Element {
        int name = 0; // in names()
        int textAt = 0;
        int textSize = 0;
        int first = kNone;
        int last = kNone;
        int next = kNone;
    };

    // Empties the tree and makes its top element (index 0).
    int start(const QString& name, const QString& text = QString());
    // For the texts added after the next start().
    void setTextForm(XmlTextForm form) { m_nextForm = form; }
    XmlTextForm textForm() const { return m_form; }
    bool isEmpty() const { return m_count == 0; }

    // Appends an element with its text; kNone (nothing added) for a kNone
    // parent or a name XML cannot carry.
    int add(int parent, const QString& name, const QString& text = QString());
    // The first child of that name, or kNone.
    int child(int parent, const QString& name) const;
    int count(int parent, const QString& name) const;
    // The first child `name` whose first child `keyChild` has all the text
    // `keyText` below it (an absent key child reads "").
    int findWhere(int parent, const QString& name, const QString& keyChild, const QString& keyText) const;

    const Element& element(int e) const { return m_elements[size_t(e)]; }
    // An element name with its tags as written: "<Name>" and "</Name>" for
    // an ASCII name, empty for any other (which goes through the encoder).
    struct Name {
        QString name;
        QByteArray start, end;
    };
    const Name& name(int e) const { return m_names[size_t(element(e).name)]; }
    const char* text(int e) const { return m_text.data() + m_elements[size_t(e)].textAt; }

    // The document form: the element's children are appended to `parent`
    // (names, texts and order as they are here). Texts kept as UTF-8 only.
    void appendChildrenTo(TXMLDocument& doc, XmlNode parent, int e) const;
    XmlNode appendTo(TXMLDocument& doc, XmlNode parent, int e) const;
    // Makes the tree a copy of an element made by TXMLDocument::AddElement
    // (elements with one leading text each; anything else is left out).
    void readFrom(XmlNode element);

private:
    // The name's index in m_names; -1 for an unknown name unless `add`, or
    // for one XML cannot carry.
    int nameId(const QString& name, bool add);
    int append(int parent, const QString& name, const QString& text);
    int knownName(const QString& name) const;
    QByteArray gathered(int e) const;
    // The text in the tree's form into `out` (room for 8 bytes per unit).
    char* put(const QString& text, char* out) const;
    void readChildren(XmlNode from, int to);

    std::vector<Element> m_elements; // the first m_count are in use
    int m_count = 0;
    std::vector<Name> m_names;
    StringIdentityCache<int> m_nameIds; // the writers pass the same few constants
    std::vector<char> m_text;
    size_t m_textSize = 0;
    XmlTextForm m_form = XmlTextForm::Utf8;
    XmlTextForm m_nextForm = XmlTextForm::Utf8;
};

} // namespace tomarel::onix
