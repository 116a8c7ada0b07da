#include "XmlUtil.h"

bool parseXmlText(TiXmlDocument& p_objDoc, const char* p_szText, TiXmlEncoding p_eEncoding) {
    p_objDoc.Parse(p_szText != nullptr ? p_szText : "", nullptr, p_eEncoding);
    return !p_objDoc.Error();
}

void printXmlDoc(const TiXmlDocument& p_objDoc, std::string& p_strOut) {
    TiXmlPrinter objPrinter;
    p_objDoc.Accept(&objPrinter);
    p_strOut.append(objPrinter.Str());
}
