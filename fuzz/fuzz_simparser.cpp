// The simulator's command parser: any line either parses or gives one error
// line naming the problem; a parsed Set or Get carries a canonical text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommandParser.h"

namespace {

// Names of one letter stand for a key; others are unknown.
class LetterNames : public sensorsim::KeyNames {
public:
    bool keyOf(const std::string& p_strName, int& p_nKey, std::string& p_strProblem) const override {
        if (p_strName.size() == 1) {
            p_nKey = p_strName[0];
            return true;
        }
        p_strProblem = "unknown";
        return false;
    }
};

}  // namespace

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
    const LetterNames objNames;
    for (const std::string& strLine : vecLines) {
        const sensorsim::ParseResult objResult = sensorsim::parseCommand(strLine, &objNames);
        if (!objResult.ok && (objResult.error.empty() || objResult.error.find('\n') != std::string::npos)) abort();
        if (objResult.ok && objResult.command.valueCount > 3) abort();
        // What is echoed of a line holds no control character.
        for (const char c : sensorsim::printable(strLine))
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) abort();
    }
    return 0;
}
