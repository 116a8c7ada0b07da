// Interface of the host's video module, as the sensor library calls it.
// Channels are 1-based.
#ifndef VIDEO_STREAM_MODULE_H
#define VIDEO_STREAM_MODULE_H

#include <vector>

#include "platform/SensorParams.h"

class VideoStreamModule {
public:
    virtual ~VideoStreamModule() {}
    // Fills the list of the streams' parameters; the result is not looked at.
    virtual int getAVStreamParams(std::vector<AVStreamParam>& p_vecParams) const = 0;
    // Tells the module about one key change; 0 for success.
    virtual int notifySensorParam(int p_nChannel, int p_nKey, int p_nValue) const = 0;
    // Fills the limited-frames WDR description of a channel; result not looked at.
    virtual int getLimitedFramesWDRModeParam(int p_nChannel, LimitedFramesWDRModeParam& p_objParam) const = 0;
    // Non-zero while the module cannot answer yet.
    virtual int isVideoBusy() const = 0;
    // Writes 0 into *p_pnState when fisheye rotation is offered.
    virtual int getFisheyeRotateState(int p_nChannel, int* p_pnState) const = 0;
};

#endif
