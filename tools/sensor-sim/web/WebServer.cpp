/*
 * Serves the page, the JSON API and the optional ONVIF services over HTTP. One front thread
 * accepts connections and peeks at each request head; a connection whose head passes is handed to
 * the HTTP library, whose worker threads read the body and call back into Server. There early()
 * refuses what needs no body, request() gathers the body, dispatch() finds who answers and send()
 * queues the answer. The two sides share the connection counts, under m_objCountMutex, and the
 * host list, which is fixed before the workers start. serve() requires the order bind(), run(),
 * then stop() from a watcher thread.
 */
#include "WebServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HttpHead.h"
#include "ScriptRunner.h"
#include "Simulator.h"
#include "Terminal.h"
#include "WebApi.h"
#include "WebAssets.h"
#include "calvetta/onvif/OnvifService.h"

namespace sensorsim {
namespace web {

namespace {

using Clock = std::chrono::steady_clock;

// The HTTP library's threads; none waits on a slow client, each serves many
// connections.
const unsigned kWorkers = 8;
// Connections at once, and from one client address: a page keeps a few,
// each script or load client one.
const unsigned kMaxConnections = 1024;
// Counted by address text without the port, so all clients on one machine, or behind one shared
// address, draw on the same 64.
const unsigned kMaxPerClient = 64;
// A request head must be whole this long after the connection opened.
const auto kHeadDeadline = std::chrono::seconds(10);
// Once the head is read: the longest silence while a body comes or an answer
// goes out.
const unsigned kIdleSeconds = 10;
// How long a refused client may go on sending before its connection is cut.
const auto kLinger = std::chrono::seconds(2);
const char kJson[] = "application/json; charset=utf-8";
// The page may load nothing from anywhere but the simulator.
const char kPagePolicy[] = "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'";
// What the API answers is data: opened as a document it runs nothing.
const char kDataPolicy[] = "sandbox; default-src 'none'; frame-ancestors 'none'";

struct StatusText {
    int status;
    const char* text;
};
// The 408 and 413 texts spell out kHeadDeadline and kMaxBodyBytes (64 * 1024 = 65536); they must
// be changed along with those constants.
const StatusText kStatusTexts[] = {
    {400, "malformed request"},
    {403, "refused"},
    {404, "no such route"},
    {405, "method not allowed"},
    {408, "the request head did not come within 10 s"},
    {413, "request body above 65536 bytes refused"},
    {414, "request line too long"},
    {421, "misdirected request"},
    {500, "internal error"},
};

std::string statusText(int p_nStatus) {
    for (const StatusText& stText : kStatusTexts)
        if (stText.status == p_nStatus) return stText.text;
    return "HTTP status " + std::to_string(p_nStatus);
}

// Used only for the answers that refuse() writes by hand; the HTTP library supplies the phrase for
// the others. Clients act on the number, so "Error" is enough for a status not listed.
const char* reasonPhrase(int p_nStatus) {
    switch (p_nStatus) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    default: return "Error";
    }
}

std::string lower(std::string p_strText) {
    for (char& c : p_strText) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return p_strText;
}

// The text is the key of m_mapPerClient. A connection is counted under it in acceptAll() and given
// back under it in onConnection(), so both must get the same text for the same peer. An address of
// another family gives an empty text.
std::string addressText(const sockaddr* p_pAddress) {
    char szText[INET6_ADDRSTRLEN] = "";
    if (p_pAddress->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(p_pAddress)->sin_addr, szText, sizeof(szText));
    else if (p_pAddress->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(p_pAddress)->sin6_addr, szText, sizeof(szText));
    return szText;
}

// The longest accept queue the system grants.
int systemBacklog() {
    // A longer queue than this would be cut by the kernel anyway. When the file cannot be read or
    // holds no positive number, the compiled-in constant is used.
    std::ifstream objFile("/proc/sys/net/core/somaxconn");
    int nBacklog = 0;
    if (objFile >> nBacklog && nBacklog > 0) return nBacklog;
    return SOMAXCONN;
}

// The Host values (and so the Origins) a request may carry: the address
// bound, and the loopback names, on the bound port.
std::vector<std::string> allowedHosts(const ServeAddress& p_stAddress, int p_nPort) {
    std::vector<std::string> vecNames = {"127.0.0.1", "localhost", "[::1]"};
    const bool bV6 = p_stAddress.host.find(':') != std::string::npos;
    vecNames.push_back(lower(bV6 ? "[" + p_stAddress.host + "]" : p_stAddress.host));
    std::vector<std::string> vecHosts;
    for (const std::string& strName : vecNames) {
        vecHosts.push_back(strName + ":" + std::to_string(p_nPort));
        // Clients leave the default port of http out of Host and Origin, so on port 80 the bare
        // names must match as well.
        if (p_nPort == 80) vecHosts.push_back(strName);
    }
    return vecHosts;
}

// An answer on its way to send(), whichever part produced it. Status 0 is a special value used
// between onvif() and early(): no answer yet, the body has to come first.
struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = kJson;
    std::vector<std::pair<std::string, std::string>> headers;
};

Answer jsonAnswer(int p_nStatus, const nlohmann::json& p_objBody) {
    Answer stAnswer;
    stAnswer.status = p_nStatus;
    stAnswer.body = jsonText(p_objBody);
    return stAnswer;
}

Answer errorAnswer(int p_nStatus, const std::string& p_strMessage) {
    return jsonAnswer(p_nStatus, errorReply(p_nStatus, p_strMessage).body);
}

// What the server keeps of one request while its body comes.
struct Exchange {
    // Holds at most kMaxBodyBytes; request() stops adding to it once tooLong is set.
    std::string body;
    bool tooLong = false;
    bool refused = false;  // an answer went out before the body was read
};

// Owns the listening socket, the epoll set, the wake-up descriptor and the library's daemon. A
// connection takes a place in the counts when it is accepted and keeps it across the hand-over to
// the library; the place is given back once, by closePending(), by onConnection(), or by examine()
// when the library does not take the socket.
class Server {
public:
    Server(Simulator& p_objSim, calvetta::onvif::OnvifService* p_pOnvif) : m_objApi(p_objSim), m_pOnvif(p_pOnvif) {}
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The port bound, or -1 with errno's text in p_strProblem.
    int bind(const ServeAddress& p_stAddress, std::string& p_strProblem);
    // Serves until stop(); false when the HTTP library could not start.
    bool run();
    void stop();

private:
    // A connection the front still owns. It goes through up to two stages, each with its own
    // deadline: waiting for a whole head, then, if refused, closing.
    struct Pending {
        std::string client;
        sockaddr_storage address;
        socklen_t addressLength;
        Clock::time_point deadline;
        bool closing = false;  // refused: what it still sends is read and dropped
    };

    // ---- the front: connections until their first head is whole and sound ----
    void acceptAll();
    void examine(int p_nFd, uint32_t p_nEvents);
    void refuse(int p_nFd, int p_nStatus, const std::string& p_strMessage, const HeadCheck& p_stHead);
    void drain(int p_nFd);
    void closePending(int p_nFd);
    void expire();
    void released(const std::string& p_strClient);

    // ---- the HTTP library's side ----
    static MHD_Result onRequest(void* p_pSelf, MHD_Connection* p_pConn, const char* p_szUrl, const char* p_szMethod,
                                const char* p_szVersion, const char* p_pData, size_t* p_pSize, void** p_ppContext);
    static void onCompleted(void* p_pSelf, MHD_Connection*, void** p_ppContext, MHD_RequestTerminationCode);
    static void onConnection(void* p_pSelf, MHD_Connection* p_pConn, void**, MHD_ConnectionNotificationCode p_eCode);
    MHD_Result request(MHD_Connection* p_pConn, const std::string& p_strPath, const std::string& p_strMethod,
                       const char* p_pData, size_t* p_pSize, Exchange& p_stExchange);
    // The answer of a request whose head passed the checks; null when its
    // body is still to come.
    bool early(MHD_Connection* p_pConn, const std::string& p_strPath, const std::string& p_strMethod,
               Answer& p_stAnswer) const;
    Answer dispatch(MHD_Connection* p_pConn, const std::string& p_strPath, const std::string& p_strMethod,
                    const std::string& p_strBody);
    Answer fallback(const std::string& p_strPath, const std::string& p_strMethod) const;
    const ApiRoute* routeOf(const std::string& p_strPath, const std::string& p_strMethod,
                            std::vector<std::string>* p_pCaptures) const;
    static MHD_Result send(MHD_Connection* p_pConn, const Answer& p_stAnswer);
    // ---- the ONVIF services: SOAP posted to their paths, answered as the service answers ----
    bool onvifPath(const std::string& p_strPath) const;
    // p_pBody null: the head is refused (another site's page, a body too long, not a POST).
    Answer onvif(MHD_Connection* p_pConn, const std::string& p_strPath, const std::string& p_strMethod,
                 const std::string* p_pBody, bool p_bTooLong) const;
    static void logRequest(const std::string& p_strMethod, const std::string& p_strPath, const std::string& p_strBody,
                           int p_nStatus);

    WebApi m_objApi;
    calvetta::onvif::OnvifService* m_pOnvif;
    // Written by bind() before the library's threads exist and only read afterwards, so it needs
    // no lock.
    std::vector<std::string> m_vecHosts;
    int m_nListen = -1;
    int m_nEpoll = -1;
    // An eventfd in the epoll set, by which stop() ends the wait in run() from another thread.
    int m_nWake = -1;
    MHD_Daemon* m_pDaemon = nullptr;
    std::map<int, Pending> m_mapPending;  // the front's thread alone
    // Guards the two counts below, which the front raises and both the front and the library's
    // threads lower.
    std::mutex m_objCountMutex;
    std::map<std::string, unsigned> m_mapPerClient;
    unsigned m_nOpen = 0;
    // One byte longer than kMaxHeadBytes, so a peek can show that more than the limit has arrived.
    // The front's thread alone uses it, and drain() reads into it what is thrown away.
    char m_aPeek[kMaxHeadBytes + 1];
};

Server::~Server() {
    // The daemon goes first: stopping it ends the worker threads and closes their connections,
    // which calls back into released(). The counts and the mutex must still be alive then.
    if (m_pDaemon != nullptr) MHD_stop_daemon(m_pDaemon);
    for (const auto& stEach : m_mapPending) close(stEach.first);
    if (m_nWake >= 0) close(m_nWake);
    if (m_nEpoll >= 0) close(m_nEpoll);
    if (m_nListen >= 0) close(m_nListen);
}

int Server::bind(const ServeAddress& p_stAddress, std::string& p_strProblem) {
    addrinfo stHints{};
    stHints.ai_family = AF_UNSPEC;
    stHints.ai_socktype = SOCK_STREAM;
    stHints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* pFound = nullptr;
    const std::string strPort = std::to_string(p_stAddress.port);
    const int nLookup = getaddrinfo(p_stAddress.host.c_str(), strPort.c_str(), &stHints, &pFound);
    if (nLookup != 0) {
        p_strProblem = gai_strerror(nLookup);
        return -1;
    }
    int nError = 0;
    // A name can resolve to several addresses; they are tried in order and the first that both
    // binds and listens is used. Only that one is listened on.
    for (addrinfo* pEach = pFound; pEach != nullptr && m_nListen < 0; pEach = pEach->ai_next) {
        const int nFd = socket(pEach->ai_family, pEach->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (nFd < 0) {
            nError = errno;
            continue;
        }
        // SO_REUSEADDR for a quick restart on the same port, never
        // SO_REUSEPORT: a second simulator on a port in use must fail to
        // bind, not share the first one's connections.
        const int nYes = 1;
        setsockopt(nFd, SOL_SOCKET, SO_REUSEADDR, &nYes, sizeof(nYes));
        if (::bind(nFd, pEach->ai_addr, pEach->ai_addrlen) == 0 && ::listen(nFd, systemBacklog()) == 0) {
            m_nListen = nFd;
            break;
        }
        // Saved before close(), which may overwrite errno. When all candidates fail, the last
        // one's error is reported.
        nError = errno;
        close(nFd);
    }
    freeaddrinfo(pFound);
    if (m_nListen < 0) {
        p_strProblem = nError != 0 ? strerror(nError) : "the address cannot be bound";
        return -1;
    }
    // Asked back from the socket, because port 0 lets the system choose: the real number is needed
    // for the host list and for the address shown to the user.
    sockaddr_storage stBound{};
    socklen_t nLength = sizeof(stBound);
    getsockname(m_nListen, reinterpret_cast<sockaddr*>(&stBound), &nLength);
    const int nPort = ntohs(stBound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&stBound)->sin6_port
                                                          : reinterpret_cast<sockaddr_in*>(&stBound)->sin_port);
    m_vecHosts = allowedHosts(p_stAddress, nPort);
    m_nEpoll = epoll_create1(EPOLL_CLOEXEC);
    m_nWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_nEpoll < 0 || m_nWake < 0) {
        p_strProblem = strerror(errno);
        return -1;
    }
    return nPort;
}

bool Server::run() {
    const MHD_OptionItem aOptions[] = {
        {MHD_OPTION_THREAD_POOL_SIZE, kWorkers, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, kMaxConnections, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, nullptr},
        // The head is at most 32 KiB; the rest of a connection's memory is
        // for the body as it comes and the answer's headers.
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, 64 * 1024, nullptr},
        {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Server::onCompleted), this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Server::onConnection), this},
        {MHD_OPTION_END, 0, nullptr},
    };
    // The library gets no listening socket of its own; its connections come only from examine()
    // through MHD_add_connection. MHD_USE_ITC gives it the channel by which a worker is woken for
    // a connection added from this thread.
    m_pDaemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC |
                                     MHD_USE_NO_LISTEN_SOCKET,
                                 0, nullptr, nullptr, &Server::onRequest, this, MHD_OPTION_ARRAY, aOptions,
                                 MHD_OPTION_END);
    if (m_pDaemon == nullptr) return false;
    // The listening socket and the wake-up descriptor are level-triggered, unlike the connections:
    // a connection left in the accept queue is reported again on the next wait.
    epoll_event stEvent{};
    stEvent.events = EPOLLIN;
    stEvent.data.fd = m_nListen;
    epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, m_nListen, &stEvent);
    stEvent.data.fd = m_nWake;
    epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, m_nWake, &stEvent);
    epoll_event aEvents[64];
    for (;;) {
        // Deadlines are looked at a few times a second.
        const int nReady = epoll_wait(m_nEpoll, aEvents, 64, m_mapPending.empty() ? -1 : 200);
        // An interrupted wait is not a failure. nReady is then -1, so the loop below does nothing
        // and the deadlines are still checked.
        if (nReady < 0 && errno != EINTR) return false;
        for (int i = 0; i < nReady; ++i) {
            const int nFd = aEvents[i].data.fd;
            // Events after this one in the batch are dropped; the destructor closes the
            // connections still pending.
            if (nFd == m_nWake) return true;
            if (nFd == m_nListen)
                acceptAll();
            else
                examine(nFd, aEvents[i].events);
        }
        expire();
    }
}

void Server::stop() {
    // Nothing reads the counter back, so the descriptor stays readable. A stop() that comes before
    // run() has begun to wait is therefore not lost.
    const uint64_t nOne = 1;
    if (write(m_nWake, &nOne, sizeof(nOne)) < 0) return;
}

void Server::acceptAll() {
    for (;;) {
        Pending stPending;
        stPending.addressLength = sizeof(stPending.address);
        const int nFd = accept4(m_nListen, reinterpret_cast<sockaddr*>(&stPending.address), &stPending.addressLength,
                                SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (nFd < 0) return;  // none left, or no descriptor free: the queue keeps them
        stPending.client = addressText(reinterpret_cast<sockaddr*>(&stPending.address));
        {
            // Checking and counting happen under one lock, so a release on a library thread cannot
            // fall between them. The count is a reference into the map, so the raise below changes
            // the entry itself.
            const std::lock_guard<std::mutex> objLock(m_objCountMutex);
            unsigned& nMine = m_mapPerClient[stPending.client];
            if (nMine >= kMaxPerClient || m_nOpen >= kMaxConnections) {
                // Looking the client up created an entry with 0. When the total limit is what
                // refuses the connection, that entry is removed again, or the map would grow with
                // addresses that hold no connection.
                if (nMine == 0) m_mapPerClient.erase(stPending.client);
                // Above a limit the connection is closed with no answer and no log line, and the
                // loop goes on to empty the queue.
                close(nFd);
                continue;
            }
            ++nMine;
            ++m_nOpen;
        }
        // An answer goes out in more than one write; no waiting for the
        // peer's delayed acknowledgement between them.
        const int nYes = 1;
        setsockopt(nFd, IPPROTO_TCP, TCP_NODELAY, &nYes, sizeof(nYes));
        // Fixed once at the start and not moved by arriving bytes: a client that sends one byte a
        // second still has to finish its head within the 10 seconds.
        stPending.deadline = Clock::now() + kHeadDeadline;
        m_mapPending[nFd] = stPending;
        epoll_event stEvent{};
        // Edge-triggered, because examine() only peeks. The bytes stay in the socket, and a
        // level-triggered wait would report them again at once, in a busy loop. Bytes that came
        // before the descriptor was added still raise a first event.
        stEvent.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        stEvent.data.fd = nFd;
        epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, nFd, &stEvent);
    }
}

// The head is looked at where the kernel keeps it (MSG_PEEK): the HTTP
// library reads it from the socket only once it is whole and sound.
void Server::examine(int p_nFd, uint32_t p_nEvents) {
    const auto itPending = m_mapPending.find(p_nFd);
    if (itPending == m_mapPending.end()) return;
    if (itPending->second.closing) {
        drain(p_nFd);
        return;
    }
    // Each call sees the head from its first byte again, since nothing was consumed. No partial
    // head has to be kept between events.
    const ssize_t nRead = recv(p_nFd, m_aPeek, sizeof(m_aPeek), MSG_PEEK);
    if (nRead < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // Zero means the client closed without sending anything that is still unread; a negative
    // result here is a real socket error. Neither gets an answer.
    if (nRead <= 0) {
        closePending(p_nFd);
        return;
    }
    // The body limit is passed along so that a declared length above it can be refused from the
    // head alone, before any of the body is read.
    const HeadCheck stHead = checkHead(m_aPeek, static_cast<size_t>(nRead), kMaxBodyBytes);
    if (stHead.verdict == HeadCheck::Verdict::Refused) {
        refuse(p_nFd, stHead.status, stHead.message, stHead);
        return;
    }
    if (stHead.verdict == HeadCheck::Verdict::Incomplete) {
        // A client that stopped sending before its head was whole.
        if ((p_nEvents & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) closePending(p_nFd);
        return;
    }
    // A copy, because the map entry is erased before its address and client text are used for the
    // last time.
    const Pending stPending = itPending->second;
    // The front lets go of the descriptor before the library gets it. Afterwards the library may
    // close it at any moment, and the number could then belong to another connection, which a late
    // removal would hit. The place in the counts is kept: onConnection() gives it back when the
    // library closes the connection.
    epoll_ctl(m_nEpoll, EPOLL_CTL_DEL, p_nFd, nullptr);
    m_mapPending.erase(itPending);
    // The library closes the socket when it cannot take it; it counts
    // nothing then.
    if (MHD_add_connection(m_pDaemon, p_nFd, reinterpret_cast<const sockaddr*>(&stPending.address),
                           stPending.addressLength) != MHD_YES)
        released(stPending.client);
}

// Writes the whole HTTP answer by hand, since the library never saw this connection. The
// descriptor must still be in m_mapPending; examine() and expire() both call it that way. The
// headers match those send() sets, so a change to one belongs in the other.
void Server::refuse(int p_nFd, int p_nStatus, const std::string& p_strMessage, const HeadCheck& p_stHead) {
    std::string strBody = jsonText(errorReply(p_nStatus, p_strMessage).body);
    std::string strType = kJson;
    // A SOAP client expects a SOAP answer, so a body too long for an ONVIF path is answered by the
    // service. onvifPath() is false when there is no service, which keeps the pointer from being
    // used while null.
    if (p_nStatus == 413 && onvifPath(p_stHead.target)) {
        const calvetta::onvif::SoapReply stReply = m_pOnvif->tooLarge("application/soap+xml");
        strBody = stReply.body;
        strType = stReply.contentType;
    }
    const std::string strAnswer = "HTTP/1.1 " + std::to_string(p_nStatus) + " " + reasonPhrase(p_nStatus) +
                                  "\r\nContent-Type: " + strType + "\r\nContent-Length: " +
                                  std::to_string(strBody.size()) +
                                  "\r\nConnection: close\r\nCache-Control: no-store\r\n"
                                  "X-Content-Type-Options: nosniff\r\nContent-Security-Policy: " +
                                  kDataPolicy + "\r\n\r\n" + strBody;
    // A few hundred bytes into an empty socket buffer: one write.
    if (::send(p_nFd, strAnswer.data(), strAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        closePending(p_nFd);
        return;
    }
    // Ends the sending side only: the client sees the end of the answer while the front can still
    // read what it sends.
    shutdown(p_nFd, SHUT_WR);
    logRequest(p_stHead.method.empty() ? "(unread request line)" : p_stHead.method, p_stHead.target, "", p_nStatus);
    // What the client still sends is read and dropped for a while, so that
    // closing with bytes unread does not reset the answer away.
    Pending& stPending = m_mapPending[p_nFd];
    // The entry now changes its meaning: later events go to drain() instead of the head check, and
    // the new deadline makes expire() cut the connection instead of answering a second time.
    stPending.closing = true;
    stPending.deadline = Clock::now() + kLinger;
    // Needed at once and not only on the next event. The peeked bytes are still in the socket, and
    // an edge-triggered wait does not report them again.
    drain(p_nFd);
}

// Reads until the socket has nothing more, as edge-triggered events require. When the client has
// closed its side, or the socket fails, the connection is closed here before its deadline.
void Server::drain(int p_nFd) {
    for (;;) {
        const ssize_t nRead = recv(p_nFd, m_aPeek, sizeof(m_aPeek), MSG_DONTWAIT);
        if (nRead > 0) continue;
        if (nRead < 0 && errno == EINTR) continue;
        if (nRead < 0 && errno == EAGAIN) return;
        closePending(p_nFd);
        return;
    }
}

void Server::closePending(int p_nFd) {
    const auto itPending = m_mapPending.find(p_nFd);
    if (itPending == m_mapPending.end()) return;
    // Copied out before the erase, which destroys the string. Closing the descriptor also takes it
    // out of the epoll set, so no separate removal is needed.
    const std::string strClient = itPending->second.client;
    m_mapPending.erase(itPending);
    close(p_nFd);
    released(strClient);
}

void Server::expire() {
    const Clock::time_point tNow = Clock::now();
    // The late ones are collected first, because refuse() and closePending() erase from the map
    // and would break a loop that is still running over it.
    std::vector<int> vecLate;
    for (const auto& stEach : m_mapPending)
        if (stEach.second.deadline <= tNow) vecLate.push_back(stEach.first);
    for (int nFd : vecLate) {
        // The second stage has run out. A silent client is answered 408 about 10 s after it
        // connected and, if it keeps its side open, cut about 2 s later; the 200 ms wait in run()
        // adds a little to each.
        if (m_mapPending[nFd].closing) {
            closePending(nFd);
            continue;
        }
        // Peeks once more only to have a method and a path for the log line. The verdict is not
        // looked at: the deadline has passed, and the answer is 408.
        const ssize_t nRead = recv(nFd, m_aPeek, sizeof(m_aPeek), MSG_PEEK | MSG_DONTWAIT);
        HeadCheck stHead = nRead > 0 ? checkHead(m_aPeek, static_cast<size_t>(nRead), kMaxBodyBytes) : HeadCheck();
        refuse(nFd, 408, statusText(408), stHead);
    }
}

// Gives back one place, for the client and in the total. The client's entry goes when its count
// reaches zero, so the map holds only addresses with open connections.
void Server::released(const std::string& p_strClient) {
    const std::lock_guard<std::mutex> objLock(m_objCountMutex);
    const auto itClient = m_mapPerClient.find(p_strClient);
    if (itClient != m_mapPerClient.end() && --itClient->second == 0) m_mapPerClient.erase(itClient);
    if (m_nOpen > 0) --m_nOpen;
}

void Server::onConnection(void* p_pSelf, MHD_Connection* p_pConn, void**, MHD_ConnectionNotificationCode p_eCode) {
    // The start of a connection is ignored: acceptAll() has counted it already, and counting here
    // too would use two places for one connection.
    if (p_eCode != MHD_CONNECTION_NOTIFY_CLOSED) return;
    const MHD_ConnectionInfo* pInfo = MHD_get_connection_info(p_pConn, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (pInfo != nullptr && pInfo->client_addr != nullptr)
        static_cast<Server*>(p_pSelf)->released(addressText(pInfo->client_addr));
}

void Server::onCompleted(void*, MHD_Connection*, void** p_ppContext, MHD_RequestTerminationCode) {
    // Runs once a request is over, whether answered or broken off, so this is where the Exchange
    // made in onRequest() is freed. The pointer is still null when no Exchange was made, and
    // deleting null does nothing.
    delete static_cast<Exchange*>(*p_ppContext);
    *p_ppContext = nullptr;
}

MHD_Result Server::onRequest(void* p_pSelf, MHD_Connection* p_pConn, const char* p_szUrl, const char* p_szMethod,
                             const char*, const char* p_pData, size_t* p_pSize, void** p_ppContext) {
    Server* pSelf = static_cast<Server*>(p_pSelf);
    // The caller is a C library, through which no exception may pass. Whatever a handler throws
    // becomes a 500 answer.
    try {
        // The library calls this several times for one request: first with the head alone, then
        // for each piece of the body, and last with size 0. A null context marks the first call,
        // and the Exchange set there marks the later ones.
        if (*p_ppContext == nullptr) {
            Answer stAnswer;
            if (pSelf->early(p_pConn, p_szUrl, p_szMethod, stAnswer)) {
                logRequest(p_szMethod, p_szUrl, "", stAnswer.status);
                *p_ppContext = new Exchange{std::string(), false, true};
                return send(p_pConn, stAnswer);
            }
            *p_ppContext = new Exchange();
            // Returning without an answer asks the library for the body. A request with no body,
            // such as a GET, goes straight on to the final call with size 0.
            return MHD_YES;
        }
        return pSelf->request(p_pConn, p_szUrl, p_szMethod, p_pData, p_pSize, *static_cast<Exchange*>(*p_ppContext));
    } catch (const std::exception& objError) {
        return send(p_pConn, errorAnswer(500, std::string("internal error: ") + objError.what()));
    } catch (...) {
        return send(p_pConn, errorAnswer(500, "internal error: unknown exception"));
    }
}

MHD_Result Server::request(MHD_Connection* p_pConn, const std::string& p_strPath, const std::string& p_strMethod,
                           const char* p_pData, size_t* p_pSize, Exchange& p_stExchange) {
    if (*p_pSize != 0) {
        // A chunked body is counted as it comes; its length is known only here.
        p_stExchange.tooLong = p_stExchange.tooLong || p_stExchange.body.size() + *p_pSize > kMaxBodyBytes;
        // Once too long, a body stays too long: with 65000 bytes held, a piece of 1000 makes 66000
        // > 65536 and is dropped, and a later piece of 10 is dropped too although it would fit.
        // The pieces are still taken in, and the 413 goes out at the end.
        if (!p_stExchange.tooLong) p_stExchange.body.append(p_pData, *p_pSize);
        *p_pSize = 0;
        return MHD_YES;
    }
    // The answer was queued by the first call; a second one must not follow.
    if (p_stExchange.refused) return MHD_YES;
    if (p_stExchange.tooLong) {
        logRequest(p_strMethod, p_strPath, "", 413);
        return send(p_pConn, onvifPath(p_strPath) ? onvif(p_pConn, p_strPath, p_strMethod, nullptr, true)
                                                  : errorAnswer(413, statusText(413)));
    }
    const Answer stAnswer = dispatch(p_pConn, p_strPath, p_strMethod, p_stExchange.body);
    logRequest(p_strMethod, p_strPath, p_stExchange.body, stAnswer.status);
    return send(p_pConn, stAnswer);
}

// Refusals that need no body: a foreign Host, a route that is not, and a
// change from another site's page or not sent as JSON.
bool Server::early(MHD_Connection* p_pConn, const std::string& p_strPath, const std::string& p_strMethod,
                   Answer& p_stAnswer) const {
    // A request without a Host header is compared as an empty name, which is not in the list, and
    // gets the same 421.
    const char* szHost = MHD_lookup_connection_value(p_pConn, MHD_HEADER_KIND, "Host");
    const std::string strHost = lower(szHost != nullptr ? szHost : "");
    if (std::find(m_vecHosts.begin(), m_vecHosts.end(), strHost) == m_vecHosts.end()) {
        // A name that leads here by a rebinding of DNS is not this server's.
        p_stAnswer = errorAnswer(421, "Host \"" + printable(strHost).substr(0, 80) +
                                          "\" is not this server: use " + m_vecHosts.front());
        return true;
    }
    // Comes before the route lookup and the Content-Type rule, because SOAP is not sent as
    // application/json and its paths are not in apiRoutes(). Status 0 means the request may go on
    // to its body.
    if (onvifPath(p_strPath)) {
        p_stAnswer = onvif(p_pConn, p_strPath, p_strMethod, nullptr, false);
        return p_stAnswer.status != 0;
    }
    const ApiRoute* pRoute = routeOf(p_strPath, p_strMethod, nullptr);
    const bool bAsset = p_strMethod == "GET" &&
                        std::any_of(kWebAssets, kWebAssets + kWebAssetCount,
                                    [&p_strPath](const WebAsset& p_stAsset) { return p_strPath == p_stAsset.path; });
    if (pRoute == nullptr && !bAsset) {
        p_stAnswer = fallback(p_strPath, p_strMethod);
        return true;
    }
    // A GET skips the Origin and Content-Type checks below, which are meant for changes. A route
    // that changes something must therefore not be registered as GET.
    if (p_strMethod == "GET") return false;
    const char* szOrigin = MHD_lookup_connection_value(p_pConn, MHD_HEADER_KIND, "Origin");
    // Scripts and command-line clients usually send no Origin, and are let through. A page with an
    // opaque origin sends "null", which matches no entry and is refused.
    if (szOrigin != nullptr) {
        const std::string strOrigin = lower(szOrigin);
        const bool bOwn = std::any_of(m_vecHosts.begin(), m_vecHosts.end(),
                                      [&strOrigin](const std::string& p_strHost) {
                                          return strOrigin == "http://" + p_strHost;
                                      });
        if (!bOwn) {
            p_stAnswer = errorAnswer(403, "a change from another site's page (Origin " +
                                              printable(szOrigin).substr(0, 80) + ") is refused");
            return true;
        }
    }
    // A form or a no-cors request of another page cannot send this type.
    const char* szType = MHD_lookup_connection_value(p_pConn, MHD_HEADER_KIND, "Content-Type");
    std::string strType = lower(szType != nullptr ? szType : "");
    // Parameters after the type are ignored: "application/json ; charset=utf-8" is cut at the
    // semicolon and then loses its trailing blank. Without a semicolon find gives npos and the
    // whole text is kept.
    strType = strType.substr(0, strType.find(';'));
    strType.erase(strType.find_last_not_of(" \t") + 1);
    if (strType != "application/json") {
        p_stAnswer = errorAnswer(415, "a change must be sent as Content-Type: application/json");
        return true;
    }
    return false;
}

const ApiRoute* Server::routeOf(const std::string& p_strPath, const std::string& p_strMethod,
                                std::vector<std::string>* p_pCaptures) const {
    // The first match in table order wins. The method is compared exactly, in upper case as the
    // table has it.
    for (const ApiRoute& stRoute : apiRoutes())
        if (p_strMethod == stRoute.method && routeMatches(stRoute.path, p_strPath, p_pCaptures)) return &stRoute;
    return nullptr;
}

// Tells an unknown path from a known path with the wrong method. The table is searched by path
// alone: no match gives 404, otherwise 405 with an Allow header naming each method once, such as
// "GET, POST" for a path that has both.
Answer Server::fallback(const std::string& p_strPath, const std::string& p_strMethod) const {
    std::string strAllowed;
    for (const ApiRoute& stRoute : apiRoutes()) {
        if (!routeMatches(stRoute.path, p_strPath, nullptr)) continue;
        if (strAllowed.find(stRoute.method) != std::string::npos) continue;
        strAllowed += (strAllowed.empty() ? "" : ", ") + std::string(stRoute.method);
    }
    const std::string strRequest = printable(p_strMethod) + " " + printable(p_strPath).substr(0, 200);
    if (strAllowed.empty()) return errorAnswer(404, "no route " + strRequest);
    Answer stAnswer = errorAnswer(405, strRequest + ": method not allowed; allowed: " + strAllowed);
    stAnswer.headers.emplace_back("Allow", strAllowed);
    return stAnswer;
}

bool Server::onvifPath(const std::string& p_strPath) const {
    return m_pOnvif != nullptr &&
           (p_strPath == calvetta::onvif::kDeviceServicePath || p_strPath == calvetta::onvif::kMediaServicePath ||
            p_strPath == calvetta::onvif::kImagingServicePath);
}

Answer Server::onvif(MHD_Connection* p_pConn, const std::string& p_strPath, const std::string& p_strMethod,
                     const std::string* p_pBody, bool p_bTooLong) const {
    // Called at three moments: from early() with neither body nor tooLong, where status 0 may come
    // back; from request() for a body that was too long; and from dispatch() with the whole body.
    // The last two always get a real status.
    Answer stAnswer;
    stAnswer.status = 0;  // nothing to say before the body
    if (p_strMethod != "POST") {
        stAnswer = errorAnswer(405, printable(p_strMethod) + " " + p_strPath + ": method not allowed; allowed: POST (SOAP)");
        stAnswer.headers.emplace_back("Allow", "POST");
        return stAnswer;
    }
    auto fnHeader = [p_pConn](const char* p_szName) {
        const char* szValue = MHD_lookup_connection_value(p_pConn, MHD_HEADER_KIND, p_szName);
        return std::string(szValue != nullptr ? szValue : "");
    };
    const std::string strType = fnHeader("Content-Type");
    calvetta::onvif::SoapReply stReply;
    const std::string strOrigin = lower(fnHeader("Origin"));
    // An absent Origin passes, as it does for the API. The test comes first, so a foreign page is
    // refused in the same way before and after its body arrives.
    const bool bForeign = !strOrigin.empty() &&
                          std::none_of(m_vecHosts.begin(), m_vecHosts.end(), [&strOrigin](const std::string& p_strHost) {
                              return strOrigin == "http://" + p_strHost;
                          });
    if (bForeign)
        stReply = m_pOnvif->refused(strType, "a request from another site's page is refused");
    else if (p_bTooLong || (p_pBody != nullptr && p_pBody->size() > calvetta::onvif::OnvifService::maxBodyBytes()))
        stReply = m_pOnvif->tooLarge(strType);
    else if (p_pBody != nullptr)
        stReply = m_pOnvif->handle({p_strPath, strType, fnHeader("Host"), *p_pBody});
    else
        return stAnswer;
    stAnswer.status = stReply.status;
    stAnswer.body = stReply.body;
    stAnswer.contentType = stReply.contentType;
    return stAnswer;
}

Answer Server::dispatch(MHD_Connection* p_pConn, const std::string& p_strPath, const std::string& p_strMethod,
                        const std::string& p_strBody) {
    // The order of the lookups is ONVIF path, then page file, then API route; a page file would
    // hide a GET route of the same path.
    if (onvifPath(p_strPath)) return onvif(p_pConn, p_strPath, p_strMethod, &p_strBody, false);
    for (size_t i = 0; i < kWebAssetCount; ++i) {
        const WebAsset& stAsset = kWebAssets[i];
        if (p_strMethod != "GET" || p_strPath != stAsset.path) continue;
        Answer stAnswer;
        // The length comes from the table, since the data is raw bytes that may contain zeros and
        // need not end in one.
        stAnswer.body.assign(reinterpret_cast<const char*>(stAsset.data), stAsset.size);
        stAnswer.contentType = stAsset.contentType;
        stAnswer.headers.emplace_back("Content-Security-Policy", kPagePolicy);
        return stAnswer;
    }
    ApiRequest stRequest;
    const ApiRoute* pRoute = routeOf(p_strPath, p_strMethod, &stRequest.captures);
    if (pRoute == nullptr) return fallback(p_strPath, p_strMethod);
    // The callback captures nothing, so that it can convert to the plain function pointer the
    // library takes; the map travels as the void pointer. With emplace a repeated key keeps the
    // value handed over first, and a key without a value gets an empty text.
    MHD_get_connection_values(
        p_pConn, MHD_GET_ARGUMENT_KIND,
        [](void* p_pQuery, MHD_ValueKind, const char* p_szKey, const char* p_szValue) {
            static_cast<std::map<std::string, std::string>*>(p_pQuery)->emplace(p_szKey,
                                                                               p_szValue != nullptr ? p_szValue : "");
            return MHD_YES;
        },
        &stRequest.query);
    stRequest.body = p_strBody;
    // Runs on one of the library's worker threads, so handlers of the one WebApi object can run at
    // the same time and must lock what they share.
    const ApiReply stReply = (m_objApi.*(pRoute->handler))(stRequest);
    // An empty content type marks a JSON reply, taken from body; otherwise the reply is in text
    // and body is ignored.
    if (stReply.contentType.empty()) return jsonAnswer(stReply.status, stReply.body);
    Answer stAnswer;
    stAnswer.status = stReply.status;
    stAnswer.body = stReply.text;
    stAnswer.contentType = stReply.contentType;
    return stAnswer;
}

// Every answer closes its connection: the next request comes on a new one,
// whose head the front checks again before the library reads it.
MHD_Result Server::send(MHD_Connection* p_pConn, const Answer& p_stAnswer) {
    // The library sends after this function has returned, when the caller's Answer is already
    // gone, so it must make its own copy of the body.
    MHD_Response* pResponse = MHD_create_response_from_buffer(p_stAnswer.body.size(),
                                                              const_cast<char*>(p_stAnswer.body.data()),
                                                              MHD_RESPMEM_MUST_COPY);
    if (pResponse == nullptr) return MHD_NO;
    MHD_add_response_header(pResponse, "Content-Type", p_stAnswer.contentType.c_str());
    MHD_add_response_header(pResponse, "Cache-Control", "no-store");
    MHD_add_response_header(pResponse, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(pResponse, "Connection", "close");
    bool bPolicy = false;
    for (const auto& stHeader : p_stAnswer.headers) {
        MHD_add_response_header(pResponse, stHeader.first.c_str(), stHeader.second.c_str());
        bPolicy = bPolicy || stHeader.first == "Content-Security-Policy";
    }
    // An answer with a policy of its own keeps it, as the page files do; a second header would
    // make browsers apply both, and the stricter one would stop the page from working.
    if (!bPolicy) MHD_add_response_header(pResponse, "Content-Security-Policy", kDataPolicy);
    const MHD_Result eQueued = MHD_queue_response(p_pConn, static_cast<unsigned>(p_stAnswer.status), pResponse);
    // Drops only this function's reference. A queued response is held by the library until it has
    // been sent, so this is right whether queueing worked or not.
    MHD_destroy_response(pResponse);
    return eQueued;
}

// One line per change and per refused request; the page's polling stays quiet.
void Server::logRequest(const std::string& p_strMethod, const std::string& p_strPath, const std::string& p_strBody,
                        int p_nStatus) {
    if (p_strMethod == "GET" && p_nStatus < 400) return;
    // Cut before it is made printable, so the 80 counts bytes of the body as received, and a large
    // body is not converted in full for one line.
    std::string strBody = printable(p_strBody.substr(0, 80));
    if (p_strBody.size() > 80) strBody += "...";
    say("web: %s %s%s%s -> %d", printable(p_strMethod).substr(0, 20).c_str(), printable(p_strPath).substr(0, 200).c_str(),
        strBody.empty() ? "" : " ", strBody.c_str(), p_nStatus);
}

// Blocks the stop signals in the calling thread, and so in every thread it
// starts, for its lifetime: only the watcher takes them.
class StopSignalsBlocked {
public:
    StopSignalsBlocked() {
        sigset_t stSet = stopSignals();
        // The previous mask is kept and put back by the destructor, so signals the caller had
        // already blocked stay blocked afterwards.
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

// Room for a descriptor per connection allowed, as far as the system lets.
void raiseDescriptorLimit() {
    rlimit stLimit{};
    if (getrlimit(RLIMIT_NOFILE, &stLimit) != 0) return;
    // Raises the soft limit to 4096 or to the hard limit, whichever is lower: with 1024 soft and
    // 524288 hard it becomes 4096. That leaves room beyond the 1024 connections for files and the
    // library's own descriptors. A limit already high enough is left alone, and a failure does not
    // stop the server.
    const rlim_t nWanted = std::min<rlim_t>(stLimit.rlim_max, 4096);
    if (stLimit.rlim_cur >= nWanted) return;
    stLimit.rlim_cur = nWanted;
    setrlimit(RLIMIT_NOFILE, &stLimit);
}

}  // namespace

int serve(Simulator& p_objSim, const ServeAddress& p_stAddress, calvetta::onvif::OnvifService* p_pOnvif) {
    raiseDescriptorLimit();
    Server objServer(p_objSim, p_pOnvif);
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

    // Must come before the watcher and before run(), which starts the library's threads: a new
    // thread inherits the mask of the one that creates it, and a thread started earlier could take
    // the signal instead.
    const StopSignalsBlocked objBlocked;
    std::thread objWatcher([&objServer] {
        const sigset_t stSet = StopSignalsBlocked::stopSignals();
        // The watcher inherited the blocked mask as well, so it opens the signals again for itself
        // before it waits.
        pthread_sigmask(SIG_UNBLOCK, &stSet, nullptr);
        waitForSignal();
        objServer.stop();
    });
    const bool bServed = objServer.run();
    interruptWait();  // the watcher, when the server ended on its own
    // The watcher holds a reference to objServer, so it must have ended before the server object
    // is destroyed on return.
    objWatcher.join();
    say("server stopped");
    return bServed ? kExitOk : kExitFailed;
}

}  // namespace web
}  // namespace sensorsim
