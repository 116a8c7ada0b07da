// Id lists: any text is either refused or split into its items.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzRoot.h"
#include "ISensorController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    fuzzRoot();
    static ISensorController* s_pCtrl = new ISensorController();
    const std::string strText(reinterpret_cast<const char*>(p_pData), p_nSize);
    std::vector<std::string> vecIds;
    const bool bOk = s_pCtrl->parseSensorParameter(strText, vecIds);
    if (bOk != !vecIds.empty()) abort();
    if (bOk && (strText.front() != '(' || strText.back() != ')')) abort();
    return 0;
}
