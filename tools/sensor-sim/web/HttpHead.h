// The head of a request as the server reads it before the HTTP library sees
// a byte of it: the bounds on its lines and the framing rules that let one
// reading of the bytes be the only one. Apart from any socket.
#ifndef SENSOR_SIM_HTTP_HEAD_H
#define SENSOR_SIM_HTTP_HEAD_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace sensorsim {
namespace web {

// A request line or a header line, its CR LF not counted.
constexpr size_t kMaxHeadLine = 8 * 1024;
// The whole head, and its header lines.
constexpr size_t kMaxHeadBytes = 32 * 1024;
constexpr size_t kMaxHeaderLines = 100;

struct HeadCheck {
    enum class Verdict { Incomplete, Complete, Refused };
    Verdict verdict = Verdict::Incomplete;
    size_t length = 0;     // Complete: the head's bytes, its empty line included
    int status = 0;        // Refused: 400, 413, 414, 431 or 501 ...
    std::string message;   // ... and why
    std::string method;    // once the request line is whole
    std::string target;
    bool http11 = false;
};

// Checks the first p_nSize bytes a client sent. A line longer than
// kMaxHeadLine is refused as soon as that many bytes show no line end, so no
// more than kMaxHeadBytes are ever looked at. A body longer than
// p_nMaxBody, by its Content-Length, is refused with the head.
HeadCheck checkHead(const char* p_pData, size_t p_nSize, uint64_t p_nMaxBody);

}  // namespace web
}  // namespace sensorsim

#endif
