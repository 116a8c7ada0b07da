/*
 * Joins two sources of key names, the library's fixed command map and the parameters of one parsed
 * style, to resolve a typed name to a key, to judge a value and to print a key for messages. The
 * map is copied once and shared, while a StyleKeys holds the parameters of its latest parse. Names
 * are folded on both sides before they are compared. Value checks and messages reach the style
 * through StyleKeys::find, so they know nothing of a style until parse has succeeded.
 */
#include "KeyCatalog.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "KeyCmdMap.h"
#include "XmlUtil.h"

namespace sensorsim {

namespace {

const char kMapNamePrefix[] = "KEY_";
const char kHandlerPrefix[] = "&ISensorController::";

std::vector<MapKey> buildMapKeys() {
    std::vector<MapKey> vecKeys;
    for (const keycmd& stEntry : g_astKeyCmdTable) {
        MapKey stKey{static_cast<int>(stEntry.key), stEntry.name, std::string()};
        if (stEntry.handler != nullptr) {
            stKey.handler = stEntry.handler_name;
            // Leaves the bare method name: "&ISensorController::doIaCmd" becomes "doIaCmd". A
            // handler text without the prefix stays whole.
            if (stKey.handler.compare(0, strlen(kHandlerPrefix), kHandlerPrefix) == 0)
                stKey.handler.erase(0, strlen(kHandlerPrefix));
        }
        vecKeys.push_back(stKey);
    }
    return vecKeys;
}

// A name as it is compared: lower case, without underscores.
std::string folded(const std::string& p_strName) {
    // tolower is undefined for negative values, which bytes above 127 have where char is signed,
    // hence the cast. "Max_Shutter" folds to "maxshutter".
    std::string strOut;
    for (char c : p_strName)
        if (c != '_') strOut += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return strOut;
}

// True only when the attribute is a decimal number to its last character. "12px" gives false
// although p_nValue is 12 by then, so callers must go by the result.
bool attributeNumber(const TiXmlElement* p_pElement, const char* p_szName, long long& p_nValue) {
    const char* szText = p_pElement->Attribute(p_szName);
    if (szText == nullptr || *szText == '\0') return false;
    char* pEnd = nullptr;
    p_nValue = strtoll(szText, &pEnd, 10);
    return *pEnd == '\0';
}

StyleParam paramOf(const TiXmlElement* p_pElement) {
    StyleParam stParam;
    // atoi would not survive a null; parse calls this only for elements that have an "id".
    stParam.key = atoi(p_pElement->Attribute("id"));
    const char* szName = p_pElement->Attribute("name");
    const char* szType = p_pElement->Attribute("type");
    stParam.name = szName != nullptr ? szName : "";
    stParam.type = szType != nullptr ? szType : "";
    // Both limits must parse. A good "min" with a bad "max" fills min but leaves hasRange false,
    // so test hasRange before reading either limit.
    stParam.hasRange =
        attributeNumber(p_pElement, "min", stParam.min) && attributeNumber(p_pElement, "max", stParam.max);
    for (const TiXmlElement* pItem = p_pElement->FirstChildElement(); pItem != nullptr;
         pItem = pItem->NextSiblingElement()) {
        const char* szIndex = pItem->Attribute("index");
        if (szIndex != nullptr) stParam.options.push_back(atoi(szIndex));
    }
    return stParam;
}

}  // namespace

const std::vector<MapKey>& mapKeys() {
    // Filled on the first call and never changed afterwards, so the pointers findMapKey returns
    // stay valid.
    static const std::vector<MapKey> s_vecKeys = buildMapKeys();
    return s_vecKeys;
}

const MapKey* findMapKey(int p_nKey) {
    for (const MapKey& stKey : mapKeys())
        if (stKey.key == p_nKey) return &stKey;
    return nullptr;
}

std::string StyleParam::allowed() const {
    if (!options.empty()) {
        std::string strText = "options";
        for (size_t i = 0; i < options.size(); ++i) strText += (i == 0 ? " " : ", ") + std::to_string(options[i]);
        return strText;
    }
    if (hasRange) return std::to_string(min) + " to " + std::to_string(max);
    return std::string();
}

bool StyleKeys::parse(const std::string& p_strStyle) {
    // Cleared before the text is read, so a failed parse leaves nothing of the previous style.
    // Pointers handed out by find end here as well.
    m_vecParams.clear();
    TiXmlDocument objDoc;
    // The text is the library's own print of a style it parsed within its
    // nesting bound, so TinyXML reads it as it is.
    objDoc.Parse(p_strStyle.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (objDoc.Error()) return false;
    // Parameter elements are those with an "id"; their option items are not searched.
    walkXmlElements(objDoc.RootElement(), false, [this](TiXmlElement* p_pElement) {
        if (p_pElement->Attribute("id") == nullptr) return kXmlDescend;
        m_vecParams.push_back(paramOf(p_pElement));
        return kXmlSkipChildren;
    });
    return true;
}

const StyleParam* StyleKeys::find(int p_nKey) const {
    // Runs to the end instead of returning at the first match, which lets the last element of a
    // repeated key win.
    const StyleParam* pFound = nullptr;
    for (const StyleParam& stParam : m_vecParams)
        if (stParam.key == p_nKey) pFound = &stParam;
    return pFound;
}

std::string StyleKeys::valueProblem(int p_nKey, int p_nValue) const {
    const StyleParam* pParam = find(p_nKey);
    if (pParam == nullptr) return std::string();
    // Options take precedence: a parameter that has both options and a range is judged by its
    // options alone.
    if (!pParam->options.empty()) {
        for (int nOption : pParam->options)
            if (nOption == p_nValue) return std::string();
        return "not among the style's " + pParam->allowed();
    }
    // Both ends belong to the range: with 0 to 100, the values 0 and 100 pass while -1 and 101 are
    // refused.
    if (pParam->hasRange && (p_nValue < pParam->min || p_nValue > pParam->max))
        return "outside the style's range " + pParam->allowed();
    return std::string();
}

bool KeyCatalog::keyOf(const std::string& p_strName, int& p_nKey, std::string& p_strProblem) const {
    const std::string strWanted = folded(p_strName);
    const std::string strPrefix = folded(kMapNamePrefix);
    // Every key the name stands for, with the names that matched.
    std::vector<std::pair<int, std::string>> vecHits;
    // Keeps one hit per key number, so a name found in both the map and the style for the same key
    // is not ambiguous.
    auto hit = [&vecHits](int p_nHitKey, const std::string& p_strWhat) {
        for (const auto& stHit : vecHits)
            if (stHit.first == p_nHitKey) return;
        vecHits.emplace_back(p_nHitKey, p_strWhat);
    };
    for (const MapKey& stKey : mapKeys()) {
        const std::string strName = folded(stKey.name);
        // The prefix folds to "key", so "KEY_BRIGHTNESS" is compared as "keybrightness" and its
        // rest "brightness" matches the bare name. The prefix test comes first because it also
        // proves the name long enough for the second compare.
        const bool bBare = strName.compare(0, strPrefix.size(), strPrefix) == 0 &&
                           strName.compare(strPrefix.size(), std::string::npos, strWanted) == 0;
        if (strName == strWanted || bBare) hit(stKey.key, stKey.name);
    }
    if (m_pStyle != nullptr)
        for (const StyleParam& stParam : m_pStyle->params())
            if (!stParam.name.empty() && folded(stParam.name) == strWanted) hit(stParam.key, stParam.name);
    // p_nKey is written only for a single hit; in the other cases it keeps its old value and
    // p_strProblem tells why.
    if (vecHits.size() == 1) {
        p_nKey = vecHits[0].first;
        return true;
    }
    if (vecHits.empty()) {
        p_strProblem = "unknown key name \"" + printable(p_strName) + "\" (\"keys\" lists the names)";
        return false;
    }
    p_strProblem = "key name \"" + printable(p_strName) + "\" stands for more than one key:";
    for (size_t i = 0; i < vecHits.size(); ++i)
        p_strProblem += (i == 0 ? " " : ", ") + std::to_string(vecHits[i].first) + " (" + vecHits[i].second + ")";
    return false;
}

std::string describeKey(int p_nKey, const StyleKeys* p_pStyle) {
    std::string strNames;
    if (const MapKey* pKey = findMapKey(p_nKey)) strNames = pKey->name;
    const StyleParam* pParam = p_pStyle != nullptr ? p_pStyle->find(p_nKey) : nullptr;
    if (pParam != nullptr && !pParam->name.empty()) strNames += (strNames.empty() ? "" : ", ") + pParam->name;
    return std::to_string(p_nKey) + (strNames.empty() ? "" : " (" + strNames + ")");
}

}  // namespace sensorsim
