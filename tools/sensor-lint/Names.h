// Near misses of names: what "did you mean" offers.
#ifndef SENSOR_LINT_NAMES_H
#define SENSOR_LINT_NAMES_H

#include <string>
#include <vector>

namespace sensorlint {

// Edits (insert, delete, replace, swap of two neighbours) from one text to
// the other.
size_t editDistance(const std::string& p_strFrom, const std::string& p_strTo);

// The candidate nearest to p_strWord within a few edits (fewer for short
// names), "" when none is that near or the word is one of them.
std::string nearestName(const std::string& p_strWord, const std::vector<std::string>& p_vecCandidates);

// "; did you mean X?" with X quoted as given, or "" for no candidate.
std::string didYouMean(const std::string& p_strNearest, const char* p_szOpen = "\"", const char* p_szClose = "\"");

// The names separated by ", ".
std::string joinNames(const std::vector<std::string>& p_vecNames);

}  // namespace sensorlint

#endif
