// SOAP envelopes: the bounds a body is held to before any parser sees it,
// the parse with namespaces resolved, and the answers and faults in the
// version the request came in.
#ifndef CALVETTA_ONVIF_SOAP_H
#define CALVETTA_ONVIF_SOAP_H

#include <tinyxml.h>

#include <memory>
#include <string>

namespace calvetta {
namespace onvif {

namespace ns {
extern const char* const kSoap11;
extern const char* const kSoap12;
extern const char* const kDevice;
extern const char* const kMedia;
extern const char* const kImaging;
extern const char* const kSchema;
extern const char* const kError;
extern const char* const kWsse;
extern const char* const kWsu;
}  // namespace ns

// Bounds of a request body. SOAP requests of these services are a few
// kilobytes, a dozen levels deep and a few attributes wide.
constexpr size_t kSoapBodyMax = 32 * 1024;
constexpr int kSoapNestingMax = 24;
constexpr int kSoapElementsMax = 512;
constexpr int kSoapAttributesMax = 16;

enum class SoapVersion { k11, k12 };

// A fault: the SOAP 1.2 code (Sender, Receiver, VersionMismatch,
// MustUnderstand), the ONVIF subcodes ("ter:InvalidArgVal",
// "ter:SettingsInvalid"; empty for none), the reason text and its HTTP status.
struct SoapFault {
    std::string code;
    std::string subcode;
    std::string subsubcode;
    std::string reason;
    int status = 400;
};

// Checks the body against the bounds above and for what SOAP forbids (a
// document type declaration, hence any entity declaration; a NUL byte):
// empty when it passes, else why not. Runs before the parser.
std::string boundsProblem(const std::string& p_strBody);

// The request after the parse.
class SoapEnvelope {
public:
    // False with p_stFault set when the body is no SOAP envelope.
    bool parse(const std::string& p_strBody, const std::string& p_strContentType, SoapFault& p_stFault);

    SoapVersion version() const { return m_eVersion; }
    const TiXmlElement* header() const { return m_pHeader; }
    // The one element inside Body.
    const TiXmlElement* operation() const { return m_pOperation; }

private:
    TiXmlDocument m_objDoc;
    SoapVersion m_eVersion = SoapVersion::k12;
    const TiXmlElement* m_pHeader = nullptr;
    const TiXmlElement* m_pOperation = nullptr;
};

// The version a request's content type names, before its body is read:
// application/soap+xml is SOAP 1.2, anything else SOAP 1.1.
SoapVersion versionOfContentType(const std::string& p_strContentType);

// Namespace-aware reading of TinyXML elements.
std::string localName(const TiXmlElement* p_pElement);
std::string namespaceOf(const TiXmlElement* p_pElement);
bool isElement(const TiXmlElement* p_pElement, const char* p_szNamespace, const char* p_szLocal);
// The first child element with this namespace and local name.
const TiXmlElement* childElement(const TiXmlElement* p_pParent, const char* p_szNamespace, const char* p_szLocal);
// An element's text, blanks around it removed.
std::string elementText(const TiXmlElement* p_pElement);
// An attribute by local name, any prefix.
const char* attributeByLocalName(const TiXmlElement* p_pElement, const char* p_szLocal);

// The text with &, <, >, " escaped.
std::string xmlEscape(const std::string& p_strText);

// Content type of an answer in this version.
const char* contentTypeOf(SoapVersion p_eVersion);
// A whole envelope around a body's content (the response element).
std::string envelope(SoapVersion p_eVersion, const std::string& p_strBody);
std::string faultEnvelope(SoapVersion p_eVersion, const SoapFault& p_stFault);

}  // namespace onvif
}  // namespace calvetta

#endif
