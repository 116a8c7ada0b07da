// Style diversity merge: the model-specific tab changes of the diversity file
// applied to the family's style, saved as the channel's merged style.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SensorDefs.h"
#include "SensorFile.h"
#include "StyleRules.h"
#include "XmlUtil.h"
#include "SensorDiag.h"
#include "SensorStorage.h"
#include "StyleMerge.h"
#include "platform/StringHandler.h"
#include "sensor.h"

namespace {

// Condition values agree when their first five characters do, so one listed
// value covers a family of sensor or lens names.
constexpr size_t kConditionMatchLen = 5;

// Replaces the style text by the file's content (length + 1 zeroed bytes).
void readBackStyle(const char* p_szFile, char** ui_style) {
    INT64 file_len = getFileLen(p_szFile);
    if (!SNS_ASSERT(file_len >= 0 && file_len <= kStyleFileMax, "filename(%s) file_len(%lld)\n", p_szFile,
                    static_cast<long long>(file_len)))
        file_len = 0;
    char* szNew = static_cast<char*>(realloc(*ui_style, static_cast<size_t>(file_len) + 1));
    if (!SNS_ASSERT(NULL != szNew, "file_len(%lld)\n", static_cast<long long>(file_len))) {
        // The old allocation is still valid and holds at least its terminator.
        if (*ui_style != nullptr) (*ui_style)[0] = '\0';
        return;
    }
    *ui_style = szNew;
    memset(*ui_style, 0, static_cast<size_t>(file_len) + 1);
    SNS_ASSERT_TEXT(loadFromFile(p_szFile, *ui_style, file_len) > 0, "loadFromFile(filename, *ui_style, file_len) > 0",
                    "");
}

// Replaces the style text by a copy of p_strText.
void replaceStyle(const std::string& p_strText, char** ui_style) {
    char* szNew = static_cast<char*>(realloc(*ui_style, p_strText.size() + 1));
    if (!SNS_ASSERT(NULL != szNew, "size(%zu)\n", p_strText.size())) {
        if (*ui_style != nullptr) (*ui_style)[0] = '\0';
        return;
    }
    *ui_style = szNew;
    memcpy(*ui_style, p_strText.c_str(), p_strText.size() + 1);
}

}  // namespace

// The module's detail field named by the attribute agrees with one of the
// listed values or with the whole list.
bool conditionMatches(const ModuleConfig* p_pstModuleConfig, const TiXmlAttribute* p_pAttr, char* p_szVal) {
    memset(p_szVal, 0, 10);
    if (p_pstModuleConfig == nullptr) return false;
    if (getDetailFieldToStr(p_pstModuleConfig->szDetail, p_pAttr->Name(), p_szVal) != 0) return false;
    std::vector<std::string> vecValues;
    StringHandler::split(p_pAttr->Value(), vecValues, ",");
    for (const std::string& strValue : vecValues)
        if (strncmp(strValue.c_str(), p_szVal, kConditionMatchLen) == 0) return true;
    return strncmp(p_pAttr->Value(), p_szVal, kConditionMatchLen) == 0;
}

int mergeStyle(int p_nChannelID, ModuleConfig* p_pstModuleConfig, char** ui_style, char* ui_styleDiversity) {
    mergeStyleSaving(p_nChannelID, p_pstModuleConfig, ui_style, ui_styleDiversity);
    return SNS_SUCCESS;
}

namespace {

// The attribute of a diversity condition that holds for the module (a
// condition holds when any one of its attributes matches), or null; nVal
// receives the module's value of the last attribute looked at.
const TiXmlAttribute* holdingAttribute(const ModuleConfig* p_pstModuleConfig, const TiXmlElement* node_first,
                                       char (&nVal)[10]) {
    const TiXmlAttribute* modi_attr = node_first->FirstAttribute();
    for (; modi_attr != nullptr; modi_attr = modi_attr->Next()) {
        SNS_TRACE_DBG("modi_attr->Name()(%s), modi_attr->Value()(%s)\n", modi_attr->Name(), modi_attr->Value());
        if (conditionMatches(p_pstModuleConfig, modi_attr, nVal)) break;
        SNS_TRACE_DBG("modi_attr->Name()(%s), modi_attr->Value()(%s) nVal(%s)\n", modi_attr->Name(),
                      modi_attr->Value(), nVal);
    }
    return modi_attr;
}

// The actions of a condition that holds, applied to the style in order.
void applyActions(TiXmlDocument& doc_style, const TiXmlElement* node_first, const TiXmlAttribute* modi_attr,
                  const char* nVal) {
    const TiXmlElement* node_second = node_first->FirstChildElement();
    if (!SNS_ASSERT_TEXT(NULL != node_second, "NULL != (node_second = node_first->FirstChildElement())", "")) return;
    for (; node_second != nullptr; node_second = node_second->NextSiblingElement()) {
        const char* szTabKey = node_second->Attribute("tab_key");
        SNS_TRACE_DBG("apply %s tab_key(%s): modi_attr->Name()(%s), modi_attr->Value()(%s) nVal(%s)\n",
                      node_second->Value(), szTabKey != nullptr ? szTabKey : "", modi_attr->Name(), modi_attr->Value(),
                      nVal);
        updateStyleTab(&doc_style, node_second->Value(), szTabKey, node_second->FirstChildElement());
        SNS_TRACE_DBG("applied %s: modi_attr->Name()(%s), modi_attr->Value()(%s) nVal(%s)\n", node_second->Value(),
                      modi_attr->Name(), modi_attr->Value(), nVal);
    }
}

// Every condition of the diversity document that holds, applied to the style.
void applyDiversity(TiXmlDocument& doc_style, const TiXmlDocument& doc_style_div,
                    const ModuleConfig* p_pstModuleConfig) {
    const TiXmlElement* node_first = doc_style_div.RootElement();
    if (!SNS_ASSERT_TEXT(NULL != node_first, "NULL != (node_first = doc_style_div.RootElement())", "")) return;
    for (; node_first != nullptr; node_first = node_first->NextSiblingElement()) {
        char nVal[10];
        const TiXmlAttribute* modi_attr = holdingAttribute(p_pstModuleConfig, node_first, nVal);
        if (modi_attr != nullptr) applyActions(doc_style, node_first, modi_attr, nVal);
    }
}

}  // namespace

bool mergeStyleSaving(int p_nChannelID, ModuleConfig* p_pstModuleConfig, char** ui_style, char* ui_styleDiversity) {
    if (!SNS_ASSERT(NULL != ui_style, "")) return false;
    TiXmlDocument doc_style;
    TiXmlDocument doc_style_div;
    for (TiXmlDocument* pDoc : {&doc_style, &doc_style_div}) untracked(*pDoc);
    SNS_ASSERT(parseXmlText(doc_style, *ui_style, TIXML_ENCODING_UTF8), "%s\n", doc_style.ErrorDesc());
    SNS_ASSERT(parseXmlText(doc_style_div, ui_styleDiversity, TIXML_ENCODING_UTF8), "%s\n", doc_style_div.ErrorDesc());
    applyDiversity(doc_style, doc_style_div, p_pstModuleConfig);

    char szCameraFile[100];
    snprintf(szCameraFile, sizeof(szCameraFile), storage::kMergedStyleFile, p_nChannelID);
    // A camera path the root refuses is not saved, as a failed save.
    std::string strFile;
    const bool bSaved = storage::resolveReported(szCameraFile, strFile) &&
                        SNS_ASSERT_TEXT(saveXmlFile(doc_style, strFile.c_str()), "doc_style.SaveFile(strFile.c_str())",
                                        "filename(%s)\n", strFile.c_str());

    std::string strMerged;
    // An unsaved merge needs the text itself; a saved one only for a trace that prints.
    const bool bTrace = sensordiag::traceEnabled(sensordiag::kTraceInfo);
    if (!bSaved || bTrace) printXmlDoc(doc_style, strMerged);
    if (bTrace) SNS_PRINT_KIND(sensordiag::kTraceInfo, sensordiag::kColourMagenta, "%s\n", strMerged.c_str());

    // An unsaved merge must not pick up a merged style left by an earlier run.
    if (bSaved)
        readBackStyle(strFile.c_str(), ui_style);
    else
        replaceStyle(strMerged, ui_style);
    return bSaved;
}

int updateStyleTab(TiXmlDocument* doc_style, const char* p_szAction, const char* p_szTabKey,
                   const TiXmlElement* p_pTab) {
    TiXmlElement* pRoot = (doc_style != nullptr) ? doc_style->RootElement() : nullptr;
    TiXmlElement* tab_node = (pRoot != nullptr) ? pRoot->FirstChildElement() : nullptr;
    if (!SNS_ASSERT_TEXT(NULL != tab_node, "NULL != (tab_node = doc_style->RootElement()->FirstChildElement())", ""))
        return 0;
    if (p_szTabKey == nullptr || p_szAction == nullptr) return 0;

    for (; tab_node != nullptr; tab_node = tab_node->NextSiblingElement()) {
        const char* szKey = tab_node->Attribute("key");
        if (szKey != nullptr && strcmp(szKey, p_szTabKey) == 0) break;
    }
    if (tab_node == nullptr) return 0;

    if (strcmp(p_szAction, "Modify") == 0) {
        if (p_pTab != nullptr && pRoot->InsertAfterChild(tab_node, *p_pTab) != nullptr) pRoot->RemoveChild(tab_node);
    } else if (strcmp(p_szAction, "AddAfter") == 0) {
        if (p_pTab != nullptr) pRoot->InsertAfterChild(tab_node, *p_pTab);
    } else if (strcmp(p_szAction, "Delete") == 0) {
        pRoot->RemoveChild(tab_node);
    }
    return 0;
}
