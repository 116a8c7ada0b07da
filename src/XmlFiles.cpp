// The XML helpers that reach files: kept with the library's storage layer,
// apart from the shared XML helpers of rules/ (which the tools link without
// the library's internals).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SensorStorage.h"
#include "XmlUtil.h"
#include "platform/NorvFile.h"

bool readXmlFile(const char* p_szPath, std::string& p_strText) {
    p_strText.clear();
    NorvFile objFile;
    if (p_szPath == nullptr || !storage::openForReading(objFile, p_szPath)) return false;
    const INT64 nLen = objFile.getLength();
    if (nLen < 0 || nLen > kStyleFileMax) return false;
    p_strText.resize(static_cast<size_t>(nLen));
    if (nLen > 0 && objFile.read(&p_strText[0], static_cast<u32>(nLen)) != static_cast<u32>(nLen)) return false;
    // The text ends at its first NUL, as a text file read by TinyXML does.
    p_strText.resize(strnlen(p_strText.c_str(), p_strText.size()));
    return true;
}

bool saveXmlFile(const TiXmlDocument& p_objDoc, const char* p_szPath) {
    char* pText = nullptr;
    size_t nLen = 0;
    FILE* pStream = open_memstream(&pText, &nLen);
    if (pStream == nullptr) return false;
    const bool bPrinted = p_objDoc.SaveFile(pStream);
    const bool bClosed = 0 == fclose(pStream);
    const bool bStored = bPrinted && bClosed &&
                         storage::replaceWithBytes(p_szPath, pText, static_cast<INT64>(nLen)).replaced();
    free(pText);
    return bStored;
}
