/*
 * Answers the simulator's HTTP API with JSON, or XML for a channel's style. The route table ties a
 * method and a path pattern to a WebApi handler, and routeMatches cuts the channel and key out of
 * the path as captures. Handlers check their input through helpers that return false with a ready
 * error reply, so a faulty request is answered before it reaches the simulator's operations. A
 * handler that alters something then makes its call, calls changed() and builds its answer, often
 * from state read back afterwards. The style cache, the log feed and the change count are shared
 * between requests.
 */
#include "WebApi.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "BooleanText.h"
#include "CommandParser.h"
#include "KeyCatalog.h"
#include "SchemeFiles.h"
#include "Simulator.h"
#include "WebInput.h"
#include "platform/NorvTime.h"

namespace sensorsim {
namespace web {

using nlohmann::json;

namespace {

// Log entries one request may ask for, and what it gets when it names no limit.
const uint64_t kMaxLogPage = LogFeed::kKept;
// Must not exceed kMaxLogPage: queryCount hands out a default without checking it against the
// maximum.
const uint64_t kDefaultLogPage = 500;

// Takes the body by value so that a caller can move a large answer in. The status and content type
// stay at ApiReply's defaults.
ApiReply jsonReply(json p_objBody) {
    ApiReply stReply;
    stReply.body = std::move(p_objBody);
    return stReply;
}

// Each pair becomes a two-element array, so (34,50)(2337,128) goes out as [[34,50],[2337,128]].
// Order and repeated keys are kept, which an object keyed by number would lose.
json pairsJson(const std::vector<std::pair<int, int>>& p_vecPairs) {
    json objPairs = json::array();
    for (const std::pair<int, int>& stPair : p_vecPairs) objPairs.push_back({stPair.first, stPair.second});
    return objPairs;
}

// The pairs of a parameter string the library wrote ("" holds none).
std::vector<std::pair<int, int>> libraryPairs(const std::string& p_strText) {
    // Empty text skips the parser, so a call that wrote nothing yields an empty list. strProblem
    // is there only because the parser needs a place for it; callers judge the call by the
    // library's own result.
    std::vector<std::pair<int, int>> vecPairs;
    std::string strProblem;
    if (!p_strText.empty()) parseParameterPairs(p_strText, vecPairs, strProblem);
    return vecPairs;
}

// Writes the id list that the library's get call is given: keys 34 and 2337 become "(34,2337)",
// and no keys become "()".
std::string idList(const std::vector<int>& p_vecKeys) {
    std::string strIds = "(";
    for (size_t i = 0; i < p_vecKeys.size(); ++i) strIds += (i == 0 ? "" : ",") + std::to_string(p_vecKeys[i]);
    return strIds + ")";
}

// The reverse of idList, for text parseIdList has already put in canonical form. The closing ")"
// is a precondition: it ends the last number and lets the loop stop.
std::vector<int> keysOfIds(const std::string& p_strCanonical) {
    std::vector<int> vecKeys;
    // Starts at 1 to step over the "(". In "(34,2337)" the first end is at 3, giving 34; the next
    // number runs from 4 to 8, giving 2337; the position then becomes 9, the length of the text,
    // and the loop ends.
    for (size_t nPos = 1; nPos < p_strCanonical.size();) {
        const size_t nEnd = p_strCanonical.find_first_of(",)", nPos);
        int nKey = 0;
        if (parseInt(p_strCanonical.substr(nPos, nEnd - nPos), nKey)) vecKeys.push_back(nKey);
        nPos = nEnd + 1;
    }
    return vecKeys;
}

// Reads one count from the query. A missing parameter is no error and leaves the default; one that
// is present must parse within 0 to p_nMax, or p_stError becomes a 400 that names the parameter
// and its bounds.
bool queryCount(const ApiRequest& p_stRequest, const char* p_szName, uint64_t p_nDefault, uint64_t p_nMax,
                uint64_t& p_nValue, ApiReply& p_stError) {
    p_nValue = p_nDefault;
    const auto itValue = p_stRequest.query.find(p_szName);
    // The order of the two tests matters: the iterator may be dereferenced only once it is known
    // not to be the end.
    if (itValue == p_stRequest.query.end() || parseCount(itValue->second, p_nMax, p_nValue)) return true;
    p_stError = errorReply(400, std::string(p_szName) + " must be a decimal count from 0 to " + std::to_string(p_nMax));
    return false;
}

// ?since=N&limit=N of a log page; false with p_stError set.
bool pageQuery(const ApiRequest& p_stRequest, uint64_t& p_nSince, uint64_t& p_nLimit, ApiReply& p_stError) {
    // Entry numbers start at 1, so the default of 0 lies below all of them. The first fault ends
    // the check, so limit is not looked at when since is wrong.
    return queryCount(p_stRequest, "since", 0, UINT64_MAX / 2, p_nSince, p_stError) &&
           queryCount(p_stRequest, "limit", kDefaultLogPage, kMaxLogPage, p_nLimit, p_stError);
}

// Reads an object body of the given fields; false with p_stError set.
bool objectBody(const ApiRequest& p_stRequest, const std::vector<std::string>& p_vecFields, json& p_objBody,
                ApiReply& p_stError) {
    // parseObjectBody words the problem itself; this only turns it into a 400.
    std::string strProblem;
    if (parseObjectBody(p_stRequest.body, p_vecFields, p_objBody, strProblem)) return true;
    p_stError = errorReply(400, strProblem);
    return false;
}

// A required integer field; false with p_stError set.
bool requiredInt(const json& p_objBody, const char* p_szName, long long p_nMin, long long p_nMax, int& p_nValue,
                 ApiReply& p_stError) {
    // Only a missing field needs a message made here. For a bad one intField has already filled
    // strProblem, and both cases leave the switch for the shared 400 below.
    std::string strProblem;
    switch (intField(p_objBody, p_szName, p_nMin, p_nMax, p_nValue, strProblem)) {
    case Field::Ok: return true;
    case Field::Missing: strProblem = std::string("\"") + p_szName + "\" is required"; break;
    case Field::Bad: break;
    }
    p_stError = errorReply(400, strProblem);
    return false;
}

// An optional integer field; p_nValue keeps its default when it is missing.
bool optionalInt(const json& p_objBody, const char* p_szName, long long p_nMin, long long p_nMax, int& p_nValue,
                 ApiReply& p_stError) {
    // Missing and Ok both count as success, so the caller must set p_nValue to its default before
    // the call.
    std::string strProblem;
    if (intField(p_objBody, p_szName, p_nMin, p_nMax, p_nValue, strProblem) != Field::Bad) return true;
    p_stError = errorReply(400, strProblem);
    return false;
}

// Turns one logged IA call into JSON. The log's channel has one added to match the API, where
// channels count from 1: a logged 0 goes out as channel 1. A command the key map does not know
// gets an empty name, so the field is there for the reader either way.
json callJson(uint64_t p_nSeq, const iasim::Call& p_stCall) {
    // The key's name beside its number, where the library's map has one.
    const MapKey* pKey = findMapKey(p_stCall.cmd);
    return {{"seq", p_nSeq},          {"channel", p_stCall.channel + 1}, {"cmd", p_stCall.cmd},
            {"name", pKey != nullptr ? pKey->name : std::string()},
            {"opt", p_stCall.opt},    {"option", iaOptionName(p_stCall.opt)},
            {"call", iaCallWord(p_stCall)}, {"result", p_stCall.result}};
}

// The channel goes out as the notification holds it, with nothing added, unlike in callJson.
json noteJson(uint64_t p_nSeq, const RecordingVideoModule::Notification& p_stNote) {
    return {{"seq", p_nSeq}, {"channel", p_stNote.channel}, {"key", p_stNote.key}, {"value", p_stNote.value}};
}

// Shared by both logs: p_szName becomes the field that holds the entries and p_fnToJson turns one
// entry into JSON. The latest and dropped numbers travel along, so a reader knows where to ask
// next and whether it has missed entries.
template <typename T, typename ToJson>
json pageJson(const LogFeed::Page<T>& p_stPage, const char* p_szName, ToJson p_fnToJson) {
    json objItems = json::array();
    for (const LogFeed::Entry<T>& stEntry : p_stPage.entries) objItems.push_back(p_fnToJson(stEntry.seq, stEntry.item));
    return {{"latest", p_stPage.latest}, {"dropped", p_stPage.dropped}, {p_szName, std::move(objItems)}};
}

// A log page: the page of the ?since=N&limit=N query that p_fnFetch gives, or the query's fault.
template <typename Fetch, typename ToJson>
ApiReply pageReply(const ApiRequest& p_stRequest, Fetch p_fnFetch, const char* p_szName, ToJson p_fnToJson) {
    // The fetch runs only after the query has passed, so p_fnFetch sees a limit of at most
    // kMaxLogPage.
    uint64_t nSince = 0;
    uint64_t nLimit = 0;
    ApiReply stError;
    if (!pageQuery(p_stRequest, nSince, nLimit, stError)) return stError;
    return jsonReply(pageJson(p_fnFetch(nSince, nLimit), p_szName, p_fnToJson));
}

// Pads with a zero for clock fields: 7 becomes "07".
std::string twoDigits(int p_nValue) {
    char szText[8];
    snprintf(szText, sizeof(szText), "%02d", p_nValue);
    return szText;
}

}  // namespace

// Compares a whole path with a route's pattern and collects what stands in the places of its {X}
// parts. The pattern "/api/channels/{N}/range/{K}" on "/api/channels/2/range/34" gives the
// captures "2" and "34". The name between the braces is not used; only the order of the captures
// counts, which is why handlers read the channel from captures[0] and the key from captures[1].
bool routeMatches(const char* p_szPath, const std::string& p_strPath, std::vector<std::string>* p_pCaptures) {
    std::vector<std::string> vecCaptures;
    size_t nPos = 0;
    for (const char* p = p_szPath; *p != '\0'; ++p) {
        // Outside braces the path must match character for character, and a path that ends too
        // early fails here as well.
        if (*p != '{') {
            if (nPos >= p_strPath.size() || p_strPath[nPos] != *p) return false;
            ++nPos;
            continue;
        }
        // A capture runs to the next slash. When there is none, find gives npos and min brings it
        // down to the path's length, so the last segment is taken whole.
        const size_t nEnd = std::min(p_strPath.find('/', nPos), p_strPath.size());
        if (nEnd == nPos) return false;  // a segment is never empty
        vecCaptures.push_back(p_strPath.substr(nPos, nEnd - nPos));
        nPos = nEnd;
        while (*p != '\0' && *p != '}') ++p;
        // Guards against a pattern without its closing brace: the loop's own ++p would otherwise
        // step past the terminator. In the usual case p rests on the "}" and ++p moves beyond it.
        if (*p == '\0') break;
    }
    // What is left of the path means no match, so "/api" does not take "/api/channels", nor
    // "/api/" with its trailing slash. Routes therefore need no order from longest to shortest.
    if (nPos != p_strPath.size()) return false;
    // Written only on a full match, so a caller trying route after route never finds captures from
    // one that failed halfway.
    if (p_pCaptures != nullptr) *p_pCaptures = std::move(vecCaptures);
    return true;
}

// Errors share one shape, {"error": text}, whatever the status, so a page can show them all in the
// same way.
ApiReply errorReply(int p_nStatus, const std::string& p_strMessage) {
    ApiReply stReply;
    stReply.status = p_nStatus;
    stReply.body = {{"error", p_strMessage}};
    return stReply;
}

// Built on the first call and kept, so the returned reference stays valid. A new endpoint needs
// its row here; index() lists the same table, so the published list follows by itself. The braces
// in a path are what routeMatches captures.
const std::vector<ApiRoute>& apiRoutes() {
    static const std::vector<ApiRoute> s_vecRoutes = {
        {"GET", "/api", &WebApi::index, "this list"},
        {"GET", "/api/channels", &WebApi::channels, "profile, device clock, and each channel's id, kind, current scheme, mode, rule and day/night state"},
        {"GET", "/api/channels/{N}/style", &WebApi::style, "the channel's getUIStyleFile text (XML)"},
        {"GET", "/api/channels/{N}/params", &WebApi::getParams, "getParameters: ?ids=(34,2337); the values in force"},
        {"POST", "/api/channels/{N}/params", &WebApi::setParams, "setParameters with a body (34,50)(2337,128) or [[34,50],[2337,128]]; ?save=0 applies without keeping"},
        {"GET", "/api/channels/{N}/stored", &WebApi::stored, "the records of the current scheme's file"},
        {"GET", "/api/channels/{N}/all", &WebApi::allParams, "getAllParameters"},
        {"GET", "/api/channels/{N}/range/{K}", &WebApi::range, "getSensorParamRange of key K"},
        {"POST", "/api/channels/{N}/flush", &WebApi::flush, "flush: store the current scheme"},
        {"POST", "/api/channels/{N}/revert", &WebApi::revert, "resetToLastParameters: apply the current scheme's file again"},
        {"POST", "/api/channels/{N}/reset", &WebApi::reset, "resetParameters: the factory reset of the channel"},
        {"POST", "/api/channels/{N}/scheme", &WebApi::scheme, "setParamScheme: {\"scheme\": N}"},
        {"POST", "/api/channels/{N}/mode", &WebApi::mode, "setParamMode: {\"mode\": 0 or 1}"},
        {"POST", "/api/daynight", &WebApi::dayNight, "the simulated sensor's day/night state: {\"state\": \"day\" or \"night\", \"channel\": N}"},
        {"GET", "/api/clock", &WebApi::getClock, "the device clock"},
        {"POST", "/api/clock", &WebApi::setClock, "fix the device clock: {\"time\": \"HH:MM\"}, or {\"time\": \"real\"}"},
        {"GET", "/api/ialog", &WebApi::iaLog, "IA calls numbered above ?since=N (at most ?limit=N)"},
        {"GET", "/api/video", &WebApi::video, "video notifications numbered above ?since=N (at most ?limit=N)"},
        {"POST", "/api/fail", &WebApi::fail, "inject an IA failure: {\"channel\": N, \"cmd\": C, \"opt\": \"set\", \"result\": -1}, or {\"clear\": true}"},
        {"GET", "/api/keys", &WebApi::keys, "the key-command map: key, name, handler"},
    };
    return s_vecRoutes;
}

// m_vecStyles gets one empty slot per channel here and is filled slot by slot in styleOf.
WebApi::WebApi(Simulator& p_objSim)
    : m_objSim(p_objSim), m_objFeed(p_objSim.video()), m_nChanges(0), m_vecStyles(p_objSim.channelCount()) {}

// Gives the parsed style of a channel, parsing it on first use and reusing it from then on.
// p_nChannel must already have passed channelOf, because it indexes the vector directly: channel 1
// is slot 0.
const StyleKeys& WebApi::styleOf(int p_nChannel) {
    // The lock covers both the test and the parsing, so two requests for a new channel do not both
    // fill the slot. The reference may outlive the lock because a filled slot is not replaced.
    const std::lock_guard<std::mutex> objLock(m_objStyleMutex);
    std::unique_ptr<StyleKeys>& pStyle = m_vecStyles[p_nChannel - 1];
    if (!pStyle) {
        pStyle.reset(new StyleKeys());
        pStyle->parse(m_objSim.operations().style(p_nChannel));
    }
    return *pStyle;
}

// Takes the channel from the first capture of the path. Text that is no number is a 400, a number
// outside the profile a 404; with three channels, "abc" gives 400 and "4" gives 404. On success
// p_nChannel is within 1 to channelCount, which the code behind it relies on.
bool WebApi::channelOf(const ApiRequest& p_stRequest, int& p_nChannel, ApiReply& p_stError) const {
    const std::string strChannel = p_stRequest.captures.empty() ? std::string() : p_stRequest.captures[0];
    if (!parseInt(strChannel, p_nChannel)) {
        // The text comes from the client, so it goes through printable and is cut to 40 characters
        // before it is quoted.
        p_stError = errorReply(400, "channel \"" + printable(strChannel).substr(0, 40) + "\" is not a number");
        return false;
    }
    if (p_nChannel < 1 || p_nChannel > m_objSim.channelCount()) {
        p_stError = errorReply(404, "no channel " + std::to_string(p_nChannel) + ": the profile has channels 1 to " +
                                        std::to_string(m_objSim.channelCount()));
        return false;
    }
    return true;
}

bool WebApi::channelBody(const ApiRequest& p_stRequest, const std::vector<std::string>& p_vecFields, int& p_nChannel,
                         json& p_objBody, ApiReply& p_stError) const {
    // The channel is checked first, so a request with a wrong channel and a wrong body is told
    // about the channel.
    return channelOf(p_stRequest, p_nChannel, p_stError) && objectBody(p_stRequest, p_vecFields, p_objBody, p_stError);
}

// Reads a channel and one integer setting from 0 to a maximum that may depend on the channel. The
// maximum comes as a function because the channel is not known until the path has been read: &&
// works from left to right, so p_fnMax is called only with a channel that passed its check.
bool WebApi::settingOf(const ApiRequest& p_stRequest, const char* p_szField, const std::function<int(int)>& p_fnMax,
                       int& p_nChannel, int& p_nValue, ApiReply& p_stError) const {
    json objBody;
    return channelBody(p_stRequest, {p_szField}, p_nChannel, objBody, p_stError) &&
           requiredInt(objBody, p_szField, 0, p_fnMax(p_nChannel), p_nValue, p_stError);
}

// For actions that need nothing but the channel: the body is still parsed, against an empty list
// of fields.
bool WebApi::actionChannel(const ApiRequest& p_stRequest, int& p_nChannel, ApiReply& p_stError) const {
    json objBody;
    return channelBody(p_stRequest, {}, p_nChannel, objBody, p_stError);
}

// Describes one channel for the channels list. The state is fetched once and the fields are taken
// from that copy, so mode, scheme and rule belong to the same reading.
json WebApi::channelJson(int p_nChannel) {
    const int nSum = m_objSim.schemeSum(p_nChannel);
    const ChannelState stState = m_objSim.operations().state(p_nChannel);
    const int nScheme = stState.scheme;
    const int nRule = stState.rule;
    const bool bRule = stState.ruleKnown;
    // Only schemes 0 to nSum - 1 have a file. With nSum 4, scheme 3 is storable and scheme 4 is
    // not, and its "file" is then null.
    const bool bStorable = nScheme >= 0 && nScheme < nSum;
    const bool bNight = stState.night;
    return {{"id", p_nChannel},
            {"kind", m_objSim.isThermal(p_nChannel) ? "thermal" : "visible"},
            {"up", stState.up},
            {"lens", m_objSim.hasLens(p_nChannel)},
            {"scheme", nScheme},
            {"schemeName", schemeName(nScheme, nSum)},
            {"schemes", nSum},
            {"mode", stState.mode},
            {"rule", bRule ? json(nRule) : json(nullptr)},
            {"ruleName", bRule ? ruleName(nRule) : "unknown"},
            {"dayNight", bNight ? "night" : "day"},
            {"storable", bStorable},
            {"storedSchemes", stState.stored},
            {"file", bStorable ? json(m_objSim.schemeCameraPath(p_nChannel, nScheme)) : json(nullptr)}};
}

// Gives the device clock as HH:MM:SS, and whether it is held at a fixed time. setClock answers
// with the same object, so a page can treat both replies alike.
json WebApi::clockJson() const {
    const NorvDateTime stNow = m_objSim.operations().now();
    return {{"time", twoDigits(stNow.hour) + ":" + twoDigits(stNow.minute) + ":" + twoDigits(stNow.second)},
            {"fixed", m_objSim.operations().clockFixed()}};
}

// Reads keys back from the library and reports which of them it left out. setParams builds its
// answer on this one too and overwrites the call, text and result fields.
json WebApi::valuesOf(int p_nChannel, const std::vector<int>& p_vecKeys) {
    std::string strOut;
    const bool bOk = m_objSim.operations().get(p_nChannel, idList(p_vecKeys), strOut);
    const std::vector<std::pair<int, int>> vecPairs = libraryPairs(strOut);
    json objMissing = json::array();
    for (int nKey : p_vecKeys) {
        // A key counts as missing when no returned pair carries it, whatever the call's result.
        // Asking for 34 and 2337 and getting "(34,50)" gives params [[34,50]] and missing [2337].
        const bool bRead = std::any_of(vecPairs.begin(), vecPairs.end(),
                                       [nKey](const std::pair<int, int>& p_stPair) { return p_stPair.first == nKey; });
        if (!bRead) objMissing.push_back(nKey);
    }
    return {{"call", "getParameters"}, {"result", bOk}, {"text", strOut}, {"params", pairsJson(vecPairs)},
            {"missing", std::move(objMissing)}};
}

ApiReply WebApi::index(const ApiRequest&) {
    json objRoutes = json::array();
    for (const ApiRoute& stRoute : apiRoutes())
        objRoutes.push_back({{"method", stRoute.method}, {"path", stRoute.path}, {"summary", stRoute.summary}});
    return jsonReply({{"routes", std::move(objRoutes)}});
}

// One reply with what a page needs to draw itself: profile, clock, channels and the change count,
// which a page can compare with the one it saw before.
ApiReply WebApi::channels(const ApiRequest&) {
    json objChannels = json::array();
    for (int nChannel = 1; nChannel <= m_objSim.channelCount(); ++nChannel)
        objChannels.push_back(channelJson(nChannel));
    const Profile& stProfile = m_objSim.profile();
    return jsonReply({{"profile",
                       {{"name", stProfile.strName},
                        {"description", stProfile.strDescription},
                        {"deviceType", m_objSim.deviceType()}}},
                      {"clock", clockJson()},
                      {"changes", m_nChanges.load()},
                      {"channels", std::move(objChannels)}});
}

// Sends the library's text as it is, in text rather than body, with its own content type. It asks
// for the text anew each time and does not use the parsed copy that styleOf keeps.
ApiReply WebApi::style(const ApiRequest& p_stRequest) {
    int nChannel = 0;
    ApiReply stReply;
    if (!channelOf(p_stRequest, nChannel, stReply)) return stReply;
    stReply.text = m_objSim.operations().style(nChannel);
    stReply.contentType = "application/xml; charset=utf-8";
    return stReply;
}

// The ids are parsed into canonical form and then into numbers, so that valuesOf can compare the
// answer with what was asked key by key.
ApiReply WebApi::getParams(const ApiRequest& p_stRequest) {
    int nChannel = 0;
    ApiReply stError;
    if (!channelOf(p_stRequest, nChannel, stError)) return stError;
    const auto itIds = p_stRequest.query.find("ids");
    if (itIds == p_stRequest.query.end()) return errorReply(400, "ids=(KEY,KEY,...) is required");
    std::string strIds;
    std::string strProblem;
    if (!parseIdList(itIds->second, strIds, strProblem)) return errorReply(400, strProblem);
    return jsonReply(valuesOf(nChannel, keysOfIds(strIds)));
}

// Applies a list of pairs and answers with the values in force afterwards, not with the values
// sent, so a page sees what the library made of them. All faults in the request are found before
// the first library call; after that a refusal by the library is part of a normal answer, told by
// ok and message.
ApiReply WebApi::setParams(const ApiRequest& p_stRequest) {
    int nChannel = 0;
    ApiReply stError;
    if (!channelOf(p_stRequest, nChannel, stError)) return stError;
    // Saving is the default; only an explicit save=0 or save=false applies the values without
    // keeping them.
    bool bSave = true;
    const auto itSave = p_stRequest.query.find("save");
    if (itSave != p_stRequest.query.end() && !booleantext::parseBoolean(itSave->second, bSave))
        return errorReply(400, "save must be 1, 0, true or false");
    std::vector<std::pair<int, int>> vecPairs;
    std::string strProblem;
    if (!parsePairsBody(p_stRequest.body, vecPairs, strProblem)) return errorReply(400, strProblem);

    // Only a whole, checked list reaches the library, in its canonical text.
    const std::string strText = parameterString(vecPairs);
    // The command line's warnings, looked at before the call as it does.
    const std::vector<std::string> vecWarnings = m_objSim.operations().setWarnings(nChannel, styleOf(nChannel), vecPairs, !bSave);
    const int nResult = m_objSim.operations().set(nChannel, strText, bSave);
    // Called whatever the result, since a refused list may have been applied in part.
    changed();
    // Each key is read back once, in the order of its first appearance: (34,50)(34,60) asks for
    // key 34 a single time.
    std::vector<int> vecKeys;
    for (const std::pair<int, int>& stPair : vecPairs)
        if (std::find(vecKeys.begin(), vecKeys.end(), stPair.first) == vecKeys.end()) vecKeys.push_back(stPair.first);
    json objAnswer = valuesOf(nChannel, vecKeys);
    objAnswer["call"] = "setParameters";
    objAnswer["text"] = strText;
    objAnswer["save"] = bSave;
    objAnswer["result"] = nResult;
    objAnswer["ok"] = nResult == 0;
    objAnswer["warnings"] = vecWarnings;
    // A negative result is the refused key with its sign turned: -2337 means key 2337. INT_MIN is
    // kept out because its negation does not fit an int; it gets the plain message below, as a
    // positive result does.
    if (nResult < 0 && nResult != INT_MIN) {
        objAnswer["refusedKey"] = -nResult;
        objAnswer["message"] = "the library refused key " + std::to_string(-nResult) +
                               ": the pairs before it stay applied, it and the pairs after it were not applied";
    } else if (nResult != 0) {
        objAnswer["message"] = "the library answered " + std::to_string(nResult);
    }
    return jsonReply(std::move(objAnswer));
}

// Shows what the current scheme's file holds, which may differ from the values in force when
// something was applied without saving.
ApiReply WebApi::stored(const ApiRequest& p_stRequest) {
    int nChannel = 0;
    ApiReply stError;
    if (!channelOf(p_stRequest, nChannel, stError)) return stError;
    const int nScheme = m_objSim.operations().scheme(nChannel);
    const bool bStorable = nScheme >= 0 && nScheme < m_objSim.schemeSum(nChannel);
    // The answer for a scheme that has no file. It is a normal reply with storable false and no
    // records, not an error, and the fields below overwrite it when there is a file to read.
    json objAnswer = {{"scheme", nScheme}, {"storable", bStorable}, {"file", nullptr}, {"present", false},
                      {"records", json::array()}};
    if (!bStorable) return jsonReply(std::move(objAnswer));
    const SchemeFile stFile = readSchemeFile(m_objSim.schemeFileOf(nChannel, nScheme));
    // Copied into a vector of plain pairs, the form pairsJson takes.
    std::vector<std::pair<int, int>> vecRecords(stFile.records.begin(), stFile.records.end());
    objAnswer["file"] = m_objSim.schemeCameraPath(nChannel, nScheme);
    objAnswer["present"] = stFile.present;
    objAnswer["bytes"] = stFile.bytes;
    objAnswer["records"] = pairsJson(vecRecords);
    return jsonReply(std::move(objAnswer));
}

ApiReply WebApi::allParams(const ApiRequest& p_stRequest) {
    int nChannel = 0;
    ApiReply stError;
    if (!channelOf(p_stRequest, nChannel, stError)) return stError;
    std::string strOut;
    const bool bOk = m_objSim.operations().getAll(nChannel, strOut);
    return jsonReply(
        {{"call", "getAllParameters"}, {"result", bOk}, {"text", strOut}, {"params", pairsJson(libraryPairs(strOut))}});
}

// Asks which values a key may take. The library's answer is one text with spaces between the
// numbers, which is split here into a JSON array.
ApiReply WebApi::range(const ApiRequest& p_stRequest) {
    int nChannel = 0;
    ApiReply stError;
    if (!channelOf(p_stRequest, nChannel, stError)) return stError;
    int nKey = 0;
    // The size is tested first, so captures[1] is read only when the route gave a second capture.
    if (p_stRequest.captures.size() < 2 || !parseInt(p_stRequest.captures[1], nKey))
        return errorReply(400, "the key must be a decimal number");
    int nDefault = 0;
    std::string strRange;
    const bool bOk = m_objSim.operations().range(nChannel, nKey, nDefault, strRange);
    json objValues = json::array();
    // For "0 1 2" the pieces end at 1, 3 and 5, the last of them being the text's length, and give
    // [0,1,2]. A piece that is no integer is skipped; an empty text gives an empty array.
    for (size_t nPos = 0; nPos < strRange.size();) {
        const size_t nEnd = std::min(strRange.find(' ', nPos), strRange.size());
        int nValue = 0;
        if (parseInt(strRange.substr(nPos, nEnd - nPos), nValue)) objValues.push_back(nValue);
        nPos = nEnd + 1;
    }
    return jsonReply({{"call", "getSensorParamRange"},
                      {"key", nKey},
                      {"result", bOk},
                      {"default", bOk ? json(nDefault) : json(nullptr)},
                      {"values", std::move(objValues)}});
}

// Stores the current scheme and says in words what came of it. Success alone does not mean a file
// was written: a scheme without a file gives ok true and written false.
ApiReply WebApi::flush(const ApiRequest& p_stRequest) {
    int nChannel = 0;
    ApiReply stError;
    if (!actionChannel(p_stRequest, nChannel, stError)) return stError;
    // Read before the flush, so that the answer names the scheme that was current when the request
    // came in.
    const int nScheme = m_objSim.operations().scheme(nChannel);
    const int nResult = m_objSim.operations().flush(nChannel);
    changed();
    const bool bStorable = nScheme >= 0 && nScheme < m_objSim.schemeSum(nChannel);
    return jsonReply({{"call", "flush"},
                      {"result", nResult},
                      {"ok", nResult == 0},
                      {"scheme", nScheme},
                      {"written", nResult == 0 && bStorable},
                      {"message", flushMessage(nChannel, nScheme, nResult, bStorable)}});
}

// A refusal is reported before anything else, since it means nothing was written whether or not
// the scheme has a file.
std::string WebApi::flushMessage(int p_nChannel, int p_nScheme, int p_nResult, bool p_bStorable) const {
    if (p_nResult != 0) return std::string("refused: ") + flushRefusal(p_nResult) + "; nothing written";
    if (p_bStorable)
        return "scheme " + std::to_string(p_nScheme) + " stored in " + m_objSim.schemeCameraPath(p_nChannel, p_nScheme);
    return "nothing written: scheme " + std::to_string(p_nScheme) + " has no file";
}

ApiReply WebApi::revert(const ApiRequest& p_stRequest) {
    int nChannel = 0;
    ApiReply stError;
    if (!actionChannel(p_stRequest, nChannel, stError)) return stError;
    const bool bOk = m_objSim.operations().revert(nChannel);
    changed();
    return jsonReply({{"call", "resetToLastParameters"}, {"result", bOk}, {"ok", bOk}});
}

// The scheme is read after the reset, so the reply names the one the channel ended up with.
ApiReply WebApi::reset(const ApiRequest& p_stRequest) {
    int nChannel = 0;
    ApiReply stError;
    if (!actionChannel(p_stRequest, nChannel, stError)) return stError;
    Operations& objOps = m_objSim.operations();
    const bool bOk = objOps.reset(nChannel);
    changed();
    const int nScheme = objOps.scheme(nChannel);
    return jsonReply({{"call", "resetParameters"}, {"result", bOk}, {"ok", bOk}, {"scheme", nScheme}});
}

ApiReply WebApi::scheme(const ApiRequest& p_stRequest) {
    int nChannel = 0;
    int nWanted = 0;
    ApiReply stError;
    // The maximum is the sum itself, one more than the last scheme with a file: with a sum of 4,
    // schemes 0 to 4 are accepted here, and 4 is the one that flush and stored treat as having no
    // file.
    if (!settingOf(p_stRequest, "scheme", [this](int p_nChannel) { return m_objSim.schemeSum(p_nChannel); }, nChannel, nWanted, stError)) return stError;
    Operations& objOps = m_objSim.operations();
    const bool bOk = objOps.setScheme(nChannel, nWanted);
    changed();
    // Read back rather than echoed, so that after a refusal the reply shows the scheme still in
    // force and not the one asked for.
    const int nScheme = objOps.scheme(nChannel);
    return jsonReply({{"call", "setParamScheme"},
                      {"result", bOk},
                      {"ok", bOk},
                      {"scheme", nScheme},
                      {"schemeName", schemeName(nScheme, m_objSim.schemeSum(nChannel))}});
}

ApiReply WebApi::mode(const ApiRequest& p_stRequest) {
    int nChannel = 0;
    int nWanted = 0;
    ApiReply stError;
    // The same limit for all channels, so the function ignores its argument: only 0 and 1 pass.
    if (!settingOf(p_stRequest, "mode", [](int) { return 1; }, nChannel, nWanted, stError)) return stError;
    Operations& objOps = m_objSim.operations();
    const bool bOk = objOps.setMode(nChannel, nWanted);
    changed();
    const int nMode = objOps.mode(nChannel);
    return jsonReply({{"call", "setParamMode"}, {"result", bOk}, {"ok", bOk}, {"mode", nMode}});
}

// Sets the simulated sensor's state for one channel or for all of them. State and channel are both
// checked before the loop, so a refused request changes no channel.
ApiReply WebApi::dayNight(const ApiRequest& p_stRequest) {
    ApiReply stError;
    json objBody;
    if (!objectBody(p_stRequest, {"state", "channel"}, objBody, stError)) return stError;
    std::string strState;
    std::string strProblem;
    if (textField(objBody, "state", strState, strProblem) != Field::Ok || (strState != "day" && strState != "night"))
        return errorReply(400, "\"state\" must be \"day\" or \"night\"");
    // A client cannot send the 0 itself, because optionalInt accepts only 1 and up; it can only
    // come from leaving the field out.
    int nChannel = 0;  // 0: every channel
    if (!optionalInt(objBody, "channel", 1, m_objSim.channelCount(), nChannel, stError)) return stError;
    json objChannels = json::array();
    for (int nEach = 1; nEach <= m_objSim.channelCount(); ++nEach) {
        if (nChannel != 0 && nEach != nChannel) continue;
        m_objSim.operations().setDayNight(nEach, strState == "night");
        objChannels.push_back(nEach);
    }
    changed();
    return jsonReply({{"state", strState},
                      {"channels", std::move(objChannels)},
                      {"message", "the simulated sensor now reports " + strState +
                                      "; the sensor thread looks about once a second"}});
}

ApiReply WebApi::getClock(const ApiRequest&) { return jsonReply(clockJson()); }

// Fixes the clock at a time of day or lets it follow the system again. The reply is the clock as
// read after the change, so its fixed flag confirms which of the two happened.
ApiReply WebApi::setClock(const ApiRequest& p_stRequest) {
    ApiReply stError;
    json objBody;
    if (!objectBody(p_stRequest, {"time"}, objBody, stError)) return stError;
    std::string strTime;
    std::string strProblem;
    int nHour = 0;
    int nMinute = 0;
    if (textField(objBody, "time", strTime, strProblem) != Field::Ok)
        return errorReply(400, "\"time\" must be \"HH:MM\" or \"real\"");
    // The word is tested before the time is parsed, and text that is neither returns an error
    // before changed() is reached.
    if (strTime == "real")
        m_objSim.operations().useSystemClock();
    else if (parseClock(strTime, nHour, nMinute))
        m_objSim.operations().fixClock(nHour, nMinute);
    else
        return errorReply(400, "\"time\" must be \"HH:MM\" (00:00 to 23:59) or \"real\"");
    changed();
    return jsonReply(clockJson());
}

ApiReply WebApi::iaLog(const ApiRequest& p_stRequest) {
    return pageReply(
        p_stRequest, [this](uint64_t p_nSince, uint64_t p_nLimit) { return m_objFeed.callsSince(p_nSince, p_nLimit); },
        "calls", callJson);
}

ApiReply WebApi::video(const ApiRequest& p_stRequest) {
    return pageReply(
        p_stRequest,
        [this](uint64_t p_nSince, uint64_t p_nLimit) { return m_objFeed.notificationsSince(p_nSince, p_nLimit); },
        "notifications", noteJson);
}

// Plants a failure for an IA command on one channel, or clears the planted ones. Only channel and
// cmd are required: {"channel": 1, "cmd": 34} makes that command fail with -1 for any option.
ApiReply WebApi::fail(const ApiRequest& p_stRequest) {
    ApiReply stError;
    json objBody;
    if (!objectBody(p_stRequest, {"clear", "channel", "cmd", "opt", "result"}, objBody, stError)) return stError;
    if (objBody.contains("clear")) {
        // Clearing stands alone: a second field, or a value other than true, is refused, so
        // {"clear": false} does not pass for a request to plant a failure.
        if (objBody.size() != 1 || objBody["clear"] != true)
            return errorReply(400, "{\"clear\": true} takes no other field");
        const std::string strDone = m_objSim.operations().clearFailures();
        changed();
        return jsonReply({{"cleared", true}, {"message", strDone}});
    }
    int nChannel = 0;
    int nCmd = 0;
    int nResult = -1;
    int nOption = kAnyOption;
    // The checks run in this order and stop at the first fault, whose message is then in stError.
    // For cmd and result the bounds are those of int, so only values that do not fit are turned
    // away.
    if (!requiredInt(objBody, "channel", 1, m_objSim.channelCount(), nChannel, stError) ||
        !requiredInt(objBody, "cmd", INT_MIN, INT_MAX, nCmd, stError) ||
        !optionalInt(objBody, "result", INT_MIN, INT_MAX, nResult, stError))
        return stError;
    std::string strOption;
    std::string strProblem;
    // A missing opt is allowed and leaves kAnyOption in place; a field of the wrong kind and an
    // unknown word get the same message.
    const Field eOption = textField(objBody, "opt", strOption, strProblem);
    if (eOption == Field::Bad || (eOption == Field::Ok && !parseIaOption(strOption, nOption)))
        return errorReply(400, "\"opt\" must be set, get, range, correct, status or any");
    const std::string strDone = m_objSim.operations().failOn(nChannel, nCmd, nOption, nResult);
    changed();
    return jsonReply({{"channel", nChannel},
                      {"cmd", nCmd},
                      {"opt", nOption == kAnyOption ? "any" : iaOptionName(nOption)},
                      {"result", nResult},
                      {"message", strDone}});
}

// Lists the same map in which callJson looks up its names, so a page can explain the numbers it
// sees in the IA log.
ApiReply WebApi::keys(const ApiRequest&) {
    json objKeys = json::array();
    for (const MapKey& stKey : mapKeys())
        objKeys.push_back({{"key", stKey.key}, {"name", stKey.name}, {"handler", stKey.handler}});
    return jsonReply({{"keys", std::move(objKeys)}});
}

}  // namespace web
}  // namespace sensorsim
