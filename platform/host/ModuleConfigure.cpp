// Host module configuration parser over TinyXML.
#include "platform/ModuleConfigure.h"

#include <sys/stat.h>
#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>

namespace {

std::string attributeOr(const TiXmlElement* p_pElem, const char* p_szName, const char* p_szDefault) {
    const char* szValue = p_pElem->Attribute(p_szName);
    return szValue != nullptr ? std::string(szValue) : std::string(p_szDefault);
}

// A missing or malformed id reads as 0; the module still takes its place in
// the list, since the list position is the channel.
u32 moduleIdOf(const TiXmlElement* p_pModule) {
    const char* szId = p_pModule->Attribute("id");
    if (szId == nullptr) return 0;
    errno = 0;
    char* pEnd = nullptr;
    const unsigned long nId = strtoul(szId, &pEnd, 10);
    if (0 != errno || pEnd == szId || '\0' != *pEnd || '-' == szId[0] || nId > 0xFFFFFFFFul) return 0;
    return static_cast<u32>(nId);
}

}  // namespace

bool ModuleConfigureParser::parse(const char* p_szPath, const std::string& p_strModel, const std::string& p_strCode,
                                  std::vector<ModuleConfigure>& p_vecList) {
    if (p_szPath == nullptr) return false;
    // TinyXML sizes its buffer from a seek to the end, which means nothing
    // for a directory; only a regular file is handed to it.
    struct stat stInfo;
    if (stat(p_szPath, &stInfo) != 0 || !S_ISREG(stInfo.st_mode)) return false;
    TiXmlDocument objDoc;
    if (!objDoc.LoadFile(p_szPath)) return false;
    const TiXmlElement* pRoot = objDoc.RootElement();
    if (pRoot == nullptr || pRoot->ValueStr() != "moduleConfig") return false;

    for (const TiXmlElement* pHw = pRoot->FirstChildElement("hardware"); pHw != nullptr;
         pHw = pHw->NextSiblingElement("hardware")) {
        const char* szModel = pHw->Attribute("model");
        if (szModel == nullptr || p_strModel != szModel) continue;
        const char* szCode = pHw->Attribute("code");
        if (szCode != nullptr && p_strCode != szCode) continue;
        for (const TiXmlElement* pModule = pHw->FirstChildElement("module"); pModule != nullptr;
             pModule = pModule->NextSiblingElement("module")) {
            ModuleConfigure objModule;
            objModule.setModuleId(moduleIdOf(pModule));
            objModule.setDetail(attributeOr(pModule, "detail", ""));
            objModule.setParameters(attributeOr(pModule, "parameters", ""));
            p_vecList.push_back(objModule);
        }
    }
    return true;
}
