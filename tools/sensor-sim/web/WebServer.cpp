#include "WebServer.h"

#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ScriptRunner.h"
#include "Simulator.h"
#include "Terminal.h"
#include "WebApi.h"
#include "WebAssets.h"
#include "calvetta/onvif/OnvifService.h"

namespace sensorsim {
namespace web {

namespace {

// Requests served at once: the page keeps a few connections open, each
// script or load client one more.
const size_t kWorkers = 24;
const size_t kKeepAliveRequests = 1000;
// An idle connection is closed after this long: it also bounds how long a stop
// waits for the page's open connections. The page asks every second.
const time_t kKeepAliveSeconds = 2;
const char kJson[] = "application/json; charset=utf-8";
// The page may load nothing from anywhere but the simulator.
const char kPagePolicy[] = "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'";

struct StatusText {
    int status;
    const char* text;
};
const StatusText kStatusTexts[] = {
    {400, "malformed request"},
    {403, "refused"},
    {404, "no such route"},
    {405, "method not allowed"},
    {413, "request body above 65536 bytes refused"},
    {414, "request line too long"},
    {500, "internal error"},
};

std::string statusText(int p_nStatus) {
    for (const StatusText& stText : kStatusTexts)
        if (stText.status == p_nStatus) return stText.text;
    return "HTTP status " + std::to_string(p_nStatus);
}

void sendJson(httplib::Response& p_objRes, int p_nStatus, const nlohmann::json& p_objBody) {
    p_objRes.status = p_nStatus;
    p_objRes.set_content(jsonText(p_objBody), kJson);
}

void sendError(httplib::Response& p_objRes, int p_nStatus, const std::string& p_strMessage) {
    sendJson(p_objRes, p_nStatus, errorReply(p_nStatus, p_strMessage).body);
}

// Reads a request's body, no further than the bound: 0, or the status that
// refuses it. The HTTP library bounds a body by its Content-Length only (it
// fails the read before the first byte); a chunked one is counted here.
int readBody(const httplib::Request& p_objReq, const httplib::ContentReader& p_objReader, std::string& p_strBody) {
    // Without either header a request has no body (curl -X POST).
    if (!p_objReq.has_header("Content-Length") && !p_objReq.has_header("Transfer-Encoding")) return 0;
    uint64_t nDeclared = 0;
    if (parseCount(p_objReq.get_header_value("Content-Length"), UINT64_MAX, nDeclared) && nDeclared > kMaxBodyBytes)
        return 413;
    bool bTooLong = false;
    const bool bRead = p_objReader([&p_strBody, &bTooLong](const char* p_pData, size_t p_nLength) {
        bTooLong = p_strBody.size() + p_nLength > kMaxBodyBytes;
        if (!bTooLong) p_strBody.append(p_pData, p_nLength);
        return !bTooLong;
    });
    if (bTooLong) return 413;
    return bRead ? 0 : 400;
}

class Server {
public:
    Server(Simulator& p_objSim, calvetta::onvif::OnvifService* p_pOnvif) : m_objApi(p_objSim), m_pOnvif(p_pOnvif) {}

    void configure();
    // The port bound, or -1 with errno's text in p_strProblem.
    int bind(const ServeAddress& p_stAddress, std::string& p_strProblem);
    bool listen() { return m_objHttp.listen_after_bind(); }
    void stop() { m_objHttp.stop(); }

private:
    void addRoute(const ApiRoute& p_stRoute);
    void addAssets();
    void addFallbacks();
    void addOnvif();
    void answer(const ApiRoute& p_stRoute, const httplib::Request& p_objReq, const std::string& p_strBody,
                httplib::Response& p_objRes);
    // "GET, POST": the methods of the routes whose pattern matches the path.
    std::string allowedMethods(const std::string& p_strPath) const;
    // A change whose Origin is not this server: a page of another site.
    static bool foreignOrigin(const httplib::Request& p_objReq);
    static void logRequest(const httplib::Request& p_objReq, const httplib::Response& p_objRes);

    httplib::Server m_objHttp;
    WebApi m_objApi;
    calvetta::onvif::OnvifService* m_pOnvif;
};

void Server::configure() {
    m_objHttp.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    m_objHttp.set_payload_max_length(kMaxBodyBytes);
    m_objHttp.set_keep_alive_max_count(kKeepAliveRequests);
    m_objHttp.set_keep_alive_timeout(kKeepAliveSeconds);
    // An answer goes out in more than one write; no waiting for the peer's
    // delayed acknowledgement between them.
    m_objHttp.set_tcp_nodelay(true);
    // SO_REUSEADDR for a quick restart on the same port, but not the HTTP
    // library's SO_REUSEPORT: a second simulator on a port in use must fail
    // to bind, not share the first one's connections.
    m_objHttp.set_socket_options([](socket_t p_nSocket) {
        const int nYes = 1;
        setsockopt(p_nSocket, SOL_SOCKET, SO_REUSEADDR, &nYes, sizeof(nYes));
    });
    m_objHttp.set_default_headers({{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});
    for (const ApiRoute& stRoute : apiRoutes()) addRoute(stRoute);
    if (m_pOnvif != nullptr) addOnvif();
    addAssets();
    addFallbacks();
    // Answers the library itself produced (bad HTTP, a body too long) and any
    // status without a body get a JSON error too.
    m_objHttp.set_error_handler([](const httplib::Request&, httplib::Response& p_objRes) {
        if (p_objRes.body.empty()) sendError(p_objRes, p_objRes.status, statusText(p_objRes.status));
    });
    m_objHttp.set_exception_handler(
        [](const httplib::Request&, httplib::Response& p_objRes, std::exception_ptr p_pError) {
            std::string strWhat = "unknown exception";
            try {
                std::rethrow_exception(p_pError);
            } catch (const std::exception& objError) {
                strWhat = objError.what();
            } catch (...) {
            }
            sendError(p_objRes, 500, "internal error: " + strWhat);
        });
    m_objHttp.set_logger(logRequest);
}

void Server::addRoute(const ApiRoute& p_stRoute) {
    const std::string strPattern = routePattern(p_stRoute.path);
    if (std::string(p_stRoute.method) == "GET") {
        m_objHttp.Get(strPattern, [this, &p_stRoute](const httplib::Request& p_objReq, httplib::Response& p_objRes) {
            answer(p_stRoute, p_objReq, p_objReq.body, p_objRes);
        });
        return;
    }
    m_objHttp.Post(strPattern, [this, &p_stRoute](const httplib::Request& p_objReq, httplib::Response& p_objRes,
                                                  const httplib::ContentReader& p_objReader) {
        std::string strBody;
        const int nRefusal = readBody(p_objReq, p_objReader, strBody);
        if (nRefusal != 0) {
            p_objRes.set_header("Connection", "close");
            sendError(p_objRes, nRefusal, nRefusal == 413 ? statusText(413) : "the body could not be read");
            return;
        }
        answer(p_stRoute, p_objReq, strBody, p_objRes);
    });
}

void Server::answer(const ApiRoute& p_stRoute, const httplib::Request& p_objReq, const std::string& p_strBody,
                    httplib::Response& p_objRes) {
    if (std::string(p_stRoute.method) != "GET" && foreignOrigin(p_objReq)) {
        sendError(p_objRes, 403, "a change from another site's page (Origin " +
                                     p_objReq.get_header_value("Origin").substr(0, 80) + ") is refused");
        return;
    }
    ApiRequest stRequest;
    for (size_t i = 1; i < p_objReq.matches.size(); ++i) stRequest.captures.push_back(p_objReq.matches[i].str());
    for (const auto& stParam : p_objReq.params) stRequest.query.emplace(stParam.first, stParam.second);
    stRequest.body = p_strBody;
    const ApiReply stReply = (m_objApi.*(p_stRoute.handler))(stRequest);
    if (!stReply.contentType.empty()) {
        p_objRes.status = stReply.status;
        p_objRes.set_content(stReply.text, stReply.contentType.c_str());
        return;
    }
    sendJson(p_objRes, stReply.status, stReply.body);
}

// The ONVIF services: a SOAP request posted to any of their paths goes to the
// service whole, and its answer comes back as it is.
void Server::addOnvif() {
    using calvetta::onvif::OnvifService;
    using calvetta::onvif::SoapReply;
    for (const char* szPath : {calvetta::onvif::kDeviceServicePath, calvetta::onvif::kMediaServicePath,
                               calvetta::onvif::kImagingServicePath}) {
        m_objHttp.Post(szPath, [this](const httplib::Request& p_objReq, httplib::Response& p_objRes,
                                      const httplib::ContentReader& p_objReader) {
            const std::string strType = p_objReq.get_header_value("Content-Type");
            auto fnSend = [&p_objRes](const SoapReply& p_stReply) {
                p_objRes.status = p_stReply.status;
                p_objRes.set_content(p_stReply.body, p_stReply.contentType.c_str());
            };
            if (foreignOrigin(p_objReq)) {
                fnSend(m_pOnvif->refused(strType, "a request from another site's page is refused"));
                return;
            }
            std::string strBody;
            if (readBody(p_objReq, p_objReader, strBody) == 413 || strBody.size() > OnvifService::maxBodyBytes()) {
                p_objRes.set_header("Connection", "close");
                fnSend(m_pOnvif->tooLarge(strType));
                return;
            }
            fnSend(m_pOnvif->handle({p_objReq.path, strType, p_objReq.get_header_value("Host"), strBody}));
        });
        m_objHttp.Get(szPath, [](const httplib::Request& p_objReq, httplib::Response& p_objRes) {
            p_objRes.set_header("Allow", "POST");
            sendError(p_objRes, 405, "GET " + p_objReq.path + ": method not allowed; allowed: POST (SOAP)");
        });
    }
}

void Server::addAssets() {
    for (size_t i = 0; i < kWebAssetCount; ++i) {
        const WebAsset& stAsset = kWebAssets[i];
        m_objHttp.Get(stAsset.path, [&stAsset](const httplib::Request&, httplib::Response& p_objRes) {
            p_objRes.set_header("Content-Security-Policy", kPagePolicy);
            p_objRes.set_content(reinterpret_cast<const char*>(stAsset.data), stAsset.size, stAsset.contentType);
        });
    }
}

void Server::addFallbacks() {
    auto fnFallback = [this](const httplib::Request& p_objReq, httplib::Response& p_objRes) {
        const std::string strAllowed = allowedMethods(p_objReq.path);
        const std::string strRequest = p_objReq.method + " " + printable(p_objReq.path).substr(0, 200);
        if (strAllowed.empty()) {
            sendError(p_objRes, 404, "no route " + strRequest);
            return;
        }
        p_objRes.set_header("Allow", strAllowed);
        sendError(p_objRes, 405, strRequest + ": method not allowed; allowed: " + strAllowed);
    };
    const char* const kAny = "(.*)";
    m_objHttp.Get(kAny, fnFallback);
    m_objHttp.Post(kAny, fnFallback);
    m_objHttp.Put(kAny, fnFallback);
    m_objHttp.Patch(kAny, fnFallback);
    m_objHttp.Delete(kAny, fnFallback);
    m_objHttp.Options(kAny, fnFallback);
}

std::string Server::allowedMethods(const std::string& p_strPath) const {
    std::string strMethods;
    for (const ApiRoute& stRoute : apiRoutes()) {
        if (!routeMatches(stRoute.path, p_strPath)) continue;
        if (strMethods.find(stRoute.method) != std::string::npos) continue;
        strMethods += (strMethods.empty() ? "" : ", ") + std::string(stRoute.method);
    }
    return strMethods;
}

bool Server::foreignOrigin(const httplib::Request& p_objReq) {
    if (!p_objReq.has_header("Origin")) return false;
    return p_objReq.get_header_value("Origin") != "http://" + p_objReq.get_header_value("Host");
}

// One line per change and per refused request; the page's polling stays quiet.
void Server::logRequest(const httplib::Request& p_objReq, const httplib::Response& p_objRes) {
    if (p_objReq.method == "GET" && p_objRes.status < 400) return;
    std::string strBody = printable(p_objReq.body.substr(0, 80));
    if (p_objReq.body.size() > 80) strBody += "...";
    say("web: %s %s%s%s -> %d", p_objReq.method.c_str(), printable(p_objReq.path).substr(0, 200).c_str(),
        strBody.empty() ? "" : " ", strBody.c_str(), p_objRes.status);
}

int Server::bind(const ServeAddress& p_stAddress, std::string& p_strProblem) {
    errno = 0;
    int nPort = p_stAddress.port;
    if (nPort == 0)
        nPort = m_objHttp.bind_to_any_port(p_stAddress.host);
    else if (!m_objHttp.bind_to_port(p_stAddress.host, nPort))
        nPort = -1;
    if (nPort < 0) p_strProblem = errno != 0 ? strerror(errno) : "the address cannot be bound";
    return nPort;
}

// Blocks the stop signals in the calling thread, and so in every thread it
// starts, for its lifetime: only the watcher takes them.
class StopSignalsBlocked {
public:
    StopSignalsBlocked() {
        sigset_t stSet = stopSignals();
        pthread_sigmask(SIG_BLOCK, &stSet, &m_stOld);
    }
    ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_stOld, nullptr); }
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

    static sigset_t stopSignals() {
        sigset_t stSet;
        sigemptyset(&stSet);
        sigaddset(&stSet, SIGINT);
        sigaddset(&stSet, SIGTERM);
        sigaddset(&stSet, SIGHUP);
        return stSet;
    }

private:
    sigset_t m_stOld;
};

}  // namespace

int serve(Simulator& p_objSim, const ServeAddress& p_stAddress, calvetta::onvif::OnvifService* p_pOnvif) {
    Server objServer(p_objSim, p_pOnvif);
    objServer.configure();
    std::string strProblem;
    const int nPort = objServer.bind(p_stAddress, strProblem);
    if (nPort < 0) {
        sayError("--serve: cannot listen on " + p_stAddress.host + ":" + std::to_string(p_stAddress.port) + ": " +
                 strProblem);
        return kExitUsage;
    }
    // What the command line collected so far stays with it; the page's logs
    // start here.
    p_objSim.forgetLogs();
    say("serving the sensor page of profile %s on %s (Ctrl-C stops)", p_objSim.profile().strName.c_str(),
        p_stAddress.url(nPort).c_str());

    const StopSignalsBlocked objBlocked;
    std::thread objWatcher([&objServer] {
        const sigset_t stSet = StopSignalsBlocked::stopSignals();
        pthread_sigmask(SIG_UNBLOCK, &stSet, nullptr);
        waitForSignal();
        objServer.stop();
    });
    const bool bServed = objServer.listen();
    interruptWait();  // the watcher, when the server ended on its own
    objWatcher.join();
    say("server stopped");
    return bServed ? kExitOk : kExitFailed;
}

}  // namespace web
}  // namespace sensorsim
