/*
 * Passes a channel's imaging operations on to its sensor controller, mostly one call for one call.
 * Each method asks controller() anew instead of using the stored reference, so a subclass that
 * replaces its controller is followed from the next call on. Only the parameter calls convert
 * data: pairs go out as text, and a listed range comes back from text as integers.
 */
#include <cstdlib>
#include <sstream>

#include "ISensorController.h"
#include "calvetta/onvif/OnvifService.h"

namespace calvetta {
namespace onvif {

ControllerOperations::ControllerOperations(ISensorController& p_objController, bool p_bHasLens, int p_nSchemeCount)
    : m_objController(p_objController), m_bHasLens(p_bHasLens), m_nSchemeCount(p_nSchemeCount) {}

bool ControllerOperations::getParameter(int p_nKey, int& p_nValue) {
    return controller()->getParameter(p_nKey, p_nValue);
}

int ControllerOperations::setParameters(const std::vector<std::pair<int, int>>& p_vecPairs) {
    // Pairs (7, 1) and (9, 50) become "(7,1)(9,50)", in the caller's order.
    std::string strText;
    for (const std::pair<int, int>& stPair : p_vecPairs)
        strText += "(" + std::to_string(stPair.first) + "," + std::to_string(stPair.second) + ")";
    return controller()->setParameters(strText, true);
}

bool ControllerOperations::parameterRange(int p_nKey, std::vector<int>& p_vecValues) {
    int nDefault = 0;
    std::string strRange;
    if (!controller()->getSensorParamRange(p_nKey, nDefault, strRange)) return false;
    // Reading stops at the first token that is no integer. Values are appended, so pass an empty
    // vector for the result to speak for this key alone.
    std::istringstream objIn(strRange);
    int nValue = 0;
    while (objIn >> nValue) p_vecValues.push_back(nValue);
    return !p_vecValues.empty();
}

std::string ControllerOperations::mergedStyle() { return controller()->getUIStyleFile(); }

bool ControllerOperations::currentScheme(int& p_nScheme) { return controller()->getParamScheme(p_nScheme); }

bool ControllerOperations::switchScheme(int p_nScheme) { return controller()->setParamScheme(p_nScheme); }

bool ControllerOperations::focusPosition(int& p_nPosition) { return controller()->getFocusValue(p_nPosition); }

bool ControllerOperations::moveFocusTo(int p_nPosition) { return controller()->setFocusValue(p_nPosition); }

bool ControllerOperations::stepFocus(int p_nDirection) {
    // Zero counts as near.
    return p_nDirection > 0 ? controller()->focusFar() : controller()->focusNear();
}

// Ends a continuous move: the lens's run state back to stopped.
bool ControllerOperations::stopFocus() { return controller()->setPTZRunState(0); }

int ControllerOperations::store() { return controller()->flush(); }

}  // namespace onvif
}  // namespace calvetta
