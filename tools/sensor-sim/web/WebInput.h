// What the web server reads from a request, apart from any socket: the
// address to listen on, parameter pairs in either of their two syntaxes, and
// JSON object bodies whose fields are checked before anything is called.
#ifndef SENSOR_SIM_WEB_INPUT_H
#define SENSOR_SIM_WEB_INPUT_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace sensorsim {
namespace web {

// The largest request body the server reads; a longer one is refused whole.
constexpr size_t kMaxBodyBytes = 64 * 1024;
// The deepest nesting of lists and objects a JSON body may have: the API's
// bodies need two. A deeper one is refused before it is parsed.
constexpr size_t kMaxJsonDepth = 8;

struct ServeAddress {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    // "http://127.0.0.1:8080/" for the port actually bound.
    std::string url(int p_nBoundPort) const;
};

// "PORT", "HOST:PORT" or "[IPV6]:PORT"; the host defaults to 127.0.0.1.
bool parseServeAddress(const std::string& p_strText, ServeAddress& p_stAddress, std::string& p_strProblem);

// A body in the parameter-string syntax "(34,50)(2337,128)" or a JSON list of
// [key, value] pairs "[[34,50],[2337,128]]" (told apart by the first character
// that is not a blank). Every number a decimal int; at least one pair.
bool parsePairsBody(const std::string& p_strBody, std::vector<std::pair<int, int>>& p_vecPairs,
                    std::string& p_strProblem);

// A body that must be a JSON object holding none but the fields named; an
// empty body (blanks only) is an empty object.
bool parseObjectBody(const std::string& p_strBody, const std::vector<std::string>& p_vecFields,
                     nlohmann::json& p_objBody, std::string& p_strProblem);

enum class Field { Missing, Ok, Bad };
// An integer field of such an object, within [p_nMin, p_nMax]. Bad with
// p_strProblem set when it is there but not such a number.
Field intField(const nlohmann::json& p_objBody, const char* p_szName, long long p_nMin, long long p_nMax,
               int& p_nValue, std::string& p_strProblem);
// A text field. Bad when it is there but not a string.
Field textField(const nlohmann::json& p_objBody, const char* p_szName, std::string& p_strValue,
                std::string& p_strProblem);

// A decimal count (query parameters "since", "limit"), at most p_nMax.
bool parseCount(const std::string& p_strText, uint64_t p_nMax, uint64_t& p_nValue);

// JSON text that never throws: invalid UTF-8 in a string is replaced.
std::string jsonText(const nlohmann::json& p_objValue);

}  // namespace web
}  // namespace sensorsim

#endif
