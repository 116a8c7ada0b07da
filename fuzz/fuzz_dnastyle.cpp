// Dynamic style with arbitrary IA answers: the input bytes choose the dynamic
// commands, their defaults and items; the style is a fixed sample.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzRoot.h"
#include "SensorFile.h"
#include "platform/IaSim.h"

namespace {

const char* const kStyle =
    "<style><tab key=\"scheme\"><p id=\"8000\" value=\"0\"/><p id=\"8001\" value=\"0\"/></tab>"
    "<tab key=\"exposure\"><p id=\"16\" value=\"0\"><o index=\"0\"/><o index=\"1\"/><o index=\"3\"/></p>"
    "<p id=\"49\" value=\"203\"><o index=\"1\"/><o index=\"2\"/><o index=\"4\"/><o index=\"8\"/></p>"
    "<p id=\"51\" value=\"100\"><o index=\"1\"/><o index=\"2\"/></p><p id=\"10\" value=\"0\"/>"
    "<p id=\"11\" value=\"0\"/><p id=\"2368\" value=\"1\"><o index=\"0\"/><o/></p><p id=\"2386\" value=\"0\"/>"
    "</tab></style>";
const int kCmds[] = {16, 49, 50, 51, 55, 56, 1537, 2368, 34, 2048};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    fuzzRoot();
    iasim::reset();
    size_t nPos = 0;
    // Bytes are read as signed, so 0xFF gives -1 and negative defaults and items occur. Past the
    // end it yields 0, which lets a short input still run to completion.
    auto next = [&]() -> int { return nPos < p_nSize ? static_cast<int8_t>(p_pData[nPos++]) : 0; };
    const int nCmdCount = (next() & 0x1F);
    for (int i = 0; i < nCmdCount; ++i) {
        // The remainder keeps the index within the table: -1 becomes 4294967295, whose remainder
        // by 10 is 5, which picks command 56.
        const int nCmd = kCmds[static_cast<unsigned>(next()) % (sizeof(kCmds) / sizeof(kCmds[0]))];
        const int nDefault = next();
        std::vector<int> vecItems;
        // The mask bounds the list to 0 to 127 items, even for a negative byte: -1 gives 127.
        const int nItems = next() & 0x7F;
        for (int k = 0; k < nItems; ++k) vecItems.push_back(next());
        if (next() & 1)
            iasim::addDynamicParam(0, nCmd, nDefault, vecItems);
        else
            iasim::listDynamicCommandOnly(0, nCmd);
    }
    std::string strOut;
    getDnaStyle(1, kStyle, strOut, (next() & 1) != 0, (next() & 1) != 0);
    KeyVal astSet[SNS_FCT_KEYVAL_MAX];
    u32 nCount = 0;
    std::string strStyle(kStyle);
    // The style is passed as writable text, so a copy is handed over instead of the literal.
    getFctData(1, &strStyle[0], astSet, &nCount, true, true);
    if (nCount > SNS_FCT_KEYVAL_MAX) abort();
    return 0;
}
