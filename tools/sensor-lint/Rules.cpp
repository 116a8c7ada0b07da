/*
 * Holds the table that gives each rule its printed name, severity and summary, and the lookups
 * that go with it. A check passes just a Rule value with its finding; ruleInfo() uses that value
 * as the row index, and the report takes name and severity from the row. Adding a rule takes an
 * enumerator and a row at the same place in both lists, or the rows after it would answer for the
 * wrong rules. The name also orders findings at one position, so renaming a rule can change the
 * output order.
 */
#include "Rules.h"

namespace sensorlint {

// In the order of the Rule enumeration; ruleInfo() relies on it.
const RuleInfo g_astRules[] = {
    {Rule::kXmlMalformed, "xml-malformed", Severity::kError,
     "the XML is not well formed: the library parses what comes before the error"},
    {Rule::kStyleNoTabs, "style-no-tabs", Severity::kError,
     "the style's root element has no tab: every diversity action finds nothing"},
    {Rule::kTabMissingKey, "tab-missing-key", Severity::kWarning,
     "a tab without \"key\": no diversity action can reach it"},
    {Rule::kTabDuplicateKey, "tab-duplicate-key", Severity::kError,
     "two tabs with one \"key\": diversity actions only ever touch the first"},
    {Rule::kIdNotDecimal, "id-not-decimal", Severity::kError,
     "an \"id\" that is not a decimal number: the library reads another key"},
    {Rule::kIdUnknown, "id-unknown", Severity::kWarning,
     "an \"id\" that is not in the key-command map, pairs with no key of it and is no IA command the sensor "
     "reports: the value goes to the IA library as a command of that number"},
    {Rule::kIdDuplicate, "id-duplicate", Severity::kError,
     "one \"id\" on two elements: two records of one key in the factory set"},
    {Rule::kValueMissing, "value-missing", Severity::kError,
     "an element with \"id\" and no \"value\": the key drops out of the factory set and every scheme file"},
    {Rule::kValueNotDecimal, "value-not-decimal", Severity::kError,
     "a \"value\" that is not a decimal number: the factory value becomes what atoi makes of it"},
    {Rule::kIndexNotDecimal, "index-not-decimal", Severity::kError,
     "an option child without a decimal \"index\": the dynamic style stops at it, or reads another option"},
    {Rule::kIndexDuplicate, "index-duplicate", Severity::kError, "two options of one parameter with one \"index\""},
    {Rule::kDefaultNotAnOption, "default-not-an-option", Severity::kError,
     "a parameter's \"value\" is none of its options"},
    {Rule::kFactorySetOverflow, "factory-set-overflow", Severity::kError,
     "more parameters than the factory set holds (170): the ones after are dropped"},
    {Rule::kSchemeKeysNotFirst, "scheme-keys-not-first", Severity::kError,
     "the scheme keys 8000 to 8004 missing or not the first five factory records: the scheme files' time "
     "window would not sit in records 1 to 4"},
    {Rule::kConditionFieldUnknown, "condition-field-unknown", Severity::kWarning,
     "a condition attribute that names no detail field of any module of the module configuration"},
    {Rule::kConditionNoActions, "condition-no-actions", Severity::kWarning,
     "a condition without actions: when it holds the merge reports it and changes nothing"},
    {Rule::kActionUnknown, "action-unknown", Severity::kError,
     "an action other than Modify, AddAfter and Delete: the merge ignores it"},
    {Rule::kTabKeyUnknown, "tab-key-unknown", Severity::kError,
     "an action without \"tab_key\", or one that no tab of the style carries: the action does nothing"},
    {Rule::kActionWithoutTab, "action-without-tab", Severity::kError,
     "Modify or AddAfter without a tab element: the action does nothing"},
    {Rule::kDeviceTypeInvalid, "device-type-invalid", Severity::kError,
     "no valid deviceType: the file is rejected, or the library reports the type and takes the dome style"},
    {Rule::kMachineInfoKeyUnknown, "machineinfo-key-unknown", Severity::kWarning,
     "a key the machine information does not know, or a line that is no key=value: ignored"},
    {Rule::kHardwareUnmatched, "hardware-unmatched", Severity::kError,
     "hardwareModel and hardwareCode match no hardware element of the module configuration: no channel gets "
     "a module"},
    {Rule::kHardwareTooFewModules, "hardware-too-few-modules", Severity::kError,
     "the matching hardware element has fewer modules than the device type has channels"},
    {Rule::kModuleConfigRoot, "module-config-root", Severity::kError,
     "the module configuration's root is not <moduleConfig>: the host reads no module"},
    {Rule::kDetailMalformed, "detail-malformed", Severity::kError,
     "a module's \"detail\" that does not parse into (name=value) groups"},
    {Rule::kDetailFieldShadowed, "detail-field-shadowed", Severity::kWarning,
     "a detail field that the library reads from an earlier field whose name contains its own"},
    {Rule::kMaxSchemeRange, "max-scheme-range", Severity::kError, "\"max_scheme\" outside 2 to 16"},
};
// The header declares g_astRules without a size, so sizeof does not work on it in other sources
// and the count is exported beside it.
const size_t g_nRuleCount = sizeof(g_astRules) / sizeof(g_astRules[0]);
// kMaxSchemeRange is 26 as the last enumerator, so the table must have 27 rows. A forgotten or
// doubled row stops the build; two swapped rows do not, as just the number is compared. A rule
// appended after kMaxSchemeRange has to take its place in this test.
static_assert(sizeof(g_astRules) / sizeof(g_astRules[0]) == static_cast<size_t>(Rule::kMaxSchemeRange) + 1,
              "one row per rule, in enumeration order");

// Indexes directly, without a search: kIdUnknown is 5 and gives the sixth row, "id-unknown". The
// value has to be one of the enumerators, as no range is tested and the row's own eRule is not
// compared. The reference stays valid for the whole run of the program.
const RuleInfo& ruleInfo(Rule p_eRule) { return g_astRules[static_cast<size_t>(p_eRule)]; }

// One test tells the two levels apart, so a third Severity would print as "warning" until it gets
// a case here.
const char* severityName(Severity p_eSeverity) { return p_eSeverity == Severity::kError ? "error" : "warning"; }

}  // namespace sensorlint
