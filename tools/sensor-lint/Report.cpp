/*
 * Collects findings as the checks add them and renders them as text or JSON. Both forms go through
 * sorted(), so they list the same order, and both look up name and severity in the rule table. A
 * finding does not store its severity, so count() looks it up as well.
 */
#include "Report.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace sensorlint {

void Report::add(size_t p_nFile, const std::string& p_strFile, int p_nLine, int p_nColumn, Rule p_eRule,
                 std::string p_strMessage) {
    m_vecFindings.push_back({p_nFile, p_strFile, p_nLine, p_nColumn, p_eRule, std::move(p_strMessage)});
}

std::vector<Finding> Report::sorted() const {
    // Works on a copy, so m_vecFindings stays in the order of adding; the stable sort keeps that
    // order for equal keys.
    std::vector<Finding> vecSorted = m_vecFindings;
    std::stable_sort(vecSorted.begin(), vecSorted.end(), [](const Finding& a, const Finding& b) {
        // The name comparison is the last key, set against 0: at one position "id-duplicate"
        // against "id-unknown" gives a negative nNames, so it sorts first.
        const int nNames = strcmp(ruleInfo(a.eRule).szName, ruleInfo(b.eRule).szName);
        return std::make_tuple(a.nFile, a.nLine, a.nColumn, nNames) < std::make_tuple(b.nFile, b.nLine, b.nColumn, 0);
    });
    return vecSorted;
}

int Report::count(Severity p_eSeverity) const {
    return static_cast<int>(std::count_if(m_vecFindings.begin(), m_vecFindings.end(), [&](const Finding& f) {
        return ruleInfo(f.eRule).eSeverity == p_eSeverity;
    }));
}

bool Report::has(Rule p_eRule) const {
    return std::any_of(m_vecFindings.begin(), m_vecFindings.end(), [&](const Finding& f) { return f.eRule == p_eRule; });
}

void Report::printText(std::ostream& p_objOut) const {
    for (const Finding& f : sorted()) {
        const RuleInfo& stRule = ruleInfo(f.eRule);
        p_objOut << f.strFile << ':' << f.nLine << ':' << f.nColumn << ": " << severityName(stRule.eSeverity) << ": "
                 << f.strMessage << " [" << stRule.szName << "]\n";
    }
}

nlohmann::ordered_json Report::toJson() const {
    // Starts as an array, so a run without findings gives [] and not null.
    nlohmann::ordered_json objFindings = nlohmann::ordered_json::array();
    for (const Finding& f : sorted()) {
        const RuleInfo& stRule = ruleInfo(f.eRule);
        objFindings.push_back({{"file", f.strFile},
                               {"line", f.nLine},
                               {"column", f.nColumn},
                               {"severity", severityName(stRule.eSeverity)},
                               {"rule", stRule.szName},
                               {"message", f.strMessage}});
    }
    return {{"findings", objFindings}, {"errors", count(Severity::kError)}, {"warnings", count(Severity::kWarning)}};
}

}  // namespace sensorlint
