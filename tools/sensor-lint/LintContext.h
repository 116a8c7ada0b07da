// What the checks of one run share: the parsed inputs, the private root, what
// the other files tell (the sensor's commands, the modules' detail texts), and
// the report they add to. Internal to sensor-lint.
#ifndef SENSOR_LINT_CONTEXT_H
#define SENSOR_LINT_CONTEXT_H

#include <tinyxml.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Lint.h"
#include "Report.h"
#include "Sandbox.h"
#include "platform/MachineInfo.h"
#include "platform/norv_types.h"

namespace sensorlint {

// Lines of the keys the host reads from a machine information file (0: none).
struct MachineLines {
    int nDeviceType = 0;
    int nHardwareModel = 0;
    int nHardwareCode = 0;
    std::string strDeviceType;  // the last deviceType value, as written
};

struct Source {
    size_t nIndex = 0;
    const LintInput* pInput = nullptr;
    FileKind eKind = FileKind::kAuto;
    bool bXml = false;     // read as XML (parsed or not)
    bool bParsed = false;  // well formed
    bool bContext = false;  // read from the data directory for another file's checks
    TiXmlDocument objDoc;
    // Machine information as the host reads it.
    bool bMachineRead = false;
    MachineInfo objMachine;
    MachineLines stMachineLines;
    std::vector<std::string> vecUnknownKeys;  // keys of the machine information none of its fields
};

class LintContext {
public:
    LintContext(Report& p_objReport, Sandbox& p_objSandbox) : m_objReport(p_objReport), m_objSandbox(p_objSandbox) {}

    void add(const Source& p_stSource, int p_nLine, int p_nColumn, Rule p_eRule, std::string p_strMessage);
    // At the node's position; 1:1 for a null node.
    void add(const Source& p_stSource, const TiXmlBase* p_pWhere, Rule p_eRule, std::string p_strMessage);

    Sandbox& sandbox() { return m_objSandbox; }

    // Dynamic commands the profile's simulated sensor reports, on any channel.
    std::set<u32> setIaCommands;
    // The detail text of every module of every module configuration input.
    std::vector<std::string> vecModuleDetails;
    bool bHaveModuleConfig = false;

private:
    Report& m_objReport;
    Sandbox& m_objSandbox;
};

// Channels a device is looked at for: the sensor's commands, the channels
// explained. A device has a handful of sensors.
constexpr int kMaxChannels = 8;

// ---- helpers shared by the checks ----
// The whole text is a decimal number in int range (a '-' first when allowed).
bool isDecimal(const char* p_szText, bool p_bAllowMinus);
// The text in double quotes, cut with "..." when long.
std::string quoted(const std::string& p_strText);
std::string joinInts(const std::vector<int>& p_vecValues);
// The attribute node of the element, for its position; the element when absent.
const TiXmlBase* attributeOrElement(const TiXmlElement* p_pElement, const char* p_szName);
// The key's name in the key-command map, "" for a key without an entry.
std::string keyName(u32 p_nKey);
// One channel, or two for a device type whose channel 2 loads a style of its
// own (the thermal sensor of a two-sensor device).
int deviceChannels(int p_nDeviceType);

// ---- checks, one per kind of file ----
void lintStyle(Source& p_stSource, LintContext& p_objContext);
// The style against every device type that loads it (by the library's own
// choice of files): the keys the type's controllers read.
void lintStyleForDevices(Source& p_stSource, LintContext& p_objContext);
// p_pStyle: the style the diversity file is merged into, when an input.
void lintDiversity(Source& p_stSource, const Source* p_pStyle, LintContext& p_objContext);
void lintMachineInfo(Source& p_stSource, LintContext& p_objContext);
void lintModuleConfig(Source& p_stSource, LintContext& p_objContext);
// The machine information against the module configuration.
void lintDevice(const Source& p_stMachine, const Source& p_stModules, LintContext& p_objContext);

// ---- explanation ----
struct ExplainInputs {
    const Source* pMachine;
    const Source* pModules;
    std::vector<const Source*> vecStyles;  // style and diversity inputs
    std::string strIaProfile;
    std::string strDataDir;
};
std::vector<ChannelExplain> explainDevice(const ExplainInputs& p_stInputs, LintContext& p_objContext);

}  // namespace sensorlint

#endif
