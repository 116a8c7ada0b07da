#include "XmlUtil.h"

#include <cstring>
#include <string>

namespace {

// TinyXML 2.6's entity reader looks a few bytes past an "&" near the end of the
// text (up to the longest entity, and past the terminator of a cut "&#"), so the
// text is parsed from a copy followed by this many NUL bytes.
constexpr size_t kParsePadding = 64;

}  // namespace

bool parseXmlText(TiXmlDocument& p_objDoc, const char* p_szText, TiXmlEncoding p_eEncoding) {
    const char* szText = p_szText != nullptr ? p_szText : "";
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
