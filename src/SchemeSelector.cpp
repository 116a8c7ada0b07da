#include "SchemeSelector.h"

#include "ControllerState.h"
#include "SchemeRule.h"
#include "SensorDiag.h"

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

// ---- what a pass of the sensor thread does under each rule ----

void ControllerState::followSchemeRule() {
    switch (currentSchemeRule(m_bTimedScheme, m_bDNScheme)) {
        case SchemeRule::kDayNight:
            followDayNight();
            break;
        case SchemeRule::kTimed:
            followSchedule();
            break;
        case SchemeRule::kFixed:
            break;
    }
}

void ControllerState::followDayNight() {
    const int nScheme = dayNightScheme();
    if (m_nCurScheme == nScheme || !beginAutoSwitch(nScheme)) return;
    switchReported(nScheme, false);
}

void ControllerState::followSchedule() {
    int nScheme = 0;
    int nSchedule = 0;
    SNS_ASSERT_TEXT(SNS_SUCCESS == m_objCtrl.judgeCurScheme(nScheme, nSchedule),
                    "SNS_SUCCESS == judgeCurScheme(nScheme, nSchedule)", "nScheme(%d)\n", nScheme);
    if (m_bLprMode && 1 == nSchedule) {
        followLprWindow(nScheme, nSchedule);
    } else if (m_bLprMode) {
        followLprDayNight();
    } else if (m_nCurScheme != nScheme && beginAutoSwitch(nScheme)) {
        switchReported(nScheme, false);
    }
}

void ControllerState::followLprWindow(int p_nScheme, int p_nSchedule) {
    const bool bEntering = static_cast<u32>(p_nSchedule) != m_nLprLastState;
    if ((!bEntering && m_nCurScheme == p_nScheme) || !beginAutoSwitch(p_nScheme)) return;
    // Entering a window applies the whole set, whatever was applied before.
    switchReported(p_nScheme, bEntering);
    m_nLprLastState = static_cast<u32>(p_nSchedule);
}

void ControllerState::followLprDayNight() {
    // No window holds the time: day and night decide, with the light owning
    // the day/night mode (LPR_switch_to).
    const int nScheme = dayNightScheme();
    if ((0 == m_nLprLastState && m_nCurScheme == nScheme) || !beginAutoSwitch(nScheme)) return;
    m_objCtrl.LPR_switch_to(nScheme);
    m_nLprLastState = 0;
}

int ControllerState::dayNightScheme() {
    // A failed query leaves the state 0, which wants the day scheme.
    int nState = 0;
    m_objCtrl.getDNState(nState);
    return 0 != nState ? 1 : 0;
}

bool ControllerState::beginAutoSwitch(int p_nScheme) {
    // The busy test and SNS_STATUS_SWITCHING are set in one atomic step. A
    // wanted scheme that is not a user scheme is never switched to; with fewer
    // than two user schemes the night state would otherwise pick the factory
    // set (nSchemeSum 1) or no set at all (nSchemeSum 0).
    return isUserScheme(static_cast<u32>(p_nScheme)) && tryBeginSwitch();
}

void ControllerState::switchReported(int p_nScheme, bool p_bApplyAll) {
    const int nScheme = p_nScheme;
    if (p_bApplyAll)
        SNS_ASSERT_TEXT(SNS_SUCCESS == m_objCtrl.switch_to(nScheme, true), "SNS_SUCCESS == switch_to(nScheme, true)",
                        "nScheme(%d)\n", nScheme);
    else
        SNS_ASSERT_TEXT(SNS_SUCCESS == m_objCtrl.switch_to(nScheme, false), "SNS_SUCCESS == switch_to(nScheme)",
                        "nScheme(%d)\n", nScheme);
}
