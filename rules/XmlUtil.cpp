/*
 * Checks, parses, prints and indexes TinyXML documents. A text's shape comes from the scan or from
 * a small mutex-guarded memory of recent texts, and only a shape within both bounds goes on to
 * TinyXML's recursive parser. Printed documents are parsed again through that same gate. The id
 * index makes one walk over a parsed tree and then holds bare pointers into it, without a lock of
 * its own, so elements must leave the tree through the index, which drops a subtree's entries
 * before TinyXML frees it.
 */
#include "XmlUtil.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "SensorDiag.h"

namespace {

// TinyXML 2.6's entity reader looks a few bytes past an "&" near the end of the
// text (up to the longest entity, and past the terminator of a cut "&#"), so the
// text is parsed from a copy followed by this many NUL bytes.
constexpr size_t kParsePadding = 64;

}  // namespace

bool xmlShapeWithinBounds(const XmlShape& p_stShape) {
    return SNS_ASSERT_TEXT(p_stShape.nDepth <= kXmlNestingMax, "xmlNestingDepth(p_szText) <= kXmlNestingMax",
                           "depth(%d) bound(%d)\n", p_stShape.nDepth, kXmlNestingMax) &&
           SNS_ASSERT_TEXT(p_stShape.nAttributes <= kXmlAttributesMax,
                           "xmlAttributeCount(p_szText) <= kXmlAttributesMax", "attributes(%d) bound(%d)\n",
                           p_stShape.nAttributes, kXmlAttributesMax);
}

bool parseXmlText(TiXmlDocument& p_objDoc, const char* p_szText, TiXmlEncoding p_eEncoding) {
    const char* szText = p_szText != nullptr ? p_szText : "";
    // The check comes before the copy and the parse: a text nested 64 deep passes, one nested 65
    // deep never reaches TinyXML.
    if (!xmlShapeWithinBounds(knownShape(szText, p_eEncoding))) {
        p_objDoc.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, p_eEncoding);
        return false;
    }
    std::string strPadded(szText, strlen(szText));
    strPadded.append(kParsePadding, '\0');
    p_objDoc.Parse(strPadded.c_str(), nullptr, p_eEncoding);
    return !p_objDoc.Error();
}

void printXmlDoc(const TiXmlDocument& p_objDoc, std::string& p_strOut) {
    TiXmlPrinter objPrinter;
    p_objDoc.Accept(&objPrinter);
    p_strOut.append(objPrinter.Str());
}

namespace {

// Every text the library reads is kept up to the longest style file it
// reads; a longer one is counted every time.
constexpr size_t kKnownTextMax = static_cast<size_t>(kStyleFileMax);
constexpr int kKnownTexts = 4;

// An unfilled slot holds the empty text in UTF-8 with shape 0/0, which is also what the scan finds
// for an empty text, so a match on it is correct.
struct KnownText {
    std::string strText;
    TiXmlEncoding eEncoding = TIXML_ENCODING_UTF8;
    XmlShape stShape;
};

std::mutex s_objKnownMutex;
KnownText s_astKnown[kKnownTexts];
// The slot written next, round robin: with four slots the fifth new text replaces the first,
// however often that one was matched.
int s_nKnownNext = 0;

}  // namespace

// The encoding is part of the match because the same bytes can scan differently in another one.
// The shape is copied out under the lock, since another thread may overwrite the slot afterwards.
XmlShape knownShape(const char* p_szText, TiXmlEncoding p_eEncoding) {
    if (p_szText == nullptr) return xmlShape(p_szText, p_eEncoding);
    const size_t nLen = strlen(p_szText);
    if (nLen > kKnownTextMax) return xmlShape(p_szText, p_eEncoding);
    {
        std::lock_guard<std::mutex> objLock(s_objKnownMutex);
        for (const KnownText& stKnown : s_astKnown)
            if (stKnown.eEncoding == p_eEncoding && stKnown.strText.size() == nLen &&
                memcmp(stKnown.strText.data(), p_szText, nLen) == 0)
                return stKnown.stShape;
    }
    // Scanned without the lock, so a long text does not hold up other threads. Two threads may
    // then store the same text twice, which costs a slot but gives the same shape.
    const XmlShape stShape = xmlShape(p_szText, p_eEncoding);
    std::lock_guard<std::mutex> objLock(s_objKnownMutex);
    KnownText& stSlot = s_astKnown[s_nKnownNext];
    s_nKnownNext = (s_nKnownNext + 1) % kKnownTexts;
    stSlot.strText.assign(p_szText, nLen);
    stSlot.eEncoding = p_eEncoding;
    stSlot.stShape = stShape;
    return stShape;
}

int knownNestingDepth(const char* p_szText) { return knownShape(p_szText, TIXML_ENCODING_UTF8).nDepth; }

bool printsAsParsed(const TiXmlDocument& p_objDoc, const char* p_szSource) {
    return !p_objDoc.Error() && p_objDoc.RootElement() != nullptr && p_szSource != nullptr &&
           strchr(p_szSource, '&') == nullptr;
}

bool reparsePrinted(const TiXmlDocument& p_objPrinted, TiXmlDocument& p_objDoc) {
    std::string strText;
    printXmlDoc(p_objPrinted, strText);
    return parseXmlText(untracked(p_objDoc), strText.c_str(), TIXML_ENCODING_UTF8);
}

namespace {

// The element's "id" read as atoi reads it; false without one.
bool idOf(const TiXmlElement* p_pElement, int& p_nId) {
    const char* szId = p_pElement->Attribute("id");
    if (szId == nullptr) return false;
    // A value without leading digits reads as 0, so id="abc" matches a listed number 0.
    p_nId = atoi(szId);
    return true;
}

// An ancestor of the element below p_pTop carries the number.
bool hasAncestorWithId(const TiXmlElement* p_pElement, const TiXmlNode* p_pTop, int p_nId) {
    // The climb stops below p_pTop, so an equal number on the walk's parent or higher does not
    // hide a match.
    for (const TiXmlNode* pNode = p_pElement->Parent(); pNode != nullptr && pNode != p_pTop; pNode = pNode->Parent()) {
        const TiXmlElement* pAncestor = pNode->ToElement();
        int nId = 0;
        if (pAncestor != nullptr && idOf(pAncestor, nId) && nId == p_nId) return true;
    }
    return false;
}

}  // namespace

// A number listed twice keeps its matches in the first list.
XmlIdIndex::XmlIdIndex(TiXmlElement* p_pStart, const std::vector<int>& p_vecIds)
    : m_pStart(p_pStart), m_vecIds(p_vecIds), m_vecLists(p_vecIds.size()) {
    if (p_pStart == nullptr) return;
    const TiXmlNode* pTop = p_pStart->Parent();
    // The walk descends even below a match, because other numbers may lie there. With 5 and 7
    // listed and elements nested 5, 7, 5, the outer 5 and the 7 are taken and the inner 5 is not.
    walkXmlElements(p_pStart, true, [&](TiXmlElement* p_pElement) {
        int nId = 0;
        std::vector<TiXmlElement*>* pList = idOf(p_pElement, nId) ? listOf(nId) : nullptr;
        if (pList != nullptr && !hasAncestorWithId(p_pElement, pTop, nId)) pList->push_back(p_pElement);
        return kXmlDescend;
    });
}

// The pointer stays valid for the index's life, as m_vecLists is not resized after construction.
std::vector<TiXmlElement*>* XmlIdIndex::listOf(int p_nId) {
    for (size_t i = 0; i < m_vecIds.size(); ++i)
        if (m_vecIds[i] == p_nId) return &m_vecLists[i];
    return nullptr;
}

int XmlIdIndex::lastValueOf(int p_nId, const char* p_szAttr, int p_nDefault) {
    int nValue = p_nDefault;
    forEach(p_nId, [&](const TiXmlElement* p_pMatch) {
        const char* szValue = p_pMatch->Attribute(p_szAttr);
        if (szValue != nullptr) nValue = atoi(szValue);
        // Going on after each match lets a later one overwrite the value; a match without the
        // attribute leaves it as it was.
        return true;
    });
    return nValue;
}

void XmlIdIndex::forget(TiXmlElement* p_pTop) {
    // Each element's list is found again from its present "id", so a changed "id" would leave a
    // pointer to a deleted element behind.
    walkXmlElements(p_pTop, false, [this](TiXmlElement* p_pElement) {
        int nId = 0;
        std::vector<TiXmlElement*>* pList = idOf(p_pElement, nId) ? listOf(nId) : nullptr;
        if (pList != nullptr) {
            for (auto it = pList->begin(); it != pList->end(); ++it)
                if (*it == p_pElement) {
                    pList->erase(it);
                    break;
                }
        }
        return kXmlDescend;
    });
}

void XmlIdIndex::removeChild(TiXmlElement* p_pParent, TiXmlElement* p_pChild) {
    if (p_pParent == nullptr || p_pChild == nullptr || p_pChild->Parent() != p_pParent) return;
    // Must precede RemoveChild, which deletes the subtree that forget still reads.
    forget(p_pChild);
    p_pParent->RemoveChild(p_pChild);
}

void XmlIdIndex::deleteNode(TiXmlElement* p_pNode) {
    if (p_pNode == nullptr || p_pNode->Parent() == nullptr) return;
    // For a top-level element the parent is the document, ToElement gives null and removeChild
    // returns without touching the index.
    removeChild(p_pNode->Parent()->ToElement(), p_pNode);
}
