// The linter over arbitrary bytes: the input is up to four texts separated by
// NUL bytes, checked as a file recognised by content (named Style.xml), a
// diversity file, a machine information file and a module configuration;
// with all four the last two are the device, explained too. No input may
// crash it or leave the library on another root.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Lint.h"
#include "platform/NorvFileRoot.h"

namespace {

struct Part {
    const char* szName;
    sensorlint::FileKind eKind;
};
const Part kParts[] = {
    {"Style.xml", sensorlint::FileKind::kAuto},
    {"StyleDiversity.xml", sensorlint::FileKind::kDiversity},
    {"machineinfo.ini", sensorlint::FileKind::kMachineInfo},
    {"moduleConfig.xml", sensorlint::FileKind::kModuleConfig},
};
constexpr size_t kPartCount = sizeof(kParts) / sizeof(kParts[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    const std::string strInput(reinterpret_cast<const char*>(p_pData), p_nSize);
    std::vector<sensorlint::LintInput> vecInputs;
    size_t nStart = 0;
    while (vecInputs.size() < kPartCount && nStart <= strInput.size()) {
        size_t nEnd = strInput.find('\0', nStart);
        if (nEnd == std::string::npos || vecInputs.size() == kPartCount - 1) nEnd = strInput.size();
        const Part& stPart = kParts[vecInputs.size()];
        vecInputs.push_back({stPart.szName, strInput.substr(nStart, nEnd - nStart), stPart.eKind});
        nStart = nEnd + 1;
    }
    sensorlint::LintSetup stSetup;
    if (vecInputs.size() == kPartCount) {
        stSetup.nMachineInfo = 2;
        stSetup.nModuleConfig = 3;
        stSetup.bExplain = true;
    }
    const std::string strRoot = NorvFileRoot::get();
    const sensorlint::LintResult stResult = sensorlint::lint(vecInputs, stSetup);
    if (NorvFileRoot::get() != strRoot) abort();
    volatile size_t nFindings = stResult.objReport.sorted().size();
    (void)nFindings;
    return 0;
}
