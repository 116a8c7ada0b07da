// Checks of the host's files: the machine information and the module
// configuration, each alone and against each other.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "LintContext.h"
#include "Names.h"
#include "SensorFile.h"
#include "StyleRules.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"

namespace sensorlint {

namespace {

// The fields of machineinfo.ini, as the host reads them: the formal
// description of the file, which has no schema of its own.
struct MachineField {
    const char* szName;
    // Pointer to the MachineLines member that holds the line number of this field, so that
    // scanMachineLines can store it and checkMissingFields can test it through the same table row.
    int MachineLines::*pLine;
    const char* szWithout;  // what the host does without the field
};
// A new field needs only a row here and its member in MachineLines, but deviceType must stay
// first: scanMachineLines recognises it by the address of element 0. A null szWithout keeps the
// row out of checkMissingFields.
const MachineField kMachineFields[] = {
    {"deviceType", &MachineLines::nDeviceType, nullptr},  // device-type-invalid says it
    {"hardwareModel", &MachineLines::nHardwareModel,
     "the machine's model is empty, and no <hardware> of the module configuration matches it"},
    {"hardwareCode", &MachineLines::nHardwareCode,
     "the machine's code is empty, and only a <hardware> without \"code\" matches it"},
};

// Candidates for the spelling hint on an unknown key, taken from the table so that the hint
// follows it.
std::vector<std::string> machineFieldNames() {
    std::vector<std::string> vecNames;
    for (const MachineField& stField : kMachineFields) vecNames.push_back(stField.szName);
    return vecNames;
}

// User schemes a module may ask for: the day/night rule needs a day and a
// night scheme; no device of the family has more than 16, and each costs a
// scheme file and a parameter set in memory.
constexpr u32 kMinSchemes = 2;
constexpr u32 kMaxSchemes = 16;

// Device type values scanned for the accepted ones; the library's are all
// below.
constexpr int kDeviceTypeScan = 256;

// Longest detail value the library reads; longer ones are cut.
constexpr size_t kDetailValueMax = 9;

// The carriage return is in the set so that lines ending in CR LF compare and split like those
// ending in LF alone.
const char* const kBlanks = " \t\r\n\v\f";

// Cuts blanks at both ends and keeps those inside: for " a b \r" the first kept character is at 1
// and the last at 3, so 3 characters, "a b", remain.
std::string trimmed(const std::string& p_strText) {
    const size_t nBegin = p_strText.find_first_not_of(kBlanks);
    // Text of blanks alone must end here, since substr with npos as its start would throw.
    if (nBegin == std::string::npos) return std::string();
    return p_strText.substr(nBegin, p_strText.find_last_not_of(kBlanks) - nBegin + 1);
}

// Lines as the host parser sees them: blank, comment and section lines are
// skipped, the rest are key=value.
void scanMachineLines(Source& p_stSource, LintContext& p_objContext) {
    const std::string& strText = p_stSource.pInput->strText;
    size_t nStart = 0;
    // The loop header counts the line, so the continue statements below can't put later line
    // numbers out of step. For "a=1\nb=2" (7 characters) nStart goes 0, 4, 8, and 8 ends the loop
    // after two lines.
    for (int nLine = 1; nStart <= strText.size(); ++nLine) {
        size_t nEnd = strText.find('\n', nStart);
        // The last line may lack its newline. Taking the text's size as its end makes nStart one
        // more than the size, which ends the loop.
        if (nEnd == std::string::npos) nEnd = strText.size();
        const std::string strLine = trimmed(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
        // The empty test comes first because the others look at the first character. Trimming was
        // done before, so an indented comment or section line is skipped too.
        if (strLine.empty() || strLine[0] == '#' || strLine[0] == ';' || strLine[0] == '[') continue;
        const size_t nEq = strLine.find('=');
        if (nEq == std::string::npos) {
            p_objContext.add(p_stSource, nLine, 1, Rule::kMachineInfoKeyUnknown,
                             "line " + quoted(strLine) + " is no key=value line: ignored");
            continue;
        }
        // Blanks around the key don't count: "deviceType = 5" gives the key "deviceType". The
        // comparison with the table is exact, including case.
        const std::string strKey = trimmed(strLine.substr(0, nEq));
        MachineLines& stLines = p_stSource.stMachineLines;
        const MachineField* pField = nullptr;
        for (const MachineField& stField : kMachineFields)
            if (strKey == stField.szName) pField = &stField;
        if (pField == nullptr) {
            // Kept for checkMissingFields, which uses these keys to tell a misspelt field from an
            // absent one.
            p_stSource.vecUnknownKeys.push_back(strKey);
            p_objContext.add(p_stSource, nLine, 1, Rule::kMachineInfoKeyUnknown,
                             "unknown key " + quoted(strKey) + ": ignored (known: deviceType, hardwareModel, hardwareCode)" +
                                 didYouMean(nearestName(strKey, machineFieldNames())));
            continue;
        }
        // Line numbers start at 1, so the checks take a value above 0 to mean that the field has a
        // line. If a key is repeated, its last line is the one remembered.
        stLines.*(pField->pLine) = nLine;
        // Only the first "=" splits the line, so a further one stays in the value. The text is
        // kept as written because checkDeviceType quotes it when the parser gives no number.
        if (pField == &kMachineFields[0]) stLines.strDeviceType = trimmed(strLine.substr(nEq + 1));
    }
}

// A field without its line, unless a misspelling of it is there (reported as
// that).
void checkMissingFields(const Source& p_stSource, LintContext& p_objContext) {
    for (const MachineField& stField : kMachineFields) {
        // Fields whose absence another check reports are passed over here, as are those with a
        // line, whatever its value.
        if (stField.szWithout == nullptr || p_stSource.stMachineLines.*(stField.pLine) > 0) continue;
        bool bMisspelt = false;
        // The field is the only candidate offered, so a match means that the unknown key is close
        // to this very field, not merely closest to it among several.
        for (const std::string& strKey : p_stSource.vecUnknownKeys)
            if (nearestName(strKey, {stField.szName}) == stField.szName) bMisspelt = true;
        if (bMisspelt) continue;
        // An absent field has no place of its own, so the finding goes to the first line.
        p_objContext.add(p_stSource, 1, 1, Rule::kMachineInfoKeyMissing,
                         std::string("no ") + stField.szName + " line: " + stField.szWithout);
    }
}

// The device types the library accepts, in order.
std::string acceptedDeviceTypes() {
    // Asks the library about each type from 0 to kDeviceTypeScan - 1 instead of keeping a list
    // here, so the message follows the library. Only the yes or no of the call is used, hence the
    // null outputs.
    std::string strOut;
    for (int nType = 0; nType < kDeviceTypeScan; ++nType)
        if (sysConfStyleFiles(nType, 1, nullptr, nullptr)) strOut += (strOut.empty() ? "" : ", ") + std::to_string(nType);
    return strOut;
}

// Needs the line numbers from scanMachineLines and the parser's result, so lintMachineInfo calls
// it last. A file the parser rejects and a number the library doesn't accept are separate cases,
// and a file gets at most one of the two findings.
void checkDeviceType(const Source& p_stSource, LintContext& p_objContext) {
    const MachineLines& stLines = p_stSource.stMachineLines;
    const int nLine = stLines.nDeviceType > 0 ? stLines.nDeviceType : 1;
    if (!p_stSource.bMachineRead) {
        p_objContext.add(p_stSource, nLine, 1, Rule::kDeviceTypeInvalid,
                         stLines.nDeviceType > 0
                             ? "deviceType " + quoted(stLines.strDeviceType) +
                                   " is not a decimal number: the machine information is rejected"
                             : std::string("no deviceType line: the machine information is rejected"));
        // objMachine holds no result to judge when the parse failed.
        return;
    }
    const int nType = p_stSource.objMachine.getDeviceType();
    if (!sysConfStyleFiles(nType, 1, nullptr, nullptr))
        p_objContext.add(p_stSource, nLine, 1, Rule::kDeviceTypeInvalid,
                         "deviceType " + std::to_string(nType) +
                             " is none the library accepts: it reports the type and loads the dome style (accepted: " +
                             acceptedDeviceTypes() + ")");
}

// ---- detail text ----

struct DetailField {
    // Name and value are the exact text between the delimiters, neither trimmed nor cut to the
    // library's length.
    std::string strName;
    std::string strValue;
};

// Splits "(name=value)(name=value)..." into its fields; false with
// p_nBadAt (0-based) where the text stops being one.
bool parseDetail(const std::string& p_strDetail, std::vector<DetailField>& p_vecFields, size_t& p_nBadAt,
                 std::string& p_strExpected) {
    // Each round takes one whole group. For "(a=1)(b=2)" the "=" is at 2 and the ")" at 4, which
    // gives a and 1, and the next round starts at 5. Empty text is valid and gives no fields.
    size_t nPos = 0;
    while (nPos < p_strDetail.size()) {
        // Set on each round, so it also changes when the text is good; it has a meaning for the
        // caller only with a false result.
        p_nBadAt = nPos;
        if (p_strDetail[nPos] != '(') {
            p_strExpected = "\"(\"";
            return false;
        }
        const size_t nEq = p_strDetail.find_first_of("=()", nPos + 1);
        // Looking for "=" and both brackets at once catches a group that closes or reopens before
        // its "=". In "(ab)" the search stops at the ")" at 3, which becomes p_nBadAt. The last
        // condition refuses an empty name, as in "(=5)".
        if (nEq == std::string::npos || p_strDetail[nEq] != '=' || nEq == nPos + 1) {
            p_nBadAt = nEq == std::string::npos ? p_strDetail.size() : nEq;
            p_strExpected = "a name and \"=\"";
            return false;
        }
        // Only brackets end a value, so "(a=)" gives an empty one and "(a=b=c)" gives "b=c". In
        // "(a=1(b=2)" the search meets "(" at 4, where the missing ")" is reported.
        const size_t nClose = p_strDetail.find_first_of("()", nEq + 1);
        if (nClose == std::string::npos || p_strDetail[nClose] != ')') {
            p_nBadAt = nClose == std::string::npos ? p_strDetail.size() : nClose;
            p_strExpected = "\")\"";
            return false;
        }
        p_vecFields.push_back({p_strDetail.substr(nPos + 1, nEq - nPos - 1), p_strDetail.substr(nEq + 1, nClose - nEq - 1)});
        nPos = nClose + 1;
    }
    return true;
}

// Compares what parseDetail found with what the library's own lookup returns for the same name. Of
// two fields with one name and different values, at least one is reported, since the lookup gives
// the same answer for both.
void checkShadowedFields(const Source& p_stSource, const TiXmlBase* p_pWhere, const std::string& p_strDetail,
                         const std::vector<DetailField>& p_vecFields, LintContext& p_objContext) {
    for (const DetailField& stField : p_vecFields) {
        // One byte more than the longest value, for the terminator. The zero fill makes it an
        // empty string if the lookup writes nothing.
        char szRead[kDetailValueMax + 1] = {0};
        getDetailFieldToStr(p_strDetail.c_str(), stField.strName.c_str(), szRead);
        // The parsed value is cut like the library's, so length alone is no mismatch: "1234567890"
        // is compared as "123456789".
        if (stField.strValue.substr(0, kDetailValueMax) == szRead) continue;
        p_objContext.add(p_stSource, p_pWhere, Rule::kDetailFieldShadowed,
                         "field " + quoted(stField.strName) + " reads as " + quoted(szRead) + ", not " +
                             quoted(stField.strValue) + ": its name occurs earlier in the detail text");
    }
}

void checkMaxScheme(const Source& p_stSource, const TiXmlBase* p_pWhere, const std::string& p_strDetail,
                    LintContext& p_objContext) {
    u32 nSchemes = 0;
    // A nonzero result means there is no number to judge, so the range check is left out without a
    // finding.
    if (getDetailFieldTou32(p_strDetail.c_str(), "max_scheme", &nSchemes) != 0) return;
    // Both bounds are allowed: 2 and 16 pass, while 1 and 17 are reported.
    if (nSchemes >= kMinSchemes && nSchemes <= kMaxSchemes) return;
    // Reads the field again as text, so that the message shows what stands in the file beside the
    // number made of it.
    char szRead[kDetailValueMax + 1] = {0};
    getDetailFieldToStr(p_strDetail.c_str(), "max_scheme", szRead);
    // Only values out of range get this far, so one that isn't below the minimum must be above the
    // maximum.
    const std::string strBound = nSchemes < kMinSchemes
                                     ? "below the " + std::to_string(kMinSchemes) + " the day/night rule needs"
                                     : "above the " + std::to_string(kMaxSchemes) + " a device holds at most";
    p_objContext.add(p_stSource, p_pWhere, Rule::kMaxSchemeRange,
                     "max_scheme " + quoted(szRead) + " gives " + std::to_string(nSchemes) + " user scheme" +
                         (nSchemes == 1 ? "" : "s") + ", " + strBound);
}

void checkModule(const Source& p_stSource, const TiXmlElement* p_pModule, LintContext& p_objContext) {
    const char* szDetail = p_pModule->Attribute("detail");
    // A module without the attribute is left alone; an empty one goes on and parses as no fields.
    if (szDetail == nullptr) return;
    const TiXmlBase* pWhere = attributeOrElement(p_pModule, "detail");
    const std::string strDetail = szDetail;
    std::vector<DetailField> vecFields;
    size_t nBadAt = 0;
    std::string strExpected;
    if (!parseDetail(strDetail, vecFields, nBadAt, strExpected)) {
        p_objContext.add(p_stSource, pWhere, Rule::kDetailMalformed,
                         "detail " + quoted(strDetail) + " is no run of (name=value) groups: " + strExpected +
                             " expected at character " + std::to_string(nBadAt + 1));
        // The field checks need a complete split, so malformed text gets this one finding. Its
        // position was made 1-based for the message.
        return;
    }
    checkShadowedFields(p_stSource, pWhere, strDetail, vecFields, p_objContext);
    checkMaxScheme(p_stSource, pWhere, strDetail, p_objContext);
}

// Names an element in messages. An absent code is left out of the label while an empty one is
// shown, because the two match differently.
std::string hardwareLabel(const TiXmlElement* p_pHardware) {
    const char* szModel = p_pHardware->Attribute("model");
    const char* szCode = p_pHardware->Attribute("code");
    return std::string("<hardware model=") + quoted(szModel != nullptr ? szModel : "") +
           (szCode != nullptr ? " code=" + quoted(szCode) : std::string()) + ">";
}

// The host takes the first <hardware> of a model whose code is the machine's
// or absent: a later one of the same model and code, or any later one of a
// model that an earlier one without code covers, is never read.
void checkHardwareDuplicates(const Source& p_stSource, const TiXmlElement* p_pRoot, LintContext& p_objContext) {
    std::vector<const TiXmlElement*> vecSeen;
    for (const TiXmlElement* pHw = p_pRoot->FirstChildElement("hardware"); pHw != nullptr;
         pHw = pHw->NextSiblingElement("hardware")) {
        const char* szModel = pHw->Attribute("model");
        // An element without a model never enters vecSeen, which is why the strcmp below can use
        // the earlier model without a null test.
        if (szModel == nullptr) continue;
        const char* szCode = pHw->Attribute("code");
        for (const TiXmlElement* pEarlier : vecSeen) {
            if (strcmp(pEarlier->Attribute("model"), szModel) != 0) continue;
            const char* szEarlierCode = pEarlier->Attribute("code");
            // An earlier element with a code hides only a later one with the same code. So code
            // "1" followed by no code is fine, but no code followed by "1" is reported.
            if (szEarlierCode != nullptr && (szCode == nullptr || strcmp(szEarlierCode, szCode) != 0)) continue;
            p_objContext.add(p_stSource, pHw, Rule::kHardwareDuplicate,
                             hardwareLabel(pHw) + " is never read: the host takes " + hardwareLabel(pEarlier) +
                                 " at line " + std::to_string(pEarlier->Row()) + " first for " +
                                 (szEarlierCode == nullptr ? "every code of the model" : "this model and code"));
            // One finding per element is enough. The search runs in document order, so the element
            // named is the earliest that covers it and is not itself hidden by another.
            break;
        }
        vecSeen.push_back(pHw);
    }
}

// The map lives for one <hardware>, so the same module id under two of them is no duplicate.
void checkModuleDuplicates(const Source& p_stSource, const TiXmlElement* p_pHardware, LintContext& p_objContext) {
    std::map<std::string, int> mapLines;
    for (const TiXmlElement* pModule = p_pHardware->FirstChildElement("module"); pModule != nullptr;
         pModule = pModule->NextSiblingElement("module")) {
        const char* szId = pModule->Attribute("id");
        if (szId == nullptr) continue;
        // emplace leaves an existing entry as it is, so a third copy is also reported against the
        // line of the first.
        const auto itFirst = mapLines.emplace(szId, pModule->Row());
        if (itFirst.second) continue;
        p_objContext.add(p_stSource, attributeOrElement(pModule, "id"), Rule::kModuleDuplicate,
                         "module id " + quoted(szId) + " again under " + hardwareLabel(p_pHardware) +
                             " (first at line " + std::to_string(itFirst.first->second) +
                             "): two channels claim one sensor module");
    }
}

// Accepts a null root, so callers can pass the document's root element unchecked. The name must
// match exactly, including case.
bool isModuleConfigRoot(const TiXmlElement* p_pRoot) {
    return p_pRoot != nullptr && strcmp(p_pRoot->Value(), "moduleConfig") == 0;
}

// The first <hardware> element the host takes for the machine: the same model,
// and the same code or none.
const TiXmlElement* matchingHardware(const TiXmlElement* p_pRoot, const MachineInfo& p_objMachine) {
    // Document order decides between several matches, the same rule that checkHardwareDuplicates
    // relies on; change the two together. An empty code attribute is not an absent one: it matches
    // only a machine whose code is empty.
    for (const TiXmlElement* pHw = p_pRoot->FirstChildElement("hardware"); pHw != nullptr;
         pHw = pHw->NextSiblingElement("hardware")) {
        const char* szModel = pHw->Attribute("model");
        const char* szCode = pHw->Attribute("code");
        if (szModel != nullptr && p_objMachine.getHardwareModel() == szModel &&
            (szCode == nullptr || p_objMachine.getHardwareCode() == szCode))
            return pHw;
    }
    return nullptr;
}

}  // namespace

// The order matters: the scan fills the line numbers and unknown keys that both later checks read,
// and the parse must come before checkDeviceType. bMachineRead and objMachine stay in the source
// for lintDevice.
void lintMachineInfo(Source& p_stSource, LintContext& p_objContext) {
    scanMachineLines(p_stSource, p_objContext);
    checkMissingFields(p_stSource, p_objContext);
    // The host's own parser decides what the library gets.
    const std::string strPath = p_objContext.sandbox().write(
        "/tmp/machineinfo-" + std::to_string(p_stSource.nIndex) + ".ini", p_stSource.pInput->strText);
    // An empty path means that there is no file to parse, so the parser isn't called and the
    // source counts as not read. The index in the file name keeps several machine files apart.
    p_stSource.bMachineRead = !strPath.empty() && SystemInfoParser::parseMachineInfo(strPath.c_str(), p_stSource.objMachine);
    checkDeviceType(p_stSource, p_objContext);
}

// Checks the file by itself, for every <hardware> and not just the one some machine would use;
// lintDevice does the matching.
void lintModuleConfig(Source& p_stSource, LintContext& p_objContext) {
    const TiXmlElement* pRoot = p_stSource.objDoc.RootElement();
    if (!isModuleConfigRoot(pRoot)) {
        p_objContext.add(p_stSource, pRoot, Rule::kModuleConfigRoot,
                         pRoot == nullptr ? std::string("no root element: the host reads no module")
                                          : "root <" + std::string(pRoot->Value()) +
                                                "> is not <moduleConfig>: the host reads no module");
        // Without the right root the host reads nothing, so findings about the elements below it
        // would have no effect to describe.
        return;
    }
    // Hardware duplicates are looked for once across the whole file, module duplicates below
    // within each <hardware>.
    checkHardwareDuplicates(p_stSource, pRoot, p_objContext);
    for (const TiXmlElement* pHw = pRoot->FirstChildElement("hardware"); pHw != nullptr;
         pHw = pHw->NextSiblingElement("hardware")) {
        checkModuleDuplicates(p_stSource, pHw, p_objContext);
        for (const TiXmlElement* pModule = pHw->FirstChildElement("module"); pModule != nullptr;
             pModule = pModule->NextSiblingElement("module"))
            checkModule(p_stSource, pModule, p_objContext);
    }
}

// Checks one machine against one module configuration, so it needs lintMachineInfo to have run on
// the first.
void lintDevice(const Source& p_stMachine, const Source& p_stModules, LintContext& p_objContext) {
    const TiXmlElement* pRoot = p_stModules.objDoc.RootElement();
    // Stops without a finding, because the pair can only be compared when both files are usable.
    if (!p_stMachine.bMachineRead || !p_stModules.bParsed || !isModuleConfigRoot(pRoot)) return;
    const MachineInfo& objMachine = p_stMachine.objMachine;
    const MachineLines& stLines = p_stMachine.stMachineLines;
    const TiXmlElement* pHardware = matchingHardware(pRoot, objMachine);
    if (pHardware == nullptr) {
        const int nLine = stLines.nHardwareModel > 0 ? stLines.nHardwareModel : 1;
        p_objContext.add(p_stMachine, nLine, 1, Rule::kHardwareUnmatched,
                         "no <hardware> of " + p_stModules.pInput->strName + " has model " +
                             quoted(objMachine.getHardwareModel()) + " with code " +
                             quoted(objMachine.getHardwareCode()) + " or without one: no channel gets a module");
        return;
    }
    std::vector<ModuleConfigure> vecModules;
    const std::string strPath = p_objContext.sandbox().write(
        "/tmp/moduleConfig-" + std::to_string(p_stModules.nIndex) + ".xml", p_stModules.pInput->strText);
    // The modules are counted by the host's parser, not from the elements, so the count is what
    // the host would get. pHardware serves only to place the finding.
    ModuleConfigureParser::parse(strPath.c_str(), objMachine.getHardwareModel(), objMachine.getHardwareCode(),
                                 vecModules);
    const int nType = objMachine.getDeviceType();
    const size_t nChannels = static_cast<size_t>(deviceChannels(nType));
    // Only a shortage is reported: 3 modules for 4 channels give a finding, 5 give none.
    if (vecModules.size() < nChannels)
        p_objContext.add(p_stModules, pHardware, Rule::kHardwareTooFewModules,
                         "device type " + std::to_string(nType) + " of " + p_stMachine.pInput->strName + " has " +
                             std::to_string(nChannels) + " channels, and the hardware for model " +
                             quoted(objMachine.getHardwareModel()) + " gives " + std::to_string(vecModules.size()) +
                             " module" + (vecModules.size() == 1 ? "" : "s"));
}

}  // namespace sensorlint
