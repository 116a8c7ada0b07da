// The values of KEY_SCHEME_MODE, scheme 0's rule for which scheme is current
// (internal, not exported).
#ifndef SCHEME_RULE_H
#define SCHEME_RULE_H

enum SchemeRuleValue : int {
    kSchemeRuleFixed = 0,     // the scheme stays as set
    kSchemeRuleTimed = 1,     // the time window selects it
    kSchemeRuleDayNight = 2,  // the sensor's day/night state selects it
};

// The word the tools show for each value.
struct SchemeRuleName {
    SchemeRuleValue eValue;
    const char* szName;
};
constexpr SchemeRuleName kSchemeRuleNames[] = {
    {kSchemeRuleFixed, "fixed"},
    {kSchemeRuleTimed, "timed"},
    {kSchemeRuleDayNight, "day/night"},
};

// The word of a KEY_SCHEME_MODE value; any other value keeps the scheme fixed.
inline const char* schemeRuleName(int p_nValue) {
    for (const SchemeRuleName& stRow : kSchemeRuleNames)
        if (stRow.eValue == p_nValue) return stRow.szName;
    return kSchemeRuleNames[0].szName;
}

#endif
