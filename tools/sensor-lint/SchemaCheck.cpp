// libxml2 reads the device file with no DTD, no entity substitution and no
// network; the schemas are the built-in texts, their one include served from
// memory. Findings carry the position of the element or attribute libxml2
// names, found from the parser's record of where each element starts.
#include "SchemaCheck.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Names.h"
#include "SchemaTexts.h"
#include "XmlUtil.h"

namespace sensorlint {

namespace {

// ---- the schemas ----

const char* const kXsNamespace = "http://www.w3.org/2001/XMLSchema";

// The values index kSchemaFiles, Schemas::apSchema and Schemas::aModel alike, so a new schema goes
// before kSchemaCount and its file name takes the same place in kSchemaFiles.
enum SchemaIndex { kStyleSchema, kDiversitySchema, kModulesSchema, kSchemaCount };
const char* const kSchemaFiles[kSchemaCount] = {"Style.xsd", "StyleDiversity.xsd", "ModuleConfig.xsd"};

// What the messages need to know of a schema: per element its attributes and
// children, per simple type its description, enumeration and bounds.
struct AttributeDecl {
    std::string strName;
    // The type name as the schema writes it. It is looked up unchanged among the named simple
    // types, so a built-in such as "xs:string" normally finds none there and the message falls
    // back to libxml2's words.
    std::string strType;
    bool bRequired;
};

struct ElementDecl {
    std::vector<AttributeDecl> vecAttributes;
    // In the order the schema first names them, without repeats. reportContent prints the list as
    // the allowed order, so sorting it would make that message wrong.
    std::vector<std::string> vecChildren;
};

struct SimpleTypeDecl {
    std::string strDescription;
    std::vector<std::string> vecEnumeration;
    // The bounds stay text because they are just printed; libxml2 does the comparing. Empty means
    // the type declares no such bound.
    std::string strMin;
    std::string strMax;
};

// xmlGetProp returns an allocated copy, which is moved into a std::string and freed here. An
// absent attribute and an empty one both give "", which readElement uses to recognise an element
// without a named type.
std::string attributeText(xmlNodePtr p_pNode, const char* p_szName) {
    xmlChar* pValue = xmlGetProp(p_pNode, BAD_CAST p_szName);
    if (pValue == nullptr) return std::string();
    std::string strValue(reinterpret_cast<const char*>(pValue));
    xmlFree(pValue);
    return strValue;
}

bool isXs(xmlNodePtr p_pNode, const char* p_szName) {
    // The order of the tests matters: text and comment nodes also stand between schema elements,
    // and ns may be read after the node type is known to be an element. Comparing the namespace
    // address rather than the prefix accepts whatever prefix the schema text uses.
    return p_pNode->type == XML_ELEMENT_NODE && p_pNode->ns != nullptr &&
           strcmp(reinterpret_cast<const char*>(p_pNode->ns->href), kXsNamespace) == 0 &&
           strcmp(reinterpret_cast<const char*>(p_pNode->name), p_szName) == 0;
}

void addUnique(std::vector<std::string>& p_vecNames, const std::string& p_strName) {
    for (const std::string& strName : p_vecNames)
        if (strName == p_strName) return;
    p_vecNames.push_back(p_strName);
}

// A flat picture of a schema, kept for wording messages and suggestions while libxml2's compiled
// schema does the validating. Elements are keyed by name alone, wherever they are declared, so two
// declarations of the same name share the first one's type. read() adds to what is there, which
// lets one model take in several schema texts.
class SchemaModel {
public:
    void read(xmlDocPtr p_pSchema) {
        xmlNodePtr pRoot = xmlDocGetRootElement(p_pSchema);
        if (pRoot == nullptr) return;
        for (xmlNodePtr pNode = pRoot->children; pNode != nullptr; pNode = pNode->next) {
            if (isXs(pNode, "element")) {
                const std::string strName = attributeText(pNode, "name");
                // Global elements are the possible document roots; schemaChildren hands them out
                // when asked for the children of "".
                addUnique(m_vecRoots, strName);
                readElement(pNode, strName);
            } else if (isXs(pNode, "complexType")) {
                // A named type may be read after the elements that use it: elements store just the
                // type's name, and element() joins the two when asked.
                readParticles(pNode, m_mapComplex[attributeText(pNode, "name")]);
            } else if (isXs(pNode, "simpleType")) {
                readSimpleType(pNode);
            }
        }
    }

    const ElementDecl* element(const std::string& p_strName) const {
        // Two steps: element name to type name, then type name to declaration. The result is
        // nullptr both for an unknown element and for one whose type is no complex type read here.
        // The pointer goes into the map, so it stays good as long as the model lives and that
        // entry is not removed.
        auto itType = m_mapElementType.find(p_strName);
        if (itType == m_mapElementType.end()) return nullptr;
        auto itDecl = m_mapComplex.find(itType->second);
        return itDecl != m_mapComplex.end() ? &itDecl->second : nullptr;
    }

    const SimpleTypeDecl* simpleType(const std::string& p_strName) const {
        auto it = m_mapSimple.find(p_strName);
        return it != m_mapSimple.end() ? &it->second : nullptr;
    }

    const AttributeDecl* attribute(const std::string& p_strElement, const std::string& p_strName) const {
        // Linear search over the element's attributes. An element the model does not know gives
        // nullptr just as an unknown attribute does.
        const ElementDecl* pElement = element(p_strElement);
        if (pElement == nullptr) return nullptr;
        for (const AttributeDecl& stAttr : pElement->vecAttributes)
            if (stAttr.strName == p_strName) return &stAttr;
        return nullptr;
    }

    const std::vector<std::string>& roots() const { return m_vecRoots; }

private:
    // An element's type: named, or declared inside it (kept under "#name").
    void readElement(xmlNodePtr p_pElement, const std::string& p_strName) {
        std::string strType = attributeText(p_pElement, "type");
        if (strType.empty()) {
            // '#' cannot occur in an XML name, so the key of an inline type cannot clash with a
            // named one: an element "a" with its type inside it is stored under "#a".
            strType = "#" + p_strName;
            for (xmlNodePtr pNode = p_pElement->children; pNode != nullptr; pNode = pNode->next)
                if (isXs(pNode, "complexType")) readParticles(pNode, m_mapComplex[strType]);
        }
        // emplace leaves an existing entry alone, so the first declaration of a name wins. This
        // also decides between two texts read into one model.
        m_mapElementType.emplace(p_strName, strType);
    }

    void readParticles(xmlNodePtr p_pParent, ElementDecl& p_stDecl) {
        // Nested sequence, choice and all groups are flattened into the same declaration, dropping
        // alternatives and occurrence limits, which the messages do not need. p_stDecl refers into
        // m_mapComplex while nested elements add entries to it; that works because std::map does
        // not move its nodes, and a vector or an unordered container with inline storage would
        // break it.
        for (xmlNodePtr pNode = p_pParent->children; pNode != nullptr; pNode = pNode->next) {
            if (isXs(pNode, "attribute")) {
                p_stDecl.vecAttributes.push_back(
                    {attributeText(pNode, "name"), attributeText(pNode, "type"), attributeText(pNode, "use") == "required"});
            } else if (isXs(pNode, "element")) {
                const std::string strName = attributeText(pNode, "name");
                addUnique(p_stDecl.vecChildren, strName);
                // Local elements are registered like global ones, so their own attributes and
                // children can be looked up by name too.
                readElement(pNode, strName);
            } else if (isXs(pNode, "sequence") || isXs(pNode, "choice") || isXs(pNode, "all")) {
                readParticles(pNode, p_stDecl);
            }
        }
    }

    void readSimpleType(xmlNodePtr p_pType) {
        SimpleTypeDecl& stDecl = m_mapSimple[attributeText(p_pType, "name")];
        for (xmlNodePtr pNode = p_pType->children; pNode != nullptr; pNode = pNode->next) {
            if (isXs(pNode, "annotation")) {
                for (xmlNodePtr pDoc = pNode->children; pDoc != nullptr; pDoc = pDoc->next) {
                    if (!isXs(pDoc, "documentation")) continue;
                    xmlChar* pText = xmlNodeGetContent(pDoc);
                    // The text is printed after "is not ", so a type's documentation should read
                    // as a noun phrase, for example "a whole number". With several documentation
                    // elements the last one stands.
                    if (pText != nullptr) stDecl.strDescription = reinterpret_cast<const char*>(pText);
                    xmlFree(pText);
                }
            }
            if (!isXs(pNode, "restriction")) continue;
            // Facets are gathered one level down, inside the restriction. The enumeration keeps
            // schema order, which is also the order in which a message lists the allowed values.
            for (xmlNodePtr pFacet = pNode->children; pFacet != nullptr; pFacet = pFacet->next) {
                if (isXs(pFacet, "enumeration")) stDecl.vecEnumeration.push_back(attributeText(pFacet, "value"));
                if (isXs(pFacet, "minInclusive")) stDecl.strMin = attributeText(pFacet, "value");
                if (isXs(pFacet, "maxInclusive")) stDecl.strMax = attributeText(pFacet, "value");
            }
        }
    }

    std::map<std::string, std::string> m_mapElementType;
    std::map<std::string, ElementDecl> m_mapComplex;
    std::map<std::string, SimpleTypeDecl> m_mapSimple;
    std::vector<std::string> m_vecRoots;
};

// The one include a schema makes is answered from the built-in texts; nothing
// else is loaded.
xmlParserInputPtr builtInSchemaOnly(const char* p_szUrl, const char*, xmlParserCtxtPtr p_pCtxt) {
    // Answers by base name: both "Style.xsd" and "some/dir/Style.xsd" look up "Style.xsd". A name
    // without a built-in text yields nullptr, which libxml2 takes as a failed load, so no file or
    // network address is opened in its place.
    if (p_szUrl == nullptr) return nullptr;
    const char* szBase = strrchr(p_szUrl, '/');
    const char* szText = schemaText(szBase != nullptr ? szBase + 1 : p_szUrl);
    return szText != nullptr ? xmlNewStringInputStream(p_pCtxt, BAD_CAST szText) : nullptr;
}

void collectSchemaError(void* p_pText, xmlErrorPtr p_pError) {
    std::string& strText = *static_cast<std::string*>(p_pText);
    // Keeps the first message, since the later ones of a failed compile are often consequences of
    // it.
    if (strText.empty() && p_pError != nullptr && p_pError->message != nullptr) strText = p_pError->message;
}

// The compiled schemas and the models that word their errors. A non-empty strError means that at
// least one schema is unusable; checkSchema tests it before touching apSchema, whose entries may
// then be null.
struct Schemas {
    xmlSchemaPtr apSchema[kSchemaCount] = {};
    SchemaModel aModel[kSchemaCount];
    std::string strError;

    Schemas() {
        xmlInitParser();
        // The entity loader is global to the process, so it is swapped just for the compiling and
        // put back afterwards. Left in place, it would refuse the external loads of other libxml2
        // users in the program.
        const xmlExternalEntityLoader pPrevious = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(builtInSchemaOnly);
        // Stops at the first schema that fails, which keeps its message in strError; the entries
        // after it stay null.
        for (int i = 0; i < kSchemaCount && strError.empty(); ++i) compile(static_cast<SchemaIndex>(i));
        xmlSetExternalEntityLoader(pPrevious);
        readModel(kStyleSchema, kSchemaFiles[kStyleSchema]);
        readModel(kDiversitySchema, kSchemaFiles[kDiversitySchema]);
        // readModel parses plain XML and does not follow an include, so the declarations of
        // Style.xsd are read into the diversity model in a second pass. The order counts: where
        // both texts declare an element name, the type from StyleDiversity.xsd was stored first
        // and stays.
        readModel(kDiversitySchema, kSchemaFiles[kStyleSchema]);
        readModel(kModulesSchema, kSchemaFiles[kModulesSchema]);
    }

    void compile(SchemaIndex p_eIndex) {
        // Every name in kSchemaFiles needs a built-in text, as its length is taken straight away.
        const char* szText = schemaText(kSchemaFiles[p_eIndex]);
        xmlSchemaParserCtxtPtr pParser = xmlSchemaNewMemParserCtxt(szText, static_cast<int>(strlen(szText)));
        if (pParser == nullptr) {
            strError = "no memory for the schemas";
            return;
        }
        // Must outlive xmlSchemaParse, which writes to it through collectSchemaError.
        std::string strMessage;
        xmlSchemaSetParserStructuredErrors(pParser, collectSchemaError, &strMessage);
        apSchema[p_eIndex] = xmlSchemaParse(pParser);
        // The compiled schema does not depend on the parser context, which can go whether or not
        // the compile succeeded.
        xmlSchemaFreeParserCtxt(pParser);
        if (apSchema[p_eIndex] == nullptr)
            strError = std::string("the built-in schema ") + kSchemaFiles[p_eIndex] + " does not compile: " + strMessage;
    }

    void readModel(SchemaIndex p_eIndex, const char* p_szFile) {
        const char* szText = schemaText(p_szFile);
        // The text is parsed a second time, as an ordinary document, to get at names,
        // documentation and facets. The model copies what it takes into strings, so the document
        // is freed right after.
        xmlDocPtr pDoc = xmlReadMemory(szText, static_cast<int>(strlen(szText)), p_szFile, nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (pDoc == nullptr) return;
        aModel[p_eIndex].read(pDoc);
        xmlFreeDoc(pDoc);
    }
};

const Schemas& schemas() {
    // Built at the first call and kept until the program ends, so the compiling is paid for once
    // and references into the models stay valid for every Validation. C++ guarantees that
    // simultaneous first calls still construct it once.
    static const Schemas s_objSchemas;
    return s_objSchemas;
}

// -1 stands for a file kind without a schema. Callers test for it before indexing: checkSchema
// then reports nothing, and the two name queries return empty lists.
int schemaIndexOf(FileKind p_eKind) {
    switch (p_eKind) {
    case FileKind::kStyle: return kStyleSchema;
    case FileKind::kDiversity: return kDiversitySchema;
    case FileKind::kModuleConfig: return kModulesSchema;
    default: return -1;
    }
}

// ---- the device file, parsed by libxml2 ----

// Device files have no DTD and no entity of their own: none is loaded or
// substituted, nothing is fetched, and the text is read as UTF-8 whatever its
// declaration says, as TinyXML reads it for the library. libxml2 bounds its
// own nesting (256 levels without XML_PARSE_HUGE), and the callers only hand
// it texts within the library's far lower bound or to find where that bound
// is crossed.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;

// A diversity file is a run of top-level elements; it is validated inside
// this element, put before the text (which keeps its lines).
const char kDiversityOpen[] = "<styleDiversity>";
// Neither tag contains a line break, so line numbers match the source file. The opening tag is 16
// bytes long, and that is the shift taken off offsets and off first-line columns.
const char kDiversityClose[] = "</styleDiversity>";

struct ParseError {
    // Separates "no error yet" from an error without a position, whose line and column may be 0;
    // reportMalformed turns those into 1.
    bool bSet = false;
    int nLine = 0;
    int nColumn = 0;
    std::string strMessage;
};

void keepFirstParseError(void* p_pError, xmlErrorPtr p_pRaised) {
    ParseError& stError = *static_cast<ParseError*>(p_pError);
    // Warnings are passed over, and after the first real error the rest are ignored, as they tend
    // to follow from it. One malformed file therefore gives one finding.
    if (stError.bSet || p_pRaised == nullptr || p_pRaised->level < XML_ERR_ERROR) return;
    stError.bSet = true;
    stError.nLine = p_pRaised->line;
    // For parser errors libxml2 puts the column in int2.
    stError.nColumn = p_pRaised->int2;
    stError.strMessage = p_pRaised->message != nullptr ? p_pRaised->message : "";
    while (!stError.strMessage.empty() && (stError.strMessage.back() == '\n' || stError.strMessage.back() == ' '))
        stError.strMessage.pop_back();
}

// The structured error handler is libxml2's (thread-local) global; it is set
// for one parse and put back after.
class ParseErrorScope {
public:
    explicit ParseErrorScope(ParseError& p_stError)
        : m_pPrevious(xmlStructuredError), m_pPreviousContext(xmlStructuredErrorContext) {
        // The previous handler and its context were saved by the initialisers before this call
        // replaces them. p_stError has to outlive the scope, because libxml2 holds a bare pointer
        // to it until the destructor runs.
        xmlSetStructuredErrorFunc(&p_stError, keepFirstParseError);
    }
    ~ParseErrorScope() { xmlSetStructuredErrorFunc(m_pPreviousContext, m_pPrevious); }
    ParseErrorScope(const ParseErrorScope&) = delete;
    ParseErrorScope& operator=(const ParseErrorScope&) = delete;

private:
    xmlStructuredErrorFunc m_pPrevious;
    void* m_pPreviousContext;
};

// Owns a libxml2 document together with a record of where each element starts in the text. Parsing
// happens entirely in the constructor. A malformed text may still leave a partial document, so
// doc() can be non-null while wellFormed() is false: checkSchema insists on wellFormed(), whereas
// reportTooDeep makes do with the partial tree. Node pointers handed out are valid as long as this
// object lives, and it is not copyable because the parser context points back at it.
class ParsedText {
public:
    // p_nShift: bytes put before the source text.
    ParsedText(std::string p_strText, size_t p_nShift) : m_strText(std::move(p_strText)), m_nShift(p_nShift) {
        // libxml2 takes the length as an int. A longer text is left unparsed: no document, not
        // well-formed and no message, which reportMalformed words as "parse error".
        if (m_strText.size() > static_cast<size_t>(INT_MAX)) return;
        m_pCtxt = xmlCreateMemoryParserCtxt(m_strText.data(), static_cast<int>(m_strText.size()));
        if (m_pCtxt == nullptr) return;
        xmlCtxtUseOptions(m_pCtxt, kParseOptions);
        // The SAX callback receives just the parser context and finds this object through
        // _private, so both this and the saved default handler must be in place before
        // xmlParseDocument.
        m_pCtxt->_private = this;
        m_pDefaultStart = m_pCtxt->sax->startElementNs;
        m_pCtxt->sax->startElementNs = startElementNoted;
        {
            ParseErrorScope objScope(m_stError);
            xmlParseDocument(m_pCtxt);
        }
        m_pDoc = m_pCtxt->myDoc;
        // The document now belongs to m_pDoc, and the destructor frees it exactly once.
        m_pCtxt->myDoc = nullptr;
        m_bWellFormed = m_pCtxt->wellFormed != 0 && m_pDoc != nullptr;
    }
    ~ParsedText() {
        if (m_pDoc != nullptr) xmlFreeDoc(m_pDoc);
        if (m_pCtxt != nullptr) xmlFreeParserCtxt(m_pCtxt);
    }
    ParsedText(const ParsedText&) = delete;
    ParsedText& operator=(const ParsedText&) = delete;

    xmlDocPtr doc() const { return m_pDoc; }
    bool wellFormed() const { return m_bWellFormed; }
    const ParseError& error() const { return m_stError; }

    // Offset in the source text of the element's "<", npos when unknown.
    size_t startOf(xmlNodePtr p_pElement) const {
        auto it = m_mapStarts.find(p_pElement);
        // Offsets below the shift belong to the wrapper element, which has no place in the source.
        // With the 16-byte wrapper, an element found at 16 is at offset 0 of the file, while the
        // wrapper itself, at 0, gives npos.
        if (it == m_mapStarts.end() || it->second == std::string::npos || it->second < m_nShift)
            return std::string::npos;
        return it->second - m_nShift;
    }

private:
    // libxml2 reports a start tag when it has read its attributes: the tag
    // begins at the last "<" before, as no attribute value holds one.
    static void startElementNoted(void* p_pCtxt, const xmlChar* p_szLocal, const xmlChar* p_szPrefix,
                                  const xmlChar* p_szUri, int p_nNamespaces, const xmlChar** p_pszNamespaces,
                                  int p_nAttributes, int p_nDefaulted, const xmlChar** p_pszAttributes) {
        xmlParserCtxtPtr pCtxt = static_cast<xmlParserCtxtPtr>(p_pCtxt);
        ParsedText& objSelf = *static_cast<ParsedText*>(pCtxt->_private);
        // The parser may discard input it has finished with: consumed counts the bytes dropped,
        // and cur minus base those read of the current buffer. Their sum is the offset in the
        // whole text, and it matches m_strText because the parse options stop libxml2 from
        // converting by the declared encoding.
        const size_t nAt = pCtxt->input != nullptr
                               ? static_cast<size_t>(pCtxt->input->consumed) +
                                     static_cast<size_t>(pCtxt->input->cur - pCtxt->input->base)
                               : std::string::npos;
        // The default handler has to run first, as it builds the element and makes it the
        // context's current node, which is the key used below. Without this call no tree would be
        // built at all.
        objSelf.m_pDefaultStart(p_pCtxt, p_szLocal, p_szPrefix, p_szUri, p_nNamespaces, p_pszNamespaces, p_nAttributes,
                                p_nDefaulted, p_pszAttributes);
        if (pCtxt->node != nullptr && nAt != std::string::npos && nAt <= objSelf.m_strText.size())
            objSelf.m_mapStarts[pCtxt->node] = objSelf.m_strText.rfind('<', nAt);
    }

    std::string m_strText;
    size_t m_nShift;
    xmlParserCtxtPtr m_pCtxt = nullptr;
    startElementNsSAX2Func m_pDefaultStart = nullptr;
    xmlDocPtr m_pDoc = nullptr;
    bool m_bWellFormed = false;
    ParseError m_stError;
    std::map<xmlNodePtr, size_t> m_mapStarts;
};

// Lines and columns of offsets in a text: columns count characters (UTF-8
// sequences), a tab as one, as TinyXML's cursor does for the other checks.
class TextPositions {
public:
    // Keeps a reference, so the text must outlive this object. The first entry is 0 even for an
    // empty text, which gives at() a line to start from.
    explicit TextPositions(const std::string& p_strText) : m_strText(p_strText) {
        m_vecLineStarts.push_back(0);
        for (size_t i = 0; i < p_strText.size(); ++i)
            if (p_strText[i] == '\n') m_vecLineStarts.push_back(i + 1);
    }

    void at(size_t p_nOffset, int& p_nLine, int& p_nColumn) const {
        if (p_nOffset > m_strText.size()) p_nOffset = m_strText.size();
        size_t nLine = 0;
        while (nLine + 1 < m_vecLineStarts.size() && m_vecLineStarts[nLine + 1] <= p_nOffset) ++nLine;
        int nColumn = 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. In "é<a" the
        // "<" is at byte 2 but in column 2 rather than 3, because the second byte of "é" is
        // skipped.
        for (size_t i = m_vecLineStarts[nLine]; i < p_nOffset; ++i)
            if ((static_cast<unsigned char>(m_strText[i]) & 0xC0) != 0x80) ++nColumn;
        p_nLine = static_cast<int>(nLine) + 1;
        p_nColumn = nColumn;
    }

private:
    const std::string& m_strText;
    std::vector<size_t> m_vecLineStarts;
};

bool isBlank(char p_c) { return p_c == ' ' || p_c == '\t' || p_c == '\r' || p_c == '\n'; }

// Offset of the attribute's name in the start tag at p_nTag, npos if absent.
size_t attributeOffset(const std::string& p_strText, size_t p_nTag, const std::string& p_strName) {
    // Steps past "<" and the element name, then goes attribute by attribute. Quoted values are
    // skipped whole, so a name inside one is not mistaken for an attribute: in <tab name="id"
    // id="3">, looking for "id" passes the value at 11 and returns 15.
    size_t p = p_nTag + 1;
    while (p < p_strText.size() && !isBlank(p_strText[p]) && p_strText[p] != '>' && p_strText[p] != '/') ++p;
    while (p < p_strText.size()) {
        while (p < p_strText.size() && isBlank(p_strText[p])) ++p;
        if (p >= p_strText.size() || p_strText[p] == '>' || p_strText[p] == '/') return std::string::npos;
        const size_t nName = p;
        while (p < p_strText.size() && !isBlank(p_strText[p]) && p_strText[p] != '=' && p_strText[p] != '>') ++p;
        // Compares the complete name, so "id" does not match "idx". The text is compared with its
        // prefix, if it has one, while callers pass libxml2's local name; a prefixed attribute is
        // therefore not found, and the finding lands on the element.
        if (p_strText.compare(nName, p - nName, p_strName) == 0) return nName;
        while (p < p_strText.size() && (isBlank(p_strText[p]) || p_strText[p] == '=')) ++p;
        // A value without quotes cannot be skipped reliably, so the search gives up and the caller
        // uses the element's position.
        if (p >= p_strText.size() || (p_strText[p] != '"' && p_strText[p] != '\'')) return std::string::npos;
        const size_t nClose = p_strText.find(p_strText[p], p + 1);
        if (nClose == std::string::npos) return std::string::npos;
        p = nClose + 1;
    }
    return std::string::npos;
}

// Also used for attributes cast to xmlNodePtr, which works because libxml2 gives both structures
// the same leading fields. The result is the local name without prefix, or "" for a null node.
std::string nameOf(xmlNodePtr p_pNode) {
    return p_pNode != nullptr && p_pNode->name != nullptr ? reinterpret_cast<const char*>(p_pNode->name) : "";
}

// ---- validation ----

struct ValidityError {
    int nCode;
    xmlNodePtr pNode;
    std::string strMessage;
    int nLine;
};

void collectValidityError(void* p_pErrors, xmlErrorPtr p_pError) {
    if (p_pError == nullptr) return;
    std::string strMessage = p_pError->message != nullptr ? p_pError->message : "";
    while (!strMessage.empty() && (strMessage.back() == '\n' || strMessage.back() == ' ')) strMessage.pop_back();
    static_cast<std::vector<ValidityError>*>(p_pErrors)
        ->push_back({p_pError->code, static_cast<xmlNodePtr>(p_pError->node), strMessage, p_pError->line});
}

// libxml2's message without its "Element 'x'[, attribute 'y']: " lead, which
// the finding's own words and position give.
std::string messageBody(const std::string& p_strMessage) {
    if (p_strMessage.compare(0, 9, "Element '") != 0) return p_strMessage;
    // The first "': " ends the lead in both forms, as the element name in the longer one is
    // followed by "', ". So "Element 'x': Not expected." becomes "Not expected.", and a message of
    // another shape comes back unchanged.
    const size_t nEnd = p_strMessage.find("': ");
    return nEnd == std::string::npos ? p_strMessage : p_strMessage.substr(nEnd + 3);
}

bool isFacetError(int p_nCode) {
    return p_nCode == XML_SCHEMAV_CVC_MININCLUSIVE_VALID || p_nCode == XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID ||
           p_nCode == XML_SCHEMAV_CVC_PATTERN_VALID || p_nCode == XML_SCHEMAV_CVC_ENUMERATION_VALID;
}

bool isValueError(int p_nCode) {
    // The two further codes are the general "not a valid value of the type" errors that libxml2
    // can raise after a facet error for the same attribute. Treating them all as value errors lets
    // reportAttribute merge them into one finding.
    return isFacetError(p_nCode) || p_nCode == XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1 ||
           p_nCode == XML_SCHEMAV_CVC_ATTRIBUTE_3;
}

// Attributes whose bad value, or absence, one of the linter's own rules
// reports with what it does to the device: id-not-decimal, value-not-decimal,
// index-not-decimal, detail-malformed; value-missing, index-not-decimal,
// tab-key-unknown.
bool ownRuleCoversValue(int p_nSchema, const std::string& p_strAttribute) {
    // These names and those in ownRuleCoversAbsence must match what the other rules really check:
    // a name listed here without such a rule would let the mistake pass unreported, and a missing
    // one would report it twice.
    if (p_nSchema == kModulesSchema) return p_strAttribute == "detail";
    return p_strAttribute == "id" || p_strAttribute == "value" || p_strAttribute == "index";
}

bool ownRuleCoversAbsence(int p_nSchema, const std::string& p_strAttribute) {
    if (p_nSchema == kModulesSchema) return false;
    return p_strAttribute == "value" || p_strAttribute == "index" || p_strAttribute == "tab_key";
}

// Turns the validation errors of one file into findings. run() gathers them, and report() sends
// each to the method for its kind, by attribute or by error code; all of them end in add(), which
// works out the position. The two sets drop repeats. Source, parsed text and context are held by
// reference and must outlive the object.
class Validation {
public:
    Validation(const Source& p_stSource, int p_nSchema, const ParsedText& p_objParsed, LintContext& p_objContext)
        : m_stSource(p_stSource),
          m_nSchema(p_nSchema),
          m_objModel(schemas().aModel[p_nSchema]),
          m_objParsed(p_objParsed),
          m_objPositions(p_stSource.pInput->strText),
          m_objContext(p_objContext) {}

    void run() {
        xmlSchemaValidCtxtPtr pValid = xmlSchemaNewValidCtxt(schemas().apSchema[m_nSchema]);
        if (pValid == nullptr) return;
        // Errors are collected first and worded after the validator is gone. The nodes they point
        // to belong to the parsed document, so they are still valid then.
        std::vector<ValidityError> vecErrors;
        xmlSchemaSetValidStructuredErrors(pValid, collectValidityError, &vecErrors);
        xmlSchemaValidateDoc(pValid, m_objParsed.doc());
        xmlSchemaFreeValidCtxt(pValid);
        for (const ValidityError& stError : vecErrors) report(stError);
    }

private:
    void report(const ValidityError& p_stError) {
        xmlNodePtr pNode = p_stError.pNode;
        // Without a node there is no element to locate, so the line given by libxml2 and column 1
        // have to do.
        if (pNode == nullptr) {
            add(nullptr, "", p_stError.nLine, Rule::kSchemaElement, p_stError.strMessage);
            return;
        }
        // libxml2 names the element and, in its message, the attribute.
        xmlNodePtr pAttr = pNode->type == XML_ATTRIBUTE_NODE ? pNode : attributeInMessage(pNode, p_stError.strMessage);
        if (pAttr != nullptr) {
            reportAttribute(p_stError, pAttr);
            return;
        }
        // The codes stand for a missing required attribute, content that does not fit the
        // element's model, and a root the schema does not declare. Anything else is passed on in
        // libxml2's own words.
        switch (p_stError.nCode) {
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_4: reportMissingAttributes(pNode); break;
        case XML_SCHEMAV_ELEMENT_CONTENT: reportContent(p_stError); break;
        case XML_SCHEMAV_CVC_ELT_1: reportRoot(pNode); break;
        default:
            add(pNode, "", p_stError.nLine, Rule::kSchemaElement, "<" + nameOf(pNode) + ">: " + messageBody(p_stError.strMessage));
        }
    }

    // The attribute of "Element 'x', attribute 'y': ..." on the element.
    static xmlNodePtr attributeInMessage(xmlNodePtr p_pElement, const std::string& p_strMessage) {
        if (p_pElement->type != XML_ELEMENT_NODE) return nullptr;
        const std::string strMark = "', attribute '";
        const size_t nStart = p_strMessage.find(strMark);
        if (nStart == std::string::npos || p_strMessage.compare(0, 9, "Element '") != 0) return nullptr;
        // For "Element 'x', attribute 'y': ..." the name lies between the mark and the next "':",
        // here "y". If the element has no such attribute, nullptr sends the error back to
        // report(), which treats it as one about the element.
        const size_t nName = nStart + strMark.size();
        const size_t nEnd = p_strMessage.find("':", nName);
        if (nEnd == std::string::npos) return nullptr;
        const std::string strName = p_strMessage.substr(nName, nEnd - nName);
        for (xmlAttrPtr pAttr = p_pElement->properties; pAttr != nullptr; pAttr = pAttr->next)
            if (nameOf(reinterpret_cast<xmlNodePtr>(pAttr)) == strName) return reinterpret_cast<xmlNodePtr>(pAttr);
        return nullptr;
    }

    void reportAttribute(const ValidityError& p_stError, xmlNodePtr pAttr) {
        xmlNodePtr pElement = pAttr->parent;
        const std::string strName = nameOf(pAttr);
        const std::string strElement = nameOf(pElement);
        // Both codes mean that the schema does not allow the attribute. The message suggests the
        // nearest known name or, when none is close enough, lists what the element takes.
        if (p_stError.nCode == XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1 || p_stError.nCode == XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2) {
            std::vector<std::string> vecKnown = schemaAttributes(m_stSource.eKind, strElement);
            const std::string strNearest = nearestName(strName, vecKnown);
            std::string strMessage = "unknown attribute \"" + strName + "\" on <" + strElement + ">";
            strMessage += strNearest.empty() ? " (it takes " + joinNames(vecKnown) + ")" : didYouMean(strNearest);
            add(pElement, strName, p_stError.nLine, Rule::kSchemaAttribute, strMessage);
            return;
        }
        if (!isValueError(p_stError.nCode)) {
            add(pElement, strName, p_stError.nLine, Rule::kSchemaValue,
                "\"" + strName + "\" on <" + strElement + ">: " + messageBody(p_stError.strMessage));
            return;
        }
        // One finding per attribute: libxml2 reports the facet it fails before
        // the type check that follows from it.
        if (!m_setValueDone.insert(pAttr).second) return;
        // Checked after the attribute was entered in m_setValueDone, so follow-up errors for it
        // are dropped as well.
        if (ownRuleCoversValue(m_nSchema, strName)) return;
        add(pElement, strName, p_stError.nLine, Rule::kSchemaValue, valueMessage(p_stError, pAttr, strElement));
    }

    std::string valueMessage(const ValidityError& p_stError, xmlNodePtr p_pAttr, const std::string& p_strElement) {
        const std::string strName = nameOf(p_pAttr);
        xmlChar* pValue = xmlNodeGetContent(p_pAttr);
        const std::string strValue = pValue != nullptr ? reinterpret_cast<const char*>(pValue) : "";
        xmlFree(pValue);
        const std::string strWhat = "\"" + strName + "\" " + quoted(strValue) + " on <" + p_strElement + ">";
        // The declaration leads to the simple type, which supplies the readable text. If either is
        // missing from the model, as for an attribute of a built-in type, libxml2's message body
        // is used.
        const AttributeDecl* pDecl = m_objModel.attribute(p_strElement, strName);
        const SimpleTypeDecl* pType = pDecl != nullptr ? m_objModel.simpleType(pDecl->strType) : nullptr;
        if (pType == nullptr) return strWhat + ": " + messageBody(p_stError.strMessage);
        switch (p_stError.nCode) {
        case XML_SCHEMAV_CVC_ENUMERATION_VALID:
            return strWhat + " is none of " + joinNames(pType->vecEnumeration) +
                   didYouMean(nearestName(strValue, pType->vecEnumeration));
        // strMin and strMax are quoted from the schema. A value of 300 where maxInclusive is 255
        // is reported as above the largest allowed, 255.
        case XML_SCHEMAV_CVC_MININCLUSIVE_VALID:
            return strWhat + " is below the smallest allowed, " + pType->strMin;
        case XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID:
            return strWhat + " is above the largest allowed, " + pType->strMax;
        // Reached for a pattern mismatch or a value of the wrong type, where the type's
        // description says most; without one its name is given.
        default:
            return strWhat + " is not " + (pType->strDescription.empty() ? "of type " + pDecl->strType : pType->strDescription);
        }
    }

    void reportMissingAttributes(xmlNodePtr p_pElement) {
        const std::string strElement = nameOf(p_pElement);
        const ElementDecl* pDecl = m_objModel.element(strElement);
        // The loop below reports all missing attributes of the element at once, while libxml2 can
        // raise an error for each. Entering the element in the set makes later errors for it
        // return here, so nothing is listed twice.
        if (pDecl == nullptr || !m_setMissingDone.insert(p_pElement).second) return;
        for (const AttributeDecl& stAttr : pDecl->vecAttributes) {
            if (!stAttr.bRequired || xmlHasProp(p_pElement, BAD_CAST stAttr.strName.c_str()) != nullptr) continue;
            if (ownRuleCoversAbsence(m_nSchema, stAttr.strName)) continue;
            // A misspelling of it is reported as that.
            if (hasMisspelling(p_pElement, stAttr.strName)) continue;
            add(p_pElement, "", xmlGetLineNo(p_pElement), Rule::kSchemaAttribute,
                "<" + strElement + "> lacks the required attribute \"" + stAttr.strName + "\"");
        }
    }

    bool hasMisspelling(xmlNodePtr p_pElement, const std::string& p_strName) {
        // Asks for each attribute present whether the missing name is its nearest match, offering
        // that name as the sole candidate. The caller has already ruled out that the attribute
        // itself is there.
        for (xmlAttrPtr pAttr = p_pElement->properties; pAttr != nullptr; pAttr = pAttr->next)
            if (nearestName(nameOf(reinterpret_cast<xmlNodePtr>(pAttr)), {p_strName}) == p_strName) return true;
        return false;
    }

    // "This element is not expected" names the element; "Missing child
    // element(s)" its parent.
    void reportContent(const ValidityError& p_stError) {
        xmlNodePtr pNode = p_stError.pNode;
        // libxml2 uses one code for both cases, so they are told apart by its message text. If
        // that wording changed, a missing child would be handled as an unexpected one.
        const bool bMissing = p_stError.strMessage.find("Missing child") != std::string::npos;
        if (bMissing) {
            // style-no-tabs and action-without-tab say what the missing tab costs.
            if (m_nSchema != kModulesSchema) return;
            add(pNode, "", p_stError.nLine, Rule::kSchemaElement,
                "<" + nameOf(pNode) + "> lacks a child element: it takes " +
                    joinNames(schemaChildren(m_stSource.eKind, nameOf(pNode))));
            return;
        }
        // The root's parent is the document, not an element. strParent is then "", for which
        // schemaChildren returns the allowed roots.
        xmlNodePtr pParent = pNode->parent;
        const std::string strParent = pParent != nullptr && pParent->type == XML_ELEMENT_NODE ? nameOf(pParent) : "";
        // action-unknown reports a condition's children that are no action.
        if (m_nSchema == kDiversitySchema && strParent == "model") return;
        const std::vector<std::string> vecChildren = schemaChildren(m_stSource.eKind, strParent);
        const std::string strName = nameOf(pNode);
        std::string strMessage;
        // Three cases: a child the parent does know, but in the wrong place or too often; a parent
        // that takes no children; and an unknown name, which gets a suggestion or the list of
        // allowed ones.
        if (std::find(vecChildren.begin(), vecChildren.end(), strName) != vecChildren.end())
            strMessage = "<" + strName + "> is out of place in <" + strParent + ">: the schema allows " +
                         joinNames(vecChildren) + " in this order";
        else if (vecChildren.empty())
            strMessage = "<" + strParent + "> takes no child element, not <" + strName + ">";
        else
            strMessage = "unknown element <" + strName + "> in <" + strParent + ">" +
                         (nearestName(strName, vecChildren).empty()
                              ? " (it takes " + joinNames(vecChildren) + ")"
                              : didYouMean(nearestName(strName, vecChildren), "<", ">"));
        add(pNode, "", p_stError.nLine, Rule::kSchemaElement, strMessage);
    }

    void reportRoot(xmlNodePtr p_pRoot) {
        // module-config-root says what a wrong root costs.
        if (m_nSchema == kModulesSchema) return;
        // A list of one, because it serves both as the expected name and as the candidates for
        // nearestName.
        const std::vector<std::string> vecRoots = {m_nSchema == kStyleSchema ? "sensor" : "styleDiversity"};
        add(p_pRoot, "", xmlGetLineNo(p_pRoot), Rule::kSchemaElement,
            "the root <" + nameOf(p_pRoot) + "> is not <" + vecRoots[0] + ">" +
                didYouMean(nearestName(nameOf(p_pRoot), vecRoots), "<", ">"));
    }

    // At the attribute's name when given and found, else at the element.
    void add(xmlNodePtr p_pElement, const std::string& p_strAttribute, int p_nLine, Rule p_eRule,
             const std::string& p_strMessage) {
        // The position is chosen in three steps: the attribute's name, else the element's "<",
        // else libxml2's line with column 1. A line of 0 or less becomes 1, so a finding always
        // has a usable position.
        int nLine = p_nLine > 0 ? p_nLine : 1;
        int nColumn = 1;
        const size_t nStart = p_pElement != nullptr ? m_objParsed.startOf(p_pElement) : std::string::npos;
        if (nStart != std::string::npos) {
            const size_t nAttr =
                p_strAttribute.empty() ? std::string::npos
                                       : attributeOffset(m_stSource.pInput->strText, nStart, p_strAttribute);
            // startOf has already taken off the wrapper, so the offset fits the source text that
            // m_objPositions was built from.
            m_objPositions.at(nAttr != std::string::npos ? nAttr : nStart, nLine, nColumn);
        }
        m_objContext.add(m_stSource, nLine, nColumn, p_eRule, p_strMessage);
    }

    const Source& m_stSource;
    int m_nSchema;
    const SchemaModel& m_objModel;
    const ParsedText& m_objParsed;
    // Built over the file's own text, not over the wrapped text that libxml2 parsed.
    TextPositions m_objPositions;
    LintContext& m_objContext;
    // Elements whose missing attributes have been reported, and below it attributes whose value
    // error has been dealt with.
    std::set<xmlNodePtr> m_setMissingDone;
    std::set<xmlNodePtr> m_setValueDone;
};

// The text libxml2 reads for a diversity file: the wrapper, then the file
// with its XML declaration (and byte order mark) blanked, which may not stand
// inside an element.
std::string diversityText(const std::string& p_strText) {
    std::string strBody = p_strText;
    size_t nPos = 0;
    if (strBody.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        // Blanking keeps every byte offset: what is at offset n of the file ends up at n + 16 of
        // the result, which is what startOf relies on. Deleting the mark or the declaration
        // instead would shift all positions after it.
        strBody.replace(0, 3, "   ");
        nPos = 3;
    }
    nPos = strBody.find_first_not_of(" \t\r\n", nPos);
    // The character after "<?xml" must be blank or the end of the text, so that a processing
    // instruction such as <?xml-stylesheet ...?> is left alone; it may stand inside an element.
    if (nPos != std::string::npos && strBody.compare(nPos, 5, "<?xml") == 0 &&
        (nPos + 5 >= strBody.size() || isBlank(strBody[nPos + 5]))) {
        const size_t nEnd = strBody.find("?>", nPos);
        const size_t nStop = nEnd == std::string::npos ? strBody.size() : nEnd + 2;
        // Line breaks inside the declaration survive, so the lines after it keep their numbers. A
        // declaration without "?>" is blanked to the end of the text.
        for (size_t i = nPos; i < nStop; ++i)
            if (strBody[i] != '\n') strBody[i] = ' ';
    }
    return kDiversityOpen + strBody + kDiversityClose;
}

void reportMalformed(const Source& p_stSource, const ParseError& p_stError, size_t p_nShift,
                     LintContext& p_objContext) {
    int nLine = p_stError.nLine > 0 ? p_stError.nLine : 1;
    int nColumn = p_stError.nColumn > 0 ? p_stError.nColumn : 1;
    // The wrapper stands on the first line.
    if (nLine == 1 && nColumn > static_cast<int>(p_nShift)) nColumn -= static_cast<int>(p_nShift);
    p_objContext.add(p_stSource, nLine, nColumn, Rule::kXmlMalformed,
                     "not well-formed XML for editors and the page's parser (the library's TinyXML reads it): " +
                         (p_stError.strMessage.empty() ? std::string("parse error") : p_stError.strMessage));
}

}  // namespace

bool schemasReady(std::string& p_strError) {
    // The first call compiles the schemas. p_strError is overwritten in either case and is empty
    // on success.
    p_strError = schemas().strError;
    return p_strError.empty();
}

std::vector<std::string> schemaAttributes(FileKind p_eKind, const std::string& p_strElement) {
    // An empty list may mean a file kind without a schema, an unknown element or an element
    // without attributes; callers cannot tell these apart.
    std::vector<std::string> vecNames;
    const int nSchema = schemaIndexOf(p_eKind);
    if (nSchema < 0) return vecNames;
    const ElementDecl* pDecl = schemas().aModel[nSchema].element(p_strElement);
    if (pDecl != nullptr)
        for (const AttributeDecl& stAttr : pDecl->vecAttributes) vecNames.push_back(stAttr.strName);
    return vecNames;
}

std::vector<std::string> schemaChildren(FileKind p_eKind, const std::string& p_strElement) {
    const int nSchema = schemaIndexOf(p_eKind);
    if (nSchema < 0) return {};
    const SchemaModel& objModel = schemas().aModel[nSchema];
    // An empty element name asks for the possible roots. For a diversity file these are the global
    // elements of both schema texts read into its model.
    if (p_strElement.empty()) return objModel.roots();
    const ElementDecl* pDecl = objModel.element(p_strElement);
    return pDecl != nullptr ? pDecl->vecChildren : std::vector<std::string>();
}

void checkSchema(const Source& p_stSource, LintContext& p_objContext) {
    const int nSchema = schemaIndexOf(p_stSource.eKind);
    // Silent when the schemas did not compile; schemasReady is the way to learn of that.
    if (nSchema < 0 || !schemas().strError.empty()) return;
    const std::string& strText = p_stSource.pInput->strText;
    const bool bDiversity = nSchema == kDiversitySchema;
    const size_t nShift = bDiversity ? strlen(kDiversityOpen) : 0;
    // Must be declared before the Validation, which refers to it and to its nodes.
    const ParsedText objParsed(bDiversity ? diversityText(strText) : strText, nShift);
    if (!objParsed.wellFormed()) {
        // Stops here, since validating a partial tree would add findings that merely follow from
        // the syntax error.
        reportMalformed(p_stSource, objParsed.error(), nShift, p_objContext);
        return;
    }
    Validation objValidation(p_stSource, nSchema, objParsed, p_objContext);
    objValidation.run();
}

void reportTooDeep(const Source& p_stSource, int p_nDepth, LintContext& p_objContext) {
    const std::string& strText = p_stSource.pInput->strText;
    int nLine = 1;
    int nColumn = 1;
    // Parsed without the diversity wrapper, which would add a nesting level and shift the offsets.
    // Whether the text is well-formed is not asked: a partial tree is enough if it contains the
    // element sought.
    const ParsedText objParsed(strText, 0);
    // The first element one level below the bound, in document order.
    xmlNodePtr pNode = objParsed.doc() != nullptr ? xmlDocGetRootElement(objParsed.doc()) : nullptr;
    int nLevel = 1;
    // Walks the tree in document order without recursion, with nLevel as the level of pNode and
    // the root at 1. It stops at the first element on level kXmlNestingMax + 1: with a bound of 2,
    // <a><b><c/></b></a> goes from a at 1 to b at 2 and ends on c at 3.
    while (pNode != nullptr && nLevel <= kXmlNestingMax) {
        xmlNodePtr pChild = xmlFirstElementChild(pNode);
        if (pChild != nullptr) {
            pNode = pChild;
            ++nLevel;
            continue;
        }
        // At a leaf it climbs until an element has a next sibling, lowering nLevel with each step.
        // Climbing past the root sets pNode to null and ends the walk.
        while (pNode != nullptr && xmlNextElementSibling(pNode) == nullptr) {
            pNode = pNode->parent != nullptr && pNode->parent->type == XML_ELEMENT_NODE ? pNode->parent : nullptr;
            --nLevel;
        }
        if (pNode != nullptr) pNode = xmlNextElementSibling(pNode);
    }
    const size_t nStart = pNode != nullptr ? objParsed.startOf(pNode) : std::string::npos;
    if (nStart != std::string::npos) TextPositions(strText).at(nStart, nLine, nColumn);
    p_objContext.add(p_stSource, nLine, nColumn, Rule::kXmlTooDeep,
                     "elements nest " + std::to_string(p_nDepth) + " levels deep; the library parses at most " +
                         std::to_string(kXmlNestingMax) + " and reads nothing of this file" +
                         (pNode != nullptr ? " (this element is level " + std::to_string(kXmlNestingMax + 1) + ")"
                                           : std::string()));
}

// The start of the first element with more attributes than the library
// parses, found by a scan of start tags (no parser may see the text): an
// attribute is a '=' outside quotes within the tag.
size_t firstTooWideElement(const std::string& p_strText) {
    for (size_t nPos = p_strText.find('<'); nPos != std::string::npos; nPos = p_strText.find('<', nPos + 1)) {
        const char cNext = nPos + 1 < p_strText.size() ? p_strText[nPos + 1] : '\0';
        // Declarations, comments, processing instructions and end tags do not open an element.
        if (cNext == '!' || cNext == '?' || cNext == '/') continue;
        int nAttributes = 0;
        const size_t nEnd = startTagEnd(p_strText, nPos, nAttributes);
        if (nAttributes > kXmlAttributesMax) return nPos;
        // Goes on from the end of the tag, so a '<' inside one of its quoted values is not taken
        // for another tag.
        nPos = nEnd;
    }
    return std::string::npos;
}

void reportTooWide(const Source& p_stSource, int p_nAttributes, LintContext& p_objContext) {
    const std::string& strText = p_stSource.pInput->strText;
    int nLine = 1;
    int nColumn = 1;
    // The count in the message comes from the caller; the position is that of the first element
    // over the bound, which need not be the one with that count.
    const size_t nStart = firstTooWideElement(strText);
    if (nStart != std::string::npos) TextPositions(strText).at(nStart, nLine, nColumn);
    p_objContext.add(p_stSource, nLine, nColumn, Rule::kXmlTooWide,
                     "an element carries " + std::to_string(p_nAttributes) +
                         " attributes; the library parses at most " + std::to_string(kXmlAttributesMax) +
                         " on one element and reads nothing of this file");
}

}  // namespace sensorlint
