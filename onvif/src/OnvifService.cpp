/*
 * Answers ONVIF device, media and imaging SOAP requests for a set of video channels, reading and
 * changing their picture settings, presets and focus through ImagingOperations. A request is
 * parsed, checked for path and header blocks, authenticated, and then dispatched by the namespace
 * and name of its operation; the handler's Answer becomes a reply or a fault. The imaging handlers
 * walk one shared map with the ranges computed for the channel, so what GetOptions lists and what
 * SetImagingSettings accepts come from the same data. Kept between requests are the
 * continuous-move flags, the parsed styles and the requested stores. The channel pointers are used
 * but not deleted here, so they must outlive the service.
 */
#include "calvetta/onvif/OnvifService.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "BooleanText.h"
#include "ImagingMap.h"
#include "Security.h"
#include "Soap.h"
#include "StoreCoalescer.h"

namespace calvetta {
namespace onvif {

// The three paths serve both directions: handle() refuses a request for any other path with 404,
// and GetServices and GetCapabilities build the service addresses from them. Changing one
// therefore changes what clients are told and what is accepted together.
const char* const kDeviceServicePath = "/onvif/device_service";
const char* const kMediaServicePath = "/onvif/media_service";
const char* const kImagingServicePath = "/onvif/imaging_service";

ImagingOperations::~ImagingOperations() = default;

// Scheme 0 is "day", 1 is "night", and any other number, negative ones included, is "timed".
// presetXml() compares the returned text with "night" to pick the preset's type, so the wording
// matters beyond display.
std::string ImagingOperations::schemeName(int p_nScheme) {
    if (p_nScheme == 0) return "day";
    if (p_nScheme == 1) return "night";
    return "timed";
}

namespace {

// What a handler answers: a response element, or a fault.
struct Answer {
    std::string body;
    // Decides which of the two parts reply() reads: the body when false, the fault when true. A
    // failed Answer leaves the body empty, and a successful one leaves the fault at its defaults.
    bool failed = false;
    SoapFault fault;
};

Answer ok(std::string p_strBody) {
    Answer stAnswer;
    stAnswer.body = std::move(p_strBody);
    return stAnswer;
}

// Subcodes are passed as "" where the fault has none. The status becomes the HTTP status of the
// reply, so it has to fit the code: the handlers pair "Sender" with 400 for a wrong request and
// "Receiver" with 500 for something the device cannot do.
Answer failure(const char* p_szCode, const char* p_szSub, const char* p_szSubSub, const std::string& p_strReason,
               int p_nStatus) {
    Answer stAnswer;
    stAnswer.failed = true;
    stAnswer.fault.code = p_szCode;
    stAnswer.fault.subcode = p_szSub;
    stAnswer.fault.subsubcode = p_szSubSub;
    stAnswer.fault.reason = p_strReason;
    stAnswer.fault.status = p_nStatus;
    return stAnswer;
}

// The fault for anything wrong inside the settings or focus values a client sent. It blames the
// sender, whereas actionFailed() is for a valid request that the device or library turned down.
Answer settingsInvalid(const std::string& p_strReason) {
    return failure("Sender", "ter:InvalidArgVal", "ter:SettingsInvalid", p_strReason, 400);
}

// The device could not do what was asked.
Answer actionFailed(const std::string& p_strReason) { return failure("Receiver", "ter:Action", "", p_strReason, 500); }

Answer notSupported(const std::string& p_strReason) {
    return failure("Receiver", "ter:ActionNotSupported", "", p_strReason, 500);
}

Answer noLens() {
    return failure("Receiver", "ter:ActionNotSupported", "ter:NoImagingForSource",
                   "the video source has no motorised lens: focus is not supported", 500);
}

// The content goes in as it stands, without escaping, because it is usually nested markup built by
// further element() calls. Free text such as a model or scheme name has to pass through
// xmlEscape() first, or a "<" in it would break the document.
std::string element(const char* p_szName, const std::string& p_strContent) {
    return std::string("<") + p_szName + ">" + p_strContent + "</" + p_szName + ">";
}

// Ten significant digits without trailing zeros: 25 is written "25", 0.04 is "0.04" and 1/30 is
// "0.03333333333". The rounding means a client may send back a number slightly off the exact
// label, which labelledValue() allows for.
std::string number(double p_dValue) {
    char szText[32];
    snprintf(szText, sizeof(szText), "%.10g", p_dValue);
    return szText;
}

std::string floatRange(const char* p_szName, double p_dMin, double p_dMax) {
    return element(p_szName, element("tt:Min", number(p_dMin)) + element("tt:Max", number(p_dMax)));
}

// A decimal number as xs:float writes it; false for anything else.
bool parseNumber(const std::string& p_strText, double& p_dValue) {
    // Refusing empty text here matters because strtod would consume nothing, leave szEnd at the
    // terminator and so make "" look like a valid 0.
    if (p_strText.empty() || p_strText.size() > 40) return false;
    char* szEnd = nullptr;
    p_dValue = strtod(p_strText.c_str(), &szEnd);
    // strtod stops at the first character it cannot use, so "12abc" leaves szEnd on "a" and is
    // refused. The finite check turns away "INF", "NaN" and overflowing text such as "1e999",
    // which would otherwise upset the range comparisons and rounding in the callers.
    return *szEnd == '\0' && std::isfinite(p_dValue);
}

// For these two conversions a key value is an index-like integer paired with a number, and the
// number is what goes over the wire. Reading, listing, setting and rowOffered() branch on this
// test, so a new conversion of that kind has to be added here to be treated alike in all of them.
bool isLabelled(const MapRow& p_stRow) {
    return p_stRow.conversion == Conversion::kShutter || p_stRow.conversion == Conversion::kDistance;
}

// The head is the element that opens a group in GroupedBody. It is recognised by its setting name,
// and the empty-group test keeps a top-level row of the same name from counting as one.
bool isGroupHead(const MapRow& p_stRow) {
    return *p_stRow.group != '\0' && (strcmp(p_stRow.setting, "Mode") == 0 || strcmp(p_stRow.setting, "AutoFocusMode") == 0);
}

// The body of an imaging answer, built in the map's order: the elements of a
// group inside <tt:Group>, and a group written only from its mode on, which
// the schema requires.
class GroupedBody {
public:
    // Every row of the map passes here first, offered or not.
    void enter(const MapRow& p_stRow) {
        // Rows of one group must stand together in the map. A change of group name closes the
        // previous group, so a group split into two runs would be written as two elements. The
        // name starts out empty, which lets leading top-level rows pass straight through.
        if (m_strGroup == p_stRow.group) return;
        close();
        m_strGroup = p_stRow.group;
    }

    void add(const MapRow& p_stRow, const std::string& p_strText) {
        if (*p_stRow.group == '\0') {
            m_strBody += p_strText;
            return;
        }
        // Elements that arrive before the head are dropped, so the map has to list a group's mode
        // row ahead of its other rows. If the channel does not offer the mode, m_bOpen stays false
        // and the whole group is left out.
        if (isGroupHead(p_stRow)) m_bOpen = true;
        if (m_bOpen) m_strGroupBody += p_strText;
    }

    std::string finish() {
        // The last group has no following row to close it, so without this call its elements would
        // be lost.
        close();
        return m_strBody;
    }

private:
    void close() {
        // The tag name comes from m_strGroup, which is why enter() calls close() before it stores
        // the new name. The flag and the collected text are reset even when nothing was written,
        // so one group's elements cannot leak into the next.
        if (m_bOpen) m_strBody += "<tt:" + m_strGroup + ">" + m_strGroupBody + "</tt:" + m_strGroup + ">";
        m_bOpen = false;
        m_strGroupBody.clear();
    }

    std::string m_strBody;
    std::string m_strGroup;
    std::string m_strGroupBody;
    // True once the current group's head has been added; until then add() discards the group's
    // elements.
    bool m_bOpen = false;
};

// The range's ends: its listed values', or its bounds.
double rangeMin(const KeyRange& p_stRange) {
    // A listed range must hold at least one value, since min_element on an empty list returns the
    // end iterator, which may not be dereferenced. rangesOf() marks a list it has emptied as not
    // offered, and rowOffered() then stops the row before it gets here.
    return p_stRange.listed ? *std::min_element(p_stRange.values.begin(), p_stRange.values.end()) : p_stRange.min;
}
double rangeMax(const KeyRange& p_stRange) {
    return p_stRange.listed ? *std::max_element(p_stRange.values.begin(), p_stRange.values.end()) : p_stRange.max;
}

// A setting's value as ImagingSettings writes it; false for a value the
// channel's options do not name.
bool settingText(const MapRow& p_stRow, const KeyRange& p_stRange, int p_nValue, std::string& p_strText) {
    // A linear value goes out as the plain integer of the key, with no comparison against the
    // range, so this branch cannot fail.
    if (p_stRow.conversion == Conversion::kLinear) {
        p_strText = std::to_string(p_nValue);
        return true;
    }
    if (isLabelled(p_stRow)) {
        // The key value is looked up among the labels this channel offers and the paired number is
        // written. With pairs (3, 0.02) and (4, 0.04), a key value of 4 reads "0.04", while 5 has
        // no label and getImagingSettings() leaves the element out.
        const std::vector<std::pair<int, double>> vecLabels = offeredLabels(p_stRow, p_stRange);
        const auto itLabel = std::find_if(vecLabels.begin(), vecLabels.end(),
                                          [p_nValue](const std::pair<int, double>& p_stLabel) {
                                              return p_stLabel.first == p_nValue;
                                          });
        if (itLabel == vecLabels.end()) return false;
        p_strText = number(itLabel->second);
        return true;
    }
    const char* szName = nameOfValue(p_stRow, p_nValue);
    if (szName == nullptr) return false;
    p_strText = szName;
    return true;
}

// A setting's element of ImagingOptions: its names, or its range.
std::string optionsXml(const MapRow& p_stRow, const KeyRange& p_stRange) {
    const std::string strElement = std::string("tt:") + p_stRow.option;
    // A named setting lists its choices by repeating the same element, one per offered name,
    // instead of giving a minimum and maximum.
    if (p_stRow.conversion == Conversion::kEnum) {
        std::string strOptions;
        for (const EnumName& stName : offeredNames(p_stRow, p_stRange))
            strOptions += element(strElement.c_str(), stName.onvif);
        return strOptions;
    }
    if (isLabelled(p_stRow)) {
        const std::vector<std::pair<int, double>> vecLabels = offeredLabels(p_stRow, p_stRange);
        // Relies on two things: the label list is not empty, which rowOffered() has checked before
        // the callers come here, and it runs from the smallest number to the largest, since its
        // first and last entries become Min and Max.
        return floatRange(strElement.c_str(), vecLabels.front().second, vecLabels.back().second);
    }
    return floatRange(strElement.c_str(), rangeMin(p_stRange), rangeMax(p_stRange));
}

// A field of a SetImagingSettings request: the element and the group it sits in.
struct SettingField {
    // Points into the parsed request and does not own the element, so a SettingField is usable
    // only while that request's envelope exists.
    const TiXmlElement* element;
    // Empty for a setting directly under ImagingSettings; together with the element's name it
    // selects the row of the map.
    std::string group;
};

// The fields of ImagingSettings in order, a group's leaves in its place.
bool settingFields(const TiXmlElement* p_pSettings, std::vector<SettingField>& p_vecFields, Answer& p_stFault) {
    for (const TiXmlElement* pChild = p_pSettings->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        const std::string strName = localName(pChild);
        // Whether an element is a group is decided by the map: its name must equal some row's
        // group. Top-level rows have "" as group, which no element name can equal. An unknown
        // element is passed on as a plain field and is refused later by settingPairs().
        const bool bGroup = std::any_of(imagingMap().begin(), imagingMap().end(),
                                        [&strName](const MapRow& p_stRow) { return strName == p_stRow.group; });
        if (!bGroup) {
            p_vecFields.push_back({pChild, std::string()});
            continue;
        }
        // The namespace of a group has to be checked here, because the group element itself is not
        // kept; settingPairs() sees just the leaves and checks theirs.
        if (namespaceOf(pChild) != ns::kSchema) {
            p_stFault = settingsInvalid(strName + " is not of the ONVIF schema");
            return false;
        }
        // One level is opened and no more. A group without children adds no field, so a request
        // made of empty groups ends as a success that changes nothing.
        for (const TiXmlElement* pLeaf = pChild->FirstChildElement(); pLeaf != nullptr; pLeaf = pLeaf->NextSiblingElement())
            p_vecFields.push_back({pLeaf, strName});
    }
    return true;
}

// The map's row of a setting in a group ("" at the top); the last that matches.
const MapRow* rowOfSetting(const std::string& p_strGroup, const std::string& p_strSetting) {
    // The pointer refers to the map's own entry, and settingPairs() uses its address to recognise
    // a setting given twice. Null means that the group and name together are unknown, even if the
    // same name exists in another group.
    const MapRow* pRow = nullptr;
    for (const MapRow& stRow : imagingMap())
        if (p_strGroup == stRow.group && p_strSetting == stRow.setting) pRow = &stRow;
    return pRow;
}

// The fault of a value beyond the range's ends.
bool outside(const std::string& p_strPath, const std::string& p_strValue, double p_dMin, double p_dMax,
             Answer& p_stFault) {
    // Always returns false, so a caller can set the fault and leave in a single return statement.
    // The client's text is cut to 20 characters, which keeps a long value from filling the fault.
    p_stFault = settingsInvalid(p_strPath + " " + p_strValue.substr(0, 20) + " is outside " + number(p_dMin) + " to " +
                                number(p_dMax));
    return false;
}

// Turns text into an integer key value in three steps: parse, compare with the range's ends, round
// and ask the range itself. p_nValue may have been written even when the result is false, so
// callers must go by the return value.
bool linearValue(const KeyRange& p_stRange, const std::string& p_strPath, const std::string& p_strValue,
                 int& p_nValue, Answer& p_stFault) {
    double dValue = 0;
    if (!parseNumber(p_strValue, dValue)) {
        p_stFault = settingsInvalid(p_strPath + " must be a number");
        return false;
    }
    const double dMin = rangeMin(p_stRange);
    const double dMax = rangeMax(p_stRange);
    // The comparison comes before rounding, so with a maximum of 50 a value of 50.4 is refused
    // instead of quietly becoming 50, and a huge number is turned away before it is converted to
    // int.
    if (dValue < dMin || dValue > dMax) return outside(p_strPath, p_strValue, dMin, dMax, p_stFault);
    // Rounds to the nearest integer with halves away from zero: 49.6 becomes 50 and 2.5 becomes 3.
    p_nValue = static_cast<int>(std::lround(dValue));
    // Lying between the ends is not enough for a listed range. With the values 1, 4 and 8, a 5
    // passes the comparison above but is not in the list, and the range has the last word.
    if (p_stRange.allows(p_nValue)) return true;
    p_stFault = settingsInvalid(p_strPath + " " + p_strValue + " is not one of its values");
    return false;
}

// Picks the offered label nearest to the number sent, so a client does not have to hit a label
// exactly. Unlike linearValue(), a number between two labels is accepted; beyond the ends it is
// refused. The list must not be empty, which rowOffered() ensures before settingPairs() calls
// settingValue().
bool labelledValue(const MapRow& p_stRow, const KeyRange& p_stRange, const std::string& p_strPath,
                   const std::string& p_strValue, int& p_nValue, Answer& p_stFault) {
    double dValue = 0;
    if (!parseNumber(p_strValue, dValue)) {
        p_stFault = settingsInvalid(p_strPath + " must be a number");
        return false;
    }
    const std::vector<std::pair<int, double>> vecLabels = offeredLabels(p_stRow, p_stRange);
    const double dMin = vecLabels.front().second;
    const double dMax = vecLabels.back().second;
    // Labels round: a value a hair beyond the end is the end.
    const double dSlack = 1e-6 * std::max(std::fabs(dMin), std::fabs(dMax));
    if (dValue < dMin - dSlack || dValue > dMax + dSlack) return outside(p_strPath, p_strValue, dMin, dMax, p_stFault);
    // A negative distance marks that no label has been looked at yet, so the first one is always
    // taken.
    double dNearest = -1;
    for (const std::pair<int, double>& stLabel : vecLabels) {
        const double dDistance = std::fabs(stLabel.second - dValue);
        // With equal distances the earlier label stays. For labels 0.01, 0.02 and 0.04, a request
        // of 0.025 is 0.005 from 0.02 and 0.015 from 0.04, so the key value of 0.02 is chosen.
        if (dNearest >= 0 && dDistance >= dNearest) continue;
        dNearest = dDistance;
        p_nValue = stLabel.first;
    }
    return true;
}

// The text has to match an offered name exactly, including upper and lower case. The names are
// narrowed to the channel's range first, so a name that the map knows but this channel lacks is
// refused like an unknown one. If two entries carried the same name, the later one would win.
bool namedValue(const MapRow& p_stRow, const KeyRange& p_stRange, const std::string& p_strPath,
                const std::string& p_strValue, int& p_nValue, Answer& p_stFault) {
    bool bFound = false;
    for (const EnumName& stName : offeredNames(p_stRow, p_stRange)) {
        if (p_strValue != stName.onvif) continue;
        p_nValue = stName.value;
        bFound = true;
    }
    if (!bFound) p_stFault = settingsInvalid(p_strPath + " " + p_strValue.substr(0, 20) + " is not offered");
    return bFound;
}

// The key's value of a setting's text, one step per conversion; false with
// p_stFault set when the text is none of the channel's values.
bool settingValue(const MapRow& p_stRow, const KeyRange& p_stRange, const std::string& p_strPath,
                  const std::string& p_strValue, int& p_nValue, Answer& p_stFault) {
    if (p_stRow.conversion == Conversion::kLinear)
        return linearValue(p_stRange, p_strPath, p_strValue, p_nValue, p_stFault);
    if (isLabelled(p_stRow)) return labelledValue(p_stRow, p_stRange, p_strPath, p_strValue, p_nValue, p_stFault);
    return namedValue(p_stRow, p_stRange, p_strPath, p_strValue, p_nValue, p_stFault);
}

}  // namespace

// Hidden: nothing of the implementation is exported with the class.
struct __attribute__((visibility("hidden"))) OnvifService::Impl {
    using Handler = Answer (Impl::*)(const TiXmlElement*, const std::string&);
    // One row of the dispatch table. Namespace and name together identify the operation, which is
    // necessary because GetServiceCapabilities exists in three services.
    struct Operation {
        const char* ns;
        const char* name;
        Handler handler;
        bool open;  // answered without a UsernameToken
    };

    // The initialisers after the first two read the members vecChannels and stOptions, not the
    // parameters, which have been moved from by then. Members are initialised in the order of
    // their declaration, so these two must stay declared ahead of objAuth, objStores and the
    // per-channel vectors. The store callback captures this and goes through vecChannels, which is
    // destroyed after objStores for the same reason.
    Impl(std::vector<ImagingOperations*> p_vecChannels, ServiceOptions p_stOptions)
        : vecChannels(std::move(p_vecChannels)), stOptions(std::move(p_stOptions)),
          objAuth(stOptions.user, stOptions.password, static_cast<long>(stOptions.createdWindow.count())),
          objStores(vecChannels.size(), stOptions.storeQuiet, stOptions.storeLatest,
                    [this](size_t p_nChannel) { vecChannels[p_nChannel]->store(); }),
          vecMoving(vecChannels.size(), 0), vecStyles(vecChannels.size()) {}

    // The same clock judges the UsernameToken and answers GetSystemDateAndTime, so a client that
    // sets itself by the answer is measured against the time it was given. Without a clock in the
    // options the system time is used.
    std::time_t now() const { return stOptions.clock ? stOptions.clock() : std::time(nullptr); }
    SoapReply reply(SoapVersion p_eVersion, const Answer& p_stAnswer) const;
    SoapReply handle(const SoapRequest& p_stRequest);
    static const std::vector<Operation>& operations();

    // The channel of a request's VideoSourceToken (0-based); false when none.
    bool sourceOf(const TiXmlElement* p_pOp, size_t& p_nChannel) const;
    Answer noSource() const {
        return failure("Sender", "ter:InvalidArgVal", "ter:NoSource", "no video source of that token", 400);
    }
    // The channel of a request for a lens: false with the fault of no source or no lens.
    bool lensOf(const TiXmlElement* p_pOp, size_t& p_nChannel, Answer& p_stFault) const {
        // The source is tested first because p_nChannel is valid as an index only after sourceOf()
        // has succeeded. The focus operations begin with this call; the other imaging ones need no
        // lens and use sourceOf() alone.
        if (!sourceOf(p_pOp, p_nChannel))
            p_stFault = noSource();
        else if (!vecChannels[p_nChannel]->hasLens())
            p_stFault = noLens();
        else
            return true;
        return false;
    }
    // The ranges of every key the channel's merged style and the IA library offer.
    std::map<int, KeyRange> rangesOf(size_t p_nChannel);
    bool rowOffered(size_t p_nChannel, const MapRow& p_stRow, const std::map<int, KeyRange>& p_mapRanges,
                    const KeyRange*& p_pRange);
    // The host is the one that came with the request, so the address in the answer is one the
    // client already reaches the device by. It is client input and is escaped before it enters the
    // XML.
    std::string address(const std::string& p_strHost, const char* p_szPath) const {
        return "http://" + xmlEscape(p_strHost) + p_szPath;
    }
    std::string presetXml(size_t p_nChannel, int p_nScheme);

    // ---- device ----
    Answer getSystemDateAndTime(const TiXmlElement*, const std::string&);
    Answer getServices(const TiXmlElement*, const std::string&);
    Answer getCapabilities(const TiXmlElement*, const std::string&);
    Answer getDeviceServiceCapabilities(const TiXmlElement*, const std::string&);
    Answer getDeviceInformation(const TiXmlElement*, const std::string&);
    // ---- media ----
    Answer getMediaServiceCapabilities(const TiXmlElement*, const std::string&);
    Answer getProfiles(const TiXmlElement*, const std::string&);
    Answer getVideoSources(const TiXmlElement*, const std::string&);
    // ---- imaging ----
    Answer getImagingServiceCapabilities(const TiXmlElement*, const std::string&);
    Answer getImagingSettings(const TiXmlElement*, const std::string&);
    Answer setImagingSettings(const TiXmlElement*, const std::string&);
    // Its steps: the key and value of every field, checked; then all applied, or none.
    bool settingPairs(size_t p_nChannel, const std::vector<SettingField>& p_vecFields,
                      const std::map<int, KeyRange>& p_mapRanges, std::vector<std::pair<int, int>>& p_vecPairs,
                      Answer& p_stFault);
    bool applyAll(size_t p_nChannel, const std::vector<std::pair<int, int>>& p_vecPairs, Answer& p_stFault);
    Answer getOptions(const TiXmlElement*, const std::string&);
    Answer getMoveOptions(const TiXmlElement*, const std::string&);
    Answer move(const TiXmlElement*, const std::string&);
    Answer stop(const TiXmlElement*, const std::string&);
    Answer getStatus(const TiXmlElement*, const std::string&);
    Answer getPresets(const TiXmlElement*, const std::string&);
    Answer getCurrentPreset(const TiXmlElement*, const std::string&);
    Answer setCurrentPreset(const TiXmlElement*, const std::string&);

    // Indexed by the 0-based channel number from sourceOf(). vecMoving and vecStyles are created
    // with the same length and share that index, so the list must not change size afterwards.
    std::vector<ImagingOperations*> vecChannels;
    ServiceOptions stOptions;
    UsernameTokenCheck objAuth;
    // Sets are checked and applied one at a time, so a check holds until its apply.
    std::mutex objSetMutex;
    StoreCoalescer objStores;
    // Guards vecMoving and is held just for one read or write, not across the lens call that
    // precedes it.
    std::mutex objMoveMutex;
    std::vector<char> vecMoving;  // a continuous focus move runs, per channel
    void setMoving(size_t p_nChannel, bool p_bMoving) {
        const std::lock_guard<std::mutex> objLock(objMoveMutex);
        vecMoving[p_nChannel] = p_bMoving;
    }
    bool moving(size_t p_nChannel) {
        const std::lock_guard<std::mutex> objLock(objMoveMutex);
        return vecMoving[p_nChannel] != 0;
    }
    // The last style text of a channel with the ranges parsed from it, before the library's lists
    // narrow them. The flag tells an entry that was never filled from one that holds an empty
    // text.
    struct StyleCache {
        bool filled = false;
        std::string text;
        std::map<int, KeyRange> ranges;
    };
    std::mutex objStyleMutex;
    std::vector<StyleCache> vecStyles;  // per channel
};

const std::vector<OnvifService::Impl::Operation>& OnvifService::Impl::operations() {
    // Built once, on first use, and shared by later requests. A new operation needs a handler
    // declared in Impl and a row here; with false in the last column it requires a valid
    // UsernameToken.
    static const std::vector<Operation> s_vecOperations = {
        {ns::kDevice, "GetSystemDateAndTime", &Impl::getSystemDateAndTime, true},
        {ns::kDevice, "GetServices", &Impl::getServices, false},
        {ns::kDevice, "GetCapabilities", &Impl::getCapabilities, false},
        {ns::kDevice, "GetServiceCapabilities", &Impl::getDeviceServiceCapabilities, false},
        {ns::kDevice, "GetDeviceInformation", &Impl::getDeviceInformation, false},
        {ns::kMedia, "GetServiceCapabilities", &Impl::getMediaServiceCapabilities, false},
        {ns::kMedia, "GetProfiles", &Impl::getProfiles, false},
        {ns::kMedia, "GetVideoSources", &Impl::getVideoSources, false},
        {ns::kImaging, "GetServiceCapabilities", &Impl::getImagingServiceCapabilities, false},
        {ns::kImaging, "GetImagingSettings", &Impl::getImagingSettings, false},
        {ns::kImaging, "SetImagingSettings", &Impl::setImagingSettings, false},
        {ns::kImaging, "GetOptions", &Impl::getOptions, false},
        {ns::kImaging, "GetMoveOptions", &Impl::getMoveOptions, false},
        {ns::kImaging, "Move", &Impl::move, false},
        {ns::kImaging, "Stop", &Impl::stop, false},
        {ns::kImaging, "GetStatus", &Impl::getStatus, false},
        {ns::kImaging, "GetPresets", &Impl::getPresets, false},
        {ns::kImaging, "GetCurrentPreset", &Impl::getCurrentPreset, false},
        {ns::kImaging, "SetCurrentPreset", &Impl::setCurrentPreset, false},
    };
    return s_vecOperations;
}

// The one place where an Answer turns into a reply, for handlers and early refusals alike. On
// success the status is left at SoapReply's own default.
SoapReply OnvifService::Impl::reply(SoapVersion p_eVersion, const Answer& p_stAnswer) const {
    SoapReply stReply;
    stReply.contentType = contentTypeOf(p_eVersion);
    if (p_stAnswer.failed) {
        stReply.status = p_stAnswer.fault.status;
        stReply.body = faultEnvelope(p_eVersion, p_stAnswer.fault);
    } else {
        stReply.body = envelope(p_eVersion, p_stAnswer.body);
    }
    return stReply;
}

SoapReply OnvifService::Impl::handle(const SoapRequest& p_stRequest) {
    SoapEnvelope objEnvelope;
    SoapFault stFault;
    if (!objEnvelope.parse(p_stRequest.body, p_stRequest.contentType, stFault)) {
        Answer stAnswer;
        stAnswer.failed = true;
        stAnswer.fault = stFault;
        // Without a parsed envelope its SOAP version is unknown, so the fault is written in the
        // version that the request's content type suggests.
        return reply(versionOfContentType(p_stRequest.contentType), stAnswer);
    }
    const SoapVersion eVersion = objEnvelope.version();
    // The path must be one of the three but does not take part in choosing the operation: the
    // namespace does that further down. An imaging request sent to the device path is therefore
    // answered as well.
    if (p_stRequest.path != kDeviceServicePath && p_stRequest.path != kMediaServicePath &&
        p_stRequest.path != kImagingServicePath)
        return reply(eVersion, failure("Sender", "ter:InvalidArgVal", "", "no ONVIF service at this path", 404));
    // A header block the request says must be understood and that is not
    // the Security block cannot be honoured.
    for (const TiXmlElement* pBlock = objEnvelope.header() != nullptr ? objEnvelope.header()->FirstChildElement() : nullptr;
         pBlock != nullptr; pBlock = pBlock->NextSiblingElement()) {
        // The attribute is compared with both spellings of a true boolean, "1" and "true". Absent,
        // or with another value, the block is optional and is passed over.
        const char* szMust = attributeByLocalName(pBlock, "mustUnderstand");
        const bool bMust = szMust != nullptr && (strcmp(szMust, "1") == 0 || strcmp(szMust, "true") == 0);
        if (bMust && !isElement(pBlock, ns::kWsse, "Security"))
            return reply(eVersion, failure("MustUnderstand", "", "", "header block " + localName(pBlock) +
                                                                         " is not understood", 500));
    }
    const TiXmlElement* pOp = objEnvelope.operation();
    const std::string strNs = namespaceOf(pOp);
    const std::string strName = localName(pOp);
    const Operation* pFound = nullptr;
    for (const Operation& stOp : operations())
        if (strNs == stOp.ns && strName == stOp.name) pFound = &stOp;
    // An unknown operation has to authenticate too, so a caller without credentials gets the same
    // NotAuthorized fault whether or not the operation exists. This is why the null check for "not
    // supported" comes after the token check.
    if (pFound == nullptr || !pFound->open) {
        // The returned text is empty when the token is accepted. Otherwise it says why not, but
        // the client is sent just the general fault.
        const std::string strWhy = objAuth.check(objEnvelope.header(), now());
        if (!strWhy.empty())
            return reply(eVersion, failure("Sender", "ter:NotAuthorized", "", "Sender not Authorized", 400));
    }
    // Namespace and name come from the request and may be long, so they are cut before they go
    // into the fault text.
    if (pFound == nullptr)
        return reply(eVersion, notSupported("the action " + strName.substr(0, 64) + " of namespace " +
                                            strNs.substr(0, 80) + " is not supported"));
    // The handler is a member function pointer from the table, called on this Impl. The host goes
    // along for the handlers that write service addresses.
    return reply(eVersion, (this->*(pFound->handler))(pOp, p_stRequest.host));
}

// Token numbers start at 1 and channel indexes at 0: "VideoSource_2" gives index 1. p_nChannel is
// written only on success, so callers must not use it after a false.
bool OnvifService::Impl::sourceOf(const TiXmlElement* p_pOp, size_t& p_nChannel) const {
    const std::string strToken = elementText(childElement(p_pOp, ns::kImaging, "VideoSourceToken"));
    const std::string strPrefix = "VideoSource_";
    // At most three characters may follow the prefix, which keeps atoi within 999. A token shorter
    // than the prefix compares unequal and is refused here too.
    if (strToken.compare(0, strPrefix.size(), strPrefix) != 0 || strToken.size() > strPrefix.size() + 3) return false;
    const std::string strNumber = strToken.substr(strPrefix.size());
    // atoi would read "1x" as 1 and accept a sign, so anything but digits is refused first.
    // "VideoSource_" with no number fails on the empty test.
    if (strNumber.empty() || strNumber.find_first_not_of("0123456789") != std::string::npos) return false;
    const int nChannel = atoi(strNumber.c_str());
    if (nChannel < 1 || nChannel > static_cast<int>(vecChannels.size())) return false;
    p_nChannel = static_cast<size_t>(nChannel - 1);
    return true;
}

// Starts from the ranges in the channel's style and cuts the ones marked as ranged down to what
// the library lists for them. The caller gets its own copy, valid for one request; pointers that
// rowOffered() hands out refer into that copy.
std::map<int, KeyRange> OnvifService::Impl::rangesOf(size_t p_nChannel) {
    std::map<int, KeyRange> mapRanges;
    ImagingOperations& objOps = *vecChannels[p_nChannel];
    // Fetched before the lock is taken, so the mutex covers the comparison, a possible parse and
    // the copy, but not the call into the channel.
    const std::string strStyle = objOps.mergedStyle();
    {
        // The style changes only with what its dynamic part follows: an equal
        // text keeps its parse.
        const std::lock_guard<std::mutex> objLock(objStyleMutex);
        StyleCache& stCache = vecStyles[p_nChannel];
        if (!stCache.filled || stCache.text != strStyle) {
            // A style that fails to parse is cached as no ranges at all, which makes every row
            // count as not offered. The text is stored as well, so the same bad style is not
            // parsed again on each request.
            if (!styleRanges(strStyle, stCache.ranges)) stCache.ranges.clear();
            stCache.text = strStyle;
            stCache.filled = true;
        }
        // Copied so that the narrowing below alters this request's ranges and leaves the cached
        // ones as the style gave them. Narrowing the cache itself would carry one library answer
        // over into later requests.
        mapRanges = stCache.ranges;
    }
    for (const MapRow& stRow : imagingMap()) {
        auto itRange = mapRanges.find(stRow.key);
        if (!stRow.ranged || itRange == mapRanges.end()) continue;
        std::vector<int> vecValues;
        // If the library gives no list, or an empty one, the style's range stands unchanged.
        if (!objOps.parameterRange(stRow.key, vecValues) || vecValues.empty()) continue;
        // The IA library's own list narrows what the style offers, never widens it.
        KeyRange& stRange = itRange->second;
        std::vector<int> vecBoth;
        for (int nValue : vecValues)
            if (stRange.allows(nValue)) vecBoth.push_back(nValue);
        // From here on the range is a list, even if the style gave bounds. A style allowing 0 to
        // 10 and a library list of 2, 5 and 20 leave 2 and 5. If nothing is left, the setting is
        // withdrawn through the offered flag, which also keeps rangeMin() and rangeMax() off an
        // empty list.
        stRange.listed = true;
        stRange.values = vecBoth;
        stRange.offered = !vecBoth.empty();
    }
    return mapRanges;
}

// The common gate for reading, listing and setting. A true result promises a range in p_pRange
// and, for named and labelled rows, at least one name or label, which the code taking the first
// and last label depends on. On false p_pRange is left untouched.
bool OnvifService::Impl::rowOffered(size_t p_nChannel, const MapRow& p_stRow,
                                    const std::map<int, KeyRange>& p_mapRanges, const KeyRange*& p_pRange) {
    if (p_stRow.lensOnly && !vecChannels[p_nChannel]->hasLens()) return false;
    const auto itRange = p_mapRanges.find(p_stRow.key);
    if (itRange == p_mapRanges.end() || !itRange->second.offered) return false;
    if (p_stRow.conversion == Conversion::kEnum && offeredNames(p_stRow, itRange->second).empty()) return false;
    if (isLabelled(p_stRow) && offeredLabels(p_stRow, itRange->second).empty()) return false;
    // Points into the caller's map, so that map must stay alive and unchanged while the range is
    // in use.
    p_pRange = &itRange->second;
    return true;
}

// ---- device ----

Answer OnvifService::Impl::getSystemDateAndTime(const TiXmlElement*, const std::string&) {
    // Answered without a UsernameToken, because a client needs the device's time to write a
    // Created stamp that the token check accepts.
    const std::time_t nNow = now();
    struct tm stUtc;
    gmtime_r(&nNow, &stUtc);
    const std::string strTime = element("tt:Hour", std::to_string(stUtc.tm_hour)) +
                                element("tt:Minute", std::to_string(stUtc.tm_min)) +
                                element("tt:Second", std::to_string(stUtc.tm_sec));
    // struct tm counts years from 1900 and months from 0, hence the additions: 124 and 0 mean
    // January 2024.
    const std::string strDate = element("tt:Year", std::to_string(stUtc.tm_year + 1900)) +
                                element("tt:Month", std::to_string(stUtc.tm_mon + 1)) +
                                element("tt:Day", std::to_string(stUtc.tm_mday));
    return ok(element("tds:GetSystemDateAndTimeResponse",
                      element("tds:SystemDateAndTime",
                              element("tt:DateTimeType", "Manual") + element("tt:DaylightSavings", "false") +
                                  element("tt:TimeZone", element("tt:TZ", "UTC0")) +
                                  element("tt:UTCDateTime", element("tt:Time", strTime) + element("tt:Date", strDate)))));
}

Answer OnvifService::Impl::getServices(const TiXmlElement* p_pOp, const std::string& p_strHost) {
    bool bCapabilities = false;
    // Optional: without the element, capabilities are left out. Text that is no boolean is refused
    // instead of being taken as false.
    const TiXmlElement* pInclude = childElement(p_pOp, ns::kDevice, "IncludeCapability");
    if (pInclude != nullptr && !booleantext::parseBoolean(elementText(pInclude), bCapabilities))
        return failure("Sender", "ter:InvalidArgVal", "", "IncludeCapability must be true or false", 400);
    struct Service {
        const char* ns;
        const char* path;
        // The handlers used here ignore both of their arguments, which is what allows the null
        // operation element in the call below. A handler that reads its element could not be put
        // in this table.
        Answer (Impl::*capabilities)(const TiXmlElement*, const std::string&);
        const char* element;
        int major;
    };
    const Service astServices[] = {
        {ns::kDevice, kDeviceServicePath, &Impl::getDeviceServiceCapabilities, "tds:GetServiceCapabilitiesResponse", 2},
        {ns::kMedia, kMediaServicePath, &Impl::getMediaServiceCapabilities, "trt:GetServiceCapabilitiesResponse", 2},
        {ns::kImaging, kImagingServicePath, &Impl::getImagingServiceCapabilities, "timg:GetServiceCapabilitiesResponse", 2},
    };
    std::string strBody;
    for (const Service& stService : astServices) {
        std::string strCapabilities;
        if (bCapabilities) {
            // The service's own answer, without its response element.
            const std::string strAnswer = (this->*(stService.capabilities))(nullptr, p_strHost).body;
            // Cuts off the outermost element by taking the text between the first ">" and the last
            // "</". From "<a><b/></a>" this leaves "<b/>". It depends on the answer being one
            // response element whose opening tag holds no ">" of its own.
            const size_t nOpen = strAnswer.find('>') + 1;
            const size_t nClose = strAnswer.rfind("</");
            strCapabilities = element("tds:Capabilities", strAnswer.substr(nOpen, nClose - nOpen));
        }
        strBody += element("tds:Service", element("tds:Namespace", stService.ns) +
                                              element("tds:XAddr", address(p_strHost, stService.path)) +
                                              strCapabilities +
                                              element("tds:Version", element("tt:Major", std::to_string(stService.major)) +
                                                                         element("tt:Minor", "0")));
    }
    return ok(element("tds:GetServicesResponse", strBody));
}

Answer OnvifService::Impl::getCapabilities(const TiXmlElement* p_pOp, const std::string& p_strHost) {
    std::string strCategory = "All";
    const TiXmlElement* pCategory = childElement(p_pOp, ns::kDevice, "Category");
    std::vector<std::string> vecCategories;
    // Category may be repeated, so the siblings after the first match are searched too, and
    // elements of another name are skipped.
    for (; pCategory != nullptr; pCategory = pCategory->NextSiblingElement())
        if (isElement(pCategory, ns::kDevice, "Category")) vecCategories.push_back(elementText(pCategory));
    // No Category at all means the same as "All".
    if (vecCategories.empty()) vecCategories.push_back("All");
    bool bDevice = false, bImaging = false, bMedia = false;
    for (const std::string& strEach : vecCategories) {
        if (strEach == "All") {
            bDevice = bImaging = bMedia = true;
        } else if (strEach == "Device") {
            bDevice = true;
        } else if (strEach == "Imaging") {
            bImaging = true;
        } else if (strEach == "Media") {
            bMedia = true;
        } else {
            // One unknown category fails the whole request, even if others in it are served. The
            // order in which categories are named, or naming one twice, does not matter, since
            // they just set flags.
            return failure("Receiver", "ter:ActionNotSupported", "ter:NoSuchService",
                           "the device has no " + strEach.substr(0, 40) + " service", 500);
        }
    }
    std::string strBody;
    if (bDevice)
        strBody += element("tt:Device", element("tt:XAddr", address(p_strHost, kDeviceServicePath)) +
                                            element("tt:Security", element("tt:TLS1.1", "false") +
                                                                       element("tt:TLS1.2", "false") +
                                                                       element("tt:OnboardKeyGeneration", "false") +
                                                                       element("tt:AccessPolicyConfig", "false") +
                                                                       element("tt:X.509Token", "false") +
                                                                       element("tt:SAMLToken", "false") +
                                                                       element("tt:KerberosToken", "false") +
                                                                       element("tt:RELToken", "false")));
    if (bImaging) strBody += element("tt:Imaging", element("tt:XAddr", address(p_strHost, kImagingServicePath)));
    if (bMedia)
        strBody += element("tt:Media", element("tt:XAddr", address(p_strHost, kMediaServicePath)) +
                                           element("tt:StreamingCapabilities",
                                                   element("tt:RTPMulticast", "false") + element("tt:RTP_TCP", "false") +
                                                       element("tt:RTP_RTSP_TCP", "false")));
    return ok(element("tds:GetCapabilitiesResponse", element("tds:Capabilities", strBody)));
}

Answer OnvifService::Impl::getDeviceServiceCapabilities(const TiXmlElement*, const std::string&) {
    return ok(element("tds:GetServiceCapabilitiesResponse",
                      "<tds:Capabilities><tds:Network IPFilter=\"false\" ZeroConfiguration=\"false\" "
                      "IPVersion6=\"false\" DynDNS=\"false\"/><tds:Security UsernameToken=\"true\" "
                      "HttpDigest=\"false\"/><tds:System DiscoveryResolve=\"false\" DiscoveryBye=\"false\" "
                      "RemoteDiscovery=\"false\" SystemBackup=\"false\" SystemLogging=\"false\" "
                      "FirmwareUpgrade=\"false\"/></tds:Capabilities>"));
}

Answer OnvifService::Impl::getDeviceInformation(const TiXmlElement*, const std::string&) {
    // These texts come from the service's options and may hold characters with a meaning in XML,
    // so each is escaped.
    const DeviceInformation& stDevice = stOptions.device;
    return ok(element("tds:GetDeviceInformationResponse",
                      element("tds:Manufacturer", xmlEscape(stDevice.manufacturer)) +
                          element("tds:Model", xmlEscape(stDevice.model)) +
                          element("tds:FirmwareVersion", xmlEscape(stDevice.firmwareVersion)) +
                          element("tds:SerialNumber", xmlEscape(stDevice.serialNumber)) +
                          element("tds:HardwareId", xmlEscape(stDevice.hardwareId))));
}

// ---- media ----

Answer OnvifService::Impl::getMediaServiceCapabilities(const TiXmlElement*, const std::string&) {
    // The maximum equals the number of channels because getProfiles() returns exactly one profile
    // for each. The two have to change together.
    return ok(element("trt:GetServiceCapabilitiesResponse",
                      "<trt:Capabilities SnapshotUri=\"false\" Rotation=\"false\"><trt:ProfileCapabilities "
                      "MaximumNumberOfProfiles=\"" +
                          std::to_string(vecChannels.size()) +
                          "\"/><trt:StreamingCapabilities RTPMulticast=\"false\" RTP_TCP=\"false\" "
                          "RTP_RTSP_TCP=\"false\"/></trt:Capabilities>"));
}

Answer OnvifService::Impl::getProfiles(const TiXmlElement*, const std::string&) {
    // One fixed profile per channel. The encoder configuration only names a
    // nominal one: clients pick a profile by it, and no stream is served.
    std::string strBody;
    for (size_t i = 0; i < vecChannels.size(); ++i) {
        // Tokens count from 1: index 0 becomes "Profile_1" with the source "VideoSource_1". The
        // source token has to keep the form that sourceOf() parses and getVideoSources() lists, or
        // clients would send back a token that is refused.
        const std::string strN = std::to_string(i + 1);
        strBody +=
            "<trt:Profiles token=\"Profile_" + strN + "\" fixed=\"true\">" + element("tt:Name", "Channel " + strN) +
            "<tt:VideoSourceConfiguration token=\"VideoSourceConfig_" + strN + "\">" +
            element("tt:Name", "Channel " + strN + " source") + element("tt:UseCount", "1") +
            element("tt:SourceToken", "VideoSource_" + strN) +
            "<tt:Bounds x=\"0\" y=\"0\" width=\"1920\" height=\"1080\"/></tt:VideoSourceConfiguration>"
            "<tt:VideoEncoderConfiguration token=\"VideoEncoderConfig_" +
            strN + "\">" + element("tt:Name", "Channel " + strN + " encoder") + element("tt:UseCount", "1") +
            element("tt:Encoding", "H264") +
            element("tt:Resolution", element("tt:Width", "1920") + element("tt:Height", "1080")) +
            element("tt:Quality", "5") +
            element("tt:Multicast", element("tt:Address", element("tt:Type", "IPv4") +
                                                              element("tt:IPv4Address", "0.0.0.0")) +
                                        element("tt:Port", "0") + element("tt:TTL", "0") +
                                        element("tt:AutoStart", "false")) +
            element("tt:SessionTimeout", "PT60S") + "</tt:VideoEncoderConfiguration></trt:Profiles>";
    }
    return ok(element("trt:GetProfilesResponse", strBody));
}

Answer OnvifService::Impl::getVideoSources(const TiXmlElement*, const std::string&) {
    std::string strBody;
    for (size_t i = 0; i < vecChannels.size(); ++i)
        strBody += "<trt:VideoSources token=\"VideoSource_" + std::to_string(i + 1) + "\">" +
                   element("tt:Framerate", "25") +
                   element("tt:Resolution", element("tt:Width", "1920") + element("tt:Height", "1080")) +
                   "</trt:VideoSources>";
    return ok(element("trt:GetVideoSourcesResponse", strBody));
}

// ---- imaging ----

Answer OnvifService::Impl::getImagingServiceCapabilities(const TiXmlElement*, const std::string&) {
    // Presets is announced as true because the scheme operations at the end of the imaging part
    // serve them.
    return ok(element("timg:GetServiceCapabilitiesResponse",
                      "<timg:Capabilities ImageStabilization=\"false\" Presets=\"true\" AdaptablePreset=\"false\"/>"));
}

Answer OnvifService::Impl::getImagingSettings(const TiXmlElement* p_pOp, const std::string&) {
    size_t nChannel = 0;
    if (!sourceOf(p_pOp, nChannel)) return noSource();
    const std::map<int, KeyRange> mapRanges = rangesOf(nChannel);
    ImagingOperations& objOps = *vecChannels[nChannel];
    GroupedBody objBody;
    for (const MapRow& stRow : imagingMap()) {
        objBody.enter(stRow);
        const KeyRange* pRange = nullptr;
        int nValue = 0;
        std::string strValue;
        // The order of the three calls matters: rowOffered() supplies the range and getParameter()
        // the value that settingText() then uses. If any of them fails, the element is left out
        // and the rest of the answer still goes through.
        if (!rowOffered(nChannel, stRow, mapRanges, pRange) || !objOps.getParameter(stRow.key, nValue) ||
            !settingText(stRow, *pRange, nValue, strValue))
            continue;
        objBody.add(stRow, element((std::string("tt:") + stRow.setting).c_str(), strValue));
    }
    return ok(element("timg:GetImagingSettingsResponse", element("timg:ImagingSettings", objBody.finish())));
}

// Takes the same walk over the map as getImagingSettings(), but needs no current values, so a
// setting whose value cannot be read may still show its options here.
Answer OnvifService::Impl::getOptions(const TiXmlElement* p_pOp, const std::string&) {
    size_t nChannel = 0;
    if (!sourceOf(p_pOp, nChannel)) return noSource();
    const std::map<int, KeyRange> mapRanges = rangesOf(nChannel);
    GroupedBody objBody;
    for (const MapRow& stRow : imagingMap()) {
        objBody.enter(stRow);
        const KeyRange* pRange = nullptr;
        if (rowOffered(nChannel, stRow, mapRanges, pRange)) objBody.add(stRow, optionsXml(stRow, *pRange));
    }
    return ok(element("timg:GetOptionsResponse", element("timg:ImagingOptions", objBody.finish())));
}

Answer OnvifService::Impl::setImagingSettings(const TiXmlElement* p_pOp, const std::string&) {
    size_t nChannel = 0;
    if (!sourceOf(p_pOp, nChannel)) return noSource();
    const TiXmlElement* pSettings = childElement(p_pOp, ns::kImaging, "ImagingSettings");
    if (pSettings == nullptr) return settingsInvalid("ImagingSettings is required");
    // Settings are stored unless the client says otherwise: a missing ForcePersistence counts as
    // true.
    bool bPersist = true;
    const TiXmlElement* pPersist = childElement(p_pOp, ns::kImaging, "ForcePersistence");
    if (pPersist != nullptr && !booleantext::parseBoolean(elementText(pPersist), bPersist))
        return settingsInvalid("ForcePersistence must be true or false");

    // Taken before the ranges are computed and held until the store request, and shared by all
    // channels. If it were taken later, another set could change the style between the check and
    // the apply, and a value checked against the old ranges could reach the library.
    const std::lock_guard<std::mutex> objLock(objSetMutex);
    const std::map<int, KeyRange> mapRanges = rangesOf(nChannel);
    // Every field is checked before anything is applied.
    std::vector<SettingField> vecFields;
    std::vector<std::pair<int, int>> vecPairs;
    Answer stFault;
    if (!settingFields(pSettings, vecFields, stFault) ||
        !settingPairs(nChannel, vecFields, mapRanges, vecPairs, stFault))
        return stFault;
    // Nothing to set is a success, and it skips the store as well.
    if (vecPairs.empty()) return ok("<timg:SetImagingSettingsResponse/>");
    if (!applyAll(nChannel, vecPairs, stFault)) return stFault;
    // Reached only after the settings were applied, so a refused request does not cause a store.
    // The request goes to objStores, which calls the channel's store() through the callback given
    // in the constructor.
    if (bPersist) objStores.request(nChannel);
    return ok("<timg:SetImagingSettingsResponse/>");
}

// Matches each field to its row, in the order of the request, and collects key and value pairs
// without touching the channel. It stops at the first field that fails. The chain of conditions is
// ordered: later ones use the row and range that earlier ones have established.
bool OnvifService::Impl::settingPairs(size_t p_nChannel, const std::vector<SettingField>& p_vecFields,
                                      const std::map<int, KeyRange>& p_mapRanges,
                                      std::vector<std::pair<int, int>>& p_vecPairs, Answer& p_stFault) {
    // The rows already used. Comparing their addresses catches the same setting given twice,
    // including once in each of two groups of the same name.
    std::vector<const MapRow*> vecRows;
    for (const SettingField& stField : p_vecFields) {
        const std::string strSetting = localName(stField.element);
        const std::string strPath = stField.group.empty() ? strSetting : stField.group + "/" + strSetting;
        const MapRow* pRow = rowOfSetting(stField.group, strSetting);
        const KeyRange* pRange = nullptr;
        int nValue = 0;
        if (pRow == nullptr || namespaceOf(stField.element) != ns::kSchema)
            p_stFault = settingsInvalid(strPath.substr(0, 80) + " is not supported");
        else if (std::find(vecRows.begin(), vecRows.end(), pRow) != vecRows.end())
            p_stFault = settingsInvalid(strPath + " is given twice");
        else if (!rowOffered(p_nChannel, *pRow, p_mapRanges, pRange))
            p_stFault = settingsInvalid(strPath + " is not offered by this video source");
        else if (settingValue(*pRow, *pRange, strPath, elementText(stField.element), nValue, p_stFault)) {
            vecRows.push_back(pRow);
            p_vecPairs.emplace_back(pRow->key, nValue);
            continue;
        }
        // Each branch that gets here has set the fault: the first three directly, the last through
        // settingValue(). Pairs collected so far stay in p_vecPairs, and the caller discards them.
        return false;
    }
    return true;
}

bool OnvifService::Impl::applyAll(size_t p_nChannel, const std::vector<std::pair<int, int>>& p_vecPairs,
                                  Answer& p_stFault) {
    ImagingOperations& objOps = *vecChannels[p_nChannel];
    // The old values have to be read before setParameters(), since afterwards they are
    // overwritten. The caller holds objSetMutex, so no other set can slip in between the reading
    // and a take-back.
    std::vector<std::pair<int, int>> vecBefore;
    for (const std::pair<int, int>& stPair : p_vecPairs) {
        int nOld = 0;
        if (objOps.getParameter(stPair.first, nOld)) vecBefore.emplace_back(stPair.first, nOld);
    }
    // Zero means that the whole list was accepted. Any other result is quoted in the fault and
    // leads to the take-back.
    const int nResult = objOps.setParameters(p_vecPairs);
    if (nResult == 0) return true;
    // The library applies a list up to its first refusal: what went in is taken back.
    objOps.setParameters(vecBefore);
    p_stFault = actionFailed("the library refused the settings (" + std::to_string(nResult) + "); nothing applied");
    return false;
}

Answer OnvifService::Impl::getMoveOptions(const TiXmlElement* p_pOp, const std::string&) {
    size_t nChannel = 0;
    Answer stFault;
    if (!lensOf(p_pOp, nChannel, stFault)) return stFault;
    // A relative move can at most go from one end of the travel to the other, in either direction.
    // If the positions ran from 0 to 1000, the distance would range from -1000 to 1000. The fixed
    // Speed range of 1 to 1 tells clients there is nothing to choose; move() does not read Speed
    // for these two modes.
    const double dSpan = kFocusPositionMax - kFocusPositionMin;
    return ok(element("timg:GetMoveOptionsResponse",
                      element("timg:MoveOptions",
                              element("tt:Absolute", floatRange("tt:Position", kFocusPositionMin, kFocusPositionMax) +
                                                         floatRange("tt:Speed", 1, 1)) +
                                  element("tt:Relative", floatRange("tt:Distance", -dSpan, dSpan) +
                                                             floatRange("tt:Speed", 1, 1)) +
                                  element("tt:Continuous", floatRange("tt:Speed", -1, 1)))));
}

// Handles the three focus modes. Continuous starts or stops a run, while Absolute and Relative are
// both reduced to a target position and share the range check and the lens call.
Answer OnvifService::Impl::move(const TiXmlElement* p_pOp, const std::string&) {
    size_t nChannel = 0;
    Answer stFault;
    if (!lensOf(p_pOp, nChannel, stFault)) return stFault;
    ImagingOperations& objOps = *vecChannels[nChannel];
    const TiXmlElement* pFocus = childElement(p_pOp, ns::kImaging, "Focus");
    const TiXmlElement* pAbsolute = childElement(pFocus, ns::kSchema, "Absolute");
    const TiXmlElement* pRelative = childElement(pFocus, ns::kSchema, "Relative");
    const TiXmlElement* pContinuous = childElement(pFocus, ns::kSchema, "Continuous");
    // Adding the three comparisons counts the modes present. Both none and more than one are
    // refused, so the branches below can rely on exactly one pointer being set.
    if ((pAbsolute != nullptr) + (pRelative != nullptr) + (pContinuous != nullptr) != 1)
        return settingsInvalid("Focus takes one of Absolute, Relative and Continuous");
    double dValue = 0;
    bool bDone = false;
    if (pContinuous != nullptr) {
        if (!parseNumber(elementText(childElement(pContinuous, ns::kSchema, "Speed")), dValue) || dValue < -1 ||
            dValue > 1)
            return settingsInvalid("Focus/Continuous/Speed must be a number from -1 to 1");
        // Only the sign of the speed counts: 0.2 and 1 both step the focus by 1, -0.5 steps it by
        // -1, and 0 stops it.
        bDone = dValue == 0 ? objOps.stopFocus() : objOps.stepFocus(dValue > 0 ? 1 : -1);
        // Set only when the run was accepted and the speed is not 0, so a refused start does not
        // make GetStatus report a moving lens.
        setMoving(nChannel, bDone && dValue != 0);
    } else {
        const bool bAbsolute = pAbsolute != nullptr;
        const char* szField = bAbsolute ? "Position" : "Distance";
        if (!parseNumber(elementText(childElement(bAbsolute ? pAbsolute : pRelative, ns::kSchema, szField)), dValue))
            return settingsInvalid(std::string("Focus/") + (bAbsolute ? "Absolute/" : "Relative/") + szField +
                                   " must be a number");
        int nFrom = 0;
        // The present position is needed for a relative move alone, so an absolute move still
        // works when the position cannot be read.
        if (!bAbsolute && !objOps.focusPosition(nFrom))
            return actionFailed("the focus position cannot be read");
        // The distance is rounded before it is added, and the resulting target is checked, not the
        // distance. From position 300 a distance of -50.4 gives 250.
        const long nTarget = (bAbsolute ? 0 : nFrom) + std::lround(dValue);
        if (nTarget < kFocusPositionMin || nTarget > kFocusPositionMax)
            return settingsInvalid("the focus position " + std::to_string(nTarget) + " is outside " +
                                   std::to_string(kFocusPositionMin) + " to " + std::to_string(kFocusPositionMax));
        bDone = objOps.moveFocusTo(static_cast<int>(nTarget));
        // The flag stands for a continuous run, which a positioned move replaces, so GetStatus
        // answers IDLE after this.
        setMoving(nChannel, false);
    }
    if (!bDone) return actionFailed("the lens refused the move");
    return ok("<timg:MoveResponse/>");
}

Answer OnvifService::Impl::stop(const TiXmlElement* p_pOp, const std::string&) {
    size_t nChannel = 0;
    Answer stFault;
    if (!lensOf(p_pOp, nChannel, stFault)) return stFault;
    if (!vecChannels[nChannel]->stopFocus()) return actionFailed("the lens refused to stop");
    // Cleared only after the lens has accepted the stop. If it refuses, the function has already
    // returned and GetStatus goes on reporting the run.
    setMoving(nChannel, false);
    return ok("<timg:StopResponse/>");
}

Answer OnvifService::Impl::getStatus(const TiXmlElement* p_pOp, const std::string&) {
    size_t nChannel = 0;
    Answer stFault;
    if (!lensOf(p_pOp, nChannel, stFault)) return stFault;
    ImagingOperations& objOps = *vecChannels[nChannel];
    int nPosition = 0;
    if (!objOps.focusPosition(nPosition))
        return actionFailed("the focus position cannot be read");
    // Comes from the flag that Move and Stop maintain, not from the lens. A run started by other
    // means than this service is not seen here.
    const bool bMoving = moving(nChannel);
    return ok(element("timg:GetStatusResponse",
                      element("timg:Status", element("tt:FocusStatus20",
                                                     element("tt:Position", std::to_string(nPosition)) +
                                                         element("tt:MoveStatus", bMoving ? "MOVING" : "IDLE")))));
}

std::string OnvifService::Impl::presetXml(size_t p_nChannel, int p_nScheme) {
    const std::string strName = vecChannels[p_nChannel]->schemeName(p_nScheme);
    // The token carries the 0-based scheme number, the form setCurrentPreset() parses. Scheme 1
    // with the name "night" becomes "Scheme_1" of type Night; other names, "day" among them, are
    // given the type Custom.
    return "<timg:Preset token=\"Scheme_" + std::to_string(p_nScheme) + "\" type=\"" +
           (strName == "night" ? "Night" : "Custom") + "\">" + element("timg:Name", xmlEscape(strName)) +
           "</timg:Preset>";
}

Answer OnvifService::Impl::getPresets(const TiXmlElement* p_pOp, const std::string&) {
    size_t nChannel = 0;
    if (!sourceOf(p_pOp, nChannel)) return noSource();
    std::string strBody;
    for (int nScheme = 0; nScheme < vecChannels[nChannel]->schemeCount(); ++nScheme)
        strBody += presetXml(nChannel, nScheme);
    return ok(element("timg:GetPresetsResponse", strBody));
}

Answer OnvifService::Impl::getCurrentPreset(const TiXmlElement* p_pOp, const std::string&) {
    size_t nChannel = 0;
    if (!sourceOf(p_pOp, nChannel)) return noSource();
    int nScheme = -1;
    // The factory set, or no scheme yet, is no preset.
    if (!vecChannels[nChannel]->currentScheme(nScheme) || nScheme < 0 || nScheme >= vecChannels[nChannel]->schemeCount())
        return ok("<timg:GetCurrentPresetResponse/>");
    return ok(element("timg:GetCurrentPresetResponse", presetXml(nChannel, nScheme)));
}

Answer OnvifService::Impl::setCurrentPreset(const TiXmlElement* p_pOp, const std::string&) {
    size_t nChannel = 0;
    if (!sourceOf(p_pOp, nChannel)) return noSource();
    const std::string strToken = elementText(childElement(p_pOp, ns::kImaging, "PresetToken"));
    const std::string strPrefix = "Scheme_";
    // A token without the prefix becomes an empty number, so the check below refuses it together
    // with a bare "Scheme_".
    const std::string strNumber = strToken.compare(0, strPrefix.size(), strPrefix) == 0 ? strToken.substr(strPrefix.size()) : "";
    // The tests run in this order so that atoi sees one to three digits and cannot overflow.
    // Digits alone rule out a negative number, which leaves just the upper bound to compare: with
    // three schemes, "Scheme_2" passes and "Scheme_3" does not.
    if (strNumber.empty() || strNumber.size() > 3 || strNumber.find_first_not_of("0123456789") != std::string::npos ||
        atoi(strNumber.c_str()) >= vecChannels[nChannel]->schemeCount())
        return failure("Sender", "ter:InvalidArgVal", "ter:NoImagingPreset", "no imaging preset of that token", 400);
    if (!vecChannels[nChannel]->switchScheme(atoi(strNumber.c_str())))
        return actionFailed("the library refused the scheme switch");
    return ok("<timg:SetCurrentPresetResponse/>");
}

OnvifService::OnvifService(std::vector<ImagingOperations*> p_vecChannels, ServiceOptions p_stOptions)
    : m_pImpl(new Impl(std::move(p_vecChannels), std::move(p_stOptions))) {}

// Defined here, where Impl is a complete type, because a smart pointer needs the full type to
// delete what it holds.
OnvifService::~OnvifService() = default;

// Any exception from parsing, a handler or a channel ends here as a 500 fault, so the caller gets
// a SOAP reply in that case too. The envelope is gone by then, so the version is taken from the
// content type.
SoapReply OnvifService::handle(const SoapRequest& p_stRequest) {
    try {
        return m_pImpl->handle(p_stRequest);
    } catch (...) {
        return m_pImpl->reply(versionOfContentType(p_stRequest.contentType),
                              failure("Receiver", "", "", "internal error", 500));
    }
}

size_t OnvifService::maxBodyBytes() { return kSoapBodyMax; }

// A reply for a body that is not going to be parsed, which is why the content type alone decides
// the SOAP version. The limit it quotes is the one maxBodyBytes() returns.
SoapReply OnvifService::tooLarge(const std::string& p_strContentType) const {
    return m_pImpl->reply(versionOfContentType(p_strContentType),
                          failure("Sender", "", "", "request body above " + std::to_string(kSoapBodyMax) + " bytes refused",
                                  413));
}

// For a request turned down before it reaches handle(). The caller's reason goes into the fault,
// and the status is 403, whereas a failed token check in handle() gives 400.
SoapReply OnvifService::refused(const std::string& p_strContentType, const std::string& p_strWhy) const {
    return m_pImpl->reply(versionOfContentType(p_strContentType),
                          failure("Sender", "ter:NotAuthorized", "", p_strWhy, 403));
}

void OnvifService::flushStores() { m_pImpl->objStores.flushAll(); }

uint64_t OnvifService::storesWritten() const { return m_pImpl->objStores.written(); }

}  // namespace onvif
}  // namespace calvetta
