// Depth of the deepest element of a TinyXML tree, walked without recursion, for
// the tests and the fuzz target that hold the library's nesting count against
// the tree TinyXML really builds (also from a failed parse, which keeps what it
// had parsed).
#ifndef XML_TREE_DEPTH_H
#define XML_TREE_DEPTH_H

#include <tinyxml.h>

inline int xmlTreeDepth(const TiXmlDocument& p_objDoc) {
    int nDeepest = 0;
    int nDepth = 0;
    const TiXmlNode* pNode = p_objDoc.FirstChild();
    while (pNode != nullptr) {
        if (pNode->ToElement() != nullptr && nDepth + 1 > nDeepest) nDeepest = nDepth + 1;
        if (pNode->FirstChild() != nullptr) {
            pNode = pNode->FirstChild();
            ++nDepth;
            continue;
        }
        while (pNode != nullptr && pNode->NextSibling() == nullptr) {
            pNode = pNode->Parent();
            --nDepth;
            if (pNode == &p_objDoc) pNode = nullptr;
        }
        if (pNode != nullptr) pNode = pNode->NextSibling();
    }
    return nDeepest;
}

#endif
