// The simulator's command parser: any line either parses or gives one error
// line naming the problem; a parsed Set or Get carries a canonical text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommandParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    // One line of a script or of -c: the simulator reads lines, so none holds a line feed.
    std::string strText(reinterpret_cast<const char*>(p_pData), p_nSize);
    strText = strText.substr(0, strText.find('\n'));
    std::vector<std::string> vecLines;
    std::string strError;
    if (!sensorsim::splitCommandList(strText, vecLines, strError)) {
        if (strError.empty()) abort();
        return 0;
    }
    for (const std::string& strLine : vecLines) {
        const sensorsim::ParseResult objResult = sensorsim::parseCommand(strLine);
        if (!objResult.ok && (objResult.error.empty() || objResult.error.find('\n') != std::string::npos)) abort();
        if (objResult.ok && objResult.command.valueCount > 3) abort();
    }
    return 0;
}
