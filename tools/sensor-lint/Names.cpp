/*
 * Finds the candidate name closest to a mistyped one and words it as a suggestion to append to a
 * message. The search scores each candidate with the edit distance and keeps the best within a
 * small limit. An empty string means "nothing to suggest", and the wording step passes it on as an
 * empty suffix, so the two can be chained without a test. Comparison is byte by byte, so a
 * difference in case costs an edit.
 */
#include "Names.h"

#include <algorithm>

namespace sensorlint {

// Fills the table row by row, keeping only the rows a swap can reach back to. "ab" to "ba" costs 1
// through the swap case, not 2 replacements.
size_t editDistance(const std::string& p_strFrom, const std::string& p_strTo) {
    const size_t nFrom = p_strFrom.size();
    const size_t nTo = p_strTo.size();
    // Three rows of the optimal string alignment table.
    std::vector<size_t> vecPrev2(nTo + 1), vecPrev(nTo + 1), vecCur(nTo + 1);
    // Row 0: reaching the first j characters from an empty text takes j inserts, so an empty
    // p_strFrom yields nTo.
    for (size_t j = 0; j <= nTo; ++j) vecPrev[j] = j;
    for (size_t i = 1; i <= nFrom; ++i) {
        vecCur[0] = i;
        for (size_t j = 1; j <= nTo; ++j) {
            const size_t nCost = p_strFrom[i - 1] == p_strTo[j - 1] ? 0 : 1;
            vecCur[j] = std::min({vecPrev[j] + 1, vecCur[j - 1] + 1, vecPrev[j - 1] + nCost});
            // Both indexes must be past 1, since the swap reads two rows and two columns back.
            if (i > 1 && j > 1 && p_strFrom[i - 1] == p_strTo[j - 2] && p_strFrom[i - 2] == p_strTo[j - 1])
                vecCur[j] = std::min(vecCur[j], vecPrev2[j - 2] + 1);
        }
        // Rotates the rows without copying: the finished row becomes vecPrev, and the oldest ends
        // up in vecCur to be overwritten.
        vecPrev2.swap(vecPrev);
        vecPrev.swap(vecCur);
    }
    // The last finished row sits in vecPrev after the rotation, not in vecCur.
    return vecPrev[nTo];
}

std::string nearestName(const std::string& p_strWord, const std::vector<std::string>& p_vecCandidates) {
    std::string strBest;
    size_t nBest = 0;
    for (const std::string& strCandidate : p_vecCandidates) {
        // An exact match ends the search even when a near miss was already found: a known name
        // needs no suggestion.
        if (strCandidate == p_strWord) return std::string();
        // One edit for names up to five characters, two beyond.
        const size_t nAllowed = strCandidate.size() <= 5 ? 1 : 2;
        const size_t nDistance = editDistance(p_strWord, strCandidate);
        // On a tie the earlier candidate stays, so the order of the list decides. The limit
        // follows the candidate's length: "modfy" reaches "Modify" with two edits, a replacement
        // and an insert.
        if (nDistance > nAllowed || (!strBest.empty() && nDistance >= nBest)) continue;
        strBest = strCandidate;
        nBest = nDistance;
    }
    return strBest;
}

std::string didYouMean(const std::string& p_strNearest, const char* p_szOpen, const char* p_szClose) {
    if (p_strNearest.empty()) return std::string();
    return std::string("; did you mean ") + p_szOpen + p_strNearest + p_szClose + "?";
}

std::string joinNames(const std::vector<std::string>& p_vecNames) {
    std::string strOut;
    for (const std::string& strName : p_vecNames) strOut += (strOut.empty() ? "" : ", ") + strName;
    return strOut;
}

}  // namespace sensorlint
