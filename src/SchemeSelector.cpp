#include "SchemeSelector.h"

#include "SchemeRule.h"

SchemeRule selectSchemeRule(u32 p_nMode, bool& p_bTimedScheme, bool& p_bDNScheme) {
    SchemeRule eRule = SchemeRule::kFixed;
    if (static_cast<u32>(kSchemeRuleTimed) == p_nMode) eRule = SchemeRule::kTimed;
    if (static_cast<u32>(kSchemeRuleDayNight) == p_nMode) eRule = SchemeRule::kDayNight;
    p_bTimedScheme = SchemeRule::kTimed == eRule;
    p_bDNScheme = SchemeRule::kDayNight == eRule;
    return eRule;
}

SchemeRule currentSchemeRule(bool p_bTimedScheme, bool p_bDNScheme) {
    // Both flags are never set together; day and night would win.
    if (p_bDNScheme) return SchemeRule::kDayNight;
    return p_bTimedScheme ? SchemeRule::kTimed : SchemeRule::kFixed;
}

u32 schemeModeValue(SchemeRule p_eRule) {
    switch (p_eRule) {
        case SchemeRule::kTimed:
            return kSchemeRuleTimed;
        case SchemeRule::kDayNight:
            return kSchemeRuleDayNight;
        case SchemeRule::kFixed:
            break;
    }
    return kSchemeRuleFixed;
}
