// Which scheme is current: the rule scheme 0 holds under KEY_SCHEME_MODE
// (internal, not exported).
//
// The controller keeps the rule as its two flags m_bTimedScheme and
// m_bDNScheme; they are written here and nowhere else. What a pass of the
// sensor thread does under each rule, the LPR variants with it, is
// SchemeSelector.cpp's too (ControllerState::followSchemeRule). A new rule is
// its KEY_SCHEME_MODE row in rules/SchemeRule.h, a value of SchemeRule, its
// cases in SchemeSelector.cpp and, when the pass follows it, its step there.
#ifndef SCHEME_SELECTOR_H
#define SCHEME_SELECTOR_H

#include "platform/norv_types.h"

enum class SchemeRule {
    kFixed,     // the scheme stays as set
    kTimed,     // the time window selects it
    kDayNight,  // the sensor's day/night state selects it
};

// The rule a KEY_SCHEME_MODE value names (any unknown value keeps the scheme
// fixed), written into the two flags.
SchemeRule selectSchemeRule(u32 p_nMode, bool& p_bTimedScheme, bool& p_bDNScheme);
// The rule the two flags hold.
SchemeRule currentSchemeRule(bool p_bTimedScheme, bool p_bDNScheme);
// The KEY_SCHEME_MODE value of a rule, which the other user schemes follow.
u32 schemeModeValue(SchemeRule p_eRule);

#endif
