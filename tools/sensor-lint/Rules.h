// The rules of sensor-lint: one row each, with its name (as printed in
// brackets), its level and what it catches.
#ifndef SENSOR_LINT_RULES_H
#define SENSOR_LINT_RULES_H

#include <cstddef>

namespace sensorlint {

enum class Severity { kWarning, kError };

enum class Rule {
    kXmlMalformed,
    kStyleNoTabs,
    kTabMissingKey,
    kTabDuplicateKey,
    kIdNotDecimal,
    kIdUnknown,
    kIdDuplicate,
    kValueMissing,
    kValueNotDecimal,
    kIndexNotDecimal,
    kIndexDuplicate,
    kDefaultNotAnOption,
    kFactorySetOverflow,
    kSchemeKeysNotFirst,
    kConditionFieldUnknown,
    kConditionNoActions,
    kActionUnknown,
    kTabKeyUnknown,
    kActionWithoutTab,
    kDeviceTypeInvalid,
    kMachineInfoKeyUnknown,
    kHardwareUnmatched,
    kHardwareTooFewModules,
    kModuleConfigRoot,
    kDetailMalformed,
    kDetailFieldShadowed,
    kMaxSchemeRange,
    kXmlTooDeep,
    kXmlTooWide,
    kSchemaElement,
    kSchemaAttribute,
    kSchemaValue,
    kRangeInverted,
    kValueOutOfRange,
    kOptionsOverIaList,
    kModuleDuplicate,
    kHardwareDuplicate,
    kMachineInfoKeyMissing,
    kStyleFileMissing,
    kDiversityIdDuplicate,
    kDeviceKeyMissing,
};

struct RuleInfo {
    Rule eRule;
    const char* szName;
    Severity eSeverity;
    const char* szSummary;
    // What --explain-rule adds: why it matters and how to fix it.
    const char* szFix;
};

extern const RuleInfo g_astRules[];
extern const size_t g_nRuleCount;

const RuleInfo& ruleInfo(Rule p_eRule);
// The rule of that name, nullptr for none.
const RuleInfo* ruleNamed(const char* p_szName);
const char* severityName(Severity p_eSeverity);

}  // namespace sensorlint

#endif
