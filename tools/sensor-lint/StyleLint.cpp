// Checks of the style and style diversity files.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DeviceTraits.h"
#include "KeyCmdMap.h"
#include "IaRecords.h"
#include "LintContext.h"
#include "Names.h"
#include "SensorDefs.h"
#include "SensorFile.h"
#include "StyleRules.h"
#include "XmlUtil.h"
#include "platform/IaSim.h"

namespace sensorlint {

namespace {

// The action names the merge knows, compared exactly.
const char* const kActions[] = {"Modify", "AddAfter", "Delete"};
// Actions that insert the tab they carry.
const char* const kInsertingActions[] = {"Modify", "AddAfter"};

// The scheme keys, which records 0 to 4 of every parameter set must hold: the
// scheme windows are read from records 1 to 4.
const u32 kSchemeKeys[] = {KEY_SCHEME_MODE, KEY_SCHEME_START_HOUR, KEY_SCHEME_START_MIN, KEY_SCHEME_END_HOUR,
                           KEY_SCHEME_END_MIN};

// The reference to an array lets the compiler deduce N, so the name tables need no terminator or
// separate count; a plain pointer does not match the parameter. strcmp makes case count: "modify"
// is not "Modify".
template <size_t N>
bool isOneOf(const char* p_szName, const char* const (&p_aszNames)[N]) {
    return std::any_of(std::begin(p_aszNames), std::end(p_aszNames),
                       [&](const char* szName) { return strcmp(szName, p_szName) == 0; });
}

// A key is known when one of three sources has it: the key-command table, the light type pairs, or
// the IA commands collected in the context. The last one means setIaCommands has to be filled
// before the parameters are checked, or keys that only the sensor reports come out as unknown.
bool isKnownKey(u32 p_nKey, const LintContext& p_objContext) {
    for (const keycmd& stEntry : g_astKeyCmdTable)
        if (stEntry.key == p_nKey) return true;
    return findLightTypePair(p_nKey) != nullptr || p_objContext.setIaCommands.count(p_nKey) != 0;
}

// A key without a name is shown as its bare number, so that a message does not end up with empty
// brackets after it.
std::string keyLabel(u32 p_nKey) {
    const std::string strName = keyName(p_nKey);
    return strName.empty() ? std::to_string(p_nKey) : std::to_string(p_nKey) + " (" + strName + ")";
}

// ---- parameters ----

class ParameterChecks {
public:
    // Both references are kept, so the source and the context must outlive this object. The id map
    // starts empty here and run() does not clear it, which makes the object's lifetime the scope
    // of the duplicate check: lintStyle uses one object for the whole style, checkAction a new one
    // for the tab it looks at.
    ParameterChecks(Source& p_stSource, LintContext& p_objContext) : m_stSource(p_stSource), m_objContext(p_objContext) {}

    // Every element with "id" at or below p_pScope; ids repeat against the
    // ones seen since the last reset.
    void run(TiXmlElement* p_pScope) {
        // The walk goes on below an element that has an "id", so a parameter nested in another one
        // is checked as well.
        walkXmlElements(p_pScope, false, [this](TiXmlElement* p_pElement) {
            if (p_pElement->Attribute("id") != nullptr) checkParameter(p_pElement);
            return kXmlDescend;
        });
    }

private:
    // The options are collected before the range and the default are looked at, because both need
    // the list. The id, option and range findings are made before the first return, so a missing
    // or malformed "value" does not hide them.
    void checkParameter(const TiXmlElement* p_pParam) {
        const char* szId = p_pParam->Attribute("id");
        // atoi gives the key that the messages say the library reads: "12x" becomes 12 and a text
        // without leading digits becomes 0. A negative id wraps to a large unsigned key.
        const u32 nKey = static_cast<u32>(atoi(szId));
        checkId(p_pParam, szId, nKey);
        const std::vector<int> vecOptions = checkOptions(p_pParam, nKey);
        checkRange(p_pParam, nKey, vecOptions);
        const char* szValue = p_pParam->Attribute("value");
        // A misspelt "value" is the schema pass's finding, with the name to use.
        if (szValue == nullptr && hasMisspeltAttribute(p_pParam, "value")) return;
        if (szValue == nullptr) {
            add(p_pParam, Rule::kValueMissing,
                "id " + keyLabel(nKey) + " has no \"value\": the key drops out of the factory set, and every "
                "scheme file loses its record");
            return;
        }
        // checkRange has already passed over such a value and the return keeps it from
        // checkDefault, so "12x" gets one finding about its form and none about the 12 that atoi
        // makes of it.
        if (!isDecimal(szValue, true)) {
            add(attributeOrElement(p_pParam, "value"), Rule::kValueNotDecimal,
                "\"value\" " + quoted(szValue) + " of id " + std::to_string(nKey) +
                    " is not a decimal number: the factory value becomes " + std::to_string(atoi(szValue)));
            return;
        }
        checkDefault(p_pParam, nKey, atoi(szValue), vecOptions);
    }

    // "min" and "max" as the page reads them, and the factory value between.
    void checkRange(const TiXmlElement* p_pParam, u32 p_nKey, const std::vector<int>& p_vecOptions) {
        // The list holds distinct indexes, since checkOptions leaves repeats out, so a repeated
        // option does not push a parameter over the bound. Exactly IA_ITEM_MAX options still pass.
        if (p_vecOptions.size() > static_cast<size_t>(IA_ITEM_MAX))
            add(p_pParam, Rule::kOptionsOverIaList,
                "id " + keyLabel(p_nKey) + " has " + std::to_string(p_vecOptions.size()) +
                    " options; the IA library lists at most " + std::to_string(IA_ITEM_MAX) +
                    " values of a key, so the dynamic style cannot keep them all");
        const char* szMin = p_pParam->Attribute("min");
        const char* szMax = p_pParam->Attribute("max");
        // Both bounds must be decimal for the comparisons below to mean something; with one bound
        // alone nothing is checked.
        if (!isDecimal(szMin, true) || !isDecimal(szMax, true)) return;
        const int nMin = atoi(szMin);
        const int nMax = atoi(szMax);
        // Equal bounds pass: they leave one value to offer.
        if (nMin > nMax) {
            add(attributeOrElement(p_pParam, "min"), Rule::kRangeInverted,
                "\"min\" " + std::to_string(nMin) + " of id " + keyLabel(p_nKey) + " is above its \"max\" " +
                    std::to_string(nMax) + ": the page's control has no value to offer");
            // With "min" 10 and "max" 5 no value can lie between, so going on would add a second
            // finding with the same cause.
            return;
        }
        const char* szValue = p_pParam->Attribute("value");
        // A missing or malformed factory value is left to checkParameter, which looks at it after
        // this call.
        if (!isDecimal(szValue, true)) return;
        const int nValue = atoi(szValue);
        // A value the dynamic style replaces is the sensor's, not the style's.
        if (isStyleOverrideKey(p_nKey) && nValue == kStyleValueKeepsDefault) return;
        // Both ends belong to the range: with "min" 0 and "max" 100 the value 100 passes and 101
        // is reported as above.
        if (nValue >= nMin && nValue <= nMax) return;
        // The value is already known to be outside a range that is not inverted, so if it is not
        // below "min" it must be above "max".
        const bool bBelow = nValue < nMin;
        add(attributeOrElement(p_pParam, "value"), Rule::kValueOutOfRange,
            "\"value\" " + std::to_string(nValue) + " of id " + keyLabel(p_nKey) + " is " +
                (bBelow ? "below its \"min\" " + std::to_string(nMin) : "above its \"max\" " + std::to_string(nMax)) +
                ": the page refuses the factory value");
    }

    // nearestName gets a single candidate, so an answer equal to that name means the attribute's
    // name was close enough to be taken for it. The caller has already found the exact name
    // absent, so a hit here is a different spelling.
    static bool hasMisspeltAttribute(const TiXmlElement* p_pElement, const char* p_szName) {
        for (const TiXmlAttribute* pAttr = p_pElement->FirstAttribute(); pAttr != nullptr; pAttr = pAttr->Next())
            if (nearestName(pAttr->Name(), {p_szName}) == p_szName) return true;
        return false;
    }

    // The form and the meaning of an id are checked as alternatives: a malformed id is not also
    // reported as unknown. The duplicate check below runs in both cases and works on the number,
    // so "80" and "80x" count as the same key.
    void checkId(const TiXmlElement* p_pParam, const char* p_szId, u32 p_nKey) {
        const TiXmlBase* pIdAttr = attributeOrElement(p_pParam, "id");
        if (!isDecimal(p_szId, false)) {
            add(pIdAttr, Rule::kIdNotDecimal,
                "\"id\" " + quoted(p_szId) + " is not a decimal number: the library reads key " +
                    std::to_string(p_nKey));
        } else if (!isKnownKey(p_nKey, m_objContext)) {
            add(pIdAttr, Rule::kIdUnknown,
                "id " + std::to_string(p_nKey) +
                    " is not in the key-command map and no IA command the sensor reports: setting it sends IA "
                    "command " + std::to_string(p_nKey) + " with an assertion report");
        }
        // The map keeps the line of the first element and is not updated on a repeat, so a third
        // element with the key also points back to the first.
        auto itFirst = m_mapIds.find(p_nKey);
        if (itFirst == m_mapIds.end()) {
            m_mapIds.emplace(p_nKey, p_pParam->Row());
            return;
        }
        add(pIdAttr, Rule::kIdDuplicate,
            "id " + keyLabel(p_nKey) + " again (first at line " + std::to_string(itFirst->second) +
                "): the factory set gets two records of the key");
    }

    // The option indexes in order; reports children that are no option.
    std::vector<int> checkOptions(const TiXmlElement* p_pParam, u32 p_nKey) {
        // The result holds each index once, in document order. Children with the indexes 0, 1, 1
        // and one child with none give {0, 1} and two findings.
        std::vector<int> vecOptions;
        std::map<int, int> mapLines;
        for (const TiXmlElement* pItem = p_pParam->FirstChildElement(); pItem != nullptr;
             pItem = pItem->NextSiblingElement()) {
            const char* szIndex = pItem->Attribute("index");
            // Without an index there is no number to compare a default with, so the child adds
            // nothing to the list.
            if (szIndex == nullptr) {
                add(pItem, Rule::kIndexNotDecimal,
                    "<" + std::string(pItem->Value()) + "> under id " + std::to_string(p_nKey) +
                        " has no \"index\": the dynamic style stops at it when the sensor reports the key");
                continue;
            }
            // The number is taken before the form is checked because the message names it and the
            // option still counts: "2a" is reported, then goes into the list as 2, and a factory
            // value of 2 is accepted. If 2 was there before, the duplicate is reported as well.
            const int nIndex = atoi(szIndex);
            if (!isDecimal(szIndex, true))
                add(attributeOrElement(pItem, "index"), Rule::kIndexNotDecimal,
                    "\"index\" " + quoted(szIndex) + " under id " + std::to_string(p_nKey) +
                        " is not a decimal number: the library reads " + std::to_string(nIndex));
            auto itFirst = mapLines.find(nIndex);
            if (itFirst != mapLines.end()) {
                add(attributeOrElement(pItem, "index"), Rule::kIndexDuplicate,
                    "option index " + std::to_string(nIndex) + " of id " + std::to_string(p_nKey) +
                        " again (first at line " + std::to_string(itFirst->second) + ")");
                continue;
            }
            // Recorded only after the duplicate check, so the stored line is that of the first
            // child with this index.
            mapLines.emplace(nIndex, pItem->Row());
            vecOptions.push_back(nIndex);
        }
        return vecOptions;
    }

    void checkDefault(const TiXmlElement* p_pParam, u32 p_nKey, int p_nValue, const std::vector<int>& p_vecOptions) {
        // A parameter without options takes a plain number, for which checkRange is the only
        // limit.
        if (p_vecOptions.empty()) return;
        const bool bOverride = isStyleOverrideKey(p_nKey);
        // The same exemption as in checkRange: for an override key this value means that the
        // sensor's default stays, so it need not be among the options.
        if (bOverride && p_nValue == kStyleValueKeepsDefault) return;
        const auto isOption = [&](int p_nOption) {
            return std::find(p_vecOptions.begin(), p_vecOptions.end(), p_nOption) != p_vecOptions.end();
        };
        const TiXmlBase* pWhere = attributeOrElement(p_pParam, "value");
        // From kCustomShutterBase upwards the value of this key carries its default option as an
        // offset. With the options 0 to 5, base + 3 stands for option 3 and passes, while base + 9
        // is reported with the default 9. The branch must return in both cases, because the
        // undecoded value would fail the plain comparison below.
        if (p_nKey == KEY_MAX_SHUTTER && p_nValue >= kCustomShutterBase) {
            const int nDefault = p_nValue - kCustomShutterBase;
            if (!isOption(nDefault))
                add(pWhere, Rule::kDefaultNotAnOption,
                    "\"value\" " + std::to_string(p_nValue) + " of id " + keyLabel(p_nKey) +
                        " selects its own options with the default " + std::to_string(nDefault) +
                        ", which is none of them (" + joinInts(p_vecOptions) + ")");
            return;
        }
        if (isOption(p_nValue)) return;
        std::string strMessage = "\"value\" " + std::to_string(p_nValue) + " of id " + keyLabel(p_nKey) +
                                 " is none of its options (" + joinInts(p_vecOptions) + ")";
        // Only for these keys is the "keep the default" value another valid choice, so only their
        // message offers it.
        if (bOverride)
            strMessage += "; " + std::to_string(kStyleValueKeepsDefault) + " keeps the sensor's default";
        add(pWhere, Rule::kDefaultNotAnOption, strMessage);
    }

    void add(const TiXmlBase* p_pWhere, Rule p_eRule, std::string p_strMessage) {
        m_objContext.add(m_stSource, p_pWhere, p_eRule, std::move(p_strMessage));
    }

    Source& m_stSource;
    LintContext& m_objContext;
    std::map<u32, int> m_mapIds;  // key -> line of its first element
};

// ---- tabs ----

void checkTabs(Source& p_stSource, TiXmlElement* p_pRoot, LintContext& p_objContext) {
    // Maps a tab key to the line of its first tab. Only direct children of the root count as tabs,
    // and a tab without a key is not entered, so two such tabs are not taken for duplicates of
    // each other.
    std::map<std::string, int> mapKeys;
    for (const TiXmlElement* pTab = p_pRoot->FirstChildElement(); pTab != nullptr; pTab = pTab->NextSiblingElement()) {
        const char* szKey = pTab->Attribute("key");
        if (szKey == nullptr) {
            p_objContext.add(p_stSource, pTab, Rule::kTabMissingKey,
                             "tab <" + std::string(pTab->Value()) + "> has no \"key\": no diversity action can reach it");
            continue;
        }
        auto itFirst = mapKeys.find(szKey);
        if (itFirst == mapKeys.end()) {
            mapKeys.emplace(szKey, pTab->Row());
            continue;
        }
        p_objContext.add(p_stSource, attributeOrElement(pTab, "key"), Rule::kTabDuplicateKey,
                         "tab key " + quoted(szKey) + " again (first at line " + std::to_string(itFirst->second) +
                             "): diversity actions only reach the first");
    }
}

// ---- factory set ----

struct FactoryEntry {
    // The strings are copies because factoryRecords takes records from a temporary document and
    // returns them after that document is gone.
    std::string strId;
    std::string strValue;
    const TiXmlElement* pElement;  // in the linted document; null until matched
};

// The elements that give factory records, in order, as style2KeyVal takes them.
std::vector<FactoryEntry> factoryEntries(TiXmlElement* p_pRoot) {
    // An element needs both attributes to give a record. One with an "id" and no "value" is
    // skipped and the later records move up one place, which is how a missing value can upset the
    // fixed positions of the scheme keys. The element pointers belong to the document passed in.
    std::vector<FactoryEntry> vecEntries;
    walkXmlElements(p_pRoot, false, [&](TiXmlElement* p_pElement) {
        const char* szId = p_pElement->Attribute("id");
        const char* szValue = p_pElement->Attribute("value");
        if (szId != nullptr && szValue != nullptr) vecEntries.push_back({szId, szValue, p_pElement});
        return kXmlDescend;
    });
    return vecEntries;
}

// The factory set init derives from this style alone, each record tied to the
// element it comes from. The library's dynamic style decides which elements
// stay; with a sensor that reports no dynamic command it only removes, so the
// records are a subsequence of the style's id/value elements.
std::vector<FactoryEntry> factoryRecords(Source& p_stSource, const std::string& p_strText) {
    // Receives the dynamic style as text; it is parsed again below to get at its records.
    std::string strDna;
    {
        // The block limits the muting to the simulator and library calls; it ends before the
        // result is parsed.
        MutedStdout objMute;
        // The reset comes before getDnaStyle so that simulator state from an earlier run does not
        // shape this style's result.
        iasim::reset();
        iasim::setCallLogging(false);
        // Both features shown, as init derives the layout.
        getDnaStyle(1, p_strText.c_str(), strDna, true, true);
    }
    TiXmlDocument objDna;
    parseXmlText(objDna, strDna.c_str(), TIXML_ENCODING_UTF8);
    std::vector<FactoryEntry> vecRecords = factoryEntries(objDna.RootElement());
    const std::vector<FactoryEntry> vecElements = factoryEntries(p_stSource.objDoc.RootElement());
    // Walks both lists once, with nRecord as the next record to place. With the elements (8000,0),
    // (8001,5), (7,1), (8002,0) and the records (8000,0), (8001,5), (8002,0), the element of id 7
    // matches nothing and is passed over, and record 2 is tied to the fourth element. The order of
    // both lists must be kept for this to work.
    size_t nRecord = 0;
    for (const FactoryEntry& stElement : vecElements) {
        if (nRecord == vecRecords.size()) break;
        FactoryEntry& stRecord = vecRecords[nRecord];
        // Id and value are both compared, as text, so two elements with the same id and different
        // values are told apart. Of identical ones the earliest that is still free is taken.
        if (stRecord.strId != stElement.strId || stRecord.strValue != stElement.strValue) continue;
        stRecord.pElement = stElement.pElement;
        ++nRecord;
    }
    // Records that were not placed still point into objDna, which is destroyed on return. Clearing
    // them prevents dangling pointers and makes checkFactorySet report at the root instead. A
    // record without a counterpart also leaves the ones after it unplaced.
    for (; nRecord < vecRecords.size(); ++nRecord) vecRecords[nRecord].pElement = nullptr;
    return vecRecords;
}

// The records come from the input text rather than the parsed document, because the library's
// dynamic style takes text. The document is then needed only to give a finding its place.
void checkFactorySet(Source& p_stSource, LintContext& p_objContext) {
    const std::vector<FactoryEntry> vecRecords = factoryRecords(p_stSource, p_stSource.pInput->strText);
    const TiXmlElement* pRoot = p_stSource.objDoc.RootElement();
    // Gives the place for a finding about a record. The index must be below vecRecords.size();
    // both callers test that first.
    const auto where = [&](size_t p_nRecord) -> const TiXmlBase* {
        const TiXmlElement* pElement = vecRecords[p_nRecord].pElement;
        return pElement != nullptr ? static_cast<const TiXmlBase*>(pElement) : pRoot;
    };
    // More than the maximum means that the record at index SNS_FCT_KEYVAL_MAX exists, and it is
    // the first one dropped. Exactly the maximum fits.
    if (vecRecords.size() > SNS_FCT_KEYVAL_MAX)
        p_objContext.add(p_stSource, where(SNS_FCT_KEYVAL_MAX), Rule::kFactorySetOverflow,
                         "the factory set holds " + std::to_string(SNS_FCT_KEYVAL_MAX) + " records and this style gives " +
                             std::to_string(vecRecords.size()) + ": id " + vecRecords[SNS_FCT_KEYVAL_MAX].strId +
                             " and the ones after it are dropped");

    // Compares by position, not by presence: a scheme key that stands later in the set does not
    // help. If the element of 8000 has no "value", record 0 is 8001 and the check fails at i = 0.
    for (size_t i = 0; i < sizeof(kSchemeKeys) / sizeof(kSchemeKeys[0]); ++i) {
        if (i < vecRecords.size() && static_cast<u32>(atoi(vecRecords[i].strId.c_str())) == kSchemeKeys[i]) continue;
        const std::string strWant = std::to_string(kSchemeKeys[i]);
        const std::string strWhy =
            ": records 0 to 4 must be the scheme keys 8000 to 8004, and the scheme files keep the time window in "
            "records 1 to 4";
        // Either another key stands in this place or the set ended before it. With only 8000, 8001
        // and 8002 the check fails at i = 3, where there is no element to point to, so the finding
        // goes to the root.
        if (i < vecRecords.size())
            p_objContext.add(p_stSource, where(i), Rule::kSchemeKeysNotFirst,
                             "factory record " + std::to_string(i) + " is id " + vecRecords[i].strId + " where " +
                                 strWant + " belongs" + strWhy);
        else
            p_objContext.add(p_stSource, pRoot, Rule::kSchemeKeysNotFirst,
                             "the factory set has " + std::to_string(vecRecords.size()) + " records, no " + strWant +
                                 " in record " + std::to_string(i) + strWhy);
        // One finding is enough: a missing element shifts the records after it, and the remaining
        // places would be reported for the same cause.
        return;
    }
}

// ---- diversity ----

std::set<std::string> styleTabKeys(const Source& p_stStyle) {
    // Keys of the root's direct children, the same level that checkTabs looks at. A style without
    // a root gives an empty set.
    std::set<std::string> setKeys;
    const TiXmlElement* pRoot = p_stStyle.objDoc.RootElement();
    if (pRoot == nullptr) return setKeys;
    for (const TiXmlElement* pTab = pRoot->FirstChildElement(); pTab != nullptr; pTab = pTab->NextSiblingElement())
        if (pTab->Attribute("key") != nullptr) setKeys.insert(pTab->Attribute("key"));
    return setKeys;
}

// Where the style carries an id: the tab it is in, by position among the
// root's children, and the element.
struct StyleIdPlace {
    // Both pointers lead into a parsed document they do not own, so a place is valid only as long
    // as that Source. They are equal when the tab itself carries the id. checkInsertedIds compares
    // tabs by this address.
    const TiXmlElement* pTab;
    const TiXmlElement* pParam;
};

// Recurses with the tab unchanged, so an id at any depth is credited to the tab it lies in. The id
// of p_pElement itself is not collected; callers add the tab's own id before they call.
void collectIds(const TiXmlElement* p_pElement, const TiXmlElement* p_pTab,
                std::multimap<u32, StyleIdPlace>& p_mapIds) {
    for (const TiXmlElement* pChild = p_pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        if (pChild->Attribute("id") != nullptr)
            p_mapIds.emplace(static_cast<u32>(atoi(pChild->Attribute("id"))), StyleIdPlace{p_pTab, pChild});
        collectIds(pChild, p_pTab, p_mapIds);
    }
}

// Every id of the style's tabs, as the merge finds them before any action.
std::multimap<u32, StyleIdPlace> styleIds(const Source& p_stStyle) {
    // A multimap, because one id may stand in several tabs and the check of an action has to see
    // them all: one place may leave with the replaced tab while another stays.
    std::multimap<u32, StyleIdPlace> mapIds;
    const TiXmlElement* pRoot = p_stStyle.objDoc.RootElement();
    if (pRoot == nullptr) return mapIds;
    for (const TiXmlElement* pTab = pRoot->FirstChildElement(); pTab != nullptr; pTab = pTab->NextSiblingElement()) {
        if (pTab->Attribute("id") != nullptr)
            mapIds.emplace(static_cast<u32>(atoi(pTab->Attribute("id"))), StyleIdPlace{pTab, pTab});
        collectIds(pTab, pTab, mapIds);
    }
    return mapIds;
}

// The first tab of the style with that key: the one an action reaches.
const TiXmlElement* styleTab(const Source& p_stStyle, const char* p_szKey) {
    // A missing root, a null key and an unknown key all give null, which checkInsertedIds reads as
    // "no tab is replaced".
    const TiXmlElement* pRoot = p_stStyle.objDoc.RootElement();
    if (pRoot == nullptr || p_szKey == nullptr) return nullptr;
    for (const TiXmlElement* pTab = pRoot->FirstChildElement(); pTab != nullptr; pTab = pTab->NextSiblingElement())
        if (pTab->Attribute("key") != nullptr && strcmp(pTab->Attribute("key"), p_szKey) == 0) return pTab;
    return nullptr;
}

// The tab an action inserts against the style's own ids: Modify takes the
// named tab's ids away with it, every other tab keeps them, so an id of the
// new tab that another tab carries is in the merged style twice.
void checkInsertedIds(Source& p_stSource, const TiXmlElement* p_pAction, const TiXmlElement* p_pTab,
                      const Source& p_stStyle, const std::multimap<u32, StyleIdPlace>& p_mapStyleIds,
                      LintContext& p_objContext) {
    // Null for AddAfter, and for a Modify whose tab comes from an earlier action rather than from
    // the style. The recorded places have a tab, so null matches none of them and each stays a
    // possible conflict.
    const TiXmlElement* pReplaced =
        strcmp(p_pAction->Value(), "Modify") == 0 ? styleTab(p_stStyle, p_pAction->Attribute("tab_key")) : nullptr;
    std::multimap<u32, StyleIdPlace> mapInserted;
    if (p_pTab->Attribute("id") != nullptr)
        mapInserted.emplace(static_cast<u32>(atoi(p_pTab->Attribute("id"))), StyleIdPlace{p_pTab, p_pTab});
    collectIds(p_pTab, p_pTab, mapInserted);
    // An id that the new tab holds several times is reported once here; the repeats within the tab
    // are found by ParameterChecks.
    std::set<u32> setReported;
    for (const auto& stInserted : mapInserted) {
        const u32 nKey = stInserted.first;
        if (setReported.count(nKey) != 0) continue;
        const auto stRange = p_mapStyleIds.equal_range(nKey);
        for (auto it = stRange.first; it != stRange.second; ++it) {
            // Say the style has id 12 in tabs A and B. A Modify of A that brings id 12 passes over
            // the place in A, which goes away, and reports the one in B. With id 12 in A alone
            // nothing is reported; an AddAfter would report A.
            if (it->second.pTab == pReplaced) continue;
            const char* szTabKey = it->second.pTab->Attribute("key");
            p_objContext.add(p_stSource, attributeOrElement(stInserted.second.pParam, "id"), Rule::kDiversityIdDuplicate,
                             std::string(p_pAction->Value()) + " inserts id " + keyLabel(nKey) + ", which the style " +
                                 "already carries in tab " + quoted(szTabKey != nullptr ? szTabKey : "") +
                                 " (line " + std::to_string(it->second.pParam->Row()) + " of " +
                                 p_stStyle.pInput->strName + "): the merged style holds the key twice and the " +
                                 "factory set gets two records of it");
            // The first conflicting tab is enough to show that the key is there twice, so the
            // other places are not listed.
            setReported.insert(nKey);
            break;
        }
    }
}

// Probes the details with the library's own reader: a return of 0 means the field was found, and
// the value it read is not used. One module with the field is enough. With no details the answer
// is false, so the caller must first know that there is a module configuration.
bool namesDetailField(const char* p_szName, const LintContext& p_objContext) {
    for (const std::string& strDetail : p_objContext.vecModuleDetails) {
        char szValue[10] = {0};
        if (getDetailFieldToStr(strDetail.c_str(), p_szName, szValue) == 0) return true;
    }
    return false;
}

void checkCondition(Source& p_stSource, const TiXmlElement* p_pCondition, LintContext& p_objContext) {
    // Without the module configuration the fields cannot be judged, and each of them would be
    // reported as unknown.
    if (p_objContext.bHaveModuleConfig) {
        // Every attribute of the condition element is taken as a detail field to compare.
        for (const TiXmlAttribute* pAttr = p_pCondition->FirstAttribute(); pAttr != nullptr; pAttr = pAttr->Next()) {
            if (namesDetailField(pAttr->Name(), p_objContext)) continue;
            p_objContext.add(p_stSource, pAttr, Rule::kConditionFieldUnknown,
                             "condition field " + quoted(pAttr->Name()) +
                                 " is a detail field of no module of the module configuration: it never holds");
        }
    }
    // Only child elements count as actions, so a condition that holds just text or XML comments is
    // reported too.
    if (p_pCondition->FirstChildElement() == nullptr)
        p_objContext.add(p_stSource, p_pCondition, Rule::kConditionNoActions,
                         "condition <" + std::string(p_pCondition->Value()) +
                             "> has no action: when it holds the merge reports it and changes nothing");
}

// The style a diversity file merges into, as the actions' checks need it.
struct MergeTarget {
    const Source* pStyle = nullptr;  // null when not known
    std::set<std::string> setTabKeys;  // the style's, and those earlier actions give
    // Stays as read from the style: unlike setTabKeys it does not grow with the actions, so
    // inserted ids are compared with the style's own and not with those of earlier actions.
    std::multimap<u32, StyleIdPlace> mapIds;
};

// One action against the style it changes.
void checkAction(Source& p_stSource, TiXmlElement* p_pAction, MergeTarget& p_stTarget, LintContext& p_objContext) {
    std::set<std::string>& setTabKeys = p_stTarget.setTabKeys;
    // When the style is not known the key set lacks the style's keys, and checking against it
    // would report tabs that may well exist.
    const bool bKnowTabs = p_stTarget.pStyle != nullptr;
    const char* szAction = p_pAction->Value();
    // An element that the merge ignores has no effect to check, so neither its tab key nor its
    // content is looked at.
    if (!isOneOf(szAction, kActions)) {
        p_objContext.add(p_stSource, p_pAction, Rule::kActionUnknown,
                         "action <" + std::string(szAction) + "> is none of Modify, AddAfter, Delete: the merge ignores it" +
                             didYouMean(nearestName(szAction, {"Modify", "AddAfter", "Delete"}), "<", ">"));
        return;
    }
    const char* szTabKey = p_pAction->Attribute("tab_key");
    // A missing or unknown key does not end the check: the tab that the action carries is still
    // examined below, so its own mistakes show in the same run.
    if (szTabKey == nullptr)
        p_objContext.add(p_stSource, p_pAction, Rule::kTabKeyUnknown,
                         std::string(szAction) + " has no \"tab_key\": it changes nothing");
    else if (bKnowTabs && setTabKeys.count(szTabKey) == 0)
        p_objContext.add(p_stSource, attributeOrElement(p_pAction, "tab_key"), Rule::kTabKeyUnknown,
                         std::string(szAction) + " names tab " + quoted(szTabKey) +
                             ", which no tab of the style carries: it changes nothing" +
                             didYouMean(nearestName(szTabKey, std::vector<std::string>(setTabKeys.begin(),
                                                                                       setTabKeys.end()))));

    // Delete is finished here. Its key stays in setTabKeys, which only gains keys while a file is
    // checked, so a later action that names the deleted tab is not reported.
    if (!isOneOf(szAction, kInsertingActions)) return;
    // The first child element is taken as the tab; further ones are not looked at.
    TiXmlElement* pTab = p_pAction->FirstChildElement();
    if (pTab == nullptr) {
        p_objContext.add(p_stSource, p_pAction, Rule::kActionWithoutTab,
                         std::string(szAction) + " carries no tab element: it changes nothing");
        return;
    }
    // The action reaches a tab of the style or of an earlier action.
    if (bKnowTabs && szTabKey != nullptr && setTabKeys.count(szTabKey) != 0)
        checkInsertedIds(p_stSource, p_pAction, pTab, *p_stTarget.pStyle, p_stTarget.mapIds, p_objContext);
    // The new key is entered after the action's own "tab_key" was checked, so an action cannot
    // satisfy itself. After an AddAfter that brings a tab with key "extra", later actions may name
    // "extra".
    const char* szNewKey = pTab->Attribute("key");
    if (szNewKey == nullptr)
        p_objContext.add(p_stSource, pTab, Rule::kTabMissingKey,
                         "tab <" + std::string(pTab->Value()) + "> has no \"key\": no later action can reach it");
    else
        setTabKeys.insert(szNewKey);
    // A new object for this tab: ids are compared within the tab alone, so two actions that bring
    // the same id are not reported as repeating each other.
    ParameterChecks objParams(p_stSource, p_objContext);
    objParams.run(pTab);
}

// ---- the device types that load a style ----

// A key the library reads for some device types, and what they lose without it.
struct DeviceNeed {
    // One entry becomes at most one finding. The key and strUse together identify it, and device
    // types that share both are gathered in vecTypes.
    u32 nKey;
    std::string strUse;   // after "device type(s) N load(s) FILE"
    std::string strLoss;  // after "no element of the style has id N"
    std::vector<int> vecTypes;
};

// The keys each controller of the device type reads when it loads the style:
// the thermal channel's own routes, an LPR device's night values, a fisheye
// device's rotation.
void addDeviceNeeds(const DeviceTraits& p_stTraits, bool p_bThermalChannel, std::vector<DeviceNeed>& p_vecNeeds) {
    // Adds a need or joins it to an equal one. If types 5 and 9 need the same key for the same
    // use, the result is one entry with both types. A type can arrive more than once because
    // several of its channels may load the same style, hence the search before push_back.
    const auto need = [&](u32 p_nKey, const std::string& p_strUse, const std::string& p_strLoss) {
        for (DeviceNeed& stNeed : p_vecNeeds) {
            if (stNeed.nKey != p_nKey || stNeed.strUse != p_strUse) continue;
            if (std::find(stNeed.vecTypes.begin(), stNeed.vecTypes.end(), p_stTraits.nDeviceType) ==
                stNeed.vecTypes.end())
                stNeed.vecTypes.push_back(p_stTraits.nDeviceType);
            return;
        }
        p_vecNeeds.push_back({p_nKey, p_strUse, p_strLoss, {p_stTraits.nDeviceType}});
    };
    // The three traits are tested independently, so a device type can add needs from more than one
    // of them.
    if (p_bThermalChannel)
        for (const ThermalChannelKey& stKey : g_astThermalChannelKeys)
            need(stKey.nKey,
                 "on the thermal channel, which applies id " + keyLabel(stKey.nKey) + " past the key-command map " +
                     thermalRouteWords(stKey.eRoute).szHow,
                 "the thermal channel offers no such setting");
    if (p_stTraits.bLpr)
        for (const KeyVal& stNight : g_astLprNightValues)
            need(stNight.key,
                 "and, unless its module's detail has (isInfrared=0) or (isInfrared=1), makes its night scheme "
                 "(scheme 1) with id " + keyLabel(stNight.key) + " set to " + std::to_string(stNight.value),
                 "the night scheme has no record to carry the night value");
    if (p_stTraits.bFisheye)
        need(KEY_FISHEYE_ROTATE,
             "and asks the video module whether the page shows id " + keyLabel(KEY_FISHEYE_ROTATE),
             "the page never offers the rotation");
}

}  // namespace

void lintStyleForDevices(Source& p_stSource, LintContext& p_objContext) {
    const TiXmlElement* pRoot = p_stSource.objDoc.RootElement();
    if (pRoot == nullptr) return;
    // Only the file name is compared with what the library loads, so the directory from which the
    // style is linted does not matter.
    const std::string strName = std::filesystem::path(p_stSource.pInput->strName).filename().string();
    std::vector<DeviceNeed> vecNeeds;
    unsigned nTypes = 0;
    const DeviceTraits* pTable = deviceTraitsTable(nTypes);
    for (unsigned i = 0; i < nTypes; ++i) {
        const DeviceTraits& stTraits = pTable[i];
        // Host channels count from 1 up to and including the device's number of channels. They are
        // mapped to the controller's channel id first, since that id decides the style file.
        for (int nHostChannel = 1; nHostChannel <= deviceChannels(stTraits.nDeviceType); ++nHostChannel) {
            const int nChannel = controllerChannelId(stTraits.nDeviceType, nHostChannel);
            const char* szStyle = nullptr;
            sysConfStyleFiles(stTraits.nDeviceType, nChannel, &szStyle, nullptr);
            if (std::filesystem::path(szStyle).filename().string() != strName) continue;
            // The thermal needs apply to channel 2 of a thermal device only; its other channel
            // ids, and channel 2 of other types, pass false.
            addDeviceNeeds(stTraits, stTraits.bThermal && nChannel == 2, vecNeeds);
        }
    }
    // A style that no device type loads, or whose devices need no special key, ends here before
    // its ids are collected.
    if (vecNeeds.empty()) return;
    const std::multimap<u32, StyleIdPlace> mapIds = styleIds(p_stSource);
    for (DeviceNeed& stNeed : vecNeeds) {
        // One element with the id in some tab meets the need; its value is not looked at.
        if (mapIds.count(stNeed.nKey) != 0) continue;
        // The types were gathered in table order; sorting makes the message list them by number.
        std::sort(stNeed.vecTypes.begin(), stNeed.vecTypes.end());
        const bool bOne = stNeed.vecTypes.size() == 1;
        p_objContext.add(p_stSource, pRoot, Rule::kDeviceKeyMissing,
                         std::string(bOne ? "device type " : "device types ") + joinInts(stNeed.vecTypes) +
                             (bOne ? " loads " : " load ") + strName + " " + stNeed.strUse +
                             "; no element of the style has id " + std::to_string(stNeed.nKey) + ": " +
                             stNeed.strLoss);
    }
}

void lintStyle(Source& p_stSource, LintContext& p_objContext) {
    TiXmlElement* pRoot = p_stSource.objDoc.RootElement();
    if (pRoot == nullptr) {
        p_objContext.add(p_stSource, 1, 1, Rule::kStyleNoTabs, "the style has no root element");
        return;
    }
    // Without tabs there are no parameters, and the factory set is empty.
    if (pRoot->FirstChildElement() == nullptr) {
        p_objContext.add(p_stSource, pRoot, Rule::kStyleNoTabs,
                         "<" + std::string(pRoot->Value()) +
                             "> has no tab: no parameter, an empty factory set, and diversity actions find nothing");
        // Stops here because an empty factory set would also fail the scheme key check, a second
        // finding with the same cause.
        return;
    }
    checkTabs(p_stSource, pRoot, p_objContext);
    // One object for the whole style, so an id that returns in another tab is found as a
    // duplicate.
    ParameterChecks objParams(p_stSource, p_objContext);
    objParams.run(pRoot);
    // Works on the set that the library derives from the style, so it can report the order and
    // number of records that the element checks above do not see.
    checkFactorySet(p_stSource, p_objContext);
}

// The style is optional. If it is null or was not parsed, the checks that need its tabs and ids
// are left out, and the conditions, action names and carried tabs are still checked.
void lintDiversity(Source& p_stSource, const Source* p_pStyle, LintContext& p_objContext) {
    MergeTarget stTarget;
    if (p_pStyle != nullptr && p_pStyle->bParsed) {
        stTarget.pStyle = p_pStyle;
        stTarget.setTabKeys = styleTabKeys(*p_pStyle);
        stTarget.mapIds = styleIds(*p_pStyle);
    }
    // The conditions are the top-level elements of the document, not children of one root, hence
    // the loop over the document itself. One stTarget serves them all, so a tab key given in an
    // earlier condition is known in the later ones and the order of the file matters.
    for (TiXmlElement* pCondition = p_stSource.objDoc.FirstChildElement(); pCondition != nullptr;
         pCondition = pCondition->NextSiblingElement()) {
        checkCondition(p_stSource, pCondition, p_objContext);
        for (TiXmlElement* pAction = pCondition->FirstChildElement(); pAction != nullptr;
             pAction = pAction->NextSiblingElement())
            checkAction(p_stSource, pAction, stTarget, p_objContext);
    }
}

}  // namespace sensorlint
