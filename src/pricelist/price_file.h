#pragma once

// A price-list file read the way the import and the check before sending
// read it: with SAX, building only the root's children a pass wants, one at
// a time, so memory does not grow with the file. The first pass (FileScan)
// refuses a file that cannot be read before anything is done with it; the
// later passes hand over each Product. A zip archive is first unpacked into a
// scratch folder (PriceFileSource).

#include "onix/xml_document.h"
#include "onix/xml_read_guard.h"

#include "pricelist/export_scratch.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

#include <libxml/parser.h>

namespace tomarel::pricelist {

bool named(const xmlChar* name, const char* what);

// One pass over the file. Only the subtrees of the root's children that the
// pass wants are built, into the parser's document; the rest of the file is
// parsed (so every fault is still found) but builds nothing.
struct FilePass : onix::XmlReadGuard {
    // The root element's name; `buildRoot` makes it an element of the tree.
    virtual void rootElement(const xmlChar*) {}
    // Whether to build this child of the root.
    virtual bool wants(const xmlChar* name) = 0;
    // A wanted child, complete; it stays the pass's until it is freed.
    virtual void built(xmlNode* element) = 0;
    // The wanted child being built when the file stopped being readable,
    // as far as it came; freed with the parser.
    virtual void brokeOff(xmlNode*) {}

    bool buildRoot = false;
    int depth = 0; // of the element being read: 0 = the root
    // A message in ONIX short tags (root "ONIXmessage") is read as the same
    // message in reference names, so every reader works unchanged; short
    // tags the table does not cover keep their name and are listed here.
    bool shortTags = false;
    QSet<QString> uncoveredShortTags;
    const xmlChar* referenceName(const xmlChar* name);
    bool building = false;
    bool stopped = false; // the pass itself stopped reading
    xmlParserCtxtPtr ctxt = nullptr;
    onix::XmlFault fault; // after run()

    // False when the file cannot be opened, is not well-formed to its end
    // or refers to entities (`fault` says which), or the pass stopped.
    bool run(const QString& fileName);

    static FilePass& of(void* ctx) { return static_cast<FilePass&>(XmlReadGuard::of(ctx)); }
};

// The first pass: counts the Products under the root and keeps a copy of the
// first Header; builds nothing else.
struct FileScan : FilePass {
    QString root;
    int count = 0;
    int shortProducts = 0; // "product" elements of ONIX short tags
    onix::TXMLDocument headerDoc;
    onix::XmlNode header = nullptr;

    void rootElement(const xmlChar* name) override;
    bool wants(const xmlChar* name) override;
    void built(xmlNode* element) override;

    // The short tags of the file no reference name was found for, for the
    // protocol; empty when there are none.
    QString uncoveredText(const QString& shownName) const;
    // Why the file cannot be taken as a price list, in the user's words;
    // empty when it can. `shownName` names the file in the message. A
    // well-formed file without products gives pricemsg::NoProducts.
    QString problem(const QString& shownName) const;
};

// The text of a file that is no XML the program can read, or empty.
QString FaultText(const QString& shownName, const onix::XmlFault& fault);

// An archive unpacked into a working folder of its own under the system's
// temporary folder; `folder` holds the archive's entries. Throws
// platform::TomarelError with the reason when it cannot be unpacked.
class UnpackedArchive {
public:
    explicit UnpackedArchive(const QString& archive);
    const QString& folder() const { return m_folder; }

private:
    ExportScratch m_scratch;
    QString m_folder;
};

// The file a price-list command reads: an XML file as it is, or the one XML
// file of a zip archive unpacked (UnpackedArchive) for the life of this
// object. Throws platform::TomarelError with the reason when the archive
// cannot be unpacked or does not hold exactly one XML file.
class PriceFileSource {
public:
    explicit PriceFileSource(const QString& fileName);
    ~PriceFileSource();
    PriceFileSource(const PriceFileSource&) = delete;
    PriceFileSource& operator=(const PriceFileSource&) = delete;

    static bool IsArchive(const QString& fileName);

    // The XML file to read; its folder holds the pictures.
    const QString& xmlFile() const { return m_xml; }
    // How messages name it: the file, or the file inside its archive.
    const QString& shownName() const { return m_shown; }

private:
    QString m_xml;
    QString m_shown;
    std::unique_ptr<UnpackedArchive> m_unpacked;
};

} // namespace tomarel::pricelist
