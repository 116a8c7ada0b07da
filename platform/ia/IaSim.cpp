// Simulated IA library: one in-memory sensor per channel index, driven through
// ia_ioctrl_v2 by the sensor library and through the iasim:: control API by
// tests and the simulator host. One mutex guards everything, so the call log
// is in sequence order.
#include "platform/IaSim.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "IaRecords.h"
#include "SensorDefs.h"
#include "platform/NorvCallSequence.h"

namespace {

// Result for a call that cannot be carried out: no data pointer, an option without data, a range
// query on a command without a range.
constexpr int kFail = -1;
constexpr size_t kMaxListed = IA_CMD_LIST_MAX;
constexpr int kMaxItems = IA_ITEM_MAX;

// A rule set by failOn. execute checks the rules before anything else, so a match decides the
// result even when the data pointer is null.
struct Failure {
    int channel;  // -1: any
    int cmd;
    int opt;      // -1: any
    int result;
};

// Writers create a channel on first use through operator[]; readers use find, so asking about an
// unknown channel does not create it.
struct Channel {
    // Raw bytes of whatever length the writer gave: setValue leaves 4 where a SET leaves the whole
    // record. Readers must check the size.
    std::map<int, std::vector<uint8_t>> mapStored;  // SET, setValue, setRecord
    std::map<int, int32_t> mapDefault;
    // Kept apart from mapAttr, so that a command can be listed without having a range record.
    std::vector<int> vecDynamic;                     // 4112's list, in order of adding
    std::map<int, ia_dynamic_params_attr_st> mapAttr;
    std::map<int, int32_t> mapExecStatus;
    int32_t nCheckResult = 0;
};

// The bytes fuzzed answers are taken from.
struct FuzzedAnswers {
    std::vector<uint8_t> vecBytes;
    size_t nNext = 0;
    bool active() const { return nNext < vecBytes.size(); }
    // Yields 0 once the bytes run out, so an answer that begins with too few bytes left is
    // finished with zeros.
    uint8_t take() { return nNext < vecBytes.size() ? vecBytes[nNext++] : 0; }
};

// Eight results for the 32 picks 0xE0 to 0xFF, so each comes up for four of them.
constexpr int kFuzzedResults[] = {-1, -4, -5, 1, -2, 2, -100, INT_MIN};
constexpr uint8_t kFuzzedFailureFirst = 0xE0;

// The mutex is not recursive: a function that holds it must not call another iasim:: function that
// locks it.
struct State {
    std::mutex mutex;
    FuzzedAnswers objFuzzed;
    std::map<int, Channel> mapChannels;
    std::vector<Failure> vecFailures;
    std::vector<iasim::Call> vecCalls;
    std::map<int, size_t> mapRecordSizes;  // setRecordSize
    bool bLogCalls = true;
};

// Built at the first call, so static initializers in other files can already use it.
State& state() {
    static State s_objState;
    return s_objState;
}

bool isThresholdCmd(int p_nCmd) { return p_nCmd == 145 || p_nCmd == 146 || p_nCmd == 154; }
bool isTimeCmd(int p_nCmd) { return p_nCmd >= 149 && p_nCmd <= 152; }

// Word of the day/night record that a command's own key occupies; -1 for others.
int recordField(int p_nCmd) {
    // Thresholds and times are two separate records, so both count from 0. 154 is the third
    // threshold although its number does not follow 146.
    switch (p_nCmd) {
    case 145: return 0;
    case 146: return 1;
    case 154: return 2;
    case 149: return 0;
    case 150: return 1;
    case 151: return 2;
    case 152: return 3;
    default: return -1;
    }
}

// Bytes that data holds for a command and option. The day/night handlers SET
// whole records, but a GET of one of those keys comes from getParameter with a
// single int, so it answers the key's own field only.
size_t dataSize(int p_nCmd, int p_nOpt) {
    // The option is looked at first: a range, correction or status query has the same size for
    // each command. Size 0 makes execute refuse the call.
    switch (p_nOpt) {
    case IA_CMD_OPT_GET_PARAM_RNAGE: return sizeof(ia_dynamic_params_attr_st);
    case IA_CMD_OPT_CORRECT_PARAM:
    case IA_CMD_OPT_GET_EXEC_STATUS: return 4;
    case IA_CMD_OPT_SET:
    case IA_CMD_OPT_GET: break;
    default: return 0;
    }
    if (isThresholdCmd(p_nCmd)) return p_nOpt == IA_CMD_OPT_SET ? IA_DN_THRESHOLD_RECORD_SIZE : 4;
    if (isTimeCmd(p_nCmd)) return p_nOpt == IA_CMD_OPT_SET ? IA_DN_TIME_RECORD_SIZE : 4;
    switch (p_nCmd) {
    case IA_CMD_DYNAMIC_PARAMS_CMDS_GET: return sizeof(ia_dynamic_params_cmds_st);
    case IA_CMD_SENSOR_CHECK: return IA_SENSOR_CHECK_RECORD_SIZE;
    case IA_CMD_IR_LED_INFO: return IA_IR_LED_INFO_RECORD_SIZE;
    case IA_CMD_AE_INFO: return IA_AE_INFO_RECORD_SIZE;
    case IA_CMD_CAMERA_VERSION: return IA_CAMERA_VERSION_RECORD_SIZE;
    default: return 4;
    }
}

// A command that setRecordSize made a record command carries its record with
// the options that carry a value.
size_t dataSize(const State& p_objState, int p_nCmd, int p_nOpt) {
    // The range and status options stay out of this: execute copies a fixed number of bytes for
    // them, whatever size was set for the command.
    if (p_nOpt == IA_CMD_OPT_SET || p_nOpt == IA_CMD_OPT_GET || p_nOpt == IA_CMD_OPT_CORRECT_PARAM) {
        auto it = p_objState.mapRecordSizes.find(p_nCmd);
        if (it != p_objState.mapRecordSizes.end()) return it->second;
    }
    return dataSize(p_nCmd, p_nOpt);
}

// A word that is not wholly inside the data reads as 0: with 8 bytes, index 1 needs 8 and is read,
// index 2 needs 12 and gives 0. The copy avoids an unaligned access.
int32_t wordAt(const std::vector<uint8_t>& p_vecData, size_t p_nIndex) {
    if ((p_nIndex + 1) * 4 > p_vecData.size()) return 0;
    int32_t nWord = 0;
    memcpy(&nWord, p_vecData.data() + p_nIndex * 4, 4);
    return nWord;
}

// The word a 4-byte GET answers from stored bytes.
int32_t storedWord(int p_nCmd, const std::vector<uint8_t>& p_vecData) {
    // Command 151 has field 2, so a stored record of at least 12 bytes answers its third word.
    // After setValue only 4 bytes are stored, and word 0 is the value itself.
    const int nField = recordField(p_nCmd);
    if (nField > 0 && p_vecData.size() >= static_cast<size_t>(nField + 1) * 4) return wordAt(p_vecData, nField);
    return wordAt(p_vecData, 0);
}

// Host byte order, the same as wordAt reads back.
std::vector<uint8_t> bytesOf(int32_t p_nValue) {
    std::vector<uint8_t> vec(4);
    memcpy(vec.data(), &p_nValue, 4);
    return vec;
}

// Fills exactly p_nSize bytes: a longer source is cut, a shorter one is followed by zeros. A
// 4-byte value in a 16-byte answer leaves 12 zero bytes.
void writeAnswer(void* p_pData, size_t p_nSize, const void* p_pSrc, size_t p_nSrcSize) {
    const size_t nCopy = p_nSrcSize < p_nSize ? p_nSrcSize : p_nSize;
    // An empty vector may hand over a null source, which memcpy must not get even for zero bytes.
    if (nCopy > 0) memcpy(p_pData, p_pSrc, nCopy);
    if (nCopy < p_nSize) memset(static_cast<uint8_t*>(p_pData) + nCopy, 0, p_nSize - nCopy);
}

// The result points into vecFailures, so it holds only under the lock and until the rules change.
const Failure* findFailure(const State& p_objState, int p_nChannel, int p_nCmd, int p_nOpt) {
    // The latest matching rule wins, so a test can override an earlier one.
    for (auto it = p_objState.vecFailures.rbegin(); it != p_objState.vecFailures.rend(); ++it) {
        // The command has no wildcard; only channel and option accept -1.
        if (it->cmd != p_nCmd) continue;
        if (it->channel != -1 && it->channel != p_nChannel) continue;
        if (it->opt != -1 && it->opt != p_nOpt) continue;
        return &*it;
    }
    return nullptr;
}

// Type 0 with items picks the nearest item; anything else, type 0 without items included, is
// clamped to min and max. With items 10, 20, 30 the value 26 becomes 30, and 15 becomes 10 because
// the distances to 10 and 20 are equal.
int32_t correctValue(const ia_dynamic_params_attr_st& p_stAttr, int32_t p_nValue) {
    int nItems = p_stAttr.items_cnt;
    if (nItems > kMaxItems) nItems = kMaxItems;
    if (p_stAttr.param_type == 0 && nItems > 0) {
        int32_t nBest = p_stAttr.item[0];
        // Widened before subtracting: 2000000000 and -2000000000 are 4000000000 apart, which an
        // int32_t cannot hold.
        long long llBest = llabs(static_cast<long long>(nBest) - p_nValue);
        for (int i = 1; i < nItems; ++i) {
            const long long llDiff = llabs(static_cast<long long>(p_stAttr.item[i]) - p_nValue);
            if (llDiff < llBest) {  // ties keep the item listed first
                llBest = llDiff;
                nBest = p_stAttr.item[i];
            }
        }
        return nBest;
    }
    // A record with min above max gives no range to clamp to.
    if (p_stAttr.min_val > p_stAttr.max_val) return p_nValue;
    if (p_nValue < p_stAttr.min_val) return p_stAttr.min_val;
    if (p_nValue > p_stAttr.max_val) return p_stAttr.max_val;
    return p_nValue;
}

// Looks for an answer in a fixed order: stored bytes, the built command list, the default, then
// zeros. A GET that gets here returns 0 even for a command nobody set up. p_pChannel is null for a
// channel nobody configured.
int answerGet(Channel* p_pChannel, int p_nCmd, void* p_pData, size_t p_nSize) {
    // Comes before the stored bytes, so what a SET stored for this command never answers its GET.
    if (p_nCmd == IA_CMD_SENSOR_CHECK) {
        // Only the result word; the request words stay as the caller sent them.
        const int32_t nResult = p_pChannel != nullptr ? p_pChannel->nCheckResult : 0;
        memcpy(static_cast<uint8_t*>(p_pData) + 12, &nResult, 4);
        return 0;
    }
    if (p_pChannel != nullptr) {
        auto itStored = p_pChannel->mapStored.find(p_nCmd);
        if (itStored != p_pChannel->mapStored.end()) {
            // Only a one-word answer needs the field choice of storedWord; a larger one gets the
            // stored bytes from the start.
            if (p_nSize == 4) {
                const int32_t nWord = storedWord(p_nCmd, itStored->second);
                memcpy(p_pData, &nWord, 4);
            } else {
                writeAnswer(p_pData, p_nSize, itStored->second.data(), itStored->second.size());
            }
            return 0;
        }
        // Reached only when nothing is stored under this command, so a list given through
        // setRecord replaces the built one.
        if (p_nCmd == IA_CMD_DYNAMIC_PARAMS_CMDS_GET) {
            ia_dynamic_params_cmds_st stList;
            // Clears the unused entries too, since the whole structure is copied to the caller.
            memset(&stList, 0, sizeof(stList));
            // Commands past the limit are left out of the answer but stay in vecDynamic.
            for (size_t i = 0; i < p_pChannel->vecDynamic.size() && i < kMaxListed; ++i)
                stList.cmd_list[stList.cmd_cnt++] = p_pChannel->vecDynamic[i];
            memcpy(p_pData, &stList, sizeof(stList));
            return 0;
        }
        auto itDefault = p_pChannel->mapDefault.find(p_nCmd);
        if (itDefault != p_pChannel->mapDefault.end()) {
            // In a record answer the default fills the first word and zeros follow.
            writeAnswer(p_pData, p_nSize, &itDefault->second, 4);
            return 0;
        }
    }
    memset(p_pData, 0, p_nSize);
    return 0;
}

// A fuzzed outcome; true when it settled the call (a failure, or the answer
// written), false for a successful SET, which goes on as usual.
bool answerFuzzed(FuzzedAnswers& p_objFuzzed, int p_nCmd, int p_nOpt, void* p_pData, size_t p_nSize, int& p_nResult) {
    // The first byte decides the outcome: below 0xE0 the call succeeds, from there on it fails.
    // 0xE2 is 2 past the first failure, so the result is -5.
    const uint8_t nPick = p_objFuzzed.take();
    if (nPick >= kFuzzedFailureFirst) {
        p_nResult = kFuzzedResults[(nPick - kFuzzedFailureFirst) % (sizeof(kFuzzedResults) / sizeof(int))];
        return true;
    }
    p_nResult = 0;
    // No answer to write: execute goes on and stores the data, and its own result counts.
    if (p_nOpt == IA_CMD_OPT_SET) return false;
    uint8_t* pOut = static_cast<uint8_t*>(p_pData);
    size_t nSize = p_nSize;
    if (p_nCmd == IA_CMD_SENSOR_CHECK && p_nOpt == IA_CMD_OPT_GET) {
        // Only the result word; the request words stay as the caller sent them.
        pOut += 12;
        nSize = 4;
    }
    // May use up the last bytes partway; the rest becomes zeros, and the next call is answered
    // from the simulated state again.
    for (size_t i = 0; i < nSize; ++i) pOut[i] = p_objFuzzed.take();
    return true;
}

// The caller holds the mutex. The order matters: failure rules first, then the data check, then
// fuzzed bytes, then the channel's state. A call settled by a rule or refused for its data
// therefore uses up no fuzzed byte.
int execute(State& p_objState, int p_nChannel, int p_nCmd, int p_nOpt, void* p_pData, size_t p_nSize) {
    const Failure* pFailure = findFailure(p_objState, p_nChannel, p_nCmd, p_nOpt);
    if (pFailure != nullptr) return pFailure->result;
    if (p_pData == nullptr || p_nSize == 0) return kFail;
    int nFuzzedResult = 0;
    if (p_objState.objFuzzed.active() &&
        answerFuzzed(p_objState.objFuzzed, p_nCmd, p_nOpt, p_pData, p_nSize, nFuzzedResult))
        return nFuzzedResult;

    // Looked up without creating, so pChannel stays null for an unknown channel and each case has
    // to allow for that.
    auto itChannel = p_objState.mapChannels.find(p_nChannel);
    Channel* pChannel = itChannel != p_objState.mapChannels.end() ? &itChannel->second : nullptr;

    switch (p_nOpt) {
    case IA_CMD_OPT_SET: {
        if (p_nCmd == IA_CMD_DYNAMIC_PARAMS_CMDS_GET) return kFail;  // read-only
        const uint8_t* pBytes = static_cast<const uint8_t*>(p_pData);
        // Uses operator[] rather than pChannel, because the first SET may be what creates the
        // channel. The new bytes replace the old ones entirely.
        p_objState.mapChannels[p_nChannel].mapStored[p_nCmd].assign(pBytes, pBytes + p_nSize);
        return 0;
    }
    case IA_CMD_OPT_GET: return answerGet(pChannel, p_nCmd, p_pData, p_nSize);
    case IA_CMD_OPT_GET_PARAM_RNAGE: {
        // Without a range record there is nothing to report, so this fails, while a correction in
        // the same situation succeeds.
        if (pChannel == nullptr) return kFail;
        auto itAttr = pChannel->mapAttr.find(p_nCmd);
        if (itAttr == pChannel->mapAttr.end()) return kFail;
        memcpy(p_pData, &itAttr->second, sizeof(ia_dynamic_params_attr_st));
        return 0;
    }
    case IA_CMD_OPT_CORRECT_PARAM: {
        // Without a range the value counts as correct: the caller's data stays untouched and the
        // call succeeds.
        if (pChannel == nullptr) return 0;
        auto itAttr = pChannel->mapAttr.find(p_nCmd);
        if (itAttr == pChannel->mapAttr.end()) return 0;
        int32_t nValue = 0;
        memcpy(&nValue, p_pData, 4);
        nValue = correctValue(itAttr->second, nValue);
        // A record command answers its whole record: the value, zeros after.
        writeAnswer(p_pData, p_nSize, &nValue, 4);
        return 0;
    }
    case IA_CMD_OPT_GET_EXEC_STATUS: {
        // A command without a status set reports 0.
        int32_t nStatus = 0;
        if (pChannel != nullptr) {
            auto it = pChannel->mapExecStatus.find(p_nCmd);
            if (it != pChannel->mapExecStatus.end()) nStatus = it->second;
        }
        memcpy(p_pData, &nStatus, 4);
        return 0;
    }
    default: return kFail;
    }
}

// A command is listed once and keeps its first position when it is added again.
void addListed(Channel& p_objChannel, int p_nCmd) {
    for (int nCmd : p_objChannel.vecDynamic)
        if (nCmd == p_nCmd) return;
    p_objChannel.vecDynamic.push_back(p_nCmd);
}

// Whole-token integer; false for anything else (junk, overflow).
bool parseInt(const std::string& p_strToken, int& p_nOut) {
    // strtol would take an empty string for a 0 that ends properly, so it has to be refused here.
    if (p_strToken.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    char* pEnd = nullptr;
    const long lValue = strtol(p_strToken.c_str(), &pEnd, 10);
    // Where long has 64 bits, 3000000000 parses without an error and only the INT_MAX comparison
    // stops it. A token such as 12x fails because pEnd stops at the x.
    if (errno != 0 || *pEnd != '\0' || lValue < INT_MIN || lValue > INT_MAX) return false;
    p_nOut = static_cast<int>(lValue);
    return true;
}

}  // namespace

// Holds the lock from sizing the data to logging the result. nSize bytes are read or written at
// p_pData, so the caller's buffer must be at least that large.
extern "C" int ia_ioctrl_v2(int p_nChannel, ia_cmd_e p_eCmd, int p_nOpt, void* p_pData) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    const int nCmd = static_cast<int>(p_eCmd);
    const size_t nSize = dataSize(objState, nCmd, p_nOpt);

    // With logging off the call draws no sequence number either.
    if (!objState.bLogCalls) return execute(objState, p_nChannel, nCmd, p_nOpt, p_pData, nSize);

    iasim::Call stCall;
    stCall.channel = p_nChannel;
    stCall.cmd = nCmd;
    stCall.opt = p_nOpt;
    // Copied before execute runs, so for a GET the log holds what the caller's buffer contained,
    // not the answer.
    if (p_pData != nullptr && nSize > 0) {
        const uint8_t* pBytes = static_cast<const uint8_t*>(p_pData);
        stCall.data.assign(pBytes, pBytes + nSize);
    }
    stCall.sequence = NorvCallSequence::next();
    stCall.result = execute(objState, p_nChannel, nCmd, p_nOpt, p_pData, nSize);
    objState.vecCalls.push_back(std::move(stCall));
    // stCall has been moved from, so the result is read from the logged entry.
    return objState.vecCalls.back().result;
}

namespace iasim {

// Gives 0 when the call was logged without data.
int32_t Call::value() const { return wordAt(data, 0); }
int32_t Call::word(size_t p_nIndex) const { return wordAt(data, p_nIndex); }

// Drops all simulated state and turns logging back on. The call sequence counter is not touched,
// so numbers go on across a reset.
void reset() {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    objState.mapChannels.clear();
    objState.vecFailures.clear();
    objState.vecCalls.clear();
    objState.mapRecordSizes.clear();
    objState.bLogCalls = true;
    objState.objFuzzed = FuzzedAnswers();
}

// Starts again at the first byte and discards what was left of an earlier set; an empty vector
// ends the fuzzed answers.
void answerFromBytes(const std::vector<uint8_t>& p_vecBytes) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    objState.objFuzzed.vecBytes = p_vecBytes;
    objState.objFuzzed.nNext = 0;
}

// Calls already logged stay in the log.
void setCallLogging(bool p_bOn) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    objState.bLogCalls = p_bOn;
}

// Replaces a whole stored record by these 4 bytes.
void setValue(int p_nChannel, int p_nCmd, int32_t p_nValue) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    objState.mapChannels[p_nChannel].mapStored[p_nCmd] = bytesOf(p_nValue);
}

// Tells a stored 0 from nothing stored, which value() cannot. Defaults do not count, but an empty
// record does.
bool hasValue(int p_nChannel, int p_nCmd) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    auto it = objState.mapChannels.find(p_nChannel);
    return it != objState.mapChannels.end() && it->second.mapStored.count(p_nCmd) != 0;
}

// Ignores defaults: a command with only a default gives 0 here, although a GET answers the
// default.
int32_t value(int p_nChannel, int p_nCmd) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    auto it = objState.mapChannels.find(p_nChannel);
    if (it == objState.mapChannels.end()) return 0;
    auto itStored = it->second.mapStored.find(p_nCmd);
    return itStored == it->second.mapStored.end() ? 0 : storedWord(p_nCmd, itStored->second);
}

// Answers a GET only as long as nothing is stored for the command.
void setDefault(int p_nChannel, int p_nCmd, int32_t p_nValue) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    objState.mapChannels[p_nChannel].mapDefault[p_nCmd] = p_nValue;
}

// Any size is accepted; a GET cuts the bytes or pads them with zeros. A null pointer stores an
// empty record, which answers zeros and hides the default.
void setRecord(int p_nChannel, int p_nCmd, const void* p_pData, size_t p_nSize) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    std::vector<uint8_t>& vecStored = objState.mapChannels[p_nChannel].mapStored[p_nCmd];
    vecStored.clear();
    if (p_pData != nullptr) {
        const uint8_t* pBytes = static_cast<const uint8_t*>(p_pData);
        vecStored.assign(pBytes, pBytes + p_nSize);
    }
}

// Applies to the command on all channels and overrides the built-in size. Calls then read and
// write this many bytes at the caller's pointer, so it has to match the buffers in use.
void setRecordSize(int p_nCmd, size_t p_nSize) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    const size_t nMax = sizeof(ia_dynamic_params_attr_st);
    // 0 means one plain word; sizes above the range record are cut to it.
    objState.mapRecordSizes[p_nCmd] = p_nSize == 0 ? 4 : (p_nSize > nMax ? nMax : p_nSize);
}

// A copy of the stored bytes; empty both when nothing is stored and when an empty record is.
std::vector<uint8_t> record(int p_nChannel, int p_nCmd) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    auto it = objState.mapChannels.find(p_nChannel);
    if (it == objState.mapChannels.end()) return {};
    auto itStored = it->second.mapStored.find(p_nCmd);
    return itStored == it->second.mapStored.end() ? std::vector<uint8_t>() : itStored->second;
}

// Replaces an earlier range record of the command. p_nDefault goes into that record only: a plain
// GET does not answer it unless setDefault is called as well.
void addDynamicParam(int p_nChannel, int p_nCmd, int p_nDefault, const std::vector<int>& p_vecItems, int p_nParamType,
                     int p_nMin, int p_nMax) {
    ia_dynamic_params_attr_st stAttr;
    memset(&stAttr, 0, sizeof(stAttr));
    stAttr.param_type = p_nParamType;
    stAttr.default_val = p_nDefault;
    stAttr.min_val = p_nMin;
    stAttr.max_val = p_nMax;
    // The record holds IA_ITEM_MAX items; more are dropped.
    for (size_t i = 0; i < p_vecItems.size() && stAttr.items_cnt < kMaxItems; ++i)
        stAttr.item[stAttr.items_cnt++] = p_vecItems[i];

    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    Channel& objChannel = objState.mapChannels[p_nChannel];
    objChannel.mapAttr[p_nCmd] = stAttr;
    addListed(objChannel, p_nCmd);
}

// Stored values, defaults and execution statuses of the channel remain.
void clearDynamicParams(int p_nChannel) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    auto it = objState.mapChannels.find(p_nChannel);
    if (it == objState.mapChannels.end()) return;
    it->second.vecDynamic.clear();
    it->second.mapAttr.clear();
}

// For a command that is listed but has no range record: its range query fails.
void listDynamicCommandOnly(int p_nChannel, int p_nCmd) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    addListed(objState.mapChannels[p_nChannel], p_nCmd);
}

void setExecStatus(int p_nChannel, int p_nCmd, int32_t p_nStatus) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    objState.mapChannels[p_nChannel].mapExecStatus[p_nCmd] = p_nStatus;
}

void setSensorCheckResult(int p_nChannel, int32_t p_nResult) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    objState.mapChannels[p_nChannel].nCheckResult = p_nResult;
}

// Takes no lock of its own, because setValue locks the same mutex and a second lock by this thread
// would hang.
void setDayNightState(int p_nChannel, int32_t p_nState) { setValue(p_nChannel, 153, p_nState); }

// A result of 0 also works as a rule: the call reports success, yet a SET stores nothing and a GET
// leaves the buffer as it was.
void failOn(int p_nChannel, int p_nCmd, int p_nOpt, int p_nResult) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    objState.vecFailures.push_back(Failure{p_nChannel, p_nCmd, p_nOpt, p_nResult});
}

void clearFailures() {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    objState.vecFailures.clear();
}

std::vector<Call> calls() {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    return objState.vecCalls;
}

// Taking and emptying under one lock loses no call; with calls() followed by clearCalls(), one
// logged in between would vanish.
std::vector<Call> takeCalls() {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    std::vector<Call> vecCalls;
    vecCalls.swap(objState.vecCalls);
    return vecCalls;
}

void clearCalls() {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    objState.vecCalls.clear();
}

// Both values must match exactly; -1 is no wildcard here. The order of the log is kept.
std::vector<Call> callsFor(int p_nChannel, int p_nOpt) {
    State& objState = state();
    std::lock_guard<std::mutex> objGuard(objState.mutex);
    std::vector<Call> vecCalls;
    for (const Call& stCall : objState.vecCalls)
        if (stCall.channel == p_nChannel && stCall.opt == p_nOpt) vecCalls.push_back(stCall);
    return vecCalls;
}

namespace {

// A directive of a profile: its word, how many numbers follow it, the usage
// a line that does not fit is refused with, and what it does.
using Apply = bool (*)(int& p_nChannel, const std::vector<int>& p_vecArgs);  // false: refused with the usage
// applyLine checks the argument count first, so an apply function may index up to minArgs without
// checking. A new entry needs a minArgs that covers what its function reads.
struct Directive {
    const char* word;
    size_t minArgs;
    size_t maxArgs;
    const char* usage;
    Apply apply;
};

// As maxArgs it leaves the number of arguments without an upper limit.
const size_t kAnyCount = SIZE_MAX;

// The channel holds for the lines that follow, until the next channel line. Refusing negative
// numbers also keeps a profile from setting a failure rule for any channel, which is -1.
bool selectChannel(int& p_nChannel, const std::vector<int>& p_vecArgs) {
    if (p_vecArgs[0] < 0) return false;
    p_nChannel = p_vecArgs[0];
    return true;
}
// Like the other apply functions it goes through the locking API, so no caller may hold the mutex.
bool applyValue(int& p_nChannel, const std::vector<int>& p_vecArgs) {
    setValue(p_nChannel, p_vecArgs[0], p_vecArgs[1]);
    return true;
}
bool applyDefault(int& p_nChannel, const std::vector<int>& p_vecArgs) {
    setDefault(p_nChannel, p_vecArgs[0], p_vecArgs[1]);
    return true;
}
bool applyDynamic(int& p_nChannel, const std::vector<int>& p_vecArgs) {
    // For "dynamic 5 20 10 20 30" the command is 5, the default 20 and the items 10, 20, 30. With
    // two numbers the item list is empty.
    addDynamicParam(p_nChannel, p_vecArgs[0], p_vecArgs[1], std::vector<int>(p_vecArgs.begin() + 2, p_vecArgs.end()));
    return true;
}
bool applyRange(int& p_nChannel, const std::vector<int>& p_vecArgs) {
    // Type 1 and no items make correctValue clamp: after "range 9 50 0 100" a value of 130 is
    // corrected to 100.
    addDynamicParam(p_nChannel, p_vecArgs[0], p_vecArgs[1], {}, 1, p_vecArgs[2], p_vecArgs[3]);
    return true;
}
bool applyDayNight(int& p_nChannel, const std::vector<int>& p_vecArgs) {
    setDayNightState(p_nChannel, p_vecArgs[0]);
    return true;
}
bool applyFail(int& p_nChannel, const std::vector<int>& p_vecArgs) {
    // The option may be -1 to match any option; the channel is the currently selected one.
    failOn(p_nChannel, p_vecArgs[0], p_vecArgs[1], p_vecArgs[2]);
    return true;
}

const Directive kDirectives[] = {
    {"channel", 1, 1, "expected: channel N", selectChannel},
    {"value", 2, 2, "expected: value CMD V", applyValue},
    {"default", 2, 2, "expected: default CMD V", applyDefault},
    {"dynamic", 2, kAnyCount, "expected: dynamic CMD DEFAULT ITEM...", applyDynamic},
    {"range", 4, 4, "expected: range CMD DEFAULT MIN MAX", applyRange},
    {"daynight", 1, 1, "expected: daynight V", applyDayNight},
    {"fail", 3, 3, "expected: fail CMD OPT RESULT", applyFail},
};

// The numbers after a line's directive; false when a word is not a number.
bool readNumbers(std::istringstream& p_objWords, std::vector<int>& p_vecArgs) {
    std::string strToken;
    while (p_objWords >> strToken) {
        int nArg = 0;
        if (!parseInt(strToken, nArg)) return false;
        p_vecArgs.push_back(nArg);
    }
    return true;
}

// One line of a profile (comments from '#' on); false with the reason.
bool applyLine(const std::string& p_strLine, int& p_nChannel, const char*& p_szWhy) {
    // Without a '#' find returns npos, and substr then keeps the whole line.
    std::istringstream objWords(p_strLine.substr(0, p_strLine.find('#')));
    std::string strDirective;
    // Blank lines and lines with only a comment are accepted.
    if (!(objWords >> strDirective)) return true;
    std::vector<int> vecArgs;
    // The reason is set before each step that may fail, so it means something only when false is
    // returned. Numbers are read before the word is looked up: "foo x" is reported as not a
    // number.
    p_szWhy = "not a number";
    if (!readNumbers(objWords, vecArgs)) return false;
    p_szWhy = "unknown directive";
    for (const Directive& stDirective : kDirectives) {
        if (strDirective != stDirective.word) continue;
        p_szWhy = stDirective.usage;
        // The count checks come first, so apply runs only with enough arguments.
        return vecArgs.size() >= stDirective.minArgs && vecArgs.size() <= stDirective.maxArgs &&
               stDirective.apply(p_nChannel, vecArgs);
    }
    return false;
}

}  // namespace

// Adds to the present state without a reset and stops at the first bad line; what earlier lines
// set stays. Each directive locks on its own, so calls from other threads can run in between.
bool loadProfile(const std::string& p_strPath, std::string& p_strError) {
    std::ifstream objIn(p_strPath);
    if (!objIn) {
        p_strError = "cannot open " + p_strPath;
        return false;
    }
    // Directives before the first channel line go to channel 0.
    int nChannel = 0;
    int nLineNo = 0;
    std::string strLine;
    while (std::getline(objIn, strLine)) {
        ++nLineNo;
        const char* szWhy = "";
        if (!applyLine(strLine, nChannel, szWhy)) {
            p_strError = "line " + std::to_string(nLineNo) + ": " + szWhy + ": " + strLine;
            return false;
        }
    }
    return true;
}

}  // namespace iasim
