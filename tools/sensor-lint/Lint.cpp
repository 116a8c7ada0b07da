#include "Lint.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include "IaRecords.h"
#include "LintContext.h"
#include "SchemaCheck.h"
#include "StyleRules.h"
#include "XmlUtil.h"
#include "platform/IaSim.h"
#include "platform/ia_ioctrl.h"

namespace fs = std::filesystem;

namespace sensorlint {

namespace {

using Sources = std::vector<std::unique_ptr<Source>>;

// Device type values the pairing of style and diversity files is looked up
// for; the library's accepted types are all below.
constexpr int kDeviceTypeScan = 256;

std::string baseName(const std::string& p_strPath) { return fs::path(p_strPath).filename().string(); }

// XML when the first character after an optional UTF-8 byte order mark and
// blanks is '<'; a blank file by its name.
bool looksLikeXml(const LintInput& p_stInput) {
    const std::string& strText = p_stInput.strText;
    // compare() fails on a text shorter than the mark, so nPos stays in range. "\n <style>" is XML
    // by its '<', "deviceType=3" is not, and a text of blanks only falls through to the name test.
    size_t nPos = strText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    nPos = strText.find_first_not_of(" \t\r\n", nPos);
    if (nPos != std::string::npos) return strText[nPos] == '<';
    const std::string strName = p_stInput.strName;
    return strName.size() >= 4 && strName.compare(strName.size() - 4, 4, ".xml") == 0;
}

bool isActionName(const char* p_szName) {
    return strcmp(p_szName, "Modify") == 0 || strcmp(p_szName, "AddAfter") == 0 || strcmp(p_szName, "Delete") == 0;
}

// A style's tabs carry "key" and its parameters "id"; a diversity file's
// children are actions with "tab_key" whose tabs carry "key". Several
// top-level elements make a diversity file too.
FileKind xmlKindOf(const TiXmlDocument& p_objDoc) {
    const TiXmlElement* pRoot = p_objDoc.RootElement();
    if (pRoot == nullptr) return FileKind::kStyle;
    if (strcmp(pRoot->Value(), "moduleConfig") == 0) return FileKind::kModuleConfig;
    if (pRoot->NextSiblingElement() != nullptr) return FileKind::kDiversity;
    // Votes on the shape of the two levels below the root. A tab with "key" holding two elements
    // with "id" gives nStyle 3 and nDiversity 0; a Modify with "tab_key" holding one tab with
    // "key" gives nDiversity 2 and nStyle 0.
    int nStyle = 0;
    int nDiversity = 0;
    for (const TiXmlElement* pChild = pRoot->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        if (pChild->Attribute("tab_key") != nullptr || isActionName(pChild->Value())) ++nDiversity;
        if (pChild->Attribute("key") != nullptr) ++nStyle;
        for (const TiXmlElement* pGrand = pChild->FirstChildElement(); pGrand != nullptr;
             pGrand = pGrand->NextSiblingElement()) {
            if (pGrand->Attribute("id") != nullptr) ++nStyle;
            if (pGrand->Attribute("key") != nullptr) ++nDiversity;
        }
    }
    // A tie goes to style, and so does a root without children, at 0 to 0.
    return nDiversity > nStyle ? FileKind::kDiversity : FileKind::kStyle;
}

// Parses an XML input as the library does, and refuses it as the library
// refuses a text nested too deep when the device would not read it: longer
// than the library reads, or, for a module configuration (which the host's
// parser reads as a file load does, in the encoding the file declares),
// beyond the library's bounds in that reading.
bool parseAsTheDeviceReads(TiXmlDocument& p_objDoc, const std::string& p_strText, FileKind p_eKind) {
    const bool bReadable = static_cast<INT64>(p_strText.size()) <= kStyleFileMax;
    if (bReadable && parseXmlText(p_objDoc, p_strText.c_str(), TIXML_ENCODING_UTF8) &&
        (FileKind::kModuleConfig != (p_eKind == FileKind::kAuto ? xmlKindOf(p_objDoc) : p_eKind) ||
         xmlShapeWithinBounds(xmlFileShape(p_strText))))
        return true;
    if (p_objDoc.Error()) return false;
    p_objDoc.Clear();
    p_objDoc.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UTF8);
    return false;
}

std::unique_ptr<Source> readSource(size_t p_nIndex, const LintInput& p_stInput, LintContext& p_objContext) {
    auto pSource = std::make_unique<Source>();
    pSource->nIndex = p_nIndex;
    pSource->pInput = &p_stInput;
    pSource->eKind = p_stInput.eKind;
    pSource->bXml = pSource->eKind == FileKind::kAuto ? looksLikeXml(p_stInput) : pSource->eKind != FileKind::kMachineInfo;
    if (!pSource->bXml) {
        pSource->eKind = FileKind::kMachineInfo;
        return pSource;
    }
    // The library's own bounds decide before any parser sees the text.
    const XmlShape stShape = xmlShape(p_stInput.strText.c_str());
    if (stShape.nDepth > kXmlNestingMax) {
        reportTooDeep(*pSource, stShape.nDepth, p_objContext);
        return pSource;
    }
    if (stShape.nAttributes > kXmlAttributesMax) {
        reportTooWide(*pSource, stShape.nAttributes, p_objContext);
        return pSource;
    }
    // Columns count characters, a tab as one.
    pSource->objDoc.SetTabSize(1);
    pSource->bParsed = parseAsTheDeviceReads(pSource->objDoc, p_stInput.strText, pSource->eKind);
    if (!pSource->bParsed) {
        const TiXmlDocument& objDoc = pSource->objDoc;
        p_objContext.add(*pSource, objDoc.ErrorRow() > 0 ? objDoc.ErrorRow() : 1,
                         objDoc.ErrorCol() > 0 ? objDoc.ErrorCol() : 1, Rule::kXmlMalformed,
                         std::string("not well-formed XML: ") + objDoc.ErrorDesc());
        return pSource;
    }
    if (pSource->eKind == FileKind::kAuto) pSource->eKind = xmlKindOf(pSource->objDoc);
    return pSource;
}

bool loadIaCommands(const std::string& p_strProfile, LintContext& p_objContext, std::string& p_strError) {
    iasim::reset();
    iasim::setCallLogging(false);
    const bool bLoaded = iasim::loadProfile(p_strProfile, p_strError);
    for (int nChannel = 0; bLoaded && nChannel < kMaxChannels; ++nChannel) {
        ia_dynamic_params_cmds_st stCmds;
        memset(&stCmds, 0, sizeof(stCmds));
        // A channel whose request fails is skipped and is no error. Commands shared by several
        // channels end up once in the set.
        if (ia_ioctrl_v2(nChannel, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stCmds) != 0) continue;
        for (int i = 0; i < iaCmdCount(stCmds); ++i) p_objContext.setIaCommands.insert(static_cast<u32>(stCmds.cmd_list[i]));
    }
    iasim::reset();
    if (!bLoaded) p_strError = "IA profile " + p_strProfile + ": " + p_strError;
    return bLoaded;
}

// Fills the context before any per-file check runs, so a module configuration given last still
// counts for the files ahead of it. bHaveModuleConfig is set even when no module has a "detail",
// which keeps the two cases apart.
void collectModuleDetails(const Sources& p_vecSources, LintContext& p_objContext) {
    for (const auto& pSource : p_vecSources) {
        if (pSource->eKind != FileKind::kModuleConfig || !pSource->bParsed) continue;
        const TiXmlElement* pRoot = pSource->objDoc.RootElement();
        if (pRoot == nullptr) continue;
        p_objContext.bHaveModuleConfig = true;
        for (const TiXmlElement* pHw = pRoot->FirstChildElement("hardware"); pHw != nullptr;
             pHw = pHw->NextSiblingElement("hardware"))
            for (const TiXmlElement* pModule = pHw->FirstChildElement("module"); pModule != nullptr;
                 pModule = pModule->NextSiblingElement("module"))
                if (pModule->Attribute("detail") != nullptr) p_objContext.vecModuleDetails.push_back(pModule->Attribute("detail"));
    }
}

// The style the library merges a diversity file of this name into, by its
// own table of file sets; "" for a name the library does not load.
std::string partnerStyleName(const std::string& p_strDiversityName) {
    // Tries 256 types on 2 channels, 512 lookups at most, and the first match wins. An empty
    // result means that no file set has the name.
    for (int nType = 0; nType < kDeviceTypeScan; ++nType) {
        for (int nChannel = 1; nChannel <= 2; ++nChannel) {
            const char* szStyle = nullptr;
            const char* szDiversity = nullptr;
            sysConfStyleFiles(nType, nChannel, &szStyle, &szDiversity);
            if (baseName(szDiversity) == p_strDiversityName) return baseName(szStyle);
        }
    }
    return std::string();
}

// The style input a diversity input is merged into: the library's partner by
// name, else the only style input.
const Source* styleFor(const Source& p_stDiversity, const Sources& p_vecSources) {
    const std::string strPartner = partnerStyleName(baseName(p_stDiversity.pInput->strName));
    std::vector<const Source*> vecStyles;
    for (const auto& pSource : p_vecSources) {
        if (pSource->eKind != FileKind::kStyle) continue;
        if (!strPartner.empty() && baseName(pSource->pInput->strName) == strPartner) return pSource.get();
        if (!pSource->bContext) vecStyles.push_back(pSource.get());
    }
    return vecStyles.size() == 1 ? vecStyles[0] : nullptr;
}

bool haveNamed(const Sources& p_vecSources, FileKind p_eKind, const std::string& p_strName) {
    for (const auto& pSource : p_vecSources)
        if (pSource->eKind == p_eKind && baseName(pSource->pInput->strName) == p_strName) return true;
    return false;
}

bool haveKind(const Sources& p_vecSources, FileKind p_eKind) {
    for (const auto& pSource : p_vecSources)
        if (pSource->eKind == p_eKind) return true;
    return false;
}

bool isRegularFile(const std::string& p_strPath) {
    std::error_code objError;
    return fs::is_regular_file(p_strPath, objError);
}

// Files of the data directory that the inputs' checks need and the inputs do
// not give (the style a diversity file merges into, the module configuration
// machine information is matched in), read once for the run.
class ContextFiles {
public:
    ContextFiles(const LintSetup& p_stSetup, Sources& p_vecSources, LintContext& p_objContext)
        : m_stSetup(p_stSetup), m_vecSources(p_vecSources), m_objContext(p_objContext) {}

    void gather() {
        const size_t nInputs = m_vecSources.size();
        for (size_t i = 0; i < nInputs; ++i) {
            const Source& stSource = *m_vecSources[i];
            const std::string strName = baseName(stSource.pInput->strName);
            if (stSource.eKind == FileKind::kDiversity) {
                const std::string strStyle = partnerStyleName(strName);
                if (!strStyle.empty() && !haveNamed(m_vecSources, FileKind::kStyle, strStyle))
                    load("/style/" + strStyle, FileKind::kStyle);
            }
        }
        if (haveKind(m_vecSources, FileKind::kMachineInfo) && !haveKind(m_vecSources, FileKind::kModuleConfig))
            load(kDataModuleConfig, FileKind::kModuleConfig);
    }

private:
    void load(const std::string& p_strSub, FileKind p_eKind) {
        const std::string strPath = m_stSetup.strDataDir + p_strSub;
        LintInput stInput;
        if (!isRegularFile(strPath) || !readContextFile(strPath, stInput.strText)) return;
        stInput.strName = strPath;
        stInput.eKind = p_eKind;
        m_vecInputs.push_back(std::make_unique<LintInput>(std::move(stInput)));
        auto pSource = readSource(m_vecSources.size(), *m_vecInputs.back(), m_objContext);
        pSource->bContext = true;
        m_vecSources.push_back(std::move(pSource));
    }

    static bool readContextFile(const std::string& p_strPath, std::string& p_strText) {
        return readXmlFile(p_strPath.c_str(), p_strText);
    }

    static constexpr const char* kDataModuleConfig = "/moduleConfig/moduleConfig.xml";

    const LintSetup& m_stSetup;
    Sources& m_vecSources;
    LintContext& m_objContext;
    // The texts the context sources point at, alive as long as the run.
    std::vector<std::unique_ptr<LintInput>> m_vecInputs;
};

// The style and diversity files each channel of the device loads, present as
// an input or in the data directory.
void checkDeviceFiles(const Source& p_stMachine, const Sources& p_vecSources, const LintSetup& p_stSetup,
                      LintContext& p_objContext) {
    if (!p_stMachine.bMachineRead) return;
    const int nType = p_stMachine.objMachine.getDeviceType();
    const int nLine = p_stMachine.stMachineLines.nDeviceType > 0 ? p_stMachine.stMachineLines.nDeviceType : 1;
    for (int nChannel = 1; nChannel <= deviceChannels(nType); ++nChannel) {
        const char* szStyle = nullptr;
        const char* szDiversity = nullptr;
        sysConfStyleFiles(nType, nChannel, &szStyle, &szDiversity);
        const struct {
            std::string strName;
            FileKind eKind;
            const char* szSub;
            const char* szCost;
        } astFiles[] = {
            {baseName(szStyle), FileKind::kStyle, "/style/", "the channel gets an empty style and no parameter"},
            {baseName(szDiversity), FileKind::kDiversity, "/styleDiversity/", "no model difference is merged"},
        };
        for (const auto& stFile : astFiles) {
            if (haveNamed(p_vecSources, stFile.eKind, stFile.strName) ||
                isRegularFile(p_stSetup.strDataDir + stFile.szSub + stFile.strName))
                continue;
            p_objContext.add(p_stMachine, nLine, 1, Rule::kStyleFileMissing,
                             "device type " + std::to_string(nType) + " loads " + stFile.strName + " on channel " +
                                 std::to_string(nChannel) + ", which is neither given nor in " +
                                 p_stSetup.strDataDir + stFile.szSub + ": " + stFile.szCost);
        }
    }
}

void lintEachFile(Sources& p_vecSources, LintContext& p_objContext) {
    // Diversity files last: they are checked against the styles' tabs.
    for (auto& pSource : p_vecSources) {
        if ((pSource->bXml && !pSource->bParsed) || pSource->bContext) continue;
        switch (pSource->eKind) {
        case FileKind::kMachineInfo: lintMachineInfo(*pSource, p_objContext); break;
        case FileKind::kModuleConfig: lintModuleConfig(*pSource, p_objContext); break;
        case FileKind::kStyle: lintStyle(*pSource, p_objContext); break;
        default: break;
        }
    }
    for (auto& pSource : p_vecSources)
        if (pSource->eKind == FileKind::kDiversity && pSource->bParsed)
            lintDiversity(*pSource, styleFor(*pSource, p_vecSources), p_objContext);
}

const Source* sourceAt(const Sources& p_vecSources, int p_nIndex, FileKind p_eKind) {
    if (p_nIndex < 0 || static_cast<size_t>(p_nIndex) >= p_vecSources.size()) return nullptr;
    const Source* pSource = p_vecSources[static_cast<size_t>(p_nIndex)].get();
    return pSource->eKind == p_eKind ? pSource : nullptr;
}

// The named device, then every other machine information against the only
// module configuration.
void lintDevices(const Sources& p_vecSources, const Source* p_pMachine, const Source* p_pModules,
                 LintContext& p_objContext) {
    if (p_pMachine != nullptr && p_pModules != nullptr) lintDevice(*p_pMachine, *p_pModules, p_objContext);
    const Source* pOnlyModules = nullptr;
    int nModuleConfigs = 0;
    for (const auto& pSource : p_vecSources) {
        if (pSource->eKind != FileKind::kModuleConfig) continue;
        ++nModuleConfigs;
        pOnlyModules = pSource.get();
    }
    // With none there is nothing to check against, and with two the pairing is ambiguous. With
    // machines A and B and the pair A and M named, A is done above and the loop adds B alone, so
    // A's findings are not doubled.
    if (nModuleConfigs != 1) return;
    for (const auto& pSource : p_vecSources)
        if (pSource->eKind == FileKind::kMachineInfo && pSource.get() != p_pMachine)
            lintDevice(*pSource, *pOnlyModules, p_objContext);
}

}  // namespace

LintResult lint(const std::vector<LintInput>& p_vecInputs, const LintSetup& p_stSetup) {
    LintResult stResult;
    Sandbox objSandbox;
    if (!objSandbox.ready()) {
        stResult.strFailure = "cannot make a private host root in the temporary directory";
        return stResult;
    }
    LintContext objContext(stResult.objReport, objSandbox);
    if (!p_stSetup.strIaProfile.empty() && !loadIaCommands(p_stSetup.strIaProfile, objContext, stResult.strFailure))
        return stResult;

    std::string strSchemaError;
    if (!schemasReady(strSchemaError)) {
        stResult.strFailure = strSchemaError;
        return stResult;
    }

    Sources vecSources;
    for (size_t i = 0; i < p_vecInputs.size(); ++i) vecSources.push_back(readSource(i, p_vecInputs[i], objContext));
    // The schema first: what it reports, the other checks take as read.
    for (const auto& pSource : vecSources)
        if (pSource->bParsed) checkSchema(*pSource, objContext);
    ContextFiles objContextFiles(p_stSetup, vecSources, objContext);
    if (p_stSetup.bContext) objContextFiles.gather();
    collectModuleDetails(vecSources, objContext);
    lintEachFile(vecSources, objContext);
    if (p_stSetup.bContext)
        for (const auto& pSource : vecSources)
            if (pSource->eKind == FileKind::kStyle && pSource->bParsed && !pSource->bContext)
                lintStyleForDevices(*pSource, objContext);

    const Source* pMachine = sourceAt(vecSources, p_stSetup.nMachineInfo, FileKind::kMachineInfo);
    const Source* pModules = sourceAt(vecSources, p_stSetup.nModuleConfig, FileKind::kModuleConfig);
    lintDevices(vecSources, pMachine, pModules, objContext);
    if (p_stSetup.bContext && pMachine != nullptr) checkDeviceFiles(*pMachine, vecSources, p_stSetup, objContext);

    if (p_stSetup.bExplain && pMachine != nullptr && pModules != nullptr && pModules->bParsed) {
        ExplainInputs stInputs{pMachine, pModules, {}, p_stSetup.strIaProfile, p_stSetup.strDataDir};
        for (const auto& pSource : vecSources)
            // A malformed style is still what the library would load.
            if (pSource->bXml && pSource->eKind != FileKind::kModuleConfig) stInputs.vecStyles.push_back(pSource.get());
        stResult.vecExplain = explainDevice(stInputs, objContext);
    }
    return stResult;
}

}  // namespace sensorlint
