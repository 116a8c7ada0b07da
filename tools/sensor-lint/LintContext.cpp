/*
 * Positions findings and supplies the small text, attribute and lookup helpers the checks share.
 * Both add() forms end in the Report: the node form works out a line and column and hands over to
 * the numeric one, which adds the input's index and name. The helpers keep no state between calls.
 */
#include "LintContext.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "DeviceTraits.h"
#include "KeyCmdMap.h"

namespace sensorlint {

namespace {

// Longest quoted text in a message.
constexpr size_t kQuoteMax = 40;

}  // namespace

void LintContext::add(const Source& p_stSource, int p_nLine, int p_nColumn, Rule p_eRule, std::string p_strMessage) {
    m_objReport.add(p_stSource.nIndex, p_stSource.pInput->strName, p_nLine, p_nColumn, p_eRule,
                    std::move(p_strMessage));
}

void LintContext::add(const Source& p_stSource, const TiXmlBase* p_pWhere, Rule p_eRule, std::string p_strMessage) {
    const int nLine = p_pWhere != nullptr ? p_pWhere->Row() : 1;
    const int nColumn = p_pWhere != nullptr ? p_pWhere->Column() : 1;
    // TinyXML leaves nodes it did not parse at row and column 0.
    add(p_stSource, nLine > 0 ? nLine : 1, nColumn > 0 ? nColumn : 1, p_eRule, std::move(p_strMessage));
}

bool isDecimal(const char* p_szText, bool p_bAllowMinus) {
    if (p_szText == nullptr) return false;
    const char* p = p_szText;
    if (*p == '-' && p_bAllowMinus) ++p;
    // The digit test comes first because strtoll() alone would take " 5", "+5" or "5x". A lone "-"
    // and an empty text fail here.
    if (*p < '0' || *p > '9') return false;
    for (const char* q = p; *q != '\0'; ++q)
        if (*q < '0' || *q > '9') return false;
    // strtoll() sets errno on overflow but does not clear it on success. "2147483648" parses
    // without an error and is refused by the INT_MAX test.
    errno = 0;
    const long long nValue = strtoll(p_szText, nullptr, 10);
    return errno == 0 && nValue >= INT_MIN && nValue <= INT_MAX;
}

std::string quoted(const std::string& p_strText) {
    // A text of 40 bytes stays whole; one of 41 becomes its first 40 bytes and "...".
    if (p_strText.size() <= kQuoteMax) return "\"" + p_strText + "\"";
    return "\"" + p_strText.substr(0, kQuoteMax) + "...\"";
}

std::string joinInts(const std::vector<int>& p_vecValues) {
    std::string strOut;
    for (int nValue : p_vecValues) strOut += (strOut.empty() ? "" : ", ") + std::to_string(nValue);
    return strOut;
}

const TiXmlBase* attributeOrElement(const TiXmlElement* p_pElement, const char* p_szName) {
    for (const TiXmlAttribute* pAttr = p_pElement->FirstAttribute(); pAttr != nullptr; pAttr = pAttr->Next())
        if (strcmp(pAttr->Name(), p_szName) == 0) return pAttr;
    return p_pElement;
}

std::string keyName(u32 p_nKey) {
    for (const keycmd& stEntry : g_astKeyCmdTable)
        if (stEntry.key == p_nKey) return stEntry.name;
    return std::string();
}

int deviceChannels(int p_nDeviceType) { return deviceTraits(p_nDeviceType).bThermal ? 2 : 1; }

}  // namespace sensorlint
