#pragma once

#include "onix/string_identity_cache.h"
#include "onix/xml_path.h"
#include "onix/xml_read_guard.h"
#include "onix/xml_tree.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <libxml/tree.h>

class QSaveFile;

namespace tomarel::onix {

// One XML file: owns one libxml2 document.
//
// Paths are relative: element names separated by "/", each step optionally
// followed by a 0-based index in square brackets ("ONIXMessage/Product[3]").
// Names are matched by local name, so a message in a default namespace reads
// like one without it. The path calls go through XmlPath (xml_path.h).
class TXMLDocument {
public:
    TXMLDocument();
    ~TXMLDocument();
    TXMLDocument(const TXMLDocument&) = delete;
    TXMLDocument& operator=(const TXMLDocument&) = delete;

    // Replaces the document by "<root attributeText >" with a windows-1251
    // (or the given) declaration; returns the root element, or null when
    // that does not parse.
    XmlNode NewDocument(const QString& rootName, const QString& attributeText,
                        const char* encoding = "windows-1251");
    // Any encoding libxml2 knows; whitespace-only text between elements is
    // dropped. False for a missing, unreadable, malformed or unsafe file
    // (entity declarations are refused); the document is then empty.
    // The HTML 4 character entities of ONIX 2.1's DTD are read as their
    // characters (XmlReadGuard).
    bool LoadFromFile(const QString& fileName, bool validate = false);
    // Why the last LoadFromFile failed.
    const XmlFault& loadFault() const { return m_loadFault; }
    // Writes in the encoding the declaration names (windows-1251 for
    // documents made by NewDocument); characters that encoding cannot hold
    // become character references. The file is replaced only on success.
    bool SaveToFile(const QString& fileName) const;

    // Appends an element with a text node (also for an empty text) and one
    // attribute per "name=value" line. Null parent: nothing, returns null.
    XmlNode AddElement(XmlNode parent, const QString& name, const QString& text,
                       const QStringList& attributes = {});

    XmlNode SelectNode(XmlNode node, const QString& path) const;
    int CountNodes(XmlNode node, const QString& path) const;
    XmlNode DocSelectNode(const QString& path) const;
    int DocCountNodes(const QString& path) const;
    static QString NodeText(XmlNode node);
    QString ChildText(XmlNode node, const QString& path) const;
    QString DocChildText(const QString& path) const;

    // The root element, or null for an empty document.
    XmlNode DocumentElement() const;
    // The document node itself (parent of the root element).
    XmlNode DocumentNode() const;
    xmlDocPtr handle() const { return m_doc; }

    // Every match of the path below the node, in document order.
    QList<XmlNode> SelectNodes(XmlNode node, const QString& path) const;

    // Frees a subtree already unlinked from its tree. Plain element and
    // text nodes are kept for the elements made next, so that a document
    // written one part at a time does not allocate its nodes anew each time.
    // `plainChecked`: the caller has seen that every node of the subtree is
    // an element without namespaces (its attributes plain texts, freed
    // here), or an ordinary text.
    void ReleaseNode(XmlNode node, bool plainChecked = false);

    // Indexed lookups remember their last position so that walking
    // Product[0], Product[1], ... stays linear. Whoever removes or inserts
    // (other than appends) nodes through handle() must call this first.
    void ForgetPositions() const;

private:
    void reset(xmlDocPtr doc);
    const xmlChar* internedName(const QString& name) const;
    XmlNode finishElement(XmlNode parent, XmlNode element, const QString& text, const QStringList& attributes);

    // Texts up to this many UTF-8 bytes are kept in the dictionary.
    static constexpr qsizetype kInternedText = 4;

    bool releaseSpare(xmlNode* node, int depth);
    xmlNode* spareNode(xmlElementType type);

    xmlDocPtr m_doc = nullptr;
    XmlFault m_loadFault;
    mutable XmlPathCursor m_cursor;
    std::vector<xmlNode*> m_spare; // unlinked nodes of no tree, from xmlMalloc
    mutable StringIdentityCache<const xmlChar*> m_names; // in the document's dictionary
    // Short texts already in the dictionary, by their bytes.
    struct ShortText {
        std::uint32_t bytes = 0;
        qsizetype size = -1;
        const xmlChar* text = nullptr;
    };
    static constexpr size_t kShortTextCacheSize = 256;
    std::unique_ptr<std::array<ShortText, kShortTextCacheSize>> m_shortTexts;
    const xmlChar* sharedShortText(const char* utf8, qsizetype size);
};

// Writes a document whose root's children are produced one at a time, so a
// large message never has to be held whole. Usage: NewDocument on the
// document, then Open; for each finished child of the root (the Header, then
// each Product) WriteNode, which serialises it and frees it; then Close. The
// file is byte for byte what SaveToFile would have written for the whole
// document, and it appears only when Close succeeds.
class TXMLStreamWriter {
public:
    explicit TXMLStreamWriter(TXMLDocument& document);
    ~TXMLStreamWriter();
    TXMLStreamWriter(const TXMLStreamWriter&) = delete;
    TXMLStreamWriter& operator=(const TXMLStreamWriter&) = delete;

    // Writes the declaration and the root's start tag. Children already
    // under the root are written at once (and freed).
    bool Open(const QString& fileName);
    // `node` must be a child of the root; it is written, unlinked and freed.
    bool WriteNode(XmlNode node);
    // Writes the tree's top element as the root's next child. Its texts are
    // UTF-8 or in the form treeTextForm() gives.
    bool WriteTree(const XmlTree& tree);
    // The form in which trees' texts can be copied into this file as they
    // are (once open); Utf8 when none can.
    XmlTextForm treeTextForm() const;
    // Writes the end tag and commits the file.
    bool Close();
    // Gives up: the target file is left as it was.
    void Cancel();

    bool isOpen() const;

    // Every byte written to the file is also handed here, in order (for the
    // files opened after this call).
    void setCopy(std::function<void(const char* data, qint64 size)> copy) { m_copy = std::move(copy); }

private:
    struct State;
    bool beginChild();
    std::function<void(const char*, qint64)> m_copy;
    TXMLDocument& m_document;
    std::unique_ptr<State> m_state;
};

} // namespace tomarel::onix
