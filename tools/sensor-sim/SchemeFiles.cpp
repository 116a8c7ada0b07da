/*
 * Decodes scheme files from the host root into key and value records, and forms their camera paths
 * through camerapaths. readSchemeFile() loads the whole file at once, and valueOf() then searches
 * the decoded records.
 */
#include "SchemeFiles.h"

#include <fstream>
#include <iterator>

#include "CameraPaths.h"

namespace sensorsim {

const char* const kSchemeFileDir = camerapaths::kSchemeFileDir;

std::string schemeFilePath(int p_nCameraId, bool p_bThermal, int p_nScheme) {
    return camerapaths::schemeFile(p_nCameraId, p_bThermal, p_nScheme);
}

// Leaves p_nValue untouched when the key is absent, so a caller can preset a default.
bool SchemeFile::valueOf(int p_nKey, int& p_nValue) const {
    for (const auto& stRecord : records) {
        if (stRecord.first == p_nKey) {
            p_nValue = stRecord.second;
            return true;
        }
    }
    return false;
}

SchemeFile readSchemeFile(const std::string& p_strPath) {
    SchemeFile stFile;
    std::ifstream objIn(p_strPath, std::ios::binary);
    if (!objIn) return stFile;
    stFile.present = true;
    const std::vector<unsigned char> vecBytes((std::istreambuf_iterator<char>(objIn)),
                                              std::istreambuf_iterator<char>());
    stFile.bytes = vecBytes.size();
    // Little-endian on disk whatever the host is.
    auto word = [&vecBytes](size_t p_nOffset) {
        // Each byte is widened to unsigned before shifting, so a high byte of 0x80 or more doesn't
        // overflow a signed int. Bytes 01 02 00 00 give 513.
        return static_cast<int32_t>(static_cast<uint32_t>(vecBytes[p_nOffset]) |
                                    static_cast<uint32_t>(vecBytes[p_nOffset + 1]) << 8 |
                                    static_cast<uint32_t>(vecBytes[p_nOffset + 2]) << 16 |
                                    static_cast<uint32_t>(vecBytes[p_nOffset + 3]) << 24);
    };
    if (vecBytes.size() >= 4) stFile.firstWord = word(0);
    // With 20 bytes, records start at offsets 0 and 8; 16 + 8 exceeds 20, so the last 4 bytes are
    // dropped and tornTail() reports them.
    for (size_t nOffset = 0; nOffset + 8 <= vecBytes.size(); nOffset += 8)
        stFile.records.emplace_back(word(nOffset), word(nOffset + 4));
    return stFile;
}

}  // namespace sensorsim
