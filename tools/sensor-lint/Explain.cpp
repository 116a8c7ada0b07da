// The explanation of a device: the library's own merge, dynamic style and
// factory set, run per channel in the private root with the IA stand-in
// configured from the sensor's profile.
#include "Explain.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "CameraPaths.h"
#include "LintContext.h"
#include "SensorFile.h"
#include "StyleRules.h"
#include "XmlUtil.h"
#include "platform/IaSim.h"
#include "platform/ModuleConfigure.h"
#include "sensor.h"

namespace fs = std::filesystem;

namespace sensorlint {

namespace {

using camerapaths::kMachineInfoFile;
using camerapaths::kModuleConfigFile;

// The flags init derives the factory layout with: WDR and LDC both shown.
constexpr bool kLayoutWdr = true;
// Both flags go to getDnaStyle and getFctData alike, so the pruned parameters and the factory keys
// of a channel describe the same layout.
constexpr bool kLayoutLdc = true;

std::string baseName(const std::string& p_strPath) { return fs::path(p_strPath).filename().string(); }

// Returns false for a missing path or a directory, without opening it. An empty regular file
// counts as read, with empty text.
bool readFile(const std::string& p_strPath, std::string& p_strText) {
    std::error_code objError;
    if (!fs::is_regular_file(p_strPath, objError)) return false;
    std::ifstream objIn(p_strPath, std::ios::binary);
    std::ostringstream objText;
    objText << objIn.rdbuf();
    p_strText = objText.str();
    return static_cast<bool>(objIn);
}

// The text the library finds at a style or diversity camera path: the input
// of that file name, else the data directory's file, else none.
struct StyleText {
    // Also empty when the source exists but has no content; strSource is what tells the two cases
    // apart.
    std::string strText;
    std::string strSource;  // "" when neither has it
};

// Matches on the file name alone, so an input "/tmp/new/Style_dome.xml" stands in for the camera's
// Style_dome.xml. Inputs are tried before the data directory, which lets a changed file be
// explained without installing it; of two inputs with the same name the first in vecStyles is
// taken.
StyleText styleTextFor(const std::string& p_strCameraPath, const char* p_szDataSub, const ExplainInputs& p_stInputs) {
    const std::string strName = baseName(p_strCameraPath);
    for (const Source* pSource : p_stInputs.vecStyles)
        if (baseName(pSource->pInput->strName) == strName) return {pSource->pInput->strText, pSource->pInput->strName};
    StyleText stText;
    const std::string strDataPath = p_stInputs.strDataDir + p_szDataSub + strName;
    // With no data directory the joined path would start at the file system root, so it is not
    // tried. The source is set just on a successful read.
    if (!p_stInputs.strDataDir.empty() && readFile(strDataPath, stText.strText)) stText.strSource = strDataPath;
    return stText;
}

// One parameter element as the diff sees it.
struct ParamView {
    // An absent value attribute is stored as "", the same as an empty one, so prunedParams sees no
    // difference between them.
    std::string strValue;
    bool bHasValue;
    // The index numbers of the direct children; a child without an index attribute is no option
    // and is skipped.
    std::vector<int> vecOptions;
};

// Parameter elements by (key, occurrence), in document order.
std::vector<std::pair<std::pair<u32, int>, ParamView>> paramViews(const std::string& p_strStyle) {
    TiXmlDocument objDoc;
    parseXmlText(objDoc, p_strStyle.c_str(), TIXML_ENCODING_UTF8);
    std::vector<std::pair<std::pair<u32, int>, ParamView>> vecViews;
    // Counts how often each key has been met, to keep repeated ids apart: two elements with id 12
    // become (12, 0) and (12, 1). Without the count the second would replace the first in the map
    // of prunedParams.
    std::map<u32, int> mapSeen;
    walkXmlElements(objDoc.RootElement(), false, [&](TiXmlElement* p_pElement) {
        const char* szId = p_pElement->Attribute("id");
        // An element without an id is no parameter, but parameters may lie below it, so the walk
        // goes on into its children.
        if (szId == nullptr) return kXmlDescend;
        const u32 nKey = static_cast<u32>(atoi(szId));
        const char* szValue = p_pElement->Attribute("value");
        ParamView stView{szValue != nullptr ? szValue : "", szValue != nullptr, {}};
        for (const TiXmlElement* pItem = p_pElement->FirstChildElement(); pItem != nullptr;
             pItem = pItem->NextSiblingElement())
            if (pItem->Attribute("index") != nullptr) stView.vecOptions.push_back(atoi(pItem->Attribute("index")));
        vecViews.push_back({{nKey, mapSeen[nKey]++}, stView});
        return kXmlDescend;
    });
    return vecViews;
}

// Compares the style before and after getDnaStyle, pairing elements by key and occurrence. For
// example, options 0, 1, 2 with value 2 that become options 0, 1 with value 1 give removed option
// 2 and the values "2" and "1". The loop runs over the merged style, so an element found just in
// the dynamic one is not reported.
std::vector<PrunedParam> prunedParams(const std::string& p_strMerged, const std::string& p_strDynamic) {
    const auto vecBefore = paramViews(p_strMerged);
    const auto vecAfter = paramViews(p_strDynamic);
    // Holds pointers into vecAfter, which therefore must stay alive and unchanged while the map is
    // used.
    std::map<std::pair<u32, int>, const ParamView*> mapAfter;
    for (const auto& stEntry : vecAfter) mapAfter[stEntry.first] = &stEntry.second;
    std::vector<PrunedParam> vecPruned;
    for (const auto& stEntry : vecBefore) {
        const ParamView& stBefore = stEntry.second;
        // Starts as "nothing changed", with both values taken from the merged style; the branches
        // below overwrite what differs.
        PrunedParam stPruned{stEntry.first.first, false, {}, stBefore.strValue, stBefore.strValue};
        auto itAfter = mapAfter.find(stEntry.first);
        if (itAfter == mapAfter.end()) {
            stPruned.bRemoved = true;
            // A removed parameter has no later value; without the clear it would carry its old
            // value as the new one.
            stPruned.strValueAfter.clear();
            vecPruned.push_back(stPruned);
            continue;
        }
        const ParamView& stAfter = *itAfter->second;
        for (int nOption : stBefore.vecOptions)
            if (std::find(stAfter.vecOptions.begin(), stAfter.vecOptions.end(), nOption) == stAfter.vecOptions.end())
                stPruned.vecRemovedOptions.push_back(nOption);
        stPruned.strValueAfter = stAfter.strValue;
        // A parameter that kept its options and value is dropped here, so an empty result means
        // that nothing was pruned.
        if (!stPruned.vecRemovedOptions.empty() || stBefore.strValue != stAfter.strValue) vecPruned.push_back(stPruned);
    }
    return vecPruned;
}

// The actions of the diversity text whose condition holds for the module, in
// the order the merge applies them.
std::vector<AppliedAction> appliedActions(const std::string& p_strDiversity, const ModuleConfig& p_stModule) {
    // Each top-level element of the text is a condition and its child elements are the actions.
    // One attribute that holds is enough for all of the condition's actions, and an element
    // without a matching attribute contributes none.
    std::vector<AppliedAction> vecActions;
    TiXmlDocument objDoc;
    parseXmlText(objDoc, p_strDiversity.c_str(), TIXML_ENCODING_UTF8);
    for (const TiXmlElement* pCondition = objDoc.FirstChildElement(); pCondition != nullptr;
         pCondition = pCondition->NextSiblingElement()) {
        const TiXmlAttribute* pHolds = nullptr;
        char szValue[10] = {0};
        // Stops at the first attribute that holds, so that pHolds and szValue belong to the same
        // comparison; going on would let a later attribute overwrite szValue.
        for (const TiXmlAttribute* pAttr = pCondition->FirstAttribute(); pAttr != nullptr && pHolds == nullptr;
             pAttr = pAttr->Next())
            if (conditionMatches(&p_stModule, pAttr, szValue)) pHolds = pAttr;
        if (pHolds == nullptr) continue;
        for (const TiXmlElement* pAction = pCondition->FirstChildElement(); pAction != nullptr;
             pAction = pAction->NextSiblingElement()) {
            const char* szTabKey = pAction->Attribute("tab_key");
            // Records the action together with the attribute that let it apply, so the output can
            // show the listed value beside the module's own.
            vecActions.push_back({pAction->Row(), pAction->Value(), szTabKey != nullptr ? szTabKey : "",
                                  pHolds->Name(), pHolds->Value(), szValue});
        }
    }
    return vecActions;
}

// Runs the library's steps for one channel: place the style and diversity files in the sandbox,
// merge them, derive the dynamic style and factory set, then compare the texts. The device type
// turns the host's channel number into the controller's, and the latter is what selects the files
// and goes into each library call.
ChannelExplain explainChannel(int p_nHostChannel, int p_nDeviceType, const ModuleConfigure& p_objModule,
                              const ExplainInputs& p_stInputs, LintContext& p_objContext) {
    ChannelExplain stExplain;
    stExplain.nHostChannel = p_nHostChannel;
    stExplain.nChannel = controllerChannelId(p_nDeviceType, p_nHostChannel);
    stExplain.nModuleId = p_objModule.getModuleId();
    stExplain.strDetail = p_objModule.getDetail();

    const char* szStyleFile = nullptr;
    const char* szDiversityFile = nullptr;
    sysConfStyleFiles(p_nDeviceType, stExplain.nChannel, &szStyleFile, &szDiversityFile);
    const StyleText stStyle = styleTextFor(szStyleFile, "/style/", p_stInputs);
    const StyleText stDiversity = styleTextFor(szDiversityFile, "/styleDiversity/", p_stInputs);
    stExplain.strStyleFile = szStyleFile;
    stExplain.strStyleSource = stStyle.strSource;
    stExplain.strDiversityFile = szDiversityFile;
    stExplain.strDiversitySource = stDiversity.strSource;
    Sandbox& objSandbox = p_objContext.sandbox();
    // Both files have to be in place before initSysConf. A text found nowhere is written too, as
    // an empty file, which matches the "nowhere (empty)" of the printed explanation.
    objSandbox.write(szStyleFile, stStyle.strText);
    objSandbox.write(szDiversityFile, stDiversity.strText);

    SysConfig stConf;
    std::string strMerged;
    std::string strDynamic;
    // The array has room for SNS_FCT_KEYVAL_MAX records; nFactory tells how many getFctData
    // filled, and just those are copied out below.
    KeyVal astFactory[SNS_FCT_KEYVAL_MAX];
    u32 nFactory = 0;
    {
        // Lives until the end of this block, so the muting covers the three library calls and is
        // over before the explanation is printed.
        MutedStdout objMute;
        initSysConf(stExplain.nChannel, p_objModule, &stConf);
        // Copies the merged style out of stConf, so that it can still be compared after
        // uinitSysConf; a null style becomes an empty string.
        strMerged = stConf.szUIStyle != nullptr ? stConf.szUIStyle : "";
        getDnaStyle(stExplain.nChannel, strMerged.c_str(), strDynamic, kLayoutWdr, kLayoutLdc);
        // The parameter takes a writable pointer, hence &strMerged[0] instead of c_str(); the
        // string's buffer is null-terminated either way.
        getFctData(stExplain.nChannel, &strMerged[0], astFactory, &nFactory, kLayoutWdr, kLayoutLdc);
    }
    // Has to run before uinitSysConf, because it reads the module configuration held in stConf.
    stExplain.vecActions = appliedActions(stDiversity.strText, stConf.moduleConfig);
    uinitSysConf(&stConf);
    stExplain.vecPruned = prunedParams(strMerged, strDynamic);
    for (u32 i = 0; i < nFactory; ++i) stExplain.vecFactoryKeys.push_back(astFactory[i].key);
    return stExplain;
}

// The simulated sensor is shared state behind free functions, so it is reset first to keep
// settings of an earlier run out. An empty path leaves it in that reset state.
void configureSensor(const std::string& p_strIaProfile) {
    iasim::reset();
    iasim::setCallLogging(false);
    std::string strError;
    if (!p_strIaProfile.empty()) iasim::loadProfile(p_strIaProfile, strError);
}

// Builds the words after "prunes". For a key 12 without a name the forms are "12: removed", "12:
// options 2 removed", "12: value 2 -> 1" and, with both changes, "12: options 2 removed, value 2
// -> 1".
std::string pruneText(const PrunedParam& p_stPruned) {
    std::string strText = std::to_string(p_stPruned.nKey);
    const std::string strName = keyName(p_stPruned.nKey);
    if (!strName.empty()) strText += " " + strName;
    if (p_stPruned.bRemoved) return strText + ": removed";
    // When options are listed the colon is already written here, which is why the value part below
    // begins with a comma in that case.
    if (!p_stPruned.vecRemovedOptions.empty()) strText += ": options " + joinInts(p_stPruned.vecRemovedOptions) + " removed";
    if (p_stPruned.strValueBefore != p_stPruned.strValueAfter)
        strText += std::string(p_stPruned.vecRemovedOptions.empty() ? ":" : ",") + " value " + p_stPruned.strValueBefore +
                   " -> " + p_stPruned.strValueAfter;
    return strText;
}

}  // namespace

// Gives one entry per module found for the device, in the parser's order, or none when
// machineinfo.ini could not be interpreted. pMachine is dereferenced without a test, and pModules
// once the machine is read, so the caller must set both.
std::vector<ChannelExplain> explainDevice(const ExplainInputs& p_stInputs, LintContext& p_objContext) {
    std::vector<ChannelExplain> vecExplain;
    Sandbox& objSandbox = p_objContext.sandbox();
    if (!p_stInputs.pMachine->bMachineRead) return vecExplain;
    const MachineInfo& objMachine = p_stInputs.pMachine->objMachine;
    objSandbox.write(kMachineInfoFile, p_stInputs.pMachine->pInput->strText);
    // Returns the location of the copy inside the sandbox, and the parser is given that path
    // rather than the camera's.
    const std::string strModules = objSandbox.write(kModuleConfigFile, p_stInputs.pModules->pInput->strText);
    std::vector<ModuleConfigure> vecModules;
    ModuleConfigureParser::parse(strModules.c_str(), objMachine.getHardwareModel(), objMachine.getHardwareCode(),
                                 vecModules);
    // Modules beyond kMaxChannels are dropped, since each remaining one is explained as a channel
    // of its own.
    if (vecModules.size() > static_cast<size_t>(kMaxChannels)) vecModules.resize(kMaxChannels);

    // Done once for the device, so its channels are all explained against the same sensor.
    configureSensor(p_stInputs.strIaProfile);
    // Host channels count from 1: the module at index 0 is explained as host channel 1.
    for (size_t i = 0; i < vecModules.size(); ++i)
        vecExplain.push_back(explainChannel(static_cast<int>(i) + 1, objMachine.getDeviceType(), vecModules[i],
                                            p_stInputs, p_objContext));
    // Clears the profile again, so that later users of the simulated sensor do not inherit this
    // device's settings.
    iasim::reset();
    return vecExplain;
}

// The host's number is added just when it differs from the controller's. Empty action and prune
// lists get a line of their own, so the reader can tell "nothing applies" from a section that was
// left out.
void printExplainText(const std::vector<ChannelExplain>& p_vecExplain, std::ostream& p_objOut) {
    for (const ChannelExplain& stChannel : p_vecExplain) {
        p_objOut << "channel " << stChannel.nChannel;
        if (stChannel.nHostChannel != stChannel.nChannel) p_objOut << " (host channel " << stChannel.nHostChannel << ")";
        p_objOut << ": module " << stChannel.nModuleId  << " \""
                 << stChannel.strDetail << "\"\n";
        p_objOut << "  style " << stChannel.strStyleFile << " from "
                 << (stChannel.strStyleSource.empty() ? "nowhere (empty)" : stChannel.strStyleSource) << "\n";
        p_objOut << "  diversity " << stChannel.strDiversityFile << " from "
                 << (stChannel.strDiversitySource.empty() ? "nowhere (empty)" : stChannel.strDiversitySource) << "\n";
        if (stChannel.vecActions.empty()) p_objOut << "  diversity actions: none applies\n";
        for (const AppliedAction& stAction : stChannel.vecActions)
            p_objOut << "  applies line " << stAction.nLine << ": " << stAction.strAction << " tab "
                     << quoted(stAction.strTabKey) << " (" << stAction.strField << "=" << quoted(stAction.strListed)
                     << " holds for " << stAction.strField << "=" << stAction.strDetailValue << ")\n";
        if (stChannel.vecPruned.empty()) p_objOut << "  dynamic style: nothing pruned\n";
        for (const PrunedParam& stPruned : stChannel.vecPruned) p_objOut << "  prunes " << pruneText(stPruned) << "\n";
        // Shows how full the factory set is: 40 keys print as "40 of" the capacity, followed by
        // the keys in the order getFctData delivered them.
        p_objOut << "  factory set: " << stChannel.vecFactoryKeys.size() << " of " << SNS_FCT_KEYVAL_MAX << " records:";
        for (u32 nKey : stChannel.vecFactoryKeys) p_objOut << ' ' << nKey;
        p_objOut << "\n";
    }
}

// Carries the same facts as the text form, but leaves their reading to the consumer: both channel
// numbers are present even when equal, and a style found nowhere has an empty "from".
nlohmann::ordered_json explainToJson(const std::vector<ChannelExplain>& p_vecExplain) {
    nlohmann::ordered_json objChannels = nlohmann::ordered_json::array();
    for (const ChannelExplain& stChannel : p_vecExplain) {
        // Created as an array on purpose: a default-constructed JSON value is null, so a channel
        // without actions would print null instead of [].
        nlohmann::ordered_json objActions = nlohmann::ordered_json::array();
        for (const AppliedAction& stAction : stChannel.vecActions)
            objActions.push_back({{"line", stAction.nLine},
                                  {"action", stAction.strAction},
                                  {"tab_key", stAction.strTabKey},
                                  {"field", stAction.strField},
                                  {"listed", stAction.strListed},
                                  {"detail_value", stAction.strDetailValue}});
        nlohmann::ordered_json objPruned = nlohmann::ordered_json::array();
        for (const PrunedParam& stPruned : stChannel.vecPruned)
            objPruned.push_back({{"key", stPruned.nKey},
                                 {"name", keyName(stPruned.nKey)},
                                 {"removed", stPruned.bRemoved},
                                 {"removed_options", stPruned.vecRemovedOptions},
                                 {"value_before", stPruned.strValueBefore},
                                 {"value_after", stPruned.strValueAfter}});
        // A braced list whose elements are all pairs starting with a string becomes a JSON object,
        // and ordered_json keeps the members in the order written here. An element of another
        // shape would turn the whole list into an array.
        objChannels.push_back({{"channel", stChannel.nChannel},
                               {"host_channel", stChannel.nHostChannel},
                               {"module_id", stChannel.nModuleId},
                               {"detail", stChannel.strDetail},
                               {"style", {{"file", stChannel.strStyleFile}, {"from", stChannel.strStyleSource}}},
                               {"diversity", {{"file", stChannel.strDiversityFile}, {"from", stChannel.strDiversitySource}}},
                               {"actions", objActions},
                               {"pruned", objPruned},
                               {"factory", {{"size", stChannel.vecFactoryKeys.size()},
                                            {"capacity", SNS_FCT_KEYVAL_MAX},
                                            {"keys", stChannel.vecFactoryKeys}}}});
    }
    return objChannels;
}

}  // namespace sensorlint
