// What the library makes of a device's style, channel by channel: the
// diversity actions whose condition holds, what the simulated sensor prunes,
// and the factory set's size and order.
#ifndef SENSOR_LINT_EXPLAIN_H
#define SENSOR_LINT_EXPLAIN_H

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "platform/norv_types.h"

namespace sensorlint {

struct AppliedAction {
    int nLine;
    std::string strAction;
    std::string strTabKey;
    std::string strField;        // the condition attribute that holds
    std::string strListed;       // its listed values
    std::string strDetailValue;  // the module's value of the field
};

struct PrunedParam {
    u32 nKey;
    bool bRemoved;                     // the whole element is gone
    std::vector<int> vecRemovedOptions;
    std::string strValueBefore;        // merged style
    std::string strValueAfter;         // dynamic style
};

struct ChannelExplain {
    int nHostChannel;  // the module's place in the list, as the host numbers it
    int nChannel;      // the channel id the controller takes
    u32 nModuleId;
    std::string strDetail;
    std::string strStyleFile;      // the camera file the library loads
    std::string strStyleSource;    // where its text came from ("" when none)
    std::string strDiversityFile;
    std::string strDiversitySource;
    std::vector<AppliedAction> vecActions;
    std::vector<PrunedParam> vecPruned;
    std::vector<u32> vecFactoryKeys;
};

void printExplainText(const std::vector<ChannelExplain>& p_vecExplain, std::ostream& p_objOut);
nlohmann::ordered_json explainToJson(const std::vector<ChannelExplain>& p_vecExplain);

}  // namespace sensorlint

#endif
