// Video module stand-in: records every call and answers as configured.
// Thread-safe.
#ifndef RECORDING_VIDEO_MODULE_H
#define RECORDING_VIDEO_MODULE_H

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/VideoStreamModule.h"

class RecordingVideoModule : public VideoStreamModule {
public:
    struct Notification {
        int channel;
        int key;
        int value;
        uint64_t sequence;  // NorvCallSequence number of the call
    };

    RecordingVideoModule();

    int getAVStreamParams(std::vector<AVStreamParam>& p_vecParams) const override;
    int notifySensorParam(int p_nChannel, int p_nKey, int p_nValue) const override;
    int getLimitedFramesWDRModeParam(int p_nChannel, LimitedFramesWDRModeParam& p_objParam) const override;
    int isVideoBusy() const override;
    int getFisheyeRotateState(int p_nChannel, int* p_pnState) const override;

    // Configuration.
    void setStreams(const std::vector<AVStreamParam>& p_vecStreams);
    void setWdrParam(const LimitedFramesWDRModeParam& p_objParam);  // same for every channel
    void setBusyAnswers(int p_nCount);          // isVideoBusy answers 1 this many times, then 0
    void setFisheyeState(int p_nState);         // written by getFisheyeRotateState (default: untouched)
    void setNotifyResult(int p_nResult);        // result of every notification (default 0)
    void setNotifyResultFor(int p_nKey, int p_nResult);  // result for one key

    // Observation.
    std::vector<Notification> notifications() const;
    std::vector<Notification> takeNotifications();  // returns and clears
    void clearNotifications();
    int busyQueries() const;
    int fisheyeQueries() const;
    int wdrQueries() const;
    int streamQueries() const;

private:
    // A counter read under the lock.
    int counted(const int& p_nCounter) const;

    mutable std::mutex m_mutex;
    std::vector<AVStreamParam> m_vecStreams;
    LimitedFramesWDRModeParam m_objWdr;
    mutable int m_nBusyLeft;
    bool m_bHasFisheyeState;
    int m_nFisheyeState;
    int m_nNotifyResult;
    std::map<int, int> m_mapNotifyResult;
    mutable std::vector<Notification> m_vecNotifications;
    mutable int m_nBusyQueries;
    mutable int m_nFisheyeQueries;
    mutable int m_nWdrQueries;
    mutable int m_nStreamQueries;
};

#endif
