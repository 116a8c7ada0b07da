// Small helpers over TinyXML for the style work (internal, not exported).
#ifndef XML_UTIL_H
#define XML_UTIL_H

#include <tinyxml.h>

#include <string>
#include <vector>

#include "platform/norv_types.h"

// What the pre-parse scan of a text finds: the deepest element nesting and the
// most attributes on one element that TinyXML's parse of it would reach,
// counted without parsing and without recursion, never below what the parse
// reaches. TinyXML's parser, printer, copy and destructor recurse once per
// level, and its parser looks every attribute up among those of its element
// before it adds it: a bound on both keeps the stack and the time in check.
struct XmlShape {
    int nDepth = 0;
    int nAttributes = 0;
};

// The scan of a text (NUL-terminated) as TinyXML parses it in p_eEncoding:
// UTF-8 and legacy as given; TIXML_ENCODING_UNKNOWN as TinyXML takes it, UTF-8
// after a byte-order mark, else legacy until the first declaration of the
// document settles it.
XmlShape xmlShape(const char* p_szText, TiXmlEncoding p_eEncoding = TIXML_ENCODING_UTF8);
int xmlNestingDepth(const char* p_szText, TiXmlEncoding p_eEncoding = TIXML_ENCODING_UTF8);

// The scan of a file's bytes as TiXmlDocument::LoadFile reads them with its
// default encoding (the host's parser does): up to the first NUL, line ends
// made "\n", the encoding unknown.
XmlShape xmlFileShape(const std::string& p_strFileText);

// The start tag that begins at p_nStart (its '<'): returns the position of
// its closing '>' outside quotes, or the text's size; p_nAttributes is the
// count of '=' outside quotes in it, one per attribute.
size_t startTagEnd(const std::string& p_strText, size_t p_nStart, int& p_nAttributes);

// Deepest nesting the library parses. Styles nest four levels (root, tab,
// parameter, option item); the merge inserts a diversity tab one level higher
// than the diversity file holds it, so a merged style stays within the bound
// of its inputs.
constexpr int kXmlNestingMax = 64;

// Most attributes on one element of any XML the library parses. A style's
// parameter carries half a dozen, a diversity condition a few fields of the
// module detail, a module three.
constexpr int kXmlAttributesMax = 64;

// True when the shape is within both bounds; otherwise reports the first one
// exceeded ("depth(%d) bound(%d)" or "attributes(%d) bound(%d)").
bool xmlShapeWithinBounds(const XmlShape& p_stShape);

// Parses a NUL-terminated text into an empty document. True on success; on
// failure the document keeps what was parsed before the error. A null text
// parses as an empty one (which TinyXML rejects). A text whose scan in
// p_eEncoding exceeds kXmlNestingMax or kXmlAttributesMax is reported and not
// parsed: the document is left empty with its error set, as for any other text
// that does not parse.
bool parseXmlText(TiXmlDocument& p_objDoc, const char* p_szText, TiXmlEncoding p_eEncoding);

// Makes the next parse of the document track no row or column and returns it:
// the library reads only a failed parse's text, never a position, and the
// tracking costs a tenth of the parse.
inline TiXmlDocument& untracked(TiXmlDocument& p_objDoc) {
    p_objDoc.SetTabSize(0);
    return p_objDoc;
}

// xmlShape, scanned once for a text parsed again and again (the style of every
// page request, the files of every init): the last few texts scanned are kept
// with their encoding and shape, and an equal text takes it from there.
XmlShape knownShape(const char* p_szText, TiXmlEncoding p_eEncoding);
int knownNestingDepth(const char* p_szText);

// Appends the whole document, as TinyXML prints it, to p_strOut.
void printXmlDoc(const TiXmlDocument& p_objDoc, std::string& p_strOut);

// True when a parse of the document's printed text would succeed and give the
// same elements with the same attribute values, so the document can be read as
// it is: it parsed from p_szSource without an error and has a root element, and
// the source holds no "&". (A value that holds a decoded "&#x" prints as a
// character reference, which TinyXML reads back as something else.)
bool printsAsParsed(const TiXmlDocument& p_objDoc, const char* p_szSource);

// Parses the printed text of p_objPrinted into p_objDoc (empty), as parseXmlText.
bool reparsePrinted(const TiXmlDocument& p_objPrinted, TiXmlDocument& p_objDoc);

// Longest style, diversity or merged style file that is read into memory. The
// files are a few tens of kilobytes; anything beyond this is not a style file,
// and a length the file layer gets wrong must not become a huge allocation.
constexpr INT64 kStyleFileMax = 4 * 1024 * 1024;

// Reads a whole XML file (real path) of at most kStyleFileMax bytes. False when
// it cannot be opened or read, or is longer.
bool readXmlFile(const char* p_szPath, std::string& p_strText);

// Depth-first walk in document order over p_pStart, its descendants and, when
// p_bSiblings is set, its following sibling elements with theirs. The visitor
// returns one of the actions below. Iterative, so a deep tree costs no stack
// here; the visitor may change the visited element's children when it does
// not descend into them.
enum XmlWalkAction { kXmlDescend, kXmlSkipChildren, kXmlStop };

template <class Visitor>
void walkXmlElements(TiXmlElement* p_pStart, bool p_bSiblings, Visitor p_visit) {
    if (p_pStart == nullptr) return;
    const TiXmlNode* pTop = p_bSiblings ? p_pStart->Parent() : p_pStart;
    TiXmlElement* pCur = p_pStart;
    while (pCur != nullptr) {
        const XmlWalkAction eAction = p_visit(pCur);
        if (eAction == kXmlStop) return;
        TiXmlElement* pNext = (eAction == kXmlDescend) ? pCur->FirstChildElement() : nullptr;
        for (TiXmlNode* pNode = pCur; pNext == nullptr && pNode != nullptr && pNode != pTop;
             pNode = pNode->Parent()) {
            pNext = pNode->NextSiblingElement();
        }
        pCur = pNext;
    }
}

// The elements of walkXmlElements(p_pStart, true, ...) whose "id" attribute
// reads (atoi) as one of the given numbers, by number in document order, as a
// search for that number finds them: a match's descendants are not searched,
// so an element below one with its own number is not taken. One walk serves
// every number. The tree may change only through removeChild and deleteNode
// (which drop the removed elements from the index) and by attributes other
// than "id".
class XmlIdIndex {
public:
    XmlIdIndex(TiXmlElement* p_pStart, const std::vector<int>& p_vecIds);

    TiXmlElement* start() const { return m_pStart; }

    // Calls p_handle(element) for each match of p_nId in document order until
    // it returns false.
    template <class Handler>
    void forEach(int p_nId, Handler p_handle) {
        std::vector<TiXmlElement*>* pList = listOf(p_nId);
        if (pList == nullptr) return;
        for (size_t i = 0; i < pList->size(); ++i)
            if (!p_handle((*pList)[i])) return;
    }

    // The value (atoi) of attribute p_szAttr of the last match of p_nId that
    // has it; p_nDefault when none has.
    int lastValueOf(int p_nId, const char* p_szAttr, int p_nDefault);

    // Removes and deletes a child element of p_pParent.
    void removeChild(TiXmlElement* p_pParent, TiXmlElement* p_pChild);
    // Removes and deletes an element whose parent is an element; a top-level
    // element stays.
    void deleteNode(TiXmlElement* p_pNode);

private:
    std::vector<TiXmlElement*>* listOf(int p_nId);
    void forget(TiXmlElement* p_pTop);

    TiXmlElement* m_pStart;
    std::vector<int> m_vecIds;
    std::vector<std::vector<TiXmlElement*>> m_vecLists;  // parallel to m_vecIds
};

// Saves the document to p_szPath (real path) as TiXmlDocument::SaveFile
// prints it, through the power-safe replacement (SensorStorage.h): a link or
// a leftover at the name is replaced, never written through. False, reported,
// when it is not stored.
bool saveXmlFile(const TiXmlDocument& p_objDoc, const char* p_szPath);

#endif
