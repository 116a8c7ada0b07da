// The values of KEY_SCHEME_MODE, scheme 0's rule for which scheme is current
// (internal, not exported).
#ifndef SCHEME_RULE_H
#define SCHEME_RULE_H

enum SchemeRuleValue : int {
    kSchemeRuleFixed = 0,     // the scheme stays as set
    kSchemeRuleTimed = 1,     // the time window selects it
    kSchemeRuleDayNight = 2,  // the sensor's day/night state selects it
};

#endif
