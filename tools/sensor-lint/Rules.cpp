/*
 * Holds the fixed table that describes every lint rule: its enumerator, the name printed in
 * findings, its severity, what the finding means and how to cure it. The table is read in two
 * directions, by enumerator through direct indexing and by name through a linear search, and both
 * hand out the table's own rows, not copies. Indexing works only while the rows stand in
 * enumeration order, so a new rule needs its enumerator and its row at the same place. Nothing
 * here changes after start-up, so the lookups can be called in any order.
 */
#include "Rules.h"

#include <cstring>

namespace sensorlint {

// In the order of the Rule enumeration; ruleInfo() relies on it.
const RuleInfo g_astRules[] = {
    {Rule::kXmlMalformed, "xml-malformed", Severity::kError,
     "the XML is not well formed: the library parses what comes before the error",
     "Fix the text at the position given. TinyXML reads some texts that editors and the page's parser reject "
     "(libxml2's message then says why); the device files are plain XML for both."},
    {Rule::kStyleNoTabs, "style-no-tabs", Severity::kError,
     "the style's root element has no tab: every diversity action finds nothing",
     "Give the root <sensor> its <tab key=\"...\"> children, the scheme tab first."},
    {Rule::kTabMissingKey, "tab-missing-key", Severity::kWarning,
     "a tab without \"key\": no diversity action can reach it",
     "Add key=\"...\", unique among the style's tabs, so a diversity file can modify or delete the tab."},
    {Rule::kTabDuplicateKey, "tab-duplicate-key", Severity::kError,
     "two tabs with one \"key\": diversity actions only ever touch the first",
     "Rename one of the two keys (and the diversity actions meant for it)."},
    {Rule::kIdNotDecimal, "id-not-decimal", Severity::kError,
     "an \"id\" that is not a decimal number: the library reads another key",
     "Write the key as plain decimal digits, as the key-command map lists it."},
    {Rule::kIdUnknown, "id-unknown", Severity::kError,
     "an \"id\" that is not in the key-command map, pairs with no key of it and is no IA command the sensor "
     "reports: the value goes to the IA library as a command of that number",
     "Use a key of the key-command map (the message names the nearest), or give the sensor's ia.profile with "
     "--profile or --ia-profile when the key is one of its dynamic commands."},
    {Rule::kIdDuplicate, "id-duplicate", Severity::kError,
     "one \"id\" on two elements: two records of one key in the factory set",
     "Keep one element per key; a diversity tab replaces a tab with Modify rather than adding its keys again."},
    {Rule::kValueMissing, "value-missing", Severity::kError,
     "an element with \"id\" and no \"value\": the key drops out of the factory set and every scheme file",
     "Add value=\"...\" with the factory default."},
    {Rule::kValueNotDecimal, "value-not-decimal", Severity::kError,
     "a \"value\" that is not a decimal number: the factory value becomes what atoi makes of it",
     "Write the factory value as a decimal int."},
    {Rule::kIndexNotDecimal, "index-not-decimal", Severity::kError,
     "an option child without a decimal \"index\": the dynamic style stops at it, or reads another option",
     "Give every option item a decimal index=\"...\", the value it stands for."},
    {Rule::kIndexDuplicate, "index-duplicate", Severity::kError, "two options of one parameter with one \"index\"",
     "Each option of a parameter stands for its own value; remove or renumber the second."},
    {Rule::kDefaultNotAnOption, "default-not-an-option", Severity::kError,
     "a parameter's \"value\" is none of its options",
     "Make \"value\" one of the option indexes (100 keeps the sensor's default on the override keys)."},
    {Rule::kFactorySetOverflow, "factory-set-overflow", Severity::kError,
     "more parameters than the factory set holds (170): the ones after are dropped",
     "Remove parameters, or move model-specific ones into the diversity file."},
    {Rule::kSchemeKeysNotFirst, "scheme-keys-not-first", Severity::kError,
     "the scheme keys 8000 to 8004 missing or not the first five factory records: the scheme files' time "
     "window would not sit in records 1 to 4",
     "Put the scheme tab with the keys 8000 to 8004, in that order, first in the style."},
    {Rule::kConditionFieldUnknown, "condition-field-unknown", Severity::kWarning,
     "a condition attribute that names no detail field of any module of the module configuration",
     "Name a detail field of the modules (max_scheme, lensId, sensorType, isInfrared...), spelt as in the "
     "module configuration."},
    {Rule::kConditionNoActions, "condition-no-actions", Severity::kWarning,
     "a condition without actions: when it holds the merge reports it and changes nothing",
     "Give the condition its Modify, AddAfter or Delete children, or remove it."},
    {Rule::kActionUnknown, "action-unknown", Severity::kError,
     "an action other than Modify, AddAfter and Delete: the merge ignores it",
     "Use one of Modify, AddAfter, Delete, spelt with those capitals."},
    {Rule::kTabKeyUnknown, "tab-key-unknown", Severity::kError,
     "an action without \"tab_key\", or one that no tab of the style carries: the action does nothing",
     "Name the key of a tab of the style the file merges into (or of a tab an earlier action inserts)."},
    {Rule::kActionWithoutTab, "action-without-tab", Severity::kError,
     "Modify or AddAfter without a tab element: the action does nothing",
     "Put the complete <tab> the action inserts inside it."},
    {Rule::kDeviceTypeInvalid, "device-type-invalid", Severity::kError,
     "no valid deviceType: the file is rejected, or the library reports the type and takes the dome style",
     "Write deviceType=N with N one of the values the message lists."},
    {Rule::kMachineInfoKeyUnknown, "machineinfo-key-unknown", Severity::kWarning,
     "a key the machine information does not know, or a line that is no key=value: ignored",
     "Use deviceType, hardwareModel and hardwareCode (the message names the nearest)."},
    {Rule::kHardwareUnmatched, "hardware-unmatched", Severity::kError,
     "hardwareModel and hardwareCode match no hardware element of the module configuration: no channel gets "
     "a module",
     "Make hardwareModel and hardwareCode those of a <hardware> of the module configuration, or add one."},
    {Rule::kHardwareTooFewModules, "hardware-too-few-modules", Severity::kError,
     "the matching hardware element has fewer modules than the device type has channels",
     "Give the <hardware> one <module> per channel, in channel order."},
    {Rule::kModuleConfigRoot, "module-config-root", Severity::kError,
     "the module configuration's root is not <moduleConfig>: the host reads no module",
     "Name the root element <moduleConfig>."},
    {Rule::kDetailMalformed, "detail-malformed", Severity::kError,
     "a module's \"detail\" that does not parse into (name=value) groups",
     "Write the detail as (name=value) groups with nothing between them."},
    {Rule::kDetailFieldShadowed, "detail-field-shadowed", Severity::kWarning,
     "a detail field that the library reads from an earlier field whose name contains its own",
     "Put the field before the one whose name contains it."},
    {Rule::kMaxSchemeRange, "max-scheme-range", Severity::kError, "\"max_scheme\" outside 2 to 16",
     "Give max_scheme a value from 2 (a day and a night scheme) to 16."},
    {Rule::kXmlTooDeep, "xml-too-deep", Severity::kError,
     "elements nested deeper than the library parses (64 levels): the library reads nothing of the file",
     "Device files nest four levels (root, tab, parameter, option); find the unclosed or runaway element at "
     "the position given."},
    {Rule::kXmlTooWide, "xml-too-wide", Severity::kError,
     "an element with more attributes than the library parses on one element (64): the library reads nothing "
     "of the file",
     "Device files carry a handful of attributes per element; find the runaway or repeated attributes at the "
     "position given."},
    {Rule::kSchemaElement, "schema-element", Severity::kError,
     "an element the file's schema does not allow there: a misspelt or misplaced element",
     "Use the element the message names; the schemas (installed with the tool, shown in docs/device-files.md) "
     "list every element of each file."},
    {Rule::kSchemaAttribute, "schema-attribute", Severity::kError,
     "an attribute the file's schema does not allow on that element, or a required one missing: a misspelt "
     "attribute is read by nobody",
     "Use the attribute the message names (\"did you mean\" is the nearest the schema allows)."},
    {Rule::kSchemaValue, "schema-value", Severity::kError,
     "an attribute value outside its schema type: not one of the enumeration, outside the range, not a number",
     "Use one of the values the message lists, or a value within the bound it names."},
    {Rule::kRangeInverted, "range-inverted", Severity::kError,
     "a parameter whose \"min\" is above its \"max\": the page's control has no value to offer",
     "Swap the two, or correct the one that is wrong."},
    {Rule::kValueOutOfRange, "value-out-of-range", Severity::kError,
     "a parameter's \"value\" outside its \"min\" to \"max\": the page refuses its own factory value",
     "Make the factory value lie within min and max, or widen the range."},
    {Rule::kOptionsOverIaList, "options-over-ia-list", Severity::kError,
     "more options under one parameter than the IA library can list (64): the dynamic style cannot keep them "
     "all",
     "Keep at most 64 options per parameter."},
    {Rule::kModuleDuplicate, "module-duplicate", Severity::kError,
     "two modules with one \"id\" under one <hardware>: two channels claim the same sensor module",
     "Give each module of a hardware its own id; a channel is the module's place in the list."},
    {Rule::kHardwareDuplicate, "hardware-duplicate", Severity::kError,
     "two <hardware> elements with one model and code: the host takes the first and never reads the second",
     "Merge the two, or correct the model or code of one."},
    {Rule::kMachineInfoKeyMissing, "machineinfo-key-missing", Severity::kError,
     "no hardwareModel or hardwareCode line: the host matches the machine to no <hardware>, or to the wrong one",
     "Add the missing key=value line; the module configuration lists the models and codes."},
    {Rule::kStyleFileMissing, "style-file-missing", Severity::kError,
     "a style or diversity file that the device type loads is neither given nor in the data directory: the "
     "channel gets an empty style",
     "Give the file on the command line, or add it under the data directory's style/ or styleDiversity/."},
    {Rule::kDiversityIdDuplicate, "diversity-id-duplicate", Severity::kError,
     "a tab that a Modify or AddAfter inserts carries an id that another tab of the style already has: the merged "
     "style holds the key twice, the factory set gets two records of it and the dynamic style's lookups take the "
     "last",
     "Move the parameter: drop it from the style's other tab (or modify that tab too), or leave it out of the "
     "inserted tab. A Modify replaces its own tab, so ids of the tab it names may repeat."},
    {Rule::kDeviceKeyMissing, "device-key-missing", Severity::kWarning,
     "with the data directory, a style that a device type loads lacks a key the library reads for that type: the "
     "thermal channel's own routes (mirror, stabilisation, colour mode, temperature strip), an LPR device's night "
     "values, a fisheye device's rotation",
     "Add the parameter to the style (or to every diversity tab the device's modules get), or check that the "
     "device type in the device table is the one meant; the message names the types and what they lose."},
};
// Derived from the table itself, so adding or removing a row changes the count with no second
// edit. It has to follow the initialiser, because sizeof needs the array's full length.
const size_t g_nRuleCount = sizeof(g_astRules) / sizeof(g_astRules[0]);
// Stops the build when a rule has an enumerator but no row, or a row but no enumerator, which
// would shift or overrun the indexing in ruleInfo(). With kDeviceKeyMissing as the last enumerator
// at value 40, the table must have 41 rows. A rule appended after it has to be named here in its
// place. Only the number of rows is compared: two rows in swapped order still compile and would
// give each rule the other's name, severity and texts, so the order is kept by hand.
static_assert(sizeof(g_astRules) / sizeof(g_astRules[0]) == static_cast<size_t>(Rule::kDeviceKeyMissing) + 1,
              "one row per rule, in enumeration order");

// Uses the enumerator's value as the row number, so the cost is the same for each rule and the
// enumerator stored in the row is not consulted: kDeviceKeyMissing, value 40, gives the 41st row.
// The argument must be a real enumerator, since a number cast to Rule beyond the last row would
// read past the table. The reference stays valid for the whole run.
const RuleInfo& ruleInfo(Rule p_eRule) { return g_astRules[static_cast<size_t>(p_eRule)]; }

// Goes the other way from ruleInfo(), from the printed name to the row, for a name that comes as
// text. The name must be a null-terminated string and not a null pointer, as strcmp reads it at
// once. The pointer returned leads into the table, so the caller neither frees it nor has to copy
// what it points at.
const RuleInfo* ruleNamed(const char* p_szName) {
    // The whole name must match, case included: "id-unknown" finds its row, while "Id-Unknown" or
    // "id" finds none. The first match wins, so two rows sharing a name would leave the second out
    // of reach here, although ruleInfo() would still return it. Names therefore have to stay
    // unique.
    for (const RuleInfo& stRule : g_astRules)
        if (strcmp(stRule.szName, p_szName) == 0) return &stRule;
    // An unknown or empty name ends here, since no row has an empty name. Callers must test for
    // null before they use the row.
    return nullptr;
}

// Gives the word that stands for a severity. Whatever is not kError reads as "warning", so a
// further severity level would be shown as a warning until it gets its own case here. Both results
// are string literals, which the caller may keep but must not free.
const char* severityName(Severity p_eSeverity) { return p_eSeverity == Severity::kError ? "error" : "warning"; }

}  // namespace sensorlint
