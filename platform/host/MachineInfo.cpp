// Host machine information parser.
#include "platform/MachineInfo.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/NorvFile.h"

namespace {

// Reads "key=value" lines from a text file into a MachineInfo. The file is loaded whole, each line
// is trimmed and split, and the values are held in locals until the scan ends. The caller's object
// is touched only once a valid deviceType has been found, so a false return leaves it as it was.
std::string trimmed(const std::string& p_str) {
    const char* const szBlanks = " \t\r\n\v\f";
    const size_t nBegin = p_str.find_first_not_of(szBlanks);
    if (std::string::npos == nBegin) return std::string();
    const size_t nEnd = p_str.find_last_not_of(szBlanks);
    return p_str.substr(nBegin, nEnd - nBegin + 1);
}

// Whole-text decimal int; false for empty text, trailing junk or overflow.
bool parseDecimal(const std::string& p_strText, int& p_nValue) {
    if (p_strText.empty()) return false;
    // strtol reports overflow only through errno and does not clear it on success, so a stale
    // value would reject good text.
    errno = 0;
    char* pEnd = nullptr;
    const long nValue = strtol(p_strText.c_str(), &pEnd, 10);
    if (0 != errno || pEnd == p_strText.c_str() || '\0' != *pEnd) return false;
    // Where long has 64 bits, 3000000000 passes strtol but does not fit an int.
    if (nValue < INT_MIN || nValue > INT_MAX) return false;
    p_nValue = static_cast<int>(nValue);
    return true;
}

}  // namespace

bool SystemInfoParser::parseMachineInfo(const char* p_szPath, MachineInfo& p_objInfo) {
    NorvFile objFile;
    if (!objFile.open(p_szPath, NorvFile::modeRead)) return false;
    std::vector<std::string> vecLines;
    if (!objFile.ReadLines(vecLines)) return false;

    bool bHasType = false;
    int nType = 0;
    bool bHasModel = false;
    bool bHasCode = false;
    std::string strModel;
    std::string strCode;
    for (const std::string& strRaw : vecLines) {
        const std::string strLine = trimmed(strRaw);
        // Section headers are skipped like comments, so a key counts whichever section it stands
        // in.
        if (strLine.empty() || '#' == strLine[0] || ';' == strLine[0] || '[' == strLine[0]) continue;
        // Only the first '=' splits, so "hardwareModel=A=B" gives the value "A=B".
        const size_t nEq = strLine.find('=');
        if (std::string::npos == nEq) continue;
        const std::string strKey = trimmed(strLine.substr(0, nEq));
        const std::string strValue = trimmed(strLine.substr(nEq + 1));
        if ("deviceType" == strKey) {
            // A deviceType that is not a number counts as none: guessing a
            // type would pick the wrong style for the whole device.
            bHasType = parseDecimal(strValue, nType);
        } else if ("hardwareModel" == strKey) {
            // When a key is repeated, the last line wins; an empty value still counts as present.
            bHasModel = true;
            strModel = strValue;
        } else if ("hardwareCode" == strKey) {
            bHasCode = true;
            strCode = strValue;
        }
    }
    if (!bHasType) return false;
    p_objInfo.setDeviceType(nType);
    // An absent model or code leaves the caller's earlier value in place.
    if (bHasModel) p_objInfo.setHardwareModel(strModel);
    if (bHasCode) p_objInfo.setHardwareCode(strCode);
    return true;
}
