// The pre-parse scan of an XML text: what TinyXML 2.6 would build of it,
// counted without parsing. No reporting and no files: the ONVIF service
// compiles it alone.
#include "XmlUtil.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// ---- the nesting count: TinyXML 2.6's reading of a UTF-8 text, step by step ----
// Each function takes the position TinyXML's counterpart starts at and returns
// where it goes on, or nullptr where TinyXML stops with an error (or at the end
// of the text); after such a stop nothing more is parsed, so nothing more counts.

bool isXmlWhite(char p_c) { return isspace(static_cast<unsigned char>(p_c)) || p_c == '\n' || p_c == '\r'; }

// Bytes from 127 up count as letters in names, in every encoding.
bool isNameStart(char p_c) {
    const unsigned char c = static_cast<unsigned char>(p_c);
    return c >= 127 || isalpha(c) || p_c == '_';
}
bool isNameChar(char p_c) {
    const unsigned char c = static_cast<unsigned char>(p_c);
    return c >= 127 || isalnum(c) || p_c == '_' || p_c == '-' || p_c == '.' || p_c == ':';
}

bool startsWith(const char* p, const char* p_szTag) { return strncmp(p, p_szTag, strlen(p_szTag)) == 0; }

bool startsWithNoCase(const char* p, const char* p_szTag) {
    for (; *p_szTag != '\0'; ++p, ++p_szTag) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0 || (c < 128 ? tolower(c) : c) != tolower(static_cast<unsigned char>(*p_szTag))) return false;
    }
    return true;
}

// Bytes of the character a lead byte starts in UTF-8; TinyXML takes them
// whatever they are.
int utf8Length(unsigned char p_cLead) {
    if (p_cLead < 0xC2) return 1;
    if (p_cLead < 0xE0) return 2;
    if (p_cLead < 0xF0) return 3;
    if (p_cLead < 0xF5) return 4;
    return 1;
}

// The five entities TinyXML knows by name.
struct NamedEntity {
    const char* szText;
    char cValue;
};
constexpr NamedEntity kNamedEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};

// Comments and character data end at their end marks, other unknown nodes at
// the first ">".
const char* afterMarked(const char* p, size_t p_nStart, const char* p_szEnd) {
    const char* q = strstr(p + p_nStart, p_szEnd);
    return q != nullptr ? q + strlen(p_szEnd) : nullptr;
}

const char* afterUnknown(const char* p) {
    const char* q = strchr(p + 1, '>');
    return q != nullptr ? q + 1 : nullptr;
}

// One reading of a text as TinyXML 2.6 parses it in an encoding. UTF-8 reads
// multi-byte characters whole and skips the byte-order mark and the two
// UTF-8 non-characters as white space; the legacy reading (also TinyXML's
// "unknown" before a declaration settles it) takes every byte alone.
class XmlScan {
public:
    XmlScan(const char* p_szText, TiXmlEncoding p_eEncoding) : m_szText(p_szText), m_eEncoding(p_eEncoding) {}
    XmlShape run();

private:
    bool utf8() const { return m_eEncoding == TIXML_ENCODING_UTF8; }
    const char* skipWhite(const char* p) const;
    const char* afterEntity(const char* p, std::string* p_pValue) const;
    const char* afterChar(const char* p, std::string* p_pValue) const;
    const char* afterText(const char* p, const char* p_szEnd, std::string* p_pValue) const;
    const char* afterAttribute(const char* p, std::string* p_pValue) const;
    const char* afterDeclaration(const char* p, std::string& p_strEncoding) const;
    const char* afterStartTag(const char* p, bool& p_bOpen, int& p_nAttributes) const;
    void settleEncoding(const std::string& p_strDeclared);

    const char* m_szText;
    TiXmlEncoding m_eEncoding;
};

// ---- each function takes the position TinyXML's counterpart starts at and
// returns where it goes on, or nullptr where TinyXML stops with an error (or at
// the end of the text); after such a stop nothing more is parsed, so nothing
// more counts. A value, where asked for, is decoded as TinyXML decodes it.

const char* XmlScan::skipWhite(const char* p) const {
    while (*p != '\0') {
        const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
        if (utf8() && u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
            p += 3;
        } else if (isXmlWhite(*p)) {
            ++p;
        } else {
            break;
        }
    }
    return p;
}

// A numeric entity runs to the first ";" and may hold anything before its
// digits, "<" included. Outside UTF-8 its value is the low byte of the number;
// a "&" that starts no entity is dropped from the value.
const char* XmlScan::afterEntity(const char* p, std::string* p_pValue) const {
    if (p[1] != '#' || p[2] == '\0') {
        for (const NamedEntity& stEntity : kNamedEntities)
            if (startsWith(p, stEntity.szText)) {
                if (p_pValue != nullptr) *p_pValue += stEntity.cValue;
                return p + strlen(stEntity.szText);
            }
        return p + 1;
    }
    const bool bHex = p[2] == 'x';
    if (bHex && p[3] == '\0') return nullptr;
    const char* q = strchr(p + (bHex ? 3 : 2), ';');
    if (q == nullptr) return nullptr;
    uint32_t nValue = 0;
    uint32_t nPlace = 1;
    for (const char* r = q - 1; *r != (bHex ? 'x' : '#'); --r) {
        const unsigned char c = static_cast<unsigned char>(*r);
        if (!(bHex ? isxdigit(c) : isdigit(c))) return nullptr;
        nValue += nPlace * static_cast<uint32_t>(isdigit(c) ? c - '0' : tolower(c) - 'a' + 10);
        nPlace *= bHex ? 16 : 10;
    }
    if (p_pValue != nullptr) *p_pValue += static_cast<char>(nValue & 0xFF);
    return q + 1;
}

const char* XmlScan::afterChar(const char* p, std::string* p_pValue) const {
    const int nLen = utf8() ? utf8Length(static_cast<unsigned char>(*p)) : 1;
    if (nLen == 1) {
        if (*p == '&') return afterEntity(p, p_pValue);
        if (p_pValue != nullptr) *p_pValue += *p;
        return p + 1;
    }
    for (int i = 1; i < nLen; ++i)
        if (p[i] == '\0') return nullptr;
    return p + nLen;
}

// Text up to and past p_szEnd (element text: "<"; attribute values: the quote).
const char* XmlScan::afterText(const char* p, const char* p_szEnd, std::string* p_pValue) const {
    while (p != nullptr && *p != '\0' && !startsWith(p, p_szEnd)) p = afterChar(p, p_pValue);
    if (p == nullptr || *p == '\0') return nullptr;
    p += strlen(p_szEnd);
    return *p != '\0' ? p : nullptr;
}

const char* XmlScan::afterAttribute(const char* p, std::string* p_pValue) const {
    p = skipWhite(p);
    if (!isNameStart(*p)) return nullptr;
    while (isNameChar(*p)) ++p;
    if (*p == '\0') return nullptr;
    p = skipWhite(p);
    if (*p != '=') return nullptr;
    p = skipWhite(p + 1);
    if (p_pValue != nullptr) p_pValue->clear();
    if (*p == '\'' || *p == '"') {
        const char szQuote[2] = {*p, '\0'};
        return afterText(p + 1, szQuote, p_pValue);
    }
    // An unquoted value is taken as it stands.
    for (; *p != '\0' && !isXmlWhite(*p) && *p != '/' && *p != '>'; ++p) {
        if (*p == '\'' || *p == '"') return nullptr;
        if (p_pValue != nullptr) *p_pValue += *p;
    }
    return p;
}

// The declaration's "encoding" is the value of the last attribute whose name
// starts with it (and not with "version").
const char* XmlScan::afterDeclaration(const char* p, std::string& p_strEncoding) const {
    p += strlen("<?xml");
    while (p != nullptr && *p != '\0') {
        if (*p == '>') return p + 1;
        p = skipWhite(p);
        if (startsWithNoCase(p, "version") || startsWithNoCase(p, "standalone")) {
            p = afterAttribute(p, nullptr);
        } else if (startsWithNoCase(p, "encoding")) {
            p = afterAttribute(p, &p_strEncoding);
        } else {
            while (*p != '\0' && *p != '>' && !isXmlWhite(*p)) ++p;
        }
    }
    return nullptr;
}

// An element's start tag: p_bOpen tells whether its content follows (">") or
// it ends at once ("/>"); p_nAttributes counts the attributes TinyXML reads.
const char* XmlScan::afterStartTag(const char* p, bool& p_bOpen, int& p_nAttributes) const {
    p = skipWhite(p + 1);
    if (!isNameStart(*p)) return nullptr;
    while (isNameChar(*p)) ++p;
    while (*p != '\0') {
        p = skipWhite(p);
        if (*p == '\0') return nullptr;
        if (*p == '/') {
            p_bOpen = false;
            return p[1] == '>' ? p + 2 : nullptr;
        }
        if (*p == '>') {
            p_bOpen = true;
            return p + 1;
        }
        ++p_nAttributes;
        p = afterAttribute(p, nullptr);
        if (p == nullptr) return nullptr;
    }
    return nullptr;
}

// TinyXML's "unknown" encoding takes the first declaration's: UTF-8 when it
// names none or one that starts with "UTF-8" or "UTF8" in any case, the
// legacy reading otherwise. TinyXML reads the name as a C string, so a
// decoded NUL ends it.
void XmlScan::settleEncoding(const std::string& p_strDeclared) {
    if (m_eEncoding != TIXML_ENCODING_UNKNOWN) return;
    const char* szDeclared = p_strDeclared.c_str();
    const bool bUtf8 =
        *szDeclared == '\0' || startsWithNoCase(szDeclared, "UTF-8") || startsWithNoCase(szDeclared, "UTF8");
    m_eEncoding = bUtf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
}

XmlShape XmlScan::run() {
    XmlShape stShape;
    const unsigned char* u = reinterpret_cast<const unsigned char*>(m_szText);
    if (m_eEncoding == TIXML_ENCODING_UNKNOWN && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
        m_eEncoding = TIXML_ENCODING_UTF8;
    int nDepth = 0;
    const char* p = skipWhite(m_szText);
    while (p != nullptr && *p != '\0') {
        if (*p != '<') {
            // Text inside an element; at the top level the parse ends.
            if (nDepth == 0) break;
            p = afterText(skipWhite(p), "<", nullptr);
            if (p != nullptr) --p;
        } else if (nDepth > 0 && startsWith(p, "</")) {
            const char* q = strchr(p, '>');
            p = q != nullptr ? q + 1 : nullptr;
            --nDepth;
        } else if (startsWithNoCase(p, "<?xml")) {
            std::string strEncoding;
            p = afterDeclaration(p, strEncoding);
            // Only a declaration of the document itself settles the encoding.
            if (nDepth == 0) settleEncoding(strEncoding);
        } else if (startsWith(p, "<!--")) {
            p = afterMarked(p, 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = afterMarked(p, 9, "]]>");
        } else if (p[1] != '!' && isNameStart(p[1])) {
            // The element is in the tree even when its tag does not parse.
            if (nDepth + 1 > stShape.nDepth) stShape.nDepth = nDepth + 1;
            bool bOpen = false;
            int nAttributes = 0;
            p = afterStartTag(p, bOpen, nAttributes);
            if (nAttributes > stShape.nAttributes) stShape.nAttributes = nAttributes;
            if (p != nullptr && bOpen) ++nDepth;
        } else {
            p = afterUnknown(p);
        }
        if (p != nullptr) p = skipWhite(p);
    }
    return stShape;
}

}  // namespace

XmlShape xmlShape(const char* p_szText, TiXmlEncoding p_eEncoding) {
    if (p_szText == nullptr) return XmlShape();
    return XmlScan(p_szText, p_eEncoding).run();
}

int xmlNestingDepth(const char* p_szText, TiXmlEncoding p_eEncoding) { return xmlShape(p_szText, p_eEncoding).nDepth; }

size_t startTagEnd(const std::string& p_strText, size_t p_nStart, int& p_nAttributes) {
    p_nAttributes = 0;
    char cQuote = 0;
    size_t nEnd = p_nStart + 1;
    for (; nEnd < p_strText.size() && (cQuote != 0 || p_strText[nEnd] != '>'); ++nEnd) {
        const char c = p_strText[nEnd];
        if (cQuote != 0) {
            if (c == cQuote) cQuote = 0;
        } else if (c == '"' || c == '\'') {
            cQuote = c;
        } else if (c == '=') {
            ++p_nAttributes;
        }
    }
    return nEnd;
}

XmlShape xmlFileShape(const std::string& p_strFileText) {
    // LoadFile reads up to the first NUL and makes every "\r\n" and lone "\r"
    // a "\n" before it parses; a character's bytes are counted after that.
    std::string strText;
    strText.reserve(p_strFileText.size());
    for (size_t i = 0; i < p_strFileText.size() && p_strFileText[i] != '\0'; ++i) {
        if (p_strFileText[i] != '\r') {
            strText += p_strFileText[i];
            continue;
        }
        strText += '\n';
        if (i + 1 < p_strFileText.size() && p_strFileText[i + 1] == '\n') ++i;
    }
    return xmlShape(strText.c_str(), TIXML_ENCODING_UNKNOWN);
}

