// Findings of one run, sorted by position, and their text and JSON forms.
#ifndef SENSOR_LINT_REPORT_H
#define SENSOR_LINT_REPORT_H

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "Rules.h"

namespace sensorlint {

struct Finding {
    size_t nFile;  // input order, so files keep the order they were given in
    std::string strFile;
    int nLine;
    int nColumn;
    Rule eRule;
    std::string strMessage;
};

class Report {
public:
    void add(size_t p_nFile, const std::string& p_strFile, int p_nLine, int p_nColumn, Rule p_eRule,
             std::string p_strMessage);

    // Sorted by file, line, column, then rule name.
    std::vector<Finding> sorted() const;
    int count(Severity p_eSeverity) const;
    bool has(Rule p_eRule) const;

    // "FILE:LINE:COLUMN: error|warning: message [rule-name]", one line each.
    void printText(std::ostream& p_objOut) const;
    // {"findings": [{file, line, column, severity, rule, message}...], "errors": N, "warnings": N}
    nlohmann::ordered_json toJson() const;

private:
    std::vector<Finding> m_vecFindings;
};

}  // namespace sensorlint

#endif
