// Host module configuration of one camera channel, and its parser.
#ifndef NORV_MODULE_CONFIGURE_H
#define NORV_MODULE_CONFIGURE_H

#include <string>
#include <vector>

#include "platform/norv_types.h"

class ModuleConfigure {
public:
    ModuleConfigure() : m_nModuleId(0) {}
    u32 getModuleId() const { return m_nModuleId; }
    void setModuleId(u32 p_nId) { m_nModuleId = p_nId; }
    const std::string& getDetail() const { return m_strDetail; }
    void setDetail(const std::string& p_str) { m_strDetail = p_str; }
    const std::string& getParameters() const { return m_strParameters; }
    void setParameters(const std::string& p_str) { m_strParameters = p_str; }

private:
    u32 m_nModuleId;
    std::string m_strDetail;
    std::string m_strParameters;
};

// moduleConfig.xml:
//   <moduleConfig>
//     <hardware model="Hi3516AV200" code="A1">
//       <module id="3" detail="(max_scheme=4)(lensId=1)" parameters="..."/>
//     </hardware>
//   </moduleConfig>
// A <hardware> element without "code" matches any code. Modules of every
// matching <hardware> element are appended in document order.
class ModuleConfigureParser {
public:
    // p_szPath is a real path. Appends the modules for the model and code;
    // false when the file cannot be parsed.
    static bool parse(const char* p_szPath, const std::string& p_strModel, const std::string& p_strCode,
                      std::vector<ModuleConfigure>& p_vecList);
};

#endif
