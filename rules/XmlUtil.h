// Small helpers over TinyXML for the style work (internal, not exported).
#ifndef XML_UTIL_H
#define XML_UTIL_H

#include <tinyxml.h>

#include <string>
#include <vector>

#include "platform/norv_types.h"

// Deepest element nesting that TinyXML's parse of p_szText (UTF-8) would
// reach, counted without parsing and without recursion; never below the depth
// the parse reaches. TinyXML's parser, printer, copy and destructor recurse
// once per level, so a depth bound keeps every one of them off the end of the
// stack.
int xmlNestingDepth(const char* p_szText);

// Deepest nesting the library parses. Styles nest four levels (root, tab,
// parameter, option item); the merge inserts a diversity tab one level higher
// than the diversity file holds it, so a merged style stays within the bound
// of its inputs.
constexpr int kXmlNestingMax = 64;

// Parses a NUL-terminated text into an empty document. True on success; on
// failure the document keeps what was parsed before the error. A null text
// parses as an empty one (which TinyXML rejects). A text nested deeper than
// kXmlNestingMax is reported and not parsed: the document is left empty with
// its error set, as for any other text that does not parse.
bool parseXmlText(TiXmlDocument& p_objDoc, const char* p_szText, TiXmlEncoding p_eEncoding);

// Makes the next parse of the document track no row or column and returns it:
// the library reads only a failed parse's text, never a position, and the
// tracking costs a tenth of the parse.
inline TiXmlDocument& untracked(TiXmlDocument& p_objDoc) {
    p_objDoc.SetTabSize(0);
    return p_objDoc;
}

// xmlNestingDepth, counted once for a text parsed again and again (the style
// of every page request, the files of every init): the last few texts counted
// are kept with their depth, and an equal text takes it from there.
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
