/*
 * Turns SOAP 1.1 and 1.2 request text into an envelope with its header and single operation, and
 * builds reply and fault envelopes. SoapEnvelope::parse() runs boundsProblem() on the raw text
 * before TinyXML builds a tree, then checks the root's namespace against the content type and
 * locates Header and Body. TinyXML leaves prefixes unresolved, so the element helpers look up the
 * xmlns attributes themselves, walking from an element to its ancestors. The header and operation
 * pointers lead into the parsed document and are valid only as long as it is. On the way out,
 * envelope() wraps ready-made XML, and faultEnvelope() lays out a fault as the chosen version
 * demands.
 */
#include "Soap.h"

#include <cctype>
#include <cstring>

#include "XmlUtil.h"

namespace calvetta {
namespace onvif {

namespace ns {
// These strings are compared character by character with what the request declares, so even the
// closing slash of the SOAP 1.1 one matters.
const char* const kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
const char* const kDevice = "http://www.onvif.org/ver10/device/wsdl";
const char* const kMedia = "http://www.onvif.org/ver10/media/wsdl";
const char* const kImaging = "http://www.onvif.org/ver20/imaging/wsdl";
const char* const kSchema = "http://www.onvif.org/ver10/schema";
const char* const kError = "http://www.onvif.org/ver10/error";
const char* const kWsse = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
const char* const kWsu = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
}  // namespace ns

namespace {

bool startsWith(const char* p_szText, const char* p_szPrefix) {
    // strncmp stops at a NUL, so a text shorter than the prefix is not read past its end.
    return strncmp(p_szText, p_szPrefix, strlen(p_szPrefix)) == 0;
}

bool isNameStart(char p_c) {
    // The cast matters because isalpha is undefined for negative values. Bytes from 0x80 up belong
    // to UTF-8 letters and count as name starts, while '/', '!' and '?' do not, which keeps end
    // tags, comments and declarations out of the element count.
    return isalpha(static_cast<unsigned char>(p_c)) != 0 || p_c == '_' || p_c == ':' ||
           (static_cast<unsigned char>(p_c) & 0x80) != 0;
}

// Counts the elements and the attributes of the widest start tag. A quoted
// attribute value may hold '>' and '='; nothing else inside a tag does.
void countTags(const std::string& p_strBody, int& p_nElements, int& p_nWidest) {
    p_nElements = 0;
    p_nWidest = 0;
    const size_t nLen = p_strBody.size();
    // Stops one short of the end because the body looks at the character after '<'.
    for (size_t i = 0; i + 1 < nLen; ++i) {
        if (p_strBody[i] != '<' || !isNameStart(p_strBody[i + 1])) continue;
        ++p_nElements;
        int nAttributes = 0;
        // The scan goes on from the position returned for this tag, so its inside is not searched
        // for further tags.
        i = startTagEnd(p_strBody, i, nAttributes);
        if (nAttributes > p_nWidest) p_nWidest = nAttributes;
    }
}

// The namespace a prefix ("" for the default) is bound to at an element.
std::string namespaceOfPrefix(const TiXmlElement* p_pElement, const std::string& p_strPrefix) {
    // The prefix "wsse" is looked up as the attribute "xmlns:wsse", and no prefix as plain
    // "xmlns".
    const std::string strAttr = p_strPrefix.empty() ? "xmlns" : "xmlns:" + p_strPrefix;
    // Walks outwards from the element itself, so the nearest declaration wins over one further
    // out. The walk ends at the document node, which is no element.
    for (const TiXmlNode* pNode = p_pElement; pNode != nullptr; pNode = pNode->Parent()) {
        const TiXmlElement* pElement = pNode->ToElement();
        if (pElement == nullptr) break;
        const char* szUri = pElement->Attribute(strAttr.c_str());
        if (szUri != nullptr) return szUri;
    }
    // An unbound prefix gives an empty namespace, which equals none of the ns constants.
    return std::string();
}

// The status travels with the fault: 400 unless the caller passes another, as parse() does for
// oversized bodies. The subcodes are not set here.
SoapFault fault(const char* p_szCode, const std::string& p_strReason, int p_nStatus = 400) {
    SoapFault stFault;
    stFault.code = p_szCode;
    stFault.reason = p_strReason;
    stFault.status = p_nStatus;
    return stFault;
}

// Begins with a blank because envelope() appends it straight after the closing quote of xmlns:env.
// The addresses repeat those in ns and must stay equal to them, or replies would name other
// namespaces than requests are matched against.
const char* const kPrefixes =
    " xmlns:tt=\"http://www.onvif.org/ver10/schema\" xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
    " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\""
    " xmlns:ter=\"http://www.onvif.org/ver10/error\"";

}  // namespace

// Returns the reason for refusal, or an empty string when the body may be parsed. The size is
// tested first, which limits the work of the scans that follow.
std::string boundsProblem(const std::string& p_strBody) {
    if (p_strBody.size() > kSoapBodyMax)
        return "request body above " + std::to_string(kSoapBodyMax) + " bytes refused";
    // The later steps read the body as a C string and would stop at a NUL, leaving whatever
    // follows it unexamined.
    if (p_strBody.find('\0') != std::string::npos) return "a NUL byte in the request body";
    // A SOAP message holds no document type declaration, and so no entity
    // declaration: only comments and character data may start with "<!".
    for (size_t nPos = p_strBody.find("<!"); nPos != std::string::npos; nPos = p_strBody.find("<!", nPos + 2)) {
        const char* szAt = p_strBody.c_str() + nPos;
        if (!startsWith(szAt, "<!--") && !startsWith(szAt, "<![CDATA["))
            return "a document type or entity declaration in a SOAP message refused";
    }
    // Measured on the text because TinyXML parses nested elements by recursion, so deep nesting
    // costs stack before a tree exists to be inspected.
    const int nDepth = xmlNestingDepth(p_strBody.c_str());
    if (nDepth > kSoapNestingMax)
        return "elements nested " + std::to_string(nDepth) + " deep, above the bound of " +
               std::to_string(kSoapNestingMax);
    int nElements = 0;
    int nWidest = 0;
    // Counting on the text as well means that too many elements or attributes are refused before
    // memory is spent on their nodes.
    countTags(p_strBody, nElements, nWidest);
    if (nElements > kSoapElementsMax)
        return std::to_string(nElements) + " elements, above the bound of " + std::to_string(kSoapElementsMax);
    if (nWidest > kSoapAttributesMax)
        return "an element with " + std::to_string(nWidest) + " attributes, above the bound of " +
               std::to_string(kSoapAttributesMax);
    return std::string();
}

// Parameters, blanks and letter case do not matter: "Application/SOAP+XML; charset=utf-8" gives
// 1.2. Any other type, even an empty one, counts as 1.1; parse() finds out later whether the
// envelope agrees.
SoapVersion versionOfContentType(const std::string& p_strContentType) {
    std::string strType;
    for (char c : p_strContentType) {
        if (c == ';') break;
        if (c != ' ' && c != '\t') strType += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return strType == "application/soap+xml" ? SoapVersion::k12 : SoapVersion::k11;
}

bool SoapEnvelope::parse(const std::string& p_strBody, const std::string& p_strContentType, SoapFault& p_stFault) {
    // Set before anything can fail, so the version is known even when the body is refused and a
    // fault has to be written.
    m_eVersion = versionOfContentType(p_strContentType);
    const std::string strProblem = boundsProblem(p_strBody);
    if (!strProblem.empty()) {
        // boundsProblem() returns only text, so the size is compared again to tell 413 (too large)
        // from 400.
        p_stFault = fault("Sender", strProblem, p_strBody.size() > kSoapBodyMax ? 413 : 400);
        return false;
    }
    m_objDoc.Parse(p_strBody.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* pRoot = m_objDoc.RootElement();
    // The null test is needed as well as the error test, since localName() and namespaceOf() read
    // the root without checking it.
    if (m_objDoc.Error() || pRoot == nullptr) {
        p_stFault = fault("Sender", "the request body is not well-formed XML");
        return false;
    }
    const std::string strNs = namespaceOf(pRoot);
    // Any namespace other than 1.2 yields k11 here, even an unknown one. The next test must
    // therefore reject foreign namespaces before eBody is relied on.
    const SoapVersion eBody = strNs == ns::kSoap12 ? SoapVersion::k12 : SoapVersion::k11;
    if (localName(pRoot) != "Envelope" || (strNs != ns::kSoap12 && strNs != ns::kSoap11)) {
        p_stFault = fault("VersionMismatch", "the root element is no SOAP 1.1 or 1.2 Envelope");
        return false;
    }
    // Content type and envelope must name the same version: a 1.2 envelope sent as text/xml is
    // refused here, although its XML is sound.
    if (eBody != m_eVersion) {
        p_stFault = fault("VersionMismatch", eBody == SoapVersion::k12
                                                 ? "a SOAP 1.2 envelope is sent as application/soap+xml"
                                                 : "a SOAP 1.1 envelope is sent as text/xml");
        return false;
    }
    const char* szEnv = eBody == SoapVersion::k12 ? ns::kSoap12 : ns::kSoap11;
    // Header is optional and stays null when absent. Both children must be in the envelope's own
    // namespace, so a 1.1 Body inside a 1.2 Envelope is not found.
    m_pHeader = childElement(pRoot, szEnv, "Header");
    const TiXmlElement* pBody = childElement(pRoot, szEnv, "Body");
    if (pBody == nullptr || pBody->FirstChildElement() == nullptr) {
        p_stFault = fault("Sender", "the envelope has no Body with a request in it");
        return false;
    }
    // Only elements are counted, so comments or blanks around the request do no harm.
    if (pBody->FirstChildElement()->NextSiblingElement() != nullptr) {
        p_stFault = fault("Sender", "the Body holds more than one request");
        return false;
    }
    m_pOperation = pBody->FirstChildElement();
    return true;
}

// Cuts off the prefix: "wsse:Password" gives "Password", and a name without a colon comes back
// whole. The element must not be null.
std::string localName(const TiXmlElement* p_pElement) {
    const char* szName = p_pElement->Value();
    const char* szColon = strchr(szName, ':');
    return szColon != nullptr ? szColon + 1 : szName;
}

std::string namespaceOf(const TiXmlElement* p_pElement) {
    const char* szName = p_pElement->Value();
    const char* szColon = strchr(szName, ':');
    // The part before the colon is the prefix, "env" for "env:Body". Without a colon the empty
    // prefix asks for the default namespace.
    return namespaceOfPrefix(p_pElement, szColon != nullptr ? std::string(szName, szColon) : std::string());
}

// Matches by namespace and local name, so a client may choose any prefix. Null is allowed and
// matches nothing. The local name is compared first, which spares the walk up the ancestors for
// most mismatches.
bool isElement(const TiXmlElement* p_pElement, const char* p_szNamespace, const char* p_szLocal) {
    return p_pElement != nullptr && localName(p_pElement) == p_szLocal && namespaceOf(p_pElement) == p_szNamespace;
}

// Returns the first matching direct child; deeper descendants are not searched. A null parent
// gives null, so calls can be nested and the result tested once at the end.
const TiXmlElement* childElement(const TiXmlElement* p_pParent, const char* p_szNamespace, const char* p_szLocal) {
    if (p_pParent == nullptr) return nullptr;
    for (const TiXmlElement* pChild = p_pParent->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement())
        if (isElement(pChild, p_szNamespace, p_szLocal)) return pChild;
    return nullptr;
}

std::string elementText(const TiXmlElement* p_pElement) {
    // TinyXML's GetText gives null unless the first child is text. A missing element, an empty one
    // and one holding only blanks therefore all read as an empty string.
    const char* szText = p_pElement != nullptr ? p_pElement->GetText() : nullptr;
    std::string strText = szText != nullptr ? szText : "";
    const size_t nFirst = strText.find_first_not_of(" \t\r\n");
    if (nFirst == std::string::npos) return std::string();
    const size_t nLast = strText.find_last_not_of(" \t\r\n");
    // For " admin\n" the first and last kept positions are 1 and 5, so five characters remain.
    return strText.substr(nFirst, nLast - nFirst + 1);
}

// Ignores the attribute's prefix and returns the first match in document order. The returned text
// belongs to the element, so it must not outlive the document; null means there is no such
// attribute.
const char* attributeByLocalName(const TiXmlElement* p_pElement, const char* p_szLocal) {
    for (const TiXmlAttribute* pAttr = p_pElement->FirstAttribute(); pAttr != nullptr; pAttr = pAttr->Next()) {
        const char* szName = pAttr->Name();
        const char* szColon = strchr(szName, ':');
        if (strcmp(szColon != nullptr ? szColon + 1 : szName, p_szLocal) == 0) return pAttr->Value();
    }
    return nullptr;
}

std::string xmlEscape(const std::string& p_strText) {
    std::string strOut;
    strOut.reserve(p_strText.size());
    // Each input character is handled once, so the '&' of an entity just written is not escaped
    // again. Apostrophes pass unchanged, which suits text and double-quoted attributes but not
    // single-quoted ones.
    for (char c : p_strText) {
        switch (c) {
        case '&': strOut += "&amp;"; break;
        case '<': strOut += "&lt;"; break;
        case '>': strOut += "&gt;"; break;
        case '"': strOut += "&quot;"; break;
        default: strOut += c;
        }
    }
    return strOut;
}

const char* contentTypeOf(SoapVersion p_eVersion) {
    return p_eVersion == SoapVersion::k12 ? "application/soap+xml; charset=utf-8" : "text/xml; charset=utf-8";
}

// p_strBody goes in as it is, so callers must escape any text values beforehand. It may use the
// prefixes declared by kPrefixes without declaring them again.
std::string envelope(SoapVersion p_eVersion, const std::string& p_strBody) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<env:Envelope xmlns:env=\"") +
           (p_eVersion == SoapVersion::k12 ? ns::kSoap12 : ns::kSoap11) + "\"" + kPrefixes + "><env:Body>" +
           p_strBody + "</env:Body></env:Envelope>\n";
}

std::string faultEnvelope(SoapVersion p_eVersion, const SoapFault& p_stFault) {
    // Only the reason is escaped. The code and subcodes are written unchanged and must already be
    // valid XML text.
    const std::string strReason = xmlEscape(p_stFault.reason);
    if (p_eVersion == SoapVersion::k11) {
        // SOAP 1.1 knows Client and Server; the ONVIF subcodes go in the detail.
        const char* szCode = p_stFault.code == "Sender"     ? "Client"
                             : p_stFault.code == "Receiver" ? "Server"
                                                            : p_stFault.code.c_str();
        // Codes other than Sender and Receiver keep their name, so VersionMismatch becomes
        // "env:VersionMismatch".
        std::string strBody = std::string("<env:Fault><faultcode>env:") + szCode + "</faultcode><faultstring>" +
                              strReason + "</faultstring>";
        // The second subcode is written only when there is a first. The same holds for SOAP 1.2
        // below.
        if (!p_stFault.subcode.empty()) {
            strBody += "<detail><ter:Subcode>" + p_stFault.subcode + "</ter:Subcode>";
            if (!p_stFault.subsubcode.empty()) strBody += "<ter:Subcode>" + p_stFault.subsubcode + "</ter:Subcode>";
            strBody += "</detail>";
        }
        return envelope(p_eVersion, strBody + "</env:Fault>");
    }
    // SOAP 1.2 nests its codes instead of listing them: the main code's Value is followed by a
    // Subcode holding the first subcode, and that one holds the second. Only the main code gets
    // "env:" added here, so subcodes must bring their own prefix.
    std::string strCode = "<env:Value>env:" + p_stFault.code + "</env:Value>";
    if (!p_stFault.subcode.empty()) {
        std::string strSub = "<env:Value>" + p_stFault.subcode + "</env:Value>";
        if (!p_stFault.subsubcode.empty())
            strSub += "<env:Subcode><env:Value>" + p_stFault.subsubcode + "</env:Value></env:Subcode>";
        strCode += "<env:Subcode>" + strSub + "</env:Subcode>";
    }
    return envelope(p_eVersion, "<env:Fault><env:Code>" + strCode + "</env:Code><env:Reason><env:Text xml:lang=\"en\">" +
                                    strReason + "</env:Text></env:Reason></env:Fault>");
}

}  // namespace onvif
}  // namespace calvetta
