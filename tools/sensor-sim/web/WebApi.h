// The JSON API of the simulator's web server, apart from HTTP: each route
// reads its request (path captures, query, body), checks all of it, then
// calls the library on the channel's controller and answers what the library
// answered. It holds no lock of its own across a library call; the
// controllers lock themselves.
#ifndef SENSOR_SIM_WEB_API_H
#define SENSOR_SIM_WEB_API_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "KeyCatalog.h"
#include "LogFeed.h"

namespace sensorsim {

class Simulator;

namespace web {

struct ApiRequest {
    std::vector<std::string> captures;  // the route pattern's groups, in order
    std::map<std::string, std::string> query;
    std::string body;
};

struct ApiReply {
    int status = 200;
    nlohmann::json body;      // the answer, or {"error": "..."} for a 4xx
    std::string text;         // a reply that is not JSON (the style) ...
    std::string contentType;  // ... and its type; empty for JSON
};

class WebApi;
using ApiHandler = ApiReply (WebApi::*)(const ApiRequest&);

struct ApiRoute {
    const char* method;   // "GET", "POST"
    const char* path;     // "/api/channels/{N}/params": each {NAME} one path segment, a capture
    ApiHandler handler;
    const char* summary;  // for GET /api
};

// Every route of the API, in the order GET /api lists them.
const std::vector<ApiRoute>& apiRoutes();
// Whether p_strPath is a path of the route's form; its {NAME} segments, in
// order, into p_pCaptures when it is given.
bool routeMatches(const char* p_szPath, const std::string& p_strPath, std::vector<std::string>* p_pCaptures);

// A 4xx answer with its JSON error.
ApiReply errorReply(int p_nStatus, const std::string& p_strMessage);

class WebApi {
public:
    explicit WebApi(Simulator& p_objSim);

    ApiReply index(const ApiRequest& p_stRequest);
    ApiReply channels(const ApiRequest& p_stRequest);
    ApiReply style(const ApiRequest& p_stRequest);
    ApiReply getParams(const ApiRequest& p_stRequest);
    ApiReply setParams(const ApiRequest& p_stRequest);
    ApiReply stored(const ApiRequest& p_stRequest);
    ApiReply allParams(const ApiRequest& p_stRequest);
    ApiReply range(const ApiRequest& p_stRequest);
    ApiReply flush(const ApiRequest& p_stRequest);
    ApiReply revert(const ApiRequest& p_stRequest);
    ApiReply reset(const ApiRequest& p_stRequest);
    ApiReply scheme(const ApiRequest& p_stRequest);
    ApiReply mode(const ApiRequest& p_stRequest);
    ApiReply dayNight(const ApiRequest& p_stRequest);
    ApiReply getClock(const ApiRequest& p_stRequest);
    ApiReply setClock(const ApiRequest& p_stRequest);
    ApiReply iaLog(const ApiRequest& p_stRequest);
    ApiReply video(const ApiRequest& p_stRequest);
    ApiReply fail(const ApiRequest& p_stRequest);
    ApiReply keys(const ApiRequest& p_stRequest);

private:
    // The channel named by the first capture; false with p_stError set
    // (400 not a number, 404 no such channel).
    bool channelOf(const ApiRequest& p_stRequest, int& p_nChannel, ApiReply& p_stError) const;
    // The channel, then an object body of p_vecFields; false with p_stError set.
    bool channelBody(const ApiRequest& p_stRequest, const std::vector<std::string>& p_vecFields, int& p_nChannel,
                     nlohmann::json& p_objBody, ApiReply& p_stError) const;
    // The channel and the one integer field of a setting's body, from 0 to
    // what p_fnMax gives for the channel; false with p_stError set.
    bool settingOf(const ApiRequest& p_stRequest, const char* p_szField, const std::function<int(int)>& p_fnMax,
                   int& p_nChannel, int& p_nValue, ApiReply& p_stError) const;
    // The channel of an action that takes no fields (its body empty or {}).
    bool actionChannel(const ApiRequest& p_stRequest, int& p_nChannel, ApiReply& p_stError) const;
    nlohmann::json channelJson(int p_nChannel);
    // What a flush did, in words.
    std::string flushMessage(int p_nChannel, int p_nScheme, int p_nResult, bool p_bStorable) const;
    nlohmann::json clockJson() const;
    // The values in force of p_vecKeys, read with getParameters.
    nlohmann::json valuesOf(int p_nChannel, const std::vector<int>& p_vecKeys);
    // The channel's style as the page gets it, read once: the bounds a set
    // is checked against.
    const StyleKeys& styleOf(int p_nChannel);
    // Counts a request that may have changed what a page shows.
    void changed() { ++m_nChanges; }

    Simulator& m_objSim;
    LogFeed m_objFeed;
    std::atomic<uint64_t> m_nChanges;
    std::mutex m_objStyleMutex;
    std::vector<std::unique_ptr<StyleKeys>> m_vecStyles;
};

}  // namespace web
}  // namespace sensorsim

#endif
