// sensor-lint's checks over the device files, run with the library's own
// readers: texts in, findings (and, when asked, the explanation of what the
// merge, the dynamic style and the factory set make of a device) out.
#ifndef SENSOR_LINT_LINT_H
#define SENSOR_LINT_LINT_H

#include <string>
#include <vector>

#include "Explain.h"
#include "Report.h"

namespace sensorlint {

enum class FileKind { kAuto, kStyle, kDiversity, kMachineInfo, kModuleConfig };

struct LintInput {
    std::string strName;  // as printed in findings
    std::string strText;
    FileKind eKind = FileKind::kAuto;  // kAuto: recognised by content
};

struct LintSetup {
    // The device of --profile or --machineinfo/--module-config: indexes of its
    // two files among the inputs, or -1. Without one, each machine information
    // input is checked against the module configuration when the inputs hold
    // exactly one.
    int nMachineInfo = -1;
    int nModuleConfig = -1;
    // ia.profile for the IA stand-in: the sensor's dynamic commands count as
    // known ids, and --explain prunes with them. Empty: a sensor without any.
    std::string strIaProfile;
    // Where --explain finds a style or diversity file that no input gives
    // (<dir>/style/, <dir>/styleDiversity/).
    std::string strDataDir;
    bool bExplain = false;
    // Check each file in its context from the data directory (--data or
    // --profile): a diversity file against the style it merges into, machine
    // information against the module configuration, a style against the
    // diversity file merged into it, and the device type's files present.
    bool bContext = false;
};

struct LintResult {
    Report objReport;
    std::vector<ChannelExplain> vecExplain;
    // Set when the run could not be made (a bad IA profile, no private root).
    std::string strFailure;
};

LintResult lint(const std::vector<LintInput>& p_vecInputs, const LintSetup& p_stSetup);

}  // namespace sensorlint

#endif
